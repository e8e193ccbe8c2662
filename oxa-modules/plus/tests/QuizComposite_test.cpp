// Composite quizzes in the module test host: the list, creating with a
// token, deleting with the questions, the generation options and the
// shortage message, and the questions of one quiz added from the databank,
// renumbered, re-weighted and deleted. The draws themselves are tested
// with chosen numbers in draws/.
#include "QuizTestSupport.h"

#include <regex>

namespace {

// Drives the quiz administration the way a browser would: a test posts a button's name together
// with form fields through Press or Answer, then checks the returned page and the rows in the
// database. The button name carries the action code that picks the page. One storage table holds
// both kinds of row: a definition row per quiz, whose QuestionID is the quiz's token, and the
// question rows copied from the databank. Questions are therefore saved to the databank first and
// added to a quiz by their identifier, and the tests read both kinds back with SQL.
constexpr char kCreateCategory[] = "1oxaQuizAction=IPPGMA";
constexpr char kSaveQuestion[] = "1oxaQuizAction=JT5KS2";
constexpr char kListQuizzes[] = "1oxaQuizAction=NFEG6N";
constexpr char kCreateComposite[] = "1oxaQuizAction=NPCKTW";
constexpr char kDeleteComposite[] = "1oxaQuizAction=O9D7C4";
constexpr char kGenerationOptions[] = "1oxaQuizAction=KNQW6X";
constexpr char kGenerate[] = "1oxaQuizAction=OIYQU9";
constexpr char kPopulate[] = "1oxaQuizAction=KX9N57";
constexpr char kListQuizQuestions[] = "1oxaQuizAction=P2XYEN";
constexpr char kViewQuizQuestion[] = "1oxaQuizAction=IF22XW";
constexpr char kUpdateQuizQuestion[] = "1oxaQuizAction=IPH2SW";
constexpr char kDeleteQuizQuestion[] = "1oxaQuizAction=J9J3W3";
constexpr char kCategoryChoice[] = "1oxaQuizAction=JJSJ1N";
constexpr char kBankQuestions[] = "1oxaQuizAction=JTNU5E";
constexpr char kQuestionOptions[] = "1oxaQuizAction=K3ROF9";
constexpr char kAddQuizQuestion[] = "1oxaQuizAction=I558PX";

class QuizCompositeTest : public QuizTest
{
protected:
    // The names come back as the page writes them, so "<oxaStop>" is found as "&lt;oxaStop&gt;".
    // The colour class [ac]{6} accepts both row colours, #cccccc and #aaaaaa; a new row colour
    // would make rows vanish from the result.
    static std::vector<std::string> Quizzes(const std::string& page_i)
    {
        return Matches(page_i, "<td bgcolor=\"#[ac]{6}\">([^<]*)<input type=\"hidden\" name=\"oxaQuiz_QuizName\"");
    }
    // A databank question with its choices; its identifier.
    std::string BankQuestion(const std::string& category_i, const std::string& question_i,
                             const std::string& difficulty_i = "3")
    {
        Press(kSaveQuestion, {{"oxaQuiz_Category", category_i},
                              {"oxaQuiz_Question", question_i},
                              {"oxaQuiz_AnswerCount", "2"},
                              {"oxaQuiz_AnswerChoiceA", question_i + " yes"},
                              {"oxaQuiz_AnswerChoiceB", question_i + " no"},
                              {"oxaQuiz_Answer", "A"},
                              {"oxaQuiz_Difficulty", difficulty_i}});
        // The new question is found as the row with the highest OXAIDFIELD, so this must run
        // directly after the save, before anything else is put in the databank.
        return Query("SELECT QuestionID FROM __OXADB__QuizQuestionDB__ ORDER BY OXAIDFIELD DESC LIMIT 1")[0];
    }
    // The number and the points stay text so that a test can post something that is no number. The
    // category is fixed, so the questions used with it are saved under "Geo".
    std::string Add(const std::string& quiz_i, const std::string& id_i, const std::string& number_i,
                    const std::string& points_i)
    {
        return Press(kAddQuizQuestion, {{"oxaQuiz_QuizName", quiz_i},
                                        {"oxaQuiz_Category", "Geo"},
                                        {"oxaQuiz_QuestionID", id_i},
                                        {"oxaQuiz_QuestionNumber", number_i},
                                        {"oxaQuiz_PointValue", points_i}});
    }
    // "number|question|points" of the quiz's questions in number order.
    std::vector<std::string> QuizQuestions(const std::string& quiz_i)
    {
        // %g drops needless decimals, so 5.0 reads "5" while 2.5 stays "2.5". DefinitionRecord = 0
        // keeps the token row out, and OXAIDFIELD settles the order of questions sharing a number.
        // The quiz name goes into the SQL literal as it is, so an apostrophe in it would have to
        // be doubled.
        return Query("SELECT printf('%g', QuestionNumber) || '|' || Question || '|' || printf('%g', PointValue) "
                     "FROM __OXADB__Quiz_Storage__ "
                     "WHERE QuizName = '" + quiz_i + "' AND DefinitionRecord = 0 ORDER BY QuestionNumber, OXAIDFIELD");
    }
    OXAModuleTestPage Proposal(const std::string& quiz_i, const std::string& id_i)
    {
        return Answer(kQuestionOptions,
                      {{"oxaQuiz_QuizName", quiz_i}, {"oxaQuiz_Category", "Geo"}, {"oxaQuiz_QuestionID", id_i}});
    }
};

TEST_F(QuizCompositeTest, QuizzesAreCreatedWithATokenListedOncePerNameAndDeletedWithTheirQuestions)
{
    // A custom quiz of that name does not stop the composite one.
    Press(kQuizCreateQuiz, {{"oxaQuiz_QuizName", "Final"}});
    std::string list;
    // Of these six posts four make a quiz: the second "Final" is a duplicate and the overlong name
    // is not stored. "final" does count as a quiz of its own beside "Final".
    for (const char* name : {"Final", "final", "Mid'term", "Final", "<oxaStop>", "an overly long quiz name, 26"})
        list = Press(kCreateComposite, {{"oxaQuiz_QuizName", name}});
    // Four quizzes are stored but three rows are shown, because names differing only in letter
    // case share one row, here under "Final".
    EXPECT_EQ((std::vector<std::string>{"&lt;oxaStop&gt;", "Final", "Mid'term"}), Quizzes(list)) << list;
    EXPECT_FALSE(Holds(list, "<oxaStop>"));
    for (const char* button : {"value=\"Edit\"", "value=\"Delete\"", "value=\"Generate\"", "value=\"Print\""})
        EXPECT_TRUE(Holds(list, button)) << button;
    // Type = 2 selects the composite quizzes, which leaves out the custom "Final" made at the
    // start.
    const std::vector<std::string> tokens =
        Query("SELECT QuestionID FROM __OXADB__Quiz_Storage__ WHERE Type = 2 AND DefinitionRecord = 1");
    ASSERT_EQ(4u, tokens.size());
    for (const std::string& token : tokens) {
        EXPECT_FALSE(token.empty());
        EXPECT_LE(token.size(), 25u) << token;
    }
    EXPECT_NE(tokens[0], tokens[1]);

    // One databank question goes into both "Final" and "final", so that the delete can show it
    // matches the exact name and leaves the other quiz's copy alone.
    const std::string id = BankQuestion("Geo", "Capital?");
    Add("Final", id, "1", "5");
    Add("final", id, "1", "5");
    list = Press(kDeleteComposite, {{"oxaQuiz_QuizName", "Final"}});
    // With "Final" gone, "final" takes over the row the two had shared.
    EXPECT_EQ((std::vector<std::string>{"&lt;oxaStop&gt;", "final", "Mid'term"}), Quizzes(list)) << list;
    // The composite "Final" has lost its definition and its question. What stays is the custom
    // "Final" of type 1, the three other definitions and, as the last row, the question of
    // "final".
    EXPECT_EQ((std::vector<std::string>{"Final|1", "final|2", "Mid'term|2", "<oxaStop>|2", "final|2"}),
              Query("SELECT QuizName || '|' || Type FROM __OXADB__Quiz_Storage__ ORDER BY OXAIDFIELD"));
}

TEST_F(QuizCompositeTest, TooFewMatchingQuestionsGiveTheShortageMessageAndNoRequestHangs)
{
    Press(kCreateComposite, {{"oxaQuiz_QuizName", "Final"}});
    Press(kCreateCategory, {{"oxaQuiz_Category", "Geo"}});
    const struct
    {
        const char* name;
        const char* button;
        QuizFields fields;
        // The count as the message prints it, which is the posted text read as a number: "many"
        // becomes 0. A count of 0 gives the message too, rather than an empty quiz.
        const char* count;
    } cases[] = {
        {"empty databank", kPopulate, {{"oxaQuiz_QuestionCount", "5"}}, "5"},
        {"count 0 on an empty databank", kPopulate, {{"oxaQuiz_QuestionCount", "0"}}, "0"},
        {"no number", kGenerate, {{"oxaQuiz_QuestionCount", "many"}}, "0"},
        {"empty category", kGenerate, {{"oxaQuiz_QuestionCount", "1"}, {"oxaQuiz_Category", "Geo"}}, "1"},
        {"minimum above maximum", kPopulate,
         {{"oxaQuiz_QuestionCount", "1"}, {"oxaQuiz_MinimumDifficulty", "9"}, {"oxaQuiz_MaximumDifficulty", "2"}},
         "1"},
    };
    for (const auto& c : cases) {
        QuizFields fields = c.fields;
        fields.push_back({"oxaQuiz_QuizName", "Final"});
        fields.push_back({"oxaQuiz_PointValue", "5"});
        const std::string list = Press(c.button, fields);
        EXPECT_TRUE(Holds(list, std::string("<font size=\"-1\" color=\"#ff0000\">*There were not enough questions "
                                            "matching the given criteria to generate a quiz containing ") +
                                    c.count + " questions.</font>"))
            << c.name << list;
        // The refused request answers with the quiz list, and the quiz itself is still in it.
        EXPECT_EQ(std::vector<std::string>{"Final"}, Quizzes(list)) << c.name;
    }
    // One question matches where two are wanted. The shortage is all or nothing: the single match
    // is not stored either, so the quiz stays empty.
    BankQuestion("Art", "Painter?");
    const std::string list = Press(kPopulate, {{"oxaQuiz_QuizName", "Final"},
                                               {"oxaQuiz_QuestionCount", "2"},
                                               {"oxaQuiz_PointValue", "5"}});
    EXPECT_TRUE(Holds(list, "containing 2 questions.")) << list;
    EXPECT_TRUE(QuizQuestions("Final").empty());
    // Without the message the list has no such row.
    EXPECT_FALSE(Holds(Press(kListQuizzes), "#ff0000"));
}

TEST_F(QuizCompositeTest, TheGenerationOptionsOfferTheCategoriesOnce)
{
    // Four posts leave two categories: "GEO" is "Geo" again and the empty name makes none. The
    // options ignore letter case in their order as well, since by character code "Geo" would come
    // before "art".
    for (const char* category : {"Geo", "art", "GEO", ""})
        Press(kCreateCategory, {{"oxaQuiz_Category", category}});
    // No quiz "Final" was created in this test; the options page needs just the posted name.
    const std::string page = Press(kGenerationOptions, {{"oxaQuiz_QuizName", "Final"}});
    EXPECT_TRUE(Holds(page, "<select name=\"oxaQuiz_Category\"><option value=\"\">All</option><option value=\"art\">"
                            "art</option><option value=\"Geo\">Geo</option></select>"))
        << page;
    EXPECT_TRUE(Holds(page, "&quot;Final&quot; Composite Quiz"));
    EXPECT_TRUE(Holds(page, "name=\"oxaQuiz_QuestionCount\" value=\"20\" size=\"3\" maxlength=\"3\""));
    EXPECT_TRUE(Holds(page, "<select name=\"oxaQuiz_MaximumDifficulty\"><option value=\"\">Ignore</option>"));
    // Without a quiz name: the quiz list.
    EXPECT_TRUE(Holds(Press(kGenerationOptions), "Composite Quiz Name"));
}

TEST_F(QuizCompositeTest, QuestionsAreAddedFromTheDatabankOnceWithAProposedNumberAndPoints)
{
    Press(kCreateComposite, {{"oxaQuiz_QuizName", "Final"}});
    std::vector<std::string> ids;
    for (const char* question : {"q1", "q2", "q3", "q4"})
        ids.push_back(BankQuestion("Geo", question));

    OXAModuleTestPage page = Proposal("Final", ids[0]);
    EXPECT_TRUE(Holds(page.body, "name=\"oxaQuiz_QuestionNumber\" value=\"1\"")) << page.body;
    EXPECT_TRUE(Holds(page.body, "<td>Answer B:</td><td colspan=\"3\">q1 no</td>")) << page.body;
    Add("Final", ids[0], "1", "4");
    Add("Final", ids[1], "2", "6");
    // With 1 and 2 taken the proposal is 3, and the points follow the question added last, 6
    // rather than 4.
    page = Proposal("Final", ids[2]);
    EXPECT_TRUE(Holds(page.body, "name=\"oxaQuiz_QuestionNumber\" value=\"3\"")) << page.body;
    EXPECT_TRUE(Holds(page.body, "name=\"oxaQuiz_PointValue\" value=\"6\"")) << page.body;
    Add("Final", ids[2], "2.5", "7");
    // The step follows the decimals of the number it continues: 2 led to 3, while 2.5 leads to
    // 2.6. The question at 2.5 is both the highest and the latest one here, so the test does not
    // tell which of the two counts.
    page = Proposal("Final", ids[3]);
    EXPECT_TRUE(Holds(page.body, "name=\"oxaQuiz_QuestionNumber\" value=\"2.6\"")) << page.body;
    EXPECT_TRUE(Holds(page.body, "name=\"oxaQuiz_PointValue\" value=\"7\"")) << page.body;

    // Twice, a bad number, another owner's quiz: nothing more.
    const std::string list = Add("Final", ids[0], "9", "9");
    // This question is not in the quiz yet, so the number "x" is the reason that nothing is
    // stored.
    Add("Final", ids[3], "x", "1");
    Press(kAddQuizQuestion, {{"oxaQuiz_QuizName", "Final"}, {"oxaQuiz_QuestionID", ids[3]}},
          "<oxaQuiz mode=\"admin\" username=\"teacher2\">");
    // The second post of q1 with number 9 and 9 points neither adds a row nor changes the first
    // one.
    EXPECT_EQ((std::vector<std::string>{"1|q1|4", "2|q2|6", "2.5|q3|7"}), QuizQuestions("Final"));
    // The page after adding is the databank list of the category.
    EXPECT_TRUE(Holds(list, "&quot;Geo&quot; Questions")) << list;

    // Changing the databank question leaves the copy as it was.
    Press(kSaveQuestion, {{"oxaQuiz_Category", "Geo"},
                          {"oxaQuiz_QuestionID", ids[0]},
                          {"oxaQuiz_Question", "changed"},
                          {"oxaQuiz_Answer", "A"},
                          {"oxaQuiz_Difficulty", "1"}});
    EXPECT_EQ("1|q1|4", QuizQuestions("Final")[0]);
}

TEST_F(QuizCompositeTest, TheQuestionListCountsRenumbersReweightsAndDeletes)
{
    Press(kCreateComposite, {{"oxaQuiz_QuizName", "Final"}});
    std::vector<std::string> ids;
    for (const char* question : {"q1", "q2", "<oxaStop>"}) {
        ids.push_back(BankQuestion("Geo", question));
        // The size is taken after the push, so the questions get the numbers 1, 2 and 3.
        Add("Final", ids.back(), std::to_string(ids.size()), "5");
    }
    OXAModuleTestPage page = Answer(kListQuizQuestions, {{"oxaQuiz_QuizName", "Final"}});
    EXPECT_EQ("3", page.variables["oxaQuiz_ResultCount"]);
    EXPECT_TRUE(Holds(page.body, "&lt;oxaStop&gt;")) << page.body;
    EXPECT_FALSE(Holds(page.body, "<oxaStop>"));

    // The updates run in order on the same question, q2, and each expected list builds on the row
    // before it. A number already in use is accepted, so q1 and q2 both stand at 1 for a while. A
    // bad number or empty points refuses the whole update: "2" with no points leaves the number at
    // 1 as well.
    const struct
    {
        const char* number;
        const char* points;
        std::vector<std::string> stored;
    } updates[] = {
        {"1", "8.5", {"1|q1|5", "1|q2|8.5", "3|<oxaStop>|5"}},
        {"abc", "1", {"1|q1|5", "1|q2|8.5", "3|<oxaStop>|5"}},
        {"2", "", {"1|q1|5", "1|q2|8.5", "3|<oxaStop>|5"}},
        {"2", "2", {"1|q1|5", "2|q2|2", "3|<oxaStop>|5"}},
    };
    for (const auto& u : updates) {
        Press(kUpdateQuizQuestion, {{"oxaQuiz_QuizName", "Final"},
                                    {"oxaQuiz_QuestionID", ids[1]},
                                    {"oxaQuiz_QuestionNumber", u.number},
                                    {"oxaQuiz_PointValue", u.points}});
        EXPECT_EQ(u.stored, QuizQuestions("Final")) << u.number;
    }
    const std::string view =
        Press(kViewQuizQuestion, {{"oxaQuiz_QuizName", "Final"}, {"oxaQuiz_QuestionID", ids[1]}});
    EXPECT_TRUE(Holds(view, "<td>Question Number:</td><td colspan=\"3\">2</td>")) << view;
    EXPECT_TRUE(Holds(view, "<td>Correct Answer:</td><td colspan=\"3\">A</td>")) << view;

    page = Answer(kDeleteQuizQuestion, {{"oxaQuiz_QuizName", "Final"}, {"oxaQuiz_QuestionID", ids[1]}});
    // Deleting closes no gap: the last question keeps its number 3.
    EXPECT_EQ((std::vector<std::string>{"1|q1|5", "3|<oxaStop>|5"}), QuizQuestions("Final"));
    EXPECT_EQ("2", page.variables["oxaQuiz_ResultCount"]);
    // The quiz's token deletes nothing.
    const std::string token = Query("SELECT QuestionID FROM __OXADB__Quiz_Storage__ WHERE DefinitionRecord = 1")[0];
    // The token sits in the QuestionID column of the definition row, so a delete that matched by
    // QuestionID alone would take the quiz's definition away.
    Press(kDeleteQuizQuestion, {{"oxaQuiz_QuizName", "Final"}, {"oxaQuiz_QuestionID", token}});
    // Three rows are the definition and the two remaining questions.
    EXPECT_EQ(3u, Query("SELECT OXAIDFIELD FROM __OXADB__Quiz_Storage__").size());
}

TEST_F(QuizCompositeTest, TheAddingPagesFallBackWithoutTheirContext)
{
    Press(kCreateCategory, {{"oxaQuiz_Category", "Geo"}});
    // Adding a question goes from quiz to category to question, and a page lacking its choice
    // shows the step where that choice is made. No quiz name gives the quiz list, no category
    // gives the category choice with its "Select" button, and no question gives the category's
    // questions.
    const struct
    {
        const char* button;
        QuizFields fields;
        const char* shows;
    } cases[] = {
        {kCategoryChoice, {}, "Composite Quiz Name"},
        {kCategoryChoice, {{"oxaQuiz_QuizName", "Final"}}, "value=\"Select\""},
        {kBankQuestions, {{"oxaQuiz_QuizName", "Final"}}, "value=\"Select\""},
        {kQuestionOptions, {{"oxaQuiz_QuizName", "Final"}, {"oxaQuiz_Category", "Geo"}}, "&quot;Geo&quot; Questions"},
        {kListQuizQuestions, {}, "Composite Quiz Name"},
    };
    for (const auto& c : cases) {
        const std::string page = Press(c.button, c.fields);
        EXPECT_TRUE(Holds(page, c.shows)) << c.shows << page;
    }
}

} // namespace
