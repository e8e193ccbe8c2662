/*
 * Checks how a domain's settings are resolved and stored: login items missing from the domain are
 * read from the global admin login, stored ones win, and a module block reaches the file only
 * after a change. Each test starts from a fresh tree, alters it through setters or by reading back
 * an edited copy of its written text, and compares getter results or fragments of that text. Tabs
 * and line order in the expected fragments are part of the check.
 */
#include "OXADomainPreferences.h"

#include "OXAAdministrationRules.h"
#include "OXAPreferencesTestSupport.h"

#include <gtest/gtest.h>

namespace {

class OXADomainPreferencesTest : public ::testing::Test
{
protected:
    // Both login arguments are empty, so the new domain gets no login items of its own and starts
    // out on the global login.
    OXADomainPreferences& Shop()
    {
        myPreferences.AddDomain("shop", "", "");
        return myPreferences.GetDomainPreferences("shop");
    }

    // Puts a raw item into the domain by way of the file text, which bypasses the enciphering done
    // by the password setter. The return type has to stay void, because ASSERT_TRUE returns from
    // the function it stands in.
    void Store(OXADomainPreferences& domain_io, const char* key_i, const char* value_i)
    {
        std::string file = Written(myPreferences);
        const std::string block = "<domain name=\"" + Text(domain_io.GetDomainName()) + "\">\n";
        // The offset is right only if the domain is already in the file with exactly this opening
        // line. The item lands directly behind it, as the first item of the domain.
        file.insert(file.find(block) + block.size(), std::string("\t\t\t") + key_i + "=\"" + value_i + "\"\n");
        ASSERT_TRUE(Read(myPreferences, file));
    }

    OXAPreferences myPreferences;
};

TEST_F(OXADomainPreferencesTest, AbsentLoginItemsReadAsTheGlobalLogin)
{
    OXADomainPreferences& shop = Shop();
    EXPECT_EQ("admin", Text(shop.GetDomainAdminUsername()));
    EXPECT_EQ("KVQ", Text(shop.GetDomainAdminPassword()));
    // The domain reference was obtained before this change and still has to show it: the fallback
    // is resolved at reading time, not copied when the domain is added.
    myPreferences.SetAdminUsername("root");
    myPreferences.SetAdminPassword("global secret");
    EXPECT_EQ("root", Text(shop.GetDomainAdminUsername()));
    EXPECT_EQ("global secret", Text(shop.GetDomainAdminPassword()));
}

TEST_F(OXADomainPreferencesTest, StoredLoginItemsWinEvenWhenEmpty)
{
    OXADomainPreferences& shop = Shop();
    myPreferences.SetAdminPassword("global secret");
    // An empty string counts as a stored value. Treating it like an absent item would bring back
    // "global secret" below.
    shop.SetDomainAdminUsername("");
    shop.SetDomainAdminPassword("");
    EXPECT_EQ("", Text(shop.GetDomainAdminUsername()));
    EXPECT_EQ("", Text(shop.GetDomainAdminPassword()));
    EXPECT_NE(std::string::npos, Written(myPreferences).find("\t\t\tdomainUsername=\"\"\n\t\t\tdomainPassword=\"\"\n"));

    shop.SetDomainAdminUsername("keeper");
    shop.SetDomainAdminPassword("a password longer than forty bytes, kept on one line");
    EXPECT_EQ("keeper", Text(shop.GetDomainAdminUsername()));
    EXPECT_EQ("a password longer than forty bytes, kept on one line", Text(shop.GetDomainAdminPassword()));
    EXPECT_EQ(std::string::npos, Written(myPreferences).find("kept on one line"));

    // A second object knows nothing of the first, so the password it returns can only come from
    // the file text.
    OXAPreferences reader;
    ASSERT_TRUE(Read(reader, Written(myPreferences)));
    EXPECT_EQ("a password longer than forty bytes, kept on one line",
              Text(reader.GetDomainPreferences("shop").GetDomainAdminPassword()));
}

TEST_F(OXADomainPreferencesTest, AStoredPasswordThatDoesNotDecipherOpensNoLogin)
{
    OXADomainPreferences& shop = Shop();
    myPreferences.SetAdminPassword("global secret");
    Store(shop, "domainPassword", "plain text");
    // Neither the raw text nor the global password may come back here. Falling back to the global
    // one would let a damaged item open the domain with another login.
    EXPECT_TRUE(myPreferences.GetDomainPreferences("shop").GetDomainAdminPassword() == OXAUnreadablePassword());
}

TEST_F(OXADomainPreferencesTest, AddDomainStoresTheLoginOnlyWithAUserName)
{
    ASSERT_TRUE(myPreferences.AddDomain("with", "keeper", ""));
    ASSERT_TRUE(myPreferences.AddDomain("without", "", "ignored"));
    // The user name decides about both items: "with" stores its empty password, which hides the
    // global one, while "without" drops "ignored" and reads the global password.
    EXPECT_EQ("keeper", Text(myPreferences.GetDomainPreferences("with").GetDomainAdminUsername()));
    EXPECT_EQ("", Text(myPreferences.GetDomainPreferences("with").GetDomainAdminPassword()));
    EXPECT_EQ("KVQ", Text(myPreferences.GetDomainPreferences("without").GetDomainAdminPassword()));
    EXPECT_EQ(std::string::npos, Written(myPreferences).find("ignored"));
}

TEST_F(OXADomainPreferencesTest, TheDefaultDomainListsTheWildcardAndOthersTheirName)
{
    EXPECT_EQ("*", Text(myPreferences.GetDomainPreferences("Default Domain").GetValidDomainsList()));
    EXPECT_EQ("shop", Text(Shop().GetValidDomainsList()));
    // Only the exact name is the default domain's.
    ASSERT_TRUE(myPreferences.AddDomain("My  Site", "", ""));
    // The two spaces are reduced to one in the listed name, and the lookup still succeeds with two
    // spaces and other letter case.
    EXPECT_EQ("My Site", Text(myPreferences.GetDomainPreferences("my  site").GetValidDomainsList()));
}

TEST_F(OXADomainPreferencesTest, ModuleContainersFollowTheRegionsAndAreSharedAcrossLetterCase)
{
    OXADomainPreferences& shop = Shop();
    EXPECT_TRUE(shop.GetModulePreferences("Essentials").IsEnabled());
    const std::string untouched = Written(myPreferences);
    EXPECT_EQ(std::string::npos, untouched.find("<module "));

    // The change is made through one lookup and read through another, so both must reach the same
    // container. Before it, the lookup alone wrote no module block.
    shop.GetModulePreferences("Essentials").Enable(false);
    EXPECT_FALSE(shop.GetModulePreferences("ESSENTIALS").IsEnabled());
    const std::string file = Written(myPreferences);
    EXPECT_NE(std::string::npos, file.find("\t\t\t</regions>\n"
                                           "\t\t\t<module name=\"Essentials\">\n"
                                           "\t\t\t\tenabled=\"no\"\n"
                                           "\t\t\t</module>\n"
                                           "\t\t</domain>\n"))
        << file;
}

} // namespace
