// oxaToken, oxaInlineToken and oxaInlineDoNotProcess through the real host:
// which links of a body are rewritten and where the token goes, the token
// carried on or made anew, the modes' query arguments, hostile request data.
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Checks how links get their token, from single links up to whole argument lists. Most tests put a
// token or other arguments into the request's query, run a page with the tag around or in place of
// a link, and compare the whole result. Where the token is made anew its value cannot be known, so
// LinkToken cuts it out and checks only its form. The block tag and the inline tag are held to the
// same results, since both insert the same arguments into a URL.
class EssentialsTokenTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    // The page's URL matters for links that are only an anchor: they take on its last part, here
    // "list.oxa".
    std::string Token(const std::string& body_i, const std::string& url_i = "/shop/list.oxa")
    {
        return myHost.RunPage("<oxaToken>" + body_i + "</oxaToken>", url_i).body;
    }

    OXAModuleTestHost myHost;
};

TEST_F(EssentialsTokenTest, WhereTheTokenGoesInEachLink)
{
    // A token made of digits and capitals is carried on as it is, which lets the expected links be
    // written out in full.
    myHost.Request().query = "oxaToken=T0K3N";
    const struct
    {
        const char* body;
        const char* rewritten;
    } cases[] = {
        {"<a href=\"page.html\">x</a>", "<a href=\"page.html?oxaToken=T0K3N\">x</a>"},
        {"<A HREF=\"page.html?a=1\">", "<A HREF=\"page.html?oxaToken=T0K3N&a=1\">"},
        {"<a hReF=\"page.html#s\">", "<a hReF=\"page.html?oxaToken=T0K3N#s\">"},
        {"<a href=\"page.html?a=1#s\">", "<a href=\"page.html?oxaToken=T0K3N&a=1#s\">"},
        {"<a href=\"page.html?\">", "<a href=\"page.html?oxaToken=T0K3N&\">"},
        // An anchor of the page itself gains the page's file name.
        {"<a href=\"#s\">", "<a href=\"list.oxa?oxaToken=T0K3N#s\">"},
        // A one-character page name before the anchor is a page.
        {"<a href=\"a#top\">", "<a href=\"a?oxaToken=T0K3N#top\">"},
        {"<a href=\"\">", "<a href=\"?oxaToken=T0K3N\">"},
        {"<form method=\"post\" ACTION=\"/cgi/send\">", "<form method=\"post\" ACTION=\"/cgi/send?oxaToken=T0K3N\">"},
        {"<form action=\"/cgi/send\" href=\"x\">", "<form action=\"/cgi/send?oxaToken=T0K3N\" href=\"x?oxaToken=T0K3N\">"},
        // Left alone: folders, mail, single quotes, no quotes, text.
        {"<a href=\"/shop/\">", "<a href=\"/shop/\">"},
        {"<a href=\"dir/#s\">", "<a href=\"dir/#s\">"},
        {"<a href=\"MAILTO:x@example.test\">", "<a href=\"MAILTO:x@example.test\">"},
        {"<a href='page.html'>", "<a href='page.html'>"},
        {"<a href=page.html>", "<a href=page.html>"},
        {"href=\"page.html\" in text", "href=\"page.html\" in text"},
        // Every link of the body, and the search goes on after a folder or
        // mail link of the same tag.
        {"<a href=\"a.html\">1</a> <a href=\"b.html\">2</a>",
         "<a href=\"a.html?oxaToken=T0K3N\">1</a> <a href=\"b.html?oxaToken=T0K3N\">2</a>"},
        {"<x href=\"/d/\" href=\"mailto:m\" href=\"p\">", "<x href=\"/d/\" href=\"mailto:m\" href=\"p?oxaToken=T0K3N\">"},
        {"<x href=\"p?\" href=\"q\">", "<x href=\"p?oxaToken=T0K3N&\" href=\"q?oxaToken=T0K3N\">"},
    };
    // The token becomes the first argument, ahead of those already there and ahead of the anchor:
    // "page.html?a=1#s" is split at "?" and "#" and becomes "page.html?oxaToken=T0K3N&a=1#s". A
    // bare "?" still gets the "&" after the token.
    for (const auto& c : cases)
        EXPECT_EQ(c.rewritten, Token(c.body)) << c.body;
}

// The token of the link to the page, or "(none)" when the link is not
// there or its token holds another character.
std::string LinkToken(const std::string& body_i, const std::string& page_i)
{
    // The question mark is part of the search, so a token that is not the first argument counts as
    // not found.
    const std::string start = "href=\"" + page_i + "?oxaToken=";
    const std::size_t at = body_i.find(start);
    if (at == std::string::npos)
        return "(none)";
    const std::size_t end = body_i.find('"', at + start.size());
    // Takes what lies between the start text and the closing quote. For a.html the start text is
    // 22 characters, so a link found at 3 has its token from 25 on.
    const std::string token = body_i.substr(at + start.size(), end - at - start.size());
    // The test for emptiness is needed because the search for a wrong character finds none in an
    // empty string. Further arguments after the token would fail too, through their "&".
    const bool fits = !token.empty() && token.size() <= 25
                      && token.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
    return fits ? token : "(none)";
}

TEST_F(EssentialsTokenTest, ANewTokenIsOneForEveryLinkOfTheTag)
{
    std::set<std::string> tokens;
    // None of these queries holds a token of digits and capitals only: it is absent, empty, lower
    // case, or has markup, separators or a control byte once decoded. Each must lead to a new
    // token and not to the one sent.
    const std::string hostile[] = {"", "oxaToken=", "oxaToken=%22%3E%3CoxaStop%3E", "oxaToken=abc",
                                   "oxaToken=AB%26x%3D1", "oxaToken=AB%01C"};
    for (const std::string& query : hostile) {
        myHost.Request().query = query;
        const std::string body = Token("<a href=\"a.html\"><a href=\"b.html\">");
        const std::string token = LinkToken(body, "a.html");
        // Has to come before the comparison: two links without a token would both give "(none)"
        // and count as equal.
        ASSERT_NE("(none)", token) << query << ": " << body;
        EXPECT_EQ(token, LinkToken(body, "b.html")) << query;
        tokens.insert(token);
    }
    // A token made twice would be stored once and leave the set smaller than the list of queries.
    EXPECT_EQ(std::size(hostile), tokens.size()) << "a new token each time";
}

// Without a mode the tag's pairs are ignored. An unknown mode acts like addTokenOnly, which puts
// the token first and then the tag's pairs. The mode with path arguments adds those of the
// request, and addPathArgumentsOnly sorts the token in among the others by name.
TEST_F(EssentialsTokenTest, ModesAndQueryArguments)
{
    // The argument "a" is also among the tag's pairs, and the tag's value wins: "a=1", not
    // "a=request". The value of "q" must come out encoded again, or its quote would end the link.
    myHost.Request().query = "oxaToken=T0K3N&z=9&q=%22%3E%3CoxaStop%3E%01&a=request";
    // Given as b before a, while the results have a before b: the arguments are sorted by name.
    const std::string pairs = " pathArgumentName=\"b\" pathArgumentValue=\"2\" pathArgumentName=\"a\" "
                              "pathArgumentValue=\"1\"";
    const struct
    {
        std::string attributes;
        const char* insertion;
    } cases[] = {
        {pairs, "oxaToken=T0K3N"},
        {pairs + " mode=\"addTokenOnly\"", "oxaToken=T0K3N&a=1&b=2"},
        {pairs + " mode=\"other\"", "oxaToken=T0K3N&a=1&b=2"},
        {pairs + " mode=\"ADDTOKENWITHPATHARGUMENTS\"", "oxaToken=T0K3N&a=1&b=2&q=%22%3E%3CoxaStop%3E%01&z=9"},
        {pairs + " mode=\"addPathArgumentsOnly\"", "a=1&b=2&oxaToken=T0K3N&q=%22%3E%3CoxaStop%3E%01&z=9"},
        {" mode=\"addPathArgumentsOnly\"", "a=request&oxaToken=T0K3N&q=%22%3E%3CoxaStop%3E%01&z=9"},
        // The tag's pairs go in as written.
        {" mode=\"addTokenOnly\" pathArgumentName=\"n\" pathArgumentValue=\"x%20y\"", "oxaToken=T0K3N&n=x%20y"},
    };
    // Each case runs through both tags, which must insert the same text.
    for (const auto& c : cases) {
        EXPECT_EQ(std::string("<a href=\"p.html?") + c.insertion + "\">",
                  myHost.RunPage("<oxaToken" + c.attributes + "><a href=\"p.html\"></oxaToken>").body)
            << c.attributes;
        EXPECT_EQ(std::string("p.html?") + c.insertion,
                  myHost.RunPage("<oxaInlineToken url=\"p.html\"" + c.attributes + ">").body)
            << c.attributes;
    }
}

TEST_F(EssentialsTokenTest, TheInlineTag)
{
    myHost.Request().query = "oxaToken=T0K3N";
    const struct
    {
        const char* page;
        const char* body;
    } cases[] = {
        {"<oxaInlineToken url=\"\">", "?oxaToken=T0K3N"},
        {"<oxaInlineToken url=\"#top\">", "list.oxa?oxaToken=T0K3N#top"},
        {"<oxaInlineToken url=\"/shop/\">", "/shop/"},
        {"<oxaInlineToken url=\"mailto:a@b\">", "mailto:a@b"},
        {"<oxaInlineToken url=\"x.html?y=1\">", "x.html?oxaToken=T0K3N&y=1"},
    };
    // The same rules as for links, without the quotes: an empty URL gets just the query, an anchor
    // gains the page name, and folder and mail URLs come back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(c.body, myHost.RunPage(c.page, "/shop/list.oxa").body) << c.page;
    const std::string missing = myHost.RunPage("<oxaInlineToken>after").body;
    EXPECT_NE(std::string::npos,
              missing.find("An &lt;oxaInlineToken&gt; tag was found but it is missing its &quot;url&quot; parameter."))
        << missing;
}

TEST_F(EssentialsTokenTest, ThePageNameOfAnAnchorIsEncoded)
{
    myHost.Request().query = "oxaToken=T0K3N";
    // The page name lands inside a quoted attribute, so its quote becomes %22 and its "<" becomes
    // %3C. Left as they are, they would end the link or begin a tag.
    EXPECT_EQ("<a href=\"a%22b%3Coxa.oxa?oxaToken=T0K3N#s\">", Token("<a href=\"#s\">", "/shop/a\"b<oxa.oxa"));
}

TEST_F(EssentialsTokenTest, InlineDoNotProcessWritesItsDataUnprocessed)
{
    // Gives the inner tag a value to find: had it been processed, "1" would stand in the page in
    // place of the tag.
    myHost.Request().query = "a=1";
    EXPECT_EQ("[<oxaPathArgument name='a'>]",
              myHost.RunPage("[<oxaInlineDoNotProcess data=\"<oxaPathArgument name='a'>\">]").body);
    // Missing data is no error here and the page goes on, unlike oxaInlineToken without its url.
    EXPECT_EQ("[]", myHost.RunPage("[<oxaInlineDoNotProcess>]").body);
}

} // namespace
