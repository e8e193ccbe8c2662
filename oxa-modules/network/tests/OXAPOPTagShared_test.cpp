// <oxaPOP> on two servers that share one PostgreSQL database and fetch the
// same mailbox at once: each looks for a message's unique ID before
// claiming it, so both may find it new. The unique ID's index lets one
// record it; the other passes the message over and logs no error.
#include "OXAModuleTestHost.h"
#include "OXAPostgreSQLServer.h"
#include "OXAScriptedServer.h"
#include "OXATestBackend.h"
#include "OXATestProcesses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using oxatest::ScriptedPeer;
using oxatest::ScriptedServer;

constexpr int kMessages = 25;

// A mailbox of kMessages short messages, unique IDs "u1" and on, that
// deletes nothing.
void Serve(ScriptedPeer& peer_i)
{
    peer_i.Send("+OK POP3 ready\r\n");
    size_t done = 0;
    for (std::string line; peer_i.ReadLine(done, line);) {
        const std::string command = line.substr(0, line.find(' '));
        const int number = std::atoi(line.c_str() + command.size());
        if (command == "UIDL") {
            std::string reply = "+OK\r\n";
            for (int i = 1; i <= kMessages; ++i)
                reply += std::to_string(i) + " u" + std::to_string(i) + "\r\n";
            peer_i.Send(reply + ".\r\n");
        } else if (command == "RETR" && number >= 1 && number <= kMessages) {
            peer_i.Send("+OK\r\nFrom: jane@example.test\r\nSubject: Note " + std::to_string(number) +
                        "\r\n\r\nHello.\r\n.\r\n");
        } else if (command == "QUIT") {
            peer_i.Send("+OK bye\r\n");
            return;
        } else {
            peer_i.Send("+OK\r\n");
        }
    }
}

// Two regions stand for two servers: each its own data folder, one database.
TEST(OXAPOPTagShared, AMessageFetchedThroughTwoServersAtOnceIsRecordedOnce)
{
    std::string source;
    ASSERT_NO_FATAL_FAILURE(OXATestNewPostgreSQLDatabase(source));
    OXAModuleTestHost host;
    ASSERT_TRUE(host.Install(OXA_MODULE_UNDER_TEST));
    host.AddRegion("/second/");

    constexpr int kProcesses = 6;
    const std::vector<int> statuses = OXARunProcesses(kProcesses, [&](int child) {
        // Each server asks a mailbox of its own holding the same messages.
        ScriptedServer mailbox(1, [](ScriptedPeer& peer_i, int) { Serve(peer_i); });
        const std::string server = child % 2 ? "/second/" : "/";
        const std::string body =
            host.RunPage("[<oxaPOP username=\"anna\" password=\"pw\" mailServer=\"127.0.0.1:" +
                             std::to_string(mailbox.GetPort()) + "\" databaseName=\"Mail\" odbcDataSource=\"" +
                             source + "\">]",
                         server + "fetch" + std::to_string(child) + ".oxa")
                .body;
        host.MainLog(); // written out before the child leaves
        return body == "[]" ? 0 : 1;
    });
    for (const int status : statuses)
        EXPECT_TRUE(OXAExitedWithZero(status));

    std::string error;
    OXAPostgreSQLServer* database = OXAPostgreSQLServer::Shared(error);
    ASSERT_NE(nullptr, database) << error;
    EXPECT_EQ(std::to_string(kMessages) + "|" + std::to_string(kMessages) + "\n",
              database->Query(source, "SELECT count(*), count(DISTINCT unique_id) FROM mail"));
    const std::string log = host.MainLog();
    EXPECT_EQ(std::string::npos, log.find("ERROR")) << log;
}

} // namespace
