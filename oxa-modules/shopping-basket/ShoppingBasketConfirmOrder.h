// <oxaConfirmOrder handle="H" shoppingBasketURL="U">item template</oxaConfirmOrder>:
// the checkout's confirmation page. After the checkout prologue it checks
// the required customer fields (unless the gathering method is "Manual"),
// repeats every posted argument as a hidden input (displayHiddenInfo, yes
// by default) so the page's form carries them on to the send step, and
// writes the basket's lines fetched from the basket site through the item
// template; an empty body or "&oxaSBDefaultTemplate;" brings the default
// table's header and footer. Page variables: the four totals and three
// customer summary tables, which the default footer shows.
//
// Posted names and values leave only through GetHTMLAttributeSafeString,
// and the summary shows the card number masked to its last four digits.
#ifndef SHOPPINGBASKETCONFIRMORDER_H
#define SHOPPINGBASKETCONFIRMORDER_H

#include "ShoppingBasketCheckout.h"

OXAAPI_Status ProcessConfirmOrder(OXAModuleInfo* info_i, OXAString& output_io);

// Every posted argument, in posting order, as a hidden input.
OXAString ConfirmOrder_BuildDisplay_BuildHiddenInfo(OXAModuleInfo* info_i);
// The default item template; the table's header and footer are appended
// to the two strings.
OXAString ConfirmOrder_BuildDisplay_GetDefaultTemplate(OXAString& header_io, OXAString& footer_io);
// Sets "oxaSBPaymentInfo", "oxaSBBillingInfo" and "oxaSBShippingInfo"
// (empty sections included).
void ConfirmOrder_BuildDisplay_BuildCustomerInfo(OXAModuleInfo* info_i, const PostArgumentSetStruct& fields_i);
// Every character but the last four digits as "*".
OXAString SB_MaskCardNumber(const OXAString& number_i);

#endif
