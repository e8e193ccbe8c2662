// The checkout's requests to the basket site and its reading of the
// answers, without a network: the two request URLs, which replies count,
// the split of a product list, the field-name sets and the pop-ups.
#include "OXAFakeModuleHost.h"
#include "ShoppingBasketCheckout.h"
#include "ShoppingBasketCollectUserInfo.h"
#include "ShoppingBasketModule.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Builds the string from pointer and length, so a zero byte inside the text shows up in a
// comparison instead of cutting it short.
std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// Pins both request addresses as whole strings, so the order of the parameters counts as much as
// their encoding. The password parameter is present in each address, with nothing after its equals
// sign.
TEST(OXAShoppingBasketCheckoutTest, TheRequestsEncodeEveryValueButTheTokenAndCarryNoLineBreakOrPassword)
{
    // Before registration the action names are the plain ones.
    SBCheckoutParameters parameters{"a&b c", "http://shop.test/basket", "src/1", "u~s:r"};
    // The base address has no slash at its end, so one is put in before the action name. In the
    // handle the ampersand becomes %26 and the space %20, not a plus sign; the tilde and the colon
    // of the user name are encoded as well.
    EXPECT_EQ("http://shop.test/basket/ShoppingBasketConfigs?handle=a%26b%20c&odbcDataSource=src%2F1"
              "&odbcUsername=u%7Es%3Ar&odbcPassword=",
              Text(SB_Checkout_ConfigsURL(parameters)));
    // Here the slash sits in front of the line break. Looking at the last character before
    // dropping the break would miss it and give two slashes before the action name.
    parameters.shoppingBasketURL = "http://shop.test/basket/\r\n";
    parameters.handle = "h1\n";
    EXPECT_EQ("http://shop.test/basket/ShoppingBasketConfigs?handle=h1&odbcDataSource=src%2F1"
              "&odbcUsername=u%7Es%3Ar&odbcPassword=",
              Text(SB_Checkout_ConfigsURL(parameters)))
        << "line breaks are dropped, before the address's last \"/\" is looked for";

    // Filled by position: the third value is the price rule, the fourth the shipping rule, the
    // fifth the tax rule, the sixth the customer location and the seventh the sendOrder flag. A
    // member added in the middle of the struct would shift them.
    SBProductListArguments arguments{"", "", "buyOneGetOneFree", "", "tax/1", "CA,US", false, "", ""};
    // With sendOrder false the confirm action is asked for and no doInventory parameter appears.
    // The slash of the tax rule turns into %2F, while the comma of the location stays as it is.
    EXPECT_EQ("http://b.test/SBBuildConfirmOrderProductList?oxaToken=TOK1&odbcDataSource=&odbcUsername="
              "&odbcPassword=&priceRule=buyOneGetOneFree&shippingRule=&taxRule=tax%2F1&customerLocation=CA,US",
              Text(SB_Checkout_ProductListURL("http://b.test/", "TOK1", arguments)));
    // The flag alone changes the action name, and doInventory then goes between the password and
    // the price rule. This call passes the address without its closing slash and still expects a
    // single slash in the result.
    arguments.sendOrder = true;
    arguments.doInventory = "yes";
    EXPECT_EQ("http://b.test/SBBuildSendOrderProductList?oxaToken=TOK1&odbcDataSource=&odbcUsername="
              "&odbcPassword=&doInventory=yes&priceRule=buyOneGetOneFree&shippingRule=&taxRule=tax%2F1"
              "&customerLocation=CA,US",
              Text(SB_Checkout_ProductListURL("http://b.test", "TOK1", arguments)));
}

// The reply kind decides how much of the body matters: a configuration is judged by its status
// alone, a product list must also hold the blank line that comes before its totals.
TEST(OXAShoppingBasketCheckoutTest, OnlyATwoHundredReplyWithItsTotalsLineCounts)
{
    // The X-Note row shows that the status comes from the first header line and not from a later
    // one that looks like it. A redirect counts as a failure. The inventory error row has no
    // totals: it is refused for a confirm list but accepted for a send list, in any letter case.
    const struct
    {
        // Starts with the status line; the protocol name may be in lower case, and an empty block
        // is refused.
        const char* headers;
        const char* body;
        SBReplyKind kind;
        bool accepted;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Type: text/plain", "", kSBReplyConfiguration, true},
        {"http/1.0 200 OK", "shop\tBoth\t", kSBReplyConfiguration, true},
        {"HTTP/1.1 500 Internal Server Error", "shop\tBoth\t", kSBReplyConfiguration, false},
        {"HTTP/1.1 404 Not Found", "", kSBReplyConfiguration, false},
        {"HTTP/1.1 302 Found\r\nLocation: /x", "", kSBReplyConfiguration, false},
        {"", "", kSBReplyConfiguration, false},
        {"HTTP/1.1 200 OK", "[A]\r\n\r\n1.00,0.00,0.00,1.00", kSBReplyConfirmList, true},
        {"HTTP/1.1 200 OK\r\nX-Note: HTTP/1.1 404", "\r\n\r\n0.00,0.00,0.00,0.00", kSBReplyConfirmList, true},
        {"HTTP/1.1 200 OK", "[A]", kSBReplyConfirmList, false},
        {"HTTP/1.1 500 Oops", "[A]\r\n\r\n1.00,0.00,0.00,1.00", kSBReplyConfirmList, false},
        {"HTTP/1.1 200 OK", "oxaSBInventoryError\tP1\t2\t1", kSBReplyConfirmList, false},
        {"HTTP/1.1 200 OK", "OXASBINVENTORYERROR\tP1\t2\t1", kSBReplySendList, true},
        {"HTTP/1.1 200 OK", "[A]\r\n\r\n1.00,0.00,0.00,1.00", kSBReplySendList, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.accepted, SB_Checkout_IsAcceptedReply(c.headers, c.body, c.kind)) << c.headers << " | " << c.body;
}

// The separator is an empty line, which may also stand between two items, so splitting at the
// first one would take item B for the totals.
TEST(OXAShoppingBasketCheckoutTest, AProductListSplitsAtItsLastSeparator)
{
    // In the first row the earlier empty line stays inside the lines and only the part after the
    // last one is cut at its commas. Two amounts fill the first two totals and leave the others
    // empty. With no separator the result is false, and the whole body is still handed back as the
    // lines.
    const struct
    {
        const char* body;
        bool split;
        const char* lines;
        const char* totals; // joined by "|"
    } cases[] = {
        {"[A]\r\n\r\n[B]\r\n\r\n1.00,2.00,0.25,3.25", true, "[A]\r\n\r\n[B]", "1.00|2.00|0.25|3.25"},
        {"\r\n\r\n0.00,0.00", true, "", "0.00|0.00||"},
        {"[A]\r\n\r\n", true, "[A]", "|||"},
        {"[A]", false, "[A]", "|||"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a total left unfilled reads as empty and not as the
        // value of the row before.
        OXAString lines;
        OXAString totals[4];
        EXPECT_EQ(c.split, SB_Checkout_SplitProductList(c.body, lines, totals)) << c.body;
        EXPECT_EQ(c.lines, Text(lines)) << c.body;
        EXPECT_EQ(c.totals, Text(totals[0]) + "|" + Text(totals[1]) + "|" + Text(totals[2]) + "|" + Text(totals[3]));
    }
}

// One configuration option picks between two sets of form field names; the billing name field
// tells which set was loaded.
TEST(OXAShoppingBasketCheckoutTest, TheFieldNamesFollowThePostArgumentSet)
{
    // Letter case does not matter but spelling does: a space in place of the dot falls back to the
    // default set, as an empty value does. make_pair turns the literals into pointers, which gives
    // the four entries the one type a braced list needs.
    for (const auto& c : {std::make_pair("Authorize.Net", "x_Name"), std::make_pair("authorize.net", "x_Name"),
                          std::make_pair("Authorize Net", "bNAME"), std::make_pair("", "bNAME")}) {
        OXASBConfiguration configuration;
        configuration.LoadSingleConfig(kSBConfig_PostArgumentSet, c.first);
        PostArgumentSetStruct fields;
        SB_Checkout_LoadPostArgumentSet(configuration, fields);
        EXPECT_EQ(c.second, Text(fields.BillingName)) << c.first;
    }
    // A configuration into which nothing was loaded gives the default names too, so callers need
    // no special case for it.
    OXASBConfiguration configuration;
    PostArgumentSetStruct fields;
    SB_Checkout_LoadPostArgumentSet(configuration, fields);
    EXPECT_EQ("PAYMENTMETHOD", Text(fields.PaymentMethod));
    EXPECT_EQ("sEMAIL", Text(fields.ShippingEmail));
}

TEST(OXAShoppingBasketCheckoutTest, APopupMarksOnlyTheEntryEqualToTheValue)
{
    // Guinea is the start of one other entry and the end of another, so a match on part of the
    // text would mark more than one country.
    const std::string countries = Text(CollectUserInfo_BuildDisplay_BuildCountryPopup("bCOUNTRY", "Guinea"));
    // Position zero pins the opening: an empty entry first, then the United States ahead of the
    // alphabetical list.
    EXPECT_EQ(0u, countries.find("\r\n<SELECT name=\"bCOUNTRY\">\r\n<OPTION>\r\n<OPTION>United States of America"
                                 "</OPTION>\r\n<OPTION>Afghanistan</OPTION>"));
    EXPECT_NE(std::string::npos, countries.find("\r\n<OPTION SELECTED>Guinea</OPTION>\r\n<OPTION>Guinea-Bissau"));
    EXPECT_NE(std::string::npos, countries.find("<OPTION>Equatorial Guinea</OPTION>"));
    // The first and the last mark being at the same place means that there is just one.
    EXPECT_EQ(countries.find(" SELECTED"), countries.rfind(" SELECTED"));
    // The closing line is 11 characters long, two for the line break and nine for the tag, so
    // nothing may follow it.
    EXPECT_EQ(countries.size() - 11, countries.find("\r\n</SELECT>")) << "ends the list";

    const std::string states = Text(CollectUserInfo_BuildDisplay_BuildStatePopup("bSTATE", "NY"));
    // The list holds full state names and does not translate an abbreviation, so NY marks nothing.
    EXPECT_EQ(std::string::npos, states.find("SELECTED"));
    // State entries have no closing tag, unlike the country entries, so a line break follows the
    // name directly.
    EXPECT_NE(std::string::npos, states.find("\r\n<OPTION>Alabama\r\n<OPTION>Alaska"));
    EXPECT_NE(std::string::npos,
              Text(CollectUserInfo_BuildDisplay_BuildStatePopup("s", "New York")).find("<OPTION SELECTED>New York\r\n"));
    // The comparison respects letter case, so a value typed in lower case is not marked.
    EXPECT_EQ(std::string::npos, Text(CollectUserInfo_BuildDisplay_BuildStatePopup("s", "new york")).find("SELECTED"));
}

// Runs the check without a page. It reports one field at a time, so the order in which it asks is
// part of what the visitor sees.
TEST(OXAShoppingBasketCheckoutTest, TheRequiredInformationCheckStopsAtTheFirstMissingFieldInItsOrder)
{
    const std::vector<const char*> billing = {"bNAME", "bADDRESS1", "bCITY", "bSTATE", "bZIPCODE", "bCOUNTRY",
                                              "bPHONE"};
    const std::vector<const char*> card = {"CardType", "CCNUMBER", "EXPMO", "EXPYE", "CCNAME"};
    // Takes its first list by value, so the shared billing and card lists stay as they are for the
    // other rows.
    const auto with = [](std::vector<const char*> names_i, std::vector<const char*> more_i) {
        names_i.insert(names_i.end(), more_i.begin(), more_i.end());
        return names_i;
    };
    // One side of the comparison is a std::string, so names are compared by content and not by
    // pointer.
    const auto without = [](std::vector<const char*> names_i, const std::string& name_i) {
        std::vector<const char*> kept;
        for (const char* name : names_i)
            if (name_i != name)
                kept.push_back(name);
        return kept;
    };
    // With option 7012 absent or automatic, the payment method decides: a card needs the card and
    // billing fields, a purchase order its own two and billing, a check billing alone. With
    // Selective or Custom, the options set to checked decide instead. Checking 7017 and posting
    // only the year still reports the month as missing.
    const struct
    {
        std::vector<std::pair<OXAUInt32, const char*>> options;
        const char* method;
        std::vector<const char*> posted;
        // The last two rows differ only here: a billing name found among the path arguments is
        // missing for the first source and sufficient for the second.
        SBRequiredInfoSource source;
        std::vector<const char*> path;
        const char* missing; // message words, or "" when the check passes
    } cases[] = {
        {{}, "Credit Card", with(billing, without(card, "CardType")), kSBRequiredInfoPosted, {}, "credit card type"},
        {{{7012, "automatic"}}, "credit card", with(billing, without(card, "EXPMO")), kSBRequiredInfoPosted, {},
         "credit card expiration month"},
        {{}, "Credit Card", with(without(billing, "bPHONE"), card), kSBRequiredInfoPosted, {}, "billing phone"},
        {{}, "Credit Card", with(billing, card), kSBRequiredInfoPosted, {}, ""},
        {{}, "Check", billing, kSBRequiredInfoPosted, {}, ""},
        {{}, "Purchase Order", with(billing, {"POCOMPANY"}), kSBRequiredInfoPosted, {}, "purchase order number"},
        {{{7012, "Selective"}}, "Credit Card", {}, kSBRequiredInfoPosted, {}, ""},
        {{{7012, "Selective"}, {7017, " checked"}}, "Credit Card", {"EXPYE"}, kSBRequiredInfoPosted, {},
         "credit card expiration month"},
        {{{7012, "Selective"}, {7046, " checked"}, {7060, " checked"}}, "", {"bCOMPANY"}, kSBRequiredInfoPosted, {},
         "shipping state"},
        {{{7012, "Custom"}, {7045, " checked"}}, "", {}, kSBRequiredInfoPosted, {"bNAME"}, "billing name"},
        {{{7012, "Custom"}, {7045, " checked"}}, "", {}, kSBRequiredInfoPostedOrPath, {"bNAME"}, ""},
    };
    // Each row gets its own configuration, field names and host, so no option, argument or error
    // text carries over.
    for (const auto& c : cases) {
        OXASBConfiguration configuration;
        for (const auto& option : c.options)
            configuration.LoadSingleConfig(option.first, option.second);
        PostArgumentSetStruct fields;
        SB_Checkout_LoadPostArgumentSet(configuration, fields);
        OXAFakeModuleHost host;
        // An empty method leaves the argument out altogether instead of posting it without a
        // value.
        if (*c.method)
            host.postArguments.emplace_back("PAYMENTMETHOD", c.method);
        // A single letter is enough, even for the expiration month: the check asks whether there
        // is a value, not whether it makes sense.
        for (const char* name : c.posted)
            host.postArguments.emplace_back(name, "x");
        for (const char* name : c.path)
            host.pathArguments.emplace_back(name, "x");
        const OXAAPI_Status status = SB_Checkout_VerifyRequiredInfo(host.Info(), configuration, fields, c.source);
        // The same words appear in the error text and in the suggestion, so they show which field
        // the check stopped at.
        if (*c.missing) {
            EXPECT_EQ(OXA_FCC("MMRV"), status) << c.missing;
            EXPECT_EQ(std::string("The ") + c.missing + " was not given a value.", host.errorText);
            EXPECT_EQ(std::string("Please click the \"Back\" button on your browser and provide a value for the ") +
                          c.missing + ".",
                      host.errorSuggestion);
        } else {
            EXPECT_EQ(kOXAStatusSuccess, status) << host.errorText;
        }
    }
}

} // namespace
