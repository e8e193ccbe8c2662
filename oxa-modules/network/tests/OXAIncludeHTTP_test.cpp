// <oxaIncludeHTTP> through the module test host against scripted HTTP
// servers on 127.0.0.1: the requests it sends, byte for byte, and what it
// puts in the page.
#include "OXAModuleTestHost.h"
#include "OXAScriptedServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using oxatest::ScriptedPeer;
using oxatest::ScriptedServer;

// The User-Agent value that the byte-for-byte request comparisons expect; if the module sends
// anything else, the GET, POST and absolute URL tests all fail.
const char kUserAgent[] = "oxaIncludeHTTP/3.2.1 (OXA 3.2; Linux)";
// One header and a short body, so that headers and content can be told apart in the page. There is
// no Content-Length: in HTTP/1.0 such a body runs until the connection closes.
const char kReply[] = "HTTP/1.0 200 OK\r\nX-Test: 1\r\n\r\n<p>fetched</p>";

// A server that answers each of count_i connections with the reply.
ScriptedServer::Script Answering(const std::string& reply_i)
{
    // The reply is captured by value because the returned script outlives this call, and callers
    // pass temporaries made from literals.
    return [reply_i](ScriptedPeer& peer_i, int) {
        peer_i.ReadHTTPRequest();
        peer_i.Send(reply_i);
    };
}

// The include chain a request carried; empty when it carried none.
std::string ChainOf(const std::string& request_i)
{
    // The leading line break ties the match to the start of a header line, so the same words
    // inside another header's value are not taken for the field.
    const std::string field = "\r\nX-OXA-Include-Chain: ";
    const std::string::size_type start = request_i.find(field);
    if (start == std::string::npos)
        return std::string();
    const std::string::size_type value = start + field.size();
    // The length is the distance from the value to the next line break. Without one, npos minus
    // value is still larger than what remains, and substr returns the rest.
    return request_i.substr(value, request_i.find("\r\n", value) - value);
}

class OXAIncludeHTTPTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a host
    // without the module.
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    // The page served with the scripted server as its virtual host.
    OXAModuleTestPage Run(ScriptedServer& server_i, const std::string& source_i,
                          const std::string& url_i = "/dir/page.oxa")
    {
        // The host must be set before the page runs, because relative URLs are resolved against it
        // and each scripted server has its own port. It stays set in myHost until something
        // replaces it.
        myHost.Request().host = Host(server_i);
        return myHost.RunPage(source_i, url_i);
    }

    static std::string Host(const ScriptedServer& server_i)
    {
        return "127.0.0.1:" + std::to_string(server_i.GetPort());
    }

    // GoogleTest builds a new fixture for each test, so host and headers never carry over between
    // tests. Within one test they do, from one run to the next.
    OXAModuleTestHost myHost;
};

// Only leading "../" steps are resolved, and they stop at the root: from /shop/cart/, "../../../x"
// gives "/x". A "./" or a later "../" goes out as written, so "x/../y" is requested as
// "/shop/cart/x/../y". A bare ".." leaves no trailing slash.
TEST_F(OXAIncludeHTTPTest, URLsAreResolvedAgainstThePageAndItsHost)
{
    const struct
    {
        const char* page;
        const char* url;
        const char* path; // the path requested
    } cases[] = {
        {"/shop/cart/list.oxa", "../news/today", "/shop/news/today"},
        {"/shop/cart/list.oxa", "../../../x", "/x"},
        {"/shop/cart/list.oxa", "./x", "/shop/cart/./x"},
        {"/shop/cart/list.oxa", "x/y?q=1", "/shop/cart/x/y?q=1"},
        {"/shop/cart/list.oxa", "x/../y", "/shop/cart/x/../y"},
        {"/shop/cart/list.oxa", "..", "/shop"},
        {"/page.oxa", "x", "/x"},
        {"/page.oxa", "../../x", "/x"},
        {"/a/page.oxa", "/index", "/index"},
        {"/a/b/c/page.oxa", "/", "/"},
        {"/a/b/c/page.oxa", "../../d/", "/a/d/"},
        // Only "http://" is a scheme: this one is a relative path.
        {"/a/page.oxa", "https://other.test/y", "/a/https://other.test/y"},
    };
    for (const auto& c : cases) {
        ScriptedServer server(1, Answering(kReply));
        // The brackets show that the tag is replaced by exactly the reply's body, with nothing
        // added on either side.
        const OXAModuleTestPage page = Run(server, std::string("[<oxaIncludeHTTP url=\"") + c.url + "\">]", c.page);
        EXPECT_EQ("[<p>fetched</p>]", page.body) << c.page << " " << c.url;
        const std::vector<std::string> received = server.Finish();
        ASSERT_EQ(1u, received.size()) << c.page << " " << c.url;
        // The cut keeps the two characters that end the Host line. If there were no Referer, npos
        // + 2 would wrap to 1 and leave a single character, so the comparison would still fail.
        EXPECT_EQ(std::string("GET ") + c.path + " HTTP/1.0\r\nHost: " + Host(server) + "\r\n",
                  received[0].substr(0, received[0].find("\r\nReferer:") + 2))
            << c.page << " " << c.url;
    }
}

TEST_F(OXAIncludeHTTPTest, AnAbsoluteURLInAnyLetterCaseGoesWhereItSays)
{
    ScriptedServer server(1, Answering(kReply));
    // The page's host differs from the server in the URL, which shows that the Host header follows
    // the URL while the Referer names the page.
    myHost.Request().host = "www.example.test:8080";
    const std::string url = "HTTP://127.0.0.1:" + std::to_string(server.GetPort()) + "/abs?x=1";
    // RunPage is called directly, since Run would replace the host set above with the server's
    // own.
    EXPECT_EQ("<p>fetched</p>", myHost.RunPage("<oxaIncludeHTTP url=\"" + url + "\">", "/dir/page.oxa").body);
    const std::vector<std::string> received = server.Finish();
    ASSERT_EQ(1u, received.size());
    // The chain is copied from the request itself, so this checks where the header stands but not
    // its value; PagesThatFetchOneAnotherStop checks the value.
    EXPECT_EQ("GET /abs?x=1 HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.GetPort()) +
                  "\r\nReferer: http://www.example.test:8080/dir/page.oxa\r\nUser-Agent: " + kUserAgent +
                  "\r\nX-OXA-Include-Chain: " + ChainOf(received[0]) + "\r\n\r\n",
              received[0]);
}

// An unknown method such as PUT falls back to GET and drops the post arguments. An empty username
// sends no credentials even with a password, while a username alone is encoded with its colon:
// "ada:" gives YWRhOg==.
TEST_F(OXAIncludeHTTPTest, AGetCarriesRefererAndUserAgentAndNoPostArguments)
{
    const struct
    {
        const char* tag;
        const char* authorization; // the header line, or empty
    } cases[] = {
        {"<oxaIncludeHTTP url=\"t\">", ""},
        {"<oxaIncludeHTTP url=\"t\" method=\"PUT\" postArgumentName=\"a\" postArgumentValue=\"1\">", ""},
        {"<oxaIncludeHTTP url=\"t\" username=\"\" password=\"pw\">", ""},
        {"<oxaIncludeHTTP url=\"t\" username=\"ada\" password=\"l:ove\">",
         "Authorization: Basic YWRhOmw6b3Zl\r\n"},
        {"<oxaIncludeHTTP url=\"t\" username=\"ada\">", "Authorization: Basic YWRhOg==\r\n"},
    };
    for (const auto& c : cases) {
        ScriptedServer server(1, Answering(kReply));
        EXPECT_EQ("<p>fetched</p>", Run(server, c.tag).body) << c.tag;
        const std::vector<std::string> received = server.Finish();
        ASSERT_EQ(1u, received.size()) << c.tag;
        // Each non-empty authorization entry brings its own line ending, so the empty ones leave
        // no blank line that would end the headers early.
        EXPECT_EQ("GET /dir/t HTTP/1.0\r\nHost: " + Host(server) + "\r\nReferer: http://" + Host(server) +
                      "/dir/page.oxa\r\nUser-Agent: " + kUserAgent + "\r\n" + c.authorization +
                      "X-OXA-Include-Chain: " + ChainOf(received[0]) + "\r\n\r\n",
                  received[0])
            << c.tag;
    }
}

// The name "lonely" has no value, so it is left out and the body is the 19 bytes of the two pairs
// before it. A value without a name gives an empty body with Content-Length 0, but an empty value
// still counts and sends "e=".
TEST_F(OXAIncludeHTTPTest, APostSendsThePairsUpToTheFirstOneMissingAPart)
{
    const struct
    {
        const char* tag;
        const char* body;
    } cases[] = {
        {"<oxaIncludeHTTP url=\"t\" method=\"post\" postArgumentName=\"a\" postArgumentValue=\"1\" "
         "postArgumentName=\"b c\" postArgumentValue=\"x&y=z\" postArgumentName=\"lonely\">",
         "a=1&b%20c=x%26y%3Dz"},
        {"<oxaIncludeHTTP url=\"t\" method=\"POST\" postArgumentValue=\"1\">", ""},
        {"<oxaIncludeHTTP url=\"t\" method=\"Post\" postArgumentName=\"e\" postArgumentValue=\"\">", "e="},
    };
    for (const auto& c : cases) {
        ScriptedServer server(1, Answering(kReply));
        EXPECT_EQ("<p>fetched</p>", Run(server, c.tag).body) << c.tag;
        const std::vector<std::string> received = server.Finish();
        ASSERT_EQ(1u, received.size()) << c.tag;
        const std::string body = c.body;
        EXPECT_EQ("POST /dir/t HTTP/1.0\r\nHost: " + Host(server) + "\r\nReferer: http://" + Host(server) +
                      "/dir/page.oxa\r\nUser-Agent: " + kUserAgent + "\r\nX-OXA-Include-Chain: " +
                      ChainOf(received[0]) + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body,
                  received[0])
            << c.tag;
    }
}

// The mode is matched in any letter case, and an unknown one acts as "content". Headers alone end
// without their last line break; with the content, the blank line between them is kept.
TEST_F(OXAIncludeHTTPTest, TheDataModesChooseHeadersBodyOrBoth)
{
    const struct
    {
        const char* data;
        const char* shown;
    } cases[] = {
        {"", "<p>fetched</p>"},
        {"content", "<p>fetched</p>"},
        {"HEADERS", "HTTP/1.0 200 OK\r\nX-Test: 1"},
        {"headersandcontent", "HTTP/1.0 200 OK\r\nX-Test: 1\r\n\r\n<p>fetched</p>"},
        {"everything", "<p>fetched</p>"},
    };
    for (const auto& c : cases) {
        ScriptedServer server(1, Answering(kReply));
        // An empty entry leaves the attribute out altogether, so the first case tests the default
        // and not data="".
        const std::string data = *c.data ? std::string(" data=\"") + c.data + "\"" : std::string();
        EXPECT_EQ(std::string("[") + c.shown + "]", Run(server, "[<oxaIncludeHTTP url=\"t\"" + data + ">]").body)
            << c.data;
    }
}

TEST_F(OXAIncludeHTTPTest, FetchedEngineTagsAreShownAsText)
{
    ScriptedServer server(1, Answering("HTTP/1.0 200 OK\r\nX-Tag: <oxaGet>\r\n\r\n"
                                       "<oxaGet name=\"x\"></OXAGET>{oxaGet name=\"x\"}<b>kept</b>"));
    // Only the character that opens an engine tag is replaced, "<" or "{", in any letter case of
    // the name and for closing tags too. Other markup passes unchanged.
    EXPECT_EQ("&lt;oxaGet name=\"x\">&lt;/OXAGET>&#123;oxaGet name=\"x\"}<b>kept</b>",
              Run(server, "<oxaIncludeHTTP url=\"t\">").body);
    // The headers are treated like the content, so a tag in a header value cannot reach the page
    // either.
    ScriptedServer headers(1, Answering("HTTP/1.0 200 OK\r\nX-Tag: <oxaGet>\r\n\r\nbody"));
    EXPECT_EQ("HTTP/1.0 200 OK\r\nX-Tag: &lt;oxaGet>",
              Run(headers, "<oxaIncludeHTTP url=\"t\" data=\"headers\">").body);
}

// The URL is compared after it is resolved, without its query and regardless of letter case, so
// all of these spellings name /dir/page.oxa.
TEST_F(OXAIncludeHTTPTest, AURLNamingThePageItselfIsRefusedWithoutARequest)
{
    const char* const urls[] = {"page.oxa", "page.oxa?again=1", "/DIR/Page.OXA", "../dir/page.oxa",
                                "http://HOST/dir/page.oxa?x"};
    for (const char* url : urls) {
        ScriptedServer server(1, Answering(kReply));
        std::string tag = std::string("<oxaIncludeHTTP url=\"") + url + "\">after";
        // HOST stands in for the server's address, because the port is known only once the server
        // exists.
        const std::string::size_type host = tag.find("HOST");
        if (host != std::string::npos)
            tag.replace(host, 4, Host(server));
        const OXAModuleTestPage page = Run(server, tag);
        EXPECT_NE(std::string::npos, page.body.find("The specified URL cannot refer to the current page.")) << url;
        EXPECT_NE(std::string::npos, page.body.find("Change the URL parameter to refer to a different page.")) << url;
        // The text after the tag must be missing: the error ends the page there.
        EXPECT_EQ(std::string::npos, page.body.find("after")) << url;
        EXPECT_TRUE(server.Finish().empty()) << url;
    }
    // Another page of the same folder is fetched.
    ScriptedServer server(1, Answering(kReply));
    EXPECT_EQ("<p>fetched</p>", Run(server, "<oxaIncludeHTTP url=\"page2.oxa\">").body);
}

// Each request names the pages fetching it; a page asked for by a chain
// that holds it already (A fetching B fetching A, under any URL), or by as
// many pages as includes nest, fetches nothing.
TEST_F(OXAIncludeHTTPTest, PagesThatFetchOneAnotherStop)
{
    // This page was asked for without a chain, so the request carries the page's own mark alone:
    // 16 hexadecimal digits.
    ScriptedServer first(1, Answering(kReply));
    EXPECT_EQ("<p>fetched</p>", Run(first, "<oxaIncludeHTTP url=\"b.oxa\">").body);
    const std::string mark = ChainOf(first.Finish().at(0));
    ASSERT_EQ(16u, mark.size());
    EXPECT_EQ(std::string::npos, mark.find_first_not_of("0123456789abcdef")) << mark;

    // Another page's mark differs; the chain it was asked with goes on.
    ScriptedServer other(1, Answering(kReply));
    myHost.Request().AddHeader("X-OXA-Include-Chain", "0123456789abcdef");
    EXPECT_EQ("<p>fetched</p>", Run(other, "<oxaIncludeHTTP url=\"b.oxa\">", "/dir/other.oxa").body);
    const std::string forwarded = ChainOf(other.Finish().at(0));
    EXPECT_EQ(0u, forwarded.find("0123456789abcdef,")) << forwarded;
    // The forwarded chain starts with 16 digits and a comma, so the page's own mark begins at
    // position 17.
    EXPECT_NE(mark, forwarded.substr(17));

    // Fifteen different marks of 16 characters, ending in "a" to "o". One more reaches the limit,
    // so the "sixteen" case is refused for its length and not for a repeated mark.
    std::string fifteen;
    for (int n = 0; n < 15; ++n)
        fifteen += (n > 0 ? "," : "") + std::string(15, 'a') + static_cast<char>('a' + n);
    const std::string sixteen = fifteen + "," + std::string(16, 'b');
    const struct
    {
        std::string chain;
        bool fetches;
    } cases[] = {
        {"0123456789abcdef, " + mark, false},
        {mark, false},
        {fifteen, true},
        {sixteen, false},
    };
    for (const auto& c : cases) {
        // Headers added earlier stay in the request, so without this each case would also carry
        // the chains of those before it.
        myHost.Request().headers.clear();
        myHost.Request().AddHeader("X-OXA-Include-Chain", c.chain);
        ScriptedServer server(1, Answering(kReply));
        const std::string body = Run(server, "<oxaIncludeHTTP url=\"b.oxa\">after").body;
        // Both sides are truth values, so one line checks both outcomes: a fetching case must give
        // exactly this body, a refused one must not.
        EXPECT_EQ(c.fetches, body == "<p>fetched</p>after") << c.chain << "\n" << body;
        EXPECT_EQ(c.fetches, !server.Finish().empty()) << c.chain;
        if (!c.fetches) {
            EXPECT_NE(std::string::npos, body.find("The page is already being fetched by the pages that include it"))
                << body;
        }
    }
}

// No server is needed, as the tag fails before there is anything to fetch. The message reaches the
// page with its angle brackets and quotes escaped, and the text after the tag is not served.
TEST_F(OXAIncludeHTTPTest, AMissingURLIsReported)
{
    const std::string body = myHost.RunPage("<oxaIncludeHTTP>after").body;
    EXPECT_NE(std::string::npos,
              body.find("An &lt;oxaIncludeHTTP&gt; tag was found but it is missing its &quot;url&quot; parameter."))
        << body;
    EXPECT_EQ(std::string::npos, body.find("after"));
}

TEST_F(OXAIncludeHTTPTest, AFailedExchangeGivesWhatCameAndNoError)
{
    // Nobody listening.
    myHost.Request().host = "127.0.0.1:" + std::to_string(oxatest::GetClosedPort());
    // The empty brackets show that a refused connection puts neither text nor an error in the
    // page, and that the rest of the page is still served.
    EXPECT_EQ("[]", myHost.RunPage("[<oxaIncludeHTTP url=\"t\">]", "/dir/page.oxa").body);

    // A peer that closes without a word.
    ScriptedServer closing(1, [](ScriptedPeer& peer_i, int) { peer_i.ReadHTTPRequest(); });
    EXPECT_EQ("[]", Run(closing, "[<oxaIncludeHTTP url=\"t\">]").body);

    // An error page is included like any other.
    ScriptedServer missing(1, Answering("HTTP/1.0 404 Not Found\r\n\r\nno such page"));
    EXPECT_EQ("[no such page]", Run(missing, "[<oxaIncludeHTTP url=\"t\">]").body);
}

TEST_F(OXAIncludeHTTPTest, RedirectionsAreFollowed)
{
    // The script runs once per connection: index 0 gets the redirection, index 1 the page.
    // Location holds only a path, so the second request must come back to this same server.
    ScriptedServer server(2, [](ScriptedPeer& peer_i, int index_i) {
        peer_i.ReadHTTPRequest();
        peer_i.Send(index_i == 0 ? "HTTP/1.0 302 Found\r\nLocation: /moved\r\n\r\n" : kReply);
    });
    EXPECT_EQ("<p>fetched</p>", Run(server, "<oxaIncludeHTTP url=\"t\">").body);
    const std::vector<std::string> received = server.Finish();
    ASSERT_EQ(2u, received.size());
    // A find result of 0 means that the second request starts with this line; the body check above
    // shows that nothing of the 302 reply reaches the page.
    EXPECT_EQ(0u, received[1].find("GET /moved HTTP/1.0\r\n")) << received[1];
}

} // namespace
