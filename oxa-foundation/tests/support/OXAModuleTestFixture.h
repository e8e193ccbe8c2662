// OXAModuleTest: the fixture of a tag module's unit tests in the module test
// host (oxa_add_module_tests): the module under test installed in a host of
// its own, a tag's output, the administration's forms posted as a browser
// posts them, and the region's SQLite file read and changed with sqlite3.
//
//     class PollAdminTest : public OXAModuleTest
//     {
//     protected:
//         void SetUp() override
//         {
//             OXAModuleTest::SetUp();
//             SetDomainAdministrator();
//         }
//     };
//     TEST_F(PollAdminTest, ...)
//     {
//         const OXAModuleTestPage page = PostAdministration("<oxaPoll mode=\"admin\">", "/poll/admin.oxa",
//                                                           {{"oxaPoll_PollName", "Lunch"}}, kCreatePoll);
//     }
//
// Header only: the test links sqlite3 itself.
#ifndef OXAMODULETESTFIXTURE_H
#define OXAMODULETESTFIXTURE_H

#include "ConsoleOXACore.h"
#include "OXAModuleTestHost.h"
#include "OXATestSQLiteQuery.h"
#include "core/preferences/OXADomainPreferences.h"
#include "core/preferences/OXAPreferences.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <regex>
#include <string>
#include <vector>

// The domain administrator the tests log in as.
constexpr char kOXATestAdministrator[] = "boss";
constexpr char kOXATestAdministratorPassword[] = "dpw";

class OXAModuleTest : public ::testing::Test
{
protected:
    typedef OXAModuleTestRequest::Fields Fields;

    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    // Makes kOXATestAdministrator the administrator of the domain that
    // answers the requests.
    void SetDomainAdministrator()
    {
        auto& domain = myHost.Core().myPreferences.FindMatchingDomain("www.example.test");
        domain.SetDomainAdminUsername(kOXATestAdministrator);
        domain.SetDomainAdminPassword(kOXATestAdministratorPassword);
    }

    // The page holding tag_i at url_i after posting the fields and then the
    // button (none: no button field), as the domain's administrator or, with
    // asAdministrator_i false, with whatever credentials the request holds.
    // The request is reset afterwards.
    OXAModuleTestPage PostAdministration(const std::string& tag_i, const std::string& url_i, const Fields& fields_i,
                                         const char* button_i, const std::string& buttonValue_i = "label",
                                         bool asAdministrator_i = true)
    {
        myHost.Request().method = "POST";
        if (asAdministrator_i)
            myHost.Request().SetCredentials(kOXATestAdministrator, kOXATestAdministratorPassword);
        for (const auto& field : fields_i)
            myHost.Request().AddPostField(field.first, field.second);
        if (button_i)
            myHost.Request().AddPostField(button_i, buttonValue_i);
        const OXAModuleTestPage page = myHost.RunPage(tag_i, url_i);
        myHost.ResetRequest();
        return page;
    }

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
    // Runs one SQL statement on the region's SQLite file; a failure is the
    // test's.
    bool Execute(const std::string& sql_i)
    {
        sqlite3* database = nullptr;
        char* error = nullptr;
        const bool done = sqlite3_open(myHost.RegionDatabase().c_str(), &database) == SQLITE_OK &&
                          sqlite3_exec(database, sql_i.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
        if (!done)
            ADD_FAILURE() << sql_i << ": " << (error ? error : sqlite3_errmsg(database));
        sqlite3_free(error);
        sqlite3_close(database);
        return done;
    }

    static bool Holds(const std::string& text_i, const std::string& part_i)
    {
        return text_i.find(part_i) != std::string::npos;
    }
    // The first group of every match of the pattern in the page, in order.
    static std::vector<std::string> Matches(const std::string& page_i, const std::string& pattern_i)
    {
        const std::regex pattern(pattern_i);
        std::vector<std::string> found;
        for (std::sregex_iterator it(page_i.begin(), page_i.end(), pattern), end; it != end; ++it)
            found.push_back((*it)[1].str());
        return found;
    }

    OXAModuleTestHost myHost;
};

#endif
