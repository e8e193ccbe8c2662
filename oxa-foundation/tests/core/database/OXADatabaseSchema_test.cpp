/*
 * Adds and deletes fields of a table named people, then compares the SQL sent, the status
 * returned, the field list in memory and the catalog read after a new opening. The recorder is
 * shared through the fixture, so tests clear it just before the call whose statements they
 * compare. Plain columns go through ALTER TABLE, while unique columns and deletions on SQLite
 * rebuild the table under a temporary name. Separate plain ODBC connections look at the database
 * or change it from outside. The last test skips the database's own types and asks FieldInfo for
 * column definitions from a hand-made type map.
 */
#include "OXADatabaseFieldDescriptor.h"
#include "OXADatabaseNames.h"
#include "OXADatabaseTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

typedef OXADatabaseFieldDescriptor D;

// Statuses expected from AddField, DeleteField and FieldInfo; success is 0.
constexpr OXAUInt32 kHasRecords = OXA_FCC("MIRq");
constexpr OXAUInt32 kFieldExists = OXA_FCC("MUnq");
constexpr OXAUInt32 kNotFound = OXA_FCC("MNtF");
constexpr OXAUInt32 kDriverRefused = OXA_FCC("MODr");
constexpr OXAUInt32 kUnknown = OXA_FCC("MUnk");

// The name a rebuild gives the new table until it replaces people. One test expects it in the
// statements, another occupies it to make the rebuild fail.
const char kTemporary[] = "people__oxa_rebuild_in_progress";

} // namespace

// Each test starts with People(), which creates the table, and compares against Expected(), whose
// first text is for SQLite and whose second is for PostgreSQL.
class OXADatabaseSchema : public OXADatabaseBackendTest
{
protected:
    // The table "people", open, with only its unique-identifier column.
    OXADatabase& People()
    {
        // Kept for the test that deletes the table and creates it again within one run.
        myManager = &Manager();
        EXPECT_EQ(0u, myManager->CreateDatabase("people", ""));
        OXADatabase* table = nullptr;
        EXPECT_EQ(0u, myManager->OpenDatabase("people", table, 2, false));
        // Drops the statements of creating and opening, so that a test sees just those of its own
        // change.
        myRecorder.Clear();
        return *table;
    }

    // The table's fields as the catalog gives them after a new opening.
    std::vector<std::string> Reopened(OXADatabase& table_i)
    {
        // Without closing first, the list would still be the one AddField and DeleteField maintain
        // in memory, and the comparison would prove nothing about the catalog.
        table_i.CloseDatabase();
        EXPECT_EQ(0u, table_i.OpenDatabase(2));
        std::vector<std::string> fields;
        for (OXADatabaseField* field = table_i.GetFirstField(); field; field = field->GetNextField()) {
            char flags[16];
            // Eight hexadecimal digits, of which the last four hold the size: a varchar(250)
            // column reads 004C00FA, since FA is 250.
            std::snprintf(flags, sizeof flags, "%08X", field->GetFlags());
            fields.push_back(Text(field->GetName()) + " " + flags);
        }
        return fields;
    }

    // How the table's records are counted before a change.
    std::string CountStatement() const
    {
        // The count is the first statement of a change on an open table, even of one that is then
        // refused, so most expectations here begin with it.
        return Expected("SELECT * FROM people", "SELECT Count(*) FROM people");
    }

    // Takes "table" or "index" and returns the names in sorted order. The SQLite query contains
    // the word itself, while the PostgreSQL branch treats anything but "index" as a request for
    // tables.
    std::vector<std::string> SchemaObjects(const char* type_i)
    {
        // A connection of its own reads what the database really holds, independent of the field
        // list in OXADatabase.
        OXATestODBCConnection plain(BackendConnectionString());
        if (!OnPostgreSQL())
            return plain.Rows(std::string("SELECT name FROM sqlite_master WHERE type='") + type_i + "' ORDER BY name");
        // The identifier's key has an index of the server's own.
        return plain.Rows(std::string(type_i) == "index"
                              ? "SELECT indexname FROM pg_indexes WHERE schemaname='public' AND indexname NOT LIKE "
                                "'%\\_pkey' ORDER BY indexname"
                              : "SELECT tablename FROM pg_tables WHERE schemaname='public' ORDER BY tablename");
    }

    // Null until People() has run.
    OXADatabaseManager* myManager = nullptr;
};

// Cases of SQLite alone: a table rebuilt under a temporary name (PostgreSQL
// adds and drops unique columns with ALTER TABLE), and type maps of the
// test's own.
class OXADatabaseSchemaOnSQLite : public OXADatabaseSchema
{
};

TEST_P(OXADatabaseSchema, PlainColumnsAreAddedByAlterTableWithTheirExactDefinitions)
{
    // The table is shared by all the cases, so each one adds a column to those before it, and the
    // catalog check at the end expects them in the same order.
    OXADatabase& table = People();
    struct Case {
        const char* name;
        OXAUInt32 flags;
        const char* statement;
        OXAUInt32 fieldFlags; // as the field list holds it afterwards
        // Null means that both databases get the same statement.
        const char* postgresql; // where it differs; statements joined by "; "
    };
    // Sizes and names are adjusted before the statement is built. Text without a size becomes
    // varchar(250), and a size of 300 is cut to 255. A blank becomes an underscore, so "e mail"
    // turns into e_mail. The reserved word order is quoted, as `Order` on SQLite and as "order" on
    // PostgreSQL.
    const Case kCases[] = {
        {"name", Kind(D::kTextKind), "ALTER TABLE people ADD name varchar(250) NULL", Kind(D::kVarCharKind, 250),
         nullptr},
        {"title", Kind(D::kTextKind, 300), "ALTER TABLE people ADD title varchar(255) NULL",
         Kind(D::kVarCharKind, 255), nullptr},
        {"e mail", Kind(D::kTextKind, 50), "ALTER TABLE people ADD e_mail varchar(50) NULL",
         Kind(D::kVarCharKind, 50), nullptr},
        {"age", Kind(D::kIntegerKind), "ALTER TABLE people ADD age integer NULL", Kind(D::kSQLIntegerKind),
         "ALTER TABLE people ADD age int4 NULL"},
        {"visits", Kind(D::kUIntegerKind), "ALTER TABLE people ADD visits integer NULL", Kind(D::kSQLIntegerKind),
         "ALTER TABLE people ADD visits int4 NULL"},
        // Floats without a size keep their fraction digits in a comment.
        {"score", Kind(D::kNumberKind, 2), "ALTER TABLE people ADD score double(2) NULL", Kind(D::kDoubleKind, 2),
         "ALTER TABLE people ADD score float8 NULL; COMMENT ON COLUMN people.score IS 'OXA(2)'"},
        {"weight", Kind(D::kFloatKind), "ALTER TABLE people ADD weight double(0) NULL", Kind(D::kDoubleKind),
         "ALTER TABLE people ADD weight float8 NULL"},
        {"member", Kind(D::kBooleanKind), "ALTER TABLE people ADD member bit NULL", Kind(D::kBitKind),
         "ALTER TABLE people ADD member bool NULL"},
        {"notes", Kind(D::kLongTextKind), "ALTER TABLE people ADD notes text NULL", Kind(D::kLongVarCharKind),
         nullptr},
        {"order", Kind(D::kTextKind, 10), "ALTER TABLE people ADD `Order` varchar(10) NULL",
         Kind(D::kVarCharKind, 10), "ALTER TABLE people ADD \"order\" varchar(10) NULL"},
    };
    for (const Case& c : kCases) {
        // Clearing in each round makes index 0 the count and puts the change itself from index 1
        // on.
        myRecorder.Clear();
        ASSERT_EQ(0u, table.AddField(c.name, c.flags)) << c.name;
        // Guards the access to the first statement below and demands at least one statement
        // besides the count.
        ASSERT_LE(2u, myRecorder.myStatements.size()) << c.name;
        EXPECT_EQ(CountStatement(), myRecorder.myStatements[0]);
        std::string statements;
        // Joins what follows the count, since PostgreSQL needs two statements for score: the ALTER
        // TABLE and the comment holding its 2 fraction digits.
        for (size_t i = 1; i < myRecorder.myStatements.size(); ++i)
            statements += (i > 1 ? "; " : "") + myRecorder.myStatements[i];
        EXPECT_EQ(Expected(c.statement, c.postgresql), statements);
        const OXAString normalized = OXADatabaseNames::NormalizeFieldName(c.name);
        // The extended information carries the normalized field name after a success too, so a
        // caller can learn the name really used.
        EXPECT_EQ(Text(normalized), Text(table.GetExtendedErrorInformation()));
        EXPECT_EQ(c.fieldFlags, table.GetFieldInfo(normalized)) << c.name;
    }
    // The statement is logged before it is sent.
    const std::vector<std::string> logged = LogMessages();
    // notes serves as the sample because its statement is the same on both databases.
    EXPECT_NE(logged.end(), std::find(logged.begin(), logged.end(), "ALTER TABLE people ADD notes text NULL"));

    // The catalog agrees with the field list.
    // PostgreSQL gives names in lower case, and text with psqlODBC's length.
    const std::vector<std::string> expected = {
        Expected("OXAIDFIELD 87440000", "oxaidfield 87440000"),
        "name 004C00FA",
        "title 004C00FF",
        "e_mail 004C0032",
        "age 00440000",
        "visits 00440000",
        "score 00480000",
        "weight 00480000",
        "member 00870000",
        Expected("notes 00810000", "notes 00811FFE"),
        Expected("Order 004C000A", "order 004C000A")};
    // Not const, because the sizes of score and weight are overwritten with 0000 below. Their
    // kind, 0048, is still compared, while the size depends on the driver.
    std::vector<std::string> reopened = Reopened(table);
    // Double columns are read back with the size the driver describes.
    for (std::string& field : reopened)
        if (field.rfind("score ", 0) == 0 || field.rfind("weight ", 0) == 0)
            field = field.substr(0, field.size() - 4) + "0000";
    EXPECT_EQ(expected, reopened);
}

TEST_P(OXADatabaseSchema, AnIndexedColumnGetsAnIndexOfItsOwn)
{
    OXADatabase& table = People();
    // The index flag adds a statement after the ALTER TABLE, which has to come first because the
    // index names the new column.
    ASSERT_EQ(0u, table.AddField("city", Kind(D::kTextKind, 40) | D::kIndexedFlag));
    const std::vector<std::string> expected = {CountStatement(), "ALTER TABLE people ADD city varchar(40) NULL",
                                               "CREATE INDEX indexpeople_city ON people(city)"};
    EXPECT_EQ(expected, myRecorder.myStatements);
    EXPECT_EQ(std::vector<std::string>{"indexpeople_city"}, SchemaObjects("index"));
}

TEST_P(OXADatabaseSchema, ANameTakenAlreadyIsRefused)
{
    OXADatabase& table = People();
    ASSERT_EQ(0u, table.AddField("my_field", Kind(D::kIntegerKind)));
    myRecorder.Clear();
    // "my field" is normalized to my_field before the comparison, so it meets the existing column
    // although the spelling differs. The refusal comes after the count and before any ALTER TABLE.
    EXPECT_EQ(kFieldExists, table.AddField("my field", Kind(D::kTextKind)));
    EXPECT_EQ(std::vector<std::string>{CountStatement()}, myRecorder.myStatements);
}

TEST_P(OXADatabaseSchemaOnSQLite, UniqueColumnsAndDeletionsRebuildTheTableUnderATemporaryName)
{
    OXADatabase& table = People();
    // An indexed and a plain column are there beforehand, to show that a rebuild carries both over
    // and restores the index.
    ASSERT_EQ(0u, table.AddField("city", Kind(D::kTextKind, 40) | D::kIndexedFlag));
    ASSERT_EQ(0u, table.AddField("age", Kind(D::kIntegerKind)));
    myRecorder.Clear();

    ASSERT_EQ(0u, table.AddField("code", Kind(D::kTextKind, 20) | D::kUniqueFlag));
    // SELECT code looks for a column of that name added elsewhere, and the next SELECT reads the
    // present columns; WHERE 1 = 0 gives columns without rows. The DROP of the temporary name
    // clears a leftover and may fail, as it does here where none exists. The INSERT names just the
    // old columns, so code stays NULL. Dropping people takes its indexes along, which is why they
    // are created again after the COMMIT: index_people_city for the restored one, indexpeople_code
    // for the new one.
    const std::string temporary = kTemporary;
    // One transaction under the write lock, after a look that the table is
    // still as read.
    const std::vector<std::string> added = {
        "SELECT * FROM people",
        "BEGIN IMMEDIATE",
        "SELECT code FROM people WHERE 1 = 0",
        "SELECT * FROM people WHERE 1 = 0",
        "DROP TABLE " + temporary,
        "CREATE TABLE " + temporary +
            "( OXAIDFIELD INTEGER NOT NULL CONSTRAINT people PRIMARY KEY, city varchar(40) NULL, age integer NULL, "
            "code varchar(20) NULL CONSTRAINT codeUNQ UNIQUE)",
        "INSERT INTO " + temporary + " (OXAIDFIELD, city, age) SELECT OXAIDFIELD, city, age FROM people",
        "DROP TABLE people",
        "ALTER TABLE " + temporary + " RENAME TO people",
        "COMMIT",
        "CREATE INDEX index_people_city ON people(city)",
        "CREATE INDEX indexpeople_code ON people(code)"};
    EXPECT_EQ(added, myRecorder.myStatements);
    EXPECT_EQ("code", Text(table.GetExtendedErrorInformation()));
    // Only the unique flag was asked for; the indexed flag comes with it, matching the index
    // created last.
    EXPECT_EQ(Kind(D::kVarCharKind, 20) | D::kUniqueFlag | D::kIndexedFlag, table.GetFieldInfo("code"));
    // The temporary name is gone, and people is the one table left.
    EXPECT_EQ((std::vector<std::string>{"people"}), SchemaObjects("table"));
    // Searched and not compared as a whole, because SQLite also lists the index it makes by itself
    // for the UNIQUE constraint.
    const std::vector<std::string> indexes = SchemaObjects("index");
    EXPECT_NE(indexes.end(), std::find(indexes.begin(), indexes.end(), "index_people_city"));
    EXPECT_NE(indexes.end(), std::find(indexes.begin(), indexes.end(), "indexpeople_code"));
    {
        // The constraint holds, and the identifiers still come from the database.
        OXATestODBCConnection plain(ConnectionString());
        EXPECT_TRUE(SQL_SUCCEEDED(plain.Run("INSERT INTO people (code) VALUES ('a')")));
        EXPECT_FALSE(SQL_SUCCEEDED(plain.Run("INSERT INTO people (code) VALUES ('a')")));
        // The insert named no identifier, so the 1 comes from the INTEGER PRIMARY KEY, which the
        // rebuild has to keep. The second insert left no row.
        EXPECT_EQ(std::vector<std::string>{"1|a"}, plain.Rows("SELECT OXAIDFIELD, code FROM people"));
        // The table must be empty again, or the deletion below would be refused for having
        // records.
        EXPECT_TRUE(SQL_SUCCEEDED(plain.Run("DELETE FROM people")));
    }

    myRecorder.Clear();
    // The field was added as "city", so this also shows that the name is matched without regard to
    // case.
    ASSERT_EQ(0u, table.DeleteField("City"));
    // No look for a column of the same name is needed here, as nothing is added. The new table
    // leaves out city, and code, which is now an old column, gets its index back under the index_
    // prefix.
    const std::vector<std::string> deleted = {
        "SELECT * FROM people",
        "BEGIN IMMEDIATE",
        "SELECT * FROM people WHERE 1 = 0",
        "DROP TABLE " + temporary,
        "CREATE TABLE " + temporary +
            "( OXAIDFIELD INTEGER NOT NULL CONSTRAINT people PRIMARY KEY, age integer NULL, code varchar(20) NULL "
            "CONSTRAINT codeUNQ UNIQUE)",
        "INSERT INTO " + temporary + " (OXAIDFIELD, age, code) SELECT OXAIDFIELD, age, code FROM people",
        "DROP TABLE people",
        "ALTER TABLE " + temporary + " RENAME TO people",
        "COMMIT",
        "CREATE INDEX index_people_code ON people(code)"};
    EXPECT_EQ(deleted, myRecorder.myStatements);
    EXPECT_EQ(0u, table.GetFieldInfo("city"));
    // In 064C0014 the last digits, 14, are the 20 of varchar(20), and 06 appears on top of the
    // plain varchar's 004C; the unique column is thus still told apart after a new opening.
    EXPECT_EQ((std::vector<std::string>{"OXAIDFIELD 87440000", "age 00440000", "code 064C0014"}), Reopened(table));
}

TEST_P(OXADatabaseSchema, ATableWithRecordsOrWithoutACountIsLeftAsItWas)
{
    OXADatabase& table = People();
    ASSERT_EQ(0u, table.AddField("city", Kind(D::kTextKind, 40) | D::kIndexedFlag));
    {
        OXATestODBCConnection plain(BackendConnectionString());
        ASSERT_TRUE(SQL_SUCCEEDED(plain.Run("INSERT INTO people (city) VALUES ('Bern')")));
    }
    const OXAUInt32 unique = Kind(D::kTextKind, 20) | D::kUniqueFlag;
    // The changes are stored as calls so that the same three can run twice, first on a table with
    // a record and then on one that is gone.
    struct Change {
        const char* what;
        std::function<OXAUInt32()> run;
    };
    const Change kChanges[] = {
        {"plain column", [&] { return table.AddField("age", Kind(D::kIntegerKind)); }},
        {"unique column", [&] { return table.AddField("code", unique); }},
        {"deletion", [&] { return table.DeleteField("city"); }},
    };
    for (const Change& change : kChanges) {
        myRecorder.Clear();
        EXPECT_EQ(kHasRecords, change.run()) << change.what;
        // The count alone was sent, so the refusal came before anything could alter the table.
        EXPECT_EQ(std::vector<std::string>{CountStatement()}, myRecorder.myStatements) << change.what;
    }
    OXATestODBCConnection plain(BackendConnectionString());
    // Two values in the row, identifier and city: no column was added or lost.
    EXPECT_EQ(std::vector<std::string>{"1|Bern"}, plain.Rows("SELECT * FROM people"));

    // A count that fails stops the change too.
    ASSERT_TRUE(SQL_SUCCEEDED(plain.Run("DROP TABLE people")));
    for (const Change& change : kChanges) {
        myRecorder.Clear();
        // A failed count gives the driver's status and not the one for records, so a caller can
        // tell the two apart.
        EXPECT_EQ(kDriverRefused, change.run()) << change.what;
        EXPECT_EQ(std::vector<std::string>{CountStatement()}, myRecorder.myStatements) << change.what;
    }
    EXPECT_NE(std::string::npos, LogText().find("SQLExecDirect failed.  Function: GetRecordCount  SQL: " + CountStatement()));
    // The failed deletion must leave the field list alone, even though the table itself no longer
    // exists.
    EXPECT_NE(0u, table.GetFieldInfo("city"));
}

TEST_P(OXADatabaseSchemaOnSQLite, ARefusedRebuildKeepsTheOldTable)
{
    OXADatabase& table = People();
    ASSERT_EQ(0u, table.AddField("city", Kind(D::kTextKind, 40)));
    {
        // A view in the temporary table's place: neither dropped nor replaced.
        OXATestODBCConnection plain(ConnectionString());
        // SQLite refuses DROP TABLE on a view, and CREATE TABLE cannot take its name either. The
        // rebuild therefore fails before it reaches the DROP of people.
        ASSERT_TRUE(SQL_SUCCEEDED(plain.Run(std::string("CREATE VIEW ") + kTemporary + " AS SELECT 1")));
    }
    EXPECT_EQ(kDriverRefused, table.AddField("code", Kind(D::kTextKind, 20) | D::kUniqueFlag));
    EXPECT_EQ(kDriverRefused, table.DeleteField("city"));
    // The field list must not run ahead of the database: code is entered, or city removed, only
    // when the rebuild succeeds.
    EXPECT_EQ(0u, table.GetFieldInfo("code"));
    EXPECT_NE(0u, table.GetFieldInfo("city"));
    EXPECT_EQ((std::vector<std::string>{"OXAIDFIELD 87440000", "city 004C0028"}), Reopened(table));
}

// Another process changed the empty table after this one read its columns:
// a rebuild from what was read would drop that process's column.
TEST_P(OXADatabaseSchemaOnSQLite, ARebuildOfATableChangedElsewhereKeepsTheOtherProcessesColumn)
{
    struct Case
    {
        // The column a second connection adds while the first still holds its earlier field list.
        const char* otherColumn;
        std::function<OXAUInt32(OXADatabase&)> change;
        OXAUInt32 expected;
    };
    // An unrelated new column, note, makes the columns differ from those read, and the rebuild is
    // refused. If the other process added code itself, AddField reports that the field exists,
    // just as it does for a name in its own list.
    const std::vector<Case> cases = {
        {"note", [](OXADatabase& t) { return t.AddField("code", Kind(D::kTextKind, 20) | D::kUniqueFlag); },
         kDriverRefused},
        {"code", [](OXADatabase& t) { return t.AddField("code", Kind(D::kTextKind, 20) | D::kUniqueFlag); },
         kFieldExists},
        {"note", [](OXADatabase& t) { return t.DeleteField("city"); }, kDriverRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.otherColumn);
        // Each round creates people anew, which is why the round ends by deleting it.
        OXADatabase& table = People();
        ASSERT_EQ(0u, table.AddField("city", Kind(D::kTextKind, 40)));
        OXATestODBCConnection other(ConnectionString());
        // From here on the open table knows OXAIDFIELD and city, while the database has a third
        // column.
        ASSERT_TRUE(SQL_SUCCEEDED(other.Run(std::string("ALTER TABLE people ADD ") + c.otherColumn + " varchar(20)")));
        EXPECT_EQ(c.expected, c.change(table));
        // Succeeds only if both columns are still there, so it covers the refused deletion of city
        // as well.
        EXPECT_TRUE(SQL_SUCCEEDED(other.Run(std::string("SELECT city, ") + c.otherColumn + " FROM people")));
        EXPECT_EQ((std::vector<std::string>{"people"}), SchemaObjects("table"));
        // The table is closed before the manager is asked to delete it.
        table.CloseDatabase();
        EXPECT_EQ(0u, myManager->DeleteDatabase("people"));
    }
}

TEST_P(OXADatabaseSchema, DeletingAMissingFieldNamesIt)
{
    OXADatabase& table = People();
    // The name is looked up after the count and reported in its normalized form, no_such.
    EXPECT_EQ(kNotFound, table.DeleteField("no such"));
    EXPECT_EQ("no_such", Text(table.GetExtendedErrorInformation()));
    EXPECT_EQ(std::vector<std::string>{CountStatement()}, myRecorder.myStatements);
}

TEST_P(OXADatabaseSchema, AClosedTableIsNotChanged)
{
    OXADatabase& table = People();
    table.CloseDatabase();
    // A closed table gives the same status as a missing field, even for OXAIDFIELD, which the
    // table does have. Not even the count is sent.
    EXPECT_EQ(kNotFound, table.AddField("city", Kind(D::kTextKind, 40)));
    EXPECT_EQ(kNotFound, table.DeleteField("OXAIDFIELD"));
    EXPECT_TRUE(myRecorder.myStatements.empty());
}

// Column definitions for drivers other than the SQLite one, through a type
// map of their own.
OXA_ON_EACH_DATABASE(OXADatabaseSchema);

// Column definitions through type maps of the test's own on a plain SQLite
// connection: no database of a backend's is asked.
TEST_P(OXADatabaseSchemaOnSQLite, ColumnDefinitionsFollowTheDriversTypes)
{
    OXADatabaseManager& manager = Connected();
    OXATestODBCConnection plain(ConnectionString());
    // The tables below get the address of this map, so it must outlive them, and a row added later
    // takes effect for them too.
    OXAODBCDataTypeMap types;
    // The empty parentheses mark where the size goes: a size of 8 gives CHARACTER VARYING(8). The
    // 100 is the largest size, used for text without one and, as there is no row for long text,
    // for notes too.
    OXAAddODBCDataTypeRow(types, "CHARACTER VARYING()", SQL_VARCHAR, 100, false, false);
    OXAAddODBCDataTypeRow(types, "CHAR", SQL_CHAR, 80, false, false);
    OXAAddODBCDataTypeRow(types, "DOUBLE", SQL_DOUBLE, 15, false, false);
    OXAAddODBCDataTypeRow(types, "INT", SQL_INTEGER, 10, false, false);
    // Has the same SQL type as INT; the last argument sets it apart and makes it the choice for an
    // automatically numbered column.
    OXAAddODBCDataTypeRow(types, "COUNTER", SQL_INTEGER, 10, false, true);
    OXAAddODBCDataTypeRow(types, "DATE", SQL_DATE, 10, false, false);
    // The three tables differ in two arguments. With 0x0010 the definitions contain NULL and the
    // UNIQUE constraint; with 0, in silent, both are left out and a unique field does not get the
    // indexed flag. The table untyped has no type map at all.
    OXADatabase answering(OXAStringID(OXAString("people"), kOXAIgnoreCase), "", nullptr, myLog.get(), 0x0010, 0, plain.GetConnection(), &types);
    OXADatabase silent(OXAStringID(OXAString("people"), kOXAIgnoreCase), "", nullptr, myLog.get(), 0, 0, plain.GetConnection(), &types);
    OXADatabase untyped(OXAStringID(OXAString("people"), kOXAIgnoreCase), "", nullptr, myLog.get(), 0x0010, 0, plain.GetConnection(), nullptr);
    (void)manager;

    struct Case {
        OXADatabase* table;
        const char* name;
        OXAUInt32 flags;
        OXAUInt32 status;
        const char* definition;
        // FieldInfo writes the kind it settled on back into the flags. This happens before the
        // type is looked up, so a refused kBooleanKind still comes back as kBitKind.
        OXAUInt32 flagsAfter;
        const char* error;
    };
    // The constraint name drops characters the column name may keep when quoted: `my-code` gets
    // mycodeUNQ. A kind without a row in the map is refused by status kDriverRefused, a table
    // without any map by kUnknown, both with the same text.
    const Case kCases[] = {
        {&answering, "name", Kind(D::kTextKind), 0, "name CHARACTER VARYING(100) NULL", Kind(D::kVarCharKind, 100),
         ""},
        {&answering, "code", Kind(D::kTextKind, 8) | D::kUniqueFlag, 0,
         "code CHARACTER VARYING(8) NULL CONSTRAINT codeUNQ UNIQUE",
         Kind(D::kVarCharKind, 8) | D::kUniqueFlag | D::kIndexedFlag, ""},
        {&answering, "my-code", Kind(D::kTextKind, 8) | D::kUniqueFlag, 0,
         "`my-code` CHARACTER VARYING(8) NULL CONSTRAINT mycodeUNQ UNIQUE",
         Kind(D::kVarCharKind, 8) | D::kUniqueFlag | D::kIndexedFlag, ""},
        {&silent, "code", Kind(D::kTextKind, 8) | D::kUniqueFlag, 0, "code CHARACTER VARYING(8)",
         Kind(D::kVarCharKind, 8) | D::kUniqueFlag, ""},
        {&answering, "notes", Kind(D::kLongTextKind), 0, "notes CHARACTER VARYING(100) NULL",
         Kind(D::kVarCharKind, 100), ""},
        {&answering, "key", Kind(D::kSQLIntegerKind) | D::kAutoUniqueFlag, 0, "key COUNTER NOT NULL",
         Kind(D::kSQLIntegerKind) | D::kAutoUniqueFlag, ""},
        {&answering, "score", Kind(D::kNumberKind, 3), 0, "score DOUBLE(3) NULL", Kind(D::kDoubleKind, 3), ""},
        {&answering, "flag", Kind(D::kBooleanKind), kDriverRefused, "", Kind(D::kBitKind),
         "ODBC data type mapping not found."},
        {&answering, "day", Kind(D::kDateTimeKind), 0, "day DATE NULL", Kind(D::kDateTimeKind), ""},
        {&answering, "id", Kind(D::kGUIDKind), kDriverRefused, "", Kind(D::kGUIDKind),
         "ODBC data type mapping not found."},
        {&untyped, "name", Kind(D::kTextKind), kUnknown, "", Kind(D::kTextKind), "ODBC data type mapping not found."},
    };
    for (const Case& c : kCases) {
        // A copy, because FieldInfo changes its argument and the case is const.
        OXAUInt32 flags = c.flags;
        OXAString definition;
        EXPECT_EQ(c.status, c.table->FieldInfo(c.name, flags, definition)) << c.name;
        EXPECT_EQ(c.definition, Text(definition)) << c.name;
        EXPECT_EQ(c.flagsAfter, flags) << c.name;
        // The text is compared for failures only; the empty strings in the successful cases are
        // not checked.
        if (c.status != 0) {
            EXPECT_EQ(c.error, Text(c.table->GetExtendedErrorInformation())) << c.name;
        }
    }

    // A kind the type map knows but no column definition serves.
    OXAAddODBCDataTypeRow(types, "UNIQUEIDENTIFIER", -11, 16, false, false);
    // The same request was refused above because its mapping was not found. With the new row the
    // lookup succeeds and the refusal comes one step later, with another text.
    OXAUInt32 flags = Kind(D::kGUIDKind);
    OXAString definition;
    EXPECT_EQ(kDriverRefused, answering.FieldInfo("id", flags, definition));
    EXPECT_EQ("Type not supported by ODBC driver.", Text(answering.GetExtendedErrorInformation()));
}

// Tests written with TEST_P run only for the values given to their own suite, so this fixture
// needs its own line even though its base class has one.
INSTANTIATE_TEST_SUITE_P(Databases, OXADatabaseSchemaOnSQLite, ::testing::Values(OXATestBackend::kSQLite),
                         OXATestBackendName);
