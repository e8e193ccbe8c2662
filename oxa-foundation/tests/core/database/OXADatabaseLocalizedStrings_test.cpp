// The manager's localized-string table.
#include "OXADatabaseTestSupport.h"

#include <algorithm>

namespace {

// The manager answers this when no row has the developer, language and string identifier asked
// for. The tests also expect it for identifiers holding "*", so a text is found by its exact
// identifier and not by a pattern.
constexpr OXAUInt32 kNotFound = OXA_FCC("MNtF");
// Status of the string calls on a manager from NewManager() whose Initialize has not been called.
constexpr OXAUInt32 kNotConnected = OXA_FCC("MDNI");

// The SQL form of the name "OXA Localized Strings": spaces become underscores. The identifier is
// computed from the form with spaces, the statements use this one. It is written without quotes,
// so PostgreSQL folds it to lower case in its catalog.
const char kTable[] = "OXA_Localized_Strings";

} // namespace

// Runs on each backend. The helpers look at the database through a connection of their own, so a
// test compares what the manager reports with what the table really holds.
class OXADatabaseLocalizedStrings : public OXADatabaseBackendTest
{
protected:
    // Connects anew for each call and disconnects on return. A row comes back as one string with
    // its columns joined by "|", for instance "7|2|greeting|Hallo".
    std::vector<std::string> Rows(const std::string& sql_i)
    {
        OXATestODBCConnection plain(BackendConnectionString());
        return plain.Rows(sql_i);
    }

    // The table's columns in order, as the catalog names them.
    std::vector<std::string> Columns()
    {
        // PostgreSQL needs the folded name and an explicit order. The std::string around the
        // SQLite text lets kTable be appended and gives both branches one type.
        return Rows(OnPostgreSQL() ? "SELECT column_name FROM information_schema.columns WHERE table_name="
                                     "'oxa_localized_strings' ORDER BY ordinal_position"
                                   : std::string("SELECT name FROM pragma_table_info('") + kTable + "')");
    }

    // The table's name as the catalog lists it; none while it is not made.
    std::vector<std::string> Listed()
    {
        // Asks the catalog and not the table itself, so a missing table gives an empty list where
        // a SELECT would fail.
        return Rows(OnPostgreSQL() ? "SELECT table_name FROM information_schema.tables WHERE table_name="
                                     "'oxa_localized_strings'"
                                   : std::string("SELECT name FROM sqlite_master WHERE name='") + kTable + "'");
    }
};

TEST_P(OXADatabaseLocalizedStrings, TheFirstUseMakesTheTableWithItsFourFields)
{
    OXADatabaseManager& manager = Manager();
    // Drops what connecting recorded, so that sql[0] below is the first statement of the table's
    // creation.
    myRecorder.Clear();
    OXAUInt32 id = 0;
    ASSERT_EQ(0u, manager.GetLocalizedStringDBID(id));
    // The identifier follows from the name alone, with case ignored, so it is the same on every
    // connection.
    EXPECT_EQ(OXAStringID(OXAString("OXA Localized Strings"), kOXAIgnoreCase).GetID(), id);
    // A reference, not a copy: it is read before the second Clear() below empties the recorder.
    const std::vector<std::string>& sql = myRecorder.myStatements;
    ASSERT_FALSE(sql.empty());
    EXPECT_EQ(Expected("CREATE TABLE OXA_Localized_Strings (OXAIDFIELD integer NOT NULL CONSTRAINT "
                       "OXA_Localized_Strings PRIMARY KEY)",
                       "CREATE TABLE OXA_Localized_Strings (OXAIDFIELD SERIAL PRIMARY KEY)"),
              sql[0]);
    // (Type names are the driver's.)
    for (const char* statement : {Expected("ALTER TABLE OXA_Localized_Strings ADD DeveloperID integer NULL",
                                           "ALTER TABLE OXA_Localized_Strings ADD DeveloperID int4 NULL"),
                                  "CREATE INDEX indexOXA_Localized_Strings_DeveloperID ON "
                                  "OXA_Localized_Strings(DeveloperID)",
                                  Expected("ALTER TABLE OXA_Localized_Strings ADD Language integer NULL",
                                           "ALTER TABLE OXA_Localized_Strings ADD Language int4 NULL"),
                                  "ALTER TABLE OXA_Localized_Strings ADD StringID varchar(50) NULL",
                                  "CREATE INDEX indexOXA_Localized_Strings_StringID ON OXA_Localized_Strings(StringID)",
                                  "ALTER TABLE OXA_Localized_Strings ADD String text NULL"})
        EXPECT_NE(sql.end(), std::find(sql.begin(), sql.end(), statement))
            << statement << "\n" << ::testing::PrintToString(sql);
    // The identifier column comes first, then the four fields in the order they were added.
    // PostgreSQL gives the unquoted names back in lower case.
    EXPECT_EQ(OnPostgreSQL()
                  ? (std::vector<std::string>{"oxaidfield", "developerid", "language", "stringid", "string"})
                  : (std::vector<std::string>{"OXAIDFIELD", "DeveloperID", "Language", "StringID", "String"}),
              Columns());

    // A later connection opens what is there.
    OXADatabaseManager& later = Manager();
    // Cleared after the second manager has connected, so the loop sees only what asking for the
    // identifier sends. Searching for "CREATE" covers tables and indexes alike.
    myRecorder.Clear();
    ASSERT_EQ(0u, later.GetLocalizedStringDBID(id));
    for (const std::string& statement : myRecorder.myStatements)
        EXPECT_EQ(std::string::npos, statement.find("CREATE")) << statement;
}

TEST_P(OXADatabaseLocalizedStrings, TextsAreRegisteredOnceReadAndUnregistered)
{
    OXADatabaseManager& manager = Manager();
    ASSERT_EQ(0u, manager.RegisterLocalizedString(7, 1, "greeting", "Hello"));
    // Registering a key again succeeds but keeps the first text: the lookup below still expects
    // "Hello".
    ASSERT_EQ(0u, manager.RegisterLocalizedString(7, 1, "greeting", "Hi there"));
    ASSERT_EQ(0u, manager.RegisterLocalizedString(7, 2, "greeting", "Hallo"));
    ASSERT_EQ(0u, manager.RegisterLocalizedString(8, 1, "greeting", "Howdy"));
    // Two edge cases in one row: a quote that must be escaped in the SQL, and a language above the
    // signed 32-bit range. 0x80000001 is 2147483649, which the signed column holds as 2147483649 -
    // 4294967296 = -2147483647.
    ASSERT_EQ(0u, manager.RegisterLocalizedString(7, 0x80000001u, "it's", "quote"));

    struct Lookup {
        OXAUInt32 developer, language;
        const char* stringID;
        OXAUInt32 status;
        const char* text;
    };
    // The last four miss: an unused language, an unused identifier and two patterns that would
    // match "greeting" if "*" were a wildcard here.
    const Lookup kLookups[] = {
        {7, 1, "greeting", 0, "Hello"},        {7, 2, "greeting", 0, "Hallo"},
        {8, 1, "greeting", 0, "Howdy"},        {7, 0x80000001u, "it's", 0, "quote"},
        {7, 3, "greeting", kNotFound, "kept"}, {7, 1, "farewell", kNotFound, "kept"},
        {7, 1, "*", kNotFound, "kept"},        {7, 1, "greet*", kNotFound, "kept"},
    };
    for (const Lookup& lookup : kLookups) {
        // Preset anew for each lookup, so "kept" proves that a miss leaves the caller's text
        // alone.
        OXAString text("kept");
        EXPECT_EQ(lookup.status, manager.GetLocalizedString(lookup.developer, lookup.language, lookup.stringID, text))
            << lookup.stringID << " " << lookup.language;
        EXPECT_EQ(lookup.text, Text(text)) << lookup.stringID << " " << lookup.language;
    }
    // Five registrations, four rows: the repeated one added none.
    EXPECT_EQ(4u, Rows(std::string("SELECT * FROM ") + kTable).size());

    EXPECT_EQ(kNotFound, manager.UnregisterLocalizedString(7, 1, "farewell"));
    // Were "*" taken as a pattern, this would remove texts that the comparison below still
    // expects.
    EXPECT_EQ(kNotFound, manager.UnregisterLocalizedString(7, 1, "*"));
    ASSERT_EQ(0u, manager.UnregisterLocalizedString(7, 1, "greeting"));
    OXAString text("kept");
    EXPECT_EQ(kNotFound, manager.GetLocalizedString(7, 1, "greeting", text));
    // The other language, the other developer and the quoted identifier survive, in the order they
    // were registered.
    EXPECT_EQ((std::vector<std::string>{"7|2|greeting|Hallo", "8|1|greeting|Howdy", "7|-2147483647|it's|quote"}),
              Rows(std::string("SELECT DeveloperID, Language, StringID, String FROM ") + kTable +
                   " ORDER BY OXAIDFIELD"));
}

TEST_P(OXADatabaseLocalizedStrings, TextsWrittenTwiceByOtherMeansAnswerTheFirstAndGoTogether)
{
    OXADatabaseManager& manager = Manager();
    OXAUInt32 id = 0;
    // Called for its effect: it makes the table that the plain INSERTs need.
    ASSERT_EQ(0u, manager.GetLocalizedStringDBID(id));
    {
        OXATestODBCConnection plain(BackendConnectionString());
        // Neither INSERT names OXAIDFIELD, so the database numbers the rows and "first" gets the
        // lower identifier.
        for (const char* text : {"first", "second"})
            ASSERT_TRUE(SQL_SUCCEEDED(plain.Run(std::string("INSERT INTO ") + kTable +
                                                " (DeveloperID, Language, StringID, String) VALUES (3, 1, 'x', '" +
                                                text + "')")));
    }
    OXAString text;
    ASSERT_EQ(0u, manager.GetLocalizedString(3, 1, "x", text));
    EXPECT_EQ("first", Text(text));
    // One call removes both rows. If it took only the one that is read, "second" would show up in
    // its place.
    ASSERT_EQ(0u, manager.UnregisterLocalizedString(3, 1, "x"));
    EXPECT_TRUE(Rows(std::string("SELECT * FROM ") + kTable).empty());
}

TEST_P(OXADatabaseLocalizedStrings, AnUnknownIdentifierFallsBackToTheTable)
{
    OXADatabaseManager& manager = Manager();
    ASSERT_EQ(0u, manager.CreateDatabase("people", ""));
    const OXAUInt32 people = OXAStringID(OXAString("people"), kOXAIgnoreCase).GetID();
    const OXAUInt32 localized = OXAStringID(OXAString("OXA Localized Strings"), kOXAIgnoreCase).GetID();
    // A listed table is found by its identifier without the fallback, so the string table is still
    // absent on the next line.
    EXPECT_EQ(people, manager.FindDatabaseByID(people)->GetID());
    EXPECT_TRUE(Listed().empty());

    // Any other identifier opens, here creates, the localized-string table.
    EXPECT_EQ(nullptr, manager.FindDatabaseByID(12345));
    // The call made the table although it returned null, since 12345 is not that table's
    // identifier either.
    EXPECT_EQ(std::vector<std::string>{OnPostgreSQL() ? "oxa_localized_strings" : kTable}, Listed());
    OXADatabase* table = manager.FindDatabaseByID(localized);
    ASSERT_NE(nullptr, table);
    EXPECT_EQ("OXA Localized Strings", Text(table->GetName()));
    // The identifier column is not counted: five columns, four fields.
    EXPECT_EQ(4u, table->GetFieldCount());
    EXPECT_EQ(0u, manager.ShutDown());

    // Without a connection the fallback has nothing to create the table with, so the lookup gives
    // null and the string calls report the state.
    OXADatabaseManager& idle = NewManager();
    OXAString text;
    EXPECT_EQ(nullptr, idle.FindDatabaseByID(localized));
    EXPECT_EQ(kNotConnected, idle.RegisterLocalizedString(1, 1, "x", "y"));
    EXPECT_EQ(kNotConnected, idle.GetLocalizedString(1, 1, "x", text));
    EXPECT_EQ(kNotConnected, idle.UnregisterLocalizedString(1, 1, "x"));
    OXAUInt32 id = 0;
    EXPECT_EQ(kNotConnected, idle.GetLocalizedStringDBID(id));
}

OXA_ON_EACH_DATABASE(OXADatabaseLocalizedStrings);
