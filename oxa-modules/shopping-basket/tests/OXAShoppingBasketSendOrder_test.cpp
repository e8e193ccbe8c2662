// oxaSendOrder in the module test host, with a scripted basket site on
// 127.0.0.1: the markup it writes (mail, order file, redirect), the default
// message, the checks that end the tag before the basket is touched, the
// order files it claims, and the pieces alone (body markers, the default
// template, the redirect query, file names).
#include "OXAModuleKeys.h"
#include "OXAModuleTestHost.h"
#include "OXAScriptedServer.h"
#include "OXAStringUtility.h"
#include "OXATimestamp.h"
#include "ShoppingBasketCheckoutTestSupport.h"
#include "ShoppingBasketModule.h"
#include "ShoppingBasketSendOrder.h"
#include "core/preferences/OXARegionPreferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using oxatest::ScriptedPeer;
using oxatest::ScriptedServer;

// Set as the key setting in SetUp and used again to seal passphrases in the tests. Both must be
// the same value, or the module could not open what a test sealed.
const char kKey[] = "Basket-Test-Key1";
// The send-order list of an order: its totals line ends in the basket's digest.
const char kList[] = "[A1 2]\r\n\r\n10.00,2.00,0.80,12.80,D1D2";

// Copies by length rather than up to the first NUL, so a comparison sees every byte the OXAString
// holds.
std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// Builds the configuration reply: one tab-separated field for each option from 7000 to 7073, in
// order, so a value is known by its position alone. The map is taken by value because 7001 is
// overwritten, whatever the caller gave, and because indexing adds an empty entry for each option
// left out. An option outside the range is silently dropped.
std::string Configs(std::map<unsigned, std::string> options_i)
{
    options_i[7001] = "Cookie";
    std::string text;
    // Option 7000 has no tab before it, so option N follows N - 7000 tabs: {7071, "yes"} puts
    // "yes" after 71 of them. Skipping an unset option instead of writing it empty would shift all
    // later ones.
    for (unsigned option = 7000; option <= 7073; ++option)
        text += (option == 7000 ? "" : "\t") + options_i[option];
    return text;
}

// Opened as binary so that the CRLF line ends compare exactly. A file that cannot be opened reads
// as an empty string, so comparing with a non-empty text also proves that the file exists.
std::string Read(const std::string& path_i)
{
    std::ifstream file(path_i, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Returns the permission bits, or 0xFFFF when stat fails. The mask limits a real mode to 07777
// (0xFFF), so the two cannot be confused, and tests use 0xFFFF to assert that a path does not
// exist.
unsigned Mode(const std::string& path_i)
{
    struct stat status {};
    return stat(path_i.c_str(), &status) == 0 ? status.st_mode & 07777 : 0xFFFFu;
}

class OXAShoppingBasketSendOrderTest : public ::testing::Test
{
protected:
    // The key goes into the environment before the module is installed, so it is there however
    // early it is read. The ASSERT stops a test from running its body against a host without the
    // module.
    void SetUp() override
    {
        setenv(kSBEncryptionKey.setting, kKey, 1);
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
        // The markup for the other modules stays on the page to be read.
        myHost.Region("/").ShowUnprocessedOXATags(true);
        NewRequest();
    }

    // Starts a new visit with the same basket token. Tests that loop over cases call it first, so
    // that fields posted for one case do not reach the next; the token TOK1 then shows up in
    // request URLs, file names and redirects.
    void NewRequest()
    {
        myHost.ResetRequest();
        myHost.Request().AddHeader("Cookie", "oxaToken=TOK1");
    }

    // Posts the credit card and billing fields that an order needs when option 7012 is left unset;
    // tests that set 7012 to "Manual" get by with fewer. kDefaultMessage repeats these values,
    // with EXPMO and EXPYE joined as 04/2029, so the two must change together. The billing name is
    // a parameter so that a test can put markup in it.
    void PostComplete(const std::string& billingName_i = "Ada Lovelace")
    {
        myHost.Request()
            .AddPostField("PAYMENTMETHOD", "Credit Card")
            .AddPostField("CardType", "VISA")
            .AddPostField("CCNUMBER", "4111")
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

    // The page with the tag against a basket site answering the
    // configuration, then replyList_i, then placing the order with
    // replyPlace_i; myRequests holds what it got.
    OXAModuleTestPage Send(const std::string& attributes_i, const std::string& body_i,
                           const std::map<unsigned, std::string>& options_i = {},
                           const std::string& replyList_i = Reply("200 OK", kList),
                           const std::string& url_i = "/page.oxa",
                           const std::string& replyPlace_i = Reply("200 OK", "placed"))
    {
        // Built before the server because the handler captures it by reference. Declared first, it
        // is also destroyed last, after the server that uses it.
        const std::string configs = Reply("200 OK", Configs(options_i));
        // Replies are chosen by request order alone: 0 gets the configuration, 1 the product list,
        // 2 the placing of the order. A page that stops early sends fewer requests, which is how
        // tests tell how far the tag got.
        ScriptedServer basket(3, [&](ScriptedPeer& peer_i, int index_i) {
            peer_i.ReadHTTPRequest();
            peer_i.Send(index_i == 0 ? configs : index_i == 1 ? replyList_i : replyPlace_i);
        });
        // The page is put together only now because the tag needs the address of the running
        // server. The square brackets around the tag let a test see exactly what it wrote, down to
        // "[]" for nothing.
        const OXAModuleTestPage page =
            myHost.RunPage("[<oxaSendOrder handle=\"shop\" shoppingBasketURL=\"" + basket.GetURL("/b") + "\"" +
                               attributes_i + ">" + body_i + "</oxaSendOrder>]",
                           url_i);
        // Replaces the requests of an earlier Send, so counts and indexes refer to this page only.
        // They are stored decoded, which lets tests search for plain parameter text.
        myRequests.clear();
        for (const std::string& request : basket.Finish())
            myRequests.push_back(Decoded(request));
        return page;
    }

    // Joins without any check, so "../o.txt" names a file beside the web root; tests use that to
    // prove nothing was written there.
    std::string Web(const std::string& path_i) const { return myHost.WebRoot() + "/" + path_i; }

    OXAModuleTestHost myHost;
    std::vector<std::string> myRequests;
};

// Serves both as the tag's input and as part of the expected mail tag, since these attributes come
// out again unchanged and in this order. The leading space belongs to both uses.
const char kMail[] = " to=\"shop@example.com\" from=\"web@example.com\" mailServer=\"127.0.0.1\"";

// The default message of PostComplete's data around kList's line.
const char kDefaultMessage[] = "Payment Information\r\n-------------------"
                               "\r\n Payment Method:  Credit Card"
                               "\r\n           Type:  VISA"
                               "\r\n         Number:  4111"
                               "\r\nExpiration Date:  04/2029"
                               "\r\n           Name:  A Lovelace"
                               "\r\n"
                               "\r\nBilling Information\r\n-------------------"
                               "\r\n           Name:  Ada Lovelace"
                               "\r\n        Address:  1 Analytical Way"
                               "\r\n           City:  London"
                               "\r\n          State:  Ohio"
                               "\r\n       Zip Code:  12345"
                               "\r\n        Country:  Albania"
                               "\r\n          Phone:  555"
                               "\r\n\r\nProduct Information\r\n--------------------"
                               "[A1 2]"
                               "\r\n       Subtotal:  $10.00"
                               "\r\n            Tax:  $0.80"
                               "\r\n       Shipping:  $2.00"
                               "\r\n          Total:  $12.80\r\n";

// The full path of a plain order: configuration, list, placing, then mail, file and cleared
// cookie. Option 7071 turns filing on and 7072 names the file by token; 7073 is unset, so the
// folder is "Orders".
TEST_F(OXAShoppingBasketSendOrderTest, AnOrderIsMailedAndFiledWithTheDefaultMessageAndClearsTheCookie)
{
    PostComplete();
    const OXAModuleTestPage page = Send(kMail, "", {{7071, "yes"}, {7072, "Token"}});
    const std::string message = kDefaultMessage;
    // No file module runs here: the basket files the order itself.
    EXPECT_EQ("[<oxaSendMail" + std::string(kMail) + " subject=\"SB Order\">\r\n" + message +
                  "\r\n</oxaSendMail>\r\n]",
              page.body);
    EXPECT_EQ(message, Read(Web("Orders/TOK1.txt")));
    // An empty value on path / clears the token, so the visitor's next page starts without this
    // basket.
    EXPECT_EQ("oxaToken=; path=/;", page.Header("Set-Cookie"));

    // The list request: doInventory between the password and the price
    // rule, the order and the seal last, the default template with its line
    // breaks; then the order placed.
    ASSERT_EQ(3u, myRequests.size());
    EXPECT_NE(std::string::npos, myRequests[1].find("/b/SBBuildSendOrderProductList.oxamodule?oxaToken=TOK1&"
                                                    "odbcDataSource=&odbcUsername=&odbcPassword=&doInventory=&"
                                                    "priceRule=&shippingRule=&taxRule=&customerLocation=&order="))
        << myRequests[1];
    EXPECT_NE(std::string::npos, myRequests[1].find("&oxaSeal=")) << myRequests[1];
    EXPECT_NE(std::string::npos, myRequests[2].find("/b/SBPlaceOrder.oxamodule?oxaToken=TOK1&")) << myRequests[2];
    // D1D2 is the last field of the totals line in kList. Sending it back ties the placing to the
    // list that was rendered for the message.
    EXPECT_NE(std::string::npos, myRequests[2].find("&basket=D1D2&step=place&oxaSeal=")) << myRequests[2];
    EXPECT_NE(std::string::npos, myRequests[1].find("template=" + Text(SendOrder_GetDefaultTemplate())));

    // Filed privately; the next order of the token gets the next name.
    EXPECT_EQ(0700u, Mode(Web("Orders")));
    EXPECT_EQ(0600u, Mode(Web("Orders/TOK1.txt")));
    // Same token, so "Orders/TOK1.txt" is already taken and the new order gets "TOK1.1.txt". The
    // option is now spelt "token", which shows that its case is ignored.
    NewRequest();
    PostComplete();
    Send(kMail, "", {{7071, "yes"}, {7072, "token"}});
    EXPECT_EQ(message, Read(Web("Orders/TOK1.1.txt")));
    // The first file still holds exactly one message, so the second order was not appended to it.
    EXPECT_EQ(message, Read(Web("Orders/TOK1.txt")));
}

// The mail tag has its own attribute order, not that of the page: the subject, given or default,
// comes before replyTo, cc and the attachments. Of several cc values only the first is kept, while
// every attachmentFileLocation is passed on, after attachmentData.
TEST_F(OXAShoppingBasketSendOrderTest, TheMailAttributesFollowTheTagsParameters)
{
    const struct
    {
        const char* attributes;
        const char* expected; // the mail tag up to its ">"
    } cases[] = {
        {" replyTo=\"\" subject=\"Order!\"", " subject=\"Order!\" replyTo=\"\""},
        {" cc=\"a@x\" cc=\"\" cc=\"b@x\" bcc=\"c@x\"", " subject=\"SB Order\" cc=\"a@x\" bcc=\"c@x\""},
        {" attachmentFileLocation=\"f1\" attachmentData=\"d1\" attachmentFileLocation=\"f2\"",
         " subject=\"SB Order\" attachmentData=\"d1\" attachmentFileLocation=\"f1\" attachmentFileLocation=\"f2\""},
    };
    for (const auto& c : cases) {
        NewRequest();
        myHost.Request().AddPostField("bNAME", "A");
        // With "Manual" and only a billing name there is no payment block, so the message starts
        // with the line break before "Billing". Finding the text at position 0 checks the tag from
        // the opening bracket on.
        const OXAModuleTestPage page = Send(std::string(kMail) + c.attributes, "", {{7012, "Manual"}});
        EXPECT_EQ(0u, page.body.find("[<oxaSendMail" + std::string(kMail) + c.expected + ">\r\n\r\nBilling"))
            << c.attributes << "\n" << page.body;
    }
}

// Each case breaks one rule on mail attributes, passphrase, order folder, redirect page or card
// data. All must fail after the configuration is read and before the list is requested.
TEST_F(OXAShoppingBasketSendOrderTest, ChecksThatFailLeaveTheBasketUntouched)
{
    const struct
    {
        const char* attributes;
        // 7069 turns enciphering on and 7070 holds the sealed passphrase; 7071 turns filing on and
        // 7073 names the folder; 7067 turns the stock check on and 7068 names the page for a
        // shortfall. The passphrase with a double quote is properly sealed, so it fails on its
        // content and not on its seal.
        std::map<unsigned, std::string> options;
        const char* error;
    } cases[] = {
        {" to=\"shop@example.com\" from=\"web@example.com\"", {}, "&quot;mailServer&quot; parameter"},
        {" to=\"shop@example.com\" mailServer=\"m\"", {}, "&quot;from&quot; parameter"},
        {"", {{7069, "YES"}}, "no usable passphrase"},
        {"", {{7069, "yes"}, {7070, "not sealed"}}, "no usable passphrase"},
        {"", {{7069, "yes"}, {7070, Text(OXAModuleSealWithKey(kKey, kSBEncryptionKey.setting, "a\"b"))}},
         "double quote"},
        {"", {{7071, "yes"}, {7073, "../Orders"}}, "relative path"},
        {"", {{7071, "yes"}, {7073, "/tmp/Orders"}}, "relative path"},
        {"", {{7071, "yes"}, {7073, "A/./B"}}, "relative path"},
        {"", {{7067, "yes"}, {7068, "/stock.oxa\"x"}}, "double quote"},
        {"", {{7012, "Automatic"}}, "The credit card type was not given a value."},
    };
    for (const auto& c : cases) {
        NewRequest();
        // A credit card without a CardType. Only the last case, with 7012 set to "Automatic", is
        // meant to fail on it.
        myHost.Request().AddPostField("PAYMENTMETHOD", "credit card");
        std::map<unsigned, std::string> options = c.options;
        // emplace keeps a value that is already there, so the "Automatic" case stays as written
        // and all others become "Manual". Otherwise the missing card type could hide the error a
        // case is about.
        options.emplace(7012, "Manual");
        const OXAModuleTestPage page = Send(c.attributes, "", options);
        EXPECT_NE(std::string::npos, page.body.find(c.error)) << c.attributes << "\n" << page.body;
        // The one request is the one for the configuration.
        EXPECT_EQ(1u, myRequests.size()) << c.attributes << ": the list was asked for";
        // No cookie is written, so the visitor keeps the basket and can send the order again.
        EXPECT_EQ("", page.Header("Set-Cookie")) << c.attributes;
        EXPECT_EQ(std::string::npos, page.body.find("<oxaSendMail")) << c.attributes;
    }
}

// A list reply made of inventory errors ends the order in one of two ways: with a page in 7068 the
// tag writes a redirect and clears the cookie, without one it writes an error and leaves the
// cookie alone.
TEST_F(OXAShoppingBasketSendOrderTest, AShortfallRedirectsOrFailsNamingTheProducts)
{
    // Each row holds the product, the quantity ordered and the quantity in stock, separated by
    // tabs. The first row, A-1 with 3 ordered and 1 in stock, becomes productID1=A-1, quantity1=3
    // and inventory1=1.
    const std::string shortfall =
        Reply("200 OK", "oxaSBInventoryError\tA-1\t3\t1\r\noxaSBInventoryError\tB7\t2\t0");
    myHost.Request().AddPostField("bNAME", "A");
    OXAModuleTestPage page =
        Send(kMail, "", {{7012, "Manual"}, {7067, "YES"}, {7068, "/shop/stock.html"}}, shortfall);
    EXPECT_EQ("[<oxaRedirect url=\"/shop/stock.html?oxaToken=TOK1&productID1=A-1&quantity1=3&inventory1=1&"
              "productID2=B7&quantity2=2&inventory2=0\">]",
              page.body);
    EXPECT_EQ("oxaToken=; path=/;", page.Header("Set-Cookie"));
    // The option goes into the request as it was written, in capitals, while the tag itself also
    // accepts "yes".
    EXPECT_NE(std::string::npos, myRequests[1].find("&doInventory=YES&"));

    NewRequest();
    page = Send(kMail, "", {{7012, "Manual"}, {7067, "yes"}}, shortfall);
    EXPECT_NE(std::string::npos, page.body.find("not enough stock for these products: A-1, B7.")) << page.body;
    EXPECT_EQ(std::string::npos, page.body.find("<oxaSendMail")) << page.body;
    EXPECT_EQ("", page.Header("Set-Cookie"));
}

// An order without mail attributes still runs to its end and clears the cookie. Without filing the
// tag leaves nothing on the page; with filing it leaves one line break.
TEST_F(OXAShoppingBasketSendOrderTest, WithoutRecipientOrFileNothingIsWrittenButTheCookieIsCleared)
{
    const struct
    {
        std::map<unsigned, std::string> options;
        const char* body;
    } cases[] = {
        {{{7012, "manual"}}, "[]"},
        {{{7012, "manual"}, {7071, "yes"}, {7073, "Archive/2026"}}, "[\r\n]"},
    };
    for (const auto& c : cases) {
        NewRequest();
        const OXAModuleTestPage page = Send("", "", c.options);
        EXPECT_EQ(c.body, page.body);
        EXPECT_EQ("oxaToken=; path=/;", page.Header("Set-Cookie"));
    }
    // Both levels of the folder are new here, so the private mode has to be given to the parent as
    // well as to the last folder.
    EXPECT_EQ(0700u, Mode(Web("Archive/2026")));
    EXPECT_EQ(0700u, Mode(Web("Archive")));
    // Named by date and time: the one file there.
    std::vector<std::string> filed;
    // 7072 is unset, so the name depends on the clock and cannot be predicted. The test lists the
    // folder instead; only the second case files anything, hence exactly one entry.
    for (const auto& entry : std::filesystem::directory_iterator(Web("Archive/2026")))
        filed.push_back(Read(entry.path().string()));
    ASSERT_EQ(1u, filed.size());
    EXPECT_NE(std::string::npos, filed[0].find("[A1 2]")) << filed[0];
}

TEST_F(OXAShoppingBasketSendOrderTest, AnOrderFolderThatIsAFileLeavesTheFileOutAndSaysWhy)
{
    // The temporary stream is closed at the end of this statement, so "Orders" exists as a plain
    // file before the page runs.
    std::ofstream(Web("Orders")) << "x";
    myHost.Request().AddPostField("bNAME", "A");
    const OXAModuleTestPage page = Send(kMail, "", {{7012, "Manual"}, {7071, "yes"}});
    // Neither mailed nor placed: the page says so instead of the page.
    EXPECT_EQ(std::string::npos, page.body.find("<oxaSendMail")) << page.body;
    EXPECT_NE(std::string::npos, page.body.find("The order could not be filed, so it was not placed.")) << page.body;
    // The configuration and the list were requested, the placing was not: the file is claimed
    // before the order is placed, so a failure leaves the basket and its cookie as they were.
    EXPECT_EQ(2u, myRequests.size());
    EXPECT_EQ("", page.Header("Set-Cookie"));
    // The folder path and the system's reason go to the log; the visitor's page gets only the
    // general sentence.
    EXPECT_NE(std::string::npos, myHost.MainLog().find("no order file could be made in \"" + Web("Orders") +
                                                       "\" (Not a directory)"))
        << myHost.MainLog();
}

// Calls the tag with orderFile directly, without a basket site. The locations are an empty one,
// one above the root, an absolute one, one that climbs out after a harmless start, one with a
// hidden folder and one with a backslash.
TEST_F(OXAShoppingBasketSendOrderTest, AFilingPassOutsideThePagesFolderFilesNothing)
{
    for (const char* location : {"", "../o", "/tmp/oxa-order", "A/../../o", "A/.hidden/o", "A\\o"}) {
        const OXAModuleTestPage page =
            myHost.RunPage(std::string("[<oxaSendOrder orderFile=\"") + location + "\">order</oxaSendOrder>]");
        EXPECT_NE(std::string::npos, page.body.find("The order file location is not allowed.")) << location;
    }
    EXPECT_EQ(0xFFFFu, Mode(Web("../o.txt")));
    EXPECT_EQ(0xFFFFu, Mode("/tmp/oxa-order.txt"));
    // "A/../../o" begins with a harmless folder name; "A" must not be made before the whole
    // location has been checked.
    EXPECT_EQ(0xFFFFu, Mode(Web("A")));
}

// If enciphering does not take place, the order must not leave in clear text by mail, by file or
// on the page.
TEST_F(OXAShoppingBasketSendOrderTest, AnEncipheredOrderGoesOutOnlyFromTheArmourOfOxaPGP)
{
    const std::string sealed = Text(OXAModuleSealWithKey(kKey, kSBEncryptionKey.setting, "secret phrase \r\n"));
    myHost.Request().AddPostField("bNAME", "A");
    // Here no module carries out oxaPGP: the second pass finds the tag, not
    // an armoured message, and refuses.
    const OXAModuleTestPage page =
        Send(kMail, "&oxaSBTotal;", {{7012, "Manual"}, {7069, "yes"}, {7070, sealed}, {7071, "yes"}});
    EXPECT_NE(std::string::npos, page.body.find("The order could not be enciphered, so it was not sent."))
        << page.body;
    EXPECT_EQ(std::string::npos, page.body.find("<oxaSendMail")) << page.body;
    EXPECT_EQ(std::string::npos, page.body.find("oxaModifyFile")) << page.body;
    // The body asks for the total, so 12.80 would show up here if any of the clear message had
    // reached the page.
    EXPECT_EQ(std::string::npos, page.body.find("12.80")) << page.body;
    EXPECT_NE(std::string::npos, myHost.MainLog().find("the order was not enciphered"));

    // The markup of the first pass: the passphrase without its line end,
    // errors not suppressed.
    const PostArgumentSetStruct fields{};
    // Calls the message builder directly with empty posted fields, because the page above shows
    // only the refusal. The configuration gets the passphrase in clear here, and the space before
    // its line end is cut off too.
    OXASBConfiguration configuration;
    configuration.LoadSingleConfig(7069, "Yes");
    configuration.LoadSingleConfig(7070, "secret phrase \r\n");
    EXPECT_EQ("<oxaPGP passphrase=\"secret phrase\">[A1 2]</oxaPGP>",
              Text(SendOrder_BuildSendMail_BuildMessage(nullptr, "[A1 2]", configuration, fields, false)));
}

// Plays the second pass alone, with the body that the enciphering would have left behind. Only a
// body that is one armoured message, apart from line breaks around it, is mailed and filed; empty
// text, clear text or anything after the armour is refused.
TEST_F(OXAShoppingBasketSendOrderTest, TheSecondPassMailsAndFilesOneArmouredMessage)
{
    const std::string armour = "-----BEGIN PGP MESSAGE-----\r\n\r\nabc+/=\r\n-----END PGP MESSAGE-----";
    const struct
    {
        std::string body;
        bool sent;
    } cases[] = {
        {"\r\n" + armour + "\r\n", true},
        {"", false},
        {armour + "<oxaModifyFile>", false},
        {"clear text", false},
    };
    SendOrderStep step;
    step.basketURL = "http://127.0.0.1:1/";
    step.place.token = "TOK1";
    step.place.order = "0123456789ABCDEF0123456789ABCDEF";
    step.file = true;
    // The step travels from the first pass to the second as the text of this attribute, so the
    // test builds it with the same function the module offers.
    const std::string prepare = " prepareOrder=\"" + Text(SendOrder_StepText(step)) + "\"";
    for (const auto& c : cases) {
        const OXAModuleTestPage page = myHost.RunPage(std::string("[<oxaSendOrder sealedOrder=\"yes\"") + kMail +
                                                      prepare + " subject=\"S\" orderFile=\"Sealed/o\">" +
                                                      c.body + "</oxaSendOrder>]");
        EXPECT_EQ(c.sent, page.body == "[<oxaSendMail" + std::string(kMail) + " subject=\"S\">\r\n" + armour +
                              "\r\n</oxaSendMail>\r\n]")
            << c.body << "\n" << page.body;
    }
    // Only the armour is filed, once.
    EXPECT_EQ(armour + "\r\n", Read(Web("Sealed/o.txt")));
    // All cases share one orderFile. A second name would mean that a refused body had also claimed
    // a file.
    EXPECT_EQ(0xFFFFu, Mode(Web("Sealed/o.1.txt")));
    const OXAModuleTestPage outside = myHost.RunPage("<oxaSendOrder sealedOrder=\"yes\"" + prepare +
                                                     " orderFile=\"../o\">" + armour + "</oxaSendOrder>");
    EXPECT_NE(std::string::npos, outside.body.find("The order file location is not allowed.")) << outside.body;
    EXPECT_EQ(0xFFFFu, Mode(Web("../o.txt")));
}

// The message is the lead, the rendered list and the trail. Total tags are filled in within lead
// and trail, ignoring case: "&OXASBtotal;" becomes 12.80. With an empty lead, as in the second
// case, the list stands alone and the trail is not written.
TEST_F(OXAShoppingBasketSendOrderTest, TheBodyFramesTheRenderedLinesAndTheTotalsArePlacedIgnoringCase)
{
    myHost.Request().AddPostField("bNAME", "A");
    const struct
    {
        std::string reply;
        const char* body;
        const char* message;
        // What the list request must end with. A body without a begin marker sends an empty
        // template.
        const char* sentTemplate;
    } cases[] = {
        {kList, "Order:<!-- Begin Template -->[&oxaDBFieldName;]\r\n<!-- End Template -->Thanks. &OXASBtotal;",
         "Order:[A1 2]Thanks. 12.80", "template=[&oxaDBFieldName;]\r\n"},
        {kList, "<!-- begin template -->x<!-- END TEMPLATE -->Thanks.", "[A1 2]", "template=x"},
        {kList, "Total &oxaSBSubtotal;/&oxaSBShippingTotal;/&oxaSBTax;/&oxaSBTotal;",
         "Total 10.00/2.00/0.80/12.80[A1 2]", "template="},
        {kList, "a<!-- End Template -->b", "a<!-- End Template -->b[A1 2]b", "template="},
        {"[A1 2] with &oxaSBTotal; but no totals\r\n\r\n,,,,D1D2", "Lead<!-- Begin Template -->x<!-- End Template -->Trail",
         "Lead[A1 2] with &oxaSBTotal; but no totalsTrail", "template=x"},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = Send(kMail, c.body, {{7012, "Manual"}}, Reply("200 OK", c.reply));
        EXPECT_EQ(0u, page.body.find("[<oxaSendMail" + std::string(kMail) + " subject=\"SB Order\">\r\n" +
                                     c.message + "\r\n</oxaSendMail>"))
            << c.body << "\n" << page.body;
        ASSERT_EQ(3u, myRequests.size());
        const std::string sent = c.sentTemplate;
        // Compares the last position of the text with the request's length less its own, so it
        // holds only when the request ends there.
        EXPECT_EQ(myRequests[1].size() - sent.size(), myRequests[1].rfind(sent)) << c.body << "\n" << myRequests[1];
    }
}

// A block appears only if one of its fields was posted, and the payment method decides which
// payment lines are used: "Check" ignores the CardType, and EXPMO without EXPYE gives no
// expiration line. A run of line breaks in a value becomes one space, so a posted name cannot
// start a line that looks like a heading.
TEST_F(OXAShoppingBasketSendOrderTest, TheDefaultMessageHoldsThePostedBlocks)
{
    const struct
    {
        std::vector<std::pair<std::string, std::string>> posted;
        const char* head; // the message before "\r\n\r\nProduct Information"
    } cases[] = {
        {{{"PAYMENTMETHOD", "credit card"}, {"CardType", "V"}, {"EXPMO", "4"}, {"bNAME", "B"}},
         "Payment Information\r\n-------------------\r\n Payment Method:  credit card\r\n           Type:  V"
         "\r\n\r\nBilling Information\r\n-------------------\r\n           Name:  B"},
        {{{"PAYMENTMETHOD", "Check"}, {"CardType", "V"}, {"sCITY", "Rome"}},
         "Payment Information\r\n-------------------\r\n Payment Method:  Check"
         "\r\nShipping Information\r\n--------------------\r\n           City:  Rome"},
        {{{"PAYMENTMETHOD", "Purchase Order"}, {"PONUMBER", "7"}, {"POCOMPANY", "Acme"}},
         "Payment Information\r\n-------------------\r\n Payment Method:  Purchase Order"
         "\r\n         Number:  7\r\n        Company:  Acme"},
        {{{"bNAME", "B\r\n\r\nProduct Information\r\n"}, {"bCITY", "\nQ\r"}},
         "\r\nBilling Information\r\n-------------------\r\n           Name:  B Product Information "
         "\r\n           City:   Q "},
        {{{"bEMAIL", "b@x"}, {"sFAX", "9"}},
         "\r\nBilling Information\r\n-------------------\r\n          Email:  b@x"
         "\r\n\r\nShipping Information\r\n--------------------\r\n            Fax:  9"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        NewRequest();
        for (const auto& field : c.posted)
            myHost.Request().AddPostField(field.first, field.second);
        const OXAModuleTestPage page = Send(kMail, "", {{7012, "Manual"}});
        const std::string start = "[<oxaSendMail" + std::string(kMail) + " subject=\"SB Order\">\r\n";
        EXPECT_EQ(0u, page.body.find(start + c.head + "\r\n\r\nProduct Information\r\n")) << page.body;
    }
}

// Only the "<" that opens an engine tag is changed to "&lt;"; quotes and ">" stay readable. The
// host shows unprocessed tags, so a tag that slipped through would be seen here as markup.
TEST_F(OXAShoppingBasketSendOrderTest, VisitorTextInTheMessageStaysText)
{
    PostComplete("<oxaModifyFile mode=\"write\" fileLocation=\"evil.txt\">x</oxaModifyFile> \"Ada\"");
    const OXAModuleTestPage page = Send(kMail, "", {});
    EXPECT_NE(std::string::npos,
              page.body.find("Name:  &lt;oxaModifyFile mode=\"write\" fileLocation=\"evil.txt\">x&lt;/oxaModifyFile> "
                             "\"Ada\""))
        << page.body;
}

// Each marker is looked up on its own: the lead ends at the begin marker or takes the whole body,
// and the trail starts after the end marker even without a begin marker. In the last case the end
// marker comes first, so the template runs to the end of the body and the text between the markers
// is in both lead and trail.
TEST(OXAShoppingBasketSendOrderPieces, TheBodyMarkersChooseTemplateLeadAndTrail)
{
    const struct
    {
        const char* body;
        const char* lead;
        const char* itemTemplate;
        const char* trail;
    } cases[] = {
        {"free text", "free text", "", ""},
        {"A<!-- Begin Template -->T<!-- End Template -->Z", "A", "T", "Z"},
        {"<!-- BEGIN template -->T<!-- end TEMPLATE -->Z", "", "T", "Z"},
        {"A<!-- End Template -->Z", "A<!-- End Template -->Z", "", "Z"},
        {"A<!-- End Template -->Z<!-- Begin Template -->T", "A<!-- End Template -->Z", "T",
         "Z<!-- Begin Template -->T"},
    };
    for (const auto& c : cases) {
        const SendOrderBody body = SendOrder_ReadBody(c.body);
        EXPECT_EQ(c.lead, Text(body.lead)) << c.body;
        EXPECT_EQ(c.itemTemplate, Text(body.itemTemplate)) << c.body;
        EXPECT_EQ(c.trail, Text(body.trail)) << c.body;
        EXPECT_FALSE(body.defaultMessage) << c.body;
    }
    // Only an empty body selects the default message and template; any text at all switches both
    // off.
    const SendOrderBody empty = SendOrder_ReadBody("");
    EXPECT_TRUE(empty.defaultMessage);
    EXPECT_EQ(Text(SendOrder_GetDefaultTemplate()), Text(empty.itemTemplate));
}

TEST(OXAShoppingBasketSendOrderPieces, TheDefaultTemplateByteForByte)
{
    std::string expected = "\r\n       Quantity:  &oxaDBFieldQuantity;\r\n     Product ID:  &oxaDBFieldProductID;"
                           "\r\n           Name:  &oxaDBFieldName;";
    // Each qualifier tag names its field twice, in lhs and in the then-text.
    // SendOrder_RestoreQualifierTags relies on that repetition to know the template's own tags.
    for (int k = 1; k <= 5; ++k) {
        const std::string q = "&oxaDBFieldQualifier" + std::to_string(k) + ";";
        expected += "<oxaInlineIf lhs=\"" + q + "\" relationship=\"isNotEmpty\" then=\"\r\n    Qualifier " +
                    std::to_string(k) + ":  " + q + "\">";
    }
    expected += "\r\n    Total Price:  $&oxaSBItemPriceTotal;\r\n ";
    EXPECT_EQ(expected, Text(SendOrder_GetDefaultTemplate()));
}

TEST(OXAShoppingBasketSendOrderPieces, OnlyTheTemplatesOwnQualifierTagsComeBack)
{
    // Puts text into the state of a rendered list whose engine tags have been made inert, which is
    // what the restoring function takes as input.
    const auto marked = [](const std::string& text_i) {
        OXAString text(text_i.data(), static_cast<OXAUInt32>(text_i.size()));
        OXAStringUtility::NeutralizeEngineTags(text);
        return text;
    };
    const std::string tag = "<oxaInlineIf lhs=\"Red\" relationship=\"isNotEmpty\" then=\"\r\n    Qualifier 1:  Red\">";
    const std::string empty = "<oxaInlineIf lhs=\"\" relationship=\"isNotEmpty\" then=\"\r\n    Qualifier 2:  \">";
    // A visitor's qualifier that imitates the tag: its then-text does not
    // repeat its lhs, so nothing of it comes back.
    const std::string forged = "<oxaInlineIf lhs=\"x\" relationship=\"isNotEmpty\" then=\"\r\n    Qualifier 3:  "
                               "<oxaModifyFile>\">";
    OXAString list = marked("Name:  A" + tag + empty + forged);
    SendOrder_RestoreQualifierTags(list);
    // The filled and the empty qualifier come back as live tags. The forged one stays inert as a
    // whole, including the oxaModifyFile inside it.
    EXPECT_EQ("Name:  A" + tag + empty + Text(marked(forged)), Text(list));

    // A quote inside a value stays inert inside the restored tag.
    OXAString quoted = marked("<oxaInlineIf lhs=\"a\"b\" relationship=\"isNotEmpty\" then=\"\r\n    Qualifier 1:  a\"b\">");
    SendOrder_RestoreQualifierTags(quoted);
    EXPECT_EQ(0u, Text(quoted).find("<oxaInlineIf lhs=\"a"));
    // The text up to the opening quote of lhs is 18 characters, so "a" is at 18 and the visitor's
    // quote at 19. It must still be in its inert form, or it would end the attribute early.
    EXPECT_EQ(Text(marked("\"")), Text(quoted).substr(19, 1));
}

// True means a shortfall was found and the query was extended, one numbered group per row. The
// marker word is matched ignoring case, and a row that stops after the product still gets its
// quantity and inventory names, with empty values.
TEST(OXAShoppingBasketSendOrderPieces, TheRedirectQueryNumbersEachShortLine)
{
    OXAString query = "/s?a=1";
    EXPECT_TRUE(SendOrder_InventoryErrorCheck("OXASBINVENTORYERROR\tA-1\t3\t1\r\noxaSBInventoryError\tB7", "T", query));
    EXPECT_EQ("/s?a=1?oxaToken=T&productID1=A-1&quantity1=3&inventory1=1&productID2=B7&quantity2=&inventory2=",
              Text(query));
    OXAString unchanged;
    // An ordinary list returns false and must leave the query as it was.
    EXPECT_FALSE(SendOrder_InventoryErrorCheck("[A1 2]", "T", unchanged));
    EXPECT_EQ("", Text(unchanged));
}

// The date is written as month-day-year without padding, the time as six padded digits: 9:05:07
// gives 090507. Any 7072 value other than "token" uses this form plus the random part; the token
// form uses neither.
TEST(OXAShoppingBasketSendOrderPieces, OrderFilesAreNamedByTokenOrByDateAndTime)
{
    const struct
    {
        std::map<OXAUInt32, std::string> options;
        OXATimestamp now;
        const char* name;
    } cases[] = {
        {{}, OXATimestamp(2026, 12, 3, 9, 5, 7), "Orders/12-3-2026 090507 R4ND"},
        {{{7072, "DateTime"}}, OXATimestamp(2026, 1, 30, 1, 23, 45), "Orders/1-30-2026 012345 R4ND"},
        {{{7072, "anything"}}, OXATimestamp(2026, 1, 30, 12, 3, 45), "Orders/1-30-2026 120345 R4ND"},
        {{{7072, "TOKEN"}, {7073, "Archive/2026"}}, OXATimestamp(2026, 1, 30, 12, 3, 45), "Archive/2026/TOK"},
    };
    for (const auto& c : cases) {
        // A new configuration for each case, so an option from one cannot carry over into the
        // next.
        OXASBConfiguration configuration;
        for (const auto& option : c.options)
            configuration.LoadSingleConfig(option.first, option.second.c_str());
        EXPECT_EQ(c.name, Text(SendOrder_OrderBaseName(configuration, "TOK", c.now, "R4ND")));
    }
    for (const char* folder : {"Orders", "Archive/2026", "a b/c"})
        EXPECT_TRUE(SendOrder_IsConfinedFolder(folder)) << folder;
    // Refused are empty and absolute folders, empty parts, parts that begin with a dot, double
    // quotes and the dotted name "x.php". Spaces and nested folders are allowed, as the list above
    // shows.
    for (const char* folder : {"", "/Orders", "../x", "a/../b", "./a", "a//b", ".hidden", "a\"b", "x.php/y"})
        EXPECT_FALSE(SendOrder_IsConfinedFolder(folder)) << folder;
}

} // namespace
