// The server services end to end: real pages whose tags reach the glue probe
// module (a real .so written against the module glue only) through the tag
// processor, the module manager and the dispatcher; the preference form
// messages through the module proxy; and the region test on its own.
#include "OXAServerSupportServices.h"

#include "ConsoleActionProcessor.h"
#include "ConsoleWebPageProcessor.h"
#include "OXAModuleHostTestSupport.h"
#include "OXAModuleRegionPreferences.h"
#include "OXAPreferences.h"
#include "OXAPreferencesContainer.h"
#include "OXAPreferencesFile.h"
#include "OXAPreferencesItem.h"
#include "OXAThread.h"
#include "TOXANameValuePairList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Takes the length from the string instead of stopping at the first NUL, so a stray NUL inside an
// answer makes a comparison fail.
std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// Used both to look up the domain whose preferences a test changes and to load the pages, so that
// a page sees those changes.
const char kHost[] = "www.example.test";

// Most tests here write a page of probe tags, load it with a fixed request and compare the
// processed body with the expected text. Each probe tag names a service in its "do" parameter and
// puts the answer in the page, so one line of text shows what passed through the tag processor,
// the dispatcher and the module. Actions and direct calls of the service function have helpers of
// their own.
class OXAServerSupportServicesTest : public OXAModuleHostTest
{
protected:
    void SetUp() override
    {
        OXAModuleHostTest::SetUp();
        // The library has to be in place before the manager looks at the disk, and the proxy can
        // be asked for only after that.
        Install("oxatest-glueprobe.so");
        Manager().AckowledgeAllModulesOnDisk();
        myProbe = Proxy("oxatest-glueprobe.so");
        // A fatal failure in SetUp keeps the test framework from running the test's body, so the
        // tests use myProbe without checking it again.
        ASSERT_NE(nullptr, myProbe);
        ASSERT_TRUE(myProbe->IsEnabled());
        std::filesystem::create_directories(WebRoot());
    }

    std::string WebRoot() const { return myInstallation / "htdocs"; }

    OXADomainPreferences& PageDomain() { return Core().myPreferences.FindMatchingDomain(kHost); }

    void WritePage(const std::string& url_i, const std::string& text_i)
    {
        // The two are joined as strings on purpose of the leading slash in url_i: the path
        // operator "/" would take it for an absolute path and drop the web root.
        const std::filesystem::path path = WebRoot() + url_i;
        std::filesystem::create_directories(path.parent_path());
        // The unnamed stream is closed at the end of the statement, so the page is complete on
        // disk before it is loaded.
        std::ofstream(path, std::ios::binary) << text_i;
    }

    // Gives each page the same request, on which the expected texts rely: "q" twice and "Name"
    // once in the URL, two posted fields, two cookies and a fixed client address. Nothing is
    // processed yet, so a test can still change the returned page before it asks for the stream.
    std::unique_ptr<ConsoleWebPageProcessor> Load(const std::string& url_i)
    {
        std::unique_ptr<ConsoleWebPageProcessor> page =
            ConsoleWebPageProcessor::Load(Core(), OXAFolderSpecification(WebRoot().c_str()), kHost, url_i.c_str());
        page->SetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName, url_i.c_str());
        page->SetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kRemoteAddress, "10.1.2.3");
        page->AddHTMLRequestFields("HTTP_HOST: www.example.test\nHTTP_COOKIE: flavour=mint; size=large\n");
        page->AddURLPathArguments("q=first&q=second&Name=x");
        OXAProcessorBase::ArgumentList posted;
        posted.Add(OXAStringID("p", kOXAIgnoreCase), "posted");
        posted.Add(OXAStringID("Other", kOXAIgnoreCase), "two");
        page->SetHTMLPostArguments(posted);
        return page;
    }

    // The header block and the body of a processed page.
    static std::pair<std::string, std::string> Split(const OXAString& stream_i)
    {
        const std::string text = Text(stream_i);
        const std::size_t end = text.find("\r\n\r\n");
        // Without a blank line the whole text counts as header and the body is empty.
        if (end == std::string::npos)
            return {text, std::string()};
        // The four characters of the blank line stay with the header, so that its last field can
        // still be searched for together with its line end.
        return {text.substr(0, end + 4), text.substr(end + 4)};
    }

    // The body of a page holding text_i, served at url_i.
    std::string Body(const std::string& text_i, const std::string& url_i = "/page.oxa")
    {
        // Overwrites the file at url_i. Consecutive calls have separate pages and requests but
        // share the core, the manager and the module, so a tag registered by one page is still
        // known to the next.
        WritePage(url_i, text_i);
        return Split(Load(url_i)->GetProcessedStream()).second;
    }

    std::string PagePath(const std::string& url_i = "/page.oxa") const { return WebRoot() + url_i; }

    // What the client received from the action at url_i with that query.
    std::string RunAction(const std::string& url_i, const std::string& query_i)
    {
        // Builds the processor directly, with no file written for url_i. Of the request, only the
        // script name, the client address, the query and one posted field are filled in; there are
        // no cookies here.
        OXADomainPreferences& domain = PageDomain();
        ConsoleActionProcessor action(Core(), Core().myPreferences, domain,
                                      domain.GetRegionalPreferencesForScriptName(url_i.c_str()), Manager(),
                                      Core().myInstallationFolder, OXAFolderSpecification(WebRoot().c_str()),
                                      OXAStringID("POST", kOXAIgnoreCase), url_i.c_str(), OXACore::kDefaultLanguageCode);
        action.SetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName, url_i.c_str());
        action.SetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kRemoteAddress, "10.1.2.3");
        action.AddURLPathArguments(query_i.c_str());
        OXAProcessorBase::ArgumentList posted;
        posted.Add(OXAStringID("p", kOXAIgnoreCase), "posted");
        action.SetHTMLPostArguments(posted);
        // An action writes to the client's stream, so that stream is emptied first and read
        // afterwards, and what GetProcessedStream returns is not used. Without the reset, the
        // output of earlier actions would come back too.
        myClient.str("");
        action.GetProcessedStream();
        return myClient.str();
    }

    struct PageCase
    {
        const char* page;
        std::string body;
    };
    // Each page's body, the page served as "/page.oxa".
    void ExpectBodies(const std::vector<PageCase>& cases_i)
    {
        for (const PageCase& c : cases_i)
            EXPECT_EQ(c.body, Body(c.page)) << c.page;
    }

    OXAModuleProxy* myProbe = nullptr;
};

TEST_F(OXAServerSupportServicesTest, TagAndParameters)
{
    // The probe's own parameters count as well: "do", "a" and "b" make 3, and behind "do" and "at"
    // the first free index is 2, so the order inside a tag matters. A "param" answer is whether
    // the parameter was found, then its value or the default. Names match in any case, an
    // occurrence index starts at 0, "1,000" reads as 1000, and -1 as an unsigned number wraps to
    // 4294967295.
    const std::vector<PageCase> cases = {
        {"<oxaProbe do=\"tag\">", "oxaProbe"},
        {"<OXAPROBE do=\"tag\">", "OXAPROBE"},
        {"<oxaProbe do=\"count\" a=\"1\" b=\"2\">", "3"},
        {"<oxaProbe do=\"byindex\" at=\"2\" Colour=\"red\">", "Colour=red"},
        {"<oxaProbe do=\"byindex\" at=\"2\">", "none"},
        {"<oxaProbe do=\"param\" name=\"n\" type=\"int\" N=\"1,000\">", "true|1000"},
        {"<oxaProbe do=\"param\" name=\"n\" type=\"int\" default=\"5\">", "false|5"},
        {"<oxaProbe do=\"param\" name=\"n\" index=\"1\" n=\"a\" n=\"b\">", "true|b"},
        {"<oxaProbe do=\"param\" name=\"n\" index=\"1\" n=\"a\">", "false|"},
        {"<oxaProbe do=\"param\" name=\"n\" type=\"unsigned\" n=\"-1\">", "true|4294967295"},
        {"<oxaProbe do=\"param\" name=\"n\" type=\"bool\" n=\"Yes\">", "true|true"},
        {"<oxaProbe do=\"param\" name=\"n\" type=\"bool\" n=\"\">", "true|false"},
        {"<oxaProbe do=\"param\" name=\"n\" type=\"double\" n=\"2.5\">", "true|2.50"},
        {"<oxaProbe do=\"param\" name=\"n\" type=\"number\" n=\"12.50\">", "true|12.5"},
        {"<oxaProbe do=\"param\" name=\"n\" type=\"number\">", "false|7"},
        {"<oxaProbe do=\"param\" name=\"n\" type=\"id\" n=\"Mixed\">", "true|Mixed"},
        {"<oxaProbe do=\"require\" name=\"n\" type=\"int\" n=\"12\">", "12"},
        {"<oxaProbeBody>a <b>bold</b></oxaProbeBody>", "oxaProbeBody|a <b>bold</b>"},
    };
    ExpectBodies(cases);
}

// Values either side of the glue's first buffer sizes travel whole: the
// dispatcher answers 'MBtS' with the size needed and the glue asks once more.
TEST_F(OXAServerSupportServicesTest, ValuesAtTheFirstBufferSizes)
{
    // With its NUL, a text of 31 characters fills 32 bytes and one of 32 no longer fits; 63 and 64
    // do the same for 64 bytes, and 300 is well past both.
    for (std::size_t length : {31u, 32u, 63u, 64u, 300u}) {
        const std::string value(length, 'v');
        EXPECT_EQ("true|" + value, Body("<oxaProbe do=\"param\" name=\"n\" n=\"" + value + "\">")) << length;
        EXPECT_EQ("Colour=" + value, Body("<oxaProbe do=\"byindex\" at=\"2\" Colour=\"" + value + "\">"));
        // The page's text is the "true" of setvar followed directly by getvar's answer; dropping
        // four characters leaves the latter.
        EXPECT_EQ("true|" + value, Body("<oxaProbe do=\"setvar\" name=\"v\" value=\"" + value +
                                        "\"><oxaProbe do=\"getvar\" name=\"v\">")
                                       .substr(4));
    }
    // The body's first buffer holds 62 bytes and a NUL.
    for (std::size_t length : {62u, 63u, 64u}) {
        // 62 characters fit at the first attempt, 63 and 64 need the second one.
        const std::string body(length, 'b');
        EXPECT_EQ("oxaProbeBody|" + body, Body("<oxaProbeBody>" + body + "</oxaProbeBody>")) << length;
    }
}

TEST_F(OXAServerSupportServicesTest, AMissingRequiredParameterShowsTheErrorPage)
{
    // The page goes through the usual processing, but the message built from the tag's and the
    // parameter's names takes the place of its text. Both names arrive in the page with brackets
    // and quotes escaped.
    const std::string body = Body("before<oxaProbe do=\"require\" name=\"fileName\">after");
    EXPECT_NE(std::string::npos, body.find("Missing Required Parameter")) << body;
    EXPECT_NE(std::string::npos,
              body.find("An &lt;oxaProbe&gt; tag was found but it is missing its &quot;fileName&quot; parameter."))
        << body;
    EXPECT_NE(std::string::npos, body.find("Check the &lt;oxaProbe&gt; tag to see if the &quot;fileName&quot; "
                                           "parameter is missing or misspelled."))
        << body;
    // The missing parameter ends the page: text behind the tag is not served.
    EXPECT_EQ(std::string::npos, body.find("after"));
}

TEST_F(OXAServerSupportServicesTest, PageVariablesAndProtectedOnes)
{
    // Each Body call makes a new page without variables. The count is therefore 1 here and 2 in
    // the next check, not 3, and index 0 is the variable set on the same page.
    EXPECT_EQ("true|1|a=1", Body("<oxaProbe do=\"setvar\" name=\"a\" value=\"1\">|<oxaProbe do=\"varcount\">|"
                                  "<oxaProbe do=\"varindex\" at=\"0\">"));
    EXPECT_EQ("true|true|2", Body("<oxaProbe do=\"setvar\" name=\"a\" value=\"1\">|<oxaProbe do=\"setvar\" "
                                  "name=\"b\" value=\"2\">|<oxaProbe do=\"varcount\">"));
    EXPECT_EQ("false|default|none", Body("<oxaProbe do=\"getvar\" name=\"nothing\">|<oxaProbe do=\"varindex\" "
                                         "at=\"3\">"));
    // Only the low 16 bits of the index count.
    EXPECT_EQ("true|a=1", Body("<oxaProbe do=\"setvar\" name=\"a\" value=\"1\">|<oxaProbe do=\"varindex\" "
                               "at=\"65536\">"));

    WritePage("/locked.oxa", "<oxaProbe do=\"setvar\" name=\"locked\" value=\"new\">|"
                             "<oxaProbe do=\"getvar\" name=\"LOCKED\">");
    // Body cannot be used here, because the protected variable has to be set on the page object
    // between loading and processing.
    std::unique_ptr<ConsoleWebPageProcessor> page = Load("/locked.oxa");
    ASSERT_TRUE(page->SetPageVariable("locked", "old", OXAWebPageProcessor::kPageVariableWriteProtected));
    // The tag's attempt to write answers false and the old value stays; reading finds it although
    // the name is written in another case.
    EXPECT_EQ("false|true|old", Split(page->GetProcessedStream()).second);
}

TEST_F(OXAServerSupportServicesTest, TheRequest)
{
    // The expected values are those Load puts in the request. "q=first&q=second&Name=x" makes
    // three arguments, so index 2 is "Name" and index 3 is past the end, while occurrence 1 of "Q"
    // is "second". Square brackets in a page make an empty answer visible. Normalizing drops the
    // space, turns the comma and the period into underscores and raises the letters: "a b,c.d"
    // becomes "AB_C_D".
    const std::vector<PageCase> cases = {
        {"<oxaProbe do=\"cookie\" name=\"size\">", "large"},
        {"[<oxaProbe do=\"cookie\" name=\"absent\">]", "[]"},
        {"<oxaProbe do=\"cgi\" name=\"remote_addr\">", "10.1.2.3"},
        {"<oxaProbe do=\"cgi\" name=\"REMOTE_ADDR\">", "10.1.2.3"},
        {"<oxaProbe do=\"cgi\" name=\"SCRIPT_NAME\">", "/page.oxa"},
        {"[<oxaProbe do=\"cgi\" name=\"NO_SUCH_THING\">]", "[]"},
        {"<oxaProbe do=\"patharg\" name=\"Q\" index=\"1\">", "true|second"},
        {"<oxaProbe do=\"patharg\" name=\"q\" index=\"2\">", "false|default"},
        {"<oxaProbe do=\"pathcount\">", "3"},
        {"<oxaProbe do=\"pathindex\" at=\"2\">", "Name=x"},
        {"<oxaProbe do=\"pathindex\" at=\"3\">", "none"},
        {"<oxaProbe do=\"postarg\" name=\"P\">", "true|posted"},
        {"<oxaProbe do=\"postarg\" name=\"p\" index=\"1\">", "false|default"},
        {"<oxaProbe do=\"postcount\">", "2"},
        {"<oxaProbe do=\"postindex\" at=\"1\">", "Other=two"},
        {"<oxaProbe do=\"host\">", "www.example.test"},
        {"<oxaProbe do=\"action\">", "[]"},
        {"<oxaProbe do=\"write\">", "true"},
        {"<oxaProbe do=\"threads\">", "0|0"},
        {"<oxaProbe do=\"normalize\" value=\"a b,c.d\">", "true|AB_C_D"},
        {"<oxaProbe do=\"regname\" name=\"Other\">", "false"},
    };
    ExpectBodies(cases);
    // The "regname" row was refused because the module has a name already, so the one from its
    // start-up must still be there.
    EXPECT_EQ("OXA Glue Probe", Text(myProbe->GetName()));
}

TEST_F(OXAServerSupportServicesTest, TheResponse)
{
    // Three tags work on one response. The one with the empty header name must leave no trace, so
    // its value is a word that occurs nowhere else in the header.
    WritePage("/page.oxa", "<oxaProbe do=\"header\" name=\"X-Probe\" value=\"yes\">"
                           "<oxaProbe do=\"header\" name=\"\" value=\"ignored\">"
                           "<oxaProbe do=\"uri\" value=\"/next.html\">");
    std::string header = Split(Load("/page.oxa")->GetProcessedStream()).first;
    EXPECT_NE(std::string::npos, header.find("X-Probe: yes\r\n")) << header;
    EXPECT_NE(std::string::npos, header.find("Location: /next.html\r\n")) << header;
    EXPECT_EQ(std::string::npos, header.find("ignored")) << header;

    WritePage("/page.oxa", "<oxaProbe do=\"status\" code=\"302\" value=\"Found\">");
    header = Split(Load("/page.oxa")->GetProcessedStream()).first;
    // The line end is part of the search: the number stands alone in the Status line, without the
    // text from the tag's value.
    EXPECT_NE(std::string::npos, header.find("Status: 302\r\n")) << header;

    // A 401 set by a tag runs the page again as the error page.
    WritePage("/page.oxa", "<oxaProbe do=\"status\" code=\"401\">");
    // Header and body come from one processing of the page, which is why the stream is split once
    // and kept.
    const auto response = Split(Load("/page.oxa")->GetProcessedStream());
    EXPECT_NE(std::string::npos, response.first.find("Status: 401 Unauthorized\r\n")) << response.first;
}

TEST_F(OXAServerSupportServicesTest, PathsOfThePageAndTheModule)
{
    // Folder answers end in a slash and file answers do not. Modules() and WebRoot() have none, so
    // it is added wherever a folder is expected.
    const std::string modules = Modules() + "/";
    const std::vector<PageCase> cases = {
        {"<oxaProbe do=\"urlpath\">", PagePath()},
        {"<oxaProbe do=\"urlfolder\">", WebRoot() + "/"},
        {"<oxaProbe do=\"root\">", WebRoot() + "/"},
        {"<oxaProbe do=\"map\" value=\"/x/y.html\">", WebRoot() + "/x/y.html"},
        {"<oxaProbe do=\"modpath\">", "true|" + modules + "oxatest-glueprobe.so"},
        {"<oxaProbe do=\"modfolder\">", "true|" + modules},
    };
    ExpectBodies(cases);
}

TEST_F(OXAServerSupportServicesTest, TheRegionTestMapsPathsInsideTheRegionOnly)
{
    const std::string page = "/a/b/page.oxa";
    // The page lies two folders deep. A relative path starts at "/a/b/", so one ".." reaches
    // "/a/", two reach the root and a third would leave it. A refused path comes back exactly as
    // it was given, behind "false|".
    auto region = [&](const std::string& path_i) {
        return Body("<oxaProbe do=\"region\" value=\"" + path_i + "\">", page);
    };
    EXPECT_EQ("true|" + WebRoot() + "/a/b/x.html", region("x.html"));
    EXPECT_EQ("true|" + WebRoot() + "/a/x.html", region("../x.html"));
    EXPECT_EQ("true|" + WebRoot() + "/x.html", region("../../x.html"));
    EXPECT_EQ("false|../../../x.html", region("../../../x.html"));
    // An absolute path with ".." is refused even though it would end inside the region.
    EXPECT_EQ("false|/a/../b.html", region("/a/../b.html"));
    // Steps of "." and the slash at the end disappear: "/a/./c/" becomes "/a/c".
    EXPECT_EQ("true|" + WebRoot() + "/a/c", region("/a/./c/"));

    // With a region "/a", "/ab" is outside it.
    PageDomain().AddRegion("/a");
    // The page now belongs to the new region, whose path is reported with a slash at its end. The
    // checks above need the region "/", so the new one may be added only after them.
    EXPECT_EQ("/a/", Body("<oxaProbe do=\"regionpath\">", page));
    // The region is matched without regard to case, but the answer keeps the spelling that was
    // asked for.
    EXPECT_EQ("true|" + WebRoot() + "/A/c.html", region("/A/c.html"));
    EXPECT_EQ("false|/ab/c.html", region("/ab/c.html"));
    // Accepted above, refused now: from "/a/b/" the path leads to "/x.html", which is outside
    // "/a".
    EXPECT_EQ("false|../../x.html", region("../../x.html"));
    // The region's own folder counts as inside, even without the slash at the end.
    EXPECT_EQ("true|" + WebRoot() + "/a", region("/a"));
}

TEST_F(OXAServerSupportServicesTest, DataFoldersAreOnePlainName)
{
    const std::string body = Body("<oxaProbe do=\"datafolder\" value=\"XY\">");
    // A refusal shows as "[]", two characters long. Ruling it out first also keeps the subtraction
    // in the next line from running below zero.
    ASSERT_GT(body.size(), 2u);
    const std::string path = body.substr(1, body.size() - 2);
    // The service does more than name a path: the folder exists once the page has been processed.
    EXPECT_TRUE(std::filesystem::is_directory(path)) << path;
    EXPECT_EQ("XY/", path.substr(path.size() - 3));
    // Two special folder names, an empty name and two names with a slash in them: none is a single
    // plain name, so each is answered with an empty path.
    for (const char* name : {"..", ".", "", "a/b", "../x"})
        EXPECT_EQ("[]", Body(std::string("<oxaProbe do=\"datafolder\" value=\"") + name + "\">")) << name;
}

TEST_F(OXAServerSupportServicesTest, PrivatePreferencesDomainAndLanguage)
{
    // The tags run in page order and work on one entry, since the name is matched in any case. The
    // second value replaces the first, so "red" is read; the first removal succeeds, the second
    // finds nothing, and the last read falls back to the default.
    EXPECT_EQ("true|true|true|red|true|false|false|default",
              Body("<oxaProbe do=\"setpref\" name=\"Colour\" value=\"blue\">|"
                   "<oxaProbe do=\"setpref\" name=\"COLOUR\" value=\"red\">|"
                   "<oxaProbe do=\"getpref\" name=\"colour\">|<oxaProbe do=\"removepref\" name=\"colour\">|"
                   "<oxaProbe do=\"removepref\" name=\"colour\">|<oxaProbe do=\"getpref\" name=\"colour\">"));
    EXPECT_EQ(Text(PageDomain().GetDomainName()), Body("<oxaProbe do=\"domain\">"));
    // No region was added in this test, so the page is in the region of the whole site.
    EXPECT_EQ("/", Body("<oxaProbe do=\"regionpath\">"));
    EXPECT_EQ(std::to_string(PageDomain().GetRegionalPreferencesForScriptName("/").GetDefaultLanguage()),
              Body("<oxaProbe do=\"language\">"));
    EXPECT_EQ("true|" + Text(Core().myPreferences.GetPHPINIExample()), Body("<oxaProbe do=\"php\">"));
}

TEST_F(OXAServerSupportServicesTest, LogEntriesCarryThePagePath)
{
    // The last of the four tags names no level, and its entry is written as a NOTE.
    EXPECT_EQ("true|true|true|true",
              Body("<oxaProbe do=\"log\" level=\"failure\" value=\"f1\">|<oxaProbe do=\"log\" level=\"error\" "
                   "value=\"e1\">|<oxaProbe do=\"log\" level=\"warning\" value=\"w1\">|<oxaProbe do=\"log\" "
                   "value=\"n1\">"));
    const std::string log = MainLog();
    // The page's file path is put behind the message in parentheses, which lets a log line be
    // traced to its page.
    const std::string suffix = " (" + PagePath() + ")";
    EXPECT_NE(std::string::npos, log.find(LogLine("FAILURE", "f1" + suffix))) << log;
    EXPECT_NE(std::string::npos, log.find(LogLine("ERROR", "e1" + suffix))) << log;
    EXPECT_NE(std::string::npos, log.find(LogLine("WARNING", "w1" + suffix))) << log;
    EXPECT_NE(std::string::npos, log.find(LogLine("NOTE", "n1" + suffix))) << log;

    // The answer starts with a letter for the rotation: W after this change, M in the tests that
    // leave the log file as it starts. The change has to come before the page runs.
    Core().GetLogFile().SetLogFileRotation(OXALogFile::kWeeklyRotation);
    EXPECT_EQ("true|W" + Text(Core().GetLogFile().GetBase()) + "|" +
                  std::to_string(Core().GetLogFile().GetEventFlags()),
              Body("<oxaProbe do=\"logpath\">"));
}

TEST_F(OXAServerSupportServicesTest, TagsAndActionsRegisteredFromAPage)
{
    // A registration takes effect at once, so a tag further down the same page is already served
    // by the probe and answers with its own name.
    EXPECT_EQ("true|oxaLater", Body("<oxaProbe do=\"regtag\" name=\"oxaLater\">|<oxaLater do=\"tag\">"));
    // The registration survived the page before. Once it is withdrawn, the tag finds no module and
    // leaves nothing between the brackets.
    EXPECT_EQ("true|[]", Body("<oxaProbe do=\"untag\" name=\"oxaLater\">|[<oxaLater do=\"tag\">]"));
    // The space is dropped from the name and the suffix added; the answer is the name under which
    // the manager then finds the proxy.
    EXPECT_EQ("true|ImageServer.oxamodule", Body("<oxaProbe do=\"regaction\" name=\"Image Server\">"));
    EXPECT_EQ(myProbe, Manager().GetActionModule(OXAStringID("ImageServer.oxamodule", kOXAIgnoreCase)));
    EXPECT_EQ("true", Body("<oxaProbe do=\"unaction\" name=\"Image Server\">"));
    EXPECT_EQ(nullptr, Manager().GetActionModule(OXAStringID("ImageServer.oxamodule", kOXAIgnoreCase)));
    // Registered at start-up: the named action and the one made from the
    // module's name and version.
    EXPECT_EQ(myProbe, Manager().GetActionModule(OXAStringID("ProbeAction.oxamodule", kOXAIgnoreCase)));
    // The module's name "OXA Glue Probe" without its spaces, then the version with an underscore
    // in place of the period.
    EXPECT_EQ(myProbe, Manager().GetActionModule(OXAStringID("OXAGLUEPROBE1_5.oxamodule", kOXAIgnoreCase)));
}

TEST_F(OXAServerSupportServicesTest, PreferenceFormsStoreAndShowTheModulesPreference)
{
    OXARegionPreferences& region = Region();
    // Nothing has been stored yet, so the form shows "none" where the colour appears later.
    EXPECT_EQ("<form>none|0|false|[]</form>", Text(myProbe->GetPreferencesHTMLStream(Domain(), region)));
    TOXANameValuePairList<OXAStringID, OXAString> posted;
    // Two fields whose names differ only in case. The module asks for its field by name and gets
    // the first, so "green" is stored and "second" is not.
    posted.Add(OXAStringID("COLOUR", 0), "green");
    posted.Add(OXAStringID("colour", 0), "second");
    myProbe->SetPreferencesFromPostArgumentsList(posted, Domain(), region);
    EXPECT_EQ("<form>green|0|false|[]</form>", Text(myProbe->GetPreferencesHTMLStream(Domain(), region)));
}

TEST_F(OXAServerSupportServicesTest, ActionsReachTheRequestButNotThePage)
{
    // The last part of the path picks the action. The folders before it are the base for relative
    // paths, which is why "x.html" below becomes "/a/b/x.html".
    const std::string action = "/a/b/ProbeAction.oxamodule";
    struct Case
    {
        const char* query;
        std::string streamed;
    };
    // The rows run in order and share the module's state: "setpref" stores "k", which the next row
    // reads as "K". The "do" argument is part of the query itself, so asking for "DO" finds
    // "patharg". Where a service belongs to a page, the answer is a refusal or an empty one: no
    // tag name, no variables, no status.
    const std::vector<Case> cases = {
        {"q=1", "ProbeAction.oxamodule|1|posted"},
        {"do=action", "[ProbeAction.oxamodule]"},
        {"do=tag", ""}, // refused: the empty name, nothing written
        {"do=varcount", "0"},
        {"do=status&code=404", "false"},
        {"do=cgi&name=remote_addr", "10.1.2.3"},
        {"do=patharg&name=DO", "true|patharg"},
        {"do=postcount", "1"},
        {"do=region&value=x.html", "true|" + WebRoot() + "/a/b/x.html"},
        {"do=region&value=../../../x.html", "false|../../../x.html"},
        {"do=map&value=/m.html", WebRoot() + "/m.html"},
        {"do=datafolder&value=..", "[]"},
        {"do=setpref&name=k&value=v", "true"},
        {"do=getpref&name=K", "true|v"},
        {"do=regaction&name=Second", "true|Second.oxamodule"},
        {"do=regname&name=Other", "false"},
        {"do=log&value=from%20an%20action", "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.streamed, RunAction(action, c.query)) << c.query;
    // Registered by a row of the table, so this has to follow the loop. The name is found in lower
    // case too.
    EXPECT_EQ(myProbe, Manager().GetActionModule(OXAStringID("second.oxamodule", kOXAIgnoreCase)));
    // No page path after an action's log entry.
    EXPECT_NE(std::string::npos, MainLog().find(LogLine("NOTE", "from an action"))) << MainLog();

    const std::string body = RunAction(action, "do=datafolder&value=XY");
    // Only the end is compared, because the answer begins with the location of the folder, which
    // this test does not know.
    EXPECT_EQ("XY/]", body.substr(body.size() - 4)) << body;
}

// ---------------------------------------------------------------------------
// The dispatcher outside a page

class ServerCall
{
public:
    // Calls the service function directly, on a connection made by hand that names only the
    // message and the proxy. The domain, the region and the posted fields are for the test to fill
    // in when a service needs them.
    ServerCall(OXAModuleProxy& proxy_i, OXAAPI_Message message_i)
    {
        myConnection.message = message_i;
        myConnection.moduleProxy = &proxy_i;
    }
    // Sends one text through the service function. slot_i chooses the buffer pair that carries it:
    // 1 is the first pair, anything else the second, with a null first buffer of size zero. On
    // success text_io is replaced by the answer; otherwise it keeps the input.
    OXAAPI_Status Send(OXAAPI_ServerFunction selector_i, std::string& text_io, OXAUInt32 capacity_i = 256,
                       int slot_i = 1)
    {
        // One more than the text's size, to take along the NUL that ends a C string.
        myBuffer.assign(text_io.c_str(), text_io.c_str() + text_io.size() + 1);
        // The buffer never gets smaller than the text itself, but the service is told capacity_i
        // and nothing else.
        myBuffer.resize(std::max<std::size_t>(capacity_i, myBuffer.size()));
        mySize = capacity_i;
        OXAUInt32 zero = 0;
        const OXAAPI_Status status =
            slot_i == 1 ? OXAServerSupportFunctionProc(&myConnection, selector_i, myBuffer.data(), &mySize, nullptr,
                                                       nullptr, &myValue)
                        : OXAServerSupportFunctionProc(&myConnection, selector_i, nullptr, &zero, myBuffer.data(),
                                                       &mySize, &myValue);
        // In the answers compared by the tests, the size comes back without the NUL, so it can
        // serve directly as the length of the text.
        if (status == kOXAStatusSuccess)
            text_io.assign(myBuffer.data(), mySize);
        return status;
    }

    _OXAModuleConnectionInfo myConnection;
    std::vector<char> myBuffer;
    OXAUInt32 mySize = 0;
    OXAUInt32 myValue = 0;
};

TEST_F(OXAServerSupportServicesTest, ServicesOfAnyMessageWorkWithoutARequest)
{
    // Loading and unloading are the two messages without any request behind them, and the
    // connection has neither a domain nor a region.
    for (OXAAPI_Message message : {kOXAMessageInitialize, kOXAMessageTerminate}) {
        ServerCall call(*myProbe, message);
        std::string text = "a b,c.d";
        EXPECT_EQ(kOXAStatusSuccess, call.Send(kOXAServerNormalizeString, text));
        EXPECT_EQ("AB_C_D", text);
        // Send also passes the text in as input, so the previous answer is cleared before a
        // service that only gives something back.
        text.clear();
        EXPECT_EQ(kOXAStatusSuccess, call.Send(kOXAServerGetModulePath, text));
        EXPECT_EQ(Modules() + "/oxatest-glueprobe.so", text);
        text.clear();
        EXPECT_EQ(kOXAStatusSuccess, call.Send(kOXAServerGetLogFilePath, text, 256, 2));
        EXPECT_EQ("M" + Text(Core().GetLogFile().GetBase()), text);
        // The flags come back through the last argument, beside the path in the buffer.
        EXPECT_EQ(Core().GetLogFile().GetEventFlags(), call.myValue);
        // No domain: no global preferences to read.
        EXPECT_EQ(kOXAStatusInvalidPointer, call.Send(kOXAServerGetPHPExample, text, 256, 2));
        // Removing registrations is allowed at any time.
        text = "oxaNothing";
        // Nothing is registered under this name or the next, and removing it succeeds all the
        // same, so a module need not keep track of what it registered.
        EXPECT_EQ(kOXAStatusSuccess, call.Send(kOXAServerUnregisterForTag, text));
        text = "Nothing";
        EXPECT_EQ(kOXAStatusSuccess, call.Send(kOXAServerUnregisterForAction, text));
    }
}

TEST_F(OXAServerSupportServicesTest, PostedFormFieldsDuringSetPreferences)
{
    // The names are stored without the flag for ignoring case, yet "COLOUR" finds "Colour": the
    // look-up ignores case on its own account.
    TOXANameValuePairList<OXAStringID, OXAString> posted;
    posted.Add(OXAStringID("Colour", 0), "green");
    posted.Add(OXAStringID("colour", 0), "second");
    ServerCall call(*myProbe, kOXAMessageSetPreferences);
    call.myConnection.domainPreferences = &Domain();
    call.myConnection.regionPreferences = &Region();
    call.myConnection.postArgumentsList = &posted;
    // The size word works both ways: it goes in as the room available and comes back as the length
    // of the value, so it has to be set again before the next call.
    char value[32];
    OXAUInt32 valueSize = sizeof value;
    char name[] = "COLOUR";
    OXAUInt32 nameSize = sizeof name;
    OXAUInt32 occurrence = 5;
    // The first of that name, whatever the occurrence.
    EXPECT_EQ(kOXAStatusSuccess, OXAServerSupportFunctionProc(&call.myConnection, kOXAServerGetPostArgument, name,
                                                              &nameSize, value, &valueSize, &occurrence));
    EXPECT_EQ("green", std::string(value, valueSize));
    char missing[] = "size";
    valueSize = sizeof value;
    EXPECT_EQ(kOXAStatusNotFound, OXAServerSupportFunctionProc(&call.myConnection, kOXAServerGetPostArgument, missing,
                                                               &nameSize, value, &valueSize, &occurrence));
    // A miss leaves the size word as it was.
    EXPECT_EQ(sizeof value, valueSize);
    // The occurrence word is still needed.
    EXPECT_EQ(kOXAStatusInvalidPointer, OXAServerSupportFunctionProc(&call.myConnection, kOXAServerGetPostArgument,
                                                                     name, &nameSize, value, &valueSize, nullptr));
}

// A module's private preference read again after the tree changed under it,
// by any route, shows the change at once.
class PrivatePreferenceCall : public ServerCall
{
public:
    PrivatePreferenceCall(OXAModuleProxy& proxy_i, OXADomainPreferences& domain_i, OXARegionPreferences& region_i)
        : ServerCall(proxy_i, kOXAMessageGetPreferences)
    {
        // The connection keeps bare pointers to both objects. A test that loads the preferences
        // again therefore has to look them up and set them once more before it reads.
        myConnection.domainPreferences = &domain_i;
        myConnection.regionPreferences = &region_i;
    }
    // The value, or "<none>".
    std::string Get(const char* name_i)
    {
        std::string name = name_i;
        // Sizes go in with the NUL counted; the size of the value comes back without it.
        OXAUInt32 nameSize = static_cast<OXAUInt32>(name.size() + 1);
        char value[64];
        OXAUInt32 valueSize = sizeof value;
        const OXAAPI_Status status = OXAServerSupportFunctionProc(&myConnection, kOXAServerGetPreference, name.data(),
                                                                  &nameSize, value, &valueSize, &myValue);
        if (status == kOXAStatusNotFound)
            return "<none>";
        // A miss is an ordinary answer here; any other failure is reported as a test failure with
        // the name that was asked for.
        EXPECT_EQ(kOXAStatusSuccess, status) << name_i;
        return std::string(value, valueSize);
    }
    void Set(const char* name_i, const char* value_i)
    {
        // The service takes buffers that can be written to, so both texts are copied instead of
        // being passed as the literals they come from.
        std::string name = name_i;
        std::string value = value_i;
        OXAUInt32 nameSize = static_cast<OXAUInt32>(name.size() + 1);
        OXAUInt32 valueSize = static_cast<OXAUInt32>(value.size() + 1);
        EXPECT_EQ(kOXAStatusSuccess, OXAServerSupportFunctionProc(&myConnection, kOXAServerSetPreference, name.data(),
                                                                  &nameSize, value.data(), &valueSize, &myValue));
    }
};

TEST_F(OXAServerSupportServicesTest, APrivatePreferenceReadShowsEveryChangeAtOnce)
{
    // Finds the container again at each use. A pointer kept from an earlier round could be out of
    // date after the row that loads the preferences from a file.
    const auto privateItems = [this] {
        return Region().GetModulePreferences(myProbe->GetPreferencesKey()).GetPrivatePreferencesContainer();
    };
    const std::string saved = myInstallation / "saved-preferences";
    struct Case
    {
        const char* what;
        const char* read; // read before and after the change
        // Gets the call object because some changes go through the service or have to renew the
        // connection's pointers; the others work on the tree behind its back.
        std::function<void(PrivatePreferenceCall&)> change;
        const char* after;
    };
    const std::vector<Case> cases = {
        {"value set", "colour",
         [&](PrivatePreferenceCall&) { privateItems()->FindItem(OXAStringID("COLOUR", kOXAIgnoreCase))->SetValue("red"); },
         "red"},
        {"value set through the service", "colour", [](PrivatePreferenceCall& call_i) { call_i.Set("Colour", "red"); },
         "red"},
        {"item removed", "colour",
         [&](PrivatePreferenceCall&) {
             OXAPreferencesItem* item = privateItems()->FindItem(OXAStringID("colour", kOXAIgnoreCase));
             // A failed ASSERT leaves only this lambda; the test goes on and the reads that follow
             // then fail as well.
             ASSERT_TRUE(privateItems()->RemoveItem(item));
         },
         "<none>"},
        {"item added after a miss", "size", [&](PrivatePreferenceCall&) { privateItems()->AddItem("Size", "9"); }, "9"},
        {"container emptied", "colour", [&](PrivatePreferenceCall&) { privateItems()->Empty(); }, "<none>"},
        {"reload", "colour",
         [&](PrivatePreferenceCall& call_i) {
             ASSERT_TRUE(OXAPreferencesFile::Load(Core().myPreferences, OXAFileSpecification(saved.c_str())));
             // The call's pointers are renewed right after loading and before the next read, since
             // they were taken from the tree as it was before.
             call_i.myConnection.domainPreferences = &Domain();
             call_i.myConnection.regionPreferences = &Region();
         },
         "green"},
    };
    for (const Case& c : cases) {
        // Removes what the previous row left behind, "Size" included, so that each row starts from
        // the same state.
        privateItems()->Empty();
        PrivatePreferenceCall call(*myProbe, Domain(), Region());
        call.Set("Colour", "green");
        // Saved between the two values on purpose: the file holds "green" while the tree goes on
        // to "blue". Reading "green" after the reload thus shows that the value came from the file
        // and not from an earlier answer.
        ASSERT_TRUE(OXAPreferencesFile::Save(Core().myPreferences, OXAFileSpecification(saved.c_str())));
        call.Set("Colour", "blue");
        // The "size" row starts with a miss, so it checks that a remembered "not there" gives way
        // as well once the item is added.
        const std::string before = c.read == std::string("size") ? "<none>" : "blue";
        // Twice: the second read is the one that may reuse the first's answer.
        EXPECT_EQ(before, call.Get(c.read)) << c.what;
        EXPECT_EQ(before, call.Get(c.read)) << c.what;
        c.change(call);
        // The first read after the change must not repeat the old answer, and the second must
        // agree with the first.
        EXPECT_EQ(c.after, call.Get(c.read)) << c.what;
        EXPECT_EQ(c.after, call.Get(c.read)) << c.what;
    }
}

TEST_F(OXAServerSupportServicesTest, LogFilePathWithoutAFlagsWord)
{
    // The flags word is optional for this service: the path comes back although the last argument
    // is null.
    ServerCall call(*myProbe, kOXAMessageInitialize);
    char path[512];
    OXAUInt32 size = sizeof path;
    EXPECT_EQ(kOXAStatusSuccess, OXAServerSupportFunctionProc(&call.myConnection, kOXAServerGetLogFilePath, nullptr,
                                                              nullptr, path, &size, nullptr));
    EXPECT_EQ("M" + Text(Core().GetLogFile().GetBase()), std::string(path, size));
    size = 3;
    EXPECT_EQ(kOXAStatusBufferTooSmall, OXAServerSupportFunctionProc(&call.myConnection, kOXAServerGetLogFilePath,
                                                                     nullptr, nullptr, path, &size, nullptr));
    // The size needed is reported in the size word: the base name, one letter for the rotation in
    // front of it and the NUL at the end.
    EXPECT_EQ(Core().GetLogFile().GetBase().GetLength() + 2, size);
}

TEST_F(OXAServerSupportServicesTest, RequestServicesAreRefusedOutsideTheirMessages)
{
    struct Case
    {
        OXAAPI_Message message;
        OXAAPI_ServerFunction selector;
    };
    // Each row pairs a service with a message that does not offer it, such as a cookie while
    // preferences are being set, or a page ID during an action.
    const Case cases[] = {
        {kOXAMessageGetPreferences, kOXAServerWriteToLog},  {kOXAMessageGetPreferences, kOXAServerGetTagParameterCount},
        {kOXAMessageInitialize, kOXAServerGetAdminDomainName}, {kOXAMessageSetPreferences, kOXAServerGetCookie},
        {kOXAMessageTerminate, kOXAServerVerifyRegionContainsFile}, {kOXAMessageProcessAction, kOXAServerGetPageID},
        {kOXAMessageGetPreferences, kOXAServerValidateServerLogin},
    };
    for (const Case& c : cases) {
        ServerCall call(*myProbe, c.message);
        // The refusal is the code of the message itself, returned as the status. It takes
        // precedence over the check of the arguments, since null pointers would otherwise give a
        // status of their own.
        EXPECT_EQ(c.message, OXAServerSupportFunctionProc(&call.myConnection, c.selector, nullptr, nullptr, nullptr,
                                                          nullptr, nullptr));
    }
}

// The built-in default password opens the server's side only for a client
// on the loopback interface; a password of one's own from anywhere.
TEST_F(OXAServerSupportServicesTest, ServerLoginThroughAPage)
{
    // Serves one page with three logins: the password given, the same with "wrong" added, and the
    // password given again but for the domain. The three answers come back in that order.
    const auto respond = [this](const std::string& password_i, const char* address_i) {
        WritePage("/login.oxa", "<oxaProbe do=\"serverlogin\" name=\"admin\" value=\"" + password_i +
                                    "\">|<oxaProbe do=\"serverlogin\" name=\"admin\" value=\"" + password_i +
                                    "wrong\">|<oxaProbe do=\"domainlogin\" name=\"admin\" value=\"" + password_i + "\">");
        std::unique_ptr<ConsoleWebPageProcessor> page = Load("/login.oxa");
        // Replaces the client address that Load has set, so it has to come after it and before the
        // page is processed.
        page->SetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kRemoteAddress, address_i);
        return Split(page->GetProcessedStream()).second;
    };
    // The third answer shows that the server's administrator is also accepted for the domain. The
    // next check has the same password and another address, and the domain login falls with the
    // server login.
    EXPECT_EQ("true|false|true", respond("KVQ", "127.0.0.1"));
    EXPECT_EQ("false|false|false", respond("KVQ", "10.1.2.3"));
    Core().myPreferences.SetAdminPassword("own secret");
    // The address that was refused above is accepted now; only the stored password has changed in
    // between.
    EXPECT_EQ("true|false|true", respond("own secret", "10.1.2.3"));
    EXPECT_EQ("false", Body("<oxaProbe do=\"domainlogin\" name=\"nobody\" value=\"x\">"));
}

TEST_F(OXAServerSupportServicesTest, DomainLoginThroughAPage)
{
    // One login that matches, one with another password and one with the name in another case. The
    // last is refused while a password is stored, so case counts in user names.
    const char* page = "<oxaProbe do=\"domainlogin\" name=\"boss\" value=\"pw\">|"
                       "<oxaProbe do=\"domainlogin\" name=\"boss\" value=\"other\">|"
                       "<oxaProbe do=\"domainlogin\" name=\"Boss\" value=\"pw\">";
    PageDomain().SetDomainAdminUsername("boss");
    PageDomain().SetDomainAdminPassword("pw");
    EXPECT_EQ("true|false|false", Body(page));
    // No password stored: that domain asks for no credentials, as its
    // administration URLs do.
    PageDomain().SetDomainAdminPassword("");
    EXPECT_EQ("true|true|true", Body(page));
}

// A module's administration pages, through the skeleton's helpers: the
// request's Basic credentials under the front end's login rule, and its
// Origin or Referer against its Host.
TEST_F(OXAServerSupportServicesTest, ModuleAdministrationThroughAPage)
{
    PageDomain().SetDomainAdminUsername("boss");
    PageDomain().SetDomainAdminPassword("pw");
    struct Case
    {
        const char* user;
        const char* password;
        const char* headers;
        const char* body;
    };
    // The answers are the login, whether the request counts as coming from another site, and the
    // Origin as the module sees it. With neither header a request is not foreign. The Referer
    // decides only where there is no Origin: in the last row it names another site, but the Origin
    // matches the host and the answer is false.
    const Case cases[] = {
        {"boss", "pw", "", "true|false|"},
        {"boss", "wrong", "", "false|false|"},
        {"boss", "pw", "HTTP_ORIGIN: http://evil.example\n", "true|true|http://evil.example"},
        {"boss", "pw", "HTTP_REFERER: http://evil.example/form.html\n", "true|true|"},
        {"boss", "pw", "HTTP_ORIGIN: https://www.example.test\nHTTP_REFERER: http://evil.example/\n",
         "true|false|https://www.example.test"},
    };
    // The Origin has no CGI variable: the host gives it under HTTP_ORIGIN.
    WritePage("/admin.oxa", "<oxaProbe do=\"adminlogin\" value=\"domain\">|<oxaProbe do=\"crosssite\">|"
                            "<oxaProbe do=\"cgi\" name=\"http_origin\">");
    for (const Case& c : cases) {
        std::unique_ptr<ConsoleWebPageProcessor> page = Load("/admin.oxa");
        // The credentials reach the module as CGI variables, the name as kRemoteUser and the
        // password as kAuthType.
        page->SetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kRemoteUser, c.user);
        page->SetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kAuthType, c.password);
        page->AddHTMLRequestFields(c.headers);
        // This is a copy, so the headers added to it count only once it has been put back into the
        // page. Starting from the page's own set keeps the script name, the client address and the
        // credentials.
        OXACGIEnvironmentVariables variables = page->GetCGIEnvironmentVariables();
        variables.ParseAndSetAllHTTP(c.headers);
        page->SetCGIEnvironmentVariables(variables);
        EXPECT_EQ(c.body, Split(page->GetProcessedStream()).second) << c.headers;
    }
    // One look at the log after all rows: it holds the refusal together with the client address
    // that Load gave.
    EXPECT_NE(std::string::npos, MainLog().find("Refused a change posted from another site.  (Client IP: 10.1.2.3)"))
        << MainLog();
}

// ---------------------------------------------------------------------------
// The rules on their own

TEST(OXAServerSupportRules, RegionSitePaths)
{
    // Each row is a path, the script it is relative to, the region it has to stay in and the
    // resulting site path.
    struct Case
    {
        const char* path;
        const char* script;
        const char* region;
        const char* site; // null: refused
    };
    // A relative path starts at the script's folder, so "../x.html" from "/a/b/page.html" gives
    // "/a/x.html", and an empty path gives the folder itself. Only leading ".." steps of a
    // relative path are followed: "c/../x.html" is refused, and so is "x..y.html" with its two
    // periods inside a name. An empty script gives no folder to start from. A region means the
    // same with or without its last slash.
    const Case cases[] = {
        {"x.html", "/a/b/page.html", "/", "/a/b/x.html"},
        {"../x.html", "/a/b/page.html", "/", "/a/x.html"},
        {"../../x.html", "/a/b/page.html", "/", "/x.html"},
        {"../../../x.html", "/a/b/page.html", "/", nullptr},
        {"/a/../b.html", "/a/b/page.html", "/", nullptr},
        {"c/../x.html", "/a/b/page.html", "/", nullptr},
        {"x..y.html", "/a/page.html", "/", nullptr},
        {"x.html", "", "/", nullptr},
        {"x.html", "/page.html", "/", "/x.html"},
        {"", "/a/page.html", "/", "/a/"},
        {"..", "/a/page.html", "/", "/"},
        {"/ab/c.html", "/page.html", "/a", nullptr},
        {"/a/c.html", "/page.html", "/a", "/a/c.html"},
        {"/A/c.html", "/page.html", "/a", "/A/c.html"},
        {"/a", "/page.html", "/a", "/a"},
        {"/a/c.html", "/page.html", "/a/", "/a/c.html"},
        {"/./a/./c.html", "/page.html", "/a", "/a/c.html"},
        {"/b/c.html", "/page.html", "/a", nullptr},
        {"c.html", "/a/page.html", "", nullptr},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so that a refused path can be seen to leave the result as it was.
        OXAString site("untouched");
        const bool inside = OXAServerGetRegionSitePath(c.path, c.script, c.region, site);
        EXPECT_EQ(c.site != nullptr, inside) << c.path << " in " << c.region << " from " << c.script;
        EXPECT_EQ(c.site ? c.site : "untouched", Text(site)) << c.path;
    }
}

} // namespace
