// Grades of printed composite quizzes in the module test host: the grade
// table list, the grade list, the export options and the export file, and
// the grade report action behind "View Details" with its checked link.
#include "QuizTestSupport.h"

#include <regex>

namespace {

// Checks the grade pages against tables seeded by SQL instead of a real print. A definition row in
// the storage table ties a quiz name and owner to a token, and the token names the grade table,
// which holds one key record and the submissions. Tests call Define, then Printed and Grade where
// grades are needed, and post the two fields from Of to the page under test. The report is reached
// differently: Link takes its address from the grade list, and Report runs it as a request of its
// own. Tables compares the database before and after, to show that a refused request created
// nothing.
constexpr char kQuizListGradeTables[] = "1oxaQuizAction=L798C0";
constexpr char kQuizViewGrades[] = "1oxaQuizAction=LH352S";
constexpr char kQuizExportOptions[] = "1oxaQuizAction=M1KL7W";
constexpr char kQuizExport[] = "1oxaQuizAction=MBBR7D";

class QuizGradesTest : public QuizTest
{
protected:
    void SetUp() override
    {
        QuizTest::SetUp();
        // The storage's fields come with its first use.
        Press(kQuizListGradeTables);
    }
    // Adds just the definition row, so a quiz defined without Printed stands for one that was
    // never printed. The values go into SQL literals as they are, which is why a test writes
    // "Other''s" to get Other's.
    void Define(const std::string& quiz_i, const std::string& owner_i, const std::string& token_i)
    {
        Execute("INSERT INTO __OXADB__Quiz_Storage__ (QuizName, Username, QuestionID, Answer, DefinitionRecord, "
                "Type) VALUES ('" + quiz_i + "', '" + owner_i + "', '" + token_i + "', '', 1, 2)");
    }
    // A printed grade table: its grade fields as the print makes them,
    // "IsKey", the questions Q1 and Q2, and the key record.
    void Printed(const std::string& token_i, const std::string& gradeColumns_i)
    {
        Execute("CREATE TABLE __OXADB__" + token_i + "__ (OXAIDFIELD INTEGER PRIMARY KEY, " + gradeColumns_i +
                ", IsKey bit, Q1 text, Q2 text)");
        Execute("INSERT INTO __OXADB__" + token_i + "__ (IsKey, Q1, Q2) VALUES (1, 'A', 'KEY')");
    }
    // Both lists are raw SQL and must agree in count and order, with text values quoted by the
    // caller. IsKey = 0 marks a submission, in contrast to the key record that Printed inserts
    // with 1.
    void Grade(const std::string& token_i, const std::string& columns_i, const std::string& values_i)
    {
        Execute("INSERT INTO __OXADB__" + token_i + "__ (IsKey, " + columns_i + ") VALUES (0, " + values_i + ")");
    }
    QuizFields Of(const std::string& quiz_i, const std::string& token_i)
    {
        return {{"oxaQuiz_QuizName", quiz_i}, {"oxaQuiz_QuizGradeDatabaseName", "__OXADB__" + token_i + "__"}};
    }
    // Joins the sorted names of all tables into one string, so a single comparison reveals a table
    // that was added or dropped.
    std::string Tables()
    {
        std::string names;
        for (const std::string& name :
             Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
            names += name + ",";
        return names;
    }
    // The grade report for the link (relative to the admin page's folder),
    // as the administrator or without credentials.
    std::string Report(const std::string& link_i, bool administrator_i = true)
    {
        // Splits the link at "?" because the host takes the path and the query separately.
        const std::string::size_type question = link_i.find('?');
        myHost.Request().method = "POST";
        myHost.Request().query = link_i.substr(question + 1);
        if (administrator_i)
            myHost.Request().SetCredentials("boss", "dpw");
        const std::string answer = myHost.RunAction("/quiz/" + link_i.substr(0, question));
        // Clears the method, query and credentials, which would otherwise carry over into the next
        // request of the test.
        myHost.ResetRequest();
        return answer;
    }
    // Picks the form that opens in the "printable" window and turns "&amp;" back into "&", as a
    // browser does before it sends the address. A page without the form gives a text that shows up
    // readably in the failure message.
    static std::string Link(const std::string& page_i)
    {
        std::smatch match;
        if (!std::regex_search(page_i, match, std::regex("action=\"([^\"]*)\" target=\"printable\"")))
            return "(no link)";
        return std::regex_replace(match[1].str(), std::regex("&amp;"), "&");
    }
    // Here the answer is raw, header and all; the body starts after the first empty line, four
    // characters past its find position.
    static std::string Body(const std::string& answer_i)
    {
        const std::string::size_type end = answer_i.find("\r\n\r\n");
        return end == std::string::npos ? "(no header)" : answer_i.substr(end + 4);
    }
};

TEST_F(QuizGradesTest, TheListShowsTheOwnersPrintedQuizzesByGradeTableName)
{
    // The names and tokens sort in opposite ways, Zebra with AAAA1 and Apple with BBBB2, so Zebra
    // coming first proves the order goes by table name.
    Define("Zebra", "Admin", "AAAA1");
    Define("Apple", "Admin", "BBBB2");
    Define("Other''s", "Teacher", "CCCC3");
    // This token would make the storage table itself the grade table, so the quiz must not be
    // listed.
    Define("Broken", "Admin", "Quiz_Storage");
    const std::string page = Press(kQuizListGradeTables);
    const std::string::size_type zebra = page.find(">Zebra</td>");
    const std::string::size_type apple = page.find(">Apple</td>");
    ASSERT_NE(std::string::npos, zebra) << page;
    ASSERT_NE(std::string::npos, apple) << page;
    EXPECT_LT(zebra, apple);
    EXPECT_TRUE(Holds(page, "value=\"__OXADB__AAAA1__\">")) << page;
    EXPECT_TRUE(Holds(page, "bgcolor=\"#cccccc\">") && Holds(page, "bgcolor=\"#aaaaaa\">")) << page;
    for (const char* absent : {"Other", "Broken"})
        EXPECT_FALSE(Holds(page, absent)) << page;
    const std::string other = Press(kQuizListGradeTables, {}, "<oxaQuiz mode=\"admin\" username=\"Teacher\">");
    EXPECT_TRUE(Holds(other, ">Other's</td>")) << other;
    EXPECT_FALSE(Holds(other, "Zebra")) << other;
}

TEST_F(QuizGradesTest, TheGradeListShowsSubmissionsAsTextAndNeverTheKey)
{
    Define("Geo", "Admin", "T0K3N");
    Printed("T0K3N", "Last_Name varchar(50), First_Name varchar(50), Grade numeric(4)");
    // Inserted first but expected second: the list sorts by last name, and "<" comes before "Z".
    Grade("T0K3N", "Last_Name, First_Name, Grade", "'Zed', 'Ann', 7.5");
    Grade("T0K3N", "Last_Name, First_Name, Grade", "'<script>x</script>', '<oxaStop>', 2.0");
    const std::string page = Press(kQuizViewGrades, Of("Geo", "T0K3N"));
    const std::string::size_type script = page.find("&lt;script&gt;x&lt;/script&gt;");
    const std::string::size_type zed = page.find(">Zed</td>");
    ASSERT_NE(std::string::npos, script) << page;
    ASSERT_NE(std::string::npos, zed) << page;
    EXPECT_LT(script, zed);
    EXPECT_TRUE(Holds(page, "width=\"142\" align=\"center\">7.5</td>")) << page;
    // The stored 2.0 is shown without its decimals, while 7.5 keeps them.
    EXPECT_TRUE(Holds(page, "align=\"center\">2</td>")) << page;
    EXPECT_FALSE(Holds(page, "<oxaStop>")) << page;
    // The comparison stops at "oxaCheck=" and leaves the check value itself open.
    EXPECT_TRUE(Holds(Link(page), "Quiz.oxamodule?quizName=Geo&dbName=__OXADB__T0K3N__&odbcDataSource=&"
                                  "odbcUsername=&odbcPassword=&oxaCheck="))
        << Link(page);

    // ID only: listed by ID across two columns.
    Define("Ids", "Admin", "IDS22");
    Printed("IDS22", "ID varchar(50), Grade numeric(4)");
    Grade("IDS22", "ID, Grade", "'s2', 1");
    Grade("IDS22", "ID, Grade", "'s1', 3");
    // Without name columns the ID takes their place in both the order and the layout: s1 comes
    // before s2 although it was added later, and its cell spans the two name columns.
    const std::string ids = Press(kQuizViewGrades, Of("Ids", "IDS22"));
    EXPECT_LT(ids.find(">s1</td>"), ids.find(">s2</td>")) << ids;
    EXPECT_TRUE(Holds(ids, "colspan=\"2\" width=\"286\">s1</td>")) << ids;
}

TEST_F(QuizGradesTest, AQuizNeverPrintedLeavesNoTableBehind)
{
    Define("Geo", "Admin", "T0K3N");
    // Taken after Define, so a later difference can come just from the pages, for instance from a
    // grade table created by opening it.
    const std::string before = Tables();
    const struct
    {
        const char* button;
        const char* text;
    } cases[] = {
        {kQuizViewGrades, "*This quiz has not been printed yet, and therefore has no grades to view."},
        {kQuizExportOptions, "*This quiz has not been printed yet, and therefore has no grades to export."},
    };
    for (const auto& c : cases) {
        const std::string page = Press(c.button, Of("Geo", "T0K3N"));
        EXPECT_TRUE(Holds(page, c.text)) << page;
        // "Back" leads to the list of grade tables; its code is that of kQuizListGradeTables.
        EXPECT_TRUE(Holds(page, "name=\"1oxaQuizAction=L798C0\" value=\"Back\"")) << page;
        EXPECT_EQ(before, Tables());
    }
    // A posted table that is no grade table of the owner's: the list.
    Define("Mine", "Teacher", "MINE1");
    // Three ways to be wrong: the storage table, a table defined for another owner, and a table no
    // quiz names. The answer is the list in each case, not the "not been printed" text.
    for (const char* table : {"__OXADB__Quiz_Storage__", "__OXADB__MINE1__", "__OXADB__NOPE9__"}) {
        const std::string page = Press(kQuizViewGrades, {{"oxaQuiz_QuizName", "Geo"},
                                                         {"oxaQuiz_QuizGradeDatabaseName", table}});
        EXPECT_TRUE(Holds(page, "Composite Quiz Name")) << table << page;
        EXPECT_EQ(before, Tables());
    }
}

TEST_F(QuizGradesTest, TheExportOptionsFollowTheGradeFields)
{
    Define("Geo", "Admin", "T0K3N");
    Printed("T0K3N", "Last_Name varchar(50), First_Name varchar(50), Grade numeric(4), Start_Date text, "
                     "Time_Limit text, Elapsed_Time text, Timed_Out bit");
    const std::string page = Press(kQuizExportOptions, Of("Geo", "T0K3N"));
    std::string boxes;
    // The optional third group catches a closing row tag, so the collected text shows the layout
    // too: "," after a box inside a row and "|" after the last one.
    const std::regex box("<td><input type=\"checkbox\" name=\"([^\"]*)\" value=\"yes\">([^<]*)</td>(</tr>)?");
    for (std::sregex_iterator it(page.begin(), page.end(), box), end; it != end; ++it)
        boxes += (*it)[1].str() + "=" + (*it)[2].str() + ((*it)[3].matched ? "|" : ",");
    // The seven grade columns each give a box, and "Answers" is the eighth, making four rows of
    // two. ID and the start and end times have no column in this table and so get no box.
    EXPECT_EQ("oxaQuiz_LastName=Last Name,oxaQuiz_FirstName=First Name|oxaQuiz_Grade=Grade,"
              "oxaQuiz_StartDate=Start Date|oxaQuiz_TimeLimit=Time Limit,oxaQuiz_ElapsedTime=Elapsed Time|"
              "oxaQuiz_TimeoutBoolean=Timeout Boolean,oxaQuiz_Answers=Answers|",
              boxes);
    EXPECT_TRUE(Holds(page, "name=\"oxaQuiz_ExportFileLocation\" value=\"\" size=\"30\" maxlength=\"29\"")) << page;
}

TEST_F(QuizGradesTest, TheExportWritesTheChosenColumns)
{
    Define("Geo", "Admin", "T0K3N");
    Printed("T0K3N", "Last_Name varchar(50), First_Name varchar(50), Grade numeric(4), Timed_Out bit");
    // Doe is inserted before Ash, yet the export sorts by last name even when that column is not
    // chosen: the first case writes grade 0 before 7.5.
    Grade("T0K3N", "Last_Name, First_Name, Grade, Timed_Out, Q1, Q2", "'Doe', '', 7.5, 1, 'B', NULL");
    Grade("T0K3N", "Last_Name, First_Name, Grade, Timed_Out, Q1, Q2", "'Ash', 'Al', 0, 0, '', 'x'");
    // Rows are parted by a line feed and the file ends with a carriage return and line feed, which
    // is all that remains when nothing is chosen. An empty value inside a row keeps its tab, as in
    // "Ash", "Al", empty, "x". Doe's NULL at the end of the row leaves no tab behind, so that line
    // stops at "B".
    const struct
    {
        QuizFields choices;
        const char* file;
    } cases[] = {
        {{{"oxaQuiz_Grade", "yes"}, {"oxaQuiz_TimeoutBoolean", "yes"}}, "Grade\tTimed Out\n0\tfalse\n7.5\ttrue\r\n"},
        {{{"oxaQuiz_LastName", "yes"}, {"oxaQuiz_FirstName", "yes"}, {"oxaQuiz_Answers", "yes"}},
         "Last Name\tFirst Name\tQ1\tQ2\nAsh\tAl\t\tx\nDoe\t\tB\r\n"},
        {{}, "\r\n"},
    };
    for (const auto& c : cases) {
        QuizFields fields = Of("Geo", "T0K3N");
        fields.insert(fields.end(), c.choices.begin(), c.choices.end());
        fields.push_back({"oxaQuiz_ExportFileLocation", "out/grades.txt"});
        const std::string page = Press(kQuizExport, fields);
        EXPECT_TRUE(Holds(page, "Composite Quiz Name")) << page;
        // The name is taken relative to the folder of the administration page, "quiz". The cases
        // write to the same file, so an export that appended would fail from the second case on.
        EXPECT_EQ(c.file, WebFile("quiz/out/grades.txt"));
    }
    // No file name: the options again, nothing written; a name outside the
    // region is refused.
    const std::string again = Press(kQuizExport, Of("Geo", "T0K3N"));
    EXPECT_TRUE(Holds(again, "Export Options")) << again;
    QuizFields outside = Of("Geo", "T0K3N");
    // From "quiz" the two steps up lead to the folder above the web root, where the file is then
    // looked for.
    outside.push_back({"oxaQuiz_ExportFileLocation", "../../grades.txt"});
    Answer(kQuizExport, outside);
    std::ifstream escaped(myHost.WebRoot() + "/../grades.txt");
    EXPECT_FALSE(escaped.good());
    // Still the content of the last case, with no column chosen, so neither of the two refused
    // exports touched the file.
    EXPECT_EQ("\r\n", WebFile("quiz/out/grades.txt"));
}

TEST_F(QuizGradesTest, TheReportShowsEveryGradeValueForTheAdministratorOnly)
{
    Define("Geo", "Admin", "T0K3N");
    Printed("T0K3N", "Last_Name varchar(50), First_Name varchar(50), ID varchar(50), Grade numeric(4), "
                     "Start_Date text, Time_Limit text, Elapsed_Time text, Timed_Out bit");
    Grade("T0K3N", "Last_Name, First_Name, ID, Grade, Start_Date, Timed_Out", "'Zed', '<b>', 's1', 2.50, '1/02/2009', 1");
    Grade("T0K3N", "Last_Name, First_Name, ID, Grade, Start_Date, Timed_Out", "'Ash', 'Al', 's2', 4, '', 0");
    const std::string link = Link(Press(kQuizViewGrades, Of("Geo", "T0K3N")));

    const std::string answer = Report(link);
    const std::string body = Body(answer);
    EXPECT_TRUE(Holds(answer, "Content-Type: text/html")) << answer;
    // The length must match the body byte for byte, or a client would cut the report short or wait
    // for more.
    EXPECT_TRUE(Holds(answer, "Content-Length: " + std::to_string(body.size()) + "\r\n")) << answer;
    // In a CGI answer a missing Status line means success, so its absence is the check for 200.
    EXPECT_FALSE(Holds(answer, "Status:")) << answer;
    EXPECT_TRUE(Holds(body, "<title>&quot;Geo&quot; Quiz Grades</title>")) << body;
    EXPECT_TRUE(Holds(body, "<tr><th>Last_Name</th><th>First_Name</th><th>ID</th><th>Grade</th><th>Start_Date</th>"
                            "<th>Time_Limit</th><th>Elapsed_Time</th><th>Timed_Out</th></tr>"))
        << body;
    // The empty Start_Date and the two columns left NULL look alike, as empty cells. Timed_Out is
    // different: 0 gives a non-breaking space and 1 a red "True".
    const std::string ash = "<tr><td align=\"left\">Ash</td><td align=\"left\">Al</td><td align=\"left\">s2</td>"
                            "<td align=\"center\">4</td><td align=\"center\"></td><td align=\"center\"></td>"
                            "<td align=\"center\"></td><td align=\"center\">&nbsp;</td></tr>";
    const std::string zed = "<tr><td align=\"left\">Zed</td><td align=\"left\">&lt;b&gt;</td><td align=\"left\">s1</td>"
                            "<td align=\"center\">2.5</td><td align=\"center\">1/02/2009</td><td align=\"center\"></td>"
                            "<td align=\"center\"></td><td align=\"center\"><font color=\"#ff0000\">True</font></td></tr>";
    ASSERT_TRUE(Holds(body, ash)) << body;
    ASSERT_TRUE(Holds(body, zed)) << body;
    EXPECT_LT(body.find(ash), body.find(zed));
    // "KEY" is the Q2 answer that Printed stores in the key record, so finding it would mean the
    // key had been listed as a submission.
    EXPECT_FALSE(Holds(body, "KEY")) << body;

    // Without credentials: 401 and the challenge, no report.
    const std::string refused = Report(link, false);
    EXPECT_TRUE(Holds(refused, "Status: 401")) << refused;
    EXPECT_TRUE(Holds(refused, "WWW-Authenticate: Basic realm=")) << refused;
    EXPECT_FALSE(Holds(refused, "Quiz Grades")) << refused;
}

TEST_F(QuizGradesTest, ALinkThatIsNotTheModulesGivesTheEmptyReportAndMakesNothing)
{
    Define("Geo", "Admin", "T0K3N");
    Printed("T0K3N", "Last_Name varchar(50), First_Name varchar(50), Grade numeric(4)");
    const std::string link = Link(Press(kQuizViewGrades, Of("Geo", "T0K3N")));
    const std::string tables = Tables();
    const std::string other = std::regex_replace(link, std::regex("T0K3N"), "OTHER");
    const std::string unchecked = link.substr(0, link.find("&oxaCheck="));
    const std::string changed = std::regex_replace(link, std::regex("odbcUsername="), "odbcUsername=x");
    // The links name another table under the old check, lack the check, carry a changed ODBC user
    // name, or hold the quiz name alone. The answer to each is complete but of length 0, and no
    // table "OTHER" may appear.
    for (const std::string& wrong : {other, unchecked, changed, std::string("Quiz.oxamodule?quizName=Geo")}) {
        const std::string answer = Report(wrong);
        EXPECT_EQ("", Body(answer)) << wrong << answer;
        EXPECT_TRUE(Holds(answer, "Content-Length: 0\r\n")) << answer;
        EXPECT_EQ(tables, Tables()) << wrong;
    }
    // The quiz no longer names the table: nothing either.
    Execute("DELETE FROM __OXADB__Quiz_Storage__");
    // The link and the grade table are unchanged here. The report is empty because the quiz's
    // definition is looked up again at each request, so a link stops working once its quiz is
    // deleted.
    EXPECT_EQ("", Body(Report(link)));
}

TEST_F(QuizGradesTest, SealedODBCValuesSurviveTheLinkWhateverBase64TheyHold)
{
    Define("Geo", "Admin", "T0K3N");
    Printed("T0K3N", "Last_Name varchar(50), First_Name varchar(50), Grade numeric(4)");
    Grade("T0K3N", "Last_Name, First_Name, Grade", "'Doe', 'Ann', 1");
    // An ODBC user name without a data source: the region's own database.
    const std::string tag = "<oxaQuiz mode=\"admin\" odbcUsername=\"teacher\">";
    std::string encodedBytes;
    for (int link = 0; link < 8; ++link) {
        const std::string made = Link(Press(kQuizViewGrades, Of("Geo", "T0K3N"), tag));
        // 13 is the length of "odbcUsername=", so the text starts with the sealed value; an "&"
        // right there would mean the user name was dropped from the link.
        const std::string user = made.substr(made.find("odbcUsername=") + 13);
        ASSERT_NE('&', user[0]) << made;
        // These are "+", "/" and "=" in percent form. A bare "+" in a query reads as a space,
        // which would spoil the sealed text. The search ends at the next "&", so that characters
        // from the later parameters do not count.
        for (const char* encoded : {"%2B", "%2F", "%3D"})
            if (Holds(user.substr(0, user.find('&')), encoded))
                encodedBytes += encoded;
        EXPECT_TRUE(Holds(Body(Report(made)), ">Doe</td>")) << made;
    }
    // Sealed texts are random: eight of them hold "+", "/" or "=".
    EXPECT_FALSE(encodedBytes.empty());
}

} // namespace
