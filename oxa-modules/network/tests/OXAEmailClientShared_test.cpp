// Web mail accounts added through two servers sharing one PostgreSQL
// database (the region's database pointed at it, as the tag takes no data
// source): each server looks for the name before adding it, so two may
// both find it free. The name's unique index lets one add it; the other
// answers as for a name already taken, and logs no error.
#include "ConsoleOXACore.h"
#include "OXAEmailClientTestSupport.h"
#include "OXAPostgreSQLServer.h"
#include "OXATestBackend.h"
#include "OXATestProcesses.h"

namespace {

using oxatest::EmailClientTag;
using oxatest::EmailClientTest;

class OXAEmailClientSharedTest : public EmailClientTest
{
};

// Two regions stand for two servers: each its own data folder, one database.
TEST_F(OXAEmailClientSharedTest, ANameAddedThroughTwoServersAtOnceIsAddedOnceAndTakenForTheOther)
{
    std::string source;
    ASSERT_NO_FATAL_FAILURE(OXATestNewPostgreSQLDatabase(source));
    myHost.Core().SetODBCDriverString(OXAString(("DSN=" + source + ";").c_str()));
    myHost.AddRegion("/second/");
    ASSERT_EQ("No", Output({{"mode", "queryUser"}, {"username", "nobody"}}));

    // Every process adds every name: each name is added by one of them.
    constexpr int kProcesses = 6;
    constexpr int kNames = 12;
    const int added = OXACountNamesAdded(
        kProcesses, kNames,
        [&](int child, int name) {
            const std::string server = child % 2 ? "/second/" : "/";
            const std::string body =
                myHost
                    .RunPage("[" + EmailClientTag({{"mode", "addUser"}, {"username", "m" + std::to_string(name)},
                                                   {"password", "pw"}}) + "]",
                             server + "add" + std::to_string(child) + ".oxa")
                    .body;
            if (body == "[]")
                return OXANameAttempt::kAdded;
            return body.find("The specified username is already taken.") == std::string::npos
                       ? OXANameAttempt::kOtherwise
                       : OXANameAttempt::kTaken;
        },
        [&] { myHost.MainLog(); }); // written out before the child leaves
    ASSERT_NE(-1, added) << "an addition failed otherwise than as taken";
    EXPECT_EQ(kNames, added);
    for (int name = 0; name < kNames; ++name)
        EXPECT_EQ("Yes", Output({{"mode", "queryUser"}, {"username", "m" + std::to_string(name)}})) << name;
    std::string error;
    OXAPostgreSQLServer* database = OXAPostgreSQLServer::Shared(error);
    ASSERT_NE(nullptr, database) << error;
    EXPECT_EQ(std::to_string(kNames) + "|" + std::to_string(kNames) + "\n",
              database->Query(source, "SELECT count(*), count(DISTINCT username) FROM __oxadb__email_client__"));
    const std::string log = myHost.MainLog();
    EXPECT_EQ(std::string::npos, log.find("ERROR")) << log;
}

} // namespace
