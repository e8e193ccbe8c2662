/*
 * Checks module settings stored at a region: the enabled switch and the block of private items.
 * The handles returned by the region are small views, and the state lives in the preferences tree,
 * so what one handle changes is seen through the next one, whatever the letter case of the name.
 * Tests either change the tree and compare the written region block, or insert a block into the
 * fresh file text, read it and query it. Lookup by a prepared key has to agree with lookup by
 * name, also after the tree was reset and read again.
 */
#include "OXAModuleRegionPreferences.h"

#include "OXAPreferencesTestSupport.h"

#include <gtest/gtest.h>

namespace {

class OXAModuleRegionPreferencesTest : public ::testing::Test
{
protected:
    // Looked up anew on each call, so it can be used again after the tree was reset. No test adds
    // a domain "x"; the lookup ends at a region that the fresh file already has.
    OXARegionPreferences& Region() { return myPreferences.GetDomainPreferences("x").GetRegionPathPreferences("/"); }

    // Returns the text from the region's opening line up to, but without, its closing line. The
    // search for the closing tag begins at the opening one, so the end of an earlier region cannot
    // be taken.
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
    // The lookup alone must not change the output, even if it makes a container for the module.
    EXPECT_TRUE(Region().GetModulePreferences("essentials").IsEnabled());
    EXPECT_EQ(kFreshFile, Written(myPreferences));
}

TEST_F(OXAModuleRegionPreferencesTest, SwitchAndPrivateItemsAreWrittenInsideTheRegion)
{
    OXAModuleRegionPreferences module = Region().GetModulePreferences("essentials");
    module.Enable(false);
    OXAPreferencesContainer* own = module.GetPrivatePreferencesContainer();
    // The second argument is the value the item starts with, and SetValue replaces it, so "no" and
    // "hello" are written. Items keep the order in which they were added.
    own->AddItem("oxaCounter", "yes")->SetValue("no");
    own->AddItem("greeting", "yes")->SetValue("hello");
    EXPECT_FALSE(Region().GetModulePreferences("Essentials").IsEnabled());
    // Comparing addresses proves that the private container is shared, not copied with equal
    // contents.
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
    // Enable is not called here, so the expected block has no enabled line.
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
    // Inserting before the closing tag puts the module behind the region's own items, the place
    // where the writer puts it too; the comparison of the whole file at the end depends on this.
    file.insert(file.find("\t\t\t\t</region>"), "\t\t\t\t\t<module name=\"M\">\n"
                                                "\t\t\t\t\t\tenabled=\"no\"\n"
                                                "\t\t\t\t\t\t<privatePreferences>\n"
                                                "\t\t\t\t\t\t\tkey=\"value\"\n"
                                                "\t\t\t\t\t\t</privatePreferences>\n"
                                                "\t\t\t\t\t</module>\n");
    ASSERT_TRUE(Read(myPreferences, file));
    OXAModuleRegionPreferences module = Region().GetModulePreferences("m");
    EXPECT_FALSE(module.IsEnabled());
    // The private item is stored as "key" and looked up as "KEY", so this search has to ignore
    // letter case as well.
    const OXAPreferencesItem* key =
        module.GetPrivatePreferencesContainer()->FindItem(OXAStringID("KEY", kOXAIgnoreCase));
    ASSERT_NE(nullptr, key);
    OXAString value;
    key->GetValue(value);
    EXPECT_EQ("value", Text(value));
    // Looking up "m" must leave the spelling "M" in the file untouched, and reading followed by
    // writing gives back the same bytes.
    EXPECT_EQ(file, Written(myPreferences));
}

// The module host makes a module's key once and keeps it across requests and
// reloads: it finds what the name finds, in any letter case, in a tree read
// again after it was made, and a missing module is appended only once.
TEST_F(OXAModuleRegionPreferencesTest, AKeyMadeOnceFindsWhatTheNameFinds)
{
    // Made before the loop and used in both rounds, so the keys outlive the tree they were first
    // used on and may not hold on to anything in it.
    const OXAModuleDomainPreferences::Key lower("m");
    const OXAModuleDomainPreferences::Key upper("M");
    const OXAModuleDomainPreferences::Key absent("n");
    std::string file = kFreshFile;
    file.insert(file.find("\t\t\t\t</region>"), "\t\t\t\t\t<module name=\"M\">\n"
                                                "\t\t\t\t\t\tenabled=\"no\"\n"
                                                "\t\t\t\t\t</module>\n");
    // Round 0 reads a file in which the module is switched off, round 1 the fresh file. In round 1
    // the module must be enabled again, which fails if a key still answers from the old tree.
    for (int reading = 0; reading < 2; ++reading) {
        // As a reload does: the old tree goes first.
        myPreferences.Reset();
        ASSERT_TRUE(Read(myPreferences, reading == 0 ? file : kFreshFile));
        const bool switchedOff = reading == 0;
        for (const OXAModuleDomainPreferences::Key* key : {&lower, &upper}) {
            OXAModuleRegionPreferences byKey = Region().GetModulePreferences(*key);
            OXAModuleRegionPreferences byName = Region().GetModulePreferences("m");
            EXPECT_EQ(!switchedOff, byKey.IsEnabled()) << reading;
            EXPECT_EQ(byName.GetPrivatePreferencesContainer(), byKey.GetPrivatePreferencesContainer()) << reading;
        }
        // Neither file names this module, so the first lookup has to supply it in both rounds. The
        // switch set through this handle must then be found by key and by name.
        OXAModuleRegionPreferences first = Region().GetModulePreferences(absent);
        EXPECT_TRUE(first.IsEnabled());
        first.Enable(false);
        EXPECT_FALSE(Region().GetModulePreferences(absent).IsEnabled());
        EXPECT_FALSE(Region().GetModulePreferences("N").IsEnabled());
        const std::string written = Written(myPreferences);
        // The first and the last position agree when the block occurs once. A lookup that appended
        // a second container would make them differ.
        EXPECT_EQ(written.find("<module name=\"n\">"), written.rfind("<module name=\"n\">")) << written;
    }
}

} // namespace
