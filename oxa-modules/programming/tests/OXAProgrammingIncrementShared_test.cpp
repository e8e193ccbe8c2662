// oxaIncrement of a site variable kept in one PostgreSQL database shared by
// two servers: each server's lock file holds only across its own processes,
// so only the database can keep two servers' increments from overwriting
// each other.
#include "OXAModuleTestHost.h"
#include "OXATestBackend.h"
#include "OXATestProcesses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two regions stand for two servers: each its own data folder, one database.
TEST(OXAProgrammingIncrementShared, IncrementsThroughTwoServersAtOnceAreAllKept)
{
    std::string source;
    ASSERT_NO_FATAL_FAILURE(OXATestNewPostgreSQLDatabase(source));
    OXAModuleTestHost host;
    ASSERT_TRUE(host.Install(OXA_MODULE_UNDER_TEST));
    ASSERT_TRUE(host.Install(OXA_ESSENTIALS_MODULE));
    host.AddRegion("/second/");
    const std::string where = " scope=\"site\" odbcDataSource=\"" + source + "\"";
    ASSERT_EQ("[]", host.RunPage("[<oxaSet name=\"hits\"" + where + ">1000</oxaSet>]").body);

    // Half the processes add 3, half take 1.
    constexpr int kProcesses = 6;
    constexpr int kIncrements = 15;
    const std::vector<int> statuses = OXARunProcesses(kProcesses, [&](int child) {
        const std::string server = child % 2 ? "/second/" : "/";
        const std::string amount = child < kProcesses / 2 ? "3" : "-1";
        bool done = true;
        for (int i = 0; i < kIncrements; ++i)
            done = done && host.RunPage("[<oxaIncrement variableName=\"hits\" value=\"" + amount + "\"" + where + ">]",
                                        server + "inc" + std::to_string(child) + ".oxa")
                                   .body == "[]";
        host.MainLog(); // written out before the child leaves
        return done ? 0 : 1;
    });
    for (const int status : statuses)
        EXPECT_TRUE(OXAExitedWithZero(status));
    const int expected = 1000 + (kProcesses / 2) * kIncrements * 3 - (kProcesses / 2) * kIncrements;
    EXPECT_EQ(std::to_string(expected), host.RunPage("<oxaGet name=\"hits\"" + where + ">").body);
    const std::string log = host.MainLog();
    EXPECT_EQ(std::string::npos, log.find("ERROR")) << log;
}

} // namespace
