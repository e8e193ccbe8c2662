// A plain ODBC connection (outside the engine) for setting up and reading
// rows of a test database, by a driver connection string.
#ifndef OXATESTODBCCONNECTION_H
#define OXATESTODBCCONNECTION_H

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

// Opens one driver-manager connection for the object's lifetime and runs each SQL text on a
// statement handle of its own, freed before the call returns. Run hands the return code to the
// caller, while Rows reports a failed query as a test failure itself. Both share the connection
// handle, so a failed connect leaves them nothing to work on.
class OXATestODBCConnection
{
public:
    explicit OXATestODBCConnection(const std::string& connectionString_i)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &myEnvironment);
        // The ODBC version must be set before a connection handle can be allocated from the
        // environment.
        SQLSetEnvAttr(myEnvironment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, myEnvironment, &myConnection);
        SQLRETURN result =
            SQLDriverConnect(myConnection, nullptr, (SQLCHAR*)connectionString_i.c_str(), SQL_NTS, nullptr, 0,
                             nullptr, SQL_DRIVER_NOPROMPT);
        // EXPECT, not ASSERT: a constructor cannot do the plain return that ASSERT makes.
        EXPECT_TRUE(SQL_SUCCEEDED(result)) << connectionString_i;
    }
    ~OXATestODBCConnection()
    {
        // ODBC wants this order: disconnect, free the connection, then its environment.
        SQLDisconnect(myConnection);
        SQLFreeHandle(SQL_HANDLE_DBC, myConnection);
        SQLFreeHandle(SQL_HANDLE_ENV, myEnvironment);
    }
    // A copy would free the same handles twice.
    OXATestODBCConnection(const OXATestODBCConnection&) = delete;
    OXATestODBCConnection& operator=(const OXATestODBCConnection&) = delete;

    SQLRETURN Run(const std::string& sql_i)
    {
        SQLHSTMT statement;
        SQLAllocHandle(SQL_HANDLE_STMT, myConnection, &statement);
        // An UPDATE or DELETE that touches no row can give SQL_NO_DATA, which SQL_SUCCEEDED counts
        // as false.
        SQLRETURN result = SQLExecDirect(statement, (SQLCHAR*)sql_i.c_str(), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return result;
    }

    // Rows of a query, each column as text ("NULL" for NULL), joined by "|".
    std::vector<std::string> Rows(const std::string& sql_i)
    {
        std::vector<std::string> rows;
        SQLHSTMT statement;
        SQLAllocHandle(SQL_HANDLE_STMT, myConnection, &statement);
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(statement, (SQLCHAR*)sql_i.c_str(), SQL_NTS))) << sql_i;
        // Stays 0 after a failed query; the fetch then fails too and the result is empty.
        SQLSMALLINT columns = 0;
        SQLNumResultCols(statement, &columns);
        while (SQL_SUCCEEDED(SQLFetch(statement))) {
            std::string row;
            for (SQLSMALLINT c = 1; c <= columns; ++c) {
                char value[512];
                SQLLEN indicator = 0;
                SQLGetData(statement, c, SQL_C_CHAR, value, sizeof value, &indicator);
                if (c > 1)
                    row += "|";
                // For NULL only the indicator is set, so value must not be read; columns 7 and
                // NULL give "7|NULL".
                row += indicator == SQL_NULL_DATA ? std::string("NULL") : std::string(value);
            }
            rows.push_back(row);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return rows;
    }

    // The object keeps ownership: callers must not free the handle or use it after destruction.
    SQLHDBC GetConnection() const { return myConnection; }

private:
    SQLHENV myEnvironment = SQL_NULL_HENV;
    SQLHDBC myConnection = SQL_NULL_HDBC;
};

#endif
