// The essentials module's entry: its description on the module skeleton,
// which registers the 32 tags and the two actions at 'MIni', switches each
// tag per region, dispatches tags and actions to the handlers below and
// shows and stores the checkbox preferences page.
//
// A row without a handler belongs to a tag or action that this version does
// not carry out yet: it answers 'MUnF', "... is not available yet.".
#include "EssentialsModule.h"
#include "EssentialsPageTools.h"

#include "OXAModuleAPIGlue.h"

namespace {

// "logEntry" and "fileServer" until 'MIni', then the names the host
// registered them under ("logEntry.oxamodule", "fileServer.oxamodule").
OXAStringID myLogEntryAction("logEntry", kOXAIgnoreCase);
OXAStringID myFileServerAction("fileServer", kOXAIgnoreCase);

// The two token tags share one handler, told apart by a flag.
OXAAPI_Status ProcessTagToken(OXAModuleInfo* info_i, OXAString& output_io)
{
    return ProcessToken(info_i, output_io, false);
}

OXAAPI_Status ProcessInlineToken(OXAModuleInfo* info_i, OXAString& output_io)
{
    return ProcessToken(info_i, output_io, true);
}

constexpr OXAUInt32 kEmpty = kOXATagOptionProhibitClosingTag;
constexpr OXAUInt32 kBody = kOXATagOptionRequireClosingTag;

// Registration order is the order of the preferences page's checkboxes.
const OXAModuleTag kEssentialsTagList[] = {
    // tag                       options  handler (null: not available yet)
    {kOXATagAuthenticate,        kEmpty,  ProcessAuthenticate},
    {kOXATagButton,              kEmpty,  ProcessButton},
    {kOXATagCloak,               kBody,   ProcessCloak},
    {kOXATagCounter,             kEmpty,  ProcessCounter},
    {kOXATagDate,                kEmpty,  ProcessDateAndTime},
    {kOXATagDynamicPopup,        kEmpty,  ProcessDynamicPopup},
    {kOXATagEncryptURL,          kEmpty,  ProcessEncryptURL},
    {kOXATagFieldContent,        kEmpty,  ProcessPostArgument},
    {kOXATagGet,                 kEmpty,  ProcessGetTag},
    {kOXATagGetCookie,           kEmpty,  ProcessGetCookie},
    {kOXATagGuestbook,           kBody,   ProcessGuestbook},
    {kOXATagInfoDumper,          kEmpty,  ProcessInfoDumper},
    {kOXATagInlineToken,         kEmpty,  ProcessInlineToken},
    {kOXATagJulianDay,           kEmpty,  ProcessJulianDay},
    {kOXATagLink,                kEmpty,  ProcessLink},
    {kOXATagPathArgument,        kEmpty,  ProcessPathArgument},
    {kOXATagPGP,                 kBody,   ProcessPGP},
    {kOXATagPostArgument,        kEmpty,  ProcessPostArgument},
    {kOXATagRandomNumber,        kEmpty,  ProcessRandomNumber},
    {kOXATagRedirect,            kEmpty,  ProcessRedirect},
    {kOXATagRequest,             kEmpty,  ProcessRequest},
    {kOXATagRotate,              kEmpty,  ProcessRotate},
    {kOXATagSet,                 kBody,   ProcessSetTag},
    {kOXATagSetCookie,           kBody,   ProcessSetCookie},
    {kOXATagSetResponseHeader,   kBody,   ProcessSetResponseHeader},
    {kOXATagTime,                kEmpty,  ProcessDateAndTime},
    {kOXATagToken,               kBody,   ProcessTagToken},
    {kOXATagValidateData,        kEmpty,  ProcessValidateData},
    {kOXATagDynamicList,         kEmpty,  ProcessDynamicList},
    {kOXATagRollOver,            kEmpty,  ProcessRollover},
    {kOXATagInlineDoNotProcess,  kEmpty,  ProcessNotDo},
    {kOXATagList,                kEmpty,  ProcessList},
};

const OXAModuleAction kEssentialsActions[] = {
    // action       handler  the name the host hands back
    {"logEntry",   ProcessLogEntryAction, &myLogEntryAction},
    {"fileServer", ProcessFileServerAction, &myFileServerAction},
};

const OXAModuleDescription kEssentialsModule = {
    "Essentials Module",                   // kOXAEssentialsModuleName
    "3.2.3",                               // version
    "The OXA Developers",                  // author
    "http://versiontracker.oxa.example/",  // version-tracker address
    "essentials/EssentialsModule",         // source path of the assertion texts
    kOXAModuleUsesDatabase,
    kEssentialsTagList,
    kEssentialsActions,
    kOXAModuleUnmatchedActionSucceeds,     // another action name: 0, nothing written
    kOXAModuleRegionSwitch,                // a region preference "<tag>" = "no" switches it off
    // The date and time block follows the checkboxes.
    {kOXAModuleCheckboxPage, GetDateAndTimePreferencesHTMLStream, SetDateAndTimePreferences},
    {},                                    // no hooks
    nullptr,                               // no developer ID
    // Page variables and the output through the host's plain functions.
    kOXAModuleDirectServices,
    kOXAModuleSingleSteps,
    kOXAModuleTagEntries,                  // the host calls a tag's row at once
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kEssentialsModule, info_i);
}
