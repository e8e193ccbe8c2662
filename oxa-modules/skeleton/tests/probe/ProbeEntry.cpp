/*
 * Forwards the host's request with kProbeModule to the skeleton, returning its status unchanged.
 */
#include "ProbeModule.h"

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kProbeModule, info_i);
}
