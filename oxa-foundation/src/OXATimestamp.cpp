/*
 * Keeps a moment as two numbers, a day number and the seconds since midnight, and converts them to
 * and from calendar fields, digit strings, RFC 1123 text and a keyword-based format language.
 * Setters and parsers go in through GetJDNFromMDY and GetSecondsFromHMS; getters and formatters
 * come out through GetMDYFromJDN and GetHMSFromSeconds. Steps in seconds, minutes and hours end in
 * AddSeconds or SubtractSeconds, which carry between the two numbers and rely on a time of day
 * below 86400. No zone is stored: SetNow and Get take the value as local time, while
 * SetFromRFC1123 converts to GMT unless told to keep the fields as written.
 */
#include "OXATimestamp.h"

#include "OXADebug.h"
#include "OXARegExp.h"
#include "OXAStringUtility.h"

#include <ctime>

namespace
{
constexpr OXAUInt32 kSecondsPerDay = 86400;
constexpr OXAUInt32 kSecondsPerHour = 3600;
constexpr OXAUInt32 kSecondsPerMinute = 60;

const char* const kMonthNames[12] = {"January", "February", "March", "April", "May", "June", "July",
                                     "August", "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

OXAString Decimal(OXAUInt32 value_i, OXAUInt8 minimumDigits_i = 1)
{
    return OXAStringUtility::GetStringRepresentation(value_i, 10, minimumDigits_i);
}

// A month or weekday name, or its first three letters; empty out of range.
OXAString NameOf(const char* const* names_i, OXAUInt32 count_i, OXAUInt32 number_i, bool abbreviated_i)
{
    // Numbers start at 1, so 1 is January or Sunday. Refusing 0 also keeps number_i - 1 from
    // wrapping to a huge index.
    if (number_i < 1 || number_i > count_i)
        return OXAString();
    const char* name = names_i[number_i - 1];
    return abbreviated_i ? OXAString(name, 3) : OXAString(name);
}

// Reads two digits cut off the end of the text (or 0 when fewer remain).
OXAUInt32 CutTrailingField(OXAString& text_io)
{
    OXAUInt32 length = text_io.GetLength();
    if (length < 2)
        return 0;
    OXAString field;
    text_io.RemoveSubstring(length - 2, 2, field);
    return static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(field, 10));
}

// 400 Gregorian years: 4800 months, always 146097 days.
constexpr OXAUInt32 kMonthsPerCycle = 4800;
constexpr OXAUInt32 kDaysPerCycle = 146097;
} // namespace

OXATimestamp::OXATimestamp() : myJulianDayNumber(0), mySeconds(0)
{
    SetNow();
}

OXATimestamp::OXATimestamp(OXAUInt16 year_i, OXAUInt8 month_i, OXAUInt8 day_i, OXAUInt8 hour_i, OXAUInt8 minute_i,
                           OXAUInt8 second_i)
    : myJulianDayNumber(GetJDNFromMDY(month_i, day_i, year_i)), mySeconds(GetSecondsFromHMS(hour_i, minute_i, second_i))
{
}

OXATimestamp::OXATimestamp(const OXATimestamp& other_i)
    : OXAObject(other_i), myJulianDayNumber(other_i.myJulianDayNumber), mySeconds(other_i.mySeconds)
{
}

OXATimestamp& OXATimestamp::operator=(const OXATimestamp& other_i)
{
    myJulianDayNumber = other_i.myJulianDayNumber;
    mySeconds = other_i.mySeconds;
    return *this;
}

OXATimestamp::~OXATimestamp() = default;

// ---------------------------------------------------------------------------
// Parts

void OXATimestamp::GetDate(OXAUInt32& month_o, OXAUInt32& day_o, OXAUInt32& year_o) const
{
    GetMDYFromJDN(myJulianDayNumber, month_o, day_o, year_o);
}

void OXATimestamp::SetDate(OXAUInt32 month_i, OXAUInt32 day_i, OXAUInt32 year_i)
{
    myJulianDayNumber = GetJDNFromMDY(static_cast<OXAUInt8>(month_i), static_cast<OXAUInt8>(day_i),
                                      static_cast<OXAUInt16>(year_i));
}

OXAUInt8 OXATimestamp::GetDay() const
{
    OXAUInt32 month, day, year;
    GetDate(month, day, year);
    return static_cast<OXAUInt8>(day);
}

OXAUInt8 OXATimestamp::GetMonth() const
{
    OXAUInt32 month, day, year;
    GetDate(month, day, year);
    return static_cast<OXAUInt8>(month);
}

OXAUInt16 OXATimestamp::GetYear() const
{
    OXAUInt32 month, day, year;
    GetDate(month, day, year);
    return static_cast<OXAUInt16>(year);
}

OXAUInt8 OXATimestamp::GetHour() const
{
    OXAUInt32 hour, minute, second;
    GetHMSFromSeconds(mySeconds, hour, minute, second);
    return static_cast<OXAUInt8>(hour);
}

OXAUInt8 OXATimestamp::GetMinute() const
{
    OXAUInt32 hour, minute, second;
    GetHMSFromSeconds(mySeconds, hour, minute, second);
    return static_cast<OXAUInt8>(minute);
}

OXAUInt8 OXATimestamp::GetSecond() const
{
    OXAUInt32 hour, minute, second;
    GetHMSFromSeconds(mySeconds, hour, minute, second);
    return static_cast<OXAUInt8>(second);
}

bool OXATimestamp::SetDay(OXAUInt8 day_i)
{
    OXAUInt32 month, day, year;
    GetDate(month, day, year);
    // A day beyond the end of the current month is refused and the value stays as it was: 30
    // returns false while the month is February.
    if (day_i > GetDaysInMonth(static_cast<OXAUInt8>(month), static_cast<OXAUInt16>(year)))
        return false;
    SetDate(month, day_i, year);
    return true;
}

bool OXATimestamp::SetMonth(OXAUInt8 month_i)
{
    if (month_i > 12)
        return false;
    OXAUInt32 month, day, year;
    GetDate(month, day, year);
    // The day is not shortened to fit the new month; the day formula lets the excess run on. 31
    // January 2023 set to month 2 becomes 3 March.
    SetDate(month_i, day, year);
    return true;
}

bool OXATimestamp::SetYear(OXAUInt16 year_i)
{
    OXAUInt32 month, day, year;
    GetDate(month, day, year);
    // As in SetMonth, a day that the target lacks runs on: 29 February 2024 set to 2023 becomes 1
    // March 2023.
    SetDate(month, day, year_i);
    return true;
}

// Replaces one field of the time by moving mySeconds by the difference, which leaves the other two
// fields alone. Going from 05:10:00 (18600) to hour 3 adds -2 * 3600 and gives 11400, that is
// 03:10:00. The callers check the range of new_i first, which keeps the result within the day.
bool OXATimestamp::ShiftTimeOfDay(OXAUInt32 unit_i, OXAUInt32 current_i, OXAUInt32 new_i)
{
    // Unsigned wrap-around gives the signed difference modulo 2^32.
    mySeconds += (new_i - current_i) * unit_i;
    return true;
}

bool OXATimestamp::SetHour(OXAUInt8 hour_i)
{
    return hour_i <= 23 && ShiftTimeOfDay(kSecondsPerHour, GetHour(), hour_i);
}

bool OXATimestamp::SetMinute(OXAUInt8 minute_i)
{
    return minute_i <= 59 && ShiftTimeOfDay(kSecondsPerMinute, GetMinute(), minute_i);
}

bool OXATimestamp::SetSecond(OXAUInt8 second_i)
{
    return second_i <= 59 && ShiftTimeOfDay(1, GetSecond(), second_i);
}

void OXATimestamp::SetNow()
{
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    // The C library counts tm_mon from 0 and tm_year from 1900, hence the two corrections.
    myJulianDayNumber = GetJDNFromMDY(static_cast<OXAUInt32>(local.tm_mon + 1), static_cast<OXAUInt32>(local.tm_mday),
                                      static_cast<OXAUInt16>(local.tm_year + 1900));
    // A leap second (tm_sec 60) would make the time of day 86400.
    int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    mySeconds = GetSecondsFromHMS(static_cast<OXAUInt32>(local.tm_hour), static_cast<OXAUInt32>(local.tm_min),
                                  static_cast<OXAUInt32>(second));
}

OXATimestamp::OXATimestamp(const OXAString& text_i) : myJulianDayNumber(0), mySeconds(0)
{
    Set(text_i);
}

OXATimestamp& OXATimestamp::Set(const OXAString& text_i)
{
    OXAString text(text_i);
    // The fields come off the right end, so the year may have any number of digits:
    // "20240229123456" yields 56, 34, 12, 29 and 2 and leaves "2024". The time digits must be
    // present, because the last six digits are taken as the time whatever the length.
    OXAUInt32 second = CutTrailingField(text);
    OXAUInt32 minute = CutTrailingField(text);
    OXAUInt32 hour = CutTrailingField(text);
    OXAUInt32 day = CutTrailingField(text);
    OXAUInt32 month = CutTrailingField(text);
    OXAUInt32 year = static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(text, 10));
    SetDate(month, day, year);
    mySeconds = GetSecondsFromHMS(static_cast<OXAUInt8>(hour), static_cast<OXAUInt8>(minute),
                                  static_cast<OXAUInt8>(second));
    return *this;
}

// Writes the digits in the order that Set reads them. Each field after the year is padded to two
// digits, since Set cuts fixed pairs off the end; the year needs no padding because it is whatever
// remains.
OXAString OXATimestamp::GetStringRepresentation() const
{
    OXAUInt32 month, day, year, hour, minute, second;
    GetMDYFromJDN(myJulianDayNumber, month, day, year);
    GetHMSFromSeconds(mySeconds, hour, minute, second);
    OXAString text = Decimal(static_cast<OXAUInt16>(year));
    text << Decimal(month, 2) << Decimal(day, 2) << Decimal(hour, 2) << Decimal(minute, 2) << Decimal(second, 2);
    return text;
}

OXATimestamp& OXATimestamp::SetFromRFC1123(const OXAString& text_i, bool keepAsWritten_i)
{
    // Weekday, day, month, year, hour, minute, second, zone. The zone set
    // admits "gmt" as well: the zone reader takes GMT in any letter case.
    OXARegExp expression;
    // Text that does not match, or whose month name is unknown, leaves the old value in place. The
    // same reference is returned either way, so the caller gets no sign of the failure.
    if (expression.Compile("(\\c{3})[,] (\\d{1,2}) (\\c{3}) (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2}) "
                           "([-+]?[0-9GMTgmt]{3,4})") != 0 ||
        !expression.Execute(text_i, 0) || expression.GetGroupCount() < 8)
        return *this;
    OXAString groups[8];
    // Groups count from 0, following the order of the parentheses: 2 is the month name, 3 the year
    // and 7 the zone. The weekday in group 0 is not compared with the date.
    for (OXAUInt32 index = 0; index < 8; ++index) {
        OXAUInt32 start = 0, length = 0;
        expression.GetGroup(index, start, length);
        groups[index] = text_i.GetSubstring(start, length);
    }
    OXAUInt32 month = 0;
    for (OXAUInt32 candidate = 1; candidate <= 12 && month == 0; ++candidate) {
        if (groups[2].CompareTo(GetMonthName(candidate, true), kOXAIgnoreCase) == kOXAEqual)
            month = candidate;
    }
    if (month == 0)
        return *this;
    auto number = [&groups](OXAUInt32 index_i) {
        return static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(groups[index_i], 10));
    };
    SetDate(month, number(1), number(3));
    mySeconds = GetSecondsFromHMS(static_cast<OXAUInt8>(number(4)), static_cast<OXAUInt8>(number(5)),
                                  static_cast<OXAUInt8>(number(6)));
    if (!keepAsWritten_i) {
        // GetTimeZoneNumber leaves its outputs alone when it returns false, so these starting
        // values make a zone it can't read, such as "+020", count as GMT.
        bool positive = true;
        OXAUInt32 hours = 0, minutes = 0;
        GetTimeZoneNumber(groups[7], positive, hours, minutes);
        // A positive zone is ahead of GMT, so its offset is taken away: 5 March 01:30 with "+0200"
        // becomes 4 March 23:30.
        if (positive)
            SubtractHours(hours).SubtractMinutes(minutes);
        else
            AddHours(hours).AddMinutes(minutes);
    }
    return *this;
}

// ---------------------------------------------------------------------------
// Arithmetic

OXATimestamp& OXATimestamp::AddSeconds(OXAUInt32 seconds_i)
{
    // Whole days go straight to the day number. Both remaining parts are below 86400, so one carry
    // is enough: 23:59:50 (86390) plus 20 seconds makes 86410, which becomes 10 on the next day.
    myJulianDayNumber += seconds_i / kSecondsPerDay;
    mySeconds += seconds_i % kSecondsPerDay;
    if (mySeconds >= kSecondsPerDay) {
        mySeconds -= kSecondsPerDay;
        ++myJulianDayNumber;
    }
    return *this;
}

OXATimestamp& OXATimestamp::SubtractSeconds(OXAUInt32 seconds_i)
{
    myJulianDayNumber -= seconds_i / kSecondsPerDay;
    mySeconds -= seconds_i % kSecondsPerDay;
    // A borrow shows up as a wrapped unsigned value, which reads as negative once signed. With 10
    // seconds past midnight, taking away 20 gives -10, and adding a day makes it 86390 on the day
    // before.
    if (static_cast<OXASInt32>(mySeconds) < 0) {
        mySeconds += kSecondsPerDay;
        --myJulianDayNumber;
    }
    return *this;
}

OXATimestamp& OXATimestamp::AddMinutes(OXAUInt32 minutes_i)
{
    // The product is formed in 32 bits, so the count must not exceed 71582788 minutes, or 1193046
    // hours when it comes through AddHours. The subtracting methods have the same limits.
    return AddSeconds(minutes_i * kSecondsPerMinute);
}

OXATimestamp& OXATimestamp::SubtractMinutes(OXAUInt32 minutes_i)
{
    return SubtractSeconds(minutes_i * kSecondsPerMinute);
}

OXATimestamp& OXATimestamp::AddHours(OXAUInt32 hours_i)
{
    return AddMinutes(hours_i * 60);
}

OXATimestamp& OXATimestamp::SubtractHours(OXAUInt32 hours_i)
{
    return SubtractMinutes(hours_i * 60);
}

OXATimestamp& OXATimestamp::AddDays(OXAUInt32 days_i)
{
    myJulianDayNumber += days_i;
    // After the addition, a sum no larger than days_i means that the day number was 0 before or
    // that the sum wrapped. The new value is already stored when the warning is raised.
    if (myJulianDayNumber <= days_i)
        OXA_STATE_WARNING("myJulianDayNumber <= days_i");
    return *this;
}

OXATimestamp& OXATimestamp::SubtractDays(OXAUInt32 days_i)
{
    // The test has to come before the subtraction, since the unsigned result would wrap and look
    // like a valid large day number.
    if (myJulianDayNumber < days_i)
        OXA_STATE_WARNING("days_i > myJulianDayNumber");
    myJulianDayNumber -= days_i;
    return *this;
}

OXATimestamp& OXATimestamp::AddMonths(OXAUInt32 months_i)
{
    StepMonths(months_i, true);
    return *this;
}

OXATimestamp& OXATimestamp::SubtractMonths(OXAUInt32 months_i)
{
    StepMonths(months_i, false);
    return *this;
}

// The calendar repeats every 400 years (4800 months, 146097 days), so a month
// step commutes with a shift by that many days: once one block of 4800 steps
// has moved the value by exactly one cycle, every later block does too. A huge
// count then costs a few blocks instead of billions of steps.
void OXATimestamp::StepMonths(OXAUInt32 months_i, bool forward_i)
{
    while (months_i >= kMonthsPerCycle) {
        OXAUInt32 start = myJulianDayNumber;
        for (OXAUInt32 step = 0; step < kMonthsPerCycle; ++step)
            StepMonth(forward_i);
        months_i -= kMonthsPerCycle;
        OXAUInt32 moved = forward_i ? myJulianDayNumber - start : start - myJulianDayNumber;
        // The first block can miss this distance. From 31 January the first step adds 31 days and
        // lands in early March, skipping February; from then on the day of the month exists in
        // every month, and the next forward block moves by exactly one cycle. Until the distance
        // matches, blocks are walked step by step.
        if (moved == kDaysPerCycle) {
            OXAUInt32 days = (months_i / kMonthsPerCycle) * kDaysPerCycle;
            myJulianDayNumber = forward_i ? myJulianDayNumber + days : myJulianDayNumber - days;
            months_i %= kMonthsPerCycle;
        }
    }
    while (months_i-- > 0)
        StepMonth(forward_i);
}

void OXATimestamp::StepMonth(bool forward_i)
{
    // The step is the length of the month the value is in now. Going forward, 15 January plus 31
    // days is 15 February, but 31 January 2023 plus 31 days is 3 March.
    OXAUInt32 length = GetDaysInMonth();
    myJulianDayNumber = forward_i ? myJulianDayNumber + length : myJulianDayNumber - length;
}

// ---------------------------------------------------------------------------
// Calendar helpers

bool OXATimestamp::IsALeapYear(OXAUInt16 year_i)
{
    // Century years count only when 400 divides them: 2000 is a leap year, 1900 is not.
    return (year_i % 4 == 0 && year_i % 100 != 0) || year_i % 400 == 0;
}

OXAUInt8 OXATimestamp::GetDaysInMonth(OXAUInt8 month_i, OXAUInt16 year_i)
{
    switch (month_i) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 4: case 6: case 9: case 11:
        return 30;
    case 2:
        return IsALeapYear(year_i) ? 29 : 28;
    default:
        return 0;
    }
}

OXAUInt8 OXATimestamp::GetDaysInMonth() const
{
    OXAUInt32 month, day, year;
    GetDate(month, day, year);
    return GetDaysInMonth(static_cast<OXAUInt8>(month), static_cast<OXAUInt16>(year));
}

// The classic Julian-date formula with its Gregorian correction, in double
// precision as published (the truncations decide the result). Signed 64-bit
// intermediates keep January and February of year 0 from wrapping.
OXAUInt32 OXATimestamp::GetJDNFromMDY(OXAUInt32 month_i, OXAUInt32 day_i, OXAUInt32 year_i)
{
    OXASInt64 month = month_i;
    OXASInt64 year = year_i;
    // January and February are counted as months 13 and 14 of the year before, so that a leap day
    // falls at the very end of the counted year and does not shift the months in front of it.
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    OXASInt64 centuries = year / 100;
    OXASInt64 correction = 2 - centuries + centuries / 4;
    OXASInt64 sum = static_cast<OXASInt64>(day_i) + correction +
                    static_cast<OXASInt64>(365.25 * static_cast<double>(year + 4716)) +
                    static_cast<OXASInt64>(30.6001 * static_cast<double>(month + 1));
    // The cast drops the half, which leaves a number one below the Julian Day Number that belongs
    // to noon of that date. For 1 January 2000 the sum is 2453069, less 1524.5 is 2451544.5, and
    // 2451544 is kept. GetMDYFromJDN and GetDayOfWeek both count on this offset, so the three must
    // change together.
    return static_cast<OXAUInt32>(static_cast<OXASInt64>(static_cast<double>(sum) - 1524.5));
}

// Fliegel and Van Flandern, on the Julian Day Number itself.
void OXATimestamp::GetMDYFromJDN(OXAUInt32 julianDayNumber_i, OXAUInt32& month_o, OXAUInt32& day_o,
                                 OXAUInt32& year_o)
{
    // Adding 1 restores the noon-based number that the algorithm expects. Each division must stay
    // an integer division, in this order, as the dropped remainders pick the year and month. For
    // 2451544, n is 68, i is 99 and k is 11, which gives day 1, month 1 and year 6800 + 99 + 1 -
    // 4900 = 2000.
    OXAUInt32 l = julianDayNumber_i + 1 + 68569;
    OXAUInt32 n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    OXAUInt32 i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    OXAUInt32 k = 80 * l / 2447;
    day_o = l - 2447 * k / 80;
    l = k / 11;
    month_o = k + 2 - 12 * l;
    year_o = 100 * n + i + l - 4900;
}

OXAUInt32 OXATimestamp::GetDayOfWeek(OXAUInt32 julianDayNumber_i)
{
    // The result runs from 1 for Sunday to 7 for Saturday, as GetDayName expects. For 2451544 (1
    // January 2000) the remainder is 6, which gives 7, a Saturday.
    return (julianDayNumber_i + 2) % 7 + 1;
}

OXAUInt32 OXATimestamp::GetSecondsFromHMS(OXAUInt32 hour_i, OXAUInt32 minute_i, OXAUInt32 second_i)
{
    return hour_i * kSecondsPerHour + minute_i * kSecondsPerMinute + second_i;
}

void OXATimestamp::GetHMSFromSeconds(OXAUInt32 seconds_i, OXAUInt32& hour_o, OXAUInt32& minute_o,
                                     OXAUInt32& second_o)
{
    hour_o = seconds_i / kSecondsPerHour;
    second_o = seconds_i % kSecondsPerMinute;
    minute_o = (seconds_i - hour_o * kSecondsPerHour) / kSecondsPerMinute;
}

OXAUInt32 OXATimestamp::GetDayOfYear(OXAUInt32 month_i, OXAUInt32 day_i, OXAUInt32 year_i, OXAUInt32* weekOfYear_o)
{
    OXAUInt32 dayOfYear = day_i;
    for (OXAUInt32 month = 1; month < month_i && month <= 12; ++month)
        dayOfYear += GetDaysInMonth(static_cast<OXAUInt8>(month), static_cast<OXAUInt16>(year_i));
    // Weeks are blocks of seven days from 1 January, whatever weekday that is. 1 March 2024 is day
    // 31 + 29 + 1 = 61, so its week is 60 / 7 + 1 = 9. Callers that don't need the week pass null.
    if (weekOfYear_o)
        *weekOfYear_o = (dayOfYear - 1) / 7 + 1;
    return dayOfYear;
}

// ---------------------------------------------------------------------------
// Format language

OXASInt32 OXATimestamp::GetLocalOffsetHours()
{
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    // This is the offset in force at the moment of the call, not at a stored time, and it is cut
    // to whole hours: 19800 seconds gives 5.
    return static_cast<OXASInt32>(local.tm_gmtoff / 3600);
}

OXAString OXATimestamp::Get(const OXAString& format_i, bool useOffset_i, OXANumber offset_i) const
{
    // All shifting is done on a copy, so formatting never changes the object itself.
    OXATimestamp shown(*this);
    if (offset_i.IsNull())
        useOffset_i = false;
    OXAString zone;
    OXANumber localOffset(static_cast<int>(GetLocalOffsetHours()));
    if (useOffset_i) {
        zone = GetTimeZoneString(offset_i);
        // The stored value is taken as local time, so only the distance between the wanted zone
        // and the local one is applied. With a local offset of 1 and a wanted offset of -5 the
        // difference is -6, and six hours are subtracted.
        OXANumber difference = offset_i - localOffset;
        int hours = static_cast<int>(difference);
        int minutes = static_cast<int>((difference - hours) * 60);
        if (difference.IsNegative())
            shown.SubtractHours(static_cast<OXAUInt32>(-hours)).SubtractMinutes(static_cast<OXAUInt32>(-minutes));
        else
            shown.AddHours(static_cast<OXAUInt32>(hours)).AddMinutes(static_cast<OXAUInt32>(minutes));
    } else {
        zone = GetTimeZoneString(localOffset);
    }

    OXAUInt32 month, day, year, hour, minute, second, week;
    GetMDYFromJDN(shown.myJulianDayNumber, month, day, year);
    // Cut to 16 bits as in GetYear and GetStringRepresentation, so that all three show the same
    // year.
    year = static_cast<OXAUInt16>(year);
    GetHMSFromSeconds(shown.mySeconds, hour, minute, second);
    OXAUInt32 dayOfYear = GetDayOfYear(month, day, year, &week);
    OXAUInt32 weekday = GetDayOfWeek(shown.myJulianDayNumber);
    // On a twelve-hour clock midnight and noon both read 12: hour 0 gives 12, 12 stays 12 and 13
    // gives 1.
    OXAUInt32 clockHour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);

    // Table order matters: a keyword sharing a 0x01 byte with its neighbour
    // loses it to whichever is replaced first.
    const struct
    {
        const char* keyword;
        OXAString text;
    } replacements[] = {
        {kFormatHours, Decimal(clockHour)},
        {kFormatPaddedHours, Decimal(clockHour, 2)},
        {kFormatMilitaryHours, Decimal(hour, 2)},
        {kFormatMinutes, Decimal(minute)},
        {kFormatPaddedMinutes, Decimal(minute, 2)},
        {kFormatSeconds, Decimal(second)},
        {kFormatPaddedSeconds, Decimal(second, 2)},
        {kFormatAMPM, OXAString(hour < 12 ? "AM" : "PM")},
        {kFormatMonthName, GetMonthName(month, false)},
        {kFormatAbbreviatedMonthName, GetMonthName(month, true)},
        {kFormatMonthNumber, Decimal(month)},
        {kFormatPaddedMonthNumber, Decimal(month, 2)},
        {kFormatDay, Decimal(day)},
        {kFormatPaddedDay, Decimal(day, 2)},
        {kFormatYear, Decimal(year)},
        {kFormatYearWithinCentury, Decimal(year % 100, 2)},
        {kFormatDayOfWeek, GetDayName(weekday, false)},
        {kFormatAbbreviatedDayOfWeek, GetDayName(weekday, true)},
        {kFormatNumberedDayOfWeek, Decimal(weekday)},
        {kFormatDayOfYear, Decimal(dayOfYear)},
        {kFormatPaddedDayOfYear, Decimal(dayOfYear, 3)},
        {kFormatWeekOfYear, Decimal(week)},
        {kFormatPaddedWeekOfYear, Decimal(week, 2)},
        {kFormatJulianDayNumber, Decimal(myJulianDayNumber)},
        {"\x01" "GMTo" "\x01", zone},
    };
    OXAString result(format_i);
    for (const auto& replacement : replacements)
        result.ReplaceAll(replacement.keyword, replacement.text);
    return result;
}

OXAString OXATimestamp::GetMonthName(OXAUInt32 month_i, bool abbreviated_i)
{
    return NameOf(kMonthNames, 12, month_i, abbreviated_i);
}

OXAString OXATimestamp::GetDayName(OXAUInt32 weekday_i, bool abbreviated_i)
{
    return NameOf(kDayNames, 7, weekday_i, abbreviated_i);
}

OXAString OXATimestamp::GetOperatingSystemTimeFormatString()
{
    // The pattern is fixed and consults no system setting; Get turns it into text such as "3:05
    // PM".
    OXAString format(kFormatHours);
    format << ":" << kFormatPaddedMinutes << " " << kFormatAMPM;
    return format;
}

OXAString OXATimestamp::GetOperatingSystemDateFormatString()
{
    OXAString format(kFormatDayOfWeek);
    format << ", " << kFormatMonthName << " " << kFormatDay << ", " << kFormatYear;
    return format;
}

OXAString OXATimestamp::GetTimeZoneString(const OXANumber& hours_i)
{
    OXAString hours = hours_i.GetStringRepresentation();
    OXAString minutes("00");
    OXAUInt32 point = 0;
    // For 5.5 the digits after the point are "5", so the minutes become "30" and "5" is left for
    // the hours, giving "+0530" in the end. Any other fraction is dropped.
    if (hours.Find('.', 0, kOXAToEnd, 0, point)) {
        // Only whole and half hours can be shown.
        if (hours.GetSubstring(point + 1, kOXAToEnd) == "5")
            minutes = "30";
        hours.RemoveSubstring(point, kOXAToEnd);
    }
    // The sign is set aside before padding, so that the zeros go between it and the digits: -5
    // becomes "-0500".
    bool negative = hours.BeginsWith('-');
    if (negative || hours.BeginsWith('+'))
        hours.RemoveSubstring(0, 1);
    while (hours.GetLength() < 2)
        hours.Prepend('0');
    OXAString zone(negative ? "-" : "+");
    zone << hours << minutes;
    if (zone == "+0000" || zone == "-0000")
        zone = "GMT";
    return zone;
}

bool OXATimestamp::GetTimeZoneNumber(const OXAString& zone_i, bool& positive_o, OXAUInt32& hours_o,
                                     OXAUInt32& minutes_o)
{
    OXAString zone(zone_i);
    zone.Trim(" \t\r\n", kOXAToEnd);
    if (zone.CompareTo("GMT", kOXAIgnoreCase) == kOXAEqual) {
        positive_o = true;
        hours_o = 0;
        minutes_o = 0;
        return true;
    }
    bool positive = !zone.BeginsWith('-');
    if (zone.BeginsWith('-') || zone.BeginsWith('+'))
        zone.RemoveSubstring(0, 1);
    // After the sign exactly four characters must remain, two for hours and two for minutes:
    // "-0330" gives false, 3 and 30. The outputs are written only past this check, which
    // SetFromRFC1123 relies on.
    if (zone.GetLength() != 4)
        return false;
    positive_o = positive;
    hours_o = static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(zone.GetSubstring(0, 2), 10));
    minutes_o = static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(zone.GetSubstring(2, 2), 10));
    return true;
}
