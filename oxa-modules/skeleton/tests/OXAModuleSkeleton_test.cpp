// The module skeleton against the fake host: the record checks, each
// message's result and output write, registration, the per-region switch,
// the checkbox page and its store, and the rows without a handler.
#include "OXAModuleSkeleton.h"

#include "OXAFakeModuleHost.h"
#include "OXAModuleAPIGlue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Copies by length instead of stopping at the first NUL, so a comparison sees each byte that a
// module put into the text.
std::string Std(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// What the handlers of the test modules saw, in order.
std::vector<std::string> ourTrace;

// The trace entry holds the tag name as the glue reports it for this call. A page that wrote
// OXATEST therefore leaves "tag OXATEST", which lets tests check both that the row ran and that
// the page's spelling reached the handler.
OXAAPI_Status ProcessTest(OXAModuleInfo* info_i, OXAString& output_io)
{
    ourTrace.push_back("tag " + std::string(OXAGlueGetTag(info_i).GetName().GetCStringAccess()));
    output_io << "tag output";
    return kOXAStatusSuccess;
}

// Fails, after leaving output: the output is written all the same.
OXAAPI_Status ProcessFailing(OXAModuleInfo*, OXAString& output_io)
{
    ourTrace.push_back("failing");
    output_io << "partial";
    return kOXAStatusGeneralError;
}

// Sits in the first row of kActions, so besides answering its own name it is the handler expected
// when a description says that an unmatched action runs the first row.
OXAAPI_Status ProcessFirstAction(OXAModuleInfo*, OXAString& output_io)
{
    ourTrace.push_back("first action");
    output_io << "first answer";
    return kOXAStatusSuccess;
}

// Fails without leaving output. Together with ProcessFailing this separates the two halves of the
// rule: the status is passed on as it is, and a write is made only when there is text to write.
OXAAPI_Status ProcessSecondAction(OXAModuleInfo*, OXAString&)
{
    ourTrace.push_back("second action");
    return kOXAStatusNotFound;
}

// The page tests expect exactly this text in the last table row of the checkbox page, and the
// trace entry shows that the block was asked for.
OXAAPI_Status GetExtraBlock(OXAModuleInfo*, OXAString& output_io)
{
    ourTrace.push_back("extra get");
    output_io << "<p>extra</p>";
    return kOXAStatusSuccess;
}

// Traces the posted value, or "none" when the form did not send the field. The store tests thus
// see both that the hook ran after the checkboxes were handled and which value it could read.
OXAAPI_Status SetExtraBlock(OXAModuleInfo* info_i, OXAString&)
{
    OXAString value;
    OXAGlueGetPostArgument(info_i, "extra", 0, value, "none");
    ourTrace.push_back("extra set " + std::string(value.GetCStringAccess()));
    return kOXAStatusSuccess;
}

OXAAPI_Status GetOwnPage(OXAModuleInfo*, OXAString& output_io)
{
    output_io << "<form>own</form>";
    return kOXAStatusSuccess;
}

// Answers with a failure on purpose: a status other than success shows that the skeleton hands
// back the module's own answer instead of replacing it.
OXAAPI_Status SetOwnPage(OXAModuleInfo*, OXAString&)
{
    ourTrace.push_back("own set");
    return kOXAStatusOperationFailed;
}

// Read by Initialize and set to false by one test to make the hook fail. It is shared by all tests
// here, so SetUp puts it back to true.
bool ourInitializeAnswer = true;
// The host is asked for the folder before the answer is looked at, so 'MMPP' ends the list of
// calls even when ourInitializeAnswer is false. It also gives a test two ways to fail the hook: a
// host that refuses the folder, or the flag.
bool Initialize(OXAModuleInfo* info_i)
{
    OXAString folder;
    ourTrace.push_back("initialize");
    return OXAGlueGetModuleParentFolderPath(info_i, folder) && ourInitializeAnswer;
}

void Terminate(OXAModuleInfo*)
{
    ourTrace.push_back("terminate");
}

// The rows of kActions point at these three objects, and registration writes the names the host
// gives back into them. They outlive a single test, so a name left by one registration would
// change which action names the next test matches unless SetUp restored it.
OXAStringID ourFirstAction("First Action", kOXAIgnoreCase);
OXAStringID ourSecondAction("second", kOXAIgnoreCase);
OXAStringID ourLaterAction("later", kOXAIgnoreCase);

// The options are checked as numbers at registration: the first row must arrive as 0x20 and the
// second as 0x12. The third row has no handler; it is still registered and still gets a checkbox,
// but calling it answers "not available". Adding or moving a row changes the expected call lists,
// the page of four tags and the row numbers in the tag entry tests.
const OXAModuleTag kTags[] = {
    {"oxaTest", kOXATagOptionProhibitClosingTag, ProcessTest},
    {"oxaFailing", kOXATagOptionRequireClosingTag | kOXATagOptionUnprocessedBody, ProcessFailing},
    {"oxaLater", kOXATagOptionProhibitClosingTag, nullptr},
    {"oxaOther", kOXATagOptionProhibitClosingTag, ProcessTest},
};

// Each row carries the name to register, the handler and the object that receives the registered
// name. After registration an action is matched against that object and not against the plain name
// in the first column.
const OXAModuleAction kActions[] = {
    {"First Action", ProcessFirstAction, &ourFirstAction},
    {"second", ProcessSecondAction, &ourSecondAction},
    {"later", nullptr, &ourLaterAction},
};

// A module with everything: tags, actions, the switch, the checkbox page with
// an extra block, and both hooks.
const OXAModuleDescription kFullModule = {
    "Test Module",
    "2.5",
    "Test Author",
    "http://127.0.0.1/tracker",
    "test/TestModule",
    kOXAModuleUsesDatabase,
    kTags,
    kActions,
    kOXAModuleUnmatchedActionSucceeds,
    kOXAModuleRegionSwitch,
    {kOXAModuleCheckboxPage, GetExtraBlock, SetExtraBlock},
    {Initialize, Terminate},
};

// The bare minimum: one tag, no switch, no page, no actions.
const OXAModuleTag kBareTags[] = {
    {"oxaBare", 0, ProcessTest},
};
// The members left out at the end keep their defaults, which here means no preferences page, no
// hooks, no joined steps and no direct services. Several tests copy this description and set one
// member, so that a difference in behaviour can come from that member alone.
const OXAModuleDescription kBareModule = {
    "Bare Module", nullptr, nullptr, nullptr, "bare/BareModule", kOXAModuleWithoutDatabase,
    kBareTags,     {},      kOXAModuleUnmatchedActionIsUnknown,   kOXAModuleNoRegionSwitch,
};

// Reuses the host's record for one more message. The host's lists of calls and writes keep growing
// over several sends, so a test that wants to count only the last message clears them first.
OXAAPI_Status Send(const OXAModuleDescription& module_i, OXAFakeModuleHost& host_i, OXAAPI_Message message_i)
{
    host_i.SetMessage(message_i);
    return OXAModuleProcessRequest(module_i, host_i.Info());
}

// Tests that run a table of cases call SetUp by hand before each case, because the trace and the
// action names live outside the fixture. SetUp does not touch myHost, so such loops make a host of
// their own for each case.
class OXAModuleSkeletonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ourTrace.clear();
        ourInitializeAnswer = true;
        // As loaded: the plain names.
        ourFirstAction = OXAStringID("First Action", kOXAIgnoreCase);
        ourSecondAction = OXAStringID("second", kOXAIgnoreCase);
        ourLaterAction = OXAStringID("later", kOXAIgnoreCase);
    }

    // New for each test but not for each case in a loop: preferences, calls and written text stay
    // until the test ends.
    OXAFakeModuleHost myHost;
};

// ---------------------------------------------------------------------------
// The record

TEST(OXAModuleSkeletonDeathTest, ANullRecordPointerIsReportedWithTheModulesSourcePath)
{
    struct Case
    {
        const char* expression;
        void (*clear)(_OXAAPI_ModuleProcessingInfo&);
    };
    // Each lambda captures nothing, so it converts to the plain function pointer in Case. It
    // clears one pointer and leaves the others valid, so the expected message can only come from
    // the check of that pointer.
    const Case cases[] = {
        {"processingInfo->connID_i", [](_OXAAPI_ModuleProcessingInfo& info) { info.connID_i = nullptr; }},
        {"processingInfo->OXAServerSupportFunction",
         [](_OXAAPI_ModuleProcessingInfo& info) { info.OXAServerSupportFunction = nullptr; }},
        {"processingInfo->OXADatabaseSupportFunction",
         [](_OXAAPI_ModuleProcessingInfo& info) { info.OXADatabaseSupportFunction = nullptr; }},
    };
    for (const Case& c : cases) {
        OXAFakeModuleHost host;
        // Info() hands out the same record on the next line, so the pointer cleared here is the
        // one the skeleton checks.
        c.clear(*host.Info());
        // The call runs in a child process, and the pattern is matched against what that process
        // writes to its error output. The FILE line must hold the source path from the
        // description, "test/TestModule", which tells a reader of the log which module was called
        // wrongly.
        EXPECT_DEATH(OXAModuleProcessRequest(kFullModule, host.Info()),
                     std::string("^\tFILE: \"test/TestModule\"\nNULL POINTER ASSERTION: ") + c.expression + "\n")
            << c.expression;
    }
    // With no record at all the check of the pointer itself has to come first; reading any member
    // before it would crash without this message.
    EXPECT_DEATH(OXAModuleProcessRequest(kFullModule, nullptr),
                 "^\tFILE: \"test/TestModule\"\nNULL POINTER ASSERTION: processingInfo\n");
}

TEST_F(OXAModuleSkeletonTest, TheDatabasePointerIsCheckedOnlyForModulesThatUseDatabases)
{
    // The same null pointer ends the process for kFullModule, which declares that it uses
    // databases. kBareModule declares that it does not, so the call has to go through to the
    // handler.
    myHost.Info()->OXADatabaseSupportFunction = nullptr;
    myHost.tag = "oxaBare";
    EXPECT_EQ(kOXAStatusSuccess, Send(kBareModule, myHost, kOXAMessageProcessTag));
    EXPECT_EQ("tag output", myHost.written);
}

// ---------------------------------------------------------------------------
// Messages, results and output writes

TEST_F(OXAModuleSkeletonTest, EachMessageAnswersAndWritesAsTheTableSays)
{
    struct Case
    {
        const char* what;
        const OXAModuleDescription* module;
        OXAAPI_Message message;
        const char* tag;
        const char* action;
        OXAAPI_Status result;
        std::vector<std::string> writes;
    };
    // The page is built directly, with the text that GetExtraBlock would supply and from a host
    // without stored preferences. The hosts in the loop have none either, so the message must
    // write exactly this text.
    const std::string page = Std(OXAModuleGetCheckboxPage(myHost.Info(), kFullModule, {"<p>extra</p>"}));
    myHost.calls.clear();
    // An empty list of writes means that the host's write function is not called at all, not that
    // it gets an empty text. The two rows with names that no action holds give 0 because
    // kFullModule says that an unmatched action succeeds; kBareModule has no actions and answers
    // that the function is unknown.
    const Case cases[] = {
        {"a tag", &kFullModule, kOXAMessageProcessTag, "oxaTest", "", 0, {"tag output"}},
        {"a failing tag still writes", &kFullModule, kOXAMessageProcessTag, "oxaFailing", "", kOXAStatusGeneralError,
         {"partial"}},
        {"a tag the module has not", &kFullModule, kOXAMessageProcessTag, "oxaUnknown", "", 0, {}},
        {"an action", &kFullModule, kOXAMessageProcessAction, "", "FirstAction.oxamodule", 0, {"first answer"}},
        {"an action in another letter case", &kFullModule, kOXAMessageProcessAction, "", "firstaction.OXAMODULE", 0,
         {"first answer"}},
        {"a failing action", &kFullModule, kOXAMessageProcessAction, "", "second.oxamodule", kOXAStatusNotFound, {}},
        {"another action name", &kFullModule, kOXAMessageProcessAction, "", "Other.oxamodule", 0, {}},
        {"the plain name, not the registered one", &kFullModule, kOXAMessageProcessAction, "", "First Action", 0, {}},
        {"the preferences page", &kFullModule, kOXAMessageGetPreferences, "", "", 0, {page}},
        {"its store", &kFullModule, kOXAMessageSetPreferences, "", "", 0, {}},
        {"terminate", &kFullModule, kOXAMessageTerminate, "", "", 0, {}},
        {"an unknown message", &kFullModule, OXA_FCC("MXyz"), "", "", kOXAStatusUnknownFunction, {}},
        {"a database message", &kFullModule, OXA_FCC("MDOp"), "", "", kOXAStatusUnknownFunction, {}},
        {"no preferences page", &kBareModule, kOXAMessageGetPreferences, "", "", kOXAStatusUnknownFunction, {}},
        {"no preferences store", &kBareModule, kOXAMessageSetPreferences, "", "", kOXAStatusUnknownFunction, {}},
        {"no actions", &kBareModule, kOXAMessageProcessAction, "", "Any.oxamodule", kOXAStatusUnknownFunction, {}},
    };
    // The registered names, as after 'MIni'.
    ourFirstAction = OXAStringID("FirstAction.oxamodule", kOXAIgnoreCase);
    // From here on "second.oxamodule" finds the row and the plain "second" would not. The names
    // are set by hand because no 'MIni' is sent in this test.
    ourSecondAction = OXAStringID("second.oxamodule", kOXAIgnoreCase);
    for (const Case& c : cases) {
        // A host per case keeps the writes of one message apart from those of the next, so the
        // whole list can be compared.
        OXAFakeModuleHost host;
        host.tag = c.tag;
        host.actionName = c.action;
        EXPECT_EQ(OXAFakeHostCode(c.result), OXAFakeHostCode(Send(*c.module, host, c.message))) << c.what;
        EXPECT_EQ(c.writes, host.writes) << c.what;
    }
}

TEST_F(OXAModuleSkeletonTest, TerminateAndUnknownMessagesTouchNothing)
{
    // Only the hook runs; the host is not called, which the empty list of selectors below shows.
    // The unknown message after it must be turned down before the skeleton asks the host for
    // anything.
    EXPECT_EQ(kOXAStatusSuccess, Send(kFullModule, myHost, kOXAMessageTerminate));
    EXPECT_EQ(std::vector<std::string>{"terminate"}, ourTrace);
    EXPECT_EQ("", myHost.Selectors());
    EXPECT_EQ(kOXAStatusUnknownFunction, Send(kFullModule, myHost, OXA_FCC("MXyz")));
    EXPECT_EQ("", myHost.Selectors());
    // Without actions, 'MAct' answers without asking for the name.
    EXPECT_EQ(kOXAStatusUnknownFunction, Send(kBareModule, myHost, kOXAMessageProcessAction));
    EXPECT_EQ("", myHost.Selectors());
}

// ---------------------------------------------------------------------------
// Registration

TEST_F(OXAModuleSkeletonTest, RegistrationMakesEveryCallInOrderAndTakesBackTheActionNames)
{
    EXPECT_EQ(kOXAStatusSuccess, Send(kFullModule, myHost, kOXAMessageInitialize));
    // One 'MRfT' for each of the four tag rows, the one without a handler included, and one 'MRfA'
    // for each of the three actions. The closing 'MMPP' does not come from the skeleton but from
    // the Initialize hook, which proves that the hook runs after all registrations.
    EXPECT_EQ("MRMN MRMV MRMA MRVt MRfT MRfT MRfT MRfT MRfA MRfA MRfA MMPP", myHost.Selectors());
    const std::vector<std::string> texts = {"Test Module", "2.5", "Test Author", "http://127.0.0.1/tracker",
                                            "oxaTest", "oxaFailing", "oxaLater", "oxaOther",
                                            "First Action", "second", "later"};
    // The eleven texts belong to calls 0 to 10: four about the module, four tags and three
    // actions. Call 11 is the hook's question for the folder and is left out.
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], myHost.calls[i].text1) << i;
    // The value word of a tag registration carries the row's options: 0x20 for a tag that
    // prohibits a closing tag, 0x12 for the two options of the second row joined together.
    const std::vector<OXAFakeHostCall> tags = myHost.CallsOf(kOXAServerRegisterForTag);
    EXPECT_EQ(0x20u, tags[0].valueIn);
    EXPECT_EQ(0x12u, tags[1].valueIn);
    // The host's form of the name replaces the plain one: "First Action" loses its blank and gains
    // the suffix, which gives "FirstAction.oxamodule". Later action messages carry this form, so
    // matching depends on taking it back.
    EXPECT_EQ("FirstAction.oxamodule", std::string(ourFirstAction.GetCStringAccess()));
    EXPECT_EQ("second.oxamodule", std::string(ourSecondAction.GetCStringAccess()));
    EXPECT_EQ(std::vector<std::string>{"initialize"}, ourTrace);

    // Only what the description names: no version, author or address here.
    OXAFakeModuleHost bare(kOXAMessageInitialize);
    EXPECT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(kBareModule, bare.Info()));
    EXPECT_EQ("MRMN MRfT", bare.Selectors());
}

TEST_F(OXAModuleSkeletonTest, ARefusedRegistrationFailsInitializationAfterEveryCall)
{
    struct Case
    {
        OXAAPI_ServerFunction selector;
        const char* text;
    };
    // A text beside the selector narrows the refusal to one registration, so the first tag, the
    // last tag and a middle action can fail on their own. The last case is refused inside the
    // Initialize hook and not in the skeleton's own calls.
    const Case cases[] = {
        {kOXAServerRegisterModuleName, ""},    {kOXAServerRegisterModuleVersion, ""},
        {kOXAServerRegisterModuleAuthor, ""},  {kOXAServerRegisterModuleVersionTrackerURL, ""},
        {kOXAServerRegisterForTag, "oxaTest"}, {kOXAServerRegisterForTag, "oxaOther"},
        {kOXAServerRegisterForAction, "second"}, {kOXAServerGetModuleParentFolderPath, ""},
    };
    for (const Case& c : cases) {
        // The action names still hold what the previous case registered. Without this reset the
        // refused action would not show its plain name, and the trace would hold more than one
        // "initialize".
        SetUp();
        OXAFakeModuleHost host(kOXAMessageInitialize);
        host.Refuse(c.selector, kOXAStatusUnknownFunction, c.text);
        // The host refuses with "unknown function", yet initialization reports "unknown error":
        // the skeleton remembers that something failed and does not pass on the host's own status.
        EXPECT_EQ(kOXAStatusUnknownError, OXAModuleProcessRequest(kFullModule, host.Info()))
            << OXAFakeHostCode(c.selector) << " " << c.text;
        // The list is the same as in a successful registration. A refusal must not end the
        // sequence early, whichever call it hits, and the hook still runs.
        EXPECT_EQ("MRMN MRMV MRMA MRVt MRfT MRfT MRfT MRfT MRfA MRfA MRfA MMPP", host.Selectors())
            << OXAFakeHostCode(c.selector) << " " << c.text;
        EXPECT_EQ(std::vector<std::string>{"initialize"}, ourTrace);
        // A refused action keeps its plain name.
        EXPECT_EQ(c.selector == kOXAServerRegisterForAction ? "second" : "second.oxamodule",
                  std::string(ourSecondAction.GetCStringAccess()));
        // The row before the refused one keeps the name it got back, so one refusal does not undo
        // the other registrations.
        EXPECT_EQ("FirstAction.oxamodule", std::string(ourFirstAction.GetCStringAccess()));
    }

    // The hook's own failure counts as well.
    SetUp();
    // Set after SetUp, which would turn it back to true. The host accepts every call here, so the
    // failed status can come only from the hook's return value.
    ourInitializeAnswer = false;
    EXPECT_EQ(kOXAStatusUnknownError, Send(kFullModule, myHost, kOXAMessageInitialize));
}

// ---------------------------------------------------------------------------
// The per-region switch

TEST_F(OXAModuleSkeletonTest, OnlyAnExactNoSwitchesATagOff)
{
    struct Case
    {
        const char* tag;
        const char* stored; // null: no preference
        bool refused;       // the preference read fails
        bool runs;
    };
    // The comparison is exact in letter case and length: "no" switches the tag off, while "No",
    // "NO" and "no " with a blank leave it on. An absent or empty preference leaves it on as well,
    // so a region that never stored anything runs all tags.
    const Case cases[] = {
        {"oxaTest", nullptr, false, true}, {"oxaTest", "no", false, false}, {"oxaTest", "No", false, true},
        {"oxaTest", "NO", false, true},    {"oxaTest", "off", false, true}, {"oxaTest", "", false, true},
        {"oxaTest", "yes", false, true},   {"oxaTest", "no ", false, true},
        // The key is the tag as the page wrote it; the host matches it in any case.
        {"OXATEST", "no", false, false},
        // A failed read gives the default: on.
        {"oxaTest", "no", true, true},
    };
    for (const Case& c : cases) {
        SetUp();
        OXAFakeModuleHost host;
        host.tag = c.tag;
        // Stored under the table's spelling even when the page writes OXATEST. That case passes
        // only because the host finds a preference in any letter case.
        if (c.stored)
            host.preferences["oxaTest"] = c.stored;
        // The value "no" is stored but cannot be read. The tag must run, so a host error never
        // disables a tag by itself.
        if (c.refused)
            host.Refuse(kOXAServerGetPreference, kOXAStatusUnknownFunction);
        // A tag that is switched off is a success with no output, not an error, so the page around
        // it is not disturbed.
        EXPECT_EQ(kOXAStatusSuccess, Send(kFullModule, host, kOXAMessageProcessTag)) << c.tag << " " << c.stored;
        EXPECT_EQ(c.runs ? "tag output" : "", host.written) << c.tag << " " << (c.stored ? c.stored : "(none)");
        EXPECT_EQ(c.runs, !ourTrace.empty());
        const std::vector<OXAFakeHostCall> reads = host.CallsOf(kOXAServerGetPreference);
        // One read per call in every case, the refused one included: a failed read is not tried
        // again. The assertion stops the test here because the next line reads the first element.
        ASSERT_EQ(1u, reads.size());
        EXPECT_EQ(c.tag, reads[0].text1);
    }
}

// A tag name longer than the skeleton reads in one go.
const char kLongTagName[] = "oxaAVeryLongTagNameThatGoesOnAndOnWellPastSixtyFourCharactersOfName";
// The second name has 67 characters, so it cannot fit in a first read of 64 bytes, while the first
// fits easily. Both use the same handler, because the trace and the output only need to tell
// whether a row ran.
const OXAModuleTag kNamedTags[] = {
    {"oxaTest", 0, ProcessTest},
    {kLongTagName, 0, ProcessTest},
};
// Has the region switch, so the long name must survive in two places: in the search for the row
// and as the key of the preference.
const OXAModuleDescription kNamedModule = {
    "Named Module", nullptr, nullptr, nullptr, "named/NamedModule", kOXAModuleWithoutDatabase,
    kNamedTags,     {},      kOXAModuleUnmatchedActionIsUnknown,  kOXAModuleRegionSwitch,
};

TEST_F(OXAModuleSkeletonTest, TagRowsAndSwitchesGoByTheWholeNameOfAnyLength)
{
    // Guards the test itself: sizeof counts the closing NUL, so the name gives 68. If someone
    // shortened the name to 63 characters or fewer, the cases below would no longer reach the
    // second read, and this line would say so.
    ASSERT_GT(sizeof kLongTagName, 64u);
    const std::string longName = kLongTagName;
    std::string upperLong = longName;
    for (char& c : upperLong)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case
    {
        std::string tag;
        const char* stored; // the tag's switch; null: none
        bool runs;
    };
    // The name cut to 63 characters is what would be left in a 64-byte buffer with its NUL. It
    // must not find the long row, and neither must the long name with one letter more, so a match
    // always needs the whole name.
    const Case cases[] = {
        {"oxaTest", nullptr, true},       {"OXATEST", nullptr, true},        {"oxaTes", nullptr, false},
        {"oxaTestX", nullptr, false},     {longName, nullptr, true},         {upperLong, nullptr, true},
        {longName + "X", nullptr, false}, {longName.substr(0, 63), nullptr, false},
        {longName, "no", false},          {upperLong, "no", false},
    };
    for (const Case& c : cases) {
        SetUp();
        OXAFakeModuleHost host;
        host.tag = c.tag;
        if (c.stored)
            host.preferences[longName] = c.stored;
        EXPECT_EQ(kOXAStatusSuccess, Send(kNamedModule, host, kOXAMessageProcessTag)) << c.tag;
        EXPECT_EQ(c.runs ? "tag output" : "", host.written) << c.tag;
        const std::vector<OXAFakeHostCall> reads = host.CallsOf(kOXAServerGetPreference);
        // The switch is read once even for names that no row holds, such as "oxaTes": the read
        // does not depend on whether a row is found. The key must be the complete name as the page
        // wrote it, also for the long one.
        ASSERT_EQ(1u, reads.size()) << c.tag;
        EXPECT_EQ(c.tag, reads[0].text1);
    }
}

// Rows that say which of them ran.
template <int Row>
OXAAPI_Status ProcessRow(OXAModuleInfo*, OXAString& output_io)
{
    // The row number becomes part of the output, so a test can tell apart rows that have the same
    // name.
    output_io << "row " << OXAString(std::to_string(Row).c_str());
    return kOXAStatusSuccess;
}

// Used as the otherTag hook. Without it a tag that matches no row writes nothing; with it the miss
// becomes visible as "other".
OXAAPI_Status ProcessOtherTag(OXAModuleInfo*, OXAString& output_io)
{
    output_io << "other";
    return kOXAStatusSuccess;
}

// Several names are the beginning of another one: "oxa", "oxaS", "oxaSet" and "oxaSetCookie". A
// lookup that compared only the shorter length would pick a wrong row. The rows are in no sorted
// order, and where a name occurs twice the lower row number wins.
const OXAModuleTag kLookupTags[] = {
    {"oxaSet", 0, ProcessRow<0>},
    {"oxaSetCookie", 0, ProcessRow<1>},
    {"OXASET", 0, ProcessRow<2>}, // the same name as row 0: never runs
    {"oxaS", 0, ProcessRow<3>},
    {kLongTagName, 0, ProcessRow<4>},
    {"oxa", 0, ProcessRow<5>},
    {"oxaGet", 0, ProcessRow<6>},
    {"oxaSetCookie", 0, ProcessRow<7>}, // the same name as row 1
};

// Returns a new description each time, so a test can change its rows without touching another
// test's. The region switch is off, which leaves the lookup as the only thing that decides the
// output.
OXAModuleDescription LookupModule()
{
    OXAModuleDescription module = {"Lookup", nullptr, nullptr, nullptr, "lookup/Lookup", kOXAModuleWithoutDatabase,
                                   kLookupTags, {}, kOXAModuleUnmatchedActionIsUnknown, kOXAModuleNoRegionSwitch};
    module.hooks.otherTag = ProcessOtherTag;
    return module;
}

// Each call uses a new host, so the returned text belongs to this one tag. The description comes
// by reference, so a lookup built during the call stays in the caller's object for the next one.
std::string RunTagOf(const OXAModuleDescription& module_i, const std::string& tag_i)
{
    OXAFakeModuleHost host;
    host.tag = tag_i;
    EXPECT_EQ(kOXAStatusSuccess, Send(module_i, host, kOXAMessageProcessTag)) << tag_i;
    return host.written;
}

TEST_F(OXAModuleSkeletonTest, TheFirstRowOfANameRunsWhateverItsLetterCase)
{
    const std::string longName = kLongTagName;
    std::string mixedLong = longName;
    // Raises every second character, which gives a spelling that is neither the table's nor all
    // capitals. A search that only tried those two forms would miss it.
    for (std::size_t i = 0; i < mixedLong.size(); i += 2)
        mixedLong[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixedLong[i])));
    // The misses differ from a row by one character at an end: "oxaSe" is one short, "oxaSets" one
    // too long, and the long name is cut at the front, cut to 64 characters or extended. Each must
    // reach the hook and not the nearest row.
    const struct
    {
        std::string tag;
        const char* runs;
    } cases[] = {
        {"oxaSet", "row 0"},         {"OXASET", "row 0"},         {"OxAsEt", "row 0"},
        {"oxaSetCookie", "row 1"},   {"OXASETCOOKIE", "row 1"},   {"oxaS", "row 3"},
        {"oxa", "row 5"},            {"OXAGET", "row 6"},         {longName, "row 4"},
        {mixedLong, "row 4"},        {"oxaSe", "other"},          {"oxaSets", "other"},
        {"oxaSetCooki", "other"},    {"ox", "other"},             {"oxaGetX", "other"},
        {"oxa Set", "other"},        {longName + "X", "other"},   {longName.substr(0, 64), "other"},
        {longName.substr(1), "other"},
    };
    const OXAModuleDescription module = LookupModule();
    for (const auto& c : cases)
        EXPECT_EQ(c.runs, RunTagOf(module, c.tag)) << c.tag;
    // A copy looks its rows up on its own; so does a copy given other rows.
    OXAModuleDescription other = module;
    EXPECT_EQ("row 1", RunTagOf(other, "oxasetcookie"));
    // The copy has already looked up a tag with the old rows. Giving it new ones must make that
    // lookup worthless: "oxaSet" is now unknown to the copy, while the last check shows that the
    // original still finds its row 0.
    other.tags = kNamedTags;
    EXPECT_EQ("tag output", RunTagOf(other, "OXATEST"));
    EXPECT_EQ("other", RunTagOf(other, "oxaSet"));
    EXPECT_EQ("row 0", RunTagOf(module, "oxaSet"));
}

TEST_F(OXAModuleSkeletonTest, RowsChangedAfterTheFirstCallAreStillFound)
{
    OXAModuleDescription module = LookupModule();
    EXPECT_EQ("row 6", RunTagOf(module, "oxaGet"));
    // Assigning the table is all a caller does; nothing tells the lookup about it. The next call
    // has to notice that the rows are not those it was built from, here and again when the first
    // table is put back below.
    module.tags = kNamedTags;
    EXPECT_EQ("tag output", RunTagOf(module, "oxaTest"));
    EXPECT_EQ("other", RunTagOf(module, "oxaGet"));
    module.tags = kLookupTags;
    EXPECT_EQ("row 0", RunTagOf(module, "OXASET"));
}

TEST_F(OXAModuleSkeletonTest, ASwitchValueLongerThanTheFirstBufferIsReadAgainAndIsNotNo)
{
    // The three texts have 31, 32 and 102 characters. The last begins with "no", so it also shows
    // that the comparison covers the whole value and not just its beginning.
    for (const std::string& stored : {std::string(31, 'n'), std::string(32, 'n'), "no" + std::string(100, ' ')}) {
        SetUp();
        OXAFakeModuleHost host;
        host.tag = "oxaTest";
        host.preferences["oxaTest"] = stored;
        EXPECT_EQ(kOXAStatusSuccess, Send(kFullModule, host, kOXAMessageProcessTag)) << stored;
        EXPECT_EQ("tag output", host.written) << stored;
        // A text of 31 characters and its NUL fill a buffer of 32 bytes, so one call is enough.
        // From 32 characters on the first call cannot deliver the value whole and a second one
        // fetches it.
        EXPECT_EQ(stored.size() < 32 ? 1u : 2u, host.CallsOf(kOXAServerGetPreference).size()) << stored;
    }
}

TEST_F(OXAModuleSkeletonTest, AModuleWithoutTheSwitchNeverReadsIt)
{
    myHost.tag = "oxaBare";
    // This value would switch the tag off if anyone read it, so the output below proves that the
    // module's description decides whether the preference counts.
    myHost.preferences["oxaBare"] = "no";
    EXPECT_EQ(kOXAStatusSuccess, Send(kBareModule, myHost, kOXAMessageProcessTag));
    EXPECT_EQ("tag output", myHost.written);
    EXPECT_TRUE(myHost.CallsOf(kOXAServerGetPreference).empty());
}

// ---------------------------------------------------------------------------
// A parameter's text read in place

TEST(OXAModuleParameterTextTest, ReadsWhatTheGlueReadsWithTheSameCalls)
{
    const OXAStringID name("Param", kOXAIgnoreCase);
    struct Case
    {
        const char* what;
        const char* stored; // null: no such parameter
        OXAUInt32 index;
    };
    // The lengths 31, 32 and 33 lie on both sides of the point where a value no longer fits the
    // first buffer, and 300 lies far beyond it. The empty text must count as found, unlike a
    // missing parameter.
    const std::string sizes[] = {"", "v", std::string(31, 'a'), std::string(32, 'b'), std::string(33, 'c'),
                                 std::string(300, 'd')};
    // The second case asks for occurrence 1 of a parameter that was stored once. It must be
    // treated like a missing one, although the name exists.
    std::vector<Case> cases = {{"missing", nullptr, 0}, {"a later occurrence", "x", 1}};
    // The cases keep bare pointers into these strings, so the array has to stay unchanged and
    // alive until the loop over the cases has ended.
    for (const std::string& text : sizes)
        cases.push_back({"stored", text.c_str(), 0});
    for (const Case& c : cases) {
        // Three hosts with the same content: one answers the glue function, which sets the
        // expected result, one the in-place reader and one the reader with a constant name.
        // Separate hosts keep separate call lists that can be compared call by call.
        OXAFakeModuleHost glue;
        OXAFakeModuleHost mine;
        if (c.stored) {
            glue.tagParameters["param"] = c.stored;
            mine.tagParameters["param"] = c.stored;
        }
        // The starting text matters for the missing cases. The glue must overwrite it with the
        // empty default; if it stayed, it would differ from what the reader returns.
        OXAString expected("untouched");
        const bool found = OXAGlueGetTagParameter(glue.Info(), name, c.index, expected, OXAString());
        const OXAModuleParameterText text(mine.Info(), name, c.index);
        const std::string label = std::string(c.what) + " " + std::to_string(c.stored ? std::strlen(c.stored) : 0);
        // A module's constant name reads the same with the same calls.
        OXAFakeModuleHost constant;
        if (c.stored)
            constant.tagParameters["param"] = c.stored;
        const OXAModuleParameterText byConstant(constant.Info(), OXAModuleParameterName("Param"), c.index);
        EXPECT_EQ(found, byConstant.IsFound()) << label;
        EXPECT_EQ(Std(expected), Std(byConstant.GetString())) << label;
        EXPECT_EQ(mine.Selectors(), constant.Selectors()) << label;
        // The loop below indexes both lists by the same number, so a difference in length has to
        // end the test first.
        ASSERT_EQ(mine.calls.size(), constant.calls.size()) << label;
        for (std::size_t i = 0; i < mine.calls.size(); ++i) {
            // The size words show how much room each call offered. Equal results with other sizes
            // would still mean that the host is asked differently, for example with a larger first
            // buffer.
            EXPECT_EQ(mine.calls[i].size1, constant.calls[i].size1) << label << " call " << i;
            EXPECT_EQ(mine.calls[i].size2, constant.calls[i].size2) << label << " call " << i;
            EXPECT_EQ(mine.calls[i].valueIn, constant.calls[i].valueIn) << label << " call " << i;
            EXPECT_EQ("Param", constant.calls[i].text1) << label << " call " << i;
        }
        EXPECT_EQ(found, text.IsFound()) << label;
        EXPECT_EQ(Std(expected), std::string(text.GetText(), text.GetLength())) << label;
        // Callers may use the text as a C string: it ends with a NUL right after its last
        // character, also when the parameter was not found and the length is zero.
        EXPECT_EQ(text.GetLength(), std::strlen(text.GetText())) << label;
        EXPECT_EQ(Std(expected), Std(text.GetString())) << label;
        // The same calls: selectors, size words in, name and occurrence.
        EXPECT_EQ(glue.Selectors(), mine.Selectors()) << label;
        ASSERT_EQ(glue.calls.size(), mine.calls.size()) << label;
        for (std::size_t i = 0; i < mine.calls.size(); ++i) {
            EXPECT_EQ(glue.calls[i].size1, mine.calls[i].size1) << label << " call " << i;
            EXPECT_EQ(glue.calls[i].size2, mine.calls[i].size2) << label << " call " << i;
            EXPECT_EQ(glue.calls[i].valueIn, mine.calls[i].valueIn) << label << " call " << i;
            EXPECT_EQ("Param", mine.calls[i].text1) << label << " call " << i;
        }
    }
}

TEST(OXAModuleParameterTextTest, ReadsTheTagBlockToItsEdgesWithoutCallingTheHost)
{
    const OXAStringID name("Param", kOXAIgnoreCase);
    // A value at the text's first byte, values around the first buffer's
    // size, and an empty one right past the last byte.
    const std::string text = "v" + std::string("Param") + std::string(32, 'b') + "PARAM" + std::string(33, 'c') +
                             "param";
    OXAFakeTagBlock block(text);
    // Each parameter gives name offset, name length, value offset and value length. The text has
    // "v" at 0, "Param" at 1, 32 letters from 6, "PARAM" at 38, 33 letters from 43 and "param" at
    // 76, which makes 81 bytes. The fourth parameter reuses the name at 76 and puts its empty
    // value at offset 81, just past the end, which must be accepted because no byte is read there.
    block.Name(1, 5).Parameter(1, 5, 0, 1).Parameter(38, 5, 6, 32).Parameter(76, 5, 43, 33).Parameter(
        76, 5, static_cast<OXAUInt32>(text.size()), 0);
    OXAFakeModuleHost host;
    _OXAAPI_ModuleProcessingInfo* info = host.InfoWithBlock(block.Get());
    const std::string expected[] = {"v", std::string(32, 'b'), std::string(33, 'c'), ""};
    // A module's constant name, in another letter case, finds the same.
    const OXAModuleParameterName constant("pARAM");
    // The block holds four occurrences of the name, numbered 0 to 3, in three spellings. Number 4
    // is one past the last and must be reported as not found, by the glue and by both forms of the
    // name.
    for (OXAUInt32 index = 0; index <= 4; ++index) {
        const OXAModuleParameterText value(info, name, index);
        const OXAModuleParameterText byConstant(info, constant, index);
        OXAString glue;
        EXPECT_EQ(index < 4, OXAGlueGetTagParameter(info, name, index, glue, OXAString())) << index;
        EXPECT_EQ(index < 4, value.IsFound()) << index;
        EXPECT_EQ(index < 4, byConstant.IsFound()) << index;
        EXPECT_EQ(index < 4 ? expected[index] : "", std::string(value.GetText(), value.GetLength())) << index;
        EXPECT_EQ(Std(glue), Std(value.GetString())) << index;
        EXPECT_EQ(Std(glue), Std(byConstant.GetString())) << index;
        // In the block the value "v" is followed directly by the letters of "Param", with no NUL
        // between them. The reader therefore has to supply an end of its own; a bare pointer into
        // the block would run on into the next name.
        EXPECT_EQ(value.GetLength(), std::strlen(value.GetText())) << index;
        EXPECT_EQ(byConstant.GetLength(), std::strlen(byConstant.GetText())) << index;
    }
    // One host serves all lookups above, the glue's included, so an empty list means that none of
    // them fell back to a host call.
    EXPECT_EQ("", host.Selectors());
}

// ---------------------------------------------------------------------------
// The tag block

TEST_F(OXAModuleSkeletonTest, TheModuleAnnouncesTheTagBlockAndTheSwitchOnlyWhenItHasOne)
{
    // The capabilities travel in the value word of the call that registers the module's name, the
    // first call of all, so that the host can answer them before the first tag is registered.
    EXPECT_EQ(kOXAStatusSuccess, Send(kFullModule, myHost, kOXAMessageInitialize));
    ASSERT_EQ(1u, myHost.CallsOf(kOXAServerRegisterModuleName).size());
    EXPECT_EQ(kOXACapabilityTagBlock | kOXACapabilityTagNumber | kOXACapabilityRegionSwitch,
              myHost.CallsOf(kOXAServerRegisterModuleName)[0].valueIn);
    OXAFakeModuleHost bare(kOXAMessageInitialize);
    EXPECT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(kBareModule, bare.Info()));
    EXPECT_EQ(kOXACapabilityTagBlock | kOXACapabilityTagNumber, bare.CallsOf(kOXAServerRegisterModuleName)[0].valueIn);
}

// Only a module that asks for joined steps announces them (and, with them,
// the record whose block carries the step fields).
TEST_F(OXAModuleSkeletonTest, JoinedStepsAreAnnouncedOnlyWhenAskedFor)
{
    OXAModuleDescription joined = kBareModule;
    // The only difference from kBareModule, so the extra bit in the word below can come only from
    // this request.
    joined.steps = kOXAModuleJoinedSteps;
    OXAFakeModuleHost host(kOXAMessageInitialize);
    EXPECT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(joined, host.Info()));
    EXPECT_EQ(kOXACapabilityTagBlock | kOXACapabilityTagNumber | kOXACapabilityJoinedSteps,
              host.CallsOf(kOXAServerRegisterModuleName)[0].valueIn);
}

// The bare module, taking the host's direct services.
const OXAModuleDescription kDirectModule = {
    "Direct Module", nullptr, nullptr, nullptr, "direct/DirectModule", kOXAModuleWithoutDatabase,
    kBareTags,       {},      kOXAModuleUnmatchedActionIsUnknown,     kOXAModuleNoRegionSwitch,
    {},              {},      nullptr,                                kOXAModuleDirectServices,
};

// Collects what goes past the fake host. Text lands either here or in the host's list of writes,
// which is how the test tells the two ways apart.
std::string ourDirectWrites;
// Appends by length, since the interface hands over bytes and a count. The context pointer is not
// used, as the target is the string above.
OXAAPI_Status WriteDirectly(void*, const char* bytes_i, OXAUInt32 length_i)
{
    ourDirectWrites.append(bytes_i, length_i);
    return kOXAStatusSuccess;
}

TEST_F(OXAModuleSkeletonTest, DirectServicesAreUsedOnlyWhenAskedForAndHandedBackWhole)
{
    // Only the write function is set. The test needs no more than that, and the null members show
    // that the table is accepted by its size without a check of each function.
    _OXAAPI_DirectServices whole{sizeof(_OXAAPI_DirectServices), WriteDirectly, nullptr, nullptr, nullptr};
    _OXAAPI_DirectServices shorter = whole;
    // States a size that covers one pointer only, for example 12 bytes where pointers have 8. The
    // module has to treat a table shorter than the one it knows as if none had been handed over,
    // because it would otherwise read members that the host never filled.
    shorter.size = sizeof(OXAUInt32) + sizeof(void*);
    struct Case
    {
        const char* what;
        const OXAModuleDescription* module;
        const _OXAAPI_DirectServices* handed; // what the host writes into data2; null: leaves it
        bool used;
    };
    const Case cases[] = {
        {"asked and handed", &kDirectModule, &whole, true},
        {"asked, host without them", &kDirectModule, nullptr, false},
        {"asked, a shorter table", &kDirectModule, &shorter, false},
        {"not asked", &kBareModule, &whole, false},
    };
    for (const Case& c : cases) {
        OXAFakeModuleHost host(kOXAMessageInitialize);
        // Takes over the host's answers for registration and for tags. It refers to the current
        // case and is used only within this turn of the loop, so the captured reference stays
        // valid.
        host.handler = [&](const OXAFakeHostCall& call_i, void* data1_i, OXAUInt32* size1_i, void* data2_i,
                           OXAUInt32* size2_i, OXAUInt32*) {
            // The host has no tag set in this test, so the name is supplied here; without it the
            // tag messages below would find no row.
            if (call_i.selector == kOXAServerGetTag)
                return OXAFakeHostAnswer(data1_i, size1_i, "oxaBare");
            // What is copied is the pointer to the table, not the table, hence the size of a
            // pointer. A module that did not ask offers no place for it, and then nothing is
            // written.
            if (call_i.selector == kOXAServerRegisterModuleName && c.handed && data2_i && *size2_i == sizeof c.handed)
                std::memcpy(data2_i, &c.handed, sizeof c.handed);
            return kOXAStatusSuccess;
        };
        ASSERT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(*c.module, host.Info())) << c.what;
        const OXAFakeHostCall name = host.CallsOf(kOXAServerRegisterModuleName).at(0);
        const bool asked = c.module == &kDirectModule;
        EXPECT_EQ(kOXACapabilityTagBlock | kOXACapabilityTagNumber | (asked ? kOXACapabilityDirectServices : 0),
                  name.valueIn)
            << c.what;
        // Room for the answer is passed only when the description asks for the services; otherwise
        // the call has to look as it did without them.
        EXPECT_EQ(asked, name.hasData2) << c.what;
        // Compares addresses: the module keeps the host's own table and makes no copy, so the
        // table has to live until 'MTrm'.
        EXPECT_EQ(c.used ? &whole : nullptr, OXAModuleGetDirectServices()) << c.what;

        // A tag's output goes through the table, or through 'MWtS' as before.
        ourDirectWrites.clear();
        // Drops the registration calls, so the count of writes below belongs to the tag alone.
        host.calls.clear();
        EXPECT_EQ(kOXAStatusSuccess, Send(*c.module, host, kOXAMessageProcessTag)) << c.what;
        const std::vector<OXAFakeHostCall> writes = host.CallsOf(kOXAServerWriteToServer);
        EXPECT_EQ(c.used ? 0u : 1u, writes.size()) << c.what;
        EXPECT_EQ(c.used ? "tag output" : "", ourDirectWrites) << c.what;
        // The count above is checked without stopping the test, so the list may be empty here; the
        // condition keeps the access to its first element valid.
        if (!c.used && !writes.empty()) {
            EXPECT_EQ("tag output", writes[0].text1) << c.what;
        }

        // 'MTrm' forgets the table: the next tag calls the host.
        EXPECT_EQ(kOXAStatusSuccess, Send(*c.module, host, kOXAMessageTerminate)) << c.what;
        // The pointer is kept outside the description, so this also gives the next case a start
        // without a table from the previous one.
        EXPECT_EQ(nullptr, OXAModuleGetDirectServices()) << c.what;
        host.calls.clear();
        ourDirectWrites.clear();
        EXPECT_EQ(kOXAStatusSuccess, Send(*c.module, host, kOXAMessageProcessTag)) << c.what;
        EXPECT_EQ(1u, host.CallsOf(kOXAServerWriteToServer).size()) << c.what;
        EXPECT_EQ("", ourDirectWrites) << c.what;
    }
}

TEST_F(OXAModuleSkeletonTest, WithATagBlockTheNameAndTheSwitchComeFromItAndTheHostIsOnlyWrittenTo)
{
    struct Case
    {
        const OXAModuleDescription* module;
        std::string tag;
        const char* switchText; // null: the region has none
        bool runs;
    };
    // The switch in the block follows the same exact rule as the stored preference: only "no"
    // stops the tag. No preference is stored on the host, so a tag that stops can have learned it
    // only from the block.
    const Case cases[] = {
        {&kFullModule, "oxaTest", nullptr, true}, {&kFullModule, "oxaTest", "no", false},
        {&kFullModule, "oxaTest", "No", true},    {&kFullModule, "oxaTest", "no ", true},
        {&kFullModule, "oxaTest", "", true},      {&kFullModule, "OXATEST", "no", false},
        {&kFullModule, "oxaOther", "yes", true},  {&kNamedModule, kLongTagName, nullptr, true},
        {&kNamedModule, kLongTagName, "no", false},
        // Without the switch the module never looks at it.
        {&kBareModule, "oxaBare", "no", true},
    };
    for (const Case& c : cases) {
        SetUp();
        const std::string label = c.tag + " " + (c.switchText ? c.switchText : "(none)");
        // The block's text is just the tag name, so its name field starts at 0 and covers the
        // whole text.
        OXAFakeTagBlock block(c.tag);
        block.Name(0, static_cast<OXAUInt32>(c.tag.size()));
        if (c.switchText)
            block.Switch(c.switchText);
        OXAFakeModuleHost host;
        EXPECT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(*c.module, host.InfoWithBlock(block.Get()))) << label;
        EXPECT_EQ(c.runs ? "tag output" : "", host.written) << label;
        // The handler asks the glue for the tag's name, and that too is answered from the block in
        // the page's spelling, without a call to the host.
        EXPECT_EQ(c.runs ? std::vector<std::string>{"tag " + c.tag} : std::vector<std::string>{}, ourTrace) << label;
        // The write is the only host call of a tag that runs, and a tag that is switched off makes
        // none. A question for the name or the preference would appear here.
        EXPECT_EQ(c.runs ? "MWtS" : "", host.Selectors()) << label;
    }
}

// Two rows of one name, and a third: the host hands back the number of the
// first row of a name.
OXAAPI_Status ProcessSecondTwin(OXAModuleInfo*, OXAString& output_io)
{
    output_io << "second twin";
    return kOXAStatusSuccess;
}
// The first two names are equal apart from letter case but have different handlers. A search by
// name always ends at row 0, so the output "second twin" proves that row 1 was picked by its
// number.
const OXAModuleTag kNumberedTags[] = {
    {"oxaTwin", 0, ProcessTest},
    {"OXATWIN", 0, ProcessSecondTwin},
    {"oxaOther", 0, ProcessTest},
};
// The same rows in another table: not the rows registered.
const OXAModuleTag kNumberedTagsElsewhere[] = {
    {"oxaTwin", 0, ProcessTest},
    {"OXATWIN", 0, ProcessSecondTwin},
    {"oxaOther", 0, ProcessTest},
};
// The rows are referred to and not copied, so the array passed in must outlive the description;
// both tables used here exist for the whole run. The otherTag hook makes a name without a row
// visible.
OXAModuleDescription NumberedModule(const OXAModuleTable<OXAModuleTag>& tags_i = kNumberedTags)
{
    OXAModuleDescription module = {
        "Numbered Module", nullptr, nullptr, nullptr, "numbered/NumberedModule", kOXAModuleWithoutDatabase,
        tags_i,            {},      kOXAModuleUnmatchedActionIsUnknown,       kOXAModuleNoRegionSwitch,
    };
    module.hooks.otherTag = ProcessOtherTag;
    return module;
}

// 'MIni' against a host that answers the capability word with answer_i
// (left as sent when null); the numbers the tag registrations gave, -1 for
// one without.
std::vector<long> RegisterNumbered(const OXAModuleDescription& module_i, const OXAUInt32* answer_i)
{
    OXAFakeModuleHost host(kOXAMessageInitialize);
    std::vector<long> numbers;
    host.handler = [&](const OXAFakeHostCall& call_i, void*, OXAUInt32*, void* data2_i, OXAUInt32* size2_i,
                       OXAUInt32* value_i) {
        // When no answer is given the word keeps what the module sent, as with a host that does
        // not know the exchange. Such a word lacks the answered bit and must not be taken for
        // consent.
        if (call_i.selector == kOXAServerRegisterModuleName && answer_i && value_i)
            *value_i = *answer_i;
        if (call_i.selector == kOXAServerRegisterForTag) {
            OXAUInt32 number = 0;
            // A number counts as given only when the second data argument holds exactly one 32-bit
            // word. Otherwise -1 is noted, which no row number can equal.
            const bool given = data2_i && size2_i && *size2_i == sizeof number;
            if (given)
                std::memcpy(&number, data2_i, sizeof number);
            numbers.push_back(given ? static_cast<long>(number) : -1);
        }
        return kOXAStatusSuccess;
    };
    EXPECT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(module_i, host.Info()));
    return numbers;
}

TEST_F(OXAModuleSkeletonTest, TagNumbersAreGivenOnlyToAHostThatAnswersItServesThem)
{
    const OXAModuleDescription module = NumberedModule();
    // The answered bit tells the host's reply from the module's own announcement, which uses the
    // same word with the same other bits.
    const OXAUInt32 serves = kOXACapabilityTagBlock | kOXACapabilityTagNumber | kOXACapabilitiesAnswered;
    const OXAUInt32 servesNot = kOXACapabilityTagBlock | kOXACapabilitiesAnswered;
    // A word without the answer bit is the module's own: nothing is served.
    const OXAUInt32 unanswered = kOXACapabilityTagBlock | kOXACapabilityTagNumber;
    // Row 1 gets number 0 because its name equals that of row 0 in any letter case, and the number
    // always stands for the first row of a name. Row 2 keeps its own number, so numbers are
    // positions in the table and not a running count of different names.
    EXPECT_EQ((std::vector<long>{0, 0, 2}), RegisterNumbered(module, &serves));
    EXPECT_EQ((std::vector<long>{-1, -1, -1}), RegisterNumbered(module, &servesNot));
    EXPECT_EQ((std::vector<long>{-1, -1, -1}), RegisterNumbered(module, &unanswered));
    EXPECT_EQ((std::vector<long>{-1, -1, -1}), RegisterNumbered(module, nullptr));
}

TEST_F(OXAModuleSkeletonTest, TheBlocksTagNumberPicksTheRowOnlyWhenServedInRangeAndOfTheCalledName)
{
    const OXAModuleDescription module = NumberedModule();
    const OXAUInt32 serves = kOXACapabilityTagBlock | kOXACapabilityTagNumber | kOXACapabilitiesAnswered;
    const OXAUInt32 servesNot = kOXACapabilityTagBlock | kOXACapabilitiesAnswered;
    // Rows 0 to 2 exist, so number 3 and kOXANoTagNumber are out of range, and number 2 belongs to
    // another name. In all these cases the name decides and finds row 0. "oxaTwiX" with number 1
    // has the right length but a different last letter, so the number must not win and the hook
    // answers.
    struct Case
    {
        bool served;
        const char* tag;
        OXAUInt32 number;
        const char* output;
    };
    // The second twin answers only through its number (a name finds the
    // first row of the name).
    const Case cases[] = {
        {true, "oxaTwin", 1, "second twin"},
        {true, "OXAtwin", 1, "second twin"},
        {false, "oxaTwin", 1, "tag output"},
        {true, "oxaTwin", 0, "tag output"},
        {true, "oxaTwin", 2, "tag output"},
        {true, "oxaTwin", 3, "tag output"},
        {true, "oxaTwin", kOXANoTagNumber, "tag output"},
        {true, "oxaOther", 1, "tag output"},
        {true, "oxaTwinX", 0, "other"},
        {true, "oxaTwi", 1, "other"},
        {true, "oxaTwiX", 1, "other"},
    };
    // Called through the rows registered, and through the same rows kept
    // elsewhere (found without what the registration kept): the same answers.
    const OXAModuleDescription elsewhere = NumberedModule(kNumberedTagsElsewhere);
    for (const OXAModuleDescription* called : {&module, &elsewhere}) {
        for (const Case& c : cases) {
            const std::string label = std::string(c.tag) + " #" + std::to_string(c.number) +
                                      (c.served ? "" : " unserved") + (called == &module ? "" : " elsewhere");
            // Registers again for each case, because whether numbers are served is learned from
            // the host's answer at registration and would otherwise carry over. It is always the
            // first table that is registered, also when the call below goes through the other one.
            RegisterNumbered(module, c.served ? &serves : &servesNot);
            OXAFakeTagBlock block(c.tag);
            block.Name(0, static_cast<OXAUInt32>(std::strlen(c.tag))).Number(c.number);
            OXAFakeModuleHost host;
            EXPECT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(*called, host.InfoWithBlock(block.Get()))) << label;
            EXPECT_EQ(c.output, host.written) << label;
            EXPECT_EQ("MWtS", host.Selectors()) << label;
        }
    }
    // The last case leaves the module registered. 'MTrm' closes that registration before other
    // tests run.
    OXAFakeModuleHost host(kOXAMessageTerminate);
    EXPECT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(module, host.Info()));
}

// The rows of the full module's names, given to it after it registered.
const OXAModuleTag kTagsGivenLater[] = {
    {"oxaTest", kOXATagOptionProhibitClosingTag, ProcessSecondTwin},
    {"oxaFailing", kOXATagOptionRequireClosingTag, ProcessSecondTwin},
};

// A host that takes tag entries gets with each numbered tag the entry of
// its row (none for a row without a handler); with the same record an entry
// answers, writes and reads exactly what the entry point does.
TEST_F(OXAModuleSkeletonTest, ATagEntryAnswersAsTheEntryPoint)
{
    // The entries go on using this object after registration, so it has to stay alive and in place
    // as long as they are called. The loop below changes its rows under them.
    OXAModuleDescription module = kFullModule;
    module.entries = kOXAModuleTagEntries;
    const OXAUInt32 serves =
        kOXACapabilityTagBlock | kOXACapabilityTagNumber | kOXACapabilityTagEntry | kOXACapabilitiesAnswered;
    std::vector<_OXAAPI_TagRegistration> registrations;
    OXAFakeModuleHost loading(kOXAMessageInitialize);
    loading.handler = [&](const OXAFakeHostCall& call_i, void*, OXAUInt32*, void* data2_i, OXAUInt32* size2_i,
                          OXAUInt32* value_i) {
        if (call_i.selector == kOXAServerRegisterModuleName && value_i)
            *value_i = serves;
        if (call_i.selector == kOXAServerRegisterForTag) {
            // Starts with values that mean "nothing given", so a registration call without the
            // expected structure fails the comparison of the numbers below instead of passing by
            // chance.
            _OXAAPI_TagRegistration registration{kOXANoTagNumber, nullptr, nullptr};
            if (data2_i && size2_i && *size2_i == sizeof registration)
                std::memcpy(&registration, data2_i, sizeof registration);
            registrations.push_back(registration);
        }
        return kOXAStatusSuccess;
    };
    ASSERT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(module, loading.Info()));
    ASSERT_EQ(4u, registrations.size());
    for (OXAUInt32 row = 0; row < registrations.size(); ++row) {
        EXPECT_EQ(row, registrations[row].number);
        // Only row 2, "oxaLater", has no handler and so gets no entry. The host then has to use
        // the entry point, which reports the tag as not available; for this reason no case below
        // calls through row 2.
        EXPECT_EQ(module.tags.rows[row].handler != nullptr, registrations[row].entry != nullptr) << row;
    }
    struct Case
    {
        const char* tag;
        OXAUInt32 row; // whose entry is called
        const char* switchText;
        bool rowsGivenLater;
    };
    // Some cases call the entry of a row with a tag of another name, such as "oxaFailing" through
    // row 0. The entry may not simply run its row: it has to find out that the name differs and
    // then answer as a full search would.
    const Case cases[] = {
        {"oxaTest", 0, nullptr, false},    {"OXAtest", 0, nullptr, false},   {"oxaFailing", 1, nullptr, false},
        {"oxaOther", 3, nullptr, false},   {"oxaTest", 0, "no", false},      {"oxaTest", 0, "yes", false},
        {"oxaFailing", 0, nullptr, false}, {"oxaUnknown", 0, nullptr, false}, {"oxaTes", 0, nullptr, false},
        {"oxaTestX", 0, nullptr, false},   {"oxaTest", 0, nullptr, true},    {"oxaFailing", 1, nullptr, true},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.tag) + " by row " + std::to_string(c.row) +
                                  (c.switchText ? std::string(" switch ") + c.switchText : "") +
                                  (c.rowsGivenLater ? " rows given later" : "");
        // The entries were made for the first table. With the rows exchanged, an entry that had
        // kept its old handler would write "tag output", while the entry point already runs the
        // new row and writes "second twin".
        module.tags = c.rowsGivenLater ? OXAModuleTable<OXAModuleTag>(kTagsGivenLater) : kTags;
        OXAFakeTagBlock block(c.tag);
        block.Name(0, static_cast<OXAUInt32>(std::strlen(c.tag))).Number(c.row);
        if (c.switchText)
            block.Switch(c.switchText);
        OXAFakeModuleHost byEntryPoint;
        SetUp();
        const OXAAPI_Status expected = OXAModuleProcessRequest(module, byEntryPoint.InfoWithBlock(block.Get()));
        // Copied before the second SetUp clears the trace, as the two runs are compared with each
        // other.
        const std::vector<std::string> expectedTrace = ourTrace;
        OXAFakeModuleHost byEntry;
        SetUp();
        const _OXAAPI_TagRegistration& registration = registrations[c.row];
        // Entry and context belong together and are passed back as registered. The block is the
        // same as for the entry point, but the host is a new one, so the writes and calls of both
        // runs can be compared.
        EXPECT_EQ(expected, registration.entry(byEntry.InfoWithBlock(block.Get()), registration.context)) << label;
        EXPECT_EQ(expectedTrace, ourTrace) << label;
        EXPECT_EQ(byEntryPoint.written, byEntry.written) << label;
        EXPECT_EQ(byEntryPoint.Selectors(), byEntry.Selectors()) << label;
    }
    // Ends the registration while the description that the entries refer to still exists.
    OXAFakeModuleHost host(kOXAMessageTerminate);
    EXPECT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(module, host.Info()));
}

// Rows whose names are of every length a tag entry compares differently:
// fewer than 4 letters, 4 to 8, 9 to 16 and more.
const OXAModuleTag kTagsOfEveryLength[] = {
    {"oxa", 0, ProcessTest},
    {"oxaA", 0, ProcessTest},
    {"oxaAb", 0, ProcessTest},
    {"oxaAbcde", 0, ProcessTest},
    {"oxaAbcdef", 0, ProcessTest},
    {"oxaAbcdefghi", 0, ProcessTest},
    {"oxaAbcdefghijklm", 0, ProcessTest},
    {"oxaAbcdefghijklmn", 0, ProcessTest},
    {"oxaAbcdefghijklmnopqrstu", 0, ProcessTest},
};

// A row's entry runs the row for its name in any letter case and for no
// other name of its length, whatever letter differs: as the entry point.
TEST_F(OXAModuleSkeletonTest, ATagEntryFindsItsRowByEveryLetterOfItsName)
{
    OXAModuleDescription module = kBareModule;
    module.tags = kTagsOfEveryLength;
    module.entries = kOXAModuleTagEntries;
    std::vector<_OXAAPI_TagRegistration> registrations;
    OXAFakeModuleHost loading(kOXAMessageInitialize);
    loading.handler = [&](const OXAFakeHostCall& call_i, void*, OXAUInt32*, void* data2_i, OXAUInt32* size2_i,
                          OXAUInt32* value_i) {
        if (call_i.selector == kOXAServerRegisterModuleName && value_i)
            *value_i = kOXACapabilityTagBlock | kOXACapabilityTagNumber | kOXACapabilityTagEntry |
                       kOXACapabilitiesAnswered;
        // Only calls that carry the full structure are collected, so the count checked after
        // loading fails if even one row was registered without an entry.
        if (call_i.selector == kOXAServerRegisterForTag && data2_i && size2_i &&
            *size2_i == sizeof(_OXAAPI_TagRegistration)) {
            registrations.emplace_back();
            std::memcpy(&registrations.back(), data2_i, sizeof(_OXAAPI_TagRegistration));
        }
        return kOXAStatusSuccess;
    };
    ASSERT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(module, loading.Info()));
    ASSERT_EQ(std::size(kTagsOfEveryLength), registrations.size());
    // The names have 3, 4, 5, 8, 9, 12, 16, 17 and 24 letters, which covers both edges of each
    // range. For the shortest name the loop calls 7 tags: the name itself, and for each of its 3
    // letters one in the other case and one replaced.
    for (OXAUInt32 row = 0; row < registrations.size(); ++row) {
        const std::string name = kTagsOfEveryLength[row].name;
        // Each letter in the other case (the row runs), and each letter
        // replaced (it does not).
        std::vector<std::pair<std::string, bool>> called = {{name, true}};
        for (std::size_t at = 0; at < name.size(); ++at) {
            std::string otherCase = name;
            // Turns the letter round whichever case it has, so the capital "A" in the names is
            // tested in both directions. The casts are needed because these functions are defined
            // only for values of unsigned char.
            otherCase[at] = static_cast<char>(std::isupper(static_cast<unsigned char>(name[at]))
                                                  ? std::tolower(static_cast<unsigned char>(name[at]))
                                                  : std::toupper(static_cast<unsigned char>(name[at])));
            called.emplace_back(otherCase, true);
            std::string other = name;
            // No row contains an underscore, so the changed name matches nothing, while its length
            // stays the same and only this one letter can reveal the difference.
            other[at] = '_';
            called.emplace_back(other, false);
        }
        for (const auto& [tag, runs] : called) {
            const std::string label = tag + " by the entry of " + name;
            OXAFakeTagBlock block(tag);
            // The number names the entry's row even when a letter was replaced. The number alone
            // would therefore pick the row, and only the comparison of the name can prevent it.
            block.Name(0, static_cast<OXAUInt32>(tag.size())).Number(row);
            OXAFakeModuleHost byEntryPoint;
            SetUp();
            const OXAAPI_Status expected = OXAModuleProcessRequest(module, byEntryPoint.InfoWithBlock(block.Get()));
            const std::vector<std::string> expectedTrace = ourTrace;
            // First fixes what the entry point itself has to do. Comparing the two ways only with
            // each other would also pass if both missed the same letter.
            EXPECT_EQ(runs ? std::vector<std::string>{"tag " + tag} : std::vector<std::string>{}, expectedTrace)
                << label;
            OXAFakeModuleHost byEntry;
            SetUp();
            EXPECT_EQ(expected, registrations[row].entry(byEntry.InfoWithBlock(block.Get()), registrations[row].context))
                << label;
            EXPECT_EQ(expectedTrace, ourTrace) << label;
            EXPECT_EQ(byEntryPoint.written, byEntry.written) << label;
            EXPECT_EQ(byEntryPoint.Selectors(), byEntry.Selectors()) << label;
        }
    }
    OXAFakeModuleHost host(kOXAMessageTerminate);
    EXPECT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(module, host.Info()));
}

// ---------------------------------------------------------------------------
// Rows without a handler

TEST_F(OXAModuleSkeletonTest, ARowWithoutAHandlerAnswersNotAvailable)
{
    // The page's spelling is all capitals, while the message expected below shows "oxaLater", the
    // name from the row. The angle brackets arrive escaped because the text is meant for an HTML
    // page.
    myHost.tag = "OXALATER";
    EXPECT_EQ(kOXAStatusUnknownFunction, Send(kFullModule, myHost, kOXAMessageProcessTag));
    EXPECT_EQ("The &lt;oxaLater&gt; tag is not available yet.", myHost.errorText);
    EXPECT_EQ("This version of the Test Module does not carry it out.", myHost.errorSuggestion);
    EXPECT_EQ("", myHost.written);

    OXAFakeModuleHost action(kOXAMessageProcessAction);
    // The plain name matches because this test sent no 'MIni', so ourLaterAction still holds what
    // SetUp gave it.
    action.actionName = "later";
    EXPECT_EQ(kOXAStatusUnknownFunction, OXAModuleProcessRequest(kFullModule, action.Info()));
    // The host takes error texts during tags only; the call is made all the same.
    const std::vector<OXAFakeHostCall> texts = action.CallsOf(kOXAServerSetErrorInformation);
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ("The &quot;later&quot; action is not available yet.", texts[0].text1);
    EXPECT_EQ("", action.written);
}

// ---------------------------------------------------------------------------
// 'MAct' for a name no row holds

TEST_F(OXAModuleSkeletonTest, UnmatchedActionsAnswerAsTheDescriptionSays)
{
    // Has no actions, like kBareModule, but answers success. kBareModule turns the message down
    // without asking for the name; here the name is read once and the answer is 0.
    const OXAModuleDescription answersZero = {"M", nullptr, nullptr, nullptr, "m/M", kOXAModuleWithoutDatabase,
                                              {}, {}, kOXAModuleUnmatchedActionSucceeds, kOXAModuleNoRegionSwitch};
    myHost.actionName = "Anything.oxamodule";
    EXPECT_EQ(kOXAStatusSuccess, Send(answersZero, myHost, kOXAMessageProcessAction));
    // It reads the name and does nothing with it.
    EXPECT_EQ("MAct", myHost.Selectors());

    // A copy, because kFullModule is shared and constant. The name matches no row, so "first
    // answer" can come only from the rule for unmatched actions.
    OXAModuleDescription runsFirst = kFullModule;
    runsFirst.unmatchedAction = kOXAModuleUnmatchedActionRunsFirstRow;
    OXAFakeModuleHost host(kOXAMessageProcessAction);
    host.actionName = "Anything.oxamodule";
    EXPECT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(runsFirst, host.Info()));
    EXPECT_EQ("first answer", host.written);

    OXAModuleDescription unknown = kFullModule;
    unknown.unmatchedAction = kOXAModuleUnmatchedActionIsUnknown;
    OXAFakeModuleHost other(kOXAMessageProcessAction);
    other.actionName = "Anything.oxamodule";
    EXPECT_EQ(kOXAStatusUnknownFunction, OXAModuleProcessRequest(unknown, other.Info()));
    EXPECT_EQ("", other.written);
}

// ---------------------------------------------------------------------------
// The checkbox page

std::string Checkbox(const std::string& name_i, bool checked_i)
{
    // Written out here and not taken from the skeleton, so a change to the page's markup shows up
    // as a failing test. The value is "yes" for every box: a checked box is posted as "yes" and an
    // unchecked one is not posted at all.
    return "<input type=\"checkbox\" name=\"" + name_i + "\" value=\"yes\"" + (checked_i ? " CHECKED" : "") + ">" +
           name_i;
}

// The fixed beginning of the page up to the first row of checkboxes, shared by the two page tests.
// It opens two tables, an outer and an inner one, which the expected endings close again.
const char kHead[] = "<table width=\"100%\" border=\"2\" cellspacing=\"1\" cellpadding=\"4\" align=\"center\">"
                     "\r\n<tr>\r\n<td>"
                     "\r\n<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">"
                     "\r\n<tr><td colspan=\"3\">Deselect any OXA tags that should be disabled for this region."
                     "<br><br></td></tr>";

TEST_F(OXAModuleSkeletonTest, ThePageOfFourTags)
{
    // A box is checked when nothing is stored or when the value is exactly "yes". "Yes" therefore
    // gives an empty box, although a tag is stopped only by an exact "no".
    myHost.preferences["oxaTest"] = "no";
    myHost.preferences["oxaFailing"] = "Yes";
    myHost.preferences["oxaLater"] = "yes";
    EXPECT_EQ(kOXAStatusSuccess, Send(kFullModule, myHost, kOXAMessageGetPreferences));
    // Three boxes fill a row, so four tags need two rows and the second is filled up with two
    // blank cells. The extra block gets a row of its own in the outer table, after the inner one
    // is closed.
    const std::string expected =
        std::string(kHead) + "\r\n<tr><td width=\"33%\">" + Checkbox("oxaTest", false) + "</td><td width=\"33%\">" +
        Checkbox("oxaFailing", false) + "</td><td width=\"33%\">" + Checkbox("oxaLater", true) + "</td></tr>" +
        "\r\n<tr><td width=\"33%\">" + Checkbox("oxaOther", true) +
        "</td><td width=\"33%\">&nbsp;</td><td width=\"33%\">&nbsp;</td></tr>" +
        "\r\n</table>\r\n</td>\r\n</tr>" + "\r\n<tr>\r\n<td><p>extra</p>\r\n</td>\r\n</tr>" + "\r\n</table>";
    EXPECT_EQ(expected, myHost.written);
    // The checkboxes are read first, then the extra block is built.
    EXPECT_EQ("MGPr MGPr MGPr MGPr MWtS", myHost.Selectors());
    EXPECT_EQ(std::vector<std::string>{"extra get"}, ourTrace);
}

// A module of 32 tags, as many as the essentials module has.
struct ManyTags
{
    ManyTags()
    {
        for (int i = 0; i < 32; ++i)
            names.push_back("oxaTag" + std::to_string(i + 1));
        // Runs only after all names are in place. The rows keep pointers to the characters, and a
        // vector that still grew would move its strings and leave those pointers dangling.
        for (const std::string& name : names)
            rows.push_back(OXAModuleTag{name.c_str(), 0x20, ProcessTest});
        // The table is set by hand from the vector. Descriptions copied from this one still point
        // at these rows, so the object has to outlive all such copies.
        module.tags.rows = rows.data();
        module.tags.count = rows.size();
    }
    std::vector<std::string> names;
    std::vector<OXAModuleTag> rows;
    // Starts with an empty table, which the constructor fills afterwards. No extra block and no
    // hooks are given, so the page ends right after the checkboxes.
    OXAModuleDescription module = {"Many", nullptr, nullptr, nullptr, "many/Many", kOXAModuleWithoutDatabase,
                                   {}, {}, kOXAModuleUnmatchedActionIsUnknown, kOXAModuleRegionSwitch,
                                   {kOXAModuleCheckboxPage}};
};

std::size_t Count(const std::string& text_i, const std::string& piece_i)
{
    std::size_t count = 0;
    // Continues one character after the last match, so overlapping matches would count separately;
    // the pieces searched for here cannot overlap.
    for (std::size_t at = text_i.find(piece_i); at != std::string::npos; at = text_i.find(piece_i, at + 1))
        ++count;
    return count;
}

TEST_F(OXAModuleSkeletonTest, ThePageOfThirtyTwoTagsHasElevenRows)
{
    const ManyTags many;
    // Any stored value other than "yes" clears the box, so of 32 boxes 31 remain checked.
    myHost.preferences["oxaTag31"] = "off";
    EXPECT_EQ(kOXAStatusSuccess, Send(many.module, myHost, kOXAMessageGetPreferences));
    const std::string page = myHost.written;
    EXPECT_EQ(0u, page.find(kHead));
    // Ten rows of three hold 30 tags, and the last two need an eleventh, which gets one blank
    // cell.
    EXPECT_EQ(11u, Count(page, "\r\n<tr><td width=\"33%\">"));
    EXPECT_EQ(32u, Count(page, "<input type=\"checkbox\""));
    EXPECT_EQ(31u, Count(page, " CHECKED>"));
    const std::string lastRow = "\r\n<tr><td width=\"33%\">" + Checkbox("oxaTag31", false) +
                                "</td><td width=\"33%\">" + Checkbox("oxaTag32", true) +
                                "</td><td width=\"33%\">&nbsp;</td></tr>\r\n</table>\r\n</td>\r\n</tr>\r\n</table>";
    // Compares positions, so the row must stand at the very end of the page and nothing may follow
    // the closing tags.
    EXPECT_EQ(page.size() - lastRow.size(), page.rfind(lastRow)) << page;
}

TEST_F(OXAModuleSkeletonTest, EveryRowOfAFullTableIsFound)
{
    const ManyTags many;
    OXAModuleDescription module = many.module;
    // Switched off here so that only the search for the row decides what is written.
    module.regionSwitch = kOXAModuleNoRegionSwitch;
    module.hooks.otherTag = ProcessOtherTag;
    for (const std::string& name : many.names) {
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ("tag output", RunTagOf(module, upper)) << name;
    }
    // Names next to the real ones: a number below and above the range, the common beginning
    // without a number, a trailing blank and one digit too many.
    for (const char* name : {"oxaTag0", "oxaTag33", "oxaTag", "oxaTag1 ", "oxaTag100"})
        EXPECT_EQ("other", RunTagOf(module, name)) << name;
}

TEST_F(OXAModuleSkeletonTest, TerminateFreesTheTagLookupAndALaterCallBuildsItAgain)
{
    const ManyTags many;
    OXAModuleDescription module = many.module;
    module.regionSwitch = kOXAModuleNoRegionSwitch;
    module.hooks.otherTag = ProcessOtherTag;
    // The lookup is not built when a description is made or copied, but by the first tag that
    // needs it. RunTagOf takes the description as constant, and the index inside this very object
    // is built all the same.
    EXPECT_FALSE(module.tagIndex.IsBuilt());
    EXPECT_EQ("tag output", RunTagOf(module, many.names.back()));
    EXPECT_TRUE(module.tagIndex.IsBuilt());
    OXAFakeModuleHost host;
    EXPECT_EQ(kOXAStatusSuccess, Send(module, host, kOXAMessageTerminate));
    EXPECT_FALSE(module.tagIndex.IsBuilt());
    // 'MTrm' frees the index but leaves the rows in place, so a tag that arrives afterwards costs
    // a new build and is not lost.
    EXPECT_EQ("tag output", RunTagOf(module, many.names.front()));
    EXPECT_EQ("other", RunTagOf(module, "oxaTag100"));
    EXPECT_TRUE(module.tagIndex.IsBuilt());
}

TEST_F(OXAModuleSkeletonTest, TheStoreSwitchesUncheckedTagsOffAndRemovesTheRest)
{
    struct Case
    {
        const char* posted; // null: not posted
        const char* stored; // null: removed
    };
    // A tag counts as unchecked when its field is missing, empty or exactly "no". Any other text,
    // "NO" included, removes the preference, because a tag without one is on.
    const Case cases[] = {
        {nullptr, "no"}, {"", "no"}, {"no", "no"},
        {"yes", nullptr}, {"NO", nullptr}, {"on", nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        OXAFakeModuleHost host(kOXAMessageSetPreferences);
        // Starts switched off, so that a removal changes something that the test can see.
        host.preferences["oxaTest"] = "no";
        if (c.posted)
            host.postArguments.emplace_back("OXATEST", c.posted);
        host.postArguments.emplace_back("extra", "value");
        EXPECT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(kFullModule, host.Info()));
        const auto found = host.preferences.find("oxaTest");
        // The choice between a literal and the stored text gives a std::string, so the comparison
        // is by content. The word "(removed)" stands for a missing entry on both sides.
        EXPECT_EQ(c.stored ? c.stored : "(removed)", found == host.preferences.end() ? "(removed)" : found->second)
            << (c.posted ? c.posted : "(not posted)");
        // The other three were not posted: off.
        EXPECT_EQ("no", host.preferences["oxaOther"]);
        EXPECT_EQ(std::vector<std::string>{"extra set value"}, ourTrace);
        // Storing produces no page; only the status goes back to the host.
        EXPECT_EQ("", host.written);
    }
}

TEST_F(OXAModuleSkeletonTest, AFailedRemovalIsIgnored)
{
    OXAFakeModuleHost host(kOXAMessageSetPreferences);
    // Every tag is posted as checked, so each one leads to a removal and none to a stored "no".
    for (const char* name : {"oxaTest", "oxaFailing", "oxaLater", "oxaOther"})
        host.postArguments.emplace_back(name, "yes");
    // Refuses the removal of the first tag only. The removals for the other three must still
    // follow, which makes four calls in all, and the store still reports success.
    host.Refuse(kOXAServerRemovePreference, kOXAStatusUnknownError, "oxaTest");
    EXPECT_EQ(kOXAStatusSuccess, OXAModuleProcessRequest(kFullModule, host.Info()));
    EXPECT_EQ(4u, host.CallsOf(kOXAServerRemovePreference).size());
    EXPECT_EQ(std::vector<std::string>{"extra set none"}, ourTrace);
}

TEST_F(OXAModuleSkeletonTest, AModulesOwnPageAndStore)
{
    OXAModuleDescription own = kBareModule;
    // With its own page the module supplies the whole text and the whole store. The skeleton adds
    // no table around the form, and the store's status is handed back unchanged.
    own.preferences = {kOXAModuleOwnPage, GetOwnPage, SetOwnPage};
    EXPECT_EQ(kOXAStatusSuccess, Send(own, myHost, kOXAMessageGetPreferences));
    EXPECT_EQ("<form>own</form>", myHost.written);
    EXPECT_EQ(kOXAStatusOperationFailed, Send(own, myHost, kOXAMessageSetPreferences));
    EXPECT_EQ(std::vector<std::string>{"own set"}, ourTrace);
    // No checkbox was stored.
    EXPECT_TRUE(myHost.preferences.empty());
}

} // namespace
