// oxaSetCookie and oxaGetCookie, and the module's cookie key.
#include "EssentialsModule.h"

#include "OXAInertText.h"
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

// A value that would end the cookie early (";" starts the attributes:
// "x; Domain=.example.com") or break its header line (control bytes, which
// Apache also answers with 500).
bool IsCookieValue(const OXAString& text_i)
{
    const char* bytes = text_i.GetCStringAccess();
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte == ';' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

OXAAPI_Status RefuseCookie(OXAModuleInfo* info_i, const char* error_i, const char* suggestion_i)
{
    OXAGlueSetErrorInformation(info_i, error_i, suggestion_i);
    return kOXAStatusInvalidParameterValue;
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
    // The cookie holds the exact bytes of request text the page put there.
    OXAInertText::Unmark(value);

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

    // Name and value often come from the request: neither may add an
    // attribute to the cookie or a line to the header.
    if (!OXAStringUtility::IsHTTPToken(name))
        return RefuseCookie(info_i,
                            "The cookie name is not valid: it may hold only letters, digits and the characters "
                            "!#$%&amp;'*+-.^_`|~.",
                            "Give the cookie a plain name, such as &quot;visitor&quot;.");
    if (!IsCookieValue(value))
        return RefuseCookie(info_i,
                            "The cookie value holds a &quot;;&quot; or a control character (such as a line break), "
                            "which would add to the cookie or break its header.",
                            "URL-encode the value (oxaString mode=&quot;urlEncode&quot;) or set it with "
                            "useEncryption=&quot;yes&quot;.");

    OXAString header = name;
    header << "=" << value << "; path=/";
    if (expiration.IsNotEmpty())
        header << "; " << ProcessSetCookie_SetJDExpiration(expiration);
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
