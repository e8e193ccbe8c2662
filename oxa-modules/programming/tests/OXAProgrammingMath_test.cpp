// oxaMath in the module test host: reading, the five passes, precisions,
// and the failures (malformed, division by zero, overflow) with their pages.
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kMalformed[] = "The equation was improperly formatted.";
const char kUnexpected[] = "An unexpected error occurred while solving the equation.";
const char kDivisionByZero[] = "The equation divides by zero.";
const char kCheckSyntax[] = "Please check the syntax of your equation.";
const char kTooLarge[] = "has more than";

class OXAProgrammingMathTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    // The page of one math tag between brackets.
    std::string Page(const std::string& equation_i, const std::string& parameters_i = "")
    {
        return myHost.RunPage("[<oxaMath" + parameters_i + ">" + equation_i + "</oxaMath>]").body;
    }

    // The tag's output, or the page when it is not one of a bracketed output.
    std::string Math(const std::string& equation_i, const std::string& parameters_i = "")
    {
        const std::string page = Page(equation_i, parameters_i);
        if (page.size() < 2 || page.front() != '[' || page.back() != ']')
            return "(error page) " + page;
        return page.substr(1, page.size() - 2);
    }

    static bool Holds(const std::string& text_i, const std::string& part_i)
    {
        return text_i.find(part_i) != std::string::npos;
    }

    OXAModuleTestHost myHost;
};

struct Case
{
    const char* equation;
    const char* parameters;
    const char* output;
};

TEST_F(OXAProgrammingMathTest, PrecedenceAndAssociativity)
{
    const Case cases[] = {
        {"1+2*3", "", "7"},
        {"(1+2)*3", "", "9"},
        {"2^3^2", "", "64"},           // chains left to right
        {"-2^2", "", "4"},             // a sign binds tighter than ^
        {"2^-1", "", "0.5"},           // a negative exponent: the reciprocal
        {"2^2.9", "", "4"},            // the exponent's integer part
        {"2^-2.9", "", "0.25"},
        {"7\\2", "", "3"},
        {"-7\\2", "", "-3"},           // truncated toward zero
        {"7%2", "", "1"},
        {"-7%2", "", "-1"},            // the dividend's sign
        {"7/2", "", "3.5"},
        {"5--3", "", "8"},
        {"3*-2", "", "-6"},
        {"+5", "", "5"},
        {"10-2-3", "", "5"},
        {"100/10/5", "", "2"},
        {"2*3%4", "", "2"},            // products left to right
        {"((2))", "", "2"},
        {"(1+(2*(3+4)))*2", "", "30"},
        {"2^0", "", "1"},
        {"0^0", "", "1"},
        {"0^3", "", "0"},
        {"(-1)^2147483647", "", "-1"},
        {"(-1)^99999999999999", "", "-1"}, // past 32 bits: the parity stays
        {"(-1)^99999999999998", "", "1"},
        {"0.5^99999999999", "", "0"},
        {"1.5", "", "1.5"},
        {".5+.5", "", "1"},
        {"5.", "", "5"},
        {"0-0", "", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.output, Math(c.equation, c.parameters)) << c.equation;
}

TEST_F(OXAProgrammingMathTest, IgnoredCharactersJoinDigits)
{
    const Case cases[] = {
        {"1 000 + 1", "", "1001"},
        {"1,5", "", "15"},
        {"a1b2c", "", "12"},
        {"\t 2 \r\n* 3 \n", "", "6"},
        {"x = 2 * 3", "", "6"},
        {"3 \xC3\xA9 4", "", "34"},  // 8-bit and UTF-8 bytes are ignored too
        {"   ", "", ""},              // only blanks: no output
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.output, Math(c.equation, c.parameters)) << c.equation;
}

TEST_F(OXAProgrammingMathTest, PrecisionsRoundAndPad)
{
    const Case cases[] = {
        {"10/3", "", "3.33333333"},
        {"10/3", " workPrecision=\"2\"", "3.33"},
        {"10/3", " workPrecision=\"4\" resultPrecision=\"2\"", "3.33"},
        {"10/3", " workPrecision=\"2\" displayPrecision=\"4\"", "3.3300"},
        {"2/3", " workPrecision=\"4\" resultPrecision=\"2\"", "0.67"},  // half away from zero
        {"-2/3", " workPrecision=\"4\" resultPrecision=\"2\"", "-0.67"},
        {"2.5", " displayPrecision=\"0\"", "3"},                          // no point for 0
        {"-2.5", " displayPrecision=\"0\"", "-3"},
        {"2", " displayPrecision=\"3\"", "2.000"},
        {"0", " displayPrecision=\"2\"", "0.00"},
        {"1/3*3", " workPrecision=\"2\"", "0.99"},                       // every step rounds
        {"1/3*3", "", "0.99999999"},
        {"2/3", " workPrecision=\"0\"", "1"},
        {"1.005", " workPrecision=\"2\"", "1.01"},                        // read to the scale
        {"10/3", " workPrecision=\"25\"", "3.3333333333333333333333333"},
        {"10/3", " WORKPRECISION=\"1\"", "3.3"},                          // names in any case
        {"10/3", " workPrecision=\"abc\"", "3"},                          // not a number: 0
        {"10/3", " displayPrecision=\"-1\"", "3.33333333"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.output, Math(c.equation, c.parameters)) << c.equation << c.parameters;
}

TEST_F(OXAProgrammingMathTest, PrecisionChecksComeFirstAndInOrder)
{
    const struct
    {
        const char* parameters;
        const char* name;
    } cases[] = {
        {" workPrecision=\"26\"", "workPrecision"},
        {" workPrecision=\"-1\"", "workPrecision"},
        {" workPrecision=\"26\" displayPrecision=\"99\"", "workPrecision"},
        {" resultPrecision=\"26\"", "resultPrecision"},
        {" resultPrecision=\"-1\" displayPrecision=\"26\"", "resultPrecision"},
        {" displayPrecision=\"26\"", "displayPrecision"},
        {" displayPrecision=\"-2\"", "displayPrecision"},
    };
    for (const auto& c : cases) {
        // Checked before the body is looked at: even a malformed one.
        const std::string page = Page("1+", c.parameters);
        EXPECT_TRUE(Holds(page, std::string("The &quot;") + c.name
                                    + "&quot; parameter must be a number between 0 and 25."))
            << c.parameters << ": " << page;
        EXPECT_TRUE(Holds(page, std::string("Make sure that the &quot;") + c.name
                                    + "&quot; parameter is between 0 and 25."))
            << c.parameters;
    }
}

TEST_F(OXAProgrammingMathTest, MalformedEquationsFailWhileReading)
{
    const char* const equations[] = {
        "2(3)", "(2)3", "1+", "(", ")", ")1(", "()", "(1))", "((1)", "*2", "2**3", "2*/3", "^2",
        "abc", "+", "-", "1.2.3", ".", "1+.", "(1)(2)", "2 (3)",
        // Past the nesting bound.
        "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
        "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
        "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))))))))"
        "))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))"
        ")))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))",
    };
    for (const char* equation : equations) {
        const std::string page = Page(equation);
        EXPECT_TRUE(Holds(page, kMalformed)) << equation << ": " << page;
        EXPECT_TRUE(Holds(page, kCheckSyntax)) << equation;
    }
    // Well within the bound, deep nesting works.
    EXPECT_EQ("1", Math(std::string(200, '(') + "1" + std::string(200, ')')));
}

TEST_F(OXAProgrammingMathTest, SolvingFailures)
{
    const struct
    {
        const char* equation;
        const char* error;
    } cases[] = {
        // A second sign in a row fails while solving, also inside groups.
        {"--5", kUnexpected},
        {"1+-+2", kUnexpected},
        {"(--5)", kUnexpected},
        {"2*(+-1)", kUnexpected},
        // Division by zero, by each operator, never a row of nines.
        {"1/0", kDivisionByZero},
        {"1\\0", kDivisionByZero},
        {"1%0", kDivisionByZero},
        {"5/(2-2)", kDivisionByZero},
        {"1/0.000000001", kDivisionByZero},  // zero at the scale
        {"0^-1", kDivisionByZero},
        // Overflow: a literal, a product, a sum, a power, a quotient.
        {"1" "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000", kTooLarge},
        {"99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999*10",
         kTooLarge},
        {"99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999+1",
         kTooLarge},
        {"10^92", kTooLarge},
        {"2^400", kTooLarge},
        {"2^4294967296", kTooLarge},
        {"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999/0.00000001",
         kTooLarge},
        // A remainder whose integer quotient would not fit.
        {"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999%0.00000003",
         kTooLarge},
    };
    for (const auto& c : cases) {
        const std::string page = Page(c.equation);
        EXPECT_TRUE(Holds(page, c.error)) << c.equation << ": " << page;
        EXPECT_FALSE(Holds(page, "99999999999999999999999999999999999999999999999999")
                     && c.error == kDivisionByZero)
            << c.equation;
    }
    // Just inside the room the same operations succeed.
    EXPECT_EQ("1" + std::string(91, '0'), Math("10^91"));
    EXPECT_EQ(std::string(92, '9'), Math(std::string(91, '9') + "*10+9"));
    EXPECT_EQ("1" + std::string(99, '0'), Math("10^99", " workPrecision=\"0\""));
    EXPECT_EQ("2", Math(std::string(91, '9') + "%7"));
    EXPECT_EQ("1" + std::string(91, '0'), Math(std::string(91, '9') + ".99999999+0.00000001"));
    EXPECT_EQ("0." + std::string(24, '0') + "1", Math("1/10^25", " workPrecision=\"25\""));
}

TEST_F(OXAProgrammingMathTest, LongSumsAndBodiesFromOtherTags)
{
    std::string sum = "0";
    for (int term = 1; term <= 10000; ++term)
        sum += "+" + std::to_string(term);
    EXPECT_EQ("50005000", Math(sum));
    // The body is processed first: tags inside it give the numbers.
    EXPECT_EQ("6", Math("<oxaMath>1+1</oxaMath>*3"));
    EXPECT_EQ("5", Math("<oxaInlineString string=\"2\">+3"));
}

} // namespace
