// The product-list actions through the shopping probe, against the region's
// real SQLite file: the rendered lines and totals, the refused requests, the
// send-order list emptying only its own basket, and the stock check and
// decrement over each stock kind.
#include "OXAModuleTestFixture.h"
#include "ShoppingProbeSeal.h"

#include <string>
#include <vector>

namespace {

// One bracketed group is rendered for each basket line; Action posts this text as the "template"
// field.
const char kTemplate[] = "[&oxaDBFieldProductID; &oxaDBFieldQuantity; &oxaDBFieldQualifier1;]";

class OXASBProductListTest : public OXAModuleTest
{
protected:
    void SetUp() override
    {
        // Both variables belong to the process environment, where an earlier test could have left
        // them, so they are cleared before the host starts.
        unsetenv("OXA_TEST_DATABASE_FAULTS");
        unsetenv("OXA_TEST_DATABASE_TRACE");
        UseProbeSealKey();
        OXAModuleTest::SetUp();
        // Running the two probe tags also creates the tables, which the INSERT statements of
        // AddLine and the tests rely on.
        ASSERT_EQ("5 tables: 21 3 14 18 11", myHost.RunPage("<oxaSBProbeTables>").body);
        ASSERT_EQ("6 fields", myHost.RunPage("<oxaSBProbeStockTable name=\"Products\">").body);
    }

    // Price 2, shipping 0.5 and multiplier 1 are the same for all lines, so the totals follow from
    // the quantities alone. Without a stock field the line also gets no ID field name. The
    // quantity goes into the SQL as a bare number, the other values between quotes unescaped.
    void AddLine(const std::string& token_i, const std::string& product_i, const std::string& quantity_i,
                 const std::string& stockField_i = "", const std::string& table_i = "Products",
                 const std::string& qualifier_i = "")
    {
        ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Data__ (Token, UniqueID, Quantity, QuantityMultiplier, "
                            "ProductID, Price, Shipping, Weight, ProductDB, InventoryFieldName, ProductIDFieldName, "
                            "Qualifier1) VALUES ('" + token_i + "', 'u', " + quantity_i + ", 1, '" + product_i +
                            "', 2, 0.5, 0, '" + table_i + "', '" + stockField_i + "', '" +
                            (stockField_i.empty() ? "" : "ID") + "', '" + qualifier_i + "')"));
    }
    // The answer's body; the header block says text/plain and its length.
    // The send-order list is asked as a checkout asks it, sealed.
    std::string Action(const std::string& action_i, const std::string& query_i, bool withTemplate_i = true)
    {
        myHost.Request().method = "POST";
        myHost.Request().query = action_i == "SBProbeSendList" ? SealedSendQuery(query_i) : query_i;
        myHost.Request().postFields.clear();
        if (withTemplate_i)
            myHost.Request().postFields = {{"template", kTemplate}};
        const std::string answer = myHost.RunAction("/" + action_i + ".oxamodule");
        // The first blank line ends the header block. The body can hold a second one, between the
        // rendered lines and the totals, so the search must not run from the end.
        const std::size_t end = answer.find("\r\n\r\n");
        // The returned text matches no expected body, so the caller's comparison fails and prints
        // the whole answer.
        if (end == std::string::npos)
            return "no header block: " + answer;
        const std::string body = answer.substr(end + 4);
        const std::string head = answer.substr(0, end);
        EXPECT_NE(std::string::npos, head.find("text/plain")) << head;
        EXPECT_NE(std::string::npos, head.find("Content-Length: " + std::to_string(body.size()))) << head;
        return body;
    }
    std::vector<std::string> Lines(const std::string& token_i)
    {
        return Query("SELECT ProductID FROM __OXADB__SB_Data__ WHERE Token = '" + token_i + "' ORDER BY OXAIDFIELD");
    }
};

TEST_F(OXASBProductListTest, TheConfirmListRendersTheTokensLinesWithTheTotalsAndKeepsTheBasket)
{
    AddLine("TOK1", "A", "2", "", "", "<b>{oxaGet}</b>");
    // Another token's line is stored between the two of TOK1, so the list must select by token and
    // still keep the order of storing.
    AddLine("TOK2", "X", "1");
    AddLine("TOK1", "B", "1.5");
    // The price total is 2 x 2 + 1.5 x 2 = 7.00 and the shipping 2 x 0.5 + 1.5 x 0.5 = 1.75; with
    // 0.00 as the third figure the sum is 8.75.
    const std::string list = "[A 2 &lt;b&gt;&#123;oxaGet}&lt;/b&gt;][B 1.5 ]\r\n\r\n7.00,1.75,0.00,8.75";
    EXPECT_EQ(list, Action("SBProbeConfirmList", "oxaToken=TOK1"));
    // Asking again gives the same answer, even with doInventory, because the confirm list does not
    // empty the basket.
    EXPECT_EQ(list, Action("SBProbeConfirmList", "oxaToken=TOK1&doInventory=yes"));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Lines("TOK1"));

    // A token without lines: the separator and zero totals.
    EXPECT_EQ("\r\n\r\n0.00,0.00,0.00,0.00", Action("SBProbeConfirmList", "oxaToken=NOLINES"));

    // The send-order list: the visitor's exact text (it goes into an order;
    // the checkout site keeps it inert), and the token's basket emptied,
    // another's kept.
    EXPECT_EQ("[A 2 <b>{oxaGet}</b>][B 1.5 ]\r\n\r\n7.00,1.75,0.00,8.75", Action("SBProbeSendList", "oxaToken=TOK1"));
    EXPECT_TRUE(Lines("TOK1").empty());
    EXPECT_EQ((std::vector<std::string>{"X"}), Lines("TOK2"));
}

TEST_F(OXASBProductListTest, ARequestWithoutAUsableTokenOrTemplateGetsNoListAndChangesNothing)
{
    AddLine("TOK1", "A", "1");
    // The action writes nothing at all: no header block, no list.
    const struct
    {
        // The queries are no token at all, one with a hyphen, one that decodes to "<oxa>", and a
        // good token sent without a template.
        const char* query;
        bool withTemplate;
    } cases[] = {
        {"", true},
        {"oxaToken=a-b", true},
        {"oxaToken=%3Coxa%3E", true},
        {"oxaToken=TOK1", false},
    };
    for (const auto& c : cases)
        for (const char* action : {"SBProbeConfirmList", "SBProbeSendList"}) {
            // The request is built by hand because Action expects a header block, and here the
            // whole answer must be empty.
            myHost.Request().method = "POST";
            // The send list's query is sealed here as well, so that the token or the template is
            // what gets it refused.
            myHost.Request().query = std::string(action) == "SBProbeSendList" ? SealedSendQuery(c.query) : c.query;
            myHost.Request().postFields.clear();
            if (c.withTemplate)
                myHost.Request().postFields = {{"template", kTemplate}};
            const std::string answer = myHost.RunAction(std::string("/") + action + ".oxamodule");
            EXPECT_EQ("", answer) << c.query << " " << action;
            EXPECT_EQ((std::vector<std::string>{"A"}), Lines("TOK1")) << c.query;
        }
}

TEST_F(OXASBProductListTest, TheStockIsCheckedOnTheSummedQuantityAndLoweredInItsOwnKind)
{
    const struct
    {
        const char* field;
        const char* stock;
        // Each quantity becomes a basket line of its own for the same product. Two lines of 2
        // against a stock of 3 would pass singly but fail as a sum of 4.
        std::vector<const char*> quantities;
        const char* shortfall; // the answer's error line, or "" when the order passes
        // A whole-number stock stays whole: 3 less 2.5 leaves 0, while the decimal field keeps
        // 10.25 of 10.5. A text stock is neither checked nor lowered, so 100 pass against '7'.
        const char* left;      // the stock afterwards, as SQLite gives it
    } cases[] = {
        {"IntStock", "2", {"2.5"}, "oxaSBInventoryError\tP1\t2.5\t2", "2"},
        {"IntStock", "3", {"2", "1"}, "", "0"},
        {"IntStock", "3", {"2", "2"}, "oxaSBInventoryError\tP1\t4\t3", "3"},
        {"IntStock", "3", {"2.5"}, "", "0"},
        {"UIntStock", "5", {"2"}, "", "3"},
        {"UIntStock", "1", {"2"}, "oxaSBInventoryError\tP1\t2\t1", "1"},
        {"FloatStock", "2.5", {"1.5"}, "", "1.0"},
        {"FloatStock", "2", {"2.5"}, "oxaSBInventoryError\tP1\t2.5\t2", "2.0"},
        {"NumberStock", "10.5", {"0.25"}, "", "10.25"},
        {"NumberStock", "0.2", {"0.25"}, "oxaSBInventoryError\tP1\t0.25\t0.2", "0.2"},
        {"TextStock", "'7'", {"100"}, "", "7"},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.field) + " " + c.stock;
        // P0 is a second product in the same field, there to reveal a decrement that touches more
        // than the ordered one. The stock is pasted in as SQL, which is why the text case brings
        // its own quotes.
        ASSERT_TRUE(Execute("DELETE FROM __OXADB__SB_Data__; DELETE FROM Products; INSERT INTO Products (ID, " +
                            std::string(c.field) + ") VALUES ('P0', 1), ('P1', " + c.stock + ")"));
        const std::string other = "SELECT " + std::string(c.field) + " FROM Products WHERE ID = 'P0'";
        // P0's stock is read back rather than assumed to be "1", since SQLite may write it
        // differently in a decimal field, as in "1.0".
        const std::vector<std::string> untouched = Query(other);
        for (const char* quantity : c.quantities)
            AddLine("TOK1", "P1", quantity, c.field);
        const std::string body = Action("SBProbeSendList", "oxaToken=TOK1&doInventory=YES");
        // A shortage is answered with the error line alone, without list or totals, and leaves
        // both the basket and the stock as they were.
        if (*c.shortfall) {
            EXPECT_EQ(c.shortfall, body) << name;
            EXPECT_EQ(c.quantities.size(), Lines("TOK1").size()) << name << ": the basket stays";
        } else {
            EXPECT_NE(std::string::npos, body.find("\r\n\r\n")) << name << "\n" << body;
            EXPECT_TRUE(Lines("TOK1").empty()) << name;
        }
        EXPECT_EQ((std::vector<std::string>{c.left}),
                  Query(std::string("SELECT ") + c.field + " FROM Products WHERE ID = 'P1'"))
            << name;
        EXPECT_EQ(untouched, Query(other)) << name << ": another product";
    }
}

TEST_F(OXASBProductListTest, ShortLinesAreListedInBasketOrderAndLinesWithoutAStockAreSkipped)
{
    // P3 has no stock, so a line for it that was checked after all would show up as a further
    // shortage.
    ASSERT_TRUE(Execute("INSERT INTO Products (ID, IntStock) VALUES ('P1', 1), ('P2', 0), ('P3', 0)"));
    AddLine("TOK1", "P1", "2", "IntStock");
    AddLine("TOK1", "P9", "2", "IntStock");                      // no such product
    AddLine("TOK1", "P3", "1", "NoSuchField");                    // no such field
    AddLine("TOK1", "P3", "1", "IntStock", "Missing");            // no such table: not made
    AddLine("TOK1", "P3", "1", "Quantity", "__OXADB__SB_Data__"); // a system table
    AddLine("TOK1", "P2", "1", "IntStock");
    // P1 wants 2 of 1 and P2 wants 1 of 0. The four lines between them produce no entry and do not
    // stop the check from reaching P2.
    EXPECT_EQ("oxaSBInventoryError\tP1\t2\t1\r\noxaSBInventoryError\tP2\t1\t0",
              Action("SBProbeSendList", "oxaToken=TOK1&doInventory=yes"));
    // The skipped lines stay in the basket too, because a single shortage holds back the whole
    // order.
    EXPECT_EQ(6u, Lines("TOK1").size());
    EXPECT_TRUE(Query("SELECT name FROM sqlite_master WHERE name = 'Missing'").empty());

    // Without "yes" nothing is checked: the order passes and the basket
    // empties, the stock untouched.
    const std::string body = Action("SBProbeSendList", "oxaToken=TOK1&doInventory=1");
    EXPECT_NE(std::string::npos, body.find("\r\n\r\n")) << body;
    EXPECT_TRUE(Lines("TOK1").empty());
    // In the order P1, P2, P3 these are the values inserted at the start, although P1 and P2 were
    // ordered beyond their stock.
    EXPECT_EQ((std::vector<std::string>{"1", "0", "0"}), Query("SELECT IntStock FROM Products ORDER BY ID"));
}

} // namespace
