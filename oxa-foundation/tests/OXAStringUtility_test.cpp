/*
 * Pins the byte-exact results of the string utility's coders, formatters, parsers and IPv4 rule
 * matcher. Most tests run a table of inputs through one static call and compare the result, turned
 * into a std::string, with literal text, while the loop's input is streamed into the failure
 * message. In-place calls are also checked for the flag or count they return. The tests share no
 * mutable state, so they can run in any order. Where a pair of coders should undo each other, a
 * round trip over a range of byte values backs up the hand-written cases.
 */
#include "OXAStringUtility.h"

#include "OXAInertText.h"
#include "OXATokenizedString.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

namespace {

// Takes the length from the string instead of stopping at a NUL, so results with zero bytes inside
// are compared in full.
std::string Bytes(const OXAString& string_i)
{
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

// Passes the size explicitly, so generated input may hold zero bytes, as the hex round trip over
// all 256 values needs.
OXAString Text(const std::string& bytes_i)
{
    return OXAString(bytes_i.data(), static_cast<OXAUInt32>(bytes_i.size()));
}

}  // namespace

TEST(OXAStringUtility, CharacterClasses)
{
    EXPECT_TRUE(OXAStringUtility::IsDigit('0'));
    EXPECT_TRUE(OXAStringUtility::IsDigit('9'));
    EXPECT_FALSE(OXAStringUtility::IsDigit('a'));
    // The accepted characters follow the ASCII run from 'A' to 'z', which includes the six
    // punctuation marks between 'Z' and 'a'. '@' and '{' sit just outside either end.
    for (char c : {'A', 'Z', '[', '\\', ']', '^', '_', '`', 'a', 'z'})
        EXPECT_TRUE(OXAStringUtility::IsAlpha(c)) << c;
    // '\xE9' and '\x80' are negative where char is signed, so they check that high bytes don't
    // slip through the range test. The cast to int prints a readable number on failure.
    for (char c : {'@', '{', '0', ' ', '\xE9', '\x80'})
        EXPECT_FALSE(OXAStringUtility::IsAlpha(c)) << int(c);
    EXPECT_TRUE(OXAStringUtility::IsAlphaDigit('5'));
    EXPECT_TRUE(OXAStringUtility::IsAlphaDigit('_'));
    EXPECT_FALSE(OXAStringUtility::IsAlphaDigit('-'));
}

// ---------------------------------------------------------------------------
// URL coding

TEST(OXAStringUtility, URLEncodeSetExactly)
{
    // Bytes that must be encoded whichever flag is passed. Any other byte the loop tests, apart
    // from those in pathOnly, has to come back unchanged in both modes.
    const std::string encoded = " \"#$%&+;<=>?@[\\]^`{|}";
    // Encoded only when the second argument is true: '/' then becomes "%2F", but stays '/' with
    // false.
    const std::string pathOnly = "/:~";
    for (int b = 0; b < 256; ++b) {
        if (OXAInertText::IsMark(static_cast<char>(b)))
            continue; // read as the bytes they stand for, below
        char byte = static_cast<char>(b);
        bool always = encoded.find(byte) != std::string::npos && b != 0;
        bool path = pathOnly.find(byte) != std::string::npos && b != 0;
        // Exactly enough for '%', two hex digits and the terminating NUL; b stops at 255, so "%FF"
        // is the longest text.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", b);
        OXAString s(&byte, 1);
        // The return value tells whether the string was changed, so it must agree with the byte
        // comparison that follows.
        EXPECT_EQ(always, OXAStringUtility::URLEncode(s, false)) << b;
        EXPECT_EQ(always ? std::string(hex) : std::string(1, byte), Bytes(s)) << b;
        OXAString p(&byte, 1);
        EXPECT_EQ(always || path, OXAStringUtility::URLEncode(p, true)) << b;
        EXPECT_EQ(always || path ? std::string(hex) : std::string(1, byte), Bytes(p)) << b;
    }
}

TEST(OXAStringUtility, URLEncode)
{
    EXPECT_EQ("a%20b/c~", Bytes(OXAStringUtility::GetURLEncodedString("a b/c~", false)));
    EXPECT_EQ("a%20b%2Fc%7E", Bytes(OXAStringUtility::GetURLEncodedString("a b/c~", true)));
    // A '%' is encoded even when it already starts a valid escape: "%%41" becomes "%25" followed
    // by "%2541". Encoding a string twice therefore doesn't give the same text as encoding it
    // once.
    EXPECT_EQ("%25%2541", Bytes(OXAStringUtility::GetURLEncodedString("%%41", false)));
    OXAString plain("abc");
    EXPECT_FALSE(OXAStringUtility::URLEncode(plain, true));
    EXPECT_EQ("abc", Bytes(plain));
    // Encoding a copy in place must leave the string it was copied from alone, however the two
    // hold their bytes.
    OXAString original("x y");
    OXAString copy(original);
    OXAStringUtility::URLEncode(copy, false);
    EXPECT_EQ("x y", Bytes(original));
}

TEST(OXAStringUtility, URLDecode)
{
    // Escapes resolve from the end backward, so a decoded byte can complete an earlier escape: in
    // "%4%31" the "%31" gives '1', leaving "%41", which gives 'A'. Incomplete or non-hex escapes
    // stay as text. A '+' becomes a space, but one produced by "%2b" stays a plus. The expected
    // text is a std::string because one case starts with a zero byte.
    struct {
        const char* text;
        std::string decoded;
        bool changed;
    } cases[] = {
        {"a+b%41%4", "a bA%4", true}, {"%zz", "%zz", false},   {"%", "%", false},
        {"%4%31", "A", true},         {"%%34%31", "A", true},  {"%4g", "%4g", false},
        {"%2b+", "+ ", true},         {"abc", "abc", false},   {"%e9%C3", "\xE9\xC3", true},
        {"a%2", "a%2", false},        {"%00x", std::string("\0x", 2), true},
    };
    for (auto& c : cases) {
        OXAString s(c.text);
        EXPECT_EQ(c.changed, OXAStringUtility::URLDecode(s)) << c.text;
        EXPECT_EQ(c.decoded, Bytes(s)) << c.text;
    }
    EXPECT_EQ("a b", Bytes(OXAStringUtility::GetURLDecodedString("a%20b")));
}

// The decoder against a literal in-place one that searches backward for each
// '%' and resumes before it, on inputs dense in escapes.
TEST(OXAStringUtility, URLDecodeAgreesWithInPlaceDecoding)
{
    auto inPlace = [](std::string text) {
        // Must run before the escapes are decoded; otherwise the '+' that "%2b" yields would be
        // turned into a space too.
        for (char& c : text)
            if (c == '+')
                c = ' ';
        // The cast matters because isxdigit is undefined for negative values other than EOF, and
        // decoding can put high bytes into the text.
        auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
        // Each search resumes before p, so a '%' just decoded never starts an escape itself:
        // "%2541" becomes "%41" and stays so. At p == 0 the loop has to end explicitly, since p -
        // 1 would wrap to npos and search the whole text again.
        for (size_t p = text.rfind('%'); p != std::string::npos; p = p == 0 ? std::string::npos : text.rfind('%', p - 1))
            if (p + 2 < text.size() && hex(text[p + 1]) && hex(text[p + 2]))
                text.replace(p, 3, 1, static_cast<char>(std::stoi(text.substr(p + 1, 2), nullptr, 16)));
        return text;
    };
    // The fixed seed makes each run test the same 2000 strings, so a failure can be repeated.
    unsigned seed = 99;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // Lengths run from 0 to 15. A third of the alphabet is '%', and the digits 2, 5, 3 and 4
        // can form "%25" or "%34", whose results may feed an earlier escape; 'g' supplies broken
        // ones.
        for (unsigned i = (seed = seed * 1103515245u + 12345u) >> 16 & 15; i > 0; --i)
            text += "%%%2534+g"[((seed = seed * 1103515245u + 12345u) >> 16) % 9];
        ASSERT_EQ(inPlace(text), Bytes(OXAStringUtility::GetURLDecodedString(Text(text)))) << text;
    }
}

// ---------------------------------------------------------------------------
// HTML coding

TEST(OXAStringUtility, HTMLEncode)
{
    // The single quote and the tab are left as they are; only the double quote is encoded.
    EXPECT_EQ("&amp;&lt;&gt;&quot;'\t", Bytes(OXAStringUtility::GetHTMLEncodedString("&<>\"'\t")));
    EXPECT_EQ("&eacute;", Bytes(OXAStringUtility::GetHTMLEncodedString("\xE9")));
    // Bytes from 80 to 9F come out as decimal references to the byte value, so 0x85 becomes
    // "&#133;", whereas those from A0 up have names.
    EXPECT_EQ("&#133;&#128;&#159;", Bytes(OXAStringUtility::GetHTMLEncodedString("\x85\x80\x9F")));
    EXPECT_EQ("&nbsp;&yuml;", Bytes(OXAStringUtility::GetHTMLEncodedString("\xA0\xFF")));
}

TEST(OXAStringUtility, HTMLAttributeSafe)
{
    struct Case
    {
        // The attribute form also encodes '{', as "&#123;", but leaves '}' and high bytes alone,
        // unlike the full HTML encoder, which turns \xE9 into "&eacute;".
        const char* text;
        const char* safe;
    };
    for (const Case& c : {Case{"&<>\"", "&amp;&lt;&gt;&quot;"},
                          Case{"{oxaGet name=\"x\"}", "&#123;oxaGet name=&quot;x&quot;}"},
                          Case{"a'b\t}\xE9\x85", "a'b\t}\xE9\x85"},
                          Case{"", ""}}) {
        EXPECT_EQ(c.safe, Bytes(OXAStringUtility::GetHTMLAttributeSafeString(c.text))) << c.text;
    }
    // A NUL byte inside the text is kept, not an end.
    EXPECT_EQ(std::string("a\0&lt;", 6), Bytes(OXAStringUtility::GetHTMLAttributeSafeString(OXAString("a\0<", 3))));
}

// Every byte from A0 up round-trips through its named entity.
TEST(OXAStringUtility, EntityTableRoundTrips)
{
    for (int b = 0xA0; b <= 0xFF; ++b) {
        char byte = static_cast<char>(b);
        OXAString encoded = OXAStringUtility::GetHTMLEncodedString(OXAString(&byte, 1));
        // Without this check, an encoder that returned the byte unchanged would still pass the
        // round trip below.
        EXPECT_EQ('&', encoded[0]) << b;
        EXPECT_EQ(std::string(1, byte), Bytes(OXAStringUtility::GetHTMLDecodedString(encoded))) << b;
    }
}

TEST(OXAStringUtility, HTMLDecode)
{
    // Only a known name closed by ';' is replaced; the decimal reference "&#65;" stays as text.
    // After a failed candidate, scanning goes on just behind its '&', which is how "&&quot;" still
    // yields a quote after the first '&'.
    struct {
        const char *text, *decoded;
    } cases[] = {
        {"&Oacute;&oacute;&laquo;", "\xD3\xF3\xAB"},
        {"&AMP;", "&AMP;"},  // names are case-sensitive
        {"&#65;", "&#65;"},
        {"&nbsp&amp;", "&nbsp&"},  // the candidate ends at the first ';'
        {"&amp;amp;", "&amp;"},   // a decoded '&' is not looked at again
        {"a & b; &lt;", "a & b; <"},
        {"&lt", "&lt"},
        {"&unknown; &gt;", "&unknown; >"},
        {"&&quot;", "&\""},
        {"x&frac14;y", "x\xBCy"},
    };
    for (auto& c : cases) {
        OXAString s(c.text);
        OXAStringUtility::HTMLDecode(s);
        EXPECT_EQ(c.decoded, Bytes(s)) << c.text;
    }
}

// ---------------------------------------------------------------------------
// Backslash escapes

TEST(OXAStringUtility, EscapeAndUnescape)
{
    // Each of the five special characters becomes a backslash and one more character. The literals
    // double every backslash once more for C++.
    EXPECT_EQ("a\\\\b\\t\\n\\v\\rc", Bytes(OXAStringUtility::GetEscapedString("a\\b\t\n\v\rc")));
    EXPECT_EQ("plain", Bytes(OXAStringUtility::GetEscapedString("plain")));

    struct {
        const char* text;
        // When true, a backslash and three digits give a byte by its decimal value, so "\065" is
        // 65, 'A', and not an octal code. When false, such a sequence stays as text.
        bool decimal;
        // Decoding is a single pass from left to right: in "\\065" the two backslashes become one,
        // and the digits after them are then plain text. Unknown escapes such as "\q", too few
        // digits and a lone backslash at the end keep their backslash.
        std::string unescaped;
    } cases[] = {
        {"\\065\\n", true, "A\n"},
        {"x\\12", true, "x\\12"},
        {"\\\\n", true, "\\n"},
        {"\\065", false, "\\065"},
        {"\\255\\256", true, std::string("\xFF\0", 2)},
        {"\\300", true, "\\300"},
        {"\\t\\r\\v\\q", false, "\t\r\v\\q"},
        {"end\\", false, "end\\"},
        {"\\0a1", true, "\\0a1"},
        {"\\\\065", true, "\\065"},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.unescaped, Bytes(OXAStringUtility::GetUnescapedString(c.text, c.decimal)))
            << c.text << " decimal " << c.decimal;

    // Holds each byte but zero once, so that unescaping must restore the special characters and
    // the escaper must leave the rest intact.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(all, Bytes(OXAStringUtility::GetUnescapedString(OXAStringUtility::GetEscapedString(Text(all)), false)));
}

// ---------------------------------------------------------------------------
// Engine tags in request data

TEST(OXAStringUtility, EscapeEngineTags)
{
    // A '<' is encoded only when "oxa" or "/oxa" follows directly, in any letter case; a '{' only
    // before "oxa", so "{/oxa" stays. Nothing else in the tag changes, not even its '>'.
    struct {
        const char *text, *safe;
        // Counts encoded openers plus removed \x01 bytes. In the last case two of each make 4:
        // dropping \x01 joins '<' and '{' to the "oxa" behind them, so both must still be found.
        OXAUInt32 count;
    } cases[] = {
        {"<oxaIf x>", "&lt;oxaIf x>", 1},
        {"</OXAIF>", "&lt;/OXAIF>", 1},
        {"a<OxA:b", "a&lt;OxA:b", 1},
        {"<b>bold</b> <ox <oxford", "<b>bold</b> <ox <oxford", 0},
        {"< oxa", "< oxa", 0},
        {"<<oxa", "<&lt;oxa", 1},
        {"</ oxa></oxa", "</ oxa>&lt;/oxa", 1},
        {"<oxa<oxa", "&lt;oxa&lt;oxa", 2},
        {"<ox", "<ox", 0},
        {"</ox", "</ox", 0},
        {"<a href={oxaGetX}>", "<a href=&#123;oxaGetX}>", 1},
        {"{OXA {ox { oxa {/oxa", "&#123;OXA {ox { oxa {/oxa", 1},
        {"<oxa{oxa", "&lt;oxa&#123;oxa", 2},
        {"a\x01" "b\x01\x01", "ab", 3},
        {"<\x01oxaStop>{\x01OXA", "&lt;oxaStop>&#123;OXA", 4},
    };
    for (auto& c : cases) {
        OXAString s(c.text);
        EXPECT_EQ(c.count, OXAStringUtility::EscapeEngineTags(s)) << c.text;
        EXPECT_EQ(c.safe, Bytes(s)) << c.text;
    }
}

TEST(OXAStringUtility, NeutralizeEngineTagsMarksRequestText)
{
    // Unlike the escaping above, this replaces '<', '{' and '&' wherever they stand, with no tag
    // name needed, and returns the number replaced. The expected literals are split because a hex
    // escape would otherwise swallow a following 'b', 'c' or 'd' as a further digit.
    OXAString text("a<b{c&d");
    EXPECT_EQ(3u, OXAStringUtility::NeutralizeEngineTags(text));
    EXPECT_EQ("a\x02" "b\x03" "c\x04" "d", Bytes(text));
    EXPECT_EQ("a\x02" "b\x03" "c\x04" "d", Bytes(OXAStringUtility::GetEngineTagSafeString("a<b{c&d")));
}

TEST(OXAStringUtility, HTMLEncodersReadMarksAsTheirBytes)
{
    // Encoded, a marked "<" is "&lt;" as a typed one is; a mark the encoding
    // leaves alone stays a mark.
    const OXAString marked = OXAStringUtility::GetEngineTagSafeString("<b a=\"x\">&{oxa'*");
    // The HTML encoder leaves a plain '{' alone, so its mark \x03 stays as well; likewise \x06 and
    // \x07 for the single quote and the asterisk.
    EXPECT_EQ("&lt;b a=&quot;x&quot;&gt;&amp;\x03oxa\x06\x07", Bytes(OXAStringUtility::GetHTMLEncodedString(marked)));
    // Here the \x03 mark becomes "&#123;", because the attribute form encodes a typed '{' too.
    EXPECT_EQ("&lt;b a=&quot;x&quot;&gt;&amp;&#123;oxa\x06\x07",
              Bytes(OXAStringUtility::GetHTMLAttributeSafeString(marked)));
}

TEST(OXAStringUtility, URLEncodeReadsMarksAsTheirBytes)
{
    // A visitor's quote in a link written into an attribute is "%22", as a
    // typed one is; marks of bytes a URL may hold stay marks.
    const OXAString marked = OXAStringUtility::GetEngineTagSafeString("x\" a<{&'*");
    EXPECT_EQ("x%22%20a%3C%7B%26\x06\x07", Bytes(OXAStringUtility::GetURLEncodedString(marked, false)));
    // The byte after \x0E is taken literally: the first \x05 is kept along with its \x0E, while
    // the second is read as a mark for the double quote and becomes "%22".
    OXAString escaped("\x0E\x05\x05");
    OXAStringUtility::URLEncode(escaped, false);
    EXPECT_EQ("\x0E\x05%22", Bytes(escaped));
    // An escape lets no byte that needs encoding through.
    EXPECT_EQ("\x0E%2B\x0E*", Bytes(OXAStringUtility::GetURLEncodedString("\x0E+\x0E*", false)));
    // The pair \x0E\x02 passes through whole, though a bare \x02 would become "&lt;". The '<'
    // after the first \x0E is encoded all the same.
    EXPECT_EQ("\x0E&lt;\x0E\x02", Bytes(OXAStringUtility::GetHTMLEncodedString("\x0E<\x0E\x02")));
    EXPECT_EQ("\x0E&quot;", Bytes(OXAStringUtility::GetHTMLAttributeSafeString("\x0E\"")));
}

// ---------------------------------------------------------------------------
// Numbers

TEST(OXAStringUtility, SecretParameterValuesAreHidden)
{
    // A value is hidden when its parameter name contains "password" or "passphrase" in any letter
    // case; "pass" alone doesn't count, nor does the word inside another parameter's value.
    // Whatever the delimiters were, the result is "****" in double quotes, so neither length nor
    // quoting shows. The braced value has a quoted '}' inside, which must not end it early, or the
    // rest would be left in the output.
    const struct
    {
        std::string text;
        std::string shown;
    } cases[] = {
        {"<oxaPGP mode=\"x\" passPhrase=\"s3cret\">body</oxaPGP>",
         "<oxaPGP mode=\"x\" passPhrase=\"****\">body</oxaPGP>"},
        {"<oxaX PASSWORD = 's3cret' odbcPassword=\x01s3cret\x01 newPassword={oxaGet name=\"}\"}>",
         "<oxaX PASSWORD = \"****\" odbcPassword=\"****\" newPassword=\"****\">"},
        {"<oxaX password=s3cret>", "<oxaX password=\"****\">"},
        {"<oxaX passphrase=\"s3cret", "<oxaX passphrase=\"****\""},            // left open
        {"<oxaX user=\"password\" passwords>", "<oxaX user=\"password\" passwords>"}, // no value
        {"<oxaX pass=\"p\" mypasswordx=\"s\">", "<oxaX pass=\"p\" mypasswordx=\"****\">"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, Bytes(OXAStringUtility::GetTextWithSecretsHidden(Text(c.text)))) << c.text;
}

TEST(OXAStringUtility, RadixFormatting)
{
    // The arguments are value, radix and minimum digit count. Shorter results are padded with
    // zeros, and digits above 9 are upper-case letters.
    EXPECT_EQ("0", Bytes(OXAStringUtility::GetStringRepresentation(0u, 36, 1)));
    EXPECT_EQ("FF", Bytes(OXAStringUtility::GetStringRepresentation(255u, 16, 2)));
    EXPECT_EQ("007", Bytes(OXAStringUtility::GetStringRepresentation(7u, 10, 3)));
    EXPECT_EQ("4294967295", Bytes(OXAStringUtility::GetStringRepresentation(0xFFFFFFFFu, 10, 1)));
    EXPECT_EQ("11111111111111111111111111111111", Bytes(OXAStringUtility::GetStringRepresentation(0xFFFFFFFFu, 2, 1)));
    EXPECT_EQ("Z", Bytes(OXAStringUtility::GetStringRepresentation(35u, 36, 1)));
    // A radix outside 2 to 36 gives an empty string, for signed values as well.
    EXPECT_EQ("", Bytes(OXAStringUtility::GetStringRepresentation(5u, 37, 1)));
    EXPECT_EQ("", Bytes(OXAStringUtility::GetStringRepresentation(5u, 1, 1)));
    // The sign isn't counted as a digit: a minimum of 3 gives "-005", four characters.
    EXPECT_EQ("-005", Bytes(OXAStringUtility::GetStringRepresentation(-5, 10, 3)));
    // The lowest 32-bit value has no positive counterpart in its own type, so negating it as
    // signed would overflow. It is written as a subtraction because 2147483648 doesn't fit a
    // 32-bit int literal.
    EXPECT_EQ("-2147483648", Bytes(OXAStringUtility::GetStringRepresentation(OXASInt32(-2147483647 - 1), 10, 1)));
    EXPECT_EQ("", Bytes(OXAStringUtility::GetStringRepresentation(-5, 37, 1)));
    EXPECT_EQ("42", Bytes(OXAStringUtility::GetStringRepresentation(42)));
}

TEST(OXAStringUtility, RadixFormattingWarnsOnZeroDigits)
{
    // Capture has to start before the call, as the warning is written during it. The text is
    // compared whole, including the leading tab and the final newline.
    testing::internal::CaptureStderr();
    OXAString digits = OXAStringUtility::GetStringRepresentation(12u, 10, 0);
    EXPECT_EQ("\tFILE: \"src/OXAStringUtility\"\nSTATE WARNING: minimumDigitCount_i < 1\n",
              testing::internal::GetCapturedStderr());
    // The warning doesn't stop the formatting; the digits come out as usual.
    EXPECT_EQ("12", Bytes(digits));
}

TEST(OXAStringUtility, FixedPoint)
{
    // Results are padded on the left to at least four characters, and longer ones are not cut.
    // -1.25 is exact in binary, so rounding it to one digit is a true tie, which goes to the even
    // digit: "-1.2".
    struct {
        double value;
        OXAUInt8 digits;
        const char* text;
    } cases[] = {
        {1.5, 1, " 1.5"}, {3.14159, 2, "3.14"}, {2.0, 0, "   2"}, {-1.25, 1, "-1.2"},
        {12345.678, 1, "12345.7"}, {0.0, 3, "0.000"},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.text, Bytes(OXAStringUtility::GetStringRepresentation(c.value, c.digits))) << c.value;

    // Texts longer than the usual area come out whole.
    std::string huge = Bytes(OXAStringUtility::GetStringRepresentation(1e60, 1));
    EXPECT_EQ(62u, huge.size());  // 1e60 is 9.99...e59 as a double: 60 digits
    EXPECT_EQ("99999999999999994938", huge.substr(0, 20));
    EXPECT_EQ(".0", huge.substr(huge.size() - 2));
    std::string manyDigits = Bytes(OXAStringUtility::GetStringRepresentation(0.5, 200));
    // The 200 requested digits plus the leading "0.".
    EXPECT_EQ(202u, manyDigits.size());
}

TEST(OXAStringUtility, NumberParsing)
{
    // Leading white space and one sign are accepted, then reading stops at the first character
    // that isn't a digit of the radix, and no digits give 0. Commas are skipped in radix 10 but
    // end the number in radix 16. In "1:2" the ':' directly follows '9' in ASCII and must not pass
    // as a digit. 4294967297 is 2^32 + 1 and wraps to 1; "zz" is 35 * 36 + 35 = 1295. A radix of 0
    // or 37 yields 0.
    struct {
        const char* text;
        OXAUInt8 radix;
        OXASInt32 value;
    } cases[] = {
        {"  -1,234xyz", 10, -1234}, {"ff", 16, 255},     {"1:2", 16, 1},   {"Z", 36, 35},
        {"+42", 10, 42},            {"", 10, 0},         {" \t\r\n", 10, 0}, {"12", 0, 0},
        {"12", 37, 0},              {"19", 8, 1},        {"1,0", 16, 1},   {"4294967297", 10, 1},
        {"-2147483648", 10, -2147483647 - 1},            {"101", 2, 5},    {"zz", 36, 1295},
        {"--5", 10, 0},             {"1 2", 10, 1},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.value, OXAStringUtility::GetNumericalRepresentation(c.text, c.radix))
            << c.text << " radix " << int(c.radix);
    // Without a radix the call parses a floating-point number, again ignoring trailing text and
    // giving 0 if there is none to read.
    EXPECT_DOUBLE_EQ(2.5, OXAStringUtility::GetNumericalRepresentation("2.5abc"));
    EXPECT_DOUBLE_EQ(0.0, OXAStringUtility::GetNumericalRepresentation("abc"));
}

TEST(OXAStringUtility, HexCodes)
{
    EXPECT_EQ("00FF", Bytes(OXAStringUtility::GetHexCodesFromString(Text(std::string("\0\xFF", 2)))));
    EXPECT_EQ("4142", Bytes(OXAStringUtility::GetHexCodesFromString("AB")));
    EXPECT_EQ("", Bytes(OXAStringUtility::GetHexCodesFromString("")));
    EXPECT_EQ("AB", Bytes(OXAStringUtility::GetStringFromHexCodes("4142")));
    // The odd digit left at the end has no partner and is dropped.
    EXPECT_EQ("AB", Bytes(OXAStringUtility::GetStringFromHexCodes("41427")));
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(all, Bytes(OXAStringUtility::GetStringFromHexCodes(OXAStringUtility::GetHexCodesFromString(Text(all)))));
}

// ---------------------------------------------------------------------------
// IPv4 allow/deny rules

TEST(OXAStringUtility, ValidateIP)
{
    struct {
        // Rules have the form "type:pattern" and are separated by " ||| ". The leftmost literal
        // part weighs most: 10.*.*.* scores 8, while *.1.2.3 scores 4 + 2 + 1 = 7. The higher
        // score wins regardless of order; at equal scores only a later deny replaces an earlier
        // allow. Parts are compared as text without regard to case, so "010" doesn't match "10".
        const char *address, *rules;
        bool allowed;
        // The pattern of the deciding rule in the rule's own spelling, filled in for a refusal as
        // well, and empty when no rule matched.
        const char* matched;
    } cases[] = {
        {"10.1.2.3", "a:10.*.*.* ||| d:*.1.2.3", true, "10.*.*.*"},  // mask 8 beats 7
        {"10.1.2.3", "d:*.1.2.3 ||| a:10.*.*.*", true, "10.*.*.*"},
        {"10.1.2.3", "a:*.*.*.* ||| d:*.*.*.*", false, "*.*.*.*"},  // a later deny overrides
        {"10.1.2.3", "d:*.*.*.* ||| a:*.*.*.*", false, "*.*.*.*"},  // a later allow never does
        {"10.1.2.3", "a:*.*.*.* ||| a:*.*.*.3", true, "*.*.*.3"},
        {"10.1.2.3", "a:10.*.*.* ||| d:10.*.*.*", false, "10.*.*.*"},
        {"10.1.2.3", "a:10.1.*.* ||| d:10.*.*.*", true, "10.1.*.*"},
        {"10.1.2.3", "x:10.1.2.3", false, "10.1.2.3"},
        {"10.1.2.3", "x:10.1.2.3 ||| d:10.1.2.3", false, "10.1.2.3"},  // no override of a non-allow
        {"10.1.2.3", "x:10.1.2.3 ||| a:10.1.2.3", false, "10.1.2.3"},
        {"10.1.2.3", "A:10.1.2.3", true, "10.1.2.3"},
        {"10.1.2.3", "  a :  10.1.2.3 \t", true, "10.1.2.3"},
        {"10.1.2.3", "a10.1.2.3 ||| a:10.1.2", false, ""},  // no ':' / three parts: ignored
        {"10.1.2.3", "a:010.1.2.3", false, ""},  // text comparison
        {"10.1.2.3", "a:11.*.*.*", false, ""},
        {"10.1.2.3", "", false, ""},
        {"host.a.b.c", "a:HOST.*.*.*", true, "HOST.*.*.*"},
    };
    for (auto& c : cases) {
        OXATokenizedString rules(c.rules, " ||| ");
        // The starting text shows whether the call really writes the output: with a well-formed
        // address and no matching rule it must be cleared, not left as it was.
        OXAString matched("untouched");
        EXPECT_EQ(c.allowed, OXAStringUtility::ValidateIP(c.address, rules, &matched)) << c.rules;
        EXPECT_EQ(c.matched, Bytes(matched)) << c.rules;
    }
    // The output argument may be omitted.
    EXPECT_TRUE(OXAStringUtility::ValidateIP("1.2.3.4", OXATokenizedString("a:*.*.*.*", " ||| ")));
}

TEST(OXAStringUtility, ValidateIPRefusesMalformedAddressesUntouched)
{
    // This rule admits every well-formed address, so a refusal below can come only from the
    // address itself. Too few or too many parts and a '*' in the address are rejected before the
    // output string is written.
    OXATokenizedString rules("a:*.*.*.*", " ||| ");
    for (const char* address : {"10.1.2", "10.*.2.3", "1.2.3.4.5", ""}) {
        OXAString matched("untouched");
        EXPECT_FALSE(OXAStringUtility::ValidateIP(address, rules, &matched)) << address;
        EXPECT_EQ("untouched", Bytes(matched)) << address;
    }
}
