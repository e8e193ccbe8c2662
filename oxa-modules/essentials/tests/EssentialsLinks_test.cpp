// oxaLink, oxaButton, oxaRollOver and oxaRandomNumber through the real
// host; the random number's bounds alone.
#include "EssentialsPageTools.h"
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

bool Contains(const std::string& text_i, const std::string& part_i)
{
    return text_i.find(part_i) != std::string::npos;
}

// One host serves all the cases of a test, so request data set for one case stays until
// ResetRequest() is called.
class EssentialsLinksTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    // Runs the text as a page at the host's default path. Most cases put the tag between square
    // brackets, so that stray output before or behind it would show.
    std::string Body(const std::string& page_i) { return myHost.RunPage(page_i).body; }

    OXAModuleTestHost myHost;
};

} // namespace

TEST_F(EssentialsLinksTest, Links)
{
    // Without a url the link leads back to the referrer, or to the host's root if none was sent,
    // and reads "Back"; with a url it reads "Go". A parameter given as empty still counts as
    // given, so it replaces the default and an empty target is written out. An image takes the
    // place of the text.
    const struct
    {
        const char* referrer; // null: none sent
        const char* tag;
        const char* link;
    } cases[] = {
        {"http://from.test/list?a=1", "<oxaLink>", "<a href=\"http://from.test/list?a=1\">Back</a>"},
        {nullptr, "<oxaLink>", "<a href=\"http://www.example.test/\">Back</a>"},
        {nullptr, "<oxaLink url=\"\" text=\"\">", "<a href=\"\"></a>"},
        {"http://from.test/", "<oxaLink url=\"/next.oxa\">", "<a href=\"/next.oxa\">Go</a>"},
        {nullptr, "<oxaLink URL=\"/n\" Text=\"Next\" target=\"_top\">", "<a href=\"/n\" target=\"_top\">Next</a>"},
        {nullptr, "<oxaLink url=\"/n\" text=\"Next\" image=\"n.gif\">",
         "<a href=\"/n\"><img src=\"n.gif\" border=\"0\"></a>"},
        {"http://from.test/", "<oxaLink image=\"\" target=\"\">",
         "<a href=\"http://from.test/\" target=\"\"><img src=\"\" border=\"0\"></a>"},
        // The referrer is the visitor's: it stays inside the attribute and
        // never runs as tags.
        {"http://x.test/?a=1&b=\"><oxaStop>{oxaGet}", "<oxaLink>",
         "<a href=\"http://x.test/?a=1&amp;b=&quot;&gt;&lt;oxaStop&gt;&#123;oxaGet}\">Back</a>"},
    };
    for (const auto& c : cases) {
        // Drops the referrer of the case before; otherwise the cases that expect none would link
        // back to it.
        myHost.ResetRequest();
        if (c.referrer)
            myHost.Request().AddHeader("Referer", c.referrer);
        EXPECT_EQ(std::string("[") + c.link + "]", Body(std::string("[") + c.tag + "]")) << c.tag;
    }
}

TEST_F(EssentialsLinksTest, Buttons)
{
    // An empty imageLocation counts as absent and gives the plain submit button, while an empty
    // name is kept as it is. Without parameters both name and value are "Submit".
    const struct
    {
        const char* tag;
        const char* button;
    } cases[] = {
        {"<oxaButton>", "<input type=\"submit\" name=\"Submit\" value=\"Submit\">"},
        {"<oxaButton name=\"go\" VALUE=\"Send\">", "<input type=\"submit\" name=\"go\" value=\"Send\">"},
        {"<oxaButton imageLocation=\"\">", "<input type=\"submit\" name=\"Submit\" value=\"Submit\">"},
        {"<oxaButton imageLocation=\"b.gif\" name=\"\">",
         "<input type=\"image\" name=\"\" value=\"Submit\" src=\"b.gif\" border=\"0\">"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string("[") + c.button + "]", Body(std::string("[") + c.tag + "]")) << c.tag;
}

TEST_F(EssentialsLinksTest, TheRolloverScript)
{
    // The blanks around "about" and behind "a.gif" are deliberate: the array below must hold the
    // trimmed names, while the two comment lines of the script repeat the parameters untouched.
    const std::string script =
        Body("<oxaRollOver mode=\"HEAD\" rollovernames=\"home, about\" rolloverimages=\"h.gif,a.gif \" "
             "baseurl=\"/img/\">");
    // The line ends are bare CRs, and the places without one count too. A script comment runs to
    // the end of its line, so without the CR behind the image names the rollovers array would
    // become part of the comment.
    ASSERT_EQ(0u, script.find("<script type=\"text/javascript\" language=\"Javascript1.2\" charset=\"iso-8859-1\">\r"
                              "<!--\r// Names : home, about\r// Images : h.gif,a.gif \r"
                              "var rollovers = [['home','h.gif',''],['about','a.gif','']]\r\r"
                              "var baseURL = '/img/';\r\rvar imagesLoaded = false;\r"
                              "function findRollOver(myName) {\tvar tmp = '';\tvar idx = -1;\r"))
        << script;
    // The third item of each array entry starts out empty. swapOver stores the image's present
    // source there before it sets the one from the second item, so the old source is not lost.
    EXPECT_TRUE(Contains(script, "function swapOver(iName) {   if (document.images && (imagesLoaded == true)) {"
                                 "\tvar myIdx = findRollOver(iName);\trollovers[myIdx][2] = document.images[iName].src;"
                                 "\tdocument.images[iName].src=rollovers[myIdx][1];\t}}// swapOver()\r"))
        << script;
    EXPECT_TRUE(Contains(script, "}// swapOut()\rloadImages();\r//--></script>")) << script;
    // The first match must also be the one at the very end, so the call stands once, behind the
    // functions.
    EXPECT_EQ(script.size() - std::string("loadImages();\r//--></script>").size(), script.find("loadImages();\r"));
    EXPECT_FALSE(Contains(script, "\n")) << "bare CR line ends only";

    // Items are split at the delimiter, a comma by default, and trimmed of blanks, tabs and line
    // ends. An empty item in the middle keeps its place: "a,,b" with "1,2,3" pairs the empty name
    // with 2, so b still gets 3. Two empty lists give an empty array, not one empty pair.
    const struct
    {
        const char* parameters;
        const char* array;
    } arrays[] = {
        {"rollovernames=\"a|b\" rolloverimages=\"1.gif|2.gif\" delimiter=\"|\"",
         "var rollovers = [['a','1.gif',''],['b','2.gif','']]\r"},
        {"rollovernames=\"\" rolloverimages=\"\"", "var rollovers = []\r"},
        {"rollovernames=\" one \" rolloverimages=\"\t1.gif\r\n\"", "var rollovers = [['one','1.gif','']]\r"},
        {"rollovernames=\"a,,b\" rolloverimages=\"1,2,3\"", "var rollovers = [['a','1',''],['','2',''],['b','3','']]\r"},
    };
    for (const auto& c : arrays) {
        const std::string body = Body(std::string("<oxaRollOver mode=\"head\" ") + c.parameters + ">");
        EXPECT_TRUE(Contains(body, c.array)) << c.parameters << "\n" << body;
        EXPECT_TRUE(Contains(body, "var baseURL = '';")) << c.parameters;
    }
}

TEST_F(EssentialsLinksTest, RolloverImages)
{
    // The four parameters an image cannot do without; RolloverFailures shows the refusal when the
    // name or the width is left out.
    const char* kRequired = "name=\"home\" image=\"h.gif\" height=\"20\" width=\"40\"";
    // An empty url falls back to "#" just as a missing one does, but an empty border is kept and
    // only a missing one becomes 0. The status text and the "return true" in onMouseOver appear
    // only with a message, while onMouseOut clears the status in each case.
    const struct
    {
        const char* extra;
        const char* image;
    } cases[] = {
        {"",
         "<a href=\"#\" onMouseOver=\"swapOver('home');\" onMouseOut=\"swapOut('home');window.status='';return true;\">"
         "<img name=\"home\" src=\"h.gif\" border=\"0\" height=\"20\" width=\"40\"></a>"},
        {" url=\"\" border=\"\"",
         "<a href=\"#\" onMouseOver=\"swapOver('home');\" onMouseOut=\"swapOut('home');window.status='';return true;\">"
         "<img name=\"home\" src=\"h.gif\" border=\"\" height=\"20\" width=\"40\"></a>"},
        {" url=\"/\" message=\"Home page\" target=\"main\" alt=\"Home\" border=\"2\"",
         "<a href=\"/\" onMouseOver=\"swapOver('home');window.status='Home page';return true;\" "
         "onMouseOut=\"swapOut('home');window.status='';return true;\" target=\"main\">"
         "<img name=\"home\" src=\"h.gif\" border=\"2\" height=\"20\" width=\"40\" alt=\"Home\"></a>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string("[") + c.image + "]",
                  Body(std::string("[<oxaRollOver mode=\"Image\" ") + kRequired + c.extra + ">]"))
            << c.extra;
}

TEST_F(EssentialsLinksTest, RolloverFailures)
{
    // Each failing head or image case breaks one rule, so the message can be tied to it; "a,b"
    // against "1" is two names for one image. An unknown mode is no failure: the tag writes
    // nothing and the page goes on.
    const struct
    {
        const char* tag;
        const char* texts[2]; // none: writes nothing and succeeds
    } cases[] = {
        {"<oxaRollOver>", {"missing its &quot;mode&quot; parameter.", nullptr}},
        {"<oxaRollOver mode=\"head\" rolloverimages=\"a\">", {"missing its &quot;rollovernames&quot; parameter.", nullptr}},
        {"<oxaRollOver mode=\"head\" rollovernames=\"a\">", {"missing its &quot;rolloverimages&quot; parameter.", nullptr}},
        {"<oxaRollOver mode=\"head\" rollovernames=\"a,b\" rolloverimages=\"1\">",
         {"The rollovernames and rolloverimages parameters are of uneven length.",
          "Modify the tag parameters so that each rollover name has one associated image filename."}},
        {"<oxaRollOver mode=\"image\" name=\"a\" image=\"1\" height=\"2\">",
         {"missing its &quot;width&quot; parameter.", nullptr}},
        {"<oxaRollOver mode=\"image\" image=\"1\" height=\"2\" width=\"3\">",
         {"missing its &quot;name&quot; parameter.", nullptr}},
        {"<oxaRollOver mode=\"tail\">", {nullptr, nullptr}},
    };
    for (const auto& c : cases) {
        const std::string body = Body(std::string("[") + c.tag + "]after");
        if (!c.texts[0]) {
            EXPECT_EQ("[]after", body) << c.tag;
            continue;
        }
        // The second text is null where the message has no suggestion to check.
        for (const char* text : c.texts) {
            if (text) {
                EXPECT_TRUE(Contains(body, text)) << c.tag << "\n" << body;
            }
        }
        // A refused tag must not leave the start of a script in the page, so the parameters have
        // to be checked before output begins.
        EXPECT_FALSE(Contains(body, "<script")) << c.tag;
    }
}

TEST(EssentialsRandomNumberBoundsTest, EveryDrawLiesWithinTheBounds)
{
    // The number is the lower bound plus r modulo the size of the span, with both bounds included.
    // 3 to 9 is a span of 7, so r = 6 gives 9 and r = 7 wraps round to 3. From 0 to 4294967295 the
    // span is 4294967296, which no longer fits 32 bits; computed there it would become 0 and the
    // modulo would divide by zero.
    const struct
    {
        OXAUInt32 lower, upper;
        OXAUInt64 r;
        OXAUInt64 number;
    } cases[] = {
        {5, 5, 123456789, 5},
        {3, 9, 0, 3},
        {3, 9, 6, 9},
        {3, 9, 7, 3},
        {9, 3, 6, 9}, // swapped
        {0, 0, ~0ull, 0},
        {0, 4294967295u, ~0ull, 4294967295ull},
        {0, 4294967295u, 4294967296ull, 0},
        {4294967295u, 4294967295u, 17, 4294967295ull},
        {2147483647u, 4294967295u, ~0ull, 2147483647ull + (~0ull % 2147483649ull)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.number, RandomNumberInBounds(c.lower, c.upper, c.r)) << c.lower << ".." << c.upper << " " << c.r;
}

TEST_F(EssentialsLinksTest, RandomNumbers)
{
    // A missing lower bound is 0 and a missing upper one 2147483647. Bounds in the wrong order are
    // swapped, so 9 and 3 draw from the seven numbers 3 to 9. A distinct count of 0 marks a span
    // far too wide for all its values to appear.
    const struct
    {
        const char* parameters;
        unsigned long long lowest, highest;
        std::size_t distinct; // every value of the span appears (small spans)
    } cases[] = {
        {"lowerBound=\"5\" upperBound=\"5\"", 5, 5, 1},
        {"lowerBound=\"9\" upperBound=\"3\"", 3, 9, 7},
        {"upperBound=\"2\"", 0, 2, 3},
        {"upperBound=\"0\"", 0, 0, 1},
        {"lowerBound=\"2147483646\"", 2147483646, 2147483647, 2},
        {"lowerBound=\"4294967294\" upperBound=\"4294967295\"", 4294967294ull, 4294967295ull, 2},
        {"lowerBound=\"-1\" upperBound=\"-1\"", 4294967295ull, 4294967295ull, 1}, // as unsigned 32-bit numbers
        {"", 0, 2147483647, 0},
    };
    for (const auto& c : cases) {
        std::string page;
        // One page with 200 tags, one number to a line, so the spread can be judged from a single
        // run.
        for (int i = 0; i < 200; ++i)
            page += std::string("<oxaRandomNumber ") + c.parameters + ">\n";
        const std::string body = Body(page);
        std::set<unsigned long long> seen;
        std::size_t start = 0;
        for (std::size_t end; (end = body.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string number = body.substr(start, end - start);
            // These two checks end the test before std::stoull is reached, which would throw on an
            // empty line or one without digits.
            ASSERT_FALSE(number.empty()) << c.parameters;
            ASSERT_EQ(std::string::npos, number.find_first_not_of("0123456789")) << c.parameters << ": " << number;
            const unsigned long long value = std::stoull(number);
            EXPECT_LE(c.lowest, value) << c.parameters;
            EXPECT_GE(c.highest, value) << c.parameters;
            seen.insert(value);
        }
        // 200 line ends show that the page ran through to its last tag; had it stopped early, the
        // loop above would simply have checked fewer numbers.
        EXPECT_EQ(200u, [&] {
            std::size_t lines = 0;
            for (char ch : body)
                lines += ch == '\n';
            return lines;
        }()) << c.parameters;
        // For a span of seven, the chance that 200 draws miss one of the values is far below one
        // in a billion, so an exact count is no source of random failures.
        if (c.distinct) {
            EXPECT_EQ(c.distinct, seen.size()) << c.parameters;
        } else {
            // Among some two thousand million values repeats are rare, so more than 150 different
            // numbers is a loose limit that only a poor generator would miss.
            EXPECT_LT(150u, seen.size()) << c.parameters;
        }
    }
}

TEST_F(EssentialsLinksTest, ALowerBoundThatLeavesNoNumberIsRefused)
{
    // This is one above the default upper bound of 2147483647. With no upperBound in the tag the
    // two are not swapped but refused; given a larger upperBound, such a lower bound is accepted,
    // as the cases in RandomNumbers show.
    const std::string body = Body("[<oxaRandomNumber lowerBound=\"2147483648\">]after");
    EXPECT_TRUE(Contains(body, "The specified lower bound is invalid.")) << body;
    EXPECT_TRUE(Contains(body, "Please specify a lower bound that is greater than 0.")) << body;
    // The failure ends the page, so the text behind the tag must not appear.
    EXPECT_FALSE(Contains(body, "after")) << body;
}
