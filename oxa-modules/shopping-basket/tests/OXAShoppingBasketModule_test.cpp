// The shopping basket module in the module test host: its preferences page
// and per-region switch, and oxaBuyMe with the buy field it writes, read
// back through the basket's decipher step.
#include "OXAFakeModuleHost.h"
#include "OXAModuleKeys.h"
#include "OXAModuleTestHost.h"
#include "ShoppingBasketBuyField.h"
#include "ShoppingBasketModule.h"

#include "OXABuffer.h"
#include "OXACryptor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace {

// Sixteen characters, which is the length passed to CREncrypt below; sizeof would also count the
// terminating zero and give 17.
const char kKey[] = "Basket-Test-Key1";

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// The length is passed along so that the text is taken whole, whatever bytes it holds.
OXAString Make(const std::string& text_i)
{
    return OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size()));
}

// The tag writes a buy field into a page, FieldName cuts it out and Read opens it again. Both ends
// run in this process and take their key from the environment, so a test can compare the values
// that went in with those that come out.
class OXAShoppingBasketModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the module is installed, so the key is in place however early it is read. The
        // last argument replaces a value already in the environment.
        setenv(kSBEncryptionKey.setting, kKey, 1);
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
    }
    // The environment belongs to the whole process, so a key left behind would reach the tests
    // that run afterwards.
    void TearDown() override { unsetenv(kSBEncryptionKey.setting); }

    std::string Body(const std::string& source_i) { return myHost.RunPage(source_i).body; }

    // The name of the one input a page holds.
    static std::string FieldName(const std::string& page_i)
    {
        // The character class also matches line breaks, which the enciphered name contains; a dot
        // would stop at the first one.
        std::smatch found;
        // An ASSERT cannot be used in a function that returns a value, so a page without the input
        // is reported here and gives an empty name.
        EXPECT_TRUE(std::regex_search(page_i, found, std::regex("<input name=\"oxaBuyMe=([^\"]*)\""))) << page_i;
        return found.size() > 1 ? found[1].str() : std::string();
    }
    // What the basket reads from a buy field: its values joined by "|", or
    // the refusal.
    static std::string Read(const std::string& checked_i)
    {
        OXAFakeModuleHost host;
        SBBuyField field;
        // Only a field that was read goes on to the values below; each other result returns as a
        // word that the tables can compare.
        switch (SB_OpenBuyField(host.Info(), Make(checked_i), field)) {
        case kSBBuyFieldRead:
            break;
        case kSBBuyFieldRefused:
            return "refused";
        case kSBBuyFieldMalformed:
            return "malformed";
        case kSBBuyFieldNoKey:
            return "no key";
        }
        std::string values;
        // The first value is recognised by its address, because an empty result does not prove
        // that nothing came before: with an empty first value and Widget second, the text must be
        // a bar and then Widget. Eighteen values give 17 bars.
        for (const OXAString& value : field.values)
            values += (values.empty() && &value == field.values ? "" : "|") + Text(value);
        return values;
    }

    OXAModuleTestHost myHost;
};

TEST_F(OXAShoppingBasketModuleTest, ThePreferencesPageListsTheFiveTagsAndItsPostSwitchesThem)
{
    const std::string page = myHost.GetPreferencesPage();
    std::size_t at = 0;
    for (const char* tag : {"oxaBuyMe", "oxaCollectUserInfo", "oxaConfirmOrder", "oxaSendOrder", "oxaShoppingBasket"}) {
        // Searching on from the previous hit also checks the order of the tags. No preference has
        // been set yet, so a tag counts as switched on by default.
        const std::size_t next = page.find(std::string("name=\"") + tag + "\" value=\"yes\" CHECKED>", at);
        ASSERT_NE(std::string::npos, next) << tag << "\n" << page;
        at = next;
    }
    EXPECT_NE(std::string::npos, page.find("&nbsp;", at)) << "the second row ends in an empty cell";

    // Stored first so that the post has something to remove: switching a tag on deletes its
    // preference instead of storing yes.
    myHost.SetPreference("oxaBuyMe", "no");
    // Browsers do not send unchecked boxes, so a tag missing from the post is taken as switched
    // off and stored as no.
    myHost.PostPreferences({{"oxaBuyMe", "yes"}});
    EXPECT_FALSE(myHost.GetPreference("oxaBuyMe").has_value());
    for (const char* tag : {"oxaCollectUserInfo", "oxaConfirmOrder", "oxaSendOrder", "oxaShoppingBasket"})
        EXPECT_EQ("no", myHost.GetPreference(tag).value_or("absent")) << tag;

    // Switched off in the region, the tag writes nothing; "No" is no switch.
    EXPECT_NE("[]", Body("[<oxaBuyMe productID=\"A1\">]"));
    myHost.SetPreference("oxaBuyMe", "no");
    EXPECT_EQ("[]", Body("[<oxaBuyMe productID=\"A1\">]"));
    // Only the exact lower case word switches a tag off, unlike the mode values of the tag, which
    // ignore letter case.
    myHost.SetPreference("oxaBuyMe", "No");
    EXPECT_NE("[]", Body("[<oxaBuyMe productID=\"A1\">]"));
}

// The three modes write different attributes. The page is compared whole, so an extra or misplaced
// attribute fails too.
TEST_F(OXAShoppingBasketModuleTest, TheInputFollowsTheModeWithItsAttributesInOrder)
{
    // A text input gets a value only when one was given, and size 3 unless told otherwise. Hidden
    // and checkbox inputs fall back to the value 1 and ignore the size. An unknown mode such as
    // radio gives a text input.
    const struct
    {
        const char* options;
        const char* rest; // after the name attribute
    } cases[] = {
        {"", " type=\"text\" size=\"3\">"},
        {" defaultValue=\"4\" size=\"5\"", " type=\"text\" value=\"4\" size=\"5\">"},
        {" mode=\"radio\" size=\"2\"", " type=\"text\" size=\"2\">"},
        {" mode=\"HIDDEN\"", " type=\"hidden\" value=\"1\">"},
        {" mode=\"hidden\" defaultValue=\"2\"", " type=\"hidden\" value=\"2\">"},
        {" mode=\"checkbox\" size=\"9\"", " type=\"checkbox\" value=\"1\">"},
        {" mode=\"Checkbox\" defaultValue=\"3\"", " type=\"checkbox\" value=\"3\">"},
    };
    for (const auto& c : cases) {
        const std::string page = Body(std::string("<oxaBuyMe productID=\"A1\"") + c.options + ">");
        const std::string name = FieldName(page);
        EXPECT_EQ("<input name=\"oxaBuyMe=" + name + "\"" + c.rest, page) << c.options;
        // Mode, size and default value shape the input only: the buy field holds the product and
        // 17 empty values.
        EXPECT_EQ("A1" + std::string(17, '|'), Read(name)) << c.options;
    }

    // Without a product the message takes the place of the input, so the page cannot offer a field
    // that names nothing.
    const OXAModuleTestPage missing = myHost.RunPage("<oxaBuyMe name=\"Widget\">");
    EXPECT_NE(std::string::npos, missing.body.find("An &lt;oxaBuyMe&gt; tag was found but it is missing its "
                                                   "&quot;productID&quot; parameter."))
        << missing.body;
    EXPECT_EQ(std::string::npos, missing.body.find("<input")) << missing.body;
}

TEST_F(OXAShoppingBasketModuleTest, TheBuyFieldCarriesTheEighteenValuesUnderTheKeyAndItsCheck)
{
    // The attributes are written out of order on purpose; the field has an order of its own.
    // Arguments 3 and 4 are left out and must keep their empty places, so that note stays the
    // fifth.
    const std::string page = Body(
        "<oxaBuyMe productID=\"P-7\" name=\"Widget\" description=\"Blue, small\" price=\"19.99\" shipping=\"2.5\" "
        "quantityMultiplier=\"2\" qualifierPostArgument1=\"size\" qualifierPostArgument2=\"colour\" "
        "qualifierPostArgument5=\"note\" taxRule=\"VAT\" productDB=\"Products\" inventoryFieldName=\"Stock\" "
        "productIDFieldName=\"SKU\" weight=\"0.75\" priceRule=\"buyOneGetOneFree\" shippingRule=\"Post\" "
        "mode=\"hidden\">");
    const std::string name = FieldName(page);
    const std::string values = "P-7|Widget|Blue, small|19.99|2.5|2|size|colour|||note|VAT|Products|Stock|SKU|0.75|"
                               "buyOneGetOneFree|Post";
    EXPECT_EQ(values, Read(name));
    // The cipher keeps its line breaks; the same tag twice gives another
    // text with the same values.
    EXPECT_NE(std::string::npos, name.find("\r\n")) << name;
    const std::string again = FieldName(Body("<oxaBuyMe productID=\"A1\">"));
    EXPECT_NE(again, FieldName(Body("<oxaBuyMe productID=\"A1\">")));

    // Three dashes separate the values, and the single dash in P-7 does not. The nine dashes after
    // Widget are three separators, which leave two empty values before 1.00.
    const std::string plain = "P-7---Widget---------1.00";
    std::string changed = name;
    // Picks a letter that differs from the present one, whatever that is, so the text really
    // changes.
    changed[3] = changed[3] == 'Q' ? 'R' : 'Q';
    // The right key is not enough without the check, and a check made under another key is refused
    // too. The cut row drops 19 characters near the end and keeps the last 41. Five values under
    // the right key and check are still read, with the other 13 empty.
    const struct
    {
        const char* name;
        std::string field;
        const char* read;
    } cases[] = {
        {"another key", Text(OXAModuleEncipherCheckedWithKey("Another-key-1234", kSBEncryptionKey.setting, Make(plain))),
         "refused"},
        {"the published key",
         Text(OXAModuleEncipherCheckedWithKey(kSBEncryptionKey.publishedValue, kSBEncryptionKey.setting, Make(plain))),
         "refused"},
        {"without a check", Text(OXACryptor::CREncrypt(static_cast<OXABuffer>(Make(plain)), kKey, 16)), "refused"},
        {"cut", name.substr(0, name.size() - 60) + name.substr(name.size() - 41), "refused"},
        {"one character changed", changed, "refused"},
        {"fewer values", Text(OXAModuleEncipherCheckedWithKey(kKey, kSBEncryptionKey.setting, Make(plain))),
         "P-7|Widget|||1.00|||||||||||||"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.read, Read(c.field)) << c.name;

    // Amounts must read whole as numbers of at least 0.
    const struct
    {
        const char* options;
        const char* read;
    } amounts[] = {
        {" price=\"-1\"", "malformed"},
        {" shipping=\"abc\"", "malformed"},
        {" weight=\"1.2.3\"", "malformed"},
        {" quantityMultiplier=\" 2\"", "malformed"},
        {" price=\"1e3\"", "malformed"},
        {" price=\"1234567890123456789012345678901\"", "malformed"},
        {" price=\".5\" shipping=\"7.\" weight=\"0\" quantityMultiplier=\"3\"", "A1|||.5|7.|3||||||||||0||"},
    };
    // The tag writes its input even for a bad amount; the amount is judged when the field is
    // opened, so FieldName finds a name in each row.
    for (const auto& c : amounts)
        EXPECT_EQ(c.read, Read(FieldName(Body(std::string("<oxaBuyMe productID=\"A1\"") + c.options + ">"))))
            << c.options;
}

} // namespace
