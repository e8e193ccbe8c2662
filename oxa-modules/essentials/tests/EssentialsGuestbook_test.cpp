// oxaGuestbook through the real host on real files, and the handler alone
// in many processes signing one book at once.
#include "EssentialsPageTools.h"
#include "OXAFakeModuleHost.h"
#include "OXAModuleTestHost.h"
#include "OXATestProcesses.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An entry goes straight behind the first exact match of this text. Letter case counts, so a
// lower-case copy is no insertion point.
const std::string kMarker = "<!-- Guestbook Insertion Marker -->";

// Reads in binary so that the CR LF pairs in the expected books compare byte for byte. A file that
// cannot be opened gives an empty string, so a result of "" does not tell a missing file from an
// empty one.
std::string ReadFile(const std::string& path_i)
{
    std::ifstream in(path_i, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, since the stream opens no file in a folder that does not
// exist. The stream is a temporary, so it is flushed and closed when the statement ends and the
// bytes are there for the next call.
void WriteFile(const std::string& path_i, const std::string& bytes_i)
{
    fs::create_directories(fs::path(path_i).parent_path());
    std::ofstream(path_i, std::ios::binary | std::ios::trunc) << bytes_i;
}

bool Contains(const std::string& text_i, const std::string& part_i)
{
    return text_i.find(part_i) != std::string::npos;
}

// Each test gets its own host with the module installed and one region, "/site". Files written
// through Web() with a path under "site/" lie inside that region, other paths outside it.
class EssentialsGuestbookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on without the
        // module.
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
        myHost.AddRegion("/site");
    }

    std::string Web(const std::string& path_i) const { return myHost.WebRoot() + "/" + path_i; }
    // Runs a page that holds only the tag between square brackets. The answer "[]" thus shows both
    // that the tag wrote nothing and that the page ran on past it. The entry is page source, so
    // tags inside it run before the text reaches the book.
    std::string Sign(const std::string& location_i, const std::string& entry_i)
    {
        return myHost
            .RunPage("[<oxaGuestbook fileLocation=\"" + location_i + "\">" + entry_i + "</oxaGuestbook>]",
                     "/site/page.oxa")
            .body;
    }

    OXAModuleTestHost myHost;
};

} // namespace

TEST_F(EssentialsGuestbookTest, TheNewestEntryGoesRightAfterTheFirstMarker)
{
    const std::string book = "<html><body>\r\n" + kMarker + "\r\n<p>old</p>\r\n" + kMarker + "\r\n</body></html>";
    WriteFile(Web("site/book.html"), book);
    myHost.Request().AddPostField("name", "Ada");
    EXPECT_EQ("[]", Sign("book.html", "<p><oxaPostArgument name=\"name\"> was here</p>"));
    // The same book by its path from the web root instead of relative to the page. Since this
    // entry also goes right behind the first marker, it ends up in front of Ada's, and the second
    // marker gains nothing.
    EXPECT_EQ("[]", Sign("/site/book.html", "<p>second</p>"));
    EXPECT_EQ("<html><body>\r\n" + kMarker + "<p>second</p><p>Ada was here</p>\r\n<p>old</p>\r\n" + kMarker
                  + "\r\n</body></html>",
              ReadFile(Web("site/book.html")));
}

// The default bound of one entry, exactly; a refused entry leaves the book.
TEST_F(EssentialsGuestbookTest, AnEntryPastTheBoundIsRefused)
{
    const std::string book = kMarker + "\r\n";
    WriteFile(Web("site/book.html"), book);
    // One byte over the bound, 65537 bytes, must be refused; the 65536 bytes signed further down
    // must be stored whole. The two together pin the comparison to the exact byte.
    const std::string refused = Sign("book.html", std::string(kGuestbookDefaultMaxEntry + 1, 'x'));
    EXPECT_TRUE(Contains(refused, "The guestbook entry is too large: an entry may hold at most 65536 bytes."))
        << refused.substr(0, 400);
    EXPECT_EQ(book, ReadFile(Web("site/book.html")));
    EXPECT_EQ("[]", Sign("book.html", std::string(kGuestbookDefaultMaxEntry, 'y')));
    EXPECT_EQ(kMarker + std::string(kGuestbookDefaultMaxEntry, 'y') + "\r\n", ReadFile(Web("site/book.html")));
}

TEST_F(EssentialsGuestbookTest, ABookWithoutTheMarkerStaysAsItIs)
{
    // A missing marker is no error for the visitor: the tag still answers "[]" and the entry is
    // dropped. The last case lacks only the closing ">", so a search for a mere prefix of the
    // marker would fail here.
    const struct
    {
        const char* name;
        std::string book;
    } cases[] = {
        {"empty", ""},
        {"no marker", "<html>guests</html>"},
        {"marker in other letter case", "<!-- guestbook insertion marker -->"},
        {"marker cut short", "<!-- Guestbook Insertion Marker --"},
    };
    for (const auto& c : cases) {
        WriteFile(Web("site/book.html"), c.book);
        EXPECT_EQ("[]", Sign("book.html", "<p>entry</p>")) << c.name;
        EXPECT_EQ(c.book, ReadFile(Web("site/book.html"))) << c.name;
    }
}

TEST_F(EssentialsGuestbookTest, AnEntryNeverRunsAsTagsWhenTheBookIsShown)
{
    // The book is itself an .oxa page, so a tag stored as it came would run for whoever opens the
    // book. Turning "<" into "&lt;" is enough to stop that, and the expected text shows that
    // quotes and ">" stay as they are.
    WriteFile(Web("site/book.oxa"), kMarker);
    myHost.Request().AddPostField("comment", "<oxaRedirect url=\"http://elsewhere.test/\">");
    Sign("book.oxa", "<oxaPostArgument name=\"comment\">");
    const std::string book = ReadFile(Web("site/book.oxa"));
    EXPECT_EQ(kMarker + "&lt;oxaRedirect url=\"http://elsewhere.test/\">", book);
}

TEST_F(EssentialsGuestbookTest, TheBookKeepsItsPermissions)
{
    WriteFile(Web("site/book.html"), kMarker);
    // The mode is set after the book is written, since the file must exist by then. Signing has to
    // leave the mode alone even if the book's bytes are written anew.
    ASSERT_EQ(0, chmod(Web("site/book.html").c_str(), 0640));
    Sign("book.html", "entry");
    struct stat status;
    ASSERT_EQ(0, stat(Web("site/book.html").c_str(), &status));
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits, so an
    // extra special bit would show as well.
    EXPECT_EQ(0640u, status.st_mode & 07777);
    EXPECT_EQ(kMarker + "entry", ReadFile(Web("site/book.html")));
    // No temporary file is left beside it.
    std::size_t items = 0;
    for (const auto& entry : fs::directory_iterator(Web("site"))) {
        (void)entry;
        ++items;
    }
    EXPECT_EQ(2u, items) << "the book and the page";
}

TEST_F(EssentialsGuestbookTest, LocationsThatAreNoBookOfTheRegion)
{
    // This book exists and has a marker, so a signing that got past the region check would change
    // it, and the comparison at the end would notice.
    WriteFile(Web("other/book.html"), kMarker);
    fs::create_directories(Web("site/folder"));
    const char* kSuggestion = "Please specify an existing guestbook file within this region.";
    // The two paths to the other folder, one relative and one from the web root, must meet the
    // same refusal. A folder inside the region counts as a file that does not exist. The expected
    // texts are in the escaped form the page shows.
    const struct
    {
        const char* page;
        const char* text;
    } cases[] = {
        {"<oxaGuestbook>x</oxaGuestbook>",
         "An &lt;oxaGuestbook&gt; tag was found but it is missing its &quot;fileLocation&quot; parameter."},
        {"<oxaGuestbook fileLocation=\"../other/book.html\">x</oxaGuestbook>",
         "The specified guestbook either does not exist or exists outside of this region."},
        {"<oxaGuestbook fileLocation=\"/other/book.html\">x</oxaGuestbook>",
         "The specified guestbook either does not exist or exists outside of this region."},
        {"<oxaGuestbook fileLocation=\"none.html\">x</oxaGuestbook>", "The specified guestbook file does not exist."},
        {"<oxaGuestbook fileLocation=\"folder\">x</oxaGuestbook>", "The specified guestbook file does not exist."},
    };
    for (const auto& c : cases) {
        const std::string body = myHost.RunPage(c.page, "/site/page.oxa").body;
        EXPECT_TRUE(Contains(body, c.text)) << c.page << "\n" << body;
        // Only the message about the missing parameter comes without the suggestion; the other
        // cases must show both.
        if (!Contains(c.text, "missing")) {
            EXPECT_TRUE(Contains(body, kSuggestion)) << c.page;
        }
    }
    EXPECT_EQ(kMarker, ReadFile(Web("other/book.html")));
    // A location that names no file must not lead to a new book being created.
    EXPECT_FALSE(fs::exists(Web("site/none.html")));
}

// Processes signing one book at once, each through the handler alone: no
// entry is lost.
TEST(EssentialsGuestbookLockTest, EntriesSignedAtOnceAreAllKept)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folderName[] = "/tmp/oxa-guestbook-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folderName));
    const std::string folder = folderName;
    const std::string book = folder + "/book.html";
    WriteFile(book, "<body>" + kMarker + "</body>");

    constexpr int kProcesses = 8;
    constexpr int kEntriesEach = 5;
    // Runs once per process. Failed calls are counted and returned, and the parent then checks
    // each process for a zero exit.
    const std::vector<int> statuses = OXARunProcesses(kProcesses, [&](int process) {
        int failures = 0;
        for (int entry = 0; entry < kEntriesEach; ++entry) {
            OXAFakeModuleHost host;
            // What the body's tags left of a visitor's text: made inert here too.
            const std::string text = "<oxaStop>{oxaGet}[" + std::to_string(process) + "." + std::to_string(entry) + "]";
            // Stands in for the server: only "fileLocation" is a known parameter, the body is the
            // numbered text, and the region check answers with the book's full path. Calls not
            // listed succeed and fill in nothing. The captures are references, which holds because
            // ProcessGuestbook runs within the same turn of the loop.
            host.handler = [&](const OXAFakeHostCall& call, void* data1, OXAUInt32* size1, void* data2,
                               OXAUInt32* size2, OXAUInt32*) -> OXAAPI_Status {
                if (call.selector == kOXAServerGetTagParameter)
                    return call.text1 == "fileLocation" ? OXAFakeHostAnswer(data2, size2, "book.html")
                                                        : kOXAStatusNotFound;
                if (call.selector == kOXAServerGetTagBody)
                    return OXAFakeHostAnswer(data1, size1, text);
                if (call.selector == kOXAServerVerifyRegionContainsFile)
                    return OXAFakeHostAnswer(data1, size1, book);
                if (call.selector == kOXAServerGetRegionDataFolderPath)
                    return OXAFakeHostAnswer(data1, size1, folder + "/data");
                return kOXAStatusSuccess;
            };
            OXAString output;
            if (ProcessGuestbook(host.Info(), output) != kOXAStatusSuccess)
                ++failures;
        }
        return failures;
    });
    for (const int status : statuses)
        EXPECT_TRUE(OXAExitedWithZero(status));
    const std::string signedBook = ReadFile(book);
    // 8 processes with 5 entries each make 40 texts, from [0.0] to [7.4], each of which must be
    // found. A process that read the book before another's write and wrote it back afterwards
    // would lose one. The "<" and "{" are expected in escaped form.
    for (int process = 0; process < kProcesses; ++process) {
        for (int entry = 0; entry < kEntriesEach; ++entry)
            EXPECT_TRUE(Contains(signedBook, "&lt;oxaStop>&#123;oxaGet}[" + std::to_string(process) + "." + std::to_string(entry) + "]"))
                << process << "." << entry;
    }
    // The second search starts one byte past the first marker, so a copy of the marker doubled by
    // overlapping writes would be found.
    EXPECT_EQ(std::string::npos, signedBook.find(kMarker, signedBook.find(kMarker) + 1));
    fs::remove_all(folder);
}
