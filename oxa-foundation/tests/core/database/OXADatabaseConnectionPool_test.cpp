// Kept connections: reuse with what was learnt, the checks before reuse
// (a replaced file, a schema changed by others, a connection that cannot be
// made again or that broke), connections of another process, writes through
// the statements a kept connection prepared, and searches that hand over one
// window of the result.
#include "OXADatabaseTestSupport.h"

#include "OXADatabaseBufferTypes.h"
#include "OXADatabaseConnectionPool.h"
#include "OXADatabaseFieldDescriptor.h"

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

typedef OXADatabaseFieldDescriptor D;

constexpr OXAUInt32 kConnectionFailed = OXA_FCC("MOCF");

class OXADatabaseConnectionPoolTest : public OXADatabaseBackendTest
{
protected:
    void TearDown() override
    {
        myManagers.clear();
        OXADatabaseConnectionPool::OfProcess().CloseAll();
        OXADatabaseBackendTest::TearDown();
    }

    OXADatabaseConnectionPool& Pool() { return OXADatabaseConnectionPool::OfProcess(); }

    // A manager that keeps its connection, connected to the backend's
    // database.
    OXADatabaseManager& Kept()
    {
        OXADatabaseManager& manager = NewBackendManager();
        manager.SetKeepsConnection(true);
        EXPECT_EQ(0u, manager.Initialize(OXAString(DatabaseFolder().c_str())));
        return manager;
    }

    OXADatabase* Open(OXADatabaseManager& manager_i, const char* name_i)
    {
        OXADatabase* table = nullptr;
        EXPECT_EQ(0u, manager_i.OpenDatabase(name_i, table, 0, true)) << name_i;
        return table;
    }
};

TEST_P(OXADatabaseConnectionPoolTest, AKeptConnectionComesBackWithItsTablesAndShapes)
{
    OXADatabaseManager& first = Kept();
    OXADatabase* table = Open(first, "people");
    ASSERT_EQ(0u, table->AddField("Price", Kind(D::kFloatKind, 2)));
    first.CloseDatabase(table);
    const OXAUInt32 support = first.GetODBCSupportFlags();
    ASSERT_EQ(0u, first.ShutDown());
    EXPECT_EQ(1u, Pool().GetIdleCount());
    const std::string serverProcess = OnPostgreSQL() ? ServerProcesses() : std::string();

    // Reading the first shape asked the column's size with a statement.
    OXADatabaseManager& second = Kept();
    EXPECT_EQ(0u, Pool().GetIdleCount());
    table = Open(second, "people");
    second.CloseDatabase(table);
    ASSERT_EQ(0u, second.ShutDown());
    // Records written elsewhere leave the schema as it was.
    RunBackendSQL({"INSERT INTO people (price) VALUES (1.5)"});
    myRecorder.Clear();

    // The third connection is the same one, and no statement reads the
    // shape: the schema stamp shows it unchanged.
    OXADatabaseManager& third = Kept();
    EXPECT_EQ(support, third.GetODBCSupportFlags());
    EXPECT_LT(0u, third.GetODBCTypeMap().GetElementCount());
    EXPECT_EQ(std::vector<std::string>{"people"}, TableNames(third));
    table = Open(third, "people");
    EXPECT_NE(0u, table->GetFieldInfo("price"));
    EXPECT_EQ(2u, OXADatabaseFieldDescriptor::GetLength(table->GetFieldInfo("price")));
    if (OnPostgreSQL()) {
        EXPECT_EQ(serverProcess, ServerProcesses());
    }
    EXPECT_EQ(std::vector<std::string>{}, myRecorder.myStatements);
}

TEST_P(OXADatabaseConnectionPoolTest, ShapesFollowChangesMadeElsewhere)
{
    OXADatabaseManager& first = Kept();
    first.CloseDatabase(Open(first, "people"));
    ASSERT_EQ(0u, first.ShutDown());

    // Another connection (another child, another server) adds a column and
    // a table.
    RunBackendSQL({"ALTER TABLE people ADD city varchar(40)",
                   Expected("CREATE TABLE towns (OXAIDFIELD INTEGER PRIMARY KEY)",
                            "CREATE TABLE towns (OXAIDFIELD SERIAL PRIMARY KEY)")});
    OXADatabaseManager& second = Kept();
    EXPECT_EQ((std::vector<std::string>{"people", "towns"}), TableNames(second));
    OXADatabase* table = Open(second, "people");
    EXPECT_EQ(Kind(D::kVarCharKind, 40), table->GetFieldInfo("city"));
    second.CloseDatabase(table);
    ASSERT_EQ(0u, second.ShutDown());

    // Each further change is seen by the next request as a new connection
    // sees it: the field's description changes with it.
    struct Change {
        const char* sqlite; // null: PostgreSQL's own
        const char* postgresql;
        const char* field;
    };
    const Change kChanges[] = {
        {"ALTER TABLE people ADD price DOUBLE(2)", "ALTER TABLE people ADD price float8", "price"},
        {nullptr, "COMMENT ON COLUMN people.price IS 'OXA(3)'", "price"},
        {"CREATE UNIQUE INDEX peoplecity ON people (city)", nullptr, "city"},
        {"DROP INDEX peoplecity", nullptr, "city"},
        {"ALTER TABLE people RENAME COLUMN city TO town", nullptr, "town"},
        {"ALTER TABLE people DROP COLUMN town", nullptr, "town"},
    };
    for (const Change& change : kChanges) {
        if (!change.sqlite && !OnPostgreSQL())
            continue;
        const std::string sql = Expected(change.sqlite ? change.sqlite : "", change.postgresql);
        OXADatabaseManager& before = Kept();
        table = Open(before, "people");
        const OXAUInt32 was = table->GetFieldInfo(change.field);
        before.CloseDatabase(table);
        ASSERT_EQ(0u, before.ShutDown());
        RunBackendSQL({sql});
        OXADatabaseManager& fresh = Manager();
        table = Open(fresh, "people");
        const OXAUInt32 now = table->GetFieldInfo(change.field);
        fresh.CloseDatabase(table);
        ASSERT_EQ(0u, fresh.ShutDown());
        EXPECT_NE(was, now) << sql;
        OXADatabaseManager& after = Kept();
        table = Open(after, "people");
        EXPECT_EQ(now, table->GetFieldInfo(change.field)) << sql;
        after.CloseDatabase(table);
        ASSERT_EQ(0u, after.ShutDown());
    }

    // This engine's own change is seen by the next request.
    OXADatabaseManager& changing = Kept();
    table = Open(changing, "people");
    ASSERT_EQ(0u, table->AddField("zip", Kind(D::kTextKind, 8)));
    changing.CloseDatabase(table);
    ASSERT_EQ(0u, changing.ShutDown());
    OXADatabaseManager& third = Kept();
    EXPECT_NE(0u, Open(third, "people")->GetFieldInfo("zip"));
}

// A table another server made while this one was making it may still be
// getting its fields: for the rest of the request each open reads them.
TEST_P(OXADatabaseConnectionPoolTest, ATableMadeElsewhereMeanwhileIsReadAnewAtEachOpen)
{
    OXADatabaseManager& manager = Kept();
    RunBackendSQL({Expected("CREATE TABLE racing (OXAIDFIELD INTEGER PRIMARY KEY)",
                            "CREATE TABLE racing (OXAIDFIELD SERIAL PRIMARY KEY)")});
    manager.CloseDatabase(Open(manager, "racing"));
    RunBackendSQL({"ALTER TABLE racing ADD late varchar(10)"});
    OXADatabase* table = Open(manager, "racing");
    EXPECT_EQ(Kind(D::kVarCharKind, 10), table->GetFieldInfo("late"));
    manager.CloseDatabase(table);
}

// The same for a table this connection made: another server that lost the
// making may be giving it its fields (and records) at this moment.
TEST_P(OXADatabaseConnectionPoolTest, ATableMadeHereIsReadAnewAtEachOpenOfTheRequest)
{
    OXADatabaseManager& manager = Kept();
    manager.CloseDatabase(Open(manager, "racing"));
    RunBackendSQL({"ALTER TABLE racing ADD late varchar(10)"});
    OXADatabase* table = Open(manager, "racing");
    EXPECT_EQ(Kind(D::kVarCharKind, 10), table->GetFieldInfo("late"));
    EXPECT_EQ(OXA_FCC("MUnq"), table->AddField("late", Kind(D::kTextKind, 10)));
    manager.CloseDatabase(table);
}

// A shape known from an earlier request may be older than the table by the
// time the request changes it: another server may have added the field and
// records meanwhile. Adding that field answers that it exists (not that the
// table holds records), and the next open of the request reads it.
TEST_P(OXADatabaseConnectionPoolTest, AFieldAddedElsewhereDuringTheRequestIsFoundByTheNextOpen)
{
    OXADatabaseManager& first = Kept();
    first.CloseDatabase(Open(first, "people"));
    ASSERT_EQ(0u, first.ShutDown());
    OXADatabaseManager& second = Kept();
    OXADatabase* table = Open(second, "people");
    EXPECT_EQ(0u, table->GetFieldInfo("late"));
    second.CloseDatabase(table);
    RunBackendSQL({"ALTER TABLE people ADD late varchar(10)", "INSERT INTO people (late) VALUES ('x')"});
    table = Open(second, "people");
    EXPECT_EQ(OXA_FCC("MUnq"), table->AddField("late", Kind(D::kTextKind, 10)));
    EXPECT_EQ(OXA_FCC("MIRq"), table->AddField("early", Kind(D::kTextKind, 10)));
    second.CloseDatabase(table);
    table = Open(second, "people");
    EXPECT_EQ(Kind(D::kVarCharKind, 10), table->GetFieldInfo("late"));
    second.CloseDatabase(table);
}

// SQLite's own: the region's file and folder.
class OXADatabaseSQLiteConnectionPoolTest : public OXADatabaseConnectionPoolTest
{
};

TEST_P(OXADatabaseSQLiteConnectionPoolTest, AReplacedDatabaseFileIsOpenedAnew)
{
    OXADatabaseManager& first = Kept();
    first.CloseDatabase(Open(first, "old_table"));
    ASSERT_EQ(0u, first.ShutDown());

    // A restored backup put in place of the file.
    const std::string other = myRoot + "/other.db";
    {
        OXATestODBCConnection setup("Driver=" + DriverPath() + ";DATABASE=" + other + ";");
        ASSERT_TRUE(SQL_SUCCEEDED(setup.Run("CREATE TABLE restored (OXAIDFIELD INTEGER PRIMARY KEY, Name TEXT)")));
        ASSERT_TRUE(SQL_SUCCEEDED(setup.Run("INSERT INTO restored (Name) VALUES ('back')")));
    }
    std::filesystem::rename(other, DatabaseFile());

    OXADatabaseManager& second = Kept();
    EXPECT_EQ(std::vector<std::string>{"restored"}, TableNames(second));
    OXADatabase* table = Open(second, "restored");
    ASSERT_EQ(0u, table->ExecuteSearch(""));
    ASSERT_EQ(0u, table->MoveFirstRecord());
    EXPECT_EQ("back", Text(table->GetLongTextFieldValue("Name")));
}

TEST_P(OXADatabaseSQLiteConnectionPoolTest, AConnectionThatCannotBeMadeAgainFailsAsAFirstOne)
{
    OXADatabaseManager& first = Kept();
    ASSERT_EQ(0u, first.ShutDown());
    ASSERT_EQ(1u, Pool().GetIdleCount());

    // The region's folder is gone and a file stands in its place.
    std::filesystem::remove_all(DatabaseFolder());
    std::ofstream(myRoot + "/region/DB") << "not a folder";
    OXADatabaseManager& second = NewManager();
    second.SetKeepsConnection(true);
    EXPECT_EQ(kConnectionFailed, second.Initialize(OXAString(DatabaseFolder().c_str())));
    EXPECT_NE(std::string::npos, LogText().find("ODBC: Connection failed.\n"));
    EXPECT_EQ(0u, Pool().GetIdleCount());

    std::filesystem::remove(myRoot + "/region/DB");
    std::filesystem::create_directories(DatabaseFolder());
    OXADatabaseManager& third = Kept();
    EXPECT_TRUE(third.IsConnected());
}

TEST_P(OXADatabaseConnectionPoolTest, ManagersAtOnceUseConnectionsOfTheirOwn)
{
    OXADatabaseManager& first = Kept();
    ASSERT_EQ(0u, first.ShutDown());
    OXADatabaseManager& second = Kept();
    OXADatabaseManager& third = Kept();
    OXADatabase* left = Open(second, "people");
    OXADatabase* right = Open(third, "people");
    ASSERT_NE(nullptr, left);
    ASSERT_NE(nullptr, right);
    ASSERT_EQ(0u, second.ShutDown());
    ASSERT_EQ(0u, third.ShutDown());
    EXPECT_EQ(1u, Pool().GetIdleCount());
}

TEST_P(OXADatabaseConnectionPoolTest, AnotherProcessNeverUsesTheParentsConnection)
{
    OXADatabaseManager& first = Kept();
    ASSERT_EQ(0u, first.ShutDown());
    // The pool's key: the driver string, or the data source, user and
    // password.
    const std::string key = OnPostgreSQL() ? myDataSource + std::string(3, '\0') : ConnectionString();
    const std::string serverProcess = OnPostgreSQL() ? ServerProcesses() : std::string();
    const pid_t child = fork();
    ASSERT_LE(0, child);
    if (child == 0) {
        // The forked child finds nothing to use and closes nothing.
        const bool none = !Pool().Take(key) && Pool().GetIdleCount() == 0;
        Pool().CloseAll();
        _exit(none ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent's connection is still there and works.
    EXPECT_EQ(1u, Pool().GetIdleCount());
    OXADatabaseManager& second = Kept();
    EXPECT_NE(nullptr, Open(second, "people"));
    // The server's session was not ended by the child: no new connection.
    if (OnPostgreSQL()) {
        EXPECT_EQ(serverProcess, ServerProcesses());
    }
}

TEST_P(OXADatabaseConnectionPoolTest, AConnectionADriverReportedBrokenIsNotKept)
{
    OXADatabaseManager& first = Kept();
    first.GetSchemaKnowledge()->MarkBroken();
    ASSERT_EQ(0u, first.ShutDown());
    EXPECT_EQ(0u, Pool().GetIdleCount());
    OXADatabaseManager& second = Kept();
    EXPECT_NE(nullptr, Open(second, "people"));
    ASSERT_EQ(0u, second.ShutDown());
    EXPECT_EQ(1u, Pool().GetIdleCount());
}

OXA_ON_EACH_DATABASE(OXADatabaseConnectionPoolTest);
INSTANTIATE_TEST_SUITE_P(Databases, OXADatabaseSQLiteConnectionPoolTest, ::testing::Values(OXATestBackend::kSQLite),
                         OXATestBackendName);

// The same writes on a plain connection and, request after request, on a
// kept one whose prepared statements they reuse: the same rows, statuses,
// last errors and log lines.
class OXADatabasePreparedWriteTest : public OXADatabaseConnectionPoolTest
{
protected:
    struct Values {
        const char* title;
        int amount;
        double price;
        double cost;
        bool flag;
        const char* body;
        const char* big; // empty: NULL
    };

    // A table of every written kind; Amount 13 is refused by the database.
    std::string Definition(const std::string& name_i, bool textKey_i) const
    {
        if (OnPostgreSQL())
            return "CREATE TABLE " + name_i + " (OXAIDFIELD " +
                   (textKey_i ? "VARCHAR(10) PRIMARY KEY" : "SERIAL PRIMARY KEY") +
                   ", Title VARCHAR(20), Amount INTEGER CHECK (Amount <> 13), Price FLOAT8, Cost NUMERIC(10,2), "
                   "Flag BOOLEAN, Body TEXT, Big BIGINT)";
        return "CREATE TABLE " + name_i + " (OXAIDFIELD " +
               (textKey_i ? "VARCHAR(10) PRIMARY KEY" : "INTEGER PRIMARY KEY") +
               ", Title VARCHAR(20), Amount INTEGER CHECK (Amount <> 13), Price DOUBLE, Cost NUMERIC(10,2), "
               "Flag BIT, Body TEXT, Big BIGINT)";
    }

    static void Set(OXADatabase* table_i, const Values& values_i)
    {
        table_i->CreateBlankRecord();
        ASSERT_EQ(0u, table_i->SetTextFieldValue("Title", values_i.title));
        ASSERT_EQ(0u, table_i->SetIntegerFieldValue("Amount", values_i.amount));
        ASSERT_EQ(0u, table_i->SetFloatFieldValue("Price", values_i.price));
        ASSERT_EQ(0u, table_i->SetFloatFieldValue("Cost", values_i.cost));
        ASSERT_EQ(0u, table_i->SetBooleanFieldValue("Flag", values_i.flag));
        ASSERT_EQ(0u, table_i->SetLongTextFieldValue("Body", values_i.body));
        ASSERT_EQ(0u, table_i->SetNumberFieldValue("Big", *values_i.big ? OXANumber(75, 25, values_i.big)
                                                                        : OXANumber()));
    }

    static void SetKey(OXADatabase* table_i, bool textKey_i, int key_i)
    {
        if (textKey_i)
            ASSERT_EQ(0u, table_i->SetTextFieldValue(kOXADatabaseIDFieldName,
                                                     OXAString(("k'" + std::to_string(key_i)).c_str())));
        else
            ASSERT_EQ(0u, table_i->SetIntegerFieldValue(kOXADatabaseIDFieldName, key_i));
    }

    static OXAUInt32 DeleteByKey(OXADatabase* table_i, bool textKey_i, int key_i)
    {
        if (textKey_i) {
            std::string key = "k'" + std::to_string(key_i);
            return table_i->DeleteRecordByID(key.data(), static_cast<OXAUInt32>(key.size()), kOXABufferTypeText);
        }
        OXAUInt32 key = static_cast<OXAUInt32>(key_i);
        return table_i->DeleteRecordByID(&key, sizeof key, kOXABufferTypeUnsigned);
    }

    // Two requests of writes on the table; each write's status and last error.
    std::vector<std::string> Write(bool kept_i, const std::string& name_i, bool textKey_i)
    {
        // A UTF-8 database refuses a Latin-1 byte.
        const std::string e = OnPostgreSQL() ? "\xC3\xA9" : "\xE9";
        const std::string body = "body\t" + e, title = e + "t" + e;
        const Values kRows[] = {
            {"O'Brien", 42, 12.345, 12.5, true, body.c_str(), "12"},
            {"", -2147483647 - 1, NAN, -0.005, false, "", ""},
            {title.c_str(), 0, 1e300, NAN, true, "'';--", "-123456789012"},
            {"x", 7, 0.1, 1234567.891, false, "?", "0"},
        };
        std::vector<std::string> transcript;
        auto note = [&](OXADatabase* table_i, OXAUInt32 status_i) {
            transcript.push_back(
                WithOneName(std::to_string(status_i) + " " + Text(table_i->GetExtendedErrorInformation()), name_i));
        };
        for (int request = 0; request < 2; ++request) {
            OXADatabaseManager& manager = kept_i ? Kept() : Manager();
            OXADatabase* table = Open(manager, name_i.c_str());
            if (!table)
                return transcript;
            for (int row = request * 2; row < request * 2 + 2; ++row) {
                Set(table, kRows[row]);
                SetKey(table, textKey_i, row + 1);
                note(table, table->AddNewRecord());
            }
            // Row 1 again (the same statement), a refused one, updates and
            // deletes of rows that are there and that are not.
            Set(table, kRows[request]);
            SetKey(table, textKey_i, request + 5);
            note(table, table->AddNewRecord());
            Set(table, Values{"no", 13, 0, 0, false, "", ""});
            SetKey(table, textKey_i, request + 7);
            note(table, table->AddNewRecord());
            Set(table, kRows[3 - request]);
            SetKey(table, textKey_i, request + 1);
            note(table, table->UpdateRecord());
            SetKey(table, textKey_i, 99);
            note(table, table->UpdateRecord());
            note(table, DeleteByKey(table, textKey_i, request + 3));
            note(table, DeleteByKey(table, textKey_i, 98));
            manager.CloseDatabase(table);
            EXPECT_EQ(0u, manager.ShutDown());
        }
        return transcript;
    }

    std::vector<std::string> Rows(const std::string& name_i)
    {
        OXATestODBCConnection check(BackendConnectionString());
        std::vector<std::string> rows;
        for (const char* column : {"OXAIDFIELD", "Title", "Amount", "Price", "Cost", "Flag", "Body", "Big"})
            for (const std::string& value :
                 check.Rows(OnPostgreSQL() ? std::string("SELECT pg_typeof(") + column + ")||':'||quote_nullable(" +
                                                 column + ") FROM " + name_i + " ORDER BY OXAIDFIELD"
                                           : std::string("SELECT typeof(") + column + ")||':'||quote(" + column +
                                                 ") FROM " + name_i + " ORDER BY OXAIDFIELD"))
                rows.push_back(std::string(column) + " " + value);
        return rows;
    }

    // A text with the table's name put back to one name.
    static std::string WithOneName(std::string text_i, const std::string& name_i)
    {
        for (size_t at = text_i.find(name_i); at != std::string::npos; at = text_i.find(name_i, at + 1))
            text_i.replace(at, name_i.size(), "T");
        return text_i;
    }

    // The log's lines from the first one on, with the table's name put back
    // to one name.
    std::vector<std::string> LogLines(const std::string& name_i, size_t first_i)
    {
        std::vector<std::string> lines;
        const std::vector<std::string> messages = LogMessages();
        for (size_t i = first_i; i < messages.size(); ++i)
            lines.push_back(WithOneName(messages[i], name_i));
        return lines;
    }
};

TEST_P(OXADatabasePreparedWriteTest, KeptWritesReusePreparedStatementsAndWriteWhatLiteralsWrite)
{
    const std::string kInsertForm =
        "INSERT INTO kept (Title,Amount,Price,Cost,Flag,Body,Big) VALUES (?,?,?,?,?,?,?)";
    const std::string kUpdateForm =
        "UPDATE kept SET Title=?,Amount=?,Price=?,Cost=?,Flag=?,Body=?,Big=? WHERE OXAIDFIELD=?";
    // A text key is left to the database, and only SQLite lets a primary
    // key be NULL.
    for (bool textKey : OnPostgreSQL() ? std::vector<bool>{false} : std::vector<bool>{false, true}) {
        SCOPED_TRACE(textKey ? "text key" : "integer key");
        RunBackendSQL({"DROP TABLE IF EXISTS plain", "DROP TABLE IF EXISTS kept", Definition("plain", textKey),
                       Definition("kept", textKey)});
        // The engine leaves a unique identifier to the database: text keys
        // to update and delete come from elsewhere.
        for (int key = 1; textKey && key <= 6; ++key)
            for (const char* table : {"plain", "kept"})
                RunBackendSQL({std::string("INSERT INTO ") + table + " (OXAIDFIELD) VALUES ('k''" +
                               std::to_string(key) + "')"});
        const size_t plainStart = LogMessages().size();
        const std::vector<std::string> plain = Write(false, "plain", textKey);
        const size_t keptStart = LogMessages().size();
        myRecorder.Clear();
        const std::vector<std::string> kept = Write(true, "kept", textKey);
        EXPECT_EQ(plain, kept);
        std::vector<std::string> plainLog = LogLines("plain", plainStart);
        plainLog.resize(keptStart - plainStart);
        EXPECT_EQ(plainLog, LogLines("kept", keptStart));
        EXPECT_EQ(Rows("plain"), Rows("kept"));

        // Not both wrong alike: the refusal and the misses have their texts.
        ASSERT_EQ(16u, plain.size());
        EXPECT_EQ("0 ", plain[2]);
        EXPECT_EQ(0u, plain[3].find(std::to_string(OXA_FCC("MODr")) + " ")) << plain[3];
        EXPECT_NE(std::string::npos, plain[3].find(Expected("constraint failed", "violates check constraint")))
            << plain[3];
        EXPECT_EQ(std::to_string(OXA_FCC("MNtF")) + " No match found.", plain[5]);
        // PostgreSQL's serial number taken by the refused insert is not
        // given again: there is no record 4 to delete.
        const bool noRecord4 = OnPostgreSQL() && !textKey;
        EXPECT_EQ(noRecord4 ? std::to_string(OXA_FCC("MNtF")) + " No match found." : std::string("0 "),
                  plain[14].substr(0, noRecord4 ? std::string::npos : 2))
            << plain[14];
        EXPECT_EQ(textKey ? 80u : noRecord4 ? 40u : 32u, Rows("plain").size());
        const std::string refusal =
            std::string("ODBC: (-1) SQLExecDirect failed.  Function: AddNewRecord  SQL: INSERT INTO T ") +
            Expected("(Title,Amount,Price,Cost,Flag,Body,Big)", "(title,amount,price,cost,flag,body,big)") +
            " VALUES (?,?,?,?,?,?,NULL)";
        EXPECT_NE(plainLog.end(), std::find(plainLog.begin(), plainLog.end(), refusal))
            << refusal << "\n" << ::testing::PrintToString(plainLog);
        if (!textKey && !OnPostgreSQL()) {
            // The writes ran prepared, and the update's statement waits for
            // the next request (on SQLite, whose schema stamp tells that the
            // shapes they were made for still hold).
            EXPECT_NE(myRecorder.myStatements.end(),
                      std::find(myRecorder.myStatements.begin(), myRecorder.myStatements.end(), kInsertForm));
            OXADatabaseManager& next = Kept();
            ASSERT_NE(nullptr, next.GetSchemaKnowledge());
            EXPECT_NE(nullptr, next.GetSchemaKnowledge()->FindPrepared(kUpdateForm.c_str()));
            ASSERT_EQ(0u, next.ShutDown());
        }
    }
}

OXA_ON_EACH_DATABASE(OXADatabasePreparedWriteTest);

// Statements prepared on a kept SQLite connection.
class OXADatabaseSQLitePreparedWriteTest : public OXADatabasePreparedWriteTest
{
};

TEST_P(OXADatabaseSQLitePreparedWriteTest, AShapeChangedByTheEngineDropsWhatTheConnectionPrepared)
{
    RunSQL({Definition("kept", false)});
    OXADatabaseManager& first = Kept();
    OXADatabase* table = Open(first, "kept");
    Set(table, Values{"a", 1, 1, 1, true, "b", "1"});
    ASSERT_EQ(0u, table->AddNewRecord());
    EXPECT_EQ(1u, first.GetSchemaKnowledge()->GetPreparedCount());
    // Fields are added to an empty table only.
    ASSERT_EQ(0u, table->DeleteAllRecords());
    ASSERT_EQ(0u, table->AddField("Extra", Kind(D::kTextKind, 8)));
    EXPECT_EQ(0u, first.GetSchemaKnowledge()->GetPreparedCount());
    Set(table, Values{"c", 2, 2, 2, false, "d", "2"});
    ASSERT_EQ(0u, table->SetTextFieldValue("Extra", "new"));
    ASSERT_EQ(0u, table->AddNewRecord());
    first.CloseDatabase(table);
    ASSERT_EQ(0u, first.ShutDown());

    OXADatabaseManager& second = Kept();
    table = Open(second, "kept");
    Set(table, Values{"e", 3, 3, 3, true, "f", "3"});
    ASSERT_EQ(0u, table->SetTextFieldValue("Extra", "next"));
    ASSERT_EQ(0u, table->AddNewRecord());
    OXATestODBCConnection check(ConnectionString());
    EXPECT_EQ((std::vector<std::string>{"c|new", "e|next"}),
              check.Rows("SELECT Title, Extra FROM kept ORDER BY OXAIDFIELD"));
}

INSTANTIATE_TEST_SUITE_P(Databases, OXADatabaseSQLitePreparedWriteTest, ::testing::Values(OXATestBackend::kSQLite),
                         OXATestBackendName);

// Table W: 40 rows, k = id % 4 (ties), Name "n<id>", Other 7.
class OXADatabaseWindowTest : public OXADatabaseConnectionPoolTest
{
protected:
    void SetUp() override
    {
        OXADatabaseConnectionPoolTest::SetUp();
        std::vector<std::string> statements = {
            Expected("CREATE TABLE W (OXAIDFIELD INTEGER NOT NULL CONSTRAINT W PRIMARY KEY, k INTEGER, "
                     "Name varchar(20), Other INTEGER)",
                     "CREATE TABLE W (OXAIDFIELD SERIAL PRIMARY KEY, k INTEGER, Name varchar(20), Other INTEGER)")};
        // Inserted out of identifier order, as rows come after deletions.
        for (int n = 40; n >= 1; --n)
            statements.push_back("INSERT INTO W VALUES (" + std::to_string(n) + "," + std::to_string(n % 4) +
                                 ",'n" + std::to_string(n) + "',7)");
        RunBackendSQL(statements);
    }

    // The identifiers and names of the rows from the first on.
    static std::vector<std::string> Rows(OXADatabase* table_i, size_t count_i)
    {
        std::vector<std::string> rows;
        for (OXAUInt32 status = table_i->MoveFirstRecord(); status == 0 && rows.size() < count_i;
             status = table_i->MoveNextRecord())
            rows.push_back(std::to_string(table_i->GetIntegerFieldValue(kOXADatabaseIDFieldName)) + ":" +
                           Text(table_i->GetTextFieldValue("Name")));
        return rows;
    }
};

TEST_P(OXADatabaseWindowTest, AWindowHoldsExactlyThoseRowsOfTheWholeResult)
{
    struct Case {
        const char* search;
        OXAUInt32 offset, limit;
        bool indexed;  // a secondary index on k
        bool windowed; // SQLite gives the window (PostgreSQL's orders are all total)
    };
    const Case kCases[] = {
        {"ORDER BY k", 5, 10, false, true},
        {"k>'0' ORDER BY k desc", 3, 7, false, true},
        {"", 35, 10, false, true},
        {"ORDER BY k", 5, 10, true, false},            // ties and an index: the plan may differ
        {"ORDER BY k, OXAIDFIELD desc", 5, 10, true, true}, // a total order
        {"Name='n1*' ORDER BY k", 0, 3, false, true},
    };
    for (const Case& c : kCases) {
        if (c.indexed)
            RunBackendSQL({"CREATE INDEX IF NOT EXISTS Wk ON W(k)"});
        else
            RunBackendSQL({"DROP INDEX IF EXISTS Wk"});
        OXADatabaseManager& manager = Manager();
        OXADatabase* table = nullptr;
        ASSERT_EQ(0u, manager.OpenDatabase("W", table, 0, false));
        ASSERT_EQ(0u, table->ExecuteSearch(c.search)) << c.search;
        std::vector<std::string> whole = Rows(table, 1000);
        const OXAString statement = table->GetSearchStatement();
        const OXAUInt32 count = table->GetResultCount();
        whole.erase(whole.begin(), whole.begin() + std::min<size_t>(c.offset, whole.size()));
        whole.resize(std::min<size_t>(c.limit, whole.size()));

        table->SetSearchWindow(c.offset, c.limit, {"name"});
        ASSERT_EQ(0u, table->ExecuteSearch(c.search)) << c.search;
        const bool windowed = table->HoldsWindow();
        EXPECT_EQ(c.windowed || OnPostgreSQL(), windowed) << c.search;
        // The caller's moves: the first row, a jump by the offset, next rows.
        std::vector<std::string> read;
        OXAUInt32 status = table->MoveFirstRecord();
        if (status == 0)
            status = table->Jump(c.offset);
        for (; status == 0 && read.size() < c.limit; status = table->MoveNextRecord())
            read.push_back(std::to_string(table->GetIntegerFieldValue(kOXADatabaseIDFieldName)) + ":" +
                           Text(table->GetTextFieldValue("Name")));
        EXPECT_EQ(whole, read) << c.search;
        // Fields no one named are not read; counts and the stored search
        // are the whole search's.
        if (windowed && !read.empty()) {
            EXPECT_EQ(0, table->GetIntegerFieldValue("Other")) << c.search;
        }
        EXPECT_EQ(Text(statement), Text(table->GetSearchStatement())) << c.search;
        EXPECT_EQ(count, table->GetResultCount()) << c.search;
        manager.CloseDatabase(table);
        ASSERT_EQ(0u, manager.ShutDown());
    }

    // A window told to a table that closes before it searches is gone: the
    // next caller's search is whole.
    OXADatabaseManager& manager = Manager();
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, manager.OpenDatabase("W", table, 0, false));
    table->SetSearchWindow(0, 1, {});
    manager.CloseDatabase(table);
    ASSERT_EQ(0u, manager.OpenDatabase("W", table, 0, false));
    ASSERT_EQ(0u, table->ExecuteSearch(""));
    EXPECT_FALSE(table->HoldsWindow());
    EXPECT_EQ(40u, Rows(table, 1000).size());
}

OXA_ON_EACH_DATABASE(OXADatabaseWindowTest);

// Kept statements are SQLite's: the engine prepares on a kept connection only
// where SQLite's schema stamp shows the shapes still hold.
class OXADatabaseSQLiteWindowTest : public OXADatabaseWindowTest
{
};

// A kept connection's forward-only searches run through the statement it
// keeps prepared for the text: the rows are the plain connection's, the
// statement is kept only when its result was read to the end or is a
// window (read whole as it ran), one prepared
// before the engine changed the table's shape is not used again, and no
// statement is left holding the file's lock.
TEST_P(OXADatabaseSQLiteWindowTest, KeptSearchesReuseTheirStatementAndLeaveNoLock)
{
    RunSQL({"CREATE TABLE L (n INTEGER)", "CREATE TABLE E (OXAIDFIELD INTEGER PRIMARY KEY, Name varchar(20))"});
    struct Case {
        const char* search;
        bool window;   // offset 5, limit 10
        size_t read;   // rows the caller reads
        size_t rows;   // rows it gets
        bool kept;     // the statement waits for the next search
    };
    const Case kCases[] = {
        {"ORDER BY k", true, 10, 10, true},             // the window's last row, and the move past it
        {"ORDER BY k", true, 3, 3, true},               // a window, read whole as it ran, left in the middle
        {"k>'1' ORDER BY k desc", false, 1000, 20, true}, // a whole result read to its end
        {"ORDER BY k", false, 3, 3, false},             // left in the middle
    };
    auto search = [](OXADatabaseManager& manager_i, const Case& c_i) {
        OXADatabase* table = nullptr;
        EXPECT_EQ(0u, manager_i.OpenDatabase("W", table, OXADatabase::kOpenReadsForwardOnly, false));
        if (c_i.window)
            table->SetSearchWindow(5, 10, {"name"});
        EXPECT_EQ(0u, table->ExecuteSearch(c_i.search)) << c_i.search;
        std::vector<std::string> rows;
        OXAUInt32 status = table->MoveFirstRecord();
        if (status == 0 && c_i.window)
            status = table->Jump(5);
        for (; status == 0 && rows.size() < c_i.read; status = table->MoveNextRecord())
            rows.push_back(std::to_string(table->GetIntegerFieldValue(kOXADatabaseIDFieldName)) + ":" +
                           Text(table->GetTextFieldValue("Name")));
        manager_i.CloseDatabase(table);
        return rows;
    };
    OXATestODBCConnection writer(ConnectionString() + "Timeout=200;");
    for (const Case& c : kCases) {
        OXADatabaseManager& plain = Connected();
        const std::vector<std::string> expected = search(plain, c);
        ASSERT_EQ(0u, plain.ShutDown());
        ASSERT_EQ(c.rows, expected.size()) << c.search;
        for (int round = 0; round < 3; ++round) {
            OXADatabaseManager& manager = Kept();
            ASSERT_NE(nullptr, manager.GetSchemaKnowledge());
            EXPECT_EQ(round > 0 && c.kept ? 1u : 0u, manager.GetSchemaKnowledge()->GetPreparedCount())
                << c.search << " round " << round;
            EXPECT_EQ(expected, search(manager, c)) << c.search << " round " << round;
            ASSERT_EQ(0u, manager.ShutDown());
            EXPECT_TRUE(SQL_SUCCEEDED(writer.Run("INSERT INTO L VALUES (1)"))) << c.search << " round " << round;
        }
        Pool().CloseAll();
    }

    // A shape changed after the search ran: its statement goes.
    OXADatabaseManager& first = Kept();
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, first.OpenDatabase("E", table, OXADatabase::kOpenReadsForwardOnly, false));
    ASSERT_EQ(0u, table->ExecuteSearch(""));
    EXPECT_EQ(OXA_FCC("MEOF"), table->MoveFirstRecord());
    ASSERT_EQ(0u, table->AddField("Extra", Kind(D::kTextKind, 8)));
    ASSERT_EQ(0u, table->SetTextFieldValue("Name", "a"));
    ASSERT_EQ(0u, table->SetTextFieldValue("Extra", "b"));
    ASSERT_EQ(0u, table->AddNewRecord());
    first.CloseDatabase(table);
    ASSERT_EQ(0u, first.ShutDown());
    OXADatabaseManager& second = Kept();
    ASSERT_EQ(0u, second.OpenDatabase("E", table, OXADatabase::kOpenReadsForwardOnly, false));
    ASSERT_EQ(0u, table->ExecuteSearch(""));
    ASSERT_EQ(0u, table->MoveFirstRecord());
    EXPECT_EQ("b", Text(table->GetTextFieldValue("Extra")));
    second.CloseDatabase(table);
    ASSERT_EQ(0u, second.ShutDown());
    EXPECT_TRUE(SQL_SUCCEEDED(writer.Run("INSERT INTO L VALUES (2)")));
}

// Requests on a kept connection, each reading the schema stamp, a window of
// a listing, part of it, and the listing's count, leave the driver nothing to
// compile after the first: its trace shows no further statement compiled.
TEST_P(OXADatabaseSQLiteWindowTest, KeptStatementsAreCompiledOnce)
{
    const std::string trace = myRoot + "/driver-trace.log";
    const std::string driver =
        "Driver=" + DriverPath() + ";Setup=" + DriverPath() + ";StepAPI=1;Tracefile=" + trace + ";";
    auto compiled = [&trace] {
        std::ifstream file(trace);
        size_t count = 0;
        for (std::string line; std::getline(file, line);)
            count += line.find("sqlite3_prepare") != std::string::npos;
        return count;
    };
    size_t afterFirst = 0;
    for (int round = 0; round < 3; ++round) {
        OXADatabaseManager& manager = NewManager(driver);
        manager.SetKeepsConnection(true);
        ASSERT_EQ(0u, manager.Initialize(OXAString(DatabaseFolder().c_str())));
        OXADatabase* table = nullptr;
        ASSERT_EQ(0u, manager.OpenDatabase("W", table, OXADatabase::kOpenReadsForwardOnly, false));
        table->SetSearchWindow(5, 10, {"name"});
        ASSERT_EQ(0u, table->ExecuteSearch("k>'0' ORDER BY k"));
        EXPECT_EQ(30u, table->GetResultCount());
        ASSERT_EQ(0u, table->MoveFirstRecord());
        ASSERT_EQ(0u, table->Jump(5));
        ASSERT_EQ(0u, table->MoveNextRecord());
        EXPECT_EQ("n25", Text(table->GetTextFieldValue("Name")));
        manager.CloseDatabase(table);
        ASSERT_EQ(0u, manager.ShutDown());
        if (round == 0)
            afterFirst = compiled();
        else
            EXPECT_EQ(afterFirst, compiled()) << "round " << round;
    }
    EXPECT_GT(afterFirst, 0u);
}

// The fields that names found on one request's table serve the next
// requests' tables opened with the same kept shape, and a table whose field
// list changed since finds them anew.
TEST_P(OXADatabaseSQLiteWindowTest, FieldLookupsKeptWithTheShapeFollowTheFieldList)
{
    auto read = [](OXADatabase* table_i) {
        return Text(table_i->GetTextFieldValue("Name")) + " " + Text(table_i->GetTextFieldValue("NAME")) + " " +
               std::to_string(table_i->GetIntegerFieldValue("other")) + " " +
               std::to_string(table_i->GetIntegerFieldValue("k")) + " [" +
               Text(table_i->GetTextFieldValue("missing")) + "]";
    };
    for (int round = 0; round < 3; ++round) {
        OXADatabaseManager& manager = Kept();
        OXADatabase* table = Open(manager, "W");
        ASSERT_EQ(0u, table->ExecuteSearch("OXAIDFIELD='6'"));
        ASSERT_EQ(0u, table->MoveFirstRecord());
        EXPECT_EQ("n6 n6 7 2 []", read(table)) << "round " << round;
        if (round == 2) {
            // Every later field moves up a place.
            ASSERT_TRUE(table->RemoveField("k"));
            EXPECT_EQ("n6 n6 7 0 []", read(table));
        }
        manager.CloseDatabase(table);
        ASSERT_EQ(0u, manager.ShutDown());
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, OXADatabaseSQLiteWindowTest, ::testing::Values(OXATestBackend::kSQLite),
                         OXATestBackendName);

} // namespace
