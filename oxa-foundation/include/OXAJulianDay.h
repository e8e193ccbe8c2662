// A date and time as a fractional day count: the day number of OXATimestamp
// (the Julian Day Number minus one; 1 January 2000 is 2451544) plus the
// elapsed part of the day, kept as an OXANumber so that pages and databases
// can store, compare and calculate with dates as plain decimal numbers.
//
// Built by this class the real value has precision 38 and scale 8: the time
// of day is stored to eight decimal places of a day and read back by
// truncation, so a time whose fraction was rounded down reads back one
// second early (00:00:01 reads 00:00:00, 00:30:00 reads 00:29:59), while
// exact fractions (06:00:00, 12:00:00, 18:00:00) read back unchanged.
//
// GetDateTimeValue answers 24 numbered fields as text (kinds 0 to 23; every
// kind from 24 up gives the long date and time). Nothing fails: a value
// without a fraction is midnight.
//
// The value never changes after construction. The date and time parts are
// derived on the first GetDateTimeValue and kept.
//
// Thread safety: none; an object belongs to one thread (the first
// GetDateTimeValue fills the kept parts without a lock). Building one for the
// current time reads the clock as OXATimestamp does.
#ifndef OXAJULIANDAY_H
#define OXAJULIANDAY_H

#include "OXANumber.h"
#include "OXAObject.h"
#include "OXAString.h"
#include "OXATypes.h"

class OXAJulianDay : public OXAObject
{
public:
    struct DateTimeStruct
    {
        OXAUInt32 month;
        OXAUInt32 day;
        OXAUInt32 year;
        OXAUInt32 hour;
        OXAUInt32 minute;
        OXAUInt32 second;
    };

    // The current local date and time, to the second.
    OXAJulianDay();
    // Midnight of the day.
    explicit OXAJulianDay(OXAUInt32 dayNumber_i);
    // The real value as given (its precision and scale kept); the day number
    // is its integer part, truncated toward zero, modulo 2^32.
    explicit OXAJulianDay(OXANumber realValue_i);
    OXAJulianDay(OXAUInt32 month_i, OXAUInt32 day_i, OXAUInt32 year_i, OXAUInt32 hour_i, OXAUInt32 minute_i,
                 OXAUInt32 second_i);
    OXAJulianDay(const OXAJulianDay& other_i);
    OXAJulianDay& operator=(const OXAJulianDay& other_i);
    ~OXAJulianDay() override;

    OXAUInt32 GetValue() const { return myJDNumber; }
    OXANumber GetRealValue() const { return myRealValue; }

    // Field kinds of GetDateTimeValue. Two digits: "0" before 0 to 9; three
    // digits: "00" before 0 to 9 and "0" before 10 to 99.
    enum
    {
        kLongMonth = 0,             // "January"
        kShortMonth = 1,            // "Jan"
        kMonthNumber = 2,
        kPaddedMonthNumber = 3,     // two digits
        kDay = 4,
        kPaddedDay = 5,             // two digits
        kDayOfWeek = 6,             // "Sunday"
        kAbbreviatedDayOfWeek = 7,  // "Sun"
        kNumberedDayOfWeek = 8,     // 1 for Sunday to 7 for Saturday
        kYear = 9,
        kYearWithinCentury = 10,    // two digits
        kSundayWeekOfYear = 11,     // weeks begin on Sunday
        kPaddedWeekOfYear = 12,     // blocks of seven days from 1 January, two digits
        kDayOfYear = 13,
        kPaddedDayOfYear = 14,      // three digits
        kDayNumber = 15,
        kLongDate = 16,             // "January 5, 2004"
        kClockHour = 17,            // 0 to 12, then 13 to 23 less 12 (midnight is 0)
        kPaddedClockHour = 18,      // two digits
        kMilitaryHour = 19,         // 0 to 23, two digits
        kPaddedMinute = 20,         // two digits
        kPaddedSecond = 21,         // two digits
        kAMPM = 22,
        kMilitaryTime = 23,         // "13:05:09"
        kLongDateAndTime = 24       // kLongDate, two blanks, kMilitaryTime; also every kind above
    };
    OXAString GetDateTimeValue(OXAUInt32 kind_i);

    // "Jan" .. "Dec" and "January" .. "December" for 1 to 12; "" otherwise.
    static OXAString GetShortMonth(OXAUInt32 month_i);
    static OXAString GetLongMonth(OXAUInt32 month_i);

    // The day number of a date (the timestamp's formula on 32-bit parts; no
    // validation, so day 0 is the last day of the month before).
    static OXAUInt32 CalculateJDNumber(OXAUInt32 month_i, OXAUInt32 day_i, OXAUInt32 year_i);
    // (hour × 3600 + minute × 60 + second) / 86400, rounded to 8 places.
    static OXANumber CalculateJDFraction(OXAUInt32 hour_i, OXAUInt32 minute_i, OXAUInt32 second_i);

    // Derives the date from the day number and the time from the fraction of
    // the real value (truncated to whole seconds).
    void PopulateDateTimeMembers(DateTimeStruct& dateTime_o) const;

private:
    void SetFromParts(OXAUInt32 month_i, OXAUInt32 day_i, OXAUInt32 year_i, OXAUInt32 hour_i, OXAUInt32 minute_i,
                      OXAUInt32 second_i);

    OXAUInt32 myJDNumber;
    OXANumber myRealValue;
    DateTimeStruct myDateTime;
    bool myDateTimeIsPopulated;
};

#endif
