// One module file's server-wide switches: the container "module" with the
// attribute filename="<file>" inside the module-manager preferences, holding
// "load" and "enable" (each created only when set; absent reads as yes).
//
// Owned by the module-manager preferences (OXAModuleManagerPreferences), which
// make, find and convert them; a pointer to one stays valid for the life of
// the tree. File names are compared with letter case ignored.
//
// Thread safety: as for the tree (see OXAPreferencesContainer).
#ifndef OXAMODULEGLOBALPREFERENCES_H
#define OXAMODULEGLOBALPREFERENCES_H

#include "OXAPreferencesContainer.h"

class OXAModuleManagerPreferences;

class OXAModuleGlobalPreferences : private OXAPreferencesContainer
{
public:
    static constexpr char kModuleGlobalPreferencesContainerName[] = "module";
    static constexpr char kModuleGlobalPreferencesItemNameLoad[] = "load";
    static constexpr char kModuleGlobalPreferencesItemNameEnable[] = "enable";

    // Builds the container and appends it to the manager's children.
    OXAModuleGlobalPreferences(OXAModuleManagerPreferences& parent_io, const OXAString& attributes_i);
    ~OXAModuleGlobalPreferences() override;

    // filename="<file>"
    static OXAString GetAttributesList(const OXAString& fileName_i);

    bool IsToBeLoaded() const;
    // Creates "load" (with "yes") when absent, then stores "yes" or "no".
    void IsToBeLoaded(bool load_i);
    bool IsToBeEnabled() const;
    void IsToBeEnabled(bool enable_i);

private:
    friend class OXAModuleManagerPreferences;

    struct Detached {};
    // Not yet in a parent; for converting a plain container read from a file.
    OXAModuleGlobalPreferences(Detached, const OXAString& name_i, const OXAString& attributes_i);

    // The container as this class, or null when it is another class.
    static OXAModuleGlobalPreferences* FromContainer(OXAPreferencesContainer* container_i);
    OXAPreferencesContainer& AsContainer() { return *this; }
};

#endif
