// <oxaAuthenticateDB> protecting pages, through the module test host: the
// Basic challenge and who passes it, groups, the page's and the member's
// time windows around the test's clock, the client address tables, and the
// cookie (its expiry, its check, and a cookie of another installation).
#include "OXAModuleTestFixture.h"

#include "OXATimestamp.h"

namespace {

// The tag writes nothing when it lets a visitor in, so the brackets around it stay empty, and "ok"
// shows that the page went on behind it.
const char kPassed[] = "[]ok";

// Each test starts with the member ann and asks for a page guarded by the tag. Three outcomes are
// told apart: kPassed, a 401 challenge recognised by IsChallenge, and a refusal text sent with
// status 200.
class AuthenticateTest : public OXAModuleTest
{
protected:
    // The blanks around "staff" are deliberate: the group test relies on them to show that stored
    // group names are trimmed.
    void SetUp() override
    {
        OXAModuleTest::SetUp();
        AddMember(myHost, "ann", "Secret1", "group=\" staff ,admins\"");
    }
    // Takes the host as a parameter so that a second installation can be given members too. A
    // failed ASSERT in here ends only this helper, and the calling test goes on.
    static void AddMember(OXAModuleTestHost& host_i, const std::string& user_i, const std::string& password_i,
                          const std::string& more_i = "")
    {
        const std::string body = host_i
                                     .RunPage("[<oxaAuthenticateDB mode=\"addUser\" username=\"" + user_i +
                                              "\" password=\"" + password_i + "\" " + more_i + ">]")
                                     .body;
        ASSERT_EQ("[]", body) << user_i;
    }
    // The protected page: kPassed when the tag let it through.
    OXAModuleTestPage Protected(const std::string& attributes_i, const std::string& url_i = "/page.oxa")
    {
        return myHost.RunPage("[<oxaAuthenticateDB " + attributes_i + ">]ok", url_i);
    }
    // Sends the credentials with this one request and clears them afterwards, so that a later call
    // of Protected comes from a visitor without any.
    OXAModuleTestPage As(const std::string& user_i, const std::string& password_i,
                         const std::string& attributes_i = "")
    {
        myHost.Request().SetCredentials(user_i, password_i);
        const OXAModuleTestPage page = Protected(attributes_i);
        myHost.Request().SetCredentials("", "");
        return page;
    }
    // The realm must be the page's path, and nothing behind the tag may reach the visitor. realm_i
    // is compared as given, without escaping, so a path with a double quote has to be checked by
    // hand.
    static bool IsChallenge(const OXAModuleTestPage& page_i, const std::string& realm_i = "/page.oxa")
    {
        return page_i.status == 401 && page_i.Header("WWW-Authenticate") == "Basic realm=\"" + realm_i + "\"" &&
               !Holds(page_i.body, "ok");
    }

    // Julian day numbers are the unit of startDate and endDate, so yesterday is simply one less.
    static OXAUInt32 Today() { return OXATimestamp().GetJulianDayNumber(); }
    // The hour times 100 plus the minute, the form the time attributes use: 17:30 gives 1730 and
    // 9:05 gives 905.
    static OXAUInt32 Now()
    {
        const OXATimestamp now;
        return now.GetHour() * 100u + now.GetMinute();
    }
};

TEST_F(AuthenticateTest, OnlyAMemberWithTheExactPasswordPassesTheChallenge)
{
    EXPECT_TRUE(IsChallenge(Protected(""))) << Protected("").header;
    // A double quote in the path is escaped with a backslash, as it would otherwise end the quoted
    // realm early.
    const OXAModuleTestPage other = myHost.RunPage("<oxaAuthenticateDB>ok", "/members/a\"b.oxa");
    EXPECT_EQ("Basic realm=\"/members/a\\\"b.oxa\"", other.Header("WWW-Authenticate"));

    EXPECT_EQ(kPassed, As("ann", "Secret1").body);
    // Naming the default mode changes nothing, and its letter case does not matter.
    EXPECT_EQ(kPassed, As("ann", "Secret1", "MODE=\"Authenticate\"").body);
    // "Ann" is refused here although the queryUser mode finds names in any letter case: to pass
    // the challenge, the name must match exactly. "a*" shows that a star in the name is no
    // wildcard.
    const struct
    {
        const char* user;
        const char* password;
    } refused[] = {{"ann", "secret1"}, {"ann", "Secret1 "}, {"ann", ""}, {"Ann", "Secret1"},
                   {"nobody", "Secret1"}, {"a*", "Secret1"}, {"", ""}};
    for (const auto& r : refused)
        EXPECT_TRUE(IsChallenge(As(r.user, r.password))) << r.user << "/" << r.password;
}

TEST_F(AuthenticateTest, AGroupPassesWhenTheMemberSharesOneOfItsNamesTrimmedWithLetterCaseCounting)
{
    // bob has no group at all, so a demand for any group must shut him out.
    AddMember(myHost, "bob", "pw");
    // One shared name is enough, as "other, staff" shows, and blanks or tabs around it do not
    // count. A different letter case, a part of a name or a star does not match. An empty group
    // demands nothing, which is why bob passes the last row.
    const struct
    {
        const char* user;
        const char* password;
        const char* group;
        bool passes;
    } cases[] = {
        {"ann", "Secret1", "staff", true},         {"ann", "Secret1", "admins\t", true},
        {"ann", "Secret1", "other, staff", true},  {"ann", "Secret1", "Staff", false},
        {"ann", "Secret1", "staf", false},         {"ann", "Secret1", "*", false},
        {"bob", "pw", "staff", false},             {"bob", "pw", "", true},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = As(c.user, c.password, std::string("group=\"") + c.group + "\"");
        if (c.passes)
            EXPECT_EQ(kPassed, page.body) << c.user << " " << c.group;
        else
            EXPECT_TRUE(IsChallenge(page)) << c.user << " " << c.group << "\n" << page.body;
    }
}

TEST_F(AuthenticateTest, ThePagesWindowsLetInOrRefuseWithTheirTexts)
{
    const std::string today = std::to_string(Today());
    const std::string yesterday = std::to_string(Today() - 1);
    const std::string tomorrow = std::to_string(Today() + 1);
    // Read once, so that the rows derived from it agree with each other.
    const OXAUInt32 now = Now();
    const char* const dateText = "Sorry, but you are not authorized to access this information on the current date.";
    const char* const timeText = "Sorry, but you are not authorized to access this information at the current time.";
    struct Case
    {
        std::string attributes;
        const char* refusal; // null: passes
    };
    // "x", an empty value and -1 set no limit. A startTime belongs to the start date only: with
    // yesterday and 2359 the window has long been open, whatever the hour now. A daily window from
    // 2200 to 600 does not reach across midnight but is never open: 2300 lies past its end and 300
    // before its start.
    std::vector<Case> cases = {
        {"startDate=\"" + yesterday + "\" endDate=\"" + tomorrow + "\"", nullptr},
        {"startDate=\"" + tomorrow + "\"", dateText},
        {"endDate=\"" + yesterday + "\"", dateText},
        {"startDate=\"x\" endDate=\"\"", nullptr},
        {"startDate=\"" + tomorrow + "\" endDate=\"" + yesterday + "\"", dateText},
        {"startDate=\"" + yesterday + "\" startTime=\"2359\" endDate=\"" + tomorrow + "\" endTime=\"1\"", nullptr},
        {"dailyStartTime=\"2200\" dailyEndTime=\"600\"", timeText},
        {"dailyStartTime=\"0\" dailyEndTime=\"2359\"", nullptr},
        {"dailyEndTime=\"-1\"", nullptr},
    };
    // The start lies just ahead of the clock. At 9:59 this gives 960, which is no clock time but
    // still the next number above 959. At 23:59 the day has no later minute, so the row is left
    // out.
    if (now < 2359)
        cases.push_back({"startDate=\"" + today + "\" startTime=\"" + std::to_string(now + 1) + "\"", dateText});
    // At midnight now is 0, and subtracting 1 from the unsigned value would wrap around to a huge
    // number instead of giving an earlier time.
    if (now > 0) {
        cases.push_back({"endDate=\"" + today + "\" endTime=\"" + std::to_string(now - 1) + "\"", dateText});
        // A daily window that starts at the present minute is already open.
        cases.push_back({"dailyStartTime=\"" + std::to_string(now) + "\"", nullptr});
    }
    for (const Case& c : cases) {
        const OXAModuleTestPage page = As("ann", "Secret1", c.attributes);
        if (!c.refusal) {
            EXPECT_EQ(kPassed, page.body) << c.attributes;
            continue;
        }
        EXPECT_TRUE(Holds(page.body, c.refusal)) << c.attributes << "\n" << page.body;
        // A closed window is answered with a text and not with a challenge, since other
        // credentials would not open it.
        EXPECT_EQ(200, page.status) << c.attributes;
    }
    // The page's windows come before the member: no challenge without one.
    const OXAModuleTestPage closed = Protected("startDate=\"" + tomorrow + "\"");
    EXPECT_TRUE(Holds(closed.body, dateText)) << closed.body;
}

TEST_F(AuthenticateTest, AMembersOwnWindowsApplyWithAndWithoutAGroup)
{
    const std::string yesterday = std::to_string(Today() - 1);
    // Three members for three states: "old" ended yesterday, "night" has a window whose start lies
    // after its end and so is shut at every hour, and "now" is open all day.
    AddMember(myHost, "old", "pw", "group=\"staff\" endDate=\"" + yesterday + "\"");
    AddMember(myHost, "night", "pw", "group=\"staff\" startTime=\"2200\" endTime=\"600\"");
    AddMember(myHost, "now", "pw", "group=\"staff\" startDate=\"" + yesterday + "\" startTime=\"0\" endTime=\"2359\"");
    // Every member is tried with and without a demanded group, because the member's windows must
    // hold in both cases.
    const struct
    {
        const char* user;
        const char* group;
        const char* refusal; // null: passes
    } cases[] = {
        {"old", "", "Your username and password have either expired or are not yet active."},
        {"old", "staff", "Your username and password have either expired or are not yet active."},
        {"night", "", "You are not allow to view this information at the current time."},
        {"night", "staff", "You are not allow to view this information at the current time."},
        {"now", "staff", nullptr},
        {"now", "", nullptr},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = As(c.user, "pw", std::string("group=\"") + c.group + "\"");
        if (!c.refusal) {
            EXPECT_EQ(kPassed, page.body) << c.user;
            continue;
        }
        EXPECT_TRUE(Holds(page.body, c.refusal)) << c.user << " " << c.group << "\n" << page.body;
        // The password was right, so the member is told the reason with status 200 and is not
        // asked again.
        EXPECT_EQ(200, page.status) << c.user;
    }
    // An expired member outside the tag's groups is only challenged.
    EXPECT_TRUE(IsChallenge(As("old", "pw", "group=\"other\"")));
}

TEST_F(AuthenticateTest, AddressPatternsAdmitExactlyWhatTheyName)
{
    // When both lists match, an exact allowed address wins over a wider denied pattern, while the
    // same address in both is denied. The attribute may be repeated, and each allowedIP adds to
    // the list. A pattern has to cover the whole address or name: "192.168.1" lacks the part that
    // the star stands for, and "a.example.test.evil" goes on after the pattern's end.
    const struct
    {
        const char* attributes;
        const char* address;
        // Empty when the client has no known host name. A list of allowed names then refuses the
        // client, and a list of denied names lets it through. Names are compared without regard to
        // letter case, and a numeric pattern such as "10.*" must not match a host that is called
        // "10.evil.test".
        const char* host;
        bool passes;
    } cases[] = {
        {"allowedIP=\"192.168.1.*\"", "192.168.1.20", "", true},
        {"allowedIP=\"192.168.1.*\"", "192.168.7.5", "", false},
        {"allowedIP=\"192.168.1.*\"", "10.0.0.1", "", false},
        {"allowedIP=\"192.168.1.*\"", "192.168.1", "", false},
        {"deniedIP=\"10.0.*\"", "10.0.3.4", "", false},
        {"deniedIP=\"10.0.*\"", "10.1.2.3", "", true},
        {"deniedIP=\"10.0.*\"", "11.0.0.1", "", true},
        {"deniedIP=\"*\"", "11.0.0.1", "", false},
        {"allowedIP=\"*\"", "11.0.0.1", "", true},
        {"allowedIP=\"10.0.0.1\" deniedIP=\"10.*\"", "10.0.0.1", "", true},
        {"allowedIP=\"10.0.0.1\" deniedIP=\"10.0.0.1\"", "10.0.0.1", "", false},
        {"allowedIP=\"10.*.*.1\" deniedIP=\"10.0.*\"", "10.0.0.1", "", true},
        {"allowedIP=\"172.16.0.9\" allowedIP=\"10.*\"", "10.2.0.1", "", true},
        {"allowedIP=\"*.example.test\"", "10.0.0.5", "a.example.test", true},
        {"allowedIP=\"*.EXAMPLE.test\"", "10.0.0.5", "a.b.example.test", true},
        {"allowedIP=\"*.example.test\"", "10.0.0.5", "", false},
        {"allowedIP=\"*.example.test\"", "10.0.0.5", "example.test", false},
        {"allowedIP=\"*.example.test\"", "10.0.0.5", "a.example.test.evil", false},
        {"allowedIP=\"10.*\"", "192.0.2.1", "10.evil.test", false},
        {"allowedIP=\"host.example.test\"", "192.0.2.1", "HOST.example.test", true},
        {"deniedIP=\"*.evil.test\"", "10.0.0.5", "", true},
        {"deniedIP=\"*.evil.test\"", "10.0.0.5", "a.evil.test", false},
    };
    for (const auto& c : cases) {
        // Both values are set for every row, so that no host name is left over from the row
        // before.
        myHost.Request().clientAddress = c.address;
        myHost.Request().clientHostName = c.host;
        // This mode asks for no member, so the outcome depends on the address and the host name
        // alone.
        const OXAModuleTestPage page = Protected(std::string("mode=\"authenticateIPOnly\" ") + c.attributes);
        if (c.passes)
            EXPECT_EQ(kPassed, page.body) << c.attributes << " " << c.address << " " << c.host;
        else
            EXPECT_TRUE(Holds(page.body, "Sorry, but you are not authorized to access this information from your "
                                         "current IP address."))
                << c.attributes << " " << c.address << " " << c.host << "\n" << page.body;
    }

    // With both lists, a member's page lets in what no pattern names; the
    // address-only mode does not.
    myHost.Request().clientAddress = "172.16.0.1";
    // The last row of the table left a host name behind, which must not play a part here.
    myHost.Request().clientHostName = "";
    const std::string lists = "allowedIP=\"192.168.*\" deniedIP=\"10.*\"";
    EXPECT_EQ(kPassed, As("ann", "Secret1", lists).body);
    EXPECT_TRUE(Holds(Protected("mode=\"authenticateIPOnly\" " + lists).body, "from your current IP address."));
    // The address comes first: a refused client is not challenged.
    const OXAModuleTestPage denied = Protected("deniedIP=\"172.*\"");
    EXPECT_EQ(200, denied.status);
    EXPECT_TRUE(Holds(denied.body, "from your current IP address.")) << denied.body;
}

TEST_F(AuthenticateTest, TheCookieLetsTheMemberInWithoutCredentialsOnItsOwnPageOnly)
{
    // The expiration date is written month-day-year.
    const std::string setCookie = "setCookie=\"yes\" cookieExpirationDate=\"12-31-2030\" "
                                  "cookieExpirationTime=\"23:59\"";
    const OXAModuleTestPage first = As("ann", "Secret1", setCookie);
    ASSERT_EQ(kPassed, first.body);
    const std::string header = first.Header("Set-Cookie");
    // The cookie is named after the page's path, and this ties it to one page although it is sent
    // with path=/.
    const std::string prefix = "/page.oxa=";
    ASSERT_EQ(0u, header.rfind(prefix, 0)) << header;
    // The value is whatever stands between the name and this fixed ending, so the attributes must
    // follow in exactly this form.
    const size_t end = header.find("; path=/; expires=Tue, 31 Dec 2030 23:59:00 GMT");
    ASSERT_NE(std::string::npos, end) << header;
    const std::string value = header.substr(prefix.size(), end - prefix.size());
    // A line break, blank or semicolon would end the value or the header early.
    EXPECT_EQ(std::string::npos, value.find_first_of("\r\n ;")) << value;
    EXPECT_FALSE(Holds(value, "Secret1"));

    // Sends the cookie without credentials and clears the headers afterwards, so that nothing but
    // the cookie can open the page.
    const auto withCookie = [&](const std::string& cookie_i, const std::string& url_i = "/page.oxa") {
        myHost.Request().headers = {{"Cookie", cookie_i}};
        const OXAModuleTestPage page = Protected("", url_i);
        myHost.Request().headers.clear();
        return page;
    };
    EXPECT_EQ(kPassed, withCookie("/page.oxa=" + value).body);
    // The cookie must also be found behind another one in the same header.
    EXPECT_EQ(kPassed, withCookie("other=1; /page.oxa=" + value).body);
    // The other page looks for a cookie under its own path, finds none and challenges with its own
    // realm.
    EXPECT_TRUE(IsChallenge(withCookie("/page.oxa=" + value, "/other.oxa"), "/other.oxa"));
    // The damaged values lack the last character, the first one, everything from the first dot on,
    // or the single character at position 40; the last is empty. Each must lead to an ordinary
    // challenge.
    const std::string cut[] = {value.substr(0, value.size() - 1), value.substr(1), value.substr(0, value.find('.')),
                               value.substr(0, 40) + value.substr(41), ""};
    for (const std::string& bad : cut)
        EXPECT_TRUE(IsChallenge(withCookie("/page.oxa=" + bad))) << bad;

    // A changed password ends the cookie.
    ASSERT_EQ("[]", myHost.RunPage("[<oxaAuthenticateDB mode=\"changePassword\" username=\"ann\" password=\"Secret1\" "
                                   "newPassword=\"Other\">]")
                        .body);
    EXPECT_TRUE(IsChallenge(withCookie("/page.oxa=" + value)));

    // Another installation (its own key) takes it for no cookie.
    OXAModuleTestHost other;
    ASSERT_TRUE(other.Install(OXA_MODULE_UNDER_TEST));
    // The same name and password as in the first installation, so that a refusal can only come
    // from the installation being another one.
    AddMember(other, "ann", "Secret1");
    other.Request().headers = {{"Cookie", "/page.oxa=" + value}};
    EXPECT_TRUE(IsChallenge(other.RunPage("[<oxaAuthenticateDB>]ok")));
}

TEST_F(AuthenticateTest, TheCookiesExpiryIsSetOnlyForAValidDate)
{
    // Years from 1999 to 9999 are accepted, with 1998 and 10000 just outside. February 29 needs a
    // leap year: 2000 and 2024 are, 2023 and 2100 are not. A time that is out of range or
    // unreadable, such as 24:00, 12:60 or "abc", becomes 23:59, the end of that day, while an
    // invalid date drops the expiry altogether, even next to a valid time.
    const struct
    {
        const char* date;
        const char* time;
        const char* expiry; // empty: none
    } cases[] = {
        {"7-4-2030", "9:05", "expires=Thu, 04 Jul 2030 09:05:00 GMT"},
        {"2-29-2024", "24:00", "expires=Thu, 29 Feb 2024 23:59:00 GMT"},
        {"2-29-2000", "12:60", "expires=Tue, 29 Feb 2000 23:59:00 GMT"},
        {"1-1-1999", "abc", "expires=Fri, 01 Jan 1999 23:59:00 GMT"},
        {"12-31-9999", "0:0", "expires=Fri, 31 Dec 9999 00:00:00 GMT"},
        {"2-30-2010", "10:00", ""},
        {"2-29-2100", "10:00", ""},
        {"2-29-2023", "10:00", ""},
        {"12-31-1998", "10:00", ""},
        {"1-1-10000", "10:00", ""},
        {"13-1-2030", "10:00", ""},
        {"x-4-2030", "10:00", ""},
        {"7-4", "10:00", ""},
        {"7-4-2030-1", "10:00", ""},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page =
            As("ann", "Secret1", std::string("setCookie=\"true\" cookieExpirationDate=\"") + c.date +
                                     "\" cookieExpirationTime=\"" + c.time + "\"");
        // A bad date never keeps the member out; it only affects the cookie.
        ASSERT_EQ(kPassed, page.body) << c.date;
        const std::string header = page.Header("Set-Cookie");
        const size_t path = header.find("; path=/;");
        ASSERT_NE(std::string::npos, path) << header;
        // "; path=/;" is 9 characters long, so this is what follows it.
        std::string rest = header.substr(path + 9);
        // Removes the blank before "expires". When nothing but blanks is left, the search finds no
        // position and the erase empties the string, which then equals the "" expected for a
        // cookie without expiry.
        rest.erase(0, rest.find_first_not_of(' '));
        EXPECT_EQ(c.expiry, rest) << c.date << " " << c.time;
    }
    // Without the expiry's parameters the cookie is still set, for the session.
    const OXAModuleTestPage session = As("ann", "Secret1", "setCookie=\"yes\"");
    EXPECT_EQ(kPassed, session.body);
    // rfind with position 0 can only match at the very start, so this checks that the header
    // begins with the cookie's name.
    EXPECT_EQ(0u, session.Header("Set-Cookie").rfind("/page.oxa=", 0)) << session.header;
    // Without setCookie, passing the challenge sets no cookie.
    EXPECT_EQ("", As("ann", "Secret1").Header("Set-Cookie"));
}

} // namespace
