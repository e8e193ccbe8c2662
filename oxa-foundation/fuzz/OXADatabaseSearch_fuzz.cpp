// The search language on any search text, run for real against a SQLite
// table of every column kind (through the system's ODBC driver, as the
// engine runs it). A search is either refused by the engine ('MIFt' a
// condition or value it cannot read, 'MNtF' an unknown field) or becomes a
// SELECT that the driver runs: SQL the driver refuses ('MODr') would mean
// the text escaped its quoting.
#include "OXAFuzzSupport.h"

#include "OXADatabase.h"
#include "OXADatabaseManager.h"
#include "OXAFolderSpecification.h"
#include "OXALogFile.h"

#include <sqlext.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr char kSystemSQLiteDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

void Run(SQLHDBC connection_i, const char* sql_i)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, connection_i, &statement);
    const SQLRETURN result = SQLExecDirect(statement, (SQLCHAR*)sql_i, SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    OXA_FUZZ_CHECK(SQL_SUCCEEDED(result));
}

// The table T (text F, integer G, bit B, big integer N, double D) with a few
// rows, made outside the engine; then a manager connected to its file.
struct Table
{
    Table()
    {
        const std::filesystem::path folder = OXAFuzzTemporaryFolder();
        const std::filesystem::path modules = folder / "OXA-Files" / "Modules";
        const std::filesystem::path databases = folder / "region" / "DB";
        std::filesystem::create_directories(modules);
        std::filesystem::create_directories(databases);
        std::filesystem::create_symlink(kSystemSQLiteDriver, modules / "libsqlite3odbc.dylib");

        const std::string driver = (modules / "libsqlite3odbc.dylib").string();
        const std::string connectionString =
            "Driver=" + driver + ";Setup=" + driver + ";DATABASE=" + (databases / "oxa_sqlite3.db").string() + ";";
        SQLHENV environment = SQL_NULL_HENV;
        SQLHDBC connection = SQL_NULL_HDBC;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
        SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
        OXA_FUZZ_CHECK(SQL_SUCCEEDED(SQLDriverConnect(connection, nullptr, (SQLCHAR*)connectionString.c_str(),
                                                      SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
        Run(connection, "CREATE TABLE T (OXAIDFIELD INTEGER PRIMARY KEY, F VARCHAR(40), G INTEGER, B BIT, "
                        "N BIGINT, D DOUBLE)");
        Run(connection, "INSERT INTO T (F,G,B,N,D) VALUES ('abc',1,1,10,1.5), ('a%',2,0,20,2.5), "
                        "('it''s',3,1,30,3.5)");
        SQLDisconnect(connection);
        SQLFreeHandle(SQL_HANDLE_DBC, connection);
        SQLFreeHandle(SQL_HANDLE_ENV, environment);

        log = std::make_unique<OXALogFile>(OXAString((folder / "OXA").c_str()));
        manager = std::make_unique<OXADatabaseManager>(OXAString(), OXAString(), OXAString());
        manager->SetLogFile(*log);
        manager->SetODBCDriverSettings(OXAString(), OXAFolderSpecification(modules.c_str()));
        OXA_FUZZ_CHECK(manager->Initialize((databases.string() + "/").c_str()) == 0);
        OXA_FUZZ_CHECK(manager->OpenDatabase("T", table, 0, false) == 0 && table);
    }

    std::unique_ptr<OXALogFile> log;
    std::unique_ptr<OXADatabaseManager> manager;
    OXADatabase* table = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data_i, std::size_t size_i)
{
    static Table table;
    const OXAString search = OXAFuzzBytes(data_i, size_i);
    const OXAUInt32 status = table.table->ExecuteSearch(search);
    OXA_FUZZ_CHECK(status == 0 || status == OXA_FCC("MIFt") || status == OXA_FCC("MNtF"));
    if (status == 0) {
        // Every text value is one quoted literal.
        const OXAString condition = table.table->GetSearchCondition();
        OXAUInt32 quotes = 0;
        for (OXAUInt32 i = 0; i < condition.GetLength(); ++i)
            quotes += condition[i] == '\'';
        OXA_FUZZ_CHECK(quotes % 2 == 0);
    }
    return 0;
}
