// The member and guest book tags behind the shared fault entry
// (oxatest-plus-member-faults): the same handlers as in oxamodule-plus, in a
// test module of their own, whose entry fails chosen database services and
// traces every database call (OXADatabaseFaultEntry.h).
#include "AuthenticateDB.h"
#include "GuestbookDB.h"
#include "OXADatabaseFaultEntry.h"

namespace {

const OXAModuleTag kTags[] = {
    {"oxaAuthenticateDB", kOXATagOptionProhibitClosingTag, ProcessAuthenticateDB},
    {"oxaGuestbookDB", kOXATagOptionRequireClosingTag, ProcessGuestbookDB},
};

const OXAModuleDescription kModule = {
    "Plus Member Faults", "1.0", "The OXA Developers", nullptr, "plus/MemberFaultEntry",
    kOXAModuleUsesDatabase, kTags, {}, kOXAModuleUnmatchedActionSucceeds, kOXAModuleNoRegionSwitch,
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXADatabaseFaultEntry(info_i, [](_OXAAPI_ModuleProcessingInfo* wrapped_i) {
        return OXAModuleProcessRequest(kModule, wrapped_i);
    });
}
