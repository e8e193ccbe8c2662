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

} // namespace
