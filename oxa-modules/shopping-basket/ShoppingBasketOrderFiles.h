// The order files of a checkout site, kept in step with the basket site.
//
// An order file is written before the basket site takes stock and empties
// the basket, and stays only if the order is placed. While it is placed the
// order has a pending record in the region's data folder "SBOrders" (never
// served): "<order>.pending", made exclusively (mode 0600, pushed to the
// disk), naming the order, the basket site and its data source, the token,
// the order file and the process that writes it. Then:
//
//   SB_PrepareOrderFile  reserves a name, writes the record, then the file;
//   SB_FinishOrderFile   the order placed: the record goes; not placed: the
//                        file and the record go;
//   SB_RecoverOrderFiles every record whose writer is gone (its process is
//                        not running, or the record is older than
//                        kSBClaimLifetime) is settled with the basket site
//                        (SBPlaceOrder, step "settle") and finished so (the
//                        temporary files its writer left go too); a
//                        basket site that does not answer is asked again by
//                        a checkout a minute later or more, and a record it
//                        never settles goes after kSBOrderRecordLifetime,
//                        its file left for the shop to check (logged).
//
// Names: the base name (SendOrder_OrderBaseName) below the page's folder,
// its folder made with mode 0700, then ".txt", or ".1.txt", ".2.txt" ...
// when taken. A name is taken when a file or a pending record holds it,
// looked at under the lock "SBOrders/Names.lock"; the file is then created
// exclusively (mode 0600) and written whole through a temporary file
// pushed to the disk.
//
// No state; one request's thread.
#ifndef SHOPPINGBASKETORDERFILES_H
#define SHOPPINGBASKETORDERFILES_H

#include "OXAModuleSkeleton.h"

// What a pending record names besides the file.
struct SBPendingOrder
{
    OXAString order, basketURL, odbcDataSource, odbcUsername, token;
};

// Writes the order's text (as a tag's body holds it: its exact bytes) to a
// new file of the base name under the page's folder, with the pending
// record first. False, with nothing left behind and a main-log line giving
// the folder and the system's reason, when either cannot be made or
// written.
bool SB_PrepareOrderFile(OXAModuleInfo* info_i, const SBPendingOrder& order_i, const OXAString& baseName_i,
                         const OXAString& text_i);

// Whether the order has a pending record (its file was written).
bool SB_HasPendingOrder(OXAModuleInfo* info_i, const OXAString& order_i);

// Ends the order's pending record: placed keeps the file.
void SB_FinishOrderFile(OXAModuleInfo* info_i, const OXAString& order_i, bool placed_i);

// What the basket site says became of an order: "placed", "abandoned",
// "placing", or empty when it did not answer.
using SBSettleOrder = OXAString (*)(OXAModuleInfo* info_i, const SBPendingOrder& order_i);

// Settles the region's pending records whose writer is gone.
void SB_RecoverOrderFiles(OXAModuleInfo* info_i, SBSettleOrder settle_i);

#endif
