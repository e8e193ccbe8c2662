// The database module's entry for fault tests (oxatest-database-faults):
// every message reaches the module as in oxamodule-database, through the
// shared fault entry (OXADatabaseFaultEntry.h), which fails chosen database
// services and traces every database call; so the module asks for no tag
// entries.
#include "DatabaseModule.h"
#include "OXADatabaseFaultEntry.h"
#include "OXATestModuleEntry.h"

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXATestModuleEntry(OXAEntryPointOnly<kOXADatabaseModule>(), info_i, OXADatabaseFaultEntry);
}
