// Helpers shared by the database engine's tests: a temporary installation
// with the driver link in its Modules folder and a region database folder, a
// log to read back, a recorder of every SQL text, a plain ODBC connection to
// the same file for setting up and checking rows, and a connected manager;
// and the fixture of cases that run on each backend, SQLite and a PostgreSQL
// server of the test program's own.
#ifndef OXADATABASETESTSUPPORT_H
#define OXADATABASETESTSUPPORT_H

#include "OXADatabase.h"
#include "OXADatabaseManager.h"
#include "OXAFolderSpecification.h"
#include "OXALogFile.h"
#include "support/OXATestBackend.h"
#include "support/OXATestODBCConnection.h"
#include "OXAODBCStatementObserver.h"

#include <gtest/gtest.h>
#include <sqlext.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

constexpr char kSystemSQLiteDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// A field descriptor of a kind and a length.
inline OXAUInt32 Kind(OXAUInt8 kind_i, OXAUInt32 length_i = 0)
{
    return (static_cast<OXAUInt32>(kind_i) << 16) | length_i;
}

inline std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// The names of the manager's table list, in list order.
inline std::vector<std::string> TableNames(OXADatabaseManager& manager_i)
{
    std::vector<std::string> names;
    for (OXAUInt32 i = 0; i < manager_i.GetDatabaseCount(); ++i)
        names.push_back(Text(manager_i.GetDatabaseNameByIndex(i)));
    return names;
}

// Every field of the current row as text, by its kind.
inline std::string Row(OXADatabase* table_i)
{
    std::string row;
    for (const OXADatabaseField* field = table_i->GetFirstField(); field; field = field->GetNextField()) {
        const OXAString name = field->GetName();
        row += Text(name) + "=";
        switch (field->GetFieldClass()) {
        case OXADatabaseField::kBooleanFieldClass: row += table_i->GetBooleanFieldValue(name) ? "1" : "0"; break;
        case OXADatabaseField::kIntegerFieldClass: row += std::to_string(table_i->GetIntegerFieldValue(name)); break;
        case OXADatabaseField::kFloatFieldClass: {
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", table_i->GetFloatFieldValue(name));
            row += number;
            break;
        }
        case OXADatabaseField::kNumberFieldClass: {
            const OXANumber number = table_i->GetNumberFieldValue(name);
            row += number.IsNull() ? std::string("null") : Text(number.GetStringRepresentation());
            break;
        }
        case OXADatabaseField::kTextFieldClass: row += "'" + Text(table_i->GetTextFieldValue(name)) + "'"; break;
        case OXADatabaseField::kLongTextFieldClass:
            row += "'" + Text(table_i->GetLongTextFieldValue(name)) + "'";
            break;
        default: row += "?"; break;
        }
        row += " ";
    }
    return row;
}

// Every SQL text the engine ran, in order.
class OXATestStatementRecorder : public OXAODBCStatementObserver
{
public:
    void StatementExecuted(const OXAString& sql_i, SQLRETURN result_i) override
    {
        myStatements.push_back(Text(sql_i));
        myResults.push_back(result_i);
    }
    std::vector<std::string> myStatements;
    std::vector<SQLRETURN> myResults;
    std::string Last() const { return myStatements.empty() ? std::string() : myStatements.back(); }
    void Clear()
    {
        myStatements.clear();
        myResults.clear();
    }
};

// A temporary installation: <root>/OXA-Files/Modules with the driver link,
// <root>/region/DB/ for the region's SQLite file and <root>/logs/OXA.log.
class OXADatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "oxa-database-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        myRoot = pattern;
        std::filesystem::create_directories(ModulesFolder());
        std::filesystem::create_directories(DatabaseFolder());
        std::filesystem::create_directories(myRoot + "/logs");
        std::filesystem::create_symlink(kSystemSQLiteDriver, DriverPath());
        myLog = std::make_unique<OXALogFile>(OXAString((myRoot + "/logs/OXA").c_str()));
        myLog->SetEventFlags(OXALogFile::kAllEvents);
    }

    void TearDown() override
    {
        myManagers.clear();
        myLog.reset();
        std::error_code ignored;
        std::filesystem::remove_all(myRoot, ignored);
    }

    std::string ModulesFolder() const { return myRoot + "/OXA-Files/Modules"; }
    std::string DriverPath() const { return ModulesFolder() + "/libsqlite3odbc.dylib"; }
    std::string DatabaseFolder() const { return myRoot + "/region/DB/"; }
    std::string DatabaseFile() const { return DatabaseFolder() + "oxa_sqlite3.db"; }
    std::string ConnectionString() const
    {
        return "Driver=" + DriverPath() + ";Setup=" + DriverPath() + ";DATABASE=" + DatabaseFile() + ";";
    }

    // Runs SQL texts on a plain connection to the region's file (set-up
    // outside the engine); each must succeed.
    void RunSQL(const std::vector<std::string>& statements_i)
    {
        OXATestODBCConnection setup(ConnectionString());
        for (const std::string& sql : statements_i)
            ASSERT_TRUE(SQL_SUCCEEDED(setup.Run(sql))) << sql;
    }

    // A manager with the test's log, Modules folder and recorder; not yet
    // connected.
    OXADatabaseManager& NewManager(const std::string& driverString_i = std::string())
    {
        myManagers.push_back(std::make_unique<OXADatabaseManager>(OXAString(), OXAString(), OXAString()));
        OXADatabaseManager& manager = *myManagers.back();
        manager.SetLogFile(*myLog);
        manager.SetODBCDriverSettings(OXAString(driverString_i.c_str()),
                                      OXAFolderSpecification(OXAString(ModulesFolder().c_str())));
        manager.SetStatementObserver(&myRecorder);
        return manager;
    }

    // A manager connected to the region's file.
    OXADatabaseManager& Connected()
    {
        OXADatabaseManager& manager = NewManager();
        EXPECT_EQ(0u, manager.Initialize(OXAString(DatabaseFolder().c_str())));
        return manager;
    }

    // The messages of the log, without date, time and kind.
    std::vector<std::string> LogMessages() const
    {
        myLog->Flush();
        std::vector<std::string> messages;
        std::ifstream file(myRoot + "/logs/OXA.log");
        std::string line;
        while (std::getline(file, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            size_t tab = line.find('\t');
            for (int i = 0; i < 2 && tab != std::string::npos; ++i)
                tab = line.find('\t', tab + 1);
            messages.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
        }
        return messages;
    }

    std::string LogText() const
    {
        std::string text;
        for (const std::string& message : LogMessages())
            text += message + "\n";
        return text;
    }

    std::string myRoot;
    std::unique_ptr<OXALogFile> myLog;
    OXATestStatementRecorder myRecorder;
    std::vector<std::unique_ptr<OXADatabaseManager>> myManagers;
};

// A case on each backend: on PostgreSQL it has a database of its own on the
// program's server, named by a data source of the same name.
class OXADatabaseBackendTest : public OXADatabaseTest, public ::testing::WithParamInterface<OXATestBackend>
{
protected:
    void SetUp() override
    {
        OXADatabaseTest::SetUp();
        if (OnPostgreSQL())
            OXATestNewPostgreSQLDatabase(myDataSource);
    }

    bool OnPostgreSQL() const { return GetParam() == OXATestBackend::kPostgreSQL; }

    // A new manager of the backend, not yet connected.
    OXADatabaseManager& NewBackendManager()
    {
        if (!OnPostgreSQL())
            return NewManager();
        myManagers.push_back(
            std::make_unique<OXADatabaseManager>(OXAString(myDataSource.c_str()), OXAString(), OXAString()));
        OXADatabaseManager& manager = *myManagers.back();
        manager.SetLogFile(*myLog);
        manager.SetStatementObserver(&myRecorder);
        return manager;
    }

    // A new connected manager of the backend.
    OXADatabaseManager& Manager()
    {
        if (!OnPostgreSQL())
            return Connected();
        OXADatabaseManager& manager = NewBackendManager();
        EXPECT_EQ(0u, manager.Initialize(OXAString(DatabaseFolder().c_str()))) << LogText();
        return manager;
    }

    // The server processes that serve the case's database, one line each
    // (PostgreSQL).
    std::string ServerProcesses()
    {
        std::string error;
        return OXAPostgreSQLServer::Shared(error)->Query(
            "postgres", "SELECT pid FROM pg_stat_activity WHERE datname='" + myDataSource + "' ORDER BY pid");
    }

    // The connection string of a plain connection to the backend's database.
    std::string BackendConnectionString() const
    {
        return OnPostgreSQL() ? "DSN=" + myDataSource + ";" : ConnectionString();
    }

    // Runs SQL texts on a plain connection to the backend's database; each
    // must succeed.
    void RunBackendSQL(const std::vector<std::string>& statements_i)
    {
        OXATestODBCConnection setup(BackendConnectionString());
        for (const std::string& sql : statements_i)
            ASSERT_TRUE(SQL_SUCCEEDED(setup.Run(sql))) << sql;
    }

    // A text of Row() with its field names as the backend gives them back:
    // PostgreSQL's catalog has every name in lower case.
    std::string NamesAsGivenBack(std::string row_i) const
    {
        if (!OnPostgreSQL())
            return row_i;
        size_t start = 0;
        for (size_t at = 0; at < row_i.size(); ++at) {
            if (row_i[at] == ' ')
                start = at + 1;
            else if (row_i[at] == '=' && start != std::string::npos) {
                for (size_t i = start; i < at; ++i)
                    row_i[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(row_i[i])));
                start = std::string::npos;
            }
        }
        return row_i;
    }

    // The SQLite text, or the PostgreSQL one where it differs (non-null).
    const char* Expected(const char* sqlite_i, const char* postgresql_i) const
    {
        return OnPostgreSQL() && postgresql_i ? postgresql_i : sqlite_i;
    }

    std::string myDataSource;
};

#endif
