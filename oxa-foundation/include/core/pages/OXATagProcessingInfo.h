// OXATagProcessingInfo: everything one call of one tag may see and change.
//
// The tag processor builds one on its stack for each tag it carries out,
// fills in the tag's name, its complete text (start tag, and for a paired tag
// the body and the closing tag) and the positions of the name, the body and
// every parameter within that one text, and hands it to the module that
// serves the tag. A parameter is kept as its name's case-insensitive
// identifier and its positions only: no string is made until one is asked
// for, and the first few parameters live in the record itself. Parameter
// values that were embedded tags hold their output between two 0x01 bytes.
// Everything about the request (arguments, cookies, CGI variables, folders,
// page variables, the HTTP response) is passed through to the web page
// processor and its request state.
//
// Buffer operations copy bytes of the tag text into a caller's buffer whose
// size word holds the capacity on input and the copied length on output:
// with room for the bytes and a NUL they are copied, NUL-terminated, the size
// word gets the length and the result is 0; otherwise nothing is copied, the
// size word gets the length + 1 and the result is 'MBtS'. A null buffer or
// size pointer gives 'MIPt'; a parameter that is not there gives 'MNtF'.
//
// The typed parameter reads (OXAStringID, bool, OXANumber) read the same
// parameters as the text reads and convert the value text: to a
// case-insensitive identifier, to its truth value, or to a number.
//
// Lifetime: serves one tag call at a time (Reset between calls); the four
// references must outlive it. One thread: the request's.
#ifndef OXATAGPROCESSINGINFO_H
#define OXATAGPROCESSINGINFO_H

#include "OXACGIEnvironmentVariables.h"
#include "OXAFileSpecification.h"
#include "OXAFolderSpecification.h"
#include "OXAHTTPResponse.h"
#include "OXAModuleAPI.h"
#include "OXANumber.h"
#include "OXAObject.h"
#include "OXAString.h"
#include "OXAStringID.h"
#include "OXATag.h"
#include "OXATagParameterInfo.h"
#include "OXATypes.h"
#include "TOXANameValuePairList.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

class OXACore;
class OXADatabaseManager;
class OXADomainPreferences;
class OXARegionPreferences;
class OXAWebPageProcessor;

// Where the tag's name and body lie in its text, as the tag block has them
// (nameOffset through bodyLength), so that they are copied into it in one go.
struct OXATagTextPlaces
{
    OXAUInt32 myTagNameOffset = 0;
    OXAUInt32 myTagNameLength = 0;
    OXAUInt32 myTagBodyOffset = 0;
    OXAUInt32 myTagBodyLength = 0;
};
static_assert(offsetof(OXATagTextPlaces, myTagBodyLength) == 3 * sizeof(OXAUInt32) &&
                  sizeof(OXATagTextPlaces) == 4 * sizeof(OXAUInt32) &&
                  offsetof(_OXAAPI_TagBlock, nameLength) == offsetof(_OXAAPI_TagBlock, nameOffset) + 4 &&
                  offsetof(_OXAAPI_TagBlock, bodyOffset) == offsetof(_OXAAPI_TagBlock, nameOffset) + 8 &&
                  offsetof(_OXAAPI_TagBlock, bodyLength) == offsetof(_OXAAPI_TagBlock, nameOffset) + 12,
              "the places lie as in the tag block");

class OXATagProcessingInfo : public OXAObject, public OXATagTextPlaces
{
public:
    typedef OXAFourCharCode VariableScope;
    // The page variables of the request; the only scope served.
    static constexpr VariableScope kPageScope = OXA_FCC("Page");

    // The parameters in written order, each with its name's case-insensitive
    // identifier, in one run of entries (a module's tag block points at it);
    // the first kInPlaceParameters need no heap.
    class ParameterList
    {
    public:
        // Plain words, so that the record's slots cost nothing to make.
        typedef _OXAAPI_TagParameter Entry;
        static constexpr OXAUInt32 kInPlaceParameters = 8;

        ParameterList() = default;
        ParameterList(const ParameterList&) = delete;
        ParameterList& operator=(const ParameterList&) = delete;

        OXAUInt32 GetEntryCount() const { return myCount; }
        void Add(OXAUInt32 id_i, const OXATagParameterInfo& place_i);
        // An empty list takes count_i entries kept elsewhere, which must stay
        // as they are while the list lives; an Add after it copies them first.
        void Share(const Entry* entries_i, OXAUInt32 count_i)
        {
            myShared = entries_i;
            myCount = count_i;
        }
        // The occurrence_i-th entry with that identifier; null when fewer have it.
        const Entry* Find(OXAUInt32 id_i, OXAUInt32 occurrence_i) const;
        // Every entry, GetEntryCount() of them, one after the other.
        const Entry* GetEntries() const
        {
            if (myShared != nullptr)
                return myShared;
            return myCount <= kInPlaceParameters ? myInPlace : myMore.data();
        }
        // Null at or past the count.
        const Entry* At(OXAUInt32 index_i) const { return index_i < myCount ? GetEntries() + index_i : nullptr; }
        // Back to no entries, none shared. myMore is left as it is: it is
        // read only past kInPlaceParameters entries, and Add fills it afresh
        // on the way there.
        void Clear()
        {
            myShared = nullptr;
            myCount = 0;
        }

    private:
        Entry myInPlace[kInPlaceParameters];
        // Past kInPlaceParameters: every entry, the first ones copied over.
        std::vector<Entry> myMore;
        const Entry* myShared = nullptr;
        OXAUInt32 myCount = 0;
    };

    OXATagProcessingInfo(OXACore& core_i, OXAWebPageProcessor& webPageProcessor_i,
                         OXADomainPreferences& domain_i, OXARegionPreferences& region_i);
    OXATagProcessingInfo(const OXATagProcessingInfo&) = delete;
    OXATagProcessingInfo& operator=(const OXATagProcessingInfo&) = delete;
    ~OXATagProcessingInfo() override;

    // Every field a call, its module or the host may have set back as when
    // made, so that the next call sees nothing of the last one; all but the
    // tag text, which the next call sets in its place (a string of its own
    // keeps its room for it).
    void Reset()
    {
        ResetRareFields();
        ResetFieldsFor(0, 0, nullptr, nullptr, 0, false, 0);
    }
    // What only a call that named the tag by a copy or failed leaves set.
    void ResetRareFields()
    {
        if (myTag != ourNoTag || myErrorTexts != nullptr) [[unlikely]]
            ResetNameAndErrorTexts();
    }
    // After ResetRareFields, Reset with the fields of a call without a body
    // set in the same go, each stored once: the name's place, the tag named
    // by one kept elsewhere (NameTag), the parameters shared
    // (ParameterList::Share) and the joined steps allowed (AllowJoinedSteps).
    // The values are all taken before anything is stored.
    void ResetFieldsFor(OXAUInt32 nameOffset_i, OXAUInt32 nameLength_i, const OXATag* namedTag_i,
                        const ParameterList::Entry* parameters_i, OXAUInt32 parameterCount_i, bool mayJoin_i,
                        OXAUInt64 outputRoom_i)
    {
        myTagNameOffset = nameOffset_i;
        myTagNameLength = nameLength_i;
        myTagBodyOffset = 0;
        myTagBodyLength = 0;
        myTagParameterList.Clear();
        myTagParameterList.Share(parameters_i, parameterCount_i);
        myNamedTag = namedTag_i;
        myStepsMayJoin = mayJoin_i;
        myOutputRoom = outputRoom_i;
        myOutputCounted = 0;
    }

    // Buffer operations (see the class comment) ------------------------------
    OXAAPI_Status GetTag(void* buffer_o, unsigned int* size_io) const;
    OXAAPI_Status GetTag(void* buffer_o, unsigned long* size_io) const;
    // Empty for a tag without a closing tag.
    OXAAPI_Status GetTagBody(void* buffer_o, unsigned int* size_io) const;
    OXAAPI_Status GetTagBody(void* buffer_o, unsigned long* size_io) const;
    // The value of that name's occurrence (0 for the first).
    OXAAPI_Status GetTagParameter(const OXAStringID& name_i, const unsigned int& occurrence_i, void* buffer_o,
                                  unsigned int* size_io) const;
    OXAAPI_Status GetTagParameter(const OXAStringID& name_i, const unsigned int& occurrence_i, void* buffer_o,
                                  unsigned long* size_io) const;
    // Name and value of the parameter at that index in written order; unless
    // both fit nothing is copied and both size words get their length + 1.
    OXAAPI_Status GetTagParameter(unsigned int index_i, void* nameBuffer_o, unsigned int* nameSize_io,
                                  void* valueBuffer_o, unsigned int* valueSize_io) const;
    OXAAPI_Status GetTagParameter(unsigned int index_i, void* nameBuffer_o, unsigned long* nameSize_io,
                                  void* valueBuffer_o, unsigned long* valueSize_io) const;

    // Text operations on the parameters ---------------------------------------
    OXAUInt32 GetTagParameterCount() const { return myTagParameterList.GetEntryCount(); }
    // False, the string unchanged, when there is no such occurrence.
    bool GetTagParameter(const OXAStringID& name_i, unsigned int occurrence_i, OXAString& value_o) const;
    // The value of that occurrence of the name whose case-insensitive
    // identifier is id_i (OXAStringID::CalculateID), by the buffer rule.
    OXAAPI_Status GetTagParameterByID(OXAUInt32 id_i, unsigned int occurrence_i, void* buffer_o,
                                      unsigned int* size_io) const;
    // Occurrence 0; the default when absent.
    bool GetTagParameter(const OXAStringID& name_i, OXAString& value_o, const OXAString& default_i) const;
    bool GetTagParameter(const OXAStringID& name_i, OXAString& value_o) const;
    // By index: the name as written and the value.
    bool GetTagParameter(unsigned int index_i, OXAStringID& name_o, OXAString& value_o) const;

    // Typed forms: the value text converted; the defaulting forms give the
    // default when the parameter is absent.
    bool GetTagParameter(const OXAStringID& name_i, unsigned int occurrence_i, OXAStringID& value_o) const;
    bool GetTagParameter(const OXAStringID& name_i, OXAStringID& value_o, const OXAStringID& default_i) const;
    bool GetTagParameter(unsigned int index_i, OXAStringID& name_o, OXAStringID& value_o) const;
    bool GetTagParameter(const OXAStringID& name_i, unsigned int occurrence_i, bool& value_o) const;
    bool GetTagParameter(const OXAStringID& name_i, bool& value_o, const bool& default_i) const;
    bool GetTagParameter(unsigned int index_i, OXAStringID& name_o, bool& value_o) const;
    bool GetTagParameter(const OXAStringID& name_i, unsigned int occurrence_i, OXANumber& value_o) const;
    bool GetTagParameter(const OXAStringID& name_i, OXANumber& value_o, const OXANumber& default_i) const;
    bool GetTagParameter(unsigned int index_i, OXAStringID& name_o, OXANumber& value_o) const;

    // The tag block of a module that takes it: the ranges of the tag text
    // (the switch and what follows it are the caller's); valid while this
    // record and its tag text are unchanged. Inline: it comes with every
    // module tag call.
    void FillTagBlock(_OXAAPI_TagBlock& block_o) const
    {
        // Everything read before anything is written: a store into the block
        // could otherwise be taken to change the record.
        const bool view = myTagView != nullptr;
        const char* const text = view ? myTagView : myTagText.GetCStringAccess();
        const OXAUInt32 textLength = view ? myTagViewLength : myTagText.GetLength();
        const OXATagTextPlaces places = *this;
        const OXAUInt32 parameterCount = myTagParameterList.GetEntryCount();
        const _OXAAPI_TagParameter* const parameters = myTagParameterList.GetEntries();
        block_o.text = text;
        block_o.textLength = textLength;
        std::memcpy(&block_o.nameOffset, &places, sizeof places);
        block_o.parameterCount = parameterCount;
        block_o.parameters = parameters;
    }

    // Joined steps ------------------------------------------------------------
    // What the tag processor allows for this call: steps may join when no
    // trace or log shows each call; outputRoom_i is what the page's output
    // may still grow by.
    void AllowJoinedSteps(bool mayJoin_i, OXAUInt64 outputRoom_i)
    {
        myStepsMayJoin = mayJoin_i;
        myOutputRoom = outputRoom_i;
    }
    // The block's step fields: steps join only where the caller allows it
    // (tracing_i off) and the body reads alone.
    void FillStepFields(_OXAAPI_TagBlock& block_o, bool tracing_i);
    // The bytes the call counts against the page's bound: what the module
    // reported for its joined steps, never less than the output's length.
    OXAUInt64 GetCountedOutput(OXAUInt64 outputLength_i) const
    {
        return myOutputCounted > outputLength_i ? myOutputCounted : outputLength_i;
    }

    // Error information ------------------------------------------------------
    // The texts a module reports for a failing tag.
    void SetErrorInformation(const OXAString& explanation_i, const OXAString& correctiveAction_i);
    OXAString GetErrorExplanation() const { return myErrorTexts ? myErrorTexts->explanation : OXAString(); }
    OXAString GetErrorCorrectiveAction() const
    {
        return myErrorTexts ? myErrorTexts->correctiveAction : OXAString();
    }

    // Variables by scope (only kPageScope is served) --------------------------
    OXAUInt16 GetVariableCount(VariableScope scope_i) const;
    // Sets a page variable with flags 0; false for a protected one.
    bool SetVariable(VariableScope scope_i, const OXAString& name_i, const OXAString& value_i);
    bool GetVariable(VariableScope scope_i, unsigned short index_i, OXAString& name_o, OXAString& value_o) const;
    bool GetVariable(VariableScope scope_i, const OXAString& name_i, OXAString& value_o) const;
    // The page variable of that name's bytes: as SetVariable and GetVariable
    // in kPageScope, without making a string of the name unless it is new.
    bool SetPageVariable(const char* name_i, OXAUInt32 nameLength_i, const OXAString& value_i);
    // The same with the value's bytes, copied straight into the stored value.
    bool SetPageVariable(const char* name_i, OXAUInt32 nameLength_i, const char* value_i, OXAUInt32 valueLength_i);
    // The stored value, valid until the page's variables change; null when absent.
    const OXAString* FindPageVariable(const char* name_i, OXAUInt32 nameLength_i) const;

    // Pass-throughs to the web page processor and its request state -----------
    const OXATag& GetTag() const { return myNamedTag != nullptr ? *myNamedTag : myTag; }
    // The tag named by one kept elsewhere for as long as the record lives,
    // rather than by a copy in myTag.
    void NameTag(const OXATag& tag_i) { myNamedTag = &tag_i; }
    OXAUInt32 GetPageID() const;
    // The request field HOST.
    OXAString GetVirtualHost() const;
    OXAString GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::Variable variable_i) const;
    OXAString MapURLToPhysicalPath(const OXAString& url_i) const;
    void SetHTTPResponseURI(const OXAString& uri_i) const;
    void SetHTTPResponseStatus(OXAHTTPResponse::StatusCode code_i, const OXAString* text_i) const;
    void SetHTTPResponseHeader(const OXAString& name_i, const OXAString& value_i) const;
    OXAString GetCookie(const OXAString& name_i) const;
    OXAFileSpecification GetURLFileSpecificationInFileSystem() const;
    OXAFolderSpecification GetURLParentFolderInFileSystem() const;
    OXADatabaseManager& GetDatabaseManager();
    OXAFolderSpecification GetVirtualRoot() const;
    OXAUInt32 GetURLPathArgumentCount() const;
    bool GetURLPathArgument(const OXAString& name_i, unsigned int occurrence_i, OXAString& value_o) const;
    bool GetURLPathArgument(unsigned int index_i, OXAString& name_o, OXAString& value_o) const;
    OXAUInt32 GetHTMLPostArgumentCount() const;
    bool GetHTMLPostArgument(const OXAString& name_i, unsigned int occurrence_i, OXAString& value_o) const;
    bool GetHTMLPostArgument(unsigned int index_i, OXAString& name_o, OXAString& value_o) const;
    // The data folder of this call's domain and region: by type (an
    // OXAProcessorBase::DataFolderType), or a custom last folder.
    OXAString GetDataFolderPath(const OXAFourCharCode& type_i);
    OXAString GetDataFolderPath(const OXAString& customFolderName_i);
    void GetServerAdminUserPass(OXAString& user_o, OXAString& password_o);

    OXACore& GetCore() const { return myCore; }
    OXAWebPageProcessor& GetWebPageProcessor() const { return myWebPageProcessor; }
    OXADomainPreferences& GetDomainPreferences() const { return myDomainPreferences; }
    OXARegionPreferences& GetRegionPreferences() const { return myRegionPreferences; }

    // The text of a parameter's value and name.
    OXAString GetParameterValueText(const OXATagParameterInfo& parameter_i) const;
    OXAString GetParameterNameText(const OXATagParameterInfo& parameter_i) const;

    // The tag's complete text: its bytes (of the page the call came from, or
    // of the record's own string), and as a string, made from those bytes
    // only when asked for.
    const char* GetTagBytes() const { return myTagView != nullptr ? myTagView : myTagText.GetCStringAccess(); }
    OXAUInt32 GetTagLength() const { return myTagView != nullptr ? myTagViewLength : myTagText.GetLength(); }
    const OXAString& GetTagText() const
    {
        if (myTagView != nullptr) [[unlikely]]
            MakeTagTextOwned();
        return myTagText;
    }
    // The text as bytes kept elsewhere, unchanged and alive until the next
    // call: most calls read their tag without a copy of it.
    void ViewTagText(const char* bytes_i, OXAUInt32 length_i)
    {
        myTagView = bytes_i;
        myTagViewLength = length_i;
    }
    // The record's own string, to be given the text (the view dropped).
    OXAString& SetTagText()
    {
        myTagView = nullptr;
        return myTagText;
    }
    // The text taken out of the record, which is left with none.
    OXAString TakeTagText()
    {
        GetTagText();
        return std::move(myTagText);
    }

    // Filled by the tag processor ---------------------------------------------
    OXACore& myCore;
    OXAWebPageProcessor& myWebPageProcessor;
    OXADomainPreferences& myDomainPreferences;
    OXARegionPreferences& myRegionPreferences;
    OXATag myTag;
    ParameterList myTagParameterList;

private:
    // Made from the view when first asked for, hence mutable.
    mutable OXAString myTagText;
    mutable const char* myTagView = nullptr;
    OXAUInt32 myTagViewLength = 0;
    [[gnu::cold, gnu::noinline]] void MakeTagTextOwned() const;
    [[gnu::cold, gnu::noinline]] void ResetNameAndErrorTexts();
    // What myTag holds until a caller sets it.
    static const OXATag ourNoTag;
    const OXATag* myNamedTag = nullptr;
    // Made by a failing tag only: most calls never need them.
    struct ErrorTexts
    {
        OXAString explanation;
        OXAString correctiveAction;
    };
    std::unique_ptr<ErrorTexts> myErrorTexts;
    // Joined steps (see AllowJoinedSteps).
    bool myStepsMayJoin = false;
    OXAUInt64 myOutputRoom = 0;
    OXAUInt64 myOutputCounted = 0;

    template <class Size>
    OXAAPI_Status GetTagParameterNamed(const OXAStringID& name_i, unsigned int occurrence_i, void* buffer_o,
                                       Size* size_io) const;
    template <class Size>
    OXAAPI_Status GetTagParameterAt(unsigned int index_i, void* nameBuffer_o, Size* nameSize_io,
                                    void* valueBuffer_o, Size* valueSize_io) const;
    // Copies a range of the tag text by the buffer rule.
    template <class Size>
    OXAAPI_Status CopyRange(OXAUInt32 offset_i, OXAUInt32 length_i, void* buffer_o, Size* size_io) const;
    bool FindParameter(const OXAStringID& name_i, unsigned int occurrence_i, OXATagParameterInfo& parameter_o) const;
    template <class Size>
    OXAAPI_Status CopyValue(const ParameterList::Entry* entry_i, void* buffer_o, Size* size_io) const;
};

#endif
