// oxaShoppingBasket: the basket page. In its display mode it loads the
// basket's configuration, opens the basket's lines, finds the visitor's
// token, adds what a buy form posted, applies the posted deletions and
// quantity changes, and shows the basket.
#include "ShoppingBasketDisplay.h"
#include "ShoppingBasketModule.h"

#include "OXAJulianDay.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleDatabase.h"
#include "OXAModuleSearchValues.h"
#include "OXANumber.h"
#include "OXASessionToken.h"
#include "OXAStringUtility.h"
#include "OXATimestamp.h"
#include "OXATokenizedString.h"
#include "ShoppingBasketAdmin.h"
#include "ShoppingBasketBuyField.h"
#include "ShoppingBasketDatabases.h"

#include <ctime>

namespace {

const OXAStringID kSBParameter_Mode("mode", kOXAIgnoreCase);
const OXAStringID kSBParameter_Handle("handle", kOXAIgnoreCase);
const OXAStringID kSBParameter_PriceRule("priceRule", kOXAIgnoreCase);
const OXAStringID kSBParameter_ShippingRule("shippingRule", kOXAIgnoreCase);
const char kSBMode_Admin[] = "admin";

const char kSBIdentifier_Token[] = "oxaToken";
const char kSBAdminTokenStorageMethod_Both[] = "Both";
// Besides Both and Cookie, any other storage setting falls to the last branch of
// SB_RunProcess_GetToken, which reads the path argument alone. The comparisons there ignore case.
const char kSBAdminTokenStorageMethod_Cookie[] = "Cookie";

// Posted field names are told apart by how they begin. Neither delete prefix is the beginning of
// the other, so the order in which they are tested does not matter. This first prefix has eight
// characters, and SB_RunProcess_RunAdd cuts it off by a fixed number, so the two must change
// together.
const char kSBBuyMePrefix[] = "oxaBuyMe";
const char kSBDeleteItemPrefix[] = "oxaSBDeleteItem";
const char kSBDeleteRadioItemPrefix[] = "oxaSBDeleteRadioItem";
const char kSBModifiableQuantityPrefix[] = "oxaSBModifiableQuantity";

constexpr int kPrecision = 38;
constexpr int kAmountScale = 4;
// In seconds: 28 days make 2,419,200.
constexpr time_t kTokenLifetime = 28 * 24 * 60 * 60;

// The token the visitor sent, when it is one the token maker could have
// made.
OXAString SentToken(const OXAString& text_i)
{
    // A malformed token is treated exactly like a missing one, so callers need only test for an
    // empty result.
    return OXAIsSessionToken(text_i) ? text_i : OXAString();
}

// The token goes into the header as it stands, so callers pass only what SentToken let through or
// what OXAGenerateSessionToken made. The path "/" makes the browser send the cookie for the whole
// site, not just for the basket page.
void SendTokenCookie(OXAModuleInfo* info_i, const OXAString& token_i)
{
    OXAGlueSetHTTPResponseHeader(info_i, "Set-Cookie",
                                 OXAString(kSBIdentifier_Token) + "=" + token_i + "; path=/; expires=" +
                                     SB_RunProcess_GetTokenExpiration());
}

// A quantity as posted: digits with at most one point. False for anything
// else (a sign, a blank, an exponent).
bool ReadQuantity(const OXAString& text_i, OXANumber& quantity_o)
{
    // Digits are counted on both sides of the point, leading zeros included, so "0012.50" counts
    // as six.
    OXAUInt32 digits = 0;
    bool point = false;
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        const char c = text_i[i];
        // A second point falls through to the last branch and fails the text: "1.5" passes,
        // "1.5.2" does not.
        if (c == '.' && !point)
            point = true;
        else if (c >= '0' && c <= '9')
            ++digits;
        else
            return false;
        // Far more digits than any quantity in bounds needs.
        if (digits > 20)
            return false;
    }
    // Catches the empty text and a lone ".", which get through the loop without an error.
    if (digits == 0)
        return false;
    // No sign can get this far, so only the upper bound is left to check. The result is already
    // assigned when that check fails, so a caller must not use it after false.
    quantity_o = OXANumber(text_i);
    return quantity_o <= static_cast<int>(kSBMaximumQuantity);
}

void ReportBadQuantity(OXAModuleInfo* info_i, OXAAPI_Status& status_io, const OXAString& quantity_i)
{
    // Only the first failure of a pass is reported; later ones leave its message and status alone.
    if (status_io != kOXAStatusSuccess)
        return;
    // The value is the visitor's own text and lands in a message written as markup, hence
    // OXAModuleSafeText around it.
    OXAGlueSetErrorInformation(info_i,
                               "The quantity &quot;" + OXAModuleSafeText(quantity_i) +
                                   "&quot; is not a number from 0 to " +
                                   OXAStringUtility::GetStringRepresentation(kSBMaximumQuantity) +
                                   ", so nothing was added or changed for it.",
                               "Please enter a whole or decimal number of items, such as 1 or 2.");
    status_io = kOXAStatusInvalidValue;
}

void ReportBadBuyField(OXAModuleInfo* info_i, OXAAPI_Status& status_io, SBBuyFieldOpening opening_i)
{
    if (status_io != kOXAStatusSuccess)
        return;
    // An unusable key is a matter of the shop's setup, not of the posted field, so it gets a
    // general error and advice for whoever runs the site. The other outcomes are invalid input,
    // with advice for the visitor.
    if (opening_i == kSBBuyFieldNoKey) {
        OXAGlueSetErrorInformation(info_i, "The shopping basket's key is not usable, so no product can be added.",
                                   "Set OXA_SB_ENCRYPTION_KEY to 1 to 16 printable ASCII characters, or leave it "
                                   "unset.");
        status_io = kOXAStatusGeneralError;
        return;
    }
    OXAGlueSetErrorInformation(
        info_i,
        opening_i == kSBBuyFieldMalformed
            ? "A product's price, shipping, weight or quantity multiplier is not a number of at least 0, so it was "
              "not added to the basket."
            : "A product could not be added to the basket: its buy button was not made by this shop, or it was "
              "changed on the way.",
        "Please add the product again from its product page; if this keeps happening, contact the webmaster.");
    status_io = kOXAStatusInvalidValue;
}

// Turns a buy field's text into a number of the fixed precision and scale. The caller names the
// value that stands for an empty text: "0" for price, shipping and weight, but "1" for the
// quantity multiplier, which then leaves the quantity as it is.
OXANumber Amount(const OXAString& text_i, const char* empty_i)
{
    return OXANumber(kPrecision, kAmountScale, text_i.IsEmpty() ? OXAString(empty_i) : text_i);
}

// The visitor's line with the unique ID: its record ID. Token and unique ID
// are taken as they are: the line must hold exactly them.
OXAAPI_Status FindLine(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& token_i, const OXAString& uniqueID_i,
                       bool& found_o, int& recordID_o)
{
    // A line that does not exist is no error: the status is success, found_o is false and
    // recordID_o keeps its old value. Callers have to test both the status and found_o.
    found_o = false;
    OXAGlueDBClearSearchResults(info_i, id_i);
    const OXAString search = OXAModuleSearchCondition(kSBDatabaseField_Token, token_i) + " AND " +
                             OXAModuleSearchCondition(kSBDatabaseField_UniqueID, uniqueID_i);
    if (const OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, id_i, search))
        return status;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, id_i)) {
        // The search only narrows the candidates; this comparison decides. A record that the
        // database's own matching lets through but that differs in either text is passed over.
        if (OXAGlueDBGetTextFieldValue(info_i, id_i, kSBDatabaseField_Token) == token_i &&
            OXAGlueDBGetTextFieldValue(info_i, id_i, kSBDatabaseField_UniqueID) == uniqueID_i) {
            // Returning here leaves the found line as the current record. SB_RunProcess_RunModify
            // relies on that when it sets the quantity and updates without moving first.
            found_o = true;
            recordID_o = OXAGlueDBGetIntegerFieldValue(info_i, id_i, kSBDatabaseField_OXAID);
            return kOXAStatusSuccess;
        }
    }
    return kOXAStatusSuccess;
}

// Builds one basket line from an opened buy field. Success is zero, and each helper does nothing
// once status holds a failure, so the calls can stand in a row without checks: the first failure
// is kept and the record is never added half filled.
OXAAPI_Status AddLine(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& token_i, const OXAString& uniqueID_i,
                      const OXANumber& quantity_i, const SBBuyField& field_i)
{
    const OXAString* values = field_i.values;
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id_i);
    const auto text = [&](const char* name_i, const OXAString& value_i) {
        if (!status)
            status = OXAGlueDBSetTextFieldValue(info_i, id_i, name_i, value_i);
    };
    const auto number = [&](const char* name_i, const OXANumber& value_i) {
        if (!status)
            status = OXAGlueDBSetNumberFieldValue(info_i, id_i, name_i, value_i);
    };
    text(kSBDatabaseField_Token, token_i);
    text(kSBDatabaseField_UniqueID, uniqueID_i);
    number(kSBDatabaseField_Quantity, quantity_i);
    text(kSBDatabaseField_ProductID, values[kSBBuyProductID]);
    text(kSBDatabaseField_Name, values[kSBBuyName]);
    text(kSBDatabaseField_Description, values[kSBBuyDescription]);
    number(kSBDatabaseField_Price, Amount(values[kSBBuyPrice], "0"));
    number(kSBDatabaseField_Shipping, Amount(values[kSBBuyShipping], "0"));
    number(kSBDatabaseField_QuantityMultiplier, Amount(values[kSBBuyQuantityMultiplier], "1"));
    for (OXAUInt32 k = 0; k < 5; ++k) {
        // The named form field's posted value: the visitor's own text.
        OXAString qualifier;
        // Relies on the five qualifier entries following one another in the enumeration: k = 0
        // reads the first, k = 4 the fifth. The entry holds the name of a form field, not the
        // qualifier itself; without a name the qualifier is stored empty.
        const OXAString& argument = values[kSBBuyQualifierPostArgument1 + k];
        if (argument.IsNotEmpty())
            OXAGlueGetPostArgument(info_i, argument, 0, qualifier, OXAString());
        text(kSBDatabaseField_Qualifier[k], qualifier);
    }
    text(kSBDatabaseField_TaxRule, values[kSBBuyTaxRule]);
    text(kSBDatabaseField_ProductDB, values[kSBBuyProductDB]);
    text(kSBDatabaseField_InventoryFieldName, values[kSBBuyInventoryFieldName]);
    text(kSBDatabaseField_ProductIDFieldName, values[kSBBuyProductIDFieldName]);
    number(kSBDatabaseField_Weight, Amount(values[kSBBuyWeight], "0"));
    text(kSBDatabaseField_PriceRule, values[kSBBuyPriceRule]);
    text(kSBDatabaseField_ShippingRule, values[kSBBuyShippingRule]);
    if (!status)
        status = OXAGlueDBAddRecord(info_i, id_i);
    return status;
}

// Runs one display request in a fixed order: configuration, table, token, additions, changes,
// display. The token has to be settled before the lines are touched, because it marks whose they
// are, and display comes last so that the page shows the basket after the posted changes.
OXAAPI_Status SB_RunProcess(OXAModuleInfo* info_i, const DatabaseServices& services_i, OXAString& output_io,
                            const OXAString& handle_i)
{
    OXASBConfiguration configuration;
    if (const OXAAPI_Status status = SB_LoadConfigs_ProcessMode(info_i, services_i, handle_i, configuration))
        return status;
    OpenedDatabase data(info_i);
    if (const OXAAPI_Status status = OXAModuleOpenTable(info_i, services_i, data, kSBDatabase_Name, kSBDataLayout))
        return status;

    OXAString token;
    SB_RunProcess_GetToken(info_i, configuration, token);
    OXAAPI_Status status = kOXAStatusSuccess;
    // Without a token there is no basket of the visitor's own: nothing is
    // added, changed or shown (never a basket shared by every visitor who
    // has none).
    if (token.IsNotEmpty()) {
        status = SB_RunProcess_RunAdd(info_i, data.ID(), token);
        // Changes are applied even when an addition failed, so one bad buy field does not cost the
        // visitor the posted deletions. Of two failures, the status of the addition is returned.
        const OXAAPI_Status modified = SB_RunProcess_RunModify(info_i, data.ID(), token);
        if (!status)
            status = modified;
    }
    if (status)
        return status;

    OXAString itemTemplate = OXAGlueGetTagBody(info_i);
    OXAString head;
    OXAString foot;
    // Head and foot are filled only along with the default template; with a template from the tag
    // body they stay empty and the lines stand alone.
    const bool defaultTemplate = itemTemplate.IsEmpty();
    if (defaultTemplate)
        itemTemplate = SB_RunProcess_GetDefaultTemplate(head, foot);
    OXAString priceRule;
    OXAString shippingRule;
    OXAGlueGetTagParameter(info_i, kSBParameter_PriceRule, 0, priceRule, OXAString());
    OXAGlueGetTagParameter(info_i, kSBParameter_ShippingRule, 0, shippingRule, OXAString());
    // Rendered into a text of its own, so a failing display adds nothing to output_io.
    OXAString lines;
    status = SB_RunProcess_RunDisplay(info_i, services_i, data.ID(), lines, token, itemTemplate, priceRule,
                                      shippingRule, OXAString(), OXAString(), false);
    if (status)
        return status;
    output_io << head << lines << foot;
    return kOXAStatusSuccess;
}

} // namespace

// Gives the moment 28 days from now as the date text for a cookie's expires attribute. The time is
// broken down in UTC, since that date form is stated in GMT.
OXAString SB_RunProcess_GetTokenExpiration()
{
    const time_t when = time(nullptr) + kTokenLifetime;
    struct tm parts;
    gmtime_r(&when, &parts);
    // The C library counts years from 1900 and months from 0, so January 2030 arrives as 130 and 0
    // and leaves as 2030 and 1.
    const OXATimestamp expiry(static_cast<OXAUInt16>(parts.tm_year + 1900), static_cast<OXAUInt8>(parts.tm_mon + 1),
                              static_cast<OXAUInt8>(parts.tm_mday), static_cast<OXAUInt8>(parts.tm_hour),
                              static_cast<OXAUInt8>(parts.tm_min), static_cast<OXAUInt8>(parts.tm_sec));
    return expiry.Get(OXATimestamp::kFormatRFC1123, false, OXANumber(0));
}

// Settles which token the request works with, by the configured storage method. The status is
// success on every path; having no token shows only as an empty token_o, which SB_RunProcess tests
// before it adds or changes anything.
OXAAPI_Status SB_RunProcess_GetToken(OXAModuleInfo* info_i, const OXASBConfiguration& configuration_i,
                                     OXAString& token_o)
{
    const OXAString& method = configuration_i.Get(kSBConfig_TokenStorageMethod);
    if (method.CompareTo(kSBAdminTokenStorageMethod_Both, kOXAIgnoreCase) == kOXAEqual) {
        OXAString argument;
        OXAGlueGetPathArgument(info_i, kSBIdentifier_Token, 0, argument, OXAString());
        // With Both, the path argument decides and the cookie follows it; the cookie is sent again
        // only when the two differ.
        token_o = SentToken(argument);
        if (OXAGlueGetCookie(info_i, kSBIdentifier_Token) != token_o)
            SendTokenCookie(info_i, token_o);
    } else if (method.CompareTo(kSBAdminTokenStorageMethod_Cookie, kOXAIgnoreCase) == kOXAEqual) {
        token_o = SentToken(OXAGlueGetCookie(info_i, kSBIdentifier_Token));
        // Only this method makes a new token. A cookie that already holds a well-formed one is not
        // sent again, so its 28 days run from when it was set and not from the latest visit.
        if (token_o.IsEmpty()) {
            token_o = OXAGenerateSessionToken();
            SendTokenCookie(info_i, token_o);
        }
    } else {
        OXAString argument;
        OXAGlueGetPathArgument(info_i, kSBIdentifier_Token, 0, argument, OXAString());
        token_o = SentToken(argument);
    }
    return kOXAStatusSuccess;
}

// Adds a line for each posted buy field with a quantity above 0. A bad quantity or buy field is
// reported and skipped while the remaining fields are still added, so a failure status does not
// mean that nothing was stored.
OXAAPI_Status SB_RunProcess_RunAdd(OXAModuleInfo* info_i, OXAUInt32 dataDatabaseID_i, const OXAString& token_i)
{
    OXAAPI_Status status = kOXAStatusSuccess;
    // One stamp for every field of the request.
    const OXAString stamp = OXAJulianDay().GetRealValue().GetStringRepresentation() + ".";
    OXAString name;
    OXAString value;
    for (OXAUInt32 index = 0; OXAGlueGetPostArgumentByIndex(info_i, index, name, value); ++index) {
        if (!name.BeginsWith(kSBBuyMePrefix, 0))
            continue;
        // An empty box adds nothing; so does 0.
        OXANumber quantity;
        if (value.IsEmpty())
            continue;
        if (!ReadQuantity(value, quantity)) {
            ReportBadQuantity(info_i, status, value);
            continue;
        }
        // Tested before the field is opened, so a buy field left at 0 raises no complaint even if
        // it could not be opened.
        if (!(quantity > 0))
            continue;
        SBBuyField field;
        const SBBuyFieldOpening opening = SB_OpenBuyField(info_i, name.GetSubstring(9, kOXAToEnd), field);
        if (opening != kSBBuyFieldRead) {
            ReportBadBuyField(info_i, status, opening);
            continue;
        }
        // The unique ID is the stamp followed by the field's position in the request: with the
        // stamp "2460000.25." the field at index 3 gets "2460000.25.3". The position keeps apart
        // two products bought with one form, which share the stamp.
        const OXAAPI_Status added = AddLine(info_i, dataDatabaseID_i, token_i,
                                            stamp + OXAStringUtility::GetStringRepresentation(index), quantity, field);
        if (added) {
            if (!status)
                status = added;
            // A line that cannot be stored ends the loop, unlike a bad field. An earlier field's
            // failure still keeps its place as the returned status.
            break;
        }
    }
    return status;
}

// Applies posted deletions and quantity changes field by field, up to the first failure. What was
// changed before that point stays changed.
OXAAPI_Status SB_RunProcess_RunModify(OXAModuleInfo* info_i, OXAUInt32 dataDatabaseID_i, const OXAString& token_i)
{
    OXAAPI_Status status = kOXAStatusSuccess;
    OXAString name;
    OXAString value;
    for (OXAUInt32 index = 0; status == kOXAStatusSuccess && OXAGlueGetPostArgumentByIndex(info_i, index, name, value);
         ++index) {
        // A plain delete field counts by its presence, whatever its value. A radio field is posted
        // for either choice, so it deletes only when its value is "remove", in any case.
        const bool deletion = name.BeginsWith(kSBDeleteItemPrefix, 0) ||
                              (name.BeginsWith(kSBDeleteRadioItemPrefix, 0) &&
                               value.CompareTo("remove", kOXAIgnoreCase) == kOXAEqual);
        const bool change = !deletion && name.BeginsWith(kSBModifiableQuantityPrefix, 0);
        if (!deletion && !change)
            continue;
        // The field name carries the data: part 1 is the line's unique ID, and for a quantity
        // field part 2 is the quantity the page showed.
        const OXATokenizedString parts(name, kBuyMeDelimiter);
        OXANumber quantity;
        if (change) {
            // A negative quantity, like 0, changes nothing.
            if (value.BeginsWith('-', 0))
                continue;
            if (!ReadQuantity(value, quantity)) {
                ReportBadQuantity(info_i, status, value);
                break;
            }
            // 0 or less changes nothing; nor does the quantity shown.
            OXANumber shown;
            // Compared as numbers, so "2.0" posted over a shown "2" is no change. Skipping
            // untouched boxes also keeps an old page from writing its quantities over ones changed
            // elsewhere since. If the shown part cannot be read, the posted quantity is applied.
            if (!(quantity > 0) || (ReadQuantity(parts[2], shown) && quantity == shown))
                continue;
        }
        bool found = false;
        int recordID = 0;
        // The unique ID comes from the request, but the search also demands this visitor's token,
        // so an ID from another basket finds nothing.
        status = FindLine(info_i, dataDatabaseID_i, token_i, parts[1], found, recordID);
        // A missing line is passed over quietly, as when a deletion is posted twice. A failure
        // also continues, and the loop condition then ends the loop.
        if (status || !found)
            continue;
        if (deletion) {
            OXAGlueDBDeleteRecord(info_i, dataDatabaseID_i, recordID);
        } else {
            status = OXAGlueDBSetNumberFieldValue(info_i, dataDatabaseID_i, kSBDatabaseField_Quantity, quantity);
            if (!status)
                OXAGlueDBUpdateRecord(info_i, dataDatabaseID_i);
        }
    }
    return status;
}

// Entry point of the tag. Every mode other than "admin", including a misspelt one, runs the
// display. The database services are checked before the handle, so with the database down that
// failure is reported even when the handle is missing too.
OXAAPI_Status ProcessShoppingBasket(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString mode;
    OXAGlueGetTagParameter(info_i, kSBParameter_Mode, 0, mode, OXAString("display"));
    // The administration passes its gate before it starts the database.
    if (mode.CompareTo(kSBMode_Admin, kOXAIgnoreCase) == kOXAEqual)
        return SB_RunAdmin(info_i, output_io);
    const DatabaseServices services(info_i);
    if (services.Status() != kOXAStatusSuccess)
        return OXAModuleReportDatabaseFailure(info_i, kOXAModuleDatabaseNotInitialized);
    OXAString handle;
    if (!OXAGlueGetRequiredTagParameter(info_i, kSBParameter_Handle, 0, handle))
        return kOXAStatusMissingRequiredParameter;
    return SB_RunProcess(info_i, services, output_io, handle);
}
