// OXAModuleManager: the core's registry of tag modules. The core owns one for
// the life of the process, made with the core, the module-manager preferences
// and the modules folder (the support folder 'Modu'); at start-up the core
// asks it to acknowledge the module files of that folder, which loads and
// enables them as the preferences say.
//
// This is the interface the core and the request processors rely on; the
// module host fills it in place. Until then the manager knows no module:
// the scan acknowledges nothing, and every lookup answers "nothing found"
// (null, false), never a made-up module.
//
// The manager keeps references to the core and the preferences (both outlive
// it) and its own copy of the folder. Thread safety: as for the core; lookups
// may run in any request thread.
#ifndef OXAMODULEMANAGER_H
#define OXAMODULEMANAGER_H

#include "OXAFolderSpecification.h"
#include "OXAObject.h"
#include "OXATypes.h"

class OXACore;
class OXADomainPreferences;
class OXAModuleManagerPreferences;
class OXAModuleProxy;
class OXARegionPreferences;
class OXATag;

class OXAModuleManager : public OXAObject
{
public:
    // One module's registration for a tag: the module and the option word it
    // registered with.
    struct TagRegistrationInformation
    {
        OXAModuleProxy* moduleProxy = nullptr;
        OXAUInt32 options = 0;
    };

    OXAModuleManager(OXACore& core_i, OXAModuleManagerPreferences& preferences_i,
                     const OXAFolderSpecification& modulesFolder_i);
    OXAModuleManager(const OXAModuleManager&) = delete;
    OXAModuleManager& operator=(const OXAModuleManager&) = delete;
    ~OXAModuleManager() override;

    // The start-up scan of the modules folder: acknowledges, loads and
    // enables the module files as the preferences say.
    void AckowledgeAllModulesOnDisk();

    // The acknowledged module with that identifier; null when there is none.
    OXAModuleProxy* GetModuleProxy(OXAUInt32 moduleID_i) const;

    // The module that serves the tag in that domain and region; false (the
    // output untouched) when none does.
    bool GetTagRegistrationInformation(const OXATag& tag_i, OXADomainPreferences& domain_i,
                                       OXARegionPreferences& region_i, TagRegistrationInformation& information_o) const;

    const OXAFolderSpecification& GetModulesFolder() const { return myModulesFolder; }

private:
    OXACore& myCore;
    OXAModuleManagerPreferences& myPreferences;
    OXAFolderSpecification myModulesFolder;
};

#endif
