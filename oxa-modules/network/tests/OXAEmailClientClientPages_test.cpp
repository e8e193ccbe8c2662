// <oxaEmailClient> in its "client" mode: the sign-in, the action decoding and
// dispatch, the main page, the message list and the user options, through
// the module test host with the region's real accounts database and mailbox
// files.
#include "OXAEmailClientTestSupport.h"
#include "OXANetworkCipherTest.h"

#include <cstdint>
#include <fstream>
#include <sys/stat.h>

namespace {

using oxatest::Exists;

const char kClientPage[] = "<oxaEmailClient>";
const char kScript[] = "/mail/client.oxa";

// The action codes in base 36 as buttons and links carry them.
const char kMain[] = "I5NK9X";        // 'Apse'
const char kList[] = "NPKYNC";        // 'Utah'
const char kOptions[] = "IFU54C";     // 'Bull'
const char kSaveOptions[] = "IP1LCX"; // 'Caca'
// The action travels in the field's name and not in its value: a button named
// 1oxaEmailClientAction=IFU54C asks for the options page whatever its label says. The tests post
// arbitrary values with it for this reason.
const char kPrefix[] = "1oxaEmailClientAction=";

// What identifies each page of this Part.
const char kMainMark[] = "<b>Message Count</b>";
// The test of the page choice compares these marks by address, so each page needs its one named
// array. The same text written again as a literal would count as another page.
const char kListMark[] = "<td><b>From</b></td><td><b>Subject</b></td>";
const char kOptionsMark[] = "<b>Full Name:</b>";

// Overlapping matches count as well, since each search starts one character after the last hit:
// "aa" is found twice in "aaa".
int Occurrences(const std::string& text_i, const std::string& piece_i)
{
    int count = 0;
    for (std::size_t at = text_i.find(piece_i); at != std::string::npos; at = text_i.find(piece_i, at + 1))
        ++count;
    return count;
}

// A 256-byte index record as the mailbox keeps it.
std::string IndexRecord(const std::string& from_i, const std::string& subject_i, const std::string& date_i,
                        std::uint16_t flags_i, std::uint32_t bodyLength_i)
{
    // Bytes not set below stay zero, so a text shorter than its field ends at a zero byte. The
    // texts lie at 26 to 57 (date), 122 to 185 (sender) and 186 to 249 (subject).
    std::string record(256, '\0');
    // The flags are stored low byte first, and so is the body length at 22 to 25: 70000 is
    // 0x00011170 and is written as 70 11 01 00. The tests use flag value 8 for a deleted message
    // and 1 for a read one.
    record[20] = static_cast<char>(flags_i & 0xFF);
    record[21] = static_cast<char>(flags_i >> 8);
    for (int i = 0; i < 4; ++i)
        record[22 + i] = static_cast<char>((bodyLength_i >> (8 * i)) & 0xFF);
    // Each replace takes out exactly as many bytes as it puts in, so the record stays 256 bytes
    // long and the later fields keep their offsets. A text of full width leaves no zero byte in
    // its field, which the last record of the list test tries out.
    record.replace(26, std::min<std::size_t>(date_i.size(), 32), date_i.substr(0, 32));
    record.replace(122, std::min<std::size_t>(from_i.size(), 64), from_i.substr(0, 64));
    record.replace(186, std::min<std::size_t>(subject_i.size(), 64), subject_i.substr(0, 64));
    return record;
}

// Each test starts with the account ada, password Secret. Client and Press go through the module
// as a browser's request would. Execute, Field and MailboxFolder go around it, so that stored data
// can be prepared or checked without relying on a page.
class OXAEmailClientClientPagesTest : public oxatest::EmailClientTest
{
protected:
    void SetUp() override
    {
        EmailClientTest::SetUp();
        AddUser("ada", "Secret");
    }

    // The client page for the user, with the posted fields (a button among
    // them) and the query.
    OXAModuleTestPage Client(const oxatest::TagAttributes& posted_i = {}, const std::string& query_i = "",
                             const std::string& user_i = "ada", const std::string& password_i = "Secret")
    {
        // The host keeps its request from one run to the next, so it is cleared first; otherwise
        // the fields of an earlier call would be posted again. The end of the cross-site test
        // makes use of the kept request.
        myHost.ResetRequest();
        myHost.Request().SetCredentials(user_i, password_i);
        myHost.Request().query = query_i;
        // Only a request with fields becomes a POST. A call with a query alone stands for a
        // followed link.
        if (!posted_i.empty())
            myHost.Request().method = "POST";
        for (const auto& field : posted_i)
            myHost.Request().AddPostField(field.first, field.second);
        return myHost.RunPage(kClientPage, kScript);
    }
    // The button goes behind the caller's fields. Since the last button posted decides the page,
    // code_i wins even if fields_i holds a button of its own.
    OXAModuleTestPage Press(const char* code_i, oxatest::TagAttributes fields_i = {})
    {
        fields_i.push_back({std::string(kPrefix) + code_i, "label"});
        return Client(fields_i);
    }

    // A statement on the region's database, as another program would run it.
    void Execute(const std::string& sql_i)
    {
        // The connection is closed again before the next page runs, so the module sees the
        // finished change and meets no lock held by the test.
        sqlite3* database = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(myHost.RegionDatabase().c_str(), &database));
        char* error = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(database, sql_i.c_str(), nullptr, nullptr, &error)) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(database);
    }
    // IFNULL makes a column that was never set read as the empty text, while a missing account
    // gives "(none)" and cannot pass for an empty field. Both arguments go into the SQL as they
    // stand, so they must hold no single quote.
    std::string Field(const std::string& field_i, const std::string& user_i = "ada")
    {
        const std::vector<std::string> rows =
            Query("SELECT IFNULL(" + field_i + ", '') FROM __OXADB__Email_Client__ WHERE Username = '" + user_i + "'");
        return rows.size() == 1 ? rows[0] : "(none)";
    }
    std::string MailboxFolder(const std::string& user_i = "ada")
    {
        return DataFolder() + "/" + user_i + "/Mailboxes";
    }
};

TEST_F(OXAEmailClientClientPagesTest, OnlyAnAccountsOwnCredentialsSignIn)
{
    // The quotes would end an SQL text early if a lookup pasted them in unescaped. This account
    // must sign in like the plain one.
    AddUser("o'neil", "pw'1");
    const struct
    {
        const char* user;
        const char* password;
        bool signsIn;
    } cases[] = {
        {"ada", "Secret", true},
        {"o'neil", "pw'1", true},       // quotes in the name and the password
        {"ada", "secret", false},       // the password's letter case counts
        {"ada", "SECRET", false},
        {"ada", "Secret ", false},
        {"ADA", "Secret", false},       // names compare byte for byte
        {"a*", "Secret", false},        // not a wildcard
        {"bob", "Secret", false},       // no such account
        {"ada", "", false},
        {"", "", false},                // no credentials at all
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = Client({}, "", c.user, c.password);
        const std::string label = std::string(c.user) + "/" + c.password;
        if (c.signsIn) {
            EXPECT_EQ(200, page.status) << label;
            EXPECT_NE(std::string::npos, page.body.find(kMainMark)) << label << page.body;
            EXPECT_EQ("", page.Header("WWW-Authenticate")) << label;
        } else {
            // A refusal needs both parts: the browser asks for credentials again only when status
            // 401 comes with the challenge header. The realm is the script name in quotes.
            EXPECT_EQ(401, page.status) << label;
            EXPECT_EQ(std::string("Basic realm=\"") + kScript + "\"", page.Header("WWW-Authenticate")) << label;
            EXPECT_EQ(std::string::npos, page.body.find(kMainMark)) << label;
        }
    }
}

TEST_F(OXAEmailClientClientPagesTest, AStoredPasswordThatNoLongerDeciphersOpensNothing)
{
    // Under another key (or altered) it reads as the empty text.
    Execute("UPDATE __OXADB__Email_Client__ SET Password = 'bm67UYTuQ8jjoBXf' WHERE Username = 'ada'");
    // The empty password matters most here: if the unreadable stored text were simply compared as
    // empty, an empty password would match it. The former password is refused too.
    for (const char* password : {"", "Secret"})
        EXPECT_EQ(401, Client({}, "", "ada", password).status) << password;
}

TEST_F(OXAEmailClientClientPagesTest, TheButtonNameThenTheLinkArgumentChooseThePage)
{
    // NPKYNC becomes npkync, which must name the same action. The cast to unsigned char keeps
    // std::tolower defined for each char value.
    std::string lower(kList);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string button = kPrefix;
    // A non-empty code in the button decides, even an unknown one: ZZZZZZ gives the main page
    // although the link asks for the list. An empty code in the button lets the link's action
    // count. In 1oxaEmailClientAction=IFU54C=extra the code is the part between the two equals
    // signs.
    const struct
    {
        oxatest::TagAttributes posted;
        std::string query;
        const char* mark;
    } cases[] = {
        {{}, "", kMainMark},
        {{}, std::string("action=") + kList, kListMark},
        {{}, "action=" + lower, kListMark},                  // lower-case code text
        {{}, std::string("action=%20") + kOptions + "%20", kOptionsMark}, // blanks trimmed
        {{}, "action=ZZZZZZ", kMainMark},                    // a code the client does not know
        {{}, "action=", kMainMark},
        {{}, "mailbox=Inbox", kMainMark},
        {{{button + kOptions, "Options"}}, std::string("action=") + kList, kOptionsMark}, // the button wins
        {{{button + lower, "x"}}, "", kListMark},
        {{{button + kOptions + "=extra", "x"}}, "", kOptionsMark}, // up to the next "="
        {{{button + kList, "x"}, {button + kOptions, "x"}}, "", kOptionsMark}, // the last button counts
        {{{button, "x"}}, std::string("action=") + kList, kListMark}, // an empty code: the link's
        {{{"1OXAEMAILCLIENTACTION=" + std::string(kList), "x"}}, "", kMainMark}, // the prefix's case counts
        {{{button + "ZZZZZZ", "x"}}, std::string("action=") + kList, kMainMark},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = Client(c.posted, c.query);
        std::string label = c.query;
        for (const auto& field : c.posted)
            label += " " + field.first;
        EXPECT_EQ(200, page.status) << label;
        EXPECT_NE(std::string::npos, page.body.find(c.mark)) << label << "\n" << page.body;
        for (const char* other : {kMainMark, kListMark, kOptionsMark}) {
            // This compares addresses, not texts: c.mark and the loop's values point to the same
            // three arrays. The marks of the two other pages must be absent, which catches two
            // pages shown at once.
            if (other != c.mark) {
                EXPECT_EQ(std::string::npos, page.body.find(other)) << label << " shows " << other;
            }
        }
    }
}

TEST_F(OXAEmailClientClientPagesTest, TheMainPageLinksItsActionsAndCountsTheInbox)
{
    const std::string body = Client().body;
    for (const std::string& link :
         {std::string("<a href=\"/mail/client.oxa?action=") + kList + "&mailbox=Inbox\">Inbox</a>",
          std::string("<a href=\"/mail/client.oxa?action=") + kOptions + "\">User Options</a>",
          std::string("<a href=\"/mail/client.oxa?action=JTNY3M\">Personality Options</a>"),
          std::string("<a href=\"/mail/client.oxa?action=LHVB08\">Signature Options</a>"),
          std::string("<a href=\"/mail/client.oxa?action=N5ERFV\">Skin Options</a>")})
        EXPECT_NE(std::string::npos, body.find(link)) << link << "\n" << body;
    // A new user's empty inbox, made on the first showing.
    EXPECT_NE(std::string::npos, body.find("<td align=\"right\">0</td><td align=\"right\">0/0</td>")) << body;
    EXPECT_TRUE(Exists(MailboxFolder() + "/Inbox.idx"));
    EXPECT_TRUE(Exists(MailboxFolder() + "/Inbox.mbx"));

    // Three records, one deleted and one read; the size is the message file's.
    std::ofstream(MailboxFolder() + "/Inbox.idx", std::ios::binary)
        << IndexRecord("a", "s1", "d1", 0, 1) << IndexRecord("b", "s2", "d2", 8, 2)
        << IndexRecord("c", "s3", "d3", 1, 3);
    // The body lengths in the records add up to 6 while this file has 1234 bytes, so the size
    // shown can only come from the file. The stream is a temporary, closed at the end of the
    // statement, so the bytes are written before the next page runs.
    std::ofstream(MailboxFolder() + "/Inbox.mbx", std::ios::binary) << std::string(1234, 'm');
    // The record with flag 8 is left out, which gives the 2. Of the two kept, one carries the read
    // flag and one does not, hence 2/1.
    EXPECT_NE(std::string::npos,
              Client().body.find("<td align=\"right\">1234</td><td align=\"right\">2/1</td>"));
}

TEST_F(OXAEmailClientClientPagesTest, TheMessageListShowsEveryRecordNotDeletedEncoded)
{
    Client(); // makes the mailbox
    // An output stream creates no folders, so a page had to run first. The records bring HTML
    // characters, a deleted message, engine tags, and fields filled to their limit with a length
    // too large for two bytes.
    std::ofstream(MailboxFolder() + "/Inbox.idx", std::ios::binary)
        << IndexRecord("Ann <ann@example.test>", "Hello & <b>bye</b>", "Mon, 1 Jun 2026 10:00:00 +0000", 0, 120)
        << IndexRecord("Gone", "Deleted", "x", 8, 5)
        << IndexRecord("Eve {oxaGet name=\"x\"}", "<oxaGet name=\"x\"></oxaDoNotProcess>", "d", 1, 7)
        << IndexRecord(std::string(64, 'F'), std::string(64, 'S'), std::string(32, 'D'), 1, 70000);
    // Cuts the message rows out of a page, without the line break before them and the row's end
    // tag. Comparing the whole vector then checks the number and the order of the rows as well as
    // their text.
    const auto rows = [](const std::string& body_i) {
        std::vector<std::string> found;
        for (std::size_t at = body_i.find("\r\n<tr><td>"); at != std::string::npos;
             at = body_i.find("\r\n<tr><td>", at + 1)) {
            const std::size_t end = body_i.find("</tr>", at);
            const std::string row = body_i.substr(at + 2, end - at - 2);
            // A message row has a right-aligned size cell and no bold text, which leaves out the
            // heading row. A subject shown without encoding would bring its bold tag along, so its
            // row would be missing here and the comparison would fail.
            if (row.find("align=\"right\">") != std::string::npos && row.find("<b>") == std::string::npos)
                found.push_back(row);
        }
        return found;
    };
    const std::string body = Client({}, std::string("action=") + kList).body;
    // The deleted record has no row and the others keep the order of the file. An opening brace is
    // encoded like the angle brackets, since it can start an engine tag too; the closing brace
    // stays.
    const std::vector<std::string> expected = {
        "<tr><td>Ann &lt;ann@example.test&gt;</td><td>Hello &amp; &lt;b&gt;bye&lt;/b&gt;</td>"
        "<td>Mon, 1 Jun 2026 10:00:00 +0000</td><td align=\"right\">120</td>",
        "<tr><td>Eve &#123;oxaGet name=&quot;x&quot;}</td>"
        "<td>&lt;oxaGet name=&quot;x&quot;&gt;&lt;/oxaDoNotProcess&gt;</td><td>d</td><td align=\"right\">7</td>",
        "<tr><td>" + std::string(64, 'F') + "</td><td>" + std::string(64, 'S') + "</td><td>" + std::string(32, 'D') +
            "</td><td align=\"right\">70000</td>",
    };
    EXPECT_EQ(expected, rows(body)) << body;
    // Listing leaves the files as they are: the same rows again.
    EXPECT_EQ(expected, rows(Client({}, std::string("action=") + kList + "&mailbox=Inbox").body));

    // Another mailbox of the user is made empty; one outside the user's
    // folder is refused and nothing is made.
    EXPECT_TRUE(rows(Client({}, std::string("action=") + kList + "&mailbox=Sent").body).empty());
    EXPECT_TRUE(Exists(MailboxFolder() + "/Sent.idx"));
    // In a query %2F is a slash, %5C a backslash and %00 a zero byte, so the rule has to hold for
    // the decoded name. Cut at its zero byte, the last name would pass as x.
    for (const char* outside : {"..%2Fx", "../../x", "..", ".", "a%2Fb", "a%5Cb", "x%00y"}) {
        const OXAModuleTestPage page = Client({}, std::string("action=") + kList + "&mailbox=" + outside);
        // A refused name still gives the list page with its headings, only without rows.
        EXPECT_NE(std::string::npos, page.body.find(kListMark)) << outside;
        EXPECT_TRUE(rows(page.body).empty()) << outside;
    }
    // These are the places the names above would lead to: x cut at the zero byte stays in the
    // mailbox folder, ..%2Fx lands one folder up and ../../x two folders up.
    EXPECT_FALSE(Exists(MailboxFolder() + "/x.idx"));
    EXPECT_FALSE(Exists(DataFolder() + "/ada/x.idx"));
    EXPECT_FALSE(Exists(DataFolder() + "/x.idx"));
    EXPECT_FALSE(Exists(myHost.WebRoot() + "/mail/oxaEmailClient Data"));
    EXPECT_FALSE(Exists(MailboxFolder() + "/.idx"));
}

TEST_F(OXAEmailClientClientPagesTest, ANewAccountsUserOptionsAreEmptyAndAnEmptyNameSavesNothing)
{
    const std::string body = Press(kOptions).body;
    for (const char* field : {"Name_oxaEmailClient", "EmailAddress_oxaEmailClient", "POPUsername_oxaEmailClient",
                              "POPServer_oxaEmailClient", "SMTPServer_oxaEmailClient"})
        EXPECT_NE(std::string::npos,
                  body.find(std::string("<input type=\"text\" name=\"") + field + "\" value=\"\" size=\"30\">"))
            << field << "\n" << body;
    EXPECT_NE(std::string::npos,
              body.find("<input type=\"password\" name=\"POPPassword_oxaEmailClient\" value=\"\" size=\"30\">"));
    // With no signature stored, choice 0 is still there and selected, so the form has a value to
    // post.
    EXPECT_NE(std::string::npos, body.find("<select name=\"Signature_oxaEmailClient\">"
                                           "<option value=\"0\" selected>Default</option></select>"))
        << body;
    // Save and Exit differ in the code inside their names, so the name alone tells which one was
    // pressed.
    EXPECT_NE(std::string::npos, body.find(std::string("<input type=\"Submit\" name=\"") + kPrefix + kSaveOptions +
                                           "\" value=\"Save\">&nbsp;<input type=\"Submit\" name=\"" + kPrefix +
                                           kMain + "\" value=\"Exit\">"));

    // An empty full name changes nothing, whatever else is posted.
    const OXAModuleTestPage saved =
        Press(kSaveOptions, {{"Name_oxaEmailClient", ""}, {"EmailAddress_oxaEmailClient", "ada@example.test"}});
    // An empty name is not a failure: the options page comes back, whereas a failing database step
    // gives no page at all.
    EXPECT_NE(std::string::npos, saved.body.find(kOptionsMark));
    // The address was posted with a value, so its empty column shows that the whole save was
    // skipped and not just the name.
    for (const char* field : {"Names", "EmailAddresses", "POPUsernames", "POPPasswords", "POPServers", "SMTPServers",
                              "AssignedSignatures"})
        EXPECT_EQ("", Field(field)) << field;
}

TEST_F(OXAEmailClientClientPagesTest, SavedOptionsGoToTheActivePersonalityAndThePasswordIsNeverShown)
{
    // Quotes, angle brackets and an engine tag are among the values on purpose: they must be
    // stored exactly as typed and encoded only when shown.
    const oxatest::TagAttributes options = {
        {"Name_oxaEmailClient", "Ada \"Countess\" <L>"}, {"EmailAddress_oxaEmailClient", "ada@example.test"},
        {"POPUsername_oxaEmailClient", "ada.pop"},      {"POPPassword_oxaEmailClient", "p0p-Secret"},
        {"POPServer_oxaEmailClient", "pop.example.test"}, {"SMTPServer_oxaEmailClient", "{oxaGet name=\"x\"}"},
        {"Signature_oxaEmailClient", "2"}};
    const OXAModuleTestPage saved = Press(kSaveOptions, options);
    EXPECT_EQ(200, saved.status);
    EXPECT_EQ("Ada \"Countess\" <L>", Field("Names"));
    EXPECT_EQ("ada@example.test", Field("EmailAddresses"));
    EXPECT_EQ("ada.pop", Field("POPUsernames"));
    // The POP password is stored sealed under the module key, never in clear.
    const std::string key = oxatest::InstallationKey(myHost);
    // Kept for the later check that a save with an empty password field leaves this very text in
    // place.
    const std::string sealed = Field("POPPasswords");
    EXPECT_EQ("p0p-Secret", oxatest::Unseal(sealed, key));
    EXPECT_EQ("pop.example.test", Field("POPServers"));
    EXPECT_EQ("{oxaGet name=\"x\"}", Field("SMTPServers"));
    EXPECT_EQ("2", Field("AssignedSignatures"));

    // The page shows the stored texts encoded, so they post back unchanged,
    // and never the POP password.
    const std::string body = Press(kOptions).body;
    EXPECT_NE(std::string::npos, body.find("value=\"Ada &quot;Countess&quot; &lt;L&gt;\"")) << body;
    EXPECT_NE(std::string::npos, body.find("value=\"&#123;oxaGet name=&quot;x&quot;}\"")) << body;
    EXPECT_EQ(std::string::npos, body.find("p0p-Secret"));
    // The answer to the save is checked too, since that is the request which carried the password.
    EXPECT_EQ(std::string::npos, saved.body.find("p0p-Secret"));

    // An empty password field keeps the stored one; other fields change.
    Press(kSaveOptions, {{"Name_oxaEmailClient", "Ada"}, {"POPPassword_oxaEmailClient", ""}});
    EXPECT_EQ("Ada", Field("Names"));
    EXPECT_EQ(sealed, Field("POPPasswords"));
    // A field missing from the post counts as empty, so the address saved before is gone. The
    // password has to be spared because the page shows its field empty; otherwise saving any other
    // option would erase it.
    EXPECT_EQ("", Field("EmailAddresses"));
    EXPECT_EQ("", Field("AssignedSignatures"));

    // With a second personality active, its items change and the first's stay.
    Execute("UPDATE __OXADB__Email_Client__ SET Names = 'Ada__,__Work', EmailAddresses = '__,__', "
            "POPUsernames = '__,__', POPPasswords = 'p0p-Secret__,__', POPServers = '__,__', SMTPServers = '__,__', "
            "AssignedSignatures = '__,__', SignatureNames = '__,__Formal__,__Short', ActivePersonality = 1");
    // ActivePersonality 1 picks the second item of each list. The items are separated by "__,__",
    // so Ada__,__Work gives Work.
    const std::string work = Press(kOptions).body;
    EXPECT_NE(std::string::npos, work.find("name=\"Name_oxaEmailClient\" value=\"Work\"")) << work;
    // The first signature name is empty and appears as Default under number 0. Formal and Short
    // use their places in the list, 1 and 2, as option values.
    EXPECT_NE(std::string::npos, work.find("<option value=\"0\" selected>Default</option><option value=\"1\">Formal"
                                           "</option><option value=\"2\">Short</option>"))
        << work;
    Press(kSaveOptions, {{"Name_oxaEmailClient", "Work"}, {"POPPassword_oxaEmailClient", "w0rk"},
                         {"Signature_oxaEmailClient", "2"}});
    EXPECT_EQ("Ada__,__Work", Field("Names"));
    const std::string passwords = Field("POPPasswords");
    // The first item must stay exactly as the statement above wrote it, not sealed anew. The check
    // is fatal because substr below would throw on a text shorter than 15 characters.
    ASSERT_EQ(0u, passwords.find("p0p-Secret__,__")) << passwords;
    // "p0p-Secret" has 10 characters and the separator 5, so the second item starts at 15.
    EXPECT_EQ("w0rk", oxatest::Unseal(passwords.substr(15), key));
    EXPECT_EQ("__,__2", Field("AssignedSignatures"));
    EXPECT_NE(std::string::npos,
              Press(kOptions).body.find("<option value=\"2\" selected>Short</option>"));
}

TEST_F(OXAEmailClientClientPagesTest, ARegionServerIsShownInPlaceOfTheFieldAndKeepsTheStoredItem)
{
    // The stored, the region's and the posted servers all differ, so each check below shows which
    // of them was used.
    Execute("UPDATE __OXADB__Email_Client__ SET Names = 'Ada', POPServers = 'own.pop', SMTPServers = 'own.smtp' "
            "WHERE Username = 'ada'");
    myHost.SetPreference("EmailClient_POPServer", "pop.<region>");
    const std::string body = Press(kOptions).body;
    EXPECT_NE(std::string::npos, body.find("<font size=\"+1\"><b>pop.&lt;region&gt;</b></font>")) << body;
    EXPECT_EQ(std::string::npos, body.find("POPServer_oxaEmailClient"));
    EXPECT_NE(std::string::npos, body.find("name=\"SMTPServer_oxaEmailClient\" value=\"own.smtp\""));

    Press(kSaveOptions, {{"Name_oxaEmailClient", "Ada"}, {"POPServer_oxaEmailClient", "posted.pop"},
                         {"SMTPServer_oxaEmailClient", "new.smtp"}});
    // The posted POP server is ignored while the region sets one, yet the SMTP server from the
    // same post is stored. The rule holds for each field, not for the save as a whole.
    EXPECT_EQ("own.pop", Field("POPServers"));
    EXPECT_EQ("new.smtp", Field("SMTPServers"));

    // The preference name has STMP in it, and the SMTP field leaves the page under exactly this
    // spelling.
    myHost.SetPreference("EmailClient_STMPServer", "smtp.region");
    // An empty value would clear an open field, so the unchanged item shows that the posted one
    // was not used.
    Press(kSaveOptions, {{"Name_oxaEmailClient", "Ada"}, {"SMTPServer_oxaEmailClient", ""}});
    EXPECT_EQ("new.smtp", Field("SMTPServers"));
    EXPECT_EQ(std::string::npos, Press(kOptions).body.find("SMTPServer_oxaEmailClient"));
}

TEST_F(OXAEmailClientClientPagesTest, AFailingStepEndsTheTagWithoutAPage)
{
    Client(); // the database exists
    // The trigger aborts each UPDATE of the table while reads go on. The failure therefore comes
    // in the save's write and not in the sign-in, and the options page can still be shown at the
    // end.
    Execute("CREATE TRIGGER refuse BEFORE UPDATE ON __OXADB__Email_Client__ BEGIN SELECT RAISE(ABORT, 'no'); END");
    const OXAModuleTestPage page = Press(kSaveOptions, {{"Name_oxaEmailClient", "Ada"}});
    EXPECT_EQ(std::string::npos, page.body.find(kOptionsMark)) << page.body;
    EXPECT_EQ(std::string::npos, page.body.find("<form method=\"post\">")) << page.body;
    EXPECT_EQ("", Field("Names"));
    // A page without a step still shows.
    EXPECT_NE(std::string::npos, Press(kOptions).body.find(kOptionsMark));
}

TEST_F(OXAEmailClientClientPagesTest, AStepPostedFromAnotherSiteChangesNothing)
{
    // The request is built by hand because Client would reset it and cannot add a header. Apart
    // from its origin it is a complete save, with valid credentials, the button and a name.
    myHost.ResetRequest();
    myHost.Request().SetCredentials("ada", "Secret");
    myHost.Request().method = "POST";
    myHost.Request().AddHeader("Origin", "http://evil.example");
    myHost.Request().AddPostField(std::string(kPrefix) + kSaveOptions, "Save");
    myHost.Request().AddPostField("Name_oxaEmailClient", "Mallory");
    myHost.Request().AddPostField("POPServer_oxaEmailClient", "pop.evil.example");
    const OXAModuleTestPage page = myHost.RunPage(kClientPage, kScript);
    EXPECT_NE(std::string::npos, page.body.find("The change was posted from another site and was not made."));
    EXPECT_EQ("", Field("Names"));
    EXPECT_EQ("", Field("POPServers"));

    // From the page's own site it is made.
    myHost.Request().headers.clear();
    myHost.Request().AddHeader("Origin", "http://www.example.test");
    myHost.RunPage(kClientPage, kScript);
    EXPECT_EQ("Mallory", Field("Names"));
}

TEST_F(OXAEmailClientClientPagesTest, TheUsersSkinWrapsThePage)
{
    // The default skin: the page stands for its "Main". (The page's output
    // begins after the skin's first line end.)
    const std::string plain = Client().body;
    EXPECT_NE(std::string::npos, plain.find("<form method=\"post\">\r\n<center>")) << plain;
    EXPECT_NE(std::string::npos, plain.find(kMainMark));

    // A custom skin that does not name the page still gets it, placed after the skin's own text.
    // One that names it twice shows it twice.
    const struct
    {
        const char* skin;
        std::string before; // the page follows this
        int pages;
    } cases[] = {
        {"<div>top</div>", "<form method=\"post\">\r\n<div>top</div>", 1},
        {"<p>&oxaEmailClientMAIN;</p>", "<form method=\"post\">\r\n<p>", 1},
        {"&oxaemailclientmain;&oxaEmailClientMain;", "<form method=\"post\">\r\n", 2},
        {"", "<form method=\"post\">\r\n", 1},
    };
    for (const auto& c : cases) {
        // SkinNumber 1 selects the custom skin. The skin goes between single quotes in the
        // statement, so the cases must hold none.
        Execute(std::string("UPDATE __OXADB__Email_Client__ SET SkinNumber = 1, CustomSkin = '") + c.skin + "'");
        const std::string body = Client().body;
        // A result of 0 means the body begins with this text: nothing stands before the form or
        // between the skin's part and the page.
        EXPECT_EQ(0u, body.find(c.before + "\r\n<table")) << c.skin << "\n" << body;
        EXPECT_EQ(c.pages, Occurrences(body, kMainMark)) << c.skin;
        // The closing line is 9 characters long, CR LF and the 7 of the end tag. Its last place at
        // size minus 9 means that the body ends with it.
        EXPECT_EQ(body.size() - 9, body.rfind("\r\n</form>")) << c.skin << "\n" << body;
    }
    // Engine tags in the skin stay text and cannot end the wrapper.
    Execute("UPDATE __OXADB__Email_Client__ SET CustomSkin = '<oxaGet name=\"x\"></oxaDoNotProcess>{oxaGet}'");
    const std::string inert = Client().body;
    // Only the opening bracket or brace of an engine tag is changed; quotes and closing brackets
    // stay. The div and p tags of the cases above pass untouched, so a skin keeps its own HTML.
    EXPECT_NE(std::string::npos, inert.find("&lt;oxaGet name=\"x\">&lt;/oxaDoNotProcess>&#123;oxaGet}")) << inert;
    // Another skin number: the default skin.
    Execute("UPDATE __OXADB__Email_Client__ SET SkinNumber = 2");
    // CustomSkin still holds its text from before, so the number alone decides whether it is used.
    EXPECT_EQ(0u, Client().body.find("<form method=\"post\">\r\n<center>"));
}

} // namespace
