// A module's administration pages: the login through the host's services and
// the refusal of changes posted from another site, against the fake host.
#include "OXAModuleAdministration.h"

#include "OXAFakeModuleHost.h"

#include <gtest/gtest.h>

namespace {

// Runs the administration helpers against a fake host and compares what they return with what the
// host was asked to do. A case fills the fake's fields (CGI variables, posted arguments, the login
// verdict), calls a helper through host.Info(), then reads the recorded calls, the log or the
// error text. Each case builds a new host, so counts such as "exactly one login" cover that case
// alone. The button tests work in both directions, as a name built from a code must read back as
// the same code.
TEST(OXAModuleAdministration, TheLoginSendsTheRequestsCredentialsToTheHost)
{
    for (const bool valid : {true, false}) {
        for (const OXAModuleAdministrator administrator :
             {kOXAModuleServerAdministrator, kOXAModuleDomainAdministrator}) {
            OXAFakeModuleHost host;
            host.cgi["REMOTE_USER"] = "boss";
            host.cgi["AUTH_TYPE"] = "pw";
            host.validLogin = valid;
            EXPECT_EQ(valid, OXAModuleAdministratorLoginPasses(host.Info(), administrator));
            // Each kind of administrator has its own host function, so the credentials must turn
            // up under the selector that matches the kind asked for.
            const OXAAPI_ServerFunction selector = administrator == kOXAModuleServerAdministrator
                                                       ? kOXAServerValidateServerLogin
                                                       : kOXAServerValidateDomainLogin;
            const std::vector<OXAFakeHostCall> logins = host.CallsOf(selector);
            // ASSERT and not EXPECT, because the next lines index logins[0], which must exist.
            ASSERT_EQ(1u, logins.size());
            EXPECT_EQ("boss", logins[0].text1);
            EXPECT_EQ("pw", logins[0].text2);
        }
    }
    // Outside a tag or an action the host refuses: no login.
    OXAFakeModuleHost host(kOXAMessageGetPreferences);
    // With the verdict set to valid, the refusal below can only come from the message this host
    // was built with.
    host.validLogin = true;
    EXPECT_FALSE(OXAModuleAdministratorLoginPasses(host.Info(), kOXAModuleServerAdministrator));
}

TEST(OXAModuleAdministration, ChangesFromAnotherSiteAreRefusedAndLogged)
{
    struct Case
    {
        const char* origin;
        const char* referer;
        // Drives two expectations: the helper's result and whether a line is logged.
        bool refused;
    };
    // The Origin decides when there is one, and the Referer is looked at only when the Origin is
    // empty. The last case shows the order: its Referer matches the virtual host, but the Origin
    // "null" does not, so the change is refused.
    const Case cases[] = {
        {"", "", false},
        {"http://www.example.test", "", false},
        {"", "http://www.example.test/admin.oxa", false},
        {"http://evil.example", "", true},
        {"", "http://evil.example/form.html", true},
        {"null", "http://www.example.test/admin.oxa", true},
    };
    for (const Case& c : cases) {
        OXAFakeModuleHost host;
        host.virtualHost = "www.example.test";
        host.cgi["HTTP_ORIGIN"] = c.origin;
        host.cgi["HTTP_REFERER"] = c.referer;
        host.cgi["REMOTE_ADDR"] = "192.0.2.7";
        EXPECT_EQ(c.refused, OXAModuleRefusesChangeFromAnotherSite(host.Info())) << c.origin << " " << c.referer;
        // A refusal logs exactly one line, ending in the client's address from REMOTE_ADDR; an
        // accepted change must leave the log empty.
        const std::vector<std::string> expected =
            c.refused ? std::vector<std::string>{"MLgW Refused a change posted from another site.  (Client IP: "
                                                 "192.0.2.7)"}
                      : std::vector<std::string>{};
        EXPECT_EQ(expected, host.log) << c.origin << " " << c.referer;
    }
}

TEST(OXAModuleAdministration, TheButtonNameCarriesTheAction)
{
    constexpr OXAUInt32 kDefault = OXA_FCC("ABBA");
    const char kPrefix[] = "1oxaEmailClientAction=";
    struct Case
    {
        // Name and value pairs in the order posted. The order matters, as the last matching button
        // decides.
        std::vector<std::pair<std::string, std::string>> posted;
        OXAUInt32 action;
    };
    // The code is the four characters read as one big-endian number and written in base 36. "High"
    // is 0x48696768, or 1214867304, which is K3ATM0: 20*36^5 + 3*36^4 + 10*36^3 + 29*36^2 + 22*36
    // + 0. In "K3ATM0.x" reading stops at the point, so the result is the same.
    const Case cases[] = {
        {{}, kDefault},
        {{{"Username_oxaEmailClient", "ada"}}, kDefault},
        {{{"1oxaEmailClientAction=IFLPWI", "Edit Users"}}, OXA_FCC("Bomb")},
        // Base 36 reads letters of either case and stops at another byte.
        {{{"1oxaEmailClientAction=jtjome", "Edit Options"}}, OXA_FCC("Golf")},
        {{{"1oxaEmailClientAction=K3ATM0.x", "Save"}}, OXA_FCC("High")},
        // Only the text between the first and the second "=" counts.
        {{{"1oxaEmailClientAction=IZTAAT=J96ESR", "Update"}}, OXA_FCC("Dude")},
        // The last button wins, an empty code included.
        {{{"1oxaEmailClientAction=IFLPWI", "No"}, {"1oxaEmailClientAction=J96ESR", "Yes"}}, OXA_FCC("Eeek")},
        {{{"1oxaEmailClientAction=J96ESR", "Yes"}, {"1oxaEmailClientAction=", ""}}, kDefault},
        // The prefix's letter case is significant.
        {{{"1OXAEmailClientAction=J96ESR", "Yes"}}, kDefault},
        {{{"oxaEmailClientAction=J96ESR", "Yes"}}, kDefault},
    };
    for (const Case& c : cases) {
        OXAFakeModuleHost host;
        host.postArguments = c.posted;
        const OXAUInt32 action = OXAModuleGetAdministrationAction(host.Info(), kPrefix, kDefault);
        // The empty case needs its own label, since back() on an empty vector is undefined.
        EXPECT_EQ(OXAFakeHostCode(c.action), OXAFakeHostCode(action))
            << (c.posted.empty() ? std::string("(none)") : c.posted.back().first);
    }
}

TEST(OXAModuleAdministration, ButtonNamesReadBackAsTheirCodes)
{
    const struct
    {
        OXAUInt32 code;
        const char* text;
    } cases[] = {{OXA_FCC("ABBA"), "I3UOG1"}, {OXA_FCC("Bomb"), "IFLPWI"}, {OXA_FCC("Chap"), "IPBEY8"},
                 {OXA_FCC("Dude"), "IZTAAT"}, {OXA_FCC("Fume"), "JJSIUD"}, {OXA_FCC("Eeek"), "J96ESR"},
                 {OXA_FCC("Golf"), "JTJOME"}, {OXA_FCC("High"), "K3ATM0"}};
    for (const auto& c : cases) {
        const OXAUInt32 code = c.code;
        // Letters come out in capitals here, though reading accepts either case.
        const OXAString name = OXAModuleAdministrationButtonName("1oxaEmailClientAction=", code);
        EXPECT_EQ(std::string("1oxaEmailClientAction=") + c.text, name.GetCStringAccess());
        OXAFakeModuleHost host;
        // The action travels in the name alone, so the posted value can be any label.
        host.postArguments = {{name.GetCStringAccess(), "label"}};
        // The default is 0, which is none of the codes above, so a name that failed to read back
        // could not pass by accident.
        EXPECT_EQ(OXAFakeHostCode(code),
                  OXAFakeHostCode(OXAModuleGetAdministrationAction(host.Info(), "1oxaEmailClientAction=", 0)));
    }
}

} // namespace

namespace {

TEST(OXAModuleAdministration, TheRealmStaysOneQuotedString)
{
    const struct
    {
        // A std::string and not a C string, because one case holds a NUL in the middle and needs
        // its explicit length of 8.
        std::string script;
        const char* challenge;
    } cases[] = {
        {"/admin.oxa", "Basic realm=\"/admin.oxa\""},
        {"/a\"b\\c.oxa", "Basic realm=\"/a\\\"b\\\\c.oxa\""},
        {"/a\r\nSet-Cookie: x=1.oxa", "Basic realm=\"/aSet-Cookie: x=1.oxa\""},
        {std::string("/a\0b.oxa", 8), "Basic realm=\"/ab.oxa\""},
        {"", "Basic realm=\"\""},
    };
    for (const auto& c : cases) {
        OXAFakeModuleHost host;
        host.cgi["SCRIPT_NAME"] = c.script;
        const OXAString challenge = OXAModuleBasicChallenge(host.Info());
        // Compared over its full length, so a NUL left in the challenge would show as a difference
        // instead of cutting the text short.
        EXPECT_EQ(c.challenge, std::string(challenge.GetCStringAccess(), challenge.GetLength())) << c.challenge;
    }
}

TEST(OXAModuleAdministration, TheGateAsksInATagThroughTheResponseAndInAnActionInItsHeaderBlock)
{
    for (const bool valid : {false, true}) {
        OXAFakeModuleHost tag(kOXAMessageProcessTag);
        tag.cgi["SCRIPT_NAME"] = "/admin.oxa";
        tag.validLogin = valid;
        // Filled beforehand to show that in a tag the gate leaves the output alone, whether it
        // lets the request in or not.
        OXAString output("kept");
        EXPECT_EQ(OXAFakeHostCode(valid ? kOXAStatusSuccess : kOXAStatusNotAuthorized),
                  OXAFakeHostCode(OXAModuleRequireAdministrator(tag.Info(), output)));
        EXPECT_EQ("kept", std::string(output.GetCStringAccess()));
        const auto headers = tag.CallsOf(kOXAServerSetHTTPResponseHeader);
        const auto statuses = tag.CallsOf(kOXAServerSetHTTPResponseStatus);
        if (valid) {
            EXPECT_TRUE(headers.empty());
            EXPECT_TRUE(statuses.empty());
            // The domain's administrator is asked first and lets in alone.
            EXPECT_EQ(1u, tag.CallsOf(kOXAServerValidateDomainLogin).size());
            EXPECT_TRUE(tag.CallsOf(kOXAServerValidateServerLogin).empty());
        } else {
            ASSERT_EQ(1u, headers.size());
            EXPECT_EQ("WWW-Authenticate", headers[0].text1);
            EXPECT_EQ("Basic realm=\"/admin.oxa\"", headers[0].text2);
            ASSERT_EQ(1u, statuses.size());
            EXPECT_EQ("401", statuses[0].text1);
            // The server's administrator is asked only after the domain's login has failed, so a
            // refusal takes both calls.
            EXPECT_EQ(1u, tag.CallsOf(kOXAServerValidateServerLogin).size());
        }
        // Nothing posted was read.
        EXPECT_TRUE(tag.CallsOf(kOXAServerGetPostArgumentByIndex).empty());
        EXPECT_TRUE(tag.CallsOf(kOXAServerGetPostArgument).empty());

        OXAFakeModuleHost action(kOXAMessageProcessAction);
        action.cgi["SCRIPT_NAME"] = "/x/Probe.oxamodule";
        action.validLogin = valid;
        OXAString block;
        EXPECT_EQ(OXAFakeHostCode(valid ? kOXAStatusSuccess : kOXAStatusNotAuthorized),
                  OXAFakeHostCode(OXAModuleRequireAdministrator(action.Info(), block)));
        // In an action the refusal is returned as text: a complete header block closed by an empty
        // line. On success the block stays empty, so the caller can go on to write its own.
        EXPECT_EQ(valid ? "" : "Status: 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"/x/Probe.oxamodule\"\r\n"
                               "Content-Type: text/plain\r\n\r\n",
                  std::string(block.GetCStringAccess()));
        // The block alone carries the refusal; sending the header through the host as well would
        // state it twice.
        EXPECT_TRUE(action.CallsOf(kOXAServerSetHTTPResponseHeader).empty());
        EXPECT_TRUE(action.CallsOf(kOXAServerSetErrorInformation).empty());
    }
}

TEST(OXAModuleAdministration, StoredAndPostedTextIsInertOnAPage)
{
    // Markup characters become entities, and so does the brace that opens a tag, in either letter
    // case of its name; the closing brace stays. Control byte 1 is dropped. Its literal is split
    // because "\x01b" would be read as one longer hex escape.
    const struct
    {
        std::string text;
        const char* safe;
    } cases[] = {
        {"\"><script>alert(1)</script>", "&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"<oxaStop>", "&lt;oxaStop&gt;"},
        {"{oxaGet name=\"x\"}", "&#123;oxaGet name=&quot;x&quot;}"},
        {"{OXAget name=x}", "&#123;OXAget name=x}"},
        {"a\x01" "b & c", "ab &amp; c"},
        {"plain text", "plain text"},
    };
    for (const auto& c : cases) {
        const OXAString safe = OXAModuleSafeText(OXAString(c.text.data(), static_cast<OXAUInt32>(c.text.size())));
        EXPECT_EQ(c.safe, std::string(safe.GetCStringAccess(), safe.GetLength())) << c.text;
    }
    // The field builders escape the value themselves, so callers pass raw text; escaping it first
    // would escape it twice.
    EXPECT_EQ("<input type=\"hidden\" name=\"page\" value=\"&quot;&gt;&lt;oxaStop&gt;\">",
              std::string(OXAModuleHiddenField("page", "\"><oxaStop>").GetCStringAccess()));
    EXPECT_EQ("<input type=\"submit\" name=\"1oxaProbeAction=K3ATM0\" value=\"Save &amp; Go\">",
              std::string(OXAModuleSubmitButton("1oxaProbeAction=", OXA_FCC("High"), "Save & Go").GetCStringAccess()));
}

TEST(OXAModuleAdministration, TheCrossSiteRefusalHasOneMessage)
{
    OXAFakeModuleHost host;
    // The report hands back the status as its result as well as setting the two texts, so a caller
    // can return it directly.
    EXPECT_EQ(OXAFakeHostCode(kOXAStatusNotAuthorized),
              OXAFakeHostCode(OXAModuleReportChangeFromAnotherSite(host.Info())));
    EXPECT_EQ("The change was posted from another site and was not made.", host.errorText);
    EXPECT_EQ("Make the change on the administration page itself.", host.errorSuggestion);
}

} // namespace
