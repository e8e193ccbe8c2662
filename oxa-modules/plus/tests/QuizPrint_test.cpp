// Printed composite quizzes in the module test host: the print options
// page, the printed fragment byte for byte in both layouts, the grade table
// the options make with its answer key, and a print to a name outside the
// region, which changes nothing.
#include "QuizTestSupport.h"


namespace {

// Each test seeds a quiz and its questions with SQL, posts the print form as the administrator,
// and then reads back both results of a print: the file below the web root and the grade table
// named after the quiz's token. The fixture keeps the quiz name, file name and token fixed, so a
// test differs by its questions and options. Prints are compared as whole strings, so a changed
// tab or line end in the fragment fails a test.
constexpr char kQuizPrintOptions[] = "1oxaQuizAction=KDN3OU";
constexpr char kQuizPrint[] = "1oxaQuizAction=OSSPYJ";

// A composite quiz seeded straight into the storage: "Geo's" of owner Admin
// with the token T0K3N, and its questions.
class QuizPrintTest : public QuizTest
{
protected:
    // The order matters: the base makes the request an administrator's, the button press creates
    // the storage, and only then can the row go in.
    void SetUp() override
    {
        QuizTest::SetUp();
        // The storage's fields come with its first use.
        Press(kQuizListQuizzes);
        // The definition row keeps the token in QuestionID, which is why the tests look for the
        // grades in __OXADB__T0K3N__. Its DefinitionRecord of 1 sets it apart from the question
        // rows, which have 0.
        Execute("INSERT INTO __OXADB__Quiz_Storage__ (QuizName, Username, QuestionNumber, QuestionID, Answer, "
                "DefinitionRecord, Type) VALUES ('Geo''s', 'Admin', NULL, 'T0K3N', '', 1, 2)");
    }
    // Hides the base class's AddQuestion, which goes through the form. The arguments are pasted
    // into the SQL as they are, so a quote in one must come doubled; number_i stands unquoted and
    // must be a numeric literal such as 4.5. Choices in list_i are separated by "__,__".
    void AddQuestion(const std::string& number_i, const std::string& id_i, const std::string& question_i,
                     const std::string& list_i, const std::string& answer_i, const std::string& image_i = "")
    {
        Execute("INSERT INTO __OXADB__Quiz_Storage__ (QuizName, Username, QuestionNumber, QuestionID, Question, "
                "AnswerList, Answer, PointValue, DefinitionRecord, Type, ImageLocation) VALUES ('Geo''s', 'Admin', " +
                number_i + ", '" + id_i + "', '" + question_i + "', '" + list_i + "', '" + answer_i + "', 1, 0, 2, '" +
                image_i + "')");
    }
    // Uses Answer rather than Press, so the status is not checked here; a test that cares has to
    // look at the returned page.
    OXAModuleTestPage Print(const QuizFields& options_i)
    {
        // The file name is relative to the posting page's folder: posted from /quiz/admin.oxa,
        // printed/geo.txt ends up as quiz/printed/geo.txt, where PrintedFile looks for it.
        QuizFields fields = {{"oxaQuiz_QuizName", "Geo's"}, {"oxaQuiz_PrintFileName", "printed/geo.txt"}};
        fields.insert(fields.end(), options_i.begin(), options_i.end());
        return Answer(kQuizPrint, fields);
    }
    std::string PrintedFile() { return WebFile("quiz/printed/geo.txt"); }
    // Joins the column names in table order, each followed by a comma, so expected lists end in
    // one too. A table that does not exist gives an empty string.
    std::string GradeFields()
    {
        std::string names;
        for (const std::string& name : Query("SELECT name FROM pragma_table_info('__OXADB__T0K3N__')"))
            names += name + ",";
        return names;
    }
};

TEST_F(QuizPrintTest, TheOptionsPageOffersLayoutsInputsTimeLimitAndFileName)
{
    // The quotes around the title arrive as &quot; while the apostrophe in Geo's stays as it is,
    // also inside the attribute values.
    const std::string page = Press(kQuizPrintOptions, {{"oxaQuiz_QuizName", "Geo's"}});
    for (const char* part :
         {"&quot;Geo's&quot; Composite Quiz", "<input type=\"hidden\" name=\"oxaQuiz_QuizName\" value=\"Geo's\">",
          "name=\"oxaQuiz_PrintFileLayout\" value=\"SingleColumn\" checked>Single Column Layout",
          "name=\"oxaQuiz_PrintFileLayout\" value=\"DoubleColumn\">Double Column Layout",
          "name=\"oxaQuiz_LastName\" value=\"yes\" checked>Name", "name=\"oxaQuiz_EndTime\" value=\"yes\">End Time",
          "<option value=\"24\">24</option></select>&nbsp;:&nbsp;<select name=\"oxaQuiz_TimeLimitMinutes\">",
          "<option value=\"59\">59</option></select></td>",
          "name=\"oxaQuiz_PrintFileName\" value=\"Geo's.txt\" size=\"30\" maxlength=\"29\"",
          "*Note:  If you print over an existing quiz, the existing quiz and its corresponding database of grades "
          "will be deleted.",
          "name=\"1oxaQuizAction=OSSPYJ\" value=\"Print\"", "name=\"1oxaQuizAction=NFEG6N\" value=\"Cancel\""})
        EXPECT_TRUE(Holds(page, part)) << part << "\n" << page;
}

// The four questions cover the input kinds: one choice gives a text field, two give radio buttons,
// eight give a select with the first option selected, and an empty list gives no input at all.
TEST_F(QuizPrintTest, ASingleColumnPrintWritesTheFragmentAndTheGradeTableWithItsKey)
{
    // Question 2 is inserted before question 1, so the expected order 1, 2, 3, 4.5 shows that the
    // print sorts by number and not by insertion.
    AddQuestion("2", "QB", "Pick", "Paris__,__Lyon", "B");
    AddQuestion("1", "QA", "Capital?", "Paris", "Paris", "map.png");
    AddQuestion("3", "QC", "Many", "a__,__b__,__c__,__d__,__e__,__f__,__g__,__h", "H");
    AddQuestion("4.5", "QD", "None", "", "");
    // The layout "Anything" matches neither offered value and falls back to a single column. No
    // seconds are posted, so the limit has to be completed from hours 00 and minutes 45.
    const OXAModuleTestPage page =
        Print({{"oxaQuiz_LastName", "yes"}, {"oxaQuiz_ID", "yes"}, {"oxaQuiz_StartDate", "yes"},
               {"oxaQuiz_StartTime", "yes"}, {"oxaQuiz_EndTime", "yes"}, {"oxaQuiz_TimeLimitHours", "00"},
               {"oxaQuiz_TimeLimitMinutes", "45"}, {"oxaQuiz_PrintFileLayout", "Anything"}});
    EXPECT_EQ(200, page.status) << page.body;
    // Start date and time become hidden fields whose values are tags, left unexpanded in the file
    // to be filled in when the printed page is served. The end time adds no field here, though it
    // does add a column below. The image of question 1 wraps its table in an outer one, which
    // indents it one tab deeper.
    const std::string expected =
        "<table>"
        "\r\n<tr><td align=\"right\">Last Name:</td><td align=\"left\"><input type=\"text\" name=\"oxaQuiz_LastName\" "
        "size=\"30\"></td></tr>"
        "\r\n<tr><td align=\"right\">First Name:</td><td align=\"left\"><input type=\"text\" name=\"oxaQuiz_FirstName\" "
        "size=\"30\"></td></tr>"
        "\r\n<tr><td align=\"right\">ID:</td><td align=\"left\"><input type=\"text\" name=\"oxaQuiz_ID\" "
        "size=\"30\"></td></tr>"
        "\r\n<input type=\"hidden\" name=\"oxaQuiz_StartDate\" value={oxaDate format=\"numericMonth\" text=\"/\" "
        "format=\"paddedDay\" text=\"/\" format=\"longYear\"}>"
        "\r\n<input type=\"hidden\" name=\"oxaQuiz_StartTime\" value={oxaTime format=\"militaryHour\" text=\":\" "
        "format=\"minute\" text=\":\" format=\"second\"}>"
        "\r\n</table><p>"
        "\n<table width=\"90%\">"
        "\n\t<tr>\n\t\t<td valign=\"top\">"
        "\n\t\t\t<table width=\"100%\"><tr><td align=\"left\">"
        "\n\t\t\t\t<table>\n\t\t\t\t\t<tr><td valign=\"top\"><b>1)</b></td><td><b>Capital?</b></td></tr>"
        "\n\t\t\t\t\t<tr><td>&nbsp;</td><td><input type=\"text\" name=\"QA\" size=\"30\"></td></tr>"
        "\n\t\t\t\t</table>"
        "\n\t\t\t</td><td align=\"right\"><img src=\"map.png\"></td></tr></table>"
        "\n\t\t</td>\n\t</tr>\n\t<tr><td>&nbsp;</td></tr>"
        "\n\t<tr>\n\t\t<td valign=\"top\">"
        "\n\t\t\t<table>\n\t\t\t\t<tr><td valign=\"top\"><b>2)</b></td><td><b>Pick</b></td></tr>"
        "\n\t\t\t\t<tr><td>&nbsp;</td><td><input type=\"radio\" name=\"QB\" value=\"A\">Paris</td></tr>"
        "\n\t\t\t\t<tr><td>&nbsp;</td><td><input type=\"radio\" name=\"QB\" value=\"B\">Lyon</td></tr>"
        "\n\t\t\t</table>"
        "\n\t\t</td>\n\t</tr>\n\t<tr><td>&nbsp;</td></tr>"
        "\n\t<tr>\n\t\t<td valign=\"top\">"
        "\n\t\t\t<table>\n\t\t\t\t<tr><td valign=\"top\"><b>3)</b></td><td><b>Many</b></td></tr>"
        "\n\t\t\t\t<tr><td>&nbsp;</td><td><select name=\"QC\"><option value=\"A\" selected>a</option>"
        "<option value=\"B\">b</option><option value=\"C\">c</option><option value=\"D\">d</option>"
        "<option value=\"E\">e</option><option value=\"F\">f</option><option value=\"G\">g</option>"
        "<option value=\"H\">h</option></select></td></tr>"
        "\n\t\t\t</table>"
        "\n\t\t</td>\n\t</tr>\n\t<tr><td>&nbsp;</td></tr>"
        "\n\t<tr>\n\t\t<td valign=\"top\">"
        "\n\t\t\t<table>\n\t\t\t\t<tr><td valign=\"top\"><b>4.5)</b></td><td><b>None</b></td></tr>"
        "\n\t\t\t</table>"
        "\n\t\t</td>\n\t</tr>\n\t<tr><td>&nbsp;</td></tr>"
        "\n</table>\r\n";
    EXPECT_EQ(expected, PrintedFile());
    // A time limit brings three columns: Time_Limit, Elapsed_Time and Timed_Out. The question
    // columns take their names from the QuestionID values and follow question order, so QA
    // precedes QB although it was inserted later.
    EXPECT_EQ("OXAIDFIELD,Last_Name,First_Name,ID,Grade,Start_Date,Start_Time,End_Time,Time_Limit,Elapsed_Time,"
              "Timed_Out,IsKey,QA,QB,QC,QD,",
              GradeFields());
    // The gap between H and 00:45:00 is QD's empty answer. It must be stored as an empty string,
    // because in SQL a NULL joined with || would turn the whole row into NULL. One element in the
    // vector also means the key is the table's sole row.
    EXPECT_EQ(std::vector<std::string>{"1|Paris|B|H||00:45:00"},
              Query("SELECT IsKey || '|' || QA || '|' || QB || '|' || QC || '|' || QD || '|' || Time_Limit "
                    "FROM __OXADB__T0K3N__"));
}

TEST_F(QuizPrintTest, TheDoubleColumnLayoutPutsTwoQuestionsInARow)
{
    AddQuestion("1", "QA", "One", "x", "x");
    AddQuestion("2", "QB", "Two", "x", "x");
    AddQuestion("3", "QC", "Three", "x", "x");
    // The form offers "DoubleColumn"; the lower-case spelling posted here must select the same
    // layout.
    Print({{"oxaQuiz_PrintFileLayout", "doublecolumn"}});
    // Builds one expected cell. The question's text is picked by the first digit of number_i, so
    // the helper fits just the three questions added above.
    const auto cell = [](const char* number_i, const char* id_i) {
        return std::string("\n\t\t<td valign=\"top\">\n\t\t\t<table>\n\t\t\t\t<tr><td valign=\"top\"><b>") + number_i +
               ")</b></td><td><b>" + (number_i[0] == '1' ? "One" : number_i[0] == '2' ? "Two" : "Three") +
               "</b></td></tr>\n\t\t\t\t<tr><td>&nbsp;</td><td><input type=\"text\" name=\"" + id_i +
               "\" size=\"30\"></td></tr>\n\t\t\t</table>\n\t\t</td>";
    };
    // Neither Name nor ID chosen: the name inputs as if Name had been.
    const std::string expected =
        "<table>"
        "\r\n<tr><td align=\"right\">Last Name:</td><td align=\"left\"><input type=\"text\" name=\"oxaQuiz_LastName\" "
        "size=\"30\"></td></tr>"
        "\r\n<tr><td align=\"right\">First Name:</td><td align=\"left\"><input type=\"text\" name=\"oxaQuiz_FirstName\" "
        "size=\"30\"></td></tr>"
        "\r\n</table><p>\n<table width=\"90%\">\n\t<tr>" +
        cell("1", "QA") + cell("2", "QB") + "\n\t</tr>\n\t<tr><td>&nbsp;</td></tr>\n\t<tr>" + cell("3", "QC") +
        "\n</table>\r\n";
    EXPECT_EQ(expected, PrintedFile());
}

// ID alone drops the name columns; without ID or Name the name columns appear, as they do when
// just an end date and a limit are chosen. Grade and IsKey are there in each case.
TEST_F(QuizPrintTest, TheOptionsChooseTheGradeFields)
{
    AddQuestion("1", "QA", "One", "x", "x");
    const struct
    {
        QuizFields options;
        const char* fields;
        const char* keyTimeLimit;
    } cases[] = {
        {{{"oxaQuiz_ID", "yes"}}, "OXAIDFIELD,ID,Grade,IsKey,QA,", "(none)"},
        {{}, "OXAIDFIELD,Last_Name,First_Name,Grade,IsKey,QA,", "(none)"},
        {{{"oxaQuiz_EndDate", "yes"}, {"oxaQuiz_TimeLimitSeconds", "30"}},
         "OXAIDFIELD,Last_Name,First_Name,Grade,End_Date,Time_Limit,Elapsed_Time,Timed_Out,IsKey,QA,", "00:00:30"},
    };
    // The cases print the same quiz one after another, so each print must replace the table of the
    // one before: a column left over from an earlier case would show in GradeFields, and a second
    // key row in the IsKey query.
    for (const auto& c : cases) {
        EXPECT_EQ(200, Print(c.options).status);
        EXPECT_EQ(c.fields, GradeFields());
        const std::vector<std::string> key = Query("SELECT IsKey FROM __OXADB__T0K3N__");
        EXPECT_EQ(std::vector<std::string>{"1"}, key) << c.fields;
        // Without a limit the table has no Time_Limit column to select, so "(none)" skips the
        // query. Seconds alone are completed to 00:00:30.
        if (std::string(c.keyTimeLimit) != "(none)") {
            EXPECT_EQ(std::vector<std::string>{c.keyTimeLimit}, Query("SELECT Time_Limit FROM __OXADB__T0K3N__"));
        }
    }
}

TEST_F(QuizPrintTest, APrintOutsideTheRegionChangesNothingAndAGoodOneReplacesTheGrades)
{
    AddQuestion("1", "QA", "One", "x", "x");
    Print({});
    // Stands for a student's graded entry. IsKey 0 tells it from the key row that the print itself
    // wrote.
    Execute("INSERT INTO __OXADB__T0K3N__ (Last_Name, Grade, IsKey) VALUES ('Doe', 1, 0)");
    const std::string before = PrintedFile();
    // Two names climb out with "..", one relative and one from the root; the others stay inside
    // but name an .oxa page and a file starting with a dot. Each posts ID instead of Name, so a
    // table rebuilt before the refusal would have lost Last_Name and the entry, and a rewritten
    // file would differ from the saved bytes.
    for (const char* name : {"../../outside.txt", "/../outside.txt", "page.oxa", "printed/.hidden"}) {
        const OXAModuleTestPage page =
            Answer(kQuizPrint, {{"oxaQuiz_QuizName", "Geo's"}, {"oxaQuiz_PrintFileName", name},
                                {"oxaQuiz_ID", "yes"}});
        EXPECT_TRUE(Holds(page.body, "Not Authorized")) << name << page.body;
        EXPECT_EQ(std::vector<std::string>{"Doe"}, Query("SELECT Last_Name FROM __OXADB__T0K3N__ WHERE IsKey = 0"))
            << name;
        EXPECT_EQ(before, PrintedFile()) << name;
    }
    // Without a file name nothing happens either.
    Press(kQuizPrint, {{"oxaQuiz_QuizName", "Geo's"}, {"oxaQuiz_ID", "yes"}});
    EXPECT_EQ(std::vector<std::string>{"Doe"}, Query("SELECT Last_Name FROM __OXADB__T0K3N__ WHERE IsKey = 0"));

    // The same options with a permitted name do go through, which shows that the refusals above
    // came from the file name.
    Print({{"oxaQuiz_ID", "yes"}});
    // The ID column exists only in the rebuilt table, and no row with IsKey 0 remains: the earlier
    // entry went with the old table.
    EXPECT_TRUE(Query("SELECT ID FROM __OXADB__T0K3N__ WHERE IsKey = 0").empty());
    EXPECT_TRUE(Holds(PrintedFile(), "name=\"oxaQuiz_ID\"")) << PrintedFile();
}

TEST_F(QuizPrintTest, AQuizWithoutADefinitionIsPrintedWithoutAGradeTable)
{
    // With this value in place of the token, the grade table's name would come out as
    // __OXADB__Quiz_Storage__, the storage itself. Replacing that table would destroy the quizzes.
    Execute("UPDATE __OXADB__Quiz_Storage__ SET QuestionID = 'Quiz_Storage' WHERE DefinitionRecord = 1");
    AddQuestion("1", "QA", "One", "x", "x");
    Print({});
    EXPECT_TRUE(Holds(PrintedFile(), "name=\"QA\"")) << PrintedFile();
    // The definition's "token" names another table: it is left alone.
    EXPECT_EQ(std::vector<std::string>{"__OXADB__Quiz_Storage__"},
              Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE '\\_\\_OXADB%' ESCAPE '\\'"));
    // The two rows are the definition and question QA, so the storage was not emptied or
    // recreated.
    EXPECT_EQ(2u, Query("SELECT QuizName FROM __OXADB__Quiz_Storage__").size());
}

} // namespace
