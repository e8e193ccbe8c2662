// oxaShoppingBasket in the module test host, against the region's real
// SQLite file: a cookie basket filled from posted buy fields and shown with
// its rules and totals, refused fields and quantities, the basket's own
// changes (quantities, deletions), the token methods, and the visitor's
// text kept inert on the page.
#include "OXAModuleKeys.h"
#include "OXAModuleTestFixture.h"
#include "ShoppingBasketModule.h"

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

namespace {

// SetUp puts this key in the environment, and the foreign buy field further down is enciphered
// under a different one.
const char kKey[] = "Basket-Test-Key1";
const char kBasket[] = "<oxaShoppingBasket handle=\"shop\"></oxaShoppingBasket>";
// Each basket line comes out as one bracketed group of product, quantity, price total and shipping
// total, such as "[W1 2 10.00 0.00]". Bodies can therefore be compared whole, and a page without
// any "[" has shown no line.
const char kLines[] = "<oxaShoppingBasket handle=\"shop\">[&oxaDBFieldProductID; &oxaDBFieldQuantity; "
                      "&oxaSBItemPriceTotal; &oxaSBItemShippingTotal;]</oxaShoppingBasket>";

// The helpers share the one request held by myHost, whose query and headers stay from call to
// call. A test that has taken a cookie remains that visitor until it replaces or clears the
// headers.
class OXAShoppingBasketTagTest : public OXAModuleTest
{
protected:
    void SetUp() override
    {
        setenv(kSBEncryptionKey.setting, kKey, 1);
        OXAModuleTest::SetUp();
        // The first basket page builds the tables; the basket keeps its
        // token in a cookie.
        ASSERT_EQ(200, myHost.RunPage(kBasket).status);
        // This has to follow the page run above, because its SQL names the configuration table,
        // which that page creates.
        Method("Cookie");
    }
    // The environment belongs to the whole process, so a key left set here would reach whatever
    // test runs next.
    void TearDown() override { unsetenv(kSBEncryptionKey.setting); }

    void Method(const std::string& method_i)
    {
        // All configuration rows are replaced by two for the basket "shop", so a test can call
        // this again midway to switch how the token travels, as from "Token" to "both". The method
        // is pasted between single quotes unescaped and must not contain one.
        ASSERT_TRUE(Execute("DELETE FROM __OXADB__SB_Configs__; INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, "
                            "Value) VALUES ('shop', 7000, 'shop'), ('shop', 7001, '" + method_i + "')"));
    }
    // The buy field's name that the tag writes.
    std::string BuyField(const std::string& attributes_i)
    {
        // The button's page is run on a fresh request and the caller's request is put back
        // afterwards. A test can thus make a field at any point without losing the cookie or query
        // it has set up.
        const OXAModuleTestRequest kept = myHost.Request();
        myHost.ResetRequest();
        const std::string page = myHost.RunPage("<oxaBuyMe " + attributes_i + " mode=\"hidden\">").body;
        myHost.Request() = kept;
        std::smatch found;
        // An ASSERT cannot be used in a function that returns a value, so a page without the field
        // is reported here and the caller gets an empty string. The captured text includes the
        // "oxaBuyMe=" prefix and can be posted as it is.
        EXPECT_TRUE(std::regex_search(page, found, std::regex("name=\"(oxaBuyMe=[^\"]*)\""))) << page;
        return found.size() > 1 ? found[1].str() : std::string();
    }
    OXAModuleTestPage Post(const OXAModuleTestRequest::Fields& fields_i, const std::string& page_i = kLines)
    {
        myHost.Request().method = "POST";
        myHost.Request().postFields = fields_i;
        const OXAModuleTestPage page = myHost.RunPage(page_i);
        // Back to a plain visit, or the next RunPage would post the same fields again. Query and
        // headers are left alone, so successive posts stay with the same visitor.
        myHost.Request().method = "GET";
        myHost.Request().postFields.clear();
        return page;
    }
    void UseCookie(const OXAModuleTestPage& page_i)
    {
        std::smatch found;
        const std::string cookie = page_i.Header("Set-Cookie");
        // The pattern asks for at least one character, so a cookie sent with an empty token fails
        // here. The failed assertion leaves this helper but does not stop the test that called it.
        ASSERT_TRUE(std::regex_search(cookie, found, std::regex("^oxaToken=([0-9A-Z]+);"))) << cookie;
        // The assignment replaces all earlier headers, not just a former cookie.
        myHost.Request().headers = {{"Cookie", "oxaToken=" + found[1].str()}};
    }
};

TEST_F(OXAShoppingBasketTagTest, ACookieBasketTakesThePostedProductsAndShowsThemWithTheirRulesAndTotals)
{
    const std::string widget = BuyField("productID=\"W1\" name=\"Widget\" price=\"10.00\" priceRule=\"buyOneGetOneFree\"");
    const std::string gadget = BuyField("productID=\"G2\" price=\"3\" shipping=\"1.5\" quantityMultiplier=\"2\"");
    // The "size" argument is no buy field, and neither button names it as a qualifier. It adds no
    // line but still takes up argument index 1 between the two products.
    const OXAModuleTestPage first = Post({{widget, "2"}, {"size", "XL"}, {gadget, "1"}});
    ASSERT_EQ(200, first.status) << first.body;
    // W1 is two at 10.00 with one of them free, so 10.00. G2 is 1 x 2 (the multiplier) x 3 = 6.00,
    // and its shipping is 1 x 2 x 1.5 = 3.00. The subtotal is then 16.00 and the total 19.00.
    EXPECT_EQ("[W1 2 10.00 0.00][G2 1 6.00 3.00]", first.body);
    EXPECT_EQ("16.00", first.variables.at("oxaSBSubtotal"));
    EXPECT_EQ("3.00", first.variables.at("oxaSBShippingTotal"));
    EXPECT_EQ("19.00", first.variables.at("oxaSBTotal"));

    // The token cookie: 28 days ahead at the same clock time, GMT.
    const std::string cookie = first.Header("Set-Cookie");
    std::smatch found;
    ASSERT_TRUE(std::regex_match(cookie, found,
                                 std::regex("oxaToken=([0-9A-Z]{1,25}); path=/; expires=[A-Z][a-z]{2}, (\\d\\d) "
                                            "([A-Z][a-z]{2}) (\\d{4}) (\\d\\d):(\\d\\d):(\\d\\d) GMT")))
        << cookie;
    // strptime fills in just the parts its format names, so the structure starts zeroed. timegm
    // reads it as UTC, which keeps the test independent of the machine's time zone.
    struct tm expiry = {};
    strptime((found[2].str() + " " + found[3].str() + " " + found[4].str() + " " + found[5].str() + ":" +
              found[6].str() + ":" + found[7].str())
                 .c_str(),
             "%d %b %Y %H:%M:%S", &expiry);
    const double ahead = difftime(timegm(&expiry), time(nullptr));
    // 28 days are 2,419,200 seconds; the two minutes of tolerance cover the time between the
    // module's reading of the clock and this one.
    EXPECT_NEAR(28 * 24 * 3600, ahead, 120) << cookie;

    // Stored under the token, one stamp for the post, each line ending in
    // its argument's index.
    const std::string token = found[1].str();
    // The %g format writes whole numbers without a fraction, 10 and not 10.0, so the rows can be
    // compared as text. UniqueID comes last because it differs from run to run and is cut off at
    // the final "|".
    const std::vector<std::string> rows =
        Query("SELECT Token, ProductID, printf('%g', Quantity), printf('%g', Price), printf('%g', QuantityMultiplier), "
              "Qualifier1, PriceRule, UniqueID "
              "FROM __OXADB__SB_Data__ ORDER BY OXAIDFIELD");
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(0u, rows[0].find(token + "|W1|2|10|1||buyOneGetOneFree|")) << rows[0];
    EXPECT_EQ(0u, rows[1].find(token + "|G2|1|3|2|||")) << rows[1];
    const std::string first_id = rows[0].substr(rows[0].rfind('|') + 1);
    const std::string second_id = rows[1].substr(rows[1].rfind('|') + 1);
    // The widget was argument 0 and the gadget argument 2, with "size" between them. The two IDs
    // must therefore agree in everything but their last character, "0" against "2".
    EXPECT_EQ(first_id.substr(0, first_id.size() - 1) + "2", second_id);
    EXPECT_EQ('0', first_id.back());

    // The next request with the cookie: the same basket, no cookie sent.
    UseCookie(first);
    const OXAModuleTestPage again = myHost.RunPage(kLines);
    EXPECT_EQ("[W1 2 10.00 0.00][G2 1 6.00 3.00]", again.body);
    EXPECT_EQ("", again.Header("Set-Cookie"));

    // Another visitor has a basket of its own.
    myHost.Request().headers.clear();
    EXPECT_EQ(std::string::npos, myHost.RunPage(kLines).body.find('[')) << "no lines";
}

TEST_F(OXAShoppingBasketTagTest, ARuleChangedByAnotherServerOnTheDatabaseIsUsedOnceItsStampRecordMoved)
{
    // The line's rule looked for makes the rule table.
    const OXAModuleTestPage first = Post({{BuyField("productID=\"W1\" price=\"10.00\" priceRule=\"changing\""), "1"}});
    UseCookie(first);
    // The line was bought before its rule had a row. With a price break of 1 in dollars, the 10.00
    // line now costs 9.00.
    ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Price_Rules__ (Name, SegmentCount, Scope, StartValue, EndValue, "
                        "PriceBreak, Scale, Step, Scheme) VALUES ('changing', 1, 'item', '1', '0', '1', 'dollars', "
                        "'0', 'quantity')"));
    std::string shown = myHost.RunPage(kLines).body;
    EXPECT_EQ("[W1 1 9.00 0.00]", shown);
    // Another server changes the rule: this server's stamp file stays, the
    // stamp record in the database moves.
    const struct
    {
        // The first step adds a stamp record and the second rewrites what is there, so both a new
        // and an altered record must be noticed. The expected prices are 10 - 2 = 8.00 and 10 - 3
        // = 7.00.
        const char* priceBreak;
        const char* stamp;
        const char* body;
    } steps[] = {
        {"2", "INSERT INTO __OXADB__SB_Rule_Stamp__ (Stamp) VALUES ('another server')", "[W1 1 8.00 0.00]"},
        {"3", "UPDATE __OXADB__SB_Rule_Stamp__ SET Stamp = 'moved again'", "[W1 1 7.00 0.00]"},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(Execute(std::string("UPDATE __OXADB__SB_Price_Rules__ SET PriceBreak = '") + step.priceBreak +
                            "' WHERE Name = 'changing'"));
        // The rule's row has already changed at this point, yet the page must still show the
        // previous price, because the stamp has not moved.
        EXPECT_EQ(shown, myHost.RunPage(kLines).body) << "cached until the stamp moves";
        ASSERT_TRUE(Execute(step.stamp));
        EXPECT_EQ(step.body, myHost.RunPage(kLines).body) << step.stamp;
        // The price just shown is what the next step must still find before its own stamp moves.
        shown = step.body;
    }
}

TEST_F(OXAShoppingBasketTagTest, ARefusedFieldOrQuantityAddsNothingAndTheOtherFieldsAreStillTaken)
{
    const std::string good = BuyField("productID=\"OK\" price=\"1\"");
    std::string changed = good;
    // Index 20 lies beyond the nine characters of "oxaBuyMe=", so the change falls in the
    // enciphered part and not in the prefix. Choosing between "A" and "B" makes sure that the
    // character really differs.
    changed[20] = changed[20] == 'A' ? 'B' : 'A';
    // This field is enciphered whole and uncut, only under a key that is not kKey, so its refusal
    // must come from the key.
    const std::string foreign =
        "oxaBuyMe=" + std::string(OXAModuleEncipherCheckedWithKey("Another-key-1234", kSBEncryptionKey.setting,
                                                                  "BAD---Cheap---------0.01")
                                      .GetCStringAccess());
    const struct
    {
        const char* name;
        // The refused entry stands first and a good one second, which shows that a refusal does
        // not end the reading of the post.
        OXAModuleTestRequest::Fields fields;
        // The message is given as it stands in the page, with its quotation marks escaped.
        const char* error;
    } cases[] = {
        {"another key", {{foreign, "1"}, {good, "1"}}, "its buy button was not made by this shop"},
        {"changed", {{changed, "1"}, {good, "1"}}, "its buy button was not made by this shop"},
        {"cut", {{good.substr(0, good.size() - 50), "1"}, {good, "1"}}, "its buy button was not made by this shop"},
        {"a negative quantity", {{good, "-1"}, {good, "1"}}, "The quantity &quot;-1&quot; is not a number"},
        {"no number", {{good, "abc"}, {good, "1"}}, "The quantity &quot;abc&quot; is not a number"},
        {"too many", {{good, "1000000000"}, {good, "1"}}, "The quantity &quot;1000000000&quot; is not a number"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Execute("DELETE FROM __OXADB__SB_Data__"));
        const OXAModuleTestPage page = Post(c.fields);
        EXPECT_TRUE(Holds(page.body, c.error)) << c.name << "\n" << page.body;
        EXPECT_TRUE(Holds(page.body, "Invalid Value")) << c.name;
        // No cookie is sent in this test, so the query reads the table across all tokens. Exactly
        // one row proves both that the refused entry stored nothing and that the good one was
        // stored.
        EXPECT_EQ(std::vector<std::string>({"OK|1"}), Query("SELECT ProductID, printf('%g', Quantity) FROM __OXADB__SB_Data__"))
            << c.name;
    }
    // An empty box or 0 adds nothing, and is no error.
    ASSERT_TRUE(Execute("DELETE FROM __OXADB__SB_Data__"));
    const OXAModuleTestPage page = Post({{good, "0"}, {good, "0.5"}});
    EXPECT_EQ(200, page.status) << page.body;
    // The entry of 0 leaves no row, while 0.5 shows that a fraction is a valid quantity.
    EXPECT_EQ(std::vector<std::string>({"OK|0.5"}), Query("SELECT ProductID, printf('%g', Quantity) FROM __OXADB__SB_Data__"));
}

TEST_F(OXAShoppingBasketTagTest, TheBasketsControlsChangeAndDeleteTheVisitorsOwnLines)
{
    // The default template is used here because the controls looked for below are its own; kLines
    // would show none.
    const OXAModuleTestPage filled = Post({{BuyField("productID=\"A\" price=\"1\""), "2"},
                                           {BuyField("productID=\"B\" price=\"1\""), "2"},
                                           {BuyField("productID=\"C\" price=\"1\""), "2"}},
                                          kBasket);
    UseCookie(filled);
    const std::vector<std::string> ids = Query("SELECT UniqueID FROM __OXADB__SB_Data__ ORDER BY OXAIDFIELD");
    ASSERT_EQ(3u, ids.size());
    // The default template's controls name each line.
    for (const std::string& id : ids) {
        EXPECT_TRUE(Holds(filled.body, "<input type=\"image\" name=\"oxaSBDeleteItem---" + id +
                                           "---\" src=\"ImageServer.oxamodule?name=ShoppingBasketTrashcan\" "
                                           "border=\"0\">"))
            << filled.body;
        // The field's name carries the line's ID and, after it, the quantity the page showed, here
        // 2; the value is what the visitor may edit.
        EXPECT_TRUE(Holds(filled.body, "<input type=\"text\" name=\"oxaSBModifiableQuantity---" + id +
                                           "---2\" value=\"2\" size=\"3\">"));
    }
    // The trailing 2 is the quantity on the page the visitor first saw, and it stays 2 in later
    // posts even when the stored quantity has become 3.
    const auto quantity = [&](const std::string& id_i) { return "oxaSBModifiableQuantity---" + id_i + "---2"; };
    // The cases build on one another: each begins with the rows the one before it left, so their
    // order matters. In the first, 2.00 equals the quantity shown, and neither 0 nor -1 alters a
    // line.
    const struct
    {
        OXAModuleTestRequest::Fields fields;
        std::vector<std::string> rows;
    } cases[] = {
        {{{quantity(ids[0]), "2.00"}, {quantity(ids[1]), "0"}, {quantity(ids[2]), "-1"}}, {"A|2", "B|2", "C|2"}},
        {{{quantity(ids[0]), "3"}}, {"A|3", "B|2", "C|2"}},
        // A change and a deletion of one line: deleted.
        {{{quantity(ids[1]), "5"}, {"oxaSBDeleteRadioItem---" + ids[1], "REMOVE"},
          {"oxaSBDeleteRadioItem---" + ids[2], "keep"}},
         {"A|3", "C|2"}},
        // The trash can posts its name twice.
        {{{"oxaSBDeleteItem---" + ids[2] + "---.x", "4"}, {"oxaSBDeleteItem---" + ids[2] + "---.y", "7"}}, {"A|3"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(200, Post(c.fields, kBasket).status);
        EXPECT_EQ(c.rows, Query("SELECT ProductID, printf('%g', Quantity) FROM __OXADB__SB_Data__ ORDER BY OXAIDFIELD"));
    }
    // Another visitor's post changes nothing of this basket.
    myHost.Request().headers = {{"Cookie", "oxaToken=OTHER"}};
    // The line's ID is the right one and just the token differs, so knowing an ID is not enough to
    // change or delete a line.
    Post({{"oxaSBDeleteItem---" + ids[0] + "---", "1"}, {quantity(ids[0]), "9"}}, kBasket);
    EXPECT_EQ(std::vector<std::string>({"A|3"}), Query("SELECT ProductID, printf('%g', Quantity) FROM __OXADB__SB_Data__"));
}

TEST_F(OXAShoppingBasketTagTest, TheTokenTravelsAsTheBasketSays)
{
    const std::string field = BuyField("productID=\"T\" price=\"1\"");
    Method("Token");
    // The query and the cookie carry different tokens on purpose: the stored row below must be
    // under ABC, which shows that the "Token" method takes the query's.
    myHost.Request().query = "oxaToken=ABC";
    myHost.Request().headers = {{"Cookie", "oxaToken=XYZ"}};
    OXAModuleTestPage page = Post({{field, "1"}});
    EXPECT_EQ("[T 1 1.00 0.00]", page.body);
    EXPECT_EQ("", page.Header("Set-Cookie"));
    EXPECT_EQ(std::vector<std::string>({"ABC"}), Query("SELECT Token FROM __OXADB__SB_Data__"));

    Method("both");
    page = myHost.RunPage(kLines);
    EXPECT_EQ("[T 1 1.00 0.00]", page.body);
    // The cookie header still says XYZ, yet the cookie sent back holds ABC, so the query's token
    // is the one passed on.
    EXPECT_EQ(0u, page.Header("Set-Cookie").find("oxaToken=ABC; path=/; expires=")) << page.Header("Set-Cookie");
    // No path argument: the cookie is sent again, empty, and there is no
    // basket to show; a token no token maker made counts as none.
    myHost.Request().query.clear();
    page = myHost.RunPage(kLines);
    EXPECT_EQ(std::string::npos, page.body.find('[')) << page.body;
    // XYZ is still in the request's cookie here. An empty token in the answer shows that "both"
    // does not fall back on the cookie when the query has none.
    EXPECT_EQ(0u, page.Header("Set-Cookie").find("oxaToken=; path=/; expires=")) << page.Header("Set-Cookie");
    // The lower-case letters and the decoded %27, a single quote, both lie outside the digits and
    // capitals that a token is made of.
    myHost.Request().query = "oxaToken=abc%27";
    myHost.Request().headers.clear();
    EXPECT_EQ(std::string::npos, myHost.RunPage(kLines).body.find('[')) << "no lines";
}

TEST_F(OXAShoppingBasketTagTest, TheVisitorsTextIsShownAsTextAndAnUndefinedRuleShowsNoTotals)
{
    // The three arguments name the posted fields whose text becomes qualifiers 1 to 3 of the line.
    const std::string field = BuyField("productID=\"Q\" price=\"1\" qualifierPostArgument1=\"note\" "
                                       "qualifierPostArgument2=\"other\" qualifierPostArgument3=\"third\"");
    // The third placeholder is in capitals to show that its name is matched without regard to case
    // and that its text is escaped just the same.
    const char kQualifiers[] = "<oxaShoppingBasket handle=\"shop\">[&oxaDBFieldQualifier1;|&oxaDBFieldQualifier2;|"
                               "&OXADBFIELDQUALIFIER3;]</oxaShoppingBasket>";
    const OXAModuleTestPage page = Post({{field, "1"}, {"note", "\"><script>alert(1)</script>"},
                                         {"other", "{oxaGet name=\"x\"}"}, {"third", "<oxaStop>"}},
                                        kQualifiers);
    // Escaping the opening brace as &#123; is enough to keep "{oxaGet" from being run as a tag, so
    // the closing brace stays as typed.
    EXPECT_EQ("[&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;|&#123;oxaGet name=&quot;x&quot;}|&lt;oxaStop&gt;]",
              page.body);

    UseCookie(page);
    // The rule is changed in the stored line, so the failure arises when the basket is shown and
    // not when the product is added.
    ASSERT_TRUE(Execute("UPDATE __OXADB__SB_Data__ SET PriceRule = 'noSuchRule'"));
    const OXAModuleTestPage failed = myHost.RunPage(kBasket);
    EXPECT_TRUE(Holds(failed.body, "The price rule \"noSuchRule\" is undefined.")) << failed.body;
    EXPECT_TRUE(Holds(failed.body, "Please specify existing price rule.")) << failed.body;
    // The variable must be absent altogether, not zero, so a page cannot take a failed calculation
    // for a free order.
    EXPECT_EQ(0u, failed.variables.count("oxaSBTotal"));

    const OXAModuleTestPage admin = myHost.RunPage("<oxaShoppingBasket mode=\"ADMIN\"></oxaShoppingBasket>");
    // The administration asks for the administrator's credentials first.
    EXPECT_EQ(401, admin.status) << admin.body;
    const OXAModuleTestPage missing = myHost.RunPage("<oxaShoppingBasket></oxaShoppingBasket>");
    EXPECT_TRUE(Holds(missing.body, "missing its &quot;handle&quot; parameter.")) << missing.body;
}

} // namespace
