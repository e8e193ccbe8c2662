/*
 * Checks a log that appends lines of date, time, kind and message to a file, by driving it against
 * a temporary folder and comparing the bytes on disk. The fixture replaces the log's clock with a
 * settable one, so lines and rotated file names can be predicted exactly. A message passes the
 * event mask, is folded to a single line, and is written to the file that the rotation and the
 * clock select; if that fails, it waits in a queue for the next line or for the log's destruction.
 * The last tests put threads and processes on one file and look for lost, doubled or mixed lines.
 */
#include "OXALogFile.h"

#include "OXAFolderSpecification.h"
#include "OXATemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The time that the log sees. Tests assign to it to move the clock, and SetUp puts it back.
OXATimestamp ourNow(2000, 1, 1, 13, 5, 9);

OXATimestamp FixedClock()
{
    return ourNow;
}

class OXALogFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset for each test, since an earlier one may have moved the clock and the expected
        // lines depend on this time.
        ourNow = OXATimestamp(2000, 1, 1, 13, 5, 9);
        OXALogFile::SetClockProc(FixedClock);
    }

    // The clock is set on the class, not on one log, so it would otherwise stay in force for tests
    // outside this fixture.
    void TearDown() override { OXALogFile::SetClockProc(nullptr); }

    std::string Path(const std::string& name_i) const { return myTemporary / name_i; }

    // Returns bare file names as a set, because a directory is listed in no fixed order.
    std::set<std::string> Names(const std::string& folder_i) const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_i))
            names.insert(entry.path().filename().string());
        return names;
    }

    OXATemporaryFolder myTemporary;
    // Initialized from myTemporary, so it must stay declared after it.
    const std::string myFolder = myTemporary.Path();
};

// The date and time fields for the instant set in SetUp, with the tab that precedes the kind. It
// does not fit lines added after a test has moved ourNow.
const char kSaturdayLine[] = "Saturday, January 1, 2000\t13:05:09\t";

} // namespace

TEST_F(OXALogFileTest, LineBytes)
{
    // In "two\r\nlines\n" the last line feed belongs to the end and is cut, while the inner pair
    // becomes two blanks, one for each byte.
    struct {
        OXAUInt8 kind;
        const char* message;
        std::string line;
    } cases[] = {
        {OXALogFile::kNoteEvent, "Started.", "NOTE:\tStarted."},
        {OXALogFile::kWarningEvent, "w", "WARNING:\tw"},
        {OXALogFile::kErrorEvent, "e", "ERROR:\te"},
        {OXALogFile::kFailureEvent, "f", "FAILURE:\tf"},
        {OXALogFile::kAdminEvent, "a", "ADMIN:\ta"},
        // A message is one field: its tabs are folded as well.
        {OXALogFile::kTagUseEvent, "oxa:if\twww.example.com\t/index.oxa", "OXATAG:\toxa:if www.example.com /index.oxa"},
        // The end of the line is cut, nothing else.
        {OXALogFile::kNoteEvent, "  padded \t \r\n\r\n", "NOTE:\t  padded"},
        {OXALogFile::kNoteEvent, "two\r\nlines\n", "NOTE:\ttwo  lines"},
        // An empty message loses the tab after the colon.
        {OXALogFile::kNoteEvent, "", "NOTE:"},
        {OXALogFile::kErrorEvent, " \t\r\n", "ERROR:"},
    };
    OXALogFile log(OXAString(Path("OXA").c_str()));
    // The default mask would drop notes, warnings and tag uses, so the tests that write those
    // kinds open it fully.
    log.SetEventFlags(OXALogFile::kAllEvents);
    std::string expected;
    for (const auto& c : cases) {
        log.Add(c.kind, c.message);
        expected += kSaturdayLine + c.line + "\r\n";
    }
    EXPECT_EQ(expected, ReadTestFile(Path("OXA.log")));
}

// No value starts a line or a field of its own: control bytes become
// blanks, request text shows its exact bytes, the line's own tabs stay.
TEST_F(OXALogFileTest, ValuesAreFolded)
{
    const struct
    {
        std::string value;
        std::string shown;
    } cases[] = {
        {"a\r\nNOTE:\tforged", "a  NOTE: forged"},
        {"a\rb\nc", "a b c"},
        {std::string("a\0b", 3), "a b"},
        {"\x01\x0b\x0c\x1b[31m\x1f\x7f", "    [31m  "},
        // Marks read as the bytes they stand for; an escaped byte as itself.
        {"\x02oxaSet name=\x05x\x05>", "<oxaSet name=\"x\">"},
        {"\x03\x04\x06\x07\x08", "{&'* "},
        {"\x0e\x0e\x0e\x02", "  "},
        // Bytes from 128 up are text.
        {"\xc3\xa9\x80\xff", "\xc3\xa9\x80\xff"},
        {"plain text", "plain text"},
    };
    for (const auto& c : cases) {
        // The length is passed explicitly because one value holds a zero byte, where a C string
        // would end.
        const OXAString folded = OXALogFile::Folded(OXAString(c.value.data(), static_cast<OXAUInt32>(c.value.size())));
        EXPECT_EQ(c.shown, std::string(folded.GetCStringAccess(), folded.GetLength())) << c.value;
    }

    OXALogFile log(OXAString(Path("OXA").c_str()));
    log.SetEventFlags(OXALogFile::kAllEvents);
    // The forged date and kind stay inside the one message: its line break turns into two blanks
    // and its tabs into single ones, so a reader of the file sees one ERROR line.
    log.AddError("header \x02x\r\nSaturday, January 1, 2000\t13:05:09\tADMIN:\tforged");
    // Each argument is folded by itself and then joined with tabs. The line break after the host
    // therefore survives as two blanks before the tab, whereas at the end of a line it would be
    // cut.
    log.AddTagUse("oxa\tIf", "www.example.com\r\n", "/a\nb.oxa");
    EXPECT_EQ(std::string(kSaturdayLine) + "ERROR:\theader <x  Saturday, January 1, 2000 13:05:09 ADMIN: forged\r\n" +
                  kSaturdayLine + "OXATAG:\toxa If\twww.example.com  \t/a b.oxa\r\n",
              ReadTestFile(Path("OXA.log")));
}

TEST_F(OXALogFileTest, TimeIsTwoDigitsOnTheTwentyFourHourClock)
{
    // Errors pass the default mask, so no flags need to be set here or in the later tests that add
    // just errors.
    OXALogFile log(OXAString(Path("OXA").c_str()));
    ourNow = OXATimestamp(2004, 3, 7, 9, 5, 3);
    log.AddError("morning");
    ourNow = OXATimestamp(2004, 3, 7, 23, 59, 59);
    log.AddError("night");
    ourNow = OXATimestamp(2004, 3, 8, 0, 0, 0);
    log.AddError("midnight");
    EXPECT_EQ("Sunday, March 7, 2004\t09:05:03\tERROR:\tmorning\r\n"
              "Sunday, March 7, 2004\t23:59:59\tERROR:\tnight\r\n"
              "Monday, March 8, 2004\t00:00:00\tERROR:\tmidnight\r\n",
              ReadTestFile(Path("OXA.log")));
}

TEST_F(OXALogFileTest, MaskAndForcingBit)
{
    // A line is written if its kind shares a bit with the mask, or if bit 128 is set, which forces
    // it. That bit is not shown: 129 is written as NOTE under mask 28. A kind that is not exactly
    // one named bit appears as hexadecimal, so 32 | 4 gives 0x00000024, and 3 passes mask 1 but
    // not mask 4. Kind 0 shares no bit with any mask and needs the forcing bit.
    struct {
        OXAUInt8 mask;
        OXAUInt8 kind;
        const char* written; // kind name, or null for nothing
    } cases[] = {
        {28, 1, nullptr},
        {28, 2, nullptr},
        {28, 4, "ERROR"},
        {28, 8, "FAILURE"},
        {28, 16, "ADMIN"},
        {28, 32, nullptr},
        {28, 129, "NOTE"},
        {28, 130, "WARNING"},
        {0, 130, "WARNING"},
        {0, 4, nullptr},
        {1, 3, "0x00000003"},
        {2, 3, "0x00000003"},
        {4, 3, nullptr},
        {255, 0, nullptr},
        {0, 128, "0x00000000"},
        {64, 64, "0x00000040"},
        {255, 255, "0x0000007F"},
        {32, 32 | 4, "0x00000024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << int(c.mask) << " kind " << int(c.kind));
        std::string path = Path("mask");
        // The cases share one path and the log appends, so the previous case's file has to go
        // first, also for the check that no file was made.
        fs::remove(path + ".log");
        OXALogFile log(OXAString(path.c_str()));
        log.SetEventFlags(c.mask);
        EXPECT_EQ(c.mask, log.GetEventFlags());
        log.Add(c.kind, "m");
        if (c.written)
            EXPECT_EQ(kSaturdayLine + std::string(c.written) + ":\tm\r\n", ReadTestFile(path + ".log"));
        else
            EXPECT_FALSE(fs::exists(path + ".log"));
    }
}

TEST_F(OXALogFileTest, ShorthandsUseTheirKinds)
{
    OXALogFile log(OXAString(Path("OXA").c_str()));
    log.SetEventFlags(OXALogFile::kAllEvents);
    log.AddNote("1");
    log.AddWarning("2");
    log.AddError("3");
    log.AddFailure("4");
    log.AddAdmin("5");
    log.AddTagUse("6");
    std::string expected;
    for (const char* line : {"NOTE:\t1", "WARNING:\t2", "ERROR:\t3", "FAILURE:\t4", "ADMIN:\t5", "OXATAG:\t6"})
        expected += kSaturdayLine + std::string(line) + "\r\n";
    EXPECT_EQ(expected, ReadTestFile(Path("OXA.log")));
}

TEST_F(OXALogFileTest, FileNamesByRotation)
{
    // Rotation 1 names the file by day, 2 by the Sunday that starts the week, and 3 by month;
    // other values, such as 0 and 7, give the plain name. Tuesday 2 March 2004 goes back two days
    // to 29 February, across the month's end in a leap year.
    struct {
        OXATimestamp when;
        OXAUInt32 rotation;
        const char* name;
    } cases[] = {
        // Wednesday 5 January 2000.
        {OXATimestamp(2000, 1, 5, 10, 0, 0), 1, "OXA.2000.01.05.D.log"},
        {OXATimestamp(2000, 1, 5, 10, 0, 0), 2, "OXA.2000.01.02.W.log"},
        {OXATimestamp(2000, 1, 5, 10, 0, 0), 3, "OXA.2000.01.M.log"},
        {OXATimestamp(2000, 1, 5, 10, 0, 0), 0, "OXA.log"},
        {OXATimestamp(2000, 1, 5, 10, 0, 0), 7, "OXA.log"},
        // A week begins on its Sunday and ends on Saturday.
        {OXATimestamp(2000, 1, 2, 0, 0, 0), 2, "OXA.2000.01.02.W.log"},
        {OXATimestamp(2000, 1, 8, 23, 59, 59), 2, "OXA.2000.01.02.W.log"},
        {OXATimestamp(2000, 1, 9, 0, 0, 0), 2, "OXA.2000.01.09.W.log"},
        // Saturday 1 January 2000 belongs to the week of 26 December 1999.
        {OXATimestamp(2000, 1, 1, 12, 0, 0), 2, "OXA.1999.12.26.W.log"},
        {OXATimestamp(2004, 3, 2, 12, 0, 0), 2, "OXA.2004.02.29.W.log"},
        {OXATimestamp(1999, 12, 31, 23, 59, 59), 1, "OXA.1999.12.31.D.log"},
        {OXATimestamp(1999, 12, 31, 23, 59, 59), 3, "OXA.1999.12.M.log"},
        {OXATimestamp(2010, 11, 30, 0, 0, 0), 3, "OXA.2010.11.M.log"},
    };
    // Gives each case a folder of its own, so the listing at the end shows that case's file and no
    // other.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder that does not exist yet: the first line makes it.
        std::string folder = Path("logs" + std::to_string(index++));
        OXALogFile log("OXA", OXAFolderSpecification(OXAString(folder.c_str())), c.rotation, 255);
        EXPECT_EQ(c.rotation, log.GetLogFileRotation());
        // The name is computed from the time passed in, while the clock still stands at another
        // time; the next lines check that adding a line picks the same name from the clock.
        EXPECT_EQ(OXAString((folder + "/" + c.name).c_str()), log.GetPathname(c.when));
        ourNow = c.when;
        log.AddNote("x");
        EXPECT_EQ((std::set<std::string>{c.name}), Names(folder));
    }
}

TEST_F(OXALogFileTest, RotationTakesEffectWithTheNextLine)
{
    const OXAUInt32 daily = OXALogFile::kDailyRotation;
    OXALogFile log("OXA", OXAFolderSpecification(OXAString(myFolder.c_str())), daily, 255);
    // The clock steps over midnight between the two notes, which must split them into two daily
    // files without any call on the log.
    ourNow = OXATimestamp(2000, 1, 5, 23, 59, 59);
    log.AddNote("before");
    ourNow = OXATimestamp(2000, 1, 6, 0, 0, 0);
    log.AddNote("after");
    const OXAUInt32 monthly = OXALogFile::kMonthlyRotation;
    // The new rotation does not move earlier lines. The daily files stay, and the next note opens
    // the monthly one.
    log.SetLogFileRotation(monthly);
    log.AddNote("monthly");
    EXPECT_EQ((std::set<std::string>{"OXA.2000.01.05.D.log", "OXA.2000.01.06.D.log", "OXA.2000.01.M.log"}),
              Names(myFolder));
    EXPECT_EQ("Wednesday, January 5, 2000\t23:59:59\tNOTE:\tbefore\r\n", ReadTestFile(Path("OXA.2000.01.05.D.log")));
}

TEST_F(OXALogFileTest, BasePaths)
{
    fs::create_directory(Path("there"));
    const OXAUInt32 monthly = OXALogFile::kMonthlyRotation;
    // The base joins folder and name with exactly one slash, whether or not the folder was given
    // with one, and the folder does not have to exist.
    struct {
        std::string folder;
        std::string base;
    } cases[] = {
        {Path("there"), Path("there/OXA Tag Use")},
        {Path("there/"), Path("there/OXA Tag Use")},
        {Path("missing"), Path("missing/OXA Tag Use")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        OXALogFile log("OXA Tag Use", OXAFolderSpecification(OXAString(c.folder.c_str())), monthly, 28);
        EXPECT_EQ(OXAString(c.base.c_str()), log.GetBase());
        EXPECT_EQ(28, log.GetEventFlags());
    }
    // This constructor takes the base as it is, without rotation and with the default mask 28,
    // which is 4 + 8 + 16: errors, failures and admin lines. No line is added, so nothing is
    // written to that path.
    OXALogFile plain("/var/somewhere/OXA");
    EXPECT_EQ(OXAString("/var/somewhere/OXA"), plain.GetBase());
    EXPECT_EQ(OXALogFile::kDefaultEventFlags, plain.GetEventFlags());
    EXPECT_EQ(28, OXALogFile::kDefaultEventFlags);
    EXPECT_EQ(OXALogFile::kNoRotation, plain.GetLogFileRotation());
}

TEST_F(OXALogFileTest, CopyWritesEveryKindWithoutRotation)
{
    const OXAUInt32 monthly = OXALogFile::kMonthlyRotation;
    OXALogFile original("OXA", OXAFolderSpecification(OXAString(myFolder.c_str())), monthly, 28);
    // A copy takes over the base but neither the mask nor the rotation. The two logs thus write to
    // different files: the original to the monthly one, the copy to OXA.log.
    OXALogFile copy(original);
    EXPECT_EQ(original.GetBase(), copy.GetBase());
    EXPECT_EQ(255, copy.GetEventFlags());
    EXPECT_EQ(OXALogFile::kNoRotation, copy.GetLogFileRotation());

    original.AddNote("filtered");
    copy.AddNote("kept");
    copy.Add(64, "odd");
    original.AddError("rotated");
    EXPECT_EQ(kSaturdayLine + std::string("NOTE:\tkept\r\n") + kSaturdayLine + "0x00000040:\todd\r\n",
              ReadTestFile(Path("OXA.log")));
    EXPECT_EQ(kSaturdayLine + std::string("ERROR:\trotated\r\n"), ReadTestFile(Path("OXA.2000.01.M.log")));
}

TEST_F(OXALogFileTest, CopyStartsWithAnEmptyQueue)
{
    std::string base = Path("OXA");
    fs::create_directory(base + ".log"); // blocks the file
    OXALogFile original(OXAString(base.c_str()));
    original.AddError("queued in the original");
    // Copied while the original still holds a queued line, which the copy must not inherit, or it
    // would be written twice.
    OXALogFile copy(original);
    fs::remove(base + ".log");
    copy.AddError("copy");
    // Read while the original is still alive, since its destruction would write the queued line to
    // this same file.
    EXPECT_EQ(kSaturdayLine + std::string("ERROR:\tcopy\r\n"), ReadTestFile(base + ".log"));
}

// Each way the file can be out of reach keeps the lines queued until it is
// back; then the next line brings them all, in order.
TEST_F(OXALogFileTest, LinesWaitForTheFile)
{
    // The three cases are a directory in the place of the log file, a plain file in the place of
    // its folder, and a folder without write permission.
    enum Blocker { kFolderOfThatName, kFileAboveTheFolder, kFolderNotWritable };
    for (Blocker blocker : {kFolderOfThatName, kFileAboveTheFolder, kFolderNotWritable}) {
        SCOPED_TRACE(blocker);
        if (blocker == kFolderNotWritable && geteuid() == 0)
            continue; // root writes anyway
        std::string folder = Path("case" + std::to_string(blocker));
        std::string target = folder + "/logs/OXA.log";
        switch (blocker) {
        case kFolderOfThatName:
            fs::create_directories(target);
            break;
        case kFileAboveTheFolder:
            fs::create_directory(folder);
            WriteTestFile(folder + "/logs", "x");
            break;
        case kFolderNotWritable:
            fs::create_directories(folder + "/logs");
            chmod((folder + "/logs").c_str(), 0555);
            break;
        }
        {
            // The inner block destroys the log before the file is read, so a line written twice,
            // by a later call and again at destruction, would show.
            OXALogFile log(OXAString((folder + "/logs/OXA").c_str()));
            log.AddError("one");
            log.AddError("two");
            log.AddError("three");
            // Asks for a regular file because in the first case something of that name does exist,
            // namely the blocking directory.
            EXPECT_FALSE(fs::is_regular_file(target));

            switch (blocker) {
            case kFolderOfThatName:
                fs::remove(target);
                break;
            case kFileAboveTheFolder:
                // Leaves no folder at all under that name, so the log has to create it before it
                // can write the waiting lines.
                fs::remove(folder + "/logs");
                break;
            case kFolderNotWritable:
                chmod((folder + "/logs").c_str(), 0755);
                break;
            }
            log.AddError("four");
            log.AddError("five");
        }
        std::string expected;
        for (const char* message : {"one", "two", "three", "four", "five"})
            expected += kSaturdayLine + std::string("ERROR:\t") + message + "\r\n";
        EXPECT_EQ(expected, ReadTestFile(target));
    }
}

// A write refused after the file opened (here: past the file-size limit)
// keeps its lines queued too.
TEST_F(OXALogFileTest, LinesWaitAfterAFailedWrite)
{
    std::string base = Path("OXA");
    OXALogFile log(OXAString(base.c_str()));
    log.AddError("one");
    const std::string first = ReadTestFile(base + ".log");

    std::string during;
    {
        // The limit equals the present size of the file, so not even one more byte fits, although
        // opening the file still succeeds.
        FileSizeLimit full(first.size());
        log.AddError("two");
        log.AddError("three");
        during = ReadTestFile(base + ".log");
    }
    // The refused writes must leave no part of a line behind; otherwise the later retry would
    // follow a fragment.
    EXPECT_EQ(first, during);
    log.AddError("four");
    std::string expected;
    for (const char* message : {"one", "two", "three", "four"})
        expected += kSaturdayLine + std::string("ERROR:\t") + message + "\r\n";
    EXPECT_EQ(expected, ReadTestFile(base + ".log"));
}

TEST_F(OXALogFileTest, DestructionWritesWhatIsQueued)
{
    std::string base = Path("OXA");
    {
        fs::create_directory(base + ".log");
        OXALogFile log(OXAString(base.c_str()));
        log.AddError("waiting");
        // The path is freed but no further line is added, so the write can come only from the
        // destructor at the end of this block.
        fs::remove(base + ".log");
    }
    EXPECT_EQ(kSaturdayLine + std::string("ERROR:\twaiting\r\n"), ReadTestFile(base + ".log"));
}

TEST_F(OXALogFileTest, AppendsToWhatIsThere)
{
    std::string base = Path("OXA");
    WriteTestFile(base + ".log", "earlier line\r\n");
    OXALogFile log(OXAString(base.c_str()));
    log.AddError("later");
    EXPECT_EQ("earlier line\r\n" + std::string(kSaturdayLine) + "ERROR:\tlater\r\n", ReadTestFile(base + ".log"));
}

TEST_F(OXALogFileTest, UsesTheLocalDateWithoutAClock)
{
    // Undoes the fixed clock from SetUp, so the log falls back to the system time.
    OXALogFile::SetClockProc(nullptr);
    const char* oldZone = std::getenv("TZ");
    // Copied because the setenv below may invalidate the text that getenv returned. The old
    // pointer then serves only to tell whether the variable was set.
    std::string savedZone = oldZone ? oldZone : "";
    // Five hours behind UTC, without summer time. During the first five hours of a UTC month the
    // local month is still the previous one, and the file name must follow the local one.
    setenv("TZ", "EST5", 1);
    tzset();

    auto monthName = [] {
        time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        char name[32];
        strftime(name, sizeof name, "OXA.%Y.%m.M.log", &local);
        return std::string(name);
    };
    const OXAUInt32 monthly = OXALogFile::kMonthlyRotation;
    OXALogFile log("OXA", OXAFolderSpecification(OXAString(myFolder.c_str())), monthly, 255);
    // The month may turn between the two calls, so the name is taken before and after the note and
    // either is accepted.
    std::string before = monthName();
    log.AddNote("now");
    std::string after = monthName();

    // The zone is restored before the assertions, because a failing ASSERT leaves the function and
    // would pass the changed zone on to later tests.
    if (oldZone)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    std::set<std::string> names = Names(myFolder);
    // Asserted because the next line dereferences the first name.
    ASSERT_EQ(1u, names.size());
    EXPECT_TRUE(*names.begin() == before || *names.begin() == after) << *names.begin();
}

TEST_F(OXALogFileTest, ThreadsWriteEveryLineOnce)
{
    OXALogFile log(OXAString(Path("OXA").c_str()));
    const int kThreads = 8;
    const int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i)
                log.AddError(OXAString(("t" + std::to_string(t) + " line " + std::to_string(i)).c_str()));
        });
    for (auto& thread : threads)
        thread.join();

    std::istringstream lines(ReadTestFile(Path("OXA.log")));
    // A missing entry starts at 0, so each thread's first line must be number 0. A lost, doubled
    // or swapped line then makes the numbers differ.
    std::map<int, int> nextLine; // per thread, lines appear in their order
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // getline removes just the line feed, so the carriage return must still be there and is
        // taken off by hand.
        ASSERT_EQ('\r', line.back());
        line.pop_back();
        const std::string prefix = kSaturdayLine + std::string("ERROR:\tt");
        ASSERT_EQ(0u, line.compare(0, prefix.size(), prefix)) << line;
        int thread = 0, index = 0;
        ASSERT_EQ(2, sscanf(line.c_str() + prefix.size(), "%d line %d", &thread, &index)) << line;
        EXPECT_EQ(nextLine[thread]++, index);
        ++count;
    }
    // The order check cannot notice lines missing at a thread's end; the total of 8 * 200 = 1600
    // does.
    EXPECT_EQ(kThreads * kLines, count);
}

// Web-server children each hold their own log of the same file. Long lines
// must still land whole: a line never falls inside another.
TEST_F(OXALogFileTest, ProcessesNeverInterleaveWithinALine)
{
    const std::string base = Path("OXA");
    const int kProcesses = 4;
    const int kLines = 150;
    const size_t kMessageLength = 9000; // more than a stdio buffer
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // The children inherit the fixed clock with the rest of the process's memory, so all of
        // them write the same date and time.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            OXALogFile log(OXAString(base.c_str()));
            // Each process repeats a letter of its own, 'a' for the first and 'd' for the fourth,
            // so foreign bytes inside a line are easy to tell.
            std::string message(kMessageLength, static_cast<char>('a' + p));
            for (int i = 0; i < kLines; ++i)
                log.AddError(OXAString(message.c_str()));
            // Leaves without running destructors or the fixture's cleanup, which belong to the
            // parent. The log's own destructor does not run either, so each line must already have
            // been written by its AddError.
            _exit(0);
        }
        children.push_back(child);
    }
    // The file is read only after all children have ended, and a child that crashed or failed
    // stops the test here.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::istringstream lines(ReadTestFile(base + ".log"));
    std::string line;
    std::map<char, int> perProcess;
    const std::string prefix = kSaturdayLine + std::string("ERROR:\t");
    while (std::getline(lines, line)) {
        // The one extra byte is the carriage return. Two lines mixed together would break this
        // length or the single-letter check below.
        ASSERT_EQ(prefix.size() + kMessageLength + 1, line.size());
        ASSERT_EQ(0u, line.compare(0, prefix.size(), prefix));
        char letter = line[prefix.size()];
        ASSERT_EQ(std::string(kMessageLength, letter) + "\r", line.substr(prefix.size()));
        ++perProcess[letter];
    }
    // All four letters must appear, each with its 150 lines, so lines that one process overwrote
    // in another's output would be missed here.
    ASSERT_EQ(static_cast<size_t>(kProcesses), perProcess.size());
    for (const auto& entry : perProcess)
        EXPECT_EQ(kLines, entry.second);
}
