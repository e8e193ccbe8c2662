#include "OXAModuleRegionPreferences.h"

#include "OXAPreferencesTestSupport.h"

#include <gtest/gtest.h>

namespace {

class OXAModuleRegionPreferencesTest : public ::testing::Test
{
protected:
    OXARegionPreferences& Region() { return myPreferences.GetDomainPreferences("x").GetRegionPathPreferences("/"); }

    std::string RegionBlock()
    {
        const std::string file = Written(myPreferences);
        const size_t start = file.find("\t\t\t\t<region path=\"/\">\n");
        return file.substr(start, file.find("\t\t\t\t</region>\n", start) - start);
    }

    OXAPreferences myPreferences;
};

TEST_F(OXAModuleRegionPreferencesTest, AModuleNeverSwitchedIsEnabledAndLeavesNoBlock)
{
    EXPECT_TRUE(Region().GetModulePreferences("essentials").IsEnabled());
    EXPECT_EQ(kFreshFile, Written(myPreferences));
}

TEST_F(OXAModuleRegionPreferencesTest, SwitchAndPrivateItemsAreWrittenInsideTheRegion)
{
    OXAModuleRegionPreferences module = Region().GetModulePreferences("essentials");
    module.Enable(false);
    OXAPreferencesContainer* own = module.GetPrivatePreferencesContainer();
    own->AddItem("oxaCounter", "yes")->SetValue("no");
    own->AddItem("greeting", "yes")->SetValue("hello");
    EXPECT_FALSE(Region().GetModulePreferences("Essentials").IsEnabled());
    EXPECT_EQ(own, Region().GetModulePreferences("ESSENTIALS").GetPrivatePreferencesContainer());

    EXPECT_EQ("\t\t\t\t<region path=\"/\">\n"
              "\t\t\t\t\tshowUnprocessedTags=\"no\"\n"
              "\t\t\t\t\t<module name=\"essentials\">\n"
              "\t\t\t\t\t\tenabled=\"no\"\n"
              "\t\t\t\t\t\t<privatePreferences>\n"
              "\t\t\t\t\t\t\toxaCounter=\"no\"\n"
              "\t\t\t\t\t\t\tgreeting=\"hello\"\n"
              "\t\t\t\t\t\t</privatePreferences>\n"
              "\t\t\t\t\t</module>\n",
              RegionBlock());
}

TEST_F(OXAModuleRegionPreferencesTest, WithoutTheSwitchTheModuleBlockHoldsOnlyThePrivateBlock)
{
    OXAPreferencesContainer* own = Region().GetModulePreferences("m").GetPrivatePreferencesContainer();
    OXAPreferencesItem* key = own->AddItem("key", "yes");
    EXPECT_EQ("\t\t\t\t<region path=\"/\">\n"
              "\t\t\t\t\tshowUnprocessedTags=\"no\"\n"
              "\t\t\t\t\t<module name=\"m\">\n"
              "\t\t\t\t\t\t<privatePreferences>\n"
              "\t\t\t\t\t\t\tkey=\"yes\"\n"
              "\t\t\t\t\t\t</privatePreferences>\n"
              "\t\t\t\t\t</module>\n",
              RegionBlock());

    // The last key removed: the empty private block goes, and the module
    // block with it, as a reload of the file would leave nothing of it.
    ASSERT_TRUE(own->RemoveItem(key));
    EXPECT_EQ("\t\t\t\t<region path=\"/\">\n"
              "\t\t\t\t\tshowUnprocessedTags=\"no\"\n",
              RegionBlock());
}

TEST_F(OXAModuleRegionPreferencesTest, ModuleSettingsReadFromTheFileAreFound)
{
    std::string file = kFreshFile;
    file.insert(file.find("\t\t\t\t</region>"), "\t\t\t\t\t<module name=\"M\">\n"
                                                "\t\t\t\t\t\tenabled=\"no\"\n"
                                                "\t\t\t\t\t\t<privatePreferences>\n"
                                                "\t\t\t\t\t\t\tkey=\"value\"\n"
                                                "\t\t\t\t\t\t</privatePreferences>\n"
                                                "\t\t\t\t\t</module>\n");
    ASSERT_TRUE(Read(myPreferences, file));
    OXAModuleRegionPreferences module = Region().GetModulePreferences("m");
    EXPECT_FALSE(module.IsEnabled());
    const OXAPreferencesItem* key =
        module.GetPrivatePreferencesContainer()->FindItem(OXAStringID("KEY", kOXAIgnoreCase));
    ASSERT_NE(nullptr, key);
    OXAString value;
    key->GetValue(value);
    EXPECT_EQ("value", Text(value));
    EXPECT_EQ(file, Written(myPreferences));
}

} // namespace
