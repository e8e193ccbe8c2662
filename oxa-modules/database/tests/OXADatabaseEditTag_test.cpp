// <oxaEditDatabase>: the dispatcher, the database list, the ODBC report and
// the field pages, on each database.
#include "DatabaseModuleTestSupport.h"

#include "core/preferences/OXARegionPreferences.h"

#include <cstring>

namespace {

// A plain, case-sensitive byte search. An empty part is found in any text, so an expected text
// must not be empty for a check to mean something.
bool Has(const std::string& text_i, const std::string& part_i)
{
    return text_i.find(part_i) != std::string::npos;
}

// Each test drives the editor through posted forms, reads the HTML that comes back, and then looks
// at the schema with direct queries, so a page that merely claims a change does not pass. Tables
// last from one Post to the next within a test, so the order of the posts matters.
class OXADatabaseEditTagTest : public DatabaseModuleBackendTest
{
protected:
    // The editor page with the posted fields (the request is reset first).
    OXAModuleTestPage Post(const std::vector<std::pair<std::string, std::string>>& fields_i,
                           const std::string& tag_i = "<oxaEditDatabase>")
    {
        // One test runs many posts through the same host. Without the reset, a field from an
        // earlier step, such as a confirmation, would still be there for the next one.
        myHost.ResetRequest();
        for (const auto& field : fields_i)
            myHost.Request().AddPostField(field.first, field.second);
        // The square brackets are page text around the tag. They let a test tell where the tag's
        // output begins, as in the checks that look for a bracket followed directly by the first
        // line of output.
        return myHost.RunPage("[" + tag_i + "]");
    }
    std::vector<std::string> Tables()
    {
        // SQLite keeps its tables in sqlite_master, PostgreSQL in information_schema, where the
        // schema filter leaves out the system tables. Both sort by name, so the result can be
        // compared with a literal list.
        return Query(Expected("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name",
                              "SELECT table_name FROM information_schema.tables WHERE table_schema='public' "
                              "ORDER BY table_name"));
    }
    std::vector<std::string> Columns(const std::string& table_i)
    {
        // PostgreSQL stores unquoted names in lower case, so the wanted name is lowered before the
        // comparison. The name is spliced into the SQL as it stands and must hold no quote.
        if (OnPostgreSQL())
            return Query("SELECT column_name FROM information_schema.columns WHERE table_name=lower('" + table_i +
                         "') ORDER BY ordinal_position");
        // The order is that of the columns in the table, so a test lists the key first and then
        // the fields as they were added. A table that does not exist gives an empty list, not an
        // error.
        return Query("SELECT name FROM pragma_table_info('" + table_i + "') ORDER BY cid");
    }
    // There is no create action: asking for the fields of an unknown typed name makes the table,
    // with OXAIDFIELD as its only column. The answer is not checked here, so a failure shows up in
    // the caller's later checks.
    void MakeTable(const std::string& name_i)
    {
        Post({{"oxaEditDatabase_Action", "Fields"}, {"oxaEditDatabase_Name", name_i}});
    }
    void AddField(const std::string& table_i, const std::string& name_i, const std::string& type_i)
    {
        // The type is posted as the form's own word, such as text or integer, not as an SQL type.
        // No length or flags are sent.
        const OXAModuleTestPage page = Post({{"oxaEditDatabase_Action", "Add Field"},
                                             {"oxaEditDatabase_Name", table_i},
                                             {"oxaEditDatabase_FieldName", name_i},
                                             {"oxaEditDatabase_FieldType", type_i}});
        // The heading with the colon belongs to the field list. The delete question has the same
        // heading without it, so this also tells that the post ended on the list.
        EXPECT_TRUE(Has(page.body, "Fields (" + Folded(table_i) + "):")) << page.body;
    }
    using DatabaseModuleBackendTest::Folded;
    // Gives a whole list the spelling the database under test reports, so literal names can be
    // compared with Tables() and Columns(). Declaring this overload would hide the base class's
    // version for a single string, which the loop needs; the using line keeps it visible.
    std::vector<std::string> Folded(std::vector<std::string> names_i) const
    {
        for (auto& name : names_i)
            name = Folded(name);
        return names_i;
    }
    // The language belongs to the region and not to the request, so it stays in force over the
    // following posts until it is set again.
    void SetLanguage(OXAUInt32 language_i) { myHost.Region("/").SetDefaultLanguage(language_i); }
};

TEST_P(OXADatabaseEditTagTest, AFirstVisitShowsTheEmptyListWrappedUnprocessed)
{
    // Neither a posted field nor a databaseName on the tag: with nothing to open, the editor falls
    // back to the list.
    const OXAModuleTestPage page = Post({});
    const std::string& body = page.body;
    // The page engine passes the wrapped markup through and drops the wrapper.
    EXPECT_EQ(0u, body.find("[\r\n<table width=\"100%\"")) << body;
    EXPECT_FALSE(Has(body, "oxaDoNotProcess"));
    EXPECT_TRUE(Has(body, "<font size=\"+2\">Databases:</font>"));
    EXPECT_TRUE(Has(body, "\r\n0 Databases Available\r\n"));
    EXPECT_TRUE(Has(body, "\r\n\r\n<dl><dd>No databases were found.</dl>"));
    EXPECT_TRUE(Has(body, "<strong>Enter the name for a new database</strong>"));
    // With no database there is nothing to choose from, so the selection control is left out while
    // the box for a new name stays.
    EXPECT_FALSE(Has(body, "oxaEditDatabase_SelectedDatabase"));
    EXPECT_TRUE(Has(body, "<form method=\"post\" action=\"/page.oxa\">")) << body;
    for (const char* label : {"Fields", "Records", "Import", "Remove"})
        EXPECT_TRUE(Has(body, std::string("name=\"oxaEditDatabase_Action\" value=\"") + label + "\"")) << label;
    // The list has no button for the ODBC report, although the action itself is answered when it
    // is posted.
    EXPECT_FALSE(Has(body, "value=\"ODBC\""));
}

TEST_P(OXADatabaseEditTagTest, FieldsWithANewNameCreatesTheDatabaseAndAddsFields)
{
    // All the cases below add to this one table, so the field count at the end depends on every
    // row of the array.
    MakeTable("People");
    EXPECT_EQ(Folded(std::vector<std::string>{"People"}), Tables());
    // Each database reports its fields by its own type names.
    const struct
    {
        const char* name;
        const char* type;
        const char* length;
        const char* indexed;
        const char* unique;
        // Begins with the name exactly as in the name member, because the check cuts off that many
        // characters to reach the type part. For Flag, four characters are skipped and the rest
        // starts at the blank before the bracket.
        const char* listed;     // the field list's line
        const char* postgresql; // its type part there, where it differs
    } cases[] = {
        {"Flag", "boolean", nullptr, nullptr, nullptr, "Flag (<em>bit </em>)", " (<em>bool </em>)"},
        {"Count", "Integer", nullptr, "indexed", nullptr, "Count (<em>integer, indexed </em>)",
         " (<em>int4, indexed </em>)"},
        {"Size", "UINTEGER", nullptr, nullptr, nullptr, "Size (<em>integer </em>)", " (<em>int4 </em>)"},
        {"Ratio", "float", nullptr, nullptr, nullptr, "Ratio (<em>double, 0 </em>)", " (<em>float8, 0 </em>)"},
        {"Price", "number", "12", nullptr, nullptr, "Price (<em>double, 12 </em>)", " (<em>float8, 12 </em>)"},
        // Case ignored, the length's sign dropped.
        {"Name", "TEXT", "-40", "indexed", "unique", "Name (<em>varchar, 40, indexed, unique </em>)", nullptr},
        {"Notes", "longtext", nullptr, "Indexed", "UNIQUE", "Notes (<em>text </em>)", nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> fields = {{"oxaEditDatabase_Action", "Add Field"},
                                                                   {"oxaEditDatabase_Name", "People"},
                                                                   {"oxaEditDatabase_FieldName", c.name},
                                                                   {"oxaEditDatabase_FieldType", c.type}};
        // A null member is left out of the post altogether, as a browser does with an unticked
        // box, which is not the same as posting an empty value.
        if (c.length)
            fields.push_back({"oxaEditDatabase_FieldLength", c.length});
        if (c.indexed)
            fields.push_back({"oxaEditDatabase_FieldIndexed", c.indexed});
        // Asking for a flag does not mean getting it: the longtext row posts both flags, yet its
        // expected line shows neither.
        if (c.unique)
            fields.push_back({"oxaEditDatabase_FieldUnique", c.unique});
        const OXAModuleTestPage page = Post(fields);
        // The field just added is listed as it was posted.
        EXPECT_TRUE(Has(page.body, c.name + std::string(Expected(c.listed + std::strlen(c.name), c.postgresql)))) << c.name << "\n" << page.body;
    }
    // This page is built afresh from the stored table, so the names come back as the database
    // spells them. That is why the checks below fold them, while the loop above looked for the
    // posted spelling.
    const OXAModuleTestPage page = Post({{"oxaEditDatabase_Action", "Fields"}, {"oxaEditDatabase_SelectedDatabase", "People"}});
    EXPECT_TRUE(Has(page.body, "\r\n7 Fields Available\r\n")) << page.body;
    EXPECT_TRUE(Has(page.body, "\r\n<input type=\"radio\" name=\"oxaEditDatabase_FieldName\" value=\"" + Folded("Flag") + "\">" + Folded("Flag")));
    // Entries are separated by a leading line break, so the second one has it and the first one
    // does not.
    EXPECT_TRUE(Has(page.body, "\r\n<br><input type=\"radio\" name=\"oxaEditDatabase_FieldName\" value=\"" + Folded("Count") + "\">"));
    EXPECT_TRUE(Has(page.body, "<option value=\"text\" selected>Text (Max Size: 250)"));
    EXPECT_TRUE(Has(page.body, "value=\"Delete Field\""));
    // The page's count leaves out the key column: seven fields are reported, but the table has
    // eight columns.
    EXPECT_EQ(8u, Columns("People").size()) << "the key and seven fields";
}

TEST_P(OXADatabaseEditTagTest, AddFieldFailuresNameTheirCause)
{
    MakeTable("T");
    // The field that the third case runs into when it posts the same name with another type.
    AddField("T", "A", "text");
    const struct
    {
        std::vector<std::pair<std::string, std::string>> fields;
        const char* message;
        const char* advice;
        // True only where the database is asked and refuses. The two cases with a missing argument
        // show their message on the page but must leave no log entry.
        bool logged;
    } cases[] = {
        {{{"oxaEditDatabase_FieldType", "text"}},
         "The database system was unable to find the name of the field to be added.",
         "Make sure that the post argument carrying the field's name is being posted.", false},
        {{{"oxaEditDatabase_FieldName", "B"}, {"oxaEditDatabase_FieldType", ""}},
         "The database system was unable to find the type of the field to be added.",
         "Make sure that the post argument carrying the field's type is being posted.", false},
        {{{"oxaEditDatabase_FieldName", "A"}, {"oxaEditDatabase_FieldType", "integer"}},
         "The database system was unable to add the &quot;A&quot; field to the &quot;T&quot; database.  The field "
         "already exists.",
         "Make sure the field does not already exist.", true},
    };
    for (const auto& c : cases) {
        // A copy, because the array is const. The rows hold only what differs, and the action and
        // database are added here.
        auto fields = c.fields;
        fields.push_back({"oxaEditDatabase_Action", "Add Field"});
        fields.push_back({"oxaEditDatabase_Name", "T"});
        const OXAModuleTestPage page = Post(fields);
        // The page names the field as posted, the log as the database gives it.
        const std::string message = Named(c.message, "T");
        // The names in the message stand between encoded quotes, so the text is compared as it
        // appears in the HTML.
        EXPECT_ERROR_PAGE(page, message, c.advice);
        // Both sides are folded because the log may spell a name differently from the post. The
        // messages of the three cases differ, so an entry left by one cannot satisfy another.
        EXPECT_EQ(c.logged, Has(Folded(myHost.MainLog()), Folded(message))) << message;
    }
    // None of the refused posts changed the table: B was not added and A is there once.
    EXPECT_EQ(Folded(std::vector<std::string>{"OXAIDFIELD", "A"}), Columns("T"));
}

TEST_P(OXADatabaseEditTagTest, DeletingAFieldAsksFirstAndNeedsTheYesWord)
{
    MakeTable("T");
    AddField("T", "A", "text");
    AddField("T", "B", "integer");

    // Two actions differ only by a blank: "Delete Field" is the button and merely asks,
    // "DeleteField" is the hidden value of the question's form and does the work.
    OXAModuleTestPage page = Post({{"oxaEditDatabase_Action", "Delete Field"}, {"oxaEditDatabase_Name", "T"},
                                   {"oxaEditDatabase_FieldName", "B"}});
    EXPECT_TRUE(Has(page.body, "Fields (" + Folded("T") + ")</font>")) << page.body;
    EXPECT_TRUE(Has(page.body, "\r\n<p><dd>Are you sure you want to delete the B field?</dl>"));
    EXPECT_TRUE(Has(page.body, "<input type=\"hidden\" name=\"oxaEditDatabase_Action\" value=\"DeleteField\">"));
    EXPECT_TRUE(Has(page.body, "<input type=\"submit\" name=\"oxaEditDatabase_Confirmation\" value=\"Yes\">"));

    // Nothing chosen on the field list.
    page = Post({{"oxaEditDatabase_Action", "Delete Field"}, {"oxaEditDatabase_Name", "T"}});
    EXPECT_ERROR_PAGE(page, "The database system was unable to find the name of the field to be deleted.",
                      "Make sure that the post argument carrying the field's name is being posted.");

    // Only the exact word of the current language counts, here English: "yes" fails by its case,
    // "Oui" by its language. Any of these answers leads back to the field list with the table
    // unchanged.
    for (const char* answer : {"No", "yes", "Oui", ""}) {
        page = Post({{"oxaEditDatabase_Action", "DeleteField"}, {"oxaEditDatabase_Name", "T"},
                     {"oxaEditDatabase_FieldName", "B"}, {"oxaEditDatabase_Confirmation", answer}});
        EXPECT_TRUE(Has(page.body, "Fields (" + Folded("T") + "):")) << answer;
        EXPECT_EQ(Folded(std::vector<std::string>{"OXAIDFIELD", "A", "B"}), Columns("T")) << answer;
    }
    page = Post({{"oxaEditDatabase_Action", "DeleteField"}, {"oxaEditDatabase_Name", "T"},
                 {"oxaEditDatabase_FieldName", "B"}, {"oxaEditDatabase_Confirmation", "Yes"}});
    // The text turns singular at one. The key column still exists but is not counted, as the next
    // check shows.
    EXPECT_TRUE(Has(page.body, "\r\n1 Field Available\r\n")) << page.body;
    EXPECT_EQ(Folded(std::vector<std::string>{"OXAIDFIELD", "A"}), Columns("T"));
}

TEST_P(OXADatabaseEditTagTest, ADatabaseWithRecordsOffersNoFieldChanges)
{
    MakeTable("T");
    AddField("T", "A", "text");
    AddField("T", "B", "text");
    // The row is put in directly, since the editor's field pages do not add records. It must
    // succeed, because without a record the page would offer the very controls that are checked to
    // be missing.
    ASSERT_TRUE(Execute("INSERT INTO T (A, B) VALUES ('x', 'y')"));
    const OXAModuleTestPage page = Post({{"oxaEditDatabase_Action", "Fields"}, {"oxaEditDatabase_Name", "T"}});
    const std::string& body = page.body;
    EXPECT_TRUE(Has(body, "OXA has detected records in the current database.")) << body;
    EXPECT_FALSE(Has(body, "oxaEditDatabase_FieldType"));
    // Without radio buttons no field can be picked for deletion, so the names below are expected
    // as bare text.
    EXPECT_FALSE(Has(body, "type=\"radio\""));
    EXPECT_TRUE(Has(body, "\r\n\r\n<p><strong>Current fields:</strong>\r\n<dl><dd>\r\n" + Folded("A") + " (<em>varchar, "));
    // The check stops after the comma, which leaves the reported length open.
    EXPECT_TRUE(Has(body, "\r\n<br>" + Folded("B") + " (<em>varchar, "));
    EXPECT_TRUE(Has(body, "<tr>\r\n</tr></table>\r\n</form>")) << "an empty button row";
}

TEST_P(OXADatabaseEditTagTest, TheDatabaseIsChosenByTagThenSelectionThenTypedName)
{
    // All three tables exist beforehand, so the name in the heading shows which source won and not
    // merely which table was created.
    MakeTable("Tagged");
    MakeTable("Picked");
    MakeTable("Typed");
    const struct
    {
        // In the first row the tag's databaseName beats a posted selection, and in the second the
        // selection beats a typed name. The last row writes the mode in capitals while another
        // test writes manageFields, so its case does not matter.
        const char* tag;
        std::vector<std::pair<std::string, std::string>> fields;
        const char* shown;
    } cases[] = {
        {"<oxaEditDatabase databaseName=\"Tagged\">",
         {{"oxaEditDatabase_Action", "Fields"}, {"oxaEditDatabase_SelectedDatabase", "Picked"}}, "Tagged"},
        {"<oxaEditDatabase>",
         {{"oxaEditDatabase_Action", "Fields"}, {"oxaEditDatabase_SelectedDatabase", "Picked"},
          {"oxaEditDatabase_Name", "Typed"}}, "Picked"},
        // The list's empty choice posts an empty value: the typed name counts.
        {"<oxaEditDatabase>",
         {{"oxaEditDatabase_Action", "Fields"}, {"oxaEditDatabase_SelectedDatabase", ""},
          {"oxaEditDatabase_Name", "Typed"}}, "Typed"},
        // The first visit with a name opens the page "mode" names.
        {"<oxaEditDatabase databaseName=\"Tagged\" mode=\"MANAGEFIELDS\">", {}, "Tagged"},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = Post(c.fields, c.tag);
        EXPECT_TRUE(Has(page.body, "Fields (" + Folded(c.shown) + "):")) << c.tag << "\n" << page.body;
    }
}

TEST_P(OXADatabaseEditTagTest, AnUnknownLabelIsAnUnexpectedStateOnlyWithADatabase)
{
    const struct
    {
        std::vector<std::pair<std::string, std::string>> fields;
        // Whether the notice is expected. Without a database name even a known label such as
        // Fields just brings back the list, with no notice.
        bool unexpected;
    } cases[] = {
        // Labels are compared with their letter case.
        {{{"oxaEditDatabase_Action", "search now"}, {"oxaEditDatabase_Name", "T"}}, true},
        {{{"oxaEditDatabase_Action", "Modify Field"}, {"oxaEditDatabase_Name", "T"}}, true},
        {{{"oxaEditDatabase_Action", "search now"}}, false},
        {{{"oxaEditDatabase_Action", "Fields"}}, false},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = Post(c.fields);
        // The notice must come first, straight after the bracket of the page text, with the list's
        // table following it.
        EXPECT_EQ(c.unexpected, Has(page.body, "[\r\nUnexpected state!\r\n<table")) << page.body;
        // Checked for every row: with or without the notice, the user ends up on the list.
        EXPECT_TRUE(Has(page.body, "Databases:</font>"));
    }
    // The first two rows name T, which does not exist. Only a known action may create it, unlike
    // Fields in MakeTable().
    EXPECT_TRUE(Tables().empty()) << "an unknown action makes no database";
}

TEST_P(OXADatabaseEditTagTest, RemovingADatabaseAsksAndDropsOnlyOnTheLanguagesYes)
{
    const struct
    {
        OXAUInt32 language;
        const char* yes;
        const char* no;
    } cases[] = {
        {OXARegionPreferences::kLanguageEnglish, "Yes", "No"},
        {OXARegionPreferences::kLanguageFrench, "Oui", "Non"},
        {OXARegionPreferences::kLanguageSpanish, "Si", "No"},
    };
    // Each round needs an empty database and leaves one behind, since the last post drops the
    // table that MakeTable() creates again for the next language.
    for (const auto& c : cases) {
        SetLanguage(c.language);
        MakeTable("Old");
        OXAModuleTestPage page = Post({{"oxaEditDatabase_Action", "Remove"}, {"oxaEditDatabase_SelectedDatabase", "Old"}});
        // The heading and the question are the same English text in all three rounds; only the
        // words on the buttons follow the language.
        EXPECT_TRUE(Has(page.body, "Verification:</font>")) << page.body;
        // Asking drops nothing, so Old is still counted.
        EXPECT_TRUE(Has(page.body, "\r\n1 Database Available\r\n"));
        EXPECT_TRUE(Has(page.body, "Are you sure you want to delete the Old database?</dl>"));
        EXPECT_TRUE(Has(page.body, std::string("name=\"oxaEditDatabase_Confirmation\" value=\"") + c.yes + "\">"));
        EXPECT_TRUE(Has(page.body, std::string("name=\"oxaEditDatabase_Confirmation\" value=\"") + c.no + "\">"));
        // The second answer is a near miss: in English the right word in the wrong case, in French
        // and Spanish the English "Yes", which must not work there.
        for (const char* answer : {c.no, c.language == OXARegionPreferences::kLanguageEnglish ? "yes" : "Yes"}) {
            page = Post({{"oxaEditDatabase_Action", "DeleteDatabase"}, {"oxaEditDatabase_Name", "Old"},
                         {"oxaEditDatabase_Confirmation", answer}});
            EXPECT_EQ(Folded(std::vector<std::string>{"Old"}), Tables()) << answer;
        }
        // The same post as in the loop, now with the word the page itself offered.
        page = Post({{"oxaEditDatabase_Action", "DeleteDatabase"}, {"oxaEditDatabase_Name", "Old"},
                     {"oxaEditDatabase_Confirmation", c.yes}});
        EXPECT_TRUE(Tables().empty()) << c.yes;
        EXPECT_TRUE(Has(page.body, "No databases were found."));
    }
}

// A forged form on another site riding on the visitor's login: every
// posted step is refused, before the database is touched.
TEST_P(OXADatabaseEditTagTest, AStepPostedFromAnotherSiteDoesNothing)
{
    // MakeTable() sends neither an Origin nor a Referer header, and its post is carried out. Only
    // a header that names another site leads to the refusal.
    MakeTable("Old");
    // One step would drop a table and carries the right confirmation, the other would create one.
    // Both would succeed without the header, so only the origin check can stop them.
    const std::vector<std::pair<std::string, std::string>> steps[] = {
        {{"oxaEditDatabase_Action", "DeleteDatabase"}, {"oxaEditDatabase_Name", "Old"},
         {"oxaEditDatabase_Confirmation", "Yes"}},
        {{"oxaEditDatabase_Action", "Fields"}, {"oxaEditDatabase_Name", "Forged"}},
    };
    for (const auto& header : std::vector<std::pair<std::string, std::string>>{
             {"Origin", "http://evil.example"}, {"Referer", "http://evil.example/form.html"}}) {
        for (const auto& fields : steps) {
            // Post() cannot be used here, because the header has to go in after the reset and
            // before the page runs.
            myHost.ResetRequest();
            for (const auto& field : fields)
                myHost.Request().AddPostField(field.first, field.second);
            // Each run carries only one of the two headers, so either of them must be enough for
            // the refusal.
            myHost.Request().AddHeader(header.first, header.second);
            const OXAModuleTestPage page = myHost.RunPage("[<oxaEditDatabase>]");
            EXPECT_TRUE(Has(page.body, "The change was posted from another site and was not made.")) << page.body;
        }
    }
    // Covers both steps at once: Old was not dropped and Forged was not created.
    EXPECT_EQ(Folded(std::vector<std::string>{"Old"}), Tables());
}

TEST_P(OXADatabaseEditTagTest, FrenchAndSpanishTextsAreLatin1Bytes)
{
    const struct
    {
        OXAUInt32 language;
        // The literals are split after some escapes because a hex escape takes in every hex digit
        // that follows. Unsplit, the "e" of "es" would be read as part of the character code.
        const char* title;
        const char* select;
        const char* count;
        const char* prompt;
    } cases[] = {
        {OXARegionPreferences::kLanguageFrench, "Bases de donn\xE9" "es:", "Choisissez une base de donn\xE9" "es:",
         "1 Base de donn\xE9" "es Disponible", "<strong>Ou, entrez au nom pour une nouvelle base de donn\xE9"
         "es</strong> (s'il n'existe pas, il sera cr\xE9\xE9):"},
        {OXARegionPreferences::kLanguageSpanish, "Bases de datos:", "Seleccione una base de datos:",
         "1 Base de datos Disponibles", "(si esto no existe, esto ser\xE1 creado):"},
    };
    // Exactly one table, as the expected counts are the texts for one database.
    MakeTable("T");
    for (const auto& c : cases) {
        SetLanguage(c.language);
        const OXAModuleTestPage page = Post({});
        for (const char* text : {c.title, c.select, c.count, c.prompt})
            EXPECT_TRUE(Has(page.body, text)) << text << "\n" << page.body;
        // Labels stay English.
        EXPECT_TRUE(Has(page.body, "value=\"Fields\""));
    }
    // Without databases the English sentence stays.
    Post({{"oxaEditDatabase_Action", "DeleteDatabase"}, {"oxaEditDatabase_Name", "T"},
          {"oxaEditDatabase_Confirmation", "Si"}});
    // Spanish is still set from the last round of the loop. That is why "Si" confirmed the removal
    // above, and why the count below is Spanish although the sentence is not.
    const OXAModuleTestPage page = Post({});
    EXPECT_TRUE(Has(page.body, "No databases were found.")) << page.body;
    EXPECT_TRUE(Has(page.body, "0 Bases de datos Disponibles"));
}

TEST_P(OXADatabaseEditTagTest, ModuleDatabasesAreHiddenAndOutOfReach)
{
    MakeTable("Mine");
    // Made by SQL and not through the editor, with one column besides the key so that an unwanted
    // change would show up in Columns().
    ASSERT_TRUE(Execute("CREATE TABLE __OXADB__Variables__ (OXAIDFIELD INTEGER PRIMARY KEY, V TEXT)"));
    // Has the same beginning but not the closing underscores, so it counts as an ordinary database
    // and stays in every list.
    ASSERT_TRUE(Execute("CREATE TABLE __OXADB__Half (OXAIDFIELD INTEGER PRIMARY KEY)"));
    const struct
    {
        const char* tag;
        bool shown;
        // Mine and the Half table make two, and the hidden one makes three. Only "YES" reveals it;
        // "true" has no effect.
        const char* count;
    } lists[] = {
        {"<oxaEditDatabase>", false, "\r\n2 Databases Available"},
        {"<oxaEditDatabase showOXADatabases=\"YES\">", true, "\r\n3 Databases Available"},
        {"<oxaEditDatabase showOXADatabases=\"true\">", false, "\r\n2 Databases Available"},
    };
    for (const auto& c : lists) {
        const OXAModuleTestPage page = Post({}, c.tag);
        EXPECT_EQ(c.shown, Has(page.body, "value=\"" + Folded("__OXADB__Variables__") + "\"")) << c.tag;
        EXPECT_TRUE(Has(page.body, "value=\"" + Folded("__OXADB__Half") + "\"")) << c.tag;
        EXPECT_TRUE(Has(page.body, c.count)) << c.tag << page.body;
    }
    // Posted or typed, with any action: the list, and the table untouched.
    for (const char* argument : {"oxaEditDatabase_SelectedDatabase", "oxaEditDatabase_Name"}) {
        // Both ways of naming a database are tried with each action, eight posts in all, so no
        // single branch of the dispatcher can be left open.
        for (const char* action : {"Remove", "DeleteDatabase", "Fields", "Add Field"}) {
            // The name is posted in lower case, so the rule must ignore case. The confirmation,
            // field name and type go along each time, so that no action fails merely for want of
            // an argument.
            const OXAModuleTestPage page = Post({{"oxaEditDatabase_Action", action}, {argument, "__oxadb__variables__"},
                                                 {"oxaEditDatabase_Confirmation", "Yes"},
                                                 {"oxaEditDatabase_FieldName", "X"},
                                                 {"oxaEditDatabase_FieldType", "text"}});
            // The answer is the plain list, and its count still leaves the hidden table out.
            EXPECT_TRUE(Has(page.body, "2 Databases Available")) << action << page.body;
        }
    }
    // The table was neither dropped nor given the field X.
    EXPECT_EQ(Folded(std::vector<std::string>{"OXAIDFIELD", "V"}), Columns("__OXADB__Variables__"));
    // The ODBC report counts every table.
    const OXAModuleTestPage page = Post({{"oxaEditDatabase_Action", "ODBC"}});
    EXPECT_TRUE(Has(page.body, "\r\n3 Databases Available\r\n")) << page.body;
    // A name the page author wrote is honoured.
    const OXAModuleTestPage tagged =
        Post({}, "<oxaEditDatabase databaseName=\"__OXADB__Variables__\" mode=\"manageFields\">");
    EXPECT_TRUE(Has(tagged.body, "Fields (" + Folded("__OXADB__Variables__") + "):")) << tagged.body;
}

TEST_P(OXADatabaseEditTagTest, StoredNamesHoldingMarkupAreEncoded)
{
    // Names the editor makes are normalised by the database services, so
    // the markup comes from tables made elsewhere.
    Post({});
    // A doubled quote inside a quoted SQL name stands for one quote, so the stored name holds a
    // quote, a bold tag and a tag in braces.
    ASSERT_TRUE(Execute("CREATE TABLE \"a\"\"<b>{oxaGet}\" (OXAIDFIELD INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(Execute("CREATE TABLE T (OXAIDFIELD INTEGER PRIMARY KEY, \"x</textarea><i>\" TEXT)"));
    OXAModuleTestPage page = Post({});
    // The name appears twice, as the value and as the label, and must be encoded in both places.
    // Of the braces only the opening one is encoded.
    EXPECT_TRUE(Has(page.body, "value=\"a&quot;&lt;b&gt;&#123;oxaGet}\">a&quot;&lt;b&gt;&#123;oxaGet}")) << page.body;
    // The search includes the closing angle bracket, so the page's own line breaks do not match
    // it.
    EXPECT_FALSE(Has(page.body, "<b>"));
    page = Post({{"oxaEditDatabase_Action", "Fields"}, {"oxaEditDatabase_Name", "T"}});
    // Field names take another route to the page than database names, so they are checked
    // separately. This one would close a text area if it came out raw.
    EXPECT_TRUE(Has(page.body, "value=\"x&lt;/textarea&gt;&lt;i&gt;\">x&lt;/textarea&gt;&lt;i&gt; (<em>")) << page.body;
    EXPECT_FALSE(Has(page.body, "<i>"));
}

TEST_P(OXADatabaseEditTagTest, TheODBCReportListsCapabilitiesAndTypes)
{
    // The header colour is an attribute of the tag and must reach the report's header row as
    // written.
    const OXAModuleTestPage page = Post({{"oxaEditDatabase_Action", "ODBC"}}, "<oxaEditDatabase headerColor=\"#123456\">");
    const std::string& body = page.body;
    EXPECT_TRUE(Has(body, "<strong>ODBC Driver Reported Capabilites</strong>")) << body;
    EXPECT_TRUE(Has(body, "<tr bgcolor=\"#123456\"><th>OXA Feature</th><th>SQL</th><th>Supported</th></tr>"));
    EXPECT_TRUE(Has(body, "<td align=\"left\">&nbsp;List Databases&nbsp;</td><td align=\"left\">&nbsp;SQLTables&nbsp;</td>"));
    EXPECT_TRUE(Has(body, "<td align=\"left\">&nbsp;Delete Database&nbsp;</td>"));
    EXPECT_TRUE(Has(body, "<th>Field Type</th><th>SQL Type</th><th>Max Size</th><th>Flags</th>"));
    // The row for the type is looked for on both databases. The start of the text is the end of
    // the cell before it, which fixes the name to the second column.
    EXPECT_TRUE(Has(body, "&nbsp;</td><td align=\"left\">&nbsp;SQL_VARCHAR&nbsp;</td>")) << body;
    EXPECT_TRUE(Has(body, "<input type=\"submit\" name=\"Return\" value=\"Return\">"));
    EXPECT_TRUE(Has(body, "\r\n\r\n</form>\r\n</td></tr></table>"));
}

TEST_P(OXADatabaseEditTagTest, AFailedInitializationIsReportedAndTheWrapperCloses)
{
    // The data source on the tag makes the initialization fail before there is any list to show,
    // so a first visit is enough and no action is posted.
    const OXAModuleTestPage page = Post({}, "<oxaEditDatabase odbcDataSource=\"a,b\" odbcUsername=\"u\">");
    EXPECT_ERROR_PAGE(page, "The database system failed to initialize.",
                      "Contact the system administrator and report this problem.");
    // The same sentence goes to the page and to the main log, so an administrator can find what
    // the visitor saw.
    EXPECT_TRUE(Has(myHost.MainLog(), "The database system failed to initialize."));
}

// Tests written with TEST_P run only through an instantiation. This one supplies the databases as
// parameters, so every test above runs once for each of them.
OXA_ON_EACH_DATABASE(OXADatabaseEditTagTest);

} // namespace
