// Composite quizzes: the list (one row per name ignoring letter case, the
// first found), creating a quiz with its token, deleting it with its
// questions, the generation options, and the draw that fills a quiz with
// questions of the databank chosen at random by category and difficulty.
//
// A draw reads the matching questions first and picks among them, so it
// never moves a cursor that can fail; it ends for every input: no match,
// or fewer matches than asked for, gives the shortage message and writes
// nothing.
#include "QuizBank.h"

#include "OXAInertText.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"
#include "OXARandomNumber.h"
#include "OXAStringUtility.h"

#include <cmath>
#include <set>
#include <vector>

namespace {

// The first six names are form fields, read back with Quiz_IsPosted or Quiz_Posted. kErrorMessage
// is a page variable instead: a draw that finds too few questions sets it, and the quiz list shows
// it under its rows.
const char kQuizName[] = "oxaQuiz_QuizName";
const char kQuestionCount[] = "oxaQuiz_QuestionCount";
const char kPointValue[] = "oxaQuiz_PointValue";
const char kCategory[] = "oxaQuiz_Category";
const char kMinimumDifficulty[] = "oxaQuiz_MinimumDifficulty";
const char kMaximumDifficulty[] = "oxaQuiz_MaximumDifficulty";
const char kErrorMessage[] = "oxaQuiz_ErrorMessage";

constexpr OXAUInt32 kActionMain = OXA_FCC("Able");
constexpr OXAUInt32 kListQuizzes = OXA_FCC("Toto");
constexpr OXAUInt32 kCreateQuiz = OXA_FCC("Unit");
constexpr OXAUInt32 kConfirmQuizDeletion = OXA_FCC("Vase");
constexpr OXAUInt32 kDeleteQuiz = OXA_FCC("Wood");
constexpr OXAUInt32 kGenerationOptions = OXA_FCC("July");
constexpr OXAUInt32 kGenerate = OXA_FCC("Xena");
constexpr OXAUInt32 kPopulate = OXA_FCC("Kink");
constexpr OXAUInt32 kListQuestions = OXA_FCC("Zero");
constexpr OXAUInt32 kPrintOptions = OXA_FCC("Iron");

// Longest quiz name that creating and generating accept: 25 characters pass, and 26 end the
// request with nothing written. Deleting does not check the length.
constexpr OXAUInt32 kStoredTextLength = 25;
// Draws that may land on drawn positions before the next free one is taken.
constexpr OXAUInt32 kMostRedraws = 16;

// A posted number cut to a whole one within 0 to 2^32 - 1.
OXAUInt32 Whole(const OXAString& text_i)
{
    // Cutting is towards zero, so "7.9" gives 7. A value outside the range gives 0 rather than the
    // nearest limit: -3 and 4294967296 both become 0. The test comes before the cast because
    // converting an out-of-range double to an unsigned integer is undefined; NaN fails the test
    // too and gives 0.
    const double value = std::trunc(OXAStringUtility::GetNumericalRepresentation(text_i));
    return value >= 0 && value < 4294967296.0 ? static_cast<OXAUInt32>(value) : 0;
}

// The records of the quiz by OXAIDFIELD; the search's status.
OXAAPI_Status FindQuizRecords(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& quizName_i,
                              const OXAString& username_i, std::vector<OXAUInt32>& records_o)
{
    // A status other than zero is an error and goes straight back, with records_o untouched. The
    // empty extra condition leaves the search open to the quiz's definition record as well as its
    // question copies.
    if (const OXAAPI_Status status = Quiz_SearchQuiz(info_i, id_i, quizName_i, username_i, kQuizType_Composite,
                                                     OXAString(), kQuizSearchLiteral))
        return status;
    // Each row found is checked again against the name and user before its ID is kept. IDs are
    // appended, so the caller passes an empty vector; an empty one afterwards means the quiz has
    // no records.
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, id_i))
        if (Quiz_IsRecordOf(info_i, id_i, quizName_i, username_i))
            records_o.push_back(OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kQuizField_OXAID));
    // The results are released before returning, so the caller creates or deletes records by ID
    // with no search of this function still open.
    OXAGlueDBClearSearchResults(info_i, id_i);
    return kOXAStatusSuccess;
}

// A databank question, as a quiz copies it.
struct BankQuestion
{
    // Held in memory so that a draw can pick by index after the databank search has been cleared.
    OXAString questionID, question, answerList, answer, imageLocation;
    OXASInt32 difficulty = 0;
};

OXAString DifficultySelect(const char* name_i)
{
    OXAString html("<select name=\"");
    // name_i goes into the markup unchanged, so it has to be a plain field name; the callers pass
    // constants from the top of the file. "Ignore" posts an empty value.
    html << name_i << "\"><option value=\"\">Ignore</option>";
    // The levels offered run from 1 to 10. The draw's default limits, 0 and 11, lie just outside
    // them and so leave no level out.
    for (OXASInt32 level = 1; level <= 10; ++level) {
        const OXAString text = OXAStringUtility::GetStringRepresentation(level);
        html << "<option value=\"" << text << "\">" << text << "</option>";
    }
    html << "</select>";
    return html;
}

OXAString OptionRow(const char* label_i, const OXAString& input_i)
{
    // Both arguments are inserted as markup, not as text: labels carry &nbsp; and input_i is a
    // finished control. Text from users must be escaped before it gets here. The second table row
    // is only a spacer.
    OXAString html("\r\n<tr><td align=\"right\">");
    html << label_i << "</td><td align=\"left\">" << input_i << "</td></tr>\r\n<tr><td colspan=\"2\">&nbsp;</td></tr>";
    return html;
}

} // namespace

// Builds the whole list page. The generation options page also falls back on it when no quiz name
// was posted.
OXAString Quiz_RunAdmin_ListCompositeQuizzes(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.storage;
    const OXAString username = Quiz_GetUsername(info_i);
    OXAString html = Quiz_AdminQuizListStart("Composite Quiz Name", kCreateQuiz);
    // The map decides the row order, which follows its keys, while the mapped value is the name as
    // shown and posted back.
    const std::map<std::string, OXAString> quizzes =
        Quiz_AdminQuizNames(info_i, id, username, static_cast<OXASInt32>(kQuizType_Composite));
    OXAUInt32 row = 0;
    for (const auto& quiz : quizzes) {
        const char* colour = Quiz_AdminRowColour(row++);
        // Every row is a form of its own with the quiz name in a hidden field, so whichever of the
        // four buttons is pressed, the request carries the name of that row.
        html << "\r\n<tr>" << kQuizAdminFormStart << "<td bgcolor=\"" << colour << "\">" << OXAModuleSafeText(quiz.second)
             << OXAModuleHiddenField(kQuizName, quiz.second) << "</td><td bgcolor=\"" << colour << "\">"
             << Quiz_AdminButton(kListQuestions, "Edit") << "&nbsp;" << Quiz_AdminButton(kConfirmQuizDeletion, "Delete")
             << "&nbsp;" << Quiz_AdminButton(kGenerationOptions, "Generate") << "&nbsp;"
             << Quiz_AdminButton(kPrintOptions, "Print") << "</td></form></tr>";
    }
    OXAString message;
    if (OXAGlueGetPageVariable(info_i, kErrorMessage, message, OXAString()))
        html << "\r\n<tr><td colspan=\"2\"><font size=\"-1\" color=\"#ff0000\">*" << OXAModuleSafeText(message)
             << "</font></td></tr>";
    html << Quiz_AdminPageEnd();
    return html;
}

OXAAPI_Status Quiz_RunAdmin_CreateCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.storage;
    OXAString quizName;
    // A missing or overlong name ends with the success status, as does a name already taken below.
    // Success here means that no database step failed, not that a quiz was created.
    if (!Quiz_IsPosted(info_i, kQuizName, quizName) || quizName.GetLength() > kStoredTextLength)
        return kOXAStatusSuccess;
    const OXAString username = Quiz_GetUsername(info_i);
    std::vector<OXAUInt32> records;
    if (const OXAAPI_Status status = FindQuizRecords(info_i, id, quizName, username, records))
        return status;
    // Any record under this name and user counts as an existing quiz, question copies included, so
    // a second definition is not added beside them.
    if (!records.empty())
        return kOXAStatusSuccess;
    return Quiz_AddDefinitionRecord(info_i, id, quizName, username, kQuizType_Composite);
}

OXAString Quiz_RunAdmin_ConfirmCompositeQuizDeletion(OXAModuleInfo* info_i, QuizTables&)
{
    return Quiz_AdminConfirmQuizDeletion(info_i, kDeleteQuiz, kListQuizzes);
}

OXAAPI_Status Quiz_RunAdmin_DeleteCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString quizName;
    if (!Quiz_IsPosted(info_i, kQuizName, quizName))
        return kOXAStatusSuccess;
    std::vector<OXAUInt32> records;
    if (const OXAAPI_Status status =
            FindQuizRecords(info_i, tables_i.storage, quizName, Quiz_GetUsername(info_i), records))
        return status;
    // The definition record and the question copies share name and user, so all of them are in the
    // list and go together. The IDs were gathered beforehand, so deleting does not disturb a
    // running search. An unknown quiz gives an empty list and success.
    for (const OXAUInt32 record : records)
        OXAGlueDBDeleteRecord(info_i, tables_i.storage, record);
    return kOXAStatusSuccess;
}

OXAString Quiz_RunAdmin_DisplayGenerationOptions(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString quizName;
    if (!Quiz_IsPosted(info_i, kQuizName, quizName))
        return Quiz_RunAdmin_ListCompositeQuizzes(info_i, tables_i);
    OXAString categories("<select name=\"");
    categories << kCategory << "\"><option value=\"\">All</option>";
    // Value and label are the same escaped text. The browser turns the escapes back, so the
    // category is posted as it was stored, which the exact comparison in the draw relies on. "All"
    // posts an empty value, which the draw takes as no category filter.
    for (const auto& category : Quiz_CollectCategories(info_i, tables_i.bank, Quiz_GetUsername(info_i)))
        categories << "<option value=\"" << OXAModuleSafeText(category.second) << "\">"
                   << OXAModuleSafeText(category.second) << "</option>";
    categories << "</select>";

    // One form serves both ways of drawing: the Generate button replaces the quiz's questions and
    // the Populate button adds to them, from the same fields.
    OXAString html = Quiz_AdminPageStart();
    html << "\r\n<tr>" << kQuizAdminHeaderCell << " colspan=\"2\"><b>&quot;" << OXAModuleSafeText(quizName)
         << "&quot; Composite Quiz</b></td></tr>"
         << "\r\n" << kQuizAdminFormStart << OXAModuleHiddenField(kQuizName, quizName)
         << OptionRow("Question Count:&nbsp;", Quiz_AdminTextInput(kQuestionCount, "20", 3, 3))
         << OptionRow("Question Point Value:&nbsp;", Quiz_AdminTextInput(kPointValue, "5", 3, 3))
         << OptionRow("Category:&nbsp;", categories)
         << OptionRow("Minimum Difficulty:&nbsp;", DifficultySelect(kMinimumDifficulty))
         << OptionRow("Maximum Difficulty:&nbsp;", DifficultySelect(kMaximumDifficulty))
         << "\r\n<tr><td colspan=\"2\"><font size=\"-1\" color=\"#ff0000\">*Note:  If you generate a quiz over an "
            "existing quiz, the existing quiz will be deleted.</font></td></tr>"
         << "\r\n<tr><td bgcolor=\"#cccccc\" colspan=\"2\">" << Quiz_AdminButton(kGenerate, "Generate") << "&nbsp;"
         << Quiz_AdminButton(kPopulate, "Populate") << "&nbsp;" << Quiz_AdminButton(kListQuizzes, "Cancel")
         << "</td></tr>\r\n</form>" << Quiz_AdminPageEnd();
    return html;
}

OXAAPI_Status Quiz_RunAdmin_GenerateCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i,
                                                  bool const& appending_i)
{
    // Stateless and safe from any thread: no lock around a draw.
    static OXARandomNumber ourRandomNumber;
    const OXAUInt32 storage = tables_i.storage;
    const OXAUInt32 bank = tables_i.bank;
    OXAString quizName, countText, pointText;
    // Name, count and point value must all be posted, or nothing happens. Category and difficulty
    // limits may be missing and then do not narrow the draw.
    if (!Quiz_IsPosted(info_i, kQuizName, quizName) || !Quiz_IsPosted(info_i, kQuestionCount, countText) ||
        !Quiz_IsPosted(info_i, kPointValue, pointText) || quizName.GetLength() > kStoredTextLength)
        return kOXAStatusSuccess;
    const OXAUInt32 wanted = Whole(countText);
    const OXAUInt32 points = Whole(pointText);
    const OXAString category = Quiz_Posted(info_i, kCategory);
    const OXAUInt32 minimum = Whole(Quiz_Posted(info_i, kMinimumDifficulty, "0"));
    OXAUInt32 maximum = Whole(Quiz_Posted(info_i, kMaximumDifficulty, "11"));
    // A maximum of 0 would shut out all the levels the form offers, so it counts as no limit. With
    // a minimum of 3 and a maximum of 0, the range becomes 3 to 11. A minimum above the maximum,
    // such as 8 and 4, matches nothing and ends in the shortage message.
    if (maximum == 0)
        maximum = 11;
    const OXAString username = Quiz_GetUsername(info_i);

    // Numbering goes on after the quiz's questions when appending.
    OXAUInt32 number = 1;
    if (appending_i) {
        std::vector<OXAUInt32> records;
        OXAString more(" AND ");
        // Only question copies are counted; the definition record has no number. A quiz holding 12
        // questions makes number 13 for the first one added.
        more << kQuizField_DefinitionRecord << "='0'";
        if (Quiz_SearchQuiz(info_i, storage, quizName, username, kQuizType_Composite, more, kQuizSearchLiteral) ==
            kOXAStatusSuccess) {
            for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, storage); moved == kOXAStatusSuccess;
                 moved = OXAGlueDBMoveNextRecord(info_i, storage))
                if (Quiz_IsRecordOf(info_i, storage, quizName, username))
                    ++number;
            OXAGlueDBClearSearchResults(info_i, storage);
        }
    }

    // The matching questions, read before drawing.
    OXAGlueDBClearSearchResults(info_i, bank);
    OXAString search = OXAModuleSearchCondition(kQuizField_Username, OXAInertText::Marked(username));
    // Both difficulty limits are inclusive, and definition records are kept out because they hold
    // no question to copy.
    search << " AND " << kQuizField_DefinitionRecord << "='0' AND " << kQuizQuestionField_Difficulty << "<='"
           << OXAStringUtility::GetStringRepresentation(maximum) << "' AND " << kQuizQuestionField_Difficulty
           << ">='" << OXAStringUtility::GetStringRepresentation(minimum) << "'";
    if (!category.IsEmpty())
        search << " AND " << OXAModuleSearchCondition(kQuizQuestionField_Category, OXAInertText::Marked(category));
    // Runs on the finished condition, so that it covers the category part added just above as well
    // as the user name.
    OXAModuleMakeRequestStarsLiteral(search);
    if (OXAGlueDBExecuteSearch(info_i, bank, search) != kOXAStatusSuccess)
        return kOXAStatusSuccess;
    std::vector<BankQuestion> matches;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, bank); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, bank)) {
        const OXASInt32 difficulty = OXAGlueDBGetIntegerFieldValue(info_i, bank, kQuizQuestionField_Difficulty);
        // The search conditions are tested again on the values read, with exact comparison of user
        // and category. Difficulty is signed and the limits are unsigned, so they are widened to
        // 64 bits: in a mixed 32-bit comparison, a difficulty of -1 would turn into 4294967295 and
        // pass any minimum.
        if (OXAGlueDBGetTextFieldValue(info_i, bank, kQuizField_Username) != username ||
            (!category.IsEmpty() &&
             OXAGlueDBGetTextFieldValue(info_i, bank, kQuizQuestionField_Category) != category) ||
            difficulty < static_cast<OXASInt64>(minimum) || difficulty > static_cast<OXASInt64>(maximum))
            continue;
        BankQuestion question;
        question.questionID = OXAGlueDBGetTextFieldValue(info_i, bank, kQuizField_QuestionID);
        question.question = OXAGlueDBGetLongTextFieldValue(info_i, bank, kQuizQuestionField_Question);
        question.answerList = OXAGlueDBGetLongTextFieldValue(info_i, bank, kQuizQuestionField_AnswerList);
        question.answer = OXAGlueDBGetLongTextFieldValue(info_i, bank, kQuizField_Answer);
        question.imageLocation = OXAGlueDBGetLongTextFieldValue(info_i, bank, kQuizQuestionField_ImageLocation);
        question.difficulty = difficulty;
        matches.push_back(question);
    }
    OXAGlueDBClearSearchResults(info_i, bank);

    // A count of 0 still draws one question, as long as one matches.
    const OXAUInt32 n = static_cast<OXAUInt32>(matches.size());
    // Zero matches need their own test: with a count of 0, n < wanted is false, and the draw would
    // then divide by zero in % n. With 12 matches for a count of 20, the message is set and the
    // function returns before any record is created.
    if (n == 0 || n < wanted) {
        OXAString message("There were not enough questions matching the given criteria to generate a quiz containing ");
        message << OXAStringUtility::GetStringRepresentation(wanted) << " questions.";
        OXAGlueSetPageVariable(info_i, kErrorMessage, message);
        return kOXAStatusSuccess;
    }
    // Positions in matches already used by this call, one for each question added. As n is at
    // least 1 and not below wanted, a free position is left at the start of every round.
    std::set<OXAUInt32> drawn;
    OXAUInt32 added = 0;
    do {
        // The cast makes the remainder unsigned, so position stays within 0 to n - 1 and is a
        // valid index.
        OXAUInt32 position = static_cast<OXAUInt32>(ourRandomNumber.GetNextNumber()) % n;
        for (OXAUInt32 redraw = 0; drawn.count(position) && redraw < kMostRedraws; ++redraw)
            position = static_cast<OXAUInt32>(ourRandomNumber.GetNextNumber()) % n;
        // Many draws on drawn positions: the next free one.
        while (drawn.count(position))
            position = (position + 1) % n;
        drawn.insert(position);
        const BankQuestion& question = matches[position];
        // From here on each step runs only while status is still zero, so the first failure skips
        // the rest, and the record is added only once all its fields are set.
        OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, storage);
        if (!status)
            status = OXAGlueDBSetTextFieldValue(info_i, storage, kQuizField_QuizName, quizName);
        if (!status)
            status = OXAGlueDBSetTextFieldValue(info_i, storage, kQuizField_Username, username);
        if (!status)
            status = OXAGlueDBSetNumberFieldValue(info_i, storage, kQuizField_QuestionNumber, OXANumber(number++));
        if (!status)
            status = OXAGlueDBSetTextFieldValue(info_i, storage, kQuizField_QuestionID, question.questionID);
        if (!status)
            status = OXAGlueDBSetLongTextFieldValue(info_i, storage, kQuizQuestionField_Question, question.question);
        if (!status)
            status =
                OXAGlueDBSetLongTextFieldValue(info_i, storage, kQuizQuestionField_AnswerList, question.answerList);
        if (!status)
            status = OXAGlueDBSetLongTextFieldValue(info_i, storage, kQuizField_Answer, question.answer);
        if (!status)
            status = OXAGlueDBSetNumberFieldValue(info_i, storage, kQuizField_PointValue, OXANumber(points));
        // Marks the copy as a question, which is what a later appending draw counts to go on with
        // the numbering.
        if (!status)
            status = OXAGlueDBSetBooleanFieldValue(info_i, storage, kQuizField_DefinitionRecord, false);
        if (!status)
            status = OXAGlueDBSetIntegerFieldValue(info_i, storage, kQuizField_Type,
                                                   static_cast<int>(kQuizType_Composite));
        if (!status)
            status = OXAGlueDBSetIntegerFieldValue(info_i, storage, kQuizQuestionField_Difficulty, question.difficulty);
        if (!status)
            status = OXAGlueDBSetLongTextFieldValue(info_i, storage, kQuizQuestionField_ImageLocation,
                                                    question.imageLocation);
        if (!status)
            status = OXAGlueDBAddRecord(info_i, storage);
        // A failed step ends the draw at once and reports its status; questions added in earlier
        // rounds stay in the quiz.
        if (status)
            return status;
        ++added;
    } while (added < wanted);
    return kOXAStatusSuccess;
}

OXAAPI_Status Quiz_RunAdmin_RegenerateCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    // The order matters. Deleting first lets the creation find the name free and add a new
    // definition record, which the draw itself does not write. Each step reads the quiz name from
    // the same posted field, and without appending the numbering starts at 1.
    Quiz_RunAdmin_DeleteCompositeQuiz(info_i, tables_i);
    Quiz_RunAdmin_CreateCompositeQuiz(info_i, tables_i);
    return Quiz_RunAdmin_GenerateCompositeQuiz(info_i, tables_i, false);
}

OXAAPI_Status Quiz_RunAdmin_PopulateCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    // Keeps the questions already there and numbers the new ones after them. No definition record
    // is added on this path, so the quiz should have been created before.
    return Quiz_RunAdmin_GenerateCompositeQuiz(info_i, tables_i, true);
}
