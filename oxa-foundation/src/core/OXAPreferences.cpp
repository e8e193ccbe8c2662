/*
 * Forms the root of the preferences tree and gives typed access to the server-wide settings stored
 * in it. Getters look an item up without regard to case and fall back to a default when it is
 * absent, while setters go through GetItem with that same default. Domain calls are passed on to
 * the domain container, with the default domain as the answer when a lookup finds nothing. The
 * constructor builds the two child containers first and then calls Reset, which needs the domain
 * container.
 */
#include "OXAPreferences.h"

#include "OXAStoredSecret.h"

namespace {

// Every lookup in this class builds its key here, so reading and writing agree on ignoring case.
OXAStringID Key(const OXAString& key_i)
{
    return OXAStringID(key_i, kOXAIgnoreCase);
}

// Joins the prefix and the language into one key, which gives each custom language its own item:
// prefix "P" and language "de" give "Pde". Since Key ignores case, "DE" reaches the same item.
OXAString LanguageKey(const char* prefix_i, const OXAString& language_i)
{
    return OXAString(prefix_i).Append(language_i);
}

} // namespace

OXAPreferences::OXAPreferences() : OXAPreferencesContainer(kRootContainerName, OXAString())
{
    myModuleManagerPreferencesContainerReferencePointer = new OXAModuleManagerPreferences(*this);
    myDomainPreferencesContainerReferencePointer = new OXADomainPreferencesContainer(*this);
    Reset();
}

OXAPreferences::~OXAPreferences() = default;

// Drops all domains and starts again with just the default one. The default-domain pointer has to
// be set again here, because FindMatchingDomain and GetDomainPreferences dereference it whenever
// their lookup finds nothing.
void OXAPreferences::Reset()
{
    myDomainPreferencesContainerReferencePointer->RemoveAllDomains();
    bool added = false;
    myDefaultDomainPreferencesContainerReferencePointer = myDomainPreferencesContainerReferencePointer->AddDomain(
        OXADomainPreferences::kDefaultDomainName, *this, added, OXAString(), OXAString(), true);
}

// Always yields a usable domain, so callers need no null test. They also cannot tell from the
// result alone whether the host matched or the default domain stepped in.
OXADomainPreferences& OXAPreferences::FindMatchingDomain(const OXAString& host_i) const
{
    OXADomainPreferences* domain = myDomainPreferencesContainerReferencePointer->FindMatchingDomain(host_i);
    return domain ? *domain : *myDefaultDomainPreferencesContainerReferencePointer;
}

OXADomainPreferences& OXAPreferences::GetDomainPreferences(const OXAString& name_i) const
{
    OXADomainPreferences* domain = myDomainPreferencesContainerReferencePointer->GetDomainPreferences(name_i);
    // An unknown name gives the default domain, so a change made through the result would then
    // land in the default domain.
    return domain ? *domain : *myDefaultDomainPreferencesContainerReferencePointer;
}

bool OXAPreferences::AddDomain(const OXAString& name_i, const OXAString& adminUsername_i,
                               const OXAString& adminPassword_i)
{
    // Starts as false, so the caller is told of a new domain only when the container reports one.
    bool added = false;
    myDomainPreferencesContainerReferencePointer->AddDomain(name_i, *this, added, adminUsername_i, adminPassword_i,
                                                            true);
    return added;
}

bool OXAPreferences::RemoveDomain(const OXAString& name_i)
{
    return myDomainPreferencesContainerReferencePointer->RemoveDomain(name_i, true);
}

bool OXAPreferences::DuplicateDomain(const OXAString& sourceName_i, const OXAString& newName_i)
{
    bool added = false;
    myDomainPreferencesContainerReferencePointer->DuplicateDomain(sourceName_i, newName_i, added);
    return added;
}

OXATokenizedString OXAPreferences::GetDomainList() const
{
    return myDomainPreferencesContainerReferencePointer->GetDomainList();
}

void OXAPreferences::ResynchDomainMap()
{
    myDomainPreferencesContainerReferencePointer->DoPostLoadProcessing();
}

// The default is loaded first and overwritten only if the item exists. A stored empty text is
// therefore different from an absent item, which gives the default.
OXAString OXAPreferences::GetText(const char* key_i, const char* default_i) const
{
    OXAString text(default_i);
    if (const OXAPreferencesItem* item = FindItem(Key(key_i)))
        item->GetValue(text);
    return text;
}

// The default given here should be the one the matching getter uses, so that a setting means the
// same whether or not its item exists yet.
void OXAPreferences::SetText(const char* key_i, const char* default_i, const OXAString& text_i)
{
    GetItem(Key(key_i), default_i)->SetValue(text_i);
}

bool OXAPreferences::GetSwitch(const OXAString& key_i, bool default_i) const
{
    bool value = default_i;
    if (const OXAPreferencesItem* item = FindItem(Key(key_i)))
        item->GetValue(value);
    return value;
}

void OXAPreferences::SetSwitch(const OXAString& key_i, bool default_i, bool value_i)
{
    GetItem(Key(key_i), default_i)->SetValue(value_i);
}

OXAUInt32 OXAPreferences::GetNumber(const char* key_i, OXAUInt32 default_i) const
{
    OXAUInt32 value = default_i;
    if (const OXAPreferencesItem* item = FindItem(Key(key_i)))
        item->GetValue(value);
    return value;
}

void OXAPreferences::SetNumber(const char* key_i, OXAUInt32 default_i, OXAUInt32 value_i)
{
    GetItem(Key(key_i), default_i)->SetValue(value_i);
}

OXAString OXAPreferences::GetAdminUsername() const
{
    return GetText(kGlobalPreferences_AdminUsername, kGlobalPreferences_AdminUsername_DefaultValue);
}

void OXAPreferences::SetAdminUsername(OXAString username_i)
{
    SetText(kGlobalPreferences_AdminUsername, kGlobalPreferences_AdminUsername_DefaultValue, username_i);
}

// Three cases are kept apart: no item gives the default password, a stored empty text gives an
// empty password, and stored text that cannot be deciphered gives the default again.
OXAString OXAPreferences::GetAdminPassword() const
{
    const OXAPreferencesItem* item = FindItem(Key(kGlobalPreferences_AdminPassword));
    if (!item)
        return OXAStoredSecret::GetDefaultAdminPassword();
    OXAString stored;
    item->GetValue(stored);
    // Returned before Decipher is tried, so an empty entry stays empty and does not turn into the
    // default password.
    if (stored.IsEmpty())
        return stored;
    OXAString password;
    if (!OXAStoredSecret::Decipher(stored, password))
        return OXAStoredSecret::GetDefaultAdminPassword();
    return password;
}

// The text is enciphered before it is stored, and GetAdminPassword expects that form. Writing
// plain text to this item by another route would make the getter try to decipher it.
void OXAPreferences::SetAdminPassword(OXAString password_i)
{
    SetText(kGlobalPreferences_AdminPassword, kGlobalPreferences_AdminPassword_DefaultValue,
            OXAStoredSecret::Encipher(password_i));
}

OXAString OXAPreferences::GetLoggingLevels() const
{
    return GetText(kGlobalPreferences_LoggingLevels, kGlobalPreferences_LoggingLevels_DefaultValue);
}

void OXAPreferences::SetLoggingLevels(const OXAString& levels_i)
{
    SetText(kGlobalPreferences_LoggingLevels, kGlobalPreferences_LoggingLevels_DefaultValue, levels_i);
}

OXAUInt32 OXAPreferences::GetLogRotation() const
{
    return GetNumber(kGlobalPreferences_LogRotation, kGlobalPreferences_LogRotation_DefaultValue);
}

void OXAPreferences::SetLogRotation(const OXAUInt32& rotation_i)
{
    SetNumber(kGlobalPreferences_LogRotation, kGlobalPreferences_LogRotation_DefaultValue, rotation_i);
}

OXAUInt32 OXAPreferences::GetTagUseLogRotation() const
{
    return GetNumber(kGlobalPreferences_TagUseLogRotation, kGlobalPreferences_TagUseLogRotation_DefaultValue);
}

void OXAPreferences::SetTagUseLogRotation(const OXAUInt32& rotation_i)
{
    SetNumber(kGlobalPreferences_TagUseLogRotation, kGlobalPreferences_TagUseLogRotation_DefaultValue, rotation_i);
}

// The three built-in languages are allowed unless switched off, whereas AllowCustomLanguage
// defaults to false and needs an explicit entry.
bool OXAPreferences::AllowEnglish() const
{
    return GetSwitch(kGlobalPreferences_AllowEnglish, true);
}

void OXAPreferences::AllowEnglish(bool const& allow_i)
{
    SetSwitch(kGlobalPreferences_AllowEnglish, true, allow_i);
}

bool OXAPreferences::AllowFrench() const
{
    return GetSwitch(kGlobalPreferences_AllowFrench, true);
}

void OXAPreferences::AllowFrench(bool const& allow_i)
{
    SetSwitch(kGlobalPreferences_AllowFrench, true, allow_i);
}

bool OXAPreferences::AllowSpanish() const
{
    return GetSwitch(kGlobalPreferences_AllowSpanish, true);
}

void OXAPreferences::AllowSpanish(bool const& allow_i)
{
    SetSwitch(kGlobalPreferences_AllowSpanish, true, allow_i);
}

bool OXAPreferences::AllowCustomLanguage(const OXAString& language_i) const
{
    return GetSwitch(LanguageKey(kGlobalPreferences_AllowCustomLanguage, language_i), false);
}

void OXAPreferences::AllowCustomLanguage(const OXAString& language_i, bool const& allow_i)
{
    SetSwitch(LanguageKey(kGlobalPreferences_AllowCustomLanguage, language_i), false, allow_i);
}

// Gives an empty name for a language that has no entry.
OXAString OXAPreferences::GetCustomLanguageName(const OXAString& language_i) const
{
    OXAString name;
    if (const OXAPreferencesItem* item = FindItem(Key(LanguageKey(kGlobalPreferences_CustomLanguage, language_i))))
        item->GetValue(name);
    return name;
}

void OXAPreferences::SetCustomLanguageName(const OXAString& language_i, const OXAString& name_i)
{
    GetItem(Key(LanguageKey(kGlobalPreferences_CustomLanguage, language_i)), true)->SetValue(name_i);
}

OXAString OXAPreferences::GetPHPINIExample() const
{
    return GetText(kGlobalPreferences_PHPINIExample, "");
}

void OXAPreferences::SetPHPINIExample(const OXAString& example_i)
{
    SetText(kGlobalPreferences_PHPINIExample, "", example_i);
}

// Uses GetItem with a default of false in place of FindItem, so there is no branch for an absent
// item and the method cannot be const like the other getters.
bool OXAPreferences::GetPK()
{
    bool on = false;
    GetItem(Key(kGlobalPreferences_PK), false)->GetValue(on);
    return on;
}

// Any nonzero number counts as on: 2 and -1 are both stored as true.
void OXAPreferences::SetPK(int on_i)
{
    GetItem(Key(kGlobalPreferences_PK), false)->SetValue(on_i != 0);
}
