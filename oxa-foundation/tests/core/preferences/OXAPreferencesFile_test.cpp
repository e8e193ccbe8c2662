/*
 * Checks saving and loading preferences with real files in a folder made for each test. A save has
 * to replace the file as a whole or leave the old one alone, with no temporary file left over. A
 * load first compares the file's checksum with the one stored in the tree and reads only when they
 * differ; it then removes the loaded domains except the default one, fills the tree from the file
 * and rebuilds the host map. The tests observe this through the bytes on disk, the folder listing,
 * and the values and object addresses in the tree.
 */
#include "OXAPreferencesFile.h"

#include "OXAModuleRegionPreferences.h"
#include "OXAPreferencesTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// GoogleTest makes a new fixture object for each test, so no test sees the files of another one,
// and fixed file names can be used again.
class OXAPreferencesFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/oxa-preferences-file-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        myFolder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(myFolder); }

    std::string PathOf(const char* name_i) const { return myFolder + "/" + name_i; }
    OXAFileSpecification FileOf(const char* name_i) const { return OXAFileSpecification(PathOf(name_i).c_str()); }

    // Binary mode keeps the bytes unchanged. A missing file gives an empty string, the same as an
    // empty one.
    std::string ReadFile(const char* name_i) const
    {
        std::ifstream stream(PathOf(name_i), std::ios::binary);
        std::ostringstream contents;
        contents << stream.rdbuf();
        return contents.str();
    }
    void WriteFile(const char* name_i, const std::string& contents_i) const
    {
        // The stream is a temporary that closes at the end of this statement, so the contents have
        // been handed to the system before the caller loads the file. An existing file is cut to
        // length first.
        std::ofstream(PathOf(name_i), std::ios::binary) << contents_i;
    }
    // Every name in the folder, sorted.
    std::string Listing() const
    {
        // Each name is followed by a blank, so a folder with one file gives "OXA-Preferences "
        // with the blank at its end.
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(myFolder))
            names += entry.path().filename().string() + " ";
        return names;
    }

    std::string myFolder;
};

} // namespace

TEST(OXAPreferencesFileChecksum, SumsBytesAndClearsBitSixteen)
{
    // Bytes count as unsigned values, so "abc" gives 0x61 + 0x62 + 0x63 = 0x126. A sum of 0xFF is
    // a special case: it comes out as 0xF9, with the bits of 6 flipped.
    struct {
        std::string bytes;
        OXAUInt64 sum;
    } cases[] = {
        {"", 0},
        {"a", 0x61},
        {"abc", 0x126},
        {std::string(1, '\xff'), 0xFF ^ 6},
        // 300 bytes of 0xFF sum to 0x12AD4: bit 16 is taken off.
        {std::string(300, '\xff'), 0x2AD4},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.sum, OXAPreferencesFile::GetChecksum(OXAString(c.bytes.data(), c.bytes.size()))) << c.bytes.size();
    // The start value of a tree must differ from these sums. If a file summed to it, a new tree
    // would take that file for one it had already read and skip it.
    for (auto& c : cases)
        EXPECT_NE(OXAPreferences::kInitialFileChecksum, c.sum);
}

TEST_F(OXAPreferencesFileTest, ChecksumOfAFileIsThatOfItsBytes)
{
    WriteFile("f", "abc");
    EXPECT_EQ(0x126u, OXAPreferencesFile::GetChecksum(FileOf("f")));
    // A missing file gives 0, just as an empty one does, so the checksum alone cannot tell the two
    // apart.
    EXPECT_EQ(0u, OXAPreferencesFile::GetChecksum(FileOf("missing")));
}

TEST_F(OXAPreferencesFileTest, FreshTreeWritesTheDefaultFileAndReadsItBack)
{
    OXAPreferences fresh;
    ASSERT_TRUE(OXAPreferencesFile::Save(fresh, FileOf("OXA-Preferences")));
    EXPECT_EQ(kFreshFile, ReadFile("OXA-Preferences"));
    EXPECT_EQ("OXA-Preferences ", Listing()) << "no temporary file is left";

    // Loading and saving the defaults must not add, drop or reorder anything, so the second file
    // is compared with the same text as the first.
    OXAPreferences reread;
    ASSERT_TRUE(OXAPreferencesFile::Load(reread, FileOf("OXA-Preferences")));
    ASSERT_TRUE(OXAPreferencesFile::Save(reread, FileOf("again")));
    EXPECT_EQ(kFreshFile, ReadFile("again"));
}

TEST_F(OXAPreferencesFileTest, SaveReplacesALongerFileWhole)
{
    // If the new text were written over the old one without cutting it, the rest of the 5000
    // characters would still stand at the end.
    WriteFile("OXA-Preferences", std::string(5000, 'x'));
    OXAPreferences fresh;
    ASSERT_TRUE(OXAPreferencesFile::Save(fresh, FileOf("OXA-Preferences")));
    EXPECT_EQ(kFreshFile, ReadFile("OXA-Preferences"));
}

TEST_F(OXAPreferencesFileTest, FailedWriteKeepsTheOldFile)
{
    const std::string old = std::string("<OXA2>\n\tkept=\"yes\"\n</OXA2>\n");
    WriteFile("OXA-Preferences", old);
    OXAPreferences large;
    // The 20000 characters push the written tree well past the limit of 4096 bytes set below,
    // while the old file is far smaller than it.
    large.SetPHPINIExample(std::string(20000, 'p').c_str());

    // Files may grow to 4 KB only: the write of the new contents fails.
    struct rlimit saved = {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    // Exceeding the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error instead, and that is the path under test.
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    limited.rlim_cur = 4096;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
    const bool saved_ok = OXAPreferencesFile::Save(large, FileOf("OXA-Preferences"));
    // The limit and the handler apply to the whole process, so both are restored before any check
    // can leave the test and affect the tests after it.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(old, ReadFile("OXA-Preferences"));
    // The failed save also has to clean up whatever it had begun to write beside the target.
    EXPECT_EQ("OXA-Preferences ", Listing());
}

TEST_F(OXAPreferencesFileTest, ConcurrentSavesLeaveOneWholeTree)
{
    const int kWriters = 4;
    std::string expected[kWriters];
    pid_t children[kWriters];
    for (int writer = 0; writer < kWriters; ++writer) {
        OXAPreferences preferences;
        // Each writer has its own letter and length, from 3000 to 6000 characters, so a file mixed
        // from two saves matches none of the expected texts.
        preferences.SetPHPINIExample(std::string(3000 + writer * 1000, static_cast<char>('a' + writer)).c_str());
        // Taken before the fork, because the parent needs the text and memory changed in the child
        // would not reach it.
        expected[writer] = Written(preferences);
        children[writer] = fork();
        ASSERT_GE(children[writer], 0);
        if (children[writer] == 0) {
            bool all = true;
            // Save stands on the left of the && so that it runs in every round. The other way
            // round, the first failure would end the competition between the processes early.
            for (int round = 0; round < 30; ++round)
                all = OXAPreferencesFile::Save(preferences, FileOf("OXA-Preferences")) && all;
            // _exit leaves without running the fixture's clean-up or flushing copied output
            // buffers. A normal return would delete the folder while the other writers still use
            // it.
            _exit(all ? 0 : 1);
        }
    }
    // The file is examined only after all the writers have finished; until then a temporary file
    // of a running save could rightly be in the folder.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string contents = ReadFile("OXA-Preferences");
    int matches = 0;
    for (const std::string& tree : expected)
        matches += contents == tree;
    // Exactly one match means that the last save to finish is there in full. Which writer that was
    // is left open.
    EXPECT_EQ(1, matches);
    EXPECT_EQ("OXA-Preferences ", Listing());
}

TEST_F(OXAPreferencesFileTest, FirstStartWithoutFilesKeepsTheDefaults)
{
    OXAPreferences preferences;
    // The failed load still stores the checksum 0 of the missing file. The missing backup then
    // sums to 0 as well, so the second call finds nothing changed and returns true without
    // reading.
    EXPECT_FALSE(OXAPreferencesFile::Load(preferences, FileOf("OXA-Preferences")));
    EXPECT_EQ(0u, preferences.GetFileChecksum());
    EXPECT_TRUE(OXAPreferencesFile::Load(preferences, FileOf("OXA-Preferences-Backup")))
        << "the twin sums as 0 too: nothing to read";
    EXPECT_EQ((std::vector<std::string>{"Default Domain"}), Tokens(preferences.GetDomainList()));
}

TEST_F(OXAPreferencesFileTest, UnchangedFileIsNotParsedAgain)
{
    WriteFile("OXA-Preferences", "<OXA2>\n\tadminUsername=\"first\"\n</OXA2>\n");
    OXAPreferences preferences;
    ASSERT_TRUE(OXAPreferencesFile::Load(preferences, FileOf("OXA-Preferences")));
    EXPECT_STREQ("first", preferences.GetAdminUsername().GetCStringAccess());
    EXPECT_EQ(OXAPreferencesFile::GetChecksum(FileOf("OXA-Preferences")), preferences.GetFileChecksum());

    // This value exists only in memory and acts as a marker: parsing the unchanged file again
    // would bring "first" back.
    preferences.SetAdminUsername("changed in memory");
    ASSERT_TRUE(OXAPreferencesFile::Load(preferences, FileOf("OXA-Preferences")));
    EXPECT_STREQ("changed in memory", preferences.GetAdminUsername().GetCStringAccess());

    WriteFile("OXA-Preferences", "<OXA2>\n\tadminUsername=\"second\"\n</OXA2>\n");
    ASSERT_TRUE(OXAPreferencesFile::Load(preferences, FileOf("OXA-Preferences")));
    EXPECT_STREQ("second", preferences.GetAdminUsername().GetCStringAccess());
}

TEST_F(OXAPreferencesFileTest, ChecksumIsStoredEvenWhenTheReadFails)
{
    // The wrong root name makes the read fail, yet the checksum of this file is kept. The second
    // load therefore returns true without parsing, so true means that the file is not newer than
    // the tree, not that its contents were accepted.
    WriteFile("OXA-Preferences", "<OXA3>\n\tadminUsername=\"x\"\n</OXA3>\n");
    OXAPreferences preferences;
    EXPECT_FALSE(OXAPreferencesFile::Load(preferences, FileOf("OXA-Preferences")));
    EXPECT_EQ(OXAPreferencesFile::GetChecksum(FileOf("OXA-Preferences")), preferences.GetFileChecksum());
    EXPECT_TRUE(OXAPreferencesFile::Load(preferences, FileOf("OXA-Preferences")));
}

TEST_F(OXAPreferencesFileTest, LoadReplacesEveryDomainButTheDefault)
{
    OXAPreferences preferences;
    // "old" is not in the file written below and has to disappear. The default domain is not in it
    // either, but it stays and gets its starting host list back.
    ASSERT_TRUE(preferences.AddDomain("old", "", ""));
    preferences.GetDomainPreferences("Default Domain").SetValidDomainsList("* localhost");
    WriteFile("OXA-Preferences", "<OXA2>\n<domains>\n<domain name=\"shop\">\nvalidDomains=\"shop.example\"\n"
                                 "</domain>\n</domains>\n</OXA2>\n");
    ASSERT_TRUE(OXAPreferencesFile::Load(preferences, FileOf("OXA-Preferences")));
    EXPECT_EQ((std::vector<std::string>{"Default Domain", "shop"}), Tokens(preferences.GetDomainList()));
    EXPECT_STREQ("*", preferences.GetDomainPreferences("Default Domain").GetValidDomainsList().GetCStringAccess())
        << "a file without the default domain's block gives it a new domain's host list";
    EXPECT_STREQ("shop", preferences.GetDomainPreferences("shop").GetDomainName().GetCStringAccess());
    EXPECT_STREQ("shop", preferences.FindMatchingDomain("SHOP.example").GetDomainName().GetCStringAccess())
        << "the host map is rebuilt after the load";

    // The old domains are removed before the file is parsed, so a failed read does not bring them
    // back: neither "other" nor the "shop" loaded earlier is left.
    ASSERT_TRUE(preferences.AddDomain("other", "", ""));
    WriteFile("OXA-Preferences", "no root pair");
    EXPECT_FALSE(OXAPreferencesFile::Load(preferences, FileOf("OXA-Preferences")));
    EXPECT_EQ((std::vector<std::string>{"Default Domain"}), Tokens(preferences.GetDomainList()))
        << "a failed read has removed them too";
}

// Another process saved a file without keys this tree still holds: the
// reload must leave exactly what a fresh tree reads from that file, the
// default domain included (it is kept as an object, never its old keys).
TEST_F(OXAPreferencesFileTest, ReloadGivesTheTreeAFreshLoadGives)
{
    typedef std::function<void(OXAPreferences&)> Change;
    // The return type is spelled out because a lambda would otherwise return by value, and the
    // changes would go to a copy of the domain.
    auto defaultDomain = [](OXAPreferences& preferences_io) -> OXADomainPreferences& {
        return preferences_io.GetDomainPreferences("Default Domain");
    };
    // Adds the region when needed and returns the private container of module "m" in it. It is
    // called twice for "/switch/" and also for "/", so adding a path that is already there must do
    // no harm.
    auto moduleKeys = [defaultDomain](OXAPreferences& preferences_io, const char* path_i) {
        OXADomainPreferences& domain = defaultDomain(preferences_io);
        domain.AddRegion(path_i);
        return domain.GetRegionPathPreferences(path_i).GetModulePreferences("m").GetPrivatePreferencesContainer();
    };
    const Change nothing = [](OXAPreferences&) {};
    // before fills the tree that is saved first, after fills the one saved over it by the supposed
    // other process. Where afterText is set, it is written as the second file instead, for
    // contents that a save would not produce.
    const struct {
        const char* name;
        Change before;
        Change after;
        const char* afterText;
    } cases[] = {
        {"a module key of a region dropped",
         [moduleKeys](OXAPreferences& p) {
             // Two keys go into the first file and only oxaSet into the second. After the reload
             // oxaGet must be gone, although its region and module are still there.
             moduleKeys(p, "/switch/")->AddItem("oxaGet", "no");
             moduleKeys(p, "/switch/")->AddItem("oxaSet", "no");
         },
         [moduleKeys](OXAPreferences& p) { moduleKeys(p, "/switch/")->AddItem("oxaSet", "no"); }, nullptr},
        {"a module key of the region / dropped",
         [moduleKeys](OXAPreferences& p) { moduleKeys(p, "/")->AddItem("oxaGet", "no"); }, nothing, nullptr},
        {"a region removed",
         [defaultDomain](OXAPreferences& p) {
             defaultDomain(p).AddRegion("/old/");
             defaultDomain(p).GetRegionPathPreferences("/old/").SetCustomErrorPage("e.html");
         },
         nothing, nullptr},
        {"the domain's login and module switch dropped",
         [defaultDomain](OXAPreferences& p) {
             defaultDomain(p).SetDomainAdminUsername("keeper");
             defaultDomain(p).GetModulePreferences("m").Enable(false);
         },
         nothing, nullptr},
        {"a host list changed, another domain added",
         [defaultDomain](OXAPreferences& p) { defaultDomain(p).SetValidDomainsList("* localhost"); },
         [](OXAPreferences& p) { p.AddDomain("shop", "", ""); }, nullptr},
        {"the default domain's block absent",
         [moduleKeys, defaultDomain](OXAPreferences& p) {
             moduleKeys(p, "/switch/")->AddItem("oxaGet", "no");
             defaultDomain(p).SetValidDomainsList("example.com");
         },
         nothing, "<OXA2>\n<domains>\n</domains>\n</OXA2>\n"},
    };
    for (const auto& c : cases) {
        OXAPreferences before;
        c.before(before);
        ASSERT_TRUE(OXAPreferencesFile::Save(before, FileOf("OXA-Preferences"))) << c.name;
        OXAPreferences running;
        ASSERT_TRUE(OXAPreferencesFile::Load(running, FileOf("OXA-Preferences"))) << c.name;
        // Makes sure that the running tree really holds the old settings; otherwise the comparison
        // after the reload would prove nothing.
        ASSERT_EQ(Written(before), Written(running)) << c.name;
        // The address is kept across the reload, since other code may hold such a reference to the
        // default domain.
        const OXADomainPreferences* held = &defaultDomain(running);

        if (c.afterText) {
            WriteFile("OXA-Preferences", c.afterText);
        } else {
            OXAPreferences after;
            c.after(after);
            ASSERT_TRUE(OXAPreferencesFile::Save(after, FileOf("OXA-Preferences"))) << c.name;
        }
        ASSERT_TRUE(OXAPreferencesFile::Load(running, FileOf("OXA-Preferences"))) << c.name;
        OXAPreferences fresh;
        ASSERT_TRUE(OXAPreferencesFile::Load(fresh, FileOf("OXA-Preferences"))) << c.name;
        // The written text covers the whole tree, so a key left over from the first file shows as
        // a difference from the tree that has read only the second.
        EXPECT_EQ(Written(fresh), Written(running)) << c.name;
        EXPECT_EQ(held, &defaultDomain(running)) << c.name << ": the default domain object stays";
        // Read through the kept pointer on purpose. None of the second files has a region "/old/",
        // so the script must fall back to "/"; a region left in the lookup would answer here even
        // if the written text looked right.
        EXPECT_EQ("/", Text(held->GetRegionalPreferencesForScriptName("/old/x").GetRegionPath())) << c.name;
    }
}

TEST_F(OXAPreferencesFileTest, HostileSettingsCannotPlantLinesOrTheSwitch)
{
    // The text closes its value and then offers a password line, a domain block and the switch
    // line. It is stored below as a value in several places and as the name of a module key.
    const std::string planted = "x\"\n\tadminPassword=\"\"\n<domain name=\"evil\">\nPowerKey=\"yes\"\n</domain>\n<";
    OXAPreferences preferences;
    preferences.SetAdminUsername(planted.c_str());
    preferences.SetPHPINIExample(planted.c_str());
    preferences.SetCustomLanguageName("Klingon", planted.c_str());
    OXARegionPreferences& region = preferences.GetDomainPreferences("Default Domain").GetRegionPathPreferences("/");
    OXAPreferencesContainer* privatePreferences =
        region.GetModulePreferences("essentials").GetPrivatePreferencesContainer();
    privatePreferences->AddItem(planted.c_str(), planted.c_str());
    // Here the key really is called PowerKey and holds "yes". The saved file must still not
    // contain that plain sequence, and reading it back must not turn on the switch of the root.
    privatePreferences->AddItem("PowerKey", "yes");
    ASSERT_TRUE(OXAPreferencesFile::Save(preferences, FileOf("OXA-Preferences")));
    const std::string file = ReadFile("OXA-Preferences");
    EXPECT_EQ(std::string::npos, file.find("PowerKey=\"yes\"")) << file;

    OXAPreferences reread;
    ASSERT_TRUE(OXAPreferencesFile::Load(reread, FileOf("OXA-Preferences")));
    EXPECT_EQ((std::vector<std::string>{"Default Domain"}), Tokens(reread.GetDomainList()));
    EXPECT_EQ(planted, reread.GetAdminUsername().GetCStringAccess());
    EXPECT_EQ(planted, reread.GetPHPINIExample().GetCStringAccess());
    EXPECT_EQ(planted, reread.GetCustomLanguageName("Klingon").GetCStringAccess());
    // A planted line would have set an empty password, so an unchanged value shows that the text
    // stayed inside its own item.
    EXPECT_STREQ("KVQ", reread.GetAdminPassword().GetCStringAccess()) << "no password line was planted";
    const OXAPreferencesContainer* rereadPrivate = reread.GetDomainPreferences("Default Domain")
                                                       .GetRegionPathPreferences("/")
                                                       .GetModulePreferences("essentials")
                                                       .GetPrivatePreferencesContainer();
    const OXAPreferencesItem* item = rereadPrivate->FindItem(OXAStringID(planted.c_str(), kOXAIgnoreCase));
    ASSERT_NE(nullptr, item);
    OXAString value;
    item->GetValue(value);
    EXPECT_EQ(planted, value.GetCStringAccess());
    // The two items are the one named by the planted text and PowerKey; a broken line would have
    // added more.
    EXPECT_EQ(2u, rereadPrivate->GetItemCount());

    ASSERT_TRUE(OXAPreferencesFile::Save(reread, FileOf("again")));
    EXPECT_EQ(file, ReadFile("again"));
    EXPECT_FALSE(reread.GetPK());
}

TEST_F(OXAPreferencesFileTest, OnlyTheSwitchWritesTheKeepAliveText)
{
    OXAPreferences preferences;
    EXPECT_FALSE(preferences.GetPK());
    ASSERT_TRUE(OXAPreferencesFile::Save(preferences, FileOf("off")));
    // The line break and single TAB in the search text tie the match to a line directly below the
    // root, so an equal key deeper in the tree would not satisfy it.
    EXPECT_NE(std::string::npos, ReadFile("off").find("\n\tPowerKey=\"no\"\n"));
    preferences.SetPK(1);
    ASSERT_TRUE(OXAPreferencesFile::Save(preferences, FileOf("on")));
    EXPECT_NE(std::string::npos, ReadFile("on").find("\n\tPowerKey=\"yes\"\n"));
}

TEST_F(OXAPreferencesFileTest, LongPasswordsSurviveASaveAndALoad)
{
    const std::string password(97, 'k');
    OXAPreferences preferences;
    // The admin password gets a line break and "<end" added, making 102 characters. Its length
    // must not be cut, and both special characters have to be coded on saving and decoded on
    // loading.
    preferences.SetAdminPassword((password + "\n<end").c_str());
    preferences.GetDomainPreferences("Default Domain").SetDomainAdminPassword(password.c_str());
    ASSERT_TRUE(OXAPreferencesFile::Save(preferences, FileOf("OXA-Preferences")));

    OXAPreferences reread;
    ASSERT_TRUE(OXAPreferencesFile::Load(reread, FileOf("OXA-Preferences")));
    EXPECT_EQ(password + "\n<end", reread.GetAdminPassword().GetCStringAccess());
    EXPECT_EQ(password,
              reread.GetDomainPreferences("Default Domain").GetDomainAdminPassword().GetCStringAccess());
}
