// <oxaSendOrder handle="H" shoppingBasketURL="U" to="..." from="..."
// mailServer="...">body</oxaSendOrder>: the last step of the checkout.
// After the checkout prologue and the required-information check it asks
// the basket site for the order list of a new order (an identifier of 16
// random bytes; the basket site checks the stock when option 7067 says so
// and changes nothing), and writes markup for the later passes and other
// modules: a redirect to option 7068 on a shortfall; otherwise, in this
// order, the filing pass (with option 7071: the basket writes the order
// file itself, no file module needed), the order mail (oxaSendMail), and
// the placing pass, which has the basket site take the stock and empty the
// basket. So an order is filed and its mail queued before anything of the
// basket changes; a failure of any step leaves basket and stock as they
// were and makes the placing pass fail: the page is the error page saying
// that the order was not placed. Placed, the token cookie is cleared.
// (ShoppingBasketOrderFiles.h keeps the order file in step with the basket
// site, also when a process stops midway.)
//
// The order never leaves in clear when it is to be enciphered (option
// 7069): an empty passphrase fails the tag before the basket is touched,
// and the file and mail markup go out only from a second oxaSendOrder
// pass whose body oxaPGP must have turned into one armoured message; any
// other body files and sends nothing. Values written into attributes may
// not hold a double quote; customer data and basket lines stay inert text,
// and customer values have their line breaks folded into blanks.
#ifndef SHOPPINGBASKETSENDORDER_H
#define SHOPPINGBASKETSENDORDER_H

#include "ShoppingBasketCheckout.h"

#include <vector>

class OXATimestamp;

OXAAPI_Status ProcessSendOrder(OXAModuleInfo* info_i, OXAString& output_io);

// What the tag body chooses: the item template and the text around the
// rendered lines; an empty body asks for the default template and message.
struct SendOrderBody
{
    OXAString lead, itemTemplate, trail;
    bool defaultMessage = false;
};
SendOrderBody SendOrder_ReadBody(const OXAString& body_i);

OXAString SendOrder_GetDefaultTemplate();

// The default template's oxaInlineIf tags, made inert with the rest of the
// basket site's answer, run again: only a tag of exactly the template's
// form whose then-text repeats its lhs gets its own bytes back; the values
// inside stay inert.
void SendOrder_RestoreQualifierTags(OXAString& productList_io);

// True when the list is an inventory error text: "?oxaToken=" + token and
// productIDi, quantityi, inventoryi for line i (from 1) appended to
// query_io.
bool SendOrder_InventoryErrorCheck(const OXAString& productList_i, const OXAString& token_i, OXAString& query_io);

OXAString SendOrder_BuildSendMail_BuildDefaultMessage(OXAModuleInfo* info_i, const PostArgumentSetStruct& fields_i,
                                                      const OXAString& productList_i);
// The default message or the product list, inside the oxaPGP wrapper when
// encryption is on (the passphrase's trailing blanks and line ends cut).
OXAString SendOrder_BuildSendMail_BuildMessage(OXAModuleInfo* info_i, const OXAString& productList_i,
                                               const OXASBConfiguration& configuration_i,
                                               const PostArgumentSetStruct& fields_i, bool defaultMessage_i);

// "Orders/" + token, or "Orders/" + month-day-year (unpadded) + " " +
// HHMMSS + " " + the random part; the folder is option 7073 when set.
OXAString SendOrder_OrderBaseName(const OXASBConfiguration& configuration_i, const OXAString& token_i,
                                  const OXATimestamp& now_i, const OXAString& random_i);
// A folder option that stays under the page's folder: relative, no "." or
// ".." segment, nothing hidden or runnable, no double quote.
bool SendOrder_IsConfinedFolder(const OXAString& folder_i);

// What the first pass hands its later passes: the basket site, what placing
// the order sends, and whether the order is filed. As text: each value in
// hex, "." between.
struct SendOrderStep
{
    OXAString basketURL;
    SBPlaceArguments place;
    bool file = false;
};
OXAString SendOrder_StepText(const SendOrderStep& step_i);
// False for a text that is not one (or names no order).
bool SendOrder_ReadStep(const OXAString& text_i, SendOrderStep& step_o);

#endif
