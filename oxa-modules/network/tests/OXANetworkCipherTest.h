// The web mail password cipher as a test sees it from outside the module:
// texts sealed under a module key (the installation's own key file, or the
// setting's value), and the plain text cipher under the published value,
// which older stored passwords use.
#ifndef OXANETWORKCIPHERTEST_H
#define OXANETWORKCIPHERTEST_H

#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXAModuleKeys.h"
#include "OXAModuleTestHost.h"
#include "OXAString.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace oxatest {

// The key's published value.
constexpr char kBuiltInWebMailKey[] = "Hv5wQz2nRb8xTe6m";
constexpr char kWebMailKeySetting[] = "OXA_EMAIL_CLIENT_ENCRYPTION_KEY";

inline OXAUInt16 KeyLength(const char* key_i)
{
    const size_t length = std::strlen(key_i);
    return static_cast<OXAUInt16>(length < 16 ? length : 16);
}

inline OXAString Make(const std::string& text_i)
{
    return OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size()));
}

// The plain text cipher, as an older installation stored passwords.
inline std::string Encipher(const std::string& plain_i, const char* key_i)
{
    const OXAString text = OXACryptor::CREncrypt(static_cast<OXABuffer>(Make(plain_i)), key_i, KeyLength(key_i));
    return std::string(text.GetCStringAccess(), text.GetLength());
}

// The plain text, or "(fails)" when the text does not decipher under the key.
inline std::string Decipher(const std::string& text_i, const char* key_i)
{
    OXABuffer data;
    if (!OXACryptor::CRDecrypt(Make(text_i), data, key_i, KeyLength(key_i)))
        return "(fails)";
    std::string plain(static_cast<const char*>(data.GetAddress()), data.GetSize());
    while (!plain.empty() && plain.back() == '\0')
        plain.pop_back();
    return plain;
}

// The installation's own module key of the host ("OXA-Files/OXA-Module-Key").
inline std::string InstallationKey(OXAModuleTestHost& host_i)
{
    const std::string modules = host_i.ModulesFolder();
    std::ifstream file(modules.substr(0, modules.find_last_of('/')) + "/OXA-Module-Key", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A password sealed as the module stores it, under the key's bytes.
inline std::string Seal(const std::string& plain_i, const std::string& key_i)
{
    const OXAString text = OXAModuleSealWithKey(Make(key_i), kWebMailKeySetting, Make(plain_i));
    return std::string(text.GetCStringAccess(), text.GetLength());
}

// The plain text of what the module stored, or "(fails)" when it does not
// open under the key.
inline std::string Unseal(const std::string& text_i, const std::string& key_i)
{
    OXAString plain;
    if (!OXAModuleOpenWithKey(Make(key_i), kWebMailKeySetting, Make(text_i), plain))
        return "(fails)";
    return std::string(plain.GetCStringAccess(), plain.GetLength());
}

} // namespace oxatest

#endif
