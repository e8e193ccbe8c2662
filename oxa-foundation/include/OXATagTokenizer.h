// OXATagTokenizer: splits a byte stream (a page, a template, a tag's output,
// the preferences file) into a doubly linked list of tokens: runs of text,
// HTML tags, engine tags (names beginning "oxa" in any letter case and then a
// letter or digit) and the closing tags of both kinds.
//
// Nothing in the input is an error: every byte ends up in exactly one token,
// in order, so joining the texts of all tokens gives the stream back
// unchanged. A "<" that is followed by neither a letter, a digit nor "/"
// starts text. A tag ends at its first ">" that is not inside a double-quoted
// value opened right after "="; a stream that ends inside a tag leaves that
// tag as far as it got, unpaired, except a lone "<" at the very end, which is
// text (every tag token holds at least "<" and one more byte).
//
// Pairing: each time a tag is completed by its ">", LastTokenInListIsComplete
// pairs a closing tag with the nearest unpaired start tag before it of the
// same kind and name (letter case ignored), skipping completed pairs whole, so
// nested pairs match inside out. Engine closing tags are always paired, HTML
// closing tags only when the tokenizer was built to pair them. A paired start
// tag gets 0x10 added to its type; a closing tag keeps its type and only gets
// its pointer. Pairing costs no rescans: tokenizing is linear in the stream.
//
// Ownership: the tokenizer owns every entry of its list and frees them when
// emptied or destroyed. Entries come from blocks the tokenizer keeps until it
// is destroyed (a freed entry is reused, not returned to the heap; the next
// tokenizer of the thread takes them over), and the tokens Retokenize makes
// come from the same blocks. Entry pointers held by callers
// become invalid when their entry is joined into another (ConcatenateTokens),
// replaced (Retokenize) or freed (EmptyTokenList).
//
// Scanning: a stream that keeps its bytes in memory is scanned in place
// (text runs are found with memchr and copied once into their token, or not
// at all with myTextsAsRanges); any other stream is read to its end first.
//
// Failures: an exception thrown by the stream ends Process quietly, keeping
// what was read; an allocation failure propagates. Null entries where one is
// required, and a non-closing token given to FindAssociatedStartTag, are
// internal invariant failures (fatal).
//
// Thread safety: a tokenizer and its list belong to one thread.
//
// Images: a list that Process made from a whole string in range mode can be
// kept as a ListImage (the string and one small record per token), and a later
// Process of that same string loads the image instead of scanning it again:
// the list comes out equal, entry for entry, to the one tokenizing makes. An
// image never changes once made, so lists in any thread may load it.
//
// Subclasses (the tag processor, the preferences-file reader, the readers of
// the tag modules) walk the list through the protected members.
#ifndef OXATAGTOKENIZER_H
#define OXATAGTOKENIZER_H

#include "OXADataStream.h"
#include "OXAModuleAPI.h"
#include "OXAObject.h"
#include "OXAString.h"
#include "OXATag.h"
#include "OXATypes.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class OXATagTokenizer : public OXAObject
{
public:
    // Token types: a bit set of 0x02 tag, 0x20 closing, 0x80 engine, 0x10
    // paired; 0x01 alone marks a token whose text is final output.
    static constexpr OXAUInt8 kTextToken = 0x00;
    static constexpr OXAUInt8 kConsumedToken = 0x01;
    static constexpr OXAUInt8 kHTMLTagToken = 0x02;
    static constexpr OXAUInt8 kPairedHTMLTagToken = 0x12;
    static constexpr OXAUInt8 kHTMLClosingTagToken = 0x22;
    static constexpr OXAUInt8 kOXATagToken = 0x82;
    static constexpr OXAUInt8 kPairedOXATagToken = 0x92;
    static constexpr OXAUInt8 kOXAClosingTagToken = 0xA2;

    struct Token
    {
        OXAUInt8 type = kTextToken;
        // The token's exact bytes; for a tag from its "<" through its ">".
        OXAString text;
    };

    // An engine start tag as its reader read it once for a page image: its
    // name, where it ends and its parameters, for a reader that need not read
    // the same text again each time the image is loaded. Positions count from
    // the tag's "<".
    struct ParameterReading
    {
        OXAUInt32 nameStart;
        OXAUInt32 nameEnd;
        // The value with its delimiters.
        OXAUInt32 valueStart;
        OXAUInt32 valueEnd;
        // The name's case-insensitive identifier.
        OXAUInt32 nameID;
    };
    struct StartTagReading
    {
        OXAUInt32 nameLength = 0;
        // Just past the ">".
        OXAUInt32 end = 0;
        OXATag tag;
        const ParameterReading* parameters = nullptr;
        OXAUInt32 parameterCount = 0;
        // What the reader made of the tag, for its own use.
        OXAUInt8 kind = 0;
        // The same parameters as a module's tag block gives them (the value
        // without its delimiters), for a call to point at.
        const _OXAAPI_TagParameter* entries = nullptr;
    };

    struct TokenListEntry;
    struct StartTagData
    {
        TokenListEntry* associatedEndTagToken;
    };
    struct EndTagData
    {
        TokenListEntry* associatedStartTagToken;
    };
    // A start tag's closing tag, or a closing tag's start tag; null while the
    // token is unpaired.
    union TypeSpecificData
    {
        StartTagData startTag;
        EndTagData endTag;
    };

    struct TokenListEntry
    {
        TokenListEntry* nextEntry = nullptr;
        TokenListEntry* previousEntry = nullptr;
        Token token;
        TypeSpecificData typeSpecificData{};
        // Only in a tokenizer that keeps texts as ranges (myTextsAsRanges):
        // the token's bytes within an input the tokenizer keeps alive, with
        // token.text empty until MakeTextOwned; null otherwise.
        const char* textRange = nullptr;
        OXAUInt32 textRangeLength = 0;
        // How many includes made the text this token came from: 0 for the
        // input, and Retokenize gives the new tokens the replaced one's.
        OXAUInt32 includeDepth = 0;
        // Only for an engine start tag loaded from an image that its reader
        // read: that reading, valid while the tag's text is the one loaded
        // (null once the entry is retokenized, consumed or reused).
        const StartTagReading* reading = nullptr;
    };

    // An empty list; pairHTMLClosingTags_i fixes whether HTML closing tags
    // are paired too.
    explicit OXATagTokenizer(const bool& pairHTMLClosingTags_i);
    // An empty list, then Process(stream_i).
    OXATagTokenizer(const OXADataStream& stream_i, const bool& pairHTMLClosingTags_i);
    ~OXATagTokenizer() override;
    OXATagTokenizer(const OXATagTokenizer&) = delete;
    OXATagTokenizer& operator=(const OXATagTokenizer&) = delete;

    // Reads the stream to its end and appends its tokens to the list (an
    // existing list is kept; the first new byte starts a new token).
    void Process(const OXADataStream& stream_i);

    class ListImage;
    // Process, or, when *image_io is an image of the very string that the
    // stream holds (the same bytes in memory, not an equal copy) made with
    // this tokenizer's settings, its tokens without scanning. When the stream
    // is tokenized, *image_io becomes the image of the new list, or null when
    // there can be none: a list that was not empty, a stream that holds no
    // whole string, a tokenizer that does not keep texts as ranges. Not for a
    // subclass that overrides LastTokenInListIsComplete.
    void Process(const OXADataStream& stream_i, std::shared_ptr<const ListImage>& image_io);

    // Whether the text reads alone: walked as Process walks it, every tag
    // (and every "<" that starts none) ends inside it, so that what follows
    // it is read from its first byte on whatever the text is.
    static bool ReadsAlone(const char* bytes_i, OXAUInt32 count_i);

    // Called by Process each time a tag token has been completed by its ">"
    // (never for text); pairs a closing tag.
    virtual void LastTokenInListIsComplete();

    // The start tag that the closing tag endTag_i closes, or null: the
    // nearest unpaired start tag of its kind before it whose name equals the
    // closing tag's name (letter case ignored), walking back over completed
    // pairs whole.
    TokenListEntry* FindAssociatedStartTag(const TokenListEntry* endTag_i) const;

    // Replaces token_io by the tokens of its own text, paired among
    // themselves only; token_io becomes the first new entry, and lastToken_io
    // the last new one when it pointed to the old entry. Empty text only
    // makes the token kConsumedToken. A partner of the old entry elsewhere in
    // the list is left unpaired.
    void Retokenize(TokenListEntry*& token_io, TokenListEntry*& lastToken_io);

    // Joins the texts of the entries after first_io through stop_i (through
    // the end of the list when stop_i is not met) onto first_io and frees
    // them. Nothing happens when either is null or stop_i is first_io. Types
    // and pairing pointers are left to the caller.
    void ConcatenateTokens(TokenListEntry*& first_io, const TokenListEntry* stop_i);

    // Frees every entry.
    void EmptyTokenList();
    // Joins every token's text, in order, into string_o (emptied first), then
    // frees every entry.
    void EmptyTokenList(OXAString& string_o);
    // Joins the texts from the first entry through last_i (through the end
    // of the list when last_i is not met) into string_o, with room for
    // headroom_i more bytes, then frees every entry: the list is walked once
    // for both.
    void EmptyTokenListJoining(const TokenListEntry* last_i, OXAUInt32 headroom_i, OXAString& string_o);

    OXAUInt32 CountTokens() const;
    // The sum of the lengths of all token texts.
    OXAUInt32 GetPageLength() const;
    // The sum of the text lengths from first_i through last_i (through the end
    // of the list when last_i is not met); 0 for a null first_i.
    OXAUInt32 GetConcatLength(const TokenListEntry* first_i, const TokenListEntry* last_i) const;
    bool FoundOXATokens() const { return true; }

    TokenListEntry* GetFirstTokenInList() const { return myFirstTokenInList; }
    TokenListEntry* GetLastTokenInList() const { return myLastTokenInList; }

protected:
    TokenListEntry* myFirstTokenInList = nullptr;
    TokenListEntry* myLastTokenInList = nullptr;
    const bool myPairHTMLClosingTags;
    // When set (and HTML closing tags are not paired), HTML closing tags and
    // HTML start tags without a "{" stay inside the text around them, and a
    // "<" that starts no tag does not split the text: for a reader that only
    // acts on engine tags and on HTML tags that may embed one. The texts
    // still join to the input. Retokenize keeps it. Off by default.
    bool myFoldPlainHTMLTags = false;
    // When set, the tokens of an input that is a whole string are not
    // copied: each keeps a range of that string (kept alive by the tokenizer
    // until its list is emptied) and an empty token.text, until
    // MakeTextOwned. Pairing, ConcatenateTokens, Retokenize and the joins
    // read ranges; it is only for a subclass that reads its tokens through
    // the accessors below and never hands its list to other code. Retokenize
    // passes it on. Off by default.
    bool myTextsAsRanges = false;

    // A token's text bytes and length, whether a range or its string.
    static const char* GetTextBytes(const TokenListEntry* entry_i)
    {
        return entry_i->textRange != nullptr ? entry_i->textRange : entry_i->token.text.GetCStringAccess();
    }
    static OXAUInt32 GetTextLength(const TokenListEntry* entry_i)
    {
        return entry_i->textRange != nullptr ? entry_i->textRangeLength : entry_i->token.text.GetLength();
    }
    // Gives a token kept as a range its text as a string of its own; the
    // text of a token is written only after this.
    static void MakeTextOwned(TokenListEntry* entry_i);

    // Called once per engine start tag while an image is made, with the
    // tag's text (NUL-terminated): a reader that fills reading_o, appending
    // its parameters to parameters_io, and answers true has each load of the
    // image hand the tag's entry that reading. The default reads nothing.
    virtual bool ReadStartTag(const char* text_i, OXAUInt32 length_i, StartTagReading& reading_o,
                              std::vector<ParameterReading>& parameters_io);

private:
    class PairingIndex;
    struct EntryBlock;

    // The blocks that entries come from: the entries freed for reuse
    // (linked through nextEntry), then the untaken rest of the blocks in
    // order. An empty list frees every entry at once: the blocks are simply
    // taken again from the first.
    struct EntryPool
    {
        EntryBlock* firstBlock = nullptr;
        EntryBlock* lastBlock = nullptr;
        TokenListEntry* freeEntries = nullptr;
        EntryBlock* takenBlock = nullptr;
        OXAUInt32 takenCount = 0;
        OXAUInt32 nextBlockSize = 16;
        OXAUInt32 entryCount = 0;
    };
    // What a tokenizer leaves to the next one of its thread: its blocks and
    // its pairing index, so that a request's list costs no allocation.
    struct KeptRoom;
    static KeptRoom* GetThreadRoom();
    static void DestroyPool(EntryPool& pool_io);
    // Every entry free again; only while the list is empty.
    void ResetPool();

    // The bytes of the stream from its reader on: in place when it keeps
    // them, else gathered into gathered_o.
    static void TakeInput(const OXADataStream& stream_i, const char*& bytes_o, OXAUInt32& count_o,
                          const OXAString*& whole_o, std::string& gathered_o);
    // The image of the list, made from source_i; null when a token is not a
    // range of it (nor, alone, the whole of it) or a partner lies outside.
    std::shared_ptr<const ListImage> MakeListImage(const OXAString& source_i);
    // Makes the list (empty before) the image's tokens, in one block in
    // order; the image is kept while the list lasts, for the readings.
    void LoadListImage(const std::shared_ptr<const ListImage>& image_i);

    TokenListEntry* AppendEntry(OXAUInt8 type_i);
    TokenListEntry* NewEntry();
    void FreeEntry(TokenListEntry* entry_i);
    // Frees the entries from first_i through last_i, linked in order, their
    // texts let go already.
    void FreeEntries(TokenListEntry* first_i, TokenListEntry* last_i);
    // ConcatenateTokens past the ranges that follow one another: the texts
    // after first_i through stop_i copied onto it.
    void ConcatenateCopies(TokenListEntry* first_i, const TokenListEntry* stop_i);
    // Tokenizes count_i bytes; whole_i, when not null, is the string whose
    // whole value they are (a single text token then shares it).
    void ProcessBytes(const char* bytes_i, OXAUInt32 count_i, const OXAString* whole_i);
    // The end of the token that a "<" at start_i begins: past its ">" with
    // complete_o set, or the end of the input; type_o is its type (text when
    // the "<" starts no tag, then ending just past the byte that told so).
    static OXAUInt32 ScanTag(const char* bytes_i, OXAUInt32 count_i, OXAUInt32 start_i, OXAUInt8& type_o,
                             bool& complete_o);

    // Set while Process runs: finds start tags without walking the list.
    PairingIndex* myPairingIndex = nullptr;
    // The index a finished run left, emptied, for the next.
    std::unique_ptr<PairingIndex> mySparePairingIndex;
    EntryPool myOwnPool;
    // The inputs that text ranges of the list point into.
    std::vector<OXAString> myRangeInputs;
    // The image the list was loaded from, whose readings its entries use.
    std::shared_ptr<const ListImage> myLoadedImage;
    // Set while Retokenize tokenizes a text into a list of its own.
    bool myRetokenizing = false;
};

// One page's tokens as records: ranges of the kept string, partners as
// places in the list.
class OXATagTokenizer::ListImage
{
public:
    OXAUInt32 GetTokenCount() const { return static_cast<OXAUInt32>(myEntries.size()); }
    // The string the tokens are texts of.
    const OXAString& GetSource() const { return mySource; }
    // The memory it holds: the string and the records.
    std::size_t GetByteCount() const
    {
        return sizeof(*this) + mySource.GetLength() + myEntries.size() * sizeof(Entry) +
               myPairs.size() * sizeof(Pair) +
               myReadings.size() * sizeof(StartTagReading) + myParameterReadings.size() * sizeof(ParameterReading) +
               myParameterEntries.size() * sizeof(_OXAAPI_TagParameter);
    }

private:
    friend class OXATagTokenizer;
    struct Entry
    {
        // The entry's members from its partner through its reading, in their
        // order, as a load writes them: no partner (the pairs set them after),
        // the range within mySource (whose bytes never move), no include
        // depth, and its reading in myReadings or null.
        TokenListEntry* partner;
        const char* bytes;
        OXAUInt32 length;
        OXAUInt32 includeDepth;
        const StartTagReading* reading;
        OXAUInt8 type;
        // The token shares the whole string rather than a range of it.
        bool whole;
    };
    // Two entries paired with each other, as their byte offsets in a list
    // laid out in order from one place.
    struct Pair
    {
        OXAUInt32 first;
        OXAUInt32 second;
    };

    OXAString mySource;
    std::vector<Entry> myEntries;
    std::vector<Pair> myPairs;
    std::vector<StartTagReading> myReadings;
    std::vector<ParameterReading> myParameterReadings;
    std::vector<_OXAAPI_TagParameter> myParameterEntries;
    bool myPairHTMLClosingTags = false;
    bool myFoldPlainHTMLTags = false;
};

#endif
