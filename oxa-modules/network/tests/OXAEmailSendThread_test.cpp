// OXAEmail and its sending thread in process: the recipient lists and
// attachment parts, the message layout, the refusals of Send, and whole
// deliveries through scripted mail and HTTP servers on 127.0.0.1: the spool
// file of a failed message and its "F" report, byte for byte, the resend that
// delivers it and reports "S", and two threads failing at once.
#include "OXAEmail.h"
#include "OXAEmailSendThread.h"
#include "OXAMailTestHost.h"
#include "OXAStringStream.h"
#include "OXAStringUtility.h"
#include "OXATimestamp.h"

#include <gtest/gtest.h>

#include <cctype>

#include <dirent.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using oxamailtest::MailTestHost;
using oxamailtest::ReadFile;
using oxamailtest::SMTPStep;
using oxamailtest::WriteFile;
using oxatest::ScriptedPeer;
using oxatest::ScriptedServer;

// Follows a message from the setters of OXAEmail to the bytes that scripted servers receive. The
// list and attachment tests need no network; the fixture adds a spool folder and a module host for
// the others. Delivery, spooling and reporting happen on another thread, so a test that sends must
// wait for the host's threads before it reads sessions, files or reports. Dates and spool names
// differ from run to run and are compared masked or by their shape. The path below is the one that
// report requests must name.
const char kActionPath[] = "/SendMail.oxamodule";
// Letters and digits made their kind: "Mon, 07 Dec" gives "Aaa, 00 Aaa".
std::string Shape(const std::string& text_i)
{
    std::string shape = text_i;
    // The casts are needed because the character tests of the C library are undefined for a
    // negative char, which bytes above 127 can be.
    for (char& byte : shape)
        byte = std::isupper(static_cast<unsigned char>(byte))   ? 'A'
               : std::islower(static_cast<unsigned char>(byte)) ? 'a'
               : std::isdigit(static_cast<unsigned char>(byte)) ? '0'
                                                                 : byte;
    return shape;
}

// The text with the value of its first Date line, when it has the shape of
// one ("Sun, 06 Dec 2026 09:05:01 " and "GMT" or a sign and four digits),
// replaced by "<date>" and the zone: the line can then be compared exactly.
std::string MaskDate(const std::string& text_i)
{
    // Only a Date at the start of a line counts: at the very beginning of the text, or right after
    // a CR LF.
    const size_t start = text_i.compare(0, 6, "Date: ") == 0 ? 0 : text_i.find("\r\nDate: ");
    if (start == std::string::npos)
        return text_i;
    // Skips the 6 characters of "Date: ", and 2 more for the CR LF when the line is not the first.
    const size_t value = start == 0 ? 6 : start + 8;
    const size_t end = text_i.find("\r\n", value);
    // 26 characters of day, date and time with the space after them, plus at least 3 for "GMT",
    // make 29.
    if (end == std::string::npos || end - value < 29)
        return text_i;
    const std::string zone = text_i.substr(value + 26, end - value - 26);
    const std::string zoneShape = Shape(zone);
    // A value of another shape stays as it is, so the exact comparison that follows fails and
    // shows it.
    if (Shape(text_i.substr(value, 26)) != "Aaa, 00 Aaa 0000 00:00:00 " ||
        (zone != "GMT" && zoneShape != "+0000" && zoneShape != "-0000"))
        return text_i;
    return text_i.substr(0, value) + "<date> " + zone + text_i.substr(end);
}

// The zone of a Date line in this machine's local time.
std::string LocalZone()
{
    // Formatted by OXATimestamp with an empty offset, and the word after the last space is the
    // zone. It is the expected zone of messages that set no GMT offset.
    const std::string now = OXATimestamp().Get(OXATimestamp::kFormatRFC1123, false, OXANumber()).GetCStringAccess();
    return now.substr(now.rfind(' ') + 1);
}

// The counterpart of MaskDate: what a masked Date line looks like. Messages with offset 0 need
// "GMT" here, those without an offset the default.
std::string DateLine(const std::string& zone_i = LocalZone())
{
    return "Date: <date> " + zone_i + "\r\n";
}

// The form body the thread posts: names and values URL-encoded, in order.
std::string Form(const std::vector<std::pair<std::string, std::string>>& arguments_i)
{
    std::string body;
    for (const auto& argument : arguments_i) {
        if (!body.empty())
            body += "&";
        // Only the value passes through the encoder; the name goes in as given. The pairs
        // MessageID, msg1 and Status, S give "MessageID=msg1&Status=S".
        body += argument.first + "=" +
                OXAStringUtility::GetURLEncodedString(argument.second.c_str(), true).GetCStringAccess();
    }
    return body;
}

// What follows the first empty line. The test for npos is needed since npos + 4 wraps round to 3
// and would return most of the request.
std::string BodyOf(const std::string& request_i)
{
    const size_t end = request_i.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request_i.substr(end + 4);
}

// The names of the files in the folder (hidden ones included).
std::set<std::string> FilesIn(const std::string& folder_i)
{
    std::set<std::string> names;
    if (DIR* folder = opendir(folder_i.c_str())) {
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            // Only the two folder entries are left out, so that a temporary file with a leading
            // dot would be noticed.
            if (name != "." && name != "..")
                names.insert(name);
        }
        closedir(folder);
    }
    return names;
}

// A mail server for count_i connections, each running the steps.
std::unique_ptr<ScriptedServer> MailServer(int count_i, const std::vector<SMTPStep>& steps_i)
{
    // The steps are captured by value: the server keeps using them after this function has
    // returned, and callers pass temporaries.
    return std::unique_ptr<ScriptedServer>(new ScriptedServer(
        count_i, [steps_i](ScriptedPeer& peer, int) { oxamailtest::RunSMTPSteps(peer, steps_i); }));
}

// An HTTP server that answers count_i reports.
std::unique_ptr<ScriptedServer> ReportServer(int count_i)
{
    return std::unique_ptr<ScriptedServer>(new ScriptedServer(count_i, [](ScriptedPeer& peer, int) {
        peer.ReadHTTPRequest();
        peer.Send("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    }));
}

// Accepts the greeting and the sender, then refuses the first recipient with 550. The next line it
// reads is answered as the goodbye, so the message text is never transferred.
const std::vector<SMTPStep> kRefusingRecipient = {{SMTPStep::kNothing, "220 ready\r\n"},
                                                  {SMTPStep::kLine, "250 hi\r\n"},
                                                  {SMTPStep::kLine, "250 ok\r\n"},
                                                  {SMTPStep::kLine, "550 no such user\r\n"},
                                                  {SMTPStep::kLine, "221 bye\r\n"}};

std::string Address(const ScriptedServer& server_i)
{
    return "127.0.0.1:" + std::to_string(server_i.GetPort());
}

// Gives each test a folder of its own with a spool folder in it, and a host that runs and counts
// the sending threads. Both paths are built from myFolder, so it must stay the first member.
class OXAEmailSendThreadTest : public ::testing::Test
{
protected:
    OXAEmailSendThreadTest()
        : mySpoolFolder(myFolder.Path() + "/FM"), myHost(myFolder.Path() + "/trace")
    {
        // Made before any message exists, with access for the owner only.
        mkdir(mySpoolFolder.c_str(), 0700);
    }

    void TearDown() override
    {
        // No test may leave a thread behind: it could still use the folder and the host while they
        // are destroyed.
        EXPECT_TRUE(myHost.WaitForThreads());
        EXPECT_EQ(myHost.ThreadCount(), 0);
    }

    // A new message with every header field set.
    std::unique_ptr<OXAEmail> NewMessage(const std::string& server_i, const std::string& reportURL_i)
    {
        // With an empty report URL a failed message is neither spooled nor reported.
        std::unique_ptr<OXAEmail> mail(new OXAEmail(mySpoolFolder.c_str(), reportURL_i.c_str()));
        mail->SetMailServer(server_i.c_str());
        mail->SetSubject("Greetings");
        mail->SetFrom("sender@example.test");
        mail->SetFromname("The Sender");
        mail->SetReplyTo("reply@example.test");
        mail->AddTo("to@example.test");
        mail->AddCC("cc@example.test");
        mail->AddBCC("hidden@example.test");
        mail->SetContentHeader("Content-Type: text/plain");
        mail->SetMessage("Hello\r\n.dot line\r\nBye");
        // Offset 0 makes the Date line end in "GMT" on every machine, so the expected text does
        // not depend on the local zone.
        mail->SetGMTOffset(OXANumber("0"));
        // Send refuses a message without this record.
        mail->AddModuleProxy(myHost.Info());
        return mail;
    }

    // An unstarted thread for the layout alone.
    std::unique_ptr<OXAEmailSendThread> LayoutThread(const OXAEmail& mail_i, const OXAString& contentHeader_i,
                                                     const OXAString& attachments_i, const OXANumber& offset_i,
                                                     const OXAString& fromName_i, const OXAString& cc_i)
    {
        // The thread is never started, so the address is never contacted. The BCC is fixed, which
        // lets the layout test look for it in each text.
        return std::unique_ptr<OXAEmailSendThread>(new OXAEmailSendThread(
            "127.0.0.1:1", "Greetings", "sender@example.test", fromName_i, "", mail_i.GetTo(), cc_i, "b@x.test",
            offset_i, contentHeader_i, "Hello", attachments_i, "", "", "", false, myHost.Info()));
    }

    oxamailtest::TemporaryFolder myFolder;
    std::string mySpoolFolder;
    MailTestHost myHost;
};

// The items go one by one into the same list. A blank one adds nothing, not even a comma, while a
// repeated address is kept twice.
TEST(OXAEmailLists, ItemsAreTrimmedAndJoinedByCommas)
{
    const struct
    {
        std::vector<const char*> items;
        const char* list;
    } cases[] = {
        {{"a@x"}, "a@x"},
        {{"a@x", " \tb@x\r\n"}, "a@x,b@x"},
        {{"", "  ", "\r\n", "a@x"}, "a@x"},
        {{"a@x", "a@x"}, "a@x,a@x"},
    };
    for (const auto& row : cases) {
        OXAString list;
        for (const char* item : row.items)
            AddStringToStringList(item, list);
        EXPECT_EQ(list, row.list);
    }
}

// The envelope gets addresses only: a "," inside a display name, a quoted
// text or a comment does not split, and a piece that gives no sound address
// refuses the whole list.
TEST(OXAEmailLists, EnvelopeAddressesAreTheListsAddressesOnly)
{
    // Empty pieces are skipped, so "a@x,,b@y," gives two addresses. A name without a domain
    // passes, a quoted local part keeps its quotes, and a semicolon outside quotes refuses the
    // list, group syntax included.
    const struct
    {
        const char* list;
        std::vector<std::string> addresses; // empty with sound false: refused
        bool sound;
    } cases[] = {
        {"", {}, true},
        {"a@x", {"a@x"}, true},
        {" a@x , b@y ", {"a@x", "b@y"}, true},
        {"a@x,,b@y,", {"a@x", "b@y"}, true},
        {"postmaster", {"postmaster"}, true},
        {"\"Doe, Jane\" <jane@x>", {"jane@x"}, true},
        {"Jane Doe <jane@x>, \"Smith, J\" <j@y>", {"jane@x", "j@y"}, true},
        {"bob@x (Bob, the builder)", {"bob@x"}, true},
        {"<a@x>", {"a@x"}, true},
        {"\"a b\"@x", {"\"a b\"@x"}, true},
        {"\"Say \\\"hi, there\\\"\" <s@x>", {"s@x"}, true},
        {"Jane Doe jane@x", {}, false},
        {"<a@x", {}, false},
        {"<a@x> trailing", {}, false},
        {"a@", {}, false},
        {"@x", {}, false},
        {"a@x@y", {}, false},
        {"\"unclosed <a@x>", {}, false},
        {"(unclosed a@x", {}, false},
        {"a;b@x", {}, false},
        {"group: a@x;", {}, false},
        {"<a b@x>", {}, false},
        {"<>", {}, false},
        {"a@x, Jane <j@y", {"a@x"}, false},
    };
    for (const auto& c : cases) {
        std::vector<OXAString> found;
        // The result must be checked before the addresses are used: a refusal can leave earlier
        // ones behind, as "a@x, Jane <j@y" leaves a@x.
        EXPECT_EQ(c.sound, OXAEmail::GetEnvelopeAddresses(c.list, found)) << c.list;
        std::vector<std::string> addresses;
        // Copied with its length, so that a NUL inside an address would not hide what follows it.
        for (const OXAString& address : found)
            addresses.emplace_back(address.GetCStringAccess(), address.GetLength());
        EXPECT_EQ(c.addresses, addresses) << c.list;
    }
}

TEST(OXAEmailAttachments, PartsAreFormattedInTheOrderAdded)
{
    OXAEmail mail("", "");
    // Length 0 still makes a complete part with its headers, only without data.
    mail.AddAttachment(OXAStringStream("ignored"), OXAEmail::kBase64Encoding, "empty.bin", 0);
    // Takes 5 of the 11 bytes, "hello", which is "aGVsbG8=" in Base64. The CR LF in the name is
    // dropped, so a file name cannot start a header line of its own.
    mail.AddAttachment(OXAStringStream("hello world"), OXAEmail::kBase64Encoding, "a\r\nb.txt", 5);
    mail.AddAttachment(OXAStringStream("abc"), OXAEmail::kBase64Encoding, "all.txt", -1);
    // Without encoding the bytes are appended bare, with no delimiter and no part headers.
    mail.AddAttachment(OXAStringStream("raw\r\nbytes"), OXAEmail::kNoEncoding, "raw", -1);
    // An encoding code that is not known adds nothing to the attachments.
    mail.AddAttachment(OXAStringStream("other"), OXA_FCC("Xxxx"), "x", -1);
    // A part begins with its own line end and delimiter and ends right after the data. Parts can
    // thus simply be joined, and the composer ends the last one.
    const auto part = [](const std::string& name_i, const std::string& base64_i) {
        return "\r\n--Kestrelvane_MIME_Multipart_Delimiter\r\n"
               "Content-Type: application/octet-stream; name=\"" + name_i + "\"\r\n"
               "Content-Transfer-Encoding: base64\r\n"
               "Content-Disposition: attachment; filename=\"" + name_i + "\"\r\n\r\n" + base64_i;
    };
    EXPECT_EQ(std::string(mail.GetAttachments().GetCStringAccess()),
              part("empty.bin", "") + part("ab.txt", "aGVsbG8=") + part("all.txt", "YWJj") + "raw\r\nbytes");
}

TEST_F(OXAEmailSendThreadTest, TheMessageIsLaidOutWithItsHeadersInOrder)
{
    OXAEmail mail("", "");
    mail.AddTo("to@x.test");
    const std::string attachment = "\r\n--Kestrelvane_MIME_Multipart_Delimiter\r\nContent-Type: x\r\n\r\nQUJD";
    // The offset decides the zone: 0 gives "GMT", -5 gives "-0500", and an empty number the local
    // zone. With attachments the page's content header moves into the first part and a multipart
    // header takes its place. The empty reply address gives no Reply-To line.
    const struct
    {
        const char* name;
        const char* contentHeader;
        std::string attachments;
        OXANumber offset;
        const char* fromName;
        const char* cc;
        std::string expected; // the whole text, the date masked
    } cases[] = {
        {"no attachments: no MIME-Version",
         "Content-Type: text/plain",
         "",
         OXANumber("0"),
         "",
         "",
         "Subject: Greetings\r\nDate: <date> GMT\r\nFrom: sender@example.test\r\nTo: to@x.test\r\n"
         "Content-Type: text/plain\r\n\r\nHello\r\n"},
        {"empty content header: two empty lines",
         "",
         "",
         OXANumber(),
         "The Sender",
         "c@x.test",
         "Subject: Greetings\r\n" + DateLine() +
             "From: The Sender <sender@example.test>\r\nTo: to@x.test\r\nCC: c@x.test\r\n\r\n\r\nHello\r\n"},
        {"attachments: the multipart frame",
         "Content-Type: text/plain\r\nX-Extra: 1",
         attachment,
         OXANumber("-5"),
         "",
         "",
         "Subject: Greetings\r\nDate: <date> -0500\r\nFrom: sender@example.test\r\nTo: to@x.test\r\n"
         "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"Kestrelvane_MIME_Multipart_Delimiter\"\r\n"
         "\r\n--Kestrelvane_MIME_Multipart_Delimiter\r\nContent-Type: text/plain\r\nX-Extra: 1\r\n\r\nHello\r\n"
         "\r\n--Kestrelvane_MIME_Multipart_Delimiter\r\nContent-Type: x\r\n\r\nQUJD\r\n"
         "--Kestrelvane_MIME_Multipart_Delimiter--\r\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        OXAString text;
        // Composing needs no running thread, so the text is inspected without a mail server.
        ASSERT_TRUE(LayoutThread(mail, row.contentHeader, row.attachments.c_str(), row.offset, row.fromName, row.cc)
                        ->ComposeMessage(text));
        EXPECT_EQ(MaskDate(text.GetCStringAccess()), row.expected);
        EXPECT_EQ(std::string(text.GetCStringAccess()).find("b@x.test"), std::string::npos); // BCC
    }
}

TEST_F(OXAEmailSendThreadTest, SendRefusesLineBreaksAndMissingFieldsAndStartsNothing)
{
    // Ready to take a whole delivery, so a message sent in spite of a refusal would show up as a
    // session at the end.
    auto server = MailServer(1, oxamailtest::AcceptingSteps(1));
    const std::string address = Address(*server);
    // Each row spoils one field of an otherwise complete message, so the refusal can only come
    // from that field. The subject with a NUL gives its length, 8, because a plain C string would
    // end after "Hi". A content header may hold several lines parted by CR LF, but not a lone LF.
    const struct
    {
        const char* name;
        std::function<void(OXAEmail&)> change;
    } cases[] = {
        {"server", [&](OXAEmail& m) { m.SetMailServer((address + "\r\nX").c_str()); }},
        {"from", [](OXAEmail& m) { m.SetFrom("a@x\r\nRCPT TO: <evil@x>"); }},
        {"from name", [](OXAEmail& m) { m.SetFromname("Name\nBcc: evil@x"); }},
        {"reply-to", [](OXAEmail& m) { m.SetReplyTo("r@x\rX: y"); }},
        {"subject", [](OXAEmail& m) { m.SetSubject("Hi\r\nBcc: evil@x"); }},
        {"subject with NUL", [](OXAEmail& m) { m.SetSubject(OXAString("Hi\0there", 8)); }},
        {"to", [](OXAEmail& m) { m.AddTo("x@y\r\nDATA"); }},
        {"cc", [](OXAEmail& m) { m.AddCC("x@y\nz@w"); }},
        {"bcc", [](OXAEmail& m) { m.AddBCC("x@y\rz@w"); }},
        {"malformed recipient", [](OXAEmail& m) { m.AddCC("Jane Doe jane@x"); }},
        {"content header lone LF", [](OXAEmail& m) { m.SetContentHeader("Content-Type: text/plain\nBcc: e@x"); }},
        {"no server", [](OXAEmail& m) { m.SetMailServer(""); }},
        {"no sender", [](OXAEmail& m) { m.SetFrom(""); }},
        {"no To recipient", [](OXAEmail& m) { m.ClearTo(); }},
        {"no record", [](OXAEmail& m) { m.AddModuleProxy(nullptr); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, as the changes would otherwise add up.
        std::unique_ptr<OXAEmail> mail = NewMessage(address, "");
        row.change(*mail);
        EXPECT_FALSE(mail->Send(0));
        // The refusal happens within Send itself, so the count can be checked without waiting.
        EXPECT_EQ(myHost.ThreadCount(), 0);
    }
    EXPECT_TRUE(server->Finish().empty());

    // A resend names a spool file, nothing else.
    for (const char* name : {"../secret", "msg12/../../x", "other", "msg"}) {
        // A sound name is "msg" and digits. These four climb out of the folder, do so after a
        // sound beginning, lack the prefix, or lack the digits.
        OXAEmail resend(mySpoolFolder.c_str(), name, "");
        resend.AddModuleProxy(myHost.Info());
        EXPECT_FALSE(resend.Send(0)) << name;
    }
}

TEST_F(OXAEmailSendThreadTest, ADeliveredNewMessageGoesOutWholeAndPostsNothing)
{
    // The 3 stands for the recipients to accept: To, CC and BCC each get a RCPT TO line.
    auto mailServer = MailServer(1, oxamailtest::AcceptingSteps(3));
    auto reports = ReportServer(1);
    std::unique_ptr<OXAEmail> mail = NewMessage(Address(*mailServer), reports->GetURL(kActionPath));
    // On the wire the lone LF becomes CR LF, each line that starts with a dot gets a second one,
    // and the missing last line end is added.
    mail->SetMessage("Hello\nlone LF\r\n.dot line\r\n.\r\nBye");
    ASSERT_TRUE(mail->Send(0));
    mail.reset(); // the thread holds copies
    ASSERT_TRUE(myHost.WaitForThreads());

    const std::vector<std::string> sessions = mailServer->Finish();
    ASSERT_EQ(sessions.size(), 1u);
    // The whole session from HELO to QUIT. The BCC address occurs in its RCPT TO line and nowhere
    // in the headers.
    const std::string expected =
        "HELO " + oxamailtest::MachineName() + "\r\nMAIL FROM: <sender@example.test>\r\nRCPT TO: <to@example.test>\r\n"
        "RCPT TO: <cc@example.test>\r\nRCPT TO: <hidden@example.test>\r\nDATA\r\n"
        "Subject: Greetings\r\n" + DateLine("GMT") +
        "From: The Sender <sender@example.test>\r\nReply-To: reply@example.test\r\nTo: to@example.test\r\n"
        "CC: cc@example.test\r\nContent-Type: text/plain\r\n\r\nHello\r\nlone LF\r\n..dot line\r\n..\r\nBye\r\n"
        ".\r\nQUIT\r\n";
    EXPECT_EQ(MaskDate(sessions[0]), expected);
    // A new message that arrives is not reported and leaves no file; only a failure or a resend
    // posts something.
    EXPECT_TRUE(reports->Finish().empty());
    EXPECT_TRUE(FilesIn(mySpoolFolder).empty());
}

// One message goes through its whole life: refused, spooled, reported with "F", resent from the
// file, reported with "S" and removed.
TEST_F(OXAEmailSendThreadTest, AFailedMessageIsSpooledAndReportedThenResentAndCleared)
{
    auto mailServer = MailServer(1, kRefusingRecipient);
    auto reports = ReportServer(1);
    std::unique_ptr<OXAEmail> mail = NewMessage(Address(*mailServer), reports->GetURL(kActionPath));
    ASSERT_TRUE(mail->Send(0));
    ASSERT_TRUE(myHost.WaitForThreads());
    mailServer->Finish();

    // One private spool file: the message as it went to the dialogue.
    const std::set<std::string> files = FilesIn(mySpoolFolder);
    ASSERT_EQ(files.size(), 1u);
    const std::string name = *files.begin();
    EXPECT_EQ(Shape(name).substr(0, 4), "aaa0");
    // From the fourth character on the shape may hold only zeros, meaning that the name has
    // nothing but digits after "msg".
    EXPECT_EQ(Shape(name).find_first_not_of('0', 3), std::string::npos) << name;
    // The three letters and at most 22 digits.
    EXPECT_LE(name.size(), 25u);
    struct stat status;
    ASSERT_EQ(stat((mySpoolFolder + "/" + name).c_str(), &status), 0);
    // The mask leaves the permission bits alone: reading and writing for the owner, nothing for
    // others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::string spooled = ReadFile(mySpoolFolder + "/" + name);
    // The file keeps the body already stuffed, followed by the dot line and an empty line. It does
    // not name the BCC recipient, whom only the report carries.
    EXPECT_EQ(MaskDate(spooled), "Subject: Greetings\r\n" + DateLine("GMT") +
                                     "From: The Sender <sender@example.test>\r\nReply-To: reply@example.test\r\n"
                                     "To: to@example.test\r\nCC: cc@example.test\r\nContent-Type: text/plain\r\n"
                                     "\r\nHello\r\n..dot line\r\nBye\r\n.\r\n\r\n");

    const std::vector<std::string> posted = reports->Finish();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].substr(0, posted[0].find("\r\n")), std::string("POST ") + kActionPath + " HTTP/1.0");
    // Compared as one string, so the order of the fields counts too. The info is the sender's own
    // wording for code 550, not the server's "no such user".
    EXPECT_EQ(BodyOf(posted[0]), Form({{"MessageID", name},
                                       {"Status", "F"},
                                       {"SMTPServer", Address(*mailServer)},
                                       {"From", "sender@example.test"},
                                       {"ReplyTo", "reply@example.test"},
                                       {"To", "to@example.test"},
                                       {"CC", "cc@example.test"},
                                       {"BCC", "hidden@example.test"},
                                       {"Subject", "Greetings"},
                                       {"Info", "550- Mailbox Unavailable"}}));

    // The resend: fresh headers, the stored body once stuffed, the file gone.
    auto secondServer = MailServer(1, oxamailtest::AcceptingSteps(1));
    auto secondReports = ReportServer(1);
    // The name from the folder selects the file. Sender, recipients and subject are not taken from
    // it and must be set again.
    OXAEmail resend(mySpoolFolder.c_str(), name.c_str(), secondReports->GetURL(kActionPath).c_str());
    resend.SetMailServer(Address(*secondServer).c_str());
    resend.SetFrom("admin@example.test");
    resend.AddTo("to@example.test");
    resend.SetSubject("Again");
    resend.AddModuleProxy(myHost.Info());
    ASSERT_TRUE(resend.Send(0));
    ASSERT_TRUE(myHost.WaitForThreads());
    const std::vector<std::string> sessions = secondServer->Finish();
    ASSERT_EQ(sessions.size(), 1u);
    // Skips the command and its line end, 6 characters, to begin at the first header.
    const std::string text = sessions[0].substr(sessions[0].find("DATA\r\n") + 6);
    // The CC and Reply-To lines of the file are gone because the resend sets neither. "..dot line"
    // goes out as stored; stuffing it again would give three dots. No offset was set, so the date
    // is in local time.
    EXPECT_EQ(MaskDate(text), "Subject: Again\r\n" + DateLine() +
                                  "From: admin@example.test\r\nTo: to@example.test\r\n"
                                  "Content-Type: text/plain\r\n\r\nHello\r\n..dot line\r\nBye\r\n.\r\nQUIT\r\n");
    const std::vector<std::string> cleared = secondReports->Finish();
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(BodyOf(cleared[0]), Form({{"MessageID", name}, {"Status", "S"}}));
    EXPECT_TRUE(FilesIn(mySpoolFolder).empty());
}

TEST_F(OXAEmailSendThreadTest, AResendDropsOnlyTheRenewedHeadersOfTheHeaderPart)
{
    const std::string name = "msg2461000123";
    // Written by hand to differ from what a failed delivery leaves: header names in other cases, a
    // lone LF after the To line, and no dot line at the end.
    WriteFile(mySpoolFolder + "/" + name, "subject: old one\r\nDATE: Mon\r\nto: old@x\nX-Kept: 1\r\n"
                                          "MIME-Version: 1.0\r\n\r\nSubject: stays in the text\r\n"
                                          "...stuffed twice\r\nlast line without a dot line");
    auto mailServer = MailServer(1, oxamailtest::AcceptingSteps(1));
    auto reports = ReportServer(1);
    OXAEmail resend(mySpoolFolder.c_str(), name.c_str(), reports->GetURL(kActionPath).c_str());
    resend.SetMailServer(Address(*mailServer).c_str());
    resend.SetFrom("a@x.test");
    resend.AddTo("b@x.test");
    resend.AddModuleProxy(myHost.Info());
    ASSERT_TRUE(resend.Send(0));
    ASSERT_TRUE(myHost.WaitForThreads());
    const std::vector<std::string> sessions = mailServer->Finish();
    ASSERT_EQ(sessions.size(), 1u);
    const std::string text = sessions[0].substr(sessions[0].find("DATA\r\n") + 6);
    // The Subject line in the text stays, since the search for old headers ends at the first empty
    // line. The three dots pass unchanged, and the missing line end and dot line are supplied.
    EXPECT_EQ(MaskDate(text), DateLine() + "From: a@x.test\r\nTo: b@x.test\r\n"
                                           "X-Kept: 1\r\nMIME-Version: 1.0\r\n\r\n"
                                           "Subject: stays in the text\r\n...stuffed twice\r\n"
                                           "last line without a dot line\r\n.\r\nQUIT\r\n");
    EXPECT_EQ(reports->Finish().size(), 1u);
    EXPECT_TRUE(FilesIn(mySpoolFolder).empty());
}

TEST_F(OXAEmailSendThreadTest, AResendWhoseFileIsGoneSendsNothingAndReportsS)
{
    auto mailServer = MailServer(1, oxamailtest::AcceptingSteps(1));
    auto reports = ReportServer(1);
    // The name is sound but the spool folder is empty, so there is nothing to read.
    OXAEmail resend(mySpoolFolder.c_str(), "msg123", reports->GetURL(kActionPath).c_str());
    resend.AddModuleProxy(myHost.Info());
    ASSERT_TRUE(resend.Send(0)); // a resend needs no other field
    ASSERT_TRUE(myHost.WaitForThreads());
    EXPECT_TRUE(mailServer->Finish().empty());
    const std::vector<std::string> posted = reports->Finish();
    ASSERT_EQ(posted.size(), 1u);
    // A missing file counts as settled: the report says "S" though no mail went out.
    EXPECT_EQ(BodyOf(posted[0]), "MessageID=msg123&Status=S");
}

// With a sealer the report carries the seal of exactly its fields.
TEST_F(OXAEmailSendThreadTest, AReportCarriesTheSealOfItsFields)
{
    auto reports = ReportServer(1);
    OXAEmail resend(mySpoolFolder.c_str(), "msg123", reports->GetURL(kActionPath).c_str());
    resend.AddModuleProxy(myHost.Info());
    // Brackets in place of a real seal let the expected value show exactly which text was handed
    // over.
    resend.SetReportSealer([](const OXAString& text_i) { return "[" + text_i + "]"; });
    ASSERT_TRUE(resend.Send(0));
    ASSERT_TRUE(myHost.WaitForThreads());
    const std::vector<std::string> posted = reports->Finish();
    ASSERT_EQ(posted.size(), 1u);
    // Decoded, the seal is "[6:msg1231:S]": each value follows its length and a colon, so "msg123"
    // and "S" cannot be confused with another split of the same letters.
    EXPECT_EQ(BodyOf(posted[0]), "MessageID=msg123&Status=S&Seal=%5B6%3Amsg1231%3AS%5D");
}

TEST_F(OXAEmailSendThreadTest, AFailedResendRewritesItsFileAndAMessageWithoutFolderOrURLIsNotSpooled)
{
    const std::string name = "msg77";
    // Has the form of a spooled message, ending in the dot line and an empty line.
    WriteFile(mySpoolFolder + "/" + name, "X-A: 1\r\n\r\nbody\r\n.\r\n\r\n");
    // One connection for the resend and one for the new message; only the resend has a report URL,
    // so one report is expected.
    auto mailServer = MailServer(2, kRefusingRecipient);
    auto reports = ReportServer(1);
    OXAEmail resend(mySpoolFolder.c_str(), name.c_str(), reports->GetURL(kActionPath).c_str());
    resend.SetMailServer(Address(*mailServer).c_str());
    resend.SetFrom("a@x.test");
    resend.AddTo("b@x.test");
    resend.AddModuleProxy(myHost.Info());
    ASSERT_TRUE(resend.Send(0));

    // It has the spool folder but no URL to report to, so its failure must leave no file.
    std::unique_ptr<OXAEmail> lost = NewMessage(Address(*mailServer), "");
    ASSERT_TRUE(lost->Send(0));
    ASSERT_TRUE(myHost.WaitForThreads());
    EXPECT_EQ(mailServer->Finish().size(), 2u);
    // The failed resend keeps its name, and no second file appears beside it.
    EXPECT_EQ(FilesIn(mySpoolFolder), std::set<std::string>{name});
    // The file now has the headers of the resend in front of the kept X-A line, while the body and
    // its closing dot line appear once, as before.
    EXPECT_EQ(MaskDate(ReadFile(mySpoolFolder + "/" + name)),
              DateLine() + "From: a@x.test\r\nTo: b@x.test\r\nX-A: 1\r\n\r\nbody\r\n.\r\n\r\n");
    const std::vector<std::string> posted = reports->Finish();
    ASSERT_EQ(posted.size(), 1u);
    // The first 30 characters end within the name of the server field, before values that change
    // with the port.
    EXPECT_EQ(BodyOf(posted[0]).substr(0, 30), "MessageID=msg77&Status=F&SMTPS");
}

TEST_F(OXAEmailSendThreadTest, SpoolNamesAdvanceWhileTakenAlsoBetweenThreads)
{
    // The name is the number without its decimal point. The second value has 25 digits and is cut
    // to 22.
    EXPECT_EQ(OXAEmailSendThread::GetSpoolName(OXANumber("2451812.70040509")), "msg245181270040509");
    EXPECT_EQ(OXAEmailSendThread::GetSpoolName(OXANumber("123456789012345678901234.5")), "msg1234567890123456789012");

    // Every writer starts from the same value, so they all want the same name at first.
    const OXANumber start("2461388.50000000");
    const OXATokenizedString lines = OXAEmailSendThread::SplitIntoLines("a\r\n");
    constexpr int kWriters = 8;
    // Sized beforehand: each thread writes only its own element and the vector never grows, so no
    // lock is needed.
    std::vector<std::string> names(kWriters);
    std::vector<std::thread> writers;
    for (int index = 0; index < kWriters; ++index) {
        // The index is copied because the loop goes on changing it; the rest is captured by
        // reference, which holds as the threads are joined below.
        writers.emplace_back([&, index] {
            names[index] =
                OXAEmailSendThread::WriteSpoolFile(mySpoolFolder.c_str(), "", start, lines).GetCStringAccess();
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    const std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kWriters));
    EXPECT_EQ(FilesIn(mySpoolFolder), distinct); // no temporary file left
    // One writer gets the starting value itself, its trailing zeros dropped: 2461388.5 gives
    // "msg24613885".
    EXPECT_EQ(distinct.count("msg24613885"), 1u);
    // Each taken name moves the value on by 0.0000001, so the eighth writer ends 7 steps up, at
    // 2461388.5000007.
    EXPECT_EQ(distinct.count("msg24613885000007"), 1u); // the value plus 0.0000007
    // Each file is complete whatever the order of the writers: the line, the dot line and the
    // empty line.
    for (const std::string& name : distinct)
        EXPECT_EQ(ReadFile(mySpoolFolder + "/" + name), "a\r\n.\r\n\r\n");
}

TEST_F(OXAEmailSendThreadTest, TheTraceLogTakesTheMainLogsRotationAndMask)
{
    // D and W put year, month and day into the file name, M only year and month. N and the unknown
    // letter X keep the undated name.
    const struct
    {
        const char* letter;
        OXAUInt32 flags;
        const char* file; // the name's shape, or null for no file
    } cases[] = {
        {"N", 0xFF, "aaaaa.aaa"},
        {"D", 0x1FF, "aaaaa.0000.00.00.A.aaa"},
        {"W", 0x01, "aaaaa.0000.00.00.A.aaa"},
        {"M", 0x01, "aaaaa.0000.00.A.aaa"},
        {"X", 0x01, "aaaaa.aaa"},
        {"N", 0x04, nullptr}, // errors only: the notes are left out
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.letter);
        // A folder and a host for each row, so that its files are not mixed with those of the row
        // before.
        oxamailtest::TemporaryFolder folder;
        MailTestHost host(folder.Path() + "/trace");
        // Set before the thread object is made, since that object is given the host's record when
        // it is constructed.
        host.SetLog(row.letter, row.flags);
        {
            // Never started and with its fields left empty: Trace is called directly, and the
            // inner block destroys the object before the files are read.
            OXAEmailSendThread thread("", "", "", "", "", "", "", "", OXANumber(), "", "", "", "", "", "", false,
                                      host.Info());
            thread.Trace("a note");
        }
        EXPECT_EQ(host.ThreadCount(), 0);
        const std::set<std::string> files = FilesIn(folder.Path());
        if (row.file == nullptr) {
            EXPECT_TRUE(files.empty());
            continue;
        }
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(Shape(*files.begin()), row.file) << *files.begin();
        // The shapes of D and W are alike, so the letter itself is looked for, as in ".D.log".
        // Names without a date have no letter to check.
        if (std::string("DWM").find(row.letter) != std::string::npos) {
            EXPECT_NE(files.begin()->find(std::string(".") + row.letter + ".log"), std::string::npos);
        }
        EXPECT_NE(ReadFile(folder.Path() + "/" + *files.begin()).find("NOTE:\ta note"), std::string::npos);
    }
}

// The host runs the thread and counts its end: the thread itself calls back
// nothing, so it never uses the request's record after the request.
TEST_F(OXAEmailSendThreadTest, AfterSendTheThreadCallsTheHostNoMore)
{
    auto mailServer = MailServer(1, kRefusingRecipient);
    auto reports = ReportServer(1);
    std::unique_ptr<OXAEmail> mail = NewMessage(Address(*mailServer), reports->GetURL(kActionPath));
    ASSERT_TRUE(mail->Send(0));
    // Counted as soon as Send returns, while the failing delivery, the spool file and the report
    // may still lie ahead.
    const size_t before = myHost.Calls().size();
    EXPECT_EQ(myHost.Calls().back(), "MTSt"); // the log path was asked for before
    ASSERT_TRUE(myHost.WaitForThreads());
    EXPECT_EQ(myHost.Calls().size(), before);
    // Shows that the thread did run to its end, so the unchanged number of calls means something.
    EXPECT_EQ(reports->Finish().size(), 1u);
}

TEST_F(OXAEmailSendThreadTest, TwoThreadsFailingAtOnceLeaveTwoFilesAndTwoReports)
{
    // Two connections here and two reports below, one for each message.
    auto mailServer = MailServer(2, kRefusingRecipient);
    auto reports = ReportServer(2);
    std::unique_ptr<OXAEmail> first = NewMessage(Address(*mailServer), reports->GetURL(kActionPath));
    std::unique_ptr<OXAEmail> second = NewMessage(Address(*mailServer), reports->GetURL(kActionPath));
    second->SetSubject("Second");
    // Both threads are started before either is waited for, so they can look for a spool name at
    // the same moment.
    ASSERT_TRUE(first->Send(0));
    ASSERT_TRUE(second->Send(0));
    ASSERT_TRUE(myHost.WaitForThreads());
    mailServer->Finish();
    const std::set<std::string> files = FilesIn(mySpoolFolder);
    EXPECT_EQ(files.size(), 2u);
    const std::vector<std::string> posted = reports->Finish();
    ASSERT_EQ(posted.size(), 2u);
    std::set<std::string> reported;
    for (const std::string& request : posted) {
        // Takes the message id: the 10 characters of "MessageID=" are skipped and the first "&"
        // ends it.
        const std::string body = BodyOf(request);
        reported.insert(body.substr(10, body.find('&') - 10));
    }
    // Equal sets mean that each report names a file of its own; a name used twice would leave the
    // set one short.
    EXPECT_EQ(reported, files);
}

} // namespace
