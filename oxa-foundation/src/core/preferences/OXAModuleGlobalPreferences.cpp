/*
 * Holds the load and enable switches of one module, identified by its filename attribute, as a
 * node under the module manager's preferences. Both switches count as on when nothing is stored.
 */
#include "OXAModuleGlobalPreferences.h"

#include "OXAModuleManagerPreferences.h"
#include "OXAPreferencesItemAccess.h"
#include "OXAPreferencesText.h"

#include <typeinfo>

// The new node adds itself to the manager, so a caller must not add it a second time.
OXAModuleGlobalPreferences::OXAModuleGlobalPreferences(OXAModuleManagerPreferences& parent_io,
                                                       const OXAString& attributes_i)
    : OXAPreferencesContainer(kModuleGlobalPreferencesContainerName, attributes_i)
{
    OXAPreferencesContainer* self = this;
    parent_io.AsContainer().AddContainer(self);
}

// Joins no parent: the manager's conversion uses this for a block read from a file, which already
// has its place among the children.
OXAModuleGlobalPreferences::OXAModuleGlobalPreferences(Detached, const OXAString& name_i, const OXAString& attributes_i)
    : OXAPreferencesContainer(name_i, attributes_i)
{
}

OXAModuleGlobalPreferences::~OXAModuleGlobalPreferences() = default;

OXAString OXAModuleGlobalPreferences::GetAttributesList(const OXAString& fileName_i)
{
    return OXAPreferencesText::GetAttributeText("filename", fileName_i);
}

OXAModuleGlobalPreferences* OXAModuleGlobalPreferences::FromContainer(OXAPreferencesContainer* container_i)
{
    // A plain container of the right name gives null as well, which is how the manager notices a
    // block that is not converted yet.
    if (!container_i || typeid(*container_i) != typeid(OXAModuleGlobalPreferences))
        return nullptr;
    return static_cast<OXAModuleGlobalPreferences*>(container_i);
}

bool OXAModuleGlobalPreferences::IsToBeLoaded() const
{
    return OXAPreferencesItemAccess::GetSwitch(*this, kModuleGlobalPreferencesItemNameLoad, true);
}

void OXAModuleGlobalPreferences::IsToBeLoaded(bool load_i)
{
    OXAPreferencesItemAccess::SetSwitch(*this, kModuleGlobalPreferencesItemNameLoad, true, load_i);
}

bool OXAModuleGlobalPreferences::IsToBeEnabled() const
{
    return OXAPreferencesItemAccess::GetSwitch(*this, kModuleGlobalPreferencesItemNameEnable, true);
}

void OXAModuleGlobalPreferences::IsToBeEnabled(bool enable_i)
{
    OXAPreferencesItemAccess::SetSwitch(*this, kModuleGlobalPreferencesItemNameEnable, true, enable_i);
}
