// A tag module for the front end's end-to-end tests. It reaches the host only
// through the service pointers of its calls.
//
// 'MIni': registers the name "OXA E2E Test Module", the tag "oxaE2EEcho" and
// the action "e2eEcho". 'MTag' (oxaE2EEcho): writes the value that its one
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

OXAAPI_Status Register(_OXAAPI_ModuleProcessingInfo* info_i)
{
    char name[] = "OXA E2E Test Module";
    OXAUInt32 size = sizeof name;
    OXAAPI_Status status = Call(info_i, kOXAServerRegisterModuleName, name, &size);
    if (status != kOXAStatusSuccess)
        return status;
    char tag[] = "oxaE2EEcho";
    size = sizeof tag;
    OXAUInt32 options = 0;
    status = Call(info_i, kOXAServerRegisterForTag, tag, &size, nullptr, nullptr, &options);
    if (status != kOXAStatusSuccess)
        return status;
    char action[kBufferSize] = "e2eEcho";
    size = sizeof action;
    status = Call(info_i, kOXAServerRegisterForAction, action, &size);
    if (status != kOXAStatusSuccess)
        return status;
    OXAStringID registered;
    if (!OXAGlueRegisterForTag(info_i, OXATag("oxaE2EList"), 0)
        || !OXAGlueRegisterForTag(info_i, OXATag("oxaE2ERespond"), 0)
        || !OXAGlueRegisterForAction(info_i, "e2eWrite", registered))
        return kOXAStatusGeneralError;
    return kOXAStatusSuccess;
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

OXAAPI_Status Echo(_OXAAPI_ModuleProcessingInfo* info_i)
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

OXAAPI_Status Act(_OXAAPI_ModuleProcessingInfo* info_i)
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

OXAAPI_Status List(_OXAAPI_ModuleProcessingInfo* info_i)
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
    return OXAGlueWriteToServer(info_i, text) ? kOXAStatusSuccess : kOXAStatusGeneralError;
}

OXAAPI_Status Respond(_OXAAPI_ModuleProcessingInfo* info_i)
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

OXAAPI_Status WritePieces(_OXAAPI_ModuleProcessingInfo* info_i)
{
    OXAString piece;
    for (unsigned int occurrence = 0; OXAGlueGetPathArgument(info_i, "piece", occurrence, piece, OXAString());
         ++occurrence) {
        if (!OXAGlueWriteToServer(info_i, OXAStringUtility::GetStringFromHexCodes(piece)))
            return kOXAStatusGeneralError;
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessTag(_OXAAPI_ModuleProcessingInfo* info_i)
{
    const OXATag tag = OXAGlueGetTag(info_i);
    if (tag == OXATag("oxaE2EList"))
        return List(info_i);
    if (tag == OXATag("oxaE2ERespond"))
        return Respond(info_i);
    return Echo(info_i);
}

OXAAPI_Status ProcessAction(_OXAAPI_ModuleProcessingInfo* info_i)
{
    if (OXAGlueGetActionName(info_i) == OXAStringID("e2eWrite.oxamodule", kOXAIgnoreCase))
        return WritePieces(info_i);
    return Act(info_i);
}

OXAAPI_Status GetPreferences(_OXAAPI_ModuleProcessingInfo* info_i)
{
    OXAString greeting;
    OXAGlueGetPreference(info_i, "greeting", greeting, OXAString());
    // Enough for the test's own values: no quotes or markup in them.
    const OXAString field = "Greeting: <input type=\"text\" name=\"e2eGreeting\" value=\"" + greeting + "\">";
    return OXAGlueWriteToServer(info_i, field) ? kOXAStatusSuccess : kOXAStatusGeneralError;
}

OXAAPI_Status SetPreferences(_OXAAPI_ModuleProcessingInfo* info_i)
{
    OXAString greeting;
    if (!OXAGlueGetPostArgument(info_i, "e2eGreeting", 0, greeting, OXAString())) {
        OXAGlueRemovePreference(info_i, "greeting");
        return kOXAStatusSuccess;
    }
    return OXAGlueSetPreference(info_i, "greeting", greeting) ? kOXAStatusSuccess : kOXAStatusOperationFailed;
}

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    switch (info_i->message_i) {
    case kOXAMessageInitialize:
        return Register(info_i);
    case kOXAMessageProcessTag:
        return ProcessTag(info_i);
    case kOXAMessageProcessAction:
        return ProcessAction(info_i);
    case kOXAMessageGetPreferences:
        return GetPreferences(info_i);
    case kOXAMessageSetPreferences:
        return SetPreferences(info_i);
    case kOXAMessageTerminate:
        return kOXAStatusSuccess;
    default:
        return kOXAStatusUnknownFunction;
    }
}
