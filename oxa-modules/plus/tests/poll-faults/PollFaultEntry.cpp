// The poll tag behind the shared fault entry (oxatest-plus-poll-faults): the
// same handler as in oxamodule-plus, in a test module of its own, whose
// entry fails chosen database services (OXADatabaseFaultEntry.h).
#include "OXADatabaseFaultEntry.h"
#include "Poll.h"

namespace {

const OXAModuleTag kTags[] = {
    {"oxaPoll", kOXATagOptionProhibitClosingTag, ProcessPoll},
};

const OXAModuleDescription kModule = {
    "Plus Poll Faults", "1.0", "The OXA Developers", nullptr, "plus/PollFaultEntry",
    kOXAModuleUsesDatabase, kTags, {}, kOXAModuleUnmatchedActionSucceeds, kOXAModuleNoRegionSwitch,
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXADatabaseFaultEntry(info_i, [](_OXAAPI_ModuleProcessingInfo* wrapped_i) {
        return OXAModuleProcessRequest(kModule, wrapped_i);
    });
}
