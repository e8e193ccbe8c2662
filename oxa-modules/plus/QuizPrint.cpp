// Printing a composite quiz: the print options page, and the print, which
// writes the quiz's answer inputs as an HTML fragment (no form) into a file
// of the region and makes the quiz's grade table anew with the fields the
// options choose and the answer-key record.
//
// A print never loses the old grades for nothing: the file name is checked
// and the fragment written to a temporary file before the old grade table
// is dropped; the temporary file replaces the old one only once the new
// table is made. Question, choice and image texts are the administrator's
// and go into the fragment as stored.
#include "QuizBank.h"
#include "QuizGradeTable.h"

#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

namespace {

// Makes the print options page and carries out the print it posts. One pass over the quiz's
// question records builds both the fragment and the list of question IDs and answers, and the
// chosen optional inputs decide both the input block and the grade fields, so the fragment and the
// table fit together. The storage table's search results are shared, so the lookup of the grade
// table has to end before the questions are searched. The file is prepared, then the table
// rebuilt, then the file committed, in that order.
const char kPrintFileLayout[] = "oxaQuiz_PrintFileLayout";
const char kPrintFileName[] = "oxaQuiz_PrintFileName";
const char kLayoutSingleColumn[] = "SingleColumn";
const char kLayoutDoubleColumn[] = "DoubleColumn";
const char kTimeLimitHours[] = "oxaQuiz_TimeLimitHours";
const char kTimeLimitMinutes[] = "oxaQuiz_TimeLimitMinutes";
const char kTimeLimitSeconds[] = "oxaQuiz_TimeLimitSeconds";
// Compared as text with the posted limit, so the parts have to come with two digits, as Digits
// writes them; 0:00:00 would count as a limit.
const char kNoTimeLimit[] = "00:00:00";

constexpr OXAUInt32 kPrint = OXA_FCC("Yank");
constexpr OXAUInt32 kCancel = OXA_FCC("Toto");

// The grade fields kQuizGradeFields indexes.
enum { kLastName, kFirstName, kID, kGrade, kStartDate, kStartTime, kEndDate, kEndTime, kTimeLimit, kElapsed, kTimedOut };

OXAString Digits(OXAUInt32 value_i)
{
    OXAString text(value_i < 10 ? "0" : "");
    text << OXAStringUtility::GetStringRepresentation(value_i);
    return text;
}

OXAString TimeSelect(const char* name_i, OXAUInt32 last_i)
{
    OXAString html("<select name=\"");
    html << name_i << "\">";
    // last_i is included, so 59 gives 60 options. Without a choice the browser posts the first,
    // 00, which leaves the time limit at none.
    for (OXAUInt32 value = 0; value <= last_i; ++value)
        html << "<option value=\"" << Digits(value) << "\">" << Digits(value) << "</option>";
    html << "</select>";
    return html;
}

OXAString Checkbox(const char* name_i, const char* label_i, bool checked_i)
{
    OXAString html("<td><input type=\"checkbox\" name=\"");
    html << name_i << "\" value=\"yes\"" << (checked_i ? " checked" : "") << ">" << label_i << "</td>";
    return html;
}

OXAString SampleTable(bool double_i)
{
    OXAString html("<table border=\"1\" cellpadding=\"2\">");
    for (OXAUInt32 row = 0; row < 4; ++row) {
        html << "<tr>";
        if (double_i)
            html << "<td>" << OXAStringUtility::GetStringRepresentation(row * 2 + 1) << "</td><td>"
                 << OXAStringUtility::GetStringRepresentation(row * 2 + 2) << "</td>";
        else
            html << "<td>" << OXAStringUtility::GetStringRepresentation(row + 1) << "</td>";
        html << "</tr>";
    }
    html << "</table>";
    return html;
}

// The grade fields the options choose, the optional-inputs block and the
// time limit text.
struct OptionalInputs
{
    // Points into kQuizGradeFields, so the pointers stay good when the struct is copied or gone.
    // The order here becomes the field order of the new table.
    std::vector<const QuizGradeField*> fields;
    OXAString block;
    OXAString timeLimit;
};

OptionalInputs ReadOptionalInputs(OXAModuleInfo* info_i)
{
    OptionalInputs inputs;
    const OXAString name = Quiz_Posted(info_i, kQuizGradeFields[kLastName].choice);
    const OXAString id = Quiz_Posted(info_i, kQuizGradeFields[kID].choice);
    inputs.timeLimit << Quiz_Posted(info_i, kTimeLimitHours, "00") << ":" << Quiz_Posted(info_i, kTimeLimitMinutes, "00")
                     << ":" << Quiz_Posted(info_i, kTimeLimitSeconds, "00");
    const auto chosen = [&](int field_i) { return Quiz_Posted(info_i, kQuizGradeFields[field_i].choice).IsNotEmpty(); };

    OXAString& block = inputs.block;
    block << "<table>";
    // With neither box ticked the names are used, so a grade record has something to be listed by;
    // ID alone gives the ID, both boxes give both. The one Name box stands for last and first
    // name.
    if (name.IsNotEmpty() || id.IsEmpty()) {
        inputs.fields.push_back(&kQuizGradeFields[kLastName]);
        inputs.fields.push_back(&kQuizGradeFields[kFirstName]);
        block << "\r\n<tr><td align=\"right\">Last Name:</td><td align=\"left\"><input type=\"text\" "
                 "name=\"oxaQuiz_LastName\" size=\"30\"></td></tr>"
              << "\r\n<tr><td align=\"right\">First Name:</td><td align=\"left\"><input type=\"text\" "
                 "name=\"oxaQuiz_FirstName\" size=\"30\"></td></tr>";
    }
    if (id.IsNotEmpty()) {
        inputs.fields.push_back(&kQuizGradeFields[kID]);
        block << "\r\n<tr><td align=\"right\">ID:</td><td align=\"left\"><input type=\"text\" name=\"oxaQuiz_ID\" "
                 "size=\"30\"></td></tr>";
    }
    inputs.fields.push_back(&kQuizGradeFields[kGrade]);
    // The hidden input holds the date tag as text; the print itself puts no date into the
    // fragment.
    if (chosen(kStartDate)) {
        inputs.fields.push_back(&kQuizGradeFields[kStartDate]);
        block << "\r\n<input type=\"hidden\" name=\"oxaQuiz_StartDate\" value={oxaDate format=\"numericMonth\" "
                 "text=\"/\" format=\"paddedDay\" text=\"/\" format=\"longYear\"}>";
    }
    if (chosen(kStartTime)) {
        inputs.fields.push_back(&kQuizGradeFields[kStartTime]);
        block << "\r\n<input type=\"hidden\" name=\"oxaQuiz_StartTime\" value={oxaTime format=\"militaryHour\" "
                 "text=\":\" format=\"minute\" text=\":\" format=\"second\"}>";
    }
    // An end date or time gets a field in the table but no input in the fragment.
    if (chosen(kEndDate))
        inputs.fields.push_back(&kQuizGradeFields[kEndDate]);
    if (chosen(kEndTime))
        inputs.fields.push_back(&kQuizGradeFields[kEndTime]);
    // The three fields come together or not at all. The limit is not put into the block:
    // RebuildGradeTable stores it in the answer-key record.
    if (inputs.timeLimit != kNoTimeLimit) {
        inputs.fields.push_back(&kQuizGradeFields[kTimeLimit]);
        inputs.fields.push_back(&kQuizGradeFields[kElapsed]);
        inputs.fields.push_back(&kQuizGradeFields[kTimedOut]);
    }
    block << "\r\n</table><p>";
    return inputs;
}

// The id serves twice, as the name of the input in the fragment and as the field name in the grade
// table, so it has to reach both unchanged. The answer goes into the answer-key record.
struct PrintedQuestion
{
    OXAString id;
    OXAString answer;
};

OXAString Tabs(OXAUInt32 depth_i)
{
    OXAString tabs;
    for (OXAUInt32 i = 0; i < depth_i; ++i)
        tabs << "\t";
    return tabs;
}

// One question's markup at its position; the current record of the storage.
OXAString QuestionMarkup(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAUInt32 position_i, bool double_i)
{
    const OXAString id = OXAGlueDBGetTextFieldValue(info_i, id_i, kQuizField_QuestionID);
    const OXAString image = OXAGlueDBGetLongTextFieldValue(info_i, id_i, "ImageLocation");
    // Positions count from 0, so in the double layout an even one is the left cell: it opens the
    // row and the odd one after it closes it. In the single layout each question does both.
    const bool even = position_i % 2 == 0;
    OXAString html;
    if (!double_i || even)
        html << "\n\t<tr>";
    html << "\n\t\t<td valign=\"top\">";
    OXAUInt32 depth = 3;
    // An image puts the question into an outer table, question left and picture right, one level
    // deeper. The test after the question's table has to match this one, or the outer table stays
    // open.
    if (image.IsNotEmpty()) {
        html << "\n\t\t\t<table width=\"100%\"><tr><td align=\"left\">";
        depth = 4;
    }
    const OXAString in = Tabs(depth);
    const OXAString row = Tabs(depth + 1);
    html << "\n" << in << "<table>"
         << "\n" << row << "<tr><td valign=\"top\"><b>"
         << OXAGlueDBGetNumberFieldValue(info_i, id_i, kQuizField_QuestionNumber).GetStringRepresentation()
         << ")</b></td><td><b>" << OXAGlueDBGetLongTextFieldValue(info_i, id_i, "Question") << "</b></td></tr>";
    const std::vector<OXAString> choices = Quiz_SplitAnswerList(OXAGlueDBGetLongTextFieldValue(info_i, id_i, "AnswerList"));
    // A choice posts its letter and not its text: index 0 is A, index 2 is C.
    const auto letter = [](size_t index_i) { return OXAString(static_cast<char>('A' + index_i)); };
    // The number of choices picks the input: 1 gives a text field, 2 to 7 give radio buttons, 8 or
    // more a drop-down list.
    if (choices.size() == 1) {
        html << "\n" << row << "<tr><td>&nbsp;</td><td><input type=\"text\" name=\"" << id
             << "\" size=\"30\"></td></tr>";
    } else if (choices.size() < 8) {
        for (size_t k = 0; k < choices.size(); ++k)
            html << "\n" << row << "<tr><td>&nbsp;</td><td><input type=\"radio\" name=\"" << id << "\" value=\""
                 << letter(k) << "\">" << choices[k] << "</td></tr>";
    } else {
        // The first option is preselected, so a list left alone posts A, while an untouched set of
        // radio buttons posts nothing.
        html << "\n" << row << "<tr><td>&nbsp;</td><td><select name=\"" << id << "\">";
        for (size_t k = 0; k < choices.size(); ++k)
            html << "<option value=\"" << letter(k) << "\"" << (k == 0 ? " selected" : "") << ">" << choices[k]
                 << "</option>";
        html << "</select></td></tr>";
    }
    html << "\n" << in << "</table>";
    if (image.IsNotEmpty())
        html << "\n\t\t\t</td><td align=\"right\"><img src=\"" << image << "\"></td></tr></table>";
    html << "\n\t\t</td>";
    if (!double_i || !even)
        html << "\n\t</tr>\n\t<tr><td>&nbsp;</td></tr>";
    return html;
}

// The definition's grade table; empty when the quiz has none (or its token
// is not one the module makes, which would name another table).
OXAString FindGradeTable(OXAModuleInfo* info_i, OXAUInt32 storage_i, const OXAString& quizName_i,
                         const OXAString& username_i)
{
    OXAString more(" AND ");
    more << kQuizField_DefinitionRecord << "='1'";
    if (Quiz_SearchQuiz(info_i, storage_i, quizName_i, username_i, kQuizType_Composite, more))
        return OXAString();
    // The first record that Quiz_IsRecordOf confirms decides; its question ID field holds the
    // quiz's token, not the ID of a question.
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, storage_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, storage_i))
        if (Quiz_IsRecordOf(info_i, storage_i, quizName_i, username_i))
            return Quiz_GradeTableName(OXAGlueDBGetTextFieldValue(info_i, storage_i, kQuizField_QuestionID));
    return OXAString();
}

// Drops the old grade table and makes the new one with its fields and the
// answer-key record; 'MGen' with the error texts when it cannot be made.
OXAAPI_Status RebuildGradeTable(OXAModuleInfo* info_i, const OXAString& name_i, const OptionalInputs& inputs_i,
                                const std::vector<PrintedQuestion>& questions_i, bool searched_i)
{
    // The old table goes first, so the new one does not start with old fields or grades. The
    // status is not looked at, so a first print, with nothing to drop, goes on as well.
    OXAGlueDBDeleteDatabase(info_i, name_i);
    OpenedDatabase grades(info_i);
    if (grades.Open(name_i, kOXAModuleTableBuildMode) != kOXAStatusSuccess)
        return OXAModuleReportDatabaseFailure(info_i, kOXAModuleDatabaseNotCreated);
    const OXAUInt32 id = grades.ID();
    // After a failed question search inputs_i and questions_i are empty. The table stays without
    // added fields, which the grade pages count as not printed and drop.
    if (!searched_i)
        return kOXAStatusSuccess;
    // The statuses of the single additions and writes are not looked at.
    for (const QuizGradeField* field : inputs_i.fields)
        OXAGlueDBAddField(info_i, id, field->name, field->descriptor);
    // IsKey has to stand between the two groups: readers take the fields before it as grade fields
    // and those after it as questions.
    OXAGlueDBAddField(info_i, id, kQuizGradeField_IsKey, 0x02010000);
    for (const PrintedQuestion& question : questions_i)
        OXAGlueDBAddField(info_i, id, question.id, 0x00070000);
    // The values below go into the record made here, and OXAGlueDBAddRecord stores it, so that
    // call has to come after the last of them.
    OXAGlueDBCreateRecord(info_i, id);
    for (const PrintedQuestion& question : questions_i)
        OXAGlueDBSetLongTextFieldValue(info_i, id, question.id, question.answer);
    // The same test as in ReadOptionalInputs, because the field is added under that condition
    // alone.
    if (inputs_i.timeLimit != kNoTimeLimit)
        OXAGlueDBSetLongTextFieldValue(info_i, id, kQuizGradeFields[kTimeLimit].name, inputs_i.timeLimit);
    OXAGlueDBSetBooleanFieldValue(info_i, id, kQuizGradeField_IsKey, true);
    OXAGlueDBAddRecord(info_i, id);
    return kOXAStatusSuccess;
}

} // namespace

OXAString Quiz_RunAdmin_DisplayPrintOptions(OXAModuleInfo* info_i, QuizTables& tables_io)
{
    OXAString quizName;
    if (!Quiz_IsPosted(info_i, kQuizAdminPostArgument_QuizName, quizName))
        return Quiz_RunAdmin_ListCompositeQuizzes(info_i, tables_io);
    OXAString html = Quiz_AdminPageStart();
    // The print reads these arguments back by name: the checkbox names written here have to match
    // the choice names in kQuizGradeFields, or a ticked box has no effect. The Name box starts
    // ticked, in line with the fallback in ReadOptionalInputs.
    html << "\r\n<tr><td bgcolor=\"#999999\" colspan=\"2\"><b>&quot;" << OXAModuleSafeText(quizName)
         << "&quot; Composite Quiz</b></td></tr>"
         << "\r\n<tr><td colspan=\"2\"><form method=\"post\">"
         << OXAModuleHiddenField(kQuizAdminPostArgument_QuizName, quizName) << "<table width=\"100%\">"
         << "\r\n<tr><td><input type=\"radio\" name=\"" << kPrintFileLayout << "\" value=\"" << kLayoutSingleColumn
         << "\" checked>Single Column Layout</td><td>" << SampleTable(false) << "</td></tr>"
         << "\r\n<tr><td><input type=\"radio\" name=\"" << kPrintFileLayout << "\" value=\"" << kLayoutDoubleColumn
         << "\">Double Column Layout</td><td>" << SampleTable(true) << "</td></tr>"
         << "\r\n<tr><td valign=\"top\"><b>Optional Inputs</b></td><td><table>"
         << "<tr>" << Checkbox("oxaQuiz_LastName", "Name", true) << Checkbox("oxaQuiz_ID", "ID", false) << "</tr>"
         << "<tr>" << Checkbox("oxaQuiz_StartDate", "Start Date", false)
         << Checkbox("oxaQuiz_StartTime", "Start Time", false) << "</tr>"
         << "<tr>" << Checkbox("oxaQuiz_EndDate", "End Date", false) << Checkbox("oxaQuiz_EndTime", "End Time", false)
         << "</tr></table></td></tr>"
         << "\r\n<tr><td><b>Time Limit</b></td><td>" << TimeSelect(kTimeLimitHours, 24) << "&nbsp;:&nbsp;"
         << TimeSelect(kTimeLimitMinutes, 59) << "&nbsp;:&nbsp;" << TimeSelect(kTimeLimitSeconds, 59) << "</td></tr>"
         << "\r\n<tr><td><b>Output File Name</b></td><td>"
         << Quiz_AdminTextInput(kPrintFileName, quizName + OXAString(".txt"), 30, 29) << "</td></tr>"
         << "\r\n<tr><td colspan=\"2\"><font color=\"#ff0000\" size=\"-1\">*Note:  If you print over an existing "
            "quiz, the existing quiz and its corresponding database of grades will be deleted.</font></td></tr>"
         << "\r\n<tr><td colspan=\"2\" align=\"center\">" << Quiz_AdminButton(kPrint, "Print") << " "
         << Quiz_AdminButton(kCancel, "Cancel") << "</td></tr>"
         << "\r\n</table></form></td></tr>" << Quiz_AdminPageEnd();
    return html;
}

OXAAPI_Status Quiz_RunAdmin_PrintCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString quizName;
    OXAString fileName;
    if (!Quiz_IsPosted(info_i, kQuizAdminPostArgument_QuizName, quizName) ||
        !Quiz_IsPosted(info_i, kPrintFileName, fileName))
        return kOXAStatusSuccess;
    // A missing or unknown layout counts as single column.
    const bool doubleColumn =
        Quiz_Posted(info_i, kPrintFileLayout, kLayoutSingleColumn).CompareTo(kLayoutDoubleColumn, kOXAIgnoreCase) ==
        kOXAEqual;
    const OXAString username = Quiz_GetUsername(info_i);
    const OXAUInt32 storage = tables_i.storage;
    // Looked up before the questions, because it searches the same storage table and would replace
    // the results the loop below walks.
    const OXAString gradeTable = FindGradeTable(info_i, storage, quizName, username);

    OptionalInputs inputs;
    std::vector<PrintedQuestion> questions;
    OXAString page;
    OXAString more(" AND ");
    // Records marked 0 are the questions, 1 the definition. The order by question number carries
    // over to the fragment and to the fields of the grade table.
    more << kQuizField_DefinitionRecord << "='0' ORDER BY " << kQuizField_QuestionNumber;
    const bool searched =
        Quiz_SearchQuiz(info_i, storage, quizName, username, kQuizType_Composite, more) == kOXAStatusSuccess;
    if (searched) {
        inputs = ReadOptionalInputs(info_i);
        page << inputs.block << "\n<table width=\"90%\">";
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, storage); moved == kOXAStatusSuccess;
             moved = OXAGlueDBMoveNextRecord(info_i, storage)) {
            // A record left out here takes no position, so the columns of the double layout stay
            // in step.
            if (!Quiz_IsRecordOf(info_i, storage, quizName, username))
                continue;
            // Added before its markup is made, so size minus 1 is its position: 0 for the first
            // question, 1 for the second.
            questions.push_back({OXAGlueDBGetTextFieldValue(info_i, storage, kQuizField_QuestionID),
                                 OXAGlueDBGetLongTextFieldValue(info_i, storage, kQuizField_Answer)});
            page << QuestionMarkup(info_i, storage, static_cast<OXAUInt32>(questions.size() - 1), doubleColumn);
        }
        page << "\n</table>";
    }

    QuizFileWriter writer;
    // A bad file name or a failed write ends the print here, with the old grades still in their
    // table. A status other than zero is a failure.
    if (const OXAAPI_Status status = writer.Prepare(info_i, fileName, page))
        return status;
    if (gradeTable.IsNotEmpty()) {
        // The old grades go in this step. On failure the return skips Commit, so the old fragment
        // stays in place.
        if (const OXAAPI_Status status = RebuildGradeTable(info_i, gradeTable, inputs, questions, searched))
            return status;
    }
    // Comes last, so that the new fragment, whose inputs carry the new field names, does not
    // appear before the table has been made.
    return writer.Commit(info_i);
}
