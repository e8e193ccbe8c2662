/*
 * Checks how OXAStringUtility finds or creates a file under a name that is still free, and which
 * paths it reports as runnable or hidden. The naming tests set up a known state in a temporary
 * folder, pass in a wanted path and read the answer from the same OXAFileSpecification, which the
 * calls change in place. One test lets eight forked processes compete for a single name and
 * gathers their answers through a pipe.
 */
#include "OXAFileSpecification.h"
#include "OXAStringUtility.h"
#include "OXATemporaryFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Copies by length rather than up to a terminator, so a zero byte inside the text would show up in
// a comparison.
std::string Text(const OXAString& string_i)
{
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

OXAFileSpecification Specification(const std::string& path_i)
{
    return OXAFileSpecification(OXAString(path_i.c_str()));
}

}  // namespace

TEST(OXAStringUtilityFileNames, NumbersGoBeforeTheExtension)
{
    struct
    {
        std::vector<std::string> taken;
        // The number goes in front of the last dot: "a.b.c" gives "a.b1.c", and ".profile", whose
        // only dot comes first, gives "1.profile".
        std::string name, expected;
    } cases[] = {
        {{}, "free.txt", "free.txt"},
        {{"readme"}, "readme", "readme1"},
        {{".profile"}, ".profile", "1.profile"},
        {{"a.b.c"}, "a.b.c", "a.b1.c"},
        {{"photo.jpg", "photo1.jpg"}, "photo.jpg", "photo2.jpg"},
        {{"photo.jpg", "photo1.jpg", "photo2.jpg", "photo3.jpg", "photo4.jpg", "photo5.jpg", "photo6.jpg",
          "photo7.jpg", "photo8.jpg", "photo9.jpg", "photo10.jpg"},
         "photo.jpg",
         "photo11.jpg"},
        {{"dir"}, "dir", "dir1"},  // a folder takes a name as well
    };
    for (const auto& c : cases) {
        OXATemporaryFolder folder;
        for (const std::string& name : c.taken)
            if (name == "dir")
                mkdir((folder / name).c_str(), 0777);
            else
                WriteTestFile(folder / name, "");
        // Redefined, since an OXAFileSpecification cannot be built on a folder.
        OXAFileSpecification specification;
        specification.Redefine(OXAString((folder / c.name).c_str()));
        // The search must leave the folder as it was. If it made the file, the creating call below
        // would find the expected name taken and answer with the next number.
        EXPECT_TRUE(OXAStringUtility::FindAvailableFilename(specification)) << c.name;
        EXPECT_EQ(folder / c.expected, Text(specification.GetPath())) << c.name;

        OXAFileSpecification created;
        created.Redefine(OXAString((folder / c.name).c_str()));
        EXPECT_TRUE(OXAStringUtility::CreateAvailableFile(created)) << c.name;
        EXPECT_EQ(folder / c.expected, Text(created.GetPath())) << c.name;
        EXPECT_TRUE(created.IsAFile());
    }
}

TEST(OXAStringUtilityFileNames, NoNameOrABrokenPathGivesFalse)
{
    OXATemporaryFolder folder;
    // The trailing slash leaves no file name to number, and the failed search must hand the path
    // back unchanged.
    OXAFileSpecification noName(OXAString((folder / "missing/").c_str()));
    EXPECT_FALSE(OXAStringUtility::FindAvailableFilename(noName));
    EXPECT_EQ(folder / "missing/", Text(noName.GetPath()));
    EXPECT_FALSE(OXAStringUtility::CreateAvailableFile(noName));

    // The folder above is a file: the file layer throws, the answer is false.
    WriteTestFile(folder / "plain", "");
    OXAFileSpecification underFile = Specification(folder / "plain/x.txt");
    EXPECT_FALSE(OXAStringUtility::FindAvailableFilename(underFile));
    EXPECT_FALSE(OXAStringUtility::CreateAvailableFile(underFile));

    // A missing folder: every name is free, and creating makes the folder.
    OXAFileSpecification inMissing = Specification(folder / "new/x.txt");
    EXPECT_TRUE(OXAStringUtility::FindAvailableFilename(inMissing));
    EXPECT_TRUE(OXAStringUtility::CreateAvailableFile(inMissing));
    EXPECT_EQ(folder / "new/x.txt", Text(inMissing.GetPath()));
    EXPECT_TRUE(inMissing.IsAFile());
}

TEST(OXAStringUtilityFileNames, CreatorsRacingForOneNameEachGetTheirOwnFile)
{
    OXATemporaryFolder folder;
    const int kCreators = 8;
    int results[2];
    ASSERT_EQ(0, pipe(results));
    // The gate pipe never carries a byte. Its readers wake when the last write end is closed,
    // which lets the children start at nearly the same moment.
    int gate[2];
    ASSERT_EQ(0, pipe(gate));
    std::vector<pid_t> children;
    for (int i = 0; i < kCreators; ++i) {
        pid_t child = fork();
        ASSERT_NE(-1, child);
        if (child == 0) {
            // A child inherits the write end as well; kept open, it would hold back the end of
            // file that this child and its siblings wait for.
            close(gate[1]);
            char byte;
            while (read(gate[0], &byte, 1) > 0) {
            }
            OXAFileSpecification specification = Specification(folder / "upload.jpg");
            if (!OXAStringUtility::CreateAvailableFile(specification))
                _exit(1);
            // One short write per line: a pipe takes up to PIPE_BUF bytes in one piece, so the
            // lines of different children do not mix.
            std::string line = Text(specification.GetName()) + "\n";
            // _exit skips the exit handlers and output buffers copied from the parent. Status 1
            // means no file was created, 2 that the name was not fully reported.
            _exit(write(results[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 2);
        }
        children.push_back(child);
    }
    close(gate[1]);
    close(results[1]);
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string lines;
    char buffer[256];
    ssize_t count;
    while ((count = read(results[0], buffer, sizeof buffer)) > 0)
        lines.append(buffer, count);
    close(results[0]);
    close(gate[0]);

    // A set folds duplicates, so two children that got the same name would leave fewer than eight
    // names and fail the comparison.
    std::set<std::string> names;
    size_t start = 0;
    for (size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1)
        names.insert(lines.substr(start, end - start));
    std::set<std::string> expected = {"upload.jpg"};
    for (int i = 1; i < kCreators; ++i)
        expected.insert("upload" + std::to_string(i) + ".jpg");
    EXPECT_EQ(expected, names);
}

// What a tag may not write for a visitor: every segment and every inner
// extension counts, since Apache's handlers match inner extensions too.
TEST(OXAStringUtilityFileNames, RunnableOrHiddenPaths)
{
    // A segment that begins with a dot is refused unless it is "." or "..". An extension must
    // match in full and follow a dot, in any letter case: "a.php_txt", "a.oxax" and plain "php"
    // pass.
    const struct {
        const char* path;
        bool refused;
    } cases[] = {
        {"notes.txt", false},          {"site/data/list.txt", false}, {"../up/a.txt", false},
        {"./a.txt", false},            {"/a//b.txt", false},          {"foxa.txt", false},
        {"a.oxax", false},             {"a.php_txt", false},          {"php", false},
        {"", false},                   {"a.", false},                 {".htaccess", true},
        {"sub/.htpasswd", true},       {".git/config", true},         {"a.oxa", true},
        {"A.OXAModule", true},         {"a.PHP", true},               {"a.php5", true},
        {"a.phtml", true},             {"a.phar", true},              {"a.shtml", true},
        {"run.cgi", true},             {"a.php.txt", true},           {"x.oxa.jpg", true},
        {"dir.php/a.txt", true},       {"a..phtml", true},            {"/site/../w/pwn.oxa", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.refused, OXAStringUtility::IsRunnableOrHiddenPath(c.path)) << c.path;
}
