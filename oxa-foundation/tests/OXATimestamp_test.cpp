/*
 * Checks a date and time held as a day number and the seconds of that day. The first tests pin
 * down the conversions between day numbers and calendar dates, on which later results rest; then
 * come setters, steps by seconds, days and months, and the current time. The format tests replace
 * keywords wrapped in 0x01 bytes and move the shown time by an offset from GMT, and the last ones
 * read text back. Where an expected text or value depends on the local zone, a ScopedTimeZone sets
 * TZ first and puts it back afterwards.
 */
#include "OXATimestamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
// Wide, unchecked fields, so that a table can also hold dates outside the calendar, such as month
// 0 or 30 February.
struct Date
{
    OXAUInt32 year, month, day;
};

void ExpectDate(const OXATimestamp& timestamp_i, OXAUInt32 year_i, OXAUInt32 month_i, OXAUInt32 day_i)
{
    EXPECT_EQ(year_i, timestamp_i.GetYear());
    EXPECT_EQ(month_i, timestamp_i.GetMonth());
    EXPECT_EQ(day_i, timestamp_i.GetDay());
}

void ExpectTime(const OXATimestamp& timestamp_i, OXAUInt32 hour_i, OXAUInt32 minute_i, OXAUInt32 second_i)
{
    EXPECT_EQ(hour_i, timestamp_i.GetHour());
    EXPECT_EQ(minute_i, timestamp_i.GetMinute());
    EXPECT_EQ(second_i, timestamp_i.GetSecond());
}

// Sets the process's zone for one test and puts the old one back.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone_i)
    {
        // The old value is copied before setenv, which may change the text that getenv pointed to.
        // myHadZone tells an unset TZ from one set to nothing, so that the destructor restores the
        // right one of the two.
        const char* old = std::getenv("TZ");
        myHadZone = old != nullptr;
        if (old)
            myOldZone = old;
        setenv("TZ", zone_i, 1);
        // The C library is sure to take up a changed TZ only after tzset.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (myHadZone)
            setenv("TZ", myOldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool myHadZone = false;
    std::string myOldZone;
};
} // namespace

TEST(OXATimestamp, DayNumbersAreJulianDayNumberLessOne)
{
    // 2000-01-01 has Julian day number 2451545 and is 2451544 here. Weekdays run from 1 for Sunday
    // to 7 for Saturday, and every row fits (day number + 2) mod 7 + 1: 2451544 mod 7 is 4, and 6
    // + 1 = 7. Dates before 1582 follow the Gregorian rules too.
    struct
    {
        Date date;
        OXAUInt32 dayNumber;
        OXAUInt32 weekday;
    } cases[] = {
        {{2000, 1, 1}, 2451544, 7},
        {{2000, 1, 2}, 2451545, 1},
        {{1970, 1, 1}, 2440587, 5},
        {{1, 1, 1}, 1721425, 2},
        {{65535, 12, 31}, 25657590, 3},
        {{9999, 12, 31}, 5373483, 6},
        {{2000, 2, 29}, 2451603, 3},
        {{1900, 3, 1}, 2415079, 5},
        {{1582, 10, 15}, 2299160, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dayNumber);
        EXPECT_EQ(c.dayNumber, OXATimestamp::GetJDNFromMDY(c.date.month, c.date.day, c.date.year));
        OXAUInt32 month = 0, day = 0, year = 0;
        OXATimestamp::GetMDYFromJDN(c.dayNumber, month, day, year);
        EXPECT_EQ(c.date.year, year);
        EXPECT_EQ(c.date.month, month);
        EXPECT_EQ(c.date.day, day);
        EXPECT_EQ(c.weekday, OXATimestamp::GetDayOfWeek(c.dayNumber));
    }
}

TEST(OXATimestamp, ConversionsAreInversesForEveryDayOfYearsOneTo65535)
{
    // A calendar counted day by day runs alongside, because the two conversions could share a
    // mistake that cancels out in a round trip. It starts with the first day of year 1, day number
    // 1721425. After five failures the loop stops, which keeps the output short.
    OXAUInt32 expectedMonth = 1, expectedDay = 1, expectedYear = 1;
    OXAUInt32 failures = 0;
    for (OXAUInt32 dayNumber = 1721425; dayNumber <= 25657590 && failures < 5; ++dayNumber) {
        OXAUInt32 month, day, year;
        OXATimestamp::GetMDYFromJDN(dayNumber, month, day, year);
        if (month != expectedMonth || day != expectedDay || year != expectedYear ||
            OXATimestamp::GetJDNFromMDY(month, day, year) != dayNumber) {
            ADD_FAILURE() << "day number " << dayNumber << " gives " << year << "-" << month << "-" << day;
            ++failures;
        }
        // The next calendar day, counted independently.
        if (++expectedDay > OXATimestamp::GetDaysInMonth(static_cast<OXAUInt8>(expectedMonth),
                                                         static_cast<OXAUInt16>(expectedYear))) {
            expectedDay = 1;
            if (++expectedMonth > 12) {
                expectedMonth = 1;
                ++expectedYear;
            }
        }
    }
}

TEST(OXATimestamp, PartsOutsideTheCalendarRollOver)
{
    // The surplus is counted on from the month given: February 2001 has 28 days, so its 30th is 2
    // March. In the last row month 0 of year 5 is December of year 4, and day 0 of that is the
    // last of November.
    struct
    {
        Date written;
        Date meant;
    } cases[] = {
        {{2001, 3, 0}, {2001, 2, 28}},   // day 0: last day of the month before
        {{2000, 3, 0}, {2000, 2, 29}},
        {{2001, 2, 30}, {2001, 3, 2}},
        {{2001, 13, 1}, {2002, 1, 1}},
        {{2001, 0, 15}, {2000, 12, 15}}, // month 0: December of the year before
        {{1900, 2, 29}, {1900, 3, 1}},
        {{5, 0, 0}, {4, 11, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.written.year) + "-" + std::to_string(c.written.month) + "-" +
                     std::to_string(c.written.day));
        ExpectDate(OXATimestamp(static_cast<OXAUInt16>(c.written.year), static_cast<OXAUInt8>(c.written.month),
                                static_cast<OXAUInt8>(c.written.day), 0, 0, 0),
                   c.meant.year, c.meant.month, c.meant.day);
    }
}

TEST(OXATimestamp, LeapYearsAndMonthLengths)
{
    // Years divisible by 4 are leap years, except full centuries not divisible by 400; year 0
    // counts as one.
    struct
    {
        OXAUInt16 year;
        bool leap;
    } years[] = {{2000, true}, {1900, false}, {2004, true}, {2001, false}, {1600, true}, {2100, false}, {0, true}};
    for (const auto& y : years)
        EXPECT_EQ(y.leap, OXATimestamp::IsALeapYear(y.year)) << y.year;

    // Indexed by month; the zeros at both ends are the answer for months 0 and 13, which do not
    // exist.
    const OXAUInt8 lengths[14] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 0};
    for (OXAUInt8 month = 0; month < 14; ++month)
        EXPECT_EQ(lengths[month], OXATimestamp::GetDaysInMonth(month, 2001)) << int(month);
    EXPECT_EQ(29, OXATimestamp::GetDaysInMonth(2, 2000));
    EXPECT_EQ(0, OXATimestamp::GetDaysInMonth(255, 2000));

    OXATimestamp leapDay(2000, 2, 29, 0, 0, 0);
    EXPECT_TRUE(leapDay.IsALeapYear());
    EXPECT_EQ(29, leapDay.GetDaysInMonth());
}

TEST(OXATimestamp, DayAndWeekOfTheYear)
{
    // Weeks here are blocks of seven days from 1 January, whatever the weekday: week = (day - 1) /
    // 7 + 1, so day 36 gives 35 / 7 + 1 = 6 and day 365 gives 53.
    struct
    {
        Date date;
        OXAUInt32 dayOfYear, week;
    } cases[] = {
        {{2001, 1, 1}, 1, 1},     {{2001, 1, 7}, 7, 1},       {{2001, 1, 8}, 8, 2},
        {{2001, 2, 5}, 36, 6},    {{2001, 12, 31}, 365, 53},  {{2000, 12, 31}, 366, 53},
        {{2000, 3, 1}, 61, 9},    {{2001, 3, 1}, 60, 9},
    };
    for (const auto& c : cases) {
        OXAUInt32 week = 0;
        EXPECT_EQ(c.dayOfYear, OXATimestamp::GetDayOfYear(c.date.month, c.date.day, c.date.year, &week))
            << c.date.year << "-" << c.date.month << "-" << c.date.day;
        EXPECT_EQ(c.week, week);
    }
    EXPECT_EQ(36u, OXATimestamp::GetDayOfYear(2, 5, 2001));
}

TEST(OXATimestamp, SecondsAndTimeParts)
{
    EXPECT_EQ(0u, OXATimestamp::GetSecondsFromHMS(0, 0, 0));
    EXPECT_EQ(86399u, OXATimestamp::GetSecondsFromHMS(23, 59, 59));
    EXPECT_EQ(47109u, OXATimestamp::GetSecondsFromHMS(13, 5, 9));
    OXAUInt32 hour, minute, second;
    OXATimestamp::GetHMSFromSeconds(47109, hour, minute, second);
    EXPECT_EQ(13u, hour);
    EXPECT_EQ(5u, minute);
    EXPECT_EQ(9u, second);

    OXATimestamp timestamp(2004, 1, 5, 9, 3, 7);
    EXPECT_EQ(OXATimestamp::GetJDNFromMDY(1, 5, 2004), timestamp.GetJulianDayNumber());
    EXPECT_EQ(9u * 3600 + 3 * 60 + 7, timestamp.GetSeconds());
    ExpectDate(timestamp, 2004, 1, 5);
    ExpectTime(timestamp, 9, 3, 7);

    OXATimestamp copy(timestamp);
    EXPECT_EQ(timestamp.GetJulianDayNumber(), copy.GetJulianDayNumber());
    EXPECT_EQ(timestamp.GetSeconds(), copy.GetSeconds());
}

TEST(OXATimestamp, SettersRefuseOutOfRangePartsAndKeepTheValue)
{
    // Starts in a month of 30 days, so that day 31 is refused for this month and not for being too
    // large in general.
    OXATimestamp timestamp(2001, 4, 30, 10, 20, 30);
    const OXAUInt32 dayNumber = timestamp.GetJulianDayNumber();
    const OXAUInt32 seconds = timestamp.GetSeconds();

    EXPECT_FALSE(timestamp.SetDay(31)); // April has 30 days
    EXPECT_FALSE(timestamp.SetMonth(13));
    EXPECT_FALSE(timestamp.SetHour(24));
    EXPECT_FALSE(timestamp.SetMinute(60));
    EXPECT_FALSE(timestamp.SetSecond(60));
    EXPECT_EQ(dayNumber, timestamp.GetJulianDayNumber());
    EXPECT_EQ(seconds, timestamp.GetSeconds());

    EXPECT_TRUE(timestamp.SetHour(23));
    EXPECT_TRUE(timestamp.SetMinute(0));
    EXPECT_TRUE(timestamp.SetSecond(59));
    ExpectTime(timestamp, 23, 0, 59);
    ExpectDate(timestamp, 2001, 4, 30);
    EXPECT_TRUE(timestamp.SetHour(0));
    ExpectTime(timestamp, 0, 0, 59);
}

TEST(OXATimestamp, DateSettersRollOverWithoutClamping)
{
    // Only the new part is checked for its range; a day that does not fit the new month is no
    // reason to refuse, and the surplus rolls on. Zero passes for day and month and means the one
    // before.
    OXATimestamp timestamp(2001, 3, 31, 12, 0, 0);
    EXPECT_TRUE(timestamp.SetMonth(4)); // 31 April is 1 May
    ExpectDate(timestamp, 2001, 5, 1);

    EXPECT_TRUE(timestamp.SetDay(0)); // the last day of April
    ExpectDate(timestamp, 2001, 4, 30);

    OXATimestamp leapDay(2000, 2, 29, 0, 0, 0);
    EXPECT_TRUE(leapDay.SetYear(2001));
    ExpectDate(leapDay, 2001, 3, 1);

    OXATimestamp midMonth(2001, 6, 15, 0, 0, 0);
    EXPECT_TRUE(midMonth.SetMonth(0));
    ExpectDate(midMonth, 2000, 12, 15);
    EXPECT_TRUE(midMonth.SetDay(31));
    ExpectDate(midMonth, 2000, 12, 31);
    ExpectTime(midMonth, 0, 0, 0);
}

TEST(OXATimestamp, SecondsCarryIntoDays)
{
    OXATimestamp timestamp(2001, 2, 27, 23, 59, 58);
    // 23:59:58 plus 5 seconds passes midnight, so two whole days become three: 27 February to 2
    // March.
    timestamp.AddSeconds(2 * 86400 + 5);
    ExpectDate(timestamp, 2001, 3, 2);
    ExpectTime(timestamp, 0, 0, 3);

    timestamp.SubtractSeconds(5);
    ExpectDate(timestamp, 2001, 3, 1);
    ExpectTime(timestamp, 23, 59, 58);

    // Three days lead back to 26 February 23:59:58, and 86399 seconds, one short of a day, to 25
    // February 23:59:59.
    timestamp.SubtractSeconds(86400 * 3 + 86399);
    ExpectDate(timestamp, 2001, 2, 25);
    ExpectTime(timestamp, 23, 59, 59);

    timestamp.AddSeconds(86400);
    ExpectDate(timestamp, 2001, 2, 26);
    ExpectTime(timestamp, 23, 59, 59);

    OXATimestamp clock(2000, 1, 1, 0, 30, 0);
    // The steps change the timestamp and can be chained: 00:30 less an hour is 23:30 on the day
    // before, and less 30 minutes 23:00.
    clock.SubtractHours(1).SubtractMinutes(30);
    ExpectDate(clock, 1999, 12, 31);
    ExpectTime(clock, 23, 0, 0);
    clock.AddHours(25).AddMinutes(61);
    ExpectDate(clock, 2000, 1, 2);
    ExpectTime(clock, 1, 1, 0);
}

TEST(OXATimestamp, DayWrapIsReportedAndKept)
{
    OXATimestamp timestamp(2000, 1, 1, 0, 0, 0);
    // Steps that stay in range must print nothing. Every capture is closed by reading it before
    // the next begins, as the test library allows only one at a time.
    testing::internal::CaptureStderr();
    timestamp.AddDays(10).SubtractDays(10);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(2451544u, timestamp.GetJulianDayNumber());

    testing::internal::CaptureStderr();
    // One more than the day number 2451544, so the unsigned value wraps to 0xFFFFFFFF; adding 2
    // below wraps it on to 1. Both wraps are reported on the standard error output, and the
    // wrapped value stays.
    timestamp.SubtractDays(2451545);
    EXPECT_EQ("\tFILE: \"src/OXATimestamp\"\nSTATE WARNING: days_i > myJulianDayNumber\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(0xFFFFFFFFu, timestamp.GetJulianDayNumber());

    testing::internal::CaptureStderr();
    timestamp.AddDays(2);
    EXPECT_EQ("\tFILE: \"src/OXATimestamp\"\nSTATE WARNING: myJulianDayNumber <= days_i\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(1u, timestamp.GetJulianDayNumber());
}

TEST(OXATimestamp, MonthStepsAddTheLengthOfTheCurrentMonth)
{
    // A step moves by the days of the month it starts in, not to the same day of the next: 31
    // January 2001 plus 31 days is 3 March. Going back uses the current month too, not the one
    // before, so 1 March less 31 days is 29 January rather than 1 February.
    struct
    {
        Date from;
        bool add;
        OXAUInt32 months;
        Date to;
    } cases[] = {
        {{2001, 1, 31}, true, 1, {2001, 3, 3}},
        {{2000, 1, 31}, true, 1, {2000, 3, 2}},
        {{2001, 1, 15}, true, 13, {2002, 2, 15}},
        {{2001, 3, 1}, false, 1, {2001, 1, 29}},
        {{2001, 3, 31}, false, 1, {2001, 2, 28}},
        {{2000, 3, 31}, false, 1, {2000, 2, 29}},
        {{2001, 1, 15}, false, 1, {2000, 12, 15}},
        {{2001, 5, 10}, true, 0, {2001, 5, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.year) + "-" + std::to_string(c.from.month) + "-" +
                     std::to_string(c.from.day) + (c.add ? " + " : " - ") + std::to_string(c.months));
        OXATimestamp timestamp(static_cast<OXAUInt16>(c.from.year), static_cast<OXAUInt8>(c.from.month),
                               static_cast<OXAUInt8>(c.from.day), 8, 0, 0);
        if (c.add)
            timestamp.AddMonths(c.months);
        else
            timestamp.SubtractMonths(c.months);
        ExpectDate(timestamp, c.to.year, c.to.month, c.to.day);
        ExpectTime(timestamp, 8, 0, 0);
    }
}

// Large counts skip whole 400-year cycles; they must land where single steps do.
TEST(OXATimestamp, LargeMonthCountsMatchSingleSteps)
{
    const Date starts[] = {{2001, 1, 31}, {2000, 2, 29}, {2001, 7, 15}, {2001, 3, 1}, {2001, 3, 31}, {2001, 12, 2}};
    // 4800 months are 400 years, after which the calendar repeats, so this count covers three
    // whole cycles and a rest of 17 months. The starts include month ends and a leap day, where
    // the day of the month is most easily lost.
    const OXAUInt32 count = 3 * 4800 + 17;
    for (const auto& start : starts) {
        for (bool add : {true, false}) {
            SCOPED_TRACE(std::to_string(start.year) + "-" + std::to_string(start.month) + "-" +
                         std::to_string(start.day) + (add ? " forward" : " backward"));
            // Moved on by 2000 years, five whole cycles, which keeps the leap pattern and leaves
            // room for some 1200 years backward.
            OXATimestamp stepped(static_cast<OXAUInt16>(start.year + 2000), static_cast<OXAUInt8>(start.month),
                                 static_cast<OXAUInt8>(start.day), 0, 0, 0);
            OXATimestamp jumped(stepped);
            for (OXAUInt32 step = 0; step < count; ++step)
                add ? stepped.AddMonths(1) : stepped.SubtractMonths(1);
            add ? jumped.AddMonths(count) : jumped.SubtractMonths(count);
            EXPECT_EQ(stepped.GetJulianDayNumber(), jumped.GetJulianDayNumber());
        }
    }

    OXATimestamp farAway(2001, 7, 15, 0, 0, 0);
    // 150 cycles are 60000 years. On the way back the extra month is the 31 days of July, so the
    // 15th becomes 14 June.
    farAway.AddMonths(4800 * 150);
    ExpectDate(farAway, 62001, 7, 15);
    farAway.SubtractMonths(4800 * 150 + 1);
    ExpectDate(farAway, 2001, 6, 14);
}

TEST(OXATimestamp, NowIsTheLocalDateAndTime)
{
    ScopedTimeZone zone("EST5");
    // The clock may tick between the calls, so the value has to lie between two readings, not
    // equal one. The day number of 1 January 1970, 2440587, ties the two scales together.
    time_t before = time(nullptr);
    OXATimestamp now;
    time_t after = time(nullptr);
    // Back to UTC seconds since 1970: EST5 is five hours behind, all year.
    long long utc = (static_cast<long long>(now.GetJulianDayNumber()) - 2440587) * 86400 + now.GetSeconds() + 5 * 3600;
    EXPECT_LE(static_cast<long long>(before), utc);
    EXPECT_GE(static_cast<long long>(after), utc);
}

namespace
{
// A keyword wrapped in its two 0x01 bytes.
std::string Keyword(const char* name_i)
{
    return std::string("\x01") + name_i + "\x01";
}

// The offset has an effect only when useOffset_i is true; otherwise the text shows the value as
// stored.
std::string Format(const OXATimestamp& timestamp_i, const std::string& format_i, bool useOffset_i = false,
                   const char* offset_i = "0")
{
    OXAString result = timestamp_i.Get(OXAString(format_i.data(), static_cast<OXAUInt32>(format_i.size())),
                                       useOffset_i, OXANumber(offset_i));
    return std::string(result.GetCStringAccess(), result.GetLength());
}
} // namespace

TEST(OXATimestampFormat, RFC1123LocalAndMovedToGMT)
{
    // Fixes the local offset at -0500, so that the move to GMT adds five hours: 13:05:09 becomes
    // 18:05:09.
    ScopedTimeZone zone("EST5");
    OXATimestamp timestamp(2000, 1, 1, 13, 5, 9);
    EXPECT_EQ("Sat, 01 Jan 2000 13:05:09 -0500", Format(timestamp, OXATimestamp::kFormatRFC1123));
    EXPECT_EQ("Sat, 01 Jan 2000 18:05:09 GMT", Format(timestamp, OXATimestamp::kFormatRFC1123, true, "0"));
    EXPECT_EQ("13:05:09", Format(timestamp, OXATimestamp::kFormatMilitaryTime));
    EXPECT_EQ("1/01/2000", Format(timestamp, OXATimestamp::kFormatNumericalDate));
    // The value itself is not moved.
    EXPECT_EQ(13, timestamp.GetHour());
}

TEST(OXATimestampFormat, EveryKeywordOnOneDate)
{
    // The zone is set for the GMTo row. The date has one-digit parts, so that padded and plain
    // keywords differ: 0h gives 09 and h gives 9.
    ScopedTimeZone zone("EST5");
    OXATimestamp timestamp(2005, 2, 5, 9, 3, 7); // a Saturday
    struct
    {
        const char* keyword;
        const char* text;
    } cases[] = {
        {"h", "9"},          {"0h", "09"},      {"hh", "09"},      {"m", "3"},     {"0m", "03"},
        {"s", "7"},          {"0s", "07"},      {"AMPM", "AM"},    {"MN", "February"},
        {"AMN", "Feb"},      {"M", "2"},        {"0M", "02"},      {"D", "5"},     {"0D", "05"},
        {"YYYY", "2005"},    {"YY", "05"},      {"DW", "Saturday"}, {"ADW", "Sat"}, {"#DW", "7"},
        {"DY", "36"},        {"0DY", "036"},    {"WY", "6"},       {"0WY", "06"},  {"JD", "2453406"},
        {"GMTo", "-0500"},
    };
    // The angle brackets show whether a replacement takes both 0x01 bytes with it and nothing
    // beside them.
    for (const auto& c : cases)
        EXPECT_EQ(std::string("<") + c.text + ">", Format(timestamp, "<" + Keyword(c.keyword) + ">")) << c.keyword;
}

TEST(OXATimestampFormat, ClockHoursAndYears)
{
    // On the twelve-hour clock hours 0 and 12 both show as 12, told apart by AMPM, while hh runs
    // from 00 to 23. A year below 1000 is not filled up to four digits, and YY is the last two:
    // 999 gives 99.
    struct
    {
        OXAUInt16 year;
        OXAUInt8 hour, minute;
        const char* text; // h|0h|hh|AMPM|YYYY|YY
    } cases[] = {
        {2001, 0, 30, "12|12|00|AM|2001|01"}, {2001, 11, 59, "11|11|11|AM|2001|01"},
        {2001, 12, 0, "12|12|12|PM|2001|01"}, {2001, 13, 0, "1|01|13|PM|2001|01"},
        {2005, 23, 0, "11|11|23|PM|2005|05"}, {999, 9, 0, "9|09|09|AM|999|99"},
        {2000, 1, 0, "1|01|01|AM|2000|00"},
    };
    const std::string format = Keyword("h") + "|" + Keyword("0h") + "|" + Keyword("hh") + "|" + Keyword("AMPM") +
                               "|" + Keyword("YYYY") + "|" + Keyword("YY");
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Format(OXATimestamp(c.year, 6, 1, c.hour, c.minute, 0), format)) << int(c.hour);
}

TEST(OXATimestampFormat, KeywordsAreReplacedInTableOrder)
{
    OXATimestamp timestamp(2001, 1, 8, 13, 5, 9);
    // The order of the keywords decides, not their place in the text: in the second row h takes
    // the shared byte although m stands first, which leaves m without its end. Letter case counts,
    // so H is no keyword.
    struct
    {
        std::string format;
        std::string text;
    } cases[] = {
        // "h" comes first and takes the shared 0x01 byte from "m".
        {"\x01h\x01m\x01", "1m\x01"},
        {"\x01m\x01h\x01", "\x01m1"},
        // A longer keyword is not found by a shorter one.
        {Keyword("hh") + Keyword("h"), "131"},
        {Keyword("D") + "/" + Keyword("D") + " " + Keyword("0WY"), "8/8 02"},
        {"no keywords: h m \x01 s", "no keywords: h m \x01 s"},
        {"\x01" "H" "\x01", "\x01" "H" "\x01"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Format(timestamp, c.format)) << c.format;
}

TEST(OXATimestampFormat, OffsetsMoveTheShownTimeButNotTheDayNumber)
{
    ScopedTimeZone zone("EST5");
    // 20:10 at -0500 is 01:10 GMT on the next day, month and year. The offset is then added: -7.5
    // gives 17:40, back on 31 December. DY follows the shown date, while JD stays at the stored
    // day 2451909.
    OXATimestamp timestamp(2000, 12, 31, 20, 10, 0);
    const std::string format = Keyword("YYYY") + "-" + Keyword("0M") + "-" + Keyword("0D") + " " +
                               Keyword("hh") + ":" + Keyword("0m") + " " + Keyword("GMTo") + " " + Keyword("DY") +
                               " " + Keyword("JD");
    struct
    {
        const char* offset;
        const char* text;
    } cases[] = {
        {"0", "2001-01-01 01:10 GMT 1 2451909"},
        {"5.5", "2001-01-01 06:40 +0530 1 2451909"},
        {"-5", "2000-12-31 20:10 -0500 366 2451909"},
        {"-7.5", "2000-12-31 17:40 -0730 366 2451909"},
        {"-10", "2000-12-31 15:10 -1000 366 2451909"},
        // The zone text shows only whole and half hours; the move is exact.
        {"5.75", "2001-01-01 06:55 +0500 1 2451909"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Format(timestamp, format, true, c.offset)) << c.offset;

    // Without useOffset, or with a null offset, the value is shown as it is.
    EXPECT_EQ("2000-12-31 20:10 -0500 366 2451909", Format(timestamp, format, false, "3"));
    EXPECT_EQ("2000-12-31 20:10 -0500 366 2451909", Format(timestamp, format, true, ""));
}

TEST(OXATimestampFormat, LocalOffsetIsTruncatedToWholeHours)
{
    ScopedTimeZone zone("IST-5:30"); // five and a half hours east, all year
    OXATimestamp timestamp(2000, 1, 1, 13, 5, 9);
    // The local offset is cut to 5 hours both in the zone text and in the move below: 13:05
    // becomes 08:05, not 07:35.
    EXPECT_EQ("Sat, 01 Jan 2000 13:05:09 +0500", Format(timestamp, OXATimestamp::kFormatRFC1123));
    EXPECT_EQ("Sat, 01 Jan 2000 08:05:09 GMT", Format(timestamp, OXATimestamp::kFormatRFC1123, true, "0"));
}

TEST(OXATimestampFormat, OperatingSystemFormats)
{
    OXATimestamp timestamp(2000, 1, 1, 13, 5, 9);
    OXAString time = timestamp.Get(OXATimestamp::GetOperatingSystemTimeFormatString(), false, OXANumber("0"));
    EXPECT_STREQ("1:05 PM", time.GetCStringAccess());
    OXAString date = timestamp.Get(OXATimestamp::GetOperatingSystemDateFormatString(), false, OXANumber("0"));
    EXPECT_STREQ("Saturday, January 1, 2000", date.GetCStringAccess());
}

TEST(OXATimestampFormat, ZoneTextFromHours)
{
    // A half hour gives 30 minutes; the quarter fractions here are dropped, not rounded, so 5.75
    // is +0500 and 0.25 is GMT. The sign survives when the hours are zero, as in -0030, and the
    // hours are not held to two digits.
    struct
    {
        const char* hours;
        const char* zone;
    } cases[] = {
        {"0", "GMT"},       {"-5", "-0500"},   {"5.5", "+0530"},  {"5.75", "+0500"}, {"-0.5", "-0030"},
        {"10", "+1000"},    {"-10.5", "-1030"}, {"0.25", "GMT"},  {"+3", "+0300"},   {"123", "+12300"},
        {"", "GMT"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.zone, OXATimestamp::GetTimeZoneString(OXANumber(c.hours)).GetCStringAccess()) << c.hours;
}

TEST(OXATimestampFormat, ZoneNumberFromText)
{
    // A missing sign means plus, blanks and line ends around the zone are skipped, and GMT is read
    // in small letters too, but not with a sign. Numbers need four digits: 123 and +12345 are
    // refused.
    struct
    {
        const char* zone;
        bool read;
        bool positive;
        OXAUInt32 hours, minutes;
    } cases[] = {
        {"GMT", true, true, 0, 0},         {"gmt", true, true, 0, 0},       {" \t+0200\r\n", true, true, 2, 0},
        {"-0130", true, false, 1, 30},     {"0530", true, true, 5, 30},      {"+GMT", false, false, 7, 7},
        {"123", false, false, 7, 7},       {"+12345", false, false, 7, 7},  {"", false, false, 7, 7},
    };
    for (const auto& c : cases) {
        bool positive = false;
        // Preset to 7, which no readable row gives, so that a refused text is seen to leave both
        // numbers as they were.
        OXAUInt32 hours = 7, minutes = 7;
        EXPECT_EQ(c.read, OXATimestamp::GetTimeZoneNumber(c.zone, positive, hours, minutes)) << c.zone;
        EXPECT_EQ(c.positive, positive) << c.zone;
        EXPECT_EQ(c.hours, hours) << c.zone;
        EXPECT_EQ(c.minutes, minutes) << c.zone;
    }
}

TEST(OXATimestamp, FourteenDigitTextForm)
{
    // Month 0 and day 0 roll back as they do in the constructor: year 5 becomes 30 November of
    // year 4, and year 1 the same day of year 0. A year below 1000 is read without a leading zero,
    // from 13 digits.
    struct
    {
        const char* text;
        Date date;
        OXAUInt32 hour, minute, second;
    } cases[] = {
        {"20040229235959", {2004, 2, 29}, 23, 59, 59},
        {"20040105090307", {2004, 1, 5}, 9, 3, 7},
        {"9991231000000", {999, 12, 31}, 0, 0, 0},
        {"5", {4, 11, 30}, 0, 0, 0},  // year 5, month 0, day 0
        {"123", {0, 11, 30}, 0, 0, 23}, // second 23, year 1, month 0, day 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OXATimestamp timestamp{OXAString(c.text)};
        ExpectDate(timestamp, c.date.year, c.date.month, c.date.day);
        ExpectTime(timestamp, c.hour, c.minute, c.second);
    }
    EXPECT_EQ(OXATimestamp::GetJDNFromMDY(0, 0, 5), OXATimestamp(OXAString("5")).GetJulianDayNumber());

    OXATimestamp timestamp(2004, 1, 5, 9, 3, 7);
    EXPECT_STREQ("20040105090307", timestamp.GetStringRepresentation().GetCStringAccess());
    // Writing leaves out the leading zero as well, so this text matches the one read above.
    EXPECT_STREQ("9991231000000", OXATimestamp(999, 12, 31, 0, 0, 0).GetStringRepresentation().GetCStringAccess());
    OXATimestamp readBack(2000, 1, 1, 0, 0, 0);
    EXPECT_EQ(&readBack, &readBack.Set(timestamp.GetStringRepresentation()));
    EXPECT_EQ(timestamp.GetJulianDayNumber(), readBack.GetJulianDayNumber());
    EXPECT_EQ(timestamp.GetSeconds(), readBack.GetSeconds());
}

TEST(OXATimestamp, RFC1123Dates)
{
    // The zone is taken off to reach GMT: 08:49:37 +0200 is 06:49:37, and -0130 gives 10:19:37.
    // With keepAsWritten the zone does not move the time. A header name in front, a one-digit day
    // and month names in other letter case are accepted.
    struct
    {
        const char* text;
        bool keepAsWritten;
        Date date;
        OXAUInt32 hour, minute, second;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", false, {1994, 11, 6}, 8, 49, 37},
        {"Sun, 06 Nov 1994 08:49:37 +0200", false, {1994, 11, 6}, 6, 49, 37},
        {"Sun, 06 Nov 1994 08:49:37 -0130", false, {1994, 11, 6}, 10, 19, 37},
        {"Sun, 06 Nov 1994 08:49:37 gmt", false, {1994, 11, 6}, 8, 49, 37},
        {"Sun, 06 Nov 1994 08:49:37 +0200", true, {1994, 11, 6}, 8, 49, 37},
        {"Sun, 06 nov 1994 08:49:37 0200", false, {1994, 11, 6}, 6, 49, 37},
        {"Date: Sun, 6 NOV 1994 08:49:37 GMT\r\n", false, {1994, 11, 6}, 8, 49, 37},
        // Zones the reader refuses leave the time as written.
        {"Sun, 06 Nov 1994 08:49:37 +GMT", false, {1994, 11, 6}, 8, 49, 37},
        {"Sun, 06 Nov 1994 08:49:37 123", false, {1994, 11, 6}, 8, 49, 37},
        // Moving to GMT may cross midnight and the year.
        {"Mon, 01 Jan 2001 01:00:00 +0200", false, {2000, 12, 31}, 23, 0, 0},
        {"Sun, 31 Dec 2000 23:30:00 -0100", false, {2001, 1, 1}, 0, 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OXATimestamp timestamp(2000, 1, 1, 0, 0, 0);
        EXPECT_EQ(&timestamp, &timestamp.SetFromRFC1123(c.text, c.keepAsWritten));
        ExpectDate(timestamp, c.date.year, c.date.month, c.date.day);
        ExpectTime(timestamp, c.hour, c.minute, c.second);
    }
}

TEST(OXATimestamp, TextThatIsNoRFC1123DateLeavesTheValue)
{
    // Beside plain nonsense, these have an unknown month, a two-digit year, no comma, no seconds
    // or no zone. A missing zone makes the whole text fail, unlike the unreadable zones above,
    // which still let the date and time be set.
    const char* texts[] = {
        "", "not a date", "Sun, 06 Xyz 1994 08:49:37 GMT", "Sun, 06 Nov 94 08:49:37 GMT",
        "Sun 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49 GMT", "Sun, 06 Nov 1994 08:49:37",
    };
    for (const char* text : texts) {
        OXATimestamp timestamp(2003, 4, 5, 6, 7, 8);
        timestamp.SetFromRFC1123(text, false);
        ExpectDate(timestamp, 2003, 4, 5);
        ExpectTime(timestamp, 6, 7, 8);
    }
}
