/*
 * Checks how settings are read from environment variables, with a built-in value as the fallback.
 * The tests change the environment of the whole process, so they use variable names of their own
 * and unset them at the end.
 */
#include "OXASettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

TEST(OXASettings, ASettingIsTheVariableWhenSetAndNotEmpty)
{
    const char* variable = "OXA_SETTINGS_TEST_SETTING";
    // Cleared first, so a value inherited from the calling shell cannot decide the result.
    unsetenv(variable);
    EXPECT_EQ("built-in", Text(OXASettings::ReadSetting(variable, "built-in")));
    setenv(variable, "", 1);
    EXPECT_EQ("built-in", Text(OXASettings::ReadSetting(variable, "built-in")));
    setenv(variable, "from the environment", 1);
    EXPECT_EQ("from the environment", Text(OXASettings::ReadSetting(variable, "built-in")));
    // Blanks are a value like any other.
    setenv(variable, " ", 1);
    EXPECT_EQ(" ", Text(OXASettings::ReadSetting(variable, "built-in")));
    unsetenv(variable);
}

TEST(OXASettings, ABoundInMegabytesIsReadInBytes)
{
    const OXABound bound = {"OXA_SETTINGS_TEST_BOUND", 16};
    // Unset, "0" and "2x" fall back to the built-in 16. "5000" is held at 4095, the largest count
    // of megabytes whose bytes fit in 32 bits: 4096 << 20 would be 2^32.
    const struct
    {
        const char* value;
        OXAUInt32 bytes;
    } cases[] = {
        {nullptr, 16u << 20}, {"1", 1u << 20}, {"0", 16u << 20}, {"2x", 16u << 20}, {"5000", 4095u << 20},
    };
    for (const auto& c : cases) {
        if (c.value)
            setenv(bound.setting, c.value, 1);
        else
            unsetenv(bound.setting);
        EXPECT_EQ(c.bytes, OXASettings::ReadByteBound(bound)) << (c.value ? c.value : "unset");
    }
    unsetenv(bound.setting);
}

} // namespace
