// <oxaCreditBank mode="admin"> through pages in the module test host, posted
// as a browser posts its forms: the gate, the group list, the paged account
// list, the credit changes with their bounds, the two questions, the
// refusal of changes from another site, and names shown as text.
#include "OXAModuleTestFixture.h"

#include <cstdio>
#include <regex>

namespace {

const char kPage[] = "/bank/admin.oxa";
// The buttons: the prefix and each code in base 36.
const char kListGroups[] = "1oxaCreditBankAction=L7NBD3";
const char kAddGroup[] = "1oxaCreditBankAction=I56MH3";
const char kListUsers[] = "1oxaCreditBankAction=L6H65U";
// The two confirm buttons just show a question. The delete buttons act at once, whether or not the
// question was shown before.
const char kConfirmGroupDeletion[] = "1oxaCreditBankAction=IPL3R8";
const char kDeleteGroup[] = "1oxaCreditBankAction=IZ6URR";
const char kAddUser[] = "1oxaCreditBankAction=I56MHH";
const char kConfirmUserDeletion[] = "1oxaCreditBankAction=IPL6IS";
const char kDeleteUser[] = "1oxaCreditBankAction=IZ6US5";
const char kSet[] = "1oxaCreditBankAction=N50T37";
const char kRaise[] = "1oxaCreditBankAction=KDHF1U";
const char kLower[] = "1oxaCreditBankAction=IZ6T0Y";

// Accounts and Groups repeat some of these field names inside their patterns, so renaming a field
// means changing both places.
const char kGroup[] = "oxaCreditBank2_Group";
const char kUser[] = "oxaCreditBank2_Username";
const char kCredits[] = "oxaCreditBank2_Credits";
const char kListNumber[] = "oxaCreditBank2_ListNumber";
// The upper bound is the largest signed 32-bit integer.
const char kBadNumber[] = "The number of credits must be a whole number from 0 to 2147483647.";

typedef OXAModuleTestRequest::Fields Fields;

class CreditBankAdminTest : public OXAModuleTest
{
protected:
    void SetUp() override
    {
        OXAModuleTest::SetUp();
        SetDomainAdministrator();
    }

    // The page after pressing the button with the fields, as the domain's
    // administrator.
    OXAModuleTestPage Answer(const char* button_i, const Fields& fields_i, const std::string& tag_i)
    {
        return PostAdministration(tag_i, kPage, fields_i, button_i);
    }
    // Presses a button, expects the page to succeed and returns its body. A null button stands for
    // a first visit. A change is answered with the list it affects, so tests often read the result
    // from the page returned here.
    std::string Press(const char* button_i, const Fields& fields_i = {},
                      const std::string& tag_i = "<oxaCreditBank mode=\"admin\">")
    {
        const OXAModuleTestPage page = Answer(button_i, fields_i, tag_i);
        EXPECT_EQ(200, page.status) << page.body;
        return page.body;
    }
    // "name=credits" of each account row of an account list.
    static std::vector<std::string> Accounts(const std::string& page_i)
    {
        // Takes the username from the hidden field and the credits from the right-aligned cell
        // after it. Names come back as they stand in the HTML, still escaped. The pattern admits a
        // minus sign, so an account below zero would show up in a comparison instead of dropping
        // out of the list.
        static const std::regex row("name=\"oxaCreditBank2_Username\" value=\"([^\"]*)\">[^<]*</td><td bgcolor=\""
                                    "[^\"]+\" align=\"right\">(-?[0-9]+)</td>");
        std::vector<std::string> found;
        for (std::sregex_iterator it(page_i.begin(), page_i.end(), row), end; it != end; ++it)
            found.push_back((*it)[1].str() + "=" + (*it)[2].str());
        return found;
    }
    static std::vector<std::string> Groups(const std::string& page_i)
    {
        // Matches both row colours, #cccccc and #aaaaaa. In account rows the hidden list number
        // comes first, so an account list yields no groups here.
        static const std::regex row("<td bgcolor=\"#[ac]{6}\">([^<]*)<input type=\"hidden\" "
                                    "name=\"oxaCreditBank2_Group\"");
        std::vector<std::string> found;
        for (std::sregex_iterator it(page_i.begin(), page_i.end(), row), end; it != end; ++it)
            found.push_back((*it)[1].str());
        return found;
    }
    std::vector<std::string> Records()
    {
        // Groups have rows of their own in the same table; the condition keeps just the accounts.
        // Reading the table directly shows what was stored, apart from what a page displays.
        return Query("SELECT \"Group\" || '|' || Username || '|' || Credits FROM __OXADB__Credit_Bank__ "
                     "WHERE Group_Identifier = 0 ORDER BY OXAIDFIELD");
    }
    static std::string Number(int number_i)
    {
        // Two digits make the order by name the same as the order by number: "u02" comes before
        // "u10", where "u2" would come after it.
        char text[8];
        std::snprintf(text, sizeof text, "u%02d", number_i);
        return text;
    }
};

TEST_F(CreditBankAdminTest, WithoutTheAdministratorsCredentialsNothingIsReadOrChanged)
{
    // No credentials, a wrong password, and the name with a capital: the name is compared in its
    // exact letter case.
    for (const auto& credentials : {std::pair<std::string, std::string>("", ""), {"boss", "wrong"}, {"Boss", "dpw"}}) {
        myHost.Request().method = "POST";
        if (!credentials.first.empty())
            myHost.Request().SetCredentials(credentials.first, credentials.second);
        // The request presses a button that would add a group, so a gate that let it through would
        // leave a trace in the database.
        myHost.Request().AddPostField(kGroup, "Gold").AddPostField(kAddGroup, "Add");
        const OXAModuleTestPage page = myHost.RunPage("<oxaCreditBank mode=\"admin\">after", kPage);
        myHost.ResetRequest();
        EXPECT_EQ(401, page.status) << credentials.first;
        EXPECT_EQ("Basic realm=\"/bank/admin.oxa\"", page.Header("WWW-Authenticate"));
        EXPECT_FALSE(Holds(page.body, "<form")) << page.body;
        // The text behind the tag is not sent either: the page ends at the refusal.
        EXPECT_FALSE(Holds(page.body, "after"));
    }
    // There is not even a database file, so the refusal came before any access to the data.
    EXPECT_EQ("", myHost.RegionDatabase());
}

TEST_F(CreditBankAdminTest, GroupsAreAddedListedAndDeletedWithTheirAccounts)
{
    // A first visit shows the empty group list.
    const std::string empty = Press(nullptr);
    EXPECT_TRUE(Holds(empty, "<b>Group Name</b>")) << empty;
    EXPECT_TRUE(Holds(empty, "<input type=\"text\" name=\"oxaCreditBank2_Group\" value=\"\" size=\"30\">"));
    EXPECT_TRUE(Holds(empty, std::string("<input type=\"submit\" name=\"") + kAddGroup + "\" value=\"Add\">"));
    EXPECT_TRUE(Groups(empty).empty());

    // Added in reverse alphabetical order, so that the list below shows the groups being sorted by
    // name.
    Press(kAddGroup, {{kGroup, "Silver"}});
    Press(kAddGroup, {{kGroup, "Gold"}});
    Press(kAddGroup, {{kGroup, "Gold"}});   // exists: nothing changes
    const std::string list = Press(kAddGroup, {});  // no name: nothing changes
    EXPECT_EQ(std::vector<std::string>({"Gold", "Silver"}), Groups(list));
    EXPECT_TRUE(Holds(list, "<td bgcolor=\"#cccccc\">Gold<input type=\"hidden\" name=\"oxaCreditBank2_Group\" "
                            "value=\"Gold\"></td><td bgcolor=\"#cccccc\"><input type=\"submit\" name=\"" +
                                std::string(kListUsers) + "\" value=\"Edit\"> <input type=\"submit\" name=\"" +
                                kConfirmGroupDeletion + "\" value=\"Delete\">"))
        << list;
    EXPECT_TRUE(Holds(list, "<td bgcolor=\"#aaaaaa\">Silver"));
    // Without a group every button shows the group list.
    const std::string noGroup = Press(kListUsers, {{kListNumber, "1"}});
    EXPECT_EQ(std::vector<std::string>({"Gold", "Silver"}), Groups(noGroup));
    EXPECT_FALSE(Holds(noGroup, "Users</b>"));
    // One row for each group: neither the repeated "Gold" nor the press without a name has added
    // any.
    EXPECT_EQ(2u, Query("SELECT OXAIDFIELD FROM __OXADB__Credit_Bank__").size());

    Press(kAddUser, {{kGroup, "Gold"}, {kUser, "ann"}, {kCredits, "4"}});
    Press(kAddUser, {{kGroup, "Gold"}, {kUser, "bob"}});
    Press(kAddUser, {{kGroup, "Silver"}, {kUser, "cy"}, {kCredits, "1"}});

    // The question first, with the group kept; "No" changes nothing.
    const std::string question = Press(kConfirmGroupDeletion, {{kGroup, "Gold"}});
    EXPECT_TRUE(Holds(question, "Are you sure you want to delete the &quot;Gold&quot; group and all the usernames "
                                "it contains?"))
        << question;
    EXPECT_TRUE(Holds(question, "<input type=\"hidden\" name=\"oxaCreditBank2_Group\" value=\"Gold\">"));
    EXPECT_TRUE(Holds(question, std::string("name=\"") + kDeleteGroup + "\" value=\"Yes\""));
    EXPECT_TRUE(Holds(question, std::string("name=\"") + kListGroups + "\" value=\"No\""));
    // "No" is simply the button for the group list, so the group sent along with it has no effect.
    EXPECT_EQ(std::vector<std::string>({"Gold", "Silver"}), Groups(Press(kListGroups, {{kGroup, "Gold"}})));
    EXPECT_EQ(3u, Records().size());

    // The accounts of the group go with it: ann and bob are gone, and cy in "Silver" is untouched.
    EXPECT_EQ(std::vector<std::string>({"Silver"}), Groups(Press(kDeleteGroup, {{kGroup, "Gold"}})));
    EXPECT_EQ(std::vector<std::string>({"Silver|cy|1"}), Records());
    // What remains is the row of the group "Silver" and the account cy.
    EXPECT_EQ(2u, Query("SELECT OXAIDFIELD FROM __OXADB__Credit_Bank__").size());
}

TEST_F(CreditBankAdminTest, TheAccountListIsPagedByTheDisplayLimit)
{
    Press(kAddGroup, {{kGroup, "Gold"}});
    // Added from the highest number down, so a list in the order of insertion would fail the
    // comparisons.
    for (int number = 25; number >= 1; --number)
        Press(kAddUser, {{kGroup, "Gold"}, {kUser, Number(number)}, {kCredits, std::to_string(number)}});
    // An account in another group, which must not turn up even when the limit of 100 shows
    // everything. Adding it needs no group made beforehand.
    Press(kAddUser, {{kGroup, "Other"}, {kUser, "zz"}});
    // Both navigation buttons have the same name, the one of the account list, so they can be told
    // apart just by their labels.
    const std::string next = std::string("name=\"") + kListUsers + "\" value=\"&gt;&gt;\"";
    const std::string previous = std::string("name=\"") + kListUsers + "\" value=\"&lt;&lt;\"";

    const struct
    {
        // Pages count from 0, and a null leaves the field or attribute out. Page p with limit n
        // shows the accounts from p * n + 1 on: page 1 with limit 24 starts at 25, the last one. A
        // negative page or a word is taken as the first page, and a limit of 0 or below as the
        // usual 10.
        const char* page;
        const char* limit;
        int first, last;
        bool hasPrevious, hasNext;
    } cases[] = {
        {nullptr, nullptr, 1, 10, false, true},
        {"1", nullptr, 11, 20, true, true},
        {"2", nullptr, 21, 25, true, false},
        {"2.9", nullptr, 21, 25, true, false}, // read as a number, cut
        {"-3", nullptr, 1, 10, false, true},
        {"abc", nullptr, 1, 10, false, true},
        {"7", nullptr, 0, -1, true, false},    // past the last account: none
        {nullptr, "0", 1, 10, false, true},
        {nullptr, "-4", 1, 10, false, true},
        {nullptr, "100", 1, 25, false, false},
        {"1", "24", 25, 25, true, false},
        {nullptr, "5", 1, 5, false, true},
    };
    for (const auto& c : cases) {
        Fields fields = {{kGroup, "Gold"}};
        if (c.page)
            fields.push_back({kListNumber, c.page});
        const std::string tag = std::string("<oxaCreditBank mode=\"admin\"") +
                                (c.limit ? std::string(" displayLimit=\"") + c.limit + "\"" : "") + ">";
        const std::string page = Press(kListUsers, fields, tag);
        std::vector<std::string> expected;
        // For the page past the end, first is 0 and last is -1, so the loop does not run and an
        // empty list is expected.
        for (int number = c.first; number <= c.last; ++number)
            expected.push_back(Number(number) + "=" + std::to_string(number));
        const std::string label = std::string(c.page ? c.page : "-") + "/" + (c.limit ? c.limit : "-");
        EXPECT_EQ(expected, Accounts(page)) << label;
        EXPECT_EQ(c.hasPrevious, Holds(page, previous)) << label;
        EXPECT_EQ(c.hasNext, Holds(page, next)) << label;
    }

    // Page 1 with the usual limit of 10 begins at u11 and has neighbours on both sides, so both
    // navigation buttons appear.
    const std::string second = Press(kListUsers, {{kGroup, "Gold"}, {kListNumber, "1"}});
    EXPECT_TRUE(Holds(second, "<b>&quot;Gold&quot; Users</b>")) << second;
    // Row colours alternate from the first; each row keeps page and group.
    EXPECT_TRUE(Holds(second, "<td bgcolor=\"#cccccc\"><input type=\"hidden\" name=\"oxaCreditBank2_ListNumber\" "
                              "value=\"1\"><input type=\"hidden\" name=\"oxaCreditBank2_Group\" value=\"Gold\">"
                              "<input type=\"hidden\" name=\"oxaCreditBank2_Username\" value=\"u11\">u11</td>"))
        << second;
    EXPECT_TRUE(Holds(second, "<td bgcolor=\"#aaaaaa\"><input type=\"hidden\" name=\"oxaCreditBank2_ListNumber\" "
                              "value=\"1\"><input type=\"hidden\" name=\"oxaCreditBank2_Group\" value=\"Gold\">"
                              "<input type=\"hidden\" name=\"oxaCreditBank2_Username\" value=\"u12\">u12</td>"));
    // The navigation forms carry the pages before and after.
    EXPECT_TRUE(Holds(second, "<form method=\"post\"><input type=\"hidden\" name=\"oxaCreditBank2_ListNumber\" "
                              "value=\"0\"><input type=\"hidden\" name=\"oxaCreditBank2_Group\" value=\"Gold\">"
                              "<input type=\"submit\" " +
                                  previous));
    EXPECT_TRUE(Holds(second, "<form method=\"post\"><input type=\"hidden\" name=\"oxaCreditBank2_ListNumber\" "
                              "value=\"2\"><input type=\"hidden\" name=\"oxaCreditBank2_Group\" value=\"Gold\">"
                              "<input type=\"submit\" " +
                                  next));
}

TEST_F(CreditBankAdminTest, CreditsAreSetRaisedAndLoweredWithinTheirBounds)
{
    // The steps below act on this one account in turn, each starting from the credits the step
    // before has left: 5, then 8 after raising by 3, then 2, then 0.
    Press(kAddUser, {{kGroup, "Gold"}, {kUser, "ann"}, {kCredits, "5"}});
    const struct
    {
        const char* button;
        const char* number;
        const char* credits;
        // Whether the page complains about the number typed. A number that is valid in itself but
        // would take the account out of its range is refused without this sentence: lowering 5 by
        // 6, or raising 2147483647 by 1.
        bool badNumber;
    } steps[] = {
        {kLower, "6", "5", false}, // below zero: refused, no word
        {kRaise, "3", "8", false},
        {kSet, "2", "2", false},
        {kLower, "2", "0", false},
        {kSet, "-1", "0", true},
        {kSet, "2147483648", "0", true},
        {kRaise, "1.5", "0", true},
        {kRaise, "abc", "0", true},
        {kSet, "2147483647", "2147483647", false},
        {kRaise, "1", "2147483647", false}, // past the most: refused
        {kSet, " 12 ", "12", false},
    };
    for (const auto& step : steps) {
        // The answer to each change is the account list, so the new credits are read from the same
        // page. Blanks around a number are accepted, as " 12 " shows.
        const std::string page = Press(step.button, {{kGroup, "Gold"}, {kUser, "ann"}, {kCredits, step.number}});
        const std::string label = std::string(step.button) + " " + step.number;
        EXPECT_EQ(std::vector<std::string>({std::string("ann=") + step.credits}), Accounts(page)) << label;
        EXPECT_EQ(step.badNumber, Holds(page, kBadNumber)) << label;
    }
    // An account added with a bad number is not added.
    const std::string page = Press(kAddUser, {{kGroup, "Gold"}, {kUser, "bob"}, {kCredits, "-2"}});
    EXPECT_TRUE(Holds(page, kBadNumber));
    EXPECT_EQ(std::vector<std::string>({"Gold|ann|12"}), Records());
}

TEST_F(CreditBankAdminTest, AnAccountIsDeletedAfterItsQuestion)
{
    Press(kAddUser, {{kGroup, "Gold"}, {kUser, "ann"}});
    Press(kAddUser, {{kGroup, "Gold"}, {kUser, "bob"}});
    // The list number is sent along and comes back as a hidden field of the question, so the
    // answer can return to the same page of the list.
    const std::string question = Press(kConfirmUserDeletion, {{kGroup, "Gold"}, {kUser, "ann"}, {kListNumber, "0"}});
    EXPECT_TRUE(Holds(question, "Are you sure you want to delete ann?")) << question;
    for (const char* field : {"<input type=\"hidden\" name=\"oxaCreditBank2_Group\" value=\"Gold\">",
                              "<input type=\"hidden\" name=\"oxaCreditBank2_Username\" value=\"ann\">",
                              "<input type=\"hidden\" name=\"oxaCreditBank2_ListNumber\" value=\"0\">"})
        EXPECT_TRUE(Holds(question, field)) << field;
    EXPECT_TRUE(Holds(question, std::string("name=\"") + kDeleteUser + "\" value=\"Yes\""));
    EXPECT_TRUE(Holds(question, std::string("name=\"") + kListUsers + "\" value=\"No\""));
    // Answering "No" lists the accounts again. The username sent with it does not narrow the list,
    // and nothing is deleted.
    EXPECT_EQ(std::vector<std::string>({"ann=0", "bob=0"}),
              Accounts(Press(kListUsers, {{kGroup, "Gold"}, {kUser, "ann"}})));
    // The page after a deletion is the list of the accounts that are left.
    EXPECT_EQ(std::vector<std::string>({"bob=0"}), Accounts(Press(kDeleteUser, {{kGroup, "Gold"}, {kUser, "ann"}})));
    EXPECT_EQ(std::vector<std::string>({"Gold|bob|0"}), Records());
}

TEST_F(CreditBankAdminTest, ANameTakenInAnyGroupIsNotAddedAgain)
{
    // The group "Gold" is not added beforehand: a successful new account brings its group with it.
    Press(kAddUser, {{kGroup, "Gold"}, {kUser, "ann"}, {kCredits, "1"}});
    // Usernames are unique across all groups, so the second "ann" is refused although "Silver" has
    // none, and the first one keeps her credit.
    const std::string page = Press(kAddUser, {{kGroup, "Silver"}, {kUser, "ann"}, {kCredits, "2"}});
    EXPECT_TRUE(Holds(page, "The given username is already in use.")) << page;
    EXPECT_EQ(std::vector<std::string>({"Gold|ann|1"}), Records());
    // Nor was a record made for the group.
    EXPECT_EQ(std::vector<std::string>({"Gold"}), Groups(Press(kListGroups)));
}

TEST_F(CreditBankAdminTest, AChangePostedFromAnotherSiteChangesNothing)
{
    Press(kAddUser, {{kGroup, "Gold"}, {kUser, "ann"}, {kCredits, "5"}});
    myHost.Request().AddHeader("Origin", "http://evil.example");
    // Answer is used instead of Press because the test is about the words on the page, not its
    // status.
    const OXAModuleTestPage page = Answer(kSet, {{kGroup, "Gold"}, {kUser, "ann"}, {kCredits, "500"}},
                                          "<oxaCreditBank mode=\"admin\">");
    EXPECT_TRUE(Holds(page.body, "The change was posted from another site and was not made.")) << page.body;
    EXPECT_EQ(std::vector<std::string>({"Gold|ann|5"}), Records());
    // Looking is no change.
    myHost.Request().AddHeader("Origin", "http://evil.example");
    // The same foreign origin may still ask for the account list, and the credits shown are the 5
    // from before the refused change.
    EXPECT_EQ(std::vector<std::string>({"ann=5"}),
              Accounts(Answer(kListUsers, {{kGroup, "Gold"}}, "<oxaCreditBank mode=\"admin\">").body));
}

TEST_F(CreditBankAdminTest, NamesAreShownAsTextAndMatchedExactly)
{
    const std::string script = "<script>alert(1)</script>";
    Press(kAddGroup, {{kGroup, script}});
    Press(kAddUser, {{kGroup, script}, {kUser, "<b>ann</b>"}, {kCredits, "1"}});
    // Three names that a loose comparison would mix up: as a pattern "g*" would match "g1", and
    // without regard to letter case it would equal "G*".
    Press(kAddUser, {{kGroup, "g*"}, {kUser, "star"}, {kCredits, "2"}});
    Press(kAddUser, {{kGroup, "g1"}, {kUser, "one"}, {kCredits, "3"}});
    Press(kAddUser, {{kGroup, "G*"}, {kUser, "capital"}, {kCredits, "4"}});

    const std::string groups = Press(kListGroups);
    // The raw text must not occur anywhere, neither in the visible cell nor in the value of the
    // hidden field.
    EXPECT_FALSE(Holds(groups, script));
    EXPECT_TRUE(Holds(groups, "&lt;script&gt;alert(1)&lt;/script&gt;<input type=\"hidden\" "
                              "name=\"oxaCreditBank2_Group\" value=\"&lt;script&gt;alert(1)&lt;/script&gt;\">"))
        << groups;
    const std::string accounts = Press(kListUsers, {{kGroup, script}});
    EXPECT_FALSE(Holds(accounts, "<b>ann</b>"));
    // The expected name is the escaped one because Accounts returns the page's own text, not the
    // stored name.
    EXPECT_EQ(std::vector<std::string>({"&lt;b&gt;ann&lt;/b&gt;=1"}), Accounts(accounts));
    EXPECT_EQ(std::vector<std::string>({"star=2"}), Accounts(Press(kListUsers, {{kGroup, "g*"}})));

    // Deleting "g*" leaves "g1" and "G*".
    Press(kDeleteGroup, {{kGroup, "g*"}});
    // In the table the names stand unescaped, just as they were posted: escaping happens when a
    // page is written, so a name posted back still finds its row.
    EXPECT_EQ(std::vector<std::string>({"<script>alert(1)</script>|<b>ann</b>|1", "g1|one|3", "G*|capital|4"}),
              Records());
    // Groups are sorted by character code, in which "<" comes before capitals and capitals before
    // small letters.
    EXPECT_EQ(std::vector<std::string>({"&lt;script&gt;alert(1)&lt;/script&gt;", "G*", "g1"}),
              Groups(Press(kListGroups)));
}

} // namespace
