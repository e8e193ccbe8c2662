// Signed decimal number of up to 100 significant digits.
//
// Every page calculation and every amount of money goes through this class, so
// decimal text goes in and comes out without floating point: the value is kept
// as its decimal digits, packed two to a byte, under a precision (most
// significant digits, 1 to 100) and a scale (most digits after the point, 0 to
// the precision). The integer room is precision minus scale.
//
// Packed value (myNumber):
//   null      the empty string
//   zero      'o'
//   nonzero   kind ('p' or 'n'), exponent byte, digit-pair bytes
// The exponent e is the power of ten of the first significant digit; its byte
// is e + 10 for e >= 0 and e - 10 for e < 0. A digit-pair byte holds
// 10 * first + second + 10. A negative value negates the exponent byte and
// every pair byte. Trailing zero pairs are never stored. Comparing two packed
// values byte by byte as signed bytes (terminating NUL included) gives the
// numeric order, null first.
//
// Arithmetic is exact up to the scale of the left operand, then rounds half
// away from zero to that scale; a result with more integer digits than the
// left operand's integer room is refused with "Overflow Number" and leaves the
// value as it was.
//
// Errors never throw: they are written to standard error as
//   TAB "FILE: " "src/OXANumber" LF "OXANumber: " message LF
// and leave the number in the state given for each operation (text reading:
// null, or zero after a second decimal point; division by zero: the fifty
// nines of k_infinity read under the number's own precision and scale, which
// is null again when they do not fit). A broken invariant is a fatal state
// assertion.
//
// Thread safety: none. A number (and the strings it shares by copy) belongs to
// one thread at a time; copy it across threads only under the caller's lock.
#ifndef OXANUMBER_H
#define OXANUMBER_H

#include "OXAObject.h"
#include "OXAString.h"

class OXANumber : public OXAObject {
public:
    static constexpr int DefaultLength = 38;
    static constexpr int DefaultScale = 8;

    static constexpr char const k_0[] = "0";
    static constexpr char const k_1[] = "1";
    static constexpr char const k_e[] = "2.718281828";
    static constexpr char const k_pi15[] = "3.14159265358979";
    static constexpr char const k_pi50[] = "3.141592653589793238462643383279502884197169399375";
    // What a division by zero assigns (fifty nines).
    static constexpr char const k_infinity[] = "99999999999999999999999999999999999999999999999999";

    // Error codes reported through HandleNumberError.
    enum {
        kErrorAlphaExpected = -2041,
        kErrorAlphaOrDigitExpected = -2042,
        kErrorCharTooLong = -2043,
        kErrorDecPointInvalid = -2044,
        kErrorDigitExpected = -2045,
        kErrorDivideByZero = -2046,
        kErrorNegativeToUnsigned = -2047,
        kErrorOverflowShort = -2048,
        kErrorOverflowUnsignedShort = -2049,
        kErrorOverflowLong = -2050,
        kErrorOverflowUnsignedLong = -2051,
        kErrorOverflowDouble = -2052,
        kErrorOverflowNumber = -2053,
        kErrorSignInvalid = -2054,
        kErrorZeroToNegativePower = -2055,
        kErrorInvalidParameter = 2001,
        kErrorNullOutputParameter = 2002,
        kErrorNullInputParameter = 2003
    };

    // Construction: precision 38 and scale 8 unless given. A precision and
    // scale pair outside the limits (precision 1 to 100, scale 0 to it) is not
    // taken: the number keeps the defaults.
    OXANumber();                                        // null
    OXANumber(char const* text_i);                      // as AssignString
    OXANumber(OXAString const& text_i);
    OXANumber(OXANumber const& other_i);
    OXANumber(int const& length_i, int const& scale_i); // null
    OXANumber(int const& length_i, int const& scale_i, char const* text_i);
    OXANumber(int const& length_i, int const& scale_i, OXAString const& text_i);
    OXANumber(int const& value_i);
    OXANumber(short const& value_i);
    OXANumber(signed char const& value_i);
    OXANumber(unsigned int const& value_i);
    OXANumber(unsigned short const& value_i);
    OXANumber(unsigned char const& value_i);
    OXANumber(double const& value_i);                   // through its "%Lf" text
    ~OXANumber() override;

    // Copying takes precision, scale and value.
    OXANumber& operator=(OXANumber const& other_i);
    // Text and machine numbers are read under the number's own precision and scale.
    OXANumber& operator=(char const* text_i);
    OXANumber& operator=(OXAString const& text_i);
    OXANumber& operator=(int const& value_i);
    OXANumber& operator=(short const& value_i);
    OXANumber& operator=(signed char const& value_i);
    OXANumber& operator=(unsigned int const& value_i);
    OXANumber& operator=(unsigned short const& value_i);
    OXANumber& operator=(unsigned char const& value_i);
    OXANumber& operator=(double const& value_i);

    // Reads decimal text: blanks, one sign, digits with at most one point,
    // trailing blanks. Only the first digit past the scale decides rounding.
    // A null or empty text gives null; errors: "Overflow Number" (integer part
    // too long), "Dec Point Invalid", "Digit Expected", "Sign Invalid".
    OXANumber& AssignString(char const* text_i);

    // The packed value as bytes; it never leaves the process.
    void SetInternalData(OXAString const& data_i);
    OXAString GetInternalData() const;

    // Plain decimal text: no exponent, no '+', no trailing fraction zeros;
    // null gives the empty text, zero "0".
    OXAString GetStringRepresentation() const;
    // At least fractionDigits_i digits after the point, rounded to that many
    // first when round_i is true (never past the scale).
    OXAString GetStringRepresentation(unsigned int const& fractionDigits_i, bool const& round_i) const;
    // The text of GetStringRepresentation() appended to text_io, or written
    // to a buffer of kTextRoom bytes (no terminator; gives the length),
    // without a string of its own.
    static constexpr int kTextRoom = 256;
    void AppendStringRepresentation(OXAString& text_io) const;
    int WriteText(char* text_o) const;
    operator OXAString() const;

    bool IsNull() const;
    bool IsNotNull() const;
    bool IsZero() const;      // zero or null
    bool IsNegative() const;  // false for zero and null
    bool IsPositive() const;  // true for zero and null
    void GetCurrentNumLenAndScale(int* length_o, int* scale_o) const; // either may be null
    int GetCurrentNumLen() const;
    int GetCurrentScale() const;
    int GetCurrentIntegralLen() const;
    int GetLength() const { return myLength; }
    int GetScale() const { return myScale; }

    // -1 keeps the present value. Refused silently for a precision outside 1
    // to 100, a scale outside 0 to the precision, or a smaller integer room
    // than the value's integer digits; otherwise the value is rounded to the
    // new scale.
    void SetLengthAndScale(int length_i, int scale_i);

    // Writes the message of an error code and applies its fallback value.
    void HandleNumberError(int const& errorCode_i);

    // Arithmetic.
    OXANumber& operator+=(OXANumber const& operand_i);
    OXANumber& operator-=(OXANumber const& operand_i);
    OXANumber& operator*=(OXANumber const& operand_i);
    OXANumber& operator/=(OXANumber const& divisor_i);
    // Integer part of the quotient, truncated toward zero.
    OXANumber& DivideNoRemainder(OXANumber const& divisor_i);
    // Remainder of the truncated division, with the dividend's sign. When the
    // quotient's first digit is q > 0 places above the units, precision and
    // scale are both raised by q (at most to precision 100).
    OXANumber& operator%=(OXANumber const& divisor_i);
    // Raises to a whole power by squaring; each step rounds to the scale.
    OXANumber pow(int exponent_i) const;
    OXANumber& operator++();
    OXANumber& operator--();
    OXANumber operator++(int);
    OXANumber operator--(int);

    // Rounds half away from zero to places_i fraction digits (below 0 or above
    // the scale: the scale). A carry past the integer room leaves null.
    OXANumber& Round(int const& places_i);
    void RoundNumX(int targetScale_i, int currentScale_i);

    // Workers behind the operators: Add and Subtract combine magnitudes (the
    // number keeps or takes the sign the signed operation calls for).
    void Add(OXANumber const& operand_i);
    void Subtract(OXANumber const& operand_i);
    void Multiply(OXANumber const& operand_i);
    // With neither output the number becomes the quotient to its scale; a
    // quotient number receives the integer quotient, a remainder number the
    // remainder.
    void Divide(OXANumber const& divisor_i, OXANumber* quotient_o, OXANumber* remainder_o);

    // Comparisons: -1, 0 or 1; precision and scale play no part.
    OXASInt32 CompareValue(OXANumber const& operand_i) const;
    OXASInt32 CompareAbsValue(OXANumber const& operand_i) const;

    OXANumber& ReverseSign();
    OXANumber& Negate();
    OXANumber& MakeAbsoluteValue();
    OXANumber operator-() const;
    OXANumber const& operator+() const;
    OXANumber abs() const;

    // Truncated toward zero, modulo 2^32; null gives 0. No error is reported.
    operator int() const;
    operator unsigned int() const;

private:
    // The tests set each fast path against the general code through it.
    friend struct OXANumberGeneralPath;

    // Most page numbers (counters, indexes, prices) have at most 18 digits:
    // these paths do their work in a 64-bit integer. Each answers false,
    // leaving the value as it was, for anything else, which the general code
    // then decides (rounding, overflow, errors and all).
    bool AssignSmallText(char const* text_i);
    bool AddSmall(OXANumber const& operand_i, bool subtract_i);
    // The value magnitude_i / 10^fractionDigits_i, exact (no rounding and no
    // room check: the caller has made sure it fits).
    void AssignSmall(bool negative_i, unsigned long long magnitude_i, int fractionDigits_i);
    // A double as its six-digit fixed text would be read, without the text.
    bool AssignSmallDouble(double value_i);
    // The general code behind AssignString, += and -=.
    void ReadText(char const* text_i);
    void AddSigned(OXANumber const& operand_i, bool subtract_i);

    void CheckValidity() const;
    void SetValue(bool negative_i, int exponent_i, unsigned char const* pairs_i, int pairCount_i);
    void StoreRounded(bool negative_i, int exponent_i, unsigned char* pairs_io, int pairCount_i, int places_i);
    void AssignSignedValue(int value_i);
    void AssignUnsignedValue(unsigned int value_i);

    OXAString myNumber;
    OXAString myWorkArea;
    OXASInt32 myLength;
    OXASInt32 myScale;
};

bool operator==(OXANumber const& left_i, OXANumber const& right_i);
bool operator!=(OXANumber const& left_i, OXANumber const& right_i);
bool operator<(OXANumber const& left_i, OXANumber const& right_i);
bool operator>(OXANumber const& left_i, OXANumber const& right_i);
bool operator<=(OXANumber const& left_i, OXANumber const& right_i);
bool operator>=(OXANumber const& left_i, OXANumber const& right_i);

// Two-operand operators: the result has the left operand's precision and scale.
OXANumber operator+(OXANumber const& left_i, OXANumber const& right_i);
OXANumber operator-(OXANumber const& left_i, OXANumber const& right_i);
OXANumber operator*(OXANumber const& left_i, OXANumber const& right_i);
OXANumber operator/(OXANumber const& left_i, OXANumber const& right_i);
OXANumber operator%(OXANumber const& left_i, OXANumber const& right_i);

// Mixed operators: the machine number becomes a number of precision 38 and
// scale 8 and takes its place in the operation, in the order written. A
// machine number on the left of == or != is not offered.
#define OXA_NUMBER_MIXED_OPERATORS(T)                                 \
    OXANumber operator+(OXANumber const& left_i, T const& right_i);  \
    OXANumber operator-(OXANumber const& left_i, T const& right_i);  \
    OXANumber operator*(OXANumber const& left_i, T const& right_i);  \
    OXANumber operator/(OXANumber const& left_i, T const& right_i);  \
    OXANumber operator%(OXANumber const& left_i, T const& right_i);  \
    OXANumber operator+(T const& left_i, OXANumber const& right_i);  \
    OXANumber operator-(T const& left_i, OXANumber const& right_i);  \
    OXANumber operator*(T const& left_i, OXANumber const& right_i);  \
    OXANumber operator/(T const& left_i, OXANumber const& right_i);  \
    OXANumber operator%(T const& left_i, OXANumber const& right_i);  \
    bool operator<(OXANumber const& left_i, T const& right_i);       \
    bool operator>(OXANumber const& left_i, T const& right_i);       \
    bool operator<=(OXANumber const& left_i, T const& right_i);      \
    bool operator>=(OXANumber const& left_i, T const& right_i);      \
    bool operator<(T const& left_i, OXANumber const& right_i);       \
    bool operator>(T const& left_i, OXANumber const& right_i);       \
    bool operator<=(T const& left_i, OXANumber const& right_i);      \
    bool operator>=(T const& left_i, OXANumber const& right_i);      \
    bool operator==(OXANumber const& left_i, T const& right_i);      \
    bool operator!=(OXANumber const& left_i, T const& right_i);

OXA_NUMBER_MIXED_OPERATORS(int)
OXA_NUMBER_MIXED_OPERATORS(short)
OXA_NUMBER_MIXED_OPERATORS(signed char)
OXA_NUMBER_MIXED_OPERATORS(unsigned int)
OXA_NUMBER_MIXED_OPERATORS(unsigned short)
OXA_NUMBER_MIXED_OPERATORS(unsigned char)
OXA_NUMBER_MIXED_OPERATORS(double)

#undef OXA_NUMBER_MIXED_OPERATORS

#endif
