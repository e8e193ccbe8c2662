/*
 * Exercises replacing a file by way of a temporary one in the target's folder: content is written
 * through GetFile, and Commit puts it under the target's name. Save is held to the same promises
 * in a single call. The tests list the folder after success, after failure and after a replacement
 * is dropped, to show that the temporary file is gone. Where nothing was committed, they also
 * check that what stood under the target's name is unchanged.
 */
#include "OXAFileReplacement.h"
#include "OXAFile.h"
#include "OXATemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

OXAFileSpecification Specification(const std::string& path_i)
{
    return OXAFileSpecification(OXAString(path_i.c_str()));
}

std::set<std::string> NamesIn(const std::string& folder_i)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_i))
        names.insert(entry.path().filename().string());
    return names;
}

// Keeps the permission, set-id and sticky bits and drops the file type. The result 0 also stands
// for a path that cannot be examined.
mode_t ModeOf(const std::string& path_i)
{
    struct stat status;
    return stat(path_i.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

}  // namespace

TEST(OXAFileReplacement, SaveWritesANewFileOrReplacesTheOldOne)
{
    OXATemporaryFolder folder;
    const std::string path = folder / "data";
    EXPECT_TRUE(OXAFileReplacement::Save(Specification(path), "first"));
    EXPECT_EQ("first", ReadTestFile(path));

    chmod(path.c_str(), 0640);
    // Six bytes with a zero in the middle: the length of the string decides what is written, not
    // the first zero.
    EXPECT_TRUE(OXAFileReplacement::Save(Specification(path), OXAString("sec\0nd", 6)));
    EXPECT_EQ(std::string("sec\0nd", 6), ReadTestFile(path));
    EXPECT_EQ(0640u, ModeOf(path));
    // The target alone is left, so neither save kept its temporary file.
    EXPECT_EQ(std::set<std::string>{"data"}, NamesIn(folder.Path()));

    // Missing folders on the way are made.
    EXPECT_TRUE(OXAFileReplacement::Save(Specification(folder / "a/b/c"), "deep"));
    EXPECT_EQ("deep", ReadTestFile(folder / "a/b/c"));
}

// Modes whatever the file-creation mask: the temporary file is never open to
// more than the replacement's mode, a new target gets that mode, an existing
// one keeps its own but never stays writable by others, and a private
// replacement closes it to group and others, whatever the new file's mode.
TEST(OXAFileReplacement, Modes)
{
    // Worked through for an existing 0666: keeping the target's access takes away only the others'
    // write bit 0002, which leaves 0664, while private access leaves 0600. The mode passed for the
    // new file plays no part in either result.
    const struct
    {
        const char* what;
        mode_t existing; // 0: no target yet
        unsigned int mode;
        OXAFileReplacement::TargetAccess access;
        mode_t result;
    } cases[] = {
        {"new, default", 0, OXAFile::kDefaultFileMode, OXAFileReplacement::kKeepTargetAccess, 0640},
        {"new, private", 0, OXAFile::kPrivateFileMode, OXAFileReplacement::kPrivateAccess, 0600},
        {"existing keeps its mode", 0604, OXAFile::kDefaultFileMode, OXAFileReplacement::kKeepTargetAccess, 0604},
        {"existing loses others' write", 0666, OXAFile::kDefaultFileMode, OXAFileReplacement::kKeepTargetAccess, 0664},
        {"existing keeps group read under a private new mode", 0644, OXAFile::kPrivateFileMode,
         OXAFileReplacement::kKeepTargetAccess, 0644},
        {"existing private becomes private", 0666, OXAFile::kDefaultFileMode, OXAFileReplacement::kPrivateAccess,
         0600},
    };
    // With a mask of 0 the system takes no bits away, so a file created with too open a mode shows
    // up as such.
    const mode_t mask = umask(0);
    for (const auto& c : cases) {
        OXATemporaryFolder folder;
        const std::string path = folder / "prefs";
        if (c.existing) {
            WriteTestFile(path, "old");
            chmod(path.c_str(), c.existing);
        }
        OXAFileReplacement replacement(Specification(path), c.mode, OXAFile::kDefaultFolderMode, c.access);
        ASSERT_NE(nullptr, replacement.GetFile()) << c.what;
        // The temporary file's name is not fixed here, so whatever is not the target is taken for
        // it. It is examined before the first write and before Commit, when it must already have
        // its restricted mode.
        for (const std::string& name : NamesIn(folder.Path())) {
            if (name != "prefs") {
                EXPECT_EQ(c.mode, ModeOf(folder / name)) << c.what << ": the temporary file";
            }
        }
        replacement.GetFile()->WriteLine("new", true);
        EXPECT_TRUE(replacement.Commit()) << c.what;
        EXPECT_EQ(c.result, ModeOf(path)) << c.what;
    }
    umask(mask);
}

TEST(OXAFileReplacement, LinesWrittenThroughTheFileAppearOnlyAtCommit)
{
    OXATemporaryFolder folder;
    const std::string path = folder / "prefs";
    WriteTestFile(path, "old\n");
    OXAFileReplacement replacement(Specification(path));
    OXATextFile* file = replacement.GetFile();
    ASSERT_NE(nullptr, file);
    file->WriteLine("one", true);
    file->WriteLine("two", true);
    EXPECT_EQ("old\n", ReadTestFile(path));
    EXPECT_TRUE(replacement.Commit());
    // A commit ends the replacement: GetFile gives null from then on, and a second Commit is
    // refused without disturbing the file just put in place.
    EXPECT_EQ(nullptr, replacement.GetFile());
    EXPECT_FALSE(replacement.Commit());
    EXPECT_EQ("one\ntwo\n", ReadTestFile(path));
    EXPECT_EQ(std::set<std::string>{"prefs"}, NamesIn(folder.Path()));
}

TEST(OXAFileReplacement, AReplacementNotCommittedLeavesNoTrace)
{
    OXATemporaryFolder folder;
    const std::string path = folder / "data";
    WriteTestFile(path, "old");
    {
        // The inner block ends the replacement's life without a Commit, so its destructor has to
        // clean up before the checks that follow.
        OXAFileReplacement replacement(Specification(path));
        ASSERT_NE(nullptr, replacement.GetFile());
        replacement.GetFile()->Write(OXAString("new"));
        // Two names show that the temporary file really lies beside the target at this point;
        // otherwise finding it gone later would prove nothing.
        EXPECT_EQ(2u, NamesIn(folder.Path()).size());
    }
    EXPECT_EQ("old", ReadTestFile(path));
    EXPECT_EQ(std::set<std::string>{"data"}, NamesIn(folder.Path()));
}

// Runs body_i in a child whose writes past 4096 bytes fail, as on a full
// disk (the limit stays in the child); the child's exit code.
template <class Body>
int RunWithFullDisk(Body body_i)
{
    // The limit set below is a hard one, which an ordinary process cannot raise again, so it has
    // to be confined to a child.
    pid_t child = fork();
    if (child == 0) {
        // Passing the file size limit raises SIGXFSZ, which ends the process by default. Once it
        // is ignored, the write returns an error instead, and the code under test has to handle
        // it.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {4096, 4096};
        // body_i has returned by the time _exit runs, so its local objects are already destroyed.
        // _exit then skips the exit handlers and output buffers copied from the parent. Code 2
        // means the limit could not be set.
        _exit(setrlimit(RLIMIT_FSIZE, &limit) != 0 ? 2 : body_i());
    }
    int status = 0;
    // A failed fork, a failed wait and a child ended by a signal all give -1, which no exit code
    // can equal.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(OXAFileReplacement, AFailedWriteKeepsTheOldFile)
{
    OXATemporaryFolder folder;
    const std::string path = folder / "data";
    WriteTestFile(path, "old contents");
    // A failed expectation in the child would not reach the parent, so the result travels as an
    // exit code: 0 for a refused commit, 3 for no file to write to.
    EXPECT_EQ(0, RunWithFullDisk([&] {
                  OXAFileReplacement replacement(Specification(path));
                  OXATextFile* file = replacement.GetFile();
                  if (!file)
                      return 3;
                  // With its line end each line takes 25 bytes, so 1000 of them come to 25000,
                  // well past the limit of 4096. The results of WriteLine are not looked at:
                  // Commit itself must notice that an earlier write failed.
                  for (int i = 0; i < 1000; ++i)
                      file->WriteLine("a line that will not fit", false);
                  return replacement.Commit() ? 1 : 0;
              }))
        << "1: the commit claimed success";
    EXPECT_EQ("old contents", ReadTestFile(path));
    EXPECT_EQ(std::set<std::string>{"data"}, NamesIn(folder.Path()));

    // The same promise for Save, whose 10000 bytes are also past the limit: it must return false
    // and keep the old file.
    EXPECT_EQ(0, RunWithFullDisk([&] {
                  return OXAFileReplacement::Save(Specification(path), OXAString('x', 10000)) ? 1 : 0;
              }));
    EXPECT_EQ("old contents", ReadTestFile(path));
    EXPECT_EQ(std::set<std::string>{"data"}, NamesIn(folder.Path()));
}

TEST(OXAFileReplacement, AFailedRenameKeepsWhatIsThere)
{
    OXATemporaryFolder folder;
    const std::string path = folder / "data";
    OXAFileReplacement replacement(Specification(path));
    ASSERT_NE(nullptr, replacement.GetFile());
    replacement.GetFile()->Write(OXAString("new"));
    // A folder takes the name before the commit: the file cannot replace it.
    fs::create_directory(path);
    // The file inside would be lost if Commit cleared the folder away to make room.
    WriteTestFile(folder / "data/inside", "kept");
    EXPECT_FALSE(replacement.Commit());
    EXPECT_EQ("kept", ReadTestFile(folder / "data/inside"));
    EXPECT_EQ(std::set<std::string>{"data"}, NamesIn(folder.Path()));
}

TEST(OXAFileReplacement, NoReplacementWithoutAName)
{
    OXATemporaryFolder folder;
    // The path ends in a delimiter, so no file name is left. That shows as a null file and a
    // refused Commit, not as an exception.
    OXAFileReplacement replacement(Specification(folder / "missing/"));
    EXPECT_EQ(nullptr, replacement.GetFile());
    EXPECT_FALSE(replacement.Commit());
}
