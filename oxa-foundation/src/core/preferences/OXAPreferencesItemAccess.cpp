/*
 * Gives typed access to single items of a preferences container by key. Getters use FindItem and
 * fall back to the caller's default when the item is missing, so reading leaves the container as
 * it is. Setters go through GetItem, which also receives the item's own default, and then set the
 * value. Passwords take the same path as texts, but are enciphered on the way in and deciphered on
 * the way out.
 */
#include "OXAPreferencesItemAccess.h"

#include "OXAAdministrationRules.h"
#include "OXAStoredSecret.h"

namespace {

// Every string key passes through here, so lookups ignore case: "UseX" and "usex" name the same
// item.
OXAStringID Key(const OXAString& key_i)
{
    return OXAStringID(key_i, kOXAIgnoreCase);
}

} // namespace

OXAString OXAPreferencesItemAccess::GetText(const OXAPreferencesContainer& container_i, const OXAString& key_i,
                                            const OXAString& default_i)
{
    // The string overload builds an OXAStringID on each call. Callers that read often can keep an
    // ID of their own and use the other overload.
    return GetText(container_i, Key(key_i), default_i);
}

OXAString OXAPreferencesItemAccess::GetText(const OXAPreferencesContainer& container_i, const OXAStringID& key_i,
                                            const OXAString& default_i)
{
    OXAString value(default_i);
    if (const OXAPreferencesItem* item = container_i.FindItem(key_i))
        item->GetValue(value);
    return value;
}

void OXAPreferencesItemAccess::SetText(OXAPreferencesContainer& container_io, const OXAString& key_i,
                                       const OXAString& itemDefault_i, const OXAString& value_i)
{
    // itemDefault_i belongs to the item and value_i is what gets stored now; swapping the two
    // would still compile. The result of GetItem is used without a null test, unlike that of
    // FindItem.
    container_io.GetItem(Key(key_i), itemDefault_i)->SetValue(value_i);
}

bool OXAPreferencesItemAccess::GetSwitch(const OXAPreferencesContainer& container_i, const OXAString& key_i,
                                         bool default_i)
{
    return GetSwitch(container_i, Key(key_i), default_i);
}

bool OXAPreferencesItemAccess::GetSwitch(const OXAPreferencesContainer& container_i, const OXAStringID& key_i,
                                         bool default_i)
{
    // Starts as the caller's default, which is what comes back when no item is found.
    bool value = default_i;
    if (const OXAPreferencesItem* item = container_i.FindItem(key_i))
        item->GetValue(value);
    return value;
}

void OXAPreferencesItemAccess::SetSwitch(OXAPreferencesContainer& container_io, const OXAString& key_i,
                                         bool itemDefault_i, bool value_i)
{
    container_io.GetItem(Key(key_i), itemDefault_i)->SetValue(value_i);
}

OXAUInt32 OXAPreferencesItemAccess::GetNumber(const OXAPreferencesContainer& container_i, const OXAString& key_i,
                                              OXAUInt32 default_i)
{
    return GetNumber(container_i, Key(key_i), default_i);
}

OXAUInt32 OXAPreferencesItemAccess::GetNumber(const OXAPreferencesContainer& container_i, const OXAStringID& key_i,
                                              OXAUInt32 default_i)
{
    OXAUInt32 value = default_i;
    if (const OXAPreferencesItem* item = container_i.FindItem(key_i))
        item->GetValue(value);
    return value;
}

void OXAPreferencesItemAccess::SetNumber(OXAPreferencesContainer& container_io, const OXAString& key_i,
                                         OXAUInt32 itemDefault_i, OXAUInt32 value_i)
{
    container_io.GetItem(Key(key_i), itemDefault_i)->SetValue(value_i);
}

OXAString OXAPreferencesItemAccess::GetPassword(const OXAPreferencesContainer& container_i, const OXAString& key_i,
                                                const OXAString& fallback_i)
{
    // A missing item is not the same as an empty one: missing gives the fallback password, empty
    // gives an empty password.
    const OXAPreferencesItem* item = container_i.FindItem(Key(key_i));
    if (!item)
        return fallback_i;
    OXAString stored;
    item->GetValue(stored);
    // Empty: the administration pages ask for no login.
    if (stored.IsEmpty())
        return stored;
    // The item's own default: no password was ever stored.
    if (stored == OXAStoredSecret::kAdminPasswordDefault)
        return fallback_i;
    // Filled only when Decipher succeeds, so it must not be returned before that result is tested.
    OXAString password;
    // Never the fallback: a key changed under a stored password must not
    // open the door to the built-in one.
    if (!OXAStoredSecret::Decipher(stored, password))
        return OXAUnreadablePassword();
    return password;
}

void OXAPreferencesItemAccess::SetPassword(OXAPreferencesContainer& container_io, const OXAString& key_i,
                                           const OXAString& itemDefault_i, const OXAString& password_i)
{
    // Encipher turns an empty password into empty text, which GetPassword later returns as it is.
    // Clearing the password therefore survives the round trip instead of bringing back the
    // fallback.
    SetText(container_io, key_i, itemDefault_i, OXAStoredSecret::Encipher(password_i));
}
