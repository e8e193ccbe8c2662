// The web mail password cipher: texts sealed under the module key
// OXA_EMAIL_CLIENT_ENCRYPTION_KEY (OXAModuleKeys.h: the setting, else the
// installation's own key). It keeps the web mail administrator's password in
// the region preferences and the users' passwords in the accounts database.
// Passwords stored under the key's published value by an older installation
// still read.
//
// One text enciphered twice gives two different texts: a stored password is
// tested by deciphering it and comparing plain texts, never by comparing or
// searching cipher texts. What was stored under another key reads as the
// empty text.
//
// Thread safety: both functions may run on any thread of a module call.
#ifndef EMAILCLIENTCIPHER_H
#define EMAILCLIENTCIPHER_H

#include "OXAModuleKeys.h"

extern const OXAModuleKeyName kEmailClientKey;

// The sealed text; the empty text stays empty. False, with nothing to store,
// when the key is unusable (a refused setting: logged).
bool EmailClient_Encrypt(OXAModuleInfo* info_i, const OXAString& text_i, OXAString& cipher_o);
// The plain text; the empty text for an empty text, one that does not open
// under the key (another key, altered, not a cipher text), or an unusable
// key.
OXAString EmailClient_Decrypt(OXAModuleInfo* info_i, const OXAString& text_i);
// A POP password as a personality item holds it: sealed under the same key
// (never under the published value). The empty text stays empty; false, with
// nothing to store, when the key is unusable.
bool EmailClient_SealPOPPassword(OXAModuleInfo* info_i, const OXAString& password_i, OXAString& item_o);
// The POP password of an item: what the seal holds; an item that does not
// open is an older installation's clear value, the password itself. Empty
// when the key is unusable. clear_o tells whether the item was clear.
OXAString EmailClient_OpenPOPPassword(OXAModuleInfo* info_i, const OXAString& item_i, bool& clear_o);
// The error page's texts when the key is unusable; answers 'MGen'.
OXAAPI_Status EmailClient_ReportUnusableKey(OXAModuleInfo* info_i);

#endif
