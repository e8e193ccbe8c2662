// KeepAlive: what tickwarden does between the service manager and the
// preferences file. The watchdog is armed while the file holds the global
// switch PowerKey="yes", rearmed on every pass, and closed when the switch
// goes off. A change of the file is noticed by its modification time; a file
// whose status cannot be taken changes nothing.
//
// Talks to the manager through ReboundClient (Rebound_Initialize first).
// Not copyable; one thread.
#ifndef KEEPALIVE_H
#define KEEPALIVE_H

#include <cstdint>
#include <ctime>
#include <string>

namespace tickwarden {

constexpr char kTimerName[] = "OXA Apache PK";
constexpr char kPreferencesFileName[] = "OXA-Preferences";

// "OXA-Files": the folder of argumentZero_i when it names one, as given (the
// installed program is a link into <prefix>/lib/oxa, which must not be
// followed); else that of the built-in default root.
std::string SupportFolderOf(const char* argumentZero_i);
// The notification socket: setting_i when absolute, else inside the folder.
std::string NotifySocketPath(const std::string& supportFolder_i, const char* setting_i);
// Whether the file exists, can be read and holds the bytes PowerKey="yes"
// anywhere: a plain search, not a parse.
bool ParseConfig(const std::string& path_i);

class KeepAlive
{
public:
    explicit KeepAlive(std::string preferencesPath_i);
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

    // Reads the switch and opens the timer when it is on. False when the
    // open failed.
    bool Start();
    // One pass of the loop, its sleep aside: follows a change of the switch
    // (opening or closing the timer), then rearms while on. False when the
    // manager failed; a timer whose close failed stays recorded as open.
    bool Pass();

    // The open timer's identifier; 0 while none is open.
    std::uint32_t GetTimer() const { return myTimer; }

private:
    std::string myPreferencesPath;
    bool myOn = false;
    // All zeros, so that the first pass reads the file again.
    timespec mySavedModification = {};
    std::uint32_t myTimer = 0;
};

} // namespace tickwarden

#endif
