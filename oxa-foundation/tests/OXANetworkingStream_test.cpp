#include "OXANetworkingStream.h"

#include "OXALogFile.h"
#include "OXAScriptedServer.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using oxatest::ScriptedPeer;
using oxatest::ScriptedServer;

namespace {

const OXAIPAddress kLoopback(0x7F000001u);

std::string Bytes(const OXAString& string_i)
{
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

OXAString Text(const std::string& bytes_i)
{
    return OXAString(bytes_i.data(), static_cast<OXAUInt32>(bytes_i.size()));
}

std::unique_ptr<OXANetworkingStream> OpenTo(const ScriptedServer& server_i, bool readGreeting_i,
                                            OXAUInt32 replyTimeout_i = kOXADefaultReplyTimeout)
{
    return std::unique_ptr<OXANetworkingStream>(OXANetworkingStream::Open(
        kLoopback, server_i.GetPort(), true, readGreeting_i, nullptr, kOXADefaultConnectTimeout, replyTimeout_i));
}

} // namespace

// The greeting is read by Open; each case's server sends it and closes.
TEST(OXANetworkingStream, ReplyCodeAndText)
{
    struct Case {
        std::string reply;
        OXAUInt32 code;
        std::string text;
    } const cases[] = {
        {"220 service ready\r\n", 220, " service ready\r\n"},
        {"250-first\r\n250 last\r\n", 250, "-first\r\n250 last\r\n"},     // multi-line reply
        {"   354 go ahead", 354, " go ahead"},                            // leading blanks consumed
        {"\t 7", 7, ""},                                                  // all consumed
        {"HTTP/1.0 404 Not Found\r\n\r\n", 404, "HTTP/1.0 404 Not Found\r\n\r\n"},  // nothing consumed
        {"+OK ready\r\n", 0, "+OK ready\r\n"},
        {"+OK\r\n250 x", 0, "+OK\r\n250 x"},           // the first word runs to the blank
        {"word", 0, "word"},                           // no blank after the word
        {"abcdefghijkl 42 x", 42, "abcdefghijkl 42 x"}, // the code ends the 15 examined bytes
        {"abcdefghijklmn 42", 0, "abcdefghijklmn 42"},  // the code lies past them
        // Only 15 digits are read (modulo 2^32); the rest stays in the text.
        {"12345678901234567 x", 2249056121u, "67 x"},
        {"", 0, ""},                                    // the peer closes at once
    };
    const std::vector<Case> table(std::begin(cases), std::end(cases));
    ScriptedServer server(static_cast<int>(table.size()),
                          [&](ScriptedPeer& peer_i, int index_i) { peer_i.Send(table[index_i].reply); });
    for (const Case& c : table) {
        std::unique_ptr<OXANetworkingStream> stream = OpenTo(server, true);
        ASSERT_TRUE(stream) << c.reply;
        EXPECT_EQ(c.code, stream->GetResponseCode()) << c.reply;
        EXPECT_EQ(c.text, Bytes(stream->GetResponse())) << c.reply;
        EXPECT_FALSE(stream->HasTimedOut());
    }
}

// A reply that the server leaves open ends after the quiet time; one reply
// may be read per write.
TEST(OXANetworkingStream, ConversationOfWritesAndReplies)
{
    ScriptedServer server(1, [](ScriptedPeer& peer_i, int) {
        peer_i.Send("220 hello\r\n");
        if (peer_i.ReadUntil("HELO x\r\n"))
            peer_i.Send("250 ok\r\n");
        if (peer_i.ReadUntil("QUIT\r\n"))
            peer_i.Send("221 bye\r\n");
    });
    std::unique_ptr<OXANetworkingStream> stream = OpenTo(server, true);
    ASSERT_TRUE(stream);
    EXPECT_EQ(220u, stream->GetResponseCode());

    EXPECT_TRUE(stream->Write("HELO x\r\n"));
    EXPECT_TRUE(stream->ReadResponse());
    EXPECT_EQ(250u, stream->GetResponseCode());
    EXPECT_EQ(" ok\r\n", Bytes(stream->GetResponse()));

    // No write since the last reply: nothing is read and nothing changes.
    EXPECT_FALSE(stream->ReadResponse());
    EXPECT_EQ(250u, stream->GetResponseCode());
    EXPECT_EQ(" ok\r\n", Bytes(stream->GetResponse()));

    EXPECT_TRUE(stream->Write("QUIT\r\n"));
    EXPECT_TRUE(stream->ReadResponse());
    EXPECT_EQ(221u, stream->GetResponseCode());
    stream.reset();
    EXPECT_EQ(std::vector<std::string>{"HELO x\r\nQUIT\r\n"}, server.Finish());
}

// Short pauses join the pieces of one reply; a long silence after data ends
// it, and the rest comes with the next read.
TEST(OXANetworkingStream, QuietTimeEndsAReply)
{
    ScriptedServer server(1, [](ScriptedPeer& peer_i, int) {
        peer_i.Send("2");
        peer_i.Pause(100);
        peer_i.Send("50 first");
        peer_i.Pause(100);
        peer_i.Send(" part");
        peer_i.Pause(1500);
        peer_i.Send("251 second");
    });
    std::unique_ptr<OXANetworkingStream> stream = OpenTo(server, true);
    ASSERT_TRUE(stream);
    EXPECT_EQ(250u, stream->GetResponseCode());
    EXPECT_EQ(" first part", Bytes(stream->GetResponse()));

    stream->SetResponsePossibleFlag(true);
    EXPECT_TRUE(stream->ReadResponse());
    EXPECT_EQ(251u, stream->GetResponseCode());
    EXPECT_EQ(" second", Bytes(stream->GetResponse()));
}

// A peer that never answers, or answers too slowly to finish, costs the reply
// time-out and gives a failed read.
TEST(OXANetworkingStream, ReplyTimeOutIsAFailedRead)
{
    ScriptedServer silent(1, [](ScriptedPeer& peer_i, int) { peer_i.WaitForClose(); });
    std::unique_ptr<OXANetworkingStream> stream = OpenTo(silent, true, 300);
    ASSERT_TRUE(stream) << "a silent greeting still leaves a connected stream";
    EXPECT_TRUE(stream->HasTimedOut());
    EXPECT_EQ(0u, stream->GetResponseCode());
    EXPECT_EQ("", Bytes(stream->GetResponse()));
    stream.reset();

    ScriptedServer trickling(1, [](ScriptedPeer& peer_i, int) {
        peer_i.Send("220 hello\r\n");
        peer_i.ReadUntil("\r\n");
        // One byte every 100 ms: never quiet long enough to end the reply.
        for (int i = 0; i < 100 && peer_i.Pause(100); ++i)
            peer_i.Send("x");
    });
    stream = OpenTo(trickling, true, 1500);
    ASSERT_TRUE(stream);
    EXPECT_EQ(220u, stream->GetResponseCode());
    EXPECT_FALSE(stream->HasTimedOut());
    EXPECT_TRUE(stream->Write("NOOP\r\n"));
    EXPECT_FALSE(stream->ReadResponse());
    EXPECT_TRUE(stream->HasTimedOut());
    EXPECT_EQ(0u, stream->GetResponseCode());
    EXPECT_EQ("", Bytes(stream->GetResponse()));
}

TEST(OXANetworkingStream, PeerClosingWithoutAReply)
{
    ScriptedServer server(1, [](ScriptedPeer&, int) {});
    std::unique_ptr<OXANetworkingStream> stream = OpenTo(server, false);
    ASSERT_TRUE(stream);
    EXPECT_FALSE(stream->ReadResponse());
    EXPECT_FALSE(stream->HasTimedOut());
    EXPECT_EQ(0u, stream->GetResponseCode());
    EXPECT_EQ("", Bytes(stream->GetResponse()));
    // Writing into the closed connection fails without a SIGPIPE.
    bool written = true;
    const OXAString block(static_cast<char>('z'), 65536);
    for (int i = 0; i < 100 && written; ++i)
        written = stream->Write(block);
    EXPECT_FALSE(written);
}

TEST(OXANetworkingStream, LongWriteArrivesWhole)
{
    std::string text;
    for (int i = 0; text.size() < 100000; ++i)
        text += std::to_string(i) + ",";
    ScriptedServer server(1, [&](ScriptedPeer& peer_i, int) {
        if (peer_i.ReadCount(text.size()))
            peer_i.Send("250 got it");
    });
    std::unique_ptr<OXANetworkingStream> stream = OpenTo(server, false);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->Write(Text(text)));
    EXPECT_TRUE(stream->ReadResponse());
    EXPECT_EQ(250u, stream->GetResponseCode());
    stream.reset();
    EXPECT_EQ(std::vector<std::string>{text}, server.Finish());
}

TEST(OXANetworkingStream, OpenFailsWithoutAListener)
{
    EXPECT_EQ(nullptr, OXANetworkingStream::Open(kLoopback, oxatest::GetClosedPort(), true, true, nullptr));

    // A stream that could not connect reads and writes nothing.
    OXANetworkingStream unconnected(kLoopback, oxatest::GetClosedPort(), true, false, nullptr);
    EXPECT_FALSE(unconnected.IsConnected());
    EXPECT_FALSE(unconnected.Write("NOOP\r\n"));
    EXPECT_FALSE(unconnected.ReadResponse());
}

// A listener whose accept queue is full drops new handshakes, so a connect
// to it hangs until the connect time-out.
TEST(OXANetworkingStream, OpenGivesUpAfterTheConnectTimeOut)
{
    unsigned short port = 0;
    const int listener = oxatest::ListenOnLoopback(0, port);

    // Fill the queue: connections that complete are kept open, unaccepted.
    std::vector<std::unique_ptr<OXANetworkingStream>> fillers;
    std::unique_ptr<OXANetworkingStream> stream;
    for (int i = 0; i < 8; ++i) {
        stream.reset(OXANetworkingStream::Open(kLoopback, port, true, false, nullptr, 300));
        if (!stream)
            break;
        fillers.push_back(std::move(stream));
    }
    EXPECT_FALSE(stream);
    EXPECT_LT(fillers.size(), 8u);
    fillers.clear();
    close(listener);
}

TEST(OXANetworkingStream, ResolveDomainNameSplitsThePort)
{
    struct Case {
        const char* host;
        bool resolved;
        OXAUInt16 port;
    } const cases[] = {
        {"127.0.0.1:8080", true, 8080},
        {"127.0.0.1:", true, 0},        // an empty port text reads 0
        {"127.0.0.1", true, 80},        // no port: the default
        {"127.0.0.1:http", true, 0},    // non-numeric reads 0
        {"127.0.0.1:70000", true, 4464}, // kept to 16 bits
        {"127.0.0.1:8080:9", true, 8080},
        {":8080", false, 8080},         // no host name
        {"", false, 80},
    };
    for (const Case& c : cases) {
        OXAIPAddress address(0x01020304u);
        OXAUInt16 port = 1;
        EXPECT_EQ(c.resolved, OXANetworkingStream::ResolveDomainName(c.host, 80, address, port)) << c.host;
        EXPECT_EQ(c.port, port) << c.host;
        EXPECT_EQ(c.resolved ? 0x7F000001u : 0x01020304u, address.GetNumber()) << c.host;
    }
}

// The names are set in a child process with a UTS namespace of its own (root
// only), so the test does not depend on how this machine is named.
TEST(OXANetworkingStream, HostAndDomainNames)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWUTS) != 0)
            _exit(77);
        int failures = 0;
        OXAString name("kept");
        sethostname("oxa-host", 8);
        failures += !(OXANetworkingStream::GetHostName(name) && name == "oxa-host");
        setdomainname("(none)", 6);
        name = "kept";
        failures += !(!OXANetworkingStream::GetDomainName(name) && name.IsEmpty());
        setdomainname("", 0);
        name = "kept";
        failures += !(!OXANetworkingStream::GetDomainName(name) && name.IsEmpty());
        setdomainname("example.test", 12);
        failures += !(OXANetworkingStream::GetDomainName(name) && name == "example.test");
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no UTS namespace for this user";
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// Each reply read is noted in the log, cut to 250 characters, even when empty.
TEST(OXANetworkingStream, EachReplyReadIsNoted)
{
    char folder[] = "/tmp/oxa-stream-log-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string base = std::string(folder) + "/stream";
    const std::string greeting = "220 " + std::string(296, 'a') + "\r\n";
    ScriptedServer server(1, [&](ScriptedPeer& peer_i, int) {
        peer_i.Send(greeting);
        peer_i.ReadUntil("QUIT\r\n");
    });
    {
        OXALogFile log(base.c_str());
        log.SetEventFlags(OXALogFile::kNoteEvent);
        std::unique_ptr<OXANetworkingStream> stream(
            OXANetworkingStream::Open(kLoopback, server.GetPort(), true, true, &log));
        ASSERT_TRUE(stream);
        EXPECT_EQ(220u, stream->GetResponseCode());
        EXPECT_FALSE(stream->ReadResponse()); // no write: not read, not noted
        EXPECT_TRUE(stream->Write("QUIT\r\n"));
        EXPECT_FALSE(stream->ReadResponse()); // the server closes without a word
    }
    std::ifstream file(base + ".log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    ASSERT_EQ(2u, lines.size());
    const std::string note = "NOTE:\tup to 250 chars of server response:";
    EXPECT_EQ(note + " " + greeting.substr(0, 250) + "\r", lines[0].substr(lines[0].find("NOTE:")));
    EXPECT_EQ(note + "\r", lines[1].substr(lines[1].find("NOTE:")));
    std::remove((base + ".log").c_str());
    rmdir(folder);
}

// A piece that begins with digits keeps them in the received text, which the
// reply text loses to the code.
TEST(OXANetworkingStream, ReceivedTextKeepsALeadingNumber)
{
    ScriptedServer server(1, [](ScriptedPeer& peer_i, int) {
        peer_i.Send("2026 was a year\r\n");
        peer_i.WaitForClose();
    });
    std::unique_ptr<OXANetworkingStream> stream = OpenTo(server, true);
    ASSERT_TRUE(stream);
    EXPECT_EQ(2026u, stream->GetResponseCode());
    EXPECT_EQ("2026 was a year\r\n", Bytes(stream->GetReceivedText()));
}

// A peer that keeps sending is cut off at the length bound, not collected
// until the time-out; a reply within the bound reads as before.
TEST(OXANetworkingStream, ReplyLengthLimit)
{
    ScriptedServer server(1, [](ScriptedPeer& peer_i, int) {
        peer_i.Send("+OK 10 bytes\r\n");
        peer_i.ReadUntil("FLOOD\r\n");
        const std::string block(65536, 'x');
        for (int i = 0; i < 2000 && !peer_i.IsStopping(); ++i)
            peer_i.Send(block);
    });
    std::unique_ptr<OXANetworkingStream> stream = OpenTo(server, false, 20000);
    ASSERT_TRUE(stream);
    stream->SetReplyLengthLimit(14);
    EXPECT_TRUE(stream->ReadResponse());
    EXPECT_FALSE(stream->HasExceededLengthLimit());
    EXPECT_EQ("+OK 10 bytes\r\n", Bytes(stream->GetReceivedText()));

    stream->SetReplyLengthLimit(1 << 20);
    EXPECT_TRUE(stream->Write("FLOOD\r\n"));
    EXPECT_FALSE(stream->ReadResponse());
    EXPECT_TRUE(stream->HasExceededLengthLimit());
    EXPECT_FALSE(stream->HasTimedOut());
    EXPECT_EQ("", Bytes(stream->GetReceivedText()));
    EXPECT_EQ("", Bytes(stream->GetResponse()));
}
