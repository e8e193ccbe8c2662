// The root of the preference tree: the container "OXA2" that the core owns
// for the life of the process. It holds the server-wide items, the
// module-manager preferences (first child, "modules") and the domains (second
// child, "domains") with the default domain "Default Domain", and it answers
// which domain serves a host and which domain has a name.
//
// Server-wide items are created only when set (and "PowerKey" when read); an
// absent item reads as its default. The administrator password is stored
// through the text cipher (OXAStoredSecret): absent, or stored text that does
// not decipher, reads as the built-in default (setting OXA_ADMIN_PASSWORD,
// "KVQ"); stored empty, it reads empty, and the administration pages then ask
// for no login. The keep-alive program arms its timer while the file holds
// PowerKey="yes", which only SetPK with a non-zero value produces.
//
// The file layer (save, load) works on GetRootContainer and keeps its change
// checksum here. Domain references stay valid until the domain is removed;
// the default domain lives until Reset.
//
// Thread safety: as for the tree (see OXAPreferencesContainer): the
// administration pages change it under their critical section, reloads run in
// the request's thread before it reads the tree.
#ifndef OXAPREFERENCES_H
#define OXAPREFERENCES_H

#include "OXADomainPreferencesContainer.h"
#include "OXAModuleManagerPreferences.h"

class OXAPreferences : private OXAPreferencesContainer
{
public:
    static constexpr char kRootContainerName[] = "OXA2";
    // The checksum before any load; no file's checksum equals it.
    static constexpr OXAUInt64 kInitialFileChecksum = 0x10000;

    static constexpr char kGlobalPreferences_AdminUsername[] = "adminUsername";
    static constexpr char kGlobalPreferences_AdminUsername_DefaultValue[] = "admin";
    static constexpr char kGlobalPreferences_AdminPassword[] = "adminPassword";
    static constexpr char kGlobalPreferences_AdminPassword_DefaultValue[] = "KVQ";
    static constexpr char kGlobalPreferences_LoggingLevels[] = "loggingLevels";
    static constexpr char kGlobalPreferences_LoggingLevels_DefaultValue[] = "Error Failure Admin";
    static constexpr char kGlobalPreferences_LogRotation[] = "logRotation";
    static constexpr OXAUInt32 kGlobalPreferences_LogRotation_DefaultValue = 3;
    static constexpr char kGlobalPreferences_TagUseLogRotation[] = "tagUseLogRotation";
    static constexpr OXAUInt32 kGlobalPreferences_TagUseLogRotation_DefaultValue = 3;
    static constexpr char kGlobalPreferences_AllowEnglish[] = "allowEnglish";
    static constexpr char kGlobalPreferences_AllowFrench[] = "allowFrench";
    static constexpr char kGlobalPreferences_AllowSpanish[] = "allowSpanish";
    static constexpr char kGlobalPreferences_AllowCustomLanguage[] = "allowCustomLanguage";
    static constexpr char kGlobalPreferences_CustomLanguage[] = "customLanguage";
    static constexpr char kGlobalPreferences_PHPINIExample[] = "PHPINIExample";
    static constexpr char kGlobalPreferences_PK[] = "PowerKey";

    // "modules" with its item, "domains" with the default domain ("*").
    OXAPreferences();
    ~OXAPreferences() override;
    OXAPreferences(const OXAPreferences&) = delete;
    OXAPreferences& operator=(const OXAPreferences&) = delete;

    OXAModuleManagerPreferences& GetModuleManagerPreferences()
    {
        return *myModuleManagerPreferencesContainerReferencePointer;
    }
    OXADomainPreferencesContainer& GetDomainPreferencesContainer()
    {
        return *myDomainPreferencesContainerReferencePointer;
    }
    // The whole tree, for the file layer.
    OXAPreferencesContainer& GetRootContainer() { return *this; }
    const OXAPreferencesContainer& GetRootContainer() const { return *this; }

    // The checksum of the file last loaded (kInitialFileChecksum before).
    OXAUInt64 GetFileChecksum() const { return myFileChecksum; }
    void SetFileChecksum(OXAUInt64 checksum_i) { myFileChecksum = checksum_i; }

    // Removes every domain, the default one included, and makes a fresh
    // default domain. References to the old ones are invalid afterwards.
    void Reset();

    // Domains. Lookups fall back to the default domain.
    OXADomainPreferences& FindMatchingDomain(const OXAString& host_i) const;
    OXADomainPreferences& GetDomainPreferences(const OXAString& name_i) const;
    // True when the domain is new; false when the name is taken (that domain
    // is left as it was, login included) or refused (empty, holding a TAB,
    // or with a double quote at either end).
    bool AddDomain(const OXAString& name_i, const OXAString& adminUsername_i, const OXAString& adminPassword_i);
    // False when there is no such domain, and for the default domain.
    bool RemoveDomain(const OXAString& name_i);
    // True when a new domain was made as a copy of the source.
    bool DuplicateDomain(const OXAString& sourceName_i, const OXAString& newName_i);
    // Every domain name, sorted, separated by the byte 0x01.
    OXATokenizedString GetDomainList() const;
    // Maps the domains again after a host list changed.
    void ResynchDomainMap();

    // Server-wide items.
    OXAString GetAdminUsername() const;
    void SetAdminUsername(OXAString username_i);
    OXAString GetAdminPassword() const;
    void SetAdminPassword(OXAString password_i);
    OXAString GetLoggingLevels() const;
    void SetLoggingLevels(const OXAString& levels_i);
    // Log-file rotation codes: 0 none, 1 daily, 2 weekly, 3 monthly.
    OXAUInt32 GetLogRotation() const;
    void SetLogRotation(const OXAUInt32& rotation_i);
    OXAUInt32 GetTagUseLogRotation() const;
    void SetTagUseLogRotation(const OXAUInt32& rotation_i);
    bool AllowEnglish() const;
    void AllowEnglish(bool const& allow_i);
    bool AllowFrench() const;
    void AllowFrench(bool const& allow_i);
    bool AllowSpanish() const;
    void AllowSpanish(bool const& allow_i);
    // The language's keys are the prefixes followed directly by its name.
    bool AllowCustomLanguage(const OXAString& language_i) const;
    void AllowCustomLanguage(const OXAString& language_i, bool const& allow_i);
    OXAString GetCustomLanguageName(const OXAString& language_i) const;
    void SetCustomLanguageName(const OXAString& language_i, const OXAString& name_i);
    OXAString GetPHPINIExample() const;
    void SetPHPINIExample(const OXAString& example_i);
    // "PowerKey": reading creates the item with "no".
    bool GetPK();
    // "yes" for any value but 0.
    void SetPK(int on_i);

private:
    OXAModuleManagerPreferences* myModuleManagerPreferencesContainerReferencePointer = nullptr;
    OXADomainPreferencesContainer* myDomainPreferencesContainerReferencePointer = nullptr;
    OXADomainPreferences* myDefaultDomainPreferencesContainerReferencePointer = nullptr;
    OXAUInt64 myFileChecksum = kInitialFileChecksum;
};

#endif
