// What the member and guest book tests share: the plus module loaded in the
// module test host, a tag's output, and the region's SQLite file read with
// sqlite3.
#ifndef MEMBERTESTSUPPORT_H
#define MEMBERTESTSUPPORT_H

#include "OXAModuleTestHost.h"
#include "OXARegionPreferences.h"
#include "OXATestSQLiteQuery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class MemberTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    // The tag's output between brackets in its page; the tag is expected to
    // succeed.
    std::string Output(const std::string& tag_i, const std::string& url_i = "/page.oxa")
    {
        const std::string body = myHost.RunPage("[" + tag_i + "]", url_i).body;
        if (body.size() < 2 || body.front() != '[' || body.back() != ']') {
            ADD_FAILURE() << tag_i << "\n" << body;
            return body;
        }
        return body.substr(1, body.size() - 2);
    }
    std::vector<std::string> Query(const std::string& sql_i)
    {
        return OXATestSQLiteQuery(myHost.RegionDatabase(), sql_i);
    }
    void Execute(const std::string& sql_i)
    {
        sqlite3* database = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(myHost.RegionDatabase().c_str(), &database));
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(database, sql_i.c_str(), nullptr, nullptr, nullptr)) << sql_i;
        sqlite3_close(database);
    }
    static bool Holds(const std::string& text_i, const std::string& part_i)
    {
        return text_i.find(part_i) != std::string::npos;
    }

    OXAModuleTestHost myHost;
};

#endif
