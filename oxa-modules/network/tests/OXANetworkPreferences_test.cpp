// The network module's preferences page and its save, through the module
// test host: the page byte for byte, and the keys each posted form leaves.
#include "OXAModuleTestHost.h"
#include "OXANetworkTestPage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using oxatest::NetworkPage;

// Checks the preferences page from both ends: some tests post a form and read back the stored
// keys, others store a key directly and look at the page. The expected page mostly comes from a
// NetworkPage whose fields hold the choices in question, so comparing whole pages also catches a
// change elsewhere on the page. gtest builds a new fixture for each test, and SetUp installs the
// module into its host. Inside one test the loops share that host, so a preference set for one
// case is still there for the next unless something overwrites it.
class OXANetworkPreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    // A key with no stored value reads as "(none)", which keeps a removed key apart from one
    // stored as an empty text, as mailServerName is after an empty form.
    std::string Stored(const std::string& key_i) { return myHost.GetPreference(key_i).value_or("(none)"); }

    OXAModuleTestHost myHost;
};

TEST_F(OXANetworkPreferencesTest, AFreshRegionShowsEveryTagOnAndTheDefaults)
{
    // Nothing is stored or posted before this, so the page itself has to supply the four marks and
    // the offset 0, with no mail server option selected.
    EXPECT_EQ(NetworkPage().Text(), myHost.GetPreferencesPage());
}

TEST_F(OXANetworkPreferencesTest, EachSavedFormLeavesItsKeysAndShowsThemAgain)
{
    // A browser leaves a cleared checkbox out of the form, so a case clears a tag by omitting its
    // field.
    const OXAModuleTestRequest::Fields allBoxes = {
        {"oxaEmailClient", "yes"}, {"oxaIncludeHTTP", "yes"}, {"oxaPOP", "yes"}, {"oxaSendMail", "yes"}};
    struct Case
    {
        const char* name;
        OXAModuleTestRequest::Fields posted;
        // oxaEmailClient, oxaIncludeHTTP, oxaPOP, oxaSendMail: "no" or (none)
        const char* switches[4];
        const char* useMailServerName;
        const char* mailServerName;
        const char* returnGMTOffsetByDefault;
        const char* gmtOffset;
        NetworkPage page;
    };
    // The label stays empty here and in popOff: a save without a choice stores "never" in lower
    // case, which is not the label "Never", so the page selects no option.
    NetworkPage nothing;
    nothing.checked = {false, false, false, false};
    NetworkPage chosen;
    chosen.mailServerLabel = "By default";
    chosen.mailServer = "smtp.example.test";
    chosen.useGMT = true;
    chosen.gmtOffset = "-3.5";
    NetworkPage popOff;
    popOff.checked = {true, true, false, true};
    // mailServer stays empty and useGMT false because the form for this page posts neither field.
    NetworkPage always;
    always.mailServerLabel = "Always";
    always.gmtOffset = "12";

    OXAModuleTestRequest::Fields chosenForm = allBoxes;
    chosenForm.insert(chosenForm.end(), {{"oxaSendMailPreference_UseMailServerName", "By default"},
                                         {"oxaSendMailPreference_mailServerName", "smtp.example.test"},
                                         {"oxaSendMailPreference_UseGMT", "on"},
                                         {"oxaSendMailPreference_GMTOffset", "-3.5"}});
    // The order adds to what is proved: the third case follows one that stored "By default", a
    // server name, "on" and "-3.5", so its "never", "", "no" and "0" show that a save resets
    // fields the form leaves out instead of keeping the old values.
    const Case cases[] = {
        {"nothing posted: every tag off, the defaults written",
         {}, {"no", "no", "no", "no"}, "never", "", "no", "0", nothing},
        {"every box and every choice",
         chosenForm, {"(none)", "(none)", "(none)", "(none)"}, "By default", "smtp.example.test", "on", "-3.5",
         chosen},
        {"only oxaPOP cleared",
         {{"oxaEmailClient", "yes"}, {"oxaIncludeHTTP", "yes"}, {"oxaSendMail", "yes"}},
         {"(none)", "(none)", "no", "(none)"}, "never", "", "no", "0", popOff},
        {"a box posting another value than yes still removes the switch",
         {{"oxaEmailClient", "on"}, {"oxaIncludeHTTP", "yes"}, {"oxaPOP", "YES"}, {"oxaSendMail", "x"},
          {"oxaSendMailPreference_UseMailServerName", "Always"}, {"oxaSendMailPreference_GMTOffset", "12"}},
         {"(none)", "(none)", "(none)", "(none)"}, "Always", "", "no", "12", always},
        {"a posted no is no",
         {{"oxaEmailClient", "no"}, {"oxaIncludeHTTP", "yes"}, {"oxaPOP", "yes"}, {"oxaSendMail", "yes"}},
         {"no", "(none)", "(none)", "(none)"}, "never", "", "no", "0",
         [] { NetworkPage page; page.checked = {false, true, true, true}; return page; }()},
    };
    const char* const tags[] = {"oxaEmailClient", "oxaIncludeHTTP", "oxaPOP", "oxaSendMail"};
    for (const Case& c : cases) {
        // Every save starts from switches that are all off.
        for (const char* tag : tags)
            myHost.SetPreference(tag, "no");
        // All four switches exist as "no" at this point, so a "(none)" read below means that the
        // save removed the key, not that it was never set.
        myHost.PostPreferences(c.posted);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.switches[i], Stored(tags[i])) << c.name << ": " << tags[i];
        EXPECT_EQ(c.useMailServerName, Stored("useMailServerName")) << c.name;
        EXPECT_EQ(c.mailServerName, Stored("mailServerName")) << c.name;
        EXPECT_EQ(c.returnGMTOffsetByDefault, Stored("returnGMTOffsetByDefault")) << c.name;
        EXPECT_EQ(c.gmtOffset, Stored("gmtOffset")) << c.name;
        // Ties the stored keys to the marks: a switch stored as "no" shows a clear box, a missing
        // one a marked box.
        EXPECT_EQ(c.page.Text(), myHost.GetPreferencesPage()) << c.name;
    }
}

TEST_F(OXANetworkPreferencesTest, AStoredYesShowsUncheckedAndTheNextSaveStoresNo)
{
    // "Yes" is not the exact "no" that turns a tag off, so the tag runs although its box is shown
    // clear; saving the page untouched then turns it off.
    myHost.SetPreference("oxaIncludeHTTP", "Yes");
    NetworkPage page;
    page.checked = {true, false, true, true};
    EXPECT_EQ(page.Text(), myHost.GetPreferencesPage());
    // The tag still runs.
    EXPECT_NE(std::string::npos, myHost.RunPage("<oxaIncludeHTTP>").body.find("&quot;url&quot;"));
    // The page saved as the browser posts it: the unmarked box sends nothing.
    myHost.PostPreferences({{"oxaEmailClient", "yes"}, {"oxaPOP", "yes"}, {"oxaSendMail", "yes"}});
    EXPECT_EQ("no", Stored("oxaIncludeHTTP"));
    // The brackets make an empty result visible: with the tag off, nothing stands between them.
    EXPECT_EQ("[]", myHost.RunPage("[<oxaIncludeHTTP>]").body);
}

TEST_F(OXANetworkPreferencesTest, TheMailServerChoiceIsSelectedOnlyByItsExactLabel)
{
    const struct
    {
        const char* stored;
        const char* selected; // null: no option selected
    } cases[] = {
        {"Never", "Never"}, {"By default", "By default"}, {"Always", "Always"},
        {"never", nullptr}, {"always", nullptr}, {"By Default", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        myHost.SetPreference("useMailServerName", c.stored);
        NetworkPage page;
        // A std::string must not be made from a null pointer, so null becomes the empty label,
        // which NetworkPage matches with no option.
        page.mailServerLabel = c.selected ? c.selected : "";
        EXPECT_EQ(page.Text(), myHost.GetPreferencesPage()) << c.stored;
    }
}

TEST_F(OXANetworkPreferencesTest, TheOffsetIsComparedAsANumberAndTheBoxAsATruthValue)
{
    // "5.50" and "+2" select "5.5" and "2" although the texts differ. "12.5" lies past the last
    // offset, "0.25" falls between two half steps, and a text that is no number does not fall back
    // to "0"; these leave the list without a selection.
    const struct
    {
        const char* offset;
        const char* selected; // empty: no option selected
    } offsets[] = {
        {"5.50", "5.5"}, {"-0.5", "-0.5"}, {"+2", "2"}, {"-12", "-12"}, {"12.0", "12"},
        {"abc", ""}, {"", ""}, {"12.5", ""}, {"0.25", ""},
    };
    for (const auto& c : offsets) {
        myHost.SetPreference("gmtOffset", c.offset);
        NetworkPage page;
        page.gmtOffset = c.selected;
        EXPECT_EQ(page.Text(), myHost.GetPreferencesPage()) << c.offset;
    }
    // The loop ended on "0.25", which selects nothing, while the pages below expect NetworkPage's
    // default offset "0" to be selected.
    myHost.SetPreference("gmtOffset", "0");
    // A number other than 0 is not enough to mark the box: "1" does, "2" does not.
    const struct
    {
        const char* stored;
        bool marked;
    } boxes[] = {{"on", true}, {"yes", true}, {"TRUE", true}, {"1", true}, {"no", false}, {"off", false},
                 {"", false}, {"2", false}};
    for (const auto& c : boxes) {
        myHost.SetPreference("returnGMTOffsetByDefault", c.stored);
        NetworkPage page;
        page.useGMT = c.marked;
        EXPECT_EQ(page.Text(), myHost.GetPreferencesPage()) << c.stored;
    }
}

TEST_F(OXANetworkPreferencesTest, StoredTextsComeBackUnchangedThroughTheForm)
{
    // A quote would end the value early, and the next save would store less.
    myHost.SetPreference("mailServerName", "a\"b<c>&d");
    // The stored key and the form field have different names: this value appears in the field
    // AdminUsername_oxaEmailClient.
    myHost.SetPreference("EmailClient_AdminUsername", "x\"y");
    const std::string page = myHost.GetPreferencesPage();
    // Each special character must appear as its entity; a browser decodes them and so posts back
    // the text that was stored.
    EXPECT_NE(std::string::npos,
              page.find("name=\"oxaSendMailPreference_mailServerName\" value=\"a&quot;b&lt;c&gt;&amp;d\""))
        << page;
    EXPECT_NE(std::string::npos, page.find("name=\"AdminUsername_oxaEmailClient\" value=\"x&quot;y\"")) << page;
}

} // namespace
