// The texts a module puts into search conditions: quoted values and numeric
// keys. (The searches themselves run against the real engine in the probe's
// tests.)
#include "OXAModuleSearchValues.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

TEST(OXAModuleSearchValues, AQuoteInAValueIsWrittenTwice)
{
    const struct
    {
        const char* value;
        const char* condition;
    } cases[] = {
        {"Ada", "Name='Ada'"},
        {"", "Name=''"},
        {"O'Brien", "Name='O''Brien'"},
        {"'", "Name=''''"},
        // A value that tries to close its quotes and add a condition.
        {"x' OR Name='y", "Name='x'' OR Name=''y'"},
        {"a AND b*%_", "Name='a AND b*%_'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.condition, Text(OXAModuleSearchCondition("Name", OXAString(c.value)))) << c.value;
    EXPECT_EQ("ID='-42'", Text(OXAModuleSearchCondition("ID", OXASInt64(-42))));
    EXPECT_EQ("ID='999999999999999999'", Text(OXAModuleSearchCondition("ID", OXASInt64(999999999999999999))));
}

TEST(OXAModuleSearchValues, ANumericKeyIsTheWholeTextAsANumber)
{
    const struct
    {
        const char* text;
        bool read;
        OXASInt64 number;
    } cases[] = {
        {"0", true, 0},
        {"7005", true, 7005},
        {"-3", true, -3},
        {"007", true, 7},
        {"123456789012345678", true, 123456789012345678},
        // Nineteen digits could pass the largest number.
        {"1234567890123456789", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"+3", false, 0},
        {" 3", false, 0},
        {"3 ", false, 0},
        {"3.0", false, 0},
        {"1e3", false, 0},
        {"3' OR '1'='1", false, 0},
        {"--3", false, 0},
    };
    for (const auto& c : cases) {
        OXASInt64 number = 99;
        EXPECT_EQ(c.read, OXAModuleReadNumericKey(OXAString(c.text), number)) << c.text;
        EXPECT_EQ(c.read ? c.number : 99, number) << c.text;
    }
    OXASInt64 number = 0;
    EXPECT_FALSE(OXAModuleReadNumericKey(OXAString("12\0" "3", 4), number)) << "a NUL byte inside";
}

} // namespace
