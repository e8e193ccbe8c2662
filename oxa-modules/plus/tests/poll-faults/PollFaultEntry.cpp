// The poll tag behind the shared fault entry (oxatest-plus-poll-faults): the
// same handler as in oxamodule-plus, in a test module of its own, whose
// entry fails chosen database services (OXADatabaseFaultEntry.h).
#include "OXADatabaseFaultEntry.h"
#include "OXATestModuleEntry.h"
#include "Poll.h"

namespace {

const OXAModuleTag kTags[] = {
    {"oxaPoll", kOXATagOptionProhibitClosingTag, ProcessPoll},
};

const OXAModuleDescription kModule = OXATestModuleDescription("Plus Poll Faults", "plus/PollFaultEntry", kTags);

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXATestModuleEntry(kModule, info_i, OXADatabaseFaultEntry);
}
