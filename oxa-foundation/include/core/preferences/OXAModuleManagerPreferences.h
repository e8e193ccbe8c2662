// The server-wide module switches: the container "modules", first child of
// the global preferences. It holds "disableAllModules" (made at construction
// with "no") and one OXAModuleGlobalPreferences child per module file ever
// asked about (never removed; an empty one writes nothing to the file).
//
// Module files are named by their file-system name, compared with letter case
// ignored. Every question about a file creates its container when missing, so
// an unknown file reads as loaded and enabled.
//
// Children read from the file are plain containers; DoPostLoadProcessing (run
// by the file reader) turns those named "module" into OXAModuleGlobalPreferences
// in place, so GetModuleGlobalPreferences always hands out that class.
//
// Owned by the global preferences (OXAPreferences). Thread safety: as for the
// tree (see OXAPreferencesContainer).
#ifndef OXAMODULEMANAGERPREFERENCES_H
#define OXAMODULEMANAGERPREFERENCES_H

#include "OXAModuleGlobalPreferences.h"

class OXAModuleManagerPreferences : private OXAPreferencesContainer
{
public:
    static constexpr char kModuleManagerPreferencesContainerName[] = "modules";
    static constexpr char kDisableAllModulesItemName[] = "disableAllModules";

    // Builds the container and its item, then appends itself to parent_io.
    explicit OXAModuleManagerPreferences(OXAPreferencesContainer& parent_io);
    ~OXAModuleManagerPreferences() override;

    bool AreAllModulesDisabled() const;
    void DisableAllModules(bool disable_i);

    // The child "module" with that attribute text; when missing, a new one
    // (create_i) or null.
    OXAModuleGlobalPreferences* GetModuleGlobalPreferences(const OXAString& attributes_i, bool create_i);

    bool ModuleIsToBeLoaded(const OXAString& fileName_i);
    void ModuleIsToBeLoaded(const OXAString& fileName_i, bool load_i);
    bool ModuleIsToBeEnabled(const OXAString& fileName_i);
    void ModuleIsToBeEnabled(const OXAString& fileName_i, bool enable_i);

    // Turns plain "module" children into OXAModuleGlobalPreferences.
    void DoPostLoadProcessing() override;

private:
    friend class OXAModuleGlobalPreferences;
    OXAPreferencesContainer& AsContainer() { return *this; }
};

#endif
