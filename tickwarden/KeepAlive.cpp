/*
 * Decides from the preferences file whether the service manager's watchdog should run. Start reads
 * the switch once and opens the timer if it is on; each Pass then looks at the file's modification
 * time, reads the file again only when that differs, opens or closes the timer on a change, and
 * rearms it while on. The free functions work out the support folder and the socket path that go
 * with it.
 */
#include "KeepAlive.h"

#include "ReboundClient.h"
#include "TickWardenSettings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tickwarden {

namespace {

constexpr std::string_view kSwitchText = "PowerKey=\"yes\"";

// The whole file; false when it cannot be opened or read.
bool ReadWhole(const std::string& path_i, std::string& text_o)
{
    const int descriptor = open(path_i.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    text_o.clear();
    char buffer[8192];
    bool complete = false;
    for (;;) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; it is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Zero is the end of the file. After an error the text may be cut short, so it is
            // reported as unreadable, and ParseConfig then takes the switch as off.
            complete = got == 0;
            break;
        }
        text_o.append(buffer, static_cast<std::size_t>(got));
    }
    close(descriptor);
    return complete;
}

} // namespace

std::string SupportFolderOf(const char* argumentZero_i)
{
    const char* slash = argumentZero_i ? std::strrchr(argumentZero_i, '/') : nullptr;
    if (!slash)
        return kDefaultSupportFolder;
    // For "/tickwarden" the part before the slash would be empty, so the root is named outright.
    if (slash == argumentZero_i)
        return "/";
    // Keeps what stands before the last slash: "/a/b/tickwarden" gives "/a/b".
    return std::string(argumentZero_i, slash);
}

std::string NotifySocketPath(const std::string& supportFolder_i, const char* setting_i)
{
    if (setting_i[0] == '/')
        return setting_i;
    return supportFolder_i + "/" + setting_i;
}

bool ParseConfig(const std::string& path_i)
{
    std::string text;
    return ReadWhole(path_i, text) && text.find(kSwitchText) != std::string::npos;
}

KeepAlive::KeepAlive(std::string preferencesPath_i) : myPreferencesPath(std::move(preferencesPath_i))
{
}

bool KeepAlive::Start()
{
    myOn = ParseConfig(myPreferencesPath);
    if (myOn)
        myTimer = Rebound_OpenTimer(kTimerName);
    return !myOn || myTimer != 0;
}

bool KeepAlive::Pass()
{
    struct stat status;
    if (stat(myPreferencesPath.c_str(), &status) == 0
        && (status.st_mtim.tv_sec != mySavedModification.tv_sec
            || status.st_mtim.tv_nsec != mySavedModification.tv_nsec)) {
        // Noted before the file is read, so that a write during the reading shows as a newer time
        // on the next pass.
        mySavedModification = status.st_mtim;
        const bool on = ParseConfig(myPreferencesPath);
        if (on != myOn) {
            if (myOn) {
                // On failure myOn and myTimer keep their values, so the timer still counts as
                // open.
                if (Rebound_CloseTimer(myTimer) != 0)
                    return false;
                myTimer = 0;
            } else {
                myTimer = Rebound_OpenTimer(kTimerName);
                if (myTimer == 0)
                    return false;
            }
            myOn = on;
        }
    }
    return !myOn || Rebound_SetTimer(myTimer, kRearmSeconds) == 0;
}

} // namespace tickwarden
