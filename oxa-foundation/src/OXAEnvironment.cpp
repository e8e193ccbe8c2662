#include "OXAEnvironment.h"

OXAFourCharCode OXAEnvironment::GetOperatingSystem()
{
    return kOXAOperatingSystemLinux;
}
