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

// Whether a text's length as the service reads it, up to its first NUL, is
// found without a call: then length_io is it. Names and most values are
// short: looked at as two overlapping words, and the NUL searched for only
// when one holds it.
__attribute__((always_inline)) inline bool ShortTextLength(const char* text_i, OXAUInt32& length_io)
{
    const OXAUInt32 length = length_io;
    if (length < 4) {
        for (OXAUInt32 at = 0; at < length; ++at)
            if (text_i[at] == '\0') {
                length_io = at;
                break;
            }
        return true;
    }
    if (length < 8)
        return !HoldsNul<std::uint32_t>(text_i) && !HoldsNul<std::uint32_t>(text_i + length - 4);
    return length <= 16 && !HoldsNul<std::uint64_t>(text_i) && !HoldsNul<std::uint64_t>(text_i + length - 8);
}

// A text as the service reads its NUL-terminated one: up to its first NUL.
__attribute__((always_inline)) inline OXAUInt32 TextLength(const char* text_i, OXAUInt32 length_i)
{
    OXAUInt32 length = length_i;
    return ShortTextLength(text_i, length) ? length : LongTextLength(text_i, length_i);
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

// The page variable services past their checks. The common call, a short
// name (and a short value), hashes its name without a call and calls only
// last, to copy the value, so that it keeps nothing for after a call; every
// other call takes the same steps out of line.
__attribute__((always_inline)) inline OXAAPI_Status SetNamedVariable(void* connID_i, const char* name_i,
                                                                   OXAUInt32 nameLength_i, const char* value_i,
                                                                   OXAUInt32 valueLength_i)
{
    const OXAUInt32 id = NameID(name_i, nameLength_i);
    const bool set = Page(connID_i).SetPageVariable(name_i, nameLength_i, id, value_i, valueLength_i, 0);
    return set ? kOXAStatusSuccess : kOXAStatusOperationFailed;
}

__attribute__((noinline)) OXAAPI_Status SetPageVariableGenerally(void* connID_i, const char* name_i,
                                                                 OXAUInt32 nameLength_i, const char* value_i,
                                                                 OXAUInt32 valueLength_i)
{
    return SetNamedVariable(connID_i, name_i, nameLength_i, value_i, TextLength(value_i, valueLength_i));
}

__attribute__((always_inline)) inline OXAAPI_Status WriteNamedVariable(void* connID_i, const char* name_i,
                                                                     OXAUInt32 nameLength_i, OXAUInt32* length_o)
{
    const OXAString* value = FindPageVariable(connID_i, name_i, nameLength_i);
    if (!value)
        return kOXAStatusNotFound;
    *length_o = value->GetLength();
    // Into an empty output the value goes without a copy of its bytes.
    OXAString& output = *Connection(connID_i).outputTo;
    if (output.IsEmpty())
        output = *value;
    else
        output.Insert(*value, kOXAToEnd);
    return kOXAStatusSuccess;
}

__attribute__((noinline)) OXAAPI_Status WriteLongNamedVariable(void* connID_i, const char* name_i,
                                                               OXAUInt32 nameLength_i, OXAUInt32* length_o)
{
    return WriteNamedVariable(connID_i, name_i, nameLength_i, length_o);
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
    if (nameLength_i > OXAWebPageProcessor::kShortName || !ShortTextLength(value_i, valueLength_i))
        return SetPageVariableGenerally(connID_i, name_i, nameLength_i, value_i, valueLength_i);
    return SetNamedVariable(connID_i, name_i, nameLength_i, value_i, valueLength_i);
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
    if (nameLength_i > OXAWebPageProcessor::kShortName)
        return WriteLongNamedVariable(connID_i, name_i, nameLength_i, length_o);
    return WriteNamedVariable(connID_i, name_i, nameLength_i, length_o);
}

constexpr _OXAAPI_DirectServices kDirectServices = {
    sizeof(_OXAAPI_DirectServices), WriteToServer, SetPageVariable, FindPageVariable, WritePageVariable,
};

} // namespace

const _OXAAPI_DirectServices* OXAServerGetDirectServices()
{
    return &kDirectServices;
}
