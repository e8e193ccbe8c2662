#include "OXATimestamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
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
        const char* old = std::getenv("TZ");
        myHadZone = old != nullptr;
        if (old)
            myOldZone = old;
        setenv("TZ", zone_i, 1);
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
    struct
    {
        OXAUInt16 year;
        bool leap;
    } years[] = {{2000, true}, {1900, false}, {2004, true}, {2001, false}, {1600, true}, {2100, false}, {0, true}};
    for (const auto& y : years)
        EXPECT_EQ(y.leap, OXATimestamp::IsALeapYear(y.year)) << y.year;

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
    timestamp.AddSeconds(2 * 86400 + 5);
    ExpectDate(timestamp, 2001, 3, 2);
    ExpectTime(timestamp, 0, 0, 3);

    timestamp.SubtractSeconds(5);
    ExpectDate(timestamp, 2001, 3, 1);
    ExpectTime(timestamp, 23, 59, 58);

    timestamp.SubtractSeconds(86400 * 3 + 86399);
    ExpectDate(timestamp, 2001, 2, 25);
    ExpectTime(timestamp, 23, 59, 59);

    timestamp.AddSeconds(86400);
    ExpectDate(timestamp, 2001, 2, 26);
    ExpectTime(timestamp, 23, 59, 59);

    OXATimestamp clock(2000, 1, 1, 0, 30, 0);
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
    testing::internal::CaptureStderr();
    timestamp.AddDays(10).SubtractDays(10);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(2451544u, timestamp.GetJulianDayNumber());

    testing::internal::CaptureStderr();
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
    const OXAUInt32 count = 3 * 4800 + 17;
    for (const auto& start : starts) {
        for (bool add : {true, false}) {
            SCOPED_TRACE(std::to_string(start.year) + "-" + std::to_string(start.month) + "-" +
                         std::to_string(start.day) + (add ? " forward" : " backward"));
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
    farAway.AddMonths(4800 * 150);
    ExpectDate(farAway, 62001, 7, 15);
    farAway.SubtractMonths(4800 * 150 + 1);
    ExpectDate(farAway, 2001, 6, 14);
}

TEST(OXATimestamp, NowIsTheLocalDateAndTime)
{
    ScopedTimeZone zone("EST5");
    time_t before = time(nullptr);
    OXATimestamp now;
    time_t after = time(nullptr);
    // Back to UTC seconds since 1970: EST5 is five hours behind, all year.
    long long utc = (static_cast<long long>(now.GetJulianDayNumber()) - 2440587) * 86400 + now.GetSeconds() + 5 * 3600;
    EXPECT_LE(static_cast<long long>(before), utc);
    EXPECT_GE(static_cast<long long>(after), utc);
}
