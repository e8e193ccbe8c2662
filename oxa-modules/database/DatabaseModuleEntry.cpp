// The database module's one exported entry: every message goes to the
// skeleton with the module's description.
#include "DatabaseModule.h"

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kOXADatabaseModule, info_i);
}
