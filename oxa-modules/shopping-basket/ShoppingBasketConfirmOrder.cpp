// oxaConfirmOrder: the confirmation page of the checkout (see
// ShoppingBasketConfirmOrder.h).
#include "ShoppingBasketConfirmOrder.h"

#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

namespace {

// Matched ignoring case anywhere in the tag body. BuildProductInfo puts the default item template
// in its place and then adds the default header and footer too.
const char kSBPlaceholder_DefaultTemplate[] = "&oxaSBDefaultTemplate;";
const char kSBPaymentMethod_CreditCard[] = "Credit Card";
const char kSBPaymentMethod_PurchaseOrder[] = "Purchase Order";
const char kSBAdminCustomerInfoGatheringMethod_Manual[] = "Manual";

// Entry i names the page variable that receives totals[i] in BuildProductInfo, so this order has
// to stay that of the totals SB_Checkout_SplitProductList hands back. The footer shows tax before
// shipping, which does no harm because it reads the variables by name.
const char* const kTotalsVariables[4] = {"oxaSBSubtotal", "oxaSBShippingTotal", "oxaSBTax", "oxaSBTotal"};

// Compares the whole value ignoring case, so "credit card" matches "Credit Card" but "Credit" does
// not.
bool Is(const OXAString& value_i, const char* word_i)
{
    return value_i.CompareTo(word_i, kOXAIgnoreCase) == kOXAEqual;
}

// The lookup's result is dropped and the default is the empty string, so callers cannot tell an
// absent attribute from an empty one.
OXAString Parameter(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, OXAString());
    return value;
}

// name_i is the name of a form input, as held in the members of PostArgumentSetStruct, and value_o
// receives what the visitor posted under it. Callers use the result to leave out rows for inputs
// that were not posted.
bool Posted(OXAModuleInfo* info_i, const OXAString& name_i, OXAString& value_o)
{
    return OXAGlueGetPostArgument(info_i, name_i, 0, value_o, OXAString());
}

// One summary row; the last four labels of a section put their line break
// before the closing cell instead of before the row.
void AddRow(OXAString& section_io, const char* label_i, const OXAString& value_i, bool trailingBreak_i = false)
{
    // The value is escaped here and the label is written as it stands, so callers pass raw values
    // and fixed label text. A value escaped beforehand would be escaped twice.
    section_io << (trailingBreak_i ? "" : "\r\n") << "<tr><td align=\"right\" width=\"50%\">" << label_i
               << "</td><td width=\"50%\">" << OXAStringUtility::GetHTMLAttributeSafeString(value_i)
               << (trailingBreak_i ? "\r\n</td></tr>" : "</td></tr>");
}

// Adds nothing when the input was not posted. A section whose inputs are all missing therefore
// keeps an empty row string, which Section turns into no table at all.
void AddPostedRow(OXAModuleInfo* info_i, OXAString& section_io, const char* label_i, const OXAString& name_i,
                  bool trailingBreak_i = false)
{
    OXAString value;
    if (Posted(info_i, name_i, value))
        AddRow(section_io, label_i, value, trailingBreak_i);
}

// rows_i is inserted as finished markup, so its values must already have been escaped, as AddRow
// does.
OXAString Section(const char* title_i, const OXAString& rows_i)
{
    if (rows_i.IsEmpty())
        return OXAString();
    return OXAString("<table cellpadding=\"3\" cellspacing=\"3\">\r\n<tr><td colspan=\"2\" align=\"center\">"
                     "<font size=\"+2\">") +
           title_i + "</font></td></tr>" + rows_i + "</table>";
}

// Drives the billing and shipping summaries from one list, in display order. Each entry holds
// pointers to two members of the argument-name set: for "City:" the loop reads
// fields_i.BillingCity for one table and fields_i.ShippingCity for the other. A new address field
// needs one entry here and both members in the struct.
const struct
{
    const char* label;
    OXAString PostArgumentSetStruct::*billing;
    OXAString PostArgumentSetStruct::*shipping;
    bool trailingBreak;
} kAddressRows[] = {
    {"Name:", &PostArgumentSetStruct::BillingName, &PostArgumentSetStruct::ShippingName, false},
    {"Company:", &PostArgumentSetStruct::BillingCompany, &PostArgumentSetStruct::ShippingCompany, false},
    {"Address:", &PostArgumentSetStruct::BillingAddress, &PostArgumentSetStruct::ShippingAddress, false},
    {"City:", &PostArgumentSetStruct::BillingCity, &PostArgumentSetStruct::ShippingCity, false},
    {"State:", &PostArgumentSetStruct::BillingState, &PostArgumentSetStruct::ShippingState, false},
    {"Province:", &PostArgumentSetStruct::BillingProvince, &PostArgumentSetStruct::ShippingProvince, false},
    {"Zip Code:", &PostArgumentSetStruct::BillingZipCode, &PostArgumentSetStruct::ShippingZipCode, false},
    {"Country:", &PostArgumentSetStruct::BillingCountry, &PostArgumentSetStruct::ShippingCountry, true},
    {"Phone:", &PostArgumentSetStruct::BillingPhone, &PostArgumentSetStruct::ShippingPhone, true},
    {"Fax:", &PostArgumentSetStruct::BillingFax, &PostArgumentSetStruct::ShippingFax, true},
    {"Email:", &PostArgumentSetStruct::BillingEmail, &PostArgumentSetStruct::ShippingEmail, true},
};

// The product lines through the item template (the tag body), with the
// default table around them when the body asks for it; sets the totals.
OXAAPI_Status BuildProductInfo(OXAModuleInfo* info_i, const SBCheckoutParameters& parameters_i,
                               const OXAString& token_i, OXAString& output_io)
{
    OXAString header;
    OXAString footer;
    const OXAString defaultTemplate = ConfirmOrder_BuildDisplay_GetDefaultTemplate(header, footer);
    // Three cases follow. An empty body takes the default template with its frame, a body with the
    // placeholder keeps its own text around the default template and gets the frame, and any other
    // body is used alone, without header or footer. The totals are handled the same way in all
    // three.
    OXAString itemTemplate = OXAGlueGetTagBody(info_i);
    bool framed = itemTemplate.IsEmpty();
    if (framed)
        itemTemplate = defaultTemplate;
    else if (itemTemplate.ReplaceAll(kSBPlaceholder_DefaultTemplate, defaultTemplate, kOXAIgnoreCase) > 0)
        framed = true;

    SBProductListArguments arguments;
    arguments.odbcDataSource = parameters_i.odbcDataSource;
    arguments.odbcUsername = parameters_i.odbcUsername;
    arguments.priceRule = Parameter(info_i, "priceRule");
    arguments.shippingRule = Parameter(info_i, "shippingRule");
    arguments.taxRule = Parameter(info_i, "taxRule");
    arguments.customerLocation = Parameter(info_i, "customerLocation");
    OXAString body;
    // A nonzero status is a failure and leaves at once, before any total is set or any text is
    // added to output_io.
    if (const OXAAPI_Status status = SB_Checkout_GetProductList(info_i, parameters_i.shoppingBasketURL, token_i,
                                                                arguments, itemTemplate, body))
        return status;
    OXAString lines;
    OXAString totals[4];
    // The footer's oxaGet tags read these when the engine runs the output.
    if (SB_Checkout_SplitProductList(body, lines, totals))
        for (int i = 0; i < 4; ++i)
            OXAGlueSetPageVariable(info_i, kTotalsVariables[i], totals[i]);
    // The header opens a table that the footer closes, so both hang on the same flag and must be
    // written together or not at all.
    if (framed)
        output_io << header;
    output_io << lines;
    if (framed)
        output_io << footer;
    return kOXAStatusSuccess;
}

} // namespace

// Works from the right so that the digits kept are the last four, wherever separators stand.
// "1234-56" becomes "**34*56": 6 and 5 are kept, the dash is starred, 4 and 3 are kept, and the
// rest is starred. The length does not change.
OXAString SB_MaskCardNumber(const OXAString& number_i)
{
    OXAString masked = number_i;
    int digitsKept = 0;
    // The index is unsigned, so it is tested before it is lowered. The body sees length - 1 down
    // to 0, and an empty string never enters the loop.
    for (OXAUInt32 i = masked.GetLength(); i-- > 0;) {
        const char c = masked[i];
        if (digitsKept < 4 && c >= '0' && c <= '9')
            ++digitsKept;
        else
            masked.SetAt(i, '*');
    }
    return masked;
}

// Walks the arguments by index rather than by the basket's known names, so inputs that a site
// added to its own form are carried on as well.
OXAString ConfirmOrder_BuildDisplay_BuildHiddenInfo(OXAModuleInfo* info_i)
{
    OXAString block = "\r\n\r\n";
    const unsigned int count = OXAGlueGetPostArgumentCount(info_i);
    for (unsigned int i = 0; i < count; ++i) {
        OXAString name;
        OXAString value;
        // An index that cannot be read is passed over and the loop goes on with the next one.
        if (!OXAGlueGetPostArgumentByIndex(info_i, i, name, value))
            continue;
        // The name is escaped as well as the value, since both come from the request and both
        // stand inside quoted attributes.
        block << "\r\n<input type=\"hidden\" name=\"" << OXAStringUtility::GetHTMLAttributeSafeString(name)
              << "\" value=\"" << OXAStringUtility::GetHTMLAttributeSafeString(value) << "\">";
    }
    block << "\r\n\r\n\r\n";
    return block;
}

// Returns the row that is repeated for each product, while the parts around it go to the two
// arguments. The three pieces share one layout of five columns: five titles, five cells, and
// footer rows of one cell spanning four plus one for the amount. Adding a column means changing
// all three.
OXAString ConfirmOrder_BuildDisplay_GetDefaultTemplate(OXAString& header_io, OXAString& footer_io)
{
    header_io << "\r\n<table border=\"1\">\r\n\t<tr>";
    for (const char* title : {"Quantity", "Product ID", "Name", "Price (ea.)", "Total Price"})
        header_io << "\r\n\t\t<th>\r\n\t\t\t" << title << "\r\n\t\t</th>";
    header_io << "\r\n\t</tr>";

    const char* const totals[4][2] = {{"Subtotal", "oxaSBSubtotal"},
                                      {"Tax", "oxaSBTax"},
                                      {"Shipping", "oxaSBShippingTotal"},
                                      {"Total", "oxaSBTotal"}};
    // The amounts are written as oxaGet tags, not as values, because the totals are unknown when
    // the template is built. The names must match kTotalsVariables.
    for (const auto& total : totals)
        footer_io << "\r\n\t<tr>\r\n\t\t<td colspan=\"4\" align=\"right\">\r\n\t\t\t" << total[0]
                  << "\r\n\t\t</td>\r\n\t\t<td align=\"right\">\r\n\t\t\t$<oxaGet name=\"" << total[1]
                  << "\">\r\n\t\t</td>\r\n\t</tr>";
    // Ends the product table and starts a second one for the customer summaries. Their variables
    // may be set after this text is built, since the tags are read only when the engine runs the
    // output.
    footer_io << "\r\n</table>\r\n<p>\r\n<table width=\"50%\">";
    for (const char* variable : {"oxaSBPaymentInfo", "oxaSBBillingInfo", "oxaSBShippingInfo"})
        footer_io << "\r\n\t<tr>\r\n\t\t<td align=\"center\">\r\n\t\t\t<oxaGet name=\"" << variable
                  << "\">\r\n\t\t</td>\r\n\t</tr>";
    footer_io << "\r\n</table>";

    OXAString item = "\r\n\t<tr>";
    const char* const cells[5][2] = {
        {"\r\n\t\t<td align=\"center\">&nbsp;", "&oxaDBFieldQuantity;"},
        {"\r\n\t\t<td>&nbsp;", "&oxaDBFieldProductID;"},
        {"\r\n\t\t<td>&nbsp;", "&oxaDBFieldName;"},
        {"\r\n\t\t<td align=\"right\">&nbsp;", "$&oxaDBFieldPrice;"},
        {"\r\n\t\t<td align=\"right\">&nbsp;", "$&oxaSBItemPriceTotal;"},
    };
    for (const auto& cell : cells)
        item << cell[0] << "\r\n\t\t\t" << cell[1] << "\r\n\t\t</td>";
    item << "\r\n\t</tr>";
    return item;
}

// Builds three row strings from the posted values and stores each as a page variable. It writes
// nothing to the output itself; the page shows the summaries through oxaGet tags.
void ConfirmOrder_BuildDisplay_BuildCustomerInfo(OXAModuleInfo* info_i, const PostArgumentSetStruct& fields_i)
{
    OXAString payment;
    OXAString method;
    if (Posted(info_i, fields_i.PaymentMethod, method))
        AddRow(payment, "Payment Method:", method);
    // If no method was posted the string stays empty, both comparisons fail and no payment detail
    // is added. A method other than these two gets only its own row.
    if (Is(method, kSBPaymentMethod_CreditCard)) {
        AddPostedRow(info_i, payment, "Credit Card Type:", fields_i.PaymentCCType);
        // Masking comes before the escaping in AddRow. The other way round, digits inside an
        // escape sequence could be counted among the last four.
        OXAString number;
        // Only its last digits ever reach a page.
        if (Posted(info_i, fields_i.PaymentCCNumber, number))
            AddRow(payment, "Credit Card Number:", SB_MaskCardNumber(number));
        OXAString month;
        OXAString year;
        // The row needs both halves, so a month without a year shows nothing. Posted values 07 and
        // 12 show as 07 / 12.
        if (Posted(info_i, fields_i.PaymentCCExpMonth, month) && Posted(info_i, fields_i.PaymentCCExpYear, year)) {
            // The separator is markup; the two values are made safe apart.
            payment << "\r\n<tr><td align=\"right\" width=\"50%\">Expiration Date:</td><td width=\"50%\">"
                    << OXAStringUtility::GetHTMLAttributeSafeString(month) << "&nbsp;/&nbsp;"
                    << OXAStringUtility::GetHTMLAttributeSafeString(year) << "</td></tr>";
        }
        AddPostedRow(info_i, payment, "Credit Card Name:", fields_i.PaymentCCName);
    } else if (Is(method, kSBPaymentMethod_PurchaseOrder)) {
        AddPostedRow(info_i, payment, "Purchase Order Number:", fields_i.PaymentPONumber);
        AddPostedRow(info_i, payment, "Company:", fields_i.PaymentPOCompany);
    }
    OXAString billing;
    OXAString shipping;
    for (const auto& row : kAddressRows) {
        AddPostedRow(info_i, billing, row.label, fields_i.*row.billing, row.trailingBreak);
        AddPostedRow(info_i, shipping, row.label, fields_i.*row.shipping, row.trailingBreak);
    }
    OXAGlueSetPageVariable(info_i, "oxaSBPaymentInfo", Section("Payment Information", payment));
    OXAGlueSetPageVariable(info_i, "oxaSBBillingInfo", Section("Billing Information", billing));
    OXAGlueSetPageVariable(info_i, "oxaSBShippingInfo", Section("Shipping Information", shipping));
}

// Appends to output_io only at the very end. The text is gathered in a local string, so a failure
// in any step leaves the caller's output as it was.
OXAAPI_Status ProcessConfirmOrder(OXAModuleInfo* info_i, OXAString& output_io)
{
    SBCheckoutParameters parameters;
    OXASBConfiguration configuration;
    PostArgumentSetStruct fields;
    OXAString token;
    // Has to run first, because it fills the parameters, configuration, argument names and token
    // that the later steps use.
    if (const OXAAPI_Status status =
            SB_Checkout_RunPrologue(info_i, kSBCheckoutConfirmOrder, parameters, configuration, fields, token))
        return status;
    // Decides two things below: "Manual" skips both the check of required fields and the customer
    // summaries. Any other value, the empty one included, gets both.
    const bool manual = Is(configuration.Get(kSBConfig_CustomerInfoMethod), kSBAdminCustomerInfoGatheringMethod_Manual);
    const OXAAPI_Status required =
        manual ? kOXAStatusSuccess
               : SB_Checkout_VerifyRequiredInfo(info_i, configuration, fields, kSBRequiredInfoPosted);
    if (required)
        return required;
    OXAString output;
    bool hidden = true;
    OXAGlueGetTagParameter(info_i, OXAStringID("displayHiddenInfo", kOXAIgnoreCase), 0, hidden, true);
    if (hidden)
        output << ConfirmOrder_BuildDisplay_BuildHiddenInfo(info_i);
    if (const OXAAPI_Status status = BuildProductInfo(info_i, parameters, token, output))
        return status;
    // Coming after the product lines is fine even though the default footer refers to these
    // variables, as they are set before the output is handed back.
    if (!manual)
        ConfirmOrder_BuildDisplay_BuildCustomerInfo(info_i, fields);
    output_io << output;
    return kOXAStatusSuccess;
}
