// oxaSetCookie and oxaGetCookie, and the module's cookie key.
#include "EssentialsModule.h"

#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXAInertText.h"
#include "OXAJulianDay.h"
#include "OXALogFile.h"
#include "OXAModuleAPIGlue.h"
#include "OXASettings.h"
#include "OXAStringUtility.h"
#include "OXATimestamp.h"

#include <cstdio>

namespace {

const OXAStringID kNameParameter("name", kOXAIgnoreCase);
const OXAStringID kDefaultValueParameter("defaultValue", kOXAIgnoreCase);
const OXAStringID kExpirationParameter("expiration", kOXAIgnoreCase);
const OXAStringID kUseEncryptionParameter("useEncryption", kOXAIgnoreCase);

constexpr char kCookieKeyDefault[] = "Kc4Rw9Tn2Lq7Vx5M";
constexpr OXAUInt16 kCookieKeyLength = 16;

// The limits: a Base64 text of 4000 characters holds 3000 bytes, the
// cipher's 10-byte prefix and fill of up to 8 bytes included.
constexpr OXAUInt32 kCookieMaximumSize = 4000;
constexpr OXAUInt32 kCookieMaximumEncipheredSize = 2982;

constexpr char kBlanks[] = " \t\r\n";

// Set at 'MIni', which the host sends before any other message; only read
// afterwards.
OXAString ourCookieKey(kCookieKeyDefault);
bool ourCookieKeyIsRefused = false;

bool IsCookieKey(const OXAString& text_i)
{
    if (text_i.GetLength() != kCookieKeyLength)
        return false;
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        const char character = text_i[i];
        const bool isLetterOrDigit = (character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z')
                                     || (character >= 'a' && character <= 'z');
        if (!isLetterOrDigit)
            return false;
    }
    return true;
}

// The host's main log, reached through its path: the glue's log calls are
// not answered while the module loads.
void LogRefusedKey(OXAModuleInfo* info_i)
{
    const OXAString text = OXAString(kCookieKeySetting)
                           + " is refused: it must be 16 ASCII letters and digits. Enciphered cookies fail until it is"
                             " mended; plain cookies work.";
    OXAString path;
    unsigned int flags = OXALogFile::kDefaultEventFlags;
    if (!OXAGlueGetLogFilePath(info_i, path, &flags, OXAString()) || path.GetLength() < 2) {
        std::fprintf(stderr, "%s\n", text.GetCStringAccess());
        return;
    }
    const char rotation = path[0];
    path.TrimLeft(1);
    OXALogFile log(path);
    log.SetLogFileRotation(rotation == 'D'   ? OXALogFile::kDailyRotation
                           : rotation == 'W' ? OXALogFile::kWeeklyRotation
                           : rotation == 'M' ? OXALogFile::kMonthlyRotation
                                             : OXALogFile::kNoRotation);
    log.Add(OXALogFile::kFailureEvent | OXALogFile::kForcedEvent, text);
}

// Asked for enciphering while the key is refused: a clear failure, never
// the built-in key in its place.
OXAAPI_Status RefuseEncryption(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The cookie key is not usable, so cookies cannot be enciphered.",
                               "Set OXA_COOKIE_KEY to 16 ASCII letters and digits, or leave it unset.");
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

bool EssentialsCookieKeyLoad(OXAModuleInfo* info_i)
{
    const OXAString setting = OXASettings::ReadSetting(kCookieKeySetting, kCookieKeyDefault);
    ourCookieKeyIsRefused = !IsCookieKey(setting);
    ourCookieKey = ourCookieKeyIsRefused ? OXAString(kCookieKeyDefault) : setting;
    if (ourCookieKeyIsRefused)
        LogRefusedKey(info_i);
    return true;
}

OXAString ProcessSetCookie_EncryptCookieValue(const OXAString& value_i)
{
    OXAString text =
        OXACryptor::CREncrypt(static_cast<OXABuffer>(value_i), ourCookieKey.GetCStringAccess(), kCookieKeyLength);
    text.ReplaceAll("\r\n", OXAString());
    return text;
}

OXAString ProcessGetCookie_DecryptCookieValue(const OXAString& text_i)
{
    OXABuffer data;
    if (!OXACryptor::CRDecrypt(text_i, data, ourCookieKey.GetCStringAccess(), kCookieKeyLength))
        return OXAString();
    OXAUInt32 length = data.GetSize();
    const char* bytes = static_cast<const char*>(data.GetAddress());
    while (length > 0 && bytes[length - 1] == '\0')
        --length;
    return length ? OXAString(bytes, length) : OXAString();
}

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
        if (ourCookieKeyIsRefused)
            return RefuseEncryption(info_i);
        if (value.GetLength() > kCookieMaximumEncipheredSize) {
            OXAGlueSetErrorInformation(info_i, "The cookie value will be too large if encrypted.",
                                       "Please specify a cookie value no larger than 2982 bytes.");
            return kOXAStatusGeneralError;
        }
        if (value.IsNotEmpty())
            value = ProcessSetCookie_EncryptCookieValue(value);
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
    if (useEncryption && ourCookieKeyIsRefused)
        return RefuseEncryption(info_i);

    OXAString value = OXAGlueGetCookie(info_i, name);
    if (useEncryption)
        value = ProcessGetCookie_DecryptCookieValue(value);
    // The visitor's browser sends the cookie: never run as tags.
    OXAStringUtility::NeutralizeEngineTags(value);
    output_io = value.IsEmpty() ? defaultValue : value;
    return kOXAStatusSuccess;
}
