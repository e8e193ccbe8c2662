// What the database module's unit tests share beside the module test
// fixture: pages of <oxaModifyDatabase> tags, the error page's texts, and the
// region's SQLite file changed directly with sqlite3; or the
// same on a PostgreSQL database of the case's own (DatabaseModuleBackendTest).
#ifndef DATABASEMODULETESTSUPPORT_H
#define DATABASEMODULETESTSUPPORT_H

#include "OXAModuleTestFixture.h"
#include "OXATestBackend.h"
#include "OXATestODBCConnection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

// Attributes of a tag, in the order they stand in it.
typedef std::vector<std::pair<std::string, std::string>> TagAttributes;

// <oxaModifyDatabase a="..." b="...">
inline std::string ModifyTag(const TagAttributes& attributes_i)
{
    std::string tag = "<oxaModifyDatabase";
    for (const auto& attribute : attributes_i)
        tag += " " + attribute.first + "=\"" + attribute.second + "\"";
    return tag + ">";
}

class DatabaseModuleTest : public OXAModuleTest
{
protected:
    OXAModuleTestPage Run(const TagAttributes& attributes_i) { return myHost.RunPage(ModifyTag(attributes_i)); }
    // The tag's output, between brackets in its page; the tag is expected
    // to succeed.
    std::string Output(const TagAttributes& attributes_i) { return OXAModuleTest::Output(ModifyTag(attributes_i)); }
    // A page variable after the page, "(none)" when it was not set.
    static std::string Variable(const OXAModuleTestPage& page_i, const std::string& name_i)
    {
        const auto found = page_i.variables.find(name_i);
        return found == page_i.variables.end() ? "(none)" : found->second;
    }

    // Changes the region's SQLite file directly (for set-ups the tag cannot
    // make); true on success, and no failure of the test otherwise.
    bool Execute(const std::string& sql_i)
    {
        const std::string file = DatabaseFile();
        if (file.empty())
            return false;
        return OXATestSQLiteExecute(file, sql_i);
    }
    // The SQLite file of the region "/" (made by the first tag that used it).
    std::string DatabaseFile() { return myHost.RegionDatabase(); }
};

// A case on each database: on PostgreSQL the region's driver string names
// the case's data source, and Query and Execute go through ODBC.
class DatabaseModuleBackendTest : public DatabaseModuleTest, public ::testing::WithParamInterface<OXATestBackend>
{
protected:
    void SetUp() override
    {
        DatabaseModuleTest::SetUp();
        if (OnPostgreSQL()) {
            OXATestNewPostgreSQLDatabase(myDataSource);
            myHost.Core().SetODBCDriverString(OXAString(("DSN=" + myDataSource + ";").c_str()));
        }
    }

    bool OnPostgreSQL() const { return GetParam() == OXATestBackend::kPostgreSQL; }

    std::vector<std::string> Query(const std::string& sql_i)
    {
        if (!OnPostgreSQL())
            return DatabaseModuleTest::Query(sql_i);
        OXATestODBCConnection connection("DSN=" + myDataSource + ";");
        return connection.Rows(sql_i);
    }
    bool Execute(const std::string& sql_i)
    {
        if (!OnPostgreSQL())
            return DatabaseModuleTest::Execute(sql_i);
        OXATestODBCConnection connection("DSN=" + myDataSource + ";");
        return SQL_SUCCEEDED(connection.Run(sql_i));
    }

    // A name as the database gives it back: PostgreSQL folds it to lower case.
    std::string Folded(std::string name_i) const
    {
        if (OnPostgreSQL())
            for (char& letter : name_i)
                letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        return name_i;
    }

    // A page text naming a table or field: PostgreSQL gives names back in
    // lower case, so there every "&quot;<name>&quot;" names it so.
    std::string Named(std::string text_i, const std::string& name_i) const
    {
        if (!OnPostgreSQL())
            return text_i;
        const std::string quoted = "&quot;" + name_i + "&quot;";
        std::string lower = quoted;
        for (char& letter : lower)
            letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        for (std::size_t at = text_i.find(quoted); at != std::string::npos; at = text_i.find(quoted, at + lower.size()))
            text_i.replace(at, quoted.size(), lower);
        return text_i;
    }

    // The SQLite text, or the PostgreSQL one where it differs (non-null).
    const char* Expected(const char* sqlite_i, const char* postgresql_i) const
    {
        return OnPostgreSQL() && postgresql_i ? postgresql_i : sqlite_i;
    }

    std::string myDataSource;
};

// The error page shows the message and the advice of a failed tag.
#define EXPECT_ERROR_PAGE(page_i, message_i, advice_i)                                          \
    do {                                                                                        \
        const OXAModuleTestPage& shown = (page_i);                                              \
        EXPECT_NE(std::string::npos, shown.body.find(message_i)) << shown.body;                 \
        EXPECT_NE(std::string::npos, shown.body.find(advice_i)) << shown.body;                  \
    } while (0)

#endif
