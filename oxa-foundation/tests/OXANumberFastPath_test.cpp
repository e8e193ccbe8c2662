// The 64-bit fast paths of OXANumber (reading text, machine integers, + and
// -) against the general code they stand in for: over a table of edge cases
// and many random values, both must leave the same packed value, precision
// and scale, and write the same error reports.
#include "OXANumber.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

// The general code, reached past the fast paths (a friend of the class).
struct OXANumberGeneralPath
{
    static void ReadText(OXANumber& number_io, char const* text_i) { number_io.ReadText(text_i); }
    static void AddSigned(OXANumber& number_io, OXANumber const& operand_i, bool subtract_i)
    {
        number_io.AddSigned(operand_i, subtract_i);
    }
};

namespace {

struct Shape
{
    int length;
    int scale;
};

// Precisions and scales around the 18-digit limit, the room boundaries and
// the defaults of the page tags.
const Shape kShapes[] = {{38, 8}, {75, 25}, {25, 0}, {10, 2}, {3, 0},  {1, 0},   {1, 1},
                         {100, 100}, {100, 0}, {19, 0}, {18, 0}, {20, 18}, {18, 18}, {40, 20}};

// What a number is, seen from outside: packed bytes, precision and scale,
// and what it reported.
struct Outcome
{
    std::string packed;
    int length;
    int scale;
    std::string reports;

    bool operator==(Outcome const& other_i) const
    {
        return packed == other_i.packed && length == other_i.length && scale == other_i.scale &&
               reports == other_i.reports;
    }
};

std::string Packed(OXANumber const& number_i)
{
    OXAString data = number_i.GetInternalData();
    return std::string(data.GetCStringAccess(), data.GetLength());
}

std::string Describe(OXANumber const& number_i)
{
    if (number_i.IsNull())
        return "<null>";
    return std::string(number_i.GetStringRepresentation().GetCStringAccess()) + " (" +
           std::to_string(number_i.GetLength()) + "," + std::to_string(number_i.GetScale()) + ")";
}

// Standard error goes to a temporary file for the test program's life; each
// step's reports are what it added (a capture per step would cost a file
// each, and the random tests make tens of thousands of steps).
class ErrorLog
{
public:
    ErrorLog()
    {
        std::fflush(stderr);
        myFile = std::tmpfile();
        mySaved = dup(2);
        dup2(fileno(myFile), 2);
    }
    ~ErrorLog()
    {
        std::fflush(stderr);
        dup2(mySaved, 2);
        close(mySaved);
        std::fclose(myFile);
    }
    // What was written since the last call.
    std::string Take()
    {
        std::fflush(stderr);
        std::string text;
        char buffer[512];
        for (;;) {
            const ssize_t count = pread(fileno(myFile), buffer, sizeof buffer, myOffset);
            if (count <= 0)
                break;
            text.append(buffer, static_cast<std::string::size_type>(count));
            myOffset += count;
        }
        return text;
    }

private:
    std::FILE* myFile;
    int mySaved;
    off_t myOffset = 0;
};

ErrorLog& Errors()
{
    static ErrorLog log;
    return log;
}

template <typename Step>
Outcome Observe(OXANumber& number_io, Step step_i)
{
    Errors().Take();
    step_i(number_io);
    std::string reports = Errors().Take();
    return Outcome{Packed(number_io), number_io.GetLength(), number_io.GetScale(), reports};
}

// Reads the text both ways into numbers of the given shape; failure text on
// a difference, empty when they agree.
std::string CompareReading(Shape shape_i, char const* text_i)
{
    Errors();
    OXANumber fast(shape_i.length, shape_i.scale);
    OXANumber general(shape_i.length, shape_i.scale);
    Outcome fastOutcome = Observe(fast, [&](OXANumber& n) { n.AssignString(text_i); });
    Outcome generalOutcome = Observe(general, [&](OXANumber& n) { OXANumberGeneralPath::ReadText(n, text_i); });
    if (fastOutcome == generalOutcome)
        return std::string();
    return std::string("\"") + text_i + "\" in (" + std::to_string(shape_i.length) + "," +
           std::to_string(shape_i.scale) + "): fast " + Describe(fast) + " [" + fastOutcome.reports +
           "], general " + Describe(general) + " [" + generalOutcome.reports + "]";
}

// left op right both ways; the operands are read by the general code, so
// that only the addition differs.
std::string CompareAddition(Shape leftShape_i, char const* left_i, bool subtract_i, Shape rightShape_i,
                            char const* right_i)
{
    Errors(); // the operands' own reports go there too
    OXANumber right(rightShape_i.length, rightShape_i.scale);
    OXANumberGeneralPath::ReadText(right, right_i);
    OXANumber fast(leftShape_i.length, leftShape_i.scale);
    OXANumberGeneralPath::ReadText(fast, left_i);
    OXANumber general(fast);
    Outcome fastOutcome = Observe(fast, [&](OXANumber& n) {
        if (subtract_i)
            n -= right;
        else
            n += right;
    });
    Outcome generalOutcome = Observe(general, [&](OXANumber& n) { OXANumberGeneralPath::AddSigned(n, right, subtract_i); });
    if (fastOutcome == generalOutcome)
        return std::string();
    return std::string(left_i) + " (" + std::to_string(leftShape_i.length) + "," +
           std::to_string(leftShape_i.scale) + ") " + (subtract_i ? "-" : "+") + " " + right_i + " (" +
           std::to_string(rightShape_i.length) + "," + std::to_string(rightShape_i.scale) + "): fast " +
           Describe(fast) + " [" + fastOutcome.reports + "], general " + Describe(general) + " [" +
           generalOutcome.reports + "]";
}

const char* const kTexts[] = {
    // Zeros and signs.
    "0", "-0", "+0", "0.0", "-0.000", ".0", "00000", "-", "+", ".", "-.", "+.",
    // Leading and trailing zeros.
    "00012", "-00012.5000", "0.50", "10", "100", "1000000", "-120.0", "5.", ".5", "-.5", "+7",
    // Fraction digits at and past the scale.
    "0.00000001", "0.000000001", "0.000000005", "0.000000009", "1.12345678", "1.123456785", "1.123456784",
    "-2.99999999", "-2.999999995", "0.5", "0.05", "0.95", "9.5", "99.5", "999.95",
    // Around 18 and 19 significant digits and the 64-bit limits.
    "123456789012345678", "-123456789012345678", "999999999999999999", "-999999999999999999.",
    "1234567890123456789", "9999999999999999999", "9223372036854775807", "-9223372036854775808",
    "18446744073709551615", "18446744073709551616", "100000000000000000", "1000000000000000000",
    "0.123456789012345678", "0.1234567890123456789", "12345678.9012345678", "12345678.90123456789",
    "0.000000000000000001", "0.0000000000000000001", "1.000000000000000000", "1.0000000000000000000",
    // Integer room: overflow depends on the shape.
    "9", "99", "999", "1000", "12345678901234567890123456789012345678",
    "123456789012345678901234567890", "1000000000000000000000000000000", "99999999999999999999999999999.9",
    // Not numbers.
    "", "1.2.3", "1e5", " 12", "12 ", " 12 ", "--1", "+-1", "-+1", "1-", "1+", "1,5", "abc", "0x10", "1 2",
    "\xd9\xa1", "12\xc3\xa9", "\t1", "1\n",
};

TEST(OXANumberFastPath, ReadingAgreesWithTheGeneralCode)
{
    for (Shape shape : kShapes)
        for (char const* text : kTexts)
            EXPECT_EQ("", CompareReading(shape, text));
}

// Random texts of sign, digits, zeros, points and now and then a stray byte.
std::string RandomText(std::mt19937& random_io)
{
    static const char kPieces[] = "0123456789000..-+ x";
    std::uniform_int_distribution<int> lengthOf(1, 24);
    std::uniform_int_distribution<int> digitOf(0, 9);
    std::uniform_int_distribution<int> pieceOf(0, sizeof kPieces - 2);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string text;
    if (percent(random_io) < 30)
        text += '-';
    const int length = lengthOf(random_io);
    const bool point = percent(random_io) < 60;
    const int pointAt = std::uniform_int_distribution<int>(0, length)(random_io);
    for (int i = 0; i < length; ++i) {
        if (point && i == pointAt)
            text += '.';
        text += percent(random_io) < 90 ? static_cast<char>('0' + digitOf(random_io))
                                        : kPieces[pieceOf(random_io)];
    }
    return text;
}

Shape RandomShape(std::mt19937& random_io)
{
    std::uniform_int_distribution<int> percent(0, 99);
    if (percent(random_io) < 50)
        return kShapes[std::uniform_int_distribution<int>(0, sizeof kShapes / sizeof kShapes[0] - 1)(random_io)];
    const int length = std::uniform_int_distribution<int>(1, 100)(random_io);
    return Shape{length, std::uniform_int_distribution<int>(0, length)(random_io)};
}

TEST(OXANumberFastPath, RandomReadingAgreesWithTheGeneralCode)
{
    std::mt19937 random(20261214);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = RandomText(random);
        EXPECT_EQ("", CompareReading(RandomShape(random), text.c_str()));
    }
}

// A machine integer assigned, against its decimal text read by the general
// code; failure text on a difference.
template <typename T>
std::string CompareInteger(Shape shape_i, T value_i)
{
    OXANumber fast(shape_i.length, shape_i.scale);
    OXANumber general(shape_i.length, shape_i.scale);
    Outcome fastOutcome = Observe(fast, [&](OXANumber& n) { n = value_i; });
    const std::string text = std::to_string(value_i);
    Outcome generalOutcome = Observe(general, [&](OXANumber& n) { OXANumberGeneralPath::ReadText(n, text.c_str()); });
    if (fastOutcome == generalOutcome)
        return std::string();
    return text + " in (" + std::to_string(shape_i.length) + "," + std::to_string(shape_i.scale) + "): fast " +
           Describe(fast) + " [" + fastOutcome.reports + "], general " + Describe(general) + " [" +
           generalOutcome.reports + "]";
}

TEST(OXANumberFastPath, MachineIntegersAgreeWithTheirText)
{
    const int signedValues[] = {0, 1, -1, 9, 10, -10, 99, 100, 999, 1000, 123456789, -123456789,
                                1000000000, -1000000000, INT_MAX, INT_MIN, INT_MIN + 1};
    const unsigned int unsignedValues[] = {0u, 1u, 10u, 999u, 1000u, 4294967295u, 2147483648u, 1000000000u};
    for (Shape shape : kShapes) {
        for (int value : signedValues)
            EXPECT_EQ("", CompareInteger(shape, value));
        for (unsigned int value : unsignedValues)
            EXPECT_EQ("", CompareInteger(shape, value));
        EXPECT_EQ("", CompareInteger(shape, static_cast<short>(-32768)));
        EXPECT_EQ("", CompareInteger(shape, static_cast<unsigned char>(255)));
    }
}

// A double assigned, against its "%Lf" text read by the general code.
std::string CompareDouble(Shape shape_i, double value_i)
{
    OXANumber fast(shape_i.length, shape_i.scale);
    OXANumber general(shape_i.length, shape_i.scale);
    Outcome fastOutcome = Observe(fast, [&](OXANumber& n) { n = value_i; });
    char text[400];
    std::snprintf(text, sizeof text, "%Lf", static_cast<long double>(value_i));
    Outcome generalOutcome = Observe(general, [&](OXANumber& n) { OXANumberGeneralPath::ReadText(n, text); });
    if (fastOutcome == generalOutcome)
        return std::string();
    char exact[64];
    std::snprintf(exact, sizeof exact, "%a", value_i);
    return std::string(exact) + " (" + text + ") in (" + std::to_string(shape_i.length) + "," +
           std::to_string(shape_i.scale) + "): fast " + Describe(fast) + " [" + fastOutcome.reports +
           "], general " + Describe(general) + " [" + generalOutcome.reports + "]";
}

TEST(OXANumberFastPath, DoublesAgreeWithTheirSixDigitText)
{
    const double values[] = {
        // Zeros, signs and whole numbers.
        0.0, -0.0, 1.0, -1.0, 10.0, 1e6, -1e6, 123456789.0, 9007199254740992.0, -9007199254740993.0,
        // Fractions, exact and not.
        0.5, 0.25, -2.5, 0.1, 0.2, 0.3, -0.7, 2.675, 1.005, 123456.789, 0.333333333333, 2.0000004,
        // Half a millionth: ties go to the even digit, others by the exact binary value.
        0.0078125, 0.0234375, -0.0078125, 0.0000005, 0.0000015, 0.0000025, 4.9999999e-7, 5.0000001e-7,
        1.0000005, 2.5e-6, 1.5e-6, 0.1234565, 0.1234575, 1234.5678905,
        // Below half a millionth, denormals.
        1e-7, -1e-7, 4e-7, 1e-300, -1e-300, 4.9406564584124654e-324, 2.2250738585072014e-308,
        // Around 10^12 (18 digits in millionths) and past it.
        999999999999.0, 999999999999.9999, 999999999999.99999, 1e12, -1e12, 1e12 + 0.5, 123456789012.345678,
        1e13, 1e15, 1e17, 1e18, 1e19, 1e30, 1e300, -1e300, DBL_MAX, -DBL_MAX,
        // Not numbers.
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
    };
    for (Shape shape : kShapes)
        for (double value : values)
            EXPECT_EQ("", CompareDouble(shape, value));
}

TEST(OXANumberFastPath, RandomDoublesAgreeWithTheirSixDigitText)
{
    std::mt19937_64 random(1215);
    std::uniform_int_distribution<int> exponent(-40, 45);
    std::uniform_int_distribution<int> places(0, 9);
    for (int i = 0; i < 20000; ++i) {
        // Any bits, values of a random size, and decimals as a database holds them.
        const unsigned long long bits = random();
        double anyBits = 0;
        std::memcpy(&anyBits, &bits, sizeof anyBits);
        const double sized = std::ldexp(static_cast<double>(random() >> 11), exponent(random) - 53);
        const int digits = places(random);
        const long long units = static_cast<long long>(random() % 2000000000001ULL) - 1000000000000LL;
        const double decimal = static_cast<double>(units) / std::pow(10.0, digits);
        const Shape shape = i % 2 == 0 ? Shape{38, 8} : kShapes[static_cast<std::size_t>(i / 2) % std::size(kShapes)];
        for (double value : {anyBits, sized, -sized, decimal})
            EXPECT_EQ("", CompareDouble(shape, value));
    }
}

struct Addition
{
    Shape leftShape;
    const char* left;
    Shape rightShape;
    const char* right;
};

TEST(OXANumberFastPath, AdditionAgreesWithTheGeneralCode)
{
    const Shape def{38, 8};
    const Addition cases[] = {
        {def, "1", def, "1"},
        {def, "1", def, "-1"},
        {def, "-1", def, "1"},
        {def, "0.1", def, "0.2"},
        {def, "1.05", def, "2.1"},
        {def, "-5", def, "5"},
        {def, "19.99", def, "0.01"},
        {def, "100", def, "0.00000001"},
        {def, "123.456", def, "123.456"},
        {def, "1000", def, "1"},
        // Results at 10^18 and past it.
        {def, "999999999999999999", def, "1"},
        {def, "999999999999999999", def, "999999999999999999"},
        {def, "-999999999999999999", def, "-999999999999999999"},
        {def, "1000000000000000000", def, "1"},
        {def, "99999999999999999.9", def, "0.1"},
        {def, "9999999999.99999999", def, "0.00000001"},
        {def, "12345678901234567890", def, "1"},
        // Carries and borrows across the integer room.
        {{10, 2}, "99999999", def, "1"},
        {{10, 2}, "99999999.99", def, "0.01"},
        {{10, 2}, "-99999999.99", def, "0.01"},
        {{3, 0}, "999", def, "1"},
        {{3, 0}, "500", def, "500"},
        {{1, 0}, "5", def, "5"},
        {{1, 1}, "0.5", def, "0.5"},
        {{1, 1}, "0.5", def, "0.4"},
        // Operands with more fraction digits than the left scale round.
        {{25, 0}, "10", def, "0.5"},
        {{25, 0}, "10", def, "-0.5"},
        {{25, 0}, "10", def, "0.49999999"},
        {def, "1", {40, 20}, "0.000000001"},
        {def, "1", {40, 20}, "0.000000005"},
        {def, "1", {40, 20}, "-0.000000005"},
        {{10, 2}, "1.5", def, "2.125"},
        // Zero and null on either side (the left may take the right's shape).
        {def, "0", {10, 2}, "5"},
        {def, "", {10, 2}, "5"},
        {{10, 2}, "5", def, "0"},
        {{10, 2}, "5", def, ""},
        {def, "", def, ""},
        {def, "0", def, "0"},
        // Wide values take the general road.
        {{100, 50}, "12345678901234567890.123", {100, 50}, "1"},
        {{100, 50}, "0.00000000000000000000000001", {100, 50}, "0.00000000000000000000000001"},
        {{100, 0}, "1" "000000000000000000000000000000", {100, 0}, "1"},
    };
    for (const Addition& c : cases) {
        EXPECT_EQ("", CompareAddition(c.leftShape, c.left, false, c.rightShape, c.right));
        EXPECT_EQ("", CompareAddition(c.leftShape, c.left, true, c.rightShape, c.right));
        EXPECT_EQ("", CompareAddition(c.rightShape, c.right, false, c.leftShape, c.left));
        EXPECT_EQ("", CompareAddition(c.rightShape, c.right, true, c.leftShape, c.left));
    }
}

// Random operands of 1 to 20 digits with a random point, so that both
// sides of the 18-digit limit, the room and the scale are crossed often.
std::string RandomOperand(std::mt19937& random_io)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> digitOf(0, 9);
    const int digits = std::uniform_int_distribution<int>(1, 20)(random_io);
    std::string text = percent(random_io) < 40 ? "-" : "";
    const int pointAt = percent(random_io) < 50 ? -1 : std::uniform_int_distribution<int>(0, digits)(random_io);
    for (int i = 0; i < digits; ++i) {
        if (i == pointAt)
            text += '.';
        // Runs of nines and zeros make the carries and borrows.
        const int kind = percent(random_io);
        text += static_cast<char>('0' + (kind < 20 ? 9 : kind < 35 ? 0 : digitOf(random_io)));
    }
    return text;
}

TEST(OXANumberFastPath, RandomAdditionAgreesWithTheGeneralCode)
{
    std::mt19937 random(1214);
    for (int i = 0; i < 20000; ++i) {
        const Shape leftShape = RandomShape(random);
        const Shape rightShape = RandomShape(random);
        const std::string left = RandomOperand(random);
        const std::string right = RandomOperand(random);
        for (bool subtract : {false, true})
            EXPECT_EQ("", CompareAddition(leftShape, left.c_str(), subtract, rightShape, right.c_str()));
    }
}

TEST(OXANumberFastPath, AppendedTextIsTheStringRepresentation)
{
    const char* const texts[] = {"", "0", "-0.5", "123456789012345678901234567890.12345678", "0.00000001", "1000"};
    for (const char* text : texts) {
        const OXANumber number(text);
        OXAString appended("[");
        number.AppendStringRepresentation(appended);
        EXPECT_EQ(std::string("[") + number.GetStringRepresentation().GetCStringAccess(),
                  appended.GetCStringAccess())
            << text;
    }
}

} // namespace
