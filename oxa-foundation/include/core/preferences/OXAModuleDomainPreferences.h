// A tag module's switch in one domain: a view of the domain's child
// container "module" whose attribute is name="<module>".
//
// The container is plain (the file reader and the deep copy make it so) and
// belongs to the domain; a view holds a reference to it and is valid while
// the domain lives. It is found or appended on first use, reading included,
// and never removed on its own; an empty one writes nothing to the file.
// Module names are compared with letter case ignored (as the whole attribute
// list).
//
// Thread safety: as for the tree (see OXAPreferencesContainer).
#ifndef OXAMODULEDOMAINPREFERENCES_H
#define OXAMODULEDOMAINPREFERENCES_H

#include "OXAPreferencesContainer.h"

class OXAModuleDomainPreferences
{
public:
    static constexpr char kModulePreferencesContainerName[] = "module";
    static constexpr char kModuleDomainPreferencesItemNameEnabled[] = "enabled";

    // What finds one module's container: its name and the identifiers of the
    // lookup, made once (the module host keeps one per module, since it
    // looks the switches up for every tag).
    class Key
    {
    public:
        explicit Key(const OXAString& moduleName_i);
        const OXAString& GetModuleName() const { return myModuleName; }
        // The normalised attribute list name="<module>".
        const OXAStringID& GetAttributesList() const { return myAttributesList; }

    private:
        OXAString myModuleName;
        OXAStringID myAttributesList;
    };

    explicit OXAModuleDomainPreferences(OXAPreferencesContainer& container_i) : myContainer(container_i) {}

    // "enabled"; true when the item is absent.
    bool IsEnabled() const;
    // Creates "enabled" (with "yes") when absent, then stores "yes" or "no".
    void Enable(bool enabled_i);

    // name="<module>"
    static OXAString GetAttributesList(const OXAString& moduleName_i);
    // The module's container among parent_io's own children, appended when
    // absent; never null.
    static OXAPreferencesContainer* GetModuleContainer(OXAPreferencesContainer& parent_io,
                                                       const OXAString& moduleName_i);
    static OXAPreferencesContainer* GetModuleContainer(OXAPreferencesContainer& parent_io, const Key& key_i);

protected:
    OXAPreferencesContainer& GetContainer() const { return myContainer; }

private:
    OXAPreferencesContainer& myContainer;
};

#endif
