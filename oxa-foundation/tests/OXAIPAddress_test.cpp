/*
 * Checks that an IPv4 address keeps its 32-bit number and its dotted text in step, whether it
 * starts from a number, from text or from another address. The first part sits in the highest
 * byte, so 0x0AC80328 reads 10.200.3.40. Text that is refused leaves an existing address as it
 * was, while construction from such text gives number 0 and empty text.
 */
#include "OXAIPAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const OXAIPAddress& address_i)
{
    return address_i.GetStringRepresentation().GetCStringAccess();
}

} // namespace

TEST(OXAIPAddress, NumberGivesDottedText)
{
    EXPECT_EQ("127.0.0.1", Text(OXAIPAddress(0x7F000001u)));
    EXPECT_EQ("0.0.0.0", Text(OXAIPAddress(0u)));
    EXPECT_EQ("255.255.255.255", Text(OXAIPAddress(0xFFFFFFFFu)));
    EXPECT_EQ("10.200.3.40", Text(OXAIPAddress(0x0AC80328u)));
}

// Each part is read by atof's rules and truncated toward zero.
TEST(OXAIPAddress, SetFromTextAccepts)
{
    struct Case {
        const char* text;
        OXAUInt32 number;
        const char* dotted;
    } const cases[] = {
        {"10.0.0.1", 167772161u, "10.0.0.1"},
        {"010.1.2.3", 0x0A010203u, "10.1.2.3"},   // decimal, not octal
        {" 1.2.3.4", 0x01020304u, "1.2.3.4"},     // leading blank skipped
        {"1..2.3", 0x01000203u, "1.0.2.3"},       // empty part reads 0
        {"a.b.c.d", 0u, "0.0.0.0"},               // non-numeric parts read 0
        {"1.2.3.4 junk", 0x01020304u, "1.2.3.4"}, // reading stops at the blank
        {"1e2.0.0.1", 0x64000001u, "100.0.0.1"},  // exponent form
        {"25e-1.0.0.1", 0x02000001u, "2.0.0.1"},  // 2.5 truncates to 2
        {"-9e-1.0.0.1", 0x00000001u, "0.0.0.1"},  // -0.9 truncates to 0
        {"0x10.0.0.1", 0x10000001u, "16.0.0.1"},  // atof reads hexadecimal
        {"255.255.255.255", 0xFFFFFFFFu, "255.255.255.255"},
    };
    for (const Case& c : cases) {
        // Starts from 7 rather than 0, so that the case expecting 0, "a.b.c.d", passes only if Set
        // really stores its result.
        OXAIPAddress address(7u);
        EXPECT_TRUE(address.Set(OXAString(c.text))) << c.text;
        EXPECT_EQ(c.number, address.GetNumber()) << c.text;
        EXPECT_EQ(c.dotted, Text(address)) << c.text;
    }
}

TEST(OXAIPAddress, SetFromTextRefusesAndKeepsTheAddress)
{
    // The range is judged after truncation: -1 is refused where -0.9 passes as 0, and 256 is one
    // past the highest part. A dot at the end is refused although an empty part among four reads
    // as 0.
    for (const char* text : {"1.2.3", "1.2.3.4.5", "1.2.3.256", "-1.0.0.0", "", "1.2.3.4.", "1e300.0.0.0",
                             "nan.0.0.0", "inf.0.0.0", "99999999999.0.0.0", "1.2.3.255.9"}) {
        OXAIPAddress address(0x01020304u);
        EXPECT_FALSE(address.Set(OXAString(text))) << text;
        EXPECT_EQ(0x01020304u, address.GetNumber()) << text;
        EXPECT_EQ("1.2.3.4", Text(address)) << text;
    }
}

TEST(OXAIPAddress, ConstructionFromInvalidTextLeavesZeroAndNoText)
{
    const OXAIPAddress invalid(OXAString("300.1.1.1"));
    EXPECT_EQ(0u, invalid.GetNumber());
    EXPECT_EQ("", Text(invalid));

    const OXAIPAddress valid(OXAString("192.168.0.9"));
    const OXAIPAddress copy(valid);
    EXPECT_EQ(0xC0A80009u, copy.GetNumber());
    EXPECT_EQ("192.168.0.9", Text(copy));
}
