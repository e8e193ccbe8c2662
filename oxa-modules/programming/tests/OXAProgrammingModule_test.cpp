// The programming module in the module test host: its registration, the
// options of its nine tags, the tags not built yet, the comment tag, the
// per-region switch, its checkbox page, and 'MAct'.
#include "OXAFakeModuleHost.h"
#include "OXAModuleProxy.h"
#include "OXAModuleTestHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

class OXAProgrammingModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    std::string Body(const std::string& page_i) { return myHost.RunPage(page_i).body; }

    OXAModuleTestHost myHost;
};

bool Holds(const std::string& text_i, const std::string& piece_i)
{
    return text_i.find(piece_i) != std::string::npos;
}

TEST_F(OXAProgrammingModuleTest, RegistersItself)
{
    OXAModuleProxy& module = myHost.Module();
    EXPECT_EQ("Programming Module", std::string(module.GetName().GetCStringAccess()));
    EXPECT_EQ("3.2.1", std::string(module.GetVersionNumber().GetCStringAccess()));
    EXPECT_EQ("The OXA Developers", std::string(module.GetAuthor().GetCStringAccess()));
}

// The option words, seen through the engine: which tags need or refuse a
// closing tag, and which take their bodies raw.
TEST_F(OXAProgrammingModuleTest, EachTagHasItsOptions)
{
    const struct
    {
        const char* page;
        const char* error;
    } misuses[] = {
        {"<oxaComment>", "The oxaComment tag being processed is missing its required closing tag."},
        {"<oxaIf lhs=\"1\" relationship=\"=\" rhs=\"1\">", "The oxaIf tag being processed is missing its required closing tag."},
        {"<oxaLoop item=\"a\">", "The oxaLoop tag being processed is missing its required closing tag."},
        {"<oxaSwitch value=\"a\">", "The oxaSwitch tag being processed is missing its required closing tag."},
        {"<oxaMath>", "The oxaMath tag being processed is missing its required closing tag."},
        {"<oxaString>", "The oxaString tag being processed is missing its required closing tag."},
        {"<oxaIncrement></oxaIncrement>", "The oxaIncrement tag being processed has a prohibited closing tag."},
        {"<oxaInlineIf lhs=\"1\" relationship=\"=\" rhs=\"1\"></oxaInlineIf>",
         "The oxaInlineIf tag being processed has a prohibited closing tag."},
        {"<oxaInlineString></oxaInlineString>", "The oxaInlineString tag being processed has a prohibited closing tag."},
    };
    for (const auto& misuse : misuses)
        EXPECT_TRUE(Holds(Body(misuse.page), misuse.error)) << misuse.page;

    // Raw bodies: a tag that would fail (a division by zero) inside a clause
    // or instance that is never chosen is never carried out.
    const struct
    {
        const char* page;
        const char* body;
    } rawBodies[] = {
        {"[<oxaComment><oxaMath>1/0</oxaMath></oxaComment>]", "[]"},
        {"[<oxaIf lhs=\"1\" relationship=\"=\" rhs=\"2\"><oxaMath>1/0</oxaMath><oxaElse>no</oxaIf>]", "[no]"},
        {"[<oxaSwitch value=\"b\"><oxaCase value=\"a\"><oxaMath>1/0</oxaMath></oxaCase>"
         "<oxaCase value=\"b\">b</oxaCase></oxaSwitch>]",
         "[b]"},
        {"[<oxaLoop itemList=\"\"><oxaMath>1/0</oxaMath></oxaLoop>]", "[]"},
    };
    for (const auto& raw : rawBodies)
        EXPECT_EQ(raw.body, Body(raw.page)) << raw.page;
}

TEST_F(OXAProgrammingModuleTest, EveryTagHasItsHandler)
{
    const struct
    {
        const char* page;
        const char* body;
    } answered[] = {
        {"[<oxaMath>1+1</oxaMath>]", "[2]"},
        {"[<oxaString mode=\"toUpper\">x</oxaString>]", "[X]"},
        {"[<oxaInlineString string=\"x\">]", "[x]"},
        {"[<oxaIncrement variableName=\"n\">]", "[]"},
    };
    for (const auto& c : answered)
        EXPECT_EQ(c.body, Body(c.page)) << c.page;
}

TEST_F(OXAProgrammingModuleTest, ACommentDropsItsBodyWithoutCarryingItOut)
{
    const struct
    {
        const char* page;
        const char* body;
    } cases[] = {
        {"a<oxaComment>hidden</oxaComment>b", "ab"},
        {"a<oxaComment></oxaComment>b", "ab"},
        // An unbuilt tag and a loop inside a comment never run.
        {"a<oxaComment><oxaIncrement><oxaLoop item=\"x\">y</oxaLoop></oxaComment>b", "ab"},
        // Nested comments pair inside out.
        {"a<oxaComment>1<oxaComment>2</oxaComment>3</oxaComment>b", "ab"},
        {"a<OXACOMMENT>x</oxacomment>b", "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.body, Body(c.page)) << c.page;
}

TEST_F(OXAProgrammingModuleTest, TagNamesMatchInAnyLetterCase)
{
    EXPECT_EQ("yes", Body("<OXAIF lhs=\"1\" relationship=\"=\" rhs=\"1\">yes<oxaelse>no</OXAIF>"));
    EXPECT_EQ("T", Body("<oxainlineif LHS=\"a\" RELATIONSHIP=\"equals\" RHS=\"A\" THEN=\"T\">"));
    EXPECT_EQ("b", Body("<OXASWITCH Value=\"b\"><oxaCASE value=\"b\">b</OXACASE></oxaSwitch>"));
    EXPECT_EQ("xx", Body("<OxaLoop ITEM=\"x\" item=\"x\">x</OxaLoop>"));
}

TEST_F(OXAProgrammingModuleTest, ARegionSwitchesATagOff)
{
    myHost.AddRegion("/off/");
    myHost.SetPreference("oxaLoop", "no", "/off/");
    const char* page = "[<oxaLoop first=\"1\" last=\"3\">x</oxaLoop>][<oxaInlineIf lhs=\"\" relationship=\"isEmpty\" then=\"e\">]";
    EXPECT_EQ("[xxx][e]", Body(page));
    EXPECT_EQ("[][e]", myHost.RunPage(page, "/off/page.oxa").body);
    // Even a loop that would fail does nothing there.
    EXPECT_EQ("[]", myHost.RunPage("[<oxaLoop>x</oxaLoop>]", "/off/page.oxa").body);
}

TEST_F(OXAProgrammingModuleTest, ThePreferencesPageHasThreeRowsOfThree)
{
    std::string expected =
        "<table width=\"100%\" border=\"2\" cellspacing=\"1\" cellpadding=\"4\" align=\"center\">\r\n<tr>\r\n<td>"
        "\r\n<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">"
        "\r\n<tr><td colspan=\"3\">Deselect any OXA tags that should be disabled for this region.<br><br></td></tr>";
    const char* rows[3][3] = {{"oxaComment", "oxaIf", "oxaIncrement"},
                              {"oxaInlineIf", "oxaInlineString", "oxaLoop"},
                              {"oxaMath", "oxaString", "oxaSwitch"}};
    for (const auto& row : rows) {
        expected += "\r\n<tr>";
        for (const char* tag : row) {
            expected += std::string("<td width=\"33%\"><input type=\"checkbox\" name=\"") + tag +
                        "\" value=\"yes\" CHECKED>" + tag + "</td>";
        }
        expected += "</tr>";
    }
    expected += "\r\n</table>\r\n</td>\r\n</tr>\r\n</table>";
    EXPECT_EQ(expected, myHost.GetPreferencesPage());

    // Saved with only oxaIf unchecked: that tag is off, the others stay on.
    OXAModuleTestRequest::Fields fields;
    for (const auto& row : rows)
        for (const char* tag : row)
            if (std::string(tag) != "oxaIf")
                fields.emplace_back(tag, "yes");
    myHost.PostPreferences(fields);
    EXPECT_EQ("no", myHost.GetPreference("oxaIf").value_or("(none)"));
    EXPECT_FALSE(myHost.GetPreference("oxaSwitch").has_value());
    EXPECT_EQ("[]", Body("[<oxaIf lhs=\"1\" relationship=\"=\" rhs=\"1\">yes</oxaIf>]"));
    EXPECT_EQ("[x]", Body("[<oxaLoop item=\"x\">x</oxaLoop>]"));
}

// The host sends 'MAct' only for names a module registered, and this one
// registers none: the module's answer is seen through its entry point.
TEST(OXAProgrammingModuleEntry, AnActionAnswersUnknownFunction)
{
    void* library = dlopen(OXA_MODULE_UNDER_TEST, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    const auto entry = reinterpret_cast<OXAAPI_Status (*)(_OXAAPI_ModuleProcessingInfo*)>(
        dlsym(library, "ProcessOXARequest"));
    ASSERT_NE(nullptr, entry);
    {
        OXAFakeModuleHost host(kOXAMessageProcessAction);
        host.actionName = "Anything.oxamodule";
        EXPECT_EQ(kOXAStatusUnknownFunction, entry(host.Info()));
        EXPECT_EQ("", host.written);
        // Nor does 'MTrm' need anything, and an unknown message is refused.
        host.SetMessage(kOXAMessageTerminate);
        EXPECT_EQ(kOXAStatusSuccess, entry(host.Info()));
        host.SetMessage(OXA_FCC("MXyz"));
        EXPECT_EQ(kOXAStatusUnknownFunction, entry(host.Info()));
        EXPECT_EQ("", host.written);
    }
    dlclose(library);
}

} // namespace
