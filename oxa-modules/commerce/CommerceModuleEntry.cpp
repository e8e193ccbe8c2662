// The commerce module's one exported entry: every message goes to the
// skeleton with the module's description.
#include "CommerceModule.h"

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kCommerceModule, info_i);
}
