/*
 * Exercises the region pages of the administration processor by posting forms and comparing what
 * comes back. A request goes through Server or Domain, the two sides of the administration, and
 * Content gives the page text to compare. Most tests first add regions directly to the preferences
 * objects, then post a form and read the same objects again, so test and processor must share one
 * set of preferences. Effects outside the page are checked in the saved preferences file, the
 * region data folders and the main log. The log is compared as a whole, so an unexpected extra
 * entry fails a test just as a missing one does.
 */
#include "OXAAdministrationTestSupport.h"

#include "OXARegionPreferences.h"

#include <filesystem>
#include <fstream>
#include <functional>

using namespace oxatest;

namespace
{

// These page codes appear again as literals in the form actions of the expected HTML, such as
// page=LGCHGU in ShopList, so a changed code has to be changed there too.
const char kListPage[] = "page=MV3ZNW";       // 'RgnL'
const char kListChange[] = "page=LGCHGU";     // 'MRgn'
const char kDeletionAnswer[] = "page=NY8TVO"; // 'VRgD'
const char kSettingsChange[] = "page=LGCHG0"; // 'MRgP'

// Gives each test a second domain beside "Default Domain", so that a change landing in the wrong
// domain can be seen. The helpers post to the server side, where the form names the domain; tests
// of the domain side call Domain themselves and pass a host.
class OXAAdministrationRegionsTest : public AdministrationTest
{
protected:
    void SetUp() override
    {
        AdministrationTest::SetUp();
        AddDomain("shop.example", "www.shop.example");
    }

    OXADomainPreferences& Default() { return Preferences().GetDomainPreferences("Default Domain"); }
    OXADomainPreferences& Shop() { return Preferences().GetDomainPreferences("shop.example"); }
    // Joins the region paths in list order with a space after each, the last included, so a domain
    // holding "/" and "/shop/" gives "/ /shop/ ". Comparing the whole string checks order,
    // spelling and the absence of extra regions at once.
    std::string Paths(OXADomainPreferences& domain_i)
    {
        const OXATokenizedString paths = domain_i.GetRegionPathsList();
        std::string list;
        for (OXAUInt32 i = 0; i < paths.GetTokenCount(); ++i)
            list += Text(paths.GetToken(i)) + " ";
        return list;
    }

    // A button of the region list, posted on the server side for the domain.
    std::string List(const std::string& function_i, const std::string& selection_i = "",
                     const std::string& newPath_i = "", const std::string& domain_i = "shop.example")
    {
        // All four fields are sent even when their text is empty. A field that is empty and a
        // field that is missing are different cases, so tests of missing fields build their own
        // body instead.
        return Content(Server(kListChange, FormBody({{"OXAAdmin_DmnMgmt_DomainName", domain_i},
                                                     {"OXAAdmin_RgnMgmt_RegionPath", selection_i},
                                                     {"OXAAdmin_RgnMgmt_NewRegionPath", newPath_i},
                                                     {"OXAAdmin_RgnMgmt_Function", function_i}})));
    }
    // Posts straight to the deletion page without asking the question first, so the answer form
    // has to carry everything the deletion needs. Only the exact text "Yes" is used by the tests
    // to delete.
    std::string AnswerDeletion(const std::string& path_i, const std::string& answer_i)
    {
        return Content(Server(kDeletionAnswer, FormBody({{"OXAAdmin_DmnMgmt_DomainName", "shop.example"},
                                                         {"OXAAdmin_RgnMgmt_RegionPath", path_i},
                                                         {"OXAAdmin_RgnMgmt_Delete", answer_i}})));
    }
    // The path ends in a slash: callers append names to it directly, and cut the last character
    // off when they need the folder's own name. Tests also create entries in the folder right
    // after this call, so they rely on the folder existing by then.
    std::string RegionDataFolder(const std::string& path_i)
    {
        return Text(NewProcessor()->GetDataFolderPath("shop.example", path_i.c_str(),
                                                      OXAProcessorBase::kRegionDataFolder, OXAString()));
    }

    // The region list of shop.example as the server side draws it.
    static std::string ShopList(const std::string& options_i)
    {
        // The complete page, byte for byte, with only the option list left open. Tests compare it
        // with equality, so any change to the markup, the line breaks or the button texts has to
        // be made here as well. A message, where one is expected, is put in front of this text.
        return "\r\n<center>\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">"
               "\r\n<tr><td><b><font size=\"+1\">shop.example<br>&nbsp;&nbsp;:&nbsp;&nbsp;Region Management"
               "</font></b></td></tr>\r\n<tr><td>"
               "\r\n<form action=\"/serveradmin.oxa?page=LGCHGU\" method=\"post\"><input type=\"hidden\" "
               "name=\"OXAAdmin_DmnMgmt_DomainName\" value=\"shop.example\">"
               "\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">"
               "\r\n<tr><td valign=\"top\" rowspan=\"2\"><select name=\"OXAAdmin_RgnMgmt_RegionPath\" size=\"25\">" +
               options_i +
               "</select></td><td valign=\"top\">Modify selected region.<p>"
               "<input type=\"submit\" name=\"OXAAdmin_RgnMgmt_Function\" value=\"Edit...\"> "
               "<input type=\"submit\" name=\"OXAAdmin_RgnMgmt_Function\" value=\"Delete...\"></td></tr>"
               "\r\n<tr><td valign=\"top\">Create new region or duplicate selected region.<p>"
               "<input type=\"text\" name=\"OXAAdmin_RgnMgmt_NewRegionPath\" size=\"30\"><p>"
               "<input type=\"submit\" name=\"OXAAdmin_RgnMgmt_Function\" value=\"Create...\"> "
               "<input type=\"submit\" name=\"OXAAdmin_RgnMgmt_Function\" value=\"Duplicate...\"></td></tr>"
               "\r\n</table>\r\n</form></td></tr>\r\n</table>\r\n</center>";
    }
    static std::string Option(const std::string& path_i) { return "<option>" + path_i + "</option>"; }
    // The options have no value attribute, so a browser posts their text. Choosing the separator
    // therefore posts fifty dashes as the region path, which is what tests send to show that it is
    // not taken for a region.
    static std::string Separator() { return Option(std::string(50, '-')); }
};

bool Contains(const std::string& text_i, const std::string& piece_i)
{
    return text_i.find(piece_i) != std::string::npos;
}

} // namespace

TEST_F(OXAAdministrationRegionsTest, ANewDomainListsTheDefaultRegionAndTheSeparator)
{
    // The separator is drawn even when no other region follows it.
    const std::string expected = ShopList(Option("/") + Separator());
    // The form field and the link must lead to the same page. In the link, %252E becomes %2E after
    // one decoding and a dot only after the second, so a single decoding would look for a domain
    // called "shop%2Eexample".
    EXPECT_EQ(Content(Server(kListPage, FormBody({{"OXAAdmin_DmnMgmt_DomainName", "shop.example"}}))), expected);
    // A link from a domain page names the domain in the query, encoded once more.
    EXPECT_EQ(Content(Server(std::string(kListPage) + "&domain=shop%252Eexample")), expected);
    // The domain side always shows the domain of the request's host.
    const std::string domainSide =
        Content(Domain(kListPage, FormBody({{"OXAAdmin_DmnMgmt_DomainName", "Default Domain"}}), "www.shop.example"));
    // The form asks for "Default Domain" but the request's host wins, and the title shows that
    // host and not the domain's name.
    EXPECT_TRUE(Contains(domainSide, "www.shop.example<br>&nbsp;&nbsp;:&nbsp;&nbsp;Region Management")) << domainSide;
    EXPECT_TRUE(Contains(domainSide, "value=\"www.shop.example\">")) << domainSide;
}

TEST_F(OXAAdministrationRegionsTest, CreateNormalisesThePathAndRefusesBadOrTakenOnes)
{
    // The path is typed without slashes and stored as "/shop/".
    std::string content = List("Create...", "", "shop");
    EXPECT_EQ(content, ShopList(Option("/") + Separator() + Option("/shop/")));
    EXPECT_EQ(Paths(Shop()), "/ /shop/ ");
    // The new region has to be in the file on disk as soon as the post returns, not just in
    // memory.
    EXPECT_TRUE(Contains(ReadTestFile(Primary()), "path=\"/shop/\""));

    // Each entry is refused for its own reason. "a//b" and "/x/../y" hold a forbidden sequence,
    // "/shop/" is taken, and "SHOP" becomes "/SHOP/", which equals "/shop/" when case is ignored.
    // An empty path is refused too, but without a message, hence the false.
    const struct {
        const char* newPath;
        bool message;
    } refused[] = {
        {"a//b", true}, {"/x/../y", true}, {"SHOP", true}, {"/shop/", true}, {"", false},
    };
    for (const auto& each : refused) {
        SCOPED_TRACE(each.newPath);
        content = List("Create...", "", each.newPath);
        // Comparing with the flag checks both directions, so a message for the empty path would
        // fail as well.
        EXPECT_EQ(Contains(content, "was not created"), each.message) << content;
        EXPECT_EQ(Paths(Shop()), "/ /shop/ ");
    }
    EXPECT_TRUE(Contains(List("Create...", "", "a//b"),
                         "\r\n<p>The region <b>a//b</b> was not created: a region path may not hold \"//\" or "
                         "\"/../\", and may not name a region that already exists.</p>"));
    EXPECT_EQ(Paths(Default()), "/ ");
    // One entry after all these posts shows that refused paths are not logged. The entry quotes
    // the path as typed, "shop", and not the normalised "/shop/".
    EXPECT_EQ(MainLog(), AdminLine("Added region \"shop\" in domain \"shop.example\"."));
}

TEST_F(OXAAdministrationRegionsTest, DuplicateCopiesSettingsAndModulePreferencesButNeverOverwrites)
{
    ASSERT_TRUE(Shop().AddRegion("/a/"));
    ASSERT_TRUE(Shop().AddRegion("/b/"));
    OXARegionPreferences& a = Shop().GetRegionPathPreferences("/a/");
    a.SetCustomErrorPage("oops.oxa");
    // A disabled module and a private item are set because they live below the region's own
    // settings; a copy of the plain settings alone would miss them.
    a.GetModulePreferences("m.so").Enable(false);
    a.GetModulePreferences("m.so").GetPrivatePreferencesContainer()->AddItem("colour", "red");
    // Region "/b/" gets a value that differs from the one in "/a/", so that overwriting it later
    // would show.
    Shop().GetRegionPathPreferences("/b/").SetCustomErrorPage("b.oxa");

    List("Duplicate...", "/a/", "c");
    OXARegionPreferences& c = Shop().GetRegionPathPreferences("/c/");
    EXPECT_EQ(Text(c.GetRegionPath()), "/c/");
    EXPECT_EQ(Text(c.GetCustomErrorPage()), "oops.oxa");
    EXPECT_FALSE(c.GetModulePreferences("m.so").IsEnabled());
    OXAString colour;
    // This has to be an ASSERT, since the next statement calls through the pointer and must not be
    // reached when the item was not copied.
    ASSERT_NE(c.GetModulePreferences("m.so").GetPrivatePreferencesContainer()->FindItem(
                  OXAStringID("colour", kOXAIgnoreCase)),
              nullptr);
    c.GetModulePreferences("m.so")
        .GetPrivatePreferencesContainer()
        ->FindItem(OXAStringID("colour", kOXAIgnoreCase))
        ->GetValue(colour);
    EXPECT_EQ(Text(colour), "red");

    // A taken path keeps its own settings; an empty selection or the
    // separator does nothing.
    EXPECT_TRUE(Contains(List("Duplicate...", "/a/", "/B/"), "was not made"));
    // "/B/" counts as "/b/" because case is ignored. Had the copy gone through, this page would
    // now be "oops.oxa".
    EXPECT_EQ(Text(Shop().GetRegionPathPreferences("/b/").GetCustomErrorPage()), "b.oxa");
    List("Duplicate...", "", "d");
    List("Duplicate...", std::string(50, '-'), "d");
    EXPECT_EQ(Paths(Shop()), "/ /a/ /b/ /c/ ");
    // Of the four posts only the first made a region, so only it is logged, again with the new
    // path as typed.
    EXPECT_EQ(MainLog(),
              AdminLine("Duplicated region \"/a/\" naming the new region \"c\" in domain \"shop.example\"."));
}

TEST_F(OXAAdministrationRegionsTest, DeleteAsksFirstThenRemovesTheRegionWithItsData)
{
    ASSERT_TRUE(Shop().AddRegion("/gone/"));
    // Pressing Delete only returns a question. Its hidden fields repeat the domain and the path,
    // so the answer can be handled without remembering this request.
    const std::string question = List("Delete...", "/gone/");
    EXPECT_EQ(question,
              "\r\n<table width=\"95%\" align=\"center\">\r\n<tr><td>"
              "\r\n<form action=\"/serveradmin.oxa?page=NY8TVO\" method=\"post\">"
              "\r\n<table width=\"100%\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">"
              "\r\n<tr><td valign=\"top\" align=\"center\"><input type=\"hidden\" name=\"OXAAdmin_DmnMgmt_DomainName\" "
              "value=\"shop.example\"><input type=\"hidden\" name=\"OXAAdmin_RgnMgmt_RegionPath\" value=\"/gone/\">"
              "<FONT size=+1>Are you sure you want to delete the <B>/gone/</B> region?<BR><BR></FONT><FONT size=+1>"
              "<B>This action cannot be undone.</B></FONT><BR><BR></td></tr>"
              "\r\n<tr><td valign=\"top\" align=\"center\"><input type=\"submit\" name=\"OXAAdmin_RgnMgmt_Delete\" "
              "value=\"No\"> <spacer type=\"horizontal\" size=\"32\"><input type=\"submit\" "
              "name=\"OXAAdmin_RgnMgmt_Delete\" value=\"Yes\"></td></tr>\r\n</table>\r\n</form></td></tr>"
              "\r\n</table>");

    const std::string data = RegionDataFolder("/gone/");
    // A file in a subfolder makes sure that the data is removed with everything below it; removing
    // just an empty folder would not be enough.
    std::filesystem::create_directories(data + "DB");
    std::ofstream(data + "DB/table.db") << "rows";

    // "No" leads back to the unchanged list.
    EXPECT_EQ(AnswerDeletion("/gone/", "No"), ShopList(Option("/") + Separator() + Option("/gone/")));
    EXPECT_TRUE(std::filesystem::exists(data + "DB/table.db"));

    // The answer spells the path in capitals and still finds "/gone/". The log entry below keeps
    // the posted spelling.
    EXPECT_EQ(AnswerDeletion("/GONE/", "Yes"), ShopList(Option("/") + Separator()));
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_FALSE(Contains(ReadTestFile(Primary()), "/gone/"));
    EXPECT_EQ(MainLog(), AdminLine("Deleted region \"/GONE/\" in domain \"shop.example\"."));
}

TEST_F(OXAAdministrationRegionsTest, TheDefaultRegionAndUnknownRegionsAreNeverDeleted)
{
    const std::string data = RegionDataFolder("/");
    // The file marks the default region's data, so its survival can be checked at the end.
    std::ofstream(data + "kept") << "x";
    // The question is asked, but only a yes for another region deletes.
    EXPECT_TRUE(Contains(List("Delete...", "/"), "delete the <B>/</B> region?"));
    // A yes for the default region and a yes for a region that does not exist give the same
    // result: the plain list without a message.
    for (const char* path : {"/", "/nothing/"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(AnswerDeletion(path, "Yes"), ShopList(Option("/") + Separator()));
    }
    // The same answer without a domain field. The page is not compared here; what counts is the
    // file and the empty log checked next.
    Content(
        Server(kDeletionAnswer, FormBody({{"OXAAdmin_RgnMgmt_RegionPath", "/"}, {"OXAAdmin_RgnMgmt_Delete", "Yes"}})));
    EXPECT_TRUE(std::filesystem::exists(data + "kept"));
    EXPECT_EQ(MainLog(), "");
}

TEST_F(OXAAdministrationRegionsTest, DeletingNeverFollowsALinkOutOfTheDataFolder)
{
    ASSERT_TRUE(Shop().AddRegion("/inner/"));
    ASSERT_TRUE(Shop().AddRegion("/whole/"));
    // The target lies beside the data folders and holds a file, so following a link while deleting
    // would destroy something the test can see.
    const std::string outside = myInstallation / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/precious") << "keep";

    // A link inside the region's folder, and a region folder that is itself a link.
    std::filesystem::create_directory_symlink(outside, RegionDataFolder("/inner/") + "link");
    // The real folder makes way for a link of the same name. The remove call works only while the
    // folder is empty, and the trailing slash is cut off because the link must take the folder's
    // own name.
    const std::string whole = RegionDataFolder("/whole/");
    std::filesystem::remove(whole);
    std::filesystem::create_directory_symlink(outside, whole.substr(0, whole.size() - 1));

    AnswerDeletion("/inner/", "Yes");
    AnswerDeletion("/whole/", "Yes");
    // Both regions are gone, so removing a link in place of a folder counts as a successful
    // deletion.
    EXPECT_EQ(Paths(Shop()), "/ ");
    EXPECT_EQ(ReadTestFile(outside + "/precious"), "keep");
    // symlink_status looks at the link itself. A plain exists would follow the link and report the
    // outside folder, which is still there, even if only the link had been left behind.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(whole.substr(0, whole.size() - 1))));
}

TEST_F(OXAAdministrationRegionsTest, DataThatCannotBeDeletedKeepsTheRegion)
{
    ASSERT_TRUE(Shop().AddRegion("/stuck/"));
    const std::string data = RegionDataFolder("/stuck/");
    // A regular file takes the folder's name, which makes the deletion of the data fail.
    std::filesystem::remove(data);
    std::ofstream(data.substr(0, data.size() - 1)) << "a file where the folder should be";
    const std::string content = AnswerDeletion("/stuck/", "Yes");
    EXPECT_TRUE(Contains(content, "\r\n<p>The data folder of the region <b>/stuck/</b> could not be deleted; the "
                                  "region was kept.</p>"))
        << content;
    // The region stays when its data cannot be removed, so no data is left behind without a
    // region, and nothing is logged as deleted.
    EXPECT_EQ(Paths(Shop()), "/ /stuck/ ");
    EXPECT_EQ(MainLog(), "");
}

namespace
{

// One post of the settings form and the check to run on the region afterwards. The name is only
// for the failure trace.
struct SaveCase {
    const char* name;
    std::string body; // the fields after the three that name the form
    std::function<void(OXARegionPreferences&)> check;
};

} // namespace

TEST_F(OXAAdministrationRegionsTest, SaveStoresEachSettingAsTheFormPostsIt)
{
    ASSERT_TRUE(Shop().AddRegion("/r/"));
    // The reference is kept over all the posts, so saving has to change this object in place and
    // not replace it.
    OXARegionPreferences& region = Shop().GetRegionPathPreferences("/r/");
    const std::string form = FormBody({{"OXAAdmin_DmnMgmt_DomainName", "shop.example"},
                                       {"OXAAdmin_RgnMgmt_RegionPath", "/r/"},
                                       {"OXAAdmin_RgnMgmt_Function", "Save"}});
    // The cases run in order on one region and some build on the one before. The unknown language
    // must leave French from the previous case, and the refused parent segment must leave
    // "up/here/". Reordering them or running one alone changes what they prove. Values are also
    // normalised: "12kb" is stored as 12, "/up/here" as "up/here/" and "a..b" as "a.b/".
    const SaveCase cases[] = {
        {"boxes checked", "OXAAdmin_ShowUnprocessedTags=on&OXAAdmin_DebugEmbeddedTags=on",
         [](OXARegionPreferences& r) {
             EXPECT_TRUE(r.ShowUnprocessedOXATags());
             EXPECT_TRUE(r.DebugEmbeddedOXATags());
         }},
        {"boxes cleared", "",
         [](OXARegionPreferences& r) {
             // A browser posts nothing for a box that is not checked, so a missing field has to be
             // stored as off. Otherwise a box could never be cleared.
             EXPECT_FALSE(r.ShowUnprocessedOXATags());
             EXPECT_FALSE(r.DebugEmbeddedOXATags());
             EXPECT_FALSE(r.UseCustomErrorPage());
             EXPECT_EQ(r.GetFileUploadMaxSize(), 0u);
             EXPECT_EQ(Text(r.GetFileUploadPath()), "");
             EXPECT_EQ(Text(r.GetCustomErrorPage()), "");
         }},
        {"French", "OXAAdmin_DefaultLanguage=French",
         [](OXARegionPreferences& r) { EXPECT_EQ(r.GetDefaultLanguage(), 33554432u); }},
        {"an unknown language changes nothing", "OXAAdmin_DefaultLanguage=Klingon",
         [](OXARegionPreferences& r) { EXPECT_EQ(r.GetDefaultLanguage(), 33554432u); }},
        {"English", "OXAAdmin_DefaultLanguage=English",
         [](OXARegionPreferences& r) { EXPECT_EQ(r.GetDefaultLanguage(), 16777216u); }},
        {"custom error page", "OXAAdmin_UseCustomErrorPageRadioButton=yes&OXAAdmin_CustomErrorPage=+%2Ferr%2Fp.oxa%2F+",
         [](OXARegionPreferences& r) {
             EXPECT_TRUE(r.UseCustomErrorPage());
             // The posted text decodes to " /err/p.oxa/ "; the outer spaces and slashes are
             // dropped and the inner slash stays.
             EXPECT_EQ(Text(r.GetCustomErrorPage()), "err/p.oxa");
         }},
        {"size with letters", "OXAAdmin_MaxFileUploadSize=12kb",
         [](OXARegionPreferences& r) { EXPECT_EQ(r.GetFileUploadMaxSize(), 12u); }},
        {"negative size", "OXAAdmin_MaxFileUploadSize=-1",
         [](OXARegionPreferences& r) { EXPECT_EQ(r.GetFileUploadMaxSize(), 4294967295u); }},
        {"upload path", "OXAAdmin_FileUploadPath=%2Fup%2Fhere",
         [](OXARegionPreferences& r) { EXPECT_EQ(Text(r.GetFileUploadPath()), "up/here/"); }},
        {"a parent segment is refused", "OXAAdmin_FileUploadPath=up%2F..%2F..%2Fetc",
         [](OXARegionPreferences& r) { EXPECT_EQ(Text(r.GetFileUploadPath()), "up/here/"); }},
        {"dots inside a name", "OXAAdmin_FileUploadPath=a..b",
         [](OXARegionPreferences& r) { EXPECT_EQ(Text(r.GetFileUploadPath()), "a.b/"); }},
        {"lists",
         "OXAAdmin_FileUploadPatterns=%5C.gif%24%0D%0A%5C.png%24%0D%0A%5C.jpg%24%0D%0A&"
         "OXAAdmin_FileUploadIPs=a%3A10.0.0.*%0Ad%3A10.0.0.1",
         [](OXARegionPreferences& r) {
             // Line breaks of the text area become " ||| " in the stored list. The break after the
             // last pattern adds no empty entry, and the next check shows that a bare line feed
             // separates as well as a carriage return with line feed.
             EXPECT_EQ(Text(r.GetFileUploadPatternList()), "\\.gif$ ||| \\.png$ ||| \\.jpg$");
             EXPECT_EQ(Text(r.GetFileUploadIPList()), "a:10.0.0.* ||| d:10.0.0.1");
         }},
    };
    // Set before the loop to values that would be noticed if a post without these fields reset
    // them.
    region.UseDefaultWebPageList(true);
    region.SetDefaultWebPageList("index.oxa home.oxa");
    for (const SaveCase& each : cases) {
        SCOPED_TRACE(each.name);
        // The ampersand is left out for an empty body, so that case posts nothing but the three
        // naming fields.
        Content(Server(kSettingsChange, form + (each.body.empty() ? "" : "&" + each.body)));
        each.check(region);
        // The form has no fields for the default page list: never cleared.
        EXPECT_TRUE(region.UseDefaultWebPageList());
        EXPECT_EQ(Text(region.GetDefaultWebPageList()), "index.oxa home.oxa");
    }
    // Only the length is compared: one entry for each case, including those where the posted value
    // was refused or unknown, since the form as a whole was still saved.
    EXPECT_EQ(MainLog().size(), std::size(cases) * AdminLine("Changed preferences for region \"/r/\" in domain "
                                                             "\"shop.example\".")
                                                       .size());

    // Posted, the two fields are taken.
    Content(Server(kSettingsChange, form + "&OXAAdmin_UseDefaultWebPageRadioButton=no&"
                                           "OXAAdmin_DefaultWebPageList=a.oxa%0D%0A++b.oxa"));
    EXPECT_FALSE(region.UseDefaultWebPageList());
    // The line break and the two spaces between the names shrink to one space, the form in which
    // the list is stored.
    EXPECT_EQ(Text(region.GetDefaultWebPageList()), "a.oxa b.oxa");
}

TEST_F(OXAAdministrationRegionsTest, APathThatLeavesTheRegionIsRefusedWithAMessage)
{
    ASSERT_TRUE(Shop().AddRegion("/r/"));
    const std::string content =
        Content(Server(kSettingsChange, FormBody({{"OXAAdmin_DmnMgmt_DomainName", "shop.example"},
                                                  {"OXAAdmin_RgnMgmt_RegionPath", "/r/"},
                                                  {"OXAAdmin_RgnMgmt_Function", "Save"},
                                                  {"OXAAdmin_ShowUnprocessedTags", "on"},
                                                  {"OXAAdmin_FileUploadPath", "../<b>"}})));
    // Position zero means the message comes before the page. The path is repeated as typed but
    // encoded, so its "<b>" cannot act as markup.
    EXPECT_EQ(content.find("\r\n<p>The upload folder <b>../&lt;b&gt;</b> was not saved: it must stay within the "
                           "region, so it may not hold a \"..\" segment.</p>\r\n<center>"),
              0u)
        << content;
    // The rest of the form is saved.
    EXPECT_TRUE(Shop().GetRegionPathPreferences("/r/").ShowUnprocessedOXATags());
}

TEST_F(OXAAdministrationRegionsTest, ThePreferencesPageShowsTheStoredSettings)
{
    ASSERT_TRUE(Shop().AddRegion("/r/"));
    OXARegionPreferences& region = Shop().GetRegionPathPreferences("/r/");
    // French is chosen because the page offers only English, which shows that the option is not
    // marked when another language is stored.
    region.SetDefaultLanguage(OXARegionPreferences::kLanguageFrench);
    region.ShowUnprocessedOXATags(true);
    region.UseCustomErrorPage(true);
    region.SetCustomErrorPage("err.oxa");
    // Stored with a slash added, so the page is expected to show "up/". The pattern list likewise
    // goes in with a bare line feed and comes back with a carriage return before it.
    region.SetFileUploadPath("up");
    region.SetFileUploadPatternList("a\nb");
    const std::string content = List("Edit...", "/r/");
    // Listed in the order in which they stand on the page, because the loop below also checks the
    // order. The upload size was not set, and the page shows that as an empty field, not as 0.
    const char* pieces[] = {
        "\r\n<center>\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">\r\n<tr><td><b>"
        "<font size=\"+1\">shop.example/r/<br>&nbsp;&nbsp;:&nbsp;&nbsp;Region Preferences</font></b></td>"
        "\r\n<tr><td>\r\n<form action=\"/serveradmin.oxa?page=LGCHG0\" method=\"post\"><input type=\"hidden\" "
        "name=\"OXAAdmin_DmnMgmt_DomainName\" value=\"shop.example\"><input type=\"hidden\" "
        "name=\"OXAAdmin_RgnMgmt_RegionPath\" value=\"/r/\">",
        // French is stored: the only option is not marked.
        "Display text in <select name=\"OXAAdmin_DefaultLanguage\"><option>English</select>",
        "<input type=\"checkbox\" name=\"OXAAdmin_ShowUnprocessedTags\" checked>",
        "<input type=\"checkbox\" name=\"OXAAdmin_DebugEmbeddedTags\"></td>",
        "name=\"OXAAdmin_UseCustomErrorPageRadioButton\" value=\"no\">Use Default OXA Error Page",
        "name=\"OXAAdmin_UseCustomErrorPageRadioButton\" value=\"yes\" checked>Use <br><input type=\"text\" "
        "name=\"OXAAdmin_CustomErrorPage\" size=\"30\" maxlength=\"30\" value=\"err.oxa\">",
        "name=\"OXAAdmin_MaxFileUploadSize\" size=\"9\" maxlength=\"9\" value=\"\"> kilobytes",
        "name=\"OXAAdmin_FileUploadPath\" size=\"30\" value=\"up/\">",
        "name=\"OXAAdmin_FileUploadPatterns\" wrap=\"off\">a\r\nb</textarea>",
        "name=\"OXAAdmin_FileUploadIPs\" wrap=\"off\"></textarea>",
        "<td align=\"right\"><input type=\"submit\" name=\"OXAAdmin_RgnMgmt_Function\" value=\"Return\"></td>"
        "<td width=\"16\">&nbsp;</td><td align=\"left\"><input type=\"submit\" name=\"OXAAdmin_RgnMgmt_Function\" "
        "value=\"Save\"></td>",
        "\r\n<tr><td><hr></td></tr>\r\n<tr><td>\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" "
        "cellspacing=\"1\">\r\n</table></td></tr>\r\n</table>\r\n</center>",
    };
    // Each search starts where the last piece was found, so a piece that appears too early is
    // reported as missing. When a piece is not found the start stays put, and the remaining pieces
    // are still checked.
    size_t from = 0;
    for (const char* piece : pieces) {
        const size_t at = content.find(piece, from);
        EXPECT_NE(at, std::string::npos) << piece << "\n" << content;
        if (at != std::string::npos)
            from = at;
    }
    // Nothing, such as a message, may stand before the page.
    EXPECT_EQ(content.find(pieces[0]), 0u);
}

TEST_F(OXAAdministrationRegionsTest, FormsThatNameNothingChangeNothing)
{
    ASSERT_TRUE(Shop().AddRegion("/r/"));
    const std::string list = ShopList(Option("/") + Separator() + Option("/r/"));
    // The list's buttons.
    // Without its domain field the server side's list post is the default domain's list, unchanged.
    EXPECT_EQ(Content(Server(kListChange, "OXAAdmin_RgnMgmt_Function=Create...&OXAAdmin_RgnMgmt_NewRegionPath=x")),
              Content(Server(kListPage)));
    EXPECT_EQ(Paths(Default()), "/ ");
    // A domain deleted meanwhile: nothing reaches the default domain.
    List("Create...", "", "x", "Gone Domain");
    EXPECT_EQ(Paths(Default()), "/ ");
    EXPECT_EQ(Content(Server(kSettingsChange, FormBody({{"OXAAdmin_DmnMgmt_DomainName", "Gone Domain"},
                                                        {"OXAAdmin_RgnMgmt_RegionPath", "/"},
                                                        {"OXAAdmin_RgnMgmt_Function", "Save"},
                                                        {"OXAAdmin_ShowUnprocessedTags", "on"}}))),
              ErrorGroup(true));
    // The save for the missing domain posted this box as on, so it would be set here if the
    // request had fallen back to the default domain.
    EXPECT_FALSE(Default().GetRegionPathPreferences("/").ShowUnprocessedOXATags());
    // An empty selection, an unknown button and the separator all bring back the plain list; only
    // a path that names no region, checked last, adds a message.
    EXPECT_EQ(List("Edit...", ""), list);
    EXPECT_EQ(List("Delete...", ""), list);
    EXPECT_EQ(List("Rename...", "/r/", "y"), list);
    EXPECT_EQ(List("Edit...", std::string(50, '-')), list);
    EXPECT_EQ(List("Edit...", "/missing/"),
              "\r\n<p>The region <b>/missing/</b> does not exist in this domain.</p>" + list);

    // The settings form: missing fields give the error group, Return the list,
    // an unknown button nothing, and a region deleted meanwhile is not
    // replaced by "/".
    const std::string named =
        FormBody({{"OXAAdmin_DmnMgmt_DomainName", "shop.example"}, {"OXAAdmin_RgnMgmt_RegionPath", "/r/"}});
    // Here the button's field is missing, and in the next post the domain's.
    EXPECT_EQ(Content(Server(kSettingsChange, named)), ErrorGroup(true));
    EXPECT_EQ(Content(Server(kSettingsChange, "OXAAdmin_RgnMgmt_RegionPath=%2Fr%2F&OXAAdmin_RgnMgmt_Function=Save")),
              ErrorGroup(true));
    EXPECT_EQ(Content(Server(kSettingsChange, named + "&OXAAdmin_RgnMgmt_Function=Return")), list);
    // An unknown button on this form gives an empty page, unlike the region list, which is drawn
    // again.
    EXPECT_EQ(Content(Server(kSettingsChange, named + "&OXAAdmin_RgnMgmt_Function=Revert")), "");
    const std::string stale = FormBody({{"OXAAdmin_DmnMgmt_DomainName", "shop.example"},
                                        {"OXAAdmin_RgnMgmt_RegionPath", "/gone/"},
                                        {"OXAAdmin_RgnMgmt_Function", "Save"},
                                        {"OXAAdmin_ShowUnprocessedTags", "on"}});
    EXPECT_EQ(Content(Server(kSettingsChange, stale)),
              "\r\n<p>The region <b>/gone/</b> does not exist in this domain.</p>" + list);
    // The stale form had this box checked, so saving it to "/" instead would show.
    EXPECT_FALSE(Shop().GetRegionPathPreferences("/").ShowUnprocessedOXATags());
    // The file was not even created: neither the set-up nor any of these posts saved the
    // preferences.
    EXPECT_FALSE(std::filesystem::exists(Primary()));
    EXPECT_EQ(MainLog(), "");
}

TEST_F(OXAAdministrationRegionsTest, TheDomainSideWorksOnTheHostsDomainOnly)
{
    // A posted domain name is ignored on the domain side.
    const std::string content = Content(Domain(kListChange,
                                               FormBody({{"OXAAdmin_DmnMgmt_DomainName", "Default Domain"},
                                                         {"OXAAdmin_RgnMgmt_NewRegionPath", "mine"},
                                                         {"OXAAdmin_RgnMgmt_Function", "Create..."}}),
                                               "www.shop.example"));
    EXPECT_TRUE(Contains(content, "<option>/mine/</option>")) << content;
    EXPECT_EQ(Paths(Shop()), "/ /mine/ ");
    EXPECT_EQ(Paths(Default()), "/ ");
    EXPECT_EQ(MainLog(), AdminLine("Added region \"mine\" in domain \"www.shop.example\"."));
    // Its forms post back to the domain side's own address.
    EXPECT_TRUE(Contains(content, "<form action=\"/domainadmin.oxa?page=LGCHGU\""));
}

TEST_F(OXAAdministrationRegionsTest, TextFromTheRequestOrTheSettingsIsEncoded)
{
    // The path holds an angle bracket, a quote and an opening brace, each of which must come out
    // encoded. The closing brace is expected unchanged.
    ASSERT_TRUE(Shop().AddRegion("/<b>{oxaX}\"/"));
    Shop().GetRegionPathPreferences("/<b>{oxaX}\"/").SetFileUploadPatternList("</textarea><oxaX>");
    std::string content = Content(Server(kListPage, FormBody({{"OXAAdmin_DmnMgmt_DomainName", "shop.example"}})));
    EXPECT_TRUE(Contains(content, "<option>/&lt;b&gt;&#123;oxaX}&quot;/</option>")) << content;
    // Posted with a capital B, the path still finds the region, and the hidden field repeats the
    // posted spelling and not the stored one.
    content = List("Edit...", "/<B>{oxaX}\"/");
    EXPECT_TRUE(Contains(content, "value=\"/&lt;B&gt;&#123;oxaX}&quot;/\">")) << content;
    // The stored text would end the text area early if it were written out as it is.
    EXPECT_TRUE(Contains(content, "&lt;/textarea&gt;&lt;oxaX&gt;</textarea>")) << content;
    EXPECT_FALSE(Contains(content, "<b>{")) << content;
}

TEST_F(OXAAdministrationRegionsTest, AFailedSaveIsLoggedInsteadOfTheChange)
{
    // From here on writing the preferences fails, while changes in memory still work.
    Core().myFailWrites = true;
    // The region is listed although it could not be saved: the change in memory is not taken back.
    EXPECT_TRUE(Contains(List("Create...", "", "kept"), "<option>/kept/</option>"));
    // The failure is the only entry, so the usual "Added region" line must not appear for a change
    // that did not reach the disk.
    EXPECT_EQ(MainLog(), AdminLine("An attempt to save the current preferences to disk has failed."));
}
