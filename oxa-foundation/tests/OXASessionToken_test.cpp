// Session tokens: radix 36 of 128 bits drawn from the random source, and
// the check of a token carried in from a request.
#include "OXASessionToken.h"

#include "OXARandomNumber.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// The byte source is a plain function without a context argument, so the test hands it the current
// row through this variable, which must be set before a token is generated.
const unsigned char* ourFixedBytes = nullptr;

// Stands in for the random source. A row holds 16 bytes, so a larger count_i would read past its
// end.
void FixedByteSource(void* bytes_o, OXAUInt32 count_i)
{
    std::memcpy(bytes_o, ourFixedBytes, count_i);
}

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

TEST(OXASessionToken, WritesTheRandomNumberInRadix36)
{
    // The bytes form one number with the most significant first: a last byte of 35 is the single
    // digit "Z", and 36 is 1 * 36 + 0, written "10". Leading zeros are dropped, but zero itself
    // still gives one digit.
    const struct
    {
        unsigned char bytes[16];
        const char* token;
    } cases[] = {
        {{0}, "0"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 35}, "Z"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 36}, "10"},
        {{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef},
         "2FAPL4N1AZS5KKWZRXA98BN3"},
        // The largest: 25 digits, the token field's size.
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
         "F5LXX1ZZ5PNORYNQGLHZMSP33"},
    };
    for (const auto& c : cases) {
        ourFixedBytes = c.bytes;
        OXARandomNumber::SetByteSourceForTesting(FixedByteSource);
        const std::string token = Text(OXAGenerateSessionToken());
        // Taken out before the check, since the rows are local to this test and the next test
        // needs differing tokens.
        OXARandomNumber::SetByteSourceForTesting(nullptr);
        EXPECT_EQ(c.token, token);
    }
}

TEST(OXASessionToken, TokensFromTheSystemDifferAndPassTheirOwnCheck)
{
    // A set drops duplicates, so its size reaches 200 only if no token came twice.
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const OXAString token = OXAGenerateSessionToken();
        EXPECT_LE(token.GetLength(), kOXASessionTokenMaximumLength);
        EXPECT_TRUE(OXAIsSessionToken(token)) << Text(token);
        seen.insert(Text(token));
    }
    EXPECT_EQ(200u, seen.size());
}

TEST(OXASessionToken, OnlyTheAlphabetPassesTheCheck)
{
    // The length is given apart from the text so that the row with an embedded NUL is checked over
    // its four bytes; measured as a C string it would be "AB" and pass.
    const struct
    {
        const char* text;
        unsigned length;
        bool passes;
    } cases[] = {
        {"ABC123XYZ", 9, true},
        {"", 0, false},
        {"abc", 3, false}, // lower case is never written
        {"AB\"><oxaStop>", 13, false},
        {"AB%22", 5, false},
        {"AB C", 4, false},
        {"AB\0C", 4, false},
        {"AB-C", 4, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.passes, OXAIsSessionToken(OXAString(c.text, c.length))) << c.text;
}

} // namespace
