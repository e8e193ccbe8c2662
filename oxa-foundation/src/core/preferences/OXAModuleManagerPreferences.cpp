/*
 * Keeps the switch that disables all modules and one child block for each module file asked about.
 * The per-module methods build the filename attribute and go through GetModuleGlobalPreferences,
 * which finds the block, converts plain blocks if it meets one, or creates a new block.
 * DoPostLoadProcessing does that conversion for all children at once.
 */
#include "OXAModuleManagerPreferences.h"

#include "OXADebug.h"
#include "OXAPreferencesChildConversion.h"
#include "OXAPreferencesItemAccess.h"

namespace {

OXAStringID ModuleContainerName()
{
    return OXAStringID(OXAModuleGlobalPreferences::kModuleGlobalPreferencesContainerName, kOXAIgnoreCase);
}

} // namespace

OXAModuleManagerPreferences::OXAModuleManagerPreferences(OXAPreferencesContainer& parent_io)
    : OXAPreferencesContainer(kModuleManagerPreferencesContainerName, OXAString())
{
    AddItem(kDisableAllModulesItemName, false);
    OXAPreferencesContainer* self = this;
    parent_io.AddContainer(self);
}

OXAModuleManagerPreferences::~OXAModuleManagerPreferences() = default;

bool OXAModuleManagerPreferences::AreAllModulesDisabled() const
{
    // False is the default here, unlike the per-module switches: with nothing stored, modules are
    // not disabled as a whole.
    return OXAPreferencesItemAccess::GetSwitch(*this, kDisableAllModulesItemName, false);
}

void OXAModuleManagerPreferences::DisableAllModules(bool disable_i)
{
    OXAPreferencesItemAccess::SetSwitch(*this, kDisableAllModulesItemName, false, disable_i);
}

OXAModuleGlobalPreferences* OXAModuleManagerPreferences::GetModuleGlobalPreferences(const OXAString& attributes_i,
                                                                                    bool create_i)
{
    OXAPreferencesContainer* found = FindContainer(ModuleContainerName(), attributes_i);
    if (found && !OXAModuleGlobalPreferences::FromContainer(found)) {
        // Read from a file and not converted yet.
        DoPostLoadProcessing();
        // The search is repeated because the conversion puts a new object in place of the plain
        // one, so the old pointer must not be used further.
        found = FindContainer(ModuleContainerName(), attributes_i);
    }
    // Still null if the block could not be converted. No second block is created beside it, and
    // the callers test for null.
    if (found)
        return OXAModuleGlobalPreferences::FromContainer(found);
    if (!create_i)
        return nullptr;
    // The constructor adds the block to this container, so the next call with the same attributes
    // finds it.
    return new OXAModuleGlobalPreferences(*this, attributes_i);
}

bool OXAModuleManagerPreferences::ModuleIsToBeLoaded(const OXAString& fileName_i)
{
    // Asking about an unknown file creates its block, so this reading method is not const and can
    // change the tree.
    OXAModuleGlobalPreferences* module =
        GetModuleGlobalPreferences(OXAModuleGlobalPreferences::GetAttributesList(fileName_i), true);
    // With no usable block the answer is true, the same as for a block without a stored switch.
    return !module || module->IsToBeLoaded();
}

void OXAModuleManagerPreferences::ModuleIsToBeLoaded(const OXAString& fileName_i, bool load_i)
{
    // If no typed block can be had, the new value is dropped without a report.
    if (OXAModuleGlobalPreferences* module =
            GetModuleGlobalPreferences(OXAModuleGlobalPreferences::GetAttributesList(fileName_i), true))
        module->IsToBeLoaded(load_i);
}

bool OXAModuleManagerPreferences::ModuleIsToBeEnabled(const OXAString& fileName_i)
{
    OXAModuleGlobalPreferences* module =
        GetModuleGlobalPreferences(OXAModuleGlobalPreferences::GetAttributesList(fileName_i), true);
    return !module || module->IsToBeEnabled();
}

void OXAModuleManagerPreferences::ModuleIsToBeEnabled(const OXAString& fileName_i, bool enable_i)
{
    if (OXAModuleGlobalPreferences* module =
            GetModuleGlobalPreferences(OXAModuleGlobalPreferences::GetAttributesList(fileName_i), true))
        module->IsToBeEnabled(enable_i);
}

void OXAModuleManagerPreferences::DoPostLoadProcessing()
{
    typedef OXAPreferencesChildConversion::Kind Kind;
    const bool converted = OXAPreferencesChildConversion::Convert(
        *this,
        [](const OXAPreferencesContainer& child_i) {
            // The const_cast is there only because FromContainer takes a non-const pointer; the
            // child is not changed.
            if (OXAModuleGlobalPreferences::FromContainer(const_cast<OXAPreferencesContainer*>(&child_i)))
                return Kind::kTyped;
            // The name matches in upper or lower case, whereas domain blocks must match their name
            // exactly.
            return child_i.IsNamed(ModuleContainerName()) ? Kind::kConvert : Kind::kPlain;
        },
        [](const OXAPreferencesContainer& child_i) -> OXAPreferencesContainer* {
            OXAModuleGlobalPreferences* module =
                new OXAModuleGlobalPreferences(OXAModuleGlobalPreferences::Detached(), child_i.GetName(),
                                               OXAPreferencesChildConversion::GetAttributeText(child_i));
            return &module->AsContainer();
        });
    if (!converted)
        OXA_STATE_WARNING("!converted");
}
