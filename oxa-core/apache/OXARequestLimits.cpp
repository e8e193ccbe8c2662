/*
 * Counts the arguments and multipart parts of a request and supplies the limits they are held
 * against. The counters work on the texts passed in and keep nothing between calls, while each
 * limit is kept from its first reading. CountParts builds its delimiter from what GetBoundary
 * finds in the content type.
 */
#include "OXARequestLimits.h"

#include "OXASettings.h"

#include <cstring>

OXAUInt32 OXARequestLimits::GetBodyTimeLimit()
{
    // Initialised on the first call, so a later change of the setting goes unseen by this process.
    static const OXAUInt32 limit = ReadLimit("OXA_REQUEST_BODY_TIMEOUT", kDefaultBodyTimeLimit);
    return limit;
}

OXAUInt32 OXARequestLimits::GetArgumentLimit()
{
    static const OXAUInt32 limit = ReadLimit("OXA_MAX_REQUEST_ARGUMENTS", kDefaultArgumentLimit);
    return limit;
}

OXAUInt32 OXARequestLimits::ReadLimit(const char* variable_i, OXAUInt32 default_i)
{
    return OXASettings::ReadLimit(variable_i, default_i);
}

OXAUInt32 OXARequestLimits::CountArguments(const OXAString& text_i)
{
    if (text_i.IsEmpty())
        return 0;
    const char* bytes = text_i.GetCStringAccess();
    const char* const end = bytes + text_i.GetLength();
    // One piece more than there are separators, empty pieces included: "a=1&&b=2&" has three "&"
    // and gives 4.
    OXAUInt32 count = 1;
    while ((bytes = static_cast<const char*>(std::memchr(bytes, '&', static_cast<size_t>(end - bytes))))) {
        ++count;
        ++bytes;
    }
    return count;
}

OXAString OXARequestLimits::GetBoundary(const OXAString& contentType_i)
{
    OXAString lower(contentType_i);
    lower.ConvertToLowercase();
    OXAUInt32 at = 0;
    if (!lower.Find("boundary=", 0, kOXAToEnd, 0, at))
        return OXAString();
    // Cut from the original text, because boundaries are case-sensitive; the lowered copy serves
    // the search alone. 9 is the length of "boundary=".
    OXAString boundary = contentType_i.GetSubstring(at + 9, kOXAToEnd);
    OXAUInt32 end = 0;
    if (boundary.BeginsWith("\"")) {
        boundary = boundary.GetSubstring(1, kOXAToEnd);
        if (boundary.Find('"', 0, kOXAToEnd, 0, end))
            boundary = boundary.GetSubstring(0, end);
    } else if (boundary.Find(';', 0, kOXAToEnd, 0, end)) {
        boundary = boundary.GetSubstring(0, end);
    }
    boundary.Trim(" \t", kOXAToEnd);
    return boundary;
}

OXAUInt32 OXARequestLimits::CountParts(const OXAString& body_i, const OXAString& contentType_i)
{
    const OXAString boundary = GetBoundary(contentType_i);
    if (boundary.IsEmpty())
        return 0;
    const OXAString delimiter = OXAString("--") + boundary;
    const char* const start = body_i.GetCStringAccess();
    const char* const end = start + body_i.GetLength();
    const size_t length = delimiter.GetLength();
    OXAUInt32 count = 0;
    for (const char* at = start; at < end;) {
        const char* found = static_cast<const char*>(
            memmem(at, static_cast<size_t>(end - at), delimiter.GetCStringAccess(), length));
        if (!found)
            break;
        at = found + length;
        // A delimiter begins a line; the closing one ends in "--".
        const bool lineStart = found == start || found[-1] == '\n';
        // The length is tested first, so a body ending right after a delimiter is not read past
        // its end.
        const bool closing = end - at >= 2 && at[0] == '-' && at[1] == '-';
        if (lineStart && !closing)
            ++count;
    }
    return count;
}
