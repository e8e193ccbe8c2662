// The server's domains: the container "domains", second child of the global
// preferences, with one OXADomainPreferences child per domain and two maps,
// domain name to domain and host name to domain (letter case ignored).
//
// Host lookup is exact (no patterns: "*" is a host like any other); when two
// domains list one host, the one first among the children answers it, so the
// default domain, always the first child, wins over the others. The maps are
// rebuilt after AddDomain or RemoveDomain with rebuild_i, after a load
// (DoPostLoadProcessing) and by the global preferences' ResynchDomainMap; in
// between they may lag behind a changed host list.
//
// Only OXADomainPreferences children are mapped. A plain child named exactly
// "domain" with a name attribute that AddDomain would take (a block read from
// the file) is turned into one in place by DoPostLoadProcessing, getting its
// regions container and region "/" when the block lacks them; any other plain
// child (a block named "Domain", or one whose name AddDomain refuses) stays in
// the tree unmapped. A
// domain whose "name" attribute cannot be read stays out of the maps, with a
// state warning. The default domain "Default Domain" is never removed here.
//
// Owned by the global preferences. Lookups give null when nothing matches.
// Thread safety: the maps are locked dictionaries; changes are serialised by
// the caller (see OXAPreferencesContainer).
#ifndef OXADOMAINPREFERENCESCONTAINER_H
#define OXADOMAINPREFERENCESCONTAINER_H

#include "OXADomainPreferences.h"
#include "OXATokenizedString.h"
#include "TOXAProtectedDictionary.h"

class OXADomainPreferencesContainer : public OXAPreferencesContainer
{
public:
    static constexpr char kDomainsContainerName[] = "domains";

    // An empty container appended to the global preferences' children.
    explicit OXADomainPreferencesContainer(OXAPreferences& parent_io);
    ~OXADomainPreferencesContainer() override;

    // The global preferences that hold this container (the domains' fallback
    // login); what the file reader hands to AddDomain.
    OXAPreferences& GetGlobalPreferences() const { return *myGlobalPreferences; }

    // The domain whose host list holds the host (letter case ignored).
    OXADomainPreferences* FindMatchingDomain(const OXAString& host_i) const;
    // The domain of that name (letter case ignored).
    OXADomainPreferences* GetDomainPreferences(const OXAString& name_i) const;

    // Adds the domain of the trimmed name (blanks off both ends) with its host
    // list (the name itself; "*" for "Default Domain"), its regions and, when
    // the user name is not empty, its login; added_o true. A domain of that
    // name already there (letter case ignored) is given unchanged, added_o
    // false. Null for a name that is empty, holds a TAB, or begins or ends
    // with a double quote.
    OXADomainPreferences* AddDomain(const OXAString& name_i, OXAPreferences& globalPreferences_i, bool& added_o,
                                    const OXAString& adminUsername_i, const OXAString& adminPassword_i, bool rebuild_i);
    // Deletes the domain with its subtree; false when there is none, and for
    // the default domain.
    bool RemoveDomain(const OXAString& name_i, bool rebuild_i);
    // Makes the domain of the new name (or takes the existing one, added_o
    // false) a copy of the source, keeping its name; maps rebuilt. Null when
    // the source is missing or the new name refused.
    OXADomainPreferences* DuplicateDomain(const OXAString& sourceName_i, const OXAString& newName_i, bool& added_o);
    // Removes every child but the default domain, empties that one back to a
    // new domain's contents (the object, and so references to it, stay), then
    // rebuilds the maps. What a load reads next is all the tree holds.
    void Reset();
    // Removes every child, the default domain included; maps emptied.
    void RemoveAllDomains();

    // Every domain name, sorted byte by byte, separated by the byte 0x01.
    OXATokenizedString GetDomainList() const;

    // Turns plain "domain" children (read from the file) into domains where
    // they stand, then rebuilds both maps.
    void DoPostLoadProcessing() override;

private:
    void ConvertPlainDomains();

    // The first domain child of that name, whatever the maps hold.
    OXADomainPreferences* FindDomainChild(const OXAString& name_i) const;

    OXAPreferences* myGlobalPreferences;
    mutable TOXAProtectedDictionary<OXAStringID, OXADomainPreferences*> myNameMap;
    mutable TOXAProtectedDictionary<OXAStringID, OXADomainPreferences*> myHostMap;
};

#endif
