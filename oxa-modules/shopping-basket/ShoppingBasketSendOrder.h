// <oxaSendOrder handle="H" shoppingBasketURL="U" to="..." from="..."
// mailServer="...">body</oxaSendOrder>: the last step of the checkout.
// After the checkout prologue and the required-information check it asks
// the basket site for the order list (which checks and lowers the stock
// when option 7067 says so, and empties the basket), and writes markup for
// other modules: a redirect to option 7068 on a shortfall, otherwise the
// order mail (oxaSendMail) and, with option 7071, a second oxaSendOrder
// pass around the message, whose processed body the basket writes to the
// order file itself (no file module needed). A zero result clears the
// token cookie.
//
// The order never leaves in clear when it is to be enciphered (option
// 7069): an empty passphrase fails the tag before the basket is touched,
// and the mail and file markup go out only from a second oxaSendOrder
// pass whose body oxaPGP must have turned into one armoured message; any
// other body sends and files nothing. Values written into attributes may not hold a
// double quote; customer data and basket lines stay inert text.
//
// Order files are private: the folder (option 7073, a relative path) is
// made with mode 0700 and each file is claimed by an exclusive create with
// mode 0600, so two orders never share one.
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

// "Orders/" + token or "Orders/" + month-day-year hourminutesecond.
OXAString SendOrder_OrderBaseName(const OXASBConfiguration& configuration_i, const OXAString& token_i,
                                  const OXATimestamp& now_i);
// A folder option that stays under the page's folder: relative, no "." or
// ".." segment, nothing hidden or runnable, no double quote.
bool SendOrder_IsConfinedFolder(const OXAString& folder_i);
// Claims base.txt, else base.1.txt, base.2.txt ... under the page's folder
// (folder 0700, file 0600, exclusive) and writes the text there as its
// exact bytes; false (with a line in the main log, and no file left) when
// no file could be claimed or written.
bool SendOrder_FileOrder(OXAModuleInfo* info_i, const OXAString& baseName_i, const OXAString& text_i);

#endif
