/*
 * Forms the root of the preferences tree: it holds the global settings as its own items and
 * creates the module manager and the domains container as children. Domain calls are passed to
 * that container, and look-ups which find nothing there answer with the default domain, whose
 * pointer is kept here. That pointer must stay valid between calls, so Reset adds the default
 * domain again right after removing all domains.
 */
#include "OXAPreferences.h"

#include "OXAPreferencesItemAccess.h"
#include "OXAStoredSecret.h"

namespace {

typedef OXAPreferencesItemAccess Access;

OXAString LanguageKey(const char* prefix_i, const OXAString& language_i)
{
    // The language is put straight behind the prefix, so each language gets an item of its own: a
    // prefix "p_" with "de" gives "p_de".
    return OXAString(prefix_i).Append(language_i);
}

} // namespace

OXAPreferences::OXAPreferences() : OXAPreferencesContainer(kRootContainerName, OXAString())
{
    myModuleManagerPreferencesContainerReferencePointer = new OXAModuleManagerPreferences(*this);
    // The domains container must exist before Reset, which uses it at once to create the default
    // domain. Both children add themselves to this tree in their constructors.
    myDomainPreferencesContainerReferencePointer = new OXADomainPreferencesContainer(*this);
    Reset();
}

OXAPreferences::~OXAPreferences() = default;

// Only the domains are renewed; global items and module settings stay as they are. The old default
// domain is removed as well, so references to any domain taken before this call are no longer
// valid.
void OXAPreferences::Reset()
{
    myDomainPreferencesContainerReferencePointer->RemoveAllDomains();
    bool added = false;
    myDefaultDomainPreferencesContainerReferencePointer = myDomainPreferencesContainerReferencePointer->AddDomain(
        OXADomainPreferences::kDefaultDomainName, *this, added, OXAString(), OXAString(), true);
}

OXADomainPreferences& OXAPreferences::FindMatchingDomain(const OXAString& host_i) const
{
    // Request after request names the same host: the thread's last answer
    // stands while the tree (and so the host map) is unchanged.
    thread_local RememberedLookup<OXAPreferences, OXADomainPreferences> last;
    // The count is taken before the map is searched, so an answer found while the tree changes is
    // stored under the old count and not reused. The remembered answer is shared by all objects of
    // this class in the thread, so this is part of its key.
    const OXAUInt64 changeCount = GetChangeCount();
    if (OXADomainPreferences* domain = last.Find(this, changeCount, host_i))
        return *domain;
    OXADomainPreferences* domain = myDomainPreferencesContainerReferencePointer->FindMatchingDomain(host_i);
    // A miss is remembered too, with the default domain as its answer, so repeated requests for an
    // unknown host skip the map.
    return last.Keep(this, changeCount, host_i, domain ? domain : myDefaultDomainPreferencesContainerReferencePointer);
}

// An unknown name gives the default domain, so a caller who must know whether the name exists has
// to compare GetDomainName on the result.
OXADomainPreferences& OXAPreferences::GetDomainPreferences(const OXAString& name_i) const
{
    OXADomainPreferences* domain = myDomainPreferencesContainerReferencePointer->GetDomainPreferences(name_i);
    return domain ? *domain : *myDefaultDomainPreferencesContainerReferencePointer;
}

// False means the name was unusable or already taken; in both cases the login passed in is not
// stored anywhere.
bool OXAPreferences::AddDomain(const OXAString& name_i, const OXAString& adminUsername_i,
                               const OXAString& adminPassword_i)
{
    bool added = false;
    myDomainPreferencesContainerReferencePointer->AddDomain(name_i, *this, added, adminUsername_i, adminPassword_i,
                                                            true);
    return added;
}

// The default domain cannot be removed: the fallbacks above dereference its pointer without a
// test.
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

// Has to be called after a domain's host list was changed through SetValidDomainsList, or
// FindMatchingDomain goes on using the old hosts.
void OXAPreferences::ResynchDomainMap()
{
    myDomainPreferencesContainerReferencePointer->DoPostLoadProcessing();
}

OXAString OXAPreferences::GetAdminUsername() const
{
    return Access::GetText(*this, kGlobalPreferences_AdminUsername, kGlobalPreferences_AdminUsername_DefaultValue);
}

void OXAPreferences::SetAdminUsername(OXAString username_i)
{
    Access::SetText(*this, kGlobalPreferences_AdminUsername, kGlobalPreferences_AdminUsername_DefaultValue, username_i);
}

OXAString OXAPreferences::GetAdminPassword() const
{
    return Access::GetPassword(*this, kGlobalPreferences_AdminPassword, OXAStoredSecret::GetDefaultAdminPassword());
}

void OXAPreferences::SetAdminPassword(OXAString password_i)
{
    Access::SetPassword(*this, kGlobalPreferences_AdminPassword, kGlobalPreferences_AdminPassword_DefaultValue,
                        password_i);
}

OXAString OXAPreferences::GetLoggingLevels() const
{
    // Read for every page: key and default are made once.
    static const OXAStringID key(kGlobalPreferences_LoggingLevels, kOXAIgnoreCase);
    static const OXAString fallback(kGlobalPreferences_LoggingLevels_DefaultValue);
    return Access::GetText(*this, key, fallback);
}

void OXAPreferences::SetLoggingLevels(const OXAString& levels_i)
{
    Access::SetText(*this, kGlobalPreferences_LoggingLevels, kGlobalPreferences_LoggingLevels_DefaultValue, levels_i);
}

OXAUInt32 OXAPreferences::GetLogRotation() const
{
    return Access::GetNumber(*this, kGlobalPreferences_LogRotation, kGlobalPreferences_LogRotation_DefaultValue);
}

void OXAPreferences::SetLogRotation(const OXAUInt32& rotation_i)
{
    Access::SetNumber(*this, kGlobalPreferences_LogRotation, kGlobalPreferences_LogRotation_DefaultValue, rotation_i);
}

OXAUInt32 OXAPreferences::GetTagUseLogRotation() const
{
    return Access::GetNumber(*this, kGlobalPreferences_TagUseLogRotation,
                             kGlobalPreferences_TagUseLogRotation_DefaultValue);
}

void OXAPreferences::SetTagUseLogRotation(const OXAUInt32& rotation_i)
{
    Access::SetNumber(*this, kGlobalPreferences_TagUseLogRotation, kGlobalPreferences_TagUseLogRotation_DefaultValue,
                      rotation_i);
}

bool OXAPreferences::AllowEnglish() const
{
    // The three built-in languages count as allowed when nothing is stored.
    return Access::GetSwitch(*this, kGlobalPreferences_AllowEnglish, true);
}

void OXAPreferences::AllowEnglish(bool const& allow_i)
{
    Access::SetSwitch(*this, kGlobalPreferences_AllowEnglish, true, allow_i);
}

bool OXAPreferences::AllowFrench() const
{
    return Access::GetSwitch(*this, kGlobalPreferences_AllowFrench, true);
}

void OXAPreferences::AllowFrench(bool const& allow_i)
{
    Access::SetSwitch(*this, kGlobalPreferences_AllowFrench, true, allow_i);
}

bool OXAPreferences::AllowSpanish() const
{
    return Access::GetSwitch(*this, kGlobalPreferences_AllowSpanish, true);
}

void OXAPreferences::AllowSpanish(bool const& allow_i)
{
    Access::SetSwitch(*this, kGlobalPreferences_AllowSpanish, true, allow_i);
}

bool OXAPreferences::AllowCustomLanguage(const OXAString& language_i) const
{
    // A custom language has to be switched on: without a stored item the answer is false.
    return Access::GetSwitch(*this, LanguageKey(kGlobalPreferences_AllowCustomLanguage, language_i), false);
}

void OXAPreferences::AllowCustomLanguage(const OXAString& language_i, bool const& allow_i)
{
    Access::SetSwitch(*this, LanguageKey(kGlobalPreferences_AllowCustomLanguage, language_i), false, allow_i);
}

OXAString OXAPreferences::GetCustomLanguageName(const OXAString& language_i) const
{
    return Access::GetText(*this, LanguageKey(kGlobalPreferences_CustomLanguage, language_i), OXAString());
}

void OXAPreferences::SetCustomLanguageName(const OXAString& language_i, const OXAString& name_i)
{
    Access::SetText(*this, LanguageKey(kGlobalPreferences_CustomLanguage, language_i), OXAString(true), name_i);
}

OXAString OXAPreferences::GetPHPINIExample() const
{
    return Access::GetText(*this, kGlobalPreferences_PHPINIExample, OXAString());
}

void OXAPreferences::SetPHPINIExample(const OXAString& example_i)
{
    Access::SetText(*this, kGlobalPreferences_PHPINIExample, OXAString(), example_i);
}

bool OXAPreferences::GetPK()
{
    bool on = false;
    // Reads through GetItem with false as the default, so a missing item reads as off.
    GetItem(OXAStringID(kGlobalPreferences_PK, kOXAIgnoreCase), false)->GetValue(on);
    return on;
}

void OXAPreferences::SetPK(int on_i)
{
    // Any value other than zero switches it on: 2 and -1 are both stored as true.
    Access::SetSwitch(*this, kGlobalPreferences_PK, false, on_i != 0);
}
