/*
 * Tests the module manager by copying small shared-library modules into a temporary installation,
 * loading them and asking which module answers a tag, an action name or an identifier. Most tests
 * first load Alpha and then Beta, which both register the tag oxaShared, so the answer shows how
 * registration order, preference switches and module state decide together. Each then changes one
 * of these and looks up again, either through the manager's own call or through its tag dispatcher
 * interface. The later tests repeat this with remembered lookups, first for many kinds of change
 * and then with several threads reading at once.
 */
#include "OXAModuleManager.h"

#include "OXAModuleHostTestSupport.h"
#include "OXAModuleManagerPreferences.h"
#include "OXAModuleProxy.h"
#include "OXAModuleRegionPreferences.h"
#include "OXAPreferences.h"
#include "OXAPreferencesItemAccess.h"
#include "OXARegionPreferences.h"
#include "OXADomainPreferences.h"
#include "OXATag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

namespace {

using Registration = OXAModuleManager::TagRegistrationInformation;

// Adds the two standard modules and a short lookup to the host fixture. A test calls
// LoadAlphaThenBeta before it uses myAlpha or myBeta, which are null until then.
class OXAModuleManagerTest : public OXAModuleHostTest
{
protected:
    // Alpha is loaded first, so Beta's registrations are the newer ones.
    void LoadAlphaThenBeta()
    {
        Install("oxatest-alpha.so");
        Install("oxatest-beta.so");
        // Acknowledging a file both loads and enables its module here, as the two assertions below
        // require. A failed assertion ends only this helper, not the test that called it.
        myAlpha = Manager().AcknowledgeModule(OXAFileSpecification((Modules() + "/oxatest-alpha.so").c_str()));
        myBeta = Manager().AcknowledgeModule(OXAFileSpecification((Modules() + "/oxatest-beta.so").c_str()));
        ASSERT_TRUE(myAlpha->IsEnabled());
        ASSERT_TRUE(myBeta->IsEnabled());
    }

    // Asks for the tag as a page of the current domain and region would. Domain() and Region() are
    // called afresh each time, so a lookup after a reload or a rebuilt core doesn't rest on
    // references taken earlier.
    bool Lookup(const char* tag_i, Registration& registration_o)
    {
        return Manager().GetTagRegistrationInformation(OXATag(tag_i), Domain(), Region(), registration_o);
    }

    // Plain pointers that the fixture never deletes. They stop being usable once the core is
    // destroyed or the module is ignored.
    OXAModuleProxy* myAlpha = nullptr;
    OXAModuleProxy* myBeta = nullptr;
};

// Puts six files on disk that differ in one respect each, scans the folder, and compares the state
// of every proxy with what its file and switches call for. A second scan then checks that proxies
// are reused.
TEST_F(OXAModuleManagerTest, ScanLoadsAndEnablesAsThePreferencesSay)
{
    Install("oxatest-alpha.so");
    Install("oxatest-beta.so");
    // The second argument is the name the file gets on disk. The same module is installed once
    // with an upper-case extension, which the scan must accept, and once ending in .bak, which it
    // must pass over.
    Install("oxatest-module.so", "Example.SO");
    Install("oxatest-module.so", "example.so.bak");
    Install("oxatest-noentry.so");
    Install("x.so");
    // The switches are given in another letter case than the files on disk, so the scan finds them
    // only if file names are matched without regard to case.
    SwitchPreferences().ModuleIsToBeEnabled("OXATEST-BETA.SO", false);
    SwitchPreferences().ModuleIsToBeLoaded("example.so", false);

    testing::internal::CaptureStderr();
    Manager().AckowledgeAllModulesOnDisk();
    const std::string errors = testing::internal::GetCapturedStderr();

    // Six files were installed and the .bak copy isn't counted, which leaves five. Files that fail
    // to load still get a proxy.
    EXPECT_EQ(5u, Manager().GetModuleCount());
    EXPECT_EQ(nullptr, Proxy("example.so.bak"));
    struct Expected
    {
        const char* myFile;
        bool myLoaded;
        bool myEnabled;
    };
    // Beta is loaded but not enabled, because only its enable switch is off. Example.SO isn't even
    // loaded, because its load switch is off. The last two end in the same state, but because
    // loading them fails.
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
    // The failed load of x.so must leave no line in the main log, whereas Alpha's successful load
    // appears in both the log and the display.
    EXPECT_EQ(std::string::npos, MainLog().find("x.so"));

    // Again, with the switch now on: no second proxy, and the module loads.
    OXAModuleProxy* example = Proxy("Example.SO");
    SwitchPreferences().ModuleIsToBeLoaded("Example.SO", true);
    testing::internal::CaptureStderr();
    Manager().AckowledgeAllModulesOnDisk();
    // The captured text isn't checked this time, but the call is still needed: GoogleTest allows
    // one capture of standard error at a time, and this one has to be ended.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(5u, Manager().GetModuleCount());
    // The same proxy object must come back, so pointers held from before a second scan stay valid.
    EXPECT_EQ(example, Proxy("example.so"));
    EXPECT_TRUE(example->IsEnabled());
}

// Checks what the modules told the manager about themselves while loading: their identity strings,
// their tag responses as logged, and the action names they claimed.
TEST_F(OXAModuleManagerTest, InitializationRegistersIdentityTagsAndActions)
{
    LoadAlphaThenBeta();
    EXPECT_STREQ("Alpha Module", myAlpha->GetName().GetCStringAccess());
    EXPECT_STREQ("1.0 beta", myAlpha->GetVersionNumber().GetCStringAccess());
    EXPECT_STREQ("Alpha Author", myAlpha->GetAuthor().GetCStringAccess());
    EXPECT_EQ(42u, myAlpha->GetDeveloperIDNumber());
    EXPECT_STREQ("http://tracker.example/", myAlpha->GetVersionTrackerURL().GetCStringAccess());
    // The options are logged as 32 binary digits. The last digit but one is set, which makes 2,
    // and the lookup tests expect the same option, kOXATagOptionUnprocessedBody, from Beta for
    // this tag.
    EXPECT_NE(std::string::npos, MainLog().find(LogLine(
                                     "NOTE", "The module \"Beta Module 2.0\" has registered its response to the "
                                             "<oxaShared> tag with the options 00000000000000000000000000000010.")));

    struct Action
    {
        const char* myName;
        OXAModuleProxy* myModule;
    };
    // Letter case is mixed on purpose, since actions are keyed by identifiers that ignore it. The
    // last two names are the module's name and version run together: "Alpha Module" and 1.0 give
    // AlphaModule1_0, without the word beta that follows in Alpha's version.
    for (const Action& action : {Action{"StreamAlpha.oxamodule", myAlpha}, Action{"streambeta.OXAMODULE", myBeta},
                                 Action{"SharedAction.oxamodule", myAlpha}, // the first registration keeps it
                                 Action{"ALPHAMODULE1_0.oxamodule", myAlpha},
                                 Action{"BETAMODULE2_0.oxamodule", myBeta}}) {
        EXPECT_EQ(action.myModule, Manager().GetActionModule(OXAStringID(action.myName, kOXAIgnoreCase)))
            << action.myName;
    }
}

// Follows one tag through three states: both modules on, Beta off in the region, and Beta off in
// the domain as well. The region switch passes the request on to the older registration, while the
// domain switch ends the search.
TEST_F(OXAModuleManagerTest, NewestRegistrationServesUnlessTheRegionOrDomainSaysOtherwise)
{
    LoadAlphaThenBeta();
    Registration registration;
    // Both modules registered the tag as oxaShared, so this also checks that tag names are matched
    // without regard to case.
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
    // Alpha is still enabled and registered, yet it doesn't step in as it did for the region
    // switch. Code that treats the two switches alike would break this.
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
    // Through the base interface the answer carries the module as an untyped pointer, so it's
    // compared by address with the proxy.
    OXATagDispatcher& dispatcher = Manager();
    OXATagDispatcher::Registration registration;
    ASSERT_TRUE(dispatcher.FindTag(OXATag("oxaShared"), Domain(), Region(), registration));
    EXPECT_EQ(myBeta, registration.module);
    EXPECT_EQ(kOXATagOptionUnprocessedBody, registration.options);

    Domain().GetModulePreferences("oxatest-beta.so").Enable(false);
    // The registration's own address can't be that of a proxy, and 0x12 differs from the options
    // found above. If the failed lookup wrote to either field, the checks below would show it.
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
    // Builds the core directly instead of through the host fixture, so no module has been loaded
    // when the dispatcher is asked.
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
        // The field wasn't set by the test, so this relies on a new registration starting with a
        // null module, and on the miss leaving it so.
        EXPECT_EQ(registration.module, nullptr);
        EXPECT_EQ(registration.options, 0x12u);
    }
}

// Here the module itself is disabled and no preference is touched. The manager passes over it to
// the older registration, as with the region switch, and a tag that only Beta serves finds nobody.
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

    // Saves the switch as off and then turns it on in memory, so that file and tree disagree.
    // Alpha can serve after the reload only if the lookup reads the newly loaded values.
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

// Both the switch for all modules and the shutdown make lookups fail while the modules stay loaded
// and registered.
TEST_F(OXAModuleManagerTest, NoModuleServesWhileSwitchedOffOrShuttingDown)
{
    LoadAlphaThenBeta();
    Registration registration;
    SwitchPreferences().DisableAllModules(true);
    EXPECT_FALSE(Lookup("oxaAlpha", registration));
    SwitchPreferences().DisableAllModules(false);
    EXPECT_TRUE(Lookup("oxaAlpha", registration));
    // The switch was turned back and the tag found again just before, so the miss that follows is
    // due to the shutdown alone.
    Core().Shutdown();
    EXPECT_FALSE(Lookup("oxaAlpha", registration));
}

// Guards against a lookup that creates an empty registration list for a name it doesn't find,
// which would let requests for made-up tags use up memory.
TEST_F(OXAModuleManagerTest, LookingUpAnUnknownTagLeavesNothingBehind)
{
    LoadAlphaThenBeta();
    // Taken after loading, so it already includes the lists for the modules' own tags. If misses
    // left lists behind, the hundred different names below would raise it by 100.
    const OXAUInt32 lists = Manager().GetTagRegistrationListCount();
    Registration registration;
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(Lookup(("oxaNobody" + std::to_string(i)).c_str(), registration));
    EXPECT_EQ(lists, Manager().GetTagRegistrationListCount());
}

// One module may register the same tag more than once, and each call to unregister takes away a
// single registration, starting with the newest.
TEST_F(OXAModuleManagerTest, UnregisteringATagRemovesTheNewerOfTwoRegistrations)
{
    LoadAlphaThenBeta();
    const OXATag tag("oxaTwice");
    Manager().RegisterModuleResponseToTag(myAlpha, tag, 1);
    Manager().RegisterModuleResponseToTag(myAlpha, tag, 2);
    // The registrations have the options 1 and then 2. This call removes the one with 2, so the
    // lookup below must answer 1 and not fail.
    Manager().UnregisterModuleResponseToTag(myAlpha, tag);
    Registration registration;
    ASSERT_TRUE(Manager().GetTagRegistrationInformation(tag, Domain(), Region(), registration));
    EXPECT_EQ(1u, registration.options);
    EXPECT_NE(std::string::npos,
              MainLog().find("The module \"Alpha Module 1.0 beta\" has unregistered its response to the <oxaTwice> tag."));
}

// Needs no core or loaded module, because the name is worked out by a static method.
TEST(OXAModuleManagerNamesTest, ActionNamesAreNormalised)
{
    struct Case
    {
        const char* myName;
        const char* myNormalised;
    };
    // Spaces, tabs and line ends are dropped, dots and commas become underscores, and < is written
    // as %3C while the slash stays. The suffix is added last, so an empty name becomes the bare
    // suffix.
    for (const Case& c : {Case{"Send Mail", "SendMail.oxamodule"}, Case{"a.b,c", "a_b_c.oxamodule"},
                          Case{" x\ty\r\nz ", "xyz.oxamodule"}, Case{"a<b/c", "a%3Cb/c.oxamodule"},
                          Case{"", ".oxamodule"}}) {
        EXPECT_STREQ(c.myNormalised, OXAModuleManager::GetNormalizedModuleActionName(c.myName).GetCStringAccess())
            << c.myName;
    }
    // Normalising keeps the letter case, giving SendMail.oxamodule and sendmail.oxamodule. It's
    // the identifier made with kOXAIgnoreCase that makes the two equal.
    EXPECT_EQ(OXAStringID(OXAModuleManager::GetNormalizedModuleActionName("Send Mail"), kOXAIgnoreCase),
              OXAStringID(OXAModuleManager::GetNormalizedModuleActionName("sendmail"), kOXAIgnoreCase));
}

// Alpha claimed SharedAction first, while loading. Beta can neither take the name over nor remove
// it, and removing it works once.
TEST_F(OXAModuleManagerTest, OnlyTheHolderOfAnActionCanUnregisterIt)
{
    LoadAlphaThenBeta();
    const OXAStringID shared("SharedAction.oxamodule", kOXAIgnoreCase);
    // The identifier comes back even though Alpha keeps the action, so the return value doesn't
    // tell a caller whether its module got the name. GetActionModule does, as used below.
    EXPECT_EQ(shared, Manager().RegisterModuleResponseToAction(myBeta, "shared action"));
    EXPECT_FALSE(Manager().UnregisterModuleResponseToAction(myBeta, "Shared Action"));
    EXPECT_EQ(myAlpha, Manager().GetActionModule(shared));
    EXPECT_TRUE(Manager().UnregisterModuleResponseToAction(myAlpha, "Shared Action"));
    // Beta's earlier attempt isn't kept in waiting: once Alpha gives the name up, nobody holds it.
    EXPECT_EQ(nullptr, Manager().GetActionModule(shared));
    EXPECT_FALSE(Manager().UnregisterModuleResponseToAction(myAlpha, "Shared Action"));
}

// Looks modules up by a numeric identifier given as a floating-point number, including values that
// are no identifier, and then walks the proxies with a callback.
TEST_F(OXAModuleManagerTest, ModulesAreFoundByIdentifierAndWalkedByName)
{
    LoadAlphaThenBeta();
    Install("oxatest-module.so", "Middle.so");
    OXAModuleProxy* middle = Manager().AcknowledgeModule(OXAFileSpecification((Modules() + "/Middle.so").c_str()));

    EXPECT_EQ(myBeta, Manager().GetModuleProxy(myBeta->GetID()));
    // A fraction is cut off, not rounded: adding 0.9 still finds Beta.
    EXPECT_EQ(myBeta, Manager().GetModuleProxy(myBeta->GetID() + 0.9));
    // Cut to a whole number, -0.5 would become 0, so the sign has to be tested first. NaN has no
    // whole number at all, and converting it is undefined in C++, so such values must be turned
    // away before any conversion.
    for (double notAnID : {-0.5, -3.0, 1e12, std::nan("")})
        EXPECT_EQ(nullptr, Manager().GetModuleProxy(notAnID)) << notAnID;
    EXPECT_EQ(nullptr, Manager().GetModuleProxy(middle->GetID() + 1000u));

    std::vector<OXAModuleProxy*> walked;
    // The callback captures nothing and gets the vector through the untyped data pointer, so the
    // cast inside must match the type of the address passed below. Returning true asks for the
    // next proxy.
    Manager().WithEachModuleProxyDo(
        [](OXAModuleProxy* proxy_i, void* data_i) {
            static_cast<std::vector<OXAModuleProxy*>*>(data_i)->push_back(proxy_i);
            return true;
        },
        &walked);
    // Middle was acknowledged last and still comes first, so the walk doesn't follow the order of
    // loading.
    EXPECT_EQ((std::vector<OXAModuleProxy*>{middle, myAlpha, myBeta}), walked);

    walked.clear();
    // Returning false ends the walk after the current proxy, so one entry is recorded although
    // three modules are known.
    Manager().WithEachModuleProxyDo(
        [](OXAModuleProxy* proxy_i, void* data_i) {
            static_cast<std::vector<OXAModuleProxy*>*>(data_i)->push_back(proxy_i);
            return false;
        },
        &walked);
    EXPECT_EQ(1u, walked.size());
}

// After unloading, the proxy stays known under its identifier and can be loaded again. Its name,
// version and author are emptied, but the developer number and tracker address remain.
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
    // Alpha was the older registration before. Loading it again registers its tags anew, which
    // makes it the newest and puts it ahead of Beta.
    ASSERT_TRUE(Lookup("oxaShared", registration));
    EXPECT_EQ(myAlpha, registration.moduleProxy);
    // Taking away Alpha's new registration brings Beta back, which shows that Beta's own
    // registration outlived Alpha's unloading and loading.
    Manager().UnregisterModuleResponseToTag(myAlpha, OXATag("oxaShared"));
    ASSERT_TRUE(Lookup("oxaShared", registration));
    EXPECT_EQ(myBeta, registration.moduleProxy);
}

// Unlike unloading, ignoring a module removes its proxy from the manager, so the count, the file
// name, its actions and its tags must all stop leading to it.
TEST_F(OXAModuleManagerTest, IgnoringAModuleForgetsItEverywhere)
{
    LoadAlphaThenBeta();
    OXAModuleProxy* beta = myBeta;
    // The manager sets the pointer it's given to null. The test passes a copy, so myBeta still
    // holds the old address and mustn't be used afterwards.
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

// Modules are ended in the reverse of their loading order while the core is being destroyed.
TEST_F(OXAModuleManagerTest, DestroyingTheCoreTerminatesModulesNewestFirst)
{
    LoadAlphaThenBeta();
    myCore.reset();
    // Read only after the core is gone, because the lines looked for are written during its
    // destruction. The smaller offset in the text is the line written first.
    const std::string trace = Trace();
    const size_t beta = trace.find("Beta MTrm 1\n");
    const size_t alpha = trace.find("Alpha MTrm 1\n");
    ASSERT_NE(std::string::npos, beta);
    ASSERT_NE(std::string::npos, alpha);
    EXPECT_LT(beta, alpha);
}

// The view's own container: the module's switch container in a region or
// domain, reached as the file reader and the administration pages reach it.
struct SwitchContainer : OXAModuleDomainPreferences
{
    // Copies the view so that the using-declaration can make GetContainer callable from the tests.
    // The copy still leads to the same container, so changes made through it reach the preferences
    // that lookups read.
    explicit SwitchContainer(const OXAModuleDomainPreferences& view_i) : OXAModuleDomainPreferences(view_i) {}
    using OXAModuleDomainPreferences::GetContainer;
};

// Lookups are remembered per thread: whatever changes the preferences or
// what the modules registered must show in the very next lookup of a tag
// that was just answered from memory.
TEST_F(OXAModuleManagerTest, EveryKindOfChangeShowsInTheNextLookup)
{
    enum class Serves { kNobody, kAlpha, kBeta };
    typedef std::function<void()> Step;
    // Fetches the container each time it's called. The core is rebuilt for every case, so a
    // reference kept from an earlier case would point into a destroyed tree.
    const auto regionSwitch = [this]() -> OXAPreferencesContainer& {
        return SwitchContainer(Region().GetModulePreferences("oxatest-beta.so")).GetContainer();
    };
    const auto disableInRegion = [this]() {
        Region().GetModulePreferences("oxatest-beta.so").Enable(false);
    };
    const Step nothing = []() {};
    // Each case brings the fixture to a known state, makes one change and names who must serve
    // afterwards. The steps capture the fixture and not the proxies, because myAlpha and myBeta
    // are still null when this table is built and are set again for every case.
    const struct
    {
        const char* name;
        Step before;
        Serves servesBefore;
        Step change;
        Serves servesAfter;
        OXAUInt32 optionsAfter;
    } cases[] = {
        {"region switch off", nothing, Serves::kBeta, disableInRegion, Serves::kAlpha, 0},
        {"region switch on again", disableInRegion, Serves::kAlpha,
         [this]() { Region().GetModulePreferences("oxatest-beta.so").Enable(true); },
         Serves::kBeta, kOXATagOptionUnprocessedBody},
        {"domain switch off", nothing, Serves::kBeta,
         [this]() { Domain().GetModulePreferences("oxatest-beta.so").Enable(false); },
         Serves::kNobody, 0},
        {"all modules off", nothing, Serves::kBeta,
         [this]() { SwitchPreferences().DisableAllModules(true); }, Serves::kNobody,
         0},
        {"switch item given text", nothing, Serves::kBeta,
         [regionSwitch]() {
             // Writes text into the item directly, without going through Enable. Beta must then
             // count as switched off.
             OXAPreferencesItemAccess::SetText(regionSwitch(), "enabled", "yes", "off");
         },
         Serves::kAlpha, 0},
        {"switch item removed", disableInRegion, Serves::kAlpha,
         [regionSwitch]() {
             // Once the item is gone the module has no switch in the region, which counts as
             // enabled, so Beta serves again.
             OXAPreferencesItem* item = regionSwitch().FindItem(OXAStringID("enabled", kOXAIgnoreCase));
             ASSERT_TRUE(regionSwitch().RemoveItem(item));
         },
         Serves::kBeta, kOXATagOptionUnprocessedBody},
        {"switch container emptied", disableInRegion, Serves::kAlpha,
         [regionSwitch]() { regionSwitch().Empty(); }, Serves::kBeta,
         kOXATagOptionUnprocessedBody},
        {"switch container copied over", nothing, Serves::kBeta,
         [regionSwitch]() {
             // This container stands outside the preferences tree, so filling it changes no
             // switch. The assignment in the last line is the change that the next lookup has to
             // notice.
             OXAPreferencesContainer source("module", "");
             source.AddItem("enabled", false);
             regionSwitch() = source;
         },
         Serves::kAlpha, 0},
        {"preferences read from the file",
         [this, disableInRegion]() {
             // Leaves "off" in the file and "on" in memory, so Beta serves until the change step
             // reads the file.
             disableInRegion();
             ASSERT_TRUE(Core().SavePreferencesToDisk());
             Region().GetModulePreferences("oxatest-beta.so").Enable(true);
         },
         Serves::kBeta,
         [this]() {
             Core().myPreferences.SetFileChecksum(OXAPreferences::kInitialFileChecksum);
             Core().LoadPreferencesFromDisk();
         },
         Serves::kAlpha, 0},
        {"module disabled", nothing, Serves::kBeta, [this]() { myBeta->Disable(); },
         Serves::kAlpha, 0},
        {"module enabled again", [this]() { myBeta->Disable(); }, Serves::kAlpha,
         [this]() { myBeta->Enable(); }, Serves::kBeta, kOXATagOptionUnprocessedBody},
        {"module unloaded", nothing, Serves::kBeta,
         [this]() { ASSERT_TRUE(Manager().UnloadModule(myBeta)); },
         Serves::kAlpha, 0},
        {"module ignored", nothing, Serves::kBeta,
         [this]() {
             // IgnoreModule gets a copy, and myBeta is cleared as well, since the proxy is no
             // longer known to the manager.
             OXAModuleProxy* beta = myBeta;
             Manager().IgnoreModule(beta);
             myBeta = nullptr;
         },
         Serves::kAlpha, 0},
        {"registration added", nothing, Serves::kBeta,
         [this]() {
             // This registration is newer than Beta's, so Alpha serves with the options 7 and not
             // with the 0 of its first registration.
             Manager().RegisterModuleResponseToTag(myAlpha, OXATag("oxaShared"), 7);
         },
         Serves::kAlpha, 7},
        {"registration removed", nothing, Serves::kBeta,
         [this]() {
             Manager().UnregisterModuleResponseToTag(myBeta, OXATag("oxaShared"));
         },
         Serves::kAlpha, 0},
        {"shutting down", nothing, Serves::kBeta, [this]() { Core().Shutdown(); }, Serves::kNobody, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh installation: no preferences file from the case before.
        myCore.reset();
        // The core is destroyed before its folder is emptied, so nothing of the old core can still
        // use or write these files.
        for (const auto& entry : std::filesystem::directory_iterator(myInstallation.Path()))
            std::filesystem::remove_all(entry.path());
        // GoogleTest calls SetUp once, before the test body. Calling it here builds a new core for
        // each case, and the modules must then be loaded again.
        SetUp();
        LoadAlphaThenBeta();
        testCase.before();
        // Reads the proxy pointers when called and not earlier, because a change step may have set
        // myBeta to null.
        const auto serving = [this](Serves serves_i) {
            return serves_i == Serves::kAlpha ? myAlpha : serves_i == Serves::kBeta ? myBeta : nullptr;
        };
        OXATagDispatcher& dispatcher = Manager();
        OXATagDispatcher::Registration registration;
        // Twice, so that the second is answered from memory.
        for (int i = 0; i < 2; ++i) {
            // A failed lookup leaves the registration as it was, so without a fresh one the answer
            // of the previous pass could hide a miss.
            registration = OXATagDispatcher::Registration();
            EXPECT_EQ(testCase.servesBefore != Serves::kNobody,
                      dispatcher.FindTag(OXATag("oxaShared"), Domain(), Region(), registration));
            EXPECT_EQ(serving(testCase.servesBefore), registration.module);
        }
        // The stamp a page keeps its own answers by is the change count,
        // which it reads in line: every change moves it.
        ASSERT_TRUE(dispatcher.StampIsChangeCount());
        const OXAUInt64 stamp = dispatcher.GetFindTagStamp();
        EXPECT_EQ(OXAPreferencesBaseObject::GetChangeCount(), stamp);
        testCase.change();
        // The stamp need only differ, since one step may move the count several times. Reading it
        // again must give the current count, not the one from before the change.
        EXPECT_NE(stamp, dispatcher.GetFindTagStamp());
        EXPECT_EQ(OXAPreferencesBaseObject::GetChangeCount(), dispatcher.GetFindTagStamp());
        registration = OXATagDispatcher::Registration();
        const bool found = dispatcher.FindTag(OXATag("oxaShared"), Domain(), Region(), registration);
        EXPECT_EQ(testCase.servesAfter != Serves::kNobody, found);
        // A miss writes no options, so the 0 given in the cases that end with kNobody is never
        // compared.
        if (found) {
            EXPECT_EQ(serving(testCase.servesAfter), registration.module);
            EXPECT_EQ(testCase.optionsAfter, registration.options);
        }
    }
}

// Lookups are remembered for every thread. Readers on several threads answer
// from memory, then the writer changes a switch while they wait: each
// reader's next lookup must show it. Between changes the writer keeps
// moving the change count both ways while the readers look up, so that
// answers are worked out again on every thread at once.
TEST_F(OXAModuleManagerTest, ThreadsSeeEveryChangeInTheirNextLookup)
{
    LoadAlphaThenBeta();
    OXADomainPreferences& domain = Domain();
    OXARegionPreferences& region = Region();
    // The views are fetched before the threads start, because asking for a module's preferences
    // can add its container to the tree, and the readers use the tree without a lock.
    OXAModuleRegionPreferences regionSwitch = region.GetModulePreferences("oxatest-beta.so");
    OXAModuleDomainPreferences domainSwitch = domain.GetModulePreferences("oxatest-beta.so");
    OXAModuleManagerPreferences& allModules = SwitchPreferences();
    // Alpha's switch containers too are made here: readers only read the tree.
    domain.GetModulePreferences("oxatest-alpha.so");
    region.GetModulePreferences("oxatest-alpha.so");
    OXATagDispatcher& dispatcher = Manager();
    const OXATag shared("oxaShared");
    const OXATag beta("oxaBeta");

    // The four states take turns, so 60 rounds go through each of them 15 times.
    constexpr int kReaders = 4;
    constexpr int kRounds = 60;
    std::mutex lock;
    std::condition_variable changed;
    int round = -1;    // the round the readers may look up in
    int finished = 0;  // readers done with the current round
    // Readers count mismatches here without holding the lock, which is why it's atomic. The test
    // checks the sum once, after they have ended.
    std::atomic<int> wrong{0};

    // What serves oxaShared (and whether oxaBeta is served) in each round.
    const auto expected = [&](int round_i, const void*& shared_o, bool& beta_o) {
        switch (round_i % 4) {
        case 0: shared_o = myBeta; beta_o = true; break;     // all on
        case 1: shared_o = myAlpha; beta_o = false; break;   // Beta off in the region
        case 2: shared_o = nullptr; beta_o = false; break;   // Beta off in the domain
        default: shared_o = nullptr; beta_o = false; break;  // all modules off
        }
    };
    // Sets all three switches every time, so each round also undoes the one before. Round 5, for
    // example, leaves 1 over when divided by 4: Beta goes off in the region, while the domain and
    // all modules are on.
    const auto apply = [&](int round_i) {
        regionSwitch.Enable(round_i % 4 != 1);
        domainSwitch.Enable(round_i % 4 != 2);
        allModules.DisableAllModules(round_i % 4 == 3);
    };

    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&]() {
            for (int mine = 0; mine < kRounds; ++mine) {
                {
                    // The lock is given up before the lookups, so the readers really run at the
                    // same time. The writer can't start another round until this reader has
                    // reported, so the round is exactly the awaited one.
                    std::unique_lock<std::mutex> held(lock);
                    changed.wait(held, [&] { return round >= mine; });
                }
                const void* wantShared = nullptr;
                bool wantBeta = false;
                expected(mine, wantShared, wantBeta);
                // The first pass must already show the new switches. The others keep looking up
                // while the writer moves the change count, which mixes remembered answers with
                // ones worked out again.
                for (int i = 0; i < 200; ++i) {
                    OXATagDispatcher::Registration registration;
                    const bool found = dispatcher.FindTag(shared, domain, region, registration);
                    if (found != (wantShared != nullptr) || (found && registration.module != wantShared))
                        ++wrong;
                    OXATagDispatcher::Registration other;
                    if (dispatcher.FindTag(beta, domain, region, other) != wantBeta)
                        ++wrong;
                }
                std::lock_guard<std::mutex> held(lock);
                ++finished;
                changed.notify_all();
            }
        });
    }
    for (int next = 0; next < kRounds; ++next) {
        // The switches are changed while no reader is looking up: either none has been let in yet,
        // or all four have reported the last round. Publishing the round first would let readers
        // meet a half-changed tree.
        apply(next);
        {
            std::lock_guard<std::mutex> held(lock);
            // Reset together with the new round under the lock. Were the round visible earlier, a
            // quick reader could be counted and then wiped out, and the writer would wait forever.
            finished = 0;
            round = next;
        }
        changed.notify_all();
        std::unique_lock<std::mutex> held(lock);
        while (finished < kReaders) {
            // The lock has to be free here, or the readers couldn't report that they're done.
            held.unlock();
            // These calls change no switch, so the expected answers stay the same while remembered
            // ones have to be worked out again.
            OXAPreferencesBaseObject::NoteChange();
            OXAModuleManager::NoteDispatchChange();
            std::this_thread::yield();
            held.lock();
        }
    }
    // Joining comes before the count is read, and before the local variables that the threads use
    // by reference go out of scope.
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(0, wrong.load());
}

// Two tags whose remembered lookups take the same place, served by two
// modules with other options: threads that look both up at once keep
// replacing each other's answers. Every answer must be its own tag's.
TEST_F(OXAModuleManagerTest, ThreadsLookingUpTagsThatShareAPlaceGetEachTagsAnswer)
{
    LoadAlphaThenBeta();
    const OXATag alpha("oxaAlpha");
    // A name whose identifier falls where oxaAlpha's does (the places are
    // the identifier's low bits; 4096 names hold one).
    std::string name;
    // Two identifiers share a place when they leave the same remainder on division by 128: 5 and
    // 133, for example, both leave 5. The first name that matches oxaAlpha in this way is kept.
    for (int n = 0; n < 4096 && name.empty(); ++n) {
        const std::string candidate = "oxaTwin" + std::to_string(n);
        if (OXATag(candidate.c_str()).GetID() % 128 == alpha.GetID() % 128)
            name = candidate;
    }
    ASSERT_FALSE(name.empty());
    const OXATag twin(name.c_str());
    // Gives the twin another module than oxaAlpha, with options and a number of its own, so that
    // an answer meant for the other tag can be told apart.
    myBeta->RegisterResponseToTag(twin, kOXATagOptionRequireClosingTag, 7);
    OXADomainPreferences& domain = Domain();
    OXARegionPreferences& region = Region();
    // The switch containers are made here: the readers only read the tree.
    for (const char* module : {"oxatest-alpha.so", "oxatest-beta.so"}) {
        domain.GetModulePreferences(module);
        region.GetModulePreferences(module);
    }
    OXATagDispatcher& dispatcher = Manager();
    // Both answers are taken and checked on one thread first. The readers then compare with these
    // copies and don't change them.
    OXATagDispatcher::Registration alphaAnswer;
    OXATagDispatcher::Registration twinAnswer;
    ASSERT_TRUE(dispatcher.FindTag(alpha, domain, region, alphaAnswer));
    ASSERT_TRUE(dispatcher.FindTag(twin, domain, region, twinAnswer));
    ASSERT_EQ(myAlpha, alphaAnswer.module);
    ASSERT_EQ(myBeta, twinAnswer.module);
    ASSERT_EQ(kOXATagOptionRequireClosingTag, twinAnswer.options);
    ASSERT_EQ(7u, twinAnswer.number);

    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        // The reader's number is captured by value, because the loop goes on changing r while the
        // threads run.
        readers.emplace_back([&, r]() {
            for (int i = 0; i < 20000; ++i) {
                // Each reader switches tags on every pass, and the number r shifts the start:
                // reader 0 begins with oxaAlpha, reader 1 with the twin. Neighbouring readers thus
                // tend to ask for opposite tags and push each other's answer out.
                const bool isTwin = ((i + r) & 1) != 0;
                const OXATagDispatcher::Registration& want = isTwin ? twinAnswer : alphaAnswer;
                OXATagDispatcher::Registration registration;
                // All three fields are compared, not just the module, so that an answer pieced
                // together from two entries can be noticed as well.
                if (!dispatcher.FindTag(isTwin ? twin : alpha, domain, region, registration) ||
                    registration.module != want.module || registration.options != want.options ||
                    registration.number != want.number)
                    ++wrong;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(0, wrong.load());
}

} // namespace
