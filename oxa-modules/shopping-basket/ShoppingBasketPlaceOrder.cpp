// Placing an order on the basket site (ShoppingBasketPlaceOrder.h).
#include "ShoppingBasketPlaceOrder.h"

#include "OXAEnvironment.h"
#include "OXAHTTPResponse.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"
#include "OXANumber.h"
#include "OXASHA1.h"
#include "OXASessionToken.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"
#include "ShoppingBasketCheckout.h"
#include "ShoppingBasketDatabases.h"
#include "ShoppingBasketModule.h"
#include "ShoppingBasketProductList.h"
#include "ShoppingBasketSeal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <unistd.h>
#include <utility>
#include <vector>

// Places a checkout's order on the basket site: lowers the stocks of the ordered products, empties
// the basket and records what became of the order. The request handler reads and checks the
// arguments, opens the basket table and builds an SBOrderBook, which takes a lock, opens the claim
// and order tables and settles claims left by holders that are gone. Then a claim is made on the
// token, the basket's digest compared, the stock planned and taken, and the basket emptied. Each
// stage is written to the claim's journal before the data changes, so a later order book can
// finish or undo an interrupted order. The states below are stored in the order table and sent as
// the answer.
const char kSBOrderPlaced[] = "placed";
const char kSBOrderPlacing[] = "placing";
const char kSBOrderAbandoned[] = "abandoned";

namespace {

const char kSystemTablePrefix[] = "__OXADB__";
// The phases as the journal stores them, and Settle decides by them: "emptying" is finished,
// "taking" has its stocks put back, and any other word ends the claim with no stock touched.
// Renaming one changes how journals already stored are settled.
const char kPhaseClaimed[] = "claimed";
const char kPhaseTaking[] = "taking";
const char kPhaseEmptying[] = "emptying";

// The field kinds whose stock can be read and lowered, compared with what RealType gives. The
// journal stores the kind as a decimal number (0x20000 as 131072), and GiveBack puts nothing back
// when it differs from the field's kind, so these values must stay stable while claims are stored.
constexpr unsigned int kKindInteger = 0x20000;
constexpr unsigned int kKindUInteger = 0x30000;
constexpr unsigned int kKindFloat = 0x40000;
constexpr unsigned int kKindNumber = 0x50000;

// Another server may change a stock between the read and the write: the
// write is then refused and the stock read and checked again.
constexpr OXAUInt32 kMostWriteTries = 200;

// Seconds since the epoch, in the unit the claims' "made" field and kSBClaimLifetime are compared
// in.
OXAUInt32 Now()
{
    return static_cast<OXAUInt32>(std::time(nullptr));
}

OXAString Number(OXAUInt32 value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i);
}

// Used for names and product IDs in the journal, where a raw tab or newline would split a field or
// a line, and for the binary digest of a basket.
OXAString Hex(const OXAString& text_i)
{
    return OXAStringUtility::GetHexCodesFromString(text_i);
}

OXAString Unhex(const OXAString& text_i)
{
    return OXAStringUtility::GetStringFromHexCodes(text_i);
}

// One product as the basket's lines name it, with the sum of their
// quantities.
struct OrderedProduct
{
    OXAString table, inventoryField, idField, productID;
    OXANumber quantity{38, 4, "0"};

    // Table and field names match in any letter case, but the product ID must match byte for byte:
    // "Books" and "books" are one table, while "a1" and "A1" are two products.
    bool Names(const OXAString& table_i, const OXAString& inventoryField_i, const OXAString& idField_i,
               const OXAString& productID_i) const
    {
        return table.CompareTo(table_i, kOXAIgnoreCase) == kOXAEqual &&
               inventoryField.CompareTo(inventoryField_i, kOXAIgnoreCase) == kOXAEqual &&
               idField.CompareTo(idField_i, kOXAIgnoreCase) == kOXAEqual && productID == productID_i;
    }
};

// Makes each line of the token's basket current in turn, for visit_i. The
// status of a failed search, else 0.
OXAAPI_Status ForEachLine(OXAModuleInfo* info_i, OXAUInt32 dataID_i, const OXAString& token_i,
                          const std::function<void()>& visit_i)
{
    // The visitor reads the current record, so it must neither move the selection nor delete
    // lines; EmptyBasket collects the record IDs first for that reason. A token without lines
    // gives success and no visit.
    OXAGlueDBClearSearchResults(info_i, dataID_i);
    if (const OXAAPI_Status status =
            OXAGlueDBExecuteSearch(info_i, dataID_i, OXAModuleSearchCondition(kSBDatabaseField_Token, token_i)))
        return status;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, dataID_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, dataID_i))
        // The search ignores letter case; a token is its exact bytes.
        if (OXAGlueDBGetTextFieldValue(info_i, dataID_i, kSBDatabaseField_Token) == token_i)
            visit_i();
    return kOXAStatusSuccess;
}

OXAAPI_Status CollectProducts(OXAModuleInfo* info_i, OXAUInt32 dataID_i, const OXAString& token_i,
                              std::vector<OrderedProduct>& products_o)
{
    // Lines of the same product are added up, so that the stock is checked against their sum: two
    // lines of 3 and 4 ask for 7, which a stock of 5 cannot give although each line alone would
    // fit.
    return ForEachLine(info_i, dataID_i, token_i, [&] {
        const auto text = [&](const char* field_i) { return OXAGlueDBGetTextFieldValue(info_i, dataID_i, field_i); };
        const OXAString table = text(kSBDatabaseField_ProductDB);
        const OXAString inventoryField = text(kSBDatabaseField_InventoryFieldName);
        const OXAString idField = text(kSBDatabaseField_ProductIDFieldName);
        const OXAString productID = text(kSBDatabaseField_ProductID);
        // No stock to check.
        if (table.IsEmpty() || inventoryField.IsEmpty() || idField.IsEmpty())
            return;
        const OXANumber quantity = OXAGlueDBGetNumberFieldValue(info_i, dataID_i, kSBDatabaseField_Quantity);
        OrderedProduct* product = nullptr;
        for (OrderedProduct& known : products_o)
            if (known.Names(table, inventoryField, idField, productID))
                product = &known;
        // The pointer is taken after the push, since a growing vector moves its elements.
        if (!product) {
            products_o.push_back({table, inventoryField, idField, productID});
            product = &products_o.back();
        }
        // A line without a quantity still lists its product but adds nothing to the sum.
        if (quantity.IsNotNull())
            product->quantity += quantity;
    });
}

// The user tables of the database list: opening a table that is not there
// would make it, and the system's own tables are no product tables.
std::vector<OXAString> ProductTables(OXAModuleInfo* info_i)
{
    // PlanStock compares each product's table with this list before FindStock opens it, because
    // the name comes from a basket line.
    std::vector<OXAString> tables;
    const unsigned int count = OXAGlueDBGetDatabaseCount(info_i);
    for (unsigned int i = 0; i < count; ++i) {
        OXAString name;
        if (OXAGlueDBGetDatabaseNameByIndex(info_i, i, name) == kOXAStatusSuccess &&
            !name.BeginsWith(kSystemTablePrefix, kOXAIgnoreCase))
            tables.push_back(name);
    }
    return tables;
}

bool IsProductTable(const std::vector<OXAString>& tables_i, const OXAString& name_i)
{
    for (const OXAString& table : tables_i)
        if (table.CompareTo(name_i, kOXAIgnoreCase) == kOXAEqual)
            return true;
    return false;
}

double ToDouble(const OXAString& text_i)
{
    return std::strtod(text_i.GetCStringAccess(), nullptr);
}

// A product's stock record, found and current in its open table; its stock
// as text (a float with every digit it has).
struct StockRecord
{
    // Stays false when the table does not open, a field is missing or not numeric, or no record
    // has the product ID. The callers then leave the product's stock alone.
    bool found = false;
    unsigned int kind = 0;
    // Kept as text so that one form serves the journal, the comparison and the arithmetic for all
    // four kinds.
    OXAString stock;
};

// 17 significant digits are enough for strtod to give back the same double, so a float stock
// survives its way through the journal.
OXAString FloatText(double value_i)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value_i);
    return text;
}

OXAAPI_Status FindStock(OXAModuleInfo* info_i, OpenedDatabase& table_io, const OrderedProduct& product_i,
                        StockRecord& record_o)
{
    // The record is reset first because the retry loops pass the same one or a new one on every
    // try. An error status is returned only when the search itself fails; other obstacles give
    // success with found still false.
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
    // The descriptor is reduced to the kind, which decides the accessor used here and in
    // WriteStock. A field of another kind, such as text, counts as no stock.
    const unsigned int kind = RealType(descriptor);
    if (kind != kKindInteger && kind != kKindUInteger && kind != kKindFloat && kind != kKindNumber)
        return kOXAStatusSuccess;
    bool found = false;
    // Leaves the found record current, which the reads below and a following WriteStock on the
    // same table rely on.
    if (const OXAAPI_Status status =
            OXAModuleFindExactly(info_i, id, product_i.idField, product_i.productID, kOXAModuleMatchBytes, found))
        return status;
    if (!found)
        return kOXAStatusSuccess;
    record_o.found = true;
    record_o.kind = kind;
    switch (kind) {
    case kKindInteger:
        record_o.stock = OXANumber(OXAGlueDBGetIntegerFieldValue(info_i, id, product_i.inventoryField))
                             .GetStringRepresentation();
        break;
    case kKindUInteger:
        record_o.stock = OXANumber(OXAGlueDBGetUIntegerFieldValue(info_i, id, product_i.inventoryField))
                             .GetStringRepresentation();
        break;
    case kKindFloat:
        record_o.stock = FloatText(OXAGlueDBGetFloatFieldValue(info_i, id, product_i.inventoryField));
        break;
    default: {
        const OXANumber stock = OXAGlueDBGetNumberFieldValue(info_i, id, product_i.inventoryField);
        // An empty stock has none to give.
        record_o.stock = stock.IsNull() ? OXAString() : stock.GetStringRepresentation();
        break;
    }
    }
    return kOXAStatusSuccess;
}

bool IsShort(const StockRecord& record_i, const OXANumber& quantity_i)
{
    // A stock equal to the quantity is enough: 5 wanted of 5 is not short. An empty stock is short
    // for any quantity. Floats are compared as doubles, the form they are stored in.
    if (record_i.kind == kKindFloat)
        return ToDouble(quantity_i.GetStringRepresentation()) > ToDouble(record_i.stock);
    return record_i.stock.IsEmpty() || quantity_i > OXANumber(record_i.stock);
}

// What the stock becomes: lowered by the quantity, never below zero; an
// integer stock keeps whole units (a part of one taken is the unit).
OXAString Lowered(const StockRecord& record_i, const OXANumber& quantity_i)
{
    // Callers test IsShort first, so an empty stock does not get here. A float of 2.5 lowered by 1
    // becomes 1.5, written with FloatText so that the journal and the field hold the same value.
    if (record_i.kind == kKindFloat) {
        const double left = ToDouble(record_i.stock) - ToDouble(quantity_i.GetStringRepresentation());
        return FloatText(left < 0 ? 0.0 : left);
    }
    OXANumber left(record_i.stock);
    left -= quantity_i;
    if (left.IsNegative())
        left = OXANumber(0);
    // The result goes through the field's own type, so the "after" in the journal is the value the
    // field will hold. Otherwise a recovery could not recognise its own write.
    if (record_i.kind == kKindInteger)
        left = OXANumber(static_cast<int>(left));
    else if (record_i.kind == kKindUInteger)
        left = OXANumber(static_cast<unsigned int>(left));
    return left.GetStringRepresentation();
}

// One line of the inventory error text.
OXAString ShortLine(const OrderedProduct& product_i, const StockRecord& record_i)
{
    // A float goes through OXANumber here because its 17-digit text is meant for reading back: 0.1
    // would show as 0.10000000000000001.
    const OXAString stock = record_i.kind == kKindFloat ? OXANumber(ToDouble(record_i.stock)).GetStringRepresentation()
                                                         : record_i.stock;
    return OXAString(kSBInventoryErrorIdentifier) + "\t" + product_i.productID + "\t" +
           product_i.quantity.GetStringRepresentation() + "\t" + stock;
}

// Two stocks of one kind are the same value (a float read back may differ
// in its last digits).
bool SameStock(unsigned int kind_i, const OXAString& left_i, const OXAString& right_i)
{
    // The other kinds are exact, so their texts must be equal.
    if (kind_i != kKindFloat)
        return left_i == right_i;
    const double left = ToDouble(left_i);
    const double right = ToDouble(right_i);
    // The tolerance grows with the value but never falls below 1e-9: a stock of 1000 may differ by
    // 0.000001, a stock of 0.5 by 0.000000001.
    return std::fabs(left - right) <= 1e-9 * std::max(1.0, std::fabs(left));
}

// Writes a product's stock; 'MNtF' when it no longer holds what was read.
OXAAPI_Status WriteStock(OXAModuleInfo* info_i, OXAUInt32 id_i, const OrderedProduct& product_i, unsigned int kind_i,
                         const OXAString& stock_i)
{
    // Works on the record FindStock made current. The update is refused when another server
    // changed the stock after that read, and the callers' loops then read it again instead of
    // overwriting the change.
    OXAAPI_Status status = kOXAStatusSuccess;
    if (kind_i == kKindFloat)
        status = OXAGlueDBSetFloatFieldValue(info_i, id_i, product_i.inventoryField, ToDouble(stock_i));
    else if (kind_i == kKindInteger)
        status = OXAGlueDBSetIntegerFieldValue(info_i, id_i, product_i.inventoryField,
                                               static_cast<int>(OXANumber(stock_i)));
    else if (kind_i == kKindUInteger)
        status = OXAGlueDBSetUIntegerFieldValue(info_i, id_i, product_i.inventoryField,
                                                static_cast<unsigned int>(OXANumber(stock_i)));
    else
        status = OXAGlueDBSetNumberFieldValue(info_i, id_i, product_i.inventoryField, OXANumber(stock_i));
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, id_i);
    return status;
}

// The stock plus what an order took (before - after).
OXAString GivenBack(unsigned int kind_i, const OXAString& stock_i, const OXAString& before_i, const OXAString& after_i)
{
    // Adds the difference instead of restoring "before", which keeps sales made since: an order
    // took 10 down to 7, another took 2 more, and 5 + 10 - 7 gives 8.
    if (kind_i == kKindFloat)
        return FloatText(ToDouble(stock_i) + ToDouble(before_i) - ToDouble(after_i));
    OXANumber stock(stock_i);
    stock += OXANumber(before_i);
    stock -= OXANumber(after_i);
    return stock.GetStringRepresentation();
}

} // namespace

// Host name, process ID and process start time. The start time tells this process from a later one
// that was given the same ID. SB_IsHolderGone splits the text at the spaces, so both must change
// together.
OXAString SB_ThisHolder()
{
    char host[256] = {};
    // The buffer is zeroed and its last byte kept out of reach, so a host name that is cut off
    // still ends in a null.
    gethostname(host, sizeof host - 1);
    char start[32];
    std::snprintf(start, sizeof start, "%llu", OXAEnvironment::GetProcessStartTime(getpid()));
    return OXAString(host) + " " + Number(static_cast<OXAUInt32>(getpid())) + " " + start;
}

bool SB_IsHolderGone(const OXAString& holder_i, OXAUInt32 made_i, OXAUInt32 now_i)
{
    const OXATokenizedString parts(holder_i, " ");
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // Only a process of this host can be looked up. A holder on another host, or a text of another
    // form, is judged by its age alone.
    if (parts.GetTokenCount() == 3 && parts[0] == host) {
        const long pid = std::strtol(parts[1].GetCStringAccess(), nullptr, 10);
        const unsigned long long start = std::strtoull(parts[2].GetCStringAccess(), nullptr, 10);
        return !OXAEnvironment::IsProcessRunning(static_cast<pid_t>(pid), start);
    }
    // Added as doubles, so the sum cannot wrap around as 32-bit seconds would. A claim dated in
    // the future, after a clock was set back, counts as still held.
    return static_cast<double>(now_i) >= static_cast<double>(made_i) + kSBClaimLifetime;
}

// One product's stock in the journal: before and after the order took it.
// Its kind is the engine's native kind of the stock field.
struct SBStockChange
{
    OrderedProduct product;
    unsigned int kind = 0;
    OXAString before, after;
};

// What a claim needs to be finished or undone by another process. Only phase, order and changes
// are in the stored text; token and made are fields of the claim's record, which Recover fills in
// itself.
struct SBOrderBook::Journal
{
    OXAString token, order, phase;
    OXAUInt32 made = 0;
    std::vector<SBStockChange> changes;

    // phase "\n" order "\n", then a line per change: table, stock field, ID
    // field and product ID in hex, the kind, before, after, TAB between.
    OXAString Text() const
    {
        OXAString text = phase + "\n" + order + "\n";
        for (const SBStockChange& change : changes)
            text << Hex(change.product.table) << "\t" << Hex(change.product.inventoryField) << "\t"
                 << Hex(change.product.idField) << "\t" << Hex(change.product.productID) << "\t"
                 << Number(change.kind) << "\t" << change.before << "\t" << change.after << "\n";
        return text;
    }

    // Expects a fresh journal, since changes are appended to what is there.
    void Read(const OXAString& text_i)
    {
        const OXATokenizedString lines(text_i, "\n");
        phase = lines[0];
        order = lines[1];
        for (OXAUInt32 i = 2; i < lines.GetTokenCount(); ++i) {
            const OXATokenizedString fields(lines[i], "\t");
            // Passes over lines that are no change, such as the empty rest after the final
            // newline.
            if (fields.GetTokenCount() != 7)
                continue;
            SBStockChange change;
            change.product = {Unhex(fields[0]), Unhex(fields[1]), Unhex(fields[2]), Unhex(fields[3])};
            change.kind = static_cast<unsigned int>(std::strtoul(fields[4].GetCStringAccess(), nullptr, 10));
            change.before = fields[5];
            change.after = fields[6];
            changes.push_back(change);
        }
    }
};

namespace {

// Puts back what an order took of one product. Known: this request wrote
// the "after" value itself; otherwise the stock tells: "after" still there
// is put back, "before" there was never taken, another value is left and
// logged.
void GiveBack(OXAModuleInfo* info_i, const SBStockChange& change_i, bool known_i)
{
    // With a change from 10 to 7 and known_i false: a stock of 7 is raised to 10, a stock of 10
    // was never taken and stays, and a stock of 9 is left and logged. With known_i true, whatever
    // is there is raised by 3.
    OpenedDatabase table(info_i);
    // "Not found" is also what a refused write gives, so this start value enters the loop and each
    // refusal repeats it with a new read.
    OXAAPI_Status status = kOXAStatusNotFound;
    for (OXAUInt32 attempt = 0; attempt < kMostWriteTries && status == kOXAStatusNotFound; ++attempt) {
        StockRecord record;
        status = FindStock(info_i, table, change_i.product, record);
        // A product that is gone, or whose stock field has another kind now, has nothing put back.
        if (status || !record.found || record.kind != change_i.kind)
            break;
        if (!known_i) {
            if (SameStock(record.kind, record.stock, change_i.before))
                return;
            if (!SameStock(record.kind, record.stock, change_i.after)) {
                OXAGlueAddErrorToServerLog(info_i, "The shopping basket left the stock of the product " +
                                                       change_i.product.productID + " at " + record.stock +
                                                       ": a checkout that stopped was taking it from " +
                                                       change_i.before + " to " + change_i.after +
                                                       ", and another change came since.");
                return;
            }
            // "After" was seen, so the stock was taken. If the write below is refused, the next
            // try must add the difference to whatever it finds and not judge by the old values
            // again.
            known_i = true;
        }
        status = WriteStock(info_i, table.ID(), change_i.product, record.kind,
                            GivenBack(record.kind, record.stock, change_i.before, change_i.after));
    }
    if (status)
        OXAGlueAddErrorToServerLog(info_i, "The shopping basket could not put back the stock an order took of "
                                           "the product " + change_i.product.productID + ".");
}

// The changes the order makes to the stock, checked: shortfall_o holds the
// inventory error text when a product runs short.
OXAAPI_Status PlanStock(OXAModuleInfo* info_i, OXAUInt32 dataID_i, const OXAString& token_i,
                        std::vector<SBStockChange>& changes_o, OXAString& shortfall_o)
{
    // Only reads: nothing is written until TakeStock runs with the changes collected here.
    std::vector<OrderedProduct> products;
    if (const OXAAPI_Status status = CollectProducts(info_i, dataID_i, token_i, products))
        return status;
    if (products.empty())
        return kOXAStatusSuccess;
    const std::vector<OXAString> tables = ProductTables(info_i);
    for (const OrderedProduct& product : products) {
        // A product of an unlisted table has no stock to take and does not hold up the order.
        if (!IsProductTable(tables, product.table))
            continue;
        OpenedDatabase table(info_i);
        StockRecord record;
        if (const OXAAPI_Status status = FindStock(info_i, table, product, record))
            return status;
        if (!record.found)
            continue;
        // All products are gone through even after one is short, so that the buyer gets every
        // shortfall at once, one line each. The caller must drop the changes when there is a
        // shortfall.
        if (IsShort(record, product.quantity)) {
            if (shortfall_o.IsNotEmpty())
                shortfall_o << "\r\n";
            shortfall_o << ShortLine(product, record);
            continue;
        }
        changes_o.push_back({product, record.kind, record.stock, Lowered(record, product.quantity)});
    }
    return kOXAStatusSuccess;
}

} // namespace

// The same plan as Place makes, with the changes thrown away. It takes neither claim nor lock, so
// the answer may be outdated by the time the order is placed, and Place checks again.
OXAAPI_Status SB_CheckStock(OXAModuleInfo* info_i, OXAUInt32 dataID_i, const OXAString& token_i,
                            OXAString& shortfall_o)
{
    shortfall_o.Empty();
    std::vector<SBStockChange> changes;
    return PlanStock(info_i, dataID_i, token_i, changes, shortfall_o);
}

// Tells whether a basket is still the one the buyer saw. Only the lines' record IDs and quantities
// go in, and a basket without lines gives an empty digest.
OXAAPI_Status SB_BasketDigest(OXAModuleInfo* info_i, OXAUInt32 dataID_i, const OXAString& token_i,
                              OXAString& digest_o)
{
    digest_o.Empty();
    std::vector<std::pair<OXASInt32, OXAString>> lines;
    if (const OXAAPI_Status status = ForEachLine(info_i, dataID_i, token_i, [&] {
            lines.emplace_back(OXAGlueDBGetIntegerFieldValue(info_i, dataID_i, kSBDatabaseField_OXAID),
                               OXAGlueDBGetNumberFieldValue(info_i, dataID_i, kSBDatabaseField_Quantity)
                                   .GetStringRepresentation());
        }))
        return status;
    if (lines.empty())
        return kOXAStatusSuccess;
    std::sort(lines.begin(), lines.end());
    OXAString text;
    for (const auto& line : lines)
        text << OXAStringUtility::GetStringRepresentation(line.first) << ":" << line.second << ";";
    OXAUInt8 digest[kOXASHA1DigestSize];
    OXASHA1Compute(text.GetCStringAccess(), text.GetLength(), digest);
    digest_o = Hex(OXAString(reinterpret_cast<const char*>(digest), kOXASHA1DigestSize));
    return kOXAStatusSuccess;
}

// Callers must look at Status before anything else: after a failure the tables may not be open.
// The steps depend on each other: the lock comes first, then both tables, then the recovery, which
// needs both.
SBOrderBook::SBOrderBook(OXAModuleInfo* info_i, const DatabaseServices& services_i, OXAUInt32 dataID_i)
    : myInfo(info_i), myDataID(dataID_i), myHolder(SB_ThisHolder()), myClaims(info_i), myOrders(info_i)
{
    // The tables are opened under the lock too: building a unique field
    // remakes a table on SQLite, and another process's open in between
    // would make a second one.
    myLock = std::make_unique<OXAModuleRegionLock>(info_i, "SB", "Inventory.lock");
    if (!myLock->IsHeld()) {
        myStatus = OXAModuleReportDatabaseFailure(info_i, kOXAModuleDatabaseNotOpened);
        return;
    }
    myStatus = OXAModuleOpenTable(info_i, services_i, myClaims, kSBClaimDatabase_Name, kSBClaimLayout);
    // Claims of an older layout (no holder, no journal) changed nothing
    // that their records could undo: they go, and the table is built anew.
    if (!myStatus && OXAModuleTableLacksAField(info_i, myClaims.ID(), kSBClaimLayout.fields)) {
        OXAGlueDBDeleteAllRecords(info_i, myClaims.ID());
        myClaims.Close();
        myStatus = OXAModuleOpenTable(info_i, services_i, myClaims, kSBClaimDatabase_Name, kSBClaimLayout);
    }
    if (!myStatus)
        myStatus = OXAModuleOpenTable(info_i, services_i, myOrders, kSBOrderDatabase_Name, kSBOrderLayout);
    // Runs before any claim can be made, so that a basket held by a checkout that stopped is free
    // again when Claim tries to add its record.
    if (!myStatus)
        myStatus = Recover();
}

// A claim still held here was neither placed nor released, as when the caller returned early with
// an error, so its order is abandoned.
SBOrderBook::~SBOrderBook()
{
    if (myJournal)
        Release();
}

OXAAPI_Status SBOrderBook::Recover()
{
    // Every claim, read first: settling one deletes records under the walk.
    struct Found
    {
        OXAUInt32 id;
        OXAString holder;
        Journal journal;
    };
    // Each entry is a full copy of what Settle needs, so nothing depends on the current record
    // once the walk is over.
    std::vector<Found> claims;
    OXAGlueDBClearSearchResults(myInfo, myClaims.ID());
    if (const OXAAPI_Status status = OXAGlueDBExecuteSearch(myInfo, myClaims.ID(), OXAString()))
        return status;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(myInfo, myClaims.ID()); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(myInfo, myClaims.ID())) {
        Found claim;
        claim.id = static_cast<OXAUInt32>(OXAGlueDBGetIntegerFieldValue(myInfo, myClaims.ID(), kSBDatabaseField_OXAID));
        claim.holder = OXAGlueDBGetTextFieldValue(myInfo, myClaims.ID(), kSBClaimDatabaseField_Holder);
        // Token and made come from the record's own fields, since the journal text leaves them
        // out.
        claim.journal.token = OXAGlueDBGetTextFieldValue(myInfo, myClaims.ID(), kSBClaimDatabaseField_Token);
        claim.journal.made = OXAGlueDBGetUIntegerFieldValue(myInfo, myClaims.ID(), kSBClaimDatabaseField_Made);
        claim.journal.Read(OXAGlueDBGetLongTextFieldValue(myInfo, myClaims.ID(), kSBClaimDatabaseField_Journal));
        claims.push_back(claim);
    }
    const OXAUInt32 now = Now();
    // Claims of running holders stay. The first failure stops the recovery and becomes the book's
    // status, so no order is placed while an old claim is unsettled.
    for (const Found& claim : claims)
        if (SB_IsHolderGone(claim.holder, claim.journal.made, now))
            if (const OXAAPI_Status status = Settle(claim.journal, claim.id))
                return status;
    return kOXAStatusSuccess;
}

// Finishes or rolls back the claim of a holder that is gone.
OXAAPI_Status SBOrderBook::Settle(const Journal& journal_i, OXAUInt32 claimID_i)
{
    // The claim is deleted last. If a step fails, the claim is still there and the next order book
    // goes through it again, which does no harm: an emptied basket has no lines left, and a stock
    // already put back is found at "before" and not raised twice.
    if (journal_i.phase == kPhaseEmptying) {
        if (const OXAAPI_Status status = EmptyBasket(journal_i.token))
            return status;
        if (journal_i.order.IsNotEmpty())
            if (const OXAAPI_Status status = SetOrderState(journal_i.order, kSBOrderPlaced, false))
                return status;
    } else {
        if (journal_i.phase == kPhaseTaking)
            for (const SBStockChange& change : journal_i.changes)
                GiveBack(myInfo, change, false);
        if (journal_i.order.IsNotEmpty())
            if (const OXAAPI_Status status = SetOrderState(journal_i.order, kSBOrderAbandoned, false))
                return status;
    }
    return EndClaim(claimID_i);
}

// Gives an empty state and success for an order without a record. A found record stays current,
// and SetOrderState updates exactly that one.
OXAAPI_Status SBOrderBook::OrderState(const OXAString& order_i, OXAString& state_o)
{
    state_o.Empty();
    bool found = false;
    // Set before the record is read, so that a later update is checked against the values read
    // here.
    OXAGlueDBSetLocking(myInfo, myOrders.ID(), kOXADBLockingValues);
    if (const OXAAPI_Status status = OXAModuleFindExactly(myInfo, myOrders.ID(), kSBOrderDatabaseField_Order,
                                                          order_i, kOXAModuleMatchBytes, found))
        return status;
    if (found)
        state_o = OXAGlueDBGetTextFieldValue(myInfo, myOrders.ID(), kSBOrderDatabaseField_State);
    return kOXAStatusSuccess;
}

// Writes the order's state; add_i: as a new record, which loses ('MUnq')
// when the order has one already.
OXAAPI_Status SBOrderBook::SetOrderState(const OXAString& order_i, const char* state_i, bool add_i)
{
    const OXAUInt32 id = myOrders.ID();
    OXAString state;
    if (!add_i)
        if (const OXAAPI_Status status = OrderState(order_i, state))
            return status;
    // Without add_i a missing record is created after all, so a state can be set whether or not
    // the order has been seen before.
    const bool update = !add_i && state.IsNotEmpty();
    OXAAPI_Status status = update ? kOXAStatusSuccess : OXAGlueDBCreateRecord(myInfo, id);
    if (!status && !update)
        status = OXAGlueDBSetTextFieldValue(myInfo, id, kSBOrderDatabaseField_Order, order_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(myInfo, id, kSBOrderDatabaseField_State, OXAString(state_i));
    if (!status)
        status = OXAGlueDBSetUIntegerFieldValue(myInfo, id, kSBOrderDatabaseField_Made, Now());
    if (!status)
        status = update ? OXAGlueDBUpdateRecord(myInfo, id) : OXAGlueDBAddRecord(myInfo, id, kOXADBAddMayLoseOnUnique);
    return status;
}

// Never overwrites: an order already "placed" or "placing" keeps its state. The new record also
// blocks a later Claim for the same order, which has to add a record of its own.
OXAAPI_Status SBOrderBook::AbandonOrder(const OXAString& order_i)
{
    const OXAAPI_Status status = SetOrderState(order_i, kSBOrderAbandoned, true);
    // A record written meanwhile tells the order's state itself.
    return status == kOXAStatusValueNotUnique ? kOXAStatusSuccess : status;
}

// Makes the held claim's record current.
OXAAPI_Status SBOrderBook::FindHeldClaim()
{
    // The holder is compared too, because a claim that outlived its lifetime may have been taken
    // over; the token's record then belongs to another checkout and must not be changed.
    bool found = false;
    OXAAPI_Status status = OXAModuleFindExactly(myInfo, myClaims.ID(), kSBClaimDatabaseField_Token,
                                                myJournal->token, kOXAModuleMatchBytes, found);
    if (!status && (!found || OXAGlueDBGetTextFieldValue(myInfo, myClaims.ID(), kSBClaimDatabaseField_Holder) !=
                                  myHolder))
        status = kOXAStatusNotFound;
    return status;
}

// Must succeed before the step it announces is carried out. "Not found" means the claim is no
// longer this book's, and the caller has to stop.
OXAAPI_Status SBOrderBook::WriteJournal()
{
    OXAAPI_Status status = FindHeldClaim();
    if (!status)
        status = OXAGlueDBSetLongTextFieldValue(myInfo, myClaims.ID(), kSBClaimDatabaseField_Journal,
                                                myJournal->Text());
    if (!status)
        status = OXAGlueDBUpdateRecord(myInfo, myClaims.ID());
    return status;
}

// For an order that may not be undone any more. With no holder named and made at 0,
// SB_IsHolderGone finds the claim too old, so the next order book settles it even while this
// process runs on.
void SBOrderBook::LeaveToRecovery()
{
    OXAAPI_Status status = FindHeldClaim();
    if (!status)
        status = OXAGlueDBSetTextFieldValue(myInfo, myClaims.ID(), kSBClaimDatabaseField_Holder, OXAString());
    if (!status)
        status = OXAGlueDBSetUIntegerFieldValue(myInfo, myClaims.ID(), kSBClaimDatabaseField_Made, 0u);
    if (!status)
        status = OXAGlueDBUpdateRecord(myInfo, myClaims.ID());
    OXAGlueAddErrorToServerLog(myInfo, "The shopping basket could not finish emptying a basket it checked out; " +
                                           OXAString(status ? "it is finished when this process ends."
                                                            : "the next checkout finishes it."));
}

OXAAPI_Status SBOrderBook::EndClaim(OXAUInt32 claimID_i)
{
    return OXAGlueDBDeleteRecord(myInfo, myClaims.ID(), claimID_i);
}

// The IDs are collected before the first deletion. After a failed deletion the remaining lines are
// kept, and a repeated call takes up where this one ended.
OXAAPI_Status SBOrderBook::EmptyBasket(const OXAString& token_i)
{
    std::vector<OXAUInt32> lines;
    OXAAPI_Status status = OXAModuleFindAllExactly(myInfo, myDataID, kSBDatabaseField_Token, token_i,
                                                   kOXAModuleMatchBytes, lines);
    for (const OXAUInt32 line : lines)
        if (status == kOXAStatusSuccess)
            status = OXAGlueDBDeleteRecord(myInfo, myDataID, line);
    return status;
}

// Success with held_o false means that another checkout has the basket or that the order has a
// record already; an error status is kept for real failures. The unique token field decides
// between two checkouts, not a search beforehand.
OXAAPI_Status SBOrderBook::Claim(const OXAString& token_i, const OXAString& order_i, bool& held_o)
{
    held_o = false;
    const OXAUInt32 now = Now();
    const OXAUInt32 id = myClaims.ID();
    Journal journal;
    journal.token = token_i;
    journal.order = order_i;
    journal.phase = kPhaseClaimed;
    journal.made = now;
    OXAAPI_Status status = OXAGlueDBCreateRecord(myInfo, id);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(myInfo, id, kSBClaimDatabaseField_Token, token_i);
    if (!status)
        status = OXAGlueDBSetUIntegerFieldValue(myInfo, id, kSBClaimDatabaseField_Made, now);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(myInfo, id, kSBClaimDatabaseField_Holder, myHolder);
    if (!status)
        status = OXAGlueDBSetLongTextFieldValue(myInfo, id, kSBClaimDatabaseField_Journal, journal.Text());
    if (!status)
        status = OXAGlueDBAddRecord(myInfo, id, kOXADBAddMayLoseOnUnique);
    // Another checkout holds it: the recovery has settled every claim
    // whose holder is gone.
    if (status == kOXAStatusValueNotUnique)
        return kOXAStatusSuccess;
    if (status)
        return status;
    // From here on the book owns the claim, and the destructor releases it if nobody else does. It
    // is set before the order's record is written, so that a failure there can use Release.
    myJournal = std::make_unique<Journal>(journal);
    if (order_i.IsNotEmpty()) {
        status = SetOrderState(order_i, kSBOrderPlacing, true);
        if (status) {
            // The order has a record already (given up meanwhile): it is
            // not placed again, and its record stays as it is.
            myJournal->order.Empty();
            Release();
            return status == kOXAStatusValueNotUnique ? kOXAStatusSuccess : status;
        }
    }
    held_o = true;
    return kOXAStatusSuccess;
}

// Forgets the journal only when the claim is gone from the table or belongs to another checkout.
// On any other failure it stays, and the caller decides what to do with it.
OXAAPI_Status SBOrderBook::EndHeldClaim()
{
    OXAAPI_Status status = FindHeldClaim();
    if (!status)
        status = EndClaim(static_cast<OXAUInt32>(
            OXAGlueDBGetIntegerFieldValue(myInfo, myClaims.ID(), kSBDatabaseField_OXAID)));
    // Taken over meanwhile (by another server, past its lifetime): the
    // claim is another checkout's now.
    else if (status == kOXAStatusNotFound)
        status = kOXAStatusSuccess;
    if (!status)
        myJournal.reset();
    return status;
}

// Gives back the claim, not the stock: TakeStock must already have put back what it took. Does
// nothing when no claim is held, so it may be called again after Place.
void SBOrderBook::Release()
{
    if (!myJournal)
        return;
    const OXAString order = myJournal->order;
    // The order is marked abandoned first. If that fails the claim is left in the table on
    // purpose, since it is what lets a later recovery mark the order.
    if ((order.IsNotEmpty() && SetOrderState(order, kSBOrderAbandoned, false)) || EndHeldClaim())
        OXAGlueAddErrorToServerLog(myInfo, "The shopping basket could not give back a basket whose checkout did not "
                                           "finish; it is given back when this process ends.");
    // Dropped even after a failure, so that the destructor does not try and log it again.
    myJournal.reset();
}

// Lowers each stock as planned, the journal always ahead of the write.
// Another server's write in between is read and checked again; a product
// that ran short then gives back what the order took before it.
OXAAPI_Status SBOrderBook::TakeStock(std::vector<SBStockChange>& changes_io, OXAString& shortfall_o)
{
    // Covers the products before the given one; these were handled by this request, so their
    // stocks are adjusted without comparing them with the journal.
    const auto giveBackBefore = [&](std::size_t end_i) {
        for (std::size_t i = 0; i < end_i; ++i)
            GiveBack(myInfo, changes_io[i], true);
    };
    // All changes are stored before the first stock is touched. If the process stops after the
    // first of three products, that one stands at "after" and the others at "before", and the
    // recovery can tell them apart.
    myJournal->phase = kPhaseTaking;
    myJournal->changes = changes_io;
    if (const OXAAPI_Status status = WriteJournal())
        return status;
    for (std::size_t i = 0; i < changes_io.size(); ++i) {
        SBStockChange& change = changes_io[i];
        OpenedDatabase table(myInfo);
        OXAAPI_Status status = kOXAStatusNotFound;
        for (OXAUInt32 attempt = 0; attempt < kMostWriteTries && status == kOXAStatusNotFound; ++attempt) {
            StockRecord record;
            status = FindStock(myInfo, table, change.product, record);
            // A product that vanished since the plan has no stock to take and does not stop the
            // order.
            if (status || !record.found)
                break;
            // Planned as 10 to 7 for a quantity of 3, but now 8 is there: the change becomes 8 to
            // 5 and is journaled anew before 5 is written. With the old pair a recovery would see
            // 5, match neither value and leave it.
            if (!SameStock(record.kind, record.stock, change.before)) {
                if (IsShort(record, change.product.quantity)) {
                    giveBackBefore(i);
                    shortfall_o = ShortLine(change.product, record);
                    return kOXAStatusSuccess;
                }
                change.kind = record.kind;
                change.before = record.stock;
                change.after = Lowered(record, change.product.quantity);
                myJournal->changes = changes_io;
                if ((status = WriteJournal()))
                    break;
            }
            status = WriteStock(myInfo, table.ID(), change.product, record.kind, change.after);
        }
        // Also reached when every try was refused. This product was not lowered, so only those
        // before it are put back.
        if (status) {
            giveBackBefore(i);
            return status;
        }
    }
    return kOXAStatusSuccess;
}

// Needs a claim held through Claim. Success with an empty shortfall_o is a placed order; success
// with a text in it is an order given up for lack of stock. In each case the claim is no longer
// this book's to release afterwards.
OXAAPI_Status SBOrderBook::Place(bool doInventory_i, OXAString& shortfall_o)
{
    shortfall_o.Empty();
    std::vector<SBStockChange> changes;
    OXAAPI_Status status =
        doInventory_i ? PlanStock(myInfo, myDataID, myJournal->token, changes, shortfall_o) : kOXAStatusSuccess;
    if (!status && shortfall_o.IsEmpty() && !changes.empty())
        status = TakeStock(changes, shortfall_o);
    // Nothing is taken at this point: TakeStock has put back its part, so the claim can simply be
    // released.
    if (status || shortfall_o.IsNotEmpty()) {
        Release();
        return status;
    }
    // From here on the order goes through: a holder that stops is finished
    // by the next order book.
    myJournal->phase = kPhaseEmptying;
    myJournal->changes.clear();
    // The turning point. Until this write succeeds the stored phase is "claimed" or "taking" and a
    // recovery undoes the order; afterwards it completes it. The changes are dropped because they
    // must not be put back any more.
    status = WriteJournal();
    if (!status)
        status = EmptyBasket(myJournal->token);
    // Set only after the basket is empty, so "placed" is never answered for a basket that still
    // holds the ordered lines.
    if (!status && myJournal->order.IsNotEmpty())
        status = SetOrderState(myJournal->order, kSBOrderPlaced, false);
    if (!status)
        status = EndHeldClaim();
    if (status && myJournal) {
        // Left to the recovery: the claim names no holder from now on.
        LeaveToRecovery();
        // Without this the destructor would call Release and mark the order abandoned, although
        // its stock is taken and its basket may be half empty.
        myJournal.reset();
    }
    return status;
}

namespace {

// An order's identifier as a checkout makes it: 32 hex digits.
bool IsOrderID(const OXAString& order_i)
{
    // Either letter case passes. The state is looked up by exact bytes, so the same digits in
    // another case are a different order.
    if (order_i.GetLength() != 32)
        return false;
    for (OXAUInt32 i = 0; i < order_i.GetLength(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(order_i[i])))
            return false;
    return true;
}

// Places the order, or tells why not: the answer's first line is its state,
// a second one the reason it was abandoned now ("busy", "changed" or the
// inventory error text).
OXAAPI_Status PlaceOrder(SBOrderBook& book_io, OXAModuleInfo* info_i, OXAUInt32 dataID_i,
                         const SBPlaceArguments& arguments_i, OXAString& answer_o)
{
    OXAString state;
    if (const OXAAPI_Status status = book_io.OrderState(arguments_i.order, state))
        return status;
    // Makes a repeated request harmless: an order sent twice is answered with the state it already
    // has and takes no stock a second time.
    if (state.IsNotEmpty()) {
        answer_o = state;
        return kOXAStatusSuccess;
    }
    bool held = false;
    if (const OXAAPI_Status status = book_io.Claim(arguments_i.token, arguments_i.order, held))
        return status;
    // Holds when Claim succeeds without getting the basket; the other outcomes below replace it.
    OXAString reason = "busy";
    if (held) {
        OXAString digest;
        OXAAPI_Status status = SB_BasketDigest(info_i, dataID_i, arguments_i.token, digest);
        // Compared while the claim is held. The buyer confirmed the basket with this digest, and a
        // line added, removed or given another quantity since must not be ordered unseen.
        if (!status && digest != arguments_i.basket) {
            reason = "changed";
            book_io.Release();
        } else if (!status) {
            // Place empties the reason before it starts, so "busy" does not survive it and an
            // empty reason afterwards means the order was placed.
            status = book_io.Place(arguments_i.doInventory.CompareTo("yes", kOXAIgnoreCase) == kOXAEqual, reason);
            if (!status && reason.IsEmpty()) {
                answer_o = kSBOrderPlaced;
                return kOXAStatusSuccess;
            }
        }
        if (status) {
            // Has an effect when the digest could not be read. After a failed Place the claim is
            // already released or left to the recovery, and the call does nothing.
            book_io.Release();
            return status;
        }
    }
    // The order gets its record even when the basket was busy, so the same order cannot go through
    // on a later try. After a Release it has one already, which counts as success.
    if (const OXAAPI_Status status = book_io.AbandonOrder(arguments_i.order))
        return status;
    answer_o = OXAString(kSBOrderAbandoned) + "\r\n" + reason;
    return kOXAStatusSuccess;
}

} // namespace

// Answers in plain text with the state and, for an order abandoned now, the reason on the lines
// after it. Failures of the database or of the request are returned as a status and write no
// answer.
OXAAPI_Status ProcessShoppingBasketAction_PlaceOrder(OXAModuleInfo* info_i, OXAString& output_io)
{
    SBQuery query = SB_Checkout_PlaceQuery(SBPlaceArguments());
    SB_ReadQuery(info_i, query);
    // Comes before any value is used or a table opened, so an unsealed request changes nothing.
    if (!SB_IsSealed(info_i, kSBActionName_PlaceOrder, query))
        return SB_RefuseUnsealed(info_i, kSBActionName_PlaceOrder, "place an order");
    const auto value = [&](const char* name_i) { return SB_QueryValue(query, name_i); };
    SBPlaceArguments arguments;
    arguments.token = value("oxaToken");
    arguments.doInventory = value("doInventory");
    arguments.order = value("order");
    arguments.basket = value("basket");
    arguments.settle = value("step") == "settle";
    // Checked before the data source is opened, since the token and the order become search values
    // and stored keys.
    if (!OXAIsSessionToken(arguments.token) || !IsOrderID(arguments.order)) {
        OXAGlueSetErrorInformation(info_i, "The order could not be read.",
                                   "Please place orders through the checkout tags.");
        return kOXAStatusInvalidParameterValue;
    }
    const DatabaseServices services(info_i, value("odbcDataSource"), value("odbcUsername"), value("odbcPassword"));
    if (services.Status() != kOXAStatusSuccess)
        return OXAModuleReportDatabaseFailure(info_i, kOXAModuleDatabaseNotInitialized);
    // Declared before the book, and so closed after it: the book works on this table by its ID.
    OpenedDatabase data(info_i);
    if (const OXAAPI_Status status = OXAModuleOpenTable(info_i, services, data, kSBDatabase_Name, kSBDataLayout))
        return status;
    SBOrderBook book(info_i, services, data.ID());
    // Building the book has already settled claims of holders that are gone, so an order
    // interrupted earlier may have its final state before the step below asks for it.
    OXAAPI_Status status = book.Status();
    OXAString answer;
    if (!status && arguments.settle) {
        // An order nobody placed is given up now, so that it is never placed
        // later.
        status = book.AbandonOrder(arguments.order);
        // Read back instead of assumed: an order that was placed or is still being placed kept its
        // record, and the caller keeps or removes the order file by this answer.
        if (!status)
            status = book.OrderState(arguments.order, answer);
    } else if (!status) {
        status = PlaceOrder(book, info_i, data.ID(), arguments, answer);
    }
    if (status)
        return status;
    OXAHTTPResponse response;
    response.SetContentType("text/plain");
    output_io << response.GetResponse(answer.GetLength()) << answer;
    return kOXAStatusSuccess;
}
