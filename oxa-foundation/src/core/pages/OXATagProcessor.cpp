#include "OXATagProcessor.h"

#include "OXACore.h"
#include "OXADebug.h"
#include "OXADomainPreferences.h"
#include "OXAErrorPageProcessor.h"
#include "OXAFileStream.h"
#include "OXAModuleAPI.h"
#include "OXAPreferences.h"
#include "OXAPreferencesBaseObject.h"
#include "OXARegionPreferences.h"
#include "OXAStringStream.h"
#include "OXAStringUtility.h"
#include "OXATagProcessingInfo.h"
#include "OXAWebPageProcessor.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const OXATag OXATagProcessor::kOXAAbortTag("oxaAbort");
const OXATag OXATagProcessor::kOXADebugTag("oxaDebug");
const OXATag OXATagProcessor::kOXADoNotProcessTag("oxaDoNotProcess");
const OXATag OXATagProcessor::kOXAGetErrorParameterTag("oxaGetErrorParameter");
const OXATag OXATagProcessor::kOXAStopTag("oxaStop");

namespace {

// The bits of a token type that tell a start tag from everything else.
constexpr OXAUInt8 kTagOrClosingBits = 0x22;

const char kSyntaxErrorExplanation[] = "The code being processed had a syntactical error.";
const char kSyntaxErrorCorrectiveAction[] = "Check the code for spelling errors or misplaced text.";
const char kInfiniteLoopExplanation[] = "The code being processed led to an infinite loop condition.";
const char kInfiniteLoopCorrectiveAction[] =
    "Check the page for OXA tags such as &lt;oxaIncludeFile&gt; and &lt;oxaGet&gt; that can lead to infinite "
    "loop conditions.  One example is &lt;oxaIncludeFile&gt; including a file that then includes itself.";
const char kIncludeNestingExplanation[] = "The files included into one another nest deeper than allowed.";
const char kOutputLimitExplanation[] = "The tags of the page produced more output than allowed.";
const char kOutputLimitCorrectiveAction[] =
    "Check the page for loops over huge ranges and for tags that repeat without end, or raise "
    "OXA_MAX_PAGE_OUTPUT_MB.";
const char kStopTagText[] = "<oxaStop>";

// Debug trace pieces.
const char kIndent[] = "<td width=\"16\">&nbsp;&nbsp;&nbsp;&nbsp;</td>";
const char kRowStart[] = "\r\n<tr>";
const char kRowEnd[] = "</td></tr>";
const char kCodeRowEnd[] = "</code></td></tr>";

constexpr OXAUInt32 kLongestDisplayedResult = 511;

// One tag being carried out inside the others, for as long as it lives.
class NestingLevel
{
public:
    explicit NestingLevel(OXAUInt32& depth_io) : myDepth(depth_io) { ++myDepth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    ~NestingLevel() { --myDepth; }

    bool TooDeep() const { return myDepth > OXATagProcessor::kMaximumNesting; }

private:
    OXAUInt32& myDepth;
};

// Marks the processor's call record in use for as long as a call holds it.
class CallRecordLease
{
public:
    explicit CallRecordLease(bool& inUse_i) : myInUse(inUse_i) { myInUse = true; }
    CallRecordLease(const CallRecordLease&) = delete;
    CallRecordLease& operator=(const CallRecordLease&) = delete;
    ~CallRecordLease() { myInUse = false; }

private:
    bool& myInUse;
};

// Byte classes, looked up once per byte while tags are read.
constexpr OXAUInt8 kWhitespaceClass = 1;
constexpr OXAUInt8 kLetterClass = 2;
constexpr OXAUInt8 kDigitClass = 4;
constexpr OXAUInt8 kHyphenClass = 8;

struct ByteClasses
{
    OXAUInt8 of[256] = {};
    constexpr ByteClasses()
    {
        of[static_cast<unsigned char>(' ')] = kWhitespaceClass;
        of[static_cast<unsigned char>('\t')] = kWhitespaceClass;
        of[static_cast<unsigned char>('\n')] = kWhitespaceClass;
        of[static_cast<unsigned char>('\r')] = kWhitespaceClass;
        for (int c = 'A'; c <= 'Z'; ++c)
            of[c] = of[c + ('a' - 'A')] = kLetterClass;
        for (int c = '0'; c <= '9'; ++c)
            of[c] = kDigitClass;
        of[static_cast<unsigned char>('-')] = kHyphenClass;
    }
};
constexpr ByteClasses kByteClasses;

bool IsOfClass(char c_i, OXAUInt8 classes_i)
{
    return (kByteClasses.of[static_cast<unsigned char>(c_i)] & classes_i) != 0;
}

bool IsWhitespace(char c_i)
{
    return IsOfClass(c_i, kWhitespaceClass);
}

bool IsLetter(char c_i)
{
    return IsOfClass(c_i, kLetterClass);
}

bool IsDigit(char c_i)
{
    return IsOfClass(c_i, kDigitClass);
}

bool IsAlphanumeric(char c_i)
{
    return IsOfClass(c_i, kLetterClass | kDigitClass | kHyphenClass);
}

OXAString Encoded(const OXAString& text_i)
{
    return OXAStringUtility::GetHTMLEncodedString(text_i);
}

OXAString Bracketed(const OXAString& name_i)
{
    return OXAString("<") + name_i + ">";
}

// A row of the trace that shows a text in code type, indented once.
OXAString NameRow(const OXAString& text_i)
{
    return OXAString(kRowStart) + kIndent + "<td colspan=\"2\"><code>" + Encoded(text_i) + kCodeRowEnd;
}

OXAString IndentedRow(const char* content_i)
{
    return OXAString(kRowStart) + kIndent + "<td colspan=\"2\">" + content_i + kRowEnd;
}

// The end of a value enclosed by delimiter_i at position_i, or 0.
OXAUInt32 DelimitedValueEnd(const char* buffer_i, OXAUInt32 position_i, char delimiter_i)
{
    OXAUInt32 p = position_i + 1;
    while (buffer_i[p] != delimiter_i) {
        if (buffer_i[p] == '\0')
            return 0;
        ++p;
    }
    return p + 1;
}

// Whether the text holds a "<". A value in its string object is tested
// whole, its inline bytes being readable whatever its length: most outputs
// are short, and a call of memchr would cost more than the test.
[[gnu::always_inline]] inline bool HoldsLess(const OXAString& text_i)
{
    const char* const bytes = text_i.GetCStringAccess();
    const OXAUInt32 length = text_i.GetLength();
#if defined(__SSE2__)
    static_assert(OXAStringRepresentation::kInlineCapacity == 32, "two blocks hold an inline value");
    if (text_i.IsValueInline()) {
        const __m128i less = _mm_set1_epi8('<');
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
        const OXAUInt32 found = static_cast<OXAUInt32>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, less))) |
                                static_cast<OXAUInt32>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, less))) << 16;
        // An inline value is shorter than its capacity: the shift stays within the word.
        return (found & ((OXAUInt32(1) << length) - 1)) != 0;
    }
#endif
    return std::memchr(bytes, '<', length) != nullptr;
}

OXATag MakeName(const char* bytes_i, OXAUInt32 length_i, const OXATag*)
{
    return OXATag(OXAString(bytes_i, length_i));
}

// A parameter name is wanted only as its case-insensitive identifier.
OXAUInt32 MakeName(const char* bytes_i, OXAUInt32 length_i, const OXAUInt32*)
{
    return OXAStringID::CalculateID(bytes_i, length_i, kOXAIgnoreCase);
}

} // namespace

template <class Name>
const Name& OXATagProcessor::NameCache<Name>::Get(const char* bytes_i, OXAUInt32 length_i)
{
    // A page's names mostly differ in length or first byte: those decide
    // before the bytes are compared.
    const auto same = [bytes_i, length_i](const std::pair<std::string, Name>& entry_i) {
        const std::string& name = entry_i.first;
        if (name.size() != length_i)
            return false;
        if (length_i == 0)
            return true;
        if (name[0] != bytes_i[0])
            return false;
        const char* const mine = name.data();
        for (OXAUInt32 index = 1; index < length_i; ++index)
            if (mine[index] != bytes_i[index])
                return false;
        return true;
    };
    // The entry last found for names alike in length and outer bytes is
    // tried first: a page's names repeat far more often than they collide.
    const Entry*& recent = myRecent[length_i == 0 ? 0
                                                  : (length_i * 7 + static_cast<unsigned char>(bytes_i[0]) * 3 +
                                                     static_cast<unsigned char>(bytes_i[length_i - 1])) %
                                                        kRecentSlots];
    if (recent != nullptr && same(*recent))
        return recent->second;
    for (std::size_t index = 0; index < myInPlaceCount; ++index)
        if (same(myInPlace[index].entry)) {
            recent = &myInPlace[index].entry;
            return recent->second;
        }
    for (const auto& entry : myMore)
        if (same(entry)) {
            recent = &entry;
            return recent->second;
        }
    Name name = MakeName(bytes_i, length_i, static_cast<const Name*>(nullptr));
    if (myInPlaceCount < kInPlaceNames) {
        Entry* entry = new (&myInPlace[myInPlaceCount].entry) Entry(std::string(bytes_i, length_i), name);
        ++myInPlaceCount;
        recent = entry;
        return entry->second;
    }
    if (myInPlaceCount + myMore.size() >= kMaximumCachedNames) {
        if (myUncached)
            *myUncached = name;
        else
            myUncached = std::make_unique<Name>(name);
        return *myUncached;
    }
    myMore.emplace_back(std::string(bytes_i, length_i), name);
    recent = &myMore.back();
    return recent->second;
}

inline OXATagProcessor::BuiltIn OXATagProcessor::BuiltInOf(const OXATag& tag_i)
{
    if (tag_i == kOXAStopTag)
        return BuiltIn::kStop;
    if (tag_i == kOXAAbortTag)
        return BuiltIn::kAbort;
    if (tag_i == kOXADoNotProcessTag)
        return BuiltIn::kDoNotProcess;
    if (tag_i == kOXAGetErrorParameterTag)
        return BuiltIn::kGetErrorParameter;
    if (tag_i == kOXADebugTag)
        return BuiltIn::kDebug;
    return BuiltIn::kNone;
}

OXATagProcessor::OXATagProcessor(OXACore& core_i, OXATagDispatcher& dispatcher_i,
                                 OXAWebPageProcessor& webPageProcessor_i, OXAPreferences& preferences_i,
                                 OXADomainPreferences& domain_i, OXARegionPreferences& region_i)
    : OXATagTokenizer(false), myCore(core_i), myWebPageProcessor(webPageProcessor_i), myPreferences(preferences_i),
      myDomainPreferences(domain_i), myRegionPreferences(region_i), myDispatcher(dispatcher_i),
      myCallRecord(core_i, webPageProcessor_i, domain_i, region_i)
{
    // The levels are looked up once per change of any preference, not per
    // page (a tree that goes away counts as a change).
    struct TagUseLevel
    {
        const OXAPreferences* preferences = nullptr;
        OXAUInt64 changeCount = 0;
        bool logged = false;
    };
    thread_local TagUseLevel level;
    const OXAUInt64 changeCount = OXAPreferencesBaseObject::GetChangeCount();
    if (level.preferences != &myPreferences || level.changeCount != changeCount) {
        level.logged = myPreferences.GetLoggingLevels().Contains("TagUse", kOXAIgnoreCase);
        level.preferences = &myPreferences;
        level.changeCount = changeCount;
    }
    myLogTagUse = level.logged;
    myIncludeNestingLimit = core_i.GetIncludeNestingBound();
    myOutputLimit = core_i.GetPageOutputBound();
    myOutputRoom = myOutputLimit;
    // A token stays a range of the page (or of a tag's output) until it is
    // carried out or joined into a tag: text, closing tags and the tags of a
    // body kept as written are never copied on their own.
    myTextsAsRanges = true;
}

OXATagProcessor::~OXATagProcessor() = default;

// Passes --------------------------------------------------------------------------

OXAString OXATagProcessor::Process(const OXADataStream& stream_i, const bool& startWithErrorPage_i,
                                   unsigned int options_i, unsigned int* resultFlags_o)
{
    if (resultFlags_o)
        *resultFlags_o = 0;
    OXAUInt32 pass = 0;
    if (startWithErrorPage_i) {
        pass = 1;
        mySwitchToErrorPage = false;
    }
    EmptyTokenList();
    // An HTML tag matters only when it may embed an engine tag, or when a
    // malformed one is to be reported: the others can stay in the text.
    myFoldPlainHTMLTags = !myRegionPreferences.IsDebuggingEmbeddedOXATags();
    OXAString output;
    for (;;) {
        myProcessingCanContinue = true;
        myAbortToken = nullptr;
        // Each pass (the page, an error page) has the whole bound.
        myOutputTotal = 0;
        myOutputRoom = myOutputLimit;
        TokenizePassSource(pass, stream_i);
        if (pass >= kMaximumPasses) {
            EmptyTokenList();
            break;
        }
        ++pass;
        if (myFirstTokenInList)
            ProcessTokenList(myFirstTokenInList, myLastTokenInList, options_i);
        if (myAborted) {
            // The page ends at the abort point.
            if (myAbortToken)
                JoinTokens(myAbortToken, output);
            else
                EmptyTokenList();
            break;
        }
        if (!mySwitchToErrorPage) {
            JoinTokens(myLastTokenInList, output);
            break;
        }
        EmptyTokenList();
        mySwitchToErrorPage = false;
    }
    if (output.IsEmpty())
        output = "\r\n";
    return output;
}

void OXATagProcessor::JoinTokens(const TokenListEntry* last_i, OXAString& output_o)
{
    // One token with a string of its own (a page without tags, as read): that
    // string, shared; room in front is made only if a header block goes there.
    if (myFirstTokenInList == last_i && last_i != nullptr && last_i->textRange == nullptr) {
        output_o = last_i->token.text;
        EmptyTokenList();
        return;
    }
    // One copy of the page, with room for the header block that the web page
    // processor puts in front of it.
    EmptyTokenListJoining(last_i, kOutputHeadroom, output_o);
}

bool OXATagProcessor::TokenizePassSource(OXAUInt32 pass_i, const OXADataStream& page_i)
{
    if (pass_i == 0) {
        if (myPageImage)
            OXATagTokenizer::Process(page_i, *myPageImage);
        else
            OXATagTokenizer::Process(page_i);
        return true;
    }
    if (pass_i == 1 && myRegionPreferences.UseCustomErrorPage()) {
        // No page named: there is nothing to map, so the template serves.
        const OXAString scriptName = myRegionPreferences.GetCustomErrorPageFullScriptName();
        if (scriptName.IsNotEmpty()) {
            const OXAFileSpecification page(myWebPageProcessor.MapURLToOSSpecificPhysicalPath(scriptName));
            if (page.Exists()) {
                const OXAFileStream stream(page, kErrorPageBufferSize);
                OXATagTokenizer::Process(stream);
                return true;
            }
        }
    }
    if (pass_i == 1 || pass_i == 2) {
        const OXAStringStream stream(OXAErrorPageProcessor::GetDefaultErrorPage(myErrorData.status));
        OXATagTokenizer::Process(stream);
        return true;
    }
    return false;
}

void OXATagProcessor::SaveErrorData(const OXAAPI_Status& status_i, const OXAString& explanation_i,
                                    const OXAString& correctiveAction_i, const OXAString& tagName_i,
                                    const OXAString& completeTag_i, const OXAString& context_i)
{
    myErrorData.status = status_i;
    myErrorData.type = OXAErrorPageProcessor::GetErrorString(status_i);
    myErrorData.explanation = explanation_i;
    myErrorData.correctiveAction = correctiveAction_i;
    myErrorData.tagName = tagName_i;
    // The page may show both: secrets in them never are.
    myErrorData.completeTag = OXAStringUtility::GetTextWithSecretsHidden(completeTag_i);
    myErrorData.completeTag.ReplaceAll('\x01', OXAString('"'));
    myErrorData.context = OXAStringUtility::GetTextWithSecretsHidden(context_i);
    myErrorData.context.ReplaceAll('\x01', OXAString('"'));
    mySwitchToErrorPage = true;
}

// The walk ----------------------------------------------------------------------------

namespace {

// Fatal; out of line, so that the walk keeps nothing around it.
[[gnu::cold, gnu::noinline]] void ReportMissingEnd(bool first_i, bool last_i)
{
    OXA_ASSERT_STATE_TEXT(first_i, "firstToken_i");
    OXA_ASSERT_STATE_TEXT(last_i, "lastToken_i");
}

} // namespace

void OXATagProcessor::ProcessTokenList(TokenListEntry* first_i, TokenListEntry* last_i, unsigned int options_i)
{
    if (first_i == nullptr || last_i == nullptr) [[unlikely]] {
        ReportMissingEnd(first_i != nullptr, last_i != nullptr);
        return;
    }
    // Text in front of the first start tag is only passed (nothing sets the
    // flags meanwhile): a body without tags, such as a variable's value, is
    // done here without the walk, and the walk of one with tags is the last
    // step.
    TokenListEntry* start = first_i;
    if (!mySwitchToErrorPage && !myAborted) [[likely]] {
        TokenListEntry* const stop = last_i->nextEntry;
        while ((start->token.type & kTagOrClosingBits) != kHTMLTagToken) {
            start = start->nextEntry;
            if (!start || start == stop)
                return;
        }
    }
    WalkTokenList(start, last_i, options_i);
}

void OXATagProcessor::WalkTokenList(TokenListEntry* first_i, TokenListEntry* last_i, unsigned int options_i)
{
    // The entry after the range stays in place whatever happens inside it.
    TokenListEntry* const stop = last_i->nextEntry;
    TokenListEntry* last = last_i;
    TokenListEntry* token = first_i;
    OXAUInt32 repetitions = 0;
    // What the short way asks of the processor besides the trace and a stop:
    // at every tag of this walk as at its start (the log is set once, and a
    // call's record and nesting are given back before the walk goes on).
    const bool shortWayOpen = !myLogTagUse && !myCallRecordInUse && myNestingDepth < kMaximumNesting;
    // Only a tag changes the flags or the list: the tokens up to the next
    // start tag are passed without looking at them again. The list's end is
    // met only as stop (null when the range ends the list).
    const auto passRun = [stop](TokenListEntry* token_i) {
        do
            token_i = token_i->nextEntry;
        while (token_i != stop && (token_i->token.type & kTagOrClosingBits) != kHTMLTagToken);
        return token_i;
    };
    while (token && token != stop && !mySwitchToErrorPage) {
        if (repetitions >= kMaximumRepetitions) {
            FireInfiniteLoopGuard(token);
            repetitions = 0;
            token = token->nextEntry;
            continue;
        }
        const OXAUInt8 type = token->token.type;
        // A start tag, paired or not, of either kind has the tag bit and not
        // the closing one: text, a consumed tag or a closing tag is only passed.
        static_assert((kHTMLTagToken & kTagOrClosingBits) == kHTMLTagToken &&
                      (kPairedHTMLTagToken & kTagOrClosingBits) == kHTMLTagToken &&
                      (kOXATagToken & kTagOrClosingBits) == kHTMLTagToken &&
                      (kPairedOXATagToken & kTagOrClosingBits) == kHTMLTagToken &&
                      (kHTMLClosingTagToken & kTagOrClosingBits) != kHTMLTagToken &&
                      (kOXAClosingTagToken & kTagOrClosingBits) != kHTMLTagToken &&
                      (kTextToken & kTagOrClosingBits) != kHTMLTagToken &&
                      (kConsumedToken & kTagOrClosingBits) != kHTMLTagToken);
        if ((type & kTagOrClosingBits) != kHTMLTagToken) {
            if (myAborted) [[unlikely]] {
                if (!myAbortToken)
                    myAbortToken = token;
                return;
            }
            repetitions = 0;
            token = passRun(token);
            continue;
        }
        // Start tags, one after the other while each output is passed at once.
        for (;;) {
            ++repetitions;
            bool done = true;
            bool resetCounter = true;
            // Handed over apart, so that the walk's own stays in a register.
            TokenListEntry* current = token;
            switch (token->token.type) {
            case kHTMLTagToken:
            case kPairedHTMLTagToken:
                resetCounter = ProcessHTMLStartTag(current);
                break;
            case kOXATagToken:
            case kPairedOXATagToken:
                ProcessStartTag(current, last, options_i, shortWayOpen, done, resetCounter);
                break;
            default:
                break;
            }
            token = current;
            if (done) {
                if (resetCounter)
                    repetitions = 0;
                if (myAborted) {
                    if (!myAbortToken)
                        myAbortToken = token;
                    return;
                }
                token = token->nextEntry;
                break;
            }
            // An output without a tag is one text token, and a tag without
            // output a consumed one: looking at it again would only pass it
            // (unless that look is the one the guard fires at).
            const OXAUInt8 outputType = token->token.type;
            if ((outputType != kTextToken && outputType != kConsumedToken) || repetitions >= kMaximumRepetitions ||
                mySwitchToErrorPage)
                break;
            // Not aborted either: a tag that aborts is done.
            repetitions = 0;
            token = passRun(token);
            // A start tag, looked at at once: the flags and the count were
            // just tested.
            if (token == stop)
                return;
        }
    }
}

bool OXATagProcessor::ProcessHTMLStartTag(TokenListEntry* token_i)
{
    MakeTextOwned(token_i);
    OXAString& text = token_i->token.text;
    const char* buffer = text.GetCStringAccess();
    OXA_ASSERT_STATE_TEXT(buffer[0] == '<', "sequence[0] == kHTMLTagFirstCharacter");
    const OXAUInt32 nameEnd = ProcessHTMLTagName(buffer, 1);
    OXA_ASSERT_STATE_TEXT(nameEnd > 1, "htmlTagName.IsNotEmpty()");
    const OXAString name = text.GetSubstring(1, nameEnd - 1);
    if (ProcessHTMLTag(token_i, text, buffer, 0) != 0)
        return true;
    if (myRegionPreferences.DebugEmbeddedOXATags()) {
        SaveErrorData(kOXAStatusInvalidFormat, kSyntaxErrorExplanation, kSyntaxErrorCorrectiveAction, name, text,
                      OXAString());
        return false;
    }
    return true;
}

inline void OXATagProcessor::ProcessStartTag(TokenListEntry*& token_io, TokenListEntry*& last_io,
                                             unsigned int options_i, bool shortWayOpen_i, bool& done_o,
                                             bool& resetCounter_o)
{
    TokenListEntry* const token = token_io;
    const StartTagReading* const reading = token->reading;
    // Most tags are read with the page image and are a module's, with no
    // trace, stop, log, bound or call under way in their way: those are
    // looked up here, where the general way would look them up, and carried
    // out the short way. Only a body changes any of that before the call.
    if (reading != nullptr && static_cast<BuiltIn>(reading->kind) == BuiltIn::kNone && !myDebugMode &&
        myProcessingCanContinue && shortWayOpen_i) [[likely]] {
        OXATagDispatcher::Registration registration;
        const bool registered = FindTag(reading->tag, registration);
        const OXAUInt32 options = registration.options;
        const bool paired = token->token.type == kPairedOXATagToken;
        if (registered &&
            (options & (paired ? kOXATagOptionProhibitClosingTag | kOXATagOptionUnprocessedBody
                               : kOXATagOptionRequireClosingTag)) == 0 &&
            ((options & kOXATagOptionIncludesText) == 0 || token->includeDepth < myIncludeNestingLimit)) [[likely]] {
            CarryOutReadTag(token_io, last_io, options_i, done_o, *reading, registration, paired);
            return;
        }
        ProcessStartTagGenerally(token_io, last_io, options_i, done_o, resetCounter_o, &registration, registered);
        return;
    }
    ProcessStartTagGenerally(token_io, last_io, options_i, done_o, resetCounter_o, nullptr, false);
}

inline void OXATagProcessor::CarryOutReadTag(TokenListEntry*& token_io, TokenListEntry*& last_io,
                                             unsigned int options_i, bool& done_o, const StartTagReading& reading_i,
                                             const OXATagDispatcher::Registration& registration_i, bool paired_i)
{
    // The general way's steps for such a tag, with what it would find
    // there known already.
    TokenListEntry* const token = token_io;
    const NestingLevel level(myNestingDepth);
    OXAUInt32 closingLength = 0;
    if (paired_i) {
        if (!TakeBody(token, last_io, options_i, true, closingLength))
            return;
        // The body may have stopped the page or started the trace (its
        // calls have given the record back).
        if (myDebugMode || !myProcessingCanContinue) [[unlikely]] {
            CallReadTagGenerally(token, reading_i, registration_i, paired_i, closingLength);
            FinishStartTag(token_io, last_io, done_o);
            return;
        }
    }

    // CarryOut's way.
    OXATagProcessingInfo& info = myCallRecord;
    {
        const CallRecordLease lease(myCallRecordInUse);
        OXAString& output = token->token.text;
        HandOverTagText(info, token, output);
        // Neither the trace nor the log is on here: steps may join.
        info.ResetRareFields();
        info.ResetFieldsFor(1, reading_i.nameLength, &reading_i.tag, reading_i.entries, reading_i.parameterCount,
                            true, myOutputRoom);
        if (paired_i)
            FindBody(info, reading_i.end, closingLength ? closingLength : reading_i.nameLength + 3);
        Dispatch(info, registration_i, reading_i.tag, token, output);
    }
    FinishStartTag(token_io, last_io, done_o);
}

void OXATagProcessor::CallReadTagGenerally(TokenListEntry* token_i, const StartTagReading& reading_i,
                                           const OXATagDispatcher::Registration& registration_i, bool paired_i,
                                           OXAUInt32 closingLength_i)
{
    myClosingTagLength = closingLength_i;
    myFoundToken = token_i;
    myFoundTag = &reading_i.tag;
    myFoundBuiltIn = BuiltIn::kNone;
    myFoundRegistered = true;
    myFoundRegistration = registration_i;
    Call(CallSource{token_i, 1, reading_i.nameLength, reading_i.end, paired_i, nullptr, &reading_i},
         token_i->token.text);
    myFoundToken = nullptr;
    myFoundTag = nullptr;
}

inline bool OXATagProcessor::TakeBody(TokenListEntry* token_i, TokenListEntry*& last_io, unsigned int options_i,
                                      bool processBody_i, OXAUInt32& closingLength_o)
{
    TokenListEntry* const end = token_i->typeSpecificData.startTag.associatedEndTagToken;
    OXA_ASSERT_STATE_TEXT(end != nullptr, "currentToken->token.typeSpecificData.startTag.associatedEndTagToken");
    // A closing tag may hold blanks before its ">".
    closingLength_o = end == token_i ? 0 : GetTextLength(end);
    if (processBody_i) {
        OXA_ASSERT_STATE_TEXT(end->previousEntry != nullptr,
                              "currentToken->token.typeSpecificData.startTag.associatedEndTagToken->previousEntry");
        if (end->previousEntry != token_i)
            ProcessTokenList(token_i->nextEntry, end->previousEntry, options_i);
        if (myAborted) {
            // The body ended the page: this tag is never carried out.
            ConsumeToken(token_i);
            return false;
        }
    }
    JoinPairedTag(token_i, last_io);
    return true;
}

inline void OXATagProcessor::FindBody(OXATagProcessingInfo& info_io, OXAUInt32 bodyOffset_i,
                                      OXAUInt32 closingLength_i)
{
    // The body lies between the start tag and the closing tag, its blanks
    // at either end left out.
    const OXAUInt32 length = info_io.GetTagLength();
    OXAUInt32 start = bodyOffset_i;
    OXAUInt32 end = length >= closingLength_i ? length - closingLength_i : start;
    if (end < start)
        end = start;
    const char* buffer = info_io.GetTagBytes();
    while (start < end && IsWhitespace(buffer[start]))
        ++start;
    while (end > start && IsWhitespace(buffer[end - 1]))
        --end;
    info_io.myTagBodyOffset = start;
    info_io.myTagBodyLength = end - start;
}

inline void OXATagProcessor::FinishStartTag(TokenListEntry*& token_io, TokenListEntry*& last_io, bool& done_o)
{
    if (myAborted)
        return;
    TokenListEntry* const token = token_io;
    if (token->token.type != kConsumedToken) {
        // The output is walked from its first token, at this same position.
        if (!BecomesText(token)) {
            // No output: consumed, as Retokenize would leave it.
            if (token->token.text.IsEmpty() && token->textRange == nullptr) {
                token->reading = nullptr;
                token->token.type = kConsumedToken;
            } else {
                Retokenize(token_io, last_io);
            }
        }
        done_o = false;
    }
}

void OXATagProcessor::ProcessStartTagGenerally(TokenListEntry*& token_io, TokenListEntry*& last_io,
                                               unsigned int options_i, bool& done_o, bool& resetCounter_o,
                                               const OXATagDispatcher::Registration* registration_i,
                                               bool registered_i)
{
    TokenListEntry* const token = token_io;
    const NestingLevel level(myNestingDepth);
    const bool paired = token->token.type == kPairedOXATagToken;
    // A tag of the page image was read when the image was made; the reading
    // stays with the image the list keeps while the body is processed.
    const StartTagReading* const reading = token->reading;
    // Rarely made: an optional's storage would be cleared at every tag.
    std::unique_ptr<OXATag> uncached;
    const OXATag* named = nullptr;
    if (reading != nullptr) {
        named = &reading->tag;
    } else {
        // Read in place: a paired tag gets its text of its own when it is joined.
        const char* buffer = GetTextBytes(token);
        const OXAUInt32 nameEnd = ProcessOXATagName(buffer, 1);
        OXA_ASSERT_STATE_TEXT(nameEnd > 4, "oxaTagName.GetLength() > 3");
        // Cached names stay where they are while the body is processed; only a
        // name past the cache is overwritten by the next one, so it is copied.
        named = &myTagNames.Get(buffer + 1, nameEnd - 1);
        if (myTagNames.IsUncached(*named)) [[unlikely]]
            named = CopyUncachedName(*named, uncached);
    }
    const OXATag& tag = *named;
    if (myDebugMode) [[unlikely]]
        AddFoundTagRow(tag);
    if (level.TooDeep()) [[unlikely]] {
        RefuseDeepTag(token, tag);
        resetCounter_o = false;
        return;
    }

    OXATagDispatcher::Registration registration;
    bool registered = registered_i;
    if (registration_i != nullptr)
        registration = *registration_i;
    else
        registered = FindTag(tag, registration);
    if (!registered)
        registration.options = 0;
    // Decided once for a tag the image has read.
    const BuiltIn builtIn = reading != nullptr ? static_cast<BuiltIn>(reading->kind) : BuiltInOf(tag);
    if ((!registered && builtIn == BuiltIn::kNone) || !myProcessingCanContinue) [[unlikely]] {
        LeaveUnprocessed(token, paired, last_io);
        return;
    }

    OXAUInt32 closingLength = 0;
    if (paired &&
        !TakeBody(token, last_io, options_i,
                  !(registration.options & kOXATagOptionUnprocessedBody) && builtIn != BuiltIn::kDoNotProcess,
                  closingLength))
        return;
    // The tag is read from a string of its own, ended by a NUL as the reading
    // needs (a value left open must not read on into the page), made in room
    // the processor keeps: the tag's text is replaced by its output, and the
    // room is free again for the next tag. A tag the image has read already
    // is read by the call where it is.
    if (token->textRange != nullptr && reading == nullptr) {
        myTagTextRoom.Assign(token->textRange, token->textRangeLength);
        token->token.text = myTagTextRoom;
        token->textRange = nullptr;
        token->textRangeLength = 0;
    }

    // Read by CallOXATag for this tag only (its embedded tags have no body).
    myClosingTagLength = closingLength;
    myFoundToken = token;
    myFoundTag = &tag;
    myFoundBuiltIn = builtIn;
    myFoundRegistered = registered;
    myFoundRegistration = registration;
    OXAUInt32 tagEnd;
    if (reading != nullptr) {
        // Read as ProcessOXATag would read it, the text being the same.
        Call(CallSource{token, 1, reading->nameLength, reading->end, paired, nullptr, reading}, token->token.text);
        tagEnd = reading->end;
    } else {
        const char* tagBuffer = token->token.text.GetCStringAccess();
        tagEnd = ProcessOXATag(token, token->token.text, tagBuffer, 0, paired);
    }
    myFoundToken = nullptr;
    myFoundTag = nullptr;
    if (tagEnd == 0) [[unlikely]] {
        RefuseUnreadableTag(token, tag);
        resetCounter_o = false;
        return;
    }
    FinishStartTag(token_io, last_io, done_o);
}

inline bool OXATagProcessor::BecomesText(TokenListEntry* token_i)
{
    // An output without a "<" is one text token, as Retokenize would make
    // it: the carried-out tag's entry itself, its pairing with itself (or
    // none) dropped. Anything else is left to Retokenize.
    const OXAString& output = token_i->token.text;
    TokenListEntry* const partner = token_i->typeSpecificData.startTag.associatedEndTagToken;
    if (token_i->textRange != nullptr || output.IsEmpty() || (partner != nullptr && partner != token_i) ||
        HoldsLess(output))
        return false;
    token_i->reading = nullptr;
    token_i->token.type = kTextToken;
    token_i->typeSpecificData.startTag.associatedEndTagToken = nullptr;
    return true;
}

const OXATag* OXATagProcessor::CopyUncachedName(const OXATag& name_i, std::unique_ptr<OXATag>& copy_o)
{
    copy_o = std::make_unique<OXATag>(name_i);
    return copy_o.get();
}

void OXATagProcessor::RefuseDeepTag(TokenListEntry* token_i, const OXATag& tag_i)
{
    MakeTextOwned(token_i);
    SaveErrorData(kOXAStatusInvalidFormat, kSyntaxErrorExplanation, kSyntaxErrorCorrectiveAction, tag_i.GetName(),
                  token_i->token.text, OXAString());
}

void OXATagProcessor::LeaveUnprocessed(TokenListEntry* token_i, bool paired_i, TokenListEntry*& last_io)
{
    if (!myRegionPreferences.ShowUnprocessedOXATags()) {
        if (paired_i)
            JoinPairedTag(token_i, last_io);
        ConsumeToken(token_i);
    }
}

void OXATagProcessor::RefuseUnreadableTag(TokenListEntry* token_i, const OXATag& tag_i)
{
    ReportUnreadableTag(token_i->token.text);
    SaveErrorData(kOXAStatusInvalidFormat, kSyntaxErrorExplanation, kSyntaxErrorCorrectiveAction, tag_i.GetName(),
                  token_i->token.text, OXAString());
}

void OXATagProcessor::JoinPairedTag(TokenListEntry* start_i, TokenListEntry*& last_io)
{
    TokenListEntry* const end = start_i->typeSpecificData.startTag.associatedEndTagToken;
    if (!end || end == start_i)
        return;
    if (last_io == end)
        last_io = start_i;
    TokenListEntry* start = start_i;
    ConcatenateTokens(start, end);
    start_i->typeSpecificData.startTag.associatedEndTagToken = start_i;
}

void OXATagProcessor::ConsumeToken(TokenListEntry* token_i)
{
    token_i->token.type = kConsumedToken;
    token_i->token.text.Empty();
    token_i->textRange = nullptr;
    token_i->textRangeLength = 0;
}

void OXATagProcessor::FireInfiniteLoopGuard(TokenListEntry* token_i)
{
    MakeTextOwned(token_i);
    const OXAString& text = token_i->token.text;
    const OXAString shown = OXAStringUtility::GetTextWithSecretsHidden(text);
    OXAString message("Infinite Loop Detected (recursive overflow).  DOMAIN: \"");
    message << myDomainPreferences.GetDomainName() << "\"  URL: \""
            << myWebPageProcessor.GetURLFileSpecificationInFileSystem().GetOperatingSystemPathname()
            << "\"  TAG: \"" << shown << "\"";
    myCore.GetLogFile().AddWarning(message);
    SaveErrorData(kOXAStatusInfiniteLoop, kInfiniteLoopExplanation, kInfiniteLoopCorrectiveAction, OXAString(), text,
                  OXAString());
}

void OXATagProcessor::RefuseDeepInclude(const OXAString& tagText_i, OXAString& output_o)
{
    OXAString message("Include nesting deeper than ");
    message << OXAStringUtility::GetStringRepresentation(myIncludeNestingLimit) << " levels.  DOMAIN: \""
            << myDomainPreferences.GetDomainName() << "\"  URL: \""
            << myWebPageProcessor.GetURLFileSpecificationInFileSystem().GetOperatingSystemPathname()
            << "\"  TAG: \"" << OXAStringUtility::GetTextWithSecretsHidden(tagText_i) << "\"";
    myCore.GetLogFile().AddWarning(message);
    SaveErrorData(kOXAStatusInfiniteLoop, kIncludeNestingExplanation, kInfiniteLoopCorrectiveAction, OXAString(),
                  tagText_i, OXAString());
    output_o = kStopTagText;
}

void OXATagProcessor::ReportUnreadableTag(const OXAString& tagText_i)
{
    // The page and the tag's start, enough to find it (the log keeps it on
    // one line).
    constexpr OXAUInt32 kShownBytes = 80;
    OXAString shown = OXAStringUtility::GetTextWithSecretsHidden(tagText_i);
    if (shown.GetLength() > kShownBytes) {
        shown.TrimRight(shown.GetLength() - kShownBytes);
        shown += "...";
    }
    OXAString message("OXA tag could not be read (a parameter without quotes or a quote left open?).  URL: \"");
    message << myWebPageProcessor.GetURL() << "\"  TAG: \"" << shown << "\"";
    myWebPageProcessor.LogPageProblem(message);
}

void OXATagProcessor::RefuseOutput(const OXAString& tagName_i, const OXAString& tagText_i, OXAString& output_o)
{
    OXAString message("Page output past ");
    message << OXAStringUtility::GetStringRepresentation(myOutputLimit) << " bytes.  DOMAIN: \""
            << myDomainPreferences.GetDomainName() << "\"  URL: \""
            << myWebPageProcessor.GetURLFileSpecificationInFileSystem().GetOperatingSystemPathname()
            << "\"  TAG: \"" << tagName_i << "\"";
    myCore.GetLogFile().AddWarning(message);
    SaveErrorData(kOXAStatusOperationFailed, kOutputLimitExplanation, kOutputLimitCorrectiveAction, tagName_i,
                  tagText_i, OXAString());
    output_o = kStopTagText;
}

// Calling one tag ------------------------------------------------------------------------

void OXATagProcessor::CallOXATag(TokenListEntry* token_i, OXAString& text_io, unsigned int nameOffset_i,
                                 unsigned int nameLength_i, bool hasBody_i, unsigned int bodyOffset_i)
{
    // Only from ProcessOXATag, for this text as it parsed it.
    const CallSource source{token_i, nameOffset_i, nameLength_i, bodyOffset_i, hasBody_i, myParsedSpans,
                            myParsedReading};
    myParsedSpans = nullptr;
    myParsedReading = nullptr;
    Call(source, text_io);
}

inline void OXATagProcessor::Call(const CallSource& source_i, OXAString& text_io)
{
    // The processor's record when free, reset; else one of this call's own.
    if (myCallRecordInUse) [[unlikely]] {
        CallWithOwnRecord(source_i, text_io);
        return;
    }
    myCallRecord.Reset();
    const CallRecordLease lease(myCallRecordInUse);
    CarryOut(myCallRecord, source_i, text_io);
}

void OXATagProcessor::CallWithOwnRecord(CallSource source_i, OXAString& text_io)
{
    // On the heap: calls inside calls may go deep.
    const auto record =
        std::make_unique<OXATagProcessingInfo>(myCore, myWebPageProcessor, myDomainPreferences, myRegionPreferences);
    CarryOut(*record, source_i, text_io);
}

inline void OXATagProcessor::CarryOut(OXATagProcessingInfo& info, const CallSource& source_i, OXAString& text_io)
{
    TokenListEntry* const token_i = source_i.token;
    const OXAUInt32 nameOffset_i = source_i.nameOffset;
    const OXAUInt32 nameLength_i = source_i.nameLength;
    HandOverTagText(info, token_i, text_io);
    OXAString& output = text_io;
    info.myTagNameOffset = nameOffset_i;
    info.myTagNameLength = nameLength_i;
    // The walk has named the tag it found already; only an embedded tag is
    // named here.
    const bool found = token_i == myFoundToken && myFoundTag != nullptr;
    std::unique_ptr<OXATag> uncached;
    const OXATag& tag = found ? *myFoundTag : NameEmbeddedTag(info.GetTagText(), nameOffset_i, nameLength_i, uncached);
    info.NameTag(tag);

    if (source_i.hasBody) {
        // The closing tag ends the text: as the walk found it, else "</" +
        // name + ">".
        const OXAUInt32 closingLength = myClosingTagLength ? myClosingTagLength : nameLength_i + 3;
        myClosingTagLength = 0;
        FindBody(info, source_i.bodyOffset, closingLength);
    }

    // A module tag the walk can carry out on its own: anything else (the
    // built-in tags, the debug trace, a page that stops, a tag that no module
    // serves, a closing tag that must or must not be there, an include too
    // deep) takes the general way.
    const BuiltIn builtIn = found ? myFoundBuiltIn : BuiltInOf(tag);
    if (builtIn != BuiltIn::kNone || myDebugMode || !myProcessingCanContinue) [[unlikely]] {
        CarryOutGenerally(info, source_i, tag, output, nullptr, false);
        return;
    }
    OXATagDispatcher::Registration registration;
    bool registered;
    if (token_i == myFoundToken) {
        registration = myFoundRegistration;
        registered = myFoundRegistered;
    } else {
        registered = FindTag(tag, registration);
        if (!registered)
            registration.options = 0;
    }
    const OXAUInt32 options = registration.options;
    const bool paired = token_i->token.type == kPairedOXATagToken;
    if (!registered ||
        (options & (paired ? kOXATagOptionProhibitClosingTag : kOXATagOptionRequireClosingTag)) != 0 ||
        ((options & kOXATagOptionIncludesText) && token_i->includeDepth >= myIncludeNestingLimit)) [[unlikely]] {
        CarryOutGenerally(info, source_i, tag, output, &registration, registered);
        return;
    }
    if (myLogTagUse) [[unlikely]]
        LogTagUse(tag);
    if (source_i.reading != nullptr)
        info.myTagParameterList.Share(source_i.reading->entries, source_i.reading->parameterCount);
    else
        CollectParameters(info, nameOffset_i + nameLength_i, source_i.spans, nullptr);
    AllowJoinedSteps(info);
    Dispatch(info, registration, tag, token_i, output);
}

inline void OXATagProcessor::HandOverTagText(OXATagProcessingInfo& info, TokenListEntry* token_i, OXAString& text_io)
{
    // The call reads the tag's text from the record, and the string the text
    // came from, left empty, takes the output as the module hands it over:
    // neither is copied on the way.
    if (token_i->textRange != nullptr && &text_io == &token_i->token.text) {
        // Still a range of the page, read from the image already: the call
        // reads it where it is, the list keeping the page until its pass
        // ends. A reader that wants a string has it made then. The token's
        // string, empty while it is a range, takes the output as it is.
        info.ViewTagText(token_i->textRange, token_i->textRangeLength);
        token_i->textRange = nullptr;
        token_i->textRangeLength = 0;
        return;
    }
    // What the record's text held before may be traded into the string.
    info.SetTagText() = std::move(text_io);
    if (text_io.IsNotEmpty())
        text_io.Empty();
}

inline bool OXATagProcessor::CountOutput(OXAUInt64 counted_i)
{
    // Joined steps count what their single calls would have.
    myOutputTotal += counted_i;
    if (myOutputTotal > myOutputLimit) [[unlikely]] {
        myOutputRoom = 0;
        return false;
    }
    myOutputRoom = myOutputLimit - myOutputTotal;
    return true;
}

inline void OXATagProcessor::Dispatch(OXATagProcessingInfo& info, const OXATagDispatcher::Registration& registration_i,
                                      const OXATag& tag_i, TokenListEntry* token_i, OXAString& output)
{
    const OXAAPI_Status status =
        myDispatcher.ProcessTag(registration_i, info, myDomainPreferences, myRegionPreferences, output);
    const bool within = CountOutput(info.GetCountedOutput(output.GetLength()));
    if (status != kOXAStatusSuccess || !within) [[unlikely]] {
        RefuseResult(status, info, tag_i, output);
        return;
    }
    if (registration_i.options & kOXATagOptionIncludesText) {
        // The included text's tokens are one level deeper.
        ++token_i->includeDepth;
    }
}

inline bool OXATagProcessor::FindTag(const OXATag& tag_i, OXATagDispatcher::Registration& registration_o)
{
    // Read before the lookup: a change it makes leaves its answer behind.
    OXAUInt64 stamp;
    if (myDispatcher.StampIsChangeCount()) [[likely]] {
        stamp = OXAPreferencesBaseObject::GetChangeCount();
    } else {
        stamp = myDispatcher.GetFindTagStamp();
        if (stamp == OXATagDispatcher::kUnstamped)
            return FindTagAfresh(tag_i, stamp, registration_o);
    }
    const OXAUInt32 slot = tag_i.GetID() % kKeptLookups;
    const KeptLookup& kept = myKeptLookups[slot];
    if (myKeptLookupStamps[slot] == stamp && kept.tagID == tag_i.GetID()) [[likely]] {
        // As the dispatcher answers: nothing found leaves the registration as it was.
        if (kept.found) {
            registration_o.module = kept.module;
            registration_o.options = kept.options;
            registration_o.number = kept.number;
        }
        return kept.found;
    }
    return FindTagAfresh(tag_i, stamp, registration_o);
}

bool OXATagProcessor::FindTagAfresh(const OXATag& tag_i, OXAUInt64 stamp_i,
                                    OXATagDispatcher::Registration& registration_o)
{
    const bool found = myDispatcher.FindTag(tag_i, myDomainPreferences, myRegionPreferences, registration_o);
    if (stamp_i != OXATagDispatcher::kUnstamped) {
        const OXAUInt32 slot = tag_i.GetID() % kKeptLookups;
        myKeptLookupStamps[slot] = stamp_i;
        myKeptLookups[slot] = KeptLookup{tag_i.GetID(), found, registration_o.module, registration_o.options,
                                         registration_o.number};
    }
    return found;
}

const OXATag& OXATagProcessor::NameEmbeddedTag(const OXAString& text_i, OXAUInt32 nameOffset_i,
                                               OXAUInt32 nameLength_i, std::unique_ptr<OXATag>& uncached_o)
{
    // A name past the cache is overwritten by the next one made, which a
    // tag inside this one's output may do before this call ends.
    const OXATag* named = &myTagNames.Get(text_i.GetCStringAccess() + nameOffset_i, nameLength_i);
    if (myTagNames.IsUncached(*named))
        named = (uncached_o = std::make_unique<OXATag>(*named)).get();
    return *named;
}

void OXATagProcessor::LogTagUse(const OXATag& tag_i)
{
    myCore.LogTagUse(tag_i, myWebPageProcessor.GetHTMLRequestFieldValue(OXAProcessorBase::kVirtualHostField),
                     myWebPageProcessor.GetURLFileSpecificationInFileSystem().GetOperatingSystemPathname());
}

void OXATagProcessor::RefuseResult(OXAAPI_Status status_i, OXATagProcessingInfo& info_i, const OXATag& tag_i,
                                   OXAString& output_io)
{
    if (status_i != kOXAStatusSuccess) {
        SaveErrorData(status_i, info_i.GetErrorExplanation(), info_i.GetErrorCorrectiveAction(), tag_i.GetName(),
                      info_i.GetTagText(), OXAString());
        output_io = kStopTagText;
    } else {
        RefuseOutput(tag_i.GetName(), info_i.GetTagText(), output_io);
    }
}

void OXATagProcessor::CarryOutGenerally(OXATagProcessingInfo& info, CallSource source_i, const OXATag& tag,
                                        OXAString& output, const OXATagDispatcher::Registration* registration_i,
                                        bool registered_i)
{
    TokenListEntry* const token_i = source_i.token;
    OXAString& text_io = output;
    const OXAString& text = info.GetTagText();
    if (myLogTagUse)
        LogTagUse(tag);
    if (myDebugMode)
        AddProcessingRows(tag.GetName());

    bool keepBody = false;
    if (tag == kOXAStopTag) {
        myProcessingCanContinue = false;
    } else if (tag == kOXAAbortTag) {
        myProcessingCanContinue = false;
        myAborted = true;
    } else if (tag == kOXADoNotProcessTag) {
        token_i->token.type = kConsumedToken;
        keepBody = true;
    } else {
        OXATagDispatcher::Registration registration = myFoundRegistration;
        bool registered = myFoundRegistered;
        if (registration_i != nullptr) {
            // Looked up on the way here already.
            registration = *registration_i;
            registered = registered_i;
        } else if (token_i != myFoundToken) {
            registered = FindTag(tag, registration);
            if (!registered)
                registration.options = 0;
        }
        const bool builtIn = AllowUnregisteredTag(tag);
        if (myProcessingCanContinue && ProcessingCanContinue() && (registered || builtIn)) {
            const bool paired = token_i->token.type == kPairedOXATagToken;
            if (RequireClosingTag(tag, registration) && !paired) {
                SaveTagError(OXAString("The ") + tag.GetName()
                                 + " tag being processed is missing its required closing tag.",
                             "Add the appropriate closing tag.", tag.GetName(), text, output);
            } else if (ProhibitClosingTag(tag, registration) && paired) {
                SaveTagError(OXAString("The ") + tag.GetName() + " tag being processed has a prohibited closing tag.",
                             "Remove the closing tag.", tag.GetName(), text, output);
            } else {
                if (source_i.reading != nullptr && !myDebugMode)
                    info.myTagParameterList.Share(source_i.reading->entries, source_i.reading->parameterCount);
                else
                    CollectParameters(info, source_i.nameOffset + source_i.nameLength, source_i.spans,
                                      source_i.reading);
                if (myDebugMode && myDebugShowBody && source_i.hasBody)
                    AddBodyRows(text.GetSubstring(info.myTagBodyOffset, info.myTagBodyLength));
                if (tag == kOXAGetErrorParameterTag) {
                    CarryOutGetErrorParameter(info, output);
                    token_i->token.type = kConsumedToken;
                } else if (tag == kOXADebugTag) {
                    CarryOutDebug(info, output);
                    token_i->token.type = kConsumedToken;
                } else if ((registration.options & kOXATagOptionIncludesText) &&
                           token_i->includeDepth >= myIncludeNestingLimit) {
                    RefuseDeepInclude(text, output);
                } else {
                    AllowJoinedSteps(info);
                    const OXAAPI_Status status = myDispatcher.ProcessTag(registration, info, myDomainPreferences,
                                                                         myRegionPreferences, output);
                    if (myDebugMode)
                        AddResultRows(output);
                    const bool within = CountOutput(info.GetCountedOutput(output.GetLength()));
                    if (status != kOXAStatusSuccess || !within)
                        RefuseResult(status, info, tag, output);
                    else if (registration.options & kOXATagOptionIncludesText)
                        // The included text's tokens are one level deeper.
                        ++token_i->includeDepth;
                }
            }
        } else if (myRegionPreferences.ShowUnprocessedOXATags()) {
            output = text;
        }
    }
    if (keepBody) {
        // The body is cut out of the text in place rather than copied out.
        const OXAUInt32 bodyOffset = info.myTagBodyOffset;
        const OXAUInt32 bodyLength = info.myTagBodyLength;
        text_io = info.TakeTagText();
        text_io.RemoveSubstring(bodyOffset + bodyLength, kOXAToEnd);
        text_io.RemoveSubstring(0, bodyOffset);
    }
}

void OXATagProcessor::AllowJoinedSteps(OXATagProcessingInfo& info_io) const
{
    // Each call of a repeating tag shows in the debug trace and the TagUse
    // log: its steps join only when neither is on.
    info_io.AllowJoinedSteps(!myDebugMode && !myLogTagUse, myOutputRoom);
}

void OXATagProcessor::SaveTagError(const OXAString& explanation_i, const OXAString& correctiveAction_i,
                                   const OXAString& tagName_i, const OXAString& completeTag_i, OXAString& output_o)
{
    SaveErrorData(kOXAStatusInvalidFormat, explanation_i, correctiveAction_i, tagName_i, completeTag_i, OXAString());
    output_o = kStopTagText;
}

void OXATagProcessor::CollectParameters(OXATagProcessingInfo& info_io, OXAUInt32 position_i,
                                        const ParameterSpans* spans_i, const StartTagReading* reading_i)
{
    const char* buffer = info_io.GetTagBytes();
    if (reading_i != nullptr) {
        // The image's entries serve as they are: the text they count in is
        // the tag's own, from the same "<".
        info_io.myTagParameterList.Share(reading_i->entries, reading_i->parameterCount);
        if (myDebugMode) {
            for (OXAUInt32 index = 0; index < reading_i->parameterCount; ++index) {
                const _OXAAPI_TagParameter& read = reading_i->entries[index];
                const OXATagParameterInfo parameter(read.nameOffset, read.nameLength, read.valueOffset,
                                                    read.valueLength);
                AddParameterRow(OXAString(buffer + read.nameOffset, read.nameLength),
                                info_io.GetParameterValueText(parameter));
            }
        }
        return;
    }
    if (spans_i != nullptr && !spans_i->overflowed) {
        for (OXAUInt32 index = 0; index < spans_i->count; ++index) {
            const ParameterSpan& span = spans_i->spans[index];
            const OXATagParameterInfo parameter(span.nameStart, span.nameEnd - span.nameStart, span.valueStart + 1,
                                                span.valueEnd - span.valueStart - 2);
            const OXAUInt32 nameLength = span.nameEnd - span.nameStart;
            info_io.myTagParameterList.Add(myParameterNames.Get(buffer + span.nameStart, nameLength), parameter);
            if (myDebugMode)
                AddParameterRow(OXAString(buffer + span.nameStart, nameLength),
                                info_io.GetParameterValueText(parameter));
        }
        return;
    }
    OXAUInt32 position = position_i;
    for (;;) {
        const OXAUInt32 nameStart = ProcessOptionalWhitespace(buffer, position);
        const OXAUInt32 nameEnd = ProcessOXATagParameterName(buffer, nameStart);
        if (nameEnd == 0)
            break;
        const OXAUInt32 equals = ProcessOptionalWhitespace(buffer, nameEnd);
        if (buffer[equals] != '=')
            break;
        const OXAUInt32 valueStart = ProcessOptionalWhitespace(buffer, equals + 1);
        // The tag has been parsed: its embedded tags are outputs between
        // 0x01 bytes by now, so only delimited values remain.
        const char delimiter = buffer[valueStart];
        if (delimiter != '"' && delimiter != '\x01')
            break;
        const OXAUInt32 valueEnd = DelimitedValueEnd(buffer, valueStart, delimiter);
        if (valueEnd == 0)
            break;
        const OXATagParameterInfo parameter(nameStart, nameEnd - nameStart, valueStart + 1,
                                            valueEnd - valueStart - 2);
        info_io.myTagParameterList.Add(myParameterNames.Get(buffer + nameStart, nameEnd - nameStart), parameter);
        if (myDebugMode)
            AddParameterRow(OXAString(buffer + nameStart, nameEnd - nameStart),
                            info_io.GetParameterValueText(parameter));
        position = valueEnd;
    }
}

bool OXATagProcessor::ReadStartTag(const char* text_i, OXAUInt32 length_i, StartTagReading& reading_o,
                                   std::vector<ParameterReading>& parameters_io)
{
    // An embedded tag is carried out while its tag is read, and changes it.
    if (std::memchr(text_i, '{', length_i) != nullptr)
        return false;
    const char* buffer = text_i;
    if (buffer[0] != '<')
        return false;
    const OXAUInt32 nameEnd = ProcessOXATagName(buffer, 1);
    if (nameEnd == 0)
        return false;
    TokenListEntry entry;
    entry.token.type = kOXATagToken;
    OXAString unused;
    ParameterSpans spans;
    OXAUInt32 end = ProcessOXATagParameterList(&entry, unused, buffer, nameEnd, &spans);
    end = ProcessOptionalWhitespace(buffer, end);
    if (buffer[end] != '>' || spans.overflowed)
        return false;
    reading_o.nameLength = nameEnd - 1;
    reading_o.end = end + 1;
    reading_o.tag = OXATag(OXAString(buffer + 1, nameEnd - 1));
    reading_o.kind = static_cast<OXAUInt8>(BuiltInOf(reading_o.tag));
    for (OXAUInt32 index = 0; index < spans.count; ++index) {
        const ParameterSpan& span = spans.spans[index];
        parameters_io.push_back(ParameterReading{
            span.nameStart, span.nameEnd, span.valueStart, span.valueEnd,
            OXAStringID::CalculateID(buffer + span.nameStart, span.nameEnd - span.nameStart, kOXAIgnoreCase)});
    }
    return true;
}

void OXATagProcessor::CarryOutGetErrorParameter(OXATagProcessingInfo& info_i, OXAString& output_o) const
{
    static const OXAStringID nameParameter(kOXAGetErrorParameter_Name, kOXAIgnoreCase);
    OXAString field;
    if (!info_i.GetTagParameter(nameParameter, 0, field))
        return;
    if (field.CompareTo(kOXAGetErrorParameter_Type, kOXAIgnoreCase) == kOXAEqual)
        output_o = myErrorData.type;
    else if (field.CompareTo(kOXAGetErrorParameter_Explanation, kOXAIgnoreCase) == kOXAEqual)
        output_o = myErrorData.explanation;
    else if (field.CompareTo(kOXAGetErrorParameter_CorrectiveAction, kOXAIgnoreCase) == kOXAEqual)
        output_o = myErrorData.correctiveAction;
    else if (field.CompareTo(kOXAGetErrorParameter_TagName, kOXAIgnoreCase) == kOXAEqual)
        output_o = myErrorData.tagName;
    else if (field.CompareTo(kOXAGetErrorParameter_FullTag, kOXAIgnoreCase) == kOXAEqual)
        output_o = Encoded(myErrorData.completeTag);
    else if (field.CompareTo(kOXAGetErrorParameter_Context, kOXAIgnoreCase) == kOXAEqual)
        output_o = Encoded(myErrorData.context);
}

void OXATagProcessor::CarryOutDebug(OXATagProcessingInfo& info_i, OXAString& output_o)
{
    static const OXAStringID modeParameter(kOXADebugParameter_Mode, kOXAIgnoreCase);
    static const OXAStringID showBodyParameter(kOXADebugParameter_ShowBody, kOXAIgnoreCase);
    OXAString mode;
    if (!info_i.GetTagParameter(modeParameter, 0, mode))
        return;
    if (mode.CompareTo(kOXADebugParameter_On, kOXAIgnoreCase) == kOXAEqual) {
        if (myDebugMode)
            return;
        myDebugMode = true;
        OXAString showBody;
        info_i.GetTagParameter(showBodyParameter, showBody, "no");
        myDebugShowBody = static_cast<bool>(showBody);
        const OXAString name = info_i.GetTag().GetName();
        AddFoundTagRow(name);
        AddProcessingRows(name);
        myDebugText << kRowStart << kIndent << kIndent << "<td><code>mode = on" << kCodeRowEnd;
    } else if (mode.CompareTo(kOXADebugParameter_Off, kOXAIgnoreCase) == kOXAEqual) {
        myDebugMode = false;
        myDebugShowBody = false;
    } else if (mode.CompareTo(kOXADebugParameter_Display, kOXAIgnoreCase) == kOXAEqual) {
        output_o = "\r\n<table border=\"0\">\r\n<tr><td colspan=\"3\"><b><u>Begin OXA Debug Information</u></b></td></tr>";
        output_o << myDebugText
                 << "\r\n<tr><td colspan=\"3\"><b><u>End OXA Debug Information</u></b></td></tr>\r\n</table>\r\n";
    } else if (mode.CompareTo(kOXADebugParameter_Clear, kOXAIgnoreCase) == kOXAEqual) {
        myDebugText.Empty();
    }
}

// Built-in tags and options -------------------------------------------------------------

bool OXATagProcessor::AllowUnregisteredTag(const OXATag& tag_i)
{
    return tag_i == kOXAAbortTag || tag_i == kOXADebugTag || tag_i == kOXADoNotProcessTag ||
           tag_i == kOXAGetErrorParameterTag || tag_i == kOXAStopTag;
}

bool OXATagProcessor::RequireClosingTag(const OXATag& tag_i, const OXATagDispatcher::Registration& info_i)
{
    if (tag_i == kOXAAbortTag || tag_i == kOXADebugTag || tag_i == kOXAGetErrorParameterTag || tag_i == kOXAStopTag)
        return false;
    if (tag_i == kOXADoNotProcessTag)
        return true;
    return (info_i.options & kOXATagOptionRequireClosingTag) != 0;
}

bool OXATagProcessor::ProhibitClosingTag(const OXATag& tag_i, const OXATagDispatcher::Registration& info_i)
{
    if (tag_i == kOXAAbortTag || tag_i == kOXADebugTag || tag_i == kOXAGetErrorParameterTag || tag_i == kOXAStopTag)
        return true;
    if (tag_i == kOXADoNotProcessTag)
        return false;
    return (info_i.options & kOXATagOptionProhibitClosingTag) != 0;
}

// Recognisers -------------------------------------------------------------------------------

OXAUInt32 OXATagProcessor::ProcessOptionalWhitespace(const char*& buffer_io, OXAUInt32 position_i)
{
    while (IsWhitespace(buffer_io[position_i]))
        ++position_i;
    return position_i;
}

OXAUInt32 OXATagProcessor::ProcessWhitespace(const char*& buffer_io, OXAUInt32 position_i)
{
    const OXAUInt32 end = ProcessOptionalWhitespace(buffer_io, position_i);
    return end > position_i ? end : 0;
}

OXAUInt32 OXATagProcessor::ProcessAlphanumeric(const char*& buffer_io, OXAUInt32 position_i)
{
    return IsAlphanumeric(buffer_io[position_i]) ? position_i + 1 : 0;
}

OXAUInt32 OXATagProcessor::ProcessAlphabetic(const char*& buffer_io, OXAUInt32 position_i)
{
    return IsLetter(buffer_io[position_i]) ? position_i + 1 : 0;
}

OXAUInt32 OXATagProcessor::ProcessDigit(const char*& buffer_io, OXAUInt32 position_i)
{
    return IsDigit(buffer_io[position_i]) ? position_i + 1 : 0;
}

OXAUInt32 OXATagProcessor::ProcessOXATagName(const char*& buffer_io, OXAUInt32 position_i)
{
    const char* p = buffer_io + position_i;
    if ((p[0] != 'o' && p[0] != 'O') || (p[1] != 'x' && p[1] != 'X') || (p[2] != 'a' && p[2] != 'A'))
        return 0;
    OXAUInt32 end = position_i + 3;
    if (!IsAlphanumeric(buffer_io[end]))
        return 0;
    while (IsAlphanumeric(buffer_io[end]))
        ++end;
    return end;
}

OXAUInt32 OXATagProcessor::ProcessHTMLTagName(const char*& buffer_io, OXAUInt32 position_i)
{
    OXAUInt32 end = position_i;
    while (IsAlphanumeric(buffer_io[end]))
        ++end;
    return end > position_i ? end : 0;
}

OXAUInt32 OXATagProcessor::ProcessOXATagParameterName(const char*& buffer_io, OXAUInt32 position_i)
{
    if (!IsLetter(buffer_io[position_i]))
        return 0;
    OXAUInt32 end = position_i + 1;
    while (IsAlphanumeric(buffer_io[end]))
        ++end;
    return end;
}

OXAUInt32 OXATagProcessor::ProcessOXATagParameterValue(TokenListEntry* token_i, OXAString& text_io,
                                                       const char*& buffer_io, OXAUInt32 position_i)
{
    const char first = buffer_io[position_i];
    if (first == '{')
        return ProcessOXAEmbeddedTag(token_i, text_io, buffer_io, position_i);
    if (first == '"' || first == '\x01')
        return DelimitedValueEnd(buffer_io, position_i, first);
    // Engine tag values are quoted or embedded.
    if (token_i->token.type & 0x80)
        return 0;
    if (first == '\0')
        return 0;
    OXAUInt32 end = position_i + 1;
    for (;; ++end) {
        const char c = buffer_io[end];
        if (c == '\0')
            return 0;
        if (c == ' ' || c == '>' || c == '}')
            return end;
    }
}

OXAUInt32 OXATagProcessor::ProcessOXATagParameter(TokenListEntry* token_i, OXAString& text_io,
                                                  const char*& buffer_io, OXAUInt32 position_i,
                                                  ParameterSpans* spans_o)
{
    const OXAUInt32 nameEnd = ProcessOXATagParameterName(buffer_io, position_i);
    if (nameEnd == 0)
        return 0;
    const OXAUInt32 equals = ProcessOptionalWhitespace(buffer_io, nameEnd);
    if (buffer_io[equals] != '=') {
        if (spans_o != nullptr)
            spans_o->ended = true;
        return nameEnd;
    }
    const OXAUInt32 valueStart = ProcessOptionalWhitespace(buffer_io, equals + 1);
    const bool embedded = buffer_io[valueStart] == '{';
    const OXAUInt32 valueEnd = ProcessOXATagParameterValue(token_i, text_io, buffer_io, valueStart);
    if (spans_o == nullptr || spans_o->ended || valueEnd == 0)
        return valueEnd;
    // Taken as collecting would read it: a delimited value without a NUL
    // byte, which would end the search for its closing delimiter (a value
    // written in the tag cannot hold one; an embedded tag's output can).
    const char delimiter = buffer_io[valueStart];
    if ((delimiter != '"' && delimiter != '\x01') ||
        (embedded && std::memchr(buffer_io + valueStart, '\0', valueEnd - valueStart) != nullptr)) {
        spans_o->ended = true;
        return valueEnd;
    }
    if (spans_o->count == kMostParameterSpans) {
        spans_o->overflowed = true;
        return valueEnd;
    }
    spans_o->spans[spans_o->count++] = ParameterSpan{position_i, nameEnd, valueStart, valueEnd};
    return valueEnd;
}

OXAUInt32 OXATagProcessor::ProcessOXATagParameterList(TokenListEntry* token_i, OXAString& text_io,
                                                      const char*& buffer_io, OXAUInt32 position_i,
                                                      ParameterSpans* spans_o)
{
    OXAUInt32 end = position_i;
    for (;;) {
        const OXAUInt32 parameterStart = ProcessWhitespace(buffer_io, end);
        if (parameterStart == 0)
            break;
        const OXAUInt32 parameterEnd = ProcessOXATagParameter(token_i, text_io, buffer_io, parameterStart, spans_o);
        if (parameterEnd == 0)
            break;
        end = parameterEnd;
    }
    return end;
}

OXAUInt32 OXATagProcessor::ProcessOXAEmbeddedTag(TokenListEntry* token_i, OXAString& text_io, const char*& buffer_io,
                                                 OXAUInt32 position_i)
{
    if (buffer_io[position_i] != '{')
        return 0;
    const OXAUInt32 nameStart = ProcessOptionalWhitespace(buffer_io, position_i + 1);
    const OXAUInt32 nameEnd = ProcessOXATagName(buffer_io, nameStart);
    if (nameEnd == 0)
        return 0;
    const NestingLevel level(myNestingDepth);
    if (level.TooDeep()) {
        // Also inside an HTML tag, which would otherwise pass it over.
        SaveErrorData(kOXAStatusInvalidFormat, kSyntaxErrorExplanation, kSyntaxErrorCorrectiveAction,
                      text_io.GetSubstring(nameStart, nameEnd - nameStart), OXAString(), OXAString());
        return 0;
    }
    OXAUInt32 close = ProcessOXATagParameterList(token_i, text_io, buffer_io, nameEnd);
    close = ProcessOptionalWhitespace(buffer_io, close);
    if (buffer_io[close] != '}')
        return 0;

    const OXAUInt32 writtenLength = close - position_i + 1;
    if (myDebugMode)
        AddEmbeddedTagRow(text_io.GetSubstring(position_i, writtenLength));
    TokenListEntry embedded;
    embedded.token.type = kOXATagToken;
    embedded.token.text = text_io.GetSubstring(position_i, writtenLength);
    embedded.token.text.SetAt(0, '<');
    embedded.token.text.SetAt(writtenLength - 1, '>');
    const char* embeddedBuffer = embedded.token.text.GetCStringAccess();
    if (ProcessOXATag(&embedded, embedded.token.text, embeddedBuffer, 0, false) == 0)
        return 0;

    // The output must not end the value it becomes and add parameters: in
    // an engine tag it loses the delimiter byte, in an HTML tag it is
    // attribute-encoded.
    const bool engineTag = (token_i->token.type & 0x80) != 0;
    const char delimiter = engineTag ? '\x01' : '"';
    OXAString value(delimiter);
    if (engineTag) {
        embedded.token.text.ReplaceAll('\x01', OXAString());
        value << embedded.token.text;
    } else {
        value << OXAStringUtility::GetHTMLAttributeSafeString(embedded.token.text);
    }
    value << OXAString(delimiter);
    text_io.ReplaceSubstring(position_i, writtenLength, value);
    buffer_io = text_io.GetCStringAccess();
    return position_i + value.GetLength();
}

OXAUInt32 OXATagProcessor::ProcessOXATag(TokenListEntry* token_i, OXAString& text_io, const char*& buffer_io,
                                         OXAUInt32 position_i, bool hasBody_i)
{
    if (!ProcessingCanContinue() || buffer_io[position_i] != '<')
        return 0;
    const OXAUInt32 nameEnd = ProcessOXATagName(buffer_io, position_i + 1);
    if (nameEnd == 0)
        return 0;
    ParameterSpans spans;
    OXAUInt32 end = ProcessOXATagParameterList(token_i, text_io, buffer_io, nameEnd, &spans);
    end = ProcessOptionalWhitespace(buffer_io, end);
    if (buffer_io[end] != '>')
        return 0;
    myParsedSpans = &spans;
    CallOXATag(token_i, text_io, position_i + 1, nameEnd - position_i - 1, hasBody_i, end + 1);
    buffer_io = text_io.GetCStringAccess();
    return end + 1;
}

OXAUInt32 OXATagProcessor::ProcessHTMLTag(TokenListEntry* token_i, OXAString& text_io, const char*& buffer_io,
                                          OXAUInt32 position_i)
{
    if (!ProcessingCanContinue() || buffer_io[position_i] != '<')
        return 0;
    const OXAUInt32 nameEnd = ProcessHTMLTagName(buffer_io, position_i + 1);
    if (nameEnd == 0)
        return 0;
    if (buffer_io[nameEnd] == '>')
        return nameEnd;
    OXAUInt32 end = ProcessOXATagParameterList(token_i, text_io, buffer_io, nameEnd);
    end = ProcessOptionalWhitespace(buffer_io, end);
    if (buffer_io[end] != '>')
        return 0;
    return end + 1;
}

// Debug trace ----------------------------------------------------------------------------------

void OXATagProcessor::AddFoundTagRow(const OXAString& tagName_i)
{
    myDebugText << "\r\n<tr><td colspan=\"3\"><b>Found OXA Tag:</b> <code>" << Encoded(Bracketed(tagName_i))
                << kCodeRowEnd;
}

void OXATagProcessor::AddProcessingRows(const OXAString& tagName_i)
{
    myDebugText << "\r\n<tr><td colspan=\"3\"><b>Processing OXA Tag...</b></td></tr>" << NameRow(Bracketed(tagName_i));
}

void OXATagProcessor::AddParameterRow(const OXAString& name_i, const OXAString& value_i)
{
    const OXAString shown = OXAStringUtility::IsSecretParameterName(name_i) ? OXAString("****") : Encoded(value_i);
    myDebugText << kRowStart << kIndent << kIndent << "<td><code>" << Encoded(name_i) << " = " << shown
                << kCodeRowEnd;
}

void OXATagProcessor::AddBodyRows(const OXAString& body_i)
{
    myDebugText << IndentedRow("<b>Tag Body:</b>") << kRowStart << kIndent << kIndent << "<td><pre>"
                << Encoded(body_i) << "</pre></td></tr>";
}

void OXATagProcessor::AddResultRows(const OXAString& output_i)
{
    myDebugText << "\r\n<tr><td colspan=\"3\"><b>Result:</b></td></tr>";
    if (output_i.IsEmpty())
        myDebugText << IndentedRow("No result returned...");
    else if (output_i.GetLength() > kLongestDisplayedResult)
        myDebugText << IndentedRow("Longer than allowed for display...");
    else
        myDebugText << NameRow(output_i);
}

void OXATagProcessor::AddEmbeddedTagRow(const OXAString& embeddedTag_i)
{
    myDebugText << "\r\n<tr><td colspan=\"3\"><b>Found Embedded OXA Tag:</b> <code>" << embeddedTag_i << kCodeRowEnd;
}
