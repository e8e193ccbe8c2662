#include "OXAEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

OXAFourCharCode OXAEnvironment::GetOperatingSystem()
{
    return kOXAOperatingSystemLinux;
}

namespace {

// The state letter and the start time of a process (the 3rd and 22nd
// fields of /proc/<pid>/stat); false when they cannot be read.
bool ReadProcessStatus(pid_t processID_i, char& state_o, unsigned long long& startTime_o)
{
    if (processID_i <= 0)
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(processID_i));
    FILE* stat = std::fopen(path, "r");
    if (!stat)
        return false;
    char text[1024];
    const size_t length = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[length] = '\0';
    // The command name may hold blanks and parentheses: count from the last ')'.
    const char* field = std::strrchr(text, ')');
    if (!field || field[1] != ' ' || field[2] == '\0')
        return false;
    state_o = field[2];
    // Fields after the name start with the 3rd (state); the start time is the 22nd.
    for (int number = 2; number < 22 && field; ++number)
        field = std::strchr(field + 1, ' ');
    if (!field)
        return false;
    startTime_o = std::strtoull(field + 1, nullptr, 10);
    return true;
}

} // namespace

unsigned long long OXAEnvironment::GetProcessStartTime(pid_t processID_i)
{
    char state = 0;
    unsigned long long startTime = 0;
    return ReadProcessStatus(processID_i, state, startTime) ? startTime : 0;
}

bool OXAEnvironment::IsProcessRunning(pid_t processID_i, unsigned long long startTime_i)
{
    char state = 0;
    unsigned long long startTime = 0;
    return ReadProcessStatus(processID_i, state, startTime) && startTime == startTime_i && state != 'Z' &&
           state != 'X';
}
