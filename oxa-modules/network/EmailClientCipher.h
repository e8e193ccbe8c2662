// The web mail password cipher: the foundation's text cipher (CAST-128 behind
// a random prefix, Base64 text with CR LF after every 76 characters) under the
// module's key, the setting OXA_EMAIL_CLIENT_ENCRYPTION_KEY (read once; the
// built-in key when unset or empty; its first 16 bytes count). It keeps the
// web mail administrator's password in the region preferences and the users'
// passwords in the accounts database.
//
// One text enciphered twice gives two different texts: a stored password is
// tested by deciphering it and comparing plain texts, never by comparing or
// searching cipher texts. Changing the key makes what was stored under the
// old one read as the empty text.
//
// Thread safety: both functions may run on any thread.
#ifndef EMAILCLIENTCIPHER_H
#define EMAILCLIENTCIPHER_H

#include "OXAString.h"

constexpr char kEmailClientEncryptionKeySetting[] = "OXA_EMAIL_CLIENT_ENCRYPTION_KEY";
constexpr char kEmailClientEncryptionKeyDefault[] = "Hv5wQz2nRb8xTe6m";

OXAString EmailClient_Encrypt(const OXAString& text_i);
// The plain text, trailing NUL bytes (the fill of the last block) removed;
// the empty text for a text that does not decipher under the key (another
// key, an altered or empty text, the cipher of the empty text).
OXAString EmailClient_Decrypt(const OXAString& text_i);

#endif
