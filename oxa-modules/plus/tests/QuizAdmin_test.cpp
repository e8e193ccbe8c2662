// <oxaQuiz mode="admin"> in the module test host, posted as a browser posts
// its forms: the gate, the frame's button decoding and table openings, the
// main page, and the custom quiz list and question list with their changes.
#include "QuizTestSupport.h"

#include <algorithm>
#include <regex>

namespace {

// Drives the quiz administration through posted buttons and checks it from two sides: Quizzes and
// Questions read the returned HTML, while StoredQuizzes and direct queries read the database. A
// test needs both where they differ by design, since the list hides rows that the table keeps.
// Texts read from HTML are still escaped, so expectations spell "<" as "&lt;"; texts read from the
// table are raw.
class QuizAdminTest : public QuizTest
{
protected:
    // The quiz names of a quiz list, as shown.
    static std::vector<std::string> Quizzes(const std::string& page_i)
    {
        // The colour part accepts any six letters out of a and c, so rows shaded differently all
        // match. The capture ends at the first "<", which an escaped name cannot contain.
        static const std::regex row("<td bgcolor=\"#[ac]{6}\">([^<]*)<input type=\"hidden\" name=\"oxaQuiz_QuizName\"");
        std::vector<std::string> found;
        for (std::sregex_iterator it(page_i.begin(), page_i.end(), row), end; it != end; ++it)
            found.push_back((*it)[1].str());
        return found;
    }
    // "number:field:answer:points" of each row of a question list.
    static std::vector<std::string> Questions(const std::string& page_i)
    {
        // One match needs all four inputs in this order with nothing but cell markup between them.
        // A row whose markup differs is left out whole, so it shows up as a missing element, not
        // as a half-filled one.
        static const std::regex row("name=\"oxaQuiz_QuestionNumber\" value=\"([^\"]*)\">[^<]*</td>"
                                    "<td[^>]*><input type=\"text\" name=\"oxaQuiz_PostArgumentName\" value=\"([^\"]*)\""
                                    "[^>]*></td><td[^>]*><input type=\"text\" name=\"oxaQuiz_Answer\" value=\"([^\"]*)\""
                                    "[^>]*></td><td[^>]*><input type=\"text\" name=\"oxaQuiz_PointValue\" "
                                    "value=\"([^\"]*)\"");
        std::vector<std::string> found;
        for (std::sregex_iterator it(page_i.begin(), page_i.end(), row), end; it != end; ++it)
            found.push_back((*it)[1].str() + ":" + (*it)[2].str() + ":" + (*it)[3].str() + ":" + (*it)[4].str());
        return found;
    }
    // Reads the definition records, one for each stored quiz; question rows carry DefinitionRecord
    // = 0. Ordering by OXAIDFIELD gives the order of creation, unlike the sorted list on the page.
    std::vector<std::string> StoredQuizzes()
    {
        return Query("SELECT QuizName || '|' || Username FROM __OXADB__Quiz_Storage__ WHERE DefinitionRecord = 1 "
                     "ORDER BY OXAIDFIELD");
    }
    // Returns the whole page object, not only its body, because callers also read the variables
    // that the tag sets. Page numbers count from zero, so the default is the first page.
    OXAModuleTestPage ListQuestions(const std::string& quiz_i, const std::string& page_i = "0",
                                    const std::string& tag_i = "<oxaQuiz mode=\"admin\">")
    {
        return Answer(kQuizListQuestions, {{"oxaQuiz_QuizName", quiz_i}, {"oxaQuiz_PageNumber", page_i}}, tag_i);
    }
};

// Both a request without credentials and one with a wrong password must end in 401 with no form.
// The post carries a create button, so a gate that ran after the action would leave a database
// behind.
TEST_F(QuizAdminTest, WithoutTheAdministratorsCredentialsNothingIsReadOrChanged)
{
    for (const auto& credentials : {std::pair<std::string, std::string>("", ""), {"boss", "wrong"}}) {
        myHost.Request().method = "POST";
        // The empty pair stands for a request that sends no credentials at all, which is a
        // different case from sending empty ones.
        if (!credentials.first.empty())
            myHost.Request().SetCredentials(credentials.first, credentials.second);
        myHost.Request().AddPostField("oxaQuiz_QuizName", "Math").AddPostField(kQuizCreateQuiz, "Create");
        const OXAModuleTestPage page = myHost.RunPage("<oxaQuiz mode=\"admin\">after", "/quiz/admin.oxa");
        // The reset comes before the checks so that the next round does not inherit these
        // credentials and post fields. The page is a copy and stays readable.
        myHost.ResetRequest();
        EXPECT_EQ(401, page.status) << credentials.first;
        EXPECT_FALSE(Holds(page.body, "<form")) << page.body;
    }
    // No database name means that neither refused request got as far as opening storage.
    EXPECT_EQ("", myHost.RegionDatabase());
}

// With no button posted, the main page must come up without touching the database; only an action
// that needs a table opens one.
TEST_F(QuizAdminTest, TheFirstVisitShowsTheMainPageAndOpensNothing)
{
    const std::string page = Press(nullptr);
    EXPECT_TRUE(Holds(page, "<b>Quiz Administration</b>")) << page;
    for (const char* button : {"name=\"1oxaQuizAction=IF7MNM\" value=\"Create Questions\"",
                               "name=\"1oxaQuizAction=NFEG6N\" value=\"Edit Composite Quizzes\"",
                               "name=\"1oxaQuizAction=L798C0\" value=\"Manage Composite Quizzes\"",
                               "name=\"1oxaQuizAction=KX9OBP\" value=\"Edit Custom Quizzes\""})
        EXPECT_TRUE(Holds(page, button)) << button;
    EXPECT_EQ(0u, page.find("<center><form method=\"post\">"));
    const std::string end = "\r\n</table>\r\n</center></form>";
    // The min keeps the start from wrapping below zero. A page of 10 characters, shorter than the
    // 28 of the ending, gives start 0 and a plain mismatch, where substr would otherwise throw.
    EXPECT_EQ(end, page.substr(page.size() - std::min(page.size(), end.size())));
    EXPECT_EQ("", myHost.RegionDatabase());
}

// The code after the prefix is matched in any letter case, but the prefix itself only as written.
// Of two buttons the later one decides, and an unknown code falls back to the main page without an
// error.
TEST_F(QuizAdminTest, ButtonsAreDecodedFromTheirNames)
{
    const struct
    {
        const char* name;
        QuizFields posted;
        const char* shows;
    } cases[] = {
        {"custom quiz list", {{"1oxaQuizAction=KX9OBP", "x"}}, "Custom Quiz Name"},
        {"lower-case digits", {{"1oxaQuizAction=kx9obp", "x"}}, "Custom Quiz Name"},
        {"prefix in capitals", {{"1OXAQUIZACTION=KX9OBP", "x"}}, "Quiz Administration"},
        {"the later button", {{"1oxaQuizAction=KX9OBP", "x"}, {"1oxaQuizAction=I53UXX", "y"}}, "Quiz Administration"},
        {"no code", {{"1oxaQuizAction=ZZZZZZ", "x"}}, "Quiz Administration"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Holds(Press(nullptr, c.posted), c.shows)) << c.name;
}

// Tables are built on demand, each by the first action that needs it. The databank action must
// therefore leave the quiz table absent until the quiz list is asked for.
TEST_F(QuizAdminTest, AnActionBuildsTheTablesItOpens)
{
    // The databank's page comes later; its table is built already.
    Press(kQuizBeer);
    // Compares the column names and their order, so adding, renaming or moving a column of the
    // databank table has to be matched here.
    EXPECT_EQ((std::vector<std::string>{"OXAIDFIELD", "Username", "QuestionID", "Category", "Question", "AnswerList",
                                        "Answer", "Difficulty", "DefinitionRecord", "ImageLocation"}),
              Query("SELECT name FROM pragma_table_info('__OXADB__QuizQuestionDB__')"));
    EXPECT_EQ(std::vector<std::string>{"0"},
              Query("SELECT COUNT(*) FROM sqlite_master WHERE name = '__OXADB__Quiz_Storage__'"));
    Press(kQuizListQuizzes);
    EXPECT_EQ(13u, Query("SELECT name FROM pragma_table_info('__OXADB__Quiz_Storage__')").size());
}

// The tag names a data source that does not exist. An action that needs a table must stop at the
// error text, while the main page still works with the very same tag.
TEST_F(QuizAdminTest, ATableThatCannotBeOpenedGivesAnErrorAndNoPage)
{
    const std::string tag = "<oxaQuiz mode=\"admin\" odbcDataSource=\"no-such-source\">";
    const std::string page = Answer(kQuizListQuizzes, {}, tag).body;
    EXPECT_TRUE(Holds(page, "Please contact the webmaster to report this problem.")) << page;
    EXPECT_FALSE(Holds(page, "Custom Quiz Name")) << page;
    // The main page needs no table.
    EXPECT_TRUE(Holds(Press(nullptr, {}, tag), "Quiz Administration"));
}

// Storing and listing use different rules for duplicates. Storing refuses only an exact repeat, so
// "BANANA" gets a row beside "Banana"; the list folds letter case and shows the spelling stored
// first. An empty name is stored but not listed.
TEST_F(QuizAdminTest, QuizzesAreListedOncePerNameIgnoringLetterCase)
{
    // Each press overwrites the list, so what is checked is the page returned after the last name.
    std::string list;
    for (const char* name : {"cherry", "Banana", "apple", "Banana", "BANANA", "", "q'uote", "<b>x</b>"})
        list = Press(kQuizCreateQuiz, {{"oxaQuiz_QuizName", name}});
    // In byte order of the lower-cased names ("<" before the letters).
    EXPECT_EQ((std::vector<std::string>{"&lt;b&gt;x&lt;/b&gt;", "apple", "Banana", "cherry", "q'uote"}),
              Quizzes(list))
        << list;
    // Eight names were posted and seven rows remain: only the second "Banana" repeats an earlier
    // name exactly.
    EXPECT_EQ((std::vector<std::string>{"cherry|Admin", "Banana|Admin", "apple|Admin", "BANANA|Admin", "|Admin",
                                        "q'uote|Admin", "<b>x</b>|Admin"}),
              StoredQuizzes());
    // Another owner has a list of its own.
    const std::string other = Press(kQuizCreateQuiz, {{"oxaQuiz_QuizName", "apple"}},
                                    "<oxaQuiz mode=\"admin\" username=\"teacher2\">");
    EXPECT_EQ(std::vector<std::string>{"apple"}, Quizzes(other));
    // Seven rows of the default owner and one of teacher2. The second "apple" is accepted because
    // names are compared within one owner.
    EXPECT_EQ(8u, StoredQuizzes().size());
}

// The three names would be confused by a match that ignores letter case or takes "*" as a
// wildcard. Deleting "Ma*" and "math" must leave "Math" with both its questions.
TEST_F(QuizAdminTest, DeletingAQuizDeletesItsQuestionsAndNothingElse)
{
    for (const char* name : {"Math", "math", "Ma*"}) {
        Press(kQuizCreateQuiz, {{"oxaQuiz_QuizName", name}});
        AddQuestion(name, "1", "a", "1", "1");
        AddQuestion(name, "2.5", "b", "2", "1");
    }
    // Confirming only asks; the quiz goes away with the separate delete button pressed next.
    const std::string confirm = Press(kQuizConfirmQuizDeletion, {{"oxaQuiz_QuizName", "Ma*"}});
    EXPECT_TRUE(Holds(confirm, "Are you sure you want to delete the &quot;Ma*&quot; quiz?")) << confirm;
    Press(kQuizDeleteQuiz, {{"oxaQuiz_QuizName", "Ma*"}});
    Press(kQuizDeleteQuiz, {{"oxaQuiz_QuizName", "math"}});
    // Question numbers are stored as numbers, so "1" reads back as 1.0. COALESCE is needed because
    // a NULL number would turn the whole joined text into NULL.
    EXPECT_EQ((std::vector<std::string>{"Math|1.0", "Math|2.5"}),
              Query("SELECT QuizName || '|' || COALESCE(QuestionNumber, 'def') FROM __OXADB__Quiz_Storage__ "
                    "WHERE DefinitionRecord = 0 ORDER BY OXAIDFIELD"));
    EXPECT_EQ(std::vector<std::string>{"Math|Admin"}, StoredQuizzes());
}

// Follows two questions through adding, changing and deleting, with the question number as their
// key within the quiz. They are added as 2 and then 1 to show that the list sorts by number.
TEST_F(QuizAdminTest, QuestionsAreAddedUpdatedAndDeletedByNumber)
{
    Press(kQuizCreateQuiz, {{"oxaQuiz_QuizName", "Math"}});
    AddQuestion("Math", "2", "q2", "four", "1");
    AddQuestion("Math", "1", "q1", "<script>x</script>", "2.5");
    // A number the quiz has already, or one that is no number: no change.
    AddQuestion("Math", "2", "other", "x", "9");
    // The whole text has to be a number. Reading just its leading 2, or pasting it into a
    // condition, would hit the existing question. The same holds for the points "lots" below.
    AddQuestion("Math", "2 OR 1=1", "other", "x", "9");
    AddQuestion("Math", "3", "other", "x", "lots");
    OXAModuleTestPage page = ListQuestions("Math");
    EXPECT_EQ((std::vector<std::string>{"1:q1:&lt;script&gt;x&lt;/script&gt;:2.5", "2:q2:four:1"}),
              Questions(page.body))
        << page.body;
    EXPECT_FALSE(Holds(page.body, "<script>"));
    // The highest number is 2, which also shows that the refused question 3 was not stored.
    EXPECT_EQ("3", page.variables["oxaQuiz_NextQuestionNumber"]);

    Press(kQuizUpdateQuestion, {{"oxaQuiz_QuizName", "Math"}, {"oxaQuiz_QuestionNumber", "2"},
                                {"oxaQuiz_PostArgumentName", "q2b"}, {"oxaQuiz_Answer", "Four"},
                                {"oxaQuiz_PointValue", "3"}});
    const std::string confirm = Press(kQuizConfirmQuestionDeletion, {{"oxaQuiz_QuizName", "Math"},
                                                                     {"oxaQuiz_QuestionNumber", "1"}});
    EXPECT_TRUE(Holds(confirm, "Are you sure you want to delete question number 1 of the &quot;Math&quot; quiz?"))
        << confirm;
    // The delete answers with the question list itself, so the result is checked without listing
    // again. The remaining row also carries the update made above.
    const std::string after = Press(kQuizDeleteQuestion, {{"oxaQuiz_QuizName", "Math"}, {"oxaQuiz_QuestionNumber", "1"},
                                                          {"oxaQuiz_PageNumber", "0"}});
    EXPECT_EQ(std::vector<std::string>{"2:q2b:Four:3"}, Questions(after)) << after;
}

// The next number comes from the highest one, not from the count or the last one added. With 1,
// 2.5 and 2 the highest is 2.5 and the proposal 2.6; with no question it is 1.
TEST_F(QuizAdminTest, TheNextNumberFollowsTheHighest)
{
    const struct
    {
        std::vector<const char*> numbers;
        const char* next;
    } cases[] = {{{}, "1"}, {{"1", "2", "3"}, "4"}, {{"1", "2.5", "2"}, "2.6"}};
    int quiz = 0;
    for (const auto& c : cases) {
        // Each case gets a quiz of its own, Quiz0 to Quiz2, so numbers from an earlier case cannot
        // raise the highest.
        const std::string name = "Quiz" + std::to_string(quiz++);
        Press(kQuizCreateQuiz, {{"oxaQuiz_QuizName", name}});
        for (const char* number : c.numbers)
            AddQuestion(name, number, "f", "a", "1");
        EXPECT_EQ(c.next, ListQuestions(name).variables["oxaQuiz_NextQuestionNumber"]) << name;
    }
}

// Without a displayLimit a page holds ten rows, so 23 questions fill pages 0 and 1 and leave three
// on page 2. A negative page number is taken as the first page. The arrows appear only where there
// is a page to go to.
TEST_F(QuizAdminTest, TheQuestionListIsPaged)
{
    Press(kQuizCreateQuiz, {{"oxaQuiz_QuizName", "Long"}});
    for (int number = 1; number <= 23; ++number)
        AddQuestion("Long", std::to_string(number), "f" + std::to_string(number), "a", "1");
    const struct
    {
        const char* page;
        size_t rows;
        bool previous, next;
    } cases[] = {{"0", 10, false, true}, {"1", 10, true, true}, {"2", 3, true, false}, {"-4", 10, false, true}};
    for (const auto& c : cases) {
        const std::string page = ListQuestions("Long", c.page).body;
        EXPECT_EQ(c.rows, Questions(page).size()) << c.page;
        EXPECT_EQ(c.previous, Holds(page, "value=\"&lt;&lt;\"")) << c.page;
        EXPECT_EQ(c.next, Holds(page, "value=\"&gt;&gt;\"")) << c.page;
    }
    // The page size is capped at 50.
    EXPECT_EQ(23u, Questions(ListQuestions("Long", "0", "<oxaQuiz mode=\"admin\" displayLimit=\"500\">").body).size());
    EXPECT_EQ(5u, Questions(ListQuestions("Long", "0", "<oxaQuiz mode=\"admin\" displayLimit=\"5\">").body).size());
}

// The Origin header names a host other than the one serving the page. The create must be refused
// before storage is opened, hence the empty database name.
TEST_F(QuizAdminTest, ChangesPostedFromAnotherSiteAreRefused)
{
    myHost.Request().AddHeader("Origin", "http://elsewhere.test");
    const OXAModuleTestPage page = Answer(kQuizCreateQuiz, {{"oxaQuiz_QuizName", "Math"}});
    EXPECT_TRUE(Holds(page.body, "The change was posted from another site and was not made.")) << page.body;
    EXPECT_EQ("", myHost.RegionDatabase());
}

} // namespace
