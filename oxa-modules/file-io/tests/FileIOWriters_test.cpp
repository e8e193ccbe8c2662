// The writers of oxaModifyFile, alone against the fake host, with faults
// injected at each step in turn: the temporary file cannot be made, each
// write fails as on a full disk, the rename fails. The old file must stay
// byte for byte, and nothing of the attempt may stay beside it.
#include "FileIOTags.h"
#include "OXAFakeModuleHost.h"
#include "OXATemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The faults: this program's own definitions of the system calls, which the
// module's code linked into it reaches first. Off, they pass every call on.
namespace {
// Both flags act on the whole process, test framework included, so a test must set one just before
// the call under test and clear it straight after.
std::atomic<bool> gFailCreation{false};
std::atomic<bool> gFailRename{false};

// RTLD_NEXT looks up the name past this program, in the libraries loaded after it. A plain call to
// open or rename here would come back to the definitions below and recurse without end.
template <class Function>
Function Next(const char* name_i)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name_i));
}

int OpenFile(const char* name_i, const char* path_i, int flags_i, va_list arguments_i)
{
    mode_t mode = 0;
    // Callers pass a mode only with these flags, and fetching an argument that was not passed is
    // undefined.
    if (flags_i & (O_CREAT | O_TMPFILE))
        mode = va_arg(arguments_i, mode_t);
    // Only creating opens fail, so opening an existing file for reading still works while the
    // fault is on.
    if (gFailCreation && (flags_i & O_CREAT)) {
        errno = ENOSPC;
        return -1;
    }
    static auto open = Next<int (*)(const char*, int, ...)>(name_i);
    return open(path_i, flags_i, mode);
}
}  // namespace

extern "C" int open(const char* path_i, int flags_i, ...)
{
    va_list arguments;
    va_start(arguments, flags_i);
    const int descriptor = OpenFile("open", path_i, flags_i, arguments);
    va_end(arguments);
    return descriptor;
}

// glibc code built for large file offsets calls open64 instead of open, so both names have to lead
// to the same fault.
extern "C" int open64(const char* path_i, int flags_i, ...)
{
    va_list arguments;
    va_start(arguments, flags_i);
    const int descriptor = OpenFile("open64", path_i, flags_i, arguments);
    va_end(arguments);
    return descriptor;
}

extern "C" int rename(const char* from_i, const char* to_i) noexcept
{
    if (gFailRename) {
        errno = EIO;
        return -1;
    }
    static auto next = Next<int (*)(const char*, const char*)>("rename");
    return next(from_i, to_i);
}

namespace {

// Lists direct entries only, hidden ones included. A set makes the comparison independent of
// directory order.
std::set<std::string> NamesIn(const std::string& folder_i)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_i))
        names.insert(entry.path().filename().string());
    return names;
}

// The mask drops the file type and keeps the permission bits. A missing file gives 0, which
// matches none of the expected modes.
mode_t ModeOf(const std::string& path_i)
{
    struct stat status;
    return stat(path_i.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The letters A to W repeat every 23 bytes, which does not divide 4096: offset 4096 holds 'C', not
// 'A'. A block that is lost, doubled or misplaced therefore shows in the comparison.
std::string Text(size_t size_i)
{
    std::string text;
    for (size_t i = 0; i < size_i; ++i)
        text += static_cast<char>('A' + i % 23);
    return text;
}

typedef OXAAPI_Status (*Writer)(OXAModuleInfo*, const std::string&, const std::string&);

OXAAPI_Status Write(OXAModuleInfo* info_i, const std::string& path_i, const std::string& text_i)
{
    OXAFileSpecification file(OXAString(path_i.c_str()));
    return WriteToFile(info_i, file, OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size())), false);
}

OXAAPI_Status Append(OXAModuleInfo* info_i, const std::string& path_i, const std::string& text_i)
{
    OXAFileSpecification file(OXAString(path_i.c_str()));
    return AppendToFile(info_i, file, OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size())), false);
}

// The writer's status in a child whose file writes stop at limit_i bytes.
OXAAPI_Status WithFullDisk(Writer writer_i, rlim_t limit_i, const std::string& path_i, const std::string& text_i)
{
    int pipe_descriptors[2];
    // Callers expect kOXAStatusUnknownError, so a harness failure reports success and makes the
    // test fail instead of passing unnoticed.
    if (pipe(pipe_descriptors) != 0)
        return kOXAStatusSuccess;
    // The limit lives and dies with the child, so the parent's own file writes go on. If fork
    // fails, the parent path finds the pipe at its end and returns success, as above.
    pid_t child = fork();
    if (child == 0) {
        close(pipe_descriptors[0]);
        OXAAPI_Status status;
        {
            // _exit runs no destructors, so this block is what ends both objects. The host goes
            // first, still under the limit.
            FileSizeLimit limit(limit_i);
            OXAFakeModuleHost host;
            status = writer_i(host.Info(), path_i, text_i);
        }
        // _exit keeps the child from running the remaining tests or flushing output buffers copied
        // from the parent.
        _exit(write(pipe_descriptors[1], &status, sizeof status) == sizeof status ? 0 : 1);
    }
    // With this end left open, the read below would wait forever on a child that died before
    // writing.
    close(pipe_descriptors[1]);
    OXAAPI_Status status = kOXAStatusSuccess;
    if (read(pipe_descriptors[0], &status, sizeof status) != sizeof status)
        status = kOXAStatusSuccess;
    close(pipe_descriptors[0]);
    int exit = 0;
    waitpid(child, &exit, 0);
    return status;
}

// 12388 bytes: three full blocks of 4096 and a partial one of 100.
const size_t kTextSize = 3 * 4096 + 100;

}  // namespace

TEST(FileIOWriters, WriteReplacesTheFileAndKeepsItsMode)
{
    OXATemporaryFolder folder;
    WriteTestFile(folder / "data.txt", "old contents");
    // 0640 differs from the 0600 expected of a new file below, so the check can tell a kept mode
    // from a fresh one.
    chmod((folder / "data.txt").c_str(), 0640);
    OXAFakeModuleHost host;
    EXPECT_EQ(kOXAStatusSuccess, Write(host.Info(), folder / "data.txt", Text(kTextSize)));
    EXPECT_EQ(Text(kTextSize), ReadTestFile(folder / "data.txt"));
    EXPECT_EQ(0640u, ModeOf(folder / "data.txt"));
    EXPECT_EQ(kOXAStatusSuccess, Write(host.Info(), folder / "new/deeper/file.txt", "x"));
    EXPECT_EQ(0600u, ModeOf(folder / "new/deeper/file.txt"));
    EXPECT_EQ(0700u, ModeOf(folder / "new/deeper"));
    EXPECT_EQ((std::set<std::string>{"data.txt", "new"}), NamesIn(folder.Path()));
}

TEST(FileIOWriters, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    OXATemporaryFolder folder;
    const std::string path = folder / "data.txt";
    const std::string old = "old contents\r\n";
    WriteTestFile(path, old);
    const std::string text = Text(kTextSize);
    // A case has either a fault or a limit. With 2 * 4096 + 1, two blocks fit and the third breaks
    // off after one byte; with kTextSize - 1 only the final byte is refused.
    const struct
    {
        const char* step;
        std::atomic<bool>* fault;
        rlim_t limit; // with no fault: writes stop there
    } cases[] = {
        {"temporary file", &gFailCreation, 0},
        {"first write", nullptr, 0},
        {"a byte into the first write", nullptr, 1},
        {"second block", nullptr, 4096},
        {"third block", nullptr, 2 * 4096 + 1},
        {"last byte", nullptr, kTextSize - 1},
        {"rename", &gFailRename, 0},
    };
    for (const auto& c : cases) {
        OXAFakeModuleHost host;
        OXAAPI_Status status;
        // Fault cases run in this process, where the host's error texts can be read. A limited
        // write has its host in the child, and only the status comes back.
        if (c.fault) {
            *c.fault = true;
            status = Write(host.Info(), path, text);
            *c.fault = false;
            EXPECT_EQ("The file could not be created due to an unknown error.", host.errorText) << c.step;
            EXPECT_EQ("Make sure the location is correct and try again.", host.errorSuggestion) << c.step;
        } else {
            status = WithFullDisk(Write, c.limit, path, text);
        }
        EXPECT_EQ(kOXAStatusUnknownError, status) << c.step;
        EXPECT_EQ(old, ReadTestFile(path)) << c.step;
        EXPECT_EQ(std::set<std::string>{"data.txt"}, NamesIn(folder.Path())) << c.step;
    }
    // The same text fits when nothing fails.
    OXAFakeModuleHost host;
    EXPECT_EQ(kOXAStatusSuccess, Write(host.Info(), path, text));
    EXPECT_EQ(text, ReadTestFile(path));
}

TEST(FileIOWriters, AFailedAppendCutsTheFileBackToWhatItHeld)
{
    OXATemporaryFolder folder;
    const std::string old = "line one\r\n";
    const std::string text = Text(kTextSize);
    // The old text is 10 bytes and the append starts behind it: limit 10 refuses its first byte,
    // 11 lets one through, and 12397 refuses only the last.
    for (rlim_t limit : {rlim_t(0), rlim_t(old.size()), rlim_t(old.size() + 1), rlim_t(4096), rlim_t(old.size() + kTextSize - 1)}) {
        WriteTestFile(folder / "log.txt", old);
        EXPECT_EQ(kOXAStatusUnknownError, WithFullDisk(Append, limit, folder / "log.txt", text)) << limit;
        EXPECT_EQ(old, ReadTestFile(folder / "log.txt")) << limit;
        // A file the append made goes again.
        if (limit < text.size()) {
            EXPECT_EQ(kOXAStatusUnknownError, WithFullDisk(Append, limit, folder / "made.txt", text)) << limit;
            EXPECT_FALSE(fs::exists(folder / "made.txt")) << limit;
        }
    }
    OXAFakeModuleHost host;
    EXPECT_EQ(kOXAStatusSuccess, Append(host.Info(), folder / "log.txt", "two\r\n"));
    EXPECT_EQ(old + "two\r\n", ReadTestFile(folder / "log.txt"));
    // none.txt does not exist, so the append has to create it and meets the fault before any byte
    // is written.
    gFailCreation = true;
    EXPECT_EQ(kOXAStatusUnknownError, Append(host.Info(), folder / "none.txt", "x"));
    gFailCreation = false;
    EXPECT_EQ("The file could not be created due to an unknown error.", host.errorText);
    EXPECT_EQ((std::set<std::string>{"log.txt"}), NamesIn(folder.Path()));
}
