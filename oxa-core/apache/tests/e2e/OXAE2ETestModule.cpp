// A tag module for the front end's end-to-end tests, on the module skeleton.
// Its echo tag and action write through the service pointers of their calls
// directly, in blocks from the host's allocator.
//
// 'MIni': registers the name "OXA E2E Test Module", the tags and the actions
// below. 'MTag' (oxaE2EEcho): writes the value that its one
// parameter names: cgi="NAME" a CGI variable, query="NAME" a URL path
// argument, post="NAME" a posted form argument ("-" when absent); with
// note="TEXT" it writes TEXT to the server's log as a note and "noted". 'MAct':
// writes, in two pieces, a header block ("Content-Type: text/x-e2e",
// "X-E2E: first") with "method=<REQUEST_METHOD> script=<SCRIPT_NAME>
// q=<query q> p=<post p>" as body, then "second piece".
//
// Through the typed glue: the tag "oxaE2EList" (of="post" or of="query")
// writes "name=value\n" for every posted or URL path argument in order; the
// tag "oxaE2ERespond" sets the page's response status (status, reason), URI
// (uri) and headers (each header="Name: value"); the action "e2eWrite" sends
// every "piece" URL path argument, hex-decoded, as a write of its own.
//
// Its private preference "greeting" of the region: the tag writes it with
// pref="greeting" ("-" when absent); 'MGPr' writes a form field
// "e2eGreeting" holding it; 'MSPr' stores the posted "e2eGreeting" (an
// absent field removes the preference).
#include "OXAModuleAPI.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSkeleton.h"
#include "OXAStringUtility.h"

#include <cstring>
#include <string>

namespace {

constexpr OXAUInt32 kBufferSize = 4096;

OXAAPI_Status Call(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i, void* data1_i,
                   OXAUInt32* data1Size_i, void* data2_i = nullptr, OXAUInt32* data2Size_i = nullptr,
                   OXAUInt32* value_i = nullptr)
{
    return info_i->OXAServerSupportFunction(info_i->connID_i, selector_i, data1_i, data1Size_i, data2_i, data2Size_i,
                                            value_i);
}

// The value of a name-keyed service ('MCGI', 'MPAr', 'MFAr', 'MTPm'); "-"
// when the host has none.
std::string Lookup(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i, const std::string& name_i)
{
    std::string name = name_i;
    OXAUInt32 nameSize = static_cast<OXAUInt32>(name.size() + 1);
    char value[kBufferSize] = "";
    OXAUInt32 valueSize = sizeof value;
    OXAUInt32 occurrence = 0;
    const bool hasOccurrence =
        selector_i != kOXAServerGetCGIEnvironmentVariable && selector_i != kOXAServerGetPreference;
    if (Call(info_i, selector_i, &name[0], &nameSize, value, &valueSize, hasOccurrence ? &occurrence : nullptr)
        != kOXAStatusSuccess)
        return "-";
    return value;
}

OXAAPI_Status Write(_OXAAPI_ModuleProcessingInfo* info_i, const std::string& text_i)
{
    OXAUInt32 size = static_cast<OXAUInt32>(text_i.size());
    void* block = info_i->OXAServerAllocateMemory(size ? size : 1);
    std::memcpy(block, text_i.data(), size);
    const OXAAPI_Status status = Call(info_i, kOXAServerWriteToServer, block, &size);
    info_i->OXAServerDeallocateMemory(block);
    return status;
}

OXAAPI_Status Echo(_OXAAPI_ModuleProcessingInfo* info_i, OXAString&)
{
    std::string note = Lookup(info_i, kOXAServerGetTagParameter, "note");
    if (note != "-") {
        OXAUInt32 size = static_cast<OXAUInt32>(note.size() + 1);
        OXAUInt32 level = kOXALogLevelNote;
        const OXAAPI_Status status = Call(info_i, kOXAServerWriteToLog, &note[0], &size, nullptr, nullptr, &level);
        return status == kOXAStatusSuccess ? Write(info_i, "noted") : status;
    }
    static const struct
    {
        const char* parameter;
        OXAAPI_ServerFunction selector;
    } kSources[] = {
        {"cgi", kOXAServerGetCGIEnvironmentVariable},
        {"query", kOXAServerGetPathArgument},
        {"post", kOXAServerGetPostArgument},
        {"pref", kOXAServerGetPreference},
    };
    for (const auto& source : kSources) {
        const std::string name = Lookup(info_i, kOXAServerGetTagParameter, source.parameter);
        if (name != "-")
            return Write(info_i, Lookup(info_i, source.selector, name));
    }
    return Write(info_i, "no parameter");
}

OXAAPI_Status Act(_OXAAPI_ModuleProcessingInfo* info_i, OXAString&)
{
    const std::string first = "Content-Type: text/x-e2e\r\nX-E2E: first\r\n\r\nmethod="
                              + Lookup(info_i, kOXAServerGetCGIEnvironmentVariable, "REQUEST_METHOD")
                              + " script=" + Lookup(info_i, kOXAServerGetCGIEnvironmentVariable, "SCRIPT_NAME")
                              + " q=" + Lookup(info_i, kOXAServerGetPathArgument, "q")
                              + " p=" + Lookup(info_i, kOXAServerGetPostArgument, "p") + "\n";
    const OXAAPI_Status status = Write(info_i, first);
    if (status != kOXAStatusSuccess)
        return status;
    return Write(info_i, "second piece\n");
}

OXAAPI_Status List(_OXAAPI_ModuleProcessingInfo* info_i, OXAString& output_io)
{
    OXAString of;
    OXAGlueGetTagParameter(info_i, OXAStringID("of", kOXAIgnoreCase), 0, of, OXAString());
    const bool post = of == "post";
    const unsigned int count = post ? OXAGlueGetPostArgumentCount(info_i) : OXAGlueGetPathArgumentCount(info_i);
    OXAString text;
    for (unsigned int index = 0; index < count; ++index) {
        OXAString name;
        OXAString value;
        if (post ? OXAGlueGetPostArgumentByIndex(info_i, index, name, value)
                 : OXAGlueGetPathArgumentByIndex(info_i, index, name, value))
            text += name + "=" + value + "\n";
    }
    output_io = text;
    return kOXAStatusSuccess;
}

OXAAPI_Status Respond(_OXAAPI_ModuleProcessingInfo* info_i, OXAString&)
{
    unsigned int status = 0;
    OXAString text;
    if (OXAGlueGetTagParameter(info_i, OXAStringID("status", kOXAIgnoreCase), 0, status, 0u)) {
        OXAGlueGetTagParameter(info_i, OXAStringID("reason", kOXAIgnoreCase), 0, text, OXAString());
        OXAGlueSetHTTPResponseStatus(info_i, status, text);
    }
    if (OXAGlueGetTagParameter(info_i, OXAStringID("uri", kOXAIgnoreCase), 0, text, OXAString()))
        OXAGlueSetHTTPResponseURI(info_i, text);
    for (unsigned int occurrence = 0;
         OXAGlueGetTagParameter(info_i, OXAStringID("header", kOXAIgnoreCase), occurrence, text, OXAString());
         ++occurrence) {
        OXAUInt32 colon = 0;
        if (text.Find(": ", 0, kOXAToEnd, 0, colon))
            OXAGlueSetHTTPResponseHeader(info_i, text.GetSubstring(0, colon), text.GetSubstring(colon + 2, kOXAToEnd));
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status WritePieces(_OXAAPI_ModuleProcessingInfo* info_i, OXAString&)
{
    OXAString piece;
    for (unsigned int occurrence = 0; OXAGlueGetPathArgument(info_i, "piece", occurrence, piece, OXAString());
         ++occurrence) {
        if (!OXAGlueWriteToServer(info_i, OXAStringUtility::GetStringFromHexCodes(piece)))
            return kOXAStatusGeneralError;
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status GetPreferences(_OXAAPI_ModuleProcessingInfo* info_i, OXAString& output_io)
{
    OXAString greeting;
    OXAGlueGetPreference(info_i, "greeting", greeting, OXAString());
    // Enough for the test's own values: no quotes or markup in them.
    output_io = "Greeting: <input type=\"text\" name=\"e2eGreeting\" value=\"" + greeting + "\">";
    return kOXAStatusSuccess;
}

OXAAPI_Status SetPreferences(_OXAAPI_ModuleProcessingInfo* info_i, OXAString&)
{
    OXAString greeting;
    if (!OXAGlueGetPostArgument(info_i, "e2eGreeting", 0, greeting, OXAString())) {
        OXAGlueRemovePreference(info_i, "greeting");
        return kOXAStatusSuccess;
    }
    return OXAGlueSetPreference(info_i, "greeting", greeting) ? kOXAStatusSuccess : kOXAStatusOperationFailed;
}

OXAStringID ourEchoAction("e2eEcho", kOXAIgnoreCase);
OXAStringID ourWriteAction("e2eWrite", kOXAIgnoreCase);

const OXAModuleTag kTags[] = {
    {"oxaE2EEcho", 0, Echo},
    {"oxaE2EList", 0, List},
    {"oxaE2ERespond", 0, Respond},
};

const OXAModuleAction kActions[] = {
    {"e2eEcho", Act, &ourEchoAction},
    {"e2eWrite", WritePieces, &ourWriteAction},
};

const OXAModuleDescription kE2ETestModule = {
    "OXA E2E Test Module",
    nullptr,
    nullptr,
    nullptr,
    "e2e/OXAE2ETestModule",
    kOXAModuleWithoutDatabase,
    kTags,
    kActions,
    kOXAModuleUnmatchedActionSucceeds,
    kOXAModuleNoRegionSwitch,
    {kOXAModuleOwnPage, GetPreferences, SetPreferences},
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kE2ETestModule, info_i);
}
