// <oxaQuiz mode="..." name="..." type="...">: the quiz tag and its graders.
//
//   grade (default)  name [username] [type]   the score of the posted answers
//   admin            [username] [displayLimit] the administration (QuizAdmin.cpp)
//
// A custom quiz's questions name the posted field of each answer; grading
// adds the points of every answer equal to the expected one (letter case
// ignored, nothing trimmed) and records nothing. A composite quiz also adds
// one grade record to its printed quiz's grade table, "__OXADB__" + token +
// "__": the answers, the person's details, start and end, and with a time
// limit the elapsed time and whether it ran out. The grade table's "ID" is
// unique, so a second submission with one ID is refused and records nothing.
//
// The start stamp comes from the printed page the student posts: time
// limits are advisory.
#include "PlusModule.h"
#include "Quiz.h"

#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"
#include "OXASessionToken.h"
#include "OXATimestamp.h"

#include <vector>

namespace {

const char kModeAdmin[] = "admin";
const char kModeGrade[] = "grade";
const char kTypeCustom[] = "Custom";
const char kTypeComposite[] = "Composite";

const char kGradeField_LastName[] = "Last Name";
const char kGradeField_FirstName[] = "First Name";
const char kGradeField_ID[] = "ID";
const char kGradeField_Grade[] = "Grade";
const char kGradeField_StartDate[] = "Start Date";
const char kGradeField_StartTime[] = "Start Time";
const char kGradeField_EndDate[] = "End Date";
const char kGradeField_EndTime[] = "End Time";
const char kGradeField_TimeLimit[] = "Time Limit";
const char kGradeField_ElapsedTime[] = "Elapsed Time";
const char kGradeField_TimedOut[] = "Timed Out";
const char kGradeField_IsKey[] = "IsKey";

const char kPosted_LastName[] = "oxaQuiz_LastName";
const char kPosted_FirstName[] = "oxaQuiz_FirstName";
const char kPosted_ID[] = "oxaQuiz_ID";
const char kPosted_StartDate[] = "oxaQuiz_StartDate";
const char kPosted_StartTime[] = "oxaQuiz_StartTime";

const char kGradeTablePrefix[] = "__OXADB__";
const char kGradeTableSuffix[] = "__";

// A table the open just made holds no field besides its unique-ID field.
constexpr OXAUInt32 kBuiltTableFieldCount = 2;

struct Question
{
    OXAString argumentName;
    OXAString answer;
    OXANumber points;
};

bool GetPosted(OXAModuleInfo* info_i, const OXAString& name_i, OXAString& value_o)
{
    return OXAGlueGetPostArgument(info_i, name_i, 0, value_o, OXAString());
}

bool HasField(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* name_i)
{
    OXAUInt32 descriptor = 0;
    return OXAGlueDBGetFieldInfo(info_i, id_i, OXAString(name_i), descriptor) == kOXAStatusSuccess;
}

OXANumber NewScore()
{
    return OXANumber(38, 4, "0");
}

// The questions of the quiz (definition records left out), in result
// order. A failed search answers its status.
OXAAPI_Status ReadQuestions(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& quizName_i,
                            const OXAString& username_i, OXASInt32 type_i, std::vector<Question>& questions_o)
{
    OXAString more(" AND ");
    more << kQuizField_DefinitionRecord << "='0'";
    if (const OXAAPI_Status status = Quiz_SearchQuiz(info_i, id_i, quizName_i, username_i, type_i, more))
        return status;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, id_i)) {
        if (!Quiz_IsRecordOf(info_i, id_i, quizName_i, username_i))
            continue;
        questions_o.push_back({OXAGlueDBGetTextFieldValue(info_i, id_i, kQuizField_QuestionID),
                               OXAGlueDBGetLongTextFieldValue(info_i, id_i, kQuizField_Answer),
                               OXAGlueDBGetNumberFieldValue(info_i, id_i, kQuizField_PointValue)});
    }
    return kOXAStatusSuccess;
}

// Adds the question's points when its posted answer is right; the posted
// answer, when there is one.
bool GradeAnswer(OXAModuleInfo* info_i, const Question& question_i, OXANumber& score_io, OXAString& posted_o)
{
    if (!GetPosted(info_i, question_i.argumentName, posted_o))
        return false;
    if (posted_o.CompareTo(question_i.answer, kOXAIgnoreCase) == kOXAEqual && question_i.points.IsNotNull())
        score_io += question_i.points;
    return true;
}

// The quiz storage of a grader; 'MGen' with the error texts set when it
// cannot be opened.
struct GradeRequest
{
    OXAString quizName;
    OXAString username;
};

OXAAPI_Status OpenStorage(OXAModuleInfo* info_i, const DatabaseServices& services_i, OpenedDatabase& storage_io,
                          GradeRequest& request_o)
{
    if (!OXAGlueGetRequiredTagParameter(info_i, OXAStringID("name", kOXAIgnoreCase), 0, request_o.quizName))
        return kOXAStatusMissingRequiredParameter;
    request_o.username = Quiz_GetUsername(info_i);
    return OXAModuleOpenTable(info_i, services_i, storage_io, kQuizDatabase_Name, kQuizDatabaseLayout);
}

OXAAPI_Status RunGradeCustomQuiz(OXAModuleInfo* info_i, const DatabaseServices& services_i, OXAString& output_io)
{
    OpenedDatabase storage(info_i);
    GradeRequest request;
    if (const OXAAPI_Status status = OpenStorage(info_i, services_i, storage, request))
        return status;
    std::vector<Question> questions;
    if (ReadQuestions(info_i, storage.ID(), request.quizName, request.username, kQuizType_Custom, questions) ||
        questions.empty())
        return kOXAStatusSuccess;
    OXANumber score = NewScore();
    for (const Question& question : questions) {
        OXAString posted;
        GradeAnswer(info_i, question, score, posted);
    }
    output_io = score.GetStringRepresentation();
    return kOXAStatusSuccess;
}

// The grade table's name from the composite quiz's definition record; empty
// when there is none, or when its token is not one the module makes (the
// name would reach another table).
OXAString GradeTableName(OXAModuleInfo* info_i, OXAUInt32 id_i, const GradeRequest& request_i)
{
    OXAString more(" AND ");
    more << kQuizField_DefinitionRecord << "='1'";
    if (Quiz_SearchQuiz(info_i, id_i, request_i.quizName, request_i.username, kQuizType_Composite, more))
        return OXAString();
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, id_i)) {
        if (!Quiz_IsRecordOf(info_i, id_i, request_i.quizName, request_i.username))
            continue;
        const OXAString token = OXAGlueDBGetTextFieldValue(info_i, id_i, kQuizField_QuestionID);
        if (!OXAIsSessionToken(token))
            return OXAString();
        OXAString name(kGradeTablePrefix);
        name << token << kGradeTableSuffix;
        return name;
    }
    return OXAString();
}

// Writes the posted value into the field when both are there.
void CopyPosted(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* field_i, const char* posted_i)
{
    OXAString value;
    if (HasField(info_i, id_i, field_i) && GetPosted(info_i, posted_i, value))
        OXAGlueDBSetTextFieldValue(info_i, id_i, field_i, value);
}

// Start as posted, when the table keeps it (empty otherwise).
OXAString CopyStart(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* field_i, const char* posted_i)
{
    OXAString value;
    if (!HasField(info_i, id_i, field_i))
        return value;
    if (GetPosted(info_i, posted_i, value))
        OXAGlueDBSetLongTextFieldValue(info_i, id_i, field_i, value);
    return value;
}

// Every field of the new grade record but the answers; the single writes'
// statuses are not looked at.
void SetKeyValues(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& timeLimit_i, const OXANumber& score_i)
{
    CopyPosted(info_i, id_i, kGradeField_LastName, kPosted_LastName);
    CopyPosted(info_i, id_i, kGradeField_FirstName, kPosted_FirstName);
    CopyPosted(info_i, id_i, kGradeField_ID, kPosted_ID);
    const OXAString startDate = CopyStart(info_i, id_i, kGradeField_StartDate, kPosted_StartDate);
    const OXAString startTime = CopyStart(info_i, id_i, kGradeField_StartTime, kPosted_StartTime);
    const OXATimestamp now;
    const OXAString endDate = now.Get(OXATimestamp::kFormatNumericalDate, false, OXANumber());
    const OXAString endTime = now.Get(OXATimestamp::kFormatMilitaryTime, false, OXANumber());
    if (HasField(info_i, id_i, kGradeField_EndDate))
        OXAGlueDBSetLongTextFieldValue(info_i, id_i, kGradeField_EndDate, endDate);
    if (HasField(info_i, id_i, kGradeField_EndTime))
        OXAGlueDBSetLongTextFieldValue(info_i, id_i, kGradeField_EndTime, endTime);
    if (HasField(info_i, id_i, kGradeField_TimeLimit)) {
        OXAGlueDBSetLongTextFieldValue(info_i, id_i, kGradeField_TimeLimit, timeLimit_i);
        const QuizElapsedTime elapsed = Quiz_ComputeElapsedTime(startDate, startTime, endDate, endTime, timeLimit_i);
        OXAGlueDBSetLongTextFieldValue(info_i, id_i, kGradeField_ElapsedTime, elapsed.text);
        OXAGlueDBSetBooleanFieldValue(info_i, id_i, kGradeField_TimedOut, elapsed.timedOut);
    }
    OXAGlueDBSetNumberFieldValue(info_i, id_i, kGradeField_Grade, score_i);
}

// The grade table of a printed quiz, open; false when it cannot be opened
// or was never printed (a table the open made is dropped again).
bool OpenGradeTable(OXAModuleInfo* info_i, const OXAString& name_i, OpenedDatabase& grades_io)
{
    if (name_i.IsEmpty() || grades_io.Open(name_i, kOXAModuleTableUseMode) != kOXAStatusSuccess)
        return false;
    if (HasField(info_i, grades_io.ID(), kGradeField_IsKey))
        return true;
    const bool madeByTheOpen = OXAGlueDBGetFieldCount(info_i, grades_io.ID()) < kBuiltTableFieldCount;
    grades_io.Close();
    if (madeByTheOpen)
        OXAGlueDBDeleteDatabase(info_i, name_i);
    return false;
}

// The key record's time limit, when the table keeps one.
OXAString KeyTimeLimit(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAGlueDBClearSearchResults(info_i, id_i);
    OXAString search(kGradeField_IsKey);
    search << "='1'";
    if (OXAGlueDBExecuteSearch(info_i, id_i, search) != kOXAStatusSuccess ||
        OXAGlueDBMoveFirstRecord(info_i, id_i) != kOXAStatusSuccess || !HasField(info_i, id_i, kGradeField_TimeLimit))
        return OXAString();
    return OXAGlueDBGetLongTextFieldValue(info_i, id_i, kGradeField_TimeLimit);
}

// 'MUnq' when the table keeps an "ID" and a record holds the posted one
// already (the table's unique "ID" still refuses a second record added at
// the same moment); the status of a failed search.
OXAAPI_Status CheckIDIsNew(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString posted;
    if (!HasField(info_i, id_i, kGradeField_ID) || !GetPosted(info_i, kPosted_ID, posted))
        return kOXAStatusSuccess;
    bool found = false;
    if (const OXAAPI_Status status =
            OXAModuleFindExactly(info_i, id_i, kGradeField_ID, posted, kOXAModuleMatchBytes, found))
        return status;
    return found ? kOXAStatusValueNotUnique : kOXAStatusSuccess;
}

// A grade record that was not added: no score is shown for answers that
// were not recorded.
OXAAPI_Status ReportNotRecorded(OXAModuleInfo* info_i, OXAAPI_Status status_i, OXAString& output_io)
{
    output_io.Empty();
    if (status_i == kOXAStatusValueNotUnique) {
        OXAGlueSetErrorInformation(info_i, "You may only submit a quiz one time.", "This action cannot be bypassed.");
        return kOXAStatusGeneralError;
    }
    OXAGlueSetErrorInformation(info_i, "Your answers could not be recorded.",
                               "Please contact the webmaster to report this problem.");
    return status_i;
}

OXAAPI_Status RunGradeCompositeQuiz(OXAModuleInfo* info_i, const DatabaseServices& services_i,
                                    OXAString& output_io)
{
    OXAAPI_Status status = kOXAStatusSuccess;
    {
        OpenedDatabase storage(info_i);
        GradeRequest request;
        if (const OXAAPI_Status openStatus = OpenStorage(info_i, services_i, storage, request))
            return openStatus;
        const OXAString gradeTable = GradeTableName(info_i, storage.ID(), request);
        std::vector<Question> questions;
        if (ReadQuestions(info_i, storage.ID(), request.quizName, request.username, kQuizType_Composite,
                          questions))
            return kOXAStatusSuccess;
        OpenedDatabase grades(info_i);
        if (!OpenGradeTable(info_i, gradeTable, grades))
            return kOXAStatusSuccess;
        const OXAString timeLimit = KeyTimeLimit(info_i, grades.ID());
        if ((status = CheckIDIsNew(info_i, grades.ID())) != kOXAStatusSuccess)
            return ReportNotRecorded(info_i, status, output_io);
        if ((status = OXAGlueDBCreateRecord(info_i, grades.ID())) != kOXAStatusSuccess)
            return status;
        OXANumber score = NewScore();
        for (const Question& question : questions) {
            OXAString posted;
            if (GradeAnswer(info_i, question, score, posted))
                OXAGlueDBSetLongTextFieldValue(info_i, grades.ID(), question.argumentName, posted);
        }
        if (!questions.empty())
            output_io = score.GetStringRepresentation();
        SetKeyValues(info_i, grades.ID(), timeLimit, score);
        // The same "ID" posted through another server meanwhile loses here.
        status = OXAGlueDBAddRecord(info_i, grades.ID(), kOXADBAddMayLoseOnUnique);
    }
    if (status == kOXAStatusSuccess)
        return status;
    return ReportNotRecorded(info_i, status, output_io);
}

} // namespace

OXAAPI_Status ProcessQuiz(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString mode;
    OXAGlueGetTagParameter(info_i, OXAStringID("mode", kOXAIgnoreCase), 0, mode, OXAString(kModeGrade));
    // The administration starts the database services behind its gate.
    if (mode.CompareTo(kModeAdmin, kOXAIgnoreCase) == kOXAEqual)
        return Quiz_RunAdmin(info_i, output_io);
    if (mode.CompareTo(kModeGrade, kOXAIgnoreCase) == kOXAEqual) {
        const DatabaseServices services(info_i);
        if (services.Status() != kOXAStatusSuccess)
            return OXAModuleReportDatabaseFailure(info_i, kOXAModuleDatabaseNotInitialized);
        return Quiz_RunGrade(info_i, services, output_io);
    }
    OXAString text("The value \"");
    text << mode << "\" is an invalid mode value.";
    OXAGlueSetErrorInformation(info_i, text,
                               "Please set the \"mode\" parameter equal to a valid mode value.  Valid modes include "
                               "\"admin\" and \"grade\".  The default mode is \"grade\".");
    return kOXAStatusInvalidMode;
}

OXAAPI_Status Quiz_RunGrade(OXAModuleInfo* info_i, const DatabaseServices& services_i, OXAString& output_io)
{
    OXAString type;
    OXAGlueGetTagParameter(info_i, OXAStringID("type", kOXAIgnoreCase), 0, type, OXAString(kTypeComposite));
    if (type.CompareTo(kTypeCustom, kOXAIgnoreCase) == kOXAEqual)
        return RunGradeCustomQuiz(info_i, services_i, output_io);
    return RunGradeCompositeQuiz(info_i, services_i, output_io);
}
