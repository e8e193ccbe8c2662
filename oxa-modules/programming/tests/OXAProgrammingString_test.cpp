// oxaString and oxaInlineString in the module test host: each function's
// rules and edge cases, escapes, quoteResult, the regular-expression
// variables and the bound on growing results.
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tests the string tags through whole rendered pages, so parameter parsing, escapes and error
// pages are covered together with the string functions. Most tests fill a table of these rows and
// hand it to Check, which passes each row to String; String wraps one tag in brackets, renders it
// through Body and strips the brackets again. Tests that need the inline tag, several tags on a
// page or the text of an error page call Body themselves. SetUp must have installed both modules
// before a page is run.
struct Case
{
    // Pasted verbatim into the opening tag. Two backslashes in the C++ literal reach the tag as
    // one, so the tag itself resolves the escape.
    const char* parameters;
    // Becomes the tag's body in String, but the value of a quoted parameter in TrimAndPad, so a
    // row there can't hold a double quote.
    const char* body;
    const char* output;
};

class OXAProgrammingStringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no page is run against a
        // host without its module.
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
        ASSERT_TRUE(myHost.Install(OXA_ESSENTIALS_MODULE)); // oxaGet reads the page variables
    }

    // Keeps only the page text. A failed tag doesn't show as an error here: its message is part of
    // the returned text, and callers have to look for it.
    std::string Body(const std::string& page_i) { return myHost.RunPage(page_i).body; }

    // The output of one oxaString tag with these parameters over this body.
    std::string String(const std::string& parameters_i, const std::string& body_i)
    {
        // The brackets mark where the output starts and ends: an empty result gives a page of just
        // the two brackets, which differs from an empty or failed page, and blanks at the ends of
        // the output survive.
        const std::string page = Body("[<oxaString " + parameters_i + ">" + body_i + "</oxaString>]");
        // The size test has to come first, because front() and back() are undefined on an empty
        // string. The marked return value keeps an error page from passing for an output.
        if (page.size() < 2 || page.front() != '[' || page.back() != ']')
            return "(error page) " + page;
        // Only the outer pair goes: a five-byte page holding bcd in brackets yields substr(1, 3),
        // and brackets within the output stay.
        return page.substr(1, page.size() - 2);
    }

    static bool Holds(const std::string& text_i, const std::string& part_i)
    {
        return text_i.find(part_i) != std::string::npos;
    }

    // Taking the array by reference lets the compiler deduce N, so a table can grow without a
    // count to keep in step.
    template <size_t N>
    void Check(const Case (&cases_i)[N])
    {
        // EXPECT rather than ASSERT, so one wrong row doesn't hide those after it; the streamed
        // parameters and body tell which row failed.
        for (const Case& c : cases_i)
            EXPECT_EQ(c.output, String(c.parameters, c.body)) << c.parameters << " / " << c.body;
    }

    OXAModuleTestHost myHost;
};


TEST_F(OXAProgrammingStringTest, EncodingAndCase)
{
    // An unknown mode acts like noOperation instead of failing, so a misspelt mode shows up as an
    // unchanged body. Encoding a blank gives %20, while decoding takes both %20 and a plus sign.
    // htmlEncode also encodes the ampersand of an existing entity, so encoding twice changes the
    // text twice.
    const Case cases[] = {
        {"", "a b", "a b"},  // no mode: unchanged
        {"quoteResult=\"yes\"", "a b", "\"a b\""},
        {"mode=\"noOperation\"", "x", "x"},
        {"mode=\"noSuchFunction\"", "x", "x"},
        {"mode=\"urlEncode\"", "a b/c:d~e?f=g&h#%+;<>@[]\\^`{}|\"$", "a%20b/c:d~e%3Ff%3Dg%26h%23%25%2B%3B%3C%3E%40%5B%5D%5C%5E%60%7B%7D%7C%22%24"},
        {"mode=\"URLENCODE\"", "\xC3\xA9", "\xC3\xA9"},  // other bytes stay
        {"mode=\"urlDecode\"", "a+b%20c%2F", "a b c/"},
        {"mode=\"htmlEncode\"", "<a href=\"x\">&amp;</a>", "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;"},
        {"mode=\"htmlDecode\"", "&lt;b&gt; &amp; &quot;", "<b> & \""},
        {"mode=\"toUpper\"", "abc XyZ 1", "ABC XYZ 1"},
        {"mode=\"toLower\"", "ABC XyZ 1", "abc xyz 1"},
        {"mode=\"getLength\"", "abc", "3"},
        {"mode=\"getLength\"", "", "0"},
        {"mode=\"getLength\"", "\xC3\xA9", "2"},  // bytes, not characters
    };
    Check(cases);
}

TEST_F(OXAProgrammingStringTest, DecodingNeverBuildsAnEngineTag)
{
    // Only the character that would open an engine tag, the left angle bracket or left brace,
    // comes out as an entity; the closing one is decoded as usual. Other markup is decoded in
    // full, as the bold tag in EncodingAndCase shows.
    const Case cases[] = {
        {"mode=\"urlDecode\"", "%3CoxaMath%3E1%3C/oxaMath%3E", "&lt;oxaMath>1&lt;/oxaMath>"},
        {"mode=\"htmlDecode\"", "&lt;oxaMath&gt;1&lt;/oxaMath&gt;", "&lt;oxaMath>1&lt;/oxaMath>"},
        {"mode=\"urlDecode\"", "%7BoxaGet%7D%01", "&#123;oxaGet}\x01"},
    };
    Check(cases);
}

// Positions count from 1. A substring that starts below 1 or past the end is empty, and a length
// beyond the end is clipped. A negative length means the rest of the text, whereas 0 gives
// nothing.
TEST_F(OXAProgrammingStringTest, SubstringInsertSplit)
{
    // The huge numbers guard against cutting to 32 bits: -4294967295 would become 1 and insert at
    // the front, and a length of 4294967297 would become 1 and return a single byte. An insert
    // index outside the text appends. Split matches its delimiter from the left, so a:::b split at
    // a double colon gives a and then :b.
    const Case cases[] = {
        {"mode=\"substring\" beginningIndex=\"2\" length=\"3\"", "abcdef", "bcd"},
        {"mode=\"substring\" beginningIndex=\"1\" length=\"100\"", "abcdef", "abcdef"},
        {"mode=\"substring\" beginningIndex=\"0\" length=\"3\"", "abcdef", ""},
        {"mode=\"substring\" beginningIndex=\"-5\" length=\"3\"", "abcdef", ""},
        {"mode=\"substring\" beginningIndex=\"6\" length=\"3\"", "abcdef", "f"},
        {"mode=\"substring\" beginningIndex=\"7\" length=\"3\"", "abcdef", ""},
        {"mode=\"substring\" beginningIndex=\"3\" length=\"-1\"", "abcdef", "cdef"},
        {"mode=\"substring\" beginningIndex=\"3\" length=\"0\"", "abcdef", ""},
        {"mode=\"substring\" beginningIndex=\"2.9\" length=\"2.9\"", "abcdef", "bc"},  // truncated
        {"mode=\"substring\" beginningIndex=\"abc\" length=\"2\"", "abcdef", ""},      // not a number: 0
        {"mode=\"substring\" beginningIndex=\"4294967298\" length=\"2\"", "abcdef", ""}, // no wrap to 2
        {"mode=\"substring\" beginningIndex=\"2\" length=\"4294967297\"", "abcdef", "bcdef"},
        {"mode=\"substring\" beginningIndex=\"1\" length=\"2\"", "", ""},
        {"mode=\"insert\" stringToInsert=\"X\" index=\"1\"", "abc", "Xabc"},
        {"mode=\"insert\" stringToInsert=\"X\" index=\"3\"", "abc", "abXc"},
        {"mode=\"insert\" stringToInsert=\"X\" index=\"4\"", "abc", "abcX"},
        {"mode=\"insert\" stringToInsert=\"X\" index=\"0\"", "abc", "abcX"},
        {"mode=\"insert\" stringToInsert=\"X\" index=\"99\"", "abc", "abcX"},
        {"mode=\"insert\" stringToInsert=\"X\" index=\"-4294967295\"", "abc", "abcX"},
        {"mode=\"insert\" stringToInsert=\"\\t\" index=\"2\"", "ab", "a\tb"},
        {"mode=\"split\" index=\"2\" delimiter=\",\"", "a,b,c", "b"},
        {"mode=\"split\" index=\"1\" delimiter=\",\"", "a,b,c", "a"},
        {"mode=\"split\" index=\"3\" delimiter=\",\"", "a,b,c", "c"},
        {"mode=\"split\" index=\"4\" delimiter=\",\"", "a,b,c", ""},
        {"mode=\"split\" index=\"0\" delimiter=\",\"", "a,b,c", ""},
        {"mode=\"split\" index=\"2\" delimiter=\",\"", "a,,c", ""},
        {"mode=\"split\" index=\"3\" delimiter=\",\"", "a,,c", "c"},
        {"mode=\"split\" index=\"2\" delimiter=\"X\"", "aXbxc", "b"},  // letter case ignored
        {"mode=\"split\" index=\"3\" delimiter=\"x\"", "aXbxc", "c"},
        {"mode=\"split\" index=\"2\" delimiter=\"x\" caseSensitive=\"yes\"", "aXbxc", "c"},
        {"mode=\"split\" index=\"1\" delimiter=\"\"", "abc", ""},
        {"mode=\"split\" index=\"1\" delimiter=\",\"", "", ""},
        {"mode=\"split\" index=\"2\" delimiter=\"\\n\"", "one\ntwo", "two"},
        {"mode=\"split\" index=\"2\" delimiter=\"::\"", "a:::b", ":b"},
    };
    Check(cases);
}

// Matching is one pass from left to right that ignores letter case unless caseSensitive is yes.
// That is why decimal escape 065, a capital A, also replaces the small a.
TEST_F(OXAProgrammingStringTest, ReplaceAndCount)
{
    // A missing character parameter differs from an empty one: without it getCharacterCount counts
    // all bytes except CR and LF, 4 for the two-line row, while an empty one counts 0. In the
    // append row four backslashes in the source reach the tag as two, which its escape handling
    // turns into one.
    const Case cases[] = {
        {"mode=\"replace\" stringToReplace=\"a\" replacementString=\"x\"", "AaA", "xxx"},
        {"mode=\"replace\" stringToReplace=\"a\" replacementString=\"x\" caseSensitive=\"yes\"", "AaA", "AxA"},
        {"mode=\"replace\" stringToReplace=\"a\" replacementString=\"aa\"", "aba", "aabaa"},  // not searched again
        {"mode=\"replace\" stringToReplace=\"aa\" replacementString=\"b\"", "aaa", "ba"},     // no overlap
        {"mode=\"replace\" stringToReplace=\"a\" replacementString=\"\"", "banana", "bnn"},
        {"mode=\"replace\" stringToReplace=\"\" replacementString=\"x\"", "abc", "abc"},     // nothing to find
        {"mode=\"replace\" stringToReplace=\"\\r\\n\" replacementString=\"\\n\"", "a\r\nb", "a\nb"},
        {"mode=\"replace\" stringToReplace=\"\\065\" replacementString=\"b\"", "AaA", "bbb"},  // decimal escape
        {"mode=\"replace\" stringToReplace=\"\xC3\xA9\" replacementString=\"e\"", "caf\xC3\xA9", "cafe"},
        {"mode=\"getCharacterCount\" character=\"a\"", "AaA", "3"},
        {"mode=\"getCharacterCount\" character=\"a\" caseSensitive=\"yes\"", "AaA", "1"},
        {"mode=\"getCharacterCount\" character=\"aa\"", "aaaa a", "2"},  // no overlap
        {"mode=\"getCharacterCount\" character=\"\"", "abc", "0"},
        {"mode=\"getCharacterCount\"", "ab\r\ncd\n", "4"},
        {"mode=\"getCharacterCount\"", "", "0"},
        {"mode=\"getWordCount\"", "one\ttwo\nthree", "3"},
        {"mode=\"getWordCount\"", "  one  \r\n two\r", "2"},
        {"mode=\"getWordCount\"", "", "0"},
        {"mode=\"getWordCount\"", " \t\r\n", "0"},
        {"mode=\"prepend\" stringToPrepend=\"<\"", "x", "<x"},
        {"mode=\"append\" stringToAppend=\"\\\\n\"", "x", "x\\n"},
        {"mode=\"append\" stringToAppend=\"\"", "x", "x"},
    };
    Check(cases);
}

// The page engine trims a tag's body, so blanks at the ends go in through
// oxaInlineString.
TEST_F(OXAProgrammingStringTest, TrimAndPad)
{
    // For trimming, character is a set and not a sequence: with xy, the text xyxaxbyx loses x, y,
    // x in front and y, x behind, leaving axb with its inner x. An empty set trims nothing, while
    // a missing one means blank, tab, CR and LF. An empty pad string adds nothing, so even a huge
    // length stays within the size bound.
    const Case cases[] = {
        {"mode=\"trim\"", " \t\r\n a b \r\n", "a b"},
        {"mode=\"trimLeft\"", "  a  ", "a  "},
        {"mode=\"trimRight\"", "  a  ", "  a"},
        {"mode=\"trim\" character=\"xy\"", "xyxaxbyx", "axb"},
        {"mode=\"trim\" character=\"\"", "  a  ", "  a  "},
        {"mode=\"trim\" character=\"a\"", "aaaa", ""},
        {"mode=\"trim\"", "", ""},
        {"mode=\"trimLeft\" character=\"\\t\"", "\t\ta\t", "a\t"},
        {"mode=\"padLeft\" character=\"0\" length=\"2\"", "7", "007"},  // copies, not a width
        {"mode=\"padRight\" character=\"ab\" length=\"2\"", "7", "7abab"},
        {"mode=\"padLeft\"", "7", " 7"},
        {"mode=\"padRight\" length=\"3\"", "", "   "},
        {"mode=\"padLeft\" length=\"-3\"", "7", "7"},
        {"mode=\"padLeft\" length=\"abc\"", "7", "7"},
        {"mode=\"padLeft\" length=\"2.9\" character=\"-\"", "7", "--7"},
        {"mode=\"padLeft\" character=\"\" length=\"999999999\"", "7", "7"},
        {"mode=\"padRight\" character=\"\\t\" length=\"1\"", "7", "7\t"},
    };
    // Check can't be used, since it would pass the text as a tag body. The brackets go on the
    // expected side instead, so blanks at the ends are compared too.
    for (const Case& c : cases)
        EXPECT_EQ(std::string("[") + c.output + "]",
                  Body(std::string("[<oxaInlineString string=\"") + c.body + "\" " + c.parameters + ">]"))
            << c.parameters << " / " << c.body;
}

TEST_F(OXAProgrammingStringTest, InlineStringJoinsItsStringParameters)
{
    // The values are joined in page order before the mode runs: ab and cd become abcd, then ABCD.
    EXPECT_EQ("[ABCD]", Body("[<oxaInlineString string=\"ab\" string=\"cd\" mode=\"toUpper\">]"));
    EXPECT_EQ("[\"x\"]", Body("[<oxaInlineString string=\"x\" quoteResult=\"true\">]"));
    EXPECT_EQ("[a\\tb]", Body("[<oxaInlineString string=\"a\\tb\">]"));  // the text keeps its escapes
    // Without any string parameter the tag fails, whereas oxaString accepts an empty body.
    const std::string missing = Body("[<oxaInlineString mode=\"toUpper\">]");
    EXPECT_TRUE(Holds(missing, "is missing its &quot;string&quot; parameter.")) << missing;
}

TEST_F(OXAProgrammingStringTest, MissingParametersAndBoundsFailTheTag)
{
    // Each error is a fragment of the page, where quotes appear as entities. The bound covers the
    // whole result: 5120000 blanks plus the 7 is one byte too many, and 2560001 copies of ab make
    // 5120002. A length of 4294967296 is refused as a number, since cut to 32 bits it would be 0
    // and quietly pad nothing; a small negative such as -3 is accepted and means no copies.
    const struct
    {
        const char* parameters;
        const char* body;
        const char* error;
    } cases[] = {
        {"mode=\"substring\" length=\"1\" quoteResult=\"yes\"", "abc", "missing its &quot;beginningIndex&quot;"},
        {"mode=\"substring\" beginningIndex=\"1\"", "abc", "missing its &quot;length&quot;"},
        {"mode=\"replace\" replacementString=\"x\"", "abc", "missing its &quot;stringToReplace&quot;"},
        {"mode=\"replace\" stringToReplace=\"x\"", "abc", "missing its &quot;replacementString&quot;"},
        {"mode=\"insert\" index=\"1\"", "abc", "missing its &quot;stringToInsert&quot;"},
        {"mode=\"insert\" stringToInsert=\"x\"", "abc", "missing its &quot;index&quot;"},
        {"mode=\"prepend\"", "abc", "missing its &quot;stringToPrepend&quot;"},
        {"mode=\"append\"", "abc", "missing its &quot;stringToAppend&quot;"},
        {"mode=\"split\" delimiter=\",\"", "abc", "missing its &quot;index&quot;"},
        {"mode=\"split\" index=\"1\"", "abc", "missing its &quot;delimiter&quot;"},
        {"mode=\"regularExpression\"", "abc", "missing its &quot;regularExpression&quot;"},
        {"mode=\"regularExpression\" regularExpression=\"(a\"", "abc",
         "The compilation of the regular expression failed."},
        {"mode=\"padLeft\" length=\"5120000\"", "7", "would be longer than 5120000 bytes."},
        {"mode=\"padRight\" character=\"ab\" length=\"2560001\"", "", "would be longer than 5120000 bytes."},
        {"mode=\"padLeft\" length=\"4294967296\"", "7", "The &quot;length&quot; parameter must be a whole number"},
        {"mode=\"padLeft\" length=\"-4294967296\"", "7", "The &quot;length&quot; parameter must be a whole number"},
    };
    for (const auto& c : cases) {
        // The word behind the closing bracket shows whether the page went on after the failure; it
        // must not appear.
        const std::string page = Body(std::string("[<oxaString ") + c.parameters + ">" + c.body + "</oxaString>]after");
        EXPECT_TRUE(Holds(page, c.error)) << c.parameters << ": " << page.substr(0, 300);
        EXPECT_FALSE(Holds(page, "after")) << c.parameters;
        EXPECT_FALSE(Holds(page, std::string("\"") + c.body + "\"")) << "quoteResult only on success: " << c.parameters;
    }
    // The bound itself is allowed; a replacement past it fails only when it grows.
    EXPECT_EQ(std::string(5119999, ' ') + "7", String("mode=\"padLeft\" length=\"5119999\"", "7"));
    const std::string big(100000, 'a');
    // 100000 matches at 60 bytes each would make 6000000 bytes, although body and replacement are
    // each well below the bound.
    const std::string grown = Body("[<oxaString mode=\"replace\" stringToReplace=\"a\" replacementString=\""
                                   + std::string(60, 'b') + "\">" + big + "</oxaString>]");
    EXPECT_TRUE(Holds(grown, "The result of the &quot;replace&quot; string function would be longer than 5120000 bytes."))
        << grown.substr(0, 200);
    // As many matches as before, but the size stays at 100000 bytes: the bound looks at the
    // result, not at the number of replacements.
    EXPECT_EQ(std::string(100000, 'b'),
              String("mode=\"replace\" stringToReplace=\"a\" replacementString=\"b\"", big));
    EXPECT_EQ(std::string(50000, 'c'),
              String("mode=\"replace\" stringToReplace=\"aa\" replacementString=\"c\"", big));
}

TEST_F(OXAProgrammingStringTest, RegularExpressions)
{
    // Here beginningIndex counts from 0, unlike in substring: index 4 of "12 345 6" is the digit
    // 4, so the match is 45 and not 345. No match, or a start past the end, gives an empty output
    // rather than an error.
    const Case cases[] = {
        {"mode=\"regularExpression\" regularExpression=\"[0-9]+\"", "abc 123 def", "123"},
        {"mode=\"regularExpression\" regularExpression=\"[0-9]+\"", "abc", ""},
        {"mode=\"regularExpression\" regularExpression=\"[0-9]+\"", "", ""},
        {"mode=\"regularExpression\" regularExpression=\"[0-9]+\" beginningIndex=\"4\"", "12 345 6", "45"},
        {"mode=\"regularExpression\" regularExpression=\"[0-9]+\" beginningIndex=\"99\"", "12", ""},
        {"mode=\"regularExpression\" regularExpression=\"\\d+\" quoteResult=\"yes\"", "ab12", "\"12\""},
    };
    Check(cases);

    // With a result variable: offsets count from 1, the output is empty.
    const std::string page = Body(
        "[<oxaString mode=\"regularExpression\" regularExpression=\"([a-z]+)=([0-9]+)\" resultVariableName=\"m\">"
        "xx key=42 yy</oxaString>]"
        "<oxaGet name=\"m\">|<oxaGet name=\"m_0_index\">|<oxaGet name=\"m_0_length\">|"
        "<oxaGet name=\"m_1\">|<oxaGet name=\"m_1_index\">|<oxaGet name=\"m_1_length\">|"
        "<oxaGet name=\"m_2\">|<oxaGet name=\"m_2_index\">|<oxaGet name=\"m_2_length\">");
    // In "xx key=42 yy" the whole match starts at 4 and is 6 long, group 1 starts at 4 with 3, and
    // group 2 at 8 with 2. The plain name holds the matched text, while its offset and length sit
    // under _0. Since these offsets count from 1, one passed back as beginningIndex would start a
    // character late.
    EXPECT_EQ("[]key=42|4|6|key|4|3|42|8|2", page);
}

} // namespace
