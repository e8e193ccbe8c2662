// The commerce module's entry: its registrations as a fake host sees them,
// and through the module test host its tags and action in any letter case,
// the region switch and the checkbox page.
#include "OXAModuleTestFixture.h"
#include "OXAFakeModuleHost.h"

#include <dlfcn.h>

#include <regex>

namespace {

// The selectors in the order the module calls the host. The tests also rely on the positions: call
// 0 carries the module's name, call 1 its version and call 7 the action.
const char kAllRegistrations[] = "MRMN MRMV MRMA MRVt MRfT MRfT MRfT MRfA";

// The built module opened on its own and called with a fake host's record;
// closed after each test, so 'MIni' starts afresh.
class CommerceModuleEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every function at once, so a symbol that cannot be found fails here
        // with a message and not later within a test. RTLD_LOCAL keeps the module's symbols from
        // serving libraries loaded afterwards.
        myLibrary = dlopen(OXA_MODULE_UNDER_TEST, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, myLibrary) << dlerror();
        myEntry = reinterpret_cast<OXAAPI_ProcessOXARequestProc>(dlsym(myLibrary, kOXAModuleEntryPointName));
        ASSERT_NE(nullptr, myEntry);
    }
    void TearDown() override
    {
        // TearDown runs even after a failed assertion in SetUp, when there may be no library to
        // close.
        if (myLibrary)
            dlclose(myLibrary);
    }

    void* myLibrary = nullptr;
    OXAAPI_ProcessOXARequestProc myEntry = nullptr;
};

TEST_F(CommerceModuleEntryTest, LoadingRegistersTheModuleItsThreeTagsAndTheBannerAdAction)
{
    OXAFakeModuleHost host(kOXAMessageInitialize);
    EXPECT_EQ(kOXAStatusSuccess, myEntry(host.Info()));
    EXPECT_EQ(kAllRegistrations, host.Selectors());
    EXPECT_EQ("Commerce Module", host.calls[0].text1);
    EXPECT_EQ("3.2.3", host.calls[1].text1);
    std::string tags;
    // The tags are joined in the order of registration, so the comparison checks names, values and
    // order together.
    for (const OXAFakeHostCall& call : host.CallsOf(kOXAServerRegisterForTag))
        tags += call.text1 + ":" + std::to_string(call.valueIn) + " ";
    EXPECT_EQ("oxaBannerAd:32 oxaCreditBank:32 oxaCreditCard:32 ", tags);
    EXPECT_EQ("BannerAd", host.calls[7].text1);
    EXPECT_EQ("", host.written);
}

TEST_F(CommerceModuleEntryTest, ARefusedRegistrationFailsLoadingAfterEveryCall)
{
    // Each refused call is tried with a fresh host. The selectors are the full list each time: the
    // module remembers the failure, makes the remaining calls and reports the error at the end.
    for (const OXAAPI_ServerFunction refused : {kOXAServerRegisterModuleVersion, kOXAServerRegisterForTag,
                                                kOXAServerRegisterForAction}) {
        OXAFakeModuleHost host(kOXAMessageInitialize);
        host.Refuse(refused);
        EXPECT_EQ(kOXAStatusUnknownError, myEntry(host.Info())) << OXAFakeHostCode(refused);
        EXPECT_EQ(kAllRegistrations, host.Selectors()) << OXAFakeHostCode(refused);
    }
}

TEST_F(CommerceModuleEntryTest, TheDatabasePointerIsNotCheckedAndOtherMessagesAreUnknown)
{
    OXAFakeModuleHost host;
    // Even without the database function the entry answers as usual: an unknown message gets its
    // own status, and terminating succeeds without a preceding initialisation. Neither calls the
    // host back.
    host.Info()->OXADatabaseSupportFunction = nullptr;
    host.SetMessage(OXA_FCC("MDbO"));
    EXPECT_EQ(kOXAStatusUnknownFunction, myEntry(host.Info()));
    host.SetMessage(kOXAMessageTerminate);
    EXPECT_EQ(kOXAStatusSuccess, myEntry(host.Info()));
    EXPECT_EQ("", host.Selectors());
}

// ---------------------------------------------------------------------------

using CommerceModuleTest = OXAModuleTest;

TEST_F(CommerceModuleTest, TagsInAnyLetterCaseReachTheirHandlers)
{
    EXPECT_EQ("Yes", Output("<OXACREDITCARD cardNumber=\"4111 1111 1111 1111\">"));
    EXPECT_EQ("No", Output("<oxacreditbank MODE=\"QUERYUSER\" username=\"nobody\">"));
    // The administration's gate asks for credentials.
    EXPECT_EQ(401, myHost.RunPage("<OXABANNERAD MODE=\"ADMIN\">").status);
}

TEST_F(CommerceModuleTest, OnlyAnExactNoSwitchesATagOff)
{
    // The output "No" is the tag's own verdict on the card number "12", so it shows that the tag
    // is still running. Switched off, the tag gives nothing.
    const struct
    {
        const char* value;
        const char* output;
    } cases[] = {{"no", ""}, {"No", "No"}, {"NO", "No"}, {"yes", "No"}};
    for (const auto& c : cases) {
        myHost.SetPreference("oxaCreditCard", c.value);
        EXPECT_EQ(c.output, Output("<oxaCreditCard cardNumber=\"12\">")) << c.value;
    }
}

TEST_F(CommerceModuleTest, ThePreferencesPageHasABoxPerTagAndItsSaveSwitchesThem)
{
    const std::string page = myHost.GetPreferencesPage();
    const std::regex box("<input type=\"checkbox\" name=\"([^\"]+)\" value=\"yes\" CHECKED>");
    std::string boxes;
    for (std::sregex_iterator it(page.begin(), page.end(), box), end; it != end; ++it)
        boxes += (*it)[1].str() + " ";
    EXPECT_EQ("oxaBannerAd oxaCreditBank oxaCreditCard ", boxes) << page;

    // Browsers do not send an unticked box, so the card tag is left out here. Saving stores "no"
    // for it, while a ticked tag has no stored preference at all.
    myHost.PostPreferences({{"oxaBannerAd", "yes"}, {"oxaCreditBank", "yes"}});
    EXPECT_EQ("no", myHost.GetPreference("oxaCreditCard").value_or("(none)"));
    EXPECT_FALSE(myHost.GetPreference("oxaCreditBank").has_value());
    EXPECT_EQ("", Output("<oxaCreditCard cardNumber=\"4111111111111111\">"));
}

TEST_F(CommerceModuleTest, TheBannerAdActionAnswersInAnyLetterCaseAndOtherNamesAnswerNothing)
{
    // The action is called without a query, so its refusal sentence proves that it was reached. An
    // unknown name gives an empty answer instead.
    for (const char* url : {"/BannerAd.oxamodule", "/bannerad.OXAMODULE"})
        EXPECT_TRUE(Holds(myHost.RunAction(url), "This banner ad link is not valid.")) << url;
    EXPECT_EQ("", myHost.RunAction("/Other.oxamodule"));
    EXPECT_TRUE(myHost.Terminate());
}

} // namespace
