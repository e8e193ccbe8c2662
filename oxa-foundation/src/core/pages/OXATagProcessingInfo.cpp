/*
 * Gives a tag's handler access to the tag being processed and to the page around it. The tag's
 * name, body and parameters are kept as offsets and lengths into one tag text, and the text is
 * copied out only when a handler asks for it. There are two families of reads: one fills caller
 * buffers and reports a status, the other fills strings, identifiers, booleans or numbers and
 * returns whether the parameter was there. Both go through the same parameter list, which is
 * searched by case-insensitive identifier. Page variables, response settings, arguments and
 * folders are passed on to the web page processor, so tags on one page work on shared state.
 */
#include "OXATagProcessingInfo.h"

#include "OXAModuleAPI.h"
#include "OXATagTokenizer.h"
#include "OXAWebPageProcessor.h"

#include <cstring>

OXATagProcessingInfo::OXATagProcessingInfo(OXACore& core_i, OXAWebPageProcessor& webPageProcessor_i,
                                           OXADomainPreferences& domain_i, OXARegionPreferences& region_i)
    : myCore(core_i), myWebPageProcessor(webPageProcessor_i), myDomainPreferences(domain_i),
      myRegionPreferences(region_i)
{
}

OXATagProcessingInfo::~OXATagProcessingInfo() = default;

// Stands for "no tag" and is shared by all instances; ResetNameAndErrorTexts compares with it and
// assigns from it.
const OXATag OXATagProcessingInfo::ourNoTag;

void OXATagProcessingInfo::ResetNameAndErrorTexts()
{
    // The comparison saves an assignment when the tag is already cleared.
    if (myTag != ourNoTag)
        myTag = ourNoTag;
    myErrorTexts.reset();
}

// Turns a borrowed view of the tag text into an owned copy. The copy has to be taken before the
// pointer is cleared. Parameters, name and body are stored as offsets, so they remain correct
// although the bytes now live elsewhere.
void OXATagProcessingInfo::MakeTagTextOwned() const
{
    myTagText.Assign(myTagView, myTagViewLength);
    myTagView = nullptr;
}

// Parameters ------------------------------------------------------------------

void OXATagProcessingInfo::ParameterList::Add(OXAUInt32 id_i, const OXATagParameterInfo& place_i)
{
    const Entry entry{id_i, place_i.myNameOffset, place_i.myNameLength, place_i.myValueOffset,
                      place_i.myValueLength};
    // A shared list is only borrowed, so the first addition copies its entries into this object's
    // own storage and leaves the shared array untouched.
    if (myShared != nullptr) {
        const Entry* const shared = myShared;
        const OXAUInt32 count = myCount;
        // Cleared before the loop so that the nested calls see an ordinary empty list. With
        // myShared still set, each of them would start the copying again.
        myShared = nullptr;
        myCount = 0;
        for (OXAUInt32 index = 0; index < count; ++index)
            Add(shared[index].id, OXATagParameterInfo(shared[index].nameOffset, shared[index].nameLength,
                                                      shared[index].valueOffset, shared[index].valueLength));
    }
    // Short lists stay inside the object and need no allocation.
    if (myCount < kInPlaceParameters) {
        myInPlace[myCount] = entry;
    } else {
        // At the first entry that doesn't fit, the in-place ones move over too, so myMore holds
        // the whole list and not just the overflow. assign also discards anything left there from
        // earlier use.
        if (myCount == kInPlaceParameters)
            myMore.assign(myInPlace, myInPlace + kInPlaceParameters);
        myMore.push_back(entry);
    }
    // Raised last: if the vector can't grow and throws, the count still describes the entries that
    // were there before.
    ++myCount;
}

// Occurrences count from zero. With the identifiers A, B, A and occurrence 1, the first A lowers
// the counter to 0, B is passed over, and the second A is returned. Null means there are too few
// matches.
const OXATagProcessingInfo::ParameterList::Entry* OXATagProcessingInfo::ParameterList::Find(
    OXAUInt32 id_i, OXAUInt32 occurrence_i) const
{
    for (OXAUInt32 i = 0; i < myCount; ++i) {
        const Entry* entry = At(i);
        // The order of the two tests matters: the counter goes down only when the identifier
        // matches, so other parameters aren't counted.
        if (entry->id == id_i && occurrence_i-- == 0)
            return entry;
    }
    return nullptr;
}

namespace {

OXATagParameterInfo GetPlace(const OXATagProcessingInfo::ParameterList::Entry& entry_i)
{
    return OXATagParameterInfo(entry_i.nameOffset, entry_i.nameLength, entry_i.valueOffset, entry_i.valueLength);
}

} // namespace

// Fills in what a step handler needs for its output. Joining is refused while tracing and for an
// empty body. The block receives a pointer to this object's counter, so the object must stay in
// place for as long as the block is in use.
void OXATagProcessingInfo::FillStepFields(_OXAAPI_TagBlock& block_o, bool tracing_i)
{
    // Copies of a body that reads alone, written one after another, read as
    // each would alone before its next step's tag: only then can the steps'
    // outputs be joined without changing what the page does with them.
    const bool mayJoin = myStepsMayJoin && !tracing_i && myTagBodyLength > 0 &&
                         OXATagTokenizer::ReadsAlone(GetTagBytes() + myTagBodyOffset,
                                                     myTagBodyLength);
    block_o.stepsMayJoin = mayJoin ? 1 : 0;
    block_o.outputRoom = myOutputRoom;
    // Set back to zero before the pointer is handed out, so a count from an earlier step isn't
    // taken for this one.
    myOutputCounted = 0;
    block_o.outputCounted = &myOutputCounted;
}

// Buffer operations -----------------------------------------------------------

template <class Size>
OXAAPI_Status OXATagProcessingInfo::CopyRange(OXAUInt32 offset_i, OXAUInt32 length_i, void* buffer_o,
                                              Size* size_io) const
{
    // The size is the buffer's capacity on the way in, including the closing zero byte. On success
    // it comes back as the length without that byte. For a value of 5 bytes, a size of 5 fails and
    // is set to 6; a retry with 6 copies the value and sets the size to 5.
    if (!buffer_o || !size_io)
        return kOXAStatusInvalidPointer;
    if (*size_io < static_cast<Size>(length_i) + 1) {
        *size_io = static_cast<Size>(length_i) + 1;
        // Nothing has been written to the buffer at this point; only the size has changed, to what
        // a retry needs.
        return kOXAStatusBufferTooSmall;
    }
    // An empty range skips the copy, so the source pointer isn't used when there is nothing to
    // read. The buffer still gets its closing zero byte.
    if (length_i)
        std::memcpy(buffer_o, GetTagBytes() + offset_i, length_i);
    static_cast<char*>(buffer_o)[length_i] = '\0';
    *size_io = length_i;
    return kOXAStatusSuccess;
}

// Reads a name and its value by position, for handlers that walk through the parameters. An index
// without an entry gives kOXAStatusNotFound, which can end such a loop.
template <class Size>
OXAAPI_Status OXATagProcessingInfo::GetTagParameterAt(unsigned int index_i, void* nameBuffer_o, Size* nameSize_io,
                                                      void* valueBuffer_o, Size* valueSize_io) const
{
    if (!nameBuffer_o || !nameSize_io || !valueBuffer_o || !valueSize_io)
        return kOXAStatusInvalidPointer;
    const ParameterList::Entry* entry = myTagParameterList.At(index_i);
    if (!entry)
        return kOXAStatusNotFound;
    // Both or neither: a caller retrying with bigger buffers gets a pair.
    if (*nameSize_io < static_cast<Size>(entry->nameLength) + 1 ||
        *valueSize_io < static_cast<Size>(entry->valueLength) + 1) {
        *nameSize_io = static_cast<Size>(entry->nameLength) + 1;
        *valueSize_io = static_cast<Size>(entry->valueLength) + 1;
        // Both sizes are replaced even if just one was too small. For a name of 3 bytes and a
        // value of 10, capacities of 8 and 8 become 4 and 11.
        return kOXAStatusBufferTooSmall;
    }
    // The status can be ignored: the pointers and both sizes were checked above, so this copy
    // can't fail.
    CopyRange(entry->nameOffset, entry->nameLength, nameBuffer_o, nameSize_io);
    return CopyRange(entry->valueOffset, entry->valueLength, valueBuffer_o, valueSize_io);
}

// Accepts the result of ParameterList::Find as it is, null included, so callers don't test it
// themselves. Bad pointers are reported ahead of a missing parameter.
template <class Size>
OXAAPI_Status OXATagProcessingInfo::CopyValue(const ParameterList::Entry* entry_i, void* buffer_o,
                                              Size* size_io) const
{
    if (!buffer_o || !size_io)
        return kOXAStatusInvalidPointer;
    if (!entry_i)
        return kOXAStatusNotFound;
    return CopyRange(entry_i->valueOffset, entry_i->valueLength, buffer_o, size_io);
}

// The buffer reads come in pairs because unsigned int and unsigned long are distinct types in C++,
// even where they have the same width, and a pointer to one can't be passed for the other.
OXAAPI_Status OXATagProcessingInfo::GetTag(void* buffer_o, unsigned int* size_io) const
{
    return CopyRange(myTagNameOffset, myTagNameLength, buffer_o, size_io);
}

OXAAPI_Status OXATagProcessingInfo::GetTag(void* buffer_o, unsigned long* size_io) const
{
    return CopyRange(myTagNameOffset, myTagNameLength, buffer_o, size_io);
}

// A tag with an empty body succeeds with an empty string and a size of 0, provided there is room
// for the closing zero byte.
OXAAPI_Status OXATagProcessingInfo::GetTagBody(void* buffer_o, unsigned int* size_io) const
{
    return CopyRange(myTagBodyOffset, myTagBodyLength, buffer_o, size_io);
}

OXAAPI_Status OXATagProcessingInfo::GetTagBody(void* buffer_o, unsigned long* size_io) const
{
    return CopyRange(myTagBodyOffset, myTagBodyLength, buffer_o, size_io);
}

template <class Size>
OXAAPI_Status OXATagProcessingInfo::GetTagParameterNamed(const OXAStringID& name_i, unsigned int occurrence_i,
                                                         void* buffer_o, Size* size_io) const
{
    // Tested before the identifier is worked out, so a call with bad pointers costs no search.
    if (!buffer_o || !size_io)
        return kOXAStatusInvalidPointer;
    const OXAUInt32 id = OXAStringID::CalculateID(name_i.GetCStringAccess(), name_i.GetStringLength(), kOXAIgnoreCase);
    return CopyValue(myTagParameterList.Find(id, occurrence_i), buffer_o, size_io);
}

// Skips the calculation from a name, so id_i must be the identifier that OXAStringID::CalculateID
// gives with kOXAIgnoreCase. One calculated with regard to case could miss the parameter.
OXAAPI_Status OXATagProcessingInfo::GetTagParameterByID(OXAUInt32 id_i, unsigned int occurrence_i, void* buffer_o,
                                                        unsigned int* size_io) const
{
    return CopyValue(myTagParameterList.Find(id_i, occurrence_i), buffer_o, size_io);
}

OXAAPI_Status OXATagProcessingInfo::GetTagParameter(const OXAStringID& name_i, const unsigned int& occurrence_i,
                                                    void* buffer_o, unsigned int* size_io) const
{
    return GetTagParameterNamed(name_i, occurrence_i, buffer_o, size_io);
}

OXAAPI_Status OXATagProcessingInfo::GetTagParameter(const OXAStringID& name_i, const unsigned int& occurrence_i,
                                                    void* buffer_o, unsigned long* size_io) const
{
    return GetTagParameterNamed(name_i, occurrence_i, buffer_o, size_io);
}

OXAAPI_Status OXATagProcessingInfo::GetTagParameter(unsigned int index_i, void* nameBuffer_o,
                                                    unsigned int* nameSize_io, void* valueBuffer_o,
                                                    unsigned int* valueSize_io) const
{
    return GetTagParameterAt(index_i, nameBuffer_o, nameSize_io, valueBuffer_o, valueSize_io);
}

OXAAPI_Status OXATagProcessingInfo::GetTagParameter(unsigned int index_i, void* nameBuffer_o,
                                                    unsigned long* nameSize_io, void* valueBuffer_o,
                                                    unsigned long* valueSize_io) const
{
    return GetTagParameterAt(index_i, nameBuffer_o, nameSize_io, valueBuffer_o, valueSize_io);
}

// Text operations -------------------------------------------------------------

bool OXATagProcessingInfo::FindParameter(const OXAStringID& name_i, unsigned int occurrence_i,
                                         OXATagParameterInfo& parameter_o) const
{
    // Names are compared by their case-insensitive identifiers, whatever
    // options the caller built its identifier with.
    const OXAUInt32 id = OXAStringID::CalculateID(name_i.GetCStringAccess(), name_i.GetStringLength(), kOXAIgnoreCase);
    // parameter_o is written only when an entry is found; a caller that ignores the result would
    // use whatever it held before.
    const ParameterList::Entry* entry = myTagParameterList.Find(id, occurrence_i);
    if (!entry)
        return false;
    parameter_o = GetPlace(*entry);
    return true;
}

// The place is only an offset and a length and says nothing about which tag it came from. It must
// be used while the tag it was found in is still the current one.
OXAString OXATagProcessingInfo::GetParameterValueText(const OXATagParameterInfo& parameter_i) const
{
    return GetTagText().GetSubstring(parameter_i.myValueOffset, parameter_i.myValueLength);
}

OXAString OXATagProcessingInfo::GetParameterNameText(const OXATagParameterInfo& parameter_i) const
{
    return GetTagText().GetSubstring(parameter_i.myNameOffset, parameter_i.myNameLength);
}

// Unlike the buffer reads, this needs no size from the caller. value_o keeps its old content when
// the parameter is missing.
bool OXATagProcessingInfo::GetTagParameter(const OXAStringID& name_i, unsigned int occurrence_i,
                                           OXAString& value_o) const
{
    OXATagParameterInfo parameter;
    if (!FindParameter(name_i, occurrence_i, parameter))
        return false;
    value_o = GetParameterValueText(parameter);
    return true;
}

// The default is for a missing parameter only. One that is present with an empty value returns
// true and gives the empty string. False means the default was used, not that value_o is unset.
bool OXATagProcessingInfo::GetTagParameter(const OXAStringID& name_i, OXAString& value_o,
                                           const OXAString& default_i) const
{
    if (GetTagParameter(name_i, 0, value_o))
        return true;
    value_o = default_i;
    return false;
}

bool OXATagProcessingInfo::GetTagParameter(const OXAStringID& name_i, OXAString& value_o) const
{
    return GetTagParameter(name_i, 0, value_o);
}

bool OXATagProcessingInfo::GetTagParameter(unsigned int index_i, OXAStringID& name_o, OXAString& value_o) const
{
    const ParameterList::Entry* entry = myTagParameterList.At(index_i);
    if (!entry)
        return false;
    const OXATagParameterInfo place = GetPlace(*entry);
    // Built from the name as written in the tag, so the caller gets its text as well as an
    // identifier that ignores case.
    name_o = OXAStringID(GetParameterNameText(place), kOXAIgnoreCase);
    value_o = GetParameterValueText(place);
    return true;
}

namespace {

// The typed reads: the value text, converted.
OXAStringID ToStringID(const OXAString& text_i)
{
    return OXAStringID(text_i, kOXAIgnoreCase);
}

// Which texts count as true is decided by OXAString's own conversion to bool; nothing is added
// here.
bool ToBool(const OXAString& text_i)
{
    return static_cast<bool>(text_i);
}

OXANumber ToNumber(const OXAString& text_i)
{
    return OXANumber(text_i);
}

// Fetches the text and converts it. The local is an OXAString, so the call picks the plain text
// overload and doesn't come back to the typed ones. The result says only that the parameter was
// present: text that converts badly still returns true with whatever the converter made of it.
template <class T, class Convert>
bool ReadConverted(const OXATagProcessingInfo& info_i, const OXAStringID& name_i, unsigned int occurrence_i,
                   T& value_o, Convert convert_i)
{
    OXAString text;
    if (!info_i.GetTagParameter(name_i, occurrence_i, text))
        return false;
    value_o = convert_i(text);
    return true;
}

// Reads the first occurrence. The default replaces a missing parameter, not one whose text doesn't
// suit the type.
template <class T, class Convert>
bool ReadConvertedOrDefault(const OXATagProcessingInfo& info_i, const OXAStringID& name_i, T& value_o,
                            const T& default_i, Convert convert_i)
{
    if (ReadConverted(info_i, name_i, 0, value_o, convert_i))
        return true;
    value_o = default_i;
    return false;
}

// The position decides, so name_o tells the caller which parameter was converted. value_o is
// unchanged if there is none at that index.
template <class T, class Convert>
bool ReadConvertedAt(const OXATagProcessingInfo& info_i, unsigned int index_i, OXAStringID& name_o, T& value_o,
                     Convert convert_i)
{
    OXAString text;
    if (!info_i.GetTagParameter(index_i, name_o, text))
        return false;
    value_o = convert_i(text);
    return true;
}

} // namespace

bool OXATagProcessingInfo::GetTagParameter(const OXAStringID& name_i, unsigned int occurrence_i,
                                           OXAStringID& value_o) const
{
    return ReadConverted(*this, name_i, occurrence_i, value_o, ToStringID);
}

// The type of value_o selects the conversion, here to an identifier that ignores case, so values
// such as "Yes" and "YES" compare as equal.
bool OXATagProcessingInfo::GetTagParameter(const OXAStringID& name_i, OXAStringID& value_o,
                                           const OXAStringID& default_i) const
{
    return ReadConvertedOrDefault(*this, name_i, value_o, default_i, ToStringID);
}

bool OXATagProcessingInfo::GetTagParameter(unsigned int index_i, OXAStringID& name_o, OXAStringID& value_o) const
{
    return ReadConvertedAt(*this, index_i, name_o, value_o, ToStringID);
}

bool OXATagProcessingInfo::GetTagParameter(const OXAStringID& name_i, unsigned int occurrence_i,
                                           bool& value_o) const
{
    return ReadConverted(*this, name_i, occurrence_i, value_o, ToBool);
}

// A caller can tell "set to false" from "not given": the first returns true with value_o false,
// the second returns false with the default.
bool OXATagProcessingInfo::GetTagParameter(const OXAStringID& name_i, bool& value_o, const bool& default_i) const
{
    return ReadConvertedOrDefault(*this, name_i, value_o, default_i, ToBool);
}

bool OXATagProcessingInfo::GetTagParameter(unsigned int index_i, OXAStringID& name_o, bool& value_o) const
{
    return ReadConvertedAt(*this, index_i, name_o, value_o, ToBool);
}

bool OXATagProcessingInfo::GetTagParameter(const OXAStringID& name_i, unsigned int occurrence_i,
                                           OXANumber& value_o) const
{
    return ReadConverted(*this, name_i, occurrence_i, value_o, ToNumber);
}

// The returned flag doesn't vouch for the number itself, since any text present is handed to
// OXANumber's constructor.
bool OXATagProcessingInfo::GetTagParameter(const OXAStringID& name_i, OXANumber& value_o,
                                           const OXANumber& default_i) const
{
    return ReadConvertedOrDefault(*this, name_i, value_o, default_i, ToNumber);
}

bool OXATagProcessingInfo::GetTagParameter(unsigned int index_i, OXAStringID& name_o, OXANumber& value_o) const
{
    return ReadConvertedAt(*this, index_i, name_o, value_o, ToNumber);
}

// The texts are allocated on first use, so a tag without an error carries no storage for them. A
// second call replaces both texts, and ResetNameAndErrorTexts drops them before another tag can
// inherit them.
void OXATagProcessingInfo::SetErrorInformation(const OXAString& explanation_i, const OXAString& correctiveAction_i)
{
    if (!myErrorTexts)
        myErrorTexts = std::make_unique<ErrorTexts>();
    myErrorTexts->explanation = explanation_i;
    myErrorTexts->correctiveAction = correctiveAction_i;
}

// Variables ---------------------------------------------------------------------

OXAUInt16 OXATagProcessingInfo::GetVariableCount(VariableScope scope_i) const
{
    // Only the page scope has variables here. Other scopes count as empty, which agrees with the
    // lookups below returning false for them.
    return scope_i == kPageScope ? myWebPageProcessor.GetPageVariableCount() : 0;
}

// The scope is tested first, so for other scopes the page processor isn't called and the result is
// false.
bool OXATagProcessingInfo::SetVariable(VariableScope scope_i, const OXAString& name_i, const OXAString& value_i)
{
    return scope_i == kPageScope && myWebPageProcessor.SetPageVariable(name_i, value_i, 0);
}

bool OXATagProcessingInfo::GetVariable(VariableScope scope_i, unsigned short index_i, OXAString& name_o,
                                       OXAString& value_o) const
{
    if (scope_i != kPageScope) {
        // Clears the value so a caller that ignores the result doesn't go on with old text. name_o
        // is left as it was.
        value_o.Empty();
        return false;
    }
    return myWebPageProcessor.GetPageVariable(index_i, name_o, value_o);
}

bool OXATagProcessingInfo::GetVariable(VariableScope scope_i, const OXAString& name_i, OXAString& value_o) const
{
    if (scope_i != kPageScope) {
        value_o.Empty();
        return false;
    }
    return myWebPageProcessor.GetPageVariable(name_i, value_o);
}

// Takes the name as bytes with a length, so a piece of a larger text can be used without first
// making a string of it.
bool OXATagProcessingInfo::SetPageVariable(const char* name_i, OXAUInt32 nameLength_i, const OXAString& value_i)
{
    return myWebPageProcessor.SetPageVariable(name_i, nameLength_i, value_i, 0);
}

bool OXATagProcessingInfo::SetPageVariable(const char* name_i, OXAUInt32 nameLength_i, const char* value_i,
                                           OXAUInt32 valueLength_i)
{
    return myWebPageProcessor.SetPageVariable(name_i, nameLength_i, value_i, valueLength_i, 0);
}

// Passes on the page processor's pointer without copying the value, which makes it cheaper than
// GetVariable but ties the caller to the processor's storage.
const OXAString* OXATagProcessingInfo::FindPageVariable(const char* name_i, OXAUInt32 nameLength_i) const
{
    return myWebPageProcessor.FindPageVariable(name_i, nameLength_i);
}

// Pass-throughs -------------------------------------------------------------------

OXAUInt32 OXATagProcessingInfo::GetPageID() const
{
    return myWebPageProcessor.GetPageID();
}

// Looks up the "HOST" entry of the request fields. No trimming is done here, so a port that the
// client sent with the name is still part of it.
OXAString OXATagProcessingInfo::GetVirtualHost() const
{
    return myWebPageProcessor.GetHTMLRequestFieldValue(OXAProcessorBase::kVirtualHostField);
}

OXAString OXATagProcessingInfo::GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::Variable variable_i) const
{
    return myWebPageProcessor.GetCGIEnvironmentVariable(variable_i);
}

OXAString OXATagProcessingInfo::MapURLToPhysicalPath(const OXAString& url_i) const
{
    return myWebPageProcessor.MapURLToOSSpecificPhysicalPath(url_i);
}

// Can be const, like the status and header setters below, because the change is made in the page
// processor and not in this object. The effect on the response is real all the same.
void OXATagProcessingInfo::SetHTTPResponseURI(const OXAString& uri_i) const
{
    myWebPageProcessor.SetHTTPResponseURI(uri_i);
}

void OXATagProcessingInfo::SetHTTPResponseStatus(OXAHTTPResponse::StatusCode code_i, const OXAString* text_i) const
{
    myWebPageProcessor.SetHTTPResponseStatus(code_i, text_i);
}

void OXATagProcessingInfo::SetHTTPResponseHeader(const OXAString& name_i, const OXAString& value_i) const
{
    myWebPageProcessor.SetHTTPResponseHeader(name_i, value_i);
}

OXAString OXATagProcessingInfo::GetCookie(const OXAString& name_i) const
{
    return myWebPageProcessor.GetCookie(name_i);
}

OXAFileSpecification OXATagProcessingInfo::GetURLFileSpecificationInFileSystem() const
{
    return myWebPageProcessor.GetURLFileSpecificationInFileSystem();
}

OXAFolderSpecification OXATagProcessingInfo::GetURLParentFolderInFileSystem() const
{
    return myWebPageProcessor.GetURLParentFolderInFileSystem();
}

// Returns a reference to the page processor's manager and not one of the tag's own, so settings
// made through it can affect tags that come later on the page.
OXADatabaseManager& OXATagProcessingInfo::GetDatabaseManager()
{
    return myWebPageProcessor.GetDatabaseManager();
}

OXAFolderSpecification OXATagProcessingInfo::GetVirtualRoot() const
{
    return myWebPageProcessor.GetWebServerRootFolderSpecification();
}

// Goes with the overload that takes an index: indexes from 0 to one below this count reach each
// argument, repeated names included.
OXAUInt32 OXATagProcessingInfo::GetURLPathArgumentCount() const
{
    return myWebPageProcessor.GetURLPathArgumentCount();
}

bool OXATagProcessingInfo::GetURLPathArgument(const OXAString& name_i, unsigned int occurrence_i,
                                              OXAString& value_o) const
{
    return myWebPageProcessor.GetURLPathArgument(name_i, occurrence_i, value_o);
}

// Names come back as they were stored from the query string, so a handler that walks the list may
// see encoded characters in them.
bool OXATagProcessingInfo::GetURLPathArgument(unsigned int index_i, OXAString& name_o, OXAString& value_o) const
{
    return myWebPageProcessor.GetURLPathArgument(index_i, name_o, value_o);
}

OXAUInt32 OXATagProcessingInfo::GetHTMLPostArgumentCount() const
{
    return myWebPageProcessor.GetHTMLPostArgumentCount();
}

// Occurrences count the arguments of the same name, which is how a handler gets at each value of a
// repeated form field.
bool OXATagProcessingInfo::GetHTMLPostArgument(const OXAString& name_i, unsigned int occurrence_i,
                                               OXAString& value_o) const
{
    return myWebPageProcessor.GetHTMLPostArgument(name_i, occurrence_i, value_o);
}

bool OXATagProcessingInfo::GetHTMLPostArgument(unsigned int index_i, OXAString& name_o, OXAString& value_o) const
{
    return myWebPageProcessor.GetHTMLPostArgument(index_i, name_o, value_o);
}

// The domain and region are those given at construction, so a handler can't ask for another
// region's folder through this call.
OXAString OXATagProcessingInfo::GetDataFolderPath(const OXAFourCharCode& type_i)
{
    return myWebPageProcessor.GetDataFolderPath(myDomainPreferences, myRegionPreferences, type_i);
}

// The name has to be a plain folder name. OXAProcessorBase::GetDataFolderPath throws ItemNotFound
// for an empty one, for "." and "..", and for one with a path delimiter, so handlers that take the
// name from a tag should expect the exception.
OXAString OXATagProcessingInfo::GetDataFolderPath(const OXAString& customFolderName_i)
{
    return myWebPageProcessor.GetDataFolderPath(myDomainPreferences, myRegionPreferences, customFolderName_i);
}

void OXATagProcessingInfo::GetServerAdminUserPass(OXAString& user_o, OXAString& password_o)
{
    myWebPageProcessor.GetServerAdminUserPass(user_o, password_o);
}
