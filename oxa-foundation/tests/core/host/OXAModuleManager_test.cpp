#include "OXAModuleManager.h"

#include "OXAModuleHostTestSupport.h"
#include "OXAModuleManagerPreferences.h"
#include "OXATag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Registration = OXAModuleManager::TagRegistrationInformation;

class OXAModuleManagerTest : public OXAModuleHostTest
{
protected:
    // Alpha is loaded first, so Beta's registrations are the newer ones.
    void LoadAlphaThenBeta()
    {
        Install("oxatest-alpha.so");
        Install("oxatest-beta.so");
        myAlpha = Manager().AcknowledgeModule(OXAFileSpecification((Modules() + "/oxatest-alpha.so").c_str()));
        myBeta = Manager().AcknowledgeModule(OXAFileSpecification((Modules() + "/oxatest-beta.so").c_str()));
        ASSERT_TRUE(myAlpha->IsEnabled());
        ASSERT_TRUE(myBeta->IsEnabled());
    }

    bool Lookup(const char* tag_i, Registration& registration_o)
    {
        return Manager().GetTagRegistrationInformation(OXATag(tag_i), Domain(), Region(), registration_o);
    }

    OXAModuleProxy* myAlpha = nullptr;
    OXAModuleProxy* myBeta = nullptr;
};

TEST_F(OXAModuleManagerTest, ScanLoadsAndEnablesAsThePreferencesSay)
{
    Install("oxatest-alpha.so");
    Install("oxatest-beta.so");
    Install("oxatest-module.so", "Example.SO");
    Install("oxatest-module.so", "example.so.bak");
    Install("oxatest-noentry.so");
    Install("x.so");
    SwitchPreferences().ModuleIsToBeEnabled("OXATEST-BETA.SO", false);
    SwitchPreferences().ModuleIsToBeLoaded("example.so", false);

    testing::internal::CaptureStderr();
    Manager().AckowledgeAllModulesOnDisk();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(5u, Manager().GetModuleCount());
    EXPECT_EQ(nullptr, Proxy("example.so.bak"));
    struct Expected
    {
        const char* myFile;
        bool myLoaded;
        bool myEnabled;
    };
    for (const Expected& expected : {Expected{"oxatest-alpha.so", true, true}, Expected{"oxatest-beta.so", true, false},
                                     Expected{"Example.SO", false, false}, Expected{"oxatest-noentry.so", false, false},
                                     Expected{"x.so", false, false}}) {
        SCOPED_TRACE(expected.myFile);
        OXAModuleProxy* proxy = Proxy(expected.myFile);
        ASSERT_NE(nullptr, proxy);
        EXPECT_EQ(expected.myLoaded, proxy->IsLoaded());
        EXPECT_EQ(expected.myEnabled, proxy->IsEnabled());
    }
    // The two files that are no modules say so on standard error only.
    EXPECT_NE(std::string::npos, errors.find("Library cannot be loaded\n"));
    const std::string note = "Loaded Module \"Alpha Module 1.0 beta\" (Alpha Author).";
    EXPECT_NE(std::string::npos, MainLog().find(LogLine("NOTE", note)));
    EXPECT_NE(std::string::npos, myDisplay.str().find(note));
    EXPECT_EQ(std::string::npos, MainLog().find("x.so"));

    // Again, with the switch now on: no second proxy, and the module loads.
    OXAModuleProxy* example = Proxy("Example.SO");
    SwitchPreferences().ModuleIsToBeLoaded("Example.SO", true);
    testing::internal::CaptureStderr();
    Manager().AckowledgeAllModulesOnDisk();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(5u, Manager().GetModuleCount());
    EXPECT_EQ(example, Proxy("example.so"));
    EXPECT_TRUE(example->IsEnabled());
}

TEST_F(OXAModuleManagerTest, InitializationRegistersIdentityTagsAndActions)
{
    LoadAlphaThenBeta();
    EXPECT_STREQ("Alpha Module", myAlpha->GetName().GetCStringAccess());
    EXPECT_STREQ("1.0 beta", myAlpha->GetVersionNumber().GetCStringAccess());
    EXPECT_STREQ("Alpha Author", myAlpha->GetAuthor().GetCStringAccess());
    EXPECT_EQ(42u, myAlpha->GetDeveloperIDNumber());
    EXPECT_STREQ("http://tracker.example/", myAlpha->GetVersionTrackerURL().GetCStringAccess());
    EXPECT_NE(std::string::npos, MainLog().find(LogLine(
                                     "NOTE", "The module \"Beta Module 2.0\" has registered its response to the "
                                             "<oxaShared> tag with the options 00000000000000000000000000000010.")));

    struct Action
    {
        const char* myName;
        OXAModuleProxy* myModule;
    };
    for (const Action& action : {Action{"StreamAlpha.oxamodule", myAlpha}, Action{"streambeta.OXAMODULE", myBeta},
                                 Action{"SharedAction.oxamodule", myAlpha}, // the first registration keeps it
                                 Action{"ALPHAMODULE1_0.oxamodule", myAlpha},
                                 Action{"BETAMODULE2_0.oxamodule", myBeta}}) {
        EXPECT_EQ(action.myModule, Manager().GetActionModule(OXAStringID(action.myName, kOXAIgnoreCase)))
            << action.myName;
    }
}

TEST_F(OXAModuleManagerTest, NewestRegistrationServesUnlessTheRegionOrDomainSaysOtherwise)
{
    LoadAlphaThenBeta();
    Registration registration;
    ASSERT_TRUE(Lookup("OXASHARED", registration));
    EXPECT_EQ(myBeta, registration.moduleProxy);
    EXPECT_EQ(kOXATagOptionUnprocessedBody, registration.options);

    // Disabled in the region: the older registration serves.
    Region().GetModulePreferences("oxatest-beta.so").Enable(false);
    ASSERT_TRUE(Lookup("oxaShared", registration));
    EXPECT_EQ(myAlpha, registration.moduleProxy);
    EXPECT_EQ(0u, registration.options);

    // Disabled in the domain: nobody serves.
    Domain().GetModulePreferences("oxatest-beta.so").Enable(false);
    EXPECT_FALSE(Lookup("oxaShared", registration));
    // A tag only Alpha serves is not hidden by Beta's switches.
    EXPECT_TRUE(Lookup("oxaAlpha", registration));
}

// As the pages' tag dispatcher the manager answers the serving proxy as the
// registration's module; where none serves it leaves the registration as it
// was.
TEST_F(OXAModuleManagerTest, AsTheTagDispatcherItAnswersTheServingProxy)
{
    LoadAlphaThenBeta();
    OXATagDispatcher& dispatcher = Manager();
    OXATagDispatcher::Registration registration;
    ASSERT_TRUE(dispatcher.FindTag(OXATag("oxaShared"), Domain(), Region(), registration));
    EXPECT_EQ(myBeta, registration.module);
    EXPECT_EQ(kOXATagOptionUnprocessedBody, registration.options);

    Domain().GetModulePreferences("oxatest-beta.so").Enable(false);
    registration.module = &registration;
    registration.options = 0x12;
    EXPECT_FALSE(dispatcher.FindTag(OXATag("oxaShared"), Domain(), Region(), registration));
    EXPECT_EQ(&registration, registration.module);
    EXPECT_EQ(0x12u, registration.options);
}

// Until modules are loaded, the dispatcher finds no tag, built-in names
// included, and leaves the registration as it was.
TEST(OXAModuleManagerDispatchTest, FindsNoModuleWithoutTheHost)
{
    OXATemporaryFolder installation;
    std::ostringstream client, display;
    ConsoleOXACore core(OXAFileSpecification((installation / "runtime").c_str()),
                        OXAFolderSpecification((installation / "logs").c_str()), client, display);
    OXADomainPreferences& domain = core.myPreferences.FindMatchingDomain("example.test");
    OXARegionPreferences& region = domain.GetRegionalPreferencesForScriptName("/index.oxa");
    OXATagDispatcher& dispatcher = core.myModuleManager;

    for (const char* name : {"oxaGet", "oxaStop", "OXAINCLUDEFILE"}) {
        OXATagDispatcher::Registration registration;
        registration.options = 0x12;
        EXPECT_FALSE(dispatcher.FindTag(OXATag(name), domain, region, registration)) << name;
        EXPECT_EQ(registration.module, nullptr);
        EXPECT_EQ(registration.options, 0x12u);
    }
}

TEST_F(OXAModuleManagerTest, ModuleThatIsNotEnabledIsPassedOver)
{
    LoadAlphaThenBeta();
    myBeta->Disable();
    Registration registration;
    ASSERT_TRUE(Lookup("oxaShared", registration));
    EXPECT_EQ(myAlpha, registration.moduleProxy);
    EXPECT_FALSE(Lookup("oxaBeta", registration));
}

// The switches are read from the tree that serves the request: after a
// reload the lookup follows the file, not the tree it was made from.
TEST_F(OXAModuleManagerTest, SwitchesFollowAPreferencesReload)
{
    LoadAlphaThenBeta();
    Registration registration;
    ASSERT_TRUE(Lookup("oxaShared", registration));
    EXPECT_EQ(myBeta, registration.moduleProxy);

    Region().GetModulePreferences("OXATEST-BETA.SO").Enable(false);
    ASSERT_TRUE(Core().SavePreferencesToDisk());
    Region().GetModulePreferences("oxatest-beta.so").Enable(true);
    ASSERT_TRUE(Lookup("oxaShared", registration));
    EXPECT_EQ(myBeta, registration.moduleProxy);

    // Read again even though this process wrote the file.
    Core().myPreferences.SetFileChecksum(OXAPreferences::kInitialFileChecksum);
    Core().LoadPreferencesFromDisk();
    ASSERT_TRUE(Lookup("oxaShared", registration));
    EXPECT_EQ(myAlpha, registration.moduleProxy);
}

TEST_F(OXAModuleManagerTest, NoModuleServesWhileSwitchedOffOrShuttingDown)
{
    LoadAlphaThenBeta();
    Registration registration;
    SwitchPreferences().DisableAllModules(true);
    EXPECT_FALSE(Lookup("oxaAlpha", registration));
    SwitchPreferences().DisableAllModules(false);
    EXPECT_TRUE(Lookup("oxaAlpha", registration));
    Core().Shutdown();
    EXPECT_FALSE(Lookup("oxaAlpha", registration));
}

TEST_F(OXAModuleManagerTest, LookingUpAnUnknownTagLeavesNothingBehind)
{
    LoadAlphaThenBeta();
    const OXAUInt32 lists = Manager().GetTagRegistrationListCount();
    Registration registration;
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(Lookup(("oxaNobody" + std::to_string(i)).c_str(), registration));
    EXPECT_EQ(lists, Manager().GetTagRegistrationListCount());
}

TEST_F(OXAModuleManagerTest, UnregisteringATagRemovesTheNewerOfTwoRegistrations)
{
    LoadAlphaThenBeta();
    const OXATag tag("oxaTwice");
    Manager().RegisterModuleResponseToTag(myAlpha, tag, 1);
    Manager().RegisterModuleResponseToTag(myAlpha, tag, 2);
    Manager().UnregisterModuleResponseToTag(myAlpha, tag);
    Registration registration;
    ASSERT_TRUE(Manager().GetTagRegistrationInformation(tag, Domain(), Region(), registration));
    EXPECT_EQ(1u, registration.options);
    EXPECT_NE(std::string::npos,
              MainLog().find("The module \"Alpha Module 1.0 beta\" has unregistered its response to the <oxaTwice> tag."));
}

TEST(OXAModuleManagerNamesTest, ActionNamesAreNormalised)
{
    struct Case
    {
        const char* myName;
        const char* myNormalised;
    };
    for (const Case& c : {Case{"Send Mail", "SendMail.oxamodule"}, Case{"a.b,c", "a_b_c.oxamodule"},
                          Case{" x\ty\r\nz ", "xyz.oxamodule"}, Case{"a<b/c", "a%3Cb/c.oxamodule"},
                          Case{"", ".oxamodule"}}) {
        EXPECT_STREQ(c.myNormalised, OXAModuleManager::GetNormalizedModuleActionName(c.myName).GetCStringAccess())
            << c.myName;
    }
    EXPECT_EQ(OXAStringID(OXAModuleManager::GetNormalizedModuleActionName("Send Mail"), kOXAIgnoreCase),
              OXAStringID(OXAModuleManager::GetNormalizedModuleActionName("sendmail"), kOXAIgnoreCase));
}

TEST_F(OXAModuleManagerTest, OnlyTheHolderOfAnActionCanUnregisterIt)
{
    LoadAlphaThenBeta();
    const OXAStringID shared("SharedAction.oxamodule", kOXAIgnoreCase);
    EXPECT_EQ(shared, Manager().RegisterModuleResponseToAction(myBeta, "shared action"));
    EXPECT_FALSE(Manager().UnregisterModuleResponseToAction(myBeta, "Shared Action"));
    EXPECT_EQ(myAlpha, Manager().GetActionModule(shared));
    EXPECT_TRUE(Manager().UnregisterModuleResponseToAction(myAlpha, "Shared Action"));
    EXPECT_EQ(nullptr, Manager().GetActionModule(shared));
    EXPECT_FALSE(Manager().UnregisterModuleResponseToAction(myAlpha, "Shared Action"));
}

TEST_F(OXAModuleManagerTest, ModulesAreFoundByIdentifierAndWalkedByName)
{
    LoadAlphaThenBeta();
    Install("oxatest-module.so", "Middle.so");
    OXAModuleProxy* middle = Manager().AcknowledgeModule(OXAFileSpecification((Modules() + "/Middle.so").c_str()));

    EXPECT_EQ(myBeta, Manager().GetModuleProxy(myBeta->GetID()));
    EXPECT_EQ(myBeta, Manager().GetModuleProxy(myBeta->GetID() + 0.9));
    for (double notAnID : {-0.5, -3.0, 1e12, std::nan("")})
        EXPECT_EQ(nullptr, Manager().GetModuleProxy(notAnID)) << notAnID;
    EXPECT_EQ(nullptr, Manager().GetModuleProxy(middle->GetID() + 1000u));

    std::vector<OXAModuleProxy*> walked;
    Manager().WithEachModuleProxyDo(
        [](OXAModuleProxy* proxy_i, void* data_i) {
            static_cast<std::vector<OXAModuleProxy*>*>(data_i)->push_back(proxy_i);
            return true;
        },
        &walked);
    EXPECT_EQ((std::vector<OXAModuleProxy*>{middle, myAlpha, myBeta}), walked);

    walked.clear();
    Manager().WithEachModuleProxyDo(
        [](OXAModuleProxy* proxy_i, void* data_i) {
            static_cast<std::vector<OXAModuleProxy*>*>(data_i)->push_back(proxy_i);
            return false;
        },
        &walked);
    EXPECT_EQ(1u, walked.size());
}

TEST_F(OXAModuleManagerTest, UnloadingEmptiesTheNameButKeepsTheModule)
{
    LoadAlphaThenBeta();
    EXPECT_TRUE(Manager().UnloadModule(myAlpha));
    EXPECT_NE(std::string::npos, MainLog().find(LogLine("NOTE", "Unloaded Module \"Alpha Module 1.0 beta\".")));
    EXPECT_FALSE(myAlpha->IsLoaded());
    EXPECT_TRUE(myAlpha->GetName().IsEmpty());
    EXPECT_TRUE(myAlpha->GetVersionNumber().IsEmpty());
    EXPECT_TRUE(myAlpha->GetAuthor().IsEmpty());
    EXPECT_EQ(42u, myAlpha->GetDeveloperIDNumber());
    EXPECT_STREQ("http://tracker.example/", myAlpha->GetVersionTrackerURL().GetCStringAccess());
    EXPECT_EQ(myAlpha, Manager().GetModuleProxy(myAlpha->GetID()));
    EXPECT_NE(std::string::npos, Trace().find("Alpha MTrm 1\n"));
    EXPECT_FALSE(Manager().UnloadModule(myAlpha)); // nothing to unload

    // Loaded again, it serves as before, its tags registered once more.
    EXPECT_TRUE(Manager().LoadModule(myAlpha));
    EXPECT_TRUE(myAlpha->Enable());
    Registration registration;
    ASSERT_TRUE(Lookup("oxaShared", registration));
    EXPECT_EQ(myAlpha, registration.moduleProxy);
    Manager().UnregisterModuleResponseToTag(myAlpha, OXATag("oxaShared"));
    ASSERT_TRUE(Lookup("oxaShared", registration));
    EXPECT_EQ(myBeta, registration.moduleProxy);
}

TEST_F(OXAModuleManagerTest, IgnoringAModuleForgetsItEverywhere)
{
    LoadAlphaThenBeta();
    OXAModuleProxy* beta = myBeta;
    Manager().IgnoreModule(beta);
    EXPECT_EQ(nullptr, beta);
    EXPECT_EQ(1u, Manager().GetModuleCount());
    EXPECT_EQ(nullptr, Proxy("oxatest-beta.so"));
    EXPECT_NE(std::string::npos, myDisplay.str().find("Ignoring Module \"oxatest-beta.so\"."));
    EXPECT_NE(std::string::npos, Trace().find("Beta MTrm 1\n"));
    EXPECT_EQ(nullptr, Manager().GetActionModule(OXAStringID("StreamBeta.oxamodule", kOXAIgnoreCase)));
    Registration registration;
    ASSERT_TRUE(Lookup("oxaShared", registration));
    EXPECT_EQ(myAlpha, registration.moduleProxy);
    EXPECT_FALSE(Lookup("oxaBeta", registration));

    OXAModuleProxy* none = nullptr;
    Manager().IgnoreModule(none); // nothing happens
}

TEST_F(OXAModuleManagerTest, DestroyingTheCoreTerminatesModulesNewestFirst)
{
    LoadAlphaThenBeta();
    myCore.reset();
    const std::string trace = Trace();
    const size_t beta = trace.find("Beta MTrm 1\n");
    const size_t alpha = trace.find("Alpha MTrm 1\n");
    ASSERT_NE(std::string::npos, beta);
    ASSERT_NE(std::string::npos, alpha);
    EXPECT_LT(beta, alpha);
}

} // namespace
