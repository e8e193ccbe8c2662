#include "OXASettings.h"

#include <cstdlib>

OXAString OXASettings::ReadSetting(const char* variable_i, const char* default_i)
{
    const char* value = std::getenv(variable_i);
    if (value && *value)
        return OXAString(value);
    return OXAString(default_i);
}
