// Votes of one poll collected through two servers sharing one PostgreSQL
// database: each server's poll lock holds only across its own processes,
// so only the database can keep two servers' tally writes from overwriting
// each other.
#include "OXAModuleTestFixture.h"
#include "OXATestBackend.h"
#include "OXATestProcesses.h"

#include "OXAStringID.h"

namespace {

const char kCreatePoll[] = "1oxaPollAction=IFHJS5";
const char kAddPostArgument[] = "1oxaPollAction=JTJOME";
const char kAddResponse[] = "1oxaPollAction=KXI2R7";
const char kActivatePoll[] = "1oxaPollAction=M0Y6W5";

class PollSharedTest : public OXAModuleTest
{
};

// Two regions stand for two servers: each its own data folder, one database.
TEST_F(PollSharedTest, VotesThroughTwoServersAtOnceAreAllCounted)
{
    std::string source;
    ASSERT_NO_FATAL_FAILURE(OXATestNewPostgreSQLDatabase(source));
    myHost.AddRegion("/second/");
    SetDomainAdministrator();
    const std::string data = " odbcDataSource=\"" + source + "\"";
    const std::string admin = "<oxaPoll mode=\"admin\"" + data + ">";
    const auto press = [&](const char* button_i, const Fields& fields_i) {
        EXPECT_EQ(200, PostAdministration(admin, "/poll/admin.oxa", fields_i, button_i).status);
    };
    press(kCreatePoll, {{"oxaPoll_PollName", "Lunch"}});
    press(kAddPostArgument, {{"oxaPoll_PollName", "Lunch"}, {"oxaPoll_PostArgumentName", "Dish"}});
    for (const char* response : {"Fish", "Meat"})
        press(kAddResponse, {{"oxaPoll_PollName", "Lunch"},
                             {"oxaPoll_PostArgumentName", "Dish"},
                             {"oxaPoll_DatabaseName", "posted"},
                             {"oxaPoll_ResponseName", response}});
    press(kActivatePoll, {{"oxaPoll_PollName", "Lunch"}});

    // The first votes also make the tally record, from both servers at once.
    // Half the processes vote for fish, half for meat.
    constexpr int kProcesses = 6;
    constexpr int kVotes = 15;
    const std::vector<int> statuses = OXARunProcesses(kProcesses, [&](int child) {
        const std::string server = child % 2 ? "/second/" : "/";
        bool done = true;
        for (int vote = 0; vote < kVotes; ++vote) {
            myHost.Request().method = "POST";
            myHost.Request().AddPostField("Dish", child < kProcesses / 2 ? "Fish" : "Meat");
            done = done && myHost.RunPage("[<oxaPoll mode=\"collect\" name=\"Lunch\"" + data + ">]",
                                          server + "vote" + std::to_string(child) + ".oxa")
                                   .body == "[]";
            myHost.ResetRequest();
        }
        myHost.MainLog(); // written out before the child leaves
        return done ? 0 : 1;
    });
    for (const int status : statuses)
        EXPECT_TRUE(OXAExitedWithZero(status));

    std::string error;
    OXAPostgreSQLServer* server = OXAPostgreSQLServer::Shared(error);
    ASSERT_NE(nullptr, server) << error;
    const std::string id = server->Query(source, "SELECT oxaidfield FROM __oxadb__polldefs__");
    ASSERT_FALSE(id.empty());
    const auto column = [](const char* response_i) {
        return "dish_oxa_" + std::to_string(OXAStringID(response_i, kOXAIgnoreCase).GetID());
    };
    const int each = kProcesses / 2 * kVotes;
    EXPECT_EQ(std::to_string(2 * each) + "|" + std::to_string(each) + "|" + std::to_string(each) + "|" +
                  std::to_string(each) + "\n",
              server->Query(source, "SELECT votecount, maximumfieldvalue, " + column("Fish") + ", " +
                                        column("Meat") + " FROM __oxadb__poll" + id.substr(0, id.size() - 1) +
                                        "__ WHERE ipaddress = 'DefinitionRecord'"));
    const std::string log = myHost.MainLog();
    EXPECT_FALSE(Holds(log, "ERROR")) << log;
}

} // namespace
