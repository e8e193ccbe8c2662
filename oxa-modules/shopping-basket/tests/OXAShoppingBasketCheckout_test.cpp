// The checkout's requests to the basket site and its reading of the
// answers, without a network: the two request URLs, which replies count,
// the split of a product list, the field-name sets and the pop-ups.
#include "ShoppingBasketCheckout.h"
#include "ShoppingBasketCollectUserInfo.h"
#include "ShoppingBasketModule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

TEST(OXAShoppingBasketCheckoutTest, TheRequestsEncodeEveryValueButTheTokenAndCarryNoLineBreakOrPassword)
{
    // Before registration the action names are the plain ones.
    SBCheckoutParameters parameters{"a&b c", "http://shop.test/basket", "src/1", "u~s:r"};
    EXPECT_EQ("http://shop.test/basket/ShoppingBasketConfigs?handle=a%26b%20c&odbcDataSource=src%2F1"
              "&odbcUsername=u%7Es%3Ar&odbcPassword=",
              Text(SB_Checkout_ConfigsURL(parameters)));
    parameters.shoppingBasketURL = "http://shop.test/basket/\r\n";
    parameters.handle = "h1\n";
    EXPECT_EQ("http://shop.test/basket/ShoppingBasketConfigs?handle=h1&odbcDataSource=src%2F1"
              "&odbcUsername=u%7Es%3Ar&odbcPassword=",
              Text(SB_Checkout_ConfigsURL(parameters)))
        << "line breaks are dropped, before the address's last \"/\" is looked for";

    SBProductListArguments arguments{"", "", "buyOneGetOneFree", "", "tax/1", "CA,US", false, ""};
    EXPECT_EQ("http://b.test/SBBuildConfirmOrderProductList?oxaToken=TOK1&odbcDataSource=&odbcUsername="
              "&odbcPassword=&priceRule=buyOneGetOneFree&shippingRule=&taxRule=tax%2F1&customerLocation=CA,US",
              Text(SB_Checkout_ProductListURL("http://b.test/", "TOK1", arguments)));
    arguments.sendOrder = true;
    arguments.doInventory = "yes";
    EXPECT_EQ("http://b.test/SBBuildSendOrderProductList?oxaToken=TOK1&odbcDataSource=&odbcUsername="
              "&odbcPassword=&doInventory=yes&priceRule=buyOneGetOneFree&shippingRule=&taxRule=tax%2F1"
              "&customerLocation=CA,US",
              Text(SB_Checkout_ProductListURL("http://b.test", "TOK1", arguments)));
}

TEST(OXAShoppingBasketCheckoutTest, OnlyATwoHundredReplyWithItsTotalsLineCounts)
{
    const struct
    {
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

TEST(OXAShoppingBasketCheckoutTest, AProductListSplitsAtItsLastSeparator)
{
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
        OXAString lines;
        OXAString totals[4];
        EXPECT_EQ(c.split, SB_Checkout_SplitProductList(c.body, lines, totals)) << c.body;
        EXPECT_EQ(c.lines, Text(lines)) << c.body;
        EXPECT_EQ(c.totals, Text(totals[0]) + "|" + Text(totals[1]) + "|" + Text(totals[2]) + "|" + Text(totals[3]));
    }
}

TEST(OXAShoppingBasketCheckoutTest, TheFieldNamesFollowThePostArgumentSet)
{
    for (const auto& c : {std::make_pair("Authorize.Net", "x_Name"), std::make_pair("authorize.net", "x_Name"),
                          std::make_pair("Authorize Net", "bNAME"), std::make_pair("", "bNAME")}) {
        OXASBConfiguration configuration;
        configuration.LoadSingleConfig(kSBConfig_PostArgumentSet, c.first);
        PostArgumentSetStruct fields;
        SB_Checkout_LoadPostArgumentSet(configuration, fields);
        EXPECT_EQ(c.second, Text(fields.BillingName)) << c.first;
    }
    OXASBConfiguration configuration;
    PostArgumentSetStruct fields;
    SB_Checkout_LoadPostArgumentSet(configuration, fields);
    EXPECT_EQ("PAYMENTMETHOD", Text(fields.PaymentMethod));
    EXPECT_EQ("sEMAIL", Text(fields.ShippingEmail));
}

TEST(OXAShoppingBasketCheckoutTest, APopupMarksOnlyTheEntryEqualToTheValue)
{
    const std::string countries = Text(CollectUserInfo_BuildDisplay_BuildCountryPopup("bCOUNTRY", "Guinea"));
    EXPECT_EQ(0u, countries.find("\r\n<SELECT name=\"bCOUNTRY\">\r\n<OPTION>\r\n<OPTION>United States of America"
                                 "</OPTION>\r\n<OPTION>Afghanistan</OPTION>"));
    EXPECT_NE(std::string::npos, countries.find("\r\n<OPTION SELECTED>Guinea</OPTION>\r\n<OPTION>Guinea-Bissau"));
    EXPECT_NE(std::string::npos, countries.find("<OPTION>Equatorial Guinea</OPTION>"));
    EXPECT_EQ(countries.find(" SELECTED"), countries.rfind(" SELECTED"));
    EXPECT_EQ(countries.size() - 11, countries.find("\r\n</SELECT>")) << "ends the list";

    const std::string states = Text(CollectUserInfo_BuildDisplay_BuildStatePopup("bSTATE", "NY"));
    EXPECT_EQ(std::string::npos, states.find("SELECTED"));
    EXPECT_NE(std::string::npos, states.find("\r\n<OPTION>Alabama\r\n<OPTION>Alaska"));
    EXPECT_NE(std::string::npos,
              Text(CollectUserInfo_BuildDisplay_BuildStatePopup("s", "New York")).find("<OPTION SELECTED>New York\r\n"));
    EXPECT_EQ(std::string::npos, Text(CollectUserInfo_BuildDisplay_BuildStatePopup("s", "new york")).find("SELECTED"));
}

} // namespace
