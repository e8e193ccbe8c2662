// A tag module for the front end's end-to-end tests. It reaches the host only
// through the service pointers of its calls.
//
// 'MIni': registers the name "OXA E2E Test Module", the tag "oxaE2EEcho" and
// the action "e2eEcho". 'MTag' (oxaE2EEcho): writes the value that its one
// parameter names: cgi="NAME" a CGI variable, query="NAME" a URL path
// argument, post="NAME" a posted form argument ("-" when absent). 'MAct':
// writes, in two pieces, a header block ("Content-Type: text/x-e2e",
// "X-E2E: first") with "method=<REQUEST_METHOD> script=<SCRIPT_NAME>
// q=<query q> p=<post p>" as body, then "second piece".
#include "OXAModuleAPI.h"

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
    return Call(info_i, kOXAServerRegisterForAction, action, &size);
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
    const bool hasOccurrence = selector_i != kOXAServerGetCGIEnvironmentVariable;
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
    static const struct
    {
        const char* parameter;
        OXAAPI_ServerFunction selector;
    } kSources[] = {
        {"cgi", kOXAServerGetCGIEnvironmentVariable},
        {"query", kOXAServerGetPathArgument},
        {"post", kOXAServerGetPostArgument},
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

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    switch (info_i->message_i) {
    case kOXAMessageInitialize:
        return Register(info_i);
    case kOXAMessageProcessTag:
        return Echo(info_i);
    case kOXAMessageProcessAction:
        return Act(info_i);
    case kOXAMessageTerminate:
        return kOXAStatusSuccess;
    default:
        return kOXAStatusUnknownFunction;
    }
}
