/*
 * Reads settings from environment variables, falling back to a default when one is unset or
 * unusable.
 */
#include "OXASettings.h"

#include <cerrno>
#include <cstdlib>

OXAString OXASettings::ReadSetting(const char* variable_i, const char* default_i)
{
    const char* value = std::getenv(variable_i);
    if (value && *value)
        return OXAString(value);
    return OXAString(default_i);
}

OXAUInt32 OXASettings::ReadLimit(const char* variable_i, OXAUInt32 default_i)
{
    return ParseLimit(std::getenv(variable_i), default_i);
}

OXAUInt32 OXASettings::ParseLimit(const char* text_i, OXAUInt32 default_i)
{
    const char* digits = text_i;
    // strtoull would accept leading blanks and a sign, so the first character must be a digit.
    if (digits == nullptr || *digits < '0' || *digits > '9')
        return default_i;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(digits, &end, 10);
    // Trailing text such as "10k", zero, and values over 32 bits give the default.
    if (errno != 0 || *end != '\0' || value == 0 || value > 0xFFFFFFFFull)
        return default_i;
    return static_cast<OXAUInt32>(value);
}

OXAUInt32 OXASettings::ReadByteBound(const OXABound& bound_i)
{
    return BytesOfMegabytes(ReadBound(bound_i));
}

OXAUInt32 OXASettings::BytesOfMegabytes(OXAUInt32 megabytes_i)
{
    constexpr OXAUInt32 kMegabyte = 1024 * 1024;
    // 4096 MB is 2^32 bytes, one too many for the result, hence the cap.
    return megabytes_i >= 4096 ? 4095 * kMegabyte : megabytes_i * kMegabyte;
}
