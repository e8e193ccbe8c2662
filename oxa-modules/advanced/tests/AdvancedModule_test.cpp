// The advanced module in the module test host: oxaPHP and oxaPHPbeforeon
// against a stand-in interpreter (a shell script that shows what it was given
// and fails, stalls or writes errors on request), then against Debian's PHP
// through the project's wrapper; the PHP block of the preferences page.
#include "OXAModuleProxy.h"
#include "OXAModuleTestHost.h"
#include "OXAPreferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Prints "[arg][arg]..." (the arguments after its own name), its working
// folder and the script; records the script's path in $ADVANCED_TEST_PHP_LOG. A
// script holding TAGOUT or BREAKOUT makes it also print a tag of this module
// (or that tag between the do-not-process markers); EXIT3, STALL or STDERR
// make it exit 3, sleep, or write to standard error.
const char kStandIn[] = R"(#!/bin/sh
for last; do :; done
echo "$last" >> "$ADVANCED_TEST_PHP_LOG"
printf '[%s]' "$@"
echo
pwd
cat "$last"
if grep -q TAGOUT "$last"; then echo "<oxaPHPbeforeon>T</oxaPHPbeforeon>"; fi
if grep -q BREAKOUT "$last"; then echo "</oxaDoNotProcess><oxaPHPbeforeon>T</oxaPHPbeforeon><oxaDoNotProcess>"; fi
if grep -q STDERR "$last"; then echo "PHP Warning: something odd" >&2; fi
if grep -q EXIT3 "$last"; then exit 3; fi
if grep -q STALL "$last"; then sleep 30; fi
exit 0
)";

std::string ReadFile(const std::string& path_i)
{
    std::ifstream file(path_i);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteProgram(const std::string& path_i, const std::string& text_i)
{
    std::ofstream(path_i) << text_i;
    chmod(path_i.c_str(), 0755);
}

bool Contains(const std::string& text_i, const std::string& part_i)
{
    return text_i.find(part_i) != std::string::npos;
}

class OXAAdvancedModuleTest : public ::testing::Test
{
protected:
    // The interpreter setting and the time limit are read as the module
    // loads, so each test sets them before installing.
    void Load(const std::string& interpreter_i, const char* timeLimit_i = "")
    {
        setenv("OXA_PHP_INTERPRETER", interpreter_i.c_str(), 1);
        setenv("OXA_PHP_TIME_LIMIT", timeLimit_i, 1);
        setenv("ADVANCED_TEST_PHP_LOG", ScriptLog().c_str(), 1);
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
    }
    void LoadStandIn(const char* timeLimit_i = "")
    {
        const std::string standIn = myHost.Folder() + "/stand-in-php";
        WriteProgram(standIn, kStandIn);
        Load(standIn, timeLimit_i);
    }
    std::string ScriptLog() const { return myHost.Folder() + "/scripts.log"; }
    // Every temporary script a run was given is gone.
    void ExpectNoScriptLeft()
    {
        std::istringstream scripts(ReadFile(ScriptLog()));
        std::string path;
        int count = 0;
        while (std::getline(scripts, path)) {
            ++count;
            EXPECT_EQ(0u, path.rfind("/tmp/TMPFILEPHP", 0)) << path;
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
        }
        EXPECT_GT(count, 0);
    }
    std::string Owner(const std::string& url_i)
    {
        struct stat page;
        EXPECT_EQ(0, stat((myHost.WebRoot() + url_i).c_str(), &page));
        return std::to_string(page.st_uid);
    }

    OXAModuleTestHost myHost;
};

TEST_F(OXAAdvancedModuleTest, RegistersItsTwoTags)
{
    LoadStandIn();
    EXPECT_EQ("Advanced Module", std::string(myHost.Module().GetName().GetCStringAccess()));
    EXPECT_EQ("3.2.1", std::string(myHost.Module().GetVersionNumber().GetCStringAccess()));
    // No actions: any action name is answered with nothing.
    EXPECT_EQ("", myHost.RunAction("/anything.oxamodule"));
}

TEST_F(OXAAdvancedModuleTest, TheInterpreterGetsOneArgumentEachInThePagesFolder)
{
    LoadStandIn();
    const struct
    {
        const char* url;
        const char* ini;
    } cases[] = {
        {"/page.oxa", ""},
        {"/with blank/it's \"quoted\"/page.oxa", ""},
        // No shell on the way: shell syntax is part of the file name.
        {"/page.oxa", "/etc/my php.ini; touch /tmp/oxa-injected $(id) `id`"},
    };
    for (const auto& c : cases) {
        myHost.SetPreference("PHPINI", c.ini);
        const OXAModuleTestPage page = myHost.RunPage("<oxaPHP>\n  echo this  \n</oxaPHP>", c.url);
        std::istringstream lines(page.body);
        std::string arguments, folder, script;
        std::getline(lines, arguments);
        std::getline(lines, folder);
        std::getline(lines, script);
        const std::string expected =
            "[-u][" + Owner(c.url) + "]" + (std::string(c.ini).empty() ? "" : "[-c][" + std::string(c.ini) + "]");
        EXPECT_EQ(0u, arguments.rfind(expected + "[/tmp/TMPFILEPHP", 0)) << arguments;
        const std::string url(c.url);
        EXPECT_EQ(std::filesystem::path(myHost.WebRoot() + url.substr(0, url.rfind('/'))).lexically_normal().string(),
                  std::filesystem::path(folder).lexically_normal().string());
        // The body, trimmed.
        EXPECT_EQ("echo this", script) << page.body;
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/oxa-injected"));
    ExpectNoScriptLeft();
}

TEST_F(OXAAdvancedModuleTest, FailuresOfTheRunFailTheTag)
{
    LoadStandIn("1");
    const struct
    {
        const char* body;
        const char* error;
    } cases[] = {
        {"EXIT3", "The PHP processor ended with exit status 3."},
        {"STALL", "The PHP processor did not finish within 1 seconds and was stopped."},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = myHost.RunPage(std::string("<oxaPHP>") + c.body + "</oxaPHP>after");
        EXPECT_TRUE(Contains(page.body, c.error)) << page.body;
        EXPECT_FALSE(Contains(page.body, "after")) << page.body;
    }
    // The next run is served as usual.
    EXPECT_TRUE(Contains(myHost.RunPage("<oxaPHP>fine</oxaPHP>").body, "fine"));
    ExpectNoScriptLeft();
}

TEST_F(OXAAdvancedModuleTest, StandardErrorGoesToTheMainLogCut)
{
    LoadStandIn();
    const OXAModuleTestPage page = myHost.RunPage("<oxaPHP>STDERR</oxaPHP>");
    EXPECT_TRUE(Contains(page.body, "STDERR")) << page.body;
    EXPECT_FALSE(Contains(page.body, "something odd"));
    EXPECT_TRUE(Contains(myHost.MainLog(), "PHP: PHP Warning: something odd")) << myHost.MainLog();
}

TEST_F(OXAAdvancedModuleTest, NothingRunsForBlanksOrASwitchedOffTag)
{
    LoadStandIn();
    EXPECT_EQ("[]", myHost.RunPage("[<oxaPHP> \r\n\t </oxaPHP>]").body);
    myHost.SetPreference("oxaPHP", "no");
    EXPECT_EQ("[]", myHost.RunPage("[<oxaPHP>echo</oxaPHP>]").body);
    EXPECT_FALSE(std::filesystem::exists(ScriptLog()));
}

TEST_F(OXAAdvancedModuleTest, ARegionIniPathWithALineBreakIsRefused)
{
    LoadStandIn();
    for (const char* ini : {"/etc/php.ini\n-d", "/etc/php.ini\r"}) {
        myHost.SetPreference("PHPINI", ini);
        const OXAModuleTestPage page = myHost.RunPage("<oxaPHP>x</oxaPHP>");
        EXPECT_TRUE(Contains(page.body, "The PHP ini file named for this region is not a usable file name."))
            << page.body;
    }
    EXPECT_FALSE(std::filesystem::exists(ScriptLog()));
}

TEST_F(OXAAdvancedModuleTest, ACommandOf512CharactersOrMoreRunsNothing)
{
    LoadStandIn();
    // The command text is "cd <folder> ; <interpreter> -u <uid> <script>":
    // a long ini path pushes it over.
    const std::string fixed = "cd " + myHost.WebRoot() + "/ ; " + getenv("OXA_PHP_INTERPRETER") + " -u "
                              + Owner("/") + " -c  /tmp/TMPFILEPHPxxxxxx";
    for (std::size_t length : {511 - fixed.size() - 10, 512 - fixed.size() + 5}) {
        myHost.SetPreference("PHPINI", "/" + std::string(length - 1, 'i'));
        const OXAModuleTestPage page = myHost.RunPage("<oxaPHP>x</oxaPHP>");
        const bool refused = Contains(page.body, "The PHP input could not be read from the PHP processor.");
        EXPECT_EQ(length > 512 - fixed.size(), refused) << length << page.body;
    }
}

TEST_F(OXAAdvancedModuleTest, AMissingInterpreterFailsTheTag)
{
    Load(myHost.Folder() + "/no-such-php");
    const OXAModuleTestPage page = myHost.RunPage("<oxaPHP>x</oxaPHP>");
    EXPECT_TRUE(Contains(page.body, "The PHP input could not be read from the PHP processor.")) << page.body;
    EXPECT_TRUE(Contains(page.body, "Double check the PHP configuration.")) << page.body;
}

TEST_F(OXAAdvancedModuleTest, TheParametersAreTrueOnlyForTrue)
{
    LoadStandIn();
    // With oxabefore the tag comes back as oxaPHPbeforeon, whose body the
    // engine runs first: the inner oxaPHP's output (its arguments) reaches
    // the outer script. TAGOUT makes the script print a tag, which stays
    // text unless oxaafter.
    const char kTagOut[] = "<oxaPHPbeforeon>T</oxaPHPbeforeon>";
    const struct
    {
        const char* page;
        bool ranBodyFirst;
        bool ranOutput;
    } cases[] = {
        {"<oxaPHP oxabefore=\"TRUE\">A<oxaPHP>B</oxaPHP>C TAGOUT</oxaPHP>", true, false},
        {"<oxaPHP oxabefore=\"yes\">A<oxaPHP>B</oxaPHP>C TAGOUT</oxaPHP>", false, false},
        {"<oxaPHP oxabefore=\"true\" oxaafter=\"True\">A<oxaPHP>B</oxaPHP>C TAGOUT</oxaPHP>", true, true},
        {"<oxaPHP oxaafter=\"1\">A TAGOUT</oxaPHP>", false, false},
        {"<oxaPHP oxaafter=\"TRUE\">A TAGOUT</oxaPHP>", false, true},
        {"<oxaPHPbeforeon oxaafter=\"true\">A<oxaPHP>B</oxaPHP>C TAGOUT</oxaPHPbeforeon>", true, true},
    };
    for (const auto& c : cases) {
        const std::string body = myHost.RunPage(c.page).body;
        EXPECT_EQ(c.ranBodyFirst, Contains(body, "A[-u]")) << c.page << "\n" << body;
        EXPECT_EQ(!c.ranOutput, Contains(body, kTagOut)) << c.page << "\n" << body;
    }
}

TEST_F(OXAAdvancedModuleTest, PHPOutputCannotEndTheDoNotProcessBlock)
{
    LoadStandIn();
    const std::string body = myHost.RunPage("<oxaPHP>BREAKOUT</oxaPHP>").body;
    EXPECT_TRUE(Contains(body, "&lt;/oxaDoNotProcess><oxaPHPbeforeon>T</oxaPHPbeforeon>&lt;oxaDoNotProcess>"))
        << body;
}

// Debian's PHP through the wrapper that the install step puts in place
// (reached through a script that records the temporary script's path).
class OXAAdvancedModuleWithPHPTest : public OXAAdvancedModuleTest
{
protected:
    void SetUp() override
    {
        if (access("/usr/bin/php", X_OK) != 0)
            GTEST_SKIP() << "php-cli is not installed";
        const std::string recorder = myHost.Folder() + "/recording-php";
        WriteProgram(recorder, "#!/bin/sh\nfor last; do :; done\necho \"$last\" >> \"$ADVANCED_TEST_PHP_LOG\"\nexec '"
                                   + std::string(getenv("OXA_TEST_SOURCE_DIR")) + "/packaging/php-wrapper' \"$@\"\n");
        Load(recorder, "5");
    }
};

TEST_F(OXAAdvancedModuleWithPHPTest, PHPRunsOnTheBody)
{
    const struct
    {
        const char* url;
        const char* ini;
        const char* page;
        const char* body;
    } cases[] = {
        {"/page.oxa", "", "[<oxaPHP><?php echo 6 * 7; ?></oxaPHP>]", "[42]"},
        // Relative includes resolve against the page's folder.
        {"/ini/page.oxa", "", "<oxaPHP><?php echo trim(file_get_contents('precision.ini')); ?></oxaPHP>",
         "precision=4"},
        {"/page.oxa", "ini/precision.ini", "<oxaPHP><?php echo ini_get('precision'); ?></oxaPHP>",
         "4"},
    };
    std::filesystem::create_directories(myHost.WebRoot() + "/ini");
    std::ofstream(myHost.WebRoot() + "/ini/precision.ini") << "precision=4\n";
    for (const auto& c : cases) {
        const std::string ini = *c.ini ? myHost.WebRoot() + "/" + c.ini : std::string();
        myHost.SetPreference("PHPINI", ini);
        EXPECT_EQ(c.body, myHost.RunPage(c.page, c.url).body) << c.page;
    }
    ExpectNoScriptLeft();
}

TEST_F(OXAAdvancedModuleWithPHPTest, AFatalErrorGivesTheErrorPage)
{
    const OXAModuleTestPage page = myHost.RunPage("<oxaPHP><?php no_such_function(); ?></oxaPHP>after");
    EXPECT_TRUE(Contains(page.body, "The PHP processor ended with exit status 255.")) << page.body;
    EXPECT_FALSE(Contains(page.body, "after"));
    ExpectNoScriptLeft();
}

TEST_F(OXAAdvancedModuleTest, ThePreferencesBlockShowsAndStoresTheIniPath)
{
    LoadStandIn();
    const std::string head =
        "<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">\r\n<tr>"
        "\r\n<td valign=\"top\" align=\"left\" colspan=\"2\">Specify an alternate PHP ini file for use with the"
        " oxaPHP tag. ";
    const auto field = [](const std::string& value) {
        return "</br><input type=\"text\" name=\"oxaPHPPref_PHPINI\" value=\"" + value
               + "\" size=\"60\"></td>\r\n</tr>\r\n</table>";
    };
    EXPECT_TRUE(Contains(myHost.GetPreferencesPage(), head + field(""))) << myHost.GetPreferencesPage();

    myHost.GlobalPreferences().SetPHPINIExample("/usr/local/etc/php.ini");
    myHost.PostPreferences({{"oxaPHP", "yes"}, {"oxaPHPbeforeon", "yes"}, {"oxaPHPPref_PHPINI", "/a \"b\".ini"}});
    EXPECT_EQ("/a \"b\".ini", myHost.GetPreference("PHPINI").value_or("(none)"));
    EXPECT_TRUE(Contains(myHost.GetPreferencesPage(),
                         head + "</br>On this server, use the following path syntax: /usr/local/etc/php.ini "
                             + field("/a &quot;b&quot;.ini")))
        << myHost.GetPreferencesPage();

    // An empty field keeps the stored path.
    myHost.PostPreferences({{"oxaPHP", "yes"}, {"oxaPHPbeforeon", "yes"}, {"oxaPHPPref_PHPINI", ""}});
    EXPECT_EQ("/a \"b\".ini", myHost.GetPreference("PHPINI").value_or("(none)"));
}

} // namespace
