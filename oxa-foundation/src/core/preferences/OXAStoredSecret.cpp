#include "OXAStoredSecret.h"

#include "OXACryptor.h"
#include "OXASettings.h"

#include <cstring>

namespace {

// CAST-128 takes 16 key bytes; a longer setting counts with its first 16.
constexpr OXAUInt16 kCipherKeyLength = 16;
// The cipher text is a 10-byte prefix and whole 8-byte blocks.
constexpr OXAUInt32 kCipherPrefixSize = 10;
constexpr OXAUInt32 kCipherBlockSize = 8;

OXAUInt16 KeyLength(const OXAString& key_i)
{
    return key_i.GetLength() < kCipherKeyLength ? static_cast<OXAUInt16>(key_i.GetLength()) : kCipherKeyLength;
}

bool IsBase64Character(char character_i)
{
    return (character_i >= 'A' && character_i <= 'Z') || (character_i >= 'a' && character_i <= 'z') ||
           (character_i >= '0' && character_i <= '9') || character_i == '+' || character_i == '/';
}

// Base64 decoding reads any text, so a plain password of an older file could
// pass for cipher text; only whole groups of the alphabet with at most two "="
// at the very end may.
bool IsWellFormedBase64(const OXAString& text_i)
{
    const OXAUInt32 length = text_i.GetLength();
    if (length == 0 || length % 4 != 0)
        return false;
    OXAUInt32 padding = 0;
    while (padding < 2 && text_i[length - 1 - padding] == '=')
        ++padding;
    for (OXAUInt32 i = 0; i < length - padding; ++i)
        if (!IsBase64Character(text_i[i]))
            return false;
    return true;
}

OXAString WithoutLineBreaks(const OXAString& text_i)
{
    OXAString text(text_i);
    text.ReplaceAll("\r", OXAString());
    text.ReplaceAll("\n", OXAString());
    return text;
}

} // namespace

const OXAString& OXAStoredSecret::GetDefaultAdminPassword()
{
    static const OXAString ourPassword = OXASettings::ReadSetting(kAdminPasswordSetting, kAdminPasswordDefault);
    return ourPassword;
}

const OXAString& OXAStoredSecret::GetAdminPasswordKey()
{
    static const OXAString ourKey = OXASettings::ReadSetting(kAdminPasswordKeySetting, kAdminPasswordKeyDefault);
    return ourKey;
}

OXAString OXAStoredSecret::Encipher(const OXAString& secret_i)
{
    if (secret_i.IsEmpty())
        return OXAString();
    const OXAString& key = GetAdminPasswordKey();
    return WithoutLineBreaks(OXACryptor::CREncrypt(secret_i, key.GetCStringAccess(), KeyLength(key)));
}

bool OXAStoredSecret::Decipher(const OXAString& stored_i, OXAString& secret_o)
{
    const OXAString text = WithoutLineBreaks(stored_i);
    if (!IsWellFormedBase64(text))
        return false;
    const OXAUInt32 padding = text.EndsWith("==") ? 2 : (text.EndsWith('=') ? 1 : 0);
    const OXAUInt32 decodedSize = text.GetLength() / 4 * 3 - padding;
    if (decodedSize <= kCipherPrefixSize || (decodedSize - kCipherPrefixSize) % kCipherBlockSize != 0)
        return false;

    const OXAString& key = GetAdminPasswordKey();
    OXABuffer data;
    if (!OXACryptor::CRDecrypt(text, data, key.GetCStringAccess(), KeyLength(key)))
        return false;
    OXAUInt32 size = data.GetSize();
    while (size > 0 && data[size - 1] == 0)
        --size;
    secret_o = OXAString(data.GetAddress(), size);
    return true;
}
