// A module's administration pages: the login through the host's services and
// the refusal of changes posted from another site, against the fake host.
#include "OXAModuleAdministration.h"

#include "OXAFakeModuleHost.h"

#include <gtest/gtest.h>

namespace {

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
            const OXAAPI_ServerFunction selector = administrator == kOXAModuleServerAdministrator
                                                       ? kOXAServerValidateServerLogin
                                                       : kOXAServerValidateDomainLogin;
            const std::vector<OXAFakeHostCall> logins = host.CallsOf(selector);
            ASSERT_EQ(1u, logins.size());
            EXPECT_EQ("boss", logins[0].text1);
            EXPECT_EQ("pw", logins[0].text2);
        }
    }
    // Outside a tag or an action the host refuses: no login.
    OXAFakeModuleHost host(kOXAMessageGetPreferences);
    host.validLogin = true;
    EXPECT_FALSE(OXAModuleAdministratorLoginPasses(host.Info(), kOXAModuleServerAdministrator));
}

TEST(OXAModuleAdministration, ChangesFromAnotherSiteAreRefusedAndLogged)
{
    struct Case
    {
        const char* origin;
        const char* referer;
        bool refused;
    };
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
        std::vector<std::pair<std::string, std::string>> posted;
        OXAUInt32 action;
    };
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
        const OXAString name = OXAModuleAdministrationButtonName("1oxaEmailClientAction=", code);
        EXPECT_EQ(std::string("1oxaEmailClientAction=") + c.text, name.GetCStringAccess());
        OXAFakeModuleHost host;
        host.postArguments = {{name.GetCStringAccess(), "label"}};
        EXPECT_EQ(OXAFakeHostCode(code),
                  OXAFakeHostCode(OXAModuleGetAdministrationAction(host.Info(), "1oxaEmailClientAction=", 0)));
    }
}

} // namespace
