// OXAHostCore: the core with its module host. It adds the module manager
// over the Modules support folder and the core's module-manager preferences,
// and has it scan, load and enable the modules at start-up (StartModules).
// Front ends and console programs derive from it to supply the core's pure
// operations.
//
// Failures: the constructor throws OXAFolderSpecification::ItemNotFound when
// the Modules folder is missing and cannot be made.
//
// Ownership: the manager lives as long as the core and goes before the rest
// of it (its modules get 'MTrm' while the logs and preferences still stand).
// Thread safety: as OXACore.
#ifndef OXAHOSTCORE_H
#define OXAHOSTCORE_H

#include "OXACore.h"
#include "OXAModuleManager.h"

class OXAHostCore : public OXACore
{
public:
    OXAHostCore(const OXAFileSpecification& rootFile_i, const OXAFolderSpecification& logsFolder_i);
    ~OXAHostCore() override;

    // Read directly by the front end and the administration pages; the
    // request processors take it as their module host.
    OXAModuleManager myModuleManager;

protected:
    void StartModules() override;
};

#endif
