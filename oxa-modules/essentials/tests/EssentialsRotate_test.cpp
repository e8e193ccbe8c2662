// oxaRotate: the handler alone with scripted draws (the generator's test
// seam) for exact picks, and through the real host over many pages, where
// only the set of entries written is checked.
#include "EssentialsModule.h"
#include "OXAFakeModuleHost.h"
#include "OXAModuleTestHost.h"
#include "OXARandomNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks how one entry is picked from items, a folder or a database. In the handler tests
// ScriptedBytes takes the place of the random source, and Rotate loads the draws, scripts a fake
// host and returns status, output and error text, so that each pick can be worked out from its
// draw. The draws and their count are globals shared by ScriptedBytes and Rotate, which starts
// them afresh on each run; the fixture installs the source and takes it back. The later tests run
// many pages and compare the set of results. Parameters is a list of pairs, not a map, because
// names repeat and their order counts.
typedef std::vector<std::pair<std::string, std::string>> Parameters;

// The draws the generator gives next, each a 32-bit number; 0 once spent.
std::deque<std::uint32_t> theDraws;
// Counts requests for bytes, including those made after the script has run out.
unsigned theDrawCount = 0;

void ScriptedBytes(void* bytes_o, OXAUInt32 count_i)
{
    std::uint32_t number = 0;
    if (!theDraws.empty()) {
        number = theDraws.front();
        theDraws.pop_front();
    }
    ++theDrawCount;
    // The buffer is zeroed first, so a request for more than four bytes gets the number followed
    // by zeros; a shorter one gets only its first bytes in memory order.
    std::memset(bytes_o, 0, count_i);
    std::memcpy(bytes_o, &number, std::min<OXAUInt32>(count_i, sizeof number));
}

// The error text is what the handler handed to the host, and is empty when it set none.
struct Outcome
{
    OXAAPI_Status status;
    std::string output;
    std::string errorText;
};

class EssentialsRotateHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OXARandomNumber::SetByteSourceForTesting(ScriptedBytes);
        myFolder = std::filesystem::temp_directory_path() / ("oxa-rotate-" + std::to_string(::getpid()));
        // The process identifier keeps parallel runs apart, but identifiers come round again. A
        // leftover file would add an entry and shift the picks, so the folder starts empty.
        std::filesystem::remove_all(myFolder);
        std::filesystem::create_directories(myFolder);
    }
    void TearDown() override
    {
        // The source is set through a static call and would otherwise stay in force after this
        // test.
        OXARandomNumber::SetByteSourceForTesting(nullptr);
        theDraws.clear();
        std::filesystem::remove_all(myFolder);
    }

    // The stream is a temporary, so the file is written and closed by the end of the statement.
    void AddFile(const std::string& name_i) { std::ofstream(myFolder / name_i) << "x"; }

    // Runs the handler with the parameters (occurrences in order) and the
    // draws; the region is the URL folder "/rot", mapped to myFolder.
    Outcome Rotate(const Parameters& parameters_i, std::deque<std::uint32_t> draws_i)
    {
        theDraws = std::move(draws_i);
        // Starts from zero for each run, so the count read afterwards belongs to the last call of
        // Rotate alone.
        theDrawCount = 0;
        OXAFakeModuleHost host;
        host.tag = "oxaRotate";
        const std::string folder = myFolder.string();
        host.handler = [&](const OXAFakeHostCall& call_i, void* data1_i, OXAUInt32* size1_i, void* data2_i,
                           OXAUInt32* size2_i, OXAUInt32*) -> OXAAPI_Status {
            if (call_i.selector == kOXAServerGetTagParameter) {
                // Counts down over parameters of the same name only: the decrement sits behind the
                // name test and is skipped when that fails. With item, itemList, item and
                // occurrence 1, the first item lowers it to 0, itemList leaves it alone, and the
                // second item is returned.
                OXAUInt32 occurrence = call_i.valueIn;
                for (const auto& parameter : parameters_i)
                    if (strcasecmp(parameter.first.c_str(), call_i.text1.c_str()) == 0 && occurrence-- == 0)
                        return OXAFakeHostAnswer(data2_i, size2_i, parameter.second);
                return kOXAStatusNotFound;
            }
            if (call_i.selector == kOXAServerVerifyRegionContainsFile) {
                // Searching backwards from position 0 is a test for the prefix. A path with ".."
                // is refused even when it begins with the right folder.
                if (call_i.text1.rfind("/rot", 0) != 0 || call_i.text1.find("..") != std::string::npos)
                    return kOXAStatusNotAuthorized;
                // Cuts off the four characters of "/rot", so "/rot/none" becomes "none" within the
                // temporary folder.
                return OXAFakeHostAnswer(data1_i, size1_i, folder + call_i.text1.substr(4));
            }
            if (call_i.selector == kOXAServerGetTag)
                return OXAFakeHostAnswer(data1_i, size1_i, "oxaRotate");
            if (call_i.selector == kOXAServerSetErrorInformation) {
                host.errorText = call_i.text1;
                return kOXAStatusSuccess;
            }
            // A call not scripted here fails, so a handler that came to depend on another one
            // would show it.
            return kOXAStatusUnknownFunction;
        };
        OXAString output;
        const OXAAPI_Status status = ProcessRotate(host.Info(), output);
        // Built from pointer and length, so a zero byte in the output would not cut it short.
        return {status, std::string(output.GetCStringAccess(), output.GetLength()), host.errorText};
    }

    std::filesystem::path myFolder;
};

// Single items come first and the pieces of item lists after them, whatever their order in the
// tag. Items keep their spaces; pieces lose spaces, tabs and line breaks at their ends.
TEST_F(EssentialsRotateHandlerTest, ItemsAndItemListsInOrderOfAdding)
{
    // Items: " a " (as written), "b", then the trimmed pieces "a", "b", "c".
    const Parameters items = {{"item", " a "}, {"itemList", " a,\tb\r\n , c"}, {"item", "b"}};
    const struct
    {
        std::uint32_t draw;
        const char* output;
    } cases[] = {{0, " a "}, {1, "b"}, {2, "a"}, {3, "b"}, {4, "c"}, {5, " a "}, {0xFFFFFFFFu, " a "}};
    // The pick is the draw modulo the number of entries, here five: draw 4 gives "c", draw 5 wraps
    // round to the first, and 4294967295 is a multiple of 5 and so gives the first as well.
    for (const auto& c : cases) {
        const Outcome outcome = Rotate(items, {c.draw});
        EXPECT_EQ(0u, outcome.status);
        EXPECT_EQ(c.output, outcome.output) << c.draw;
    }
    const struct
    {
        const char* name;
        Parameters parameters;
        std::uint32_t draw;
        const char* output;
    } more[] = {
        {"an empty piece", {{"itemList", "x,,y"}}, 1, ""},
        {"escaped delimiter", {{"itemList", "x\ny"}, {"delimiter", "\\n"}}, 1, "y"},
        {"several item lists", {{"itemList", "x|y"}, {"itemList", "z"}, {"delimiter", "|"}}, 2, "z"},
        {"no items", {}, 3, ""},
        {"an unknown source rotates the items", {{"source", "elsewhere"}, {"item", "i"}}, 7, "i"},
        {"empty delimiter: no pieces", {{"itemList", "x,y"}, {"delimiter", ""}, {"item", "i"}}, 1, "i"},
    };
    // Draws are chosen so that a wrong list gives another result. In "x,,y" draw 1 is the empty
    // piece, and would be "y" if empty pieces were dropped. With an empty delimiter only "i" is
    // left, so draw 1 wraps to it; had "x,y" been added whole, draw 1 would have picked that.
    for (const auto& c : more) {
        const Outcome outcome = Rotate(c.parameters, {c.draw});
        EXPECT_EQ(0u, outcome.status) << c.name;
        EXPECT_EQ(c.output, outcome.output) << c.name;
    }
}

TEST_F(EssentialsRotateHandlerTest, FolderEntriesVisibleOnly)
{
    AddFile(".hidden");
    AddFile(".other");
    AddFile("shown.txt");
    // Whatever the draws, the visible entry is written: drawn directly, on a
    // later draw, or as the first visible one once the tries are spent.
    for (std::uint32_t first = 0; first < 3; ++first) {
        // The order in which a folder lists its entries is not fixed, so each of the three
        // positions is tried as first draw. Repeating one later draw can hit the same hidden entry
        // on each try, which forces the fallback.
        for (std::uint32_t later = 0; later < 3; ++later) {
            const Outcome outcome =
                Rotate({{"source", "FOLDER"}, {"folderLocation", "/rot"}}, {first, later, later, later, later});
            EXPECT_EQ(0u, outcome.status);
            EXPECT_EQ("/rot/shown.txt", outcome.output) << first << " " << later;
            // Three entries allow one draw and three more tries. Draws beyond the script are
            // counted too, so a longer loop would fail here.
            EXPECT_LE(theDrawCount, 4u) << "one draw, then at most one per entry";
        }
    }
    EXPECT_EQ("/rot/shown.txt", Rotate({{"source", "folder"}, {"folderLocation", "/rot/"}}, {0}).output)
        << "no second slash";
    std::filesystem::remove(myFolder / "shown.txt");
    std::filesystem::create_directory(myFolder / "sub");
    EXPECT_EQ("/rot/sub", Rotate({{"source", "folder"}, {"folderLocation", "/rot"}}, {0, 0, 0, 0}).output)
        << "a folder is an entry";
    std::filesystem::remove(myFolder / "sub");
    // With no visible entry the result is empty, not the name of a hidden one.
    EXPECT_EQ("", Rotate({{"source", "folder"}, {"folderLocation", "/rot"}}, {0, 1, 0}).output) << "hidden only";
}

// Three kinds of outcome: a refused location passes on the host's status without a text, a missing
// folder is no error and writes nothing, and a missing parameter gives both a status and a text.
TEST_F(EssentialsRotateHandlerTest, FolderFailures)
{
    const struct
    {
        const char* name;
        Parameters parameters;
        OXAAPI_Status status;
        const char* errorText;
    } cases[] = {
        {"outside the region", {{"source", "folder"}, {"folderLocation", "/elsewhere"}}, kOXAStatusNotAuthorized, ""},
        {"climbing out", {{"source", "folder"}, {"folderLocation", "/rot/../x"}}, kOXAStatusNotAuthorized, ""},
        {"no such folder", {{"source", "folder"}, {"folderLocation", "/rot/none"}}, 0, ""},
        {"no location", {{"source", "folder"}}, kOXAStatusMissingRequiredParameter,
         "An &lt;oxaRotate&gt; tag was found but it is missing its &quot;folderLocation&quot; parameter."},
        {"no database name", {{"source", "databaseField"}, {"fieldName", "f"}}, kOXAStatusMissingRequiredParameter,
         "An &lt;oxaRotate&gt; tag was found but it is missing its &quot;databaseName&quot; parameter."},
    };
    // Used after the loop, where a plain file is given as the folder location.
    AddFile("file");
    for (const auto& c : cases) {
        const Outcome outcome = Rotate(c.parameters, {0});
        EXPECT_EQ(c.status, outcome.status) << c.name;
        EXPECT_EQ("", outcome.output) << c.name;
        EXPECT_EQ(c.errorText, outcome.errorText) << c.name;
    }
    EXPECT_EQ("", Rotate({{"source", "folder"}, {"folderLocation", "/rot/file"}}, {0}).output) << "a file";
}

class EssentialsRotateTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    // What many pages wrote.
    std::set<std::string> Drawn(const std::string& page_i, int pages_i = 120)
    {
        // The set drops repeats, so comparing it with the expected one shows both that each entry
        // came up and that nothing else did. With three equally likely entries, the chance that
        // 120 pages miss one is far below one in a billion billion.
        std::set<std::string> drawn;
        for (int page = 0; page < pages_i; ++page)
            drawn.insert(myHost.RunPage(page_i).body);
        return drawn;
    }

    OXAModuleTestHost myHost;
};

TEST_F(EssentialsRotateTest, EveryEntryComesUp)
{
    EXPECT_EQ((std::set<std::string>{"[a]", "[b]", "[ c ]"}),
              Drawn("[<oxaRotate item=\"a\" item=\"b\" item=\" c \">]"));
    // The delimiter at the end of "a;b;" makes a third, empty piece, which is drawn like the
    // others.
    EXPECT_EQ((std::set<std::string>{"[a]", "[b]", "[]"}), Drawn("[<oxaRotate itemList=\"a;b;\" delimiter=\";\">]"));

    const std::filesystem::path folder = std::filesystem::path(myHost.WebRoot()) / "pics";
    std::filesystem::create_directories(folder);
    for (const char* name : {"one.png", "two.png", ".hidden.png"})
        std::ofstream(folder / name) << "x";
    EXPECT_EQ((std::set<std::string>{"/pics/one.png", "/pics/two.png"}),
              Drawn("<oxaRotate source=\"folder\" folderLocation=\"/pics\">"));
}

TEST_F(EssentialsRotateTest, DatabaseFieldOfARandomRecord)
{
    // Site variables are records of the region's database.
    myHost.RunPage("<oxaSet name=\"a\" scope=\"site\">first</oxaSet><oxaSet name=\"b\" scope=\"site\">second"
                   "</oxaSet><oxaSet name=\"c\" scope=\"site\">third</oxaSet>");
    // Each site variable set above is one record, and its text is in the field "Value". Field
    // names depend on letter case: "value" is reported as unknown below.
    EXPECT_EQ((std::set<std::string>{"[first]", "[second]", "[third]"}),
              Drawn("[<oxaRotate source=\"databaseField\" databaseName=\"__OXADB__Variables__\" "
                    "fieldName=\"Value\">]"));
    const std::string unknown =
        myHost.RunPage("<oxaRotate source=\"databaseField\" databaseName=\"__OXADB__Variables__\" fieldName=\"value\">")
            .body;
    EXPECT_NE(std::string::npos,
              unknown.find("The \"value\" value is an unknown field in the __OXADB__Variables__ database."))
        << unknown;
}

TEST_F(EssentialsRotateTest, AFolderOutsideTheRegionIsRefused)
{
    const OXAModuleTestPage page = myHost.RunPage("<oxaRotate source=\"folder\" folderLocation=\"/../..\">after");
    // The refusal also ends the page, so the text after the tag is not written.
    EXPECT_EQ(std::string::npos, page.body.find("after")) << page.body;
}

} // namespace
