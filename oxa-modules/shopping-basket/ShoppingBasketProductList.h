// The product-list actions a checkout page on any server calls over HTTP:
// "SBBuildConfirmOrderProductList" renders the token's basket lines through
// the posted item template and answers them with a totals line;
// "SBBuildSendOrderProductList" does the same, checks and lowers the stock
// of every ordered product when asked, and empties the basket once the
// order list is complete.
//
// Both answer text/plain: the rendered lines, "\r\n\r\n" and the totals
// line "subtotal,shipping,tax,total" (total includes tax). A shortfall
// answers the inventory error text instead: one line per short product,
// "oxaSBInventoryError" TAB product ID TAB ordered quantity TAB stock,
// joined by CR LF.
//
// The handlers keep nothing between calls. The stock check, the decrement
// and the emptying of the basket run under one lock per region (a file in
// the region's data folder), so two orders never both take the last unit.
// Before it takes stock the send-order action claims the basket in the
// database (a claim mark in its first line's UniqueID, written only while
// it holds what was read), so servers sharing the database send a basket
// once; a basket another checkout holds answers as one without lines.
#ifndef SHOPPINGBASKETPRODUCTLIST_H
#define SHOPPINGBASKETPRODUCTLIST_H

#include "OXAModuleSkeleton.h"

extern const char kSBInventoryErrorIdentifier[]; // "oxaSBInventoryError"

OXAAPI_Status ProcessShoppingBasketAction_BuildConfirmOrderProductList(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status ProcessShoppingBasketAction_BuildSendOrderProductList(OXAModuleInfo* info_i, OXAString& output_io);

// The stock check over the token's lines of the open basket table (found
// again here by the token): quantities of lines naming one product (same
// table, ID field, ID and stock field) are summed and compared unrounded
// with the stock; a line whose table is not in the database list, is one of
// the system's own ("__OXADB__..."), does not open, lacks the stock or ID
// field, or holds no record of the product is skipped, as is a stock field
// that is not an integer, unsigned integer, float or number. Without a
// shortfall every stock is lowered by its sum, never below zero (an integer
// stock drops the fraction left); with one, output_io becomes the error
// text and nothing changes. The caller holds the region's inventory lock.
// The status of a failed database step, else 0.
OXAAPI_Status SB_RunInventory(OXAModuleInfo* info_i, OXAUInt32 dataDatabaseID_i, const OXAString& token_i,
                              OXAString& output_io);

#endif
