// The database manager and table on each backend (the region's SQLite file
// through the driver link in Modules, and a PostgreSQL data source): the
// probe, the table list, CREATE TABLE, catalog opening, record writes, the
// log lines of failures, and a data source name with user and password.
#include "OXADatabaseTestSupport.h"

#include "OXADatabaseBufferTypes.h"
#include "OXADatabaseFieldDescriptor.h"

#include <cstdlib>
#include <cstring>

namespace {

// A field's description is one word: kind bits, flags and, in the bits of kLengthMask, the length.
// A VARCHAR(40) is MakeKindBits(kVarCharKind) | 40.
typedef OXADatabaseFieldDescriptor D;

// Answered for an unknown type name, for a table missing from the catalog and for a delete that
// matches no row.
constexpr OXAUInt32 kNotFound = OXA_FCC("MNtF");
// Answered for a record key whose text is not a whole number.
constexpr OXAUInt32 kWrongType = OXA_FCC("MITp");

class OXADatabaseManagerTest : public OXADatabaseBackendTest
{};

TEST_P(OXADatabaseManagerTest, TheProbeReadsTheDriversAnswers)
{
    OXADatabaseManager& manager = Manager();
    typedef OXADatabaseManager M;
    // What both drivers report. The sum is compared for equality, so a flag too many fails the
    // test as much as a missing one.
    const OXAUInt32 common = M::kSupportCreateTable | M::kSupportDropTable | M::kSupportAnswersAlterTable |
                             M::kSupportListTables | M::kSupportListColumns | M::kSupportGetDataAnyColumn |
                             M::kSupportGetDataBound | M::kSupportGetDataAnyOrder;
    // psqlODBC alters columns both ways and reports the aggregates.
    const OXAUInt32 postgresql = M::kSupportAddColumn | M::kSupportDropColumn | M::kSupportCount |
                                 M::kSupportAverage | M::kSupportSum | M::kSupportMaximum | M::kSupportMinimum;
    EXPECT_EQ(common | (OnPostgreSQL() ? postgresql : 0), manager.GetODBCSupportFlags());
    // Static cursor with next, absolute and relative fetches; forward-only;
    // on PostgreSQL a keyset-driven one as well.
    EXPECT_EQ(0x0001u | 0x0002u | 0x0004u | 0x0008u | 0x1000u | 0x2000u |
                  (OnPostgreSQL() ? 0x0010u | 0x0020u | 0x0040u | 0x0080u : 0),
              manager.GetODBCCursorFlags());

    // A kind and the name each driver gives it, SQLite's first.
    struct Type {
        OXAUInt32 key;
        const char* name;
        const char* postgresql;
    };
    const Type types[] = {
        {D::MakeKindBits(D::kSQLIntegerKind), "integer", "int4"},
        {D::MakeKindBits(D::kVarCharKind), "varchar", "varchar"},
        {D::MakeKindBits(D::kDoubleKind), "double", "float8"},
        {D::MakeKindBits(D::kBitKind), "bit", "bool"},
        {D::MakeKindBits(D::kBigIntKind), "bigint", "int8"},
        {D::MakeKindBits(D::kLongVarCharKind), "text", "text"},
    };
    for (const Type& type : types) {
        const std::string expected = Expected(type.name, type.postgresql);
        OXAString name;
        OXAUInt32 flags = 0;
        EXPECT_EQ(0u, manager.GetODBCFieldTypeInfo(type.key, name, flags)) << std::hex << type.key;
        EXPECT_EQ(expected, Text(name)) << std::hex << type.key;
        // Only the kind and the automatic-identifier flag are compared; other bits of the driver's
        // answer are left out. No key in the table has that flag, so the answer must not have it
        // either.
        EXPECT_EQ(type.key, flags & (D::kKindMask | D::kAutoUniqueFlag));
        OXAUInt32 byName = 0;
        // The way back from name to type ignores case: the name just read is asked for again in
        // capitals. Only the status is checked.
        EXPECT_EQ(0u, manager.GetODBCFieldTypeInfo(OXAString(expected.c_str()).ConvertToUppercase(), byName));
    }
    // Both start out non-empty, so the checks below show that a refused type clears them.
    OXAString name("x");
    OXAUInt32 flags = 1;
    // No auto-increment type.
    EXPECT_EQ(OXA_FCC("MODr"), manager.GetODBCFieldTypeInfo(D::MakeKindBits(D::kSQLIntegerKind) | D::kAutoUniqueFlag,
                                                             name, flags));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(0u, flags);
    EXPECT_EQ(kNotFound, manager.GetODBCFieldTypeInfo(OXAString("no such type"), flags));
}

TEST_P(OXADatabaseManagerTest, TablesAreMadeWithAnAutomaticIdentifierAndListedInNameOrder)
{
    OXADatabaseManager& manager = Manager();
    EXPECT_EQ(0u, manager.GetDatabaseCount());
    // From here each CreateDatabase records one statement, so index 0 belongs to "beta" and index
    // 4 to "order".
    myRecorder.Clear();
    // Neither sorted nor in one case, and "order" is a reserved word that has to be quoted in SQL.
    for (const char* name : {"beta", "Alpha", "gamma", "Delta", "order"})
        ASSERT_EQ(0u, manager.CreateDatabase(name, OXAString())) << name << "\n" << LogText();
    EXPECT_EQ(Expected("CREATE TABLE beta (OXAIDFIELD integer NOT NULL CONSTRAINT beta PRIMARY KEY)",
                       "CREATE TABLE beta (OXAIDFIELD SERIAL PRIMARY KEY)"),
              myRecorder.myStatements[0]);
    EXPECT_EQ(Expected("CREATE TABLE `order` (OXAIDFIELD integer NOT NULL CONSTRAINT `order` PRIMARY KEY)",
                       "CREATE TABLE \"order\" (OXAIDFIELD SERIAL PRIMARY KEY)"),
              myRecorder.myStatements[4]);
    // Sorted with case ignored. By byte value "Alpha" and "Delta" would both come before "beta".
    const std::vector<std::string> given = {"Alpha", "beta", "Delta", "gamma", "order"};
    EXPECT_EQ(given, TableNames(manager));

    // A second manager reads the same list from the database's catalog,
    // which holds PostgreSQL's names in lower case.
    OXADatabaseManager& second = Manager();
    const std::vector<std::string> folded = {"alpha", "beta", "delta", "gamma", "order"};
    EXPECT_EQ(OnPostgreSQL() ? folded : given, TableNames(second));

    // The identifier comes from the database.
    RunBackendSQL({Expected("ALTER TABLE `order` ADD `e-mail` VARCHAR(60)",
                            "ALTER TABLE \"order\" ADD \"e-mail\" VARCHAR(60)")});
    OXADatabase* table = nullptr;
    // Opened in capitals although the table was made as "order": names are looked up without
    // regard to case, and the statements below use the stored spelling.
    ASSERT_EQ(0u, second.OpenDatabase("ORDER", table, 0, false));
    for (const char* mail : {"a@example.org", "b@example.org"}) {
        // The record starts blank and the identifier is never set, so the INSERT leaves OXAIDFIELD
        // out and the database numbers the row. The hyphen in the field's name forces quoting
        // there too.
        ASSERT_EQ(0u, table->CreateBlankRecord());
        ASSERT_EQ(0u, table->SetTextFieldValue("e-mail", mail));
        ASSERT_EQ(0u, table->AddNewRecord()) << LogText();
    }
    EXPECT_EQ(Expected("INSERT INTO `order` (`e-mail`) VALUES ('b@example.org')",
                       "INSERT INTO \"order\" (\"e-mail\") VALUES ('b@example.org')"),
              myRecorder.Last());
    // The trailing "*" turns "=" into a pattern match, 'b*' becoming 'b%'. PostgreSQL's LIKE heeds
    // case, hence ILIKE there.
    ASSERT_EQ(0u, table->ExecuteSearch("e-mail='b*' ORDER BY OXAIDFIELD"));
    EXPECT_EQ(Expected("SELECT * FROM `order` WHERE `e-mail` LIKE 'b%' ORDER BY  OXAIDFIELD",
                       "SELECT * FROM \"order\" WHERE \"e-mail\" ILIKE 'b%' ESCAPE '!' ORDER BY  oxaidfield"),
              myRecorder.Last());
    ASSERT_EQ(0u, table->MoveFirstRecord());
    // The only match is the second row added, so the database numbered it 2.
    EXPECT_EQ(2, table->GetIntegerFieldValue("OXAIDFIELD"));
}

TEST_P(OXADatabaseManagerTest, RemovedTablesLeaveTheListLinkedBothWays)
{
    OXADatabaseManager& manager = Manager();
    for (const char* name : {"beta", "Alpha", "gamma", "Delta", "order"})
        ASSERT_EQ(0u, manager.CreateDatabase(name, OXAString())) << name;
    // Walks the list both ways: forward by index, backward from the last table over the previous
    // links, putting each name in front. Equal strings mean that a removal mended both directions.
    // It needs at least one table left, since the count is unsigned and 0 - 1 would wrap; the
    // cases below leave two or more.
    auto listed = [&manager] {
        std::string forward;
        for (OXAUInt32 i = 0; i < manager.GetDatabaseCount(); ++i)
            forward += Text(manager.GetDatabaseNameByIndex(i)) + " ";
        std::string backward;
        const OXADatabase* table =
            manager.FindDatabaseByName(manager.GetDatabaseNameByIndex(manager.GetDatabaseCount() - 1));
        for (; table; table = table->GetPreviousDatabase())
            backward = Text(table->GetName()) + " " + backward;
        // EXPECT and not ASSERT, because ASSERT returns without a value and the lambda has to
        // return a string.
        EXPECT_EQ(forward, backward);
        return forward;
    };
    // The cases build on each other and remove a table from the middle, then the first, then the
    // last, which are the three ways to unlink a list entry. "alpha" also shows that case is
    // ignored.
    const struct {
        const char* removed;
        const char* left;
    } cases[] = {
        {"Delta", "Alpha beta gamma order "},
        {"alpha", "beta gamma order "},
        {"order", "beta gamma "},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(manager.RemoveDatabase(c.removed)) << c.removed;
        EXPECT_EQ(c.left, listed()) << c.removed;
    }
    // A table already gone is reported as false, not as an error.
    EXPECT_FALSE(manager.RemoveDatabase("Delta"));
    EXPECT_TRUE(manager.RemoveAllDatabases());
    EXPECT_EQ(nullptr, manager.FindDatabaseByName("beta"));
}

TEST_P(OXADatabaseManagerTest, OpeningReadsKindsLengthsAndIndexesFromTheCatalog)
{
    // Both variants make the same nine columns and two indexes, one of them unique; they differ
    // where the backends name types differently.
    if (OnPostgreSQL())
        RunBackendSQL({"CREATE TABLE X (OXAIDFIELD SERIAL PRIMARY KEY, Name VARCHAR(40), Score FLOAT8, "
                       "Cost NUMERIC(10,2), Flag BOOLEAN, Big BIGINT, Note TEXT, Stamp TIMESTAMP, Tail INTEGER)",
                       "CREATE INDEX xname ON X (Name)", "CREATE UNIQUE INDEX xscore ON X (Score)"});
    else
        RunSQL({"CREATE TABLE X (OXAIDFIELD INTEGER PRIMARY KEY, Name VARCHAR(40), Score DOUBLE, "
                "Cost NUMERIC(10,2), Flag BIT, Big BIGINT, Note TEXT, Stamp TIMESTAMP, Tail INTEGER)",
                "CREATE INDEX xname ON X (Name)", "CREATE UNIQUE INDEX xscore ON X (Score)"});
    OXADatabaseManager& manager = Manager();
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, manager.OpenDatabase("x", table, 0, false));
    // Lengths as the driver describes the columns: SQLite's for doubles,
    // psqlODBC's for text (its longest text); PostgreSQL's floats have no
    // size, only fraction digits the engine wrote in their comment.
    struct Field {
        // The flags hold SQLite's length. postgresqlLength takes its place on PostgreSQL.
        const char* name;
        OXAUInt32 flags;
        OXAUInt32 postgresqlLength;
    };
    const Field fields[] = {
        {"OXAIDFIELD", D::kUniqueIdentifierFlags | D::MakeKindBits(D::kSQLIntegerKind), 0},
        {"Name", D::kIndexedFlag | D::MakeKindBits(D::kVarCharKind) | 40, 40},
        {"Score", D::kIndexedFlag | D::kUniqueFlag | D::MakeKindBits(D::kDoubleKind) | 54, 0},
        {"Cost", D::MakeKindBits(D::kDoubleKind) | 10, 0}, // NUMERIC(10,2): every number kind as DOUBLE
        {"Flag", D::MakeKindBits(D::kBitKind), 0},
        {"Big", D::MakeKindBits(D::kBigIntKind), 0},
        {"Note", D::MakeKindBits(D::kLongVarCharKind), 8190},
        {"Stamp", 0, 0}, // no field object for times
        {"Tail", D::MakeKindBits(D::kSQLIntegerKind), 0},
    };
    for (const Field& field : fields) {
        // Swaps only the length bits. For Score 54 becomes 0, for Note 0 becomes 8190, and Name
        // keeps 40. Stamp has no flags at all and stays 0, since there is no field to describe.
        const OXAUInt32 flags =
            OnPostgreSQL() && field.flags ? (field.flags & ~D::kLengthMask) | field.postgresqlLength : field.flags;
        EXPECT_EQ(flags, table->GetFieldInfo(field.name)) << field.name << " " << std::hex
                                                          << table->GetFieldInfo(field.name);
    }
    // Nine columns less the identifier and Stamp. Field numbers skip the identifier too, so number
    // 0 is Name.
    EXPECT_EQ(7u, table->GetFieldCount());
    EXPECT_EQ(Expected("Name", "name"), Text(table->GetFieldName(0)));
    // Opening a table that is already open is refused with a status of its own.
    EXPECT_EQ(OXA_FCC("MDbO"), table->OpenDatabase(0));

    // A table the catalog does not know is not opened.
    ASSERT_TRUE(manager.AddDatabaseToList("Nowhere"));
    // Adding to the list asks for no such table in the database, so the entry is found here and
    // the failure comes only when it is opened.
    OXADatabase* missing = manager.FindDatabaseByName("nowhere");
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(kNotFound, missing->OpenDatabase(0));
    EXPECT_FALSE(missing->IsOpen());
}

TEST_P(OXADatabaseManagerTest, WritesNameTheirRowsByCheckedKeys)
{
    // The INSERT gives no identifiers, so the rows get 1, 2 and 3, the numbers the deletes and the
    // update below rely on.
    RunBackendSQL({Expected("CREATE TABLE W (OXAIDFIELD INTEGER PRIMARY KEY, Name VARCHAR(40))",
                            "CREATE TABLE W (OXAIDFIELD SERIAL PRIMARY KEY, Name VARCHAR(40))"),
                   "INSERT INTO W (Name) VALUES ('one'),('two'),('three')"});
    OXADatabaseManager& manager = Manager();
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, manager.OpenDatabase("W", table, 0, false));
    // Leaves the recorder empty, so any statement sent for a refused key would show.
    myRecorder.Clear();
    // Text that goes on after a number, an empty key and a fraction. All are refused before any
    // SQL is built, which the empty recorder and the unchanged count of three confirm.
    for (const char* key : {"1 OR 1=1", "1; DELETE FROM W", "", "1.5"}) {
        EXPECT_EQ(kWrongType, table->DeleteRecordByID(const_cast<char*>(key), std::strlen(key), kOXABufferTypeText))
            << key;
    }
    EXPECT_TRUE(myRecorder.myStatements.empty());
    EXPECT_EQ(3u, table->GetRecordCount());

    // Blanks around the number are accepted. The length of 3 includes them, yet the statement
    // holds a plain 2.
    const char* two = " 2 ";
    EXPECT_EQ(0u, table->DeleteRecordByID(const_cast<char*>(two), 3, kOXABufferTypeText));
    EXPECT_EQ(Expected("DELETE FROM W WHERE OXAIDFIELD=2", "DELETE FROM w WHERE OXAIDFIELD=2"), myRecorder.Last());
    // The same call with a binary key: the buffer type says how the bytes are read. No row has
    // number 9, so nothing is deleted and two rows remain.
    OXAUInt32 nine = 9;
    EXPECT_EQ(kNotFound, table->DeleteRecordByID(&nine, sizeof nine, kOXABufferTypeUnsigned));
    EXPECT_EQ(2u, table->GetRecordCount());

    // An update names its row by the identifier field's value.
    ASSERT_EQ(0u, table->ExecuteSearch("Name='three'"));
    // The search only selects; the record has to be loaded before the update can take its row from
    // OXAIDFIELD, here 3.
    ASSERT_EQ(0u, table->MoveFirstRecord());
    ASSERT_EQ(0u, table->SetTextFieldValue("Name", "drei"));
    EXPECT_EQ(0u, table->UpdateRecord());
    EXPECT_EQ(Expected("UPDATE W SET Name='drei' WHERE OXAIDFIELD=3", "UPDATE w SET name='drei' WHERE OXAIDFIELD=3"),
              myRecorder.Last());
    EXPECT_EQ(0u, table->DeleteAllRecords());
    EXPECT_EQ(0u, table->DeleteAllRecords()); // an empty table is no failure
    EXPECT_EQ(0u, table->GetRecordCount());
}

TEST_P(OXADatabaseManagerTest, FailuresWriteTheirODBCLines)
{
    // The unique index makes the second insert of the same value fail in the database itself.
    RunBackendSQL({Expected("CREATE TABLE L (OXAIDFIELD INTEGER PRIMARY KEY, Secret VARCHAR(40))",
                            "CREATE TABLE L (OXAIDFIELD SERIAL PRIMARY KEY, Secret VARCHAR(40))"),
                   "CREATE UNIQUE INDEX lsecret ON L (Secret)"});
    OXADatabaseManager& manager = Manager();
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, manager.OpenDatabase("L", table, 0, false));
    ASSERT_EQ(0u, table->SetTextFieldValue("Secret", "hunter2"));
    ASSERT_EQ(0u, table->AddNewRecord());
    // The record still holds "hunter2" from the insert before, so adding it again breaks the
    // unique index.
    EXPECT_EQ(OXA_FCC("MODr"), table->AddNewRecord());
    OXAUInt32 seven = 7;
    EXPECT_EQ(kNotFound, table->DeleteRecordByID(&seven, sizeof seven, kOXABufferTypeUnsigned));
    const std::vector<std::string> log = LogMessages();
    // Two lines for the failed insert, the statement and the driver's message, and one for the
    // delete that matched nothing. The calls that succeeded wrote none.
    ASSERT_EQ(3u, log.size()) << LogText();
    // The -1 is ODBC's SQL_ERROR. The statement is logged with "?" in place of the value.
    EXPECT_EQ(Expected("ODBC: (-1) SQLExecDirect failed.  Function: AddNewRecord  SQL: INSERT INTO L (Secret) VALUES (?)",
                       "ODBC: (-1) SQLExecDirect failed.  Function: AddNewRecord  SQL: INSERT INTO l (secret) VALUES (?)"),
              log[0]);
    // PostgreSQL's detail, which quotes the value, stays out.
    EXPECT_EQ(Expected("ODBC: (AddNewRecord) UNIQUE constraint failed: L.Secret (19)",
                       "ODBC: (AddNewRecord) ERROR: duplicate key value violates unique constraint \"lsecret\"; "
                       "Error while executing the query"),
              log[1]);
    // The 100 is ODBC's SQL_NO_DATA: the statement ran but met no row. The key is masked like any
    // other value.
    EXPECT_EQ(Expected("ODBC: (100) No match found.  Function: DeleteRecordByID  SQL: DELETE FROM L WHERE OXAIDFIELD=?",
                       "ODBC: (100) No match found.  Function: DeleteRecordByID  SQL: DELETE FROM l WHERE OXAIDFIELD=?"),
              log[2]);
    // Checked over the whole log, so the value may not appear in the driver's message either.
    EXPECT_EQ(std::string::npos, LogText().find("hunter2"));
}

// A plain TEST_F, since it needs no backend: every connection here fails.
TEST_F(OXADatabaseTest, ConnectionsThatCannotBeMadeWriteTheirODBCLines)
{
    OXADatabaseManager& noFolder = NewManager();
    EXPECT_EQ(OXA_FCC("MOCF"), noFolder.Initialize(OXAString()));
    OXADatabaseManager& oddFolder = NewManager();
    // In a connection string ";" ends one entry and "=" gives the next its value, so this folder
    // would bring in a Driver entry of its own. It is refused with the same line as the empty
    // folder.
    EXPECT_EQ(OXA_FCC("MOCF"), oddFolder.Initialize(OXAString((DatabaseFolder() + ";Driver=x").c_str())));
    // The folder is fine this time but the driver's file does not exist, so the attempt itself
    // fails. The log says only that, without the connection string.
    OXADatabaseManager& noDriver = NewManager("Driver=" + myRoot + "/none.so;");
    EXPECT_EQ(OXA_FCC("MOCF"), noDriver.Initialize(OXAString(DatabaseFolder().c_str())));
    const std::vector<std::string> log = LogMessages();
    ASSERT_EQ(3u, log.size()) << LogText();
    EXPECT_EQ("ODBC: Connection refused: the database folder is empty or holds \";\", \"=\", \"{\" or \"}\".", log[0]);
    EXPECT_EQ(log[0], log[1]);
    EXPECT_EQ("ODBC: Connection failed.", log[2]);
}

// A data source name with user and password: the road to a shared database
// server. The SQLite driver takes the file from the data source's entry and
// ignores the credentials; the test server trusts its role. Either way they
// never reach the log.
TEST_P(OXADatabaseManagerTest, ADataSourceWithUserAndPasswordConnects)
{
    const char* previous = std::getenv("ODBCINI");
    // Copied before setenv, which may invalidate the pointer getenv returned. Later on previous
    // serves only to tell whether the variable was set.
    const std::string saved = previous ? previous : "";
    std::string dataSource = myDataSource;
    if (!OnPostgreSQL()) {
        const std::string ini = myRoot + "/odbc.ini";
        // Closed at the end of this block, so the entry is on disk before the manager connects.
        std::ofstream file(ini);
        file << "[ODBC Data Sources]\nOXATest = SQLite3\n\n[OXATest]\nDriver = " << DriverPath()
             << "\nDatabase = " << DatabaseFile() << "\n";
        dataSource = "OXATest";
        // unixODBC reads its user data sources from the file ODBCINI names.
        setenv("ODBCINI", ini.c_str(), 1);
    }
    {
        // The scope ends both managers before the environment is restored and before the other
        // connection looks at the table.
        OXADatabaseManager manager(OXAString(dataSource.c_str()), OXAString("oxa"), OXAString("pa55word"));
        manager.SetLogFile(*myLog);
        manager.SetStatementObserver(&myRecorder);
        EXPECT_EQ(0u, manager.Initialize(OXAString())) << LogText();
        EXPECT_EQ(dataSource, Text(manager.GetODBCDataSource()));
        OXADatabase* table = nullptr;
        // The last argument lets the call create the missing table; with false it would be
        // refused.
        ASSERT_EQ(0u, manager.OpenDatabase("Shared", table, 0, true)) << LogText();
        // No field is set, as the table has none besides its identifier, so the INSERT falls back
        // to DEFAULT VALUES.
        EXPECT_EQ(0u, table->AddNewRecord()) << LogText();
        EXPECT_EQ(Expected("INSERT INTO Shared DEFAULT VALUES", "INSERT INTO Shared DEFAULT VALUES"), myRecorder.Last());
        EXPECT_EQ(1u, table->GetRecordCount());

        // A failed connection with the same password, so that the log check below covers the
        // failure path as well.
        OXADatabaseManager wrong(OXAString("NoSuchSource"), OXAString("oxa"), OXAString("pa55word"));
        wrong.SetLogFile(*myLog);
        EXPECT_EQ(OXA_FCC("MOCF"), wrong.Initialize(OXAString()));
    }
    // An unset variable has to be removed again, not set to an empty string, or later tests would
    // see a different environment.
    if (previous)
        setenv("ODBCINI", saved.c_str(), 1);
    else
        unsetenv("ODBCINI");
    OXATestODBCConnection check(BackendConnectionString());
    // Read over the usual connection string: the data source led to the same database, and the row
    // got identifier 1.
    EXPECT_EQ((std::vector<std::string>{"1"}), check.Rows("SELECT OXAIDFIELD FROM Shared"));
    EXPECT_EQ(std::string::npos, LogText().find("pa55word"));
    // Proves that the failure was logged, so the missing password is not just the result of an
    // empty log.
    EXPECT_NE(std::string::npos, LogText().find("ODBC: Connection failed."));
}

OXA_ON_EACH_DATABASE(OXADatabaseManagerTest);

} // namespace
