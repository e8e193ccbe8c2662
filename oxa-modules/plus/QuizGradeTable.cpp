// What the print, the grade pages, the export and the report share about
// grade tables (QuizGradeTable.h).
#include "QuizGradeTable.h"

#include "OXADatabaseNames.h"
#include "OXAFileReplacement.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleFiles.h"
#include "OXAModuleSearchValues.h"
#include "OXASessionToken.h"

// Holds what is known about grade tables: how their names are built from a token, what their
// columns mean, how a value becomes text and which composite quiz a table belongs to. A table's
// fields are split at its IsKey field, with the grade columns before it and the question columns
// after it, and the resulting QuizGradeColumns decides how the records are searched.
// QuizFileWriter puts text into a file in two steps: Prepare writes a replacement, and Commit puts
// it in place. A Commit without a successful Prepare before it fails.
const char kQuizAdminPostArgument_QuizName[] = "oxaQuiz_QuizName";
const char kQuizAdminPostArgument_QuizGradeDatabaseName[] = "oxaQuiz_QuizGradeDatabaseName";
const char kQuizGradeField_IsKey[] = "IsKey";

// clang-format off
const QuizGradeField kQuizGradeFields[11] = {
    // name          descriptor  kind               export choice              label
    {"Last Name",    0x02060032, kQuizGradeText,     "oxaQuiz_LastName",       "Last Name"},
    {"First Name",   0x02060032, kQuizGradeText,     "oxaQuiz_FirstName",      "First Name"},
    {"ID",           0x06060032, kQuizGradeText,     "oxaQuiz_ID",             "ID"},
    {"Grade",        0x02050004, kQuizGradeNumber,   "oxaQuiz_Grade",          "Grade"},
    {"Start Date",   0x00070000, kQuizGradeLongText, "oxaQuiz_StartDate",      "Start Date"},
    {"Start Time",   0x00070000, kQuizGradeLongText, "oxaQuiz_StartTime",      "Start Time"},
    {"End Date",     0x00070000, kQuizGradeLongText, "oxaQuiz_EndDate",        "End Date"},
    {"End Time",     0x00070000, kQuizGradeLongText, "oxaQuiz_EndTime",        "End Time"},
    {"Time Limit",   0x00070000, kQuizGradeLongText, "oxaQuiz_TimeLimit",      "Time Limit"},
    {"Elapsed Time", 0x00070000, kQuizGradeLongText, "oxaQuiz_ElapsedTime",    "Elapsed Time"},
    {"Timed Out",    0x00010000, kQuizGradeBoolean,  "oxaQuiz_TimeoutBoolean", "Timeout Boolean"},
};
// clang-format on

namespace {

// A grade table's name is this prefix, the token and the suffix. Quiz_FindPrintedQuiz takes names
// apart by the lengths of both, so building and parsing stay in step.
const char kGradeTablePrefix[] = "__OXADB__";
const char kGradeTableSuffix[] = "__";

// Both sides are normalized because a listed field name may be spelled differently from the
// label-like names in kQuizGradeFields.
bool SameField(const OXAString& listed_i, const char* name_i)
{
    return OXADatabaseNames::NormalizeFieldName(listed_i)
               .CompareTo(OXADatabaseNames::NormalizeFieldName(OXAString(name_i)), kOXAIgnoreCase) == kOXAEqual;
}

} // namespace

// Anything that is not a session token gives an empty name, which callers have to treat as no
// table.
OXAString Quiz_GradeTableName(const OXAString& token_i)
{
    OXAString name;
    if (OXAIsSessionToken(token_i))
        name << kGradeTablePrefix << token_i << kGradeTableSuffix;
    return name;
}

// The result is an index into kQuizGradeFields and into QuizGradeColumns::present, or -1 for an
// unknown field. The order of the array is therefore part of the contract.
int Quiz_RecognizeGradeField(const OXAString& listedName_i)
{
    for (int i = 0; i < 11; ++i)
        if (SameField(listedName_i, kQuizGradeFields[i].name))
            return i;
    return -1;
}

bool Quiz_IsKeyField(const OXAString& listedName_i)
{
    return SameField(listedName_i, kQuizGradeField_IsKey);
}

// Keeps the table's own field order, which Quiz_ReadGradeColumns depends on to tell grade fields
// from questions.
std::vector<OXAString> Quiz_ListFields(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    std::vector<OXAString> names;
    const OXAUInt32 count = OXAGlueDBGetFieldCount(info_i, id_i);
    for (OXAUInt32 index = 0; index < count; ++index) {
        OXAString name;
        OXAUInt32 descriptor = 0;
        // The first field that cannot be read ends the list; the names gathered up to then are
        // still returned.
        if (OXAGlueDBGetFieldInfo(info_i, id_i, index, name, descriptor) != kOXAStatusSuccess)
            break;
        if (name.CompareTo(kQuizField_OXAID, kOXAIgnoreCase) != kOXAEqual)
            names.push_back(name);
    }
    return names;
}

// For the fields Last Name, ID, IsKey, Q1 and Q2, the first two are listed as grade names, present
// is set at 0 and 2, and Q1 and Q2 become questions. The key field itself goes into neither list,
// and a table without one has no questions.
QuizGradeColumns Quiz_ReadGradeColumns(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    QuizGradeColumns columns;
    bool afterKey = false;
    for (const OXAString& name : Quiz_ListFields(info_i, id_i)) {
        // Tested first, so that a field behind the key is a question even when its name equals a
        // grade field's.
        if (afterKey) {
            columns.questions.push_back(name);
        } else if (Quiz_IsKeyField(name)) {
            afterKey = true;
        } else {
            // Listed even when the name is not recognized; such a field only leaves present
            // untouched.
            columns.listedGradeNames.push_back(name);
            const int index = Quiz_RecognizeGradeField(name);
            if (index >= 0)
                columns.present[index] = true;
        }
    }
    return columns;
}

// Sorts by last name, or by ID when there is no last name column. With neither, the result is
// empty and carries no IsKey condition either.
OXAString Quiz_GradeRecordSearch(const QuizGradeColumns& columns_i)
{
    OXAString search;
    const char* order = columns_i.present[0] ? kQuizGradeFields[0].name
                        : columns_i.present[2] ? kQuizGradeFields[2].name
                                               : nullptr;
    if (order)
        search << kQuizGradeField_IsKey << "='0' ORDER BY " << order;
    return search;
}

// Reads from the current record, so the caller must have moved to one. The kind has to fit the
// field's descriptor, as it picks the getter.
OXAString Quiz_GradeValue(OXAModuleInfo* info_i, OXAUInt32 id_i, const QuizGradeField& field_i)
{
    switch (field_i.kind) {
    case kQuizGradeText:
        return OXAGlueDBGetTextFieldValue(info_i, id_i, field_i.name);
    case kQuizGradeLongText:
        return OXAGlueDBGetLongTextFieldValue(info_i, id_i, field_i.name);
    case kQuizGradeNumber:
        return OXAGlueDBGetNumberFieldValue(info_i, id_i, field_i.name).GetStringRepresentation();
    case kQuizGradeBoolean:
        return OXAString(OXAGlueDBGetBooleanFieldValue(info_i, id_i, field_i.name) ? "true" : "false");
    }
    // Reached only by a kind outside the four above.
    return OXAString();
}

// quizName_o is set only when the result is true. A null username_i accepts any owner.
bool Quiz_FindPrintedQuiz(OXAModuleInfo* info_i, OXAUInt32 storage_i, const OXAString* username_i,
                          const OXAString& gradeTable_i, OXAString& quizName_o)
{
    // sizeof counts the terminating zero, hence the minus one: 9 for the prefix and 2 for the
    // suffix.
    const OXAUInt32 prefixLength = sizeof kGradeTablePrefix - 1;
    const OXAUInt32 suffixLength = sizeof kGradeTableSuffix - 1;
    // A name of 11 characters or fewer has no room for a token, and the unsigned subtraction below
    // would wrap for a shorter one.
    if (gradeTable_i.GetLength() <= prefixLength + suffixLength)
        return false;
    const OXAString token = gradeTable_i.GetSubstring(prefixLength, gradeTable_i.GetLength() - prefixLength - suffixLength);
    // Building the name again checks prefix, suffix and token form at once, because a malformed
    // token gives an empty name that cannot equal this one.
    if (Quiz_GradeTableName(token) != gradeTable_i)
        return false;
    OXAGlueDBClearSearchResults(info_i, storage_i);
    OXAString search = OXAModuleSearchCondition(kQuizField_QuestionID, token);
    // The token of a composite quiz is kept in the QuestionID field of its definition record.
    search << " AND " << OXAModuleSearchCondition(kQuizField_DefinitionRecord, static_cast<OXASInt64>(1)) << " AND "
           << OXAModuleSearchCondition(kQuizField_Type, static_cast<OXASInt64>(kQuizType_Composite));
    if (OXAGlueDBExecuteSearch(info_i, storage_i, search) != kOXAStatusSuccess)
        return false;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, storage_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, storage_i)) {
        // The search may match more loosely than this comparison, so hits with another token are
        // passed over.
        if (OXAGlueDBGetTextFieldValue(info_i, storage_i, kQuizField_QuestionID) != token)
            continue;
        if (username_i && OXAGlueDBGetTextFieldValue(info_i, storage_i, kQuizField_Username) != *username_i)
            continue;
        quizName_o = OXAGlueDBGetTextFieldValue(info_i, storage_i, kQuizField_QuizName);
        return true;
    }
    return false;
}

// Both are defined here, where OXAFileReplacement is a complete type, which destroying
// myReplacement needs.
QuizFileWriter::QuizFileWriter() = default;
QuizFileWriter::~QuizFileWriter() = default;

namespace {

// Sets the message and returns the status in one step, so that a failing caller can return this
// call directly.
OXAAPI_Status CannotWrite(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The file could not be created due to an unknown error.",
                               "Make sure the location is correct and try again.");
    return kOXAStatusUnknownError;
}

} // namespace

// Can be called again, in which case an earlier uncommitted replacement is dropped first. Every
// failure leaves myReplacement empty.
OXAAPI_Status QuizFileWriter::Prepare(OXAModuleInfo* info_i, OXAString& fileName_io, const OXAString& text_i)
{
    myReplacement.reset();
    if (fileName_io.IsEmpty())
        return CannotWrite(info_i);
    // Has to come before the file name check and the opening, so that both work on the location
    // this call leaves in fileName_io.
    if (!OXAModuleConfineLocation(info_i, fileName_io))
        return kOXAStatusNotAuthorized;
    if (OXAModuleRefusesFileName(info_i, fileName_io))
        return kOXAStatusNotAuthorized;
    try {
        // Only the exception for a location that is not a file is turned into a status; any other
        // passes through to the caller.
        myReplacement.reset(new OXAFileReplacement(OXAFileSpecification(fileName_io)));
    } catch (const OXAFileSystemItem::IsNotAFile&) {
        return CannotWrite(info_i);
    }
    OXATextFile* file = myReplacement->GetFile();
    if (!file) {
        myReplacement.reset();
        return CannotWrite(info_i);
    }
    file->WriteLine(text_i, false);
    // Checked before success is reported, so that Commit cannot put an incompletely written text
    // in place.
    if (file->HasWriteFailed()) {
        myReplacement.reset();
        return CannotWrite(info_i);
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status QuizFileWriter::Commit(OXAModuleInfo* info_i)
{
    // An empty myReplacement counts as a failed commit. It is released either way, so a second
    // Commit fails too.
    const bool committed = myReplacement && myReplacement->Commit();
    myReplacement.reset();
    return committed ? kOXAStatusSuccess : CannotWrite(info_i);
}

// When Prepare fails, the writer goes out of scope without a Commit and the failing status is
// passed on.
OXAAPI_Status Quiz_RunAdmin_WriteToFile(OXAModuleInfo* info_i, OXAString& fileName_io, const OXAString& text_i)
{
    QuizFileWriter writer;
    if (const OXAAPI_Status status = writer.Prepare(info_i, fileName_io, text_i))
        return status;
    return writer.Commit(info_i);
}
