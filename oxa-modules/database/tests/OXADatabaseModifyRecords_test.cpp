// <oxaModifyDatabase>'s record modes and transfers: values by kind from tag
// values, page variables and arguments; updates and deletions by criteria;
// export and import through the region check.
#include "DatabaseModuleTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class OXADatabaseModifyRecordsTest : public DatabaseModuleBackendTest
{
protected:
    void SetUp() override
    {
        DatabaseModuleBackendTest::SetUp();
        Output({{"mode", "createDatabase"}, {"databaseName", "People"}});
        // A float field's length is the number of fraction digits its
        // transfer file keeps.
        const struct
        {
            const char* name;
            const char* type;
            const char* length;
        } fields[] = {
            {"Name", "Text", "0"},     {"Flag", "Boolean", "0"}, {"Count", "Integer", "0"}, {"Visits", "UInteger", "0"},
            {"Weight", "Float", "3"}, {"Price", "Number", "3"},  {"Note", "LongText", "0"}, {"Key", "Text", "0"},
        };
        for (const auto& field : fields)
            Output({{"mode", "addField"}, {"databaseName", "People"}, {"fieldName", field.name},
                    {"fieldType", field.type}, {"fieldLength", field.length}});
    }

    // Adds a record of the name with the other fields given.
    void Add(const std::string& name_i, const TagAttributes& values_i = {})
    {
        TagAttributes tag = {{"mode", "addRecord"}, {"databaseName", "People"}, {"fieldName", "Name"},
                             {"fieldValue", name_i}};
        tag.insert(tag.end(), values_i.begin(), values_i.end());
        Output(tag);
    }
    // The page of a record mode on People, the tag's attributes after
    // mode, database and result variable R.
    OXAModuleTestPage Modify(const std::string& mode_i, const TagAttributes& rest_i)
    {
        TagAttributes tag = {{"mode", mode_i}, {"databaseName", "People"}, {"resultVariableName", "R"}};
        tag.insert(tag.end(), rest_i.begin(), rest_i.end());
        return myHost.RunPage("[" + ModifyTag(tag) + "]");
    }
    std::vector<std::string> Names() { return Query("SELECT Name FROM People ORDER BY OXAIDFIELD"); }
    // The lines of the main log that hold the text (its "&quot;People&quot;"
    // as the database names the table).
    int LoggedLines(const std::string& text_i)
    {
        const std::string text = Named(text_i, "People");
        const std::string log = myHost.MainLog();
        int count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
    std::string ReadFile(const std::string& path_i)
    {
        std::ifstream file(path_i, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

TEST_P(OXADatabaseModifyRecordsTest, AddRecordConvertsEachValueByItsFieldsKind)
{
    const struct
    {
        const char* field;
        const char* value;
        const char* stored;
    } cases[] = {
        {"Flag", "Yes", "1"},       {"Flag", "no", "0"},          {"Flag", "ON", "1"},
        {"Flag", "t", "1"},         {"Flag", "2", "0"},           {"Flag", "", "0"},
        {"Count", "", "0"},         {"Count", "1,234", "1234"},   {"Count", " -7", "-7"},
        {"Count", "12abc", "12"},   {"Count", "abc", "0"},        {"Visits", "", "0"},
        // An unsigned field is an SQL INTEGER once opened: stored signed.
        {"Visits", "42", "42"},     {"Visits", "-1", "-1"},
        {"Weight", "", "0.0"},      {"Weight", "2.5", "2.5"},     {"Weight", "1e3", "1000.0"},
        {"Weight", "x", "0.0"},     {"Price", "12.50", "12.5"},   {"Price", "-0.125", "-0.125"},
        {"Name", "O'Brien", "O'Brien"}, {"Name", "", ""},         {"Note", "two\r\nlines", "two\r\nlines"},
    };
    for (const auto& c : cases) {
        Output({{"mode", "deleteRecord"}, {"databaseName", "People"}});
        const OXAModuleTestPage page = Modify("addRecord", {{"fieldName", c.field}, {"fieldValue", c.value}});
        EXPECT_EQ("[]", page.body) << c.field << "=" << c.value;
        EXPECT_EQ("1", Variable(page, "R_ResultCount"));
        // PostgreSQL writes a whole float without its ".0".
        std::string stored = c.stored;
        if (OnPostgreSQL() && stored.size() > 2 && stored.compare(stored.size() - 2, 2, ".0") == 0)
            stored.resize(stored.size() - 2);
        EXPECT_EQ(std::vector<std::string>{stored}, Query(std::string("SELECT ") + c.field + " FROM People"))
            << c.field << "=" << c.value;
    }
}

TEST_P(OXADatabaseModifyRecordsTest, ValuesComeFromPageVariablesAndEveryArgumentOfAName)
{
    myHost.Request().pageVariables = {{"who", "Ann"}, {"blank", ""}};
    myHost.Request().query = "tag=a&tag=b%2Cc&one=x";
    myHost.Request().AddPostField("tag", "p").AddPostField("other", "o").AddPostField("TAG", "q");
    Output({{"mode", "addRecord"}, {"databaseName", "People"}, {"fieldName", "Name"}, {"pageVariableName", "who"},
            {"fieldName", "Note"}, {"pathArgumentName", "tag"}, {"fieldName", "Key"}, {"postArgumentName", "tag"},
            {"fieldName", "Count"}, {"pathArgumentName", "one"}});
    EXPECT_EQ(std::vector<std::string>{"Ann|a,b,c|p,q|0"}, Query("SELECT Name, Note, Key, Count FROM People"));

    // What is not there: a missing page variable leaves its field as it is
    // in a new record; missing arguments give the empty text. An empty
    // variable is a value.
    Output({{"mode", "addRecord"}, {"databaseName", "People"}, {"fieldName", "Name"}, {"pageVariableName", "nobody"},
            {"fieldName", "Note"}, {"pathArgumentName", "none"}, {"fieldName", "Key"}, {"postArgumentName", "none"},
            {"fieldName", "Count"}, {"pageVariableName", "blank"}});
    EXPECT_EQ((std::vector<std::string>{"Ann|a,b,c|p,q|0", "|||0"}),
              Query("SELECT Name, Note, Key, Count FROM People ORDER BY OXAIDFIELD"));

    // A value parameter takes only the field name just before it: any other
    // parameter in between drops it, and a value without one is skipped.
    Output({{"mode", "addRecord"}, {"databaseName", "People"}, {"fieldValue", "lost"}, {"fieldName", "Name"},
            {"resultVariableName", "R"}, {"fieldValue", "dropped"}, {"fieldName", "Key"}, {"fieldValue", "k"},
            {"fieldValue", "second"}});
    EXPECT_EQ((std::vector<std::string>{"|k"}), Query("SELECT Name, Key FROM People WHERE Key = 'k'"));
}

TEST_P(OXADatabaseModifyRecordsTest, AFieldThatCannotBeSetStopsNeitherTheWalkNorTheRecord)
{
    // A date column: a kind that takes no value from the tag.
    ASSERT_TRUE(Execute("ALTER TABLE People ADD COLUMN Born DATE"));
    OXAModuleTestPage page = Modify("addRecord", {{"fieldName", "Born"}, {"fieldValue", "2024-01-01"},
                                                  {"fieldName", "Name"}, {"fieldValue", "Ann"}});
    EXPECT_EQ("[]", page.body);
    EXPECT_EQ("1", Variable(page, "R_ResultCount"));
    EXPECT_EQ(std::vector<std::string>{"Ann|NULL"}, Query("SELECT Name, Born FROM People"));

    // A field that is not there: its error is logged and the record written.
    page = Modify("addRecord", {{"fieldName", "Nope"}, {"fieldValue", "1"}, {"fieldName", "Name"},
                                {"fieldValue", "Bob"}});
    EXPECT_EQ("[]", page.body);
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bob"}), Names());
    EXPECT_EQ(1, LoggedLines("The database system was unable to get information about the &quot;Nope&quot; field "
                             "in the &quot;People&quot; database. ("));
}

TEST_P(OXADatabaseModifyRecordsTest, UpdateRecordChangesWhatItsCriteriaFind)
{
    Add("Ann", {{"fieldName", "Key"}, {"fieldValue", "a"}, {"fieldName", "Note"}, {"fieldValue", "n1"}});
    Add("Bob", {{"fieldName", "Key"}, {"fieldValue", "b"}, {"fieldName", "Note"}, {"fieldValue", "n2"}});
    Add("Cy", {{"fieldName", "Key"}, {"fieldValue", "b"}, {"fieldName", "Note"}, {"fieldValue", "n3"}});

    // The first value is a criterion, the second a value.
    OXAModuleTestPage page = Modify("updateRecord", {{"keyFieldName", "OXAIDFIELD"}, {"fieldValue", "2"},
                                                     {"fieldName", "Name"}, {"fieldValue", "Bobby"}});
    EXPECT_EQ("[]", page.body);
    EXPECT_EQ("1", Variable(page, "R_ResultCount"));
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bobby", "Cy"}), Names());

    // Criteria from a posted argument and a page variable, joined.
    myHost.Request().AddPostField("key", "b");
    myHost.Request().pageVariables = {{"note", "n3"}};
    page = Modify("updateRecord", {{"keyFieldName", "Key"}, {"postArgumentName", "key"}, {"keyFieldName", "Note"},
                                   {"pageVariableName", "note"}, {"fieldName", "Count"}, {"fieldValue", "9"}});
    EXPECT_EQ("1", Variable(page, "R_ResultCount"));
    EXPECT_EQ((std::vector<std::string>{"0", "0", "9"}), Query("SELECT Count FROM People ORDER BY OXAIDFIELD"));
    myHost.ResetRequest();

    // A search string; a missing page variable empties its field.
    page = Modify("updateRecord", {{"searchString", "Key = 'b'"}, {"fieldName", "Note"},
                                   {"pageVariableName", "missing"}});
    EXPECT_EQ("2", Variable(page, "R_ResultCount"));
    EXPECT_EQ((std::vector<std::string>{"n1", "", ""}), Query("SELECT Note FROM People ORDER BY OXAIDFIELD"));

    // Without any criterion: every record.
    page = Modify("updateRecord", {{"fieldName", "Flag"}, {"fieldValue", "yes"}, {"orderByField", "Name"},
                                   {"reverseOrder", "YES"}});
    EXPECT_EQ("3", Variable(page, "R_ResultCount"));
    EXPECT_EQ((std::vector<std::string>{"1", "1", "1"}), Query("SELECT Flag FROM People"));

    // Found nothing: nothing written, 0.
    page = Modify("updateRecord", {{"keyFieldName", "Name"}, {"fieldValue", "Nobody"}, {"fieldName", "Flag"},
                                   {"fieldValue", "no"}});
    EXPECT_EQ("[]", page.body);
    EXPECT_EQ("0", Variable(page, "R_ResultCount"));
    EXPECT_EQ((std::vector<std::string>{"1", "1", "1"}), Query("SELECT Flag FROM People"));
}

TEST_P(OXADatabaseModifyRecordsTest, CriteriaThatGiveNoConditionChangeNothing)
{
    // Posted empty, a form field never reaches the page: it counts as not
    // posted.
    const struct
    {
        const char* name;
        TagAttributes criteria;
    } cases[] = {
        {"post argument missing", {{"keyFieldName", "Key"}, {"postArgumentName", "key"}}},
        {"path argument missing", {{"keyFieldName", "Key"}, {"pathArgumentName", "key"}}},
        {"page variable missing", {{"keyFieldName", "Key"}, {"pageVariableName", "key"}}},
        {"fieldName drops the pending key", {{"keyFieldName", "Key"}, {"fieldName", "x"}, {"fieldValue", "a"}}},
        {"another parameter drops it", {{"keyFieldName", "Key"}, {"orderByField", "Name"}, {"fieldValue", "a"}}},
        {"an empty key field name", {{"keyFieldName", ""}, {"fieldValue", "a"}}},
        {"a blank search string", {{"searchString", " \t "}}},
        {"a search string of order alone", {{"searchString", ""}, {"orderByField", "Name"}}},
    };
    for (const char* mode : {"updateRecord", "deleteRecord"}) {
        for (const auto& c : cases) {
            Output({{"mode", "deleteRecord"}, {"databaseName", "People"}});
            Add("Ann", {{"fieldName", "Key"}, {"fieldValue", "a"}});
            Add("Bob", {{"fieldName", "Key"}, {"fieldValue", "a"}});
            TagAttributes rest = c.criteria;
            rest.push_back({"fieldName", "Note"});
            rest.push_back({"fieldValue", "changed"});
            const OXAModuleTestPage page = Modify(mode, rest);
            EXPECT_EQ("[]", page.body) << mode << ": " << c.name;
            EXPECT_EQ("0", Variable(page, "R_ResultCount")) << mode << ": " << c.name;
            EXPECT_EQ((std::vector<std::string>{"Ann|", "Bob|"}),
                      Query("SELECT Name, Note FROM People ORDER BY OXAIDFIELD"))
                << mode << ": " << c.name;
        }
    }
    // The same tag without criteria acts on every record.
    OXAModuleTestPage page = Modify("updateRecord", {{"fieldName", "Note"}, {"fieldValue", "changed"}});
    EXPECT_EQ("2", Variable(page, "R_ResultCount"));
    page = Modify("deleteRecord", {{"fieldName", "x"}, {"fieldValue", "a"}});
    EXPECT_EQ("2", Variable(page, "R_ResultCount"));
    EXPECT_TRUE(Names().empty());
}

TEST_P(OXADatabaseModifyRecordsTest, CriteriaValuesStayValues)
{
    Add("O'Brien", {{"fieldName", "Key"}, {"fieldValue", ""}, {"fieldName", "Count"}, {"fieldValue", "1"}});
    Add("Ann", {{"fieldName", "Key"}, {"fieldValue", "a"}, {"fieldName", "Count"}, {"fieldValue", "2"}});
    Add("Bob", {{"fieldName", "Key"}, {"fieldValue", "b"}, {"fieldName", "Count"}, {"fieldValue", "3"}});

    // A quote inside a value, a value that reads like more conditions.
    OXAModuleTestPage page = Modify("deleteRecord", {{"keyFieldName", "Name"}, {"fieldValue", "x' OR Name = 'Ann"}});
    EXPECT_EQ("0", Variable(page, "R_ResultCount"));
    page = Modify("deleteRecord", {{"keyFieldName", "Name"}, {"fieldValue", "O'Brien"}});
    EXPECT_EQ("1", Variable(page, "R_ResultCount"));
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bob"}), Names());

    // A number field is searched by numbers only: the engine refuses the
    // search, nothing changes, nothing is logged.
    page = Modify("deleteRecord", {{"keyFieldName", "Count"}, {"fieldValue", "2 OR 1=1"}});
    EXPECT_ERROR_PAGE(page, "The database search failed due to an unexpected error.",
                      "Check the syntax of your search criteria and try the search again.");
    EXPECT_NE(std::string::npos, page.body.find("Invalid Format"));
    page = Modify("updateRecord", {{"keyFieldName", "Count"}, {"fieldValue", "abc"}, {"fieldName", "Name"},
                                   {"fieldValue", "x"}});
    EXPECT_ERROR_PAGE(page, "The database search failed due to an unexpected error.", "Check the syntax");
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bob"}), Names());
    EXPECT_EQ(0, LoggedLines("The database search failed"));

    // An empty page variable is a criterion: it finds the empty keys.
    Add("Empty", {{"fieldName", "Key"}, {"fieldValue", ""}});
    myHost.Request().pageVariables = {{"key", ""}};
    page = Modify("deleteRecord", {{"keyFieldName", "Key"}, {"pageVariableName", "key"}});
    EXPECT_EQ("1", Variable(page, "R_ResultCount"));
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bob"}), Names());
}

TEST_P(OXADatabaseModifyRecordsTest, DeleteRecordFindsEachRecordByItsUniqueIDOfAnyKind)
{
    const struct
    {
        const char* uniqueID;
        const char* field;
        const char* first;
        const char* second;
    } cases[] = {
        // Blanks mean the table's own unique-ID field.
        {" \t ", "Key", "k1", "k2"},
        {"Key", "Key", "k1", "k2"},
        {"Note", "Note", "long one", "long two"},
        {"Count", "Count", "-3", "4"},
        {"Visits", "Visits", "4000000000", "5"},
        // One fraction digit, right-aligned (" 2.5"), names this value; a
        // value that one digit would not name goes in full.
        {"Weight", "Weight", "2.5", "2.25"},
        {"Weight", "Weight", "2.25", "2.5"},
        {"Price", "Price", "0.125", "12.5"},
    };
    for (const auto& c : cases) {
        Output({{"mode", "deleteRecord"}, {"databaseName", "People"}});
        Add("A", {{"fieldName", c.field}, {"fieldValue", c.first}});
        Add("B", {{"fieldName", c.field}, {"fieldValue", c.second}});
        Add("C", {{"fieldName", c.field}, {"fieldValue", c.second}, {"fieldName", "Flag"}, {"fieldValue", "yes"}});
        const OXAModuleTestPage page = Modify("deleteRecord", {{"uniqueIDFieldName", c.uniqueID},
                                                               {"keyFieldName", "Name"}, {"fieldValue", "A"}});
        EXPECT_EQ("[]", page.body) << c.uniqueID;
        EXPECT_EQ("1", Variable(page, "R_ResultCount")) << c.uniqueID;
        EXPECT_EQ((std::vector<std::string>{"B", "C"}), Names()) << c.uniqueID;
    }
    // A key shared by two records: deleting by it takes both, so the second
    // deletion of the search finds nothing: that one fails, the count says 1.
    OXAModuleTestPage page = Modify("deleteRecord", {{"uniqueIDFieldName", "Weight"}});
    EXPECT_ERROR_PAGE(page, Named("The database system was unable to delete a record to the "
                            "&quot;People&quot; database.", "People"),
                      "Contact the system administrator and report this problem.");
    EXPECT_EQ("1", Variable(page, "R_ResultCount"));
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(1, LoggedLines("The database system was unable to delete a record to the &quot;People&quot; "
                             "database. ("));

    // A unique-ID field the database does not have.
    Add("D");
    page = Modify("deleteRecord", {{"uniqueIDFieldName", "Missing"}});
    EXPECT_ERROR_PAGE(page, Named("No unique ID field could be found in the "
                            "&quot;People&quot; database.", "People"),
                      "Make sure the database has a unique ID field.");
    EXPECT_NE(std::string::npos, page.body.find("Not Found"));
    EXPECT_EQ("1", Variable(page, "R_ResultCount")) << "the database count of the existence check";
    EXPECT_EQ(std::vector<std::string>{"D"}, Names());
    EXPECT_EQ(1, LoggedLines("No unique ID field could be found in the &quot;People&quot; database. ("));
}

TEST_P(OXADatabaseModifyRecordsTest, AddRecordThatCannotBeInsertedIsShownAndLogged)
{
    Output({{"mode", "addField"}, {"databaseName", "People"}, {"fieldName", "Mail"}, {"fieldType", "Text"},
            {"fieldFlags", "Q"}});
    Add("Ann", {{"fieldName", "Mail"}, {"fieldValue", "a@example.test"}});
    const OXAModuleTestPage page = Modify("addRecord", {{"fieldName", "Name"}, {"fieldValue", "Twin"},
                                                        {"fieldName", "Mail"}, {"fieldValue", "a@example.test"}});
    EXPECT_ERROR_PAGE(page, Named("The database system was unable to add a record to the "
                            "&quot;People&quot; database.", "People"),
                      "Contact the system administrator and report this problem.");
    EXPECT_EQ("1", Variable(page, "R_ResultCount")) << "the database count of the existence check";
    EXPECT_EQ(std::vector<std::string>{"Ann"}, Names());
    EXPECT_EQ(1, LoggedLines("The database system was unable to add a record to the &quot;People&quot; database. ("));

    // An update that would give a unique value twice stops at the record
    // that fails, after those written before it (Cy keeps its value, Bob
    // cannot take it).
    Add("Bob", {{"fieldName", "Mail"}, {"fieldValue", "b@example.test"}});
    Add("Cy", {{"fieldName", "Mail"}, {"fieldValue", "c@example.test"}});
    const OXAModuleTestPage update =
        Modify("updateRecord", {{"searchString", "Mail > 'a'"}, {"orderByField", "Name"}, {"reverseOrder", "yes"},
                                {"fieldName", "Mail"}, {"fieldValue", "c@example.test"}});
    EXPECT_ERROR_PAGE(update,
                      Named("The database system was unable to update a record to the "
                            "&quot;People&quot; database.", "People"),
                      "Contact the system administrator");
    EXPECT_EQ("1", Variable(update, "R_ResultCount"));
    EXPECT_EQ((std::vector<std::string>{"a@example.test", "b@example.test", "c@example.test"}),
              Query("SELECT Mail FROM People ORDER BY OXAIDFIELD"));
}

TEST_P(OXADatabaseModifyRecordsTest, ExportWritesTheFoundRecordsAndImportReadsThemBack)
{
    Add("Ann", {{"fieldName", "Count"}, {"fieldValue", "1"}, {"fieldName", "Note"}, {"fieldValue", "first"}});
    Add("Bob", {{"fieldName", "Count"}, {"fieldValue", "2"}, {"fieldName", "Weight"}, {"fieldValue", "61.5"}});
    Add("Cy", {{"fieldName", "Count"}, {"fieldValue", "3"}, {"fieldName", "Flag"}, {"fieldValue", "yes"}});

    OXAModuleTestPage page = Modify("export", {{"fileLocation", " all.txt\t"}});
    EXPECT_EQ("[]", page.body);
    EXPECT_EQ("3", Variable(page, "R_ResultCount"));
    const std::string all = ReadFile(myHost.WebRoot() + "/all.txt");
    EXPECT_EQ(0u, all.find("!Generated by OXA!")) << all;

    // Only what the criteria find; a path in a folder of the region.
    std::filesystem::create_directories(myHost.WebRoot() + "/data");
    page = Modify("export", {{"keyFieldName", "Count"}, {"fieldValue", "2"}, {"fileLocation", "data/bob.txt"}});
    EXPECT_EQ("1", Variable(page, "R_ResultCount"));

    // Into a fresh database, without fields: it takes the file's layout.
    Output({{"mode", "createDatabase"}, {"databaseName", "Copy"}});
    page = myHost.RunPage(
        "[" + ModifyTag({{"mode", "import"}, {"databaseName", "Copy"}, {"fileLocation", "all.txt"},
                         {"resultVariableName", "R"}}) + "]");
    EXPECT_EQ("[]", page.body);
    EXPECT_EQ("3", Variable(page, "R_ResultCount"));
    const std::string columns = "Name, Flag, Count, Visits, Weight, Price, Note, Key";
    EXPECT_EQ(Query("SELECT " + columns + " FROM People ORDER BY Count"),
              Query("SELECT " + columns + " FROM Copy ORDER BY Count"));
    // Into a database with fields: added to its records.
    page = Modify("import", {{"fileLocation", "/data/bob.txt"}});
    EXPECT_EQ("1", Variable(page, "R_ResultCount"));
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bob", "Cy", "Bob"}), Names());
}

TEST_P(OXADatabaseModifyRecordsTest, TransferPathsStayInTheRegion)
{
    Add("Ann");
    const std::string outside = myHost.Folder() + "/outside.txt";
    const std::string advice = "Contact the system administrator and report this problem.";
    for (const char* mode : {"export", "import"}) {
        for (const char* path : {"../outside.txt", "/../outside.txt", "a/../../outside.txt"}) {
            const OXAModuleTestPage page = Modify(mode, {{"fileLocation", path}});
            EXPECT_NE(std::string::npos, page.body.find("Not Authorized")) << mode << " " << path << page.body;
            EXPECT_EQ("1", Variable(page, "R_ResultCount")) << mode << " " << path;
        }
    }
    // A file-system path is a path below the document root.
    EXPECT_EQ("1", Variable(Modify("export", {{"fileLocation", outside}}), "R_ResultCount"));
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::exists(myHost.WebRoot() + outside));
    std::filesystem::create_directories(myHost.WebRoot() + "/folder/inside");

    const struct
    {
        const char* mode;
        const char* path;
        const char* message;
        const char* advice;
        bool logged;
    } failures[] = {
        {"export", " \r\n", "The database system was unable to export records due to an empty export file location.",
         "Enter a valid file location to hold the exported records.", false},
        {"import", "", "The database system was unable to import records due to an empty import filename.",
         "Enter a valid filename to import records from.", false},
        {"export", "folder",
         "The database system was unable to export records from the &quot;People&quot; database.", advice.c_str(),
         true},
        {"import", "missing.txt", "The database system was unable to import to the &quot;People&quot; database.",
         advice.c_str(), true},
    };
    for (const auto& f : failures) {
        const OXAModuleTestPage page = Modify(f.mode, {{"fileLocation", f.path}});
        EXPECT_ERROR_PAGE(page, Named(f.message, "People"), f.advice);
        EXPECT_EQ(f.logged ? 1 : 0, LoggedLines(std::string(f.message) + " (")) << f.mode << " " << f.path;
    }
    // A search the engine refuses ends the export first.
    const OXAModuleTestPage page = Modify("export", {{"searchString", "Nope = '1'"}, {"fileLocation", "x.txt"}});
    EXPECT_ERROR_PAGE(page, Named("The database system was unable to search the "
                            "&quot;People&quot; database.",
                            "People"),
                      advice);
    EXPECT_EQ(1, LoggedLines("The database system was unable to search the &quot;People&quot; database. ("));
    EXPECT_FALSE(std::filesystem::exists(myHost.WebRoot() + "/x.txt"));
}

OXA_ON_EACH_DATABASE(OXADatabaseModifyRecordsTest);

} // namespace
