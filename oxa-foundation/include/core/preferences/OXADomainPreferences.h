// One domain of the server: the container "domain" with the attribute
// name="<name>", holding its host list ("validDomains"), its own
// administrator login, its regions (OXARegionPreferencesContainer, with the
// default region "/") and its modules' switches.
//
// The login falls back to the global one (OXAPreferences): an absent user
// name or password item reads as the global value; an empty stored password
// means the domain's administration pages ask for no login. Passwords are
// stored through the text cipher (OXAStoredSecret); one that does not decipher
// reads as the global password.
//
// A domain always has its regions container and the region "/": the
// constructor makes them, and a copy or a file block that lacks them gets
// them in DoPostLoadProcessing.
//
// Owned by the domains container (OXADomainPreferencesContainer), which
// makes, maps and removes domains; a reference stays valid until the domain
// is removed (RemoveDomain, or a load, which removes every domain but the
// default one and empties that one back to a new domain's contents).
// Thread safety: as for the tree (see OXAPreferencesContainer).
#ifndef OXADOMAINPREFERENCES_H
#define OXADOMAINPREFERENCES_H

#include "OXAModuleDomainPreferences.h"
#include "OXARegionPreferencesContainer.h"

class OXADomainPreferencesContainer;
class OXAPreferences;

class OXADomainPreferences : private OXAPreferencesContainer
{
public:
    static constexpr char kDomainPreferencesContainerName[] = "domain";
    static constexpr char kDefaultDomainName[] = "Default Domain";
    static constexpr char kDomainPreferencesItemName_validDomains[] = "validDomains";
    static constexpr char kDomainPreferences_AdminUsername[] = "domainUsername";
    static constexpr char kDomainPreferences_AdminUsername_DefaultValue[] = "admin";
    static constexpr char kDomainPreferences_AdminPassword[] = "domainPassword";
    static constexpr char kDomainPreferences_AdminPassword_DefaultValue[] = "KVQ";

    // Builds the domain with "validDomains" ("*"), its regions container and
    // the region "/", and appends it to parent_io (which does not map it).
    OXADomainPreferences(OXADomainPreferencesContainer& parent_io, const OXAString& name_i,
                         OXAPreferences& globalPreferences_i);
    ~OXADomainPreferences() override;

    // Replaces items, regions and module containers with copies of the
    // source's; the target keeps its name. Region references into the target
    // are invalid afterwards.
    OXADomainPreferences& operator=(const OXADomainPreferences& other_i);

    // name="<name>"
    static OXAString GetAttributesList(const OXAString& name_i);
    // The "name" attribute; empty when it cannot be read.
    OXAString GetDomainName() const;
    OXAPreferences& GetGlobalPref() const { return *myGlobalPreferences; }

    // Host names separated by single spaces (TAB, CR and LF become spaces,
    // runs of spaces one; letter case kept). The setter gives the stored text;
    // the host map changes only when the domains are mapped again
    // (OXAPreferences::ResynchDomainMap).
    OXAString GetValidDomainsList() const;
    OXAString SetValidDomainsList(const OXAString& list_i);

    // "domainUsername", even empty; the global user name when absent.
    OXAString GetDomainAdminUsername() const;
    void SetDomainAdminUsername(OXAString username_i);
    // "domainPassword" deciphered; empty when stored empty; the global
    // password when absent or not decipherable.
    OXAString GetDomainAdminPassword() const;
    void SetDomainAdminPassword(OXAString password_i);

    // Regions (see OXARegionPreferencesContainer). The region "/" is never
    // removed.
    bool AddRegion(const OXAString& path_i);
    bool RemoveRegion(const OXAString& path_i);
    bool DuplicateRegion(const OXAString& sourcePath_i, const OXAString& newPath_i);
    OXATokenizedString GetRegionPathsList() const;
    // The region of exactly that path (letter case ignored), else "/".
    OXARegionPreferences& GetRegionPathPreferences(const OXAString& path_i) const;
    // The region with the longest path that begins the script name, else "/".
    OXARegionPreferences& GetRegionalPreferencesForScriptName(const OXAString& scriptName_i) const;
    OXARegionPreferencesContainer& GetRegionPreferencesContainer() const { return *myRegionPreferencesContainer; }

    // The module's container in this domain, made on first use.
    OXAModuleDomainPreferences GetModulePreferences(const OXAString& moduleName_i);
    // The same with the lookup's identifiers made once.
    OXAModuleDomainPreferences GetModulePreferences(const OXAModuleDomainPreferences::Key& key_i);

    // Turns a plain "regions" child (from a copy or a file) into the regions
    // class where it stands and makes sure the region "/" exists.
    void DoPostLoadProcessing() override;

private:
    friend class OXADomainPreferencesContainer;

    struct Detached {};
    // Not yet in a parent and without contents; for converting a plain
    // container read from a file.
    OXADomainPreferences(Detached, const OXAString& name_i, const OXAString& attributes_i,
                         OXAPreferences& globalPreferences_i);

    // The container as this class, or null when it is another class.
    static OXADomainPreferences* FromContainer(const OXAPreferencesContainer* container_i);
    OXAPreferencesContainer& AsContainer() { return *this; }
    const OXAPreferencesContainer& AsContainer() const { return *this; }

    // Points the two region fields at this domain's own regions container and
    // its region "/", making them when missing.
    void AttachRegions();
    // Deletes every item and child and gives back what the constructor makes,
    // keeping the name: a load then reads the file into it as into a new one.
    void EmptyToNewContents();

    OXARegionPreferencesContainer* myRegionPreferencesContainer = nullptr;
    OXARegionPreferences* myDefaultRegionPreferences = nullptr;
    OXAPreferences* myGlobalPreferences;
};

#endif
