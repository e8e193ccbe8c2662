// OXAPOP3 against scripted POP3 servers on 127.0.0.1: the exact bytes it
// sends, the login results, retrievals in pieces, and servers that refuse,
// drop the connection, stay silent, trickle or flood.
#include "OXAPOP3.h"

#include "OXAScriptedServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using oxatest::ScriptedPeer;
using oxatest::ScriptedServer;

std::string Bytes(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

OXAString Server(const ScriptedServer& server_i)
{
    return OXAString(("127.0.0.1:" + std::to_string(server_i.GetPort())).c_str());
}

size_t CountLines(const std::string& bytes_i)
{
    size_t count = 0;
    for (std::string::size_type at = bytes_i.find("\r\n"); at != std::string::npos; at = bytes_i.find("\r\n", at + 2))
        ++count;
    return count;
}

// Sends the first reply at once and each further one after the next
// command line; a reply "" closes the connection instead, "(silent)" waits
// for the client to close.
ScriptedServer::Script Dialogue(const std::vector<std::string>& replies_i)
{
    return [replies_i](ScriptedPeer& peer_i, int) {
        for (size_t i = 0; i < replies_i.size(); ++i) {
            while (CountLines(peer_i.GetReceived()) < i) {
                if (!peer_i.ReadCount(peer_i.GetReceived().size() + 1))
                    return;
            }
            if (replies_i[i].empty())
                return;
            if (replies_i[i] == "(silent)")
                break;
            peer_i.Send(replies_i[i]);
        }
        peer_i.WaitForClose();
    };
}

} // namespace

TEST(OXAPOP3, LoginCommandsAndLogoutSendExactBytes)
{
    ScriptedServer server(1, Dialogue({"+OK ready\r\n", "+OK user\r\n", "+ok logged in\r\n",
                                       "+OK 1 list\r\n", "+OK 2 list\r\n", "+OK bye\r\n"}));
    OXAPOP3 client(Server(server), "anna", "s3cret");
    EXPECT_EQ(kPOP3Succeeded, client.Connect());
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ("+OK 1 list\r\n", Bytes(client.SendPOPCommand("UIDL")));
    EXPECT_EQ("+OK 2 list\r\n", Bytes(client.SendPOPCommand("UIDL\r\n")));
    client.Disconnect();
    EXPECT_FALSE(client.IsConnected());
    const std::vector<std::string> received = server.Finish();
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ("USER anna\r\nPASS s3cret\r\nUIDL\r\nUIDL\r\nQUIT\r\n", received[0]);
}

// Each step fails on a refusal, a dropped connection or silence; what was
// sent up to the failure, and nothing after it.
TEST(OXAPOP3, ConnectFailsAtTheStepThatGetsNoPositiveReply)
{
    const struct
    {
        const char* name;
        std::vector<std::string> replies;
        OXAUInt32 result;
        const char* sent;
    } cases[] = {
        {"greeting refused", {"-ERR go away\r\n"}, kPOP3UnableToConnect, ""},
        {"greeting dropped", {""}, kPOP3UnableToConnect, ""},
        {"greeting silent", {"(silent)"}, kPOP3UnableToConnect, ""},
        {"greeting not POP3", {"220 smtp here\r\n"}, kPOP3UnableToConnect, ""},
        {"user refused", {"+OK\r\n", "-ERR no such user\r\n"}, kPOP3UnknownUser, "USER anna\r\n"},
        {"user dropped", {"+OK\r\n", ""}, kPOP3UnknownUser, "USER anna\r\n"},
        {"user silent", {"+OK\r\n", "(silent)"}, kPOP3UnknownUser, "USER anna\r\n"},
        {"password refused", {"+OK\r\n", "+OK\r\n", "-ERR wrong\r\n"}, kPOP3InvalidPassword,
         "USER anna\r\nPASS s3cret\r\n"},
        {"password dropped", {"+OK\r\n", "+OK\r\n", ""}, kPOP3InvalidPassword, "USER anna\r\nPASS s3cret\r\n"},
        {"password silent", {"+OK\r\n", "+OK\r\n", "(silent)"}, kPOP3InvalidPassword,
         "USER anna\r\nPASS s3cret\r\n"},
    };
    for (const auto& c : cases) {
        ScriptedServer server(1, Dialogue(c.replies));
        {
            OXAPOP3 client(Server(server), "anna", "s3cret");
            client.SetTimeouts(2000, 400);
            EXPECT_EQ(c.result, client.Connect()) << c.name;
            // The stream stays until the object goes; a second Connect sends nothing.
            EXPECT_TRUE(client.IsConnected()) << c.name;
            EXPECT_EQ(kPOP3AlreadyConnected, client.Connect()) << c.name;
        }
        const std::vector<std::string> received = server.Finish();
        ASSERT_EQ(1u, received.size()) << c.name;
        EXPECT_EQ(c.sent, received[0]) << c.name;
    }
}

TEST(OXAPOP3, ConnectFailsWithoutAServer)
{
    const std::string closed = "127.0.0.1:" + std::to_string(oxatest::GetClosedPort());
    const char* const servers[] = {closed.c_str(), "", "no-such-host.invalid", "no-such-host.invalid:2110"};
    for (const char* server : servers) {
        OXAPOP3 client(server, "anna", "s3cret");
        EXPECT_EQ(kPOP3UnableToConnect, client.Connect()) << server;
        EXPECT_FALSE(client.IsConnected()) << server;
        // Nothing to log out of.
        client.Disconnect();
    }
}

// A user name or password that would end the command line early is never
// sent; neither is a command holding a line break.
TEST(OXAPOP3, LineBreaksNeverReachTheServer)
{
    const struct
    {
        const char* user;
        const char* password;
        OXAUInt32 result;
        const char* sent;
    } cases[] = {
        {"anna\r\nDELE 1", "s3cret", kPOP3UnknownUser, ""},
        {"anna\n", "s3cret", kPOP3UnknownUser, ""},
        {"anna", "s3cret\r\nDELE 1", kPOP3InvalidPassword, "USER anna\r\n"},
    };
    for (const auto& c : cases) {
        ScriptedServer server(1, Dialogue({"+OK\r\n", "+OK\r\n"}));
        {
            OXAPOP3 client(Server(server), c.user, c.password);
            client.SetTimeouts(2000, 400);
            EXPECT_EQ(c.result, client.Connect()) << c.user;
        }
        EXPECT_EQ(c.sent, server.Finish()[0]) << c.user;
    }

    ScriptedServer server(1, Dialogue({"+OK\r\n", "+OK\r\n", "+OK\r\n", "+OK bye\r\n"}));
    OXAPOP3 client(Server(server), "anna", "s3cret");
    ASSERT_EQ(kPOP3Succeeded, client.Connect());
    EXPECT_EQ("", Bytes(client.SendPOPCommand("DELE 1\r\nDELE 2")));
    EXPECT_EQ("", Bytes(client.SendPOPCommand(OXAString("NOOP\0x", 6))));
    client.Disconnect();
    EXPECT_EQ("USER anna\r\nPASS s3cret\r\nQUIT\r\n", server.Finish()[0]);
}

// A retrieval reads on over pauses longer than the stream's quiet time, in
// any letter case; a piece beginning with digits keeps them; other commands
// get their first read only.
TEST(OXAPOP3, RetrievalInPiecesAndOtherRepliesInOneRead)
{
    ScriptedServer server(1, [](ScriptedPeer& peer_i, int) {
        peer_i.Send("+OK\r\n");
        peer_i.ReadUntil("USER anna\r\n");
        peer_i.Send("+OK\r\n");
        peer_i.ReadUntil("PASS s3cret\r\n");
        peer_i.Send("+OK\r\n");
        peer_i.ReadUntil("retr 1\r\n");
        peer_i.Send("+OK 40 octets\r\nSubject: x\r\n");
        peer_i.Pause(700);
        peer_i.Send("\r\n");
        peer_i.Pause(700);
        peer_i.Send("2026 begins\r\n..stuffed\r\n.\r\n");
        peer_i.ReadUntil("RETR 9\r\n");
        peer_i.Send("-ERR no such message\r\n");
        peer_i.ReadUntil("UIDL\r\n");
        peer_i.Send("+OK\r\n1 aaa\r\n");
        peer_i.Pause(700);
        peer_i.Send("2 bbb\r\n.\r\n");
        peer_i.WaitForClose();
    });
    OXAPOP3 client(Server(server), "anna", "s3cret");
    ASSERT_EQ(kPOP3Succeeded, client.Connect());
    const OXAString message = client.SendPOPCommand("retr 1");
    EXPECT_EQ("+OK 40 octets\r\nSubject: x\r\n\r\n2026 begins\r\n..stuffed\r\n.\r\n", Bytes(message));
    EXPECT_TRUE(OXAPOP3::IsCompleteRetrieval(message));
    const OXAString refused = client.SendPOPCommand("RETR 9");
    EXPECT_EQ("-ERR no such message\r\n", Bytes(refused));
    EXPECT_FALSE(OXAPOP3::IsCompleteRetrieval(refused));
    EXPECT_EQ("+OK\r\n1 aaa\r\n", Bytes(client.SendPOPCommand("UIDL")));
}

// Servers that fail in the middle of a retrieval: each ends it within its
// bound with what came, which is not a complete retrieval.
TEST(OXAPOP3, BrokenRetrievalsEndWithinTheirBounds)
{
    const std::string flood(64 * 1024, 'x');
    const struct
    {
        const char* name;
        std::function<void(ScriptedPeer&)> retrieval;
    } cases[] = {
        {"closes", [](ScriptedPeer& peer_i) { peer_i.Send("+OK\r\nSubject: x\r\n\r\nhalf a bo"); }},
        {"goes silent",
         [](ScriptedPeer& peer_i) {
             peer_i.Send("+OK\r\nSubject: x\r\n\r\nhalf a bo");
             peer_i.WaitForClose();
         }},
        {"trickles",
         [](ScriptedPeer& peer_i) {
             peer_i.Send("+OK\r\n");
             while (peer_i.Pause(100))
                 peer_i.Send("x");
         }},
        {"pauses for ever",
         [](ScriptedPeer& peer_i) {
             peer_i.Send("+OK\r\n");
             while (peer_i.Pause(600))
                 peer_i.Send("line\r\n");
         }},
        {"floods",
         [flood](ScriptedPeer& peer_i) {
             peer_i.Send("+OK\r\n");
             for (int i = 0; i < 1000 && !peer_i.IsStopping(); ++i)
                 peer_i.Send(flood);
         }},
    };
    for (const auto& c : cases) {
        ScriptedServer server(1, [&c](ScriptedPeer& peer_i, int) {
            peer_i.Send("+OK\r\n");
            peer_i.ReadUntil("USER anna\r\n");
            peer_i.Send("+OK\r\n");
            peer_i.ReadUntil("PASS s3cret\r\n");
            peer_i.Send("+OK\r\n");
            peer_i.ReadUntil("RETR 1\r\n");
            c.retrieval(peer_i);
        });
        OXAPOP3 client(Server(server), "anna", "s3cret");
        client.SetTimeouts(2000, 1000);
        client.SetRetrievalTimeLimit(3000);
        ASSERT_EQ(kPOP3Succeeded, client.Connect()) << c.name;
        const auto start = std::chrono::steady_clock::now();
        const OXAString reply = client.SendPOPCommand("RETR 1");
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(OXAPOP3::IsCompleteRetrieval(reply)) << c.name;
        EXPECT_LE(reply.GetLength(), kPOP3RetrievalLengthLimit) << c.name;
        // The retrieval bound plus one reply time-out and its quiet wait.
        EXPECT_LT(elapsed, std::chrono::milliseconds(6000)) << c.name;
    }
}

// One session, however many messages, lasts at most its time limit: a
// server that drips a message never quiet long enough to end a read holds
// the client no longer, and later commands get nothing.
TEST(OXAPOP3, TheSessionEndsByItsTimeLimit)
{
    ScriptedServer server(1, [](ScriptedPeer& peer_i, int) {
        peer_i.Send("+OK\r\n");
        peer_i.ReadUntil("USER anna\r\n");
        peer_i.Send("+OK\r\n");
        peer_i.ReadUntil("PASS s3cret\r\n");
        peer_i.Send("+OK\r\n");
        peer_i.ReadUntil("RETR 1\r\n");
        peer_i.Send("+OK\r\n");
        while (peer_i.Pause(300))
            peer_i.Send("line\r\n");
    });
    OXAPOP3 client(Server(server), "anna", "s3cret");
    client.SetTimeouts(2000, 30000);
    client.SetSessionTimeLimit(1500);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(kPOP3Succeeded, client.Connect());
    EXPECT_FALSE(OXAPOP3::IsCompleteRetrieval(client.SendPOPCommand("RETR 1")));
    EXPECT_EQ("", Bytes(client.SendPOPCommand("RETR 2")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}

// A greeting or reply longer than the reply bound is no reply.
TEST(OXAPOP3, OverlongRepliesAreRefused)
{
    ScriptedServer server(1, [](ScriptedPeer& peer_i, int) {
        const std::string line = "+OK " + std::string(kPOP3ReplyLengthLimit, 'x') + "\r\n";
        peer_i.Send(line);
        peer_i.WaitForClose();
    });
    OXAPOP3 client(Server(server), "anna", "s3cret");
    EXPECT_EQ(kPOP3UnableToConnect, client.Connect());
}
