// The click-through links of the banner ads, in process: which targets of an
// ad's markup are rewritten, the link's form with its check, and the ODBC
// values sealed in it.
#include "BannerAd.h"

#include "OXAStringUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// As long as the other key used below, 16 characters, so the two differ in content and not in
// length.
const OXAString kKey("Banner-test-key1");

std::string Text(const OXAString& text_i)
{
    // The length is passed along so that a zero byte would not cut the text short.
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// The link of ad 7 without ODBC values for a target.
std::string Link(const std::string& target_i)
{
    // The check covers the query alone, neither the module name before it nor the check argument
    // after it. The expected links come from the module's own functions, so the tests that use
    // them prove where a link is placed; its form is spelled out once in the first test.
    const OXAString query = BannerAd_LinkQuery("7", target_i.c_str(), "", "", "");
    return "BannerAd.oxamodule?" + Text(query) + "&oxaCheck=" +
           Text(OXAModuleTextCheckWithKey(kKey, kBannerAdLinkKey.setting, query));
}

// The call changes the markup in place, so it works on a copy. The three empty texts are the ODBC
// values.
std::string Rewritten(const std::string& markup_i)
{
    OXAString markup(markup_i.c_str());
    BannerAd_SelectBanner_MakeClickthruable(kKey, "", "", "", "7", markup);
    return Text(markup);
}

TEST(BannerAdLinksTest, ALinkNamesTheActionTheEncodedTargetAndEndsWithTheKeysCheck)
{
    const std::string link = Link("/offers/spring.html");
    // Written out by hand rather than built, so that a change in the order, the names or the
    // encoding of the arguments shows here.
    const std::string query = "id=7&url=%2Foffers%2Fspring.html&odbcDataSource=&odbcUsername=&odbcPassword=";
    // rfind with position 0 matches only at the start. Being an ASSERT, it also makes sure the
    // link is long enough for the cut of 40 characters below.
    ASSERT_EQ(0u, link.rfind("BannerAd.oxamodule?" + query + "&oxaCheck=", 0)) << link;
    const std::string check = link.substr(link.size() - 40);
    EXPECT_EQ(std::string::npos, check.find_first_not_of("0123456789abcdef")) << link;
    EXPECT_TRUE(OXAModuleTextCheckMatchesWithKey(kKey, kBannerAdLinkKey.setting, query.c_str(), check.c_str()));
    // Only the target of the href is replaced; the image's source stays.
    EXPECT_EQ("<a href=\"" + link + "\"><img src=\"spring.gif\"></a>",
              Rewritten("<a href=\"/offers/spring.html\"><img src=\"spring.gif\"></a>"));
    // "/", ":" and "~" are encoded too.
    EXPECT_EQ("id=7&url=http%3A%2F%2Fx.example%2F%7Ea%20b%3Fc%3D1%26d%3D2&odbcDataSource=&odbcUsername=&odbcPassword=",
              Text(BannerAd_LinkQuery("7", "http://x.example/~a b?c=1&d=2", "", "", "")));
}

TEST(BannerAdLinksTest, EveryHrefTakesTheNextTwoDoubleQuotesWhateverTheyBelongTo)
{
    const struct
    {
        const char* name;
        std::string markup;
        // In the "target holding href" case the first link contains "href.html", where the search
        // finds its second "href". The next two quotes are then the one closing the first target
        // and the one opening the title, so " title=" between them becomes a target.
        std::string rewritten;
    } cases[] = {
        {"no link", "<img src=\"ad.gif\" alt=\"Ad\">", "<img src=\"ad.gif\" alt=\"Ad\">"},
        {"two links", "<a href=\"/a\">A</a> <a href=\"/b\">B</a>",
         "<a href=\"" + Link("/a") + "\">A</a> <a href=\"" + Link("/b") + "\">B</a>"},
        {"any letter case, outside tags too", "<A HREF=\"/a\">A</A> see hReF \"/b\"",
         "<A HREF=\"" + Link("/a") + "\">A</A> see hReF \"" + Link("/b") + "\""},
        {"one quote after it", "<a href=\"/a>A</a>", "<a href=\"/a>A</a>"},
        {"the quotes of another attribute", "<a href=/a title=\"t\">A</a>",
         "<a href=/a title=\"" + Link("t") + "\">A</a>"},
        // The search goes on one past the "href" in the rewritten markup, so
        // an "href" in a target reaches the following pair of quotes.
        {"a target holding href", "<a href=\"/href.html\" title=\"t\">",
         "<a href=\"" + Link("/href.html") + "\"" + Link(" title=") + "\"t\">"},
        {"an empty target", "<a href=\"\">", "<a href=\"" + Link("") + "\">"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rewritten, Rewritten(c.markup)) << c.name;
}

TEST(BannerAdLinksTest, TheODBCValuesTravelSealedUnderTheKeyAndEmptyOnesStayEmpty)
{
    OXAString markup("<a href=\"/a\">");
    BannerAd_SelectBanner_MakeClickthruable(kKey, "Sales DSN", "", "p'w&=", "12", markup);
    const std::string text = Text(markup);
    // 19 is the length of "BannerAd.oxamodule?", so the query starts right after it.
    const std::string::size_type start = text.find("BannerAd.oxamodule?") + 19;
    const std::string::size_type check = text.find("&oxaCheck=");
    ASSERT_NE(std::string::npos, check) << text;
    const std::string query = text.substr(start, check - start);
    EXPECT_TRUE(OXAModuleTextCheckMatchesWithKey(kKey, kBannerAdLinkKey.setting, query.c_str(),
                                                 text.substr(check + 10, 40).c_str()));
    // After the 10 characters of "&oxaCheck=" and the 40 of the check, only the closing quote and
    // bracket may follow.
    EXPECT_EQ(text.size(), check + 10 + 40 + 2) << text;

    // name=value pairs in order, each value decoded once.
    std::vector<std::pair<std::string, std::string>> arguments;
    // For the last pair find returns npos and min turns that into the query's size; at then
    // becomes size + 1 and ends the loop.
    for (std::string::size_type at = 0; at <= query.size();) {
        const std::string::size_type end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        const std::string::size_type equals = pair.find('=');
        arguments.emplace_back(pair.substr(0, equals),
                               Text(OXAStringUtility::GetURLDecodedString(pair.substr(equals + 1).c_str())));
        at = end + 1;
    }
    // The "&" and "=" in the password must not add an argument. The ASSERT also guards the fixed
    // indexes below.
    ASSERT_EQ(5u, arguments.size()) << query;
    EXPECT_EQ("id", arguments[0].first);
    EXPECT_EQ("12", arguments[0].second);
    EXPECT_EQ("/a", arguments[1].second);
    EXPECT_EQ("odbcUsername", arguments[3].first);
    EXPECT_EQ("", arguments[3].second);
    const struct
    {
        std::size_t index;
        const char* name;
        const char* value;
    } sealed[] = {{2, "odbcDataSource", "Sales DSN"}, {4, "odbcPassword", "p'w&="}};
    for (const auto& s : sealed) {
        EXPECT_EQ(s.name, arguments[s.index].first);
        // Looks at the decoded value, so URL encoding alone would not pass as sealing.
        EXPECT_EQ(std::string::npos, arguments[s.index].second.find(s.value)) << "in the clear";
        OXAString opened;
        EXPECT_TRUE(OXAModuleOpenWithKey(kKey, kBannerAdLinkKey.setting, arguments[s.index].second.c_str(), opened));
        EXPECT_EQ(s.value, Text(opened));
        // Opening has to fail under another key with the same setting, which shows that the result
        // depends on the key.
        EXPECT_FALSE(OXAModuleOpenWithKey("Another-key-1234", kBannerAdLinkKey.setting,
                                          arguments[s.index].second.c_str(), opened));
    }
}

} // namespace
