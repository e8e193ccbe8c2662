// The essentials module's entry: what it registers, the per-region switch
// of its tags, its checkbox preferences page and the store of that page,
// through the real host; and what it answers to the messages that write
// nothing, called directly with a fake host that records every call.
#include "OXAFakeModuleHost.h"
#include "OXAModuleProxy.h"
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

// The 32 tags in registration order, with their option words (0x20 no
// closing tag, 0x10 closing tag required).
const std::vector<std::pair<std::string, OXAUInt32>> kTags = {
    {"oxaAuthenticate", 0x20}, {"oxaButton", 0x20},      {"oxaCloak", 0x10},       {"oxaCounter", 0x20},
    {"oxaDate", 0x20},         {"oxaDynamicPopup", 0x20}, {"oxaEncryptURL", 0x20}, {"oxaFieldContent", 0x20},
    {"oxaGet", 0x20},          {"oxaGetCookie", 0x20},   {"oxaGuestbook", 0x10},   {"oxaInfoDumper", 0x20},
    {"oxaInlineToken", 0x20},  {"oxaJulianDay", 0x20},   {"oxaLink", 0x20},        {"oxaPathArgument", 0x20},
    {"oxaPGP", 0x10},          {"oxaPostArgument", 0x20}, {"oxaRandomNumber", 0x20}, {"oxaRedirect", 0x20},
    {"oxaRequest", 0x20},      {"oxaRotate", 0x20},      {"oxaSet", 0x10},         {"oxaSetCookie", 0x10},
    {"oxaSetResponseHeader", 0x10}, {"oxaTime", 0x20},   {"oxaToken", 0x10},       {"oxaValidateData", 0x20},
    {"oxaDynamicList", 0x20},  {"oxaRollOver", 0x20},    {"oxaInlineDoNotProcess", 0x20}, {"oxaList", 0x20},
};

// For the tests that need whole pages, regions or stored preferences. A new host is made for each
// test, so preferences set in one are not seen in another.
class EssentialsModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    OXAModuleTestHost myHost;
};

// The module file opened on its own, its entry called with a fake host's
// record.
class EssentialsEntry
{
public:
    // Loads the library and looks up its entry by plain name, which works only while the entry has
    // C linkage. If either step fails myEntry stays null, and the tests report dlerror() through
    // IsLoaded.
    EssentialsEntry()
    {
        // RTLD_NOW resolves the symbols at once, so an unresolved function makes the load fail
        // here and not in the middle of a test. RTLD_LOCAL keeps the module's symbols from serving
        // libraries loaded later.
        myLibrary = dlopen(OXA_MODULE_UNDER_TEST, RTLD_NOW | RTLD_LOCAL);
        if (myLibrary)
            myEntry = reinterpret_cast<OXAAPI_Status (*)(_OXAAPI_ModuleProcessingInfo*)>(
                dlsym(myLibrary, "ProcessOXARequest"));
    }
    // The entry pointer leads into the library, so it must not be called after this.
    ~EssentialsEntry()
    {
        if (myLibrary)
            dlclose(myLibrary);
    }
    bool IsLoaded() const { return myEntry != nullptr; }
    // Precondition: IsLoaded() is true, as the pointer is not checked here. The host passes the
    // message in and records the module's calls, so a test reads the results from the same object
    // afterwards.
    OXAAPI_Status Call(OXAFakeModuleHost& host_i) { return myEntry(host_i.Info()); }

private:
    void* myLibrary = nullptr;
    OXAAPI_Status (*myEntry)(_OXAAPI_ModuleProcessingInfo*) = nullptr;
};

TEST_F(EssentialsModuleTest, ShowsItsNameAndVersion)
{
    OXAModuleProxy& module = myHost.Module();
    EXPECT_EQ("Essentials Module", std::string(module.GetName().GetCStringAccess()));
    EXPECT_EQ("3.2.3", std::string(module.GetVersionNumber().GetCStringAccess()));
}

// Compares names, option words and order with kTags, so adding, moving or changing a tag in the
// module needs the same change in that table.
TEST(EssentialsEntryTest, RegistersEveryTagWithItsOptionsThenBothActions)
{
    EssentialsEntry entry;
    ASSERT_TRUE(entry.IsLoaded()) << dlerror();
    OXAFakeModuleHost host(kOXAMessageInitialize);
    EXPECT_EQ(kOXAStatusSuccess, entry.Call(host));

    const std::vector<OXAFakeHostCall> tags = host.CallsOf(kOXAServerRegisterForTag);
    // Fatal, because the loop below indexes tags by positions of kTags and would run past the end
    // of a shorter list.
    ASSERT_EQ(kTags.size(), tags.size());
    for (std::size_t i = 0; i < kTags.size(); ++i) {
        EXPECT_EQ(kTags[i].first, tags[i].text1) << i;
        EXPECT_EQ(kTags[i].second, tags[i].valueIn) << tags[i].text1;
    }
    const std::vector<OXAFakeHostCall> actions = host.CallsOf(kOXAServerRegisterForAction);
    ASSERT_EQ(2u, actions.size());
    EXPECT_EQ("logEntry", actions[0].text1);
    EXPECT_EQ("fileServer", actions[1].text1);
    // The actions come after the last tag.
    const std::string selectors = host.Selectors();
    // The last tag code must stand before the first action code. A code that is not found gives
    // npos, the largest value, which could satisfy this comparison; the counts asserted above rule
    // that out.
    EXPECT_LT(selectors.rfind("MRfT"), selectors.find("MRfA")) << selectors;
}

// Three outcomes are told apart: terminate succeeds, a message code the module does not know
// answers kOXAStatusUnknownFunction, and an action with a name the module did not register
// succeeds without output.
TEST(EssentialsEntryTest, TerminateUnknownMessagesAndOtherActionsWriteNothing)
{
    EssentialsEntry entry;
    ASSERT_TRUE(entry.IsLoaded()) << dlerror();
    {
        // Initialization gets a host of its own that ends with this block, so the calls it records
        // cannot be mistaken for those of the cases.
        OXAFakeModuleHost host(kOXAMessageInitialize);
        ASSERT_EQ(kOXAStatusSuccess, entry.Call(host));
    }
    const struct
    {
        OXAAPI_Message message;
        OXAAPI_Status status;
    } cases[] = {
        {kOXAMessageTerminate, kOXAStatusSuccess},
        {OXA_FCC("MXyz"), kOXAStatusUnknownFunction},
        {kOXAMessageProcessAction, kOXAStatusSuccess},
    };
    for (const auto& c : cases) {
        OXAFakeModuleHost host(c.message);
        // Set for all cases but meant for the action message; it is neither logEntry nor
        // fileServer.
        host.actionName = "someOtherAction.oxamodule";
        EXPECT_EQ(c.status, entry.Call(host)) << OXAFakeHostCode(c.message);
        // Checks the calls as well as the text below, so that a write of zero bytes would be
        // noticed.
        EXPECT_TRUE(host.CallsOf(kOXAServerWriteToServer).empty()) << OXAFakeHostCode(c.message);
        EXPECT_EQ("", host.written);
    }
}

// The same host is used for two calls. The first shows that the stored "no" does switch the tag
// off; then the read is made to fail with that "no" still in place, and the tag runs.
TEST(EssentialsEntryTest, AFailedSwitchReadLeavesTheTagOn)
{
    EssentialsEntry entry;
    ASSERT_TRUE(entry.IsLoaded()) << dlerror();
    {
        OXAFakeModuleHost host(kOXAMessageInitialize);
        ASSERT_EQ(kOXAStatusSuccess, entry.Call(host));
    }
    OXAFakeModuleHost host(kOXAMessageProcessTag);
    host.tag = "oxaRollOver"; // without its mode an enabled tag answers 'MMRP'
    host.preferences["oxaRollOver"] = "no";
    EXPECT_EQ(kOXAStatusSuccess, entry.Call(host));
    host.Refuse(kOXAServerGetPreference, kOXAStatusUnknownError);
    // The tag's complaint about its missing mode is the proof that it ran, since a switched-off
    // tag returned success above.
    EXPECT_EQ(kOXAStatusMissingRequiredParameter, entry.Call(host));
}

TEST_F(EssentialsModuleTest, OnlyAnExactNoSwitchesATagOffInItsRegion)
{
    myHost.AddRegion("/quiet/");
    // The brackets make an empty result visible: "[]" when oxaGet is off, "[1]" when it is on.
    // oxaSet is on in both regions, so only the switch of oxaGet can change the body.
    const char* page = "<oxaSet name=\"a\">1</oxaSet>[<oxaGet name=\"a\">]";
    const struct
    {
        const char* key;
        const char* value;
        const char* body;
    } cases[] = {
        {"oxaGet", "no", "[]"},
        {"OXAGET", "no", "[]"}, // the key in any letter case
        {"oxaGet", "No", "[1]"},
        {"oxaGet", "off", "[1]"},
        {"oxaGet", "", "[1]"},
        {"oxaGet", "yes", "[1]"},
    };
    for (const auto& c : cases) {
        // A fresh host for each case, so that a preference stored under one spelling of the key
        // cannot affect the next case.
        OXAModuleTestHost host;
        ASSERT_TRUE(host.Install(OXA_MODULE_UNDER_TEST));
        host.AddRegion("/quiet/");
        host.SetPreference(c.key, c.value, "/quiet/");
        EXPECT_EQ(c.body, host.RunPage(page, "/quiet/page.oxa").body) << c.key << "=" << c.value;
        // This page runs without a path and so outside /quiet/, where the preference was not set.
        EXPECT_EQ("[1]", host.RunPage(page).body) << "the other region keeps it";
    }
    // No preference at all: on.
    EXPECT_EQ("[1]", myHost.RunPage(page, "/quiet/page.oxa").body);
}

// Whichever tags are still to come: each answers with those words and stops
// the page.
TEST_F(EssentialsModuleTest, EveryTagHasItsHandler)
{
    // The tags run bare, without parameters, and many may well report an error. Only the one
    // phrase is looked for, so this checks that a handler exists and not what it does.
    for (const auto& tag : kTags) {
        const OXAModuleTestPage page = myHost.RunPage("<" + tag.first + ">after");
        EXPECT_EQ(std::string::npos, page.body.find("is not available yet.")) << tag.first << ": " << page.body;
    }
}

// The box and the switch read a preference differently. "off" and "YES" leave a tag on, yet its
// box is unchecked; it is checked for "yes" and when nothing is stored.
TEST_F(EssentialsModuleTest, ThePreferencesPageHasElevenRowsOfCheckboxes)
{
    myHost.SetPreference("oxaGet", "no");
    myHost.SetPreference("oxaSet", "off");  // on, but not shown as checked
    myHost.SetPreference("oxaList", "YES"); // likewise
    myHost.SetPreference("oxaPGP", "yes");
    const std::string page = myHost.GetPreferencesPage();

    // Three tags stand in a row, so 32 tags fill ten rows and put two in an eleventh, whose third
    // cell holds only a blank.
    std::size_t rows = 0;
    for (std::size_t at = page.find("\r\n<tr><td width=\"33%\">"); at != std::string::npos;
         at = page.find("\r\n<tr><td width=\"33%\">", at + 1))
        ++rows;
    EXPECT_EQ(11u, rows);
    // Zero works as the start because the page opens with its table, so the first box lies further
    // on.
    std::size_t previous = 0;
    for (const auto& tag : kTags) {
        // Stops before the closing bracket, so that one search finds both the checked and the
        // unchecked form.
        const std::string box = "<input type=\"checkbox\" name=\"" + tag.first + "\" value=\"yes\"";
        const std::size_t at = page.find(box);
        ASSERT_NE(std::string::npos, at) << tag.first;
        EXPECT_LT(previous, at) << tag.first << " in registration order";
        previous = at;
        const bool checked = tag.first != "oxaGet" && tag.first != "oxaSet" && tag.first != "oxaList";
        // The length compared is the box, then 8 for " CHECKED" if checked, 1 for the bracket,
        // then the tag's name as its label.
        EXPECT_EQ(checked ? box + " CHECKED>" + tag.first : box + ">" + tag.first,
                  page.substr(at, box.size() + (checked ? 8 : 0) + 1 + tag.first.size()));
    }
    EXPECT_NE(std::string::npos,
              page.find("value=\"yes\">oxaList</td><td width=\"33%\">&nbsp;</td></tr>\r\n</table>\r\n</td>\r\n</tr>"
                        // then the date and time block
                        "\r\n<tr>\r\n<td><table width=\"95%\" border=\"0\""))
        << page;
    EXPECT_EQ(0u, page.find("<table width=\"100%\" border=\"2\" cellspacing=\"1\" cellpadding=\"4\" "
                            "align=\"center\">\r\n<tr>\r\n<td>"));
}

// Not posted, posted empty and posted as exactly "no" store "no". The other values, even "No",
// count as checked and remove the preference, which leaves the tag on.
TEST_F(EssentialsModuleTest, StoringThePageSwitchesUncheckedTagsOffAndRemovesTheOthers)
{
    const struct
    {
        const char* tag;
        const char* posted; // null: not posted
        const char* stored; // null: no preference left
    } cases[] = {
        {"oxaGet", nullptr, "no"}, {"oxaSet", "", "no"},       {"oxaRequest", "no", "no"},
        {"oxaRedirect", "yes", nullptr}, {"oxaPGP", "on", nullptr}, {"oxaList", "No", nullptr},
    };
    // A starting value that is neither "no" nor absent, so that both a store and a removal show as
    // a change.
    for (const auto& c : cases)
        myHost.SetPreference(c.tag, "previous");
    OXAModuleTestRequest::Fields posted;
    for (const auto& c : cases) {
        if (c.posted)
            posted.emplace_back(c.tag, c.posted);
    }
    // A checked box of a tag without a preference: the failed removal is
    // no matter.
    posted.emplace_back("oxaTime", "yes");
    myHost.PostPreferences(posted);
    // A missing preference is turned into the word "(none)", so that it compares and prints like a
    // stored value.
    for (const auto& c : cases)
        EXPECT_EQ(c.stored ? c.stored : "(none)", myHost.GetPreference(c.tag).value_or("(none)")) << c.tag;
    EXPECT_FALSE(myHost.GetPreference("oxaTime").has_value());
    // Every tag not posted is switched off.
    EXPECT_EQ("no", myHost.GetPreference("oxaAuthenticate").value_or("(none)"));
    EXPECT_EQ("no", myHost.GetPreference("oxaInlineDoNotProcess").value_or("(none)"));
}

} // namespace
