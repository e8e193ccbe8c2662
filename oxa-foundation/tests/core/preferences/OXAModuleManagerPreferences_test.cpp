/*
 * Checks the load and enable switches kept per module file name, and the global switch beside
 * them, both through the getters and in the written modules block. A module counts as loaded and
 * enabled until a switch says otherwise, and containers without a switch are not written. The
 * tests also pin down identity and order: names match in any letter case, a container survives a
 * reading of the file, and new ones are appended at the end of the block.
 */
#include "OXAModuleManagerPreferences.h"

#include "OXAPreferencesTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Serves both as the search text and as the start of its own replacement, so it has to match the
// beginning of the modules block in the fresh file byte for byte.
const char kModulesBlockStart[] = "\t<modules>\n\t\tdisableAllModules=\"no\"\n";

TEST(OXAModuleManagerPreferences, UnknownModulesAreLoadedAndEnabledAndLeaveNoTrace)
{
    OXAPreferences preferences;
    OXAModuleManagerPreferences& modules = preferences.GetModuleManagerPreferences();
    EXPECT_FALSE(modules.AreAllModulesDisabled());
    EXPECT_TRUE(modules.ModuleIsToBeLoaded("libessentials.so"));
    EXPECT_TRUE(modules.ModuleIsToBeEnabled("libessentials.so"));
    // The questions above have already made a container for libessentials.so, so it is found. With
    // false as the second argument an unknown name yields null instead of a new container.
    EXPECT_NE(nullptr, modules.GetModuleGlobalPreferences(
                           OXAModuleGlobalPreferences::GetAttributesList("libessentials.so"), false));
    EXPECT_EQ(nullptr,
              modules.GetModuleGlobalPreferences(OXAModuleGlobalPreferences::GetAttributesList("libother.so"), false));
    // The container made for libessentials.so holds no switch, so the output must still equal the
    // fresh file.
    EXPECT_EQ(kFreshFile, Written(preferences));
}

TEST(OXAModuleManagerPreferences, SwitchesAreWrittenInsideTheModulesBlock)
{
    OXAPreferences preferences;
    OXAModuleManagerPreferences& modules = preferences.GetModuleManagerPreferences();
    // The call with a second argument stores the switch, the one without it only reads.
    modules.ModuleIsToBeLoaded("libessentials.so", false);
    modules.ModuleIsToBeEnabled("libplus.so", false);
    modules.DisableAllModules(true);

    const std::string file = Written(preferences);
    // The global switch changes in its existing place, the modules follow in the order they were
    // first named, and each block holds only the switch that was set.
    EXPECT_NE(std::string::npos, file.find("\t<modules>\n"
                                           "\t\tdisableAllModules=\"yes\"\n"
                                           "\t\t<module filename=\"libessentials.so\">\n"
                                           "\t\t\tload=\"no\"\n"
                                           "\t\t</module>\n"
                                           "\t\t<module filename=\"libplus.so\">\n"
                                           "\t\t\tenable=\"no\"\n"
                                           "\t\t</module>\n"
                                           "\t</modules>\n"))
        << file;
    EXPECT_TRUE(modules.AreAllModulesDisabled());
    EXPECT_FALSE(modules.ModuleIsToBeLoaded("libessentials.so"));
    // The two switches of a module are independent, and the global switch does not leak into them:
    // libplus.so still reads as to be loaded although all modules are disabled.
    EXPECT_TRUE(modules.ModuleIsToBeEnabled("libessentials.so"));
    EXPECT_TRUE(modules.ModuleIsToBeLoaded("libplus.so"));
    EXPECT_FALSE(modules.ModuleIsToBeEnabled("libplus.so"));
}

TEST(OXAModuleManagerPreferences, FileNamesDifferingInLetterCaseShareOneContainer)
{
    OXAPreferences preferences;
    OXAModuleManagerPreferences& modules = preferences.GetModuleManagerPreferences();
    // The first spelling becomes the written file name. The later call in capitals adds its switch
    // to the same block instead of opening a second one.
    modules.ModuleIsToBeLoaded("LibEssentials.so", false);
    EXPECT_FALSE(modules.ModuleIsToBeLoaded("libessentials.SO"));
    modules.ModuleIsToBeEnabled("LIBESSENTIALS.SO", false);

    const std::string file = Written(preferences);
    EXPECT_NE(std::string::npos, file.find("\t\t<module filename=\"LibEssentials.so\">\n"
                                           "\t\t\tload=\"no\"\n"
                                           "\t\t\tenable=\"no\"\n"
                                           "\t\t</module>\n"))
        << file;
}

// The reader makes plain containers; the manager hands them out as its own
// class, in their place, and later additions go behind them.
TEST(OXAModuleManagerPreferences, ModulesReadFromTheFileAreServedInPlace)
{
    OXAPreferences preferences;
    OXAModuleManagerPreferences& modules = preferences.GetModuleManagerPreferences();
    modules.ModuleIsToBeLoaded("a.so", false);
    // Kept across the reading below to show that the existing container is reused, so pointers
    // handed out earlier stay valid.
    OXAModuleGlobalPreferences* before =
        modules.GetModuleGlobalPreferences(OXAModuleGlobalPreferences::GetAttributesList("a.so"), false);

    std::string file = kFreshFile;
    // The replaced length leaves out the array's terminating zero. The new text names A.SO last
    // and in capitals, with its switch turned from "no" to "yes", and puts a foreign block between
    // the two modules.
    file.replace(file.find(kModulesBlockStart), sizeof kModulesBlockStart - 1,
                 std::string(kModulesBlockStart) +
                     "\t\t<module filename=\"b.so\">\n\t\t\tenable=\"no\"\n\t\t</module>\n"
                     "\t\t<other>\n\t\t\tx=\"1\"\n\t\t</other>\n"
                     "\t\t<module filename=\"A.SO\">\n\t\t\tload=\"yes\"\n\t\t</module>\n");
    ASSERT_TRUE(Read(preferences, file));

    // A.SO from the file was merged into the a.so container already present: same address, new
    // value.
    EXPECT_EQ(before, modules.GetModuleGlobalPreferences(OXAModuleGlobalPreferences::GetAttributesList("a.so"), false));
    EXPECT_TRUE(modules.ModuleIsToBeLoaded("a.so"));
    EXPECT_FALSE(modules.ModuleIsToBeEnabled("b.so"));
    modules.ModuleIsToBeLoaded("c.so", false);

    const std::string written = Written(preferences);
    // The order shows the merge. a.so keeps its first place and its spelling although the file had
    // A.SO last, b.so and the foreign block follow in file order, and c.so is appended behind the
    // foreign block, not behind the last module.
    EXPECT_NE(std::string::npos, written.find("\t\tdisableAllModules=\"no\"\n"
                                              "\t\t<module filename=\"a.so\">\n"
                                              "\t\t\tload=\"yes\"\n"
                                              "\t\t</module>\n"
                                              "\t\t<module filename=\"b.so\">\n"
                                              "\t\t\tenable=\"no\"\n"
                                              "\t\t</module>\n"
                                              "\t\t<other>\n"
                                              "\t\t\tx=\"1\"\n"
                                              "\t\t</other>\n"
                                              "\t\t<module filename=\"c.so\">\n"
                                              "\t\t\tload=\"no\"\n"
                                              "\t\t</module>\n"
                                              "\t</modules>\n"))
        << written;
}

} // namespace
