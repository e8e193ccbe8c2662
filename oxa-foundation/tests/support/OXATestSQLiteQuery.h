// Reading and changing a region's SQLite file straight from a test, beside
// what the engine says about it. Header only: the test links sqlite3 itself.
#ifndef OXATESTSQLITEQUERY_H
#define OXATESTSQLITEQUERY_H

#include <sqlite3.h>

#include <string>
#include <vector>

// The rows the query gives, each row's columns joined by "|" (NULL as
// "NULL"); a file that does not open or a failed query gives one row
// "error: ...".
inline std::vector<std::string> OXATestSQLiteQuery(const std::string& file_i, const std::string& sql_i)
{
    std::vector<std::string> rows;
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(file_i.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(database);
        return {"error: no database file"};
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql_i.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        rows = {std::string("error: ") + sqlite3_errmsg(database)};
    } else {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const unsigned char* text = sqlite3_column_text(statement, column);
                row += (column ? "|" : "") + (text ? std::string(reinterpret_cast<const char*>(text)) : "NULL");
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return rows;
}

// Runs the statements on the file; false when it does not open or one fails.
inline bool OXATestSQLiteExecute(const std::string& file_i, const std::string& sql_i)
{
    sqlite3* database = nullptr;
    const bool done = sqlite3_open(file_i.c_str(), &database) == SQLITE_OK &&
                      sqlite3_exec(database, sql_i.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(database);
    return done;
}

#endif
