// <oxaQuiz mode="admin">: the quiz administration's frame. Every page is a
// form posting back to its own page; the pressed button's name, the prefix
// "1oxaQuizAction=" and a four-character code in base 36, names the action.
// The frame opens the tables the action needs (databank, storage, or both),
// runs the action's change, builds the page after it and closes the tables.
//
// The administrator's gate comes first; a change posted from another site
// is refused before anything is opened. Actions whose pages are not built
// yet open their tables and show the main page.
#include "Quiz.h"
#include "QuizBank.h"
#include "QuizGradeTable.h"

#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"

// Turns one pressed button into one administration page. Quiz_RunAdmin reads the action code from
// the button's name, finds its row in kActions through FindAction, and lets that row decide which
// tables are opened, which change runs and which page is written afterwards. The change and the
// page get the same QuizTables, so the page shows the records as the change left them. The other
// functions are building blocks for such pages: the surrounding table, inputs, buttons, posted
// values, the list of quiz names and the record that defines a quiz.
const char kQuizAdminPostArgumentPrefix_Action[] = "1oxaQuizAction=";

namespace {

// This code must keep a row in kActions. It is also the default when a request names no action, as
// on the first view of the page.
constexpr OXAUInt32 kActionMain = OXA_FCC("Able");

// Bit flags: Quiz_RunAdmin tests kBank and kStorage separately with "&", so kBoth has to stay 1 |
// 2 = 3.
enum Tables : unsigned { kNone = 0, kBank = 1, kStorage = 2, kBoth = 3 };

// An operation changes records and returns a status; a page returns markup and has no way to
// report a failure.
typedef OXAAPI_Status (*Operation)(OXAModuleInfo*, QuizTables&);
typedef OXAString (*Page)(OXAModuleInfo*, QuizTables&);

// One row of the dispatch table. A new action needs its row here and a button made with the same
// code; the frame itself needs no change.
struct Action
{
    OXAUInt32 code;
    // The tables opened before the operation and the page run. With kNone the frame returns before
    // the step that runs operations, so a row with an operation has to name at least one table.
    unsigned tables;
    // In kActions this is true exactly for the rows that have an operation. A new row with an
    // operation needs it too, since the refusal in Quiz_RunAdmin looks at this flag and not at the
    // operation.
    bool changes;        // refused when posted from another site
    Operation operation; // runs first; its status is the result
    Page page;           // none yet: the main page
};

// clang-format off
const Action kActions[] = {
    // code             tables     changes  operation                                   page
    {OXA_FCC("Able"), kNone,    false, nullptr,                                  nullptr},
    {OXA_FCC("Ache"), kBoth,    true,  Quiz_RunAdmin_AddCompositeQuizQuestion,  Quiz_RunAdmin_ListDatabankQuestionsForCompositeQuiz},
    {OXA_FCC("Bard"), kStorage, false, nullptr,                                 Quiz_RunAdmin_ViewCompositeQuizQuestion},
    {OXA_FCC("Beer"), kBank,    false, nullptr,                                 Quiz_RunAdmin_ListDatabankCategories},
    {OXA_FCC("Clip"), kStorage, true,  Quiz_RunAdmin_UpdateCompositeQuizQuestion, Quiz_RunAdmin_ListCompositeQuizQuestions},
    {OXA_FCC("Crab"), kBank,    true,  Quiz_RunAdmin_CreateDatabankCategory,    Quiz_RunAdmin_ListDatabankCategories},
    {OXA_FCC("Dice"), kNone,    false, nullptr,                                 Quiz_RunAdmin_ConfirmCompositeQuizQuestionDeletion},
    {OXA_FCC("Door"), kNone,    false, nullptr,                                 Quiz_RunAdmin_ConfirmDatabankCategoryDeletion},
    {OXA_FCC("Echo"), kBank,    true,  Quiz_RunAdmin_DeleteDatabankCategory,    Quiz_RunAdmin_ListDatabankCategories},
    {OXA_FCC("Enos"), kStorage, true,  Quiz_RunAdmin_DeleteCompositeQuizQuestion, Quiz_RunAdmin_ListCompositeQuizQuestions},
    {OXA_FCC("Feud"), kBank,    false, nullptr,                                 Quiz_RunAdmin_ListDatabankQuestions},
    {OXA_FCC("Funk"), kBoth,    false, nullptr,                                 Quiz_RunAdmin_ListCategoriesForCompositeQuiz},
    {OXA_FCC("Gear"), kBank,    true,  Quiz_RunAdmin_SaveDatabankQuestion,      Quiz_RunAdmin_ListDatabankQuestions},
    {OXA_FCC("Grab"), kBoth,    false, nullptr,                                 Quiz_RunAdmin_ListDatabankQuestionsForCompositeQuiz},
    {OXA_FCC("Hope"), kBank,    false, nullptr,                                 Quiz_RunAdmin_DisplayDatabankQuestion},
    {OXA_FCC("Huge"), kBoth,    false, nullptr,                                 Quiz_RunAdmin_DisplayCompositeQuestionOptions},
    {OXA_FCC("Iron"), kStorage, false, nullptr,                                  Quiz_RunAdmin_DisplayPrintOptions},
    {OXA_FCC("Isle"), kNone,    false, nullptr,                                 Quiz_RunAdmin_ConfirmDatabankQuestionDeletion},
    {OXA_FCC("July"), kBoth,    false, nullptr,                                 Quiz_RunAdmin_DisplayGenerationOptions},
    {OXA_FCC("Junk"), kBank,    true,  Quiz_RunAdmin_DeleteDatabankQuestion,    Quiz_RunAdmin_ListDatabankQuestions},
    {OXA_FCC("Kink"), kBoth,    true,  Quiz_RunAdmin_PopulateCompositeQuiz,     Quiz_RunAdmin_ListCompositeQuizzes},
    {OXA_FCC("Kite"), kStorage, false, nullptr,                                  Quiz_RunAdmin_ListCustomQuizzes},
    {OXA_FCC("Limp"), kStorage, false, nullptr,                                  Quiz_RunAdmin_ListQuizGradeDatabases},
    {OXA_FCC("Luck"), kStorage, true,  Quiz_RunAdmin_CreateCustomQuiz,           Quiz_RunAdmin_ListCustomQuizzes},
    {OXA_FCC("Meat"), kStorage, false, nullptr,                                  Quiz_RunAdmin_ListQuizGrades},
    {OXA_FCC("Mint"), kNone,    false, nullptr,                                  Quiz_RunAdmin_ConfirmCustomQuizDeletion},
    {OXA_FCC("Nuts"), kStorage, true,  Quiz_RunAdmin_DeleteCustomQuiz,           Quiz_RunAdmin_ListCustomQuizzes},
    {OXA_FCC("Oral"), kStorage, false, nullptr,                                  Quiz_RunAdmin_DisplayGradeExportOptions},
    {OXA_FCC("Orko"), kStorage, false, nullptr,                                  Quiz_RunAdmin_ListCustomQuizQuestions},
    {OXA_FCC("Play"), kStorage, true,  Quiz_RunAdmin_ExportQuizGrades,           Quiz_RunAdmin_PageAfterExport},
    {OXA_FCC("Pure"), kStorage, true,  Quiz_RunAdmin_CreateCustomQuizQuestion,   Quiz_RunAdmin_ListCustomQuizQuestions},
    {OXA_FCC("Quit"), kStorage, true,  Quiz_RunAdmin_UpdateCustomQuizQuestion,   Quiz_RunAdmin_ListCustomQuizQuestions},
    {OXA_FCC("Rank"), kNone,    false, nullptr,                                  Quiz_RunAdmin_ConfirmCustomQuizQuestionDeletion},
    {OXA_FCC("Sack"), kStorage, true,  Quiz_RunAdmin_DeleteCustomQuizQuestion,   Quiz_RunAdmin_ListCustomQuizQuestions},
    {OXA_FCC("Toto"), kStorage, false, nullptr,                                 Quiz_RunAdmin_ListCompositeQuizzes},
    {OXA_FCC("Unit"), kStorage, true,  Quiz_RunAdmin_CreateCompositeQuiz,       Quiz_RunAdmin_ListCompositeQuizzes},
    {OXA_FCC("Vase"), kNone,    false, nullptr,                                 Quiz_RunAdmin_ConfirmCompositeQuizDeletion},
    {OXA_FCC("Wood"), kStorage, true,  Quiz_RunAdmin_DeleteCompositeQuiz,       Quiz_RunAdmin_ListCompositeQuizzes},
    {OXA_FCC("Xena"), kBoth,    true,  Quiz_RunAdmin_RegenerateCompositeQuiz,   Quiz_RunAdmin_ListCompositeQuizzes},
    {OXA_FCC("Yank"), kStorage, true,  Quiz_RunAdmin_PrintCompositeQuiz,         Quiz_RunAdmin_ListCompositeQuizzes},
    {OXA_FCC("Zero"), kStorage, false, nullptr,                                 Quiz_RunAdmin_ListCompositeQuizQuestions},
};
// clang-format on

const Action& FindAction(OXAUInt32 code_i)
{
    // A linear search that returns the first row with the code, so a second row with the same code
    // would never be reached.
    for (const Action& action : kActions)
        if (action.code == code_i)
            return action;
    // An unknown code gets the first row, the main page, which opens no table and changes nothing.
    // The "Able" row must therefore stay first in kActions.
    return kActions[0];
}

// The rows of the main page in display order. Each code must have a row in kActions, or its button
// leads back to the main page. The descriptions are written as markup without escaping.
const struct
{
    OXAUInt32 code;
    const char* label;
    const char* description;
} kMainRows[] = {
    {OXA_FCC("Beer"), "Create Questions",
     "Select this action to add questions with answers to the quiz databank.  Questions defined here can be used "
     "to create composite quizzes."},
    {OXA_FCC("Toto"), "Edit Composite Quizzes",
     "Select this action to create composite quizzes from questions stored in the quiz databank."},
    {OXA_FCC("Limp"), "Manage Composite Quizzes",
     "Select this action to manage composite quizzes that have been created."},
    {OXA_FCC("Kite"), "Edit Custom Quizzes",
     "Select this action to create custom quizzes based on user created forms."},
};

// Needs no request and no table, so it can stand in for any action whose row has no page.
OXAString DisplayMain()
{
    // The form has no action attribute, so the browser posts it back to the address of the page it
    // is on.
    OXAString html("<center><form method=\"post\">\r\n<table width=\"528\" border=\"0\" bgcolor=\"#ffffff\" "
                   "cellspacing=\"2\" cellpadding=\"2\">");
    html << "\r\n<tr><td bgcolor=\"#999999\" colspan=\"2\"><b>Quiz Administration</b></td></tr>"
         << "\r\n<tr><td colspan=\"2\">&nbsp;</td></tr>";
    // Puts the rule between rows and not above the first one: four rows give three rules.
    bool first = true;
    for (const auto& row : kMainRows) {
        if (!first)
            html << "\r\n<tr><td colspan=\"2\"><hr></td></tr>";
        first = false;
        html << "\r\n<tr><td>" << Quiz_AdminButton(row.code, row.label) << "</td><td><table width=\"90%\"><tr><td>"
             << row.description << "</td></tr></table></td></tr>";
    }
    html << "\r\n<tr><td colspan=\"2\">&nbsp;</td></tr>"
         << "\r\n<tr><td bgcolor=\"#cccccc\" colspan=\"2\">&nbsp;</td></tr>"
         << "\r\n</table>\r\n</center></form>";
    return html;
}

} // namespace

// The code travels in the button's name and the label in its value. A browser sends only the
// pressed button, so one form can offer several actions. Two buttons may share a code and differ
// by label, as the question editor's "Add Answer" and "Remove Answer" do.
OXAString Quiz_AdminButton(OXAUInt32 code_i, const char* label_i)
{
    return OXAModuleSubmitButton(kQuizAdminPostArgumentPrefix_Action, code_i, label_i);
}

// Gives the page builders in other files access to DisplayMain, which is local to this one.
OXAString Quiz_AdminMainPage()
{
    return DisplayMain();
}

// Opens a quiz list with the row for creating a quiz. The table is left open: the caller adds its
// rows and then Quiz_AdminPageEnd. The title is written as markup, so it has to be escaped
// already.
OXAString Quiz_AdminQuizListStart(const char* title_i, OXAUInt32 createCode_i)
{
    OXAString html = Quiz_AdminPageStart();
    html << "\r\n<tr><td bgcolor=\"#999999\" width=\"50%\"><b>" << title_i
         << "</b></td><td bgcolor=\"#999999\" width=\"50%\"><b>Operation</b></td></tr>"
         << "\r\n<tr><form method=\"post\"><td>"
         << Quiz_AdminTextInput(kQuizAdminPostArgument_QuizName, OXAString(), 30, 25) << "</td><td>"
         << Quiz_AdminButton(createCode_i, "Create") << "&nbsp;" << Quiz_AdminButton(kActionMain, "Back")
         << "</td></form></tr>";
    return html;
}

// Collects the names of one owner's quizzes of one type from their definition records. The map
// orders them by lower-cased name, and names that differ only in case share a key: "Math" followed
// by "MATH" gives the single entry "Math". A failed search gives an empty map, which the caller
// cannot tell from an owner without quizzes.
std::map<std::string, OXAString> Quiz_AdminQuizNames(OXAModuleInfo* info_i, OXAUInt32 id_i,
                                                     const OXAString& username_i, OXASInt32 type_i)
{
    std::map<std::string, OXAString> quizzes;
    // Results left by an earlier search on this table are dropped before the new one. The walk
    // below also moves the table's current record, so a caller must not rely on its position
    // afterwards.
    OXAGlueDBClearSearchResults(info_i, id_i);
    OXAString search = OXAModuleSearchCondition(kQuizField_Username, username_i);
    search << " AND " << kQuizField_DefinitionRecord << "='1' AND " << kQuizField_Type << "='"
           << OXAStringUtility::GetStringRepresentation(type_i) << "'";
    if (OXAGlueDBExecuteSearch(info_i, id_i, search) != kOXAStatusSuccess)
        return quizzes;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, id_i)) {
        // The search ignores letter case: only the owner's own records count.
        const OXAString name = OXAGlueDBGetTextFieldValue(info_i, id_i, kQuizField_QuizName);
        // A definition record without a name is passed over, since the list would have nothing to
        // show or to post back for it.
        if (name.IsEmpty() || OXAGlueDBGetTextFieldValue(info_i, id_i, kQuizField_Username) != username_i)
            continue;
        OXAString lower(name);
        lower.ConvertToLowercase();
        // The first name found for a key stays, because emplace does not replace an existing
        // entry.
        quizzes.emplace(std::string(lower.GetCStringAccess(), lower.GetLength()), name);
    }
    OXAGlueDBClearSearchResults(info_i, id_i);
    return quizzes;
}

// Asks before a quiz is deleted and touches no record itself. The name goes into a hidden field
// because the deletion is a separate request. Both buttons are in the same form, so "No" posts the
// name as well, to the list's action.
OXAString Quiz_AdminConfirmQuizDeletion(OXAModuleInfo* info_i, OXAUInt32 deleteCode_i, OXAUInt32 listCode_i)
{
    const OXAString quizName = Quiz_Posted(info_i, kQuizAdminPostArgument_QuizName);
    OXAString html = Quiz_AdminPageStart();
    html << "\r\n<tr><td colspan=\"2\" align=\"center\">Are you sure you want to delete the &quot;"
         << OXAModuleSafeText(quizName) << "&quot; quiz?</td></tr>"
         << "\r\n<tr><form method=\"post\"><td width=\"50%\" align=\"center\">" << Quiz_AdminButton(deleteCode_i, "Yes")
         << "</td><td width=\"50%\" align=\"center\">" << Quiz_AdminButton(listCode_i, "No")
         << OXAModuleHiddenField(kQuizAdminPostArgument_QuizName, quizName) << "</td></form></tr>"
         << Quiz_AdminPageEnd();
    return html;
}

// Adds the record that makes a quiz exist, the one Quiz_AdminQuizNames later finds. It does not
// look for a quiz of the same name, so a caller that wants unique names checks first. Each step
// runs only while the status is still success, and the first failure is returned.
OXAAPI_Status Quiz_AddDefinitionRecord(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& quizName_i,
                                       const OXAString& username_i, OXASInt32 type_i)
{
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kQuizField_QuizName, quizName_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kQuizField_Username, username_i);
    // Only a composite quiz gets a generated token as its identifier here; for other types the
    // field is not set.
    if (!status && type_i == kQuizType_Composite)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kQuizField_QuestionID, Quiz_GenerateToken(info_i));
    if (!status)
        status = OXAGlueDBSetNumberFieldValue(info_i, id_i, kQuizField_PointValue, OXANumber(0));
    // This flag and the type below are what Quiz_AdminQuizNames searches for. Without them the
    // quiz would be stored but not listed.
    if (!status)
        status = OXAGlueDBSetBooleanFieldValue(info_i, id_i, kQuizField_DefinitionRecord, true);
    if (!status)
        status = OXAGlueDBSetIntegerFieldValue(info_i, id_i, kQuizField_Type, static_cast<int>(type_i));
    // The record is added last, so a field that cannot be set keeps a half-filled definition from
    // being added.
    if (!status)
        status = OXAGlueDBAddRecord(info_i, id_i);
    return status;
}

// Opens the centred table that Quiz_AdminPageEnd closes; the rows written between the two must be
// complete.
OXAString Quiz_AdminPageStart()
{
    return OXAString("<center>\r\n<table width=\"528\" border=\"0\" cellspacing=\"2\" cellpadding=\"2\">");
}

OXAString Quiz_AdminPageEnd()
{
    return OXAString("\r\n</table>\r\n</center>");
}

// The value is escaped, the name is not, so name_i has to be a plain constant. The maximum length
// is a limit in the browser only; code that stores the value cannot count on it.
OXAString Quiz_AdminTextInput(const char* name_i, const OXAString& value_i, int size_i, int maxLength_i)
{
    OXAString field("<input type=\"text\" name=\"");
    field << name_i << "\" value=\"" << OXAModuleSafeText(value_i) << "\" size=\""
          << OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(size_i)) << "\" maxlength=\""
          << OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(maxLength_i)) << "\">";
    return field;
}

// Tells a field that was not posted from one posted empty, which Quiz_Posted cannot do. Changes
// use it to do nothing when their form field is missing.
bool Quiz_IsPosted(OXAModuleInfo* info_i, const char* name_i, OXAString& value_o)
{
    return OXAGlueGetPostArgument(info_i, name_i, 0, value_o, OXAString());
}

// For fields where absence has a sensible meaning: the default takes the missing field's place,
// such as "0" for a page number.
OXAString Quiz_Posted(OXAModuleInfo* info_i, const char* name_i, const char* default_i)
{
    OXAString value;
    OXAGlueGetPostArgument(info_i, name_i, 0, value, OXAString(default_i));
    return value;
}

OXAAPI_Status Quiz_RunAdmin(OXAModuleInfo* info_i, OXAString& output_io)
{
    // Runs before the action is even looked up. Any status but success ends the call, with
    // output_io as the check left it.
    if (const OXAAPI_Status status = OXAModuleRequireAdministrator(info_i, output_io))
        return status;
    const Action& action =
        FindAction(OXAModuleGetAdministrationAction(info_i, kQuizAdminPostArgumentPrefix_Action, kActionMain));
    // A form on another site that the administrator's browser posts here
    // carries the cached credentials: nothing changes for it.
    if (action.changes && OXAModuleRefusesChangeFromAnotherSite(info_i))
        return OXAModuleReportChangeFromAnotherSite(info_i);

    // The main page and the questions need no table.
    if (action.tables == kNone) {
        // Pages that need no table still take a QuizTables, so they get an unfilled one and must
        // not read its IDs.
        QuizTables none;
        output_io = action.page ? action.page(info_i, none) : DisplayMain();
        return kOXAStatusSuccess;
    }
    // Declared before the two tables and therefore destroyed after them, on every return path.
    const DatabaseServices services(info_i);
    // Both objects live until the function returns, so the tables stay open while the operation
    // and the page use their IDs.
    OpenedDatabase bank(info_i);
    OpenedDatabase storage(info_i);
    OXAAPI_Status status = kOXAStatusSuccess;
    if (action.tables & kBank)
        status = OXAModuleOpenTable(info_i, services, bank, kQuizQuestionDatabase_Name, kQuizQuestionDatabaseLayout);
    // The storage is opened even when the databank failed. If both fail, the storage's status is
    // the one returned.
    if (action.tables & kStorage) {
        const OXAAPI_Status opened =
            OXAModuleOpenTable(info_i, services, storage, kQuizDatabase_Name, kQuizDatabaseLayout);
        if (opened)
            status = opened;
    }
    // With a needed table missing, neither the operation nor the page runs.
    if (status)
        return status;
    // For an action that needs one table, the other ID comes from an object that was never opened.
    // Operations and pages may use only the tables their row names.
    QuizTables tables;
    tables.bank = bank.ID();
    tables.storage = storage.ID();
    if (action.operation)
        status = action.operation(info_i, tables);
    // The page is built even when the operation failed, and the operation's status is still what
    // the caller gets.
    output_io = action.page ? action.page(info_i, tables) : DisplayMain();
    return status;
}
