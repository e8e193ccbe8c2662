// The send-mail tag, the "SendMail" action and the failed-mail console,
// through the module test host: pages and actions run by the core itself,
// mail taken by scripted SMTP servers on loopback, the log read back from the
// region's SQLite file.
#include "OXAEmail.h"
#include "OXAMailTestHost.h"
#include "OXAModuleKeys.h"
#include "OXAModuleTestHost.h"
#include "OXAScriptedServer.h"

#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

namespace {

using oxamailtest::AcceptingSteps;
using oxamailtest::RunSMTPSteps;
using oxamailtest::SMTPStep;

bool Holds(const std::string& text_i, const std::string& part_i)
{
    return text_i.find(part_i) != std::string::npos;
}

// A mail server that accepts up to count_i messages of recipients_i
// recipients each and keeps what each connection sent.
class MailSink
{
public:
    // The lambda runs once for each connection. It plays the accepting dialogue to its end and
    // only then stores what the peer sent, so an entry in myReceived is a finished dialogue.
    // recipients_i must match the number of addresses a test mails to, as the steps are built for
    // that many.
    MailSink(int count_i, int recipients_i)
        : myServer(count_i, [this, recipients_i](oxatest::ScriptedPeer& peer_i, int) {
              RunSMTPSteps(peer_i, AcceptingSteps(recipients_i));
              // The server's code and the test's own thread both touch myReceived, hence the lock
              // here and in the two readers below.
              std::lock_guard<std::mutex> lock(myMutex);
              myReceived.push_back(peer_i.GetReceived());
          })
    {
    }
    // The destructor's body runs before any member is destroyed, so the server is finished while
    // the mutex and the list its callback uses still exist.
    ~MailSink() { myServer.Finish(); }

    std::string Address() const { return "127.0.0.1:" + std::to_string(myServer.GetPort()); }

    // The dialogue of the count_i-th connection (from 1), waiting for it
    // with a bound; empty when it never came.
    std::string Dialogue(size_t count_i)
    {
        // The mail is sent on a thread of its own, so a test can get here before the connection is
        // made. Twenty seconds bounds the wait when the mail never comes, and the monotonic clock
        // keeps that bound if the system time is changed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                // The inner block releases the lock before the sleep. Held across it, the lock
                // would keep the server's callback from adding the very dialogue this loop waits
                // for.
                std::lock_guard<std::mutex> lock(myMutex);
                // count_i must be at least 1, as count_i - 1 is the index. Dialogues are in the
                // order in which they were stored, so tests that send several mails wait for each
                // one before sending the next.
                if (myReceived.size() >= count_i)
                    return myReceived[count_i - 1];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::string();
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(myMutex);
        return myReceived.size();
    }

private:
    std::mutex myMutex;
    std::vector<std::string> myReceived;
    // Declared last on purpose: members are built in this order, so the mutex and the list are
    // ready before the server can call back into them.
    oxatest::ScriptedServer myServer;
};

// The DATA part of a dialogue: from the line after DATA to the final ".".
std::string MessageOf(const std::string& dialogue_i)
{
    const size_t start = dialogue_i.find("DATA\r\n");
    const size_t end = dialogue_i.find("\r\n.\r\n");
    // A dialogue that broke off before the final dot, or the empty text of a timed-out wait, gives
    // an empty message, which tests can tell from a delivered one.
    if (start == std::string::npos || end == std::string::npos)
        return std::string();
    // The 6 skips "DATA" and its line end, and the 2 keeps the line end before the final dot. For
    // "DATA\r\nHi\r\n.\r\n", start is 0 and end is 8, so 4 characters are taken: "Hi\r\n".
    return dialogue_i.substr(start + 6, end - start - 6 + 2);
}

// Fixture for the tag and the action. GoogleTest makes a new object for each test, so each has its
// own module host, and the requests and preferences set in one test do not carry over to the next
// through myHost.
class OXASendMailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The key the module seals its reports under, so that the tests can
        // seal theirs.
        setenv("OXA_SENDMAIL_REPORT_KEY", kReportKey, 1);
        // The key is put in the environment before this call, so it is already there when the
        // module is installed. A fatal failure in SetUp makes GoogleTest skip the test's body.
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
        // Reports go to the local address the request came in on: here a
        // closed loopback port, so they fail at once.
        myHost.Request().serverAddress = "127.0.0.1";
        // With this port closed, what a sending thread reports does not arrive at the action. The
        // log rows the tests look at are those made through Report below.
        myHost.Request().serverPort = std::to_string(oxatest::GetClosedPort());
    }

    // A sending page with the server and addresses every case shares.
    // (The page's own line end, after the tag, is cut.)
    OXAModuleTestPage Send(const std::string& parameters_i, const std::string& body_i = "body")
    {
        // The parameters go into the tag as they stand, so callers write their own quotes, and a
        // case can put line breaks or entities into a value.
        OXAModuleTestPage page = myHost.RunPage("<oxaSendMail " + parameters_i + ">" + body_i + "</oxaSendMail>");
        // Just one line end is cut, and only at the very end. A tag that writes nothing therefore
        // compares equal to "", while a line end the tag itself wrote before it still shows.
        if (page.body.size() >= 2 && page.body.compare(page.body.size() - 2, 2, "\r\n") == 0)
            page.body.resize(page.body.size() - 2);
        return page;
    }

    // Rows of the log table (numbers as SQLite gives them: "5.0"): the values of the named fields joined by "|",
    // one row a line, in the table's order. Names match the table's columns
    // with letter case, blanks and quotes ignored (the database normalises
    // them); "(no table)" when there is none.
    std::string LogRows(const std::vector<std::string>& fields_i)
    {
        // Reduces a name to its lower-case letters and digits, so "Message ID", "message_id" and
        // "MessageID" all become "messageid". The cast to unsigned char is needed because isalnum
        // and tolower are undefined for negative values.
        const auto bare = [](const std::string& name_i) {
            std::string bare;
            for (const char c : name_i) {
                if (std::isalnum(static_cast<unsigned char>(c)))
                    bare += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return bare;
        };
        sqlite3* database = nullptr;
        std::string rows = "(no table)";
        // Read-only mode does not create a missing file. Looking at the log thus leaves no
        // database behind, and a test can use this to show that the module made none.
        if (sqlite3_open_v2(myHost.RegionDatabase().c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            // Preparing fails when the table does not exist, which leaves the "(no table)" answer
            // in place.
            if (sqlite3_prepare_v2(database, "SELECT * FROM \"__OXADB__SendMail_Log__\"", -1, &statement,
                                   nullptr) == SQLITE_OK) {
                // Cleared only once the table is known to exist, so an empty result means a table
                // without rows and stays distinct from "(no table)".
                rows.clear();
                std::vector<int> columns;
                // Columns are collected in the order asked for, not in the table's order. A name
                // that matches no column is left out together with its separator, so a missing
                // column shows up as a row with too few bars.
                for (const std::string& field : fields_i) {
                    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                        if (bare(sqlite3_column_name(statement, column)) == bare(field))
                            columns.push_back(column);
                    }
                }
                while (sqlite3_step(statement) == SQLITE_ROW) {
                    for (size_t index = 0; index < columns.size(); ++index) {
                        const unsigned char* text = sqlite3_column_text(statement, columns[index]);
                        // A NULL value is written as empty text, since building a string from a
                        // null pointer is not allowed. NULL and "" therefore look the same in the
                        // result.
                        rows += std::string(index ? "|" : "") + (text ? reinterpret_cast<const char*>(text) : "");
                    }
                    rows += "\n";
                }
            }
            sqlite3_finalize(statement);
        }
        // SQLite can hand back a handle even when opening fails, so the close stands outside the
        // success branch. Closing a null handle does nothing.
        sqlite3_close(database);
        return rows;
    }

    // A report posted to the action from the server itself, sealed as a
    // sending thread seals it (its seal then made for other fields when
    // sealedFields_i is given).
    enum Seal { kSealed, kUnsealed };
    void Report(const OXAModuleTestRequest::Fields& fields_i, const std::string& client_i = "127.0.0.1",
                Seal seal_i = kSealed, const OXAModuleTestRequest::Fields* sealedFields_i = nullptr)
    {
        // The whole request is saved and put back after the action, so a report can be posted in
        // the middle of a console test without losing its credentials, client address or fields.
        OXAModuleTestRequest saved = myHost.Request();
        myHost.Request().method = "POST";
        myHost.Request().clientAddress = client_i;
        myHost.Request().postFields = fields_i;
        // The seal is added after the report's own fields and is made from sealedFields_i when
        // that is given. The posted values then differ from the sealed ones, which is how a test
        // offers a genuine seal with altered contents.
        if (seal_i == kSealed)
            myHost.Request().postFields.push_back({"Seal", SealOf(sealedFields_i ? *sealedFields_i : fields_i)});
        myHost.RunAction("/SendMail.oxamodule");
        myHost.Request() = saved;
    }
    // The seal of the fields under the test's report key.
    static std::string SealOf(const OXAModuleTestRequest::Fields& fields_i)
    {
        // Takes the first field of that name, and an empty string when there is none. A report
        // that leaves out fields is therefore sealed as if they had been empty.
        const auto value = [&fields_i](const char* name_i) {
            for (const auto& field : fields_i)
                if (field.first == name_i)
                    return OXAString(field.second.data(), static_cast<OXAUInt32>(field.second.size()));
            return OXAString();
        };
        // Only an exact "S" counts as delivered, and such a report is sealed over the
        // kDeliveredReportFieldCount first names. A lower-case "s" takes the other count, like a
        // failure.
        const bool delivered = value("Status") == "S";
        std::vector<OXAString> values;
        for (unsigned int i = 0; i < (delivered ? kDeliveredReportFieldCount : kReportFieldCount); ++i)
            values.push_back(value(kReportFieldNames[i]));
        const OXAString sealed = OXAModuleSealWithKey(kReportKey, "OXA_SENDMAIL_REPORT_KEY", OXAEmail::GetReportText(values));
        return std::string(sealed.GetCStringAccess(), sealed.GetLength());
    }
    // SetUp hands this same value to the module through the environment. Both sides must use one
    // key, or the action would not accept the reports the tests seal.
    static constexpr char kReportKey[] = "report-test-key";

    OXAModuleTestHost myHost;
};

TEST_F(OXASendMailTest, SendsTheBodyWithItsHeadersAndAttachmentsAndReturnsAtOnce)
{
    // One connection with three recipients: the to, cc and bcc addresses each get a RCPT line in
    // the same dialogue.
    MailSink sink(1, 3);
    const OXAModuleTestPage page =
        Send("mailServer=\"" + sink.Address() +
                 "\" from=\"ada@example.test\" fromname=\"Ada L\" replyTo=\"reply@example.test\" subject=\"Hello\" "
                 "to=\"to@example.test\" cc=\"cc@example.test\" bcc=\"hidden@example.test\" attachmentData=\"hello\"",
             "one\ntwo\r\nthree\rfour");
    // The page holds no text from the tag when the mail is accepted for sending. The outcome is
    // seen at the sink alone.
    EXPECT_EQ("", page.body);
    const std::string dialogue = sink.Dialogue(1);
    EXPECT_TRUE(Holds(dialogue, "RCPT TO: <hidden@example.test>\r\n")) << dialogue;
    const std::string message = MessageOf(dialogue);
    // The bcc address must be in the envelope, as checked above, but must not appear in the
    // message that the other recipients can read.
    EXPECT_FALSE(Holds(message, "hidden@example.test")) << message;
    // The body was given with three kinds of line end, "\n", "\r\n" and "\r", and each must arrive
    // as "\r\n". The tag names no attachment file, so the data is expected under the name
    // "attachment1".
    for (const char* part : {"Subject: Hello\r\n", "To: to@example.test\r\n", "CC: cc@example.test\r\n",
                             "Reply-To: reply@example.test\r\n", "ada@example.test",
                             "Content-Type: text/plain; charset=\"us-ascii\"", "one\r\ntwo\r\nthree\r\nfour\r\n",
                             "filename=\"attachment1\"", "aGVsbG8="}) {
        EXPECT_TRUE(Holds(message, part)) << part << "\n" << message;
    }
    // A "\r\n" whose "\n" was converted again would come out as "\r\r\n". This catches a
    // conversion that does not treat the pair as one line end.
    EXPECT_FALSE(Holds(message, "\r\r")) << message;
}

// A display name holding "," stays in the header; the envelope gets the
// addresses alone.
TEST_F(OXASendMailTest, RecipientsDisplayNamesNeverBecomeEnvelopeRecipients)
{
    MailSink sink(1, 2);
    Send("mailServer=\"" + sink.Address() + "\" from=\"ada@example.test\" to=\"jane@example.test (Doe, Jane)\" "
         "cc=\"Bob Smith <bob@example.test>\"");
    const std::string dialogue = sink.Dialogue(1);
    // The two RCPT lines must be followed directly by DATA. A split at the comma in "(Doe, Jane)"
    // would add a recipient between them and break the match.
    EXPECT_TRUE(Holds(dialogue, "RCPT TO: <jane@example.test>\r\nRCPT TO: <bob@example.test>\r\nDATA\r\n"))
        << dialogue;
    EXPECT_TRUE(Holds(MessageOf(dialogue), "To: jane@example.test (Doe, Jane)\r\nCC: Bob Smith <bob@example.test>\r\n"))
        << dialogue;
}

TEST_F(OXASendMailTest, RefusedTagsSendNothing)
{
    MailSink sink(1, 1);
    const std::string server = "mailServer=\"" + sink.Address() + "\" ";
    const std::string to = " to=\"to@example.test\"";
    // Each case has one defect in an otherwise complete tag, so the text found points to that
    // check. The expected texts hold &quot; because the page shows the parameter names with
    // escaped quotes. Among the refused addresses are one with no dot in its domain and one ending
    // in five letters.
    const struct
    {
        std::string parameters;
        const char* text;
    } cases[] = {
        {server + to, "missing its &quot;from&quot; parameter"},
        {server + "from=\"a@example.test\" cc=\"c@example.test\"", "missing its &quot;to&quot; parameter"},
        {"from=\"a@example.test\"" + to, "missing its &quot;mailServer&quot; parameter"},
        {server + "from=\"a@example\"" + to, "The from address is not a valid email address."},
        {server + "from=\"a@@example.test\"" + to, "The from address is not a valid email address."},
        {server + "from=\"a b@example.test\"" + to, "The from address is not a valid email address."},
        {server + "from=\"a@example.abcde\"" + to, "The from address is not a valid email address."},
        {server + "from=\"a@example.test\" replyTo=\"nobody\"" + to,
         "The replyTo address is not a valid email address."},
        {server + "from=\"a@example.test\" gmtOffset=\"12.5\"" + to, "The GMT offset is invalid."},
        {server + "from=\"a@example.test\" gmtOffset=\"-13\"" + to, "The GMT offset is invalid."},
        {server + "from=\"a@example.test\" subject=\"Hi\r\nBcc: x@example.test\"" + to,
         "&quot;subject&quot; parameter holds a line break"},
        {server + "from=\"a@example.test\" to=\"t@example.test\nRCPT TO:&lt;x@example.test&gt;\"",
         "&quot;to&quot; parameter holds a line break"},
        {server + "from=\"a@example.test\" fromname=\"A\rB\"" + to, "&quot;fromname&quot; parameter holds"},
        {server + "from=\"a@example.test\" to=\"Jane Doe jane@example.test\"",
         "&quot;to&quot; parameter holds a recipient that is not a valid address."},
        {server + "from=\"a@example.test\"" + to + " bcc=\"(b@example.test\"",
         "&quot;bcc&quot; parameter holds a recipient that is not a valid address."},
        {server + "from=\"a@example.test\" headerName=\"X-A\" headerValue=\"1\nBcc: x@example.test\"" + to,
         "&quot;headerValue&quot; parameter holds"},
    };
    for (const auto& c : cases) {
        const std::string body = Send(c.parameters).body;
        EXPECT_TRUE(Holds(body, c.text)) << c.parameters << "\n" << body;
    }
    // A mail sent by mistake would leave on another thread, so the count is read only after a
    // short wait. Without it the check could pass before such a mail arrived.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(0u, sink.Count());
}

TEST_F(OXASendMailTest, ThePreferencesChooseTheServerAndTheDate)
{
    MailSink sink(6, 1);
    // Nothing listens here, so a mail that reaches the sink shows that the other address was
    // chosen. In the second case "always" must prefer the preference to the tag's closed server,
    // and in the fourth "byDefault" must prefer the tag's server to the closed preference.
    const std::string closed = "127.0.0.1:" + std::to_string(oxatest::GetClosedPort());
    const struct
    {
        const char* rule;        // useMailServerName; null: not stored
        std::string preference;  // mailServerName
        std::string parameter;   // the tag's mailServer; empty: none
        const char* gmtOffset;   // the tag's gmtOffset; null: none
        const char* byDefault;   // returnGMTOffsetByDefault
        const char* regionOffset;
        const char* outcome;     // a text of the page, or of the Date line when sent
    } cases[] = {
        {"Always", "", sink.Address(), nullptr, "no", "0", "Missing Required Parameter"},
        {"always", sink.Address(), closed, "5.5", "no", "0", "+0530"},
        {"By default", sink.Address(), "", "", "on", "-3", "-0300"},
        {"byDefault", closed, sink.Address(), "abc", "yes", "2", "+0200"},
        {"never", sink.Address(), sink.Address(), "-12", "no", "0", "-1200"},
        {nullptr, sink.Address(), "", nullptr, "no", "0", "missing its &quot;mailServer&quot; parameter"},
        {"By default", sink.Address(), "", nullptr, "yes", "13", "The GMT offset is invalid."},
        {"By default", sink.Address(), "", "12", "yes", "13", "+1200"},
    };
    // Counts only the cases that send. A refused case makes no connection, so the index into the
    // cases would not match the sink's dialogues.
    size_t sent = 0;
    for (const auto& c : cases) {
        myHost.SetPreference("useMailServerName", c.rule ? c.rule : "");
        myHost.SetPreference("mailServerName", c.preference);
        myHost.SetPreference("returnGMTOffsetByDefault", c.byDefault);
        // The region's offset stands in when the tag's is empty or not a number: "abc" with a
        // region value of 2 gives "+0200". A region value of 13 is refused when it is needed, but
        // does no harm when the tag gives 12 itself.
        myHost.SetPreference("gmtOffset", c.regionOffset);
        std::string parameters = "from=\"a@example.test\" to=\"t@example.test\"";
        if (!c.parameter.empty())
            parameters += " mailServer=\"" + c.parameter + "\"";
        if (c.gmtOffset)
            parameters += std::string(" gmtOffset=\"") + c.gmtOffset + "\"";
        const std::string body = Send(parameters).body;
        const std::string outcome = c.outcome;
        // A leading sign marks an offset to look for in a sent mail, and other outcomes are texts
        // of the page. Offsets are in hours, so "5.5" must become "+0530".
        if (outcome[0] == '+' || outcome[0] == '-') {
            EXPECT_EQ("", body) << parameters;
            const std::string message = MessageOf(sink.Dialogue(++sent));
            const size_t date = message.find("Date: ");
            ASSERT_NE(std::string::npos, date) << message;
            // Cut down to the Date line, so that the offset cannot be found by chance elsewhere in
            // the message.
            const std::string line = message.substr(date, message.find("\r\n", date) - date);
            EXPECT_TRUE(Holds(line, outcome)) << parameters << ": " << line;
        } else {
            EXPECT_TRUE(Holds(body, outcome)) << parameters << "\n" << body;
        }
    }
}

TEST_F(OXASendMailTest, HeaderLinesCountOnlyInAdjacentPairsAndReplaceTheContentType)
{
    MailSink sink(3, 1);
    const std::string common = "mailServer=\"" + sink.Address() + "\" from=\"a@example.test\" to=\"t@example.test\" ";
    // A name counts only when its value is the very next parameter. In the second case "subject"
    // stands between them and X-One is dropped, and in the third a value with no name is dropped.
    // In the first, the Content-Type given as a pair takes the place of the one sendAsHTML would
    // choose.
    const struct
    {
        std::string parameters;
        const char* present;
        const char* absent;
    } cases[] = {
        {"headerName=\"X-One\" headerValue=\"1\" headerName=\"Content-Type\" headerValue=\"text/csv\" sendAsHTML=\"yes\"",
         "X-One: 1\r\nContent-Type: text/csv\r\n", "text/html"},
        {"headerName=\"X-One\" subject=\"s\" headerValue=\"1\" sendAsHTML=\"yes\"",
         "Content-Type: text/html; charset=\"us-ascii\"", "X-One"},
        {"headerValue=\"1\" sendAsHTML=\"no\"", "Content-Type: text/plain; charset=\"us-ascii\"", ": 1\r\n"},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        EXPECT_EQ("", Send(common + c.parameters).body);
        const std::string message = MessageOf(sink.Dialogue(++sent));
        EXPECT_TRUE(Holds(message, c.present)) << c.parameters << "\n" << message;
        EXPECT_FALSE(Holds(message, c.absent)) << c.parameters << "\n" << message;
    }
}

TEST_F(OXASendMailTest, FileAttachmentsStayInTheRegionAndARefusalStillSends)
{
    MailSink sink(3, 1);
    mkdir((myHost.WebRoot() + "/files").c_str(), 0755);
    oxamailtest::WriteFile(myHost.WebRoot() + "/files/a.txt", "file bytes\n");
    // Lies one level above the web root, where "../outside.txt" leads. The file really exists, so
    // the refusal is about its place and not about a missing file.
    oxamailtest::WriteFile(myHost.Folder() + "/outside.txt", "secret");
    const std::string common = "mailServer=\"" + sink.Address() + "\" from=\"a@example.test\" to=\"t@example.test\" ";
    // In both refused cases a good file follows the bad one and is still not attached: the first
    // refusal ends the attaching, while the mail itself goes out.
    const struct
    {
        std::string files;
        const char* text;       // in the page; empty: no error
        bool attached;          // a.txt in the message
    } cases[] = {
        {"attachmentFileLocation=\"files/a.txt\"", "", true},
        {"attachmentFileLocation=\"files/missing.txt\" attachmentFileLocation=\"files/a.txt\"", "File not found!",
         false},
        {"attachmentFileLocation=\"../outside.txt\" attachmentFileLocation=\"files/a.txt\"",
         "The attachment file is outside the region.", false},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        const std::string body = Send(common + c.files).body;
        if (*c.text)
            EXPECT_TRUE(Holds(body, c.text)) << c.files << "\n" << body;
        else
            EXPECT_EQ("", body) << c.files;
        const std::string message = MessageOf(sink.Dialogue(++sent));
        // An empty message means that no mail arrived. Stopping here keeps the checks for absent
        // text below from passing on nothing.
        ASSERT_FALSE(message.empty()) << c.files;
        EXPECT_EQ(c.attached, Holds(message, "filename=\"a.txt\"")) << c.files;
        EXPECT_EQ(c.attached, Holds(message, "ZmlsZSBieXRlcwo=")) << c.files;
        EXPECT_FALSE(Holds(message, "c2VjcmV0")) << c.files;
    }
}

TEST_F(OXASendMailTest, TheActionKeepsOneRecordPerFailedMessage)
{
    // Ten fields as a sending thread would post them. The number of attempts is not among them,
    // since the action counts it. The quote in the subject checks that such text is stored
    // unchanged.
    const auto report = [](const char* id_i, const char* status_i, const char* info_i) {
        return OXAModuleTestRequest::Fields{{"MessageID", id_i},       {"Status", status_i},
                                            {"SMTPServer", "mail:25"}, {"From", "a@example.test"},
                                            {"ReplyTo", ""},           {"To", "t@example.test"},
                                            {"CC", ""},                {"BCC", "b@example.test"},
                                            {"Subject", "it's"},       {"Info", info_i}};
    };
    const std::vector<std::string> columns = {"Message ID", "Status", "Attempts", "Info", "Subject"};
    // Kept outside the table because a case holds a pointer to it. It differs from that case's
    // report in its Info alone, so one changed field must be enough to make the seal invalid.
    const OXAModuleTestRequest::Fields otherInfo = report("msg2451812700405", "F", "other");
    // The cases build on one another, and each expected text is the whole log after that step, so
    // their order matters. The ID is matched with or without "msg" in either case, and accepted
    // failures raise Attempts from 1 to 2 and, with "s", to 3. Only "F" opens a new record: "s"
    // for msg77 adds none. The closing "S" deletes the row but leaves the table, hence "".
    const struct
    {
        OXAModuleTestRequest::Fields fields;
        const char* client;
        const char* rows;
        Seal seal = kSealed;
        const OXAModuleTestRequest::Fields* sealedFields = nullptr;
    } cases[] = {
        {report("msg2451812700405", "F", "550 no"), "127.0.0.1", "2451812700405.0|F|1|550 no|it's\n"},
        {report("2451812700405", "F", "451 later"), "127.0.0.1", "2451812700405.0|F|2|451 later|it's\n"},
        // From another address: nothing changes.
        {report("msg2451812700405", "S", ""), "127.0.0.2", "2451812700405.0|F|2|451 later|it's\n"},
        {report("msg9", "F", "x"), "192.0.2.1", "2451812700405.0|F|2|451 later|it's\n"},
        // From the server's address (a proxy on the same host) without the
        // thread's seal, or with one made for other fields: nothing either.
        {report("msg2451812700405", "S", ""), "127.0.0.1", "2451812700405.0|F|2|451 later|it's\n", kUnsealed},
        {report("msg2451812700405", "F", "forged"), "127.0.0.1", "2451812700405.0|F|2|451 later|it's\n", kSealed,
         &otherInfo},
        // Statuses are case-sensitive; any other on a record replaces it.
        {report("MSG2451812700405", "s", "lower"), "127.0.0.1", "2451812700405.0|s|3|lower|it's\n"},
        {report("msg77", "S", ""), "127.0.0.1", "2451812700405.0|s|3|lower|it's\n"},
        {report("msg77", "s", ""), "127.0.0.1", "2451812700405.0|s|3|lower|it's\n"},
        {{{"MessageID", "msg77"}}, "127.0.0.1", "2451812700405.0|s|3|lower|it's\n"},
        {report("msg1' OR '1'='1", "S", ""), "127.0.0.1", "2451812700405.0|s|3|lower|it's\n"},
        {report("msg2451812700405", "S", ""), "127.0.0.1", ""},
    };
    for (const auto& c : cases) {
        Report(c.fields, c.client, c.seal, c.sealedFields);
        EXPECT_EQ(c.rows, LogRows(columns)) << c.fields[0].second << " " << c.client;
    }
    // A report refused for its address must leave a trace in the main log that names the client it
    // came from.
    EXPECT_TRUE(Holds(myHost.MainLog(), "(Client IP: 127.0.0.2)"));
}

TEST_F(OXASendMailTest, TheActionBuildsAMissingDatabaseWithItsElevenFields)
{
    // No report came before this one, so the action has to create the database and its table
    // before it can store the row.
    Report({{"MessageID", "msg5"}, {"Status", "F"}, {"To", "t@example.test"}});
    EXPECT_EQ("5.0|F|1|t@example.test\n", LogRows({"Message ID", "Status", "Attempts", "To"}));
    // Seven fields that were not posted give six bars and no text. With the four names above this
    // covers all eleven columns, and a column that was missing would cost a bar.
    EXPECT_EQ("||||||\n", LogRows({"SMTP Server", "From", "ReplyTo", "CC", "BCC", "Subject", "Info"}));
}

// The console, as the domain's administrator from the loopback address
// (where the built-in password holds).
class OXASendMailConsoleTest : public OXASendMailTest
{
protected:
    void SetUp() override
    {
        // The base part comes first, as it installs the module and sets the server's address. The
        // client and the credentials are then added to that same request.
        OXASendMailTest::SetUp();
        myHost.Request().clientAddress = "127.0.0.1";
        myHost.Request().SetCredentials("admin", "KVQ");
    }

    OXAModuleTestPage Console(const OXAModuleTestRequest::Fields& fields_i, const std::string& parameters_i = "")
    {
        // No fields stands for a first visit by GET, and anything else for a pressed button that
        // posts its form.
        myHost.Request().method = fields_i.empty() ? "GET" : "POST";
        myHost.Request().postFields = fields_i;
        OXAModuleTestPage page =
            myHost.RunPage("<oxaSendMail mode=\"admin\"" + parameters_i + "></oxaSendMail>", "/admin.oxa");
        if (page.body.size() >= 2 && page.body.compare(page.body.size() - 2, 2, "\r\n") == 0)
            page.body.resize(page.body.size() - 2);
        return page;
    }

    static size_t Count(const std::string& text_i, const std::string& part_i)
    {
        size_t count = 0;
        // Counts the places where the part begins, moving on by one character each time. Tests use
        // it on fixed pieces of markup that occur once per row.
        for (size_t at = text_i.find(part_i); at != std::string::npos; at = text_i.find(part_i, at + 1))
            ++count;
        return count;
    }

    void LogMessages(int count_i)
    {
        // IDs start at 1001, and each gets its own record because no two are alike. The request is
        // restored after every report, so the console can be opened straight afterwards.
        for (int index = 1; index <= count_i; ++index)
            Report({{"MessageID", "msg" + std::to_string(1000 + index)}, {"Status", "F"}, {"Subject", "s"}});
    }
};

TEST_F(OXASendMailConsoleTest, OnlyTheAdministratorGetsInAndNothingIsReadBefore)
{
    myHost.Request().SetCredentials("admin", "wrong");
    const OXAModuleTestPage page = Console({});
    EXPECT_EQ(401, page.status);
    // The realm is the path of the page that holds the tag, here the one Console passes to
    // RunPage.
    EXPECT_EQ("Basic realm=\"/admin.oxa\"", page.Header("WWW-Authenticate"));
    EXPECT_FALSE(Holds(page.body, "No failed mail."));
    // The log database was never opened.
    EXPECT_EQ("(no table)", LogRows({"Status"}));
    myHost.Request().SetCredentials("admin", "KVQ");
    // The same request with the right password reaches the log, and an empty log is answered with
    // this one sentence instead of a table.
    EXPECT_EQ("No failed mail.", Console({}).body);
}

TEST_F(OXASendMailConsoleTest, TheListPagesByDisplayLimit)
{
    // At the default of 10 rows, 23 messages make pages of 10, 10 and 3, so there is a first, a
    // middle and a short last page to check.
    LogMessages(23);
    // Page numbers are brought into range: 9 becomes the last page, while 0, -4 and "abc" become
    // the first. A displayLimit of 0, 51 or "abc" falls back to 10, and 50 is still accepted. With
    // a limit of 2, page 12 holds the 23rd message alone. The arrow actions also work when posted
    // as entities, in either case.
    const struct
    {
        OXAModuleTestRequest::Fields fields;
        const char* displayLimit;
        size_t rows;
        bool previous, next;
    } cases[] = {
        {{}, nullptr, 10, false, true},
        {{{"oxaSendMailAction", "displaylist"}}, nullptr, 10, false, true},
        {{{"oxaSendMailAction", ">>"}, {"oxaSendMailNextPage", "2"}}, nullptr, 10, true, true},
        {{{"oxaSendMailAction", "&gt;&gt;"}, {"oxaSendMailNextPage", "3"}}, nullptr, 3, true, false},
        {{{"oxaSendMailAction", "<<"}, {"oxaSendMailPrevPage", "9"}}, nullptr, 3, true, false},
        {{{"oxaSendMailAction", "&LT;&LT;"}, {"oxaSendMailPrevPage", "0"}}, nullptr, 10, false, true},
        {{{"oxaSendMailAction", "Cancel"}, {"oxaSendMailPage", "abc"}}, nullptr, 10, false, true},
        {{{"oxaSendMailAction", "PostSend"}, {"oxaSendMailPage", "-4"}}, nullptr, 10, false, true},
        {{}, "0", 10, false, true},
        {{}, "51", 10, false, true},
        {{}, "abc", 10, false, true},
        {{}, "50", 23, false, false},
        {{{"oxaSendMailAction", "PostSend"}, {"oxaSendMailPage", "12"}}, "2", 1, true, false},
    };
    for (const auto& c : cases) {
        const std::string limit = c.displayLimit ? std::string(" displayLimit=\"") + c.displayLimit + "\"" : "";
        const std::string body = Console(c.fields, limit).body;
        const std::string name = (c.fields.empty() ? std::string("-") : c.fields[0].second) + limit;
        EXPECT_EQ(c.rows, Count(body, "value=\"Edit\"")) << name;
        EXPECT_EQ(c.previous, Holds(body, "value=\"&lt;&lt;\"")) << name;
        EXPECT_EQ(c.next, Holds(body, "value=\"&gt;&gt;\"")) << name;
        // Each row carries one of two background colours, so both counts together must equal the
        // number of rows.
        EXPECT_EQ(c.rows, Count(body, "#cccccc") + Count(body, "#aaaaaa")) << name;
    }
    // An action the console does not know writes nothing at all, not even the list.
    EXPECT_EQ("", Console({{"oxaSendMailAction", "Unknown"}}).body);
}

TEST_F(OXASendMailConsoleTest, RowsCutLongSubjectsAndShowThreeRecipients)
{
    // A subject of 25 characters is shown whole, while one of 26 is cut to 22 and three dots,
    // which is 25 again. Of five recipients the first three are shown.
    const struct
    {
        const char* subject;
        const char* to;
        const char* shown;
    } cases[] = {
        {"1234567890123456789012345", "a@x.test", "<td>1234567890123456789012345</td>"},
        {"12345678901234567890123456", "a@x.test", "<td>1234567890123456789012...</td>"},
        {"<b>", "a@x.test,b@x.test,c@x.test,d@x.test,e@x.test",
         "<td>a@x.test<br>b@x.test<br>c@x.test</td><td>&lt;b&gt;</td>"},
        // An embedded engine tag a visitor wrote stays text.
        {"{oxaGet name=x}", "a@x.test", "<td>&#123;oxaGet name=x}</td>"},
    };
    int id = 1;
    for (const auto& c : cases) {
        const std::string messageID = "msg" + std::to_string(id++);
        Report({{"MessageID", messageID}, {"Status", "F"}, {"Subject", c.subject}, {"To", c.to}});
        const std::string body = Console({}).body;
        EXPECT_TRUE(Holds(body, c.shown)) << c.subject << "\n" << body;
        // A delivered report removes the record again, so the next case's list holds its own row
        // only and cannot match text left by an earlier one.
        Report({{"MessageID", messageID}, {"Status", "S"}});
    }
}

TEST_F(OXASendMailConsoleTest, StepsThatLackTheirArgumentsWriteNothingOrSayWhat)
{
    LogMessages(1);
    const std::string listing = Console({}).body;
    const size_t at = listing.find("name=\"oxaSendMailRecordID\" value=\"");
    ASSERT_NE(std::string::npos, at);
    // The record ID differs from the message ID and is known only from the page, so it is read out
    // of the hidden form field. The searched text is 34 characters long, so the value starts at at
    // + 34 and runs up to the next quote.
    const std::string record = listing.substr(at + 34, listing.find('"', at + 34) - at - 34);
    // Each step has one argument missing. The message names what was missing, except for Send
    // without a message ID, which writes nothing. The second case also shows that "send" is taken
    // like "Send".
    const struct
    {
        OXAModuleTestRequest::Fields fields;
        const char* shown;   // empty: nothing written
    } cases[] = {
        {{{"oxaSendMailAction", "Send"}, {"oxaSendMailRecordID", record}}, ""},
        {{{"oxaSendMailAction", "send"}, {"oxaSendMailRecordID", record}, {"oxaSendMailMessageID", "1001"}},
         "The page ID could not be found."},
        {{{"oxaSendMailAction", "Delete"}, {"oxaSendMailMessageID", "1001"}, {"oxaSendMailPage", "1"}},
         "The record ID could not be found."},
        {{{"oxaSendMailAction", "Delete"}, {"oxaSendMailRecordID", record}, {"oxaSendMailPage", "1"}},
         "The message ID could not be found."},
        {{{"oxaSendMailAction", "Delete"}, {"oxaSendMailRecordID", record}, {"oxaSendMailMessageID", "1001"}},
         "The page ID could not be found."},
        // No spool file: the edit page ends after the block's opening.
        {{{"oxaSendMailAction", "Edit"}, {"oxaSendMailRecordID", record}, {"oxaSendMailMessageID", "1001"}},
         "<b>Message text:</b>\r\n<pre>"},
    };
    for (const auto& c : cases) {
        const std::string body = Console(c.fields).body;
        if (*c.shown)
            EXPECT_TRUE(Holds(body, c.shown)) << c.fields[0].second << "\n" << body;
        else
            EXPECT_EQ("", body) << c.fields[0].second;
    }
    const std::string edit =
        Console({{"oxaSendMailAction", "Edit"}, {"oxaSendMailRecordID", record}, {"oxaSendMailMessageID", "1"}}).body;
    // "<pre>" is 5 characters long, so its last occurrence must start 5 before the end: nothing
    // may follow it when there is no text to show.
    EXPECT_EQ(edit.size() - 5, edit.rfind("<pre>"));
    // A confirmed delete without a message ID removes the record, writes
    // nothing.
    EXPECT_EQ("", Console({{"oxaSendMailAction", "DeleteMessage"}, {"oxaSendMailRecordID", record},
                           {"oxaSendMailConfirmation", "Yes"}})
                      .body);
    // Empty and not "(no table)": the one record is gone, but the table is still there.
    EXPECT_EQ("", LogRows({"Status"}));
}

} // namespace
