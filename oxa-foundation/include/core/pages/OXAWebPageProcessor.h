// OXAWebPageProcessor: turns one requested page into the complete response
// text, the HTTP header block followed by the processed page.
//
// The front end builds one per page request (through a subclass that maps
// URLs and delivers the stream), fills the request state, may set a status
// (404 for a missing page, 401 for refused credentials), calls
// GetProcessedStream once and hands the result to SendStreamToDestination.
// A status of 401 or 404 found after the first pass, set before processing
// or by a tag, runs the error page once more with fixed explanations (the
// 404 one shows the URL HTML-encoded); other statuses leave the page as it
// came out. An engine exception (OXAException) during processing makes the
// body "<HTML><BODY>exception!</BODY></HTML>"; the header block, built for
// the final body's length, is always put in front. Other exceptions pass.
//
// Besides the request state it holds what tags share during the request:
// the page variables (names in any letter case; bit 0 of the flags protects a
// variable from change for the rest of the request), the request's cookies
// and the HTTP response under construction.
//
// Ownership: owns the page stream it is given (null only in tests that never
// process) and the response; the references of the base must
// outlive it; the tag dispatcher, when one is set, is not owned. One thread:
// the request's.
#ifndef OXAWEBPAGEPROCESSOR_H
#define OXAWEBPAGEPROCESSOR_H

#include "OXADataStream.h"
#include "OXAByteWords.h"
#include "OXACRC32.h"
#include "OXAFileSpecification.h"
#include "OXAFileSystemItem.h"
#include "OXAFolderSpecification.h"
#include "OXAHTTPResponse.h"
#include "OXAProcessorBase.h"
#include "OXAString.h"
#include "OXAStringID.h"
#include "OXATagTokenizer.h"
#include "OXATypes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class OXATagDispatcher;

class OXAWebPageProcessor : public OXAProcessorBase
{
public:
    struct PageVariableData
    {
        OXAString value;
        // The name's identifier (OXAStringID, letter case ignored): the key.
        OXAUInt32 id = 0;
        // The name as first set, in the page's name bytes.
        OXAUInt32 nameOffset = 0;
        OXAUInt32 nameLength = 0;
        // Bit 0: write-protected; the other bits are kept, not read.
        OXAUInt32 flags = 0;
    };
    static constexpr OXAUInt32 kPageVariableWriteProtected = 1;

    // The body that replaces the page after an engine exception.
    static constexpr char kExceptionBody[] = "<HTML><BODY>exception!</BODY></HTML>";

    OXAWebPageProcessor(OXACore& core_i, OXAPreferences& preferences_i, OXADomainPreferences& domain_i,
                        OXARegionPreferences& region_i, OXAModuleHost& moduleHost_i,
                        const OXAFolderSpecification& engineFolder_i, const OXAFolderSpecification& webServerRoot_i,
                        const OXAFileSystemItem& pageFile_i, const OXAString& url_i,
                        std::unique_ptr<OXADataStream> pageStream_i, const OXAStringID& requestMethod_i,
                        bool pageFileIsAFile_i = false);
    // pageFileIsAFile_i: the caller has just found pageFile_i to be a regular
    // file, so its folder is taken without reading its status.
    OXAWebPageProcessor(const OXAWebPageProcessor&) = delete;
    OXAWebPageProcessor& operator=(const OXAWebPageProcessor&) = delete;
    ~OXAWebPageProcessor() override;

    // The header block and the processed page.
    OXAString GetProcessedStream() override;
    // The same, without the header block: GetHTTPResponse then describes it
    // (for a front end that sets the response itself; call one of the two).
    OXAString GetProcessedBody();
    // The file-system path of a URL below the web-server root (the custom
    // error page is found through it).
    virtual OXAString MapURLToOSSpecificPhysicalPath(const OXAString& url_i) = 0;

    OXAUInt32 GetPageID() const { return myPageID; }
    OXAFileSpecification GetURLFileSpecificationInFileSystem() const;
    OXAFolderSpecification GetURLParentFolderInFileSystem() const { return myPageFolder; }
    const OXAString& GetURL() const { return myURL; }

    // Page variables ---------------------------------------------------------
    // Adds or replaces; false (nothing changed) for a protected variable. New
    // flags are ORed into the stored ones.
    bool SetPageVariable(const OXAString& name_i, const OXAString& value_i, OXAUInt32 flags_i);
    // The same for the name's bytes; the name becomes a string only when new.
    bool SetPageVariable(const char* name_i, OXAUInt32 nameLength_i, const OXAString& value_i, OXAUInt32 flags_i);
    // The same with the value's bytes, copied straight into the stored value.
    // Inline: a tag's set reaches the table without a call of its own.
    bool SetPageVariable(const char* name_i, OXAUInt32 nameLength_i, const char* value_i, OXAUInt32 valueLength_i,
                         OXAUInt32 flags_i)
    {
        return SetPageVariable(name_i, nameLength_i, PageVariableID(name_i, nameLength_i), value_i, valueLength_i,
                               flags_i);
    }
    // The same for a name whose identifier (PageVariableTextID) is known. A
    // variable set again takes the value where it is. Inline whole: a tag's
    // set calls only to copy the value, last, so that it keeps nothing for
    // after a call; a new variable that needs the add's calls is set apart.
    __attribute__((always_inline)) bool SetPageVariable(const char* name_i, OXAUInt32 nameLength_i, OXAUInt32 id_i,
                                                        const char* value_i, OXAUInt32 valueLength_i, OXAUInt32 flags_i)
    {
        const OXAUInt32 at = FindSlot(id_i);
        if (myPageVariables.slots[at].place == 0 && !PlacesWithoutCall(nameLength_i))
            return AddPageVariable(at, name_i, nameLength_i, id_i, value_i, valueLength_i, flags_i);
        PageVariableData* variable = SettablePageVariable(at, name_i, nameLength_i, id_i, flags_i);
        if (!variable)
            return false;
        variable->value.Assign(value_i, valueLength_i);
        return true;
    }
    // value_o is emptied first.
    bool GetPageVariable(const OXAString& name_i, OXAString& value_o) const;
    // The stored value of the name's bytes, good until the variables change;
    // null when there is no such variable. Inline: a tag's read of a
    // variable is this search and nothing more.
    const OXAString* FindPageVariable(const char* name_i, OXAUInt32 nameLength_i) const
    {
        return FindPageVariable(PageVariableID(name_i, nameLength_i));
    }
    // The same by the name's identifier (PageVariableTextID).
    const OXAString* FindPageVariable(OXAUInt32 id_i) const
    {
        const PageVariableSlot& slot = myPageVariables.slots[FindSlot(id_i)];
        return slot.place != 0 ? &myPageVariables.variables[slot.place - 1].value : nullptr;
    }
    // Names up to this length are hashed byte by byte without the calls of
    // the general hashing.
    static constexpr OXAUInt32 kShortName = 8;
    // The identifier of a name given as a NUL-terminated text is read: its
    // bytes up to the first NUL, which length_io becomes. A short name is
    // cut and hashed in one pass; a longer one is cut by lengthUpToNul_i.
    template <class LengthUpToNul>
    __attribute__((always_inline)) static OXAUInt32 PageVariableTextID(const char* name_i, OXAUInt32& length_io, LengthUpToNul lengthUpToNul_i)
    {
        if (length_io > kShortName) {
            length_io = lengthUpToNul_i(name_i, length_io);
            return PageVariableID(name_i, length_io);
        }
        return ShortNameID<true>(name_i, length_io);
    }
    // By position in ascending identifier order.
    bool GetPageVariable(OXAUInt16 index_i, OXAString& name_o, OXAString& value_o) const;
    OXAUInt16 GetPageVariableCount() const;

    // The value of the last "name=" piece of the COOKIE field (pieces split
    // at "; ", name compared with letter case), undecoded; empty otherwise.
    OXAString GetCookie(const OXAString& name_i) const;

    // The response ------------------------------------------------------------
    void SetHTTPResponseStatus(OXAHTTPResponse::StatusCode code_i, const OXAString* text_i);
    void SetHTTPResponseHeader(const OXAString& name_i, const OXAString& value_i);
    void SetHTTPResponseURI(const OXAString& uri_i);
    OXAHTTPResponse& GetHTTPResponse() const { return *myHTTPResponse; }

    // The dispatcher the page's tags go through; null (the default) for the
    // module host.
    void SetTagDispatcher(OXATagDispatcher* dispatcher_i) { myTagDispatcher = dispatcher_i; }
    // The page's tokens as an earlier request of the same page source left
    // them, used instead of tokenizing the page when they were made from
    // that very string the same way; otherwise *image_io receives the tokens
    // this page is tokenized into (OXATagProcessor::UsePageImage). Must
    // outlive GetProcessedBody.
    void UsePageImage(std::shared_ptr<const OXATagTokenizer::ListImage>& image_io) { myPageImage = &image_io; }

private:
    // A slot of the identifiers' table: the variable's position plus one,
    // 0 for a free slot.
    struct PageVariableSlot
    {
        OXAUInt32 id;
        OXAUInt32 place;
    };
    // An index's place in the order of identifiers.
    struct PageVariableKey
    {
        OXAUInt32 id;
        OXAUInt32 index;
    };
    // The one free slot a search finds while there is no table.
    static const PageVariableSlot ourNoSlots[1];
    struct PageVariableRoom
    {
        // The first count are the variables; the others, ready for new
        // ones, hold no value on the heap (an inline one is assigned over).
        // Half as many as the slots.
        std::unique_ptr<PageVariableData[]> variables;
        OXAUInt32 count = 0;
        OXAUInt32 capacity = 0;
        // Open addressing by the identifier's low bits (slotMask + 1 slots);
        // never more than half full. Without a table, ourNoSlots: a search
        // needs no test for it.
        std::unique_ptr<PageVariableSlot[]> slotTable;
        const PageVariableSlot* slots = ourNoSlots;
        OXAUInt32 slotMask = 0;
        // The names' bytes one after another: filled without a vector's
        // check of its room at every byte.
        std::unique_ptr<char[]> names;
        OXAUInt32 namesLength = 0;
        OXAUInt32 namesCapacity = 0;
        // Adds of short names (kShortName bytes at most) that have a
        // variable and their names' bytes without growing anything: a lower
        // bound, one less after each.
        OXAUInt32 shortAddsLeft = 0;
        // The order of identifiers, made when a variable is asked for by
        // position after variables were added: current while it has as
        // many keys as there are variables.
        mutable std::vector<PageVariableKey> order;
    };

    OXAString ProcessPage();
    // A variable's identifier: the name's OXAStringID identifier, letter
    // case ignored.
    static OXAUInt32 PageVariableID(const char* name_i, OXAUInt32 nameLength_i)
    {
        if (nameLength_i > kShortName)
            return OXAStringID::CalculateID(name_i, nameLength_i, kOXAIgnoreCase);
        return ShortNameID<false>(name_i, nameLength_i);
    }
    // A short name's identifier, hashed byte by byte; with kStopAtNul the
    // name ends at its first NUL, which length_io becomes.
    template <bool kStopAtNul>
    __attribute__((always_inline)) static OXAUInt32 ShortNameID(const char* name_i, OXAUInt32& length_io)
    {
        const OXAUInt8* lower = OXAString::ourLowercaseCharacterMap;
        if (length_io == 0)
            return ~0u;
        // The first step from the empty register is one look-up.
        const OXAUInt8 first = static_cast<OXAUInt8>(name_i[0]);
        if (kStopAtNul && first == 0) {
            length_io = 0;
            return ~0u;
        }
        OXAUInt32 crc = ourFirstNameSteps[first];
        for (OXAUInt32 at = 1; at < length_io; ++at) {
            const OXAUInt8 byte = static_cast<OXAUInt8>(name_i[at]);
            if (kStopAtNul && byte == 0) {
                length_io = at;
                break;
            }
            crc = OXACRC32::Step(crc, lower[byte]);
        }
        return ~crc;
    }
    // OXACRC32::Step from the empty register for each byte's lower case.
    static const std::array<OXAUInt32, 256> ourFirstNameSteps;

    // The position of the identifier's slot: its variable's, or the free
    // one where it would go.
    OXAUInt32 FindSlot(OXAUInt32 id_i) const
    {
        const PageVariableSlot* slots = myPageVariables.slots;
        const OXAUInt32 mask = myPageVariables.slotMask;
        OXAUInt32 at = id_i & mask;
        while (slots[at].place != 0 && slots[at].id != id_i)
            at = (at + 1) & mask;
        return at;
    }
    // The variable of the name's bytes, added when new (its name is kept
    // only then); null for a protected one. Its flags take flags_i. The
    // caller assigns its value: a new one's may still hold an earlier
    // page's inline value.
    // Inline: every set is this search, and a new short name is placed
    // without a call while there is room for it.
    __attribute__((always_inline)) PageVariableData* SettablePageVariable(const char* name_i, OXAUInt32 nameLength_i,
                                                                         OXAUInt32 id_i, OXAUInt32 flags_i)
    {
        return SettablePageVariable(FindSlot(id_i), name_i, nameLength_i, id_i, flags_i);
    }
    // The same where FindSlot gave at_i.
    __attribute__((always_inline)) PageVariableData* SettablePageVariable(OXAUInt32 at_i, const char* name_i,
                                                                         OXAUInt32 nameLength_i, OXAUInt32 id_i,
                                                                         OXAUInt32 flags_i)
    {
        if (const OXAUInt32 place = myPageVariables.slots[at_i].place) {
            PageVariableData& variable = myPageVariables.variables[place - 1];
            if (variable.flags & kPageVariableWriteProtected)
                return nullptr;
            variable.flags |= flags_i;
            return &variable;
        }
        PageVariableRoom& room = myPageVariables;
        if (!PlacesWithoutCall(nameLength_i))
            return AddPageVariable(at_i, name_i, nameLength_i, id_i, flags_i);
        --room.shortAddsLeft;
        return PlacePageVariable(at_i, name_i, nameLength_i, id_i, flags_i);
    }
    // Whether a new name of that length is placed without a call.
    bool PlacesWithoutCall(OXAUInt32 nameLength_i) const
    {
        return nameLength_i <= kShortName && myPageVariables.shortAddsLeft != 0;
    }
    // A variable the page does not have yet, with its name and flags, its
    // value for the caller to assign (as SettablePageVariable's); at_i is
    // the free slot FindSlot gave for it. Grows what must grow.
    PageVariableData* AddPageVariable(OXAUInt32 at_i, const char* name_i, OXAUInt32 nameLength_i, OXAUInt32 id_i,
                                      OXAUInt32 flags_i);
    // The same with the value's bytes; true.
    bool AddPageVariable(OXAUInt32 at_i, const char* name_i, OXAUInt32 nameLength_i, OXAUInt32 id_i,
                         const char* value_i, OXAUInt32 valueLength_i, OXAUInt32 flags_i);
    // The next variable, in the free slot at_i, its name's bytes copied to
    // the end of the names; the room has its place and the names' room.
    // The bytes are copied last, so that nothing of the room is read again
    // after them.
    __attribute__((always_inline)) PageVariableData* PlacePageVariable(OXAUInt32 at_i, const char* name_i,
                                                                      OXAUInt32 nameLength_i, OXAUInt32 id_i,
                                                                      OXAUInt32 flags_i)
    {
        PageVariableRoom& room = myPageVariables;
        const OXAUInt32 nameOffset = room.namesLength;
        room.namesLength = nameOffset + nameLength_i;
        const OXAUInt32 index = room.count;
        room.count = index + 1;
        room.slotTable[at_i] = PageVariableSlot{id_i, index + 1};
        PageVariableData& variable = room.variables[index];
        variable.id = id_i;
        variable.nameOffset = nameOffset;
        variable.nameLength = nameLength_i;
        variable.flags = flags_i;
        char* nameBytes = room.names.get() + nameOffset;
        if (nameLength_i > kShortName)
            std::memcpy(nameBytes, name_i, nameLength_i);
        else if (nameLength_i != 0)
            OXAByteWords::CopyShortRun(nameBytes, name_i, nameLength_i);
        return &variable;
    }
    // Sets shortAddsLeft for the room as it is.
    static void CountShortAdds(PageVariableRoom& room_io);
    // Doubles the room of the variables and the table, placing every
    // variable again.
    void GrowVariables();
    // Room for the bytes of at least one more name of that length.
    void GrowNames(OXAUInt32 nameLength_i);
    static void SwapRooms(PageVariableRoom& one_io, PageVariableRoom& other_io);
    // What the pages of a thread leave behind for the next one: the room of
    // the variables, the response, the last page's folder.
    struct ThreadSpares;
    static ThreadSpares& GetThreadSpares();
    // The folder of a page file that is known to be a file.
    static OXAFolderSpecification KnownPageFolder(ThreadSpares& spares_io, const OXAFileSystemItem& pageFile_i);
    // The response a page of this thread left behind, reset, or a new one.
    static std::unique_ptr<OXAHTTPResponse> TakeSpareResponse(ThreadSpares& spares_io, OXAUInt32 languageCode_i);

    // Reached once: each reach of a thread's variable costs a call in a
    // shared library.
    ThreadSpares& mySpares;
    std::unique_ptr<OXADataStream> myPageStream;
    OXAUInt32 myPageID;
    OXAFileSystemItem myPageFile;
    OXAFolderSpecification myPageFolder;
    OXAString myURL;
    // The variables in the order they were first set, found through their
    // names' identifiers. The room passes from page to page of the thread,
    // so that a request's variables are not each page's allocations.
    PageVariableRoom myPageVariables;
    std::unique_ptr<OXAHTTPResponse> myHTTPResponse;
    OXATagDispatcher* myTagDispatcher = nullptr;
    std::shared_ptr<const OXATagTokenizer::ListImage>* myPageImage = nullptr;
};

#endif
