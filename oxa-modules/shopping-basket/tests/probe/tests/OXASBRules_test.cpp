// Price, shipping and tax rules evaluated through the shopping probe against
// real rule tables in the region's SQLite file: the worked examples and
// edge cases, the stepped percent breaks, the zero floor, bad steps and
// counts, tax chains with their cycles, kept statuses, every error text, and
// the rule cache (no search for a cached rule; the stamp makes every
// process read a changed rule again).
#include "OXAModuleTestFixture.h"
#include "OXATestDatabaseTrace.h"

#include <string>

namespace {

// Writes rows straight into the database with SQL, lets a probe page work on them and compares
// what the page gives back with the expected text. PriceRule, ShippingRule and TaxRule put the
// rows in; Run takes each Case through Evaluate, which completes the tag with Quote and sorts the
// page into an Outcome. A rule's row has to be in place before the rule is evaluated, because a
// cached rule hides later SQL changes until the stamp is bumped. The last two tests also read the
// database trace, which tells about the latest page, so LastTrace has to be read before another
// page runs.
class OXASBRulesTest : public OXAModuleTest, protected OXATestDatabaseTrace
{
protected:
    // A fatal failure in here makes googletest skip the test body but still call TearDown, so the
    // trace is ended on that path too.
    void SetUp() override
    {
        StartTrace(myHost.Folder() + "/trace");
        OXAModuleTest::SetUp();
        // Comes before any SQL of the tests. The body is compared whole, so a change in any of
        // these numbers stops the test before its rows go in.
        ASSERT_EQ("5 tables: 21 3 14 18 11", myHost.RunPage("<oxaSBProbeTables>").body);
        // The rules whose names start with "buy" have to survive: the price cases and the basket
        // test use them, and no test inserts them.
        ASSERT_TRUE(Execute("DELETE FROM __OXADB__SB_Price_Rules__ WHERE Name NOT LIKE 'buy%'"));
    }
    void TearDown() override { EndTrace(); }

    // Price rule rows: name, count, scope, start, end, break, scale, step,
    // scheme.
    void PriceRule(const std::string& values_i)
    {
        // The values enter the SQL as written: the caller puts text in single quotes, doubles a
        // quote inside it and joins the segments' values with '|'. Starts '1|10' with ends '9|0'
        // make one segment from 1 to 9 and a second from 10 without an upper bound. The helper
        // returns void because ASSERT_TRUE needs that.
        ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Price_Rules__ (Name, SegmentCount, Scope, StartValue, "
                            "EndValue, PriceBreak, Scale, Step, Scheme) VALUES (" + values_i + ")"));
    }
    void ShippingRule(const std::string& values_i)
    {
        // The base charge and its scale stand before the segment count and belong to the rule as a
        // whole, so a rule with 0 segments can still charge. The fields from Scope on describe the
        // segments.
        ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Ship_Rules__ (Name, BaseCharge, BaseChargeScale, SegmentCount, "
                            "Scope, ItemBaseCharge, ItemBaseChargeScale, StartValue, EndValue, Charge, Scale, Step, "
                            "Scheme) VALUES (" + values_i + ")"));
    }
    void TaxRule(const std::string& values_i)
    {
        // Two separators meet in Location: '|' parts the segments, a comma parts the places within
        // one segment. '*|East,West' is any place for the first segment and two named places for
        // the second.
        ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Tax_Rules__ (Name, SegmentCount, Scope, Percent, Location, "
                            "NextRule) VALUES (" + values_i + ")"));
    }

    struct Outcome
    {
        std::string result; // with at least two fraction digits
        std::string error;  // "" for success, else the page's error text
    };
    // name=value words take quotes; quoted values stay as written.
    static std::string Quote(const std::string& attributes_i)
    {
        // Example: rule=once location="a b" becomes rule="once" location="a b". A bare value must
        // hold neither a space, which ends it, nor '=', which would open another quote.
        std::string quoted;
        bool inQuotes = false;
        bool bare = false;
        for (std::size_t i = 0; i < attributes_i.size(); ++i) {
            const char c = attributes_i[i];
            // The closing quote has to go in before the space is copied, or the space would become
            // part of the value.
            if (bare && c == ' ') {
                quoted += '"';
                bare = false;
            }
            if (c == '"')
                inQuotes = !inQuotes;
            quoted += c;
            // Looking one character ahead tells a bare value from a quoted one. An '=' inside
            // quotes is plain text, and one at the very end still opens a quote, so the value
            // becomes "".
            if (c == '=' && !inQuotes && (i + 1 == attributes_i.size() || attributes_i[i + 1] != '"')) {
                quoted += '"';
                bare = true;
            }
        }
        // The last bare value has no space after it to close its quote.
        if (bare)
            quoted += '"';
        return quoted;
    }
    // Runs one page and reads it twice: the number from the page variable "result", and success or
    // failure from the body. A good page's body ends with that same number.
    Outcome Evaluate(const std::string& attributes_i)
    {
        const OXAModuleTestPage page = myHost.RunPage("<oxaSBProbeRule " + Quote(attributes_i) + ">");
        Outcome outcome;
        const auto variable = page.variables.find("result");
        // "unset" matches no expected result, so a page that never set the variable fails its
        // case.
        outcome.result = variable == page.variables.end() ? "unset" : variable->second;
        // An error page is kept whole, so a case can look for any part of it. Otherwise the size
        // is checked before compare, since a result longer than the body would wrap the start
        // position around and make compare throw.
        if (page.body.find("<html") != std::string::npos || page.body.find("errorBugIcon") != std::string::npos)
            outcome.error = page.body;
        else if (page.body.size() < outcome.result.size() ||
                 page.body.compare(page.body.size() - outcome.result.size(), std::string::npos, outcome.result) != 0)
            outcome.error = "unexpected: " + page.body;
        return outcome;
    }

    struct Case
    {
        const char* attributes;
        const char* result;
        const char* error; // a part of the error page's texts, or "" for none
    };
    void Run(const Case* begin_i, const Case* end_i)
    {
        // EXPECT rather than ASSERT lets the remaining cases run after a failure; the attributes
        // in each message tell which case it was.
        for (const Case* c = begin_i; c != end_i; ++c) {
            const Outcome outcome = Evaluate(c->attributes);
            EXPECT_EQ(c->result, outcome.result) << c->attributes;
            // An empty expected error demands a page without errors; any other text needs only to
            // occur somewhere in the page.
            if (*c->error == '\0') {
                EXPECT_EQ("", outcome.error) << c->attributes;
            } else {
                EXPECT_NE(std::string::npos, outcome.error.find(c->error)) << c->attributes << "\n" << outcome.error;
            }
        }
    }
};

TEST_F(OXASBRulesTest, PriceRules)
{
    PriceRule("'twoSegments', 2, 'item|item', '1|10', '9|0', '1|2', 'dollars|dollars', '0|0', 'quantity|quantity'");
    // Quantity 6 reaches the steps 2, 4 and 6: three breaks of 1.00 off 6.00 leave 3.00. Quantity
    // 7 lies above the end value, so the segment drops out entirely instead of keeping the breaks
    // up to 6.
    PriceRule("'bounded', 1, 'item', '2', '6', '1.00', 'dollars', '2', 'quantity'");
    // An end value of 0 sets no upper bound, so quantity 10 still gets the break: 10.00 less 1.00,
    // where a step of 1 would take it ten times.
    PriceRule("'once', 1, 'item', '1', '0', '1', 'dollars', '0', 'quantity'");
    PriceRule("'stepEmpty', 1, 'item', '1', '0', '1', 'dollars', '', 'quantity'");
    PriceRule("'stepText', 1, 'item', '1', '0', '1', 'dollars', 'two', 'quantity'");
    PriceRule("'stepNegative', 1, 'item', '1', '0', '1', 'dollars', '-2', 'quantity'");
    // Quantity 100 holds 1,000,000 steps of 0.0001, plus the one at start value 0: 1,000,001
    // breaks make 100.0001, and 200 less that is 99.9999. Leaving out the first step would show as
    // 100.00.
    PriceRule("'fine', 1, 'item', '0', '0', '0.0001', 'dollars', '0.0001', 'quantity'");
    // Steps at 1 and 2 would take 200 off a total of 20.
    PriceRule("'tooMuch', 1, 'item', '1', '0', '100', 'dollars', '1', 'quantity'");
    PriceRule("'noSegments', 0, 'item', '1', '0', '1', 'dollars', '0', 'quantity'");
    PriceRule("'negativeCount', -1, 'item', '1', '0', '1', 'dollars', '0', 'quantity'");
    PriceRule("'hugeCount', 5000, 'item', '1', '0', '1', 'dollars', '0', 'quantity'");
    // These three rows differ only in their scheme. With quantity 2 and multiplier 6 the quantity
    // measure is 2, below the start of 12, while weight and dollars both come to exactly 12 and
    // get the break, so the start value itself is included.
    PriceRule("'byQuantity', 1, 'item', '12', '0', '1', 'dollars', '0', 'quantity'");
    PriceRule("'byWeight', 1, 'item', '12', '0', '1', 'dollars', '0', 'weight'");
    PriceRule("'byDollars', 1, 'item', '12', '0', '1', 'dollars', '0', 'DOLLAR AMOUNT'");
    // Unlike the end value 0 of 'once', an empty end keeps the segment from applying: quantity 5
    // stays at 5.00. An empty start, in the next row, holds nothing back: 5 less 1 is 4.00.
    PriceRule("'emptyEnd', 1, 'item', '1', '', '1', 'dollars', '0', 'quantity'");
    PriceRule("'emptyStart', 1, 'item', '', '0', '1', 'dollars', '0', 'quantity'");
    PriceRule("'unsaved', 1, '', '', '', '', '', '', ''");
    PriceRule("'wrongThenRight', 2, 'basket|Item', '1|1', '0|0', '1|1', 'dollars|dollars', '0|0', 'quantity|quantity'");
    // With basket=yes the price is already the basket's total: quantity 3 only meets the start of
    // 2, and the tenth is taken from 100, not from 300.
    PriceRule("'basketTenth', 1, 'basket', '2', '0', '10', 'percent', '0', 'quantity'");
    PriceRule("'O''Rule', 1, 'item', '1', '0', '1', 'dollars', '0', 'quantity'");
    // An undefined rule's page carries two texts and a Case holds one, so 'nosuch' is evaluated
    // twice.
    const char kUndefined[] = "Please specify existing price rule.";
    const char kScope[] = "Please specify item scoped price rules for individual products and basket scoped price rules "
                          "for the entire basket.";
    const Case cases[] = {
        // One unit in two free: the worked example, then every second unit.
        {"kind=price rule=buyOneGetOneFree quantity=2 price=10.00", "10.00", ""},
        {"kind=price rule=buyOneGetOneFree quantity=1 price=10.00", "10.00", ""},
        {"kind=price rule=buyOneGetOneFree quantity=3 price=10.00", "20.00", ""},
        {"kind=price rule=buyOneGetOneFree quantity=4 price=10.00", "20.00", ""},
        {"kind=price rule=buyOneGetOneFree quantity=6 price=10.00", "30.00", ""},
        {"kind=price rule=BUYONEGETONEFREE quantity=2 price=10.00", "10.00", ""},
        // 33.333333333333 reads as 33.3333: 9.999 rounds to 10.00.
        {"kind=price rule=buyTwoGetOneFree quantity=3 price=10.00", "20.00", ""},
        {"kind=price rule=buyTwoGetOneFree quantity=6 price=10.00", "40.00", ""},
        {"kind=price rule=buyOneGetAnotherAt50PercentOff quantity=4 price=10.00", "30.00", ""},
        {"kind=price rule=buyOneGetAnotherAt25PercentOff quantity=2 multiplier=3 price=10.00", "52.50", ""},
        // Only the first segment that applies counts.
        {"kind=price rule=twoSegments quantity=12 price=1", "10.00", ""},
        {"kind=price rule=twoSegments quantity=5 price=1", "4.00", ""},
        {"kind=price rule=bounded quantity=7 price=1", "7.00", ""},
        {"kind=price rule=bounded quantity=6 price=1", "3.00", ""},
        {"kind=price rule=once quantity=10 price=1", "9.00", ""},
        // Steps that do not count apply the segment once.
        {"kind=price rule=stepEmpty quantity=10 price=1", "9.00", ""},
        {"kind=price rule=stepText quantity=10 price=1", "9.00", ""},
        {"kind=price rule=stepNegative quantity=10 price=1", "9.00", ""},
        // A million steps, counted, not walked.
        {"kind=price rule=fine quantity=100 price=2", "99.9999", ""},
        // Never below zero.
        {"kind=price rule=tooMuch quantity=2 price=10", "0.00", ""},
        {"kind=price rule=noSegments quantity=10 price=1", "10.00", ""},
        {"kind=price rule=negativeCount quantity=10 price=1", "10.00", ""},
        {"kind=price rule=hugeCount quantity=10 price=1", "10.00",
         "The price rule \"hugeCount\" has 5000 segments; a rule has at most 1000."},
        // The multiplier: not in the quantity measure, in the others.
        {"kind=price rule=byQuantity quantity=2 multiplier=6 price=1 weight=1", "12.00", ""},
        {"kind=price rule=byWeight quantity=2 multiplier=6 price=1 weight=1", "11.00", ""},
        {"kind=price rule=byDollars quantity=2 multiplier=6 price=1", "11.00", ""},
        // Null is not zero.
        {"kind=price rule=emptyEnd quantity=5 price=1", "5.00", ""},
        {"kind=price rule=emptyStart quantity=1 price=5", "4.00", ""},
        {"kind=price rule=unsaved quantity=2 price=3", "6.00", kScope},
        // The wrong scope is reported, and the right segment still applies.
        {"kind=price rule=wrongThenRight quantity=2 price=3", "5.00",
         "The price rule \"wrongThenRight\" contains an invalid scope."},
        {"kind=price rule=basketTenth basket=yes quantity=3 price=100", "90.00", ""},
        {"kind=price rule=buyOneGetOneFree basket=yes quantity=3 price=100", "100.00", kScope},
        {"kind=price rule=nosuch quantity=2 price=3", "6.00", "The price rule \"nosuch\" is undefined."},
        {"kind=price rule=nosuch quantity=2 price=3", "6.00", kUndefined},
        // A name is matched whole: no wildcard, a quote its own.
        {"kind=price rule=buy* quantity=2 price=10", "20.00", kUndefined},
        {"kind=price rule=\"O'Rule\" quantity=2 price=10", "19.00", ""},
    };
    Run(std::begin(cases), std::end(cases));
}

TEST_F(OXASBRulesTest, ShippingRules)
{
    // Weight 3.5 gives four charges of 1.00 and the base of 5.00, together 9.00; the last half
    // adds nothing.
    ShippingRule("'perPound', '5.00', 'dollars', 1, 'basket', '', '', '0', '0', '1.00', 'dollars', '1', 'weight'");
    ShippingRule("'percentBase', '10', 'Percent', 0, '', '', '', '', '', '', '', '', ''");
    ShippingRule("'unsaved', '0', '', 1, '', '', '', '', '', '', '', '', ''");
    ShippingRule("'withItemBase', '', '', 1, 'item', '3', 'dollars', '1', '0', '2', 'dollars', '1', 'quantity'");
    // Each percentage is rounded by itself: 10 percent of 45.55 is 4.56 and 5 percent is 2.28,
    // together 6.84. Rounding only the sum, 6.8325, would give 6.83.
    ShippingRule("'percentCharge', '', '', 1, 'item', '10', 'percent', '1', '0', '5', 'percent', '0', 'quantity'");
    // The start lies one cent above the first case's amount of 20.00. Were the amount multiplied
    // again by quantity 3 and multiplier 2, it would reach 120.00 and be charged.
    ShippingRule("'byAmount', '', '', 1, 'item', '', '', '20.01', '0', '1', 'dollars', '0', 'dollar amount'");
    ShippingRule("'stepZero', '', '', 1, 'item', '', '', '1', '0', '1.5', 'dollars', '0', 'quantity'");
    const Case cases[] = {
        // Charges at 0, 1, 2 and 3 on top of the base.
        {"kind=shipping rule=perPound basket=yes weight=3.5", "9.00", ""},
        {"kind=shipping rule=percentBase amount=45.55", "4.56", ""},
        {"kind=shipping rule=unsaved amount=45.55", "0.00",
         "Please specify item scoped shipping rules for individual products and basket scoped shipping rules for the "
         "entire basket."},
        // The item base charge once, after the steps, only when a segment
        // applies; no base charge prints as 0.00.
        {"kind=shipping rule=withItemBase quantity=2", "7.00", ""},
        {"kind=shipping rule=withItemBase quantity=0", "0.00", ""},
        {"kind=shipping rule=percentCharge quantity=1 amount=45.55", "6.84", ""},
        // The line's total after its price rule is the dollar measure.
        {"kind=shipping rule=byAmount quantity=3 multiplier=2 amount=20.00", "0.00", ""},
        {"kind=shipping rule=byAmount quantity=1 amount=30.00", "1.00", ""},
        {"kind=shipping rule=stepZero quantity=9", "1.50", ""},
        {"kind=shipping rule=nosuch quantity=1", "0.00", "The shipping rule \"nosuch\" is undefined."},
        {"kind=shipping rule=nosuch quantity=1", "0.00", "Please specify existing shipping rule."},
    };
    Run(std::begin(cases), std::end(cases));
}

TEST_F(OXASBRulesTest, TaxRulesAndChains)
{
    // For "Northland, North" this link matches the first entry and adds 5.00, then State matches
    // the second and adds 2.50. With "Northland" alone State has no entry to match, so the tax
    // stays at 5.00.
    TaxRule("'Country', 1, 'item', '5', 'Northland, *', 'State'");
    // The tab and the space around the names must not hinder a match.
    TaxRule("'State', 1, 'item', '2.5', '\tNorth ,South', ''");
    // This location matches even an empty one, whereas the empty list in the next row matches
    // nothing.
    TaxRule("'Anywhere', 1, 'item', '10', 'ANY LOCATION', ''");
    TaxRule("'Nowhere', 1, 'item', '10', '', ''");
    TaxRule("'Self', 1, 'item', '1', '*', 'Self'");
    TaxRule("'Ping', 1, 'item', '1', '*', 'Pong'");
    // The lower-case 'ping' still counts as the rule Ping, so the chain stops after two links of
    // 1.00 each.
    TaxRule("'Pong', 1, 'item', '1', '*', 'ping'");
    // The segment that applies also picks the next rule. An item ends its chain at the second
    // segment's empty name; a basket goes on to Missing and keeps its 50.00 when that rule is not
    // found.
    TaxRule("'Split', 2, 'basket|item', '50|3', '*|East,West', 'Missing|'");
    TaxRule("'Unsaved', 1, '', '', '', ''");
    // Rounding only at the end would give 0.01 for the two halves, so the expected 0.02 tells the
    // two ways apart.
    TaxRule("'Half', 1, 'item', '0.5', '*', 'Half2'");
    TaxRule("'Half2', 1, 'item', '0.5', '*', ''");
    const char kCycle[] = "a chain applies each rule once.";
    const Case cases[] = {
        // The worked example: link k matches location entry k.
        {"kind=chain rule=Country amount=100.00 location=\"Northland, North\"", "7.50", ""},
        {"kind=chain rule=Country amount=100.00 location=\"Northland\"", "5.00", ""},
        {"kind=chain rule=Country amount=100.00 location=\"Elsewhere, South \"", "7.50", ""},
        {"kind=tax rule=Country amount=100.00 location=\"Elsewhere\"", "5.00", ""},
        {"kind=chain rule=Anywhere amount=20 location=\"\"", "2.00", ""},
        {"kind=chain rule=Nowhere amount=20 location=\"x\"", "0.00", ""},
        // The running tax rounded after each link: 0.005 gives 0.01, then
        // 0.015 gives 0.02.
        {"kind=chain rule=Half amount=1", "0.02", ""},
        // A chain that comes back to a rule stops there.
        {"kind=chain rule=Self amount=100", "1.00", "The tax rule \"Self\" comes back in the chain"},
        {"kind=chain rule=Ping amount=100", "2.00", kCycle},
        // The wrong scope is kept, the right segment still taxes.
        {"kind=chain rule=Split amount=100 location=\"West\"", "3.00",
         "The tax rule \"Split\" contains an invalid scope."},
        {"kind=chain rule=Unsaved amount=100", "0.00",
         "Please specify item scoped tax rules for individual products and basket scoped tax rules for the entire "
         "basket."},
        {"kind=chain rule=Split basket=yes amount=100 location=\"x\"", "50.00",
         "The tax rule \"Missing\" is undefined."},
        {"kind=chain rule=nosuch amount=100", "0.00", "The tax rule \"nosuch\" is undefined."},
    };
    Run(std::begin(cases), std::end(cases));
}

TEST_F(OXASBRulesTest, ACachedRuleIsReadOnceAndAgainAfterTheStampMoves)
{
    PriceRule("'cached', 1, 'item', '1', '0', '1', 'dollars', '0', 'quantity'");
    EXPECT_EQ("9.00", Evaluate("kind=price rule=cached quantity=10 price=1").result);
    EXPECT_NE(std::string::npos, LastTrace().find("MSEc")) << LastTrace();
    // Another spelling of the name has to find the same cached rule, or this page would search
    // again.
    EXPECT_EQ("9.00", Evaluate("kind=price rule=CACHED quantity=10 price=1").result);
    EXPECT_EQ(std::string::npos, LastTrace().find("MSEc")) << LastTrace();

    // Changed behind the cache: the old rule until the stamp moves.
    ASSERT_TRUE(Execute("UPDATE __OXADB__SB_Price_Rules__ SET PriceBreak = '2' WHERE Name = 'cached'"));
    EXPECT_EQ("9.00", Evaluate("kind=price rule=cached quantity=10 price=1").result);
    EXPECT_EQ("bumped", myHost.RunPage("<oxaSBProbeBumpRules>").body);
    // 10 less the new break of 2; the trace below shows that the rule was searched for again.
    EXPECT_EQ("8.00", Evaluate("kind=price rule=cached quantity=10 price=1").result);
    EXPECT_NE(std::string::npos, LastTrace().find("MSEc")) << LastTrace();
    // A second change and bump show that the stamp can move more than once, each move dropping the
    // rule read before it.
    ASSERT_TRUE(Execute("UPDATE __OXADB__SB_Price_Rules__ SET PriceBreak = '3' WHERE Name = 'cached'"));
    EXPECT_EQ("bumped", myHost.RunPage("<oxaSBProbeBumpRules>").body);
    EXPECT_EQ("7.00", Evaluate("kind=price rule=cached quantity=10 price=1").result);
}

TEST_F(OXASBRulesTest, AWarmBasketPageSearchesItsOptionsAndItsLinesAndNoRule)
{
    ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, Value) VALUES ('shop', 7000, 'shop'), "
                        "('shop', 7001, 'Token')"));
    // Both lines share one rule. Line A has quantity 2 at 10 and pays for one, 10.00; line B has a
    // single unit and keeps its 5.00.
    ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Data__ (Token, UniqueID, Quantity, QuantityMultiplier, ProductID, "
                        "Price, Shipping, Weight, PriceRule) VALUES ('ABC', '1.0', 2, 1, 'A', 10, 1, 0, "
                        "'buyOneGetOneFree'), ('ABC', '1.1', 1, 1, 'B', 5, 0, 0, 'buyOneGetOneFree')"));
    // The token has to equal the Token of the two rows above; the request stays set for both page
    // runs.
    myHost.Request().query = "oxaToken=ABC";
    const char kPage[] = "<oxaSBProbeBasket handle=\"shop\">[&oxaDBFieldProductID; &oxaSBItemPriceTotal;]"
                         "</oxaSBProbeBasket>";
    EXPECT_EQ("[A 10.00][B 5.00]", myHost.RunPage(kPage).body);
    // The first run fills the cache; only this second one is counted.
    EXPECT_EQ("[A 10.00][B 5.00]", myHost.RunPage(kPage).body);
    const std::string warm = LastTrace();
    std::size_t searches = 0;
    // Going on from at + 1 keeps the same match from being counted twice.
    for (std::size_t at = warm.find("MSEc"); at != std::string::npos; at = warm.find("MSEc", at + 1))
        ++searches;
    // The options, the lines and the rules' stamp record that servers sharing
    // the rules' database follow; no rule.
    EXPECT_EQ(3u, searches) << warm;
}

} // namespace
