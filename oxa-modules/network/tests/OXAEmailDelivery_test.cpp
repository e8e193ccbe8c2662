// Deliveries to a real mail server: Debian's aiosmtpd on 127.0.0.1, storing
// into a Maildir of the test's own. A message with two attachments and a BCC
// recipient is checked by Python's MIME parser (check_delivered_mail.py); a
// message that failed elsewhere is resent to it from its spool file.
#include "OXAEmail.h"
#include "OXAFileStream.h"
#include "OXAMailTestHost.h"
#include "OXAStringStream.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Sends mail with OXAEmail to a live aiosmtpd child process and reads what reaches its Maildir.
// The fixture checks that Python can import the package, then starts the server and waits until it
// takes connections. Send only starts a background thread, so a test must wait for the host's
// threads before it looks at the Maildir, the spool folder or the reports. The children started
// here inherit environ, which POSIX leaves to the program to declare.
extern char** environ;

namespace {

using oxamailtest::MailTestHost;
using oxamailtest::ReadFile;
using oxamailtest::SMTPStep;
using oxatest::ScriptedPeer;
using oxatest::ScriptedServer;

// The system's interpreter, where Debian puts the package.
const char kPython[] = "/usr/bin/python3";

// Gives the child's process id, or -1 when it could not be started. posix_spawn does not search
// PATH, so the first argument must be a full path, and the caller must wait for the child.
int Spawn(const std::vector<std::string>& arguments_i)
{
    std::vector<char*> argv;
    // The pointers lead into the caller's strings, which outlive the call; the cast only serves
    // the parameter type of posix_spawn.
    for (const std::string& argument : arguments_i)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return child;
}

// Gives the exit code, 0 to 255, or -1 when the program did not start or was ended by a signal.
int RunAndWait(const std::vector<std::string>& arguments_i)
{
    const pid_t child = Spawn(arguments_i);
    int status = 0;
    // The child's id is tested first because waitpid with -1 would wait for just any child, such
    // as a running mail server.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool CanConnect(unsigned short port_i)
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_i);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // Closed on either outcome: polling every 50 ms for 15 seconds makes up to about 300 probes,
    // and each would otherwise keep a descriptor.
    close(probe);
    return connected;
}

// Full paths in the order readdir gives them, not sorted. A folder that cannot be opened gives an
// empty list, as an empty one does.
std::vector<std::string> Entries(const std::string& folder_i)
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(folder_i.c_str())) {
        while (dirent* entry = readdir(folder)) {
            if (entry->d_name[0] != '.')
                names.push_back(folder_i + "/" + entry->d_name);
        }
        closedir(folder);
    }
    return names;
}

// aiosmtpd storing into a Maildir; stopped (by its own process id) at the end.
class MailSink
{
public:
    // Returns after 15 seconds at the latest, whether or not the server answers, so the user must
    // ask IsReady before sending.
    explicit MailSink(const std::string& maildir_i) : myMaildir(maildir_i)
    {
        // The port is picked before the server runs, because it goes onto the command line.
        myPort = oxatest::GetClosedPort();
        myProcess = Spawn({kPython, "-m", "aiosmtpd", "-n", "-l", "127.0.0.1:" + std::to_string(myPort), "-c",
                           "aiosmtpd.handlers.Mailbox", myMaildir});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // A failed start leaves -1 here and ends the loop at once instead of using up the 15
        // seconds.
        while (myProcess > 0 && !CanConnect(myPort) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~MailSink()
    {
        // The guard matters: kill with -1 would signal every process this user may signal.
        if (myProcess > 0) {
            kill(myProcess, SIGTERM);
            // Collects the child, and makes sure that it has stopped writing before the test's
            // folder goes away.
            waitpid(myProcess, nullptr, 0);
        }
    }
    bool IsReady() const { return myProcess > 0 && CanConnect(myPort); }
    std::string Address() const { return "127.0.0.1:" + std::to_string(myPort); }
    // By the Maildir convention a message is moved into "new" once it is completely written, so no
    // half-stored message is listed.
    std::vector<std::string> Stored() const { return Entries(myMaildir + "/new"); }

private:
    std::string myMaildir;
    unsigned short myPort = 0;
    pid_t myProcess = -1;
};

class OXAEmailDeliveryTest : public ::testing::Test
{
protected:
    // The trace path is taken from myFolder, which must therefore be declared before myHost.
    OXAEmailDeliveryTest() : myHost(myFolder.Path() + "/trace") {}

    void SetUp() override
    {
        // A skip in SetUp leaves out the test body, but TearDown still runs, then with mySink
        // null.
        if (RunAndWait({kPython, "-c", "import aiosmtpd"}) != 0)
            GTEST_SKIP() << "python3-aiosmtpd is not installed (scripts/install-deps.sh installs it)";
        mySink.reset(new MailSink(myFolder.Path() + "/Maildir"));
        ASSERT_TRUE(mySink->IsReady());
    }

    void TearDown() override
    {
        // Threads first, then the server, so that no thread loses its server in the middle of a
        // dialogue.
        EXPECT_TRUE(myHost.WaitForThreads());
        mySink.reset();
    }

    oxamailtest::TemporaryFolder myFolder;
    MailTestHost myHost;
    std::unique_ptr<MailSink> mySink;
};

TEST_F(OXAEmailDeliveryTest, AMessageWithTwoAttachmentsParsesAsMIMEAndHidesItsBCC)
{
    // Every byte value, and a text that the encoder's line ends cut.
    std::string binary;
    // Three rounds of 256 values make 768 bytes, among them NUL, CR and LF.
    for (int round = 0; round < 3; ++round)
        for (int value = 0; value < 256; ++value)
            binary += static_cast<char>(value);
    const std::string text = "line one\r\n.line two\r\n" + std::string(200, 'x');
    const std::string first = myFolder.Path() + "/bytes.bin";
    const std::string second = myFolder.Path() + "/notes.txt";
    oxamailtest::WriteFile(first, binary);
    oxamailtest::WriteFile(second, text);

    // Without a spool folder and a report URL a failed delivery leaves no trace but the missing
    // message.
    OXAEmail mail("", "");
    mail.SetMailServer(mySink->Address().c_str());
    mail.SetSubject("Two attachments");
    mail.SetFrom("sender@example.test");
    mail.SetFromname("The Sender");
    mail.SetReplyTo("reply@example.test");
    mail.AddTo("to@example.test");
    mail.AddCC("cc@example.test");
    mail.AddBCC("hidden@example.test");
    mail.SetContentHeader("Content-Type: text/plain; charset=us-ascii");
    // The middle line is a lone dot, which would end the SMTP data early if it went out unstuffed.
    mail.SetMessage("Hello from the thread\r\n.\r\nThe end");
    const int all = -1;
    mail.AddAttachment(OXAFileStream(OXAFileSpecification(first.c_str()), 4096), OXAEmail::kBase64Encoding,
                       "bytes.bin", all);
    // The text has 21 + 200 = 221 bytes; this attachment gives its length outright, while -1 above
    // takes the whole stream.
    const int length = static_cast<int>(text.size());
    mail.AddAttachment(OXAStringStream(text.c_str()), OXAEmail::kBase64Encoding, "notes.txt", length);
    mail.AddModuleProxy(myHost.Info());
    ASSERT_TRUE(mail.Send(0));
    ASSERT_TRUE(myHost.WaitForThreads());

    // To, CC and BCC share one SMTP transaction, so the three recipients make one stored file.
    ASSERT_EQ(mySink->Stored().size(), 1u);
    EXPECT_EQ(RunAndWait({kPython, OXA_MAIL_CHECKER, myFolder.Path() + "/Maildir", "hidden@example.test", first,
                          second}),
              0);
    // A line feed in front, so that the first header is found like the others.
    const std::string stored = "\n" + ReadFile(mySink->Stored()[0]);
    // The line feeds on both sides make each header match as a whole line.
    for (const char* header : {"\nSubject: Two attachments\n", "\nFrom: The Sender <sender@example.test>\n",
                               "\nReply-To: reply@example.test\n", "\nTo: to@example.test\n",
                               "\nCC: cc@example.test\n", "\nMIME-Version: 1.0\n"})
        EXPECT_NE(stored.find(header), std::string::npos) << header;
    EXPECT_NE(stored.find("\nHello from the thread\n.\nThe end\n"), std::string::npos);
}

// The first delivery goes to a scripted server that fails it, which leaves the spool file; the
// second names that file and goes to aiosmtpd.
TEST_F(OXAEmailDeliveryTest, ASpooledMessageIsResentWithItsBodyLinesAndCleared)
{
    const std::string spool = myFolder.Path() + "/FM";
    mkdir(spool.c_str(), 0700);
    // The refusal comes only after the whole message was sent, so the sender has already stuffed
    // and transmitted every line.
    ScriptedServer refusing(1, [](ScriptedPeer& peer, int) {
        oxamailtest::RunSMTPSteps(peer, {{SMTPStep::kNothing, "220 ready\r\n"},
                                         {SMTPStep::kLine, "250 hi\r\n"},
                                         {SMTPStep::kLine, "250 ok\r\n"},
                                         {SMTPStep::kLine, "250 ok\r\n"},
                                         {SMTPStep::kLine, "354 go\r\n"},
                                         {SMTPStep::kMessageEnd, "452 full\r\n"},
                                         {SMTPStep::kLine, "221 bye\r\n"}});
    });
    ScriptedServer reports(2, [](ScriptedPeer& peer, int) {
        peer.ReadHTTPRequest();
        peer.Send("HTTP/1.0 200 OK\r\n\r\n");
    });
    const std::string url = reports.GetURL("/SendMail.oxamodule");
    // Covers one leading dot, two, a lone dot, an empty line, and a last line without a line end.
    const char body[] = "First line\r\n.starts with a dot\r\n..two dots\r\n.\r\n\r\nlast";

    OXAEmail mail(spool.c_str(), url.c_str());
    mail.SetMailServer(("127.0.0.1:" + std::to_string(refusing.GetPort())).c_str());
    mail.SetFrom("sender@example.test");
    mail.AddTo("to@example.test");
    mail.SetContentHeader("Content-Type: text/plain");
    mail.SetMessage(body);
    mail.AddModuleProxy(myHost.Info());
    ASSERT_TRUE(mail.Send(0));
    ASSERT_TRUE(myHost.WaitForThreads());
    const std::vector<std::string> spooled = Entries(spool);
    ASSERT_EQ(spooled.size(), 1u);
    // Cuts the folder and the slash off the path: a resend and the reports use the bare file name.
    const std::string name = spooled[0].substr(spool.size() + 1);

    // The form with three arguments makes a resend. It sets no message and no content header,
    // since both come from the spool file.
    OXAEmail resend(spool.c_str(), name.c_str(), url.c_str());
    resend.SetMailServer(mySink->Address().c_str());
    resend.SetFrom("sender@example.test");
    resend.AddTo("to@example.test");
    resend.AddModuleProxy(myHost.Info());
    ASSERT_TRUE(resend.Send(0));
    ASSERT_TRUE(myHost.WaitForThreads());

    EXPECT_TRUE(Entries(spool).empty());
    const std::vector<std::string> posted = reports.Finish();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_NE(posted[0].find("\r\n\r\nMessageID=" + name + "&Status=F&"), std::string::npos);
    // The success report is compared whole, the 4 skipping the empty line before the body; the
    // failure report carries more fields, so only its start is checked.
    EXPECT_EQ(posted[1].substr(posted[1].find("\r\n\r\n") + 4), "MessageID=" + name + "&Status=S");
    ASSERT_EQ(mySink->Stored().size(), 1u);
    const std::string stored = ReadFile(mySink->Stored()[0]);
    // The server undoes the stuffing and stores LF line ends: the lines as
    // the page gave them, exactly once stuffed on the wire.
    const std::string expected = "\n\nFirst line\n.starts with a dot\n..two dots\n.\n\nlast\n";
    // The expected text starts with two line feeds, the end of the last header and the empty line,
    // which pins the first body line to its place.
    EXPECT_NE(stored.find(expected), std::string::npos) << stored;
}

} // namespace
