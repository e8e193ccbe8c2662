// The database manager and table against real SQLite files through iODBC and
// the driver link in Modules: the probe, the table list, CREATE TABLE,
// catalog opening, record writes, the log lines of failures, and a data
// source name with user and password.
#include "OXADatabaseTestSupport.h"

#include "OXADatabaseBufferTypes.h"
#include "OXADatabaseFieldDescriptor.h"

#include <cstdlib>
#include <cstring>

namespace {

typedef OXADatabaseFieldDescriptor D;

constexpr OXAUInt32 kNotFound = OXA_FCC("MNtF");
constexpr OXAUInt32 kWrongType = OXA_FCC("MITp");

TEST_F(OXADatabaseTest, TheProbeReadsTheDriversAnswers)
{
    OXADatabaseManager& manager = Connected();
    typedef OXADatabaseManager M;
    EXPECT_EQ(M::kSupportCreateTable | M::kSupportDropTable | M::kSupportAnswersAlterTable | M::kSupportListTables |
                  M::kSupportListColumns | M::kSupportGetDataAnyColumn | M::kSupportGetDataBound |
                  M::kSupportGetDataAnyOrder,
              manager.GetODBCSupportFlags());
    // Static cursor with next, absolute and relative fetches; forward-only.
    EXPECT_EQ(0x0001u | 0x0002u | 0x0004u | 0x0008u | 0x1000u | 0x2000u, manager.GetODBCCursorFlags());

    struct Type {
        OXAUInt32 key;
        const char* name;
    };
    const Type types[] = {
        {D::MakeKindBits(D::kSQLIntegerKind), "integer"}, {D::MakeKindBits(D::kVarCharKind), "varchar"},
        {D::MakeKindBits(D::kDoubleKind), "double"},      {D::MakeKindBits(D::kBitKind), "bit"},
        {D::MakeKindBits(D::kBigIntKind), "bigint"},      {D::MakeKindBits(D::kLongVarCharKind), "text"},
    };
    for (const Type& type : types) {
        OXAString name;
        OXAUInt32 flags = 0;
        EXPECT_EQ(0u, manager.GetODBCFieldTypeInfo(type.key, name, flags)) << std::hex << type.key;
        EXPECT_EQ(type.name, Text(name)) << std::hex << type.key;
        EXPECT_EQ(type.key, flags & (D::kKindMask | D::kAutoUniqueFlag));
        OXAUInt32 byName = 0;
        EXPECT_EQ(0u, manager.GetODBCFieldTypeInfo(OXAString(type.name).ConvertToUppercase(), byName));
    }
    OXAString name("x");
    OXAUInt32 flags = 1;
    // No auto-increment type.
    EXPECT_EQ(OXA_FCC("MODr"), manager.GetODBCFieldTypeInfo(D::MakeKindBits(D::kSQLIntegerKind) | D::kAutoUniqueFlag,
                                                             name, flags));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(0u, flags);
    EXPECT_EQ(kNotFound, manager.GetODBCFieldTypeInfo(OXAString("no such type"), flags));
}

TEST_F(OXADatabaseTest, TablesAreMadeWithAnAutomaticIdentifierAndListedInNameOrder)
{
    OXADatabaseManager& manager = Connected();
    EXPECT_EQ(0u, manager.GetDatabaseCount());
    myRecorder.Clear();
    for (const char* name : {"beta", "Alpha", "gamma", "Delta", "order"})
        ASSERT_EQ(0u, manager.CreateDatabase(name, OXAString())) << name;
    EXPECT_EQ("CREATE TABLE beta (OXAIDFIELD integer NOT NULL CONSTRAINT beta PRIMARY KEY)",
              myRecorder.myStatements[0]);
    EXPECT_EQ("CREATE TABLE `order` (OXAIDFIELD integer NOT NULL CONSTRAINT `order` PRIMARY KEY)",
              myRecorder.myStatements[4]);
    std::vector<std::string> names;
    for (OXAUInt32 i = 0; i < manager.GetDatabaseCount(); ++i)
        names.push_back(Text(manager.GetDatabaseNameByIndex(i)));
    EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "Delta", "gamma", "order"}), names);

    // A second manager reads the same list from the file's catalog.
    OXADatabaseManager& second = Connected();
    names.clear();
    for (OXAUInt32 i = 0; i < second.GetDatabaseCount(); ++i)
        names.push_back(Text(second.GetDatabaseNameByIndex(i)));
    EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "Delta", "gamma", "order"}), names);

    // The identifier comes from the database.
    RunSQL({"ALTER TABLE `order` ADD `e-mail` VARCHAR(60)"});
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, second.OpenDatabase("ORDER", table, 0, false));
    for (const char* mail : {"a@example.org", "b@example.org"}) {
        ASSERT_EQ(0u, table->CreateBlankRecord());
        ASSERT_EQ(0u, table->SetTextFieldValue("e-mail", mail));
        ASSERT_EQ(0u, table->AddNewRecord());
    }
    EXPECT_EQ("INSERT INTO `order` (`e-mail`) VALUES ('b@example.org')", myRecorder.Last());
    ASSERT_EQ(0u, table->ExecuteSearch("e-mail='b*' ORDER BY OXAIDFIELD"));
    EXPECT_EQ("SELECT * FROM `order` WHERE `e-mail` LIKE 'b%' ORDER BY  OXAIDFIELD", myRecorder.Last());
    ASSERT_EQ(0u, table->MoveFirstRecord());
    EXPECT_EQ(2, table->GetIntegerFieldValue("OXAIDFIELD"));
}

TEST_F(OXADatabaseTest, RemovedTablesLeaveTheListLinkedBothWays)
{
    OXADatabaseManager& manager = Connected();
    for (const char* name : {"beta", "Alpha", "gamma", "Delta", "order"})
        ASSERT_EQ(0u, manager.CreateDatabase(name, OXAString())) << name;
    auto listed = [&manager] {
        std::string forward;
        for (OXAUInt32 i = 0; i < manager.GetDatabaseCount(); ++i)
            forward += Text(manager.GetDatabaseNameByIndex(i)) + " ";
        std::string backward;
        const OXADatabase* table =
            manager.FindDatabaseByName(manager.GetDatabaseNameByIndex(manager.GetDatabaseCount() - 1));
        for (; table; table = table->GetPreviousDatabase())
            backward = Text(table->GetName()) + " " + backward;
        EXPECT_EQ(forward, backward);
        return forward;
    };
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
    EXPECT_FALSE(manager.RemoveDatabase("Delta"));
    EXPECT_TRUE(manager.RemoveAllDatabases());
    EXPECT_EQ(nullptr, manager.FindDatabaseByName("beta"));
}

TEST_F(OXADatabaseTest, OpeningReadsKindsLengthsAndIndexesFromTheCatalog)
{
    RunSQL({"CREATE TABLE X (OXAIDFIELD INTEGER PRIMARY KEY, Name VARCHAR(40), Score DOUBLE, Cost NUMERIC(10,2), "
            "Flag BIT, Big BIGINT, Note TEXT, Stamp TIMESTAMP, Tail INTEGER)",
            "CREATE INDEX xname ON X (Name)", "CREATE UNIQUE INDEX xscore ON X (Score)"});
    OXADatabaseManager& manager = Connected();
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, manager.OpenDatabase("x", table, 0, false));
    struct Field {
        const char* name;
        OXAUInt32 flags;
    };
    const Field fields[] = {
        {"OXAIDFIELD", D::kUniqueIdentifierFlags | D::MakeKindBits(D::kSQLIntegerKind)},
        {"Name", D::kIndexedFlag | D::MakeKindBits(D::kVarCharKind) | 40},
        {"Score", D::kIndexedFlag | D::kUniqueFlag | D::MakeKindBits(D::kDoubleKind) | 54},
        {"Cost", D::MakeKindBits(D::kDoubleKind) | 10}, // NUMERIC(10,2): every number kind as DOUBLE
        {"Flag", D::MakeKindBits(D::kBitKind)},
        {"Big", D::MakeKindBits(D::kBigIntKind)},
        {"Note", D::MakeKindBits(D::kLongVarCharKind)},
        {"Stamp", 0}, // no field object for times
        {"Tail", D::MakeKindBits(D::kSQLIntegerKind)},
    };
    for (const Field& field : fields)
        EXPECT_EQ(field.flags, table->GetFieldInfo(field.name)) << field.name << " " << std::hex
                                                                 << table->GetFieldInfo(field.name);
    EXPECT_EQ(7u, table->GetFieldCount());
    EXPECT_EQ("Name", Text(table->GetFieldName(0)));
    EXPECT_EQ(OXA_FCC("MDbO"), table->OpenDatabase(0));

    // A table the catalog does not know is not opened.
    ASSERT_TRUE(manager.AddDatabaseToList("Nowhere"));
    OXADatabase* missing = manager.FindDatabaseByName("nowhere");
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(kNotFound, missing->OpenDatabase(0));
    EXPECT_FALSE(missing->IsOpen());
}

TEST_F(OXADatabaseTest, WritesNameTheirRowsByCheckedKeys)
{
    RunSQL({"CREATE TABLE W (OXAIDFIELD INTEGER PRIMARY KEY, Name VARCHAR(40))",
            "INSERT INTO W (Name) VALUES ('one'),('two'),('three')"});
    OXADatabaseManager& manager = Connected();
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, manager.OpenDatabase("W", table, 0, false));
    myRecorder.Clear();
    for (const char* key : {"1 OR 1=1", "1; DELETE FROM W", "", "1.5"}) {
        EXPECT_EQ(kWrongType, table->DeleteRecordByID(const_cast<char*>(key), std::strlen(key), kOXABufferTypeText))
            << key;
    }
    EXPECT_TRUE(myRecorder.myStatements.empty());
    EXPECT_EQ(3u, table->GetRecordCount());

    const char* two = " 2 ";
    EXPECT_EQ(0u, table->DeleteRecordByID(const_cast<char*>(two), 3, kOXABufferTypeText));
    EXPECT_EQ("DELETE FROM W WHERE OXAIDFIELD=2", myRecorder.Last());
    OXAUInt32 nine = 9;
    EXPECT_EQ(kNotFound, table->DeleteRecordByID(&nine, sizeof nine, kOXABufferTypeUnsigned));
    EXPECT_EQ(2u, table->GetRecordCount());

    // An update names its row by the identifier field's value.
    ASSERT_EQ(0u, table->ExecuteSearch("Name='three'"));
    ASSERT_EQ(0u, table->MoveFirstRecord());
    ASSERT_EQ(0u, table->SetTextFieldValue("Name", "drei"));
    EXPECT_EQ(0u, table->UpdateRecord());
    EXPECT_EQ("UPDATE W SET Name='drei' WHERE OXAIDFIELD=3", myRecorder.Last());
    EXPECT_EQ(0u, table->DeleteAllRecords());
    EXPECT_EQ(0u, table->DeleteAllRecords()); // an empty table is no failure
    EXPECT_EQ(0u, table->GetRecordCount());
}

TEST_F(OXADatabaseTest, FailuresWriteTheirODBCLines)
{
    RunSQL({"CREATE TABLE L (OXAIDFIELD INTEGER PRIMARY KEY, Secret VARCHAR(40))",
            "CREATE UNIQUE INDEX lsecret ON L (Secret)"});
    OXADatabaseManager& manager = Connected();
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, manager.OpenDatabase("L", table, 0, false));
    ASSERT_EQ(0u, table->SetTextFieldValue("Secret", "hunter2"));
    ASSERT_EQ(0u, table->AddNewRecord());
    EXPECT_EQ(OXA_FCC("MODr"), table->AddNewRecord());
    OXAUInt32 seven = 7;
    EXPECT_EQ(kNotFound, table->DeleteRecordByID(&seven, sizeof seven, kOXABufferTypeUnsigned));
    const std::vector<std::string> log = LogMessages();
    ASSERT_EQ(3u, log.size()) << LogText();
    EXPECT_EQ("ODBC: (-1) SQLExecDirect failed.  Function: AddNewRecord  SQL: INSERT INTO L (Secret) VALUES (?)",
              log[0]);
    EXPECT_EQ("ODBC: (AddNewRecord) UNIQUE constraint failed: L.Secret (19)", log[1]);
    EXPECT_EQ("ODBC: (100) No match found.  Function: DeleteRecordByID  SQL: DELETE FROM L WHERE OXAIDFIELD=?",
              log[2]);
    EXPECT_EQ(std::string::npos, LogText().find("hunter2"));

    // Connections that cannot be made.
    OXADatabaseManager& noFolder = NewManager();
    EXPECT_EQ(OXA_FCC("MOCF"), noFolder.Initialize(OXAString()));
    OXADatabaseManager& oddFolder = NewManager();
    EXPECT_EQ(OXA_FCC("MOCF"), oddFolder.Initialize(OXAString((DatabaseFolder() + ";Driver=x").c_str())));
    OXADatabaseManager& noDriver = NewManager("Driver=" + myRoot + "/none.so;");
    EXPECT_EQ(OXA_FCC("MOCF"), noDriver.Initialize(OXAString(DatabaseFolder().c_str())));
    const std::vector<std::string> more = LogMessages();
    ASSERT_EQ(6u, more.size()) << LogText();
    EXPECT_EQ("ODBC: Connection refused: the database folder is empty or holds \";\", \"=\", \"{\" or \"}\".", more[3]);
    EXPECT_EQ(more[3], more[4]);
    EXPECT_EQ("ODBC: Connection failed.", more[5]);
}

// A data source name with user and password: the road to a shared database
// server. The SQLite driver takes the file from the data source's entry and
// ignores the credentials, which never reach the log.
TEST_F(OXADatabaseTest, ADataSourceWithUserAndPasswordConnects)
{
    const std::string ini = myRoot + "/odbc.ini";
    {
        std::ofstream file(ini);
        file << "[ODBC Data Sources]\nOXATest = SQLite3\n\n[OXATest]\nDriver = " << DriverPath()
             << "\nDatabase = " << DatabaseFile() << "\n";
    }
    const char* previous = std::getenv("ODBCINI");
    const std::string saved = previous ? previous : "";
    setenv("ODBCINI", ini.c_str(), 1);
    {
        OXADatabaseManager manager(OXAString("OXATest"), OXAString("oxa"), OXAString("pa55word"));
        manager.SetLogFile(*myLog);
        manager.SetStatementObserver(&myRecorder);
        EXPECT_EQ(0u, manager.Initialize(OXAString()));
        EXPECT_EQ("OXATest", Text(manager.GetODBCDataSource()));
        OXADatabase* table = nullptr;
        ASSERT_EQ(0u, manager.OpenDatabase("Shared", table, 0, true));
        EXPECT_EQ(0u, table->AddNewRecord());
        EXPECT_EQ("INSERT INTO Shared DEFAULT VALUES", myRecorder.Last());
        EXPECT_EQ(1u, table->GetRecordCount());

        OXADatabaseManager wrong(OXAString("NoSuchSource"), OXAString("oxa"), OXAString("pa55word"));
        wrong.SetLogFile(*myLog);
        EXPECT_EQ(OXA_FCC("MOCF"), wrong.Initialize(OXAString()));
    }
    if (previous)
        setenv("ODBCINI", saved.c_str(), 1);
    else
        unsetenv("ODBCINI");
    OXATestODBCConnection check(ConnectionString());
    EXPECT_EQ((std::vector<std::string>{"1"}), check.Rows("SELECT OXAIDFIELD FROM Shared"));
    EXPECT_EQ(std::string::npos, LogText().find("pa55word"));
    EXPECT_NE(std::string::npos, LogText().find("ODBC: Connection failed."));
}

} // namespace
