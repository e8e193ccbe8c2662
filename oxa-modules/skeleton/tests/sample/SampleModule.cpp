// The sample tag module: the smallest module written on the module skeleton,
// and the example that docs/writing-modules.md walks through.
//
//   <oxaSample name="World">            Hello, World!
//   .../SampleHello.oxamodule?name=Ada   a text/plain answer: Hello, Ada!
//   <oxaSampleNotes>                    the administration of a table of notes
//                                       (SampleNotes.cpp, the record browser)
//
// Each region can switch the tag off on the module's preferences page (one
// checkbox per tag).
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSkeleton.h"
#include "SampleNotes.h"

namespace {

const OXAStringID kNameParameter("name", kOXAIgnoreCase);

// "SampleHello" until 'MIni', then the name the host registered it under
// ("SampleHello.oxamodule").
OXAStringID ourHelloAction("SampleHello", kOXAIgnoreCase);

// <oxaSample name="...">: a greeting for the name the page gives.
OXAAPI_Status ProcessSample(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString name;
    // A missing name leaves the glue's error texts for the page: 'MMRP'.
    if (!OXAGlueGetRequiredTagParameter(info_i, kNameParameter, 0, name))
        return kOXAStatusMissingRequiredParameter;
    output_io << "Hello, " << name << "!";
    return kOXAStatusSuccess;
}

// SampleHello.oxamodule?name=...: the greeting as a page of its own. The
// name comes from the request, so the answer is plain text, never HTML.
OXAAPI_Status ProcessHelloAction(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString name;
    OXAGlueGetPathArgument(info_i, "name", 0, name, "visitor");
    output_io << "Content-Type: text/plain\r\n\r\nHello, " << name << "!\n";
    return kOXAStatusSuccess;
}

const OXAModuleTag kTags[] = {
    // name         options                            handler
    {"oxaSample", kOXATagOptionProhibitClosingTag, ProcessSample},
    {"oxaSampleNotes", kOXATagOptionProhibitClosingTag, ProcessSampleNotes},
};

const OXAModuleAction kActions[] = {
    // name          handler             the name the host hands back
    {"SampleHello", ProcessHelloAction, &ourHelloAction},
};

const OXAModuleDescription kSampleModule = {
    "Sample Module",                         // name
    "1.0",                                   // version
    "The OXA Developers",                    // author
    "http://versiontracker.oxa.example/",    // version-tracker address
    "sample/SampleModule",                   // source path of the assertion texts
    kOXAModuleUsesDatabase,
    kTags,
    kActions,
    kOXAModuleUnmatchedActionSucceeds,       // another action name: 0, nothing written
    kOXAModuleRegionSwitch,                  // a region preference "oxaSample" = "no" switches the tag off
    {kOXAModuleCheckboxPage},                // the checkbox page, no extra block
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kSampleModule, info_i);
}
