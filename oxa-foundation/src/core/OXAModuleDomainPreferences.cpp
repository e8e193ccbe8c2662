/*
 * Reads and writes a module's enabled flag for one domain, and finds or makes the container that
 * holds a module's settings below a given parent.
 */
#include "OXAModuleDomainPreferences.h"

bool OXAModuleDomainPreferences::IsEnabled() const
{
    const OXAPreferencesItem* item =
        myContainer.FindItem(OXAStringID(kModuleDomainPreferencesItemNameEnabled, kOXAIgnoreCase));
    // A module with no stored item counts as enabled, and Enable passes the same default to
    // GetItem.
    if (!item)
        return true;
    bool enabled = true;
    item->GetValue(enabled);
    return enabled;
}

void OXAModuleDomainPreferences::Enable(bool enabled_i)
{
    myContainer.GetItem(OXAStringID(kModuleDomainPreferencesItemNameEnabled, kOXAIgnoreCase), true)
        ->SetValue(enabled_i);
}

OXAString OXAModuleDomainPreferences::GetAttributesList(const OXAString& moduleName_i)
{
    OXAString attributes("name=\"");
    attributes.Append(moduleName_i).Append('"');
    return attributes;
}

OXAPreferencesContainer* OXAModuleDomainPreferences::GetModuleContainer(OXAPreferencesContainer& parent_io,
                                                                        const OXAString& moduleName_i)
{
    const OXAString attributes = GetAttributesList(moduleName_i);
    // The attribute text is part of the lookup, so modules share a container name and differ only
    // by the name attribute.
    OXAPreferencesContainer* container =
        parent_io.FindContainer(OXAStringID(kModulePreferencesContainerName, kOXAIgnoreCase), attributes);
    if (!container)
        container = parent_io.AddContainer(kModulePreferencesContainerName, attributes);
    return container;
}
