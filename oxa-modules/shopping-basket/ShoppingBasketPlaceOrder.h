// Placing an order on the basket site: the stock taken and the basket
// emptied as one journaled step of the region, and what a checkout site
// learns when it asks what became of its order.
//
// An order book (SBOrderBook) is one request's hold on the region's orders:
// it takes the region's inventory lock (the file "SB/Inventory.lock" of the
// region's data folder), opens the claim table "__OXADB__SB_Claims__" and
// the order table "__OXADB__SB_Orders__", and first finishes or rolls back
// every claim whose holder is gone. Placing then runs:
//
//  1. the basket is claimed: a claim record with the token (unique, so one
//     checkout of two makes it), the time, the holder (this machine's name,
//     the process and its start time) and a journal naming the order; the
//     order's record says "placing". A basket another live checkout holds
//     is busy;
//  2. the caller looks at the basket under the claim (its lines, their
//     digest, the rendered list) and may give it back unchanged;
//  3. with the inventory check, the stock of every product is checked
//     (quantities of one product summed); a shortfall gives the basket back
//     with the inventory error text. The journal then holds each product's
//     stock before and after ("taking"), and each stock is lowered in one
//     write that lands only on the value read (another server may write it
//     meanwhile: it is read and checked again);
//  4. the journal says "emptying" and the basket's lines are deleted;
//  5. the order's record says "placed" and the claim goes.
//
// A basket given back unchanged leaves its order "abandoned": a later step
// of that order is refused. A holder that dies leaves its claim: the next
// order book of the region puts back the stock it took (each product whose
// stock shows the journal's "after" value; one that shows neither value is
// left and logged) and abandons the order, or, once the journal says
// "emptying", deletes the rest of the basket and records the order placed.
// Only a holder on this machine can be known gone (no process runs with its
// identifier and start time); a claim of another machine, or one that names
// no holder, is taken over kSBClaimLifetime seconds after it was made.
// Order records go kSBOrderRecordLifetime seconds after they were made.
//
// The book belongs to one request on one thread; it changes the tables only
// through the calls below, under the lock it holds for its life.
#ifndef SHOPPINGBASKETPLACEORDER_H
#define SHOPPINGBASKETPLACEORDER_H

#include "OXAModuleDatabase.h"
#include "OXAModuleSkeleton.h"

#include <memory>
#include <vector>

struct SBStockChange;

constexpr OXAUInt32 kSBClaimLifetime = 600;
constexpr OXAUInt32 kSBOrderRecordLifetime = 30 * 24 * 3600;

// The order states a checkout site is told.
extern const char kSBOrderPlaced[];    // "placed"
extern const char kSBOrderPlacing[];   // "placing": a live checkout is at it
extern const char kSBOrderAbandoned[]; // "abandoned"

// This process as the holder of a claim names it: the machine's name, the
// process identifier and its start time, blank-separated.
OXAString SB_ThisHolder();
// Whether the holder of a claim made at made_i (seconds) is gone: on this
// machine, no process runs with its identifier and start time; another
// machine's holder, or none named, once the claim has outlived
// kSBClaimLifetime.
bool SB_IsHolderGone(const OXAString& holder_i, OXAUInt32 made_i, OXAUInt32 now_i);

// The digest of the token's basket: the 40 hex digits of the SHA-1 of each
// line's identifier and quantity, in identifier order, so that the checkout
// places the lines it listed; empty for a basket without lines. 0 or the
// status of a failed search.
OXAAPI_Status SB_BasketDigest(OXAModuleInfo* info_i, OXAUInt32 dataID_i, const OXAString& token_i,
                              OXAString& digest_o);

// The "SBPlaceOrder" action, for a caller whose query carries the checkout's
// seal (anything else is refused with a line in the main log): oxaToken,
// odbcDataSource, odbcUsername, odbcPassword, doInventory ("yes" in any
// case checks the stock), order (32 hex digits), basket (the digest of the
// basket the checkout listed) and step. "place" answers, as text/plain, the
// order's state: "placed" once it is placed (now or before), or
// "abandoned" CR LF and the reason it was given up now ("busy": another
// checkout holds the basket; "changed": the basket is not the one listed;
// or the inventory error text), "abandoned" alone when it was given up
// before, "placing" while another request places it. "settle" asks what
// became of the order: an order without a record is abandoned first, then
// its state is answered.
OXAAPI_Status ProcessShoppingBasketAction_PlaceOrder(OXAModuleInfo* info_i, OXAString& output_io);

// The stock check alone: shortfall_o becomes the inventory error text of
// the token's basket (one line per short product: the identifier, the
// quantities of its lines summed, the stock), or stays empty. Lines whose
// table is not in the database list, is one of the system's own, lacks the
// stock or ID field, or holds no record of the product are passed over, as
// is a stock field that is not an integer, unsigned integer, float or
// number. Nothing changes. 0 or the status of a failed search.
OXAAPI_Status SB_CheckStock(OXAModuleInfo* info_i, OXAUInt32 dataID_i, const OXAString& token_i,
                            OXAString& shortfall_o);

class SBOrderBook
{
public:
    // The lock, the tables and the recovery; see Status.
    SBOrderBook(OXAModuleInfo* info_i, const DatabaseServices& services_i, OXAUInt32 dataID_i);
    ~SBOrderBook();
    SBOrderBook(const SBOrderBook&) = delete;
    SBOrderBook& operator=(const SBOrderBook&) = delete;

    // 0 when the book holds the lock and its tables; otherwise the error
    // texts are set and nothing else may be called.
    OXAAPI_Status Status() const { return myStatus; }

    // The state of an order's record; empty when it has none.
    OXAAPI_Status OrderState(const OXAString& order_i, OXAString& state_o);
    // Records an order that has no record as abandoned: a later step of it
    // is refused. An existing record is left as it is.
    OXAAPI_Status AbandonOrder(const OXAString& order_i);

    // Step 1 for the token's basket and the order (empty: an order without
    // a record): held_o when this request holds the claim now. Not held:
    // another checkout holds it (or, with an order, that order already has
    // a record).
    OXAAPI_Status Claim(const OXAString& token_i, const OXAString& order_i, bool& held_o);
    // Steps 3 to 5 under the claim. A shortfall (shortfall_o: the inventory
    // error text) or a failure gives the basket back unchanged.
    OXAAPI_Status Place(bool doInventory_i, OXAString& shortfall_o);
    // Gives the claimed basket back unchanged; its order is abandoned.
    void Release();

private:
    struct Journal;
    OXAAPI_Status Recover();
    OXAAPI_Status Settle(const Journal& journal_i, OXAUInt32 claimID_i);
    OXAAPI_Status SetOrderState(const OXAString& order_i, const char* state_i, bool add_i);
    OXAAPI_Status EndClaim(OXAUInt32 claimID_i);
    OXAAPI_Status EmptyBasket(const OXAString& token_i);
    // The held claim.
    OXAAPI_Status FindHeldClaim();
    OXAAPI_Status WriteJournal();
    OXAAPI_Status EndHeldClaim();
    void LeaveToRecovery();
    OXAAPI_Status TakeStock(std::vector<SBStockChange>& changes_io, OXAString& shortfall_o);

    OXAModuleInfo* myInfo;
    OXAUInt32 myDataID;
    OXAString myHolder;
    std::unique_ptr<OXAModuleRegionLock> myLock;
    OpenedDatabase myClaims;
    OpenedDatabase myOrders;
    OXAAPI_Status myStatus = kOXAStatusSuccess;
    std::unique_ptr<Journal> myJournal; // the claim this request holds
};

#endif
