#include "OXAFile.h"
#include "OXATemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

OXAFileSpecification Specification(const std::string& path_i)
{
    return OXAFileSpecification(OXAString(path_i.c_str()));
}

// Children that start together: each waits until the parent closes the pipe.
class StartingGate
{
public:
    StartingGate()
    {
        if (pipe(myPipe) != 0)
            throw std::runtime_error("pipe failed");
    }
    ~StartingGate()
    {
        Open();
        close(myPipe[0]);
    }
    void WaitInChild()
    {
        close(myPipe[1]);
        char byte;
        while (read(myPipe[0], &byte, 1) > 0) {
        }
    }
    void Open()
    {
        if (myPipe[1] >= 0)
            close(myPipe[1]);
        myPipe[1] = -1;
    }

private:
    int myPipe[2];
};

// The exit codes of children each running body_i, started together.
template <class Body>
std::vector<int> RunTogether(int count_i, Body body_i)
{
    StartingGate gate;
    std::vector<pid_t> children;
    for (int i = 0; i < count_i; ++i) {
        pid_t child = fork();
        if (child == 0) {
            gate.WaitInChild();
            _exit(body_i(i));
        }
        children.push_back(child);
    }
    gate.Open();
    std::vector<int> codes;
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

// True once some other process waits for a lock on the file with inode_i
// (blocked requests are the "->" lines of /proc/locks).
bool SomeoneWaitsForALockOn(ino_t inode_i)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string inode = ":" + std::to_string(inode_i) + " ";
    while (std::getline(locks, line))
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    return false;
}

}  // namespace

TEST(OXAFile, StaticOpenFollowsTheAccessMode)
{
    OXATemporaryFolder folder;
    EXPECT_EQ(nullptr, OXAFile::Open(Specification(folder / "missing"), OXAFile::kReadOnlyPermission, true));
    EXPECT_EQ(nullptr, OXAFile::Open(Specification(folder / "missing"), OXAFile::kWritePermission, true));
    EXPECT_EQ(nullptr, OXAFile::Open(Specification(folder / "missing"), OXA_FCC("????"), true));
    EXPECT_FALSE(OXAFile(Specification(folder / "missing")).IsOpen());

    // Append makes the file and always writes at its end.
    {
        std::unique_ptr<OXAFile> file = OXAFile::Open(Specification(folder / "log"), OXAFile::kAppendPermission, true);
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(3u, file->Write(0, 3, "abc"));
        EXPECT_EQ(3u, file->Write(0, 3, "def"));
    }
    EXPECT_EQ("abcdef", ReadTestFile(folder / "log"));

    // Write access keeps what the file holds.
    {
        std::unique_ptr<OXAFile> file = OXAFile::Open(Specification(folder / "log"), OXAFile::kWritePermission, false);
        ASSERT_NE(nullptr, file);
        EXPECT_EQ(6u, file->GetSize());
        EXPECT_EQ(1u, file->Write(1, 1, "B"));
    }
    EXPECT_EQ("aBcdef", ReadTestFile(folder / "log"));
}

TEST(OXAFile, ReadAndWriteMoveThePosition)
{
    OXATemporaryFolder folder;
    WriteTestFile(folder / "data", "0123456789");
    OXAFile file(Specification(folder / "data"));
    char bytes[16] = {};
    EXPECT_EQ(0u, file.Read(0, 4, bytes));  // not open
    EXPECT_EQ(0u, file.GetSize());
    EXPECT_FALSE(file.SetSize(0));
    ASSERT_TRUE(file.Open(OXAFile::kReadWritePermission, true));

    EXPECT_EQ(4u, file.Read(2, 4, bytes));
    EXPECT_EQ("2345", std::string(bytes, 4));
    EXPECT_EQ(6u, file.GetFilePosition());
    EXPECT_EQ(10u, file.GetSize());
    EXPECT_EQ(6u, file.GetFilePosition());  // the size does not move it
    EXPECT_EQ(2u, file.Write(2, "xy"));
    EXPECT_EQ(8u, file.GetFilePosition());
    EXPECT_EQ(2u, file.Read(16, bytes));  // short read at the end
    EXPECT_EQ(10u, file.GetFilePosition());
    EXPECT_EQ(0u, file.Read(16, bytes));

    file.SetFilePosition(0);
    EXPECT_EQ(10u, file.Read(16, bytes));
    EXPECT_EQ("012345xy89", std::string(bytes, 10));

    EXPECT_TRUE(file.SetSize(3));
    EXPECT_EQ(3u, file.GetSize());
    EXPECT_TRUE(file.SetSize(5));
    EXPECT_EQ(std::string("012\0\0", 5), ReadTestFile(folder / "data"));
    EXPECT_FALSE(file.HasWriteFailed());
}

TEST(OXAFile, AShortWriteIsRemembered)
{
    OXATemporaryFolder folder;
    WriteTestFile(folder / "data", "abc");
    std::unique_ptr<OXAFile> file = OXAFile::Open(Specification(folder / "data"), OXAFile::kReadOnlyPermission, true);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(0u, file->Write(0, 3, "xyz"));
    EXPECT_TRUE(file->HasWriteFailed());
    EXPECT_EQ("abc", ReadTestFile(folder / "data"));
}

TEST(OXAFile, CreateMakesANewEmptyFileOnly)
{
    OXATemporaryFolder folder;
    WriteTestFile(folder / "taken", "keep");
    EXPECT_FALSE(OXAFile::Create(Specification(folder / "taken")));
    EXPECT_EQ("keep", ReadTestFile(folder / "taken"));

    EXPECT_TRUE(OXAFile::Create(Specification(folder / "a/b/new")));
    struct stat status;
    ASSERT_EQ(0, stat((folder / "a/b/new").c_str(), &status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(0, status.st_size);
    EXPECT_FALSE(OXAFile::Create(Specification(folder / "a/b/new")));

    WriteTestFile(folder / "plain", "");
    EXPECT_THROW(OXAFile::Create(Specification(folder / "plain/x/y")), OXAFileSystemItem::IsNotAFolder);
}

// Files get exactly the mode asked for, whatever the file-creation mask;
// the folders made on the way are the system's folder mode, less the mask.
TEST(OXAFile, CreateGivesTheModeAskedFor)
{
    const struct
    {
        mode_t mask;
        unsigned int mode; // 0: the default
        mode_t file;
        mode_t folder;
    } cases[] = {
        {0, 0, 0640, 0750},
        {0, OXAFile::kPrivateFileMode, 0600, 0750},
        {0, OXAFile::kPublicFileMode, 0644, 0750},
        {077, OXAFile::kPublicFileMode, 0644, 0700},
        {022, 0, 0640, 0750},
    };
    for (const auto& c : cases) {
        OXATemporaryFolder folder;
        const mode_t mask = umask(c.mask);
        const bool created = c.mode ? OXAFile::Create(Specification(folder / "made/file"), c.mode)
                                    : OXAFile::Create(Specification(folder / "made/file"));
        umask(mask);
        ASSERT_TRUE(created);
        struct stat status;
        ASSERT_EQ(0, stat((folder / "made/file").c_str(), &status));
        EXPECT_EQ(c.file, status.st_mode & 07777) << std::oct << c.mode << " under " << c.mask;
        ASSERT_EQ(0, stat((folder / "made").c_str(), &status));
        EXPECT_EQ(c.folder, status.st_mode & 07777) << std::oct << c.mode << " under " << c.mask;
    }
}

TEST(OXAFile, OfManyCreatorsAtOnceExactlyOneSucceeds)
{
    OXATemporaryFolder folder;
    const std::string path = folder / "contested";
    for (int round = 0; round < 5; ++round) {
        unlink(path.c_str());
        std::vector<int> codes = RunTogether(8, [&](int) { return OXAFile::Create(Specification(path)) ? 1 : 0; });
        int made = 0;
        for (int code : codes)
            made += code;
        EXPECT_EQ(1, made) << "round " << round;
    }
}

TEST(OXAFile, LockNeedsAFileOpenForWriting)
{
    OXATemporaryFolder folder;
    WriteTestFile(folder / "data", "");
    OXAFile file(Specification(folder / "data"));
    EXPECT_FALSE(file.Lock());
    EXPECT_FALSE(file.UnLock());
    ASSERT_TRUE(file.Open(OXAFile::kReadOnlyPermission, true));
    EXPECT_FALSE(file.Lock());
    ASSERT_TRUE(file.Open(OXAFile::kWritePermission, true));
    EXPECT_TRUE(file.Lock());
    EXPECT_TRUE(file.UnLock());
}

TEST(OXAFile, ALockHeldByAForkedChildBlocksTheParentUntilReleased)
{
    OXATemporaryFolder folder;
    const std::string path = folder / "shared";
    WriteTestFile(path, "");
    struct stat status;
    ASSERT_EQ(0, stat(path.c_str(), &status));
    int locked[2];
    ASSERT_EQ(0, pipe(locked));

    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        close(locked[0]);
        OXAFile file(Specification(path));
        if (!file.Open(OXAFile::kWritePermission, true) || !file.Lock())
            _exit(1);
        if (write(locked[1], "L", 1) != 1)
            _exit(2);
        // Hold the lock until the parent is seen waiting for it (bounded, so
        // a lock that does not wait cannot hang the test), then leave a mark
        // that the parent must find once its own Lock returns.
        for (int polls = 0; polls < 10000 && !SomeoneWaitsForALockOn(status.st_ino); ++polls)
            usleep(1000);
        if (file.Write(0, 5, "child") != 5 || !file.Flush() || !file.UnLock())
            _exit(3);
        _exit(0);
    }
    close(locked[1]);
    char byte = 0;
    ASSERT_EQ(1, read(locked[0], &byte, 1));
    close(locked[0]);

    OXAFile file(Specification(path));
    ASSERT_TRUE(file.Open(OXAFile::kWritePermission, true));
    EXPECT_TRUE(file.Lock());
    EXPECT_EQ("child", ReadTestFile(path));
    EXPECT_TRUE(file.UnLock());

    int childStatus = 0;
    ASSERT_EQ(child, waitpid(child, &childStatus, 0));
    EXPECT_TRUE(WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0);
}

// The open-file lock against another open of the same file in this process:
// what a second descriptor may take at once while this one holds each kind.
TEST(OXAFile, AnOpenFileLockHoldsBackAnotherOpenOfTheFileInThisProcess)
{
    OXATemporaryFolder folder;
    const std::string path = folder / "index";
    WriteTestFile(path, "");
    const auto othersMayTake = [&path](int operation_i) {
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool taken = flock(descriptor, operation_i | LOCK_NB) == 0;
        close(descriptor);
        return taken;
    };
    const struct
    {
        OXAFile::AccessPermission access;
        OXAFile::OpenFileLockKind kind;
        bool sharedTaken, exclusiveTaken;
    } cases[] = {
        {OXAFile::kReadOnlyPermission, OXAFile::kSharedLock, true, false},
        {OXAFile::kReadOnlyPermission, OXAFile::kExclusiveLock, false, false},
        {OXAFile::kWritePermission, OXAFile::kSharedLock, true, false},
        {OXAFile::kWritePermission, OXAFile::kExclusiveLock, false, false},
    };
    for (const auto& c : cases) {
        OXAFile file(Specification(path));
        EXPECT_FALSE(file.LockOpenFile(c.kind));
        EXPECT_FALSE(file.UnLockOpenFile());
        ASSERT_TRUE(file.Open(c.access, true));
        ASSERT_TRUE(file.LockOpenFile(c.kind));
        EXPECT_EQ(c.sharedTaken, othersMayTake(LOCK_SH)) << c.kind;
        EXPECT_EQ(c.exclusiveTaken, othersMayTake(LOCK_EX)) << c.kind;
        ASSERT_TRUE(file.UnLockOpenFile());
        EXPECT_TRUE(othersMayTake(LOCK_EX)) << c.kind;
        // Closing releases it too.
        ASSERT_TRUE(file.LockOpenFile(c.kind));
        EXPECT_FALSE(othersMayTake(LOCK_EX)) << c.kind;
        EXPECT_TRUE(file.Close());
        EXPECT_TRUE(othersMayTake(LOCK_EX)) << c.kind;
    }
}

// A writer's bytes are in the file when the next holder gets the lock.
TEST(OXAFile, UnLockingAnOpenFileWritesOutWhatTheStreamHeld)
{
    OXATemporaryFolder folder;
    const std::string path = folder / "index";
    WriteTestFile(path, "");
    OXAFile file(Specification(path));
    ASSERT_TRUE(file.Open(OXAFile::kWritePermission, true));
    ASSERT_TRUE(file.LockOpenFile(OXAFile::kExclusiveLock));
    ASSERT_EQ(6u, file.Write(0, 6, "record"));
    ASSERT_TRUE(file.UnLockOpenFile());
    EXPECT_EQ("record", ReadTestFile(path));
}
