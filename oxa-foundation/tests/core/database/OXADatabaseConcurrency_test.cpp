// Processes writing one database at once, as Apache children (of one server
// or of several) would: every write either lands or reports its failure.
#include "OXADatabaseTestSupport.h"

#include <sys/wait.h>

#include <cstring>

namespace {

// Each case starts with an empty table C and compares the statuses the engine returned with what
// the table then holds. The multi-process case forks children into WriteRows, holds them at one
// pipe until all exist, and collects their counts of stored rows through a second. The other cases
// stay in one process and set a manager against another manager, or against a raw ODBC connection
// that holds a transaction open. Managers come from OwnManager, so no two writers share a
// connection.
class OXADatabaseConcurrencyTest : public OXADatabaseBackendTest
{
protected:
    void SetUp() override
    {
        OXADatabaseBackendTest::SetUp();
        // The database fills OXAIDFIELD on both backends, so writers insert without agreeing on
        // identifiers.
        RunBackendSQL({OnPostgreSQL()
                           ? "CREATE TABLE C (OXAIDFIELD SERIAL PRIMARY KEY, Writer VARCHAR(20), Seq INTEGER)"
                           : "CREATE TABLE C (OXAIDFIELD INTEGER PRIMARY KEY, Writer VARCHAR(20), Seq INTEGER)"});
    }

    // A manager of its own (own log, no recorder) with the given driver part
    // (SQLite) or on the case's data source.
    std::unique_ptr<OXADatabaseManager> OwnManager(OXALogFile& log_i, const std::string& driverString_i)
    {
        auto manager = std::make_unique<OXADatabaseManager>(OXAString(myDataSource.c_str()), OXAString(),
                                                            OXAString());
        manager->SetLogFile(log_i);
        // On PostgreSQL driverString_i is ignored, so a timeout asked for through
        // ShortTimeoutDriver acts on SQLite only.
        if (!OnPostgreSQL())
            manager->SetODBCDriverSettings(OXAString(driverString_i.c_str()),
                                           OXAFolderSpecification(OXAString(ModulesFolder().c_str())));
        // EXPECT rather than ASSERT, because ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_EQ(0u, manager->Initialize(OXAString(DatabaseFolder().c_str())));
        return manager;
    }

    std::string ShortTimeoutDriver() const
    {
        // The short busy timeout makes a write that meets a lock fail soon instead of stalling the
        // test.
        return "Driver=" + DriverPath() + ";Setup=" + DriverPath() + ";Timeout=200;";
    }

    // In a child process: inserts count rows as the writer, counting after
    // every tenth; writes the number of rows that were stored to the pipe.
    void WriteRows(const std::string& writer_i, int count_i, int start_i, int report_i)
    {
        char go = 0;
        // Blocks until the parent writes. If the parent closes the pipe without writing, read
        // returns 0 and the child ends with 3; 4 means the table did not open, 5 that the report
        // failed, 1 that rows were refused.
        if (read(start_i, &go, 1) != 1)
            _exit(3);
        OXALogFile log(OXAString((myRoot + "/logs/" + writer_i).c_str()));
        // The inner block destroys the manager before the count is reported, since _exit runs no
        // destructors; the log is declared outside it because the manager uses it.
        int stored = 0;
        {
            std::unique_ptr<OXADatabaseManager> manager = OwnManager(log, std::string());
            OXADatabase* table = nullptr;
            if (manager->OpenDatabase("C", table, 0, false) != 0)
                _exit(4);
            for (int i = 0; i < count_i; ++i) {
                table->CreateBlankRecord();
                table->SetTextFieldValue("Writer", writer_i.c_str());
                table->SetIntegerFieldValue("Seq", i);
                // A refused insert is not retried, only left out of the count.
                if (table->AddNewRecord() == 0)
                    ++stored;
                // Mixes reads into the writes: with 300 rows it runs at i = 0, 10, up to 290,
                // thirty times. The statuses are ignored because only inserts are counted.
                if (i % 10 == 0) {
                    table->ExecuteSearch(("Writer='" + writer_i + "'").c_str());
                    table->MoveLastRecord();
                }
            }
        }
        if (write(report_i, &stored, sizeof stored) != sizeof stored)
            _exit(5);
        // _exit keeps the child from running the test framework's exit code and the fixture's
        // teardown, which belong to the parent.
        _exit(stored == count_i ? 0 : 1);
    }
};

// Two writers on SQLite's one file; four on a server database.
TEST_P(OXADatabaseConcurrencyTest, WritingProcessesLoseNoRow)
{
    constexpr int kRows = 300;
    const std::vector<const char*> writers = OnPostgreSQL()
                                                 ? std::vector<const char*>{"first", "second", "third", "fourth"}
                                                 : std::vector<const char*>{"first", "second"};
    const int kWriters = static_cast<int>(writers.size());
    int start[2], report[2];
    ASSERT_EQ(0, pipe(start));
    ASSERT_EQ(0, pipe(report));
    // Anything still buffered at fork would be copied into each child.
    myLog->Flush();
    std::vector<pid_t> children(writers.size());
    for (int c = 0; c < kWriters; ++c) {
        children[c] = fork();
        ASSERT_NE(-1, children[c]);
        if (children[c] == 0) {
            close(start[1]);
            close(report[0]);
            // WriteRows ends in _exit, so a child never goes on to fork children of its own.
            WriteRows(writers[c], kRows, start[0], report[1]);
        }
    }
    close(start[0]);
    // With the parent's write end closed, reading the reports meets end of file instead of hanging
    // when a child died without reporting.
    close(report[1]);
    // One byte for each writer, as each child reads exactly one.
    const std::string go(writers.size(), '\1');
    ASSERT_EQ(kWriters, write(start[1], go.data(), go.size())); // all start together
    close(start[1]);
    std::vector<int> stored(writers.size());
    for (int c = 0; c < kWriters; ++c) {
        int status = 0;
        ASSERT_EQ(children[c], waitpid(children[c], &status, 0));
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << writers[c];
    }
    const ssize_t reported = static_cast<ssize_t>(stored.size() * sizeof(int));
    // All children have exited, so one read gets every count. They arrive in order of finishing,
    // not in the order of writers, so only their sum is used.
    ASSERT_EQ(reported, read(report[0], stored.data(), static_cast<size_t>(reported)));
    close(report[0]);
    // What each writer was told was stored is in the database, and nothing more.
    OXATestODBCConnection check(BackendConnectionString());
    for (int c = 0; c < kWriters; ++c) {
        const std::vector<std::string> rows =
            check.Rows(std::string("SELECT COUNT(*) FROM C WHERE Writer='") + writers[c] + "'");
        EXPECT_EQ(std::to_string(kRows), rows.at(0)) << writers[c];
    }
    int total = 0;
    for (int count : stored)
        total += count;
    // 600 on SQLite, 1200 on PostgreSQL.
    EXPECT_EQ(kRows * kWriters, total);
}

TEST_P(OXADatabaseConcurrencyTest, AnOpenSearchResultDoesNotHoldOffOtherWriters)
{
    std::vector<std::string> rows;
    for (int i = 0; i < 20; ++i)
        rows.push_back("INSERT INTO C (Writer,Seq) VALUES ('reader'," + std::to_string(i) + ")");
    RunBackendSQL(rows);
    std::unique_ptr<OXADatabaseManager> reader = OwnManager(*myLog, ShortTimeoutDriver());
    OXADatabase* readTable = nullptr;
    ASSERT_EQ(0u, reader->OpenDatabase("C", readTable, 0, false));
    ASSERT_EQ(0u, readTable->ExecuteSearch("Writer='reader'"));
    ASSERT_EQ(0u, readTable->MoveNextRecord()); // a cursor open in the middle of its result

    std::unique_ptr<OXADatabaseManager> writer = OwnManager(*myLog, ShortTimeoutDriver());
    OXADatabase* writeTable = nullptr;
    ASSERT_EQ(0u, writer->OpenDatabase("C", writeTable, 0, false));
    ASSERT_EQ(0u, writeTable->SetTextFieldValue("Writer", "writer"));
    EXPECT_EQ(0u, writeTable->AddNewRecord()) << Text(writeTable->GetExtendedErrorInformation());
    // The search matches only 'reader' rows, so the new row stays out of it. The first move gave
    // Seq 0, and this one must go on to Seq 1 despite the write in between.
    EXPECT_EQ(0u, readTable->MoveNextRecord());
    EXPECT_EQ(1, readTable->GetIntegerFieldValue("Seq"));
}

OXA_ON_EACH_DATABASE(OXADatabaseConcurrencyTest);

// SQLite's one file is locked by a writer; a server database is not.
class OXADatabaseSQLiteConcurrencyTest : public OXADatabaseConcurrencyTest
{
};

TEST_P(OXADatabaseSQLiteConcurrencyTest, AWriterHeldBeyondTheBusyTimeoutReportsTheLock)
{
    OXATestODBCConnection blocker(ConnectionString());
    // Must come before the insert: with autocommit on, the insert would commit at once and leave
    // no lock to run into.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(blocker.GetConnection(), SQL_ATTR_AUTOCOMMIT,
                                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER)));
    ASSERT_TRUE(SQL_SUCCEEDED(blocker.Run("INSERT INTO C (Writer,Seq) VALUES ('blocker',0)")));

    std::unique_ptr<OXADatabaseManager> manager = OwnManager(*myLog, ShortTimeoutDriver());
    OXADatabase* table = nullptr;
    ASSERT_EQ(0u, manager->OpenDatabase("C", table, 0, false));
    // Reading goes on while another connection writes.
    ASSERT_EQ(0u, table->ExecuteSearch(""));
    // The blocker's row is not committed, so the table still reads as empty.
    EXPECT_EQ(OXA_FCC("MEOF"), table->MoveFirstRecord());
    ASSERT_EQ(0u, table->SetTextFieldValue("Writer", "engine"));
    EXPECT_EQ(OXA_FCC("MODr"), table->AddNewRecord());
    EXPECT_NE(std::string::npos, Text(table->GetExtendedErrorInformation()).find("locked"))
        << Text(table->GetExtendedErrorInformation());
    EXPECT_NE(std::string::npos,
              LogText().find("ODBC: (-1) SQLExecDirect failed.  Function: AddNewRecord  SQL: INSERT INTO C "
                             "(Writer,Seq) VALUES (?,?)\n"))
        << LogText();

    // Once the other writer is done, the same write lands, once.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, blocker.GetConnection(), SQL_COMMIT)));
    // The record keeps its values after the failed add, so nothing is set again.
    EXPECT_EQ(0u, table->AddNewRecord());
    OXATestODBCConnection check(ConnectionString());
    // A single "engine" row shows that the refused attempt stored nothing.
    EXPECT_EQ((std::vector<std::string>{"blocker", "engine"}), check.Rows("SELECT Writer FROM C ORDER BY OXAIDFIELD"));
}

// Test cases of the base fixture are not inherited, so this runs only the lock test, and on SQLite
// alone.
INSTANTIATE_TEST_SUITE_P(Databases, OXADatabaseSQLiteConcurrencyTest, ::testing::Values(OXATestBackend::kSQLite),
                         OXATestBackendName);

} // namespace
