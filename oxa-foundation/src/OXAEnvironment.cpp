#include "OXAEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

OXAFourCharCode OXAEnvironment::GetOperatingSystem()
{
    return kOXAOperatingSystemLinux;
}

unsigned long long OXAEnvironment::GetProcessStartTime(pid_t processID_i)
{
    if (processID_i <= 0)
        return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(processID_i));
    FILE* stat = std::fopen(path, "r");
    if (!stat)
        return 0;
    char text[1024];
    const size_t length = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[length] = '\0';
    // The command name may hold blanks and parentheses: count from the last ')'.
    const char* field = std::strrchr(text, ')');
    if (!field)
        return 0;
    // Fields after the name start with the 3rd (state); the start time is the 22nd.
    for (int number = 2; number < 22 && field; ++number)
        field = std::strchr(field + 1, ' ');
    return field ? std::strtoull(field + 1, nullptr, 10) : 0;
}
