// Generating composite quizzes with random numbers the test chooses
// ("OXA_TEST_QUIZ_DRAWS", read by the test module's entry at every
// request): which databank questions are drawn, in which order, by
// category and difficulty, numbering when populating, and a fresh quiz on
// "Generate".
#include "../QuizTestSupport.h"

#include <cstdlib>
#include <set>

namespace {

// Fills a databank through the form, sets the random numbers in the environment, then presses
// "Generate" or "Populate" and compares the quiz's stored rows with the questions those numbers
// must pick. Since the list starts over with every request, a test can work out each draw by hand.
// The draws depend on the order in which SetUp saves the questions.
constexpr char kSaveQuestion[] = "1oxaQuizAction=JT5KS2";
constexpr char kCreateComposite[] = "1oxaQuizAction=NPCKTW";
constexpr char kGenerate[] = "1oxaQuizAction=OIYQU9";
constexpr char kPopulate[] = "1oxaQuizAction=KX9N57";

class QuizDrawsTest : public QuizTest
{
protected:
    void SetUp() override
    {
        QuizTest::SetUp();
        Draws("");
        // The databank in order: Geo 1 to 4 of difficulty 1 to 4, then Art 5.
        for (int i = 1; i <= 4; ++i)
            Save("Geo", "g" + std::to_string(i), std::to_string(i));
        Save("Art", "a5", "5");
        // This question fits category Geo and the range 2 to 3, so it would shift the positions in
        // several cases if draws were not limited to the quiz's owner.
        Save("Geo", "other owner's", "2", "<oxaQuiz mode=\"admin\" username=\"teacher2\">");
        Press(kCreateComposite, {{"oxaQuiz_QuizName", "Final"}});
    }
    // The environment belongs to the whole process, so the list is removed before another test can
    // inherit it.
    void TearDown() override { unsetenv("OXA_TEST_QUIZ_DRAWS"); }

    static void Draws(const std::string& numbers_i) { setenv("OXA_TEST_QUIZ_DRAWS", numbers_i.c_str(), 1); }
    // The values derive from the question's text, so a copied row can be recognised: g1 gets the
    // choice "g1!" and the image g1.png.
    void Save(const std::string& category_i, const std::string& question_i, const std::string& difficulty_i,
              const std::string& tag_i = "<oxaQuiz mode=\"admin\">")
    {
        Press(kSaveQuestion, {{"oxaQuiz_Category", category_i},
                              {"oxaQuiz_Question", question_i},
                              {"oxaQuiz_AnswerChoiceA", question_i + "!"},
                              {"oxaQuiz_Answer", "A"},
                              {"oxaQuiz_Difficulty", difficulty_i},
                              {"oxaQuiz_ImageLocation", question_i + ".png"}},
              tag_i);
    }
    // Posts 4 points per question, a value the databank entries are not given, so it can be traced
    // to this form. Criteria go in more_i; without them the owner's five questions all match.
    std::string Draw(const char* button_i, const std::string& count_i, QuizFields more_i = {})
    {
        QuizFields fields = {{"oxaQuiz_QuizName", "Final"}, {"oxaQuiz_QuestionCount", count_i},
                             {"oxaQuiz_PointValue", "4"}};
        fields.insert(fields.end(), more_i.begin(), more_i.end());
        return Press(button_i, fields);
    }
    // "number|question" of the quiz's questions in number order.
    std::vector<std::string> Drawn()
    {
        // The %g format writes whole numbers without decimals, so a number held as 1.0 reads "1".
        return Query("SELECT printf('%g', QuestionNumber) || '|' || Question FROM __OXADB__Quiz_Storage__ "
                     "WHERE QuizName = 'Final' "
                     "AND DefinitionRecord = 0 ORDER BY QuestionNumber");
    }
    // Gives a fixed text unless exactly one definition row exists, so a quiz with a lost or
    // doubled definition cannot pass the comparison of two differing tokens.
    std::string Token()
    {
        const std::vector<std::string> tokens =
            Query("SELECT QuestionID FROM __OXADB__Quiz_Storage__ WHERE QuizName = 'Final' AND DefinitionRecord = 1");
        return tokens.size() == 1 ? tokens[0] : "not one definition";
    }
};

// A number whose position is already taken is passed over. In the first case 7 modulo 5 is 2, so
// g3; the second 7 is skipped, 3 gives g4, 12 is 2 again and skipped, and 0 gives g1. From then on
// 0 repeats, and the free g2 and a5 fill the last places.
TEST_F(QuizDrawsTest, ThePositionIsTheNumberModuloTheMatchesWithoutRepeats)
{
    const struct
    {
        const char* name;
        QuizFields criteria;
        const char* count;
        const char* numbers;
        std::vector<std::string> drawn;
    } cases[] = {
        {"every question, any order", {}, "5", "7,7,3,12,0", {"1|g3", "2|g4", "3|g1", "4|g2", "5|a5"}},
        {"one category", {{"oxaQuiz_Category", "Geo"}}, "2", "6,5", {"1|g3", "2|g2"}},
        {"a difficulty range", {{"oxaQuiz_MinimumDifficulty", "2"}, {"oxaQuiz_MaximumDifficulty", "3"}}, "2", "1,1,0",
         {"1|g3", "2|g2"}},
        {"maximum Ignore", {{"oxaQuiz_MinimumDifficulty", "4"}, {"oxaQuiz_MaximumDifficulty", ""}}, "2", "0,1",
         {"1|g4", "2|a5"}},
        {"a count of 0 draws one", {}, "0", "2", {"1|g3"}},
        {"a number that keeps repeating", {}, "3", "4", {"1|a5", "2|g1", "3|g2"}},
    };
    // The cases share one quiz. Each "Generate" discards the previous questions, which is why the
    // numbering starts at 1 every time.
    for (const auto& c : cases) {
        Draws(c.numbers);
        Draw(kGenerate, c.count, c.criteria);
        EXPECT_EQ(c.drawn, Drawn()) << c.name;
    }
}

TEST_F(QuizDrawsTest, DrawnQuestionsAreCopiesWithThePostedPoints)
{
    Draws("0");
    Draw(kGenerate, "1", {{"oxaQuiz_Category", "Art"}});
    // Category Art has a single match, so the number drawn does not matter. The answer was posted
    // as the letter A, but for a question with one choice the copy holds the choice's text, "a5!".
    EXPECT_EQ((std::vector<std::string>{"a5|a5!|a5!|4|5|a5.png|2|0"}),
              Query("SELECT Question || '|' || AnswerList || '|' || Answer || '|' || printf('%g', PointValue) || '|' "
                    "|| Difficulty "
                    "|| '|' || ImageLocation || '|' || Type || '|' || DefinitionRecord FROM __OXADB__Quiz_Storage__ "
                    "WHERE DefinitionRecord = 0"));
    // The copy keeps the databank's QuestionID, so the two rows can be matched.
    EXPECT_EQ(Query("SELECT QuestionID FROM __OXADB__QuizQuestionDB__ WHERE Question = 'a5'"),
              Query("SELECT QuestionID FROM __OXADB__Quiz_Storage__ WHERE DefinitionRecord = 0"));
}

TEST_F(QuizDrawsTest, PopulatingNumbersOnAndGeneratingStartsAFreshQuiz)
{
    // Both presses read this list from its start: each draws g1, skips the repeated 0 and takes
    // g2. Populating therefore adds the same pair again, as numbers 3 and 4, and keeps the token.
    Draws("0,0");
    Draw(kGenerate, "2", {{"oxaQuiz_Category", "Geo"}});
    const std::string first = Token();
    Draw(kPopulate, "2", {{"oxaQuiz_Category", "Geo"}});
    // Populating may draw a question the quiz holds already.
    EXPECT_EQ((std::vector<std::string>{"1|g1", "2|g2", "3|g1", "4|g2"}), Drawn());
    EXPECT_EQ(first, Token());

    // Position 3 of all five questions is g4. It is numbered 1, not 5, because the four earlier
    // rows are gone.
    Draws("3");
    Draw(kGenerate, "1");
    EXPECT_EQ((std::vector<std::string>{"1|g4"}), Drawn());
    const std::string second = Token();
    EXPECT_NE(first, second);
    // Too few: "Generate" leaves the quiz empty, with a new token.
    const std::string list = Draw(kGenerate, "6");
    EXPECT_TRUE(Holds(list, "containing 6 questions.")) << list;
    EXPECT_TRUE(Drawn().empty());
    EXPECT_NE(second, Token());
}

} // namespace
