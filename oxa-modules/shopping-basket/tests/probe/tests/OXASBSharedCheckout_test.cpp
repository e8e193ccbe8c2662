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
#include "ShoppingProbeSeal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kTemplate[] = "[&oxaDBFieldProductID; &oxaDBFieldQuantity;]";
const char kNoLines[] = "\r\n\r\n0.00,0.00,0.00,0.00";
const char kOrdered[] = "[P1 2][P2 1]\r\n\r\n6.00,0.00,0.00,6.00";

class OXASBSharedCheckoutTest : public ::testing::TestWithParam<OXATestBackend>
{
protected:
    void SetUp() override
    {
        unsetenv("OXA_TEST_DATABASE_FAULTS");
        unsetenv("OXA_TEST_DATABASE_TRACE");
        UseProbeSealKey();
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
    std::vector<std::string> Claims() { return Query("SELECT Made FROM __OXADB__SB_Claims__"); }
    std::vector<std::string> UniqueIDs(const std::string& token_i)
    {
        return Query("SELECT UniqueID FROM __OXADB__SB_Data__ WHERE Token = '" + token_i + "' ORDER BY OXAIDFIELD");
    }
    // The send-order list's body, asked of the server whose region holds
    // the page path.
    std::string Send(const std::string& token_i, const std::string& server_i = "/")
    {
        myHost.Request().method = "POST";
        myHost.Request().query = SealedSendQuery("oxaToken=" + token_i + "&doInventory=yes" +
                                                 (mySource.empty() ? "" : "&odbcDataSource=" + mySource));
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
            myHost.MainLog(); // written out before the child leaves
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
        EXPECT_TRUE(Claims().empty()) << "round " << round;
    }
    EXPECT_EQ((std::vector<std::string>{std::to_string(1000 - 2 * kRounds), std::to_string(1000 - kRounds)}),
              Stock());
    const std::string log = myHost.MainLog();
    EXPECT_EQ(std::string::npos, log.find("ERROR")) << log;
}

TEST_P(OXASBSharedCheckoutTest, ABasketBeingCheckedOutAnswersAsEmptyUntilItsClaimGrowsStale)
{
    // The claim table is made by a first checkout; a basket without lines
    // leaves no claim behind.
    EXPECT_EQ(kNoLines, Send("NOLINES"));
    EXPECT_TRUE(Claims().empty());
    const std::string now = std::to_string(std::time(nullptr));
    const struct
    {
        std::string claim; // "Made" of the claim another checkout left; empty: none
        int p1Stock;
        std::string body;
        std::vector<std::string> stock;
        bool ordered;
    } cases[] = {
        {"", 10, kOrdered, {"8", "9"}, true},
        {now, 10, kNoLines, {"10", "10"}, false}, // a checkout still under way
        {"1", 10, kOrdered, {"8", "9"}, true},    // one that died long ago
        {"1", 1, "oxaSBInventoryError\tP1\t2\t1", {"1", "10"}, false},
    };
    for (const auto& c : cases) {
        const std::string label = c.claim + " " + std::to_string(c.p1Stock);
        ASSERT_TRUE(Execute("DELETE FROM __OXADB__SB_Data__"));
        ASSERT_TRUE(Execute("DELETE FROM __OXADB__SB_Claims__"));
        if (!c.claim.empty()) {
            ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Claims__ (Token, Made) VALUES ('TOK1', " + c.claim + ")"));
        }
        SetStock(c.p1Stock, 10);
        AddLine("TOK1", "1.1", "P1", "2");
        AddLine("TOK1", "1.2", "P2", "1");
        EXPECT_EQ(c.body, Send("TOK1")) << label;
        EXPECT_EQ(c.stock, Stock()) << label;
        // The lines keep their keys until they are ordered; only a claim
        // still under way stays.
        const std::vector<std::string> keys =
            c.ordered ? std::vector<std::string>() : std::vector<std::string>({"1.1", "1.2"});
        EXPECT_EQ(keys, UniqueIDs("TOK1")) << label;
        const std::vector<std::string> claims =
            c.claim == now ? std::vector<std::string>({now}) : std::vector<std::string>();
        EXPECT_EQ(claims, Claims()) << label;
    }
    EXPECT_EQ(std::string::npos, myHost.MainLog().find("ERROR")) << myHost.MainLog();
}

// A checkout whose process stopped midway left its claim with the journal
// of what it did: the next order step puts the stock back (only where the
// stock shows what the journal says was written) and gives the order up,
// or, once it was emptying the basket, finishes and records the order
// placed. A live holder's claim stays.
TEST_P(OXASBSharedCheckoutTest, AClaimWhoseProcessIsGoneIsFinishedOrRolledBackByTheNextOrderStep)
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const std::string gone = std::string(host) + " 999999999 1";
    const auto hex = [](const std::string& text_i) {
        std::string digits;
        for (const unsigned char byte : text_i) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02X", byte);
            digits += pair;
        }
        return digits;
    };
    // The claim and order tables are made by a first checkout.
    EXPECT_EQ(kNoLines, Send("NOLINES"));
    // P1 taken from 10 to 8 by the order (an integer stock).
    const std::string taking = "taking\nORDER1\n" + hex("Products") + "\t" + hex("IntStock") + "\t" + hex("ID") +
                               "\t" + hex("P1") + "\t131072\t10\t8\n";
    const struct
    {
        const char* name;
        std::string journal;
        int p1Stock;            // before the next step
        std::string body;       // of the next send-order list
        std::vector<std::string> stock;
        bool ordered;           // the basket's lines are gone
        std::string orderState; // ORDER1's record afterwards
    } cases[] = {
        {"claimed", "claimed\nORDER1\n", 10, kOrdered, {"8", "9"}, true, "abandoned"},
        {"taking, stock written", taking, 8, kOrdered, {"8", "9"}, true, "abandoned"},
        {"taking, stock not yet written", taking, 10, kOrdered, {"8", "9"}, true, "abandoned"},
        {"emptying", "emptying\nORDER1\n", 8, kNoLines, {"8", "10"}, true, "placed"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Execute("DELETE FROM __OXADB__SB_Data__"));
        ASSERT_TRUE(Execute("DELETE FROM __OXADB__SB_Claims__"));
        ASSERT_TRUE(Execute("DELETE FROM __OXADB__SB_Orders__"));
        SetStock(c.p1Stock, 10);
        AddLine("TOK1", "1.1", "P1", "2");
        AddLine("TOK1", "1.2", "P2", "1");
        ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Orders__ (OrderID, State, Made) VALUES ('ORDER1', 'placing', " +
                            std::to_string(std::time(nullptr)) + ")"));
        ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Claims__ (Token, Made, Holder, Journal) VALUES ('TOK1', " +
                            std::to_string(std::time(nullptr)) + ", '" + gone + "', '" + c.journal + "')"));
        EXPECT_EQ(c.body, Send("TOK1")) << c.name;
        EXPECT_EQ(c.stock, Stock()) << c.name;
        EXPECT_EQ(c.ordered, UniqueIDs("TOK1").empty()) << c.name;
        EXPECT_TRUE(Claims().empty()) << c.name;
        EXPECT_EQ(std::vector<std::string>{c.orderState},
                  Query("SELECT State FROM __OXADB__SB_Orders__ WHERE OrderID = 'ORDER1'"))
            << c.name;
    }
    EXPECT_EQ(std::string::npos, myHost.MainLog().find("ERROR")) << myHost.MainLog();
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
