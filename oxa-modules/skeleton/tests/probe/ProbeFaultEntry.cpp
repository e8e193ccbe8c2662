// The probe behind the shared fault entry: chosen database services fail,
// every database call is traced.
#include "OXADatabaseFaultEntry.h"
#include "OXATestModuleEntry.h"
#include "ProbeModule.h"

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXATestModuleEntry(kProbeModule, info_i, OXADatabaseFaultEntry);
}
