// Passwords kept in the preferences: the built-in administrator password and
// the text cipher through which every stored password goes.
//
// Two settings, each read once per process through OXASettings (the
// environment variable when set to a non-empty text, else the built-in
// value):
//   OXA_ADMIN_PASSWORD       the administrator password used when none is
//                            stored ("KVQ")
//   OXA_ADMIN_PASSWORD_KEY   the key that enciphers stored passwords
//                            ("qorTellumVaspeGx"; its first 16 bytes count)
// Changing the key makes the passwords stored under the old one unreadable:
// they then read as the fallback their owner names.
//
// Stored form: the text cipher (CAST-128 behind a random prefix, Base64) on
// one line: the Base64 line breaks are left out, so a password of any length
// fits an item line of the preferences file. Stored texts written with line
// breaks read the same.
//
// Thread safety: all functions may run in any thread; the settings are read
// under the C++ guarantee for function-local statics.
#ifndef OXASTOREDSECRET_H
#define OXASTOREDSECRET_H

#include "OXAString.h"

class OXAStoredSecret
{
public:
    OXAStoredSecret() = delete;

    static constexpr char kAdminPasswordSetting[] = "OXA_ADMIN_PASSWORD";
    static constexpr char kAdminPasswordDefault[] = "KVQ";
    static constexpr char kAdminPasswordKeySetting[] = "OXA_ADMIN_PASSWORD_KEY";
    static constexpr char kAdminPasswordKeyDefault[] = "qorTellumVaspeGx";

    // The settings (read on first use, then kept).
    static const OXAString& GetDefaultAdminPassword();
    static const OXAString& GetAdminPasswordKey();

    // The stored text of a secret: empty for an empty secret, else the cipher
    // text without line breaks.
    static OXAString Encipher(const OXAString& secret_i);
    // True with the secret (trailing NUL bytes removed) when stored_i is cipher
    // text made with the key; false, secret_o unchanged, for an empty text, a
    // text that is not well-formed Base64 of a cipher text, or one that fails
    // the cipher's check (another key, altered text, or plain text).
    static bool Decipher(const OXAString& stored_i, OXAString& secret_o);
};

#endif
