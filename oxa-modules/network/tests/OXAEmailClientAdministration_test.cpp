// <oxaEmailClient mode="admin">: the administrator check, the pages and the
// changes their buttons make, through the module test host with the
// region's real accounts database.
#include "ConsoleOXACore.h"
#include "OXAEmailClientTestSupport.h"
#include "OXANetworkCipherTest.h"
#include "core/preferences/OXADomainPreferences.h"

#include <cstdio>

namespace {

using oxatest::Exists;
using oxatest::WriteFile;

// The tag the tests run when they name no other page. A test that needs another attribute, such as
// displayLimit, builds its own tag text instead.
const char kAdminPage[] = "<oxaEmailClient mode=\"admin\">";

// The button names of the pages: the prefix and the code in base 36.
const char kEditUsers[] = "1oxaEmailClientAction=IFLPWI";   // 'Bomb'
const char kAdd[] = "1oxaEmailClientAction=IPBEY8";         // 'Chap'
const char kUpdate[] = "1oxaEmailClientAction=IZTAAT";      // 'Dude'
const char kDelete[] = "1oxaEmailClientAction=JJSIUD";      // 'Fume'
const char kYes[] = "1oxaEmailClientAction=J96ESR";         // 'Eeek'
const char kEditOptions[] = "1oxaEmailClientAction=JTJOME"; // 'Golf'
const char kSave[] = "1oxaEmailClientAction=K3ATM0";        // 'High'
// Worked example: the four characters are the bytes 41 42 42 41 in hexadecimal, which make the
// number 1094861377, and that is I3UOG1 in base 36.
const char kBack[] = "1oxaEmailClientAction=I3UOG1";        // 'ABBA'

// Counts the places where the piece begins. The search moves on by one character, not by the
// length of the piece, so overlapping matches count too: "aa" is found twice in "aaa".
int Occurrences(const std::string& text_i, const std::string& piece_i)
{
    int count = 0;
    for (std::size_t at = text_i.find(piece_i); at != std::string::npos; at = text_i.find(piece_i, at + 1))
        ++count;
    return count;
}

// Logs each test in as the domain administrator and gives it helpers to press a button and to read
// the returned page. Tests compare what Listed finds in the page with what Usernames reports, so
// that both the page and the stored records are checked.
class OXAEmailClientAdministrationTest : public oxatest::EmailClientTest
{
protected:
    // The domain's settings and the request get the same name and password, so a test passes the
    // administrator check unless it changes one of the two sides.
    void SetUp() override
    {
        EmailClientTest::SetUp();
        // The domain administrator logs in as boss/dpw.
        Domain().SetDomainAdminUsername("boss");
        Domain().SetDomainAdminPassword("dpw");
        myHost.Request().SetCredentials("boss", "dpw");
    }
    // Returns a reference into the host's own preferences, so that a setter called on the result
    // changes what the next page run sees.
    OXADomainPreferences& Domain() { return myHost.Core().myPreferences.FindMatchingDomain("www.example.test"); }

    // The administration page after pressing the button with the fields.
    OXAModuleTestPage Press(const std::string& button_i, const oxatest::TagAttributes& fields_i = {},
                            const std::string& page_i = kAdminPage)
    {
        // Copied before the reset so that the login can be put back after it. A test may therefore
        // log in once and press several buttons in a row.
        const std::string user = myHost.Request().user, password = myHost.Request().password;
        myHost.ResetRequest();
        myHost.Request().SetCredentials(user, password);
        myHost.Request().method = "POST";
        for (const auto& field : fields_i)
            myHost.Request().AddPostField(field.first, field.second);
        // The action is carried in the name of the button's field; the value is just the label, so
        // its text does not matter here. With an empty button name the fields are posted without
        // any button.
        if (!button_i.empty())
            myHost.Request().AddPostField(button_i, "label");
        return myHost.RunPage(page_i);
    }
    // The user names listed on a users page, in their order.
    static std::vector<std::string> Listed(const std::string& body_i)
    {
        // Finds each hidden username field and takes the text up to the next double quote. This
        // works for odd names because the page writes a quote inside a name as &quot;. The names
        // are returned as the page encodes them, not decoded, so expected values must be in
        // encoded form too.
        std::vector<std::string> names;
        const std::string field = "<input type=\"hidden\" name=\"Username_oxaEmailClient\" value=\"";
        for (std::size_t at = body_i.find(field); at != std::string::npos; at = body_i.find(field, at)) {
            // Moves past the matched text to the start of the value; without this step the next
            // search would find the same field for ever.
            at += field.size();
            const std::size_t end = body_i.find('"', at);
            names.push_back(body_i.substr(at, end - at));
        }
        return names;
    }
    // The label must be given as it is encoded in the page, such as &lt;&lt; for the previous
    // button. The closing bracket is part of the search, so the value has to be the last attribute
    // of its element.
    static bool HasButton(const std::string& body_i, const char* label_i)
    {
        return body_i.find(std::string("value=\"") + label_i + "\">") != std::string::npos;
    }
};

TEST_F(OXAEmailClientAdministrationTest, OnlyTheAdministratorGetsIn)
{
    // The first two columns are what the region has stored and the next two are what the browser
    // sends.
    const struct
    {
        const char* storedName;
        const char* storedPassword; // plain; enciphered when stored
        const char* user;
        const char* password;
        bool passes;
    } cases[] = {
        // Nothing stored: the domain administrator's login.
        {"", "", "boss", "dpw", true},
        {"", "", "boss", "DPW", false},
        {"", "", "Boss", "dpw", false},
        {"", "", "", "", false},
        // A stored pair: only that pair, letter case included.
        {"admin", "pw", "admin", "pw", true},
        {"admin", "pw", "Admin", "pw", false},
        {"admin", "pw", "admin", "PW", false},
        {"admin", "pw", "boss", "dpw", false},
        // A stored name without a password: nobody.
        {"admin", "", "admin", "", false},
        {"admin", "", "admin", "x", false},
        {"admin", "", "boss", "dpw", false},
        // A password without a name: an empty name.
        {"", "pw", "", "pw", true},
    };
    for (const auto& c : cases) {
        // Both preferences are written for every row because the host is shared by all rows; a
        // value left from the row before would change the outcome. An empty password is stored as
        // empty text and is not enciphered, which is how the rows tell "no password" from a
        // password.
        myHost.SetPreference("EmailClient_AdminUsername", c.storedName);
        myHost.SetPreference("EmailClient_AdminPassword",
                             *c.storedPassword ? oxatest::Encipher(c.storedPassword, oxatest::kBuiltInWebMailKey)
                                               : std::string());
        myHost.Request().SetCredentials(c.user, c.password);
        // The page's path is given here because a refusal repeats it as the realm in the
        // WWW-Authenticate header.
        const OXAModuleTestPage page = myHost.RunPage(std::string("[") + kAdminPage + "]", "/mail/admin.oxa");
        const std::string label = std::string(c.storedName) + "/" + c.storedPassword + " with " + c.user + "/" +
                                  c.password;
        if (c.passes) {
            EXPECT_EQ(200, page.status) << label;
            EXPECT_NE(std::string::npos, page.body.find("Email Client Administration")) << label;
        } else {
            // A refusal must have the status, the challenge that makes a browser ask for a login,
            // and no part of the administration page in its body.
            EXPECT_EQ(401, page.status) << label;
            EXPECT_EQ("Basic realm=\"/mail/admin.oxa\"", page.Header("WWW-Authenticate")) << label;
            EXPECT_EQ(std::string::npos, page.body.find("Email Client Administration")) << label;
        }
    }
}

TEST_F(OXAEmailClientAdministrationTest, AStoredPasswordThatDoesNotOpenLetsNobodyIn)
{
    // Sealed under another key, or no cipher text at all: never read as the
    // empty password.
    myHost.SetPreference("EmailClient_AdminUsername", "admin");
    for (const std::string& stored : {oxatest::Seal("pw", "another key"), std::string("not a cipher text")}) {
        myHost.SetPreference("EmailClient_AdminPassword", stored);
        // The empty password would get in if a failed opening were taken as empty text; "pw" is
        // the text that was really sealed, and it must not help either.
        for (const char* password : {"", "pw"}) {
            myHost.Request().SetCredentials("admin", password);
            EXPECT_EQ(401, myHost.RunPage(kAdminPage, "/mail/admin.oxa").status) << stored << " / " << password;
        }
    }
}

TEST_F(OXAEmailClientAdministrationTest, WithoutADomainPasswordThePagesOpenAsTheCoresOwnDo)
{
    // Just the password is cleared: the domain's administrator name is still "boss", while the
    // request sends an empty name. The page opens all the same, so the name is not compared when
    // there is no password.
    Domain().SetDomainAdminPassword("");
    myHost.Request().SetCredentials("", "");
    EXPECT_NE(std::string::npos, myHost.RunPage(kAdminPage).body.find("Email Client Administration"));
}

TEST_F(OXAEmailClientAdministrationTest, TheFirstVisitShowsTheMainPage)
{
    const std::string body = myHost.RunPage(kAdminPage).body;
    EXPECT_NE(std::string::npos, body.find("Email Client Administration"));
    // Name and value are searched as one piece, which ties the label to its action code. It also
    // means that the page must keep the two attributes next to each other and in this order.
    EXPECT_NE(std::string::npos, body.find(std::string("name=\"") + kEditUsers + "\" value=\"Edit Users\""));
    EXPECT_NE(std::string::npos, body.find(std::string("name=\"") + kEditOptions + "\" value=\"Edit Options\""));
    EXPECT_NE(std::string::npos, body.find("Select this action to add, edit, and delete users."));
    EXPECT_NE(std::string::npos,
              body.find("Select this action to edit email client options that are global to the region."));
    // An unknown code shows it too.
    EXPECT_NE(std::string::npos, Press("1oxaEmailClientAction=ZZ").body.find("Email Client Administration"));
}

TEST_F(OXAEmailClientAdministrationTest, TheUsersPagePagesOverTheUsersInNameOrder)
{
    // The users are added from u12 down to u01, while each name is put at the front of the
    // expected list, which therefore ends up ascending. A page that listed users in the order they
    // were added would fail. The two-digit numbers make text order and number order agree.
    std::vector<std::string> all;
    for (int i = 12; i >= 1; --i) {
        char name[8];
        std::snprintf(name, sizeof name, "u%02d", i);
        AddUser(name, "pw");
        all.insert(all.begin(), name);
    }
    // The expected names from a position on, cut off at the end of the list. The start must not be
    // beyond the end; the row that expects no users gives 0 and 0 for that reason.
    const auto slice = [&all](size_t from_i, size_t count_i) {
        return std::vector<std::string>(all.begin() + from_i, all.begin() + std::min(all.size(), from_i + count_i));
    };
    // There are 12 users, and without a limit a page holds 10. Page 1 begins at user index 10 and
    // shows 2. Page 2 would begin at 20, so page 1 is shown. For page 7 even one page lower would
    // begin at 60, so the list stays empty and just the previous button is offered. With a limit
    // of 5, page 1 shows indexes 5 to 9 and has both buttons.
    const struct
    {
        const char* page;     // posted page number; null: none
        const char* limit;    // displayLimit; null: none
        size_t first, count;  // the users shown
        bool previous, next;
    } cases[] = {
        {nullptr, nullptr, 0, 10, false, true},
        {"0", nullptr, 0, 10, false, true},
        {"1", nullptr, 10, 2, true, false},
        // Past the last user: one page lower.
        {"2", nullptr, 10, 2, true, false},
        {"1.9", nullptr, 10, 2, true, false},
        {"-3", nullptr, 0, 10, false, true},
        {"abc", nullptr, 0, 10, false, true},
        // Far past the last user: none.
        {"7", nullptr, 0, 0, true, false},
        {"1", "5", 5, 5, true, true},
        {"2", "5", 10, 2, true, false},
        {"0", "75", 0, 12, false, false},
        // 0 or less: the default.
        {"0", "0", 0, 10, false, true},
        {"0", "-4", 0, 10, false, true},
    };
    for (const auto& c : cases) {
        oxatest::TagAttributes fields;
        if (c.page)
            fields.push_back({"PageNumber_oxaEmailClient", c.page});
        // The limit is an attribute of the tag and not a posted field, so each row that has one
        // needs its own page text.
        const std::string page = c.limit ? std::string("<oxaEmailClient mode=\"admin\" displayLimit=\"") + c.limit +
                                               "\">"
                                         : std::string(kAdminPage);
        const std::string body = Press(kEditUsers, fields, page).body;
        const std::string label = std::string(c.page ? c.page : "(none)") + " / " + (c.limit ? c.limit : "(none)");
        EXPECT_EQ(slice(c.first, c.count), Listed(body)) << label;
        EXPECT_EQ(c.previous, HasButton(body, "&lt;&lt;")) << label;
        EXPECT_EQ(c.next, HasButton(body, "&gt;&gt;")) << label;
        // Rows alternate their colours.
        EXPECT_EQ(static_cast<int>((c.count + 1) / 2), Occurrences(body, "<td bgcolor=\"#cccccc\">") / 3) << label;
        // Each user row has three cells in its colour, hence the division by 3. With 5 users the
        // first colour has 3 rows and the second 2; with 10 users both have 5.
        EXPECT_EQ(static_cast<int>(c.count / 2), Occurrences(body, "<td bgcolor=\"#aaaaaa\">") / 3) << label;
        // The posted page text travels in the add row and every user row.
        EXPECT_EQ(static_cast<int>(c.count) + 1,
                  Occurrences(body, std::string("name=\"PageNumber_oxaEmailClient\" value=\"") +
                                        (c.page ? c.page : "0") + "\"")) << label;
    }
    // The navigation buttons name the next pages.
    const std::string body = Press(kEditUsers, {{"PageNumber_oxaEmailClient", "1"}},
                                   "<oxaEmailClient mode=\"admin\" displayLimit=\"5\">").body;
    // From page 1 the buttons lead to 0 and 2. Both use the same action code as the button that
    // opens the users page, so the hidden page number just before each button is all that tells
    // them apart.
    EXPECT_NE(std::string::npos, body.find("<input type=\"hidden\" name=\"PageNumber_oxaEmailClient\" value=\"0\">"
                                           "<input type=\"submit\" name=\"1oxaEmailClientAction=IFLPWI\" "
                                           "value=\"&lt;&lt;\">"));
    EXPECT_NE(std::string::npos, body.find("<input type=\"hidden\" name=\"PageNumber_oxaEmailClient\" value=\"2\">"
                                           "<input type=\"submit\" name=\"1oxaEmailClientAction=IFLPWI\" "
                                           "value=\"&gt;&gt;\">"));
}

TEST_F(OXAEmailClientAdministrationTest, NoUsersGiveTheHeaderAndTheAddRowOnly)
{
    const std::string body = Press(kEditUsers).body;
    EXPECT_NE(std::string::npos, body.find("<b>Username</b>"));
    EXPECT_NE(std::string::npos, body.find(std::string("name=\"") + kAdd + "\" value=\"Add\""));
    EXPECT_NE(std::string::npos, body.find(std::string("name=\"") + kBack + "\" value=\"Back\""));
    // The add row has a username field as well, but Listed looks for hidden fields and so does not
    // count it.
    EXPECT_TRUE(Listed(body).empty());
    EXPECT_FALSE(HasButton(body, "&lt;&lt;"));
    EXPECT_FALSE(HasButton(body, "&gt;&gt;"));
}

TEST_F(OXAEmailClientAdministrationTest, AddAndUpdateNeedANameAndAPassword)
{
    AddUser("ada", "first");
    // Stored user passwords are opened with the installation's own key, unlike the administrator's
    // password, which the login test enciphers with the built-in key.
    const auto password = [this](const std::string& name_i) {
        return oxatest::Unseal(StoredPassword(name_i), oxatest::InstallationKey(myHost));
    };
    // The steps share one database and build on each other, so their order matters: bob comes from
    // the first step and is expected in all later ones. "ADA" does not update "ada", so an update
    // matches the letter case of the name.
    const struct
    {
        const char* button;
        oxatest::TagAttributes fields;
        std::vector<std::string> users;  // afterwards
        const char* adaPassword;         // afterwards
    } steps[] = {
        {kAdd, {{"Username_oxaEmailClient", "bob"}, {"Password_oxaEmailClient", "b0b"}}, {"ada", "bob"}, "first"},
        // An existing name changes nothing.
        {kAdd, {{"Username_oxaEmailClient", "ada"}, {"Password_oxaEmailClient", "x"}}, {"ada", "bob"}, "first"},
        // Both are needed; an empty field counts as not posted.
        {kAdd, {{"Username_oxaEmailClient", "carl"}}, {"ada", "bob"}, "first"},
        {kAdd, {{"Username_oxaEmailClient", "carl"}, {"Password_oxaEmailClient", ""}}, {"ada", "bob"}, "first"},
        {kAdd, {{"Username_oxaEmailClient", ""}, {"Password_oxaEmailClient", ""}}, {"ada", "bob"}, "first"},
        {kAdd, {{"Password_oxaEmailClient", "x"}}, {"ada", "bob"}, "first"},
        {kUpdate, {{"Username_oxaEmailClient", "ada"}, {"Password_oxaEmailClient", ""}}, {"ada", "bob"}, "first"},
        {kUpdate, {{"Username_oxaEmailClient", "ada"}}, {"ada", "bob"}, "first"},
        {kUpdate, {{"Username_oxaEmailClient", "dora"}, {"Password_oxaEmailClient", "x"}}, {"ada", "bob"}, "first"},
        {kUpdate, {{"Username_oxaEmailClient", "ADA"}, {"Password_oxaEmailClient", "x"}}, {"ada", "bob"}, "first"},
        {kUpdate, {{"Username_oxaEmailClient", "ada"}, {"Password_oxaEmailClient", "second"}}, {"ada", "bob"},
         "second"},
    };
    for (const auto& step : steps) {
        const OXAModuleTestPage page = Press(step.button, step.fields);
        // A change that is not made still answers with status 200 and the users page; the lists
        // and the password below show whether anything happened.
        EXPECT_EQ(200, page.status);
        EXPECT_EQ(step.users, Listed(page.body));
        EXPECT_EQ(step.users, Usernames());
        EXPECT_EQ(step.adaPassword, password("ada"));
    }
    // The update of ada in the last step must have left bob's password alone.
    EXPECT_EQ("b0b", password("bob"));
}

TEST_F(OXAEmailClientAdministrationTest, PagesNeverShowAPasswordAndEncodeNames)
{
    AddUser("ada", "TopSecret");
    // The quote would end the attribute, the angle brackets would start an element and the brace
    // would start a tag if the page wrote this name as it is.
    const char kOddName[] = "x\"><b>{oxaGet name=\"y\"}";
    const OXAModuleTestPage added = Press(kAdd, {{"Username_oxaEmailClient", kOddName},
                                                 {"Password_oxaEmailClient", "Other$ecret"}});
    const std::string body = added.body;
    EXPECT_EQ(std::string::npos, body.find("TopSecret"));
    EXPECT_EQ(std::string::npos, body.find("Other$ecret"));
    // The page has bold headings of its own, so the brace is included in the search to find just
    // the bold mark that comes from the name.
    EXPECT_EQ(std::string::npos, body.find("<b>{"));
    // One password field in the add row and one for each of the two users, all of them empty.
    EXPECT_EQ(3, Occurrences(body, "name=\"Password_oxaEmailClient\" value=\"\""));
    const std::string encoded = "x&quot;&gt;&lt;b&gt;&#123;oxaGet name=&quot;y&quot;}";
    // The same two names seen from both sides: encoded in the page, and unchanged in the database.
    EXPECT_EQ((std::vector<std::string>{"ada", encoded}), Listed(body));
    EXPECT_EQ((std::vector<std::string>{"ada", kOddName}), Usernames());

    // The encoded name posts back as it was stored.
    const std::string confirm =
        Press(kDelete, {{"Username_oxaEmailClient", kOddName}, {"PageNumber_oxaEmailClient", "0"}}).body;
    EXPECT_NE(std::string::npos,
              confirm.find("Are you sure you want to delete the &quot;" + encoded + "&quot; username?"));
    // The confirmation page carries the name in the same hidden field, which is how the "Yes"
    // button knows whom to delete.
    EXPECT_EQ(std::vector<std::string>{encoded}, Listed(confirm));
    EXPECT_TRUE(HasButton(confirm, "Yes"));
    EXPECT_TRUE(HasButton(confirm, "No"));
    const std::string after = Press(kYes, {{"Username_oxaEmailClient", kOddName}}).body;
    EXPECT_EQ(std::vector<std::string>{"ada"}, Listed(after));
    EXPECT_EQ(std::vector<std::string>{"ada"}, Usernames());
}

TEST_F(OXAEmailClientAdministrationTest, DeleteRemovesTheRecordAndTheMailFolder)
{
    // The call returns true only when it creates a folder, so this also makes sure that the data
    // folder was not there before.
    ASSERT_TRUE(std::filesystem::create_directories(DataFolder()));
    WriteFile(myHost.WebRoot() + "/sentinel");
    WriteFile(DataFolder() + "/sentinel");
    // Names that could go wrong in a query or as a folder name: a quote, the parent folder and a
    // path with a slash. Pressing Delete only asks for confirmation, so all four users must still
    // be there when the loop ends.
    for (const char* name : {"ada", "O'Brien", "..", "a/b"}) {
        AddUser(name, "pw");
        EXPECT_EQ(200, Press(kDelete, {{"Username_oxaEmailClient", name}}).status) << name;
    }
    // Only ada gets a mail folder, with a file inside, so the removal has to cope with a folder
    // that is not empty. The others show that a missing folder is no error.
    ASSERT_EQ(0, mkdir((DataFolder() + "/ada").c_str(), 0777));
    WriteFile(DataFolder() + "/ada/INBOX");
    // "No" leads back to the users page and changes nothing.
    EXPECT_EQ(4u, Listed(Press(kEditUsers, {{"Username_oxaEmailClient", "ada"}}).body).size());
    // "nobody" has no record, and confirming that deletion must still give a normal page.
    for (const char* name : {"ada", "O'Brien", "..", "a/b", "nobody"})
        EXPECT_EQ(200, Press(kYes, {{"Username_oxaEmailClient", name}}).status) << name;
    EXPECT_TRUE(Usernames().empty());
    EXPECT_FALSE(Exists(DataFolder() + "/ada"));
    // Deleting ".." or "a/b" must not reach beyond a user's own folder; these two files would be
    // lost if it did.
    EXPECT_TRUE(Exists(DataFolder() + "/sentinel"));
    EXPECT_TRUE(Exists(myHost.WebRoot() + "/sentinel"));
}

TEST_F(OXAEmailClientAdministrationTest, TheOptionsAreShownAndSaved)
{
    std::string body = Press(kEditOptions).body;
    EXPECT_NE(std::string::npos, body.find("Email Client Region Options"));
    EXPECT_NE(std::string::npos, body.find("name=\"POPServer_oxaEmailClient\" value=\"\""));
    EXPECT_NE(std::string::npos, body.find("name=\"MaxAttachmentSize_oxaEmailClient\" value=\"2000\" size=\"6\" "
                                           "maxlength=\"9\""));
    EXPECT_TRUE(HasButton(body, "Save"));
    EXPECT_TRUE(HasButton(body, "Cancel"));

    // The text is read as a number up to the first character that does not fit, its fraction is
    // dropped and the result is kept in 32 unsigned bits. So " 64K" gives 64, -1 wraps to
    // 4294967295, and 4294967298, which is 2 more than 2 to the power 32, gives 2. The row without
    // a posted size follows one that stored 0, so its 2000 is the default and not a value left
    // over.
    const struct
    {
        const char* posted; // null: not posted
        const char* stored;
    } sizes[] = {{"12.7", "12"}, {"abc", "0"}, {"-1", "4294967295"}, {"4294967298", "2"},
                 {"-0.5", "0"},  {nullptr, "2000"}, {"1e30", "0"}, {" 64K", "64"}};
    for (const auto& c : sizes) {
        oxatest::TagAttributes fields = {{"POPServer_oxaEmailClient", "pop.example.test"},
                                         {"STMPServer_oxaEmailClient", "smtp\"<x>.example.test"}};
        if (c.posted)
            fields.push_back({"MaxAttachmentSize_oxaEmailClient", c.posted});
        body = Press(kSave, fields).body;
        EXPECT_NE(std::string::npos, body.find("Email Client Administration")) << "the main page follows";
        EXPECT_EQ(c.stored, myHost.GetPreference("EmailClient_MaxAttachmentSize").value_or("(none)"))
            << (c.posted ? c.posted : "(none)");
    }
    EXPECT_EQ("pop.example.test", myHost.GetPreference("EmailClient_POPServer").value_or("(none)"));
    // The server name is stored just as it was posted; the encoding is applied when the options
    // page shows it, as the next check finds.
    EXPECT_EQ("smtp\"<x>.example.test", myHost.GetPreference("EmailClient_STMPServer").value_or("(none)"));
    body = Press(kEditOptions).body;
    EXPECT_NE(std::string::npos,
              body.find("name=\"STMPServer_oxaEmailClient\" value=\"smtp&quot;&lt;x&gt;.example.test\""));
    // Not posted: empty.
    Press(kSave);
    // The fallback text tells an empty preference from one that is not there: saving without the
    // field writes an empty value over the earlier server name.
    EXPECT_EQ("", myHost.GetPreference("EmailClient_POPServer").value_or("(none)"));
}

TEST_F(OXAEmailClientAdministrationTest, AChangePostedFromAnotherSiteIsNotMade)
{
    // One set of fields serves both buttons: adding a user needs the name and password, saving the
    // options needs the server.
    for (const char* button : {kAdd, kSave}) {
        myHost.ResetRequest();
        // The request is built by hand because Press resets it and has no way to add a header. The
        // login is the right one, so the Origin header is what causes the refusal.
        myHost.Request().SetCredentials("boss", "dpw").AddHeader("Origin", "http://evil.example");
        myHost.Request().method = "POST";
        myHost.Request()
            .AddPostField("Username_oxaEmailClient", "mallory")
            .AddPostField("Password_oxaEmailClient", "pw")
            .AddPostField("POPServer_oxaEmailClient", "evil")
            .AddPostField(button, "x");
        EXPECT_ERROR_PAGE(myHost.RunPage(kAdminPage), "The change was posted from another site and was not made.",
                          "Make the change on the administration page itself.");
    }
    // The preference must not exist at all; an empty value would mean that the save had run.
    EXPECT_EQ("(none)", myHost.GetPreference("EmailClient_POPServer").value_or("(none)"));
    EXPECT_TRUE(Usernames().empty());
    // From the page's own site the change is made.
    myHost.ResetRequest();
    // The same login and fields as before with the site's own origin, which shows that the
    // header's presence alone does not stop a change.
    myHost.Request().SetCredentials("boss", "dpw").AddHeader("Origin", "http://www.example.test");
    myHost.Request().method = "POST";
    myHost.Request()
        .AddPostField("Username_oxaEmailClient", "mallory")
        .AddPostField("Password_oxaEmailClient", "pw")
        .AddPostField(kAdd, "x");
    EXPECT_EQ(std::vector<std::string>{"mallory"}, Listed(myHost.RunPage(kAdminPage).body));
}

} // namespace
