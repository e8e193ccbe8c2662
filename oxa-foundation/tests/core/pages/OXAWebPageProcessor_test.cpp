/*
 * Checks what a web page processor answers and what it keeps while it runs. Most tests write a
 * small page, load it, and then either read its header and body or work on its variables, response
 * or cookies before asking for the stream. Status tests follow a status from where it is set to
 * the body that is finally sent. Variable tests compare the processor's listing with one built
 * here from case-insensitive identifiers. Tests that open several pages in turn, or one inside
 * another, check that variables and response state stay with their own page.
 */
#include "OXAPageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

class OXAWebPageProcessorTest : public ::testing::Test, public PageFixture
{
protected:
    // The tags are defined anew for each test, since the framework builds a fresh fixture every
    // time; a test may then add a tag of its own, as the status test does.
    void SetUp() override { DefineCommonTags(); }

    static bool Has(const std::string& text_i, const std::string& part_i)
    {
        return text_i.find(part_i) != std::string::npos;
    }

    // Builds the expected line from the body that was delivered, so a test can check the length
    // without knowing the text of an error page.
    static std::string LengthLine(const PageResponse& response_i)
    {
        return "Content-Length: " + std::to_string(response_i.body.size()) + "\r\n";
    }
};

TEST_F(OXAWebPageProcessorTest, TheHeaderBlockCountsTheFinalBody)
{
    WritePage("/empty.oxa", "");
    const PageResponse empty = Respond("/empty.oxa");
    // An empty page still sends a line end, so the body is two bytes and the length line says 2,
    // not 0.
    EXPECT_EQ(empty.body, "\r\n");
    EXPECT_TRUE(Has(empty.header, "Content-Length: 2\r\n")) << empty.header;
    // A page for which no status was set has no status line at all.
    EXPECT_FALSE(Has(empty.header, "Status:"));

    WritePage("/page.oxa", "a<oxaUpper text=\"b\">c");
    // The length has to be taken after the tags have run: the source is much longer than the three
    // bytes of "aBc" that are sent.
    const PageResponse page = Respond("/page.oxa");
    EXPECT_EQ(page.body, "aBc");
    EXPECT_TRUE(Has(page.header, "Content-Type: text/html\r\n"));
    EXPECT_TRUE(Has(page.header, LengthLine(page)));
}

// A missing page: the front end's text and 404, then the error page whose
// explanation names the URL, encoded.
TEST_F(OXAWebPageProcessorTest, AMissingPageGivesThe404ErrorPage)
{
    // The name holds angle brackets and quotes, so the explanation can only match if each of them
    // was turned into its entity. The raw "<b>" must then appear nowhere in the body.
    const PageResponse response = Respond("/<b>\"x\".oxa");
    EXPECT_TRUE(Has(response.body, "The file \"/&lt;b&gt;&quot;x&quot;.oxa\" could not be found.")) << response.body;
    EXPECT_TRUE(Has(response.body, "Check to see if the URL is spelled correctly."));
    EXPECT_FALSE(Has(response.body, "<b>"));
    // The front end's own short text must be replaced by the error page, not sent along with it.
    EXPECT_FALSE(Has(response.body, "File not found"));
    // The template without the code block.
    EXPECT_FALSE(Has(response.body, "This is the HTML code that was being processed:"));
    EXPECT_TRUE(Has(response.header, "Status: 404 Not Found\r\n")) << response.header;
    EXPECT_TRUE(Has(response.header, LengthLine(response)));
}

TEST_F(OXAWebPageProcessorTest, StatusesAfterTheFirstPass)
{
    // A tag that sets the status while the page is being processed. It passes no reason text, and
    // its output "set" lets the checks below tell whether the page's own result was kept. The code
    // must be a number, because std::stoul throws on anything else.
    myTags.Define("oxaStatus", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
        OXAString code;
        info_i.GetTagParameter(OXAStringID("code", kOXAIgnoreCase), code);
        info_i.SetHTTPResponseStatus(std::stoul(Str(code)), nullptr);
        output_o = "set";
        return OXAAPI_Status(0);
    });
    const std::string denied = "Sorry, but you are not authorized to access this information.";

    WritePage("/p.oxa", "page <oxaStatus code=\"401\">");
    const PageResponse byTag = Respond("/p.oxa");
    EXPECT_TRUE(Has(byTag.body, denied));
    EXPECT_TRUE(Has(byTag.body, "Check to make sure that the \"CAPS LOCK\" key is off."));
    // With 401 the finished page gives way to the error page: "page set" was produced but must not
    // be sent, and the length line counts the error page instead.
    EXPECT_FALSE(Has(byTag.body, "page set"));
    EXPECT_TRUE(Has(byTag.header, "Status: 401 Unauthorized\r\n"));
    EXPECT_TRUE(Has(byTag.header, LengthLine(byTag)));

    // Set by the front end before processing.
    WritePage("/admin.oxa", "secret");
    std::unique_ptr<ConsoleWebPageProcessor> processor = Load("/admin.oxa");
    // The status has to be set between loading and GetProcessedStream, because that call produces
    // the answer. The result is the same as when a tag sets 401: the page's text "secret" is left
    // out.
    processor->SetHTTPResponseStatus(401, nullptr);
    const PageResponse byFrontEnd = Split(processor->GetProcessedStream());
    EXPECT_TRUE(Has(byFrontEnd.body, denied));
    EXPECT_FALSE(Has(byFrontEnd.body, "secret"));

    // Other statuses leave the page as it came out.
    WritePage("/moved.oxa", "page <oxaStatus code=\"302\">");
    const PageResponse moved = Respond("/moved.oxa");
    EXPECT_EQ(moved.body, "page set");
    // Without a reason text the line for 302 ends right after the number, while 401 above got
    // "Unauthorized" without being given one.
    EXPECT_TRUE(Has(moved.header, "Status: 302\r\n")) << moved.header;
}

TEST_F(OXAWebPageProcessorTest, PageVariables)
{
    WritePage("/page.oxa", "");
    std::unique_ptr<ConsoleWebPageProcessor> page = Load("/page.oxa");
    // The value starts as "old" to show that a failed lookup empties it and doesn't leave the
    // caller with earlier text.
    OXAString name, value("old");
    EXPECT_FALSE(page->GetPageVariable("Total", value));
    EXPECT_EQ(Str(value), "");

    EXPECT_TRUE(page->SetPageVariable("Total", "1", 0));
    // Names are matched without regard to case, so this overwrites the variable set above. The
    // count stays 1 and the listing still gives "Total", the spelling that came first.
    EXPECT_TRUE(page->SetPageVariable("TOTAL", "2", 0));
    EXPECT_TRUE(page->GetPageVariable("total", value));
    EXPECT_EQ(Str(value), "2");
    EXPECT_EQ(page->GetPageVariableCount(), 1);
    EXPECT_TRUE(page->GetPageVariable(0, name, value));
    EXPECT_EQ(Str(name), "Total");
    // Positions count from 0, so with one variable position 1 is already past the end and gives
    // false.
    EXPECT_FALSE(page->GetPageVariable(1, name, value));

    // Protection, once given, stays.
    EXPECT_TRUE(page->SetPageVariable("Total", "3", 1));
    // The refused write must also leave the value alone, which is why "3" is read back afterwards.
    EXPECT_FALSE(page->SetPageVariable("Total", "4", 0));
    EXPECT_TRUE(page->GetPageVariable("Total", value));
    EXPECT_EQ(Str(value), "3");
    EXPECT_TRUE(page->SetPageVariable("Locked", "a", 1));
    // Protection given when a variable is created holds as well, under any spelling. The refused
    // write adds nothing: the count of 2 is "Total" and "Locked".
    EXPECT_FALSE(page->SetPageVariable("locked", "b", 0));
    EXPECT_EQ(page->GetPageVariableCount(), 2);
}

// Many variables, set out of order: enumeration is by ascending identifier
// whatever order they came in, and setting one again changes its value in
// place (same position, same name) without adding one.
TEST_F(OXAWebPageProcessorTest, ManyPageVariablesEnumerateInIdentifierOrder)
{
    WritePage("/page.oxa", "");
    std::unique_ptr<ConsoleWebPageProcessor> page = Load("/page.oxa");
    // The identifier comes first in the pair so that a plain sort puts the names in the order the
    // listing should have.
    std::vector<std::pair<OXAUInt32, std::string>> expected; // identifier, name
    // Every other one as bytes, so that the room grows under both sets.
    for (int i = 0; i < 300; ++i) {
        // 7919 and 300 share no factor, so each number from 0 to 299 comes up exactly once, in
        // scattered order: Var0, Var119, Var238, Var57 and so on. A multiplier sharing a factor
        // with 300 would repeat names and break the count of 300 below.
        const std::string name = "Var" + std::to_string((i * 7919) % 300);
        const std::string value = "v" + name;
        if (i % 2 == 0)
            ASSERT_TRUE(page->SetPageVariable(OXAString(name.c_str()), OXAString(value.c_str()), 0));
        else
            ASSERT_TRUE(page->SetPageVariable(name.data(), static_cast<OXAUInt32>(name.size()), value.data(),
                                              static_cast<OXAUInt32>(value.size()), 0));
        // The expected identifier is calculated with the same ignore-case option that lookups
        // follow, so it doesn't depend on how the name is spelled.
        expected.emplace_back(OXAStringID::CalculateID(OXAString(name.c_str()), kOXAIgnoreCase), name);
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(page->GetPageVariableCount(), 300);

    // Reads from position 0 until the processor says there is no such position, so the length of
    // the result also tests where the listing ends.
    const auto enumerate = [&page]() {
        std::vector<std::pair<std::string, std::string>> listed;
        OXAString name, value;
        for (OXAUInt16 index = 0; page->GetPageVariable(index, name, value); ++index)
            listed.emplace_back(Str(name), Str(value));
        return listed;
    };
    std::vector<std::pair<std::string, std::string>> listed = enumerate();
    ASSERT_EQ(listed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(listed[i].first, expected[i].second) << i;
        EXPECT_EQ(listed[i].second, "v" + expected[i].second) << i;
    }

    // Every other one again, under another letter case.
    for (size_t i = 0; i < expected.size(); i += 2) {
        std::string upper = expected[i].second;
        // Turns "Var57" into "VAR57". These are the even positions of the sorted list, not the
        // even rounds of the first loop, so variables set through either overload are overwritten.
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        ASSERT_TRUE(page->SetPageVariable(OXAString(upper.c_str()), OXAString("again"), 0));
    }
    EXPECT_EQ(page->GetPageVariableCount(), 300);
    listed = enumerate();
    ASSERT_EQ(listed.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(listed[i].first, expected[i].second) << i;
        // Even positions carry the new value and odd ones their first, while the name is still in
        // its first spelling everywhere. An overwrite that moved an entry would shift this
        // pattern.
        EXPECT_EQ(listed[i].second, i % 2 == 0 ? "again" : "v" + expected[i].second) << i;
    }
    // And each is found by name.
    for (size_t i = 0; i < expected.size(); ++i) {
        OXAString value;
        EXPECT_TRUE(page->GetPageVariable(OXAString(expected[i].second.c_str()), value));
        EXPECT_EQ(Str(value), i % 2 == 0 ? "again" : "v" + expected[i].second);
    }
}

// Names of every length around the short names' own hashing, in two
// spellings (letters beyond ASCII too): the other spelling finds the
// variable, the first spelling is kept, and the listing follows the names'
// identifiers.
TEST_F(OXAWebPageProcessorTest, NamesOfAnyLengthFindTheirVariableInAnyCase)
{
    struct Case {
        const char* set;
        const char* found;
    };
    // The lengths run 1, 2, 3, 4, 6, 8, 9 and 16 bytes, so names fall below, at and above eight.
    // The spellings in a pair must differ only in case, or the identifier check below stops the
    // test.
    const Case cases[] = {
        {"q", "Q"},
        {"aB", "Ab"},
        {"abc", "ABC"},
        {"Four", "fOUR"},
        {"\x80Seven", "\x8Aseven"},
        {"eight_8x", "EIGHT_8X"},
        {"nine_9xyz", "NINE_9XYZ"},
        {"caf\x8E_Longer_Name", "CAF\x83_longer_name"},
    };
    WritePage("/page.oxa", "");
    std::unique_ptr<ConsoleWebPageProcessor> page = Load("/page.oxa");
    std::vector<std::pair<OXAUInt32, std::string>> expected;
    for (const Case& c : cases) {
        const OXAUInt32 id = OXAStringID::CalculateID(OXAString(c.set), kOXAIgnoreCase);
        ASSERT_EQ(id, OXAStringID::CalculateID(OXAString(c.found), kOXAIgnoreCase)) << c.set;
        ASSERT_TRUE(page->SetPageVariable(c.set, "first", 0)) << c.set;
        // The second write goes through the other spelling and stores the first spelling as the
        // value. Finding that text later proves both writes reached one variable, since otherwise
        // "first" would still be there.
        ASSERT_TRUE(page->SetPageVariable(c.found, c.set, 0)) << c.set;
        expected.emplace_back(id, c.set);
    }
    // One variable for each case: a pair that was not recognised as the same name would raise the
    // count.
    ASSERT_EQ(page->GetPageVariableCount(), std::size(cases));
    for (const Case& c : cases) {
        const OXAString* value = page->FindPageVariable(c.found, static_cast<OXAUInt32>(std::strlen(c.found)));
        ASSERT_NE(value, nullptr) << c.set;
        EXPECT_EQ(Str(*value), c.set);
    }
    std::sort(expected.begin(), expected.end());
    OXAString name, value;
    for (OXAUInt16 index = 0; index < expected.size(); ++index) {
        ASSERT_TRUE(page->GetPageVariable(index, name, value));
        EXPECT_EQ(Str(name), expected[index].second) << index;
    }
}

// A listing made before more variables came still shows them all in
// identifier order afterwards, with the names as first set.
// A name given as a NUL-terminated text is read up to its first NUL: a NUL
// at each place of names around the short names' own hashing, and none,
// gives the length and identifier the general reading gives.
TEST(OXAWebPageProcessorNames, ANameTextEndsAtItsFirstNul)
{
    // The general reading to compare with: the offset of the first NUL within the given length, or
    // the whole length if there is none. It is also handed to PageVariableTextID as its third
    // argument.
    const auto upToNul = [](const char* text_i, OXAUInt32 length_i) {
        const void* nul = std::memchr(text_i, 0, length_i);
        return nul ? static_cast<OXAUInt32>(static_cast<const char*>(nul) - text_i) : length_i;
    };
    for (OXAUInt32 length : {0u, 1u, 2u, 7u, 8u, 9u, 17u}) {
        // The last round, where nul equals length, leaves the name without a NUL, so the full
        // length is expected.
        for (OXAUInt32 nul = 0; nul <= length; ++nul) {
            std::string name;
            // Letters alternate in case, "aBcD" and so on, so an identifier that did not ignore
            // case would not match. For length 9 and nul 7 the name is "aBcDeFg", a NUL and "i",
            // and only the first 7 bytes may count.
            for (OXAUInt32 at = 0; at < length; ++at)
                name += static_cast<char>((at % 2 ? 'A' : 'a') + at % 26);
            if (nul < length)
                name[nul] = '\0';
            // Goes in as the full length and comes back as the length up to the first NUL, so it
            // has to be set again for each name.
            OXAUInt32 cut = length;
            const OXAUInt32 id = OXAWebPageProcessor::PageVariableTextID(name.data(), cut, upToNul);
            EXPECT_EQ(nul, cut) << length << " " << nul;
            EXPECT_EQ(OXAStringID::CalculateID(name.data(), nul, kOXAIgnoreCase), id) << length << " " << nul;
        }
    }
}

// The whole listing is read after every added name, so an order worked out for one listing must
// not be reused unchanged once another variable has come.
TEST_F(OXAWebPageProcessorTest, ListingByPositionFollowsLaterVariables)
{
    WritePage("/page.oxa", "");
    std::unique_ptr<ConsoleWebPageProcessor> page = Load("/page.oxa");
    OXAString name, value;
    std::vector<std::pair<OXAUInt32, std::string>> expected;
    for (const char* added : {"b", "Alpha", "x9", "Zeta", "mid", "a"}) {
        ASSERT_TRUE(page->SetPageVariable(added, added, 0));
        expected.emplace_back(OXAStringID::CalculateID(OXAString(added), kOXAIgnoreCase), added);
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(page->GetPageVariableCount(), expected.size());
        for (OXAUInt16 index = 0; index < expected.size(); ++index) {
            ASSERT_TRUE(page->GetPageVariable(index, name, value));
            EXPECT_EQ(Str(name), expected[index].second) << added << " " << index;
            EXPECT_EQ(Str(value), expected[index].second) << added << " " << index;
        }
        // The position just past the last variable moves up by one with each name and must still
        // be refused.
        EXPECT_FALSE(page->GetPageVariable(static_cast<OXAUInt16>(expected.size()), name, value));
    }
}

// The variables end with their page, whatever room the next page of the
// thread reuses; a page made while another is open has variables of its own.
TEST_F(OXAWebPageProcessorTest, PageVariablesEndWithTheirPage)
{
    WritePage("/page.oxa", "");
    const std::string longValue(100, 'x');
    {
        std::unique_ptr<ConsoleWebPageProcessor> first = Load("/page.oxa");
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(first->SetPageVariable(OXAString(("v" + std::to_string(i)).c_str()),
                                               OXAString(longValue.c_str()), 0));
        // A protected variable is left behind on purpose: if protection outlived its page, setting
        // "locked" on the next page would fail.
        ASSERT_TRUE(first->SetPageVariable("Locked", "a", OXAWebPageProcessor::kPageVariableWriteProtected));
    }
    std::unique_ptr<ConsoleWebPageProcessor> next = Load("/page.oxa");
    OXAString value;
    EXPECT_EQ(next->GetPageVariableCount(), 0);
    EXPECT_FALSE(next->GetPageVariable("v1", value));
    EXPECT_TRUE(next->SetPageVariable("locked", "b", 0));
    EXPECT_TRUE(next->SetPageVariable("v1", "mine", 0));

    // This page is opened while the outer one already holds two variables. It must start with
    // none, and its own "v1" must not replace the outer page's "mine".
    std::unique_ptr<ConsoleWebPageProcessor> inner = Load("/page.oxa");
    EXPECT_EQ(inner->GetPageVariableCount(), 0);
    EXPECT_TRUE(inner->SetPageVariable("v1", "inner", 0));
    inner.reset();
    EXPECT_EQ(next->GetPageVariableCount(), 2);
    EXPECT_TRUE(next->GetPageVariable("V1", value));
    EXPECT_EQ(Str(value), "mine");
    EXPECT_TRUE(next->GetPageVariable("Locked", value));
    EXPECT_EQ(Str(value), "b");

    // The inner page's room went back to the thread: a page now starts empty.
    next.reset();
    std::unique_ptr<ConsoleWebPageProcessor> last = Load("/page.oxa");
    EXPECT_EQ(last->GetPageVariableCount(), 0);
    EXPECT_FALSE(last->GetPageVariable("v1", value));
}

// The response passes from page to page of the thread: none of a page's
// answer may reach the next page's, nor an inner page's its outer page's.
TEST_F(OXAWebPageProcessorTest, APageAnswersWithNothingOfTheLastPagesResponse)
{
    WritePage("/page.oxa", "x");
    const OXAString reason("Gone away");
    {
        std::unique_ptr<ConsoleWebPageProcessor> first = Load("/page.oxa");
        first->SetHTTPResponseStatus(404, &reason);
        first->SetHTTPResponseHeader("X-First", "1");
        first->SetHTTPResponseHeader("Content-Type", "text/plain");
        first->SetHTTPResponseURI("http://a.example/");
        const std::string block = Str(first->GetProcessedStream());
        // These two checks make sure the first page really sent the header and status; without
        // them, finding nothing of either later would prove little.
        ASSERT_TRUE(Has(block, "X-First: 1\r\n")) << block;
        ASSERT_TRUE(Has(block, "Status: 404 Gone away\r\n")) << block;
    }
    std::unique_ptr<ConsoleWebPageProcessor> next = Load("/page.oxa");
    // Set before the inner page is opened, so the outer response is already in use while the inner
    // page builds and sends its own.
    next->SetHTTPResponseHeader("X-Next", "2");
    {
        std::unique_ptr<ConsoleWebPageProcessor> inner = Load("/page.oxa");
        inner->SetHTTPResponseHeader("X-Inner", "3");
        const std::string block = Str(inner->GetProcessedStream());
        EXPECT_TRUE(Has(block, "X-Inner: 3\r\n")) << block;
        EXPECT_FALSE(Has(block, "X-Next")) << block;
    }
    const PageResponse response = Split(next->GetProcessedStream());
    EXPECT_EQ(response.body, "x");
    EXPECT_TRUE(Has(response.header, "X-Next: 2\r\n")) << response.header;
    EXPECT_TRUE(Has(response.header, "Content-Type: text/html\r\n")) << response.header;
    // This page set no status, URI or content type, so none of these may appear. "URI:" and
    // "Location:" are both looked for because the first page set a response URI.
    for (const char* old : {"X-First", "X-Inner", "Status:", "URI:", "Location:", "text/plain"})
        EXPECT_FALSE(Has(response.header, old)) << old << "\n" << response.header;
}

TEST_F(OXAWebPageProcessorTest, Cookies)
{
    // The rules the table fixes: the last of several cookies with one name wins, only a semicolon
    // followed by a space separates them, names are matched with case, and values are not decoded.
    // A missing cookie and an empty one both give an empty text.
    const struct
    {
        const char* header;
        const char* name;
        const char* value;
    } cases[] = {
        {"a=1; b=2; a=3", "a", "3"},
        {"a=1; b=2; a=3", "b", "2"},
        {"a=1;b=2", "a", "1;b=2"},
        {"a=1;b=2", "b", ""},
        {"a=1; b=2", "A", ""},
        {"a=; b=2", "a", ""},
        {"a=%41", "a", "%41"},
        {"a=1", "", ""},
        {"", "a", ""},
    };
    WritePage("/page.oxa", "");
    for (const auto& c : cases) {
        std::unique_ptr<ConsoleWebPageProcessor> page = Load("/page.oxa");
        // The space before the colon is deliberate: the field must still be recognised as the
        // cookie header. Each case loads its own page, so no fields remain from the case before.
        page->AddHTMLRequestFields(OXAString("Cookie : ") + c.header + "\r\n");
        EXPECT_EQ(Str(page->GetCookie(c.name)), c.value) << c.header << " / " << c.name;
    }
}

} // namespace
