#include "OXAModuleSkeleton.h"

#include "OXAByteWords.h"
#include "OXADebug.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleKeys.h"
#include "OXATag.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

typedef OXAAPI_Status (*MessageStep)(const OXAModuleDescription& module_i, OXAModuleInfo* info_i,
                                     OXAString& output_io);

// The region preference that switches a tag, and the values of the checkbox
// page.
const char kEnabled[] = "yes";
const char kDisabled[] = "no";

// The checkbox page, piece by piece.
const char kPageHead[] = "<table width=\"100%\" border=\"2\" cellspacing=\"1\" cellpadding=\"4\" align=\"center\">"
                         "\r\n<tr>\r\n<td>"
                         "\r\n<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">"
                         "\r\n<tr><td colspan=\"3\">Deselect any OXA tags that should be disabled for this region."
                         "<br><br></td></tr>";
const char kRowOpening[] = "\r\n<tr><td width=\"33%\">";
const char kCellSeparator[] = "</td><td width=\"33%\">";
const char kRowEnd[] = "</td></tr>";
const char kEmptyCell[] = "&nbsp;";
const char kCheckboxOpening[] = "<input type=\"checkbox\" name=\"";
const char kCheckboxValue[] = "\" value=\"yes\"";
const char kCheckedMark[] = " CHECKED";
const char kCheckboxesEnd[] = "\r\n</table>\r\n</td>\r\n</tr>";
const char kBlockOpening[] = "\r\n<tr>\r\n<td>";
const char kBlockEnd[] = "\r\n</td>\r\n</tr>";
const char kPageEnd[] = "\r\n</table>";

constexpr int kCellsPerRow = 3;

// The host's direct services (ourModuleDirectServices) are handed at the
// last 'MIni' of a module that takes them. One module file holds one
// description.
// The host answered at the last 'MIni' that it hands back the rows' numbers
// given with the tag registrations.
std::atomic<bool> ourTagNumbers{false};

// The host answered at the last 'MIni' that it takes a tag entry with each
// numbered tag.
std::atomic<bool> ourTagEntries{false};

// What a tag entry is handed: the row it runs, as registered.
struct TagEntryContext
{
    const OXAModuleDescription* module;
    const OXAModuleTag* rows;
    std::size_t count;
    const char* name;
    OXAUInt32 length;
    OXAModuleHandler handler;
};

// The tag rows registered with their numbers at the last 'MIni', and each
// row's name length by number: a call through the same rows finds its row
// by the number without the description's lookup. Where the host takes tag
// entries, each row's entry context too.
struct NumberedRows
{
    const OXAModuleTag* rows;
    std::size_t count;
    std::unique_ptr<OXAUInt32[]> lengths;
    std::unique_ptr<TagEntryContext[]> contexts;
};
std::atomic<const NumberedRows*> ourNumberedRows{nullptr};

void SetNumberedRows(const NumberedRows* rows_i)
{
    delete ourNumberedRows.exchange(rows_i, std::memory_order_acq_rel);
}

// The record tests, reported under the module's own source path.
void CheckPointer(const OXAModuleDescription& module_i, const void* pointer_i, const char* expression_i)
{
    if (!pointer_i)
        OXAReportInvariantInUnit(module_i.sourcePath, "NULL POINTER ASSERTION: ", expression_i, true);
}

void CheckRecord(const OXAModuleDescription& module_i, OXAModuleInfo* info_i)
{
    CheckPointer(module_i, info_i, "processingInfo");
    CheckPointer(module_i, info_i->connID_i, "processingInfo->connID_i");
    CheckPointer(module_i, reinterpret_cast<const void*>(info_i->OXAServerSupportFunction),
                 "processingInfo->OXAServerSupportFunction");
    if (module_i.database == kOXAModuleUsesDatabase)
        CheckPointer(module_i, reinterpret_cast<const void*>(info_i->OXADatabaseSupportFunction),
                     "processingInfo->OXADatabaseSupportFunction");
}

// The description's own invariants, checked once per load.
void CheckDescription(const OXAModuleDescription& module_i)
{
    OXA_ASSERT_POINTER(module_i.name);
    OXA_ASSERT_POINTER(module_i.sourcePath);
    for (const OXAModuleTag& tag : module_i.tags)
        OXA_ASSERT_POINTER(tag.name);
    for (const OXAModuleAction& action : module_i.actions) {
        OXA_ASSERT_POINTER(action.name);
        OXA_ASSERT_POINTER(action.heldName);
    }
    OXA_ASSERT_STATE(module_i.preferences.kind != kOXAModuleOwnPage
                     || (module_i.preferences.get && module_i.preferences.set));
}

bool RegisterText(OXAModuleInfo* info_i, bool (*register_i)(OXAModuleInfo*, const OXAString&), const char* text_i)
{
    return !text_i || register_i(info_i, text_i);
}

// A row that names no handler yet: 'MUnF', with words for the page.
OXAAPI_Status AnswerNotAvailable(const OXAModuleDescription& module_i, OXAModuleInfo* info_i,
                                 const OXAString& what_i)
{
    OXAGlueSetErrorInformation(info_i, "The " + what_i + " is not available yet.",
                               OXAString("This version of the ") + module_i.name + " does not carry it out.");
    return kOXAStatusUnknownFunction;
}

// Out of line: the texts are made for a row without a handler only.
__attribute__((noinline, cold)) OXAAPI_Status AnswerTagNotAvailable(const OXAModuleDescription& module_i,
                                                                    OXAModuleInfo* info_i, const OXAModuleTag& tag_i)
{
    return AnswerNotAvailable(module_i, info_i, OXAString("&lt;") + tag_i.name + "&gt; tag");
}

inline OXAAPI_Status RunTag(const OXAModuleDescription& module_i, OXAModuleInfo* info_i, const OXAModuleTag& tag_i,
                            OXAString& output_io)
{
    if (__builtin_expect(!tag_i.handler, 0))
        return AnswerTagNotAvailable(module_i, info_i, tag_i);
    return tag_i.handler(info_i, output_io);
}

OXAAPI_Status RunAction(const OXAModuleDescription& module_i, OXAModuleInfo* info_i,
                        const OXAModuleAction& action_i, OXAString& output_io)
{
    if (!action_i.handler)
        return AnswerNotAvailable(module_i, info_i, OXAString("&quot;") + action_i.name + "&quot; action");
    return action_i.handler(info_i, output_io);
}

// One cell of the checkbox page; consumes the next tag when one is left.
void AppendCell(OXAModuleInfo* info_i, const OXAModuleTag*& next_io, const OXAModuleTag* end_i, OXAString& page_io)
{
    if (next_io == end_i) {
        page_io << kEmptyCell;
        return;
    }
    const char* name = next_io->name;
    ++next_io;
    OXAString value;
    OXAGlueGetPreference(info_i, name, value, kEnabled);
    page_io << kCheckboxOpening << name << kCheckboxValue;
    if (value == kEnabled)
        page_io << kCheckedMark;
    page_io << ">" << name;
}

// The page's head and its checkbox rows, up to the end of the row that holds
// them.
OXAString GetCheckboxes(OXAModuleInfo* info_i, const OXAModuleDescription& module_i)
{
    OXAString page(kPageHead);
    const OXAModuleTag* next = module_i.tags.begin();
    const OXAModuleTag* end = module_i.tags.end();
    while (next != end) {
        page << kRowOpening;
        for (int cell = 0; cell < kCellsPerRow; ++cell) {
            if (cell > 0)
                page << kCellSeparator;
            AppendCell(info_i, next, end, page);
        }
        page << kRowEnd;
    }
    page << kCheckboxesEnd;
    return page;
}

void AppendBlock(const OXAString& block_i, OXAString& page_io)
{
    page_io << kBlockOpening << block_i << kBlockEnd;
}

// ---------------------------------------------------------------------------
// The messages

// OXAGlueRegisterModuleName's call; a module that takes the direct services
// announces them too and passes the pointer the host fills in.
bool RegisterName(const OXAModuleDescription& module_i, OXAModuleInfo* info_i, OXAUInt32 capabilities_i)
{
    ourModuleDirectServices.store(nullptr, std::memory_order_release);
    ourTagNumbers.store(false, std::memory_order_release);
    ourTagEntries.store(false, std::memory_order_release);
    const bool direct = module_i.services == kOXAModuleDirectServices;
    OXAUInt32 capabilities = capabilities_i | (direct ? kOXACapabilityDirectServices : 0);
    OXAUInt32 nameSize = static_cast<OXAUInt32>(std::strlen(module_i.name)) + 1;
    const _OXAAPI_DirectServices* table = nullptr;
    OXAUInt32 tableSize = sizeof table;
    const OXAAPI_Status status = info_i->OXAServerSupportFunction(
        info_i->connID_i, kOXAServerRegisterModuleName, const_cast<char*>(module_i.name), &nameSize,
        direct ? &table : nullptr, direct ? &tableSize : nullptr, &capabilities);
    if (status != kOXAStatusSuccess)
        return false;
    // A table shorter than this module knows it is not used.
    if (table && table->size >= sizeof(_OXAAPI_DirectServices))
        ourModuleDirectServices.store(table, std::memory_order_release);
    // A word the host did not answer serves no tag numbers.
    if ((capabilities & kOXACapabilitiesAnswered) && (capabilities & kOXACapabilityTagNumber)) {
        ourTagNumbers.store(true, std::memory_order_release);
        ourTagEntries.store((capabilities & kOXACapabilityTagEntry) != 0, std::memory_order_release);
    }
    return true;
}

// The row the host hands back for a tag: the first row of its name, as a
// call finds it.
OXAUInt32 FirstRowNumber(const OXAModuleDescription& module_i, OXAUInt32 row_i)
{
    const char* name = module_i.tags.rows[row_i].name;
    for (OXAUInt32 row = 0; row < row_i; ++row) {
        if (OXAString(module_i.tags.rows[row].name).CompareTo(name, kOXAIgnoreCase) == kOXAEqual)
            return row;
    }
    return row_i;
}

// The tag entry of a row whose name has that length: chosen once, so that
// a call compares the name without testing its length.
OXAAPI_TagEntryProc TagEntryFor(OXAUInt32 length_i);

// OXAGlueRegisterForTag's call; with the row's number where the host takes
// it, and the number's tag entry where the host takes that too (a row
// without a handler has none).
bool RegisterTag(const OXAModuleDescription& module_i, OXAModuleInfo* info_i, OXAUInt32 row_i,
                 const NumberedRows* numbered_i)
{
    const OXAModuleTag& tag = module_i.tags.rows[row_i];
    if (!numbered_i)
        return OXAGlueRegisterForTag(info_i, OXATag(tag.name), tag.options);
    OXAUInt32 nameSize = static_cast<OXAUInt32>(std::strlen(tag.name)) + 1;
    OXAUInt32 number = FirstRowNumber(module_i, row_i);
    OXAUInt32 options = tag.options;
    if (numbered_i->contexts) {
        const TagEntryContext& context = numbered_i->contexts[number];
        _OXAAPI_TagRegistration registration{number, context.handler ? TagEntryFor(context.length) : nullptr,
                                             &context};
        OXAUInt32 registrationSize = sizeof registration;
        return info_i->OXAServerSupportFunction(info_i->connID_i, kOXAServerRegisterForTag,
                                                const_cast<char*>(tag.name), &nameSize, &registration,
                                                &registrationSize, &options) == kOXAStatusSuccess;
    }
    OXAUInt32 numberSize = sizeof number;
    return info_i->OXAServerSupportFunction(info_i->connID_i, kOXAServerRegisterForTag, const_cast<char*>(tag.name),
                                            &nameSize, &number, &numberSize, &options) == kOXAStatusSuccess;
}

// The rows about to be registered with numbers (and entries), or null
// where the host takes no numbers.
const NumberedRows* MakeNumberedRows(const OXAModuleDescription& module_i)
{
    SetNumberedRows(nullptr);
    if (!ourTagNumbers.load(std::memory_order_acquire))
        return nullptr;
    const std::size_t count = module_i.tags.count;
    std::unique_ptr<NumberedRows> numbered(new NumberedRows{module_i.tags.rows, count, nullptr, nullptr});
    numbered->lengths.reset(new OXAUInt32[count]);
    for (std::size_t row = 0; row < count; ++row)
        numbered->lengths[row] = static_cast<OXAUInt32>(std::strlen(module_i.tags.rows[row].name));
    if (ourTagEntries.load(std::memory_order_acquire)) {
        numbered->contexts.reset(new TagEntryContext[count]);
        for (std::size_t row = 0; row < count; ++row)
            numbered->contexts[row] = TagEntryContext{&module_i,
                                                      module_i.tags.rows,
                                                      count,
                                                      module_i.tags.rows[row].name,
                                                      numbered->lengths[row],
                                                      module_i.tags.rows[row].handler};
    }
    const NumberedRows* made = numbered.release();
    SetNumberedRows(made);
    return made;
}

OXAAPI_Status Initialize(const OXAModuleDescription& module_i, OXAModuleInfo* info_i, OXAString&)
{
    CheckDescription(module_i);
    // Every tag reads its block instead of calling back; the switch and the
    // step fields come with it where the module asks for them.
    const OXAUInt32 capabilities =
        kOXACapabilityTagBlock | kOXACapabilityTagNumber |
        (module_i.entries == kOXAModuleTagEntries ? kOXACapabilityTagEntry : 0) |
        (module_i.regionSwitch == kOXAModuleRegionSwitch ? kOXACapabilityRegionSwitch : 0) |
        (module_i.steps == kOXAModuleJoinedSteps ? kOXACapabilityJoinedSteps : 0);
    bool registered = RegisterName(module_i, info_i, capabilities);
    registered = RegisterText(info_i, OXAGlueRegisterModuleVersion, module_i.version) && registered;
    registered = RegisterText(info_i, OXAGlueRegisterModuleAuthor, module_i.author) && registered;
    registered = RegisterText(info_i, OXAGlueRegisterModuleDeveloperID, module_i.developerID) && registered;
    registered = RegisterText(info_i, OXAGlueRegisterModuleVersionTrackerURL, module_i.versionTrackerURL) && registered;
    const NumberedRows* numbered = MakeNumberedRows(module_i);
    for (OXAUInt32 row = 0; row < module_i.tags.count; ++row)
        registered = RegisterTag(module_i, info_i, row, numbered) && registered;
    for (const OXAModuleAction& action : module_i.actions) {
        OXAStringID normalised;
        if (OXAGlueRegisterForAction(info_i, action.name, normalised))
            *action.heldName = normalised;
        else
            registered = false;
    }
    if (module_i.hooks.initialize)
        registered = module_i.hooks.initialize(info_i) && registered;
    return registered ? kOXAStatusSuccess : kOXAStatusUnknownError;
}

// The name of the tag being called, asked of the host (a tag block holds it
// already): most names fit the record's own bytes and cost no string, and a
// longer one is read into a string.
class CalledTagName
{
public:
    explicit CalledTagName(OXAModuleInfo* info_i)
    {
        // A failed read leaves the empty name.
        myBytes[0] = '\0';
        OXAUInt32 size = sizeof myBytes;
        const OXAAPI_Status status = info_i->OXAServerSupportFunction(info_i->connID_i, kOXAServerGetTag, myBytes,
                                                                      &size, nullptr, nullptr, nullptr);
        if (status == kOXAStatusBufferTooSmall) {
            myLongName = OXAGlueGetTagName(info_i);
            myText = myLongName.GetCStringAccess();
            myLength = myLongName.GetLength();
        } else if (status == kOXAStatusSuccess) {
            // Never past the bytes, whatever the size word says.
            myLength = size < sizeof myBytes ? size : sizeof myBytes - 1;
            myBytes[myLength] = '\0';
        }
    }
    CalledTagName(const CalledTagName&) = delete;
    CalledTagName& operator=(const CalledTagName&) = delete;

    // NUL-terminated.
    const char* GetText() const { return myText; }
    OXAUInt32 GetLength() const { return myLength; }

private:
    char myBytes[64];
    OXAString myLongName;
    const char* myText = myBytes;
    OXAUInt32 myLength = 0;
};

// The hash of a name as its letters compare: the same for any letter case.
// It mixes the length and four letters, not all: a module's names share
// their first three ("oxa") and differ in the length or near the fourth,
// middle or last letters, and a probe compares whole names anyway.
OXAUInt32 HashLetters(const char* name_i, OXAUInt32 length_i)
{
    const OXAUInt8* bytes = reinterpret_cast<const OXAUInt8*>(name_i);
    const OXAUInt8* upper = OXAString::ourUppercaseCharacterMap;
    OXAUInt32 hash = (2166136261u ^ length_i) * 16777619u;
    if (length_i == 0)
        return hash;
    const OXAUInt32 last = length_i - 1;
    const OXAUInt32 letters[] = {last < 3 ? last : 3, length_i / 2, last > 0 ? last - 1 : 0, last};
    for (OXAUInt32 at : letters)
        hash = (hash ^ upper[bytes[at]]) * 16777619u;
    return hash;
}

// The row's name (exactly length_i bytes long) and the called name's bytes
// are the same letters, as NameEquals compares them. Inline: a numbered
// tag call compares its name here.
__attribute__((always_inline)) inline bool SameLetters(const char* row_i, const char* name_i, OXAUInt32 length_i)
{
    // A page mostly writes a name as the module registered it. A name of 4
    // to 8 bytes is compared as its first and last four, without a call.
    if (length_i >= 4 && length_i <= 8) {
        OXAUInt32 rowHead, rowTail, nameHead, nameTail;
        std::memcpy(&rowHead, row_i, 4);
        std::memcpy(&rowTail, row_i + length_i - 4, 4);
        std::memcpy(&nameHead, name_i, 4);
        std::memcpy(&nameTail, name_i + length_i - 4, 4);
        if (rowHead == nameHead && rowTail == nameTail)
            return true;
    } else if (std::memcmp(row_i, name_i, length_i) == 0) {
        return true;
    }
    const OXAUInt8* theirs = reinterpret_cast<const OXAUInt8*>(row_i);
    const OXAUInt8* mine = reinterpret_cast<const OXAUInt8*>(name_i);
    for (OXAUInt32 i = 0; i < length_i; ++i) {
        if (OXAString::ourUppercaseCharacterMap[mine[i]] != OXAString::ourUppercaseCharacterMap[theirs[i]])
            return false;
    }
    return true;
}

// The called name's length_i bytes are the letters of the row's name, case
// ignored, as OXAString compares.
bool NameEquals(const char* name_i, OXAUInt32 length_i, const char* row_i)
{
    const OXAUInt8* mine = reinterpret_cast<const OXAUInt8*>(name_i);
    const OXAUInt8* theirs = reinterpret_cast<const OXAUInt8*>(row_i);
    for (OXAUInt32 i = 0; i < length_i; ++i) {
        if (theirs[i] == 0 ||
            OXAString::ourUppercaseCharacterMap[mine[i]] != OXAString::ourUppercaseCharacterMap[theirs[i]])
            return false;
    }
    return theirs[length_i] == 0;
}

// The tag row of that name, letter case ignored, by going through the rows.
const OXAModuleTag* ScanTagRows(const OXAModuleDescription& module_i, const char* name_i, OXAUInt32 length_i)
{
    for (const OXAModuleTag& tag : module_i.tags) {
        if (NameEquals(name_i, length_i, tag.name))
            return &tag;
    }
    return nullptr;
}

} // namespace

// An open-addressed table of the rows' names, at most half full, so that
// every probe ends at an empty slot. A name that an earlier row already has
// is left out: the first row of a name answers, as in a walk of the rows.
struct OXAModuleTagIndex::Prepared
{
    struct Slot
    {
        OXAUInt32 hash;
        OXAUInt32 length;
        const OXAModuleTag* row; // null: empty
    };

    explicit Prepared(const OXAModuleTable<OXAModuleTag>& tags_i) : rows(tags_i.rows), count(tags_i.count)
    {
        std::size_t size = 2;
        while (size < 2 * count)
            size *= 2;
        slots.assign(size, Slot{0, 0, nullptr});
        mask = size - 1;
        lengths.reserve(count);
        for (const OXAModuleTag& tag : tags_i) {
            const OXAUInt32 length = static_cast<OXAUInt32>(std::strlen(tag.name));
            lengths.push_back(length);
            const OXAUInt32 hash = HashLetters(tag.name, length);
            Slot& slot = slots[Probe(tag.name, length, hash)];
            if (!slot.row)
                slot = Slot{hash, length, &tag};
        }
    }

    // The slot of the row with that name, or the empty slot where it would go.
    std::size_t Probe(const char* name_i, OXAUInt32 length_i, OXAUInt32 hash_i) const
    {
        for (std::size_t at = hash_i & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots[at];
            if (!slot.row ||
                (slot.hash == hash_i && slot.length == length_i && SameLetters(slot.row->name, name_i, length_i)))
                return at;
        }
    }
    const OXAModuleTag* Find(const char* name_i, OXAUInt32 length_i) const
    {
        return slots[Probe(name_i, length_i, HashLetters(name_i, length_i))].row;
    }

    // The row of that number when it has that name.
    const OXAModuleTag* Numbered(OXAUInt32 number_i, const char* name_i, OXAUInt32 length_i) const
    {
        // Letters compare equal only at equal lengths.
        const OXAModuleTag& row = rows[number_i];
        return lengths[number_i] == length_i && SameLetters(row.name, name_i, length_i) ? &row : nullptr;
    }

    const OXAModuleTag* rows;
    std::size_t count;
    std::size_t mask = 0;
    std::vector<Slot> slots;
    // Each row's name length, by row number.
    std::vector<OXAUInt32> lengths;
};

OXAModuleTagIndex::~OXAModuleTagIndex()
{
    delete myPrepared.load(std::memory_order_acquire);
}

void OXAModuleTagIndex::Release() const
{
    delete myPrepared.exchange(nullptr, std::memory_order_acq_rel);
}

const OXAModuleTagIndex::Prepared* OXAModuleTagIndex::Build(const OXAModuleTable<OXAModuleTag>& tags_i) const
{
    std::unique_ptr<Prepared> built(new Prepared(tags_i));
    const Prepared* prepared = nullptr;
    if (myPrepared.compare_exchange_strong(prepared, built.get(), std::memory_order_acq_rel,
                                           std::memory_order_acquire))
        prepared = built.release();
    // Otherwise another thread stored its lookup first: prepared holds it.
    return prepared;
}

const OXAModuleTagIndex::Prepared* OXAModuleTagIndex::Get(const OXAModuleTable<OXAModuleTag>& tags_i) const
{
    // Built once; every tag call after the first only loads it.
    const Prepared* prepared = myPrepared.load(std::memory_order_acquire);
    if (__builtin_expect(!prepared, 0))
        prepared = Build(tags_i);
    return prepared->rows == tags_i.rows && prepared->count == tags_i.count ? prepared : nullptr;
}

namespace {

// The tag row of that name, letter case ignored; null when no row has it.
const OXAModuleTag* FindTagRow(const OXAModuleDescription& module_i, const char* name_i, OXAUInt32 length_i)
{
    if (const OXAModuleTagIndex::Prepared* prepared = module_i.tagIndex.Get(module_i.tags))
        return prepared->Find(name_i, length_i);
    return ScanTagRows(module_i, name_i, length_i);
}

// NumberedTagRow for rows other than the registered ones (or before a
// registration with numbers).
__attribute__((noinline)) const OXAModuleTag* OtherNumberedTagRow(const OXAModuleDescription& module_i,
                                                                const _OXAAPI_TagBlock& block_i, const char* name_i)
{
    const OXAUInt32 number = block_i.tagNumber;
    if (number >= module_i.tags.count || !ourTagNumbers.load(std::memory_order_relaxed))
        return nullptr;
    // The lookup knows the rows' lengths: the name's bytes are compared
    // as they are first.
    if (const OXAModuleTagIndex::Prepared* prepared = module_i.tagIndex.Get(module_i.tags))
        return prepared->Numbered(number, name_i, block_i.nameLength);
    const OXAModuleTag& row = module_i.tags.rows[number];
    return NameEquals(name_i, block_i.nameLength, row.name) ? &row : nullptr;
}

// The row the block's tag number names, when it has the called name (the
// rows may have changed since they were registered); null otherwise.
__attribute__((always_inline)) inline const OXAModuleTag*
NumberedTagRow(const OXAModuleDescription& module_i, const _OXAAPI_TagBlock& block_i, const char* name_i)
{
    const OXAUInt32 number = block_i.tagNumber;
    // The rows registered: their lengths are known without the lookup.
    const NumberedRows* numbered = ourNumberedRows.load(std::memory_order_acquire);
    if (__builtin_expect(numbered != nullptr && numbered->rows == module_i.tags.rows &&
                             numbered->count == module_i.tags.count,
                         1)) {
        if (number >= numbered->count || numbered->lengths[number] != block_i.nameLength)
            return nullptr;
        const OXAModuleTag& row = module_i.tags.rows[number];
        return SameLetters(row.name, name_i, block_i.nameLength) ? &row : nullptr;
    }
    return OtherNumberedTagRow(module_i, block_i, name_i);
}

// The switch value reads "no" exactly.
bool IsNo(const char* text_i, OXAUInt32 length_i)
{
    return length_i == sizeof kDisabled - 1 && std::memcmp(text_i, kDisabled, length_i) == 0;
}

// The region preference named after the tag reads "no". It is read as the
// glue reads a named value: short values stay in the reader.
bool IsSwitchedOff(OXAModuleInfo* info_i, const CalledTagName& name_i)
{
    const OXAModuleNamedText value(info_i, kOXAServerGetPreference, name_i.GetText(), name_i.GetLength(), nullptr);
    // A failed read counts as "yes".
    return value.IsFound() && IsNo(value.GetText(), value.GetLength());
}

// Inline into both tag paths: the row's handler is the tag call's one call.
__attribute__((always_inline)) inline OXAAPI_Status RunRowOrOther(const OXAModuleDescription& module_i,
                                                                  OXAModuleInfo* info_i, const OXAModuleTag* tag_i,
                                                                  OXAString& output_io)
{
    if (__builtin_expect(tag_i != nullptr, 1))
        return RunTag(module_i, info_i, *tag_i, output_io);
    return module_i.hooks.otherTag ? module_i.hooks.otherTag(info_i, output_io) : kOXAStatusSuccess;
}

// 'MTag' without a block: the name and the switch are asked of the host.
// Out of line: a host that hands blocks never comes here, and the name's
// bytes would only widen the frame of every tag call.
__attribute__((noinline)) OXAAPI_Status ProcessTagByName(const OXAModuleDescription& module_i,
                                                         OXAModuleInfo* info_i, OXAString& output_io)
{
    const CalledTagName name(info_i);
    if (module_i.regionSwitch == kOXAModuleRegionSwitch && IsSwitchedOff(info_i, name))
        return kOXAStatusSuccess;
    return RunRowOrOther(module_i, info_i, FindTagRow(module_i, name.GetText(), name.GetLength()), output_io);
}

// Inline into the entry: the message that comes at every use of a tag.
__attribute__((always_inline)) inline OXAAPI_Status ProcessTag(const OXAModuleDescription& module_i,
                                                               OXAModuleInfo* info_i, OXAString& output_io)
{
    // The block holds the name, the switch asked for with it and the number.
    const _OXAAPI_TagBlock* block = OXAGlueGetTagBlock(info_i);
    if (__builtin_expect(!block, 0))
        return ProcessTagByName(module_i, info_i, output_io);
    if (module_i.regionSwitch == kOXAModuleRegionSwitch && block->switchText &&
        IsNo(block->switchText, block->switchLength))
        return kOXAStatusSuccess;
    const char* name = block->text + block->nameOffset;
    const OXAModuleTag* tag = NumberedTagRow(module_i, *block, name);
    if (!tag)
        tag = FindTagRow(module_i, name, block->nameLength);
    return RunRowOrOther(module_i, info_i, tag, output_io);
}

OXAAPI_Status ProcessAction(const OXAModuleDescription& module_i, OXAModuleInfo* info_i, OXAString& output_io)
{
    if (module_i.actions.count == 0 && module_i.unmatchedAction == kOXAModuleUnmatchedActionIsUnknown)
        return kOXAStatusUnknownFunction;
    const OXAStringID name = OXAGlueGetActionName(info_i);
    for (const OXAModuleAction& action : module_i.actions) {
        if (name.GetString().CompareTo(action.heldName->GetString(), kOXAIgnoreCase) == kOXAEqual)
            return RunAction(module_i, info_i, action, output_io);
    }
    switch (module_i.unmatchedAction) {
    case kOXAModuleUnmatchedActionIsUnknown:
        return kOXAStatusUnknownFunction;
    case kOXAModuleUnmatchedActionRunsFirstRow:
        if (module_i.actions.count != 0)
            return RunAction(module_i, info_i, module_i.actions.rows[0], output_io);
        return kOXAStatusSuccess;
    case kOXAModuleUnmatchedActionSucceeds:
        break;
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status GetPreferences(const OXAModuleDescription& module_i, OXAModuleInfo* info_i, OXAString& output_io)
{
    const OXAModulePreferences& page = module_i.preferences;
    switch (page.kind) {
    case kOXAModuleCheckboxPage: {
        output_io = GetCheckboxes(info_i, module_i);
        OXAAPI_Status status = kOXAStatusSuccess;
        if (page.get) {
            OXAString block;
            status = page.get(info_i, block);
            AppendBlock(block, output_io);
        }
        output_io << kPageEnd;
        return status;
    }
    case kOXAModuleOwnPage:
        return page.get(info_i, output_io);
    case kOXAModuleNoPreferences:
        break;
    }
    return kOXAStatusUnknownFunction;
}

OXAAPI_Status SetPreferences(const OXAModuleDescription& module_i, OXAModuleInfo* info_i, OXAString& output_io)
{
    const OXAModulePreferences& page = module_i.preferences;
    switch (page.kind) {
    case kOXAModuleCheckboxPage:
        OXAModuleStoreCheckboxes(info_i, module_i);
        return page.set ? page.set(info_i, output_io) : kOXAStatusSuccess;
    case kOXAModuleOwnPage:
        return page.set(info_i, output_io);
    case kOXAModuleNoPreferences:
        break;
    }
    return kOXAStatusUnknownFunction;
}

OXAAPI_Status Terminate(const OXAModuleDescription& module_i, OXAModuleInfo* info_i, OXAString&)
{
    module_i.tagIndex.Release();
    OXAModuleReleaseKeys();
    ourModuleDirectServices.store(nullptr, std::memory_order_release);
    ourTagNumbers.store(false, std::memory_order_release);
    ourTagEntries.store(false, std::memory_order_release);
    SetNumberedRows(nullptr);
    if (module_i.hooks.terminate)
        module_i.hooks.terminate(info_i);
    return kOXAStatusSuccess;
}

// What OXAGlueWriteToServer does with a text that is not empty, without its
// call object: the text's bytes as they are, in one call. Out of line: a
// tag that writes through the host itself leaves the output empty.
__attribute__((noinline)) void WriteText(OXAModuleInfo* info_i, const OXAString& output_i)
{
    if (const _OXAAPI_DirectServices* direct = OXAModuleGetDirectServices()) {
        direct->writeToServer(info_i->connID_i, output_i.GetCStringAccess(), output_i.GetLength());
        return;
    }
    OXAUInt32 size = output_i.GetLength();
    info_i->OXAServerSupportFunction(info_i->connID_i, kOXAServerWriteToServer,
                                     const_cast<char*>(output_i.GetCStringAccess()), &size, nullptr, nullptr, nullptr);
}

// The output after a message; an empty text sends nothing.
inline void WriteOutput(OXAModuleInfo* info_i, const OXAString& output_i)
{
    if (output_i.IsNotEmpty())
        WriteText(info_i, output_i);
}

// Every other message the skeleton answers (tags are answered before these
// rows are looked at), with whether the output is written after it. Any
// other message answers 'MUnF' and writes nothing.
struct MessageRow
{
    OXAAPI_Message message;
    MessageStep step;
    bool writesOutput;
};
constexpr MessageRow kMessages[] = {
    {kOXAMessageInitialize, Initialize, false},
    {kOXAMessageProcessAction, ProcessAction, true},
    {kOXAMessageGetPreferences, GetPreferences, true},
    {kOXAMessageSetPreferences, SetPreferences, true},
    {kOXAMessageTerminate, Terminate, false},
};

// Out of line: the frame of the tag call holds only what a tag needs.
__attribute__((noinline)) OXAAPI_Status ProcessOtherMessage(const OXAModuleDescription& module_i,
                                                            OXAModuleInfo* info_i)
{
    for (const MessageRow& row : kMessages) {
        if (row.message != info_i->message_i)
            continue;
        OXAString output;
        const OXAAPI_Status status = row.step(module_i, info_i, output);
        if (row.writesOutput)
            WriteOutput(info_i, output);
        return status;
    }
    return kOXAStatusUnknownFunction;
}

} // namespace

OXAString OXAModuleSupportFolderPath(OXAModuleInfo* info_i)
{
    OXAString modules;
    if (!OXAGlueGetModuleParentFolderPath(info_i, modules))
        return OXAString();
    OXAUInt32 end = modules.GetLength();
    while (end > 1 && modules[end - 1] == '/')
        --end;
    OXAUInt32 slash = end;
    while (slash > 0 && modules[slash - 1] != '/')
        --slash;
    // The Modules folder's parent; none above the root.
    return slash > 1 ? modules.GetSubstring(0, slash - 1) : OXAString();
}

OXAAPI_Status OXAModuleProcessRequest(const OXAModuleDescription& module_i, OXAModuleInfo* info_i)
{
    CheckRecord(module_i, info_i);
    // Tags come far more often than every other message together: their
    // answer is made here, without a step's call.
    if (__builtin_expect(info_i->message_i == kOXAMessageProcessTag, 1)) {
        OXAString output;
        const OXAAPI_Status status = ProcessTag(module_i, info_i, output);
        WriteOutput(info_i, output);
        return status;
    }
    return ProcessOtherMessage(module_i, info_i);
}

namespace {

// The entry's row with an output of its own, written after it.
__attribute__((always_inline)) inline OXAAPI_Status RunEntryRow(OXAModuleInfo* info_i, OXAModuleHandler handler_i)
{
    OXAString output;
    const OXAAPI_Status status = handler_i(info_i, output);
    WriteOutput(info_i, output);
    return status;
}

// RunTagEntry for a name not written as the row's: its letters compared.
// Out of line, so that the common entry's frame holds only its row's call.
__attribute__((noinline)) OXAAPI_Status RunTagEntryByLetters(OXAModuleInfo* info_i, const TagEntryContext& context_i,
                                                             const _OXAAPI_TagBlock& block_i)
{
    if (!SameLetters(context_i.name, block_i.text + block_i.nameOffset, context_i.length))
        return OXAModuleProcessRequest(*context_i.module, info_i);
    return RunEntryRow(info_i, context_i.handler);
}

// The tag entry of a registered row: its handler at once, with the answer
// the entry point would give where the block names that row by its name,
// brings no switch and the rows are still the ones registered; every other
// call takes the entry point's way. A name of 4 to 16 bytes, written as the
// row's, is compared without a call as its first and last Words (4 to 8
// bytes: four, 9 to 16: eight); without Words (void), by its letters.
template <class Word>
OXAAPI_Status RunTagEntry(OXAModuleInfo* info_i, const void* context_i)
{
    const TagEntryContext& context = *static_cast<const TagEntryContext*>(context_i);
    const OXAModuleDescription& module = *context.module;
    // The host calls an entry with 'MTag' records that bring the block only.
    const _OXAAPI_TagBlock& block = *reinterpret_cast<const _OXAAPI_ModuleTagProcessingInfo*>(info_i)->tagBlock_i;
    if (__builtin_expect(block.switchText != nullptr || module.tags.rows != context.rows ||
                             module.tags.count != context.count || block.nameLength != context.length,
                         0))
        return OXAModuleProcessRequest(module, info_i);
    if constexpr (std::is_void<Word>::value) {
        return RunTagEntryByLetters(info_i, context, block);
    } else {
        if (__builtin_expect(!OXAByteWords::SameHeadAndTail<Word>(context.name, block.text + block.nameOffset,
                                                                  context.length),
                             0))
            return RunTagEntryByLetters(info_i, context, block);
        return RunEntryRow(info_i, context.handler);
    }
}

OXAAPI_TagEntryProc TagEntryFor(OXAUInt32 length_i)
{
    if (length_i - 4 <= 4)
        return RunTagEntry<OXAUInt32>;
    if (length_i - 8 <= 8)
        return RunTagEntry<OXAUInt64>;
    return RunTagEntry<void>;
}

} // namespace

OXAString OXAModuleGetCheckboxPage(OXAModuleInfo* info_i, const OXAModuleDescription& module_i,
                                   std::initializer_list<OXAString> extraBlocks_i)
{
    OXAString page = GetCheckboxes(info_i, module_i);
    for (const OXAString& block : extraBlocks_i)
        AppendBlock(block, page);
    page << kPageEnd;
    return page;
}

void OXAModuleStoreCheckboxes(OXAModuleInfo* info_i, const OXAModuleDescription& module_i)
{
    for (const OXAModuleTag& tag : module_i.tags) {
        OXAString value;
        OXAGlueGetPostArgument(info_i, tag.name, 0, value, OXAString());
        if (value.IsEmpty())
            value = kDisabled;
        // An unchecked box switches its tag off; a checked one removes the
        // switch, so the tag is on by default (a switch that is not there
        // cannot be removed: no matter).
        if (value == kDisabled)
            OXAGlueSetPreference(info_i, tag.name, kDisabled);
        else
            OXAGlueRemovePreference(info_i, tag.name);
    }
}

OXAModuleNamedText::OXAModuleNamedText(OXAModuleInfo* info_i, OXAAPI_ServerFunction selector_i, const char* name_i,
                                       OXAUInt32 nameLength_i, const OXAUInt32* value_i)
{
    myBytes[0] = '\0';
    if (selector_i == kOXAServerGetTagParameter) {
        if (const _OXAAPI_TagBlock* block = OXAGlueGetTagBlock(info_i)) {
            const _OXAAPI_TagParameter* parameter = OXAGlueFindBlockParameter(
                *block, OXAGlueParameterNameID(name_i, nameLength_i), value_i ? *value_i : 0);
            if (parameter) {
                Take(block->text + parameter->valueOffset, parameter->valueLength);
                myLength = parameter->valueLength;
                myFound = true;
            }
            return;
        }
    }
    Ask(info_i, selector_i, name_i, nameLength_i, value_i);
}

void OXAModuleNamedText::Ask(OXAModuleInfo* info_i, OXAAPI_ServerFunction selector_i, const char* name_i,
                             OXAUInt32 nameLength_i, const OXAUInt32* value_i)
{
    // The calls of the glue's reading: the name as it is, a first buffer of
    // kFirstSize, the value word in the call's frame; after 'MBtS' once more
    // with a buffer of the size the host asked for, the words as the host
    // left them.
    char* name = const_cast<char*>(name_i);
    OXAUInt32 nameSize = nameLength_i + 1;
    OXAUInt32 value = value_i ? *value_i : 0;
    OXAUInt32* valueWord = value_i ? &value : nullptr;
    OXAUInt32 size = kFirstSize;
    OXAAPI_Status status =
        info_i->OXAServerSupportFunction(info_i->connID_i, selector_i, name, &nameSize, myBytes, &size, valueWord);
    char* buffer = myBytes;
    OXAUInt32 bufferSize = kFirstSize;
    if (status == kOXAStatusBufferTooSmall) {
        bufferSize = size;
        // One byte more than offered, for the terminating NUL.
        myLonger.reset(new char[bufferSize + 1]);
        buffer = myLonger.get();
        status =
            info_i->OXAServerSupportFunction(info_i->connID_i, selector_i, name, &nameSize, buffer, &size, valueWord);
    }
    if (status != kOXAStatusSuccess)
        return;
    // Never past the buffer, whatever the size word says.
    myLength = size < bufferSize ? size : bufferSize;
    buffer[myLength] = '\0';
    myText = buffer;
    myFound = true;
}

void OXAModuleNamedText::Take(const char* text_i, OXAUInt32 length_i) const
{
    myInPlace = false;
    char* buffer = myBytes;
    if (length_i > kFirstSize) {
        myLonger.reset(new char[length_i + 1]);
        buffer = myLonger.get();
    }
    std::memcpy(buffer, text_i, length_i);
    buffer[length_i] = '\0';
    myText = buffer;
}
