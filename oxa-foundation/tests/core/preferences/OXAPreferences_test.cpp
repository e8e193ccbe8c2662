/*
 * Exercises the whole preferences tree, from the global items at its root down to domains, regions
 * and modules. Most tests change a tree through its setters, then look at the getters, at the text
 * the tree writes, or at a second tree that has read this text. Domain look-ups fall back to the
 * default domain, and host names from a domain's list count only after the domain map is rebuilt.
 * The tests also pin how the administrator password is stored and which text may never appear in
 * the file.
 */
#include "OXAPreferences.h"

#include "OXAAdministrationRules.h"
#include "OXACryptor.h"
#include "OXAPreferencesTestSupport.h"
#include "OXAStoredSecret.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Fetches the text of a root item directly, so an enciphered password is seen as stored and not as
// GetAdminPassword deciphers it. The "<absent>" result keeps a missing item apart from an empty
// one.
std::string StoredValue(const OXAPreferences& preferences_i, const char* key_i)
{
    const OXAPreferencesItem* item = preferences_i.GetRootContainer().FindItem(OXAStringID(key_i, kOXAIgnoreCase));
    if (!item)
        return "<absent>";
    OXAString value;
    item->GetValue(value);
    return Text(value);
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Occurrences(const std::string& text_i, const std::string& pattern_i)
{
    size_t count = 0;
    for (size_t at = text_i.find(pattern_i); at != std::string::npos; at = text_i.find(pattern_i, at + 1))
        ++count;
    return count;
}

TEST(OXAPreferences, FreshTreeAnswersDefaultsAndWritesTheDefaultFile)
{
    OXAPreferences preferences;
    EXPECT_EQ("admin", Text(preferences.GetAdminUsername()));
    EXPECT_EQ("KVQ", Text(preferences.GetAdminPassword()));
    EXPECT_EQ("Error Failure Admin", Text(preferences.GetLoggingLevels()));
    EXPECT_EQ(3u, preferences.GetLogRotation());
    EXPECT_EQ(3u, preferences.GetTagUseLogRotation());
    EXPECT_TRUE(preferences.AllowEnglish());
    EXPECT_TRUE(preferences.AllowFrench());
    EXPECT_TRUE(preferences.AllowSpanish());
    EXPECT_FALSE(preferences.AllowCustomLanguage("German"));
    EXPECT_EQ("", Text(preferences.GetCustomLanguageName("German")));
    EXPECT_EQ("", Text(preferences.GetPHPINIExample()));
    // No file has been read yet, so the checksum still has its initial constant.
    EXPECT_EQ(OXAPreferences::kInitialFileChecksum, preferences.GetFileChecksum());
    EXPECT_EQ(std::vector<std::string>{"Default Domain"}, Tokens(preferences.GetDomainList()));

    // Reading created nothing.
    EXPECT_EQ(kFreshFile, Written(preferences));
}

TEST(OXAPreferences, TheDefaultFileReadsBackToTheSameBytes)
{
    OXAPreferences preferences;
    ASSERT_TRUE(Read(preferences, kFreshFile));
    EXPECT_EQ(kFreshFile, Written(preferences));
}

TEST(OXAPreferences, SetItemsStandBeforeTheChildrenInSettingOrder)
{
    OXAPreferences preferences;
    // The items are set in a different order from the one in which the getters are checked below.
    // The language name becomes part of the item name, so "German" yields both
    // allowCustomLanguageGerman and customLanguageGerman.
    preferences.SetLogRotation(1);
    preferences.AllowFrench(false);
    preferences.AllowCustomLanguage("German", true);
    preferences.SetCustomLanguageName("German", "Deutsch");
    preferences.SetLoggingLevels("Error");

    const std::string file = Written(preferences);
    // A find result of 0 means the file begins with exactly this block, so no other item can stand
    // before or between these lines.
    EXPECT_EQ(0u, file.find("<OXA2>\n"
                            "\tlogRotation=\"1\"\n"
                            "\tallowFrench=\"no\"\n"
                            "\tallowCustomLanguageGerman=\"yes\"\n"
                            "\tcustomLanguageGerman=\"Deutsch\"\n"
                            "\tloggingLevels=\"Error\"\n"
                            "\t<modules>\n"))
        << file;
    EXPECT_EQ(1u, preferences.GetLogRotation());
    EXPECT_FALSE(preferences.AllowFrench());
    // The language name's letter case does not matter for lookup.
    EXPECT_TRUE(preferences.AllowCustomLanguage("GERMAN"));
    EXPECT_EQ("Deutsch", Text(preferences.GetCustomLanguageName("german")));
    EXPECT_EQ("Error", Text(preferences.GetLoggingLevels()));
}

TEST(OXAPreferences, AnEmptyAdministratorPasswordIsStoredEmpty)
{
    OXAPreferences preferences;
    // An empty password must stay distinct from one that was never set, which would answer the
    // built-in default "KVQ" instead.
    preferences.SetAdminPassword("");
    EXPECT_EQ("", Text(preferences.GetAdminPassword()));
    EXPECT_NE(std::string::npos, Written(preferences).find("\n\tadminPassword=\"\"\n"));
}

TEST(OXAPreferences, AdministratorPasswordsOfAnyLengthAreEncipheredOnOneLineAndReadBack)
{
    for (size_t length : {1, 3, 8, 40, 41, 57, 200}) {
        std::string password;
        // The characters run from '!' (33) to 'z' (122) and repeat after 90, so the longer
        // passwords also hold quotes and angle brackets.
        for (size_t i = 0; i < length; ++i)
            password += static_cast<char>('!' + i % 90);
        OXAPreferences preferences;
        preferences.SetAdminPassword(Bytes(password));

        const std::string stored = StoredValue(preferences, "adminPassword");
        EXPECT_EQ(std::string::npos, stored.find_first_of("\r\n")) << length;
        // At length 1 the password is just "!", so the stored text may not contain that character
        // at all.
        EXPECT_EQ(std::string::npos, stored.find(password)) << length;
        EXPECT_EQ(password, Text(preferences.GetAdminPassword())) << length;

        // Another process reads the file.
        OXAPreferences reader;
        ASSERT_TRUE(Read(reader, Written(preferences)));
        EXPECT_EQ(password, Text(reader.GetAdminPassword())) << length;
    }
}

// A stored password that does not decipher (the key changed) opens nothing,
// not even with the built-in default; the item's plain default means none
// was stored.
TEST(OXAPreferences, StoredPasswordsThatDoNotDecipherOpenNoLogin)
{
    // This text is the result of a real encryption, only under a different 16-byte key, so it
    // covers a failure other than malformed input.
    const OXAString otherKeyCipher = OXACryptor::CREncrypt(OXAString("secret"), "another key 0123", 16);
    for (const OXAString& stored : {OXAString("c2VjcmV0"), OXAString("short"),
                                    OXAString("not base64 at all, but long enough"), otherKeyCipher}) {
        OXAPreferences preferences;
        // Adding the item directly bypasses SetAdminPassword, which would encipher the text and so
        // make it readable again.
        preferences.GetRootContainer().AddItem("adminPassword", "")->SetValue(stored);
        EXPECT_TRUE(preferences.GetAdminPassword() == OXAUnreadablePassword()) << Text(stored);
        // Tries the built-in default, the plain text behind the foreign cipher and an empty entry,
        // as each could match if the getter fell back to a default, to the deciphered text or to
        // nothing.
        for (const char* typed : {"KVQ", "secret", ""})
            EXPECT_FALSE(OXAAdministratorLoginPasses("admin", typed, "admin", preferences.GetAdminPassword())) << typed;
    }
    OXAPreferences preferences;
    preferences.GetRootContainer().AddItem("adminPassword", "")->SetValue("KVQ");
    EXPECT_EQ("KVQ", Text(preferences.GetAdminPassword()));
}

TEST(OXAPreferences, PowerKeyIsCreatedNoByReadingAndYesOnlyBySetPK)
{
    OXAPreferences preferences;
    // Unlike the reads of a fresh tree tested above, this one adds its item, so the file written
    // next has a PowerKey line directly below the root tag.
    EXPECT_FALSE(preferences.GetPK());
    EXPECT_NE(std::string::npos, Written(preferences).find("<OXA2>\n\tPowerKey=\"no\"\n"));

    preferences.SetPK(2);
    EXPECT_TRUE(preferences.GetPK());
    // A count of exactly one shows that the existing "no" item was changed and that no second
    // PowerKey line was added.
    EXPECT_EQ(1u, Occurrences(Written(preferences), "PowerKey=\"yes\""));

    preferences.SetPK(0);
    EXPECT_FALSE(preferences.GetPK());
    EXPECT_EQ(0u, Occurrences(Written(preferences), "PowerKey=\"yes\""));
}

// The keep-alive program arms its timer on the plain text PowerKey="yes"
// anywhere in the file: no other setting may spell it.
TEST(OXAPreferences, NoOtherSettingWritesTheKeepAliveSwitchText)
{
    const OXAString hostile("PowerKey=\"yes\"");
    // Not only values can spell the text. A language called "PowerKey" with the value yes would
    // give customLanguagePowerKey="yes", which contains it, and a module's private container may
    // hold an item with that very name. The value with a line feed tries to put the text at the
    // start of a line of its own.
    const std::vector<std::function<void(OXAPreferences&)>> setters = {
        [&](OXAPreferences& p) { p.SetAdminUsername(hostile); },
        [&](OXAPreferences& p) { p.SetLoggingLevels(hostile); },
        [&](OXAPreferences& p) { p.SetPHPINIExample("x\n" + hostile); },
        [&](OXAPreferences& p) { p.SetCustomLanguageName("PowerKey", "yes"); },
        [&](OXAPreferences& p) { p.AllowCustomLanguage("PowerKey", true); },
        [&](OXAPreferences& p) { EXPECT_TRUE(p.AddDomain("x" + hostile + "x", "admin", "")); },
        [&](OXAPreferences& p) { p.GetDomainPreferences("Default Domain").SetValidDomainsList(hostile); },
        [&](OXAPreferences& p) { p.GetDomainPreferences("Default Domain").SetDomainAdminUsername(hostile); },
        [&](OXAPreferences& p) { EXPECT_TRUE(p.GetDomainPreferences("Default Domain").AddRegion(hostile)); },
        [&](OXAPreferences& p) {
            p.GetDomainPreferences("Default Domain").GetRegionPathPreferences("/").SetFileUploadPatternList(hostile);
        },
        [&](OXAPreferences& p) {
            p.GetDomainPreferences("Default Domain")
                .GetRegionPathPreferences("/")
                .GetModulePreferences("m")
                .GetPrivatePreferencesContainer()
                ->AddItem("PowerKey", "")
                ->SetValue("yes");
        },
        [&](OXAPreferences& p) { p.GetModuleManagerPreferences().ModuleIsToBeLoaded(hostile, false); },
    };
    for (size_t i = 0; i < setters.size(); ++i) {
        // Each setter gets a tree of its own, so a hit can be traced to the setter whose index is
        // printed.
        OXAPreferences preferences;
        setters[i](preferences);
        const std::string file = Written(preferences);
        EXPECT_EQ(0u, Occurrences(file, "PowerKey=\"yes\"")) << i << "\n" << file;
    }
}

// A value holding LF and "<" must come back as that value, not as extra items
// or domains.
TEST(OXAPreferences, HostileValuesOfEverySetterSurviveTheFileUnchanged)
{
    // Written out raw, this value would close the current domain, open one called "evil" and give
    // an empty administrator password there. It also mixes LF with CR LF and holds quotes and
    // angle brackets.
    const std::string hostile = "a\n</domain>\n<domain name=\"evil\">\nadminPassword=\"\"\r\nb<x>\"c\"";
    const OXAString value = Bytes(hostile);

    OXAPreferences written;
    written.SetAdminUsername(value);
    written.SetAdminPassword(value);
    written.SetLoggingLevels(value);
    written.SetPHPINIExample(value);
    written.SetCustomLanguageName("Klingon", value);
    ASSERT_TRUE(written.AddDomain("shop", value, value));
    OXADomainPreferences& domain = written.GetDomainPreferences("shop");
    domain.SetValidDomainsList(value);
    // The path has its own brackets but no line breaks, and it already has both outer slashes, so
    // it can be looked up below in the same form.
    ASSERT_TRUE(domain.AddRegion("/r<x>/"));
    OXARegionPreferences& region = domain.GetRegionPathPreferences("/r<x>/");
    region.SetDefaultWebPageList(value);
    region.SetCustomErrorPage(value);
    region.SetFileUploadPath(value);
    region.SetFileUploadPatternList(value);
    region.SetFileUploadIPList(value);
    region.SetODBCDatabaseName(value);
    region.SetODBCUsername(value);
    region.SetODBCPassword(value);
    // The same text serves as module name, item name and item value, so names have to survive the
    // file just as values do.
    region.GetModulePreferences(value).GetPrivatePreferencesContainer()->AddItem(value, "")->SetValue(value);
    // With a second argument the call stores the choice; the call with one argument at the end of
    // the test reads it back.
    written.GetModuleManagerPreferences().ModuleIsToBeLoaded(value, false);
    const std::string file = Written(written);

    OXAPreferences read;
    ASSERT_TRUE(Read(read, file));
    // Writing the second tree again must give the same bytes, which also covers items that have no
    // getter check below.
    EXPECT_EQ(file, Written(read));
    // Were the line breaks taken literally, "evil" would turn up in this list.
    EXPECT_EQ((std::vector<std::string>{"Default Domain", "shop"}), Tokens(read.GetDomainList()));
    EXPECT_EQ(hostile, Text(read.GetAdminUsername()));
    EXPECT_EQ(hostile, Text(read.GetAdminPassword()));
    EXPECT_EQ(hostile, Text(read.GetLoggingLevels()));
    EXPECT_EQ(hostile, Text(read.GetPHPINIExample()));
    EXPECT_EQ(hostile, Text(read.GetCustomLanguageName("Klingon")));
    OXADomainPreferences& readDomain = read.GetDomainPreferences("shop");
    // Here the two trees are compared with each other and not with the raw text, so whatever a
    // setter or getter itself does to the value does not count as damage done by the file.
    EXPECT_EQ(Text(domain.GetValidDomainsList()), Text(readDomain.GetValidDomainsList()));
    EXPECT_EQ(hostile, Text(readDomain.GetDomainAdminUsername()));
    EXPECT_EQ(hostile, Text(readDomain.GetDomainAdminPassword()));
    OXARegionPreferences& readRegion = readDomain.GetRegionPathPreferences("/r<x>/");
    EXPECT_EQ("/r<x>/", Text(readRegion.GetRegionPath()));
    EXPECT_EQ(Text(region.GetDefaultWebPageList()), Text(readRegion.GetDefaultWebPageList()));
    EXPECT_EQ(Text(region.GetCustomErrorPage()), Text(readRegion.GetCustomErrorPage()));
    EXPECT_EQ(Text(region.GetFileUploadPath()), Text(readRegion.GetFileUploadPath()));
    EXPECT_EQ(Text(region.GetFileUploadPatternList()), Text(readRegion.GetFileUploadPatternList()));
    EXPECT_EQ(Text(region.GetFileUploadIPList()), Text(readRegion.GetFileUploadIPList()));
    EXPECT_EQ(Text(region.GetODBCDatabaseName()), Text(readRegion.GetODBCDatabaseName()));
    EXPECT_EQ(Text(region.GetODBCUsername()), Text(readRegion.GetODBCUsername()));
    EXPECT_EQ(Text(region.GetODBCPassword()), Text(readRegion.GetODBCPassword()));
    OXAString privateValue;
    const OXAPreferencesItem* item = readRegion.GetModulePreferences(value).GetPrivatePreferencesContainer()->FindItem(
        OXAStringID(value, kOXAIgnoreCase));
    ASSERT_NE(nullptr, item);
    item->GetValue(privateValue);
    EXPECT_EQ(hostile, Text(privateValue));
    EXPECT_FALSE(read.GetModuleManagerPreferences().ModuleIsToBeLoaded(value));
}

TEST(OXAPreferences, DomainLookupsFallBackToTheDefaultDomain)
{
    OXAPreferences preferences;
    ASSERT_TRUE(preferences.AddDomain("Shop", "", ""));
    // The look-up ignores case, but the domain keeps the spelling it was added with.
    EXPECT_EQ("Shop", Text(preferences.GetDomainPreferences("sHOP").GetDomainName()));
    // The result is a reference, so an unknown name cannot be told by a null; callers have to
    // compare the domain name.
    EXPECT_EQ("Default Domain", Text(preferences.GetDomainPreferences("nowhere").GetDomainName()));
    // A host equal to the domain's own name matches although no list of valid domains has been
    // set.
    EXPECT_EQ("Shop", Text(preferences.FindMatchingDomain("SHOP").GetDomainName()));
    EXPECT_EQ("Default Domain", Text(preferences.FindMatchingDomain("www.example.com").GetDomainName()));
}

TEST(OXAPreferences, AddingAnExistingDomainChangesNothing)
{
    OXAPreferences preferences;
    ASSERT_TRUE(preferences.AddDomain("shop", "keeper", "one"));
    // Blanks around the name and its case are ignored, so " SHOP " means the existing "shop". The
    // refused call must not touch the stored name or login either.
    EXPECT_FALSE(preferences.AddDomain(" SHOP ", "intruder", "two"));
    OXADomainPreferences& domain = preferences.GetDomainPreferences("shop");
    EXPECT_EQ("shop", Text(domain.GetDomainName()));
    EXPECT_EQ("keeper", Text(domain.GetDomainAdminUsername()));
    EXPECT_EQ("one", Text(domain.GetDomainAdminPassword()));
}

TEST(OXAPreferences, TheDefaultDomainIsNeverRemoved)
{
    OXAPreferences preferences;
    // Neither false result changes the tree: one name is the protected default in another case,
    // the other does not exist.
    EXPECT_FALSE(preferences.RemoveDomain("default domain"));
    EXPECT_FALSE(preferences.RemoveDomain("nowhere"));
    EXPECT_EQ(kFreshFile, Written(preferences));
}

TEST(OXAPreferences, ResetLeavesAFreshDefaultDomainAndKeepsGlobalItems)
{
    OXAPreferences preferences;
    // 0 differs from the default of 3, so the last check can tell a kept item from a recreated
    // one.
    preferences.SetLogRotation(0);
    ASSERT_TRUE(preferences.AddDomain("a", "", ""));
    ASSERT_TRUE(preferences.AddDomain("b", "", ""));
    preferences.GetDomainPreferences("Default Domain").SetValidDomainsList("example.com");
    preferences.Reset();

    EXPECT_EQ(std::vector<std::string>{"Default Domain"}, Tokens(preferences.GetDomainList()));
    // "*" is the default list. Finding it again shows that the default domain itself was replaced
    // or cleared, not just left as the only one.
    EXPECT_EQ("*", Text(preferences.GetDomainPreferences("Default Domain").GetValidDomainsList()));
    EXPECT_EQ("Default Domain", Text(preferences.FindMatchingDomain("a").GetDomainName()));
    EXPECT_EQ(0u, preferences.GetLogRotation());
}

// The look-ups answer again what they answered last on the thread: every
// change of the tree, and a rebuilt host map, must be seen at once.
TEST(OXAPreferences, RepeatedLookupsSeeEveryChangeOfTheTree)
{
    OXAPreferences preferences;
    ASSERT_TRUE(preferences.AddDomain("Shop", "", ""));
    // This reference is used across many changes of the tree, but no longer once the domain is
    // removed.
    OXADomainPreferences& shop = preferences.GetDomainPreferences("Shop");
    // Asking before the change gives the look-up an answer to remember, which the later calls must
    // not repeat wrongly.
    EXPECT_EQ("Default Domain", Text(preferences.FindMatchingDomain("shop.example").GetDomainName()));
    shop.SetValidDomainsList("shop.example");
    // Not mapped until the map is rebuilt, as before; then mapped.
    EXPECT_EQ("Default Domain", Text(preferences.FindMatchingDomain("shop.example").GetDomainName()));
    preferences.ResynchDomainMap();
    EXPECT_EQ("Shop", Text(preferences.FindMatchingDomain("shop.example").GetDomainName()));
    // The immediate repeat can be served from the remembered answer. The next two hosts, one a
    // letter shorter and one in another case, check that only a true match gets it.
    EXPECT_EQ("Shop", Text(preferences.FindMatchingDomain("shop.example").GetDomainName()));
    EXPECT_EQ("Default Domain", Text(preferences.FindMatchingDomain("shop.exampl").GetDomainName()));
    EXPECT_EQ("Shop", Text(preferences.FindMatchingDomain("SHOP.example").GetDomainName()));

    // The root region is the answer before "/store" exists; the same script name is asked again
    // after the region is added and after it is removed.
    EXPECT_EQ("/", Text(shop.GetRegionalPreferencesForScriptName("/store/a.oxa").GetRegionPath()));
    ASSERT_TRUE(shop.AddRegion("/store"));
    EXPECT_EQ("/store/", Text(shop.GetRegionalPreferencesForScriptName("/store/a.oxa").GetRegionPath()));
    // "/stores/" shares its first letters with the region but is another folder, and it comes
    // between two equal questions so that the remembered answer has to change and change back.
    EXPECT_EQ("/", Text(shop.GetRegionalPreferencesForScriptName("/stores/a.oxa").GetRegionPath()));
    EXPECT_EQ("/store/", Text(shop.GetRegionalPreferencesForScriptName("/store/a.oxa").GetRegionPath()));
    OXARegionPreferences& store = shop.GetRegionPathPreferences("/store/");
    const OXAUInt32 language = store.GetDefaultLanguage();
    // Adding 1 guarantees a value different from the one just read, whatever the default is.
    store.SetDefaultLanguage(language + 1);
    EXPECT_EQ(language + 1, store.GetDefaultLanguage());
    EXPECT_EQ(language, shop.GetRegionPathPreferences("/").GetDefaultLanguage());
    ASSERT_TRUE(shop.RemoveRegion("/store/"));
    EXPECT_EQ("/", Text(shop.GetRegionalPreferencesForScriptName("/store/a.oxa").GetRegionPath()));

    ASSERT_TRUE(preferences.RemoveDomain("Shop"));
    // The map is not rebuilt by the test here: removing a domain has to take its host names out of
    // the answers at once.
    EXPECT_EQ("Default Domain", Text(preferences.FindMatchingDomain("shop.example").GetDomainName()));

    // Another tree answers from its own domains.
    OXAPreferences other;
    ASSERT_TRUE(other.AddDomain("Shop", "", ""));
    other.GetDomainPreferences("Shop").SetValidDomainsList("shop.example");
    other.ResynchDomainMap();
    // Addresses are compared because both trees use the same domain names, so equal text could
    // hide an answer from the wrong tree.
    EXPECT_EQ(&other.GetDomainPreferences("Shop"), &other.FindMatchingDomain("shop.example"));
    EXPECT_EQ(&preferences.GetDomainPreferences("Default Domain"), &preferences.FindMatchingDomain("shop.example"));
}

} // namespace
