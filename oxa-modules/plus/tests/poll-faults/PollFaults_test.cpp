// A vote-field change of the poll administration cut short between emptying
// the vote table and writing its records back (the records' writes fail, as
// when the server stops there): the next open of the table puts it back as
// it was, every count and record kept.
#include "../PollTestSupport.h"

#include <algorithm>
#include <cstdlib>

namespace {

const char kAddResponse[] = "1oxaPollAction=KXI2R7";

class PollFaultsTest : public PollTest
{
protected:
    void SetUp() override
    {
        unsetenv("OXA_TEST_DATABASE_FAULTS");
        PollTest::SetUp();
        SetDomainAdministrator();
    }
    void TearDown() override { unsetenv("OXA_TEST_DATABASE_FAULTS"); }

    std::string AddResponse(const std::string& response_i, const std::string& faults_i)
    {
        setenv("OXA_TEST_DATABASE_FAULTS", faults_i.c_str(), 1);
        const OXAModuleTestPage page = PostAdministration("<oxaPoll mode=\"admin\">", "/poll/admin.oxa",
                                                          {{"oxaPoll_PollName", "Lunch"},
                                                           {"oxaPoll_PostArgumentName", "Q1"},
                                                           {"oxaPoll_DatabaseName", "x"},
                                                           {"oxaPoll_ResponseName", response_i}},
                                                          kAddResponse);
        unsetenv("OXA_TEST_DATABASE_FAULTS");
        return page.body;
    }
    std::vector<std::string> Records(int id_i)
    {
        std::vector<std::string> rows = Query("SELECT IPAddress || '|' || VoteCount || '|' || " +
                                              Column(Field("Q1", "Yes")) + " || '|' || " + Column(Field("Q1", "No")) +
                                              " FROM " + VoteTable(id_i));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool HasMaybe(int id_i)
    {
        for (const std::string& row : Query("PRAGMA table_info(" + VoteTable(id_i) + ")"))
            if (row.find("|" + Field("Q1", "Maybe") + "|") != std::string::npos)
                return true;
        return false;
    }
};

} // namespace

TEST_F(PollFaultsTest, AChangeCutShortIsUndoneAtTheNextOpen)
{
    PollSeed seed;
    seed.questions = {{"Q1", {"Yes", "No"}}};
    seed.columns = {{"Active", "0"}, {"IPProtection", "1"}, {"MaximumIPsRetained", "5"}};
    const int id = Seed(seed);
    ASSERT_NE(0, id);
    ASSERT_TRUE(SetTally(id, "VoteCount=3, " + Column(Field("Q1", "Yes")) + "=2, " + Column(Field("Q1", "No")) + "=1"));
    ASSERT_TRUE(Execute("INSERT INTO " + VoteTable(id) + " (PollName, Username, IPAddress, VoteCount, " +
                        Column(Field("Q1", "Yes")) + ", " + Column(Field("Q1", "No")) +
                        ") VALUES ('Lunch', 'Admin', '192.0.2.7', 0, 0, 0)"));
    const std::vector<std::string> before = Records(id);
    ASSERT_EQ(2u, before.size());

    // Each case stops the change at another record's write back.
    for (const char* faults : {"MRAd=MUnk", "MRAd#2=MUnk"}) {
        SCOPED_TRACE(faults);
        AddResponse("Maybe", faults);
        EXPECT_NE(before, Records(id)) << "the change was not cut short";
        EXPECT_EQ("Q1|Yes_=_No|0", Query("SELECT PostArgumentNames || '|' || ResponseNames || '|' || Active FROM "
                                         "__OXADB__PollDefs__")[0]);
        myHost.RunPage("<oxaPoll mode=\"tally\" name=\"Lunch\">");
        EXPECT_EQ(before, Records(id));
        EXPECT_FALSE(HasMaybe(id));
    }
    // Done whole, the change keeps every count too.
    AddResponse("Maybe", "");
    EXPECT_TRUE(HasMaybe(id));
    EXPECT_EQ(before, Records(id));
}
