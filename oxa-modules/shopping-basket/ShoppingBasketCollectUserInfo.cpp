// oxaCollectUserInfo: the payment, billing and shipping inputs of a
// checkout form, chosen by the basket's customer-information options
// (fetched from the basket site by the checkout prologue). Posted billing
// and shipping values are shown again, safe inside their attributes;
// payment data never is.
#include "ShoppingBasketCollectUserInfo.h"

#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

namespace {

// The method texts are compared without regard to letter case. Manual leaves the form out,
// Selective shows just the fields whose options are set, and any other text, an empty one
// included, shows the whole form.
const char kSBAdminCustomerInfoGatheringMethod_Automatic[] = "Automatic";
const char kSBAdminCustomerInfoGatheringMethod_Manual[] = "Manual";
const char kSBAdminCustomerInfoGatheringMethod_Selective[] = "Selective";
// These three texts are the values the radio buttons post, and SB_Checkout_VerifyRequiredInfo
// recognizes the first two by their text. BuildDisplay also tells the methods apart by the
// addresses of these arrays, so pass the constants themselves, not literals with the same text.
const char kSBPaymentMethod_CreditCard[] = "Credit Card";
const char kSBPaymentMethod_PurchaseOrder[] = "Purchase Order";
const char kSBPaymentMethod_Check[] = "Check";
// The leading blank is needed because the word is appended directly after the closing quote of the
// value attribute.
const char kChecked[] = " checked";

// The card types in the order the list shows them. The value is what the form posts and the label
// what the visitor reads; they can differ, as "Discover" is posted for "Discover/Novus".
const struct
{
    OXAUInt32 option;
    const char* value;
    const char* label;
} kSBCCTypes[] = {
    {7004, "VISA", "Visa"},
    {7005, "Mastercard", "Mastercard"},
    {7006, "Discover", "Discover/Novus"},
    {7007, "American Express", "American Express"},
    {7008, "Carte Blanche", "Carte Blanche"},
    {7009, "Diner's Club", "Diner's Club"},
    {7010, "Bankcard", "Bankcard"},
    {7011, "JCB", "JCB"},
};

// Selects the markup AddressRows writes for a row; a new kind needs its own case in the switch
// there.
enum InputKind { kText, kTextArea, kStatePopup, kCountryPopup };

// The order of the rows is part of the option numbering: a row's index is added to the first
// option of each block below. Zip Code has index 6, so its display options are 7029 (billing) and
// 7040 (shipping) and its required options 7051 and 7062. Moving or inserting a row would tie the
// later rows to the wrong options.
const struct
{
    const char* label;
    InputKind input;
    // Member pointers rather than names, because the form-field names are known only once the
    // prologue has loaded the basket's post-argument set.
    OXAString PostArgumentSetStruct::*billing;
    OXAString PostArgumentSetStruct::*shipping;
    // Affects only the bold label. The seven rows marked true match in number the seven billing
    // fields that the Automatic check requires; change the two together, or the form will mark
    // other fields than the later tags demand.
    bool automaticallyRequired; // billing only
} kAddressRows[] = {
    {"Name", kText, &PostArgumentSetStruct::BillingName, &PostArgumentSetStruct::ShippingName, true},
    {"Company", kText, &PostArgumentSetStruct::BillingCompany, &PostArgumentSetStruct::ShippingCompany, false},
    {"Address", kTextArea, &PostArgumentSetStruct::BillingAddress, &PostArgumentSetStruct::ShippingAddress, true},
    {"City", kText, &PostArgumentSetStruct::BillingCity, &PostArgumentSetStruct::ShippingCity, true},
    {"State", kStatePopup, &PostArgumentSetStruct::BillingState, &PostArgumentSetStruct::ShippingState, true},
    {"Province", kText, &PostArgumentSetStruct::BillingProvince, &PostArgumentSetStruct::ShippingProvince, false},
    {"Zip Code", kText, &PostArgumentSetStruct::BillingZipCode, &PostArgumentSetStruct::ShippingZipCode, true},
    {"Country", kCountryPopup, &PostArgumentSetStruct::BillingCountry, &PostArgumentSetStruct::ShippingCountry,
     true},
    {"Phone", kText, &PostArgumentSetStruct::BillingPhone, &PostArgumentSetStruct::ShippingPhone, true},
    {"Fax", kText, &PostArgumentSetStruct::BillingFax, &PostArgumentSetStruct::ShippingFax, false},
    {"Email", kText, &PostArgumentSetStruct::BillingEmail, &PostArgumentSetStruct::ShippingEmail, false},
};
// The first display and required options of the billing and shipping rows.
constexpr OXAUInt32 kBillingShown = 7023;
// The blocks start eleven apart, one option for each address row, with no gap between them. A
// twelfth row would have index 11, and its billing display option 7023 + 11 = 7034 would be the
// one for the shipping name.
constexpr OXAUInt32 kShippingShown = 7034;
constexpr OXAUInt32 kBillingRequired = 7045;
constexpr OXAUInt32 kShippingRequired = 7056;

// Each text is both shown and posted, since the options carry no value of their own. A posted
// state is selected again only if it still equals an entry, so a changed spelling loses earlier
// choices.
const char* const kStates[] = {
    "Alabama", "Alaska", "Arizona", "Arkansas", "California", "Colorado", "Connecticut", "Delaware",
    "District of Columbia", "Florida", "Georgia", "Hawaii", "Idaho", "Illinois", "Indiana", "Iowa", "Kansas",
    "Kentucky", "Louisiana", "Maine", "Maryland", "Massachusetts", "Michigan", "Minnesota", "Mississippi",
    "Missouri", "Montana", "Nebraska", "Nevada", "New Hampshire", "New Jersey", "New Mexico", "New York",
    "North Carolina", "North Dakota", "Ohio", "Oklahoma", "Oregon", "Pennsylvania", "Rhode Island",
    "South Carolina", "South Dakota", "Tennessee", "Texas", "Utah", "Vermont", "Virginia", "Washington",
    "West Virginia", "Wisconsin", "Wyoming"};

// The United States come first, outside the alphabetical order. Popup writes the names into the
// page unescaped, so a new entry must not contain an ampersand or an angle bracket.
const char* const kCountries[] = {
    "United States of America", "Afghanistan", "Albania", "Algeria", "American Samoa", "Andorra", "Angola",
    "Anguilla", "Antarctica", "Antigua and Barbuda", "Argentina", "Armenia", "Aruba", "Australia", "Austria",
    "Azerbaijan", "Bahamas", "Bahrain", "Bangladesh", "Barbados", "Belarus", "Belgium", "Belize", "Benin",
    "Bermuda", "Bhutan", "Bolivia", "Bosnia and Herzegovina", "Botswana", "Bouvet Island", "Brazil",
    "British Indian Ocean Territories", "Brunei Darussalam", "Bulgaria", "Burkina Faso", "Burundi", "Cambodia",
    "Cameroon", "Canada", "Cape Verde", "Cayman Islands", "Central African Republic", "Chad", "Chile",
    "China, People's Republic of", "Christmas Island", "Cocos Islands", "Colombia", "Comoros", "Congo",
    "Cook Islands", "Costa Rica", "Cote D'ivoire", "Croatia", "Cuba", "Cyprus", "Czech Republic", "Denmark",
    "Djibouti", "Dominica", "Dominican Republic", "East Timor", "Ecuador", "Egypt", "El Salvador",
    "Equatorial Guinea", "Eritrea", "Estonia", "Ethiopia", "Falkland Islands", "Faroe Islands", "Fiji", "Finland",
    "France", "France, Metropolitan", "French Guiana", "French Polynesia", "French Southern Territories", "Fyrom",
    "Gabon", "Gambia", "Georgia", "Germany", "Ghana", "Gibraltar", "Greece", "Greenland", "Grenada", "Guadeloupe",
    "Guam", "Guatemala", "Guinea", "Guinea-Bissau", "Guyana", "Haiti", "Heard Island And Mcdonald Islands",
    "Honduras", "Hong Kong", "Hungary", "Iceland", "India", "Indonesia", "Iran", "Iraq", "Ireland",
    "Island de Waltz", "Israel", "Italy", "Jamaica", "Japan", "Jordan", "Kazakhstan", "Kenya", "Kiribati",
    "Korea, Democratic People's Republic of", "Korea, Republic of", "Kuwait", "Kyrgyzstan",
    "Lao Peoples Democratic Republic", "Latvia", "Lebanon", "Lesotho", "Liberia", "Libyan Arab Jamahiriya",
    "Liechtenstein", "Lithuania", "Luxembourg", "Macau", "Madagascar", "Malawi", "Malaysia", "Maldives", "Mali",
    "Malta", "Marshall Islands", "Martinique", "Mauritania", "Mauritius", "Mayotte", "Mexico", "Micronesia",
    "Moldova", "Monaco", "Mongolia", "Montserrat", "Morocco", "Mozambique", "Myanmar", "Namibia", "Nauru", "Nepal",
    "Netherlands", "Netherlands Antilles", "New Caledonia", "New Zealand", "Nicaragua", "Niger", "Nigeria", "Niue",
    "Norfolk Island", "Northern Mariana Islands", "Norway", "Oman", "Pakistan", "Palau", "Panama",
    "Papua New Guinea", "Paraguay", "Peru", "Philippines", "Pitcairn", "Poland", "Portugal", "Puerto Rico", "Qatar",
    "Reunion", "Romania", "Russian Federation", "Rwanda", "Saint Helena", "Saint Kitts and Nevis", "Saint Lucia",
    "Saint Pierre and Miquelon", "Saint Vincent and The Grenadines", "Samoa", "San Marino",
    "Sao Tome and Principe", "Saudi Arabia", "Senegal", "Seychelles", "Sierra Leone", "Singapore", "Slovakia",
    "Slovenia", "Solomon Islands", "Somalia", "South Africa", "South Georgia and Sandwich Islands", "Spain",
    "Sri Lanka", "Sudan", "Suriname", "Svalbard and Jan Mayen", "Swaziland", "Sweden", "Switzerland",
    "Syrian Arab Republic", "Taiwan", "Tajikistan", "Tanzania", "Thailand", "Togo", "Tokelau", "Tonga",
    "Trinidad and Tobago", "Tunisia", "Turkey", "Turkmenistan", "Turks and Caicos Islands", "Tuvalu", "Uganda",
    "Ukraine", "United Arab Emirates", "United Kingdom", "United States Minor Outlying Islands", "Uruguay",
    "Uzbekistan", "Vanuatu", "Vatican City State", "Venezuela", "Vietnam", "Virgin Islands (British)",
    "Virgin Islands (U.S.)", "Wallis And Futuna Islands", "Western Sahara", "Yemen", "Yugoslavia", "Zaire",
    "Zambia", "Zimbabwe"};

// Builds a drop-down list from a fixed array whose length the compiler deduces. It starts with a
// blank entry, which browsers show when the value is empty or matches no name. The value is only
// compared and never written out, so callers pass the raw text; an escaped one might no longer
// equal its entry.
template <std::size_t N>
OXAString Popup(const OXAString& name_i, const OXAString& value_i, const char* const (&names_i)[N], bool closed_i)
{
    OXAString popup;
    popup << "\r\n<SELECT name=\"" << name_i << "\">\r\n<OPTION>";
    for (const char* name : names_i) {
        popup << "\r\n<OPTION" << (value_i.IsNotEmpty() && value_i == name ? " SELECTED" : "") << ">" << name;
        // HTML lets the end tag of an option be omitted; the country list writes it and the state
        // list does not.
        if (closed_i)
            popup << "</OPTION>";
    }
    popup << "\r\n</SELECT>";
    return popup;
}

// Any text that is not empty counts as set, so an option holding "0" or "No" is set too.
bool IsSet(const OXASBConfiguration& configuration_i, OXAUInt32 option_i)
{
    return configuration_i.Get(option_i).IsNotEmpty();
}

bool Is(const OXAString& value_i, const char* word_i)
{
    return value_i.CompareTo(word_i, kOXAIgnoreCase) == kOXAEqual;
}

// The lookup's status is not examined: a field that was not posted, as on the first visit to the
// form, must not fail the tag.
OXAString Posted(OXAModuleInfo* info_i, const OXAString& name_i)
{
    OXAString value;
    OXAGlueGetPostArgument(info_i, name_i, 0, value, OXAString());
    return value;
}

// Writes the table rows of one address, billing or shipping, from the shared row table. The result
// is empty when no row is shown, which the caller relies on to leave out the section's heading.
OXAString AddressRows(OXAModuleInfo* info_i, const OXASBConfiguration& configuration_i, bool allFields_i,
                      bool automaticMarking_i, const PostArgumentSetStruct& fields_i, bool billing_i)
{
    OXAString rows;
    for (OXAUInt32 i = 0; i < sizeof(kAddressRows) / sizeof(kAddressRows[0]); ++i) {
        const auto& row = kAddressRows[i];
        // Without allFields_i a row needs its own display option: for the billing state, index 4,
        // that is 7023 + 4 = 7027.
        if (!allFields_i && !IsSet(configuration_i, (billing_i ? kBillingShown : kShippingShown) + i))
            continue;
        // Bold only tells the visitor that the field is required; the check itself is made by the
        // confirmation and send-order tags. With automatic marking the billing phone is bold even
        // if option 7053 is empty, while the shipping phone is bold only through option 7064.
        const bool bold = IsSet(configuration_i, (billing_i ? kBillingRequired : kShippingRequired) + i) ||
                          (billing_i && automaticMarking_i && row.automaticallyRequired);
        // The same name labels the input and looks up the posted value, so what the visitor typed
        // returns to the field it came from.
        const OXAString& name = fields_i.*(billing_i ? row.billing : row.shipping);
        const OXAString value = Posted(info_i, name);
        // The visitor's text inside an attribute: it can neither end the
        // attribute nor become a tag.
        const OXAString safe = OXAStringUtility::GetHTMLAttributeSafeString(value);
        if (bold)
            rows << "\r\n<tr><td align=\"right\"><b>" << row.label << ":</b></td><td>";
        else
            rows << "\r\n<tr><td align=\"right\">" << row.label << ":</td><td>";
        // Each case also closes the cell and row opened above. There is no default, so a kind
        // without a case would leave the row open.
        switch (row.input) {
        case kText:
            rows << "<input type=\"text\" name=\"" << name << "\" size=\"30\" value=\"" << safe << "\"></td></tr>";
            break;
        case kTextArea:
            rows << "<textarea name=\"" << name << "\" rows=\"3\" cols=\"25\">" << safe << "</textarea></td></tr>";
            break;
        case kStatePopup:
            rows << CollectUserInfo_BuildDisplay_BuildStatePopup(name, value) << "</td></tr>";
            break;
        case kCountryPopup:
            rows << CollectUserInfo_BuildDisplay_BuildCountryPopup(name, value) << "</td></tr>";
            break;
        }
    }
    return rows;
}

} // namespace

OXAString CollectUserInfo_BuildDisplay_BuildStatePopup(const OXAString& name_i, const OXAString& value_i)
{
    return Popup(name_i, value_i, kStates, false);
}

OXAString CollectUserInfo_BuildDisplay_BuildCountryPopup(const OXAString& name_i, const OXAString& value_i)
{
    return Popup(name_i, value_i, kCountries, true);
}

// Builds payment, billing and shipping as separate texts first, so that a section's heading and
// table are written only if the section has rows. Under Selective with no display option set the
// result is empty.
OXAString CollectUserInfo_BuildDisplay(OXAModuleInfo* info_i, const OXASBConfiguration& configuration_i,
                                       bool allFields_i, const PostArgumentSetStruct& fields_i)
{
    const auto set = [&](OXAUInt32 option_i) { return IsSet(configuration_i, option_i); };
    const OXAString& method = configuration_i.Get(kSBConfig_CustomerInfoMethod);
    // An empty method counts as Automatic, as in the required-information check. An unknown method
    // text gets no automatic marking, although ProcessCollectUserInfo shows all fields for it.
    const bool automaticMarking = method.IsEmpty() || Is(method, kSBAdminCustomerInfoGatheringMethod_Automatic);
    // The card options narrow the list only if at least one is set, even when all fields are
    // shown. With 7004 and 7007 set the list offers Visa and American Express; with none set it
    // offers all eight types.
    bool allCardTypes = true;
    for (const auto& type : kSBCCTypes)
        if (set(type.option))
            allCardTypes = false;
    // The first of Credit Card, Purchase Order and Check that is offered.
    const char* marked = set(7013) ? kSBPaymentMethod_CreditCard
                         : set(7019) ? kSBPaymentMethod_PurchaseOrder
                         : set(7022) ? kSBPaymentMethod_Check
                                     : "";
    // Compares addresses, not characters. This works because marked and the argument both point to
    // the named constants above. Under Selective with 7019 and 7022 set but 7013 empty, Purchase
    // Order is the one checked.
    const auto mark = [&](const char* method_i) { return marked == method_i ? kChecked : ""; };

    OXAString payment;
    // Option 7013 governs the whole card block: under Selective, options 7014 to 7018 show nothing
    // without it. Those five also make their fields required in the later check, so showing a card
    // field means requiring it.
    if (allFields_i || set(7013)) {
        payment << "\r\n<tr><td>" << "\r\n<input type=\"radio\" name=\"" << fields_i.PaymentMethod << "\" value=\""
                << kSBPaymentMethod_CreditCard << "\"" << (allFields_i ? kChecked : mark(kSBPaymentMethod_CreditCard))
                << ">Credit Card</td><td>&nbsp;</td></tr>" << "\r\n<tr><td>&nbsp;</td><td><table>";
        if (allFields_i || set(7014)) {
            // The first entry posts an empty value. The host drops empty form values, so a visitor
            // who picks no card type counts as not having given one.
            payment << "\r\n<tr><td>Type:</td><td><select name=\"" << fields_i.PaymentCCType
                    << "\">\r\n<option value=\"\">Select a Credit Card";
            for (const auto& type : kSBCCTypes)
                if (allCardTypes || set(type.option))
                    payment << "\r\n<option value=\"" << type.value << "\">" << type.label;
            payment << "\r\n</select>\r\n</td></tr>";
        }
        if (allFields_i || set(7015))
            payment << "\r\n<tr><td>Number:</td>\r\n<td><input type=\"text\" name=\"" << fields_i.PaymentCCNumber
                    << "\" size=\"30\"></td></tr>";
        // Month and year share one row, so either option brings both inputs: with only 7016 set
        // the year is still shown, though not required by its own option.
        if (allFields_i || set(7016) || set(7017))
            payment << "\r\n<tr><td>Expiration:</td>\r\n<td><input type=\"text\" name=\"" << fields_i.PaymentCCExpMonth
                    << "\" size=\"2\" maxlength=\"2\">&nbsp;/&nbsp;<input type=\"text\" name=\""
                    << fields_i.PaymentCCExpYear << "\" size=\"4\" maxlength=\"4\"></td></tr>";
        if (allFields_i || set(7018))
            payment << "\r\n<tr><td>Name:</td>\r\n<td><input type=\"text\" name=\"" << fields_i.PaymentCCName
                    << "\" size=\"30\"></td></tr>";
        payment << "\r\n</table></td></tr>";
    }
    // Uses the same field name as the other methods' radio buttons, so the browser posts a single
    // payment method.
    if (allFields_i || set(7019)) {
        payment << "\r\n<tr><td><input type=\"radio\" name=\"" << fields_i.PaymentMethod << "\" value=\""
                << kSBPaymentMethod_PurchaseOrder << "\"" << mark(kSBPaymentMethod_PurchaseOrder)
                << ">Purchase Order</td><td>&nbsp;</td></tr>" << "\r\n<tr><td>&nbsp;</td><td><table>";
        if (allFields_i || set(7020))
            payment << "\r\n<tr><td>Number:</td><td><input type=\"text\" name=\"" << fields_i.PaymentPONumber
                    << "\" size=\"30\"></td></tr>";
        if (allFields_i || set(7021))
            payment << "\r\n<tr><td>Company:</td><td><input type=\"text\" name=\"" << fields_i.PaymentPOCompany
                    << "\" size=\"30\"></td></tr>";
        payment << "\r\n</table></td></tr>";
    }
    // A check has no further fields, hence no inner table.
    if (allFields_i || set(7022))
        payment << "\r\n<tr><td><input type=\"radio\" name=\"" << fields_i.PaymentMethod << "\" value=\""
                << kSBPaymentMethod_Check << "\"" << mark(kSBPaymentMethod_Check) << ">Check</td><td>&nbsp;</td></tr>";

    // Both calls receive the automatic marking, but AddressRows applies it to billing rows only.
    const OXAString billing = AddressRows(info_i, configuration_i, allFields_i, automaticMarking, fields_i, true);
    const OXAString shipping = AddressRows(info_i, configuration_i, allFields_i, automaticMarking, fields_i, false);

    const char kTable[] = "\r\n<p><table cellpadding=\"3\" cellspacing=\"3\">";
    OXAString output;
    if (payment.IsNotEmpty())
        output << "\r\n<font size=\"+2\">Payment Information</font>" << kTable << payment << "\r\n</table><p>";
    if (billing.IsNotEmpty())
        output << "\r\n<font size=\"+2\">Billing Information</font>" << kTable << billing << "\r\n</table><p>";
    if (shipping.IsNotEmpty())
        output << "\r\n<font size=\"+2\">Shipping Information</font>" << kTable << shipping << "\r\n</table>";
    return output;
}

// The prologue runs first and its failure is returned before anything is appended to the output.
// This tag uses only the configuration and the field names, yet the prologue also insists on a
// session token, so a visitor without one gets 'MNtF' instead of a form.
OXAAPI_Status ProcessCollectUserInfo(OXAModuleInfo* info_i, OXAString& output_io)
{
    SBCheckoutParameters parameters;
    OXASBConfiguration configuration;
    PostArgumentSetStruct fields;
    OXAString token;
    if (const OXAAPI_Status status =
            SB_Checkout_RunPrologue(info_i, kSBCheckoutCollectUserInfo, parameters, configuration, fields, token))
        return status;
    const OXAString& method = configuration.Get(kSBConfig_CustomerInfoMethod);
    // The page's author builds the form.
    if (Is(method, kSBAdminCustomerInfoGatheringMethod_Manual))
        return kOXAStatusSuccess;
    // Only Selective turns the full form off, so a mistyped method shows too many fields rather
    // than none.
    output_io << CollectUserInfo_BuildDisplay(info_i, configuration,
                                              !Is(method, kSBAdminCustomerInfoGatheringMethod_Selective), fields);
    return kOXAStatusSuccess;
}
