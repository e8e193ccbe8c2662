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
    const int added = OXACountNamesAdded(
        kProcesses, kNames,
        [&](int child, int name) {
            const std::string server = child % 2 ? "/second/" : "/";
            const std::string body =
                myHost.RunPage("[" + tag + "mode=\"addUser\" username=\"m" + std::to_string(name) +
                                   "\" password=\"pw\">]",
                               server + "add" + std::to_string(child) + ".oxa")
                    .body;
            if (body == "[]")
                return OXANameAttempt::kAdded;
            return Holds(body, "Sorry, but that username already exists.") ? OXANameAttempt::kTaken
                                                                            : OXANameAttempt::kOtherwise;
        },
        [&] { myHost.MainLog(); }); // written out before the child leaves
    ASSERT_NE(-1, added) << "an addition failed otherwise than as taken";
    EXPECT_EQ(kNames, added);
    for (int name = 0; name < kNames; ++name)
        EXPECT_EQ("yes", Output(tag + "mode=\"queryUser\" username=\"m" + std::to_string(name) + "\">"));
    const std::string log = myHost.MainLog();
    EXPECT_FALSE(Holds(log, "ERROR")) << log;
}

// Every process renames its own member through the administration to one
// shared name, and back once it got it: two servers may both find the name
// free, and the name's unique index refuses the second rename.
TEST_F(AuthenticateDBSharedTest, ARenameToANameAnotherServerTakesAtOnceIsAnsweredAsTaken)
{
    std::string source;
    ASSERT_NO_FATAL_FAILURE(OXATestNewPostgreSQLDatabase(source));
    std::string error;
    OXAPostgreSQLServer* server = OXAPostgreSQLServer::Shared(error);
    ASSERT_NE(nullptr, server) << error;
    myHost.AddRegion("/second/");
    SetDomainAdministrator();
    const std::string data = " odbcDataSource=\"" + source + "\"";
    constexpr int kProcesses = 6;
    constexpr int kRounds = 12;
    std::vector<std::string> ids;
    for (int member = 0; member < kProcesses; ++member) {
        const std::string name = "m" + std::to_string(member);
        ASSERT_EQ("", Output("<oxaAuthenticateDB" + data + " mode=\"addUser\" username=\"" + name +
                             "\" password=\"pw\">"));
        ids.push_back(server->Query(source, "SELECT oxaidfield FROM __oxadb__authentication__ WHERE username = '" +
                                                name + "'"));
        ASSERT_FALSE(ids.back().empty());
        ids.back().pop_back();
    }

    const std::vector<int> statuses = OXARunProcesses(kProcesses, [&](int child) {
        const std::string page = (child % 2 ? "/second/" : "/") + std::string("admin") + std::to_string(child) + ".oxa";
        const std::string own = "m" + std::to_string(child);
        std::string name = own;
        bool answered = true;
        for (int round = 0; round < kRounds && answered; ++round) {
            const std::string wanted = name == own ? "shared" : own;
            const OXAModuleTestPage answer =
                PostAdministration("<oxaAuthenticateDB mode=\"admin\"" + data + ">done", page,
                                   {{"oxaAuthenticateDB_RecordID", ids[static_cast<size_t>(child)]},
                                    {"oxaAuthenticateDB_OldUsername", name},
                                    {"Username", wanted}},
                                   "oxaAuthenticateDB_Action", "Save");
            if (answer.status == 200 && answer.body.size() >= 4 &&
                answer.body.compare(answer.body.size() - 4, 4, "done") == 0)
                name = wanted;
            else
                answered = Holds(answer.body, "Sorry, but that username already exists in the specified group.");
        }
        myHost.MainLog(); // written out before the child leaves
        return answered ? 0 : 1;
    });
    for (const int status : statuses)
        EXPECT_TRUE(OXAExitedWithZero(status)) << "a rename failed otherwise than as taken";
    // Each name is one member's.
    EXPECT_EQ(std::to_string(kProcesses) + "|" + std::to_string(kProcesses) + "\n",
              server->Query(source, "SELECT count(*), count(DISTINCT lower(username)) FROM __oxadb__authentication__"));
    const std::string log = myHost.MainLog();
    EXPECT_FALSE(Holds(log, "ERROR")) << log;
}

} // namespace
