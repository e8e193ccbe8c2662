/*
 * Implements decimal numbers of up to 100 digits with a set length and scale, stored as a packed
 * byte string of sign, exponent and base-100 digit pairs. Small exact values and sums take a
 * 64-bit fast path; other text goes through ReadText. The general arithmetic unpacks its operands
 * into local arrays, works there and hands the result to StoreRounded, which rounds to the scale,
 * checks the integer room (length minus scale) and packs with SetValue. Null is an empty string,
 * zero a single byte. Errors go to HandleNumberError, which reports on stderr and may store a
 * fallback value.
 */
#include "OXANumber.h"

#include "OXADebug.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// First byte of a packed value. The codes ascend as n, o, p, so CompareValue orders negative, zero
// and positive values by this byte alone, and an empty string, whose terminator is 0, comes before
// all three.
constexpr char kKindPositive = 'p';
constexpr char kKindNegative = 'n';
constexpr char kKindZero = 'o';

constexpr int kMaxLength = 100;
// Pair arrays hold any aligned operand or result: exponents run from -111 to
// 99, so an operand shifted under another spans at most about 160 pairs, and a
// product at most 102.
constexpr int kMaxPairs = 192;
// Decimal digits of a division's dividend and divisor (see Divide).
constexpr int kMaxDivisionDigits = 256;

// Read-only view of a packed value; valid until the string changes.
struct PackedView {
    // Layout: the kind byte, the exponent byte, then one byte per pair of digits, paired from the
    // first nonzero digit. 123.45 has its first digit at 10^2 and the pairs 12 34 50, so it is
    // stored as p, 12, 22, 44, 60. For a negative value the bytes after the kind are negated: n,
    // -12, -22, -44, -60.
    signed char const* bytes;
    int length;

    bool IsNull() const { return length == 0; }
    // Zero is one byte long, and a nonzero value has at least one pair, which makes three bytes or
    // more.
    bool IsNonZero() const { return length > 2; }
    bool IsNegative() const { return length > 0 && bytes[0] == kKindNegative; }
    int PairCount() const { return length - 2; }
    // Magnitude of a digit pair, 0 to 99.
    int Pair(int index_i) const
    {
        int byte = bytes[2 + index_i];
        // The offset of 10 keeps a pair 00 from becoming a 0 byte, which CompareValue would take
        // for the end of the string.
        return (byte < 0 ? -byte : byte) - 10;
    }
    int Digit(int index_i) const
    {
        int pair = Pair(index_i / 2);
        return index_i % 2 == 0 ? pair / 10 : pair % 10;
    }
    int Exponent() const
    {
        // Undoes ExponentByte: for a positive value 12 gives 2 and -12 gives -2; a negative
        // value's byte has its sign turned back first.
        int byte = bytes[1];
        if (IsNegative())
            byte = -byte;
        return byte >= 10 ? byte - 10 : byte + 10;
    }
};

PackedView ViewOf(OXAString const& packed_i)
{
    return PackedView{reinterpret_cast<signed char const*>(packed_i.GetCStringAccess()),
                      static_cast<int>(packed_i.GetLength())};
}

// Exponents from 0 up become 10 and more, those below 0 become -11 and less, so the byte is not 0
// and grows with the exponent. Negating it for negative values reverses the order, because there
// the larger magnitude is the smaller number.
signed char ExponentByte(int exponent_i, bool negative_i)
{
    int byte = exponent_i >= 0 ? exponent_i + 10 : exponent_i - 10;
    return static_cast<signed char>(negative_i ? -byte : byte);
}

// Fraction digits and all digits of a value (0 and 0 for zero and null).
void CountDigits(PackedView value_i, int& digits_o, int& fraction_o)
{
    digits_o = 0;
    fraction_o = 0;
    if (!value_i.IsNonZero())
        return;
    int pairCount = value_i.PairCount();
    int exponent = value_i.Exponent();
    // 123.45 gives 6 - 2 - 1 = 3 fraction digits, and the padding zero in its last pair 50 takes
    // one off, leaving 2. 1200, stored as the pair 12 with exponent 3, gives -2, which is raised
    // to 0.
    int fraction = 2 * pairCount - exponent - 1;
    if (value_i.Pair(pairCount - 1) % 10 == 0)
        --fraction;
    if (fraction < 0)
        fraction = 0;
    fraction_o = fraction;
    // Below 1 the fraction digits make up the whole count, zeros after the point included: 0.05
    // counts 2.
    digits_o = exponent >= 0 ? fraction + exponent + 1 : fraction;
}

// A trailing pair of zeros adds nothing to the value, and CompareMagnitudes and CheckValidity rely
// on its absence.
int TrimTrailingZeroPairs(unsigned char const* pairs_i, int count_i)
{
    while (count_i > 0 && pairs_i[count_i - 1] == 0)
        --count_i;
    return count_i;
}

// Rounds a magnitude (first digit at 10^exponent_io) to places_i fraction
// digits, half away from zero; only the first dropped digit decides. Gives the
// new pair count (0: nothing left). A carry out of the first pair raises the
// exponent; the caller checks it against the integer room.
int RoundMagnitude(unsigned char* pairs_io, int count_i, int& exponent_io, int places_i)
{
    // Index of the first dropped digit. 123.45 to one place gives 1 + 2 + 1 = 4, the 5 that opens
    // the pair 50. The pairs 12 34 stay, and rounding up makes them 12 35, which is 123.5.
    int firstDropped = places_i + exponent_io + 1;
    if (firstDropped >= 2 * count_i)
        return count_i;
    // The first dropped place lies above the first digit, so it holds a zero and nothing rounds
    // up: 0.05 to no places gives 0.
    if (firstDropped < 0)
        return 0;
    int index = firstDropped / 2;
    int droppedDigit;
    int count;
    if (firstDropped % 2 == 0) {
        droppedDigit = pairs_io[index] / 10;
        count = index;
    } else {
        droppedDigit = pairs_io[index] % 10;
        // The cut goes through this pair; its units digit has to be cleared, or it would survive
        // in a kept pair.
        pairs_io[index] = static_cast<unsigned char>(pairs_io[index] / 10 * 10);
        count = index + 1;
    }
    if (droppedDigit >= 5) {
        int position = firstDropped - 1;
        // No digit is kept, yet the value rounds up to one unit of the last place: 0.5 to no
        // places becomes 1, the exponent going from -1 to 0.
        if (position < 0) {
            pairs_io[0] = 10;
            ++exponent_io;
            return 1;
        }
        int i = position / 2;
        // At an even position the last kept digit is the tens of its pair, at an odd one the
        // units. A carry into the pair before adds 1.
        int add = position % 2 == 0 ? 10 : 1;
        for (;;) {
            int sum = pairs_io[i] + add;
            if (sum < 100) {
                pairs_io[i] = static_cast<unsigned char>(sum);
                break;
            }
            // 9.96 to one place keeps the pair 99, reaches 100 here and ends as the pair 10 with
            // exponent 1, which is 10.
            pairs_io[i] = static_cast<unsigned char>(sum - 100);
            add = 1;
            if (i == 0) {
                // Every kept pair was 99: the value is now a one and zeros.
                pairs_io[0] = 10;
                ++exponent_io;
                return 1;
            }
            --i;
        }
    }
    return TrimTrailingZeroPairs(pairs_io, count);
}

// Copies a magnitude shifted right by shift_i digits (leading zero digits
// enter); gives the pair count, without a trailing pair of zeros.
int LayOut(PackedView value_i, int shift_i, unsigned char* pairs_o)
{
    // An even shift moves whole pairs. An odd one splits each pair over two: 12 34 moved by one
    // digit becomes 01 23 40, with carried holding the units digit for the next pair.
    int lead = shift_i / 2;
    for (int i = 0; i < lead; ++i)
        pairs_o[i] = 0;
    int count = value_i.PairCount();
    OXA_ASSERT_STATE(lead + count + 1 <= kMaxPairs);
    if (shift_i % 2 == 0) {
        for (int i = 0; i < count; ++i)
            pairs_o[lead + i] = static_cast<unsigned char>(value_i.Pair(i));
        return lead + count;
    }
    int carried = 0;
    for (int i = 0; i < count; ++i) {
        int pair = value_i.Pair(i);
        pairs_o[lead + i] = static_cast<unsigned char>(carried * 10 + pair / 10);
        carried = pair % 10;
    }
    pairs_o[lead + count] = static_cast<unsigned char>(carried * 10);
    // The extra pair counts when it holds a digit: 12 30 moved by one digit gives 01 23 and no
    // third pair.
    return lead + count + (carried != 0 ? 1 : 0);
}

// Moves every digit one place right with leadingDigit_i entering in front; the
// array must hold count_i + 1 pairs. Gives the new count.
int ShiftRightOneDigit(unsigned char* pairs_io, int count_i, int leadingDigit_i)
{
    if (count_i <= 0)
        return 0;
    // Works from the end to the front, so that each pair is read before it is overwritten. For
    // 99.99 + 0.01 the pairs are 00 00 with a carry; the 1 entering in front gives 10 00 00,
    // trimmed to 10.
    pairs_io[count_i] = static_cast<unsigned char>(pairs_io[count_i - 1] % 10 * 10);
    for (int i = count_i - 1; i > 0; --i)
        pairs_io[i] = static_cast<unsigned char>(pairs_io[i - 1] % 10 * 10 + pairs_io[i] / 10);
    pairs_io[0] = static_cast<unsigned char>(leadingDigit_i * 10 + pairs_io[0] / 10);
    return TrimTrailingZeroPairs(pairs_io, count_i + 1);
}

// Drops the leading (zero) digit; gives the count without trailing zero pairs.
int ShiftLeftOneDigit(unsigned char* pairs_io, int count_i)
{
    if (count_i <= 0)
        return 0;
    // Runs from the front, because a pair takes its new units digit from the next pair, which must
    // still be unchanged: 04 50 becomes 45 00 and then 45.
    for (int i = 0; i < count_i - 1; ++i)
        pairs_io[i] = static_cast<unsigned char>(pairs_io[i] % 10 * 10 + pairs_io[i + 1] / 10);
    pairs_io[count_i - 1] = static_cast<unsigned char>(pairs_io[count_i - 1] % 10 * 10);
    return TrimTrailingZeroPairs(pairs_io, count_i);
}

// Two magnitudes lined up under the upper one's first digit.
struct AlignedMagnitudes {
    unsigned char upper[kMaxPairs];
    unsigned char lower[kMaxPairs];
    int upperCount;
    int lowerCount;
    int count;    // the longer of the two runs
    int exponent; // the upper one's

    // Past its own run a magnitude reads as zeros, so loops can cover count pairs without padding
    // the shorter array.
    int Upper(int index_i) const { return index_i < upperCount ? upper[index_i] : 0; }
    int Lower(int index_i) const { return index_i < lowerCount ? lower[index_i] : 0; }
};

void Align(PackedView upper_i, PackedView lower_i, AlignedMagnitudes& aligned_o)
{
    aligned_o.exponent = upper_i.Exponent();
    aligned_o.upperCount = LayOut(upper_i, 0, aligned_o.upper);
    // The shift must not be negative, so the caller passes the operand with the higher exponent as
    // the upper one. For 123.45 and 6 the exponents are 2 and 0, and 6 is laid out as 00 60.
    aligned_o.lowerCount = LayOut(lower_i, aligned_o.exponent - lower_i.Exponent(), aligned_o.lower);
    aligned_o.count = aligned_o.upperCount > aligned_o.lowerCount ? aligned_o.upperCount : aligned_o.lowerCount;
}

// Magnitude order of two nonzero values.
int CompareMagnitudes(PackedView left_i, PackedView right_i)
{
    int leftExponent = left_i.Exponent();
    int rightExponent = right_i.Exponent();
    // The first digit of a stored value is not 0, so different exponents decide by themselves.
    if (leftExponent != rightExponent)
        return leftExponent < rightExponent ? -1 : 1;
    int leftCount = left_i.PairCount();
    int rightCount = right_i.PairCount();
    for (int i = 0; i < leftCount && i < rightCount; ++i) {
        int difference = left_i.Pair(i) - right_i.Pair(i);
        if (difference != 0)
            return difference < 0 ? -1 : 1;
    }
    // The common pairs are equal. As trailing zero pairs are not stored, the longer run has a
    // nonzero digit more and is the larger.
    return leftCount == rightCount ? 0 : (leftCount < rightCount ? -1 : 1);
}

// The decimal digits of a nonzero magnitude, without trailing zeros.
int DecimalDigits(PackedView value_i, unsigned char* digits_o)
{
    int count = 2 * value_i.PairCount();
    for (int i = 0; i < count; ++i)
        digits_o[i] = static_cast<unsigned char>(value_i.Digit(i));
    while (count > 0 && digits_o[count - 1] == 0)
        --count;
    return count;
}

int PackDigits(unsigned char const* digits_i, int count_i, unsigned char* pairs_o)
{
    // With an odd count a 0 fills the second half of the last pair: 1 2 3 becomes 12 30.
    int pairCount = (count_i + 1) / 2;
    for (int i = 0; i < pairCount; ++i) {
        int second = 2 * i + 1 < count_i ? digits_i[2 * i + 1] : 0;
        pairs_o[i] = static_cast<unsigned char>(digits_i[2 * i] * 10 + second);
    }
    return TrimTrailingZeroPairs(pairs_o, pairCount);
}

// Compares two digit runs as if both had the same length (zeros appended).
int CompareDigitRuns(unsigned char const* left_i, int leftCount_i, unsigned char const* right_i, int rightCount_i)
{
    // The runs are lined up at their first digit, so 12 against 125 counts as 120 against 125.
    // Divide uses this to find where the quotient starts; LongDivide passes runs of equal length.
    int count = leftCount_i > rightCount_i ? leftCount_i : rightCount_i;
    for (int i = 0; i < count; ++i) {
        int left = i < leftCount_i ? left_i[i] : 0;
        int right = i < rightCount_i ? right_i[i] : 0;
        if (left != right)
            return left < right ? -1 : 1;
    }
    return 0;
}

// Schoolbook long division of the integer made of dividend_i followed by
// zeros_i zeros, by the integer divisor_i (first digit not 0). One quotient
// digit per dividend digit goes to quotient_o; the remainder, as
// divisorCount_i + 1 digits, stays in remainder_o.
void LongDivide(unsigned char const* dividend_i, int dividendCount_i, int zeros_i, unsigned char const* divisor_i,
                int divisorCount_i, unsigned char* quotient_o, unsigned char* remainder_o)
{
    int width = divisorCount_i + 1;
    for (int i = 0; i < width; ++i)
        remainder_o[i] = 0;
    int total = dividendCount_i + zeros_i;
    for (int step = 0; step < total; ++step) {
        // After each step the remainder is below the divisor, so its first digit is 0 here and
        // moving it out loses nothing. For the same reason at most nine subtractions follow.
        // Example: 17 by 5 brings down 1 and gives 0, then brings down 7 and subtracts 5 three
        // times, leaving the quotient 03 and the remainder 2.
        for (int i = 0; i < width - 1; ++i)
            remainder_o[i] = remainder_o[i + 1];
        remainder_o[width - 1] = step < dividendCount_i ? dividend_i[step] : 0;
        int digit = 0;
        for (;;) {
            // remainder (width digits) against the divisor with a leading 0
            int order = remainder_o[0] != 0 ? 1 : CompareDigitRuns(remainder_o + 1, divisorCount_i, divisor_i, divisorCount_i);
            if (order < 0)
                break;
            int borrow = 0;
            for (int i = width - 1; i >= 0; --i) {
                // The divisor is one digit shorter than the remainder, so its digits are read one
                // index to the left, with a 0 in front.
                int difference = remainder_o[i] - (i >= 1 ? divisor_i[i - 1] : 0) - borrow;
                borrow = difference < 0 ? 1 : 0;
                remainder_o[i] = static_cast<unsigned char>(difference + 10 * borrow);
            }
            ++digit;
        }
        quotient_o[step] = static_cast<unsigned char>(digit);
    }
}

int StripLeadingZeros(unsigned char*& digits_io, int count_i)
{
    // Moves the caller's pointer instead of the digits. A run of zeros ends with a count of 0,
    // which is later packed as zero.
    while (count_i > 0 && digits_io[0] == 0) {
        ++digits_io;
        --count_i;
    }
    return count_i;
}

// The small values of the fast paths stay below 10^18, so that two of them
// add up without leaving 64 bits.
constexpr int kSmallDigits = 18;
// Entry n is 10^n. The last one, 10^18, is the first value that no longer counts as small.
constexpr unsigned long long kPowersOfTen[kSmallDigits + 1] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
};

int DecimalDigitCount(unsigned long long value_i)
{
    int count = 1;
    // The bound keeps the index inside the table, so values from 10^18 up give 19. Zero counts as
    // one digit.
    while (count < kSmallDigits + 1 && value_i >= kPowersOfTen[count])
        ++count;
    return count;
}

// A nonzero value below 10^18 as magnitude_o / 10^fraction_o (at most 18
// digits in all); false for any other.
bool ReadSmall(PackedView value_i, unsigned long long& magnitude_o, int& fraction_o)
{
    int const pairCount = value_i.PairCount();
    int const exponent = value_i.Exponent();
    // Nine pairs fill the 18 digits, and an exponent below 18 keeps the value under 10^18.
    if (2 * pairCount > kSmallDigits || exponent >= kSmallDigits)
        return false;
    unsigned long long magnitude = 0;
    for (int i = 0; i < pairCount; ++i)
        magnitude = magnitude * 100 + static_cast<unsigned long long>(value_i.Pair(i));
    // Place of the last stored digit. 1200 is the pair 12 with exponent 3, so lowest is 2 and 12
    // is scaled up to 1200. 12.3 is 12 30 with exponent 1, so lowest is -2 and it reads as 1230 /
    // 10^2, padding zero included.
    int const lowest = exponent - 2 * pairCount + 1;
    if (lowest >= 0) {
        magnitude_o = magnitude * kPowersOfTen[lowest];
        fraction_o = 0;
    } else {
        if (-lowest > kSmallDigits)
            return false;
        magnitude_o = magnitude;
        fraction_o = -lowest;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and assignment

OXANumber::OXANumber() : myLength(DefaultLength), myScale(DefaultScale) {}

OXANumber::OXANumber(char const* text_i) : OXANumber()
{
    // The delegated constructor has set the default length and scale by now; AssignString needs
    // them to judge whether the text fits.
    AssignString(text_i);
}

OXANumber::OXANumber(OXAString const& text_i) : OXANumber()
{
    AssignString(text_i.GetCStringAccess());
}

// The work area is left out: it holds no value, just storage for the next result.
OXANumber::OXANumber(OXANumber const& other_i)
    : OXAObject(other_i), myNumber(other_i.myNumber), myLength(other_i.myLength), myScale(other_i.myScale)
{
}

OXANumber::OXANumber(int const& length_i, int const& scale_i) : myLength(0), myScale(0)
{
    SetLengthAndScale(length_i, scale_i);
    // SetLengthAndScale leaves the zeros alone when it refuses its arguments, so a length of 0
    // means refusal. Length 5 with scale 6 is such a case, and the defaults apply.
    if (myLength == 0) {
        myLength = DefaultLength;
        myScale = DefaultScale;
    }
}

OXANumber::OXANumber(int const& length_i, int const& scale_i, char const* text_i) : OXANumber(length_i, scale_i)
{
    AssignString(text_i);
}

OXANumber::OXANumber(int const& length_i, int const& scale_i, OXAString const& text_i)
    : OXANumber(length_i, scale_i)
{
    AssignString(text_i.GetCStringAccess());
}

OXANumber::OXANumber(int const& value_i) : OXANumber()
{
    *this = value_i;
}

OXANumber::OXANumber(short const& value_i) : OXANumber()
{
    *this = value_i;
}

OXANumber::OXANumber(signed char const& value_i) : OXANumber()
{
    *this = value_i;
}

OXANumber::OXANumber(unsigned int const& value_i) : OXANumber()
{
    *this = value_i;
}

OXANumber::OXANumber(unsigned short const& value_i) : OXANumber()
{
    *this = value_i;
}

OXANumber::OXANumber(unsigned char const& value_i) : OXANumber()
{
    *this = value_i;
}

OXANumber::OXANumber(double const& value_i) : OXANumber()
{
    *this = value_i;
}

OXANumber::~OXANumber() = default;

OXANumber& OXANumber::operator=(OXANumber const& other_i)
{
    myNumber = other_i.myNumber;
    // Length and scale come along with the value, unlike in the assignments from text and machine
    // numbers, which keep this number's own and fit the value to them.
    myLength = other_i.myLength;
    myScale = other_i.myScale;
    return *this;
}

OXANumber& OXANumber::operator=(char const* text_i)
{
    return AssignString(text_i);
}

OXANumber& OXANumber::operator=(OXAString const& text_i)
{
    return AssignString(text_i.GetCStringAccess());
}

OXANumber& OXANumber::operator=(int const& value_i)
{
    AssignSignedValue(value_i);
    return *this;
}

OXANumber& OXANumber::operator=(short const& value_i)
{
    AssignSignedValue(value_i);
    return *this;
}

OXANumber& OXANumber::operator=(signed char const& value_i)
{
    AssignSignedValue(value_i);
    return *this;
}

OXANumber& OXANumber::operator=(unsigned int const& value_i)
{
    AssignUnsignedValue(value_i);
    return *this;
}

OXANumber& OXANumber::operator=(unsigned short const& value_i)
{
    AssignUnsignedValue(value_i);
    return *this;
}

OXANumber& OXANumber::operator=(unsigned char const& value_i)
{
    AssignUnsignedValue(value_i);
    return *this;
}

OXANumber& OXANumber::operator=(double const& value_i)
{
    if (AssignSmallDouble(value_i))
        return *this;
    // Fixed notation with six fraction digits, rounded by the C library; a
    // double's integer part has at most 309 digits.
    char text[400];
    // Infinities and NaNs also come this way. Their text has a letter where a digit is due, so
    // ReadText reports "Digit Expected" and leaves null.
    std::snprintf(text, sizeof text, "%Lf", static_cast<long double>(value_i));
    return AssignString(text);
}

// The "%Lf" text of the value in millionths, worked out from its binary
// form: the exact value times a million, rounded half to even as the C
// library rounds. Only where that text would be read without rounding or
// overflow (at most 18 significant digits, a scale of six or more, the
// integer digits in the room) and the value is finite.
bool OXANumber::AssignSmallDouble(double value_i)
{
    // With a scale below six the six fraction digits would need a second rounding, which
    // AssignSmall does not do.
    if (!std::isfinite(value_i) || myScale < 6)
        return false;
    const bool negative = std::signbit(value_i);
    const double magnitude = std::fabs(value_i);
    // 10^12 millionths past 10^18 would need 19 digits.
    if (magnitude >= 1e12)
        return false;
    unsigned long long millionths = 0;
    if (magnitude != 0) {
        int exponent = 0;
        const double fraction = std::frexp(magnitude, &exponent);
        // magnitude = mantissa * 2^(exponent - 53), the mantissa exact.
        const unsigned long long mantissa = static_cast<unsigned long long>(std::ldexp(fraction, 53));
        // The mantissa has at most 53 bits, and a million adds 20 more, which is too much for 64
        // bits.
        const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 1000000u;
        const int shift = 53 - exponent;
        if (shift <= 0) {
            millionths = static_cast<unsigned long long>(scaled << -shift);
        } else if (shift < 128) {
            const unsigned __int128 one = 1;
            unsigned __int128 quotient = scaled >> shift;
            const unsigned __int128 remainder = scaled - (quotient << shift);
            const unsigned __int128 half = one << (shift - 1);
            // Exactly half goes to the even neighbour: 0.0078125 is 7812.5 millionths and gives
            // 7812, while 0.0234375 is 23437.5 and gives 23438.
            if (remainder > half || (remainder == half && (quotient & 1) != 0))
                ++quotient;
            millionths = static_cast<unsigned long long>(quotient);
        }
        // A shift of 128 or more leaves less than half a millionth: 0.
    }
    if (millionths >= kPowersOfTen[kSmallDigits])
        return false;
    const int integerDigits = millionths < 1000000 ? 0 : DecimalDigitCount(millionths / 1000000);
    if (integerDigits > myLength - myScale)
        return false;
    AssignSmall(negative, millionths, 6);
    return true;
}

// Every 32-bit value, the most negative included, gives its exact digits;
// one with more digits than the integer room takes the text road to its error.
void OXANumber::AssignSignedValue(int value_i)
{
    // Subtracting from 0 in unsigned arithmetic avoids negating the int itself, which would
    // overflow for -2147483648; here that value gives 2147483648.
    unsigned long long magnitude = value_i < 0 ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(value_i))
                                               : static_cast<unsigned long long>(value_i);
    if (magnitude == 0 || DecimalDigitCount(magnitude) <= myLength - myScale) {
        AssignSmall(value_i < 0, magnitude, 0);
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", value_i);
    ReadText(text);
}

void OXANumber::AssignUnsignedValue(unsigned int value_i)
{
    if (value_i == 0 || DecimalDigitCount(value_i) <= myLength - myScale) {
        AssignSmall(false, value_i, 0);
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%u", value_i);
    ReadText(text);
}

// ---------------------------------------------------------------------------
// Text

OXANumber& OXANumber::AssignString(char const* text_i)
{
    // AssignSmallText reads the first character at once, so a null pointer must not reach it.
    // ReadText turns both null pointers and empty text into the null value.
    if (text_i == nullptr || !AssignSmallText(text_i))
        ReadText(text_i);
    return *this;
}

// Sign, digits and at most one point, nothing else: at most 18 significant
// digits, no more integer digits than the room and no more fraction digits
// than the scale, so that nothing rounds and nothing overflows.
bool OXANumber::AssignSmallText(char const* text_i)
{
    char const* text = text_i;
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    } else if (*text == '+') {
        ++text;
    }
    unsigned long long magnitude = 0;
    int significant = 0;
    int integerDigits = 0;
    int fraction = 0;
    bool digitSeen = false;
    bool pointSeen = false;
    for (;; ++text) {
        char const character = *text;
        if (character >= '0' && character <= '9') {
            digitSeen = true;
            if (pointSeen)
                ++fraction;
            // Zeros before the first nonzero digit are not significant, but after the point they
            // still count in fraction: 0.05 ends with magnitude 5 and fraction 2.
            if (magnitude != 0 || character != '0') {
                if (++significant > kSmallDigits)
                    return false;
                magnitude = magnitude * 10 + static_cast<unsigned long long>(character - '0');
                if (!pointSeen)
                    ++integerDigits;
            }
        } else if (character == '.' && !pointSeen) {
            pointSeen = true;
        } else if (character == '\0') {
            break;
        } else {
            // Nothing has been stored yet, so ReadText can start afresh. It accepts surrounding
            // spaces and names the error for a second point or a stray character.
            return false;
        }
    }
    // Zeros at the end count as fraction digits too, so 1.50 at scale 1 takes the longer road,
    // where it is stored as 1.5.
    if (!digitSeen || integerDigits > myLength - myScale || fraction > myScale)
        return false;
    AssignSmall(negative, magnitude, fraction);
    return true;
}

// The value must already fit the scale and the integer room. Nothing is rounded or checked here,
// so each caller tests that first.
void OXANumber::AssignSmall(bool negative_i, unsigned long long magnitude_i, int fractionDigits_i)
{
    // Zero has no sign: negative_i is dropped, so -0 and 0 are stored alike and compare equal.
    if (magnitude_i == 0) {
        char* bytes = myWorkArea.ReserveLength(1);
        bytes[0] = kKindZero;
        std::swap(myNumber, myWorkArea);
        return;
    }
    // Trailing zeros move into the exponent, and the fraction count may turn negative: 1200 with 0
    // becomes 12 with -2, giving the exponent 2 - 1 + 2 = 3.
    while (magnitude_i % 10 == 0) {
        magnitude_i /= 10;
        --fractionDigits_i;
    }
    int const count = DecimalDigitCount(magnitude_i);
    int const pairCount = (count + 1) / 2;
    char* bytes = myWorkArea.ReserveLength(static_cast<OXAUInt32>(pairCount + 2));
    bytes[0] = negative_i ? kKindNegative : kKindPositive;
    bytes[1] = ExponentByte(count - 1 - fractionDigits_i, negative_i);
    // The pairs from the last: with an odd count the last holds one digit.
    unsigned long long rest = magnitude_i;
    int i = pairCount - 1;
    // Pairs line up with the first digit, so 12345 ends in the half pair 50: the 5 is taken off
    // alone, then 34, then 12.
    if (count % 2 != 0) {
        int const byte = static_cast<int>(rest % 10) * 10 + 10;
        bytes[2 + i] = static_cast<char>(negative_i ? -byte : byte);
        rest /= 10;
        --i;
    }
    for (; i >= 0; --i) {
        int const byte = static_cast<int>(rest % 100) + 10;
        bytes[2 + i] = static_cast<char>(negative_i ? -byte : byte);
        rest /= 100;
    }
    // The old value's storage becomes the next work area.
    std::swap(myNumber, myWorkArea);
}

void OXANumber::ReadText(char const* text_i)
{
    if (text_i == nullptr || *text_i == '\0') {
        myNumber.Empty();
        CheckValidity();
        return;
    }
    // place counts digit positions: integer digits from 0, the first fraction
    // place is the integer room, place myLength is the one rounding place.
    int const room = myLength - myScale;
    // Holds as many digits as the greatest length allows and one rounding digit.
    unsigned char digits[kMaxLength + 2];
    int count = 0;
    int exponent = 0;
    int place = 0;
    bool negative = false;
    bool pointSeen = false;
    int error = 0;

    char const* text = text_i;
    while (*text == ' ')
        ++text;
    if (*text == '-') {
        negative = true;
        ++text;
    } else if (*text == '+') {
        ++text;
    }
    // Zeros in front use up no digit position, so 000123 fits a room of three.
    while (*text == '0')
        ++text;
    if (*text == '.') {
        pointSeen = true;
        exponent = -1;
        place = room;
        ++text;
        // Zeros right after the point are not stored but lower the exponent: 0.05 reaches its 5
        // with exponent -2. The loop ends past the rounding place, where further digits no longer
        // count.
        while (*text == '0' && place <= myLength) {
            ++text;
            --exponent;
            ++place;
        }
    }
    while (*text != '\0') {
        char character = *text;
        if (character >= '0' && character <= '9') {
            if (place >= room) {
                if (!pointSeen) {
                    error = kErrorOverflowNumber;
                    break;
                }
                // Digits past the rounding place have no effect and end the reading; a rounding
                // digit below 5 is not stored either. With length 5 and scale 2, 1.005 keeps 1 0 0
                // 5 and becomes 1.01, while 1.0049 stops at the 4 and becomes 1.
                if (place > myLength)
                    break;
                if (place == myLength && character < '5')
                    break;
            }
            digits[count++] = static_cast<unsigned char>(character - '0');
            ++place;
            ++text;
        } else if (character == '.') {
            if (pointSeen) {
                error = kErrorDecPointInvalid;
                break;
            }
            pointSeen = true;
            // At least one integer digit has been kept here, because a point before the first
            // nonzero digit is dealt with above the loop.
            exponent = count - 1;
            place = room;
            ++text;
        } else {
            // Spaces may end the text. If anything follows them, a sign gets an error of its own
            // and other characters share one.
            while (*text == ' ')
                ++text;
            if (*text == '\0')
                break;
            error = (*text == '+' || *text == '-') ? kErrorSignInvalid : kErrorDigitExpected;
            break;
        }
    }

    if (error != 0) {
        // Emptied before the report, because HandleNumberError may store a fallback value that
        // must not be wiped.
        myNumber.Empty();
        HandleNumberError(error);
        return;
    }
    if (!pointSeen)
        exponent = count - 1;
    // Only a rounding digit lies past the scale; it decides alone.
    unsigned char pairs[kMaxLength / 2 + 2];
    int pairCount = PackDigits(digits, count, pairs);
    StoreRounded(negative, exponent, pairs, pairCount, myScale);
}

void OXANumber::SetInternalData(OXAString const& data_i)
{
    // Takes packed bytes in the form GetInternalData returns, without converting them;
    // CheckValidity then tests them against this number's length and scale.
    myNumber = data_i;
    CheckValidity();
}

OXAString OXANumber::GetInternalData() const
{
    return myNumber;
}

OXAString OXANumber::GetStringRepresentation() const
{
    char text[kTextRoom];
    return OXAString(text, static_cast<OXAUInt32>(WriteText(text)));
}

void OXANumber::AppendStringRepresentation(OXAString& text_io) const
{
    char text[kTextRoom];
    text_io.Append(text, static_cast<OXAUInt32>(WriteText(text)));
}

// At most a sign, "0.", 111 leading fraction zeros and 102 digits; or 100
// integer digits and a fraction.
int OXANumber::WriteText(char* text) const
{
    PackedView value = ViewOf(myNumber);
    // Null gives no characters at all. No terminator is written in any case, so callers must use
    // the returned length.
    if (value.IsNull())
        return 0;
    if (!value.IsNonZero()) {
        text[0] = '0';
        return 1;
    }
    int length = 0;
    bool pointWritten = false;
    int exponent = value.Exponent();
    int digitCount = 2 * value.PairCount();
    if (value.IsNegative())
        text[length++] = '-';
    if (exponent < 0) {
        text[length++] = '0';
        text[length++] = '.';
        // The first digit stands at 10^exponent, so an exponent of -2 puts one zero between the
        // point and that digit, as in 0.05.
        for (int i = 0; i < -exponent - 1; ++i)
            text[length++] = '0';
        pointWritten = true;
    }
    for (int i = 0; i < digitCount; ++i) {
        // A 5 is stored as the pair 50 and is first written as 5.0; the trimming below takes off
        // the zero and then the point.
        if (exponent >= 0 && i == exponent + 1) {
            text[length++] = '.';
            pointWritten = true;
        }
        text[length++] = static_cast<char>('0' + value.Digit(i));
    }
    // Zeros are cut when a point was written. Without one they are integer digits: 10 keeps its
    // zero, and 1200, stored as 12, gets two appended.
    if (pointWritten) {
        while (text[length - 1] == '0')
            --length;
        if (text[length - 1] == '.')
            --length;
    } else {
        for (int place = digitCount; place <= exponent; ++place)
            text[length++] = '0';
    }
    return length;
}

OXAString OXANumber::GetStringRepresentation(unsigned int const& fractionDigits_i, bool const& round_i) const
{
    // The copy lets the rounding leave this number alone. Without round_i surplus digits stay,
    // because the padding adds zeros but cuts nothing: 1.5 with three digits gives 1.500.
    OXANumber copy(*this);
    if (round_i)
        copy.Round(static_cast<int>(fractionDigits_i));
    OXAString plain = copy.GetStringRepresentation();
    std::string text(plain.GetCStringAccess(), plain.GetLength());
    if (fractionDigits_i > 0) {
        std::string::size_type point = text.find('.');
        if (point == std::string::npos) {
            point = text.size();
            text.push_back('.');
        }
        std::string::size_type present = text.size() - point - 1;
        if (present < fractionDigits_i)
            text.append(fractionDigits_i - present, '0');
    }
    // This is the case of null: its text is empty, so two fraction digits give .00 and then 0.00.
    // With no fraction digits null stays an empty text.
    if (!text.empty() && text[0] == '.')
        text.insert(text.begin(), '0');
    return OXAString(text.data(), static_cast<OXAUInt32>(text.size()));
}

OXANumber::operator OXAString() const
{
    return GetStringRepresentation();
}

// ---------------------------------------------------------------------------
// Queries

bool OXANumber::IsNull() const
{
    return myNumber.GetLength() == 0;
}

bool OXANumber::IsNotNull() const
{
    return myNumber.GetLength() != 0;
}

bool OXANumber::IsZero() const
{
    // Null counts as zero here, which lets the arithmetic treat both with one test; IsNull tells
    // them apart.
    return myNumber.GetLength() <= 1;
}

bool OXANumber::IsNegative() const
{
    return ViewOf(myNumber).IsNegative();
}

bool OXANumber::IsPositive() const
{
    // Zero and null count as positive too.
    return !IsNegative();
}

void OXANumber::GetCurrentNumLenAndScale(int* length_o, int* scale_o) const
{
    int digits;
    int fraction;
    CountDigits(ViewOf(myNumber), digits, fraction);
    if (length_o != nullptr)
        *length_o = digits;
    if (scale_o != nullptr)
        *scale_o = fraction;
}

int OXANumber::GetCurrentNumLen() const
{
    int digits;
    GetCurrentNumLenAndScale(&digits, nullptr);
    return digits;
}

int OXANumber::GetCurrentScale() const
{
    int fraction;
    GetCurrentNumLenAndScale(nullptr, &fraction);
    return fraction;
}

int OXANumber::GetCurrentIntegralLen() const
{
    int digits;
    int fraction;
    GetCurrentNumLenAndScale(&digits, &fraction);
    // 123.45 gives 5 - 2 = 3. Below 1 both counts are equal, so the result is 0.
    return digits - fraction;
}

void OXANumber::SetLengthAndScale(int length_i, int scale_i)
{
    // Arguments that cannot be used are ignored without a report and leave the number as it was.
    // -1 stands for the present length or scale.
    if (length_i == 0 || length_i < -1 || length_i > kMaxLength)
        return;
    int length = length_i == -1 ? myLength : length_i;
    if (length < 1 || scale_i < -1)
        return;
    int scale = scale_i == -1 ? myScale : scale_i;
    if (scale > length)
        return;
    int room = length - scale;
    // Integer digits are at risk when the room shrinks: 123.45 needs three, so a change to length
    // 4 and scale 2 is turned down.
    if (room < myLength - myScale && GetCurrentIntegralLen() > room)
        return;
    // The new limits must be in place before the rounding, because StoreRounded checks a carry
    // against them: 99.99 brought to length 3 and scale 1 rounds to 100 and overflows a room of
    // two.
    myLength = length;
    myScale = scale;
    if (IsNull())
        return;
    int fraction = GetCurrentScale();
    if (fraction > myScale)
        RoundNumX(myScale, fraction);
    CheckValidity();
}

// ---------------------------------------------------------------------------
// Errors and invariants

void OXANumber::HandleNumberError(int const& errorCode_i)
{
    char const* message;
    // Stays null for codes without a substitute value. The number then keeps what the caller left
    // in it, such as null from ReadText or the old value from Multiply.
    char const* fallback = nullptr;
    switch (errorCode_i) {
    case kErrorAlphaExpected: message = "Alpha Expected"; break;
    case kErrorAlphaOrDigitExpected: message = "Alpha or Digit Expected"; break;
    case kErrorCharTooLong: message = "Char Too Long"; break;
    case kErrorDecPointInvalid: message = "Dec Point Invalid"; fallback = k_0; break;
    case kErrorDigitExpected: message = "Digit Expected"; break;
    case kErrorDivideByZero: message = "Divide By Zero"; fallback = k_infinity; break;
    case kErrorNegativeToUnsigned: message = "Negative Num to Unsigned"; break;
    case kErrorOverflowShort: message = "Overflow Short"; break;
    case kErrorOverflowUnsignedShort: message = "Overflow Unsigned Short"; break;
    case kErrorOverflowLong: message = "Overflow Long"; break;
    case kErrorOverflowUnsignedLong: message = "Overflow Unsigned Long"; break;
    case kErrorOverflowDouble: message = "Overflow Double"; break;
    case kErrorOverflowNumber: message = "Overflow Number"; break;
    case kErrorSignInvalid: message = "Sign Invalid"; break;
    case kErrorZeroToNegativePower: message = "Zero Raised to Negative Power"; fallback = k_0; break;
    case kErrorInvalidParameter: message = "Invalid Parameter"; break;
    case kErrorNullOutputParameter: message = "Null Pointer Parameter for Output"; break;
    case kErrorNullInputParameter: message = "Null Pointer Parameter for Input"; break;
    default: message = "Unknown error"; fallback = k_0; break;
    }
    char unitPath[256];
    OXAUnitPathOfSourceFile(__FILE__, unitPath, sizeof unitPath);
    // One write, so that the two lines stay together.
    char report[512];
    std::snprintf(report, sizeof report, "\tFILE: \"%s\"\nOXANumber: %s\n", unitPath, message);
    std::fputs(report, stderr);
    std::fflush(stderr);
    if (fallback != nullptr)
        AssignString(fallback);
}

void OXANumber::CheckValidity() const
{
    OXA_ASSERT_STATE_TEXT(myLength > 0 && myLength <= 100, "myLength > 0 && myLength <= 100");
    OXA_ASSERT_STATE_TEXT(myScale >= 0, "myScale >= 0");
    OXA_ASSERT_STATE_TEXT(myLength >= myScale, "myLength >= myScale");
    int nCurStrLen = static_cast<int>(myNumber.GetLength());
    if (nCurStrLen == 0)
        return;
    signed char const* data = reinterpret_cast<signed char const*>(myNumber.GetCStringAccess());
    if (nCurStrLen == 1) {
        OXA_ASSERT_STATE_TEXT(data[0] == kKindZero, "myNumber[0] == 'o'");
        return;
    }
    OXA_ASSERT_STATE_TEXT(nCurStrLen > 2, "nCurStrLen > 2");
    OXA_ASSERT_STATE_TEXT(data[0] == kKindNegative || data[0] == kKindPositive,
                          "myNumber[0] == 'n' || myNumber[0] == 'p'");
    bool negative = data[0] == kKindNegative;
    int nExp = data[1];
    OXA_ASSERT_STATE_TEXT(nExp >= 10 || nExp <= -10, "nExp >= 10 || nExp <= -10");
    // Exponent 0 has one code per sign, 10 for a positive and -10 for a negative value. The
    // opposite code would also decode to 0, and equal values would then differ in CompareValue.
    if (negative)
        OXA_ASSERT_STATE_TEXT(nExp > 10 || nExp <= -10, "nExp > 10 || nExp <= -10");
    else
        OXA_ASSERT_STATE_TEXT(nExp >= 10 || nExp < -10, "nExp >= 10 || nExp < -10");
    int exponent = ViewOf(myNumber).Exponent();
    OXA_ASSERT_STATE_TEXT(exponent < myLength - myScale, "nExp < myLength - myScale");
    int nNumDigStored = 2 * (nCurStrLen - 2);
    // Stored digits come in pairs, so their number may exceed the length by one padding zero; the
    // test of the scale at the end allows the same.
    OXA_ASSERT_STATE_TEXT(nNumDigStored <= myLength + 1, "nNumDigStored <= myLength + 1");
    signed char const* ptrData = data + 2;
    // The first pair is at least 10, which the offset makes 20. A leading zero digit would mean
    // that the exponent names the wrong place.
    OXA_ASSERT_STATE_TEXT(*ptrData >= 20 || *ptrData <= -20, "*ptrData >= 20 || *ptrData <= -20");
    for (; ptrData < data + nCurStrLen; ++ptrData) {
        if (negative)
            OXA_ASSERT_STATE_TEXT(*ptrData <= -10 && *ptrData > -110, "*ptrData <= -10 && *ptrData > -110");
        else
            OXA_ASSERT_STATE_TEXT(*ptrData >= 10 && *ptrData < 110, "*ptrData >= 10 && *ptrData < 110");
    }
    // The loop ends one past the last pair. That pair must not be 00, as the comparisons take a
    // longer run for a different value.
    --ptrData;
    OXA_ASSERT_STATE_TEXT(*ptrData > 10 || *ptrData < -10, "*ptrData > 10 || *ptrData < -10");
    int nCurScale = nNumDigStored - exponent - 1;
    if (nCurScale < 0)
        nCurScale = 0;
    OXA_ASSERT_STATE_TEXT(nCurScale <= myScale + 1, "nCurScale <= myScale + 1");
}

// Packs a magnitude (values 0-99, first digit not 0 unless the count is 0)
// into the work area and makes it the value.
void OXANumber::SetValue(bool negative_i, int exponent_i, unsigned char const* pairs_i, int pairCount_i)
{
    pairCount_i = pairCount_i > 0 ? TrimTrailingZeroPairs(pairs_i, pairCount_i) : 0;
    if (pairCount_i == 0) {
        char* bytes = myWorkArea.ReserveLength(1);
        bytes[0] = kKindZero;
    } else {
        char* bytes = myWorkArea.ReserveLength(static_cast<OXAUInt32>(pairCount_i + 2));
        bytes[0] = negative_i ? kKindNegative : kKindPositive;
        bytes[1] = ExponentByte(exponent_i, negative_i);
        for (int i = 0; i < pairCount_i; ++i) {
            int byte = pairs_i[i] + 10;
            bytes[2 + i] = static_cast<char>(negative_i ? -byte : byte);
        }
    }
    // The old value's storage becomes the next work area.
    std::swap(myNumber, myWorkArea);
}

// Rounds a magnitude to places_i fraction digits and makes it the value; a
// carry past the integer room leaves null and reports "Overflow Number".
void OXANumber::StoreRounded(bool negative_i, int exponent_i, unsigned char* pairs_io, int pairCount_i, int places_i)
{
    pairCount_i = RoundMagnitude(pairs_io, pairCount_i, exponent_i, places_i);
    // Checked after the rounding, since its carry can add an integer digit. When no pair is left
    // the exponent has no meaning and is not looked at.
    if (pairCount_i > 0 && exponent_i >= myLength - myScale) {
        myNumber.Empty();
        HandleNumberError(kErrorOverflowNumber);
        return;
    }
    SetValue(negative_i, exponent_i, pairs_io, pairCount_i);
    CheckValidity();
}

// ---------------------------------------------------------------------------
// Rounding

OXANumber& OXANumber::Round(int const& places_i)
{
    RoundNumX(places_i, GetCurrentScale());
    return *this;
}

void OXANumber::RoundNumX(int targetScale_i, int currentScale_i)
{
    // A negative target, or one beyond the scale, stands for the scale itself.
    if (targetScale_i < 0 || targetScale_i > myScale)
        targetScale_i = myScale;
    if (targetScale_i >= currentScale_i)
        return;
    PackedView value = ViewOf(myNumber);
    if (!value.IsNonZero())
        return;
    unsigned char pairs[kMaxPairs];
    // Rounding changes the pairs in place, so it works on an unpacked copy and not on the stored
    // bytes.
    int count = LayOut(value, 0, pairs);
    StoreRounded(value.IsNegative(), value.Exponent(), pairs, count, targetScale_i);
}

// ---------------------------------------------------------------------------
// Addition and subtraction

OXANumber& OXANumber::operator+=(OXANumber const& operand_i)
{
    // AddSmall changes nothing when it returns false, so AddSigned starts from untouched operands.
    if (!AddSmall(operand_i, false))
        AddSigned(operand_i, false);
    return *this;
}

OXANumber& OXANumber::operator-=(OXANumber const& operand_i)
{
    if (!AddSmall(operand_i, true))
        AddSigned(operand_i, true);
    return *this;
}

// Both nonzero and small, lined up under the longer fraction (which the
// scale must hold) below 10^18, and a result within the integer room.
bool OXANumber::AddSmall(OXANumber const& operand_i, bool subtract_i)
{
    PackedView number = ViewOf(myNumber);
    PackedView operand = ViewOf(operand_i.myNumber);
    if (!number.IsNonZero() || !operand.IsNonZero())
        return false;
    unsigned long long left;
    unsigned long long right;
    int leftFraction;
    int rightFraction;
    if (!ReadSmall(number, left, leftFraction) || !ReadSmall(operand, right, rightFraction))
        return false;
    // 1.5 + 0.25 reads as 15 / 10 and 25 / 100 and is added as 150 + 25 = 175 hundredths, or 1.75.
    // A padding zero counts as well, so 12.3 at scale 1 seems to have two fraction digits and goes
    // to AddSigned.
    int const fraction = leftFraction > rightFraction ? leftFraction : rightFraction;
    if (fraction > myScale || number.Exponent() + 1 + fraction > kSmallDigits ||
        operand.Exponent() + 1 + fraction > kSmallDigits)
        return false;
    left *= kPowersOfTen[fraction - leftFraction];
    right *= kPowersOfTen[fraction - rightFraction];
    bool const leftNegative = number.IsNegative();
    // Subtracting is adding the operand with its sign turned round.
    bool const rightNegative = operand.IsNegative() != subtract_i;
    unsigned long long magnitude;
    bool negative;
    if (leftNegative == rightNegative) {
        magnitude = left + right;
        negative = leftNegative;
    } else if (left >= right) {
        // Taking the smaller from the larger keeps the unsigned difference from wrapping; the
        // larger magnitude gives the sign.
        magnitude = left - right;
        negative = leftNegative;
    } else {
        magnitude = right - left;
        negative = rightNegative;
    }
    if (magnitude != 0 && DecimalDigitCount(magnitude) - 1 - fraction >= myLength - myScale)
        return false;
    AssignSmall(negative, magnitude, fraction);
    return true;
}

void OXANumber::AddSigned(OXANumber const& operand_i, bool subtract_i)
{
    // Null counts as zero on both sides: adding null changes nothing, and a null number becomes
    // the operand.
    if (operand_i.IsZero())
        return;
    // Takes over the operand's length and scale along with its value. For 0 - 5 the sign is then
    // turned to give -5.
    if (IsZero()) {
        *this = operand_i;
        if (subtract_i)
            ReverseSign();
        return;
    }
    // Magnitudes are added for like signs under + and for unlike signs under -. 5 - -3 has unlike
    // signs with subtract_i set, so 5 and 3 are added; 5 - 3 goes to Subtract.
    if ((IsNegative() == operand_i.IsNegative()) != subtract_i)
        Add(operand_i);
    else
        Subtract(operand_i);
}

void OXANumber::Add(OXANumber const& operand_i)
{
    // Zero and null have no pairs to align. The operator handles them in AddSigned before that
    // would call this method again, so there is no endless recursion.
    if (operand_i.IsZero() || IsZero()) {
        *this += operand_i;
        return;
    }
    PackedView number = ViewOf(myNumber);
    PackedView operand = ViewOf(operand_i.myNumber);
    int const room = myLength - myScale;
    int numberExponent = number.Exponent();
    int operandExponent = operand.Exponent();
    // The operand may come with a wider integer room than this number has. The sum is at least as
    // large in magnitude, so it cannot fit either; this number keeps its old value.
    if (operandExponent >= room) {
        HandleNumberError(kErrorOverflowNumber);
        return;
    }
    AlignedMagnitudes aligned;
    if (numberExponent >= operandExponent)
        Align(number, operand, aligned);
    else
        Align(operand, number, aligned);
    unsigned char sum[kMaxPairs + 1];
    int count = aligned.count;
    int carry = 0;
    for (int i = count - 1; i >= 0; --i) {
        int place = aligned.Upper(i) + aligned.Lower(i) + carry;
        carry = place >= 100 ? 1 : 0;
        sum[i] = static_cast<unsigned char>(place - 100 * carry);
    }
    int exponent = aligned.exponent;
    if (carry != 0) {
        // A carry out of the first pair is a new digit one place higher: 60 + 50 leaves the pair
        // 10 and a carry, and becomes the pair 11 with exponent 2, which is 110.
        ++exponent;
        if (exponent >= room) {
            HandleNumberError(kErrorOverflowNumber);
            return;
        }
        count = ShiftRightOneDigit(sum, count, 1);
    }
    StoreRounded(number.IsNegative(), exponent, sum, count, myScale);
}

void OXANumber::Subtract(OXANumber const& operand_i)
{
    if (operand_i.IsZero() || IsZero()) {
        *this -= operand_i;
        return;
    }
    PackedView number = ViewOf(myNumber);
    PackedView operand = ViewOf(operand_i.myNumber);
    int const room = myLength - myScale;
    int numberExponent = number.Exponent();
    int operandExponent = operand.Exponent();
    // The larger magnitude has to be the upper one, or a borrow would be left over after the first
    // pair.
    bool numberIsUpper = numberExponent > operandExponent ||
                         (numberExponent == operandExponent && CompareMagnitudes(number, operand) >= 0);
    // AddSigned sends two cases here. In a difference of like signs a larger operand turns the
    // sign: 3 - 5 is -2, and -3 - -5 is 2. In a sum of unlike signs the larger magnitude gives it:
    // -3 + 5 is 2.
    bool negative;
    if (numberIsUpper)
        negative = number.IsNegative();
    else if (number.IsNegative() == operand.IsNegative())
        negative = !number.IsNegative();
    else
        negative = operand.IsNegative();
    AlignedMagnitudes aligned;
    if (numberIsUpper)
        Align(number, operand, aligned);
    else
        Align(operand, number, aligned);
    unsigned char difference[kMaxPairs] = {};
    int count = aligned.count;
    int borrow = 0;
    for (int i = count - 1; i >= 0; --i) {
        int place = aligned.Upper(i) - aligned.Lower(i) - borrow;
        borrow = place < 0 ? 1 : 0;
        difference[i] = static_cast<unsigned char>(place + 100 * borrow);
    }
    int exponent = aligned.exponent;
    unsigned char* digits = difference;
    // Digits that cancel in front are removed until the first one is nonzero again. 123.45 - 123
    // leaves 00 04 50 with exponent 2; the first pair goes and the exponent drops to 0, then a
    // shift by one digit gives 45 with exponent -1, or 0.45.
    while (count > 0 && digits[0] == 0) {
        ++digits;
        --count;
        exponent -= 2;
    }
    // Equal magnitudes leave no pair at all, and StoreRounded turns that into zero.
    count = TrimTrailingZeroPairs(digits, count);
    if (count > 0 && digits[0] < 10) {
        count = ShiftLeftOneDigit(digits, count);
        --exponent;
    }
    if (count > 0 && exponent >= room) {
        HandleNumberError(kErrorOverflowNumber);
        return;
    }
    StoreRounded(negative, exponent, digits, count, myScale);
}

// ---------------------------------------------------------------------------
// Multiplication

OXANumber& OXANumber::operator*=(OXANumber const& operand_i)
{
    Multiply(operand_i);
    return *this;
}

void OXANumber::Multiply(OXANumber const& operand_i)
{
    // Zero stays zero and null stays null, whatever the operand is.
    if (IsZero())
        return;
    if (operand_i.IsZero()) {
        // Takes the operand's zero or null but keeps this number's own length and scale.
        myNumber = operand_i.myNumber;
        CheckValidity();
        return;
    }
    PackedView number = ViewOf(myNumber);
    PackedView operand = ViewOf(operand_i.myNumber);
    int const room = myLength - myScale;
    // The product's first digit stands at this place or one higher, so an exponent beyond the room
    // is an overflow before anything is multiplied.
    int exponent = number.Exponent() + operand.Exponent();
    if (exponent >= room) {
        HandleNumberError(kErrorOverflowNumber);
        return;
    }
    int numberCount = number.PairCount();
    int operandCount = operand.PairCount();
    int count = numberCount + operandCount;
    // Column sums whose carries are settled in one later pass. About fifty products of at most 99
    // * 99 = 9801 meet in a column, well within an int.
    int accumulated[kMaxPairs];
    for (int i = 0; i < count; ++i)
        accumulated[i] = 0;
    for (int i = numberCount - 1; i >= 0; --i) {
        int left = number.Pair(i);
        if (left == 0)
            continue;
        for (int j = operandCount - 1; j >= 0; --j)
            accumulated[i + j + 1] += left * operand.Pair(j);
    }
    unsigned char product[kMaxPairs] = {};
    int carry = 0;
    for (int i = count - 1; i >= 0; --i) {
        int place = accumulated[i] + carry;
        carry = place / 100;
        product[i] = static_cast<unsigned char>(place % 100);
    }
    // Both first digits are nonzero, so the product's first pair is too; only
    // its first digit may be 0.
    if (product[0] < 10) {
        // 12 * 34 has the exponent 1 + 1 = 2 and the pairs 04 08. Dropping the leading 0 gives 40
        // 80, which with exponent 2 is 408.
        count = ShiftLeftOneDigit(product, count);
    } else {
        // Both digits of the first pair are in use, so the first stands one place higher: 50 * 50
        // gives 25 00 with exponent 3, which is 2500.
        ++exponent;
        if (exponent >= room) {
            HandleNumberError(kErrorOverflowNumber);
            return;
        }
        count = TrimTrailingZeroPairs(product, count);
    }
    StoreRounded(number.IsNegative() != operand.IsNegative(), exponent, product, count, myScale);
}

// ---------------------------------------------------------------------------
// Division

OXANumber& OXANumber::operator/=(OXANumber const& divisor_i)
{
    // With neither output given, Divide stores the quotient in this number, rounded to its scale.
    Divide(divisor_i, nullptr, nullptr);
    return *this;
}

OXANumber& OXANumber::DivideNoRemainder(OXANumber const& divisor_i)
{
    Divide(divisor_i, this, nullptr);
    return *this;
}

OXANumber& OXANumber::operator%=(OXANumber const& divisor_i)
{
    // This number becomes the remainder, and Divide may raise its length and scale to hold it.
    Divide(divisor_i, nullptr, this);
    return *this;
}

// The quotient is found exactly as integers: with the dividend's digits A
// (lowest place la) and the divisor's digits B (lowest place lb), the quotient
// truncated at place P is floor(A * 10^X / B) for X = la - lb - P, the zeros
// going to the divisor when X is negative. Its first digit stands at ea - eb,
// or one place lower when A's digits are below B's.
void OXANumber::Divide(OXANumber const& divisor_i, OXANumber* quotient_o, OXANumber* remainder_o)
{
    PackedView dividend = ViewOf(myNumber);
    PackedView divisor = ViewOf(divisor_i.myNumber);
    // Tested before the divisor, so a zero or null dividend stays as it is even over a zero
    // divisor.
    if (!dividend.IsNonZero())
        return;
    if (!divisor.IsNonZero()) {
        HandleNumberError(kErrorDivideByZero);
        return;
    }
    bool const integerDivision = quotient_o != nullptr || remainder_o != nullptr;
    int const room = myLength - myScale;
    bool const negative = dividend.IsNegative() != divisor.IsNegative();

    unsigned char dividendDigits[kMaxDivisionDigits];
    unsigned char divisorDigits[kMaxDivisionDigits];
    int dividendCount = DecimalDigits(dividend, dividendDigits);
    int divisorCount = DecimalDigits(divisor, divisorDigits);
    int dividendExponent = dividend.Exponent();
    int divisorExponent = divisor.Exponent();
    int firstPlace = dividendExponent - divisorExponent;
    // Taken before the correction below, because the remainder's added precision goes by the plain
    // difference of the exponents.
    int const raise = firstPlace;
    // For 2 / 3 the exponents point to the units, but 2 is below 3, so the first quotient digit
    // stands at 10^-1.
    if (CompareDigitRuns(dividendDigits, dividendCount, divisorDigits, divisorCount) < 0)
        --firstPlace;
    if (firstPlace >= room) {
        HandleNumberError(kErrorOverflowNumber);
        return;
    }
    // A rounded quotient needs one place beyond the scale to decide the rounding; an integer
    // quotient ends at the units and is cut there.
    int const lowestPlace = integerDivision ? 0 : -(myScale + 1);
    if (firstPlace < lowestPlace) {
        // No digit at or above the lowest place.
        if (!integerDivision) {
            StoreRounded(false, 0, nullptr, 0, myScale);
            return;
        }
        if (quotient_o != nullptr)
            quotient_o->StoreRounded(false, 0, nullptr, 0, 0);
        // As in 3 % 5, where the quotient is 0 and the remainder is the dividend itself. If
        // remainder_o is this number, the value is already in place.
        if (remainder_o != nullptr && remainder_o != this)
            *remainder_o = *this;
        return;
    }

    int dividendLowest = dividendExponent - dividendCount + 1;
    int divisorLowest = divisorExponent - divisorCount + 1;
    // 2 / 3 at scale 2 has the lowest place -3 and a shift of 3: 2000 / 3 gives 666, starting at
    // place -1, and rounding makes it 0.67. 12.5 % 4 has a shift of -1, so the divisor gets the
    // zero and 125 / 40 gives 3 with remainder 5.
    int shift = dividendLowest - divisorLowest - lowestPlace;
    int zeros = 0;
    if (shift >= 0) {
        zeros = shift;
    } else {
        OXA_ASSERT_STATE(divisorCount - shift <= kMaxDivisionDigits);
        for (int i = 0; i < -shift; ++i)
            divisorDigits[divisorCount++] = 0;
    }
    OXA_ASSERT_STATE(dividendCount + zeros <= kMaxDivisionDigits);
    unsigned char quotientDigits[kMaxDivisionDigits];
    unsigned char remainderDigits[kMaxDivisionDigits + 1];
    LongDivide(dividendDigits, dividendCount, zeros, divisorDigits, divisorCount, quotientDigits, remainderDigits);
    unsigned char* quotient = quotientDigits;
    int quotientCount = StripLeadingZeros(quotient, dividendCount + zeros);
    // The first digit must come out at the place predicted above, since firstPlace becomes the
    // exponent of the result.
    OXA_ASSERT_STATE(quotientCount == firstPlace - lowestPlace + 1);
    unsigned char pairs[kMaxPairs];
    int pairCount = PackDigits(quotient, quotientCount, pairs);
    int exponent = firstPlace;

    if (!integerDivision) {
        StoreRounded(negative, exponent, pairs, pairCount, myScale);
        return;
    }

    // The remainder keeps the dividend's sign; it is held with precision and
    // scale raised by the quotient's first place, within the limit of 100.
    bool const remainderNegative = dividend.IsNegative();
    unsigned char* remainder = remainderDigits;
    int remainderCount = StripLeadingZeros(remainder, divisorCount + 1);
    // The appended zeros have brought both integers to the finer of the two lowest places, and the
    // remainder counts units of that place: the 5 from 12.5 % 4 stands at place -1 and means 0.5.
    int remainderLowest = dividendLowest < divisorLowest ? dividendLowest : divisorLowest;
    int remainderExponent = remainderLowest + remainderCount - 1;
    unsigned char remainderPairs[kMaxPairs];
    int remainderPairCount = PackDigits(remainder, remainderCount, remainderPairs);
    int remainderLength = myLength;
    int remainderScale = myScale;
    // Raising both by the same amount keeps the integer room. With length 10 and scale 2, 1000 % 7
    // has a raise of 3 and ends with 13 and 5. At the limit of 100 the scale gives way, so the
    // room is still the same.
    if (raise > 0) {
        remainderLength = myLength + raise;
        remainderScale = myScale + raise;
        if (remainderLength > kMaxLength) {
            remainderLength = kMaxLength;
            remainderScale = kMaxLength - room;
        }
    }
    // Either output may be this number, and storing into it makes the dividend view stale. From
    // here on the code uses local arrays and values taken earlier.
    if (quotient_o != nullptr) {
        if (exponent >= quotient_o->myLength - quotient_o->myScale)
            quotient_o->HandleNumberError(kErrorOverflowNumber);
        else
            quotient_o->StoreRounded(negative, exponent, pairs, pairCount, 0);
    }
    if (remainder_o != nullptr) {
        remainder_o->myLength = remainderLength;
        remainder_o->myScale = remainderScale;
        remainder_o->StoreRounded(remainderNegative, remainderExponent, remainderPairs, remainderPairCount,
                                  remainderScale);
    }
}

// ---------------------------------------------------------------------------
// Powers and increments

OXANumber OXANumber::pow(int exponent_i) const
{
    // Copied for the length and scale; the value itself is replaced by the starting value of the
    // product.
    OXANumber result(*this);
    result.AssignString(k_1);
    // Answered before the base is looked at, so zero and null give the same result here as any
    // other base.
    if (exponent_i == 0)
        return result;
    if (IsZero())
        return *this;
    OXANumber base(*this);
    // The magnitude as unsigned, so that the most negative exponent works too.
    unsigned int remaining = static_cast<unsigned int>(exponent_i);
    if (exponent_i < 0) {
        remaining = 0u - remaining;
        base.AssignString(k_1);
        // The reciprocal is rounded to the scale before the multiplying starts: at scale 2, 3 to
        // the power -2 is worked out as 0.33 * 0.33.
        base /= *this;
    }
    // Square and multiply: for the exponent 5, result takes x, base goes from x^2 to x^4, and the
    // step after the loop multiplies the two. Ending at 1 avoids one more squaring, which could
    // overflow even where the power itself fits.
    while (remaining != 1) {
        if (remaining % 2 != 0)
            result *= base;
        base *= base;
        remaining /= 2;
    }
    result *= base;
    return result;
}

OXANumber& OXANumber::operator++()
{
    return *this += OXANumber(k_1);
}

OXANumber& OXANumber::operator--()
{
    return *this -= OXANumber(k_1);
}

OXANumber OXANumber::operator++(int)
{
    OXANumber before(*this);
    ++*this;
    return before;
}

OXANumber OXANumber::operator--(int)
{
    OXANumber before(*this);
    --*this;
    return before;
}

// ---------------------------------------------------------------------------
// Comparisons and sign

OXASInt32 OXANumber::CompareValue(OXANumber const& operand_i) const
{
    signed char const* left = reinterpret_cast<signed char const*>(myNumber.GetCStringAccess());
    signed char const* right = reinterpret_cast<signed char const*>(operand_i.myNumber.GetCStringAccess());
    // Comparing signed bytes gives the order of the values. 1.5 against 1 is p 10 25 against p 10
    // 20. If one run ends first, its terminator 0 is below a positive pair and above a negative
    // one, so -1.25 (n -10 -22 -60) is rightly less than -1.2 (n -10 -22).
    while (*left == *right && *left != 0) {
        ++left;
        ++right;
    }
    // The free operators test for exactly -1 and 1, so no other nonzero result may be returned.
    // Null is below all other values.
    return *left < *right ? -1 : (*left > *right ? 1 : 0);
}

OXASInt32 OXANumber::CompareAbsValue(OXANumber const& operand_i) const
{
    PackedView left = ViewOf(myNumber);
    PackedView right = ViewOf(operand_i.myNumber);
    // Null ranks below zero, and zero below the rest. Neither has an exponent or pairs, so they
    // must be settled before CompareMagnitudes.
    if (left.IsNull() || right.IsNull())
        return left.IsNull() == right.IsNull() ? 0 : (left.IsNull() ? -1 : 1);
    if (!left.IsNonZero() || !right.IsNonZero())
        return left.IsNonZero() == right.IsNonZero() ? 0 : (left.IsNonZero() ? 1 : -1);
    return CompareMagnitudes(left, right);
}

OXANumber& OXANumber::ReverseSign()
{
    int length = static_cast<int>(myNumber.GetLength());
    // Null and zero have no sign to turn.
    if (length <= 2)
        return *this;
    char* bytes = myNumber.ReserveLength(static_cast<OXAUInt32>(length));
    bytes[0] = bytes[0] == kKindPositive ? kKindNegative : kKindPositive;
    // The exponent and pair bytes carry the sign too; changing the kind alone would make them
    // decode wrongly. Their size is at most 121, so the negation fits a signed char.
    for (int i = 1; i < length; ++i)
        bytes[i] = static_cast<char>(-static_cast<signed char>(bytes[i]));
    CheckValidity();
    return *this;
}

OXANumber& OXANumber::Negate()
{
    return ReverseSign();
}

OXANumber& OXANumber::MakeAbsoluteValue()
{
    if (IsNegative())
        ReverseSign();
    return *this;
}

OXANumber OXANumber::operator-() const
{
    OXANumber reversed(*this);
    reversed.ReverseSign();
    return reversed;
}

OXANumber const& OXANumber::operator+() const
{
    return *this;
}

OXANumber OXANumber::abs() const
{
    OXANumber magnitude(*this);
    magnitude.MakeAbsoluteValue();
    return magnitude;
}

// ---------------------------------------------------------------------------
// Conversions to machine integers

OXANumber::operator unsigned int() const
{
    PackedView value = ViewOf(myNumber);
    if (!value.IsNonZero())
        return 0;
    int exponent = value.Exponent();
    int digitCount = 2 * value.PairCount();
    // The integer digits, in 32-bit arithmetic: beyond the range it wraps.
    unsigned int result = 0;
    // Ends at the units, so the fraction is cut towards zero: 1.9 gives 1, and a value below 1 has
    // a negative exponent and gives 0. Places past the stored digits are zeros, as in 1200 stored
    // as 12.
    for (int index = 0; index <= exponent; ++index)
        result = result * 10u + static_cast<unsigned int>(index < digitCount ? value.Digit(index) : 0);
    return value.IsNegative() ? 0u - result : result;
}

OXANumber::operator int() const
{
    // The unsigned conversion gives 2^32 - 5 for -5, and the cast turns that back into -5.
    return static_cast<int>(static_cast<unsigned int>(*this));
}

// ---------------------------------------------------------------------------
// Free operators

bool operator==(OXANumber const& left_i, OXANumber const& right_i)
{
    // Length and scale play no part: 1.5 at scale 2 equals 1.5 at scale 10, because the packed
    // bytes are the same.
    return left_i.CompareValue(right_i) == 0;
}

bool operator!=(OXANumber const& left_i, OXANumber const& right_i)
{
    return left_i.CompareValue(right_i) != 0;
}

bool operator<(OXANumber const& left_i, OXANumber const& right_i)
{
    return left_i.CompareValue(right_i) == -1;
}

bool operator>(OXANumber const& left_i, OXANumber const& right_i)
{
    return left_i.CompareValue(right_i) == 1;
}

bool operator<=(OXANumber const& left_i, OXANumber const& right_i)
{
    return left_i.CompareValue(right_i) != 1;
}

bool operator>=(OXANumber const& left_i, OXANumber const& right_i)
{
    return left_i.CompareValue(right_i) != -1;
}

OXANumber operator+(OXANumber const& left_i, OXANumber const& right_i)
{
    // The left operand's length and scale govern rounding and overflow, except that a zero or null
    // on the left takes over those of a nonzero right operand.
    OXANumber result(left_i);
    result += right_i;
    return result;
}

OXANumber operator-(OXANumber const& left_i, OXANumber const& right_i)
{
    OXANumber result(left_i);
    result -= right_i;
    return result;
}

OXANumber operator*(OXANumber const& left_i, OXANumber const& right_i)
{
    OXANumber result(left_i);
    result *= right_i;
    return result;
}

OXANumber operator/(OXANumber const& left_i, OXANumber const& right_i)
{
    OXANumber result(left_i);
    result /= right_i;
    return result;
}

OXANumber operator%(OXANumber const& left_i, OXANumber const& right_i)
{
    OXANumber result(left_i);
    result %= right_i;
    return result;
}

// The machine number first becomes an OXANumber of default length and scale. Standing on the left
// of *, / or %, it therefore brings those defaults into the result. A double enters with at most
// six fraction digits.
#define OXA_NUMBER_MIXED_OPERATORS(T)                                                                            \
    OXANumber operator+(OXANumber const& left_i, T const& right_i) { return left_i + OXANumber(right_i); }      \
    OXANumber operator-(OXANumber const& left_i, T const& right_i) { return left_i - OXANumber(right_i); }      \
    OXANumber operator*(OXANumber const& left_i, T const& right_i) { return left_i * OXANumber(right_i); }      \
    OXANumber operator/(OXANumber const& left_i, T const& right_i) { return left_i / OXANumber(right_i); }      \
    OXANumber operator%(OXANumber const& left_i, T const& right_i) { return left_i % OXANumber(right_i); }      \
    OXANumber operator+(T const& left_i, OXANumber const& right_i) { return OXANumber(left_i) + right_i; }      \
    OXANumber operator-(T const& left_i, OXANumber const& right_i) { return OXANumber(left_i) - right_i; }      \
    OXANumber operator*(T const& left_i, OXANumber const& right_i) { return OXANumber(left_i) * right_i; }      \
    OXANumber operator/(T const& left_i, OXANumber const& right_i) { return OXANumber(left_i) / right_i; }      \
    OXANumber operator%(T const& left_i, OXANumber const& right_i) { return OXANumber(left_i) % right_i; }      \
    bool operator<(OXANumber const& left_i, T const& right_i) { return left_i < OXANumber(right_i); }           \
    bool operator>(OXANumber const& left_i, T const& right_i) { return left_i > OXANumber(right_i); }           \
    bool operator<=(OXANumber const& left_i, T const& right_i) { return left_i <= OXANumber(right_i); }         \
    bool operator>=(OXANumber const& left_i, T const& right_i) { return left_i >= OXANumber(right_i); }         \
    bool operator<(T const& left_i, OXANumber const& right_i) { return OXANumber(left_i) < right_i; }           \
    bool operator>(T const& left_i, OXANumber const& right_i) { return OXANumber(left_i) > right_i; }           \
    bool operator<=(T const& left_i, OXANumber const& right_i) { return OXANumber(left_i) <= right_i; }         \
    bool operator>=(T const& left_i, OXANumber const& right_i) { return OXANumber(left_i) >= right_i; }         \
    bool operator==(OXANumber const& left_i, T const& right_i) { return left_i == OXANumber(right_i); }         \
    bool operator!=(OXANumber const& left_i, T const& right_i) { return left_i != OXANumber(right_i); }

// One set of overloads for each machine type that has a constructor above, so a mixed expression
// finds an exact match and does not depend on the conversions to int and unsigned int.
OXA_NUMBER_MIXED_OPERATORS(int)
OXA_NUMBER_MIXED_OPERATORS(short)
OXA_NUMBER_MIXED_OPERATORS(signed char)
OXA_NUMBER_MIXED_OPERATORS(unsigned int)
OXA_NUMBER_MIXED_OPERATORS(unsigned short)
OXA_NUMBER_MIXED_OPERATORS(unsigned char)
OXA_NUMBER_MIXED_OPERATORS(double)

#undef OXA_NUMBER_MIXED_OPERATORS
