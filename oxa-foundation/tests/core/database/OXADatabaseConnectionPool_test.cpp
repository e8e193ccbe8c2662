// Kept connections: reuse with what was learnt, the checks before reuse
// (a replaced file, a schema changed by others, a connection that cannot be
// made again), connections of another process, and searches that hand over
// one window of the result.
#include "OXADatabaseTestSupport.h"

#include "OXADatabaseConnectionPool.h"
#include "OXADatabaseFieldDescriptor.h"

#include <sys/wait.h>

namespace {

typedef OXADatabaseFieldDescriptor D;

constexpr OXAUInt32 kConnectionFailed = OXA_FCC("MOCF");

class OXADatabaseConnectionPoolTest : public OXADatabaseTest
{
protected:
    void TearDown() override
    {
        myManagers.clear();
        OXADatabaseConnectionPool::OfProcess().CloseAll();
        OXADatabaseTest::TearDown();
    }

    OXADatabaseConnectionPool& Pool() { return OXADatabaseConnectionPool::OfProcess(); }

    // A manager that keeps its connection, connected to the region's file.
    OXADatabaseManager& Kept()
    {
        OXADatabaseManager& manager = NewManager();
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

    std::vector<std::string> TableNames(OXADatabaseManager& manager_i)
    {
        std::vector<std::string> names;
        for (OXAUInt32 i = 0; i < manager_i.GetDatabaseCount(); ++i)
            names.push_back(Text(manager_i.GetDatabaseNameByIndex(i)));
        return names;
    }
};

TEST_F(OXADatabaseConnectionPoolTest, AKeptConnectionComesBackWithItsTablesAndShapes)
{
    OXADatabaseManager& first = Kept();
    OXADatabase* table = Open(first, "people");
    ASSERT_EQ(0u, table->AddField("Price", Kind(D::kFloatKind, 2)));
    first.CloseDatabase(table);
    const OXAUInt32 support = first.GetODBCSupportFlags();
    ASSERT_EQ(0u, first.ShutDown());
    EXPECT_EQ(1u, Pool().GetIdleCount());

    // Reading the first shape asked the column's size with a statement.
    OXADatabaseManager& second = Kept();
    EXPECT_EQ(0u, Pool().GetIdleCount());
    table = Open(second, "people");
    second.CloseDatabase(table);
    ASSERT_EQ(0u, second.ShutDown());
    myRecorder.Clear();

    // The third connection is the same one: no statement reads the shape.
    OXADatabaseManager& third = Kept();
    EXPECT_EQ(support, third.GetODBCSupportFlags());
    EXPECT_LT(0u, third.GetODBCTypeMap().GetElementCount());
    EXPECT_EQ(std::vector<std::string>{"people"}, TableNames(third));
    table = Open(third, "people");
    EXPECT_NE(0u, table->GetFieldInfo("price"));
    EXPECT_EQ(std::vector<std::string>{}, myRecorder.myStatements);
}

TEST_F(OXADatabaseConnectionPoolTest, ShapesFollowChangesMadeElsewhere)
{
    OXADatabaseManager& first = Kept();
    first.CloseDatabase(Open(first, "people"));
    ASSERT_EQ(0u, first.ShutDown());

    // Another connection (another child) adds a column and a table.
    RunSQL({"ALTER TABLE people ADD city varchar(40)", "CREATE TABLE towns (OXAIDFIELD INTEGER PRIMARY KEY)"});
    OXADatabaseManager& second = Kept();
    EXPECT_EQ((std::vector<std::string>{"people", "towns"}), TableNames(second));
    OXADatabase* table = Open(second, "people");
    EXPECT_EQ(Kind(D::kVarCharKind, 40), table->GetFieldInfo("city"));

    // This engine's own change is seen by the next request.
    ASSERT_EQ(0u, table->AddField("zip", Kind(D::kTextKind, 8)));
    second.CloseDatabase(table);
    ASSERT_EQ(0u, second.ShutDown());
    OXADatabaseManager& third = Kept();
    EXPECT_NE(0u, Open(third, "people")->GetFieldInfo("zip"));
}

TEST_F(OXADatabaseConnectionPoolTest, AReplacedDatabaseFileIsOpenedAnew)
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

TEST_F(OXADatabaseConnectionPoolTest, AConnectionThatCannotBeMadeAgainFailsAsAFirstOne)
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

TEST_F(OXADatabaseConnectionPoolTest, ManagersAtOnceUseConnectionsOfTheirOwn)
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

TEST_F(OXADatabaseConnectionPoolTest, AnotherProcessNeverUsesTheParentsConnection)
{
    OXADatabaseManager& first = Kept();
    ASSERT_EQ(0u, first.ShutDown());
    const std::string key = ConnectionString();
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
}

// Table W: 40 rows, k = id % 4 (ties), Name "n<id>", Other 7.
class OXADatabaseWindowTest : public OXADatabaseTest
{
protected:
    void SetUp() override
    {
        OXADatabaseTest::SetUp();
        std::vector<std::string> statements = {
            "CREATE TABLE W (OXAIDFIELD INTEGER NOT NULL CONSTRAINT W PRIMARY KEY, k INTEGER, Name varchar(20), "
            "Other INTEGER)"};
        // Inserted out of identifier order, as rows come after deletions.
        for (int n = 40; n >= 1; --n)
            statements.push_back("INSERT INTO W VALUES (" + std::to_string(n) + "," + std::to_string(n % 4) +
                                 ",'n" + std::to_string(n) + "',7)");
        RunSQL(statements);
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

TEST_F(OXADatabaseWindowTest, AWindowHoldsExactlyThoseRowsOfTheWholeResult)
{
    struct Case {
        const char* search;
        OXAUInt32 offset, limit;
        bool indexed;  // a secondary index on k
        bool windowed; // the database gives the window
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
            RunSQL({"CREATE INDEX IF NOT EXISTS Wk ON W(k)"});
        else
            RunSQL({"DROP INDEX IF EXISTS Wk"});
        OXADatabaseManager& manager = Connected();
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
        EXPECT_EQ(c.windowed, windowed) << c.search;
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
    OXADatabaseManager& manager = Connected();
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, manager.OpenDatabase("W", table, 0, false));
    table->SetSearchWindow(0, 1, {});
    manager.CloseDatabase(table);
    ASSERT_EQ(0u, manager.OpenDatabase("W", table, 0, false));
    ASSERT_EQ(0u, table->ExecuteSearch(""));
    EXPECT_FALSE(table->HoldsWindow());
    EXPECT_EQ(40u, Rows(table, 1000).size());
}

} // namespace
