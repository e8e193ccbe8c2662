/*
 * Exercises the decimal number class OXANumber through its public interface: packing, parsing,
 * printing, rounding, arithmetic, powers, comparison and conversion. Most tests walk a local
 * table, build fresh numbers for each row, run one operation and compare the result as text. Error
 * reports go to standard error, so a test starts a capture just before the operation, ends it
 * right after, and compares the captured text with the expected messages. Integer room, the
 * precision minus the scale, decides most overflow cases: the default 38 and 8 leave 30 integer
 * digits.
 */
#include "OXANumber.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>

namespace {

// "<null>" for a null number, else its plain text.
std::string Show(OXANumber const& number_i)
{
    // Null has to be caught first, because a null number and the number zero must give different
    // expected texts in the tables.
    if (number_i.IsNull())
        return "<null>";
    // The return type copies the characters into a std::string before the full expression ends, so
    // no pointer into a temporary string leaves the function.
    return number_i.GetStringRepresentation().GetCStringAccess();
}

// Gives the packed bytes as two-digit uppercase hex separated by single blanks, so a test can
// state the exact stored form, for example "70 0B 16 3C" for 12.5.
std::string Hex(OXANumber const& number_i)
{
    OXAString data = number_i.GetInternalData();
    std::string hex;
    for (OXAUInt32 i = 0; i < data.GetLength(); ++i) {
        char byte[4];
        // The cast keeps bytes above 7F in two digits. Where char is signed, F5 would otherwise
        // widen to FFFFFFF5 and no longer fit the four-byte buffer, which holds two digits and the
        // terminator.
        std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(data[i]));
        // The blank goes in front of each byte but the first, which leaves no trailing blank to
        // upset an exact comparison.
        hex += (i == 0 ? "" : " ");
        hex += byte;
    }
    return hex;
}

// What the number writes to standard error for the given messages, in order.
std::string Reports(std::initializer_list<char const*> messages_i)
{
    // Each message gets its own header line, so two messages expand to four lines. Comparing this
    // whole text with the captured output also proves that nothing else was written and that the
    // order is right.
    std::string text;
    for (char const* message : messages_i) {
        text += "\tFILE: \"src/OXANumber\"\nOXANumber: ";
        text += message;
        text += "\n";
    }
    return text;
}

// Maps the error column of the tables to expected output: a null pointer stands for silence and
// gives an empty text, so a row without an error also checks that nothing was reported.
std::string ReportsOf(char const* message_i)
{
    return message_i == nullptr ? std::string() : Reports({message_i});
}

} // namespace

// ---------------------------------------------------------------------------
// Packed representation

TEST(OXANumber, PackedBytes)
{
    // The first byte is 'n', 'o' or 'p' for negative, zero or positive, and zero has nothing after
    // it. Next comes the exponent e of the leading digit, stored as e + 10, or e - 10 when e is
    // below 0. Then come digit pairs, each stored plus 10. 12.5 has e = 1, giving 11 or 0B, and
    // the pairs 12 and 50, giving 22 and 60 or 16 and 3C. Negative numbers negate all bytes after
    // the first, and trailing pairs of zeros are dropped, as in 1200.
    struct {
        char const* text;
        char const* bytes;
    } cases[] = {
        {"12.5", "70 0B 16 3C"},
        {"-0.03", "6E 0C D8"},
        {"1200", "70 0D 16"},
        {"0", "6F"},
        {"1", "70 0A 14"},
        {"-1", "6E F6 EC"},            // e = 0 gives 10, negated
        {"0.5", "70 F5 3C"},            // e = -1 gives -11
        {"-0.5", "6E 0B C4"},           // negated: 11
        {"99", "70 0B 6D"},             // the largest pair byte, 109
        {"-99", "6E F5 93"},
        {"10.01", "70 0B 14 0B"},       // inner pairs of zeros stay
        {"123", "70 0C 16 28"},         // odd count: last pair ends in 0
        {"0.00000001", "70 EE 14"},     // e = -8 gives -18
        {"100000000000000000000000000000", "70 27 14"}, // e = 29
    };
    for (auto const& c : cases) {
        OXANumber number(c.text);
        EXPECT_EQ(c.bytes, Hex(number)) << c.text;
        // The texts in this table are already in canonical form, with no plus sign and no needless
        // zeros, so printing must return exactly what was read.
        EXPECT_EQ(std::string(c.text), Show(number)) << c.text;
    }
    EXPECT_EQ("", Hex(OXANumber()));
}

// Packed data taken from one number and set into another must restore sign, exponent and digits
// alike. The value has an odd exponent and an even digit count, -1234.5678, so its four pairs are
// all full.
TEST(OXANumber, InternalDataRoundTrip)
{
    OXANumber source("-1234.5678");
    OXANumber target;
    target.SetInternalData(source.GetInternalData());
    EXPECT_EQ("-1234.5678", Show(target));
    EXPECT_TRUE(target == source);
}

TEST(OXANumberDeathTest, InvalidPackedDataIsFatal)
{
    // Rows break one packing rule each. Among them: only 'o' may stand alone, exponent bytes from
    // -9 to 9 do not exist, the first pair must be at least 10 (byte 20) because a leading zero
    // digit is not allowed, the last pair may not be 00 (byte 10), and no pair byte may pass 109.
    // An exponent must also stay below the integer room: byte 28 hex is 40, so e = 30, one too
    // many for 38 - 8.
    struct {
        char const* bytes;
        int count;
        char const* report;
    } cases[] = {
        {"p", 1, "myNumber\\[0\\] == 'o'"},
        {"p\x0A", 2, "nCurStrLen > 2"},
        {"x\x0A\x14", 3, "myNumber\\[0\\] == 'n' \\|\\| myNumber\\[0\\] == 'p'"},
        {"p\x05\x14", 3, "nExp >= 10 \\|\\| nExp <= -10"},
        {"p\x0A\x0A", 3, "\\*ptrData >= 20 \\|\\| \\*ptrData <= -20"},
        {"p\x28\x14", 3, "nExp < myLength - myScale"},    // e = 30 under room 30
        {"p\x0A\x14\x0A", 4, "\\*ptrData > 10 \\|\\| \\*ptrData < -10"},
        {"p\x0A\x14\x70", 4, "\\*ptrData >= 10 && \\*ptrData < 110"},
        {"p\xEA\x14\x15", 4, "nCurScale <= myScale \\+ 1"}, // ten fraction places under scale 8
    };
    for (auto const& c : cases) {
        OXANumber number;
        OXAString data(c.bytes, static_cast<OXAUInt32>(c.count));
        // The statement runs in a child process, which is why a fatal assertion does not end the
        // test run. The expected text is a regular expression, hence the doubled backslashes
        // before brackets, bars and stars in the table; a new row has to escape them too.
        EXPECT_DEATH(number.SetInternalData(data),
                     std::string("^\tFILE: \"src/OXANumber\"\nSTATE ASSERTION FAILURE: ") + c.report + "\n")
            << c.report;
    }
}

// ---------------------------------------------------------------------------
// Reading text

TEST(OXANumber, ReadsText)
{
    // Room and rounding are checked together. Under 38,8 thirty integer digits are accepted and
    // thirty-one overflow. Under 4,2 the text 99.995 fits at first, but its third decimal is 5, so
    // it becomes 100.00 and needs three integer digits where two are allowed. Under 5,2 the same
    // digits fit. After an error the value is null, except for a bad decimal point, which leaves
    // 0. A second point is reported even behind the rounding place, while letters there go
    // unnoticed.
    struct {
        int length;
        int scale;
        char const* text;
        char const* value;   // "<null>" for a null number
        char const* error;   // message written, if any
    } cases[] = {
        {38, 8, " +00012.50 ", "12.5", nullptr},
        {38, 8, "-.5", "-0.5", nullptr},
        {38, 8, "1.123456789", "1.12345679", nullptr},
        {38, 8, "1.1234567849", "1.12345678", nullptr},  // only the first digit past the scale decides
        {38, 8, "-1.123456785", "-1.12345679", nullptr}, // half away from zero
        {38, 8, ".000000005", "0.00000001", nullptr},
        {38, 8, ".000000004", "0", nullptr},
        {38, 8, "0.0000000049", "0", nullptr},
        {38, 8, "0.000000015", "0.00000002", nullptr},
        {38, 8, "0.99999999501", "1", nullptr},          // carry through every pair
        {38, 8, "1.500000000000", "1.5", nullptr},       // zeros past the rounding place
        {38, 8, "1.123456784xyz", "1.12345678", nullptr}, // reading stops at the rounding place
        {38, 8, "-0", "0", nullptr},
        {38, 8, "", "<null>", nullptr},
        {38, 8, ".", "0", nullptr},
        {38, 8, "-.", "0", nullptr},
        {38, 8, "   ", "0", nullptr},
        {38, 8, "007", "7", nullptr},
        {38, 8, "10.05", "10.05", nullptr},
        {38, 8, "5.", "5", nullptr},
        {38, 8, "123456789012345678901234567890", "123456789012345678901234567890", nullptr},
        {38, 8, "1234567890123456789012345678901", "<null>", "Overflow Number"},
        {38, 8, "1.2.3", "0", "Dec Point Invalid"},
        {38, 8, "1.123456785.", "0", "Dec Point Invalid"},
        {38, 8, "12 5", "<null>", "Digit Expected"},
        {38, 8, "\t5", "<null>", "Digit Expected"},
        {38, 8, "1e5", "<null>", "Digit Expected"},
        {38, 8, "1.12345678xyz", "<null>", "Digit Expected"},
        {38, 8, "1-2", "<null>", "Sign Invalid"},
        {38, 8, "--5", "<null>", "Sign Invalid"},
        {38, 8, "5 -", "<null>", "Sign Invalid"},
        {4, 2, "99.995", "<null>", "Overflow Number"},   // rounding carries into a third integer digit
        {5, 2, "-99.995", "-100", nullptr},
        {38, 2, "0.995", "1", nullptr},
        {38, 2, "-0.005", "-0.01", nullptr},
        {10, 0, "123.5", "124", nullptr},
        {10, 0, "123.49", "123", nullptr},
        {5, 5, "0.12345", "0.12345", nullptr},
        {5, 5, "1", "<null>", "Overflow Number"},         // no integer room at all
        {100, 50, "12345678901234567890123456789012345678901234567890.12345678901234567890123456789012345678901234567890",
         "12345678901234567890123456789012345678901234567890.1234567890123456789012345678901234567890123456789", nullptr},
        {100, 100, ".00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000005",
         "0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001", nullptr},
    };
    for (auto const& c : cases) {
        OXANumber number(c.length, c.scale);
        // The number is built before the capture starts, so the captured text holds only what
        // AssignString reports. A capture has to be ended before the next one may start, which the
        // call two lines below does on each pass.
        testing::internal::CaptureStderr();
        number.AssignString(c.text);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.value, Show(number)) << "'" << c.text << "' under " << c.length << "," << c.scale;
        EXPECT_EQ(ReportsOf(c.error), errors) << "'" << c.text << "'";
        // Precision and scale belong to the target number, not to the text. Reading never adapts
        // them, not even when it fails with an overflow or a bad digit.
        EXPECT_EQ(c.length, number.GetLength());
        EXPECT_EQ(c.scale, number.GetScale());
    }
}

TEST(OXANumber, NullTextAndNullPointerGiveNull)
{
    OXANumber number("5");
    number.AssignString(nullptr);
    EXPECT_TRUE(number.IsNull());
    // The number is given a value again first; otherwise it would still be null from the step
    // before and the last check would prove nothing about assigning an empty string.
    number = "5";
    number = OXAString();
    EXPECT_TRUE(number.IsNull());
}

TEST(OXANumber, EveryErrorCodeHasItsMessageAndFallback)
{
    // Most codes only write their message and leave the value alone. A bad decimal point, zero
    // raised to a negative power and an unknown code also set the number to 0. Division by zero is
    // tested on its own below, since its outcome depends on the number's precision and scale.
    struct {
        int code;
        char const* message;
        char const* after; // the value after the message, starting from 5
    } cases[] = {
        {-2041, "Alpha Expected", "5"},
        {-2042, "Alpha or Digit Expected", "5"},
        {-2043, "Char Too Long", "5"},
        {-2044, "Dec Point Invalid", "0"},
        {-2045, "Digit Expected", "5"},
        {-2047, "Negative Num to Unsigned", "5"},
        {-2048, "Overflow Short", "5"},
        {-2049, "Overflow Unsigned Short", "5"},
        {-2050, "Overflow Long", "5"},
        {-2051, "Overflow Unsigned Long", "5"},
        {-2052, "Overflow Double", "5"},
        {-2053, "Overflow Number", "5"},
        {-2054, "Sign Invalid", "5"},
        {-2055, "Zero Raised to Negative Power", "0"},
        {2001, "Invalid Parameter", "5"},
        {2002, "Null Pointer Parameter for Output", "5"},
        {2003, "Null Pointer Parameter for Input", "5"},
        {12345, "Unknown error", "0"},
    };
    for (auto const& c : cases) {
        // Starting from 5 on each pass makes both outcomes visible: a kept value shows 5 and a
        // fallback shows 0, and no row can inherit the result of an earlier one.
        OXANumber number("5");
        testing::internal::CaptureStderr();
        number.HandleNumberError(c.code);
        EXPECT_EQ(Reports({c.message}), testing::internal::GetCapturedStderr()) << c.code;
        EXPECT_EQ(c.after, Show(number)) << c.code;
    }
}

TEST(OXANumber, DivideByZeroFallbackDependsOnIntegerRoom)
{
    // The fallback value is k_infinity, fifty nines. The default room is 38 - 8 = 30 integer
    // digits, so storing it fails in turn: a second message follows the first and the number ends
    // up null.
    OXANumber small("5");
    testing::internal::CaptureStderr();
    small /= OXANumber("0");
    EXPECT_EQ(Reports({"Divide By Zero", "Overflow Number"}), testing::internal::GetCapturedStderr());
    EXPECT_TRUE(small.IsNull());

    // Here the room is 60 - 10 = 50 digits, exactly enough for the fifty nines, so only one
    // message is written. The divisor is a null number, which counts as zero.
    OXANumber wide(60, 10, "5");
    testing::internal::CaptureStderr();
    wide /= OXANumber();
    EXPECT_EQ(Reports({"Divide By Zero"}), testing::internal::GetCapturedStderr());
    EXPECT_EQ(OXANumber::k_infinity, Show(wide));
}

// ---------------------------------------------------------------------------
// Writing text, digit counts and queries

TEST(OXANumber, WritesText)
{
    struct {
        char const* text;
        char const* plain;
    } cases[] = {
        {"12.5", "12.5"},   {"-0.03", "-0.03"}, {"1200", "1200"}, {"125", "125"}, {"0.5", "0.5"},
        {"-0.007", "-0.007"}, {"0", "0"},       {"10", "10"},     {"1", "1"},     {"100.001", "100.001"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.plain, Show(OXANumber(c.text))) << c.text;
    EXPECT_EQ("", std::string(OXANumber().GetStringRepresentation().GetCStringAccess()));
    // The conversion operator gives the same text as GetStringRepresentation. The last zero of
    // 12.50 is gone because the number keeps the value, not the way it was typed.
    EXPECT_EQ("12.5", std::string(static_cast<OXAString>(OXANumber("12.50")).GetCStringAccess()));
}

TEST(OXANumber, WritesTextWithFractionDigits)
{
    // The digit count is a minimum when round is false: 12.5 is padded to 12.50, but 12.345 keeps
    // all three places. With round true it is exact, so 12.345 gives 12.35 and -0.004 gives 0.00,
    // with no minus sign left on a zero. Asking for more places than the scale only adds zeros. A
    // null number prints as zero once fraction digits are requested.
    struct {
        char const* text; // nullptr: a null number
        unsigned int digits;
        bool round;
        char const* expected;
    } cases[] = {
        {"12.5", 2, false, "12.50"},   {"12.345", 2, true, "12.35"}, {"12.345", 2, false, "12.345"},
        {"7", 0, false, "7"},          {nullptr, 0, false, ""},       {nullptr, 2, false, "0.00"},
        {"1.005", 2, false, "1.005"},  {"1.005", 2, true, "1.01"},    {"-1.005", 2, true, "-1.01"},
        {"0.5", 3, true, "0.500"},     {"-0.004", 2, true, "0.00"},   {"9.995", 2, true, "10.00"},
        {"3.14159", 20, true, "3.14159000000000000000"}, // a request above the scale adds no rounding
        {"1.23456789", 0, true, "1"},
    };
    for (auto const& c : cases) {
        // A null text pointer is valid input to the constructor and produces a null number. The
        // tables below use this for their null operands as well.
        OXANumber number(c.text);
        EXPECT_EQ(c.expected, std::string(number.GetStringRepresentation(c.digits, c.round).GetCStringAccess()))
            << (c.text ? c.text : "null") << " " << c.digits << " " << c.round;
    }
    // The number itself is not rounded.
    OXANumber number("12.345");
    number.GetStringRepresentation(1, true);
    EXPECT_EQ("12.345", Show(number));
}

TEST(OXANumber, DigitCountsAndQueries)
{
    // Zeros between the point and the first nonzero digit count, so -0.03 has two digits, both of
    // them fraction. Zeros at the end of an integer count too, so 1200 has four. The lone zero
    // before the point does not: 0.125 has three digits and no integer digit. Null behaves like
    // zero in the counts and in IsZero.
    struct {
        char const* text;
        int digits;
        int fraction;
        bool zero;
        bool negative;
    } cases[] = {
        {"12.5", 3, 1, false, false}, {"-0.03", 2, 2, false, true}, {"1200", 4, 0, false, false},
        {"0.125", 3, 3, false, false}, {"1000", 4, 0, false, false}, {"0", 0, 0, true, false},
        {nullptr, 0, 0, true, false},  {"-7", 1, 0, false, true},    {"10.5", 3, 1, false, false},
    };
    for (auto const& c : cases) {
        OXANumber number(c.text);
        // Starting at -1, which is never a valid count, shows that the call really writes both
        // outputs, even where the right answer is 0.
        int digits = -1;
        int fraction = -1;
        number.GetCurrentNumLenAndScale(&digits, &fraction);
        char const* label = c.text ? c.text : "null";
        EXPECT_EQ(c.digits, digits) << label;
        EXPECT_EQ(c.fraction, fraction) << label;
        EXPECT_EQ(c.digits, number.GetCurrentNumLen()) << label;
        EXPECT_EQ(c.fraction, number.GetCurrentScale()) << label;
        EXPECT_EQ(c.digits - c.fraction, number.GetCurrentIntegralLen()) << label;
        EXPECT_EQ(c.zero, number.IsZero()) << label;
        EXPECT_EQ(c.negative, number.IsNegative()) << label;
        // Positive here means not negative: zero and null numbers answer true as well. A caller
        // that needs strictly greater than zero must check IsZero too.
        EXPECT_EQ(!c.negative, number.IsPositive()) << label;
        EXPECT_EQ(c.text == nullptr, number.IsNull()) << label;
        EXPECT_EQ(c.text != nullptr, number.IsNotNull()) << label;
    }
    OXANumber number("12.5");
    // Either output pointer may be null when the caller does not want that count. There is nothing
    // to compare; the call just has to return.
    number.GetCurrentNumLenAndScale(nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Precision and scale

TEST(OXANumber, SetLengthAndScale)
{
    // An argument of -1 keeps the current setting, so -1,4 turns 38,8 into 38,4. Other pairs are
    // refused as a whole when the length is outside 1 to 100, the scale is negative or above the
    // length, or the present integer digits do not fit. 99.999 under 4,2 passes that check with
    // two integer digits, then rounds to 100.00 and overflows: the new pair stays and the value
    // becomes null.
    struct {
        char const* text;
        int length;
        int scale;
        int expectedLength;
        int expectedScale;
        char const* value;
        char const* error;
    } cases[] = {
        {"123.456", 101, 2, 38, 8, "123.456", nullptr},  // refused silently
        {"123.456", 0, 0, 38, 8, "123.456", nullptr},
        {"123.456", 10, 11, 38, 8, "123.456", nullptr},
        {"123.456", -2, 2, 38, 8, "123.456", nullptr},
        {"123.456", 10, -2, 38, 8, "123.456", nullptr},
        {"12345678901", 10, 2, 38, 8, "12345678901", nullptr}, // eleven integer digits, room 8
        {"123.456", 10, 2, 10, 2, "123.46", nullptr},
        {"1.23456", -1, 4, 38, 4, "1.2346", nullptr},
        {"1.23456", 50, -1, 50, 8, "1.23456", nullptr},
        {"-0.125", 5, 2, 5, 2, "-0.13", nullptr},
        {"99.999", 4, 2, 4, 2, "<null>", "Overflow Number"}, // rounding carries past the room
        {"12345678", 100, 0, 100, 0, "12345678", nullptr},
        {nullptr, 4, 2, 4, 2, "<null>", nullptr},
    };
    for (auto const& c : cases) {
        OXANumber number(c.text);
        testing::internal::CaptureStderr();
        number.SetLengthAndScale(c.length, c.scale);
        std::string errors = testing::internal::GetCapturedStderr();
        char const* label = c.text ? c.text : "null";
        EXPECT_EQ(c.expectedLength, number.GetLength()) << label << " " << c.length << "," << c.scale;
        EXPECT_EQ(c.expectedScale, number.GetScale()) << label << " " << c.length << "," << c.scale;
        EXPECT_EQ(c.value, Show(number)) << label << " " << c.length << "," << c.scale;
        EXPECT_EQ(ReportsOf(c.error), errors) << label;
    }
}

// The constructor ignores a pair that SetLengthAndScale would refuse and goes on with 38 and 8, so
// the text is still read. The pair -1,-1 keeps the defaults too, and without a text the number
// stays null.
TEST(OXANumber, ConstructorWithInvalidPairKeepsDefaults)
{
    OXANumber number(10, 11, "1.5");
    EXPECT_EQ(38, number.GetLength());
    EXPECT_EQ(8, number.GetScale());
    EXPECT_EQ("1.5", Show(number));
    OXANumber other(-1, -1);
    EXPECT_EQ(38, other.GetLength());
    EXPECT_TRUE(other.IsNull());
}

// ---------------------------------------------------------------------------
// Rounding

TEST(OXANumber, RoundsHalfAwayFromZero)
{
    // Only the first dropped digit decides, and a half moves away from zero on both sides: 0.005
    // gives 0.01 and -0.005 gives -0.01. 0.0005 to two places gives 0, because its third place is
    // 0 and the 5 behind it is not looked at. A place count below 0 or above the scale is taken as
    // the scale. 99.99 under 4,2 rounded to one place becomes 100.0, too wide for two integer
    // digits, so it is reported and the number becomes null.
    struct {
        int length;
        int scale;
        char const* text;
        int places;
        char const* value;
        char const* error;
    } cases[] = {
        {38, 8, "0.005", 2, "0.01", nullptr},
        {38, 8, "-0.005", 2, "-0.01", nullptr},
        {38, 8, "0.004", 2, "0", nullptr},
        {38, 8, "-0.004", 2, "0", nullptr},
        {38, 8, "9.995", 2, "10", nullptr},
        {38, 8, "-9.995", 2, "-10", nullptr},
        {38, 8, "0.000001", 2, "0", nullptr},   // first dropped place lies before the first digit
        {38, 8, "0.0005", 2, "0", nullptr},
        {38, 8, "0.95", 0, "1", nullptr},
        {38, 8, "123.4449", 2, "123.44", nullptr},
        {38, 8, "0.9999", 3, "1", nullptr},
        {38, 8, "19.99", 1, "20", nullptr},
        {38, 8, "9999.99995", 4, "10000", nullptr}, // carry across three pairs
        {38, 8, "1.25", 1, "1.3", nullptr},          // dropped digit is a pair's second digit
        {38, 8, "1.35", 1, "1.4", nullptr},
        {38, 8, "1.234", 2, "1.23", nullptr},        // dropped digit is a pair's first digit
        {38, 8, "1.236", 2, "1.24", nullptr},
        {38, 8, "1.99", 5, "1.99", nullptr},         // nothing to drop
        {38, 8, "1.23456789", -1, "1.23456789", nullptr}, // below 0: the scale
        {38, 8, "1.23456789", 20, "1.23456789", nullptr},
        {4, 2, "99.99", 1, "<null>", "Overflow Number"},
        {38, 8, "0", 2, "0", nullptr},
    };
    for (auto const& c : cases) {
        OXANumber number(c.length, c.scale, c.text);
        testing::internal::CaptureStderr();
        number.Round(c.places);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.value, Show(number)) << c.text << " to " << c.places;
        EXPECT_EQ(ReportsOf(c.error), errors) << c.text << " to " << c.places;
    }
    // Rounding a null number is allowed and leaves it null; it does not turn into zero.
    OXANumber null;
    null.Round(2);
    EXPECT_TRUE(null.IsNull());
}

// RoundNumX relies on the caller for the number of fraction places present. The first call passes
// the real count, 5, and cuts to 2.718. The second passes 1 as target and as count, so the method
// finds nothing to drop and leaves all three places in the value. Passing too small a count
// therefore skips the rounding.
TEST(OXANumber, RoundNumXTakesTheCurrentCount)
{
    OXANumber number("2.71828");
    number.RoundNumX(3, number.GetCurrentScale());
    EXPECT_EQ("2.718", Show(number));
    number.RoundNumX(1, 1); // already there: nothing to do
    EXPECT_EQ("2.718", Show(number));
}

// ---------------------------------------------------------------------------
// Addition and subtraction

namespace {

// One row for the shared arithmetic runner. Length and scale configure the left operand only;
// value and error describe that operand after the operation, since the compound operators write
// into it.
struct ArithmeticCase {
    int length;
    int scale;
    char const* left;   // nullptr: null
    char const* right;  // nullptr: null
    char const* value;
    char const* error;
    int resultLength;   // 0: the left operand's
    // Looked at only when resultLength is not 0. A row that expects changed settings has to fill
    // in both fields.
    int resultScale;
};

// Runs a table against one operator, with 'q' standing for DivideNoRemainder, which has no
// operator of its own. The count is a parameter because the array arrives as a plain pointer, so
// its size is known only to the calling test.
void RunArithmetic(char op_i, ArithmeticCase const* cases_i, size_t count_i)
{
    for (size_t i = 0; i < count_i; ++i) {
        ArithmeticCase const& c = cases_i[i];
        OXANumber number(c.length, c.scale, c.left);
        // The right operand is built with the default 38 and 8 whatever the row says. Its text is
        // therefore rounded to eight places before the operation, and it may hold more integer
        // digits than the left operand has room for.
        OXANumber operand(c.right);
        // Both operands exist by now, so a message written while reading them cannot be mistaken
        // for one from the operation.
        testing::internal::CaptureStderr();
        // A letter without a case here would leave the left operand as it was and fail only at the
        // comparison, so a new operation needs its own case.
        switch (op_i) {
        case '+': number += operand; break;
        case '-': number -= operand; break;
        case '*': number *= operand; break;
        case '/': number /= operand; break;
        case '%': number %= operand; break;
        case 'q': number.DivideNoRemainder(operand); break;
        }
        std::string errors = testing::internal::GetCapturedStderr();
        // The chain starts with a std::string so that op_i is appended as a character; added to a
        // plain character pointer it would shift the address instead.
        std::string label = std::string(c.left ? c.left : "null") + " " + op_i + " " + (c.right ? c.right : "null") +
                            " under " + std::to_string(c.length) + "," + std::to_string(c.scale);
        EXPECT_EQ(c.value, Show(number)) << label;
        EXPECT_EQ(ReportsOf(c.error), errors) << label;
        EXPECT_EQ(c.resultLength ? c.resultLength : c.length, number.GetLength()) << label;
        EXPECT_EQ(c.resultLength ? c.resultScale : c.scale, number.GetScale()) << label;
    }
}

} // namespace

TEST(OXANumber, Addition)
{
    // Used both as operand and as expected value: at precision 100 and scale 0 there is no wider
    // setting to move to, so adding 1 has to be refused and leave all the nines in place.
    static char const kHundredNines[] = "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999";
    // Overflow ends in two ways. 999 + 1 under 3,0 needs a fourth integer digit before any
    // rounding, so it is refused and 999 stays. 99.99 + 0.009 under 4,2 is 99.999, which fits, but
    // rounding makes it 100.00 and the number becomes null. A zero or null left operand takes over
    // the other's value together with its precision and scale, hence 38,8 in the first two rows.
    ArithmeticCase cases[] = {
        {10, 2, "0", "1.5", "1.5", nullptr, 38, 8},      // zero takes the operand's precision and scale
        {10, 2, nullptr, "-1.5", "-1.5", nullptr, 38, 8},
        {10, 2, "1.5", "0", "1.5", nullptr, 0, 0},
        {10, 2, "1.5", nullptr, "1.5", nullptr, 0, 0},
        {38, 8, "99.99", "0.01", "100", nullptr, 0, 0},   // carries through every pair
        {38, 8, "9999999999.99999999", "0.00000001", "10000000000", nullptr, 0, 0},
        {38, 8, "-99", "-1", "-100", nullptr, 0, 0},
        {38, 8, "1", "0.00000001", "1.00000001", nullptr, 0, 0},
        {38, 8, "0.00000001", "1", "1.00000001", nullptr, 0, 0},
        {38, 8, "10", "0.5", "10.5", nullptr, 0, 0},      // odd alignment
        {38, 8, "123.45", "6.789", "130.239", nullptr, 0, 0},
        {38, 8, "-5", "3", "-2", nullptr, 0, 0},
        {38, 8, "3", "-5", "-2", nullptr, 0, 0},
        {38, 8, "5", "-5", "0", nullptr, 0, 0},
        {38, 8, "0.1", "-0.3", "-0.2", nullptr, 0, 0},
        {3, 0, "999", "1", "999", "Overflow Number", 0, 0}, // refused, value unchanged
        {3, 0, "1", "1000", "1", "Overflow Number", 0, 0},
        {38, 2, "1", "0.005", "1.01", nullptr, 0, 0},     // operand's finer scale is rounded away
        {38, 2, "-1", "0.005", "-1", nullptr, 0, 0},      // -0.995 rounds to -1.00
        {4, 2, "99.99", "0.009", "<null>", "Overflow Number", 0, 0}, // rounding carries past the room
        {100, 0, kHundredNines, "1", kHundredNines, "Overflow Number", 0, 0},
    };
    RunArithmetic('+', cases, sizeof cases / sizeof cases[0]);
}

TEST(OXANumber, Subtraction)
{
    // The room is checked against the result, not the operand. Under 5,2 there are three integer
    // digits: 0.5 - 1000.25 is -999.75 and fits, while 0.5 + 1000.25 is 1000.75 and is refused
    // with 0.5 kept. Differences can lose leading digits, as in 1000 - 999.99999999, so the stored
    // exponent has to drop to match the first digit that remains.
    ArithmeticCase cases[] = {
        {38, 8, "0", "5", "-5", nullptr, 0, 0},
        {10, 2, nullptr, "5", "-5", nullptr, 38, 8},
        {38, 8, "5", "5", "0", nullptr, 0, 0},
        {38, 8, "0.1", "0.3", "-0.2", nullptr, 0, 0},
        {38, 8, "100", "0.01", "99.99", nullptr, 0, 0},    // borrows through every pair
        {38, 8, "1000", "999.99999999", "0.00000001", nullptr, 0, 0},
        {38, 8, "0.01", "100", "-99.99", nullptr, 0, 0},
        {38, 8, "-3", "-5", "2", nullptr, 0, 0},
        {38, 8, "-5", "-3", "-2", nullptr, 0, 0},
        {38, 8, "-5", "3", "-8", nullptr, 0, 0},
        {38, 8, "5", "-3", "8", nullptr, 0, 0},
        {38, 8, "10.5", "10.4", "0.1", nullptr, 0, 0},      // leading pairs of zeros removed
        {38, 8, "12", "11", "1", nullptr, 0, 0},            // leading zero digit shifted out
        {38, 8, "1.5", nullptr, "1.5", nullptr, 0, 0},
        {3, 0, "1", "-999", "1", "Overflow Number", 0, 0},
        {5, 2, "0.5", "1000.25", "-999.75", nullptr, 0, 0}, // operand beyond the room, result fits
        {5, 2, "0.5", "-1000.25", "0.5", "Overflow Number", 0, 0},
        {38, 2, "1", "0.005", "1", nullptr, 0, 0},          // 0.995 rounds to 1.00
    };
    RunArithmetic('-', cases, sizeof cases / sizeof cases[0]);
}

// ---------------------------------------------------------------------------
// Multiplication

TEST(OXANumber, Multiplication)
{
    // Null on either side gives null, unlike addition, where null acts as zero. Under 4,0 the
    // product 100 * 100 is refused from the exponents alone, 2 + 2 = 4 with room for 4 digits. 999
    // * 101 under 5,0 passes that test with the same sum, but 100899 has six digits and is refused
    // afterwards. 3.3 * 3.0303 is 9.99999, which fits one integer digit until rounding to one
    // place gives 10.0, so that result is null.
    ArithmeticCase cases[] = {
        {38, 8, "0.5", "0.5", "0.25", nullptr, 0, 0},
        {38, 8, "0.3", "0.3", "0.09", nullptr, 0, 0},      // leading zero digit shifted out
        {38, 2, "1.01", "1.01", "1.02", nullptr, 0, 0},
        {38, 8, nullptr, "3", "<null>", nullptr, 0, 0},
        {38, 8, "3", nullptr, "<null>", nullptr, 0, 0},
        {38, 8, "3", "0", "0", nullptr, 0, 0},
        {38, 8, "0", "3", "0", nullptr, 0, 0},
        {10, 2, "3", "0", "0", nullptr, 0, 0},              // precision and scale stay
        {38, 8, "99", "99", "9801", nullptr, 0, 0},
        {38, 8, "-12.5", "4", "-50", nullptr, 0, 0},
        {38, 8, "-2", "-3", "6", nullptr, 0, 0},
        {38, 8, "99999999", "99999999", "9999999800000001", nullptr, 0, 0},
        {38, 8, "0.00000001", "0.00000001", "0", nullptr, 0, 0},
        {38, 8, "0.00000005", "0.1", "0.00000001", nullptr, 0, 0},
        {38, 8, "-0.00000005", "0.1", "-0.00000001", nullptr, 0, 0},
        {4, 0, "99", "101", "9999", nullptr, 0, 0},
        {4, 0, "100", "100", "100", "Overflow Number", 0, 0},   // exponent sum already too big
        {5, 0, "999", "101", "999", "Overflow Number", 0, 0},   // product carries into a new digit
        {2, 1, "3.3", "3.0303", "<null>", "Overflow Number", 0, 0}, // 9.99999 rounds to 10.0
        {38, 8, "123456789.123", "-0.001", "-123456.789123", nullptr, 0, 0},
    };
    RunArithmetic('*', cases, sizeof cases / sizeof cases[0]);
}

// ---------------------------------------------------------------------------
// Division

TEST(OXANumber, Division)
{
    // Exponents alone do not settle the size of a quotient. Under 5,2 both 500 / 0.6 and 600 / 0.6
    // have an exponent difference of 2 - (-1) = 3. The first starts with 5, less than 6, so it has
    // three integer digits, 833.33; the second is 1000 and is refused. The quotient is worked out
    // one place past the scale to round it: 6 / 1000000000 is 0.000000006 and becomes 0.00000001.
    // A zero dividend gives 0 without a report, even over zero.
    ArithmeticCase cases[] = {
        {38, 8, "1", "3", "0.33333333", nullptr, 0, 0},
        {38, 8, "2", "3", "0.66666667", nullptr, 0, 0},
        {38, 8, "-2", "3", "-0.66666667", nullptr, 0, 0},
        {38, 8, "7", "-3", "-2.33333333", nullptr, 0, 0},
        {38, 8, "1", "1000000000000", "0", nullptr, 0, 0},
        {38, 8, "6", "1000000000", "0.00000001", nullptr, 0, 0}, // one digit past the scale, rounded up
        {38, 8, "4", "1000000000", "0", nullptr, 0, 0},
        {38, 8, "10", "4", "2.5", nullptr, 0, 0},
        {38, 8, "1", "8", "0.125", nullptr, 0, 0},
        {38, 8, "100", "0.01", "10000", nullptr, 0, 0},
        {38, 8, "0.0001", "3", "0.00003333", nullptr, 0, 0},
        {38, 8, "2", "0.3", "6.66666667", nullptr, 0, 0},
        {38, 8, "123456789", "123456789", "1", nullptr, 0, 0},
        {38, 8, "0", "0", "0", nullptr, 0, 0},
        {38, 8, nullptr, "5", "<null>", nullptr, 0, 0},
        {38, 2, "2", "3", "0.67", nullptr, 0, 0},
        {5, 2, "500", "0.6", "833.33", nullptr, 0, 0},         // quotient fits though ea - eb = 3
        {5, 2, "600", "0.6", "600", "Overflow Number", 0, 0},
        {4, 2, "99.99", "0.9999", "99.99", "Overflow Number", 0, 0},
        {5, 2, "1.5", "1000.5", "0", nullptr, 0, 0},          // divisor beyond the dividend's room
        {38, 8, "1", "7", "0.14285714", nullptr, 0, 0},
    };
    RunArithmetic('/', cases, sizeof cases / sizeof cases[0]);
}

// The unrounded quotient has one integer digit and fits, so the division goes ahead and the
// overflow appears only in rounding. That leaves null, whereas a quotient too large from the start
// leaves the dividend unchanged.
TEST(OXANumber, DivisionRoundingCarriesPastTheRoom)
{
    // 9.9 / 0.99001 is 9.99989..., rounded to one place 10.0: past the room.
    OXANumber number(2, 1, "9.9");
    testing::internal::CaptureStderr();
    number /= OXANumber("0.99001");
    EXPECT_EQ(Reports({"Overflow Number"}), testing::internal::GetCapturedStderr());
    EXPECT_TRUE(number.IsNull());
}

TEST(OXANumber, IntegerQuotient)
{
    // The quotient is cut toward zero, not rounded: 7.9 / 0.5 is 15.8 and gives 15, and -7 / 3
    // gives -2. Halving the divisor side matters in the last row: thirty nines over 0.5 need 31
    // digits, one more than the room, so the dividend is kept.
    ArithmeticCase cases[] = {
        {38, 8, "7", "3", "2", nullptr, 0, 0},
        {38, 8, "-7", "3", "-2", nullptr, 0, 0},
        {38, 8, "7", "-3", "-2", nullptr, 0, 0},
        {38, 8, "3", "7", "0", nullptr, 0, 0},
        {38, 8, "7.9", "0.5", "15", nullptr, 0, 0},
        {38, 8, "1000", "7", "142", nullptr, 0, 0},
        {38, 8, "1000", "10", "100", nullptr, 0, 0},
        {38, 8, "0", "7", "0", nullptr, 0, 0},
        {38, 8, "99", "100", "0", nullptr, 0, 0},
        {38, 8, "999999999999999999999999999999", "0.5", "999999999999999999999999999999", "Overflow Number", 0, 0},
    };
    RunArithmetic('q', cases, sizeof cases / sizeof cases[0]);
}

TEST(OXANumber, Remainder)
{
    // Precision and scale both grow by the exponent of the dividend minus that of the divisor,
    // when this is above 0, so the integer room stays the same. 1000 % 7 has 3 - 0 = 3, giving
    // 41,11; 12345.678 % 0.01 has 4 - (-2) = 6, giving 44,14; 7.5 % 2 has 0 and stays at 38,8. The
    // sign follows the dividend, so -7 % 3 is -1 and 7 % -3 is 1.
    ArithmeticCase cases[] = {
        {38, 8, "1000", "7", "6", nullptr, 41, 11},      // raised by the quotient's first place
        {38, 8, "7.5", "2", "1.5", nullptr, 0, 0},
        {38, 8, "-7", "3", "-1", nullptr, 0, 0},          // the dividend's sign
        {38, 8, "7", "-3", "1", nullptr, 0, 0},
        {38, 8, "0.5", "2", "0.5", nullptr, 0, 0},        // no integer quotient digit
        {38, 8, "10", "2.5", "0", nullptr, 39, 9},
        {38, 8, "1000", "10", "0", nullptr, 40, 10},
        {38, 8, "12345.678", "0.01", "0.008", nullptr, 44, 14},
        {38, 8, "100", "900", "100", nullptr, 0, 0},
        {38, 8, "500", "60", "20", nullptr, 39, 9},
        {38, 8, "0", "7", "0", nullptr, 0, 0},
        {5, 2, "1.5", "1000.5", "1.5", nullptr, 0, 0},     // divisor beyond the dividend's room
        // The raise stops at precision 100; the integer room stays 92.
        {100, 8, "100000000000000000000000000000000000000000000000000000000000000000000000000000003", "7", "5",
         nullptr, 100, 8},
    };
    RunArithmetic('%', cases, sizeof cases / sizeof cases[0]);
}

// Both integer forms handle a zero divisor like plain division does: with the default room of 30
// digits the fifty nines do not fit, so two messages appear and the number is null. One branch
// divides by zero and the other by a null number, covering both kinds of divisor.
TEST(OXANumber, IntegerDivisionByZero)
{
    for (char op : {'%', 'q'}) {
        OXANumber number("7");
        testing::internal::CaptureStderr();
        if (op == '%')
            number %= OXANumber("0");
        else
            number.DivideNoRemainder(OXANumber());
        EXPECT_EQ(Reports({"Divide By Zero", "Overflow Number"}), testing::internal::GetCapturedStderr()) << op;
        EXPECT_TRUE(number.IsNull()) << op;
    }
}

// Divide writes to two separate outputs and leaves the dividend alone. -17.5 / 4 is cut to -4, and
// -17.5 + 16 leaves -1.5. The remainder's length is 39 because the exponents of 17.5 and 4 differ
// by 1; its own earlier settings do not matter.
TEST(OXANumber, DivideIntoSeparateQuotientAndRemainder)
{
    OXANumber dividend("-17.5");
    OXANumber quotient(10, 0);
    OXANumber remainder;
    dividend.Divide(OXANumber("4"), &quotient, &remainder);
    EXPECT_EQ("-4", Show(quotient));
    EXPECT_EQ("-1.5", Show(remainder));
    EXPECT_EQ(39, remainder.GetLength());
    EXPECT_EQ("-17.5", Show(dividend));
}

// Each operator has to finish reading the operand before it overwrites the left side, since both
// are the same object here. Storing the result digits or the sign too early would, for instance,
// spoil -1.5 * -1.5 = 2.25 halfway through.
TEST(OXANumber, OperandMayBeTheNumberItself)
{
    OXANumber number("12.5");
    // Through a second name: the operand is the number itself.
    const OXANumber& same = number;
    number += number;
    EXPECT_EQ("25", Show(number));
    number -= same;
    EXPECT_EQ("0", Show(number));
    number = "-1.5";
    number *= number;
    EXPECT_EQ("2.25", Show(number));
    number /= same;
    EXPECT_EQ("1", Show(number));
    number = "7.5";
    number %= same;
    EXPECT_EQ("0", Show(number));
}

// Both sides are changed after the copy, the copy first and then the source, so storage shared in
// either direction would show up as a wrong value.
TEST(OXANumber, CopiesDoNotShareChanges)
{
    OXANumber first("10");
    OXANumber second(first);
    second += OXANumber("1");
    first *= OXANumber("3");
    EXPECT_EQ("30", Show(first));
    EXPECT_EQ("11", Show(second));
}

// ---------------------------------------------------------------------------
// Powers and increments

TEST(OXANumber, Powers)
{
    // An exponent of 0 gives 1 for zero and null bases alike, and 0 to the power -1 gives 0
    // without a report. INT_MIN has no positive counterpart in int, so the exponent cannot simply
    // be negated; since it is even, -1 gives 1. In the 10^30 row the result needs 31 digits
    // against a room of 30. The refused multiplication leaves its left side alone, so the partial
    // product 10^14 comes back together with the overflow message.
    struct {
        char const* base;
        int exponent;
        char const* value;
        char const* error;
    } cases[] = {
        {"2", 10, "1024", nullptr},
        {"2", -2, "0.25", nullptr},
        {"0", -1, "0", nullptr},
        {nullptr, 3, "<null>", nullptr},
        {"0", 0, "1", nullptr},
        {nullptr, 0, "1", nullptr},
        {"-3", 3, "-27", nullptr},
        {"-3", 2, "9", nullptr},
        {"1.1", 2, "1.21", nullptr},
        {"3", -1, "0.33333333", nullptr},
        {"10", 29, "100000000000000000000000000000", nullptr},
        {"10", 30, "100000000000000", "Overflow Number"}, // the last step, 10^14 * 10^16, is refused
        {"1", INT_MIN, "1", nullptr},
        {"-1", INT_MIN, "1", nullptr},
        {"1.5", 7, "17.0859375", nullptr},
    };
    for (auto const& c : cases) {
        OXANumber base(c.base);
        testing::internal::CaptureStderr();
        OXANumber result = base.pow(c.exponent);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.value, Show(result)) << (c.base ? c.base : "null") << "^" << c.exponent;
        EXPECT_EQ(ReportsOf(c.error), errors) << (c.base ? c.base : "null") << "^" << c.exponent;
    }
    // The result takes the precision and scale of the base, 10 and 2, not the defaults, and the
    // base itself is not changed by pow.
    OXANumber scaled(10, 2, "1.5");
    OXANumber square = scaled.pow(2);
    EXPECT_EQ("2.25", Show(square));
    EXPECT_EQ(10, square.GetLength());
    EXPECT_EQ(2, square.GetScale());
    EXPECT_EQ("1.5", Show(scaled));
}

// Incrementing follows the rules of adding 1: a zero or null number is replaced by the operand,
// settings included, so --null gives -1 and ++zero switches from 10,2 to 38,8. The postfix forms
// return the value from before the step.
TEST(OXANumber, Increments)
{
    OXANumber zero(10, 2, "0");
    ++zero;
    EXPECT_EQ("1", Show(zero));
    EXPECT_EQ(38, zero.GetLength()); // takes the operand's precision and scale

    OXANumber null(10, 2);
    --null;
    EXPECT_EQ("-1", Show(null));

    OXANumber number("5");
    OXANumber before = number++;
    EXPECT_EQ("5", Show(before));
    EXPECT_EQ("6", Show(number));
    before = number--;
    EXPECT_EQ("6", Show(before));
    EXPECT_EQ("5", Show(number));
    EXPECT_EQ("4", Show(--number));
    number = "-0.5";
    EXPECT_EQ("0.5", Show(++number));
}

// ---------------------------------------------------------------------------
// Comparisons and sign

TEST(OXANumber, CompareValue)
{
    // Null equals null and sorts below every number, even -1000, so it is also different from 0.
    // The order is expected as exactly -1, 0 or 1, not just by sign.
    struct {
        char const* left;
        char const* right;
        int order;
    } cases[] = {
        {nullptr, nullptr, 0},  {nullptr, "-1000", -1}, {"0", "0", 0},        {"-0.5", "0", -1},
        {"2", "1.99999999", 1}, {"1.50", "1.5", 0},     {"-2", "-1", -1},      {"-1.5", "-1", -1},
        {"1", "1.5", -1},       {"-1", "-1.5", 1},      {"100", "99.9", 1},    {"-100", "-99.9", -1},
        {"0.01", "0.1", -1},    {"-0.01", "-0.1", 1},   {"0", nullptr, 1},     {"12", "12", 0},
    };
    for (auto const& c : cases) {
        OXANumber left(c.left);
        OXANumber right(c.right);
        std::string label = std::string(c.left ? c.left : "null") + " vs " + (c.right ? c.right : "null");
        EXPECT_EQ(c.order, left.CompareValue(right)) << label;
        // Swapping the operands must flip the order. This runs each row in both directions, so the
        // table does not need mirrored entries.
        EXPECT_EQ(-c.order, right.CompareValue(left)) << label;
        EXPECT_EQ(c.order == 0, left == right) << label;
        EXPECT_EQ(c.order != 0, left != right) << label;
        EXPECT_EQ(c.order < 0, left < right) << label;
        EXPECT_EQ(c.order > 0, left > right) << label;
        EXPECT_EQ(c.order <= 0, left <= right) << label;
        EXPECT_EQ(c.order >= 0, left >= right) << label;
    }
    // Equality looks at the value alone; numbers with different precision and scale are equal when
    // their digits agree.
    EXPECT_TRUE(OXANumber(38, 8, "1.5") == OXANumber(10, 2, "1.5"));
}

TEST(OXANumber, CompareAbsValue)
{
    // Signs are ignored, so -2 and 2 tie and -3 is above 2. Null still ranks below zero and equals
    // only another null, the same as in CompareValue.
    struct {
        char const* left;
        char const* right;
        int order;
    } cases[] = {
        {"-3", "2", 1},      {"0", nullptr, 1},   {nullptr, nullptr, 0}, {nullptr, "0", -1},
        {"0", "0", 0},       {"-2", "2", 0},      {"0.5", "-0.05", 1},   {"0", "-0.01", -1},
        {"-1.5", "1.25", 1}, {"-1.2", "1.25", -1}, {"99", "-100", -1},
    };
    for (auto const& c : cases) {
        OXANumber left(c.left);
        OXANumber right(c.right);
        std::string label = std::string(c.left ? c.left : "null") + " vs " + (c.right ? c.right : "null");
        EXPECT_EQ(c.order, left.CompareAbsValue(right)) << label;
        EXPECT_EQ(-c.order, right.CompareAbsValue(left)) << label;
    }
}

TEST(OXANumber, SignOperations)
{
    OXANumber number("12.5");
    number.ReverseSign();
    EXPECT_EQ("-12.5", Show(number));
    // Reversing the sign swaps the first byte between 'p' and 'n' and negates the rest: 0B, 16 and
    // 3C are 11, 22 and 60, and -11, -22 and -60 are F5, EA and C4. Negating again restores the
    // original bytes.
    EXPECT_EQ("6E F5 EA C4", Hex(number));
    number.Negate();
    EXPECT_EQ("12.5", Show(number));
    EXPECT_EQ("70 0B 16 3C", Hex(number));

    // Zero has a single form without a sign, so reversing it must leave the lone byte 6F and never
    // create a negative zero. Null has no sign to reverse either.
    OXANumber zero("0");
    zero.ReverseSign();
    EXPECT_EQ("6F", Hex(zero));
    OXANumber null;
    null.ReverseSign();
    EXPECT_TRUE(null.IsNull());

    OXANumber negative(10, 2, "-7");
    // abs and the unary operators return a new number and leave the source alone, with abs
    // carrying over precision and scale. MakeAbsoluteValue works in place, and its second call
    // shows that a positive value is left as it is.
    OXANumber magnitude = negative.abs();
    EXPECT_EQ("7", Show(magnitude));
    EXPECT_EQ(10, magnitude.GetLength());
    EXPECT_EQ("-7", Show(negative));
    EXPECT_EQ("7", Show(-negative));
    EXPECT_EQ("-7", Show(+negative));
    EXPECT_EQ("7", Show(OXANumber("7").abs()));
    negative.MakeAbsoluteValue();
    EXPECT_EQ("7", Show(negative));
    negative.MakeAbsoluteValue();
    EXPECT_EQ("7", Show(negative));

    // A shared value is not changed through the copy.
    OXANumber original("3");
    OXANumber copy(original);
    copy.ReverseSign();
    EXPECT_EQ("3", Show(original));
}

// ---------------------------------------------------------------------------
// Conversions

TEST(OXANumber, ConversionsFromIntegers)
{
    // The limits of each machine type are used because INT_MIN has no positive int counterpart; a
    // conversion that negated it before taking the digits would overflow. The casts in the lines
    // below give each argument its narrow type, since the short and char values would otherwise be
    // passed as int.
    EXPECT_EQ("-2147483648", Show(OXANumber(INT_MIN)));
    EXPECT_EQ("2147483647", Show(OXANumber(INT_MAX)));
    EXPECT_EQ("4294967295", Show(OXANumber(UINT_MAX)));
    EXPECT_EQ("-32768", Show(OXANumber(static_cast<short>(SHRT_MIN))));
    EXPECT_EQ("32767", Show(OXANumber(static_cast<short>(SHRT_MAX))));
    EXPECT_EQ("65535", Show(OXANumber(static_cast<unsigned short>(USHRT_MAX))));
    EXPECT_EQ("-128", Show(OXANumber(static_cast<signed char>(SCHAR_MIN))));
    EXPECT_EQ("127", Show(OXANumber(static_cast<signed char>(SCHAR_MAX))));
    EXPECT_EQ("255", Show(OXANumber(static_cast<unsigned char>(UCHAR_MAX))));
    EXPECT_EQ("0", Show(OXANumber(0)));

    // Assigning a machine number keeps the target's settings. Under 5,2 there is room for three
    // integer digits, so 123456 is reported and leaves null, and 999 then fits the same number
    // again.
    OXANumber narrow(5, 2);
    testing::internal::CaptureStderr();
    narrow = 123456;
    EXPECT_EQ(Reports({"Overflow Number"}), testing::internal::GetCapturedStderr());
    EXPECT_TRUE(narrow.IsNull());
    narrow = 999u;
    EXPECT_EQ("999", Show(narrow));
    EXPECT_EQ(5, narrow.GetLength());
}

TEST(OXANumber, ConversionsFromDouble)
{
    // A double passes through text with six fraction digits before it is read. This is why
    // 2.0000004 gives 2 and 1E-7 gives 0, although scale 8 could hold both. The reader then
    // applies the target's scale: 0.125 becomes 0.125000 and rounds to 0.13 at scale 2. 1E30 has
    // 31 integer digits, one too many. NaN and the infinities turn into letters, which the reader
    // reports as a missing digit.
    struct {
        int length;
        int scale;
        double value;
        char const* expected;
        char const* error;
    } cases[] = {
        {38, 8, 0.1, "0.1", nullptr},
        {38, 8, 2.0000004, "2", nullptr},
        {38, 8, 1E-7, "0", nullptr},
        {38, 8, -2.5, "-2.5", nullptr},
        {38, 8, 1152921504606846976.0, "1152921504606846976", nullptr}, // 2^60, exact
        {38, 2, 0.125, "0.13", nullptr},   // the six-digit text is rounded again by the reader
        {38, 2, -0.125, "-0.13", nullptr},
        {38, 8, 1E30, "<null>", "Overflow Number"},
        {38, 8, DBL_MAX, "<null>", "Overflow Number"},
        {38, 8, std::numeric_limits<double>::quiet_NaN(), "<null>", "Digit Expected"},
        {38, 8, std::numeric_limits<double>::infinity(), "<null>", "Digit Expected"},
        {38, 8, -std::numeric_limits<double>::infinity(), "<null>", "Digit Expected"},
    };
    for (auto const& c : cases) {
        OXANumber number(c.length, c.scale);
        testing::internal::CaptureStderr();
        number = c.value;
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.expected, Show(number)) << c.value;
        EXPECT_EQ(ReportsOf(c.error), errors) << c.value;
    }
    EXPECT_EQ("0.1", Show(OXANumber(0.1)));
}

TEST(OXANumber, ConversionsToIntegers)
{
    // The fraction is cut toward zero and the rest is reduced modulo 2^32 with no report. -12.99
    // becomes -12, and as unsigned 4294967296 - 12 = 4294967284. 4294967301 is 2^32 + 5 and gives
    // 5 in both types. Null converts to 0, so a caller who must tell the two apart has to ask
    // IsNull first.
    struct {
        char const* text;
        int asInt;
        unsigned int asUnsigned;
    } cases[] = {
        {"12.99", 12, 12u},
        {"-12.99", -12, 4294967284u},
        {nullptr, 0, 0u},
        {"0", 0, 0u},
        {"-1", -1, 4294967295u},
        {"0.5", 0, 0u},
        {"1200", 1200, 1200u},
        {"2147483647", INT_MAX, 2147483647u},
        {"-2147483648", INT_MIN, 2147483648u},
        {"2147483648", INT_MIN, 2147483648u},   // wraps
        {"4294967301", 5, 5u},                  // 2^32 + 5
        {"100000000000000000000", 1661992960, 1661992960u}, // 10^20 modulo 2^32
    };
    for (auto const& c : cases) {
        OXANumber number(c.text);
        EXPECT_EQ(c.asInt, static_cast<int>(number)) << (c.text ? c.text : "null");
        EXPECT_EQ(c.asUnsigned, static_cast<unsigned int>(number)) << (c.text ? c.text : "null");
    }
}

// ---------------------------------------------------------------------------
// Mixed operators, for every machine type

template <typename T>
class OXANumberMixed : public testing::Test {};

using MachineTypes = testing::Types<int, short, signed char, unsigned int, unsigned short, unsigned char, double>;
// The test body below is compiled and run once for each listed type, so an operator missing for
// one of them already fails the build.
TYPED_TEST_SUITE(OXANumberMixed, MachineTypes);

TYPED_TEST(OXANumberMixed, OperandOrderAndPrecision)
{
    using T = TypeParam;
    // The constants are cast to the type under test, or int literals would pick the int operators
    // each time. All are small enough for signed char and exact in double, so one set of expected
    // texts serves each type.
    T const ten = static_cast<T>(10);
    T const three = static_cast<T>(3);
    T const four = static_cast<T>(4);
    T const seven = static_cast<T>(7);
    OXANumber n("3");

    // Subtraction, division and remainder are tried with the machine number on either side,
    // because swapped operands would go unnoticed with addition and multiplication: 10 - 3 is 7
    // but 3 - 10 is -7.
    EXPECT_EQ("7", Show(ten - n));
    EXPECT_EQ("-7", Show(n - ten));
    EXPECT_EQ("13", Show(ten + n));
    EXPECT_EQ("13", Show(n + ten));
    EXPECT_EQ("30", Show(ten * n));
    EXPECT_EQ("30", Show(n * ten));
    EXPECT_EQ("2.5", Show(ten / OXANumber("4")));
    EXPECT_EQ("0.4", Show(OXANumber("4") / ten));
    EXPECT_EQ("0.75", Show(n / four));
    EXPECT_EQ("1", Show(ten % n));
    EXPECT_EQ("3", Show(n % ten));

    // The number on the left keeps its precision and scale; a machine number
    // on the left gives 38 and 8.
    OXANumber narrow(10, 2, "7");
    // 7 and 3 have the same exponent, so the remainder does not raise the settings and the 10 and
    // 2 of the left number can be seen in the result.
    OXANumber left = narrow % three;
    EXPECT_EQ("1", Show(left));
    EXPECT_EQ(10, left.GetLength());
    EXPECT_EQ(2, left.GetScale());
    OXANumber right = seven % OXANumber(10, 2, "3");
    EXPECT_EQ("1", Show(right));
    EXPECT_EQ(38, right.GetLength());
    EXPECT_EQ(8, right.GetScale());
    OXANumber quotient = narrow / three;
    EXPECT_EQ("2.33", Show(quotient));

    EXPECT_TRUE(n < ten);
    EXPECT_TRUE(n <= ten);
    EXPECT_FALSE(n > ten);
    EXPECT_FALSE(n >= ten);
    EXPECT_TRUE(ten > n);
    EXPECT_TRUE(ten >= n);
    EXPECT_FALSE(ten < n);
    EXPECT_FALSE(ten <= n);
    EXPECT_TRUE(n == three);
    EXPECT_TRUE(n <= three);
    EXPECT_TRUE(three >= n);
    EXPECT_TRUE(n != four);
    EXPECT_FALSE(n != three);
    EXPECT_TRUE(OXANumber() < three); // null is below every value
}

// The mixed operator works on a copy that inherits 60 and 10, enough for the fifty nines, so one
// message is written and the result is k_infinity. The left operand keeps its 5.
TEST(OXANumber, MixedDivisionByZeroReportsOnTheCopy)
{
    OXANumber n(60, 10, "5");
    testing::internal::CaptureStderr();
    OXANumber result = n / 0;
    EXPECT_EQ(Reports({"Divide By Zero"}), testing::internal::GetCapturedStderr());
    EXPECT_EQ(OXANumber::k_infinity, Show(result));
    EXPECT_EQ("5", Show(n));
}

// Scale 60 is wide enough to show the long pi constant without rounding. The other two are read at
// scale 8, where pi drops a 3 and stays at ...265, while e drops an 8 and goes from ...182 up to
// ...183.
TEST(OXANumber, Constants)
{
    EXPECT_EQ(38, OXANumber::DefaultLength);
    EXPECT_EQ(8, OXANumber::DefaultScale);
    EXPECT_EQ("3.141592653589793238462643383279502884197169399375", Show(OXANumber(100, 60, OXANumber::k_pi50)));
    EXPECT_EQ("3.14159265", Show(OXANumber(OXANumber::k_pi15)));
    EXPECT_EQ("2.71828183", Show(OXANumber(OXANumber::k_e)));
    // The length of this constant matters as much as its digits: fifty nines need fifty integer
    // places, which decides whether a division by zero ends in this value or in null.
    EXPECT_EQ(std::string(50, '9'), OXANumber::k_infinity);
}
