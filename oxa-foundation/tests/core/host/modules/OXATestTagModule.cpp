// A tag module for the module host's tests, built twice: as "Alpha"
// (oxatest-alpha.so) and as "Beta" (oxatest-beta.so), by
// OXA_TEST_MODULE_VARIANT. It calls the server dispatcher directly.
//
// 'MIni': registers its identity, the tag <oxaShared> (Alpha with the option
// word 0, Beta with 0x02), a tag of its own (<oxaAlpha> or <oxaBeta>), the
// actions "Stream <variant>" and "Shared Action", and one with the empty
// name (made from its name and version).
// 'MTag': writes "<variant>;MRMN=<answer>;empty=<address>": what the host
// answered to 'MRMN' sent with null pointers, and where its own copy of the
// foundation keeps the empty string.
// 'MAct': streams "streamed by <variant>" in two writes.
// 'MGPr': writes "<form><variant>;MWtL=<answer></form>" ('MWtL' sent with
// null pointers).
// 'MSPr': 0 when 'MWtS' with null pointers is refused with 'MSPr'.
// 'MTrm': 0.
//
// The environment variable OXA_TEST_MODULE_<VARIANT> adjusts it for a test:
// "fail:XXXX" answers the message XXXX with 'MUnF' (after the registrations,
// for 'MIni'), "throw:XXXX" throws the module's own foundation exception
// from it, "spill:MTag" writes "spilt" and then answers 'MUnF',
// "spillexc:MTag" writes "spilt" and then throws, "block:MIni" announces the tag block with the region switch; a
// tag that brings a block then also writes ";block=<what the block holds>
// ;services=<what the services answer for the same>" (name, body, each
// parameter by index and by name and occurrence, the switch), and a tag
// with a parameter "switch" then stores its value as the region's switch
// of the tag; "number:MIni" announces the tag number with them and registers
// <oxaShared> as 7 and its own tag as 8: where the host answered that it
// serves the numbers, a tag with a block also writes ";number=<the block's>".
// With OXA_TEST_MODULE_TRACE naming a file, every message appends
// "<variant> <message> <1 when version_i is right>" to it.
#include "OXAModuleAPI.h"
#include "OXAObject.h"
#include "OXAString.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef OXA_TEST_MODULE_VARIANT
#error "OXA_TEST_MODULE_VARIANT names the variant"
#endif

namespace {

const char* const kVariant = OXA_TEST_MODULE_VARIANT;

struct Call
{
    _OXAAPI_ModuleProcessingInfo* myInfo;

    OXAAPI_Status Send(OXAAPI_ServerFunction selector_i, void* data1_i = nullptr, OXAUInt32* data1Size_i = nullptr,
                       OXAUInt32* value_i = nullptr) const
    {
        return myInfo->OXAServerSupportFunction(myInfo->connID_i, selector_i, data1_i, data1Size_i, nullptr, nullptr,
                                                value_i);
    }

    OXAAPI_Status SendText(OXAAPI_ServerFunction selector_i, const char* text_i, OXAUInt32* value_i = nullptr) const
    {
        char buffer[128];
        snprintf(buffer, sizeof(buffer), "%s", text_i);
        OXAUInt32 size = sizeof(buffer);
        return Send(selector_i, buffer, &size, value_i);
    }

    // A tag registration with the number in data2.
    OXAAPI_Status SendNumbered(const char* text_i, OXAUInt32* value_i, OXAUInt32 number_i) const
    {
        char buffer[128];
        snprintf(buffer, sizeof(buffer), "%s", text_i);
        OXAUInt32 size = sizeof(buffer);
        OXAUInt32 numberSize = sizeof number_i;
        return myInfo->OXAServerSupportFunction(myInfo->connID_i, kOXAServerRegisterForTag, buffer, &size, &number_i,
                                                &numberSize, value_i);
    }

    OXAAPI_Status Write(const OXAString& text_i) const
    {
        OXAUInt32 size = text_i.GetLength();
        return Send(kOXAServerWriteToServer, const_cast<char*>(text_i.GetCStringAccess()), &size);
    }
};

OXAString CodeText(OXAUInt32 code_i)
{
    char text[5] = {static_cast<char>(code_i >> 24), static_cast<char>(code_i >> 16), static_cast<char>(code_i >> 8),
                    static_cast<char>(code_i), 0};
    return code_i == 0 ? OXAString("0") : OXAString(text);
}

bool Asks(const char* what_i, OXAAPI_Message message_i)
{
    char name[64];
    snprintf(name, sizeof(name), "OXA_TEST_MODULE_%s", kVariant);
    for (char* c = name; *c; ++c)
        *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    const char* setting = getenv(name);
    if (!setting)
        return false;
    char directive[16];
    snprintf(directive, sizeof(directive), "%s:%s", what_i, CodeText(message_i).GetCStringAccess());
    return strstr(setting, directive) != nullptr;
}

void Trace(const _OXAAPI_ModuleProcessingInfo* info_i)
{
    const char* path = getenv("OXA_TEST_MODULE_TRACE");
    if (!path)
        return;
    FILE* file = fopen(path, "a");
    if (!file)
        return;
    fprintf(file, "%s %s %d\n", kVariant, CodeText(info_i->message_i).GetCStringAccess(),
            info_i->version_i == kOXAModuleInterfaceVersion);
    fclose(file);
}

// The host answered at 'MIni' that it hands back the tag numbers.
bool ourNumbersServed = false;

OXAAPI_Status Initialize(const Call& call_i)
{
    OXAString name(kVariant);
    const bool numbered = Asks("number", kOXAMessageInitialize);
    OXAUInt32 capabilities =
        kOXACapabilityTagBlock | kOXACapabilityRegionSwitch | (numbered ? kOXACapabilityTagNumber : 0);
    call_i.SendText(kOXAServerRegisterModuleName, (name + " Module").GetCStringAccess(),
                    Asks("block", kOXAMessageInitialize) || numbered ? &capabilities : nullptr);
    ourNumbersServed = numbered && (capabilities & kOXACapabilitiesAnswered) &&
                       (capabilities & kOXACapabilityTagNumber);
    call_i.SendText(kOXAServerRegisterModuleVersion, strcmp(kVariant, "Alpha") == 0 ? "1.0 beta" : "2.0");
    call_i.SendText(kOXAServerRegisterModuleAuthor, (name + " Author").GetCStringAccess());
    call_i.SendText(kOXAServerRegisterModuleDeveloperID, strcmp(kVariant, "Alpha") == 0 ? "42" : "43");
    call_i.SendText(kOXAServerRegisterModuleVersionTrackerURL, "http://tracker.example/");

    OXAUInt32 sharedOptions = strcmp(kVariant, "Alpha") == 0 ? 0 : kOXATagOptionUnprocessedBody;
    OXAUInt32 ownOptions = 0;
    const OXAString own = OXAString("oxa") + kVariant;
    if (numbered) {
        call_i.SendNumbered("oxaShared", &sharedOptions, 7);
        call_i.SendNumbered(own.GetCStringAccess(), &ownOptions, 8);
    } else {
        call_i.SendText(kOXAServerRegisterForTag, "oxaShared", &sharedOptions);
        call_i.SendText(kOXAServerRegisterForTag, own.GetCStringAccess(), &ownOptions);
    }

    call_i.SendText(kOXAServerRegisterForAction, (OXAString("Stream ") + kVariant).GetCStringAccess());
    call_i.SendText(kOXAServerRegisterForAction, "Shared Action");
    call_i.SendText(kOXAServerRegisterForAction, "");
    return Asks("fail", kOXAMessageInitialize) ? kOXAStatusUnknownFunction : kOXAStatusSuccess;
}

OXAString Decimal(OXAUInt32 number_i)
{
    char text[16];
    snprintf(text, sizeof text, "%u", number_i);
    return OXAString(text);
}

// A text of the block.
OXAString Range(const _OXAAPI_TagBlock& block_i, OXAUInt32 offset_i, OXAUInt32 length_i)
{
    return OXAString(block_i.text + offset_i, length_i);
}

// A service's text answer for the name (data1) into data2, or "-" when it fails.
OXAString Answer(const Call& call_i, OXAAPI_ServerFunction selector_i, const OXAString& name_i, OXAUInt32 value_i)
{
    char name[128];
    snprintf(name, sizeof name, "%s", name_i.GetCStringAccess());
    OXAUInt32 nameSize = sizeof name;
    char answer[256];
    OXAUInt32 size = sizeof answer;
    if (call_i.myInfo->OXAServerSupportFunction(call_i.myInfo->connID_i, selector_i, name, &nameSize, answer, &size,
                                                &value_i) != kOXAStatusSuccess)
        return "-";
    return OXAString(answer, size);
}

// The block read whole, and the same read through the services.
void ReportBlock(const Call& call_i, const _OXAAPI_TagBlock& block_i, OXAString& report_io)
{
    OXAString block = Range(block_i, block_i.nameOffset, block_i.nameLength);
    block << "|" << Range(block_i, block_i.bodyOffset, block_i.bodyLength) << "|";
    OXAString services;
    char bytes[256];
    OXAUInt32 size = sizeof bytes;
    call_i.Send(kOXAServerGetTag, bytes, &size);
    services << OXAString(bytes, size) << "|";
    size = sizeof bytes;
    call_i.Send(kOXAServerGetTagBody, bytes, &size);
    services << OXAString(bytes, size) << "|";
    OXAUInt32 count = 0;
    call_i.Send(kOXAServerGetTagParameterCount, nullptr, nullptr, &count);
    block << Decimal(block_i.parameterCount);
    services << Decimal(count);
    for (OXAUInt32 i = 0; i < block_i.parameterCount; ++i) {
        const _OXAAPI_TagParameter& parameter = block_i.parameters[i];
        const OXAString name = Range(block_i, parameter.nameOffset, parameter.nameLength);
        OXAUInt32 occurrence = 0;
        for (OXAUInt32 before = 0; before < i; ++before)
            occurrence += block_i.parameters[before].id == parameter.id;
        block << "," << name << "=" << Range(block_i, parameter.valueOffset, parameter.valueLength) << "#"
              << Decimal(occurrence);
        char nameBytes[64];
        OXAUInt32 nameSize = sizeof nameBytes;
        size = sizeof bytes;
        OXAUInt32 index = i;
        call_i.myInfo->OXAServerSupportFunction(call_i.myInfo->connID_i, kOXAServerGetTagParameterByIndex, nameBytes,
                                                &nameSize, bytes, &size, &index);
        services << "," << OXAString(nameBytes, nameSize) << "=" << OXAString(bytes, size) << "#" << Decimal(occurrence);
        // By name in another letter case, at the occurrence the block gives.
        OXAString other = name;
        other.ConvertToUppercase();
        if (Answer(call_i, kOXAServerGetTagParameter, other, occurrence) !=
            Range(block_i, parameter.valueOffset, parameter.valueLength))
            services << "(by name differs)";
    }
    block << "|" << (block_i.switchText ? OXAString(block_i.switchText, block_i.switchLength) : OXAString("none"));
    const OXAString tagName = Range(block_i, block_i.nameOffset, block_i.nameLength);
    const OXAString switchAnswer = Answer(call_i, kOXAServerGetPreference, tagName, 0);
    services << "|" << (switchAnswer == "-" ? OXAString("none") : switchAnswer);
    report_io << ";block=" << block << ";services=" << services;
}

OXAAPI_Status ProcessTag(const Call& call_i)
{
    OXAString report(kVariant);
    report += ";MRMN=";
    report += CodeText(call_i.Send(kOXAServerRegisterModuleName));
    // The empty string's storage is made once per copy of the foundation.
    char address[32];
    snprintf(address, sizeof(address), "%p", static_cast<const void*>(OXAString().GetCStringAccess()));
    report += ";empty=";
    report += address;
    if (call_i.myInfo->version_i == kOXAModuleInterfaceVersionTagBlock) {
        const _OXAAPI_TagBlock& block =
            *reinterpret_cast<const _OXAAPI_ModuleTagProcessingInfo*>(call_i.myInfo)->tagBlock_i;
        ReportBlock(call_i, block, report);
        if (ourNumbersServed)
            report << ";number=" << Decimal(block.tagNumber);
        const OXAString setting = Answer(call_i, kOXAServerGetTagParameter, "switch", 0);
        if (setting != "-") {
            char name[64];
            snprintf(name, sizeof name, "%s", Range(block, block.nameOffset, block.nameLength).GetCStringAccess());
            OXAUInt32 nameSize = sizeof name;
            char value[64];
            snprintf(value, sizeof value, "%s", setting.GetCStringAccess());
            OXAUInt32 valueSize = sizeof value;
            call_i.myInfo->OXAServerSupportFunction(call_i.myInfo->connID_i, kOXAServerSetPreference, name, &nameSize,
                                                    value, &valueSize, nullptr);
        }
    }
    return call_i.Write(report);
}

OXAAPI_Status ProcessAction(const Call& call_i)
{
    OXAAPI_Status status = call_i.Write("streamed ");
    if (status == kOXAStatusSuccess)
        status = call_i.Write(OXAString("by ") + kVariant);
    return status;
}

OXAAPI_Status GetPreferences(const Call& call_i)
{
    OXAString form("<form>");
    form += kVariant;
    form += ";MWtL=";
    form += CodeText(call_i.Send(kOXAServerWriteToLog));
    form += "</form>";
    return call_i.Write(form);
}

OXAAPI_Status SetPreferences(const Call& call_i)
{
    return call_i.Send(kOXAServerWriteToServer) == kOXAMessageSetPreferences ? kOXAStatusSuccess
                                                                            : kOXAStatusUnknownError;
}

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    Trace(info_i);
    const Call call{info_i};
    const OXAAPI_Message message = info_i->message_i;
    if (Asks("throw", message))
        throw OXAObject::MemoryAllocationFailure();
    const bool spillThenThrow = Asks("spillexc", message);
    if (spillThenThrow || Asks("spill", message)) {
        call.Write("spilt");
        if (spillThenThrow)
            throw OXAObject::MemoryAllocationFailure();
        return kOXAStatusUnknownFunction;
    }
    if (Asks("fail", message) && message != kOXAMessageInitialize)
        return kOXAStatusUnknownFunction;
    switch (message) {
    case kOXAMessageInitialize:
        return Initialize(call);
    case kOXAMessageProcessTag:
        return ProcessTag(call);
    case kOXAMessageProcessAction:
        return ProcessAction(call);
    case kOXAMessageGetPreferences:
        return GetPreferences(call);
    case kOXAMessageSetPreferences:
        return SetPreferences(call);
    case kOXAMessageTerminate:
        return kOXAStatusSuccess;
    default:
        return kOXAStatusUnknownFunction;
    }
}
