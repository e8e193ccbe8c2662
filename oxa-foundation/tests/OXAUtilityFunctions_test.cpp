/*
 * Checks the C string and buffer helpers, then two functions that turn text into uppercase,
 * escaped strings. Both string tests are tables that compare the result by pointer and length with
 * an expected byte sequence.
 */
#include "OXAUtilityFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(OXAUtilityFunctions, CStringsAndBlocks)
{
    EXPECT_EQ(5u, OXAUtilGetCStringLength("hello"));
    EXPECT_EQ(0u, OXAUtilGetCStringLength(""));
    EXPECT_EQ(0u, OXAUtilGetCStringLength(nullptr));

    char overlap[] = "abcdef";
    // Source and destination share bytes 2 and 3. A plain forward byte copy would read bytes it
    // had already overwritten and give "ababab".
    OXAUtilCopyBuffer(overlap, overlap + 2, 4);
    EXPECT_STREQ("ababcd", overlap);

    char area[8];
    std::memset(area, '#', sizeof area);
    // Three characters go to area[0] to area[2] and the terminator to area[3], so area[4] is the
    // first byte that must stay untouched.
    OXAUtilCopyAndTerminateBuffer("xyz!", area, 3);
    EXPECT_STREQ("xyz", area);
    EXPECT_EQ('#', area[4]);
}

TEST(OXAUtilityFunctions, ModuleActionResponseString)
{
    // The version counts only up to its first space, while spaces in the name and suffix are
    // dropped.
    struct {
        const char *name, *version, *suffix, *expected;
    } cases[] = {
        {"Basket", "2.1 beta", "", "BASKET2.1"},
        {"My Module", "1.0", "Checkout Done", "MYMODULE1.0CHECKOUTDONE"},
        {"Caf\x8E", "3", "", "CAF\x83" "3"},
        {"Q&A", "1/2", "", "Q%26A1/2"},
    };
    for (auto& c : cases) {
        OXAString result = OXAUtilGetModuleActionResponseString(c.name, c.version, c.suffix);
        EXPECT_EQ(c.expected, std::string(result.GetCStringAccess(), result.GetLength())) << c.name;
    }
}

TEST(OXAUtilityFunctions, NormalizedString)
{
    struct {
        const char *text, *expected;
    } cases[] = {
        {"My Module, v.2", "MYMODULE_V_2"},
        {"\ta\r\nb c", "ABC"},
        {"x=y", "X%3DY"},
        {"", ""},
    };
    for (auto& c : cases) {
        OXAString result = OXAUtilGetNormalizedString(c.text);
        EXPECT_EQ(c.expected, std::string(result.GetCStringAccess(), result.GetLength())) << c.text;
    }
}
