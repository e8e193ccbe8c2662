// The product-list actions a checkout page on any server calls over HTTP:
// "SBBuildConfirmOrderProductList" renders the token's basket lines through
// the posted item template and answers them with a totals line;
// "SBBuildSendOrderProductList" renders them for an order.
//
// Both answer text/plain: the rendered lines, "\r\n\r\n" and the totals
// line "subtotal,shipping,tax,total" (total includes tax). A shortfall
// answers the inventory error text instead: one line per short product,
// "oxaSBInventoryError" TAB product ID TAB ordered quantity TAB stock,
// joined by CR LF.
//
// Who may ask (ShoppingBasketSeal.h): the send-order list only a caller
// whose query carries the checkout's seal; the confirm list anyone for the
// region's own database, and only a sealed caller for a data source named by
// "odbcDataSource", "odbcUsername" or "odbcPassword". Anything else is
// refused with a line in the main log ('MNAu', nothing written).
//
// The send-order list with "order" (the checkout's way) changes nothing: it
// renders, checks the stock when "doInventory" is "yes" (any case), and ends
// its totals line with "," and the basket's digest (SB_BasketDigest); the
// order is then placed by the "SBPlaceOrder" action
// (ShoppingBasketPlaceOrder.h). Without "order" it renders, checks and
// lowers the stock and empties the basket in one step, as one journaled
// order of the region's order book: a basket another checkout holds (or one
// already checked out) answers as one without lines; only a complete list
// without a shortfall is an order.
//
// The handlers keep nothing between calls.
#ifndef SHOPPINGBASKETPRODUCTLIST_H
#define SHOPPINGBASKETPRODUCTLIST_H

#include "OXAModuleSkeleton.h"

extern const char kSBInventoryErrorIdentifier[]; // "oxaSBInventoryError"

OXAAPI_Status ProcessShoppingBasketAction_BuildConfirmOrderProductList(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status ProcessShoppingBasketAction_BuildSendOrderProductList(OXAModuleInfo* info_i, OXAString& output_io);

#endif
