// The tag, request and page calls of the module glue.
#include "OXAModuleAPIGlue.h"

#include "OXAGlueCall.h"
#include "OXAStringUtility.h"

#include <cstring>

namespace {

// The first four sizes below that serve as call buffers are starting room for an answer. The tag
// body size is different in use: it is asked of the result string itself, not of a call object.
constexpr OXAUInt32 kNameSize = 32;
constexpr OXAUInt32 kTagBodySize = 63;
constexpr OXAUInt32 kActionNameSize = 64;
constexpr OXAUInt32 kPathSize = 256;
constexpr OXAUInt32 kDataFolderNameSize = 256;
constexpr OXAUInt32 kStatusTextSize = 16;

// Asks for occurrence index_i of a tag parameter; true when the host
// answered 0, the text then in the call's data2.
bool RunTagParameter(OXAGlueCall& call_io, const OXAStringID& name_i, OXAUInt32 index_i)
{
    // The length sent includes the closing NUL, so a name of 4 characters goes out as 5 bytes.
    // Only the pointer is taken from name_i here, and name_i must stay alive until Run has
    // returned.
    call_io.SetInputBytes(1, name_i.GetCStringAccess(), name_i.GetStringLength() + 1);
    call_io.SetOutputBuffer(2, kNameSize);
    call_io.SetValue(index_i);
    return call_io.Run() == kOXAStatusSuccess;
}

// The typed readings of a parameter's text.
void Convert(const OXAString& text_i, OXAStringID& value_o) { value_o = OXAStringID(text_i, kOXAIgnoreCase); }
// Which texts count as true is decided by OXAString's own conversion to bool.
void Convert(const OXAString& text_i, bool& value_o) { value_o = static_cast<bool>(text_i); }
void Convert(const OXAString& text_i, double& value_o)
{
    value_o = OXAStringUtility::GetNumericalRepresentation(text_i);
}
void Convert(const OXAString& text_i, int& value_o)
{
    value_o = OXAStringUtility::GetNumericalRepresentation(text_i, 10);
}
void Convert(const OXAString& text_i, unsigned int& value_o)
{
    // The cast wraps a negative reading: -1 would become 4294967295.
    value_o = static_cast<unsigned int>(OXAStringUtility::GetNumericalRepresentation(text_i, 10));
}

// The answer of a successful call read as the type. A text goes straight
// into the caller's string and a number is read from the call's buffer: no
// string is made in between.
template <class T>
void TakeTagParameter(OXAGlueCall& call_i, T& value_o)
{
    // Serves the types that have a Convert above. For OXAString and OXANumber the compiler prefers
    // the plain overloads below, since a non-template function wins over a template that matches
    // equally well.
    Convert(call_i.GetText(2), value_o);
}
void TakeTagParameter(OXAGlueCall& call_i, OXAString& value_o) { call_i.GetText(2, value_o); }
// When the call has no C string to offer for the second slot, the number is read from a string
// made of the answer instead.
void TakeTagParameter(OXAGlueCall& call_i, OXANumber& value_o)
{
    // A number reads its text up to the first NUL, as from a string.
    if (const char* text = call_i.GetCString(2))
        value_o = text;
    else
        value_o = call_i.GetText(2);
}

// The same readings of a value in a tag block: exactly its bytes.
template <class T>
void TakeBlockValue(const char* bytes_i, OXAUInt32 length_i, T& value_o)
{
    // A value in the block is given by its start and length, so a string of just that length is
    // made before it is converted.
    Convert(OXAString(bytes_i, length_i), value_o);
}
void TakeBlockValue(const char* bytes_i, OXAUInt32 length_i, OXAString& value_o)
{
    value_o.Assign(bytes_i, length_i);
}
// The bytes are copied to a local buffer because the number's reading needs a closing NUL, which a
// value inside a block can't be assumed to have.
void TakeBlockValue(const char* bytes_i, OXAUInt32 length_i, OXANumber& value_o)
{
    // Read up to the first NUL, as the host's answer is.
    char text[64];
    // The strict comparison keeps one byte for the NUL: a value of 63 bytes still fits, while one
    // of 64 takes the string path below.
    if (length_i < sizeof text) {
        std::memcpy(text, bytes_i, length_i);
        text[length_i] = '\0';
        value_o = text;
    } else {
        // Long values are rare for a number, and here the string supplies the termination that the
        // local buffer has no room for.
        value_o = OXAString(bytes_i, length_i);
    }
}

template <class T>
bool GetTypedTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, const OXAStringID& name_i, OXAUInt32 index_i,
                          T& value_o, const T& default_i)
{
    // When the host supplies a tag block, it settles the matter alone: a parameter not found there
    // gives the default at once, without asking the host by a call. The parameter is looked up by
    // its identifier, so the name is first turned into one.
    if (const _OXAAPI_TagBlock* block = OXAGlueGetTagBlock(info_i)) {
        const _OXAAPI_TagParameter* parameter =
            OXAGlueFindBlockParameter(*block, OXAGlueParameterNameID(name_i), index_i);
        if (!parameter) {
            value_o = default_i;
            return false;
        }
        // Offsets in the block count from block->text. The length must go along, as the value is
        // bounded by it.
        TakeBlockValue(block->text + parameter->valueOffset, parameter->valueLength, value_o);
        return true;
    }
    OXAGlueCall call(info_i, kOXAServerGetTagParameter);
    // Without a block the host is asked. value_o is written once on either path: with the default
    // here, or with the converted answer below.
    if (!RunTagParameter(call, name_i, index_i)) {
        value_o = default_i;
        return false;
    }
    TakeTagParameter(call, value_o);
    return true;
}

// Reads the parameter as GetTypedTagParameter does and, if it is missing, leaves an error and a
// suggestion with the host for the page's author. The messages are built on the failing path only,
// so a tag that has its parameter pays nothing for them.
template <class T>
bool GetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, const OXAStringID& name_i, OXAUInt32 index_i,
                             T& value_o)
{
    // T() serves as the default, so a missing parameter leaves value_o at 0, false or empty rather
    // than at its former value.
    if (GetTypedTagParameter(info_i, name_i, index_i, value_o, T()))
        return true;
    // The parameter is named in the messages by the identifier's own text.
    const OXAString parameter = name_i.GetString();
    // Brackets and quotes are written as HTML entities, so that a browser shows them as characters
    // and does not take the tag name for markup.
    OXAString error("An &lt;");
    error << OXAGlueGetTag(info_i).GetName() << "&gt; tag was found but it is missing its &quot;" << parameter
          << "&quot; parameter.";
    OXAString suggestion("Check the &lt;");
    suggestion << OXAGlueGetTag(info_i).GetName() << "&gt; tag to see if the &quot;" << parameter
               << "&quot; parameter is missing or misspelled.";
    // The outcome of this call is not looked at: the parameter is missing either way, and false is
    // returned.
    OXAGlueSetErrorInformation(info_i, error, suggestion);
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// The current tag

namespace {

// A module reads the same few parameter names at every tag: their
// identifiers are remembered by their exact bytes, so that a name is hashed
// once per thread rather than at every reading.
constexpr OXAUInt32 kRememberedNameBytes = 24;
// With two 4-byte words and 24 bytes of name, an entry takes 32 bytes, so the table costs each
// thread that uses it 2048 bytes.
constexpr OXAUInt32 kRememberedNames = 64;

// A name and its identifier. The bytes have no closing NUL, as a name may fill all 24; length says
// how many of them count. A length of 0 marks an entry not yet used.
struct RememberedNameID {
    OXAUInt32 length;
    OXAUInt32 id;
    char bytes[kRememberedNameBytes];
};

// Thread-local storage starts out zeroed, so every entry begins as unused. As each thread has its
// own table, reading and writing it needs no lock.
thread_local RememberedNameID ourRememberedNameIDs[kRememberedNames];

// Takes the name up to its first NUL, or all of it if there is none: 5 bytes with a NUL at the
// third place are hashed as 2. Case is ignored in the identifier.
OXAUInt32 CalculateParameterNameID(const char* name_i, OXAUInt32 length_i)
{
    const void* nul = std::memchr(name_i, '\0', length_i);
    const OXAUInt32 length = nul ? static_cast<OXAUInt32>(static_cast<const char*>(nul) - name_i) : length_i;
    return OXAStringID::CalculateID(name_i, length, kOXAIgnoreCase);
}

} // namespace

// Gives the identifier for a parameter name, from this thread's table if the same bytes were asked
// for last in their slot, else by calculating it. Both ways give the same result; the table saves
// only time.
OXAUInt32 OXAGlueParameterNameID(const char* name_i, OXAUInt32 length_i)
{
    // An empty name must not go on: it has no first or last byte to choose a slot by, and its
    // length of 0 would match an unused entry. A name over 24 bytes would not fit into the entry.
    if (length_i == 0 || length_i > kRememberedNameBytes)
        return CalculateParameterNameID(name_i, length_i);
    // A slot by length and end bytes: names that share it only take turns.
    const OXAUInt32 slotIndex = (length_i * 7 + static_cast<unsigned char>(name_i[0]) * 3 +
                                 static_cast<unsigned char>(name_i[length_i - 1])) % kRememberedNames;
    // For "name" the sum is 4 * 7 + 110 * 3 + 101 = 459, and 459 % 64 gives slot 11.
    RememberedNameID& slot = ourRememberedNameIDs[slotIndex];
    // The comparison is by exact bytes although the identifier ignores case: "Name" goes to slot
    // 43 and "name" to slot 11, each holding the same identifier. A mere difference in case thus
    // costs a second calculation but can't give a wrong answer.
    if (slot.length == length_i && std::memcmp(slot.bytes, name_i, length_i) == 0)
        return slot.id;
    // Replaces whatever name held the slot. The entry keeps the full length, also when the
    // calculation stopped at a NUL, because the comparison above is made with the full length.
    slot.id = CalculateParameterNameID(name_i, length_i);
    std::memcpy(slot.bytes, name_i, length_i);
    slot.length = length_i;
    return slot.id;
}

OXATag OXAGlueGetTag(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXATag(OXAGlueGetTagName(info_i));
}

OXAString OXAGlueGetTagName(_OXAAPI_ModuleProcessingInfo* info_i)
{
    // The name is copied out of the block, so the result does not depend on the block's lifetime.
    if (const _OXAAPI_TagBlock* block = OXAGlueGetTagBlock(info_i))
        return OXAString(block->text + block->nameOffset, block->nameLength);
    return OXAGlueCall::GetAnswer(info_i, kOXAServerGetTag, kNameSize);
}

// Returns the text between the tag's ends, from the block or from the host, and an empty string on
// failure. The host is called at most twice: once with the starting size and, if that was too
// small, once more with the size it asked for.
OXAString OXAGlueGetTagBody(_OXAAPI_ModuleProcessingInfo* info_i)
{
    if (const _OXAAPI_TagBlock* block = OXAGlueGetTagBlock(info_i))
        return OXAString(block->text + block->bodyOffset, block->bodyLength);
    // The host writes the body straight into the result's own storage.
    OXAString body;
    // The size goes both ways: it tells the host how much room there is, and comes back as the
    // length written or, if the room was too small, as the size needed.
    OXAUInt32 size = kTagBodySize;
    char* storage = body.GetBuffer(size);
    OXAAPI_Status status = info_i->OXAServerSupportFunction(info_i->connID_i, kOXAServerGetTagBody, storage, &size,
                                                            nullptr, nullptr, nullptr);
    if (status == kOXAStatusBufferTooSmall) {
        // The first buffer is given back as empty before a larger one is asked for. The old
        // storage pointer must not be used after that, which is why storage is set anew.
        body.ReleaseBuffer(0);
        OXAUInt32 needed = size;
        storage = body.GetBuffer(needed);
        // Reset to the new room, since the host reads it again on the second call. If that is also
        // refused as too small, there is no third try and the body stays empty.
        size = needed;
        status = info_i->OXAServerSupportFunction(info_i->connID_i, kOXAServerGetTagBody, storage, &size, nullptr,
                                                  nullptr, nullptr);
    }
    // The storage holds at least the size offered; never take more than that.
    OXAUInt32 offered = body.GetCapacity() - 1;
    // Sets the string's final length, which has to happen on every path once GetBuffer was called.
    // With a capacity of 128, offered is 127, so a reported size of 200 is held to 127 and one of
    // 40 is taken as it is. Any status but success gives length 0.
    body.ReleaseBuffer(status == kOXAStatusSuccess ? static_cast<OXASInt32>(size < offered ? size : offered) : 0);
    return body;
}

unsigned int OXAGlueGetTagParameterCount(_OXAAPI_ModuleProcessingInfo* info_i)
{
    // The count and the pairs read by index both come from the block when there is one, so an
    // index below this count is valid there.
    if (const _OXAAPI_TagBlock* block = OXAGlueGetTagBlock(info_i))
        return block->parameterCount;
    return OXAGlueCall::GetWord(info_i, kOXAServerGetTagParameterCount);
}

namespace {

// The name and value texts of the parameter at index_i: from the block, or
// by the host's pair answer.
bool GetParameterPair(_OXAAPI_ModuleProcessingInfo* info_i, OXAUInt32 index_i, OXAString& name_o,
                      OXAString& value_o)
{
    if (const _OXAAPI_TagBlock* block = OXAGlueGetTagBlock(info_i)) {
        // Indexes start at 0: with 3 parameters, 0 to 2 are accepted. The check must come before
        // the array is touched.
        if (index_i >= block->parameterCount)
            return false;
        const _OXAAPI_TagParameter& parameter = block->parameters[index_i];
        name_o.Assign(block->text + parameter.nameOffset, parameter.nameLength);
        value_o.Assign(block->text + parameter.valueOffset, parameter.valueLength);
        return true;
    }
    return OXAGlueCall::GetPairAnswer(info_i, kOXAServerGetTagParameterByIndex, index_i, kNameSize, name_o, value_o);
}

} // namespace

// Reads into local strings first, so that a failed lookup leaves both of the caller's variables
// unchanged.
bool OXAGlueGetTagParameterByIndex(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& index_i,
                                   OXAStringID& name_o, OXAString& value_o)
{
    OXAString name;
    OXAString value;
    if (!GetParameterPair(info_i, index_i, name, value))
        return false;
    // The name becomes an identifier that ignores case, while the value keeps its text as it was
    // written.
    name_o = OXAStringID(name, kOXAIgnoreCase);
    value_o = value;
    return true;
}

bool OXAGlueGetTagParameterByIndex(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& index_i,
                                   OXAStringID& name_o, OXAStringID& value_o)
{
    OXAString name;
    OXAString value;
    if (!GetParameterPair(info_i, index_i, name, value))
        return false;
    name_o = OXAStringID(name, kOXAIgnoreCase);
    // In this overload the value is an identifier too, so its comparisons ignore case just as
    // those of the name do.
    value_o = OXAStringID(value, kOXAIgnoreCase);
    return true;
}

bool OXAGlueGetTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                            unsigned int const& index_i, OXAString& value_o, OXAString const& default_i)
{
    // The type of value_o picks the reading; this and the overloads below differ in nothing else.
    // index_i chooses among parameters of the same name, and value_o gets default_i if that
    // occurrence does not exist.
    return GetTypedTagParameter(info_i, name_i, index_i, value_o, default_i);
}

bool OXAGlueGetTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                            unsigned int const& index_i, OXAStringID& value_o, OXAStringID const& default_i)
{
    return GetTypedTagParameter(info_i, name_i, index_i, value_o, default_i);
}

bool OXAGlueGetTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                            unsigned int const& index_i, bool& value_o, bool const& default_i)
{
    return GetTypedTagParameter(info_i, name_i, index_i, value_o, default_i);
}

bool OXAGlueGetTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                            unsigned int const& index_i, OXANumber& value_o, OXANumber const& default_i)
{
    // A number is read up to the first NUL on both routes, so block and host call agree on the
    // same text.
    return GetTypedTagParameter(info_i, name_i, index_i, value_o, default_i);
}

bool OXAGlueGetTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                            unsigned int const& index_i, double& value_o, double const& default_i)
{
    return GetTypedTagParameter(info_i, name_i, index_i, value_o, default_i);
}

bool OXAGlueGetTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                            unsigned int const& index_i, int& value_o, int const& default_i)
{
    return GetTypedTagParameter(info_i, name_i, index_i, value_o, default_i);
}

bool OXAGlueGetTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                            unsigned int const& index_i, unsigned int& value_o, unsigned int const& default_i)
{
    return GetTypedTagParameter(info_i, name_i, index_i, value_o, default_i);
}

bool OXAGlueGetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                                    unsigned int const& index_i, OXAString& value_o)
{
    // The required variants take no default: a missing parameter gives false, an empty or zero
    // value, and an error already set with the host. The caller needs only to stop.
    return GetRequiredTagParameter(info_i, name_i, index_i, value_o);
}

bool OXAGlueGetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                                    unsigned int const& index_i, OXAStringID& value_o)
{
    return GetRequiredTagParameter(info_i, name_i, index_i, value_o);
}

bool OXAGlueGetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                                    unsigned int const& index_i, bool& value_o)
{
    return GetRequiredTagParameter(info_i, name_i, index_i, value_o);
}

bool OXAGlueGetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                                    unsigned int const& index_i, OXANumber& value_o)
{
    return GetRequiredTagParameter(info_i, name_i, index_i, value_o);
}

bool OXAGlueGetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                                    unsigned int const& index_i, double& value_o)
{
    return GetRequiredTagParameter(info_i, name_i, index_i, value_o);
}

bool OXAGlueGetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                                    unsigned int const& index_i, int& value_o)
{
    return GetRequiredTagParameter(info_i, name_i, index_i, value_o);
}

bool OXAGlueGetRequiredTagParameter(_OXAAPI_ModuleProcessingInfo* info_i, OXAStringID const& name_i,
                                    unsigned int const& index_i, unsigned int& value_o)
{
    return GetRequiredTagParameter(info_i, name_i, index_i, value_o);
}

bool OXAGlueSetErrorInformation(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& errorText_i,
                                OXAString const& suggestionText_i)
{
    // The error is the first text and the suggestion the second; GetRequiredTagParameter relies on
    // this order.
    return OXAGlueCall::SendTexts(info_i, kOXAServerSetErrorInformation, &errorText_i, &suggestionText_i);
}

// ---------------------------------------------------------------------------
// The page

unsigned int OXAGlueGetPageID(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAGlueCall::GetWord(info_i, kOXAServerGetPageID);
}

unsigned int OXAGlueGetPageVariableCount(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAGlueCall::GetWord(info_i, kOXAServerGetPageVariableCount);
}

bool OXAGlueGetPageVariableByIndex(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& index_i,
                                   OXAString& name_o, OXAString& value_o)
{
    // The page's variables are asked of the host each time; the tag block is not consulted for
    // them.
    return OXAGlueCall::GetPairAnswer(info_i, kOXAServerGetPageVariableByIndex, index_i, kNameSize, name_o, value_o);
}

bool OXAGlueGetPageVariable(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i, OXAString& value_o,
                            OXAString const& default_i)
{
    if (OXAGlueCall::GetNamedAnswer(info_i, kOXAServerGetPageVariable, name_i, nullptr, kNameSize, value_o))
        return true;
    // As with preferences, the default is stored only once the lookup has failed, so value_o is
    // set on both paths.
    value_o = default_i;
    return false;
}

bool OXAGlueSetPageVariable(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i,
                            OXAString const& value_i)
{
    return OXAGlueCall::SendTexts(info_i, kOXAServerSetPageVariable, &name_i, &value_i);
}

bool OXAGlueWriteToServer(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& text_i)
{
    // Nothing to write counts as success, and the host is not called.
    if (text_i.IsEmpty())
        return true;
    OXAGlueCall call(info_i, kOXAServerWriteToServer);
    // The length leaves out the closing NUL, unlike that of a parameter name, because these bytes
    // are output and the NUL would end up in the page.
    call.SetInputBytes(1, text_i.GetCStringAccess(), text_i.GetLength());
    return call.Run() == kOXAStatusSuccess;
}

// ---------------------------------------------------------------------------
// The request

unsigned int OXAGlueGetPostArgumentCount(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAGlueCall::GetWord(info_i, kOXAServerGetPostArgumentCount);
}

bool OXAGlueGetPostArgumentByIndex(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& index_i,
                                   OXAString& name_o, OXAString& value_o)
{
    return OXAGlueCall::GetPairAnswer(info_i, kOXAServerGetPostArgumentByIndex, index_i, kNameSize, name_o, value_o);
}

bool OXAGlueGetPostArgument(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i,
                            unsigned int const& index_i, OXAString& value_o, OXAString const& default_i)
{
    // The lookup takes the occurrence by address, so it gets a copy rather than the caller's
    // variable. Index 0 asks for the first argument of that name.
    OXAUInt32 occurrence = index_i;
    if (OXAGlueCall::GetNamedAnswer(info_i, kOXAServerGetPostArgument, name_i, &occurrence, kNameSize, value_o))
        return true;
    value_o = default_i;
    return false;
}

unsigned int OXAGlueGetPathArgumentCount(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAGlueCall::GetWord(info_i, kOXAServerGetPathArgumentCount);
}

bool OXAGlueGetPathArgumentByIndex(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& index_i,
                                   OXAString& name_o, OXAString& value_o)
{
    return OXAGlueCall::GetPairAnswer(info_i, kOXAServerGetPathArgumentByIndex, index_i, kNameSize, name_o, value_o);
}

bool OXAGlueGetPathArgument(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i,
                            unsigned int const& index_i, OXAString& value_o, OXAString const& default_i)
{
    // A copy for the same reason as with post arguments.
    OXAUInt32 occurrence = index_i;
    if (OXAGlueCall::GetNamedAnswer(info_i, kOXAServerGetPathArgument, name_i, &occurrence, kNameSize, value_o))
        return true;
    value_o = default_i;
    return false;
}

OXAString OXAGlueGetCookie(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i)
{
    OXAString value;
    // The result of the lookup is not passed on, so a caller can't tell a failed lookup from an
    // empty cookie.
    OXAGlueCall::GetNamedAnswer(info_i, kOXAServerGetCookie, name_i, nullptr, kNameSize, value);
    return value;
}

OXAString OXAGlueGetCGIEnvironmentVariable(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i)
{
    OXAString value;
    // Here too the caller receives the text alone, without word of whether the variable was found.
    OXAGlueCall::GetNamedAnswer(info_i, kOXAServerGetCGIEnvironmentVariable, name_i, nullptr, kNameSize, value);
    return value;
}

OXAString OXAGlueGetVirtualHost(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAGlueCall::GetAnswer(info_i, kOXAServerGetVirtualHost, kNameSize);
}

OXAStringID OXAGlueGetActionName(_OXAAPI_ModuleProcessingInfo* info_i)
{
    OXAGlueCall call(info_i, kOXAServerGetActionName);
    // The name is answered in the first slot, not in the second as for a tag parameter; GetText
    // below has to use the same number.
    call.SetOutputBuffer(1, kActionNameSize);
    if (call.Run() != kOXAStatusSuccess)
        return OXAStringID();
    return OXAStringID(call.GetText(1), kOXAIgnoreCase);
}

// ---------------------------------------------------------------------------
// The response

bool OXAGlueSetHTTPResponseStatus(_OXAAPI_ModuleProcessingInfo* info_i, OXAHTTPResponse::StatusCode code_i,
                                  OXAString const& reasonText_i)
{
    // The host knows these four codes by their text.
    const char* number = "200";
    if (code_i == 401)
        number = "401";
    else if (code_i == 404)
        number = "404";
    else if (code_i == 302)
        number = "302";
    // Zeroed because all 16 bytes are sent, not just the digits: "404" fills 3 of them, and the
    // other 13 must not carry leftover stack contents.
    char statusText[kStatusTextSize] = {};
    OXAString(number).GetCString(statusText, kStatusTextSize);
    OXAGlueCall call(info_i, kOXAServerSetHTTPResponseStatus);
    call.SetInputBytes(1, statusText, kStatusTextSize);
    // The reason goes in the second slot, next to the code in the first.
    call.SetInputText(2, reasonText_i);
    return call.Run() == kOXAStatusSuccess;
}

bool OXAGlueSetHTTPResponseHeader(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i,
                                  OXAString const& value_i)
{
    return OXAGlueCall::SendTexts(info_i, kOXAServerSetHTTPResponseHeader, &name_i, &value_i);
}

bool OXAGlueSetHTTPResponseURI(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& uri_i)
{
    return OXAGlueCall::SendTexts(info_i, kOXAServerSetHTTPResponseURI, &uri_i, nullptr);
}

// ---------------------------------------------------------------------------
// Paths and folders

OXAString OXAGlueGetURLPath(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAGlueCall::GetAnswer(info_i, kOXAServerGetURLPath, kPathSize);
}

OXAString OXAGlueGetURLParentFolderPath(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAGlueCall::GetAnswer(info_i, kOXAServerGetURLParentFolderPath, kPathSize);
}

OXAString OXAGlueGetVirtualRootPath(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAGlueCall::GetAnswer(info_i, kOXAServerGetVirtualRootPath, kPathSize);
}

OXAString OXAGlueMapURLToPhysicalPath(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& urlPath_i)
{
    OXAGlueCall call(info_i, kOXAServerMapURLToPhysicalPath);
    // The URL path goes in and the physical path comes back in the same slot, so it is read again
    // from slot 1. A failed call gives an empty string.
    call.SetInOutBuffer(1, urlPath_i);
    if (call.Run() != kOXAStatusSuccess)
        return OXAString();
    return call.GetText(1);
}

bool OXAGlueVerifyRegionContainsFile(_OXAAPI_ModuleProcessingInfo* info_i, OXAString& path_io)
{
    OXAGlueCall call(info_i, kOXAServerVerifyRegionContainsFile);
    call.SetInOutBuffer(1, path_io);
    if (call.Run() != kOXAStatusSuccess)
        return false;
    // path_io takes the host's answer, which may be spelled differently from what was passed in.
    // It is left alone when the call fails.
    path_io = call.GetText(1);
    return true;
}

OXAString OXAGlueGetRegionDataFolderPath(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& folderName_i)
{
    OXAGlueCall call(info_i, kOXAServerGetRegionDataFolderPath);
    // A name of 256 bytes or more gets a buffer of its own size, never a cut.
    call.SetInOutBuffer(1, folderName_i, kDataFolderNameSize);
    if (call.Run() != kOXAStatusSuccess)
        return OXAString();
    return call.GetText(1);
}
