// oxaSetCookie and oxaGetCookie, and the module's cookie key.
#include "EssentialsModule.h"

#include "OXAJulianDay.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleKeys.h"
#include "OXAStringUtility.h"
#include "OXATimestamp.h"


namespace {

const OXAStringID kNameParameter("name", kOXAIgnoreCase);
const OXAStringID kDefaultValueParameter("defaultValue", kOXAIgnoreCase);
const OXAStringID kExpirationParameter("expiration", kOXAIgnoreCase);
const OXAStringID kUseEncryptionParameter("useEncryption", kOXAIgnoreCase);

// The skeleton's module key: the setting, else the installation's own key.
// No published value: a cookie comes from the visitor, so it opens only
// under the key itself.
const OXAModuleKeyName kCookieKey = {kCookieKeySetting, nullptr};

// The limits: a Base64 text of 4000 characters holds 3000 bytes: the
// cipher's 10-byte prefix, the key's 20-byte MAC, the value and a fill of up
// to 8 bytes.
constexpr OXAUInt32 kCookieMaximumSize = 4000;
constexpr OXAUInt32 kCookieMaximumEncipheredSize = 2962;

constexpr char kBlanks[] = " \t\r\n";

// Asked for enciphering while the key is refused: a clear failure, never
// the built-in key in its place.
OXAAPI_Status RefuseEncryption(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The cookie key is not usable, so cookies cannot be enciphered.",
                               "Set OXA_COOKIE_KEY to 1 to 16 printable ASCII characters, or leave it unset.");
    return kOXAStatusGeneralError;
}

// A header line never carries a line end or a NUL.
void RemoveHeaderBreaks(OXAString& text_io)
{
    text_io.ReplaceAll('\r', OXAString());
    text_io.ReplaceAll('\n', OXAString());
    text_io.ReplaceAll('\0', OXAString());
}

} // namespace

OXAString ProcessSetCookie_SetJDExpiration(const OXAString& julianDay_i)
{
    OXAJulianDay day{OXANumber(julianDay_i)};
    OXAJulianDay::DateTimeStruct parts;
    day.PopulateDateTimeMembers(parts);
    const OXATimestamp when(static_cast<OXAUInt16>(parts.year), static_cast<OXAUInt8>(parts.month),
                            static_cast<OXAUInt8>(parts.day), static_cast<OXAUInt8>(parts.hour),
                            static_cast<OXAUInt8>(parts.minute), static_cast<OXAUInt8>(parts.second));
    // The fields as they stand, with the server's own zone.
    return "expires=" + when.Get(OXATimestamp::kFormatRFC1123, false, OXANumber(0));
}

OXAAPI_Status ProcessSetCookie(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, kNameParameter, 0, name))
        return kOXAStatusMissingRequiredParameter;
    OXAString defaultValue, expiration;
    bool useEncryption = false;
    OXAGlueGetTagParameter(info_i, kDefaultValueParameter, 0, defaultValue, OXAString());
    OXAString value = OXAGlueGetTagBody(info_i);
    OXAGlueGetTagParameter(info_i, kExpirationParameter, 0, expiration, OXAString());
    OXAGlueGetTagParameter(info_i, kUseEncryptionParameter, 0, useEncryption, false);

    value.TrimRight(kBlanks, kOXAToEnd);
    value.TrimLeft(kBlanks, kOXAToEnd);
    if (value.IsEmpty())
        value = defaultValue;

    if (value.GetLength() > kCookieMaximumSize) {
        OXAGlueSetErrorInformation(info_i, "The cookie value is too large.",
                                   "Please specify a cookie value no larger than 4000 bytes.");
        return kOXAStatusGeneralError;
    }
    if (useEncryption) {
        OXAString sealed;
        if (!OXAModuleSeal(info_i, kCookieKey, value, sealed))
            return RefuseEncryption(info_i);
        if (value.GetLength() > kCookieMaximumEncipheredSize) {
            OXAGlueSetErrorInformation(info_i, "The cookie value will be too large if encrypted.",
                                       "Please specify a cookie value no larger than 2962 bytes.");
            return kOXAStatusGeneralError;
        }
        if (value.IsNotEmpty())
            value = sealed;
    }

    OXAString header = name;
    header << "=" << value << "; path=/";
    if (expiration.IsNotEmpty())
        header << "; " << ProcessSetCookie_SetJDExpiration(expiration);
    RemoveHeaderBreaks(header);
    OXAGlueSetHTTPResponseHeader(info_i, "Set-Cookie", header);
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessGetCookie(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, kNameParameter, 0, name))
        return kOXAStatusMissingRequiredParameter;
    bool useEncryption = false;
    OXAString defaultValue;
    OXAGlueGetTagParameter(info_i, kUseEncryptionParameter, 0, useEncryption, false);
    OXAGlueGetTagParameter(info_i, kDefaultValueParameter, 0, defaultValue, OXAString());
    OXAString value = OXAGlueGetCookie(info_i, name);
    if (useEncryption) {
        OXAString opened;
        if (OXAModuleOpenVisitorText(info_i, kCookieKey, value, opened) == kOXAModuleKeyUnusable)
            return RefuseEncryption(info_i);
        value = opened;
    }
    // The visitor's browser sends the cookie: never run as tags.
    OXAStringUtility::NeutralizeEngineTags(value);
    output_io = value.IsEmpty() ? defaultValue : value;
    return kOXAStatusSuccess;
}
