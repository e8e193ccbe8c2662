// oxaValidateData: checks one text as an unsigned integer, a real number, a
// calendar date, or a string (a URL, an e-mail address, or a match of the
// page's own regular expression), then shows it, shows "invalid data", or
// sends the visitor to the failure page.
#include "EssentialsModule.h"

#include "OXAInertText.h"
#include "OXAJulianDay.h"
#include "OXAModuleAPIGlue.h"
#include "OXAEmailAddressExpression.h"
#include "OXARegExp.h"
#include "OXAStringUtility.h"
#include "OXATimestamp.h"
#include "OXATokenizedString.h"

#include <cstdlib>

namespace {

// Takes one tag call from ProcessValidateData, which reads the data and gives IsValid an unmarked
// copy of it; IsValid turns away empty text and passes the rest to one check chosen by the type
// parameter. The checks share no state: those that have limits or a format read them from the tag
// through info_i. A limit that is absent or empty is skipped, and one that is met exactly passes.
// The answer is a plain bool, so the entry point alone decides between showing, redirecting and
// staying silent.
const OXAStringID kDataParameter("data", kOXAIgnoreCase);
const OXAStringID kTypeParameter("type", kOXAIgnoreCase);
const OXAStringID kDisplayParameter("display", kOXAIgnoreCase);
const OXAStringID kFailureURLParameter("failureURL", kOXAIgnoreCase);
const OXAStringID kUpperBoundParameter("upperBound", kOXAIgnoreCase);
const OXAStringID kLowerBoundParameter("lowerBound", kOXAIgnoreCase);
const OXAStringID kUpperSpanParameter("upperSpan", kOXAIgnoreCase);
const OXAStringID kLowerSpanParameter("lowerSpan", kOXAIgnoreCase);
const OXAStringID kDateFormatParameter("dateFormat", kOXAIgnoreCase);
const OXAStringID kDelimiterParameter("delimiter", kOXAIgnoreCase);
const OXAStringID kFormatParameter("format", kOXAIgnoreCase);
const OXAStringID kRegularExpressionParameter("regularExpression", kOXAIgnoreCase);

const char kInvalidData[] = "invalid data";
// Compared with the dateFormat parameter to settle the field order only; its dashes do not choose
// the delimiter.
const char kDayFirstFormat[] = "DD-MM-YYYY";

// The bytes no URL may hold, the schemes the URL check knows, and the date
// delimiters tried in turn.
const char kForbiddenURLBytes[] = " <>#%{}|\\~[]'";
// Every entry must contain "://", because the URL check cuts the text at that mark to reach the
// host.
const char* const kHostSchemes[] = {"http://", "https://", "ftp://", "file://", "nntp://"};
const char* const kDateDelimiters[] = {"-", "/", "."};

// Compares bytes directly, so the locale has no say and a negative char is simply no digit; the C
// library's isdigit is undefined for such a value.
bool IsDigit(char byte_i)
{
    return byte_i >= '0' && byte_i <= '9';
}

// The default handed to the glue is an empty string, so callers treat an absent parameter and an
// empty one alike and need only test for emptiness.
OXAString ReadText(OXAModuleInfo* info_i, const OXAStringID& name_i)
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, name_i, 0, value, OXAString());
    return value;
}

// A whole number of any size as its sign and its digits without leading
// zeros, so that comparisons are exact at every size.
struct WholeNumber
{
    // Stays false for zero, so that "-0" and "0" compare as equal.
    bool negative = false;
    OXAString digits; // empty for zero
};

// The leading number of a bound, as the C library reads one (blanks, a
// sign, digits), its fraction cut off; no digits read as 0.
WholeNumber ReadWholeNumber(const OXAString& text_i)
{
    // Example: " -007.9" skips the blank, takes the sign, skips two zeros and keeps "7", giving
    // -7. The point ends the digits, so the fraction is cut off and not rounded.
    WholeNumber number;
    OXAUInt32 at = 0;
    const OXAUInt32 length = text_i.GetLength();
    while (at < length && (text_i[at] == ' ' || text_i[at] == '\t' || text_i[at] == '\r' || text_i[at] == '\n'))
        ++at;
    if (at < length && (text_i[at] == '-' || text_i[at] == '+'))
        number.negative = text_i[at++] == '-';
    // Leading zeros must go, because CompareWholeNumbers takes the longer digit string as the
    // larger number.
    while (at < length && text_i[at] == '0')
        ++at;
    const OXAUInt32 start = at;
    while (at < length && IsDigit(text_i[at]))
        ++at;
    number.digits = text_i.GetSubstring(start, at - start);
    // Zero and text without digits both end here with no digits; clearing the sign keeps a
    // negative zero from ranking below zero.
    if (number.digits.IsEmpty())
        number.negative = false;
    return number;
}

// -1, 0 or 1 as left is less than, equal to or greater than right.
int CompareWholeNumbers(const WholeNumber& left_i, const WholeNumber& right_i)
{
    // With different signs the negative number is smaller whatever its digits.
    if (left_i.negative != right_i.negative)
        return left_i.negative ? -1 : 1;
    int magnitude = 0;
    // Without leading zeros a shorter number is smaller: 99 against 100 is settled by two digits
    // against three. Byte order decides only between equal lengths, since by bytes alone "99"
    // would sort after "100".
    if (left_i.digits.GetLength() != right_i.digits.GetLength())
        magnitude = left_i.digits.GetLength() < right_i.digits.GetLength() ? -1 : 1;
    else if (left_i.digits != right_i.digits)
        magnitude = left_i.digits < right_i.digits ? -1 : 1; // digits only: plain byte order
    // Among negatives the larger magnitude is the smaller number: for -5 against -3 the magnitude
    // gives 1, and the result is -1.
    return left_i.negative ? -magnitude : magnitude;
}

bool ValidateTypeInteger(OXAModuleInfo* info_i, const OXAString& data_i)
{
    // A sign, blank or point fails here, so the data is never negative, though a bound may be.
    // IsValid has already refused empty text, which this loop would let through.
    for (OXAUInt32 at = 0; at < data_i.GetLength(); ++at)
        if (!IsDigit(data_i[at]))
            return false;
    const WholeNumber data = ReadWholeNumber(data_i);
    const OXAString upper = ReadText(info_i, kUpperBoundParameter);
    // The bound goes through the same reader as the data, so an upper bound of "10.9" counts as 10
    // and the data "11" is rejected.
    if (upper.IsNotEmpty() && CompareWholeNumbers(data, ReadWholeNumber(upper)) > 0)
        return false;
    const OXAString lower = ReadText(info_i, kLowerBoundParameter);
    if (lower.IsNotEmpty() && CompareWholeNumbers(data, ReadWholeNumber(lower)) < 0)
        return false;
    return true;
}

bool ValidateTypeReal(OXAModuleInfo* info_i, const OXAString& data_i)
{
    // Trimming works on a copy and serves the check alone. "100.00" becomes "100." and then "100";
    // the test for a point keeps the zeros of a plain "100" from being trimmed.
    OXAString copy(data_i);
    if (copy.Contains('.')) {
        copy.TrimRight('0', kOXAToEnd);
        copy.TrimRight('.', kOXAToEnd);
    }
    // What is left must hold a digit: "." alone is no number.
    bool digit = false;
    // Remembers the first point, so that a second one, as in "1.2.3", fails. Signs and exponents
    // such as "1e5" fail too.
    bool point = false;
    for (OXAUInt32 at = 0; at < copy.GetLength(); ++at) {
        if (IsDigit(copy[at]))
            digit = true;
        else if (copy[at] == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digit)
        return false;
    // Data and bounds are compared as doubles, so unlike the integer check this one is limited to
    // the precision of a double.
    const double value = OXAStringUtility::GetNumericalRepresentation(copy);
    const OXAString upper = ReadText(info_i, kUpperBoundParameter);
    if (upper.IsNotEmpty() && value > OXAStringUtility::GetNumericalRepresentation(upper))
        return false;
    const OXAString lower = ReadText(info_i, kLowerBoundParameter);
    if (lower.IsNotEmpty() && value < OXAStringUtility::GetNumericalRepresentation(lower))
        return false;
    return true;
}

// One date in the tag's format: true with its day number.
bool VerifyDateFormat(const OXAString& text_i, OXAUInt32& dayNumber_o, const OXAString& dateFormat_i,
                      const OXAString& delimiter_i)
{
    // A delimiter from the tag wins. Otherwise the first entry of kDateDelimiters found in the
    // text is used, so a dash is preferred to a slash and a slash to a point.
    OXAString delimiter(delimiter_i);
    for (OXAUInt32 index = 0; delimiter.IsEmpty() && index < sizeof kDateDelimiters / sizeof *kDateDelimiters;
         ++index)
        if (text_i.Contains(kDateDelimiters[index]))
            delimiter = kDateDelimiters[index];
    if (delimiter.IsEmpty())
        return false;
    const OXATokenizedString fields(text_i, delimiter);
    if (fields.GetTokenCount() != 3)
        return false;
    // Any other format, also an empty one, means month first. "31/12/1999" is thus day 31 of month
    // 12 under the day-first format, and otherwise fails as month 31.
    const bool dayFirst = dateFormat_i.CompareTo(kDayFirstFormat, kOXAIgnoreCase) == kOXAEqual;
    const double month = std::strtod(fields[dayFirst ? 1 : 0].GetCStringAccess(), nullptr);
    const double day = std::strtod(fields[dayFirst ? 0 : 1].GetCStringAccess(), nullptr);
    const double year = std::strtod(fields[2].GetCStringAccess(), nullptr);
    // Must come before the casts, since converting a double outside the integer's range is
    // undefined. The negated form also turns away NaN, for which every comparison is false; a
    // field without a number reads as 0 and fails as well.
    if (!(month >= 1 && month <= 12) || !(year >= 1000 && year <= 9999) || !(day >= 1 && day < 32))
        return false;
    const OXAUInt32 wholeMonth = static_cast<OXAUInt32>(month);
    const OXAUInt32 wholeDay = static_cast<OXAUInt32>(day);
    const OXAUInt32 wholeYear = static_cast<OXAUInt32>(year);
    // Catches days that pass the general limit of 31 but not their own month, such as 30 February;
    // the year is needed for leap years.
    if (wholeDay > OXATimestamp::GetDaysInMonth(static_cast<OXAUInt8>(wholeMonth), static_cast<OXAUInt16>(wholeYear)))
        return false;
    // The output is written only on success, so a caller may read it only after a true result.
    dayNumber_o = OXAJulianDay::CalculateJDNumber(wholeMonth, wholeDay, wholeYear);
    return true;
}

bool ValidateTypeDate(OXAModuleInfo* info_i, const OXAString& data_i)
{
    // The same format and delimiter serve the data and both bounds. Without a delimiter parameter
    // each text finds its own, so dashes in the data and slashes in a bound can be compared.
    const OXAString dateFormat = ReadText(info_i, kDateFormatParameter);
    const OXAString delimiter = ReadText(info_i, kDelimiterParameter);
    OXAUInt32 day = 0;
    if (!VerifyDateFormat(data_i, day, dateFormat, delimiter))
        return false;
    const OXAString upper = ReadText(info_i, kUpperBoundParameter);
    OXAUInt32 bound = 0;
    // A bound that is no date in this format rejects the data instead of being ignored. The order
    // within the test matters: bound holds this date only once VerifyDateFormat has returned true.
    if (upper.IsNotEmpty() && (!VerifyDateFormat(upper, bound, dateFormat, delimiter) || bound < day))
        return false;
    const OXAString lower = ReadText(info_i, kLowerBoundParameter);
    if (lower.IsNotEmpty() && (!VerifyDateFormat(lower, bound, dateFormat, delimiter) || bound > day))
        return false;
    const OXAString upperSpan = ReadText(info_i, kUpperSpanParameter);
    const OXAString lowerSpan = ReadText(info_i, kLowerSpanParameter);
    if (upperSpan.IsEmpty() && lowerSpan.IsEmpty())
        return true;
    // Spans count days from the current day and are added to the fixed bounds, not used in their
    // place. With today at 2460000, an upperSpan of 7 lets 2460007 pass and stops 2460008; a
    // lowerSpan of 30 lets 2459970 pass. The sums are doubles, so the subtraction cannot wrap as
    // an unsigned one could.
    const double today = OXAJulianDay().GetValue();
    if (upperSpan.IsNotEmpty() && day > today + OXAStringUtility::GetNumericalRepresentation(upperSpan))
        return false;
    if (lowerSpan.IsNotEmpty() && day < today - OXAStringUtility::GetNumericalRepresentation(lowerSpan))
        return false;
    return true;
}

// Everything after the first occurrence of the mark.
OXAString After(const OXAString& text_i, const char* mark_i)
{
    // Gives an empty string when the mark is missing.
    OXAUInt32 found = 0;
    if (!text_i.Find(mark_i, 0, kOXAToEnd, 0, found))
        return OXAString();
    const OXAUInt32 start = found + OXAString(mark_i).GetLength();
    return text_i.GetSubstring(start, kOXAToEnd);
}

OXAUInt32 PieceCount(const OXAString& text_i, const char* separator_i)
{
    return OXATokenizedString(text_i, separator_i).GetTokenCount();
}

bool PerformIsURLCheck(const OXAString& text_i)
{
    for (const char* byte = kForbiddenURLBytes; *byte; ++byte)
        if (text_i.Contains(*byte))
            return false;
    for (const char* scheme : kHostSchemes) {
        if (text_i.BeginsWith(scheme, kOXAIgnoreCase)) {
            const OXAString rest = After(text_i, "://");
            const OXATokenizedString parts(rest, "/");
            return parts.GetTokenCount() >= 2 && PieceCount(parts[0], ".") >= 2;
        }
    }
    if (text_i.BeginsWith("mailto:", kOXAIgnoreCase)) {
        // The text after the first colon must split into two parts at "@", and the second needs a
        // dot between its pieces.
        const OXATokenizedString parts(After(text_i, ":"), "@");
        return parts.GetTokenCount() == 2 && PieceCount(parts[1], ".") >= 2;
    }
    if (text_i.BeginsWith("news:", kOXAIgnoreCase))
        return PieceCount(After(text_i, ":"), ".") >= 2;
    // Text with none of the known prefixes, such as a relative path, is judged by the forbidden
    // bytes alone.
    return true;
}

// The whole data matches the expression. An expression that does not
// compile is reported and lets the data pass.
bool IsFullMatch(OXAModuleInfo* info_i, const OXAString& data_i, const OXAString& expression_i)
{
    OXARegExp expression;
    if (expression.Compile(expression_i) != 0) {
        OXAGlueSetErrorInformation(info_i, "The compilation of the regular expression failed.",
                                   "Carefully check the syntax of the regular expression for misplaced symbols.");
        return true;
    }
    if (!expression.Execute(data_i, 0))
        return false;
    OXAUInt32 start = 0, length = 0;
    expression.GetMatch(start, length);
    // Execute also succeeds on a match of just a part, so the extent is compared: "[0-9]+" on
    // "12ab" matches 2 bytes of 4 and fails.
    return start == 0 && length == data_i.GetLength();
}

bool ValidateTypeString(OXAModuleInfo* info_i, const OXAString& data_i)
{
    const OXAString format = ReadText(info_i, kFormatParameter);
    // Only the lower-case word asks for the URL check.
    if (format == "url")
        return PerformIsURLCheck(data_i);
    if (format.CompareTo("emailaddress", kOXAIgnoreCase) == kOXAEqual)
        return IsFullMatch(info_i, data_i, kVDEmailAddressRegularExpression);
    if (format.CompareTo("regularexpression", kOXAIgnoreCase) == kOXAEqual) {
        OXAString expression;
        // Asking for this format without giving an expression makes the data invalid, unlike an
        // expression that does not compile.
        if (!OXAGlueGetTagParameter(info_i, kRegularExpressionParameter, 0, expression, OXAString()))
            return false;
        return IsFullMatch(info_i, data_i, expression);
    }
    // No format, or one not named above, adds no test: the text has only to be non-empty, which
    // IsValid has seen to.
    return true;
}

bool IsValid(OXAModuleInfo* info_i, const OXAString& data_i)
{
    // Stands before the choice of type, so empty data is invalid for every type and the checks can
    // count on at least one byte.
    if (data_i.IsEmpty())
        return false;
    const OXAString type = ReadText(info_i, kTypeParameter);
    if (type.CompareTo("integer", kOXAIgnoreCase) == kOXAEqual)
        return ValidateTypeInteger(info_i, data_i);
    if (type.CompareTo("real", kOXAIgnoreCase) == kOXAEqual)
        return ValidateTypeReal(info_i, data_i);
    if (type.CompareTo("date", kOXAIgnoreCase) == kOXAEqual)
        return ValidateTypeDate(info_i, data_i);
    if (type.IsEmpty() || type.CompareTo("string", kOXAIgnoreCase) == kOXAEqual)
        return ValidateTypeString(info_i, data_i);
    // An unknown type makes the data invalid, whereas a missing one is treated as a string.
    return false;
}

} // namespace

OXAAPI_Status ProcessValidateData(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString data;
    // Only a missing data parameter ends the call with an error status here; data that fails its
    // check is an ordinary result.
    if (!OXAGlueGetRequiredTagParameter(info_i, kDataParameter, 0, data))
        return kOXAStatusMissingRequiredParameter;
    const OXAString failureURL = ReadText(info_i, kFailureURLParameter);
    bool display = true;
    OXAGlueGetTagParameter(info_i, kDisplayParameter, 0, display, true);
    // A visitor's text is checked as typed.
    if (IsValid(info_i, OXAInertText::Unmarked(data))) {
        if (display) {
            // The data is usually a posted value: never run as tags.
            OXAStringUtility::NeutralizeEngineTags(data);
            output_io = data;
        }
        return kOXAStatusSuccess;
    }
    // The redirect goes before the message and does not depend on display, which matters only when
    // there is no failure URL.
    if (failureURL.IsNotEmpty())
        return EssentialsRedirect(info_i, failureURL, output_io);
    // With display off the output is left untouched, and the status is success even though the
    // data was invalid.
    if (display)
        output_io = kInvalidData;
    return kOXAStatusSuccess;
}
