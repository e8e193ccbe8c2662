// <oxaCreditCard cardNumber="...">: whether a card number is plausible, by
// its length and its mod-10 check digit; nothing of card kinds or issuers.
#include "CommerceModule.h"

#include "OXAModuleAPIGlue.h"

namespace {

const OXAStringID kCardNumberParameter("cardNumber", kOXAIgnoreCase);
const char kYes[] = "Yes";
const char kNo[] = "No";
constexpr OXAUInt32 kShortestNumber = 13;
constexpr OXAUInt32 kLongestNumber = 16;

} // namespace

OXAString CreditCard_ValidateNumber(const OXAString& number_i)
{
    OXAString number(number_i);
    number.Trim(" \t\r\n", kOXAToEnd);
    const OXAUInt32 length = number.GetLength();
    if (length < kShortestNumber || length > kLongestNumber)
        return kNo;
    OXAUInt32 sum = 0;
    bool doubled = false;
    for (OXAUInt32 i = length; i-- > 0;) {
        // A byte from 0x80 up reads negative, so it is no digit either.
        int value = static_cast<signed char>(number[i]) - '0';
        if (value < 0 || value > 9)
            return kNo;
        if (doubled)
            value *= 2;
        sum += static_cast<OXAUInt32>(value / 10 + value % 10);
        doubled = !doubled;
    }
    // All zeros pass the check but are no number.
    return sum != 0 && sum % 10 == 0 ? kYes : kNo;
}

OXAAPI_Status ProcessCreditCard(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString number;
    if (!OXAGlueGetRequiredTagParameter(info_i, kCardNumberParameter, 0, number))
        return kOXAStatusMissingRequiredParameter;
    number.ReplaceAll(' ', OXAString());
    number.ReplaceAll('-', OXAString());
    output_io = CreditCard_ValidateNumber(number);
    return kOXAStatusSuccess;
}
