/*
 * Stands in the place of a module host: it keeps the core, preferences and folder it is given but
 * finds no modules. Proxies are null and tag lookups report false, leaving the output registration
 * untouched.
 */
#include "OXAModuleManager.h"

OXAModuleManager::OXAModuleManager(OXACore& core_i, OXAModuleManagerPreferences& preferences_i,
                                   const OXAFolderSpecification& modulesFolder_i)
    : myCore(core_i), myPreferences(preferences_i), myModulesFolder(modulesFolder_i)
{
}

OXAModuleManager::~OXAModuleManager() = default;

void OXAModuleManager::AckowledgeAllModulesOnDisk()
{
    // No module host in this build: no file is acknowledged.
}

OXAModuleProxy* OXAModuleManager::GetModuleProxy(OXAUInt32) const
{
    return nullptr;
}

bool OXAModuleManager::GetTagRegistrationInformation(const OXATag&, OXADomainPreferences&, OXARegionPreferences&,
                                                     TagRegistrationInformation&) const
{
    return false;
}
