/*
 * Takes one module proxy by hand through loading, calls into the module and unloading, using real
 * test libraries, and checks the outcome in the proxy's state, in the trace the module writes and
 * in the core's main log. The fixture owns a single proxy at a time, built on an installed copy of
 * the library. An environment variable tells the alpha module which message to refuse or to throw
 * on, so it has to be set before the call that sends that message.
 */
#include "OXAModuleProxy.h"

#include "OXAModuleHostTestSupport.h"
#include "OXAStringID.h"
#include "TOXANameValuePairList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class OXAModuleProxyTest : public OXAModuleHostTest
{
protected:
    // A proxy of an installed copy, outside the manager's list (so that
    // nothing loads it behind the test's back).
    OXAModuleProxy& MakeProxy(const std::string& builtName_i)
    {
        // The assignment destroys the proxy of an earlier call, so a reference returned before is
        // dead from here on. The test that goes through several files takes a new reference in
        // each round for this reason.
        myProxy = std::make_unique<OXAModuleProxy>(Core(), Manager(),
                                                   OXAFileSpecification(Install(builtName_i).c_str()));
        return *myProxy;
    }

    void TearDown() override
    {
        if (myProxy) {
            // Registrations are withdrawn by the proxy's address, so this has to happen before the
            // reset. The reset in turn comes before the base class's TearDown, because the proxy
            // was built on the core and manager of that class.
            Manager().UnregisterModuleResponseToAllActions(myProxy.get());
            Manager().UnregisterModuleResponseToAllTags(myProxy.get());
        }
        myProxy.reset();
        OXAModuleHostTest::TearDown();
    }

    bool LogHas(const std::string& kind_i, const std::string& message_i)
    {
        return MainLog().find(LogLine(kind_i, message_i)) != std::string::npos;
    }
    bool LogHasTrouble()
    {
        // The level names are searched together with the tabs around them, so a message that
        // merely contains one of the words does not count.
        const std::string log = MainLog();
        return log.find("\tWARNING:\t") != std::string::npos || log.find("\tERROR:\t") != std::string::npos;
    }

    std::unique_ptr<OXAModuleProxy> myProxy;
};

TEST_F(OXAModuleProxyTest, ConsecutiveProxiesGetConsecutiveIdentifiers)
{
    // An identifier is given on construction, not on loading, so paths that lead to no module will
    // do. Only the distance between the two is checked, since other tests of the same program may
    // have made proxies before.
    OXAModuleProxy first(Core(), Manager(), OXAFileSpecification("/nowhere/a.so"));
    OXAModuleProxy second(Core(), Manager(), OXAFileSpecification("/nowhere/b.so"));
    EXPECT_EQ(first.GetID() + 1, second.GetID());
}

TEST_F(OXAModuleProxyTest, LoadSendsInitializationAndUnloadTermination)
{
    OXAModuleProxy& proxy = MakeProxy("oxatest-alpha.so");
    EXPECT_FALSE(proxy.Enable()); // only a registered module
    EXPECT_FALSE(proxy.IsEnabled());

    ASSERT_TRUE(proxy.Load());
    EXPECT_TRUE(proxy.IsRegistered());
    EXPECT_FALSE(proxy.Load()); // loaded already
    EXPECT_TRUE(proxy.Enable());
    EXPECT_TRUE(proxy.IsEnabled());

    EXPECT_TRUE(proxy.Unload());
    EXPECT_FALSE(proxy.IsLoaded());
    EXPECT_FALSE(proxy.IsRegistered());
    EXPECT_FALSE(proxy.IsEnabled());
    // A second Unload is refused and sends nothing: the trace holds a single MTrm.
    EXPECT_FALSE(proxy.Unload());
    // Every message carried the interface version.
    EXPECT_EQ("Alpha MIni 1\nAlpha MTrm 1\n", Trace());
}

TEST_F(OXAModuleProxyTest, NothingIsSentWhileACallIsInProgress)
{
    OXAModuleProxy& proxy = MakeProxy("oxatest-alpha.so");
    // A count above zero stands for a call running inside the module. Load and Unload then return
    // false and change nothing, so each increment needs its decrement before the next attempt can
    // succeed.
    proxy.IncrementInUseCount();
    EXPECT_TRUE(proxy.IsBusy());
    EXPECT_FALSE(proxy.Load());
    proxy.DecrementInUseCount();
    ASSERT_TRUE(proxy.Load());
    proxy.IncrementInUseCount();
    EXPECT_FALSE(proxy.Unload());
    EXPECT_TRUE(proxy.IsLoaded());
    proxy.DecrementInUseCount();
    // One MIni and no MTrm: neither the refused Load nor the refused Unload reached the module.
    EXPECT_EQ("Alpha MIni 1\n", Trace());
}

TEST_F(OXAModuleProxyTest, RefusedInitializationUnloadsAndNamesTheModule)
{
    // The refusal comes after the module has given its name, so the log can show it; a throw in
    // the same message comes earlier and leaves the name empty.
    ScopedEnvironment failing("OXA_TEST_MODULE_ALPHA", "fail:MIni");
    OXAModuleProxy& proxy = MakeProxy("oxatest-alpha.so");
    EXPECT_FALSE(proxy.Load());
    EXPECT_FALSE(proxy.IsLoaded());
    EXPECT_FALSE(proxy.IsRegistered());
    EXPECT_TRUE(LogHas("ERROR", "The module \"Alpha Module\" failed initialization and was therefore unloaded."));
}

TEST_F(OXAModuleProxyTest, ExceptionDuringInitializationUnloads)
{
    ScopedEnvironment throwing("OXA_TEST_MODULE_ALPHA", "throw:MIni");
    OXAModuleProxy& proxy = MakeProxy("oxatest-alpha.so");
    EXPECT_FALSE(proxy.Load());
    EXPECT_FALSE(proxy.IsLoaded());
    // It threw before registering a name.
    EXPECT_TRUE(LogHas("ERROR", "Due to an exception while loading the module \"\", it was unloaded."));
}

TEST_F(OXAModuleProxyTest, FilesThatAreNoModulesFailQuietly)
{
    for (const char* file : {"oxatest-noentry.so", "x.so"}) {
        SCOPED_TRACE(file);
        OXAModuleProxy& proxy = MakeProxy(file);
        // The complaint goes to standard error while the main log stays empty. Each capture is
        // ended by its own GetCapturedStderr, so both belong inside the loop.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(proxy.Load());
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Library cannot be loaded\n"));
        EXPECT_FALSE(proxy.IsLoaded());
        EXPECT_EQ("", MainLog());
    }
}

TEST_F(OXAModuleProxyTest, ExceptionDuringTerminationKeepsTheModule)
{
    OXAModuleProxy& proxy = MakeProxy("oxatest-alpha.so");
    ASSERT_TRUE(proxy.Load());
    {
        // The block ends the setting before the second Unload, which then succeeds: a module that
        // threw in MTrm stays loaded and can be unloaded later.
        ScopedEnvironment throwing("OXA_TEST_MODULE_ALPHA", "throw:MTrm");
        EXPECT_FALSE(proxy.Unload());
    }
    EXPECT_TRUE(proxy.IsLoaded());
    EXPECT_TRUE(LogHas("ERROR", "Due to an exception while unloading the module \"Alpha Module\", it was not unloaded."));
    EXPECT_TRUE(proxy.Unload());
}

TEST_F(OXAModuleProxyTest, PreferenceFormComesFromTheModule)
{
    OXAModuleProxy& proxy = MakeProxy("oxatest-alpha.so");
    ASSERT_TRUE(proxy.Load());
    // The module's 'MWtL' with null pointers is refused with the message's code.
    EXPECT_STREQ("<form>Alpha;MWtL=MGPr</form>",
                 proxy.GetPreferencesHTMLStream(Domain(), Region()).GetCStringAccess());
    EXPECT_FALSE(LogHasTrouble());
}

TEST_F(OXAModuleProxyTest, FailedPreferenceCallsAreLoggedWithTheirTexts)
{
    struct Case
    {
        const char* mySetting;
        const char* myKind;
        const char* myText;
    };
    const Case cases[] = {
        {"fail:MGPr", "WARNING", "The module \"Alpha Module\" failed to return its preferences HTML."},
        {"throw:MGPr", "ERROR", "An exception occurred during GetPreferencesHTML for the module \"Alpha Module\"."},
        {"fail:MSPr", "WARNING", "The module \"Alpha Module\" failed to set its preferences."},
        {"throw:MSPr", "ERROR", "An exception occurred during SetPreferences for the module \"Alpha Module\"."},
    };
    OXAModuleProxy& proxy = MakeProxy("oxatest-alpha.so");
    ASSERT_TRUE(proxy.Load());
    TOXANameValuePairList<OXAStringID, OXAString> posted;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mySetting);
        // The module is loaded once for all rows and the setting lasts one round, so the module
        // has to look at the variable with each message.
        ScopedEnvironment setting("OXA_TEST_MODULE_ALPHA", c.mySetting);
        if (strstr(c.mySetting, "MGPr"))
            EXPECT_TRUE(proxy.GetPreferencesHTMLStream(Domain(), Region()).IsEmpty());
        else
            proxy.SetPreferencesFromPostArgumentsList(posted, Domain(), Region());
        // The log keeps the lines of earlier rows, but the four texts differ, so an old line
        // cannot satisfy a later row.
        EXPECT_TRUE(LogHas(c.myKind, c.myText));
        // The in-use count has to fall again after a refusal or an exception too, or a later
        // Unload would be refused.
        EXPECT_FALSE(proxy.IsBusy());
    }
}

TEST_F(OXAModuleProxyTest, SettingPreferencesSeesRefusalsNamedAfterTheMessage)
{
    OXAModuleProxy& proxy = MakeProxy("oxatest-alpha.so");
    ASSERT_TRUE(proxy.Load());
    TOXANameValuePairList<OXAStringID, OXAString> posted;
    // The module answers 0 only when its 'MWtS' came back as 'MSPr'.
    proxy.SetPreferencesFromPostArgumentsList(posted, Domain(), Region());
    EXPECT_FALSE(LogHasTrouble());
}

TEST_F(OXAModuleProxyTest, CallsToAModuleThatIsNotLoadedWarnAndSendNothing)
{
    OXAModuleProxy& proxy = MakeProxy("oxatest-alpha.so");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(proxy.GetPreferencesHTMLStream(Domain(), Region()).IsEmpty());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("STATE WARNING: !IsLoaded()"));
    EXPECT_EQ("", Trace());
    // The early return must not leave the in-use count raised either.
    EXPECT_FALSE(proxy.IsBusy());
}

} // namespace
