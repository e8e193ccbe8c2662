/*
 * Holds the load and enable switches of one module file in a preferences container. The first
 * constructor attaches the new object to the module manager's container, while the Detached one
 * leaves that to its caller. Both switches go through GetSwitch and SetSwitch, where an absent
 * item means true.
 */
#include "OXAModuleGlobalPreferences.h"

#include "OXAModuleManagerPreferences.h"

#include <typeinfo>

OXAModuleGlobalPreferences::OXAModuleGlobalPreferences(OXAModuleManagerPreferences& parent_io,
                                                       const OXAString& attributes_i)
    : OXAPreferencesContainer(kModuleGlobalPreferencesContainerName, attributes_i)
{
    OXAPreferencesContainer* self = this;
    parent_io.AsContainer().AddContainer(self);
}

OXAModuleGlobalPreferences::OXAModuleGlobalPreferences(Detached, const OXAString& name_i, const OXAString& attributes_i)
    : OXAPreferencesContainer(name_i, attributes_i)
{
}

OXAModuleGlobalPreferences::~OXAModuleGlobalPreferences() = default;

OXAString OXAModuleGlobalPreferences::GetAttributesList(const OXAString& fileName_i)
{
    OXAString attributes("filename=\"");
    attributes.Append(fileName_i).Append('"');
    return attributes;
}

OXAModuleGlobalPreferences* OXAModuleGlobalPreferences::FromContainer(OXAPreferencesContainer* container_i)
{
    // The null test must come first, because typeid on a dereferenced null pointer throws. The
    // exact type match makes the static_cast valid and turns away plain containers, and also
    // classes derived from this one.
    if (!container_i || typeid(*container_i) != typeid(OXAModuleGlobalPreferences))
        return nullptr;
    return static_cast<OXAModuleGlobalPreferences*>(container_i);
}

bool OXAModuleGlobalPreferences::GetSwitch(const char* key_i) const
{
    const OXAPreferencesItem* item = FindItem(OXAStringID(key_i, kOXAIgnoreCase));
    // Preset to true, so a module that was never configured is both loaded and enabled.
    bool value = true;
    if (item)
        item->GetValue(value);
    return value;
}

void OXAModuleGlobalPreferences::SetSwitch(const char* key_i, bool value_i)
{
    GetItem(OXAStringID(key_i, kOXAIgnoreCase), true)->SetValue(value_i);
}

bool OXAModuleGlobalPreferences::IsToBeLoaded() const
{
    return GetSwitch(kModuleGlobalPreferencesItemNameLoad);
}

void OXAModuleGlobalPreferences::IsToBeLoaded(bool load_i)
{
    SetSwitch(kModuleGlobalPreferencesItemNameLoad, load_i);
}

bool OXAModuleGlobalPreferences::IsToBeEnabled() const
{
    return GetSwitch(kModuleGlobalPreferencesItemNameEnable);
}

void OXAModuleGlobalPreferences::IsToBeEnabled(bool enable_i)
{
    SetSwitch(kModuleGlobalPreferencesItemNameEnable, enable_i);
}
