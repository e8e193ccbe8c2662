// The credit bank on one PostgreSQL database shared by two servers: each
// server's lock holds only across its own processes, so only the database
// can keep two servers' changes of one account from overwriting each other.
#include "OXAModuleTestFixture.h"
#include "OXATestBackend.h"
#include "OXATestProcesses.h"

namespace {

class CreditBankSharedTest : public OXAModuleTest
{
};

// Two regions stand for two servers: each its own data folder, one database.
TEST_F(CreditBankSharedTest, CreditsChangedThroughTwoServersAtOnceAreAllKept)
{
    std::string source;
    ASSERT_NO_FATAL_FAILURE(OXATestNewPostgreSQLDatabase(source));
    myHost.AddRegion("/second/");
    const std::string tag = "<oxaCreditBank odbcDataSource=\"" + source + "\" ";
    ASSERT_EQ("Yes", Output(tag + "mode=\"addUser\" group=\"g\" username=\"ann\" amount=\"1000\">"));

    // Half the processes raise by 3, half lower by 1.
    constexpr int kProcesses = 6;
    constexpr int kChanges = 15;
    const std::vector<int> statuses = OXARunProcesses(kProcesses, [&](int child) {
        const std::string server = child % 2 ? "/second/" : "/";
        const std::string change = child < kProcesses / 2
                                       ? "mode=\"increment\" username=\"ann\" amount=\"3\">"
                                       : "mode=\"decrement\" group=\"g\" username=\"ann\" amount=\"1\">";
        bool done = true;
        for (int i = 0; i < kChanges; ++i)
            done = done && myHost.RunPage("[" + tag + change + "]",
                                          server + "change" + std::to_string(child) + ".oxa").body == "[Yes]";
        return done ? 0 : 1;
    });
    for (const int status : statuses)
        EXPECT_TRUE(OXAExitedWithZero(status));
    const int expected = 1000 + (kProcesses / 2) * kChanges * 3 - (kProcesses / 2) * kChanges;
    EXPECT_EQ(std::to_string(expected), Output(tag + "mode=\"queryCredits\" username=\"ann\">"));
}

} // namespace
