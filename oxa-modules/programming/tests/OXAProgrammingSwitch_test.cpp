// oxaSwitch in the module test host: paired, lone and default cases, the
// case tag's exact form, escapes and nesting.
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

namespace {

class OXAProgrammingSwitchTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    // The switch's output (the page brackets it: an empty page is sent as a
    // line end).
    std::string Switch(const std::string& value_i, const std::string& body_i, const std::string& more_i = "")
    {
        const std::string page =
            myHost.RunPage("[<oxaSwitch value=\"" + value_i + "\"" + more_i + ">" + body_i + "</oxaSwitch>]").body;
        if (page.size() < 2 || page.front() != '[' || page.back() != ']')
            return "(not a page of one switch) " + page;
        return page.substr(1, page.size() - 2);
    }

    OXAModuleTestHost myHost;
};

struct Case
{
    const char* value;
    const char* body;
    const char* output;
};

const char kPairedABC[] =
    "<oxaCase value=\"a\">A</oxaCase><oxaCase value=\"b\">B</oxaCase><oxaCase value=\"c\">C</oxaCase>";
const char kDefaultFirst[] = "<oxaCase>D</oxaCase><oxaCase value=\"a\">A</oxaCase><oxaCase value=\"b\">B</oxaCase>";
const char kLoneABC[] = "<oxaCase value=\"a\">one <oxaCase value=\"b\">two <oxaCase value=\"c\">three";

TEST_F(OXAProgrammingSwitchTest, PairedCasesChooseOneClause)
{
    const Case cases[] = {
        {"b", kPairedABC, "B"},
        {"a", kPairedABC, "A"},
        {"z", kPairedABC, ""},
        // Paired defaults collect until a paired match replaces them.
        {"z", kDefaultFirst, "D"},
        {"a", kDefaultFirst, "A"},
        {"z", "<oxaCase>D1</oxaCase> <oxaCase>D2</oxaCase><oxaCase value=\"a\">A</oxaCase>", "D1D2"},
        {"a", "<oxaCase>D1</oxaCase><oxaCase>D2</oxaCase><oxaCase value=\"a\">A</oxaCase>", "A"},
        // A matching empty clause after a default gives nothing.
        {"a", "<oxaCase>D</oxaCase><oxaCase value=\"a\"></oxaCase>", ""},
        // Only the first matching clause counts.
        {"a", "<oxaCase value=\"a\">1</oxaCase><oxaCase value=\"a\">2</oxaCase>", "1"},
        // Text between clauses that are not collected is dropped.
        {"b", "intro <oxaCase value=\"a\">A</oxaCase> between <oxaCase value=\"b\">B</oxaCase> end", "B"},
        // The chosen content is trimmed; its tags run afterwards.
        {"a", "\r\n\r\n<oxaCase value=\"a\">\n  A \n\n</oxaCase>\n", "A"},
        {"a", "<oxaCase value=\"a\"><oxaInlineIf lhs=\"\" relationship=\"isEmpty\" then=\"E\"></oxaCase>", "E"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.output, Switch(c.value, c.body)) << c.value << ": " << c.body;
}

TEST_F(OXAProgrammingSwitchTest, LoneCasesFallThrough)
{
    const Case cases[] = {
        // Later case tags are dropped, the text after them kept.
        {"b", kLoneABC, "two three"},
        {"a", kLoneABC, "one two three"},
        {"c", kLoneABC, "three"},
        {"z", kLoneABC, ""},
        // A lone default collects; a later matching lone case throws that away.
        {"z", "<oxaCase>dflt <oxaCase value=\"a\">A-text", "dflt A-text"},
        {"a", "<oxaCase>dflt <oxaCase value=\"a\">A-text", "A-text"},
        // ... but a second match after the first changes nothing.
        {"a", "<oxaCase value=\"a\">1 <oxaCase value=\"a\">2", "1 2"},
        {"a", "<oxaCase>d <oxaCase value=\"a\">1 <oxaCase value=\"a\">2", "1 2"},
        // A paired case met while collecting adds its content and ends.
        {"a", "<oxaCase value=\"a\">one <oxaCase value=\"b\">two</oxaCase> three", "one two"},
        {"a", "<oxaCase value=\"a\">one <oxaCase value=\"b\"></oxaCase> three", "one"},
        // Other tags and elements are kept whole while collecting.
        {"a", "<oxaCase value=\"a\"><b>x</b><oxaComment>c</oxaComment>|<oxaInlineIf lhs=\"\" relationship=\"isEmpty\" then=\"E\">",
         "<b>x</b>|E"},
        // Lone cases before a paired default: the default's content first.
        {"z", "<oxaCase>D</oxaCase><oxaCase value=\"a\">A", "D"},
        {"a", "<oxaCase>D</oxaCase> x <oxaCase value=\"a\">A", "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.output, Switch(c.value, c.body)) << c.value << ": " << c.body;
}

TEST_F(OXAProgrammingSwitchTest, OnlyTheExactCaseFormMatches)
{
    const Case cases[] = {
        {"a", "<oxaCase value=\"a\">yes</oxaCase>", "yes"},
        {"a", "<OXACASE VALUE=\"a\">yes</OXACASE>", "yes"},
        {"a", "<oxaCase value=\"a\" \t>yes</oxaCase>", "yes"},
        // Any one character after "value".
        {"a", "<oxaCase valueX\"a\">yes</oxaCase>", "yes"},
        {"a", "<oxaCase value:\"a\">yes</oxaCase>", "yes"},
        // Single quotes, or blanks around "=", never match.
        {"a", "<oxaCase value='a'>no</oxaCase><oxaCase>default</oxaCase>", "default"},
        {"a", "<oxaCase value = \"a\">no</oxaCase><oxaCase>default</oxaCase>", "default"},
        {"a", "<oxaCase value =\"a\">no</oxaCase><oxaCase>default</oxaCase>", "default"},
        {"a", "<oxaCase value= \"a\">no</oxaCase><oxaCase>default</oxaCase>", "default"},
        {"a", "<oxaCase val=\"a\">no</oxaCase><oxaCase>default</oxaCase>", "default"},
        // The default: nothing but blanks before ">".
        {"a", "<oxaCase  \r\n>default</oxaCase>", "default"},
        {"a", "<oxaCase x>no</oxaCase>", ""},
        // Letter case is ignored unless asked for.
        {"ABC", "<oxaCase value=\"abc\">yes</oxaCase>", "yes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.output, Switch(c.value, c.body)) << c.value << ": " << c.body;
    EXPECT_EQ("", Switch("ABC", "<oxaCase value=\"abc\">yes</oxaCase>", " caseSensitive=\"yes\""));
    EXPECT_EQ("yes", Switch("abc", "<oxaCase value=\"abc\">yes</oxaCase>", " caseSensitive=\"yes\""));
}

TEST_F(OXAProgrammingSwitchTest, EscapesResolveInValueAndCases)
{
    const Case cases[] = {
        {"a\nb", "<oxaCase value=\"a\\nb\">yes</oxaCase>", "yes"},
        {"a\\nb", "<oxaCase value=\"a\nb\">yes</oxaCase>", "yes"},
        {"\\065", "<oxaCase value=\"A\">yes</oxaCase>", "yes"},
        {"A", "<oxaCase value=\"\\065\">yes</oxaCase>", "yes"},
        {"\\t", "<oxaCase value=\"\\t\">yes</oxaCase>", "yes"},
        {"\\t", "<oxaCase value=\"t\">yes</oxaCase>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.output, Switch(c.value, c.body)) << c.value << ": " << c.body;
}

TEST_F(OXAProgrammingSwitchTest, ANestedSwitchStaysWhole)
{
    const char inner[] =
        "<oxaSwitch value=\"q\"><oxaCase value=\"a\">inner-a</oxaCase><oxaCase value=\"q\">inner-q</oxaCase></oxaSwitch>";
    // Kept whole in the chosen clause, and run afterwards.
    EXPECT_EQ("x inner-q y", Switch("a", std::string("<oxaCase value=\"a\">x ") + inner + " y</oxaCase>"));
    // Never deciding the outer choice.
    EXPECT_EQ("outer", Switch("a", std::string(inner) + "<oxaCase value=\"a\">outer</oxaCase>"));
    EXPECT_EQ("outer inner-q", Switch("a", std::string("<oxaCase value=\"a\">outer ") + inner));
}

TEST_F(OXAProgrammingSwitchTest, AMissingValueIsATagError)
{
    const std::string body =
        myHost.RunPage("<oxaSwitch><oxaCase>x</oxaCase></oxaSwitch>after").body;
    EXPECT_NE(std::string::npos,
              body.find("An &lt;oxaSwitch&gt; tag was found but it is missing its &quot;value&quot; parameter."))
        << body;
    EXPECT_EQ(std::string::npos, body.find("after"));
    // An empty value is a value.
    EXPECT_EQ("empty", Switch("", "<oxaCase value=\"\">empty</oxaCase>"));
}

} // namespace
