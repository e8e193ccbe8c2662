/*
 * Runs a console core in a temporary installation folder and checks what it leaves behind:
 * folders, preferences files, exact log lines, and text caught in string streams. The fixture
 * builds the core on first use, so a test can lay out files before the constructor sees them, and
 * can drop the core to start again with a new one. A fixed log clock makes log names and lines
 * predictable. The clock, the thread count and the environment belong to the whole process, so the
 * tests that change them put them back.
 */
#include "ConsoleOXACore.h"

#include "OXATemporaryFolder.h"
#include "OXAPreferencesFile.h"
#include "OXAPreferencesTestSupport.h"
#include "OXATag.h"
#include "OXAThread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// This moment is repeated in the log file's name, "2000.01", and in the date and time that Line
// spells out; a change here needs both changed.
OXATimestamp FixedClock()
{
    return OXATimestamp(2000, 1, 5, 13, 5, 9);
}

// A console core whose preference writes can be made to fail.
class TestCore : public ConsoleOXACore
{
public:
    TestCore(const std::string& root_i, const std::string& logs_i, std::ostream& client_io, std::ostream& display_io)
        : ConsoleOXACore(OXAFileSpecification(root_i.c_str()), OXAFolderSpecification(logs_i.c_str()), client_io,
                         display_io)
    {
    }

    // Public, so a test can switch a failure on and off between two saves by the same core.
    bool myFailBackupWrite = false;
    bool myFailPrimaryWrite = false;

protected:
    bool WritePreferencesFile(const OXAFileSpecification& file_i) override
    {
        // Only the end of the path tells the two writes apart, so each flag fails just its own
        // file. A write made to fail returns before the base class runs, which leaves the bytes on
        // disk as they were.
        const bool backup = file_i.GetPath().EndsWith(kBackupFileSuffix);
        if ((backup && myFailBackupWrite) || (!backup && myFailPrimaryWrite))
            return false;
        return ConsoleOXACore::WritePreferencesFile(file_i);
    }
};

class OXACoreTest : public ::testing::Test
{
protected:
    void SetUp() override { OXALogFile::SetClockProc(FixedClock); }
    // The clock is set for OXALogFile as a whole, not for one core; left in place, it would date
    // the lines of later tests in the same program as well.
    void TearDown() override { OXALogFile::SetClockProc(nullptr); }

    std::string Files() const { return myInstallation / "OXA-Files"; }
    std::string Logs() const { return Files() + "/oxa-logs"; }
    std::string Primary() const { return Files() + "/OXA-Preferences"; }
    std::string Backup() const { return Primary() + "-Backup"; }

    // Built at the first call and again at the first call after myCore.reset(). The core takes the
    // folder that holds "runtime" as its installation folder.
    TestCore& Core()
    {
        if (!myCore)
            myCore = std::make_unique<TestCore>(myInstallation / "runtime", Logs(), myClient, myDisplay);
        return *myCore;
    }

    std::string MainLog() const { return ReadTestFile(Logs() + "/OXA.2000.01.M.log"); }

    // Tabs part date, time, kind and message, and the line ends in CR LF; the logs are compared
    // byte for byte.
    static std::string Line(const std::string& kind_i, const std::string& message_i)
    {
        return "Wednesday, January 5, 2000\t13:05:09\t" + kind_i + ":\t" + message_i + "\r\n";
    }

    // Writes a preferences file holding a domain of that name.
    void WritePreferences(const std::string& path_i, const char* domain_i, const char* loggingLevels_i = nullptr)
    {
        // Tests call this before Core() has been built, so the folder may not exist yet.
        fs::create_directories(Files());
        OXAPreferences preferences;
        preferences.AddDomain(domain_i, "", "");
        if (loggingLevels_i)
            preferences.SetLoggingLevels(loggingLevels_i);
        // A failed ASSERT leaves only this helper. The calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(OXAPreferencesFile::Save(preferences, OXAFileSpecification(path_i.c_str())));
    }

    bool HasDomain(const char* name_i)
    {
        const OXATokenizedString domains = Core().myPreferences.GetDomainList();
        for (OXAUInt32 i = 0; i < domains.GetTokenCount(); ++i) {
            if (domains[i] == name_i)
                return true;
        }
        return false;
    }

    OXATemporaryFolder myInstallation;
    std::ostringstream myClient;
    std::ostringstream myDisplay;
    // Declared last so that it is destroyed first, while the streams it was given and the folder
    // it works in still exist.
    std::unique_ptr<TestCore> myCore;
};

// These texts must match the core's messages exactly, down to the two blanks after a full stop.
// The last one ends in a blank because the test adds the primary file's path and a full stop.
const std::string kPrimaryFailed =
    "Unable to load preferences from primary preferences file.  Attempting to load from backup.";
const std::string kBackupLoaded = "Preferences successfully loaded from backup preferences file.";
const std::string kBackupFailed = "Unable to load preferences from backup preferences file.  Running on defaults.";
const std::string kNoFileYet = "No preferences file yet: running on defaults; the administration pages save them to ";

} // namespace

TEST_F(OXACoreTest, StartsAndStopsInAFreshInstallationFolder)
{
    TestCore& core = Core();
    // The constructor alone has made this folder; Startup has not run yet.
    EXPECT_TRUE(fs::is_directory(Files() + "/Modules"));
    EXPECT_EQ(Text(core.myInstallationFolder.GetPath()), myInstallation.Path());
    EXPECT_EQ(core.GetLogFile().GetEventFlags(), OXALogFile::kDefaultEventFlags);

    core.Startup();
    // No file yet: the server runs on the default tree and says so once, as a
    // note naming the file it will be saved to, however often it loads.
    const std::string firstStart = Line("NOTE", kNoFileYet + Primary() + ".");
    EXPECT_EQ(MainLog(), firstStart);
    core.LoadPreferencesFromDisk();
    EXPECT_EQ(MainLog(), firstStart);
    EXPECT_EQ(myDisplay.str(), "*** OXA: OXA 3.2.3 started\n");
    // 28 is 4 + 8 + 16, the mask of "Error Failure Admin", and replaces the one from construction.
    // Notes have the bit 1 and no longer pass, which is why "started" shows on the display but not
    // in the log.
    EXPECT_EQ(core.GetLogFile().GetEventFlags(), 28);
    EXPECT_EQ(core.GetTagUseLogFile().GetEventFlags(), 28);
    EXPECT_NE(OXAThread::GetEmergencyLog(), nullptr);
    // Asked for by nobody, so never made.
    EXPECT_FALSE(fs::exists(Files() + "/Logs"));
    EXPECT_FALSE(fs::exists(Files() + "/Preferences"));

    EXPECT_FALSE(core.ShutdownIsInProgress());
    core.Shutdown();
    EXPECT_TRUE(core.ShutdownIsInProgress());
    // The shutdown note is below the default mask.
    EXPECT_EQ(MainLog(), firstStart);

    // Emptied first, so the start message cannot be taken for a new one. After Shutdown the core
    // displays nothing more.
    myDisplay.str("");
    core.DisplayMessage("after", 0);
    EXPECT_EQ(myDisplay.str(), "");
}

TEST_F(OXACoreTest, StartupTakesThePrimaryFileAndItsLogSettings)
{
    WritePreferences(Primary(), "primary.example", "note,WARNING");
    // Set in memory before Startup reads the file. The 1 expected below shows that the load leaves
    // this value alone, while the main log has 3.
    Core().myPreferences.SetTagUseLogRotation(1);
    Core().Startup();

    EXPECT_TRUE(HasDomain("primary.example"));
    // Note is 1 and warning 2, so the levels "note,WARNING" give 3.
    EXPECT_EQ(Core().GetLogFile().GetEventFlags(), 3);
    EXPECT_EQ(Core().GetTagUseLogFile().GetEventFlags(), 3);
    EXPECT_EQ(Core().GetLogFile().GetLogFileRotation(), 3u);
    EXPECT_EQ(Core().GetTagUseLogFile().GetLogFileRotation(), 1u);

    Core().Shutdown();
    // With notes let through by the mask of 3, the start and shutdown notes reach the log, unlike
    // under the default levels.
    EXPECT_EQ(MainLog(), Line("NOTE", "OXA 3.2.3 started") +
                             Line("NOTE", "instance of OXA 3.2.3 shutting down (maybe just one apache fork)"));
}

TEST_F(OXACoreTest, AFailingPrimaryFallsBackToTheBackup)
{
    fs::create_directories(Files());
    WriteTestFile(Primary(), "not a preferences file\n");
    WritePreferences(Backup(), "backup.example");

    Core().LoadPreferencesFromDisk();
    EXPECT_TRUE(HasDomain("backup.example"));
    // The failed primary is a warning, the rescue by the backup a note. Startup is not called
    // here, so the mask from construction still holds and lets notes through.
    EXPECT_EQ(MainLog(), Line("WARNING", kPrimaryFailed) + Line("NOTE", kBackupLoaded));

    // Again: the failed primary read empties the domains, so the backup must
    // be read again although its bytes did not change.
    Core().LoadPreferencesFromDisk();
    EXPECT_TRUE(HasDomain("backup.example"));
    EXPECT_EQ(MainLog(), Line("WARNING", kPrimaryFailed) + Line("NOTE", kBackupLoaded) +
                             Line("WARNING", kPrimaryFailed) + Line("NOTE", kBackupLoaded));
}

TEST_F(OXACoreTest, WithoutAReadableFileTheTreeKeepsItsDefaults)
{
    struct Case
    {
        const char* name;
        // Gets the primary and the backup path and runs after the folder has been emptied, before
        // the core is built.
        std::function<void(const std::string& primary, const std::string& backup)> prepare;
        bool firstStart; // nothing there at all: a note, not a failure
    } cases[] = {
        {"both missing", [](const std::string&, const std::string&) {}, true},
        {"both unreadable",
         [](const std::string& primary_i, const std::string& backup_i) {
             // A file with the outer tags and nothing between them counts as unreadable, and so
             // does an empty one.
             WriteTestFile(primary_i, "<OXA3>\n</OXA3>\n");
             WriteTestFile(backup_i, "");
         },
         false},
        {"a folder in place of the backup",
         [](const std::string&, const std::string& backup_i) { fs::create_directories(backup_i); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old core goes first: a new one starts from the default tree and has not yet given
        // its once-only note. Removing the folder then takes the previous case's log with it.
        myCore.reset();
        fs::remove_all(Files());
        fs::create_directories(Files());
        c.prepare(Primary(), Backup());
        Core().LoadPreferencesFromDisk();
        // The note is for both paths being free. A folder in the backup's place is enough to make
        // it two warnings, though the primary is simply missing.
        EXPECT_EQ(MainLog(), c.firstStart ? Line("NOTE", kNoFileYet + Primary() + ".")
                                          : Line("WARNING", kPrimaryFailed) + Line("WARNING", kBackupFailed));
        EXPECT_EQ(Written(Core().myPreferences), kFreshFile);
    }
}

TEST_F(OXACoreTest, AnUnchangedFileIsNotReadAgain)
{
    WritePreferences(Primary(), "primary.example");
    Core().LoadPreferencesFromDisk();
    // Exists in memory only and serves as a marker: another read of the file would wipe it out.
    ASSERT_TRUE(Core().myPreferences.AddDomain("memory.example", "", ""));

    Core().LoadPreferencesFromDisk();
    EXPECT_TRUE(HasDomain("memory.example"));
    // Loads that succeed, or find nothing new, write no line, so the log file has not even been
    // made.
    EXPECT_FALSE(fs::exists(Logs() + "/OXA.2000.01.M.log"));

    // Other bytes under the same name must be noticed, and the load then replaces the whole tree,
    // marker included.
    WritePreferences(Primary(), "changed.example");
    Core().LoadPreferencesFromDisk();
    EXPECT_TRUE(HasDomain("changed.example"));
    EXPECT_FALSE(HasDomain("memory.example"));
}

TEST_F(OXACoreTest, SavingWritesTheBackupFirst)
{
    TestCore& core = Core();
    core.myPreferences.AddDomain("saved.example", "", "");
    // Changing the tree in memory is not yet a changed configuration; a save is what raises the
    // flag.
    EXPECT_FALSE(core.GetAndResetChangedConfig());

    ASSERT_TRUE(core.SavePreferencesToDisk());
    EXPECT_EQ(ReadTestFile(Primary()), Written(core.myPreferences));
    EXPECT_EQ(ReadTestFile(Backup()), Written(core.myPreferences));
    EXPECT_TRUE(core.GetAndResetChangedConfig());
    // Asking resets the flag, so one save is reported once.
    EXPECT_FALSE(core.GetAndResetChangedConfig());

    // A failed backup leaves the primary alone and changes nothing.
    const std::string before = ReadTestFile(Primary());
    core.myPreferences.AddDomain("later.example", "", "");
    core.myFailBackupWrite = true;
    EXPECT_FALSE(core.SavePreferencesToDisk());
    // The backup is written first, and its failure ends the save before the primary is touched.
    // The new domain is in memory only, and the flag stays down.
    EXPECT_EQ(ReadTestFile(Primary()), before);
    EXPECT_FALSE(core.GetAndResetChangedConfig());

    // A failed primary after a good backup still counts as a change.
    core.myFailBackupWrite = false;
    core.myFailPrimaryWrite = true;
    EXPECT_FALSE(core.SavePreferencesToDisk());
    EXPECT_EQ(ReadTestFile(Primary()), before);
    // The backup now holds "later.example" while the primary lacks it: something on disk did
    // change, so the flag must be up.
    EXPECT_EQ(ReadTestFile(Backup()), Written(core.myPreferences));
    EXPECT_TRUE(core.GetAndResetChangedConfig());
}

TEST_F(OXACoreTest, AFolderInPlaceOfTheBackupFailsTheSave)
{
    // Makes the write fail in the file system itself and not through a flag of TestCore. Since the
    // backup comes first, the primary must not appear either.
    fs::create_directories(Backup());
    EXPECT_FALSE(Core().SavePreferencesToDisk());
    EXPECT_FALSE(fs::exists(Primary()));
    EXPECT_FALSE(Core().GetAndResetChangedConfig());
}

TEST_F(OXACoreTest, SupportFolders)
{
    const struct
    {
        OXACore::SupportFolder code;
        // Relative to OXA-Files; the root folder's own entry is therefore empty.
        const char* path;
    } cases[] = {
        {OXACore::kRootSupportFolder, ""},
        {OXACore::kLogsSupportFolder, "/Logs"},
        {OXACore::kDataSupportFolder, "/Data"},
        {OXACore::kLocalizationSupportFolder, "/Localization"},
        {OXACore::kPreferencesSupportFolder, "/Preferences"},
        {OXACore::kModulesSupportFolder, "/Modules"},
    };
    TestCore& core = Core();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string expected = Files() + c.path + "/";
        // The root and Modules exist since construction, so only the other four can be asked for
        // while absent. Without leave to create, the core throws and makes nothing.
        if (c.code != OXACore::kRootSupportFolder && c.code != OXACore::kModulesSupportFolder) {
            EXPECT_THROW(core.GetSupportFolderSpecification(c.code, false), OXAFolderSpecification::ItemNotFound);
            EXPECT_FALSE(fs::exists(Files() + c.path));
        }
        EXPECT_EQ(Text(core.GetSupportFolderSpecification(c.code, true).GetOperatingSystemPathname()), expected);
        EXPECT_TRUE(fs::is_directory(expected));
    }
    // A code that stands for no folder throws even with leave to create.
    EXPECT_THROW(core.GetSupportFolderSpecification(OXA_FCC("Nope"), true), OXAFolderSpecification::ItemNotFound);
    EXPECT_EQ(Text(core.GetPreferencesFileSpecification(false).GetPath()), Primary());

    // A file where the installation's folder should be.
    fs::remove_all(Files());
    // No folder can be made below a plain file, so the request fails although creating is allowed.
    WriteTestFile(Files(), "");
    EXPECT_THROW(core.GetSupportFolderSpecification(OXACore::kDataSupportFolder, true), OXAException);
}

TEST_F(OXACoreTest, UpdateCoreFileMovesTheInstallationFolderOnly)
{
    OXATemporaryFolder other;
    Core().UpdateCoreFile(OXAFileSpecification((other / "runtime").c_str()));
    EXPECT_EQ(Text(Core().myInstallationFolder.GetPath()), other.Path());
    EXPECT_EQ(Text(Core().GetSupportFolderSpecification(OXACore::kDataSupportFolder, true).GetPath()),
              other.Path() + "/OXA-Files/Data");
    // The log keeps the base it was given at construction, so lines still go to the old
    // installation after the move.
    EXPECT_EQ(Text(Core().GetLogFile().GetBase()), Logs() + "/OXA");
}

TEST_F(OXACoreTest, PageIdentifiersCarryTheProcessAndWrapTheCounter)
{
    // The low 16 bits of the process number form the upper half of an identifier, the counter the
    // lower half. Process 70000 gives 70000 & 0xFFFF = 0x1170, so its first identifier is
    // 0x11700000.
    const OXAUInt32 process = (static_cast<OXAUInt32>(getpid()) & 0xFFFF) << 16;
    TestCore& core = Core();
    EXPECT_EQ(core.GetNextPageID(), process | 0);
    EXPECT_EQ(core.GetNextPageID(), process | 1);
    // 0 and 1 are used up and the loop takes 2 to 0xFFFE, which leaves 0xFFFF as the last before
    // the wrap. The counter then restarts at 0 without carrying into the process half.
    for (OXAUInt32 i = 2; i < 0xFFFF; ++i)
        core.GetNextPageID();
    EXPECT_EQ(core.GetNextPageID(), process | 0xFFFF);
    EXPECT_EQ(core.GetNextPageID(), process | 0);
    EXPECT_EQ(core.GetNextPageID(), process | 1);

    // The process is read once, and again in a forked child (a web server's).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child can report only through its exit status, as a failed check in it would not reach
    // the parent's results. _exit ends it without exit handlers and without flushing output
    // buffers copied from the parent.
    if (child == 0)
        _exit(core.GetNextPageID() >> 16 == (static_cast<OXAUInt32>(getpid()) & 0xFFFF) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(OXACoreTest, AdministrationURLs)
{
    // The expectations fit one rule: cut the URL at its last dot, and the rest must end in a slash
    // and the page's name, in any case. "/x/oxaserveradmin.old.html" leaves
    // "/x/oxaserveradmin.old" and fails; "/x/OXAServerAdmin.d/page" leaves "/x/OXAServerAdmin" and
    // matches.
    const struct
    {
        const char* url;
        bool server;
        bool domain;
    } cases[] = {
        {"/x/SERVERADMIN.OXA", true, false},
        {"/serveradmin.oxa", true, false},
        {"/x/OxaServerAdmin.html", true, false},
        {"/any/path/oxaserveradmin.page", true, false},
        {"/oxaserveradmin.", true, false},
        {"/x/oxaserveradmin.old.html", false, false},
        {"/x/oxaserveradmin", false, false},
        {"oxaserveradmin.html", false, false},
        {"/x/myoxaserveradmin.html", false, false},
        {"/x/domainadmin.oxa", false, true},
        {"/x/OXADomainAdmin.oxa", false, true},
        {"/x/oxadomainadmin.a.b", false, false},
        {"", false, false},
        {"/", false, false},
        // The last dot may stand in a folder's name.
        {"/x/OXAServerAdmin.d/page", true, false},
        {"/x/oxadomainadmin.d/page", false, true},
        {"/a.b/c.d/serveradmin.oxa", true, false},
        {"/a.b/admin.oxa", false, false},
        {"/x/serveradmin.oxa.bak", false, false},
        {"admin.", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Core().IsOXAServerAdminURL(c.url), c.server);
        EXPECT_EQ(Core().IsOXADomainAdminURL(c.url), c.domain);
    }
}

TEST_F(OXACoreTest, LoggingLevelsTextToEventMask)
{
    // Names are found in any case and inside longer words: "Notes;errors" gives 1 for note and 4
    // for error, so 5. "Tag Use" gives 0, because the name has no blank. All six together make 63.
    const struct
    {
        const char* levels;
        OXAUInt8 mask;
    } cases[] = {
        {"note,WARNING", 3},
        {"", 0},
        {"TagUse", 32},
        {"Error Failure Admin", 28},
        {"Note Warning Error Failure Admin TagUse", 63},
        {"Notes;errors", 5},
        {"Tag Use", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        EXPECT_EQ(OXACore::GetEventFlagsFromLoggingLevels(c.levels), c.mask);
    }
}

TEST_F(OXACoreTest, DisplayMessageAddsDateAndTimeAsTheFlagsAsk)
{
    // Every digit of the output is read as 9, so the date and the time
    // are checked by their shape.
    const std::string date = "99/99/9999";
    const std::string time = "99:99:99";
    // 1 puts the date in front, 4 the time, 8 both behind the message, and 16 the "*** OXA: " mark
    // before everything. 29 is 1 + 4 + 8 + 16, so it shows all of them in that order.
    const struct
    {
        OXAUInt32 flags;
        std::string shape;
    } cases[] = {
        {0, "message"},
        {1, date + " message"},
        {4, time + " message"},
        {5, date + " " + time + " message"},
        {8, "message " + date + " " + time},
        {16, "*** OXA: message"},
        {29, "*** OXA: " + date + " " + time + " message " + date + " " + time},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        myDisplay.str("");
        Core().DisplayMessage("message", c.flags);
        std::string shape = myDisplay.str();
        for (char& byte : shape) {
            if (byte >= '0' && byte <= '9')
                byte = '9';
        }
        EXPECT_EQ(shape, c.shape + "\n");
    }
}

namespace {

// CountingWait takes no arguments, so what it counts and when it acts are kept here and set anew
// for each case.
int ourWaits = 0;
// The number of the wait during which one thread ends. 0 stands for no end at all, since the count
// is raised before it is compared and so starts at 1.
int ourWaitsBeforeThreadsEnd = 0;

void CountingWait()
{
    if (++ourWaits == ourWaitsBeforeThreadsEnd)
        OXAThread::Dec();
}

} // namespace

TEST_F(OXACoreTest, ShutdownWaitsForModuleThreadsAtMostTwentyTimes)
{
    // With one thread ending in the third wait, Shutdown sees a count of 0 and stops after 3. With
    // a thread that does not end, it gives up after 20; without threads it does not wait at all.
    const struct
    {
        int threads;
        int endAfter;
        int waits;
    } cases[] = {
        {0, 0, 0},
        {1, 3, 3},
        {1, 0, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waits);
        // The previous case's core has already been shut down, so each case needs a new one.
        myCore.reset();
        ourWaits = 0;
        ourWaitsBeforeThreadsEnd = c.endAfter;
        for (int i = 0; i < c.threads; ++i)
            OXAThread::Inc();
        Core().SetShutdownWaitProc(CountingWait);
        Core().Shutdown();
        EXPECT_EQ(ourWaits, c.waits);
        // The case that gave up leaves its thread counted. The count is shared by the process, so
        // without this a later test's Shutdown would wait for a thread that does not exist.
        while (OXAThread::GetThreadCount() > 0)
            OXAThread::Dec();
    }
}

TEST_F(OXACoreTest, VirtualHostFromAllHTTP)
{
    // The name must start a line, so "X-Host" does not count, and must be followed by a colon. Of
    // two Host lines the last wins, and its value is cut at the first colon only: "second:8080"
    // keeps its port.
    const struct
    {
        const char* allHTTP;
        const char* host;
    } cases[] = {
        // As the front end writes it: name, blank, colon, blank, value.
        {"Host : first\nAccept : */*\nHOST : second:8080\n", "second:8080"},
        {"HTTP_HOST:www.example.com\r\nHTTP_ACCEPT:*/*\r\n", "www.example.com"},
        {"Accept : */*\nX-Host : other\n", ""},
        {"", ""},
        {"Host www.example.com\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.allHTTP);
        EXPECT_EQ(Text(Core().GetVirtualHostFromAllHTTP(c.allHTTP)), c.host);
    }
}

TEST_F(OXACoreTest, DefaultFileOfAFolder)
{
    OXATemporaryFolder site;
    WriteTestFile(site / "home.html", "home");
    // A folder with the name of a default page; the search must pass over it even though the path
    // exists.
    fs::create_directories(site / "index.html");
    const OXAFolderSpecification folder(site.Path().c_str());
    // A reference into the core's own tree, so the list set through it below is the one the core
    // searches.
    OXARegionPreferences& region =
        Core().myPreferences.FindMatchingDomain("any").GetRegionalPreferencesForScriptName("/");
    OXAFileSpecification file(OXAString("untouched"));

    // A search without a result must leave the caller's file specification as it was.
    EXPECT_FALSE(Core().GetDefaultFileForURL("any", "/", folder, file));
    EXPECT_EQ(Text(file.GetPath()), "untouched");

    region.SetDefaultWebPageList("index.html missing.html home.html");
    // The list was set on the region found for "/", and "/x/" must get the same one.
    EXPECT_EQ(Text(Core().GetDefaultWebPageList("any", "/x/")), "index.html missing.html home.html");
    // Tried in the order of the list: index.html is a folder, missing.html does not exist, so
    // home.html is the first real file.
    ASSERT_TRUE(Core().GetDefaultFileForURL("any", "/", folder, file));
    EXPECT_EQ(Text(file.GetPath()), site / "home.html");
}

TEST_F(OXACoreTest, ConsoleHooks)
{
    TestCore& core = Core();
    // The length of 3 carries the NUL and the byte after it; the stream must receive all three.
    EXPECT_TRUE(core.SendDataStreamToClient(OXAString("a\0b", 3), nullptr));
    EXPECT_EQ(myClient.str(), std::string("a\0b", 3));
    EXPECT_EQ(Text(core.MapURLToOSSpecificPhysicalPath("/docs/page.oxa", nullptr)),
              myInstallation / "docs/page.oxa");
    // The ".." parts that would climb above the installation folder are dropped, so the path stays
    // below it.
    EXPECT_EQ(Text(core.MapURLToOSSpecificPhysicalPath("/../../etc/passwd", nullptr)),
              myInstallation / "etc/passwd");
}

TEST_F(OXACoreTest, TagUseLines)
{
    // Tag use has a bit of its own, which the default levels' mask of 28 does not include; the log
    // takes such lines only with that bit set.
    Core().GetTagUseLogFile().SetEventFlags(OXALogFile::kTagUseEvent);
    Core().LogTagUse(OXATag("oxaInclude"), "www.example.com", "/srv/www/index.oxa");
    EXPECT_EQ(ReadTestFile(Logs() + "/OXA Tag Use.2000.01.M.log"),
              Line("OXATAG", "oxaInclude\twww.example.com\t/srv/www/index.oxa"));
}

TEST_F(OXACoreTest, DefaultRootFollowsTheEnvironment)
{
    const char* saved = getenv(OXACore::kDefaultRootSetting);
    // Copied, because the pointer from getenv may no longer be valid once the variable is changed.
    const std::string savedValue = saved ? saved : "";
    unsetenv(OXACore::kDefaultRootSetting);
    EXPECT_EQ(Text(OXACore::GetDefaultRootPath()), OXA_DEFAULT_ROOT_PATH);
    // An empty setting counts as none, so the built-in path is used again.
    setenv(OXACore::kDefaultRootSetting, "", 1);
    EXPECT_EQ(Text(OXACore::GetDefaultRootPath()), OXA_DEFAULT_ROOT_PATH);
    setenv(OXACore::kDefaultRootSetting, (myInstallation / "runtime").c_str(), 1);
    EXPECT_EQ(Text(OXACore::GetDefaultRootPath()), myInstallation / "runtime");
    // The checks above are EXPECTs, which do not leave the test when they fail, so the old setting
    // is put back in that case too.
    if (saved)
        setenv(OXACore::kDefaultRootSetting, savedValue.c_str(), 1);
    else
        unsetenv(OXACore::kDefaultRootSetting);
}

TEST_F(OXACoreTest, IdleTaskFlushesQueuedLinesUntilShutdown)
{
    TestCore& core = Core();
    // A file where the logs folder should be keeps the line queued.
    fs::create_directories(Files());
    WriteTestFile(Logs(), "");
    core.GetLogFile().AddError("queued");
    // With the obstacle gone the folder can be made, and the idle task writes the line that waited
    // in memory.
    fs::remove(Logs());
    core.IdleTask();
    EXPECT_EQ(MainLog(), Line("ERROR", "queued"));

    fs::remove_all(Logs());
    WriteTestFile(Logs(), "");
    core.GetLogFile().AddError("after shutdown");
    fs::remove(Logs());
    core.Shutdown();
    // Neither Shutdown nor an idle task after it may write the waiting line; the logs folder
    // staying absent proves it for both.
    core.IdleTask();
    EXPECT_FALSE(fs::exists(Logs()));
}
