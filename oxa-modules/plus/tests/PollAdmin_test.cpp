// <oxaPoll mode="admin"> in the module test host, posted as a browser posts
// its forms: the gate, button decoding and the tables each code opens, the
// poll, post-argument and response lists with their changes and questions,
// the vote fields that follow the responses (counts kept), and the display
// options page with its save.
#include "PollTestSupport.h"

#include <regex>

namespace {

// The buttons' names: the prefix and the code in base 36.
const char kListPolls[] = "1oxaPollAction=I59IEN";
// The part before the equals sign counts with its letter case: this code after "1oxapollaction="
// creates nothing and shows the poll list.
const char kCreatePoll[] = "1oxaPollAction=IFHJS5";
// The confirm codes only ask; the delete codes make the change. The tests post a delete code
// directly, without asking first.
const char kConfirmPollDeletion[] = "1oxaPollAction=IP1N58";
const char kDeletePoll[] = "1oxaPollAction=IZTA3V";
const char kDisplayOptions[] = "1oxaPollAction=J9GBJ9";
const char kListPostArguments[] = "1oxaPollAction=JJ0F39";
const char kAddPostArgument[] = "1oxaPollAction=JTJOME";
const char kDeletePostArgument[] = "1oxaPollAction=K3JB72";
const char kConfirmPostArgumentDeletion[] = "1oxaPollAction=KDHF1K";
const char kListResponses[] = "1oxaPollAction=KNQWDS";
const char kAddResponse[] = "1oxaPollAction=KXI2R7";
const char kDeleteResponse[] = "1oxaPollAction=L7HOPX";
const char kConfirmResponseDeletion[] = "1oxaPollAction=LH8TWP";
const char kSaveOptions[] = "1oxaPollAction=LRP9ID";
const char kActivatePoll[] = "1oxaPollAction=M0Y6W5";
const char kDeactivatePoll[] = "1oxaPollAction=MBOGVF";

// Without a username attribute the polls belong to the owner "Admin", which is why Lists and
// PollID look for that name.
const char kAdmin[] = "<oxaPoll mode=\"admin\">";

// The tests press buttons by posting their names with the form fields, then check both the page
// that comes back and the rows and columns in the region's SQLite file. Changes made through one
// press stay for the next, so the order of the presses within a test matters.
class PollAdminTest : public PollTest
{
protected:
    void SetUp() override
    {
        // The override replaces the base class's SetUp, so the base has to be called by hand, and
        // first.
        PollTest::SetUp();
        SetDomainAdministrator();
    }

    // The page after posting the fields and pressing the button (none: a
    // first visit), as the domain's administrator.
    OXAModuleTestPage Answer(const char* button_i, const OXAModuleTestRequest::Fields& fields_i,
                             const std::string& tag_i = kAdmin)
    {
        // Returns the whole page without checking its status, for posts that are expected to be
        // refused or to fail; Press is the variant for the others.
        return PostAdministration(tag_i, "/poll/admin.oxa", fields_i, button_i);
    }
    std::string Press(const char* button_i, const OXAModuleTestRequest::Fields& fields_i = {},
                      const std::string& tag_i = kAdmin)
    {
        const OXAModuleTestPage page = Answer(button_i, fields_i, tag_i);
        // A wrong status is recorded as a failure but the body is still returned, so the caller's
        // own checks go on.
        EXPECT_EQ(200, page.status) << page.body;
        return page.body;
    }

    // The stored "PostArgumentNames|ResponseNames|Active" of the poll.
    std::string Lists(const std::string& poll_i, const std::string& owner_i = "Admin")
    {
        // The fields are joined in SQL to make one string per poll: "Q1||0" is a poll with one
        // post argument, no responses and not active.
        const std::vector<std::string> rows =
            Query("SELECT PostArgumentNames || '|' || ResponseNames || '|' || Active FROM __OXADB__PollDefs__ "
                  "WHERE PollName = " + Quoted(poll_i) + " AND Username = " + Quoted(owner_i));
        // Anything but exactly one row is reported by its number, so a poll created twice would
        // show as "(2 polls)" instead of passing for one.
        return rows.size() == 1 ? rows[0] : "(" + std::to_string(rows.size()) + " polls)";
    }
    // The id leads to the poll's vote table through VoteTable. It is 0 when the poll is missing or
    // not unique, and it can't be had after the poll's deletion.
    int PollID(const std::string& poll_i)
    {
        const std::vector<std::string> rows =
            Query("SELECT OXAIDFIELD FROM __OXADB__PollDefs__ WHERE PollName = " + Quoted(poll_i) +
                  " AND Username = 'Admin'");
        return rows.size() == 1 ? std::atoi(rows[0].c_str()) : 0;
    }
    // The region's tables (the database services make the file itself).
    std::vector<std::string> Tables()
    {
        return Query("SELECT name FROM sqlite_master WHERE type = 'table'");
    }
    // The columns of a table, in order.
    std::vector<std::string> Columns(const std::string& table_i)
    {
        // Each row starts with the column's number and its name. In "1|VoteCount|..." the bars
        // stand at 1 and 11, so the name starts at 2 and is 11 - 1 - 1 = 9 characters long. An
        // unknown table gives no rows and so an empty list.
        std::vector<std::string> columns;
        for (const std::string& row : Query("PRAGMA table_info(" + table_i + ")")) {
            const size_t first = row.find('|');
            columns.push_back(row.substr(first + 1, row.find('|', first + 1) - first - 1));
        }
        return columns;
    }
    bool HasColumn(const std::string& table_i, const std::string& field_i)
    {
        const std::string column = Column(field_i).substr(1, Column(field_i).size() - 2);
        for (const std::string& name : Columns(table_i))
            if (name == column)
                return true;
        return false;
    }

    // The poll with its questions made through the pages.
    void Build(const std::string& poll_i, const std::vector<std::pair<std::string, std::vector<std::string>>>& q_i)
    {
        // The poll must exist before its post arguments, and each of those before its responses,
        // because a response to an unknown post argument is dropped. The poll is left inactive, as
        // it must be for further changes. For a poll that already exists, the create press changes
        // nothing.
        Press(kCreatePoll, {{"oxaPoll_PollName", poll_i}});
        for (const auto& question : q_i) {
            Press(kAddPostArgument, {{"oxaPoll_PollName", poll_i}, {"oxaPoll_PostArgumentName", question.first}});
            for (const std::string& response : question.second)
                AddResponse(poll_i, question.first, response);
        }
    }
    // database_i fills the field in which the forms carry a table name. The default names no real
    // table, yet the vote field still lands in the poll's own vote table.
    std::string AddResponse(const std::string& poll_i, const std::string& argument_i, const std::string& response_i,
                            const std::string& database_i = "posted")
    {
        return Press(kAddResponse, {{"oxaPoll_PollName", poll_i},
                                    {"oxaPoll_PostArgumentName", argument_i},
                                    {"oxaPoll_DatabaseName", database_i},
                                    {"oxaPoll_ResponseName", response_i}});
    }
    // The post argument and the response are found whatever their letter case: "meat" deletes
    // "Meat".
    std::string DeleteResponse(const std::string& poll_i, const std::string& argument_i,
                               const std::string& response_i, const std::string& database_i = "posted")
    {
        return Press(kDeleteResponse, {{"oxaPoll_PollName", poll_i},
                                       {"oxaPoll_PostArgumentName", argument_i},
                                       {"oxaPoll_DatabaseName", database_i},
                                       {"oxaPoll_ResponseName", response_i}});
    }

    // The names of the rows of a list page, as shown.
    static std::vector<std::string> Rows(const std::string& page_i)
    {
        // Only list rows have a colour made of the letters a and c; the heading cells are #999999
        // and don't match. The name must run up to the hidden field without a "<", so a name
        // printed unescaped would be missing from the result, and an escaped one is returned
        // escaped.
        static const std::regex row("<td bgcolor=\"#[ac]{6}\">([^<]*)<input type=\"hidden\"");
        std::vector<std::string> found;
        for (std::sregex_iterator it(page_i.begin(), page_i.end(), row), end; it != end; ++it)
            found.push_back((*it)[1].str());
        return found;
    }
};

// Expected lists with commas need parentheses around Names{...} inside the macros, or the
// preprocessor would split them into several arguments.
typedef std::vector<std::string> Names;

TEST_F(PollAdminTest, WithoutTheAdministratorOrFromAnotherSiteNothingChanges)
{
    // The request is built by hand because Answer would send the administrator's credentials. It
    // is a complete create post, so nothing but the gate can stop it.
    for (const auto& credentials : {std::pair<std::string, std::string>("", ""), {"boss", "wrong"}}) {
        myHost.Request().method = "POST";
        if (!credentials.first.empty())
            myHost.Request().SetCredentials(credentials.first, credentials.second);
        myHost.Request().AddPostField("oxaPoll_PollName", "Lunch").AddPostField(kCreatePoll, "Create");
        const OXAModuleTestPage page = myHost.RunPage(std::string(kAdmin) + "after", "/poll/admin.oxa");
        // Clears the credentials and fields, so the second round doesn't carry over those of the
        // first.
        myHost.ResetRequest();
        EXPECT_EQ(401, page.status) << credentials.first;
        EXPECT_FALSE(Holds(page.body, "<form")) << page.body;
    }
    // Not even the table of definitions exists, so the refusal came before the database was
    // touched.
    EXPECT_EQ(Names{}, Tables());

    // This time the administrator is the right one, and the foreign origin alone makes the post
    // fail.
    myHost.Request().AddHeader("Origin", "http://elsewhere.test");
    const std::string refused = Answer(kCreatePoll, {{"oxaPoll_PollName", "Lunch"}}).body;
    EXPECT_TRUE(Holds(refused, "The change was posted from another site and was not made.")) << refused;
    EXPECT_EQ(Names{}, Tables());
    // A page that changes nothing is shown from anywhere.
    myHost.Request().AddHeader("Origin", "http://elsewhere.test");
    EXPECT_TRUE(Holds(Press(nullptr), "Poll Name"));
}

TEST_F(PollAdminTest, ButtonsAreDecodedAndOnlyTheQuestionsOpenNoTable)
{
    // The poll "L&S" does not exist: the questions are built from the posted values alone. Each
    // value must come out escaped exactly once, "&" as "&amp;".
    const std::string questions[][2] = {
        {kConfirmPollDeletion, "Are you sure you want to delete the \"L&amp;S\" poll?"},
        {kConfirmPostArgumentDeletion,
         "Are you sure you want to delete the \"Q1\" post argument of the \"L&amp;S\" poll?"},
        {kConfirmResponseDeletion, "Are you sure you want to delete the \"&lt;b&gt;\" response of the "
                                   "\"Q1\" post argument of the \"L&amp;S\" poll?"},
    };
    for (const auto& question : questions) {
        const std::string page = Press(question[0].c_str(), {{"oxaPoll_PollName", "L&S"},
                                                             {"oxaPoll_PostArgumentName", "Q1"},
                                                             {"oxaPoll_ResponseName", "<b>"}});
        EXPECT_TRUE(Holds(page, question[1])) << page;
        // The hidden field hands the name on to the button pressed next, so it needs the same
        // escaping as the visible text.
        EXPECT_TRUE(Holds(page, "<input type=\"hidden\" name=\"oxaPoll_PollName\" value=\"L&amp;S\">")) << page;
    }
    // Missing values are empty in the questions.
    EXPECT_TRUE(Holds(Press(kConfirmPollDeletion), "delete the \"\" poll?"));
    // This has to come before the presses below, since showing the poll list creates a table.
    EXPECT_EQ(Names{}, Tables());

    // No button, an unknown code or an empty one: the poll list, the table
    // made on the way.
    for (const char* button : {static_cast<const char*>(nullptr), "1oxaPollAction=ZZZZ", "1oxaPollAction=",
                               "1oxapollaction=IFHJS5"}) {
        // The posted name would be enough to create a poll, so a code wrongly taken for "Create"
        // would leave one behind.
        const std::string page = Press(button, {{"oxaPoll_PollName", "Lunch"}});
        EXPECT_TRUE(Holds(page, "<td bgcolor=\"#999999\">Poll Name</td><td bgcolor=\"#999999\">Operation</td>"))
            << page;
        EXPECT_TRUE(Holds(page, "<input type=\"submit\" name=\"1oxaPollAction=IFHJS5\" value=\"Create\">")) << page;
        // A form without an action attribute posts back to the page it is on. The search is for a
        // lower-case "action=", so the "Action=" in the button names doesn't match.
        EXPECT_FALSE(Holds(page, "action=")) << page;
    }
    EXPECT_EQ("(0 polls)", Lists("Lunch"));
    // Of two buttons the later one in the post decides.
    myHost.Request().AddPostField(kConfirmPollDeletion, "x");
    // The confirm button was added to the request first and the create button follows it, so the
    // poll gets created.
    Press(kCreatePoll, {{"oxaPoll_PollName", "Lunch"}});
    EXPECT_EQ("||0", Lists("Lunch"));
}

TEST_F(PollAdminTest, PollsAreCreatedActivatedAndDeletedPerOwner)
{
    // The second press repeats a name of the same owner and adds nothing. Another owner or another
    // letter case makes a new poll, and an empty name is stored too, but one of 26 characters is
    // not. Six presses leave four rows.
    Press(kCreatePoll, {{"oxaPoll_PollName", "Tom's"}});
    Press(kCreatePoll, {{"oxaPoll_PollName", "Tom's"}});
    Press(kCreatePoll, {{"oxaPoll_PollName", "Tom's"}}, "<oxaPoll mode=\"admin\" username=\"Eve\">");
    Press(kCreatePoll, {{"oxaPoll_PollName", "tom's"}});
    Press(kCreatePoll, {{"oxaPoll_PollName", ""}});
    Press(kCreatePoll, {{"oxaPoll_PollName", std::string(26, 'x')}});
    EXPECT_EQ((Names{"Tom's|Admin", "Tom's|Eve", "tom's|Admin", "|Admin"}),
              Query("SELECT PollName || '|' || Username FROM __OXADB__PollDefs__ ORDER BY OXAIDFIELD"));
    // These are the options a new poll starts with. The owner has to be in the condition because
    // Eve has a poll of the same name.
    EXPECT_EQ((Names{"0|500|15|0|0|0|0|0|0|Red|Blue|Green|Yellow|Orange|Purple|Black|White"}),
              Query("SELECT TallyMethod || '|' || BarGraphLength || '|' || BarGraphWidth || '|' || IPProtection || "
                    "'|' || MaximumIPsRetained || '|' || CookieProtection || '|' || CookieExpiration || '|' || "
                    "ColorCycle || '|' || ColorCycleMethod || '|' || Color1 || '|' || Color2 || '|' || Color3 || "
                    "'|' || Color4 || '|' || Color5 || '|' || Color6 || '|' || Color7 || '|' || Color8 FROM "
                    "__OXADB__PollDefs__ WHERE PollName = 'Tom''s' AND Username = 'Admin'"));

    // The list shows the owner's named polls; an active poll offers only
    // "Deactivate", and nothing else changes it.
    std::string page = Press(kActivatePoll, {{"oxaPoll_PollName", "Tom's"}});
    // The poll with the empty name is stored but not listed, and Eve's poll is left out because
    // the page shows one owner.
    EXPECT_EQ((Names{"Tom's", "tom's"}), Rows(page));
    // Activation must hit exactly one row: neither the same name under another owner nor the name
    // in other letter case.
    EXPECT_EQ("||1", Lists("Tom's"));
    EXPECT_EQ("||0", Lists("Tom's", "Eve"));
    EXPECT_EQ("||0", Lists("tom's"));
    // The text runs from the name's hidden field to the end of the button table, so an additional
    // button would break the match. The row colour alternates, which is why the next poll is
    // expected on #aaaaaa.
    EXPECT_TRUE(Holds(page, "value=\"Tom's\"></td><td bgcolor=\"#cccccc\"><table border=\"0\" cellpadding=\"0\" "
                            "cellspacing=\"2\"><tr><td><input type=\"submit\" name=\"1oxaPollAction=MBOGVF\" "
                            "value=\"Deactivate\"></td></tr></table>"))
        << page;
    EXPECT_TRUE(Holds(page, "value=\"tom's\"></td><td bgcolor=\"#aaaaaa\"><table border=\"0\" cellpadding=\"0\" "
                            "cellspacing=\"2\"><tr><td><input type=\"submit\" name=\"1oxaPollAction=JJ0F39\" "
                            "value=\"Edit\"></td><td><input type=\"submit\" name=\"1oxaPollAction=J9GBJ9\" "
                            "value=\"Options\"></td><td><input type=\"submit\" name=\"1oxaPollAction=IP1N58\" "
                            "value=\"Delete\"></td><td><input type=\"submit\" name=\"1oxaPollAction=M0Y6W5\" "
                            "value=\"Activate\"></td></tr></table>"))
        << page;
    // An active poll takes neither a new post argument nor its own deletion. Both presses are
    // ignored, and the lists stay empty with the poll active.
    Press(kAddPostArgument, {{"oxaPoll_PollName", "Tom's"}, {"oxaPoll_PostArgumentName", "Q1"}});
    Press(kDeletePoll, {{"oxaPoll_PollName", "Tom's"}});
    EXPECT_EQ("||1", Lists("Tom's"));
    // An owner differing only in letter case reaches none of these polls.
    const std::string upper = "<oxaPoll mode=\"admin\" username=\"ADMIN\">";
    // The list is empty and the deactivation finds no poll, so "ADMIN" and "Admin" are different
    // owners.
    EXPECT_EQ(Names{}, Rows(Press(kDeactivatePoll, {{"oxaPoll_PollName", "Tom's"}}, upper)));
    EXPECT_EQ("||1", Lists("Tom's"));
    Press(kDeactivatePoll, {{"oxaPoll_PollName", "Tom's"}});
    EXPECT_EQ("||0", Lists("Tom's"));

    // Deleting drops the definition and its vote table, nobody else's.
    Build("Tom's", {{"Q1", {"Yes"}}});
    // Fetched before the deletion, as the id is gone with the definition's row and the vote table
    // could no longer be named.
    const int id = PollID("Tom's");
    EXPECT_EQ(1u, Query("SELECT name FROM sqlite_master WHERE name = '" + VoteTable(id) + "'").size());
    page = Press(kDeletePoll, {{"oxaPoll_PollName", "Tom's"}});
    EXPECT_EQ((Names{"tom's"}), Rows(page));
    EXPECT_EQ("(0 polls)", Lists("Tom's"));
    // Eve's poll has the same name and must survive.
    EXPECT_EQ("||0", Lists("Tom's", "Eve"));
    EXPECT_EQ(0u, Query("SELECT name FROM sqlite_master WHERE name = '" + VoteTable(id) + "'").size());
}

TEST_F(PollAdminTest, TheListsKeepOneResponseListPerPostArgument)
{
    // The steps build on each other. "_,_" separates the post arguments and, in the second list,
    // their groups of responses; "_=_" separates responses within a group. "Q1_,_Main
    // Dish_,_Q3|_,_Fish_=_Meat_,_" gives Main Dish two responses and the others none. Both lists
    // must keep the same number of groups, or responses would move to another post argument. Names
    // that differ only in letter case count as the same, and the first spelling stays.
    const struct
    {
        const char* button;
        const char* argument;
        const char* response;
        const char* lists; // PostArgumentNames|ResponseNames after the post
    } steps[] = {
        {kAddPostArgument, "Q1", nullptr, "Q1||0"},
        {kAddPostArgument, "Main Dish", nullptr, "Q1_,_Main Dish|_,_|0"},
        {kAddResponse, "main dish", "Fish", "Q1_,_Main Dish|_,_Fish|0"},
        {kAddResponse, "Main Dish", "FISH", "Q1_,_Main Dish|_,_Fish|0"},
        {kAddResponse, "Main Dish", "Meat", "Q1_,_Main Dish|_,_Fish_=_Meat|0"},
        {kAddPostArgument, "q1", nullptr, "Q1_,_Main Dish|_,_Fish_=_Meat|0"},
        {kAddPostArgument, "Q3", nullptr, "Q1_,_Main Dish_,_Q3|_,_Fish_=_Meat_,_|0"},
        {kAddResponse, "Q1", "Yes", "Q1_,_Main Dish_,_Q3|Yes_,_Fish_=_Meat_,_|0"},
        {kAddResponse, "Nowhere", "Yes", "Q1_,_Main Dish_,_Q3|Yes_,_Fish_=_Meat_,_|0"},
        // Names the lists could not hold back are refused.
        {kAddPostArgument, "A_,_B", nullptr, "Q1_,_Main Dish_,_Q3|Yes_,_Fish_=_Meat_,_|0"},
        {kAddResponse, "Q3", "x_=_y", "Q1_,_Main Dish_,_Q3|Yes_,_Fish_=_Meat_,_|0"},
        {kAddResponse, "Q3", "", "Q1_,_Main Dish_,_Q3|Yes_,_Fish_=_Meat_,_|0"},
        {kDeleteResponse, "MAIN DISH", "fish", "Q1_,_Main Dish_,_Q3|Yes_,_Meat_,_|0"},
        {kDeletePostArgument, "main dish", nullptr, "Q1_,_Q3|Yes_,_|0"},
        {kDeletePostArgument, "main dish", nullptr, "Q1_,_Q3|Yes_,_|0"},
        {kDeletePostArgument, "Q1", nullptr, "Q3||0"},
    };
    Press(kCreatePoll, {{"oxaPoll_PollName", "Lunch"}});
    for (const auto& step : steps) {
        OXAModuleTestRequest::Fields fields = {{"oxaPoll_PollName", "Lunch"},
                                               {"oxaPoll_PostArgumentName", step.argument},
                                               {"oxaPoll_DatabaseName", "posted"}};
        // A step without a response sends no such field at all, unlike the step that posts an
        // empty response name and is refused.
        if (step.response)
            fields.push_back({"oxaPoll_ResponseName", step.response});
        Press(step.button, fields);
        // Compared after every step, since a later step could hide an earlier mistake.
        EXPECT_EQ(step.lists, Lists("Lunch")) << step.argument << " " << (step.response ? step.response : "");
    }
    // The vote fields follow: the deleted question's and response's went.
    const std::string votes = VoteTable(PollID("Lunch"));
    // Three ways for a field to go: Meat went with its post argument, Fish through its own
    // deletion, and Yes when Q1 was deleted.
    EXPECT_FALSE(HasColumn(votes, Field("Main Dish", "Meat")));
    EXPECT_FALSE(HasColumn(votes, Field("Main Dish", "Fish")));
    EXPECT_FALSE(HasColumn(votes, Field("Q1", "Yes")));
}

TEST_F(PollAdminTest, ListPagesShowTheirRowsAsTextAndFallBack)
{
    // The responses hold a tag and a script, so they can be checked for being shown as text rather
    // than processed or run.
    Build("Lunch", {{"Q1", {"<oxaStop>", "<script>alert(1)</script>"}}, {"Main Dish", {}}});
    const int id = PollID("Lunch");
    std::string page = Press(kListPostArguments, {{"oxaPoll_PollName", "Lunch"}});
    EXPECT_EQ((Names{"Q1", "Main Dish"}), Rows(page));
    // The page names the poll's real vote table, which the form then posts back.
    EXPECT_TRUE(Holds(page, "<input type=\"hidden\" name=\"oxaPoll_DatabaseName\" value=\"" + VoteTable(id) + "\">"))
        << page;
    EXPECT_TRUE(Holds(page, "<font color=\"#ffffff\">Lunch</font>")) << page;

    // The post argument is found despite its letter case, and the posted table name "x" makes no
    // difference to the rows.
    page = Press(kListResponses,
                 {{"oxaPoll_PollName", "Lunch"}, {"oxaPoll_PostArgumentName", "q1"}, {"oxaPoll_DatabaseName", "x"}});
    EXPECT_EQ((Names{"&lt;oxaStop&gt;", "&lt;script&gt;alert(1)&lt;/script&gt;"}), Rows(page));
    EXPECT_FALSE(Holds(page, "<script>")) << page;
    // The heading repeats the post argument as posted, "q1", not as stored.
    EXPECT_TRUE(Holds(page, "Lunch&nbsp;-&gt;&nbsp;q1")) << page;
    EXPECT_TRUE(Holds(page, "name=\"oxaPoll_ResponseName\" value=\"&lt;oxaStop&gt;\">")) << page;

    // A missing field falls back to the page above.
    page = Press(kListResponses, {{"oxaPoll_PollName", "Lunch"}, {"oxaPoll_PostArgumentName", "Q1"}});
    // Without the table name the page of responses isn't shown, and the poll's post arguments
    // appear instead.
    EXPECT_EQ((Names{"Q1", "Main Dish"}), Rows(page));
    page = Press(kListPostArguments);
    EXPECT_EQ((Names{"Lunch"}), Rows(page));
    // An unknown poll gives a list without rows, not an error, since Press also expects the status
    // 200.
    EXPECT_TRUE(Rows(Press(kListPostArguments, {{"oxaPoll_PollName", "Nothing"}})).empty());
}

TEST_F(PollAdminTest, VoteFieldsFollowTheResponsesAndCountsStay)
{
    Build("Lunch", {{"Q1", {"Yes", "No"}}, {"Main Dish", {"Fish", "Meat"}}});
    const int id = PollID("Lunch");
    // Votes count only on an active poll and changes only on an inactive one, so the test switches
    // back and forth around each group of votes.
    Press(kActivatePoll, {{"oxaPoll_PollName", "Lunch"}});
    // The two votes make Yes 2, Fish 1, Meat 1 and VoteCount 2, the starting point for the checks
    // below.
    Vote("[<oxaPoll name=\"Lunch\">]", {{"Q1", "Yes"}, {"Main Dish", "Fish"}});
    Vote("[<oxaPoll name=\"Lunch\">]", {{"Q1", "Yes"}, {"Main Dish", "Meat"}});
    Press(kDeactivatePoll, {{"oxaPoll_PollName", "Lunch"}});
    // A vote on a deactivated poll is refused.
    EXPECT_TRUE(Holds(Vote("[<oxaPoll name=\"Lunch\">]", {{"Q1", "No"}}), "This poll has not been activated."));

    // The vote table holds its tally record: the fields change all the same.
    AddResponse("Lunch", "Q1", "Maybe");
    // Meat had a vote, so the deletion drops a column with a count in it.
    DeleteResponse("Lunch", "Main Dish", "meat");
    EXPECT_TRUE(HasColumn(VoteTable(id), Field("Q1", "Maybe")));
    EXPECT_FALSE(HasColumn(VoteTable(id), Field("Main Dish", "Meat")));
    // Dropping Meat takes away its own count alone: VoteCount remains 2, and the refused vote for
    // "No" was not added. The new field starts at 0 in the record that already exists.
    EXPECT_EQ("2", Tally(id, Field("Q1", "Yes")));
    EXPECT_EQ("1", Tally(id, Field("Main Dish", "Fish")));
    EXPECT_EQ("0", Tally(id, Field("Q1", "Maybe")));
    EXPECT_EQ("2", Tally(id, "VoteCount"));
    EXPECT_EQ("Q1_,_Main Dish|Yes_=_No_=_Maybe_,_Fish|0", Lists("Lunch"));

    // A response added again starts from nothing; one already there gets
    // its lost field back.
    Press(kActivatePoll, {{"oxaPoll_PollName", "Lunch"}});
    Vote("[<oxaPoll name=\"Lunch\">]", {{"Q1", "Maybe"}});
    Press(kDeactivatePoll, {{"oxaPoll_PollName", "Lunch"}});
    EXPECT_EQ("1", Tally(id, Field("Q1", "Maybe")));
    // Maybe has one vote at this point. Deleting drops the column with it, so adding the response
    // again can't bring the old count back.
    DeleteResponse("Lunch", "Q1", "Maybe");
    AddResponse("Lunch", "Q1", "Maybe");
    EXPECT_EQ("0", Tally(id, Field("Q1", "Maybe")));
    // Removes the column behind the module's back, leaving "No" in the list without a field.
    ASSERT_TRUE(Execute("ALTER TABLE " + VoteTable(id) + " DROP COLUMN " + Column(Field("Q1", "No"))));
    // "NO" matches the listed "No", so the list stays as it is, but the missing column is made
    // again. The other counts must survive this as well.
    AddResponse("Lunch", "Q1", "NO");
    EXPECT_TRUE(HasColumn(VoteTable(id), Field("Q1", "No")));
    EXPECT_EQ("2", Tally(id, Field("Q1", "Yes")));
    EXPECT_EQ("Q1_,_Main Dish|Yes_=_No_=_Maybe_,_Fish|0", Lists("Lunch"));
}

TEST_F(PollAdminTest, AFieldThatCannotGoLeavesTheResponseAndTheCounts)
{
    Build("Lunch", {{"Q1", {"Yes", "No"}}});
    const int id = PollID("Lunch");
    Press(kActivatePoll, {{"oxaPoll_PollName", "Lunch"}});
    Vote("[<oxaPoll name=\"Lunch\">]", {{"Q1", "Yes"}});
    Press(kDeactivatePoll, {{"oxaPoll_PollName", "Lunch"}});
    // The engine rebuilds the table to drop a column, and refuses to when
    // a column has no field it could copy.
    ASSERT_TRUE(Execute("ALTER TABLE " + VoteTable(id) + " ADD COLUMN Picture BLOB"));
    // Uses Answer because the deletion is expected to fail and the status is not the point here.
    const OXAModuleTestPage page = Answer(kDeleteResponse, {{"oxaPoll_PollName", "Lunch"},
                                                            {"oxaPoll_PostArgumentName", "Q1"},
                                                            {"oxaPoll_DatabaseName", "x"},
                                                            {"oxaPoll_ResponseName", "Yes"}});
    EXPECT_TRUE(Holds(page.body, "The poll's vote fields could not be brought in line with its responses."))
        << page.body;
    // The list still names the response although its deletion was asked for. A shortened list
    // beside a remaining field would leave votes that no response accounts for.
    EXPECT_EQ("Q1|Yes_=_No|0", Lists("Lunch"));
    EXPECT_TRUE(HasColumn(VoteTable(id), Field("Q1", "Yes")));
    // The failed attempt to drop the column must not have cost the tally record or its counts.
    EXPECT_EQ("1", Tally(id, Field("Q1", "Yes")));
    EXPECT_EQ("1", Tally(id, "VoteCount"));
}

TEST_F(PollAdminTest, APostedTableNameIsNeverOpened)
{
    Build("Lunch", {{"Q1", {"Yes"}}});
    Build("Other", {{"Q1", {"Yes"}}});
    const int other = PollID("Other");
    myHost.RunPage("<oxaPoll mode=\"tally\" name=\"Other\">");
    // The posted names stand for another poll's vote table, the table of definitions and a table
    // that does not exist.
    for (const std::string& table : {VoteTable(other), std::string("__OXADB__PollDefs__"), std::string("Fresh")}) {
        // For the table that does not exist this is an empty list, and it must still be empty
        // after the posts.
        const std::vector<std::string> before = Columns(table);
        AddResponse("Lunch", "Q1", "No", table);
        DeleteResponse("Lunch", "Q1", "Yes", table);
        EXPECT_EQ(before, Columns(table)) << table;
        // Puts back the response deleted above, so the next round again has something to delete.
        AddResponse("Lunch", "Q1", "Yes", table);
    }
    // Opening a table can create it, so a posted name that was used would have left a new table
    // behind.
    EXPECT_EQ(0u, Query("SELECT name FROM sqlite_master WHERE name = 'Fresh'").size());
    // Shows that the posts were carried out on the poll's own table and not simply refused, which
    // would have passed the comparisons above too.
    EXPECT_TRUE(HasColumn(VoteTable(PollID("Lunch")), Field("Q1", "No")));
}

TEST_F(PollAdminTest, TheOptionsPageShowsAndSavesTheOptions)
{
    Press(kCreatePoll, {{"oxaPoll_PollName", "Lunch"}});
    std::string page = Press(kDisplayOptions, {{"oxaPoll_PollName", "Lunch"}});
    // The parts are matched as exact text, so the order of the attributes counts. A new poll shows
    // its stored defaults, with the radio button of value 0 checked for the last colour.
    for (const char* part :
         {"<th colspan=\"2\" bgcolor=\"#999999\">&quot;Lunch&quot; Poll</th>",
          "<input type=\"radio\" name=\"oxaPoll_TallyMethod\" value=\"0\" checked>&nbsp;Total Votes",
          "<input type=\"radio\" name=\"oxaPoll_TallyMethod\" value=\"1\">&nbsp;Percentage Of Total Votes",
          "<input type=\"text\" name=\"oxaPoll_MaxBarGraphLength\" value=\"500\" size=\"3\" maxlength=\"4\">&nbsp;X&nbsp;"
          "<input type=\"text\" name=\"oxaPoll_BarGraphWidth\" value=\"15\" size=\"3\" maxlength=\"4\">",
          "<input type=\"checkbox\" name=\"oxaPoll_IPProtection\" value=\"yes\">",
          "<input type=\"text\" name=\"oxaPoll_CookieExpiration\" value=\"0\" size=\"3\" maxlength=\"5\">",
          "<input type=\"radio\" name=\"oxaPoll_ColorCycleMethod\" value=\"0\" checked>&nbsp;Per Post Argument",
          "<input type=\"radio\" name=\"oxaPoll_ColorCycle8\" value=\"8\"></td><td><input type=\"text\" "
          "name=\"oxaPoll_Color8\" value=\"White\" size=\"8\" maxlength=\"7\">",
          "<input type=\"radio\" name=\"oxaPoll_ColorCycle8\" value=\"0\" checked></td><td>&nbsp;</td>",
          "name=\"1oxaPollAction=LRP9ID\" value=\"Save\"", "name=\"1oxaPollAction=I59IEN\" value=\"Cancel\""})
        EXPECT_TRUE(Holds(page, part)) << part << "\n" << page;
    EXPECT_FALSE(Holds(page, "action=")) << page;
    // Without a poll name: the poll list.
    EXPECT_EQ((Names{"Lunch"}), Rows(Press(kDisplayOptions)));

    // The colour cycle packs four bits per position, the first one lowest: 3 and 5 give 3 + 5 * 16
    // = 83, and 8 at position 7 gives 8 * 16^6 = 134217728. The 9 at position 8 is out of range
    // and becomes 0. Numbers are read leniently, "1,000" as 1000 and "12px" as 12, and an empty
    // check box value counts as off.
    const struct
    {
        OXAModuleTestRequest::Fields post;
        const char* stored; // method, length, width, IP, kept, cookie, days, cycle, cycle method, colour 1, colour 8
    } saves[] = {
        {{}, "0|500|15|0|0|0|0|0|0|Red|White"},
        {{{"oxaPoll_ColorCycle1", "3"}, {"oxaPoll_ColorCycle2", "5"}}, "0|500|15|0|0|0|0|83|0|Red|White"},
        {{{"oxaPoll_TallyMethod", "1"}, {"oxaPoll_MaxBarGraphLength", "1,000"}, {"oxaPoll_BarGraphWidth", "12px"},
          {"oxaPoll_IPProtection", "yes"}, {"oxaPoll_MaximumIPsRetained", "-4"}, {"oxaPoll_CookieProtection", ""},
          {"oxaPoll_CookieExpiration", "30"}, {"oxaPoll_ColorCycleMethod", "1"}, {"oxaPoll_ColorCycle7", "8"},
          {"oxaPoll_ColorCycle8", "9"}, {"oxaPoll_Color1", "#ff0000"}},
         "1|1000|12|1|-4|0|30|134217728|1|#ff0000|White"},
    };
    // Each save works on the row the previous one left. Cycle positions that aren't posted fall
    // back to 0: the third save drops the 83 of the second.
    for (const auto& save : saves) {
        OXAModuleTestRequest::Fields post = save.post;
        post.push_back({"oxaPoll_PollName", "Lunch"});
        // Saving leads back to the poll list.
        EXPECT_EQ((Names{"Lunch"}), Rows(Press(kSaveOptions, post)));
        EXPECT_EQ((Names{save.stored}),
                  Query("SELECT TallyMethod || '|' || BarGraphLength || '|' || BarGraphWidth || '|' || IPProtection "
                        "|| '|' || MaximumIPsRetained || '|' || CookieProtection || '|' || CookieExpiration || '|' || "
                        "ColorCycle || '|' || ColorCycleMethod || '|' || Color1 || '|' || Color8 FROM "
                        "__OXADB__PollDefs__"));
    }
    // The page is read back after the last save. The -4 is stored with its sign but shown as an
    // unsigned 32-bit number, 4294967296 - 4 = 4294967292.
    page = Press(kDisplayOptions, {{"oxaPoll_PollName", "Lunch"}});
    for (const char* part : {"name=\"oxaPoll_ColorCycle7\" value=\"8\" checked>",
                             "name=\"oxaPoll_ColorCycle8\" value=\"0\" checked>",
                             "name=\"oxaPoll_IPProtection\" value=\"yes\" checked>",
                             "name=\"oxaPoll_MaximumIPsRetained\" value=\"4294967292\""})
        EXPECT_TRUE(Holds(page, part)) << part;
    // A poll that does not exist: zeros and empty colours, nothing saved.
    page = Press(kDisplayOptions, {{"oxaPoll_PollName", "Nothing"}});
    EXPECT_TRUE(Holds(page, "name=\"oxaPoll_Color1\" value=\"\"")) << page;
    EXPECT_TRUE(Holds(page, "name=\"oxaPoll_TallyMethod\" value=\"0\" checked")) << page;
    Press(kSaveOptions, {{"oxaPoll_PollName", "Nothing"}});
    // The one row is "Lunch": saving options under an unknown name doesn't create a poll.
    EXPECT_EQ(1u, Query("SELECT * FROM __OXADB__PollDefs__").size());
}

} // namespace
