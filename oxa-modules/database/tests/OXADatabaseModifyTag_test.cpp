// <oxaModifyDatabase>: its dispatch, the database modes and the field modes,
// on each database.
#include "DatabaseModuleTestSupport.h"

namespace {

// The two helpers look past the page: one reads the tables from the database itself, the other
// searches the host's log. A test can so tell a tag that printed the right text from one that also
// did the right thing.
class OXADatabaseModifyTagTest : public DatabaseModuleBackendTest
{
protected:
    // Asks the engine's own catalog and not the "listDatabases" mode, so a fault in the module's
    // listing cannot hide a table. The names come sorted, which lets a test compare them with a
    // fixed vector. On PostgreSQL only the public schema is read, as the system tables live in
    // other schemas.
    std::vector<std::string> Tables()
    {
        return Query(Expected("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name",
                              "SELECT table_name FROM information_schema.tables WHERE table_schema='public' "
                              "ORDER BY table_name"));
    }
    // The number of lines of the main log that hold the text.
    int LoggedLines(const std::string& text_i)
    {
        // One copy is searched throughout, so the positions stay valid. Each hit moves the search
        // on by a single character, and it is hits that are counted: a line that holds the text
        // twice adds two.
        const std::string log = myHost.MainLog();
        int count = 0;
        for (std::size_t at = log.find(text_i); at != std::string::npos; at = log.find(text_i, at + 1))
            ++count;
        return count;
    }
};

// The steps build on each other: the counts and lists rest on the tables that the earlier steps
// left, so moving or dropping a create or a delete changes what the later checks must expect.
TEST_P(OXADatabaseModifyTagTest, ListsCreatesAndDeletesDatabases)
{
    // The brackets show two things at once: the tag printed nothing between them, and the page
    // went on after it.
    OXAModuleTestPage page = myHost.RunPage("[" + ModifyTag({{"mode", "listDatabases"}, {"resultVariableName", "R"}}) +
                                            "]");
    EXPECT_EQ("[]", page.body);
    EXPECT_EQ("0", Variable(page, "R_ResultCount"));

    // The count is the one before the change.
    page = Run({{"mode", "createDatabase"}, {"databaseName", "Customers"}, {"resultVariableName", "R"}});
    EXPECT_EQ("0", Variable(page, "R_ResultCount"));
    EXPECT_EQ("Customers", Variable(page, "R_DatabaseName"));
    page = Run({{"mode", "createDatabase"}, {"databaseName", "Orders"}, {"resultVariableName", "R"}});
    EXPECT_EQ("1", Variable(page, "R_ResultCount"));

    page = myHost.RunPage("[" + ModifyTag({{"mode", "listDatabases"}, {"resultVariableName", "R"}}) + "]");
    // PostgreSQL gives names back in lower case.
    EXPECT_EQ(Expected("[Customers,Orders]", "[customers,orders]"), page.body);
    // For a listing the count is the number of databases listed, here Customers and Orders.
    EXPECT_EQ("2", Variable(page, "R_ResultCount"));

    // Names compare whole and ignoring letter case.
    EXPECT_EQ("", Output({{"mode", "createDatabase"}, {"databaseName", "Cust"}}));
    // "Cust" was accepted although "Customers" begins with it; this name differs from a stored one
    // by letter case alone and is refused.
    page = Run({{"mode", "createDatabase"}, {"databaseName", "customers"}, {"resultVariableName", "R"}});
    EXPECT_ERROR_PAGE(page, "Cannot create database &quot;customers&quot; as it already exists.",
                      "Make sure the database does not exist before trying to create it.");
    EXPECT_NE(std::string::npos, page.body.find("Operation Failed"));
    // A refused create still sets the count, 3 for Customers, Orders and Cust, but not the name:
    // "(none)" is what Variable gives for a variable that was not set.
    EXPECT_EQ("3", Variable(page, "R_ResultCount"));
    EXPECT_EQ("(none)", Variable(page, "R_DatabaseName"));

    page = Run({{"mode", "deleteDatabase"}, {"databaseName", "ORDERS"}, {"resultVariableName", "R"}});
    // Again the count from before the change, so the deleted table is still in it. The name
    // variable repeats the spelling of the tag, not the stored one.
    EXPECT_EQ("3", Variable(page, "R_ResultCount"));
    EXPECT_EQ("ORDERS", Variable(page, "R_DatabaseName"));
    const std::vector<std::string> left = {Expected("Cust", "cust"), Expected("Customers", "customers")};
    EXPECT_EQ(left, Tables());

    page = Run({{"mode", "deleteDatabase"}, {"databaseName", "Orders"}});
    EXPECT_ERROR_PAGE(page, "Cannot delete database &quot;Orders&quot; as it does not exist.",
                      "Make sure the database exists before trying to delete it.");
    EXPECT_NE(std::string::npos, page.body.find("Operation Failed"));

    // A mode that works inside a database must not make a missing one. The search tag does make
    // it, so the table list is read once more below to be sure that this tag did not.
    page = Run({{"mode", "listFields"}, {"databaseName", "Orders"}});
    EXPECT_ERROR_PAGE(page, "Cannot modify database as database &quot;Orders&quot; does not exist.",
                      "Make sure the database exists before trying to modify it.");
    EXPECT_NE(std::string::npos, page.body.find("Inappropriate Request"));
    EXPECT_EQ(left, Tables()) << "no database made by the open";

    // Names in the texts are HTML.
    page = Run({{"mode", "deleteDatabase"}, {"databaseName", "a&lt;b"}});
    // The attribute is not decoded before it is shown. Its ampersand is escaped like any other
    // character, so the entity appears on the page as the tag spelled it.
    EXPECT_ERROR_PAGE(page, "Cannot delete database &quot;a&amp;lt;b&quot; as it does not exist.", "Make sure");
    // None of these is logged.
    EXPECT_EQ(0, LoggedLines("database"));
}

TEST_P(OXADatabaseModifyTagTest, MissingParametersNameThemselves)
{
    // With T in place, a missing database cannot be the reason for any of the errors below.
    Output({{"mode", "createDatabase"}, {"databaseName", "T"}});
    // Each row lacks one needed parameter and gives the others, so the name in the message is
    // unambiguous. The "frobnicate" row shows that even an unknown mode asks for a database name.
    const struct
    {
        TagAttributes tag;
        const char* missing;
    } cases[] = {
        {{{"databaseName", "T"}}, "mode"},
        {{{"mode", "createDatabase"}}, "databaseName"},
        {{{"mode", "frobnicate"}}, "databaseName"},
        {{{"mode", "addField"}, {"databaseName", "T"}, {"fieldType", "Text"}}, "fieldName"},
        {{{"mode", "addField"}, {"databaseName", "T"}, {"fieldName", "F"}}, "fieldType"},
        {{{"mode", "deleteField"}, {"databaseName", "T"}}, "fieldName"},
        {{{"mode", "export"}, {"databaseName", "T"}}, "fileLocation"},
        {{{"mode", "import"}, {"databaseName", "T"}}, "fileLocation"},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = Run(c.tag);
        EXPECT_ERROR_PAGE(page,
                          std::string("An &lt;oxaModifyDatabase&gt; tag was found but it is missing its &quot;") +
                              c.missing + "&quot; parameter.",
                          std::string("Check the &lt;oxaModifyDatabase&gt; tag to see if the &quot;") + c.missing +
                              "&quot; parameter is missing or misspelled.");
        EXPECT_NE(std::string::npos, page.body.find("Missing Required Parameter")) << ModifyTag(c.tag);
    }
    // "listDatabases" needs no name.
    EXPECT_EQ(Expected("T", "t"), Output({{"mode", "listDatabases"}}));
}

TEST_P(OXADatabaseModifyTagTest, AFailedInitializationIsShownAndLogged)
{
    const struct
    {
        TagAttributes connection;
        const char* statusText;
    } cases[] = {
        // A comma inside one part makes four parts.
        {{{"odbcDataSource", "a,b"}}, "Error"},
        {{{"odbcUsername", "x,y"}, {"odbcPassword", "p"}}, "Error"},
        {{{"odbcDataSource", "NoSuchDataSource"}}, "ODBC Connection Failed"},
    };
    // The host and its log last for the whole test, so the logged lines add up: after the third
    // case the log must hold three of them.
    int failures = 0;
    for (const auto& c : cases) {
        TagAttributes tag = {{"mode", "listDatabases"}};
        tag.insert(tag.end(), c.connection.begin(), c.connection.end());
        const OXAModuleTestPage page = Run(tag);
        // Message and advice are the same whatever the cause; only the status text tells a badly
        // formed connection from a data source that cannot be opened.
        EXPECT_ERROR_PAGE(page, "The database system failed to initialize.",
                          "Contact the system administrator and report this problem.");
        EXPECT_NE(std::string::npos, page.body.find(c.statusText)) << ModifyTag(tag);
        // EXPECT_EQ evaluates each argument once, so the count rises by exactly one per case. The
        // text sought ends at the opening parenthesis, which leaves open what the log adds there.
        EXPECT_EQ(++failures, LoggedLines("The database system failed to initialize. (")) << ModifyTag(tag);
    }
}

TEST_P(OXADatabaseModifyTagTest, AddsFieldsOfEveryKindAndListsThem)
{
    Output({{"mode", "createDatabase"}, {"databaseName", "Kinds"}});
    // A null length or flags leaves the attribute out of the tag, while an empty string sends it
    // empty. The values try out the reading as well: a length of -20 comes back as 20, and the
    // flag "q" alone comes back as "XQ".
    const struct
    {
        const char* name;
        const char* type;
        const char* length;
        const char* flags;
    } fields[] = {
        {"Flag", "Boolean", nullptr, nullptr},
        {"Count", "INTEGER", nullptr, "x"},
        {"Visits", "uinteger", "0", nullptr},
        {"Weight", "Float", nullptr, nullptr},
        {"Price", "Number", nullptr, nullptr},
        {"Code", "Text", "8", "XQ"},
        {"Name", "text", "-20", "q"},
        {"Note", "LongText", nullptr, ""},
        {"Label", "varchar", "12", nullptr},
    };
    for (const auto& field : fields) {
        TagAttributes tag = {{"mode", "addField"}, {"databaseName", "Kinds"}, {"fieldName", field.name},
                             {"fieldType", field.type}, {"resultVariableName", "R"}};
        if (field.length)
            tag.push_back({"fieldLength", field.length});
        if (field.flags)
            tag.push_back({"fieldFlags", field.flags});
        const OXAModuleTestPage page = myHost.RunPage("[" + ModifyTag(tag) + "]");
        EXPECT_EQ("[]", page.body) << ModifyTag(tag);
        EXPECT_EQ(field.name, Variable(page, "R_FieldName"));
        // The count stays 1 for each field added, so it is not the number of fields so far; only
        // the listing at the end counts those.
        EXPECT_EQ("1", Variable(page, "R_ResultCount"));
    }
    // Each entry reads name, type, length and flags with dots between, so an entry without flags
    // ends in a dot. Integer and UInteger come back as one type, as do Float and Number: the
    // listing cannot tell them apart again.
    const OXAModuleTestPage page = myHost.RunPage(
        "[" + ModifyTag({{"mode", "listFields"}, {"databaseName", "Kinds"}, {"resultVariableName", "R"}}) + "]");
    // Opened again, the fields carry the SQL kinds the driver reported,
    // shown by the driver's type names; a unique field is indexed too.
    EXPECT_EQ(Expected("[Flag.bit.0.,Count.integer.0.X,Visits.integer.0.,Weight.double.0.,Price.double.0.,"
                       "Code.varchar.8.XQ,Name.varchar.20.XQ,Note.text.0.,Label.varchar.12.]",
                       "[flag.bool.0.,count.int4.0.X,visits.int4.0.,weight.float8.0.,price.float8.0.,"
                       "code.varchar.8.XQ,name.varchar.20.XQ,note.text.8190.,label.varchar.12.]"),
              page.body);
    EXPECT_EQ("9", Variable(page, "R_ResultCount"));
}

TEST_P(OXADatabaseModifyTagTest, AddedFieldsAreNamedAsTheEngineStoresThem)
{
    Output({{"mode", "createDatabase"}, {"databaseName", "Names"}});
    const OXAModuleTestPage page = Run({{"mode", "addField"}, {"databaseName", "Names"}, {"fieldName", "Home Town"},
                                        {"fieldType", "Text"}, {"fieldLength", "30"}, {"resultVariableName", "R"}});
    // The blank has become an underscore, but the capitals stay, on PostgreSQL too, where the
    // listing below shows the name in lower case. The variable thus holds the name as it was sent,
    // not as it was read back.
    EXPECT_EQ("Home_Town", Variable(page, "R_FieldName"));
    EXPECT_EQ(Expected("Home_Town.varchar.30.", "home_town.varchar.30."), Output({{"mode", "listFields"}, {"databaseName", "Names"}}));
}

TEST_P(OXADatabaseModifyTagTest, FieldChangesThatFailAreShownAndLogged)
{
    Output({{"mode", "createDatabase"}, {"databaseName", "F"}});
    // No length is given, so the field gets 250, as the lists further down show.
    Output({{"mode", "addField"}, {"databaseName", "F"}, {"fieldName", "Name"}, {"fieldType", "Text"}});
    const std::string advice = "Contact the system administrator and report this problem.";

    // The field is there already; a type no one knows (kind 0: the engine
    // refuses it).
    const struct
    {
        TagAttributes tag;
        const char* message;
        const char* status;
    } cases[] = {
        {{{"mode", "addField"}, {"databaseName", "f"}, {"fieldName", "Name"}, {"fieldType", "Text"}},
         "The database system was unable to add the &quot;Name&quot; field to the &quot;F&quot; database.",
         "Value Not Unique"},
        {{{"mode", "addField"}, {"databaseName", "F"}, {"fieldName", "When"}, {"fieldType", "Gibberish"}},
         "The database system was unable to add the &quot;When&quot; field to the &quot;F&quot; database.",
         "Not Supported By ODBC Driver"},
        {{{"mode", "deleteField"}, {"databaseName", "F"}, {"fieldName", "Nope"}},
         "The database system was unable to delete the &quot;Nope&quot; field from the &quot;F&quot; database.",
         "Not Found"},
    };
    // The texts name the table as the database gives it back.
    const std::string table = Expected("&quot;F&quot;", "&quot;f&quot;");
    // Puts the engine's spelling of the table name into an expected text. It looks from the end
    // because the table is named last, after the field. The 13 is the length replaced: six
    // characters for each quote entity and one for the F. The message must hold that text, or
    // replace throws.
    const auto named = [&table](std::string message_i) {
        message_i.replace(message_i.rfind("&quot;F&quot;"), 13, table);
        return message_i;
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = Run(c.tag);
        EXPECT_ERROR_PAGE(page, named(c.message), advice);
        EXPECT_NE(std::string::npos, page.body.find(c.status)) << ModifyTag(c.tag);
        // Each case has a message of its own, which is why the count is 1 every time; two cases
        // with the same message would see each other's lines.
        EXPECT_EQ(1, LoggedLines(named(c.message) + " (")) << ModifyTag(c.tag);
        EXPECT_EQ("(none)", Variable(page, "R_FieldName"));
    }
    const std::string kept = Expected("Name.varchar.250.", "name.varchar.250.");
    EXPECT_EQ(kept, Output({{"mode", "listFields"}, {"databaseName", "F"}}));

    // While the database holds records its fields stay as they are.
    Output({{"mode", "addRecord"}, {"databaseName", "F"}, {"fieldName", "Name"}, {"fieldValue", "Ann"}});
    // Ann's record is the only thing that has changed since the field was listed, so the record is
    // what blocks both the delete here and the add below.
    EXPECT_ERROR_PAGE(Run({{"mode", "deleteField"}, {"databaseName", "F"}, {"fieldName", "Name"}}),
                      named("The database system was unable to delete the &quot;Name&quot; field from the "
                            "&quot;F&quot; database."),
                      advice);
    EXPECT_ERROR_PAGE(Run({{"mode", "addField"}, {"databaseName", "F"}, {"fieldName", "Age"},
                           {"fieldType", "Integer"}}),
                      named("The database system was unable to add the &quot;Age&quot; field to the &quot;F&quot; "
                            "database."),
                      advice);
    EXPECT_EQ(kept, Output({{"mode", "listFields"}, {"databaseName", "F"}}));

    // Emptied, the field goes.
    Output({{"mode", "deleteRecord"}, {"databaseName", "F"}});
    // The record just deleted was the only one, so the table is empty again. The field is found
    // although the tag writes it in lower case, and the variable keeps the tag's spelling.
    const OXAModuleTestPage page =
        Run({{"mode", "deleteField"}, {"databaseName", "F"}, {"fieldName", "name"}, {"resultVariableName", "R"}});
    EXPECT_EQ("name", Variable(page, "R_FieldName"));
    // An empty list and not an error page: the table itself outlives its last listed field.
    EXPECT_EQ("", Output({{"mode", "listFields"}, {"databaseName", "F"}}));
}

TEST_P(OXADatabaseModifyTagTest, ModeWordsIgnoreLetterCaseAndOthersChangeNothing)
{
    Output({{"mode", "CREATEDATABASE"}, {"databaseName", "M"}});
    Output({{"mode", "ADDFIELD"}, {"databaseName", "M"}, {"fieldName", "A"}, {"fieldType", "integer"}});
    Output({{"mode", "AddRecord"}, {"databaseName", "M"}, {"fieldName", "A"}, {"fieldValue", "5"}});
    EXPECT_EQ(Expected("A.integer.0.", "a.int4.0."), Output({{"mode", "LISTFIELDS"}, {"databaseName", "m"}}));

    // An unknown mode still opens the database and sets the count, then does nothing with the
    // field and value it was given.
    const OXAModuleTestPage page =
        myHost.RunPage("[" + ModifyTag({{"mode", "frobnicate"}, {"databaseName", "M"}, {"fieldName", "A"},
                                        {"fieldValue", "9"}, {"resultVariableName", "R"}}) + "]");
    EXPECT_EQ("[]", page.body);
    EXPECT_EQ("1", Variable(page, "R_ResultCount"));
    // The one value is still 5, so the 9 was neither stored over it nor added as a second record.
    // The names are unquoted, so PostgreSQL folds them to lower case and the same SQL works on
    // both engines.
    EXPECT_EQ(std::vector<std::string>{"5"}, Query("SELECT A FROM M"));
    EXPECT_ERROR_PAGE(Run({{"mode", "frobnicate"}, {"databaseName", "Other"}}),
                      "Cannot modify database as database &quot;Other&quot; does not exist.", "Make sure");
}

TEST_P(OXADatabaseModifyTagTest, TheListsNeverCarryEngineTags)
{
    Output({{"mode", "createDatabase"}, {"databaseName", "T"}});
    // A table whose name a visitor's text could have given.
    ASSERT_TRUE(Execute("CREATE TABLE \"<oxaX>\" (OXAIDFIELD INTEGER PRIMARY KEY, \"<oxaY>\" TEXT)"));
    // Only the opening bracket is escaped, which is enough to keep the text from being read as a
    // tag; the closing one stays as it is.
    EXPECT_EQ(Expected("&lt;oxaX>,T", "&lt;oxaX>,t"), Output({{"mode", "listDatabases"}}));
}

// TEST_P cases run only for the parameter values their fixture is instantiated with, so a new
// fixture of this kind needs such a line too.
OXA_ON_EACH_DATABASE(OXADatabaseModifyTagTest);

} // namespace
