// oxaSetCookie and oxaGetCookie through the real host: the header lines on
// the page, the value limits, enciphered values read back, and the cookie
// key as a setting.
#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXAModuleTestHost.h"
#include "OXAString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The local zone of the next dates; the process's own.
void SetZone(const char* zone_i)
{
    setenv("TZ", zone_i, 1);
    tzset();
}

std::vector<std::string> SetCookieLines(const OXAModuleTestPage& page_i)
{
    std::vector<std::string> lines;
    const std::string name = "Set-Cookie: ";
    for (std::size_t at = 0; at < page_i.header.size();) {
        const std::size_t end = page_i.header.find("\r\n", at);
        if (end == std::string::npos)
            break;
        if (page_i.header.compare(at, name.size(), name) == 0)
            lines.push_back(page_i.header.substr(at + name.size(), end - at - name.size()));
        at = end + 2;
    }
    return lines;
}

class EssentialsCookiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("OXA_COOKIE_KEY");
        SetZone("UTC");
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
    }
    void TearDown() override
    {
        unsetenv("OXA_COOKIE_KEY");
        SetZone("UTC");
    }

    // The value oxaSetCookie puts into its one header line.
    std::string SetValue(const std::string& tag_i)
    {
        const std::vector<std::string> lines = SetCookieLines(myHost.RunPage(tag_i));
        if (lines.size() != 1)
            return "(" + std::to_string(lines.size()) + " lines)";
        const std::size_t equals = lines[0].find('=');
        const std::size_t end = lines[0].find("; path=/");
        return lines[0].substr(equals + 1, end - equals - 1);
    }

    OXAModuleTestHost myHost;
};

TEST_F(EssentialsCookiesTest, TheHeaderLineOfEachTag)
{
    const struct
    {
        const char* page;
        const char* line; // null: none
    } cases[] = {
        {"<oxaSetCookie name=\"a\">v</oxaSetCookie>", "a=v; path=/"},
        // Trimmed at both ends, inside kept, nothing escaped.
        {"<oxaSetCookie name=\"a\"> \t\r\n x y=z,w \r\n\t </oxaSetCookie>", "a=x y=z,w; path=/"},
        // Only blanks: the default, untrimmed.
        {"<oxaSetCookie name=\"a\" defaultValue=\" d \"> \t\r\n </oxaSetCookie>", "a= d ; path=/"},
        {"<oxaSetCookie name=\"a\"></oxaSetCookie>", "a=; path=/"},
        // An empty value is never enciphered.
        {"<oxaSetCookie name=\"a\" useEncryption=\"yes\"> </oxaSetCookie>", "a=; path=/"},
        // The expiry of a Julian day, in the server's zone.
        {"<oxaSetCookie name=\"a\" expiration=\"2451544\">v</oxaSetCookie>",
         "a=v; path=/; expires=Sat, 01 Jan 2000 00:00:00 GMT"},
        {"<oxaSetCookie name=\"a\" expiration=\"2451544.5\">v</oxaSetCookie>",
         "a=v; path=/; expires=Sat, 01 Jan 2000 12:00:00 GMT"},
        {"<oxaSetCookie name=\"a\" expiration=\"2451543.75\">v</oxaSetCookie>",
         "a=v; path=/; expires=Fri, 31 Dec 1999 18:00:00 GMT"},
        // Missing name: no line.
        {"<oxaSetCookie>v</oxaSetCookie>", nullptr},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = SetCookieLines(myHost.RunPage(c.page));
        if (c.line) {
            ASSERT_EQ(1u, lines.size()) << c.page;
            EXPECT_EQ(c.line, lines[0]) << c.page;
        } else {
            EXPECT_TRUE(lines.empty()) << c.page;
        }
    }
}

// A name or value that would add an attribute or a header line (often the
// request's) is refused whole: no line, the error page.
TEST_F(EssentialsCookiesTest, NamesAndValuesThatWouldAddToTheHeaderAreRefused)
{
    const struct
    {
        const char* name;
        const char* value;
        const char* error;
    } cases[] = {
        {"cn=c; Domain=.example.com; Path", "v", "The cookie name is not valid"},
        {"a b", "v", "The cookie name is not valid"},
        {"a\x02", "v", "The cookie name is not valid"},
        {"a", "x; Domain=.example.com", "The cookie value holds a &quot;;&quot;"},
        {"a", "x\r\nSet-Cookie: evil=1", "The cookie value holds a &quot;;&quot;"},
        {"a", "x\x7Fy", "The cookie value holds a &quot;;&quot;"},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = myHost.RunPage(std::string("<oxaSetCookie name=\"") + c.name + "\">" + c.value
                                                      + "</oxaSetCookie>after");
        EXPECT_TRUE(SetCookieLines(page).empty()) << c.name << " " << c.value;
        EXPECT_NE(std::string::npos, page.body.find(c.error)) << page.body;
    }
    // Enciphered, any value is fine: the cipher's text holds neither.
    EXPECT_EQ(1u, SetCookieLines(myHost.RunPage("<oxaSetCookie name=\"a\" useEncryption=\"yes\">x; y\r\nz"
                                                "</oxaSetCookie>")).size());
}

TEST_F(EssentialsCookiesTest, AnExpiryThatIsNoDayStillGivesADate)
{
    // Whatever date the number makes; the line is written all the same.
    for (const char* expiration : {"abc", "-1", "99999999999999", "2451544.99999999", ""}) {
        const std::vector<std::string> lines = SetCookieLines(
            myHost.RunPage(std::string("<oxaSetCookie name=\"a\" expiration=\"") + expiration + "\">v</oxaSetCookie>"));
        ASSERT_EQ(1u, lines.size()) << expiration;
        EXPECT_EQ(0u, lines[0].find(*expiration ? "a=v; path=/; expires=" : "a=v; path=/")) << lines[0];
        EXPECT_EQ(std::string::npos, lines[0].find_first_of("\r\n")) << expiration;
    }
}

TEST_F(EssentialsCookiesTest, TwoTagsGiveTwoLinesInTagOrder)
{
    const OXAModuleTestPage page =
        myHost.RunPage("<oxaSetCookie name=\"a\">1</oxaSetCookie>x<oxaSetCookie name=\"a\">2</oxaSetCookie>");
    EXPECT_EQ((std::vector<std::string>{"a=1; path=/", "a=2; path=/"}), SetCookieLines(page));
    EXPECT_EQ("x", page.body);
}

TEST_F(EssentialsCookiesTest, TheExpiryZoneIsTheServersOwn)
{
    const struct
    {
        const char* zone;
        const char* token;
    } cases[] = {
        {"UTC", "GMT"},
        {"XYZ-3", "+0300"}, // three hours east of GMT
        {"XYZ+5", "-0500"},
    };
    for (const auto& c : cases) {
        SetZone(c.zone);
        // The fields as they stand, only the zone token follows the server.
        EXPECT_EQ(std::string("a=v; path=/; expires=Sat, 01 Jan 2000 12:00:00 ") + c.token,
                  SetCookieLines(myHost.RunPage("<oxaSetCookie name=\"a\" expiration=\"2451544.5\">v</oxaSetCookie>"))
                      .at(0))
            << c.zone;
    }
}

TEST_F(EssentialsCookiesTest, TheSizeLimitsHoldExactly)
{
    const struct
    {
        std::size_t size;
        bool encipher;
        const char* error; // null: accepted
    } cases[] = {
        {4000, false, nullptr},
        {4001, false, "The cookie value is too large."},
        {2962, true, nullptr},
        {2963, true, "The cookie value will be too large if encrypted."},
        {4000, true, "The cookie value will be too large if encrypted."},
        {4001, true, "The cookie value is too large."},
    };
    for (const auto& c : cases) {
        const std::string page = std::string("<oxaSetCookie name=\"a\"") + (c.encipher ? " useEncryption=\"1\"" : "")
                                 + ">" + std::string(c.size, 'x') + "</oxaSetCookie>after";
        const OXAModuleTestPage result = myHost.RunPage(page);
        const std::vector<std::string> lines = SetCookieLines(result);
        const std::string label = std::to_string(c.size) + (c.encipher ? " enciphered" : " plain");
        if (c.error) {
            EXPECT_TRUE(lines.empty()) << label;
            EXPECT_NE(std::string::npos, result.body.find(c.error)) << label;
            const char* limit = std::string(c.error).find("encrypted") != std::string::npos ? "2962" : "4000";
            EXPECT_NE(std::string::npos,
                      result.body.find(std::string("Please specify a cookie value no larger than ") + limit + " bytes."))
                << label;
            continue;
        }
        ASSERT_EQ(1u, lines.size()) << label;
        const std::string value = lines[0].substr(2, lines[0].size() - 2 - std::string("; path=/").size());
        if (!c.encipher) {
            EXPECT_EQ(std::string(c.size, 'x'), value);
        } else {
            // One unbroken Base64 run within 4000 characters: 2962 bytes
            // with the MAC, their fill and the prefix are 2994.
            EXPECT_EQ(3992u, value.size());
            EXPECT_EQ(std::string::npos, value.find_first_not_of(
                                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="));
        }
    }
}

TEST_F(EssentialsCookiesTest, ReadingCookies)
{
    myHost.Request().AddHeader("Cookie", "a=plain; empty=; twice=1; twice=2; hostile=<OxaStop>{oXaGet}");
    const struct
    {
        const char* page;
        const char* body;
    } cases[] = {
        {"[<oxaGetCookie name=\"a\">]", "[plain]"},
        {"[<oxaGetCookie name=\"missing\">]", "[]"},
        {"[<oxaGetCookie name=\"missing\" defaultValue=\"d\">]", "[d]"},
        {"[<oxaGetCookie name=\"empty\" defaultValue=\"d\">]", "[d]"},
        {"[<oxaGetCookie name=\"twice\">]", "[2]"},
        // A plain cookie read as enciphered fails the check: the default.
        {"[<oxaGetCookie name=\"a\" useEncryption=\"yes\" defaultValue=\"d\">]", "[d]"},
        // The visitor's value never runs as a tag.
        {"[<oxaGetCookie name=\"hostile\">]", "[&lt;OxaStop>&#123;oXaGet}]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.body, myHost.RunPage(c.page).body) << c.page;
}

TEST_F(EssentialsCookiesTest, EncipheredValuesReadBackAndNothingElseDoes)
{
    const std::string values[] = {"x", "Hello, world; a=b", std::string(2962, 'q'), "exactly8", "<b>bold</b>"};
    for (const std::string& value : values) {
        const std::string stored = SetValue("<oxaSetCookie name=\"c\" useEncryption=\"yes\">" + value + "</oxaSetCookie>");
        EXPECT_NE(value, stored);
        EXPECT_EQ(std::string::npos, stored.find_first_of("\r\n"));
        // A new prefix each time.
        EXPECT_NE(stored, SetValue("<oxaSetCookie name=\"c\" useEncryption=\"yes\">" + value + "</oxaSetCookie>"));

        myHost.ResetRequest();
        myHost.Request().AddHeader("Cookie", "c=" + stored);
        EXPECT_EQ("[" + value + "]",
                  myHost.RunPage("[<oxaGetCookie name=\"c\" useEncryption=\"yes\" defaultValue=\"d\">]").body)
            << value.substr(0, 20);
        // Read plain, the enciphered text itself.
        EXPECT_EQ("[" + stored + "]", myHost.RunPage("[<oxaGetCookie name=\"c\">]").body);

        // A change in the prefix's check bytes, or a text too short for the
        // prefix, gives the default.
        std::string tampered = stored;
        tampered[11] = tampered[11] == 'A' ? 'B' : 'A';
        for (const std::string& bad : {tampered, stored.substr(0, 12)}) {
            myHost.ResetRequest();
            myHost.Request().AddHeader("Cookie", "c=" + bad);
            EXPECT_EQ("[d]",
                      myHost.RunPage("[<oxaGetCookie name=\"c\" useEncryption=\"yes\" defaultValue=\"d\">]").body)
                << bad;
        }
    }
}

TEST_F(EssentialsCookiesTest, TheKeySettingIsTheKey)
{
    const std::string stored = SetValue("<oxaSetCookie name=\"c\" useEncryption=\"yes\">secret</oxaSetCookie>");
    const char* page = "[<oxaGetCookie name=\"c\" useEncryption=\"yes\" defaultValue=\"d\">]";

    // A cookie made under the installation's key does not read under another.
    setenv("OXA_COOKIE_KEY", "Another16Chars42", 1);
    OXAModuleTestHost other;
    ASSERT_TRUE(other.Install(OXA_MODULE_UNDER_TEST));
    other.Request().AddHeader("Cookie", "c=" + stored);
    EXPECT_EQ("[d]", other.RunPage(page).body);
    const std::string storedUnderOther =
        SetCookieLines(other.RunPage("<oxaSetCookie name=\"c\" useEncryption=\"yes\">mine</oxaSetCookie>")).at(0);
    other.ResetRequest();
    other.Request().AddHeader("Cookie", storedUnderOther.substr(0, storedUnderOther.find(';')));
    EXPECT_EQ("[mine]", other.RunPage(page).body);
    EXPECT_EQ(std::string::npos, other.MainLog().find("OXA_COOKIE_KEY"));
}

TEST_F(EssentialsCookiesTest, ARefusedKeyStopsEncipheringOnlyAndIsLogged)
{
    const char* refused[] = {"SeventeenChars123", "tab\there", "caf\xc3\xa9"};
    for (const char* key : refused) {
        setenv("OXA_COOKIE_KEY", key, 1);
        OXAModuleTestHost host;
        ASSERT_TRUE(host.Install(OXA_MODULE_UNDER_TEST)) << key;
        for (const char* page : {"<oxaSetCookie name=\"c\" useEncryption=\"yes\">v</oxaSetCookie>after",
                                 "<oxaGetCookie name=\"c\" useEncryption=\"yes\">after"}) {
            const OXAModuleTestPage result = host.RunPage(page);
            EXPECT_TRUE(SetCookieLines(result).empty()) << key;
            EXPECT_NE(std::string::npos, result.body.find("The cookie key is not usable")) << key << result.body;
        }
        const std::string log = host.MainLog();
        EXPECT_NE(std::string::npos, log.find("OXA_COOKIE_KEY is refused")) << key << "\n" << log;
        EXPECT_EQ(std::string::npos, log.find(key)) << "the value is never logged";

        // Plain cookies are no matter of the key.
        EXPECT_EQ((std::vector<std::string>{"c=v; path=/"}),
                  SetCookieLines(host.RunPage("<oxaSetCookie name=\"c\">v</oxaSetCookie>")));
        host.Request().AddHeader("Cookie", "c=plain");
        EXPECT_EQ("plain", host.RunPage("<oxaGetCookie name=\"c\">").body);
    }
}

TEST_F(EssentialsCookiesTest, ACookieEncipheredWithoutTheMACIsRefused)
{
    // What an attacker can make knowing a key: the cipher alone, as cookies
    // were once written under a fixed key. Without the key's MAC it is no
    // cookie of ours, under that key or the setting's.
    setenv("OXA_COOKIE_KEY", "Kc4Rw9Tn2Lq7Vx5M", 1);
    OXAModuleTestHost host;
    ASSERT_TRUE(host.Install(OXA_MODULE_UNDER_TEST));
    OXAString forged = OXACryptor::CREncrypt(static_cast<OXABuffer>(OXAString("admin")), "Kc4Rw9Tn2Lq7Vx5M", 16);
    forged.ReplaceAll("\r\n", OXAString());
    host.Request().AddHeader("Cookie", std::string("c=") + forged.GetCStringAccess());
    EXPECT_EQ("[d]", host.RunPage("[<oxaGetCookie name=\"c\" useEncryption=\"yes\" defaultValue=\"d\">]").body);
}

} // namespace
