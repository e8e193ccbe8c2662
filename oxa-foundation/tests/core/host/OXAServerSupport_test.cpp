/*
 * Exercises the entry point through which modules call back into the server, the per-call helper
 * behind it, the selector lookup table and the table of direct functions. A call is expected to
 * pass through gates in a fixed order: null connection, known selector, message being processed,
 * needed pointers, then the service's own work. Many tests send a request that fails at one gate
 * while later ones would fail too, so the returned status shows which gate answered. Refused calls
 * are also checked for side effects, through the thread count, buffers, collected output or
 * registrations. The helper is driven directly on fixture buffers, and the registration services
 * run against a real module manager.
 */
#include "OXAServerSupport.h"
#include "OXAStringID.h"

#include "OXAModuleHostTestSupport.h"
#include "OXATag.h"
#include "OXAThread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The messages that the context tests loop over. Their codes double as statuses: a service asked
// for during the wrong message answers with that message's own value.
constexpr OXAAPI_Message kMessages[] = {kOXAMessageInitialize,    kOXAMessageProcessTag,
                                        kOXAMessageProcessAction, kOXAMessageGetPreferences,
                                        kOXAMessageSetPreferences, kOXAMessageTerminate};

// Unpacks a code from the high byte down, so 0x4D546167 becomes "MTag". Zero is special because it
// would otherwise print as four NUL characters in a failure text.
std::string CodeText(OXAUInt32 code_i)
{
    if (code_i == 0)
        return "0";
    return std::string{static_cast<char>(code_i >> 24), static_cast<char>(code_i >> 16),
                       static_cast<char>(code_i >> 8), static_cast<char>(code_i)};
}

// The reverse of CodeText: "MTag" becomes 0x4D546167. The step through unsigned char keeps a byte
// of 0x80 or more from being sign-extended over the higher bytes. The text must have at least four
// readable characters.
OXAUInt32 CodeOf(const char* text_i)
{
    return (static_cast<OXAUInt32>(static_cast<unsigned char>(text_i[0])) << 24) |
           (static_cast<OXAUInt32>(static_cast<unsigned char>(text_i[1])) << 16) |
           (static_cast<OXAUInt32>(static_cast<unsigned char>(text_i[2])) << 8) |
           static_cast<OXAUInt32>(static_cast<unsigned char>(text_i[3]));
}

// With every argument but the connection null, a status other than kOXAStatusInvalidPointer from a
// service that needs pointers must have been decided before those pointers were tested.
OXAAPI_Status CallWithoutPointers(_OXAModuleConnectionInfo& connection_i, OXAAPI_ServerFunction selector_i)
{
    return OXAServerSupportFunctionProc(&connection_i, selector_i, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The list mixes a table service, the two thread counters and an unknown code, because the null
// test has to come before any of them is told apart.
TEST(OXAServerSupportTest, NullConnectionAnswersInvalidPointerForAnySelector)
{
    char text[] = "x";
    OXAUInt32 size = sizeof(text);
    for (OXAAPI_ServerFunction selector : {kOXAServerRegisterModuleName, kOXAServerIncThreadCount,
                                           kOXAServerDecThreadCount, OXA_FCC("Zzzz")}) {
        SCOPED_TRACE(CodeText(selector));
        // Sampled anew for each selector, so a counter that moved before the null connection was
        // noticed would show up in the row that caused it.
        const OXASInt32 threads = OXAThread::GetThreadCount();
        EXPECT_EQ(kOXAStatusInvalidPointer,
                  OXAServerSupportFunctionProc(nullptr, selector, text, &size, nullptr, nullptr, nullptr));
        EXPECT_EQ(threads, OXAThread::GetThreadCount());
    }
}

TEST(OXAServerSupportTest, ThreadCountNeedsNoLiveConnectionRecord)
{
    // What a module's own thread holds after its call returned: the record is
    // gone, so nothing of it may be read.
    char stale[sizeof(_OXAModuleConnectionInfo)];
    // The fill turns every field of the pretended record into nonsense, so a message or proxy read
    // from it would not match anything valid.
    memset(stale, 0xA5, sizeof(stale));
    const OXASInt32 threads = OXAThread::GetThreadCount();
    EXPECT_EQ(kOXAStatusSuccess, OXAServerSupportFunctionProc(stale, kOXAServerIncThreadCount, nullptr, nullptr,
                                                              nullptr, nullptr, nullptr));
    EXPECT_EQ(threads + 1, OXAThread::GetThreadCount());
    // Besides testing the decrement, this puts the shared count back, so tests that run later do
    // not see an extra thread.
    EXPECT_EQ(kOXAStatusSuccess, OXAServerSupportFunctionProc(stale, kOXAServerDecThreadCount, nullptr, nullptr,
                                                              nullptr, nullptr, nullptr));
    EXPECT_EQ(threads, OXAThread::GetThreadCount());
}

// An unknown code must not be answered with the message code, which would mean "known, but not
// now". The lookup therefore has to come before the context check.
TEST(OXAServerSupportTest, UnknownSelectorAnswersUnknownFunctionInEveryMessage)
{
    _OXAModuleConnectionInfo connection;
    for (OXAAPI_Message message : kMessages) {
        connection.message = message;
        EXPECT_EQ(kOXAStatusUnknownFunction, CallWithoutPointers(connection, OXA_FCC("Zzzz"))) << CodeText(message);
    }
}

// Each selector with the messages it may be used in. A refusal names the
// message being processed, never the selector, and comes before every
// pointer test.
struct SelectorContext
{
    // Bit mask of the permitted messages, one bit for each as OXAGetServerServiceMessageBit
    // returns it. It is not comparable with the message codes themselves.
    OXAUInt32 myMessages;
    std::vector<const char*> mySelectors;
};

// Runs each selector through all six messages. For example, "MAct" must answer the message code in
// five of them and something else during kOXAMessageProcessAction.
TEST(OXAServerSupportTest, SelectorOutsideItsMessagesAnswersTheMessageCodeEvenWithNullPointers)
{
    constexpr OXAUInt32 kAny = kOXAInAnyMessage;
    constexpr OXAUInt32 kTag = kOXAInProcessTag;
    constexpr OXAUInt32 kAct = kOXAInProcessAction;
    // An expectation written out independently of the service table. Moving a service to other
    // messages, or adding one, needs a matching change here.
    const SelectorContext contexts[] = {
        {kAny, {"MEPI", "MLFP", "MMdP", "MMPP", "MNmS", "MTSt", "MUfA", "MUfT"}},
        {kOXAInInitialize, {"MRMA", "MRMD", "MRMN", "MRMV", "MRVt"}},
        {kOXAInInitialize | kTag | kAct, {"MRfA", "MRfT"}},
        {kTag,
         {"OXAD", "MGCk", "MGPC", "MGPI", "MGPV", "MHRS", "MHRU", "MSEI", "MSPV", "MSRH", "MTag", "MTBd", "MTPC",
          "MTPI", "MTPm", "MUPa", "MUPF"}},
        {kAct, {"MAct"}},
        {kTag | kAct,
         {"MCGI", "MFAC", "MFAI", "MPAC", "MPAI", "MPAr", "MRCP", "MRDF", "MUPh", "MVDL", "MVSL", "MVrH", "MVrP",
          "MWtL"}},
        {kTag | kAct | kOXAInSetPreferences, {"MFAr"}},
        {kTag | kAct | kOXAInGetPreferences, {"MWtS"}},
        {kTag | kAct | kOXAInGetPreferences | kOXAInSetPreferences, {"MADN", "MARP", "MGDL", "MGPr", "MRPr", "MSPr"}},
    };
    _OXAModuleConnectionInfo connection;
    for (const SelectorContext& context : contexts) {
        for (const char* name : context.mySelectors) {
            const OXAAPI_ServerFunction selector = CodeOf(name);
            // Stops the test at a misspelt or dropped name. Without it the dispatcher would answer
            // "unknown function", which also differs from the message code and would pass in the
            // permitted messages.
            ASSERT_NE(nullptr, OXAGetServerService(selector)) << name;
            for (OXAAPI_Message message : kMessages) {
                SCOPED_TRACE(std::string(name) + " during " + CodeText(message));
                connection.message = message;
                const OXAAPI_Status status = CallWithoutPointers(connection, selector);
                // In a permitted message only "not the message code" can be asked, since what a
                // service answers to null pointers differs between services.
                if (context.myMessages & OXAGetServerServiceMessageBit(message))
                    EXPECT_NE(message, status);
                else
                    EXPECT_EQ(message, status);
            }
        }
    }
}

// Initialization is a permitted message for both selectors used here, so the context gate lets the
// calls through and the status can only come from the pointer tests. Each call leaves out a
// different pointer: the size, the text, then the option word.
TEST(OXAServerSupportTest, NeededPointersAreTestedAfterTheContext)
{
    _OXAModuleConnectionInfo connection;
    connection.message = kOXAMessageInitialize;
    char name[] = "Name";
    OXAUInt32 size = sizeof(name);
    EXPECT_EQ(kOXAStatusInvalidPointer, OXAServerSupportFunctionProc(&connection, kOXAServerRegisterModuleName, name,
                                                                     nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(kOXAStatusInvalidPointer, OXAServerSupportFunctionProc(&connection, kOXAServerRegisterModuleName,
                                                                     nullptr, &size, nullptr, nullptr, nullptr));
    // 'MRfT' needs the option word too.
    EXPECT_EQ(kOXAStatusInvalidPointer, OXAServerSupportFunctionProc(&connection, kOXAServerRegisterForTag, name,
                                                                     &size, nullptr, nullptr, nullptr));
}

// Serves as a non-null procedure, so that rows meant to fail for another reason are not refused
// for a missing one. No row is expected to start it.
void NoThreadBody(void*) {}

// The rows fail at successive checks: the record's size, its procedure, then the module. The
// connection is given no moduleProxy here, which is what the last row depends on.
TEST(OXAServerSupportTest, StartThreadRefusesAWrongRecordOrAMissingModuleAndStartsNothing)
{
    const struct
    {
        const char* name;
        _OXAAPI_ThreadStart start;
        // Size claimed to the service, set apart from the record. The real record is always
        // complete; only the claim is one byte off in the first two rows.
        OXAUInt32 size;
        OXAAPI_Status status;
    } cases[] = {
        {"short record", {NoThreadBody, nullptr}, sizeof(_OXAAPI_ThreadStart) - 1, kOXAStatusInvalidParameterValue},
        {"long record", {NoThreadBody, nullptr}, sizeof(_OXAAPI_ThreadStart) + 1, kOXAStatusInvalidParameterValue},
        {"no procedure", {nullptr, nullptr}, sizeof(_OXAAPI_ThreadStart), kOXAStatusInvalidPointer},
        {"no module", {NoThreadBody, nullptr}, sizeof(_OXAAPI_ThreadStart), kOXAStatusOperationFailed},
    };
    _OXAModuleConnectionInfo connection;
    connection.message = kOXAMessageProcessTag;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows are const while the service takes writable pointers, so each call gets its own
        // copies.
        _OXAAPI_ThreadStart start = row.start;
        OXAUInt32 size = row.size;
        const OXASInt32 threads = OXAThread::GetThreadCount();
        EXPECT_EQ(row.status, OXAServerSupportFunctionProc(&connection, kOXAServerStartThread, &start, &size, nullptr,
                                                           nullptr, nullptr));
        // A refused start must leave the count as it was; an increment made before the checks and
        // not taken back would be caught here.
        EXPECT_EQ(threads, OXAThread::GetThreadCount());
    }
}

// Drives OXAServerServiceCall without the dispatcher, so neither selector nor message plays a part
// and the tests see only how results are copied out.
class OXAServerServiceCallTest : public ::testing::Test
{
protected:
    _OXAModuleConnectionInfo myConnection;
    // The real room is 16 bytes, while the capacity a service sees is whatever the test puts into
    // the matching size field. A test may claim less than 16 but not more, or a result could run
    // past the array.
    char myName[16];
    char myValue[16];
    OXAUInt32 myNameSize = 0;
    OXAUInt32 myValueSize = 0;

    // Builds a fresh call over the same buffers each time. The size fields are both input and
    // output, so what one call writes there is the capacity the next one sees unless the test
    // resets it.
    OXAServerServiceCall Call() { return OXAServerServiceCall(myConnection, myName, &myNameSize, myValue, &myValueSize, nullptr); }
};

// The size changes meaning with the outcome. For "hello", a refusal reports 6, the bytes needed
// with the terminator, while success reports 5, the length without it. Capacity 5 is the edge: the
// letters would fit, but the terminator would not.
TEST_F(OXAServerServiceCallTest, TextResultNeedsRoomForItsTerminator)
{
    struct Case
    {
        OXAUInt32 myCapacity;
        OXAAPI_Status myStatus;
        OXAUInt32 mySize;
    };
    for (const Case& c : {Case{0, kOXAStatusBufferTooSmall, 6}, Case{5, kOXAStatusBufferTooSmall, 6},
                          Case{6, kOXAStatusSuccess, 5}, Case{16, kOXAStatusSuccess, 5}}) {
        SCOPED_TRACE(c.myCapacity);
        // The marker shows whether a refused call wrote a partial text before giving up.
        memset(myName, '#', sizeof(myName));
        myNameSize = c.myCapacity;
        EXPECT_EQ(c.myStatus, Call().ReturnText1("hello"));
        EXPECT_EQ(c.mySize, myNameSize);
        if (c.myStatus == kOXAStatusSuccess)
            EXPECT_EQ(0, memcmp(myName, "hello", 6));
        else
            EXPECT_EQ('#', myName[0]); // untouched
    }
}

// The second call relies on the first. Capacity 0 is refused and replaced by the needed 1, and
// that 1 is then the capacity with which the retry succeeds, leaving length 0.
TEST_F(OXAServerServiceCallTest, EmptyTextNeedsOneByte)
{
    myNameSize = 0;
    EXPECT_EQ(kOXAStatusBufferTooSmall, Call().ReturnText1(""));
    EXPECT_EQ(1u, myNameSize);
    EXPECT_EQ(kOXAStatusSuccess, Call().ReturnText1(""));
    EXPECT_EQ(0u, myNameSize);
    EXPECT_EQ('\0', myName[0]);
}

// The name would fit, needing 5 of 16 bytes, but the value needs 6 and has 4. Both needed sizes
// are reported and the name stays unwritten, so both capacities must be checked before either text
// is copied.
TEST_F(OXAServerServiceCallTest, PairIsWrittenWholeOrNotAtAll)
{
    memset(myName, '#', sizeof(myName));
    memset(myValue, '#', sizeof(myValue));
    myNameSize = 16;
    myValueSize = 4;
    EXPECT_EQ(kOXAStatusBufferTooSmall, Call().ReturnPair("name", "value"));
    EXPECT_EQ(5u, myNameSize);
    EXPECT_EQ(6u, myValueSize);
    EXPECT_EQ('#', myName[0]);

    // Works without touching the sizes, because the refusal left exactly 5 and 6 in them. This is
    // the retry a caller makes after enlarging its buffers.
    EXPECT_EQ(kOXAStatusSuccess, Call().ReturnPair("name", "value"));
    EXPECT_EQ(4u, myNameSize);
    EXPECT_EQ(5u, myValueSize);
    EXPECT_STREQ("name", myName);
    EXPECT_STREQ("value", myValue);
}

TEST_F(OXAServerServiceCallTest, CaselessIdentifierIsTheStringIDOfTheNameWithCaseIgnored)
{
    // Random names (no NUL inside) of every length up to 64, at every start
    // offset within a word; many of them step on the table's altered entries.
    std::mt19937 random(20261215);
    // The largest use is offset 7 plus 64 characters plus the terminator, 72 bytes.
    char block[80];
    // Lengths repeat every 65 rounds and offsets every 8. As these share no factor, all 520 pairs
    // occur within the first 520 rounds.
    for (int round = 0; round < 1000; ++round) {
        const OXAUInt32 length = static_cast<OXAUInt32>(round % 65);
        const OXAUInt32 offset = static_cast<OXAUInt32>(round % 8);
        // The values run from 1 to 255. A zero would end the name early, and the identifier would
        // then cover fewer characters than length says.
        for (OXAUInt32 i = 0; i < length; ++i)
            block[offset + i] = static_cast<char>(1 + random() % 255);
        block[offset + length] = '\0';
        const OXAServerServiceCall call(myConnection, block + offset, &myNameSize, nullptr, nullptr, nullptr);
        const OXAString name(block + offset, length);
        // Compared with two references, the static calculation on raw characters and the
        // identifier of a string object, so the three ways must stay in step. A registration made
        // through one could otherwise not be found through another.
        EXPECT_EQ(OXAStringID::CalculateID(block + offset, length, kOXAIgnoreCase), call.GetCaselessID1()) << round;
        EXPECT_EQ(OXAStringID(name, kOXAIgnoreCase).GetID(), call.GetCaselessID1()) << round;
    }
    // The cast is needed because the constructor takes a writable pointer; this test asks only for
    // the identifier of the literal.
    const OXAServerServiceCall mixed(myConnection, const_cast<char*>("Name"), &myNameSize, nullptr, nullptr, nullptr);
    EXPECT_EQ(OXAStringID("nAME", kOXAIgnoreCase).GetID(), mixed.GetCaselessID1());
    // A null text is the empty name.
    const OXAServerServiceCall none(myConnection, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(0xFFFFFFFFu, none.GetCaselessID1());
}

// Checks the lookup in both directions: every listed selector finds its own row, and codes outside
// the list find nothing. Adding a service to the table means adding its name here, or the sweep
// below reports it.
TEST(OXAServerSupportTest, ServiceLookupFindsExactlyTheTableSelectors)
{
    const char* const known[] = {
        "MTag", "MTBd", "MTPm", "MTPI", "MTPC", "OXAD", "MSEI", "MAct", "MWtS", "MSPV", "MGPV", "MGPI", "MGPC", "MGCk",
        "MCGI", "MPAr", "MPAI", "MPAC", "MFAr", "MFAI", "MFAC", "MVrH", "MHRS", "MSRH", "MHRU", "MVrP", "MUPa", "MUPF",
        "MRMN", "MRMV", "MRMA", "MRMD", "MRVt", "MRfT", "MUfT", "MRfA", "MUfA", "MSPr", "MGPr", "MRPr", "MADN", "MARP",
        "MGDL", "MMdP", "MMPP", "MRDF", "MUPh", "MRCP", "MWtL", "MLFP", "MVSL", "MVDL", "MNmS", "MEPI", "MTSt"};
    // Collects the codes while they are verified, giving the sweeps a quick way to tell which
    // answers should be a row.
    std::set<OXAUInt32> selectors;
    for (const char* name : known) {
        const OXAServerService* service = OXAGetServerService(CodeOf(name));
        ASSERT_NE(nullptr, service) << name;
        EXPECT_EQ(CodeOf(name), service->mySelector) << name;
        selectors.insert(CodeOf(name));
    }
    // Every other code of the same shape, and random words, find nothing;
    // whatever is found is the row of the selector asked for.
    auto expectOnlyKnown = [&selectors](OXAUInt32 selector_i) {
        // Comparing mySelector as well as the pointer matters, since a lookup could land on a
        // neighbouring row and still return something non-null.
        const OXAServerService* service = OXAGetServerService(selector_i);
        if (selectors.count(selector_i))
            EXPECT_TRUE(service && service->mySelector == selector_i) << CodeText(selector_i);
        else
            EXPECT_EQ(nullptr, service) << CodeText(selector_i);
    };
    // Covers all printable endings after the two first letters that the known names use: 2 times
    // 95 cubed, or 1,714,750 codes.
    for (OXAUInt32 first : {'M', 'O'})
        for (OXAUInt32 c1 = 0x20; c1 < 0x7F; ++c1)
            for (OXAUInt32 c2 = 0x20; c2 < 0x7F; ++c2)
                for (OXAUInt32 c3 = 0x20; c3 < 0x7F; ++c3)
                    expectOnlyKnown(first << 24 | c1 << 16 | c2 << 8 | c3);
    // The fixed seed makes a failing word come up again on the next run.
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i)
        expectOnlyKnown(static_cast<OXAUInt32>(random()));
    // The two thread counters are answered by the dispatcher yet have no row. That fits their use
    // with a stale connection record, for which a row's message check could not be made.
    for (OXAUInt32 selector : {0u, 0xFFFFFFFFu, kOXAServerIncThreadCount, kOXAServerDecThreadCount})
        EXPECT_EQ(nullptr, OXAGetServerService(selector)) << CodeText(selector);
}

// A new connection is made for each message, so the collected output starts empty both times.
TEST(OXAServerSupportTest, WritesDuringATagOrAPreferenceFormAreCollected)
{
    for (OXAAPI_Message message : {kOXAMessageProcessTag, kOXAMessageGetPreferences}) {
        _OXAModuleConnectionInfo connection;
        connection.message = message;
        char bytes[] = {'a', 'b', '\0', 'c', 'd'};
        OXAUInt32 size = 2;
        EXPECT_EQ(kOXAStatusSuccess, OXAServerSupportFunctionProc(&connection, kOXAServerWriteToServer, bytes, &size,
                                                                  nullptr, nullptr, nullptr));
        // A write of no bytes succeeds and adds nothing; it must not be taken for a missing size
        // or a request to measure the text.
        size = 0;
        EXPECT_EQ(kOXAStatusSuccess, OXAServerSupportFunctionProc(&connection, kOXAServerWriteToServer, bytes, &size,
                                                                  nullptr, nullptr, nullptr));
        size = 3; // a NUL inside is written like any byte
        EXPECT_EQ(kOXAStatusSuccess, OXAServerSupportFunctionProc(&connection, kOXAServerWriteToServer, bytes + 2,
                                                                  &size, nullptr, nullptr, nullptr));
        // Both strings are built with an explicit length. Comparing them as C strings would stop
        // at the NUL after "ab" and miss a lost "cd".
        EXPECT_EQ(std::string("ab\0cd", 5),
                  std::string(connection.output.GetCStringAccess(), connection.output.GetLength()));
    }
}

// The registration services, on a proxy of a file that is never loaded.
class OXAServerRegistrationTest : public OXAModuleHostTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the proxy below is built from what Core(), Manager() and
        // Modules() return.
        OXAModuleHostTest::SetUp();
        myProxy = std::make_unique<OXAModuleProxy>(Core(), Manager(),
                                                   OXAFileSpecification((Modules() + "/never.so").c_str()));
        myConnection.message = kOXAMessageInitialize;
        myConnection.moduleProxy = myProxy.get();
    }
    void TearDown() override
    {
        // The manager hands out plain pointers to the proxies registered with it, so the proxy's
        // actions and tags are withdrawn before the proxy is destroyed, and all of that happens
        // before the base is torn down.
        Manager().UnregisterModuleResponseToAllActions(myProxy.get());
        Manager().UnregisterModuleResponseToAllTags(myProxy.get());
        myProxy.reset();
        OXAModuleHostTest::TearDown();
    }

    // Sends one text the way a module would and leaves the answer in myBuffer and mySize for the
    // test to inspect. The capacity is only a claim: a value below 64 imitates a small buffer, and
    // one above 64 would let a service write past the array. The value pointer travels as the last
    // argument, where tag registration expects its options.
    OXAAPI_Status Send(OXAAPI_ServerFunction selector_i, const char* text_i, OXAUInt32 capacity_i = 64,
                       OXAUInt32* value_i = nullptr)
    {
        snprintf(myBuffer, sizeof(myBuffer), "%s", text_i);
        mySize = capacity_i;
        return OXAServerSupportFunctionProc(&myConnection, selector_i, myBuffer, &mySize, nullptr, nullptr, value_i);
    }

    std::unique_ptr<OXAModuleProxy> myProxy;
    _OXAModuleConnectionInfo myConnection;
    char myBuffer[64];
    OXAUInt32 mySize = 0;
};

// Each text is read back through the proxy, not from the buffer, which proves that it was stored.
// The developer ID arrives as text and is kept as a number.
TEST_F(OXAServerRegistrationTest, IdentityTextsReachTheProxyDuringInitializationOnly)
{
    EXPECT_EQ(kOXAStatusSuccess, Send(kOXAServerRegisterModuleName, "Image Server"));
    EXPECT_EQ(kOXAStatusSuccess, Send(kOXAServerRegisterModuleVersion, "2.1 beta"));
    EXPECT_EQ(kOXAStatusSuccess, Send(kOXAServerRegisterModuleAuthor, "Someone"));
    EXPECT_EQ(kOXAStatusSuccess, Send(kOXAServerRegisterModuleDeveloperID, "1234"));
    EXPECT_EQ(kOXAStatusSuccess, Send(kOXAServerRegisterModuleVersionTrackerURL, "http://vt.example/"));
    EXPECT_STREQ("Image Server", myProxy->GetName().GetCStringAccess());
    EXPECT_STREQ("2.1 beta", myProxy->GetVersionNumber().GetCStringAccess());
    EXPECT_STREQ("Someone", myProxy->GetAuthor().GetCStringAccess());
    EXPECT_EQ(1234u, myProxy->GetDeveloperIDNumber());
    EXPECT_STREQ("http://vt.example/", myProxy->GetVersionTrackerURL().GetCStringAccess());

    // The same connection now processes a tag, so the registration answers with that message's
    // code and the earlier name has to survive.
    myConnection.message = kOXAMessageProcessTag;
    EXPECT_EQ(kOXAMessageProcessTag, Send(kOXAServerRegisterModuleName, "Other"));
    EXPECT_STREQ("Image Server", myProxy->GetName().GetCStringAccess());
}

// The space is dropped and the suffix added, and the result overwrites the input buffer. The size
// becomes 21: 11 characters of "ImageServer" and 10 of ".oxamodule". The lookup uses other
// capitals to show that case does not count.
TEST_F(OXAServerRegistrationTest, ActionNameComesBackNormalised)
{
    EXPECT_EQ(kOXAStatusSuccess, Send(kOXAServerRegisterForAction, "Image Server"));
    EXPECT_STREQ("ImageServer.oxamodule", myBuffer);
    EXPECT_EQ(21u, mySize);
    EXPECT_EQ(myProxy.get(), Manager().GetActionModule(OXAStringID("imageserver.OXAMODULE", kOXAIgnoreCase)));
}

// The room needed is 22, the 21 characters and a terminator. The whole name must have been read
// although the claimed capacity is 5, so that number limits the answer and not the input. Nothing
// may be registered, since the module would not know under which name.
TEST_F(OXAServerRegistrationTest, ActionNameThatDoesNotFitIsNotRegistered)
{
    EXPECT_EQ(kOXAStatusBufferTooSmall, Send(kOXAServerRegisterForAction, "Image Server", 5));
    EXPECT_EQ(22u, mySize);
    EXPECT_STREQ("Image Server", myBuffer);
    EXPECT_EQ(nullptr, Manager().GetActionModule(OXAStringID("ImageServer.oxamodule", kOXAIgnoreCase)));
}

TEST_F(OXAServerRegistrationTest, TooSmallBufferLeavesAnotherModulesActionInPlace)
{
    // A second module living only in this test. TearDown withdraws just myProxy, so the test
    // itself has to unregister this one before it goes out of scope and leaves the manager with a
    // dangling pointer.
    OXAModuleProxy other(Core(), Manager(), OXAFileSpecification((Modules() + "/other.so").c_str()));
    Manager().RegisterModuleResponseToAction(&other, "Image Server");
    EXPECT_EQ(kOXAStatusBufferTooSmall, Send(kOXAServerRegisterForAction, "Image Server", 5));
    EXPECT_EQ(&other, Manager().GetActionModule(OXAStringID("ImageServer.oxamodule", kOXAIgnoreCase)));
    // With room, the answer is the name, which stays the other module's.
    EXPECT_EQ(kOXAStatusSuccess, Send(kOXAServerRegisterForAction, "Image Server"));
    EXPECT_STREQ("ImageServer.oxamodule", myBuffer);
    EXPECT_EQ(&other, Manager().GetActionModule(OXAStringID("ImageServer.oxamodule", kOXAIgnoreCase)));
    Manager().UnregisterModuleResponseToAllActions(&other);
}

// The name is put in capitals, the version's dot becomes an underscore and the part after the
// space is left out: "Basket" and "2.1 beta" give BASKET2_1, then the suffix.
TEST_F(OXAServerRegistrationTest, EmptyActionNameIsMadeFromTheModulesNameAndVersion)
{
    myProxy->SetName("Basket");
    myProxy->SetVersionNumber("2.1 beta");
    EXPECT_EQ(kOXAStatusSuccess, Send(kOXAServerRegisterForAction, ""));
    EXPECT_STREQ("BASKET2_1.oxamodule", myBuffer);
}

// The stored options are observed through the log, which prints them as binary digits. The two set
// digits stand for 16 and 2, the two flags combined. Name and version are set first because the
// log line quotes both.
TEST_F(OXAServerRegistrationTest, TagRegistrationKeepsTheOptionWord)
{
    myProxy->SetName("Image Server");
    myProxy->SetVersionNumber("2.1");
    OXAUInt32 options = kOXATagOptionUnprocessedBody | kOXATagOptionRequireClosingTag;
    EXPECT_EQ(kOXAStatusSuccess, Send(kOXAServerRegisterForTag, "oxaImage", 64, &options));
    EXPECT_NE(std::string::npos,
              MainLog().find(LogLine("NOTE", "The module \"Image Server 2.1\" has registered its response to the "
                                             "<oxaImage> tag with the options 00000000000000000000000000010010.")));
}

} // namespace

// The request for direct functions rides on the ordinary name registration: the value buffer
// receives a table pointer and the last argument carries the capabilities. The table is handed
// over only if the capability is announced and the buffer is as large as a pointer; the last row
// is one byte short. Registration succeeds and the capabilities are recorded in all three rows.
TEST_F(OXAServerRegistrationTest, TheDirectServicesAreHandedOnlyToAModuleThatAnnouncesThem)
{
    struct Case
    {
        OXAUInt32 capabilities;
        OXAUInt32 pointerSize;
        bool handed;
    };
    const Case cases[] = {
        {kOXACapabilityTagBlock | kOXACapabilityDirectServices, sizeof(void*), true},
        {kOXACapabilityTagBlock, sizeof(void*), false},
        {kOXACapabilityDirectServices, sizeof(void*) - 1, false},
    };
    for (const Case& c : cases) {
        char name[] = "Direct";
        OXAUInt32 nameSize = sizeof name;
        // Reset to null for each row, so a table that is withheld can be told from one left over
        // from the row before.
        const _OXAAPI_DirectServices* table = nullptr;
        OXAUInt32 tableSize = c.pointerSize;
        OXAUInt32 capabilities = c.capabilities;
        EXPECT_EQ(kOXAStatusSuccess, OXAServerSupportFunctionProc(&myConnection, kOXAServerRegisterModuleName, name,
                                                                  &nameSize, &table, &tableSize, &capabilities));
        EXPECT_EQ(c.handed ? OXAServerGetDirectServices() : nullptr, table) << c.capabilities;
        EXPECT_EQ(c.capabilities, myProxy->GetCapabilities());
    }
    // The table states its own size, which must match the structure, and none of its four
    // functions may be null.
    const _OXAAPI_DirectServices& table = *OXAServerGetDirectServices();
    EXPECT_EQ(sizeof table, table.size);
    EXPECT_TRUE(table.writeToServer && table.setPageVariable && table.findPageVariable && table.writePageVariable);
}

// The direct functions bypass the dispatcher's selector lookup, so they must give the same
// refusals themselves: the message code in a wrong context, and an invalid pointer for a missing
// connection, name or result.
TEST(OXAServerSupportTest, DirectServicesRefuseAsTheirServicesAndWriteTheSameBytes)
{
    const _OXAAPI_DirectServices& direct = *OXAServerGetDirectServices();
    _OXAModuleConnectionInfo connection;
    const char* value = nullptr;
    OXAUInt32 length = 0;
    // Outside 'MTag' a page variable answers the message, as 'MSPV' and 'MGPV'.
    for (OXAAPI_Message message : {kOXAMessageInitialize, kOXAMessageProcessAction, kOXAMessageGetPreferences}) {
        connection.message = message;
        EXPECT_EQ(message, direct.setPageVariable(&connection, "a", 1, "b", 1));
        EXPECT_EQ(message, direct.findPageVariable(&connection, "a", 1, &value, &length));
        EXPECT_EQ(message, direct.writePageVariable(&connection, "a", 1, &length));
    }
    // From here the context is right, so the following refusals can come only from the pointer
    // tests. A null name is refused even with length 0.
    connection.message = kOXAMessageProcessTag;
    EXPECT_EQ(kOXAStatusInvalidPointer, direct.setPageVariable(nullptr, "a", 1, "b", 1));
    EXPECT_EQ(kOXAStatusInvalidPointer, direct.setPageVariable(&connection, nullptr, 0, "b", 1));
    EXPECT_EQ(kOXAStatusInvalidPointer, direct.findPageVariable(&connection, "a", 1, nullptr, &length));
    EXPECT_EQ(kOXAStatusInvalidPointer, direct.findPageVariable(&connection, "a", 1, &value, nullptr));
    EXPECT_EQ(kOXAStatusInvalidPointer, direct.writePageVariable(&connection, "a", 1, nullptr));
    EXPECT_EQ(kOXAStatusInvalidPointer, direct.writeToServer(nullptr, "a", 1));
    // The output gets every byte, a NUL too, as through 'MWtS'; outside
    // 'MTag' the write goes through the dispatcher's checks.
    const char bytes[] = {'a', 'b', '\0', 'c'};
    // The second write starts at the 'b' again, so the output is "ab" followed by 'b', NUL and
    // 'c', five bytes in all.
    EXPECT_EQ(kOXAStatusSuccess, direct.writeToServer(&connection, bytes, 2));
    EXPECT_EQ(kOXAStatusSuccess, direct.writeToServer(&connection, bytes + 1, 3));
    EXPECT_EQ(std::string("abb\0c", 5), std::string(connection.output.GetCStringAccess(), connection.output.GetLength()));
    // The length still being 5 shows that the refused write added nothing.
    connection.message = kOXAMessageInitialize;
    EXPECT_EQ(kOXAMessageInitialize, direct.writeToServer(&connection, bytes, 2));
    EXPECT_EQ(5u, connection.output.GetLength());
}
