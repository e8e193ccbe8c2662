// The programming module: control flow and computation for pages.
//
//   <oxaComment>...</oxaComment>        nothing; the body is never carried out
//   <oxaIf ...>then<oxaElse>else</oxaIf> <oxaInlineIf ... then="" else="">
//   <oxaSwitch value="..."><oxaCase value="...">...</oxaCase>...</oxaSwitch>
//   <oxaLoop ...>body</oxaLoop>         item, itemList or first..last
//   <oxaMath>1+2*3</oxaMath>            an equation's value
//   <oxaString mode="...">text</oxaString>, <oxaInlineString string="..." mode="...">
//   <oxaIncrement variableName="..." [value] [scope="site"]>
//
// Comment, if, loop and switch take their bodies raw, so only what the
// handler writes back is carried out by the page engine. Each region can
// switch every tag off on the module's checkbox page. The module has no
// actions: 'MAct' answers 'MUnF'.
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSkeleton.h"
#include "ProgrammingTags.h"

namespace {

// Drops the raw body: nothing of a comment reaches the page.
OXAAPI_Status ProcessComment(OXAModuleInfo*, OXAString& output_io)
{
    output_io.Empty();
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessIfTag(OXAModuleInfo* info_i, OXAString& output_io)
{
    return ProcessIf(info_i, output_io, false);
}

OXAAPI_Status ProcessStringTag(OXAModuleInfo* info_i, OXAString& output_io)
{
    return ProcessString(info_i, output_io, false);
}

OXAAPI_Status ProcessInlineStringTag(OXAModuleInfo* info_i, OXAString& output_io)
{
    return ProcessString(info_i, output_io, true);
}

OXAAPI_Status ProcessInlineIfTag(OXAModuleInfo* info_i, OXAString& output_io)
{
    return ProcessIf(info_i, output_io, true);
}

constexpr OXAUInt32 kRawBody = kOXATagOptionRequireClosingTag | kOXATagOptionUnprocessedBody;

// In registration order, which is also the order of the checkbox page.
const OXAModuleTag kTags[] = {
    // name              options                           handler
    {"oxaComment",      kRawBody,                          ProcessComment},
    {"oxaIf",           kRawBody,                          ProcessIfTag},
    {"oxaIncrement",    kOXATagOptionProhibitClosingTag,   ProcessIncrement},
    {"oxaInlineIf",     kOXATagOptionProhibitClosingTag,   ProcessInlineIfTag},
    {"oxaInlineString", kOXATagOptionProhibitClosingTag,   ProcessInlineStringTag},
    {"oxaLoop",         kRawBody,                          ProcessLoop},
    {"oxaMath",         kOXATagOptionRequireClosingTag,    ProcessMath},
    {"oxaString",       kOXATagOptionRequireClosingTag,    ProcessStringTag},
    {"oxaSwitch",       kRawBody,                          ProcessSwitch},
};

const OXAModuleDescription kProgrammingModule = {
    "Programming Module",                    // name
    "3.2.1",                                 // version
    "The OXA Developers",                    // author
    "http://versiontracker.oxa.example/",    // version-tracker address
    "programming/ProgrammingModule",         // source path of the assertion texts
    kOXAModuleUsesDatabase,                  // the record's database pointer is checked too
    kTags,
    {},                                      // no actions
    kOXAModuleUnmatchedActionIsUnknown,      // 'MAct': 'MUnF'
    kOXAModuleRegionSwitch,                  // a region preference "<tag>" = "no" switches the tag off
    {kOXAModuleCheckboxPage},                // three rows of three checkboxes, no extra block
    {}, nullptr, kOXAModuleDirectServices,   // no hooks, no developer ID; the output through the host's plain functions
    kOXAModuleJoinedSteps,                   // a numeric loop may carry out several steps per call
    kOXAModuleTagEntries,                    // the host calls a tag's row at once
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kProgrammingModule, info_i);
}
