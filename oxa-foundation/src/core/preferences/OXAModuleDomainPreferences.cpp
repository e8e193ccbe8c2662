/*
 * Finds or creates a module's block under a parent container and reads or writes its enabled
 * switch. A block is identified by its container name and its name attribute, and a Key holds that
 * attribute ready processed for callers that look up the same module repeatedly.
 */
#include "OXAModuleDomainPreferences.h"

#include "OXAPreferencesItemAccess.h"
#include "OXAPreferencesText.h"

namespace {

const OXAStringID& ContainerName()
{
    static const OXAStringID name(OXAModuleDomainPreferences::kModulePreferencesContainerName, kOXAIgnoreCase);
    return name;
}

} // namespace

// The plain module name is kept beside the processed attributes because GetModuleContainer needs
// it to build the text for a new block.
OXAModuleDomainPreferences::Key::Key(const OXAString& moduleName_i)
    : myModuleName(moduleName_i),
      myAttributesList(
          OXAPreferencesContainer::ProcessAttributesList(OXAModuleDomainPreferences::GetAttributesList(moduleName_i)))
{
}

bool OXAModuleDomainPreferences::IsEnabled() const
{
    // Read for every tag of every page: the key is made once.
    static const OXAStringID key(kModuleDomainPreferencesItemNameEnabled, kOXAIgnoreCase);
    // A module with no switch stored counts as enabled.
    return OXAPreferencesItemAccess::GetSwitch(myContainer, key, true);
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
    return GetModuleContainer(parent_io, Key(moduleName_i));
}

OXAPreferencesContainer* OXAModuleDomainPreferences::GetModuleContainer(OXAPreferencesContainer& parent_io,
                                                                        const Key& key_i)
{
    OXAPreferencesContainer* container =
        parent_io.FindContainerWithAttributesList(ContainerName(), key_i.GetAttributesList());
    // A miss adds the block, so a look-up can change the tree. The search takes the processed
    // attributes, the creation the unprocessed text.
    if (!container)
        container = parent_io.AddContainer(kModulePreferencesContainerName, GetAttributesList(key_i.GetModuleName()));
    return container;
}
