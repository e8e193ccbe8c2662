// <oxaBannerAd mode="admin"> through pages in the module test host, posted as
// a browser posts its forms: the gate and the refusal of another site's
// changes, a new ad and its defaults, the date checks, the update, the
// record form's differences, the search with quotes and the round trip of
// export and import. The browser's own paths are the skeleton's tests.
#include "OXAModuleTestFixture.h"

#include <fstream>

namespace {

typedef OXAModuleTestRequest::Fields Fields;

const char kPage[] = "/ads/admin.oxa";
const char kTag[] = "<oxaBannerAd mode=\"admin\">";

// Posts each action to one administration page and then reads the table by SQL, so a test compares
// what was stored and not only what the page reports.
class BannerAdAdminTest : public OXAModuleTest
{
protected:
    void SetUp() override
    {
        OXAModuleTest::SetUp();
        SetDomainAdministrator();
        // The page itself must report an empty table before a test starts; a failed ASSERT here
        // keeps the test body from running, so the later counts and .at(0) reads start from
        // nothing.
        ASSERT_TRUE(Holds(Post("Search", {}).body, "There are no records"));
    }

    OXAModuleTestPage Post(const std::string& action_i, const Fields& fields_i, bool credentials_i = true,
                           const Fields& headers_i = {})
    {
        // The headers go on the host's request before PostAdministration sends it; the refusal
        // test passes an Origin this way.
        for (const auto& header : headers_i)
            myHost.Request().AddHeader(header.first, header.second);
        return PostAdministration(kTag, kPage, fields_i, "oxaBannerAd_Action", action_i, credentials_i);
    }
    std::string Count() { return Query("SELECT count(*) FROM __OXADB__Banner_Ads__").at(0); }
    std::string Add(const std::string& name_i, const std::string& client_i = "Acme")
    {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. The
        // highest ID is taken as that of the ad just added.
        const OXAModuleTestPage page = Post("Submit Record", {{"Ad Name", name_i}, {"Client", client_i}});
        EXPECT_TRUE(Holds(page.body, "Record successfully added.")) << page.body;
        return Query("SELECT max(OXAIDFIELD) FROM __OXADB__Banner_Ads__").at(0);
    }
};

TEST_F(BannerAdAdminTest, ANewAdIsActiveAndNextInBothRotations)
{
    EXPECT_TRUE(Holds(Post("Submit Record", {}).body, "Record successfully added."));
    // Query gives one text per row with the columns joined by "|". An empty form leaves the texts
    // empty and the counts and dates at 0, while Active, Next and Next_All become 1.
    EXPECT_EQ((std::vector<std::string>{"||1||0|0|0|0||0|0|1|1"}),
              Query("SELECT \"Group\", Client, Active, Sales_Method, Projected_Hits, Projected_Clicks, Start_Date, "
                    "End_Date, HTML_Code, Impressions, Click_Thrus, Next, Next_All FROM __OXADB__Banner_Ads__"));
}

TEST_F(BannerAdAdminTest, ABadDateStoresNothingAndAGoodOneIsADayNumber)
{
    // Day 30 does not exist in February of any year, so the whole record has to be refused, not
    // just its date.
    const OXAModuleTestPage bad = Post("Submit Record", {{"oxaBannerAd_StartMonth", "2"},
                                                          {"oxaBannerAd_StartDay", "30"},
                                                          {"oxaBannerAd_StartYear", "2004"}});
    EXPECT_TRUE(Holds(bad.body, "The specified numeric day was invalid.")) << bad.body;
    EXPECT_EQ("0", Count());
    // The end date is checked after the start date.
    EXPECT_TRUE(Holds(Post("Submit Record", {{"oxaBannerAd_EndDay", "5"}, {"oxaBannerAd_EndYear", "2004"}}).body,
                      "The specified date was incomplete."));
    EXPECT_EQ("0", Count());
    // Day 29 takes the accepting path where day 30 did not. Both earlier posts stored nothing, so
    // row 0 is this ad.
    Post("Submit Record", {{"oxaBannerAd_StartMonth", "2"}, {"oxaBannerAd_StartDay", "29"},
                           {"oxaBannerAd_StartYear", "2003"}});
    EXPECT_EQ("2452699", Query("SELECT Start_Date FROM __OXADB__Banner_Ads__").at(0));
}

TEST_F(BannerAdAdminTest, SaveSetsActiveUnlessFalseAndTheFormFollowsTheSalesMethod)
{
    const std::string id = Add("Spring");
    const struct
    {
        const char* active;
        const char* stored;
    } cases[] = {{"FALSE", "0"}, {"no", "1"}, {"false", "0"}, {"", "1"}};
    // A new ad starts with Active 1 and the cases store 0, 1, 0, 1, so every Save has to change
    // the value; one that left the field alone would fail. Only "false", in either letter case,
    // clears it; "no" and an empty text set it.
    for (const auto& c : cases) {
        Post("Save", {{"oxaBannerAd_RecordID", id}, {"Ad Name", "Spring"}, {"Active", c.active},
                      {"Sales Method", "CT"}, {"Projected Hits", "70"}, {"Projected Clicks", "9.9"}});
        // 9.9 clicks are stored as 9: the fraction is cut off, not rounded up to 10.
        EXPECT_EQ(std::string(c.stored) + "|CT|70|9", Query("SELECT Active, Sales_Method, Projected_Hits, "
                                                             "Projected_Clicks FROM __OXADB__Banner_Ads__").at(0))
            << c.active;
    }
    // With the sales method "CT" the form lets the clicks be edited and carries the hits as a
    // hidden field, so that posting the form back still sends the 70.
    const std::string page = Post("View", {{"oxaBannerAd_RecordID", id}}).body;
    EXPECT_TRUE(Holds(page, "<input type=\"text\" name=\"Projected Clicks\" size=\"30\" value=\"9\">")) << page;
    EXPECT_TRUE(Holds(page, "<input type=\"hidden\" name=\"Projected Hits\" value=\"70\">")) << page;
    EXPECT_TRUE(Holds(page, "name=\"Sales Method\" value=\"CT\" checked"));
}

TEST_F(BannerAdAdminTest, StoredTextsShowAsTextAndAQuotedNameFindsOnlyItself)
{
    Add("<script>x</script>", "<oxaStop>");
    const std::string quoted = Add("Bob's ad", "Bob's");
    // This name is what remains of "Bob's ad" when it is cut at the quote, so a search that
    // mishandled the quote could find this ad instead.
    Add("Bob", "Bob");
    // Both the single record and the result list have to show the stored markup as escaped text. A
    // raw <oxaStop> in the page would mean that a stored client name reached it as a tag.
    for (const char* action : {"First", "Search Now"}) {
        const std::string page = Post(action, {}).body;
        EXPECT_FALSE(Holds(page, "<script>")) << action;
        EXPECT_FALSE(Holds(page, "<oxaStop>")) << action;
        EXPECT_TRUE(Holds(page, "&lt;script&gt;")) << action;
    }
    // A field whose name holds a blank is posted by the search form as the table names it.
    const std::string form = Post("Search", {}).body;
    // The search form says "Ad_Name" where the posts that add a record say "Ad Name"; the search
    // below has to use the form's spelling.
    EXPECT_TRUE(Holds(form, "name=\"Ad_Name\"")) << form;
    for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>>{{"Client", "Bob's"},
                                                                                        {"Ad_Name", "Bob's ad"}}) {
        const std::string found = Post("Search Now", {{field, value}}).body;
        EXPECT_TRUE(Holds(found, "name=\"oxaBannerAd_RecordID\" value=\"" + quoted + "\"")) << field << found;
        size_t rows = 0;
        // Counts the record ID fields, one for each ad found. Stepping on by one after a match
        // keeps find from returning the same place forever.
        for (size_t at = 0; (at = found.find("name=\"oxaBannerAd_RecordID\"", at)) != std::string::npos; ++at)
            ++rows;
        EXPECT_EQ(1u, rows) << field;
    }
}

TEST_F(BannerAdAdminTest, ExportThenImportIntoAnEmptiedTableKeepsEveryField)
{
    Add("One", "Acme");
    // The second ad fills what the first leaves at its default: a sales method, markup with double
    // quotes, an end date and a count.
    Post("Submit Record", {{"Ad Name", "Two"}, {"Sales Method", "CT"}, {"HTML Code", "<a href=\"/x\">x</a>"},
                           {"oxaBannerAd_EndMonth", "12"}, {"oxaBannerAd_EndDay", "31"},
                           {"oxaBannerAd_EndYear", "2030"}, {"Impressions", "5"}});
    // The record ID is left out of the comparison, and the rows are ordered by name, so the result
    // does not hang on the IDs that imported ads receive.
    const std::string columns = "\"Group\", Client, Ad_Name, Active, Sales_Method, Projected_Hits, Projected_Clicks, "
                                "Start_Date, End_Date, HTML_Code, Impressions, Click_Thrus, Next, Next_All";
    const std::vector<std::string> before = Query("SELECT " + columns + " FROM __OXADB__Banner_Ads__ ORDER BY Ad_Name");
    // The blanks around the file name have to be dropped: the next check looks for plain "ads.txt"
    // in the folder of the page.
    EXPECT_TRUE(Holds(Post("Export Now", {{"oxaBannerAd_ExportFilename", " ads.txt "}}).body, "Record Search ("));
    EXPECT_TRUE(std::ifstream(myHost.WebRoot() + "/ads/ads.txt").good());
    // Without this the comparison at the end could be met by the rows that were there before the
    // import.
    Post("DeleteAllRecords", {{"oxaBannerAd_Confirmation", "Yes"}});
    EXPECT_EQ("0", Count());
    Post("Import Now", {{"oxaBannerAd_ImportFilename", "ads.txt"}});
    EXPECT_EQ(before, Query("SELECT " + columns + " FROM __OXADB__Banner_Ads__ ORDER BY Ad_Name"));
}

TEST_F(BannerAdAdminTest, AnImportCountsTheLinesItRefusesAndKeepsTheOthers)
{
    Add("Kept");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the import is posted. Its second line names the columns with their types and four ads
    // follow: "many" and "1x" are no integers, so two are refused.
    std::ofstream(myHost.WebRoot() + "/ads/some.txt")
        << "!Generated by OXA!\r\n(T,50)Ad Name\t(B)Active\t(I)Impressions\r\nFirst\\tline\tT\t5\r\n"
        << "Clash\tT\tmany\r\nLast\tF\t\r\nAgain\tF\t1x\r\n";
    const OXAModuleTestPage page = Post("Import Now", {{"oxaBannerAd_ImportFilename", "some.txt"}});
    EXPECT_TRUE(Holds(page.body, "2 lines of the import file were refused; the other ads were imported.")) << page.body;
    // The backslash and "t" in the file become a real tab in the name, an empty count becomes 0,
    // and the ad already in the table stays.
    EXPECT_EQ((std::vector<std::string>{"Kept|1|0", "First\tline|1|5", "Last|0|0"}),
              Query("SELECT Ad_Name, Active, Impressions FROM __OXADB__Banner_Ads__ ORDER BY OXAIDFIELD"));
}

TEST_F(BannerAdAdminTest, RefusedRequestsChangeNothing)
{
    Add("Kept");
    const struct
    {
        const char* action;
        Fields fields;
        bool credentials;
        Fields headers;
        // Null where no particular text is expected; the other checks of the loop still apply.
        const char* shown;
    } cases[] = {
        {"DeleteAllRecords", {{"oxaBannerAd_Confirmation", "Yes"}}, false, {}, nullptr},
        {"Submit Record", {}, false, {}, nullptr},
        {"DeleteAllRecords", {{"oxaBannerAd_Confirmation", "Yes"}}, true, {{"Origin", "http://evil.test"}},
         "The change was posted from another site and was not made."},
        {"Export Now", {{"oxaBannerAd_ExportFilename", "../ads.txt"}}, true, {}, nullptr},
        {"Export Now", {{"oxaBannerAd_ExportFilename", "sub/ads.txt"}}, true, {}, nullptr},
        {"Export Now", {{"oxaBannerAd_ExportFilename", " \t "}}, true, {},
         "The database system was unable to export records due to an empty export filename."},
        {"Import Now", {}, true, {}, "The database system was unable to find the filename to be used when importing"},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = Post(c.action, c.fields, c.credentials, c.headers);
        SCOPED_TRACE(c.action);
        if (!c.credentials) {
            EXPECT_EQ(401, page.status);
        }
        if (c.shown) {
            EXPECT_TRUE(Holds(page.body, c.shown)) << page.body;
        }
        // A successful export answers with this heading, so its absence shows that no export went
        // through.
        EXPECT_FALSE(Holds(page.body, "Record Search ("));
        // One ad is right for both directions: a deletion would leave 0 and an added record 2.
        EXPECT_EQ("1", Count());
    }
    // From the page's folder, "../ads.txt" would land directly in the web root.
    EXPECT_FALSE(std::ifstream(myHost.WebRoot() + "/ads.txt").good());
}

} // namespace
