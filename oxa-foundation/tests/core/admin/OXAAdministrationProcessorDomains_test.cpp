/*
 * Sends requests to the domain administration pages and checks the HTML they answer, the
 * preferences in memory, the saved file, the data folders and the log. The functions at the top
 * build the complete expected pages, so a change of markup in the pages has to be repeated there.
 * The fixture gives each test a second domain, shop.example, with two hosts. Most tests post
 * URL-encoded forms to the server side, while the last two send requests from the domain side, one
 * of them by calling the handlers directly. Tests with modules have to install them and let the
 * module manager acknowledge them before asking for their IDs.
 */
#include "OXAAdministrationTestSupport.h"

#include "OXAModuleManager.h"
#include "OXAModuleProxy.h"
#include "OXARegionPreferences.h"
#include "OXATag.h"

#include <filesystem>
#include <functional>
#include <vector>

using namespace oxatest;

namespace {

namespace fs = std::filesystem;

// This line is an ordinary option of the domain list, so a browser can post it as the selected
// domain. The pages have to treat it as no selection.
const std::string kSeparator(50, '-');

// Page codes in their URL form.
const char kList[] = "page=IZI3PO";
// The four codes for posts also stand in the form actions of the builders below: the list, the
// deletion question, the preferences and the module rows. Change both places together.
const char kListPosted[] = "page=LFSUPA";
const char kDeletionAnswer[] = "page=NXP744";
const char kPreferencesPosted[] = "page=LFSUOG";
const char kModulePosted[] = "page=LG59OW";

// The buttons made here share one field name, so a handler can tell them apart by the label alone.
// The labels are compared with their letter case: tests below post "create..." and "save" and
// expect no change.
std::string Button(const std::string& label_i)
{
    return "<input type=\"submit\" name=\"OXAAdmin_DmnMgmt_Function\" value=\"" + label_i + "\">";
}

// Both strings go in as they are. A caller has to pass a value that is already HTML-encoded, as
// NamesAreShownAsText does.
std::string Hidden(const std::string& name_i, const std::string& value_i)
{
    return "<input type=\"hidden\" name=\"" + name_i + "\" value=\"" + value_i + "\">";
}

// The domain list with the options after the separator.
std::string DomainList(const std::vector<std::string>& others_i = {})
{
    // The names are put in as given, neither sorted nor encoded. The caller lists them in the
    // order the page should show, so the comparison checks the sorting too.
    std::string options;
    for (const std::string& name : others_i)
        options += "<option>" + name + "</option>";
    return "\r\n<center>\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">"
           "\r\n<tr><td><b><font size=\"+1\">Domain Management</font></b></td></tr>"
           "\r\n<tr><td>\r\n<form action=\"/serveradmin.oxa?page=LFSUPA\" method=\"post\">"
           "\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">"
           "\r\n<tr><td valign=\"top\" rowspan=\"2\"><select name=\"OXAAdmin_DmnMgmt_DomainName\" size=\"25\">"
           "<option>Default Domain</option><option>" +
           kSeparator + "</option>" + options +
           "</select></td><td valign=\"top\">Modify selected domain.<p>" + Button("Edit...") + " " +
           Button("Delete...") +
           "</td></tr>"
           "\r\n<tr><td valign=\"top\">Create new domain or duplicate selected domain.<p>"
           "<input type=\"text\" name=\"OXAAdmin_DmnMgmt_NewDomainName\" size=\"30\"><p>" +
           Button("Create...") + " " + Button("Duplicate...") +
           "</td></tr>\r\n</table>\r\n</form></td></tr>\r\n</table>\r\n</center>";
}

// One domain's preferences page: the name as shown, the name in the links,
// the host lines and the module rows.
std::string PreferencesPage(const std::string& shown_i, const std::string& linked_i, const std::string& hosts_i,
                            const std::string& rows_i = "")
{
    // The name comes in two forms. The heading and the hidden field take the HTML-encoded one, the
    // links one that is URL-encoded twice: the blank in "Default Domain" becomes "%20" and then
    // "%2520". Host lines are separated by "\r\n" with none after the last.
    return "\r\n<center>\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">"
           "\r\n<tr><td><b><font size=\"+1\">" +
           shown_i +
           "<br>&nbsp;&nbsp;:&nbsp;&nbsp;Domain Preferences (<a href=\"/serveradmin.oxa?page=MV3ZNW&domain=" +
           linked_i + "\">Regions</a>, <a href=\"/serveradmin.oxa?page=IXWD3K&domain=" + linked_i +
           "\">Security</a>)</font></b></td></tr>"
           "\r\n<tr><td>\r\n<form action=\"/serveradmin.oxa?page=LFSUOG\" method=\"post\">" +
           Hidden("OXAAdmin_DmnMgmt_DomainName", shown_i) +
           "\r\n<table width=\"95%\" border=\"3\" cellpadding=\"5\" cellspacing=\"0\">"
           "\r\n<tr><td align=\"center\">"
           "\r\n<table>\r\n<tr><td><textarea cols=\"30\" rows=\"10\" name=\"OXAAdmin_ValidDomainsList\" "
           "wrap=\"off\">" +
           hosts_i +
           "</textarea></td><td align=\"left\" valign=\"middle\"><font size=\"-1\" color=\"#666666\">"
           "This domain can be configured to answer to multiple virtual hosts.  Multiple hosts should be "
           "separated by spaces and/or returns.</td></tr>\r\n</table></td></tr>\r\n</table>"
           "\r\n<table width=\"95%\" border=\"0\">\r\n<tr><td align=\"right\">" +
           Button("Return") + "</td><td width=\"16\">&nbsp;</td><td align=\"left\">" + Button("Save") +
           "</td></tr>\r\n</table>\r\n</form></td></tr>"
           "\r\n<tr><td><hr></td></tr>\r\n<tr><td>"
           "\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">" +
           rows_i + "\r\n</table></td></tr>\r\n</table>\r\n</center>";
}

// A row is a form of its own and carries the domain and the module ID in hidden fields, so its
// button needs no other selection. The caller passes the name with its markup, bold for enabled
// and struck out for disabled, and the button with the opposite action.
std::string ModuleRow(const std::string& domain_i, const std::string& id_i, const std::string& name_i,
                      const std::string& button_i)
{
    return "\r\n<form action=\"/serveradmin.oxa?page=LG59OW\" method=\"post\">" +
           Hidden("OXAAdmin_DmnMgmt_DomainName", domain_i) + Hidden("OXAAdmin_DmnMgmt_ModuleID", id_i) +
           "\r\n<tr><td bgcolor=\"#CCCCCC\" valign=\"middle\" width=\"85%\" align=\"left\"><spacer "
           "type=\"horizontal\" size=\"4\">" +
           name_i + "</td><td bgcolor=\"CCCCCC\" valign=\"middle\" width=\"15%\" align=\"center\">" +
           Button(button_i) + "</td></tr>\r\n</form>";
}

// The hidden field carries the domain from the question to the answer, as nothing else in the form
// names it. Both buttons share a field name of their own, and the answer is read from the value
// "Yes" or "No".
std::string DeletionQuestion(const std::string& name_i)
{
    return "\r\n<table width=\"95%\" align=\"center\">\r\n<tr><td>"
           "\r\n<form action=\"/serveradmin.oxa?page=NXP744\" method=\"post\">"
           "\r\n<table width=\"100%\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">"
           "\r\n<tr><td valign=\"top\" align=\"center\">" +
           Hidden("OXAAdmin_DmnMgmt_DomainName", name_i) +
           "<FONT size=+1>Are you sure you want to delete the <B>" + name_i +
           "</B> domain?<BR><BR></FONT><FONT size=+1><B>This action cannot be undone.</B></FONT><BR><BR></td></tr>"
           "\r\n<tr><td valign=\"top\" align=\"center\"><input type=\"submit\" name=\"OXAAdmin_DmnMgmt_Delete\" "
           "value=\"No\"> <spacer type=\"horizontal\" size=\"32\"><input type=\"submit\" "
           "name=\"OXAAdmin_DmnMgmt_Delete\" value=\"Yes\"></td></tr>\r\n</table>\r\n</form></td></tr>"
           "\r\n</table>";
}

// Adds shop.example to the administration fixture, with short ways to post to the list, look up
// domains and hosts, reach data folders and install modules. The helpers look domains up anew on
// each call, so they show the state after a request.
class OXAAdministrationDomainsTest : public AdministrationTest
{
protected:
    void SetUp() override
    {
        AdministrationTest::SetUp();
        // If this fails, SetUp ends here and the test body isn't run.
        ASSERT_TRUE(Preferences().AddDomain("shop.example", "", ""));
        Shop().SetValidDomainsList("www.shop.example shop.example");
        // The host list was set directly on the domain, so the map from hosts to domains is
        // rebuilt here before a test relies on routing.
        Preferences().ResynchDomainMap();
    }

    OXADomainPreferences& Shop() { return Preferences().GetDomainPreferences("shop.example"); }
    // Asks the container, whose lookup answers a null pointer for a missing name.
    // Preferences().GetDomainPreferences returns a reference and so can't tell that a domain is
    // gone.
    bool Exists(const std::string& name_i)
    {
        return Preferences().GetDomainPreferencesContainer().GetDomainPreferences(name_i.c_str()) != nullptr;
    }
    // Names the domain that would answer a host. A host that no list holds gives "Default Domain",
    // which the tests use to show that a host is no longer served by its domain.
    std::string RoutedTo(const std::string& host_i)
    {
        return Text(Preferences().FindMatchingDomain(host_i.c_str()).GetDomainName());
    }
    // The default domain comes first in this list, so the counts and comparisons in the tests
    // include it.
    std::vector<std::string> DomainNames() { return Tokens(Preferences().GetDomainList()); }

    std::string ListPost(const std::string& body_i) { return Content(Server(kListPosted, body_i)); }

    // A domain's data folder, made as the pages find it.
    std::string DataFolder(const std::string& domain_i, OXAProcessorBase::DataFolderType type_i,
                           const std::string& region_i = "")
    {
        // The path ends with a slash: callers append a file name directly, and the test with links
        // cuts the last character off. The region is left empty for folders that belong to the
        // whole domain.
        return Text(NewProcessor()->GetDataFolderPath(domain_i.c_str(), region_i.c_str(), type_i, OXAString()));
    }

    // Runs one handler on a processor holding the request; answers its group.
    std::string Handler(const AdministrationRequest& request_i,
                        const std::function<void(OXAAdministrationProcessor&, OXAString&)>& handler_i)
    {
        // Calls the handler itself, without the choice of a page by its code. That way a test can
        // reach handlers for requests whose page would be refused before them. The lambdas hold
        // references to locals, which is fine as they are used within this call.
        return WithProcessor(request_i, [&](OXAAdministrationProcessor& processor_i) {
            OXAString group;
            handler_i(processor_i, group);
            return Text(group);
        });
    }

    // Modules -------------------------------------------------------------
    std::string Modules() const { return Files() + "/Modules"; }
    // Copying the file doesn't make the module known. The test has to call
    // AckowledgeAllModulesOnDisk afterwards, and only then ask for the ID.
    void Install(const std::string& builtName_i)
    {
        fs::copy_file(std::string(OXA_TEST_MODULES_DIR) + "/" + builtName_i, Modules() + "/" + builtName_i,
                      fs::copy_options::overwrite_existing);
    }
    // Answers the ID as text, ready for the hidden field and the posted body. For a module without
    // a proxy it answers "none", so the comparison of the pages fails instead of a null pointer
    // being used.
    std::string ID(const char* fileName_i)
    {
        OXAModuleProxy* proxy = nullptr;
        Core().myModuleManager.IsModuleAcknowledged(OXAFileSpecification((Modules() + "/" + fileName_i).c_str()),
                                                    proxy);
        return proxy ? std::to_string(proxy->GetID()) : std::string("none");
    }
    // Takes the way of a page request: the host picks the domain, the domain its region for "/",
    // and the module manager is asked for the tag with both. The answer therefore follows the
    // module switch of that domain.
    bool AlphaServesItsTagFor(const std::string& host_i)
    {
        OXADomainPreferences& domain = Preferences().FindMatchingDomain(host_i.c_str());
        OXAModuleManager::TagRegistrationInformation information;
        return Core().myModuleManager.GetTagRegistrationInformation(
            OXATag("oxaAlpha"), domain, domain.GetRegionalPreferencesForScriptName("/"), information);
    }
};

} // namespace

// The list ---------------------------------------------------------------------

TEST_F(OXAAdministrationDomainsTest, TheListShowsTheDefaultDomainTheSeparatorThenTheOthersSorted)
{
    // Takes the fixture's domain away to see the list with the default domain and the separator
    // alone.
    ASSERT_TRUE(Preferences().RemoveDomain("shop.example"));
    EXPECT_EQ(Content(Server(kList)), DomainList());

    // The names are added out of order. "Default Domain" exists already and must not show up a
    // second time after the separator, which is why the result of AddDomain isn't asserted.
    for (const char* name : {"zeta", "beta", "Alpha", "Default Domain"})
        Preferences().AddDomain(name, "", "");
    EXPECT_EQ(Content(Server(kList)), DomainList({"Alpha", "beta", "zeta"}));
}

TEST_F(OXAAdministrationDomainsTest, NamesAreShownAsText)
{
    // The name holds an engine tag, a quote and an ampersand, so a place that puts it out without
    // encoding changes the page. The host list gets markup for the same reason.
    ASSERT_TRUE(Preferences().AddDomain("<oxaStop>\"&x", "", ""));
    Preferences().GetDomainPreferences("<oxaStop>\"&x").SetValidDomainsList("<b>host</b>");
    const std::string safe = "&lt;oxaStop&gt;&quot;&amp;x";
    EXPECT_EQ(Content(Server(kList)), DomainList({safe, "shop.example"}));
    EXPECT_EQ(ListPost("OXAAdmin_DmnMgmt_Function=Delete...&OXAAdmin_DmnMgmt_DomainName=%3CoxaStop%3E%22%26x"),
              DeletionQuestion(safe));
    // The link is encoded twice: "<" becomes "%3C" and then "%253C". The heading and the hidden
    // field hold the HTML-encoded form instead.
    EXPECT_EQ(ListPost("OXAAdmin_DmnMgmt_Function=Edit...&OXAAdmin_DmnMgmt_DomainName=%3CoxaStop%3E%22%26x"),
              PreferencesPage(safe, "%253CoxaStop%253E%2522%2526x", "&lt;b&gt;host&lt;/b&gt;"));
}

// Create and duplicate ------------------------------------------------------------

TEST_F(OXAAdministrationDomainsTest, CreateAddsTheTrimmedNameAnsweringItselfAndLogsTheNameAsPosted)
{
    // The posted value decodes to two blanks, the name, a tab and a blank. The domain gets the
    // trimmed name, while the log line keeps the blanks, with the tab standing as one.
    EXPECT_EQ(ListPost("OXAAdmin_DmnMgmt_Function=Create...&OXAAdmin_DmnMgmt_NewDomainName=++news.example%09+"),
              DomainList({"news.example", "shop.example"}));
    EXPECT_TRUE(Exists("news.example"));
    EXPECT_EQ(Text(Preferences().GetDomainPreferences("news.example").GetValidDomainsList()), "news.example");
    // Asks with other letter case, as host names are matched without regard to it, and right after
    // the post, so the new host must already be in the map.
    EXPECT_EQ(RoutedTo("NEWS.example"), "news.example");
    EXPECT_NE(ReadTestFile(Primary()).find("name=\"news.example\""), std::string::npos);
    EXPECT_EQ(MainLog(), AdminLine("Added domain \"  news.example  \"."));
}

TEST_F(OXAAdministrationDomainsTest, CreateRefusesTakenEmptyAndUnusableNames)
{
    // In order: two names taken in other letter case, an empty one, one of blanks, a missing
    // field, two with control characters and a button label in the wrong letter case. The page
    // answers with the unchanged list and no message.
    const char* bodies[] = {
        "OXAAdmin_DmnMgmt_Function=Create...&OXAAdmin_DmnMgmt_NewDomainName=SHOP.Example",
        "OXAAdmin_DmnMgmt_Function=Create...&OXAAdmin_DmnMgmt_NewDomainName=default+domain",
        "OXAAdmin_DmnMgmt_Function=Create...&OXAAdmin_DmnMgmt_NewDomainName=",
        "OXAAdmin_DmnMgmt_Function=Create...&OXAAdmin_DmnMgmt_NewDomainName=+++",
        "OXAAdmin_DmnMgmt_Function=Create...",
        // A byte 1 would split the list, a line end the preferences file.
        "OXAAdmin_DmnMgmt_Function=Create...&OXAAdmin_DmnMgmt_NewDomainName=a%01b",
        "OXAAdmin_DmnMgmt_Function=Create...&OXAAdmin_DmnMgmt_NewDomainName=a%0Ab",
        "OXAAdmin_DmnMgmt_Function=create...&OXAAdmin_DmnMgmt_NewDomainName=new",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_EQ(ListPost(body), DomainList({"shop.example"}));
    }
    EXPECT_EQ(DomainNames(), (std::vector<std::string>{"Default Domain", "shop.example"}));
    // The preferences file must not even be created, so a refused name doesn't cause a save.
    EXPECT_FALSE(fs::exists(Primary()));
    EXPECT_EQ(MainLog(), "");
}

TEST_F(OXAAdministrationDomainsTest, DuplicateCopiesTheWholeDomainButNotItsData)
{
    // Sets one value in each part of the domain, namely a region, a module switch and the
    // administrator's name, so that a copy which leaves out a part is noticed.
    ASSERT_TRUE(Shop().AddRegion("/store/"));
    Shop().GetRegionPathPreferences("/store/").SetCustomErrorPage("oops.html");
    Shop().GetModulePreferences("oxatest-alpha.so").Enable(false);
    Shop().SetDomainAdminUsername("keeper");
    const std::string sourceData = DataFolder("shop.example", OXAProcessorBase::kDatabaseDataFolder, "/store/");
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the request is sent.
    std::ofstream(sourceData + "table") << "rows";

    EXPECT_EQ(ListPost("OXAAdmin_DmnMgmt_Function=Duplicate...&OXAAdmin_DmnMgmt_DomainName=shop.example&"
                       "OXAAdmin_DmnMgmt_NewDomainName=copy.example"),
              DomainList({"copy.example", "shop.example"}));
    OXADomainPreferences& copy = Preferences().GetDomainPreferences("copy.example");
    // The lookup gives a reference even if the copy wasn't made, so the name is checked before the
    // values below are taken as those of the copy.
    ASSERT_EQ(Text(copy.GetDomainName()), "copy.example");
    EXPECT_EQ(Text(copy.GetValidDomainsList()), "www.shop.example shop.example");
    EXPECT_EQ(Text(copy.GetRegionPathPreferences("/store/").GetCustomErrorPage()), "oops.html");
    EXPECT_FALSE(copy.GetModulePreferences("oxatest-alpha.so").IsEnabled());
    EXPECT_EQ(Text(copy.GetDomainAdminUsername()), "keeper");
    EXPECT_EQ(MainLog(), AdminLine("Duplicated domain \"shop.example\" naming the new domain \"copy.example\"."));
    // The shared host stays with the source, which comes first.
    EXPECT_EQ(RoutedTo("www.shop.example"), "shop.example");
    // Looks for the file and not for the folder, because asking for the path creates the folder of
    // the copy.
    EXPECT_FALSE(fs::exists(DataFolder("copy.example", OXAProcessorBase::kDatabaseDataFolder, "/store/") + "table"));

    // A taken name, a missing source or no selection: nothing.
    const char* bodies[] = {
        "OXAAdmin_DmnMgmt_Function=Duplicate...&OXAAdmin_DmnMgmt_DomainName=shop.example&"
        "OXAAdmin_DmnMgmt_NewDomainName=COPY.example",
        "OXAAdmin_DmnMgmt_Function=Duplicate...&OXAAdmin_DmnMgmt_DomainName=gone.example&"
        "OXAAdmin_DmnMgmt_NewDomainName=other.example",
        "OXAAdmin_DmnMgmt_Function=Duplicate...&OXAAdmin_DmnMgmt_NewDomainName=other.example",
        "OXAAdmin_DmnMgmt_Function=Duplicate...&OXAAdmin_DmnMgmt_DomainName=shop.example",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_EQ(ListPost(body), DomainList({"copy.example", "shop.example"}));
    }
    // Three are the default domain, the source and the one copy, so none of the refused posts
    // added a domain out of sight of the page.
    EXPECT_EQ(DomainNames().size(), 3u);
}

TEST_F(OXAAdministrationDomainsTest, AFailedSaveKeepsTheChangeAndLogsOnlyTheFailure)
{
    // Makes the write to disk fail while the change in memory goes on. The list then shows the new
    // domain, and the log holds the failure in place of the usual "Added domain" line.
    Core().myFailWrites = true;
    EXPECT_EQ(ListPost("OXAAdmin_DmnMgmt_Function=Create...&OXAAdmin_DmnMgmt_NewDomainName=new.example"),
              DomainList({"new.example", "shop.example"}));
    EXPECT_TRUE(Exists("new.example"));
    EXPECT_EQ(MainLog(), AdminLine("An attempt to save the current preferences to disk has failed."));
}

TEST_F(OXAAdministrationDomainsTest, ListPostsThatNameNothingShowTheListAgain)
{
    // The separator counts as no selection, "Open" is no label of the form, and a domain that is
    // gone gets no preferences page. The answer is the list each time, so the user can choose
    // again.
    const std::string bodies[] = {
        "",
        "OXAAdmin_DmnMgmt_DomainName=shop.example",
        "OXAAdmin_DmnMgmt_Function=Edit...&OXAAdmin_DmnMgmt_DomainName=" + kSeparator,
        "OXAAdmin_DmnMgmt_Function=Delete...&OXAAdmin_DmnMgmt_DomainName=" + kSeparator,
        "OXAAdmin_DmnMgmt_Function=Edit...",
        "OXAAdmin_DmnMgmt_Function=Delete...",
        "OXAAdmin_DmnMgmt_Function=Open&OXAAdmin_DmnMgmt_DomainName=shop.example",
        // A domain deleted meanwhile.
        "OXAAdmin_DmnMgmt_Function=Edit...&OXAAdmin_DmnMgmt_DomainName=gone.example",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        EXPECT_EQ(ListPost(body), DomainList({"shop.example"}));
    }
    EXPECT_FALSE(fs::exists(Primary()));
}

// Delete -----------------------------------------------------------------------

TEST_F(OXAAdministrationDomainsTest, DeletingAsksFirstThenRemovesTheDomainWithItsDataFolder)
{
    // The button on the list only leads to the question. The domain is still there for the four
    // answers below that must keep it.
    EXPECT_EQ(ListPost("OXAAdmin_DmnMgmt_Function=Delete...&OXAAdmin_DmnMgmt_DomainName=shop.example"),
              DeletionQuestion("shop.example"));
    // The paths are fetched while the domain exists, since asking for them later would create the
    // folders again and the checks after the deletion would fail.
    const std::string domainData = DataFolder("shop.example", OXAProcessorBase::kDomainDataFolder);
    const std::string database = DataFolder("shop.example", OXAProcessorBase::kDatabaseDataFolder, "/");
    std::ofstream(database + "table") << "rows";
    const std::string otherData = DataFolder("Default Domain", OXAProcessorBase::kDatabaseDataFolder, "/");

    // Anything but "Yes" keeps it.
    for (const char* body : {"OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_Delete=No",
                             "OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_Delete=yes",
                             "OXAAdmin_DmnMgmt_DomainName=shop.example", "OXAAdmin_DmnMgmt_Delete=Yes"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(Content(Server(kDeletionAnswer, body)), DomainList({"shop.example"}));
    }
    EXPECT_TRUE(fs::exists(database + "table"));

    EXPECT_EQ(Content(Server(kDeletionAnswer, "OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_Delete=Yes")),
              DomainList());
    EXPECT_FALSE(Exists("shop.example"));
    EXPECT_FALSE(fs::exists(domainData));
    // The default domain's folder has to survive, which shows that the deletion stays within the
    // folder of the one domain.
    EXPECT_TRUE(fs::exists(otherData));
    // The host must go to the default domain at once, so the map of hosts has to follow the
    // deletion without a restart.
    EXPECT_EQ(RoutedTo("www.shop.example"), "Default Domain");
    EXPECT_EQ(ReadTestFile(Primary()).find("shop.example"), std::string::npos);
    EXPECT_EQ(MainLog(), AdminLine("Deleted domain \"shop.example\"."));
}

TEST_F(OXAAdministrationDomainsTest, TheNameOfAnotherLetterCaseDeletesTheDomainsOwnFolder)
{
    // The path is made from the stored name. Where file names depend on letter case, a deletion
    // that used the posted "SHOP.EXAMPLE" for the path would leave this folder behind. The log, in
    // contrast, quotes the name as posted.
    const std::string database = DataFolder("shop.example", OXAProcessorBase::kDatabaseDataFolder, "/");
    Content(Server(kDeletionAnswer, "OXAAdmin_DmnMgmt_DomainName=SHOP.EXAMPLE&OXAAdmin_DmnMgmt_Delete=Yes"));
    EXPECT_FALSE(Exists("shop.example"));
    EXPECT_FALSE(fs::exists(database));
    EXPECT_EQ(MainLog(), AdminLine("Deleted domain \"SHOP.EXAMPLE\"."));
}

TEST_F(OXAAdministrationDomainsTest, TheDefaultDomainIsNeverDeleted)
{
    const std::string database = DataFolder("Default Domain", OXAProcessorBase::kDatabaseDataFolder, "/");
    // The question is still asked for the default domain. The refusal comes with the answer, which
    // is why the loop below posts "Yes", in two letter cases.
    EXPECT_EQ(ListPost("OXAAdmin_DmnMgmt_Function=Delete...&OXAAdmin_DmnMgmt_DomainName=Default+Domain"),
              DeletionQuestion("Default Domain"));
    for (const char* name : {"Default+Domain", "DEFAULT+domain"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Content(Server(kDeletionAnswer, std::string("OXAAdmin_DmnMgmt_DomainName=") + name +
                                                      "&OXAAdmin_DmnMgmt_Delete=Yes")),
                  DomainList({"shop.example"}));
    }
    EXPECT_TRUE(Exists("Default Domain"));
    EXPECT_TRUE(fs::exists(database));
    EXPECT_EQ(MainLog(), "");
}

TEST_F(OXAAdministrationDomainsTest, DeletingNeverFollowsALinkOutOfTheDataFolder)
{
    // This folder lies apart from the test's data and stands for files that must survive. The
    // links below lead into it from two places: from inside a domain's folder, and in place of a
    // domain's folder.
    OXATemporaryFolder outside;
    fs::create_directories(outside / "kept/inner");
    std::ofstream(outside / "kept/inner/file") << "keep me";
    std::ofstream(outside / "alone") << "keep me too";

    // A link inside the folder, to a folder and to a file.
    const std::string region = DataFolder("shop.example", OXAProcessorBase::kRegionDataFolder, "/");
    fs::create_directory_symlink(outside / "kept", region + "linked");
    fs::create_symlink(outside / "alone", region + "file-link");
    // The folder of a second domain is itself a link.
    ASSERT_TRUE(Preferences().AddDomain("linked.example", "", ""));
    const std::string linkedFolder = DataFolder("linked.example", OXAProcessorBase::kDomainDataFolder);
    // The real folder has to go first, as a link can't be created at a path that is taken.
    fs::remove_all(linkedFolder);
    // The trailing slash is cut off so that the path names the link itself. With the slash it
    // would mean the folder the link points to.
    fs::create_directory_symlink(outside / "kept", linkedFolder.substr(0, linkedFolder.size() - 1));

    for (const char* name : {"shop.example", "linked.example"}) {
        SCOPED_TRACE(name);
        Content(Server(kDeletionAnswer, std::string("OXAAdmin_DmnMgmt_DomainName=") + name +
                                            "&OXAAdmin_DmnMgmt_Delete=Yes"));
        EXPECT_FALSE(Exists(name));
    }
    // symlink_status looks at the link and not at its target. A plain exists() follows links and
    // would report a left-over link as missing if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(region)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(linkedFolder.substr(0, linkedFolder.size() - 1))));
    // The contents are read as well, since a deletion that went through a link would have removed
    // the files behind it.
    EXPECT_EQ(ReadTestFile(outside / "kept/inner/file"), "keep me");
    EXPECT_EQ(ReadTestFile(outside / "alone"), "keep me too");
}

// The preferences page ----------------------------------------------------------

TEST_F(OXAAdministrationDomainsTest, EditShowsTheHostsOnePerLine)
{
    EXPECT_EQ(ListPost("OXAAdmin_DmnMgmt_Function=Edit...&OXAAdmin_DmnMgmt_DomainName=shop.example"),
              PreferencesPage("shop.example", "shop.example", "www.shop.example\r\nshop.example"));
    // The page of the name as it was selected, the default domain answering "*".
    EXPECT_EQ(ListPost("OXAAdmin_DmnMgmt_Function=Edit...&OXAAdmin_DmnMgmt_DomainName=Default+Domain"),
              PreferencesPage("Default Domain", "Default%2520Domain", "*"));
}

TEST_F(OXAAdministrationDomainsTest, TheLinksReachTheSameDomainWhateverItsName)
{
    // Percent sign, plus, ampersand and blanks each change if a name is decoded once too often or
    // too seldom, so this name shows whether the links are encoded as often as the target page
    // decodes them.
    const std::string name = "50% off+more & co";
    // The user name and the region below appear on the linked pages. Finding them there shows that
    // the link reached this domain's settings and not just a page with the right heading.
    ASSERT_TRUE(Preferences().AddDomain(name.c_str(), "seller", "pw"));
    ASSERT_TRUE(Preferences().GetDomainPreferences(name.c_str()).AddRegion("/sale/"));
    // In the posted form a plus stands for a blank, so the real plus is sent as "%2B" and the
    // percent sign as "%25".
    const std::string page =
        ListPost("OXAAdmin_DmnMgmt_Function=Edit...&OXAAdmin_DmnMgmt_DomainName=50%25+off%2Bmore+%26+co");
    const struct
    {
        const char* code;
        const char* heading;
        const char* detail;
    } links[] = {
        {"page=IXWD3K&", "Security", "value=\"seller\""},
        {"page=MV3ZNW&", "Region Management", "<option>/sale/</option>"},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.code);
        // The link's query, followed as a browser follows it.
        const size_t start = page.find(link.code);
        ASSERT_NE(start, std::string::npos) << page;
        const std::string target = Content(Server(page.substr(start, page.find('"', start) - start)));
        EXPECT_NE(target.find(">50% off+more &amp; co<br>&nbsp;&nbsp;:&nbsp;&nbsp;" + std::string(link.heading)),
                  std::string::npos)
            << target;
        EXPECT_NE(target.find(link.detail), std::string::npos) << target;
    }
}

TEST_F(OXAAdministrationDomainsTest, SavingTheHostListNormalisesItAndRoutesByItAtOnce)
{
    // The host belongs to no domain yet, so the change of routing below comes from the save.
    EXPECT_EQ(RoutedTo("blog.example"), "Default Domain");
    // Tabs, line ends and runs of blanks each become one blank between hosts, and those at the
    // ends are dropped. The second shop.example stays: duplicates are kept, in the order entered.
    EXPECT_EQ(Content(Server(kPreferencesPosted,
                             "OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_Function=Save&"
                             "OXAAdmin_ValidDomainsList=shop.example%09blog.example%0D%0A%0D%0A++www.shop.example++"
                             "%0D%0Ashop.example+%0D%0A")),
              PreferencesPage("shop.example", "shop.example",
                              "shop.example\r\nblog.example\r\nwww.shop.example\r\nshop.example"));
    EXPECT_EQ(Text(Shop().GetValidDomainsList()), "shop.example blog.example www.shop.example shop.example");
    // Uses other letter case than the saved list, and checks the routing without calling
    // ResynchDomainMap in the test, so the save itself has to update the map.
    EXPECT_EQ(RoutedTo("Blog.Example"), "shop.example");
    EXPECT_NE(ReadTestFile(Primary()).find("blog.example"), std::string::npos);

    // An emptied list answers no host: they go to the default domain.
    EXPECT_EQ(Content(Server(kPreferencesPosted, "OXAAdmin_DmnMgmt_DomainName=shop.example&"
                                                 "OXAAdmin_DmnMgmt_Function=Save&OXAAdmin_ValidDomainsList=")),
              PreferencesPage("shop.example", "shop.example", ""));
    EXPECT_EQ(Text(Shop().GetValidDomainsList()), "");
    EXPECT_EQ(RoutedTo("www.shop.example"), "Default Domain");
    EXPECT_EQ(MainLog(), AdminLine("Changed preferences for domain \"shop.example\".") +
                             AdminLine("Changed preferences for domain \"shop.example\"."));
}

TEST_F(OXAAdministrationDomainsTest, OtherPreferencePostsChangeNothing)
{
    // "Return" shows the list and drops the posted hosts, while "save" in the wrong letter case
    // answers with empty content. A missing domain or function field gives the error group, and a
    // name that no longer exists gives the list.
    const struct
    {
        const char* body;
        std::string content;
    } cases[] = {
        {"OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_Function=Return&OXAAdmin_ValidDomainsList=x",
         DomainList({"shop.example"})},
        {"OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_Function=save&OXAAdmin_ValidDomainsList=x", ""},
        {"OXAAdmin_DmnMgmt_Function=Save&OXAAdmin_ValidDomainsList=x", ErrorGroup(true)},
        {"OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_ValidDomainsList=x", ErrorGroup(true)},
        // A domain deleted meanwhile: the default domain is not changed in its place.
        {"OXAAdmin_DmnMgmt_DomainName=gone.example&OXAAdmin_DmnMgmt_Function=Save&OXAAdmin_ValidDomainsList=x",
         DomainList({"shop.example"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(Content(Server(kPreferencesPosted, c.body)), c.content);
    }
    EXPECT_EQ(Text(Shop().GetValidDomainsList()), "www.shop.example shop.example");
    EXPECT_EQ(Text(Preferences().GetDomainPreferences("Default Domain").GetValidDomainsList()), "*");
    // No file and no log line: none of these posts may reach the point of saving.
    EXPECT_FALSE(fs::exists(Primary()));
    EXPECT_EQ(MainLog(), "");
}

// Per-domain module switches -------------------------------------------------------

TEST_F(OXAAdministrationDomainsTest, ModuleRowsSwitchAModuleForOneDomainOnly)
{
    Install("oxatest-alpha.so");
    Install("oxatest-beta.so");
    Install("x.so");
    // Has to come after the three copies and before ID(), which would otherwise find no proxy.
    // x.so is installed as well, but the expected pages have no row for it.
    Core().myModuleManager.AckowledgeAllModulesOnDisk();
    const std::string alpha = ID("oxatest-alpha.so");
    const std::string beta = ID("oxatest-beta.so");
    const std::string hosts = "www.shop.example\r\nshop.example";

    // Loaded modules only, by file name.
    const std::string betaRow = ModuleRow("shop.example", beta, "<b>oxatest-beta.so</b>", "Disable");
    EXPECT_EQ(ListPost("OXAAdmin_DmnMgmt_Function=Edit...&OXAAdmin_DmnMgmt_DomainName=shop.example"),
              PreferencesPage("shop.example", "shop.example", hosts,
                              ModuleRow("shop.example", alpha, "<b>oxatest-alpha.so</b>", "Disable") + betaRow));
    // Makes sure that the tag is served before the switch is used. Without this the later check
    // for false could pass for a module that never worked.
    ASSERT_TRUE(AlphaServesItsTagFor("www.shop.example"));

    const std::string disable =
        "OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_Function=Disable&OXAAdmin_DmnMgmt_ModuleID=";
    // The answer is the page again, with the new state: the name goes from bold to struck out and
    // the button from "Disable" to "Enable". The row of the other module must stay as it was.
    EXPECT_EQ(Content(Server(kModulePosted, disable + alpha)),
              PreferencesPage("shop.example", "shop.example", hosts,
                              ModuleRow("shop.example", alpha, "<s>oxatest-alpha.so</s>", "Enable") + betaRow));
    EXPECT_FALSE(Shop().GetModulePreferences("oxatest-alpha.so").IsEnabled());
    EXPECT_NE(ReadTestFile(Primary()).find("enabled=\"no\""), std::string::npos);
    EXPECT_FALSE(AlphaServesItsTagFor("www.shop.example"));
    // This host is in no list and goes to the default domain, where the module has to stay
    // enabled.
    EXPECT_TRUE(AlphaServesItsTagFor("www.elsewhere.example"));

    Content(Server(kModulePosted, "OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_Function=Enable&"
                                  "OXAAdmin_DmnMgmt_ModuleID=" +
                                      alpha));
    EXPECT_TRUE(AlphaServesItsTagFor("www.shop.example"));
    EXPECT_EQ(MainLog(), AdminLine("Disabled module \"oxatest-alpha.so\" in domain \"shop.example\".") +
                             AdminLine("Enabled module \"oxatest-alpha.so\" in domain \"shop.example\"."));
}

TEST_F(OXAAdministrationDomainsTest, ModulePostsThatNameNothingChangeNothing)
{
    Install("oxatest-alpha.so");
    Core().myModuleManager.AckowledgeAllModulesOnDisk();
    const std::string alpha = ID("oxatest-alpha.so");
    const std::string page = PreferencesPage(
        "shop.example", "shop.example", "www.shop.example\r\nshop.example",
        ModuleRow("shop.example", alpha, "<b>oxatest-alpha.so</b>", "Disable"));
    // Without a function or an ID, with an unknown ID or with a label in the wrong letter case,
    // the same page is shown again. A missing function is thus no error here, unlike in the
    // preferences form. A missing domain still gives the error group, and a deleted one the list.
    const struct
    {
        std::string body;
        std::string content;
    } cases[] = {
        {"OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_ModuleID=" + alpha, page},
        {"OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_Function=Disable", page},
        {"OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_Function=Disable&OXAAdmin_DmnMgmt_ModuleID=999",
         page},
        {"OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_Function=disable&OXAAdmin_DmnMgmt_ModuleID=" +
             alpha,
         page},
        {"OXAAdmin_DmnMgmt_Function=Disable&OXAAdmin_DmnMgmt_ModuleID=" + alpha, ErrorGroup(true)},
        {"OXAAdmin_DmnMgmt_DomainName=gone.example&OXAAdmin_DmnMgmt_Function=Disable&OXAAdmin_DmnMgmt_ModuleID=" +
             alpha,
         DomainList({"shop.example"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(Content(Server(kModulePosted, c.body)), c.content);
    }
    EXPECT_TRUE(Shop().GetModulePreferences("oxatest-alpha.so").IsEnabled());
    // The default domain is checked too, because the post for gone.example must not fall back to
    // it.
    EXPECT_TRUE(Preferences().GetDomainPreferences("Default Domain").GetModulePreferences("oxatest-alpha.so").IsEnabled());
    EXPECT_EQ(MainLog(), "");
}

// The domain side ---------------------------------------------------------------------

TEST_F(OXAAdministrationDomainsTest, TheDomainSideServesNoDomainPage)
{
    const std::string bodies[] = {
        "OXAAdmin_DmnMgmt_Function=Create...&OXAAdmin_DmnMgmt_NewDomainName=new.example",
        "OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_Delete=Yes",
        "OXAAdmin_DmnMgmt_DomainName=Default+Domain&OXAAdmin_DmnMgmt_Function=Save&OXAAdmin_ValidDomainsList=x",
    };
    // Sends the five page codes with each of the three bodies, fifteen requests in all. The bodies
    // needn't fit the code: whatever is posted, the domain side has to answer with its own error
    // group, the one built with false.
    for (const char* query : {kList, kListPosted, kDeletionAnswer, kPreferencesPosted, kModulePosted}) {
        for (const std::string& body : bodies) {
            SCOPED_TRACE(std::string(query) + " " + body);
            EXPECT_EQ(Content(Domain(query, body, "www.shop.example")), ErrorGroup(false));
        }
    }
    EXPECT_EQ(DomainNames(), (std::vector<std::string>{"Default Domain", "shop.example"}));
    EXPECT_EQ(Text(Preferences().GetDomainPreferences("Default Domain").GetValidDomainsList()), "*");
    EXPECT_EQ(MainLog(), "");
}

// Here the handlers are called directly, past the choice of a page that the test above covers.
// They have to keep to the domain of the request's host by themselves.
TEST_F(OXAAdministrationDomainsTest, OnTheDomainSideThePagesWorkOnlyOnTheDomainOfTheHost)
{
    Install("oxatest-alpha.so");
    Core().myModuleManager.AckowledgeAllModulesOnDisk();
    const std::string alpha = ID("oxatest-alpha.so");
    const auto request = [](const std::string& body_i) {
        return Domain(kPreferencesPosted, body_i, "www.shop.example");
    };

    // The posted name of another domain is ignored; so is its absence.
    Handler(request("OXAAdmin_DmnMgmt_DomainName=Default+Domain&OXAAdmin_DmnMgmt_Function=Save&"
                    "OXAAdmin_ValidDomainsList=www.shop.example+m.shop.example"),
            [](OXAAdministrationProcessor& p_i, OXAString& g_i) { p_i.ProcessDomainPreferenceChanges(g_i); });
    Handler(request("OXAAdmin_DmnMgmt_DomainName=Default+Domain&OXAAdmin_DmnMgmt_Function=Disable&"
                    "OXAAdmin_DmnMgmt_ModuleID=" +
                    alpha),
            [](OXAAdministrationProcessor& p_i, OXAString& g_i) { p_i.ProcessModuleDomainPreferenceChanges(g_i); });
    // The name passed to the handler is that of another domain, and the body is empty. The page
    // has to show shop.example all the same.
    const std::string shown =
        Handler(request(""), [](OXAAdministrationProcessor& p_i, OXAString& g_i) {
            p_i.AddDomainPreferencesToGroup("Default Domain", g_i);
        });
    // The hidden field is checked because it decides which domain the next post names. The other
    // domain's name must not occur anywhere in the page.
    EXPECT_NE(shown.find("value=\"shop.example\""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Default Domain"), std::string::npos) << shown;

    EXPECT_EQ(Text(Shop().GetValidDomainsList()), "www.shop.example m.shop.example");
    EXPECT_FALSE(Shop().GetModulePreferences("oxatest-alpha.so").IsEnabled());
    // Both posts named this domain, so its host list and module switch are checked to be
    // untouched.
    OXADomainPreferences& standard = Preferences().GetDomainPreferences("Default Domain");
    EXPECT_EQ(Text(standard.GetValidDomainsList()), "*");
    EXPECT_TRUE(standard.GetModulePreferences("oxatest-alpha.so").IsEnabled());
    EXPECT_EQ(MainLog(), AdminLine("Changed preferences for domain \"shop.example\".") +
                             AdminLine("Disabled module \"oxatest-alpha.so\" in domain \"shop.example\"."));

    // Nor does it create or delete a domain.
    Handler(Domain(kListPosted, "OXAAdmin_DmnMgmt_Function=Create...&OXAAdmin_DmnMgmt_NewDomainName=new.example",
                   "www.shop.example"),
            [](OXAAdministrationProcessor& p_i, OXAString& g_i) { p_i.ProcessModifyDomain(g_i); });
    // The name is that of the host's own domain, so this shows that even its own side can't delete
    // it, not merely that a foreign name is ignored.
    Handler(Domain(kDeletionAnswer, "OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_Delete=Yes",
                   "www.shop.example"),
            [](OXAAdministrationProcessor& p_i, OXAString& g_i) { p_i.ProcessDomainDeletionVerification(g_i); });
    EXPECT_EQ(DomainNames(), (std::vector<std::string>{"Default Domain", "shop.example"}));
}
