/*
 * Checks how the preferences keep their domains: adding, copying, removing, resetting, and reading
 * from and writing to the preferences file. Two lookups run side by side and are tested apart: by
 * domain name, and by host through a map built from each domain's host list. Changing a host list
 * takes effect in the map only when the domains are mapped again, so the order of calls matters in
 * several tests. Comparing the written file before and after an operation shows whether anything
 * was left behind.
 */
#include "OXADomainPreferencesContainer.h"

#include "OXAPreferencesTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class OXADomainPreferencesContainerTest : public ::testing::Test
{
protected:
    OXADomainPreferencesContainer& Domains() { return myPreferences.GetDomainPreferencesContainer(); }

    // The login is empty unless a test gives one. The result is null when the name is refused, and
    // added_o tells a new domain from one that was already there.
    OXADomainPreferences* Add(const char* name_i, bool& added_o, const char* username_i = "",
                              const char* password_i = "")
    {
        return Domains().AddDomain(name_i, myPreferences, added_o, username_i, password_i, true);
    }

    std::string HostDomain(const char* host_i)
    {
        const OXADomainPreferences* domain = Domains().FindMatchingDomain(host_i);
        return domain ? Text(domain->GetDomainName()) : "<none>";
    }

    std::vector<std::string> Names()
    {
        const OXATokenizedString list = Domains().GetDomainList();
        std::vector<std::string> names;
        for (OXAUInt32 i = 0; i < list.GetTokenCount(); ++i)
            names.push_back(Text(list[i]));
        return names;
    }

    // Every helper works on this one tree, which each test gets fresh, so names and mappings never
    // carry over between tests.
    OXAPreferences myPreferences;
};

TEST_F(OXADomainPreferencesContainerTest, AFreshTreeHoldsOnlyTheDefaultDomain)
{
    EXPECT_EQ(std::vector<std::string>{"Default Domain"}, Names());
    EXPECT_EQ("<none>", HostDomain("www.example.com"));
    // "*" is a host name like any other.
    EXPECT_EQ("Default Domain", HostDomain("*"));
    // Lookup by domain name ignores case, and an unknown name gives null, not the default domain.
    ASSERT_NE(nullptr, Domains().GetDomainPreferences("DEFAULT DOMAIN"));
    EXPECT_EQ(nullptr, Domains().GetDomainPreferences("nowhere"));
}

TEST_F(OXADomainPreferencesContainerTest, AddDomainTrimsTheNameAndListsItAsItsHost)
{
    bool added = false;
    // Blanks, tabs and line ends are removed from both ends only, and the letters keep the case
    // they were given in.
    OXADomainPreferences* domain = Add(" \tShop.Example.com \r\n", added);
    ASSERT_NE(nullptr, domain);
    EXPECT_TRUE(added);
    EXPECT_EQ("Shop.Example.com", Text(domain->GetDomainName()));
    EXPECT_EQ("Shop.Example.com", Text(domain->GetValidDomainsList()));
    // The new domain answers its host at once, without ResynchDomainMap, and in any letter case.
    EXPECT_EQ("Shop.Example.com", HostDomain("SHOP.EXAMPLE.COM"));
    EXPECT_EQ("Shop.Example.com", HostDomain("shop.example.com"));
    // The host is compared whole, so a port number after it makes it a different host.
    EXPECT_EQ("<none>", HostDomain("shop.example.com:8080"));
    EXPECT_EQ((std::vector<std::string>{"Default Domain", "Shop.Example.com"}), Names());
    // A new domain already has its region "/", which answers for every script that no closer
    // region covers.
    EXPECT_EQ("/", Text(domain->GetRegionalPreferencesForScriptName("/x").GetRegionPath()));
}

TEST_F(OXADomainPreferencesContainerTest, AddDomainOfATakenNameGivesThatDomainUnchanged)
{
    bool added = false;
    OXADomainPreferences* shop = Add("shop", added, "keeper", "one");
    ASSERT_TRUE(added);
    // The taken name returns the same object. The login passed here is dropped, so the domain
    // keeps "keeper" and "one" as well as its first spelling.
    EXPECT_EQ(shop, Add("SHOP", added, "intruder", "two"));
    EXPECT_FALSE(added);
    EXPECT_EQ("keeper", Text(shop->GetDomainAdminUsername()));
    EXPECT_EQ("one", Text(shop->GetDomainAdminPassword()));
    EXPECT_EQ("shop", Text(shop->GetDomainName()));
}

// Names the name attribute could not give back.
TEST_F(OXADomainPreferencesContainerTest, AddDomainRefusesNamesItCouldNotReadBack)
{
    const std::string before = Written(myPreferences);
    // Refused are an empty name, one of blanks only, one with a tab inside, and names with a quote
    // at the start or end. Quotes inside a name are allowed, as the last test shows.
    for (const char* name : {"", " \t\r\n", "a\tb", "\"quoted\"", "end\""}) {
        // Starts as true so that the check shows AddDomain sets it to false even when it refuses
        // the name.
        bool added = true;
        EXPECT_EQ(nullptr, Add(name, added)) << name;
        EXPECT_FALSE(added);
    }
    // The written text is the same as before, so a refused name leaves no trace in the tree.
    EXPECT_EQ(before, Written(myPreferences));
}

TEST_F(OXADomainPreferencesContainerTest, TheFirstDomainAddedWinsASharedHost)
{
    bool added = false;
    OXADomainPreferences* first = Add("first", added);
    OXADomainPreferences* second = Add("second", added);
    // Both lists contain the shared host, in different letter case, so the map has to treat the
    // two spellings as one host and choose between the domains.
    first->SetValidDomainsList("shared.example first");
    second->SetValidDomainsList("second SHARED.example");
    // Host lists count once the domains are mapped again.
    EXPECT_EQ("<none>", HostDomain("shared.example"));
    myPreferences.ResynchDomainMap();
    EXPECT_EQ("first", HostDomain("Shared.Example"));
    EXPECT_EQ("second", HostDomain("second"));

    EXPECT_TRUE(Domains().RemoveDomain("FIRST", true));
    // Removing the winner hands the shared host to the other domain without a separate
    // ResynchDomainMap, while the host that only the removed domain listed is no longer answered.
    EXPECT_EQ("second", HostDomain("shared.example"));
    EXPECT_EQ("<none>", HostDomain("first"));
    EXPECT_FALSE(Domains().RemoveDomain("first", true));
}

TEST_F(OXADomainPreferencesContainerTest, HostListsAreNormalisedToSingleSpaces)
{
    bool added = false;
    OXADomainPreferences* domain = Add("d", added);
    // The setter returns the list as it was stored. A tab, or a line end followed by two spaces,
    // becomes one space, and blanks at the ends go, so "a\tb\r\n  c " gives "a b c". Letter case
    // is kept.
    EXPECT_EQ("a b c", Text(domain->SetValidDomainsList("a\tb\r\n  c ")));
    EXPECT_EQ("a b c", Text(domain->GetValidDomainsList()));
    EXPECT_EQ("A.example", Text(domain->SetValidDomainsList("  A.example  ")));
    EXPECT_EQ("", Text(domain->SetValidDomainsList(" \t\r\n ")));
}

// A hand-edited list with doubled spaces must not map the empty host.
TEST_F(OXADomainPreferencesContainerTest, TheEmptyHostIsNeverMapped)
{
    // sizeof counts the closing NUL of the literal, hence the minus 1. The new list has two spaces
    // in the middle and one at the end, places where a plain split would yield an empty host.
    std::string file = kFreshFile;
    file.replace(file.find("validDomains=\"*\""), sizeof "validDomains=\"*\"" - 1, "validDomains=\"a  b \"");
    ASSERT_TRUE(Read(myPreferences, file));
    EXPECT_EQ("Default Domain", HostDomain("b"));
    EXPECT_EQ("<none>", HostDomain(""));
}

TEST_F(OXADomainPreferencesContainerTest, ResetKeepsExactlyTheDefaultDomainWithANewDomainsContents)
{
    bool added = false;
    // The domains are added out of alphabetical order, and "mid" comes only after the remapping,
    // so Reset has to clear mapped entries from both moments.
    Add("zeta", added);
    Add("alpha", added);
    OXADomainPreferences* standard = Domains().GetDomainPreferences("Default Domain");
    ASSERT_TRUE(standard->AddRegion("/shop/"));
    standard->SetValidDomainsList("example.com");
    myPreferences.ResynchDomainMap();
    Add("mid", added);

    Domains().Reset();
    EXPECT_EQ(std::vector<std::string>{"Default Domain"}, Names());
    // The default domain is emptied in place and not replaced, so a pointer taken before Reset
    // still leads to it.
    EXPECT_EQ(standard, Domains().GetDomainPreferences("default domain"));
    EXPECT_EQ("*", Text(standard->GetValidDomainsList()));
    EXPECT_EQ("/", Text(standard->GetRegionalPreferencesForScriptName("/shop/x").GetRegionPath()));
    EXPECT_EQ((std::vector<std::string>{"/"}), Tokens(standard->GetRegionPathsList()));
    // Reset also rebuilds the host map: "*" is answered again and "example.com" no longer is,
    // without a call to ResynchDomainMap.
    EXPECT_EQ("Default Domain", HostDomain("*"));
    EXPECT_EQ("<none>", HostDomain("example.com"));
    EXPECT_EQ("<none>", HostDomain("alpha"));
    OXAPreferences fresh;
    // Comparing with the text of an untouched tree also covers settings that the checks above
    // don't name.
    EXPECT_EQ(Written(fresh), Written(myPreferences)) << "nothing of the old contents is left";
}

TEST_F(OXADomainPreferencesContainerTest, DuplicateDomainMakesAnIndependentCopyWithItsOwnRegions)
{
    bool added = false;
    OXADomainPreferences* source = Add("source", added, "keeper", "pw");
    source->SetValidDomainsList("source.example");
    ASSERT_TRUE(source->AddRegion("/shop/"));
    // The source gets a setting at region level and another at module level, so the copy has to
    // reach below the domain's own fields.
    source->GetRegionPathPreferences("/shop/").SetCustomErrorPage("e.html");
    source->GetModulePreferences("m").Enable(false);

    OXADomainPreferences* copy = Domains().DuplicateDomain("SOURCE", "copy", added);
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(added);
    EXPECT_EQ("copy", Text(copy->GetDomainName()));
    EXPECT_EQ("source.example", Text(copy->GetValidDomainsList()));
    EXPECT_EQ("keeper", Text(copy->GetDomainAdminUsername()));
    EXPECT_EQ("pw", Text(copy->GetDomainAdminPassword()));
    EXPECT_FALSE(copy->GetModulePreferences("m").IsEnabled());
    OXARegionPreferences& copiedShop = copy->GetRegionalPreferencesForScriptName("/shop/index.html");
    EXPECT_NE(&source->GetRegionPathPreferences("/shop/"), &copiedShop);
    // The file name is joined to the region's path, "/shop/" and "e.html", so this shows that the
    // copied region kept both its path and its page.
    EXPECT_EQ("/shop/e.html", Text(copiedShop.GetCustomErrorPageFullScriptName()));
    // Asking for a region path that does not exist falls back to the region "/". Later checks use
    // this to show that a region is absent.
    EXPECT_EQ("/", Text(copy->GetRegionPathPreferences("/nowhere/").GetRegionPath()));
    // The source answers the host both list.
    EXPECT_EQ("source", HostDomain("source.example"));
    // The host list is copied as it stands and the new name is not added to it, so no host leads
    // to the copy.
    EXPECT_EQ("<none>", HostDomain("copy"));

    // The file shows the copy's block like the source's, under its own name.
    const std::string file = Written(myPreferences);
    const size_t sourceAt = file.find("<domain name=\"source\">");
    const size_t copyAt = file.find("<domain name=\"copy\">");
    ASSERT_NE(std::string::npos, copyAt);
    // Steps past the opening tag, so that only what follows the name is compared. The body runs up
    // to the next closing tag, and the same number of bytes is then compared after the copy's own
    // tag.
    const size_t bodyAt = sourceAt + sizeof "<domain name=\"source\">" - 1;
    const std::string sourceBody = file.substr(bodyAt, file.find("</domain>", bodyAt) - bodyAt);
    EXPECT_EQ(0u, file.compare(copyAt + sizeof "<domain name=\"copy\">" - 1, sourceBody.size(), sourceBody)) << file;

    // From here the copy is changed at each level and the source is read back. Any part shared
    // between the two would show the change in the source.
    copiedShop.SetCustomErrorPage("mine.html");
    ASSERT_TRUE(copy->AddRegion("/only-in-copy/"));
    copy->GetModulePreferences("m").Enable(true);
    EXPECT_EQ("e.html", Text(source->GetRegionPathPreferences("/shop/").GetCustomErrorPage()));
    EXPECT_EQ("/", Text(source->GetRegionPathPreferences("/only-in-copy/").GetRegionPath()));
    EXPECT_FALSE(source->GetModulePreferences("m").IsEnabled());
}

TEST_F(OXADomainPreferencesContainerTest, DuplicateDomainOntoAnExistingDomainOverwritesIt)
{
    bool added = false;
    OXADomainPreferences* source = Add("source", added);
    ASSERT_TRUE(source->AddRegion("/a/"));
    OXADomainPreferences* target = Add("target", added, "own", "own");
    ASSERT_TRUE(target->AddRegion("/b/"));

    // An existing target is overwritten in the same object, so added is false and pointers to it
    // stay valid. It keeps its own name and spelling, though the call wrote "TARGET".
    EXPECT_EQ(target, Domains().DuplicateDomain("source", "TARGET", added));
    EXPECT_FALSE(added);
    EXPECT_EQ("target", Text(target->GetDomainName()));
    // The source's host list was just its own name, and that is what the target now holds in place
    // of its own.
    EXPECT_EQ("source", Text(target->GetValidDomainsList()));
    EXPECT_EQ("/a/", Text(target->GetRegionalPreferencesForScriptName("/a/x").GetRegionPath()));
    // Regions are replaced, not merged: "/b/" is gone, so a script below it falls back to "/".
    EXPECT_EQ("/", Text(target->GetRegionalPreferencesForScriptName("/b/x").GetRegionPath()));
    // Its login was the source's: none, so the global one.
    EXPECT_EQ("admin", Text(target->GetDomainAdminUsername()));

    // With no source to copy from, the result is null and no empty domain named "other" is left
    // behind.
    EXPECT_EQ(nullptr, Domains().DuplicateDomain("missing", "other", added));
    EXPECT_FALSE(added);
    EXPECT_EQ(nullptr, Domains().GetDomainPreferences("other"));
}

TEST_F(OXADomainPreferencesContainerTest, RemovedDomainsLeaveNoBlockAndTheDefaultStays)
{
    const std::string fresh = Written(myPreferences);
    bool added = false;
    // The module setting gives the domain content of its own, so the comparison with the fresh
    // file shows that removal takes the whole block.
    Add("gone", added)->GetModulePreferences("m").Enable(false);
    EXPECT_TRUE(Domains().RemoveDomain("gone", true));
    EXPECT_EQ(fresh, Written(myPreferences));
    // The default domain can't be removed; the call returns false and the domain stays in the
    // list.
    EXPECT_FALSE(Domains().RemoveDomain("Default Domain", true));
    EXPECT_EQ(std::vector<std::string>{"Default Domain"}, Names());
}

TEST_F(OXADomainPreferencesContainerTest, DomainsReadFromTheFileAreMappedWithTheirRegions)
{
    // The second block, "SHOP", names the same domain as the first and adds a login to it. The
    // block tagged with a capital "D" is not taken as a domain, and "bare" holds nothing at all.
    const std::string file = std::string("<OXA2>\n"
                                         "\t<domains>\n"
                                         "\t\t<domain name=\"shop\">\n"
                                         "\t\t\tvalidDomains=\"shop.example www.shop.example\"\n"
                                         "\t\t\t<regions>\n"
                                         "\t\t\t\t<region path=\"/\">\n"
                                         "\t\t\t\t\tshowUnprocessedTags=\"yes\"\n"
                                         "\t\t\t\t</region>\n"
                                         "\t\t\t\t<region path=\"/cart/\">\n"
                                         "\t\t\t\t\tuseODBC=\"yes\"\n"
                                         "\t\t\t\t</region>\n"
                                         "\t\t\t</regions>\n"
                                         "\t\t</domain>\n"
                                         "\t\t<domain name=\"SHOP\">\n"
                                         "\t\t\tdomainUsername=\"keeper\"\n"
                                         "\t\t</domain>\n"
                                         "\t\t<Domain name=\"plain\">\n"
                                         "\t\t\tvalidDomains=\"plain.example\"\n"
                                         "\t\t</Domain>\n"
                                         "\t\t<domain name=\"bare\">\n"
                                         "\t\t</domain>\n"
                                         "\t</domains>\n"
                                         "</OXA2>\n");
    ASSERT_TRUE(Read(myPreferences, file));

    // The list does not follow the file: "bare" comes last there but stands before "shop" here.
    // The spelling "shop" is that of the first block.
    EXPECT_EQ((std::vector<std::string>{"Default Domain", "bare", "shop"}), Names());
    EXPECT_EQ("shop", HostDomain("WWW.SHOP.EXAMPLE"));
    // The block with the capital "D" is not in use, so its host is not mapped, although its text
    // must survive a save, as checked below.
    EXPECT_EQ("<none>", HostDomain("plain.example"));
    OXADomainPreferences* shop = Domains().GetDomainPreferences("Shop");
    ASSERT_NE(nullptr, shop);
    EXPECT_EQ("keeper", Text(shop->GetDomainAdminUsername()));
    EXPECT_TRUE(shop->GetRegionalPreferencesForScriptName("/cart/pay").UseODBC());
    EXPECT_TRUE(shop->GetRegionPathPreferences("/").ShowUnprocessedOXATags());

    // A block without regions gets its region "/"; one without a host list
    // lists its name.
    OXADomainPreferences* bare = Domains().GetDomainPreferences("bare");
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ("/", Text(bare->GetRegionalPreferencesForScriptName("/x").GetRegionPath()));
    EXPECT_EQ("bare", HostDomain("bare"));

    // What was read is written back: the plain block too.
    const std::string written = Written(myPreferences);
    // Looks for the whole block with its tabs and its capital letter, since it has to come back
    // exactly as it was read.
    EXPECT_NE(std::string::npos, written.find("\t\t<Domain name=\"plain\">\n"
                                              "\t\t\tvalidDomains=\"plain.example\"\n"
                                              "\t\t</Domain>\n"))
        << written;
    EXPECT_NE(std::string::npos, written.find("\t\t\t<regions>\n"
                                              "\t\t\t\t<region path=\"/\">\n"
                                              "\t\t\t\t\tshowUnprocessedTags=\"yes\"\n"
                                              "\t\t\t\t</region>\n"
                                              "\t\t\t\t<region path=\"/cart/\">\n"
                                              "\t\t\t\t\tuseODBC=\"yes\"\n"))
        << written;
}

} // namespace

// Quotes and "=" inside a name are the tag syntax of the file; such a domain
// still comes back whole, with its login and regions.
TEST_F(OXADomainPreferencesContainerTest, EveryNameAddDomainTakesSurvivesASaveAndALoad)
{
    // The names imitate the file's own syntax, with quotes before or after "=", a tag and a
    // character entity, so writing or reading them carelessly would cut the name short or start a
    // false attribute.
    for (const char* name : {"p\"=", "a=\"b", "x=", "say \"hi\" now", "a\" b=\"c", "n<oxa>&#34;"}) {
        // A separate tree for each name, and another to read into, so that what is checked can
        // only have come through the file.
        OXAPreferences preferences;
        bool added = false;
        OXADomainPreferences* domain = preferences.GetDomainPreferencesContainer().AddDomain(
            name, preferences, added, "keeper", "secret", true);
        ASSERT_NE(nullptr, domain) << name;
        domain->AddRegion("/shop/");
        const std::string file = Written(preferences);

        OXAPreferences read;
        ASSERT_TRUE(Read(read, file)) << file;
        // Saving what was loaded must give the same text again, so a name is not changed a little
        // further on every save.
        EXPECT_EQ(file, Written(read)) << name;
        // A name with spaces, such as "say \"hi\" now", has to remain a single entry in the list.
        EXPECT_EQ((std::vector<std::string>{"Default Domain", name}), Tokens(read.GetDomainList())) << file;
        OXADomainPreferences& readDomain = read.GetDomainPreferences(name);
        EXPECT_EQ(name, Text(readDomain.GetDomainName()));
        EXPECT_EQ("keeper", Text(readDomain.GetDomainAdminUsername()));
        EXPECT_EQ("secret", Text(readDomain.GetDomainAdminPassword()));
        // The region added before the save comes back next to "/", so the odd name did not spoil
        // the reading of what follows it in the block.
        EXPECT_EQ((std::vector<std::string>{"/", "/shop/"}), Tokens(readDomain.GetRegionPathsList()));
    }
}
