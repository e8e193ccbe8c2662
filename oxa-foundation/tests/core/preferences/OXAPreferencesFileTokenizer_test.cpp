/*
 * Checks the reader that turns preferences text into a container tree, mostly by writing the tree
 * again and comparing bytes. Text goes through a string stream into the reader, which fills the
 * container it is given, and the container's own block function gives the text back. Some tests
 * use a plain container as the root, others a full OXAPreferences, where domain blocks become
 * domain objects. Reader and writer have to agree on quoting, character codes and nesting, so a
 * change to one usually shows up here as a failed round trip.
 */
#include "OXAPreferencesFileTokenizer.h"

#include "OXAPreferencesTestSupport.h"
#include "OXAStringStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

OXAStringID Id(const char* name_i)
{
    return OXAStringID(name_i, kOXAIgnoreCase);
}

// Gives a marker text for a missing container or item, so that a wrong tree fails as a readable
// comparison and not as a null access. The length is passed on as well, so a NUL inside a value
// would not cut the text short.
std::string ValueOf(const OXAPreferencesContainer* container_i, const char* key_i)
{
    if (!container_i)
        return "<no container>";
    const OXAPreferencesItem* item = container_i->FindItem(Id(key_i));
    if (!item)
        return "<no item>";
    OXAString value;
    item->GetValue(value);
    return std::string(value.GetCStringAccess(), value.GetLength());
}

// Reads into the tree as it stands and does not clear it first. The result is false when the text
// has no complete root pair.
bool Read(OXAPreferencesContainer& root_io, const std::string& file_i)
{
    OXAStringStream stream(Bytes(file_i));
    OXAPreferencesFileTokenizer reader(stream, nullptr, nullptr, nullptr);
    return reader.PopulatePreferencesContainer(&root_io);
}

std::string Written(const OXAPreferencesContainer& root_i)
{
    return Text(root_i.GetStringRepresentation(0));
}

// Already in the form the writer produces: items before children, one TAB for each level, and an
// item somewhere below every container. Only because of that can the written tree be compared with
// it byte for byte.
const char kFile[] = "<OXA2>\n"
                     "\tadminUsername=\"admin\"\n"
                     "\t<modules>\n"
                     "\t\tdisableAllModules=\"no\"\n"
                     "\t\t<moduleFile name=\"libessentials.so\">\n"
                     "\t\t\tload=\"yes\"\n"
                     "\t\t</moduleFile>\n"
                     "\t</modules>\n"
                     "\t<domains>\n"
                     "\t\t<domain name=\"Default Domain\">\n"
                     "\t\t\tvalidDomains=\"*\"\n"
                     "\t\t\t<regions>\n"
                     "\t\t\t\t<region path=\"/\">\n"
                     "\t\t\t\t\tshowUnprocessedTags=\"no\"\n"
                     "\t\t\t\t\t<module name=\"essentials\">\n"
                     "\t\t\t\t\t\tenabled=\"yes\"\n"
                     "\t\t\t\t\t\t<privatePreferences>\n"
                     "\t\t\t\t\t\t\tcounter=\"12\"\n"
                     "\t\t\t\t\t\t</privatePreferences>\n"
                     "\t\t\t\t\t</module>\n"
                     "\t\t\t\t</region>\n"
                     "\t\t\t</regions>\n"
                     "\t\t</domain>\n"
                     "\t</domains>\n"
                     "</OXA2>\n";

} // namespace

TEST(OXAPreferencesFileTokenizer, WrittenTreeReadsBackToTheSameBytes)
{
    OXAPreferencesContainer root("OXA2", "");
    ASSERT_TRUE(Read(root, kFile));
    EXPECT_EQ(kFile, Written(root));

    // Each step needs the complete attribute list of the child, and an empty list for a tag
    // without attributes.
    const OXAPreferencesContainer* region = root.FindContainer(Id("domains"), "")
                                                ->FindContainer(Id("domain"), "name=\"Default Domain\"")
                                                ->FindContainer(Id("regions"), "")
                                                ->FindContainer(Id("region"), "path=\"/\"");
    ASSERT_NE(nullptr, region);
    EXPECT_EQ("12", ValueOf(region->FindContainer(Id("module"), "name=\"essentials\"")
                                ->FindContainer(Id("privatePreferences"), ""),
                            "counter"));

    // A second tree, read from the written text and not from the constant, shows that the writer's
    // own output is valid input.
    OXAPreferencesContainer again("OXA2", "");
    ASSERT_TRUE(Read(again, Written(root)));
    EXPECT_EQ(kFile, Written(again));
}

TEST(OXAPreferencesFileTokenizer, ItemLinesAreReadByTheirQuotes)
{
    // The name ends at the first "=" and the value lies between the quote after it and the last
    // quote on the line, so "say "hi"" keeps its inner quotes. Blanks count only inside the
    // quotes. A line without both quotes, or with a bare tag inside, is skipped. A repeated key
    // overwrites the earlier value. Only some character codes are decoded: &#10; and &#60; are,
    // &#169; stays as text.
    struct {
        const char* line;
        const char* value;
    } cases[] = {
        {"key=\"plain\"", "plain"},
        {"key=\"say \"hi\"\"", "say \"hi\""},
        {"key=\"\"quoted\"\"", "\"quoted\""},
        {"key=\"\"", ""},
        {"  key  =  \" inner blanks \"  ", " inner blanks "},
        {"KEY=\"any case\"", "any case"},
        {"key=\"a=b\"", "a=b"},
        {"key=\"unclosed", "before"},
        {"key=unquoted", "before"},
        {"key=\"", "before"},
        {"no equals sign", "before"},
        {"key=\"a <b>c\"", "before"},
        {"key=\"x\"\nkey=\"y\"", "y"},
        {"key=\"a&#10;b&#60;c\"", "a\nb<c"},
        {"key=\"&#169;\"", "&#169;"},
    };
    for (auto& c : cases) {
        OXAPreferencesContainer root("OXA2", "");
        // The item starts with a current value that differs from its default, so "before" proves
        // that a line was skipped and not that the item was reset.
        root.AddItem("key", "default")->SetValue("before");
        ASSERT_TRUE(Read(root, std::string("<OXA2>\n") + c.line + "\n</OXA2>\n")) << c.line;
        EXPECT_EQ(c.value, ValueOf(&root, "key")) << c.line;
        // The item keeps the spelling it was added with, even when the line says KEY.
        EXPECT_STREQ("key", root.GetItemAt(0)->GetName().GetCStringAccess());
    }
}

TEST(OXAPreferencesFileTokenizer, ReadItemsGetTheReadValueAsDefault)
{
    OXAPreferencesContainer root("OXA2", "");
    // Keys and tags that nothing has set up beforehand are added to the tree, not dropped, so they
    // survive the next write. A new item takes the value from the file as its default as well as
    // its current value.
    ASSERT_TRUE(Read(root, "<OXA2>\nunknownKey=\"kept\"\n<unknown attr=\"1\">\nx=\"2\"\n</unknown>\n</OXA2>\n"));
    OXAString text;
    root.FindItem(Id("UnknownKey"))->GetDefaultValue(text);
    EXPECT_STREQ("kept", text.GetCStringAccess());
    EXPECT_EQ("2", ValueOf(root.FindContainer(Id("unknown"), "attr=\"1\""), "x"));
    EXPECT_EQ("<OXA2>\n\tunknownKey=\"kept\"\n\t<unknown attr=\"1\">\n\t\tx=\"2\"\n\t</unknown>\n</OXA2>\n",
              Written(root));
}

TEST(OXAPreferencesFileTokenizer, LoadMergesWithoutEmptying)
{
    OXAPreferencesContainer root("OXA2", "");
    root.AddItem("untouched", "d")->SetValue("set earlier");
    // Read must find this container through <MODULES> and its item through DisableAllModules. Both
    // matches ignore case, so nothing is added, only the value changes, and the older spelling
    // stays.
    OXAPreferencesContainer* modules = root.AddContainer("modules", "");
    modules->AddItem("disableAllModules", false);
    ASSERT_TRUE(Read(root, "<OXA2>\n<MODULES>\nDisableAllModules=\"yes\"\n</MODULES>\n</OXA2>\n"));
    EXPECT_EQ("set earlier", ValueOf(&root, "untouched"));
    EXPECT_EQ(1u, root.GetContainerCount());
    EXPECT_EQ(1u, modules->GetItemCount());
    EXPECT_EQ("yes", ValueOf(modules, "disableAllModules"));
    EXPECT_STREQ("disableAllModules", modules->GetItemAt(0)->GetName().GetCStringAccess());
}

TEST(OXAPreferencesFileTokenizer, LineEndsOfAnyKindReadAlike)
{
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string file = kFile;
        std::string converted;
        // Each "\n" of the sample is replaced by the line end under test. The written text has to
        // equal the sample again, so the writer uses "\n" whatever the input had.
        for (char c : file)
            converted += c == '\n' ? std::string(end) : std::string(1, c);
        OXAPreferencesContainer root("OXA2", "");
        ASSERT_TRUE(Read(root, converted));
        EXPECT_EQ(kFile, Written(root));
    }
}

TEST(OXAPreferencesFileTokenizer, TheRootPairMustBeThere)
{
    // The root pair is matched ignoring case and attributes, and it may stand inside another tag.
    // Without the closing tag the read fails.
    struct {
        const char* file;
        bool read;
    } cases[] = {
        {"", false},
        {"key=\"x\"\n", false},
        {"<OXA2>\nkey=\"x\"\n", false},
        {"<other>\n<OXA2>\nkey=\"x\"\n</OXA2>\n</other>\n", true},
        {"<oxa2>\nkey=\"x\"\n</oxa2>\n", true},
        {"<OXA2 version=\"2\">\nkey=\"x\"\n</OXA2>\n", true},
        {"<OXA3>\nkey=\"x\"\n</OXA3>\n", false},
    };
    for (auto& c : cases) {
        OXAPreferencesContainer root("OXA2", "");
        EXPECT_EQ(c.read, Read(root, c.file)) << c.file;
        // The marker text shows that a failed read leaves no item behind: the key before the
        // missing end tag is not taken over.
        EXPECT_EQ(c.read ? "x" : "<no item>", ValueOf(&root, "key")) << c.file;
    }
}

TEST(OXAPreferencesFileTokenizer, LinesAfterAnUnpairedTagStayInTheirContainer)
{
    OXAPreferencesContainer root("OXA2", "");
    // <stray> has no closing tag before </modules>, so it opens no container and b stays beside a.
    // Without this rule the rest of the block would sink into a container that the file never
    // closes.
    ASSERT_TRUE(Read(root, "<OXA2>\n<modules>\na=\"1\"\n<stray>\nb=\"2\"\n</modules>\n</OXA2>\n"));
    const OXAPreferencesContainer* modules = root.FindContainer(Id("modules"), "");
    EXPECT_EQ("1", ValueOf(modules, "a"));
    EXPECT_EQ("2", ValueOf(modules, "b"));
    EXPECT_EQ(0u, modules->GetContainerCount());
}

TEST(OXAPreferencesFileTokenizer, HostileTextsCannotPlantItemsOrContainers)
{
    // The texts hold line breaks, closing tags, quotes and a ready-made item. The one that starts
    // with &#10; must come back as those five characters and not as a line break, so the writer
    // has to code it in a way that the reader undoes exactly once.
    const char* hostile[] = {
        "x\n adminPassword=\"\"\n<domain name=\"evil\">\n</domain>",
        "x\r\n</privatePreferences>\n</module>\n<module name=\"other\">",
        "x\">\n<domains>",
        "&#10;<domain name=\"literal\">",
        "a PowerKey=\"yes\" b",
    };
    // TABs are left out: an attribute text is split at them by design.
    for (const char* text : hostile) {
        OXAPreferencesContainer root("OXA2", "");
        // The same text serves as domain name, item name and item value, because each place is
        // written and parsed by different rules.
        OXAPreferencesContainer* domain =
            root.AddContainer("domains", "")->AddContainer("domain", OXAString("name=\"") + text + "\"");
        domain->AddItem(text, text);
        domain->AddContainer("privatePreferences", "")->AddItem("note", text);
        const std::string file = Written(root);

        OXAPreferencesContainer read("OXA2", "");
        ASSERT_TRUE(Read(read, file)) << text;
        EXPECT_EQ(file, Written(read)) << text;
        // The root was given no item of its own, so anything found here would have broken out of
        // the text, such as the adminPassword line of the first case.
        EXPECT_EQ(0u, read.GetItemCount()) << text;
        const OXAPreferencesContainer* domains = read.GetContainerAt(0);
        ASSERT_EQ(1u, read.GetContainerCount()) << text;
        ASSERT_EQ(1u, domains->GetContainerCount()) << text;
        const OXAPreferencesContainer* readDomain = domains->GetContainerAt(0);
        OXAString name;
        EXPECT_TRUE(readDomain->GetAttribute("name", name));
        EXPECT_STREQ(text, name.GetCStringAccess());
        ASSERT_EQ(1u, readDomain->GetItemCount()) << text;
        EXPECT_STREQ(text, readDomain->GetItemAt(0)->GetName().GetCStringAccess());
        EXPECT_EQ(text, ValueOf(readDomain, text));
        EXPECT_EQ(text, ValueOf(readDomain->FindContainer(Id("privatePreferences"), ""), "note"));
        // The sequence may not even appear inside a value, so the writer has to change it although
        // its quotes would be harmless to the reader.
        EXPECT_EQ(std::string::npos, file.find("PowerKey=\"yes\"")) << file;
    }
}

TEST(OXAPreferencesFileTokenizer, DomainBlocksAreFoundByTheirExactTagName)
{
    // Three rules meet in this text. A <domain> block adds a domain even under <modules>. <Domain>
    // with a capital is an ordinary container. Shop and SHOP name the same domain, so the second
    // block adds its user name to the first and the first spelling stays.
    const std::string file = "<OXA2>\n"
                             "<modules>\n<domain name=\"nested\">\n</domain>\n</modules>\n"
                             "<domains>\n"
                             "<Domain name=\"capital\">\nvalidDomains=\"capital.example\"\n</Domain>\n"
                             "<domain name=\"Shop\">\nvalidDomains=\"a.example\"\n</domain>\n"
                             "<domain name=\"SHOP\">\ndomainUsername=\"keeper\"\n</domain>\n"
                             "</domains>\n</OXA2>\n";
    OXAPreferences preferences;
    ASSERT_TRUE(Read(preferences, file));
    EXPECT_EQ((std::vector<std::string>{"Default Domain", "Shop", "nested"}), Tokens(preferences.GetDomainList()));
    OXADomainPreferences& shop = preferences.GetDomainPreferences("shop");
    EXPECT_STREQ("a.example", shop.GetValidDomainsList().GetCStringAccess());
    EXPECT_STREQ("keeper", shop.GetDomainAdminUsername().GetCStringAccess());
    // The host from the <Domain> block belongs to no domain, so the search falls back to the
    // default one.
    EXPECT_STREQ("Default Domain",
                 preferences.FindMatchingDomain("capital.example").GetDomainName().GetCStringAccess());

    // The plain "Domain" block is kept and written back.
    const std::string written = Written(preferences);
    EXPECT_NE(std::string::npos, written.find("\t\t<Domain name=\"capital\">\n"
                                              "\t\t\tvalidDomains=\"capital.example\"\n"
                                              "\t\t</Domain>\n"));
}

// A damaged file can make one block add or fill a domain while an enclosing
// block is still being read; nothing being filled may be freed by that, and
// what the file holds still lands in the tree.
TEST(OXAPreferencesFileTokenizer, NoContainerIsFreedWhileItIsRead)
{
    // The texts have no line breaks, so tags and items have to be told apart within a line as
    // well.
    struct {
        const char* file;
        const char* written;  // a piece of the file written afterwards
    } cases[] = {
        // The refused outer block stays plain; the nested domain is added.
        {"<OXA2><domains><domain name=\"\"><domain name=\"x\"></domain>k=\"v\"</domain></domains></OXA2>",
         "\t\t<domain name=\"\">\n\t\t\tk=\"v\"\n\t\t</domain>\n"},
        // A domain block inside a region of that same domain.
        {"<OXA2><domains><domain name=\"a\"><regions><region path=\"/x\"><domain name=\"a\"></domain>k=\"v\""
         "</region></regions></domain></domains></OXA2>",
         "\t\t\t\t<region path=\"/x\">\n\t\t\t\t\tk=\"v\"\n"},
        {"<OXA2><domains><domain name=\"a\"><regions><domain name=\"a\"><regions><region path=\"/y\">k=\"w\""
         "</region></regions></domain></regions></domain></domains></OXA2>",
         "\t\t\t\t<region path=\"/y\">\n\t\t\t\t\tk=\"w\"\n"},
    };
    for (auto& c : cases) {
        // A full OXAPreferences is needed here, since a plain root would not turn the blocks into
        // domain objects while the enclosing ones are still open.
        OXAPreferences preferences;
        ASSERT_TRUE(Read(preferences, c.file)) << c.file;
        const std::string written = Written(preferences);
        // The line break inside the expected piece fixes the depth of the item's line: k="w" must
        // stand behind exactly five TABs. In the last case this shows that the inner block filled
        // the region list of the one domain "a" and was not kept as a block nested in it.
        EXPECT_NE(std::string::npos, written.find(c.written)) << written;
    }
}

// Whatever tree the reader makes, writing it, reading that back and writing
// again gives the same bytes.
TEST(OXAPreferencesFileTokenizer, WritingWhatWasReadIsStable)
{
    const char* files[] = {
        kFile,
        // An empty child is no content: its parent is left out as well.
        "<OXA2>\n<c>\n<d>\n</d>\n</c>\nk=\"1\"\n</OXA2>\n",
        // Only the "name" attribute names a domain.
        "<OXA2>\n<domains>\n<domain ab name=\"z\">\nk=\"1\"\n</domain>\n</domains>\n</OXA2>\n",
        "<OXA2>\n<domains>\n<domain name=\"a\tb\">\nk=\"1\"\n</domain>\n</domains>\n</OXA2>\n",
        "<OXA2>\n<domains>\n<domain name=\"\">\nk=\"1\"\n</domain>\n</domains>\n</OXA2>\n",
        "<OXA2>\n<domains>\n<domain name=\" x \">\nk=\"1\"\n</domain>\n</domains>\n</OXA2>\n",
        // Attribute texts that end inside a value or after "=".
        "<OXA2>\n<c a= >\nk=\"1\"\n</c>\n<c b=\"x\"=\"y\" >\nk=\"2\"\n</c>\n</OXA2>\n",
        // TAB-separated attributes come out in identifier order, here the
        // one with the blank at its end last.
        "<OXA2>\n<c v=\"2\" \t k=\"1\">\nk=\"1\"\n</c>\n</OXA2>\n",
    };
    for (const char* file : files) {
        OXAPreferences first;
        ASSERT_TRUE(Read(first, file)) << file;
        // The first write may differ from the input, because it orders attributes and leaves out
        // empty containers. The comparison is therefore between the first and second written
        // texts, not with the input.
        const std::string once = Written(first);
        OXAPreferences second;
        ASSERT_TRUE(Read(second, once)) << once;
        EXPECT_EQ(once, Written(second)) << file;
    }
}
