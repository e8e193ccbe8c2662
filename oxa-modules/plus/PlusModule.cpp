// The plus tag module's entry: its tables on the module skeleton.
#include "PlusModule.h"

#include "AuthenticateDB.h"
#include "GuestbookDB.h"
#include "Poll.h"
#include "Quiz.h"

const char kOXAPlusModuleName[] = "Plus Module";
const char kOXATagAuthenticateDB[] = "oxaAuthenticateDB";
const char kOXATagGuestbookDB[] = "oxaGuestbookDB";
const char kOXATagPoll[] = "oxaPoll";
const char kOXATagQuiz[] = "oxaQuiz";

OXAStringID ourQuizAction("Quiz", kOXAIgnoreCase);

namespace {

// The order is the registrations' and the checkbox page's.
const OXAModuleTag kTags[] = {
    // name                 options                            handler
    {kOXATagAuthenticateDB, kOXATagOptionProhibitClosingTag, ProcessAuthenticateDB},
    // The processed body is the guest book entry.
    {kOXATagGuestbookDB, kOXATagOptionRequireClosingTag, ProcessGuestbookDB},
    {kOXATagPoll, kOXATagOptionProhibitClosingTag, ProcessPoll},
    {kOXATagQuiz, kOXATagOptionProhibitClosingTag, ProcessQuiz},
};

const OXAModuleAction kActions[] = {
    // name   handler   the name the host hands back
    {"Quiz", ProcessQuizAction, &ourQuizAction},
};

const OXAModuleDescription kPlusModule = {
    kOXAPlusModuleName,
    "3.2.1",
    "The OXA Developers",                    // author
    "http://versiontracker.oxa.example/",    // version-tracker address
    "plus/PlusModule",                       // source path of the assertion texts
    kOXAModuleUsesDatabase,                  // the record's database pointer is checked too
    kTags,
    kActions,
    kOXAModuleUnmatchedActionSucceeds,       // another action name: 0, nothing written
    kOXAModuleRegionSwitch,                  // a region preference "<tag>" = "no" switches it off
    {kOXAModuleCheckboxPage},                // one checkbox per tag
    {}, nullptr, kOXAModuleServiceCalls,     // no hooks, no developer ID
    kOXAModuleSingleSteps,
    kOXAModuleTagEntries,                    // the host calls a tag's row at once
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kPlusModule, info_i);
}
