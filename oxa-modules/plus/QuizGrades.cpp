// The grades of printed composite quizzes in the administration: the list
// of the owner's grade tables, the grades of one quiz (with the form that
// opens the grade report), the export options and the tab-separated export
// into a file of the region.
//
// A posted grade table name counts only when it is the grade table of one
// of the owner's composite quizzes. Names, IDs and grades are what students
// typed: they are shown through the markup writer.
#include "QuizGradeTable.h"

#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"

#include <map>
#include <string>

namespace {

// Builds the grade pages of the administration and the text of the export file. The quiz name and
// the grade table name travel from page to page as hidden form fields, and the pages that work on
// one quiz check them against the storage again before they open the table. What those pages offer
// is read from the table's own field list, so they follow the options the quiz was printed with.
// The export returns a status and no page; the function after it picks the page by the same file
// name argument.
const char kExportFileLocation[] = "oxaQuiz_ExportFileLocation";
const char kAnswers[] = "oxaQuiz_Answers";
const char kErrorMessage[] = "oxaQuiz_ErrorMessage";
const char kNotPrintedToView[] = "*This quiz has not been printed yet, and therefore has no grades to view.";
const char kNotPrintedToExport[] = "*This quiz has not been printed yet, and therefore has no grades to export.";

constexpr OXAUInt32 kList = OXA_FCC("Limp");
constexpr OXAUInt32 kMain = OXA_FCC("Able");
constexpr OXAUInt32 kView = OXA_FCC("Meat");
constexpr OXAUInt32 kExportOptions = OXA_FCC("Oral");
constexpr OXAUInt32 kExport = OXA_FCC("Play");
constexpr OXAUInt32 kDetails = OXA_FCC("Nude");

// A table the open just made holds no field besides its unique-ID field.
constexpr OXAUInt32 kPrintedFieldCount = 2;

const char* Colour(OXAUInt32 row_i)
{
    return row_i % 2 == 0 ? "#cccccc" : "#aaaaaa";
}

OXAString QuizFields(const OXAString& quizName_i, const OXAString& gradeTable_i)
{
    return OXAModuleHiddenField(kQuizAdminPostArgument_QuizName, quizName_i) +
           OXAModuleHiddenField(kQuizAdminPostArgument_QuizGradeDatabaseName, gradeTable_i);
}

// The quiz and grade table posted, when the table is one of the owner's
// printed quizzes; false otherwise.
bool ReadPostedQuiz(OXAModuleInfo* info_i, const QuizTables& tables_i, OXAString& quizName_o, OXAString& gradeTable_o)
{
    OXAString stored;
    const OXAString username = Quiz_GetUsername(info_i);
    // The tests stop at the first that fails, so on false the output names may be filled in part
    // and must not be relied on. Passing the username limits the match to that user's quizzes; a
    // null pointer there would match any owner's.
    return Quiz_IsPosted(info_i, kQuizAdminPostArgument_QuizName, quizName_o) &&
           Quiz_IsPosted(info_i, kQuizAdminPostArgument_QuizGradeDatabaseName, gradeTable_o) &&
           Quiz_FindPrintedQuiz(info_i, tables_i.storage, &username, gradeTable_o, stored);
}

// The page of a quiz that was never printed.
OXAString NotPrinted(const OXAString& quizName_i, const char* text_i)
{
    // text_i goes into the page as given, so it has to be fixed text such as the two kNotPrinted
    // messages; the quiz name came with the post and is escaped.
    OXAString html("<center><form method=\"post\"><table width=\"528\" border=\"0\" cellspacing=\"2\" "
                   "cellpadding=\"2\">");
    html << "\r\n<tr><td bgcolor=\"#999999\"><b>&quot;" << OXAModuleSafeText(quizName_i)
         << "&quot; Quiz Grades</b></td></tr>"
         << "\r\n<tr><td>&nbsp;</td></tr>"
         << "\r\n<tr><td><font color=\"#ff0000\">" << text_i << "</font></td></tr>"
         << "\r\n<tr><td>&nbsp;</td></tr>"
         << "\r\n<tr><td align=\"center\">" << Quiz_AdminButton(kList, "Back") << "</td></tr>"
         << "\r\n</table></form></center>";
    return html;
}

// With kPrinted alone the table is left open for the caller. kNoQuiz means the names were missing
// or not the owner's, kNotOpened that they were good but the open failed; the view answers both
// with the list, the export options answer the second with an empty page.
enum PostedQuiz { kNoQuiz, kNotOpened, kNotPrinted, kPrinted };

// The posted quiz's grade table, open when kPrinted; a table the open made
// (the quiz was never printed) is dropped again.
PostedQuiz OpenPostedQuiz(OXAModuleInfo* info_i, const QuizTables& tables_i, OXAString& quizName_o,
                          OpenedDatabase& grades_io)
{
    OXAString gradeTable;
    // The check has to come before the open: opening can make a table and the lines below can drop
    // one, so an unchecked name could reach a table of something else.
    if (!ReadPostedQuiz(info_i, tables_i, quizName_o, gradeTable))
        return kNoQuiz;
    if (grades_io.Open(gradeTable, kOXAModuleTableUseMode) != kOXAStatusSuccess)
        return kNotOpened;
    // A table the open just made counts 1 field, which is below 2. A print whose question search
    // failed leaves a table without added fields as well, and that one is taken as not printed
    // too.
    if (OXAGlueDBGetFieldCount(info_i, grades_io.ID()) >= kPrintedFieldCount)
        return kPrinted;
    grades_io.Close();
    OXAGlueDBDeleteDatabase(info_i, gradeTable);
    return kNotPrinted;
}

// Runs the search of the grade records; false when it fails.
bool SearchGrades(OXAModuleInfo* info_i, OXAUInt32 id_i, const QuizGradeColumns& columns_i)
{
    OXAGlueDBClearSearchResults(info_i, id_i);
    return OXAGlueDBExecuteSearch(info_i, id_i, Quiz_GradeRecordSearch(columns_i)) == kOXAStatusSuccess;
}

OXAString TagParameter(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, OXAString());
    return value;
}

OXAString URLEncoded(const OXAString& text_i)
{
    return OXAStringUtility::GetURLEncodedString(text_i, true);
}

} // namespace

OXAString Quiz_RunAdmin_ListQuizGradeDatabases(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    const OXAString username = Quiz_GetUsername(info_i);
    OXAString html = Quiz_AdminPageStart();
    html << "\r\n<tr><td bgcolor=\"#999999\" width=\"50%\"><b>Composite Quiz Name</b></td>"
            "<td bgcolor=\"#999999\" width=\"50%\"><b>Operation</b></td></tr>"
         << "\r\n<tr><form method=\"post\"><td>&nbsp;</td><td align=\"center\">" << Quiz_AdminButton(kMain, "Back")
         << "</td></form></tr>";

    // Keyed by the grade table's name, in byte order; a name keeps its
    // first quiz.
    std::map<std::string, std::pair<OXAString, OXAString>> quizzes;
    const OXAUInt32 storage = tables_i.storage;
    OXAGlueDBClearSearchResults(info_i, storage);
    OXAString search = OXAModuleSearchCondition(kQuizField_Username, username);
    search << " AND " << OXAModuleSearchCondition(kQuizField_DefinitionRecord, static_cast<OXASInt64>(1)) << " AND "
           << OXAModuleSearchCondition(kQuizField_Type, static_cast<OXASInt64>(kQuizType_Composite));
    if (OXAGlueDBExecuteSearch(info_i, storage, search) == kOXAStatusSuccess) {
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, storage); moved == kOXAStatusSuccess;
             moved = OXAGlueDBMoveNextRecord(info_i, storage)) {
            // The owner is compared again in code, so the list does not rest on how the database
            // matches text.
            if (OXAGlueDBGetTextFieldValue(info_i, storage, kQuizField_Username) != username)
                continue;
            const OXAString quizName = OXAGlueDBGetTextFieldValue(info_i, storage, kQuizField_QuizName);
            // In a definition record the question ID field holds the token the table name is made
            // from. A token the module does not make gives an empty name, and the test below
            // leaves that quiz out.
            const OXAString table =
                Quiz_GradeTableName(OXAGlueDBGetTextFieldValue(info_i, storage, kQuizField_QuestionID));
            // emplace leaves an existing key alone: two definition records with the same token
            // give one row, under the quiz name met first.
            if (quizName.IsNotEmpty() && table.IsNotEmpty())
                quizzes.emplace(std::string(table.GetCStringAccess(), table.GetLength()),
                                std::make_pair(table, quizName));
        }
    }
    OXAUInt32 row = 0;
    for (const auto& entry : quizzes) {
        const char* colour = Colour(row++);
        // A row is a form of its own, so either button posts the hidden names of its row and not
        // those of another quiz.
        html << "\r\n<tr><form method=\"post\"><td bgcolor=\"" << colour << "\">"
             << QuizFields(entry.second.second, entry.second.first) << OXAModuleSafeText(entry.second.second)
             << "</td><td bgcolor=\"" << colour << "\" align=\"center\">" << Quiz_AdminButton(kView, "View Grades")
             << " " << Quiz_AdminButton(kExportOptions, "Export") << "</td></form></tr>";
    }
    OXAString error;
    if (OXAGlueGetPageVariable(info_i, kErrorMessage, error, OXAString()))
        html << "\r\n<tr><td colspan=\"2\"><font color=\"#ff0000\" size=\"-1\">*" << OXAModuleSafeText(error)
             << "</font></td></tr>";
    html << Quiz_AdminPageEnd();
    return html;
}

OXAString Quiz_RunAdmin_ListQuizGrades(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString quizName;
    OpenedDatabase grades(info_i);
    const PostedQuiz posted = OpenPostedQuiz(info_i, tables_i, quizName, grades);
    if (posted == kNotPrinted)
        return NotPrinted(quizName, kNotPrintedToView);
    if (posted != kPrinted)
        return Quiz_RunAdmin_ListQuizGradeDatabases(info_i, tables_i);
    const OXAString gradeTable = Quiz_Posted(info_i, kQuizAdminPostArgument_QuizGradeDatabaseName);

    // Without a usable key (logged) the form has no link to post to.
    const OXAString link =
        Quiz_GradeReportLink(info_i, quizName, gradeTable, TagParameter(info_i, "odbcDataSource"),
                             TagParameter(info_i, "odbcUsername"), TagParameter(info_i, "odbcPassword"));
    const OXAUInt32 id = grades.ID();
    const QuizGradeColumns columns = Quiz_ReadGradeColumns(info_i, id);
    OXAString html = Quiz_AdminPageStart();
    // The report form sends both names URL-encoded, unlike the forms that post back to the
    // administration, and opens in the window named printable.
    html << "\r\n<tr><td bgcolor=\"#999999\" colspan=\"3\"><b>&quot;" << OXAModuleSafeText(quizName)
         << "&quot; Quiz Grades</b></td></tr>"
         << "\r\n<tr><td colspan=\"3\" align=\"right\"><table><tr><td><form method=\"post\" action=\""
         << OXAModuleSafeText(link) << "\" target=\"printable\">"
         << QuizFields(URLEncoded(quizName), URLEncoded(gradeTable)) << Quiz_AdminButton(kDetails, "View Details")
         << "</form></td><td><form method=\"post\">" << Quiz_AdminButton(kList, "Back")
         << "</form></td></tr></table></td></tr>";
    // Indexes 0 to 3 are last name, first name, ID and grade, the order the print's enum has too.
    // The last name decides for the pair, since the print adds both names together.
    const bool byName = columns.present[0];
    if ((byName || columns.present[2]) && SearchGrades(info_i, id, columns)) {
        OXAUInt32 row = 0;
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id); moved == kOXAStatusSuccess;
             moved = OXAGlueDBMoveNextRecord(info_i, id)) {
            const char* colour = Colour(row++);
            html << "\r\n<tr>";
            // Names take two cells of 143, an ID one cell of 286 over two columns, so the grade
            // lands in the third column either way. A table with both shows the names.
            if (byName)
                html << "<td bgcolor=\"" << colour << "\" width=\"143\">"
                     << OXAModuleSafeText(Quiz_GradeValue(info_i, id, kQuizGradeFields[0])) << "</td><td bgcolor=\""
                     << colour << "\" width=\"143\">"
                     << OXAModuleSafeText(Quiz_GradeValue(info_i, id, kQuizGradeFields[1])) << "</td>";
            else
                html << "<td bgcolor=\"" << colour << "\" colspan=\"2\" width=\"286\">"
                     << OXAModuleSafeText(Quiz_GradeValue(info_i, id, kQuizGradeFields[2])) << "</td>";
            html << "<td bgcolor=\"" << colour << "\" width=\"142\" align=\"center\">"
                 << OXAModuleSafeText(Quiz_GradeValue(info_i, id, kQuizGradeFields[3])) << "</td></tr>";
        }
    }
    html << Quiz_AdminPageEnd();
    return html;
}

OXAString Quiz_RunAdmin_DisplayGradeExportOptions(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString quizName;
    OpenedDatabase grades(info_i);
    const PostedQuiz posted = OpenPostedQuiz(info_i, tables_i, quizName, grades);
    if (posted == kNoQuiz)
        return Quiz_RunAdmin_ListQuizGradeDatabases(info_i, tables_i);
    if (posted == kNotOpened)
        return OXAString();
    if (posted == kNotPrinted)
        return NotPrinted(quizName, kNotPrintedToExport);
    const OXAString gradeTable = Quiz_Posted(info_i, kQuizAdminPostArgument_QuizGradeDatabaseName);

    OXAString html = Quiz_AdminPageStart();
    html << "\r\n<tr><td bgcolor=\"#999999\" colspan=\"2\"><b>&quot;" << OXAModuleSafeText(quizName)
         << "&quot; Composite Quiz</b></td></tr>"
         << "\r\n<tr><td colspan=\"2\"><form method=\"post\">" << QuizFields(quizName, gradeTable)
         << "<table width=\"100%\">"
         << "\r\n<tr><td valign=\"top\"><b>Export Options</b></td><td><table>";
    OXAUInt32 boxes = 0;
    // Two boxes make a row: an even count opens it, an odd count closes it. The captures are by
    // reference, so a call appends to html and moves the count on.
    const auto box = [&](const char* name_i, const char* label_i) {
        html << (boxes % 2 == 0 ? "<tr>" : "") << "<td><input type=\"checkbox\" name=\"" << name_i
             << "\" value=\"yes\">" << label_i << "</td>" << (boxes % 2 == 1 ? "</tr>" : "");
        ++boxes;
    };
    for (const OXAString& name : Quiz_ListFields(info_i, grades.ID())) {
        // The question fields after IsKey get no boxes; the one Answers box stands for them.
        // Stopping here also keeps a question whose name happens to match a grade field from
        // making a box.
        if (Quiz_IsKeyField(name))
            break;
        const int index = Quiz_RecognizeGradeField(name);
        if (index >= 0)
            box(kQuizGradeFields[index].choice, kQuizGradeFields[index].label);
    }
    // Taken before the Answers box moves the count. After 4 grade boxes the count is even, so
    // Answers opens a row and a blank cell has to fill and close it; after 3 it lands second in
    // its row and closes that itself.
    const bool startsRow = boxes % 2 == 0;
    box(kAnswers, "Answers");
    if (startsRow)
        html << "<td>&nbsp;</td></tr>";
    html << "</table></td></tr>"
         << "\r\n<tr><td><b>Export File Name</b></td><td>" << Quiz_AdminTextInput(kExportFileLocation, OXAString(), 30, 29)
         << "</td></tr>"
         << "\r\n<tr><td colspan=\"2\" align=\"center\">" << Quiz_AdminButton(kExport, "Export") << " "
         << Quiz_AdminButton(kList, "Cancel") << "</td></tr>"
         << "\r\n</table></form></td></tr>" << Quiz_AdminPageEnd();
    return html;
}

OXAAPI_Status Quiz_RunAdmin_ExportQuizGrades(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString quizName;
    OXAString gradeTable;
    if (!ReadPostedQuiz(info_i, tables_i, quizName, gradeTable))
        return kOXAStatusSuccess;
    OXAString fileName;
    if (!Quiz_IsPosted(info_i, kExportFileLocation, fileName))
        return kOXAStatusSuccess; // the options page again
    // A choice is made when its argument was posted at all.
    OXAString posted;
    bool chosen[11] = {};
    // A browser leaves an unticked checkbox out of the post, so presence is the test and the value
    // in posted is not used.
    for (int i = 0; i < 11; ++i)
        chosen[i] = Quiz_IsPosted(info_i, kQuizGradeFields[i].choice, posted);
    const bool withAnswers = Quiz_IsPosted(info_i, kAnswers, posted);

    OXAString text;
    OpenedDatabase grades(info_i);
    if (grades.Open(gradeTable, kOXAModuleTableUseMode) == kOXAStatusSuccess) {
        const OXAUInt32 id = grades.ID();
        const QuizGradeColumns columns = Quiz_ReadGradeColumns(info_i, id);
        // Header and records both walk kQuizGradeFields with the same marks, then the questions in
        // table order, which keeps a value under its heading.
        for (int i = 0; i < 11; ++i)
            if (chosen[i])
                text << kQuizGradeFields[i].name << "\t";
        if (withAnswers)
            for (const OXAString& question : columns.questions)
                text << question << "\t";
        // Empty values at the end of a line leave no TABs.
        text.TrimRight(" \t\r\n", text.GetLength());
        // The line end is added after the trim, which would remove it again. With two fields
        // chosen, the two names each followed by a TAB become two names with one TAB between them.
        text << "\n";
        if (SearchGrades(info_i, id, columns)) {
            for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id); moved == kOXAStatusSuccess;
                 moved = OXAGlueDBMoveNextRecord(info_i, id)) {
                // A record is built in a string of its own: trimming text itself would also eat
                // the line ends before a record whose values are all empty.
                OXAString line;
                for (int i = 0; i < 11; ++i)
                    if (chosen[i])
                        line << Quiz_GradeValue(info_i, id, kQuizGradeFields[i]) << "\t";
                if (withAnswers)
                    for (const OXAString& question : columns.questions)
                        line << OXAGlueDBGetLongTextFieldValue(info_i, id, question) << "\t";
                // The values Smith, empty, 90, empty end as Smith, TAB, TAB, 90: the gap in the
                // middle keeps its TAB, so 90 stays in its column.
                line.TrimRight(" \t\r\n", line.GetLength());
                text << line << "\n";
            }
        }
    }
    grades.Close();
    return Quiz_RunAdmin_WriteToFile(info_i, fileName, text);
}

OXAString Quiz_RunAdmin_PageAfterExport(OXAModuleInfo* info_i, QuizTables& tables_i)
{
    OXAString fileName;
    // The same test as in the export: without a file name nothing was written, so the options come
    // up again for the quiz; otherwise the list is shown, with the error text if one is set.
    if (!Quiz_IsPosted(info_i, kExportFileLocation, fileName))
        return Quiz_RunAdmin_DisplayGradeExportOptions(info_i, tables_i);
    return Quiz_RunAdmin_ListQuizGradeDatabases(info_i, tables_i);
}
