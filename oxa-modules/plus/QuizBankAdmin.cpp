// The question databank's administration: the owner's categories, the paged
// question list of one category, the question editor (answer choices added
// and removed), saving a question and deleting questions and categories.
//
// A question's identifier is made once, at creation, from the clock; a
// second record made in the same second gets a suffix, so the unique
// column never refuses it. The editor's answer choices are read up to the
// count it posts, since a browser drops empty fields from its post: an
// absent choice is empty, empty choices at the end go.
#include "QuizBank.h"

#include "OXAInertText.h"
#include "OXAJulianDay.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"

#include <cmath>
#include <utility>
#include <vector>

// Keeps each owner's question databank in one table that holds two kinds of record: a category is
// a record with DefinitionRecord set, and its questions are records without it that carry the same
// Category text. Lookups pair SearchBank, which asks the engine, with Holds, which compares the
// current record exactly. The search results and the current record belong to the open table and
// are shared by these functions, so a new search ends any walk in progress. New records get their
// identifier in AddWithNewIdentifier; FindQuestion makes an existing one current for reading or
// updating.
const char kQuizQuestionField_Category[] = "Category";
const char kQuizQuestionField_Question[] = "Question";
const char kQuizQuestionField_AnswerList[] = "AnswerList";
const char kQuizQuestionField_Difficulty[] = "Difficulty";
const char kQuizQuestionField_ImageLocation[] = "ImageLocation";
// Part of the stored format: with another delimiter, lists already saved would read back as one
// single choice.
const char kQuizAnswerListDelimiter[] = "__,__";

namespace {

// The names of the form fields. The pages write them and the changes read them in a later request,
// so both sides must use these constants.
const char kCategory[] = "oxaQuiz_Category";
const char kQuestionID[] = "oxaQuiz_QuestionID";
const char kPageNumber[] = "oxaQuiz_PageNumber";
// Its presence alone tells the editor to load the question from the databank; the value is not
// looked at.
const char kSearchNotifier[] = "oxaQuiz_SearchNotifier";
const char kQuestion[] = "oxaQuiz_Question";
// Only a prefix: ChoiceField adds the letter of the choice.
const char kAnswerChoice[] = "oxaQuiz_AnswerChoice";
const char kAnswer[] = "oxaQuiz_Answer";
const char kDifficulty[] = "oxaQuiz_Difficulty";
const char kImageLocation[] = "oxaQuiz_ImageLocation";
const char kAnswerCount[] = "oxaQuiz_AnswerCount";

// These codes have to match the rows of kActions in QuizAdmin.cpp. A code without a row there
// brings up the main page instead.
constexpr OXAUInt32 kActionMain = OXA_FCC("Able");
constexpr OXAUInt32 kListCategories = OXA_FCC("Beer");
constexpr OXAUInt32 kCreateCategory = OXA_FCC("Crab");
constexpr OXAUInt32 kConfirmCategoryDeletion = OXA_FCC("Door");
constexpr OXAUInt32 kDeleteCategory = OXA_FCC("Echo");
constexpr OXAUInt32 kListQuestions = OXA_FCC("Feud");
constexpr OXAUInt32 kSaveQuestion = OXA_FCC("Gear");
constexpr OXAUInt32 kEditQuestion = OXA_FCC("Hope");
constexpr OXAUInt32 kConfirmQuestionDeletion = OXA_FCC("Isle");
constexpr OXAUInt32 kDeleteQuestion = OXA_FCC("Junk");

constexpr int kDefaultPageSize = 10;
constexpr int kLargestPageSize = 50;
// Far beyond any number of questions; keeps the rows to skip in range.
constexpr long long kLastPage = 1000000;
// The letters A to Z.
constexpr OXAUInt32 kMostAnswers = 26;
// Insertions tried when a concurrent save takes the identifier first.
constexpr OXAUInt32 kMostIdentifierTries = 50;

// The editor names its text areas through this function and the save reads them through it, so the
// two agree on every letter.
OXAString ChoiceField(OXAUInt32 index_i)
{
    return OXAString(kAnswerChoice) + Quiz_Letter(index_i);
}

// The editor's count of answer choices: 1 to 26 (below 1, or no number, 1).
OXAUInt32 AnswerCount(const OXAString& text_i)
{
    // The limits are compared as a double before the conversion, so a huge number never reaches
    // the cast. "3.9" gives 3, "0.5" is cut to 0 and gives 1, "40" gives 26. A value that is not a
    // number fails both comparisons and gives 1.
    const double posted = std::trunc(OXAStringUtility::GetNumericalRepresentation(text_i));
    return posted > kMostAnswers ? kMostAnswers : posted >= 1 ? static_cast<OXAUInt32>(posted) : 1;
}

// Pairs of field name and wanted value. The field name is kept as a bare pointer, so it must
// outlive the list; the callers pass constants.
typedef std::vector<std::pair<const char*, OXAString>> Conditions;

// Clears the results and searches the databank for the records holding the
// values (request text read literally), then the extra text.
OXAAPI_Status SearchBank(OXAModuleInfo* info_i, OXAUInt32 id_i, const Conditions& conditions_i,
                         const char* more_i = "")
{
    // The results stay in the table for the caller to walk, and the caller clears them when done.
    OXAGlueDBClearSearchResults(info_i, id_i);
    OXAString search;
    for (const auto& condition : conditions_i) {
        // The joining word goes before each condition but the first. The extra text brings its own
        // " AND ", so it needs at least one condition in front of it.
        if (!search.IsEmpty())
            search << " AND ";
        search << OXAModuleSearchCondition(condition.first, OXAInertText::Marked(condition.second));
    }
    search << more_i;
    // Runs on the finished search text, after the last value has gone in. Otherwise a posted
    // category such as "A*" would be read as a pattern and also find "Algebra".
    OXAModuleMakeRequestStarsLiteral(search);
    return OXAGlueDBExecuteSearch(info_i, id_i, search);
}

// Whether the current record holds exactly the values.
bool Holds(OXAModuleInfo* info_i, OXAUInt32 id_i, const Conditions& conditions_i)
{
    // The engine's match is wider than equality: a search for "Math" also returns "MATH". Every
    // walk that lists, deletes or updates needs an exact comparison like this one, or it would
    // touch another category's or owner's records.
    for (const auto& condition : conditions_i)
        if (OXAGlueDBGetTextFieldValue(info_i, id_i, condition.first) != condition.second)
            return false;
    return true;
}

// The OXAIDFIELD of every record holding exactly the values; the search's
// status.
OXAAPI_Status FindRecords(OXAModuleInfo* info_i, OXAUInt32 id_i, const Conditions& conditions_i,
                          std::vector<OXAUInt32>& records_o)
{
    // On a failed search records_o is left as it was. Found records are appended to it, so the
    // caller passes an empty list.
    if (const OXAAPI_Status status = SearchBank(info_i, id_i, conditions_i))
        return status;
    // The walk only notes the record numbers. The callers delete after it has ended, so no
    // deletion disturbs the results being walked.
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, id_i))
        if (Holds(info_i, id_i, conditions_i))
            records_o.push_back(OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kQuizField_OXAID));
    OXAGlueDBClearSearchResults(info_i, id_i);
    return kOXAStatusSuccess;
}

// The owner's question of that identifier becomes current; found_o says
// whether there is one.
OXAAPI_Status FindQuestion(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& questionID_i,
                           const OXAString& username_i, bool& found_o)
{
    // Set before the search, so that a failed search also reports no question.
    found_o = false;
    const Conditions conditions = {{kQuizField_QuestionID, questionID_i}, {kQuizField_Username, username_i}};
    if (const OXAAPI_Status status = SearchBank(info_i, id_i, conditions))
        return status;
    OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i);
    // The loop stops on the first exact match without moving on, which leaves that record current.
    // The assignment inside the condition is intended: it both records and tests the match.
    while (moved == kOXAStatusSuccess && !(found_o = Holds(info_i, id_i, conditions)))
        moved = OXAGlueDBMoveNextRecord(info_i, id_i);
    // The results are not cleared here, because the caller still reads or updates the current
    // record. Reaching the end without a match is success with found_o false.
    return kOXAStatusSuccess;
}

// Adds a record whose fields the writer sets after "QuestionID": the
// clock's identifier, with a suffix when another record holds it.
template <typename Writer>
OXAAPI_Status AddWithNewIdentifier(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& username_i,
                                   Writer write_i)
{
    // Read once, so that all tries share one stamp S and differ only in the suffix: S, then S-2,
    // then S-3.
    const OXAString stamp = OXAJulianDay().GetRealValue().GetStringRepresentation();
    // Starting with "not unique" lets the loop begin, and it is also the result when the tries run
    // out.
    OXAAPI_Status status = kOXAStatusValueNotUnique;
    // Suffixes held by stored records are passed over without limit (there
    // are finitely many); only insertions refused by a concurrent save count.
    OXAUInt32 attempts = 0;
    // If S is stored and S-2 is free, suffix 1 is passed over without counting, and suffix 2 makes
    // the first attempt and ends the loop with success. Any status other than "not unique" ends
    // the loop too and is returned.
    for (OXAUInt32 suffix = 1; attempts < kMostIdentifierTries && status == kOXAStatusValueNotUnique; ++suffix) {
        const OXAString identifier =
            suffix == 1 ? stamp : stamp + "-" + OXAStringUtility::GetStringRepresentation(suffix);
        // The engine may answer a unique field's refusal as any failure:
        // a held identifier is passed over before the insertion.
        bool taken = false;
        if (const OXAAPI_Status searched =
                OXAModuleFindExactly(info_i, id_i, kQuizField_QuestionID, identifier, kOXAModuleMatchBytes, taken))
            return searched;
        // The status still says "not unique" here, so the loop goes on to the next suffix.
        if (taken)
            continue;
        ++attempts;
        // Each attempt starts a new record and fills it from the beginning, so the writer can be
        // called more than once and must give the same fields each time.
        status = OXAGlueDBCreateRecord(info_i, id_i);
        if (!status)
            status = OXAGlueDBSetTextFieldValue(info_i, id_i, kQuizField_Username, username_i);
        if (!status)
            status = OXAGlueDBSetTextFieldValue(info_i, id_i, kQuizField_QuestionID, identifier);
        // Runs after the owner and the identifier are set; the writer adds the remaining fields
        // and must not add the record itself.
        if (!status)
            status = write_i();
        // An identifier another server saved meanwhile: the next suffix.
        if (!status)
            status = OXAGlueDBAddRecord(info_i, id_i, kOXADBAddMayLoseOnUnique);
    }
    return status;
}

// The editor's values: posted, or loaded from the databank.
struct EditedQuestion
{
    // The difficulty here is the posted text; one loaded from the databank is kept as a number in
    // loadedDifficulty.
    OXAString question, answer, difficulty, imageLocation;
    std::vector<OXAString> choices;
    OXASInt32 loadedDifficulty = 0;
    // Decides which of the two difficulties counts and whether missing choices may be taken from
    // the post.
    bool loaded = false;
};

// The category has to go along with each page change, since the question list falls back to the
// category list without it.
OXAString PagingContext(const OXAString& category_i)
{
    return OXAModuleHiddenField(kCategory, category_i);
}

// Each option's text is both its value and its label, and the flag marks the selected one. When no
// option is marked, the browser shows the first.
OXAString Select(const char* name_i, const std::vector<std::pair<OXAString, bool>>& options_i)
{
    OXAString html("<select name=\"");
    html << name_i << "\">";
    for (const auto& option : options_i)
        html << "<option value=\"" << OXAModuleSafeText(option.first) << "\"" << (option.second ? " selected" : "")
             << ">" << OXAModuleSafeText(option.first) << "</option>";
    html << "</select>";
    return html;
}

// The value is escaped, so a question that contains markup, even a closing textarea tag, stays
// text inside the field.
OXAString TextArea(const OXAString& name_i, const OXAString& value_i, int rows_i)
{
    OXAString html("<textarea name=\"");
    html << OXAModuleSafeText(name_i) << "\" rows=\"" << Quiz_Decimal(rows_i) << "\" cols=\"50\">"
         << OXAModuleSafeText(value_i) << "</textarea>";
    return html;
}

// The question and the hidden fields are written as finished markup, so callers escape request
// text first. The hidden fields share the form with both buttons and are posted with "Yes" and
// "No" alike.
OXAString ConfirmationPage(const OXAString& question_i, OXAUInt32 yes_i, OXAUInt32 no_i, const OXAString& hidden_i)
{
    OXAString html = Quiz_AdminPageStart();
    html << "\r\n<tr><td colspan=\"2\" align=\"center\">" << question_i << "</td></tr>"
         << "\r\n<tr>" << kQuizAdminFormStart << "<td width=\"50%\" align=\"center\">" << Quiz_AdminButton(yes_i, "Yes")
         << "</td><td width=\"50%\" align=\"center\">" << Quiz_AdminButton(no_i, "No") << hidden_i
         << "</td></form></tr>" << Quiz_AdminPageEnd();
    return html;
}

} // namespace

std::map<std::string, OXAString> Quiz_CollectCategories(OXAModuleInfo* info_i, OXAUInt32 bankID_i,
                                                         const OXAString& username_i)
{
    std::map<std::string, OXAString> categories;
    // Only definition records are searched, so a category with many questions still appears once,
    // and one without questions appears too.
    if (SearchBank(info_i, bankID_i, {{kQuizField_Username, username_i}},
                   " AND DefinitionRecord='1'") != kOXAStatusSuccess)
        return categories;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, bankID_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, bankID_i)) {
        const OXAString name = OXAGlueDBGetTextFieldValue(info_i, bankID_i, kQuizQuestionField_Category);
        if (name.IsEmpty() || OXAGlueDBGetTextFieldValue(info_i, bankID_i, kQuizField_Username) != username_i)
            continue;
        OXAString lower(name);
        lower.ConvertToLowercase();
        // The lower-cased key also puts the categories in order without regard to case.
        categories.emplace(std::string(lower.GetCStringAccess(), lower.GetLength()), name);
    }
    OXAGlueDBClearSearchResults(info_i, bankID_i);
    return categories;
}

const char* Quiz_AdminRowColour(OXAUInt32 row_i)
{
    return row_i % 2 == 0 ? "#cccccc" : "#aaaaaa";
}

// Cuts the text at each delimiter and keeps empty parts, so a choice keeps its position and
// thereby its letter.
std::vector<OXAString> Quiz_SplitAnswerList(const OXAString& list_i)
{
    std::vector<OXAString> parts;
    if (list_i.IsEmpty())
        return parts;
    const OXAUInt32 delimiter = static_cast<OXAUInt32>(std::char_traits<char>::length(kQuizAnswerListDelimiter));
    OXAUInt32 start = 0;
    OXAUInt32 found = 0;
    // For "a__,__b" the delimiter is found at 1: "a" is stored, the start moves to 1 + 5 = 6, and
    // the line after the loop adds "b". Two delimiters in a row give an empty part between them.
    while (list_i.Find(kQuizAnswerListDelimiter, start, kOXAToEnd, 0, found)) {
        parts.push_back(list_i.GetSubstring(start, found - start));
        start = found + delimiter;
    }
    // Adds what follows the last delimiter: the whole text when there was none, an empty part when
    // the text ends with one.
    parts.push_back(list_i.GetSubstring(start, list_i.GetLength() - start));
    return parts;
}

int Quiz_AdminListSize(OXAModuleInfo* info_i)
{
    return OXAModuleAdministrationPageSize(info_i, kDefaultPageSize, kLargestPageSize);
}

long long Quiz_AdminListPage(const OXAString& text_i)
{
    return OXAModuleAdministrationPageNumber(text_i, kLastPage);
}

// Each arrow has its own form because the page number in the hidden field differs: on page 3, "<<"
// posts 2 and ">>" posts 4. The context is finished markup and is repeated in both forms.
OXAString Quiz_AdminPagingRow(OXAUInt32 code_i, const OXAString& context_i, const char* pageField_i,
                              long long page_i, bool hasNext_i, int columns_i)
{
    if (page_i <= 0 && !hasNext_i)
        return OXAString();
    OXAString html("\r\n<tr><td colspan=\"");
    html << Quiz_Decimal(columns_i) << "\" align=\"center\"><table><tr>";
    if (page_i > 0)
        html << "<td>" << kQuizAdminFormStart << context_i << OXAModuleHiddenField(pageField_i, Quiz_Decimal(page_i - 1))
             << Quiz_AdminButton(code_i, "<<") << "</form></td>";
    if (hasNext_i)
        html << "<td>" << kQuizAdminFormStart << context_i << OXAModuleHiddenField(pageField_i, Quiz_Decimal(page_i + 1))
             << Quiz_AdminButton(code_i, ">>") << "</form></td>";
    html << "</tr></table></td></tr>";
    return html;
}

OXAString Quiz_RunAdmin_ListDatabankCategories(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString html = Quiz_AdminPageStart();
    html << "\r\n<tr>" << kQuizAdminHeaderCell << " width=\"50%\"><b>Category Name</b></td>" << kQuizAdminHeaderCell
         << " width=\"50%\"><b>Operation</b></td></tr>"
         << "\r\n<tr>" << kQuizAdminFormStart << "<td>" << Quiz_AdminTextInput(kCategory, OXAString(), 30, 25) << "</td><td>"
         << Quiz_AdminButton(kCreateCategory, "Create") << "&nbsp;" << Quiz_AdminButton(kActionMain, "Back")
         << "</td></form></tr>";
    OXAUInt32 row = 0;
    // Each category becomes a form of its own, so "Edit" and "Delete" post the name of the row
    // they stand in.
    for (const auto& category : Quiz_CollectCategories(info_i, tables_i.bank, Quiz_GetUsername(info_i))) {
        const char* colour = Quiz_AdminRowColour(row++);
        html << "\r\n<tr>" << kQuizAdminFormStart << "<td bgcolor=\"" << colour << "\">"
             << OXAModuleHiddenField(kCategory, category.second) << OXAModuleSafeText(category.second)
             << "</td><td bgcolor=\"" << colour << "\">" << Quiz_AdminButton(kListQuestions, "Edit") << "&nbsp;"
             << Quiz_AdminButton(kConfirmCategoryDeletion, "Delete") << "</td></form></tr>";
    }
    html << Quiz_AdminPageEnd();
    return html;
}

OXAAPI_Status Quiz_RunAdmin_CreateDatabankCategory(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.bank;
    OXAString category;
    // Without the field there is nothing to create. The status is success, so the frame goes on to
    // show the category list.
    if (!Quiz_IsPosted(info_i, kCategory, category))
        return kOXAStatusSuccess;
    const OXAString username = Quiz_GetUsername(info_i);
    std::vector<OXAUInt32> records;
    // The search does not ask for DefinitionRecord: any record of the owner in this category,
    // definition or question, counts as the category existing.
    if (const OXAAPI_Status status = FindRecords(
            info_i, id, {{kQuizQuestionField_Category, category}, {kQuizField_Username, username}}, records))
        return status;
    // A repeated creation, for example from a reloaded page, adds no second record.
    if (!records.empty())
        return kOXAStatusSuccess;
    // The lambda captures by reference, which holds because it is called only before this call
    // returns.
    return AddWithNewIdentifier(info_i, id, username, [&]() {
        OXAAPI_Status status = OXAGlueDBSetTextFieldValue(info_i, id, kQuizQuestionField_Category, category);
        // This flag makes the record a category; Quiz_CollectCategories looks for it.
        if (!status)
            status = OXAGlueDBSetBooleanFieldValue(info_i, id, kQuizField_DefinitionRecord, true);
        return status;
    });
}

// Reads only the post, in line with its kActions row, which opens no table.
OXAString Quiz_RunAdmin_ConfirmDatabankCategoryDeletion(OXAModuleInfo* info_i, QuizTables&)
{
    const OXAString category = Quiz_Posted(info_i, kCategory);
    OXAString question("Are you sure you want to delete the &quot;");
    question << OXAModuleSafeText(category) << "&quot; category?";
    return ConfirmationPage(question, kDeleteCategory, kListCategories, OXAModuleHiddenField(kCategory, category));
}

// Deletes the category together with its questions: the conditions name the category and the owner
// but not DefinitionRecord, so both kinds of record are found.
OXAAPI_Status Quiz_RunAdmin_DeleteDatabankCategory(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString category;
    if (!Quiz_IsPosted(info_i, kCategory, category))
        return kOXAStatusSuccess;
    std::vector<OXAUInt32> records;
    if (const OXAAPI_Status status =
            FindRecords(info_i, tables_i.bank,
                        {{kQuizQuestionField_Category, category}, {kQuizField_Username, Quiz_GetUsername(info_i)}},
                        records))
        return status;
    for (const OXAUInt32 record : records)
        OXAGlueDBDeleteRecord(info_i, tables_i.bank, record);
    return kOXAStatusSuccess;
}

OXAString Quiz_RunAdmin_ListDatabankQuestions(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.bank;
    OXAString category;
    if (!Quiz_IsPosted(info_i, kCategory, category))
        return Quiz_RunAdmin_ListDatabankCategories(info_i, tables_i);
    // The page number is written into every form of this page, so the editor and the deletion can
    // return to the same place in the list.
    const long long page = Quiz_AdminListPage(Quiz_Posted(info_i, kPageNumber, "0"));
    const OXAString pageText = Quiz_Decimal(page);
    const int size = Quiz_AdminListSize(info_i);

    OXAString html = Quiz_AdminPageStart();
    html << "\r\n<tr>" << kQuizAdminHeaderCell << "><b>&quot;" << OXAModuleSafeText(category) << "&quot; Questions</b></td>"
         << kQuizAdminHeaderCell << "><b>Operation</b></td></tr>"
         << "\r\n<tr>" << kQuizAdminFormStart << "<td colspan=\"2\">" << OXAModuleHiddenField(kCategory, category)
         << OXAModuleHiddenField(kPageNumber, pageText) << Quiz_AdminButton(kEditQuestion, "New") << "&nbsp;"
         << Quiz_AdminButton(kListCategories, "Back") << "</td></form></tr>";

    const Conditions conditions = {{kQuizQuestionField_Category, category},
                                   {kQuizField_Username, Quiz_GetUsername(info_i)}};
    bool hasNext = false;
    // Leaves out the category's own definition record, which would otherwise appear as an empty
    // question. If the search fails, the heading and its buttons are still shown.
    if (SearchBank(info_i, id, conditions, " AND DefinitionRecord='0'") == kOXAStatusSuccess) {
        // With 10 questions to a page, page 2 passes over the first 20. The product is a long long
        // because the page number is one.
        const long long skip = size * page;
        long long seen = 0;
        OXAUInt32 shown = 0;
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id); moved == kOXAStatusSuccess && !hasNext;
             moved = OXAGlueDBMoveNextRecord(info_i, id)) {
            // The order of the two tests matters: only records that match exactly are counted as
            // seen, so a record the engine matched too widely does not shift the pages.
            if (!Holds(info_i, id, conditions) || seen++ < skip)
                continue;
            // One record beyond a full page proves that a next page exists; it is not shown, and
            // the flag ends the walk. With 25 questions at 10 to a page, page 1 shows the 11th to
            // the 20th and stops at the 21st.
            if (shown == static_cast<OXAUInt32>(size)) {
                hasNext = true;
                continue;
            }
            const char* colour = Quiz_AdminRowColour(shown++);
            // The search notifier makes "Edit" load this question. The form of the "New" button
            // above has none, so the same action code opens an empty editor there.
            html << "\r\n<tr>" << kQuizAdminFormStart << "<td bgcolor=\"" << colour << "\">"
                 << OXAModuleHiddenField(kCategory, category)
                 << OXAModuleHiddenField(kQuestionID, OXAGlueDBGetTextFieldValue(info_i, id, kQuizField_QuestionID))
                 << OXAModuleHiddenField(kPageNumber, pageText) << OXAModuleHiddenField(kSearchNotifier, "true")
                 << OXAModuleSafeText(OXAGlueDBGetLongTextFieldValue(info_i, id, kQuizQuestionField_Question))
                 << "</td><td bgcolor=\"" << colour << "\">" << Quiz_AdminButton(kEditQuestion, "Edit") << "&nbsp;"
                 << Quiz_AdminButton(kConfirmQuestionDeletion, "Delete") << "</td></form></tr>";
        }
        OXAGlueDBClearSearchResults(info_i, id);
    }
    html << Quiz_AdminPagingRow(kListQuestions, PagingContext(category), kPageNumber, page, hasNext, 5)
         << Quiz_AdminPageEnd();
    return html;
}

// Serves four buttons under one action code. "Edit" loads the stored question, "New" shows empty
// fields, and "Add Answer" and "Remove Answer" show the posted fields again with one choice more
// or less. Nothing is stored until "Save".
OXAString Quiz_RunAdmin_DisplayDatabankQuestion(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.bank;
    OXAString category;
    if (!Quiz_IsPosted(info_i, kCategory, category))
        return Quiz_RunAdmin_ListDatabankCategories(info_i, tables_i);
    const OXAString questionID = Quiz_Posted(info_i, kQuestionID);
    // A new question posts no count and starts with four choices.
    OXAUInt32 count = AnswerCount(Quiz_Posted(info_i, kAnswerCount, "4"));

    EditedQuestion edited;
    OXAString unused;
    if (Quiz_IsPosted(info_i, kSearchNotifier, unused)) {
        bool found = false;
        // An identifier that is not the owner's leaves the editor empty rather than showing
        // another owner's question.
        if (FindQuestion(info_i, id, questionID, Quiz_GetUsername(info_i), found) == kOXAStatusSuccess && found) {
            edited.loaded = true;
            edited.question = OXAGlueDBGetLongTextFieldValue(info_i, id, kQuizQuestionField_Question);
            edited.choices =
                Quiz_SplitAnswerList(OXAGlueDBGetLongTextFieldValue(info_i, id, kQuizQuestionField_AnswerList));
            edited.answer = OXAGlueDBGetLongTextFieldValue(info_i, id, kQuizField_Answer);
            edited.loadedDifficulty = OXAGlueDBGetIntegerFieldValue(info_i, id, kQuizQuestionField_Difficulty);
            edited.imageLocation = OXAGlueDBGetLongTextFieldValue(info_i, id, kQuizQuestionField_ImageLocation);
            // The list is cut to 26 choices, one for each letter, before the count is taken from
            // it.
            if (edited.choices.size() > kMostAnswers)
                edited.choices.resize(kMostAnswers);
            // A question stored without choices still gets one empty field to fill in.
            count = edited.choices.empty() ? 1 : static_cast<OXAUInt32>(edited.choices.size());
        }
        OXAGlueDBClearSearchResults(info_i, id);
    } else {
        // The buttons share one name, so the label in the button's value tells them apart. The
        // texts compared below must match the labels written at the end of this function.
        const OXAString pressed =
            Quiz_Posted(info_i, OXAModuleAdministrationButtonName(kQuizAdminPostArgumentPrefix_Action, kEditQuestion)
                                    .GetCStringAccess());
        // The count stays between 1 and 26. Removing takes the last choice: from 4 to 3, the
        // fields A to C are read again and D is not.
        if (pressed.CompareTo("Add Answer", kOXAIgnoreCase) == kOXAEqual && count < kMostAnswers)
            ++count;
        else if (pressed.CompareTo("Remove Answer", kOXAIgnoreCase) == kOXAEqual && count >= 2)
            --count;
        edited.question = Quiz_Posted(info_i, kQuestion);
        edited.answer = Quiz_Posted(info_i, kAnswer);
        edited.difficulty = Quiz_Posted(info_i, kDifficulty);
        edited.imageLocation = Quiz_Posted(info_i, kImageLocation);
    }
    // Brings the choices up to the count, so the loop that writes the fields can index them
    // safely. For a loaded question this adds at most the one empty field; otherwise each choice
    // comes from the post.
    for (OXAUInt32 i = static_cast<OXAUInt32>(edited.choices.size()); i < count; ++i)
        edited.choices.push_back(edited.loaded ? OXAString()
                                               : Quiz_Posted(info_i, ChoiceField(i).GetCStringAccess()));

    OXAString html("<center>\r\n<table width=\"528\" border=\"0\" bgcolor=\"#ffffff\" cellspacing=\"2\" "
                   "cellpadding=\"2\">");
    // The search notifier is left out of this form on purpose: with it, "Add Answer" would load
    // the stored question again and lose what was typed. The empty or filled question identifier
    // tells the save whether to add or to update.
    html << "\r\n<tr>" << kQuizAdminHeaderCell << " colspan=\"4\"><b>&quot;" << OXAModuleSafeText(category)
         << "&quot; Databank Question</b></td></tr>"
         << "\r\n" << kQuizAdminFormStart << OXAModuleHiddenField(kCategory, category)
         << OXAModuleHiddenField(kPageNumber, Quiz_Posted(info_i, kPageNumber, "0"))
         << OXAModuleHiddenField(kQuestionID, questionID)
         << "\r\n<tr><td>Question:</td><td colspan=\"3\">" << TextArea(kQuestion, edited.question, 4)
         << "</td></tr>";
    std::vector<std::pair<OXAString, bool>> letters;
    for (OXAUInt32 i = 0; i < count; ++i) {
        html << "\r\n<tr><td>Answer " << Quiz_Letter(i) << ":</td><td colspan=\"3\">"
             << TextArea(ChoiceField(i), edited.choices[i], 1) << "</td></tr>";
        // The stored answer is normally a letter, compared without regard to case. For a question
        // with one choice it is that choice's text.
        letters.emplace_back(Quiz_Letter(i), Quiz_Letter(i).CompareTo(edited.answer, kOXAIgnoreCase) == kOXAEqual);
    }
    std::vector<std::pair<OXAString, bool>> difficulties;
    for (OXASInt32 level = 1; level <= 10; ++level) {
        const OXAString text = OXAStringUtility::GetStringRepresentation(level);
        // A loaded difficulty is compared as a number, a posted one as text, matching the field
        // that holds it.
        difficulties.emplace_back(text, edited.loaded ? edited.loadedDifficulty == level
                                                      : text.CompareTo(edited.difficulty, kOXAIgnoreCase) == kOXAEqual);
    }
    // The hidden count is the one after adding or removing, so the next request reads exactly the
    // fields shown here.
    html << "\r\n<tr><td>Correct Answer:</td><td colspan=\"3\">" << Select(kAnswer, letters) << "</td></tr>"
         << "\r\n<tr><td>Difficulty:</td><td colspan=\"3\">" << Select(kDifficulty, difficulties) << "</td></tr>"
         << "\r\n<tr><td>Image Location: </td><td colspan=\"3\">"
         << TextArea(OXAString(kImageLocation), edited.imageLocation, 1)
         << OXAModuleHiddenField(kAnswerCount, Quiz_Decimal(count)) << "</td></tr>"
         << "\r\n<tr><td bgcolor=\"#cccccc\" colspan=\"4\">" << Quiz_AdminButton(kEditQuestion, "Add Answer")
         << "&nbsp;" << Quiz_AdminButton(kEditQuestion, "Remove Answer") << "&nbsp;"
         << Quiz_AdminButton(kSaveQuestion, "Save") << "&nbsp;" << Quiz_AdminButton(kListQuestions, "Cancel")
         << "</td></tr>\r\n</form>" << Quiz_AdminPageEnd();
    return html;
}

OXAAPI_Status Quiz_RunAdmin_SaveDatabankQuestion(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAUInt32 id = tables_i.bank;
    OXAString category, question, answer, difficultyText;
    // Saving needs all four fields; if one was not posted, nothing is written and the question
    // list follows.
    if (!Quiz_IsPosted(info_i, kCategory, category) || !Quiz_IsPosted(info_i, kQuestion, question) ||
        !Quiz_IsPosted(info_i, kAnswer, answer) || !Quiz_IsPosted(info_i, kDifficulty, difficultyText))
        return kOXAStatusSuccess;
    const OXAString questionID = Quiz_Posted(info_i, kQuestionID);
    const OXAString imageLocation = Quiz_Posted(info_i, kImageLocation);

    // Up to the editor's count, an absent choice empty; without a count, up
    // to the first choice not posted.
    OXAString countText;
    OXAUInt32 count = kMostAnswers;
    const bool counted = Quiz_IsPosted(info_i, kAnswerCount, countText);
    // The count keeps letters in place: with a count of 4 and only A and C posted, B is stored as
    // an empty choice and C remains the third.
    if (counted)
        count = AnswerCount(countText);
    std::vector<OXAString> choices;
    for (OXAUInt32 i = 0; i < count; ++i) {
        OXAString choice;
        // The field is read first in either case; its absence ends the loop only when no count was
        // posted.
        if (!Quiz_IsPosted(info_i, ChoiceField(i).GetCStringAccess(), choice) && !counted)
            break;
        choices.push_back(choice);
    }
    // Unused fields at the end of the editor do not become choices. An empty choice between filled
    // ones stays.
    while (!choices.empty() && choices.back().IsEmpty())
        choices.pop_back();
    // Empty choices before the first filled one leave no trace.
    OXAString answerList;
    // "x", "", "y" becomes "x__,____,__y", which Quiz_SplitAnswerList turns back into the same
    // three parts.
    for (const OXAString& choice : choices)
        if (!answerList.IsEmpty() || !choice.IsEmpty()) {
            if (!answerList.IsEmpty())
                answerList << kQuizAnswerListDelimiter;
            answerList << choice;
        }
    // One choice: the question is answered by typing its text.
    if (Quiz_SplitAnswerList(answerList).size() == 1)
        answer = answerList;
    const double level = std::trunc(OXAStringUtility::GetNumericalRepresentation(difficultyText));
    // The range is checked before the cast, as converting a double outside the range of int is
    // undefined. "7.9" gives 7; "3000000000", or a value that is not a number, gives 0.
    const int difficulty = level >= -2147483648.0 && level <= 2147483647.0 ? static_cast<int>(level) : 0;
    const OXAString username = Quiz_GetUsername(info_i);

    // Shared by adding and updating, so both store the same fields. It leaves out the owner and
    // the identifier: a new record gets them from AddWithNewIdentifier, a stored one keeps its
    // own.
    auto writeQuestion = [&]() {
        OXAAPI_Status status = OXAGlueDBSetTextFieldValue(info_i, id, kQuizQuestionField_Category, category);
        if (!status)
            status = OXAGlueDBSetLongTextFieldValue(info_i, id, kQuizQuestionField_Question, question);
        if (!status)
            status = OXAGlueDBSetLongTextFieldValue(info_i, id, kQuizQuestionField_AnswerList, answerList);
        if (!status)
            status = OXAGlueDBSetLongTextFieldValue(info_i, id, kQuizField_Answer, answer);
        if (!status)
            status = OXAGlueDBSetIntegerFieldValue(info_i, id, kQuizQuestionField_Difficulty, difficulty);
        // The question list searches for this value; with true the record would be listed as a
        // category.
        if (!status)
            status = OXAGlueDBSetBooleanFieldValue(info_i, id, kQuizField_DefinitionRecord, false);
        if (!status)
            status = OXAGlueDBSetLongTextFieldValue(info_i, id, kQuizQuestionField_ImageLocation, imageLocation);
        return status;
    };
    // The editor posts an empty identifier for a new question.
    if (questionID.IsEmpty())
        return AddWithNewIdentifier(info_i, id, username, writeQuestion);
    // Only the owner's own question is saved again.
    bool found = false;
    if (FindQuestion(info_i, id, questionID, username, found) != kOXAStatusSuccess || !found)
        return kOXAStatusSuccess;
    // FindQuestion left the question current, so the fields are written into that record. No
    // search may come between the two, and the update is skipped if a field could not be set.
    OXAAPI_Status status = writeQuestion();
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, id);
    OXAGlueDBClearSearchResults(info_i, id);
    return status;
}

OXAString Quiz_RunAdmin_ConfirmDatabankQuestionDeletion(OXAModuleInfo* info_i, QuizTables&)
{
    const OXAString category = Quiz_Posted(info_i, kCategory);
    const OXAString questionID = Quiz_Posted(info_i, kQuestionID);
    OXAString question("Are you sure you want to delete question ");
    question << OXAModuleSafeText(questionID) << " of the &quot;" << OXAModuleSafeText(category) << "&quot; category?";
    // The page number and the category go along so that either answer returns to the same page of
    // the same category.
    return ConfirmationPage(question, kDeleteQuestion, kListQuestions,
                            OXAModuleHiddenField(kPageNumber, Quiz_Posted(info_i, kPageNumber, "0")) +
                                OXAModuleHiddenField(kCategory, category) +
                                OXAModuleHiddenField(kQuestionID, questionID));
}

// Needs only the identifier and the owner; the category and page number in the same post serve the
// list shown afterwards.
OXAAPI_Status Quiz_RunAdmin_DeleteDatabankQuestion(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString questionID;
    if (!Quiz_IsPosted(info_i, kQuestionID, questionID))
        return kOXAStatusSuccess;
    std::vector<OXAUInt32> records;
    const Conditions conditions = {{kQuizField_QuestionID, questionID},
                                   {kQuizField_Username, Quiz_GetUsername(info_i)}};
    // Matching the owner as well keeps a posted identifier from deleting another owner's question.
    // If none matches, the list is empty and the call succeeds.
    if (const OXAAPI_Status status = FindRecords(info_i, tables_i.bank, conditions, records))
        return status;
    for (const OXAUInt32 record : records)
        OXAGlueDBDeleteRecord(info_i, tables_i.bank, record);
    return kOXAStatusSuccess;
}
