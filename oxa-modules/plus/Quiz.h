// The quizzes behind <oxaQuiz>: the question databank and the quiz storage
// (module tables of the region's database, or of the ODBC data source the
// tag names), grading of custom and composite quizzes, the grade record of
// a composite quiz, and the administration pages of mode "admin".
//
// A quiz is the records of one "QuizName", "Username" (the owner, the tag's
// "username") and "Type" (1 custom, 2 composite): one definition record and
// its questions. The engine's text equality ignores letter case and reads
// "*" at either end of a value as a wildcard, so every walk over search
// results keeps only the records whose name and owner are exactly the ones
// asked for.
//
// Everything runs during one tag call on its thread; nothing is kept
// between calls.
#ifndef QUIZ_H
#define QUIZ_H

#include "OXAModuleDatabase.h"
#include "OXAModuleKeys.h"
#include "OXANumber.h"
#include "OXAStringUtility.h"
#include <map>
#include <string>

extern const char kQuizQuestionDatabase_Name[];
extern const char kQuizDatabase_Name[];

extern const char kQuizField_OXAID[];
extern const char kQuizField_QuizName[];
extern const char kQuizField_Username[];
extern const char kQuizField_QuestionNumber[];
extern const char kQuizField_QuestionID[];
extern const char kQuizField_Answer[];
extern const char kQuizField_PointValue[];
extern const char kQuizField_DefinitionRecord[];
extern const char kQuizField_Type[];

extern const char kQuizDefaultUsername[];
constexpr OXASInt32 kQuizType_Custom = 1;
constexpr OXASInt32 kQuizType_Composite = 2;

// The layouts of the databank and of the storage (fields in order).
extern const OXAModuleTableLayout kQuizQuestionDatabaseLayout;
extern const OXAModuleTableLayout kQuizDatabaseLayout;

// The tag's owner: "username", "Admin" when not given.
OXAString Quiz_GetUsername(OXAModuleInfo* info_i);

// Searches the storage (after clearing earlier results) for the records of
// one quiz: QuizName, Username and Type, then the extra conditions (" AND
// ..." or " ORDER BY ...", may be empty). A search whose records are then
// changed or deleted reads the names literally ("*" is the character).
// Its status.
enum QuizSearchReading { kQuizSearchListing, kQuizSearchLiteral };
OXAAPI_Status Quiz_SearchQuiz(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& quizName_i,
                              const OXAString& username_i, OXASInt32 type_i, const OXAString& more_i,
                              QuizSearchReading reading_i = kQuizSearchListing);
// Whether the current record is exactly of that quiz and owner.
bool Quiz_IsRecordOf(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& quizName_i,
                     const OXAString& username_i);

// A posted decimal number (a question number, points): an optional "-",
// 1 to 9 digits, optionally "." and 1 to 9 digits; nothing else. False for
// any other text, which the caller refuses.
bool Quiz_ReadDecimal(const OXAString& text_i, OXANumber& number_o);

// The token that names a composite quiz's grade table "__OXADB__" + token +
// "__": the system's session token (unguessable, at most 25 characters).
OXAString Quiz_GenerateToken(OXAModuleInfo* info_i);

// "Elapsed Time" and "Timed Out" of a grade record, from the start and end
// dates (month/day/year) and times (hour:minute:second) and the time limit
// (hours:minutes:seconds).
struct QuizElapsedTime
{
    OXAString text;
    bool timedOut = false;
};
QuizElapsedTime Quiz_ComputeElapsedTime(const OXAString& startDate_i, const OXAString& startTime_i,
                                        const OXAString& endDate_i, const OXAString& endTime_i,
                                        const OXAString& timeLimit_i);

// The tag's handler: its mode, with the database services of the tag's
// connection parameters (Quiz.cpp).
OXAAPI_Status ProcessQuiz(OXAModuleInfo* info_i, OXAString& output_io);
// Mode "grade": the grader the tag's "type" names (Quiz.cpp).
OXAAPI_Status Quiz_RunGrade(OXAModuleInfo* info_i, const DatabaseServices& services_i, OXAString& output_io);
// Mode "admin": the administrator's gate, then the pressed button's action
// and its page (QuizAdmin.cpp).
OXAAPI_Status Quiz_RunAdmin(OXAModuleInfo* info_i, OXAString& output_io);

// The identifiers of the tables the administration frame opened for an
// action.
struct QuizTables
{
    OXAUInt32 bank = 0;
    OXAUInt32 storage = 0;
};

// The custom quiz administration (QuizCustomAdmin.cpp).
OXAString Quiz_RunAdmin_ListCustomQuizzes(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_CreateCustomQuiz(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_ConfirmCustomQuizDeletion(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_DeleteCustomQuiz(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_ListCustomQuizQuestions(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_CreateCustomQuizQuestion(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_UpdateCustomQuizQuestion(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_ConfirmCustomQuizQuestionDeletion(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_DeleteCustomQuizQuestion(OXAModuleInfo* info_i, QuizTables& tables_i);

// Printing a composite quiz (QuizPrint.cpp), its grade tables' lists and
// export (QuizGrades.cpp).
OXAString Quiz_RunAdmin_DisplayPrintOptions(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_PrintCompositeQuiz(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_ListQuizGradeDatabases(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_ListQuizGrades(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAString Quiz_RunAdmin_DisplayGradeExportOptions(OXAModuleInfo* info_i, QuizTables& tables_i);
OXAAPI_Status Quiz_RunAdmin_ExportQuizGrades(OXAModuleInfo* info_i, QuizTables& tables_i);
// The page after an export: its options again when no file name was posted.
OXAString Quiz_RunAdmin_PageAfterExport(OXAModuleInfo* info_i, QuizTables& tables_i);
// The "Quiz" action: the grade report of one printed quiz (QuizAction.cpp).
OXAAPI_Status ProcessQuizAction(OXAModuleInfo* info_i, OXAString& output_io);
// The quiz link key, and the grade report link of a grade table with the
// tag's ODBC values sealed under it (empty when the key is unusable).
extern const OXAModuleKeyName kQuizLinkKey;
OXAString Quiz_GradeReportLink(OXAModuleInfo* info_i, const OXAString& quizName_i, const OXAString& gradeTable_i,
                               const OXAString& source_i, const OXAString& user_i, const OXAString& password_i);

// What the administration pages share: the button prefix, the page frame
// and the writers of buttons and inputs.
extern const char kQuizAdminPostArgumentPrefix_Action[];
OXAString Quiz_AdminButton(OXAUInt32 code_i, const char* label_i);
// "<center>" and the table every page sits in; its closing bytes.
OXAString Quiz_AdminPageStart();
OXAString Quiz_AdminPageEnd();
// The administration pages' form start and header cell.
constexpr char kQuizAdminFormStart[] = "<form method=\"post\">";
constexpr char kQuizAdminHeaderCell[] = "<td bgcolor=\"#999999\"";
// A number as the pages write it; the letter of answer index_i (0 is "A").
inline OXAString Quiz_Decimal(long long value_i)
{
    return OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(value_i));
}
inline OXAString Quiz_Letter(OXAUInt32 index_i)
{
    OXAString letter;
    letter += static_cast<char>('A' + index_i);
    return letter;
}
// The administration's main page.
OXAString Quiz_AdminMainPage();
// The start of a quiz list page (title column, a name input with "Create"
// posting createCode_i, and "Back").
OXAString Quiz_AdminQuizListStart(const char* title_i, OXAUInt32 createCode_i);
// The names of the owner's quizzes of that type in the storage table id_i,
// keyed by the lower-cased name (the first found stays).
std::map<std::string, OXAString> Quiz_AdminQuizNames(OXAModuleInfo* info_i, OXAUInt32 id_i,
                                                     const OXAString& username_i, OXASInt32 type_i);
// The question before a quiz of the posted name is deleted: "Yes" posts
// deleteCode_i, "No" listCode_i.
OXAString Quiz_AdminConfirmQuizDeletion(OXAModuleInfo* info_i, OXAUInt32 deleteCode_i, OXAUInt32 listCode_i);
// Adds the definition record of a quiz of that type to the storage table
// id_i (a composite quiz's with a new token in its QuestionID).
OXAAPI_Status Quiz_AddDefinitionRecord(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& quizName_i,
                                       const OXAString& username_i, OXASInt32 type_i);
// A text input holding the value made safe.
OXAString Quiz_AdminTextInput(const char* name_i, const OXAString& value_i, int size_i, int maxLength_i);
// A posted value, the default when absent; and whether it was posted.
OXAString Quiz_Posted(OXAModuleInfo* info_i, const char* name_i, const char* default_i = "");
bool Quiz_IsPosted(OXAModuleInfo* info_i, const char* name_i, OXAString& value_o);

#endif
