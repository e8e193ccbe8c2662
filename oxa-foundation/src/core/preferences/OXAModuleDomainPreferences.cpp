#include "OXAModuleDomainPreferences.h"

#include "OXAPreferencesItemAccess.h"
#include "OXAPreferencesText.h"

bool OXAModuleDomainPreferences::IsEnabled() const
{
    return OXAPreferencesItemAccess::GetSwitch(myContainer, kModuleDomainPreferencesItemNameEnabled, true);
}

void OXAModuleDomainPreferences::Enable(bool enabled_i)
{
    OXAPreferencesItemAccess::SetSwitch(myContainer, kModuleDomainPreferencesItemNameEnabled, true, enabled_i);
}

OXAString OXAModuleDomainPreferences::GetAttributesList(const OXAString& moduleName_i)
{
    return OXAPreferencesText::GetAttributeText("name", moduleName_i);
}

OXAPreferencesContainer* OXAModuleDomainPreferences::GetModuleContainer(OXAPreferencesContainer& parent_io,
                                                                        const OXAString& moduleName_i)
{
    const OXAString attributes = GetAttributesList(moduleName_i);
    OXAPreferencesContainer* container =
        parent_io.FindContainer(OXAStringID(kModulePreferencesContainerName, kOXAIgnoreCase), attributes);
    if (!container)
        container = parent_io.AddContainer(kModulePreferencesContainerName, attributes);
    return container;
}
