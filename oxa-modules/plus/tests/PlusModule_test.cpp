// The plus module's entry: its registrations as a fake host sees them, the
// record check of its database pointer, and through the module test host
// its tags (each reached in any letter case; those without a handler say
// so), the region switch, the checkbox page and the action.
#include "OXAFakeModuleHost.h"
#include "OXAModuleTestFixture.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <regex>

namespace {

// The order is part of the expectation, as the tests pick calls by position: 0 is the module's
// name, 1 its version, 4 to 7 are the tags and 8 is the action.
const char kAllRegistrations[] = "MRMN MRMV MRMA MRVt MRfT MRfT MRfT MRfT MRfA";

// The built module opened on its own and called with a fake host's record;
// closed after each test, so 'MIni' starts afresh.
class PlusModuleEntryTest : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, so the tests can call myEntry
    // without a check of their own.
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol at once, so a missing one fails here with dlerror's text
        // instead of at its first use.
        myLibrary = dlopen(OXA_MODULE_UNDER_TEST, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, myLibrary) << dlerror();
        myEntry = reinterpret_cast<OXAAPI_ProcessOXARequestProc>(dlsym(myLibrary, kOXAModuleEntryPointName));
        ASSERT_NE(nullptr, myEntry);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there may be no library to close.
        if (myLibrary)
            dlclose(myLibrary);
    }

    void* myLibrary = nullptr;
    // Points into myLibrary and is valid only until that is closed.
    OXAAPI_ProcessOXARequestProc myEntry = nullptr;
};

TEST_F(PlusModuleEntryTest, LoadingRegistersTheModuleItsFourTagsAndTheQuizAction)
{
    OXAFakeModuleHost host(kOXAMessageInitialize);
    EXPECT_EQ(kOXAStatusSuccess, myEntry(host.Info()));
    EXPECT_EQ(kAllRegistrations, host.Selectors());
    EXPECT_EQ("Plus Module", host.calls[0].text1);
    EXPECT_EQ("3.2.1", host.calls[1].text1);
    std::string tags;
    // The tags are compared in the order of registration, each with the number passed along: 16
    // for the guest book, 32 for the other three.
    for (const OXAFakeHostCall& call : host.CallsOf(kOXAServerRegisterForTag))
        tags += call.text1 + ":" + std::to_string(call.valueIn) + " ";
    EXPECT_EQ("oxaAuthenticateDB:32 oxaGuestbookDB:16 oxaPoll:32 oxaQuiz:32 ", tags);
    EXPECT_EQ("Quiz", host.calls[8].text1);
    EXPECT_EQ("", host.written);
}

TEST_F(PlusModuleEntryTest, ARefusedRegistrationFailsLoadingAfterEveryCall)
{
    // One name, one tag and one action call stand for the kinds of registration. The library stays
    // open between the rounds, so each loading message must register everything again, and a
    // refusal must not cut the remaining calls short.
    for (const OXAAPI_ServerFunction refused : {kOXAServerRegisterModuleName, kOXAServerRegisterForTag,
                                                kOXAServerRegisterForAction}) {
        OXAFakeModuleHost host(kOXAMessageInitialize);
        host.Refuse(refused);
        EXPECT_EQ(kOXAStatusUnknownError, myEntry(host.Info())) << OXAFakeHostCode(refused);
        EXPECT_EQ(kAllRegistrations, host.Selectors()) << OXAFakeHostCode(refused);
    }
}

TEST_F(PlusModuleEntryTest, OtherMessagesAndTheUnloadWriteNothing)
{
    // This library instance has not been sent the loading message, so the unload must also succeed
    // without one before it.
    OXAFakeModuleHost host;
    host.SetMessage(OXA_FCC("MDbO"));
    EXPECT_EQ(kOXAStatusUnknownFunction, myEntry(host.Info()));
    host.SetMessage(kOXAMessageTerminate);
    EXPECT_EQ(kOXAStatusSuccess, myEntry(host.Info()));
    EXPECT_EQ("", host.Selectors());
}

using PlusModuleEntryDeathTest = PlusModuleEntryTest;

TEST_F(PlusModuleEntryDeathTest, ARecordWithoutDatabaseSupportStopsTheProcess)
{
    OXAFakeModuleHost host(kOXAMessageProcessTag);
    host.Info()->OXADatabaseSupportFunction = nullptr;
    // The statement runs in a child process whose error output is matched against the text, so the
    // test process itself survives.
    EXPECT_DEATH(myEntry(host.Info()),
                 "\tFILE: \"plus/PlusModule\"\nNULL POINTER ASSERTION: processingInfo->OXADatabaseSupportFunction\n");
}

// ---------------------------------------------------------------------------

class PlusModuleTest : public OXAModuleTest
{
};

TEST_F(PlusModuleTest, EveryTagReachesItsHandlerInAnyLetterCase)
{
    const char* const pages[] = {"<oxaAuthenticateDB>", "<OXAAUTHENTICATEDB>", "<oxaguestbookdb>x</oxaguestbookdb>",
                                 "<OXAGUESTBOOKDB>y</OXAGUESTBOOKDB>", "<oxaPoll mode=\"tally\">", "<OXAPOLL>"};
    // Only the "not available yet" text is ruled out. A handler may well answer with an error
    // about missing attributes, which still shows that it was reached.
    for (const char* page : pages) {
        const std::string body = myHost.RunPage(page).body;
        EXPECT_EQ(std::string::npos, body.find("is not available yet")) << page << "\n" << body;
    }
    // The quiz tag is carried out: grading asks for the quiz's name.
    const std::string quiz = myHost.RunPage("<OxAqUiZ>").body;
    EXPECT_NE(std::string::npos, quiz.find("&quot;name&quot; parameter")) << quiz;
}

TEST_F(PlusModuleTest, OnlyAnExactNoSwitchesATagOff)
{
    // The value is compared with its letter case: "No" and "NO" leave the tag running just as
    // "yes" does.
    const struct
    {
        const char* value;
        bool runs;
    } cases[] = {{"no", false}, {"No", true}, {"NO", true}, {"yes", true}};
    for (const auto& c : cases) {
        myHost.SetPreference("oxaPoll", c.value);
        // A running poll tag without attributes still prints something, so empty brackets can only
        // mean that it was switched off.
        const std::string body = myHost.RunPage("[<oxaPoll>]").body;
        if (c.runs)
            EXPECT_NE("[]", body) << c.value;
        else
            EXPECT_EQ("[]", body) << c.value;
    }
}

TEST_F(PlusModuleTest, ThePreferencesPageHasABoxPerTagAndItsSaveSwitchesThem)
{
    const std::string page = myHost.GetPreferencesPage();
    // The pattern demands CHECKED, so the list of names also proves that all four tags are on
    // before anything was saved.
    const std::regex box("<input type=\"checkbox\" name=\"([^\"]+)\" value=\"yes\" CHECKED>");
    std::string boxes;
    for (std::sregex_iterator it(page.begin(), page.end(), box), end; it != end; ++it)
        boxes += (*it)[1].str() + " ";
    EXPECT_EQ("oxaAuthenticateDB oxaGuestbookDB oxaPoll oxaQuiz ", boxes) << page;

    // A browser sends no field for an unticked box, so leaving out the guest book is how it gets
    // unticked. The save then stores "no" for it, while a ticked box ends up with no stored value,
    // as being on is the default.
    myHost.PostPreferences({{"oxaAuthenticateDB", "yes"}, {"oxaPoll", "yes"}, {"oxaQuiz", "yes"}});
    EXPECT_EQ("no", myHost.GetPreference("oxaGuestbookDB").value_or("(none)"));
    EXPECT_FALSE(myHost.GetPreference("oxaPoll").has_value());
    EXPECT_EQ("[]", myHost.RunPage("[<oxaGuestbookDB>entry</oxaGuestbookDB>]").body);
}

TEST_F(PlusModuleTest, TheQuizActionAsksForTheAdministratorAndOtherNamesAnswerNothing)
{
    // No credentials were set, so the action answers with a demand for them.
    EXPECT_NE(std::string::npos, myHost.RunAction("/Quiz.oxamodule").find("Status: 401"));
    EXPECT_EQ("", myHost.RunAction("/Other.oxamodule"));
    EXPECT_TRUE(myHost.Terminate());
}

} // namespace
