// The shopping basket module's one exported entry: every message goes to
// the skeleton with the module's description.
#include "ShoppingBasketModule.h"

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kShoppingBasketModule, info_i);
}
