/*
 * Runs whole pages through the tag processor and compares the response body, mostly from tables of
 * page and expected body. Module tags are lambdas or fixed outputs defined on a test dispatcher,
 * so a test controls what a tag returns and can count or record its calls. Derived fixtures add a
 * fixed clock with readable logs, or a region with a custom error page. The last tests build a
 * processor directly, so that one page can be run afresh and then from its image and the results
 * compared. Defined outputs are processed again, so tags that show markup encode it first.
 */
#include "OXAPageTestSupport.h"

#include "OXASettings.h"
#include "OXAStringStream.h"
#include "OXAStringUtility.h"
#include "OXATagProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

// One row of a table: a label printed when the comparison fails, the page text, and the exact body
// expected for it.
struct PageCase
{
    const char* what;
    std::string page;
    std::string body;
};

class OXATagProcessorTest : public ::testing::Test, public PageFixture
{
protected:
    // The tests use oxaEcho, oxaUpper, oxaWrap, oxaQuote, oxaCount and oxaFail without defining
    // them, so a derived fixture that overrides this has to call it first.
    void SetUp() override { DefineCommonTags(); }

    void ExpectBodies(const std::vector<PageCase>& cases_i)
    {
        // The check does not end the test on a mismatch, so one run reports each row that differs.
        for (const PageCase& c : cases_i)
            EXPECT_EQ(Body(c.page), c.body) << c.what;
    }
};

TEST_F(OXATagProcessorTest, BuiltInTags)
{
    // A stop ends the carrying out of engine tags but lets text and HTML through, so "a", "b" and
    // "<i>c</i>" all appear, and the later abort has no effect. An abort drops everything behind
    // it. An unregistered tag vanishes together with its body, and an empty result comes out as a
    // line end.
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
        {"a lone \"<\" at the end", "a<", "a<"},
        {"a lone \"<\" alone", "<", "<"},
    });
}

TEST_F(OXATagProcessorTest, ParametersAndEmbeddedTags)
{
    // Output holding the engine's own delimiter, as request data could.
    myTags.DefineOutput("oxaDelimited", "q\x01 text=\x01injected");
    // The same embedded output is treated by where it lands: inside an engine tag the quotes stay
    // as they are, inside an HTML attribute they become &quot;. Names without a value end the
    // collection, so a="1" flag b="2" counts 1, while a="1" A="2" b={oxaQuote} counts 3 because
    // repeated names are kept.
    ExpectBodies({
        {"embedded output cannot add a parameter", "<oxaCount a={oxaDelimited}>", "1"},
        {"embedded output loses the delimiter", "<oxaEcho text={oxaDelimited}>", "q text=injected"},
        {"nested embedded output too", "<oxaCount a={oxaEcho text={oxaDelimited}}>", "1"},
        {"quoted value", "<oxaEcho text=\"a>{b\">", "a>{b"},
        {"empty value", "[<oxaEcho text=\"\">]", "[]"},
        {"blanks around the equals sign", "<oxaEcho\ttext =\r\n \"x\" >", "x"},
        {"dash in a name", "<oxaEcho text-1=\"a\" text=\"b\">", "b"},
        {"embedded output keeps its quotes in an engine tag", "<oxaEcho text={oxaQuote}>", "say \"hi\""},
        {"embedded output in an HTML attribute is attribute-encoded", "<a title={oxaQuote}>",
         "<a title=\"say &quot;hi&quot;\">"},
        {"embedded tags nest", "<oxaEcho text={oxaUpper text={oxaQuote}}>", "SAY \"HI\""},
        {"embedded output is not run again", "<a title={oxaEcho text=\"<oxaStop>\"}>x",
         "<a title=\"&lt;oxaStop&gt;\">x"},
        {"embedded tag in an unquoted HTML value", "<td width=5 title={oxaUpper text=\"t\"}>",
         "<td width=5 title=\"T\">"},
        {"braces inside a quoted value", "<a title=\"{oxaStop}\">x", "<a title=\"{oxaStop}\">x"},
        {"a bare name ends the collection", "<oxaCount a=\"1\" flag b=\"2\">", "1"},
        {"every parameter is collected", "<oxaCount a=\"1\" A=\"2\" b={oxaQuote}>", "3"},
        {"an HTML tag closed by a slash is left alone", "<br/><oxaUpper text=\"x\">", "<br/>X"},
    });
}

// The parameters a tag is handed are those its parse went over, in order,
// whether the parse's places are reused or the text is read again (past the
// parameters those places have room for).
TEST_F(OXATagProcessorTest, TheParametersHandedToATagAreThoseItsParseFound)
{
    // Cuts names and values out of the tag text by the offsets and lengths in the list, so a wrong
    // offset shows even where a lookup by name would still succeed. It also shows the order of the
    // entries.
    myTags.Define("oxaList", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
        const auto& list = info_i.myTagParameterList;
        for (OXAUInt32 index = 0; index < list.GetEntryCount(); ++index) {
            const auto* entry = list.At(index);
            output_o << info_i.GetTagText().GetSubstring(entry->nameOffset, entry->nameLength) << "="
                     << info_i.GetTagText().GetSubstring(entry->valueOffset, entry->valueLength) << ";";
        }
        return OXAAPI_Status(0);
    });
    // Between the value's own delimiters the two inner \x01 characters are lost, giving "q z=w" as
    // one value. The offsets of b behind it must fit the text after that removal.
    myTags.DefineOutput("oxaDelimited", "q\x01 z=\x01w");
    std::string many = "<oxaList";
    std::string listed;
    // Seventeen parameters, one more than the sixteen that the parse has places for. The expected
    // listing grows in the same loop, so page and expectation cannot drift apart.
    for (int n = 1; n <= 17; ++n) {
        many += " p" + std::to_string(n) + "=\"" + std::to_string(n) + "\"";
        listed += "p" + std::to_string(n) + "=" + std::to_string(n) + ";";
    }
    many += ">";
    // Cuts the tag in front of its seventeenth parameter and closes it again, which gives the
    // largest case that still has room.
    std::string sixteen = many.substr(0, many.find(" p17=")) + ">";
    ExpectBodies({
        {"quoted, embedded and empty values", "<oxaList a=\"1\" b={oxaUpper text=\"x\"} c=\"\">", "a=1;b=X;c=;"},
        {"blanks everywhere", "<oxaList\r\n a = \"1\"\t b=\"2\" >", "a=1;b=2;"},
        {"a bare name ends the collection", "<oxaList a=\"1\" flag b=\"2\">", "a=1;"},
        {"a bare name first", "[<oxaList flag a=\"1\">]", "[]"},
        {"embedded output without its delimiters", "<oxaList a={oxaDelimited} b=\"2\">", "a=q z=w;b=2;"},
        {"embedded tags in embedded tags", "<oxaList a={oxaEcho text={oxaUpper text=\"y\"}} b=\"z\">", "a=Y;b=z;"},
        {"an embedded tag with a bare name", "<oxaList a={oxaEcho flag text=\"e\"} b=\"2\">", "a=;b=2;"},
        {"with a body", "<oxaList a=\"1\" b=\"2\">body</oxaList>", "a=1;b=2;"},
        {"a delimited value written in the page", "<oxaList a=\x01say \"x\"\x01>", "a=say \"x\";"},
        {"as many as there is room for", sixteen, listed.substr(0, listed.find("p17="))},
        {"more than that", many, listed},
    });
}

// A page names more tags than the processor keeps names for: a paired tag
// named past them is still itself when its body has named others.
TEST_F(OXATagProcessorTest, ATagNamedPastTheKeptNamesStaysItselfAcrossItsBody)
{
    // None of the seventy fillers is registered, so they add nothing to the body but do use up
    // kept names. The body of the paired oxaUpper then names two more tags before its closing tag
    // is met. The result is "X" alone, because the tag's output replaces its whole body, the "b"
    // included.
    std::string page;
    for (int n = 1; n <= 70; ++n)
        page += "<oxaFiller" + std::to_string(n) + ">";
    page += "<oxaUpper text=\"x\"><oxaOther1>b<oxaOther2></oxaUpper>";
    EXPECT_EQ(Body(page), "X");
}

// A syntax error shows the built-in page with the code block.
TEST_F(OXATagProcessorTest, ACallSeesNothingOfTheCallBeforeIt)
{
    // oxaDirty leaves in its record all a module can: error texts, counted
    // output, and (from the page) parameters and a body; it still succeeds,
    // so that the page goes on to the probe.
    myTags.Define("oxaDirty", 0, [](OXATagProcessingInfo& info_i, OXAString&) {
        info_i.SetErrorInformation("left behind", "clean up");
        // FillStepFields points the block at the record's count of output, and writing 777 through
        // that pointer leaves a value that the probe would print if the next call did not start
        // from 0.
        _OXAAPI_TagBlock block{};
        info_i.AllowJoinedSteps(true, 1000);
        info_i.FillStepFields(block, false);
        *block.outputCounted = 777;
        return OXAAPI_Status(0);
    });
    // Prints each part of its record that oxaDirty may have left filled: texts, parameters, body
    // and count. An empty or zero field in the expected string is therefore a check, not padding.
    myTags.Define("oxaProbe", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
        // Encoded: the tag's own text in its output would be carried out again.
        output_o << "name=" << info_i.GetTag().GetName()
                 << " text=" << OXAStringUtility::GetHTMLEncodedString(info_i.GetTagText()) << " parameters=" << OXAString(std::to_string(info_i.GetTagParameterCount()).c_str())
                 << " body="
                 << OXAStringUtility::GetHTMLEncodedString(
                        info_i.GetTagText().GetSubstring(info_i.myTagBodyOffset, info_i.myTagBodyLength))
                 << " explanation=" << info_i.GetErrorExplanation()
                 << " action=" << info_i.GetErrorCorrectiveAction()
                 << " counted=" << OXAString(std::to_string(info_i.GetCountedOutput(0)).c_str());
        return OXAAPI_Status(0);
    });
    const std::string clean = "name=oxaProbe text=&lt;oxaProbe&gt; parameters=0 body= explanation= action= counted=0";
    // In the embedded case oxaDirty returns nothing, so the value is two \x01 characters with
    // nothing between them. It still counts as one parameter, while the texts and the count set by
    // the embedded call must not reach the enclosing probe.
    ExpectBodies({
        {"alone", "<oxaProbe>", clean},
        {"after a tag with texts, parameters and a body",
         "<oxaDirty a=\"1\" b=\"2\" c=\"3\">in side</oxaDirty><oxaProbe>", clean},
        {"after a tag with more parameters than the record holds in place",
         "<oxaDirty p1=\"1\" p2=\"2\" p3=\"3\" p4=\"4\" p5=\"5\" p6=\"6\" p7=\"7\" p8=\"8\" p9=\"9\" "
         "p10=\"10\"><oxaProbe>", clean},
        {"after an embedded tag", "<oxaProbe x={oxaDirty a=\"1\"}>",
         "name=oxaProbe text=&lt;oxaProbe x=\x01\x01&gt; parameters=1 body= explanation= action= counted=0"},
        {"a paired probe after one", "<oxaDirty a=\"1\">old body</oxaDirty><oxaProbe>new</oxaProbe>",
         "name=oxaProbe text=&lt;oxaProbe&gt;new&lt;/oxaProbe&gt; parameters=0 body=new explanation= action= counted=0"},
        {"twice", "<oxaProbe>,<oxaProbe>", clean + "," + clean},
    });
}

TEST_F(OXATagProcessorTest, SyntaxErrors)
{
    // In turn: a value without quotes, an underscore in a name, a blank after the opening brace, a
    // quote never closed and a brace never closed.
    for (const char* page : {"<oxaEcho text=x>", "<oxaEcho_x text=\"1\">", "<oxaEcho text={ oxaQuote}>",
                             "<oxaEcho text=\"1>", "<oxaEcho text={oxaQuote>"}) {
        const std::string body = Body(std::string("before ") + page);
        EXPECT_NE(body.find("The code being processed had a syntactical error."), std::string::npos) << page;
        EXPECT_NE(body.find("Invalid Format"), std::string::npos) << page;
        // The error page replaces the whole body, so even text that had been passed before the
        // faulty tag must be gone.
        EXPECT_EQ(body.find("before"), std::string::npos) << page;
    }
}

TEST_F(OXATagProcessorTest, AFailingEmbeddedTagIsStillTheValue)
{
    // Recorded by the enclosing tag while the page runs, because the final body is the error page
    // and no longer shows what oxaSee was given.
    std::string seen;
    myTags.Define("oxaSee", 0, [&seen](OXATagProcessingInfo& info_i, OXAString&) {
        OXAString value;
        info_i.GetTagParameter(OXAStringID("text", kOXAIgnoreCase), value);
        seen = Str(value);
        return OXAAPI_Status(0);
    });
    const std::string body = Body("<oxaSee text={oxaFail a=\"1\"}>");
    // oxaFail reports an error yet its output still becomes the value, and oxaSee is still called
    // with it. The error page takes over afterwards and names the embedded tag, not oxaSee.
    EXPECT_EQ(seen, "<oxaStop>");
    EXPECT_NE(body.find("Missing Required Parameter"), std::string::npos);
    EXPECT_NE(body.find("The tag needs a name."), std::string::npos);
    // The complete tag is the embedded one, encoded.
    EXPECT_NE(body.find("<pre>&lt;oxaFail a=&quot;1&quot;&gt;</pre>"), std::string::npos);
}

TEST_F(OXATagProcessorTest, Bodies)
{
    // With this option the body reaches the tag before its own tags are run, though still trimmed.
    // The encoding matters: returned as it is, "<oxaStop>" would be carried out when the output is
    // processed again.
    myTags.Define("oxaRaw", kOXATagOptionUnprocessedBody,
                  [](OXATagProcessingInfo& info_i, OXAString& output_o) {
                      const OXAString body = info_i.GetTagText().GetSubstring(info_i.myTagBodyOffset, info_i.myTagBodyLength);
                      output_o = OXAStringUtility::GetHTMLEncodedString(body);
                      return OXAAPI_Status(0);
                  });
    // Used as an embedded value, this output is not run when it is put into oxaEcho. oxaEcho then
    // returns it as its own output, and that is run, giving "Y".
    myTags.DefineOutput("oxaMake", "<oxaUpper text=\"y\">");
    // Inner pairs finish before outer ones, so the outer oxaWrap gets "x[y]" as its body. The
    // closing tag may differ in letter case and may hold blanks before its ">".
    ExpectBodies({
        {"bodies first, trimmed", "<oxaWrap>\r\n <oxaUpper text=\"a\"> \t</oxaWrap>", "[A]"},
        {"nested pairs inside out", "<oxaWrap>x<oxaWrap>y</oxaWrap></oxaWrap>!", "[x[y]]!"},
        {"output is run again", "<oxaEcho text={oxaMake}>!", "Y!"},
        {"output ending in a lone \"<\"", "[<oxaEcho text=\"x<\">]<oxaEcho text=\"<\">", "[x<]<"},
        {"an unprocessed body", "<oxaRaw> <oxaStop> </oxaRaw>.", "&lt;oxaStop&gt;."},
        {"an empty body", "<oxaWrap></oxaWrap>", "[]"},
        {"letter case of the closing tag", "<oxaWrap>a</OXAWRAP>", "[a]"},
        {"blanks in the closing tag", "<oxaWrap> a </oxaWrap\r\n >|<oxaDoNotProcess>b</oxaDoNotProcess >", "[a]|b"},
    });
}

// Each tag reads its own text, exact, whatever an earlier tag kept of its
// own or gave back as its output: short and long tags, paired and single,
// one after another and as output run again.
TEST_F(OXATagProcessorTest, EachTagReadsItsOwnTextWhateverEarlierTagsKept)
{
    // Holds string objects from calls that are long over by the time they are compared, so text
    // that a later tag wrote over would show here.
    std::vector<OXAString> kept;
    myTags.Define("oxaKeep", 0, [&kept](OXATagProcessingInfo& info_i, OXAString& output_o) {
        kept.push_back(info_i.GetTagText());
        // The seven characters after the "<" are the tag's name, so each call gives "(oxaKeep)".
        output_o = OXAString("(") + info_i.GetTagText().GetSubstring(1, 7) + ")";
        return OXAAPI_Status(0);
    });
    myTags.Define("oxaSelf", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
        output_o = OXAStringUtility::GetHTMLEncodedString(info_i.GetTagText());
        return OXAAPI_Status(0);
    });
    const std::string first = "<oxaKeep a=\"a first tag well past the short string room\">its body</oxaKeep>";
    const std::string second = "<oxaKeep b=\"2\">";
    const std::string third = "<oxaKeep c=\"a third one, longer than the first, so that its copy must grow\">x</oxaKeep>";
    // Here the output is made from the tag's own text, in contrast to oxaKeep, which holds on to
    // its text and returns something else.
    const std::string self = "<oxaSelf s=\"the tag that gives back its own text, long enough\">";
    const std::string made = "<oxaKeep e=\"made by a tag, long enough for a block of its own\">y</oxaKeep>";
    myTags.DefineOutput("oxaMake", made.c_str());
    const std::string body = Body(first + "|" + second + "|" + self + "|" + third + "|<oxaMake>");
    EXPECT_EQ(body, "(oxaKeep)|(oxaKeep)|" + Str(OXAStringUtility::GetHTMLEncodedString(OXAString(self.c_str()))) +
                        "|(oxaKeep)|(oxaKeep)");
    // oxaSelf records nothing. The four are the three oxaKeep tags of the page in their order,
    // then the one in oxaMake's output, which is carried out when that output is run.
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(Str(kept[0]), first);
    EXPECT_EQ(Str(kept[1]), second);
    EXPECT_EQ(Str(kept[2]), third);
    EXPECT_EQ(Str(kept[3]), made);
}

// An output is walked as the tokens it holds wherever its tag stands (among
// text, last in a body, before another tag, paired): text with or without
// "&", markup, a "<" that starts nothing, tags that are run again.
TEST_F(OXATagProcessorTest, AnOutputIsWalkedAsTheTokensItHolds)
{
    // The tag reads this variable at each call, so one definition serves all rows.
    std::string output;
    myTags.Define("oxaOut", 0, [&output](OXATagProcessingInfo&, OXAString& output_o) {
        output_o = output.c_str();
        return OXAAPI_Status(0);
    });
    struct OutputCase
    {
        const char* output;
        const char* shown;
    };
    // The lone "<" is the delicate row: the first page puts a "b" right behind the output, and the
    // result must be "a<b" as text, without the two joining into the start of a tag.
    const OutputCase cases[] = {
        {"plain", "plain"},
        {"a &amp; b &oxaLoopIndexi; &", "a &amp; b &oxaLoopIndexi; &"},
        {"", ""},
        {"a > b", "a > b"},
        {"x<b>y</b>", "x<b>y</b>"},
        {"<", "<"},
        {"<oxaUpper text=\"n\">", "N"},
        {"t<oxaWrap>u</oxaWrap>&", "t[u]&"},
    };
    for (const OutputCase& c : cases) {
        output = c.output;
        const std::string shown = c.shown;
        EXPECT_EQ(Body("a<oxaOut>b"), "a" + shown + "b") << c.output;
        // Here the output is the last thing in a body, and a further tag follows the pair, so an
        // error in where the walk resumes would lose the "]" or the "Z".
        EXPECT_EQ(Body("<oxaWrap><oxaOut></oxaWrap><oxaUpper text=\"z\">"), "[" + shown + "]Z") << c.output;
        // An empty page comes out as a line end.
        EXPECT_EQ(Body("<oxaOut><oxaOut>"), shown.empty() ? "\r\n" : shown + shown) << c.output;
        // oxaOut does not read its body, so "in" disappears and the paired form gives the same as
        // the single one.
        EXPECT_EQ(Body("<oxaOut>in</oxaOut>|<oxaOut>"), shown + "|" + shown) << c.output;
    }
}

// An output is run again wherever in it a tag starts: short outputs kept in
// their string object and longer ones, the tag in either half of the short
// one's room or last in it, with and without text after the tag.
TEST_F(OXATagProcessorTest, AnOutputIsRunAgainWhereverItsTagStarts)
{
    std::string output;
    myTags.Define("oxaOut", 0, [&output](OXATagProcessingInfo&, OXAString& output_o) {
        output_o = output.c_str();
        return OXAAPI_Status(0);
    });
    myTags.DefineOutput("oxaN", "n!");
    // "<oxaN>" has 6 characters, so the outputs run from 6 to 40 + 6 + 9 = 55 characters, with the
    // tag moved on by one place at a time.
    for (std::size_t before = 0; before <= 40; ++before) {
        // With 0 the tag is the last thing in the output; 1 and 9 leave a short and a longer rest
        // that must still come out after "n!".
        for (const std::size_t after : {std::size_t(0), std::size_t(1), std::size_t(9)}) {
            output = std::string(before, 'a') + "<oxaN>" + std::string(after, 'z');
            const std::string shown = std::string(before, 'a') + "n!" + std::string(after, 'z');
            EXPECT_EQ(Body("[<oxaOut>]"), "[" + shown + "]") << output;
        }
    }
}

// The text between tags comes out byte for byte wherever it goes: into the
// page, into a body, out of an output that is run again, up to an abort.
TEST_F(OXATagProcessorTest, TextBetweenTagsComesOutUnchanged)
{
    // Holds text, a tag and HTML in turn, so each use shows whether the text on both sides of a
    // tag that is run again survives.
    myTags.DefineOutput("oxaMixed", "m1 <oxaUpper text=\"u\"> m2 <i>m3</i>");
    // An abort inside a body also keeps the enclosing tag from being called:
    // "p<oxaWrap>a<oxaAbort>b</oxaWrap>c" gives "pa" without any bracket. An oxaWrap that has no
    // closing tag is carried out on the spot with an empty body, hence "[]" in front of the "c".
    ExpectBodies({
        {"text and plain HTML around a tag", "a <p class=x>b</p> <oxaUpper text=\"c\"> d <br> e",
         "a <p class=x>b</p> C d <br> e"},
        {"a body of text, HTML and tags", "<oxaWrap> x <i>y</i> <oxaUpper text=\"z\"> w </oxaWrap>!",
         "[x <i>y</i> Z w]!"},
        {"a body kept as written", "1<oxaDoNotProcess> <b>2</b><oxaStop> 3 </oxaDoNotProcess>4",
         "1<b>2</b><oxaStop> 34"},
        {"blocks kept as written in a row", "<oxaDoNotProcess>a</oxaDoNotProcess>b<oxaDoNotProcess>c</oxaDoNotProcess>",
         "abc"},
        {"an output's text in the page", "x<oxaMixed>y", "xm1 U m2 <i>m3</i>y"},
        {"an output's text in a body", "<oxaWrap>a<oxaMixed>b</oxaWrap>c", "[am1 U m2 <i>m3</i>b]c"},
        {"outputs one after another", "<oxaMixed>|<oxaMixed>", "m1 U m2 <i>m3</i>|m1 U m2 <i>m3</i>"},
        {"text up to an abort", "x<oxaMixed>y<oxaAbort>z", "xm1 U m2 <i>m3</i>y"},
        {"text of a body up to an abort", "p<oxaWrap>a<oxaAbort>b</oxaWrap>c", "pa"},
        {"an embedded tag between texts", "t1<a title={oxaUpper text=\"q\"}>t2</a>t3", "t1<a title=\"Q\">t2</a>t3"},
        {"unpaired and stray tags between texts", "a</oxaX>b<oxaWrap>c", "a</oxaX>b[]c"},
        {"nested bodies", "0<oxaWrap>1<oxaWrap>2<i>3</i></oxaWrap>4</oxaWrap>5", "0[1[2<i>3</i>]4]5"},
    });
}

TEST_F(OXATagProcessorTest, ClosingTagRules)
{
    // Counts how often a tag inside a prohibited pair is carried out.
    int innerCalls = 0;
    myTags.Define("oxaInner", 0, [&innerCalls](OXATagProcessingInfo&, OXAString&) {
        ++innerCalls;
        return OXAAPI_Status(0);
    });
    // The option demands a pair: a single tag is an error, and so is an embedded one, which has no
    // closing tag. The other option turns this round and refuses the pair.
    myTags.DefineOutput("oxaNeeds", "n", kOXATagOptionRequireClosingTag);
    myTags.DefineOutput("oxaAlone", "a", kOXATagOptionProhibitClosingTag);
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
    // Only the last row holds oxaInner, and it is called once: the body of the pair is processed
    // before the prohibited closing tag is reported.
    EXPECT_EQ(innerCalls, 1);
    // The permitted forms of both tags, to show that the options reject nothing else here.
    EXPECT_EQ(Body("<oxaNeeds>x</oxaNeeds><oxaAlone>"), "na");
}

// Tags inside one another up to the limit are carried out; one more level
// is a syntax error, not a stack overflow.
TEST_F(OXATagProcessorTest, NestingLimit)
{
    // Joins count_i copies of a piece; a count of 0 gives an empty string, so a builder that asks
    // for n - 1 levels also works for one level.
    const auto repeated = [](const std::string& piece_i, OXAUInt32 count_i) {
        std::string text;
        for (OXAUInt32 i = 0; i < count_i; ++i)
            text += piece_i;
        return text;
    };
    // Taken from the processor, so the test follows a change of the limit. The last builder uses n
    // - 2 on an unsigned number, so the limit must be at least 2.
    const OXAUInt32 limit = OXATagProcessor::kMaximumNesting;
    // Each builder makes exactly n levels in total. An engine tag counts as one, so oxaUpper takes
    // n - 1 embedded tags, and a pair around it leaves n - 2. An HTML tag does not count, so there
    // all n are embedded. For n = 3 the last one gives <oxaWrap><oxaUpper text={oxaEcho
    // text="x"}></oxaWrap>.
    const struct
    {
        const char* what;
        std::function<std::string(OXAUInt32)> page; // a page with that many levels
        std::function<std::string(OXAUInt32)> body; // its answer within the limit
    } cases[] = {
        {"paired tags", [&](OXAUInt32 n) { return repeated("<oxaWrap>", n) + "x" + repeated("</oxaWrap>", n); },
         [&](OXAUInt32 n) { return repeated("[", n) + "x" + repeated("]", n); }},
        {"embedded tags in an engine tag",
         [&](OXAUInt32 n) { return "<oxaUpper text=" + repeated("{oxaEcho text=", n - 1) + "\"x\"" + repeated("}", n - 1) + ">"; },
         [](OXAUInt32) { return std::string("X"); }},
        {"embedded tags in an HTML tag",
         [&](OXAUInt32 n) { return "<a title=" + repeated("{oxaUpper text=", n) + "\"x\"" + repeated("}", n) + ">"; },
         [](OXAUInt32) { return std::string("<a title=\"X\">"); }},
        {"embedded tags in a paired body",
         [&](OXAUInt32 n) { return "<oxaWrap><oxaUpper text=" + repeated("{oxaEcho text=", n - 2) + "\"x\"" + repeated("}", n - 2) + "></oxaWrap>"; },
         [](OXAUInt32) { return std::string("[X]"); }},
    };
    for (const auto& c : cases) {
        // The limit itself must work and one level more must fail, so a limit that is off by one
        // in either direction is caught for each kind of nesting.
        EXPECT_EQ(Body(c.page(limit)), c.body(limit)) << c.what;
        const std::string tooDeep = Body("before " + c.page(limit + 1));
        EXPECT_NE(tooDeep.find("The code being processed had a syntactical error."), std::string::npos) << c.what;
        EXPECT_EQ(tooDeep.find("before"), std::string::npos) << c.what;
    }
}

TEST_F(OXATagProcessorTest, UnprocessedTagsRemovedOrShown)
{
    // Before the stop, the body of the unregistered oxaX is still processed, so its oxaUpper gives
    // "B". After the stop nothing is carried out, so the oxaUpper in oxaY stays as written where
    // unprocessed tags are shown.
    const std::string page = "<oxaX a=\"1\">in<oxaUpper text=\"b\"></oxaX>|<oxaStop><oxaY><oxaUpper text=\"c\"></oxaY>.";
    EXPECT_EQ(Body(page), "|.");
    // The setting belongs to the region, so the same page text gives the other result just by
    // lying under /show/.
    AddRegion("/show/").ShowUnprocessedOXATags(true);
    EXPECT_EQ(Body(page, "/show/page.oxa"), "<oxaX a=\"1\">inB</oxaX>|<oxaY><oxaUpper text=\"c\"></oxaY>.");
}

TEST_F(OXATagProcessorTest, AbortEndsThePageAtEveryLevel)
{
    // An abort embedded in an HTML tag lets that tag finish with an empty value before the page
    // ends, while an engine tag around it is not carried out at all. Outer bodies keep what had
    // been passed up to that point: "a", "in" and "b" without brackets.
    ExpectBodies({
        {"inside a body", "a<oxaWrap>in<oxaWrap>b<oxaAbort>c</oxaWrap>d</oxaWrap>tail", "ainb"},
        {"in the output of a tag", "a<oxaEcho text=\"x<oxaAbort>y\">z", "ax"},
        {"embedded in an engine tag", "a<oxaEcho text={oxaAbort}>z", "a"},
        {"embedded in an HTML tag", "a<i title={oxaAbort}>z", "a<i title=\"\">"},
        {"at the start", "<oxaAbort>z", "\r\n"},
    });
    // Across all the pages above a single module call is made: the oxaEcho whose output holds the
    // abort. Tags around an abort, in a body or as an embedded value, are never called.
    EXPECT_EQ(myTags.myCalls, 1);
}

// Text, closing tags and carried-out tags in front of a start tag are only
// passed, at the top and in bodies alike; an abort after them still ends the
// page where it stands.
TEST_F(OXATagProcessorTest, TokensInFrontOfATagArePassed)
{
    // Closing tags that match no open tag, such as "</b>" or "</oxaX>" here, are plain text and
    // come out where they stood. They must not end the body around them, so "[x</i></oxaX>Yz]"
    // stays one pair.
    ExpectBodies({
        {"bodies of text only, then an abort", "a<oxaWrap>in</oxaWrap><oxaWrap></b>t</oxaWrap>b<oxaAbort>c",
         "a[in][</b>t]b"},
        {"text and closing tags in front of a body's tag", "<oxaWrap>x</i></oxaX><oxaUpper text=\"y\">z</oxaWrap>",
         "[x</i></oxaX>Yz]"},
        {"a body's tags after its text", "<oxaWrap>x<oxaWrap>y<oxaUpper text=\"z\"></oxaWrap></oxaWrap>.",
         "[x[yZ]]."},
        {"an abort in a body after its text", "a<oxaWrap>x</i><oxaAbort>y</oxaWrap>z", "ax</i>"},
    });
}

// A fixed time makes the date at the start of a log line, and the year and month in the log's file
// name, known to the tests.
OXATimestamp FixedClock()
{
    return OXATimestamp(2000, 1, 5, 13, 5, 9);
}

// Opened as binary so that the \r\n ends of the log lines are compared as written. A file that
// does not exist gives an empty string, which the tests can use to mean that nothing was logged.
std::string ReadFile(const std::string& path_i)
{
    std::ifstream file(path_i, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Adds a fixed clock, switches on events for both logs and reads them back as text. The clock is
// set through a static function and so outlasts a test's own objects; TearDown therefore has to
// take it back for the tests that follow.
class OXATagProcessorLogTest : public OXATagProcessorTest
{
protected:
    void SetUp() override
    {
        OXATagProcessorTest::SetUp();
        OXALogFile::SetClockProc(FixedClock);
        myCore->GetLogFile().SetEventFlags(0xFF);
        myCore->GetTagUseLogFile().SetEventFlags(0xFF);
    }
    void TearDown() override { OXALogFile::SetClockProc(nullptr); }

    // Both logs are flushed first, since lines still held in memory would be missing from the
    // file. The name is built from the base name and the fixed clock's year and month.
    std::string Log(const char* base_i)
    {
        myCore->GetLogFile().Flush();
        myCore->GetTagUseLogFile().Flush();
        return ReadFile(LogsFolder() + "/" + base_i + ".2000.01.M.log");
    }
};

// A tag whose output is its own text: 257 examinations carry it out, the
// 258th stops the page.
TEST_F(OXATagProcessorLogTest, TheGuardFiresOnThe258thExamination)
{
    myTags.DefineOutput("oxaSelf", "<oxaSelf>");
    const std::string body = Body("text <oxaSelf> more");
    // The call count shows where the guard sits: the 257th output is still examined, but the tag
    // found in it is not carried out again.
    EXPECT_EQ(myTags.myCalls, 257);
    EXPECT_NE(body.find("Infinite Loop Detected"), std::string::npos);
    EXPECT_NE(body.find("The code being processed led to an infinite loop condition."), std::string::npos);
    // The page shows the tag encoded, whereas the log line below holds it as written.
    EXPECT_NE(body.find("<pre>&lt;oxaSelf&gt;</pre>"), std::string::npos);
    EXPECT_EQ(Log("OXA"), "Wednesday, January 5, 2000\t13:05:09\tWARNING:\tInfinite Loop Detected (recursive "
                          "overflow).  DOMAIN: \"Default Domain\"  URL: \"" +
                              WebRoot() + "/page.oxa\"  TAG: \"<oxaSelf>\"\r\n");
}

TEST_F(OXATagProcessorTest, TheGuardCountsOnlyRepetitionsInARow)
{
    // Output that begins with the tag n times, then text: n + 2 examinations.
    int repeats = 0;
    myTags.Define("oxaAgain", 0, [&repeats](OXATagProcessingInfo&, OXAString& output_o) {
        // With 255 the tag returns itself 255 times and then "done", which is 255 + 2 = 257
        // examinations and still passes. With 256 it would take 258, the one at which the guard
        // fires.
        output_o = repeats-- > 0 ? "<oxaAgain>" : "done";
        return OXAAPI_Status(0);
    });
    repeats = 255;
    EXPECT_EQ(Body("<oxaAgain>"), "done");
    repeats = 256;
    EXPECT_NE(Body("<oxaAgain>").find("Infinite Loop Detected"), std::string::npos);

    // Output that begins with text starts the count again each time.
    int tails = 300;
    // 300 repetitions are well past the guard's count, so this page comes out whole only if the
    // "x" in front of each tag starts the count again. The 301st call leaves its output empty,
    // which ends the chain.
    myTags.Define("oxaTail", 0, [&tails](OXATagProcessingInfo&, OXAString& output_o) {
        if (tails-- > 0)
            output_o = "x<oxaTail>";
        return OXAAPI_Status(0);
    });
    EXPECT_EQ(Body("<oxaTail>!"), std::string(300, 'x') + "!");
}

// An include's output runs one level deeper: sixteen includes nest, the
// seventeenth stops the page, also when every output begins with text (which
// starts the repetition guard again each time).
TEST_F(OXATagProcessorLogTest, IncludesNestAtMostToTheBound)
{
    int levels = 0;
    myTags.Define("oxaInclude", kOXATagOptionIncludesText, [&levels](OXATagProcessingInfo&, OXAString& output_o) {
        output_o = levels-- > 0 ? "(<oxaInclude>)" : "end";
        return OXAAPI_Status(0);
    });
    // Fifteen outputs hold a further include and the sixteenth call gives "end", so sixteen
    // includes are open at the deepest point.
    levels = 15;
    EXPECT_EQ(Body("<oxaInclude>"), std::string(15, '(') + "end" + std::string(15, ')'));
    // Side by side, each counts only its own nesting.
    levels = 15;
    // The first include uses up the counter, so the second gives "end" at once. If its nesting
    // were added to the sixteen levels already closed, it would stop the page.
    EXPECT_EQ(Body("<oxaInclude><oxaInclude>"), std::string(15, '(') + "end" + std::string(15, ')') + "end");

    myTags.DefineOutput("oxaSelf", "x<oxaSelf>", kOXATagOptionIncludesText);
    myTags.myCalls = 0;
    const std::string body = Body("<oxaSelf>");
    // The count was set to 0 just before, so these are the sixteen permitted levels; the
    // seventeenth is refused before its tag is called.
    EXPECT_EQ(myTags.myCalls, 16);
    EXPECT_NE(body.find("Infinite Loop Detected"), std::string::npos);
    EXPECT_NE(body.find("The files included into one another nest deeper than allowed."), std::string::npos);
    EXPECT_EQ(Log("OXA"), "Wednesday, January 5, 2000\t13:05:09\tWARNING:\tInclude nesting deeper than 16 "
                          "levels.  DOMAIN: \"Default Domain\"  URL: \"" +
                              WebRoot() + "/page.oxa\"  TAG: \"<oxaSelf>\"\r\n");

    // The bound can be set through the environment and applies to the next page. With 3, levels =
    // 2 makes three includes and passes, and levels = 3 makes a fourth and fails. It is unset at
    // the end, since the variable belongs to the whole process.
    setenv(kOXAIncludeNestingBound.setting, "3", 1);
    levels = 2;
    EXPECT_EQ(Body("<oxaInclude>"), "((end))");
    levels = 3;
    EXPECT_NE(Body("<oxaInclude>").find("Infinite Loop Detected"), std::string::npos);
    unsetenv(kOXAIncludeNestingBound.setting);
}

// The outputs of a page's tags count together: a tag that passes the bound
// (here 1 MB) stops the page, however its outputs are nested or repeated.
TEST_F(OXATagProcessorLogTest, TheTagsOfAPageOutputAtMostTheBound)
{
    setenv(kOXAPageOutputBound.setting, "1", 1);
    // Each output is this block plus the 9 characters of "<oxaMore>", 100009 bytes. Nine of them
    // and "end" make 900084 bytes, below the bound of 1048576.
    const std::string block(100000, 'x');
    int more = 0;
    myTags.Define("oxaMore", 0, [&more, &block](OXATagProcessingInfo&, OXAString& output_o) {
        output_o = more-- > 0 ? (block + "<oxaMore>").c_str() : "end";
        return OXAAPI_Status(0);
    });
    more = 9;
    std::string expected;
    for (int n = 0; n < 9; ++n)
        expected += block;
    EXPECT_EQ(Body("<oxaMore>"), expected + "end");
    more = 1000;
    myTags.myCalls = 0;
    const std::string body = Body("<oxaMore>");
    // Ten outputs make 1000090 bytes and pass; the eleventh brings the sum to 1100099, past
    // 1048576, so the page stops after eleven calls although a thousand were on offer.
    EXPECT_EQ(myTags.myCalls, 11);
    EXPECT_NE(body.find("The tags of the page produced more output than allowed."), std::string::npos);
    EXPECT_NE(Log("OXA").find("Page output past 1048576 bytes.  DOMAIN: \"Default Domain\"  URL: \"" + WebRoot() +
                              "/page.oxa\"  TAG: \"oxaMore\""),
              std::string::npos);
    unsetenv(kOXAPageOutputBound.setting);
}

TEST_F(OXATagProcessorLogTest, TagUseIsLoggedForEveryTagCarriedOut)
{
    // The level names are accepted in any mix of letter case, and several may stand in one string.
    myCore->myPreferences.SetLoggingLevels("Errors tagUSE");
    WritePage("/page.oxa", "<oxaUpper text=\"a\"><oxaStop><oxaUpper>");
    std::unique_ptr<ConsoleWebPageProcessor> processor = Load("/page.oxa");
    // The host named in the request becomes a column of the log line, so it has to be given before
    // the stream is processed. Blanks around the colon are not part of it.
    processor->AddHTMLRequestFields("Host : www.example.test\r\n");
    EXPECT_EQ(Split(processor->GetProcessedStream()).body, "A");
    const std::string line = "Wednesday, January 5, 2000\t13:05:09\tOXATAG:\t";
    const std::string where = "\twww.example.test\t" + WebRoot() + "/page.oxa\r\n";
    // The built-in oxaStop is logged like a module tag. The oxaUpper behind it is not carried out
    // and leaves no line.
    EXPECT_EQ(Log("OXA Tag Use"), line + "oxaUpper" + where + line + "oxaStop" + where);
}

// The level is read once per change of the preferences: each change counts
// from the next page on, in both directions.
TEST_F(OXATagProcessorLogTest, TagUseFollowsEachChangeOfTheLevels)
{
    WritePage("/page.oxa", "<oxaUpper text=\"a\">");
    // Loads and runs the page once, after setting the levels unless null is passed, which keeps
    // those of the run before. It returns the whole log so far, not just the lines of this run.
    const auto run = [this](const char* levels_i) {
        if (levels_i != nullptr)
            myCore->myPreferences.SetLoggingLevels(levels_i);
        std::unique_ptr<ConsoleWebPageProcessor> processor = Load("/page.oxa");
        EXPECT_EQ(Split(processor->GetProcessedStream()).body, "A");
        return Log("OXA Tag Use");
    };
    EXPECT_EQ(run("Errors"), "");
    EXPECT_EQ(run(nullptr), "");
    const std::string once = run("TagUse");
    EXPECT_NE(once, "");
    // The file grows by one line for each logged page, and the fixed clock makes the lines equal,
    // so two logged runs read as the same text twice. The last run must add nothing once the level
    // is taken away again.
    EXPECT_EQ(run(nullptr), once + once);
    EXPECT_EQ(run("Errors"), once + once);
}

// Sets up a region whose errors are shown by a page of its own. The path given is relative to the
// region, so the tests write that page to /custom/errors/error.oxa, or leave it out on purpose.
class OXAErrorPassTest : public OXATagProcessorTest
{
protected:
    void SetUp() override
    {
        OXATagProcessorTest::SetUp();
        OXARegionPreferences& region = AddRegion("/custom/");
        region.UseCustomErrorPage(true);
        region.SetCustomErrorPage("errors/error.oxa");
    }
};

TEST_F(OXAErrorPassTest, TheCustomErrorPageShowsTheErrorData)
{
    // Parameter names are matched without regard to case, as TAGNAME shows. The last three tags,
    // for "context", for "other" and without a name, have nothing to give and leave the three bars
    // at the end of the expected body.
    WritePage("/custom/errors/error.oxa",
              "E:<oxaGetErrorParameter name=\"type\">|<oxaGetErrorParameter name=\"TAGNAME\">|"
              "<oxaGetErrorParameter name=\"completeTag\">|<oxaGetErrorParameter name=\"explanation\">|"
              "<oxaGetErrorParameter name=\"correctiveAction\">|<oxaGetErrorParameter name=\"context\">|"
              "<oxaGetErrorParameter name=\"other\">|<oxaGetErrorParameter>");
    WritePage("/custom/page.oxa", "before <oxaFail a={oxaQuote}> after");
    const PageResponse response = Respond("/custom/page.oxa");
    // The complete tag is shown encoded, with the delimiters around the embedded value turned into
    // quotes, so say "hi" appears between two more &quot;.
    EXPECT_EQ(response.body, "E:Missing Required Parameter|oxaFail|&lt;oxaFail a=&quot;say &quot;hi&quot;&quot;&gt;|"
                             "The tag needs a name.|Add name=\"...\".|||");
    // The length must be that of the error page, not of the page that failed.
    EXPECT_NE(response.header.find("Content-Length: " + std::to_string(response.body.size()) + "\r\n"),
              std::string::npos);
}

TEST_F(OXAErrorPassTest, AnErrorInTheCustomErrorPageFallsBackToTheTemplate)
{
    // The custom page first asks for the type and then fails on a value without quotes, so it
    // breaks while it is already handling the error from oxaFail.
    WritePage("/custom/errors/error.oxa", "<oxaGetErrorParameter name=\"type\"><oxaEcho text=x>");
    WritePage("/custom/page.oxa", "<oxaFail>");
    const std::string body = Respond("/custom/page.oxa").body;
    // The error shown is the last one: the custom page's own.
    EXPECT_EQ(body.find("Missing Required Parameter"), std::string::npos);
    EXPECT_NE(body.find("Invalid Format"), std::string::npos);
    EXPECT_NE(body.find("<pre>&lt;oxaEcho text=x&gt;</pre>"), std::string::npos);
    // The first eight characters are "<html>" and a line end: the built-in page starts the body,
    // and nothing of the custom page stands before it.
    EXPECT_EQ(body.substr(0, 8), "<html>\r\n");
}

TEST_F(OXAErrorPassTest, AMissingCustomErrorPageFallsBackToTheTemplate)
{
    // Nothing is written to the custom page's path here, and the original error must still be the
    // one shown.
    WritePage("/custom/page.oxa", "<oxaFail>");
    const std::string body = Respond("/custom/page.oxa").body;
    EXPECT_NE(body.find("Missing Required Parameter"), std::string::npos);
    EXPECT_NE(body.find("The tag needs a name."), std::string::npos);
    EXPECT_NE(body.find("This is the HTML code that was being processed:"), std::string::npos);
}

TEST_F(OXAErrorPassTest, ACustomErrorPageThatIsAFolderGivesTheExceptionBody)
{
    // A folder with the page's name exists but cannot be read as a page. That is handled
    // differently from a missing file: the answer is the short exception body, whose 36 characters
    // match the Content-Length checked below.
    std::filesystem::create_directories(WebRoot() + "/custom/errors/error.oxa");
    WritePage("/custom/page.oxa", "<oxaFail>");
    const PageResponse response = Respond("/custom/page.oxa");
    EXPECT_EQ(response.body, "<HTML><BODY>exception!</BODY></HTML>");
    EXPECT_NE(response.header.find("Content-Length: 36\r\n"), std::string::npos);
}

// The trace rows, as the page shows them.
const std::string kIndentCell = "<td width=\"16\">&nbsp;&nbsp;&nbsp;&nbsp;</td>";

// The row that reports a tag when it is met. It spans all three columns of the trace table; the
// caller passes the tag already encoded.
std::string FoundRow(const std::string& encodedTag_i)
{
    return "\r\n<tr><td colspan=\"3\"><b>Found OXA Tag:</b> <code>" + encodedTag_i + "</code></td></tr>";
}

// One indent cell and one cell over two columns, so the row fills the three columns of the table.
// It serves for tag names and for results alike.
std::string NameRow(const std::string& encoded_i)
{
    return "\r\n<tr>" + kIndentCell + "<td colspan=\"2\"><code>" + encoded_i + "</code></td></tr>";
}

// The heading row and the tag's name always come as a pair, so the expected trace builds them
// together.
std::string ProcessingRows(const std::string& encodedTag_i)
{
    return "\r\n<tr><td colspan=\"3\"><b>Processing OXA Tag...</b></td></tr>" + NameRow(encodedTag_i);
}

// Indented twice, so a parameter stands below the name of its tag.
std::string ParameterRow(const std::string& encoded_i)
{
    return "\r\n<tr>" + kIndentCell + kIndentCell + "<td><code>" + encoded_i + "</code></td></tr>";
}

// Like NameRow but without the code element, for notices and headings that the trace writes as
// plain markup.
std::string IndentedRow(const std::string& content_i)
{
    return "\r\n<tr>" + kIndentCell + "<td colspan=\"2\">" + content_i + "</td></tr>";
}

const std::string kResultRow = "\r\n<tr><td colspan=\"3\"><b>Result:</b></td></tr>";

// Wraps the collected rows in the table that mode "display" puts out. With no rows the frame still
// appears, which is how an empty trace is recognised.
std::string Display(const std::string& rows_i)
{
    return "\r\n<table border=\"0\">\r\n<tr><td colspan=\"3\"><b><u>Begin OXA Debug Information</u></b></td></tr>" +
           rows_i + "\r\n<tr><td colspan=\"3\"><b><u>End OXA Debug Information</u></b></td></tr>\r\n</table>\r\n";
}

TEST_F(OXATagProcessorTest, DebugTraceRows)
{
    const std::string display = "<oxaDebug mode=\"display\">";
    EXPECT_EQ(Body(display), Display(""));

    // Tracing starts with the first "on" and ends with "off", so the oxaEcho after it prints "z"
    // but has no rows. "display" shows the rows without removing them, and "clear" empties them,
    // so the second display gives an empty frame.
    const std::string page = "<oxaDebug mode=\"on\" showBody=\"yes\"><oxaDebug mode=\"ON\">"
                             "<oxaWrap a=\"<&>\"> b </oxaWrap><a href={oxaQuote}><oxaDebug mode=\"off\">"
                             "<oxaEcho text=\"z\">" +
                             display + "<oxaDebug mode=\"clear\">" + display;
    // A traced tag gives its rows in a fixed order: found, processing, parameters, body, result.
    // An embedded tag is reported as found with its braces and then processed under its name in
    // angle brackets. The oxaDebug tags have no result row.
    const std::string rows =
        // The first "on": its own rows, then the mode row.
        FoundRow("&lt;oxaDebug&gt;") + ProcessingRows("&lt;oxaDebug&gt;") + ParameterRow("mode = on") +
        // The second "on" is traced like any tag and changes nothing.
        FoundRow("&lt;oxaDebug&gt;") + ProcessingRows("&lt;oxaDebug&gt;") + ParameterRow("mode = ON") +
        FoundRow("&lt;oxaWrap&gt;") + ProcessingRows("&lt;oxaWrap&gt;") + ParameterRow("a = &lt;&amp;&gt;") +
        IndentedRow("<b>Tag Body:</b>") + "\r\n<tr>" + kIndentCell + kIndentCell + "<td><pre>b</pre></td></tr>" +
        kResultRow + NameRow("[b]") +
        "\r\n<tr><td colspan=\"3\"><b>Found Embedded OXA Tag:</b> <code>{oxaQuote}</code></td></tr>" +
        ProcessingRows("&lt;oxaQuote&gt;") + kResultRow + NameRow("say &quot;hi&quot;") +
        FoundRow("&lt;oxaDebug&gt;") + ProcessingRows("&lt;oxaDebug&gt;") + ParameterRow("mode = off");
    EXPECT_EQ(Body(page), "[b]<a href=\"say &quot;hi&quot;\">z" + Display(rows) + Display(""));
}

TEST_F(OXATagProcessorTest, DebugResultRowsByLength)
{
    myTags.Define("oxaLength", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
        OXANumber length;
        info_i.GetTagParameter(OXAStringID("n", kOXAIgnoreCase), 0, length);
        // The length of the output comes from the page, so one tag can test both sides of the
        // limit: 511 characters are shown, 512 are replaced by a notice, and 0 gives a notice of
        // its own.
        output_o = OXAString('x', static_cast<OXAUInt32>(std::stoul(Str(length.GetStringRepresentation()))));
        return OXAAPI_Status(0);
    });
    const std::string body = Body("<oxaDebug mode=\"on\"><oxaLength n=\"511\"><oxaLength n=\"512\">"
                                  "<oxaLength n=\"0\"><oxaDebug mode=\"display\">");
    EXPECT_NE(body.find(kResultRow + NameRow(std::string(511, 'x'))), std::string::npos);
    EXPECT_NE(body.find(kResultRow + IndentedRow("Longer than allowed for display...")), std::string::npos);
    EXPECT_NE(body.find(kResultRow + IndentedRow("No result returned...")), std::string::npos);
    // A body shows only after showBody was given with "on".
    EXPECT_EQ(Body("<oxaDebug mode=\"on\"><oxaWrap>b</oxaWrap><oxaDebug mode=\"display\">").find("Tag Body"),
              std::string::npos);
}

// A page loaded from its image (its start tags read when the image was made)
// comes out as the page tokenized and read afresh: parameters, names, bodies,
// errors and the debug trace alike, and closing tags, bodies kept as
// written, outputs and stops met by tags a module serves. Pages are long
// enough to be shared, as an image needs.
TEST_F(OXATagProcessorTest, APageFromItsImageComesOutAsReadAfresh)
{
    // Reads the parameters by their offsets and then once more by name, since a page from its
    // image has to serve both ways with the same result.
    myTags.Define("oxaList", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
        const auto& list = info_i.myTagParameterList;
        for (OXAUInt32 index = 0; index < list.GetEntryCount(); ++index) {
            const auto* entry = list.At(index);
            output_o << info_i.GetTagText().GetSubstring(entry->nameOffset, entry->nameLength) << "="
                     << info_i.GetTagText().GetSubstring(entry->valueOffset, entry->valueLength) << ";";
        }
        OXAString text;
        if (info_i.GetTagParameter(OXAStringID("TEXT", kOXAIgnoreCase), text))
            output_o << "text:" << text;
        return OXAAPI_Status(0);
    });
    myTags.DefineOutput("oxaNeeds", "n", kOXATagOptionRequireClosingTag);
    myTags.DefineOutput("oxaAlone", "a", kOXATagOptionProhibitClosingTag);
    // The body is returned without encoding here, so the tags in it are run as part of the output,
    // unlike those in a body that was processed beforehand.
    myTags.Define("oxaRaw", kOXATagOptionUnprocessedBody, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
        output_o = OXAString("(") + info_i.GetTagText().GetSubstring(info_i.myTagBodyOffset, info_i.myTagBodyLength) +
                   ")";
        return OXAAPI_Status(0);
    });
    myTags.DefineOutput("oxaMarkup", "<b><oxaList a=\"m\"></b>");
    myTags.DefineOutput("oxaNothing", "");
    // Includes itself without end, so the image is also compared on a page that ends in the error
    // for nesting too deep.
    myTags.DefineOutput("oxaSelf", "x<oxaSelf>", kOXATagOptionIncludesText);
    // Seventeen parameters again, past the places that a parse has room for, so the image has to
    // give the same list for a tag of that size.
    std::string many = "<oxaList";
    for (int n = 1; n <= 17; ++n)
        many += " p" + std::to_string(n) + "=\"" + std::to_string(n) + "\"";
    many += ">";
    // Put in front of each page so that even the shortest one is long enough to be shared, without
    // which there would be no image to test.
    const std::string padding = "<p>a page long enough to be shared by its copies</p>\r\n";
    const std::string pages[] = {
        "<oxaList a=\"1\" Text=\"t\"><oxaList><OXALIST>",
        "<oxaList\r\n a = \"1\"\t b=\"2\" >x<oxaList c=\"3\">y</oxaList>z</oxaList>",
        "<oxaList a=\"1\" flag b=\"2\"><oxaList flag a=\"1\">",
        "<oxaList a={oxaUpper text=\"x\"} b=\"2\"><oxaList a=\"{x}\">",
        "<oxaList a=\x01say \"x\"\x01>",
        "<oxaList text = \"a>b\">body</oxaList><oxaList text = \"c>\">",
        "<oxaList a=\"1\" b=2><oxaList a=\"open>",
        many,
        "<oxaDoNotProcess><oxaList a=\"1\"></oxaDoNotProcess><oxaStop><oxaList a=\"2\">",
        "<oxaDebug mode=\"on\" showBody=\"yes\"><oxaList a=\"<&>\" password=\"p\">b</oxaList>"
        "<oxaDebug mode=\"display\">",
        "<oxaUnknown a=\"1\"><oxaFail name=\"n\">",
        "<oxaNeeds a=\"1\">b</oxaNeeds><oxaAlone a=\"2\"><oxaNeeds>",
        "<oxaAlone>b</oxaAlone>",
        "<oxaRaw> <oxaList a=\"1\"> </oxaRaw><oxaWrap>\r\n<oxaList a=\"2\">\t</oxaWrap  ><oxaWrap></oxaWrap>",
        "<oxaMarkup>|<oxaNothing>|<oxaQuote>|<oxaEcho text=\"a<b\">",
        "<oxaWrap>a<oxaStop>b</oxaWrap>c",
        "<oxaWrap>a<oxaAbort>b</oxaWrap>c",
        "<oxaWrap>a<oxaFail>b</oxaWrap>c",
        "<oxaWrap>a<oxaDebug mode=\"on\">b</oxaWrap><oxaList a=\"1\"><oxaDebug mode=\"display\">",
        "<oxaSelf>",
    };
    WritePage("/page.oxa", "");
    // Serves as the surroundings a processor needs. The page it loads is empty; the texts under
    // test are handed to Process directly.
    const std::unique_ptr<ConsoleWebPageProcessor> web = Load("/page.oxa");
    // Builds a new processor for each run, so nothing but the image can carry over from one run to
    // the next. A null image_io means that the page is read afresh.
    const auto process = [&](const OXAString& page_i, std::shared_ptr<const OXATagTokenizer::ListImage>* image_io) {
        OXATagProcessor processor(*myCore, myTags, *web, myCore->myPreferences, Domain(), Region());
        if (image_io != nullptr)
            processor.UsePageImage(*image_io);
        return Str(processor.Process(OXAStringStream(page_i), false, 0, nullptr));
    };
    for (const std::string& text : pages) {
        const OXAString page((padding + text).c_str(), static_cast<OXAUInt32>(padding.size() + text.size()));
        // The expected text is whatever the fresh run gives, error pages and trace included, so a
        // new page can be added without writing out its result.
        const std::string fresh = process(page, nullptr);
        std::shared_ptr<const OXATagTokenizer::ListImage> image;
        const OXATagTokenizer::ListImage* made = nullptr;
        // The pointer is empty in round 0, which fills it; rounds 1 and 2 then work from the same
        // image. The comparison of addresses shows that it was not quietly replaced by a new one.
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(process(page, &image), fresh) << text << " round " << round;
            ASSERT_NE(nullptr, image) << text;
            if (round == 0)
                made = image.get();
            EXPECT_EQ(made, image.get()) << "loaded, not made again: " << text;
        }
    }
}

// The processor keeps what the dispatcher found for each tag while the
// dispatcher's stamp stays the same: a tag defined, or given other options,
// by a tag of the page shows in the page's next tags, whether the page is
// read afresh or loaded from its image, in the page or in a body, and
// whether the stamp is asked for or is the change count read in line.
TEST_F(OXATagProcessorTest, ATagDefinedDuringThePageServesItsNextTags)
{
    const std::string padding = "<p>a page long enough to be shared by its copies</p>\r\n";
    // Before its definition oxaLater is unknown and gives nothing, so the first field is empty and
    // the last one is "later". In the third row the same pair gives "(x)" at first and, once the
    // option is set, its body as written.
    const PageCase cases[] = {
        {"defined", "<oxaLater>|<oxaDefineLater>|<oxaLater>", "||later"},
        {"defined in a body", "<oxaWrap><oxaLater>|<oxaDefineLater>|<oxaLater></oxaWrap>|<oxaLater>",
         "[||later]|later"},
        {"given other options",
         "<oxaShow><oxaEcho text=\"x\"></oxaShow>|<oxaKeepBodies>|<oxaShow><oxaEcho text=\"x\"></oxaShow>",
         "(x)||(&lt;oxaEcho text=&quot;x&quot;&gt;)"},
    };
    WritePage("/page.oxa", "");
    const std::unique_ptr<ConsoleWebPageProcessor> web = Load("/page.oxa");
    for (const PageCase& c : cases) {
        const OXAString page((padding + c.page).c_str(), static_cast<OXAUInt32>(padding.size() + c.page.size()));
        // Kept outside the round loop: round 1 makes the image, and rounds 2, 4 and 5 load it, the
        // last two with the other kind of stamp.
        std::shared_ptr<const OXATagTokenizer::ListImage> image;
        // Afresh, then made into an image, then loaded from it; each with
        // the tags as they were before the page.
        for (int round = 0; round < 6; ++round) {
            // Rounds 0 to 2 ask the dispatcher for its stamp and rounds 3 to 5 use the change
            // count. Within each group the first round runs without an image.
            const bool byChangeCount = round >= 3;
            // The page changes its own dispatcher, so each round needs a new one; otherwise
            // oxaLater would already be defined when the next round starts.
            TestTagDispatcher tags(byChangeCount);
            // Called before the page with no options and again from within oxaKeepBodies, so the
            // tag's code stays the same and only its options change. The body is encoded so that
            // the unprocessed oxaEcho is shown and not run.
            const auto defineShow = [&tags](OXAUInt32 options_i) {
                tags.Define("oxaShow", options_i, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
                    output_o << "(" << OXAStringUtility::GetHTMLEncodedString(info_i.GetTagText().GetSubstring(
                                           info_i.myTagBodyOffset, info_i.myTagBodyLength))
                             << ")";
                    return OXAAPI_Status(0);
                });
            };
            defineShow(0);
            tags.Define("oxaDefineLater", 0, [&tags](OXATagProcessingInfo&, OXAString&) {
                tags.DefineOutput("oxaLater", "later");
                return OXAAPI_Status(0);
            });
            tags.Define("oxaKeepBodies", 0, [defineShow](OXATagProcessingInfo&, OXAString&) {
                defineShow(kOXATagOptionUnprocessedBody);
                return OXAAPI_Status(0);
            });
            // This dispatcher is not the fixture's own, so the common tags the pages use have to
            // be defined on it here.
            tags.Define("oxaEcho", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
                info_i.GetTagParameter(OXAStringID("text", kOXAIgnoreCase), output_o);
                return OXAAPI_Status(0);
            });
            tags.Define("oxaWrap", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
                output_o << "[" << info_i.GetTagText().GetSubstring(info_i.myTagBodyOffset, info_i.myTagBodyLength)
                         << "]";
                return OXAAPI_Status(0);
            });
            OXATagProcessor processor(*myCore, tags, *web, myCore->myPreferences, Domain(), Region());
            if (round % 3 > 0)
                processor.UsePageImage(image);
            EXPECT_EQ(Str(processor.Process(OXAStringStream(page), false, 0, nullptr)), padding + c.body)
                << c.what << " round " << round;
        }
        EXPECT_NE(nullptr, image) << c.what;
    }
}

// A tag read when the page image was made is read where it lies in the page,
// by every way a module has to its text: each sees the tag's bytes exactly,
// to its own ">" and no further, whether the tag is short or long, last in
// the page or followed by more, alone or next to another.
TEST_F(OXATagProcessorTest, ATagFromTheImageIsReadToItsOwnEnd)
{
    // Reads the tag in three ways in one call: through the block's pointer and length, through
    // copies into buffers, and as a string object. Each result gets its own field, so a failure
    // shows which way went wrong.
    myTags.Define("oxaBytes", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
        _OXAAPI_TagBlock block;
        info_i.FillTagBlock(block);
        char name[32];
        unsigned int nameSize = sizeof name;
        char value[128];
        unsigned int valueSize = sizeof value;
        const bool read = info_i.GetTag(name, &nameSize) == 0 &&
                          info_i.GetTagParameter(OXAStringID("v", kOXAIgnoreCase), 0, value, &valueSize) == 0;
        // The block's text is taken with its length, since a tag read where it lies in the page is
        // followed by the rest of the page. If a buffer read fails, a "?" stands in place of the
        // name and value.
        output_o << "[" << OXAStringUtility::GetHTMLEncodedString(OXAString(block.text, block.textLength)) << "|"
                 << (read ? name : "?") << "|" << (read ? value : "?") << "|"
                 << OXAStringUtility::GetHTMLEncodedString(info_i.GetTagText()) << "]";
        return OXAAPI_Status(0);
    });
    const std::string padding = "<p>a page long enough to be shared by its copies</p>\r\n";
    // With 90 characters the value still fits the buffer of 128, while the whole tag is far longer
    // than in the other rows.
    const std::string longValue(90, 'w');
    struct BytesCase
    {
        std::string page;
        std::string shown;
    };
    // The last row has two tags side by side, so reading too far would bring the second into the
    // first one's text. It also shows that the name's letter case and the extra blanks stay
    // exactly as the page has them.
    const BytesCase cases[] = {
        {"<oxaBytes v=\"1\">", "[&lt;oxaBytes v=&quot;1&quot;&gt;|oxaBytes|1|&lt;oxaBytes v=&quot;1&quot;&gt;]"},
        {"<oxaBytes v=\"2\"> after", "[&lt;oxaBytes v=&quot;2&quot;&gt;|oxaBytes|2|&lt;oxaBytes v=&quot;2&quot;&gt;] after"},
        {"<oxaBytes v=\"" + longValue + "\">x",
         "[&lt;oxaBytes v=&quot;" + longValue + "&quot;&gt;|oxaBytes|" + longValue + "|&lt;oxaBytes v=&quot;" +
             longValue + "&quot;&gt;]x"},
        {"<OXABYTES  v = \"a\" ><oxaBytes v=\"b\">",
         "[&lt;OXABYTES  v = &quot;a&quot; &gt;|OXABYTES|a|&lt;OXABYTES  v = &quot;a&quot; &gt;]"
         "[&lt;oxaBytes v=&quot;b&quot;&gt;|oxaBytes|b|&lt;oxaBytes v=&quot;b&quot;&gt;]"},
    };
    WritePage("/page.oxa", "");
    const std::unique_ptr<ConsoleWebPageProcessor> web = Load("/page.oxa");
    for (const BytesCase& c : cases) {
        const std::string text = padding + c.page;
        const OXAString page(text.c_str(), static_cast<OXAUInt32>(text.size()));
        // A new image for each page: the first round makes it, and the later two read the tags
        // from it.
        std::shared_ptr<const OXATagTokenizer::ListImage> image;
        for (int round = 0; round < 3; ++round) {
            OXATagProcessor processor(*myCore, myTags, *web, myCore->myPreferences, Domain(), Region());
            processor.UsePageImage(image);
            EXPECT_EQ(Str(processor.Process(OXAStringStream(page), false, 0, nullptr)), padding + c.shown)
                << c.page << " round " << round;
            ASSERT_NE(nullptr, image) << c.page;
        }
    }
}

} // namespace
