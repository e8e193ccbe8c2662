/*
 * Keeps an IPv4 address both as a 32-bit number, first part in the highest byte, and as dotted
 * text. Text is parsed to a number and handed to the numeric Set, which writes both members so
 * that they agree. Refused text returns false and leaves the earlier address in place.
 */
#include "OXAIPAddress.h"

#include "OXAStringUtility.h"
#include "OXATokenizedString.h"

OXAIPAddress::OXAIPAddress(OXAUInt32 number_i)
{
    Set(number_i);
}

OXAIPAddress::OXAIPAddress(const OXAString& text_i)
{
    Set(text_i);
}

OXAIPAddress::OXAIPAddress(const OXAIPAddress& other_i)
    : OXAObject(other_i), myNumber(other_i.myNumber), myText(other_i.myText)
{
}

OXAIPAddress& OXAIPAddress::operator=(const OXAIPAddress& other_i)
{
    myNumber = other_i.myNumber;
    myText = other_i.myText;
    return *this;
}

OXAIPAddress::~OXAIPAddress() = default;

bool OXAIPAddress::Set(OXAUInt32 number_i)
{
    myNumber = number_i;
    myText.Empty();
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24)
            myText.Append('.');
        myText.Append(OXAStringUtility::GetStringRepresentation(static_cast<OXAUInt32>((number_i >> shift) & 0xFF)));
    }
    return true;
}

bool OXAIPAddress::Set(const OXAString& text_i)
{
    const OXATokenizedString parts(text_i, ".");
    if (parts.GetTokenCount() != 4)
        return false;
    OXAUInt32 number = 0;
    for (OXAUInt32 i = 0; i < 4; ++i) {
        const double value = OXAStringUtility::GetNumericalRepresentation(parts[i]);
        // Anything that does not truncate to 0..255 (negative, too large, NaN)
        // is refused before the conversion, which would be undefined for it.
        if (!(value > -1.0 && value < 256.0))
            return false;
        number = (number << 8) + static_cast<OXAUInt32>(static_cast<OXASInt32>(value));
    }
    return Set(number);
}
