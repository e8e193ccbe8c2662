// Test helper: a fresh folder under the system's temporary folder, removed
// with all it holds when the helper goes (links inside are not followed);
// and plain file helpers that do not go through the code under test.
#ifndef OXATEMPORARYFOLDER_H
#define OXATEMPORARYFOLDER_H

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

#endif
