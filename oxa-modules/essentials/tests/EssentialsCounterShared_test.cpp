// oxaCounter on one PostgreSQL database shared by two servers: each server
// keeps its own region folder (and so its own lock files), so only the
// database can keep two servers' visits from overwriting each other.
#include "OXAModuleTestHost.h"
#include "OXATestBackend.h"
#include "OXATestProcesses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two regions stand for two servers: each its own data folder, one database.
TEST(EssentialsCounterShared, VisitsThroughTwoServersAtOnceAreAllCounted)
{
    std::string source;
    ASSERT_NO_FATAL_FAILURE(OXATestNewPostgreSQLDatabase(source));
    OXAModuleTestHost host;
    ASSERT_TRUE(host.Install(OXA_MODULE_UNDER_TEST));
    host.AddRegion("/second/");
    const std::string tag = "<oxaCounter name=\"busy\" odbcDataSource=\"" + source + "\"";

    // The first visits also make the table, from both servers at once.
    constexpr int kProcesses = 6;
    constexpr int kVisits = 20;
    const std::vector<int> statuses = OXARunProcesses(kProcesses, [&](int child) {
        const std::string server = child % 2 ? "/second/" : "/";
        for (int visit = 0; visit < kVisits; ++visit) {
            const std::string body = host.RunPage(tag + ">", server + "busy" + std::to_string(child) + ".oxa").body;
            if (body.empty() || body.find_first_not_of("0123456789") != std::string::npos) {
                ADD_FAILURE() << "visit " << visit << " of child " << child << " showed: " << body;
                return 1;
            }
        }
        return 0;
    });
    for (const int status : statuses)
        EXPECT_TRUE(OXAExitedWithZero(status));
    EXPECT_EQ(std::to_string(kProcesses * kVisits), host.RunPage(tag + " increment=\"no\">").body);
}

} // namespace
