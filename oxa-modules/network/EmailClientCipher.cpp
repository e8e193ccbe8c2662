#include "EmailClientCipher.h"

#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXASettings.h"

namespace {

constexpr OXAUInt16 kKeyLength = 16;

const OXAString& Key()
{
    static const OXAString ourKey =
        OXASettings::ReadSetting(kEmailClientEncryptionKeySetting, kEmailClientEncryptionKeyDefault);
    return ourKey;
}

// The cipher cuts a longer key to 16 bytes and fills a shorter one with zero
// bytes.
OXAUInt16 KeyLength()
{
    return Key().GetLength() < kKeyLength ? static_cast<OXAUInt16>(Key().GetLength()) : kKeyLength;
}

} // namespace

OXAString EmailClient_Encrypt(const OXAString& text_i)
{
    return OXACryptor::CREncrypt(static_cast<OXABuffer>(text_i), Key().GetCStringAccess(), KeyLength());
}

OXAString EmailClient_Decrypt(const OXAString& text_i)
{
    // A text that fails the cipher's check leaves the decoded bytes or zero
    // bytes behind: never taken as a password (the cipher of the empty text
    // holds its random prefix only, and would otherwise read as those bytes).
    OXABuffer data;
    if (!OXACryptor::CRDecrypt(text_i, data, Key().GetCStringAccess(), KeyLength()))
        return OXAString();
    OXAUInt32 length = data.GetSize();
    const char* bytes = static_cast<const char*>(data.GetAddress());
    while (length > 0 && bytes[length - 1] == '\0')
        --length;
    return length ? OXAString(bytes, length) : OXAString();
}
