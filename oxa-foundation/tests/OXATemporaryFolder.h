// Test helper: a fresh folder under the system's temporary folder, removed
// with all it holds when the helper goes (links inside are not followed);
// plain file helpers that do not go through the code under test; and a
// file-size limit that makes writes fail as on a full disk.
#ifndef OXATEMPORARYFOLDER_H
#define OXATEMPORARYFOLDER_H

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

class OXATemporaryFolder
{
public:
    OXATemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "oxa-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        myPath = pattern;
    }
    OXATemporaryFolder(const OXATemporaryFolder&) = delete;
    OXATemporaryFolder& operator=(const OXATemporaryFolder&) = delete;
    ~OXATemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(myPath, ignored);
    }

    const std::string& Path() const { return myPath; }
    // The path of name_i inside the folder.
    std::string operator/(const std::string& name_i) const { return myPath + "/" + name_i; }

private:
    std::string myPath;
};

inline void WriteTestFile(const std::string& path_i, const std::string& bytes_i)
{
    std::ofstream(path_i, std::ios::binary | std::ios::trunc) << bytes_i;
}

inline std::string ReadTestFile(const std::string& path_i)
{
    std::ifstream in(path_i, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Holds writes to regular files to a few bytes while it lives, as a full disk would.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes_i)
    {
        myOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &myOldLimit);
        rlimit limit = myOldLimit;
        limit.rlim_cur = bytes_i;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &myOldLimit);
        std::signal(SIGXFSZ, myOldHandler);
    }

private:
    rlimit myOldLimit;
    void (*myOldHandler)(int);
};

#endif
