/*
 * Exercises the regions of one domain: adding, finding, removing, duplicating and reading them
 * from a file. Adding brings a path into the form "/x/", while look-ups and removal take the path
 * as given and ignore only its case. The container answers null when it has no match, and the
 * domain above it then supplies the region "/". The tests therefore work on both levels and check
 * the written file for side effects.
 */
#include "OXARegionPreferencesContainer.h"

#include "OXAPreferencesTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class OXARegionPreferencesContainerTest : public ::testing::Test
{
protected:
    // The domain is looked up on each call, so no test depends on a reference taken before the
    // tree was read or changed.
    OXADomainPreferences& Domain()
    {
        return myPreferences.GetDomainPreferences(OXADomainPreferences::kDefaultDomainName);
    }
    OXARegionPreferencesContainer& Regions() { return Domain().GetRegionPreferencesContainer(); }

    // Copies the tokenized list into a vector so that a whole list can be compared at once, order
    // included.
    std::vector<std::string> Paths()
    {
        const OXATokenizedString list = Regions().GetRegionPathsList();
        std::vector<std::string> paths;
        for (OXAUInt32 i = 0; i < list.GetTokenCount(); ++i)
            paths.push_back(Text(list[i]));
        return paths;
    }

    // GoogleTest builds a new fixture for each test, so every test starts with a fresh tree.
    OXAPreferences myPreferences;
};

TEST_F(OXARegionPreferencesContainerTest, AddRegionNormalisesThePath)
{
    // Outer white space is cut off and missing outer slashes are added, but the letter case stays.
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {
        {"shop", "/shop/"}, {" \t/a/b\r\n", "/a/b/"}, {"x/", "/x/"}, {"/y", "/y/"}, {"Mixed/Case", "/Mixed/Case/"}};
    for (const auto& c : cases) {
        bool added = false;
        OXARegionPreferences* region = Regions().AddRegion(c.given, added);
        ASSERT_NE(nullptr, region) << c.given;
        EXPECT_TRUE(added) << c.given;
        EXPECT_EQ(c.stored, Text(region->GetRegionPath()));
    }
    // The list is sorted by character code and not by time of adding: capitals come before small
    // letters, so "/Mixed/Case/" precedes "/a/b/".
    EXPECT_EQ((std::vector<std::string>{"/", "/Mixed/Case/", "/a/b/", "/shop/", "/x/", "/y/"}), Paths());
}

TEST_F(OXARegionPreferencesContainerTest, AddRegionFindsExistingRegionsIgnoringCase)
{
    bool added = false;
    OXARegionPreferences* shop = Regions().AddRegion("shop", added);
    ASSERT_TRUE(added);
    EXPECT_EQ(shop, Regions().AddRegion("/SHOP/", added));
    EXPECT_FALSE(added);
    // A blank or empty path means the root region, which already exists, so nothing is added and
    // the result is not null.
    EXPECT_EQ(&Domain().GetRegionPathPreferences("/"), Regions().AddRegion("  ", added));
    EXPECT_FALSE(added);
    EXPECT_EQ(&Domain().GetRegionPathPreferences("/"), Regions().AddRegion("", added));
    EXPECT_FALSE(Domain().AddRegion("/Shop"));
}

TEST_F(OXARegionPreferencesContainerTest, AddRegionRefusesClimbingEmptyAndTabbedSegments)
{
    const std::string before = Written(myPreferences);
    // A tab is refused only inside the path; at the ends it would be trimmed. "//" is refused as
    // an empty segment, although an empty path stands for "/".
    for (const char* path : {"/a/../b/", "/a//b/", "a/..", "..", "//", "/a/\tb/"}) {
        // Starting with true proves that a refusal clears the flag and does not just leave it
        // alone.
        bool added = true;
        EXPECT_EQ(nullptr, Regions().AddRegion(path, added)) << path;
        EXPECT_FALSE(added) << path;
        EXPECT_FALSE(Domain().AddRegion(path)) << path;
    }
    EXPECT_EQ(before, Written(myPreferences));
}

TEST_F(OXARegionPreferencesContainerTest, LookupsByPathAreExactIgnoringCase)
{
    ASSERT_TRUE(Domain().AddRegion("/shop/"));
    // The path is not normalised here, so a caller must pass both outer slashes.
    EXPECT_EQ(nullptr, Regions().GetRegionPathPreferences("shop"));
    EXPECT_EQ(nullptr, Regions().GetRegionPathPreferences("/shop"));
    ASSERT_NE(nullptr, Regions().GetRegionPathPreferences("/SHOP/"));
    // The same miss that gives null in the container gives the root region through the domain.
    EXPECT_EQ("/", Text(Domain().GetRegionPathPreferences("shop").GetRegionPath()));
    EXPECT_EQ("/shop/", Text(Domain().GetRegionPathPreferences("/Shop/").GetRegionPath()));
}

TEST_F(OXARegionPreferencesContainerTest, ScriptNamesGoToTheLongestMatchingPath)
{
    ASSERT_TRUE(Domain().AddRegion("/a/"));
    ASSERT_TRUE(Domain().AddRegion("/a/b/"));
    ASSERT_TRUE(Domain().AddRegion("/shop/"));
    // "/a/b/" wins over "/a/" for "/A/B/page.html". "/a" itself goes to the root, because the
    // stored path ends in a slash that the name lacks; for the same reason "/a/b" reaches only
    // "/a/".
    const struct {
        const char* scriptName;
        const char* region;
    } cases[] = {
        {"/A/B/page.html", "/a/b/"}, {"/a/x.html", "/a/"},  {"/ab.html", "/"}, {"/a", "/"},     {"/shop/", "/shop/"},
        {"/shopping/x", "/"},        {"/SHOP/x", "/shop/"}, {"", "/"},         {"/a/b", "/a/"}, {"/index.html", "/"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.region, Text(Domain().GetRegionalPreferencesForScriptName(c.scriptName).GetRegionPath()))
            << c.scriptName;
    // The container does not offer the root region as a match; that choice is made by the domain.
    EXPECT_EQ(nullptr, Regions().FindMatchingRegion("/index.html"));
}

// A path read from a hand-written file may lack its final "/": it still
// matches whole segments only.
TEST_F(OXARegionPreferencesContainerTest, PathsReadWithoutTheFinalSlashMatchWholeSegments)
{
    // AddRegion would append the slash, so the only way to get such a path is to put it into the
    // file text.
    std::string file = kFreshFile;
    file.insert(file.find("\t\t\t</regions>"), "\t\t\t\t<region path=\"/a\">\n\t\t\t\t\tuseODBC=\"yes\"\n"
                                               "\t\t\t\t</region>\n");
    ASSERT_TRUE(Read(myPreferences, file));
    EXPECT_EQ("/a", Text(Domain().GetRegionalPreferencesForScriptName("/a/x").GetRegionPath()));
    // Here the bare name does match, unlike "/a" against a stored "/a/" in the test above.
    EXPECT_EQ("/a", Text(Domain().GetRegionalPreferencesForScriptName("/A").GetRegionPath()));
    EXPECT_EQ("/", Text(Domain().GetRegionalPreferencesForScriptName("/ab").GetRegionPath()));
}

TEST_F(OXARegionPreferencesContainerTest, RemovingARegionDeletesItAndKeepsTheDefault)
{
    ASSERT_TRUE(Domain().AddRegion("/shop/"));
    // The module gives the region content of its own, and the comparison with the fresh file shows
    // that this goes away too.
    Domain().GetRegionPathPreferences("/shop/").GetModulePreferences("m").Enable(false);
    EXPECT_FALSE(Domain().RemoveRegion("shop"));
    EXPECT_TRUE(Domain().RemoveRegion("/SHOP/"));
    EXPECT_FALSE(Domain().RemoveRegion("/shop/"));
    EXPECT_FALSE(Domain().RemoveRegion("/"));
    EXPECT_EQ(kFreshFile, Written(myPreferences));
    EXPECT_EQ(std::vector<std::string>{"/"}, Paths());
}

TEST_F(OXARegionPreferencesContainerTest, DuplicatedRegionsAreIndependentCopiesUnderTheirOwnPath)
{
    ASSERT_TRUE(Domain().AddRegion("/a/"));
    OXARegionPreferences& a = Domain().GetRegionPathPreferences("/a/");
    a.SetCustomErrorPage("e.html");
    a.GetModulePreferences("m").GetPrivatePreferencesContainer()->AddItem("key", "")->SetValue("one");
    // This path is not copied: the duplicate answers an empty one below.
    a.SetRegionDatabasePath("/db/a/");

    // The target path is normalised as in AddRegion, so "b" becomes "/b/".
    EXPECT_TRUE(Domain().DuplicateRegion("/a/", "b"));
    OXARegionPreferences& b = Domain().GetRegionPathPreferences("/b/");
    ASSERT_NE(&a, &b);
    EXPECT_EQ("/b/", Text(b.GetRegionPath()));
    EXPECT_EQ("/b/e.html", Text(b.GetCustomErrorPageFullScriptName()));
    EXPECT_EQ("", Text(b.GetRegionDatabasePath()));
    const std::string file = Written(myPreferences);
    const std::string aBlock = file.substr(file.find("<region path=\"/a/\">"));
    const std::string bBlock = file.substr(file.find("<region path=\"/b/\">"));
    // Compares from the end of the opening line up to the closing tag, which leaves out the path,
    // the one part that has to differ.
    EXPECT_EQ(aBlock.substr(aBlock.find('\n'), aBlock.find("</region>") - aBlock.find('\n')),
              bBlock.substr(bBlock.find('\n'), bBlock.find("</region>") - bBlock.find('\n')));

    // Changing the copy, in a direct setting and in a nested module item, must leave the source as
    // it was; shared containers would show here.
    b.SetCustomErrorPage("other.html");
    b.GetModulePreferences("m")
        .GetPrivatePreferencesContainer()
        ->FindItem(OXAStringID("KEY", kOXAIgnoreCase))
        ->SetValue("two");
    EXPECT_EQ("e.html", Text(a.GetCustomErrorPage()));
    OXAString value;
    a.GetModulePreferences("m")
        .GetPrivatePreferencesContainer()
        ->FindItem(OXAStringID("key", kOXAIgnoreCase))
        ->GetValue(value);
    EXPECT_EQ("one", Text(value));

    // Onto an existing region: copied, but not added.
    ASSERT_TRUE(Domain().AddRegion("/c/"));
    // The result tells whether a region was added, so false does not mean that nothing was copied.
    EXPECT_FALSE(Domain().DuplicateRegion("/a/", "/c/"));
    EXPECT_EQ("e.html", Text(Domain().GetRegionPathPreferences("/c/").GetCustomErrorPage()));
    // A missing source and a refused target path also give false, and the list below shows that
    // neither left a region behind.
    EXPECT_FALSE(Domain().DuplicateRegion("/missing/", "/d/"));
    EXPECT_FALSE(Domain().DuplicateRegion("/a/", "/x/../y/"));
    EXPECT_EQ((std::vector<std::string>{"/", "/a/", "/b/", "/c/"}), Paths());
}

// The reader makes plain containers; they become regions where they stand,
// and regions already in memory stay the same objects.
TEST_F(OXARegionPreferencesContainerTest, RegionsReadFromTheFileKeepTheirPlaceAndTheObjectsInMemory)
{
    ASSERT_TRUE(Domain().AddRegion("/kept/"));
    OXARegionPreferences* kept = &Domain().GetRegionPathPreferences("/kept/");
    // The file text below has no such setting, so finding it after the read proves that the object
    // was updated and not rebuilt.
    kept->SetRegionDatabasePath("/db/kept/");

    const std::string regions = "\t\t\t<regions>\n"
                                "\t\t\t\t<region path=\"/\">\n"
                                "\t\t\t\t\tshowUnprocessedTags=\"no\"\n"
                                "\t\t\t\t</region>\n"
                                "\t\t\t\t<region path=\"/new/\">\n"
                                "\t\t\t\t\tcustomErrorPage=\"e.html\"\n"
                                "\t\t\t\t\t<module name=\"m\">\n"
                                "\t\t\t\t\t\tenabled=\"no\"\n"
                                "\t\t\t\t\t</module>\n"
                                "\t\t\t\t</region>\n"
                                "\t\t\t\t<notARegion>\n"
                                "\t\t\t\t\tx=\"1\"\n"
                                "\t\t\t\t</notARegion>\n"
                                "\t\t\t\t<region path=\"/kept/\">\n"
                                "\t\t\t\t\tuseODBC=\"yes\"\n"
                                "\t\t\t\t</region>\n"
                                "\t\t\t\t<region path=\"/later/\">\n"
                                "\t\t\t\t\tuseODBC=\"yes\"\n"
                                "\t\t\t\t</region>\n"
                                "\t\t\t</regions>\n";
    std::string file = kFreshFile;
    const size_t start = file.find("\t\t\t<regions>");
    // sizeof counts the closing zero byte, so 1 is taken off to land just behind the closing line.
    const size_t end = file.find("\t\t\t</regions>\n") + sizeof "\t\t\t</regions>\n" - 1;
    file.replace(start, end - start, regions);
    ASSERT_TRUE(Read(myPreferences, file));

    EXPECT_EQ(kept, &Domain().GetRegionPathPreferences("/kept/"));
    EXPECT_EQ("/db/kept/", Text(kept->GetRegionDatabasePath()));
    EXPECT_TRUE(kept->UseODBC());
    OXARegionPreferences& fresh = Domain().GetRegionalPreferencesForScriptName("/new/page.html");
    EXPECT_EQ("/new/e.html", Text(fresh.GetCustomErrorPageFullScriptName()));
    EXPECT_FALSE(fresh.GetModulePreferences("M").IsEnabled());
    EXPECT_EQ((std::vector<std::string>{"/", "/kept/", "/later/", "/new/"}), Paths());

    // Later additions go behind what was read.
    ASSERT_TRUE(Domain().AddRegion("/last/"));
    const std::string written = Written(myPreferences);
    // "/kept/" comes before "/new/" although the file lists it later, as it was already in memory.
    // The unknown container keeps its place between "/new/" and "/later/".
    const std::vector<std::string> order = {"path=\"/\"",   "path=\"/kept/\"",  "path=\"/new/\"",
                                            "<notARegion>", "path=\"/later/\"", "path=\"/last/\""};
    // Each search starts at the previous hit, so a block that stands too early is not found and
    // the test fails.
    size_t at = 0;
    for (const std::string& block : order) {
        const size_t found = written.find(block, at);
        ASSERT_NE(std::string::npos, found) << block << "\n" << written;
        at = found;
    }
}

TEST_F(OXARegionPreferencesContainerTest, FolderPathsKeepTheRegionsOwnLetterCase)
{
    ASSERT_TRUE(Domain().AddRegion("/Shop/Winter/"));
    // A known region answers with its stored spelling, an unknown path with the given one.
    // Climbing segments are dropped, not resolved: "/a/../b/" becomes "/a/b/" and not "/b/".
    const struct {
        const char* given;
        const char* folder;
    } cases[] = {{"/shop/WINTER/", "/Shop/Winter/"},
                 {"/Shop/Winter/", "/Shop/Winter/"},
                 {"/Other/", "/Other/"},
                 {"/a/../b/", "/a/b/"},
                 {"/../x", "/x"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.folder, Text(Regions().GetFileSystemSpecificPathAssociatedWithRegionPath(c.given))) << c.given;
}

} // namespace
