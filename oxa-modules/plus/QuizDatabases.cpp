// The quiz tables' layouts and what grading and the administration share
// about them: the search for one quiz's records, the exact match of its
// name and owner, posted decimal numbers, the grade table's token and the
// elapsed time of a grade record.
#include "Quiz.h"

#include "OXAInertText.h"
#include "OXAJulianDay.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"
#include "OXASessionToken.h"
#include "OXAStringUtility.h"

#include <cmath>
#include <cstdlib>
#include <vector>

const char kQuizQuestionDatabase_Name[] = "__OXADB__QuizQuestionDB__";
const char kQuizDatabase_Name[] = "__OXADB__Quiz_Storage__";

const char kQuizField_OXAID[] = "OXAIDFIELD";
const char kQuizField_QuizName[] = "QuizName";
const char kQuizField_Username[] = "Username";
const char kQuizField_QuestionNumber[] = "QuestionNumber";
const char kQuizField_QuestionID[] = "QuestionID";
const char kQuizField_Answer[] = "Answer";
const char kQuizField_PointValue[] = "PointValue";
const char kQuizField_DefinitionRecord[] = "DefinitionRecord";
const char kQuizField_Type[] = "Type";

const char kQuizDefaultUsername[] = "Admin";

namespace {

const OXAModuleField kQuestionFields[] = {
    {"Username", 0x02060019},         // indexed text of 25
    {"QuestionID", 0x06060019},       // indexed, unique text of 25
    {"Category", 0x02060019},         // indexed text of 25
    {"Question", 0x00070000},         // long text
    {"AnswerList", 0x00070000},       // long text
    {"Answer", 0x00070000},           // long text
    {"Difficulty", 0x02020000},       // indexed integer
    {"DefinitionRecord", 0x02010000}, // indexed boolean
    {"ImageLocation", 0x00070000},    // long text
};

const OXAModuleField kQuizFields[] = {
    {kQuizField_QuizName, 0x02060019},         // indexed text of 25
    {kQuizField_Username, 0x02060019},         // indexed text of 25
    {kQuizField_QuestionNumber, 0x02050004},   // indexed number
    {kQuizField_QuestionID, 0x02060019},       // indexed text of 25
    {"Question", 0x00070000},                  // long text
    {"AnswerList", 0x00070000},                // long text
    {kQuizField_Answer, 0x00070000},           // long text
    {kQuizField_PointValue, 0x00050004},       // number
    {kQuizField_DefinitionRecord, 0x02010000}, // indexed boolean
    {kQuizField_Type, 0x02020000},             // indexed integer
    {"Difficulty", 0x00020000},                // integer
    {"ImageLocation", 0x00070000},             // long text
};

constexpr OXAUInt32 kMostDecimalDigits = 9;

// A piece of a date or time read like atof and cut to an integer; 0 for
// what is no number or out of range.
OXAUInt32 Piece(const std::vector<OXAString>& pieces_i, size_t index_i)
{
    if (index_i >= pieces_i.size())
        return 0;
    const double value = std::trunc(std::atof(pieces_i[index_i].GetCStringAccess()));
    if (!(value >= 0 && value < 4294967296.0))
        return 0;
    return static_cast<OXAUInt32>(value);
}

std::vector<OXAString> Split(const OXAString& text_i, char separator_i)
{
    std::vector<OXAString> pieces(1);
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        if (text_i[i] == separator_i)
            pieces.emplace_back();
        else
            pieces.back() += text_i[i];
    }
    return pieces;
}

OXAUInt32 Seconds(const OXAString& time_i)
{
    const std::vector<OXAString> pieces = Split(time_i, ':');
    return Piece(pieces, 0) * 3600 + Piece(pieces, 1) * 60 + Piece(pieces, 2);
}

// The Julian day of a month/day/year date; false for one outside the
// calendar's ranges.
bool DayNumber(const OXAString& date_i, OXAUInt32& day_o)
{
    const std::vector<OXAString> pieces = Split(date_i, '/');
    const OXAUInt32 month = Piece(pieces, 0);
    const OXAUInt32 day = Piece(pieces, 1);
    const OXAUInt32 year = Piece(pieces, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || year > 9999)
        return false;
    day_o = OXAJulianDay(month, day, year, 0, 0, 0).GetValue();
    return true;
}

OXAString TwoDigits(OXAUInt32 value_i)
{
    OXAString text(value_i <= 9 ? "0" : "");
    text << OXAStringUtility::GetStringRepresentation(value_i);
    return text;
}

} // namespace

const OXAModuleTableLayout kQuizQuestionDatabaseLayout = {kQuestionFields, nullptr, true};
const OXAModuleTableLayout kQuizDatabaseLayout = {kQuizFields, nullptr, true};

OXAString Quiz_GetUsername(OXAModuleInfo* info_i)
{
    OXAString username;
    OXAGlueGetTagParameter(info_i, OXAStringID("username", kOXAIgnoreCase), 0, username,
                           OXAString(kQuizDefaultUsername));
    return username;
}

OXAAPI_Status Quiz_SearchQuiz(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& quizName_i,
                              const OXAString& username_i, OXASInt32 type_i, const OXAString& more_i,
                              QuizSearchReading reading_i)
{
    OXAGlueDBClearSearchResults(info_i, id_i);
    const bool literal = reading_i == kQuizSearchLiteral;
    OXAString search =
        OXAModuleSearchCondition(kQuizField_QuizName, literal ? OXAInertText::Marked(quizName_i) : quizName_i);
    search << " AND "
           << OXAModuleSearchCondition(kQuizField_Username, literal ? OXAInertText::Marked(username_i) : username_i)
           << " AND " << OXAModuleSearchCondition(kQuizField_Type, static_cast<OXASInt64>(type_i)) << more_i;
    if (literal)
        OXAModuleMakeRequestStarsLiteral(search);
    return OXAGlueDBExecuteSearch(info_i, id_i, search);
}

bool Quiz_IsRecordOf(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& quizName_i,
                     const OXAString& username_i)
{
    return OXAGlueDBGetTextFieldValue(info_i, id_i, kQuizField_QuizName) == quizName_i &&
           OXAGlueDBGetTextFieldValue(info_i, id_i, kQuizField_Username) == username_i;
}

bool Quiz_ReadDecimal(const OXAString& text_i, OXANumber& number_o)
{
    const OXAUInt32 length = text_i.GetLength();
    OXAUInt32 i = length > 0 && text_i[0] == '-' ? 1 : 0;
    OXAUInt32 digits = 0;
    for (; i < length && text_i[i] >= '0' && text_i[i] <= '9'; ++i)
        ++digits;
    if (digits == 0 || digits > kMostDecimalDigits)
        return false;
    if (i < length) {
        if (text_i[i] != '.')
            return false;
        OXAUInt32 fraction = 0;
        for (++i; i < length && text_i[i] >= '0' && text_i[i] <= '9'; ++i)
            ++fraction;
        if (fraction == 0 || fraction > kMostDecimalDigits || i != length)
            return false;
    }
    number_o = OXANumber(text_i);
    return true;
}

OXAString Quiz_GenerateToken(OXAModuleInfo*)
{
    return OXAGenerateSessionToken();
}

QuizElapsedTime Quiz_ComputeElapsedTime(const OXAString& startDate_i, const OXAString& startTime_i,
                                        const OXAString& endDate_i, const OXAString& endTime_i,
                                        const OXAString& timeLimit_i)
{
    OXAUInt32 end = Seconds(endTime_i);
    OXAUInt32 startDay = 0;
    OXAUInt32 endDay = 0;
    if (startDate_i.CompareTo(endDate_i, kOXAIgnoreCase) != kOXAEqual && DayNumber(startDate_i, startDay) &&
        DayNumber(endDate_i, endDay))
        end += (endDay - startDay) * 24 * 3600;
    // Unsigned: a start after the end comes out as a very long time.
    const OXAUInt32 elapsed = end - Seconds(startTime_i);
    QuizElapsedTime result;
    result.timedOut = elapsed > Seconds(timeLimit_i);
    result.text << TwoDigits(elapsed / 3600) << ":" << TwoDigits(elapsed % 3600 / 60) << ":"
                << TwoDigits(elapsed % 60);
    return result;
}
