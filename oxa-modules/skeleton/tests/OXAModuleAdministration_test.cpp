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

} // namespace
