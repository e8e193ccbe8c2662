// The database engine against plain sqlite3 on the same work: 10,000 records
// inserted one statement each (autocommit, as the engine writes), then
// searched and read back row by row. Each iteration times both and reports
// the engine's time, sqlite3's time and their ratio as counters, in wall
// time and in the thread's CPU time (which a loaded machine disturbs less;
// both contenders run on this thread, the driver included). The files
// live in /dev/shm when it exists, so that the disk's sync time does not
// hide the engine's own cost.
//
// The search also times a third contender, the floor: the statements the
// engine sends, run through the same driver manager and driver with the
// same connection options and cursor type, every column bound once and
// fetched row by row in plain C, with no engine around it. floor_ratio is
// floor/sqlite3, engine_floor engine/floor. narrow_ratio is the same floor
// selecting only the two columns read (what the driver costs when it has
// fewer columns to turn into text; the engine loads every field of a row).
//
// OXA_BENCH_ODBC_OPTIONS (e.g. "StepAPI=1;NoWCHAR=1;") replaces the
// driver options of both ODBC contenders, to measure the driver's options.
#include "OXADatabase.h"
#include "OXADatabaseManager.h"
#include "OXAFolderSpecification.h"
#include "OXALogFile.h"

#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

constexpr int kRecordCount = 10000;
constexpr char kSystemSQLiteDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
// The statements the engine's searches below become.
constexpr const char* kSearchSQL[] = {"SELECT * FROM T WHERE Amount >= 5000 ORDER BY Amount",
                                      "SELECT * FROM T WHERE Title LIKE 'title 1%'"};
constexpr const char* kNarrowSearchSQL[] = {"SELECT Title, Amount FROM T WHERE Amount >= 5000 ORDER BY Amount",
                                            "SELECT Title, Amount FROM T WHERE Title LIKE 'title 1%'"};
constexpr char kTableSQL[] = "CREATE TABLE T (OXAIDFIELD INTEGER PRIMARY KEY, Title VARCHAR(40), Amount INTEGER, "
                             "Price DOUBLE)";

typedef std::chrono::steady_clock Clock;

double Seconds(Clock::time_point start_i)
{
    return std::chrono::duration<double>(Clock::now() - start_i).count();
}

double CPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall and CPU time of the two contenders, summed over the iterations.
struct Times {
    double engine = 0, plain = 0, engineCPU = 0, plainCPU = 0;
};

template <class TWork>
void Time(TWork work_i, double& wall_io, double& cpu_io)
{
    const double cpuStart = CPUSeconds();
    const Clock::time_point start = Clock::now();
    work_i();
    wall_io += Seconds(start);
    cpu_io += CPUSeconds() - cpuStart;
}

// A temporary installation: Modules with the driver link, a region folder
// with two database files (one per contender) holding table T.
class Installation
{
public:
    Installation()
    {
        const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/oxa-database-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        myRoot = pattern;
        std::filesystem::create_directories(myRoot + "/Modules");
        std::filesystem::create_directories(myRoot + "/engine");
        std::filesystem::create_symlink(kSystemSQLiteDriver, myRoot + "/Modules/libsqlite3odbc.dylib");
        for (const std::string& file : {EngineFile(), PlainFile()}) {
            sqlite3* database = nullptr;
            if (sqlite3_open(file.c_str(), &database) != SQLITE_OK ||
                sqlite3_exec(database, kTableSQL, nullptr, nullptr, nullptr) != SQLITE_OK)
                std::abort();
            sqlite3_close(database);
        }
    }
    ~Installation()
    {
        std::error_code ignored;
        std::filesystem::remove_all(myRoot, ignored);
    }
    std::string EngineFolder() const { return myRoot + "/engine/"; }
    std::string EngineFile() const { return EngineFolder() + "oxa_sqlite3.db"; }
    std::string PlainFile() const { return myRoot + "/plain.db"; }
    std::string ModulesFolder() const { return myRoot + "/Modules"; }
    std::string LogName() const { return myRoot + "/OXA"; }
    std::string DriverPath() const { return ModulesFolder() + "/libsqlite3odbc.dylib"; }
    // The options set by OXA_BENCH_ODBC_OPTIONS; empty when it is not set.
    static std::string DriverOptions()
    {
        const char* options = std::getenv("OXA_BENCH_ODBC_OPTIONS");
        return options ? options : "";
    }

private:
    std::string myRoot;
};

// The engine's side: a manager on the region folder and table T open.
class Engine
{
public:
    explicit Engine(const Installation& installation_i, OXAUInt32 openMode_i = 0)
        : myLog(OXAString(installation_i.LogName().c_str())), myManager(OXAString(), OXAString(), OXAString())
    {
        myManager.SetLogFile(myLog);
        // The engine's own connection string unless the options are replaced.
        const std::string options = Installation::DriverOptions();
        const std::string driver =
            options.empty() ? std::string() : "Driver=" + installation_i.DriverPath() + ";" + options;
        myManager.SetODBCDriverSettings(OXAString(driver.c_str()),
                                        OXAFolderSpecification(OXAString(installation_i.ModulesFolder().c_str())));
        if (myManager.Initialize(OXAString(installation_i.EngineFolder().c_str())) != 0 ||
            myManager.OpenDatabase("T", myTable, openMode_i, false) != 0)
            std::abort();
    }

    void Insert()
    {
        for (int i = 0; i < kRecordCount; ++i) {
            myTable->CreateBlankRecord();
            myTable->SetTextFieldValue("Title", ("title " + std::to_string(i)).c_str());
            myTable->SetIntegerFieldValue("Amount", i);
            myTable->SetFloatFieldValue("Price", i + 0.25);
            if (myTable->AddNewRecord() != 0)
                std::abort();
        }
    }

    // Rows read by a range search and a pattern search.
    long Search()
    {
        long total = 0;
        for (const char* search : {"Amount>='5000' ORDER BY Amount", "Title='title 1*'"}) {
            if (myTable->ExecuteSearch(search) != 0)
                std::abort();
            for (OXAUInt32 status = myTable->MoveNextRecord(); status == 0; status = myTable->MoveNextRecord())
                total += myTable->GetIntegerFieldValue("Amount") + myTable->GetTextFieldValue("Title").GetLength();
        }
        return total;
    }

private:
    OXALogFile myLog;
    OXADatabaseManager myManager;
    OXADatabase* myTable = nullptr;
};

// The same work through sqlite3 directly, with prepared statements.
class Plain
{
public:
    explicit Plain(const Installation& installation_i)
    {
        if (sqlite3_open(installation_i.PlainFile().c_str(), &myDatabase) != SQLITE_OK)
            std::abort();
    }
    ~Plain() { sqlite3_close(myDatabase); }

    void Insert()
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(myDatabase, "INSERT INTO T (Title,Amount,Price) VALUES (?,?,?)", -1, &statement, nullptr);
        for (int i = 0; i < kRecordCount; ++i) {
            const std::string title = "title " + std::to_string(i);
            sqlite3_bind_text(statement, 1, title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(statement, 2, i);
            sqlite3_bind_double(statement, 3, i + 0.25);
            if (sqlite3_step(statement) != SQLITE_DONE)
                std::abort();
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
    }

    long Search()
    {
        long total = 0;
        for (const char* sql : kSearchSQL) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(myDatabase, sql, -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW)
                total += sqlite3_column_int(statement, 2) + sqlite3_column_bytes(statement, 1);
            sqlite3_finalize(statement);
        }
        return total;
    }

private:
    sqlite3* myDatabase = nullptr;
};

// The engine's statements through iODBC and the driver in plain C: one
// statement handle, its cursor type set once, columns bound once per
// search, read as the engine binds them (integer, characters, integer,
// double); narrow, only the two columns read.
class Floor
{
public:
    Floor(const Installation& installation_i, bool forwardOnly_i, bool narrow_i = false) : myNarrow(narrow_i)
    {
        std::string options = Installation::DriverOptions();
        if (options.empty())
            options = "StepAPI=1;";
        const std::string connection =
            "Driver=" + installation_i.DriverPath() + ";" + options + "DATABASE=" + installation_i.PlainFile() + ";";
        SQLCHAR completed[1024];
        SQLSMALLINT completedLength = 0;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &myEnvironment)) ||
            !SQL_SUCCEEDED(SQLSetEnvAttr(myEnvironment, SQL_ATTR_ODBC_VERSION,
                                         reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER)) ||
            !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, myEnvironment, &myConnection)) ||
            !SQL_SUCCEEDED(SQLDriverConnect(myConnection, nullptr,
                                            reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection.c_str())),
                                            SQL_NTS, completed, sizeof completed, &completedLength,
                                            SQL_DRIVER_NOPROMPT)) ||
            !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, myConnection, &myStatement)))
            std::abort();
        const SQLULEN cursor = forwardOnly_i ? SQL_CURSOR_FORWARD_ONLY : SQL_CURSOR_STATIC;
        SQLSetStmtAttr(myStatement, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursor), SQL_IS_UINTEGER);
    }
    ~Floor()
    {
        SQLFreeHandle(SQL_HANDLE_STMT, myStatement);
        SQLDisconnect(myConnection);
        SQLFreeHandle(SQL_HANDLE_DBC, myConnection);
        SQLFreeHandle(SQL_HANDLE_ENV, myEnvironment);
    }

    long Search()
    {
        long total = 0;
        SQLINTEGER identifier = 0, amount = 0;
        char title[41];
        double price = 0;
        SQLLEN indicators[4] = {0};
        for (size_t s = 0; s < std::size(kSearchSQL); ++s) {
            const char* sql = myNarrow ? kNarrowSearchSQL[s] : kSearchSQL[s];
            SQLFreeStmt(myStatement, SQL_CLOSE);
            if (!SQL_SUCCEEDED(SQLExecDirect(myStatement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS)))
                std::abort();
            if (myNarrow) {
                SQLBindCol(myStatement, 1, SQL_C_CHAR, title, sizeof title, &indicators[1]);
                SQLBindCol(myStatement, 2, SQL_C_SLONG, &amount, 0, &indicators[2]);
            } else {
                SQLBindCol(myStatement, 1, SQL_C_SLONG, &identifier, 0, &indicators[0]);
                SQLBindCol(myStatement, 2, SQL_C_CHAR, title, sizeof title, &indicators[1]);
                SQLBindCol(myStatement, 3, SQL_C_SLONG, &amount, 0, &indicators[2]);
                SQLBindCol(myStatement, 4, SQL_C_DOUBLE, &price, 0, &indicators[3]);
            }
            while (SQL_SUCCEEDED(SQLFetchScroll(myStatement, SQL_FETCH_NEXT, 1)))
                total += amount + indicators[1];
            SQLFreeStmt(myStatement, SQL_UNBIND);
        }
        SQLFreeStmt(myStatement, SQL_CLOSE);
        return total;
    }

private:
    bool myNarrow;
    SQLHENV myEnvironment = SQL_NULL_HENV;
    SQLHDBC myConnection = SQL_NULL_HDBC;
    SQLHSTMT myStatement = SQL_NULL_HSTMT;
};

void Report(benchmark::State& state_i, const Times& times_i)
{
    state_i.counters["engine_s"] = benchmark::Counter(times_i.engine, benchmark::Counter::kAvgIterations);
    state_i.counters["sqlite3_s"] = benchmark::Counter(times_i.plain, benchmark::Counter::kAvgIterations);
    state_i.counters["ratio"] = times_i.plain > 0 ? times_i.engine / times_i.plain : 0;
    state_i.counters["engine_cpu_s"] = benchmark::Counter(times_i.engineCPU, benchmark::Counter::kAvgIterations);
    state_i.counters["sqlite3_cpu_s"] = benchmark::Counter(times_i.plainCPU, benchmark::Counter::kAvgIterations);
    state_i.counters["cpu_ratio"] = times_i.plainCPU > 0 ? times_i.engineCPU / times_i.plainCPU : 0;
}

void BM_Insert10000Records(benchmark::State& state)
{
    Times times;
    for (auto _ : state) {
        state.PauseTiming();
        Installation installation;
        Engine engineSide(installation);
        Plain plainSide(installation);
        state.ResumeTiming();
        Time([&] { engineSide.Insert(); }, times.engine, times.engineCPU);
        Time([&] { plainSide.Insert(); }, times.plain, times.plainCPU);
    }
    Report(state, times);
}
BENCHMARK(BM_Insert10000Records)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Search10000Records(benchmark::State& state)
{
    Installation installation;
    // Argument 1: the table opened to be read front to back, as the search
    // tag opens it; 0: the driver's scrollable cursor.
    Engine engineSide(installation, state.range(0) ? OXADatabase::kOpenReadsForwardOnly : 0);
    Plain plainSide(installation);
    engineSide.Insert();
    plainSide.Insert();
    Floor floorSide(installation, state.range(0) != 0);
    Floor narrowSide(installation, state.range(0) != 0, true);
    Times times, floorTimes, narrowTimes;
    long engineTotal = 0, floorTotal = 0, narrowTotal = 0, plainTotal = 0;
    for (auto _ : state) {
        Time([&] { engineTotal = engineSide.Search(); }, times.engine, times.engineCPU);
        Time([&] { floorTotal = floorSide.Search(); }, floorTimes.engine, floorTimes.engineCPU);
        Time([&] { narrowTotal = narrowSide.Search(); }, narrowTimes.engine, narrowTimes.engineCPU);
        Time([&] { plainTotal = plainSide.Search(); }, times.plain, times.plainCPU);
    }
    // All read the same rows.
    if (engineTotal != plainTotal || floorTotal != plainTotal || narrowTotal != plainTotal)
        std::abort();
    Report(state, times);
    state.counters["floor_s"] = benchmark::Counter(floorTimes.engine, benchmark::Counter::kAvgIterations);
    state.counters["floor_ratio"] = times.plain > 0 ? floorTimes.engine / times.plain : 0;
    state.counters["floor_cpu_ratio"] = times.plainCPU > 0 ? floorTimes.engineCPU / times.plainCPU : 0;
    state.counters["engine_floor"] = floorTimes.engine > 0 ? times.engine / floorTimes.engine : 0;
    state.counters["engine_floor_cpu"] = floorTimes.engineCPU > 0 ? times.engineCPU / floorTimes.engineCPU : 0;
    state.counters["narrow_ratio"] = times.plain > 0 ? narrowTimes.engine / times.plain : 0;
    state.counters["narrow_cpu_ratio"] = times.plainCPU > 0 ? narrowTimes.engineCPU / times.plainCPU : 0;
}
BENCHMARK(BM_Search10000Records)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
