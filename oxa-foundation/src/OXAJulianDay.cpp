/*
 * Holds a moment as a Julian day number and as a real number whose fraction is the time of day,
 * counted from midnight and not from noon as in astronomy. The constructors set both values, while
 * month, day, hour and the other parts are worked out at the first GetDateTimeValue and kept in
 * myDateTime. The calendar arithmetic is left to OXATimestamp; the code here handles the fraction
 * and the formatting.
 */
#include "OXAJulianDay.h"

#include "OXAStringUtility.h"
#include "OXATimestamp.h"

#include <cmath>

namespace
{
constexpr OXAUInt32 kSecondsPerDay = 86400;

// Shorter numbers are padded to the minimum: 7 with 2 digits gives "07".
OXAString Decimal(OXAUInt32 value_i, OXAUInt8 minimumDigits_i = 1)
{
    return OXAStringUtility::GetStringRepresentation(value_i, 10, minimumDigits_i);
}

// The decimal text of a number up to its first ".".
OXAString IntegerText(const OXANumber& number_i)
{
    // Cutting the text, "2460000.75" to "2460000", avoids a conversion of the whole number to
    // double, which could round a long fraction up to the next day.
    OXAString text = number_i.GetStringRepresentation();
    OXAUInt32 point = 0;
    if (text.Find('.', 0, kOXAToEnd, 0, point))
        text.RemoveSubstring(point, kOXAToEnd);
    return text;
}

// Integer text read as a double, truncated toward zero, modulo 2^32 (a
// negative or huge value must not reach an out-of-range conversion).
OXAUInt32 TruncatedToUInt32(const OXAString& text_i)
{
    double value = std::trunc(OXAStringUtility::GetNumericalRepresentation(text_i));
    // Infinity and NaN have no remainder to take, so they become 0.
    if (!std::isfinite(value))
        return 0;
    // fmod keeps the sign of the value, hence the addition below: -1 becomes 4294967295, and
    // 4294967297 becomes 1.
    value = std::fmod(value, 4294967296.0);
    if (value < 0)
        value += 4294967296.0;
    return static_cast<OXAUInt32>(value);
}
} // namespace

OXAJulianDay::OXAJulianDay() : myJDNumber(0), myDateTime(), myDateTimeIsPopulated(false)
{
    // All six parts come from this one timestamp, so they belong to the same moment.
    OXATimestamp now;
    SetFromParts(now.GetMonth(), now.GetDay(), now.GetYear(), now.GetHour(), now.GetMinute(), now.GetSecond());
}

// A whole day number has no fraction and so stands for midnight.
OXAJulianDay::OXAJulianDay(OXAUInt32 dayNumber_i)
    : myJDNumber(dayNumber_i), myRealValue(dayNumber_i), myDateTime(), myDateTimeIsPopulated(false)
{
}

OXAJulianDay::OXAJulianDay(OXANumber realValue_i)
    : myJDNumber(TruncatedToUInt32(IntegerText(realValue_i))), myRealValue(realValue_i), myDateTime(),
      myDateTimeIsPopulated(false)
{
}

OXAJulianDay::OXAJulianDay(OXAUInt32 month_i, OXAUInt32 day_i, OXAUInt32 year_i, OXAUInt32 hour_i,
                           OXAUInt32 minute_i, OXAUInt32 second_i)
    : myJDNumber(0), myDateTime(), myDateTimeIsPopulated(false)
{
    SetFromParts(month_i, day_i, year_i, hour_i, minute_i, second_i);
}

OXAJulianDay::OXAJulianDay(const OXAJulianDay& other_i)
    : OXAObject(other_i), myJDNumber(other_i.myJDNumber), myRealValue(other_i.myRealValue),
      myDateTime(other_i.myDateTime), myDateTimeIsPopulated(other_i.myDateTimeIsPopulated)
{
}

OXAJulianDay& OXAJulianDay::operator=(const OXAJulianDay& other_i)
{
    // The cached parts and their flag are copied together with the values they were worked out
    // from.
    myJDNumber = other_i.myJDNumber;
    myRealValue = other_i.myRealValue;
    myDateTime = other_i.myDateTime;
    myDateTimeIsPopulated = other_i.myDateTimeIsPopulated;
    return *this;
}

OXAJulianDay::~OXAJulianDay() = default;

// The constructors that call this have just set myDateTimeIsPopulated to false, so no cached parts
// need clearing here.
void OXAJulianDay::SetFromParts(OXAUInt32 month_i, OXAUInt32 day_i, OXAUInt32 year_i, OXAUInt32 hour_i,
                                OXAUInt32 minute_i, OXAUInt32 second_i)
{
    myJDNumber = CalculateJDNumber(month_i, day_i, year_i);
    // The day number is made an OXANumber first, so that the sum keeps its fraction.
    myRealValue = OXANumber(myJDNumber) + CalculateJDFraction(hour_i, minute_i, second_i);
}

OXAString OXAJulianDay::GetShortMonth(OXAUInt32 month_i)
{
    return OXATimestamp::GetMonthName(month_i, true);
}

OXAString OXAJulianDay::GetLongMonth(OXAUInt32 month_i)
{
    return OXATimestamp::GetMonthName(month_i, false);
}

OXAUInt32 OXAJulianDay::CalculateJDNumber(OXAUInt32 month_i, OXAUInt32 day_i, OXAUInt32 year_i)
{
    return OXATimestamp::GetJDNFromMDY(month_i, day_i, year_i);
}

// The share of the day that has passed: 06:00:00 is 21600 of 86400 seconds, which gives 0.25.
OXANumber OXAJulianDay::CalculateJDFraction(OXAUInt32 hour_i, OXAUInt32 minute_i, OXAUInt32 second_i)
{
    OXANumber seconds(OXATimestamp::GetSecondsFromHMS(hour_i, minute_i, second_i));
    return seconds / OXANumber(kSecondsPerDay);
}

// The date comes from myJDNumber and the time from myRealValue, so the two have to describe the
// same day.
void OXAJulianDay::PopulateDateTimeMembers(DateTimeStruct& dateTime_o) const
{
    OXATimestamp::GetMDYFromJDN(myJDNumber, dateTime_o.month, dateTime_o.day, dateTime_o.year);

    // The time comes from the fraction's digits alone, read back by truncation.
    OXAUInt32 seconds = 0;
    OXAString text = myRealValue.GetStringRepresentation();
    OXAUInt32 point = 0;
    // Without a point there is no fraction and the time stays 00:00:00.
    if (text.Find('.', 0, kOXAToEnd, 0, point)) {
        // The digits behind the point are read as a number of their own: "2460000.25" gives 0.25,
        // times 86400 is 21600, which is 06:00:00.
        OXANumber fraction(OXAString("0.") + text.GetSubstring(point + 1, kOXAToEnd));
        seconds = TruncatedToUInt32(IntegerText(fraction * OXANumber(kSecondsPerDay)));
    }
    OXATimestamp::GetHMSFromSeconds(seconds, dateTime_o.hour, dateTime_o.minute, dateTime_o.second);
}

OXAString OXAJulianDay::GetDateTimeValue(OXAUInt32 kind_i)
{
    // Filled once per object and used by later calls, which is why this method is not const. Code
    // that changes the day or the real value has to reset the flag.
    if (!myDateTimeIsPopulated) {
        PopulateDateTimeMembers(myDateTime);
        myDateTimeIsPopulated = true;
    }
    const DateTimeStruct& parts = myDateTime;
    OXAUInt32 weekday = OXATimestamp::GetDayOfWeek(myJDNumber);
    OXAUInt32 clockHour = parts.hour > 12 ? parts.hour - 12 : parts.hour;

    switch (kind_i) {
    case kLongMonth:
        return GetLongMonth(parts.month);
    case kShortMonth:
        return GetShortMonth(parts.month);
    case kMonthNumber:
        return Decimal(parts.month);
    case kPaddedMonthNumber:
        return Decimal(parts.month, 2);
    case kDay:
        return Decimal(parts.day);
    case kPaddedDay:
        return Decimal(parts.day, 2);
    case kDayOfWeek:
        return OXATimestamp::GetDayName(weekday, false);
    case kAbbreviatedDayOfWeek:
        return OXATimestamp::GetDayName(weekday, true);
    case kNumberedDayOfWeek:
        return Decimal(weekday);
    case kYear:
        return Decimal(parts.year);
    case kYearWithinCentury:
        // Two digits even early in a century: 2005 gives "05".
        return Decimal(parts.year % 100, 2);
    case kSundayWeekOfYear: {
        // Shift by 1 January's weekday so that weeks break before Sundays.
        OXAUInt32 firstWeekday = OXATimestamp::GetDayOfWeek(CalculateJDNumber(1, 1, parts.year));
        // With firstWeekday 4, day 4 of the year shifts to 7 and falls in week 1, while day 5
        // shifts to 8 and begins week 2.
        OXAUInt32 shifted = OXATimestamp::GetDayOfYear(parts.month, parts.day, parts.year) + firstWeekday - 1;
        return Decimal((shifted - 1) / 7 + 1);
    }
    case kPaddedWeekOfYear: {
        OXAUInt32 week = 0;
        // Called for the week written through the pointer; the day of the year it returns is not
        // needed.
        OXATimestamp::GetDayOfYear(parts.month, parts.day, parts.year, &week);
        return Decimal(week, 2);
    }
    case kDayOfYear:
        return Decimal(OXATimestamp::GetDayOfYear(parts.month, parts.day, parts.year));
    case kPaddedDayOfYear:
        return Decimal(OXATimestamp::GetDayOfYear(parts.month, parts.day, parts.year), 3);
    case kDayNumber:
        return Decimal(myJDNumber);
    case kLongDate: {
        OXAString text = GetLongMonth(parts.month);
        text << " " << Decimal(parts.day) << ", " << Decimal(parts.year);
        return text;
    }
    case kClockHour:
        return Decimal(clockHour);
    case kPaddedClockHour:
        return Decimal(clockHour, 2);
    case kMilitaryHour:
        return Decimal(parts.hour, 2);
    case kPaddedMinute:
        return Decimal(parts.minute, 2);
    case kPaddedSecond:
        return Decimal(parts.second, 2);
    case kAMPM:
        // Noon, hour 12, is PM and midnight, hour 0, is AM.
        return OXAString(parts.hour < 12 ? "AM" : "PM");
    case kMilitaryTime: {
        OXAString text = Decimal(parts.hour, 2);
        text << ":" << Decimal(parts.minute, 2) << ":" << Decimal(parts.second, 2);
        return text;
    }
    // Any other kind gives date and time together, such as "March 5, 2024  14:07:09". Both inner
    // calls have cases of their own above, so the recursion goes one level deep.
    default: {
        OXAString text = GetDateTimeValue(kLongDate);
        text << "  " << GetDateTimeValue(kMilitaryTime);
        return text;
    }
    }
}
