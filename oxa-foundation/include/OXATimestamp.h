// A local date and time: a whole day number and the seconds since midnight.
//
// Day number: the Julian Day Number of the proleptic Gregorian date minus one
// (the integer part of the Julian date at the midnight that begins the day):
// 1 January 2000 is 2451544, 1 January 1970 is 2440587, 1 January of year 1
// is 1721425. Every stored or shown day number of the system uses this count.
// Weekdays run from 1 for Sunday to 7 for Saturday.
//
// Parts have fixed widths: year unsigned 16-bit, the others unsigned 8-bit;
// wider arguments are cut to those widths. Construction from parts and the
// day-number arithmetic validate nothing (day 0 is the last day of the month
// before, 30 February 2001 is 2 March 2001, month 13 is January of the next
// year). The Set... accessors refuse out-of-range parts (false, unchanged).
//
// Failures: AddDays and SubtractDays report a wrapped day number as a state
// warning on standard error and carry on. Nothing throws but the allocator.
//
// Thread safety: a plain value owned by one thread. Reading the clock (SetNow,
// the default constructor) uses the reentrant local-time conversion and is
// safe from any thread.
#ifndef OXATIMESTAMP_H
#define OXATIMESTAMP_H

#include "OXANumber.h"
#include "OXAObject.h"
#include "OXAString.h"
#include "OXATypes.h"

class OXATimestamp : public OXAObject
{
public:
    // Keywords of the format language, each wrapped in 0x01 bytes. (A hex
    // escape would swallow a following letter A-F, hence the split literals.)
    static constexpr const char kFormatHours[] = "\x01" "h" "\x01";
    static constexpr const char kFormatPaddedHours[] = "\x01" "0h" "\x01";
    static constexpr const char kFormatMilitaryHours[] = "\x01" "hh" "\x01";
    static constexpr const char kFormatMinutes[] = "\x01" "m" "\x01";
    static constexpr const char kFormatPaddedMinutes[] = "\x01" "0m" "\x01";
    static constexpr const char kFormatSeconds[] = "\x01" "s" "\x01";
    static constexpr const char kFormatPaddedSeconds[] = "\x01" "0s" "\x01";
    static constexpr const char kFormatAMPM[] = "\x01" "AMPM" "\x01";
    static constexpr const char kFormatMonthName[] = "\x01" "MN" "\x01";
    static constexpr const char kFormatAbbreviatedMonthName[] = "\x01" "AMN" "\x01";
    static constexpr const char kFormatMonthNumber[] = "\x01" "M" "\x01";
    static constexpr const char kFormatPaddedMonthNumber[] = "\x01" "0M" "\x01";
    static constexpr const char kFormatDay[] = "\x01" "D" "\x01";
    static constexpr const char kFormatPaddedDay[] = "\x01" "0D" "\x01";
    static constexpr const char kFormatYear[] = "\x01" "YYYY" "\x01";
    static constexpr const char kFormatYearWithinCentury[] = "\x01" "YY" "\x01";
    static constexpr const char kFormatDayOfWeek[] = "\x01" "DW" "\x01";
    static constexpr const char kFormatAbbreviatedDayOfWeek[] = "\x01" "ADW" "\x01";
    static constexpr const char kFormatNumberedDayOfWeek[] = "\x01" "#DW" "\x01";
    static constexpr const char kFormatDayOfYear[] = "\x01" "DY" "\x01";
    static constexpr const char kFormatPaddedDayOfYear[] = "\x01" "0DY" "\x01";
    static constexpr const char kFormatWeekOfYear[] = "\x01" "WY" "\x01";
    static constexpr const char kFormatPaddedWeekOfYear[] = "\x01" "0WY" "\x01";
    static constexpr const char kFormatJulianDayNumber[] = "\x01" "JD" "\x01";
    // hh:0m:0s
    static constexpr const char kFormatMilitaryTime[] = "\x01" "hh" "\x01" ":" "\x01" "0m" "\x01" ":" "\x01" "0s" "\x01";
    // M/0D/YYYY
    static constexpr const char kFormatNumericalDate[] = "\x01" "M" "\x01" "/" "\x01" "0D" "\x01" "/" "\x01" "YYYY" "\x01";
    // ADW, 0D AMN YYYY hh:0m:0s GMTo
    static constexpr const char kFormatRFC1123[] = "\x01" "ADW" "\x01" ", " "\x01" "0D" "\x01" " " "\x01" "AMN" "\x01"
                                                   " " "\x01" "YYYY" "\x01" " " "\x01" "hh" "\x01" ":" "\x01" "0m"
                                                   "\x01" ":" "\x01" "0s" "\x01" " " "\x01" "GMTo" "\x01";

    // The current local date and time.
    OXATimestamp();
    // Both fields 0, then Set(text_i): the 14-digit form YYYYMMDDhhmmss.
    explicit OXATimestamp(const OXAString& text_i);
    OXATimestamp(OXAUInt16 year_i, OXAUInt8 month_i, OXAUInt8 day_i, OXAUInt8 hour_i, OXAUInt8 minute_i,
                 OXAUInt8 second_i);
    OXATimestamp(const OXATimestamp& other_i);
    OXATimestamp& operator=(const OXATimestamp& other_i);
    ~OXATimestamp() override;

    OXAUInt32 GetJulianDayNumber() const { return myJulianDayNumber; }
    // Seconds since midnight.
    OXAUInt32 GetSeconds() const { return mySeconds; }

    // Parts, derived from the two fields on each call.
    OXAUInt8 GetDay() const;
    OXAUInt8 GetMonth() const;
    OXAUInt16 GetYear() const;
    OXAUInt8 GetHour() const;
    OXAUInt8 GetMinute() const;
    OXAUInt8 GetSecond() const;

    // False (value unchanged) for a day past the current month's length; day 0
    // is the last day of the month before.
    bool SetDay(OXAUInt8 day_i);
    // False (unchanged) above 12. The day is not clamped (31 in month 4 is
    // 1 May); month 0 is December of the year before.
    bool SetMonth(OXAUInt8 month_i);
    // Always true; 29 February moved to a common year is 1 March.
    bool SetYear(OXAUInt16 year_i);
    // False (unchanged) for an hour above 23 or a minute or second above 59;
    // the other parts and the date stay.
    bool SetHour(OXAUInt8 hour_i);
    bool SetMinute(OXAUInt8 minute_i);
    bool SetSecond(OXAUInt8 second_i);
    // The current local date and time.
    void SetNow();

    // The text form YYYYMMDDhhmmss: two characters at a time are cut off the
    // end and read as second, minute, hour, day and month (a field the text
    // is too short for reads as 0); what is left is the year. Digits are read
    // by the text utilities' integer reader, so malformed text gives some
    // date, never an error. Gives the timestamp itself.
    OXATimestamp& Set(const OXAString& text_i);
    // The year without leading zeros, then month, day, hour, minute and
    // second as two digits each (20040105090307).
    OXAString GetStringRepresentation() const;
    // Reads the first date in RFC 1123 layout found anywhere in the text
    // ("Sun, 06 Nov 1994 08:49:37 GMT"; the weekday is not checked). Unless
    // keepAsWritten_i is true, a numeric zone is taken off so that the value
    // is in GMT ("+0200" at 08:49:37 gives 06:49:37); a zone that is neither
    // "GMT" (any letter case) nor four digits is taken as GMT. Text that does
    // not match, or names no month "Jan" .. "Dec" (any letter case), leaves
    // the value unchanged. Gives the timestamp itself.
    OXATimestamp& SetFromRFC1123(const OXAString& text_i, bool keepAsWritten_i);

    // Arithmetic; each gives the timestamp itself. Minutes and hours are
    // turned into seconds with an unsigned 32-bit product.
    OXATimestamp& AddSeconds(OXAUInt32 seconds_i);
    OXATimestamp& SubtractSeconds(OXAUInt32 seconds_i);
    OXATimestamp& AddMinutes(OXAUInt32 minutes_i);
    OXATimestamp& SubtractMinutes(OXAUInt32 minutes_i);
    OXATimestamp& AddHours(OXAUInt32 hours_i);
    OXATimestamp& SubtractHours(OXAUInt32 hours_i);
    // The day number only; a wrap is reported as a state warning and kept.
    OXATimestamp& AddDays(OXAUInt32 days_i);
    OXATimestamp& SubtractDays(OXAUInt32 days_i);
    // Each month step adds (subtracts) the length of the month in which the
    // value lies at that step: 31 January plus one month is 3 March (2 March
    // in a leap year); 1 March 2001 less one month is 29 January 2001.
    OXATimestamp& AddMonths(OXAUInt32 months_i);
    OXATimestamp& SubtractMonths(OXAUInt32 months_i);

    // The format text with every keyword replaced (see the kFormat...
    // constants): keywords are replaced in the order of that list, each
    // occurrence consuming its two 0x01 bytes; all other bytes stay. "GMTo"
    // is the zone text. The value is not changed.
    //
    // useOffset_i false (or a null offset_i): the value is shown as it is,
    // with the local zone as zone text. useOffset_i true: the copy is moved
    // from local time to offset_i hours east of GMT (fractions move minutes)
    // and the zone text is that offset's. The local offset is the current
    // moment's, in whole hours truncated toward zero (+05:30 counts as 5).
    // "JD" always shows the value's own day number.
    OXAString Get(const OXAString& format_i, bool useOffset_i, OXANumber offset_i) const;
    // h:0m AMPM (13:05 gives "1:05 PM").
    static OXAString GetOperatingSystemTimeFormatString();
    // DW, MN D, YYYY ("Saturday, January 1, 2000").
    static OXAString GetOperatingSystemDateFormatString();
    // A GMT offset in hours as zone text: "GMT" for zero, otherwise sign,
    // two or more hour digits and "30" for an offset ending in exactly .5,
    // else "00" (5.5 gives +0530, 5.75 gives +0500, -0.5 gives -0030).
    static OXAString GetTimeZoneString(const OXANumber& hours_i);
    // Zone text ("GMT" in any case, or an optional sign and exactly four
    // digits hhmm; blanks, tabs, CR and LF around it ignored) to sign, hours
    // and minutes. Any other text gives false and leaves all three as they
    // were.
    static bool GetTimeZoneNumber(const OXAString& zone_i, bool& positive_o, OXAUInt32& hours_o,
                                  OXAUInt32& minutes_o);

    // "January" .. "December" for 1 to 12 ("Jan" .. "Dec" abbreviated);
    // the empty text otherwise.
    static OXAString GetMonthName(OXAUInt32 month_i, bool abbreviated_i);
    // "Sunday" .. "Saturday" for 1 to 7 ("Sun" .. "Sat" abbreviated); the
    // empty text otherwise.
    static OXAString GetDayName(OXAUInt32 weekday_i, bool abbreviated_i);

    // Calendar helpers.
    static bool IsALeapYear(OXAUInt16 year_i);
    bool IsALeapYear() const { return IsALeapYear(GetYear()); }
    // 28 to 31; 0 for a month number outside 1 to 12.
    static OXAUInt8 GetDaysInMonth(OXAUInt8 month_i, OXAUInt16 year_i);
    OXAUInt8 GetDaysInMonth() const;

    // Day-number arithmetic, shared with the Julian day class (which works on
    // unsigned 32-bit parts). GetJDNFromMDY validates nothing; the two
    // conversions are exact inverses for every date of the years 1 to 65535.
    static OXAUInt32 GetJDNFromMDY(OXAUInt32 month_i, OXAUInt32 day_i, OXAUInt32 year_i);
    static void GetMDYFromJDN(OXAUInt32 julianDayNumber_i, OXAUInt32& month_o, OXAUInt32& day_o, OXAUInt32& year_o);
    // 1 for Sunday to 7 for Saturday.
    static OXAUInt32 GetDayOfWeek(OXAUInt32 julianDayNumber_i);
    static OXAUInt32 GetSecondsFromHMS(OXAUInt32 hour_i, OXAUInt32 minute_i, OXAUInt32 second_i);
    static void GetHMSFromSeconds(OXAUInt32 seconds_i, OXAUInt32& hour_o, OXAUInt32& minute_o, OXAUInt32& second_o);
    // Day of the year (5 February is 36); the week, when asked for, counts
    // blocks of seven days from 1 January whatever its weekday.
    static OXAUInt32 GetDayOfYear(OXAUInt32 month_i, OXAUInt32 day_i, OXAUInt32 year_i,
                                  OXAUInt32* weekOfYear_o = nullptr);

private:
    void SetDate(OXAUInt32 month_i, OXAUInt32 day_i, OXAUInt32 year_i);
    void GetDate(OXAUInt32& month_o, OXAUInt32& day_o, OXAUInt32& year_o) const;
    bool ShiftTimeOfDay(OXAUInt32 unit_i, OXAUInt32 current_i, OXAUInt32 new_i);
    void StepMonths(OXAUInt32 months_i, bool forward_i);
    void StepMonth(bool forward_i);
    static OXASInt32 GetLocalOffsetHours();

    OXAUInt32 myJulianDayNumber;
    OXAUInt32 mySeconds;
};

#endif
