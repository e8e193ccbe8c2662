// oxaDate, oxaTime and oxaJulianDay, and the date and time block of the
// module's preferences page.
#include "EssentialsModule.h"

#include "OXAJulianDay.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"
#include "OXATimestamp.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// The IDs carry kOXAIgnoreCase and serve two uses: fetching a parameter by name, and the == tests
// in the loops that walk a tag's parameters by index.
const OXAStringID kValueParameter("value", kOXAIgnoreCase);
const OXAStringID kGMTOffsetParameter("gmtOffset", kOXAIgnoreCase);
const OXAStringID kFormatParameter("format", kOXAIgnoreCase);
const OXAStringID kTextParameter("text", kOXAIgnoreCase);
const OXAStringID kHTMLParameter("html", kOXAIgnoreCase);

// ProcessJulianDay reads julianDay first. When it has a value, that day is formatted and the date
// parts, dateOnly and the relative step are not looked at.
const OXAStringID kJulianDayParameter("julianDay", kOXAIgnoreCase);
const OXAStringID kMonthParameter("month", kOXAIgnoreCase);
const OXAStringID kDayParameter("day", kOXAIgnoreCase);
const OXAStringID kYearParameter("year", kOXAIgnoreCase);
const OXAStringID kHourParameter("hour", kOXAIgnoreCase);
const OXAStringID kMinuteParameter("minute", kOXAIgnoreCase);
const OXAStringID kSecondParameter("second", kOXAIgnoreCase);
const OXAStringID kAMPMParameter("ampm", kOXAIgnoreCase);
const OXAStringID kDateOnlyParameter("dateOnly", kOXAIgnoreCase);
const OXAStringID kRelativeStepParameter("relativeStep", kOXAIgnoreCase);
const OXAStringID kRelativeUnitsParameter("relativeUnits", kOXAIgnoreCase);

// The region's preferences of the two tags, and the form's controls.
constexpr char kReturnGMTOffsetByDefaultPreference[] = "returnGMTOffsetByDefault";
// Also stored by SetDateAndTimePreferences when the checkbox is not posted, so it has to read as
// false in ReadTruthPreference.
constexpr char kReturnGMTOffsetByDefaultDefault[] = "no";
constexpr char kGMTOffsetPreference[] = "gmtOffset";
constexpr char kGMTOffsetDefault[] = "0";
// The two control names tie the form to its handler: GetDateAndTimePreferencesHTMLStream writes
// them and SetDateAndTimePreferences asks for the posted values by them.
constexpr char kUseGMTControl[] = "oxaDateAndTimePrefs_UseGMT";
constexpr char kGMTOffsetControl[] = "oxaDateAndTimePrefs_GMTOffset";

// Both bounds are themselves valid offsets. The preferences form starts its options at the lower
// one and counts a fixed number of half hours up to the upper one, so a change here needs a change
// of that count.
const OXANumber kGMTOffsetLowerBound(-12);
const OXANumber kGMTOffsetUpperBound(12);

// Ties a word of the "format" parameter to the pattern that OXATimestamp::Get takes. FindFormat
// uses a null pattern for "no such word", so a row must not hold one.
struct FormatWord
{
    OXAStringID word;
    const char* format;
};

// The words of oxaDate only. A time word such as "hour" is not found here, so in oxaDate it adds
// nothing to the output.
const FormatWord kDateFormats[] = {
    {OXAStringID("longWeekday", kOXAIgnoreCase), OXATimestamp::kFormatDayOfWeek},
    {OXAStringID("shortWeekday", kOXAIgnoreCase), OXATimestamp::kFormatAbbreviatedDayOfWeek},
    {OXAStringID("numericWeekday", kOXAIgnoreCase), OXATimestamp::kFormatNumberedDayOfWeek},
    {OXAStringID("longMonth", kOXAIgnoreCase), OXATimestamp::kFormatMonthName},
    {OXAStringID("shortMonth", kOXAIgnoreCase), OXATimestamp::kFormatAbbreviatedMonthName},
    {OXAStringID("numericMonth", kOXAIgnoreCase), OXATimestamp::kFormatMonthNumber},
    {OXAStringID("paddedNumericMonth", kOXAIgnoreCase), OXATimestamp::kFormatPaddedMonthNumber},
    {OXAStringID("day", kOXAIgnoreCase), OXATimestamp::kFormatDay},
    {OXAStringID("paddedDay", kOXAIgnoreCase), OXATimestamp::kFormatPaddedDay},
    {OXAStringID("dayOfYear", kOXAIgnoreCase), OXATimestamp::kFormatDayOfYear},
    {OXAStringID("paddedDayOfYear", kOXAIgnoreCase), OXATimestamp::kFormatPaddedDayOfYear},
    {OXAStringID("weekOfYear", kOXAIgnoreCase), OXATimestamp::kFormatWeekOfYear},
    {OXAStringID("paddedWeekOfYear", kOXAIgnoreCase), OXATimestamp::kFormatPaddedWeekOfYear},
    {OXAStringID("longYear", kOXAIgnoreCase), OXATimestamp::kFormatYear},
    {OXAStringID("shortYear", kOXAIgnoreCase), OXATimestamp::kFormatYearWithinCentury},
    {OXAStringID("julianDayNumber", kOXAIgnoreCase), OXATimestamp::kFormatJulianDayNumber},
};

// The words of oxaTime only. "minute" and "second" give the padded forms; just the hour has a
// padded and an unpadded word.
const FormatWord kTimeFormats[] = {
    {OXAStringID("hour", kOXAIgnoreCase), OXATimestamp::kFormatHours},
    {OXAStringID("paddedHour", kOXAIgnoreCase), OXATimestamp::kFormatPaddedHours},
    {OXAStringID("militaryHour", kOXAIgnoreCase), OXATimestamp::kFormatMilitaryHours},
    {OXAStringID("minute", kOXAIgnoreCase), OXATimestamp::kFormatPaddedMinutes},
    {OXAStringID("second", kOXAIgnoreCase), OXATimestamp::kFormatPaddedSeconds},
    {OXAStringID("amPM", kOXAIgnoreCase), OXATimestamp::kFormatAMPM},
};

// The Julian day's words, each with its component kind; any other word is
// the long date.
struct JulianFormatWord
{
    OXAStringID word;
    // An OXAJulianDay component constant, passed on to GetDateTimeValue.
    OXAUInt32 kind;
};
// Date and time words share one table here, since a Julian day value carries both, while oxaDate
// and oxaTime each have their own. The search stops at the first match, so a word should appear
// once.
const JulianFormatWord kJulianFormats[] = {
    {OXAStringID("longMonth", kOXAIgnoreCase), OXAJulianDay::kLongMonth},
    {OXAStringID("shortMonth", kOXAIgnoreCase), OXAJulianDay::kShortMonth},
    {OXAStringID("numericMonth", kOXAIgnoreCase), OXAJulianDay::kMonthNumber},
    {OXAStringID("paddedNumericMonth", kOXAIgnoreCase), OXAJulianDay::kPaddedMonthNumber},
    {OXAStringID("day", kOXAIgnoreCase), OXAJulianDay::kDay},
    {OXAStringID("paddedDay", kOXAIgnoreCase), OXAJulianDay::kPaddedDay},
    {OXAStringID("longWeekday", kOXAIgnoreCase), OXAJulianDay::kDayOfWeek},
    {OXAStringID("shortWeekday", kOXAIgnoreCase), OXAJulianDay::kAbbreviatedDayOfWeek},
    {OXAStringID("numericWeekday", kOXAIgnoreCase), OXAJulianDay::kNumberedDayOfWeek},
    {OXAStringID("longYear", kOXAIgnoreCase), OXAJulianDay::kYear},
    {OXAStringID("shortYear", kOXAIgnoreCase), OXAJulianDay::kYearWithinCentury},
    {OXAStringID("weekOfYear", kOXAIgnoreCase), OXAJulianDay::kSundayWeekOfYear},
    {OXAStringID("paddedWeekOfYear", kOXAIgnoreCase), OXAJulianDay::kPaddedWeekOfYear},
    {OXAStringID("dayOfYear", kOXAIgnoreCase), OXAJulianDay::kDayOfYear},
    {OXAStringID("paddedDayOfYear", kOXAIgnoreCase), OXAJulianDay::kPaddedDayOfYear},
    {OXAStringID("julianDayNumber", kOXAIgnoreCase), OXAJulianDay::kDayNumber},
    {OXAStringID("date", kOXAIgnoreCase), OXAJulianDay::kLongDate},
    {OXAStringID("hour", kOXAIgnoreCase), OXAJulianDay::kClockHour},
    {OXAStringID("paddedHour", kOXAIgnoreCase), OXAJulianDay::kPaddedClockHour},
    {OXAStringID("militaryHour", kOXAIgnoreCase), OXAJulianDay::kMilitaryHour},
    {OXAStringID("minute", kOXAIgnoreCase), OXAJulianDay::kPaddedMinute},
    {OXAStringID("second", kOXAIgnoreCase), OXAJulianDay::kPaddedSecond},
    {OXAStringID("ampm", kOXAIgnoreCase), OXAJulianDay::kAMPM},
    {OXAStringID("time", kOXAIgnoreCase), OXAJulianDay::kMilitaryTime},
    {OXAStringID("daySuffix", kOXAIgnoreCase), OXAJulianDay::kLongDateAndTime},
};

// A unit of "relativeUnits", described by how many of it make one day, because a Julian day counts
// in days and takes smaller units as fractions.
struct RelativeUnit
{
    OXAStringID word;
    // A divisor: a step of 6 hours is 6 / 24 = 0.25 day.
    OXAUInt32 perDay;
};
// Only these plural words match; "hour" ends in the error of ProcessJulianDay_AddRelativeStep.
const RelativeUnit kRelativeUnits[] = {
    {OXAStringID("seconds", kOXAIgnoreCase), 86400},
    {OXAStringID("minutes", kOXAIgnoreCase), 1440},
    {OXAStringID("hours", kOXAIgnoreCase), 24},
    {OXAStringID("days", kOXAIgnoreCase), 1},
};

// In calendar order, because ProcessJulianDay_ResolveMonth takes the index plus one as the month's
// number.
constexpr const char* kMonthPrefixes[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A date part: the text's leading number (the C library's reading), cut to
// a whole number. Out-of-range values pass on, wrapped to 32 bits as the
// day-number formula takes them; a number beyond 32 bits is held at the
// bound rather than converted with undefined behaviour.
OXAUInt32 WholeNumber(const OXAString& text_i)
{
    // strtod stops at the first character that does not belong to a number, so "15th" gives 15,
    // and text without a leading number gives 0.
    const double value = std::strtod(text_i.GetCStringAccess(), nullptr);
    // strtod also accepts "nan". Both comparisons below are false for it, so without this test it
    // would reach the integer cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // Handles "inf" and huge numbers too: 1e20 becomes 4294967295 and -1e20 becomes -2147483648.
    // Both fit the 64-bit integer below.
    const double bounded = value < INT32_MIN ? INT32_MIN : value > UINT32_MAX ? UINT32_MAX : value;
    // The cast cuts toward zero: 3.9 gives 3 and -1.5 gives -1.
    const OXASInt64 whole = static_cast<OXASInt64>(bounded);
    // Negative numbers wrap modulo 2^32, so -1 becomes 4294967295.
    return static_cast<OXAUInt32>(whole);
}

// The text, read as the preferences hold it (a stored "on" reads true).
bool ReadTruthPreference(OXAModuleInfo* info_i, const char* key_i, const char* default_i)
{
    OXAString value;
    OXAGlueGetPreference(info_i, key_i, value, default_i);
    return static_cast<bool>(value);
}

// The stored text is converted without a range check. Callers have to expect a null number, and
// ProcessDateAndTime tests the bounds itself.
OXANumber ReadNumberPreference(OXAModuleInfo* info_i, const char* key_i, const char* default_i)
{
    OXAString value;
    OXAGlueGetPreference(info_i, key_i, value, default_i);
    return OXANumber(value);
}

// Taking the array by reference lets the compiler deduce its length, so both tables can be
// searched without passing a count that could go stale.
template <std::size_t N>
const char* FindFormat(const FormatWord (&table_i)[N], const OXAStringID& word_i)
{
    for (const FormatWord& row : table_i) {
        if (row.word == word_i)
            return row.format;
    }
    // Tells the caller that the word is not in this table; ProcessDateAndTime then writes nothing
    // for it.
    return nullptr;
}

} // namespace

// Serves both oxaDate and oxaTime. It fixes the moment, settles the GMT offset, then walks the
// tag's parameters in order, so pieces can be mixed: format="longMonth" text=" " format="day"
// gives the month's name, a space and the day.
OXAAPI_Status ProcessDateAndTime(OXAModuleInfo* info_i, OXAString& output_io)
{
    // The loop below appends, so earlier content has to go first. It also leaves the output empty
    // when the offset is refused.
    output_io.Empty();
    // Keeps its default moment when the tag has no "value"; ProcessJulianDay takes the current
    // date and time from a default timestamp in the same way.
    OXATimestamp when;
    OXAString value;
    if (OXAGlueGetTagParameter(info_i, kValueParameter, 0, value, OXAString()))
        when.Set(value);

    // The tag's own name selects the tables and the default format. Any name other than
    // kOXATagDate is handled as a time.
    const bool isDate = OXAGlueGetTag(info_i).GetName().CompareTo(kOXATagDate, kOXAIgnoreCase) == kOXAEqual;

    OXANumber offset;
    // Whether the parameter was given is kept apart from its number, since 0 is a real offset:
    // gmtOffset="0" asks for GMT and overrides the preference, while no offset at all leaves the
    // time local.
    bool useOffset = OXAGlueGetTagParameter(info_i, kGMTOffsetParameter, 0, offset, OXANumber(0));
    if (!useOffset) {
        // The preferences count only when the tag itself has no gmtOffset.
        useOffset = ReadTruthPreference(info_i, kReturnGMTOffsetByDefaultPreference, kReturnGMTOffsetByDefaultDefault);
        if (useOffset)
            offset = ReadNumberPreference(info_i, kGMTOffsetPreference, kGMTOffsetDefault);
    }
    // An offset without a value (an empty one) is no offset; the bounds are
    // allowed.
    if (offset.IsNotNull() && (offset < kGMTOffsetLowerBound || offset > kGMTOffsetUpperBound)) {
        // The check covers the tag's offset and the preference's alike, as both end up in the same
        // variable: 12 passes and 12.5 is refused.
        OXAGlueSetErrorInformation(info_i, "The GMT offset is invalid.", "Please provide a valid GMT offset.");
        return kOXAStatusInvalidParameterValue;
    }

    // Records that an output parameter was present, not that it wrote something. A lone format
    // with an unknown word therefore gives empty output and not the default format.
    bool formatted = false;
    OXAStringID name;
    // Reuses "value", which is possible because the timestamp was set from it above. Parameters
    // that are not output pieces, such as gmtOffset, are passed over.
    for (unsigned int index = 0; OXAGlueGetTagParameterByIndex(info_i, index, name, value); ++index) {
        if (name == kFormatParameter) {
            formatted = true;
            const char* format = isDate ? FindFormat(kDateFormats, OXAStringID(value, kOXAIgnoreCase))
                                        : FindFormat(kTimeFormats, OXAStringID(value, kOXAIgnoreCase));
            if (format)
                output_io << when.Get(format, useOffset, offset);
        } else if (name == kHTMLParameter) {
            formatted = true;
            // Decoding lets markup be written as entities in the tag: "&lt;b&gt;" comes out as a
            // real bold tag. The "text" parameter below is written as it stands.
            output_io << OXAStringUtility::GetHTMLDecodedString(value);
        } else if (name == kTextParameter) {
            formatted = true;
            output_io << value;
        }
    }
    if (!formatted) {
        // With no output parameter the operating system's own date or time format is used, with
        // the same offset.
        const OXAString format = isDate ? OXATimestamp::GetOperatingSystemDateFormatString()
                                        : OXATimestamp::GetOperatingSystemTimeFormatString();
        output_io = when.Get(format, useOffset, offset);
    }
    return kOXAStatusSuccess;
}

// Unlike FindFormat, this has an answer for every word, so an unknown format in oxaJulianDay still
// prints something.
OXAUInt32 ProcessJulianDay_ResolveFormat(const OXAStringID& format_i)
{
    for (const JulianFormatWord& row : kJulianFormats) {
        if (row.word == format_i)
            return row.kind;
    }
    return OXAJulianDay::kLongDate;
}

// Gives 1 to 12 for text that begins with an English month abbreviation, in any case: "Sept" and
// "september" both give 9. Other text is read as a number without a range check, so "13" gives 13
// and "xyz" gives 0.
OXAUInt32 ProcessJulianDay_ResolveMonth(const OXAString& month_i)
{
    for (OXAUInt32 month = 0; month < 12; ++month) {
        if (month_i.BeginsWith(kMonthPrefixes[month], kOXAIgnoreCase))
            return month + 1;
    }
    return WholeNumber(month_i);
}

// Moves the day by step_i units; a negative step goes back in time. With an unknown unit the error
// information is set and julianDay_io stays as it was.
OXAAPI_Status ProcessJulianDay_AddRelativeStep(OXAModuleInfo* info_i, int step_i, const OXAStringID& units_i,
                                               OXANumber& julianDay_io)
{
    for (const RelativeUnit& unit : kRelativeUnits) {
        if (unit.word == units_i) {
            // Both operands are made OXANumber before the division. As plain integers 90 / 1440
            // would be 0, while 90 minutes have to add 0.0625 day.
            julianDay_io += OXANumber(step_i) / OXANumber(unit.perDay);
            return kOXAStatusSuccess;
        }
    }
    // The word comes from the tag and is put into a message written as HTML, so it is encoded
    // first.
    const OXAString units = OXAStringUtility::GetHTMLEncodedString(units_i.GetString());
    OXAGlueSetErrorInformation(info_i, "The value &quot;" + units + "&quot; is an invalid relative units value.",
                               "Please specify a valid relative units value.  Valid values include "
                               "&quot;seconds&quot;, &quot;minutes&quot;, &quot;hours&quot;, and &quot;days&quot;.");
    return kOXAStatusInvalidValue;
}

// Works in two directions: with julianDay it turns a day number into text, otherwise it turns date
// parts, or the current moment, into a day number.
OXAAPI_Status ProcessJulianDay(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    OXAString julianDay;
    OXAGlueGetTagParameter(info_i, kJulianDayParameter, 0, julianDay, OXAString());

    // An empty julianDay counts as none and falls through to the date parts.
    if (julianDay.IsNotEmpty()) {
        // The braces matter: with parentheses this line would declare a function named day rather
        // than an object.
        OXAJulianDay day{OXANumber(julianDay)};
        bool formatted = false;
        OXAStringID name;
        OXAString value;
        for (unsigned int index = 0; OXAGlueGetTagParameterByIndex(info_i, index, name, value); ++index) {
            if (name == kFormatParameter) {
                formatted = true;
                output_io << day.GetDateTimeValue(ProcessJulianDay_ResolveFormat(OXAStringID(value, kOXAIgnoreCase)));
            } else if (name == kTextParameter) {
                // Text and html leave "formatted" alone here, unlike in ProcessDateAndTime, so a
                // tag with only text="Today: " gets the long date written after it.
                output_io << value;
            } else if (name == kHTMLParameter) {
                output_io << OXAStringUtility::GetHTMLDecodedString(value);
            }
        }
        if (!formatted)
            output_io << day.GetDateTimeValue(OXAJulianDay::kLongDate);
        return kOXAStatusSuccess;
    }

    OXAString month, dayText, year, hour, minute, second, ampm;
    OXAGlueGetTagParameter(info_i, kMonthParameter, 0, month, OXAString());
    OXAGlueGetTagParameter(info_i, kDayParameter, 0, dayText, OXAString());
    OXAGlueGetTagParameter(info_i, kYearParameter, 0, year, OXAString());
    OXAGlueGetTagParameter(info_i, kHourParameter, 0, hour, OXAString());
    OXAGlueGetTagParameter(info_i, kMinuteParameter, 0, minute, OXAString());
    OXAGlueGetTagParameter(info_i, kSecondParameter, 0, second, OXAString());
    OXAGlueGetTagParameter(info_i, kAMPMParameter, 0, ampm, OXAString());
    bool dateOnly = false;
    int step = 0;
    OXAStringID units;
    OXAGlueGetTagParameter(info_i, kDateOnlyParameter, 0, dateOnly, false);
    OXAGlueGetTagParameter(info_i, kRelativeStepParameter, 0, step, 0);
    OXAGlueGetTagParameter(info_i, kRelativeUnitsParameter, 0, units, OXAStringID());

    // A single timestamp supplies all the parts, so they belong to one instant; separate readings
    // could fall on either side of midnight.
    const OXATimestamp now;
    // The order is month, day, year, hour, minute, second, the order in which the OXAJulianDay
    // constructor gets them below.
    OXAUInt32 parts[6] = {now.GetMonth(), now.GetDay(), now.GetYear(), now.GetHour(), now.GetMinute(), now.GetSecond()};
    // One non-empty part is enough to leave the current moment. ampm, dateOnly and the relative
    // step do not count as parts.
    if (month.IsNotEmpty() || dayText.IsNotEmpty() || year.IsNotEmpty() || hour.IsNotEmpty() || minute.IsNotEmpty()
        || second.IsNotEmpty()) {
        // A date part that is not given keeps today's value: day="1" alone means the first of the
        // current month, at midnight.
        if (month.IsNotEmpty())
            parts[0] = ProcessJulianDay_ResolveMonth(month);
        if (dayText.IsNotEmpty())
            parts[1] = WholeNumber(dayText);
        if (year.IsNotEmpty())
            parts[2] = WholeNumber(year);
        // A given date without a time is its midnight.
        parts[3] = hour.IsNotEmpty() ? WholeNumber(hour) : 0;
        parts[4] = minute.IsNotEmpty() ? WholeNumber(minute) : 0;
        parts[5] = second.IsNotEmpty() ? WholeNumber(second) : 0;
        // Adds 12 only for 1 to 11, so 3 pm becomes 15, while 12 pm stays 12 and an hour already
        // written as 15 is not shifted again.
        if (ampm.CompareTo("pm", kOXAIgnoreCase) == kOXAEqual && parts[3] >= 1 && parts[3] <= 11)
            parts[3] += 12;
    }
    OXANumber value = OXAJulianDay(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]).GetRealValue();

    OXAAPI_Status status = kOXAStatusSuccess;
    // With a step of 0 the units are not looked at, so a wrong unit word goes unreported. A
    // failing step does not return early: the unshifted day is still written, along with the error
    // status.
    if (step != 0)
        status = ProcessJulianDay_AddRelativeStep(info_i, step, units, value);

    output_io = value.GetStringRepresentation();
    if (dateOnly) {
        OXAUInt32 point = 0;
        // Cuts the text at the decimal point, without rounding: in "2460000.75" the point is at 7
        // of 10 characters, so 3 are removed and "2460000" remains. This comes after the relative
        // step, which may have changed the whole day.
        if (output_io.Find('.', 0, kOXAToEnd, 0, point))
            output_io.TrimRight(output_io.GetLength() - point);
    }
    return status;
}

// Writes the table with the checkbox and the offset list, preset from the stored preferences. It
// holds no form element of its own.
OXAAPI_Status GetDateAndTimePreferencesHTMLStream(OXAModuleInfo* info_i, OXAString& output_io)
{
    const OXANumber stored = ReadNumberPreference(info_i, kGMTOffsetPreference, kGMTOffsetDefault);
    const bool useGMT =
        ReadTruthPreference(info_i, kReturnGMTOffsetByDefaultPreference, kReturnGMTOffsetByDefaultDefault);
    // Left without its closing bracket; each use adds it.
    const char* const rightCell = "\r\n<td width=\"16\" valign=\"top\" align=\"right\"";

    OXAString& html = output_io;
    // The assignment drops whatever the caller had in the output; the rest is appended.
    html = "<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">";
    html << "\r\n<tr>" << rightCell << ">";
    // The checkbox has no value attribute, so browsers post "on" when it is ticked and nothing
    // when it is not.
    html << "<input type=\"checkbox\" name=\"" << kUseGMTControl << "\"" << (useGMT ? " CHECKED" : "") << "></td>";
    html << "\r\n<td valign=\"top\" align=\"left\" colspan=\"2\">Return the date and time information ";
    html << "<select name=\"" << kGMTOffsetControl << "\">";
    // -12 to 12 in half hours; the options carry no value, so the browser
    // posts the text.
    OXANumber offset(kGMTOffsetLowerBound);
    const OXANumber halfHour("0.5");
    // 24 hours in half-hour steps make 48 steps and 49 options, the last being 12.
    for (int option = 0; option < 49; ++option, offset += halfHour) {
        // The stored offset is compared as a number, so its spelling does not matter. A null
        // offset, or one that is not a half-hour step, marks no option.
        html << "<option" << (stored.IsNotNull() && offset.CompareValue(stored) == 0 ? " selected" : "") << ">"
             << offset.GetStringRepresentation() << "</option>";
    }
    html << "</select> hours relative to GMT by default.</td>\r\n</tr>";
    // Two empty cells move the explanation in line with the text above, whose cell spans the last
    // two of three columns.
    html << "\r\n<tr>" << rightCell << "></td>" << rightCell << "></td>";
    html << "\r\n<td valign=\"top\" align=\"left\">";
    html << "<font size=\"-1\" color=\"#333333\">With this option enabled, the &lt;oxaDate&gt; and &lt;oxaTime&gt; "
            "tags will automatically generate information relative to GMT unless specifically overriden with the "
            "use of the gmtOffset parameter.<br><br>With this option disabled, the &lt;oxaDate&gt; and "
            "&lt;oxaTime&gt; tags will generate information based on the server's local time unless specifically "
            "overriden with the use of the gmtOffset parameter.</font>";
    html << "</td>\r\n</tr>\r\n</table>";
    return kOXAStatusSuccess;
}

// Takes over the form's two controls; the second parameter is unnamed because no output is
// written.
OXAAPI_Status SetDateAndTimePreferences(OXAModuleInfo* info_i, OXAString&)
{
    // Stored as posted: both are read back as a truth value and a number.
    OXAString useGMT, offset;
    // An unticked checkbox is not posted at all, so the default "no" is what switches the
    // preference off.
    OXAGlueGetPostArgument(info_i, kUseGMTControl, 0, useGMT, kReturnGMTOffsetByDefaultDefault);
    OXAGlueGetPostArgument(info_i, kGMTOffsetControl, 0, offset, kGMTOffsetDefault);
    OXAGlueSetPreference(info_i, kReturnGMTOffsetByDefaultPreference, useGMT);
    // The offset's range is not tested here; ProcessDateAndTime tests it whenever the preference
    // is used.
    OXAGlueSetPreference(info_i, kGMTOffsetPreference, offset);
    return kOXAStatusSuccess;
}
