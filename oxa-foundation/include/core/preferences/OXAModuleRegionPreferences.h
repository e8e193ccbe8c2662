// A tag module's switch and private settings in one region: a view of the
// region's child container "module" (name="<module>"), which holds the item
// "enabled" and the child "privatePreferences" with the module's own keys.
//
// The switch behaves as in a domain (OXAModuleDomainPreferences). The private
// container is a plain container found or appended on first use; the module
// host reads, sets and removes its items directly. Views and the containers
// they show are valid while the region lives.
//
// Thread safety: as for the tree (see OXAPreferencesContainer).
#ifndef OXAMODULEREGIONPREFERENCES_H
#define OXAMODULEREGIONPREFERENCES_H

#include "OXAModuleDomainPreferences.h"

class OXAModuleRegionPreferences : public OXAModuleDomainPreferences
{
public:
    static constexpr char kModuleRegionPreferencesItemNameEnabled[] = "enabled";
    static constexpr char kPrivatePreferencesContainerName[] = "privatePreferences";

    explicit OXAModuleRegionPreferences(OXAPreferencesContainer& container_i) : OXAModuleDomainPreferences(container_i)
    {
    }

    // The child "privatePreferences" (no attributes), appended when absent;
    // never null.
    OXAPreferencesContainer* GetPrivatePreferencesContainer() const;
};

#endif
