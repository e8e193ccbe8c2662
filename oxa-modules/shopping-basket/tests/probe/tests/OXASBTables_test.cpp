// The basket's tables, configuration loaders and export through the
// shopping probe (the module's own sources behind the fault entry), against
// the region's real SQLite file: the five tables built on their first
// opening and never again, the default price rules seeded once, a failed
// build answered 'MGen' and made whole by the next opening, and the export
// of seeded rows byte for byte.
#include "OXAModuleTestFixture.h"
#include "OXATestDatabaseTrace.h"
#include "OXATestSQLiteQuery.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

const char kBuilt[] = "5 tables: 21 3 14 18 11";

class OXASBTablesTest : public OXAModuleTest, protected OXATestDatabaseTrace
{
protected:
    void SetUp() override
    {
        StartTrace(myHost.Folder() + "/trace");
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
    }
    void TearDown() override { EndTrace(); }

    // Quiet: a refused statement is for the test to judge.
    bool Execute(const std::string& sql_i) { return OXATestSQLiteExecute(myHost.RegionDatabase(), sql_i); }
    // The export of a handle: what the client received.
    std::string Export(const std::string& query_i)
    {
        myHost.Request().query = query_i;
        const std::string answer = myHost.RunAction("/SBProbeConfigs.oxamodule");
        myHost.Request().query.clear();
        return answer;
    }
};

TEST_F(OXASBTablesTest, TheFirstOpeningBuildsEachTableWithItsFieldsAndSeedsTheRulesOnce)
{
    EXPECT_EQ(kBuilt, Output("<oxaSBProbeTables>"));
    const std::string built = LastTrace();
    const struct
    {
        const char* table;
        std::vector<std::string> columns;
    } tables[] = {
        {"__OXADB__SB_Data__",
         {"OXAIDFIELD", "Token", "UniqueID", "Quantity", "QuantityMultiplier", "ProductID", "Name", "Description",
          "Price", "Shipping", "Qualifier1", "Qualifier2", "Qualifier3", "Qualifier4", "Qualifier5", "TaxRule",
          "ProductDB", "InventoryFieldName", "ProductIDFieldName", "Weight", "PriceRule", "ShippingRule"}},
        {"__OXADB__SB_Configs__", {"OXAIDFIELD", "SB_Handle", "Name", "Value"}},
        {"__OXADB__SB_Price_Rules__",
         {"OXAIDFIELD", "Name", "SegmentCount", "Scope", "StartValue", "EndValue", "PriceBreak", "Scale", "Step",
          "Scheme", "SpareField1", "SpareField2", "SpareField3", "SpareField4", "SpareField5"}},
        {"__OXADB__SB_Ship_Rules__",
         {"OXAIDFIELD", "Name", "BaseCharge", "BaseChargeScale", "SegmentCount", "Scope", "ItemBaseCharge",
          "ItemBaseChargeScale", "StartValue", "EndValue", "Charge", "Scale", "Step", "Scheme", "SpareField1",
          "SpareField2", "SpareField3", "SpareField4", "SpareField5"}},
        {"__OXADB__SB_Tax_Rules__",
         {"OXAIDFIELD", "Name", "SegmentCount", "Scope", "Percent", "Location", "NextRule", "SpareField1",
          "SpareField2", "SpareField3", "SpareField4", "SpareField5"}},
    };
    for (const auto& table : tables)
        EXPECT_EQ(table.columns, Query(std::string("SELECT name FROM pragma_table_info('") + table.table + "')"))
            << table.table;
    // Descriptors as sent: indexed texts, numbers of length 4, the indexed
    // integer option ID, the unique rule names.
    for (const char* descriptor : {"MFAd:0x02060019=0", "MFAd:0x00050004=0", "MFAd:0x02060032=0",
                                   "MFAd:0x02020000=0", "MFAd:0x06060032=0", "MFAd:0x00070000=0"})
        EXPECT_NE(std::string::npos, built.find(descriptor)) << descriptor << "\n" << built;
    // Built in the build mode, used in the use mode.
    EXPECT_EQ(5u, Count(built, "MDOp:3:=0")) << built;

    const std::vector<std::string> rules = {
        "buyOneGetOneFree|1|item|2|0|50|percent|2|quantity",
        "buyTwoGetOneFree|1|item|3|0|33.333333333333|percent|3|quantity",
        "buyThreeGetOneFree|1|item|4|0|25|percent|4|quantity",
        "buyOneGetAnotherAt25PercentOff|1|item|2|0|12.5|percent|2|quantity",
        "buyOneGetAnotherAt33PercentOff|1|item|2|0|16.5|percent|2|quantity",
        "buyOneGetAnotherAt50PercentOff|1|item|2|0|25|percent|2|quantity",
    };
    const char kRules[] = "SELECT Name, SegmentCount, Scope, StartValue, EndValue, PriceBreak, Scale, Step, Scheme "
                          "FROM __OXADB__SB_Price_Rules__ ORDER BY OXAIDFIELD";
    EXPECT_EQ(rules, Query(kRules));

    // Opened again: nothing added, nothing seeded, even once the rules went.
    EXPECT_EQ(kBuilt, Output("<oxaSBProbeTables>"));
    ASSERT_TRUE(Execute("DELETE FROM __OXADB__SB_Price_Rules__"));
    EXPECT_EQ(kBuilt, Output("<oxaSBProbeTables>"));
    const std::string used = LastTrace();
    EXPECT_EQ(0u, Count(used, "MFAd")) << used;
    EXPECT_EQ(0u, Count(used, "MRAd")) << used;
    EXPECT_EQ(5u, Count(used, "MDOp:")) << used;
    EXPECT_EQ(std::vector<std::string>(), Query(kRules));
}

TEST_F(OXASBTablesTest, AFieldThatCannotBeAddedGivesTheDatabaseErrorAndTheNextOpeningBuildsTheTableWhole)
{
    const std::string failed = RunPageWithFaults(myHost, "MFAd#3=MODr", "<oxaSBProbeTables>").body;
    EXPECT_NE(std::string::npos, failed.find("The database could not be created.")) << failed;
    EXPECT_NE(std::string::npos, failed.find("Please contact the webmaster to report this problem.")) << failed;
    EXPECT_EQ(std::string::npos, failed.find("5 tables")) << failed;
    EXPECT_EQ(kBuilt, Output("<oxaSBProbeTables>"));
    EXPECT_EQ(std::vector<std::string>({"22"}), // with OXAIDFIELD
              Query("SELECT COUNT(*) FROM pragma_table_info('__OXADB__SB_Data__')"));
}

TEST_F(OXASBTablesTest, TheExportWritesTheHandlesOptionsEachFollowedByATab)
{
    ASSERT_EQ(kBuilt, Output("<oxaSBProbeTables>"));
    ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, Value) VALUES "
                        "('shop', 7069, 'yes'), ('shop', 7000, 'shop'), ('shop', 7001, 'Cookie'), "
                        "('shop', 7002, 'Two' || char(13, 10) || 'lines'), ('shop', 7003, 'a' || char(9) || 'b'), "
                        "('shop', 6999, 'below'), ('shop', 7074, 'above'), ('shop', -1, 'negative'), "
                        "('solo', 7000, 'solo'), ('shopping', 7000, 'shopping'), "
                        "('O''Neil', 7000, 'O''Neil'), ('O''Neil', 7001, 'Token')"));
    const std::string shop = "shop\tCookie\tTwo\r\nlines\ta b\t" + std::string(65, '\t') + "yes\t";
    const struct
    {
        const char* query;
        std::string body;
    } cases[] = {
        {"handle=shop", shop},
        // The engine compares text ignoring letter case.
        {"handle=SHOP", shop},
        {"handle=solo", "solo\t"},
        {"handle=O%27Neil", "O'Neil\tToken\t"},
        // No wildcard, no other condition.
        {"handle=sh*", ""},
        {"handle=*", ""},
        {"handle=x%27%20OR%20Name%3D%277000", ""},
        {"handle=nobody", ""},
    };
    for (const auto& c : cases) {
        const std::string answer = Export(c.query);
        const std::size_t end = answer.find("\r\n\r\n");
        ASSERT_NE(std::string::npos, end) << c.query << "\n" << answer;
        const std::string header = answer.substr(0, end + 2);
        EXPECT_EQ(c.body, answer.substr(end + 4)) << c.query;
        EXPECT_NE(std::string::npos, header.find("Content-Type: text/plain\r\n")) << header;
        EXPECT_NE(std::string::npos, header.find("Content-Length: " + std::to_string(c.body.size()) + "\r\n"))
            << header;
    }
    // Without a handle, or with an empty one: nothing at all.
    EXPECT_EQ("", Export(""));
    EXPECT_EQ("", Export("handle="));

    // The basket's own loader reads the same rows.
    EXPECT_EQ(std::string(kBuilt) + " 7000=shop;7001=Cookie;7002=Two\r\nlines;7003=a\tb;7069=yes;",
              Output("<oxaSBProbeTables handle=\"shop\">"));
    EXPECT_EQ(std::string(kBuilt) + " ", Output("<oxaSBProbeTables handle=\"sh*\">"));
}

} // namespace
