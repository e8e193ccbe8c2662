// The questions of one composite quiz: the paged list (its count through
// the page variable the list's <oxaGet> shows), viewing, renumbering,
// re-weighting and deleting a question, and adding copies of databank
// questions found by category. A databank question is in a quiz at most
// once; the copy keeps its identifier as that reference.
//
// Numbers (question numbers, points) are read whole as decimals; other
// text changes nothing.
#include "QuizBank.h"

#include "OXAInertText.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"

#include <vector>

namespace {

// Each name serves twice: the pages below write it as a form field and the handlers read the
// posted value back under it, so both sides must change together. The page number field pages the
// quiz's own question list and also the databank list; the second page number is only carried from
// one databank page to the next.
const char kQuizName[] = "oxaQuiz_QuizName";
const char kQuestionID[] = "oxaQuiz_QuestionID";
const char kQuestionNumber[] = "oxaQuiz_QuestionNumber";
const char kPointValue[] = "oxaQuiz_PointValue";
const char kPageNumber[] = "oxaQuiz_PageNumber";
const char kPageNumber2[] = "oxaQuiz_PageNumber2";
const char kCategory[] = "oxaQuiz_Category";
const char kResultCount[] = "oxaQuiz_ResultCount";

// The codes the pages hand to Quiz_AdminButton and Quiz_AdminPagingRow to say what a press asks
// for next.
constexpr OXAUInt32 kListQuizzes = OXA_FCC("Toto");
constexpr OXAUInt32 kListQuestions = OXA_FCC("Zero");
constexpr OXAUInt32 kViewQuestion = OXA_FCC("Bard");
constexpr OXAUInt32 kUpdateQuestion = OXA_FCC("Clip");
constexpr OXAUInt32 kConfirmQuestionDeletion = OXA_FCC("Dice");
constexpr OXAUInt32 kDeleteQuestion = OXA_FCC("Enos");
constexpr OXAUInt32 kListCategories = OXA_FCC("Funk");
constexpr OXAUInt32 kListBankQuestions = OXA_FCC("Grab");
constexpr OXAUInt32 kQuestionOptions = OXA_FCC("Huge");
constexpr OXAUInt32 kAddQuestion = OXA_FCC("Ache");

// The shared header cell text is an opening tag left unclosed so that callers can add attributes.
// This closes it at once and adds the quiz's name, made safe for the page.
OXAString QuizHeader(const OXAString& quizName_i)
{
    OXAString cell(kQuizAdminHeaderCell);
    cell << "><font color=\"#ffffff\"><b>" << OXAModuleSafeText(quizName_i) << "</b></font></td>";
    return cell;
}

// Begins with AND because it is passed to Quiz_SearchQuiz as an addition to that function's own
// conditions; it is not a complete search by itself.
OXAString QuestionCondition(const OXAString& questionID_i)
{
    OXAString more(" AND ");
    more << OXAModuleSearchCondition(kQuizField_QuestionID, OXAInertText::Marked(questionID_i));
    return more;
}

// The quiz's records holding the databank identifier (with questionsOnly_i
// never its definition record, whose identifier is the quiz's token), by
// OXAIDFIELD; the search's status.
OXAAPI_Status FindQuizQuestions(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& quizName_i,
                                const OXAString& username_i, const OXAString& questionID_i, bool questionsOnly_i,
                                std::vector<OXAUInt32>& records_o)
{
    // Success is zero, so this branch is taken only on failure. The caller's vector is then left
    // as it was.
    if (const OXAAPI_Status status = Quiz_SearchQuiz(info_i, id_i, quizName_i, username_i, kQuizType_Composite,
                                                     QuestionCondition(questionID_i), kQuizSearchLiteral))
        return status;
    // The search only narrows the candidates. Each row is compared again with the exact quiz,
    // owner and identifier before its record number is kept, so a row the database matched more
    // loosely is passed over.
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, id_i))
        if (Quiz_IsRecordOf(info_i, id_i, quizName_i, username_i) &&
            OXAGlueDBGetTextFieldValue(info_i, id_i, kQuizField_QuestionID) == questionID_i &&
            !(questionsOnly_i && OXAGlueDBGetBooleanFieldValue(info_i, id_i, kQuizField_DefinitionRecord)))
            records_o.push_back(OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kQuizField_OXAID));
    // The walk is finished before callers act on the collected record numbers, so a later create
    // or delete on this table does not run over open results.
    OXAGlueDBClearSearchResults(info_i, id_i);
    return kOXAStatusSuccess;
}

// Searches the quiz's questions in order of their numbers.
OXAAPI_Status SearchQuestions(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& quizName_i,
                              const OXAString& username_i)
{
    // The quiz's definition record is kept out here, so callers meet question records alone. The
    // ORDER BY has to stay the last part of the request; a further condition belongs before it.
    OXAString more(" AND ");
    more << kQuizField_DefinitionRecord << "='0' ORDER BY " << kQuizField_QuestionNumber;
    return Quiz_SearchQuiz(info_i, id_i, quizName_i, username_i, kQuizType_Composite, more, kQuizSearchLiteral);
}

// The owner's databank question of that identifier becomes current.
bool FindBankQuestion(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& questionID_i,
                      const OXAString& username_i)
{
    // Earlier results on the databank table are dropped first. The results of this search are left
    // open on purpose, found or not: the caller reads the fields from the current record and must
    // clear them afterwards, as both callers do.
    OXAGlueDBClearSearchResults(info_i, id_i);
    OXAString search = OXAModuleSearchCondition(kQuizField_QuestionID, OXAInertText::Marked(questionID_i));
    search << " AND " << OXAModuleSearchCondition(kQuizField_Username, OXAInertText::Marked(username_i));
    OXAModuleMakeRequestStarsLiteral(search);
    if (OXAGlueDBExecuteSearch(info_i, id_i, search) != kOXAStatusSuccess)
        return false;
    // Returning from inside the loop is what leaves the matching record current. Moving on or
    // clearing here would make the caller's field reads miss it.
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, id_i))
        if (OXAGlueDBGetTextFieldValue(info_i, id_i, kQuizField_QuestionID) == questionID_i &&
            OXAGlueDBGetTextFieldValue(info_i, id_i, kQuizField_Username) == username_i)
            return true;
    return false;
}

// Label and value go into the markup unchanged, so a caller passing stored or posted text must
// make it safe first. The value spans three columns, which fills out the four-column tables of the
// two question pages.
OXAString ValueRow(const OXAString& label_i, const OXAString& value_i)
{
    OXAString row("\r\n<tr><td>");
    row << label_i << "</td><td colspan=\"3\">" << value_i << "</td></tr>";
    return row;
}

// The rows of a question's text, answer choices, answer, difficulty and
// image location, made safe.
OXAString QuestionRows(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* imageLabel_i)
{
    // Reads whichever record is current in the given table, so the caller must have positioned it.
    // The same field names work for a quiz's copy and for a databank question, which lets both the
    // viewing page and the adding page use these rows.
    OXAString rows = ValueRow("Question:", OXAModuleSafeText(OXAGlueDBGetLongTextFieldValue(
                                               info_i, id_i, kQuizQuestionField_Question)));
    const std::vector<OXAString> choices =
        Quiz_SplitAnswerList(OXAGlueDBGetLongTextFieldValue(info_i, id_i, kQuizQuestionField_AnswerList));
    // Choices are labelled by letter, so the loop ends after 26 even when the list is longer: with
    // 30 choices the first 26 get rows and the last four are left out. An empty list gives no
    // rows.
    for (OXAUInt32 i = 0; i < choices.size() && i < 26; ++i)
        rows << ValueRow(OXAString("Answer ") + Quiz_Letter(i) + ":", OXAModuleSafeText(choices[i]));
    rows << ValueRow("Correct Answer:",
                     OXAModuleSafeText(OXAGlueDBGetLongTextFieldValue(info_i, id_i, kQuizField_Answer)))
         << ValueRow("Difficulty:", OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(
                                        OXAGlueDBGetIntegerFieldValue(info_i, id_i, kQuizQuestionField_Difficulty))))
         << ValueRow(imageLabel_i, OXAModuleSafeText(OXAGlueDBGetLongTextFieldValue(
                                       info_i, id_i, kQuizQuestionField_ImageLocation)));
    return rows;
}

} // namespace

// Builds the page in one pass over the quiz's questions: records before the wanted page are
// skipped, one page of them is drawn, and the rest are merely counted. Without a posted quiz name
// there is nothing to list, so the list of quizzes is returned instead.
OXAString Quiz_RunAdmin_ListCompositeQuizQuestions(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.storage;
    OXAString quizName;
    if (!Quiz_IsPosted(info_i, kQuizName, quizName))
        return Quiz_RunAdmin_ListCompositeQuizzes(info_i, tables_i);
    const OXAString username = Quiz_GetUsername(info_i);
    // Pages count from zero, and a request without a page number gets the first one.
    const long long page = Quiz_AdminListPage(Quiz_Posted(info_i, kPageNumber, "0"));
    const OXAString pageText = Quiz_Decimal(page);
    const int size = Quiz_AdminListSize(info_i);

    OXAString html = Quiz_AdminPageStart();
    // The count shown in the second row is not known yet, because the records are walked later.
    // The oxaGet tag holds its place and shows 0 if the search fails and the variable is never
    // set.
    html << "\r\n<tr>" << kQuizAdminHeaderCell << "><b>Question #</b></td>" << kQuizAdminHeaderCell << "><b>Question</b></td>"
         << kQuizAdminHeaderCell << "><b>Point Value</b></td>" << QuizHeader(quizName) << "</tr>"
         << "\r\n<tr>" << kQuizAdminFormStart << "<td>" << OXAModuleHiddenField(kQuizName, quizName)
         << OXAModuleHiddenField(kPageNumber, pageText) << "<oxaGet name=\"" << kResultCount
         << "\" defaultValue=\"0\"></td><td colspan=\"2\">&nbsp;</td><td>" << Quiz_AdminButton(kListCategories, "Add")
         << "&nbsp;" << Quiz_AdminButton(kListQuizzes, "Back") << "</td></form></tr>";

    bool hasNext = false;
    if (SearchQuestions(info_i, id, quizName, username) == kOXAStatusSuccess) {
        // With 20 rows a page, page 2 skips 40 records and shows the 41st to the 60th.
        const long long skip = size * page;
        OXAUInt32 count = 0;
        OXAUInt32 shown = 0;
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id); moved == kOXAStatusSuccess;
             moved = OXAGlueDBMoveNextRecord(info_i, id)) {
            // The order of the two tests matters: count rises only for records that passed the
            // ownership test. With a skip of 20, the first 20 of them see counts 0 to 19 and are
            // passed over, and the 21st sees 20 and is drawn.
            if (!Quiz_IsRecordOf(info_i, id, quizName, username) || count++ < skip)
                continue;
            // The page is full, so one more record proves that a next page exists. The loop goes
            // on instead of stopping because count must still reach the total of the whole quiz.
            if (shown == static_cast<OXAUInt32>(size)) {
                hasNext = true;
                continue;
            }
            const char* colour = Quiz_AdminRowColour(shown++);
            // Each row is a form of its own, so a button posts that row's identifier together with
            // the number and points typed in that row, and edits in other rows are not sent.
            html << "\r\n<tr>" << kQuizAdminFormStart << "<td bgcolor=\"" << colour << "\">"
                 << OXAModuleHiddenField(kQuizName, quizName) << OXAModuleHiddenField(kPageNumber, pageText)
                 << OXAModuleHiddenField(kQuestionID, OXAGlueDBGetTextFieldValue(info_i, id, kQuizField_QuestionID))
                 << Quiz_AdminTextInput(
                        kQuestionNumber,
                        OXAGlueDBGetNumberFieldValue(info_i, id, kQuizField_QuestionNumber).GetStringRepresentation(),
                        3, 4)
                 << "</td><td bgcolor=\"" << colour << "\">"
                 << OXAModuleSafeText(OXAGlueDBGetLongTextFieldValue(info_i, id, kQuizQuestionField_Question))
                 << "</td><td bgcolor=\"" << colour << "\">"
                 << Quiz_AdminTextInput(
                        kPointValue,
                        OXAGlueDBGetNumberFieldValue(info_i, id, kQuizField_PointValue).GetStringRepresentation(), 2,
                        3)
                 << "</td><td bgcolor=\"" << colour << "\">" << Quiz_AdminButton(kViewQuestion, "View") << "&nbsp;"
                 << Quiz_AdminButton(kUpdateQuestion, "Update") << "&nbsp;"
                 << Quiz_AdminButton(kConfirmQuestionDeletion, "Delete") << "</td></form></tr>";
        }
        OXAGlueDBClearSearchResults(info_i, id);
        // Fills the oxaGet tag written above with the number of the quiz's questions on all pages,
        // not just those drawn here.
        OXAGlueSetPageVariable(info_i, kResultCount, OXAStringUtility::GetStringRepresentation(count));
    }
    // Stands outside the search branch, so the page is completed even when the search failed.
    html << Quiz_AdminPagingRow(kListQuestions, OXAModuleHiddenField(kQuizName, quizName), kPageNumber, page, hasNext,
                                4)
         << Quiz_AdminPageEnd();
    return html;
}

// Shows one question read-only. It needs both the quiz name and the question identifier; lacking
// either it returns the question list, which in turn falls back to the list of quizzes when the
// name is what is missing.
OXAString Quiz_RunAdmin_ViewCompositeQuizQuestion(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.storage;
    OXAString quizName, questionID;
    if (!Quiz_IsPosted(info_i, kQuizName, quizName) || !Quiz_IsPosted(info_i, kQuestionID, questionID))
        return Quiz_RunAdmin_ListCompositeQuizQuestions(info_i, tables_i);
    const OXAString username = Quiz_GetUsername(info_i);
    OXAString html("<center>\r\n<table width=\"528\" border=\"0\" bgcolor=\"#ffffff\" cellspacing=\"2\" "
                   "cellpadding=\"2\">");
    // The form opened here closes after the buttons at the end, so Accept and Delete both post
    // these hidden fields. The page number travels along so that Accept returns to the page of the
    // list the user came from.
    html << "\r\n<tr>" << kQuizAdminHeaderCell << " colspan=\"4\"><font color=\"#ffffff\"><b>&quot;"
         << OXAModuleSafeText(quizName) << "&quot; Quiz Question</b></font></td></tr>"
         << "\r\n" << kQuizAdminFormStart << OXAModuleHiddenField(kPageNumber, Quiz_Posted(info_i, kPageNumber, "0"))
         << OXAModuleHiddenField(kQuestionID, questionID) << OXAModuleHiddenField(kQuizName, quizName);
    if (Quiz_SearchQuiz(info_i, id, quizName, username, kQuizType_Composite, QuestionCondition(questionID),
                        kQuizSearchLiteral) == kOXAStatusSuccess) {
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id); moved == kOXAStatusSuccess;
             moved = OXAGlueDBMoveNextRecord(info_i, id)) {
            if (!Quiz_IsRecordOf(info_i, id, quizName, username) ||
                OXAGlueDBGetTextFieldValue(info_i, id, kQuizField_QuestionID) != questionID)
                continue;
            html << QuestionRows(info_i, id, "ImageLocation:")
                 << ValueRow("Question Number:", OXAGlueDBGetNumberFieldValue(info_i, id, kQuizField_QuestionNumber)
                                                     .GetStringRepresentation())
                 << ValueRow("Point Value:",
                             OXAGlueDBGetNumberFieldValue(info_i, id, kQuizField_PointValue).GetStringRepresentation());
            // One record is enough; a further match would repeat the whole set of rows.
            break;
        }
        OXAGlueDBClearSearchResults(info_i, id);
    }
    html << "\r\n<tr><td bgcolor=\"#cccccc\" colspan=\"4\">" << Quiz_AdminButton(kListQuestions, "Accept") << "&nbsp;"
         << Quiz_AdminButton(kConfirmQuestionDeletion, "Delete") << "</td></tr>\r\n</form>" << Quiz_AdminPageEnd();
    return html;
}

// Stores a new number and point value for one question. Both texts are read before the database is
// touched, so if either is not a decimal neither value is saved. That case, like a missing name or
// identifier, returns success: the request is ignored and not reported as an error.
OXAAPI_Status Quiz_RunAdmin_UpdateCompositeQuizQuestion(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.storage;
    OXAString quizName, questionID;
    OXANumber number, points;
    if (!Quiz_IsPosted(info_i, kQuizName, quizName) || !Quiz_IsPosted(info_i, kQuestionID, questionID) ||
        !Quiz_ReadDecimal(Quiz_Posted(info_i, kQuestionNumber, "0"), number) ||
        !Quiz_ReadDecimal(Quiz_Posted(info_i, kPointValue, "0"), points))
        return kOXAStatusSuccess;
    const OXAString username = Quiz_GetUsername(info_i);
    if (const OXAAPI_Status status = Quiz_SearchQuiz(info_i, id, quizName, username, kQuizType_Composite,
                                                     QuestionCondition(questionID), kQuizSearchLiteral))
        return status;
    // Stays at success when no record matches, so updating a question that is no longer in the
    // quiz is quietly a no-op.
    OXAAPI_Status status = kOXAStatusSuccess;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, id)) {
        // The definition record carries an identifier too, the quiz's token. Without the last test
        // a request naming that token would overwrite the number and points of the quiz's own
        // record.
        if (!Quiz_IsRecordOf(info_i, id, quizName, username) ||
            OXAGlueDBGetTextFieldValue(info_i, id, kQuizField_QuestionID) != questionID ||
            OXAGlueDBGetBooleanFieldValue(info_i, id, kQuizField_DefinitionRecord))
            continue;
        // The two setters change the current record's fields and OXAGlueDBUpdateRecord then writes
        // them. Each step runs only if the one before succeeded, so a failed setter means nothing
        // is written.
        status = OXAGlueDBSetNumberFieldValue(info_i, id, kQuizField_QuestionNumber, number);
        if (!status)
            status = OXAGlueDBSetNumberFieldValue(info_i, id, kQuizField_PointValue, points);
        if (!status)
            status = OXAGlueDBUpdateRecord(info_i, id);
        // Only the first match is updated, whereas deletion removes each matching record.
        break;
    }
    // Reached after a failed write as well as a good one; the failure is kept in status, so
    // clearing does not hide it.
    OXAGlueDBClearSearchResults(info_i, id);
    return status;
}

// Asks before deleting and changes nothing itself. The question number is simply the posted text,
// shown for the user to recognise; what Yes acts on is the hidden quiz name and question
// identifier. Yes and No share one form, so both also carry the list's page number.
OXAString Quiz_RunAdmin_ConfirmCompositeQuizQuestionDeletion(OXAModuleInfo* info_i, QuizTables&)
{
    const OXAString quizName = Quiz_Posted(info_i, kQuizName);
    OXAString html = Quiz_AdminPageStart();
    html << "\r\n<tr><td colspan=\"2\" align=\"center\">Are you sure you want to delete question number "
         << OXAModuleSafeText(Quiz_Posted(info_i, kQuestionNumber)) << " of the &quot;" << OXAModuleSafeText(quizName)
         << "&quot; quiz?</td></tr>"
         << "\r\n<tr>" << kQuizAdminFormStart << "<td width=\"50%\" align=\"center\">"
         << Quiz_AdminButton(kDeleteQuestion, "Yes") << "</td><td width=\"50%\" align=\"center\">"
         << Quiz_AdminButton(kListQuestions, "No") << OXAModuleHiddenField(kQuizName, quizName)
         << OXAModuleHiddenField(kQuestionID, Quiz_Posted(info_i, kQuestionID))
         << OXAModuleHiddenField(kPageNumber, Quiz_Posted(info_i, kPageNumber, "0")) << "</td></form></tr>"
         << Quiz_AdminPageEnd();
    return html;
}

// A request without a quiz name or identifier is ignored and reported as success.
OXAAPI_Status Quiz_RunAdmin_DeleteCompositeQuizQuestion(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString quizName, questionID;
    if (!Quiz_IsPosted(info_i, kQuizName, quizName) || !Quiz_IsPosted(info_i, kQuestionID, questionID))
        return kOXAStatusSuccess;
    std::vector<OXAUInt32> records;
    // Passing true keeps the quiz's definition record out of the result, so posting the quiz's
    // token as the identifier cannot delete the quiz's own record.
    if (const OXAAPI_Status status = FindQuizQuestions(info_i, tables_i.storage, quizName, Quiz_GetUsername(info_i),
                                                       questionID, true, records))
        return status;
    // Works from the collected record numbers, since the search results are already cleared. If
    // the quiz holds the identifier more than once, all those records go; if it holds none, the
    // loop does nothing.
    for (const OXAUInt32 record : records)
        OXAGlueDBDeleteRecord(info_i, tables_i.storage, record);
    return kOXAStatusSuccess;
}

// First step of adding a question: the owner's databank categories are listed, and Select posts
// the chosen one on to the databank question list.
OXAString Quiz_RunAdmin_ListCategoriesForCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString quizName;
    if (!Quiz_IsPosted(info_i, kQuizName, quizName))
        return Quiz_RunAdmin_ListCompositeQuizzes(info_i, tables_i);
    // These two hidden fields go into the Back form and into each category's form, because a form
    // posts only its own fields and the next page needs the quiz name to stay with this quiz.
    const OXAString page2 = Quiz_Posted(info_i, kPageNumber2, "0");
    const OXAString context = OXAModuleHiddenField(kPageNumber2, page2) + OXAModuleHiddenField(kQuizName, quizName);
    OXAString html = Quiz_AdminPageStart();
    html << "\r\n<tr>" << kQuizAdminHeaderCell << " width=\"50%\"><b>Category Name</b></td>" << QuizHeader(quizName) << "</tr>"
         << "\r\n<tr>" << kQuizAdminFormStart << "<td colspan=\"2\">" << context << Quiz_AdminButton(kListQuestions, "Back")
         << "</td></form></tr>";
    OXAUInt32 row = 0;
    for (const auto& category : Quiz_CollectCategories(info_i, tables_i.bank, Quiz_GetUsername(info_i))) {
        const char* colour = Quiz_AdminRowColour(row++);
        html << "\r\n<tr>" << kQuizAdminFormStart << "<td bgcolor=\"" << colour << "\">" << context
             << OXAModuleHiddenField(kCategory, category.second) << OXAModuleSafeText(category.second)
             << "</td><td bgcolor=\"" << colour << "\">" << Quiz_AdminButton(kListBankQuestions, "Select")
             << "</td></form></tr>";
    }
    html << Quiz_AdminPageEnd();
    return html;
}

// Second step of adding: one page of the owner's databank questions in the chosen category. A
// missing value sends the user back just as far as needed, to the quizzes without a quiz name and
// to the categories without a category.
OXAString Quiz_RunAdmin_ListDatabankQuestionsForCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.bank;
    OXAString quizName, category;
    if (!Quiz_IsPosted(info_i, kQuizName, quizName))
        return Quiz_RunAdmin_ListCompositeQuizzes(info_i, tables_i);
    if (!Quiz_IsPosted(info_i, kCategory, category))
        return Quiz_RunAdmin_ListCategoriesForCompositeQuiz(info_i, tables_i);
    const OXAString username = Quiz_GetUsername(info_i);
    // Here the page number belongs to the databank list; the second page number is passed along
    // untouched in the context below.
    const long long page = Quiz_AdminListPage(Quiz_Posted(info_i, kPageNumber, "0"));
    const OXAString pageText = Quiz_Decimal(page);
    const int size = Quiz_AdminListSize(info_i);
    // Repeated in each form on this page and in the paging row, so that quiz and category survive
    // whichever button is pressed.
    const OXAString context = OXAModuleHiddenField(kPageNumber2, Quiz_Posted(info_i, kPageNumber2, "0")) +
                              OXAModuleHiddenField(kQuizName, quizName) + OXAModuleHiddenField(kCategory, category);

    OXAString html = Quiz_AdminPageStart();
    html << "\r\n<tr>" << kQuizAdminHeaderCell << "><b>&quot;" << OXAModuleSafeText(category) << "&quot; Questions</b></td>"
         << QuizHeader(quizName) << "</tr>"
         << "\r\n<tr>" << kQuizAdminFormStart << "<td colspan=\"2\">" << context << OXAModuleHiddenField(kPageNumber, pageText)
         << Quiz_AdminButton(kListCategories, "Back") << "</td></form></tr>";

    bool hasNext = false;
    OXAGlueDBClearSearchResults(info_i, id);
    OXAString search = OXAModuleSearchCondition(kQuizQuestionField_Category, OXAInertText::Marked(category));
    search << " AND " << OXAModuleSearchCondition(kQuizField_Username, OXAInertText::Marked(username)) << " AND "
           << kQuizField_DefinitionRecord << "='0'";
    OXAModuleMakeRequestStarsLiteral(search);
    if (OXAGlueDBExecuteSearch(info_i, id, search) == kOXAStatusSuccess) {
        const long long skip = size * page;
        long long seen = 0;
        OXAUInt32 shown = 0;
        // Unlike the quiz's own list this page shows no total, so the walk ends as soon as a next
        // page is known to exist.
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id); moved == kOXAStatusSuccess && !hasNext;
             moved = OXAGlueDBMoveNextRecord(info_i, id)) {
            // seen is raised last in the chain, so rows that fail the exact category or owner
            // comparison do not use up places in the skipped part and shift the page.
            if (OXAGlueDBGetTextFieldValue(info_i, id, kQuizQuestionField_Category) != category ||
                OXAGlueDBGetTextFieldValue(info_i, id, kQuizField_Username) != username || seen++ < skip)
                continue;
            // With 20 rows a page, the 21st match lands here: it is not drawn, but it sets
            // hasNext, which ends the loop.
            if (shown == static_cast<OXAUInt32>(size)) {
                hasNext = true;
                continue;
            }
            const char* colour = Quiz_AdminRowColour(shown++);
            html << "\r\n<tr>" << kQuizAdminFormStart << "<td bgcolor=\"" << colour << "\">" << context
                 << OXAModuleHiddenField(kQuestionID, OXAGlueDBGetTextFieldValue(info_i, id, kQuizField_QuestionID))
                 << OXAModuleHiddenField(kPageNumber, pageText)
                 << OXAModuleSafeText(OXAGlueDBGetLongTextFieldValue(info_i, id, kQuizQuestionField_Question))
                 << "</td><td bgcolor=\"" << colour << "\">" << Quiz_AdminButton(kQuestionOptions, "View Question")
                 << "</td></form></tr>";
        }
        OXAGlueDBClearSearchResults(info_i, id);
    }
    html << Quiz_AdminPagingRow(kListBankQuestions, context, kPageNumber, page, hasNext, 5) << Quiz_AdminPageEnd();
    return html;
}

// Last step before adding: shows the databank question with a proposed number and point value,
// both editable, worked out from what the quiz already holds. Each missing value falls back to the
// step that supplies it.
OXAString Quiz_RunAdmin_DisplayCompositeQuestionOptions(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString quizName, category, questionID;
    if (!Quiz_IsPosted(info_i, kQuizName, quizName))
        return Quiz_RunAdmin_ListCompositeQuizzes(info_i, tables_i);
    if (!Quiz_IsPosted(info_i, kCategory, category))
        return Quiz_RunAdmin_ListCategoriesForCompositeQuiz(info_i, tables_i);
    if (!Quiz_IsPosted(info_i, kQuestionID, questionID))
        return Quiz_RunAdmin_ListDatabankQuestionsForCompositeQuiz(info_i, tables_i);
    const OXAString username = Quiz_GetUsername(info_i);

    // After the highest number: a tenth on when it has a fraction, else one.
    OXAString proposedNumber("1");
    // Stays empty for a quiz without questions, where there is no earlier point value to suggest.
    OXAString proposedPoints;
    if (SearchQuestions(info_i, tables_i.storage, quizName, username) == kOXAStatusSuccess) {
        bool any = false;
        OXANumber highest, points;
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, tables_i.storage); moved == kOXAStatusSuccess;
             moved = OXAGlueDBMoveNextRecord(info_i, tables_i.storage)) {
            if (!Quiz_IsRecordOf(info_i, tables_i.storage, quizName, username))
                continue;
            const OXANumber number =
                OXAGlueDBGetNumberFieldValue(info_i, tables_i.storage, kQuizField_QuestionNumber);
            // The first record is taken unconditionally because highest holds no real number yet.
            // On a tie the later record wins: numbers 1, 2, 2 with points 5, 3, 4, met in that
            // order, give highest 2 and points 4.
            if (!any || !(number < highest)) {
                highest = number;
                points = OXAGlueDBGetNumberFieldValue(info_i, tables_i.storage, kQuizField_PointValue);
            }
            any = true;
        }
        OXAGlueDBClearSearchResults(info_i, tables_i.storage);
        if (any) {
            // Starts as the step and then has the highest number added: 3 becomes 4, while 2.5
            // becomes 2.6. The step is chosen by whether the number's text contains a point.
            OXANumber next(38, 4, highest.GetStringRepresentation().Contains('.') ? "0.1" : "1");
            next += highest;
            proposedNumber = next.GetStringRepresentation();
            proposedPoints = points.GetStringRepresentation();
        }
    }

    OXAString html("<center>\r\n<table width=\"528\" border=\"0\" bgcolor=\"#ffffff\" cellspacing=\"2\" "
                   "cellpadding=\"2\">");
    html << "\r\n<tr>" << kQuizAdminHeaderCell << " colspan=\"4\"><b>&quot;" << OXAModuleSafeText(category)
         << "&quot; Databank Question</b></td></tr>"
         << "\r\n" << kQuizAdminFormStart << OXAModuleHiddenField(kCategory, category)
         << OXAModuleHiddenField(kPageNumber, Quiz_Posted(info_i, kPageNumber, "0"))
         << OXAModuleHiddenField(kPageNumber2, Quiz_Posted(info_i, kPageNumber2, "0"))
         << OXAModuleHiddenField(kQuestionID, questionID) << OXAModuleHiddenField(kQuizName, quizName);
    if (FindBankQuestion(info_i, tables_i.bank, questionID, username))
        html << QuestionRows(info_i, tables_i.bank, "Image Location:");
    // Must come after the rows are built, since they read the current record, and is needed in
    // both cases because FindBankQuestion leaves its results open.
    OXAGlueDBClearSearchResults(info_i, tables_i.bank);
    html << ValueRow("Question Number:", Quiz_AdminTextInput(kQuestionNumber, proposedNumber, 3, 4))
         << ValueRow("Point Value:", Quiz_AdminTextInput(kPointValue, proposedPoints, 3, 4))
         << "\r\n<tr><td bgcolor=\"#cccccc\" colspan=\"4\">" << Quiz_AdminButton(kAddQuestion, "Add To Quiz")
         << "&nbsp;" << Quiz_AdminButton(kListBankQuestions, "Cancel") << "</td></tr>\r\n</form>"
         << Quiz_AdminPageEnd();
    return html;
}

// Copies a databank question into the quiz as a new record. The databank record is read completely
// first, then the quiz is checked for the identifier, and only then is the record created.
// Requests that cannot be used return success without adding anything; a failure while building or
// adding the record is returned.
OXAAPI_Status Quiz_RunAdmin_AddCompositeQuizQuestion(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 storage = tables_i.storage;
    const OXAUInt32 bank = tables_i.bank;
    OXAString quizName, questionID;
    OXANumber number, points;
    // A quiz name longer than 25 characters is refused here along with missing fields and numbers
    // that cannot be read, before either table is searched.
    if (!Quiz_IsPosted(info_i, kQuizName, quizName) || !Quiz_IsPosted(info_i, kQuestionID, questionID) ||
        quizName.GetLength() > 25 || !Quiz_ReadDecimal(Quiz_Posted(info_i, kQuestionNumber, "0"), number) ||
        !Quiz_ReadDecimal(Quiz_Posted(info_i, kPointValue, "0"), points))
        return kOXAStatusSuccess;
    const OXAString username = Quiz_GetUsername(info_i);
    // Only a question of the owner's databank is copied.
    if (!FindBankQuestion(info_i, bank, questionID, username)) {
        OXAGlueDBClearSearchResults(info_i, bank);
        return kOXAStatusSuccess;
    }
    // The values are taken into locals while the databank record is still current; once its
    // results are cleared they could no longer be read from it.
    const OXAString question = OXAGlueDBGetLongTextFieldValue(info_i, bank, kQuizQuestionField_Question);
    const OXAString answerList = OXAGlueDBGetLongTextFieldValue(info_i, bank, kQuizQuestionField_AnswerList);
    const OXAString answer = OXAGlueDBGetLongTextFieldValue(info_i, bank, kQuizField_Answer);
    const int difficulty = OXAGlueDBGetIntegerFieldValue(info_i, bank, kQuizQuestionField_Difficulty);
    const OXAString imageLocation = OXAGlueDBGetLongTextFieldValue(info_i, bank, kQuizQuestionField_ImageLocation);
    OXAGlueDBClearSearchResults(info_i, bank);

    // Passing false counts the definition record as well, so an identifier equal to the quiz's
    // token is also treated as taken. A failed search adds nothing either, because it cannot show
    // that the question is absent.
    std::vector<OXAUInt32> held;
    if (FindQuizQuestions(info_i, storage, quizName, username, questionID, false, held) != kOXAStatusSuccess ||
        !held.empty())
        return kOXAStatusSuccess;
    // Each step runs only while status is still success, so the first failure skips the rest,
    // including the final OXAGlueDBAddRecord, and an incompletely filled record is not added.
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, storage);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, storage, kQuizField_QuizName, quizName);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, storage, kQuizField_Username, username);
    if (!status)
        status = OXAGlueDBSetNumberFieldValue(info_i, storage, kQuizField_QuestionNumber, number);
    // This identifier is how viewing, updating and deleting find the copy later, and what the
    // check above looks for when the same question is added again.
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, storage, kQuizField_QuestionID, questionID);
    if (!status)
        status = OXAGlueDBSetLongTextFieldValue(info_i, storage, kQuizQuestionField_Question, question);
    if (!status)
        status = OXAGlueDBSetLongTextFieldValue(info_i, storage, kQuizQuestionField_AnswerList, answerList);
    if (!status)
        status = OXAGlueDBSetLongTextFieldValue(info_i, storage, kQuizField_Answer, answer);
    if (!status)
        status = OXAGlueDBSetNumberFieldValue(info_i, storage, kQuizField_PointValue, points);
    // Must be stored as false: SearchQuestions asks for records with this field at 0, so otherwise
    // the new question would not appear in the quiz's list.
    if (!status)
        status = OXAGlueDBSetBooleanFieldValue(info_i, storage, kQuizField_DefinitionRecord, false);
    if (!status)
        status = OXAGlueDBSetIntegerFieldValue(info_i, storage, kQuizField_Type, static_cast<int>(kQuizType_Composite));
    if (!status)
        status = OXAGlueDBSetIntegerFieldValue(info_i, storage, kQuizQuestionField_Difficulty, difficulty);
    if (!status)
        status = OXAGlueDBSetLongTextFieldValue(info_i, storage, kQuizQuestionField_ImageLocation, imageLocation);
    if (!status)
        status = OXAGlueDBAddRecord(info_i, storage);
    return status;
}
