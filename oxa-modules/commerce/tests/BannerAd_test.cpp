// <oxaBannerAd> and the "BannerAd" action through pages and action URLs in
// the module test host, with ads seeded into the region's SQLite file: the
// ad shown with its links and its impression, the run-out rules of the
// random choice, the sequential rotation, the click-through action and its
// refusals, and the client statistics.
#include "BannerAd.h"
#include "OXAModuleTestFixture.h"

#include "OXAJulianDay.h"
#include "OXAStringUtility.h"

#include <cctype>
#include <cstdlib>

namespace {

// Checked signs with this key by default and SetUp puts the same string in the environment, so
// links made by the tests carry the check the module computes for itself. A test that passes
// another key gets a link the action refuses.
const char kKey[] = "Banner-test-key1";

// One row of the ad table. The defaults make an ad that may be shown: active, sold by impressions
// with 1000 of them projected, no clicks bought and no dates. Each test changes just the fields
// its rule depends on. The constructor is not explicit, so a braced pair such as {"s", "A"} can be
// passed straight to Add.
struct Ad
{
    Ad(const std::string& group_i, const std::string& name_i, const std::string& html_i = "")
        : group(group_i), name(name_i), html(html_i)
    {
    }

    std::string group;
    std::string name;
    std::string html;
    // The most impressions before the ad has run out. The limit counts as reached at equality: 5
    // impressions of 5 end an ad, 1 of 2 does not yet.
    long long hits = 1000;
    long long impressions = 0;
    std::string method = "IMP";
    // The clicks bought. Zero means no limit: the action then counts every click.
    long long clicks = 0;
    long long clickThrus = 0;
    // Dates are Julian day numbers, and 0 stands for no date on that side, which is what makes the
    // default ad open-ended.
    long long start = 0;
    long long end = 0;
    std::string client = "Acme";
    int active = 1;
};

// Makes an SQL text literal. Each single quote inside is doubled, so it's comes out as 'it''s';
// otherwise the literal would end at the quote and the rest would be read as SQL.
std::string Quoted(const std::string& text_i)
{
    std::string quoted = "'";
    for (const char c : text_i)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

class BannerAdTest : public OXAModuleTest
{
protected:
    void SetUp() override
    {
        // The key must be in the environment before any page or click runs, as links are made and
        // checked with it. The last argument replaces a value already set outside the test.
        setenv(kBannerAdLinkKey.setting, kKey, 1);
        OXAModuleTest::SetUp();
        // The first page builds the table: no ad yet, nothing shown.
        ASSERT_EQ("", Output("<oxaBannerAd>"));
    }
    // The environment belongs to the whole process, so the variable is removed lest later tests
    // find it set.
    void TearDown() override { unsetenv(kBannerAdLinkKey.setting); }

    // Dates in the tests are reckoned from the current day, so that ads scheduled or ended
    // relative to it stay so whenever the tests run.
    static long long Today() { return OXAJulianDay().GetValue(); }

    // The new ad's ID.
    std::string Add(const Ad& ad_i)
    {
        // "Group" is quoted because it is an SQL keyword. The values follow the column list in
        // order, so a new column needs its value at the same place. An ad without HTML stores its
        // name instead, which lets a test recognise the ad shown by the page's output alone. Next
        // and Next_All start at 0: no rotation has marked the ad yet.
        const std::string sql =
            "INSERT INTO __OXADB__Banner_Ads__ (\"Group\", Client, Ad_Name, Active, Sales_Method, Projected_Hits, "
            "Projected_Clicks, Start_Date, End_Date, HTML_Code, Impressions, Click_Thrus, Next, Next_All) VALUES (" +
            Quoted(ad_i.group) + ", " + Quoted(ad_i.client) + ", " + Quoted(ad_i.name) + ", " +
            std::to_string(ad_i.active) + ", " + Quoted(ad_i.method) + ", " + std::to_string(ad_i.hits) + ", " +
            std::to_string(ad_i.clicks) + ", " + std::to_string(ad_i.start) + ", " + std::to_string(ad_i.end) +
            ", " + Quoted(ad_i.html.empty() ? ad_i.name : ad_i.html) + ", " + std::to_string(ad_i.impressions) +
            ", " + std::to_string(ad_i.clickThrus) + ", 0, 0)";
        Execute(sql);
        // IDs rise with each insert, so the highest is that of the row just added. The same order
        // lets Ads and the click tests address ads by the position in which they were added.
        return Query("SELECT max(OXAIDFIELD) FROM __OXADB__Banner_Ads__").at(0);
    }
    void Execute(const std::string& sql_i)
    {
        // Writes through a connection of its own, closed again before the next page runs. The
        // ASSERT leaves just this function when opening fails; the calling test goes on.
        sqlite3* database = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(myHost.RegionDatabase().c_str(), &database));
        // EXPECT rather than ASSERT here, since a return at this point would skip the close below.
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(database, sql_i.c_str(), nullptr, nullptr, nullptr)) << sql_i;
        sqlite3_close(database);
    }
    // "name|Active|Impressions|Click_Thrus" of every ad, in the order added.
    std::vector<std::string> Ads()
    {
        return Query("SELECT Ad_Name, Active, Impressions, Click_Thrus FROM __OXADB__Banner_Ads__ "
                     "ORDER BY OXAIDFIELD");
    }
    // Also shows where the rotations stand, as the last two numbers. Names should be unique within
    // a test, because just the first matching row is returned.
    std::string AdRow(const std::string& name_i)
    {
        const std::vector<std::string> rows =
            Query("SELECT Ad_Name, Active, Impressions, Click_Thrus, Next, Next_All FROM __OXADB__Banner_Ads__ "
                  "WHERE Ad_Name = " + Quoted(name_i));
        return rows.empty() ? "(none)" : rows[0];
    }

    // A checked link's query for the given values as they stand.
    static std::string Query_(const std::string& id_i, const std::string& url_i, const std::string& source_i = "")
    {
        // Nothing is URL-encoded here. The check is made over these plain values, so a test that
        // has to send encoded ones encodes them separately.
        return Text(BannerAd_LinkQuery(id_i.c_str(), OXAString(url_i.data(), static_cast<OXAUInt32>(url_i.size())),
                                       source_i.c_str(), "", ""));
    }
    // The check covers the whole query before it, so it has to be appended last. Altering the ID
    // or the target afterwards leaves a check that no longer fits.
    static std::string Checked(const std::string& query_i, const std::string& key_i = kKey)
    {
        return query_i + "&oxaCheck=" +
               Text(OXAModuleTextCheckWithKey(key_i.c_str(), kBannerAdLinkKey.setting, query_i.c_str()));
    }
    static std::string Link(const std::string& id_i, const std::string& url_i)
    {
        return "BannerAd.oxamodule?" + Checked(Query_(id_i, url_i));
    }
    static std::string Text(const OXAString& text_i) { return std::string(text_i.GetCStringAccess(), text_i.GetLength()); }

    // What the client receives for the query.
    std::string Click(const std::string& query_i)
    {
        // The query is set for one action call and cleared again, so that the pages run afterwards
        // do not see it.
        myHost.Request().query = query_i;
        const std::string answer = myHost.RunAction("/BannerAd.oxamodule");
        myHost.Request().query.clear();
        return answer;
    }
    static std::string Line(const std::string& answer_i, const std::string& name_i)
    {
        // Finds the first place where the name and a colon stand, and accepts it just at the start
        // of a line. A name that is the tail of a longer header's name thus gives "(none)", as an
        // absent header does.
        const std::string::size_type at = answer_i.find(name_i + ": ");
        if (at == std::string::npos || (at > 0 && answer_i[at - 1] != '\n'))
            return "(none)";
        const std::string::size_type end = answer_i.find("\r\n", at);
        // Skips the name, the colon and the blank. For "Status: 302" at the start, at is 0, the
        // name has 6 characters and the line ends at 11, so 11 - 0 - 6 - 2 = 3 characters from
        // position 8 are returned.
        return answer_i.substr(at + name_i.size() + 2, end - at - name_i.size() - 2);
    }
};

TEST_F(BannerAdTest, APageShowsOneAdWithLinksThroughTheActionAndCountsItsImpression)
{
    const std::string id = Add({"", "Spring",
                                "<a href=\"/offers/spring.html\"><img src=\"spring.gif\"></a>"
                                "<oxaCreditCard cardNumber=\"4111111111111111\">"});
    // Just the link's target is rewritten; the image's address stays. The tag stored within the ad
    // has its opening bracket turned into &lt;, so it is shown as text and not carried out.
    const std::string expected = "<a href=\"" + Link(id, "/offers/spring.html") +
                                 "\"><img src=\"spring.gif\"></a>&lt;oxaCreditCard cardNumber=\"4111111111111111\">";
    EXPECT_EQ(expected, Output("<oxaBannerAd>"));
    // Tag, attribute names and mode are taken in any letter case, and an unknown rotation still
    // shows an ad. This second page makes the impressions 2 below.
    EXPECT_EQ(expected, Output("<OXABANNERAD MODE=\"Display\" rotation=\"anything\">"));
    EXPECT_EQ("Spring|1|2|0", Ads().at(0));

    // The link followed: a redirect to the target, the click counted.
    const std::string answer = Click(Checked(Query_(id, "/offers/spring.html")));
    EXPECT_EQ("302", Line(answer, "Status")) << answer;
    EXPECT_EQ("/offers/spring.html", Line(answer, "Location")) << answer;
    EXPECT_EQ("text/plain", Line(answer, "Content-Type")) << answer;
    // The redirect has no body; the target is in the Location header alone.
    EXPECT_EQ("0", Line(answer, "Content-Length")) << answer;
    EXPECT_EQ("Spring|1|2|1", Ads().at(0));
}

TEST_F(BannerAdTest, TheRandomChoiceDeactivatesRunOutAdsAndKeepsScheduledAndOpenEndedOnes)
{
    const long long today = Today();
    Ad future{"g", "future"};
    // Two days ahead rather than one, so the ad is still in the future if midnight passes while
    // the test runs.
    future.start = today + 2;
    future.end = today + 10;
    Ad ended{"g", "ended"};
    ended.end = today - 1;
    Ad openEnded{"g", "open-ended"};
    Ad reached{"g", "reached"};
    reached.hits = 5;
    reached.impressions = 5;
    Ad clicksReached{"g", "clicks reached"};
    // Sold by clicks, it ends by 3 click-throughs of 3 bought, although it has no impressions at
    // all.
    clicksReached.method = "ct";
    clicksReached.clicks = 3;
    clicksReached.clickThrus = 3;
    Ad emptyMethod{"g", "empty method"};
    // Without a sales method an ad is judged by its impressions, here 2 of 2, just as one with
    // "IMP" is.
    emptyMethod.method = "";
    emptyMethod.hits = 2;
    emptyMethod.impressions = 2;
    for (const Ad& ad : {future, ended, openEnded, reached, clicksReached, emptyMethod})
        Add(ad);
    // Sold by clicks in any letter case: its impressions do not end it.
    Ad byClicks{"c", "by clicks"};
    byClicks.method = "cT";
    byClicks.hits = 1;
    byClicks.impressions = 50;
    byClicks.clicks = 3;
    byClicks.clickThrus = 1;
    Add(byClicks);

    // Several pages, because the choice is random: an ad that ought to be out could escape notice
    // on a single page.
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ("open-ended", Output("<oxaBannerAd group=\"g\">"));
    EXPECT_EQ("by clicks", Output("<oxaBannerAd group=\"c\" rotation=\"random\">"));
    EXPECT_EQ("", Output("<oxaBannerAd group=\"none\">"));
    // Ads that were switched off keep the counts they came with, which shows they were not
    // displayed. The future ad is not displayed either but stays active. The four pages gave
    // "open-ended" its 4 impressions, and "by clicks" went from 50 to 51.
    const std::vector<std::string> expected = {
        "future|1|0|0",        "ended|0|0|0",          "open-ended|1|4|0", "reached|0|5|0",
        "clicks reached|0|0|3", "empty method|0|2|0", "by clicks|1|51|1",
    };
    EXPECT_EQ(expected, Ads());
}

TEST_F(BannerAdTest, SequentialRotationWalksItsGroupInOrderAndWrapsApartFromTheOverallOne)
{
    for (const char* name : {"A", "B", "C"})
        Add({"s", name});
    for (const char* name : {"D", "E"})
        Add({"t", name});
    // The group's rotation and the overall one each keep their own place, in Next and Next_All.
    // The pages are interleaved to show it: after A and B in group "s", a page without a group
    // starts at A, and the following page of "s" goes on with C.
    const struct
    {
        const char* group;
        const char* shown;
    } pages[] = {
        {"s", "A"}, {"s", "B"}, {"", "A"}, {"s", "C"}, {"s", "A"}, {"", "B"},
        {"t", "D"}, {"t", "E"}, {"t", "D"}, {"", "C"}, {"", "D"}, {"", "E"}, {"", "A"},
    };
    for (const auto& page : pages) {
        // An empty group leaves the attribute out, which selects the rotation over all ads.
        const std::string group = *page.group ? std::string(" group=\"") + page.group + "\"" : "";
        EXPECT_EQ(page.shown, Output("<oxaBannerAd rotation=\"Sequential\"" + group + ">")) << page.group;
    }
    // Impressions, and where each rotation stands.
    EXPECT_EQ("A|1|4|0|0|0", AdRow("A"));
    // B is next in both rotations, since group "s" and the overall one each ended on A. E is next
    // in group "t" alone, which ended on D. The impressions add up to the 13 pages: 4 + 2 + 2 + 3
    // + 2.
    EXPECT_EQ("B|1|2|0|1|1", AdRow("B"));
    EXPECT_EQ("C|1|2|0|0|0", AdRow("C"));
    EXPECT_EQ("D|1|3|0|0|0", AdRow("D"));
    EXPECT_EQ("E|1|2|0|1|0", AdRow("E"));
}

TEST_F(BannerAdTest, ASequentialAdIsShownOnceMoreAsItRunsOutAndAnAdNotYetBegunIsPassedOver)
{
    Ad last{"q", "last"};
    last.hits = 2;
    last.impressions = 1;
    Ad later{"q", "later"};
    later.start = Today() + 1;
    Ad ended{"q", "ended"};
    ended.end = Today() - 3;
    Ad other{"q", "other"};
    for (const Ad& ad : {last, later, ended, other})
        Add(ad);
    // The first page brings "last" to 2 impressions of 2 and switches it off while still showing
    // it. "later" is skipped, and "ended" gets one showing although its end date has passed. After
    // that "other" is the one ad left that can be shown, so it repeats.
    const char* const shown[] = {"last", "ended", "other", "other", "other"};
    for (const char* name : shown)
        EXPECT_EQ(name, Output("<oxaBannerAd group=\"q\" rotation=\"sequential\">"));
    EXPECT_EQ("last|0|2|0|0|0", AdRow("last"));
    // Passed over, the ad not yet begun keeps its place: next in turn.
    EXPECT_EQ("later|1|0|0|1|0", AdRow("later"));
    EXPECT_EQ("ended|0|1|0|0|0", AdRow("ended"));
    EXPECT_EQ("other|1|3|0|0|0", AdRow("other"));
}

TEST_F(BannerAdTest, TheActionRedirectsOnlyCheckedLinksToTheirTargetAndCountsWithinTheBoughtClicks)
{
    // Three ads for the three ways of counting: "capped" has used its 2 clicks, "open" has bought
    // none, "bought" has 5 to use. They are added in this order, which is the order of the counts
    // in the cases.
    Ad capped{"", "capped"};
    capped.clicks = 2;
    capped.clickThrus = 2;
    const std::string cappedID = Add(capped);
    const std::string openID = Add({"", "open"});
    Ad bought{"", "bought"};
    bought.clicks = 5;
    const std::string boughtID = Add(bought);
    // What is sent: line ends and an id's blanks and "=" URL-encoded, the
    // check made over the values as the action reads them.
    std::string crlf = Checked(Query_(boughtID, "/a\r\nSet-Cookie: x=1"));
    // Each line end is replaced by three characters. The search may resume at the same position,
    // as the replacement holds no line end itself.
    for (std::string::size_type at = crlf.find_first_of("\r\n"); at != std::string::npos;
         at = crlf.find_first_of("\r\n", at))
        crlf.replace(at, 1, crlf[at] == '\r' ? "%0D" : "%0A");
    // The ID is text that would alter an SQL condition if pasted into one. The link carries a
    // fitting check, so it redirects, but no ad's count changes.
    const std::string injected = boughtID + "' OR '1'='1";
    const std::string injectedQuery = Query_(injected, "/b");
    // Joins the encoded query to the check made over the plain one: substr from the plain query's
    // length leaves just the "&oxaCheck=" part.
    const std::string injectedSent =
        Query_(Text(OXAStringUtility::GetURLEncodedString(injected.c_str(), true)), "/b") +
        Checked(injectedQuery).substr(injectedQuery.size());
    std::string upper = Checked(Query_(boughtID, "/b"));
    // Raises the last 40 characters, leaving the values before them as they are, to show that the
    // check is compared letter for letter. The cast is needed because toupper is undefined for
    // negative char values.
    for (std::string::size_type at = upper.size() - 40; at < upper.size(); ++at)
        upper[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[at])));
    const std::string foreignSource = Text(OXAModuleSealWithKey("Another-key-1234", kBannerAdLinkKey.setting, "x"));
    // The cases run in order on the same three rows, so the counts build up: two clicks on
    // "bought", then one on "open", and no change from there on. "another target" and "another ad"
    // attach the check of a fitting link to a changed query, which proves that the check covers
    // both the target and the ID.
    const struct
    {
        const char* name;
        std::string query;
        const char* status;
        // For a refused link this is "(none)", Line's answer for a header that was not sent.
        std::string location;
        const char* counts; // Click Thrus of capped, open, bought afterwards
    } cases[] = {
        {"a click", Checked(Query_(boughtID, "/b")), "302", "/b", "2 0 1"},
        {"another", Checked(Query_(boughtID, "mailto:sales@example.test")), "302", "mailto:sales@example.test",
         "2 0 2"},
        {"reached its bought clicks", Checked(Query_(cappedID, "/c")), "302", "/c", "2 0 2"},
        {"none bought: every click", Checked(Query_(openID, "/o")), "302", "/o", "2 1 2"},
        {"no check", Query_(boughtID, "/b"), "400", "(none)", "2 1 2"},
        {"another target", Query_(boughtID, "http://evil.example/") + Checked(Query_(boughtID, "/b")).substr(
                                                                          Query_(boughtID, "/b").size()),
         "400", "(none)", "2 1 2"},
        {"another ad", Query_(openID, "/b") + Checked(Query_(boughtID, "/b")).substr(Query_(boughtID, "/b").size()),
         "400", "(none)", "2 1 2"},
        {"made under another key", Checked(Query_(boughtID, "/b"), "Another-key-1234"), "400", "(none)", "2 1 2"},
        {"the check in capitals", upper, "400", "(none)", "2 1 2"},
        {"a target holding CR LF", crlf, "400", "(none)", "2 1 2"},
        {"an id that is no number", injectedSent, "302", "/b", "2 1 2"},
        {"an empty id", Checked(Query_("", "/b")), "302", "/b", "2 1 2"},
        {"a data source sealed under another key", Checked(Query_(boughtID, "/b", foreignSource)), "302", "/b",
         "2 1 2"},
    };
    for (const auto& c : cases) {
        const std::string answer = Click(c.query);
        EXPECT_EQ(c.status, Line(answer, "Status")) << c.name << "\n" << answer;
        EXPECT_EQ(c.location, Line(answer, "Location")) << c.name;
        // A refusal explains itself in the body, which begins after the blank line that ends the
        // headers.
        if (std::string(c.status) == "400") {
            EXPECT_NE(std::string::npos, answer.find("\r\n\r\nThis banner ad link is not valid.\n")) << answer;
        }
        const std::vector<std::string> clicks = Query("SELECT Click_Thrus FROM __OXADB__Banner_Ads__ ORDER BY OXAIDFIELD");
        EXPECT_EQ(c.counts, clicks.at(0) + " " + clicks.at(1) + " " + clicks.at(2)) << c.name;
    }
}

TEST_F(BannerAdTest, TheClientStatisticsAreTheFixedTableWithStoredTextsMadeSafe)
{
    Ad spring{"", "Spring <b>sale</b>"};
    spring.client = "Acme & Co";
    spring.start = 2451544; // Jan 1, 2000
    spring.end = 2451575;   // Feb 1, 2000
    spring.impressions = 1200;
    spring.clickThrus = 34;
    Ad fall{"", "Fall"};
    fall.client = "Acme & Co";
    // 365 days after Jan 1, 2000 is still the same year, as 2000 has 366 days. The end date 366
    // days later passes over the whole of 2001, so both dates test the reckoning at a year's edge.
    fall.start = 2451909; // Dec 31, 2000
    fall.end = 2452275;   // Jan 1, 2002
    fall.impressions = 7;
    Ad other{"", "Other"};
    other.client = "Other";
    for (const Ad& ad : {spring, fall, other})
        Add(ad);
    // Client and ad names are escaped for HTML, so the stored bold tag appears as text. The rows
    // follow the order in which the ads were added, and the ad of the other client does not
    // appear.
    const std::string expected =
        "<table>\r\n<tr><th>Banner Ad Statistics for Acme &amp; Co</th></tr>\r\n<tr>\r\n<td>"
        "\r\n<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">\r\n<tr>"
        "\r\n<th>Ad Name</th>\r\n<th>Start Date</th>\r\n<th>End Date</th>\r\n<th>Impressions</th>"
        "\r\n<th>Click Thrus</th>\r\n</tr>"
        "\r\n<tr>\r\n<td>Spring &lt;b&gt;sale&lt;/b&gt;\r\n</td>\r\n<td>Jan 1, 2000\r\n</td>"
        "\r\n<td>Feb 1, 2000\r\n</td>\r\n<td align=\"right\">1200\r\n</td>\r\n<td align=\"right\">34\r\n</td>"
        "\r\n</tr>"
        "\r\n<tr>\r\n<td>Fall\r\n</td>\r\n<td>Dec 31, 2000\r\n</td>"
        "\r\n<td>Jan 1, 2002\r\n</td>\r\n<td align=\"right\">7\r\n</td>\r\n<td align=\"right\">0\r\n</td>"
        "\r\n</tr>"
        "\r\n</table>\r\n</td></tr>\r\n</table>";
    EXPECT_EQ(expected, Output("<oxaBannerAd mode=\"clientStats\" client=\"Acme & Co\">"));
    EXPECT_EQ(expected, Output("<oxaBannerAd MODE=\"CLIENTSTATS\" client=\"Acme & Co\">"));
    // A client without ads gives no output at all, not a table without rows.
    EXPECT_EQ("", Output("<oxaBannerAd mode=\"clientStats\" client=\"Nobody\">"));
    // An empty client lists every ad.
    EXPECT_TRUE(Holds(Output("<oxaBannerAd mode=\"clientStats\" client=\"\">"), "<td>Other\r\n</td>"));

    // Leaving the parameter out is an error shown on the page, unlike giving it empty, which lists
    // every client's ads.
    const std::string missing = myHost.RunPage("<oxaBannerAd mode=\"clientStats\">").body;
    EXPECT_TRUE(Holds(missing, "An &lt;oxaBannerAd&gt; tag was found but it is missing its &quot;client&quot; "
                               "parameter.")) << missing;
}

TEST_F(BannerAdTest, TheModeAdminInAnyLetterCaseIsTheAdministratorsOnly)
{
    // The mode is written with a capital to show that the credentials are asked for however it is
    // spelt.
    const OXAModuleTestPage page = myHost.RunPage("<oxaBannerAd mode=\"Admin\">");
    EXPECT_EQ(401, page.status) << page.body;
}

} // namespace
