// The sample module in the module test host: its tag, its action, its
// per-region switch and its checkbox page, through the core's own roads.
#include "OXAModuleProxy.h"
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

namespace {

class OXASampleModuleTest : public ::testing::Test
{
protected:
    // A fatal failure here makes the test framework skip the test's body, so no test runs against
    // a module that was not installed.
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    OXAModuleTestHost myHost;
};

TEST_F(OXASampleModuleTest, RegistersItself)
{
    OXAModuleProxy& module = myHost.Module();
    EXPECT_EQ("Sample Module", std::string(module.GetName().GetCStringAccess()));
    EXPECT_EQ("1.0", std::string(module.GetVersionNumber().GetCStringAccess()));
    EXPECT_EQ("The OXA Developers", std::string(module.GetAuthor().GetCStringAccess()));
}

TEST_F(OXASampleModuleTest, TheTagGreetsItsName)
{
    // Tag and parameter names match in any letter case, and text around the tag stays in place. An
    // empty name counts as given; only an absent one is an error.
    const struct
    {
        const char* page;
        const char* body;
    } cases[] = {
        {"<oxaSample name=\"World\">", "Hello, World!"},
        {"[<OXASAMPLE Name=\"Ada\">]", "[Hello, Ada!]"},
        {"<oxaSample name=\"\">", "Hello, !"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.body, myHost.RunPage(c.page).body) << c.page;
}

TEST_F(OXASampleModuleTest, AMissingNameShowsTheErrorPage)
{
    const OXAModuleTestPage page = myHost.RunPage("<oxaSample>after");
    EXPECT_NE(std::string::npos,
              page.body.find("An &lt;oxaSample&gt; tag was found but it is missing its &quot;name&quot; parameter."))
        << page.body;
    // The text behind the failing tag must not show: the error takes the place of the rest of the
    // page.
    EXPECT_EQ(std::string::npos, page.body.find("after"));
}

TEST_F(OXASampleModuleTest, OnlyAnExactNoSwitchesTheTagOffInItsRegion)
{
    myHost.AddRegion("/members/");
    const char* page = "[<oxaSample name=\"x\">]";
    const struct
    {
        const char* value;
        const char* root;
    } cases[] = {
        {"no", "[]"},
        {"No", "[Hello, x!]"},
        {"off", "[Hello, x!]"},
        {"", "[Hello, x!]"},
    };
    for (const auto& c : cases) {
        // Set without a path, the value belongs to the root region and replaces that of the case
        // before. The last case leaves the root region switched on.
        myHost.SetPreference("oxaSample", c.value);
        EXPECT_EQ(c.root, myHost.RunPage(page).body) << c.value;
        // The other region keeps the tag.
        EXPECT_EQ("[Hello, x!]", myHost.RunPage(page, "/members/page.oxa").body) << c.value;
    }
    // The key in any letter case.
    myHost.SetPreference("OXASAMPLE", "no", "/members/");
    EXPECT_EQ("[]", myHost.RunPage(page, "/members/page.oxa").body);
}

TEST_F(OXASampleModuleTest, TheActionAnswersWithPlainText)
{
    // The %20 must arrive decoded as a space. The action is found by its name in any letter case
    // and under any folder.
    myHost.Request().query = "name=Ada%20L";
    EXPECT_EQ("Content-Type: text/plain\r\n\r\nHello, Ada L!\n", myHost.RunAction("/any/folder/sampleHELLO.oxamodule"));
    // Drops the query of the first request; without this the name would still be given and the
    // default "visitor" not be used.
    myHost.ResetRequest();
    EXPECT_EQ("Content-Type: text/plain\r\n\r\nHello, visitor!\n", myHost.RunAction("/SampleHello.oxamodule"));
    // A name the module did not register never reaches it.
    EXPECT_EQ("", myHost.RunAction("/SampleGoodbye.oxamodule"));
}

TEST_F(OXASampleModuleTest, ThePreferencesPageShowsAndStoresTheSwitch)
{
    // The page lays the tags out three to a row, so two tags leave one filler cell with a
    // non-breaking space.
    const std::string checked =
        "<table width=\"100%\" border=\"2\" cellspacing=\"1\" cellpadding=\"4\" align=\"center\">\r\n<tr>\r\n<td>"
        "\r\n<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">"
        "\r\n<tr><td colspan=\"3\">Deselect any OXA tags that should be disabled for this region.<br><br></td></tr>"
        "\r\n<tr><td width=\"33%\"><input type=\"checkbox\" name=\"oxaSample\" value=\"yes\" CHECKED>oxaSample"
        "</td><td width=\"33%\"><input type=\"checkbox\" name=\"oxaSampleNotes\" value=\"yes\" CHECKED>"
        "oxaSampleNotes</td><td width=\"33%\">&nbsp;</td></tr>"
        "\r\n</table>\r\n</td>\r\n</tr>\r\n</table>";
    EXPECT_EQ(checked, myHost.GetPreferencesPage());

    // The box left unchecked: the tag is switched off.
    myHost.PostPreferences({{"oxaSampleNotes", "yes"}});
    // An unchecked box is simply absent from the post, and the module has to turn that absence
    // into a stored "no". The fallback "(none)" tells a missing preference from an empty one.
    EXPECT_EQ("no", myHost.GetPreference("oxaSample").value_or("(none)"));
    std::string unchecked = checked;
    // Removes the first " CHECKED", 8 characters with its space. That one belongs to oxaSample,
    // whose box comes before the box of oxaSampleNotes.
    unchecked.erase(unchecked.find(" CHECKED"), 8);
    EXPECT_EQ(unchecked, myHost.GetPreferencesPage());
    EXPECT_EQ("[]", myHost.RunPage("[<oxaSample name=\"x\">]").body);

    // Checked again: the switch goes, the tag is on.
    myHost.PostPreferences({{"oxaSample", "yes"}, {"oxaSampleNotes", "yes"}});
    // Switched on is the state without a preference: the entry is removed, not set to "yes".
    EXPECT_FALSE(myHost.GetPreference("oxaSample").has_value());
    EXPECT_EQ(checked, myHost.GetPreferencesPage());
    EXPECT_EQ("Hello, x!", myHost.RunPage("<oxaSample name=\"x\">").body);
}

TEST_F(OXASampleModuleTest, TerminateUnloadsTheModule)
{
    EXPECT_TRUE(myHost.Terminate());
    EXPECT_FALSE(myHost.Module().IsLoaded());
    // After the unloading an action that was answered before gives an empty result.
    EXPECT_EQ("", myHost.RunAction("/SampleHello.oxamodule"));
}

} // namespace
