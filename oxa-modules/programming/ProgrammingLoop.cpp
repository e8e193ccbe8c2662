// oxaLoop: item, item-list and numeric modes.
//
// A numeric loop writes one instance per call and, until it is finished, a
// continuation tag: a new oxaLoop element holding the loop's whole state
// (first, step, last, indexName, iteration, totalSize) and the raw body. The
// page engine processes it where the loop stood, which writes the next
// instance, and so on. totalSize carries the body bytes of all calls so far
// and caps the loop. Where the host allows it, a loop carries out several
// steps in one call (RunJoinedSteps), whatever kind of number it counts.
#include "OXALoopBodyProcessor.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSkeleton.h"
#include "OXANumber.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"
#include "ProgrammingTags.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The numeric loop's parameters, also written into its continuation tag.
const char kIndexName[] = "indexName";
const char kFirst[] = "first";
const char kLast[] = "last";
const char kStep[] = "step";
const char kIteration[] = "iteration";
const char kTotalSize[] = "totalSize";
const OXAModuleParameterName kLoopParameter_IndexName(kIndexName);
const OXAModuleParameterName kLoopParameter_First(kFirst);
const OXAModuleParameterName kLoopParameter_Last(kLast);
const OXAModuleParameterName kLoopParameter_Step(kStep);
const OXAModuleParameterName kLoopParameter_Iteration(kIteration);
const OXAModuleParameterName kLoopParameter_TotalSize(kTotalSize);
const OXAModuleParameterName kLoopParameter_Item("item");
const OXAModuleParameterName kLoopParameter_ItemList("itemList");
const OXAModuleParameterName kLoopParameter_ListDelimiter("listDelimiter");

// A parameter's text as the tag gave it; empty when the tag has none.
struct ParameterText
{
    const char* text = "";
    OXAUInt32 length = 0;
    bool found = false;

    bool IsFound() const { return found; }
    const char* GetText() const { return text; }
    OXAUInt32 GetLength() const { return length; }
    OXAString GetString() const { return OXAString(text, length); }
};

// The numeric loop's parameters: read from the tag block in one pass when the
// host gives one (the first of each name, as a reading by name finds), else
// asked for one at a time when first needed.
class LoopParameters
{
public:
    enum Name
    {
        kTotalSizeName,
        kIndexNameName,
        kFirstName,
        kIterationName,
        kLastName,
        kStepName,
        kNameCount
    };

    explicit LoopParameters(OXAModuleInfo* info_i) : myInfo(info_i), myBlock(OXAGlueGetTagBlock(info_i))
    {
        if (!myBlock)
            return;
        const Buckets& buckets = ourBuckets;
        for (OXAUInt32 index = 0; index < myBlock->parameterCount; ++index) {
            const _OXAAPI_TagParameter& parameter = myBlock->parameters[index];
            int name = kNameCount;
            if (buckets.shift >= 0) {
                // At most one of the names can have the identifier's bucket.
                name = buckets.names[(parameter.id >> buckets.shift) & (kBucketCount - 1)];
                if (name == kNameCount || parameter.id != ourIDs[name])
                    continue;
            } else {
                for (name = 0; name < kNameCount && parameter.id != ourIDs[name]; ++name) {
                }
                if (name == kNameCount)
                    continue;
            }
            if (!myTexts[name].found)
                myTexts[name] = ParameterText{myBlock->text + parameter.valueOffset, parameter.valueLength, true};
        }
    }
    LoopParameters(const LoopParameters&) = delete;
    LoopParameters& operator=(const LoopParameters&) = delete;

    const ParameterText& Get(Name name_i) { return myBlock ? myTexts[name_i] : Ask(name_i); }

private:
    // The host's answers, kept while the texts point into them.
    struct Answers
    {
        std::optional<OXAModuleParameterText> texts[kNameCount];
    };

    // Without a block: asks the host the first time.
    const ParameterText& Ask(Name name_i)
    {
        std::optional<OXAModuleParameterText>& answer = myAnswers.has_value() ? myAnswers->texts[name_i]
                                                                               : myAnswers.emplace().texts[name_i];
        if (!answer) {
            answer.emplace(myInfo, *ourNames[name_i]);
            myTexts[name_i] = ParameterText{answer->GetText(), answer->GetLength(), answer->IsFound()};
        }
        return myTexts[name_i];
    }

    static constexpr int kBucketCount = 16;
    // The names by a few bits of their identifiers, the bits chosen where
    // no two names share them; shift is -1 when no such bits were found.
    struct Buckets
    {
        int shift = -1;
        OXAUInt8 names[kBucketCount];
    };
    static Buckets MakeBuckets();

    static const OXAModuleParameterName* const ourNames[kNameCount];
    static const OXAUInt32 ourIDs[kNameCount];
    static const Buckets ourBuckets;

    OXAModuleInfo* const myInfo;
    const _OXAAPI_TagBlock* const myBlock;
    ParameterText myTexts[kNameCount];
    std::optional<Answers> myAnswers;
};

const OXAModuleParameterName* const LoopParameters::ourNames[kNameCount] = {
    &kLoopParameter_TotalSize, &kLoopParameter_IndexName, &kLoopParameter_First,
    &kLoopParameter_Iteration, &kLoopParameter_Last,      &kLoopParameter_Step};
// The names' identifiers side by side, for the pass over the block.
const OXAUInt32 LoopParameters::ourIDs[kNameCount] = {
    kLoopParameter_TotalSize.GetID(), kLoopParameter_IndexName.GetID(), kLoopParameter_First.GetID(),
    kLoopParameter_Iteration.GetID(), kLoopParameter_Last.GetID(),      kLoopParameter_Step.GetID()};

LoopParameters::Buckets LoopParameters::MakeBuckets()
{
    Buckets buckets;
    for (int shift = 0; shift <= 32 - 4; ++shift) {
        std::fill(std::begin(buckets.names), std::end(buckets.names), static_cast<OXAUInt8>(kNameCount));
        bool apart = true;
        for (int name = 0; name < kNameCount && apart; ++name) {
            OXAUInt8& bucket = buckets.names[(ourIDs[name] >> shift) & (kBucketCount - 1)];
            apart = bucket == kNameCount;
            bucket = static_cast<OXAUInt8>(name);
        }
        if (apart) {
            buckets.shift = shift;
            return buckets;
        }
    }
    buckets.shift = -1;
    return buckets;
}

const LoopParameters::Buckets LoopParameters::ourBuckets = LoopParameters::MakeBuckets();

// The cap on the body bytes of all calls of one loop.
const char kLoopMaxBodySize[] = "5120000";
// The same cap as a machine integer, for loops whose numbers are whole.
constexpr long long kLoopMaxBodyBytes = 5120000;
const char kBytesPerMegabyte[] = "1024000";
constexpr int kTotalSizePrecision = 25;

// The loop's own status for a loop past the cap.
constexpr OXAAPI_Status kLoopStatusTooMuchData = OXA_FCC("MVEB");

// The continuation tag's pieces.
const char kContinuationStart[] = "<oxaLoop ";
const char kValueStart[] = "=\"";
const char kValueEnd[] = "\" ";
const char kLastValueEnd[] = "\">";
const char kContinuationEnd[] = "</oxaLoop>";
// Output larger than this is appended piece by piece rather than written
// into room made for its largest possible size.
constexpr unsigned long long kMostWrittenInPlace = 0x40000000;

char* CopyBytes(char* at_o, const char* bytes_i, OXAUInt32 length_i)
{
    std::memcpy(at_o, bytes_i, length_i);
    return at_o + length_i;
}

OXAAPI_Status Refuse(OXAModuleInfo* info_i, OXAAPI_Status status_i, const char* error_i, const char* suggestion_i)
{
    OXAGlueSetErrorInformation(info_i, error_i, suggestion_i);
    return status_i;
}

// Names, marks and numbers of the continuation tag gathered on the stack, so
// that the tag takes a few appends instead of one per piece.
class TagPiece
{
public:
    TagPiece& Text(const char* text_i)
    {
        const std::size_t length = std::strlen(text_i);
        std::memcpy(myBytes + myLength, text_i, length);
        myLength += static_cast<OXAUInt32>(length);
        return *this;
    }
    TagPiece& Bytes(const char* bytes_i, OXAUInt32 length_i)
    {
        std::memcpy(myBytes + myLength, bytes_i, length_i);
        myLength += length_i;
        return *this;
    }
    template <class Number>
    TagPiece& Parameter(const char* name_i, Number const& value_i, const char* end_i)
    {
        Text(name_i).Text(kValueStart);
        myLength += static_cast<OXAUInt32>(value_i.WriteText(myBytes + myLength));
        return Text(end_i);
    }
    void AppendTo(OXAString& text_io) const { text_io.Append(myBytes, myLength); }
    OXAUInt32 GetLength() const { return myLength; }
    // Copies the piece to at_o; gives the end of the copy.
    char* CopyTo(char* at_o) const
    {
        std::memcpy(at_o, myBytes, myLength);
        return at_o + myLength;
    }

private:
    // At most three numbers with their names and marks.
    char myBytes[3 * OXANumber::kTextRoom + 128];
    OXAUInt32 myLength = 0;
};

// 1, 10, 100 and on: the first count_t powers of ten.
template <std::size_t count_t> constexpr std::array<unsigned long long, count_t> PowersOfTen()
{
    std::array<unsigned long long, count_t> powers{};
    unsigned long long power = 1;
    for (std::size_t index = 0; index < count_t; ++index) {
        powers[index] = power;
        power *= 10;
    }
    return powers;
}

// A loop number that a parameter wrote as a sign and at most 18 digits,
// nothing else: read, added and written as a machine integer. OXANumber reads
// such a text to the same value and writes it back the same way, so a loop
// of whole numbers takes this road and any other loop OXANumber's.
class WholeNumber
{
public:
    static constexpr int kMostDigits = 18;

    explicit WholeNumber(long long value_i = 0) : myValue(value_i) {}

    // Whether text_i has that form; value_o is its value then.
    static bool Read(ParameterText const& text_i, WholeNumber& value_o)
    {
        const char* text = text_i.GetText();
        const OXAUInt32 length = text_i.GetLength();
        OXAUInt32 position = length > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
        if (position == length || length - position > kMostDigits)
            return false;
        long long magnitude = 0;
        for (; position < length; ++position) {
            const char digit = text[position];
            if (digit < '0' || digit > '9')
                return false;
            magnitude = magnitude * 10 + (digit - '0');
        }
        value_o.myValue = text[0] == '-' ? -magnitude : magnitude;
        return true;
    }

    bool IsNull() const { return false; }
    bool IsNegative() const { return myValue < 0; }
    bool IsZero() const { return myValue == 0; }
    void MakeAbsoluteValue() { myValue = myValue < 0 ? -myValue : myValue; }
    // Sums of two values of at most 18 digits stay far inside the range.
    WholeNumber& operator+=(WholeNumber const& other_i)
    {
        myValue += other_i.myValue;
        return *this;
    }
    WholeNumber& operator-=(WholeNumber const& other_i)
    {
        myValue -= other_i.myValue;
        return *this;
    }
    bool operator<=(WholeNumber const& other_i) const { return myValue <= other_i.myValue; }
    bool operator<(WholeNumber const& other_i) const { return myValue < other_i.myValue; }
    bool operator>(WholeNumber const& other_i) const { return myValue > other_i.myValue; }
    long long GetValue() const { return myValue; }

    // The decimal text, as OXANumber::WriteText writes it (no terminator):
    // written from its end two digits at a time, once its length is known.
    int WriteText(char* text_o) const
    {
        unsigned long long rest = Magnitude(myValue);
        const int length = TextLength(myValue);
        text_o[0] = '-';
        char* at = text_o + length;
        for (; rest >= 100; rest /= 100) {
            at -= 2;
            std::memcpy(at, ourDigitPairs + 2 * (rest % 100), 2);
        }
        if (rest >= 10) {
            std::memcpy(at - 2, ourDigitPairs + 2 * rest, 2);
        } else {
            at[-1] = static_cast<char>('0' + rest);
        }
        return length;
    }
    // 10 to the power_i (at most 18).
    static long long PowerOfTen(OXAUInt32 power_i) { return static_cast<long long>(ourPowersOfTen[power_i]); }
    // The length of that text.
    static int TextLength(long long value_i)
    {
        // The digits of the power of two just above, one more where the
        // value reaches the next power of ten (a 0 counts as a 1).
        const unsigned long long rest = Magnitude(value_i) | 1;
        const int below = ((64 - __builtin_clzll(rest)) * 1233) >> 12;
        return (value_i < 0 ? 1 : 0) + below + (rest >= ourPowersOfTen[below] ? 1 : 0);
    }

private:
    static constexpr int kMostPowers = 20;
    static const char ourDigitPairs[];
    static constexpr std::array<unsigned long long, kMostPowers> ourPowersOfTen = PowersOfTen<kMostPowers>();

    static unsigned long long Magnitude(long long value_i)
    {
        return value_i < 0 ? 0ULL - static_cast<unsigned long long>(value_i) : static_cast<unsigned long long>(value_i);
    }

    long long myValue = 0;
};

const char WholeNumber::ourDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                          "8081828384858687888990919293949596979899";

// The tag's body as written: the tag block's bytes, or the host's answer
// kept in a string.
struct RawBody
{
    explicit RawBody(OXAModuleInfo* info_i)
    {
        if (const _OXAAPI_TagBlock* block = OXAGlueGetTagBlock(info_i)) {
            text = block->text + block->bodyOffset;
            length = block->bodyLength;
        } else {
            read = OXAGlueGetTagBody(info_i);
            text = read.GetCStringAccess();
            length = read.GetLength();
        }
    }
    RawBody(const RawBody&) = delete;
    RawBody& operator=(const RawBody&) = delete;

    OXAString read;
    const char* text = nullptr;
    OXAUInt32 length = 0;
};

// The texts of the numeric loop's parameters, as the tag gave them; read
// into the call's frame, as most are a few digits.
struct NumericTexts
{
    ParameterText const& first;
    ParameterText const& iteration;
    ParameterText const& last;
    ParameterText const& step;
};

// The texts read the way the glue reads a number parameter: a missing
// iteration is first, a missing step 1.
template <class Number>
struct NumericState
{
    Number first;
    Number iteration;
    Number last;
    Number step;
};

bool ReadNumbers(NumericTexts const& texts_i, NumericState<WholeNumber>& state_o)
{
    if (!WholeNumber::Read(texts_i.first, state_o.first) || !WholeNumber::Read(texts_i.last, state_o.last))
        return false;
    state_o.iteration = state_o.first;
    if (texts_i.iteration.IsFound() && !WholeNumber::Read(texts_i.iteration, state_o.iteration))
        return false;
    state_o.step = WholeNumber(1);
    return !texts_i.step.IsFound() || WholeNumber::Read(texts_i.step, state_o.step);
}

void ReadNumbers(NumericTexts const& texts_i, NumericState<OXANumber>& state_o)
{
    state_o.first = texts_i.first.GetString();
    state_o.iteration = state_o.first;
    if (texts_i.iteration.IsFound())
        state_o.iteration = texts_i.iteration.GetString();
    state_o.last = texts_i.last.GetString();
    state_o.step = "1";
    if (texts_i.step.IsFound())
        state_o.step = texts_i.step.GetString();
}

// The continuation tag up to the index name's value: the loop's fixed
// numbers.
template <class Number>
TagPiece ContinuationHead(NumericState<Number> const& state_i)
{
    TagPiece head;
    head.Text(kContinuationStart)
        .Parameter(kFirst, state_i.first, kValueEnd)
        .Parameter(kStep, state_i.step, kValueEnd)
        .Parameter(kLast, state_i.last, kValueEnd)
        .Text(kIndexName)
        .Text(kValueStart);
    return head;
}

// One step: writes where the loop stands into index_o (the step's index)
// and moves it on by step towards last, the direction decided from where it
// stands; finished_o tells whether it passed last. Gives the index's length.
template <class Number>
OXAUInt32 TakeStep(NumericState<Number>& state_io, char* index_o, bool& finished_o)
{
    Number& iteration = state_io.iteration;
    const OXAUInt32 length = static_cast<OXAUInt32>(iteration.WriteText(index_o));
    if (iteration <= state_io.last) {
        iteration += state_io.step;
        finished_o = iteration > state_io.last;
    } else {
        iteration -= state_io.step;
        finished_o = iteration < state_io.last;
    }
    return length;
}

template <class Number>
OXAAPI_Status RunNumericLoop(OXAModuleInfo* info_i, OXALoopBodyProcessor const& body_i, RawBody const& rawBody_i,
                             ParameterText const& indexName_i, NumericState<Number>& state_io, char const* totalSize_i,
                             OXAUInt32 totalSizeLength_i, OXAString& output_io)
{
    Number& iteration = state_io.iteration;
    Number const& first = state_io.first;
    Number const& last = state_io.last;
    Number& step = state_io.step;
    if (first.IsNull() || last.IsNull()) {
        return Refuse(info_i, kOXAStatusInvalidParameterValue,
                      "The loop tag in numeric step mode requires valid numbers for first and last parameters.",
                      "Make sure that the first and last parameters are supplied with valid numbers. This problem "
                      "usually occurs when an embedded tag returns a blank value.");
    }
    // The continuation tag could carry neither of the next two: a null
    // iteration would be written empty, and a double quote would end the
    // index name's value early.
    if (iteration.IsNull()) {
        return Refuse(info_i, kOXAStatusInvalidParameterValue,
                      "The loop tag in numeric step mode requires a valid number for its iteration parameter.",
                      "Make sure that the iteration parameter, when given, is a number between first and last.");
    }
    if (std::memchr(indexName_i.GetText(), '"', indexName_i.GetLength())) {
        return Refuse(info_i, kOXAStatusInvalidParameterValue,
                      "The loop tag in numeric step mode cannot use an index name that holds a double quote.",
                      "Make sure that the indexName parameter holds no double quote.");
    }

    if (step.IsNegative())
        step.MakeAbsoluteValue();
    if (step.IsZero()) {
        output_io.Empty();
        return kOXAStatusSuccess;
    }

    char index[OXANumber::kTextRoom];
    bool finished;
    const OXAUInt32 indexLength = TakeStep(state_io, index, finished);

    TagPiece head;
    TagPiece tail;
    unsigned long long room = body_i.GetInstanceBound(indexLength);
    if (!finished) {
        head = ContinuationHead(state_io);
        tail.Text(kValueEnd)
            .Parameter(kIteration, iteration, kValueEnd)
            .Text(kTotalSize)
            .Text(kValueStart)
            .Bytes(totalSize_i, totalSizeLength_i)
            .Text(kLastValueEnd);
        room += head.GetLength() + indexName_i.GetLength() + tail.GetLength() + rawBody_i.length +
                (sizeof kContinuationEnd - 1);
    }
    // The instance and the continuation tag with its copy of the body,
    // written in place into one block that is then cut to their length.
    const OXAUInt32 start = output_io.GetLength();
    if (start + room > kMostWrittenInPlace) {
        body_i.AppendLoopInstance(index, indexLength, output_io);
        if (!finished) {
            head.AppendTo(output_io);
            output_io.Append(indexName_i.GetText(), indexName_i.GetLength());
            tail.AppendTo(output_io);
            output_io.Append(rawBody_i.text, rawBody_i.length);
            output_io.Append(kContinuationEnd, sizeof kContinuationEnd - 1);
        }
        return kOXAStatusSuccess;
    }
    char* const written = output_io.ReserveLength(start + static_cast<OXAUInt32>(room)) + start;
    char* at = body_i.WriteLoopInstance(index, indexLength, written);
    if (!finished) {
        at = head.CopyTo(at);
        at = CopyBytes(at, indexName_i.GetText(), indexName_i.GetLength());
        at = tail.CopyTo(at);
        at = CopyBytes(at, rawBody_i.text, rawBody_i.length);
        at = CopyBytes(at, kContinuationEnd, sizeof kContinuationEnd - 1);
    }
    output_io.ReserveLength(start + static_cast<OXAUInt32>(at - written));
    return kOXAStatusSuccess;
}

constexpr auto& kPlaceholderStart = OXALoopBodyProcessor::kPlaceholderStart;
constexpr char kPlaceholderEnd = OXALoopBodyProcessor::kPlaceholderEnd;

// The longest text of a whole number: a sign and 19 digits.
constexpr OXAUInt32 kLongestWholeText = 20;
// The longest text of a loop's index: a whole number's, or a decimal's
// sign, digits, point and the "0" before a fraction.
constexpr OXAUInt32 LongestText(WholeNumber const&)
{
    return kLongestWholeText;
}
OXAUInt32 LongestText(OXANumber const& number_i)
{
    return static_cast<OXAUInt32>(number_i.GetLength()) + 3;
}
// Joined steps copy in blocks of this many bytes, and keep room for the
// last block to run on past what it copies.
constexpr OXAUInt32 kBlock = 16;

// Whether the case-insensitive word follows at at_i.
bool HasWordAt(const char* text_i, OXAUInt32 length_i, OXAUInt32 at_i, const char* word_i)
{
    for (; *word_i; ++word_i, ++at_i) {
        if (at_i >= length_i || (text_i[at_i] | 0x20) != *word_i)
            return false;
    }
    return true;
}

// The bytes the body scan stops at.
struct BodyMarks
{
    bool marks[256] = {};
    constexpr BodyMarks() : marks()
    {
        marks[static_cast<unsigned char>('<')] = true;
        marks[static_cast<unsigned char>('{')] = true;
        marks[static_cast<unsigned char>('&')] = true;
    }
};
constexpr BodyMarks kBodyMarks;

// The bytes from at_i as a word in memory order, each with bit 5 set.
template <class Word>
constexpr Word LowerCaseWord(const char* text_i, OXAUInt32 at_i)
{
    Word word = 0;
    for (OXAUInt32 k = 0; k < sizeof(Word); ++k) {
        const OXAUInt32 shift =
            8 * (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? k : static_cast<OXAUInt32>(sizeof(Word)) - 1 - k);
        word |= static_cast<Word>(static_cast<unsigned char>(text_i[at_i + k]) | 0x20) << shift;
    }
    return word;
}
// The placeholder's letters after its "&", as IsPlaceholderAt reads them.
static_assert(sizeof kPlaceholderStart - 1 == 1 + 8 + 4, "twelve letters after the \"&\"");
constexpr std::uint64_t kPlaceholderHead = LowerCaseWord<std::uint64_t>(kPlaceholderStart, 1);
constexpr std::uint32_t kPlaceholderTail = LowerCaseWord<std::uint32_t>(kPlaceholderStart, 9);

// The body of a loop whose steps may join, read once per call: where its
// placeholders stand (found as OXALoopBodyProcessor finds them in a body it
// searches whole, which it does for the plain index names that joining
// takes), and a copy with room behind it, so that an instance is put
// together in blocks of kBlock bytes.
class JoinedBody
{
public:
    // longestIndex_i: the longest text an index of the loop takes.
    JoinedBody(RawBody const& body_i, ParameterText const& indexName_i, OXAUInt32 longestIndex_i)
        : myRaw(body_i), myLongestIndex(longestIndex_i)
    {
        myMayJoin = Read(indexName_i);
    }
    JoinedBody(const JoinedBody&) = delete;
    JoinedBody& operator=(const JoinedBody&) = delete;

    // Whether the steps of this body may join: its copies must read as the
    // single steps' copies do.
    bool MayJoin() const { return myMayJoin; }
    RawBody const& GetRaw() const { return myRaw; }
    // The most bytes an instance takes with the loop's index.
    unsigned long long GetInstanceBound() const
    {
        const OXAUInt32 longer = myLongestIndex > myPlaceholderLength ? myLongestIndex - myPlaceholderLength : 0;
        return myRaw.length + static_cast<unsigned long long>(myCount) * longer;
    }
    // Writes an instance at at_o, which has room for GetInstanceBound bytes
    // and kBlock more; index_i may be read kBlock bytes past its length.
    // Gives the end of the instance.
    char* Write(const char* index_i, OXAUInt32 indexLength_i, char* at_o) const
    {
        if (myShortPieces)
            return WriteShortPieces(index_i, indexLength_i, at_o);
        return myInBlocks ? WriteAs<true>(index_i, indexLength_i, at_o) : WriteAs<false>(index_i, indexLength_i, at_o);
    }

    // Write for a body that shows the index once, between pieces of a block
    // at most (most bodies): one block, the index as two, one block. It
    // holds what it reads by value, so that a loop writing instances keeps
    // that in registers (a write through a char pointer could change the
    // body's members, which would be read again at every step).
    struct OnePlaceholder
    {
        const char* text;
        OXAUInt32 offset;
        OXAUInt32 tail;
        OXAUInt32 tailLength;

        char* Write(const char* index_i, OXAUInt32 indexLength_i, char* at_o) const
        {
            static_assert(2 * kBlock >= kLongestWholeText, "two blocks hold an index");
            std::memcpy(at_o, text, kBlock);
            at_o += offset;
            std::memcpy(at_o, index_i, 2 * kBlock);
            at_o += indexLength_i;
            std::memcpy(at_o, text + tail, kBlock);
            return at_o + tailLength;
        }
    };
    bool HasOnePlaceholder() const { return myShortPieces && myCount == 1; }
    OnePlaceholder GetOnePlaceholder() const
    {
        const OXAUInt32 tail = myOffsets[0] + myPlaceholderLength;
        return OnePlaceholder{myText, myOffsets[0], tail, myRaw.length - tail};
    }
    // Write as such a writer, for the other bodies.
    struct AnyBody
    {
        JoinedBody const& body;

        char* Write(const char* index_i, OXAUInt32 indexLength_i, char* at_o) const
        {
            return body.Write(index_i, indexLength_i, at_o);
        }
    };

private:
    // Bodies up to this length are copied, to be read in blocks.
    static constexpr OXAUInt32 kMostCopied = 1024;
    static constexpr OXAUInt32 kInPlaceOffsets = 16;

    bool Read(ParameterText const& indexName_i)
    {
        // The continuation tag carries the index name back as written: only a
        // plain name reads back the same.
        const char* name = indexName_i.GetText();
        const OXAUInt32 nameLength = indexName_i.GetLength();
        for (OXAUInt32 at = 0; at < nameLength; ++at) {
            const char byte = name[at];
            if (!((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                  byte == '_'))
                return false;
        }
        const char* text = myRaw.text;
        const OXAUInt32 length = myRaw.length;
        myPlaceholderLength = (sizeof kPlaceholderStart - 1) + nameLength + 1;
        // Each placeholder takes at least its own length of the body.
        const OXAUInt32 most = length / myPlaceholderLength;
        if (most > kInPlaceOffsets) {
            myMoreOffsets.reset(new OXAUInt32[most]);
            myOffsets = myMoreOffsets.get();
        }
        myText = text;
        if (length <= kMostCopied) {
            std::memcpy(myCopy, text, length);
            std::memset(myCopy + length, 0, kBlock);
            myText = myCopy;
            myInBlocks = true;
        }
        OXAUInt32 searchFrom = 0;
        // Whether the steps may still join after the mark at at_i.
        const auto examine = [&](OXAUInt32 at_i) __attribute__((always_inline)) {
            const char byte = text[at_i];
            if (byte == '&') {
                // A placeholder, searched for behind the one before it.
                if (at_i >= searchFrom && length - at_i >= myPlaceholderLength &&
                    IsPlaceholderAt(text + at_i, name, nameLength)) {
                    myOffsets[myCount++] = at_i;
                    searchFrom = at_i + myPlaceholderLength;
                }
                return true;
            }
            // An engine tag in the body ("<oxa", "</oxa", "{oxa", anywhere, in
            // any case) runs between steps: such a body keeps one step per call.
            const OXAUInt32 next = byte == '<' && at_i + 1 < length && text[at_i + 1] == '/' ? at_i + 2 : at_i + 1;
            if (HasWordAt(text, length, next, "oxa"))
                return false;
            // A number put right after a "<" would begin a tag where the
            // placeholder began none.
            return !(byte == '<' && next < length && text[next] == '&');
        };
        OXAUInt32 at = 0;
#ifdef __SSE2__
        // Sixteen bytes at a time: the copy's last block runs on into zeros.
        const OXAUInt32 blocksEnd = myInBlocks ? length : length - length % kBlock;
        const __m128i less = _mm_set1_epi8('<');
        const __m128i brace = _mm_set1_epi8('{');
        const __m128i ampersand = _mm_set1_epi8('&');
        for (; at < blocksEnd; at += kBlock) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(myText + at));
            unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, less), _mm_cmpeq_epi8(bytes, brace)), _mm_cmpeq_epi8(bytes, ampersand))));
            for (; marks != 0; marks &= marks - 1) {
                if (!examine(at + static_cast<OXAUInt32>(__builtin_ctz(marks))))
                    return false;
            }
        }
#endif
        for (; at < length; ++at) {
            if (kBodyMarks.marks[static_cast<unsigned char>(text[at])] && !examine(at))
                return false;
        }
        if (myInBlocks) {
            OXAUInt32 copied = 0;
            bool shortPieces = true;
            for (OXAUInt32 k = 0; k < myCount; ++k) {
                shortPieces = shortPieces && myOffsets[k] - copied <= kBlock;
                copied = myOffsets[k] + myPlaceholderLength;
            }
            // Their index is copied as two blocks, which hold a whole
            // number's.
            myShortPieces = shortPieces && length - copied <= kBlock && myLongestIndex == kLongestWholeText;
        }
        return true;
    }

    // WriteAs<true> for a body whose pieces around its placeholders are a
    // block at most: each piece one block, the index two (the longest one
    // fits them, and the room behind an index is at least its longest
    // length and a block).
    char* WriteShortPieces(const char* index_i, OXAUInt32 indexLength_i, char* at_o) const
    {
        if (myCount == 1)
            return GetOnePlaceholder().Write(index_i, indexLength_i, at_o);
        OXAUInt32 copied = 0;
        for (OXAUInt32 k = 0; k < myCount; ++k) {
            const OXAUInt32 offset = myOffsets[k];
            std::memcpy(at_o, myText + copied, kBlock);
            at_o += offset - copied;
            std::memcpy(at_o, index_i, 2 * kBlock);
            at_o += indexLength_i;
            copied = offset + myPlaceholderLength;
        }
        std::memcpy(at_o, myText + copied, kBlock);
        return at_o + (myRaw.length - copied);
    }

    // Whether "&oxaLoopIndex", the name and ";" follow at text_i in any
    // letter case (the placeholder's "&" already found).
    static bool IsPlaceholderAt(const char* text_i, const char* name_i, OXAUInt32 nameLength_i)
    {
        const OXAUInt8* map = OXAString::ourUppercaseCharacterMap;
        const auto same = [map](char a_i, char b_i) {
            return map[static_cast<OXAUInt8>(a_i)] == map[static_cast<OXAUInt8>(b_i)];
        };
        // The letters after the "&", read as two words: only the two cases
        // of an ASCII letter share its upper case, and only they give its
        // lower case with bit 5 set.
        std::uint64_t head;
        std::uint32_t tail;
        std::memcpy(&head, text_i + 1, sizeof head);
        std::memcpy(&tail, text_i + 1 + sizeof head, sizeof tail);
        if ((head | 0x2020202020202020ULL) != kPlaceholderHead || (tail | 0x20202020U) != kPlaceholderTail)
            return false;
        const OXAUInt32 startLength = sizeof kPlaceholderStart - 1;
        for (OXAUInt32 k = 0; k < nameLength_i; ++k) {
            if (!same(text_i[startLength + k], name_i[k]))
                return false;
        }
        return text_i[startLength + nameLength_i] == kPlaceholderEnd;
    }

    template <bool kInBlocks>
    char* WriteAs(const char* index_i, OXAUInt32 indexLength_i, char* at_o) const
    {
        OXAUInt32 copied = 0;
        for (OXAUInt32 k = 0; k < myCount; ++k) {
            at_o = Put<kInBlocks>(at_o, myText + copied, myOffsets[k] - copied);
            at_o = Put<kInBlocks>(at_o, index_i, indexLength_i);
            copied = myOffsets[k] + myPlaceholderLength;
        }
        return Put<kInBlocks>(at_o, myText + copied, myRaw.length - copied);
    }

    template <bool kInBlocks>
    static char* Put(char* at_o, const char* bytes_i, OXAUInt32 length_i)
    {
        if (kInBlocks) {
            for (OXAUInt32 done = 0; done < length_i; done += kBlock)
                std::memcpy(at_o + done, bytes_i + done, kBlock);
        } else {
            std::memcpy(at_o, bytes_i, length_i);
        }
        return at_o + length_i;
    }

    RawBody const& myRaw;
    const OXAUInt32 myLongestIndex;
    bool myMayJoin = false;
    OXAUInt32 myPlaceholderLength = 0;
    OXAUInt32 myCount = 0;
    OXAUInt32 myInPlaceOffsets[kInPlaceOffsets];
    std::unique_ptr<OXAUInt32[]> myMoreOffsets;
    OXAUInt32* myOffsets = myInPlaceOffsets;
    const char* myText = nullptr;
    bool myInBlocks = false;
    bool myShortPieces = false;
    char myCopy[kMostCopied + kBlock];
};

// The continuation tag of a loop that stands at an iteration with a total
// of body bytes so far.
class JoinedContinuation
{
public:
    template <class Number>
    JoinedContinuation(NumericState<Number> const& state_i, ParameterText const& indexName_i, RawBody const& body_i)
        : myHead(ContinuationHead(state_i)), myIndexName(indexName_i), myBody(body_i),
          myLongestIndex(LongestText(state_i.iteration))
    {
        myFixedLength = myHead.GetLength() + indexName_i.GetLength() + (sizeof kValueEnd - 1) +
                        (sizeof kIteration - 1) + (sizeof kValueStart - 1) + (sizeof kValueEnd - 1) +
                        (sizeof kTotalSize - 1) + (sizeof kValueStart - 1) + (sizeof kLastValueEnd - 1) +
                        body_i.length + (sizeof kContinuationEnd - 1);
    }

    // The tag's length, its numbers' texts being of those lengths.
    unsigned long long GetLength(OXAUInt32 iterationLength_i, OXAUInt32 totalSizeLength_i) const
    {
        return myFixedLength + iterationLength_i + totalSizeLength_i;
    }
    // The longest the tag can be.
    unsigned long long GetMostLength() const { return GetLength(myLongestIndex, kLongestWholeText); }
    // Writes the tag at at_o, which has room for GetMostLength bytes; gives
    // its end.
    template <class Number>
    char* Write(Number const& iteration_i, long long totalSize_i, char* at_o) const
    {
        TagPiece tail;
        tail.Text(kValueEnd)
            .Parameter(kIteration, iteration_i, kValueEnd)
            .Parameter(kTotalSize, WholeNumber(totalSize_i), kLastValueEnd);
        at_o = myHead.CopyTo(at_o);
        at_o = CopyBytes(at_o, myIndexName.GetText(), myIndexName.GetLength());
        at_o = tail.CopyTo(at_o);
        at_o = CopyBytes(at_o, myBody.text, myBody.length);
        return CopyBytes(at_o, kContinuationEnd, sizeof kContinuationEnd - 1);
    }

private:
    // Up to the index name's value.
    const TagPiece myHead;
    ParameterText const& myIndexName;
    RawBody const& myBody;
    const OXAUInt32 myLongestIndex;
    // All but the two numbers.
    unsigned long long myFixedLength;
};

// The text (no sign) of length_i bytes at text_io made the text of the
// number one above: the last digits that are 9 turn to 0 and the one before
// them goes up, as WriteText would write the sum. text_io holds
// kLongestWholeText bytes. Gives the new text's length.
OXAUInt32 WriteSuccessor(char* text_io, OXAUInt32 length_i)
{
    // Nine times in ten the last digit alone goes up.
    if (text_io[length_i - 1] != '9') {
        ++text_io[length_i - 1];
        return length_i;
    }
    OXAUInt32 at = length_i;
    while (at > 0 && text_io[at - 1] == '9')
        text_io[--at] = '0';
    if (at > 0) {
        ++text_io[at - 1];
        return length_i;
    }
    text_io[0] = '1';
    text_io[length_i] = '0';
    return length_i + 1;
}

// The room the steps are written into: made for a few steps at first, made
// again when they outgrow it.
struct RoomMade
{
    OXAString& output;
    OXAUInt32 start;
    // What a step may take: an instance and a continuation tag or block.
    unsigned long long stepRoom;
    unsigned long long most;
    unsigned long long reserved;
};

// Where a step may begin in the room made.
char* StepLimit(RoomMade const& room_i, char* base_i)
{
    return base_i + (room_i.reserved - room_i.stepRoom);
}

// Makes more room, what is written kept; gives the new base.
[[gnu::noinline]] char* GrowRoom(RoomMade& room_io)
{
    room_io.reserved = room_io.reserved * 2 < room_io.most ? room_io.reserved * 2 : room_io.most;
    return room_io.output.ReserveLength(static_cast<OXAUInt32>(room_io.reserved));
}

// Before a step: more room when the step could pass the room made, the
// base, the step's place and its limit following it.
[[gnu::always_inline]] inline void KeepRoomForStep(RoomMade& room_io, char*& base_io, char*& at_io, char*& limit_io)
{
    if (at_io > limit_io) [[unlikely]] {
        const OXAUInt32 used = static_cast<OXAUInt32>(at_io - base_io);
        base_io = GrowRoom(room_io);
        at_io = base_io + used;
        limit_io = StepLimit(room_io, base_io);
    }
}

// The sum of the text lengths of count_i whole numbers, none negative,
// from first_i on, each step_i (none negative) above the one before: the
// last one's length for each, less one for each power of ten a number is
// below, counted for each power at once.
unsigned long long SumOfTextLengths(long long first_i, long long step_i, unsigned long long count_i)
{
    if (count_i == 0)
        return 0;
    const int length = WholeNumber::TextLength(first_i);
    const int lastLength = WholeNumber::TextLength(first_i + static_cast<long long>(count_i - 1) * step_i);
    unsigned long long sum = count_i * static_cast<unsigned long long>(lastLength);
    // The numbers below 10 to the power, for each power between the two.
    for (int power = length; power < lastLength; ++power) {
        const unsigned long long below =
            static_cast<unsigned long long>(WholeNumber::PowerOfTen(static_cast<OXAUInt32>(power)) - first_i);
        sum -= (below + static_cast<unsigned long long>(step_i) - 1) / static_cast<unsigned long long>(step_i);
    }
    return sum;
}

// The steps of a loop by one upwards from no negative number, of a body
// that shows the index once, all within the output room, from a total of no
// negative number: steps_i steps from iteration_i, the last one followed by
// its continuation tag when capped_i (the cap stops the loop there).
// index_io holds the first index's text. What RunSteps would do, with only
// the instances written step by step (the body's two blocks kept in
// registers) and the continuation tags the single calls would write counted
// at once: a step's tag holds the next index and the step's total.
bool RunStepsByOne(_OXAAPI_TagBlock const& block_i, JoinedBody::OnePlaceholder const& writer_i,
                   JoinedContinuation const& continuation_i, long long iteration_i, unsigned long long steps_i,
                   bool capped_i, long long totalSize_i, long long bodyBytes_i, RoomMade room_i, char* base_i,
                   char* index_io, OXAUInt32 indexLength_i)
{
    struct Block
    {
        char bytes[kBlock];
    };
    Block head;
    Block tail;
    std::memcpy(&head, writer_i.text, kBlock);
    std::memcpy(&tail, writer_i.text + writer_i.tail, kBlock);
    const OXAUInt32 offset = writer_i.offset;
    const OXAUInt32 tailLength = writer_i.tailLength;
    char* base = base_i;
    char* at = base + room_i.start;
    char* limit = StepLimit(room_i, base);
    OXAUInt32 indexLength = indexLength_i;
    const auto writeInstance = [&]() __attribute__((always_inline)) {
        KeepRoomForStep(room_i, base, at, limit);
        std::memcpy(at, &head, kBlock);
        at += offset;
        std::memcpy(at, index_io, 2 * kBlock);
        at += indexLength;
        std::memcpy(at, &tail, kBlock);
        at += tailLength;
    };
    for (unsigned long long left = steps_i - 1; left != 0; --left) {
        writeInstance();
        // The next index: nine times in ten its last digit alone goes up.
        char& lastDigit = index_io[indexLength - 1];
        if (lastDigit != '9') [[likely]]
            ++lastDigit;
        else
            indexLength = WriteSuccessor(index_io, indexLength);
    }
    writeInstance();
    const unsigned long long instances = static_cast<unsigned long long>(at - base) - room_i.start;
    const unsigned long long tags = steps_i - 1 + (capped_i ? 1 : 0);
    if (capped_i) {
        at = continuation_i.Write(WholeNumber(iteration_i + static_cast<long long>(steps_i)),
                                  totalSize_i + static_cast<long long>(steps_i - 1) * bodyBytes_i, at);
    }
    room_i.output.ReserveLength(static_cast<OXAUInt32>(at - base));
    *block_i.outputCounted = instances + tags * continuation_i.GetLength(0, 0) +
                             SumOfTextLengths(iteration_i + 1, 1, tags) +
                             SumOfTextLengths(totalSize_i, bodyBytes_i, tags);
    return true;
}

// The steps from where the loop stands to last, that one included; for
// decimal numbers, more than any loop takes (their steps find last
// themselves, within the cap).
unsigned long long StepsToLast(NumericState<WholeNumber> const& state_i)
{
    const long long iteration = state_i.iteration.GetValue();
    const long long last = state_i.last.GetValue();
    const long long span = iteration <= last ? last - iteration : iteration - last;
    return static_cast<unsigned long long>(span / state_i.step.GetValue()) + 1;
}
unsigned long long StepsToLast(NumericState<OXANumber> const&)
{
    return ~0ULL;
}

// Several steps of a loop in one call: the instances of the
// steps, then the continuation tag of the next step when the loop is not
// finished; exactly what the single calls would have written one after
// another. totalSize_i is the first step's total, already within the cap.
// A step joins only
//   - while its total stays within the cap: the step past it runs alone
//     and fails there as ever;
//   - while the bytes the single calls would have written (each step's
//     instance and its own continuation tag) stay within the host's output
//     room: the step that passes the page's bound runs alone and passes it
//     there; the sum is reported for the host to count;
// The index stays between where the loop stands and last, so that the next
// call would read each continuation tag back as the same numbers.
// The host allows joining only for a non-empty body, so that every instance
// is text the page engine walks past, as after each single call.
// False, with nothing written, when what the call could write would not fit
// the room written in place.
//
// Each step's numbers are kept in registers (locals whose address is never
// taken: the instances are written through char pointers, which could point
// at anything else), the instance written by writer_i, and each next index
// from the one before where kBySuccessor.
template <class Writer, bool kBySuccessor, class Number>
bool RunSteps(_OXAAPI_TagBlock const& block_i, JoinedBody const& body_i, Writer const writer_i,
              ParameterText const& indexName_i, NumericState<Number> const& state_i, long long totalSize_i,
              OXAString& output_io)
{
    Number iteration = state_i.iteration;
    const Number last = state_i.last;
    const Number step = state_i.step;
    const JoinedContinuation continuation(state_i, indexName_i, body_i.GetRaw());
    const long long bodyBytes = body_i.GetRaw().length;
    const unsigned long long instanceRoom = body_i.GetInstanceBound();
    // The continuation tag, or the last block an instance copies.
    const unsigned long long tagRoom = continuation.GetMostLength() + kBlock;
    // The continuation tag but its two numbers.
    const unsigned long long tagFixed = continuation.GetLength(0, 0);
    const unsigned long long outputRoom = block_i.outputRoom;
    // The steps ahead: to last, and within the cap.
    const unsigned long long toLast = StepsToLast(state_i);
    unsigned long long ahead = toLast;
    if (bodyBytes > 0 && totalSize_i <= kLoopMaxBodyBytes) {
        const unsigned long long withinCap =
            static_cast<unsigned long long>((kLoopMaxBodyBytes - totalSize_i) / bodyBytes) + 1;
        ahead = ahead < withinCap ? ahead : withinCap;
    }
    const OXAUInt32 start = output_io.GetLength();
    if (instanceRoom > 0 && ahead >= kMostWrittenInPlace / instanceRoom)
        return false;
    const unsigned long long most = start + ahead * instanceRoom + tagRoom;
    if (most >= kMostWrittenInPlace)
        return false;
    // Room for the instances ahead (at most 64 of them at first) and a
    // continuation tag, made again only when the steps outgrow it.
    RoomMade room{output_io, start, instanceRoom + tagRoom, most,
                  start + (ahead < 64 ? ahead : 64) * instanceRoom + tagRoom};
    char* base = output_io.ReserveLength(static_cast<OXAUInt32>(room.reserved));
    char* at = base + start;

    // The step's index, readable in blocks; once its instance is written it
    // becomes the next step's.
    char index[OXANumber::kTextRoom + kBlock] = {};
    OXAUInt32 indexLength = static_cast<OXAUInt32>(iteration.WriteText(index));
    if constexpr (kBySuccessor && std::is_same_v<Writer, JoinedBody::OnePlaceholder>) {
        // Steps that all fit the output room, however long their texts:
        // none is left to a call of its own but at the cap, so the steps
        // are counted out up front, the last one apart.
        if (totalSize_i >= 0 && ahead * (instanceRoom + continuation.GetMostLength()) <= outputRoom) {
            return RunStepsByOne(block_i, writer_i, continuation, iteration.GetValue(), ahead, ahead < toLast,
                                 totalSize_i, bodyBytes, room, base, index, indexLength);
        }
    }
    unsigned long long counted = 0;
    long long totalSize = totalSize_i;
    // The total's text length, known until the total reaches totalLonger
    // (a negative total is measured at every step: it only grows).
    OXAUInt32 totalLength = 0;
    long long totalLonger = totalSize;
    char* limit = StepLimit(room, base);
    for (bool first = true;; first = false) {
        KeepRoomForStep(room, base, at, limit);
        char* const mark = at;
        const Number standing = iteration;
        bool finished;
        if (iteration <= last) {
            iteration += step;
            finished = iteration > last;
        } else {
            iteration -= step;
            finished = iteration < last;
        }
        at = writer_i.Write(index, indexLength, at);
        unsigned long long written = static_cast<unsigned long long>(at - mark);
        OXAUInt32 nextLength = 0;
        if (!finished) {
            nextLength = kBySuccessor ? WriteSuccessor(index, indexLength)
                                      : static_cast<OXAUInt32>(iteration.WriteText(index));
            if (totalSize >= totalLonger) {
                totalLength = static_cast<OXAUInt32>(WholeNumber::TextLength(totalSize));
                totalLonger = totalSize < 0 ? totalSize : WholeNumber::PowerOfTen(totalLength);
            }
            written += tagFixed + nextLength + totalLength;
        }
        if (!first && counted + written > outputRoom) {
            // This step would pass the page's bound: it runs alone.
            at = continuation.Write(standing, totalSize - bodyBytes, mark);
            break;
        }
        counted += written;
        if (finished)
            break;
        if (totalSize + bodyBytes > kLoopMaxBodyBytes) {
            at = continuation.Write(iteration, totalSize, at);
            break;
        }
        totalSize += bodyBytes;
        indexLength = nextLength;
    }
    output_io.ReserveLength(static_cast<OXAUInt32>(at - base));
    *block_i.outputCounted = counted;
    return true;
}

bool RunJoinedSteps(_OXAAPI_TagBlock const& block_i, JoinedBody const& body_i, ParameterText const& indexName_i,
                    NumericState<WholeNumber> const& state_i, long long totalSize_i, OXAString& output_io)
{
    // Every step that is not the last goes the first step's way: a loop by
    // one upwards from no negative number writes each next index from the
    // one before.
    const WholeNumber& iteration = state_i.iteration;
    const bool bySuccessor = state_i.step.GetValue() == 1 && iteration <= state_i.last && !iteration.IsNegative();
    if (body_i.HasOnePlaceholder()) {
        const JoinedBody::OnePlaceholder writer = body_i.GetOnePlaceholder();
        return bySuccessor
                   ? RunSteps<JoinedBody::OnePlaceholder, true>(block_i, body_i, writer, indexName_i, state_i,
                                                                totalSize_i, output_io)
                   : RunSteps<JoinedBody::OnePlaceholder, false>(block_i, body_i, writer, indexName_i, state_i,
                                                                 totalSize_i, output_io);
    }
    const JoinedBody::AnyBody writer{body_i};
    return bySuccessor ? RunSteps<JoinedBody::AnyBody, true>(block_i, body_i, writer, indexName_i, state_i,
                                                             totalSize_i, output_io)
                       : RunSteps<JoinedBody::AnyBody, false>(block_i, body_i, writer, indexName_i, state_i,
                                                              totalSize_i, output_io);
}

// A decimal loop's steps: each index written afresh, into any body.
bool RunJoinedSteps(_OXAAPI_TagBlock const& block_i, JoinedBody const& body_i, ParameterText const& indexName_i,
                    NumericState<OXANumber> const& state_i, long long totalSize_i, OXAString& output_io)
{
    return RunSteps<JoinedBody::AnyBody, false>(block_i, body_i, JoinedBody::AnyBody{body_i}, indexName_i, state_i,
                                                totalSize_i, output_io);
}

// What a call of a numeric loop reads of its tag, but the numbers: joinable
// is the tag block when the host lets steps join and the total is whole.
struct LoopCall
{
    OXAModuleInfo* info;
    RawBody const& body;
    ParameterText const& indexName;
    const _OXAAPI_TagBlock* joinable;
    long long totalSize;
    char const* totalSizeText;
    OXAUInt32 totalSizeLength;
};

// A numeric loop, whatever kind of number it counts: its steps joined in
// this call where they may, else one step. What a single step refuses, or
// ends at once, never joins.
template <class Number>
OXAAPI_Status RunNumbers(LoopCall const& call_i, NumericState<Number>& state_io, OXAString& output_io)
{
    if (call_i.joinable && !state_io.first.IsNull() && !state_io.last.IsNull() && !state_io.iteration.IsNull() &&
        !state_io.step.IsZero()) {
        const JoinedBody joined(call_i.body, call_i.indexName, LongestText(state_io.iteration));
        if (joined.MayJoin()) {
            NumericState<Number> state = state_io;
            state.step.MakeAbsoluteValue();
            if (RunJoinedSteps(*call_i.joinable, joined, call_i.indexName, state, call_i.totalSize, output_io))
                return kOXAStatusSuccess;
        }
    }
    const OXALoopBodyProcessor processor(call_i.body.text, call_i.body.length, call_i.indexName.GetText(),
                                         call_i.indexName.GetLength());
    return RunNumericLoop(call_i.info, processor, call_i.body, call_i.indexName, state_io, call_i.totalSizeText,
                          call_i.totalSizeLength, output_io);
}

} // namespace

OXAAPI_Status ProcessLoop(OXAModuleInfo* info_i, OXAString& output_io)
{
    LoopParameters parameters(info_i);
    const ParameterText& totalSizeText = parameters.Get(LoopParameters::kTotalSizeName);
    WholeNumber wholeTotalSize;
    const bool wholeTotal = !totalSizeText.IsFound() || WholeNumber::Read(totalSizeText, wholeTotalSize);
    // Made only for a total that is no whole number.
    std::optional<OXANumber> totalSize;
    if (!wholeTotal) {
        totalSize.emplace(kTotalSizePrecision, 0);
        *totalSize = totalSizeText.GetString();
        // Continuation state that is no number would lift the cap.
        if (totalSize->IsNull()) {
            return Refuse(info_i, kOXAStatusInvalidParameterValue,
                          "The loop tag requires a valid number for its totalSize parameter.",
                          "Make sure that the totalSize parameter, when given, is a whole number of bytes.");
        }
    }
    const RawBody body(info_i);
    const OXAUInt32 bodyLength = body.length;
    // The new total as the continuation tag writes it.
    char totalSizeBytes[OXANumber::kTextRoom];
    int totalSizeLength;
    bool tooMuchData;
    if (wholeTotal) {
        wholeTotalSize += WholeNumber(bodyLength);
        tooMuchData = wholeTotalSize > WholeNumber(kLoopMaxBodyBytes);
        totalSizeLength = wholeTotalSize.WriteText(totalSizeBytes);
    } else {
        *totalSize += OXANumber(static_cast<unsigned int>(bodyLength));
        tooMuchData = *totalSize > OXANumber(kLoopMaxBodySize);
        totalSizeLength = totalSize->WriteText(totalSizeBytes);
    }
    if (tooMuchData) {
        OXANumber megabytes(kLoopMaxBodySize);
        megabytes /= OXANumber(kBytesPerMegabyte);
        OXAString suggestion("Make sure that the loop cannot return more than ");
        suggestion << megabytes.GetStringRepresentation() << " megabytes of data.";
        OXAGlueSetErrorInformation(info_i, "The loop returned more than the allowed amount of data.", suggestion);
        return kLoopStatusTooMuchData;
    }

    const ParameterText& indexName = parameters.Get(LoopParameters::kIndexNameName);
    const ParameterText& first = parameters.Get(LoopParameters::kFirstName);
    if (first.IsFound()) {
        const ParameterText& iteration = parameters.Get(LoopParameters::kIterationName);
        const ParameterText& last = parameters.Get(LoopParameters::kLastName);
        if (!last.IsFound()) {
            // The glue's reading, which fails again and records the error texts.
            OXAString missing;
            OXAGlueGetRequiredTagParameter(info_i, kLoopParameter_Last, 0, missing);
            return kOXAStatusMissingRequiredParameter;
        }
        const ParameterText& step = parameters.Get(LoopParameters::kStepName);
        const NumericTexts texts{first, iteration, last, step};
        const LoopCall call{info_i, body, indexName, wholeTotal ? OXAGlueGetJoinableTagBlock(info_i) : nullptr,
                            wholeTotalSize.GetValue(), totalSizeBytes, static_cast<OXAUInt32>(totalSizeLength)};
        NumericState<WholeNumber> whole;
        if (ReadNumbers(texts, whole))
            return RunNumbers(call, whole, output_io);
        NumericState<OXANumber> general;
        ReadNumbers(texts, general);
        return RunNumbers(call, general, output_io);
    }

    const OXALoopBodyProcessor processor(body.text, body.length, indexName.GetText(), indexName.GetLength());

    OXAString item;
    if (OXAGlueGetTagParameter(info_i, kLoopParameter_Item, 0, item, OXAString())) {
        for (unsigned int k = 1; true; ++k) {
            processor.AppendLoopInstance(item, output_io);
            if (!OXAGlueGetTagParameter(info_i, kLoopParameter_Item, k, item, OXAString()))
                break;
        }
        return kOXAStatusSuccess;
    }

    OXAString itemList;
    if (OXAGlueGetTagParameter(info_i, kLoopParameter_ItemList, 0, itemList, OXAString())) {
        OXAString delimiter;
        OXAGlueGetTagParameter(info_i, kLoopParameter_ListDelimiter, 0, delimiter, OXAString(","));
        OXAStringUtility::UnescapeString(delimiter, false);
        const OXATokenizedString items(itemList, delimiter);
        for (OXAUInt32 index = 0; index < items.GetTokenCount(); ++index)
            processor.AppendLoopInstance(items[index], output_io);
        return kOXAStatusSuccess;
    }

    return Refuse(info_i, kOXAStatusMissingRequiredParameter, "No valid parameters were provided for this loop.",
                  "Make sure that the loop has tag parameters provided.");
}
