/*
 * Sets region values, reads them back through the getters and compares the text the whole
 * preferences tree writes out. Region() adds a path to the default domain before looking it up,
 * and the reference it gives points into the fixture's own tree. Text() and Written() turn both
 * sides into comparable strings, while Read() loads hand-built files for cases the setters cannot
 * produce. GoogleTest builds a new fixture for every test, so values carry over only within one
 * test.
 */
#include "OXARegionPreferences.h"

#include "OXAPreferencesTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class OXARegionPreferencesTest : public ::testing::Test
{
protected:
    // Callers repeat this with the same path, so adding an existing path must keep its items: the
    // custom error page test sets a page through one Region("/") call and reads it through the
    // next. The reference is good only as long as myPreferences lives.
    OXARegionPreferences& Region(const char* path_i)
    {
        OXADomainPreferences& domain = myPreferences.GetDomainPreferences(OXADomainPreferences::kDefaultDomainName);
        domain.AddRegion(path_i);
        return domain.GetRegionPathPreferences(path_i);
    }

    OXAPreferences myPreferences;
};

TEST_F(OXARegionPreferencesTest, AbsentItemsReadAsTheirDefaults)
{
    OXARegionPreferences& region = Region("/");
    EXPECT_FALSE(region.ShowUnprocessedOXATags());
    EXPECT_EQ(16777216u, region.GetDefaultLanguage());
    EXPECT_EQ("", Text(region.GetDefaultWebPageList()));
    EXPECT_FALSE(region.UseDefaultWebPageList());
    EXPECT_EQ("", Text(region.GetCustomErrorPage()));
    EXPECT_FALSE(region.UseCustomErrorPage());
    EXPECT_EQ("", Text(region.GetCustomErrorPageFullScriptName()));
    EXPECT_EQ(0u, region.GetFileUploadMaxSize());
    EXPECT_EQ("", Text(region.GetFileUploadPath()));
    EXPECT_EQ("", Text(region.GetFileUploadPatternList()));
    EXPECT_EQ("", Text(region.GetFileUploadIPList()));
    EXPECT_EQ("", Text(region.GetODBCDatabaseName()));
    EXPECT_EQ("", Text(region.GetODBCUsername()));
    EXPECT_EQ("", Text(region.GetODBCPassword()));
    EXPECT_FALSE(region.UseODBC());
    // The reads above must leave no trace: a getter that stored its default would change the
    // written text. DebugEmbeddedOXATags() is left out because reading it does create an item.
    EXPECT_EQ(kFreshFile, Written(myPreferences));
}

// One row of the setter table. The text in stored is expected twice, from the setter's return
// value and from the getter, so a setter that returned its raw argument would fail.
struct SetterCase {
    const char* name;
    std::function<OXAString(OXARegionPreferences&, const OXAString&)> set;
    std::function<OXAString(const OXARegionPreferences&)> get;
    const char* given;
    const char* stored;
};

TEST_F(OXARegionPreferencesTest, TextSettersStoreAndGiveTheNormalisedText)
{
    typedef OXARegionPreferences R;
    const auto errorPage = [](R& r, const OXAString& t) { return r.SetCustomErrorPage(t); };
    const auto uploadPath = [](R& r, const OXAString& t) { return r.SetFileUploadPath(t); };
    const auto ipList = [](R& r, const OXAString& t) { return r.SetFileUploadIPList(t); };
    const auto patterns = [](R& r, const OXAString& t) { return r.SetFileUploadPatternList(t); };
    const auto pages = [](R& r, const OXAString& t) { return r.SetDefaultWebPageList(t); };
    const auto database = [](R& r, const OXAString& t) { return r.SetODBCDatabaseName(t); };
    const auto username = [](R& r, const OXAString& t) { return r.SetODBCUsername(t); };
    const auto password = [](R& r, const OXAString& t) { return r.SetODBCPassword(t); };
    // Paths and database names lose outer blanks and slashes; an upload path then gets one closing
    // slash, and a run of dots shrinks to one, so "a/../b" becomes "a/./b/". In the IP and pattern
    // lists a line break becomes " ||| ", and an inner empty line stays as an empty entry. In "
    // *.gif\t\r*.jpg" the tab turns into a blank first, hence two blanks before the bars. The page
    // list joins its names with single blanks.
    const SetterCase cases[] = {
        {"error page", errorPage, [](const R& r) { return r.GetCustomErrorPage(); }, " /errors/page.html/ ",
         "errors/page.html"},
        {"error page blank", errorPage, [](const R& r) { return r.GetCustomErrorPage(); }, "   ", ""},
        {"upload path", uploadPath, [](const R& r) { return r.GetFileUploadPath(); }, " /uploads ", "uploads/"},
        {"upload path climbing", uploadPath, [](const R& r) { return r.GetFileUploadPath(); }, "a/../b", "a/./b/"},
        {"upload path of dots", uploadPath, [](const R& r) { return r.GetFileUploadPath(); }, "//..../x/...../",
         "./x/./"},
        {"upload path of three dots", uploadPath, [](const R& r) { return r.GetFileUploadPath(); }, "a/.../b/",
         "a/./b/"},
        {"upload path blank", uploadPath, [](const R& r) { return r.GetFileUploadPath(); }, "  ", ""},
        {"upload path of slashes", uploadPath, [](const R& r) { return r.GetFileUploadPath(); }, "///", ""},
        {"ip list", ipList, [](const R& r) { return r.GetFileUploadIPList(); }, "\r\n10.0.0.1\r\n+10.*\r\n-*\r\n\n",
         "10.0.0.1 ||| +10.* ||| -*"},
        {"ip list blank line", ipList, [](const R& r) { return r.GetFileUploadIPList(); }, "a\r\n\r\nb",
         "a |||  ||| b"},
        {"pattern list", patterns, [](const R& r) { return r.GetFileUploadPatternList(); }, " *.gif\t\r*.jpg\n*.png ",
         "*.gif  ||| *.jpg ||| *.png"},
        {"page list", pages, [](const R& r) { return r.GetDefaultWebPageList(); }, "\tindex.html \r\n  default.oxa\n",
         "index.html default.oxa"},
        {"database", database, [](const R& r) { return r.GetODBCDatabaseName(); }, " /shop.db/ ", "shop.db"},
        {"username", username, [](const R& r) { return r.GetODBCUsername(); }, " keeper ", "keeper"},
        {"password", password, [](const R& r) { return r.GetODBCPassword(); }, " /se cret/ ", "se cret"},
    };
    for (const SetterCase& c : cases) {
        // The rows share one region, so each overwrites what an earlier one stored. The blank rows
        // rely on this: "" must replace "errors/page.html", not leave it standing.
        OXARegionPreferences& region = Region("/");
        EXPECT_EQ(c.stored, Text(c.set(region, c.given))) << c.name;
        EXPECT_EQ(c.stored, Text(c.get(region))) << c.name;
    }
}

TEST_F(OXARegionPreferencesTest, NoStoredUploadPathHoldsTwoDotsInARow)
{
    OXARegionPreferences& region = Region("/");
    // A single pass replacing ".." by "." would turn "..." into ".." again, so runs of three to
    // five dots are tried. The last input has blanks between its dots, which must not vanish and
    // bring the dots together.
    for (const char* given : {"..", "...", "....", "a/..../b", "../../etc", "x/.../..../.....", ". ./.. ."}) {
        const std::string stored = Text(region.SetFileUploadPath(given));
        EXPECT_EQ(std::string::npos, stored.find("..")) << given << " gave " << stored;
    }
}

TEST_F(OXARegionPreferencesTest, TheODBCPasswordIsStoredEncipheredAndOldPlainOnesStillRead)
{
    OXARegionPreferences& region = Region("/shop/");
    region.SetODBCPassword("s3cret");
    const std::string file = Written(myPreferences);
    EXPECT_EQ(std::string::npos, file.find("s3cret"));
    EXPECT_NE(std::string::npos, file.find("\t\t\t\t\tODBCPassword=\""));
    EXPECT_EQ("s3cret", Text(region.GetODBCPassword()));

    OXAPreferences older;
    std::string oldFile = kFreshFile;
    // Goes in before the first closing region tag, which belongs to "/", the path looked up below.
    // A value that was stored as plain text must come back as it stands.
    oldFile.insert(oldFile.find("\t\t\t\t</region>"), "\t\t\t\t\tODBCPassword=\"plain old\"\n");
    ASSERT_TRUE(Read(older, oldFile));
    EXPECT_EQ("plain old",
              Text(older.GetDomainPreferences("Default Domain").GetRegionPathPreferences("/").GetODBCPassword()));

    // Clearing must read back as empty, not as the earlier password.
    region.SetODBCPassword("");
    EXPECT_EQ("", Text(region.GetODBCPassword()));
}

TEST_F(OXARegionPreferencesTest, SwitchesAndNumbersAreStoredAsText)
{
    OXARegionPreferences& region = Region("/shop/");
    region.ShowUnprocessedOXATags(true);
    region.UseDefaultWebPageList(true);
    region.UseCustomErrorPage(true);
    region.UseODBC(true);
    region.SetDefaultLanguage(OXARegionPreferences::kLanguageFrench);
    // Above 2147483647, so a detour through a signed 32-bit number would show.
    region.SetFileUploadMaxSize(4000000000u);
    EXPECT_TRUE(region.ShowUnprocessedOXATags());
    EXPECT_TRUE(region.UseDefaultWebPageList());
    EXPECT_TRUE(region.UseCustomErrorPage());
    EXPECT_TRUE(region.UseODBC());
    EXPECT_EQ(33554432u, region.GetDefaultLanguage());
    EXPECT_EQ(4000000000u, region.GetFileUploadMaxSize());
    const std::string file = Written(myPreferences);
    // Compares the region from tag to tag, so an additional item or another order fails too. The
    // language is written as its number, which ties the constant's value to the file format.
    EXPECT_NE(std::string::npos, file.find("\t\t\t\t<region path=\"/shop/\">\n"
                                           "\t\t\t\t\tshowUnprocessedTags=\"yes\"\n"
                                           "\t\t\t\t\tuseDefaultWebPageList=\"yes\"\n"
                                           "\t\t\t\t\tuseCustomErrorPage=\"yes\"\n"
                                           "\t\t\t\t\tuseODBC=\"yes\"\n"
                                           "\t\t\t\t\tdefaultLanguage=\"33554432\"\n"
                                           "\t\t\t\t\tfileUploadMaxSize=\"4000000000\"\n"
                                           "\t\t\t\t</region>\n"))
        << file;
}

TEST_F(OXARegionPreferencesTest, TheCustomErrorPageIsNamedBelowTheRegionPath)
{
    OXARegionPreferences& region = Region("/shop/");
    EXPECT_EQ("", Text(region.GetCustomErrorPageFullScriptName()));
    region.SetCustomErrorPage(" /errors/page.html/ ");
    // The region path ends in a slash and the stored page has lost its leading one, so the joined
    // name has exactly one between them. Without a page the result is empty, not the bare
    // "/shop/".
    EXPECT_EQ("/shop/errors/page.html", Text(region.GetCustomErrorPageFullScriptName()));
    Region("/").SetCustomErrorPage("oops.html");
    EXPECT_EQ("/oops.html", Text(Region("/").GetCustomErrorPageFullScriptName()));
}

TEST_F(OXARegionPreferencesTest, DebuggingIsCreatedByReadingAndShowingOnlyChangesAnExistingItem)
{
    std::string file = kFreshFile;
    file.insert(file.find("\t\t\t</regions>"), "\t\t\t\t<region path=\"/bare/\">\n\t\t\t\t\tuseODBC=\"no\"\n"
                                               "\t\t\t\t</region>\n");
    ASSERT_TRUE(Read(myPreferences, file));
    OXARegionPreferences& bare =
        myPreferences.GetDomainPreferences("Default Domain").GetRegionPathPreferences("/bare/");
    ASSERT_EQ("/bare/", Text(bare.GetRegionPath()));
    // The region was read from a file without this item, so the setter does nothing and reports
    // nothing. On a region made through Region() the same call does take effect, as the switches
    // test shows.
    bare.ShowUnprocessedOXATags(true);
    EXPECT_FALSE(bare.ShowUnprocessedOXATags());
    EXPECT_EQ(file, Written(myPreferences));

    // This read adds debugEmbeddedTags="no" behind the existing item, so the comparison with the
    // unchanged file has to come before it.
    EXPECT_FALSE(bare.DebugEmbeddedOXATags());
    EXPECT_NE(std::string::npos,
              Written(myPreferences).find("\t\t\t\t\tuseODBC=\"no\"\n\t\t\t\t\tdebugEmbeddedTags=\"no\"\n"));
    bare.DebugEmbeddedOXATags(true);
    EXPECT_TRUE(bare.DebugEmbeddedOXATags());
}

TEST_F(OXARegionPreferencesTest, TheDatabaseFolderStaysInMemory)
{
    OXARegionPreferences& region = Region("/shop/");
    EXPECT_EQ("", Text(region.GetRegionDatabasePath()));
    // Kept exactly as given, outer slashes included, unlike the upload path, and never written to
    // the file.
    region.SetRegionDatabasePath("/data/shop/Databases/");
    EXPECT_EQ("/data/shop/Databases/", Text(region.GetRegionDatabasePath()));
    EXPECT_EQ(std::string::npos, Written(myPreferences).find("Databases"));
}

} // namespace
