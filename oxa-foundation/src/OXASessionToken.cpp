/*
 * Turns 16 random bytes into a base-36 text token and checks whether a text uses that alphabet
 * alone.
 */
#include "OXASessionToken.h"

#include "OXARandomNumber.h"

#include <cstring>

namespace {

constexpr OXAUInt32 kTokenBytes = 16;
constexpr OXAUInt32 kRadix = 36;

} // namespace

OXAString OXAGenerateSessionToken()
{
    OXAUInt8 number[kTokenBytes];
    OXARandomNumber::GetRandomBytes(number, kTokenBytes);

    // Long division of the big-endian number by 36, one digit per round,
    // least significant first.
    char digits[kOXASessionTokenMaximumLength];
    OXAUInt32 count = 0;
    bool isZero = false;
    // Runs at least once, so a zero number still yields one digit. Leading zeros are not padded,
    // so token lengths vary.
    while (!isZero) {
        OXAUInt32 remainder = 0;
        isZero = true;
        for (OXAUInt8& byte : number) {
            // At most 35 * 256 + 255 = 9215, whose quotient 255 still fits the byte.
            const OXAUInt32 value = (remainder << 8) | byte;
            byte = static_cast<OXAUInt8>(value / kRadix);
            remainder = value % kRadix;
            if (byte != 0)
                isZero = false;
        }
        digits[count++] = kOXASessionTokenAlphabet[remainder];
    }
    OXAString token;
    while (count > 0)
        token += digits[--count];
    return token;
}

bool OXAIsSessionToken(const OXAString& text_i)
{
    if (text_i.IsEmpty())
        return false;
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        const char character = text_i[i];
        // strchr also finds the terminator, so a zero byte must be refused separately.
        if (character == '\0' || !std::strchr(kOXASessionTokenAlphabet, character))
            return false;
    }
    return true;
}
