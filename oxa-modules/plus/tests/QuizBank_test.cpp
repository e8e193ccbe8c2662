// The question databank's administration in the module test host, posted
// as a browser posts its forms: categories, the paged question list, the
// editor's answer choices, saving and deleting.
#include "QuizTestSupport.h"

#include <regex>
#include <set>

namespace {

// Each constant is the full field name of a submit button, prefix and code together. Most are
// handed to Press as the button; kEditQuestion is also posted as an ordinary field, because the
// editor reads the button's caption to decide whether to add or remove a choice.
constexpr char kCreateCategory[] = "1oxaQuizAction=IPPGMA";
constexpr char kDeleteCategory[] = "1oxaQuizAction=J93M9B";
constexpr char kListQuestions[] = "1oxaQuizAction=JJ63C4";
constexpr char kSaveQuestion[] = "1oxaQuizAction=JT5KS2";
constexpr char kEditQuestion[] = "1oxaQuizAction=K3JASL";
constexpr char kDeleteQuestion[] = "1oxaQuizAction=KNQWKR";

// Saves and lists databank questions through the posted forms, then compares the HTML lists with
// the stored rows. Save supplies the required fields so that a test names only what it varies, and
// IdentifierOf fetches the generated identifier that later edits and deletes must post back. Lists
// read from HTML are escaped and limited to one page; Stored sees the questions of every owner.
class QuizBankTest : public QuizTest
{
protected:
    // The names of a category list, as shown.
    static std::vector<std::string> Categories(const std::string& page_i)
    {
        // Skips the hidden value and captures the text shown after it, so the result is the
        // escaped name as a reader sees it.
        return Matches(page_i, "name=\"oxaQuiz_Category\" value=\"[^\"]*\">([^<]*)</td>");
    }
    // The question texts of a question list.
    static std::vector<std::string> Listed(const std::string& page_i)
    {
        // The notifier field directly before the text marks a row of the question list, and the
        // editor gets the same field when a row is opened.
        return Matches(page_i, "name=\"oxaQuiz_SearchNotifier\" value=\"true\">([^<]*)</td>");
    }
    // Returns one element for each answer box, with "" for an empty box, so the size counts the
    // boxes and not the filled choices.
    static std::vector<std::string> Choices(const std::string& page_i)
    {
        return Matches(page_i,
                       "<textarea name=\"oxaQuiz_AnswerChoice[A-Z]\" rows=\"1\" cols=\"50\">([^<]*)</textarea>");
    }
    // Posts a complete question with answer "A" and difficulty 3, but neither choices nor an
    // answer count. A test that adds nothing therefore stores an empty answer list. Returns the
    // page that the save answers with.
    std::string Save(const std::string& category_i, const std::string& question_i, QuizFields more_i = {},
                     const std::string& tag_i = "<oxaQuiz mode=\"admin\">")
    {
        QuizFields fields = {{"oxaQuiz_Category", category_i},
                             {"oxaQuiz_Question", question_i},
                             {"oxaQuiz_Answer", "A"},
                             {"oxaQuiz_Difficulty", "3"}};
        // A field given again replaces the default.
        for (const auto& field : more_i) {
            // Overwriting in place keeps one value per field name: a given difficulty of 7.9 takes
            // the place of the 3 and is not posted beside it.
            bool replaced = false;
            for (auto& given : fields)
                if (given.first == field.first && !replaced) {
                    given.second = field.second;
                    replaced = true;
                }
            if (!replaced)
                fields.push_back(field);
        }
        return Press(kSaveQuestion, fields, tag_i);
    }
    // "category|question|answer list|answer|difficulty" of each question.
    std::vector<std::string> Stored()
    {
        // Definition records of categories are left out. The order is that of saving, so the last
        // element is the newest question.
        return Query("SELECT Category || '|' || Question || '|' || AnswerList || '|' || Answer || '|' || Difficulty "
                     "FROM __OXADB__QuizQuestionDB__ WHERE DefinitionRecord = 0 ORDER BY OXAIDFIELD");
    }
    // The text goes into the SQL literal as it is, so it must not contain a single quote. Gives ""
    // when no question has the text, and the first identifier found when several do.
    std::string IdentifierOf(const std::string& question_i)
    {
        const std::vector<std::string> found =
            Query("SELECT QuestionID FROM __OXADB__QuizQuestionDB__ WHERE Question = '" + question_i + "'");
        return found.empty() ? std::string() : found[0];
    }
};

// Only the second "math" is an exact repeat, so five of the six posted names are stored. The list
// then folds "Math" into the earlier "math" and leaves out the empty name, which makes three.
TEST_F(QuizBankTest, CategoriesAreCreatedOnceAndListedOncePerNameIgnoringLetterCase)
{
    std::string list;
    for (const char* name : {"math", "Math", "Geo's", "math", "", "<oxaStop>"})
        list = Press(kCreateCategory, {{"oxaQuiz_Category", name}});
    // In byte order of the lower-cased names; the first "math" stays.
    EXPECT_EQ((std::vector<std::string>{"&lt;oxaStop&gt;", "Geo's", "math"}), Categories(list)) << list;
    // The category name looks like a tag, so it must appear in the page only in its escaped form.
    EXPECT_FALSE(Holds(list, "<oxaStop>"));
    EXPECT_EQ((std::vector<std::string>{"math|Admin", "Math|Admin", "Geo's|Admin", "|Admin", "<oxaStop>|Admin"}),
              Query("SELECT Category || '|' || Username FROM __OXADB__QuizQuestionDB__ WHERE DefinitionRecord = 1 "
                    "ORDER BY OXAIDFIELD"));
    const std::string other =
        Press(kCreateCategory, {{"oxaQuiz_Category", "Art"}}, "<oxaQuiz mode=\"admin\" username=\"teacher2\">");
    EXPECT_EQ(std::vector<std::string>{"Art"}, Categories(other));
}

// Choices are joined with "__,__". With a count of 4 and only B and C filled, the empty A and D
// fall away and "x__,__y" is stored. An empty choice between filled ones keeps its place, so "a",
// "" and "c" give "a__,____,__c" and the answer letters after it still fit.
TEST_F(QuizBankTest, SavingJoinsTheChoicesUpToThePostedCountAndDropsEmptyOnesAtTheEnds)
{
    const struct
    {
        const char* name;
        QuizFields choices;
        const char* stored;
    } cases[] = {
        {"leading empty",
         {{"oxaQuiz_AnswerCount", "4"}, {"oxaQuiz_AnswerChoiceB", "x"}, {"oxaQuiz_AnswerChoiceC", "y"}},
         "x__,__y|A"},
        {"empty middle choice not posted",
         {{"oxaQuiz_AnswerCount", "3"}, {"oxaQuiz_AnswerChoiceA", "a"}, {"oxaQuiz_AnswerChoiceC", "c"}},
         "a__,____,__c|A"},
        {"empty middle choice posted",
         {{"oxaQuiz_AnswerCount", "3"},
          {"oxaQuiz_AnswerChoiceA", "a"},
          {"oxaQuiz_AnswerChoiceB", ""},
          {"oxaQuiz_AnswerChoiceC", "c"}},
         "a__,____,__c|A"},
        {"one filled choice", {{"oxaQuiz_AnswerCount", "4"}, {"oxaQuiz_AnswerChoiceA", "Paris"}}, "Paris|Paris"},
        {"one filled later choice", {{"oxaQuiz_AnswerCount", "4"}, {"oxaQuiz_AnswerChoiceC", "Rome"}}, "Rome|Rome"},
        {"beyond the count", {{"oxaQuiz_AnswerCount", "2"}, {"oxaQuiz_AnswerChoiceA", "a"},
                              {"oxaQuiz_AnswerChoiceB", "b"}, {"oxaQuiz_AnswerChoiceC", "c"}},
         "a__,__b|A"},
        {"no count: up to the first absent",
         {{"oxaQuiz_AnswerChoiceA", "a"}, {"oxaQuiz_AnswerChoiceB", "b"}, {"oxaQuiz_AnswerChoiceD", "d"}},
         "a__,__b|A"},
        {"no choice", {{"oxaQuiz_AnswerCount", "4"}}, "|A"},
    };
    // The case name doubles as the question text, so the newest row shows which case it belongs
    // to. When a single choice is left, its text replaces the answer letter, as in "Paris|Paris";
    // with no choice at all the posted "A" stays.
    for (const auto& c : cases) {
        Save("Geo", c.name, c.choices);
        EXPECT_EQ(std::string("Geo|") + c.name + "|" + c.stored + "|3", Stored().back()) << c.name;
    }
}

// A posted identifier turns a save into an update of that row. It must belong to the same owner
// and exist; otherwise nothing is changed and no new row is added either.
TEST_F(QuizBankTest, SavingAgainKeepsTheIdentifierAndOnlyTheOwnersQuestionChanges)
{
    Save("Geo", "Capital of France?", {{"oxaQuiz_AnswerChoiceA", "Paris"}, {"oxaQuiz_ImageLocation", "fr.png"}});
    const std::string id = IdentifierOf("Capital of France?");
    ASSERT_FALSE(id.empty());
    // The identifier may have at most 25 characters, a limit checked again below for questions
    // saved in quick succession.
    EXPECT_LE(id.size(), 25u);
    // Saved again under another category, with a difficulty cut to a whole number.
    Save("Europe", "Capital of Spain?",
         {{"oxaQuiz_QuestionID", id}, {"oxaQuiz_AnswerChoiceA", "Madrid"}, {"oxaQuiz_Difficulty", "7.9"}});
    // The difficulty is cut and not rounded, so 7.9 becomes 7. The answer reads "Madrid" because
    // it is the only choice. A single row proves that the save updated and did not insert.
    EXPECT_EQ(std::vector<std::string>{"Europe|Capital of Spain?|Madrid|Madrid|7"}, Stored());
    EXPECT_EQ(id, IdentifierOf("Capital of Spain?"));
    // Another owner, or an unknown identifier, changes nothing.
    Save("Art", "Stolen?", {{"oxaQuiz_QuestionID", id}}, "<oxaQuiz mode=\"admin\" username=\"teacher2\">");
    Save("Art", "Unknown?", {{"oxaQuiz_QuestionID", "2461000.5"}});
    EXPECT_EQ(std::vector<std::string>{"Europe|Capital of Spain?|Madrid|Madrid|7"}, Stored());
    // A missing required field saves nothing.
    Press(kSaveQuestion, {{"oxaQuiz_Category", "Geo"}, {"oxaQuiz_Question", "No answer"}, {"oxaQuiz_Difficulty", "1"}});
    // Press is used directly for this post since Save would fill in the missing answer with its
    // default.
    EXPECT_EQ(1u, Stored().size());
}

// Three saves in a row are likely to fall within one second, so an identifier built from the time
// alone would repeat. A repeat would make a delete by identifier remove more than one question.
TEST_F(QuizBankTest, QuestionsSavedInTheSameSecondAreAllKeptAndDeletedOneByOne)
{
    for (const char* question : {"one", "two", "three"})
        Save("Geo", question);
    // The query has no filter on definition records and still finds three rows: saving a question
    // under a category that was never created adds no category record.
    const std::vector<std::string> ids = Query("SELECT QuestionID FROM __OXADB__QuizQuestionDB__ ORDER BY OXAIDFIELD");
    ASSERT_EQ(3u, ids.size());
    // The set drops repeats, so a size of three means that all identifiers differ.
    EXPECT_EQ(3u, std::set<std::string>(ids.begin(), ids.end()).size());
    for (const std::string& id : ids)
        EXPECT_LE(id.size(), 25u) << id;
    // The delete answers with the category's remaining questions, in the order they were saved.
    const std::string list =
        Press(kDeleteQuestion, {{"oxaQuiz_Category", "Geo"}, {"oxaQuiz_QuestionID", IdentifierOf("two")}});
    EXPECT_EQ((std::vector<std::string>{"one", "three"}), Listed(list)) << list;
    // Another owner's delete reaches nothing.
    Press(kDeleteQuestion, {{"oxaQuiz_Category", "Geo"}, {"oxaQuiz_QuestionID", IdentifierOf("one")}},
          "<oxaQuiz mode=\"admin\" username=\"teacher2\">");
    EXPECT_EQ(2u, Stored().size());
}

// The posted count is first brought into the range 1 to 26, one box for each letter, and the
// button then moves it by one within that range. So "900" shows 26, "0" shows 1, and "x" counts as
// 1 and becomes 2 with "Add Answer". Without a count the editor shows four boxes.
TEST_F(QuizBankTest, TheEditorAddsAndRemovesAnswerChoicesWithinTheirLimits)
{
    const struct
    {
        const char* count;
        const char* button;
        size_t shown;
    } cases[] = {
        {"4", "Add Answer", 5}, {"4", "add answer", 5}, {"2", "Remove Answer", 1}, {"1", "Remove Answer", 1},
        {"26", "Add Answer", 26}, {"900", "New", 26}, {"0", "New", 1}, {"x", "Add Answer", 2}, {nullptr, "New", 4},
    };
    for (const auto& c : cases) {
        // The button goes in as a field so that its caption can vary; captions match in any letter
        // case. The text of choice A has to survive each change in the number of boxes.
        QuizFields fields = {{"oxaQuiz_Category", "Geo"}, {kEditQuestion, c.button}, {"oxaQuiz_AnswerChoiceA", "kept"}};
        if (c.count)
            fields.push_back({"oxaQuiz_AnswerCount", c.count});
        const std::string page = Press(nullptr, fields);
        const std::vector<std::string> choices = Choices(page);
        EXPECT_EQ(c.shown, choices.size()) << c.count << " " << c.button;
        // Guards the access to the first element, so a page without boxes fails the comparison and
        // the remaining cases still run.
        EXPECT_EQ("kept", choices.empty() ? "" : choices[0]);
    }
}

// The editor has two sources. With the notifier set it loads the stored question; without it, it
// shows what the form posted. The second half posts "Europe" over the stored first choice to prove
// that unsaved edits survive "Add Answer".
TEST_F(QuizBankTest, TheEditorLoadsAQuestionAndAddsAChoiceToIt)
{
    Save("Geo", "Largest?",
         {{"oxaQuiz_AnswerCount", "3"},
          {"oxaQuiz_AnswerChoiceA", "<oxaStop>"},
          {"oxaQuiz_AnswerChoiceB", "Asia"},
          {"oxaQuiz_AnswerChoiceC", "Africa"},
          {"oxaQuiz_Answer", "B"},
          {"oxaQuiz_Difficulty", "6"}});
    const std::string id = IdentifierOf("Largest?");
    const std::string loaded = Press(
        kEditQuestion, {{"oxaQuiz_Category", "Geo"}, {"oxaQuiz_QuestionID", id}, {"oxaQuiz_SearchNotifier", "true"}});
    EXPECT_EQ((std::vector<std::string>{"&lt;oxaStop&gt;", "Asia", "Africa"}), Choices(loaded)) << loaded;
    EXPECT_FALSE(Holds(loaded, "<oxaStop>"));
    // With several choices the answer stays a letter, so option B is preselected here, where a
    // single choice would have been stored as its text.
    EXPECT_TRUE(Holds(loaded, "<option value=\"B\" selected>")) << loaded;
    EXPECT_TRUE(Holds(loaded, "<option value=\"6\" selected>")) << loaded;
    // The count comes from the three stored choices. The form posts it back, and the next "Add
    // Answer" builds on it.
    EXPECT_TRUE(Holds(loaded, "name=\"oxaQuiz_AnswerCount\" value=\"3\"")) << loaded;
    // The browser posts the form back with "Add Answer".
    const std::string added = Press(nullptr, {{"oxaQuiz_Category", "Geo"},
                                              {"oxaQuiz_QuestionID", id},
                                              {"oxaQuiz_AnswerCount", "3"},
                                              {"oxaQuiz_AnswerChoiceA", "Europe"},
                                              {"oxaQuiz_AnswerChoiceB", "Asia"},
                                              {"oxaQuiz_AnswerChoiceC", "Africa"},
                                              {kEditQuestion, "Add Answer"}});
    // The fourth element is the new, empty box; the three before it come from the post, not from
    // the table.
    EXPECT_EQ((std::vector<std::string>{"Europe", "Asia", "Africa", ""}), Choices(added));
}

// Five questions at two to a page fill pages 0 to 2. A page past the end, such as 7, is empty but
// still offers the way back, and a negative number is taken as the first page.
TEST_F(QuizBankTest, TheQuestionListIsPagedByTheDisplayLimit)
{
    for (int i = 0; i < 5; ++i)
        Save("Geo", "q" + std::to_string(i));
    const std::string tag = "<oxaQuiz mode=\"admin\" displayLimit=\"2\">";
    const struct
    {
        const char* page;
        std::vector<std::string> rows;
        bool earlier, later;
    } cases[] = {
        {"0", {"q0", "q1"}, false, true},
        {"1", {"q2", "q3"}, true, true},
        {"2", {"q4"}, true, false},
        {"7", {}, true, false},
        {"-3", {"q0", "q1"}, false, true},
    };
    for (const auto& c : cases) {
        const std::string page =
            Press(kListQuestions, {{"oxaQuiz_Category", "Geo"}, {"oxaQuiz_PageNumber", c.page}}, tag);
        EXPECT_EQ(c.rows, Listed(page)) << c.page;
        EXPECT_EQ(c.earlier, Holds(page, "value=\"&lt;&lt;\"")) << c.page;
        EXPECT_EQ(c.later, Holds(page, "value=\"&gt;&gt;\"")) << c.page;
    }
}

// One question more than the cap is saved. Asking for 80 rows must give 50 and a forward arrow for
// the last one. No page number is posted, which means the first page.
TEST_F(QuizBankTest, APageHoldsAtMostFiftyQuestions)
{
    for (int i = 0; i < 51; ++i)
        Save("Geo", "q" + std::to_string(i));
    const std::string page =
        Press(kListQuestions, {{"oxaQuiz_Category", "Geo"}}, "<oxaQuiz mode=\"admin\" displayLimit=\"80\">");
    EXPECT_EQ(50u, Listed(page).size());
    EXPECT_TRUE(Holds(page, "value=\"&gt;&gt;\""));
}

// Categories are compared by their exact bytes when questions are listed or deleted: the quote,
// the "*" and the letter case in these names must not reach a neighbour. The list of category
// names alone folds letter case.
TEST_F(QuizBankTest, ACategoryListsAndDeletesOnlyItsOwnQuestions)
{
    for (const char* category : {"Geo's", "Geo", "Ge*", "geo's"})
        Press(kCreateCategory, {{"oxaQuiz_Category", category}});
    Save("Geo's", "quoted");
    Save("Geo", "plain");
    Save("Ge*", "starred");
    Save("geo's", "lower");
    Save("Geo's", "other owner's", {}, "<oxaQuiz mode=\"admin\" username=\"teacher2\">");
    const struct
    {
        const char* category;
        std::vector<std::string> rows;
    } cases[] = {{"Geo's", {"quoted"}}, {"Ge*", {"starred"}}, {"Geo", {"plain"}}};
    for (const auto& c : cases)
        EXPECT_EQ(c.rows, Listed(Press(kListQuestions, {{"oxaQuiz_Category", c.category}}))) << c.category;

    const std::string list = Press(kDeleteCategory, {{"oxaQuiz_Category", "Ge*"}});
    // "geo's" still exists here but is hidden behind "Geo's", which was created first.
    EXPECT_EQ((std::vector<std::string>{"Geo", "Geo's"}), Categories(list)) << list;
    Press(kDeleteCategory, {{"oxaQuiz_Category", "Geo's"}});
    // Deleting "Geo's" removes only "quoted". The question under "geo's" and teacher2's question
    // under the same name stay. The answer lists are empty because Save posted no choices.
    EXPECT_EQ((std::vector<std::string>{"Geo|plain||A|3", "geo's|lower||A|3", "Geo's|other owner's||A|3"}), Stored());
}

} // namespace
