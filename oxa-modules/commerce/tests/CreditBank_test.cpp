// <oxaCreditBank> in its page modes, through pages in the module test host,
// with the region's SQLite file read back: the answers of each mode, the
// bounds of credits, the required parameters and their order, the redirect,
// the group records, and names that the engine's search language would read
// loosely.
#include "OXAModuleTestFixture.h"

#include <set>

namespace {

// The counts the tests assert, such as 2 records after a single add, hold only when the table
// starts without records in each test. The helpers build on one another: Tag() makes the text,
// Run() plays it as a page, and Add() and Credits() wrap Run() for the two modes used most.
class CreditBankTest : public OXAModuleTest
{
protected:
    // The attributes go in as they stand, so the caller writes the double quotes around each
    // value. A single quote or a blank inside a value needs no care here, but a double quote would
    // end the value early.
    static std::string Tag(const std::string& attributes_i) { return "<oxaCreditBank " + attributes_i + ">"; }
    std::string Run(const std::string& attributes_i) { return Output(Tag(attributes_i)); }
    // The amount is passed even when it is empty, and an empty amount is refused. To add an
    // account with no amount at all, which is accepted, call Run() directly.
    std::string Add(const std::string& group_i, const std::string& user_i, const std::string& amount_i)
    {
        return Run("mode=\"addUser\" group=\"" + group_i + "\" username=\"" + user_i + "\" amount=\"" + amount_i +
                   "\"");
    }
    // An unknown name answers "0" just as an empty account does, so a "0" from here does not prove
    // that the account exists. Use the queryUser mode for that.
    std::string Credits(const std::string& user_i)
    {
        return Run("mode=\"queryCredits\" username=\"" + user_i + "\"");
    }
    // "Group|Username|Credits|GroupIdentifier" of every record, in the order
    // added.
    std::vector<std::string> Records()
    {
        // Group is a keyword of SQL and has to be quoted as a column name. Group records come back
        // along with the accounts, so one group with one account counts as 2.
        return Query("SELECT \"Group\", Username, Credits, Group_Identifier FROM __OXADB__Credit_Bank__ "
                     "ORDER BY OXAIDFIELD");
    }
};

TEST_F(CreditBankTest, EachModeAnswersAsItsTableSays)
{
    // The steps share one database and build on each other, so their order matters. For ann: 10
    // credits, 11 refused, 10 taken, then 1 refused at a balance of 0 while 0 is still granted.
    // For cy: 3 + 4 = 7, and the refused deduction under the wrong group leaves the 7 alone.
    const struct
    {
        const char* attributes;
        const char* output;
    } steps[] = {
        {"mode=\"queryUser\" username=\"ann\"", "No"},
        {"mode=\"addUser\" group=\"g1\" username=\"ann\" amount=\"10\"", "Yes"},
        {"mode=\"addUser\" group=\"g1\" username=\"bob\"", "Yes"},
        {"mode=\"addUser\" group=\"g2\" username=\"cy\" amount=\"3\"", "Yes"},
        {"mode=\"queryUser\" username=\"ann\"", "Yes"},
        {"MODE=\"QUERYUSER\" USERNAME=\"ann\"", "Yes"},
        {"mode=\"queryCredits\" username=\"ann\"", "10"},
        {"mode=\"queryCredits\" username=\"nobody\"", "0"},
        {"mode=\"increment\" username=\"cy\" amount=\"4\"", "Yes"},
        {"mode=\"increment\" username=\"nobody\" amount=\"4\"", "No"},
        {"mode=\"decrement\" group=\"g1\" username=\"ann\" amount=\"11\"", "No"},
        {"mode=\"decrement\" group=\"g1\" username=\"ann\" amount=\"10\"", "Yes"},
        {"mode=\"decrement\" group=\"g1\" username=\"ann\" amount=\"1\"", "No"},
        {"mode=\"decrement\" group=\"g1\" username=\"ann\" amount=\"0\"", "Yes"},
        {"mode=\"decrement\" group=\"g1\" username=\"cy\" amount=\"1\"", "Unknown Account"},
        {"mode=\"decrement\" group=\"g1\" username=\"nobody\" amount=\"1\"", "Unknown Account"},
        {"mode=\"deleteUser\" username=\"bob\"", "Yes"},
        {"mode=\"deleteUser\" username=\"bob\"", "No"},
        {"mode=\"queryCredits\" username=\"cy\"", "7"},
    };
    for (const auto& step : steps)
        EXPECT_EQ(step.output, Run(step.attributes)) << step.attributes;

    // One group record per group, each before its group's first account.
    const std::vector<std::string> records = Records();
    // Two group records plus ann and cy. Deleting bob took away his account but left the record of
    // g1.
    ASSERT_EQ(4u, records.size());
    // rfind() from position 0 tests for a prefix. The name in a group record is a stamp made at
    // run time, so just the group at the front and the identifier at the end can be compared.
    EXPECT_EQ(0u, records[0].rfind("g1|", 0));
    EXPECT_EQ("|1", records[0].substr(records[0].size() - 2));
    EXPECT_EQ("g1|ann|0|0", records[1]);
    EXPECT_EQ(0u, records[2].rfind("g2|", 0));
    EXPECT_EQ("g2|cy|7|0", records[3]);
}

TEST_F(CreditBankTest, AUserNameIsUniqueOverAllGroups)
{
    EXPECT_EQ("Yes", Add("g1", "ann", "1"));
    // The same name is tried in its own group and in a new one, since a check limited to one group
    // would let the second through.
    for (const char* group : {"g1", "g2"}) {
        const std::string body = myHost.RunPage(Tag(std::string("mode=\"addUser\" group=\"") + group +
                                                     "\" username=\"ann\"")).body;
        EXPECT_TRUE(Holds(body, "The given username is already in use.")) << body;
        EXPECT_TRUE(Holds(body, "Please specify a unique username for this record.")) << body;
    }
    // The refused name made no group record for "g2".
    EXPECT_EQ(2u, Records().size());

    // A group record's stamp is no account name.
    const std::vector<std::string> stamp =
        Query("SELECT Username FROM __OXADB__Credit_Bank__ WHERE Group_Identifier = 1");
    ASSERT_EQ(1u, stamp.size());
    EXPECT_EQ("No", Run("mode=\"queryUser\" username=\"" + stamp[0] + "\""));
    EXPECT_EQ("No", Run("mode=\"increment\" username=\"" + stamp[0] + "\" amount=\"5\""));
    // Group and name both match the group record, and an amount of 0 rules out a lack of credits.
    // What is left to tell the record from an account is its Group_Identifier of 1.
    EXPECT_EQ("Unknown Account", Run("mode=\"decrement\" group=\"g1\" username=\"" + stamp[0] + "\" amount=\"0\""));
    EXPECT_EQ("No", Run("mode=\"deleteUser\" username=\"" + stamp[0] + "\""));
    EXPECT_EQ(2u, Records().size());
}

TEST_F(CreditBankTest, CreditsAreWholeNumbersFromZeroToTheMost)
{
    ASSERT_EQ("Yes", Add("g", "ann", "5"));
    // Besides signs, points, exponents, hexadecimal and separators, the list has 2147483648, one
    // past the most, and a number too long for 32 bits.
    const char* const refused[] = {"-1", "1.5", "1e3", "+3", "abc", "", "2147483648", "99999999999", "0x10", "1,000"};
    for (const char* amount : refused) {
        const std::string a = amount;
        EXPECT_EQ("No", Run("mode=\"increment\" username=\"ann\" amount=\"" + a + "\"")) << a;
        EXPECT_EQ("No", Run("mode=\"decrement\" group=\"g\" username=\"ann\" amount=\"" + a + "\"")) << a;
        // Each amount gives a new name, so a refusal here comes from the amount and not from a
        // name already in use.
        EXPECT_EQ("No", Add("g", "new" + a, a)) << a;
    }
    EXPECT_EQ("5", Credits("ann"));
    EXPECT_EQ(2u, Records().size());

    // Blanks around a number do not count; the most is 2^31 - 1.
    EXPECT_EQ("Yes", Run("mode=\"increment\" username=\"ann\" amount=\" 7 \""));
    EXPECT_EQ("Yes", Add("g", "max", "2147483647"));
    EXPECT_EQ("No", Run("mode=\"increment\" username=\"max\" amount=\"1\""));
    // ann holds 5 + 7 = 12, and 12 + 2147483635 is exactly 2147483647. The sum may reach the most,
    // but one more is refused and leaves the balance as it was.
    EXPECT_EQ("Yes", Run("mode=\"increment\" username=\"ann\" amount=\"2147483635\""));
    EXPECT_EQ("No", Run("mode=\"increment\" username=\"ann\" amount=\"1\""));
    EXPECT_EQ("2147483647", Credits("ann"));
    EXPECT_EQ("Yes", Run("mode=\"decrement\" group=\"g\" username=\"max\" amount=\"2147483647\""));
    EXPECT_EQ("0", Credits("max"));
}

TEST_F(CreditBankTest, ANegativeStoredBalanceRefusesEveryDeduction)
{
    ASSERT_EQ("Yes", Add("g", "ann", "0"));
    sqlite3* database = nullptr;
    // The tag refuses any change that would bring a balance below 0, so the negative value is
    // written straight into the region's file.
    ASSERT_EQ(SQLITE_OK, sqlite3_open(myHost.RegionDatabase().c_str(), &database));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(database, "UPDATE __OXADB__Credit_Bank__ SET Credits = -5 WHERE Username = 'ann'",
                                      nullptr, nullptr, nullptr));
    sqlite3_close(database);
    EXPECT_EQ("No", Run("mode=\"decrement\" group=\"g\" username=\"ann\" amount=\"0\""));
    // This is 2^32 - 1, above the most allowed. Cut to a signed 32-bit integer it would turn into
    // -1, and the deduction into an addition.
    EXPECT_EQ("No", Run("mode=\"decrement\" group=\"g\" username=\"ann\" amount=\"4294967295\""));
    EXPECT_EQ("-5", Credits("ann"));
}

TEST_F(CreditBankTest, RequiredParametersAreAllCheckedInOrderBeforeAnyChange)
{
    ASSERT_EQ("Yes", Add("g", "ann", "5"));
    // The blank at the end lets the cases append their addresses. The deduction itself could be
    // paid, 1 out of 5, so one made before the addresses are checked would show as a balance of 4.
    const std::string redirect = "mode=\"decrementAndRedirect\" group=\"g\" username=\"ann\" amount=\"1\" ";
    const struct
    {
        std::string attributes;
        const char* missing;
    } cases[] = {
        {"", "mode"},
        {"mode=\"queryUser\"", "username"},
        {"mode=\"queryCredits\"", "username"},
        {"mode=\"deleteUser\"", "username"},
        {"mode=\"increment\" amount=\"1\"", "username"},
        {"mode=\"increment\" username=\"ann\"", "amount"},
        {"mode=\"decrement\" username=\"ann\" amount=\"1\"", "group"},
        {"mode=\"decrement\" amount=\"1\"", "group"},
        {"mode=\"decrement\" group=\"g\" amount=\"1\"", "username"},
        {"mode=\"decrement\" group=\"g\" username=\"ann\"", "amount"},
        {"mode=\"addUser\" username=\"new\"", "group"},
        {"mode=\"addUser\" group=\"g\"", "username"},
        {redirect + "deniedURL=\"/d\" unknownAccountURL=\"/u\"", "allowedURL"},
        {redirect + "allowedURL=\"/a\" unknownAccountURL=\"/u\"", "deniedURL"},
        {redirect + "allowedURL=\"/a\" deniedURL=\"/d\"", "unknownAccountURL"},
    };
    // Where two parameters are missing, the message names the first in order: a decrement with
    // neither group nor username reports the group.
    for (const auto& c : cases) {
        const OXAModuleTestPage page = myHost.RunPage(Tag(c.attributes) + "after");
        EXPECT_TRUE(Holds(page.body, std::string("An &lt;oxaCreditBank&gt; tag was found but it is missing its "
                                                 "&quot;") + c.missing + "&quot; parameter."))
            << c.attributes << "\n" << page.body;
        EXPECT_EQ(200, page.status) << c.attributes;
    }
    EXPECT_EQ("5", Credits("ann"));
    EXPECT_EQ(2u, Records().size());
}

TEST_F(CreditBankTest, DecrementAndRedirectSendsTheBrowserToOneOfItsThreeAddresses)
{
    ASSERT_EQ("Yes", Add("g", "ann", "2"));
    const std::string urls = " allowedURL=\"/allowed.html\" deniedURL=\"/denied.html\" "
                             "unknownAccountURL=\"/unknown.html\"";
    const struct
    {
        const char* attributes;
        const char* target;
        const char* creditsAfter;
    } cases[] = {
        {"group=\"g\" username=\"ann\" amount=\"2\"", "/allowed.html", "0"},
        {"group=\"g\" username=\"ann\" amount=\"1\"", "/denied.html", "0"},
        {"group=\"g\" username=\"bob\" amount=\"1\"", "/unknown.html", "0"},
        {"group=\"other\" username=\"ann\" amount=\"0\"", "/unknown.html", "0"},
        {"group=\"g\" username=\"ann\" amount=\"-1\"", "/denied.html", "0"},
    };
    for (const auto& c : cases) {
        // The brackets show that the tag writes nothing itself and that the page runs on behind
        // it, as the closing bracket still arrives.
        const OXAModuleTestPage page =
            myHost.RunPage("[" + Tag(std::string("mode=\"decrementAndRedirect\" ") + c.attributes + urls) + "]");
        EXPECT_EQ(302, page.status) << c.attributes << "\n" << page.header;
        EXPECT_EQ(c.target, page.Header("Location")) << c.attributes;
        EXPECT_EQ("[]", page.body) << c.attributes;
        EXPECT_EQ(c.creditsAfter, Credits("ann")) << c.attributes;
    }
}

TEST_F(CreditBankTest, AnInvalidModeIsRefused)
{
    // The word behind the tag must not appear, because an invalid mode ends the page there.
    const std::string body = myHost.RunPage(Tag("mode=\"spend\" username=\"ann\"") + "after").body;
    EXPECT_TRUE(Holds(body, "The given mode is invalid.")) << body;
    EXPECT_TRUE(Holds(body, "Please specify a valid mode for the tag.")) << body;
    EXPECT_FALSE(Holds(body, "after"));
}

TEST_F(CreditBankTest, ANameReachesOnlyTheAccountThatHoldsItExactly)
{
    // Read as patterns, several of these would match their neighbours: "a*" also fits "a" and
    // "ab", while "%" and "_" are wildcards of LIKE. "A" tests letter case, and the quotes test
    // escaping.
    const char* const names[] = {"a", "a*", "*", "*a", "A", "o'brien", "x' OR '1'='1", "ab", "%", "_"};
    // Credits count up from 1 by position, so an answer taken from the wrong account shows as a
    // wrong number. The names are all added before the first is read.
    int credits = 1;
    for (const char* name : names)
        ASSERT_EQ("Yes", Add("g", name, std::to_string(credits++))) << name;
    credits = 1;
    for (const char* name : names)
        EXPECT_EQ(std::to_string(credits++), Credits(name)) << name;
    EXPECT_EQ("No", Run("mode=\"queryUser\" username=\"o'\""));
    EXPECT_EQ("No", Run("mode=\"queryUser\" username=\"b*\""));

    // A deduction or a deletion touches the one account only.
    EXPECT_EQ("Yes", Run("mode=\"decrement\" group=\"g\" username=\"a*\" amount=\"2\""));
    EXPECT_EQ("Yes", Run("mode=\"deleteUser\" username=\"*\""));
    EXPECT_EQ("Yes", Run("mode=\"increment\" username=\"x' OR '1'='1\" amount=\"1\""));
    const std::vector<std::string> left =
        Query("SELECT Username || '=' || Credits FROM __OXADB__Credit_Bank__ WHERE Group_Identifier = 0 "
              "ORDER BY OXAIDFIELD");
    // "a*" fell from 2 to 0, "*" with its 3 is gone, and the name with the quotes rose from 7 to
    // 8. The others keep their first credits.
    EXPECT_EQ(std::vector<std::string>({"a=1", "a*=0", "*a=4", "A=5", "o'brien=6", "x' OR '1'='1=8", "ab=8",
                                        "%=9", "_=10"}),
              left);

    // Groups too are told apart byte for byte.
    EXPECT_EQ("Unknown Account", Run("mode=\"decrement\" group=\"G\" username=\"a\" amount=\"1\""));
    EXPECT_EQ("Unknown Account", Run("mode=\"decrement\" group=\"*\" username=\"a\" amount=\"1\""));
    // The balance of 1 would have covered either deduction, so it shows that neither group name
    // matched "g".
    EXPECT_EQ("1", Credits("a"));
}

TEST_F(CreditBankTest, GroupsMadeInOneSecondEachKeepTheirRecord)
{
    const char* const groups[] = {"g1", "g2", "g3", "g4", "g5"};
    for (const char* group : groups)
        ASSERT_EQ("Yes", Add(group, std::string("user-") + group, "1")) << group;
    const std::vector<std::string> stamps =
        Query("SELECT Username FROM __OXADB__Credit_Bank__ WHERE Group_Identifier = 1");
    ASSERT_EQ(5u, stamps.size());
    EXPECT_EQ(5u, std::set<std::string>(stamps.begin(), stamps.end()).size());
    // Within a second or two, the later groups' stamps were made distinct.
    size_t distinguished = 0;
    for (const std::string& stamp : stamps)
        distinguished += stamp.find('-') != std::string::npos;
    // Five groups share at least one second unless each was made in a different one. How many
    // share depends on the clock, so no exact count can be asked for.
    EXPECT_GE(distinguished, 1u);
}

} // namespace
