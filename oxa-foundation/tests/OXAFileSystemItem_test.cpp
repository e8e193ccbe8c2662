/*
 * Checks how paths are taken apart, joined and compared, and what the items built on them report
 * about and do to the disk. Pure path rules run on literal strings without touching a file. Tests
 * that need real files use a fixture, which supplies one folder and one file of three bytes. An
 * item holds a path, not a handle: its answers follow the disk, and renaming or moving leaves the
 * path in it as it was.
 */
#include "OXAFileSpecification.h"
#include "OXAFileSystemItem.h"
#include "OXAFolderSpecification.h"
#include "OXATemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::string Text(const OXAString& string_i)
{
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

OXAString Path(const std::string& path_i)
{
    return OXAString(path_i.c_str());
}

// GoogleTest builds a new fixture for each test, so renamed, moved or deleted files do not carry
// over. The name differs from the plain OXAFileSystemItem suite because TEST and TEST_F cannot
// share one.
class OXAFileSystemItemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mkdir((myFolder / "folder").c_str(), 0777);
        WriteTestFile(myFolder / "file", "abc");
    }

    OXATemporaryFolder myFolder;
};

}  // namespace

TEST_F(OXAFileSystemItemTest, StatusQueriesIgnoreTrailingDelimiters)
{
    // A path made only of delimiters answers like the empty one, so even "/" does not exist.
    // "file/" still counts as a file, though the system itself refuses a regular file with a
    // trailing delimiter.
    struct
    {
        std::string path;
        bool exists, isFile, isFolder;
    } cases[] = {
        {"", false, false, false},
        {"/", false, false, false},
        {"//", false, false, false},
        {myFolder / "folder", true, false, true},
        {myFolder / "folder/", true, false, true},
        {myFolder / "folder//", true, false, true},
        {myFolder / "file", true, true, false},
        {myFolder / "file/", true, true, false},
        {myFolder / "missing", false, false, false},
        {myFolder / "missing/", false, false, false},
    };
    for (const auto& c : cases) {
        OXAFileSystemItem item(Path(c.path));
        EXPECT_EQ(c.exists, item.Exists()) << c.path;
        EXPECT_EQ(c.isFile, item.IsAFile()) << c.path;
        EXPECT_EQ(c.isFolder, item.IsAFolder()) << c.path;
    }
}

TEST_F(OXAFileSystemItemTest, ReadOnlyMeansNoWriteBitAtAll)
{
    OXAFileSystemItem file(Path(myFolder / "file"));
    // Only the mode bits count, not whether the caller could write: 0442 has a write bit for
    // others and so is not read-only, while 0000 has none and is.
    struct
    {
        mode_t mode;
        bool readOnly;
    } cases[] = {{0444, true}, {0400, true}, {0644, false}, {0440 | 0002, false}, {0000, true}};
    // One item serves all cases, so its answer has to come from the file's present mode and not
    // from an earlier query.
    for (const auto& c : cases) {
        chmod((myFolder / "file").c_str(), c.mode);
        EXPECT_EQ(c.readOnly, file.IsReadOnly()) << std::oct << c.mode;
    }
    // Without a file there are no bits to judge, and the answer is false.
    EXPECT_FALSE(OXAFileSystemItem(Path(myFolder / "missing")).IsReadOnly());
    EXPECT_FALSE(OXAFileSystemItem().IsReadOnly());
}

TEST(OXAFileSystemItem, InvisibleWhenTheLastSegmentBeginsWithADot)
{
    // Only the last segment counts: "/tmp/.x/y" is visible despite its hidden folder, and
    // "/tmp/x/" ends in an empty segment.
    struct
    {
        const char* path;
        bool invisible;
    } cases[] = {
        {"/tmp/.profile", true}, {"/tmp/a.b", false}, {"/tmp/.x/y", false}, {".profile", true},
        {"profile", false},      {"/tmp/x/", false},  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.invisible, OXAFileSystemItem(c.path).IsInvisible()) << c.path;
    EXPECT_FALSE(OXAFileSystemItem().IsSystem());
}

TEST(OXAFileSystemItem, NameIsWhatFollowsTheLastDelimiter)
{
    // A path without a delimiter has no name here: "b.txt" gives an empty string, although
    // IsInvisible does judge such a path by its first character.
    struct
    {
        const char* path;
        const char* name;
    } cases[] = {{"/a/b.txt", "b.txt"}, {"/a/b/", ""}, {"b.txt", ""}, {"/b", "b"}, {"", ""}, {"a//b", "b"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.name, Text(OXAFileSystemItem(c.path).GetName())) << c.path;
}

TEST(OXAFileSystemItem, ParentFolderCutsAtTheNthDelimiterFromTheEnd)
{
    // Counting starts at the end, and a trailing delimiter counts: "/a/b/" up 1 is "/a/b". From
    // "/a/b/c.txt" up 2 the cut falls before "b" and leaves "/a". With 0 levels, or with more
    // levels than delimiters, as for "/a/b" up 3, the path comes back whole; "/a/b/c" up 3 cuts at
    // the very first one and leaves nothing.
    struct
    {
        const char* path;
        OXAUInt32 levels;
        const char* parent;
    } cases[] = {
        {"/a/b.txt", 1, "/a"},   {"/a/b/", 1, "/a/b"}, {"/a", 1, ""},         {"abc", 1, "abc"},
        {"/a/b/c.txt", 2, "/a"}, {"/a/b", 0, "/a/b"}, {"/a/b", 3, "/a/b"}, {"/a/b/c", 3, ""},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        OXAFolderSpecification parent = OXAFileSystemItem(c.path).GetParentFolder(c.levels);
        EXPECT_EQ(c.parent, Text(parent.GetPath())) << c.path << " up " << c.levels;
        // GetParentPath makes the same cut but returns plain text, without the check on the kind
        // of item.
        EXPECT_EQ(c.parent, Text(OXAFileSystemItem(c.path).GetParentPath(c.levels))) << c.path << " up " << c.levels;
    }
}

TEST_F(OXAFileSystemItemTest, ParentFolderThatIsAFileThrows)
{
    // The parent of this path is an existing regular file, so the folder specification for it has
    // to be refused.
    OXAFileSystemItem inside(Path(myFolder / "file/x"));
    try {
        inside.GetParentFolder(1);
        ADD_FAILURE() << "no exception";
    } catch (const OXAException& exception) {
        EXPECT_STREQ("File System Item Is Not A Folder", exception.GetStringRepresentation());
    }
    // A folder the caller vouches for is not looked at.
    EXPECT_EQ(myFolder / "file", Text(OXAFolderSpecification::Known(inside.GetParentPath(1)).GetPath()));
}

TEST_F(OXAFileSystemItemTest, OperatingSystemPathnameMarksExistingFolders)
{
    // The delimiter is added only where a folder exists on disk and is not doubled if already
    // there. A missing path stays as given, since nothing shows it to be a folder.
    struct
    {
        std::string path, expected;
    } cases[] = {
        {myFolder / "folder", myFolder / "folder/"},
        {myFolder / "folder/", myFolder / "folder/"},
        {myFolder / "missing", myFolder / "missing"},
        {myFolder / "file", myFolder / "file"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Text(OXAFileSystemItem(Path(c.path)).GetOperatingSystemPathname())) << c.path;
}

TEST_F(OXAFileSystemItemTest, JoiningPutsExactlyOneDelimiterBetween)
{
    // A delimiter is added when neither side has one, and one is dropped when both do, as with
    // "folder/" and "/y.txt". Whether the folder exists makes no difference, and delimiters inside
    // the name stay.
    struct
    {
        std::string folder;
        const char* name;
        std::string expected;
    } cases[] = {
        {myFolder / "folder", "y.txt", myFolder / "folder/y.txt"},
        {myFolder / "missing", "y.txt", myFolder / "missing/y.txt"},
        {myFolder / "folder/", "/y.txt", myFolder / "folder/y.txt"},
        {myFolder / "missing", "/y.txt", myFolder / "missing/y.txt"},
        {myFolder / "folder", "a/b", myFolder / "folder/a/b"},
    };
    for (const auto& c : cases) {
        OXAFolderSpecification folder(Path(c.folder));
        EXPECT_EQ(c.expected, Text(OXAFileSystemItem(folder, c.name).GetPath())) << c.folder << " + " << c.name;
        // Redefine on an empty item must give the same path as the constructor with two arguments.
        OXAFileSystemItem redefined;
        redefined.Redefine(folder, c.name);
        EXPECT_EQ(c.expected, Text(redefined.GetPath()));
    }
}

TEST_F(OXAFileSystemItemTest, SpecificationsRefuseTheOtherKind)
{
    OXAString folder = Path(myFolder / "folder");
    OXAString file = Path(myFolder / "file");
    // The braces matter: with round ones around a single name, this statement would declare a new
    // variable called folder, and nothing would be checked.
    EXPECT_THROW(OXAFileSpecification{folder}, OXAFileSystemItem::IsNotAFile);
    EXPECT_THROW(OXAFileSpecification(OXAFileSystemItem(folder)), OXAFileSystemItem::IsNotAFile);
    EXPECT_THROW(OXAFolderSpecification{file}, OXAFileSystemItem::IsNotAFolder);
    EXPECT_THROW(OXAFileSystemItem(file).CoerceIntoFolderSpecification(), OXAFileSystemItem::IsNotAFolder);
    EXPECT_THROW(OXAFileSystemItem(folder).CoerceIntoFileSpecification(), OXAFileSystemItem::IsNotAFile);
    EXPECT_STREQ("File System Item Is Not A File", OXAFileSystemItem::IsNotAFile().GetStringRepresentation());

    // A path that names nothing yet is either kind.
    OXAString missing = Path(myFolder / "missing");
    EXPECT_NO_THROW(OXAFileSpecification{missing});
    EXPECT_NO_THROW(OXAFolderSpecification{missing});

    // Redefinition and assignment take any path.
    OXAFileSpecification specification(file);
    // Only construction checks the kind. A file specification can therefore end up holding a
    // folder's path, so code that needs a file must ask and not rely on the type.
    EXPECT_NO_THROW(specification.Redefine(folder));
    EXPECT_NO_THROW(specification = OXAFileSystemItem(folder));
    EXPECT_EQ(Text(folder), Text(specification.GetPath()));
}

TEST(OXAFileSystemItem, EqualityIsByteForByte)
{
    // Paths are compared as text and not as places: a trailing delimiter makes two items unequal
    // even though status queries ignore it.
    EXPECT_TRUE(OXAFileSystemItem("/a/b") == OXAFileSystemItem("/a/b"));
    EXPECT_FALSE(OXAFileSystemItem("/a/b") == OXAFileSystemItem("/a/B"));
    EXPECT_FALSE(OXAFileSystemItem("/a/b") == OXAFileSystemItem("/a/b/"));
}

TEST_F(OXAFileSystemItemTest, RenameStaysInTheItemsFolder)
{
    OXAFileSystemItem file(Path(myFolder / "file"));
    EXPECT_FALSE(OXAFileSystemItem(Path(myFolder / "missing")).Rename("x"));
    ASSERT_TRUE(file.Rename("renamed"));
    // Rename changes the disk only. The item still holds the old path, which no longer names
    // anything.
    EXPECT_EQ(myFolder / "file", Text(file.GetPath()));
    EXPECT_EQ("abc", ReadTestFile(myFolder / "renamed"));

    // A folder given with its trailing delimiter is renamed beside itself.
    ASSERT_TRUE(OXAFileSystemItem(Path(myFolder / "folder/")).Rename("moved"));
    EXPECT_TRUE(OXAFileSystemItem(Path(myFolder / "moved")).IsAFolder());

    // A new name is a name: it cannot lead elsewhere.
    OXAFileSystemItem renamed(Path(myFolder / "renamed"));
    // "moved" was made by the step above, so "moved/inside" has a real folder to land in; only the
    // rule against delimiters in a name refuses it.
    for (const char* name : {"", ".", "..", "../x", "a/b", "moved/inside"})
        EXPECT_FALSE(renamed.Rename(name)) << name;
    EXPECT_TRUE(renamed.Exists());
}

TEST_F(OXAFileSystemItemTest, MoveNeedsAFreeTargetInAnExistingFolder)
{
    OXAFileSystemItem file(Path(myFolder / "file"));
    // The refused moves must leave the file where it is, since the successful one below starts
    // from the same item.
    EXPECT_FALSE(file.Move(OXAFileSystemItem(Path(myFolder / "folder"))));          // target exists
    EXPECT_FALSE(file.Move(OXAFileSystemItem(Path(myFolder / "nowhere/file"))));    // no parent folder
    EXPECT_FALSE(OXAFileSystemItem(Path(myFolder / "missing")).Move(OXAFileSystemItem(Path(myFolder / "m2"))));
    ASSERT_TRUE(file.Move(OXAFileSystemItem(Path(myFolder / "folder/file"))));
    EXPECT_EQ(myFolder / "file", Text(file.GetPath()));
    // As with Rename, the item keeps its source path and so reports that nothing is there.
    EXPECT_FALSE(file.Exists());
    EXPECT_EQ("abc", ReadTestFile(myFolder / "folder/file"));
}

TEST_F(OXAFileSystemItemTest, APlainItemDeletesNothing)
{
    // Delete called on the base type refuses and leaves the file alone; the same path held as a
    // file specification is deleted below.
    EXPECT_FALSE(OXAFileSystemItem(Path(myFolder / "file")).Delete());
    EXPECT_EQ("abc", ReadTestFile(myFolder / "file"));
    OXAFileSpecification file(Path(myFolder / "file"));
    EXPECT_EQ(3u, file.GetSize());
    EXPECT_TRUE(file.Delete());
    EXPECT_FALSE(file.Exists());
    // A missing file has size 0, just like an empty one, so the size alone does not tell whether a
    // file exists.
    EXPECT_EQ(0u, file.GetSize());
    EXPECT_FALSE(file.Delete());
}

TEST(OXAFileSystemItem, URLPathsLoseEveryDotSegment)
{
    // Segments "." and ".." are dropped, not resolved: "/a/../../b" becomes "/a/b", because ".."
    // does not take "a" with it. The delimiter before a dropped last segment stays, so "/docs/.."
    // gives "/docs/". Longer runs of dots, dots within a name and doubled delimiters are kept, and
    // percent escapes are not decoded.
    struct
    {
        const char* url;
        const char* path;
    } cases[] = {
        {"/a/../../b", "/a/b"},
        {"/docs/..", "/docs/"},
        {"/docs/.", "/docs/"},
        {"/docs/../", "/docs/"},
        {"/..", "/"},
        {"..", ""},
        {"../x", "x"},
        {"./x/./y", "x/y"},
        {"/..../x", "/..../x"},
        {"/a..b/.c/c.", "/a..b/.c/c."},
        {"/a//b/", "/a//b/"},
        {"/a/%2e%2e/b", "/a/%2e%2e/b"},
        {"", ""},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        std::string path = Text(OXAFileSystemItem::FileSystemPathnameFromURLPathname(c.url));
        EXPECT_EQ(c.path, path) << c.url;
        // The delimiters added at both ends let one search find a ".." segment at the start, in
        // the middle or at the end.
        EXPECT_EQ(std::string::npos, ("/" + path + "/").find("/../")) << c.url;
    }
}

namespace {

// Expected values go through the local time zone as well, so the test does not depend on where it
// runs.
std::string LocalTimeText(time_t time_i)
{
    struct tm local = {};
    localtime_r(&time_i, &local);
    char text[32];
    strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

std::string TimestampText(const OXATimestamp& timestamp_i)
{
    return Text(timestamp_i.GetStringRepresentation());
}

}  // namespace

TEST_F(OXAFileSystemItemTest, TimestampsPickTheTimeOfTheirKind)
{
    const time_t accessed = 946730096;  // distinct, well-known instants
    const time_t modified = 1086687301;
    // utimensat takes the access time first and the modification time second. The two differ so
    // that mixing them up would show.
    struct timespec times[2] = {{accessed, 0}, {modified, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, (myFolder / "file").c_str(), times, 0));
    struct stat status;
    // The status-change time cannot be chosen: utimensat itself sets it to the present. It has to
    // be read back after that call.
    ASSERT_EQ(0, stat((myFolder / "file").c_str(), &status));

    OXAFileSystemItem file(Path(myFolder / "file/"));
    // The backup kind answers with the access time, and the creation kind below with the
    // status-change time.
    EXPECT_EQ(LocalTimeText(accessed), TimestampText(file.GetTimestamp(OXAFileSystemItem::kLastBackupTimestamp)));
    EXPECT_EQ(LocalTimeText(modified),
              TimestampText(file.GetTimestamp(OXAFileSystemItem::kLastModificationTimestamp)));
    EXPECT_EQ(LocalTimeText(status.st_ctime), TimestampText(file.GetTimestamp(OXAFileSystemItem::kCreationTimestamp)));
    // A kind that is none of the three falls back to the modification time.
    EXPECT_EQ(LocalTimeText(modified), TimestampText(file.GetTimestamp(OXA_FCC("Othr"))));

    // A folder answers its status-change time whatever is asked.
    ASSERT_EQ(0, utimensat(AT_FDCWD, (myFolder / "folder").c_str(), times, 0));
    // status still holds the file's times here and must be filled again, after the call that
    // changed the folder's own.
    ASSERT_EQ(0, stat((myFolder / "folder").c_str(), &status));
    OXAFileSystemItem folder(Path(myFolder / "folder"));
    EXPECT_EQ(LocalTimeText(status.st_ctime),
              TimestampText(folder.GetTimestamp(OXAFileSystemItem::kLastModificationTimestamp)));
    EXPECT_EQ(LocalTimeText(status.st_ctime),
              TimestampText(folder.GetTimestamp(OXAFileSystemItem::kLastBackupTimestamp)));

    // A missing item gives time 0, the start of the Unix epoch shown in local time, and not an
    // error.
    EXPECT_EQ(LocalTimeText(0), TimestampText(OXAFileSystemItem(Path(myFolder / "missing"))
                                                  .GetTimestamp(OXAFileSystemItem::kLastModificationTimestamp)));
}
