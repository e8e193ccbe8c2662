// The grade table of a printed composite quiz, as the print makes it and the
// grade pages, the export and the report read it: "__OXADB__" + token +
// "__", the grade fields in a fixed order ending with "IsKey", then one
// long-text field per question. A listed field is a grade field when its
// name matches after the engine's field-name normalisation, so a name the
// database stores as "Last_Name" is still "Last Name".
//
// Only names made from a token the module makes are grade tables: a
// definition record or a posted name that names another table never reaches
// it.
#ifndef QUIZGRADETABLE_H
#define QUIZGRADETABLE_H

#include "Quiz.h"

#include <memory>
#include <vector>

enum QuizGradeFieldKind { kQuizGradeText, kQuizGradeLongText, kQuizGradeNumber, kQuizGradeBoolean };

struct QuizGradeField
{
    const char* name;
    OXAUInt32 descriptor;
    QuizGradeFieldKind kind;
    const char* choice; // the export's checkbox
    const char* label;
};

// The eleven grade fields, in the order of the table, the export and the
// report; "IsKey" follows them.
extern const QuizGradeField kQuizGradeFields[11];
extern const char kQuizGradeField_IsKey[];

extern const char kQuizAdminPostArgument_QuizName[];
extern const char kQuizAdminPostArgument_QuizGradeDatabaseName[];

// The grade table's name for a token; empty when the token is not one the
// module makes.
OXAString Quiz_GradeTableName(const OXAString& token_i);

// The index in kQuizGradeFields of a listed field's name; -1 for another.
int Quiz_RecognizeGradeField(const OXAString& listedName_i);
bool Quiz_IsKeyField(const OXAString& listedName_i);

// The fields of an open table as listed (OXAIDFIELD left out), up to the
// first that cannot be read.
std::vector<OXAString> Quiz_ListFields(OXAModuleInfo* info_i, OXAUInt32 id_i);

// The listed fields before "IsKey" that are grade fields, as a mark per
// grade field, and the question fields after "IsKey" as listed.
struct QuizGradeColumns
{
    bool present[11] = {};
    std::vector<OXAString> listedGradeNames; // header cells: every field before "IsKey"
    std::vector<OXAString> questions;
};
QuizGradeColumns Quiz_ReadGradeColumns(OXAModuleInfo* info_i, OXAUInt32 id_i);

// The search of the grade records (the answer key left out): by last name
// when the table has it, else by ID, else every record.
OXAString Quiz_GradeRecordSearch(const QuizGradeColumns& columns_i);

// One value of the current record as text: grades without trailing fraction
// zeros, "Timed Out" as "true" or "false".
OXAString Quiz_GradeValue(OXAModuleInfo* info_i, OXAUInt32 id_i, const QuizGradeField& field_i);

// Whether the storage holds a composite quiz of the owner (any owner when
// username_i is null) whose grade table is that name; its quiz name.
bool Quiz_FindPrintedQuiz(OXAModuleInfo* info_i, OXAUInt32 storage_i, const OXAString* username_i,
                          const OXAString& gradeTable_i, OXAString& quizName_o);

// A text file of the region written in two steps: Prepare checks the name
// (relative names against the page's folder; the name becomes the file's
// path) and writes the text, as one line ended with CR LF, to a temporary
// file beside it; Commit renames that over the old file in one step. A
// writer destroyed without Commit leaves the old file as it was. 'MNAu' for
// a name that leads out of the region or that a page may not write; 'MUnk'
// with the error texts when the file cannot be written.
class OXAFileReplacement;
class QuizFileWriter
{
public:
    QuizFileWriter();
    ~QuizFileWriter();
    QuizFileWriter(const QuizFileWriter&) = delete;
    QuizFileWriter& operator=(const QuizFileWriter&) = delete;

    OXAAPI_Status Prepare(OXAModuleInfo* info_i, OXAString& fileName_io, const OXAString& text_i);
    OXAAPI_Status Commit(OXAModuleInfo* info_i);

private:
    std::unique_ptr<OXAFileReplacement> myReplacement;
};
// Prepare, then Commit.
OXAAPI_Status Quiz_RunAdmin_WriteToFile(OXAModuleInfo* info_i, OXAString& fileName_io, const OXAString& text_i);

#endif
