// The module host end to end: real test modules in a temporary Modules
// folder, found by the start-up scan, answering tags of real pages and
// streaming module actions.
#include "ConsoleActionProcessor.h"
#include "ConsoleWebPageProcessor.h"
#include "OXAActionProcessingInfo.h"
#include "OXAModuleHostTestSupport.h"
#include "OXAModuleManagerPreferences.h"
#include "OXATagProcessingInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

class OXAModuleHostEndToEndTest : public OXAModuleHostTest
{
protected:
    void SetUp() override
    {
        OXAModuleHostTest::SetUp();
        std::filesystem::create_directories(DocumentRoot());
    }

    std::string DocumentRoot() const { return myInstallation / "htdocs"; }

    // Alpha, then Beta: Beta's registrations are the newer ones.
    void StartWithAlphaThenBeta()
    {
        Install("oxatest-alpha.so");
        Install("oxatest-beta.so");
        Manager().AcknowledgeModule(OXAFileSpecification((Modules() + "/oxatest-alpha.so").c_str()));
        Manager().AcknowledgeModule(OXAFileSpecification((Modules() + "/oxatest-beta.so").c_str()));
    }

    OXADomainPreferences& RequestDomain() { return Core().myPreferences.FindMatchingDomain("example.test"); }
    OXARegionPreferences& RequestRegion(const char* url_i)
    {
        return RequestDomain().GetRegionalPreferencesForScriptName(url_i);
    }

    // The processed page (header block and body) of a page with that text.
    std::string Page(const std::string& text_i)
    {
        WriteTestFile(DocumentRoot() + "/page.oxa", text_i);
        std::unique_ptr<ConsoleWebPageProcessor> page = ConsoleWebPageProcessor::Load(
            Core(), OXAFolderSpecification(DocumentRoot().c_str()), "example.test", "/page.oxa");
        const OXAString stream = page->GetProcessedStream();
        return std::string(stream.GetCStringAccess(), stream.GetLength());
    }

    std::unique_ptr<ConsoleActionProcessor> Action(const char* url_i)
    {
        return std::make_unique<ConsoleActionProcessor>(
            Core(), Core().myPreferences, RequestDomain(), RequestRegion(url_i), Manager(),
            Core().myInstallationFolder, OXAFolderSpecification(DocumentRoot().c_str()),
            OXAStringID("GET", kOXAIgnoreCase), url_i, OXACore::kDefaultLanguageCode);
    }

    // What the client received during the action, and what it returned.
    std::string RunAction(const char* url_i, std::string* result_o = nullptr)
    {
        myClient.str("");
        const OXAString result = Action(url_i)->GetProcessedStream();
        if (result_o)
            *result_o = result.GetCStringAccess();
        return myClient.str();
    }
};

TEST_F(OXAModuleHostEndToEndTest, StartupScanLetsAModuleAnswerAPageTagWithItsOwnFoundation)
{
    Install("oxatest-alpha.so");
    Core().Startup();
    ASSERT_NE(nullptr, Proxy("oxatest-alpha.so"));
    ASSERT_TRUE(Proxy("oxatest-alpha.so")->IsEnabled());

    const std::string page = Page("<p><oxaAlpha></p>");
    // 'MRMN' sent during 'MTag' with null pointers is refused with 'MTag'.
    const std::string answer = "<p>Alpha;MRMN=MTag;empty=";
    const size_t at = page.find(answer);
    ASSERT_NE(std::string::npos, at) << page;
    const std::string moduleEmpty = page.substr(at + answer.size(), page.find("</p>", at) - at - answer.size());
    EXPECT_NE(HostEmptyStringAddress(), moduleEmpty);
}

TEST_F(OXAModuleHostEndToEndTest, NewestRegistrationAnswersUnlessTheRegionOrDomainDisablesIt)
{
    StartWithAlphaThenBeta();
    struct Case
    {
        const char* myName;
        std::function<void()> mySwitch;
        const char* myAnswer;
    };
    const Case cases[] = {
        {"newest", [] {}, "[Beta;"},
        {"region", [this] { RequestRegion("/page.oxa").GetModulePreferences("oxatest-beta.so").Enable(false); },
         "[Alpha;"},
        {"domain", [this] { RequestDomain().GetModulePreferences("oxatest-beta.so").Enable(false); }, "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        c.mySwitch();
        EXPECT_NE(std::string::npos, Page("[<oxaShared>]").find(c.myAnswer));
    }
}

// A module that announces the tag block reads in it what the services
// answer; one that does not gets neither block nor another record.
TEST_F(OXAModuleHostEndToEndTest, TheTagBlockHoldsWhatTheServicesAnswerAndOnlyForAModuleThatAskedForIt)
{
    ScopedEnvironment announcing("OXA_TEST_MODULE_ALPHA", "block:MIni");
    StartWithAlphaThenBeta();
    struct Case
    {
        const char* myPage;
        const char* myBlock;
    };
    const Case cases[] = {
        {"<oxaAlpha>", "oxaAlpha||0|none"},
        {"<oxaAlpha first=\"1\" Second=\"\" FIRST=\"x y\">", "oxaAlpha||3,first=1#0,Second=#0,FIRST=x y#1|none"},
        {"<OXAALPHA x=\"y\">the body</OXAALPHA>", "OXAALPHA|the body|1,x=y#0|none"},
        // Stored by the first call, carried by the next.
        {"<oxaAlpha switch=\"no\">", "oxaAlpha||1,switch=no#0|none"},
        {"<oxaAlpha>", "oxaAlpha||0|no"},
        // The switch is found by the name in any letter case.
        {"<OXAALPHA>", "OXAALPHA||0|no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myPage);
        const std::string page = Page(std::string("[") + c.myPage + "]");
        EXPECT_NE(std::string::npos, page.find(std::string(";block=") + c.myBlock + ";services=" + c.myBlock + "]"))
            << page;
    }
    // Beta did not ask: the tag it answers shows no block.
    const std::string shared = Page("[<oxaShared a=\"b\">]");
    EXPECT_NE(std::string::npos, shared.find("[Beta;MRMN=MTag;empty=")) << shared;
    EXPECT_EQ(std::string::npos, shared.find(";block=")) << shared;
    EXPECT_EQ(kOXACapabilityTagBlock | kOXACapabilityRegionSwitch, Proxy("oxatest-alpha.so")->GetCapabilities());
    EXPECT_EQ(0u, Proxy("oxatest-beta.so")->GetCapabilities());
}

// A tag's switch is its own: the next tag of the module, in the same region
// and page, finds none.
TEST_F(OXAModuleHostEndToEndTest, TheSwitchOfOneTagIsNotSeenByTheNextTag)
{
    ScopedEnvironment announcing("OXA_TEST_MODULE_ALPHA", "block:MIni");
    StartWithAlphaThenBeta();
    RequestRegion("/page.oxa").GetModulePreferences("oxatest-beta.so").Enable(false);
    Page("[<oxaAlpha switch=\"no\">]");
    const std::string page = Page("[<oxaAlpha>][<oxaShared>][<oxaAlpha>][<oxaShared>]");
    const std::string alpha = ";block=oxaAlpha||0|no;";
    const std::string shared = ";block=oxaShared||0|none;";
    const size_t first = page.find(alpha);
    ASSERT_NE(std::string::npos, first) << page;
    const size_t second = page.find(shared, first);
    ASSERT_NE(std::string::npos, second) << page;
    EXPECT_NE(std::string::npos, page.find(shared, page.find(alpha, second))) << page;
}

// A module loaded again is called as it announces at its new 'MIni': with
// the tag block or without it, whatever it announced before.
TEST_F(OXAModuleHostEndToEndTest, AModuleLoadedAgainGetsTheTagBlockAsItAnnouncesAfresh)
{
    StartWithAlphaThenBeta();
    OXAModuleProxy& alpha = *Proxy("oxatest-alpha.so");
    const bool announcements[] = {true, false, true};
    for (bool announces : announcements) {
        SCOPED_TRACE(announces);
        ASSERT_TRUE(alpha.Unload());
        {
            ScopedEnvironment announcing("OXA_TEST_MODULE_ALPHA", announces ? "block:MIni" : "");
            ASSERT_TRUE(alpha.Load());
        }
        ASSERT_TRUE(alpha.Enable());
        // Twice: a first call may find the records it uses made anew.
        for (int call = 0; call < 2; ++call) {
            const std::string page = Page("[<oxaAlpha>]");
            EXPECT_NE(std::string::npos, page.find("[Alpha;MRMN=MTag;empty=")) << page;
            EXPECT_EQ(announces, page.find(";block=oxaAlpha||0|none;") != std::string::npos) << page;
        }
    }
}

// A module that announces the tag number gets back, in each tag's block,
// the number it registered the served tag with; the other module sees none.
TEST_F(OXAModuleHostEndToEndTest, TheTagBlockHandsBackTheNumberTheTagWasRegisteredWith)
{
    ScopedEnvironment announcing("OXA_TEST_MODULE_ALPHA", "number:MIni");
    StartWithAlphaThenBeta();
    EXPECT_EQ(kOXACapabilityTagBlock | kOXACapabilityRegionSwitch | kOXACapabilityTagNumber,
              Proxy("oxatest-alpha.so")->GetCapabilities());
    struct Case
    {
        const char* myPage;
        bool myBetaOff;
        const char* myAnswer;
    };
    const Case cases[] = {
        {"<oxaAlpha>", false, "oxaAlpha||0|none;number=8]"},
        {"<OXAALPHA x=\"y\">the body</OXAALPHA>", false, "OXAALPHA|the body|1,x=y#0|none;number=8]"},
        // Beta registered it last and serves it, without a block.
        {"<oxaShared>", false, "[Beta;MRMN=MTag;empty="},
        {"<oxaShared>", true, "oxaShared||0|none;number=7]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myPage);
        RequestRegion("/page.oxa").GetModulePreferences("oxatest-beta.so").Enable(!c.myBetaOff);
        const std::string page = Page(std::string("[") + c.myPage + "]");
        EXPECT_NE(std::string::npos, page.find(c.myAnswer)) << page;
        // Beta never shows a number.
        EXPECT_EQ(std::string(c.myAnswer).find("Beta") == std::string::npos,
                  page.find(";number=") != std::string::npos)
            << page;
    }
}

TEST_F(OXAModuleHostEndToEndTest, ExceptionInAModuleIsLoggedAndThePageGoesOnToItsErrorReport)
{
    StartWithAlphaThenBeta();
    {
        ScopedEnvironment throwing("OXA_TEST_MODULE_ALPHA", "throw:MTag");
        const std::string page = Page("<p><oxaAlpha></p>");
        // The failed tag goes to the page's error report ('MUnk').
        EXPECT_NE(std::string::npos, page.find("Unknown Error")) << page;
        EXPECT_NE(std::string::npos, page.find("&lt;oxaAlpha&gt;")) << page;
        EXPECT_EQ(std::string::npos, page.find("Alpha;MRMN")) << page;
    }
    EXPECT_NE(std::string::npos,
              MainLog().find(LogLine("ERROR", "An exception occurred during ProcessTag for the module \"Alpha Module\".")));
    EXPECT_FALSE(Proxy("oxatest-alpha.so")->IsBusy());
    // The module goes on serving.
    EXPECT_NE(std::string::npos, Page("<p><oxaAlpha></p>").find("<p>Alpha;MRMN=MTag;"));
}

// The two test modules, without and with the tag block: the variable that
// makes a call fail, the answer of a call that succeeds.
struct FailingTagModule
{
    const char* myModule;
    const char* myVariable;
    const char* myTag;
    const char* myAnswer;
    const char* mySettings;
};
const FailingTagModule kFailingTagModules[] = {
    {"oxatest-alpha.so", "OXA_TEST_MODULE_ALPHA", "oxaAlpha", "Alpha;MRMN=MTag;", ""},
    {"oxatest-beta.so", "OXA_TEST_MODULE_BETA", "oxaBeta", ";block=oxaBeta||0|none;", "block:MIni "},
};

// What a tag call wrote before it failed or threw goes nowhere: not into its
// own place on the page, not into the next tag's. The same with and without
// the tag block, for a call made alone and for one made while another call
// of the module counts as in progress.
TEST_F(OXAModuleHostEndToEndTest, WhatAFailedTagCallWroteReachesNoPage)
{
    ScopedEnvironment announcing("OXA_TEST_MODULE_BETA", "block:MIni");
    StartWithAlphaThenBeta();
    for (const FailingTagModule& c : kFailingTagModules) {
        OXAModuleProxy* proxy = Proxy(c.myModule);
        for (const bool alongside : {false, true}) {
            if (alongside)
                proxy->IncrementInUseCount();
            for (const char* failure : {"spill:MTag", "spillexc:MTag"}) {
                SCOPED_TRACE(std::string(c.myTag) + (alongside ? " alongside " : " alone ") + failure);
                const std::string tag = std::string("[<") + c.myTag + ">]";
                {
                    ScopedEnvironment failing(c.myVariable, std::string(c.mySettings) + failure);
                    const std::string page = Page(tag + tag);
                    EXPECT_EQ(std::string::npos, page.find("spilt")) << page;
                    EXPECT_NE(std::string::npos, page.find(std::string("&lt;") + c.myTag + "&gt;")) << page;
                }
                const std::string page = Page(tag);
                EXPECT_NE(std::string::npos, page.find(c.myAnswer)) << page;
                EXPECT_EQ(std::string::npos, page.find("spilt")) << page;
            }
            if (alongside)
                proxy->DecrementInUseCount();
        }
        EXPECT_FALSE(proxy->IsBusy());
    }
}

// A tag call's output is what the module wrote when the call succeeds, and
// as it was before the call when the call fails or throws: the same whether
// the output was empty (the module writes into it in place) or held text
// already (what the module wrote is handed over), with and without the tag
// block, alone and alongside another call; nothing of a failed call reaches
// the next one.
TEST_F(OXAModuleHostEndToEndTest, ATagCallSetsItsOutputOnlyWhenItSucceeds)
{
    ScopedEnvironment announcing("OXA_TEST_MODULE_BETA", "block:MIni");
    StartWithAlphaThenBeta();
    WriteTestFile(DocumentRoot() + "/page.oxa", "");
    const std::unique_ptr<ConsoleWebPageProcessor> page = ConsoleWebPageProcessor::Load(
        Core(), OXAFolderSpecification(DocumentRoot().c_str()), "example.test", "/page.oxa");
    OXADomainPreferences& domain = RequestDomain();
    OXARegionPreferences& region = RequestRegion("/page.oxa");
    struct Failure
    {
        const char* mySetting;
        OXAAPI_Status myStatus;
    };
    const Failure failures[] = {
        {"", kOXAStatusSuccess},
        {"spill:MTag", kOXAStatusUnknownFunction},
        {"spillexc:MTag", OXAModuleProxy::kExceptionStatus},
    };
    for (const FailingTagModule& c : kFailingTagModules) {
        OXAModuleProxy* proxy = Proxy(c.myModule);
        for (const bool alongside : {false, true}) {
            if (alongside)
                proxy->IncrementInUseCount();
            for (const char* before : {"", "before"}) {
                for (const Failure& f : failures) {
                    SCOPED_TRACE(std::string(c.myTag) + (alongside ? " alongside " : " alone ") + "[" + before +
                                 "] " + f.mySetting);
                    const std::string tag = std::string("<") + c.myTag + ">";
                    const auto call = [&](OXAString& output_io) {
                        OXATagProcessingInfo info(Core(), *page, domain, region);
                        info.SetTagText() = tag.c_str();
                        info.myTagNameOffset = 1;
                        info.myTagNameLength = static_cast<OXAUInt32>(tag.size() - 2);
                        return proxy->ProcessTag(info, domain, region, output_io);
                    };
                    {
                        ScopedEnvironment failing(c.myVariable, std::string(c.mySettings) + f.mySetting);
                        OXAString output(before);
                        EXPECT_EQ(f.myStatus, call(output));
                        const std::string written(output.GetCStringAccess(), output.GetLength());
                        if (f.myStatus == kOXAStatusSuccess) {
                            EXPECT_NE(std::string::npos, written.find(c.myAnswer)) << written;
                            EXPECT_EQ(std::string::npos, written.find(before[0] ? before : "spilt")) << written;
                        } else {
                            EXPECT_EQ(before, written);
                        }
                    }
                    OXAString next;
                    EXPECT_EQ(kOXAStatusSuccess, call(next));
                    const std::string written(next.GetCStringAccess(), next.GetLength());
                    EXPECT_NE(std::string::npos, written.find(c.myAnswer)) << written;
                    EXPECT_EQ(std::string::npos, written.find("spilt")) << written;
                }
            }
            if (alongside)
                proxy->DecrementInUseCount();
        }
        EXPECT_FALSE(proxy->IsBusy());
    }
}

// A console core whose debug window is open while myWindowOpen says so.
class DebugWindowCore : public ConsoleOXACore
{
public:
    using ConsoleOXACore::ConsoleOXACore;
    bool DebugWindowIsOpen() const override { return myWindowOpen; }

    bool myWindowOpen = false;
};

// With the debug window open a tag call shows on the display before and
// after it, and answers as with the window closed: with and without the
// tag block and its number, for a call that succeeds, fails or throws.
TEST_F(OXAModuleHostEndToEndTest, ATracedTagCallAnswersAsAnUntracedOne)
{
    auto core = std::make_unique<DebugWindowCore>(OXAFileSpecification((myInstallation / "runtime").c_str()),
                                                  OXAFolderSpecification(Logs().c_str()), myClient, myDisplay);
    DebugWindowCore& window = *core;
    myCore = std::move(core);
    Core().GetLogFile().SetEventFlags(OXALogFile::kAllEvents);
    const std::string betaSettings = "block:MIni number:MIni ";
    ScopedEnvironment announcing("OXA_TEST_MODULE_BETA", betaSettings);
    StartWithAlphaThenBeta();
    struct Case
    {
        const char* myVariable;
        std::string mySettings;
        const char* myTag;
        const char* myAnswer;
    };
    const Case cases[] = {
        {"OXA_TEST_MODULE_ALPHA", "", "oxaAlpha", "[Alpha;MRMN=MTag;"},
        {"OXA_TEST_MODULE_BETA", betaSettings, "oxaBeta",
         ";block=oxaBeta||1,kind=x#0|none;services=oxaBeta||1,kind=x#0|none;number=8]"},
    };
    // The page without its modification time, which may pass a second
    // between two readings.
    const auto shown = [this](const std::string& text_i) {
        std::string page = Page(text_i);
        const std::size_t at = page.find("Last-Modified:");
        if (at != std::string::npos)
            page.erase(at, page.find('\n', at) - at);
        return page;
    };
    for (const Case& c : cases) {
        for (const char* failure : {"", "spill:MTag", "spillexc:MTag"}) {
            SCOPED_TRACE(std::string(c.myTag) + " " + failure);
            ScopedEnvironment failing(c.myVariable, c.mySettings + failure);
            const std::string page = std::string("[<") + c.myTag + " kind=\"x\">]";
            window.myWindowOpen = false;
            myDisplay.str("");
            const std::string untraced = shown(page);
            EXPECT_EQ(std::string::npos, myDisplay.str().find("-TAG  ")) << myDisplay.str();
            EXPECT_EQ(*failure == '\0', untraced.find(c.myAnswer) != std::string::npos) << untraced;
            window.myWindowOpen = true;
            myDisplay.str("");
            EXPECT_EQ(untraced, shown(page));
            const std::string display = myDisplay.str();
            const std::size_t begin = display.find(std::string("  BGN-TAG  ") + c.myTag + "  ");
            const std::size_t end = display.find(std::string("  END-TAG  ") + c.myTag + "  ");
            EXPECT_NE(std::string::npos, begin) << display;
            EXPECT_NE(std::string::npos, end) << display;
            EXPECT_LT(begin, end) << display;
        }
    }
}

TEST_F(OXAModuleHostEndToEndTest, ActionURLInAnyLetterCaseStreamsTheModulesOutput)
{
    StartWithAlphaThenBeta();
    for (const char* url : {"/shop/StreamAlpha.oxamodule", "/shop/STREAMALPHA.OXAMODULE", "/streamalpha.oxamodule/"}) {
        SCOPED_TRACE(url);
        std::string result = "unset";
        EXPECT_EQ("streamed by Alpha", RunAction(url, &result));
        EXPECT_EQ("", result);
    }
    EXPECT_EQ("streamed by Beta", RunAction("/x/streambeta.oxamodule"));
    EXPECT_EQ("", RunAction("/x/Nobody.oxamodule"));
    EXPECT_EQ("", RunAction("/"));
}

TEST_F(OXAModuleHostEndToEndTest, ActionsHonourTheSwitchesOfTheModulesTags)
{
    StartWithAlphaThenBeta();
    struct Case
    {
        const char* myName;
        std::function<void(bool)> mySwitch; // true switches off, false back on
    };
    const Case cases[] = {
        {"all modules", [this](bool off_i) { SwitchPreferences().DisableAllModules(off_i); }},
        {"module",
         [this](bool off_i) { off_i ? Proxy("oxatest-alpha.so")->Disable() : Proxy("oxatest-alpha.so")->Enable(); }},
        {"domain", [this](bool off_i) { RequestDomain().GetModulePreferences("oxatest-alpha.so").Enable(!off_i); }},
        {"region",
         [this](bool off_i) {
             RequestRegion("/a/StreamAlpha.oxamodule").GetModulePreferences("oxatest-alpha.so").Enable(!off_i);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.myName);
        c.mySwitch(true);
        EXPECT_EQ("", RunAction("/a/StreamAlpha.oxamodule"));
        c.mySwitch(false);
        EXPECT_EQ("streamed by Alpha", RunAction("/a/StreamAlpha.oxamodule"));
    }
    // 'MAct' reached the module only while nothing was switched off.
    const std::string trace = Trace();
    size_t calls = 0;
    for (size_t at = trace.find("Alpha MAct"); at != std::string::npos; at = trace.find("Alpha MAct", at + 1))
        ++calls;
    EXPECT_EQ(std::size(cases), calls);
    Core().Shutdown();
    EXPECT_EQ("", RunAction("/a/StreamAlpha.oxamodule"));
}

TEST_F(OXAModuleHostEndToEndTest, FailedActionsAreLoggedWithTheirTexts)
{
    StartWithAlphaThenBeta();
    struct Case
    {
        const char* mySetting;
        const char* myKind;
        const char* myText;
    };
    for (const Case& c :
         {Case{"fail:MAct", "WARNING", "The module \"Alpha Module\" failed to process its action."},
          Case{"throw:MAct", "ERROR", "An exception occurred during ProcessAction for the module \"Alpha Module\"."}}) {
        SCOPED_TRACE(c.mySetting);
        ScopedEnvironment setting("OXA_TEST_MODULE_ALPHA", c.mySetting);
        std::string result = "unset";
        EXPECT_EQ("", RunAction("/StreamAlpha.oxamodule", &result));
        EXPECT_EQ("", result);
        EXPECT_NE(std::string::npos, MainLog().find(LogLine(c.myKind, c.myText)));
    }
}

TEST_F(OXAModuleHostEndToEndTest, WriteThatTheClientRefusesFailsTheModulesAction)
{
    StartWithAlphaThenBeta();
    myClient.setstate(std::ios::badbit);
    RunAction("/StreamAlpha.oxamodule");
    // The module's write answered 'MUnk', which it passed on.
    EXPECT_NE(std::string::npos,
              MainLog().find(LogLine("WARNING", "The module \"Alpha Module\" failed to process its action.")));
}

TEST_F(OXAModuleHostEndToEndTest, ActionsDrawPageIdentifiersAndMakeTheDatabaseFolder)
{
    std::unique_ptr<ConsoleActionProcessor> first = Action("/a/x.oxamodule");
    std::unique_ptr<ConsoleActionProcessor> second = Action("/a/x.oxamodule");
    EXPECT_EQ(first->GetPageID() + 1, second->GetPageID());
    const std::string folder = first->GetDatabaseFolderPath().GetCStringAccess();
    EXPECT_NE(std::string::npos, folder.find(Files() + "/Data/"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(OXAModuleHostEndToEndTest, ActionURLsMapBelowTheDocumentRoot)
{
    std::unique_ptr<ConsoleActionProcessor> action = Action("/a/x.oxamodule");
    OXAActionProcessingInfo info(Core(), *action, RequestDomain(), RequestRegion("/a/x.oxamodule"), "/a/x.oxamodule");
    for (const char* url : {"/images/logo.gif", "/../../etc/passwd", "images/../../../etc/passwd"}) {
        const std::string path = info.MapURLToPhysicalPath(url).GetCStringAccess();
        EXPECT_EQ(0u, path.find(DocumentRoot() + "/")) << url << " -> " << path;
        EXPECT_EQ(std::string::npos, path.find("..")) << url << " -> " << path;
    }
    EXPECT_STREQ((DocumentRoot() + "/images/logo.gif").c_str(),
                 info.MapURLToPhysicalPath("/images/logo.gif").GetCStringAccess());
}

TEST(OXAActionProcessingInfoTest, ActionNameIsTheLastNonEmptySegment)
{
    struct Case
    {
        const char* myURL;
        const char* myName;
    };
    for (const Case& c : {Case{"/a/b/Quiz.OXAMODULE", "Quiz.OXAMODULE"}, Case{"/a/Quiz.oxamodule/", "Quiz.oxamodule"},
                          Case{"Quiz.oxamodule", "Quiz.oxamodule"}, Case{"/", ""}, Case{"", ""}, Case{"//", ""}}) {
        EXPECT_STREQ(c.myName, OXAActionProcessingInfo::GetActionFromURL(c.myURL).GetCStringAccess()) << c.myURL;
    }
    EXPECT_EQ(OXAStringID("Quiz.OXAMODULE", kOXAIgnoreCase), OXAStringID("quiz.oxamodule", kOXAIgnoreCase));
}

} // namespace
