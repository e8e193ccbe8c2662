// The custom quiz administration: the quiz list (one row per name ignoring
// letter case, the first found), creating and deleting a quiz with its
// questions, and the paged question list of one quiz with adding, changing
// and deleting questions. A question is its number, the name of the quiz
// form's field that carries the answer, the expected answer and its points.
//
// Numbers (question numbers, points) are read whole as decimals and written
// back from the number; a quiz name or field name longer than its stored
// 25 bytes changes nothing, since the stored text would no longer match it.
// What is stored or posted reaches the page as text only.
#include "Quiz.h"
#include "QuizBank.h"

#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Draws the custom quiz administration's pages and carries out what their buttons post. The page
// functions return HTML, and the changing ones return a status, where success also covers input
// that was refused and left everything as it was. A posted question goes through
// ReadPostedQuestion, then FindQuestion, and WriteQuestion fills the current record before it is
// added or updated. Deletions collect record ids with FindRecords first and delete afterwards. All
// of them work on the one storage table, whose search results and current record are shared state,
// so no other search may come between finding a record and writing it.
const char kQuizName[] = "oxaQuiz_QuizName";
const char kPageNumber[] = "oxaQuiz_PageNumber";
const char kQuestionNumber[] = "oxaQuiz_QuestionNumber";
const char kPostArgumentName[] = "oxaQuiz_PostArgumentName";
const char kAnswer[] = "oxaQuiz_Answer";
const char kPointValue[] = "oxaQuiz_PointValue";
// Not a posted field but a page variable: the question list sets it at its very end, and the
// oxaGet tag in the list's add form reads it.
const char kNextQuestionNumber[] = "oxaQuiz_NextQuestionNumber";

// Each code is handed to Quiz_AdminButton as the action its button asks for, so two actions must
// not share a value.
constexpr OXAUInt32 kListQuizzes = OXA_FCC("Kite");
constexpr OXAUInt32 kCreateQuiz = OXA_FCC("Luck");
constexpr OXAUInt32 kConfirmQuizDeletion = OXA_FCC("Mint");
constexpr OXAUInt32 kDeleteQuiz = OXA_FCC("Nuts");
constexpr OXAUInt32 kListQuestions = OXA_FCC("Orko");
constexpr OXAUInt32 kCreateQuestion = OXA_FCC("Pure");
constexpr OXAUInt32 kUpdateQuestion = OXA_FCC("Quit");
constexpr OXAUInt32 kConfirmQuestionDeletion = OXA_FCC("Rank");
constexpr OXAUInt32 kDeleteQuestion = OXA_FCC("Sack");
constexpr OXAUInt32 kActionMain = OXA_FCC("Able");

// Must agree with the text length in the storage layout: the descriptors of QuizName and
// QuestionID end in 0x19, which is 25.
constexpr OXAUInt32 kStoredTextLength = 25;
constexpr int kDefaultPageSize = 10;
constexpr int kLargestPageSize = 50;
// Far beyond any number of questions; keeps the rows to skip in range.
constexpr long long kLastPage = 1000000;

// Starts with AND because Quiz_SearchQuiz appends it directly behind its own conditions. The value
// is written from the parsed number, so the posted characters themselves do not get into the
// search text.
OXAString NumberCondition(const OXANumber& number_i)
{
    OXAString more(" AND ");
    more << kQuizField_QuestionNumber << "='" << number_i.GetStringRepresentation() << "'";
    return more;
}

// The records of the quiz (or of its one question) whose name and owner are
// exactly the ones asked for, by OXAIDFIELD. A failed search answers its
// status.
OXAAPI_Status FindRecords(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& quizName_i,
                          const OXAString& username_i, const OXAString& more_i, std::vector<OXAUInt32>& records_o)
{
    // The literal reading marks the name and owner and has stars in them taken as plain
    // characters. A status other than zero is a failure and leaves records_o as it was.
    if (const OXAAPI_Status status =
            Quiz_SearchQuiz(info_i, id_i, quizName_i, username_i, kQuizType_Custom, more_i, kQuizSearchLiteral))
        return status;
    // The search may match more loosely than the exact comparison, so every hit is compared again
    // before its id is kept. Ids are appended to records_o, which the callers pass in empty.
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, id_i))
        if (Quiz_IsRecordOf(info_i, id_i, quizName_i, username_i))
            records_o.push_back(OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kQuizField_OXAID));
    // The ids are copied by now, so the results can go before the caller starts to delete.
    OXAGlueDBClearSearchResults(info_i, id_i);
    return kOXAStatusSuccess;
}

// What a question's add or update posts; false when something is missing
// or is no value the storage keeps as it is.
struct PostedQuestion
{
    // The argument name is the form field's name and is stored in the QuestionID field, not under
    // a name of its own.
    OXAString quizName, argumentName, answer;
    OXANumber number, points;
};

// The output may be partly filled when this returns false, so callers must not use it then. All
// five values have to be posted, even though the points may be empty.
bool ReadPostedQuestion(OXAModuleInfo* info_i, PostedQuestion& question_o)
{
    // Both are taken as text first, since only Quiz_ReadDecimal decides whether they are numbers.
    OXAString number, points;
    if (!Quiz_IsPosted(info_i, kQuizName, question_o.quizName) || !Quiz_IsPosted(info_i, kQuestionNumber, number) ||
        !Quiz_IsPosted(info_i, kPostArgumentName, question_o.argumentName) ||
        !Quiz_IsPosted(info_i, kAnswer, question_o.answer) || !Quiz_IsPosted(info_i, kPointValue, points))
        return false;
    // An empty points field counts as 0. Without this step Quiz_ReadDecimal would refuse the text
    // for having no digits, and the whole question with it. An empty question number gets no such
    // default and is refused.
    if (points.IsEmpty())
        points = "0";
    // Quiz_ReadDecimal takes an optional minus, one to nine digits and, after a point, one to nine
    // more: 2.5 and -3 pass, while .5, 2. and 1e3 do not. The answer has no length check because
    // it goes into a long text field.
    return question_o.quizName.GetLength() <= kStoredTextLength &&
           question_o.argumentName.GetLength() <= kStoredTextLength && Quiz_ReadDecimal(number, question_o.number) &&
           Quiz_ReadDecimal(points, question_o.points);
}

// Writes the question's eight values into the current record; the first
// failing write's status.
OXAAPI_Status WriteQuestion(OXAModuleInfo* info_i, OXAUInt32 id_i, const PostedQuestion& question_i,
                            const OXAString& username_i)
{
    // The caller must have made a record current, either a new one or the one FindQuestion stopped
    // at. Nothing is stored until the caller adds or updates that record. Each later write runs
    // only while status is still zero, so the first failure is the one returned.
    OXAAPI_Status status = OXAGlueDBSetTextFieldValue(info_i, id_i, kQuizField_QuizName, question_i.quizName);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kQuizField_Username, username_i);
    if (!status)
        status = OXAGlueDBSetNumberFieldValue(info_i, id_i, kQuizField_QuestionNumber, question_i.number);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kQuizField_QuestionID, question_i.argumentName);
    if (!status)
        status = OXAGlueDBSetLongTextFieldValue(info_i, id_i, kQuizField_Answer, question_i.answer);
    if (!status)
        status = OXAGlueDBSetNumberFieldValue(info_i, id_i, kQuizField_PointValue, question_i.points);
    // Marks the record as a question. The question list searches for this field being 0, which
    // keeps the quiz's own definition record out of the rows.
    if (!status)
        status = OXAGlueDBSetBooleanFieldValue(info_i, id_i, kQuizField_DefinitionRecord, false);
    // Every search here filters on the type, so a record without it would not be found again.
    if (!status)
        status = OXAGlueDBSetIntegerFieldValue(info_i, id_i, kQuizField_Type, static_cast<int>(kQuizType_Custom));
    return status;
}

// The question of that number is current when found.
OXAAPI_Status FindQuestion(OXAModuleInfo* info_i, OXAUInt32 id_i, const PostedQuestion& question_i,
                           const OXAString& username_i, bool& found_o)
{
    // Set before the search so that a failed search also leaves a definite answer.
    found_o = false;
    if (const OXAAPI_Status status = Quiz_SearchQuiz(info_i, id_i, question_i.quizName, username_i, kQuizType_Custom,
                                                     NumberCondition(question_i.number), kQuizSearchLiteral))
        return status;
    OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i);
    // The assignment inside the condition is intended: the walk stops at the first exact match
    // without moving on, which leaves that record current for the update. The results are not
    // cleared here for the same reason, unlike in FindRecords.
    while (moved == kOXAStatusSuccess && !(found_o = Quiz_IsRecordOf(info_i, id_i, question_i.quizName, username_i)))
        moved = OXAGlueDBMoveNextRecord(info_i, id_i);
    // Finding nothing is no failure; only found_o tells the two cases apart.
    return kOXAStatusSuccess;
}

// The target page travels as a hidden field, so each direction needs a form of its own. Pages
// count from 0.
OXAString PagingForm(const OXAString& quizName_i, long long page_i, const char* label_i)
{
    OXAString form(kQuizAdminFormStart);
    form << OXAModuleHiddenField(kQuizName, quizName_i) << OXAModuleHiddenField(kPageNumber, Quiz_Decimal(page_i))
         << Quiz_AdminButton(kListQuestions, label_i) << "</form>";
    return form;
}

} // namespace

// Quiz names come from a map, so the rows appear in the order of its keys and not in the order of
// the records.
OXAString Quiz_RunAdmin_ListCustomQuizzes(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.storage;
    const OXAString username = Quiz_GetUsername(info_i);
    OXAString html = Quiz_AdminQuizListStart("Custom Quiz Name", kCreateQuiz);
    const std::map<std::string, OXAString> quizzes =
        Quiz_AdminQuizNames(info_i, id, username, static_cast<OXASInt32>(kQuizType_Custom));
    OXAUInt32 row = 0;
    for (const auto& quiz : quizzes) {
        const char* colour = Quiz_AdminRowColour(row++);
        // Each row is a separate form whose hidden field holds the quiz name as it was found. Edit
        // and Delete both post that name, and the later searches compare it exactly.
        html << "\r\n<tr>" << kQuizAdminFormStart << "<td bgcolor=\"" << colour << "\">" << OXAModuleSafeText(quiz.second)
             << OXAModuleHiddenField(kQuizName, quiz.second) << "</td><td bgcolor=\"" << colour
             << "\"><table><tr><td>" << Quiz_AdminButton(kListQuestions, "Edit") << "</td><td>"
             << Quiz_AdminButton(kConfirmQuizDeletion, "Delete") << "</td></tr></table></td></form></tr>";
    }
    html << Quiz_AdminPageEnd();
    return html;
}

// Adds only the definition record, so a quiz can exist before it has questions.
OXAAPI_Status Quiz_RunAdmin_CreateCustomQuiz(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.storage;
    OXAString quizName;
    if (!Quiz_IsPosted(info_i, kQuizName, quizName) || quizName.GetLength() > kStoredTextLength)
        return kOXAStatusSuccess;
    const OXAString username = Quiz_GetUsername(info_i);
    std::vector<OXAUInt32> records;
    if (const OXAAPI_Status status = FindRecords(info_i, id, quizName, username, OXAString(), records))
        return status;
    // The search had no extra condition, so a definition record or a question of that name and
    // owner is enough to count the quiz as existing.
    if (!records.empty())
        return kOXAStatusSuccess;
    return Quiz_AddDefinitionRecord(info_i, id, quizName, username, kQuizType_Custom);
}

// Deletes nothing itself; it only passes on the action that deletes and the one that leads back to
// the quiz list.
OXAString Quiz_RunAdmin_ConfirmCustomQuizDeletion(OXAModuleInfo* info_i, QuizTables&)
{
    return Quiz_AdminConfirmQuizDeletion(info_i, kDeleteQuiz, kListQuizzes);
}

// Removes the definition record together with all questions, since the empty extra condition lets
// every custom record of this name and owner through.
OXAAPI_Status Quiz_RunAdmin_DeleteCustomQuiz(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString quizName;
    if (!Quiz_IsPosted(info_i, kQuizName, quizName))
        return kOXAStatusSuccess;
    std::vector<OXAUInt32> records;
    if (const OXAAPI_Status status =
            FindRecords(info_i, tables_i.storage, quizName, Quiz_GetUsername(info_i), OXAString(), records))
        return status;
    // Works from the collected ids, because deleting while walking the search results would change
    // what is being walked.
    for (const OXAUInt32 record : records)
        OXAGlueDBDeleteRecord(info_i, tables_i.storage, record);
    return kOXAStatusSuccess;
}

// Without a posted quiz name there is nothing to list, so the quiz list is shown instead. The page
// is built in one pass over all the quiz's questions, which also yields the number proposed for
// the next one.
OXAString Quiz_RunAdmin_ListCustomQuizQuestions(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.storage;
    OXAString quizName;
    if (!Quiz_IsPosted(info_i, kQuizName, quizName))
        return Quiz_RunAdmin_ListCustomQuizzes(info_i, tables_i);
    const OXAString username = Quiz_GetUsername(info_i);
    // The text is kept beside the parsed page because the row forms post it back unchanged, while
    // only the bounded number is used for counting.
    const OXAString pageText = Quiz_Posted(info_i, kPageNumber, "0");
    const long long page = OXAModuleAdministrationPageNumber(pageText, kLastPage);
    const int size = OXAModuleAdministrationPageSize(info_i, kDefaultPageSize, kLargestPageSize);
    // Page 2 with 10 rows skips 20 questions and starts at the 21st. The product is computed as
    // long long because page is one.
    const long long skip = size * page;

    OXAString html = Quiz_AdminPageStart();
    // The question number's default value is an oxaGet tag and not a number: the proposal is known
    // only after the walk below, and the tag is resolved once the page variable has been set.
    html << "\r\n<tr>" << kQuizAdminHeaderCell << "><b>Question #</b></td>" << kQuizAdminHeaderCell << "><b>Post Argument Name</b></td>"
         << kQuizAdminHeaderCell << "><b>Answer</b></td>" << kQuizAdminHeaderCell << "><b>Points</b></td>" << kQuizAdminHeaderCell
         << "><font color=\"#ffffff\"><b>" << OXAModuleSafeText(quizName) << "</b></font></td></tr>"
         << "\r\n<tr>" << kQuizAdminFormStart << "<td>" << OXAModuleHiddenField(kQuizName, quizName)
         << OXAModuleHiddenField(kPageNumber, pageText) << "<input type=\"text\" name=\"" << kQuestionNumber
         << "\" value={oxaGet name=\"" << kNextQuestionNumber
         << "\" defaultValue=\"1\"} size=\"2\" maxlength=\"4\"></td><td>"
         << Quiz_AdminTextInput(kPostArgumentName, OXAString(), 10, 25) << "</td><td>"
         << Quiz_AdminTextInput(kAnswer, OXAString(), 10, 25) << "</td><td>"
         << Quiz_AdminTextInput(kPointValue, OXAString(), 2, 3) << "</td><td>"
         << Quiz_AdminButton(kCreateQuestion, "Add") << "&nbsp;" << Quiz_AdminButton(kListQuizzes, "Back")
         << "</td></form></tr>";

    bool hasNext = false;
    bool foundAny = false;
    OXANumber last;
    OXAString more(" AND ");
    // ORDER BY has to come last, as this text ends the whole search. The ascending order is also
    // what makes the last record the highest number.
    more << kQuizField_DefinitionRecord << "='0' ORDER BY " << kQuizField_QuestionNumber;
    // A failed search is not reported: the page then shows the add form with no rows and proposes
    // 1.
    if (Quiz_SearchQuiz(info_i, id, quizName, username, kQuizType_Custom, more) == kOXAStatusSuccess) {
        // seen counts the quiz's questions on all pages, shown only the rows put out on this one.
        long long seen = 0;
        OXAUInt32 shown = 0;
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id); moved == kOXAStatusSuccess;
             moved = OXAGlueDBMoveNextRecord(info_i, id)) {
            // Comes before any counting, so that records of other quizzes or owners do not shift
            // the pages.
            if (!Quiz_IsRecordOf(info_i, id, quizName, username))
                continue;
            // Ordered by number: the last one seen is the highest.
            foundAny = true;
            last = OXAGlueDBGetNumberFieldValue(info_i, id, kQuizField_QuestionNumber);
            if (seen++ < skip)
                continue;
            // The page is full and there is a further question, so a next page exists. The loop
            // goes on instead of stopping because last must still reach the highest number.
            if (shown == static_cast<OXAUInt32>(size)) {
                hasNext = true;
                continue;
            }
            const OXAString number = last.GetStringRepresentation();
            const char* colour = Quiz_AdminRowColour(shown++);
            // The number is shown as text and posted from a hidden field, since the update finds
            // its record by it. Giving a question another number therefore takes a deletion and a
            // new question.
            html << "\r\n<tr>" << kQuizAdminFormStart << "<td bgcolor=\"" << colour << "\">"
                 << OXAModuleHiddenField(kQuizName, quizName) << OXAModuleHiddenField(kPageNumber, pageText)
                 << OXAModuleHiddenField(kQuestionNumber, number) << OXAModuleSafeText(number)
                 << "</td><td bgcolor=\"" << colour << "\">"
                 << Quiz_AdminTextInput(kPostArgumentName,
                                        OXAGlueDBGetTextFieldValue(info_i, id, kQuizField_QuestionID), 10, 25)
                 << "</td><td bgcolor=\"" << colour << "\">"
                 << Quiz_AdminTextInput(kAnswer, OXAGlueDBGetLongTextFieldValue(info_i, id, kQuizField_Answer), 10,
                                        25)
                 << "</td><td bgcolor=\"" << colour << "\">"
                 << Quiz_AdminTextInput(
                        kPointValue,
                        OXAGlueDBGetNumberFieldValue(info_i, id, kQuizField_PointValue).GetStringRepresentation(), 2,
                        3)
                 << "</td><td bgcolor=\"" << colour << "\">" << Quiz_AdminButton(kUpdateQuestion, "Update")
                 << "&nbsp;" << Quiz_AdminButton(kConfirmQuestionDeletion, "Delete") << "</td></form></tr>";
        }
    }
    // A page beyond the end has no rows but still gets the way back: with 12 questions, 10 to a
    // page, page 5 skips 50 and shows only the back button.
    if (page > 0 || hasNext) {
        html << "\r\n<tr><td colspan=\"5\" align=\"center\"><table><tr>";
        if (page > 0)
            html << "<td>" << PagingForm(quizName, page - 1, "<<") << "</td>";
        if (hasNext)
            html << "<td>" << PagingForm(quizName, page + 1, ">>") << "</td>";
        html << "</tr></table></td></tr>";
    }
    html << Quiz_AdminPageEnd();

    OXAString proposal("1");
    if (foundAny) {
        // The step follows the style of the highest number: after 7 the proposal is 8, while after
        // 2.3, whose text has a point, it is 2.4.
        const bool hasFraction = last.GetStringRepresentation().Contains('.');
        OXANumber next(38, 4, hasFraction ? "0.1" : "1");
        next += last;
        proposal = next.GetStringRepresentation();
    }
    // Set for an empty quiz as well, so the tag does not pick up a value left from before.
    OXAGlueSetPageVariable(info_i, kNextQuestionNumber, proposal);
    return html;
}

OXAAPI_Status Quiz_RunAdmin_CreateCustomQuizQuestion(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.storage;
    PostedQuestion question;
    if (!ReadPostedQuestion(info_i, question))
        return kOXAStatusSuccess;
    const OXAString username = Quiz_GetUsername(info_i);
    bool found = false;
    if (const OXAAPI_Status status = FindQuestion(info_i, id, question, username, found))
        return status;
    // A number already in use is left alone; adding never overwrites a question.
    if (found)
        return kOXAStatusSuccess;
    // The new record is made only after the search for duplicates, and it is added only when all
    // the writes succeeded, so a half-filled question is not stored.
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id);
    if (!status)
        status = WriteQuestion(info_i, id, question, username);
    if (!status)
        status = OXAGlueDBAddRecord(info_i, id);
    return status;
}

// Changes the argument name, answer and points. The quiz name, owner and number are written too,
// but with the same values the record was found by.
OXAAPI_Status Quiz_RunAdmin_UpdateCustomQuizQuestion(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.storage;
    PostedQuestion question;
    if (!ReadPostedQuestion(info_i, question))
        return kOXAStatusSuccess;
    const OXAString username = Quiz_GetUsername(info_i);
    bool found = false;
    if (const OXAAPI_Status status = FindQuestion(info_i, id, question, username, found))
        return status;
    if (!found)
        return kOXAStatusSuccess;
    // Writes into the record FindQuestion left current, so nothing that searches or moves may be
    // put between the two calls.
    OXAAPI_Status status = WriteQuestion(info_i, id, question, username);
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, id);
    return status;
}

// Shows the posted number as it came without checking it; the deletion parses it again. Yes and No
// sit in one form, so both post the same quiz, number and page.
OXAString Quiz_RunAdmin_ConfirmCustomQuizQuestionDeletion(OXAModuleInfo* info_i, QuizTables&)
{
    const OXAString quizName = Quiz_Posted(info_i, kQuizName);
    const OXAString number = Quiz_Posted(info_i, kQuestionNumber);
    const OXAString page = Quiz_Posted(info_i, kPageNumber, "0");
    OXAString html = Quiz_AdminPageStart();
    html << "\r\n<tr><td colspan=\"2\" align=\"center\">Are you sure you want to delete question number "
         << OXAModuleSafeText(number) << " of the &quot;" << OXAModuleSafeText(quizName) << "&quot; quiz?</td></tr>"
         << "\r\n<tr>" << kQuizAdminFormStart << "<td width=\"50%\" align=\"center\">"
         << Quiz_AdminButton(kDeleteQuestion, "Yes") << "</td><td width=\"50%\" align=\"center\">"
         << Quiz_AdminButton(kListQuestions, "No") << OXAModuleHiddenField(kQuizName, quizName)
         << OXAModuleHiddenField(kQuestionNumber, number) << OXAModuleHiddenField(kPageNumber, page)
         << "</td></form></tr>" << Quiz_AdminPageEnd();
    return html;
}

// Needs only the quiz name and a valid number, so no other field of the question has to be posted.
OXAAPI_Status Quiz_RunAdmin_DeleteCustomQuizQuestion(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString quizName, numberText;
    OXANumber number;
    if (!Quiz_IsPosted(info_i, kQuizName, quizName) || !Quiz_IsPosted(info_i, kQuestionNumber, numberText) ||
        !Quiz_ReadDecimal(numberText, number))
        return kOXAStatusSuccess;
    std::vector<OXAUInt32> records;
    // Collects every record with this number, so duplicates go together, whereas an update changes
    // only the first match.
    if (const OXAAPI_Status status = FindRecords(info_i, tables_i.storage, quizName, Quiz_GetUsername(info_i),
                                                 NumberCondition(number), records))
        return status;
    for (const OXAUInt32 record : records)
        OXAGlueDBDeleteRecord(info_i, tables_i.storage, record);
    return kOXAStatusSuccess;
}
