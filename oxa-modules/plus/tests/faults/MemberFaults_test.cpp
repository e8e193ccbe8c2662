// The member and guest book tags with the database calls traced and chosen
// services failing (MemberFaultEntry.cpp): a protected page costs one member
// search, by Basic credentials and by its cookie; a failing service gives
// its text or its status and lets nobody in; every table opened is closed
// and the services end on every path.
#include "OXAModuleTestFixture.h"
#include "OXATestDatabaseTrace.h"

#include "ConsoleOXACore.h"
#include "core/preferences/OXADomainPreferences.h"
#include "core/preferences/OXAPreferences.h"

#include <fstream>

namespace {

class MemberFaultsTest : public OXAModuleTest, protected OXATestDatabaseTrace
{
protected:
    void SetUp() override
    {
        StartTrace(myHost.Folder() + "/trace");
        OXAModuleTest::SetUp();
        ASSERT_EQ("", Output("<oxaAuthenticateDB mode=\"addUser\" username=\"ann\" password=\"pw\" group=\"g\">"));
    }
    void TearDown() override
    {
        for (const std::string& line : TraceLines())
            EXPECT_EQ(Count(line, ":=0") + Count(line, ":OXAIDFIELD=0"), Count(line, "MDCl=")) << line;
        EndTrace();
    }
    OXAModuleTestPage Run(const std::string& faults_i, const std::string& source_i)
    {
        return RunPageWithFaults(myHost, faults_i, source_i);
    }
};

TEST_F(MemberFaultsTest, AProtectedPageCostsOneMemberSearch)
{
    const std::string page = "<oxaAuthenticateDB group=\"g\" setCookie=\"yes\">ok";
    myHost.Request().SetCredentials("ann", "pw");
    const OXAModuleTestPage first = Run("", page);
    ASSERT_EQ("ok", first.body);
    EXPECT_EQ(1u, Count(LastTrace(), "MSEc=")) << LastTrace();
    myHost.Request().SetCredentials("", "");
    const std::string cookie = first.Header("Set-Cookie").substr(0, first.Header("Set-Cookie").find(';'));
    myHost.Request().headers = {{"Cookie", cookie}};
    ASSERT_EQ("ok", Run("", page).body);
    EXPECT_EQ(1u, Count(LastTrace(), "MSEc=")) << LastTrace();
}

TEST_F(MemberFaultsTest, AFailingServiceLetsNobodyIn)
{
    myHost.Request().SetCredentials("ann", "pw");
    const struct
    {
        const char* faults;
        const char* text; // null: the challenge
    } cases[] = {
        {"MIni=MOIn", "The database system could not be initialized."},
        {"MDOp=MDbL", "The database could not be opened."},
        {"MSEc=MDbL", nullptr},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = Run(c.faults, "<oxaAuthenticateDB>ok");
        EXPECT_FALSE(Holds(page.body, "ok")) << c.faults;
        if (c.text)
            EXPECT_TRUE(Holds(page.body, c.text)) << c.faults << "\n" << page.body;
        else
            EXPECT_EQ(401, page.status) << c.faults;
    }
    // A failing search in an account mode passes its status on.
    const std::string deleted = Run("MSEc=MDbL", "<oxaAuthenticateDB mode=\"deleteUser\" username=\"ann\">ok").body;
    EXPECT_FALSE(Holds(deleted, "ok")) << deleted;
    EXPECT_EQ("yes", Output("<oxaAuthenticateDB mode=\"queryUser\" username=\"ann\">"));
}

TEST_F(MemberFaultsTest, AFailedGuestbookSearchStillSetsTheFigures)
{
    const OXAModuleTestPage page =
        Run("MSEc=MDbL", "<oxaGuestbookDB name=\"b\" resultVariableName=\"gb\"></oxaGuestbookDB>after");
    EXPECT_EQ("0", page.variables.count("gb_ResultCount") ? page.variables.at("gb_ResultCount") : "-");
    // Without a count the next page stays the one after this.
    EXPECT_EQ("2", page.variables.count("gb_NextPage") ? page.variables.at("gb_NextPage") : "-");
    EXPECT_FALSE(Holds(page.body, "after")) << page.body;
}

TEST_F(MemberFaultsTest, ImportOpensTheTableToBuildAndStopsWhenNoRecordCanBeStarted)
{
    SetDomainAdministrator();
    std::ofstream(myHost.WebRoot() + "/in.txt", std::ios::binary) << "cy\tc1\r\ndee\td1\r\neve\te1\r\n";
    const auto post = [&](const char* action_i, const char* faults_i) {
        SetFaults(faults_i);
        const OXAModuleTestPage page = PostAdministration("<oxaAuthenticateDB mode=\"admin\">done", "/page.oxa",
                                                          {{"oxaAuthenticateDB_Action", action_i},
                                                           {"oxaAuthenticateDB_ImportFilename", "in.txt"},
                                                           {"oxaAuthenticateDB_ExportFilename", "out.txt"}},
                                                          nullptr);
        ClearFaults();
        return page;
    };
    // A page's own text follows the administration's page.
    const auto done = [](const OXAModuleTestPage& page_i) {
        return page_i.body.size() >= 4 && page_i.body.compare(page_i.body.size() - 4, 4, "done") == 0;
    };
    EXPECT_TRUE(done(post("Export Now", "")));
    EXPECT_EQ(1u, Count(LastTrace(), "MDOp:2:")) << LastTrace();
    // The second member's record cannot be started: the import ends there,
    // the first stays added.
    EXPECT_FALSE(done(post("import now", "MRCr#2=MDbL")));
    EXPECT_EQ(1u, Count(LastTrace(), "MDOp:3:")) << LastTrace();
    EXPECT_EQ(std::vector<std::string>({"ann", "cy"}),
              Query("SELECT Username FROM __OXADB__Authentication__ ORDER BY OXAIDFIELD"));
}

} // namespace
