/*
 * Checks that a date and time become a day number plus a fraction of a day, and that text fields
 * picked by a kind number read back from them. The fraction counts from midnight, so noon is 0.5,
 * and it is rounded to eight decimals, which makes some times read back one second early. Day
 * numbers are compared with those of OXATimestamp, and the current time is checked under a time
 * zone fixed for the test.
 */
#include "OXAJulianDay.h"

#include "OXATimestamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
std::string Field(OXAJulianDay& day_i, OXAUInt32 kind_i)
{
    return day_i.GetDateTimeValue(kind_i).GetCStringAccess();
}

std::string Text(const OXANumber& number_i)
{
    return number_i.GetStringRepresentation().GetCStringAccess();
}
} // namespace

TEST(OXAJulianDay, EveryKindOnOneDateAndTime)
{
    // Arguments run month, day, year, hour, minute, second. 13:05:09 is a time whose rounded
    // fraction, 0.54524306, lies just above the true one, so its seconds read back as 09 and not
    // 08.
    OXAJulianDay day(1, 5, 2004, 13, 5, 9); // a Monday
    const char* expected[] = {
        "January", "Jan", "1", "01", "5", "05", "Monday", "Mon", "2", "2004", "04", "2", "01", "5", "005",
        "2453009", "January 5, 2004", "1", "01", "13", "05", "09", "PM", "13:05:09", "January 5, 2004  13:05:09",
    };
    // The position in the array is the kind number, so an entry added or moved in the middle
    // shifts the kinds after it.
    for (OXAUInt32 kind = 0; kind < sizeof expected / sizeof expected[0]; ++kind)
        EXPECT_EQ(expected[kind], Field(day, kind)) << "kind " << kind;
    // Kinds past the last one, 24, give the same full date and time as 24 does.
    EXPECT_EQ("January 5, 2004  13:05:09", Field(day, 99));
    EXPECT_EQ("January 5, 2004  13:05:09", Field(day, 0xFFFFFFFF));
}

TEST(OXAJulianDay, FirstOfJanuary2000)
{
    OXAJulianDay day(1, 1, 2000, 0, 0, 0);
    EXPECT_EQ(2451544u, day.GetValue());
    EXPECT_EQ("2451544", Text(day.GetRealValue()));
    EXPECT_EQ(8, day.GetRealValue().GetScale());
    EXPECT_EQ(38, day.GetRealValue().GetLength());
    EXPECT_EQ("Saturday", Field(day, 6));
    // Weekdays count from Sunday as 1, so Saturday is 7.
    EXPECT_EQ("7", Field(day, 8));
    EXPECT_EQ("2451544", Field(day, 15));
    EXPECT_EQ("00:00:00", Field(day, 23));
}

TEST(OXAJulianDay, TimesReadBackByTruncation)
{
    // The fraction times 86400 is cut to whole seconds. 00:30:00 is stored as 0.02083333, which
    // gives 1799.9997 and reads 00:29:59; 13:00:00 is rounded up to 0.54166667, gives 46800.0003
    // and reads back unchanged. On the 12-hour clock noon is 12 but midnight is 0.
    struct
    {
        OXAUInt32 hour, minute, second;
        const char* realValue;
        const char* time;        // kind 23
        const char* clockHours;  // kinds 17|18|22
    } cases[] = {
        {0, 0, 0, "2451544", "00:00:00", "0|00|AM"},
        {0, 0, 1, "2451544.00001157", "00:00:00", "0|00|AM"},
        {0, 30, 0, "2451544.02083333", "00:29:59", "0|00|AM"},
        {6, 0, 0, "2451544.25", "06:00:00", "6|06|AM"},
        {12, 0, 0, "2451544.5", "12:00:00", "12|12|PM"},
        {13, 0, 0, "2451544.54166667", "13:00:00", "1|01|PM"},
        {18, 0, 0, "2451544.75", "18:00:00", "6|06|PM"},
        {23, 59, 58, "2451544.99997685", "23:59:57", "11|11|PM"},
        {23, 59, 59, "2451544.99998843", "23:59:59", "11|11|PM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.realValue);
        OXAJulianDay day(1, 1, 2000, c.hour, c.minute, c.second);
        EXPECT_EQ(2451544u, day.GetValue());
        EXPECT_EQ(c.realValue, Text(day.GetRealValue()));
        EXPECT_EQ(c.time, Field(day, 23));
        EXPECT_EQ(c.clockHours, Field(day, 17) + "|" + Field(day, 18) + "|" + Field(day, 22));
    }
}

TEST(OXAJulianDay, WeeksOfTheYear)
{
    // Kind 11 starts a new week at each Sunday, kind 12 at every seventh day from 1 January. 31
    // December 2000 is day 366 and the year's 53rd Sunday after a week begun on a Saturday, so
    // kind 11 gives 54, while kind 12 gives 365 / 7 + 1 = 53.
    struct
    {
        OXAUInt32 month, day, year;
        const char* sundayWeek;  // kind 11
        const char* blockWeek;   // kind 12
        const char* dayOfYear;   // kinds 13|14
    } cases[] = {
        {12, 31, 2000, "54", "53", "366|366"},
        {1, 1, 2000, "1", "01", "1|001"},
        {1, 2, 2000, "2", "01", "2|002"}, // a Sunday
        {1, 8, 2000, "2", "02", "8|008"},
        {1, 9, 2000, "3", "02", "9|009"},
        {2, 5, 2001, "6", "06", "36|036"},
        {1, 7, 2001, "2", "01", "7|007"}, // 1 January 2001 was a Monday
    };
    for (const auto& c : cases) {
        OXAJulianDay day(c.month, c.day, c.year, 0, 0, 0);
        SCOPED_TRACE(Field(day, 16));
        EXPECT_EQ(c.sundayWeek, Field(day, 11));
        EXPECT_EQ(c.blockWeek, Field(day, 12));
        EXPECT_EQ(c.dayOfYear, Field(day, 13) + "|" + Field(day, 14));
    }
    OXAJulianDay year2005(6, 1, 2005, 0, 0, 0);
    EXPECT_EQ("05", Field(year2005, 10));
}

TEST(OXAJulianDay, ConstructionFromDayNumberAndRealValue)
{
    OXAJulianDay midnight(2451544u);
    EXPECT_EQ("2451544", Text(midnight.GetRealValue()));
    EXPECT_EQ("00:00:00", Field(midnight, 23));
    EXPECT_EQ("January 1, 2000", Field(midnight, 16));

    OXAJulianDay evening(OXANumber("2451544.75"));
    EXPECT_EQ(2451544u, evening.GetValue());
    EXPECT_EQ("18:00:00", Field(evening, 23));
    EXPECT_EQ("2451544.75", Text(evening.GetRealValue()));

    // The real value is kept with its own precision and scale.
    OXAJulianDay precise(OXANumber(20, 10, "2451544.5000115741"));
    // All ten decimals are kept in the value, yet the time field does not show them: 0.5000115741
    // of a day is just over 43201 seconds, while at eight decimals it is 43200.9996, which cuts to
    // the expected 12:00:00.
    EXPECT_EQ(10, precise.GetRealValue().GetScale());
    EXPECT_EQ(2451544u, precise.GetValue());
    EXPECT_EQ("12:00:00", Field(precise, 23));

    // Negative or null values give some day number, never an undefined conversion.
    EXPECT_EQ(0xFFFFFFFFu, OXAJulianDay(OXANumber("-1.5")).GetValue());
    // Braces are needed here: with parentheses the line would declare a function instead of an
    // object.
    OXAJulianDay null{OXANumber()};
    EXPECT_EQ(0u, null.GetValue());
    EXPECT_EQ("00:00:00", Field(null, 23));
}

TEST(OXAJulianDay, DayNumbersAgreeWithTheTimestamp)
{
    struct
    {
        OXAUInt32 month, day, year;
    } dates[] = {{1, 1, 1}, {2, 29, 2000}, {3, 0, 2001}, {13, 1, 2001}, {12, 31, 65535}, {10, 15, 1582}};
    // Day 0 and month 13 are included on purpose: both classes must give the same number even for
    // dates off the calendar. Year 65535 is the largest that survives the 16-bit cast.
    for (const auto& d : dates) {
        OXAUInt32 dayNumber = OXAJulianDay::CalculateJDNumber(d.month, d.day, d.year);
        EXPECT_EQ(OXATimestamp(static_cast<OXAUInt16>(d.year), static_cast<OXAUInt8>(d.month),
                               static_cast<OXAUInt8>(d.day), 0, 0, 0)
                      .GetJulianDayNumber(),
                  dayNumber);
    }
    EXPECT_EQ("0.5", Text(OXAJulianDay::CalculateJDFraction(12, 0, 0)));
    EXPECT_EQ("0.00001157", Text(OXAJulianDay::CalculateJDFraction(0, 0, 1)));
}

TEST(OXAJulianDay, MonthNames)
{
    EXPECT_STREQ("Jan", OXAJulianDay::GetShortMonth(1).GetCStringAccess());
    EXPECT_STREQ("Dec", OXAJulianDay::GetShortMonth(12).GetCStringAccess());
    EXPECT_STREQ("September", OXAJulianDay::GetLongMonth(9).GetCStringAccess());
    // Months outside 1 to 12 give empty text.
    EXPECT_STREQ("", OXAJulianDay::GetShortMonth(0).GetCStringAccess());
    EXPECT_STREQ("", OXAJulianDay::GetLongMonth(13).GetCStringAccess());
}

TEST(OXAJulianDay, NowIsTheLocalDateAndTime)
{
    const char* old = std::getenv("TZ");
    // The old zone is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer serves only to tell an unset variable from an empty one.
    std::string oldZone = old ? old : "";
    // EST5 is five hours behind UTC with no daylight saving, so local time can be worked out below
    // by subtracting 5 hours on any date.
    setenv("TZ", "EST5", 1);
    tzset();
    // Reading the clock on both sides of the construction brackets it, so a second that ticks over
    // in between does not fail the test.
    time_t before = time(nullptr);
    OXAJulianDay now;
    time_t after = time(nullptr);
    if (old)
        setenv("TZ", oldZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    // Adding the seconds since the epoch to 1 January 1970 gives UTC without using the library's
    // own local time conversion.
    OXATimestamp earliest(OXAString("19700101000000"));
    earliest.AddSeconds(static_cast<OXAUInt32>(before)).SubtractHours(5);
    OXATimestamp latest(OXAString("19700101000000"));
    latest.AddSeconds(static_cast<OXAUInt32>(after)).SubtractHours(5);
    // The bounds go through the same rounding as the tested value, so all three are equal when
    // they fall in the same second, which the inclusive comparisons allow.
    OXAJulianDay from(OXANumber(earliest.GetJulianDayNumber()) +
                      OXAJulianDay::CalculateJDFraction(earliest.GetHour(), earliest.GetMinute(),
                                                        earliest.GetSecond()));
    OXAJulianDay to(OXANumber(latest.GetJulianDayNumber()) +
                    OXAJulianDay::CalculateJDFraction(latest.GetHour(), latest.GetMinute(), latest.GetSecond()));
    EXPECT_LE(from.GetRealValue(), now.GetRealValue());
    EXPECT_GE(to.GetRealValue(), now.GetRealValue());
}
