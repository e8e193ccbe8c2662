// What banner pages and clicks ask of the database engine, and what they do
// when it fails: the commerce module built with the tracing, fault-injecting
// entry (CommerceFaultEntry.cpp).
#include "BannerAd.h"

#include "OXAModuleTestHost.h"
#include "OXATestDatabaseTrace.h"
#include "OXATestSQLiteQuery.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// SetUp puts this key in the environment and Click signs with it, so both must use the same value.
const char kKey[] = "Banner-test-key1";

// Each test starts with its own host, a trace file in that host's folder and three active ads
// named one, two and three with zero counts. An ad's HTML equals its name, so the page body tells
// which ad was picked.
class BannerAdTraceTest : public ::testing::Test, protected OXATestDatabaseTrace
{
protected:
    void SetUp() override
    {
        setenv(kBannerAdLinkKey.setting, kKey, 1);
        StartTrace(myHost.Folder() + "/trace");
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
        // The INSERTs below create no table, so it must exist before they run. This page comes
        // first and, with no ad stored yet, yields nothing between the brackets.
        ASSERT_EQ("[]", myHost.RunPage("[<oxaBannerAd>]").body);
        sqlite3* database = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(myHost.RegionDatabase().c_str(), &database));
        for (const char* name : {"one", "two", "three"}) {
            const std::string sql = std::string("INSERT INTO __OXADB__Banner_Ads__ (\"Group\", Ad_Name, Active, "
                                                "Projected_Hits, HTML_Code, Impressions, Click_Thrus) VALUES "
                                                "('', '") + name + "', 1, 1000, '" + name + "', 0, 0)";
            // EXPECT instead of ASSERT: a failed insert is reported, but the function goes on and
            // still closes the connection.
            EXPECT_EQ(SQLITE_OK, sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr));
        }
        sqlite3_close(database);
    }
    void TearDown() override
    {
        EndTrace();
        unsetenv(kBannerAdLinkKey.setting);
    }

    // Impressions and Click Thrus of the three ads.
    std::string Counts()
    {
        // Each row adds its two numbers and a space, so three untouched ads give "0|0 0|0 0|0 ",
        // trailing space included.
        std::string counts;
        for (const std::string& row : OXATestSQLiteQuery(myHost.RegionDatabase(),
                                                         "SELECT Impressions, Click_Thrus FROM __OXADB__Banner_Ads__ "
                                                         "ORDER BY OXAIDFIELD"))
            counts += row + " ";
        return counts;
    }
    std::string Click(const std::string& id_i)
    {
        const OXAString query = BannerAd_LinkQuery(id_i.c_str(), "/t", "", "", "");
        // The check is computed over the query as it stands before oxaCheck is appended; a change
        // to the query after this point would no longer match it.
        myHost.Request().query = std::string(query.GetCStringAccess()) + "&oxaCheck=" +
                                 OXAModuleTextCheckWithKey(kKey, kBannerAdLinkKey.setting, query).GetCStringAccess();
        return myHost.RunAction("/BannerAd.oxamodule");
    }

    OXAModuleTestHost myHost;
};

TEST_F(BannerAdTraceTest, AnAdShownCostsOneSearchAndOneUpdateAndAClickTheSame)
{
    const std::string ad = myHost.RunPage("[<oxaBannerAd>]").body;
    EXPECT_TRUE(ad == "[one]" || ad == "[two]" || ad == "[three]") << ad;
    // Taken before Click runs, because LastTrace is read again below for the click's own calls.
    const std::string shown = LastTrace();
    EXPECT_EQ(1u, Count(shown, "MSEc=")) << shown;
    EXPECT_EQ(1u, Count(shown, "MRUp=")) << shown;
    EXPECT_EQ(1u, Count(shown, "MDOp:")) << shown;
    EXPECT_EQ(1u, Count(shown, "MDCl=")) << shown;

    EXPECT_NE(std::string::npos, Click("2").find("Location: /t\r\n"));
    const std::string clicked = LastTrace();
    EXPECT_EQ(1u, Count(clicked, "MSEc=")) << clicked;
    EXPECT_EQ(1u, Count(clicked, "MRUp=")) << clicked;
}

TEST_F(BannerAdTraceTest, ACountThatCannotBeWrittenFailsThePageAndAClickStillRedirects)
{
    SetFaults("MRUp=MDbL");
    const OXAModuleTestPage page = myHost.RunPage("<oxaBannerAd>");
    EXPECT_NE(std::string::npos, page.body.find("The banner ad could not be counted.")) << page.body;
    const std::string answer = Click("1");
    EXPECT_NE(std::string::npos, answer.find("Location: /t\r\n")) << answer;
    SetFaults("MDOp=MDbL");
    EXPECT_NE(std::string::npos, Click("1").find("Location: /t\r\n"));
    ClearFaults();
    // One page and two clicks ran under faults, and none of them may leave a count behind.
    EXPECT_EQ("0|0 0|0 0|0 ", Counts());
}

} // namespace
