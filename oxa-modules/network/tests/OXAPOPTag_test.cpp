// <oxaPOP> through the module test host against a scripted POP3 mailbox on
// 127.0.0.1: the records and attachment files it makes, the commands it
// sends (no RETR for a known message, DELE only after a stored one), and
// its failures. Header lookup and attachment names are checked alone.
#include "OXAModuleTestHost.h"
#include "OXAScriptedServer.h"
#include "POPTag.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using oxatest::ScriptedPeer;
using oxatest::ScriptedServer;

// One row of a table as text, column name to value. Records() writes an SQL NULL as "(null)", so
// "" in an expectation means a stored empty string.
typedef std::map<std::string, std::string> Record;

// Tests fill this by position, as in {"uid-b", text, 1}, so the order of the fields matters; the
// last two may be left out.
struct Message
{
    // Sent in the UIDL listing after the message's number, and the key under which Records()
    // returns the stored row.
    std::string uniqueID;
    std::string text;       // as the mailbox holds it (CR LF lines)
    int refusals = 0;       // RETR answered -ERR this many times
    // Set at QUIT, not at DELE. The element stays in the vector, so the numbers of the other
    // messages do not shift.
    bool deleted = false;
};

// A POP3 mailbox for user "anna", password "s3cret": UIDL, RETR (dot
// stuffing), DELE (carried out at QUIT) and QUIT, one command per line.
class Mailbox
{
public:
    explicit Mailbox(std::vector<Message> messages_i) : myMessages(std::move(messages_i)) {}

    // The returned function holds a pointer to this mailbox, so the mailbox has to outlive the
    // server that runs it; the tests declare it first. Refusals used up and messages deleted on
    // one connection carry over to the next, which lets a test run the tag several times against
    // one mailbox.
    ScriptedServer::Script Script()
    {
        return [this](ScriptedPeer& peer_i, int) { Serve(peer_i); };
    }
    const std::vector<Message>& Messages() const { return myMessages; }

private:
    // Serves one connection. DELE only notes an index; the messages are marked as deleted when
    // QUIT arrives, as POP3 prescribes.
    void Serve(ScriptedPeer& peer_i)
    {
        peer_i.Send("+OK POP3 ready\r\n");
        std::set<size_t> marked;
        size_t done = 0;
        for (;;) {
            std::string line;
            // A client that goes away without QUIT ends here, and the indexes in "marked" are
            // dropped with nothing deleted.
            if (!peer_i.ReadLine(done, line))
                return;
            // Without a space, find() gives npos and the whole line is the command.
            const std::string command = line.substr(0, line.find(' '));
            // For "RETR 2" this reads " 2" and gives 2. For a bare "QUIT" it starts at the end of
            // the text and gives 0, which the range checks below turn away.
            const size_t number = std::strtoul(line.c_str() + command.size(), nullptr, 10);
            if (command == "USER") {
                peer_i.Send("+OK\r\n");
            } else if (command == "PASS") {
                // The whole line is compared, so any other password gets -ERR. The loop then goes
                // on, and it is up to the client to end the session.
                peer_i.Send(line == "PASS s3cret" ? "+OK logged in\r\n" : "-ERR authentication failed\r\n");
            } else if (command == "UIDL") {
                std::string reply = "+OK\r\n";
                // The number is the position in the vector plus one, with deleted messages left
                // out but still counted. Once messages 1 and 3 are gone, the listing is "2 uid-b",
                // and the second run is expected to send "RETR 2".
                for (size_t i = 0; i < myMessages.size(); ++i) {
                    if (!myMessages[i].deleted)
                        reply += std::to_string(i + 1) + " " + myMessages[i].uniqueID + "\r\n";
                }
                peer_i.Send(reply + ".\r\n");
            } else if (command == "RETR" && number >= 1 && number <= myMessages.size()) {
                // Numbers start at 1. The check above has already turned away 0, so the
                // subtraction cannot wrap round.
                Message& message = myMessages[number - 1];
                if (message.refusals > 0) {
                    // Each refusal uses up one. With refusals = 1 the first RETR gets -ERR and the
                    // next one, here from a later run, gets the message.
                    --message.refusals;
                    peer_i.Send("-ERR message locked\r\n");
                    continue;
                }
                // getline cuts at the LF and leaves the CR on the part, so adding "\n" restores CR
                // LF. A line that begins with a dot gets a second one: ".leading dot" goes out as
                // "..leading dot", and the client cannot take it for the terminator. Texts should
                // end in CR LF, so that the final "." stands on a line of its own.
                std::string stuffed;
                std::istringstream lines(message.text);
                for (std::string part; std::getline(lines, part);)
                    stuffed += (part.rfind(".", 0) == 0 ? "." : "") + part + "\n";
                peer_i.Send("+OK message follows\r\n" + stuffed + ".\r\n");
            } else if (command == "DELE" && number >= 1 && number <= myMessages.size()) {
                // Being a set, it takes a repeated DELE for the same message as one.
                marked.insert(number - 1);
                peer_i.Send("+OK deleted\r\n");
            } else if (command == "QUIT") {
                for (size_t index : marked)
                    myMessages[index].deleted = true;
                peer_i.Send("+OK bye\r\n");
                return;
            } else {
                peer_i.Send("-ERR unknown command\r\n");
            }
        }
    }

    std::vector<Message> myMessages;
};

// Each odd line here feeds a check: two Received lines (the topmost is stored), a folded Subject
// (its first line is stored), a quoted name containing a comma, a body with an engine tag that
// must be stored as text and not run, and a line that needs dot stuffing.
const char kPlainMessage[] =
    "Return-Path: <jane@example.test>\r\n"
    "Received: from a.example.test by b.example.test\r\n"
    "Received: from c.example.test by d.example.test\r\n"
    "From: \"Doe, Jane\" <jane@example.test>\r\n"
    "To: anna@example.test\r\n"
    "Subject: Folded\r\n"
    " over two lines\r\n"
    "Date: Mon, 14 Dec 2026 10:00:00 +0000\r\n"
    "Message-ID: <1@example.test>\r\n"
    "\r\n"
    "Hello <oxaGet name=\"x\">\r\n"
    ".leading dot\r\n";

// "note.txt" is "Hello, attachment!\n" in Base64.
const char kMultipartMessage[] =
    "From: bob@example.test\r\n"
    "Subject: Files\r\n"
    "Mime-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n"
    "\r\n"
    "preamble\r\n"
    "--XYZ\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "The text part.\r\n"
    "--XYZ\r\n"
    "Content-Type: text/plain\r\n"
    "Content-Disposition: attachment; filename=\"note.txt\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "SGVsbG8sIGF0dGFjaG1lbnQhCg==\r\n"
    "--XYZ\r\n"
    "Content-Disposition: attachment; filename=\"x.oxa\"\r\n"
    "\r\n"
    "<oxaGet name=\"a\">\r\n"
    "--XYZ\r\n"
    "Content-Disposition: attachment; filename=\"y.OXA.txt\"\r\n"
    "\r\n"
    "y\r\n"
    "--XYZ\r\n"
    "Content-Disposition: attachment; filename=\".htaccess\"\r\n"
    "\r\n"
    "h\r\n"
    "--XYZ--\r\n";

// The host is a member, so each test starts with a host of its own, while all runs within one test
// share its database and files.
class OXAPOPTagTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // module.
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    // The tag stands between brackets, so a body of "[]" shows that it wrote nothing to the page.
    // The text in more_i is put directly behind the last attribute and must therefore begin with a
    // space.
    OXAModuleTestPage Collect(const ScriptedServer& server_i, const std::string& more_i = "")
    {
        return myHost.RunPage("[<oxaPOP username=\"anna\" password=\"s3cret\" mailServer=\"127.0.0.1:" +
                              std::to_string(server_i.GetPort()) + "\" databaseName=\"Mail\"" + more_i + ">]");
    }

    // Gives "(none)" when the page never set the variable, which the failure cases tell apart from
    // a count of "0". With resultVariableName="mail" the name to ask for is "mail_ResultCount".
    static std::string Count(const OXAModuleTestPage& page_i, const std::string& name_i = "oxaPOP_ResultCount")
    {
        const auto found = page_i.variables.find(name_i);
        return found == page_i.variables.end() ? "(none)" : found->second;
    }

    // The records of the table, by unique ID.
    std::map<std::string, Record> Records(const std::string& table_i = "Mail")
    {
        // Stays empty when the database cannot be opened or the table is missing, so a caller has
        // to check the size or a field to notice. The table name goes into the SQL as it is and
        // must be a plain identifier.
        std::map<std::string, Record> records;
        sqlite3* database = nullptr;
        // Opened read-only and without the create flag: a database found here was made by the
        // module, not by this helper.
        if (sqlite3_open_v2(myHost.RegionDatabase().c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(database, ("SELECT * FROM " + table_i).c_str(), -1, &statement, nullptr) ==
                SQLITE_OK) {
                while (sqlite3_step(statement) == SQLITE_ROW) {
                    Record record;
                    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                        // The text is fetched before its length, because sqlite3_column_bytes then
                        // counts the bytes of that same UTF-8 form. Passing the length keeps a
                        // body whole even if it holds a zero byte.
                        const unsigned char* text = sqlite3_column_text(statement, column);
                        record[sqlite3_column_name(statement, column)] =
                            text ? std::string(reinterpret_cast<const char*>(text),
                                               static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                                 : "(null)";
                    }
                    // Rows with the same unique ID would fall together here, so the size of the
                    // result counts distinct IDs.
                    records[record["Unique_ID"]] = record;
                }
            }
            // Reached also when the prepare failed; finalizing a null statement does nothing. It
            // has to come before the close, which is refused while a statement is still open.
            sqlite3_finalize(statement);
        }
        sqlite3_close(database);
        return records;
    }

    // File name to content, read as binary so that line ends compare exactly. With the error code
    // passed in, a missing folder gives an empty map instead of an exception. The default is the
    // folder the tag uses when attachmentFolderLocation is not given.
    std::map<std::string, std::string> Files(const std::string& folder_i = "Attachments")
    {
        std::map<std::string, std::string> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(myHost.WebRoot() + "/" + folder_i, error)) {
            std::ifstream file(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(file), {});
        }
        return files;
    }

    OXAModuleTestHost myHost;
};

} // namespace

// One run covers a plain message, one with attachments and one whose body is too long to be stored
// whole.
TEST_F(OXAPOPTagTest, FirstRunCreatesTheDatabaseAndStoresEveryMessage)
{
    // Longer than the 51200 bytes that the last checks expect to be kept.
    const std::string longBody(60000, 'b');
    Mailbox mailbox({{"uid-plain", kPlainMessage},
                     {"uid-files", kMultipartMessage},
                     {"uid-long", "From: carol@example.test\r\n\r\n" + longBody + "\r\n"}});
    ScriptedServer server(1, mailbox.Script());
    const OXAModuleTestPage page = Collect(server);
    EXPECT_EQ("[]", page.body);
    EXPECT_EQ("3", Count(page));
    // Everything the client sent on the first connection, compared exactly: it also shows that
    // nothing is deleted unless the tag asks for it.
    EXPECT_EQ("USER anna\r\nPASS s3cret\r\nUIDL\r\nRETR 1\r\nRETR 2\r\nRETR 3\r\nQUIT\r\n", server.Finish()[0]);

    std::map<std::string, Record> records = Records();
    // Fatal on purpose: the lookups below use operator[], which would quietly add an empty record
    // for an ID that is missing.
    ASSERT_EQ(3u, records.size());
    // The 19 fields besides the engine's own key.
    EXPECT_EQ(20u, records["uid-plain"].size());

    Record& plain = records["uid-plain"];
    // The stored body begins with the CR LF of the blank line, while the header keeps no blank
    // line. The second dot is the one the mailbox adds in Serve().
    const std::string plainBody = "\r\nHello <oxaGet name=\"x\">\r\n..leading dot\r\n";
    // Position 0 means "begins with": the server's status line is stored as the first line of the
    // header.
    EXPECT_EQ(0u, plain["Header"].find("+OK message follows\r\nReturn-Path: <jane@example.test>\r\n"));
    EXPECT_EQ(std::string::npos, plain["Header"].find("\r\n\r\n"));
    EXPECT_EQ(plainBody, plain["Message"]);
    // Size counts the bytes of the stored Message, not those of the whole mail.
    EXPECT_EQ(std::to_string(plainBody.size()), plain["Size"]);
    EXPECT_EQ("0", plain["Read"]);
    EXPECT_EQ("\"Doe, Jane\" <jane@example.test>", plain["From"]);
    EXPECT_EQ("\"Doe, Jane\"", plain["From_Name"]);
    EXPECT_EQ("jane@example.test", plain["From_Email"]);
    EXPECT_EQ("anna@example.test", plain["To"]);
    EXPECT_EQ("Folded", plain["Subject"]);
    EXPECT_EQ("from a.example.test by b.example.test", plain["Received"]);
    EXPECT_EQ("<jane@example.test>", plain["Return-Path"]);
    EXPECT_EQ("<1@example.test>", plain["Message-ID"]);
    EXPECT_EQ("Mon, 14 Dec 2026 10:00:00 +0000", plain["Date"]);
    // A header the message lacks is stored as an empty string, not as NULL, which would show as
    // "(null)".
    EXPECT_EQ("", plain["Content-Type"]);
    EXPECT_EQ("", plain["AttachmentFileNames"]);

    Record& files = records["uid-files"];
    // Only the text part becomes the message. The preamble is dropped, and the CR LF before a
    // boundary line belongs to the boundary, which leaves the 14 bytes of "The text part.".
    EXPECT_EQ("The text part.", files["Message"]);
    EXPECT_EQ("14", files["Size"]);
    // An address without a display name goes to From_Email alone.
    EXPECT_EQ("", files["From_Name"]);
    EXPECT_EQ("bob@example.test", files["From_Email"]);
    EXPECT_EQ("multipart/mixed; boundary=\"XYZ\"", files["Content-Type"]);
    // A name that would run or configure the server ("x.oxa", ".htaccess")
    // is kept under a harmless one, as is an inner "oxa" extension.
    EXPECT_EQ("note.txt,x_oxa.bin,y_OXA.txt,_htaccess.bin", files["AttachmentFileNames"]);
    const std::map<std::string, std::string> expectedFiles = {{"note.txt", "Hello, attachment!\n"},
                                                              {"x_oxa.bin", "<oxaGet name=\"a\">"},
                                                              {"y_OXA.txt", "y"},
                                                              {"_htaccess.bin", "h"}};
    EXPECT_EQ(expectedFiles, Files());

    Record& cut = records["uid-long"];
    // The limit takes in the leading CR LF: 2 + 51198 letters = 51200 bytes.
    EXPECT_EQ("51200", cut["Size"]);
    EXPECT_EQ("\r\n" + longBody.substr(0, 51198), cut["Message"]);
}

// Known messages are neither retrieved nor deleted; a refused retrieval
// stays on the server and in no record, and the next run takes it.
TEST_F(OXAPOPTagTest, OnlyNewStoredMessagesAreRetrievedAndDeleted)
{
    // The 1 makes the mailbox refuse the first RETR of uid-b.
    Mailbox mailbox({{"uid-a", "Subject: a\r\n\r\na\r\n"}, {"uid-b", "Subject: b\r\n\r\nb\r\n", 1},
                     {"uid-c", "Subject: c\r\n\r\nc\r\n"}});
    // The 4 is an upper bound. Finish() returns one entry for each connection that was made, three
    // here.
    ScriptedServer server(4, mailbox.Script());

    // uid-a and uid-c are stored and deleted, uid-b is refused, so the count is 2.
    EXPECT_EQ("2", Count(Collect(server, " deleteMessagesOnServer=\"yes\"")));
    std::map<std::string, Record> records = Records();
    EXPECT_EQ(1u, records.count("uid-a"));
    EXPECT_EQ(0u, records.count("uid-b"));
    EXPECT_EQ(1u, records.count("uid-c"));

    // Only uid-b is still listed, and now it is handed out. The count goes to the variable named
    // after resultVariableName.
    EXPECT_EQ("1", Count(Collect(server, " deleteMessagesOnServer=\"yes\" resultVariableName=\"mail\""),
                         "mail_ResultCount"));
    EXPECT_EQ(3u, Records().size());
    EXPECT_EQ("0", Count(Collect(server)));
    // A known message that is still on the server is not retrieved again.
    Mailbox kept(std::vector<Message>{{"uid-a", "Subject: a\r\n\r\na\r\n"}});
    // A second mailbox lists uid-a again, since the first one has deleted it. The database already
    // holds that ID, so the tag logs in, reads the list and quits.
    ScriptedServer keptServer(1, kept.Script());
    EXPECT_EQ("0", Count(Collect(keptServer)));

    const std::vector<std::string> received = server.Finish();
    ASSERT_EQ(3u, received.size());
    // Each DELE follows its own RETR directly instead of being saved up for the end, and the
    // refused message 2 gets none.
    EXPECT_EQ("USER anna\r\nPASS s3cret\r\nUIDL\r\nRETR 1\r\nDELE 1\r\nRETR 2\r\nRETR 3\r\nDELE 3\r\nQUIT\r\n",
              received[0]);
    EXPECT_EQ("USER anna\r\nPASS s3cret\r\nUIDL\r\nRETR 2\r\nDELE 2\r\nQUIT\r\n", received[1]);
    EXPECT_EQ("USER anna\r\nPASS s3cret\r\nUIDL\r\nQUIT\r\n", received[2]);
    EXPECT_EQ("USER anna\r\nPASS s3cret\r\nUIDL\r\nQUIT\r\n", keptServer.Finish()[0]);
    for (const Message& message : mailbox.Messages())
        EXPECT_TRUE(message.deleted) << message.uniqueID;
    // Passing over a known message is no failure.
    EXPECT_EQ(std::string::npos, myHost.MainLog().find("ERROR")) << myHost.MainLog();
}

// A retrieval that did not arrive whole leaves no record, is not counted
// and is not deleted; a UIDL line that is not a number and an ID is passed
// over; a quote or a "*" in an ID is that character.
TEST_F(OXAPOPTagTest, BrokenRetrievalsAndHostileListLines)
{
    // Written out step by step because Mailbox can send neither malformed list lines nor half a
    // message.
    ScriptedServer server(1, [](ScriptedPeer& peer_i, int) {
        peer_i.Send("+OK\r\n");
        peer_i.ReadUntil("USER anna\r\n");
        peer_i.Send("+OK\r\n");
        peer_i.ReadUntil("PASS s3cret\r\n");
        peer_i.Send("+OK\r\n");
        peer_i.ReadUntil("UIDL\r\n");
        peer_i.Send("+OK\r\n1 it's\r\n2\tx\r\nthree bad\r\n4 " + std::string(71, 'u') +
                    "\r\n5 *\r\n6 cut\r\n.\r\n");
        peer_i.ReadUntil("RETR 1\r\n");
        peer_i.Send("+OK\r\nSubject: quote\r\n\r\nq\r\n.\r\n");
        peer_i.ReadUntil("DELE 1\r\n");
        peer_i.Send("+OK\r\n");
        peer_i.ReadUntil("RETR 5\r\n");
        peer_i.Send("+OK\r\nSubject: star\r\n\r\ns\r\n.\r\n");
        peer_i.ReadUntil("DELE 5\r\n");
        peer_i.Send("+OK\r\n");
        peer_i.ReadUntil("RETR 6\r\n");
        // Half a message, then the connection drops.
        peer_i.Send("+OK\r\nSubject: cut\r\n\r\nhalf");
    });
    const OXAModuleTestPage page = Collect(server, " deleteMessagesOnServer=\"true\"");
    EXPECT_EQ("2", Count(page));
    std::map<std::string, Record> records = Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("quote", records["it's"]["Subject"]);
    // Were "*" taken as a pattern, it could match the record of "it's", and message 5 would be
    // passed over as known.
    EXPECT_EQ("star", records["*"]["Subject"]);
    // After the connection drops in message 6 there is neither a DELE nor a QUIT.
    EXPECT_EQ("USER anna\r\nPASS s3cret\r\nUIDL\r\nRETR 1\r\nDELE 1\r\nRETR 5\r\nDELE 5\r\nRETR 6\r\n",
              server.Finish()[0]);
}

// A message without the blank line that ends its header is all header: it
// is stored and counted, but without a header/body split it is not deleted.
TEST_F(OXAPOPTagTest, MessageWithoutABodyIsStoredButKept)
{
    Mailbox mailbox(std::vector<Message>{{"no-body", "Subject: no body\r\n"}});
    ScriptedServer server(1, mailbox.Script());
    EXPECT_EQ("1", Count(Collect(server, " deleteMessagesOnServer=\"yes\"")));
    Record record = Records()["no-body"];
    // The header holds the status line too and ends without a CR LF.
    EXPECT_EQ("+OK message follows\r\nSubject: no body", record["Header"]);
    EXPECT_EQ("no body", record["Subject"]);
    EXPECT_EQ("", record["Message"]);
    EXPECT_EQ("0", record["Size"]);
    EXPECT_EQ("USER anna\r\nPASS s3cret\r\nUIDL\r\nRETR 1\r\nQUIT\r\n", server.Finish()[0]);
    EXPECT_FALSE(mailbox.Messages()[0].deleted);
}

// The order of the messages matters: "bare" saves big.bin first, so that "again" finds the name
// taken.
TEST_F(OXAPOPTagTest, MultipartBoundariesAndAttachmentLimits)
{
    // 2048 bytes with no transfer encoding, so they are saved as they stand. That is above the
    // one-kilobyte limit used further down.
    const std::string attachment = "Content-Disposition: attachment; filename=\"big.bin\"\r\n\r\n" +
                                   std::string(2048, 'z') + "\r\n";
    Mailbox mailbox({
        // A bare boundary closing the header block.
        {"bare", "Content-Type: multipart/mixed; boundary=BARE\r\n\r\n--BARE\r\nContent-Type: text/plain\r\n\r\n"
                 "text\r\n--BARE\r\n" +
                     attachment + "--BARE--\r\n"},
        // No closing boundary: no body, nothing saved.
        {"open", "Content-Type: multipart/mixed; boundary=\"OPEN\"\r\n\r\n--OPEN\r\nContent-Type: text/plain\r\n\r\n"
                 "text\r\n--OPEN\r\n" +
                     attachment},
        // The name is taken now: the next free one.
        {"again", "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\n" + attachment + "--B--\r\n"},
    });
    ScriptedServer server(1, mailbox.Script());
    // All three count as stored, also "open", whose body could not be split. A maximum of "0" does
    // not hold the 2048 bytes back.
    EXPECT_EQ("3", Count(Collect(server, " maximumAttachmentSize=\"0\" attachmentFolderLocation=\"files/in\"")));
    std::map<std::string, Record> records = Records();
    EXPECT_EQ("text", records["bare"]["Message"]);
    EXPECT_EQ("big.bin", records["bare"]["AttachmentFileNames"]);
    EXPECT_EQ("", records["open"]["Message"]);
    EXPECT_EQ("0", records["open"]["Size"]);
    EXPECT_EQ("", records["open"]["AttachmentFileNames"]);
    // The number goes before the extension, which therefore stays as it was.
    EXPECT_EQ("big1.bin", records["again"]["AttachmentFileNames"]);
    std::map<std::string, std::string> files = Files("files/in");
    // big.bin and big1.bin; the unclosed message left no file.
    EXPECT_EQ(2u, files.size());
    EXPECT_EQ(std::string(2048, 'z'), files["big1.bin"]);

    // One kilobyte is too small for it: the message is stored all the same.
    Mailbox small(std::vector<Message>{{"small", mailbox.Messages()[2].text}});
    ScriptedServer smallServer(1, small.Script());
    // The text is that of "again" under a new ID, as a known ID would not be retrieved at all.
    // 2048 bytes exceed one kilobyte, so the attachment is left out but the message still counts.
    EXPECT_EQ("1", Count(Collect(smallServer, " maximumAttachmentSize=\"1\" attachmentFolderLocation=\"files/in\"")));
    EXPECT_EQ("", Records()["small"]["AttachmentFileNames"]);
    EXPECT_EQ(2u, Files("files/in").size());
    // The private folders are gone.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(myHost.Folder()))
        EXPECT_NE(0u, entry.path().filename().string().rfind("message-", 0)) << entry.path();
}

TEST_F(OXAPOPTagTest, FailuresReportAndSetTheCount)
{
    Mailbox mailbox(std::vector<Message>{{"uid-a", "Subject: a\r\n\r\na\r\n"}});
    // Each row is one way to fail, with what the page shows, what the count variable holds and
    // whether the mailbox is contacted at all.
    const struct
    {
        const char* name;
        std::string attributes; // {PORT} is the mailbox's port
        const char* error;      // in the page, "" for none
        // "(none)" when a required attribute is missing, as the variable is then never set; "0"
        // when the tag got further and collected nothing.
        const char* count;
        // False also for a folder outside the region: that is refused before any connection is
        // made.
        bool connects;
    } cases[] = {
        {"no user name", "password=\"s3cret\" mailServer=\"127.0.0.1:{PORT}\" databaseName=\"Mail\"",
         "&quot;username&quot;", "(none)", false},
        {"no database", "username=\"anna\" password=\"s3cret\" mailServer=\"127.0.0.1:{PORT}\"",
         "&quot;databaseName&quot;", "(none)", false},
        {"outside the region",
         "username=\"anna\" password=\"s3cret\" mailServer=\"127.0.0.1:{PORT}\" databaseName=\"Mail\" "
         "attachmentFolderLocation=\"../../outside\"",
         "", "0", false},
        {"wrong password", "username=\"anna\" password=\"wrong\" mailServer=\"127.0.0.1:{PORT}\" databaseName=\"Mail\"",
         "The password was invalid.", "0", true},
        {"no server",
         "username=\"anna\" password=\"s3cret\" mailServer=\"127.0.0.1:" +
             std::to_string(oxatest::GetClosedPort()) + "\" databaseName=\"Mail\"",
         "The client was unable to connect to the POP server.", "0", false},
    };
    for (const auto& c : cases) {
        ScriptedServer server(1, mailbox.Script());
        std::string attributes = c.attributes;
        const std::string::size_type port = attributes.find("{PORT}");
        // The "no server" row has no {PORT} and keeps its closed port. The 6 is the length of
        // "{PORT}".
        if (port != std::string::npos)
            attributes.replace(port, 6, std::to_string(server.GetPort()));
        const OXAModuleTestPage page = myHost.RunPage("<oxaPOP " + attributes + ">");
        EXPECT_EQ(c.count, Count(page)) << c.name;
        // An empty text would be found in any page, so such a row skips the check.
        if (*c.error) {
            EXPECT_NE(std::string::npos, page.body.find(c.error)) << c.name << ": " << page.body;
        }
        // Finish() has no entries when nobody connected.
        EXPECT_EQ(c.connects ? 1u : 0u, server.Finish().size()) << c.name;
        // The password never shows.
        EXPECT_EQ(std::string::npos, page.body.find("wrong\"")) << c.name;
    }
    EXPECT_EQ(std::string::npos, myHost.MainLog().find("s3cret"));
}

TEST(POPTagHeaders, HeaderLookup)
{
    // The order of the lines matters. "To" is also the beginning of "TOPIC", and "X-No" first
    // meets "X-Nothing", where the search ends without reaching "X-No: later".
    const OXATokenizedString lines("+OK\r\nTo: a@x\r\nTOPIC: t\r\nFrom:\t \"N\" <n@x>\r\nReceived: 1\r\n"
                                   "Received: 2\r\nSubject: first\r\n line two\r\nX-Nothing\r\nX-No: later",
                                   "\r\n");
    const struct
    {
        const char* name;
        const char* value;
    } cases[] = {
        {"To", "a@x"},            // the first line that begins with it
        {"topic", "t"},           // any letter case
        {"from", "\"N\" <n@x>"},  // leading blanks and tabs removed
        {"Received", "1"},        // the topmost
        {"Subject", "first"},     // folded lines are not joined
        {"X-No", ""},             // a matching line without ":" gives nothing
        {"Cc", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, std::string(POP_CollectMail_GetHeader(lines, c.name).GetCStringAccess())) << c.name;
}

TEST(POPTagAttachments, SafeNames)
{
    // In these rows every dot becomes "_" except the one before a harmless last extension, and a
    // name without such an extension gets ".bin": "x.php.jpg" becomes "x_php.jpg", "z.OxA.oxa"
    // becomes "z_OxA_oxa.bin". Letter case is kept throughout.
    const struct
    {
        const char* name;
        const char* saved;
    } cases[] = {
        // Engine pages and server files, also as inner extensions.
        {"x.oxa", "x_oxa.bin"},         {"y.oxa.txt", "y_oxa.txt"},       {"z.OxA.oxa", "z_OxA_oxa.bin"},
        {".htaccess", "_htaccess.bin"}, {".oxa", "_oxa.bin"},             {"a.oxamodule", "a_oxamodule.bin"},
        {"a..oxa", "a__oxa.bin"},       {"x.php.jpg", "x_php.jpg"},       {"s.shtml", "s_shtml.bin"},
        // Markup and script served from the site's origin.
        {"xss.html", "xss_html.bin"},   {"x.HTM", "x_HTM.bin"},           {"i.svg", "i_svg.bin"},
        {"x.js", "x_js.bin"},           {"x.xml", "x_xml.bin"},
        // Inert kinds keep their extension, in any letter case.
        {"note.txt", "note.txt"},       {"Photo.JPG", "Photo.JPG"},       {"r.pdf", "r.pdf"},
        {"foxa.txt", "foxa.txt"},       {"big.bin", "big.bin"},
        // No extension, or only a leading dot: sniffing would decide.
        {"plain", "plain.bin"},         {".txt", "_txt.bin"},             {"end.", "end_.bin"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.saved, std::string(POP_GetSafeAttachmentName(c.name).GetCStringAccess())) << c.name;
}
