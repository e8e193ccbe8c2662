// The basket display: the visitor's lines through the item template, each
// priced by its rules, and the basket's totals.
#include "ShoppingBasketDisplay.h"

#include "OXAModuleAPIGlue.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleDatabase.h"
#include "OXAModuleSearchValues.h"
#include "OXANumber.h"
#include "OXAStringUtility.h"
#include "ShoppingBasketBuyField.h"
#include "ShoppingBasketDatabases.h"
#include "ShoppingBasketRules.h"

namespace {

// Lists a visitor's basket lines through an item template and adds up price, shipping, tax, weight
// and quantity. A search by token yields the records; each is charged by its own rules or by plain
// multiplication, and then its placeholders are filled in. Basket-wide rules run after the loop on
// the sums, price first, because shipping and tax take the price total as input. One status runs
// through all of it: the first non-zero value ends the work, and since rows and totals are handed
// out only at the end, a failure leaves no half-written basket.
const char kSBPageVariable_PriceTotal[] = "oxaSBSubtotal";
const char kSBPageVariable_ShippingTotal[] = "oxaSBShippingTotal";
const char kSBPageVariable_Total[] = "oxaSBTotal";

// These start the names of the form inputs built for each line; the delimiter and the line's
// unique ID follow, so a posted field can be traced to its line.
const char kSBDeleteItemPrefix[] = "oxaSBDeleteItem";
const char kSBDeleteRadioItemPrefix[] = "oxaSBDeleteRadioItem";
const char kSBModifiableQuantityPrefix[] = "oxaSBModifiableQuantity";

// Head, item and foot form one table: the head opens it with six columns, each item adds a row of
// six cells, and the foot closes it. A column added to one needs the same change in the others,
// including the foot's colspan of 5.
const char kDefaultHead[] =
    "\r\n<table border=\"1\">\r\n\t<tr>\r\n\t\t<th>\r\n\t\t\t&nbsp;\r\n\t\t</th>\r\n\t\t<th>\r\n\t\t\tQuantity\r\n"
    "\t\t</th>\r\n\t\t<th>\r\n\t\t\tProduct ID\r\n\t\t</th>\r\n\t\t<th>\r\n\t\t\tName\r\n\t\t</th>\r\n\t\t<th>\r\n"
    "\t\t\tPrice (ea.)\r\n\t\t</th>\r\n\t\t<th>\r\n\t\t\tTotal Price\r\n\t\t</th>\r\n\t</tr>";
const char kDefaultItem[] =
    "\r\n\t<tr>\r\n\t\t<td align=\"center\">&nbsp;\r\n\t\t\t&oxaSBDeleteTrashcan;\r\n&nbsp;        </td>\r\n"
    "\t\t<td>&nbsp;\r\n\t\t\t&oxaSBModifiableQuantity;\r\n        </td>\r\n\t\t<td>&nbsp;\r\n"
    "\t\t\t&oxaDBFieldProductID;\r\n        </td>\r\n\t\t<td>&nbsp;\r\n\t\t\t&oxaDBFieldName;\r\n\t\t</td>\r\n"
    "\t\t<td align=\"right\">&nbsp;\r\n\t\t\t$&oxaDBFieldPrice;\r\n\t\t</td>\r\n\t\t<td align=\"right\">&nbsp;\r\n"
    "\t\t\t$&oxaSBItemPriceTotal;\r\n\t\t</td>\r\n\t</tr>";
// The oxaGet tags read page variables that SB_RunProcess_RunDisplay sets at its end, so the foot
// has to be processed after that call, and only its page form (totalsAsText_i false) fills them.
const char kDefaultFoot[] =
    "\r\n\t<tr>\r\n\t\t<td colspan=\"5\" align=\"right\">\r\n\t\t\tShipping Total\r\n\t\t</td>\r\n"
    "\t\t<td align=\"right\">\r\n\t\t\t$<oxaGet name=\"oxaSBShippingTotal\">\r\n\t\t</td>\r\n\t</tr>\r\n\t<tr>\r\n"
    "\t\t<td colspan=\"5\" align=\"right\">\r\n\t\t\tTotal\r\n\t\t</td>\r\n\t\t<td align=\"right\">\r\n"
    "\t\t\t$<oxaGet name=\"oxaSBTotal\">\r\n\t\t</td>\r\n\t</tr>\r\n</table>";

// Money: at least two fraction digits, never rounded; null and zero "0.00".
OXAString Money(const OXANumber& number_i)
{
    return number_i.GetStringRepresentation(2, false);
}

// A value written into the page from the basket's own data (the shop's
// buy button): it runs no tag of the engine.
OXAString Inert(OXAString text_i)
{
    // The text came in by value, so the change stays in this copy.
    OXAStringUtility::NeutralizeEngineTags(text_i);
    return text_i;
}

OXANumber Times(const OXANumber& left_i, const OXANumber& right_i)
{
    // Multiplies a copy, because *= changes its left operand.
    OXANumber product = left_i;
    product *= right_i;
    return product;
}

// Running sums over the lines. The quantity counts units, not ordered pieces: 3 ordered with a
// multiplier of 12 add 36.
struct Totals
{
    OXANumber price{38, 4};
    OXANumber shipping{38, 4};
    OXANumber tax{38, 4};
    OXANumber weight{38, 4};
    OXANumber quantity{38, 4};
};

} // namespace

OXAString SB_RunProcess_GetDefaultTemplate(OXAString& head_io, OXAString& foot_io)
{
    // Head and foot are appended, so text the caller already holds stays in front; the item
    // template is the return value.
    head_io << kDefaultHead;
    foot_io << kDefaultFoot;
    return kDefaultItem;
}

OXAAPI_Status SB_RunProcess_RunDisplay(OXAModuleInfo* info_i, const DatabaseServices& services_i,
                                       OXAUInt32 dataDatabaseID_i, OXAString& output_io, const OXAString& token_i,
                                       const OXAString& template_i, const OXAString& basketPriceRule_i,
                                       const OXAString& basketShippingRule_i, const OXAString& basketTaxRule_i,
                                       const OXAString& customerLocations_i, bool totalsAsText_i,
                                       SBVisitorText visitorText_i)
{
    // Prepared once, then handed to every line rule and basket rule below.
    const OXAStringID region = SB_PrepareRuleRegion(info_i, services_i);
    // Opened only when a rule is not in the cache yet.
    struct
    {
        // One table object per kind of rule serves all the lines and the basket-wide rule after
        // them.
        SBRuleTable price, shipping, tax;
    } rules = {{info_i, services_i, kSBPriceRuleDatabase_Name, kSBPriceRuleLayout},
               {info_i, services_i, kSBShippingRuleDatabase_Name, kSBShippingRuleLayout},
               {info_i, services_i, kSBTaxRuleDatabase_Name, kSBTaxRuleLayout}};

    OXAAPI_Status status = kOXAStatusSuccess;
    Totals totals;
    // Rows gather here and reach output_io only once the basket rules have succeeded too.
    OXAString lines;
    // An empty token has no lines (no basket is shared by every visitor
    // without one).
    if (token_i.IsNotEmpty()) {
        // Drops the results of an earlier search, so that the loop walks this token's records
        // alone.
        OXAGlueDBClearSearchResults(info_i, dataDatabaseID_i);
        status = OXAGlueDBExecuteSearch(info_i, dataDatabaseID_i,
                                        OXAModuleSearchCondition(kSBDatabaseField_Token, token_i));
    }
    // An empty token or a failed search starts the loop as "not found", which skips the body.
    // Running out of records is no error: an empty basket still goes on to its totals.
    for (OXAAPI_Status moved = token_i.IsEmpty() || status ? kOXAStatusNotFound
                                                           : OXAGlueDBMoveFirstRecord(info_i, dataDatabaseID_i);
         moved == kOXAStatusSuccess && status == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, dataDatabaseID_i)) {
        const auto text = [&](const char* field_i) {
            return OXAGlueDBGetTextFieldValue(info_i, dataDatabaseID_i, field_i);
        };
        const auto number = [&](const char* field_i) {
            return OXAGlueDBGetNumberFieldValue(info_i, dataDatabaseID_i, field_i);
        };
        // The engine's text equality ignores letter case: the line must
        // hold the token itself.
        if (text(kSBDatabaseField_Token) != token_i)
            continue;
        const OXANumber quantity = number(kSBDatabaseField_Quantity);
        const OXANumber multiplier = number(kSBDatabaseField_QuantityMultiplier);
        const OXANumber price = number(kSBDatabaseField_Price);
        const OXANumber shipping = number(kSBDatabaseField_Shipping);
        const OXANumber weight = number(kSBDatabaseField_Weight);
        const OXAString priceRule = text(kSBDatabaseField_PriceRule);
        const OXAString shippingRule = text(kSBDatabaseField_ShippingRule);
        const OXAString taxRule = text(kSBDatabaseField_TaxRule);
        // Price, shipping and weight are per unit: 3 ordered with a multiplier of 12 at 0.50 make
        // 36 units and 18.00. Rules get quantity and multiplier separately instead.
        const OXANumber units = Times(quantity, multiplier);

        // A line's own price rule counts only while the basket has none. With a basket price rule
        // the line falls back to units times price, and the sum of those products is what the
        // basket rule later works on.
        OXANumber lineTotal(38, 4);
        if (basketPriceRule_i.IsEmpty() && priceRule.IsNotEmpty())
            status = SB_RunProcess_CalculatePriceTotal(info_i, rules.price, quantity, multiplier, price, weight,
                                                       priceRule, region, false, lineTotal);
        else
            lineTotal = Times(units, price);
        if (status)
            break;
        // Follows the price because a shipping rule takes the line's price total as input. Under a
        // basket shipping rule the line's fixed shipping is still added up.
        OXANumber lineShipping(38, 4);
        if (basketShippingRule_i.IsEmpty() && shippingRule.IsNotEmpty())
            status = SB_RunProcess_CalculateShipping(info_i, rules.shipping, quantity, multiplier, lineTotal,
                                                     weight, shippingRule, region, false, lineShipping);
        else
            lineShipping = Times(units, shipping);
        if (status)
            break;
        // Starts at an explicit zero because, unlike price and shipping, it has no other branch: a
        // line without a tax rule, or under a basket tax rule, adds this value as it stands.
        OXANumber lineTax(38, 4, "0");
        if (basketTaxRule_i.IsEmpty() && taxRule.IsNotEmpty())
            status = SB_RunProcess_RunTaxChain(info_i, rules.tax, taxRule, region, lineTotal,
                                               customerLocations_i, false, lineTax);
        if (status)
            break;
        // Price and shipping of the line, without its tax.
        OXANumber lineSum = lineTotal;
        lineSum += lineShipping;
        totals.price += lineTotal;
        totals.shipping += lineShipping;
        totals.tax += lineTax;
        totals.weight += Times(units, weight);
        totals.quantity += units;

        // Folding comes before the tags are made inert, so that the latter step sees the text
        // exactly as it will be written.
        const auto visitor = [&](const OXAString& text_i) {
            return visitorText_i == kSBVisitorTextAsHTML ? OXAModuleSafeText(text_i)
                                                         : Inert(SB_FoldLineBreaks(text_i));
        };
        const OXAString uniqueID = text(kSBDatabaseField_UniqueID);
        // Used twice in the quantity input: in its name, as the quantity at the time of display,
        // and in its value, which the visitor can edit.
        const OXAString shownQuantity = quantity.GetStringRepresentation();
        // Encoded because it goes inside the name attributes of the inputs below.
        const OXAString safeID = OXAModuleSafeText(uniqueID);
        // Applied from top to bottom, each entry to the result of those before it, so the order of
        // the entries matters.
        const OXAString placeholders[][2] = {
            {"&oxaDBFieldToken;", Inert(text(kSBDatabaseField_Token))},
            {"&oxaDBFieldQuantity;", shownQuantity},
            {"&oxaDBFieldQuantityMultiplier;", Money(multiplier)},
            {"&oxaDBFieldProductDB;", Inert(text(kSBDatabaseField_ProductDB))},
            {"&oxaDBFieldProductID;", Inert(text(kSBDatabaseField_ProductID))},
            {"&oxaDBFieldName;", Inert(text(kSBDatabaseField_Name))},
            {"&oxaDBFieldDescription;", Inert(text(kSBDatabaseField_Description))},
            {"&oxaDBFieldPrice;", Money(price)},
            {"&oxaDBFieldShipping;", Money(shipping)},
            // The visitor's own text: shown, never markup.
            {"&oxaDBFieldQualifier1;", visitor(text(kSBDatabaseField_Qualifier[0]))},
            {"&oxaDBFieldQualifier2;", visitor(text(kSBDatabaseField_Qualifier[1]))},
            {"&oxaDBFieldQualifier3;", visitor(text(kSBDatabaseField_Qualifier[2]))},
            {"&oxaDBFieldQualifier4;", visitor(text(kSBDatabaseField_Qualifier[3]))},
            {"&oxaDBFieldQualifier5;", visitor(text(kSBDatabaseField_Qualifier[4]))},
            {"&oxaDBFieldWeight;", Money(weight)},
            {"&oxaDBFieldOXAIDFIELD;",
             OXAStringUtility::GetStringRepresentation(
                 static_cast<OXASInt32>(OXAGlueDBGetIntegerFieldValue(info_i, dataDatabaseID_i, kSBDatabaseField_OXAID)))},
            {"&oxaSBItemPriceTotal;", Money(lineTotal)},
            {"&oxaSBItemShippingTotal;", Money(lineShipping)},
            {"&oxaSBItemTotal;", Money(lineSum)},
            {"&oxaSBDeleteTrashcan;", OXAString("<input type=\"image\" name=\"") + kSBDeleteItemPrefix +
                                          kBuyMeDelimiter + safeID + kBuyMeDelimiter +
                                          "\" src=\"ImageServer.oxamodule?name=ShoppingBasketTrashcan\" border=\"0\">"},
            {"&oxaSBDeleteRadioButtons;", OXAString("<input type=\"radio\" name=\"") + kSBDeleteRadioItemPrefix +
                                              kBuyMeDelimiter + safeID +
                                              "\" value=\"keep\" checked>Keep<input type=\"radio\" name=\"" +
                                              kSBDeleteRadioItemPrefix + kBuyMeDelimiter + safeID +
                                              "\" value=\"remove\">Remove&nbsp;"},
            {"&oxaSBModifiableQuantity;", OXAString("<input type=\"text\" name=\"") + kSBModifiableQuantityPrefix +
                                              kBuyMeDelimiter + safeID + kBuyMeDelimiter + shownQuantity +
                                              "\" value=\"" + shownQuantity + "\" size=\"3\">"},
        };
        // Each record starts from a fresh copy of the template; a placeholder missing from the
        // list stays in the text unchanged.
        OXAString line = template_i;
        for (const auto& placeholder : placeholders)
            line.ReplaceAll(placeholder[0], placeholder[1], kOXAIgnoreCase);
        lines << line;
    }
    // A failed search and a rule that broke off the loop both end here, before anything is
    // written.
    if (status)
        return status;

    if (basketPriceRule_i.IsNotEmpty()) {
        // Copied because totals.price is both the rule's input and the place for its result. The
        // multiplier is 1 since totals.quantity already contains each line's multiplier.
        const OXANumber price = totals.price;
        status = SB_RunProcess_CalculatePriceTotal(info_i, rules.price, totals.quantity, OXANumber(1), price,
                                                   totals.weight, basketPriceRule_i, region, true, totals.price);
    }
    if (!status && basketShippingRule_i.IsNotEmpty()) {
        // The basket's charge comes on top of the lines' shipping: 4.00 from the lines and a
        // charge of 5.00 give 9.00. The rule sees the price total as the basket price rule left
        // it.
        OXANumber charge(38, 4);
        status = SB_RunProcess_CalculateShipping(info_i, rules.shipping, totals.quantity, OXANumber(1),
                                                 totals.price, totals.weight, basketShippingRule_i, region, true,
                                                 charge);
        totals.shipping += charge;
    }
    // The lines skipped their own tax in this case, so totals.tax has taken in only zeros before
    // the rule fills it.
    if (!status && basketTaxRule_i.IsNotEmpty())
        status = SB_RunProcess_RunTaxChain(info_i, rules.tax, basketTaxRule_i, region, totals.price,
                                           customerLocations_i, true, totals.tax);
    if (status)
        return status;

    output_io << lines;
    OXANumber total = totals.price;
    total += totals.shipping;
    // The text form adds tax to the total and lists it; the page form does neither. Price 20,
    // shipping 5 and tax 2 give "20.00,5.00,2.00,27.00" as text, but 25.00 in the page's total.
    if (totalsAsText_i) {
        total += totals.tax;
        output_io << "\r\n\r\n" << Money(totals.price) << "," << Money(totals.shipping) << "," << Money(totals.tax)
                  << "," << Money(total);
    } else {
        OXAGlueSetPageVariable(info_i, kSBPageVariable_PriceTotal, Money(totals.price));
        OXAGlueSetPageVariable(info_i, kSBPageVariable_ShippingTotal, Money(totals.shipping));
        OXAGlueSetPageVariable(info_i, kSBPageVariable_Total, Money(total));
    }
    return kOXAStatusSuccess;
}

OXAString SB_FoldLineBreaks(const OXAString& text_i)
{
    OXAString folded;
    // True while the previous byte was a CR or LF, so only the first byte of a run writes a blank:
    // "a\r\n\r\nb" becomes "a b". A blank between two breaks ends the run, so "a\n \nb" keeps
    // three blanks.
    bool inBreak = false;
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        const char byte = text_i[i];
        const bool lineBreak = byte == '\r' || byte == '\n';
        if (!lineBreak)
            folded.Append(byte);
        else if (!inBreak)
            folded.Append(' ');
        inBreak = lineBreak;
    }
    return folded;
}
