#include "OXARegExp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

OXAString Text(const std::string& text_i)
{
    return OXAString(text_i.data(), (OXAUInt32)text_i.size());
}

constexpr OXAUInt32 kNone = 0xFFFFFFFFu;

struct MatchCase
{
    std::string expression;
    std::string text;
    OXAUInt32 start;  // kNone: no match expected
    OXAUInt32 length;
    OXAUInt32 from = 0;
};

void ExpectMatches(const std::vector<MatchCase>& cases_i)
{
    for (const MatchCase& c : cases_i) {
        OXARegExp expression;
        ASSERT_EQ(0u, expression.Compile(Text(c.expression))) << c.expression;
        const bool found = expression.Execute(Text(c.text), c.from);
        EXPECT_EQ(c.start != kNone, found) << c.expression << " on \"" << c.text << '"';
        if (!found || c.start == kNone)
            continue;
        OXAUInt32 start = 0, length = 0;
        EXPECT_TRUE(expression.GetMatch(start, length));
        EXPECT_EQ(c.start, start) << c.expression << " on \"" << c.text << '"';
        EXPECT_EQ(c.length, length) << c.expression << " on \"" << c.text << '"';
    }
}

std::vector<std::pair<OXAUInt32, OXAUInt32>> Groups(const OXARegExp& expression_i)
{
    std::vector<std::pair<OXAUInt32, OXAUInt32>> groups;
    OXAUInt32 start, length;
    for (OXAUInt32 i = 0; expression_i.GetGroup(i, start, length); ++i)
        groups.emplace_back(start, length);
    return groups;
}

} // namespace

TEST(OXARegExp, WorkedExamples)
{
    ExpectMatches({
        {"a*a", "aaa", kNone, 0}, // a* takes every a and gives none back
        {"[0-9]*5", "125", kNone, 0},
        {"a+b", "xaaab", 1, 4},
        {"(ab|a)c", "ac", 0, 2},
        {"(a|ab)c", "abc", kNone, 0}, // a wins, and ab is never tried
        {"x{2,3}", "xxxxx", 0, 3},
        {"colou?r", "color", 0, 5},
        {"^b", "a\nb", 2, 1},
        {"a$", "ab\na", 3, 1},
        {"a.*b", "axbyb", kNone, 0},
    });
}

TEST(OXARegExp, GroupsOfTheDateExample)
{
    OXARegExp expression;
    ASSERT_EQ(0u, expression.Compile("(\\d{4})-(\\d{2})"));
    ASSERT_TRUE(expression.Execute("date 2024-05", 0));
    OXAUInt32 start, length;
    expression.GetMatch(start, length);
    EXPECT_EQ(5u, start);
    EXPECT_EQ(7u, length);
    EXPECT_EQ(2u, expression.GetGroupCount());
    EXPECT_EQ((std::vector<std::pair<OXAUInt32, OXAUInt32>>{{5, 4}, {10, 2}}), Groups(expression));
}

TEST(OXARegExp, CompileResults)
{
    const std::string tenGroups = "(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)";
    struct {
        std::string expression;
        OXAUInt32 result;
    } cases[] = {
        // Bracketing errors: the position (from 1) in the marked working text.
        {"((a))", 3},  // marker, "(", then the nested "(" at offset 2
        {"(a", 4},     // unclosed: length of "\2(a" plus 1
        {"[a", 4},
        {"\\(", 4},    // a backslash does not protect "("
        {"(a){2", 7},  // brace block without "}" after a group
        {"[a]{2", 7},
        {"[[:digit:]]", kOXARegExpPieceError}, // [[0-9]] leaves a stray "]"
        {"[\\d_]", kOXARegExpPieceError},
        // Piece errors.
        {"a{2", kOXARegExpPieceError},
        {"[a|b]", kOXARegExpPieceError}, // the bar cuts the set
        {"a**", kOXARegExpPieceError},
        {"a+?", kOXARegExpPieceError},
        {"a,b", kOXARegExpPieceError},
        {"a{5,3}", kOXARegExpPieceError},
        {"a{}", kOXARegExpPieceError},
        {"a{1,x}", kOXARegExpPieceError},
        {"{2}", kOXARegExpPieceError},
        {"a}", kOXARegExpPieceError},
        {"a)", kOXARegExpPieceError},
        {"(a)b)", kOXARegExpPieceError},
        {"*a", kOXARegExpPieceError},
        {"a|b|", kOXARegExpPieceError},
        {"x\\q", kOXARegExpPieceError},
        {"x\\", kOXARegExpPieceError},
        {"a\\$", kOXARegExpPieceError}, // "$" is the anchor, leaving "\" at the end
        {"\\\\d", kOXARegExpPieceError}, // \d is rewritten first: "\[0-9]"
        {"\\\\n", kOXARegExpPieceError}, // "\" then a line feed
        {"[a]{2]}", kOXARegExpPieceError},
        {tenGroups, kOXARegExpPieceError},
        // Accepted.
        {"", 0},
        {"a|", 0},
        {"a[,]b", 0},
        {"a{,}", 0},
        {"[\\$]", 0},
        {"\\\\", 0},
        {tenGroups.substr(3), 0},
    };
    for (auto& c : cases) {
        OXARegExp expression;
        EXPECT_EQ(c.result, expression.Compile(Text(c.expression))) << c.expression;
    }
}

TEST(OXARegExp, Quantifiers)
{
    ExpectMatches({
        {"a{,3}", "aaaaa", 0, 3},
        {"a{3}", "aaaa", 0, 3},
        {"a{3}", "aa", kNone, 0},
        {"a{0}", "aaa", 0, 3}, // like a*
        {"a{0}", "baaa", 0, 0},
        {"a{2,}", "baaaa", 1, 4},
        {"a{,}b", "aab", 0, 3},
        {"a{300}", std::string(300, 'a'), 0, 255}, // cut to 255
        {"a{300}", std::string(254, 'a'), kNone, 0},
        {"a{1,2,3}", "aaaa", 0, 3}, // each comma starts the maximum again
        {"ab?c", "xac", 1, 2},
        {"(ab)+", "xababab", 1, 6},
        {"(ab){2}", "abababab", 0, 4},
        {"[ab]{2}c", "abbc", 1, 3},
    });
}

TEST(OXARegExp, Sets)
{
    ExpectMatches({
        {"[z-a]", "abz", 2, 1}, // z is a member before the (empty) range is read
        {"[z-a]", "ab", kNone, 0},
        {"[-a]", "x-", 1, 1},
        {"[a-]", "xa", 1, 1},
        {"[a-]", "x-", 1, 1},
        {"[]a]", "x]", 1, 1},
        {"[^]", "\n", 0, 1},
        {"[^a]", "a\r", 1, 1}, // a negated set takes CR and LF
        {"[^-a]", "a-b", 2, 1},
        {"[\\]", "a\\", 1, 1},
        {"[\\$]", "a$", 1, 1},
        {"[(]", "a(", 1, 1},
        {"([)])", "a)", 1, 1},
        {"[\x80-\xFF]+", "ab\x80\xC3\xFF", 2, 3}, // unsigned bytes
        {"[a-c-e]", "d", 0, 1},
        {".", "\r\nx", 2, 1},
        {".+", "ab\ncd", 0, 2},
    });
}

TEST(OXARegExp, Escapes)
{
    ExpectMatches({
        {"\\*", "a*", 1, 1},
        {"\\.+", "a...b", 1, 3},
        {"\\\\", "a\\", 1, 1},
        {"\\.\\*\\+\\?\\)\\]\\{\\}\\^\\$x", "-.*+?)]{}^$x", 1, 11}, // ")" outside a group
        {"a^b", "a^b", 0, 3}, // "^" and "$" inside a stretch are plain bytes
        {"a$b", "a$b", 0, 3},
        {"a\x01" "b", "ab", 0, 2}, // marker bytes cut the expression
        {"a\x02" "b", "ab", 0, 2},
    });
}

TEST(OXARegExp, RewrittenClassesAndEscapes)
{
    ExpectMatches({
        {"[:digit:]+", "ab123c", 2, 3},
        {"[:alpha:]+", "12abC3", 2, 3},
        {"[:alnum:]+", "-a1B-", 1, 3},
        {"[:lower:]+", "ABcdE", 2, 2},
        {"[:upper:]+", "abCDe", 2, 2},
        {"[:DIGIT:]", "xG", 1, 1}, // letter case counts: a set of ":DIGT"
        {"\\c\\C", "1ab2", 2, 2},
        {"\\d\\D", "a12b", 2, 2},
        {"\\w+", "--a_1--", 2, 3},
        {"\\W", "ab_-", 3, 1},
        {"\\s", "a\tb", 1, 1}, // the byte escapes act inside the brought-in set
        {"\\s", "a\fb", 1, 1},
        {"\\s", "a\vb", 1, 1},
        {"\\s", "a\nb", kNone, 0},
        {"\\S+", " \tab ", 2, 2},
        {"a\\nb", "xa\nb", 1, 3},
        {"\\r\\n", "a\r\n", 1, 2},
        {"[a\\t]+", "x\ta", 1, 2}, // inside brackets as well
        {"[:blank:]", "a\nb c", 3, 1},
        {"[:space:]", "a\nb", 1, 1},
        {"[:xdigit:]+", "zz0aFg", 2, 3},
        {"[:punct:]+", "ab!?]`c", 2, 4},
        {"[:graph:]+", "  ab ", 2, 2},
        {"[:print:]+", "\tab c\t", 1, 4},
        {"[:cntrl:]", "ab\x7F", 2, 1},
        {"[:cntrl:]", std::string("a\0b", 3), 1, 1},
    });
}

TEST(OXARegExp, AnchorsBelongToTheirUnit)
{
    ExpectMatches({
        {"^", "abc", 0, 0},
        {"^", "\nx", 1, 0, 1},
        {"^", "ab", kNone, 0, 1},
        {"$", "ab\ncd", 2, 0},
        {"$", "ab", kNone, 0}, // never tried at the very end
        {"^$", "a\n\nb", 2, 0},
        {"^a|b", "xb", kNone, 0}, // "^" anchors the whole alternation
        {"^a|b", "b", 0, 1},
        {"a|b$", "bx", kNone, 0},
        {"a|b$", "xb", 1, 1},
        {"x(^y)", "xy", kNone, 0},
        {"(^y)", "x\ny", 2, 1},
        {"^(a)", "ba", kNone, 0},
        {"^(a)", "b\na", 2, 1},
        {"(a)$", "ab\na", 3, 1},
        {"^a(b)", "xab", kNone, 0},
        {"^a(b)", "ab", 0, 2},
        {"a^(b)", "a^b", kNone, 0}, // the "^" goes with the group unit
        {"(a)*$", "baa", 1, 2},
        {"a|", "ba", 1, 1}, // the empty alternative never matches
        {"a|", "b", kNone, 0},
        {"()", "a", kNone, 0},
    });
}

TEST(OXARegExp, EmptyRepetitionsEnd)
{
    ExpectMatches({
        {"(a*)*", "b", 0, 0},
        {"(a*)*b", "aab", 0, 3},
        {"(a*)+", "aa", 0, 2},
        {"(b?)+", "x", 0, 0},
        {"(a?){3}", "b", 0, 0}, // as if the empty text were taken three times
        {"(a?){3}", "aab", 0, 2},
        {"(a?){3,}", "aaaab", 0, 4},
        {"x(a*)*y", "xaay", 0, 4},
        {"(^)*a", "a", 0, 1},
        {"(a*|b)*c", "aac", 0, 3},
    });
}

TEST(OXARegExp, ExecuteStartOffsets)
{
    ExpectMatches({
        {"a*", "aaa", kNone, 0, 3}, // start at the length: nothing is tried
        {"a*", "aaa", kNone, 0, 100},
        {"a*", "aaa", 1, 2, 1},
        {"a*", "ab", 1, 0, 1},
        {"b", "abab", 3, 1, 2},
        {"a", "", kNone, 0},
        {"", "abc", kNone, 0}, // the empty expression never matches
    });
}

TEST(OXARegExp, GroupEntries)
{
    OXARegExp expression;
    ASSERT_EQ(0u, expression.Compile("(a)(b)"));
    OXAUInt32 start = 7, length = 7;
    expression.GetMatch(start, length);
    EXPECT_EQ(0u, start); // all zero before any search
    EXPECT_EQ(0u, length);

    // The try at 0 recorded the first group before the second failed.
    EXPECT_FALSE(expression.Execute("xac", 0));
    EXPECT_EQ((std::vector<std::pair<OXAUInt32, OXAUInt32>>{{1, 1}, {0, 0}}), Groups(expression));

    ASSERT_TRUE(expression.Execute("zab", 0));
    EXPECT_EQ((std::vector<std::pair<OXAUInt32, OXAUInt32>>{{1, 1}, {2, 1}}), Groups(expression));
    // A failed search keeps the previous match.
    EXPECT_FALSE(expression.Execute("aa", 0));
    expression.GetMatch(start, length);
    EXPECT_EQ(1u, start);
    EXPECT_EQ(2u, length);

}

TEST(OXARegExp, GroupLookups)
{
    OXARegExp expression;
    ASSERT_EQ(0u, expression.Compile("(a)(b)(c)(d)(e)(f)(g)(h)"));
    EXPECT_EQ(8u, expression.GetGroupCount());
    ASSERT_TRUE(expression.Execute("-abcdefgh", 0));
    OXAUInt32 start = 99, length = 99;
    EXPECT_FALSE(expression.GetGroup(8, start, length));
    EXPECT_FALSE(expression.GetGroup(kOXAToEnd, start, length));
    EXPECT_EQ(99u, start);
    EXPECT_TRUE(expression.GetGroup(7, start, length));
    EXPECT_EQ(8u, start);
    EXPECT_EQ(1u, length);

    // Zero repetitions of a group still record where it stood; a repeated
    // group records all its repetitions.
    OXARegExp repeated;
    ASSERT_EQ(0u, repeated.Compile("(a)*b(cd)+"));
    ASSERT_TRUE(repeated.Execute("xbcdcd", 0));
    EXPECT_EQ((std::vector<std::pair<OXAUInt32, OXAUInt32>>{{1, 0}, {2, 4}}), Groups(repeated));

    OXARegExp nine;
    ASSERT_EQ(0u, nine.Compile("(a)(a)(a)(a)(a)(a)(a)(a)(a)"));
    ASSERT_TRUE(nine.Execute("aaaaaaaaa", 0));
    ASSERT_EQ(9u, Groups(nine).size());
    EXPECT_EQ(std::make_pair(8u, 1u), Groups(nine)[8]);
}

TEST(OXARegExp, ObjectLifecycle)
{
    OXARegExp constructed("a+");
    ASSERT_TRUE(constructed.Execute("baab", 0));
    OXAUInt32 start, length;
    constructed.GetMatch(start, length);
    EXPECT_EQ(1u, start);
    EXPECT_EQ(2u, length);

    OXARegExp grouped("(b)");
    ASSERT_TRUE(grouped.Execute("ab", 0));
    EXPECT_TRUE(grouped.SetExpression("x"));
    EXPECT_EQ(0u, grouped.GetGroupCount());
    grouped.GetMatch(start, length);
    EXPECT_EQ(0u, start);
    EXPECT_EQ(0u, length);

    // A partly built tree ("ab", "(c)", "d") is never used for matching.
    OXARegExp failed;
    EXPECT_EQ(kOXARegExpPieceError, failed.Compile("ab(c)d)"));
    EXPECT_FALSE(failed.Execute("abcd", 0));
    OXARegExp failedByConstructor("ab(c)d)");
    EXPECT_FALSE(failedByConstructor.Execute("abcd", 0));

    // A second compilation appends its units and numbers its groups on.
    OXARegExp twice;
    ASSERT_EQ(0u, twice.Compile("(a)"));
    ASSERT_EQ(0u, twice.Compile("(b)"));
    EXPECT_EQ(2u, twice.GetGroupCount());
    EXPECT_FALSE(twice.Execute("b", 0));
    EXPECT_TRUE(twice.Execute("ab", 0));
}

TEST(OXARegExp, ExpressionsOfTheSystem)
{
    // The RFC 1123 date reader's expression.
    OXARegExp date;
    ASSERT_EQ(0u, date.Compile("(\\c{3})[,] (\\d{1,2}) (\\c{3}) (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2}) "
                               "([-+]?[0-9GMT]{3,4})"));
    EXPECT_EQ(8u, date.GetGroupCount());
    ASSERT_TRUE(date.Execute("Date: Sun, 06 Nov 1994 08:49:37 GMT", 0));
    EXPECT_EQ((std::vector<std::pair<OXAUInt32, OXAUInt32>>{
                  {6, 3}, {11, 2}, {14, 3}, {18, 4}, {23, 2}, {26, 2}, {29, 2}, {32, 3}}),
              Groups(date));
    ASSERT_TRUE(date.Execute("Sun, 6 Nov 1994 08:49:37 +0200", 0));
    EXPECT_EQ(std::make_pair(25u, 5u), Groups(date)[7]);

    // The e-mail address expression, whose callers want a match of the whole text.
    const char* email = "^[A-Za-z0-9._-]+@([A-Za-z0-9-]+[.])+[A-Za-z]{2,4}$";
    struct {
        const char* address;
        bool whole;
    } addresses[] = {
        {"john.doe@example.com", true},
        {"a_b-c@mail.example.co.uk", true},
        {"a@b", false},
        {"a@b.c", false},
        {"x@y.museum", false}, // {2,4} takes "muse" and gives nothing back
        {"john doe@example.com", false},
        {"john@example.com.", false},
    };
    for (auto& a : addresses) {
        OXARegExp expression;
        ASSERT_EQ(0u, expression.Compile(email));
        const OXAString address(a.address);
        OXAUInt32 start = 0, length = 0;
        const bool found = expression.Execute(address, 0) && expression.GetMatch(start, length);
        EXPECT_EQ(a.whole, found && start == 0 && length == address.GetLength()) << a.address;
    }
}

TEST(OXARegExpPattern, ParseExtension)
{
    struct {
        const char* text;
        OXAUInt32 position;
        OXAUInt32 taken;
        OXAUInt16 flags;
        OXAUInt8 minimum;
        OXAUInt8 maximum;
    } cases[] = {
        {"a+", 1, 1, OXARegExpPattern::kOneOrMore, 1, 0},
        {"a*", 1, 1, OXARegExpPattern::kZeroOrMore, 0, 0},
        {"a?", 1, 1, OXARegExpPattern::kZeroOrOne, 0, 0},
        {"a{2,5}b", 1, 5, OXARegExpPattern::kBraceRepetition, 2, 5},
        {"{7}", 0, 3, OXARegExpPattern::kBraceRepetition, 7, 7},
        {"{300,}", 0, 6, OXARegExpPattern::kBraceRepetition, 255, 0},
        {"{,99999999999}", 0, 14, OXARegExpPattern::kBraceRepetition, 0, 255},
        {"ab", 1, 0, 0, 1, 1},
        {"a", 1, 0, 0, 1, 1},
        {"{5,3}", 0, kOXARegExpPieceError, 0, 1, 1},
        {"{2", 0, kOXARegExpPieceError, 0, 1, 1},
        {"{", 0, kOXARegExpPieceError, 0, 1, 1},
    };
    for (auto& c : cases) {
        OXAUInt16 flags = 0;
        OXAUInt8 minimum = 1, maximum = 1;
        EXPECT_EQ(c.taken, OXARegExpPattern::ParseExtension(c.text, c.position, flags, minimum, maximum)) << c.text;
        if (c.taken == kOXARegExpPieceError)
            continue;
        EXPECT_EQ(c.flags, flags) << c.text;
        EXPECT_EQ(c.minimum, minimum) << c.text;
        EXPECT_EQ(c.maximum, maximum) << c.text;
    }
}

TEST(OXARegExpPattern, SetBitLayout)
{
    OXAUInt8 set[OXARegExpPattern::kSetSize] = {};
    OXARegExpPattern::SetBits(0x41, set); // bit 128 >> 1 of byte 8
    OXARegExpPattern::SetBits(0xFF, set);
    EXPECT_EQ(0x40, set[8]);
    EXPECT_EQ(0x01, set[31]);
    EXPECT_TRUE(OXARegExpPattern::CheckBits(0x41, set));
    EXPECT_FALSE(OXARegExpPattern::CheckBits(0x40, set));
}

// An expression without groups that needs a byte gives up at once on a text
// without it. The same expression as one group, which tries every offset,
// must find exactly what it finds.
TEST(OXARegExp, ARequiredByteMissingMeansNoMatch)
{
    ExpectMatches({
        {"a*b", std::string(4096, 'a'), kNone, 0},
        {"a*b", std::string(4096, 'a') + "b", 0, 4097},
        {"a*b", "bxa", 0, 1},
        {"a*b", "bab", 1, 2, 1},
        {"a*b", "bax", kNone, 0, 1}, // the "b" before the start does not count
        {"x?y*z+", "xyy", kNone, 0},
        {"x?y*z+", "yyz", 0, 3},
        {"[b]{2}c", "bbb", kNone, 0},
        {"a|b", "b", 0, 1}, // either alternative will do: nothing is required
        {"[ab]", "b", 0, 1},
        {"a{0,2}", "bbb", 0, 0},
    });

    const char* const pieces[] = {"a", "b", "a*", "b+", "[ab]", "[^a]", ".", "c?", "^", "$", "b{2}", "a{0,3}",
                                  "\\.", "\\d", "x"};
    const char* const texts[] = {"", "a", "b", "ab", "ba", "aab\nb", "c.b", "xbb", "1a2b", "aaaa", "bbbx"};
    unsigned seed = 23;
    for (int round = 0; round < 3000; ++round) {
        std::string expression;
        const int count = 1 + (int)((seed = seed * 1103515245u + 12345u) >> 16) % 4;
        for (int piece = 0; piece < count; ++piece)
            expression += pieces[((seed = seed * 1103515245u + 12345u) >> 16) % (sizeof pieces / sizeof *pieces)];
        if (((seed = seed * 1103515245u + 12345u) >> 16) % 3 == 0)
            expression += "|b";
        OXARegExp plain;
        OXARegExp grouped;
        if (plain.Compile(Text(expression)) != 0 || grouped.Compile(Text("(" + expression + ")")) != 0)
            continue;
        for (const char* text : texts) {
            for (OXAUInt32 from = 0; from < 3; ++from) {
                const bool found = plain.Execute(Text(text), from);
                ASSERT_EQ(grouped.Execute(Text(text), from), found) << expression << " on \"" << text << '"';
                if (!found)
                    continue;
                OXAUInt32 start = 0, length = 0, groupStart = 0, groupLength = 0;
                plain.GetMatch(start, length);
                grouped.GetMatch(groupStart, groupLength);
                EXPECT_EQ(groupStart, start) << expression << " on \"" << text << '"';
                EXPECT_EQ(groupLength, length) << expression << " on \"" << text << '"';
            }
        }
    }
}

// After a failed try that began in a run of the leading repeated item's
// bytes, the next try begins after the run: the same matches as trying every
// offset, also where runs cross line starts.
TEST(OXARegExp, AFailedTryResumesAfterTheLeadingRun)
{
    ExpectMatches({
        {"[a-z]+@x", "abc@y abd@x", 6, 5},
        {"^a+b", "aaac\naab", 5, 3},
        {"[^@]+@x", "ab\ncd@y\nef@x", 6, 6},
        {"^[^@]+@x", "ab\ncd@y\nef@x", 8, 4},
        // A try refused by its anchor skips nothing: a line starts in the run.
        {"^[a-z\n]+!", "1a\nb!", 3, 2},
        {"[a-z\n]+!", "1a\nb!", 1, 4},
        {"a*b", "aaac", kNone, 0},
        {"a{2,}b", "aaaab", 0, 5},
        {"a{3,}b", "xaab aaab", 5, 4},
    });
}

// Anchored expressions on long texts take time in proportion to the text:
// tried at every offset, these would take hours.
TEST(OXARegExp, AnchoredExpressionsOnLongTextsEnd)
{
    const std::string email = "^[A-Za-z0-9._-]+@([A-Za-z0-9-]+[.])+[A-Za-z]{2,4}$";
    std::string lines;
    for (int line = 0; line < 1000; ++line)
        lines += std::string(1000, 'a') + "\n";
    ExpectMatches({
        {email, std::string(1 << 20, 'a'), kNone, 0},
        {email, std::string(1 << 20, 'a') + "@", kNone, 0},
        {email, lines, kNone, 0},
        {email, lines + "ab@example.test", (OXAUInt32)lines.size(), 15},
        {"[a-z]+@x", std::string(1 << 20, 'a') + "@y", kNone, 0},
    });
}
