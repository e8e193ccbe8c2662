/*
 * Checks the static text functions that turn preferences into file lines: indention, the coding of
 * bytes that would upset the reader, and the complete item line. Coding is kept minimal and
 * depends on the field, since a name, a value and a tag's attributes are ended by different
 * characters. A table fixes what stays unchanged and another what is coded, and random texts then
 * confirm that decoding restores the original. The last test covers the one line that may contain
 * a certain text uncoded.
 */
#include "OXAPreferencesBaseObject.h"

#include "OXAStringStream.h"
#include "OXATagTokenizer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

typedef OXAPreferencesBaseObject::FileField FileField;
// Lets a check run for every position a text can take here. The rules differ between them: "=" is
// coded in a name but stays in a value.
const FileField kFields[] = {FileField::kName, FileField::kValue, FileField::kAttributes};

std::string Encoded(const char* text_i, FileField field_i)
{
    return OXAPreferencesBaseObject::EncodeForFile(text_i, field_i).GetCStringAccess();
}

std::string Line(OXAUInt32 level_i, const char* name_i, const char* value_i)
{
    return OXAPreferencesBaseObject::GetItemLine(level_i, name_i, value_i).GetCStringAccess();
}

} // namespace

TEST(OXAPreferencesBaseObject, IndentionIsOneTabPerLevelUpToForty)
{
    // Levels above 40 are capped, not rejected: 41 and even kOXAToEnd give 40 tabs.
    struct {
        OXAUInt32 level;
        OXAUInt32 tabs;
    } cases[] = {{0, 0}, {1, 1}, {7, 7}, {40, 40}, {41, 40}, {kOXAToEnd, 40}};
    for (auto& c : cases)
        EXPECT_EQ(std::string(c.tabs, '\t'),
                  OXAPreferencesBaseObject::GetLevelIndentionString(c.level).GetCStringAccess())
            << c.level;
}

TEST(OXAPreferencesBaseObject, OrdinaryTextIsWrittenUnchanged)
{
    // An ampersand alone is harmless. "&#10" lacks its semicolon and "&#169;" is not a code the
    // decoder resolves, so both stay as they are; bytes above 127 stay too.
    const char* texts[] = {"", "Default Domain", "/", "say \"hi\"", "\"quoted\"", "a&b", "&#169; 2024", "&#", "&#10",
                           "yes", "\tTAB inside\t", "caf\xe9"};
    for (const char* text : texts)
        for (FileField field : kFields)
            EXPECT_EQ(text, Encoded(text, field)) << text;
    EXPECT_EQ("x=y>z", Encoded("x=y>z", FileField::kValue));
    // Only the variant with "yes" is coded, so the same text with "no" passes unchanged.
    EXPECT_EQ(" name=\"PowerKey=\"no\"", Encoded(" name=\"PowerKey=\"no\"", FileField::kAttributes));
    // In these lists each opened value is closed or needs no closing, so the tag can still end at
    // its own ">".
    for (const char* attributes : {" name=\"Default Domain\"", " path=\"/\"", " a=\"x\" b=\"y\"", " a==\"b\"",
                                   " name=\"p\"=\"\"", " a=x", " a= ", " a=\"\""})
        EXPECT_EQ(attributes, Encoded(attributes, FileField::kAttributes));
}

TEST(OXAPreferencesBaseObject, BytesThatWouldBreakALineAreCoded)
{
    // Codes are decimal: "\r\n" becomes 13 and 10. Text that already looks like a code has its
    // ampersand coded, so "&#10;" is written as "&#38;#10;" and decodes to those five characters,
    // not to a line break. Coding one quote is enough to break up PowerKey="yes. The last row
    // repeats an attribute text as a value, where the unclosed quote does no harm.
    struct {
        const char* text;
        FileField field;
        const char* encoded;
    } cases[] = {
        {"a\nb", FileField::kValue, "a&#10;b"},
        {"a\r\nb", FileField::kValue, "a&#13;&#10;b"},
        {"x\n<domain name=\"evil\">", FileField::kValue, "x&#10;&#60;domain name=\"evil\">"},
        {"<oxa2>", FileField::kAttributes, "&#60;oxa2&#62;"},
        {"a=b>", FileField::kName, "a&#61;b&#62;"},
        {"&#10;", FileField::kValue, "&#38;#10;"},
        {"&&#60;", FileField::kValue, "&&#38;#60;"},
        {"&#121;es", FileField::kValue, "&#38;#121;es"},
        {"x PowerKey=\"yes\"", FileField::kValue, "x PowerKey=&#34;yes\""},
        {" name=\"PowerKey=\"yes\"", FileField::kAttributes, " name=\"PowerKey=&#34;yes\""},
        // A value that no later quote closes, or a last "=", would keep the
        // tag open past its ">".
        {" name=\"p\"=\"", FileField::kAttributes, " name=\"p\"=&#34;"},
        {" name=\"a\" b=\"c", FileField::kAttributes, " name=\"a\" b=&#34;c"},
        {" a=", FileField::kAttributes, " a&#61;"},
        {" a=\"x\"=", FileField::kAttributes, " a=\"x\"&#61;"},
        {" name=\"p\"=\"", FileField::kValue, " name=\"p\"=\""},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.encoded, Encoded(c.text, c.field)) << c.text;
}

TEST(OXAPreferencesBaseObject, DecodingUndoesEncodingForAnyBytes)
{
    // The fixed seed yields the same texts on every run, so a failure can be repeated.
    std::mt19937 generator(20240601);
    // Bytes that the codec treats specially are drawn far more often than
    // chance would draw them.
    const char alphabet[] = "&#0123456789;<>=\"\r\nyesPowerKey= x\x01\xff";
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = static_cast<int>(generator() % 24);
        // Seven of eight characters come from the alphabet, without its terminating zero; the
        // eighth may be any byte, zero included. Lengths run from 0 to 23, so the empty text is
        // covered too.
        for (int i = 0; i < length; ++i)
            text += generator() % 8 ? alphabet[generator() % (sizeof alphabet - 1)] : static_cast<char>(generator());
        // The length is passed along because a text may contain zero bytes.
        const OXAString original(text.data(), static_cast<OXAUInt32>(text.size()));
        for (FileField field : kFields) {
            const OXAString encoded = OXAPreferencesBaseObject::EncodeForFile(original, field);
            EXPECT_TRUE(OXAPreferencesBaseObject::DecodeFromFile(encoded) == original) << text;
            // These three are coded in every field: a line break would split the item, and "<"
            // could be taken for the start of a tag.
            EXPECT_FALSE(encoded.Contains('\n') || encoded.Contains('\r') || encoded.Contains('<')) << text;
            // The search text has no closing quote, so this is stricter than looking for the
            // complete switch.
            EXPECT_FALSE(encoded.Contains("PowerKey=\"yes")) << text;
            if (field != FileField::kValue) {
                EXPECT_FALSE(encoded.Contains('>')) << text;
            }
            // An uncoded "=" would end the name too early and move the rest of it into the value.
            if (field == FileField::kName) {
                EXPECT_FALSE(encoded.Contains('=')) << text;
            }
            if (field == FileField::kAttributes) {
                // The tag ends at its own ">" and nowhere else.
                const OXAString tag = OXAString("<c") + encoded + ">";
                // The text behind the tag brings further quotes and another ">". If the attributes
                // left a value open, the first token would run on into it and no longer equal the
                // tag.
                OXATagTokenizer tokenizer(OXAStringStream(tag + "\tx=\"1\">\n"), true);
                ASSERT_NE(nullptr, tokenizer.GetFirstTokenInList());
                EXPECT_TRUE(tokenizer.GetFirstTokenInList()->token.text == tag) << text;
            }
        }
    }
}

TEST(OXAPreferencesBaseObject, OnlyTheRootSwitchWritesTheKeepAliveText)
{
    // At level 1, with exactly this name and the value "yes", the text is written uncoded.
    EXPECT_EQ("\tPowerKey=\"yes\"\n", Line(1, "PowerKey", "yes"));
    EXPECT_EQ("\tPowerKey=\"no\"\n", Line(1, "PowerKey", "no"));

    // Each row misses the exception in one way: a deeper level, a longer or differently cased
    // name, a longer value, or the text itself placed inside a name or value.
    struct {
        OXAUInt32 level;
        const char* name;
        const char* value;
    } cases[] = {
        {2, "PowerKey", "yes"},          {7, "PowerKey", "yes"},        {1, "noPowerKey", "yes"},
        {1, "PowerKey", "yes\" x"},      {3, "key", "PowerKey=\"yes\""}, {3, "key", "a PowerKey=\"yes"},
        {1, "PowerKey=\"yes\"", "no"},   {1, "powerKey", "PowerKey=\"yes\""},
    };
    for (auto& c : cases) {
        // The value is cut out between the first =" and the last two characters, a quote and a
        // line break. For key="v" with its line break the size is 8 and =" is at 3, so it starts
        // at 5 and has 8 - 3 - 4 = 1 character. A "=" in the name is coded, so the first match is
        // the real separator.
        const std::string line = Line(c.level, c.name, c.value);
        EXPECT_EQ(std::string::npos, line.find("PowerKey=\"yes\"")) << line;
        // What the reader will get back after it cut the quotes.
        const std::string value = line.substr(line.find("=\"") + 2, line.size() - line.find("=\"") - 4);
        // Coding may change only the file text: the reader still has to get the original value,
        // such as plain "yes" for the row at level 2.
        EXPECT_STREQ(c.value, OXAPreferencesBaseObject::DecodeFromFile(value.c_str()).GetCStringAccess());
    }
}
