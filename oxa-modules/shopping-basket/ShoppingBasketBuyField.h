// The buy field: a form input whose name is "oxaBuyMe=" followed by a
// product's 18 values joined by "---", enciphered under the module key, with
// the key's MAC appended (OXAModuleEncipherChecked: the cipher text with its
// CR LF line breaks, ".", 40 lowercase hex digits). Its value is the
// quantity. The basket trusts the values (price, rules) only because the
// check passes: a field made under another key or changed on the way opens
// as nothing.
#ifndef SHOPPINGBASKETBUYFIELD_H
#define SHOPPINGBASKETBUYFIELD_H

#include "OXAModuleSkeleton.h"

extern const char kBuyMePrefix[];    // "oxaBuyMe="
extern const char kBuyMeDelimiter[]; // "---"

// The values' positions.
enum SBBuyValue : OXAUInt32 {
    kSBBuyProductID,
    kSBBuyName,
    kSBBuyDescription,
    kSBBuyPrice,
    kSBBuyShipping,
    kSBBuyQuantityMultiplier,
    kSBBuyQualifierPostArgument1, // to 5
    kSBBuyTaxRule = kSBBuyQualifierPostArgument1 + 5,
    kSBBuyProductDB,
    kSBBuyInventoryFieldName,
    kSBBuyProductIDFieldName,
    kSBBuyWeight,
    kSBBuyPriceRule,
    kSBBuyShippingRule,
    kSBBuyValueCount
};

struct SBBuyField
{
    OXAString values[kSBBuyValueCount];
};

// A number of the field: empty, or digits with at most one ".", at least
// one digit, at most 30 before the point (no sign, no blank).
bool SB_IsBuyFieldAmount(const OXAString& text_i);

// The values of an opened field's text: split at every "---"; fewer than 18
// leave the rest empty, further ones are ignored. False when the price,
// shipping, weight or quantity multiplier is not an amount.
bool SB_ReadBuyFieldValues(const OXAString& plain_i, SBBuyField& field_o);

enum SBBuyFieldOpening {
    kSBBuyFieldRead,      // the values
    kSBBuyFieldRefused,   // the check failed: another key, cut or changed
    kSBBuyFieldMalformed, // opened, but its amounts are not numbers of at least 0
    kSBBuyFieldNoKey,     // the module key is unusable (logged)
};
// Opens what follows "oxaBuyMe=" in a posted name.
SBBuyFieldOpening SB_OpenBuyField(OXAModuleInfo* info_i, const OXAString& checked_i, SBBuyField& field_o);

#endif
