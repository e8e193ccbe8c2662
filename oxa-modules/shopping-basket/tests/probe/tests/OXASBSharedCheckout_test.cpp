// One basket checked out through two servers at once (a checkout form posted
// twice, the posts landing on two servers of one database): each server's
// region lock holds only across its own processes, so only the database can
// keep the stock from being taken twice. Run on the region's SQLite file
// (one server, two processes) and on a PostgreSQL database shared by two
// regions standing for two servers.
#include "OXAModuleTestHost.h"
#include "OXATestBackend.h"
#include "OXATestProcesses.h"
#include "OXATestSQLiteQuery.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const char kTemplate[] = "[&oxaDBFieldProductID; &oxaDBFieldQuantity;]";
const char kNoLines[] = "\r\n\r\n0.00,0.00,0.00,0.00";

class OXASBSharedCheckoutTest : public ::testing::TestWithParam<OXATestBackend>
{
protected:
    void SetUp() override
    {
        unsetenv("OXA_TEST_DATABASE_FAULTS");
        unsetenv("OXA_TEST_DATABASE_TRACE");
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
        if (GetParam() == OXATestBackend::kPostgreSQL) {
            ASSERT_NO_FATAL_FAILURE(OXATestNewPostgreSQLDatabase(mySource));
            myHost.AddRegion("/second/");
        }
        const std::string source = mySource.empty() ? "" : " odbcDataSource=\"" + mySource + "\"";
        ASSERT_EQ("5 tables: 21 3 14 18 11", myHost.RunPage("<oxaSBProbeTables" + source + ">").body);
        ASSERT_EQ("6 fields", myHost.RunPage("<oxaSBProbeStockTable name=\"Products\"" + source + ">").body);
    }

    bool Execute(const std::string& sql_i)
    {
        if (!mySource.empty()) {
            std::string error;
            return OXAPostgreSQLServer::Shared(error)->Psql(mySource, sql_i) == 0;
        }
        return OXATestSQLiteExecute(myHost.RegionDatabase(), sql_i);
    }
    std::vector<std::string> Query(const std::string& sql_i)
    {
        if (mySource.empty())
            return OXATestSQLiteQuery(myHost.RegionDatabase(), sql_i);
        std::string error;
        std::istringstream rows(OXAPostgreSQLServer::Shared(error)->Query(mySource, sql_i));
        std::vector<std::string> lines;
        for (std::string row; std::getline(rows, row);)
            lines.push_back(row);
        return lines;
    }
    void AddLine(const std::string& token_i, const std::string& uniqueID_i, const std::string& product_i,
                 const std::string& quantity_i)
    {
        ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Data__ (Token, UniqueID, Quantity, QuantityMultiplier, "
                            "ProductID, Price, Shipping, Weight, ProductDB, InventoryFieldName, ProductIDFieldName) "
                            "VALUES ('" + token_i + "', '" + uniqueID_i + "', " + quantity_i + ", 1, '" +
                            product_i + "', 2, 0, 0, 'Products', 'IntStock', 'ID')"));
    }
    void SetStock(int p1_i, int p2_i)
    {
        ASSERT_TRUE(Execute("DELETE FROM Products"));
        ASSERT_TRUE(Execute("INSERT INTO Products (ID, IntStock) VALUES ('P1', " + std::to_string(p1_i) +
                            "), ('P2', " + std::to_string(p2_i) + ")"));
    }
    std::vector<std::string> Stock() { return Query("SELECT IntStock FROM Products ORDER BY ID"); }
    std::vector<std::string> UniqueIDs(const std::string& token_i)
    {
        return Query("SELECT UniqueID FROM __OXADB__SB_Data__ WHERE Token = '" + token_i + "' ORDER BY OXAIDFIELD");
    }
    // The send-order list's body, asked of the server whose region holds
    // the page path.
    std::string Send(const std::string& token_i, const std::string& server_i = "/")
    {
        myHost.Request().method = "POST";
        myHost.Request().query = "oxaToken=" + token_i + "&doInventory=yes" +
                                 (mySource.empty() ? "" : "&odbcDataSource=" + mySource);
        myHost.Request().postFields = {{"template", kTemplate}};
        const std::string answer = myHost.RunAction(server_i + "SBProbeSendList.oxamodule");
        const std::size_t end = answer.find("\r\n\r\n");
        return end == std::string::npos ? "no header block: " + answer : answer.substr(end + 4);
    }

    OXAModuleTestHost myHost;
    std::string mySource;
};

TEST_P(OXASBSharedCheckoutTest, ABasketSentThroughTwoServersAtOnceIsOrderedOnce)
{
    const bool shared = GetParam() == OXATestBackend::kPostgreSQL;
    constexpr int kRounds = 12;
    SetStock(1000, 1000);
    for (int round = 0; round < kRounds; ++round) {
        const std::string token = "TWICE" + std::to_string(round);
        AddLine(token, "1.1", "P1", "2");
        AddLine(token, "1.2", "P2", "1");
        // Both posts leave together (each child waits for the other's
        // word); each tells what it got back.
        int words[2][2];
        int answers[2];
        ASSERT_EQ(0, pipe(words[0]));
        ASSERT_EQ(0, pipe(words[1]));
        ASSERT_EQ(0, pipe(answers));
        const std::vector<int> statuses = OXARunProcesses(2, [&](int child) {
            char go = 'g';
            const bool started = write(words[1 - child][1], &go, 1) == 1 && read(words[child][0], &go, 1) == 1;
            const std::string body = Send(token, shared && child == 1 ? "/second/" : "/");
            const char got = !started                                         ? '?'
                             : body == "[P1 2][P2 1]\r\n\r\n6.00,0.00,0.00,6.00" ? 'L'
                             : body == kNoLines                                  ? 'E'
                                                                                 : 'X';
            return write(answers[1], &got, 1) == 1 ? 0 : 1;
        });
        // A child that wrote nothing makes the read below end, not wait.
        close(answers[1]);
        std::string got;
        for (const int status : statuses) {
            EXPECT_TRUE(OXAExitedWithZero(status));
            char answer = 0;
            ASSERT_EQ(1, read(answers[0], &answer, 1));
            got += answer;
        }
        for (const int end : {words[0][0], words[0][1], words[1][0], words[1][1], answers[0]})
            close(end);
        EXPECT_TRUE(got == "LE" || got == "EL") << "round " << round << ": " << got;
        EXPECT_TRUE(UniqueIDs(token).empty()) << "round " << round;
    }
    EXPECT_EQ((std::vector<std::string>{std::to_string(1000 - 2 * kRounds), std::to_string(1000 - kRounds)}),
              Stock());
}

TEST_P(OXASBSharedCheckoutTest, ABasketBeingCheckedOutAnswersAsEmptyUntilItsClaimGrowsStale)
{
    const struct
    {
        const char* firstLine; // the first line's UniqueID as another checkout left it
        bool ordered;
    } cases[] = {
        {"1.1", true},
        {"~99999999999", false}, // a checkout still under way
        {"~1", true},            // one that died long ago
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Execute("DELETE FROM __OXADB__SB_Data__"));
        SetStock(10, 10);
        AddLine("TOK1", c.firstLine, "P1", "2");
        AddLine("TOK1", "1.2", "P2", "1");
        const std::string body = Send("TOK1");
        if (c.ordered) {
            EXPECT_EQ("[P1 2][P2 1]\r\n\r\n6.00,0.00,0.00,6.00", body) << c.firstLine;
            EXPECT_TRUE(UniqueIDs("TOK1").empty()) << c.firstLine;
            EXPECT_EQ((std::vector<std::string>{"8", "9"}), Stock()) << c.firstLine;
        } else {
            EXPECT_EQ(kNoLines, body) << c.firstLine;
            EXPECT_EQ((std::vector<std::string>{c.firstLine, "1.2"}), UniqueIDs("TOK1")) << c.firstLine;
            EXPECT_EQ((std::vector<std::string>{"10", "10"}), Stock()) << c.firstLine;
        }
    }
}

TEST_P(OXASBSharedCheckoutTest, AShortfallGivesTheBasketBackAsItWasForTheNextOrder)
{
    SetStock(1, 10);
    AddLine("TOK1", "1.1", "P1", "2");
    AddLine("TOK1", "1.2", "P2", "1");
    EXPECT_EQ("oxaSBInventoryError\tP1\t2\t1", Send("TOK1"));
    EXPECT_EQ((std::vector<std::string>{"1.1", "1.2"}), UniqueIDs("TOK1"));
    EXPECT_EQ((std::vector<std::string>{"1", "10"}), Stock());

    SetStock(5, 10);
    EXPECT_EQ("[P1 2][P2 1]\r\n\r\n6.00,0.00,0.00,6.00", Send("TOK1"));
    EXPECT_TRUE(UniqueIDs("TOK1").empty());
    EXPECT_EQ((std::vector<std::string>{"3", "9"}), Stock());
    // Sent again (the form posted twice): nothing more is taken.
    EXPECT_EQ(kNoLines, Send("TOK1"));
    EXPECT_EQ((std::vector<std::string>{"3", "9"}), Stock());
}

OXA_ON_EACH_DATABASE(OXASBSharedCheckoutTest);

} // namespace
