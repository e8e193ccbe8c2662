// The direct services: the services a tag calls at every use, as
// plain functions that skip the dispatcher's lookup and pass texts by length.
// Each answers as its service would through OXAServerSupportFunctionProc.
#include "OXAByteWords.h"
#include "OXAModuleProxy.h"
#include "OXAServerSupport.h"
#include "OXATagProcessingInfo.h"
#include "OXAWebPageProcessor.h"

#include <cstdint>
#include <cstring>

namespace {

_OXAModuleConnectionInfo& Connection(void* connID_i)
{
    return *static_cast<_OXAModuleConnectionInfo*>(connID_i);
}

// Whether one of the sizeof(Word) bytes is a NUL.
template <class Word>
bool HoldsNul(const char* bytes_i)
{
    return OXAByteWords::ZeroBytes(OXAByteWords::Read<Word>(bytes_i)) != 0;
}

// The first NUL's offset in a text, or its length.
__attribute__((noinline)) OXAUInt32 LongTextLength(const char* text_i, OXAUInt32 length_i)
{
    const void* end = std::memchr(text_i, 0, length_i);
    return end ? static_cast<OXAUInt32>(static_cast<const char*>(end) - text_i) : length_i;
}

// A text as the service reads its NUL-terminated one: up to its first NUL.
// Names and most values are short: looked at as two overlapping words in
// place of a call, and the NUL searched for only when one holds it.
__attribute__((always_inline)) inline OXAUInt32 TextLength(const char* text_i, OXAUInt32 length_i)
{
    if (length_i < 4) {
        for (OXAUInt32 at = 0; at < length_i; ++at)
            if (text_i[at] == '\0')
                return at;
        return length_i;
    }
    if (length_i < 8) {
        if (!HoldsNul<std::uint32_t>(text_i) && !HoldsNul<std::uint32_t>(text_i + length_i - 4))
            return length_i;
    } else if (length_i <= 16 && !HoldsNul<std::uint64_t>(text_i) &&
               !HoldsNul<std::uint64_t>(text_i + length_i - 8)) {
        return length_i;
    }
    return LongTextLength(text_i, length_i);
}

// What the page variable services answer before they look at the page:
// 0 to go on.
OXAAPI_Status CheckPageCall(void* connID_i, const void* name_i, const void* other_i)
{
    if (!connID_i)
        return kOXAStatusInvalidPointer;
    const OXAAPI_Message message = Connection(connID_i).message;
    if (message != kOXAMessageProcessTag)
        return message;
    return name_i && other_i ? kOXAStatusSuccess : kOXAStatusInvalidPointer;
}

// The page whose variables a tag call reaches, asked without the call
// record's pass-through.
OXAWebPageProcessor& Page(void* connID_i)
{
    return Connection(connID_i).tagProcessingInfo->GetWebPageProcessor();
}

// A name read as the service reads it, up to its first NUL, and its
// identifier.
__attribute__((always_inline)) inline OXAUInt32 NameID(const char* name_i, OXAUInt32& length_io)
{
    return OXAWebPageProcessor::PageVariableTextID(
        name_i, length_io, [](const char* text_i, OXAUInt32 length_i) { return TextLength(text_i, length_i); });
}

__attribute__((always_inline)) inline const OXAString* FindPageVariable(void* connID_i, const char* name_i, OXAUInt32 nameLength_i)
{
    return Page(connID_i).FindPageVariable(NameID(name_i, nameLength_i));
}

OXAAPI_Status WriteToServer(void* connID_i, const char* bytes_i, OXAUInt32 length_i)
{
    if (connID_i && bytes_i && Connection(connID_i).message == kOXAMessageProcessTag) {
        Connection(connID_i).outputTo->Insert(bytes_i, length_i, kOXAToEnd);
        return kOXAStatusSuccess;
    }
    // An action's output goes to the client, and every refusal is the
    // dispatcher's.
    OXAUInt32 size = length_i;
    return OXAServerSupportFunctionProc(connID_i, kOXAServerWriteToServer, const_cast<char*>(bytes_i), &size, nullptr,
                                        nullptr, nullptr);
}

OXAAPI_Status SetPageVariable(void* connID_i, const char* name_i, OXAUInt32 nameLength_i, const char* value_i,
                              OXAUInt32 valueLength_i)
{
    if (const OXAAPI_Status refused = CheckPageCall(connID_i, name_i, value_i))
        return refused;
    const OXAUInt32 id = NameID(name_i, nameLength_i);
    const bool set = Page(connID_i).SetPageVariable(name_i, nameLength_i, id, value_i,
                                                    TextLength(value_i, valueLength_i), 0);
    return set ? kOXAStatusSuccess : kOXAStatusOperationFailed;
}

OXAAPI_Status FindPageVariable(void* connID_i, const char* name_i, OXAUInt32 nameLength_i, const char** value_o,
                               OXAUInt32* valueLength_o)
{
    if (const OXAAPI_Status refused = CheckPageCall(connID_i, name_i, value_o))
        return refused;
    if (!valueLength_o)
        return kOXAStatusInvalidPointer;
    const OXAString* value = FindPageVariable(connID_i, name_i, nameLength_i);
    if (!value)
        return kOXAStatusNotFound;
    *value_o = value->GetCStringAccess();
    *valueLength_o = value->GetLength();
    return kOXAStatusSuccess;
}

OXAAPI_Status WritePageVariable(void* connID_i, const char* name_i, OXAUInt32 nameLength_i, OXAUInt32* length_o)
{
    if (const OXAAPI_Status refused = CheckPageCall(connID_i, name_i, length_o))
        return refused;
    const OXAString* value = FindPageVariable(connID_i, name_i, nameLength_i);
    if (!value)
        return kOXAStatusNotFound;
    // Into an empty output the value goes without a copy of its bytes.
    OXAString& output = *Connection(connID_i).outputTo;
    if (output.IsEmpty())
        output = *value;
    else
        output.Insert(*value, kOXAToEnd);
    *length_o = value->GetLength();
    return kOXAStatusSuccess;
}

constexpr _OXAAPI_DirectServices kDirectServices = {
    sizeof(_OXAAPI_DirectServices), WriteToServer, SetPageVariable, FindPageVariable, WritePageVariable,
};

} // namespace

const _OXAAPI_DirectServices* OXAServerGetDirectServices()
{
    return &kDirectServices;
}
