// <oxaAuthenticateDB> in its account modes, through pages in the module test
// host, with the region's SQLite file read back: the member table as built,
// each mode's answers and refusals, the limits, the order of required
// parameters, passwords stored sealed, names that the search language would
// read loosely, and the mail tag that "sendPassword" writes.
#include "OXAModuleTestFixture.h"

namespace {

// The tests send account tags through Run, Add or Refusal and then check the outcome twice, by
// what the tag answers and by the rows that Members and StoredPassword read from the table itself.
// Attribute values are pasted between double quotes without any escaping, so a value passed here
// must not hold a plain double quote.
class AccountTest : public OXAModuleTest
{
protected:
    static std::string Tag(const std::string& attributes_i) { return "<oxaAuthenticateDB " + attributes_i + ">"; }
    // For tags expected to succeed. Modes that only change the table write nothing, so the tests
    // compare the result with "" to see that a change went through.
    std::string Run(const std::string& attributes_i) { return Output(Tag(attributes_i)); }
    // The page's body when the tag is expected to fail.
    std::string Refusal(const std::string& attributes_i) { return myHost.RunPage(Tag(attributes_i) + "after").body; }
    // more_i is appended as it stands after the password, so it must be written as complete
    // attributes, such as group="a".
    std::string Add(const std::string& user_i, const std::string& password_i, const std::string& more_i = "")
    {
        return Run("mode=\"addUser\" username=\"" + user_i + "\" password=\"" + password_i + "\" " + more_i);
    }
    std::string Exists(const std::string& user_i) { return Run("mode=\"queryUser\" username=\"" + user_i + "\""); }
    // Gives one string per member with the fields joined by '|', in the order the members were
    // added. The password is left out because its stored form cannot be predicted; StoredPassword
    // reads it instead.
    std::vector<std::string> Members()
    {
        return Query("SELECT Username, Email_Address, Groups, Start_Date, End_Date, Start_Time, End_Time "
                     "FROM __OXADB__Authentication__ ORDER BY OXAIDFIELD");
    }
    // Also answers "(none)" when several rows hold the name, so a doubled member does not pass for
    // a single one. The name goes straight into an SQL literal and therefore must not hold an
    // apostrophe.
    std::string StoredPassword(const std::string& user_i)
    {
        const std::vector<std::string> rows =
            Query("SELECT Password FROM __OXADB__Authentication__ WHERE Username = '" + user_i + "'");
        return rows.size() == 1 ? rows[0] : "(none)";
    }
};

TEST_F(AccountTest, TheFirstCallBuildsTheMemberTableWithItsEightFields)
{
    // Only asking for a member is enough to build the table; nothing has been added yet.
    EXPECT_EQ("no", Exists("ann"));
    std::vector<std::string> columns;
    // SQLite answers one row per column as number|name|type and so on, and the name lies between
    // the first two bars. In "1|Username|..." the bars are at 1 and 10, so 10 - 1 - 1 = 8
    // characters are taken from position 2.
    for (const std::string& row : Query("PRAGMA table_info(__OXADB__Authentication__)"))
        columns.push_back(row.substr(row.find('|') + 1, row.find('|', row.find('|') + 1) - row.find('|') - 1));
    EXPECT_EQ(std::vector<std::string>({"OXAIDFIELD", "Username", "Password", "Email_Address", "Groups",
                                        "Start_Date", "End_Date", "Start_Time", "End_Time"}),
              columns);
}

TEST_F(AccountTest, EachModeAnswersAndChangesTheTableAsItsTableSays)
{
    // The steps share one table and build on each other, so their order matters: bob must exist
    // before his password is changed, and the last query proves that the deletion took effect. The
    // two queries for ann also show that mode names, attribute names and the username are matched
    // without regard to letter case.
    const struct
    {
        const char* attributes;
        const char* output;
    } steps[] = {
        {"mode=\"queryUser\" username=\"ann\"", "no"},
        {"mode=\"addUser\" username=\"ann\" password=\"Secret1\" emailAddress=\"ann@example.test\" group=\"a, b\" "
         "startDate=\"2451544\" endDate=\"2500000.7\" startTime=\"800\" endTime=\"1730\"",
         ""},
        {"mode=\"addUser\" username=\"bob\" password=\"pw\"", ""},
        {"MODE=\"QUERYUSER\" USERNAME=\"ann\"", "yes"},
        {"mode=\"queryUser\" username=\"ANN\"", "yes"},
        {"mode=\"changePassword\" username=\"bob\" password=\"pw\" newPassword=\"pw2\"", ""},
        {"mode=\"deleteUser\" username=\"bob\"", ""},
        {"mode=\"queryUser\" username=\"bob\"", "no"},
    };
    for (const auto& step : steps)
        EXPECT_EQ(step.output, Run(step.attributes)) << step.attributes;
    // Only ann is left after bob's deletion. Her end date was given as 2500000.7 and is stored
    // without its fraction.
    EXPECT_EQ(std::vector<std::string>({"ann|ann@example.test|a, b|2451544|2500000|800|1730"}), Members());
    // Without the optional values a member has no windows.
    ASSERT_EQ("", Add("cy", "x"));
    // A zero stands for "no limit" in all four window fields, while a missing address or group is
    // stored as empty text.
    EXPECT_EQ("cy|||0|0|0|0", Members().back());
}

TEST_F(AccountTest, PasswordsAreStoredSealedAndOnlyTheRightOldOneChangesThem)
{
    ASSERT_EQ("", Add("ann", "Secret1"));
    const std::string sealed = StoredPassword("ann");
    EXPECT_FALSE(Holds(sealed, "Secret1")) << sealed;
    EXPECT_LE(sealed.size(), 90u) << sealed;
    // Two members with the same password must not get the same stored value, or equal passwords
    // could be told from the table.
    ASSERT_EQ("", Add("bob", "Secret1"));
    EXPECT_NE(sealed, StoredPassword("bob"));

    // The old password must match byte for byte: a change of letter case, a missing last
    // character, an added blank and an empty value are each refused. The empty one counts as a
    // wrong password, not as a missing parameter.
    for (const char* wrong : {"secret1", "Secret", "Secret1 ", ""}) {
        const std::string body =
            Refusal(std::string("mode=\"changePassword\" username=\"ann\" password=\"") + wrong +
                    "\" newPassword=\"new\"");
        EXPECT_TRUE(Holds(body, "You are not authorized to edit this information.  The specified password is "
                                "invalid."))
            << wrong << "\n" << body;
        EXPECT_TRUE(Holds(body, "Please enter a valid password for the specified username.")) << body;
    }
    // The four refused attempts must have left the stored value untouched.
    EXPECT_EQ(sealed, StoredPassword("ann"));
    // An unknown name gets a message of its own, different from the one for a wrong password.
    const std::string unknown = Refusal("mode=\"changePassword\" username=\"nobody\" password=\"x\" newPassword=\"y\"");
    EXPECT_TRUE(Holds(unknown, "The username and password were not found in the database.")) << unknown;

    EXPECT_EQ("", Run("mode=\"changePassword\" username=\"ann\" password=\"Secret1\" newPassword=\"Other2\""));
    EXPECT_NE(sealed, StoredPassword("ann"));
    // Using Other2 as the old password proves that the change before it stored the new password,
    // and not merely some other value.
    EXPECT_EQ("", Run("mode=\"changePassword\" username=\"ann\" password=\"Other2\" newPassword=\"Third\""));
}

TEST_F(AccountTest, NamesAndPasswordsHoldThirtyOneBytesAtMostAndTakenNamesAreRefused)
{
    // The two lengths on either side of the limit: 31 characters must still be accepted, 32 must
    // not.
    const std::string longest(31, 'n');
    const std::string tooLong(32, 'n');
    // The changePassword row gives a wrong old password together with a new one that is too long,
    // and expects the complaint about the length, so the length is looked at before the old
    // password is compared. The row starting with a capital N differs from the stored name in
    // letter case only and still counts as taken.
    const struct
    {
        std::string attributes;
        const char* message;
        const char* suggestion;
    } cases[] = {
        {"mode=\"addUser\" username=\"" + tooLong + "\" password=\"p\"", "The specified username is too long.",
         "Please input a username of 31 characters or less."},
        {"mode=\"addUser\" username=\"u\" password=\"" + tooLong + "\"", "The specified password is too long.",
         "Please input a password of 31 characters or less."},
        {"mode=\"changePassword\" username=\"" + longest + "\" password=\"p\" newPassword=\"" + tooLong + "\"",
         "The specified new password is too long.", "Please input a new password of 31 characters or less."},
        {"mode=\"addUser\" username=\"" + longest + "\" password=\"other\"", "Sorry, but that username already exists.",
         "Please select another username."},
        {"mode=\"addUser\" username=\"N" + longest.substr(1) + "\" password=\"other\"",
         "Sorry, but that username already exists.", "Please select another username."},
        {"mode=\"deleteUser\" username=\"nobody\"", "The username was not found in the database.",
         "Please enter a valid username for deletion."},
    };
    // This member must exist before the cases run, since three of them use its name. Adding it
    // also shows that a name and a password of exactly 31 characters pass.
    ASSERT_EQ("", Add(longest, longest));
    const std::string sealed = StoredPassword(longest);
    for (const auto& c : cases) {
        const std::string body = Refusal(c.attributes);
        EXPECT_TRUE(Holds(body, c.message)) << c.attributes << "\n" << body;
        EXPECT_TRUE(Holds(body, c.suggestion)) << body;
        // A refusal ends the page, so the text behind the tag must not appear.
        EXPECT_FALSE(Holds(body, "after")) << body;
    }
    // No refused addition left a row, and the password "other" from the two attempts on the taken
    // name did not replace the stored one.
    EXPECT_EQ(1u, Members().size());
    EXPECT_EQ(sealed, StoredPassword(longest));
}

TEST_F(AccountTest, RequiredParametersAreReadInOrderAndTheFirstMissingOneEndsTheMode)
{
    // Where a row lacks several parameters, the first in reading order is the one reported:
    // changePassword with only a newPassword lacks both username and password, and username is
    // named. The table is empty throughout, so a missing parameter is also reported before an
    // unknown member such as "u".
    const struct
    {
        const char* attributes;
        const char* missing;
    } cases[] = {
        {"mode=\"addUser\" password=\"p\"", "username"},
        {"mode=\"addUser\" username=\"u\"", "password"},
        {"mode=\"queryUser\"", "username"},
        {"mode=\"deleteUser\"", "username"},
        {"mode=\"changePassword\" newPassword=\"n\"", "username"},
        {"mode=\"changePassword\" username=\"u\" newPassword=\"n\"", "password"},
        {"mode=\"changePassword\" username=\"u\" password=\"p\"", "newPassword"},
        {"mode=\"sendPassword\" message=\"m\"", "emailAddress"},
        {"mode=\"sendPassword\" emailAddress=\"e\" mailServer=\"s\" message=\"m\"", "from"},
        {"mode=\"sendPassword\" emailAddress=\"e\" from=\"f\" message=\"m\"", "mailServer"},
        {"mode=\"sendPassword\" emailAddress=\"e\" from=\"f\" mailServer=\"s\"", "message"},
    };
    for (const auto& c : cases) {
        const std::string body = Refusal(c.attributes);
        // The message is written into the page as HTML, hence the entities around the tag's name
        // and the parameter's.
        EXPECT_TRUE(Holds(body, std::string("An &lt;oxaAuthenticateDB&gt; tag was found but it is missing its "
                                            "&quot;") + c.missing + "&quot; parameter."))
            << c.attributes << "\n" << body;
    }
    EXPECT_TRUE(Members().empty());
}

TEST_F(AccountTest, ANameReachesOnlyTheMemberThatHoldsIt)
{
    // Each name means more than itself somewhere: the apostrophe ends an SQL literal, the star is
    // a wildcard of the search language, and percent and underscore are wildcards of SQL's LIKE.
    // All of them must be stored and found as plain text.
    const char* const names[] = {"o'brien", "x' OR '1'='1", "a*", "*", "%", "_"};
    for (const char* name : names)
        ASSERT_EQ("", Add(name, "pw")) << name;
    // None of these is a whole stored name. "o'" only begins "o'brien", and "a" only begins "a*".
    EXPECT_EQ("no", Exists("o'"));
    EXPECT_EQ("no", Exists("b*"));
    EXPECT_EQ("no", Exists("a"));
    EXPECT_EQ("yes", Exists("*"));
    // Read as a pattern, the star would delete every member; read as a condition, the next name
    // would do the same. Each must remove just its own row.
    EXPECT_EQ("", Run("mode=\"deleteUser\" username=\"*\""));
    EXPECT_EQ("", Run("mode=\"deleteUser\" username=\"x' OR '1'='1\""));
    std::vector<std::string> left;
    for (const std::string& row : Members())
        left.push_back(row.substr(0, row.find('|')));
    // Exactly the two named members are gone, and the others keep their order.
    EXPECT_EQ(std::vector<std::string>({"o'brien", "a*", "%", "_"}), left);
}

// The string literals are split after \x06 because a hex escape takes in every hex digit that
// follows, and the b of "brien" is one.
TEST_F(AccountTest, AVisitorsMarkedTextIsStoredAndComparedAsTyped)
{
    // Bytes 0x05-0x07 are the engine's marks of a visitor's quote,
    // apostrophe and star (as a page gets them from the request).
    ASSERT_EQ("", Add("o\x06" "brien", "p\x07w\x05", "emailAddress=\"o\x06" "b@example.test\" group=\"a\x07\""));
    // The marks have become the plain characters they stand for, in the name, the address and the
    // group alike.
    EXPECT_EQ(std::vector<std::string>({"o'brien|o'b@example.test|a*|0|0|0|0"}), Members());
    EXPECT_EQ("yes", Exists("o'brien"));
    // Credentials arrive with the plain characters, so the sealed password must have been made
    // from p*w" and not from the marked bytes.
    myHost.Request().SetCredentials("o'brien", "p*w\"");
    EXPECT_EQ("[]ok", myHost.RunPage("[<oxaAuthenticateDB group=\"a*\">]ok").body);
    // The marked form must also find the member and match the old password when it is changed.
    EXPECT_EQ("", Run("mode=\"changePassword\" username=\"o\x06" "brien\" password=\"p\x07w\x05\" newPassword=\"n\""));
}

TEST_F(AccountTest, SendPasswordWritesTheMailTagWithTheMembersOwnPassword)
{
    // With this set, the oxaSendMail tag that the mode writes stays in the output, where it can be
    // compared as text.
    myHost.Region("/").ShowUnprocessedOXATags(true);
    // The name holds a tag of its own to show that it cannot act as one once it is put into the
    // message.
    ASSERT_EQ("", Add("ann<oxaStop>", "S3cret", "emailAddress=\"ann@example.test\""));
    const std::string output =
        Run("mode=\"sendPassword\" emailAddress=\"ANN@example.test\" from=\"site@example.test\" "
            "mailServer=\"127.0.0.1:25\" message=\"Hello &OXAAUTHENTICATEDBUSERNAME;, yours: "
            "&oxaAuthenticateDBPassword;.\"");
    // The address was asked for in capitals but "to" carries the stored spelling. Both
    // placeholders are filled in whatever their letter case, the name's '<' is escaped, and a
    // default subject is used since none was given.
    EXPECT_EQ("<oxaSendMail to=\"ann@example.test\" from=\"site@example.test\" mailServer=\"127.0.0.1:25\" "
              "subject=\"Forgot your password?\">Hello ann&lt;oxaStop>, yours: S3cret.</oxaSendMail>",
              output);

    const std::string unknown =
        Refusal("mode=\"sendPassword\" emailAddress=\"nobody@example.test\" from=\"f@example.test\" "
                "mailServer=\"s\" message=\"m\"");
    EXPECT_TRUE(Holds(unknown, "Sorry, but that email address does not exist in the authentication database."))
        << unknown;
    EXPECT_TRUE(Holds(unknown, "Please input a known email address.")) << unknown;
}

TEST_F(AccountTest, SendPasswordRefusesValuesThatWouldAddAttributes)
{
    myHost.Region("/").ShowUnprocessedOXATags(true);
    // A stored address holding a double quote is refused the same way (the
    // end-to-end test signs one up).
    ASSERT_EQ("", Add("ann", "pw", "emailAddress=\"a\nb@example.test\""));
    ASSERT_EQ("", Add("bob", "pw", "emailAddress=\"bob@example.test\""));
    // One case for each value that ends up in an attribute of the mail tag: the stored address,
    // from, mailServer and subject. A line feed or a carriage return in any of them must stop the
    // mail.
    const char* const cases[] = {
        "emailAddress=\"a\nb@example.test\" from=\"f@example.test\" mailServer=\"s\"",
        "emailAddress=\"bob@example.test\" from=\"f@example.test\nBcc: x@example.test\" mailServer=\"s\"",
        "emailAddress=\"bob@example.test\" from=\"f@example.test\" mailServer=\"s\r\"",
        "emailAddress=\"bob@example.test\" from=\"f@example.test\" mailServer=\"s\" subject=\"a\nb\"",
    };
    for (const char* c : cases) {
        const std::string body = Refusal(std::string("mode=\"sendPassword\" message=\"m\" ") + c);
        EXPECT_TRUE(Holds(body, "The password could not be sent")) << c << "\n" << body;
        // The refusal must come before any part of the mail tag is written.
        EXPECT_FALSE(Holds(body, "oxaSendMail to=")) << body;
    }
}

TEST_F(AccountTest, TheAdministrationAsksForCredentialsAndOtherModesAreInvalid)
{
    // The request carries no credentials, so the administration answers with 401.
    EXPECT_EQ(401, myHost.RunPage(Tag("mode=\"admin\"") + "after").status);
    // The rejected value is repeated in the message and must be escaped there, so that its <b>
    // does not become markup.
    const std::string invalid = Refusal("mode=\"<b>login\"");
    EXPECT_TRUE(Holds(invalid, "The value &quot;&lt;b&gt;login&quot; is an invalid oxaAuthenticateDB mode value."))
        << invalid;
    EXPECT_TRUE(Holds(invalid, "&quot;changePassword&quot;,  and &quot;sendPassword&quot;.  The default mode is "
                               "&quot;authenticate&quot;."))
        << invalid;
}

} // namespace
