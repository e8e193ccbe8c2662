/*
 * Tests the modules of a single region: the switch in each row of the region page and the
 * preferences page a module draws for itself. Set-up creates a domain with two regions and has the
 * host acknowledge three modules, so IDs are available before the first request. Posts name
 * domain, region, module and button; the tests then follow the effect through the returned HTML,
 * the region's preferences, the tag lookup, the saved file and the log. The second region and the
 * root path serve as controls that must stay untouched.
 */
#include "OXAAdministrationTestSupport.h"

#include "OXAModuleManager.h"
#include "OXAModuleManagerPreferences.h"
#include "OXAModuleProxy.h"
#include "OXARegionPreferences.h"
#include "OXATag.h"

#include <filesystem>

using namespace oxatest;

namespace
{

// The row forms of the region page post here, with Enable, Disable or Edit... as the button.
const char kRegionModuleChange[] = "page=LG5CGG"; // 'MMRP'
// The form around a module's own page posts here, with Return, Revert or Save as the button.
const char kPrivatePreferences[] = "page=LG5C28"; // 'MMPP'

// Offers live access to the preferences of shop.example, builders for the posts, and the expected
// HTML of a row and of the preferences page. The expected pages are tied to the region "/r/"; the
// helpers that take a path can look at other regions too.
class OXAAdministrationRegionModulesTest : public AdministrationTest
{
protected:
    void SetUp() override
    {
        // The base part has to run first, since the lines below already work with the preferences,
        // the files folder and the host.
        AdministrationTest::SetUp();
        AddDomain("shop.example", "www.shop.example");
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works
        // on a region that is missing.
        ASSERT_TRUE(Shop().AddRegion("/r/"));
        ASSERT_TRUE(Shop().AddRegion("/other/"));
        // A module with a page that stores what is posted, one with a page
        // that stores nothing, and one without a page.
        for (const char* module : {"oxatest-glueprobe.so", "oxatest-alpha.so", "oxatest-module.so"})
            std::filesystem::copy_file(std::string(OXA_TEST_MODULES_DIR) + "/" + module,
                                       Files() + "/Modules/" + module);
        // Must follow the copying. Tests build expected rows before requesting any page, and
        // without this call ID() would give "none" for them.
        Core().myModuleManager.AckowledgeAllModulesOnDisk();
    }

    OXADomainPreferences& Shop() { return Preferences().GetDomainPreferences("shop.example"); }
    // Returns a reference into the live preferences, so a test can flip a switch or change a value
    // behind the pages' back.
    OXARegionPreferences& Region(const char* path_i = "/r/") { return Shop().GetRegionPathPreferences(path_i); }

    std::string ID(const char* fileName_i)
    {
        OXAModuleProxy* proxy = nullptr;
        Core().myModuleManager.IsModuleAcknowledged(OXAFileSpecification((Files() + "/Modules/" + fileName_i).c_str()),
                                                    proxy);
        return proxy ? std::to_string(proxy->GetID()) : std::string("none");
    }

    // The three fields that name a module of the region "/r/" of shop.example.
    std::string Named(const char* fileName_i, const std::string& function_i)
    {
        // Fields that belong to the module's own form are appended by the caller, as in
        // "&colour=red".
        return FormBody({{"OXAAdmin_DmnMgmt_DomainName", "shop.example"},
                         {"OXAAdmin_RgnMgmt_RegionPath", "/r/"},
                         {"OXAAdmin_RgnMgmt_ModuleID", ID(fileName_i)},
                         {"OXAAdmin_RgnMgmt_Function", function_i}});
    }
    // Requests the page anew on each call, so it reflects the state at that moment. Tests use it
    // both to look for rows and as the expected answer of other posts.
    std::string RegionPage()
    {
        return Content(Server("page=LGCHGU", FormBody({{"OXAAdmin_DmnMgmt_DomainName", "shop.example"},
                                                       {"OXAAdmin_RgnMgmt_RegionPath", "/r/"},
                                                       {"OXAAdmin_RgnMgmt_Function", "Edit..."}})));
    }

    // Reads the preferences in memory, not the saved file; tests check the file separately. A
    // region in which nothing was stored gives "(none)".
    std::string StoredColour(const char* path_i = "/r/")
    {
        const OXAPreferencesItem* item = Region(path_i)
                                             .GetModulePreferences("oxatest-glueprobe.so")
                                             .GetPrivatePreferencesContainer()
                                             ->FindItem(OXAStringID("colour", kOXAIgnoreCase));
        // The preset text stays when the item is missing, which keeps that case apart from a
        // stored value.
        OXAString colour("(none)");
        if (item)
            item->GetValue(colour);
        return Text(colour);
    }

    // Looks up the probe's tag for one region of the shop, so the same question can be put to
    // "/r/", "/other/" and "/".
    bool ServesProbe(const char* path_i)
    {
        OXAModuleManager::TagRegistrationInformation information;
        return Core().myModuleManager.GetTagRegistrationInformation(OXATag("oxaProbe"), Shop(), Region(path_i),
                                                                    information);
    }

    // The hidden fields repeat domain, region and module in every row, so one click sends all that
    // the server needs. The name comes with its markup, and a module without a page gets a blank
    // cell in place of the Edit button.
    std::string Row(const char* fileName_i, const std::string& name_i, const char* stateButton_i, bool edit_i)
    {
        const std::string cell = "<td bgcolor=\"CCCCCC\" valign=\"middle\" width=\"15%\" align=\"center\">";
        return "\r\n<form action=\"/serveradmin.oxa?page=LG5CGG\" method=\"post\"><input type=\"hidden\" "
               "name=\"OXAAdmin_DmnMgmt_DomainName\" value=\"shop.example\"><input type=\"hidden\" "
               "name=\"OXAAdmin_RgnMgmt_RegionPath\" value=\"/r/\"><input type=\"hidden\" "
               "name=\"OXAAdmin_RgnMgmt_ModuleID\" value=\"" +
               ID(fileName_i) +
               "\">\r\n<tr><td bgcolor=\"#CCCCCC\" valign=\"middle\" width=\"70%\" align=\"left\"><spacer "
               "type=\"horizontal\" size=\"4\">" +
               name_i + "</td>" + cell + "<input type=\"submit\" name=\"OXAAdmin_RgnMgmt_Function\" value=\"" +
               stateButton_i + "\"></td>" + cell +
               (edit_i ? "<input type=\"submit\" name=\"OXAAdmin_RgnMgmt_Function\" value=\"Edit...\">" : "&nbsp;") +
               "</td></tr>\r\n</form>";
    }

    // Wraps the HTML drawn by the module in the frame of the administration. The module's fields
    // lie inside the same form as the hidden fields and the buttons, which is why a Save carries
    // both.
    std::string PrivatePage(const std::string& moduleHTML_i)
    {
        // The common start of the three buttons; each use adds its value and closes the tag and
        // the cell.
        const std::string button = "<input type=\"submit\" name=\"OXAAdmin_RgnMgmt_Function\" value=\"";
        return "\r\n<center>\r\n<form action=\"/serveradmin.oxa?page=LG5C28\" method=\"post\"><input type=\"hidden\" "
               "name=\"OXAAdmin_DmnMgmt_DomainName\" value=\"shop.example\"><input type=\"hidden\" "
               "name=\"OXAAdmin_RgnMgmt_RegionPath\" value=\"/r/\"><input type=\"hidden\" "
               "name=\"OXAAdmin_RgnMgmt_ModuleID\" value=\"" +
               ID("oxatest-glueprobe.so") +
               "\">\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellpadding=\"1\">"
               "\r\n<tr><td colspan=\"5\"><b><font size=\"+1\">shop.example/r/<br>&nbsp;&nbsp;:&nbsp;&nbsp;"
               "OXA Glue Probe Preferences</font></b></td></tr>"
               "\r\n<tr><td bgcolor=\"#CCCCCC\" colspan=\"5\" align=\"center\">\r\n" +
               moduleHTML_i + "\r\n</td></tr>\r\n<tr><td align=\"right\">" + button + "Return\"></td>" +
               "<td width=\"16\">&nbsp;</td><td align=\"center\">" + button + "Revert\"></td>" +
               "<td width=\"16\">&nbsp;</td><td align=\"left\">" + button + "Save\"></td></tr>" +
               "\r\n</table>\r\n</form>\r\n</center>";
    }
};

bool Contains(const std::string& text_i, const std::string& piece_i)
{
    return text_i.find(piece_i) != std::string::npos;
}

} // namespace

TEST_F(OXAAdministrationRegionModulesTest, EachShownModuleHasARowWithItsSwitchAndEditWhenItHasAPage)
{
    // Region rows show file names, not the modules' display names. The order is alpha, glueprobe,
    // module, and only the last has no page to edit.
    const std::string rows = Row("oxatest-alpha.so", "<b>oxatest-alpha.so</b>", "Disable", true) +
                             Row("oxatest-glueprobe.so", "<b>oxatest-glueprobe.so</b>", "Disable", true) +
                             Row("oxatest-module.so", "<b>oxatest-module.so</b>", "Disable", false);
    const std::string table = "\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">";
    std::string content = RegionPage();
    // The piece runs from the rule above the table to the end of the page, so an extra row before,
    // between or after the three would break the match.
    EXPECT_TRUE(Contains(content, "\r\n<tr><td><hr></td></tr>\r\n<tr><td>" + table + rows +
                                      "\r\n</table></td></tr>\r\n</table>\r\n</center>"))
        << content;

    // A module switched off for the domain has no row; on again, its row
    // comes back with its region switch as it was.
    Region().GetModulePreferences("oxatest-alpha.so").Enable(false);
    // The region switch was turned off just before, so two switches are now off, and only the
    // domain's is turned on again below.
    Shop().GetModulePreferences("oxatest-alpha.so").Enable(false);
    EXPECT_FALSE(Contains(RegionPage(), "oxatest-alpha.so"));
    Shop().GetModulePreferences("oxatest-alpha.so").Enable(true);
    // Struck out with an Enable button: the region's own setting outlasted the time in which the
    // row was hidden.
    EXPECT_TRUE(Contains(RegionPage(), Row("oxatest-alpha.so", "<s>oxatest-alpha.so</s>", "Enable", true)));

    // A module disabled on the server has no row; all modules disabled, none.
    Preferences().GetModuleManagerPreferences().ModuleIsToBeEnabled("oxatest-module.so", false);
    EXPECT_FALSE(Contains(RegionPage(), "oxatest-module.so"));
    Preferences().GetModuleManagerPreferences().DisableAllModules(true);
    // The opening of the table is directly followed by its end, which proves that no row is left.
    EXPECT_TRUE(Contains(RegionPage(), table + "\r\n</table>"));
}

TEST_F(OXAAdministrationRegionModulesTest, DisableStopsTheModulesTagsInThatRegionOnly)
{
    // Without this check the later EXPECT_FALSE would also pass for a probe that had never been
    // served.
    ASSERT_TRUE(ServesProbe("/r/"));
    std::string content = Content(Server(kRegionModuleChange, Named("oxatest-glueprobe.so", "Disable")));
    // The answer to the post is the region page, already drawn with the new state.
    EXPECT_TRUE(Contains(content, Row("oxatest-glueprobe.so", "<s>oxatest-glueprobe.so</s>", "Enable", true)))
        << content;
    EXPECT_TRUE(Contains(ReadTestFile(Primary()), "enabled=\"no\""));
    EXPECT_FALSE(ServesProbe("/r/"));
    EXPECT_TRUE(ServesProbe("/other/"));
    // The region's switch must not reach the root path either.
    EXPECT_TRUE(ServesProbe("/"));

    content = Content(Server(kRegionModuleChange, Named("oxatest-glueprobe.so", "Enable")));
    EXPECT_TRUE(Contains(content, Row("oxatest-glueprobe.so", "<b>oxatest-glueprobe.so</b>", "Disable", true)));
    EXPECT_TRUE(ServesProbe("/r/"));
    // Compares the whole log: one line for each switch, naming file, region and domain.
    EXPECT_EQ(MainLog(),
              AdminLine("Disabled module \"oxatest-glueprobe.so\" in region \"/r/\" in domain \"shop.example\".") +
                  AdminLine("Enabled module \"oxatest-glueprobe.so\" in region \"/r/\" in domain \"shop.example\"."));
}

TEST_F(OXAAdministrationRegionModulesTest, EditShowsTheModulesPageAndSaveStoresWhatItReads)
{
    // Nothing is stored yet, so the probe draws "none" in the place where its colour appears
    // later.
    EXPECT_EQ(Content(Server(kRegionModuleChange, Named("oxatest-glueprobe.so", "Edit..."))),
              PrivatePage("<form>none|0|false|[]</form>"));

    const std::string saved =
        Content(Server(kPrivatePreferences, Named("oxatest-glueprobe.so", "Save") + "&colour=red"));
    EXPECT_EQ(saved, PrivatePage("<form>red|0|false|[]</form>"));
    EXPECT_EQ(StoredColour(), "red");
    // The same module in the neighbouring region keeps its own preferences, which are still
    // without a colour.
    EXPECT_EQ(StoredColour("/other/"), "(none)");
    EXPECT_TRUE(Contains(ReadTestFile(Primary()), "colour=\"red\""));

    // Revert draws the stored values again, saving and logging nothing.
    Region()
        .GetModulePreferences("oxatest-glueprobe.so")
        .GetPrivatePreferencesContainer()
        ->FindItem(OXAStringID("colour", kOXAIgnoreCase))
        ->SetValue("blue");
    // Three values tell the sources apart: red is in the file, blue was just set in memory and
    // green is posted. Drawing blue shows that Revert reads the preferences in memory and ignores
    // the posted field.
    EXPECT_EQ(Content(Server(kPrivatePreferences, Named("oxatest-glueprobe.so", "Revert") + "&colour=green")),
              PrivatePage("<form>blue|0|false|[]</form>"));
    // Still red: neither the change in memory nor the Revert has written the file.
    EXPECT_TRUE(Contains(ReadTestFile(Primary()), "colour=\"red\""));

    // Return goes back to the region page.
    EXPECT_EQ(Content(Server(kPrivatePreferences, Named("oxatest-glueprobe.so", "Return"))), RegionPage());
    // Only the Save left a line; Edit, Revert and Return are absent from the compared log.
    EXPECT_EQ(MainLog(), AdminLine("Changed preferences for module \"oxatest-glueprobe.so\" in region \"/r/\" in "
                                   "domain \"shop.example\"."));
}

TEST_F(OXAAdministrationRegionModulesTest, AModuleThatRefusesTheSaveIsStillSavedAndLogged)
{
    // Both kinds of event are needed, one for the module's refusal and one for the administrator's
    // change.
    Core().GetLogFile().SetEventFlags(OXALogFile::kWarningEvent | OXALogFile::kAdminEvent);
    // The probe refuses a post without its field.
    Content(Server(kPrivatePreferences, Named("oxatest-glueprobe.so", "Save")));
    const std::string log = MainLog();
    // This message uses the module's display name, while the admin line uses its file name.
    EXPECT_TRUE(Contains(log, "The module \"OXA Glue Probe\" failed to set its preferences.")) << log;
    EXPECT_TRUE(Contains(log, AdminLine("Changed preferences for module \"oxatest-glueprobe.so\" in region \"/r/\" "
                                        "in domain \"shop.example\".")))
        << log;
    // The file is written although the module took nothing from the post.
    EXPECT_TRUE(std::filesystem::exists(Primary()));
}

// The two page codes answer differently. The preferences page gives an error for an incomplete or
// unknown request, while the row post draws the region page again as long as domain and region are
// named and exist.
TEST_F(OXAAdministrationRegionModulesTest, PostsThatNameNothingChangeNothing)
{
    const std::string probe = ID("oxatest-glueprobe.so");
    // Taken before any of the posts, as the picture of the untouched state.
    const std::string regionPage = RegionPage();
    const std::string incomplete[] = {
        FormBody({{"OXAAdmin_RgnMgmt_RegionPath", "/r/"},
                  {"OXAAdmin_RgnMgmt_ModuleID", probe},
                  {"OXAAdmin_RgnMgmt_Function", "Save"}}),
        FormBody({{"OXAAdmin_DmnMgmt_DomainName", "shop.example"},
                  {"OXAAdmin_RgnMgmt_ModuleID", probe},
                  {"OXAAdmin_RgnMgmt_Function", "Save"}}),
        FormBody({{"OXAAdmin_DmnMgmt_DomainName", "shop.example"},
                  {"OXAAdmin_RgnMgmt_RegionPath", "/r/"},
                  {"OXAAdmin_RgnMgmt_ModuleID", probe}}),
        Named("oxatest-glueprobe.so", "Save")
            .replace(Named("oxatest-glueprobe.so", "Save").find(probe), probe.size(), "999"),
        Named("oxatest-glueprobe.so", "save"),
    };
    for (const std::string& body : incomplete) {
        SCOPED_TRACE(body);
        // The colour is sent along so that a Save accepted by mistake would leave a trace for the
        // StoredColour() check at the end.
        EXPECT_EQ(Content(Server(kPrivatePreferences, body + "&colour=red")), ErrorGroup(true));
    }
    // A row post that names no module or button draws the region page again.
    for (const std::string& body :
         {Named("oxatest-glueprobe.so", "Remove"), FormBody({{"OXAAdmin_DmnMgmt_DomainName", "shop.example"},
                                                             {"OXAAdmin_RgnMgmt_RegionPath", "/r/"},
                                                             {"OXAAdmin_RgnMgmt_ModuleID", "999"},
                                                             {"OXAAdmin_RgnMgmt_Function", "Disable"}})}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(Content(Server(kRegionModuleChange, body)), regionPage);
    }
    // Without a region path there is no region page to return to, so this row post ends in the
    // error.
    EXPECT_EQ(Content(Server(kRegionModuleChange, FormBody({{"OXAAdmin_DmnMgmt_DomainName", "shop.example"},
                                                            {"OXAAdmin_RgnMgmt_Function", "Disable"}}))),
              ErrorGroup(true));
    // A region deleted meanwhile: its switch is not set on "/".
    const std::string stale = FormBody({{"OXAAdmin_DmnMgmt_DomainName", "shop.example"},
                                        {"OXAAdmin_RgnMgmt_RegionPath", "/gone/"},
                                        {"OXAAdmin_RgnMgmt_ModuleID", probe},
                                        {"OXAAdmin_RgnMgmt_Function", "Disable"}});
    // Position 0 means that the answer starts with the message, not merely that it contains it.
    EXPECT_EQ(Content(Server(kRegionModuleChange, stale)).find("\r\n<p>The region <b>/gone/</b> does not exist"), 0u);
    EXPECT_TRUE(ServesProbe("/"));
    EXPECT_EQ(StoredColour(), "(none)");
    // No request in this test, neither the page views nor the rejected posts, may have saved the
    // preferences.
    EXPECT_FALSE(std::filesystem::exists(Primary()));
    EXPECT_EQ(MainLog(), "");
}

TEST_F(OXAAdministrationRegionModulesTest, TheDomainSideReachesOnlyTheHostsDomain)
{
    // The other domain gets the same region path, so a save that followed the posted name would
    // have a place to land and be seen below.
    ASSERT_TRUE(Preferences().GetDomainPreferences("Default Domain").AddRegion("/r/"));
    // The posted domain name is ignored: the host's domain is changed.
    Content(Domain(kPrivatePreferences,
                   FormBody({{"OXAAdmin_DmnMgmt_DomainName", "Default Domain"},
                             {"OXAAdmin_RgnMgmt_RegionPath", "/r/"},
                             {"OXAAdmin_RgnMgmt_ModuleID", ID("oxatest-glueprobe.so")},
                             {"OXAAdmin_RgnMgmt_Function", "Save"},
                             {"colour", "teal"}}),
                   "www.shop.example"));
    // The helper reads shop.example, the domain of the host name used in the request.
    EXPECT_EQ(StoredColour(), "teal");
    // Reads the value as StoredColour() does, but from the default domain, which that helper does
    // not reach.
    OXAString colour("(none)");
    if (const OXAPreferencesItem* item = Preferences()
                                             .GetDomainPreferences("Default Domain")
                                             .GetRegionPathPreferences("/r/")
                                             .GetModulePreferences("oxatest-glueprobe.so")
                                             .GetPrivatePreferencesContainer()
                                             ->FindItem(OXAStringID("colour", kOXAIgnoreCase)))
        item->GetValue(colour);
    EXPECT_EQ(Text(colour), "(none)");
}
