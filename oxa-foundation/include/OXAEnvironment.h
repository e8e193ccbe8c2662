// OXAEnvironment: what the system tells servers about the machine it runs on.
//
// Operating-system codes are four-character codes. This build runs on Linux
// and answers kOXAOperatingSystemLinux; the other codes are the ones that
// consumers (the version check, the include-HTTP tag) also recognise, any
// other value being unknown to them. Stateless and thread-safe.
//
// A process is known by its identifier and its start time together: an
// identifier the system handed out again belongs to a process that started
// later.
#ifndef OXAENVIRONMENT_H
#define OXAENVIRONMENT_H

#include "OXATypes.h"

#include <sys/types.h>

constexpr OXAFourCharCode kOXAOperatingSystemLinux = OXA_FCC("Linx");
constexpr OXAFourCharCode kOXAOperatingSystemMacOSXServer = OXA_FCC("MaXS");
constexpr OXAFourCharCode kOXAOperatingSystemMacOSX = OXA_FCC("MacX");
constexpr OXAFourCharCode kOXAOperatingSystemMacOS = OXA_FCC("Mac ");
constexpr OXAFourCharCode kOXAOperatingSystemWindowsNT = OXA_FCC("WnNT");
constexpr OXAFourCharCode kOXAOperatingSystemWindows2000Server = OXA_FCC("W2KS");
constexpr OXAFourCharCode kOXAOperatingSystemWindows2000Professional = OXA_FCC("W2KP");
constexpr OXAFourCharCode kOXAOperatingSystemWindows95 = OXA_FCC("Wn95");
constexpr OXAFourCharCode kOXAOperatingSystemWindows98 = OXA_FCC("Wn98");
constexpr OXAFourCharCode kOXAOperatingSystemWindowsMe = OXA_FCC("WnMe");

class OXAEnvironment
{
public:
    OXAEnvironment() = delete;

    // The code of the operating system this build runs on: 'Linx'.
    static OXAFourCharCode GetOperatingSystem();

    // The start time of a process in clock ticks since boot (the 22nd field
    // of /proc/<pid>/stat); 0 when there is no such process or it cannot be
    // read.
    static unsigned long long GetProcessStartTime(pid_t processID_i);
    // Whether that process still runs: it has that start time and has not
    // ended (a process that ended and waits to be reaped does not run).
    static bool IsProcessRunning(pid_t processID_i, unsigned long long startTime_i);
};

#endif
