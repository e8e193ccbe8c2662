// The rule administration of <oxaShoppingBasket mode="admin"> in the module
// test host: the seven operations of each kind (add, editor, add and remove
// a segment, save, question, delete) against the region's SQLite file, the
// segment count's bounds, the tax editor's next-rule menu and its refusal of
// chains that come back, the rule stamp moved by every change, failures
// that say so, and names shown as text and matched whole.
#include "ShoppingBasketAdminTestSupport.h"

#include <sys/stat.h>

namespace {

using namespace oxatest;

// Presses the buttons of the administration page as posts and compares the HTML that comes back
// with the rows in the region's SQLite tables. One Kind describes price, shipping or tax rules, so
// the fixture's Rule can post the same operation for each of them. Record reads a row back, while
// Selected and Texts reduce an editor page to "name=value" lists that can be compared whole.
// Within a test the steps build on one another: a later expectation often relies on what an
// earlier press or a direct UPDATE left in the table.
const char kRuleName[] = "oxaShoppingBasket_RuleName";

// The buttons of one kind, the prefix and each code in base 36.
struct Kind
{
    const char* table;
    const char* prefix;
    // Rule posts this as the kOptions field along with the button.
    const char* group;
    // These are names of posted fields. The constants below fill them by position, so a new button
    // must go into the same place in all three.
    std::string list, add, edit, confirm, remove, addSegment, removeSegment, save;
};
const Kind kPrice = {"__OXADB__SB_Price_Rules__", "oxaSBPriceRule_", "pricing",
                     "1oxaShoppingBasketAction=J8CSJ4", "1oxaShoppingBasketAction=I4EFLH",
                     "1oxaShoppingBasketAction=J8CT4L", "1oxaShoppingBasketAction=IYD7PF",
                     "1oxaShoppingBasketAction=IYD7QT", "1oxaShoppingBasketAction=I4EFKJ",
                     "1oxaShoppingBasketAction=IYD7PV", "1oxaShoppingBasketAction=N474HH"};
const Kind kShipping = {"__OXADB__SB_Ship_Rules__", "oxaSBShippingRule_", "shipping",
                        "1oxaShoppingBasketAction=J8H08G", "1oxaShoppingBasketAction=I4INAT",
                        "1oxaShoppingBasketAction=J8H0TX", "1oxaShoppingBasketAction=IYHFER",
                        "1oxaShoppingBasketAction=IYHFG5", "1oxaShoppingBasketAction=I4IN9V",
                        "1oxaShoppingBasketAction=IYHFF7", "1oxaShoppingBasketAction=N4BC6T"};
const Kind kTax = {"__OXADB__SB_Tax_Rules__", "oxaSBTaxRule_", "tax",
                   "1oxaShoppingBasketAction=J8IESW", "1oxaShoppingBasketAction=I4K1V9",
                   "1oxaShoppingBasketAction=J8IFED", "1oxaShoppingBasketAction=IYITZ7",
                   "1oxaShoppingBasketAction=IYIU0L", "1oxaShoppingBasketAction=I4K1UB",
                   "1oxaShoppingBasketAction=IYITZN", "1oxaShoppingBasketAction=N4CQR9"};

class OXAShoppingBasketRulesAdminTest : public OXAShoppingBasketAdminTest
{
protected:
    void SetUp() override
    {
        // The base class prepares the host first, then the configuration "shop" is added, and only
        // then are the lists opened for it. Without the tables, the tests' direct UPDATE
        // statements would fail.
        OXAShoppingBasketAdminTest::SetUp();
        Press(kAddConfig, {{kHandle, "shop"}});
        // The lists build the three tables.
        for (const Kind* kind : {&kPrice, &kShipping, &kTax})
            Press(kind->list.c_str(), {{kHandle, "shop"}});
    }
    std::string Rule(const Kind& kind_i, const std::string& button_i, const std::string& name_i,
                     Fields fields_i = {})
    {
        // The handle, the name and the group go in front of the fields a test adds, and the copy
        // taken by value leaves the caller's list alone.
        fields_i.insert(fields_i.begin(), {{kHandle, "shop"}, {kRuleName, name_i}, {kOptions, kind_i.group}});
        return Press(button_i.c_str(), fields_i);
    }
    // The named fields of the rule's record, joined by ";".
    std::string Record(const Kind& kind_i, const std::string& name_i, const std::string& fields_i)
    {
        // The columns are joined here: their values hold "|".
        std::string columns;
        // Counts open parentheses, so that only commas between fields are replaced. "Scope,
        // ifnull(Scale, '')" becomes "Scope || ';' || ifnull(Scale, '')", the comma inside the
        // call left as it is.
        int depth = 0;
        for (std::size_t i = 0; i < fields_i.size(); ++i) {
            depth += fields_i[i] == '(' ? 1 : fields_i[i] == ')' ? -1 : 0;
            if (depth == 0 && fields_i.compare(i, 2, ", ") == 0) {
                columns += " || ';' || ";
                // Skips the blank after the comma as well.
                ++i;
            } else {
                columns += fields_i[i];
            }
        }
        // In SQL, joining with a NULL gives NULL for the whole text, which is why callers wrap
        // columns that may be NULL in ifnull. The name goes into the statement as it stands, so a
        // caller must double a quote in it.
        const std::vector<std::string> rows =
            Query("SELECT " + columns + " FROM " + kind_i.table + " WHERE Name = '" + name_i + "'");
        return rows.empty() ? "<none>" : rows[0];
    }
    // "name=value" of the selected option of each menu of the page.
    static std::vector<std::string> Selected(const std::string& page_i)
    {
        std::vector<std::string> found;
        // Relies on the page's layout: each option begins a new line after CR LF, and "[^\r]*"
        // stops at that line's end. A menu laid out otherwise is not found at all.
        const std::regex menu("<select name=\"([^\"]+)\">((?:\r\n<option[^\r]*)*)\r\n</select>");
        for (std::sregex_iterator it(page_i.begin(), page_i.end(), menu), end; it != end; ++it) {
            // A named copy is needed, because the match results point into the string that was
            // searched.
            const std::string options = (*it)[2].str();
            std::smatch chosen;
            const bool any = std::regex_search(options, chosen, std::regex("<option value=\"([^\"]*)\" ?selected>"));
            found.push_back((*it)[1].str() + "=" + (any ? chosen[1].str() : "<none>"));
        }
        return found;
    }
    // "name=value" of each text field of the page.
    static std::vector<std::string> Texts(const std::string& page_i)
    {
        std::vector<std::string> found;
        // Only text fields of size 5 or 30 match, so hidden fields stay out of the list.
        const std::regex field("<input type=\"text\" size=\"(?:5|30)\" name=\"([^\"]+)\" value=\"([^\"]*)\">");
        for (std::sregex_iterator it(page_i.begin(), page_i.end(), field), end; it != end; ++it)
            found.push_back((*it)[1].str() + "=" + (*it)[2].str());
        return found;
    }
    // The stamp as a file: its inode and change time.
    std::string Stamp()
    {
        struct stat status;
        // A stamp that is not there yet reads as "none", which also differs from any stamp written
        // later.
        if (stat((myHost.RegionDataFolder() + "/SB/Rules.stamp").c_str(), &status) != 0)
            return "none";
        // The inode and the change time are both part of the text, so a new file is noticed even
        // if it gets the old inode.
        return std::to_string(status.st_ino) + "." + std::to_string(status.st_ctim.tv_sec) + "." +
               std::to_string(status.st_ctim.tv_nsec);
    }
};

TEST_F(OXAShoppingBasketRulesAdminTest, APriceRuleIsAddedEditedSegmentBySegmentAndDeleted)
{
    // An empty name must add no rule; the row count below covers this press too.
    Rule(kPrice, kPrice.add, "");
    Rule(kPrice, kPrice.add, "bulk");
    // A value unlike the defaults, so that adding "BULK" would be caught if it reset or replaced
    // the existing row.
    ASSERT_TRUE(Execute("UPDATE __OXADB__SB_Price_Rules__ SET Scope = 'BASKET' WHERE Name = 'bulk'"));
    const std::string list = Rule(kPrice, kPrice.add, "BULK"); // exists: unchanged
    EXPECT_TRUE(Holds(list, ">bulk</td>")) << list;
    // Counts the whole table, so an extra row from the empty name or from "BULK" would show.
    EXPECT_EQ(7u, Query("SELECT Name FROM __OXADB__SB_Price_Rules__").size());
    EXPECT_EQ("1;BASKET;0;0;0;;0;", Record(kPrice, "bulk", "SegmentCount, Scope, StartValue, EndValue, PriceBreak, "
                                                           "ifnull(Scale, ''), Step, ifnull(Scheme, '')"));
    // With no scope stored, the editor has to fall back to its default, "item".
    ASSERT_TRUE(Execute("UPDATE __OXADB__SB_Price_Rules__ SET Scope = NULL WHERE Name = 'bulk'"));

    const std::string editor = Rule(kPrice, kPrice.edit, "bulk");
    EXPECT_TRUE(Holds(editor, "<th bgcolor=\"#999999\" colspan=\"2\">Price Rule \"bulk\"</th>")) << editor;
    // Scale and scheme are empty in the record too, yet their menus must show "dollars" and
    // "quantity" as selected.
    EXPECT_EQ(std::vector<std::string>({"oxaSBPriceRule_Scope1=item", "oxaSBPriceRule_Scale1=dollars",
                                        "oxaSBPriceRule_Scheme1=quantity"}),
              Selected(editor));
    EXPECT_EQ(std::vector<std::string>({"oxaSBPriceRule_StartValue1=0", "oxaSBPriceRule_EndValue1=0",
                                        "oxaSBPriceRule_PriceBreak1=0", "oxaSBPriceRule_Step1=0"}),
              Texts(editor));
    EXPECT_TRUE(Holds(editor, "With a scope of \r\n<select name=\"oxaSBPriceRule_Scope1\">"));
    EXPECT_TRUE(Holds(editor, ", decrement the price by <input type=\"text\" size=\"5\" name=\"oxaSBPriceRule_PriceBreak1\""));
    EXPECT_TRUE(Holds(editor, "<input type=\"hidden\" name=\"oxaSBPriceRule_SegmentCount\" value=\"1\">"));
    EXPECT_TRUE(Holds(editor, "<input type=\"hidden\" name=\"oxaShoppingBasket_Options\" value=\"pricing\">"));
    // A rule with one segment offers no button to remove it.
    EXPECT_FALSE(Holds(editor, "Remove Segment"));

    const std::string two = Rule(kPrice, kPrice.addSegment, "bulk");
    EXPECT_TRUE(Holds(two, "value=\"Remove Segment\"")) << two;
    // Four text fields for each of two segments.
    EXPECT_EQ(8u, Texts(two).size());
    // Save takes the count from the record (2), never from the post; a
    // value missing takes its default.
    Rule(kPrice, kPrice.save, "bulk",
         {{"oxaSBPriceRule_SegmentCount", "3"}, {"oxaSBPriceRule_Scope1", "item"},
          {"oxaSBPriceRule_StartValue1", "2"}, {"oxaSBPriceRule_EndValue1", "9"}, {"oxaSBPriceRule_PriceBreak1", "10"},
          {"oxaSBPriceRule_Scale1", "percent"}, {"oxaSBPriceRule_Step1", "2"}, {"oxaSBPriceRule_Scheme1", "quantity"},
          {"oxaSBPriceRule_Scope2", "basket"}, {"oxaSBPriceRule_StartValue2", "100"},
          {"oxaSBPriceRule_PriceBreak2", "5"}, {"oxaSBPriceRule_Scheme2", "dollar amount"},
          {"oxaSBPriceRule_Scope3", "basket"}});
    // Each column holds one value per segment, joined by "|". The second segment was posted
    // without an end value, scale or step, so these read 0, dollars and 0. The third scope is
    // dropped, since the record says two segments.
    EXPECT_EQ("2;item|basket;2|100;9|0;10|5;percent|dollars;2|0;quantity|dollar amount",
              Record(kPrice, "bulk", "SegmentCount, Scope, StartValue, EndValue, PriceBreak, Scale, Step, Scheme"));
    // The name is given in capitals, and the editor must still find "bulk" and show both segments
    // as saved.
    EXPECT_EQ(std::vector<std::string>({"oxaSBPriceRule_Scope1=item", "oxaSBPriceRule_Scale1=percent",
                                        "oxaSBPriceRule_Scheme1=quantity", "oxaSBPriceRule_Scope2=basket",
                                        "oxaSBPriceRule_Scale2=dollars", "oxaSBPriceRule_Scheme2=dollar amount"}),
              Selected(Rule(kPrice, kPrice.edit, "BULK")));

    // Remove Segment trims the last value of every list; on one segment it
    // changes nothing.
    EXPECT_FALSE(Holds(Rule(kPrice, kPrice.removeSegment, "bulk"), "Remove Segment"));
    // "item|basket" is cut to "item", and the other lists likewise, so the first segment's values
    // remain.
    EXPECT_EQ("1;item;2;9;10;percent;2;quantity",
              Record(kPrice, "bulk", "SegmentCount, Scope, StartValue, EndValue, PriceBreak, Scale, Step, Scheme"));
    // Pressed again with one segment left, which must stay.
    Rule(kPrice, kPrice.removeSegment, "bulk");
    EXPECT_EQ("1;item", Record(kPrice, "bulk", "SegmentCount, Scope"));

    // The question, then the deletion.
    const std::string question = Rule(kPrice, kPrice.confirm, "bulk");
    EXPECT_TRUE(Holds(question, "<td colspan=\"2\" align=\"center\">Are you sure you want to delete the \"bulk\" price "
                                "rule?</td>\r\n</tr>\r\n<form method=\"post\">"))
        << question;
    // The answers are ordinary buttons: Yes carries the name of the delete operation and No that
    // of the list, so No changes nothing.
    EXPECT_TRUE(Holds(question, "name=\"" + kPrice.remove + "\" value=\"Yes\""));
    EXPECT_TRUE(Holds(question, "name=\"" + kPrice.list + "\" value=\"No\""));
    EXPECT_FALSE(Holds(question, "oxaShoppingBasket_Options"));
    // Without a name the question is not asked.
    EXPECT_TRUE(Holds(Rule(kPrice, kPrice.confirm, ""), "Price Rules"));
    // Neither the question nor the press without a name has deleted the rule yet.
    EXPECT_EQ("1", Record(kPrice, "bulk", "SegmentCount"));
    const std::string after = Rule(kPrice, kPrice.remove, "bulk");
    EXPECT_FALSE(Holds(after, ">bulk</td>")) << after;
    EXPECT_EQ("<none>", Record(kPrice, "bulk", "SegmentCount"));
}

TEST_F(OXAShoppingBasketRulesAdminTest, EachKindAddsItsZerosAndShowsItsOwnFields)
{
    Rule(kShipping, kShipping.add, "post");
    // Number fields start at 0, while the scale of the base charge is empty and gets its default
    // only in the editor.
    EXPECT_EQ("1;0;;0;0;0;0;0", Record(kShipping, "post", "SegmentCount, BaseCharge, ifnull(BaseChargeScale, ''), "
                                                          "ItemBaseCharge, StartValue, EndValue, Charge, Step"));
    const std::string editor = Rule(kShipping, kShipping.edit, "post");
    EXPECT_TRUE(Holds(editor, "\r\nBase shipping charge:  \r\n<input type=\"text\" size=\"5\" "
                              "name=\"oxaSBShippingRule_BaseCharge\" value=\"0\">\r\n<select "
                              "name=\"oxaSBShippingRule_BaseChargeScale\">"))
        << editor;
    EXPECT_EQ(std::vector<std::string>({"oxaSBShippingRule_BaseChargeScale=dollars", "oxaSBShippingRule_Scope1=item",
                                        "oxaSBShippingRule_ItemBaseChargeScale1=dollars",
                                        "oxaSBShippingRule_Scale1=dollars", "oxaSBShippingRule_Scheme1=quantity"}),
              Selected(editor));
    // Gives the rule a second segment, so that the save below has two values to store in each
    // list.
    Rule(kShipping, kShipping.addSegment, "post");
    Rule(kShipping, kShipping.save, "post",
         {{"oxaSBShippingRule_BaseCharge", "4.5"}, {"oxaSBShippingRule_BaseChargeScale", "PERCENT"},
          {"oxaSBShippingRule_Charge1", "1"}, {"oxaSBShippingRule_Charge2", "2"},
          {"oxaSBShippingRule_Scheme2", "weight"}});
    // The base charge and its scale belong to the whole rule and hold one value; the other columns
    // hold one per segment. Only the charges and the second scheme were posted, so the rest comes
    // from the defaults: item, 0, dollars, and quantity for the first segment.
    EXPECT_EQ("4.5;PERCENT;item|item;0|0;dollars|dollars;1|2;quantity|weight",
              Record(kShipping, "post", "BaseCharge, BaseChargeScale, Scope, ItemBaseCharge, ItemBaseChargeScale, "
                                        "Charge, Scheme"));
    // The scale was stored as posted, in capitals, and the menu still has to select its own
    // "percent". It is the first menu of the page, hence index 0.
    EXPECT_EQ("oxaSBShippingRule_BaseChargeScale=percent", Selected(Rule(kShipping, kShipping.edit, "post"))[0]);
    // Removing a segment leaves the whole-rule fields.
    Rule(kShipping, kShipping.removeSegment, "post");
    EXPECT_EQ("1;4.5;PERCENT;1;quantity",
              Record(kShipping, "post", "SegmentCount, BaseCharge, BaseChargeScale, Charge, Scheme"));

    // A tax rule gets its name and count only; a missing location is "*".
    Rule(kTax, kTax.add, "state");
    // The empty places may be NULL in the row, so ifnull keeps them from turning the joined text
    // into NULL.
    EXPECT_EQ("1;;;;", Record(kTax, "state", "SegmentCount, ifnull(Scope, ''), ifnull(Percent, ''), "
                                             "ifnull(Location, ''), ifnull(NextRule, '')"));
    const std::string tax = Rule(kTax, kTax.edit, "state");
    // The editor shows the missing location in words, and the missing percentage as 0.
    EXPECT_EQ(std::vector<std::string>({"oxaSBTaxRule_Percent1=0", "oxaSBTaxRule_Location1=any location"}),
              Texts(tax));
    EXPECT_TRUE(Holds(tax, "\r\n% for customers residing in \r\n<input type=\"text\" size=\"30\"")) << tax;
    Rule(kTax, kTax.save, "state", {{"oxaSBTaxRule_Percent1", "7.25"}});
    // No ifnull here: after a save the columns must hold real values, as one NULL would lose the
    // whole text. The next rule is saved as an empty string.
    EXPECT_EQ("item;7.25;*;", Record(kTax, "state", "Scope, Percent, Location, NextRule"));
}

TEST_F(OXAShoppingBasketRulesAdminTest, TheNextRuleMenuListsTheOtherTaxRulesAndChainsThatComeBackAreRefused)
{
    for (const char* name : {"city", "state", "country"})
        Rule(kTax, kTax.add, name);
    // Two segments give the rule two next-rule menus, one for each name stored below.
    Rule(kTax, kTax.addSegment, "state");
    // "COUNTRY" has to match the rule "country" despite its case. "gone" names no rule, so the
    // second menu has nothing to select.
    ASSERT_TRUE(Execute("UPDATE __OXADB__SB_Tax_Rules__ SET NextRule = 'COUNTRY|gone' WHERE Name = 'state'"));
    const std::string editor = Rule(kTax, kTax.edit, "STATE");
    EXPECT_EQ(std::vector<std::string>({"oxaSBTaxRule_Scope1=item", "oxaSBTaxRule_NextRule1=country",
                                        "oxaSBTaxRule_Scope2=item", "oxaSBTaxRule_NextRule2=<none>"}),
              Selected(editor));
    // The menu offers an empty choice and the other two rules, but not "state" itself.
    EXPECT_TRUE(Holds(editor, "<select name=\"oxaSBTaxRule_NextRule1\">\r\n<option value=\"\">\r\n<option "
                              "value=\"city\">city\r\n<option value=\"country\" selected>country\r\n</select>."))
        << editor;

    const struct
    {
        const char* rule;
        const char* next;
        // The cases run in order and share the table. The second saves city -> state, and the
        // third is refused only because of that: country -> city -> state -> country would close
        // the circle.
        bool refused;
    } cases[] = {
        {"city", "CITY", true},       // itself
        {"city", "state", false},     // state leads to country, which ends
        {"country", "city", true},    // city -> state -> country
        {"country", "", false},
    };
    for (const auto& c : cases) {
        // Read before the press, so that a refusal can be shown to leave the stored value alone.
        const std::string before = Record(kTax, c.rule, "NextRule");
        const std::string page = Rule(kTax, kTax.save, c.rule, {{"oxaSBTaxRule_NextRule1", c.next}});
        EXPECT_EQ(c.refused, Holds(page, "The tax rule was not saved: its next rules lead back to it")) << page;
        if (c.refused) {
            EXPECT_EQ(before, Record(kTax, c.rule, "NextRule")) << c.rule;
            // A refusal shows the rule's editor again, with the message.
            EXPECT_TRUE(Holds(page, "Tax Rule \"")) << page;
        } else {
            EXPECT_EQ(c.next, Record(kTax, c.rule, "NextRule")) << c.rule;
        }
    }
}

TEST_F(OXAShoppingBasketRulesAdminTest, SegmentCountsBeyondTheBoundsAreShownAndLeftAlone)
{
    Rule(kPrice, kPrice.add, "odd");
    const struct
    {
        int stored;
        bool editable;
        // Counts from 0 to 1000 can be edited. Adding a segment takes 0 to 1, but at 1000 the
        // count stays, and counts outside the bounds are not touched.
        int afterAddSegment;
    } cases[] = {{-1, false, -1}, {1001, false, 1001}, {1000, true, 1000}, {0, true, 1}};
    for (const auto& c : cases) {
        const std::string count = std::to_string(c.stored);
        // The scope "a" is a marker: a save that went through would replace it with the posted
        // "basket".
        ASSERT_TRUE(Execute("UPDATE __OXADB__SB_Price_Rules__ SET SegmentCount = " + count +
                            ", Scope = 'a' WHERE Name = 'odd'"));
        const std::string editor = Rule(kPrice, kPrice.edit, "odd");
        EXPECT_EQ(!c.editable, Holds(editor, "so it cannot be edited here.")) << count;
        if (!c.editable) {
            EXPECT_EQ(0u, Texts(editor).size()) << count;
        }
        Rule(kPrice, kPrice.save, "odd", {{"oxaSBPriceRule_Scope1", "basket"}});
        if (!c.editable) {
            // Checked only outside the bounds, since within them the save may change the scope.
            EXPECT_EQ("a", Record(kPrice, "odd", "Scope")) << count;
        }
        Rule(kPrice, kPrice.removeSegment, "odd");
        if (!c.editable) {
            EXPECT_EQ(count, Record(kPrice, "odd", "SegmentCount"));
        }
        // Puts the count back, because the save and the removal may have changed a rule within the
        // bounds, and the next press has to start from the stored value of the case.
        ASSERT_TRUE(Execute("UPDATE __OXADB__SB_Price_Rules__ SET SegmentCount = " + count + " WHERE Name = 'odd'"));
        Rule(kPrice, kPrice.addSegment, "odd");
        EXPECT_EQ(std::to_string(c.afterAddSegment), Record(kPrice, "odd", "SegmentCount")) << count;
    }
}

TEST_F(OXAShoppingBasketRulesAdminTest, EveryChangeMovesTheRuleStampAndAFailedOneSaysSo)
{
    const std::string first = Stamp();
    Rule(kPrice, kPrice.add, "bulk");
    // Adding a rule leaves the stamp as it is, and so does opening the editor below.
    EXPECT_EQ(first, Stamp());
    Rule(kPrice, kPrice.edit, "bulk");
    EXPECT_EQ(first, Stamp());
    std::string last = first;
    // The order matters: the added segment gives the removal at the end something to take away.
    for (const std::string* button : {&kPrice.addSegment, &kPrice.save, &kPrice.removeSegment}) {
        Rule(kPrice, *button, "bulk");
        EXPECT_NE(last, Stamp()) << *button;
        // Each press is compared with the stamp left by the one before it, so every one of the
        // three has to move it.
        last = Stamp();
    }

    // From here on SQLite aborts each UPDATE of a price rule, which stands in for a database that
    // fails. Deletions are not covered by the trigger.
    ASSERT_TRUE(Execute("CREATE TRIGGER no_update BEFORE UPDATE ON __OXADB__SB_Price_Rules__ BEGIN SELECT "
                        "RAISE(ABORT, 'refused'); END;"));
    const std::string before = Record(kPrice, "bulk", "Scope, StartValue");
    const std::string page = Rule(kPrice, kPrice.save, "bulk", {{"oxaSBPriceRule_StartValue1", "5"}});
    EXPECT_TRUE(Holds(page, "The price rule could not be saved: the database refused the change.")) << page;
    EXPECT_TRUE(Holds(page, "Price Rule \"bulk\""));
    // The refused save leaves the old values in the row.
    EXPECT_EQ(before, Record(kPrice, "bulk", "Scope, StartValue"));
    // The stamp moves although the update was refused, so a moved stamp does not prove that a rule
    // changed.
    EXPECT_NE(last, Stamp());
    last = Stamp();
    Rule(kPrice, kPrice.remove, "bulk");
    EXPECT_NE(last, Stamp());
}

TEST_F(OXAShoppingBasketRulesAdminTest, NamesAreShownAsTextAndMatchedWhole)
{
    // The names try markup, a quote inside an SQL text, and a "*" that would also match the others
    // if it were taken as a pattern.
    for (const char* name : {"<script>x</script>", "a'b", "a", "a*"})
        Rule(kShipping, kShipping.add, name);
    const std::string list = Press(kShipping.list.c_str(), {{kHandle, "shop"}});
    EXPECT_TRUE(Holds(list, ">&lt;script&gt;x&lt;/script&gt;</td>")) << list;
    // No markup from a name may reach the page unescaped, here or in the editor and the question
    // below.
    EXPECT_FALSE(Holds(list, "<script>"));
    const std::string editor = Rule(kShipping, kShipping.edit, "<script>x</script>");
    EXPECT_TRUE(Holds(editor, "Shipping Rule \"&lt;script&gt;x&lt;/script&gt;\"")) << editor;
    EXPECT_FALSE(Holds(editor, "<script>"));
    EXPECT_TRUE(Holds(Rule(kShipping, kShipping.confirm, "<script>x</script>"),
                      "delete the \"&lt;script&gt;x&lt;/script&gt;\" Shipping rule?"));

    Rule(kShipping, kShipping.save, "a'b", {{"oxaSBShippingRule_Charge1", "7"}});
    Rule(kShipping, kShipping.addSegment, "a*");
    // The quote is doubled for Record, which puts the name into its SELECT unchanged.
    EXPECT_EQ("7;1", Record(kShipping, "a''b", "Charge, SegmentCount"));
    // The rule "a" keeps its 0 and its one segment, although "a'b" was saved and "a*" got a
    // segment.
    EXPECT_EQ("0;1", Record(kShipping, "a", "Charge, SegmentCount"));
    EXPECT_EQ("2", Record(kShipping, "a*", "SegmentCount"));
    Rule(kShipping, kShipping.remove, "a*");
    // Only "a*" is gone. Taken as a pattern, it would have removed "a" and "a'b" with it.
    EXPECT_EQ(std::vector<std::string>({"<script>x</script>", "a'b", "a"}),
              Query("SELECT Name FROM __OXADB__SB_Ship_Rules__ ORDER BY OXAIDFIELD"));
}

TEST_F(OXAShoppingBasketRulesAdminTest, WithoutTheAdministratorOrFromAnotherSiteNoRuleChanges)
{
    Rule(kTax, kTax.add, "state");
    // The rule as it was added; each button is tried twice below and must leave it like this.
    const std::string before = Record(kTax, "state", "SegmentCount, ifnull(Percent, '')");
    const std::vector<std::string> buttons = {kTax.add, kTax.save, kTax.addSegment, kTax.removeSegment, kTax.remove};
    for (const std::string& button : buttons) {
        // This post is put together by hand instead of through Press. The reset clears what the
        // last round left in the request, so nothing from it can let this one in.
        myHost.ResetRequest();
        myHost.Request().method = "POST";
        myHost.Request().AddPostField(kHandle, "shop").AddPostField(kRuleName, "state");
        myHost.Request().AddPostField("oxaSBTaxRule_Percent1", "9").AddPostField(button, "x");
        // The page must answer 401 before it acts on the button.
        EXPECT_EQ(401, myHost.RunPage(kAdmin, kPage).status) << button;
        // The same press again, now with an Origin header that names another site. The posted 9
        // percent would show in the record if a save went through.
        const OXAModuleTestPage foreign = Answer(button.c_str(), {{kHandle, "shop"}, {kRuleName, "state"},
                                                                  {"oxaSBTaxRule_Percent1", "9"}},
                                                 {{"Origin", "http://elsewhere.example"}});
        EXPECT_TRUE(Holds(foreign.body, "The change was posted from another site")) << button;
        EXPECT_EQ(before, Record(kTax, "state", "SegmentCount, ifnull(Percent, '')")) << button;
    }
    // After all rounds the table holds the one rule, so nothing was added or deleted.
    EXPECT_EQ(1u, Query("SELECT Name FROM __OXADB__SB_Tax_Rules__").size());
}

} // namespace
