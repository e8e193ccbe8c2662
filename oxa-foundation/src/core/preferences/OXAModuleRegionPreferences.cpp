#include "OXAModuleRegionPreferences.h"

OXAPreferencesContainer* OXAModuleRegionPreferences::GetPrivatePreferencesContainer() const
{
    // Looked up for every preference a module reads: the identifiers are made once.
    static const OXAStringID name(kPrivatePreferencesContainerName, kOXAIgnoreCase);
    static const OXAStringID noAttributes = OXAPreferencesContainer::ProcessAttributesList(OXAString());
    OXAPreferencesContainer& module = GetContainer();
    OXAPreferencesContainer* container = module.FindContainerWithAttributesList(name, noAttributes);
    if (!container)
        container = module.AddContainer(kPrivatePreferencesContainerName, OXAString());
    return container;
}
