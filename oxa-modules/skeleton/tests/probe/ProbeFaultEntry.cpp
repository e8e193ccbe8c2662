// The probe behind the shared fault entry: chosen database services fail,
// every database call is traced.
#include "OXADatabaseFaultEntry.h"
#include "ProbeModule.h"

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXADatabaseFaultEntry(info_i, [](_OXAAPI_ModuleProcessingInfo* wrapped_i) {
        return OXAModuleProcessRequest(kProbeModule, wrapped_i);
    });
}
