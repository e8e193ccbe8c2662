/*
 * Checks three access rules that take strings and answer yes or no: whether an administrator login
 * passes, whether a client address is loopback, and whether a request to change something comes
 * from another site. The cases are mostly tables of inputs with the expected answer, and a failing
 * row prints its inputs. The tests share no state and can run in any order.
 */
#include "OXAAdministrationRules.h"

#include <gtest/gtest.h>

namespace {

// User and password compare exactly: case counts, and so does a trailing blank. An empty stored
// user is still compared, so typing "secret" with no user passes when the stored pair is empty and
// "secret".
TEST(OXAAdministrationRules, Logins)
{
    struct Case
    {
        const char* user;
        const char* password;
        const char* storedUser;
        const char* storedPassword;
        bool passes;
    };
    const Case cases[] = {
        {"admin", "secret", "admin", "secret", true},
        {"admin", "wrong", "admin", "secret", false},
        {"Admin", "secret", "admin", "secret", false},
        {"admin", "SECRET", "admin", "secret", false},
        {"", "", "admin", "secret", false},
        {"", "secret", "", "secret", true},
        {"admin", "secret ", "admin", "secret", false},
        // No stored password: that side asks for no credentials at all.
        {"admin", "anything", "admin", "", true},
        {"other", "", "admin", "", true},
        {"", "", "", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.passes, OXAAdministratorLoginPasses(c.user, c.password, c.storedUser, c.storedPassword))
            << c.user << "/" << c.password << " against " << c.storedUser << "/" << c.storedPassword;
}

// An empty stored password lets anybody in, so a password that could not be read needs a value of
// its own that matches nothing. Taking it for empty would open the administration.
TEST(OXAAdministrationRules, AnUnreadablePasswordOpensNothing)
{
    const OXAString unreadable = OXAUnreadablePassword();
    // The last entry is the stored value itself. A plain comparison would accept it, so the rule
    // has to recognise the marker apart from comparing.
    for (const OXAString& typed : {OXAString(), OXAString("KVQ"), OXAString("unreadable"), unreadable})
        EXPECT_FALSE(OXAAdministratorLoginPasses("admin", typed, "admin", unreadable));
}

TEST(OXAAdministrationRules, LoopbackClients)
{
    const struct
    {
        const char* address;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true},     {"127.1.2.3", true},     {"::1", true},          {"::ffff:127.0.0.1", true},
        {" 127.0.0.1 ", true},   {"128.0.0.1", false},    {"10.0.0.1", false},    {"::2", false},
        {"127.0.0.1.5", false},  {"127.0.0", false},      {"127.0.0.1x", false},  {"127..0.1", false},
        {"1270.0.0.1", false},   {"", false},             {"::ffff:10.0.0.1", false}, {"fe80::1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.loopback, OXAIsLoopbackClient(c.address)) << c.address;
}

TEST(OXAAdministrationRules, ChangesFromAnotherSite)
{
    struct Case
    {
        const char* origin;
        const char* referer;
        const char* host;
        bool refused;
    };
    const Case cases[] = {
        {"", "", "www.example.test", false},
        {"http://www.example.test", "", "www.example.test", false},
        {"https://WWW.Example.Test", "", "www.example.test", false},
        {" http://www.example.test\r\n", "", "www.example.test", false},
        {"http://127.0.0.1:8080", "", "127.0.0.1:8080", false},
        {"http://127.0.0.1:8081", "", "127.0.0.1:8080", true},
        {"http://127.0.0.1", "", "127.0.0.1:8080", true},
        {"http://evil.example", "", "www.example.test", true},
        {"null", "", "www.example.test", true},
        {"http://", "", "", true},
        // The Origin decides when present, whatever the Referer says.
        {"http://evil.example", "http://www.example.test/page.oxa", "www.example.test", true},
        {"http://www.example.test", "http://evil.example/form.html", "www.example.test", false},
        // Without an Origin, the Referer's host.
        {"", "http://www.example.test/serveradmin.oxa?page=1", "www.example.test", false},
        {"", "http://www.example.test?x=1", "www.example.test", false},
        {"", "http://www.example.test#top", "www.example.test", false},
        {"", "http://evil.example/www.example.test", "www.example.test", true},
        {"", "http://www.example.test.evil.example/", "www.example.test", true},
        {"", "http://user@www.example.test/", "www.example.test", true},
        {"", "/serveradmin.oxa", "www.example.test", true},
        {" ", "https://evil.example/", "www.example.test", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.refused, OXAIsChangeFromAnotherSite(c.origin, c.referer, c.host))
            << "Origin [" << c.origin << "] Referer [" << c.referer << "] Host [" << c.host << "]";
}

} // namespace
