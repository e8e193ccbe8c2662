// The file I/O module through the real host: pages with its tags in a region
// folder of real files, the bytes on disk checked after every change, and a
// table of locations in which every refused one leaves the disk as it was.
#include "OXAModuleTestHost.h"
#include "OXARegionPreferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <ctime>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs pages holding the module's tags through a test host and compares three things with what is
// expected: the page's output, the type line of its error page and the real files on disk. The
// fixture builds a region with a folder outside it and links between them; a test adds its own
// files, runs pages with Body and reads the result with ErrorOf, ReadFile or ModeOf. Disk gives a
// snapshot that is compared before and after. Most tests walk a table, so a new case is usually
// one more row.
std::string ReadFile(const std::string& path_i)
{
    std::ifstream in(path_i, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the parent folders first, since a stream does not create them. The stream is a temporary
// that is destroyed at the end of its statement, so the bytes are flushed and the file closed
// before a page reads it.
void WriteFile(const std::string& path_i, const std::string& bytes_i)
{
    fs::create_directories(fs::path(path_i).parent_path());
    std::ofstream(path_i, std::ios::binary | std::ios::trunc) << bytes_i;
}

// The permission bits of the item itself, as lstat does not follow a link. The mask 07777 drops
// the file type but keeps the set-ID and sticky bits. A missing item gives 0, which cannot be
// mistaken for 0600 or 0700.
mode_t ModeOf(const std::string& path_i)
{
    // The word struct is required: the function stat hides the type of the same name.
    struct stat status;
    return lstat(path_i.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The error page's type line ("Not Authorized"); empty when the page ran.
std::string ErrorOf(const std::string& body_i)
{
    // The markup just ahead of the type line, with its line end and two tabs. It has to match the
    // host's error page to the byte; otherwise every page would look as if it had run.
    const std::string marker = "errorBugIcon\">\r\n\t\t";
    const std::string::size_type at = body_i.find(marker);
    if (at == std::string::npos)
        return "";
    const std::string::size_type start = at + marker.size();
    // Takes the text up to the next CR LF. With the 18-character marker at 200, start is 218; a
    // line end at 232 gives 14 characters, "Not Authorized". Were no line end found, the count
    // would be huge and substr would return the rest.
    return body_i.substr(start, body_i.find("\r\n", start) - start);
}

// Each test gets a new fixture object and with it a new host, so preferences set on the host
// object by one test do not carry over through myHost.
class FileIOModuleTest : public ::testing::Test
{
protected:
    // A failed ASSERT here leaves SetUp at once and gtest then skips the test body, so no case
    // runs without the module.
    void SetUp() override
    {
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
        myHost.AddRegion("/site");
        WriteFile(Web("site/data/list.txt"), "listed");
        WriteFile(Web("site/top.txt"), "top");
        WriteFile(Web("other/secret.txt"), "secret");
        // The links need the folder "site", which the WriteFile calls above have made. Two lead
        // out of the region, one points at a file that does not exist, and "inner" stays inside,
        // which separates refusing links that escape from refusing links altogether.
        fs::create_directory_symlink(Web("other"), Web("site/escape"));
        fs::create_symlink(Web("other/secret.txt"), Web("site/escape.txt"));
        fs::create_symlink(Web("other/nothing.txt"), Web("site/dangling.txt"));
        fs::create_directory_symlink(Web("site/data"), Web("site/inner"));
    }

    // Turns a path below the document root into a full one. Disk uses full paths as its keys, so
    // an expected change is looked up there with Web("site/top.txt"), not with the short form.
    std::string Web(const std::string& path_i) const { return myHost.WebRoot() + "/" + path_i; }

    // The page's body, run as /site/page.oxa (or the URL given).
    std::string Body(const std::string& page_i, const std::string& url_i = "/site/page.oxa")
    {
        return myHost.RunPage(page_i, url_i).body;
    }

    // Every item below the document root but the pages: path -> bytes, "folder"
    // or the link's target. Links are never followed.
    std::map<std::string, std::string> Disk() const
    {
        std::map<std::string, std::string> items;
        // The iterator does not descend into linked folders by default, so "site/inner" appears as
        // one entry and the files behind it are listed once, under "site/data".
        for (const auto& entry : fs::recursive_directory_iterator(myHost.WebRoot())) {
            const std::string path = entry.path().string();
            if (entry.path().extension() == ".oxa")
                continue;
            // The link test has to come first: is_directory follows links, so "inner" would
            // otherwise be recorded as a plain folder and a link replaced by a real folder would
            // go unnoticed.
            if (entry.is_symlink())
                items[path] = "link to " + fs::read_symlink(entry.path()).string();
            else if (entry.is_directory())
                items[path] = "folder";
            else
                items[path] = ReadFile(path);
        }
        return items;
    }

    OXAModuleTestHost myHost;
};

}  // namespace

// Relative locations start at the folder of the page's URL, so "../top.txt" from
// /site/sub/page.oxa means /site/top.txt, while the same climb from /site would leave the region.
// A ".." after the first name is refused even where the result would stay inside, as in
// "data/../top.txt".
TEST_F(FileIOModuleTest, LocationsInsideTheRegionAreReadAndOthersRefused)
{
    // Gives the pages in the deeper folders real directories to climb from.
    WriteFile(Web("site/sub/deeper/x.txt"), "x");
    const struct
    {
        const char* location;
        const char* url;
        const char* body; // "" with a refusal
    } cases[] = {
        {"data/list.txt", "/site/page.oxa", "listed"},
        {"./data/list.txt", "/site/page.oxa", "listed"},
        {"data/list.txt/", "/site/page.oxa", "listed"},
        {"/site/data/list.txt", "/site/page.oxa", "listed"},
        {"/SITE/data/list.txt", "/site/page.oxa", ""},                // the region matches; the disk does not
        {"../top.txt", "/site/sub/page.oxa", "top"},
        {"../../top.txt", "/site/sub/deeper/page.oxa", "top"},
        {"inner/list.txt", "/site/page.oxa", "listed"},               // a link that stays inside
        {"../other/secret.txt", "/site/page.oxa", ""},                // climbs out of the region
        {"../../other/secret.txt", "/site/sub/page.oxa", ""},
        {"../../../top.txt", "/site/sub/page.oxa", ""},               // above the site
        {"/other/secret.txt", "/site/page.oxa", ""},                  // absolute, outside
        {"/", "/site/page.oxa", ""},
        {"data/../top.txt", "/site/page.oxa", ""},                    // ".." after the start
        {"data/../../other/secret.txt", "/site/page.oxa", ""},
        {"/site/../other/secret.txt", "/site/page.oxa", ""},
        {"/site/data/..", "/site/page.oxa", ""},
        {"escape/secret.txt", "/site/page.oxa", ""},                  // a link out of the region
        {"escape.txt", "/site/page.oxa", ""},
        {"dangling.txt", "/site/page.oxa", ""},                       // a link to nothing
        {"/sitex/top.txt", "/site/page.oxa", ""},                     // whole segments only
    };
    for (const auto& c : cases) {
        const std::string body =
            Body(std::string("<oxaIncludeFile fileLocation=\"") + c.location + "\">", c.url);
        // An empty expected body marks a refusal, so a file that is legitimately empty cannot be a
        // row here; IncludeFile covers that case.
        if (*c.body) {
            EXPECT_EQ(c.body, body) << c.location << " from " << c.url;
        } else {
            EXPECT_EQ("Not Authorized", ErrorOf(body)) << c.location << " from " << c.url << "\n" << body;
            // Several of the locations contain this word themselves, so the check covers more than
            // the outside file's bytes: the error page must not repeat the location either.
            EXPECT_EQ(std::string::npos, body.find("secret")) << c.location;
        }
    }
}

// Tries 11 locations with 13 tags each, 143 pages in all. A location is placed both as the item
// and as the target, because either one can lead out of the region.
TEST_F(FileIOModuleTest, RefusedLocationsLeaveTheDiskUnchanged)
{
    const std::vector<std::string> refused = {
        "../other/secret.txt", "/other/secret.txt", "/other/new.txt", "data/../top.txt", "escape/secret.txt",
        "escape/new.txt",      "escape.txt",        "dangling.txt",   "../../x.txt",     "/other",
        "escape",
    };
    // One snapshot serves the whole loop. Nothing is restored between pages, so a change made by
    // any of them is still there at the final comparison, unless a later page happens to reverse
    // it.
    const std::map<std::string, std::string> before = Disk();
    for (const std::string& location : refused) {
        // The createFolder page adds "/new" so that the refused location is the parent of what
        // would be made. Rename is also tried with a refused target, although a successful rename
        // takes no more than the last segment from it.
        const std::string pages[] = {
            "<oxaModifyFile mode=\"write\" fileLocation=\"" + location + "\">new</oxaModifyFile>",
            "<oxaModifyFile mode=\"append\" fileLocation=\"" + location + "\">new</oxaModifyFile>",
            // A refused location answers before the mode is looked at.
            "<oxaModifyFile mode=\"replace\" fileLocation=\"" + location + "\">new</oxaModifyFile>",
            "<oxaModifyFileSystem mode=\"createFile\" itemLocation=\"" + location + "\">",
            "<oxaModifyFileSystem mode=\"createFolder\" itemLocation=\"" + location + "/new\">",
            "<oxaModifyFileSystem mode=\"delete\" itemLocation=\"" + location + "\">",
            "<oxaModifyFileSystem mode=\"rename\" itemLocation=\"" + location + "\" targetLocation=\"ok.txt\">",
            "<oxaModifyFileSystem mode=\"move\" itemLocation=\"" + location + "\" targetLocation=\"ok.txt\">",
            "<oxaModifyFileSystem mode=\"copy\" itemLocation=\"" + location + "\" targetLocation=\"ok.txt\">",
            "<oxaModifyFileSystem mode=\"move\" itemLocation=\"top.txt\" targetLocation=\"" + location + "\">",
            "<oxaModifyFileSystem mode=\"copy\" itemLocation=\"top.txt\" targetLocation=\"" + location + "\">",
            "<oxaModifyFileSystem mode=\"rename\" itemLocation=\"top.txt\" targetLocation=\"" + location + "\">",
            "<oxaGetFileInfo info=\"size\" fileLocation=\"" + location + "\">",
        };
        for (const std::string& page : pages) {
            const std::string body = Body(page);
            EXPECT_EQ("Not Authorized", ErrorOf(body)) << page << "\n" << body;
            // Guards the order of checks in the handler: if the mode's value were tested first,
            // the "replace" page would show this text instead of the refusal.
            EXPECT_EQ(std::string::npos, body.find("is an invalid mode value")) << page;
        }
    }
    EXPECT_EQ(before, Disk());
    EXPECT_EQ("secret", ReadFile(Web("other/secret.txt")));
}

// The target lies inside the region, yet rename keeps an item in its own parent and takes just the
// last segment of the target. "/site" would become "/moved", next to the old folder and outside
// the region.
TEST_F(FileIOModuleTest, RenamingTheRegionsOwnFolderIsRefused)
{
    const std::map<std::string, std::string> before = Disk();
    const std::string body =
        Body("<oxaModifyFileSystem mode=\"rename\" itemLocation=\"/site\" targetLocation=\"/site/moved\">");
    EXPECT_EQ("Not Authorized", ErrorOf(body));
    EXPECT_EQ(before, Disk());
}

// Pages cannot tell a name the author wrote from one a visitor chose: no
// tag writes or makes a hidden item or one the server would run, and the
// region's own folder is never deleted.
TEST_F(FileIOModuleTest, HiddenAndRunnableNamesAreNeverWrittenAndTheRegionFolderStays)
{
    // Taken before any page runs; the pages below must all be refused, so the same map has to come
    // back after the loop.
    const std::map<std::string, std::string> before = Disk();
    // The rows vary where the name is objectionable: a hidden folder in the middle of a path, an
    // extension that is not the last one and has mixed case ("a.Php.txt"), and the new name given
    // by rename, move or copy rather than the item's own.
    const struct
    {
        std::string page;
        const char* message;
    } cases[] = {
        {"<oxaModifyFile mode=\"write\" fileLocation=\"pwn.oxa\">x</oxaModifyFile>", "The file name is refused"},
        {"<oxaModifyFile mode=\"append\" fileLocation=\"/site/.htaccess\">x</oxaModifyFile>",
         "The file name is refused"},
        {"<oxaModifyFile mode=\"write\" fileLocation=\"data/.d/x.txt\">x</oxaModifyFile>", "The file name is refused"},
        {"<oxaModifyFile mode=\"write\" fileLocation=\"a.Php.txt\">x</oxaModifyFile>", "The file name is refused"},
        {"<oxaModifyFileSystem mode=\"createFile\" itemLocation=\"x.phar\">", "The file name is refused"},
        {"<oxaModifyFileSystem mode=\"createFolder\" itemLocation=\"data/.git\">", "The file name is refused"},
        {"<oxaModifyFileSystem mode=\"rename\" itemLocation=\"top.txt\" targetLocation=\"top.oxamodule\">",
         "The file name is refused"},
        {"<oxaModifyFileSystem mode=\"move\" itemLocation=\"top.txt\" targetLocation=\"data/.top\">",
         "The file name is refused"},
        {"<oxaModifyFileSystem mode=\"copy\" itemLocation=\"top.txt\" targetLocation=\"top.shtml\">",
         "The file name is refused"},
        {"<oxaModifyFileSystem mode=\"delete\" itemLocation=\"/site\">",
         "The folder of the region itself cannot be deleted."},
        {"<oxaModifyFileSystem mode=\"delete\" itemLocation=\".\">",
         "The folder of the region itself cannot be deleted."},
        {"<oxaModifyFileSystem mode=\"delete\" itemLocation=\"inner/..\">", ""},
    };
    for (const auto& c : cases) {
        const std::string body = Body(c.page);
        EXPECT_EQ("Not Authorized", ErrorOf(body)) << c.page << "\n" << body;
        // The row for "inner/.." has an empty message. Searching for an empty string succeeds at
        // position 0, so for that row the error type is the whole check.
        EXPECT_NE(std::string::npos, body.find(c.message)) << c.page << "\n" << body;
    }
    EXPECT_EQ(before, Disk());
    // Such files are still read, and plain names written.
    WriteFile(Web("site/.notes"), "hidden");
    // The name rule applies to writing and creating; an include of a hidden file still returns its
    // bytes.
    EXPECT_EQ("hidden", Body("<oxaIncludeFile fileLocation=\".notes\">"));
    EXPECT_EQ("", ErrorOf(Body("<oxaModifyFile mode=\"write\" fileLocation=\"data/plain.txt\">x</oxaModifyFile>")));
    EXPECT_EQ("x\r\n", ReadFile(Web("site/data/plain.txt")));
}

TEST_F(FileIOModuleTest, IncludeFile)
{
    // 12305 bytes, three read blocks and 17 more, so the last read is a partial one. The alphabet
    // does not divide a block evenly: the blocks start at a, o, c and q, and a block that is
    // repeated, dropped or swapped changes the text.
    std::string large;
    for (int i = 0; i < 3 * 4096 + 17; ++i)
        large += static_cast<char>('a' + i % 26);
    WriteFile(Web("site/large.txt"), large);
    WriteFile(Web("site/empty.txt"), "");
    WriteFile(Web("site/tags.txt"), "[<oxaGetFileInfo info=\"Exists\" fileLocation=\"top.txt\">]");
    WriteFile(Web("site/self.txt"), "x<oxaIncludeFile fileLocation=\"self.txt\">");
    // The round brackets show that an empty result really is empty and that the page went on after
    // the tag. Parameter names and their "no" or "false" are accepted in different spellings.
    const struct
    {
        std::string page;
        std::string body;
    } cases[] = {
        {"<oxaIncludeFile fileLocation=\"large.txt\">", large},
        {"(<oxaIncludeFile fileLocation=\"empty.txt\">)", "()"},
        {"(<oxaIncludeFile fileLocation=\"none.txt\" verifyFileExistence=\"no\">)", "()"},
        {"(<oxaIncludeFile FILELOCATION=\"top.txt\" verifyfileexistence=\"false\">)", "(top)"},
        // The tags in the file run as part of the page.
        {"<oxaIncludeFile fileLocation=\"tags.txt\">", "[True]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.body, Body(c.page)) << c.page;

    // Four kinds of failure with four type lines. The folder row goes through FileIOGuarded, which
    // turns the exception into the unexpected-error text; the self-including file is stopped by
    // the nesting limit.
    const struct
    {
        const char* page;
        const char* type;
        const char* text;
    } errors[] = {
        {"<oxaIncludeFile fileLocation=\"none.txt\">after", "Invalid Parameter Value",
         "The file specified in the &quot;fileLocation&quot; could not be opened."},
        // A folder is not a file: the file object refuses it by throwing.
        {"<oxaIncludeFile fileLocation=\"data\">after", "Unknown Error",
         "An unexpected error occurred due to a thrown exception."},
        {"<oxaIncludeFile>after", "Missing Required Parameter",
         "An &lt;oxaIncludeFile&gt; tag was found but it is missing its &quot;fileLocation&quot; parameter."},
        // Output that begins with text would otherwise include for ever.
        {"<oxaIncludeFile fileLocation=\"self.txt\">after", "Infinite Loop Detected",
         "The files included into one another nest deeper than allowed."},
    };
    for (const auto& e : errors) {
        const std::string body = Body(e.page);
        EXPECT_EQ(e.type, ErrorOf(body)) << e.page;
        EXPECT_NE(std::string::npos, body.find(e.text)) << e.page << "\n" << body;
    }
}

// The pages of one case run in order on the same files, so a case can show that a second write
// replaces the first and a second append adds to it. The bytes are compared after the last page.
TEST_F(FileIOModuleTest, ModifyFileWritesAndAppendsTheBody)
{
    const struct
    {
        const char* name;
        std::vector<std::string> pages;
        const char* file;
        std::string bytes;
    } cases[] = {
        {"write", {"<oxaModifyFile mode=\"write\" fileLocation=\"out.txt\">abc</oxaModifyFile>"}, "out.txt",
         "abc\r\n"},
        {"write without CR LF",
         {"<oxaModifyFile mode=\"write\" fileLocation=\"out.txt\" appendCRLF=\"no\">abc</oxaModifyFile>"}, "out.txt",
         "abc"},
        {"write replaces",
         {"<oxaModifyFile mode=\"write\" fileLocation=\"top.txt\">long new text</oxaModifyFile>",
          "<oxaModifyFile mode=\"WRITE\" fileLocation=\"top.txt\">x</oxaModifyFile>"},
         "top.txt", "x\r\n"},
        {"append twice to a missing file",
         {"<oxaModifyFile mode=\"append\" fileLocation=\"log.txt\">one</oxaModifyFile>",
          "<oxaModifyFile mode=\"Append\" fileLocation=\"log.txt\">two</oxaModifyFile>"},
         "log.txt", "one\r\ntwo\r\n"},
        {"append without CR LF",
         {"<oxaModifyFile mode=\"append\" fileLocation=\"top.txt\" appendCRLF=\"0\">!</oxaModifyFile>"}, "top.txt",
         "top!"},
        {"the body's tags run first",
         {"<oxaModifyFile mode=\"write\" fileLocation=\"out.txt\">"
          "<oxaGetFileInfo info=\"size\" fileLocation=\"top.txt\"></oxaModifyFile>"},
         "out.txt", "3\r\n"},
        {"missing folders are made",
         {"<oxaModifyFile mode=\"write\" fileLocation=\"a/b/c.txt\">deep</oxaModifyFile>"}, "a/b/c.txt",
         "deep\r\n"},
        {"above the page, in the region",
         {"<oxaModifyFile mode=\"append\" fileLocation=\"../top.txt\">!</oxaModifyFile>"}, "top.txt",
         "top!\r\n"},
    };
    for (const auto& c : cases) {
        // Puts back the files the cases share, so that no case depends on the one before it.
        // Removing a file that is not there is no error. The folder "a" is left alone, because its
        // modes are checked after the loop.
        fs::remove(Web("site/out.txt"));
        fs::remove(Web("site/log.txt"));
        WriteFile(Web("site/top.txt"), "top");
        for (const std::string& page : c.pages) {
            // One case names its file from a folder below the region's root and needs a matching
            // URL. From /site/page.oxa the same "../top.txt" would be refused.
            const bool fromSub = page.find("../top.txt") != std::string::npos;
            // Nothing between the square brackets: a successful oxaModifyFile adds no output, and
            // neither does its body.
            EXPECT_EQ("[]", Body("[" + page + "]", fromSub ? "/site/sub/page.oxa" : "/site/page.oxa")) << c.name;
        }
        EXPECT_EQ(c.bytes, ReadFile(Web(std::string("site/") + c.file))) << c.name;
    }
    // New files and folders are private; a replaced file keeps its mode.
    EXPECT_EQ(0600u, ModeOf(Web("site/a/b/c.txt")));
    EXPECT_EQ(0700u, ModeOf(Web("site/a")));
    EXPECT_EQ(0700u, ModeOf(Web("site/a/b")));
    // 0644 differs from the 0600 given to new files, so the check below can tell a kept mode from
    // a newly assigned one.
    chmod(Web("site/top.txt").c_str(), 0644);
    Body("<oxaModifyFile mode=\"write\" fileLocation=\"top.txt\">again</oxaModifyFile>");
    EXPECT_EQ(0644u, ModeOf(Web("site/top.txt")));
    // No temporary file stays beside the written ones.
    for (const auto& entry : fs::directory_iterator(Web("site")))
        EXPECT_NE('.', entry.path().filename().string()[0]) << entry.path();
}

// Two rows use the same page because one text is the error and the other the suggestion. In the
// last row a file stands where a folder is needed; its empty text matches any page, so only the
// type line is tested there.
TEST_F(FileIOModuleTest, ModifyFileErrors)
{
    const struct
    {
        const char* page;
        const char* type;
        const char* text;
    } cases[] = {
        {"<oxaModifyFile mode=\"replace\" fileLocation=\"top.txt\">x</oxaModifyFile>after", "Invalid Parameter Value",
         "The value \"replace\" is an invalid mode value."},
        {"<oxaModifyFile mode=\"replace\" fileLocation=\"top.txt\">x</oxaModifyFile>after", "Invalid Parameter Value",
         "Please set the \"mode\" parameter equal to a valid mode value."},
        // Shown encoded: the mode may come from the request.
        {"<oxaModifyFile mode=\"a&b\" fileLocation=\"top.txt\">x</oxaModifyFile>after", "Invalid Parameter Value",
         "The value \"a&amp;b\" is an invalid mode value."},
        {"<oxaModifyFile fileLocation=\"top.txt\">x</oxaModifyFile>after", "Missing Required Parameter",
         "missing its &quot;mode&quot; parameter."},
        {"<oxaModifyFile mode=\"write\">x</oxaModifyFile>after", "Missing Required Parameter",
         "missing its &quot;fileLocation&quot; parameter."},
        // An empty location names no file.
        {"<oxaModifyFile mode=\"write\" fileLocation=\"\">x</oxaModifyFile>after", "Unknown Error",
         "The file could not be created due to an unknown error."},
        {"<oxaModifyFile mode=\"append\" fileLocation=\"\">x</oxaModifyFile>after", "Unknown Error",
         "The file could not be created due to an unknown error."},
        // A folder where the file should be.
        {"<oxaModifyFile mode=\"write\" fileLocation=\"data\">x</oxaModifyFile>after", "Unknown Error",
         "An unexpected error occurred due to a thrown exception."},
        {"<oxaModifyFile mode=\"append\" fileLocation=\"top.txt/x\">x</oxaModifyFile>after", "Unknown Error", ""},
    };
    // Compared once after the loop. The write to "data" and the append below "top.txt" must leave
    // both items as they were, even though they fail later than the parameter checks.
    const std::map<std::string, std::string> before = Disk();
    for (const auto& c : cases) {
        const std::string body = Body(c.page);
        EXPECT_EQ(c.type, ErrorOf(body)) << c.page << "\n" << body;
        EXPECT_NE(std::string::npos, body.find(c.text)) << c.page << "\n" << body;
    }
    EXPECT_EQ(before, Disk());
}

// A tag switched off yields nothing, not even its body, and does not write. The include that
// follows shows that the switch belongs to one tag and not to the module.
TEST_F(FileIOModuleTest, TheRegionSwitchTurnsATagOff)
{
    myHost.SetPreference("oxaModifyFile", "no", "/site/");
    EXPECT_EQ("[]", Body("[<oxaModifyFile mode=\"write\" fileLocation=\"top.txt\">x</oxaModifyFile>]"));
    EXPECT_EQ("top", ReadFile(Web("site/top.txt")));
    EXPECT_EQ("[top]", Body("[<oxaIncludeFile fileLocation=\"top.txt\">]"));
    // The checkbox page has to name the switched-off tag as well, or it could not be switched on
    // again there. A tag added to the module's table belongs in this list too.
    const std::string preferences = myHost.GetPreferencesPage("/site/");
    for (const char* tag : {"oxaGetFileInfo", "oxaIncludeFile", "oxaModifyFile", "oxaModifyFileSystem", "oxaListFolder"})
        EXPECT_NE(std::string::npos, preferences.find(tag)) << tag;
}

TEST_F(FileIOModuleTest, GetFileInfo)
{
    // 1536 is one and a half times 1024, which shows that fractions are dropped: K gives 1 and M
    // gives 0. An unknown unit falls back to bytes.
    WriteFile(Web("site/k.bin"), std::string(1536, 'k'));
    // A hidden folder answers True to Exists but False to IsAFolder, so a page cannot take the
    // second answer to mean that nothing is there.
    fs::create_directory(Web("site/.hidden"));
    // Used both as the page to run and as the source of the expected number: without a location
    // the tag reports the size of the page file, which holds exactly this text.
    const std::string page = "[<oxaGetFileInfo info=\"size\">]";
    const struct
    {
        std::string page;
        std::string body;
    } cases[] = {
        // No location: the page itself.
        {page, "[" + std::to_string(page.size()) + "]"},
        {"<oxaGetFileInfo info=\"size\" fileLocation=\"k.bin\">", "1536"},
        {"<oxaGetFileInfo info=\"SIZE\" fileLocation=\"k.bin\" units=\"K\">", "1"},
        {"<oxaGetFileInfo info=\"size\" fileLocation=\"k.bin\" units=\"kilobytes\">", "1"},
        {"<oxaGetFileInfo info=\"size\" fileLocation=\"k.bin\" units=\"KILO\">", "1"},
        {"<oxaGetFileInfo info=\"size\" fileLocation=\"k.bin\" units=\"M\">", "0"},
        {"<oxaGetFileInfo info=\"size\" fileLocation=\"k.bin\" units=\"bytes\">", "1536"},
        {"<oxaGetFileInfo info=\"size\" fileLocation=\"k.bin\" units=\"parsecs\">", "1536"},
        {"<oxaGetFileInfo info=\"size\" fileLocation=\"none.bin\">", "0"},
        {"<oxaGetFileInfo info=\"IsAFolder\" fileLocation=\"data\">", "True"},
        {"<oxaGetFileInfo info=\"isafolder\" fileLocation=\"k.bin\">", "False"},
        {"<oxaGetFileInfo info=\"IsAFolder\" fileLocation=\".hidden\">", "False"},
        {"<oxaGetFileInfo info=\"Exists\" fileLocation=\".hidden\">", "True"},
        {"<oxaGetFileInfo info=\"exists\" fileLocation=\"k.bin\">", "True"},
        {"<oxaGetFileInfo info=\"Exists\" fileLocation=\"none.bin\">", "False"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.body, Body(c.page)) << c.page;

    // An unknown kind of information is an error, unlike an unknown unit, and both the error and
    // its suggestion are checked.
    const std::string invalid = Body("<oxaGetFileInfo info=\"color\" fileLocation=\"k.bin\">after");
    EXPECT_EQ("Invalid Parameter Value", ErrorOf(invalid));
    EXPECT_NE(std::string::npos, invalid.find("The value specified in the &quot;info&quot; parameter is invalid."));
    EXPECT_NE(std::string::npos,
              invalid.find("Make sure that the value is one of the supported types of information."));
    EXPECT_EQ("Missing Required Parameter", ErrorOf(Body("<oxaGetFileInfo fileLocation=\"k.bin\">")));
}

// Without the date and time tags loaded, the engine shows the tag the module
// wrote: its exact text is what those tags receive.
TEST_F(FileIOModuleTest, DatesAndTimesBecomeDateAndTimeTags)
{
    // Needed for the comparison below, which reads the date and time tags as text in the page's
    // output.
    myHost.Region("/site/").ShowUnprocessedOXATags(true);
    WriteFile(Web("site/dated.txt"), "d");
    // 2024-02-29 13:45:07 local time.
    struct tm when = {};
    // Years count from 1900 and months from 0, so 124 and 1 stand for February 2024.
    when.tm_year = 124;
    when.tm_mon = 1;
    when.tm_mday = 29;
    when.tm_hour = 13;
    when.tm_min = 45;
    when.tm_sec = 7;
    // A negative value lets mktime work out whether daylight saving time applies, so the local
    // clock reading stays 13:45:07 in whatever zone the test runs.
    when.tm_isdst = -1;
    const time_t stamp = mktime(&when);
    const struct utimbuf times = {stamp, stamp};
    ASSERT_EQ(0, utime(Web("site/dated.txt").c_str(), &times));
    const struct
    {
        const char* page;
        const char* body;
    } cases[] = {
        {"<oxaGetFileInfo info=\"lastModifiedDate\" fileLocation=\"dated.txt\" Format=\"%Y\" align=\"left\">",
         "<oxaDate value=\"20240229134507\" Format=\"%Y\">"},
        {"<oxaGetFileInfo info=\"lastModifiedTime\" fileLocation=\"dated.txt\" gmtoffset=\"+1\" html=\"yes\" "
         "TEXT=\"t\" units=\"K\">",
         "<oxaTime value=\"20240229134507\" gmtoffset=\"+1\" html=\"yes\" TEXT=\"t\">"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.body, Body(c.page)) << c.page;

    // The creation values take the status-change time, which a folder gives
    // for both: it is not the modification time set above.
    const std::string created = Body("<oxaGetFileInfo info=\"creationDate\" fileLocation=\"dated.txt\">");
    // Position 0 means that the output begins with the tag. The value itself cannot be fixed in
    // advance: it is the moment at which the utime call above changed the file's status.
    EXPECT_EQ(0u, created.find("<oxaDate value=\"")) << created;
    EXPECT_EQ(std::string::npos, created.find("20240229134507")) << created;
    EXPECT_EQ(0u, Body("<oxaGetFileInfo info=\"creationTime\" fileLocation=\"data\">").find("<oxaTime value=\""));
}

TEST_F(FileIOModuleTest, ModifyFileSystemChangesItems)
{
    // Marks a path that must be missing afterwards. It shares the map with real file bytes, so no
    // case may expect a file with exactly this content.
    const std::string kGone = "(gone)";
    const struct
    {
        const char* name;
        const char* page;
        // Paths here are relative to the document root and list just the differences. An empty map
        // states that the page succeeds and changes nothing, as when a folder is created where one
        // exists.
        std::map<std::string, std::string> changes; // path -> bytes, "folder", or kGone
    } cases[] = {
        {"createFolder", "<oxaModifyFileSystem mode=\"createFolder\" itemLocation=\"new/deeper\">",
         {{"site/new", "folder"}, {"site/new/deeper", "folder"}}},
        {"createFolder on a folder", "<oxaModifyFileSystem mode=\"CREATEFOLDER\" itemLocation=\"data\">", {}},
        {"createFile", "<oxaModifyFileSystem mode=\"createFile\" itemLocation=\"f/empty.txt\">",
         {{"site/f", "folder"}, {"site/f/empty.txt", ""}}},
        {"createFile on a file", "<oxaModifyFileSystem mode=\"createFile\" itemLocation=\"top.txt\">", {}},
        {"delete a file", "<oxaModifyFileSystem mode=\"delete\" itemLocation=\"top.txt\">", {{"site/top.txt", kGone}}},
        {"delete a folder", "<oxaModifyFileSystem mode=\"delete\" itemLocation=\"data\">",
         {{"site/data", kGone}, {"site/data/list.txt", kGone}}},
        {"delete a missing item", "<oxaModifyFileSystem mode=\"delete\" itemLocation=\"none\">", {}},
        {"delete a link inside: the link alone goes",
         "<oxaModifyFileSystem mode=\"delete\" itemLocation=\"inner\">", {{"site/inner", kGone}}},
        {"rename uses the target's last segment",
         "<oxaModifyFileSystem mode=\"rename\" itemLocation=\"data/list.txt\" targetLocation=\"/site/elsewhere/b.txt\">",
         {{"site/data/list.txt", kGone}, {"site/data/b.txt", "listed"}}},
        {"move into a new folder",
         "<oxaModifyFileSystem mode=\"move\" itemLocation=\"top.txt\" targetLocation=\"m/n/top2.txt\">",
         {{"site/top.txt", kGone}, {"site/m", "folder"}, {"site/m/n", "folder"}, {"site/m/n/top2.txt", "top"}}},
        {"move a folder", "<oxaModifyFileSystem mode=\"Move\" itemLocation=\"data\" targetLocation=\"data2\">",
         {{"site/data", kGone}, {"site/data/list.txt", kGone}, {"site/data2", "folder"}, {"site/data2/list.txt", "listed"}}},
        {"copy", "<oxaModifyFileSystem mode=\"copy\" itemLocation=\"top.txt\" targetLocation=\"c/top.txt\">",
         {{"site/c", "folder"}, {"site/c/top.txt", "top"}}},
    };
    for (const auto& c : cases) {
        // Builds the region's folder anew for every case, so deletions and moves do not add up.
        // Links are removed without being followed, which leaves "other" in place.
        fs::remove_all(Web("site"));
        WriteFile(Web("site/data/list.txt"), "listed");
        WriteFile(Web("site/top.txt"), "top");
        fs::create_directory_symlink(Web("site/data"), Web("site/inner"));
        // Starts from the tree as just built and applies the case's changes to it. Comparing whole
        // maps also catches side effects that a case does not list, such as a leftover source
        // after a move.
        std::map<std::string, std::string> expected = Disk();
        for (const auto& change : c.changes) {
            const std::string path = Web(change.first);
            if (change.second == kGone)
                expected.erase(path);
            else
                expected[path] = change.second;
        }
        EXPECT_EQ("[]", Body(std::string("[") + c.page + "]")) << c.name;
        EXPECT_EQ(expected, Disk()) << c.name;
    }
    // Works because "copy" is the last row: the tree is rebuilt before each case, so the copied
    // file survives only from the final one. Add new rows above it.
    EXPECT_EQ(0600u, ModeOf(Web("site/c/top.txt")));
}

TEST_F(FileIOModuleTest, ModifyFileSystemErrorsChangeNothingButTheParentFolder)
{
    const std::string item = " itemLocation=\"top.txt\"";
    const struct
    {
        std::string page;
        const char* type;
        const char* text;
        // Copy makes the target's parent before it finds that the item is a folder, so "k" stays
        // although "k/data" is never made. The other rows expect no change at all.
        const char* madeFolder; // a parent folder made before the failure, or null
    } cases[] = {
        {"<oxaModifyFileSystem mode=\"createFolder\"" + item + ">", "Error",
         "The requested folder cannot be created because the item already exists as a file.", nullptr},
        {"<oxaModifyFileSystem mode=\"createFile\" itemLocation=\"data\">", "Error",
         "The requested file cannot be created because the item already exists as a folder.", nullptr},
        {"<oxaModifyFileSystem mode=\"rename\" itemLocation=\"none\" targetLocation=\"x\">", "Not Found",
         "The file or folder could not be renamed because it does not exist.", nullptr},
        // Renaming onto an existing item would lose it.
        {"<oxaModifyFileSystem mode=\"rename\"" + item + " targetLocation=\"data\">", "Unknown Error",
         "The file or folder could not be renamed due to an unknown error.", nullptr},
        {"<oxaModifyFileSystem mode=\"move\" itemLocation=\"none\" targetLocation=\"x\">", "Not Found",
         "The file or folder could not be moved because it does not exist.", nullptr},
        {"<oxaModifyFileSystem mode=\"move\"" + item + " targetLocation=\"data/list.txt\">", "Not Found",
         "The file or folder could not be moved because a file of the same name already exists at the "
         "destination.",
         nullptr},
        {"<oxaModifyFileSystem mode=\"copy\" itemLocation=\"none\" targetLocation=\"x\">", "Not Found",
         "The file could not be copied because it does not exist.", nullptr},
        {"<oxaModifyFileSystem mode=\"copy\"" + item + " targetLocation=\"data/list.txt\">", "Not Found",
         "The file could not be copied because a file of the same name already exists at the destination.",
         nullptr},
        {"<oxaModifyFileSystem mode=\"copy\" itemLocation=\"data\" targetLocation=\"k/data\">", "Unknown Error",
         "Only files can be copied.", "site/k"},
        {"<oxaModifyFileSystem mode=\"shred\"" + item + " targetLocation=\"x\">", "Invalid Parameter Value",
         "The value &quot;shred&quot; is an invalid mode value.", nullptr},
        {"<oxaModifyFileSystem mode=\"shred\"" + item + " targetLocation=\"x\">", "Invalid Parameter Value",
         "Please set the &quot;mode&quot; parameter equal to a valid mode value.", nullptr},
        // Without a target an unknown mode is a missing parameter.
        {"<oxaModifyFileSystem mode=\"shred\"" + item + ">", "Missing Required Parameter",
         "missing its &quot;targetLocation&quot; parameter.", nullptr},
        {"<oxaModifyFileSystem mode=\"move\"" + item + ">", "Missing Required Parameter",
         "missing its &quot;targetLocation&quot; parameter.", nullptr},
        {"<oxaModifyFileSystem" + item + ">", "Missing Required Parameter", "missing its &quot;mode&quot; parameter.",
         nullptr},
        {"<oxaModifyFileSystem mode=\"delete\">", "Missing Required Parameter",
         "missing its &quot;itemLocation&quot; parameter.", nullptr},
    };
    // The snapshot is taken again for each row, since a folder left by an earlier failure is part
    // of the starting state of the next.
    for (const auto& c : cases) {
        std::map<std::string, std::string> expected = Disk();
        if (c.madeFolder)
            expected[Web(c.madeFolder)] = "folder";
        const std::string body = Body(c.page + "after");
        EXPECT_EQ(c.type, ErrorOf(body)) << c.page << "\n" << body;
        // Rows with the same page check its error and its suggestion in turn. The "shred" rows
        // show that the target is asked for before the mode is judged: without one, the missing
        // parameter is reported.
        EXPECT_NE(std::string::npos, body.find(c.text)) << c.page << "\n" << body;
        EXPECT_EQ(expected, Disk()) << c.page;
    }
}

TEST_F(FileIOModuleTest, ListFolder)
{
    // The folder "pics.txt" has the name of a text file on purpose: "*.txt" finds it along with
    // "notes.TXT", and "files" or "folders" then tells the two apart. Two hidden items must not
    // appear in any list.
    fs::remove_all(Web("site/list"));
    WriteFile(Web("site/list/index.html"), "");
    WriteFile(Web("site/list/notes.TXT"), "");
    WriteFile(Web("site/list/.secret.txt"), "");
    fs::create_directory(Web("site/list/pics.txt"));
    fs::create_directory(Web("site/list/.hidden"));
    // Each case lists one or two names, so the system's order does not matter.
    const struct
    {
        // A kind and a pattern narrow each other, so "folders" with "*.html" finds nothing. With
        // mode "paths" the quotes asked for are not added, and the backslash and n written as a
        // delimiter come out as a real line feed.
        std::string tag;
        std::vector<std::string> bodies; // any of these
    } cases[] = {
        {"filter=\"*.HTML\"", {"index.html"}},
        {"filter=\"files\" filter=\"*.txt\"", {"notes.TXT"}},
        {"filter=\"folders\"", {"pics.txt"}},
        {"filter=\"folders\" filter=\"*.html\"", {""}},
        {"filter=\"*.txt\"", {"notes.TXT,pics.txt", "pics.txt,notes.TXT"}},
        {"filter=\"*.txt\" quoteResult=\"yes\"", {"\"notes.TXT\",\"pics.txt\"", "\"pics.txt\",\"notes.TXT\""}},
        {"filter=\"*.txt\" mode=\"paths\" quoteResult=\"yes\"", {"notes.TXT,pics.txt", "pics.txt,notes.TXT"}},
        {"filter=\"*.txt\" delimiter=\"\\n\"", {"notes.TXT\npics.txt", "pics.txt\nnotes.TXT"}},
        {"filter=\"*.txt\" delimiter=\" | \"", {"notes.TXT | pics.txt", "pics.txt | notes.TXT"}},
        {"filter=\"other\" filter=\"*.html\"", {"index.html"}},
    };
    for (const auto& c : cases) {
        const std::string body = Body("[<oxaListFolder folderLocation=\"list\" " + c.tag + ">]");
        // Set as soon as one of the accepted orders matches the whole output, brackets included,
        // so a surplus name or delimiter fails the case.
        bool found = false;
        for (const std::string& one : c.bodies)
            found = found || body == "[" + one + "]";
        EXPECT_TRUE(found) << c.tag << ": " << body;
    }
    // Every visible file and folder.
    const std::string all = Body("<oxaListFolder folderLocation=\"list\">");
    for (const char* name : {"index.html", "notes.TXT", "pics.txt"})
        EXPECT_NE(std::string::npos, all.find(name)) << all;
    EXPECT_EQ(std::string::npos, all.find("secret")) << all;
    EXPECT_EQ(std::string::npos, all.find("hidden")) << all;
    // The three names were each found above. A total length equal to theirs plus two commas, 29
    // characters, then rules out a further entry without fixing the order.
    EXPECT_EQ(std::string("index.html,notes.TXT,pics.txt").size(), all.size()) << all;
    // The page's own folder by default; a file gives nothing.
    EXPECT_EQ("[list.txt]", Body("[<oxaListFolder filter=\"*.txt\">]", "/site/data/page.oxa"));
    // Listing a file succeeds with an empty result rather than an error.
    EXPECT_EQ("[]", Body("[<oxaListFolder folderLocation=\"top.txt\">]"));
}

// Text that came from outside is shown encoded in both places: the location repeated in the
// refusal, and the file names in a list.
TEST_F(FileIOModuleTest, ListFolderRefusalsAndNames)
{
    const std::string body = Body("<oxaListFolder folderLocation=\"../other/<b>\">after");
    EXPECT_EQ("Not Authorized", ErrorOf(body));
    EXPECT_NE(std::string::npos, body.find("OXAListFolder : The specified folderLocation [ ../other/&lt;b&gt; ] is "
                                           "not within the current region."))
        << body;
    EXPECT_NE(std::string::npos, body.find("In the folderLocation parameter, specify the path to a folder within the "
                                           "current OXA domain or region."));
    EXPECT_EQ("Not Authorized", ErrorOf(Body("<oxaListFolder folderLocation=\"escape\">")));
    // A name a visitor chose (an upload) is never run as a tag.
    WriteFile(Web("site/up/<oxaListFolder folderLocation=\"..\">"), "");
    // The less-than sign is encoded, which is enough to keep the name from starting a tag; the
    // quotes and the closing bracket come out as they are. Were the name run instead, the output
    // would be a listing or an error page.
    EXPECT_EQ("&lt;oxaListFolder folderLocation=\"..\">", Body("<oxaListFolder folderLocation=\"up\">"));
}
