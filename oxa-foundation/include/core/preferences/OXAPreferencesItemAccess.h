// Typed reads and writes of one item of a container, as every preference
// class does them: a read of an absent item gives the caller's default and
// creates nothing; a write creates the item (with the item default given,
// which is never written to the file) and stores the value as text.
//
// Passwords go through the text cipher (OXAStoredSecret): absent, or stored
// text that does not decipher, reads as the fallback; stored empty reads
// empty.
//
// Thread safety: as for the tree (see OXAPreferencesContainer).
#ifndef OXAPREFERENCESITEMACCESS_H
#define OXAPREFERENCESITEMACCESS_H

#include "OXAPreferencesContainer.h"

class OXAPreferencesItemAccess
{
public:
    OXAPreferencesItemAccess() = delete;

    static OXAString GetText(const OXAPreferencesContainer& container_i, const OXAString& key_i,
                             const OXAString& default_i);
    static void SetText(OXAPreferencesContainer& container_io, const OXAString& key_i, const OXAString& itemDefault_i,
                        const OXAString& value_i);

    static bool GetSwitch(const OXAPreferencesContainer& container_i, const OXAString& key_i, bool default_i);
    // The same with the key made once (case ignored), for switches read per tag.
    static bool GetSwitch(const OXAPreferencesContainer& container_i, const OXAStringID& key_i, bool default_i);
    static void SetSwitch(OXAPreferencesContainer& container_io, const OXAString& key_i, bool itemDefault_i,
                          bool value_i);

    static OXAUInt32 GetNumber(const OXAPreferencesContainer& container_i, const OXAString& key_i, OXAUInt32 default_i);
    // The same with the key made once (case ignored), for items read per request.
    static OXAUInt32 GetNumber(const OXAPreferencesContainer& container_i, const OXAStringID& key_i,
                               OXAUInt32 default_i);
    static OXAString GetText(const OXAPreferencesContainer& container_i, const OXAStringID& key_i,
                             const OXAString& default_i);
    static void SetNumber(OXAPreferencesContainer& container_io, const OXAString& key_i, OXAUInt32 itemDefault_i,
                          OXAUInt32 value_i);

    // The deciphered password; the fallback when the item is absent or holds
    // its plain default ("KVQ"); empty when stored empty; and
    // OXAUnreadablePassword() (no login passes it) when the stored text does
    // not decipher, the key having changed since it was stored.
    static OXAString GetPassword(const OXAPreferencesContainer& container_i, const OXAString& key_i,
                                 const OXAString& fallback_i);
    // An empty password is stored empty.
    static void SetPassword(OXAPreferencesContainer& container_io, const OXAString& key_i,
                            const OXAString& itemDefault_i, const OXAString& password_i);
};

#endif
