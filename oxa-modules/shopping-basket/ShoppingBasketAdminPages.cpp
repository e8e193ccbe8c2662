// The pages of the basket administration: the basket list, the option-group
// list, the two questions, the four option pages and the rule lists. Each
// is one fragment in the shared frame: a centred table 528 wide, header
// cells on "#999999", list rows alternating "#cccccc" and "#aaaaaa", a
// button row on "#cccccc".
#include "ShoppingBasketAdmin.h"

#include "OXAModuleAPIGlue.h"
#include "OXAModuleAdministration.h"
#include "OXAStringUtility.h"
#include "ShoppingBasketDatabases.h"

namespace {

// Carries no form of its own. It is closed either by kTableEnd, where each row has its own form,
// or by PageEnd, where one form wraps the whole table. The width of 528 is what the cell widths
// 264 (a half) and 176 (a third) are derived from.
const char kTable[] = "\r\n<table border=\"0\" cellpadding=\"2\" cellspacing=\"2\" width=\"528\">";
// Closes the centring element along with the table, so a page that ends with it must have opened
// "<center>" before kTable and must have closed its forms already.
const char kTableEnd[] = "\r\n</table></center>";
// Has no action attribute, so the browser posts back to the address of the current page. The
// button pressed and the hidden fields tell the steps apart.
const char kFormStart[] = "<form method=\"post\">";
// The span has to equal the column count of the table it is put in: six for the
// customer-information page, two (kRuleRow2) for the general and order-processing pages.
const char kRuleRow6[] = "\r\n<tr><td colspan=\"6\"><hr></td></tr>";
const char kRuleRow2[] = "\r\n<tr><td colspan=\"2\"><hr></td></tr>";
// Serves twice: as the attribute that marks a radio button or checkbox, and as the value a
// checkbox posts. The leading blank separates the attribute from the one before it, and so it is
// also part of the posted value.
const char kChecked[] = " checked";

// Ties the action prefix to the code, so that a page states just the next step and its label.
// Several buttons can share one form, because the code belongs to the button and not to the form.
OXAString Button(OXAUInt32 code_i, const char* label_i)
{
    return OXAModuleSubmitButton(kSBAdminPostArgumentPrefix_Action, code_i, label_i);
}

// Counts from 0: row 0 gets "#cccccc", row 1 "#aaaaaa", row 2 "#cccccc" again. Callers keep the
// counter and take the colour once per row, since both cells of a row must match.
const char* RowColour(OXAUInt32 row_i)
{
    return row_i % 2 == 0 ? "#cccccc" : "#aaaaaa";
}

// Compares the whole text with letter case ignored, so a stored "YES" equals "yes". It does no
// trimming; Checkbox trims before it calls this.
bool Is(const OXAString& value_i, const char* word_i)
{
    return value_i.CompareTo(word_i, kOXAIgnoreCase) == kOXAEqual;
}

// The column count must be that of the table, or the title bar will not span it. The title goes
// into the markup as it stands, so it has to be text that is already fit for HTML.
OXAString Header(const char* title_i, int columns_i)
{
    OXAString row("\r\n<tr><th bgcolor=\"#999999\" colspan=\"");
    row << OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(columns_i)) << "\">" << title_i
        << "</th></tr>";
    return row;
}

// The option's number is the input's name, so radio buttons made with the same number form one
// group and the browser posts one value for them. Callers must mark one button of a group at most.
// Value and label are written unescaped and are literals in the pages below.
OXAString Radio(OXAUInt32 id_i, const char* value_i, const char* label_i, bool checked_i)
{
    OXAString input("<input type=\"radio\" name=\"");
    input << OXAStringUtility::GetStringRepresentation(id_i) << "\" value=\"" << value_i << "\""
          << (checked_i ? kChecked : "") << ">" << label_i;
    return input;
}

// A stored flag marks its box when it is the word the box posts; any other
// stored text is not written into the tag.
OXAString Checkbox(const OXASBConfiguration& configuration_i, OXAUInt32 id_i)
{
    // Takes a copy, because the trimming changes the text and the configuration is const here.
    OXAString stored = configuration_i.Get(id_i);
    // The box posts " checked" with its leading blank, while the comparison below is with the bare
    // word "checked"; the blanks have to go first.
    stored.Trim(" ", kOXAToEnd);
    OXAString input("<input type=\"checkbox\" name=\"");
    input << OXAStringUtility::GetStringRepresentation(id_i) << "\" value=\"" << kChecked << "\""
          << (Is(stored, "checked") ? kChecked : "") << ">";
    return input;
}

// The value can hold any stored text, so it is made safe; a quote in it would otherwise end the
// attribute early. The name is written as given and must be a plain literal such as "7068".
OXAString TextInput(const char* name_i, const OXAString& value_i, int size_i)
{
    OXAString input("<input type=\"text\" name=\"");
    input << name_i << "\" value=\"" << OXAModuleSafeText(value_i) << "\" size=\""
          << OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(size_i)) << "\">";
    return input;
}

// Each form repeats the handle, since the next request learns from the posted fields which
// configuration the button is meant for.
OXAString HandleField(const OXAString& handle_i)
{
    return OXAModuleHiddenField(kSBAdminPostArgument_Handle, handle_i);
}

// The button row of an option page, with the page's hidden fields.
OXAString SaveRow(const OXASBConfiguration& configuration_i, const char* group_i, int columns_i)
{
    OXAString row("\r\n<tr><td colspan=\"");
    row << OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(columns_i))
        << "\" align=\"center\" bgcolor=\"#cccccc\"><table><tr><td>" << Button(kSBAdminAction_SaveOptions, "Save")
        << "</td><td>" << Button(kSBAdminAction_ListOptions, "Cancel") << "</td></tr></table>"
        << HandleField(configuration_i.Get(kSBConfig_Handle))
        << OXAModuleHiddenField(kSBAdminPostArgument_Options, group_i) << "</td></tr>";
    return row;
}

// The input is inserted as finished markup, so callers pass the result of a helper or text they
// have made safe. A null width leaves the attribute out; "50%" puts width="50%" on both cells, so
// label and input share the row evenly.
OXAString LabelRow(const char* label_i, const OXAString& input_i, const char* width_i = nullptr)
{
    const OXAString width = width_i ? OXAString(" width=\"") + width_i + "\"" : OXAString();
    OXAString row("\r\n<tr><td");
    row << width << ">" << label_i << "</td><td" << width << ">" << input_i << "</td></tr>";
    return row;
}

// Any stored value other than "yes", an empty one included, marks No. One of the two buttons is
// therefore marked on every page, and a save posts a definite answer.
OXAString YesNo(const OXASBConfiguration& configuration_i, OXAUInt32 id_i)
{
    const bool yes = Is(configuration_i.Get(id_i), "yes");
    return Radio(id_i, "yes", "Yes", yes) + "&nbsp;" + Radio(id_i, "no", "No", !yes);
}

// Opens centre, form and table in that order and writes the title row. The caller must close all
// three: PageEnd does so, while the rule list closes this form itself after its first row and
// finishes with kTableEnd.
OXAString PageStart(const char* title_i, int columns_i)
{
    OXAString page("<center>");
    page << kFormStart << kTable << Header(title_i, columns_i);
    return page;
}

// Counterpart of PageStart for pages that are one form from top to bottom.
OXAString PageEnd()
{
    return OXAString("\r\n</table></center></form>");
}

// A cell of the customer-information page's two halves.
OXAString HalfCell(const OXAString& content_i)
{
    OXAString cell("<td colspan=\"3\" width=\"264\">");
    cell << content_i << "</td>";
    return cell;
}

// Each number is the option that Checkbox reads and names its box by, so a label may change freely
// but a number may not. An indented entry is a detail of the nearest unindented one above it:
// "Number" appears twice, under the credit card as 7015 and under the purchase order as 7020.
const struct
{
    OXAUInt32 id;
    const char* label;
    bool indented;
} kPaymentItems[] = {
    {7013, "Credit Card", false}, {7014, "Type", true},           {7015, "Number", true},
    {7016, "Expiration Month", true}, {7017, "Expiration Year", true}, {7018, "Name", true},
    {7019, "Purchase Order", false}, {7020, "Number", true},       {7021, "Company", true},
    {7022, "Check", false},
};

// The position is part of the option number, so the order is fixed. "Zip Code" at index 6 is 7023
// + 6 = 7029 for displaying and 7045 + 6 = 7051 for requiring in billing, and 7040 and 7062 in
// shipping. Moving an entry would put its label on another stored option.
const char* const kAddressItems[] = {"Name",     "Company",  "Address", "City",  "State", "Province",
                                     "Zip Code", "Country", "Phone",   "Fax",   "Email"};

// Indexed from option 7004: "Visa" is 7004, "American Express" at index 3 is 7007 and "JCB" at
// index 7 is 7011. The order therefore has to stay as the stored options have it.
const char* const kCards[] = {"Visa",          "Mastercard",   "Discover/Novus", "American Express",
                              "Carte Blanche", "Diner's Club", "Bankcard",       "JCB"};

// Spans two of the six columns, 2 * 88 = 176, so three of them fill a row. The rows arrive as
// finished table rows and are wrapped in a nested table, which lets the three lists differ in
// length.
OXAString ItemColumn(const char* heading_i, const OXAString& rows_i)
{
    OXAString cell("<td colspan=\"2\" width=\"176\" align=\"center\" valign=\"top\"><table><tr><td><u><b>");
    cell << heading_i << "</b></u></td></tr>" << rows_i << "</table></td>";
    return cell;
}

// Billing (display from 7023, require from 7045) or shipping (7034, 7056).
OXAString AddressItems(const OXASBConfiguration& configuration_i, OXAUInt32 display_i, OXAUInt32 require_i)
{
    OXAString rows;
    // The bound must equal the number of entries in kAddressItems. Each of the four ranges is 11
    // numbers long, so billing display ends at 7033, right before shipping display starts at 7034.
    // The display box comes first because the page's text calls it the left one.
    for (OXAUInt32 i = 0; i < 11; ++i)
        rows << "\r\n<tr><td>" << Checkbox(configuration_i, display_i + i) << Checkbox(configuration_i, require_i + i)
             << kAddressItems[i] << "</td></tr>";
    return rows;
}

} // namespace

// The message is written into the markup as it is, so whoever builds one from stored or posted
// text has to make that text safe first.
OXAString SB_RunAdmin_FailureNote(const char* message_i)
{
    OXAString note("\r\n<p align=\"center\"><b>");
    note << message_i << "</b></p>";
    return note;
}

// The typed name of the Add row and the hidden name of each list row use the same post argument,
// so the actions read the handle in one way. Rows follow the map's key order, but the text shown
// and posted is the mapped value. An empty map leaves just the Add row.
OXAString SB_RunAdmin_ListHandles(const std::map<std::string, OXAString>& handles_i)
{
    OXAString page("<center>");
    page << kTable << "\r\n<tr><th bgcolor=\"#999999\" width=\"50%\">Shopping Basket Name</th>"
         << "<th bgcolor=\"#999999\" width=\"50%\">Operation</th></tr>"
         << "\r\n" << kFormStart << "<tr bgcolor=\"#ffffff\"><td><input type=\"text\" size=\"30\" name=\""
         << kSBAdminPostArgument_Handle << "\"></td><td align=\"center\">" << Button(kSBAdminAction_AddConfig, "Add")
         << "</td></tr></form>";
    OXAUInt32 row = 0;
    // Every row is a form of its own; with one form around the table, a button would post the
    // handles of all rows together.
    for (const auto& handle : handles_i) {
        const char* colour = RowColour(row++);
        page << "\r\n" << kFormStart << "<tr><td bgcolor=\"" << colour << "\">" << HandleField(handle.second)
             << OXAModuleSafeText(handle.second) << "</td><td bgcolor=\"" << colour
             << "\" align=\"center\"><table><tr><td>" << Button(kSBAdminAction_ListOptions, "Edit") << "</td><td>"
             << Button(kSBAdminAction_ConfirmConfigDeletion, "Delete") << "</td></tr></table></td></tr></form>";
    }
    page << kTableEnd;
    return page;
}

// Yes and No share one form and differ by action code alone. The deletion itself happens on the
// request that Yes sends; nothing is changed while this page is built.
OXAString SB_RunAdmin_ManageConfigs_ConfirmConfigDeletion(const OXAString& handle_i)
{
    OXAString page("<center>");
    page << kTable << "\r\n<tr><td colspan=\"2\" align=\"center\">Are you sure you want to delete the \""
         << OXAModuleSafeText(handle_i) << "\" configuration?</td></tr>"
         << "\r\n" << kFormStart << "<tr><td width=\"50%\" align=\"center\">"
         << Button(kSBAdminAction_DeleteConfig, "Yes") << "</td><td width=\"50%\" align=\"center\">"
         << Button(kSBAdminAction_ListHandles, "No") << HandleField(handle_i) << "</td></tr></form>" << kTableEnd;
    return page;
}

// Each row pairs an edit action with the group word that its Default button sends. The first row
// sends the word for all groups instead, so one confirmation page serves both a single group and
// the whole configuration.
OXAString SB_RunAdmin_ManageOptions_ListOptions(const OXASBConfiguration& configuration_i)
{
    // The rule rows take their edit code from the rule kind's list code: for them Edit opens the
    // list of rules, where the other rows open an option page directly.
    static const struct
    {
        const char* label;
        OXAUInt32 editCode;
        const char* group;
    } kRows[] = {
        {"General Options", kSBAdminAction_EditGeneralOptions, kSBAdminConfigOption_General},
        {"Customer Information Options", kSBAdminAction_EditCustomerInfoOptions, kSBAdminConfigOption_CustomerInfo},
        {"Price Rules", kSBAdminPriceRules.listCode, kSBAdminConfigOption_Pricing},
        {"Shipping Rules", kSBAdminShippingRules.listCode, kSBAdminConfigOption_Shipping},
        {"Tax Rules", kSBAdminTaxRules.listCode, kSBAdminConfigOption_Tax},
        {"Inventory Options", kSBAdminAction_EditInventoryOptions, kSBAdminConfigOption_Inventory},
        {"Order Processing Options", kSBAdminAction_EditSendOrderOptions, kSBAdminConfigOption_SendOrder},
    };
    const OXAString& handle = configuration_i.Get(kSBConfig_Handle);
    OXAString page("<center>");
    page << kTable << "\r\n<tr><th bgcolor=\"#999999\" width=\"50%\">Configuration \"" << OXAModuleSafeText(handle)
         << "\"</th><th bgcolor=\"#999999\" width=\"50%\">Operation</th></tr>"
         << "\r\n" << kFormStart << "<tr bgcolor=\"#ffffff\"><td>&nbsp;</td><td align=\"center\">"
         << Button(kSBAdminAction_ConfirmOptionDefaulting, "Default All") << "&nbsp;"
         << Button(kSBAdminAction_ListHandles, "Back") << HandleField(handle)
         << OXAModuleHiddenField(kSBAdminPostArgument_Options, kSBAdminConfigOption_All) << "</td></tr></form>";
    OXAUInt32 index = 0;
    // Edit and Default share the row's form, so the group word is posted with either; the edit
    // code already names its page.
    for (const auto& row : kRows) {
        const char* colour = RowColour(index++);
        page << "\r\n" << kFormStart << "<tr><td bgcolor=\"" << colour << "\">" << row.label << "</td><td bgcolor=\""
             << colour << "\" align=\"center\"><table><tr><td>" << Button(row.editCode, "Edit") << "</td><td>"
             << Button(kSBAdminAction_ConfirmOptionDefaulting, "Default") << "</td></tr></table>"
             << HandleField(handle) << OXAModuleHiddenField(kSBAdminPostArgument_Options, row.group)
             << "</td></tr></form>";
    }
    page << kTableEnd;
    return page;
}

// The group word does double duty: it is shown in the question and posted back unchanged by both
// buttons, so the defaulting step acts on the group the question named. It is made safe for the
// visible text.
OXAString SB_RunAdmin_ManageOptions_ConfirmOptionDefaulting(const OXAString& group_i, const OXAString& handle_i)
{
    OXAString page("<center>");
    page << kTable << "\r\n<tr><td colspan=\"2\" align=\"center\">Are you sure you want to default the "
         << OXAModuleSafeText(group_i) << " options?</td></tr>"
         << "\r\n" << kFormStart << "<tr><td width=\"50%\" align=\"center\">"
         << Button(kSBAdminAction_DefaultOptions, "Yes") << "</td><td width=\"50%\" align=\"center\">"
         << Button(kSBAdminAction_ListOptions, "No") << HandleField(handle_i)
         << OXAModuleHiddenField(kSBAdminPostArgument_Options, group_i) << "</td></tr></form>" << kTableEnd;
    return page;
}

OXAString SB_RunAdmin_ManageOptions_EditGeneralOptions(const OXASBConfiguration& configuration_i)
{
    const OXAString& method = configuration_i.Get(kSBConfig_TokenStorageMethod);
    // Token is the fallback: it is marked whenever the stored text is neither "Cookie" nor "Both",
    // including when nothing is stored. Exactly one of the three buttons is thus marked.
    const bool cookie = Is(method, "Cookie");
    const bool both = !cookie && Is(method, "Both");
    OXAString page = PageStart("General Options", 2);
    // The description's input is written out by hand because TextInput makes one-line fields. The
    // name "7002" has to agree with the number of the option read beside it. Making the text safe
    // keeps a stored "</textarea>" from closing the element early.
    page << LabelRow("Token Storage Method:",
                     Radio(kSBConfig_TokenStorageMethod, "Token", "Token", !cookie && !both) + "&nbsp;" +
                         Radio(kSBConfig_TokenStorageMethod, "Cookie", "Cookie", cookie) + "&nbsp;" +
                         Radio(kSBConfig_TokenStorageMethod, "Both", "Both", both))
         << kRuleRow2
         << LabelRow("Description:", "<textarea name=\"7002\" rows=\"5\" cols=\"30\" wrap=\"virtual\">" +
                                         OXAModuleSafeText(configuration_i.Get(kSBConfig_Description)) +
                                         "</textarea>")
         << SaveRow(configuration_i, kSBAdminConfigOption_General, 2) << PageEnd();
    return page;
}

OXAString SB_RunAdmin_ManageOptions_EditCustomerInfoOptions(const OXASBConfiguration& configuration_i)
{
    // An unknown or empty value falls back to the first set, as each choice on this page does: one
    // button of every group is marked whatever is stored.
    const bool authorizeNet = Is(configuration_i.Get(kSBConfig_PostArgumentSet), "Authorize.Net");
    const OXAString& method = configuration_i.Get(kSBConfig_CustomerInfoMethod);
    const bool manual = Is(method, "Manual");
    // Automatic is marked when neither this nor manual holds, so the three states exclude each
    // other.
    const bool selective = !manual && Is(method, "Selective");

    OXAString cards;
    // The bound must match the number of entries in kCards, and 7004 is the option of its first
    // entry.
    for (OXAUInt32 i = 0; i < 8; ++i)
        cards << Checkbox(configuration_i, 7004 + i) << kCards[i] << "<br>";
    OXAString payment;
    for (const auto& item : kPaymentItems)
        payment << "\r\n<tr><td>" << (item.indented ? "&nbsp;&nbsp;&nbsp;&nbsp;" : "")
                << Checkbox(configuration_i, item.id) << item.label << "</td></tr>";

    OXAString page = PageStart("Customer Information Options", 6);
    // The rows divide the same six columns in different ways: halves of three, item lists of two,
    // and titles and rules across all six. A new row has to add up to six as well, or the columns
    // shift. The selective options are shown whichever method is marked, with their stored state.
    page << "\r\n<tr>"
         << HalfCell("Please select the post argument set you wish to use with this configuration:")
         << HalfCell(Radio(kSBConfig_PostArgumentSet, "Access Point", "Access Point", !authorizeNet) + "&nbsp;" +
                     Radio(kSBConfig_PostArgumentSet, "Authorize.Net", "Authorize.Net", authorizeNet))
         << "</tr>" << kRuleRow6 << "\r\n<tr>"
         << HalfCell("Please select the credit cards you wish to use with this configuration:") << HalfCell(cards)
         << "</tr>" << kRuleRow6 << "\r\n<tr>"
         << HalfCell(Radio(kSBConfig_CustomerInfoMethod, "Automatic", "Method 1:  Automatic", !manual && !selective))
         << HalfCell("OXA handles all customer info gathering.") << "</tr>\r\n<tr>"
         << HalfCell(Radio(kSBConfig_CustomerInfoMethod, "Manual", "Method 2:  Manual", manual))
         << HalfCell("Designer handles all customer info gathering.") << "</tr>\r\n<tr>"
         << HalfCell(Radio(kSBConfig_CustomerInfoMethod, "Selective", "Method 3:  Selective", selective))
         << HalfCell("Designer selects which inputs OXA will use and OXA will handle the gathering.") << "</tr>"
         << kRuleRow6 << "\r\n<tr><td colspan=\"6\"><font size=\"+1\">Selective Method Options</font></td></tr>"
         << "\r\n<tr><td colspan=\"6\">To display an information option, check the left checkbox next to the item.  "
            "To require an information option, check the right checkbox next to the item.  Any item checked under "
            "the Payment Info header is automatically required.</td></tr>"
         << "\r\n<tr><td colspan=\"6\">&nbsp;</td></tr>"
         << "\r\n<tr>" << ItemColumn("Payment Info", payment)
         << ItemColumn("Billing Info", AddressItems(configuration_i, 7023, 7045))
         << ItemColumn("Shipping Info", AddressItems(configuration_i, 7034, 7056)) << "</tr>"
         << "\r\n<tr><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td></tr>"
         << SaveRow(configuration_i, kSBAdminConfigOption_CustomerInfo, 6) << PageEnd();
    return page;
}

OXAString SB_RunAdmin_ManageOptions_EditInventoryOptions(const OXASBConfiguration& configuration_i)
{
    OXAString page = PageStart("Inventory Options", 2);
    // At 50% of 528 each cell is 264 wide. TextInput takes the option's number as text, so "7068"
    // must agree with the option whose value is read next to it.
    page << LabelRow("Perform Inventory:", YesNo(configuration_i, kSBConfig_Inventory), "50%")
         << LabelRow("Inventory Error URL:",
                     TextInput("7068", configuration_i.Get(kSBConfig_InventoryRedirectURL), 30), "50%")
         << SaveRow(configuration_i, kSBAdminConfigOption_Inventory, 2) << PageEnd();
    return page;
}

OXAString SB_RunAdmin_ManageOptions_EditSendOrderOptions(const OXASBConfiguration& configuration_i)
{
    // Only "Token" selects that scheme; any other stored text, an empty one included, shows as
    // Date/Time.
    const bool token = Is(configuration_i.Get(kSBConfig_OrderFileNaming), "Token");
    // The stored passphrase is never written into the page: the field is empty on every visit, and
    // the note below merely tells that one exists. An empty field in the post therefore has to be
    // read as "unchanged" and not as an empty passphrase.
    OXAString passphrase("<input type=\"password\" name=\"7070\" value=\"\" size=\"30\" autocomplete=\"off\">");
    if (configuration_i.Get(kSBConfig_PGPPassphrase).IsNotEmpty())
        passphrase << "<br>A passphrase is stored; leave the field empty to keep it.";
    OXAString page = PageStart("Order Processing Options", 2);
    page << LabelRow("PGP Encrypt Order:", YesNo(configuration_i, kSBConfig_EncryptOrder))
         << LabelRow("PGP Passphrase:", passphrase) << kRuleRow2
         << LabelRow("Generate text file for each order:", YesNo(configuration_i, kSBConfig_WriteOrderFile))
         << LabelRow("Text file naming scheme:",
                     Radio(kSBConfig_OrderFileNaming, "Token", "Token", token) + "&nbsp;" +
                         Radio(kSBConfig_OrderFileNaming, "DateTime", "Date/Time", !token))
         << LabelRow("Output folder name:", TextInput("7073", configuration_i.Get(kSBConfig_OrderFileFolder), 30))
         << SaveRow(configuration_i, kSBAdminConfigOption_SendOrder, 2) << PageEnd();
    return page;
}

// Builds the page even when the rule table could not be opened: with tableOpen_i false it shows
// the Add row alone and leaves tableID_i unused. When the table is open, the listing runs a search
// of its own and moves the table's cursor, so a caller must not count on a current record
// afterwards.
OXAString SB_RunAdmin_ManageOptions_EditRuleList(OXAModuleInfo* info_i, const SBAdminRuleKind& kind_i,
                                                 bool tableOpen_i, OXAUInt32 tableID_i,
                                                 const OXASBConfiguration& configuration_i)
{
    const OXAString& handle = configuration_i.Get(kSBConfig_Handle);
    OXAString page = PageStart(kind_i.title, 2);
    // This row ends the form that PageStart opened, because each rule below needs its own form
    // with its own hidden name. That is why the page finishes with kTableEnd and not with PageEnd.
    page << "\r\n<tr><td width=\"264\"><input type=\"text\" size=\"30\" name=\"" << kSBAdminPostArgument_RuleName
         << "\"></td><td width=\"264\" align=\"center\">" << Button(kind_i.addCode, "Add Rule") << "&nbsp;"
         << Button(kSBAdminAction_ListOptions, "Back") << HandleField(handle) << "</td></tr></form>";
    if (tableOpen_i) {
        // Earlier work on the same table, such as finding a rule to change, may have left results
        // behind; they are dropped before the new search.
        OXAGlueDBClearSearchResults(info_i, tableID_i);
        OXAString search("ORDER BY ");
        search << kSBRuleDatabaseField_Name;
        // A failed search leaves the list empty, just as a table without rules does; no error is
        // shown for it here.
        if (OXAGlueDBExecuteSearch(info_i, tableID_i, search) == kOXAStatusSuccess) {
            OXAUInt32 row = 0;
            // Any status other than success ends the loop, be it the end of the records or an
            // error. Rows gathered up to then stay on the page.
            for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, tableID_i); moved == kOXAStatusSuccess;
                 moved = OXAGlueDBMoveNextRecord(info_i, tableID_i)) {
                const OXAString name = OXAGlueDBGetTextFieldValue(info_i, tableID_i, kSBRuleDatabaseField_Name);
                const char* colour = RowColour(row++);
                page << "\r\n" << kFormStart << "<tr><td bgcolor=\"" << colour << "\" width=\"264\">"
                     << OXAModuleSafeText(name) << "</td><td bgcolor=\"" << colour
                     << "\" width=\"264\" align=\"center\"><table><tr><td>" << Button(kind_i.editCode, "Edit")
                     << "</td><td>" << Button(kind_i.confirmDeletionCode, "Delete")
                     << OXAModuleHiddenField(kSBAdminPostArgument_RuleName, name) << "</td></tr></table>"
                     << HandleField(handle) << "</td></tr></form>";
            }
        }
    }
    page << kTableEnd;
    return page;
}
