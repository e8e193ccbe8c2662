// Module keys: the keys under which a tag module enciphers what it hands to
// visitors and later trusts (form fields, links, cookies) and what it stores
// and must read back (passwords).
//
// A key is named by its setting, an OXA_* environment variable read once per
// process (OXASettings::ReadSetting). Set, its value is the key: 1 to 16
// printable ASCII bytes (0x20 to 0x7E); any other value is refused, with a
// main-log line that names the setting but never the value, and what needs
// the key fails until the setting is mended (there is no fall-back). Unset,
// the key is the installation's own: 16 random bytes made at the first use
// and kept in the file "OXA-Module-Key" of the installation's "OXA-Files"
// folder (mode 0600, written whole under an inter-process lock), so every
// Apache child, and the server after a restart, use the same bytes. Servers
// that share data set the same value on each of them.
//
// A sealed text is the text cipher (OXACryptor::CREncrypt: CAST-128 behind a
// random prefix, Base64, here without line ends) of the HMAC-SHA1 of the
// setting's name and the text, under the key, followed by the text. Opening
// deciphers and checks the MAC: a text sealed under another key or for
// another setting, or changed on the way, opens as nothing, never as other
// bytes. One text sealed twice gives two different texts.
//
// Stored data may come from an older installation that enciphered it under
// the key's published value, without a MAC (an imported export): stored text
// is opened as a second try under that value with the cipher's own check.
// What a visitor hands back never is.
//
// Threads: any thread during any message that has a processing record. The
// key is kept by the module (one copy of the skeleton per module) until
// OXAModuleReleaseKeys, which the skeleton calls at 'MTrm'.
#ifndef OXAMODULEKEYS_H
#define OXAMODULEKEYS_H

#include "OXAModuleSkeleton.h"

// One module key: the setting it is read from and the published value that
// older stored data may be enciphered under (null: none).
struct OXAModuleKeyName
{
    const char* setting;
    const char* publishedValue;
};

// The installation's key file in "OXA-Files".
constexpr char kOXAModuleInstallationKeyFile[] = "OXA-Module-Key";
constexpr OXAUInt32 kOXAModuleKeyLength = 16;

// The outcome of opening a text.
enum OXAModuleOpening {
    kOXAModuleTextOpened,   // the text
    kOXAModuleTextNone,     // nothing: no such text under the key
    kOXAModuleKeyUnusable,  // the key is refused or could not be read or made (logged)
};

// Seals the text under the key: true and the sealed text, or false (the key
// is unusable, logged) with sealed_o emptied.
bool OXAModuleSeal(OXAModuleInfo* info_i, const OXAModuleKeyName& key_i, const OXAString& text_i,
                   OXAString& sealed_o);
// Opens what a visitor handed back: under the key alone, the MAC checked.
// text_o is emptied unless the text opened.
OXAModuleOpening OXAModuleOpenVisitorText(OXAModuleInfo* info_i, const OXAModuleKeyName& key_i,
                                          const OXAString& sealed_i, OXAString& text_o);
// Opens stored text: sealed under the key, else enciphered under the
// published value (its trailing zero bytes dropped).
OXAModuleOpening OXAModuleOpenStoredText(OXAModuleInfo* info_i, const OXAModuleKeyName& key_i,
                                         const OXAString& sealed_i, OXAString& text_o);

// A checked cipher, for a field whose enciphered form is already fixed (the
// shopping basket's buy field): the text cipher as it stands
// (OXACryptor::CREncrypt, Base64 with CR LF after every 76 characters),
// then "." and the 40 lowercase hex digits of the HMAC-SHA1 of the
// setting's name and that cipher text, under the key ("." never occurs in
// Base64). Opening checks the MAC before anything is deciphered: another
// key, another setting, a cut or changed text opens as nothing. The opened
// text loses the trailing zero bytes of the cipher's fill.
bool OXAModuleEncipherChecked(OXAModuleInfo* info_i, const OXAModuleKeyName& key_i, const OXAString& text_i,
                              OXAString& checked_o);
OXAModuleOpening OXAModuleOpenChecked(OXAModuleInfo* info_i, const OXAModuleKeyName& key_i,
                                      const OXAString& checked_i, OXAString& text_o);
OXAString OXAModuleEncipherCheckedWithKey(const OXAString& key_i, const char* setting_i, const OXAString& text_i);
bool OXAModuleOpenCheckedWithKey(const OXAString& key_i, const char* setting_i, const OXAString& checked_i,
                                 OXAString& text_o);
// The key's bytes, for work that seals after the call has returned (a
// thread that posts later): true, or false when the key is unusable
// (logged) with key_o emptied. The bytes are a secret: never logged.
bool OXAModuleGetKey(OXAModuleInfo* info_i, const OXAModuleKeyName& key_i, OXAString& key_o);

// The check of a text handed to visitors in the clear that the module later
// trusts (a link's query): the 40 lowercase hex digits of the HMAC-SHA1 of
// the setting's name and the text, under the key. The match compares every
// byte and takes no other spelling.
OXAString OXAModuleTextCheckWithKey(const OXAString& key_i, const char* setting_i, const OXAString& text_i);
bool OXAModuleTextCheckMatchesWithKey(const OXAString& key_i, const char* setting_i, const OXAString& text_i,
                                      const OXAString& check_i);

// Frees the keys the module keeps; the next use reads them again.
void OXAModuleReleaseKeys();

// The same sealing under a key given as its bytes, for those who hold one
// (tests, tools). The MAC covers the setting's name, then the text.
OXAString OXAModuleSealWithKey(const OXAString& key_i, const char* setting_i, const OXAString& text_i);
bool OXAModuleOpenWithKey(const OXAString& key_i, const char* setting_i, const OXAString& sealed_i,
                          OXAString& text_o);
// The cipher without a MAC (the published value's texts): true and the
// plain text, its trailing zero bytes dropped, when the cipher's check
// passes and a text remains.
bool OXAModuleDecipherUnsealed(const OXAString& key_i, const OXAString& cipher_i, OXAString& text_o);
// Whether a setting's value can be a key: 1 to 16 printable ASCII bytes.
bool OXAModuleIsKeyValue(const OXAString& value_i);

#endif
