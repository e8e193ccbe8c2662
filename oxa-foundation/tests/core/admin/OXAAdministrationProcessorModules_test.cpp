/*
 * Drives the module pages of the server administration with simulated requests and checks what
 * each one leaves behind: the HTML, the host's module state, the preferences, the saved file and
 * the log. Modules are copied into a folder, a page view lets the host pick them up, and only then
 * are their IDs read and posted back with a button name. The row and page builders spell out the
 * expected markup in full, so a change to the pages' HTML has to be made here too. Tag lookups
 * show whether a switch really took effect in the host.
 */
#include "OXAAdministrationTestSupport.h"

#include "OXAModuleManager.h"
#include "OXAModuleProxy.h"
#include "OXATag.h"

#include <filesystem>

using namespace oxatest;

namespace {

// Adds three things to the common administration fixture: putting module files in place, asking
// the host about them, and building the expected HTML. Nothing is installed up front, so each test
// decides which files the host can find.
class OXAAdministrationModulesTest : public AdministrationTest
{
protected:
    std::string Modules() const { return Files() + "/Modules"; }

    // A copy of a built test module (or of "x.so", which is no library).
    void Install(const std::string& builtName_i)
    {
        // Overwriting lets a test install over a copy that is already there; without the option
        // copy_file would throw. A module that was not built also throws here, which fails the
        // test before any page is requested.
        std::filesystem::copy_file(std::string(OXA_TEST_MODULES_DIR) + "/" + builtName_i,
                                   Modules() + "/" + builtName_i, std::filesystem::copy_options::overwrite_existing);
    }

    // Finds the proxy by the full path of the file. The result of the call is ignored because the
    // pointer tells the same: it stays null unless the manager fills it in. Tests that dereference
    // the result directly must have requested a page first.
    OXAModuleProxy* Module(const char* fileName_i)
    {
        OXAModuleProxy* proxy = nullptr;
        Core().myModuleManager.IsModuleAcknowledged(OXAFileSpecification((Modules() + "/" + fileName_i).c_str()),
                                                    proxy);
        return proxy;
    }
    // The ID is assigned by the host, so expected rows and posts have to ask for it. An unknown
    // file gives "none", which shows up as a mismatch in the compared HTML instead of a null
    // dereference.
    std::string ID(const char* fileName_i)
    {
        OXAModuleProxy* proxy = Module(fileName_i);
        return proxy ? std::to_string(proxy->GetID()) : std::string("none");
    }

    // Sends what a click on a row's button would send and returns the page drawn in answer. Both
    // values go into the body unescaped, so they must not contain characters that need form
    // encoding.
    std::string Post(const std::string& moduleID_i, const std::string& function_i)
    {
        return Content(Server("page=LG5G0J", "OXAAdmin_RgnMgmt_ModuleID=" + moduleID_i +
                                                 "&OXAAdmin_RgnMgmt_Function=" + function_i));
    }

    // Asks the host's tag lookup instead of reading a flag, so it sees the combined effect of
    // loading, the module's own switch and the switch for all modules. Only the return value
    // matters; the information filled in is dropped.
    bool AlphaServesItsTag()
    {
        OXADomainPreferences& domain = Preferences().FindMatchingDomain("www.example.com");
        OXAModuleManager::TagRegistrationInformation information;
        return Core().myModuleManager.GetTagRegistrationInformation(
            OXATag("oxaAlpha"), domain, domain.GetRegionalPreferencesForScriptName("/"), information);
    }

    // The row of a loaded module as the modules page shows it.
    static std::string LoadedRow(const std::string& id_i, const std::string& name_i, const std::string& version_i,
                                 const std::string& author_i, const std::string& stateButton_i)
    {
        // The name is inserted as it is, so the caller supplies the markup for the state, such as
        // <b> for an enabled module. Both buttons share one field name, and the value of the one
        // pressed tells the server what to do.
        return "\r\n<form action=\"/serveradmin.oxa?page=LG5G0J\" method=\"post\"><input type=\"hidden\" "
               "name=\"OXAAdmin_RgnMgmt_ModuleID\" value=\"" +
               id_i +
               "\">\r\n<tr><td width=\"70%\" bgcolor=\"#CCCCCC\" align=\"left\" valign=\"middle\"><spacer "
               "type=\"horizontal\" size=\"4\"> \r\n<table width=\"95%\">\r\n<tr><td width=\"50%\">" +
               name_i + "</td><td width=\"10%\">" + version_i + "</td><td width=\"40%\">" + author_i +
               "</td>\r\n</tr>\r\n</table></td><td width=\"15%\" bgcolor=\"#CCCCCC\" align=\"center\" "
               "valign=\"middle\"><input type=\"submit\" name=\"OXAAdmin_RgnMgmt_Function\" value=\"" +
               stateButton_i +
               "\"></td><td width=\"15%\" bgcolor=\"#CCCCCC\" align=\"center\" valign=\"middle\"><input "
               "type=\"submit\" name=\"OXAAdmin_RgnMgmt_Function\" value=\"Unload\"></td></tr>\r\n</form>";
    }

    // Without a loaded module there is only the file name to show, in italics and with no version
    // or author. The cell of the enable switch stays blank, and Load is the only button.
    static std::string UnloadedRow(const std::string& id_i, const std::string& fileName_i)
    {
        return "\r\n<form action=\"/serveradmin.oxa?page=LG5G0J\" method=\"post\"><input type=\"hidden\" "
               "name=\"OXAAdmin_RgnMgmt_ModuleID\" value=\"" +
               id_i +
               "\">\r\n<tr><td width=\"70%\" bgcolor=\"#CCCCCC\" align=\"left\" valign=\"middle\"><spacer "
               "type=\"horizontal\" size=\"4\"> <i>" +
               fileName_i +
               "</i></td><td width=\"15%\" bgcolor=\"#CCCCCC\" align=\"center\" valign=\"middle\">&nbsp;</td>"
               "<td width=\"15%\" bgcolor=\"#CCCCCC\" align=\"center\" valign=\"middle\"><input type=\"submit\" "
               "name=\"OXAAdmin_RgnMgmt_Function\" value=\"Load\"></td></tr>\r\n</form>";
    }

    // The rows must be passed in the order the page lists them. The button below the table belongs
    // to a form of its own that posts to LFX26O, while the rows post to LG5G0J.
    static std::string ModulesPage(const std::string& rows_i, const std::string& allButton_i)
    {
        return "\r\n<center>\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">"
               "\r\n<tr><td colspan=\"3\"><b><font size=\"+1\">Module Management<br>&nbsp;&nbsp;:&nbsp;&nbsp;"
               "Current Modules (<a href=\"/serveradmin.oxa?page=IY90T0\">Version Tracker</a>)</td></tr>" +
               rows_i +
               "\r\n</table>\r\n</center>"
               "\r\n<br>\r\n<center>\r\n<form action=\"/serveradmin.oxa?page=LFX26O\" method=\"post\">"
               "\r\n<table>\r\n<tr><td width=\"33%\" align=\"center\" valign=\"middle\">&nbsp;</td>"
               "<td width=\"33%\" align=\"center\" valign=\"middle\"><input type=\"submit\" "
               "name=\"OXAAdmin_RgnMgmt_Function\" value=\"" +
               allButton_i +
               "\"></td><td width=\"33%\" align=\"center\" valign=\"middle\">&nbsp;</td></tr>\r\n</table>"
               "\r\n</form>\r\n</center>";
    }
};

} // namespace

TEST_F(OXAAdministrationModulesTest, ThePageListsEveryModuleWithItsState)
{
    // Installed in reverse of the expected order, so a list that merely followed the order of
    // copying would fail the comparison.
    Install("x.so");
    Install("oxatest-beta.so");
    Install("oxatest-alpha.so");
    // The view has to come before the ID() calls below, which can only name modules the host has
    // acknowledged.
    const std::string content = Content(Server("page=IY93KC"));
    // In the order of the lower-cased file names; x.so is no library, so it stays unloaded.
    EXPECT_EQ(content,
              ModulesPage(LoadedRow(ID("oxatest-alpha.so"), "<b>Alpha Module</b>", "1.0 beta", "Alpha Author",
                                    "Disable") +
                              LoadedRow(ID("oxatest-beta.so"), "<b>Beta Module</b>", "2.0", "Beta Author",
                                        "Disable") +
                              UnloadedRow(ID("x.so"), "x.so"),
                          "Disable All"));

    // A module file dropped into the folder shows up on the next view.
    Install("oxatest-module.so");
    // C++17 evaluates the object of a member call before its arguments, so the page is requested
    // first and ID() then finds the new module. This module reports no version and no author,
    // hence the two empty cells.
    EXPECT_NE(Content(Server("page=IY93KC"))
                  .find(LoadedRow(ID("oxatest-module.so"), "<b>OXA Test Module</b>", "", "", "Disable")),
              std::string::npos);
}

// Takes one module through Disable, Enable, Unload and Load. The steps build on each other, so
// their order cannot be changed without changing the expected states and the log.
TEST_F(OXAAdministrationModulesTest, EachButtonWritesItsItemSavesActsAndLogs)
{
    Install("oxatest-alpha.so");
    Content(Server("page=IY93KC"));
    // Read once and used to the end: the ID has to survive both the unload and the load.
    const std::string alpha = ID("oxatest-alpha.so");
    OXAModuleManagerPreferences& preferences = Preferences().GetModuleManagerPreferences();
    // Makes the later negative checks meaningful, since a tag that was never served would pass
    // them as well.
    ASSERT_TRUE(AlphaServesItsTag());

    std::string content = Post(alpha, "Disable");
    EXPECT_FALSE(Module("oxatest-alpha.so")->IsEnabled());
    EXPECT_FALSE(preferences.ModuleIsToBeEnabled("oxatest-alpha.so"));
    EXPECT_NE(ReadTestFile(Primary()).find("enable=\"no\""), std::string::npos);
    EXPECT_FALSE(AlphaServesItsTag());
    // Disabling turns the bold name into plain text and the button into its opposite.
    EXPECT_NE(content.find(LoadedRow(alpha, "Alpha Module", "1.0 beta", "Alpha Author", "Enable")),
              std::string::npos);

    Post(alpha, "Enable");
    EXPECT_TRUE(Module("oxatest-alpha.so")->IsEnabled());
    EXPECT_TRUE(AlphaServesItsTag());

    content = Post(alpha, "Unload");
    // The proxy outlives the unload; it can still be found by its path and asked for its state.
    EXPECT_FALSE(Module("oxatest-alpha.so")->IsLoaded());
    EXPECT_FALSE(preferences.ModuleIsToBeLoaded("oxatest-alpha.so"));
    EXPECT_FALSE(AlphaServesItsTag());
    EXPECT_NE(content.find(UnloadedRow(alpha, "oxatest-alpha.so")), std::string::npos);

    // Loaded again; the row shows the state the host now reports (its
    // rescan of the folder enables what the preferences mark "enable").
    content = Post(alpha, "Load");
    OXAModuleProxy* proxy = Module("oxatest-alpha.so");
    EXPECT_TRUE(proxy->IsLoaded());
    EXPECT_TRUE(preferences.ModuleIsToBeLoaded("oxatest-alpha.so"));
    EXPECT_TRUE(preferences.ModuleIsToBeEnabled("oxatest-alpha.so"));
    // The row is derived from the proxy's state, so either outcome of the load is accepted as long
    // as the page agrees with the host.
    EXPECT_NE(content.find(LoadedRow(alpha, proxy->IsEnabled() ? "<b>Alpha Module</b>" : "Alpha Module", "1.0 beta",
                                     "Alpha Author", proxy->IsEnabled() ? "Disable" : "Enable")),
              std::string::npos);

    // The whole log is compared, so page views and repeated actions must not add lines. Entries
    // use the file name, not the module's display name.
    EXPECT_EQ(MainLog(), AdminLine("Disabled module \"oxatest-alpha.so\".") +
                             AdminLine("Enabled module \"oxatest-alpha.so\".") +
                             AdminLine("Unloaded module \"oxatest-alpha.so\".") +
                             AdminLine("Loaded module \"oxatest-alpha.so\"."));
}

TEST_F(OXAAdministrationModulesTest, AFailedHostOperationIsSavedButNotLogged)
{
    Install("x.so");
    Content(Server("page=IY93KC"));
    const std::string id = ID("x.so");
    // Set to false first, so that the true found below can only come from the post.
    Preferences().GetModuleManagerPreferences().ModuleIsToBeEnabled("x.so", false);

    // Enable of a module that is not loaded.
    Post(id, "Enable");
    EXPECT_TRUE(Preferences().GetModuleManagerPreferences().ModuleIsToBeEnabled("x.so"));
    EXPECT_TRUE(std::filesystem::exists(Primary()));
    // Load of a file that is no library.
    Post(id, "Load");
    EXPECT_FALSE(Module("x.so")->IsLoaded());
    // Neither the Enable nor the Load succeeded in the host, so neither may be reported as done.
    EXPECT_EQ(MainLog(), "");
}

TEST_F(OXAAdministrationModulesTest, PostsThatNameNothingChangeNothing)
{
    Install("oxatest-alpha.so");
    const std::string unchanged = Content(Server("page=IY93KC"));
    const std::string alpha = ID("oxatest-alpha.so");
    // In order: no ID, an ID no module has, an ID that is not a number, no function, and a
    // function in the wrong case.
    const std::string bodies[] = {
        "OXAAdmin_RgnMgmt_Function=Disable",
        "OXAAdmin_RgnMgmt_ModuleID=999&OXAAdmin_RgnMgmt_Function=Disable",
        "OXAAdmin_RgnMgmt_ModuleID=x&OXAAdmin_RgnMgmt_Function=Disable",
        "OXAAdmin_RgnMgmt_ModuleID=" + alpha,
        "OXAAdmin_RgnMgmt_ModuleID=" + alpha + "&OXAAdmin_RgnMgmt_Function=disable",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        // The answer to a post is compared with a plain view from another page code, so both must
        // draw the same page.
        EXPECT_EQ(Content(Server("page=LG5G0J", body)), unchanged);
    }
    EXPECT_TRUE(Module("oxatest-alpha.so")->IsEnabled());
    // Also shows that viewing the page does not write the preferences file.
    EXPECT_FALSE(std::filesystem::exists(Primary()));
    EXPECT_EQ(MainLog(), "");
}

TEST_F(OXAAdministrationModulesTest, TheSwitchForAllModules)
{
    Install("oxatest-alpha.so");
    Install("oxatest-beta.so");
    Content(Server("page=IY93KC"));
    // With one module off and one on, the page must later show both greyed forms, plain for Beta
    // and bold for Alpha.
    Post(ID("oxatest-beta.so"), "Disable");

    // The plus sign is the form encoding of a space, so the server compares with "Disable All".
    std::string content = Content(Server("page=LFX26O", "OXAAdmin_RgnMgmt_Function=Disable+All"));
    EXPECT_TRUE(Preferences().GetModuleManagerPreferences().AreAllModulesDisabled());
    EXPECT_FALSE(AlphaServesItsTag());
    EXPECT_NE(content.find("<b><font color=\"#666666\">Alpha Module</font></b>"), std::string::npos);
    EXPECT_NE(content.find("<td width=\"50%\"><font color=\"#666666\">Beta Module</font></td>"), std::string::npos);
    EXPECT_NE(content.find("value=\"Enable All\""), std::string::npos);

    // Anything else, exactly compared, changes nothing.
    Content(Server("page=LFX26O", "OXAAdmin_RgnMgmt_Function=enable+all"));
    Content(Server("page=LFX26O", ""));
    EXPECT_TRUE(Preferences().GetModuleManagerPreferences().AreAllModulesDisabled());

    content = Content(Server("page=LFX26O", "OXAAdmin_RgnMgmt_Function=Enable+All"));
    EXPECT_FALSE(Preferences().GetModuleManagerPreferences().AreAllModulesDisabled());
    // Alpha serves again without being enabled singly: the switch for all modules lies over the
    // single switches and leaves them as they were.
    EXPECT_TRUE(AlphaServesItsTag());
    EXPECT_NE(content.find("value=\"Disable All\""), std::string::npos);
    EXPECT_NE(ReadTestFile(Primary()).find("disableAllModules=\"no\""), std::string::npos);
    EXPECT_EQ(MainLog(), AdminLine("Disabled module \"oxatest-beta.so\".") + AdminLine("Disabled all modules.") +
                             AdminLine("Enabled all modules."));
}

TEST_F(OXAAdministrationModulesTest, NamesAreMarkedUpByState)
{
    const auto processorPointer = NewProcessor();
    OXAAdministrationProcessor& processor = *processorPointer;
    const struct
    {
        // A module that is not loaded is italic whatever the other flags say. Otherwise "local"
        // picks the flag that decides: false uses "enabled" for bold or plain, true uses
        // "locallyEnabled" for bold or struck out. So {false, true, false, true, true} is bold
        // although "enabled" is false. With all modules disabled a grey font goes inside that
        // markup.
        bool allDisabled, loaded, enabled, local, locallyEnabled;
        const char* expected;
    } cases[] = {
        {false, false, false, false, true, "<i>m</i>"},
        {true, false, false, true, false, "<i>m</i>"},
        {false, true, true, false, true, "<b>m</b>"},
        {false, true, false, false, true, "m"},
        {true, true, true, false, true, "<b><font color=\"#666666\">m</font></b>"},
        {true, true, false, false, true, "<font color=\"#666666\">m</font>"},
        {false, true, false, true, true, "<b>m</b>"},
        {false, true, true, true, false, "<s>m</s>"},
        {true, true, true, true, false, "<s><font color=\"#666666\">m</font></s>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Preferences().GetModuleManagerPreferences().DisableAllModules(c.allDisabled);
        // The loaded flag fills two parameters, so the table covers only cases in which they
        // agree.
        EXPECT_EQ(Text(processor.GetModuleNameInAppropriateState("m", c.loaded, c.loaded, c.enabled, c.local,
                                                                 c.locallyEnabled)),
                  c.expected);
    }
}

TEST_F(OXAAdministrationModulesTest, TheVersionTrackerAsksOnlyLoadedModules)
{
    Install("x.so");
    Install("oxatest-module.so");
    // The environment belongs to the whole process, so the setting is removed again right after
    // the request, before anything is checked.
    setenv(OXAAdministrationProcessor::kVersionTrackerURLSetting, "", 1);
    const std::string content = Content(Server("page=IY90T0"));
    unsetenv(OXAAdministrationProcessor::kVersionTrackerURLSetting);
    const std::string cell = "<td width=\"10%\" bgcolor=\"#CCCCCC\" align=\"right\" valign=\"middle\">&nbsp;";
    EXPECT_NE(content.find("valign=\"middle\">&nbsp;<b>OXA Test Module</b>&nbsp;</td>" + cell + "&nbsp;</td>" +
                           cell +
                           "&nbsp;</td><td width=\"45%\" bgcolor=\"#CCCCCC\" align=\"left\" valign=\"middle\">&nbsp;"
                           "Version tracker URL not registered.&nbsp;</td></tr>"),
              std::string::npos)
        << content;
    // The file that is not loaded gets an empty last cell, while the loaded module above has a
    // message there.
    EXPECT_NE(content.find("valign=\"middle\">&nbsp;<i>x.so</i>&nbsp;</td>" + cell + "&nbsp;</td>" + cell +
                           "&nbsp;</td><td width=\"45%\" bgcolor=\"#CCCCCC\" align=\"left\" valign=\"middle\">&nbsp;"
                           "&nbsp;</td></tr>"),
              std::string::npos)
        << content;
    // The core's row comes first.
    EXPECT_LT(content.find("OXA Server"), content.find("OXA Test Module"));
}
