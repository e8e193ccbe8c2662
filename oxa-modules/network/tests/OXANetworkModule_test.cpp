// The network module's entry: its registrations, the tag switch, the action
// dispatch and the messages it answers. The registrations and messages are
// read off a fake host that calls the module's entry directly; the switch
// and the tags go through the module test host, the core's own roads.
#include "OXAFakeModuleHost.h"
#include "OXAModuleProxy.h"
#include "OXAModuleTestHost.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

// The built module opened on its own, its entry called with a fake host's
// record; closed again after each test, so 'MIni' starts afresh.
class OXANetworkModuleEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        myLibrary = dlopen(OXA_MODULE_UNDER_TEST, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, myLibrary) << dlerror();
        myEntry = reinterpret_cast<OXAAPI_ProcessOXARequestProc>(dlsym(myLibrary, kOXAModuleEntryPointName));
        ASSERT_NE(nullptr, myEntry);
    }
    void TearDown() override
    {
        if (myLibrary)
            dlclose(myLibrary);
    }

    OXAAPI_Status Send(OXAFakeModuleHost& host_i, OXAAPI_Message message_i)
    {
        host_i.SetMessage(message_i);
        return myEntry(host_i.Info());
    }

    void* myLibrary = nullptr;
    OXAAPI_ProcessOXARequestProc myEntry = nullptr;
};

TEST_F(OXANetworkModuleEntryTest, InitializationMakesTheNineRegistrationsInOrder)
{
    OXAFakeModuleHost host(kOXAMessageInitialize);
    EXPECT_EQ(kOXAStatusSuccess, Send(host, kOXAMessageInitialize));
    EXPECT_EQ("MRMN MRMV MRMA MRVt MRfT MRfT MRfT MRfT MRfA", host.Selectors());
    EXPECT_EQ("Network Module", host.calls[0].text1);
    EXPECT_EQ("3.2.1", host.calls[1].text1);
    const struct
    {
        const char* tag;
        OXAUInt32 options;
    } tags[] = {{"oxaEmailClient", 0x20}, {"oxaIncludeHTTP", 0x20}, {"oxaPOP", 0x20}, {"oxaSendMail", 0x10}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tags[i].tag, host.calls[4 + i].text1);
        EXPECT_EQ(tags[i].options, host.calls[4 + i].valueIn) << tags[i].tag;
    }
    EXPECT_EQ("SendMail", host.calls[8].text1);
}

TEST_F(OXANetworkModuleEntryTest, ARefusedRegistrationFailsInitializationAfterEveryCall)
{
    const struct
    {
        OXAAPI_ServerFunction selector;
        const char* text;
    } cases[] = {
        {kOXAServerRegisterModuleName, ""},
        {kOXAServerRegisterForTag, "oxaPOP"},
        {kOXAServerRegisterForAction, ""},
    };
    for (const auto& c : cases) {
        OXAFakeModuleHost host(kOXAMessageInitialize);
        host.Refuse(c.selector, kOXAStatusUnknownFunction, c.text);
        EXPECT_EQ(kOXAStatusUnknownError, Send(host, kOXAMessageInitialize)) << OXAFakeHostCode(c.selector);
        EXPECT_EQ("MRMN MRMV MRMA MRVt MRfT MRfT MRfT MRfT MRfA", host.Selectors()) << OXAFakeHostCode(c.selector);
    }
}

TEST_F(OXANetworkModuleEntryTest, TheActionAnswersUnderTheNameTheHostGaveOnly)
{
    OXAFakeModuleHost host(kOXAMessageInitialize);
    ASSERT_EQ(kOXAStatusSuccess, Send(host, kOXAMessageInitialize));
    const struct
    {
        const char* name;
        OXAAPI_Status status;
    } cases[] = {
        // The registered action: a report from no known address is
        // refused.
        {"SendMail.oxamodule", kOXAStatusNotAuthorized},
        {"SENDMAIL.OXAMODULE", kOXAStatusNotAuthorized},
        // The plain name is not the one the host filed it under.
        {"SendMail", kOXAStatusSuccess},
        {"Other.oxamodule", kOXAStatusSuccess},
    };
    for (const auto& c : cases) {
        host.actionName = c.name;
        host.calls.clear();
        EXPECT_EQ(c.status, Send(host, kOXAMessageProcessAction)) << c.name;
        EXPECT_EQ("", host.written) << c.name;
        // The refusal goes to the main log only.
        EXPECT_EQ(0u, host.CallsOf(kOXAServerSetErrorInformation).size()) << c.name;
        EXPECT_EQ(c.status ? 1u : 0u, host.CallsOf(kOXAServerWriteToLog).size()) << c.name;
    }
}

TEST_F(OXANetworkModuleEntryTest, AnyOtherMessageIsUnknownAndWritesNothing)
{
    OXAFakeModuleHost host;
    EXPECT_EQ(kOXAStatusUnknownFunction, Send(host, OXA_FCC("MXyz")));
    EXPECT_EQ("", host.Selectors());
    EXPECT_EQ(kOXAStatusSuccess, Send(host, kOXAMessageTerminate));
    EXPECT_EQ("", host.Selectors());
}

// ---------------------------------------------------------------------------

class OXANetworkModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    OXAModuleTestHost myHost;
};

TEST_F(OXANetworkModuleTest, RegistersItself)
{
    OXAModuleProxy& module = myHost.Module();
    EXPECT_EQ("Network Module", std::string(module.GetName().GetCStringAccess()));
    EXPECT_EQ("3.2.1", std::string(module.GetVersionNumber().GetCStringAccess()));
}

TEST_F(OXANetworkModuleTest, TheWebMailClientAsksForASignIn)
{
    const OXAModuleTestPage page = myHost.RunPage("<oxaEmailClient>", "/client.oxa");
    EXPECT_EQ(401, page.status);
    EXPECT_EQ("Basic realm=\"/client.oxa\"", page.Header("WWW-Authenticate"));
}

TEST_F(OXANetworkModuleTest, OnlyAnExactNoSwitchesATagOff)
{
    // A tag that runs asks for its first required parameter.
    const std::string notAvailable = "missing its &quot;username&quot; parameter.";
    const struct
    {
        const char* value;
        bool runs;
    } cases[] = {
        {"no", false}, {"No", true}, {"NO", true}, {"Yes", true}, {"", true},
    };
    for (const auto& c : cases) {
        myHost.SetPreference("oxaPOP", c.value);
        const std::string body = myHost.RunPage("[<oxaPOP>]").body;
        if (c.runs)
            EXPECT_NE(std::string::npos, body.find(notAvailable)) << c.value << ": " << body;
        else
            EXPECT_EQ("[]", body) << c.value;
    }
}

TEST_F(OXANetworkModuleTest, TerminateAnswersAndUnloads)
{
    EXPECT_TRUE(myHost.Terminate());
    EXPECT_FALSE(myHost.Module().IsLoaded());
}

} // namespace
