// OXATagProcessor: turns the token list of one page into the page's output.
//
// It tokenizes the page (HTML closing tags are not paired), walks the tokens
// and has every engine tag carried out: the built-in control tags here
// (oxaStop, oxaAbort, oxaDoNotProcess, oxaGetErrorParameter, oxaDebug), any
// other tag by its module through the tag dispatcher. Bodies are processed
// inside out before their tag unless the registration asks for the body
// unprocessed (option 0x02) or the tag is oxaDoNotProcess; embedded tags
// ("{oxaX ...}" as a parameter value, in engine tags and in HTML attribute
// values) are carried out while their tag is parsed, and their output becomes
// the value (between 0x01 bytes inside an engine tag, double quotes inside an
// HTML tag) and is never processed again. A tag's output is tokenized again in
// place; while it begins with an engine tag the walk stays at that position,
// and the 258th examination in a row of one position stops the page as an
// infinite loop ('MInf', with a warning in the main log). The tokens of an
// include's output (a tag registered with kOXATagOptionIncludesText) are one
// include level deeper than the include; an include at the nesting bound
// stops the page the same way, so a page that includes itself ends however
// its output begins.
//
// Output bound: the outputs of all the module tags of one pass count
// together (each output is kept until the page is joined); past the page
// output bound (OXA_MAX_PAGE_OUTPUT_MB, 64 MB) the tag that passed it stops
// the page with 'MOpF' and a warning in the main log, so a loop over a huge
// range fails at once instead of filling the memory.
//
// Tags run on the token list in place: a paired tag is joined with its body
// into one token, an output replaces its token's text and is retokenized
// there, and the page is copied once, at the end.
//
// Errors: a tag error saves its data (SaveErrorData) and the failing tag's
// output becomes "<oxaStop>", which stops the pass; the page then runs again
// through the region's custom error page when it uses one and its file
// exists, else through the built-in template; an error there leads to one
// more pass through the template. At most four passes. The last error saved
// is the one shown.
//
// oxaAbort: the output of the page is the text produced before the abort
// point. The walk ends at once at every level; an enclosing tag whose body
// held the abort is never carried out and its start tag produces nothing (as
// a tag after oxaStop), while the text of its body before the abort stays.
// An abort inside an embedded tag ends the page after the tag that held it
// (that tag is not carried out).
//
// Debug trace: oxaDebug mode="on" (showBody="yes") starts a trace of HTML
// table rows; mode="display" writes it into the page, "clear" empties it,
// "off" stops it. It carries over from pass to pass.
//
// Ownership: the references given at construction (the dispatcher among
// them) must outlive the processor. Failures: exceptions of the
// dispatcher, the tokenizer or the custom error page's file (a folder in its
// place throws) leave Process. One thread: the request's.
#ifndef OXATAGPROCESSOR_H
#define OXATAGPROCESSOR_H

#include "OXADataStream.h"
#include "OXAString.h"
#include "OXATag.h"
#include "OXATagDispatcher.h"
#include "OXATagProcessingInfo.h"
#include "OXATagTokenizer.h"
#include "OXATypes.h"

#include <array>
#include <list>
#include <memory>
#include <string>
#include <vector>

class OXACore;
class OXADomainPreferences;
class OXAPreferences;
class OXARegionPreferences;
class OXATagProcessingInfo;
class OXAWebPageProcessor;

class OXATagProcessor : private OXATagTokenizer
{
public:
    using OXATagTokenizer::ListImage;
    using OXATagTokenizer::TokenListEntry;

    // The error that stopped the walk (the last one saved).
    struct TagErrorData
    {
        OXAAPI_Status status = 0;
        OXAString type;
        OXAString explanation;
        OXAString correctiveAction;
        OXAString tagName;
        OXAString completeTag;
        OXAString context;
    };

    static const OXATag kOXAAbortTag;
    static const OXATag kOXADebugTag;
    static const OXATag kOXADoNotProcessTag;
    static const OXATag kOXAGetErrorParameterTag;
    static const OXATag kOXAStopTag;

    static constexpr char kOXAGetErrorParameter_Name[] = "name";
    static constexpr char kOXAGetErrorParameter_Type[] = "type";
    static constexpr char kOXAGetErrorParameter_Explanation[] = "explanation";
    static constexpr char kOXAGetErrorParameter_CorrectiveAction[] = "correctiveAction";
    static constexpr char kOXAGetErrorParameter_TagName[] = "tagName";
    static constexpr char kOXAGetErrorParameter_FullTag[] = "completeTag";
    static constexpr char kOXAGetErrorParameter_Context[] = "context";

    static constexpr char kOXADebugParameter_Mode[] = "mode";
    static constexpr char kOXADebugParameter_ShowBody[] = "showBody";
    static constexpr char kOXADebugParameter_On[] = "on";
    static constexpr char kOXADebugParameter_Off[] = "off";
    static constexpr char kOXADebugParameter_Display[] = "display";
    static constexpr char kOXADebugParameter_Clear[] = "clear";

    // Examinations of one position in a row that pass; the next one fires.
    static constexpr OXAUInt32 kMaximumRepetitions = 257;
    // Passes through the page and the error pages.
    static constexpr OXAUInt32 kMaximumPasses = 4;
    // Tags inside one another (paired bodies and embedded tags together): a
    // page that goes deeper is a syntax error rather than a stack overflow.
    static constexpr OXAUInt32 kMaximumNesting = 1000;
    // Room kept after the output for a header block put in front of it.
    static constexpr OXAUInt32 kOutputHeadroom = 1024;
    // The read buffer of the custom error page.
    static constexpr OXAUInt32 kErrorPageBufferSize = 1024;

    // Module tags go through the dispatcher (the module host for pages).
    OXATagProcessor(OXACore& core_i, OXATagDispatcher& dispatcher_i, OXAWebPageProcessor& webPageProcessor_i,
                    OXAPreferences& preferences_i, OXADomainPreferences& domain_i, OXARegionPreferences& region_i);
    OXATagProcessor(const OXATagProcessor&) = delete;
    OXATagProcessor& operator=(const OXATagProcessor&) = delete;
    ~OXATagProcessor() override;

    // The complete output of the page ("\r\n" when it would be empty).
    // startWithErrorPage_i: the caller has saved error data and wants only
    // the error page. options_i is handed down (no bit changes anything);
    // resultFlags_o, when given, is set to 0.
    OXAString Process(const OXADataStream& stream_i, const bool& startWithErrorPage_i, unsigned int options_i,
                      unsigned int* resultFlags_o);

    // Keeps the error (its type from the status texts; 0x01 bytes in the
    // complete tag and the context become double quotes) and switches to the
    // error page. A later call overwrites the earlier data.
    void SaveErrorData(const OXAAPI_Status& status_i, const OXAString& explanation_i,
                       const OXAString& correctiveAction_i, const OXAString& tagName_i,
                       const OXAString& completeTag_i, const OXAString& context_i);
    const TagErrorData& GetErrorData() const { return myErrorData; }

    // The page's tokens kept from an earlier request: the first pass loads
    // *image_io instead of tokenizing the page when it is an image of that
    // very string made the same way, and otherwise leaves there the image of
    // the page as tokenized (OXATagTokenizer::Process). Lives as long as the
    // processor's passes.
    void UsePageImage(std::shared_ptr<const ListImage>& image_io) { myPageImage = &image_io; }

    // Processes the tokens from first_i through last_i, both included.
    void ProcessTokenList(TokenListEntry* first_i, TokenListEntry* last_i, unsigned int options_i);

    // Carries out one tag: text_io (the token's text) is replaced by the
    // output. nameOffset_i/nameLength_i: the tag name within the text;
    // bodyOffset_i: where the body begins (after the start tag's ">").
    void CallOXATag(TokenListEntry* token_i, OXAString& text_io, unsigned int nameOffset_i,
                    unsigned int nameLength_i, bool hasBody_i, unsigned int bodyOffset_i);

    static bool AllowUnregisteredTag(const OXATag& tag_i);
    static bool RequireClosingTag(const OXATag& tag_i, const OXATagDispatcher::Registration& info_i);
    static bool ProhibitClosingTag(const OXATag& tag_i, const OXATagDispatcher::Registration& info_i);
    bool ProcessingCanContinue() const { return true; }

    // Recognisers: each returns the position after what it recognised, or 0.
    // Those that carry out embedded tags change text_io and fetch buffer_io
    // again.
    static OXAUInt32 ProcessOptionalWhitespace(const char*& buffer_io, OXAUInt32 position_i);
    static OXAUInt32 ProcessWhitespace(const char*& buffer_io, OXAUInt32 position_i);
    static OXAUInt32 ProcessAlphanumeric(const char*& buffer_io, OXAUInt32 position_i);
    static OXAUInt32 ProcessAlphabetic(const char*& buffer_io, OXAUInt32 position_i);
    static OXAUInt32 ProcessDigit(const char*& buffer_io, OXAUInt32 position_i);
    static OXAUInt32 ProcessOXATagName(const char*& buffer_io, OXAUInt32 position_i);
    static OXAUInt32 ProcessHTMLTagName(const char*& buffer_io, OXAUInt32 position_i);
    static OXAUInt32 ProcessOXATagParameterName(const char*& buffer_io, OXAUInt32 position_i);
    OXAUInt32 ProcessOXATagParameterValue(TokenListEntry* token_i, OXAString& text_io, const char*& buffer_io,
                                          OXAUInt32 position_i);
    // Where an engine tag's parse found its parameters, so that they are not
    // looked for a second time when collected: the first kMostParameterSpans
    // parameters that have a delimited value, up to the first without one.
    struct ParameterSpan
    {
        OXAUInt32 nameStart;
        OXAUInt32 nameEnd;
        OXAUInt32 valueStart;
        OXAUInt32 valueEnd;
    };
    static constexpr OXAUInt32 kMostParameterSpans = 16;
    struct ParameterSpans
    {
        ParameterSpan spans[kMostParameterSpans];
        OXAUInt32 count = 0;
        // No more are taken: a parameter without a value was met.
        bool ended = false;
        // More than there is room for: the spans are not used.
        bool overflowed = false;
    };
    // spans_o, when given, receives the spans of the parameters parsed.
    OXAUInt32 ProcessOXATagParameter(TokenListEntry* token_i, OXAString& text_io, const char*& buffer_io,
                                     OXAUInt32 position_i, ParameterSpans* spans_o = nullptr);
    OXAUInt32 ProcessOXATagParameterList(TokenListEntry* token_i, OXAString& text_io, const char*& buffer_io,
                                         OXAUInt32 position_i, ParameterSpans* spans_o = nullptr);
    OXAUInt32 ProcessOXAEmbeddedTag(TokenListEntry* token_i, OXAString& text_io, const char*& buffer_io,
                                    OXAUInt32 position_i);
    OXAUInt32 ProcessOXATag(TokenListEntry* token_i, OXAString& text_io, const char*& buffer_io,
                            OXAUInt32 position_i, bool hasBody_i);
    OXAUInt32 ProcessHTMLTag(TokenListEntry* token_i, OXAString& text_io, const char*& buffer_io,
                             OXAUInt32 position_i);

    bool IsDebugMode() const { return myDebugMode; }
    const OXAString& GetDebugText() const { return myDebugText; }

protected:
    // A start tag without embedded tags, read as ProcessOXATag reads it, so
    // that loading the page image spares the reading (not its carrying out).
    bool ReadStartTag(const char* text_i, OXAUInt32 length_i, StartTagReading& reading_o,
                      std::vector<ParameterReading>& parameters_io) override;

private:
    // The texts of the tokens from the first through last_i into output_o;
    // the list is emptied.
    void JoinTokens(const TokenListEntry* last_i, OXAString& output_o);
    // One pass's source; false when the pass has none.
    bool TokenizePassSource(OXAUInt32 pass_i, const OXADataStream& page_i);
    // ProcessTokenList from first_i on, the tokens in front of it passed.
    void WalkTokenList(TokenListEntry* first_i, TokenListEntry* last_i, unsigned int options_i);
    // Both answer through done_o whether the token is done (false: the walk
    // stays at token_io, the first token of the output) and whether the
    // repetition counter starts again. shortWayOpen_i: neither the tag use
    // log, nor a call under way, nor the nesting bound keeps the tag from the
    // common way.
    [[gnu::always_inline]] inline void ProcessStartTag(TokenListEntry*& token_io, TokenListEntry*& last_io,
                                                       unsigned int options_i, bool shortWayOpen_i, bool& done_o,
                                                       bool& resetCounter_o);
    // ProcessStartTag for every tag the common way does not take;
    // registration_i, when given, is what the lookup found (registered_i).
    [[gnu::noinline]] void ProcessStartTagGenerally(TokenListEntry*& token_io, TokenListEntry*& last_io,
                                                    unsigned int options_i, bool& done_o, bool& resetCounter_o,
                                                    const OXATagDispatcher::Registration* registration_i,
                                                    bool registered_i);
    // The common way: a tag of the page image that a module serves, found
    // as registration_i, whose closing tag is as the registration wants it.
    [[gnu::always_inline]] inline void CarryOutReadTag(TokenListEntry*& token_io, TokenListEntry*& last_io,
                                                       unsigned int options_i, bool& done_o,
                                                       const StartTagReading& reading_i,
                                                       const OXATagDispatcher::Registration& registration_i,
                                                       bool paired_i);
    // Such a tag when its body has stopped the page or started the trace,
    // or a call is under way: called as the general way calls it.
    [[gnu::cold, gnu::noinline]] void CallReadTagGenerally(TokenListEntry* token_i, const StartTagReading& reading_i,
                                                           const OXATagDispatcher::Registration& registration_i,
                                                           bool paired_i, OXAUInt32 closingLength_i);
    // A paired tag's body processed (unless processBody_i is false) and
    // joined to the tag; false when the body ended the page, the tag consumed.
    [[gnu::always_inline]] inline bool TakeBody(TokenListEntry* token_i, TokenListEntry*& last_io,
                                                unsigned int options_i, bool processBody_i,
                                                OXAUInt32& closingLength_o);
    // The body's place in the record's text: from bodyOffset_i to the
    // closing tag, blanks at either end left out.
    [[gnu::always_inline]] static inline void FindBody(OXATagProcessingInfo& info_io, OXAUInt32 bodyOffset_i,
                                                       OXAUInt32 closingLength_i);
    // The carried-out tag's token made its output, which the walk goes on at.
    [[gnu::always_inline]] inline void FinishStartTag(TokenListEntry*& token_io, TokenListEntry*& last_io,
                                                      bool& done_o);
    bool ProcessHTMLStartTag(TokenListEntry* token_i);
    // The carried-out tag's token made the one text token of an output
    // without a "<", as Retokenize would make it; false: left to Retokenize.
    [[gnu::always_inline]] static inline bool BecomesText(TokenListEntry* token_i);

    // The rare turns of a tag's way, kept out of the common one.
    [[gnu::cold, gnu::noinline]] static const OXATag* CopyUncachedName(const OXATag& name_i,
                                                                        std::unique_ptr<OXATag>& copy_o);
    // A tag nested past kMaximumNesting: saved as a syntax error.
    [[gnu::cold, gnu::noinline]] void RefuseDeepTag(TokenListEntry* token_i, const OXATag& tag_i);
    // A tag that is not carried out: dropped, with its body, unless shown.
    [[gnu::cold, gnu::noinline]] void LeaveUnprocessed(TokenListEntry* token_i, bool paired_i,
                                                       TokenListEntry*& last_io);
    [[gnu::cold, gnu::noinline]] void RefuseUnreadableTag(TokenListEntry* token_i, const OXATag& tag_i);

    // The built-in tag a name is, asked once per tag.
    enum class BuiltIn : OXAUInt8
    {
        kNone,
        kStop,
        kAbort,
        kDoNotProcess,
        kGetErrorParameter,
        kDebug
    };
    [[gnu::always_inline]] static inline BuiltIn BuiltInOf(const OXATag& tag_i);
    // What CallOXATag was given to carry out.
    struct CallSource
    {
        TokenListEntry* token;
        OXAUInt32 nameOffset;
        OXAUInt32 nameLength;
        OXAUInt32 bodyOffset;
        bool hasBody;
        const ParameterSpans* spans;
        const StartTagReading* reading;
    };
    // CallOXATag with what it was given.
    [[gnu::always_inline]] inline void Call(const CallSource& source_i, OXAString& text_io);
    // A call made while the processor's record is in use.
    [[gnu::cold, gnu::noinline]] void CallWithOwnRecord(CallSource source_i, OXAString& text_io);
    // The common way of a call, inside CallOXATag.
    [[gnu::always_inline]] inline void CarryOut(OXATagProcessingInfo& info_io, const CallSource& source_i,
                                                OXAString& text_io);
    // The record takes the tag's text (viewed in place while it is still a
    // range of the page) and text_io, left empty, is where the output goes.
    [[gnu::always_inline]] static inline void HandOverTagText(OXATagProcessingInfo& info_io, TokenListEntry* token_i,
                                                              OXAString& text_io);
    // The module's call of a tag both ways carry out, with its output's
    // count, refusal and include depth.
    [[gnu::always_inline]] inline void Dispatch(OXATagProcessingInfo& info_io,
                                                const OXATagDispatcher::Registration& registration_i,
                                                const OXATag& tag_i, TokenListEntry* token_i, OXAString& output_io);
    // A call's output added to the total; false past the bound.
    [[gnu::always_inline]] inline bool CountOutput(OXAUInt64 counted_i);
    // The dispatcher's FindTag for this page's domain and region, its
    // answer kept while the dispatcher's stamp stays the same.
    [[gnu::always_inline]] inline bool FindTag(const OXATag& tag_i, OXATagDispatcher::Registration& registration_o);
    [[gnu::noinline]] bool FindTagAfresh(const OXATag& tag_i, OXAUInt64 stamp_i,
                                         OXATagDispatcher::Registration& registration_o);
    [[gnu::cold, gnu::noinline]] const OXATag& NameEmbeddedTag(const OXAString& text_i, OXAUInt32 nameOffset_i,
                                                               OXAUInt32 nameLength_i,
                                                               std::unique_ptr<OXATag>& uncached_o);
    [[gnu::cold, gnu::noinline]] void LogTagUse(const OXATag& tag_i);
    // A failed call, or output past the bound: saved, and the output stops the page.
    [[gnu::cold, gnu::noinline]] void RefuseResult(OXAAPI_Status status_i, OXATagProcessingInfo& info_i,
                                                   const OXATag& tag_i, OXAString& output_io);
    // Every tag the common way does not take; registration_i, when given,
    // is what the lookup found (registered_i).
    [[gnu::cold, gnu::noinline]] void CarryOutGenerally(OXATagProcessingInfo& info_io, CallSource source_i,
                                                        const OXATag& tag_i, OXAString& output_io,
                                                        const OXATagDispatcher::Registration* registration_i,
                                                        bool registered_i);
    void FireInfiniteLoopGuard(TokenListEntry* token_i);
    // An include past the nesting bound: logged, saved as 'MInf', and the
    // output stops the page.
    void RefuseDeepInclude(const OXAString& tagText_i, OXAString& output_o);
    // Output past the page output bound: logged, saved as 'MOpF', and the
    // output stops the page.
    void RefuseOutput(const OXAString& tagName_i, const OXAString& tagText_i, OXAString& output_o);
    // A tag that could not be parsed: one line for the page's builder.
    void ReportUnreadableTag(const OXAString& tagText_i);
    // A paired tag's start, body and closing tag joined into the start token.
    void JoinPairedTag(TokenListEntry* start_i, TokenListEntry*& last_io);
    // The token dropped: empty text, consumed.
    static void ConsumeToken(TokenListEntry* token_i);
    // The parameters of the tag text into the processing information, read
    // from the image's reading or from spans_i when the tag's parse gave them.
    void CollectParameters(OXATagProcessingInfo& info_io, OXAUInt32 position_i, const ParameterSpans* spans_i,
                           const StartTagReading* reading_i);
    void CarryOutGetErrorParameter(OXATagProcessingInfo& info_i, OXAString& output_o) const;
    void CarryOutDebug(OXATagProcessingInfo& info_i, OXAString& output_o);
    // Whether a module's call may join steps, and the output's room left.
    void AllowJoinedSteps(OXATagProcessingInfo& info_io) const;
    // A closing-tag error: saved, and the output stops the page.
    void SaveTagError(const OXAString& explanation_i, const OXAString& correctiveAction_i, const OXAString& tagName_i,
                      const OXAString& completeTag_i, OXAString& output_o);

    // Debug trace rows.
    void AddFoundTagRow(const OXAString& tagName_i);
    [[gnu::cold, gnu::noinline]] void AddFoundTagRow(const OXATag& tag_i) { AddFoundTagRow(tag_i.GetName()); }
    void AddProcessingRows(const OXAString& tagName_i);
    void AddParameterRow(const OXAString& name_i, const OXAString& value_i);
    void AddBodyRows(const OXAString& body_i);
    void AddResultRows(const OXAString& output_i);
    void AddEmbeddedTagRow(const OXAString& embeddedTag_i);

    // The tag and parameter names met on this page, by their exact bytes:
    // each is cut out of its tag and given its identifier once per page
    // rather than once per use. A page names few distinct tags and
    // parameters; past kMaximumCachedNames the others are made each time.
    template <class Name>
    class NameCache
    {
    public:
        NameCache() = default;
        NameCache(const NameCache&) = delete;
        NameCache& operator=(const NameCache&) = delete;
        ~NameCache()
        {
            for (std::size_t index = 0; index < myInPlaceCount; ++index)
                myInPlace[index].entry.~Entry();
        }

        // Stays valid while names are added, unless IsUncached.
        const Name& Get(const char* bytes_i, OXAUInt32 length_i);
        // A name past the cache, overwritten by the next one made.
        bool IsUncached(const Name& name_i) const { return &name_i == myUncached.get(); }

    private:
        // A page's usual few names are kept in place, the rest in myMore.
        typedef std::pair<std::string, Name> Entry;
        static constexpr std::size_t kInPlaceNames = 8;
        // Each made when its name first comes: a page without tags makes
        // none, and most pages fewer than all.
        union InPlaceEntry
        {
            InPlaceEntry() {}
            ~InPlaceEntry() {}
            Entry entry;
        };
        std::array<InPlaceEntry, kInPlaceNames> myInPlace;
        std::size_t myInPlaceCount = 0;
        // A list: its names stay in place as it grows, and it takes no
        // memory while empty, as on most pages.
        std::list<Entry> myMore;
        // The entry last found for each hash of a name's length and outer bytes.
        static constexpr std::size_t kRecentSlots = 32;
        std::array<const Entry*, kRecentSlots> myRecent{};
        // Made for the first name past the cache.
        std::unique_ptr<Name> myUncached;
    };
    static constexpr std::size_t kMaximumCachedNames = 64;
    NameCache<OXATag> myTagNames;
    // Parameter names by their case-insensitive identifiers.
    NameCache<OXAUInt32> myParameterNames;
    // Where the tag being carried out is copied from the page to be read;
    // shared with the tag's token only until its output replaces it.
    OXAString myTagTextRoom;

    OXACore& myCore;
    OXAWebPageProcessor& myWebPageProcessor;
    OXAPreferences& myPreferences;
    OXADomainPreferences& myDomainPreferences;
    OXARegionPreferences& myRegionPreferences;
    bool myProcessingCanContinue = true;
    bool myAborted = false;
    bool myDebugMode = false;
    bool myDebugShowBody = false;
    OXAString myDebugText;
    bool mySwitchToErrorPage = false;
    TagErrorData myErrorData;
    bool myLogTagUse = false;

    OXATagDispatcher& myDispatcher;
    // FindTag's answers, direct-mapped by tag identifier: a page uses few
    // tags, each many times. An answer counts under the stamp beside it;
    // only the stamps are set before one is kept.
    struct KeptLookup
    {
        OXAUInt32 tagID;
        bool found;
        void* module;
        OXAUInt32 options;
        OXAUInt32 number;
    };
    static constexpr OXAUInt32 kKeptLookups = 16;
    OXAUInt64 myKeptLookupStamps[kKeptLookups] = {OXATagDispatcher::kUnstamped, OXATagDispatcher::kUnstamped,
                                                  OXATagDispatcher::kUnstamped, OXATagDispatcher::kUnstamped,
                                                  OXATagDispatcher::kUnstamped, OXATagDispatcher::kUnstamped,
                                                  OXATagDispatcher::kUnstamped, OXATagDispatcher::kUnstamped,
                                                  OXATagDispatcher::kUnstamped, OXATagDispatcher::kUnstamped,
                                                  OXATagDispatcher::kUnstamped, OXATagDispatcher::kUnstamped,
                                                  OXATagDispatcher::kUnstamped, OXATagDispatcher::kUnstamped,
                                                  OXATagDispatcher::kUnstamped, OXATagDispatcher::kUnstamped};
    KeptLookup myKeptLookups[kKeptLookups];
    // The length of the closing tag of the paired tag being carried out.
    OXAUInt32 myClosingTagLength = 0;
    // What the walk found for the tag it is carrying out (this token), read
    // by CallOXATag instead of a second look-up; embedded tags look up their own.
    const TokenListEntry* myFoundToken = nullptr;
    const OXATag* myFoundTag = nullptr;
    bool myFoundRegistered = false;
    BuiltIn myFoundBuiltIn = BuiltIn::kNone;
    OXATagDispatcher::Registration myFoundRegistration;
    // The record of a tag call, made once and reset for each call; a call
    // made while it is in use (from inside a module's call) makes its own.
    OXATagProcessingInfo myCallRecord;
    bool myCallRecordInUse = false;
    // The spans that ProcessOXATag found for the tag it hands to CallOXATag.
    const ParameterSpans* myParsedSpans = nullptr;
    // The page image's reading of the tag the walk hands to CallOXATag.
    const StartTagReading* myParsedReading = nullptr;
    // The token at which the walk noticed the abort; the page ends there.
    TokenListEntry* myAbortToken = nullptr;
    // Tags being carried out inside one another right now.
    OXAUInt32 myNestingDepth = 0;
    // Includes inside one another (tags registered with
    // kOXATagOptionIncludesText) that may run; read from its setting when the
    // processor is made.
    OXAUInt32 myIncludeNestingLimit = 0;
    // The bytes the module tags of this Process have output, and the bound.
    OXAUInt64 myOutputTotal = 0;
    OXAUInt32 myOutputLimit = 0;
    // What the output may still grow by, kept with the total: every call is told.
    OXAUInt64 myOutputRoom = 0;
    // Where the first pass finds and leaves the page's image; null: none.
    std::shared_ptr<const ListImage>* myPageImage = nullptr;
};

#endif
