// The web mail password cipher as a test sees it from outside the module:
// the foundation's text cipher under a given key.
#ifndef OXANETWORKCIPHERTEST_H
#define OXANETWORKCIPHERTEST_H

#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXAString.h"

#include <cstring>
#include <string>

namespace oxatest {

constexpr char kBuiltInWebMailKey[] = "Hv5wQz2nRb8xTe6m";

inline OXAUInt16 KeyLength(const char* key_i)
{
    const size_t length = std::strlen(key_i);
    return static_cast<OXAUInt16>(length < 16 ? length : 16);
}

inline std::string Encipher(const std::string& plain_i, const char* key_i)
{
    const OXAString text = OXACryptor::CREncrypt(
        static_cast<OXABuffer>(OXAString(plain_i.data(), static_cast<OXAUInt32>(plain_i.size()))), key_i,
        KeyLength(key_i));
    return std::string(text.GetCStringAccess(), text.GetLength());
}

// The plain text, or "(fails)" when the text does not decipher under the key.
inline std::string Decipher(const std::string& text_i, const char* key_i)
{
    OXABuffer data;
    if (!OXACryptor::CRDecrypt(OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size())), data, key_i,
                               KeyLength(key_i)))
        return "(fails)";
    std::string plain(static_cast<const char*>(data.GetAddress()), data.GetSize());
    while (!plain.empty() && plain.back() == '\0')
        plain.pop_back();
    return plain;
}

} // namespace oxatest

#endif
