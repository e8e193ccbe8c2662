// TickWardenSettings: what the build fixes for tickwarden. The production
// values stand here; the test build compiles the same sources with short
// timings and a socket inside "OXA-Files" (tickwarden/CMakeLists.txt).
#ifndef TICKWARDENSETTINGS_H
#define TICKWARDENSETTINGS_H

// Seconds between attempts to reach the service manager at start-up.
#ifndef TICKWARDEN_SEARCH_SECONDS
#define TICKWARDEN_SEARCH_SECONDS 60
#endif
// Seconds between passes of the main loop.
#ifndef TICKWARDEN_PASS_SECONDS
#define TICKWARDEN_PASS_SECONDS 15
#endif
// Seconds each arm or rearm gives the watchdog.
#ifndef TICKWARDEN_REARM_SECONDS
#define TICKWARDEN_REARM_SECONDS 120
#endif
// The service manager's notification socket; a relative path is taken
// inside "OXA-Files".
#ifndef TICKWARDEN_NOTIFY_SOCKET
#define TICKWARDEN_NOTIFY_SOCKET "/run/systemd/notify"
#endif
// "OXA-Files" of the built-in default root, used when argv[0] names no folder.
#ifndef TICKWARDEN_DEFAULT_SUPPORT_FOLDER
#define TICKWARDEN_DEFAULT_SUPPORT_FOLDER "/etc/oxa/OXA-Files"
#endif

namespace tickwarden {

constexpr unsigned kSearchSeconds = TICKWARDEN_SEARCH_SECONDS;
constexpr unsigned kPassSeconds = TICKWARDEN_PASS_SECONDS;
constexpr unsigned kRearmSeconds = TICKWARDEN_REARM_SECONDS;
constexpr char kNotifySocket[] = TICKWARDEN_NOTIFY_SOCKET;
constexpr char kDefaultSupportFolder[] = TICKWARDEN_DEFAULT_SUPPORT_FOLDER;

static_assert(kPassSeconds < kRearmSeconds, "each rearm must outlast the pass that follows it");

} // namespace tickwarden

#endif
