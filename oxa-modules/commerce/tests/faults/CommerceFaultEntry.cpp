// The commerce module's entry for fault tests (oxatest-commerce-faults):
// every message reaches the module as in oxamodule-commerce, through the
// shared fault entry (OXADatabaseFaultEntry.h), which fails chosen database
// services and traces every database call.
#include "CommerceModule.h"
#include "OXADatabaseFaultEntry.h"
#include "OXATestModuleEntry.h"

namespace {

// The module's description without tag entries: a tag the host called
// through its entry would pass the fault entry by.
const OXAModuleDescription& EntryPointOnly()
{
    static const OXAModuleDescription module = [] {
        OXAModuleDescription copy = kCommerceModule;
        copy.entries = kOXAModuleEntryPointOnly;
        return copy;
    }();
    return module;
}

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXATestModuleEntry(EntryPointOnly(), info_i, OXADatabaseFaultEntry);
}
