/*
 * Builds the host's core with a module manager working on its modules support folder, and leaves
 * module discovery to a separate StartModules call.
 */
#include "OXAHostCore.h"

OXAHostCore::OXAHostCore(const OXAFileSpecification& rootFile_i, const OXAFolderSpecification& logsFolder_i)
    : OXACore(rootFile_i, logsFolder_i),
      myModuleManager(*this, myPreferences.GetModuleManagerPreferences(),
                      GetSupportFolderSpecification(kModulesSupportFolder, true))
{
}

OXAHostCore::~OXAHostCore() = default;

void OXAHostCore::StartModules()
{
    myModuleManager.AckowledgeAllModulesOnDisk();
}
