// oxaConfirmOrder in the module test host, with a scripted basket site on
// 127.0.0.1 answering the configuration and the product list: the hidden
// block, the default table and its placeholder, the totals and the
// customer summary (card number masked, visitor text kept as text), and
// the failures that end the tag before anything is written.
#include "OXAModuleTestHost.h"
#include "OXAScriptedServer.h"
#include "ShoppingBasketCheckoutTestSupport.h"
#include "ShoppingBasketConfirmOrder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using oxatest::ScriptedPeer;
using oxatest::ScriptedServer;

// One rendered line, the empty line, then subtotal, shipping, tax and total in that order: 10.00 +
// 2.00 + 0.80 = 12.80. The bracketed text is the marker the tests look for to see whether the list
// reached the page.
const char kList[] = "[A1 2]\r\n\r\n10.00,2.00,0.80,12.80";
// Holds dashes on purpose: the mask covers them as well, so these 19 characters become 15 stars
// and 1234.
const char kCard[] = "4111-1111-1111-1234";

// The options export of the configuration action: tab-separated from 7000.
std::string Configs(std::map<unsigned, std::string> options_i)
{
    // Set on the copy after the caller's options, so it wins over a 7001 given by a row. It also
    // keeps the map from being empty, which the rbegin call below needs.
    options_i[7001] = "Cookie";
    std::string text;
    // Indexing the map fills each gap with an empty text, and the highest key stays the same while
    // this happens. For example, 7003 set to Authorize.Net gives an empty 7000, a tab, Cookie, two
    // tabs for the empty 7002, then Authorize.Net.
    for (unsigned option = 7000; option <= options_i.rbegin()->first; ++option)
        text += (option == 7000 ? "" : "\t") + options_i[option];
    return text;
}

// A test posts its fields, calls Confirm to run the tag against the scripted site, then looks at
// the page, at the variables and at the list request kept in myListRequest. A test with several
// rows resets the request before each one.
class OXAShoppingBasketConfirmOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here also keeps the test body from running, so no test goes on without
        // the module.
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
        // Carries the basket token. Tests that reset the request have to add this header again
        // before they run a page.
        myHost.Request().AddHeader("Cookie", "oxaToken=TOK1");
    }

    // The card payment and the seven billing fields the automatic check
    // requires, in the default field-name set.
    void PostComplete(const std::string& billingName_i = "Ada Lovelace")
    {
        // Only the billing name varies, so that a test can put markup into one field of an
        // otherwise complete post.
        myHost.Request()
            .AddPostField("PAYMENTMETHOD", "Credit Card")
            .AddPostField("CardType", "VISA")
            .AddPostField("CCNUMBER", kCard)
            .AddPostField("EXPMO", "04")
            .AddPostField("EXPYE", "2029")
            .AddPostField("CCNAME", "A Lovelace")
            .AddPostField("bNAME", billingName_i)
            .AddPostField("bADDRESS1", "1 Analytical Way")
            .AddPostField("bCITY", "London")
            .AddPostField("bSTATE", "Ohio")
            .AddPostField("bZIPCODE", "12345")
            .AddPostField("bCOUNTRY", "Albania")
            .AddPostField("bPHONE", "555");
    }

    // The page with the tag, against a basket site answering the
    // configuration and then replyList_i; the product-list request it got
    // goes to myListRequest.
    OXAModuleTestPage Confirm(const std::string& attributes_i, const std::string& body_i,
                              const std::map<unsigned, std::string>& options_i = {},
                              const std::string& replyList_i = Reply("200 OK", kList))
    {
        // Declared before the server because the callback refers to it; locals are destroyed in
        // reverse order, so the text outlives the server that sends it.
        const std::string configs = Reply("200 OK", Configs(options_i));
        // The tag asks twice: the first request gets the options, the second the product list. A
        // tag that stops after the options never makes the second.
        ScriptedServer basket(2, [&](ScriptedPeer& peer_i, int index_i) {
            // The request is read before the answer is sent, which also puts its text among what
            // Finish returns.
            peer_i.ReadHTTPRequest();
            peer_i.Send(index_i == 0 ? configs : replyList_i);
        });
        // The attributes follow the closing quote directly, so a caller's text has to begin with a
        // space. The form around the tag gives the tests a known start of the page to measure
        // from.
        const OXAModuleTestPage page =
            myHost.RunPage("<form><oxaConfirmOrder handle=\"shop\" shoppingBasketURL=\"" + basket.GetURL("/b") +
                           "\"" + attributes_i + ">" + body_i + "</oxaConfirmOrder></form>");
        const std::vector<std::string> received = basket.Finish();
        // Stays empty when the tag ended before asking for the list, so a request from an earlier
        // run is not mistaken for this one. Decoding lets the tests search for the template in
        // plain text.
        myListRequest = received.size() > 1 ? Decoded(received[1]) : std::string();
        return page;
    }

    // Tells a variable that was never written from one stored as an empty text, a difference
    // several tests depend on.
    static std::string Variable(const OXAModuleTestPage& page_i, const std::string& name_i)
    {
        const auto found = page_i.variables.find(name_i);
        return found == page_i.variables.end() ? "<unset>" : found->second;
    }

    OXAModuleTestHost myHost;
    // Holds the request of the latest Confirm call only; each call replaces it.
    std::string myListRequest;
};

// Follows one complete card order through all that the tag produces: the page from the hidden
// fields down to the footer, the template sent out, the four totals and the three summary
// sections.
TEST_F(OXAShoppingBasketConfirmOrderTest, AnEmptyBodyGivesTheHiddenBlockTheDefaultTableTheTotalsAndTheSummary)
{
    PostComplete();
    const OXAModuleTestPage page = Confirm("", "");
    // These words belong to the message of the required field check. Stopping here prints the page
    // once instead of a run of failures with the same cause.
    ASSERT_EQ(std::string::npos, page.body.find("not given")) << page.body;
    EXPECT_EQ(0u, page.body.find("<form>\r\n\r\n\r\n<input type=\"hidden\" name=\"PAYMENTMETHOD\" "
                                 "value=\"Credit Card\">\r\n<input type=\"hidden\" name=\"CardType\" value=\"VISA\">"))
        << page.body;
    // The phone is the last hidden input, and the default table begins right after it.
    EXPECT_NE(std::string::npos, page.body.find("<input type=\"hidden\" name=\"bPHONE\" value=\"555\">\r\n\r\n\r\n"
                                                "\r\n<table border=\"1\">\r\n\t<tr>\r\n\t\t<th>\r\n\t\t\tQuantity"));
    // The lines between the header and the footer, whose labels run
    // Subtotal, Tax, Shipping, Total.
    const std::size_t lines = page.body.find("Total Price\r\n\t\t</th>\r\n\t</tr>[A1 2]\r\n\t<tr>");
    // Ends the test when the text is absent, because the searches below start from this position.
    ASSERT_NE(std::string::npos, lines) << page.body;
    // The footer shows the tax before the shipping, although the totals line of the reply has them
    // the other way round. A label that is not found gives npos, the largest value, so a missing
    // Subtotal or Tax fails one of the two comparisons below.
    const std::size_t tax = page.body.find("\t\t\tTax\r\n", lines);
    EXPECT_LT(page.body.find("\t\t\tSubtotal\r\n", lines), tax);
    EXPECT_LT(tax, page.body.find("\t\t\tShipping\r\n", lines));
    EXPECT_NE(std::string::npos, page.body.find("<td colspan=\"4\" align=\"right\">", lines));

    // The basket site rendered the default item template, stripped of its
    // line breaks and tabs.
    EXPECT_NE(std::string::npos,
              myListRequest.find("template=<tr><td align=\"center\">&nbsp;&oxaDBFieldQuantity;</td><td>&nbsp;"
                                 "&oxaDBFieldProductID;</td>"))
        << myListRequest;

    // The reply names none of its amounts, so position alone assigns them: the second, 2.00, is
    // the shipping and the third, 0.80, is the tax.
    EXPECT_EQ("10.00", Variable(page, "oxaSBSubtotal"));
    EXPECT_EQ("2.00", Variable(page, "oxaSBShippingTotal"));
    EXPECT_EQ("0.80", Variable(page, "oxaSBTax"));
    EXPECT_EQ("12.80", Variable(page, "oxaSBTotal"));

    // Compared as a whole, so a stray row or the unmasked number would fail as surely as a missing
    // row. Month and year share a single row.
    const std::string payment = Variable(page, "oxaSBPaymentInfo");
    EXPECT_EQ("<table cellpadding=\"3\" cellspacing=\"3\">\r\n<tr><td colspan=\"2\" align=\"center\"><font size=\"+2\">"
              "Payment Information</font></td></tr>"
              "\r\n<tr><td align=\"right\" width=\"50%\">Payment Method:</td><td width=\"50%\">Credit Card</td></tr>"
              "\r\n<tr><td align=\"right\" width=\"50%\">Credit Card Type:</td><td width=\"50%\">VISA</td></tr>"
              "\r\n<tr><td align=\"right\" width=\"50%\">Credit Card Number:</td><td width=\"50%\">"
              "***************1234</td></tr>"
              "\r\n<tr><td align=\"right\" width=\"50%\">Expiration Date:</td><td width=\"50%\">04&nbsp;/&nbsp;2029"
              "</td></tr>"
              "\r\n<tr><td align=\"right\" width=\"50%\">Credit Card Name:</td><td width=\"50%\">A Lovelace</td></tr>"
              "</table>",
              payment);
    // Country and phone end in a line break inside their cell while the zip code does not, and the
    // expected text keeps that difference.
    const std::string billing = Variable(page, "oxaSBBillingInfo");
    EXPECT_NE(std::string::npos,
              billing.find("<td width=\"50%\">12345</td></tr><tr><td align=\"right\" width=\"50%\">Country:</td>"
                           "<td width=\"50%\">Albania\r\n</td></tr><tr><td align=\"right\" width=\"50%\">Phone:</td>"
                           "<td width=\"50%\">555\r\n</td></tr></table>"))
        << billing;
    EXPECT_EQ("", Variable(page, "oxaSBShippingInfo")) << "an empty section is stored empty";
    // The full number travels on in the hidden block only.
    EXPECT_EQ(page.body.find(kCard), page.body.rfind(kCard));
    EXPECT_NE(std::string::npos, page.body.find(std::string("name=\"CCNUMBER\" value=\"") + kCard + "\""));
}

// Header and footer come with the default item template. A body with a template of its own gets
// just its rendered lines, and the page has to supply any table around them.
TEST_F(OXAShoppingBasketConfirmOrderTest, ThePlaceholderAloneBringsTheHeaderAndFooter)
{
    // An empty body works like the placeholder. The placeholder is recognised in any letter case,
    // within other text and more than once: two of them joined by a bar send the item template
    // twice with the bar between. The hidden block appears when displayHiddenInfo is left out or
    // is On, and not for no or maybe.
    const struct
    {
        const char* attributes;
        const char* body;
        bool framed;
        bool hidden;
        // Looked for in the request, not in the page: the placeholder is replaced before the
        // template goes to the basket site.
        const char* sentTemplate;
    } cases[] = {
        {"", "<i>&oxaDBFieldName;</i>", false, true, "template=<i>&oxaDBFieldName;</i>"},
        {" displayHiddenInfo=\"no\"", "<b>&OXASBDEFAULTTEMPLATE;</b>\r\n", true, false,
         "template=<b><tr><td align=\"center\">"},
        {" displayHiddenInfo=\"maybe\"", "&oxaSBDefaultTemplate;|&oxaSBDefaultTemplate;", true, false,
         "&oxaSBItemPriceTotal;</td></tr>|<tr>"},
        {" DISPLAYHIDDENINFO=\"On\"", "", true, true, "template=<tr>"},
    };
    for (const auto& c : cases) {
        // Clears the post of the row before, since PostComplete adds its fields to whatever the
        // request already holds.
        myHost.ResetRequest();
        myHost.Request().AddHeader("Cookie", "oxaToken=TOK1");
        PostComplete();
        const OXAModuleTestPage page = Confirm(c.attributes, c.body);
        EXPECT_EQ(c.framed, page.body.find("<table border=\"1\">") != std::string::npos) << c.body << page.body;
        EXPECT_EQ(c.framed, page.body.find("Subtotal") != std::string::npos) << c.body;
        EXPECT_EQ(c.hidden, page.body.find("type=\"hidden\"") != std::string::npos) << c.attributes;
        EXPECT_NE(std::string::npos, page.body.find("[A1 2]")) << c.body;
        EXPECT_NE(std::string::npos, myListRequest.find(c.sentTemplate)) << c.body << "\n" << myListRequest;
        // The totals are stored even when no footer shows them, so a page with its own template
        // can place them itself.
        EXPECT_EQ("12.80", Variable(page, "oxaSBTotal")) << c.body;
    }
}

// What the visitor typed is written into an attribute and into a table cell, and in both it has to
// arrive as characters and not as markup.
TEST_F(OXAShoppingBasketConfirmOrderTest, VisitorTextComesBackAsTextInTheSummaryAndTheHiddenBlock)
{
    // The first value would end the attribute it is written into; the others look like tags, one
    // in angle brackets and one in braces.
    for (const std::string name : {"\"><b>x</b>", "<oxaStop>", "{oxaGet name=\"x\"}"}) {
        myHost.ResetRequest();
        myHost.Request().AddHeader("Cookie", "oxaToken=TOK1");
        PostComplete(name);
        const OXAModuleTestPage page = Confirm("", "&oxaSBDefaultTemplate;");
        ASSERT_NE(std::string::npos, page.body.find("[A1 2]")) << name << page.body;
        // The unchanged text must be missing both from the page and from the stored section, since
        // a page may write that variable out later.
        EXPECT_EQ(std::string::npos, page.body.find(name)) << name;
        EXPECT_EQ(std::string::npos, Variable(page, "oxaSBBillingInfo").find(name)) << name;
        // The same entities in both places: the browser shows the text and
        // posts the original value on.
        std::string safe = name;
        // Builds the expected text one character at a time. No entity contains a character that a
        // later pass replaces, so the order of the pairs does not matter. The brace example starts
        // with &#123; and has &quot; around the x, while its closing brace stays as it is.
        for (const auto& entity : std::vector<std::pair<std::string, std::string>>{
                 {"\"", "&quot;"}, {"<", "&lt;"}, {">", "&gt;"}, {"{", "&#123;"}}) {
            std::string replaced;
            for (const char c : safe)
                replaced += std::string(1, c) == entity.first ? entity.second : std::string(1, c);
            safe = replaced;
        }
        EXPECT_NE(std::string::npos, page.body.find("name=\"bNAME\" value=\"" + safe + "\">"))
            << name << "\n" << page.body;
        EXPECT_NE(std::string::npos,
                  Variable(page, "oxaSBBillingInfo").find("Name:</td><td width=\"50%\">" + safe + "</td>"))
            << name << "\n" << Variable(page, "oxaSBBillingInfo");
    }
}

// The list is fetched before anything is written, so a late failure such as a list without totals
// still leaves no hidden field or half a table behind.
TEST_F(OXAShoppingBasketConfirmOrderTest, AFailureEndsTheTagBeforeTheListTotalsAndSummary)
{
    // A 404 is blamed on the address parameter, while a 500 or a list without its totals is
    // reported as no answer. The last row is the counterpart: with 7012 set to manual nothing is
    // required, and a post that holds only the payment method succeeds.
    const struct
    {
        std::map<unsigned, std::string> options;
        // True posts the complete card order; false posts the payment method alone, which leaves
        // out the billing fields.
        bool posted;
        // Answers the second request only; the configuration request succeeds in each row.
        std::string listReply;
        const char* error; // "" when the tag succeeds
    } cases[] = {
        {{{7012, "Automatic"}}, false, Reply("200 OK", kList), "The billing name was not given a value."},
        {{{7012, "Selective"}, {7064, " checked"}}, true, Reply("200 OK", kList),
         "The shipping phone was not given a value."},
        {{}, true, Reply("404 Not Found", kList), "The \"shoppingBasketURL\" parameter value is invalid."},
        {{}, true, Reply("500 Oops", kList), "The basket site did not answer."},
        {{}, true, Reply("200 OK", "[A1 2] without totals"), "The basket site did not answer."},
        {{{7012, "manual"}}, false, Reply("200 OK", kList), ""},
    };
    for (const auto& c : cases) {
        myHost.ResetRequest();
        myHost.Request().AddHeader("Cookie", "oxaToken=TOK1");
        if (c.posted)
            PostComplete();
        else
            myHost.Request().AddPostField("PAYMENTMETHOD", "Check");
        const OXAModuleTestPage page = Confirm("", "", c.options, c.listReply);
        // Applies to the manual row too: the tag succeeds there and stores the totals, but it
        // leaves the payment section unwritten.
        EXPECT_EQ("<unset>", Variable(page, "oxaSBPaymentInfo")) << c.error;
        if (*c.error) {
            EXPECT_NE(std::string::npos, page.body.find(c.error)) << page.body;
            // The hidden fields come first in the page, so their absence shows that the failure
            // was found before any output.
            EXPECT_EQ(std::string::npos, page.body.find("type=\"hidden\"")) << c.error;
            EXPECT_EQ(std::string::npos, page.body.find("[A1 2]")) << c.error;
            EXPECT_EQ("<unset>", Variable(page, "oxaSBTotal")) << c.error;
        } else {
            EXPECT_NE(std::string::npos, page.body.find("[A1 2]")) << page.body;
            EXPECT_EQ("12.80", Variable(page, "oxaSBTotal"));
        }
    }
}

// Goes through the required fields under both sets of names. The words in the message stay the
// same whichever set is configured, since only the posted names differ.
TEST_F(OXAShoppingBasketConfirmOrderTest, EachRequiredFieldLeftOutNamesItselfInBothFieldNameSets)
{
    // One required field: its name in the default set, its name in the other set, and the words
    // the message uses for it.
    struct Field
    {
        const char* accessPoint;
        const char* authorizeNet;
        const char* words;
    };
    // These lists are written in the order in which the check asks, card or purchase order fields
    // before billing. The round that leaves out two fields depends on that order.
    const std::vector<Field> card = {{"CardType", "x_Card_Type", "credit card type"},
                                     {"CCNUMBER", "x_Card_Num", "credit card number"},
                                     {"EXPMO", "x_Exp_Month", "credit card expiration month"},
                                     {"EXPYE", "x_Exp_Year", "credit card expiration year"},
                                     {"CCNAME", "x_Card_Name", "credit card name"}};
    const std::vector<Field> order = {{"PONUMBER", "x_PO_Number", "purchase order number"},
                                      {"POCOMPANY", "x_PO_Company", "purchase order company"}};
    const std::vector<Field> billing = {{"bNAME", "x_Name", "billing name"},
                                        {"bADDRESS1", "x_Address", "billing address"},
                                        {"bCITY", "x_City", "billing city"},
                                        {"bSTATE", "x_State", "billing state"},
                                        {"bZIPCODE", "x_Zip", "billing zip code"},
                                        {"bCOUNTRY", "x_Country", "billing country"},
                                        {"bPHONE", "x_Phone", "billing phone"}};
    // Only the two fields that the Selective row switches on through 7056 and 7066.
    const std::vector<Field> shipping = {{"sNAME", "x_Ship_To_Name", "shipping name"},
                                         {"sEMAIL", "x_Ship_To_Email", "shipping email"}};
    // The first list is passed by value and extended, so billing can be appended to card and to
    // order without changing either.
    const auto join = [](std::vector<Field> first_i, const std::vector<Field>& second_i) {
        first_i.insert(first_i.end(), second_i.begin(), second_i.end());
        return first_i;
    };
    // Neither the payment method nor the value of 7012 depends on letter case, and leaving 7012
    // out has the same effect as automatic. In the Selective row the method is a check, yet only
    // the two shipping fields are asked for.
    const struct
    {
        std::map<unsigned, std::string> options;
        const char* method;
        std::vector<Field> required; // in the order of the check
    } cases[] = {
        {{}, "credit card", join(card, billing)},
        {{{7012, "AUTOMATIC"}}, "Purchase Order", join(order, billing)},
        {{{7012, "Selective"}, {7056, " checked"}, {7066, " checked"}}, "Check", shipping},
    };
    for (const bool authorizeNet : {false, true}) {
        for (const auto& c : cases) {
            std::map<unsigned, std::string> options = c.options;
            // Option 7003 selects the set of field names, so the posted names below have to change
            // along with it.
            if (authorizeNet)
                options[7003] = "Authorize.Net";
            const auto name = [&](const Field& field_i) {
                return authorizeNet ? field_i.authorizeNet : field_i.accessPoint;
            };
            // Each field left out alone; then the first two, where the
            // first wins.
            for (std::size_t left = 0; left <= c.required.size(); ++left) {
                // Each round starts from an empty request, otherwise a field posted in the round
                // before would hide the one left out now.
                myHost.ResetRequest();
                myHost.Request().AddHeader("Cookie", "oxaToken=TOK1");
                // The name of the payment method field belongs to the set as well; under the wrong
                // name the method would not be found.
                myHost.Request().AddPostField(authorizeNet ? "x_PaymentMethod" : "PAYMENTMETHOD", c.method);
                // The extra last round, where left equals the number of fields, skips the first
                // two. A card order has 5 + 7 = 12 fields: rounds 0 to 11 leave out one each, and
                // round 12 leaves out the card type and the card number.
                for (std::size_t i = 0; i < c.required.size(); ++i)
                    if (i != left && !(left == c.required.size() && i < 2))
                        myHost.Request().AddPostField(name(c.required[i]), "v");
                // In the extra round the expected field is the first one, because the check stops
                // there and does not get to the second.
                const Field& missing = c.required[left == c.required.size() ? 0 : left];
                const OXAModuleTestPage page = Confirm("", "", options);
                EXPECT_NE(std::string::npos,
                          page.body.find(std::string("The ") + missing.words + " was not given a value."))
                    << authorizeNet << " " << missing.words << "\n" << page.body;
                EXPECT_NE(std::string::npos,
                          page.body.find(std::string("provide a value for the ") + missing.words + "."))
                    << missing.words;
                EXPECT_EQ(std::string::npos, page.body.find("[A1 2]")) << missing.words;
            }
        }
    }
}

// Pins which payment rows are written, and in what order, when the post is incomplete or holds
// fields of another payment method.
TEST_F(OXAShoppingBasketConfirmOrderTest, ThePaymentSectionHoldsTheRowsOfThePostedMethod)
{
    // The markup around a label and its value, shared by the rows, so the table below shows only
    // what differs.
    const std::string row = "\r\n<tr><td align=\"right\" width=\"50%\">";
    const std::string cell = "</td><td width=\"50%\">";
    // A check ignores a posted card or order number. The method is shown with the letter case it
    // was posted in. The purchase order number comes before the company although the company was
    // posted first, so the tag sets the order and not the post. Without a payment method the
    // section has no rows.
    const struct
    {
        std::vector<std::pair<std::string, std::string>> posted;
        std::string rows; // "" when the section stays empty
    } cases[] = {
        {{{"PAYMENTMETHOD", "Check"}, {"CCNUMBER", "4111"}, {"PONUMBER", "7"}},
         row + "Payment Method:" + cell + "Check</td></tr>"},
        // Any letter case is a card payment; the month alone gives no
        // expiration row.
        {{{"PAYMENTMETHOD", "credit card"}, {"EXPMO", "04"}, {"CCNAME", "A"}},
         row + "Payment Method:" + cell + "credit card</td></tr>" + row + "Credit Card Name:" + cell + "A</td></tr>"},
        {{{"PAYMENTMETHOD", "PURCHASE ORDER"}, {"POCOMPANY", "Acme"}, {"PONUMBER", "77"}},
         row + "Payment Method:" + cell + "PURCHASE ORDER</td></tr>" + row + "Purchase Order Number:" + cell +
             "77</td></tr>" + row + "Company:" + cell + "Acme</td></tr>"},
        {{{"bNAME", "Ada"}}, ""},
    };
    for (const auto& c : cases) {
        myHost.ResetRequest();
        myHost.Request().AddHeader("Cookie", "oxaToken=TOK1");
        for (const auto& field : c.posted)
            myHost.Request().AddPostField(field.first, field.second);
        // Selective with no option checked requires nothing, so these incomplete posts get past
        // the check and reach the summary.
        const OXAModuleTestPage page = Confirm("", "", {{7012, "Selective"}});
        // The heading and the table tags appear only together with rows; a section without rows is
        // stored as an empty text, not as an empty table.
        const std::string expected =
            c.rows.empty() ? std::string()
                           : "<table cellpadding=\"3\" cellspacing=\"3\">\r\n<tr><td colspan=\"2\" "
                             "align=\"center\"><font size=\"+2\">Payment Information</font></td></tr>" +
                                 c.rows + "</table>";
        EXPECT_EQ(expected, Variable(page, "oxaSBPaymentInfo")) << page.body;
        EXPECT_EQ("", Variable(page, "oxaSBShippingInfo"));
    }
}

// Calls the mask directly, since a page run shows it for just one kind of number.
TEST(OXAShoppingBasketConfirmOrderMaskTest, OnlyTheLastFourDigitsStay)
{
    // The last four are counted in digits, not characters: a trailing space becomes a star and
    // 1234 before it stays. Spaces and angle brackets are masked like digits, and the length does
    // not change. A number with no more than four digits keeps them all, as 12 shows.
    const char* const cases[][2] = {
        {"4111111111111111", "************1111"}, {"4111 1111 1111 1234 ", "***************1234*"},
        {"12", "12"}, {"", ""}, {"<1234>", "*1234*"},
    };
    for (const auto& c : cases) {
        const OXAString masked = SB_MaskCardNumber(c[0]);
        EXPECT_EQ(c[1], std::string(masked.GetCStringAccess(), masked.GetLength())) << c[0];
    }
}

} // namespace
