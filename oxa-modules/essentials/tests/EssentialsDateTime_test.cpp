// oxaDate, oxaTime and oxaJulianDay through the real host, with the
// server's zone set for the test; the date and time block of the
// preferences page and its store.
#include "EssentialsModule.h"
#include "OXAFakeModuleHost.h"
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Checks the date, time and Julian day tags by running small pages and comparing the returned text
// with tables of cases. The zone is a setting of the whole process, so it is fixed before each
// test and put back afterwards, which keeps expected hours independent of the machine. Cases that
// need stored preferences get a host of their own, and one test calls the Julian day handler
// directly to see its output and its status together. The last tests follow the preferences block
// from stored values to markup and from posted fields to the store.
void SetZone(const char* zone_i)
{
    // The last argument replaces a zone already set in the environment; without it the machine's
    // own setting would win.
    setenv("TZ", zone_i, 1);
    // Makes the C library read the changed variable now, since not every time function is bound to
    // look at it again.
    tzset();
}

// The body is compared whole, so a case also fails on extra spaces or on text around the expected
// words.
struct PageCase
{
    const char* page;
    const char* body;
};

class EssentialsDateTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the install, so that the module is loaded and used with the zone already
        // settled.
        SetZone("UTC");
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
    }
    // One test moves the zone three hours east, and the change would otherwise outlive it for
    // whatever runs next in this process.
    void TearDown() override { SetZone("UTC"); }

    // Taking the array by reference lets the compiler work out its length, so a table can grow
    // without a count to keep in step.
    template <std::size_t N>
    void Check(const PageCase (&cases_i)[N])
    {
        for (const auto& c : cases_i)
            EXPECT_EQ(c.body, myHost.RunPage(c.page).body) << c.page;
    }

    OXAModuleTestHost myHost;
};

// 1 January 2000 (a Saturday), 14:05:09 local time.
#define AT_1405 " value=\"20000101140509\""

// The parameters are handled in the order written, so text, html and format values can alternate
// and repeat. For oxaDate a text on its own is enough to suppress the default format.
TEST_F(EssentialsDateTimeTest, FormatWordsTextAndHTMLInParameterOrder)
{
    // In the long case 5 January 2004 is a Monday and its numeric weekday is 2, so weeks are
    // numbered from Sunday as 1. The padded forms differ from the plain ones just in leading
    // zeros: day of year 5 becomes 005.
    const PageCase cases[] = {
        {"<oxaDate" AT_1405 ">", "Saturday, January 1, 2000"},
        {"<oxaTime" AT_1405 ">", "2:05 PM"},
        {"<oxaDate" AT_1405 " format=\"longMonth\" text=\" \" format=\"day\">", "January 1"},
        {"<oxaDate" AT_1405 " text=\"only\">", "only"},
        {"<oxaDate" AT_1405 " html=\"&lt;b&gt;\" format=\"LONGYEAR\" html=\"&lt;/b&gt;\">", "<b>2000</b>"},
        // A word of the other tag's table, or none at all, writes nothing,
        // and no default follows.
        {"[<oxaDate" AT_1405 " format=\"hour\">]", "[]"},
        {"[<oxaTime" AT_1405 " format=\"longMonth\">]", "[]"},
        {"[<oxaTime" AT_1405 " format=\"nonsense\">]", "[]"},
        {"<oxaDate value=\"20040105090307\" format=\"longWeekday\" text=\"|\" format=\"shortWeekday\" text=\"|\" "
         "format=\"numericWeekday\" text=\"|\" format=\"shortMonth\" text=\"|\" format=\"numericMonth\" text=\"|\" "
         "format=\"paddedNumericMonth\" text=\"|\" format=\"paddedDay\" text=\"|\" format=\"dayOfYear\" text=\"|\" "
         "format=\"paddedDayOfYear\" text=\"|\" format=\"weekOfYear\" text=\"|\" format=\"paddedWeekOfYear\" "
         "text=\"|\" format=\"shortYear\" text=\"|\" format=\"julianDayNumber\">",
         "Monday|Mon|2|Jan|1|01|05|5|005|1|01|04|2453009"},
        {"<oxaTime value=\"20040105090307\" format=\"hour\" text=\"|\" format=\"paddedHour\" text=\"|\" "
         "format=\"militaryHour\" text=\"|\" format=\"minute\" text=\"|\" format=\"second\" text=\"|\" "
         "format=\"amPM\">",
         "9|09|09|03|07|AM"},
        // The 12-hour clock of the time tag at midnight.
        {"<oxaTime value=\"20000101000000\" format=\"hour\">", "12"},
        {"<oxaTime value=\"20000101000000\">", "12:00 AM"},
    };
    Check(cases);
}

// The server's zone is UTC here, so an offset is simply added to 14:05: 5.5 gives 19:35, shown as
// 7:35 PM.
TEST_F(EssentialsDateTimeTest, TheOffsetFromTheTag)
{
    // Both 12 and -12 show 2:05 AM, but on different days. The date case with 12 proves the move
    // into Sunday, 2 January.
    const PageCase cases[] = {
        {"<oxaTime" AT_1405 " gmtOffset=\"0\">", "2:05 PM"},
        {"<oxaTime" AT_1405 " gmtOffset=\"5.5\">", "7:35 PM"},
        {"<oxaTime" AT_1405 " gmtOffset=\"-0.5\">", "1:35 PM"},
        {"<oxaTime" AT_1405 " gmtOffset=\"12\">", "2:05 AM"},
        {"<oxaTime" AT_1405 " gmtOffset=\"-12\">", "2:05 AM"},
        {"<oxaDate" AT_1405 " gmtOffset=\"12\">", "Sunday, January 2, 2000"},
        // An offset without a value is none.
        {"<oxaTime" AT_1405 " gmtOffset=\"\">", "2:05 PM"},
    };
    Check(cases);
    // The limits themselves are allowed, as the cases above show; half an hour beyond either one
    // is refused.
    for (const char* offset : {"12.5", "-12.5", "100"}) {
        const OXAModuleTestPage page =
            myHost.RunPage(std::string("<oxaTime" AT_1405 " gmtOffset=\"") + offset + "\">after");
        EXPECT_NE(std::string::npos, page.body.find("The GMT offset is invalid.")) << offset << page.body;
        // The error has two parts, the problem and the advice, and both must reach the page.
        EXPECT_NE(std::string::npos, page.body.find("Please provide a valid GMT offset.")) << offset;
        EXPECT_EQ(std::string::npos, page.body.find("after")) << offset;
    }
}

TEST_F(EssentialsDateTimeTest, TheOffsetFromTheRegionAndTheServersZone)
{
    // In this form of zone name the sign is turned round: minus 3 means local time is ahead of
    // GMT. A local 14:05 is therefore 11:05 GMT.
    SetZone("XYZ-3"); // three hours east of GMT
    // A stored offset counts from GMT and has effect when the switch is on: with -5.5, 11:05
    // becomes 5:35 AM. With the switch at "no" the stored 5 is ignored, and a switch without an
    // offset works as 0.
    const struct
    {
        const char* use;    // null: not stored
        const char* offset; // null: not stored
        const char* page;
        const char* body;
    } cases[] = {
        {nullptr, nullptr, "<oxaTime" AT_1405 ">", "2:05 PM"},
        {"no", "5", "<oxaTime" AT_1405 ">", "2:05 PM"},
        {"yes", "0", "<oxaTime" AT_1405 ">", "11:05 AM"},
        {"on", nullptr, "<oxaTime" AT_1405 ">", "11:05 AM"},
        {"yes", "-5.5", "<oxaTime" AT_1405 ">", "5:35 AM"},
        // The tag's own offset wins.
        {"yes", "-5.5", "<oxaTime" AT_1405 " gmtOffset=\"1\">", "12:05 PM"},
        // A stored offset out of bounds fails as a tag's would.
        {"yes", "13", "<oxaTime" AT_1405 ">[", "(error)"},
    };
    for (const auto& c : cases) {
        // A new host for every case keeps "not stored" true; on a shared host a null would leave
        // the preference of the case before in place.
        OXAModuleTestHost host;
        ASSERT_TRUE(host.Install(OXA_MODULE_UNDER_TEST));
        if (c.use)
            host.SetPreference("returnGMTOffsetByDefault", c.use);
        if (c.offset)
            host.SetPreference("gmtOffset", c.offset);
        const std::string body = host.RunPage(c.page).body;
        // "(error)" is a marker of this table, not page text: the error page is searched for its
        // message instead of being compared whole.
        if (std::string(c.body) == "(error)")
            EXPECT_NE(std::string::npos, body.find("The GMT offset is invalid.")) << body;
        else
            EXPECT_EQ(c.body, body) << c.use << " " << c.offset << " " << c.page;
    }
}

TEST_F(EssentialsDateTimeTest, JulianDaysComputed)
{
    // Here a day number is whole at midnight and the hour adds its share of 24: 6 gives .25, 6 PM
    // gives .75 and 11 PM gives .95833333. Steps are added the same way, so 90 minutes are 1.5 /
    // 24 = .0625. Month 13 of 1999 with day 31 lands on 31 January 2000.
    const PageCase cases[] = {
        {"<oxaJulianDay month=\"December\" day=\"31\" year=\"1999\">", "2451543"},
        {"<oxaJulianDay month=\"dec\" day=\"31\" year=\"1999\" hour=\"6\" ampm=\"PM\">", "2451543.75"},
        {"<oxaJulianDay month=\"12\" day=\"31\" year=\"1999\" hour=\"6\">", "2451543.25"},
        // Noon stays noon, midnight stays midnight.
        {"<oxaJulianDay month=\"1\" day=\"1\" year=\"2000\" hour=\"12\" ampm=\"am\">", "2451544.5"},
        {"<oxaJulianDay month=\"1\" day=\"1\" year=\"2000\" hour=\"12\" ampm=\"pm\">", "2451544.5"},
        {"<oxaJulianDay month=\"1\" day=\"1\" year=\"2000\" hour=\"0\" ampm=\"pm\">", "2451544"},
        {"<oxaJulianDay month=\"1\" day=\"1\" year=\"2000\" hour=\"11\" ampm=\"pm\">", "2451544.95833333"},
        {"<oxaJulianDay month=\"JANUARY\" day=\"1\" year=\"2000\" hour=\"6\" dateOnly=\"yes\">", "2451544"},
        // Month 13 and day 0 roll over, unchecked.
        {"<oxaJulianDay month=\"13\" day=\"31\" year=\"1999\">", "2451574"},
        {"<oxaJulianDay month=\"1\" day=\"0\" year=\"2000\">", "2451543"},
        {"<oxaJulianDay month=\"Fe\" day=\"1\" year=\"2000\">", "2451513"}, // not a month name: 0, December 1999
        // Steps in every unit.
        {"<oxaJulianDay month=\"1\" day=\"2\" year=\"2000\" relativeStep=\"-1\" relativeUnits=\"days\">", "2451544"},
        {"<oxaJulianDay month=\"1\" day=\"1\" year=\"2000\" relativeStep=\"6\" relativeUnits=\"HOURS\">",
         "2451544.25"},
        {"<oxaJulianDay month=\"1\" day=\"1\" year=\"2000\" relativeStep=\"90\" relativeUnits=\"minutes\">",
         "2451544.0625"},
        {"<oxaJulianDay month=\"1\" day=\"1\" year=\"2000\" relativeStep=\"43200\" relativeUnits=\"seconds\">",
         "2451544.5"},
        // A zero step needs no unit.
        {"<oxaJulianDay month=\"1\" day=\"1\" year=\"2000\" relativeStep=\"0\" relativeUnits=\"weeks\">", "2451544"},
    };
    Check(cases);
}

TEST_F(EssentialsDateTimeTest, JulianDaysOfThePresent)
{
    // Today's number, as the server's clock gives it (computed on either
    // side of the page, in case midnight passes).
    const auto today = [] {
        // Read separately on each call, because the day may change while the pages run.
        const std::time_t now = std::time(nullptr);
        // 2440587 is the number of 1 January 1970 in this count. As a check, 1 January 2000 is
        // 10957 days later, which gives 2451544. The whole-number division drops the time of day,
        // and with the zone at UTC this is also the server's local day.
        return std::to_string(static_cast<long>(now / 86400) + 2440587);
    };
    const std::string before = today();
    const std::string dateOnly = myHost.RunPage("<oxaJulianDay dateOnly=\"true\">").body;
    // This form may carry a fraction of the day, so below it is compared by its leading digits
    // alone.
    const std::string full = myHost.RunPage("<oxaJulianDay>").body;
    const std::string pmOnly = myHost.RunPage("<oxaJulianDay ampm=\"pm\" dateOnly=\"1\">").body;
    const std::string yesterday =
        myHost.RunPage("<oxaJulianDay relativeStep=\"-1\" relativeUnits=\"days\" dateOnly=\"1\">").body;
    const std::string after = today();
    EXPECT_TRUE(dateOnly == before || dateOnly == after) << dateOnly;
    // Five digits are used instead of all seven, so that a midnight between the two pages seldom
    // matters.
    EXPECT_EQ(0u, full.find(dateOnly.substr(0, 5))) << full;
    EXPECT_TRUE(pmOnly == before || pmOnly == after) << "no part given: ampm is not looked at";
    // One day back is worked out from both readings, since the page may have run on either side of
    // midnight.
    EXPECT_TRUE(yesterday == std::to_string(std::stol(before) - 1) || yesterday == std::to_string(std::stol(after) - 1))
        << yesterday;
}

TEST_F(EssentialsDateTimeTest, AnUnknownUnitIsAnError)
{
    // The unit holds angle brackets so that the message can be checked for escaping; the quotes
    // around it are written as entities too.
    const OXAModuleTestPage page = myHost.RunPage(
        "<oxaJulianDay month=\"1\" day=\"1\" year=\"2000\" relativeStep=\"1\" relativeUnits=\"we<e>ks\">");
    EXPECT_NE(std::string::npos,
              page.body.find("The value &quot;we&lt;e&gt;ks&quot; is an invalid relative units value."))
        << page.body;
}

// The handler alone: the unstepped day is its output all the same.
TEST(EssentialsJulianDayTest, AnUnknownUnitStillWritesTheUnsteppedDay)
{
    // An unknown word and an empty unit must fail alike, as long as the step is not zero.
    for (const char* units : {"weeks", ""}) {
        OXAFakeModuleHost host;
        host.tag = "oxaJulianDay";
        host.tagParameters = {{"month", "1"}, {"day", "1"}, {"year", "2000"}, {"hour", "12"},
                              {"relativeStep", "2"}, {"relativeUnits", units}};
        OXAString output;
        // The handler reports the failure through its status, even though it also fills the
        // output.
        EXPECT_EQ(kOXAStatusInvalidValue, ProcessJulianDay(host.Info(), output)) << units;
        // 2451544 plus 12 / 24 is 2451544.5: the hour is applied and the step of 2 is left out.
        EXPECT_EQ("2451544.5", std::string(output.GetCStringAccess())) << units;
        // Stops the test here if the count is wrong, because the next check reads the first
        // recorded call.
        ASSERT_EQ(1u, host.CallsOf(kOXAServerSetErrorInformation).size());
        EXPECT_EQ("Please specify a valid relative units value.  Valid values include &quot;seconds&quot;, "
                  "&quot;minutes&quot;, &quot;hours&quot;, and &quot;days&quot;.",
                  host.CallsOf(kOXAServerSetErrorInformation)[0].text2);
    }
}

TEST_F(EssentialsDateTimeTest, JulianDaysFormatted)
{
    // The way back from a number: 2451543.75 is three quarters through 31 December 1999, hence
    // 18:00:00, which is 6 on the 12-hour clock with PM. An unknown format falls back to the long
    // date, whereas oxaTime writes nothing for one.
    const PageCase cases[] = {
        {"<oxaJulianDay julianDay=\"2451544\">", "January 1, 2000"},
        {"<oxaJulianDay julianDay=\"2451544\" format=\"longWeekday\">", "Saturday"},
        {"<oxaJulianDay julianDay=\"2451544\" format=\"daySuffix\">", "January 1, 2000  00:00:00"},
        {"<oxaJulianDay julianDay=\"2451544\" format=\"unknown\">", "January 1, 2000"},
        // Text and html count as no format: the long date follows.
        {"<oxaJulianDay julianDay=\"2451544\" text=\"On \">", "On January 1, 2000"},
        {"<oxaJulianDay julianDay=\"2451544\" html=\"&lt;i&gt;\">", "<i>January 1, 2000"},
        // The Julian hour at midnight is 0, unlike the time tag's.
        {"<oxaJulianDay julianDay=\"2451544\" format=\"hour\">", "0"},
        {"<oxaJulianDay julianDay=\"2451543.75\" format=\"hour\" text=\"|\" format=\"paddedHour\" text=\"|\" "
         "format=\"militaryHour\" text=\"|\" format=\"minute\" text=\"|\" format=\"second\" text=\"|\" "
         "format=\"AMPM\" text=\"|\" format=\"time\" text=\"|\" format=\"date\">",
         "6|06|18|00|00|PM|18:00:00|December 31, 1999"},
        {"<oxaJulianDay julianDay=\"2453009\" format=\"longMonth\" text=\"|\" format=\"shortMonth\" text=\"|\" "
         "format=\"numericMonth\" text=\"|\" format=\"paddedNumericMonth\" text=\"|\" format=\"day\" text=\"|\" "
         "format=\"paddedDay\" text=\"|\" format=\"shortWeekday\" text=\"|\" format=\"numericWeekday\" text=\"|\" "
         "format=\"longYear\" text=\"|\" format=\"shortYear\" text=\"|\" format=\"dayOfYear\" text=\"|\" "
         "format=\"paddedDayOfYear\" text=\"|\" format=\"julianDayNumber\">",
         "January|Jan|1|01|5|05|Mon|2|2004|04|5|005|2453009"},
    };
    Check(cases);
}

// The block as the page must show it, for a checkbox and a selected option.
std::string ExpectedBlock(bool checked_i, const std::string& selected_i)
{
    // Written out in full, not taken from the module, so that the comparison is independent of the
    // code under test. Letter case and line ends count.
    std::string html = "<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">"
                       "\r\n<tr>\r\n<td width=\"16\" valign=\"top\" align=\"right\">"
                       "<input type=\"checkbox\" name=\"oxaDateAndTimePrefs_UseGMT\"";
    html += checked_i ? " CHECKED" : "";
    html += "></td>\r\n<td valign=\"top\" align=\"left\" colspan=\"2\">Return the date and time information "
            "<select name=\"oxaDateAndTimePrefs_GMTOffset\">";
    // Counts in half hours to stay with whole numbers: -24 to 24 stands for -12 to 12, which makes
    // 49 options.
    for (int half = -24; half <= 24; ++half) {
        // Division cuts toward zero, so -11 gives -5 and the suffix turns it into "-5.5".
        std::string text = std::to_string(half / 2);
        // Half hours get ".5" added. For -1 the division gives 0 and loses the sign, so the minus
        // is put back to make "-0.5".
        if (half % 2 != 0)
            text = (half < 0 && half > -2 ? "-" : "") + text + ".5";
        // The match is by text, so a value that is no option, such as "(none)", selects nothing.
        html += "<option" + std::string(text == selected_i ? " selected" : "") + ">" + text + "</option>";
    }
    html += "</select> hours relative to GMT by default.</td>\r\n</tr>"
            "\r\n<tr>\r\n<td width=\"16\" valign=\"top\" align=\"right\"></td>"
            "\r\n<td width=\"16\" valign=\"top\" align=\"right\"></td>"
            "\r\n<td valign=\"top\" align=\"left\"><font size=\"-1\" color=\"#333333\">With this option enabled, the "
            "&lt;oxaDate&gt; and &lt;oxaTime&gt; tags will automatically generate information relative to GMT "
            "unless specifically overriden with the use of the gmtOffset parameter.<br><br>With this option "
            "disabled, the &lt;oxaDate&gt; and &lt;oxaTime&gt; tags will generate information based on the "
            "server's local time unless specifically overriden with the use of the gmtOffset parameter.</font>"
            "</td>\r\n</tr>\r\n</table>";
    return html;
}

TEST_F(EssentialsDateTimeTest, ThePreferencesBlockFollowsTheCheckboxes)
{
    // The box is checked for "on", "yes" and "1", and not for "no", "off" or a missing value. A
    // missing offset selects 0, while 3.25 and "garbage" match no half hour and leave every option
    // unselected.
    const struct
    {
        const char* use;
        const char* offset;
        bool checked;
        const char* selected;
    } cases[] = {
        {nullptr, nullptr, false, "0"},
        {"on", "-5.5", true, "-5.5"},
        {"yes", "-5.50", true, "-5.5"}, // compared as numbers
        {"no", "3.25", false, "(none)"},
        {"off", "12", false, "12"},
        {"1", "garbage", true, "(none)"},
    };
    for (const auto& c : cases) {
        OXAModuleTestHost host;
        ASSERT_TRUE(host.Install(OXA_MODULE_UNDER_TEST));
        if (c.use)
            host.SetPreference("returnGMTOffsetByDefault", c.use);
        if (c.offset)
            host.SetPreference("gmtOffset", c.offset);
        const std::string page = host.GetPreferencesPage();
        // Includes the markup around the block, up to the end of the page, so the test also fixes
        // the block's place as the last thing shown.
        const std::string block = "</table>\r\n</td>\r\n</tr>\r\n<tr>\r\n<td>" + ExpectedBlock(c.checked, c.selected)
                                  + "\r\n</td>\r\n</tr>\r\n</table>";
        // Has to stop the test on a short page: the subtraction below would wrap round to a huge
        // position and substr would throw.
        ASSERT_GE(page.size(), block.size());
        EXPECT_EQ(block, page.substr(page.size() - block.size())) << c.use << " " << c.offset;
    }
}

TEST_F(EssentialsDateTimeTest, TheStoreKeepsWhatWasPosted)
{
    // A browser sends nothing for an unchecked box, so a missing field is stored as "no", and a
    // missing offset as "0". Other values are kept as posted, even 99, although an offset beyond
    // 12 is refused when a tag comes to use it.
    const struct
    {
        OXAModuleTestRequest::Fields posted;
        const char* use;
        const char* offset;
    } cases[] = {
        {{{"oxaDateAndTimePrefs_UseGMT", "on"}, {"oxaDateAndTimePrefs_GMTOffset", "5.5"}}, "on", "5.5"},
        {{{"oxaDateAndTimePrefs_GMTOffset", "-12"}}, "no", "-12"},
        {{}, "no", "0"},
        {{{"oxaDateAndTimePrefs_UseGMT", "whatever"}, {"oxaDateAndTimePrefs_GMTOffset", "99"}}, "whatever", "99"},
    };
    // One host serves all the cases, so each post must replace what the one before stored. The
    // empty post shows this: -12 becomes 0 and does not stay.
    for (const auto& c : cases) {
        myHost.PostPreferences(c.posted);
        // A preference that was not stored turns into "(none)", which fails the comparison with a
        // readable value.
        EXPECT_EQ(c.use, myHost.GetPreference("returnGMTOffsetByDefault").value_or("(none)"));
        EXPECT_EQ(c.offset, myHost.GetPreference("gmtOffset").value_or("(none)"));
    }
}

} // namespace
