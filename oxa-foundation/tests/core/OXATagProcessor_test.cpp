/*
 * Runs short pages through the tag processor and compares the body that comes out with the
 * expected text. The fixture registers the common tags before each test, and most tests hand a
 * table of pages to one shared helper. The others register tags of their own first, some with
 * lambdas that write to locals of the test, to see what a handler received or how often it ran.
 * Error cases search the body for parts of the built-in error page instead of comparing it whole.
 */
#include "OXAPageTestSupport.h"

#include "OXAStringUtility.h"
#include "OXATagProcessor.h"

#include <gtest/gtest.h>

namespace {

struct PageCase
{
    const char* what;
    std::string page;
    std::string body;
};

class OXATagProcessorTest : public ::testing::Test, public PageFixture
{
protected:
    void SetUp() override { DefineCommonTags(); }

    // Uses EXPECT, so a failing case doesn't hide the ones after it. The pages run in order on one
    // fixture, and tags registered by the test beforehand apply to the whole table.
    void ExpectBodies(const std::vector<PageCase>& cases_i)
    {
        for (const PageCase& c : cases_i)
            EXPECT_EQ(Body(c.page), c.body) << c.what;
    }
};

TEST_F(OXATagProcessorTest, BuiltInTags)
{
    // After oxaStop engine tags no longer run, but they are still taken out with their bodies: of
    // "b<oxaX>x</oxaX><i>c</i><oxaAbort>" the text "b<i>c</i>" is left. A page without output
    // gives a line end, not an empty body.
    ExpectBodies({
        {"empty page", "", "\r\n"},
        {"no engine tags", "<p class=x>plain</p> <br/> text\r\n", "<p class=x>plain</p> <br/> text\r\n"},
        {"stop", "a<oxaStop>b<oxaX>x</oxaX><i>c</i><oxaAbort>", "ab<i>c</i>"},
        {"abort", "before<oxaAbort>after<oxaStop>", "before"},
        {"letter case of names", "<OXASTOP>x<OxaAbort>y", "xy"},
        {"do not process", "<oxaDoNotProcess>\r\n\t <oxaStop> {oxaAbort} \t\r\n</oxaDoNotProcess>!",
         "<oxaStop> {oxaAbort}!"},
        {"do not process without closing tag", "a<oxaDoNotProcess>b", "ab"},
        {"stray closing tag", "a</oxaX>b", "a</oxaX>b"},
        {"unregistered tag with body", "<oxaX a=\"1\">in<b>side</b><oxaStop></oxaX>after<oxaY>", "after"},
        {"no error to report", "[<oxaGetErrorParameter name=\"type\">]", "[]"},
    });
}

TEST_F(OXATagProcessorTest, ParametersAndEmbeddedTags)
{
    ExpectBodies({
        {"quoted value", "<oxaEcho text=\"a>{b\">", "a>{b"},
        {"empty value", "[<oxaEcho text=\"\">]", "[]"},
        {"blanks around the equals sign", "<oxaEcho\ttext =\r\n \"x\" >", "x"},
        {"dash in a name", "<oxaEcho text-1=\"a\" text=\"b\">", "b"},
        {"embedded output keeps its quotes in an engine tag", "<oxaEcho text={oxaQuote}>", "say \"hi\""},
        {"embedded output in an HTML attribute", "<a title={oxaQuote}>", "<a title=\"say \"hi\"\">"},
        {"embedded tags nest", "<oxaEcho text={oxaUpper text={oxaQuote}}>", "SAY \"HI\""},
        {"embedded output is not run again", "<a title={oxaEcho text=\"<oxaStop>\"}>x", "<a title=\"<oxaStop>\">x"},
        {"embedded tag in an unquoted HTML value", "<td width=5 title={oxaUpper text=\"t\"}>",
         "<td width=5 title=\"T\">"},
        {"braces inside a quoted value", "<a title=\"{oxaStop}\">x", "<a title=\"{oxaStop}\">x"},
        {"a bare name ends the collection", "<oxaCount a=\"1\" flag b=\"2\">", "1"},
        {"every parameter is collected", "<oxaCount a=\"1\" A=\"2\" b={oxaQuote}>", "3"},
        {"an HTML tag closed by a slash is left alone", "<br/><oxaUpper text=\"x\">", "<br/>X"},
    });
}

// A syntax error shows the built-in page with the code block.
TEST_F(OXATagProcessorTest, SyntaxErrors)
{
    // In order: a value without quotes, an underscore in a tag name, a blank after the opening
    // brace, a quote left open and a brace left open.
    for (const char* page : {"<oxaEcho text=x>", "<oxaEcho_x text=\"1\">", "<oxaEcho text={ oxaQuote}>",
                             "<oxaEcho text=\"1>", "<oxaEcho text={oxaQuote>"}) {
        const std::string body = Body(std::string("before ") + page);
        EXPECT_NE(body.find("The code being processed had a syntactical error."), std::string::npos) << page;
        EXPECT_NE(body.find("Invalid Format"), std::string::npos) << page;
        // The text before the bad tag has to be gone, since the error page replaces the output so
        // far and isn't appended to it.
        EXPECT_EQ(body.find("before"), std::string::npos) << page;
    }
}

TEST_F(OXATagProcessorTest, AFailingEmbeddedTagIsStillTheValue)
{
    std::string seen;
    // The handler stores its parameter in a local of the test. This shows that the outer tag still
    // runs, with the failed tag's output as its value, although the body ends up as an error page.
    myTags.Define("oxaSee", 0, [&seen](OXATagProcessingInfo& info_i, OXAString&) {
        OXAString value;
        info_i.GetTagParameter(OXAStringID("text", kOXAIgnoreCase), value);
        seen = Str(value);
        return OXAAPI_Status(0);
    });
    const std::string body = Body("<oxaSee text={oxaFail a=\"1\"}>");
    EXPECT_EQ(seen, "<oxaStop>");
    EXPECT_NE(body.find("Missing Required Parameter"), std::string::npos);
    EXPECT_NE(body.find("The tag needs a name."), std::string::npos);
    // The complete tag is the embedded one, encoded.
    EXPECT_NE(body.find("<pre>&lt;oxaFail a=&quot;1&quot;&gt;</pre>"), std::string::npos);
}

TEST_F(OXATagProcessorTest, Bodies)
{
    // With this option the handler cuts the body out of the tag text itself. It encodes the result
    // because output is run again: a plain "<oxaStop>" would act as a tag.
    myTags.Define("oxaRaw", OXATagProcessor::kOXATagOptionUnprocessedBody,
                  [](OXATagProcessingInfo& info_i, OXAString& output_o) {
                      const OXAString body = info_i.myTagText.GetSubstring(info_i.myTagBodyOffset, info_i.myTagBodyLength);
                      output_o = OXAStringUtility::GetHTMLEncodedString(body);
                      return OXAAPI_Status(0);
                  });
    myTags.DefineOutput("oxaMake", "<oxaUpper text=\"y\">");
    // In the third case oxaMake yields the text of an oxaUpper tag, oxaEcho hands it on as output,
    // and running that output gives "Y".
    ExpectBodies({
        {"bodies first, trimmed", "<oxaWrap>\r\n <oxaUpper text=\"a\"> \t</oxaWrap>", "[A]"},
        {"nested pairs inside out", "<oxaWrap>x<oxaWrap>y</oxaWrap></oxaWrap>!", "[x[y]]!"},
        {"output is run again", "<oxaEcho text={oxaMake}>!", "Y!"},
        {"an unprocessed body", "<oxaRaw> <oxaStop> </oxaRaw>.", "&lt;oxaStop&gt;."},
        {"an empty body", "<oxaWrap></oxaWrap>", "[]"},
        {"letter case of the closing tag", "<oxaWrap>a</OXAWRAP>", "[a]"},
    });
}

TEST_F(OXATagProcessorTest, ClosingTagRules)
{
    int innerCalls = 0;
    myTags.Define("oxaInner", 0, [&innerCalls](OXATagProcessingInfo&, OXAString&) {
        ++innerCalls;
        return OXAAPI_Status(0);
    });
    myTags.DefineOutput("oxaNeeds", "n", OXATagProcessor::kOXATagOptionRequireClosingTag);
    myTags.DefineOutput("oxaAlone", "a", OXATagProcessor::kOXATagOptionProhibitClosingTag);
    const std::string missing = "The oxaNeeds tag being processed is missing its required closing tag.";
    const std::string prohibited = " tag being processed has a prohibited closing tag.";
    const struct
    {
        const char* page;
        std::string explanation;
    } cases[] = {
        {"<oxaNeeds>", missing},
        {"<oxaEcho text={oxaNeeds}>", missing},
        {"<oxaAlone>x</oxaAlone>", "The oxaAlone" + prohibited},
        {"<oxaGetErrorParameter name=\"type\"><oxaInner></oxaGetErrorParameter>", "The oxaGetErrorParameter" + prohibited},
    };
    for (const auto& c : cases) {
        const std::string body = Body(c.page);
        EXPECT_NE(body.find(c.explanation), std::string::npos) << c.page;
        EXPECT_NE(body.find("Invalid Format"), std::string::npos) << c.page;
    }
    // One page of the table holds oxaInner, so one call shows that the body is processed even
    // though the enclosing tag is refused for its closing tag.
    EXPECT_EQ(innerCalls, 1);
    EXPECT_EQ(Body("<oxaNeeds>x</oxaNeeds><oxaAlone>"), "na");
}

TEST_F(OXATagProcessorTest, UnprocessedTagsRemovedOrShown)
{
    const std::string page = "<oxaX a=\"1\">in<oxaUpper text=\"b\"></oxaX>|<oxaStop><oxaY><oxaUpper text=\"c\"></oxaY>.";
    EXPECT_EQ(Body(page), "|.");
    AddRegion("/show/").ShowUnprocessedOXATags(true);
    // Now the unprocessed tags stay in the text. The first oxaUpper still runs and turns "in" into
    // "inB", the second comes after oxaStop and is shown as written, and oxaStop itself leaves
    // nothing.
    EXPECT_EQ(Body(page, "/show/page.oxa"), "<oxaX a=\"1\">inB</oxaX>|<oxaY><oxaUpper text=\"c\"></oxaY>.");
}

TEST_F(OXATagProcessorTest, AbortEndsThePageAtEveryLevel)
{
    // An abort keeps what was put out before it at each level: "a", "in" and "b" join to "ainb",
    // without the brackets of oxaWrap, whose handler isn't reached.
    ExpectBodies({
        {"inside a body", "a<oxaWrap>in<oxaWrap>b<oxaAbort>c</oxaWrap>d</oxaWrap>tail", "ainb"},
        {"in the output of a tag", "a<oxaEcho text=\"x<oxaAbort>y\">z", "ax"},
        {"embedded in an engine tag", "a<oxaEcho text={oxaAbort}>z", "a"},
        {"embedded in an HTML tag", "a<i title={oxaAbort}>z", "a<i title=\"\">"},
        {"at the start", "<oxaAbort>z", "\r\n"},
    });
    // The one call is the oxaEcho whose output holds the abort. The tags around or behind the
    // other aborts don't run.
    EXPECT_EQ(myTags.myCalls, 1);
}

} // namespace
