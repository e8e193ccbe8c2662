// The SMTP dialogue of the sending thread against scripted mail servers on
// 127.0.0.1: the exact lines the client sends and the result text for each
// kind of reply, for multi-line replies, dropped connections and silent
// servers; and the dot-stuffing of the message text.
#include "OXAEmailSendThread.h"
#include "OXAMailTestHost.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using oxamailtest::kDrop;
using oxamailtest::kSilent;
using oxamailtest::MailTestHost;
using oxamailtest::SMTPStep;
using oxatest::ScriptedPeer;
using oxatest::ScriptedServer;

// What a scripted step waits for before it answers: nothing for the greeting, a command line, or
// the end of the message text.
const SMTPStep::Await kNothing = SMTPStep::kNothing;
const SMTPStep::Await kLine = SMTPStep::kLine;
const SMTPStep::Await kEnd = SMTPStep::kMessageEnd;

// A silent server is given up after this long in these tests.
constexpr OXAUInt32 kShortReplyBound = 1500;

// Runs the dialogue without starting the sending thread: a test calls SendFormattedMessage itself,
// on a thread of its own choosing, and compares the text it returns.
class OXASMTPDialogueTest : public ::testing::Test
{
protected:
    OXASMTPDialogueTest() : myHost(myFolder.Path() + "/trace") {}

    // A thread object that is never started, for its dialogue alone.
    std::unique_ptr<OXAEmailSendThread> MakeThread(const std::string& server_i)
    {
        std::unique_ptr<OXAEmailSendThread> thread(new OXAEmailSendThread(
            server_i.c_str(), "s", "sender@example.test", "", "", "a@example.test, ,b@example.test", "", "",
            OXANumber(), "", "", "", "", "", "", false, myHost.Info()));
        // Has to be set before the dialogue begins, or the silent servers would hold the tests up
        // for the normal time limit.
        thread->SetReplyTimeout(kShortReplyBound);
        return thread;
    }

    // The recipient pieces as the thread makes them: To, CC and BCC joined.
    static OXATokenizedString Recipients() { return OXATokenizedString("a@example.test, ,b@example.test,,", ","); }

    // The dots are doubled before the split because SplitIntoLines adds the terminating "." line
    // itself, and that one must stay single.
    static OXATokenizedString Lines()
    {
        OXAString text("Subject: s\r\n\r\n.hidden\r\nbody\r\n.\r\nend\r\n");
        OXAEmailSendThread::PrepareMessageForOutput(text);
        return OXAEmailSendThread::SplitIntoLines(text);
    }

    // The tests hold their thread objects in local variables, so these are destroyed by the time
    // this runs and the count must be back at zero.
    void TearDown() override { EXPECT_EQ(myHost.ThreadCount(), 0); }

    // Declared before myHost because the constructor builds the host's trace path from it. It is
    // also destroyed after the host for that reason.
    oxamailtest::TemporaryFolder myFolder;
    MailTestHost myHost;
};

// Built from the machine's own name, as the HELO line differs from one machine to the next.
const std::string kHelo = "HELO " + oxamailtest::MachineName() + "\r\n";
const std::string kMail = "MAIL FROM: <sender@example.test>\r\n";
const std::string kRcptA = "RCPT TO: <a@example.test>\r\n";
const std::string kRcptB = "RCPT TO: <b@example.test>\r\n";
const std::string kData = "DATA\r\n";
// The text line "." goes out stuffed; only the terminator is a lone ".".
const std::string kText = "Subject: s\r\n\r\n..hidden\r\nbody\r\n..\r\nend\r\n.\r\n";
const std::string kQuit = "QUIT\r\n";
// What the client sends when nothing is refused before the text. Of the pieces in Recipients(),
// the blank one and the empty ones get no RCPT line.
const std::string kUpToData = kHelo + kMail + kRcptA + kRcptB + kData;

// One row of the table below: the server plays the steps in order, and afterwards both the bytes
// it received and the result text must match exactly.
struct DialogueCase
{
    const char* name;
    std::vector<SMTPStep> steps;
    // Empty when the client must not send a single command, as after a 554 greeting.
    std::string sent;   // every byte the client sent
    // An empty text means that the server accepted the message.
    std::string result; // the dialogue's result text
};

// Plays every row on a server and a thread object of its own, all at the same time, and compares
// the outcomes after all have ended.
TEST_F(OXASMTPDialogueTest, EachReplyLeadsToTheExpectedLinesAndResult)
{
    // A refusal with a code the client knows gives "code- text" in the client's own words; another
    // code gives "Unexpected reply", with 0 for a reply that has no number. A refusal is followed
    // by QUIT, except for a greeting of 554 or 421, and a dropped connection by nothing more. Once
    // the final line is answered with 250 the result stays empty, whatever happens at QUIT.
    const DialogueCase cases[] = {
        {"accepted, multi-line replies read as one",
         {{kNothing, "220-first\r\n220 ready\r\n"},
          {kLine, "250-hello\r\n250-SIZE 10\r\n250 HELP\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "251 forwarded\r\n"},
          {kLine, "354 go\r\n"},
          {kEnd, "250 queued\r\n"},
          {kLine, "221 bye\r\n"}},
         kUpToData + kText + kQuit,
         ""},
        {"greeting 554: no command at all",
         {{kNothing, "554 go away\r\n"}},
         "",
         "554- Transaction Failed"},
        {"greeting 421: no command at all",
         {{kNothing, "421 busy\r\n"}},
         "",
         "421- Service Not Available"},
        {"greeting other than 220, outside the table: QUIT",
         {{kNothing, "300 odd\r\n"}, {kLine, "221 bye\r\n"}},
         kQuit,
         "Unexpected reply 300 to greeting"},
        {"HELO refused",
         {{kNothing, "220 ready\r\n"}, {kLine, "501 bad name\r\n"}, {kLine, "221 bye\r\n"}},
         kHelo + kQuit,
         "501- Syntax Error In Arguments"},
        {"MAIL refused",
         {{kNothing, "220 ready\r\n"}, {kLine, "250 hi\r\n"}, {kLine, "553 no\r\n"}, {kLine, "221 bye\r\n"}},
         kHelo + kMail + kQuit,
         "553- Mailbox Name Syntax Error"},
        {"first RCPT refused (multi-line): the others get no RCPT",
         {{kNothing, "220 ready\r\n"},
          {kLine, "250 hi\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "550-no such\r\n550 user\r\n"},
          {kLine, "221 bye\r\n"}},
         kHelo + kMail + kRcptA + kQuit,
         "550- Mailbox Unavailable"},
        {"RCPT answered with a code outside the table",
         {{kNothing, "220 ready\r\n"},
          {kLine, "250 hi\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "599 odd\r\n"},
          {kLine, "221 bye\r\n"}},
         kHelo + kMail + kRcptA + kRcptB + kQuit,
         "Unexpected reply 599 to RCPT TO"},
        {"MAIL answered without a code",
         {{kNothing, "220 ready\r\n"}, {kLine, "250 hi\r\n"}, {kLine, "hello there\r\n"}, {kLine, "221 bye\r\n"}},
         kHelo + kMail + kQuit,
         "Unexpected reply 0 to MAIL FROM"},
        {"DATA refused",
         {{kNothing, "220 ready\r\n"},
          {kLine, "250 hi\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "503 order\r\n"},
          {kLine, "221 bye\r\n"}},
         kUpToData + kQuit,
         "503- Bad Command Sequence"},
        {"final line refused",
         {{kNothing, "220 ready\r\n"},
          {kLine, "250 hi\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "354 go\r\n"},
          {kEnd, "554 rejected\r\n"},
          {kLine, "221 bye\r\n"}},
         kUpToData + kText + kQuit,
         "554- Transaction Failed"},
        {"final line answered 471, outside the table",
         {{kNothing, "220 ready\r\n"},
          {kLine, "250 hi\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "354 go\r\n"},
          {kEnd, "471 later\r\n"},
          {kLine, "221 bye\r\n"}},
         kUpToData + kText + kQuit,
         "Unexpected reply 471 to the message text"},
        {"QUIT refused after acceptance changes nothing",
         {{kNothing, "220 ready\r\n"},
          {kLine, "250 hi\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "354 go\r\n"},
          {kEnd, "250 queued\r\n"},
          {kLine, "500 what\r\n"}},
         kUpToData + kText + kQuit,
         ""},
        {"dropped after acceptance, at QUIT",
         {{kNothing, "220 ready\r\n"},
          {kLine, "250 hi\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "354 go\r\n"},
          {kEnd, "250 queued\r\n"},
          {kLine, kDrop}},
         kUpToData + kText + kQuit,
         ""},
        {"dropped before the greeting", {{kNothing, kDrop}}, "", "No greeting from the server"},
        {"dropped at HELO", {{kNothing, "220 ready\r\n"}, {kLine, kDrop}}, kHelo, "No reply to HELO (connection closed)"},
        {"dropped at MAIL",
         {{kNothing, "220 ready\r\n"}, {kLine, "250 hi\r\n"}, {kLine, kDrop}},
         kHelo + kMail,
         "No reply to MAIL FROM (connection closed)"},
        {"dropped at RCPT",
         {{kNothing, "220 ready\r\n"}, {kLine, "250 hi\r\n"}, {kLine, "250 ok\r\n"}, {kLine, kDrop}},
         kHelo + kMail + kRcptA,
         "No reply to RCPT TO (connection closed)"},
        {"dropped at DATA",
         {{kNothing, "220 ready\r\n"},
          {kLine, "250 hi\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, kDrop}},
         kUpToData,
         "No reply to DATA (connection closed)"},
        {"dropped after the final line",
         {{kNothing, "220 ready\r\n"},
          {kLine, "250 hi\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "354 go\r\n"},
          {kEnd, kDrop}},
         kUpToData + kText,
         "No reply to the message text (connection closed)"},
        {"silent from the start", {{kNothing, kSilent}}, "", "No greeting from the server within the time limit"},
        {"silent at MAIL",
         {{kNothing, "220 ready\r\n"}, {kLine, "250 hi\r\n"}, {kLine, kSilent}},
         kHelo + kMail,
         "No reply to MAIL FROM within the time limit"},
        {"silent after the final line",
         {{kNothing, "220 ready\r\n"},
          {kLine, "250 hi\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "250 ok\r\n"},
          {kLine, "354 go\r\n"},
          {kEnd, kSilent}},
         kUpToData + kText + kQuit,
         "No reply to the message text within the time limit"},
    };

    // Each dialogue waits out quiet replies, so the cases run side by side.
    struct Outcome
    {
        // Written by the row's runner thread; "received" is filled in by the test's thread after
        // that runner has been joined.
        std::string result;
        std::vector<std::string> received;
    };
    // Sized in advance, so each runner writes to its own element and no lock is needed.
    std::vector<Outcome> outcomes(std::size(cases));
    std::vector<std::unique_ptr<OXAEmailSendThread>> threads;
    std::vector<std::unique_ptr<ScriptedServer>> servers;
    for (const DialogueCase& row : cases) {
        const std::vector<SMTPStep> steps = row.steps;
        servers.emplace_back(new ScriptedServer(1, [steps](ScriptedPeer& peer, int) {
            oxamailtest::RunSMTPSteps(peer, steps);
        }));
        // The port is known only once the server exists, so each thread object is made after its
        // server. Both vectors are complete before the first runner starts, because growing them
        // could move elements a runner is using.
        threads.push_back(MakeThread("127.0.0.1:" + std::to_string(servers.back()->GetPort())));
    }
    std::vector<std::thread> runners;
    // Shared by all runners, which only read them.
    const OXATokenizedString recipients = Recipients();
    const OXATokenizedString lines = Lines();
    for (size_t index = 0; index < std::size(cases); ++index) {
        // The index is captured by value since the loop goes on changing it. The rest can be taken
        // by reference, as every runner is joined before this function ends.
        runners.emplace_back([&, index] {
            outcomes[index].result = threads[index]->SendFormattedMessage(recipients, lines).GetCStringAccess();
        });
    }
    for (size_t index = 0; index < std::size(cases); ++index) {
        // The join comes first: only then is the result complete and the client's side of the
        // dialogue over.
        runners[index].join();
        outcomes[index].received = servers[index]->Finish();
    }
    // The checks wait until every runner is joined. A failing ASSERT leaves the function at once,
    // and destroying a std::thread that is still joinable would end the whole program.
    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].name);
        // Exactly one connection: the client does not try again after a failure.
        ASSERT_EQ(outcomes[index].received.size(), 1u);
        EXPECT_EQ(outcomes[index].received[0], cases[index].sent);
        EXPECT_EQ(outcomes[index].result, cases[index].result);
    }
}

TEST_F(OXASMTPDialogueTest, ServerTextsAreResolvedWithTheirPortOrPort25)
{
    // No listener on 127.0.0.1:25 here, so the bare host name ends at the
    // connection; the test cannot tell anything when port 25 is served.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(25);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A successful connect means that something listens on port 25, and then the "localhost" row
    // is left out.
    const bool port25Served = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);

    // A port without a listener, so the connection is refused quickly instead of running into a
    // time limit.
    const unsigned short closedPort = oxatest::GetClosedPort();
    struct
    {
        std::string server;
        // The text gives the server as it was written and then the port used. "localhost"
        // therefore ends in ":25", while a server written with its port shows that port twice. A
        // text with no host before the colon fails at the lookup.
        std::string result;
    } cases[] = {
        {"localhost", "Unable to connect to server (localhost:25)"},
        {"127.0.0.1:" + std::to_string(closedPort),
         "Unable to connect to server (127.0.0.1:" + std::to_string(closedPort) + ":" + std::to_string(closedPort) +
             ")"},
        {":25", "DNS lookup failed (:25)"},
    };
    for (const auto& row : cases) {
        if (row.server == "localhost" && port25Served)
            continue;
        SCOPED_TRACE(row.server);
        EXPECT_EQ(MakeThread(row.server)->SendFormattedMessage(Recipients(), Lines()), row.result.c_str());
    }
}

// With an empty list of lines the client still greets the server and names sender and recipients,
// then quits without DATA and reports why.
TEST_F(OXASMTPDialogueTest, NoMessageLinesSendNoData)
{
    ScriptedServer server(1, [](ScriptedPeer& peer, int) {
        // The four 250 replies answer HELO, MAIL and the two RCPT lines; the 221 answers QUIT.
        oxamailtest::RunSMTPSteps(peer, {{kNothing, "220 ready\r\n"},
                                         {kLine, "250 hi\r\n"},
                                         {kLine, "250 ok\r\n"},
                                         {kLine, "250 ok\r\n"},
                                         {kLine, "250 ok\r\n"},
                                         {kLine, "221 bye\r\n"}});
    });
    const OXAString result = MakeThread("127.0.0.1:" + std::to_string(server.GetPort()))
                                 ->SendFormattedMessage(Recipients(), OXATokenizedString());
    EXPECT_EQ(result, "No message text to send");
    EXPECT_EQ(server.Finish(), std::vector<std::string>{kHelo + kMail + kRcptA + kRcptB + kQuit});
    // Linux's word for no domain never names the machine.
    EXPECT_EQ(kHelo.find("(none)"), std::string::npos);
    // "HELO " and the line end take 7 characters, so more than that means the machine's name is
    // not empty.
    EXPECT_GT(kHelo.size(), 7u);

    // The trace log, on the main log's base path without rotation.
    const std::string trace = oxamailtest::ReadFile(myFolder.Path() + "/trace.log");
    for (const char* line : {"send formatted message begin", "DNS lookup ok 127.0.0.1:", "server connection ok",
                             "up to 250 chars of server response: 220 ready", "sending helo", "status code 250",
                             "sending rcpt cmd", "sending mail quit", "status code to quit 221",
                             "sending mail state closed"})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
}

TEST(OXASMTPDotStuffing, LeadingDotsAreDoubledAndOnlyTheTerminatorIsALoneDot)
{
    // A line gains one dot whenever it begins with one, also if it already has two: "..b" becomes
    // "...b". A dot further along, as in "c .", stays as it is. The empty text stays empty, since
    // the terminator is not added in this step.
    const struct
    {
        const char* text;
        const char* prepared;
    } cases[] = {
        {"", ""},
        {".", ".."},
        {".a\r\n.\r\nb", "..a\r\n..\r\nb"},
        {"a\r\n..b\r\n", "a\r\n...b\r\n"},
        {"a.b\r\nc .\r\n", "a.b\r\nc .\r\n"},
        {"x\n.y", "x\n.y"}, // a lone LF is made CR LF before this step
    };
    for (const auto& row : cases) {
        OXAString text(row.text);
        OXAEmailSendThread::PrepareMessageForOutput(text);
        EXPECT_EQ(text, row.prepared) << row.text;
    }
    // The text passed in is already stuffed, and splitting it adds no further dots.
    const OXATokenizedString lines = OXAEmailSendThread::SplitIntoLines("..a\r\nb\r\n");
    // Fatal, so that the four lookups below stay within the list. The last, empty piece is not
    // sent as a line: in the dialogue above, QUIT follows directly after the "." line.
    ASSERT_EQ(lines.GetTokenCount(), 4u);
    EXPECT_EQ(lines[0], "..a");
    EXPECT_EQ(lines[1], "b");
    EXPECT_EQ(lines[2], ".");
    EXPECT_EQ(lines[3], ""); // the empty last line after the final CR LF
}

} // namespace
