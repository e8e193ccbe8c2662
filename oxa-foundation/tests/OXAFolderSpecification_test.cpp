#include "OXAFileSystemItemArray.h"
#include "OXAFolderSpecification.h"
#include "OXATemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Text(const OXAString& string_i)
{
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

OXAString Path(const std::string& path_i)
{
    return OXAString(path_i.c_str());
}

// The entry names of a folder in the order a listing gives them.
std::vector<std::string> ListedNames(const std::string& folder_i)
{
    OXAFileSystemItemArray items;
    OXAFolderSpecification(Path(folder_i)).GetContents(items);
    std::vector<std::string> names;
    for (OXAUInt32 i = 0; i < items.GetCount(); ++i)
        names.push_back(Text(items[i].GetName()));
    return names;
}

std::set<std::string> NamesIn(const std::string& folder_i)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_i))
        names.insert(entry.path().filename().string());
    return names;
}

std::string MessageOf(const std::function<void()>& action_i)
{
    try {
        action_i();
    } catch (const OXAException& exception) {
        return exception.GetStringRepresentation();
    }
    return "no exception";
}

}  // namespace

TEST(OXAFolderSpecification, CreateMakesMissingParentsAndAnswersForTheFolderItself)
{
    OXATemporaryFolder folder;
    OXAFolderSpecification deep(Path(folder / "a/b/c"));
    EXPECT_TRUE(deep.Create());
    EXPECT_TRUE(fs::is_directory(folder / "a"));
    EXPECT_TRUE(fs::is_directory(folder / "a/b"));
    EXPECT_TRUE(deep.IsAFolder());
    EXPECT_FALSE(deep.Create());  // this call did not make it
    EXPECT_FALSE(OXAFolderSpecification(Path(folder.Path())).Create());

    // Trailing and repeated delimiters change nothing.
    EXPECT_TRUE(OXAFolderSpecification(Path(folder / "x//y/")).Create());
    EXPECT_TRUE(fs::is_directory(folder / "x/y"));
}

TEST(OXAFolderSpecification, CreateThroughAFileThrows)
{
    OXATemporaryFolder folder;
    WriteTestFile(folder / "a", "");
    EXPECT_THROW(OXAFolderSpecification(Path(folder / "a/b/c")).Create(), OXAFileSystemItem::IsNotAFolder);
    EXPECT_EQ("", ReadTestFile(folder / "a"));
}

TEST(OXAFolderSpecification, ContentsListEveryEntryButItselfAndItsParent)
{
    OXATemporaryFolder folder;
    WriteTestFile(folder / "f", "");
    WriteTestFile(folder / ".hidden", "");
    fs::create_directory(folder / "d");
    OXAFolderSpecification specification(Path(folder.Path()));

    OXAFileSystemItemArray items;
    specification.GetContents(items);
    std::set<std::string> paths;
    for (OXAUInt32 i = 0; i < items.GetCount(); ++i)
        paths.insert(Text(items[i].GetPath()));
    EXPECT_EQ((std::set<std::string>{folder / "f", folder / ".hidden", folder / "d"}), paths);

    // Appends: a second listing adds every entry again.
    specification.GetContents(items);
    EXPECT_EQ(6u, items.GetCount());

    static std::vector<std::string> seen;
    seen.clear();
    OXAFileSystemItemArray none;
    specification.GetContents(none, [](const OXAFolderSpecification::GetContentsItemSelectionProcOSData& entry_i) {
        seen.push_back(entry_i.myName);
        return false;
    });
    EXPECT_EQ(0u, none.GetCount());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ((std::vector<std::string>{".hidden", "d", "f"}), seen);

    OXAFileSystemItemArray visible;
    specification.GetContents(visible, [](const OXAFolderSpecification::GetContentsItemSelectionProcOSData& entry_i) {
        return entry_i.myName[0] != '.';
    });
    EXPECT_EQ(2u, visible.GetCount());

    OXAFileSystemItemArray missing;
    OXAFolderSpecification(Path(folder / "missing")).GetContents(missing);
    EXPECT_EQ(0u, missing.GetCount());
}

TEST(OXAFolderSpecification, MoveToFindsOrMakesANamedItem)
{
    OXATemporaryFolder folder;
    WriteTestFile(folder / "file", "");
    OXAFolderSpecification specification(Path(folder.Path()));

    EXPECT_EQ(folder / "file", Text(specification.MoveTo("file").GetPath()));
    EXPECT_EQ("ITEM NOT FOUND", MessageOf([&] { specification.MoveTo("missing"); }));
    EXPECT_EQ("ITEM NOT FOUND", MessageOf([&] { specification.MoveTo(OXAString('x', 256)); }));
    EXPECT_EQ("ITEM NOT FOUND", MessageOf([&] { specification.MoveTo(OXAString('x', 256), true); }));
    EXPECT_THROW(specification.MoveTo("file", true), OXAFileSystemItem::IsNotAFolder);

    OXAFolderSpecification made = specification.MoveTo("made", true);
    EXPECT_TRUE(made.IsAFolder());
    EXPECT_EQ(folder / "made", Text(made.GetPath()));
    EXPECT_EQ(folder / "made", Text(specification.MoveTo("made", false).GetPath()));

    // Without parents: a folder two levels down cannot be made.
    EXPECT_EQ("Folder Error: " + (folder / "no/sub"), MessageOf([&] { specification.MoveTo("no/sub", true); }));
    EXPECT_EQ("Folder Error: " + (folder / "no/sub/"), MessageOf([&] { specification.MoveTo("no/sub/", true); }));
    EXPECT_EQ("Folder Error: " + (folder / "absent"), MessageOf([&] { specification.MoveTo("absent", false); }));
}

TEST(OXAFolderSpecification, DeleteRemovesEverythingInside)
{
    OXATemporaryFolder folder;
    fs::create_directories(folder / "top/a/b/c");
    WriteTestFile(folder / "top/f", "1");
    WriteTestFile(folder / "top/a/g", "2");
    WriteTestFile(folder / "top/a/b/c/h", "3");
    fs::create_symlink(folder / "nowhere", folder / "top/a/dangling");
    mkfifo((folder / "top/a/b/fifo").c_str(), 0600);

    EXPECT_TRUE(OXAFolderSpecification(Path(folder / "top/")).Delete());
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "top")));
    EXPECT_FALSE(OXAFolderSpecification(Path(folder / "top")).Delete());
}

TEST(OXAFolderSpecification, DeleteNeverFollowsALink)
{
    OXATemporaryFolder folder;
    fs::create_directories(folder / "outside/inner");
    WriteTestFile(folder / "outside/keep", "kept");
    WriteTestFile(folder / "outside/inner/keep", "kept");
    fs::create_directory(folder / "top");
    fs::create_directory_symlink(folder / "outside", folder / "top/link");
    fs::create_symlink(folder / "outside/keep", folder / "top/filelink");

    EXPECT_TRUE(OXAFolderSpecification(Path(folder / "top")).Delete());
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "top")));
    EXPECT_EQ("kept", ReadTestFile(folder / "outside/keep"));
    EXPECT_EQ("kept", ReadTestFile(folder / "outside/inner/keep"));

    // A folder path that is itself a link loses the link, not what it leads to.
    fs::create_directory_symlink(folder / "outside", folder / "alias");
    EXPECT_TRUE(OXAFolderSpecification(Path(folder / "alias/")).Delete());
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "alias")));
    EXPECT_EQ("kept", ReadTestFile(folder / "outside/inner/keep"));
}

// Removal fails only for entries the deleting process may not remove: the
// walk runs as "nobody" over entries that root made in folders with the
// sticky bit.
TEST(OXAFolderSpecification, DeleteGoesOnAfterAFileFailureAndStopsAfterAFolderFailure)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand entries to another user";
    OXATemporaryFolder folder;
    chmod(folder.Path().c_str(), 0755);
    const std::string top = folder / "top";
    const std::string bad = top + "/bad";
    fs::create_directories(bad);
    chmod(top.c_str(), 0777);
    chmod(bad.c_str(), 01777);
    WriteTestFile(bad + "/theirs", "root's");

    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        // Own entries on both sides of the one that fails, in listing order.
        auto fillAround = [](const std::string& where_i, const std::string& failing_i) {
            for (int i = 0; i < 200; ++i) {
                std::vector<std::string> order = ListedNames(where_i);
                if (order.size() > 2 && order.front() != failing_i && order.back() != failing_i)
                    return true;
                std::string name = "mine" + std::to_string(i);
                if (i % 2 == 0)
                    WriteTestFile(where_i + "/" + name, "x");
                else if (mkdir((where_i + "/" + name).c_str(), 0777) != 0)
                    return false;
            }
            return false;
        };
        if (!fillAround(bad, "theirs") || !fillAround(top, "bad"))
            _exit(11);
        std::vector<std::string> topOrder = ListedNames(top);
        if (OXAFolderSpecification(Path(top)).Delete())
            _exit(12);
        // The file failure did not stop the walk inside "bad".
        if (NamesIn(bad) != std::set<std::string>{"theirs"})
            _exit(13);
        // The folder failure stopped the walk in "top": what came before "bad"
        // is gone, what came after is untouched.
        auto failing = std::find(topOrder.begin(), topOrder.end(), "bad");
        std::set<std::string> expected(failing, topOrder.end());
        if (NamesIn(top) != expected)
            _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "10 privileges, 11 set-up, 12 answer, 13 file failure, 14 folder failure";
    EXPECT_EQ("root's", ReadTestFile(bad + "/theirs"));
}
