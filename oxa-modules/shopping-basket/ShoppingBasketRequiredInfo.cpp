// The required-information check of the confirmation and send-order tags
// (ShoppingBasketCheckout.h), built once for both.
#include "ShoppingBasketCheckout.h"

#include "OXAModuleAPIGlue.h"

namespace {

// The one status for every missing field. Which field it was shows only in the error texts that
// Check sets before it fails.
constexpr OXAAPI_Status kSBStatusMissingRequiredValue = OXA_FCC("MMRV");

// One field the check may require: its name in the set, the option that
// requires it (0: none), whether the automatic check requires it, and the
// words of its message.
struct RequiredField
{
    // A pointer to the member that holds the argument's name, not its value. Check applies it to
    // the set it is given, so these tables can stay constant while the argument names differ from
    // set to set.
    OXAString PostArgumentSetStruct::*name;
    // The option counts as set when its text is not empty, whatever that text says.
    OXAUInt32 option;
    // When true, the automatic check requires the field even if its option is empty; an option can
    // add a requirement but not lift one.
    bool automatic;
    const char* words;
};

// Row order matters in these tables: Check stops at the first missing field, so the earliest row
// decides which message the visitor sees.
const RequiredField kCreditCardFields[] = {
    {&PostArgumentSetStruct::PaymentCCType, 7014, true, "credit card type"},
    {&PostArgumentSetStruct::PaymentCCNumber, 7015, true, "credit card number"},
    // The expiration is one row: either option requires month and year.
    {&PostArgumentSetStruct::PaymentCCExpMonth, 7016, true, "credit card expiration month"},
    {&PostArgumentSetStruct::PaymentCCExpYear, 7016, true, "credit card expiration year"},
    {&PostArgumentSetStruct::PaymentCCName, 7018, true, "credit card name"},
};
const RequiredField kPurchaseOrderFields[] = {
    {&PostArgumentSetStruct::PaymentPONumber, 7020, true, "purchase order number"},
    {&PostArgumentSetStruct::PaymentPOCompany, 7021, true, "purchase order company"},
};
// Checked for every payment method. The automatic check asks for no shipping field; those rows
// count only through their options.
const RequiredField kAddressFields[] = {
    {&PostArgumentSetStruct::BillingName, 7045, true, "billing name"},
    {&PostArgumentSetStruct::BillingCompany, 7046, false, "billing company"},
    {&PostArgumentSetStruct::BillingAddress, 7047, true, "billing address"},
    {&PostArgumentSetStruct::BillingCity, 7048, true, "billing city"},
    {&PostArgumentSetStruct::BillingState, 7049, true, "billing state"},
    {&PostArgumentSetStruct::BillingProvince, 7050, false, "billing province"},
    {&PostArgumentSetStruct::BillingZipCode, 7051, true, "billing zip code"},
    {&PostArgumentSetStruct::BillingCountry, 7052, true, "billing country"},
    {&PostArgumentSetStruct::BillingPhone, 7053, true, "billing phone"},
    {&PostArgumentSetStruct::BillingFax, 7054, false, "billing fax"},
    {&PostArgumentSetStruct::BillingEmail, 7055, false, "billing email"},
    {&PostArgumentSetStruct::ShippingName, 7056, false, "shipping name"},
    {&PostArgumentSetStruct::ShippingCompany, 7057, false, "shipping company"},
    {&PostArgumentSetStruct::ShippingAddress, 7058, false, "shipping address"},
    {&PostArgumentSetStruct::ShippingCity, 7059, false, "shipping city"},
    {&PostArgumentSetStruct::ShippingState, 7060, false, "shipping state"},
    {&PostArgumentSetStruct::ShippingProvince, 7061, false, "shipping province"},
    {&PostArgumentSetStruct::ShippingZipCode, 7062, false, "shipping zip code"},
    {&PostArgumentSetStruct::ShippingCountry, 7063, false, "shipping country"},
    {&PostArgumentSetStruct::ShippingPhone, 7064, false, "shipping phone"},
    {&PostArgumentSetStruct::ShippingFax, 7065, false, "shipping fax"},
    {&PostArgumentSetStruct::ShippingEmail, 7066, false, "shipping email"},
};

// Only the lookups' success matters; the value read is dropped. The path is tried only if the post
// has no such argument and the source allows it.
bool IsGiven(OXAModuleInfo* info_i, const OXAString& name_i, SBRequiredInfoSource source_i)
{
    OXAString value;
    return OXAGlueGetPostArgument(info_i, name_i, 0, value, OXAString()) ||
           (source_i == kSBRequiredInfoPostedOrPath && OXAGlueGetPathArgument(info_i, name_i, 0, value, OXAString()));
}

// N is deduced from the table passed in, so tables of different lengths share this loop without a
// separate count.
template <std::size_t N>
bool Check(OXAModuleInfo* info_i, const OXASBConfiguration& configuration_i, const PostArgumentSetStruct& fields_i,
           SBRequiredInfoSource source_i, bool automatic_i, const RequiredField (&required_i)[N])
{
    for (const RequiredField& field : required_i) {
        // With the automatic check off, 7016 empty and 7017 set, the last test still requires both
        // expiration rows, as both carry 7016.
        const bool required = (automatic_i && field.automatic) ||
                              configuration_i.Get(field.option).IsNotEmpty() ||
                              (field.option == 7016 && configuration_i.Get(7017).IsNotEmpty());
        if (!required || IsGiven(info_i, fields_i.*field.name, source_i))
            continue;
        // For the billing city row the first text reads "The billing city was not given a value."
        OXAGlueSetErrorInformation(info_i, OXAString("The ") + field.words + " was not given a value.",
                                   OXAString("Please click the \"Back\" button on your browser and provide a value "
                                             "for the ") +
                                       field.words + ".");
        return false;
    }
    return true;
}

} // namespace

// Runs the payment table that fits the posted method, then the address table. On failure the error
// texts name the first missing field.
OXAAPI_Status SB_Checkout_VerifyRequiredInfo(OXAModuleInfo* info_i, const OXASBConfiguration& configuration_i,
                                             const PostArgumentSetStruct& fields_i, SBRequiredInfoSource source_i)
{
    const OXAString& method = configuration_i.Get(kSBConfig_CustomerInfoMethod);
    // No configured method means automatic.
    const bool automatic = method.IsEmpty() || method.CompareTo("Automatic", kOXAIgnoreCase) == kOXAEqual;
    OXAString payment;
    OXAGlueGetPostArgument(info_i, fields_i.PaymentMethod, 0, payment, OXAString());
    // Each payment line reads "another method, or its fields are given", so a method that is
    // neither of the two goes straight to the addresses. A "credit card" order without a number
    // fails in the first Check, and && skips the rest, which keeps that message from being
    // overwritten.
    const bool given =
        (payment.CompareTo("Credit Card", kOXAIgnoreCase) != kOXAEqual ||
         Check(info_i, configuration_i, fields_i, source_i, automatic, kCreditCardFields)) &&
        (payment.CompareTo("Purchase Order", kOXAIgnoreCase) != kOXAEqual ||
         Check(info_i, configuration_i, fields_i, source_i, automatic, kPurchaseOrderFields)) &&
        Check(info_i, configuration_i, fields_i, source_i, automatic, kAddressFields);
    return given ? kOXAStatusSuccess : kSBStatusMissingRequiredValue;
}
