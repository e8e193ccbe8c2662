#include "OXAModuleRegionPreferences.h"

OXAPreferencesContainer* OXAModuleRegionPreferences::GetPrivatePreferencesContainer() const
{
    OXAPreferencesContainer& module = GetContainer();
    OXAPreferencesContainer* container =
        module.FindContainer(OXAStringID(kPrivatePreferencesContainerName, kOXAIgnoreCase), OXAString());
    if (!container)
        container = module.AddContainer(kPrivatePreferencesContainerName, OXAString());
    return container;
}
