// oxaIf and oxaInlineIf in the module test host: the fourteen relationships
// in both orders, the escapes, the errors, and the body splitter.
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

namespace {

class OXAProgrammingIfTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    std::string Body(const std::string& page_i) { return myHost.RunPage(page_i).body; }

    OXAModuleTestHost myHost;
};

struct Comparison
{
    const char* lhs;
    const char* relationship;
    const char* rhs; // null: no rhs parameter
    const char* more; // further parameters
    bool result;
};

std::string InlineIf(const Comparison& c_i)
{
    std::string tag = std::string("<oxaInlineIf lhs=\"") + c_i.lhs + "\" relationship=\"" + c_i.relationship + "\"";
    if (c_i.rhs)
        tag += std::string(" rhs=\"") + c_i.rhs + "\"";
    return tag + " " + c_i.more + " then=\"T\" else=\"F\">";
}

const std::string k49Digits = "9" + std::string(48, '0');
const std::string k50Digits = "1" + std::string(49, '0');
const std::string k51Digits = "1" + std::string(50, '0');
// Past the 25th fraction digit: rounded away.
const std::string kTwentySixthPlace = "0." + std::string(25, '0') + "1";

TEST_F(OXAProgrammingIfTest, RelationshipsCompareAsTheOrderSays)
{
    const char* alphabetical = "order=\"alphabetical\"";
    const char* caseSensitive = "caseSensitive=\"yes\"";
    const Comparison cases[] = {
        // Numerical order, the default, and alphabetical order.
        {"10", "greaterThan", "9", "", true},
        {"10", ">", "9", alphabetical, false},
        {"9", "lessThan", "10", "", true},
        {"9", "<", "10", alphabetical, false},
        {"1.50", "equals", "1.5", "", true},
        {"007", "=", "7", "", true},
        {"007", "=", "7", alphabetical, false},
        {"1.0", "doesNotEqual", "1", "", false},
        {"1.0", "<>", "1", alphabetical, true},
        {"2", "lessThanOrEqualTo", "2", "", true},
        {"3", "<=", "2", "", false},
        {"10", "<=", "9", alphabetical, true},
        {"2", "greaterThanOrEqualTo", "2", "", true},
        {"1", ">=", "2", "", false},
        {"9", ">=", "10", alphabetical, true},
        {"-5", "<", "-4.99", "", true},
        {" 7 ", "=", "7", "", true},
        // Precision 75, scale 25: 50 integer digits, 25 fraction digits.
        {"0.000000001", "=", "0", "", false},
        {kTwentySixthPlace.c_str(), "=", "0", "", true},
        {k49Digits.c_str(), "<", k50Digits.c_str(), "", true},
        // 51 digits are no number: the texts are compared.
        {k49Digits.c_str(), "<", k51Digits.c_str(), "", false},
        // A side that is no number makes the comparison alphabetical; the
        // empty text is never a number.
        {"", "=", "0", "", false},
        {"", "<", "0", "", true},
        {"10", "<", "9a", "", true},
        {"1,000", "=", "1000", "", false},
        {"abc", "=", "ABC", "", true},
        {"abc", "=", "ABC", caseSensitive, false},
        {"abc", "<", "ABD", "", true},
        {"abc", ">", "ABD", caseSensitive, true},
        {"ab", "<", "abc", "", true},
        // Text tests, the same in both orders.
        {"Hello World", "contains", "WORLD", "", true},
        {"Hello World", "contains", "WORLD", caseSensitive, false},
        {"1.50", "contains", "1.5", "", true},
        {"abc", "contains", "", "", false},
        {"abc", "doesNotContain", "", "", true},
        {"abc", "doesNotContain", "B", "", false},
        {"abc", "doesNotContain", "B", caseSensitive, true},
        {"abc", "beginsWith", "AB", "", true},
        {"abc", "beginsWith", "bc", "", false},
        {"abc", "beginsWith", "", "", false},
        {"abc", "doesNotBeginWith", "", "", true},
        {"abc", "doesNotBeginWith", "a", alphabetical, false},
        {"abc", "endsWith", "BC", "", true},
        {"abc", "endsWith", "BC", caseSensitive, false},
        {"abc", "endsWith", "", "", false},
        {"abc", "doesNotEndWith", "", "", true},
        {"abc", "doesNotEndWith", "c", "", false},
        {"", "isEmpty", nullptr, "", true},
        {"x", "isEmpty", nullptr, "", false},
        {"x", "isNotEmpty", nullptr, "", true},
        {"", "isNotEmpty", nullptr, "", false},
        // A unary relationship ignores a given rhs.
        {"", "isEmpty", "x", "", true},
        // Words in any letter case; an unknown word is false, no error.
        {"1", "GREATERTHAN", "0", "", true},
        {"a", "ISNOTEMPTY", nullptr, "", true},
        {"a", "like", "a", "", false},
        {"1", "==", "1", "", false},
        {"1", "!=", "2", "", false},
    };
    for (const Comparison& c : cases) {
        const std::string page = InlineIf(c);
        EXPECT_EQ(c.result ? "T" : "F", Body(page)) << page;
    }
}

TEST_F(OXAProgrammingIfTest, EscapesResolveInBothSides)
{
    const Comparison cases[] = {
        {"\\t", "=", "\t", "", true},
        {"a\\nb", "=", "a\nb", "", true},
        {"\\\\", "=", "\\", "", true},
        {"\\065", "=", "A", "", true},
        {"x", "=", "\\120", "", true},
        // Decimal escapes begin with 0, 1 or 2.
        {"\\365", "=", "\\365", "caseSensitive=\"yes\"", true},
        {"\\t", "=", "\\t", "", true},
        {"\\t", "=", "t", "", false},
    };
    for (const Comparison& c : cases) {
        const std::string page = InlineIf(c);
        EXPECT_EQ(c.result ? "T" : "F", Body(page)) << page;
    }
}

TEST_F(OXAProgrammingIfTest, InlineIfWritesThenOrElse)
{
    EXPECT_EQ("[]", Body("[<oxaInlineIf lhs=\"1\" relationship=\"=\" rhs=\"1\">]"));
    EXPECT_EQ("[]", Body("[<oxaInlineIf lhs=\"1\" relationship=\"=\" rhs=\"2\">]"));
    EXPECT_EQ("[]", Body("[<oxaInlineIf lhs=\"1\" relationship=\"=\" rhs=\"2\" then=\"T\">]"));
    // then and else are written as they are, and carried out by the engine.
    EXPECT_EQ("[\\t]", Body("[<oxaInlineIf lhs=\"1\" relationship=\"=\" rhs=\"1\" then=\"\\t\">]"));
    EXPECT_EQ("[]", Body("[<oxaInlineIf lhs=\"1\" relationship=\"=\" rhs=\"1\" then=\"<oxaComment>x</oxaComment>\">]"));
}

TEST_F(OXAProgrammingIfTest, MissingPartsAndABadOrderAreTagErrors)
{
    const struct
    {
        const char* page;
        const char* error;
    } cases[] = {
        {"<oxaInlineIf relationship=\"=\" rhs=\"1\">",
         "An &lt;oxaInlineIf&gt; tag was found but it is missing its &quot;lhs&quot; parameter."},
        {"<oxaIf lhs=\"1\" rhs=\"1\">x</oxaIf>",
         "An &lt;oxaIf&gt; tag was found but it is missing its &quot;relationship&quot; parameter."},
        {"<oxaIf lhs=\"1\" relationship=\"contains\">x</oxaIf>",
         "An &lt;oxaIf&gt; tag was found but it is missing its &quot;rhs&quot; parameter."},
        {"<oxaInlineIf lhs=\"1\" relationship=\"like\">",
         "An &lt;oxaInlineIf&gt; tag was found but it is missing its &quot;rhs&quot; parameter."},
        {"<oxaIf lhs=\"1\" relationship=\"=\" rhs=\"1\" order=\"sideways\">x</oxaIf>",
         "The value &quot;sideways&quot; is an invalid order."},
        {"<oxaInlineIf lhs=\"1\" relationship=\"=\" rhs=\"1\" order=\"Sideways\" then=\"x\">",
         "Please provide only valid orders."},
        // The order may come from the request: shown encoded.
        {"<oxaInlineIf lhs=\"1\" relationship=\"=\" rhs=\"1\" order=\"<b>\" then=\"x\">",
         "The value &quot;&lt;b&gt;&quot; is an invalid order."},
    };
    for (const auto& c : cases) {
        const std::string body = Body(std::string(c.page) + "after");
        EXPECT_NE(std::string::npos, body.find(c.error)) << c.page << ": " << body;
        EXPECT_EQ(std::string::npos, body.find("after")) << c.page;
    }
    // The order words in any letter case.
    EXPECT_EQ("F", Body("<oxaInlineIf lhs=\"10\" relationship=\">\" rhs=\"9\" order=\"ALPHABETICAL\" then=\"T\" else=\"F\">"));
    EXPECT_EQ("T", Body("<oxaInlineIf lhs=\"10\" relationship=\">\" rhs=\"9\" order=\"Numerical\" then=\"T\" else=\"F\">"));
}

// The body of an oxaIf holding body_i, chosen by a true or false comparison.
struct Split
{
    const char* body;
    const char* whenTrue;
    const char* whenFalse;
};

TEST_F(OXAProgrammingIfTest, TheBodySplitsAtItsOwnSeparator)
{
    const Split cases[] = {
        {"yes<oxaElse>no", "yes", "no"},
        {"yes<OXAELSE>no", "yes", "no"},
        {"<oxaelse>no", "", "no"},
        {"yes", "yes", ""},
        {"", "", ""},
        {"yes<oxaElse>", "yes", ""},
        // The chosen part is trimmed of blanks, tabs and line ends.
        {"\r\n  yes \t\n<oxaElse>\n\n no \r\n", "yes", "no"},
        {"<b> yes </b><oxaElse><i>no</i>", "<b> yes </b>", "<i>no</i>"},
        // A blank before ">" is no separator: the engine drops the unknown tag.
        {"yes<oxaElse >no", "yesno", ""},
        {"yes<oxaElse/>no", "yesno", ""},
        // The first separator splits; a later one is left to the engine.
        {"a<oxaElse>b<oxaElse>c", "a", "bc"},
        // A nested if keeps its own separator.
        {"<oxaIf lhs=\"a\" relationship=\"=\" rhs=\"b\">inner-yes<oxaElse>inner-no</oxaIf> outer-yes<oxaElse>outer-no",
         "inner-no outer-yes", "outer-no"},
        {"outer-yes<oxaElse><oxaIf lhs=\"a\" relationship=\"=\" rhs=\"a\">inner-yes<oxaElse>inner-no</oxaIf>",
         "outer-yes", "inner-yes"},
        // So does any other paired element.
        {"<oxaLoop item=\"x\">x<oxaElse>z</oxaLoop>|yes<oxaElse>no", "xz|yes", "no"},
        // Other lone tags before the separator are passed over.
        {"<oxaInlineIf lhs=\"\" relationship=\"isEmpty\" then=\"e\">yes<oxaElse>no", "eyes", "no"},
        // An oxaElse with its own closing tag still separates; the closing
        // tag is dropped.
        {"yes<oxaElse>no</oxaElse>", "yes", "no"},
        {"yes<oxaElse></oxaElse>no", "yes", "no"},
        {"yes<oxaElse>no</oxaElse>more", "yes", "nomore"},
    };
    for (const Split& c : cases) {
        // Bracketed: an empty page is sent as a line end.
        const std::string whenTrue = std::string("[<oxaIf lhs=\"1\" relationship=\"=\" rhs=\"1\">") + c.body + "</oxaIf>]";
        const std::string whenFalse = std::string("[<oxaIf lhs=\"1\" relationship=\"=\" rhs=\"2\">") + c.body + "</oxaIf>]";
        EXPECT_EQ(std::string("[") + c.whenTrue + "]", Body(whenTrue)) << whenTrue;
        EXPECT_EQ(std::string("[") + c.whenFalse + "]", Body(whenFalse)) << whenFalse;
    }
}

} // namespace
