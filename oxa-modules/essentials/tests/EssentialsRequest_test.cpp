// oxaRequest, oxaSetResponseHeader, oxaRedirect and oxaAuthenticate
// through the real host; the calls they make, against the fake host.
#include "EssentialsModule.h"
#include "OXAFakeModuleHost.h"
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

// Checks four tags at two levels. The fixture's tests set up a request, run a page with the
// installed module and read the body, status and headers that come back. The plain tests call a
// handler directly on a fake host, which answers from scripted parameters and records each call,
// so that exact arguments and the absence of a call can be checked. Request data stays set from
// one page to the next, so a test that needs a clean request calls ResetRequest first. Output is
// often preloaded with "before" to show whether a handler replaced it or left it alone.
class EssentialsRequestTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no page is run without the
    // module.
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    OXAModuleTestHost myHost;
};

// Each data word is asked for on a page of its own, with all the request data set at once, so a
// word that read the wrong source would show another source's value. "PASSWORD" in capitals shows
// that letter case does not matter.
TEST_F(EssentialsRequestTest, DataWords)
{
    myHost.Request().SetCredentials("ada", "secret");
    myHost.Request().AddHeader("Referer", "http://from.test/page").AddHeader("User-Agent", "Agent/1.0");
    myHost.Request().query = "a=1&b=2";
    myHost.Request().clientAddress = "192.0.2.77";
    const struct
    {
        const char* data;
        const char* value;
    } cases[] = {
        {"username", "ada"},
        {"PASSWORD", "secret"},
        {"clientAddress", ""}, // the host name of the client: not looked up
        {"serverAddress", "www.example.test"},
        {"scriptName", "/folder/page.oxa"},
        {"referrer", "http://from.test/page"},
        {"userAgent", "Agent/1.0"},
        {"method", "GET"},
        {"clientIP", "192.0.2.77"},
        {"queryString", "a=1&b=2"},
        {"virtualHost", "www.example.test"},
    };
    // The brackets make an empty value visible: clientAddress must give exactly "[]", which also
    // rules out an error text in its place.
    for (const auto& c : cases)
        EXPECT_EQ(std::string("[") + c.value + "]",
                  myHost.RunPage(std::string("[<oxaRequest data=\"") + c.data + "\">]", "/folder/page.oxa").body)
            << c.data;
    // Drops the credentials and headers set above. A word whose source is absent then writes
    // nothing and the page goes on, unlike an unknown word, which is an error.
    myHost.ResetRequest();
    EXPECT_EQ("[]", myHost.RunPage("[<oxaRequest data=\"referrer\">]").body) << "no Referer";
    EXPECT_EQ("[]", myHost.RunPage("[<oxaRequest data=\"username\">]").body) << "no credentials";
}

TEST_F(EssentialsRequestTest, ThePageIDInDecimalInAnyLetterCase)
{
    const std::string body = myHost.RunPage("<oxaRequest data=\"pageID\">|<oxaRequest data=\"PAGEID\">").body;
    const std::size_t bar = body.find('|');
    ASSERT_NE(std::string::npos, bar) << body;
    const std::string first = body.substr(0, bar);
    EXPECT_EQ(first, body.substr(bar + 1));
    // An empty string would pass the digit check below, because find_first_not_of finds nothing in
    // it, so emptiness is ruled out first.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(std::string::npos, first.find_first_not_of("0123456789")) << first;
    // No leading zero: the number is written without padding.
    EXPECT_NE('0', first[0]);
    // The process identifier in the upper 16 bits.
    EXPECT_EQ(static_cast<unsigned long>(getpid() & 0xFFFF), std::stoul(first) >> 16);
}

TEST_F(EssentialsRequestTest, AnUnknownDataWordOrNoneIsAnError)
{
    const struct
    {
        const char* page;
        // Both texts must be in the body: what went wrong, and the advice that goes with it. Tag
        // names in them are written with entities, so they show as text.
        const char* texts[2];
    } cases[] = {
        {"<oxaRequest data=\"cookie\">after", {"The data request is invalid.", "Please specify a valid data request."}},
        {"<oxaRequest>after",
         {"An &lt;oxaRequest&gt; tag was found but it is missing its &quot;data&quot; parameter.",
          "Check the &lt;oxaRequest&gt; tag"}},
    };
    for (const auto& c : cases) {
        const std::string body = myHost.RunPage(c.page).body;
        for (const char* text : c.texts)
            EXPECT_NE(std::string::npos, body.find(text)) << c.page << "\n" << body;
        // An error ends the page, so the text behind the tag must not be written.
        EXPECT_EQ(std::string::npos, body.find("after")) << c.page;
    }
}

// Values that look like tags come back with the opening character as an entity: "<" as &lt; and
// "{" as &#123;, while ">" and quotes stay as they are. The cases cover odd letter case, a closing
// tag and a control byte within the tag name.
TEST_F(EssentialsRequestTest, RequestDataNeverRunsAsTags)
{
    myHost.Request().SetCredentials("<OxAStop>", "{oxaGet name=x}");
    // The hex escape \x01 ends before "R", which is no hex digit, so the name holds that one byte
    // between "oxa" and "Redirect".
    myHost.Request().AddHeader("Referer", "</oXaIf>").AddHeader("User-Agent", "<oxa\x01Redirect url=\"/x\">");
    myHost.Request().query = "<oxaStop>";
    myHost.Request().host = "<OXASTOP>.test";
    const struct
    {
        const char* data;
        const char* value;
    } cases[] = {
        {"username", "&lt;OxAStop>"},
        {"password", "&#123;oxaGet name=x}"},
        {"referrer", "&lt;/oXaIf>"},
        {"userAgent", "&lt;oxa\x01Redirect url=\"/x\">"},
        {"queryString", "&lt;oxaStop>"},
        {"virtualHost", "&lt;OXASTOP>.test"},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = myHost.RunPage(std::string("[<oxaRequest data=\"") + c.data + "\">]");
        // The closing bracket is part of the check: a stop tag that ran would cut the page off
        // before it.
        EXPECT_EQ(std::string("[") + c.value + "]", page.body) << c.data;
        // A redirect that ran would have changed the status.
        EXPECT_EQ(200, page.status) << c.data;
    }
}

TEST_F(EssentialsRequestTest, ResponseHeaders)
{
    // The tags write nothing where they stand, so only "[body]" is left of the page. X-Made shows
    // that tags inside the body run first and that their result becomes the value: "GET" and then
    // "!".
    const OXAModuleTestPage page = myHost.RunPage(
        "<oxaSetResponseHeader name=\"X-One\"> a b </oxaSetResponseHeader>"
        "<oxaSetResponseHeader name=\"X-Twice\">1</oxaSetResponseHeader>"
        "<oxaSetResponseHeader name=\"X-Twice\">2</oxaSetResponseHeader>"
        "<oxaSetResponseHeader name=\"X-Empty\"></oxaSetResponseHeader>"
        "<oxaSetResponseHeader name=\"X-Made\"><oxaRequest data=\"method\">!</oxaSetResponseHeader>"
        "<oxaSetResponseHeader name=\"content-type\">text/plain</oxaSetResponseHeader>[body]");
    EXPECT_EQ("[body]", page.body);
    // The host writes the value trimmed, and no header without a value.
    EXPECT_NE(std::string::npos, page.header.find("\r\nX-One: a b\r\n")) << page.header;
    // A repeated name gives two lines in the order of the tags; the second does not replace the
    // first. The line breaks in the search string pin both ends of each value, so a stray space
    // would fail.
    EXPECT_NE(std::string::npos, page.header.find("\r\nX-Twice: 1\r\nX-Twice: 2\r\n")) << page.header;
    EXPECT_EQ("GET!", page.Header("X-Made"));
    EXPECT_EQ("text/plain", page.Header("Content-Type"));

    const std::string missing = myHost.RunPage("<oxaSetResponseHeader>v</oxaSetResponseHeader>after").body;
    EXPECT_NE(std::string::npos,
              missing.find("An &lt;oxaSetResponseHeader&gt; tag was found but it is missing its &quot;name&quot;"))
        << missing;
}

// Trimming is left to the host: the handler passes on the spaces and line break of the body
// untouched.
TEST(EssentialsResponseHeaderTest, TheBodyGoesToTheHostAsItIs)
{
    // The empty body matters too: the handler still makes the call, and the host decides what to
    // do with it.
    const char* bodies[] = {" a b \r\n", ""};
    for (const char* body : bodies) {
        OXAFakeModuleHost host;
        host.handler = [&](const OXAFakeHostCall& call, void* data1, OXAUInt32* size1, void* data2,
                           OXAUInt32* size2, OXAUInt32*) -> OXAAPI_Status {
            // The parameter is answered through the second buffer and the tag body through the
            // first. The comparison is exact, so the handler has to ask for "name" in lower case.
            if (call.selector == kOXAServerGetTagParameter)
                return call.text1 == "name" ? OXAFakeHostAnswer(data2, size2, "X-Test") : kOXAStatusNotFound;
            if (call.selector == kOXAServerGetTagBody)
                return OXAFakeHostAnswer(data1, size1, body);
            // Other calls succeed without data, among them the header call, which is looked up in
            // the record afterwards.
            return kOXAStatusSuccess;
        };
        OXAString output("before");
        EXPECT_EQ(kOXAStatusSuccess, ProcessSetResponseHeader(host.Info(), output));
        // The handler must clear what was in the output, or "before" would end up in the page.
        EXPECT_EQ("", std::string(output.GetCStringAccess()));
        const auto headers = host.CallsOf(kOXAServerSetHTTPResponseHeader);
        // Fatal, because the lines below index the first element.
        ASSERT_EQ(1u, headers.size());
        EXPECT_EQ("X-Test", headers[0].text1);
        EXPECT_EQ(body, headers[0].text2);
    }
}

TEST_F(EssentialsRequestTest, ARedirectStopsThePage)
{
    const OXAModuleTestPage page =
        myHost.RunPage("before<oxaRedirect url=\"/next.oxa?a=1\">[<oxaRequest data=\"method\">]");
    EXPECT_EQ(302, page.status);
    EXPECT_EQ("/next.oxa?a=1", page.Header("Location"));
    // The tag after the redirect would have written "GET", so its absence shows that the rest of
    // the page did not run.
    EXPECT_EQ(std::string::npos, page.body.find("GET")) << page.body;

    const std::string missing = myHost.RunPage("<oxaRedirect>after").body;
    EXPECT_NE(std::string::npos,
              missing.find("An &lt;oxaRedirect&gt; tag was found but it is missing its &quot;url&quot; parameter."));
}

// Apache answers 500 to a control byte in Location: such a URL is refused,
// from the tag's own url or the request, and nothing is set.
TEST(EssentialsRedirectTest, AURLWithAControlByteIsRefused)
{
    // The values take in both ends of the range: 0x1F is the last control byte below the space,
    // and 0x7F stands alone above the printable ones. The CR LF case would otherwise begin a
    // header line of its own.
    for (const char* url : {"/a\tb", "/a\x02", "/a\r\nSet-Cookie: x=1", "/a\x7F", "\x1F"}) {
        OXAFakeModuleHost host;
        OXAString output("before");
        EXPECT_EQ(kOXAStatusInvalidParameterValue, EssentialsRedirect(host.Info(), url, output)) << url;
        // A refusal leaves the output as it was; only a successful redirect replaces it.
        EXPECT_EQ("before", std::string(output.GetCStringAccess())) << url;
        EXPECT_TRUE(host.CallsOf(kOXAServerSetHTTPResponseStatus).empty()) << url;
        EXPECT_TRUE(host.CallsOf(kOXAServerSetHTTPResponseURI).empty()) << url;
    }
    OXAFakeModuleHost host;
    OXAString output;
    // Only raw control bytes count. UTF-8 bytes above 0x7F, a space and an encoded line feed (%0A)
    // are accepted.
    EXPECT_EQ(kOXAStatusSuccess, EssentialsRedirect(host.Info(), "/caf\xC3\xA9 x?a=%0A", output));
    EXPECT_EQ(1u, host.CallsOf(kOXAServerSetHTTPResponseURI).size());
}

TEST(EssentialsRedirectTest, AlwaysThreeOhTwoWithoutAReason)
{
    OXAFakeModuleHost host;
    host.tagParameters["url"] = "http://example.test/x";
    OXAString output("before");
    EXPECT_EQ(kOXAStatusSuccess, ProcessRedirect(host.Info(), output));
    // The stop tag replaces the whole output, so nothing of "before" is left.
    EXPECT_EQ("<oxaStop>", std::string(output.GetCStringAccess()));
    const auto status = host.CallsOf(kOXAServerSetHTTPResponseStatus);
    ASSERT_EQ(1u, status.size());
    EXPECT_EQ("302", status[0].text1);
    // The reason goes to the host as an empty text, unlike the 401 of oxaAuthenticate, which
    // brings its own.
    EXPECT_EQ("", status[0].text2);
    const auto uri = host.CallsOf(kOXAServerSetHTTPResponseURI);
    ASSERT_EQ(1u, uri.size());
    EXPECT_EQ("http://example.test/x", uri[0].text1);
}

// Both name and password must match exactly, including case and length. Missing credentials count
// as an empty pair, so an expected empty pair lets them through but turns away a request that does
// send some.
TEST_F(EssentialsRequestTest, Authentication)
{
    const struct
    {
        const char* name;
        const char* tag;
        const char* user; // null: no credentials
        const char* password;
        int status;
    } cases[] = {
        {"no credentials", "<oxaAuthenticate username=\"ada\" password=\"pw\">", nullptr, nullptr, 401},
        {"the right pair", "<oxaAuthenticate username=\"ada\" password=\"pw\">", "ada", "pw", 200},
        {"user in another case", "<oxaAuthenticate username=\"ada\" password=\"pw\">", "Ada", "pw", 401},
        {"password in another case", "<oxaAuthenticate username=\"ada\" password=\"pw\">", "ada", "PW", 401},
        {"a longer password", "<oxaAuthenticate username=\"ada\" password=\"pw\">", "ada", "pw2", 401},
        {"both expected empty", "<oxaAuthenticate username=\"\" password=\"\">", nullptr, nullptr, 200},
        {"both empty, but credentials sent", "<oxaAuthenticate username=\"\" password=\"\">", "ada", "pw", 401},
    };
    for (const auto& c : cases) {
        // Without this, credentials from the case before would still be sent in the cases that
        // have a null user.
        myHost.ResetRequest();
        if (c.user)
            myHost.Request().SetCredentials(c.user, c.password);
        const OXAModuleTestPage page = myHost.RunPage(std::string("[") + c.tag + "]after", "/members/page.oxa");
        EXPECT_EQ(c.status, page.status) << c.name;
        // Checked ahead of the branch because the header goes out with a 200 as well as with a
        // 401. The realm is the path of the page.
        EXPECT_EQ("Basic realm=\"/members/page.oxa\"", page.Header("WWW-Authenticate")) << c.name;
        if (c.status == 200)
            EXPECT_EQ("[]after", page.body) << c.name;
        else
            EXPECT_EQ(std::string::npos, page.body.find("after")) << c.name;
    }
    myHost.ResetRequest();
    const OXAModuleTestPage missing = myHost.RunPage("<oxaAuthenticate username=\"ada\">after");
    EXPECT_NE(std::string::npos, missing.body.find("missing its &quot;password&quot; parameter.")) << missing.body;
    // The missing parameter is reported before any header is set, so no challenge is sent.
    EXPECT_EQ("", missing.Header("WWW-Authenticate"));
}

TEST(EssentialsAuthenticateTest, TheRealmIsOneQuotedString)
{
    OXAFakeModuleHost host;
    host.tagParameters["username"] = "u";
    host.tagParameters["password"] = "p";
    host.cgi["SCRIPT_NAME"] = "/a\"b\\c.oxa";
    host.cgi["REMOTE_USER"] = "u";
    // The handler takes the password sent with the request from this variable, and the user from
    // REMOTE_USER. Changing this one value below is enough to turn success into refusal.
    host.cgi["AUTH_TYPE"] = "p";
    OXAString output;
    EXPECT_EQ(kOXAStatusSuccess, ProcessAuthenticate(host.Info(), output));
    const auto headers = host.CallsOf(kOXAServerSetHTTPResponseHeader);
    ASSERT_EQ(1u, headers.size());
    EXPECT_EQ("WWW-Authenticate", headers[0].text1);
    EXPECT_EQ("Basic realm=\"/a\\\"b\\\\c.oxa\"", headers[0].text2);
    // A match leaves the status alone; only the header has been sent.
    EXPECT_TRUE(host.CallsOf(kOXAServerSetHTTPResponseStatus).empty());

    // The same fake host is used again and its record goes on growing. One status call is still
    // the right count, as the first run made none.
    host.cgi["AUTH_TYPE"] = "P";
    EXPECT_EQ(kOXAStatusNotAuthorized, ProcessAuthenticate(host.Info(), output));
    const auto status = host.CallsOf(kOXAServerSetHTTPResponseStatus);
    ASSERT_EQ(1u, status.size());
    EXPECT_EQ("401", status[0].text1);
    EXPECT_EQ("Sorry, but you are not authorized to access this information.", status[0].text2);
    EXPECT_EQ("", host.errorText) << "no words of its own";
}

} // namespace
