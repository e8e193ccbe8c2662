// oxaLoop in the module test host: the three modes, the placeholder, the
// continuation tag of a numeric loop, the byte cap, and what the page
// engine's infinite-loop guard does with numeric loops; and steps joined in
// one call where nothing would show it.
#include "ConsoleOXACore.h"
#include "OXAFakeModuleHost.h"
#include "OXAModuleTestHost.h"
#include "OXAPreferences.h"
#include "OXARegionPreferences.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace {

class OXAProgrammingLoopTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    std::string Body(const std::string& page_i) { return myHost.RunPage(page_i).body; }

    OXAModuleTestHost myHost;
};

bool Holds(const std::string& text_i, const std::string& piece_i)
{
    return text_i.find(piece_i) != std::string::npos;
}

std::string Repeated(const std::string& text_i, int times_i)
{
    std::string repeated;
    for (int k = 0; k < times_i; ++k)
        repeated += text_i;
    return repeated;
}

struct Loop
{
    const char* page;
    const char* output;
};

const char kInfiniteLoop[] = "The code being processed led to an infinite loop condition.";

TEST_F(OXAProgrammingLoopTest, NumericLoopsStepFromFirstToLast)
{
    const Loop cases[] = {
        {"<oxaLoop first=\"1\" last=\"3\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[1][2][3]"},
        {"<oxaLoop first=\"3\" last=\"1\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[3][2][1]"},
        {"<oxaLoop first=\"1\" last=\"3\" step=\"-1\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[1][2][3]"},
        {"<oxaLoop first=\"3\" last=\"1\" step=\"-1\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[3][2][1]"},
        {"<oxaLoop first=\"1\" last=\"2\" step=\"0.5\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[1][1.5][2]"},
        {"<oxaLoop first=\"1\" last=\"4\" step=\"2\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[1][3]"},
        {"<oxaLoop first=\"-1\" last=\"1\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[-1][0][1]"},
        {"<oxaLoop first=\"5\" last=\"5\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[5]"},
        {"[<oxaLoop first=\"1\" last=\"3\" step=\"0\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>]", "[]"},
        // Where a loop stands is its iteration: the direction follows it.
        {"<oxaLoop first=\"1\" last=\"5\" iteration=\"3\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[3][4][5]"},
        {"<oxaLoop first=\"1\" last=\"3\" iteration=\"5\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[5][4][3]"},
        // Nested loops, each with its own index (the engine trims each body).
        {"<oxaLoop first=\"1\" last=\"2\" indexName=\"i\"><oxaLoop item=\"a\" item=\"b\" indexName=\"j\">"
         " (&oxaLoopIndexi;&oxaLoopIndexj;) </oxaLoop></oxaLoop>",
         "(1a)(1b)(2a)(2b)"},
    };
    for (const Loop& c : cases)
        EXPECT_EQ(c.output, Body(c.page)) << c.page;
}

TEST_F(OXAProgrammingLoopTest, ItemAndListModes)
{
    const Loop cases[] = {
        {"<oxaLoop item=\"a\" item=\"b\" item=\"c\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[a][b][c]"},
        {"<oxaLoop item=\"\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[]"},
        // Empty pieces give instances.
        {"<oxaLoop itemList=\"a,b,,c\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[a][b][][c]"},
        {"<oxaLoop itemList=\",\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[][]"},
        {"<oxaLoop itemList=\"a; b\" listDelimiter=\"; \" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[a][b]"},
        {"<oxaLoop itemList=\"aXbxc\" listDelimiter=\"x\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[aXb][c]"},
        // The delimiter takes letter escapes only.
        {"<oxaLoop itemList=\"a\tb\" listDelimiter=\"\\t\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[a][b]"},
        {"<oxaLoop itemList=\"a,b\" listDelimiter=\"\\044\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[a,b]"},
        {"<oxaLoop itemList=\"a\\044b\" listDelimiter=\"\\044\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>",
         "[a][b]"},
        // No pieces from an empty list or an empty delimiter.
        {"[<oxaLoop itemList=\"\" indexName=\"i\">&oxaLoopIndexi;</oxaLoop>]", "[]"},
        {"[<oxaLoop itemList=\"a,b\" listDelimiter=\"\">x</oxaLoop>]", "[]"},
        // first chooses the numeric mode, item wins over itemList.
        {"<oxaLoop item=\"a\" first=\"1\" last=\"2\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[1][2]"},
        {"<oxaLoop itemList=\"x,y\" item=\"a\" indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>", "[a]"},
    };
    for (const Loop& c : cases)
        EXPECT_EQ(c.output, Body(c.page)) << c.page;
}

TEST_F(OXAProgrammingLoopTest, ThePlaceholderIsReplacedOnce)
{
    const Loop cases[] = {
        {"<oxaLoop item=\"v\" indexName=\"i\">&OXALOOPINDEXI;&oxaloopindexi;</oxaLoop>", "vv"},
        {"<oxaLoop item=\"v\" indexName=\"Row\">&oxaLoopIndexrow;|&oxaLoopIndexi;</oxaLoop>", "v|&oxaLoopIndexi;"},
        // An empty index name: the template without its marker.
        {"<oxaLoop item=\"v\">&oxaLoopIndex;</oxaLoop>", "v"},
        // In tags as well as in text.
        {"<oxaLoop item=\"7\" indexName=\"n\"><a href=\"?n=&oxaLoopIndexn;\">&oxaLoopIndexn;</a></oxaLoop>",
         "<a href=\"?n=7\">7</a>"},
        {"<oxaLoop item=\"a\" indexName=\"n\"><oxaInlineIf lhs=\"&oxaLoopIndexn;\" relationship=\"=\" rhs=\"a\" "
         "then=\"yes\"></oxaLoop>",
         "yes"},
        // A value holding the placeholder is written once: the search goes
        // on behind it.
        {"<oxaLoop item=\"&oxaLoopIndexi;\" indexName=\"i\">[&oxaLoopIndexi;&oxaLoopIndexi;]</oxaLoop>",
         "[&oxaLoopIndexi;&oxaLoopIndexi;]"},
        // Never across two tokens.
        {"<oxaLoop item=\"v\" indexName=\"<b>\">[&oxaLoopIndex<b>;]</oxaLoop>", "[&oxaLoopIndex<b>;]"},
        {"<oxaLoop item=\"v\" indexName=\"a>b\"><i &oxaLoopIndexa>b;</i>[&oxaLoopIndexa>b;]</oxaLoop>",
         "<i &oxaLoopIndexa>b;</i>[v]"},
        // Other "&"s, a placeholder cut short, and placeholders at both ends.
        {"<oxaLoop item=\"v\" indexName=\"n\">&amp;&oxaLoopIndex&oxaLoopIndexn;&oxaLoopIndexn</oxaLoop>",
         "&amp;&oxaLoopIndexv&oxaLoopIndexn"},
        {"<oxaLoop first=\"9\" last=\"10\" indexName=\"n\">&oxaLoopIndexn;<b>-</b>&oxaLoopIndexN;</oxaLoop>",
         "9<b>-</b>910<b>-</b>10"},
        {"<oxaLoop first=\"1\" last=\"2\" indexName=\"n\">&oxaLoopIndexn;</oxaLoop>", "12"},
        // Values longer than the placeholder they replace, in a body of
        // nothing else.
        {"<oxaLoop first=\"100000000000000000\" last=\"100000000000000001\" indexName=\"n\">"
         "&oxaLoopIndexn;&oxaLoopIndexN;</oxaLoop>",
         "100000000000000000100000000000000000100000000000000001100000000000000001"},
        {"<oxaLoop item=\"a-value-longer-than-its-placeholder\" indexName=\"n\">&oxaLoopIndexn;&oxaLoopIndexn;"
         "</oxaLoop>",
         "a-value-longer-than-its-placeholdera-value-longer-than-its-placeholder"},
    };
    for (const Loop& c : cases)
        EXPECT_EQ(c.output, Body(c.page)) << c.page;
}

// Parameters are read into a short buffer first: names and numbers at and
// around its size, and well past it, read whole.
TEST_F(OXAProgrammingLoopTest, ParametersOfAnyLengthReadWhole)
{
    // 50 and 51: the placeholder just fits, and just passes, the loop's
    // room for it in place.
    for (std::size_t length : {31u, 32u, 33u, 50u, 51u, 100u}) {
        const std::string name(length, 'n');
        EXPECT_EQ("[1][2]", Body("<oxaLoop first=\"1\" last=\"2\" indexName=\"" + name + "\">[&oxaLoopIndex" + name +
                                 ";]</oxaLoop>"))
            << length;
        // Zeros in front: past 18 digits the numbers are read as decimals.
        const std::string two = std::string(length - 1, '0') + "2";
        EXPECT_EQ("[1][2]", Body("<oxaLoop first=\"" + std::string(length - 1, '0') + "1\" last=\"" + two +
                                 "\" step=\"" + std::string(length - 1, '0') + "1\" indexName=\"i\">[&oxaLoopIndexi;]"
                                 "</oxaLoop>"))
            << length;
    }
}

// The continuation tag, seen as the engine leaves it when it stops
// processing (and shows unprocessed tags).
TEST_F(OXAProgrammingLoopTest, TheContinuationCarriesTheWholeState)
{
    myHost.Region("/").ShowUnprocessedOXATags(true);
    const Loop cases[] = {
        {"<oxaLoop first=\"1\" last=\"3\" indexName=\"i\">&oxaLoopIndexi;<oxaStop></oxaLoop>",
         "1<oxaLoop first=\"1\" step=\"1\" last=\"3\" indexName=\"i\" iteration=\"2\" totalSize=\"24\">"
         "&oxaLoopIndexi;<oxaStop></oxaLoop>"},
        // The step without its sign; the reverse direction.
        {"<oxaLoop first=\"3\" last=\"1.0\" step=\"-0.50\" indexName=\"i\">&oxaLoopIndexi;<oxaStop></oxaLoop>",
         "3<oxaLoop first=\"3\" step=\"0.5\" last=\"1\" indexName=\"i\" iteration=\"2.5\" totalSize=\"24\">"
         "&oxaLoopIndexi;<oxaStop></oxaLoop>"},
        // The running total adds this call's body.
        {"<oxaLoop first=\"1\" last=\"3\" iteration=\"2\" totalSize=\"100\"><oxaStop></oxaLoop>",
         "<oxaLoop first=\"1\" step=\"1\" last=\"3\" indexName=\"\" iteration=\"3\" totalSize=\"109\"><oxaStop></oxaLoop>"},
    };
    for (const Loop& c : cases)
        EXPECT_EQ(c.output, Body(c.page)) << c.page;
}

// Whole numbers of up to 18 digits are stepped as machine integers, others
// as decimal numbers: both write the same state, and a loop that crosses
// from one to the other goes on where it stood.
TEST_F(OXAProgrammingLoopTest, WholeAndOtherNumbersWriteTheSameState)
{
    myHost.Region("/").ShowUnprocessedOXATags(true);
    const char body[] = ">&oxaLoopIndexi;<oxaStop></oxaLoop>";
    const auto page = [&body](const std::string& parameters_i) {
        return "<oxaLoop " + parameters_i + " indexName=\"i\"" + body;
    };
    const auto state = [&body](const std::string& index_i, const std::string& parameters_i) {
        return index_i + "<oxaLoop " + parameters_i + body;
    };
    const struct
    {
        std::string page;
        std::string output;
    } cases[] = {
        {page("first=\"007\" last=\"+9\" step=\"-1\""),
         state("7", "first=\"7\" step=\"1\" last=\"9\" indexName=\"i\" iteration=\"8\" totalSize=\"24\"")},
        {page("first=\"-0\" last=\"2\" step=\"+000000000000000001\""),
         state("0", "first=\"0\" step=\"1\" last=\"2\" indexName=\"i\" iteration=\"1\" totalSize=\"24\"")},
        {page("first=\"-999999999999999999\" last=\"0\" step=\"999999999999999999\""),
         state("-999999999999999999", "first=\"-999999999999999999\" step=\"999999999999999999\" last=\"0\" "
                                      "indexName=\"i\" iteration=\"0\" totalSize=\"24\"")},
        {page("first=\"999999999999999999\" last=\"-1000000000000000000\" step=\"999999999999999999\""),
         state("999999999999999999", "first=\"999999999999999999\" step=\"999999999999999999\" "
                                     "last=\"-1000000000000000000\" indexName=\"i\" iteration=\"0\" totalSize=\"24\"")},
        {page("first=\"1000000000000000000\" last=\"1000000000000000002\""),
         state("1000000000000000000", "first=\"1000000000000000000\" step=\"1\" last=\"1000000000000000002\" "
                                      "indexName=\"i\" iteration=\"1000000000000000001\" totalSize=\"24\"")},
        {page("first=\"1.0\" last=\"3\" step=\" 1\""),
         state("1", "first=\"1\" step=\"1\" last=\"3\" indexName=\"i\" iteration=\"2\" totalSize=\"24\"")},
        {page("first=\"1\" last=\"3\" totalSize=\"-30\""),
         state("1", "first=\"1\" step=\"1\" last=\"3\" indexName=\"i\" iteration=\"2\" totalSize=\"-6\"")},
        {page("first=\"1\" last=\"3\" totalSize=\"+7\""),
         state("1", "first=\"1\" step=\"1\" last=\"3\" indexName=\"i\" iteration=\"2\" totalSize=\"31\"")},
        {page("first=\"1\" last=\"3\" totalSize=\"0.4\""),
         state("1", "first=\"1\" step=\"1\" last=\"3\" indexName=\"i\" iteration=\"2\" totalSize=\"24\"")},
        {page("first=\"1\" last=\"3\" totalSize=\"-1000000000000000000\""),
         state("1", "first=\"1\" step=\"1\" last=\"3\" indexName=\"i\" iteration=\"2\" "
                    "totalSize=\"-999999999999999976\"")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.output, Body(c.page)) << c.page;

    EXPECT_EQ("[999999999999999998][999999999999999999][1000000000000000000][1000000000000000001]",
              Body("<oxaLoop first=\"999999999999999998\" last=\"1000000000000000001\" indexName=\"i\">"
                   "[&oxaLoopIndexi;]</oxaLoop>"));
    EXPECT_EQ("[-999999999999999999][-1000000000000000000][-1000000000000000001]",
              Body("<oxaLoop first=\"-999999999999999999\" last=\"-1000000000000000001\" indexName=\"i\">"
                   "[&oxaLoopIndexi;]</oxaLoop>"));
    EXPECT_EQ("[1][1.5][2]", Body("<oxaLoop first=\"1\" last=\"2\" step=\"0.5\" indexName=\"i\">"
                                  "[&oxaLoopIndexi;]</oxaLoop>"));
}

// Bodies of numeric loops, each step written and walked again by the engine.
TEST_F(OXAProgrammingLoopTest, NumericLoopBodies)
{
    const Loop cases[] = {
        {"<oxaLoop first=\"1\" last=\"2\" indexName=\"i\"><b><i>&oxaLoopIndexi;</i></b></oxaLoop>",
         "<b><i>1</i></b><b><i>2</i></b>"},
        {"<oxaLoop first=\"1\" last=\"2\" indexName=\"i\"><a href=\"?p=&oxaLoopIndexi;\">&oxaLoopIndexi;</a>"
         "</oxaLoop>",
         "<a href=\"?p=1\">1</a><a href=\"?p=2\">2</a>"},
        {"<oxaLoop first=\"1\" last=\"2\" indexName=\"i\"><oxaLoop first=\"1\" last=\"2\" indexName=\"j\">"
         "(&oxaLoopIndexi;&oxaLoopIndexj;)</oxaLoop></oxaLoop>",
         "(11)(12)(21)(22)"},
        {"<oxaLoop first=\"1\" last=\"2\" indexName=\"i\"><oxaLoop first=\"1\" last=\"&oxaLoopIndexi;\" "
         "indexName=\"j\">&oxaLoopIndexj;</oxaLoop>|</oxaLoop>",
         "1|12|"},
        // An index name holding ">": only placeholders inside one token.
        {"<oxaLoop first=\"1\" last=\"2\" indexName=\"a>b\"><i title=\"&oxaLoopIndexa>b;\">x</i>"
         "<i &oxaLoopIndexa>b;</i>[&oxaLoopIndexa>b;]</oxaLoop>",
         "<i title=\"1\">x</i><i &oxaLoopIndexa>b;</i>[1]<i title=\"2\">x</i><i &oxaLoopIndexa>b;</i>[2]"},
        // Embedded tags in the body and in the loop's own parameters.
        {"<oxaLoop first=\"1\" last=\"2\" indexName=\"i\"><a title={oxaInlineIf lhs=\"&oxaLoopIndexi;\" "
         "relationship=\"=\" rhs=\"2\" then=\"two\" else=\"other\"}>&oxaLoopIndexi;</a></oxaLoop>",
         "<a title=\"other\">1</a><a title=\"two\">2</a>"},
        {"<oxaLoop first=\"1\" last={oxaInlineIf lhs=\"a\" relationship=\"=\" rhs=\"a\" then=\"3\"} "
         "indexName=\"i\">&oxaLoopIndexi;</oxaLoop>",
         "123"},
        // Empty bodies, as written and once trimmed.
        {"[<oxaLoop first=\"1\" last=\"3\"></oxaLoop>]", "[]"},
        {"[<oxaLoop first=\"1\" last=\"3\" indexName=\"i\"> \r\n\t</oxaLoop>]", "[]"},
        {"[<oxaLoop first=\"3\" last=\"1\" indexName=\"i\">&oxaLoopIndexi;</oxaLoop>]", "[321]"},
    };
    for (const Loop& c : cases)
        EXPECT_EQ(c.output, Body(c.page)) << c.page;
}

TEST_F(OXAProgrammingLoopTest, TheByteCapComesFirstInEveryMode)
{
    const struct
    {
        const char* page;
        bool refused;
    } cases[] = {
        // 5120000 bytes in all are allowed, one more is not.
        {"<oxaLoop item=\"a\" totalSize=\"5119998\">xy</oxaLoop>", false},
        {"<oxaLoop item=\"a\" totalSize=\"5119999\">xy</oxaLoop>", true},
        {"<oxaLoop itemList=\"a\" totalSize=\"5119999\">xy</oxaLoop>", true},
        {"<oxaLoop first=\"1\" last=\"1\" totalSize=\"5119999\">xy</oxaLoop>", true},
        // Before the mode is looked for.
        {"<oxaLoop totalSize=\"5119999\">xy</oxaLoop>", true},
        // A ten-byte body with 50 bytes of room: five calls, the sixth fails.
        {"<oxaLoop first=\"1\" last=\"5\" totalSize=\"5119950\">0123456789</oxaLoop>", false},
        {"<oxaLoop first=\"1\" last=\"6\" totalSize=\"5119950\">0123456789</oxaLoop>", true},
    };
    for (const auto& c : cases) {
        const std::string body = Body(c.page);
        EXPECT_EQ(c.refused, Holds(body, "The loop returned more than the allowed amount of data.")) << c.page;
        if (c.refused) {
            EXPECT_TRUE(Holds(body, "Make sure that the loop cannot return more than 5 megabytes of data.")) << body;
        }
    }
    EXPECT_EQ(std::string(50, 'x'), Body("<oxaLoop first=\"1\" last=\"5\" totalSize=\"5119950\">xxxxxxxxxx</oxaLoop>"));
}

TEST_F(OXAProgrammingLoopTest, BadParametersAreTagErrors)
{
    const Loop cases[] = {
        {"<oxaLoop>x</oxaLoop>", "No valid parameters were provided for this loop."},
        {"<oxaLoop indexName=\"i\" step=\"1\">x</oxaLoop>", "Make sure that the loop has tag parameters provided."},
        {"<oxaLoop first=\"1\">x</oxaLoop>",
         "An &lt;oxaLoop&gt; tag was found but it is missing its &quot;last&quot; parameter."},
        {"<oxaLoop first=\"\" last=\"3\">x</oxaLoop>",
         "The loop tag in numeric step mode requires valid numbers for first and last parameters."},
        {"<oxaLoop first=\"1,000\" last=\"3\">x</oxaLoop>",
         "This problem usually occurs when an embedded tag returns a blank value."},
        {"<oxaLoop first=\"1\" last=\"three\">x</oxaLoop>",
         "The loop tag in numeric step mode requires valid numbers for first and last parameters."},
        // Continuation state that no tag could carry on is refused.
        {"<oxaLoop first=\"1\" last=\"3\" iteration=\"two\">x</oxaLoop>",
         "The loop tag in numeric step mode requires a valid number for its iteration parameter."},
        {"<oxaLoop first=\"1\" last=\"3\" indexName=\x01" "a\"b\x01>x</oxaLoop>",
         "The loop tag in numeric step mode cannot use an index name that holds a double quote."},
        {"<oxaLoop item=\"a\" totalSize=\"lots\">x</oxaLoop>",
         "The loop tag requires a valid number for its totalSize parameter."},
    };
    for (const Loop& c : cases) {
        const std::string body = Body(std::string(c.page) + "after");
        EXPECT_TRUE(Holds(body, c.output)) << c.page << ": " << body;
        EXPECT_FALSE(Holds(body, "after")) << c.page;
    }
    // Outside the numeric mode a double quote in the index name is harmless.
    EXPECT_EQ("[v]", Body("<oxaLoop item=\"v\" indexName=\x01" "a\"b\x01>[&oxaLoopIndexa\"b;]</oxaLoop>"));
}

// Each call of a numeric loop puts its continuation where the loop stood,
// and the engine walks the output from its first token there. The engine's
// guard counts the walks at one position that end at a tag and fires at the
// 258th: a body that begins with text (or with a tag whose output the walk
// passes) resets the count at every instance, so long loops run to the end;
// an empty body leaves only continuations, and the guard stops the page.
TEST_F(OXAProgrammingLoopTest, TheEnginesGuardAndLongLoops)
{
    std::string expected;
    for (int i = 1; i <= 1000; ++i)
        expected += "x" + std::to_string(i);
    EXPECT_EQ(expected, Body("<oxaLoop first=\"1\" last=\"1000\" indexName=\"i\">x&oxaLoopIndexi;</oxaLoop>"));

    // Bodies that begin with a tag.
    std::string bold;
    for (int i = 1; i <= 1000; ++i)
        bold += "<b>" + std::to_string(i) + "</b>";
    EXPECT_EQ(bold, Body("<oxaLoop first=\"1\" last=\"1000\" indexName=\"i\"><b>&oxaLoopIndexi;</b></oxaLoop>"));
    EXPECT_EQ("end", Body("<oxaLoop first=\"1\" last=\"1000\" indexName=\"i\"><oxaInlineIf lhs=\"&oxaLoopIndexi;\" "
                          "relationship=\"=\" rhs=\"1000\" then=\"end\"></oxaLoop>"));
    EXPECT_EQ("[]", Body("[<oxaLoop first=\"1\" last=\"1000\"><oxaComment>c</oxaComment></oxaLoop>]"));

    // An empty body: 256 calls pass, the 257th trips the guard.
    EXPECT_EQ("[]", Body("[<oxaLoop first=\"1\" last=\"256\"></oxaLoop>]"));
    const std::string tripped = Body("[<oxaLoop first=\"1\" last=\"257\"></oxaLoop>]");
    EXPECT_TRUE(Holds(tripped, kInfiniteLoop)) << tripped;
    EXPECT_TRUE(Holds(Body("[<oxaLoop first=\"1\" last=\"1000\">  \r\n </oxaLoop>]"), kInfiniteLoop));
}

// The module's own side of joined steps, through its entry point: a call
// handed the step fields writes what the single calls would have written
// one after another, up to the step that a cap or the output room leaves to
// a call of its own, and reports what those calls would have counted.
class OXAProgrammingJoinedSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        myLibrary = dlopen(OXA_MODULE_UNDER_TEST, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, myLibrary) << dlerror();
        myEntry = reinterpret_cast<OXAAPI_Status (*)(_OXAAPI_ModuleProcessingInfo*)>(
            dlsym(myLibrary, "ProcessOXARequest"));
        ASSERT_NE(nullptr, myEntry);
    }
    void TearDown() override
    {
        if (myLibrary)
            dlclose(myLibrary);
    }

    struct Answer
    {
        OXAAPI_Status status;
        std::string output;
        OXAUInt64 counted;
    };

    // One 'MTag' call for the tag as a host hands it: with the step fields
    // when joinable_i is set.
    Answer Call(const std::string& tag_i, bool joinable_i, OXAUInt64 room_i)
    {
        OXAFakeTagBlock block(tag_i);
        const std::size_t startEnd = tag_i.find('>');
        const std::size_t closing = tag_i.rfind("</oxaLoop>");
        block.Name(1, 7).Body(static_cast<OXAUInt32>(startEnd + 1), static_cast<OXAUInt32>(closing - startEnd - 1));
        const std::string start = tag_i.substr(0, startEnd);
        const std::regex parameter("(\\w+)=\"([^\"]*)\"");
        for (std::sregex_iterator at(start.begin(), start.end(), parameter), end; at != end; ++at) {
            block.Parameter(static_cast<OXAUInt32>(at->position(1)), static_cast<OXAUInt32>(at->length(1)),
                            static_cast<OXAUInt32>(at->position(2)), static_cast<OXAUInt32>(at->length(2)));
        }
        _OXAAPI_TagBlock handed = block.Get();
        OXAUInt64 counted = 0;
        handed.stepsMayJoin = joinable_i ? 1 : 0;
        handed.outputRoom = room_i;
        handed.outputCounted = &counted;
        OXAFakeModuleHost host;
        _OXAAPI_ModuleProcessingInfo* info = host.InfoWithBlock(handed);
        info->version_i = kOXAModuleInterfaceVersionTagBlockSteps;
        const OXAAPI_Status status = myEntry(info);
        return Answer{status, host.written, counted};
    }

    // The single calls of a loop, each on the continuation tag the one
    // before wrote, up to the last one or the first that fails.
    std::vector<Answer> SingleCalls(const std::string& tag_i)
    {
        std::vector<Answer> calls;
        std::string tag = tag_i;
        for (;;) {
            calls.push_back(Call(tag, false, 0));
            const std::size_t next = calls.back().output.find("<oxaLoop ");
            if (calls.back().status != kOXAStatusSuccess || next == std::string::npos)
                return calls;
            tag = calls.back().output.substr(next);
        }
    }

    void* myLibrary = nullptr;
    OXAAPI_Status (*myEntry)(_OXAAPI_ModuleProcessingInfo*) = nullptr;
};

TEST_F(OXAProgrammingJoinedSteps, OneCallWritesTheSingleCallsOutputsUpToWhatMayNotJoin)
{
    const std::string indexed = " indexName=\"i\">[&oxaLoopIndexi;]</oxaLoop>";
    constexpr OXAUInt64 kAll = 1u << 30;
    const struct
    {
        const char* what;
        std::string tag;
        std::size_t most; // steps one call may join (0: any number)
    } cases[] = {
        {"up", "<oxaLoop first=\"1\" last=\"12\"" + indexed, 0},
        {"down, a step past the end", "<oxaLoop first=\"9\" last=\"-3\" step=\"-4\"" + indexed, 0},
        {"negative, from where it stands", "<oxaLoop first=\"-5\" last=\"-1\" iteration=\"-3\"" + indexed, 0},
        {"the index thrice, a tag around it",
         "<oxaLoop first=\"98\" last=\"102\" indexName=\"row\"><a href=\"?r=&oxaLoopIndexrow;\">"
         "&oxaLoopIndexROW;-&oxaLoopIndexrow;</a></oxaLoop>",
         0},
        {"the most digits", "<oxaLoop first=\"-999999999999999999\" last=\"-999999999999999995\"" + indexed, 0},
        {"digits past the machine's range",
         "<oxaLoop first=\"999999999999999997\" last=\"1000000000000000003\"" + indexed, 0},
        // 5119950 bytes so far and ten more per step: the sixth step fails.
        {"the cap", "<oxaLoop first=\"1\" last=\"9\" totalSize=\"5119950\">0123456789</oxaLoop>", 0},
        {"the cap, the index shown", "<oxaLoop first=\"1\" last=\"9\" totalSize=\"5119950\"" + indexed, 0},
        {"past the first room made", "<oxaLoop first=\"1\" last=\"400\"" + indexed, 0},
        {"down through zero", "<oxaLoop first=\"7\" last=\"-12\" step=\"5\"" + indexed, 0},
        // The index and the total each gain a digit on the way.
        {"longer texts", "<oxaLoop first=\"8\" last=\"12\" totalSize=\"975\"" + indexed, 0},
        {"near misses",
         "<oxaLoop first=\"1\" last=\"4\" indexName=\"i\">&&oxaLoopIndexi;&oxaLoopIndex;&oxaLoopIndexii;"
         "&OXALOOPINDEXI;&oxaLoopIndexi;&oxaLoopIndexi</oxaLoop>",
         0},
        {"a letter off in the placeholder's start",
         "<oxaLoop first=\"1\" last=\"3\" indexName=\"i\">&oxbLoopIndexi;&oxaLoopIndyxi;&oXaLOOPindexi;"
         "&oxaLoopIndexj;&oxaLoop@ndexi;</oxaLoop>",
         0},
        {"many placeholders",
         "<oxaLoop first=\"1\" last=\"3\" indexName=\"i\">" + Repeated("&oxaLoopIndexi;,", 40) + "</oxaLoop>", 0},
        {"pieces of a block and one byte more",
         "<oxaLoop first=\"1\" last=\"3\" indexName=\"i\">" + std::string(16, 'a') + "&oxaLoopIndexi;" +
             std::string(17, 'b') + "</oxaLoop>",
         0},
        {"pieces of one byte more and a block",
         "<oxaLoop first=\"1\" last=\"3\" indexName=\"i\">" + std::string(17, 'a') + "&oxaLoopIndexi;" +
             std::string(16, 'b') + "&oxaLoopIndexi;</oxaLoop>",
         0},
        {"a long body",
         "<oxaLoop first=\"9\" last=\"11\" indexName=\"i\">" + std::string(1500, 'x') + "&oxaLoopIndexi;" +
             std::string(700, 'y') + "<i>&oxaLoopIndexi;</i></oxaLoop>",
         0},
        {"non-whole numbers", "<oxaLoop first=\"1\" last=\"3\" step=\"0.5\"" + indexed, 0},
        {"decimals down through zero", "<oxaLoop first=\"1.25\" last=\"-2\" step=\"-0.75\"" + indexed, 0},
        {"decimals, a step past the end", "<oxaLoop first=\"0.5\" last=\"2\" step=\"0.4\"" + indexed, 0},
        {"long numbers, the index shown in pieces of a block",
         "<oxaLoop first=\"-123456789012345678901234.5\" last=\"-123456789012345678901231\" indexName=\"i\">" +
             std::string(16, 'a') + "&oxaLoopIndexi;" + std::string(16, 'b') + "</oxaLoop>",
         0},
        {"decimals, the cap", "<oxaLoop first=\"0.5\" last=\"9\" totalSize=\"5119950\"" + indexed, 0},
        {"an engine tag", "<oxaLoop first=\"1\" last=\"3\" indexName=\"i\">&oxaLoopIndexi;<oxaStop></oxaLoop>", 1},
        {"an engine tag far in",
         "<oxaLoop first=\"1\" last=\"3\" indexName=\"i\">" + std::string(2000, 'x') + "&oxaLoopIndexi;<oxaStop>" +
             "</oxaLoop>",
         1},
        {"an engine closing tag", "<oxaLoop first=\"1\" last=\"3\">x</OXAx></oxaLoop>", 1},
        {"an embedded tag", "<oxaLoop first=\"1\" last=\"3\"><a title={oXaStop}>x</a></oxaLoop>", 1},
        {"an engine tag in a value", "<oxaLoop first=\"1\" last=\"3\"><a title=\"<Oxa\">x</a></oxaLoop>", 1},
        {"a number after a \"<\"", "<oxaLoop first=\"1\" last=\"3\" indexName=\"i\">a<&oxaLoopIndexi;>b</oxaLoop>",
         1},
        {"an index name read back otherwise", "<oxaLoop first=\"1\" last=\"3\" indexName=\"a&amp;\">x</oxaLoop>",
         1},
    };
    for (const auto& c : cases) {
        const std::vector<Answer> single = SingleCalls(c.tag);
        ASSERT_EQ(kOXAStatusSuccess, single.front().status) << c.what;
        // Steps end where a single call failed or the room ends: every room
        // from the first step's output to all of them.
        OXAUInt64 all = 0;
        for (const Answer& call : single)
            all += call.status == kOXAStatusSuccess ? call.output.size() : 0;
        for (OXAUInt64 room : {OXAUInt64(0), OXAUInt64(single.front().output.size() + single[1].output.size()),
                               OXAUInt64(single.front().output.size() + single[1].output.size() - 1), all, kAll}) {
            std::string joined;
            OXAUInt64 counted = 0;
            for (std::size_t k = 0; k < single.size() && single[k].status == kOXAStatusSuccess; ++k) {
                if (k > 0 && ((c.most != 0 && k >= c.most) || counted + single[k].output.size() > room))
                    break;
                // The instance replaces the continuation tag before it.
                joined.erase(std::min(joined.size(), joined.find("<oxaLoop ")));
                joined += single[k].output;
                counted += single[k].output.size();
            }
            const Answer answer = Call(c.tag, true, room);
            EXPECT_EQ(kOXAStatusSuccess, answer.status) << c.what;
            EXPECT_EQ(joined, answer.output) << c.what << ", room " << room;
            EXPECT_EQ(c.most != 1 ? counted : 0, answer.counted) << c.what << ", room " << room;
        }
        // Without the host's leave, one step as ever.
        const Answer alone = Call(c.tag, false, kAll);
        EXPECT_EQ(single.front().output, alone.output) << c.what;
        EXPECT_EQ(0u, alone.counted) << c.what;
    }
}

// A host that hands no tag block is asked for each parameter the loop reads
// (the fake answers no body): the continuation carries what it answered.
TEST_F(OXAProgrammingJoinedSteps, WithoutATagBlockTheParametersAreAskedFor)
{
    OXAFakeModuleHost host;
    host.tag = "oxaLoop";
    host.tagParameters = {{"first", "2"}, {"LAST", "4"}, {"indexName", "n"}, {"iteration", "3"}};
    EXPECT_EQ(kOXAStatusSuccess, myEntry(host.Info()));
    EXPECT_EQ("<oxaLoop first=\"2\" step=\"1\" last=\"4\" indexName=\"n\" iteration=\"4\" totalSize=\"0\">"
              "</oxaLoop>",
              host.written);
}

// Whole pages: the real host joins steps where it may, and the same pages
// with the TagUse log on (one call per step, each logged) show the same.
TEST_F(OXAProgrammingLoopTest, JoinedAndSingleStepsShowTheSamePage)
{
    const std::string pages[] = {
        "<ul><oxaLoop first=\"1\" last=\"10\" indexName=\"i\"><li>item &oxaLoopIndexi;</li></oxaLoop></ul>",
        "<oxaLoop first=\"10\" last=\"-10\" step=\"3\" indexName=\"i\">(&oxaLoopIndexi;,&oxaLoopIndexI;)</oxaLoop>",
        "<oxaLoop first=\"0.5\" last=\"2\" step=\"0.25\" indexName=\"i\">&oxaLoopIndexi; </oxaLoop>",
        "<oxaLoop first=\"1\" last=\"3\" indexName=\"i\"><oxaLoop first=\"&oxaLoopIndexi;\" last=\"3\" "
        "indexName=\"j\"><a href=\"?&oxaLoopIndexi;=&oxaLoopIndexj;\">&oxaLoopIndexj;</a></oxaLoop>;</oxaLoop>",
        "<oxaLoop first=\"1\" last=\"4\" indexName=\"i\">&oxaLoopIndexi;<oxaInlineIf lhs=\"&oxaLoopIndexi;\" "
        "relationship=\"=\" rhs=\"2\" then=\"!\"></oxaLoop>",
        "[<oxaLoop first=\"1\" last=\"300\">\t \r\n</oxaLoop>]",
        "<oxaLoop first=\"1\" last=\"400\" indexName=\"i\"><b>&oxaLoopIndexi;</b></oxaLoop>",
        "<oxaLoop first=\"1\" last=\"9\" indexName=\"i\" totalSize=\"5119950\">0123456789</oxaLoop>",
        // Indexes that gain a digit or cross zero on the way.
        "<oxaLoop first=\"-12\" last=\"12\" indexName=\"i\">&oxaLoopIndexi; </oxaLoop>",
        "<oxaLoop first=\"95\" last=\"1005\" indexName=\"i\">&oxaLoopIndexi; </oxaLoop>",
        "<oxaLoop first=\"999999998\" last=\"1000000001\" indexName=\"i\">&oxaLoopIndexi; </oxaLoop>",
        "<oxaLoop first=\"1\" last=\"-1\" step=\"-1\" indexName=\"i\">&oxaLoopIndexi; </oxaLoop>",
        // A body whose last "<" would read on into what follows it.
        "<oxaLoop first=\"1\" last=\"3\" indexName=\"i\">&oxaLoopIndexi; < </oxaLoop>",
    };
    std::vector<std::string> joined;
    for (const std::string& page : pages)
        joined.push_back(Body(page));
    myHost.GlobalPreferences().SetLoggingLevels("Error TagUse");
    for (std::size_t index = 0; index < std::size(pages); ++index)
        EXPECT_EQ(joined[index], Body(pages[index])) << pages[index];
}

// Each call shows in the TagUse log: with the log on, steps stay single.
TEST_F(OXAProgrammingLoopTest, TheTagUseLogShowsEveryStep)
{
    myHost.GlobalPreferences().SetLoggingLevels("Error TagUse");
    myHost.Core().GetTagUseLogFile().SetEventFlags(OXACore::GetEventFlagsFromLoggingLevels("Error TagUse"));
    EXPECT_EQ("12345", Body("<oxaLoop first=\"1\" last=\"5\" indexName=\"i\">&oxaLoopIndexi;</oxaLoop>"));
    myHost.Core().GetTagUseLogFile().Flush();
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(myHost.Folder() + "/OXA-Files/oxa-logs")) {
        if (entry.path().filename().string().rfind("OXA Tag Use", 0) == 0) {
            std::ifstream file(entry.path());
            log.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    std::size_t lines = 0;
    for (std::size_t at = log.find("oxaLoop\t"); at != std::string::npos; at = log.find("oxaLoop\t", at + 1))
        ++lines;
    EXPECT_EQ(5u, lines) << log;
}

// The page's output bound counts what the single steps would have written:
// the same step passes it, with the same error, joined or not.
TEST_F(OXAProgrammingLoopTest, TheOutputBoundStopsTheSameStep)
{
    setenv("OXA_MAX_PAGE_OUTPUT_MB", "1", 1);
    const std::string page = "<oxaLoop first=\"1\" last=\"5000\" indexName=\"i\">" + std::string(700, 'x') +
                             "&oxaLoopIndexi;</oxaLoop><oxaGetErrorParameter name=\"completeTag\">";
    const std::string joined = Body(page);
    myHost.GlobalPreferences().SetLoggingLevels("Error TagUse");
    const std::string single = Body(page);
    unsetenv("OXA_MAX_PAGE_OUTPUT_MB");
    EXPECT_TRUE(Holds(single, "The tags of the page produced more output than allowed.")) << single.substr(0, 300);
    EXPECT_EQ(single, joined);
}

// Loops of decimal numbers or of more than 18 digits join their steps as
// loops of short whole numbers do: a million steps finish, and five million
// reach the cap, in one call each.
TEST_F(OXAProgrammingLoopTest, LoopsOfEveryKindOfNumberJoinTheirSteps)
{
    setenv("OXA_MAX_PAGE_OUTPUT_MB", "1024", 1);
    const std::string decimal = Body("[<oxaLoop first=\"0.5\" last=\"1000000.5\">x</oxaLoop>]");
    const std::string longer =
        Body("<oxaLoop first=\"1000000000000000000\" last=\"1999999999999999999\">x</oxaLoop>after");
    unsetenv("OXA_MAX_PAGE_OUTPUT_MB");
    EXPECT_EQ("[" + std::string(1000001, 'x') + "]", decimal);
    EXPECT_TRUE(Holds(longer, "The loop returned more than the allowed amount of data.")) << longer.substr(0, 300);
    EXPECT_FALSE(Holds(longer, "after"));
}

// Each call shows in the debug trace: with the trace on, steps stay single.
TEST_F(OXAProgrammingLoopTest, TheDebugTraceShowsEveryStep)
{
    const std::string body = Body("<oxaLoop first=\"1\" last=\"2\" indexName=\"i\">&oxaLoopIndexi;</oxaLoop>"
                                  "<oxaDebug mode=\"on\"><oxaLoop first=\"1\" last=\"4\" indexName=\"i\">"
                                  "&oxaLoopIndexi;</oxaLoop><oxaDebug mode=\"display\">");
    const std::string call = "Processing OXA Tag...";
    std::size_t calls = 0;
    for (std::size_t at = body.find(call); at != std::string::npos; at = body.find(call, at + 1))
        ++calls;
    // oxaDebug itself, the loop's four calls, the display.
    EXPECT_EQ(6u, calls) << body;
    EXPECT_EQ(0u, body.find("121234")) << body;
}

} // namespace
