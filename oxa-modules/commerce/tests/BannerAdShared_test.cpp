// Banner ads shown and clicked through two servers sharing one PostgreSQL
// database: each server's banner lock holds only across its own processes,
// so only the database can keep an impression counted by one server and a
// click-through counted by the other from overwriting each other.
#include "BannerAd.h"
#include "OXAModuleTestFixture.h"
#include "OXATestBackend.h"
#include "OXATestProcesses.h"

#include <cstdlib>

namespace {

class BannerAdSharedTest : public OXAModuleTest
{
protected:
    void SetUp() override
    {
        // Servers sharing a database share the link key.
        setenv(kBannerAdLinkKey.setting, "Banner-test-key1", 1);
        OXAModuleTest::SetUp();
    }
    void TearDown() override { unsetenv(kBannerAdLinkKey.setting); }
};

// Two regions stand for two servers: each its own data folder, one database.
TEST_F(BannerAdSharedTest, ImpressionsAndClicksThroughTwoServersAtOnceAreAllCounted)
{
    std::string source;
    ASSERT_NO_FATAL_FAILURE(OXATestNewPostgreSQLDatabase(source));
    std::string error;
    OXAPostgreSQLServer* server = OXAPostgreSQLServer::Shared(error);
    ASSERT_NE(nullptr, server) << error;
    myHost.AddRegion("/second/");
    const std::string data = " odbcDataSource=\"" + source + "\"";
    // The first tag makes the table: no ad yet.
    ASSERT_EQ("", Output("<oxaBannerAd" + data + ">"));
    for (const char* name : {"spring", "summer"})
        ASSERT_EQ(0, server->Psql(source, std::string("INSERT INTO __oxadb__banner_ads__ (\"group\", client, ad_name, "
                                                      "active, sales_method, projected_hits, projected_clicks, "
                                                      "start_date, end_date, html_code, impressions, click_thrus, "
                                                      "next, next_all) VALUES ('', 'Acme', '") +
                                              name + "', '1', 'IMP', 100000, 0, 0, 0, '<a href=\"/" + name +
                                              ".html\">" + name + "</a>', 0, 0, '0', '0')"));

    // Each process shows an ad (at random or in sequence) and follows its
    // link, so impressions and clicks of one ad are counted at once.
    constexpr int kProcesses = 6;
    constexpr int kRounds = 10;
    const std::vector<int> statuses = OXARunProcesses(kProcesses, [&](int child) {
        const std::string region = child % 2 ? "/second/" : "/";
        const std::string rotation = child < kProcesses / 2 ? "random" : "sequential";
        for (int round = 0; round < kRounds; ++round) {
            const std::string shown =
                myHost.RunPage("<oxaBannerAd rotation=\"" + rotation + "\"" + data + ">",
                               region + "ad" + std::to_string(child) + ".oxa")
                    .body;
            const std::string::size_type at = shown.find("BannerAd.oxamodule?");
            if (at == std::string::npos)
                return 1;
            const std::string::size_type query = at + std::string("BannerAd.oxamodule?").size();
            myHost.Request().query = shown.substr(query, shown.find('"', query) - query);
            const std::string answer = myHost.RunAction(region + "BannerAd.oxamodule");
            myHost.ResetRequest();
            if (!Holds(answer, "Status: 302"))
                return 2;
        }
        myHost.MainLog(); // written out before the child leaves
        return 0;
    });
    for (const int status : statuses)
        EXPECT_TRUE(OXAExitedWithZero(status)) << status;

    const std::string total = std::to_string(kProcesses * kRounds);
    EXPECT_EQ(total + "|" + total + "\n",
              server->Query(source, "SELECT sum(impressions), sum(click_thrus) FROM __oxadb__banner_ads__"));
    const std::string log = myHost.MainLog();
    EXPECT_FALSE(Holds(log, "ERROR")) << log;
}

} // namespace
