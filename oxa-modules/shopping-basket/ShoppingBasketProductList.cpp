// The product-list actions and the stock check (ShoppingBasketProductList.h).
#include "ShoppingBasketProductList.h"

#include "OXAHTTPResponse.h"
#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleDatabase.h"
#include "OXAModuleSearchValues.h"
#include "OXANumber.h"
#include "OXASessionToken.h"
#include "OXAStringUtility.h"
#include "ShoppingBasketDatabases.h"
#include "ShoppingBasketDisplay.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

const char kSBInventoryErrorIdentifier[] = "oxaSBInventoryError";

namespace {

const char kSBPathArgument_Token[] = "oxaToken";
const char kSBPathArgument_ODBCDataSource[] = "odbcDataSource";
const char kSBPathArgument_ODBCUsername[] = "odbcUsername";
const char kSBPathArgument_ODBCPassword[] = "odbcPassword";
const char kSBPathArgument_PriceRule[] = "priceRule";
const char kSBPathArgument_ShippingRule[] = "shippingRule";
const char kSBPathArgument_TaxRule[] = "taxRule";
const char kSBPathArgument_CustomerLocation[] = "customerLocation";
const char kSBPathArgument_Template[] = "template";
const char kSBPathArgument_DoInventory[] = "doInventory";

const char kSystemTablePrefix[] = "__OXADB__";

constexpr OXAAPI_Status kSBStatusMissingRequiredValue = OXA_FCC("MMRV");

constexpr unsigned int kKindInteger = 0x20000;
constexpr unsigned int kKindUInteger = 0x30000;
constexpr unsigned int kKindFloat = 0x40000;
constexpr unsigned int kKindNumber = 0x50000;

OXAString PathArgument(OXAModuleInfo* info_i, const char* name_i, const char* default_i = "")
{
    OXAString value;
    OXAGlueGetPathArgument(info_i, name_i, 0, value, OXAString(default_i));
    return value;
}

// What both actions read before they touch a table.
struct ListRequest
{
    OXAString token, source, user, password, priceRule, shippingRule, taxRule, location, itemTemplate;
};

OXAAPI_Status ReadRequest(OXAModuleInfo* info_i, ListRequest& request_o)
{
    // A token the token maker could not have made names no basket.
    if (!OXAGlueGetPathArgument(info_i, kSBPathArgument_Token, 0, request_o.token, OXAString()) ||
        !OXAIsSessionToken(request_o.token)) {
        OXAGlueSetErrorInformation(info_i, "The token could not be found.",
                                   "Please verify that all shopping basket page are tokenized.");
        return kOXAStatusNotFound;
    }
    request_o.source = PathArgument(info_i, kSBPathArgument_ODBCDataSource);
    request_o.user = PathArgument(info_i, kSBPathArgument_ODBCUsername);
    request_o.password = PathArgument(info_i, kSBPathArgument_ODBCPassword);
    request_o.priceRule = PathArgument(info_i, kSBPathArgument_PriceRule);
    request_o.shippingRule = PathArgument(info_i, kSBPathArgument_ShippingRule);
    request_o.taxRule = PathArgument(info_i, kSBPathArgument_TaxRule);
    request_o.location = PathArgument(info_i, kSBPathArgument_CustomerLocation, "NONE");
    if (!OXAGlueGetPostArgument(info_i, kSBPathArgument_Template, 0, request_o.itemTemplate, OXAString())) {
        OXAGlueSetErrorInformation(info_i, "The required template value is missing.",
                                   "Please verify that a template value was provided.");
        return kSBStatusMissingRequiredValue;
    }
    // The checkout page's own template: its placeholders must form. What it
    // renders goes back as plain text, never through the engine here.
    OXAInertText::Unmark(request_o.itemTemplate);
    return kOXAStatusSuccess;
}

void WithHeaderBlock(const OXAString& body_i, OXAString& output_io)
{
    OXAHTTPResponse response;
    response.SetContentType("text/plain");
    output_io << response.GetResponse(body_i.GetLength()) << body_i;
}

// One product as the basket's lines name it, with the sum of their
// quantities.
struct OrderedProduct
{
    OXAString table, inventoryField, idField, productID;
    OXANumber quantity{38, 4, "0"};

    bool Names(const OXAString& table_i, const OXAString& inventoryField_i, const OXAString& idField_i,
               const OXAString& productID_i) const
    {
        return table.CompareTo(table_i, kOXAIgnoreCase) == kOXAEqual &&
               inventoryField.CompareTo(inventoryField_i, kOXAIgnoreCase) == kOXAEqual &&
               idField.CompareTo(idField_i, kOXAIgnoreCase) == kOXAEqual && productID == productID_i;
    }
};

OXAAPI_Status CollectProducts(OXAModuleInfo* info_i, OXAUInt32 dataID_i, const OXAString& token_i,
                              std::vector<OrderedProduct>& products_o)
{
    OXAGlueDBClearSearchResults(info_i, dataID_i);
    if (const OXAAPI_Status status =
            OXAGlueDBExecuteSearch(info_i, dataID_i, OXAModuleSearchCondition(kSBDatabaseField_Token, token_i)))
        return status;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, dataID_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, dataID_i)) {
        const auto text = [&](const char* field_i) { return OXAGlueDBGetTextFieldValue(info_i, dataID_i, field_i); };
        if (text(kSBDatabaseField_Token) != token_i)
            continue;
        const OXAString table = text(kSBDatabaseField_ProductDB);
        const OXAString inventoryField = text(kSBDatabaseField_InventoryFieldName);
        const OXAString idField = text(kSBDatabaseField_ProductIDFieldName);
        const OXAString productID = text(kSBDatabaseField_ProductID);
        // No stock to check.
        if (table.IsEmpty() || inventoryField.IsEmpty() || idField.IsEmpty())
            continue;
        const OXANumber quantity = OXAGlueDBGetNumberFieldValue(info_i, dataID_i, kSBDatabaseField_Quantity);
        OrderedProduct* product = nullptr;
        for (OrderedProduct& known : products_o)
            if (known.Names(table, inventoryField, idField, productID))
                product = &known;
        if (!product) {
            products_o.push_back({table, inventoryField, idField, productID});
            product = &products_o.back();
        }
        if (quantity.IsNotNull())
            product->quantity += quantity;
    }
    return kOXAStatusSuccess;
}

// The user tables of the database list: opening a table that is not there
// would make it, and the system's own tables are no product tables.
bool IsProductTable(const std::vector<OXAString>& tables_i, const OXAString& name_i)
{
    if (name_i.BeginsWith(kSystemTablePrefix, kOXAIgnoreCase))
        return false;
    for (const OXAString& table : tables_i)
        if (table.CompareTo(name_i, kOXAIgnoreCase) == kOXAEqual)
            return true;
    return false;
}

double ToDouble(const OXANumber& number_i)
{
    return OXAStringUtility::GetNumericalRepresentation(number_i.GetStringRepresentation());
}

// A product's stock record, found and current in its open table.
struct StockRecord
{
    bool found = false;
    unsigned int kind = 0;
    OXANumber stock;
    double floatStock = 0;
};

OXAAPI_Status FindStock(OXAModuleInfo* info_i, OpenedDatabase& table_io, const OrderedProduct& product_i,
                        StockRecord& record_o)
{
    record_o = StockRecord();
    if (table_io.Open(product_i.table, kOXAModuleTableUseMode) != kOXAStatusSuccess)
        return kOXAStatusSuccess;
    const OXAUInt32 id = table_io.ID();
    // A stock is written only while it still holds what was read.
    OXAGlueDBSetLocking(info_i, id, kOXADBLockingValues);
    unsigned int descriptor = 0;
    unsigned int idDescriptor = 0;
    if (OXAGlueDBGetFieldInfo(info_i, id, product_i.inventoryField, descriptor) != kOXAStatusSuccess ||
        OXAGlueDBGetFieldInfo(info_i, id, product_i.idField, idDescriptor) != kOXAStatusSuccess)
        return kOXAStatusSuccess;
    const unsigned int kind = RealType(descriptor);
    if (kind != kKindInteger && kind != kKindUInteger && kind != kKindFloat && kind != kKindNumber)
        return kOXAStatusSuccess;
    bool found = false;
    if (const OXAAPI_Status status =
            OXAModuleFindExactly(info_i, id, product_i.idField, product_i.productID, kOXAModuleMatchBytes, found))
        return status;
    if (!found)
        return kOXAStatusSuccess;
    record_o.found = true;
    record_o.kind = kind;
    switch (kind) {
    case kKindInteger:
        record_o.stock = OXANumber(OXAGlueDBGetIntegerFieldValue(info_i, id, product_i.inventoryField));
        break;
    case kKindUInteger:
        record_o.stock = OXANumber(OXAGlueDBGetUIntegerFieldValue(info_i, id, product_i.inventoryField));
        break;
    case kKindFloat:
        record_o.floatStock = OXAGlueDBGetFloatFieldValue(info_i, id, product_i.inventoryField);
        record_o.stock = OXANumber(record_o.floatStock);
        break;
    default:
        record_o.stock = OXAGlueDBGetNumberFieldValue(info_i, id, product_i.inventoryField);
        break;
    }
    return kOXAStatusSuccess;
}

bool IsShort(const StockRecord& record_i, const OXANumber& quantity_i)
{
    if (record_i.kind == kKindFloat)
        return ToDouble(quantity_i) > record_i.floatStock;
    return record_i.stock.IsNull() || quantity_i > record_i.stock;
}

// What an order took from a product's stock, to give back exactly.
struct TakenStock
{
    const OrderedProduct* product = nullptr;
    OXANumber number;
    double floating = 0;
};

// Writes a product's stock; 'MNtF' when it no longer holds what was read.
OXAAPI_Status WriteStock(OXAModuleInfo* info_i, OXAUInt32 id_i, const OrderedProduct& product_i,
                         const StockRecord& record_i, const OXANumber& stock_i, double floatStock_i)
{
    OXAAPI_Status status = kOXAStatusSuccess;
    if (record_i.kind == kKindFloat)
        status = OXAGlueDBSetFloatFieldValue(info_i, id_i, product_i.inventoryField, floatStock_i);
    else if (record_i.kind == kKindInteger)
        status = OXAGlueDBSetIntegerFieldValue(info_i, id_i, product_i.inventoryField, static_cast<int>(stock_i));
    else if (record_i.kind == kKindUInteger)
        status = OXAGlueDBSetUIntegerFieldValue(info_i, id_i, product_i.inventoryField,
                                                static_cast<unsigned int>(stock_i));
    else
        status = OXAGlueDBSetNumberFieldValue(info_i, id_i, product_i.inventoryField, stock_i);
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, id_i);
    return status;
}

OXAAPI_Status LowerStock(OXAModuleInfo* info_i, OXAUInt32 id_i, const OrderedProduct& product_i,
                         const StockRecord& record_i, TakenStock& taken_o)
{
    if (record_i.kind == kKindFloat) {
        double left = record_i.floatStock - ToDouble(product_i.quantity);
        if (left < 0)
            left = 0.0;
        taken_o.floating = record_i.floatStock - left;
        return WriteStock(info_i, id_i, product_i, record_i, OXANumber(), left);
    }
    OXANumber left = record_i.stock;
    left -= product_i.quantity;
    if (left.IsNegative())
        left = OXANumber(0);
    // An integer stock keeps whole units: a part of one taken is the unit.
    if (record_i.kind == kKindInteger)
        left = OXANumber(static_cast<int>(left));
    else if (record_i.kind == kKindUInteger)
        left = OXANumber(static_cast<unsigned int>(left));
    taken_o.number = record_i.stock;
    taken_o.number -= left;
    return WriteStock(info_i, id_i, product_i, record_i, left, 0.0);
}

// Another server may change a stock between the read and the write: the
// write is then refused and the stock read and checked again.
constexpr OXAUInt32 kMostWriteTries = 200;

// Puts back what an order took before one of its products ran short.
void GiveBack(OXAModuleInfo* info_i, const std::vector<TakenStock>& taken_i)
{
    for (const TakenStock& taken : taken_i) {
        OpenedDatabase table(info_i);
        OXAAPI_Status status = kOXAStatusNotFound;
        for (OXAUInt32 attempt = 0; attempt < kMostWriteTries && status == kOXAStatusNotFound; ++attempt) {
            StockRecord record;
            status = FindStock(info_i, table, *taken.product, record);
            if (status || !record.found)
                break;
            OXANumber stock = record.stock;
            stock += taken.number;
            status = WriteStock(info_i, table.ID(), *taken.product, record, stock,
                                record.floatStock + taken.floating);
        }
        if (status)
            OXAGlueAddErrorToServerLog(info_i, "The shopping basket could not put back the stock an order took of "
                                               "the product " + taken.product->productID + ".");
    }
}

// A checkout claims its basket in the database before it takes stock, so
// that servers sharing the database check one basket out once: a record of
// the claim table holding the basket's token in a unique field. The checkout
// whose insert loses on the token finds the basket held. A claim goes when
// its checkout ends; one older than the lifetime belongs to a checkout that
// died, and is taken over. The basket's lines are never touched for it.
constexpr OXAUInt32 kClaimLifetime = 600;

struct BasketClaim
{
    bool held = false;
    OXAUInt32 made = 0; // the held claim's "Made"
};

// The token's claim record becomes current, read under value locking so
// that a take-over lands only while the claim is as read.
OXAAPI_Status FindClaim(OXAModuleInfo* info_i, OXAUInt32 claimsID_i, const OXAString& token_i, bool& found_o)
{
    OXAGlueDBSetLocking(info_i, claimsID_i, kOXADBLockingValues);
    return OXAModuleFindExactly(info_i, claimsID_i, kSBClaimDatabaseField_Token, token_i, kOXAModuleMatchBytes,
                                found_o);
}

// Ends a claim this request holds; false when it could not be removed.
bool EndClaim(OXAModuleInfo* info_i, OXAUInt32 claimsID_i, const OXAString& token_i, const BasketClaim& claim_i)
{
    bool found = false;
    if (FindClaim(info_i, claimsID_i, token_i, found) != kOXAStatusSuccess)
        return false;
    // Taken over meanwhile: the claim is another checkout's now.
    if (!found || OXAGlueDBGetUIntegerFieldValue(info_i, claimsID_i, kSBClaimDatabaseField_Made) != claim_i.made)
        return true;
    return OXAGlueDBDeleteRecord(info_i, claimsID_i,
                                 OXAGlueDBGetIntegerFieldValue(info_i, claimsID_i, kSBDatabaseField_OXAID)) ==
           kOXAStatusSuccess;
}

// Gives a claimed basket back unchanged, for the visitor to order again.
void ReleaseBasket(OXAModuleInfo* info_i, OXAUInt32 claimsID_i, const OXAString& token_i, const BasketClaim& claim_i)
{
    if (!EndClaim(info_i, claimsID_i, token_i, claim_i))
        OXAGlueAddErrorToServerLog(info_i, "The shopping basket could not give back a basket whose checkout did "
                                           "not finish; it can be ordered again in " +
                                               OXAStringUtility::GetStringRepresentation(kClaimLifetime / 60) +
                                               " minutes.");
}

// Claims the token's basket: claim_o.held when this request may check it
// out; not held when another checkout holds it or it has no line.
OXAAPI_Status ClaimBasket(OXAModuleInfo* info_i, OXAUInt32 claimsID_i, OXAUInt32 dataID_i, const OXAString& token_i,
                          OXAUInt32 now_i, BasketClaim& claim_o)
{
    claim_o = BasketClaim();
    OXAAPI_Status status = kOXAStatusNotFound;
    // A claim that ends between the lost insert and the look is tried again.
    for (int attempt = 0; attempt < 2 && status == kOXAStatusNotFound; ++attempt) {
        status = OXAGlueDBCreateRecord(info_i, claimsID_i);
        if (!status)
            status = OXAGlueDBSetTextFieldValue(info_i, claimsID_i, kSBClaimDatabaseField_Token, token_i);
        if (!status)
            status = OXAGlueDBSetUIntegerFieldValue(info_i, claimsID_i, kSBClaimDatabaseField_Made, now_i);
        if (!status)
            status = OXAGlueDBAddRecord(info_i, claimsID_i, kOXADBAddMayLoseOnUnique);
        if (status != kOXAStatusValueNotUnique)
            break;
        bool found = false;
        if ((status = FindClaim(info_i, claimsID_i, token_i, found)))
            return status;
        if (!found) {
            status = kOXAStatusNotFound;
            continue;
        }
        const OXAUInt32 made = OXAGlueDBGetUIntegerFieldValue(info_i, claimsID_i, kSBClaimDatabaseField_Made);
        if (static_cast<double>(now_i) < static_cast<double>(made) + kClaimLifetime)
            return kOXAStatusSuccess;
        status = OXAGlueDBSetUIntegerFieldValue(info_i, claimsID_i, kSBClaimDatabaseField_Made, now_i);
        if (!status)
            status = OXAGlueDBUpdateRecord(info_i, claimsID_i);
        // Changed or deleted since it was read: another checkout came first.
        if (status == kOXAStatusNotFound)
            return kOXAStatusSuccess;
    }
    // Still ending after the second look: another checkout is at it.
    if (status == kOXAStatusNotFound)
        return kOXAStatusSuccess;
    if (status)
        return status;
    claim_o.made = now_i;
    // Looked at under the claim: the checkout that held it before may have
    // emptied the basket.
    bool any = false;
    status = OXAModuleFindExactly(info_i, dataID_i, kSBDatabaseField_Token, token_i, kOXAModuleMatchBytes, any);
    claim_o.held = !status && any;
    if (!claim_o.held)
        ReleaseBasket(info_i, claimsID_i, token_i, claim_o);
    return status;
}

// Empties a claimed basket; the claim goes after its lines, so that a
// checkout that takes it next finds the basket empty.
OXAAPI_Status EmptyBasket(OXAModuleInfo* info_i, OXAUInt32 claimsID_i, OXAUInt32 dataID_i, const OXAString& token_i,
                          const BasketClaim& claim_i)
{
    std::vector<OXAUInt32> lines;
    OXAAPI_Status status = OXAModuleFindAllExactly(info_i, dataID_i, kSBDatabaseField_Token, token_i,
                                                   kOXAModuleMatchBytes, lines);
    for (const OXAUInt32 line : lines)
        if (status == kOXAStatusSuccess)
            status = OXAGlueDBDeleteRecord(info_i, dataID_i, line);
    if (status == kOXAStatusSuccess && !EndClaim(info_i, claimsID_i, token_i, claim_i))
        OXAGlueAddErrorToServerLog(info_i, "The shopping basket could not end the claim of a basket it checked "
                                           "out; the basket can be ordered again in " +
                                               OXAStringUtility::GetStringRepresentation(kClaimLifetime / 60) +
                                               " minutes.");
    return status;
}

OXAAPI_Status BuildList(OXAModuleInfo* info_i, OXAString& output_io, bool sendOrder_i)
{
    ListRequest request;
    if (const OXAAPI_Status status = ReadRequest(info_i, request))
        return status;
    const bool doInventory =
        sendOrder_i && PathArgument(info_i, kSBPathArgument_DoInventory).CompareTo("yes", kOXAIgnoreCase) == kOXAEqual;

    const DatabaseServices services(info_i, request.source, request.user, request.password);
    if (services.Status() != kOXAStatusSuccess)
        return OXAModuleReportDatabaseFailure(info_i, kOXAModuleDatabaseNotInitialized);
    OpenedDatabase data(info_i);
    if (const OXAAPI_Status status = OXAModuleOpenTable(info_i, services, data, kSBDatabase_Name, kSBDataLayout))
        return status;

    // An order is rendered, checked, taken from the stock and removed from
    // the basket as one step of the region. The claim table is opened under
    // the lock too: building its unique field remakes the table on SQLite,
    // and another process's open in between would make a second one.
    std::unique_ptr<OXAModuleRegionLock> lock;
    OpenedDatabase claims(info_i);
    if (sendOrder_i) {
        lock = std::make_unique<OXAModuleRegionLock>(info_i, "SB", "Inventory.lock");
        if (!lock->IsHeld())
            return OXAModuleReportDatabaseFailure(info_i, kOXAModuleDatabaseNotOpened);
        if (const OXAAPI_Status status =
                OXAModuleOpenTable(info_i, services, claims, kSBClaimDatabase_Name, kSBClaimLayout))
            return status;
    }

    // A basket another checkout holds (or one already checked out) answers
    // as a basket without lines.
    BasketClaim claim;
    if (sendOrder_i)
        if (const OXAAPI_Status status = ClaimBasket(info_i, claims.ID(), data.ID(), request.token,
                                                     static_cast<OXAUInt32>(std::time(nullptr)), claim))
            return status;
    OXAString body;
    OXAAPI_Status status = SB_RunProcess_RunDisplay(
        info_i, services, data.ID(), body, !sendOrder_i || claim.held ? request.token : OXAString(),
        request.itemTemplate, request.priceRule, request.shippingRule, request.taxRule, request.location, true,
        sendOrder_i ? kSBVisitorTextInert : kSBVisitorTextAsHTML);
    // Only a complete list is an order: stock and basket stay otherwise.
    if (claim.held) {
        if (status == kOXAStatusSuccess && doInventory)
            status = SB_RunInventory(info_i, data.ID(), request.token, body);
        if (status == kOXAStatusSuccess && !body.BeginsWith(kSBInventoryErrorIdentifier, kOXAIgnoreCase))
            status = EmptyBasket(info_i, claims.ID(), data.ID(), request.token, claim);
        else
            ReleaseBasket(info_i, claims.ID(), request.token, claim);
    }
    // The list leaves the engine as plain text: the exact bytes; the
    // checkout site that reads it keeps it inert there.
    OXAInertText::Unmark(body);
    WithHeaderBlock(body, output_io);
    return status;
}

} // namespace

OXAAPI_Status SB_RunInventory(OXAModuleInfo* info_i, OXAUInt32 dataDatabaseID_i, const OXAString& token_i,
                              OXAString& output_io)
{
    std::vector<OrderedProduct> products;
    if (const OXAAPI_Status status = CollectProducts(info_i, dataDatabaseID_i, token_i, products))
        return status;
    if (products.empty())
        return kOXAStatusSuccess;
    std::vector<OXAString> tables;
    const unsigned int count = OXAGlueDBGetDatabaseCount(info_i);
    for (unsigned int i = 0; i < count; ++i) {
        OXAString name;
        if (OXAGlueDBGetDatabaseNameByIndex(info_i, i, name) == kOXAStatusSuccess)
            tables.push_back(name);
    }

    OXAString shortfall;
    for (const OrderedProduct& product : products) {
        if (!IsProductTable(tables, product.table))
            continue;
        OpenedDatabase table(info_i);
        StockRecord record;
        if (const OXAAPI_Status status = FindStock(info_i, table, product, record))
            return status;
        if (!record.found || !IsShort(record, product.quantity))
            continue;
        if (shortfall.IsNotEmpty())
            shortfall << "\r\n";
        shortfall << kSBInventoryErrorIdentifier << "\t" << product.productID << "\t"
                  << product.quantity.GetStringRepresentation() << "\t" << record.stock.GetStringRepresentation();
    }
    if (shortfall.IsNotEmpty()) {
        output_io = shortfall;
        return kOXAStatusSuccess;
    }
    // Servers sharing the database each check and take a product's stock in
    // one write; a product that ran short in between gives the order's
    // earlier takings back.
    std::vector<TakenStock> taken;
    for (const OrderedProduct& product : products) {
        if (!IsProductTable(tables, product.table))
            continue;
        OpenedDatabase table(info_i);
        TakenStock taking;
        taking.product = &product;
        OXAAPI_Status status = kOXAStatusNotFound;
        bool lowered = false;
        for (OXAUInt32 attempt = 0; attempt < kMostWriteTries && status == kOXAStatusNotFound; ++attempt) {
            StockRecord record;
            status = FindStock(info_i, table, product, record);
            if (status || !record.found)
                break;
            if (IsShort(record, product.quantity)) {
                GiveBack(info_i, taken);
                output_io = OXAString(kSBInventoryErrorIdentifier) + "\t" + product.productID + "\t" +
                            product.quantity.GetStringRepresentation() + "\t" + record.stock.GetStringRepresentation();
                return kOXAStatusSuccess;
            }
            status = LowerStock(info_i, table.ID(), product, record, taking);
            lowered = status == kOXAStatusSuccess;
        }
        if (status) {
            GiveBack(info_i, taken);
            return status;
        }
        if (lowered)
            taken.push_back(taking);
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessShoppingBasketAction_BuildConfirmOrderProductList(OXAModuleInfo* info_i, OXAString& output_io)
{
    return BuildList(info_i, output_io, false);
}

OXAAPI_Status ProcessShoppingBasketAction_BuildSendOrderProductList(OXAModuleInfo* info_i, OXAString& output_io)
{
    return BuildList(info_i, output_io, true);
}
