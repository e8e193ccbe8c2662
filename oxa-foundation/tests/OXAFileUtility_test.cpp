/*
 * Copies files inside a temporary folder with OXAFileUtility::CopyFile and compares content, modes
 * and the names left behind. The Copy helper builds both specifications and passes on the
 * overwrite flag and the modes for a new file and for new folders. A refused or failed copy must
 * leave existing files as they were and add no name to the folder.
 */
#include "OXAFileUtility.h"
#include "OXAFolderSpecification.h"
#include "OXATemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Without the constructor's check, which throws for a folder.
OXAFileSpecification Specification(const std::string& path_i)
{
    OXAFileSpecification specification;
    specification.Redefine(OXAString(path_i.c_str()));
    return specification;
}

std::set<std::string> NamesIn(const std::string& folder_i)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_i))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t ModeOf(const std::string& path_i)
{
    struct stat status;
    return stat(path_i.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The fixed seed gives the same bytes on each run, and their irregular pattern shows a lost,
// repeated or swapped block, which a uniform filling could hide.
std::string RandomBytes(size_t count_i)
{
    std::mt19937 generator(7);
    std::string bytes(count_i, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// Specification skips the check on the kind of item, so a folder given as source or destination
// reaches CopyFile, which has to refuse it itself.
bool Copy(const std::string& from_i, const std::string& to_i, bool overwrite_i, OXAUInt32 mode_i = 0666,
          OXAUInt32 folderMode_i = 0777)
{
    OXAFileSpecification destination = Specification(to_i);
    return OXAFileUtility::CopyFile(Specification(from_i), destination, overwrite_i, mode_i, folderMode_i);
}

}  // namespace

TEST(OXAFileUtility, CopiesEveryByte)
{
    // The sizes sit at the edges of block-wise copying: nothing at all, exactly one block, and one
    // byte more, which leaves a last block of a single byte.
    const struct
    {
        const char* name;
        size_t size;
    } cases[] = {
        {"empty", 0},
        {"one byte", 1},
        {"one block", OXAFileUtility::kCopyBlockSize},
        {"a block and a byte", OXAFileUtility::kCopyBlockSize + 1},
        {"several megabytes", 5 * 1024 * 1024 + 123},
    };
    for (const auto& c : cases) {
        OXATemporaryFolder folder;
        const std::string bytes = RandomBytes(c.size);
        WriteTestFile(folder / "source", bytes);
        // Neither "sub" nor "sub/dir" exists yet, so the copy has to make both. The source is
        // compared afterwards because copying must not change it.
        EXPECT_TRUE(Copy(folder / "source", folder / "sub/dir/copy", false)) << c.name;
        EXPECT_TRUE(ReadTestFile(folder / "sub/dir/copy") == bytes) << c.name;
        EXPECT_EQ(bytes, ReadTestFile(folder / "source")) << c.name;
    }
}

TEST(OXAFileUtility, RefusesWhatItCannotOrMustNotCopy)
{
    OXATemporaryFolder folder;
    WriteTestFile(folder / "source", "new");
    WriteTestFile(folder / "existing", "old");
    fs::create_directory(folder / "folder");
    // Overwriting is allowed in all cases but "existing destination", so each of the others must
    // be refused for the reason it names and not for want of permission to replace.
    const struct
    {
        const char* name;
        std::string from, to;
        bool overwrite;
    } cases[] = {
        {"missing source", folder / "none", folder / "copy", true},
        {"folder as source", folder / "folder", folder / "copy", true},
        {"same path", folder / "source", folder / "source", true},
        {"existing destination", folder / "source", folder / "existing", false},
        {"folder as destination", folder / "source", folder / "folder", true},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Copy(c.from, c.to, c.overwrite)) << c.name;
    EXPECT_EQ("old", ReadTestFile(folder / "existing"));
    // Copying a file onto itself must be refused before the destination is emptied, or the source
    // would be lost with it.
    EXPECT_EQ("new", ReadTestFile(folder / "source"));
    // No "copy" and no temporary file may appear among the names.
    EXPECT_EQ((std::set<std::string>{"existing", "folder", "source"}), NamesIn(folder.Path()));
}

TEST(OXAFileUtility, ModesOfNewAndReplacedCopies)
{
    OXATemporaryFolder folder;
    WriteTestFile(folder / "source", "bytes");
    // With a mask of 0 the modes asked for arrive unreduced and can be compared exactly.
    const mode_t mask = umask(0);
    EXPECT_TRUE(Copy(folder / "source", folder / "a/b/private", false, 0600, 0700));
    EXPECT_EQ(0600u, ModeOf(folder / "a/b/private"));
    // Each folder made on the way gets the folder mode, not just the innermost one.
    EXPECT_EQ(0700u, ModeOf(folder / "a"));
    EXPECT_EQ(0700u, ModeOf(folder / "a/b"));
    WriteTestFile(folder / "shared", "old");
    chmod((folder / "shared").c_str(), 0644);
    // The 0600 passed here is meant for a new file; a replaced one keeps its own 0644.
    EXPECT_TRUE(Copy(folder / "source", folder / "shared", true, 0600));
    umask(mask);
    EXPECT_EQ("bytes", ReadTestFile(folder / "shared"));
    EXPECT_EQ(0644u, ModeOf(folder / "shared"));
}

TEST(OXAFileUtility, AFailedCopyLeavesNothingBehind)
{
    OXATemporaryFolder folder;
    WriteTestFile(folder / "source", RandomBytes(3 * OXAFileUtility::kCopyBlockSize));
    WriteTestFile(folder / "existing", "old");
    // Writes past a few bytes fail in the child, as on a full disk.
    for (const char* target : {"new", "existing"}) {
        pid_t child = fork();
        if (child == 0) {
            // The limit is set after the fork, so the parent can still write its files in full.
            FileSizeLimit limit(100);
            // Exit code 0 means that the copy reported its failure. _exit runs no destructors, so
            // the temporary folder object is left to the parent.
            _exit(Copy(folder / "source", folder / target, true) ? 1 : 0);
        }
        int status = -1;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        // WIFEXITED comes first because the exit code has a meaning only if the child was not
        // ended by a signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << target << ": the copy claimed success";
    }
    EXPECT_EQ("old", ReadTestFile(folder / "existing"));
    // Without "new" in the list, the first copy left no partial target, and neither attempt left a
    // temporary file.
    EXPECT_EQ((std::set<std::string>{"existing", "source"}), NamesIn(folder.Path()));
}
