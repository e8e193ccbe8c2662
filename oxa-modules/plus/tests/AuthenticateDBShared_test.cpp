// Members added through two servers sharing one PostgreSQL database: each
// server looks for the name before adding it, so two servers may both find
// it free. The name's unique index lets one add it; the other must answer
// as for a name already taken, and log no error.
#include "OXAModuleTestFixture.h"
#include "OXATestBackend.h"
#include "OXATestProcesses.h"

namespace {

class AuthenticateDBSharedTest : public OXAModuleTest
{
};

// Two regions stand for two servers: each its own data folder, one database.
TEST_F(AuthenticateDBSharedTest, ANameAddedThroughTwoServersAtOnceIsAddedOnceAndTakenForTheOther)
{
    std::string source;
    ASSERT_NO_FATAL_FAILURE(OXATestNewPostgreSQLDatabase(source));
    myHost.AddRegion("/second/");
    const std::string tag = "<oxaAuthenticateDB odbcDataSource=\"" + source + "\" ";
    ASSERT_EQ("no", Output(tag + "mode=\"queryUser\" username=\"nobody\">"));

    // Every process adds every name: each name is added by one of them.
    constexpr int kProcesses = 6;
    constexpr int kNames = 12;
    const std::vector<int> statuses = OXARunProcesses(kProcesses, [&](int child) {
        const std::string server = child % 2 ? "/second/" : "/";
        int added = 0;
        for (int name = 0; name < kNames; ++name) {
            const std::string body =
                myHost.RunPage("[" + tag + "mode=\"addUser\" username=\"m" + std::to_string(name) +
                                   "\" password=\"pw\">]",
                               server + "add" + std::to_string(child) + ".oxa")
                    .body;
            if (body == "[]")
                ++added;
            else if (!Holds(body, "Sorry, but that username already exists."))
                return 100;
        }
        myHost.MainLog(); // written out before the child leaves
        return added;
    });
    int added = 0;
    for (const int status : statuses) {
        ASSERT_TRUE(WIFEXITED(status)) << status;
        ASSERT_NE(100, WEXITSTATUS(status)) << "an addition failed otherwise than as taken";
        added += WEXITSTATUS(status);
    }
    EXPECT_EQ(kNames, added);
    for (int name = 0; name < kNames; ++name)
        EXPECT_EQ("yes", Output(tag + "mode=\"queryUser\" username=\"m" + std::to_string(name) + "\">"));
    const std::string log = myHost.MainLog();
    EXPECT_FALSE(Holds(log, "ERROR")) << log;
}

} // namespace
