// What the three checkout tags (oxaCollectUserInfo, oxaConfirmOrder,
// oxaSendOrder) share: the prologue that reads their five parameters,
// fetches the basket's configuration from the basket site over HTTP,
// chooses the form-field names and finds the visitor's session token; and
// the client side of the product-list request.
//
// The checkout may run on another server than the basket: it reaches the
// basket only through the basket site's module actions, and seals the query
// of every request with the module key (ShoppingBasketSeal.h). Every request
// has a connect and a reply time-out, and only a 200 answer counts; anything
// else fails the tag with 'MIPV' and a line in the main log giving the
// action's address and the status or the system's reason: a 404 says that
// the "shoppingBasketURL" value is invalid, anything else (no connection, a
// time-out, another status, a product list without its totals line) that
// the basket site did not answer.
// A database password is never sent: a basket in a password-protected data
// source is reached through the credentials stored on the basket site.
//
// No state; every call builds its own objects.
#ifndef SHOPPINGBASKETCHECKOUT_H
#define SHOPPINGBASKETCHECKOUT_H

#include "OXAModuleSkeleton.h"
#include "OXASBConfiguration.h"
#include "ShoppingBasketSeal.h"

// The names of the form fields that carry payment, billing and shipping
// data, by the basket's post-argument set (option 7003).
struct PostArgumentSetStruct
{
    OXAString PaymentMethod, PaymentCCType, PaymentCCNumber, PaymentCCExpMonth, PaymentCCExpYear, PaymentCCName,
        PaymentPONumber, PaymentPOCompany;
    OXAString BillingName, BillingCompany, BillingAddress, BillingCity, BillingState, BillingProvince,
        BillingZipCode, BillingCountry, BillingPhone, BillingFax, BillingEmail;
    OXAString ShippingName, ShippingCompany, ShippingAddress, ShippingCity, ShippingState, ShippingProvince,
        ShippingZipCode, ShippingCountry, ShippingPhone, ShippingFax, ShippingEmail;
};

// The checkout tags differ in one detail of the prologue: the ending of the
// token cookie they set again.
enum SBCheckoutTag { kSBCheckoutCollectUserInfo, kSBCheckoutConfirmOrder, kSBCheckoutSendOrder };

struct SBCheckoutParameters
{
    OXAString handle, shoppingBasketURL, odbcDataSource, odbcUsername;
};

// An argument as a request sends it: its exact bytes, CR and LF dropped;
// an optional one is left out of the query when empty.
SBQueryArgument SB_Checkout_Argument(const char* name_i, const OXAString& value_i, bool optional_i = false);

// The configuration request's arguments: handle, odbcDataSource,
// odbcUsername and an empty odbcPassword.
SBQuery SB_Checkout_ConfigsQuery(const SBCheckoutParameters& parameters_i);
// The configuration request: the basket URL with "/" added unless present,
// the registered action name, "?" and the query (SB_QueryText), unsealed;
// no CR or LF.
OXAString SB_Checkout_ConfigsURL(const SBCheckoutParameters& parameters_i);

// Fills every field from the Authorize.Net set when option 7003 says so
// (letter case ignored), otherwise from the Access Point set.
void SB_Checkout_LoadPostArgumentSet(const OXASBConfiguration& configuration_i, PostArgumentSetStruct& fields_o);

// The session token by option 7001: "Cookie" the cookie "oxaToken";
// "Both" the path argument "oxaToken" (a cookie is set when the visitor has
// none; one that differs is kept), else the cookie; anything else the path
// argument alone. A text that is not a session token counts as none: 'MNtF'
// with its texts.
OXAAPI_Status SB_Checkout_VerifyToken(OXAModuleInfo* info_i, SBCheckoutTag tag_i,
                                      const OXASBConfiguration& configuration_i, OXAString& token_o);

// The prologue: parameters ('MMRP'), configuration ('MIPV'), field names,
// token ('MNtF'). Nothing is written on failure.
OXAAPI_Status SB_Checkout_RunPrologue(OXAModuleInfo* info_i, SBCheckoutTag tag_i, SBCheckoutParameters& parameters_o,
                                      OXASBConfiguration& configuration_o, PostArgumentSetStruct& fields_o,
                                      OXAString& token_o);

// What a product-list request sends besides the token and template.
struct SBProductListArguments
{
    OXAString odbcDataSource, odbcUsername, priceRule, shippingRule, taxRule, customerLocation;
    bool sendOrder = false;
    OXAString doInventory; // send order only
    // Send order only: the order the list is for. The basket site then
    // changes nothing, and the totals line ends in "," and the basket's
    // digest, which placing the order names.
    OXAString order;
};

// The product-list request's arguments: oxaToken, odbcDataSource,
// odbcUsername, an empty odbcPassword, for the send-order list doInventory,
// then priceRule, shippingRule, taxRule, customerLocation and, for the
// send-order list, the order when there is one.
SBQuery SB_Checkout_ProductListQuery(const OXAString& token_i, const SBProductListArguments& arguments_i);
// The product-list request: the confirm or send-order action and the query,
// unsealed; no CR or LF.
OXAString SB_Checkout_ProductListURL(const OXAString& basketURL_i, const OXAString& token_i,
                                     const SBProductListArguments& arguments_i);

// What placing an order (the "SBPlaceOrder" action) sends.
struct SBPlaceArguments
{
    OXAString token, odbcDataSource, odbcUsername, doInventory, order, basket;
    bool settle = false; // only ask what became of the order
};
// oxaToken, odbcDataSource, odbcUsername, an empty odbcPassword,
// doInventory, order, basket (the digest) and step ("place" or "settle").
SBQuery SB_Checkout_PlaceQuery(const SBPlaceArguments& arguments_i);

// A reply the checkout accepts: a 200 status line, and for a product list
// a body holding its totals line ("\r\n\r\n"), or for the send-order list
// one beginning "oxaSBInventoryError"; for placing an order a body that is
// not empty.
enum SBReplyKind { kSBReplyConfiguration, kSBReplyConfirmList, kSBReplySendList, kSBReplyPlaceOrder };
bool SB_Checkout_IsAcceptedReply(const OXAString& headers_i, const OXAString& body_i, SBReplyKind kind_i);

// Sends a sealed request to an action of the basket site (the item
// template, when given, as the POST argument "template") and accepts the
// reply by its kind: 0 with the body, or 'MIPV' with the texts set and the
// log line written (above).
OXAAPI_Status SB_Checkout_Ask(OXAModuleInfo* info_i, const OXAString& basketURL_i, const OXAStringID& action_i,
                              const char* sealedAction_i, const SBQuery& query_i, const OXAString* itemTemplate_i,
                              SBReplyKind kind_i, OXAString& body_o);

// Fetches a product list (the item template sent as the POST argument
// "template", for the confirmation stripped of CR, LF and TAB first): 0
// with the body, or 'MIPV'.
OXAAPI_Status SB_Checkout_GetProductList(OXAModuleInfo* info_i, const OXAString& basketURL_i,
                                         const OXAString& token_i, const SBProductListArguments& arguments_i,
                                         OXAString& itemTemplate_io, OXAString& body_o);

// Splits a product-list body at its last "\r\n\r\n": the lines before, the
// four totals after (missing ones empty), and a fifth value, the basket's
// digest, into digest_o when given. False, with the whole body as the
// lines, when there is no separator.
bool SB_Checkout_SplitProductList(const OXAString& body_i, OXAString& lines_o, OXAString (&totals_o)[4],
                                  OXAString* digest_o = nullptr);

// Where a required customer field counts as given: in the posted form only
// (the confirmation page), or also among the URL's path arguments (the
// send-order page).
enum SBRequiredInfoSource { kSBRequiredInfoPosted, kSBRequiredInfoPostedOrPath };

// The required-information check of the confirmation and send-order tags.
// Option 7012 "Automatic" or empty requires the payment fields of the
// posted payment method ("Credit Card" or "Purchase Order", any letter
// case) and seven billing fields; every tag also requires the fields whose
// options (7014-7021 payment, 7045-7055 billing, 7056-7066 shipping) are
// set. Fields are visited payment, billing, shipping; the first required
// one not given ends the check with 'MMRV' and its texts ("The billing
// name was not given a value."). Presence counts, not the value (the host
// drops empty values of a form). The caller skips it for "Manual".
OXAAPI_Status SB_Checkout_VerifyRequiredInfo(OXAModuleInfo* info_i, const OXASBConfiguration& configuration_i,
                                             const PostArgumentSetStruct& fields_i, SBRequiredInfoSource source_i);

#endif
