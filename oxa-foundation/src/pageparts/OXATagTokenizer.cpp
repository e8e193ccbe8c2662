#include "OXATagTokenizer.h"

#include "OXAByteWords.h"
#include "OXADebug.h"
#include "OXAStringStream.h"

#include <sanitizer/asan_interface.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

typedef OXATagTokenizer::TokenListEntry TokenListEntry;

// Room for the inputs a page's ranges point into, taken at once.
constexpr std::size_t kUsualRangeInputs = 16;
// The most input bytes that a join takes as the room its texts need.
constexpr std::size_t kMostGuessedJoinRoom = 64 * 1024;
// The room a join keeps past its texts for what a short text's copy writes
// past it: an inline value is copied whole.
constexpr OXAUInt32 kInlineSpill = OXAStringRepresentation::kInlineCapacity;

// Whether a copy of the string shares its bytes, so that a range of them
// stays valid while the tokenizer keeps a copy: a short value lives inside
// its string object and is copied instead.
bool IsSharedByCopies(const OXAString& string_i)
{
    return string_i.GetLength() >= OXAStringRepresentation::kInlineCapacity;
}

constexpr bool IsWhitespace(char byte_i)
{
    return byte_i == '\t' || byte_i == '\n' || byte_i == '\r' || byte_i == ' ';
}

bool IsLetterOrDigit(char byte_i)
{
    return (byte_i >= 'A' && byte_i <= 'Z') || (byte_i >= 'a' && byte_i <= 'z') || (byte_i >= '0' && byte_i <= '9');
}

constexpr bool EndsTagName(char byte_i)
{
    return IsWhitespace(byte_i) || byte_i == '>';
}

// What a byte does inside a tag, for scanning it a byte per step: one table
// look-up rather than a chain of comparisons.
constexpr OXAUInt8 kEndsName = 0x01;       // a blank or ">"
constexpr OXAUInt8 kEndsAttribute = 0x02;  // "=" or ">"

struct TagByteClasses
{
    OXAUInt8 classes[256];
};

constexpr TagByteClasses MakeTagByteClasses()
{
    TagByteClasses table{};
    for (int byte = 0; byte < 256; ++byte)
    {
        const char character = static_cast<char>(byte);
        OXAUInt8 classes = 0;
        if (EndsTagName(character))
            classes |= kEndsName;
        if (character == '=' || character == '>')
            classes |= kEndsAttribute;
        table.classes[byte] = classes;
    }
    return table;
}

constexpr TagByteClasses kTagByteTable = MakeTagByteClasses();
constexpr const OXAUInt8* kTagByteClasses = kTagByteTable.classes;


// The first "=" or ">" from start_i on, or count_i: eight bytes a step
// where the machine reads words lowest byte first.
OXAUInt32 FindEqualsOrEnd(const char* bytes_i, OXAUInt32 count_i, OXAUInt32 start_i)
{
    OXAUInt32 position = start_i;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (; count_i - position >= 8; position += 8)
    {
        const std::uint64_t word = OXAByteWords::Read<std::uint64_t>(bytes_i + position);
        // The lowest flagged byte of the two tests is the first match
        // (borrows only flag bytes above a true one).
        const std::uint64_t found = OXAByteWords::BytesEqualTo(word, '=') | OXAByteWords::BytesEqualTo(word, '>');
        if (found != 0)
            return position + static_cast<OXAUInt32>(__builtin_ctzll(found) / 8);
    }
#endif
    while (position < count_i && (kTagByteClasses[static_cast<OXAUInt8>(bytes_i[position])] & kEndsAttribute) == 0)
        ++position;
    return position;
}

// Added to a start tag's type when it is paired: 0x02 becomes 0x12, 0x82 0x92.
constexpr OXAUInt8 kPairedBits = 0x12;
constexpr OXAUInt8 kPairedFlag = 0x10;

// Whether a tag in the bytes may be an engine tag or embed one: they hold
// "oxa" in any letter case, as every engine tag's name begins, or a "{".
bool MayHoldEngineTag(const char* bytes_i, OXAUInt32 count_i)
{
#if defined(__SSE2__)
    if (count_i >= 16)
    {
        // Sixteen places a step for both (the last block may overlap the one
        // before); an "x" is checked with the bytes around it.
        const __m128i brace = _mm_set1_epi8('{');
        const __m128i lowerCaseBit = _mm_set1_epi8(0x20);
        const __m128i x = _mm_set1_epi8('x');
        const OXAUInt32 lastBlock = count_i - 16;
        for (OXAUInt32 at = 0;; at += 16)
        {
            if (at > lastBlock)
                at = lastBlock;
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes_i + at));
            const __m128i braces = _mm_cmpeq_epi8(block, brace);
            const __m128i xs = _mm_cmpeq_epi8(_mm_or_si128(block, lowerCaseBit), x);
            if (_mm_movemask_epi8(_mm_or_si128(braces, xs)) != 0)
            {
                if (_mm_movemask_epi8(braces) != 0)
                    return true;
                for (unsigned found = static_cast<unsigned>(_mm_movemask_epi8(xs)); found != 0; found &= found - 1)
                {
                    const OXAUInt32 place = at + static_cast<OXAUInt32>(__builtin_ctz(found));
                    if (place != 0 && place + 1 < count_i && (bytes_i[place - 1] | 0x20) == 'o' &&
                        (bytes_i[place + 1] | 0x20) == 'a')
                        return true;
                }
            }
            if (at == lastBlock)
                return false;
        }
    }
#endif
    if (std::memchr(bytes_i, '{', count_i) != nullptr)
        return true;
    OXAUInt32 index = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Eight places of the "x" a step, found as in FindEqualsOrEnd; each one
    // flagged (a borrow may flag a byte that is not one) is checked whole.
    for (; count_i >= 10 && index <= count_i - 10; index += 8)
    {
        const std::uint64_t word = OXAByteWords::Read<std::uint64_t>(bytes_i + index + 1);
        const std::uint64_t lower = word | OXAByteWords::Spread<std::uint64_t>(0x20);
        for (std::uint64_t found = OXAByteWords::BytesEqualTo(lower, 'x'); found != 0; found &= found - 1)
        {
            const OXAUInt32 at = index + static_cast<OXAUInt32>(__builtin_ctzll(found) / 8);
            if ((bytes_i[at] | 0x20) == 'o' && (bytes_i[at + 1] | 0x20) == 'x' && (bytes_i[at + 2] | 0x20) == 'a')
                return true;
        }
    }
#endif
    for (; index + 2 < count_i; ++index)
        if ((bytes_i[index] | 0x20) == 'o' && (bytes_i[index + 1] | 0x20) == 'x' && (bytes_i[index + 2] | 0x20) == 'a')
            return true;
    return false;
}

bool IsClosingTag(OXAUInt8 type_i)
{
    return type_i == OXATagTokenizer::kHTMLClosingTagToken || type_i == OXATagTokenizer::kOXAClosingTagToken;
}

bool IsStartTag(OXAUInt8 type_i)
{
    return type_i == OXATagTokenizer::kHTMLTagToken || type_i == OXATagTokenizer::kPairedHTMLTagToken ||
           type_i == OXATagTokenizer::kOXATagToken || type_i == OXATagTokenizer::kPairedOXATagToken;
}

// The start-tag type that a closing tag of type_i closes.
OXAUInt8 StartTypeForClosingType(OXAUInt8 type_i)
{
    return type_i == OXATagTokenizer::kHTMLClosingTagToken ? OXATagTokenizer::kHTMLTagToken
                                                           : OXATagTokenizer::kOXATagToken;
}

TokenListEntry*& PartnerOf(TokenListEntry* entry_i)
{
    // Both members of the union are one pointer at the same place.
    return entry_i->typeSpecificData.endTag.associatedStartTagToken;
}

const TokenListEntry* PartnerOf(const TokenListEntry* entry_i)
{
    return entry_i->typeSpecificData.endTag.associatedStartTagToken;
}

// A tag's name: the bytes from its start up to its first whitespace or ">",
// or to the end of the text; delimited tells whether such a byte ended it.
struct TagName
{
    const char* bytes;
    OXAUInt32 length;
    bool delimited;
};

TagName GetTagName(const TokenListEntry* entry_i, OXAUInt32 nameStart_i)
{
    const OXAUInt32 textLength = entry_i->textRange ? entry_i->textRangeLength : entry_i->token.text.GetLength();
    const OXAUInt32 start = nameStart_i < textLength ? nameStart_i : textLength;
    const char* const bytes = entry_i->textRange ? entry_i->textRange : entry_i->token.text.GetCStringAccess();
    OXAUInt32 end = start;
    while (end < textLength && (kTagByteClasses[static_cast<OXAUInt8>(bytes[end])] & kEndsName) == 0)
        ++end;
    return TagName{bytes + start, end - start, end < textLength};
}

// Whether a closing tag can name the start tag: its name is not empty and
// something ends it (a complete tag's ">" does at the latest).
bool HasDelimitedName(const TokenListEntry* entry_i)
{
    const OXAUInt32 length = entry_i->textRange ? entry_i->textRangeLength : entry_i->token.text.GetLength();
    const char* const bytes = entry_i->textRange ? entry_i->textRange : entry_i->token.text.GetCStringAccess();
    if (length < 2 || (kTagByteClasses[static_cast<OXAUInt8>(bytes[1])] & kEndsName) != 0)
        return false;
    return bytes[length - 1] == '>' || GetTagName(entry_i, 1).delimited;
}

// True when the text is "<", the name in any letter case, then whitespace or
// ">" (compared through the upper-case map, as kOXAIgnoreCase does).
bool StartTagHasName(const TokenListEntry* startTag_i, const TagName& name_i)
{
    const OXAUInt32 length = startTag_i->textRange ? startTag_i->textRangeLength : startTag_i->token.text.GetLength();
    if (length <= name_i.length + 1)
        return false;
    const char* const text = startTag_i->textRange ? startTag_i->textRange : startTag_i->token.text.GetCStringAccess();
    if (text[0] != '<')
        return false;
    // Names are mostly written alike at both ends: the map only for bytes
    // that differ.
    for (OXAUInt32 offset = 0; offset < name_i.length; ++offset)
        if (text[offset + 1] != name_i.bytes[offset] &&
            OXAString::ourUppercaseCharacterMap[static_cast<OXAUInt8>(text[offset + 1])] !=
                OXAString::ourUppercaseCharacterMap[static_cast<OXAUInt8>(name_i.bytes[offset])])
            return false;
    return EndsTagName(text[name_i.length + 1]);
}

void ZeroTokenListEntry(TokenListEntry* tokenListEntry_i)
{
    OXA_ASSERT_POINTER(tokenListEntry_i);
    tokenListEntry_i->nextEntry = nullptr;
    tokenListEntry_i->previousEntry = nullptr;
    tokenListEntry_i->token.type = OXATagTokenizer::kTextToken;
    PartnerOf(tokenListEntry_i) = nullptr;
    tokenListEntry_i->textRange = nullptr;
    tokenListEntry_i->textRangeLength = 0;
    tokenListEntry_i->includeDepth = 0;
    tokenListEntry_i->reading = nullptr;
}

// A stream that throws ends the input like one that runs out.
bool ReadNextByte(const OXADataStream& stream_i, char& byte_o)
{
    try
    {
        return stream_i.GetNextByte(byte_o);
    }
    catch (...)
    {
        return false;
    }
}

}  // namespace

// The unpaired start tags that a closing tag could still pair with, kept so
// that pairing is a lookup by name rather than a walk back through the list.
// A completed pair hides everything between its two tags from every later
// closing tag, so the open start tags form a stack: pairing with one drops it
// and every one opened after it. Each start tag is pushed and dropped once.
//
// A closing tag looks through the top of the stack; only when it finds
// nothing there and more tags are open is an index by name built (and kept
// from then on), so a page of many unpaired tags stays linear while an
// ordinary page costs no allocation and no hashing per name. The index tells
// names apart by a hash of their type and upper-cased bytes; a tag found by
// hash whose name differs sends the closing tag down the walk.
//
// The stack is built on the first closing tag of a Process run, by the same
// walk FindAssociatedStartTag makes, so it also covers a list that existed
// before the run; from then on every completed start tag is pushed.
class OXATagTokenizer::PairingIndex
{
public:
    explicit PairingIndex(bool pairHTMLClosingTags_i) : myPairHTMLClosingTags(pairHTMLClosingTags_i) {}

    bool PairsHTMLClosingTags() const { return myPairHTMLClosingTags; }

    // Set by Process around each completion call.
    TokenListEntry* myCompletedToken = nullptr;

    bool IsTracked(OXAUInt8 type_i) const
    {
        return type_i == kOXATagToken || (type_i == kHTMLTagToken && myPairHTMLClosingTags);
    }

    void AddStartTag(TokenListEntry* startTag_i)
    {
        if (!myIsBuilt)
            return;
        if (!HasDelimitedName(startTag_i))
            return;  // no closing tag can name it
        std::vector<std::size_t>* sameName = nullptr;
        if (myByNameIsBuilt)
        {
            sameName = &myOpenStartTagsByName[MakeKey(startTag_i->token.type, GetTagName(startTag_i, 1))];
            sameName->push_back(myOpenStartTags.size());
        }
        myOpenStartTags.push_back(OpenStartTag{startTag_i, sameName});
    }

    // The start tag that closingTag_i pairs with, dropped from the index with
    // everything opened after it; null when there is none.
    TokenListEntry* TakeStartTag(const OXATagTokenizer& tokenizer_i, const TokenListEntry* closingTag_i)
    {
        const OXAUInt8 wantedType = StartTypeForClosingType(closingTag_i->token.type);
        const TagName name = GetTagName(closingTag_i, 2);
        if (!myIsBuilt)
        {
            // A start tag a few entries back, or none at all, is found by the
            // walk itself: a short output pairs without the stack.
            bool walked = false;
            TokenListEntry* const startTag = WalkBack(closingTag_i, wantedType, name, walked);
            if (walked)
                return startTag;
            Build(closingTag_i->previousEntry);
        }
        const std::size_t count = myOpenStartTags.size();
        std::size_t position = count;
        bool nameSeen = false;
        if (!myByNameIsBuilt)
        {
            // Engine and HTML names never meet, so the name alone decides.
            const std::size_t scanned = count < kScannedOpenTags ? count : kScannedOpenTags;
            for (std::size_t index = count; index > count - scanned; --index)
                if (StartTagHasName(myOpenStartTags[index - 1].entry, name))
                {
                    position = index - 1;
                    nameSeen = true;
                    break;
                }
            if (position == count && scanned < count)
                BuildByName();
        }
        if (myByNameIsBuilt)
        {
            const auto found = myOpenStartTagsByName.find(MakeKey(wantedType, name));
            if (found != myOpenStartTagsByName.end() && !found->second.empty())
                position = found->second.back();
        }
        if (position == count)
            return nullptr;
        TokenListEntry* const startTag = myOpenStartTags[position].entry;
        if (startTag->token.type != wantedType || PartnerOf(startTag) != nullptr ||
            (!nameSeen && !StartTagHasName(startTag, name)))
        {
            // A subclass changed the list behind the index's back, or two
            // names share a hash: walk.
            Clear();
            return tokenizer_i.FindAssociatedStartTag(closingTag_i);
        }
        while (myOpenStartTags.size() > position)
        {
            if (myOpenStartTags.back().sameName != nullptr)
                myOpenStartTags.back().sameName->pop_back();
            myOpenStartTags.pop_back();
        }
        return startTag;
    }

private:
    static constexpr std::size_t kScannedOpenTags = 16;
    static constexpr OXAUInt32 kWalkedEntries = 16;

    // FindAssociatedStartTag's walk over at most kWalkedEntries entries;
    // walked_o tells whether it came to an answer.
    static TokenListEntry* WalkBack(const TokenListEntry* closingTag_i, OXAUInt8 wantedType_i, const TagName& name_i,
                                    bool& walked_o)
    {
        TokenListEntry* entry = closingTag_i->previousEntry;
        for (OXAUInt32 steps = 0; entry != nullptr; ++steps)
        {
            if (steps == kWalkedEntries)
                return nullptr;
            if (IsClosingTag(entry->token.type) && PartnerOf(entry) != nullptr)
            {
                entry = PartnerOf(entry)->previousEntry;
                continue;
            }
            if (entry->token.type == wantedType_i && StartTagHasName(entry, name_i))
            {
                walked_o = true;
                return entry;
            }
            entry = entry->previousEntry;
        }
        walked_o = true;
        return nullptr;
    }
    static constexpr std::size_t kUsualOpenTags = 64;

    struct OpenStartTag
    {
        TokenListEntry* entry;
        std::vector<std::size_t>* sameName;  // null until the index by name is built; stable: map nodes do not move
    };

    // The stack is empty and the index by name not built here, so the tags
    // go straight onto the stack, last first, and are turned round.
    void Build(TokenListEntry* from_i)
    {
        if (myOpenStartTags.capacity() == 0)
            myOpenStartTags.reserve(kUsualOpenTags);
        for (TokenListEntry* entry = from_i; entry != nullptr;)
        {
            if (IsClosingTag(entry->token.type) && PartnerOf(entry) != nullptr)
            {
                entry = PartnerOf(entry)->previousEntry;
                continue;
            }
            if (IsTracked(entry->token.type) && HasDelimitedName(entry))  // else no closing tag can name it
                myOpenStartTags.push_back(OpenStartTag{entry, nullptr});
            entry = entry->previousEntry;
        }
        std::reverse(myOpenStartTags.begin(), myOpenStartTags.end());
        myIsBuilt = true;
    }

    void BuildByName()
    {
        for (std::size_t index = 0; index < myOpenStartTags.size(); ++index)
        {
            TokenListEntry* const entry = myOpenStartTags[index].entry;
            std::vector<std::size_t>& sameName =
                myOpenStartTagsByName[MakeKey(entry->token.type, GetTagName(entry, 1))];
            sameName.push_back(index);
            myOpenStartTags[index].sameName = &sameName;
        }
        myByNameIsBuilt = true;
    }

public:
    // Empty again, keeping its room for the next run.
    void Clear()
    {
        myOpenStartTags.clear();
        myOpenStartTagsByName.clear();
        myIsBuilt = false;
        myByNameIsBuilt = false;
    }

private:
    // A hash (FNV-1a) of the type byte and the upper-cased name: names that
    // a case-ignoring comparison finds equal get equal keys.
    static std::uint64_t MakeKey(OXAUInt8 type_i, const TagName& name_i)
    {
        std::uint64_t key = 14695981039346656037ull;
        key = (key ^ type_i) * 1099511628211ull;
        for (OXAUInt32 offset = 0; offset < name_i.length; ++offset)
            key = (key ^ OXAString::ourUppercaseCharacterMap[static_cast<OXAUInt8>(name_i.bytes[offset])]) *
                  1099511628211ull;
        return key;
    }

    const bool myPairHTMLClosingTags;
    bool myIsBuilt = false;
    bool myByNameIsBuilt = false;
    std::vector<OpenStartTag> myOpenStartTags;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> myOpenStartTagsByName;
};

// Entries are made a block at a time: a page of a few hundred tokens costs a
// handful of allocations instead of one per token, and none once the thread
// has served a page as large.
struct OXATagTokenizer::EntryBlock
{
    explicit EntryBlock(OXAUInt32 count_i) : entries(new TokenListEntry[count_i]), count(count_i) {}

    std::unique_ptr<TokenListEntry[]> entries;
    OXAUInt32 count;
    EntryBlock* next = nullptr;
};

struct OXATagTokenizer::KeptRoom
{
    EntryPool pool;
    std::unique_ptr<PairingIndex> pairingIndex;
    // Empty; only its room is kept.
    std::vector<OXAString> rangeInputs;
};

namespace {

constexpr OXAUInt32 kLargestEntryBlock = 1024;
// The most entries a thread keeps between tokenizers: a huge page's blocks
// go back to the heap.
constexpr OXAUInt32 kMostKeptEntries = 4096;

// Under AddressSanitizer a free entry is poisoned past its free-list link, so
// a use of a freed entry is still reported as one.
void PoisonFreeEntry(TokenListEntry* entry_i, bool poisoned_i)
{
    char* const start = reinterpret_cast<char*>(&entry_i->previousEntry);
    const std::size_t size = static_cast<std::size_t>(reinterpret_cast<char*>(entry_i + 1) - start);
    if (poisoned_i)
        ASAN_POISON_MEMORY_REGION(start, size);
    else
        ASAN_UNPOISON_MEMORY_REGION(start, size);
}

// An entry not yet taken from its block has no link to keep readable.
void PoisonEntries(TokenListEntry* entries_i, OXAUInt32 count_i, bool poisoned_i)
{
    const std::size_t size = count_i * sizeof(TokenListEntry);
    if (poisoned_i)
        ASAN_POISON_MEMORY_REGION(entries_i, size);
    else
        ASAN_UNPOISON_MEMORY_REGION(entries_i, size);
    (void)entries_i;
    (void)size;
}

// Copies a text of a join; one of up to 32 bytes (most that a page joins)
// without a call: a head and a tail that may overlap, the shortest told
// apart first. A text of 1 to 3 bytes is copied two bytes first: the byte
// past it is readable (every text lies in a string, whose terminator comes
// at the latest), and the one written past it lies in the room a join keeps
// past its texts, to be written over by the next text or cut off.
inline void CopyJoinedText(char* to_o, const char* from_i, OXAUInt32 count_i)
{
    if (count_i - 1 < 3)
    {
        std::uint16_t head;
        std::memcpy(&head, from_i, 2);
        const char last = from_i[count_i - 1];
        std::memcpy(to_o, &head, 2);
        to_o[count_i - 1] = last;
    }
    else if (count_i - 1 < 8)
        OXAByteWords::CopyHeadAndTail<std::uint32_t>(to_o, from_i, count_i);
    else if (count_i - 1 < 16)
        OXAByteWords::CopyHeadAndTail<std::uint64_t>(to_o, from_i, count_i);
    else if (count_i - 1 < 32)
        OXAByteWords::CopyHeadAndTail<unsigned __int128>(to_o, from_i, count_i);
    else
        std::memcpy(to_o, from_i, count_i);  // none at all, or a long one
}

// A join's string made room_i long (room and the bytes past it), its first
// at_i bytes kept: where its bytes are.
__attribute__((noinline, cold)) char* RemakeJoinRoom(OXAString& string_io, OXAUInt32 at_i, OXAUInt32 room_i)
{
    string_io.ReserveLength(at_i);
    string_io.Reserve(room_i);
    return string_io.ReserveLength(room_i);
}

}  // namespace

OXATagTokenizer::KeptRoom* OXATagTokenizer::GetThreadRoom()
{
    // The room's address in plain thread storage: once the room is made, one
    // look-up of the thread's storage and no guard. Null before the thread's
    // first tokenizer, and for good once the thread ends: a tokenizer
    // destroyed then frees its own.
    struct State
    {
        KeptRoom* room;
        bool ended;
    };
    thread_local State state{nullptr, false};
    if (state.room != nullptr) [[likely]]
        return state.room;
    if (state.ended)
        return nullptr;
    struct Holder
    {
        KeptRoom room;
        ~Holder()
        {
            DestroyPool(room.pool);
            state.room = nullptr;
            state.ended = true;
        }
    };
    thread_local Holder holder;
    state.room = &holder.room;
    return state.room;
}

void OXATagTokenizer::DestroyPool(EntryPool& pool_io)
{
    for (EntryBlock* block = pool_io.firstBlock; block != nullptr;)
    {
        EntryBlock* const next = block->next;
        PoisonEntries(block->entries.get(), block->count, false);
        delete block;
        block = next;
    }
    pool_io = EntryPool();
}

void OXATagTokenizer::ResetPool()
{
    myOwnPool.freeEntries = nullptr;
    myOwnPool.takenBlock = myOwnPool.firstBlock;
    myOwnPool.takenCount = 0;
}

OXATagTokenizer::TokenListEntry* OXATagTokenizer::NewEntry()
{
    EntryPool& pool = myOwnPool;
    TokenListEntry* entry = pool.freeEntries;
    if (entry != nullptr)
    {
        pool.freeEntries = entry->nextEntry;
        PoisonFreeEntry(entry, false);
    }
    else
    {
        while (pool.takenBlock != nullptr && pool.takenCount == pool.takenBlock->count)
        {
            pool.takenBlock = pool.takenBlock->next;
            pool.takenCount = 0;
        }
        if (pool.takenBlock == nullptr)
        {
            EntryBlock* const block = new EntryBlock(pool.nextBlockSize);
            PoisonEntries(block->entries.get(), block->count, true);
            if (pool.lastBlock != nullptr)
                pool.lastBlock->next = block;
            else
                pool.firstBlock = block;
            pool.lastBlock = block;
            pool.entryCount += block->count;
            if (pool.nextBlockSize < kLargestEntryBlock)
                pool.nextBlockSize *= 2;
            pool.takenBlock = block;
            pool.takenCount = 0;
        }
        entry = &pool.takenBlock->entries[pool.takenCount++];
        PoisonEntries(entry, 1, false);
    }
    ZeroTokenListEntry(entry);
    return entry;
}

void OXATagTokenizer::FreeEntry(TokenListEntry* entry_i)
{
    // The text is let go now: a long page must not stay alive in a free entry.
    // Nothing else of it is read until it is taken again and set whole.
    entry_i->token.text.Empty();
    entry_i->nextEntry = myOwnPool.freeEntries;
    myOwnPool.freeEntries = entry_i;
    PoisonFreeEntry(entry_i, true);
}

void OXATagTokenizer::FreeEntries(TokenListEntry* first_i, TokenListEntry* last_i)
{
    // They are free in their order, ahead of the others.
    for (TokenListEntry* entry = first_i; entry != last_i; entry = entry->nextEntry)
        PoisonFreeEntry(entry, true);
    last_i->nextEntry = myOwnPool.freeEntries;
    myOwnPool.freeEntries = first_i;
    PoisonFreeEntry(last_i, true);
}

OXATagTokenizer::OXATagTokenizer(const bool& pairHTMLClosingTags_i) : myPairHTMLClosingTags(pairHTMLClosingTags_i)
{
    KeptRoom* const room = GetThreadRoom();
    if (room != nullptr && room->pool.firstBlock != nullptr)
    {
        myOwnPool = room->pool;
        room->pool = EntryPool();
        ResetPool();
    }
    if (room != nullptr && room->pairingIndex && room->pairingIndex->PairsHTMLClosingTags() == myPairHTMLClosingTags)
        mySparePairingIndex = std::move(room->pairingIndex);
    if (room != nullptr)
        myRangeInputs.swap(room->rangeInputs);
}

OXATagTokenizer::OXATagTokenizer(const OXADataStream& stream_i, const bool& pairHTMLClosingTags_i)
    : OXATagTokenizer(pairHTMLClosingTags_i)
{
    Process(stream_i);
}

OXATagTokenizer::~OXATagTokenizer()
{
    EmptyTokenList();
    KeptRoom* const room = GetThreadRoom();
    if (room != nullptr && room->pool.firstBlock == nullptr && myOwnPool.entryCount <= kMostKeptEntries)
    {
        room->pool = myOwnPool;
        myOwnPool = EntryPool();
    }
    if (room != nullptr && !room->pairingIndex)
        room->pairingIndex = std::move(mySparePairingIndex);
    if (room != nullptr && room->rangeInputs.capacity() < myRangeInputs.capacity())
        myRangeInputs.swap(room->rangeInputs);
    DestroyPool(myOwnPool);
}

OXATagTokenizer::TokenListEntry* OXATagTokenizer::AppendEntry(OXAUInt8 type_i)
{
    TokenListEntry* const entry = NewEntry();
    entry->token.type = type_i;
    entry->previousEntry = myLastTokenInList;
    if (myLastTokenInList != nullptr)
        myLastTokenInList->nextEntry = entry;
    else
        myFirstTokenInList = entry;
    myLastTokenInList = entry;
    return entry;
}

void OXATagTokenizer::TakeInput(const OXADataStream& stream_i, const char*& bytes_o, OXAUInt32& count_o,
                                const OXAString*& whole_o, std::string& gathered_o)
{
    if (stream_i.TakeRemainingBytes(bytes_o, count_o, whole_o))
        return;
    // A stream that keeps no block is read up front: the tokens depend only
    // on the bytes, so the list comes out as if read as it goes.
    char byte = 0;
    while (ReadNextByte(stream_i, byte))
        gathered_o += byte;
    bytes_o = gathered_o.data();
    count_o = static_cast<OXAUInt32>(gathered_o.size());
    whole_o = nullptr;
}

void OXATagTokenizer::Process(const OXADataStream& stream_i)
{
    const char* bytes = nullptr;
    OXAUInt32 count = 0;
    const OXAString* whole = nullptr;
    std::string gathered;
    TakeInput(stream_i, bytes, count, whole, gathered);
    ProcessBytes(bytes, count, whole);
}

void OXATagTokenizer::Process(const OXADataStream& stream_i, std::shared_ptr<const ListImage>& image_io)
{
    const char* bytes = nullptr;
    OXAUInt32 count = 0;
    const OXAString* whole = nullptr;
    std::string gathered;
    TakeInput(stream_i, bytes, count, whole, gathered);
    // Only a whole string read from its start gives ranges that an image can
    // keep as offsets.
    const bool imageable = whole != nullptr && myTextsAsRanges && IsSharedByCopies(*whole) &&
                           myFirstTokenInList == nullptr &&
                           bytes == whole->GetCStringAccess() && count == whole->GetLength();
    const ListImage* const image = image_io.get();
    if (imageable && image != nullptr && image->mySource.GetCStringAccess() == bytes &&
        image->mySource.GetLength() == count && image->myPairHTMLClosingTags == myPairHTMLClosingTags &&
        image->myFoldPlainHTMLTags == myFoldPlainHTMLTags)
    {
        LoadListImage(image_io);
        return;
    }
    ProcessBytes(bytes, count, whole);
    if (imageable)
        image_io = MakeListImage(*whole);
    else
        image_io.reset();
}

bool OXATagTokenizer::ReadStartTag(const char*, OXAUInt32, StartTagReading&, std::vector<ParameterReading>&)
{
    return false;
}

std::shared_ptr<const OXATagTokenizer::ListImage> OXATagTokenizer::MakeListImage(const OXAString& source_i)
{
    auto image = std::make_shared<ListImage>();
    image->mySource = source_i;
    image->myPairHTMLClosingTags = myPairHTMLClosingTags;
    image->myFoldPlainHTMLTags = myFoldPlainHTMLTags;
    const char* const base = source_i.GetCStringAccess();
    const OXAUInt32 length = source_i.GetLength();
    std::unordered_map<const TokenListEntry*, OXAUInt32> indexes;
    OXAUInt32 count = 0;
    for (const TokenListEntry* entry = myFirstTokenInList; entry != nullptr; entry = entry->nextEntry)
        ++count;
    // Pairs hold entries' places in bytes.
    if (count > UINT32_MAX / sizeof(TokenListEntry))
        return nullptr;
    image->myEntries.reserve(count);
    for (const TokenListEntry* entry = myFirstTokenInList; entry != nullptr; entry = entry->nextEntry)
    {
        ListImage::Entry record{nullptr, base, 0, 0, nullptr, entry->token.type, false};
        if (entry->textRange != nullptr)
        {
            if (entry->textRange < base || entry->textRangeLength > length ||
                static_cast<OXAUInt32>(entry->textRange - base) > length - entry->textRangeLength)
                return nullptr;
            record.bytes = entry->textRange;
            record.length = entry->textRangeLength;
        }
        else if (count == 1 && entry->token.text.GetCStringAccess() == base &&
                 entry->token.text.GetLength() == length)
        {
            record.length = length;
            record.whole = true;
        }
        else
            return nullptr;
        if (PartnerOf(entry) != nullptr)
            indexes.emplace(entry, static_cast<OXAUInt32>(image->myEntries.size()));
        image->myEntries.push_back(record);
    }
    OXAUInt32 index = 0;
    for (const TokenListEntry* entry = myFirstTokenInList; entry != nullptr; entry = entry->nextEntry, ++index)
    {
        const TokenListEntry* const partner = PartnerOf(entry);
        if (partner == nullptr)
            continue;
        // Each pair once, from its first entry; a link that is not returned
        // could not be laid out so.
        const auto found = indexes.find(partner);
        if (found == indexes.end() || PartnerOf(partner) != entry)
            return nullptr;
        if (index <= found->second)
            image->myPairs.push_back(
                ListImage::Pair{static_cast<OXAUInt32>(index * sizeof(TokenListEntry)),
                                static_cast<OXAUInt32>(found->second * sizeof(TokenListEntry))});
    }
    // Engine start tags read once here rather than at every load; each
    // reading's parameters are pointed to when all are in place.
    std::vector<OXAUInt32> firstParameters;
    std::vector<OXAUInt32> readEntries;
    std::string tagText;
    for (OXAUInt32 at = 0; at < image->myEntries.size(); ++at)
    {
        const ListImage::Entry& record = image->myEntries[at];
        if ((record.type & ~kPairedFlag) != kOXATagToken || record.whole)
            continue;
        tagText.assign(record.bytes, record.length);
        StartTagReading reading;
        const std::size_t firstParameter = image->myParameterReadings.size();
        if (!ReadStartTag(tagText.c_str(), record.length, reading, image->myParameterReadings))
        {
            image->myParameterReadings.resize(firstParameter);
            continue;
        }
        reading.parameterCount = static_cast<OXAUInt32>(image->myParameterReadings.size() - firstParameter);
        readEntries.push_back(at);
        image->myReadings.push_back(reading);
        firstParameters.push_back(static_cast<OXAUInt32>(firstParameter));
    }
    image->myParameterEntries.reserve(image->myParameterReadings.size());
    for (const ParameterReading& read : image->myParameterReadings)
        image->myParameterEntries.push_back(_OXAAPI_TagParameter{read.nameID, read.nameStart,
                                                                 read.nameEnd - read.nameStart, read.valueStart + 1,
                                                                 read.valueEnd - read.valueStart - 2});
    for (std::size_t index = 0; index < image->myReadings.size(); ++index)
    {
        image->myReadings[index].parameters = image->myParameterReadings.data() + firstParameters[index];
        image->myReadings[index].entries = image->myParameterEntries.data() + firstParameters[index];
        image->myEntries[readEntries[index]].reading = &image->myReadings[index];
    }
    return image;
}

void OXATagTokenizer::LoadListImage(const std::shared_ptr<const ListImage>& imagePointer_i)
{
    const ListImage& image_i = *imagePointer_i;
    const OXAUInt32 count = image_i.GetTokenCount();
    if (count == 0)
        return;
    // The list is empty, so every entry is free: the list fills the first
    // block in order (one made first when it is too small), so a partner's
    // index is its place in the block.
    ResetPool();
    EntryPool& pool = myOwnPool;
    EntryBlock* block = pool.firstBlock;
    if (block == nullptr || block->count < count)
    {
        block = new EntryBlock(count);
        PoisonEntries(block->entries.get(), count, true);
        block->next = pool.firstBlock;
        pool.firstBlock = block;
        if (pool.lastBlock == nullptr)
            pool.lastBlock = block;
        pool.entryCount += count;
    }
    pool.takenBlock = block;
    pool.takenCount = count;
    TokenListEntry* const entries = block->entries.get();
    PoisonEntries(entries, count, false);
    myFirstTokenInList = entries;
    myLastTokenInList = &entries[count - 1];
    if (count == 1 && image_i.myEntries[0].whole)
    {
        // A page without tags is its string, shared.
        TokenListEntry& entry = entries[0];
        entry.nextEntry = nullptr;
        entry.previousEntry = nullptr;
        entry.token.type = image_i.myEntries[0].type;
        PartnerOf(&entry) = nullptr;
        entry.reading = nullptr;
        entry.includeDepth = 0;
        entry.token.text = image_i.mySource;
        entry.textRange = nullptr;
        entry.textRangeLength = 0;
        return;
    }
    // Only ranges from here. Read through plain pointers: the entries
    // written cannot then be taken to change the image's vectors.
    typedef ListImage::Entry Record;
    const Record* const records = image_i.myEntries.data();
    // A free entry's text is empty; everything else is set here, without a
    // test per entry: a record's members from the partner on are copied at
    // once, and the few partners set after.
    constexpr std::size_t kRecordedBytes = offsetof(Record, reading) + sizeof(Record::reading);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr std::size_t kPartnerAt = offsetof(TokenListEntry, typeSpecificData);
    static_assert(sizeof(TypeSpecificData) == sizeof(Record::partner) && offsetof(Record, partner) == 0 &&
                      offsetof(TokenListEntry, textRange) == kPartnerAt + offsetof(Record, bytes) &&
                      offsetof(TokenListEntry, textRangeLength) == kPartnerAt + offsetof(Record, length) &&
                      offsetof(TokenListEntry, includeDepth) == kPartnerAt + offsetof(Record, includeDepth) &&
                      offsetof(TokenListEntry, reading) == kPartnerAt + offsetof(Record, reading),
                  "an entry's members from its partner on lie as an image record's");
    static_assert(offsetof(TokenListEntry, nextEntry) == 0 &&
                      offsetof(TokenListEntry, previousEntry) == sizeof(TokenListEntry*),
                  "an entry's links lie side by side");
#pragma GCC diagnostic pop
    // The links lie side by side, so both go in one store, their values
    // stepped a whole entry at a time; the ends are set after.
    typedef std::uintptr_t Links __attribute__((vector_size(2 * sizeof(std::uintptr_t))));
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(entries);
    Links links = {first + sizeof(TokenListEntry), first - sizeof(TokenListEntry)};
    const Links step = {sizeof(TokenListEntry), sizeof(TokenListEntry)};
#pragma GCC unroll 4
    for (OXAUInt32 index = 0; index < count; ++index)
    {
        TokenListEntry* const entry = entries + index;
        std::memcpy(static_cast<void*>(entry), &links, sizeof links);
        entry->token.type = records[index].type;
        std::memcpy(&entry->typeSpecificData, records + index, kRecordedBytes);
        links += step;
    }
    entries[0].previousEntry = nullptr;
    entries[count - 1].nextEntry = nullptr;
    char* const base = reinterpret_cast<char*>(entries);
    for (const ListImage::Pair& pair : image_i.myPairs)
    {
        TokenListEntry* const first = reinterpret_cast<TokenListEntry*>(base + pair.first);
        TokenListEntry* const second = reinterpret_cast<TokenListEntry*>(base + pair.second);
        PartnerOf(first) = second;
        PartnerOf(second) = first;
    }
    myRangeInputs.push_back(image_i.mySource);
    if (!image_i.myReadings.empty())
        myLoadedImage = imagePointer_i;
}

OXAUInt32 OXATagTokenizer::ScanTag(const char* bytes_i, OXAUInt32 count_i, OXAUInt32 start_i, OXAUInt8& type_o,
                                   bool& complete_o)
{
    enum State
    {
        kAfterOpen,      // "<"
        kAfterOpenO,     // "<o"
        kAfterOpenOX,    // "<ox"
        kAfterOpenOXA,   // "<oxa"
        kInTagName,
        kAfterClose,     // "</"
        kAfterCloseO,    // "</o"
        kAfterCloseOX,   // "</ox"
        kAfterCloseOXA,  // "</oxa"
        kAfterName,
        kAfterEquals,
    };

    type_o = kHTMLTagToken;
    complete_o = false;
    State state = kAfterOpen;
    OXAUInt32 position = start_i + 1;
    for (; position < count_i; ++position)
    {
        const char byte = bytes_i[position];
        switch (state)
        {
        case kAfterOpen:
            if (byte == 'o' || byte == 'O')
                state = kAfterOpenO;
            else if (byte == '/')
            {
                type_o = kHTMLClosingTagToken;
                state = kAfterClose;
            }
            else if (IsLetterOrDigit(byte))
                state = kInTagName;
            else
            {
                // Not a tag: the "<" begins text, which runs to the next "<".
                type_o = kTextToken;
                return position + 1;
            }
            break;
        case kAfterOpenO:
        case kAfterCloseO:
            state = byte == 'x' || byte == 'X' ? State(state + 1) : kInTagName;
            break;
        case kAfterOpenOX:
        case kAfterCloseOX:
            state = byte == 'a' || byte == 'A' ? State(state + 1) : kInTagName;
            break;
        case kAfterOpenOXA:
        case kAfterCloseOXA:
            if (byte == '>')
            {
                complete_o = true;
                return position + 1;
            }
            if (IsLetterOrDigit(byte))
                type_o = state == kAfterOpenOXA ? kOXATagToken : kOXAClosingTagToken;
            state = kInTagName;
            break;
        case kInTagName:
        {
            // Straight to the byte that ends the name.
            char at = byte;
            while ((kTagByteClasses[static_cast<OXAUInt8>(at)] & kEndsName) == 0)
            {
                if (++position == count_i)
                    return count_i;
                at = bytes_i[position];
            }
            if (at == '>')
            {
                complete_o = true;
                return position + 1;
            }
            state = kAfterName;
            break;
        }
        case kAfterClose:
            state = byte == 'o' || byte == 'O' ? kAfterCloseO : kInTagName;
            break;
        case kAfterName:
        {
            // Past a name only "=" and ">" matter, blanks or not: straight to
            // the next of them.
            position = FindEqualsOrEnd(bytes_i, count_i, position);
            if (position == count_i)
                return count_i;
            if (bytes_i[position] == '>')
            {
                complete_o = true;
                return position + 1;
            }
            state = kAfterEquals;
            break;
        }
        case kAfterEquals:
            state = kAfterName;
            if (byte == '"')
            {
                // Straight to the closing quote.
                const void* const quote = std::memchr(bytes_i + position + 1, '"', count_i - position - 1);
                if (quote == nullptr)
                    return count_i;
                position = static_cast<OXAUInt32>(static_cast<const char*>(quote) - bytes_i);
            }
            break;
        }
    }
    // A "<" that the input ends right after starts no tag: readers of the
    // list take every tag token to hold at least one byte of a name.
    if (state == kAfterOpen)
        type_o = kTextToken;
    return count_i;
}

void OXATagTokenizer::ProcessBytes(const char* bytes_i, OXAUInt32 count_i, const OXAString* whole_i)
{
    // The index of the last run, with its room: a loop retokenizes an output
    // at every step.
    std::unique_ptr<PairingIndex> ownIndex = std::move(mySparePairingIndex);
    if (!ownIndex)
        ownIndex.reset(new PairingIndex(myPairHTMLClosingTags));
    PairingIndex& pairingIndex = *ownIndex;
    PairingIndex* const outerPairingIndex = myPairingIndex;
    myPairingIndex = &pairingIndex;
    struct Restore
    {
        OXATagTokenizer& tokenizer;
        PairingIndex* outer;
        std::unique_ptr<PairingIndex>& own;
        ~Restore()
        {
            tokenizer.myPairingIndex = outer;
            own->Clear();
            tokenizer.mySparePairingIndex = std::move(own);
        }
    } restore{*this, outerPairingIndex, ownIndex};

    // Text gathers from textStart up to the next token that has to stand
    // alone; a folded HTML tag and a "<" that starts no tag stay in it.
    OXAUInt32 textStart = 0;
    OXAUInt32 position = 0;
    bool inputKept = false;
    const auto setText = [&](TokenListEntry* entry_i, OXAUInt32 start_i, OXAUInt32 end_i) {
        if (whole_i != nullptr && start_i == 0 && end_i == count_i)
            entry_i->token.text = *whole_i;  // the whole input: shared, not copied
        else if (whole_i != nullptr && myTextsAsRanges && IsSharedByCopies(*whole_i))
        {
            if (!inputKept)
            {
                // A page's outputs kept at once, rather than growing by steps.
                if (myRangeInputs.capacity() == 0)
                    myRangeInputs.reserve(kUsualRangeInputs);
                myRangeInputs.push_back(*whole_i);
            }
            inputKept = true;
            entry_i->textRange = bytes_i + start_i;
            entry_i->textRangeLength = end_i - start_i;
        }
        else
            entry_i->token.text.Assign(bytes_i + start_i, end_i - start_i);
    };
    const auto endText = [&](OXAUInt32 end_i) {
        if (end_i == textStart)
            return;
        setText(AppendEntry(kTextToken), textStart, end_i);
        textStart = end_i;
    };
    while (position < count_i)
    {
        if (bytes_i[position] != '<')
        {
            const void* const open = std::memchr(bytes_i + position, '<', count_i - position);
            position = open ? static_cast<OXAUInt32>(static_cast<const char*>(open) - bytes_i) : count_i;
            continue;
        }
        OXAUInt8 type = kTextToken;
        bool complete = false;
        const OXAUInt32 end = ScanTag(bytes_i, count_i, position, type, complete);
        if (type == kTextToken)
        {
            // Text that the "<" begins is a token of its own, unless folding.
            if (!myFoldPlainHTMLTags)
                endText(position);
            position = end;
            continue;
        }
        if (myFoldPlainHTMLTags && !myPairHTMLClosingTags &&
            (type == kHTMLClosingTagToken ||
             (type == kHTMLTagToken && std::memchr(bytes_i + position, '{', end - position) == nullptr)))
        {
            position = end;
            continue;
        }
        endText(position);
        TokenListEntry* const tag = AppendEntry(type);
        setText(tag, position, end);
        position = end;
        textStart = end;
        if (complete)
        {
            if (pairingIndex.IsTracked(type))
                pairingIndex.AddStartTag(tag);
            pairingIndex.myCompletedToken = tag;
            // A retokenized text is paired among its own tokens only, the
            // plain way, whatever a subclass does.
            if (myRetokenizing)
                OXATagTokenizer::LastTokenInListIsComplete();
            else
                LastTokenInListIsComplete();
            pairingIndex.myCompletedToken = nullptr;
        }
    }
    endText(count_i);
}

bool OXATagTokenizer::ReadsAlone(const char* bytes_i, OXAUInt32 count_i)
{
    OXAUInt32 position = 0;
    while (position < count_i)
    {
        const void* const open = std::memchr(bytes_i + position, '<', count_i - position);
        if (open == nullptr)
            return true;
        position = static_cast<OXAUInt32>(static_cast<const char*>(open) - bytes_i);
        OXAUInt8 type = kTextToken;
        bool complete = false;
        const OXAUInt32 end = ScanTag(bytes_i, count_i, position, type, complete);
        // Cut short by the end: the scan would read on into what follows.
        if (!complete && end >= count_i)
            return false;
        position = end;
    }
    return true;
}

void OXATagTokenizer::LastTokenInListIsComplete()
{
    OXA_ASSERT_POINTER(myLastTokenInList);
    TokenListEntry* const closingTag = myLastTokenInList;
    const OXAUInt8 type = closingTag->token.type;
    if (type != kOXAClosingTagToken && !(type == kHTMLClosingTagToken && myPairHTMLClosingTags))
        return;
    if (PartnerOf(closingTag) != nullptr)
        return;

    TokenListEntry* const startTag = myPairingIndex != nullptr && myPairingIndex->myCompletedToken == closingTag
                                         ? myPairingIndex->TakeStartTag(*this, closingTag)
                                         : FindAssociatedStartTag(closingTag);
    if (startTag == nullptr)
        return;
    closingTag->typeSpecificData.endTag.associatedStartTagToken = startTag;
    startTag->typeSpecificData.startTag.associatedEndTagToken = closingTag;
    startTag->token.type |= kPairedBits;
}

OXATagTokenizer::TokenListEntry* OXATagTokenizer::FindAssociatedStartTag(const TokenListEntry* endTag_i) const
{
    OXA_ASSERT_POINTER(endTag_i);
    if (!IsClosingTag(endTag_i->token.type))
    {
        OXA_UNEXPECTED_STATE("FindAssociatedStartTag needs a closing tag");
        return nullptr;
    }
    const OXAUInt8 wantedType = StartTypeForClosingType(endTag_i->token.type);
    const TagName name = GetTagName(endTag_i, 2);

    TokenListEntry* entry = endTag_i->previousEntry;
    while (entry != nullptr)
    {
        if (IsClosingTag(entry->token.type) && PartnerOf(entry) != nullptr)
        {
            entry = PartnerOf(entry)->previousEntry;
            continue;
        }
        if (entry->token.type == wantedType && StartTagHasName(entry, name))
            return entry;
        entry = entry->previousEntry;
    }
    return nullptr;
}

void OXATagTokenizer::Retokenize(TokenListEntry*& token_io, TokenListEntry*& lastToken_io)
{
    OXA_ASSERT_POINTER(token_io);
    TokenListEntry* const oldEntry = token_io;
    MakeTextOwned(oldEntry);
    oldEntry->reading = nullptr;
    if (oldEntry->token.text.IsEmpty())
    {
        oldEntry->token.type = kConsumedToken;
        return;
    }

    // A partner elsewhere would otherwise keep pointing at the replaced entry.
    TokenListEntry* const partner = PartnerOf(oldEntry);
    if (partner != nullptr && partner != oldEntry && PartnerOf(partner) == oldEntry)
    {
        PartnerOf(partner) = nullptr;
        if (IsStartTag(partner->token.type))
            partner->token.type &= static_cast<OXAUInt8>(~kPairedFlag);
    }

    // Text without a "<" is one text token holding the whole text: the entry
    // itself becomes it. So is text whose tags all fold into it: without
    // "oxa" none is an engine tag, and without "{" none embeds one.
    {
        const char* const bytes = oldEntry->token.text.GetCStringAccess();
        const OXAUInt32 length = oldEntry->token.text.GetLength();
        if (std::memchr(bytes, '<', length) == nullptr ||
            (myFoldPlainHTMLTags && !myPairHTMLClosingTags && !MayHoldEngineTag(bytes, length)))
        {
            oldEntry->token.type = kTextToken;
            PartnerOf(oldEntry) = nullptr;
            return;
        }
    }
    // Kept apart from the entry, which is freed once the new tokens are in.
    const OXAString text = oldEntry->token.text;

    // The text is tokenized into a list of its own, made in this tokenizer
    // with the list set aside, so that pairing sees only the new tokens.
    struct SetAside
    {
        OXATagTokenizer& tokenizer;
        TokenListEntry* first;
        TokenListEntry* last;
        bool spliced = false;
        ~SetAside()
        {
            if (spliced)
                return;
            // Tokenizing failed: the new tokens go, the list stays as it was.
            for (TokenListEntry* entry = tokenizer.myFirstTokenInList; entry != nullptr;)
            {
                TokenListEntry* const next = entry->nextEntry;
                tokenizer.FreeEntry(entry);
                entry = next;
            }
            tokenizer.myFirstTokenInList = first;
            tokenizer.myLastTokenInList = last;
            tokenizer.myRetokenizing = false;
        }
    } aside{*this, myFirstTokenInList, myLastTokenInList};
    myFirstTokenInList = nullptr;
    myLastTokenInList = nullptr;
    myRetokenizing = true;
    ProcessBytes(text.GetCStringAccess(), text.GetLength(), &text);
    myRetokenizing = false;
    TokenListEntry* const first = myFirstTokenInList;
    TokenListEntry* const last = myLastTokenInList;
    OXA_ASSERT_POINTER(first);
    OXA_ASSERT_POINTER(last);
    myFirstTokenInList = aside.first;
    myLastTokenInList = aside.last;
    aside.spliced = true;

    for (TokenListEntry* entry = first;; entry = entry->nextEntry)
    {
        entry->includeDepth = oldEntry->includeDepth;
        if (entry == last)
            break;
    }
    first->previousEntry = oldEntry->previousEntry;
    last->nextEntry = oldEntry->nextEntry;
    if (oldEntry->previousEntry != nullptr)
        oldEntry->previousEntry->nextEntry = first;
    else
        myFirstTokenInList = first;
    if (oldEntry->nextEntry != nullptr)
        oldEntry->nextEntry->previousEntry = last;
    else
        myLastTokenInList = last;

    if (lastToken_io == oldEntry)
        lastToken_io = last;
    token_io = first;
    FreeEntry(oldEntry);
}

void OXATagTokenizer::ConcatenateTokens(TokenListEntry*& first_io, const TokenListEntry* stop_i)
{
    TokenListEntry* const first = first_io;
    if (first == nullptr || stop_i == nullptr || stop_i == first)
        return;
    if (const char* const start = first->textRange)
    {
        // Runs that follow one another in one input join into one range of
        // it (the inputs of two ranges are two strings, never adjacent). The
        // joined entries, linked already, are freed together; a range has no
        // text to let go. A paired tag with its body and closing tag as the
        // page holds them ends here.
        TokenListEntry* const joinedFirst = first->nextEntry;
        const char* end = start + first->textRangeLength;
        // The entries joinedFirst through joinedLast_i become part of the
        // first; next_i, read before they are freed, follows it.
        const auto joinRuns = [&](TokenListEntry* joinedLast_i, TokenListEntry* next_i) {
            first->textRangeLength = static_cast<OXAUInt32>(end - start);
            FreeEntries(joinedFirst, joinedLast_i);
            first->nextEntry = next_i;
            if (next_i != nullptr)
                next_i->previousEntry = first;
            else
                myLastTokenInList = first;
        };
        TokenListEntry* entry = joinedFirst;
        while (entry != nullptr && entry->textRange == end)
        {
            end += entry->textRangeLength;
            if (entry == stop_i)
            {
                joinRuns(entry, entry->nextEntry);
                return;
            }
            entry = entry->nextEntry;
        }
        // The runs end before stop_i: the rest is copied.
        if (entry != joinedFirst)
            joinRuns(entry != nullptr ? entry->previousEntry : myLastTokenInList, entry);
        if (entry == nullptr)
            return;
    }
    ConcatenateCopies(first, stop_i);
}

void OXATagTokenizer::ConcatenateCopies(TokenListEntry* first_i, const TokenListEntry* stop_i)
{
    // The rest is copied after the first text, into a string made once at
    // its full length rather than copied and grown.
    TokenListEntry* entry = first_i->nextEntry;
    if (first_i->textRange != nullptr)
    {
        OXAString joined;
        joined.Reserve(first_i->textRangeLength + GetConcatLength(entry, stop_i));
        joined.Append(first_i->textRange, first_i->textRangeLength);
        first_i->token.text = joined;
        first_i->textRange = nullptr;
        first_i->textRangeLength = 0;
    }
    else
        first_i->token.text.Reserve(GetConcatLength(first_i, stop_i));

    bool stopped = false;
    while (!stopped && entry != nullptr)
    {
        TokenListEntry* const next = entry->nextEntry;
        stopped = entry == stop_i;
        if (entry->textRange != nullptr)
            first_i->token.text.Append(entry->textRange, entry->textRangeLength);
        else
            first_i->token.text.Append(entry->token.text);
        FreeEntry(entry);
        entry = next;
    }
    first_i->nextEntry = entry;
    if (entry != nullptr)
        entry->previousEntry = first_i;
    else
        myLastTokenInList = first_i;
}

void OXATagTokenizer::EmptyTokenList()
{
    // Every entry becomes free at once: only the texts are let go one by
    // one (a range never had one).
    TokenListEntry* entry = myFirstTokenInList;
    myFirstTokenInList = nullptr;
    myLastTokenInList = nullptr;
    while (entry != nullptr)
    {
        TokenListEntry* const next = entry->nextEntry;
        entry->token.text.Empty();
        PoisonEntries(entry, 1, true);
        entry = next;
    }
    ResetPool();
    myRangeInputs.clear();
    myLoadedImage.reset();
}

void OXATagTokenizer::EmptyTokenListJoining(const TokenListEntry* last_i, OXAUInt32 headroom_i, OXAString& string_o)
{
    // The texts are mostly ranges of the inputs kept, no byte in two of them,
    // so room for the inputs' bytes is mostly room enough and the list is
    // walked once to copy and let go (a page of many short pieces costs no
    // call per piece). Texts past that room (outputs copied rather than kept)
    // have the rest measured and the room made once more; large inputs are
    // not taken as room, the texts are measured first.
    std::size_t inputBytes = 0;
    for (const OXAString& input : myRangeInputs)
        inputBytes += input.GetLength();
    OXAUInt32 room = inputBytes != 0 && inputBytes <= kMostGuessedJoinRoom
                         ? static_cast<OXAUInt32>(inputBytes)
                         : GetConcatLength(myFirstTokenInList, last_i);
    // Past the room, the headroom asked for and at least the bytes that a
    // text held inline spills (its whole inline value is copied, a fixed
    // size): the length set at the end cuts them off. One call makes it all.
    const OXAUInt32 past = headroom_i < kInlineSpill ? kInlineSpill : headroom_i + 1;
    char* bytes = string_o.ReserveLength(room + past);
    // Where the next text goes, and how much of the room is left there.
    char* out = bytes;
    OXAUInt32 left = room;
    const auto grow = [&](const TokenListEntry* entry_i) __attribute__((always_inline)) {
        const OXAUInt32 at = static_cast<OXAUInt32>(out - bytes);
        left = GetConcatLength(entry_i, last_i);
        bytes = RemakeJoinRoom(string_o, at, at + left + past);
        out = bytes + at;
    };
    const char* const emptyBytes = OXAStringRepresentation::GetEmptyStringRepresentation()->GetBaseAddress();
    const auto take = [&](TokenListEntry* entry_i) __attribute__((always_inline)) {
        if (const char* const range = entry_i->textRange)
        {
            const OXAUInt32 count = entry_i->textRangeLength;
            if (count > left) [[unlikely]]
                grow(entry_i);
            CopyJoinedText(out, range, count);
            out += count;
            left -= count;
            return;
        }
        OXAString& text = entry_i->token.text;
        const char* const from = text.GetCStringAccess();
        // A consumed token: nothing to copy, nothing to let go.
        if (from == emptyBytes)
            return;
        const OXAUInt32 count = text.GetLength();
        if (count > left) [[unlikely]]
            grow(entry_i);
        if (text.IsValueInline())
        {
            // Its bytes stay where they are once the string lets go of them.
            text.Empty();
            std::memcpy(out, from, OXAStringRepresentation::kInlineCapacity);
        }
        else
        {
            CopyJoinedText(out, from, count);
            text.Empty();
        }
        out += count;
        left -= count;
    };
    TokenListEntry* entry = myFirstTokenInList;
    if (last_i == nullptr || last_i == myLastTokenInList)
    {
        // Through the list's last entry: the one test per entry is for it.
        const TokenListEntry* const last = myLastTokenInList;
        if (entry != nullptr)
            for (;; entry = entry->nextEntry)
            {
                take(entry);
                if (entry == last)
                    break;
            }
        entry = nullptr;
    }
    else
    {
        for (; entry != nullptr; entry = entry->nextEntry)
        {
            take(entry);
            if (entry == last_i)
            {
                entry = entry->nextEntry;
                break;
            }
        }
    }
    string_o.ReserveLength(static_cast<OXAUInt32>(out - bytes));
    // Past last_i only texts to let go.
    for (; entry != nullptr; entry = entry->nextEntry)
        entry->token.text.Empty();

    myFirstTokenInList = nullptr;
    myLastTokenInList = nullptr;
    for (EntryBlock* block = myOwnPool.firstBlock; block != nullptr; block = block->next)
        PoisonEntries(block->entries.get(), block->count, true);
    ResetPool();
    myRangeInputs.clear();
    myLoadedImage.reset();
}

void OXATagTokenizer::MakeTextOwned(TokenListEntry* entry_i)
{
    if (entry_i->textRange == nullptr)
        return;
    entry_i->token.text.Assign(entry_i->textRange, entry_i->textRangeLength);
    entry_i->textRange = nullptr;
    entry_i->textRangeLength = 0;
}

void OXATagTokenizer::EmptyTokenList(OXAString& string_o)
{
    string_o.Empty();
    string_o.Reserve(GetPageLength());
    for (const TokenListEntry* entry = myFirstTokenInList; entry != nullptr; entry = entry->nextEntry)
    {
        if (entry->textRange != nullptr)
            string_o.Append(entry->textRange, entry->textRangeLength);
        else
            string_o.Append(entry->token.text);
    }
    EmptyTokenList();
}

OXAUInt32 OXATagTokenizer::CountTokens() const
{
    OXAUInt32 count = 0;
    for (const TokenListEntry* entry = myFirstTokenInList; entry != nullptr; entry = entry->nextEntry)
        ++count;
    return count;
}

OXAUInt32 OXATagTokenizer::GetPageLength() const
{
    return GetConcatLength(myFirstTokenInList, nullptr);
}

OXAUInt32 OXATagTokenizer::GetConcatLength(const TokenListEntry* first_i, const TokenListEntry* last_i) const
{
    OXAUInt32 length = 0;
    for (const TokenListEntry* entry = first_i; entry != nullptr; entry = entry->nextEntry)
    {
        length += GetTextLength(entry);
        if (entry == last_i)
            break;
    }
    return length;
}
