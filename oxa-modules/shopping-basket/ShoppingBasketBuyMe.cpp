// oxaBuyMe: one form input whose name carries the product (the buy field,
// ShoppingBasketBuyField.h) and whose value is the quantity.
#include "ShoppingBasketBuyField.h"
#include "ShoppingBasketModule.h"

#include "OXAModuleAPIGlue.h"
#include "OXATokenizedString.h"

// Makes and reads the form input that carries a product in its name. ProcessBuyMe gathers the
// tag's parameters, joins them, enciphers the text and writes one input element; SB_OpenBuyField
// goes the other way, opening the text, splitting it and checking its amounts. Both directions
// depend on the same key, the same delimiter and the order of SBBuyValue, so a change to one of
// these must reach both, and forms already served would no longer read as they were made.
const char kBuyMePrefix[] = "oxaBuyMe=";
const char kBuyMeDelimiter[] = "---";

namespace {

// The 18 values' parameters, in position order.
const OXAStringID kBuyMeParameters[kSBBuyValueCount] = {
    {"productID", kOXAIgnoreCase},
    {"name", kOXAIgnoreCase},
    {"description", kOXAIgnoreCase},
    {"price", kOXAIgnoreCase},
    {"shipping", kOXAIgnoreCase},
    {"quantityMultiplier", kOXAIgnoreCase},
    {"qualifierPostArgument1", kOXAIgnoreCase},
    {"qualifierPostArgument2", kOXAIgnoreCase},
    {"qualifierPostArgument3", kOXAIgnoreCase},
    {"qualifierPostArgument4", kOXAIgnoreCase},
    {"qualifierPostArgument5", kOXAIgnoreCase},
    {"taxRule", kOXAIgnoreCase},
    {"productDB", kOXAIgnoreCase},
    {"inventoryFieldName", kOXAIgnoreCase},
    {"productIDFieldName", kOXAIgnoreCase},
    {"weight", kOXAIgnoreCase},
    {"priceRule", kOXAIgnoreCase},
    {"shippingRule", kOXAIgnoreCase},
};
// These three shape only the input element. They stay out of the enciphered text, so opening a
// posted field does not bring them back.
const OXAStringID kBuyMeParameter_DefaultValue("defaultValue", kOXAIgnoreCase);
const OXAStringID kBuyMeParameter_Mode("mode", kOXAIgnoreCase);
const OXAStringID kBuyMeParameter_Size("size", kOXAIgnoreCase);

// The hidden and checkbox words also serve as the element's type; visible does not, it is written
// as type "text".
const char kBuyMeMode_Visible[] = "visible";
const char kBuyMeMode_Hidden[] = "hidden";
const char kBuyMeMode_Checkbox[] = "checkbox";

// Digits before the point that an amount may have: what the basket's
// numbers (precision 38, 4 to 8 fraction digits) hold.
constexpr OXAUInt32 kMaximumIntegerDigits = 30;

OXAString Attribute(const char* name_i, const OXAString& value_i)
{
    return OXAString(" ") + name_i + "=\"" + value_i + "\"";
}

} // namespace

// Counts digits in one pass over the text: "12.50" ends with digits at 4 and integerDigits at 2.
bool SB_IsBuyFieldAmount(const OXAString& text_i)
{
    OXAUInt32 digits = 0;
    OXAUInt32 integerDigits = 0;
    bool point = false;
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        const char c = text_i[i];
        // Only the first point matches here. A second one falls through to the last branch, so
        // "1.2.3" is refused.
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            ++digits;
            // The count stops growing once the point is seen, so fraction digits are not limited.
            // Leading zeros do count: the 31st digit before the point refuses the text whatever
            // the digits are.
            if (!point && ++integerDigits > kMaximumIntegerDigits)
                return false;
        } else {
            return false;
        }
    }
    // Empty text skips the loop and passes. A lone "." has no digit and is refused, while ".5" and
    // "5." pass.
    return text_i.IsEmpty() || digits > 0;
}

bool SB_ReadBuyFieldValues(const OXAString& plain_i, SBBuyField& field_o)
{
    const OXATokenizedString tokens(plain_i, kBuyMeDelimiter);
    // Fills the whole field before the amounts are looked at, so field_o holds the values even
    // when the result is false.
    for (OXAUInt32 i = 0; i < kSBBuyValueCount; ++i)
        field_o.values[i] = tokens[i];
    for (const SBBuyValue amount : {kSBBuyPrice, kSBBuyShipping, kSBBuyQuantityMultiplier, kSBBuyWeight})
        if (!SB_IsBuyFieldAmount(field_o.values[amount]))
            return false;
    return true;
}

SBBuyFieldOpening SB_OpenBuyField(OXAModuleInfo* info_i, const OXAString& checked_i, SBBuyField& field_o)
{
    OXAString plain;
    // field_o is written only in the opened case; after a refusal or a key failure it is as the
    // caller left it.
    switch (OXAModuleOpenChecked(info_i, kSBEncryptionKey, checked_i, plain)) {
    case kOXAModuleTextOpened:
        return SB_ReadBuyFieldValues(plain, field_o) ? kSBBuyFieldRead : kSBBuyFieldMalformed;
    case kOXAModuleTextNone:
        return kSBBuyFieldRefused;
    case kOXAModuleKeyUnusable:
        break;
    }
    return kSBBuyFieldNoKey;
}

OXAAPI_Status ProcessBuyMe(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString values[kSBBuyValueCount];
    // The product ID is the one required value. Leaving here writes nothing to the output.
    if (!OXAGlueGetRequiredTagParameter(info_i, kBuyMeParameters[kSBBuyProductID], 0, values[kSBBuyProductID]))
        return kOXAStatusMissingRequiredParameter;
    for (OXAUInt32 i = kSBBuyProductID + 1; i < kSBBuyValueCount; ++i)
        OXAGlueGetTagParameter(info_i, kBuyMeParameters[i], 0, values[i], OXAString());
    OXAString defaultValue;
    OXAString mode;
    OXAString size;
    OXAGlueGetTagParameter(info_i, kBuyMeParameter_DefaultValue, 0, defaultValue, OXAString());
    OXAGlueGetTagParameter(info_i, kBuyMeParameter_Mode, 0, mode, OXAString(kBuyMeMode_Visible));
    OXAGlueGetTagParameter(info_i, kBuyMeParameter_Size, 0, size, OXAString("3"));

    // The first value goes in without a delimiter, the other 17 each with one before it. Empty
    // values keep their place: "A1", an empty name and "Mug" begin as "A1------Mug", which splits
    // back into the same positions.
    OXAString plain = values[0];
    for (OXAUInt32 i = 1; i < kSBBuyValueCount; ++i)
        plain << kBuyMeDelimiter << values[i];
    OXAString checked;
    // Enciphering comes before the first write to output_io, so a failure leaves no half-written
    // element on the page.
    if (!OXAModuleEncipherChecked(info_i, kSBEncryptionKey, plain, checked)) {
        OXAGlueSetErrorInformation(info_i, "The shopping basket's key is not usable, so no buy button can be made.",
                                   "Set OXA_SB_ENCRYPTION_KEY to 1 to 16 printable ASCII characters, or leave it "
                                   "unset.");
        return kOXAStatusGeneralError;
    }

    // A mode that is neither hidden nor checkbox, misspelt ones included, gives a text input.
    const bool hidden = mode.CompareTo(kBuyMeMode_Hidden, kOXAIgnoreCase) == kOXAEqual;
    const bool checkbox = mode.CompareTo(kBuyMeMode_Checkbox, kOXAIgnoreCase) == kOXAEqual;
    output_io << "<input" << Attribute("name", OXAString(kBuyMePrefix) + checked)
              << Attribute("type", hidden ? kBuyMeMode_Hidden : checkbox ? kBuyMeMode_Checkbox : "text");
    // The shopper cannot type a quantity into these two, so a value must be written; without one a
    // checked box would post "on".
    if (hidden || checkbox) {
        output_io << Attribute("value", defaultValue.IsNotEmpty() ? defaultValue : OXAString("1"));
    } else {
        if (defaultValue.IsNotEmpty())
            output_io << Attribute("value", defaultValue);
        output_io << Attribute("size", size);
    }
    output_io << ">";
    return kOXAStatusSuccess;
}
