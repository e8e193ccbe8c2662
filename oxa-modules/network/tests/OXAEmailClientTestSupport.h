// What the web mail tests share: the module in the module test host, pages
// of <oxaEmailClient> tags, the region's accounts database read directly
// with sqlite3, and the users' data folders.
#ifndef OXAEMAILCLIENTTESTSUPPORT_H
#define OXAEMAILCLIENTTESTSUPPORT_H

#include "OXAModuleTestHost.h"
#include "OXATestSQLiteQuery.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace oxatest {

typedef std::vector<std::pair<std::string, std::string>> TagAttributes;

// <oxaEmailClient a="..." b="...">; a value holding a double quote is put
// in single quotes.
inline std::string EmailClientTag(const TagAttributes& attributes_i)
{
    std::string tag = "<oxaEmailClient";
    for (const auto& attribute : attributes_i) {
        const char quote = attribute.second.find('"') == std::string::npos ? '"' : '\'';
        tag += " " + attribute.first + "=" + quote + attribute.second + quote;
    }
    return tag + ">";
}

inline bool Exists(const std::string& path_i)
{
    struct stat status;
    return stat(path_i.c_str(), &status) == 0;
}

inline void WriteFile(const std::string& path_i, const std::string& text_i = "x")
{
    std::ofstream(path_i) << text_i;
}

class EmailClientTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    OXAModuleTestPage Run(const TagAttributes& attributes_i)
    {
        return myHost.RunPage(EmailClientTag(attributes_i));
    }
    // The tag's output between brackets in its page; the tag must succeed.
    std::string Output(const TagAttributes& attributes_i)
    {
        const OXAModuleTestPage page = myHost.RunPage("[" + EmailClientTag(attributes_i) + "]");
        const std::string& body = page.body;
        if (body.size() < 2 || body.front() != '[' || body.back() != ']') {
            ADD_FAILURE() << EmailClientTag(attributes_i) << "\n" << body;
            return body;
        }
        return body.substr(1, body.size() - 2);
    }
    void AddUser(const std::string& name_i, const std::string& password_i)
    {
        EXPECT_EQ("", Output({{"mode", "addUser"}, {"username", name_i}, {"password", password_i}})) << name_i;
    }

    // The rows of a query of the region's SQLite file, columns joined by "|"
    // (NULL as "NULL"); "error: ..." when it fails.
    std::vector<std::string> Query(const std::string& sql_i) { return OXATestSQLiteQuery(myHost.RegionDatabase(), sql_i); }
    std::vector<std::string> Usernames() { return Query("SELECT Username FROM __OXADB__Email_Client__ ORDER BY 1"); }
    // The stored (enciphered) password of the account; "(none)" without one.
    std::string StoredPassword(const std::string& name_i)
    {
        std::string quoted;
        for (const char c : name_i)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        const std::vector<std::string> rows =
            Query("SELECT Password FROM __OXADB__Email_Client__ WHERE Username = '" + quoted + "'");
        return rows.size() == 1 ? rows[0] : "(none)";
    }

    // Where the users' data folders lie: in the region's data folder.
    std::string DataFolder() { return myHost.RegionDataFolder() + "/oxaEmailClient Data"; }

    OXAModuleTestHost myHost;
};

// The error page shows the message and the advice of a failed tag.
#define EXPECT_ERROR_PAGE(page_i, message_i, advice_i)                                          \
    do {                                                                                        \
        const OXAModuleTestPage& shown = (page_i);                                              \
        EXPECT_NE(std::string::npos, shown.body.find(message_i)) << shown.body;                 \
        EXPECT_NE(std::string::npos, shown.body.find(advice_i)) << shown.body;                  \
    } while (0)

} // namespace oxatest

#endif
