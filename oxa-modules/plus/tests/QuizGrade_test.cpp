// <oxaQuiz> grading in the module test host: its modes and types, custom
// grading of posted answers against a quiz made on the administration page,
// and composite grading into a seeded grade table with its grade record,
// elapsed time and the one-submission-per-ID rule.
#include "QuizTestSupport.h"

#include <ctime>
#include <regex>

namespace {

class QuizGradeTest : public QuizTest
{
protected:
    // The custom quiz "Capitals" of owner Admin: q1 Paris (2.5 points), q2
    // Rome (1.25), q3 an empty answer (1).
    void MakeCustomQuiz()
    {
        Press(kQuizCreateQuiz, {{"oxaQuiz_QuizName", "Capitals"}});
        AddQuestion("Capitals", "1", "q1", "Paris", "2.5");
        AddQuestion("Capitals", "2", "q2", "Rome", "1.25");
        AddQuestion("Capitals", "3", "q3", "", "1");
    }
    std::string Body(const std::string& tag_i, const QuizFields& fields_i)
    {
        const OXAModuleTestPage page = Grade(tag_i, fields_i);
        EXPECT_EQ(200, page.status) << page.body;
        return page.body;
    }
};

TEST_F(QuizGradeTest, ModesAreCheckedIgnoringLetterCase)
{
    const std::string invalid = Grade("<oxaQuiz mode=\"grades\" name=\"x\">", {}).body;
    EXPECT_TRUE(Holds(invalid, "The value \"grades\" is an invalid mode value.")) << invalid;
    EXPECT_TRUE(Holds(invalid, "Valid modes include \"admin\" and \"grade\".  The default mode is \"grade\"."))
        << invalid;
    // Grading needs the quiz's name.
    const std::string unnamed = Grade("<oxaQuiz>", {}).body;
    EXPECT_TRUE(Holds(unnamed, "&quot;name&quot; parameter")) << unnamed;
    // ADMIN is the administration: without credentials, a 401.
    EXPECT_EQ(401, Grade("<oxaQuiz mode=\"ADMIN\">", {}).status);
}

TEST_F(QuizGradeTest, CustomAnswersScoreTheirPointsIgnoringLetterCaseOnly)
{
    MakeCustomQuiz();
    const struct
    {
        const char* name;
        QuizFields answers;
        const char* score;
    } cases[] = {
        {"all right", {{"q1", "Paris"}, {"q2", "Rome"}, {"q3", ""}}, "[4.75]"},
        {"some right", {{"q1", "Paris"}, {"q2", "Roma"}}, "[2.5]"},
        {"letter case", {{"q1", "pARIS"}, {"q2", "ROME"}}, "[3.75]"},
        {"blanks are not trimmed", {{"q1", " Paris"}, {"q2", "Rome "}}, "[0]"},
        {"missing answers", {}, "[0]"},
        {"only the empty answer", {{"q3", ""}}, "[1]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.score, Body("<oxaQuiz name=\"Capitals\" type=\"custom\">", c.answers)) << c.name;
    // Another type name grades as a composite quiz, of which there is none;
    // another owner or an unknown name has no quiz either.
    for (const char* tag : {"<oxaQuiz name=\"Capitals\" type=\"Costum\">",
                            "<oxaQuiz name=\"Capitals\" type=\"Custom\" username=\"other\">",
                            "<oxaQuiz name=\"capitals\" type=\"Custom\">", "<oxaQuiz name=\"Capital*\" type=\"Custom\">",
                            "<oxaQuiz name=\"Nowhere\" type=\"CUSTOM\">"})
        EXPECT_EQ("[]", Body(tag, {{"q1", "Paris"}})) << tag;
}

// A composite quiz seeded straight into the tables: the storage's
// definition (token T0K3N) and two questions, and its grade table with the
// key record.
class QuizCompositeTest : public QuizGradeTest
{
protected:
    void SetUp() override
    {
        QuizGradeTest::SetUp();
        // The storage's fields come with its first use.
        Body("<oxaQuiz name=\"none\" type=\"Custom\">", {});
    }
    void Seed(const std::string& token_i, bool withID_i, bool withLimit_i)
    {
        Execute("INSERT INTO __OXADB__Quiz_Storage__ (QuizName, Username, QuestionNumber, QuestionID, Answer, "
                "PointValue, DefinitionRecord, Type) VALUES "
                "('Geo''s', 'Admin', NULL, '" + token_i + "', '', 0, 1, 2),"
                "('Geo''s', 'Admin', 1, 'QA1', 'B', 2, 0, 2),"
                "('Geo''s', 'Admin', 2, 'QA2', 'd', 1.5, 0, 2)");
        const std::string table = "__OXADB__" + token_i + "__";
        Execute("CREATE TABLE " + table + " (OXAIDFIELD INTEGER PRIMARY KEY, Last_Name varchar(50), "
                "First_Name varchar(50)" + (withID_i ? ", ID varchar(50)" : "") + ", Grade numeric(4), "
                "Start_Date text, Start_Time text, End_Date text, End_Time text" +
                (withLimit_i ? ", Time_Limit text, Elapsed_Time text, Timed_Out bit" : "") +
                ", IsKey bit, QA1 text, QA2 text)");
        if (withID_i)
            Execute("CREATE UNIQUE INDEX " + table + "ID ON " + table + " (ID)");
        Execute("INSERT INTO " + table + " (IsKey, QA1, QA2" + (withLimit_i ? ", Time_Limit" : "") +
                ") VALUES (1, 'B', 'd'" + (withLimit_i ? ", '00:30:00'" : "") + ")");
    }
    std::vector<std::string> GradeRecords(const std::string& token_i, const std::string& columns_i)
    {
        return Query("SELECT " + columns_i + " FROM __OXADB__" + token_i + "__ WHERE IsKey = 0 ORDER BY OXAIDFIELD");
    }
};

TEST_F(QuizCompositeTest, ASubmissionIsGradedAndRecordedOncePerID)
{
    Seed("T0K3N", true, false);
    const QuizFields answers = {{"QA1", "b"}, {"QA2", "wrong"}, {"oxaQuiz_LastName", "Doe"},
                                {"oxaQuiz_FirstName", "Ann"}, {"oxaQuiz_ID", "s1"},
                                {"oxaQuiz_StartDate", "3/05/2009"}, {"oxaQuiz_StartTime", "9:00:00"}};
    EXPECT_EQ("[2]", Body("<oxaQuiz name=\"Geo's\">", answers));
    const std::vector<std::string> records =
        GradeRecords("T0K3N", "QA1 || '|' || QA2 || '|' || Last_Name || '|' || First_Name || '|' || ID || '|' || "
                              "Grade || '|' || Start_Date || '|' || Start_Time");
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("b|wrong|Doe|Ann|s1|2|3/05/2009|9:00:00", records[0]);
    // End date and time are now's, in their formats.
    const std::vector<std::string> end = GradeRecords("T0K3N", "End_Date || ' ' || End_Time");
    ASSERT_EQ(1u, end.size());
    EXPECT_TRUE(std::regex_match(end[0], std::regex("[1-9][0-2]?/[0-3][0-9]/20[0-9]{2} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
        << end[0];

    // The same ID again: refused, nothing recorded, no score shown.
    const OXAModuleTestPage again = Grade("<oxaQuiz name=\"Geo's\">", answers);
    EXPECT_TRUE(Holds(again.body, "You may only submit a quiz one time.")) << again.body;
    EXPECT_TRUE(Holds(again.body, "This action cannot be bypassed.")) << again.body;
    EXPECT_FALSE(Holds(again.body, "[2]")) << again.body;
    EXPECT_EQ(1u, GradeRecords("T0K3N", "ID").size());
}

TEST_F(QuizCompositeTest, WithoutAnIDFieldEverySubmissionIsRecorded)
{
    Seed("T0K3N", false, false);
    EXPECT_EQ("[3.5]", Body("<oxaQuiz name=\"Geo's\">", {{"QA1", "B"}, {"QA2", "D"}, {"oxaQuiz_ID", "s1"}}));
    EXPECT_EQ("[0]", Body("<oxaQuiz name=\"Geo's\">", {{"oxaQuiz_ID", "s1"}}));
    // A quiz without questions shows no score and still records the
    // submission, graded 0.
    Execute("DELETE FROM __OXADB__Quiz_Storage__ WHERE DefinitionRecord = 0");
    EXPECT_EQ("[]", Body("<oxaQuiz name=\"Geo's\">", {{"QA1", "B"}}));
    EXPECT_EQ((std::vector<std::string>{"3.5|B", "0|", "0|"}),
              GradeRecords("T0K3N", "Grade || '|' || IFNULL(QA1, 'NULL')"));
}

// Dates as the grade record writes them, days before today.
std::string DateAndTime(int daysBefore_i, int secondsBefore_i, const char* format_i)
{
    const std::time_t then = std::time(nullptr) - daysBefore_i * 86400 - secondsBefore_i;
    std::tm local{};
    localtime_r(&then, &local);
    char text[32];
    std::strftime(text, sizeof text, format_i, &local);
    return text;
}

TEST_F(QuizCompositeTest, ElapsedTimeRunsAcrossDatesAndAgainstTheLimit)
{
    Seed("T0K3N", false, true);
    // Started 20 minutes ago, and five days and 10 minutes ago.
    const struct
    {
        int days, seconds;
        const char* elapsed;
        const char* timedOut;
    } cases[] = {{0, 1200, "00:20:0", "0"}, {5, 600, "120:10:0", "1"}};
    for (const auto& c : cases) {
        const std::string date = DateAndTime(c.days, c.seconds, "%m/%d/%Y");
        const std::string time = DateAndTime(c.days, c.seconds, "%H:%M:%S");
        // Month without its leading zero, as the printed page writes it.
        Body("<oxaQuiz name=\"Geo's\">", {{"oxaQuiz_StartDate", date[0] == '0' ? date.substr(1) : date},
                                          {"oxaQuiz_StartTime", time}});
    }
    const std::vector<std::string> records = GradeRecords("T0K3N", "Time_Limit || '|' || Elapsed_Time || '|' || Timed_Out");
    ASSERT_EQ(2u, records.size());
    for (size_t i = 0; i < 2; ++i) {
        // The second may turn during the request.
        EXPECT_TRUE(Holds(records[i], std::string("00:30:00|") + cases[i].elapsed)) << records[i];
        EXPECT_EQ(cases[i].timedOut, records[i].substr(records[i].size() - 1)) << records[i];
    }
}

TEST_F(QuizCompositeTest, ATokenThatIsNoTokenReachesNoTable)
{
    // A definition naming another module's table, and an unprinted quiz.
    Seed("T0K3N", true, false);
    Execute("UPDATE __OXADB__Quiz_Storage__ SET QuestionID = 'Credit_Bank' WHERE DefinitionRecord = 1");
    EXPECT_EQ("[]", Body("<oxaQuiz name=\"Geo's\">", {{"QA1", "B"}, {"oxaQuiz_ID", "x"}}));
    Execute("UPDATE __OXADB__Quiz_Storage__ SET QuestionID = 'UNPRINTED' WHERE DefinitionRecord = 1");
    EXPECT_EQ("[]", Body("<oxaQuiz name=\"Geo's\">", {{"QA1", "B"}, {"oxaQuiz_ID", "x"}}));
    EXPECT_EQ(std::vector<std::string>{"__OXADB__Quiz_Storage__"},
              Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE '\\_\\_OXADB%' ESCAPE '\\' "
                    "AND name <> '__OXADB__T0K3N__'"));
    EXPECT_TRUE(GradeRecords("T0K3N", "ID").empty());
}

} // namespace
