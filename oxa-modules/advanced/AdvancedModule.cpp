// The advanced module's entry: its description on the module skeleton. Two
// tags share one handler; no actions ('MAct' answers 0 and writes nothing);
// the checkbox page carries the PHP ini block after the checkboxes.
#include "AdvancedModule.h"

#include "OXAModuleAPIGlue.h"

namespace {

const OXAModuleTag kAdvancedTagList[] = {
    // tag                  options                                                           handler
    {kOXATagPHP,          kOXATagOptionRequireClosingTag | kOXATagOptionUnprocessedBody,   ProcessPHP},
    // Its body's tags run first: the form oxaPHP writes itself back as.
    {kOXATagPHPBeforeOn,  kOXATagOptionRequireClosingTag,                                  ProcessPHP},
};

const OXAModuleDescription kAdvancedModule = {
    "Advanced Module",                     // kOXAAdvancedModuleName
    "3.2.1",                               // version
    "The OXA Developers",                  // author
    "http://versiontracker.oxa.example/",  // version-tracker address
    "advanced/AdvancedModule",             // source path of the assertion texts
    kOXAModuleUsesDatabase,
    kAdvancedTagList,
    {},                                    // no actions
    kOXAModuleUnmatchedActionSucceeds,     // 'MAct': 0, nothing written
    kOXAModuleRegionSwitch,                // a region preference "<tag>" = "no" switches it off
    {kOXAModuleCheckboxPage, GetPHPPreferencesHTMLStream, SetPHPPreferences},
    {AdvancedLoadSettings},
    nullptr,                               // no developer ID
    kOXAModuleServiceCalls,
    kOXAModuleSingleSteps,
    kOXAModuleTagEntries,                  // the host calls a tag's row at once
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kAdvancedModule, info_i);
}
