// The member and guest book tags behind the shared fault entry
// (oxatest-plus-member-faults): the same handlers as in oxamodule-plus, in a
// test module of their own, whose entry fails chosen database services and
// traces every database call (OXADatabaseFaultEntry.h).
#include "AuthenticateDB.h"
#include "GuestbookDB.h"
#include "OXADatabaseFaultEntry.h"
#include "OXATestModuleEntry.h"

namespace {

const OXAModuleTag kTags[] = {
    {"oxaAuthenticateDB", kOXATagOptionProhibitClosingTag, ProcessAuthenticateDB},
    {"oxaGuestbookDB", kOXATagOptionRequireClosingTag, ProcessGuestbookDB},
};

const OXAModuleDescription kModule = OXATestModuleDescription("Plus Member Faults", "plus/MemberFaultEntry", kTags);

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXATestModuleEntry(kModule, info_i, OXADatabaseFaultEntry);
}
