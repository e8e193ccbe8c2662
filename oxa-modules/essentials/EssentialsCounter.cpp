// oxaCounter: named visit counters in the table "__OXADB__Counters__" of the
// tag's database (the region's by default), shown as text or as a row of
// digit images; a silent mode that sets one; and an administration page
// that lists them with forms to set, reset, delete and add them.
//
// Two visits at once must both count, also from two server processes: the
// table's making, the read and the update of a counter run under one lock
// across the server's processes (the lock file beside the region's
// database); servers sharing one database write a hit only while the
// counter still holds what they read, and read it again otherwise. Counter
// names reach the search quoted, and only a record whose Name equals the
// name, byte for byte, is the counter.
#include "EssentialsModule.h"

#include "OXAInterProcessLock.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleDatabase.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"

#include <cstdio>
#include <iterator>

namespace {

const OXAStringID kModeParameter("mode", kOXAIgnoreCase);
const OXAStringID kODBCDataSourceParameter("odbcDataSource", kOXAIgnoreCase);
const OXAStringID kODBCUsernameParameter("odbcUsername", kOXAIgnoreCase);
const OXAStringID kODBCPasswordParameter("odbcPassword", kOXAIgnoreCase);
const OXAStringID kNameParameter("name", kOXAIgnoreCase);
const OXAStringID kTypeParameter("type", kOXAIgnoreCase);
const OXAStringID kDisplayParameter("display", kOXAIgnoreCase);
const OXAStringID kLengthParameter("length", kOXAIgnoreCase);
const OXAStringID kIncrementParameter("increment", kOXAIgnoreCase);
const OXAStringID kIgnoreClientIPAddressParameter("ignoreClientIPAddress", kOXAIgnoreCase);
const OXAStringID kFontParameter("font", kOXAIgnoreCase);
const OXAStringID kFontFolderLocationParameter("fontFolderLocation", kOXAIgnoreCase);
const OXAStringID kValueParameter("value", kOXAIgnoreCase);
const OXAStringID kDisplayLimitParameter("displayLimit", kOXAIgnoreCase);

const OXAStringID kProcessMode("process", kOXAIgnoreCase);
const OXAStringID kAdminMode("admin", kOXAIgnoreCase);
const OXAStringID kSetValueMode("setValue", kOXAIgnoreCase);
const OXAStringID kTextType("text", kOXAIgnoreCase);
const OXAStringID kGraphicType("graphic", kOXAIgnoreCase);

// The built-in digit fonts, served by the image-server module's action.
const char* const kBuiltInFonts[] = {"odometer", "digitBlueGlow", "greeny", "redDigital", "smallBlue", "saintFrancis"};

const char kCounterDatabaseName[] = "__OXADB__Counters__";
const char kNameField[] = "Name";
const char kValueField[] = "Value";
const char kLastVisitingIPField[] = "LastVisitingIP";
const char kIDField[] = "OXAIDFIELD";
constexpr OXAUInt32 kNameFieldDescriptor = 0x06060032;           // indexed, unique text of 50
constexpr OXAUInt32 kValueFieldDescriptor = 0x00020000;          // integer
constexpr OXAUInt32 kLastVisitingIPFieldDescriptor = 0x000600FA; // text of 250
constexpr OXAUInt32 kSharedOpenMode = 2;
constexpr OXAUInt32 kExclusiveOpenMode = 3;
// Writes refused because another server changed the counter first.
constexpr OXAUInt32 kMostWriteTries = 200;

// The administration page's posted fields and buttons.
const char kAdminActionField[] = "OXACounter2_AdminAction";
const char kCounterNameField[] = "OXACounter2_CounterName";
const char kCounterValueField[] = "OXACounter2_CounterValue";
const char kHiddenActionField[] = "OXACounter2_HiddenAction";
const char kListNumberField[] = "OXACounter2_ListNumber";
constexpr OXAUInt32 kDefaultDisplayLimit = 10;
constexpr OXAUInt32 kMaximumDisplayLimit = 50;

const char kContactWebmaster[] = "Please contact the webmaster to report this problem.";

bool SameText(const OXAString& a_i, const char* b_i)
{
    return a_i.CompareTo(b_i, kOXAIgnoreCase) == kOXAEqual;
}

OXAString Decimal(OXAUInt32 value_i)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned int>(value_i));
    return text;
}

// Makes the counter's record the current one; found_o false when there is
// none. The search's status when it fails.
OXAAPI_Status FindCounter(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i, bool& found_o)
{
    return OXAModuleFindExactly(info_i, id_i, kNameField, name_i, kOXAModuleMatchBytes, found_o);
}

// A new record with the name and the value, and the address when given.
// Another server may make the same counter at the same time: the loser's
// insertion answers 'MUnq' (no error of the log) and it finds the other's.
OXAAPI_Status AddCounter(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i, OXAUInt32 value_i,
                         const OXAString* address_i, OXAUInt32 options_i = 0)
{
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kNameField, name_i);
    if (!status)
        status = OXAGlueDBSetIntegerFieldValue(info_i, id_i, kValueField, value_i);
    if (!status && address_i)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kLastVisitingIPField, *address_i);
    if (!status)
        status = options_i ? OXAGlueDBAddRecord(info_i, id_i, options_i) : OXAGlueDBAddRecord(info_i, id_i);
    return status;
}

// Stores the value in the named counter; a missing one is neither made nor
// reported.
OXAAPI_Status Counter_RunAdmin_PerformSet(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i,
                                          OXAUInt32 value_i)
{
    bool found = false;
    OXAAPI_Status status = FindCounter(info_i, id_i, name_i, found);
    if (!status && found) {
        status = OXAGlueDBSetIntegerFieldValue(info_i, id_i, kValueField, value_i);
        if (!status)
            status = OXAGlueDBUpdateRecord(info_i, id_i);
    }
    return status;
}

const OXAModuleField kFields[] = {{kNameField, kNameFieldDescriptor},
                                  {kValueField, kValueFieldDescriptor},
                                  {kLastVisitingIPField, kLastVisitingIPFieldDescriptor}};

} // namespace

OXAAPI_Status Counter_BuildCounterDatabase(OXAModuleInfo* info_i, OXAUInt32& databaseID_io)
{
    OXAGlueDBCloseDatabase(info_i, databaseID_io);
    databaseID_io = 0;
    // Another server on the database may add the same fields at the same
    // time: a refused field is looked for again in the table read afresh.
    OXAAPI_Status status = kOXAStatusSuccess;
    for (size_t round = 0; round <= std::size(kFields); ++round) {
        OXAUInt32 exclusive = 0;
        if (OXAGlueDBOpenDatabase(info_i, kCounterDatabaseName, kExclusiveOpenMode, exclusive, kIDField)
            != kOXAStatusSuccess)
            break;
        status = kOXAStatusSuccess;
        for (const OXAModuleField& field : kFields) {
            OXAUInt32 descriptor = 0;
            if (OXAGlueDBGetFieldInfo(info_i, exclusive, OXAString(field.name), descriptor) != kOXAStatusSuccess
                && (status = OXAGlueDBAddField(info_i, exclusive, field.name, field.descriptor)))
                break;
        }
        OXAGlueDBCloseDatabase(info_i, exclusive);
        if (!status)
            break;
    }
    if (status) {
        OXAGlueSetErrorInformation(info_i, "A failure occurred while adding fields to the database.",
                                   kContactWebmaster);
        return kOXAStatusGeneralError;
    }
    OXAGlueDBOpenDatabase(info_i, kCounterDatabaseName, kSharedOpenMode, databaseID_io, kIDField);
    return status;
}

OXAAPI_Status Counter_RunProcess_GetCounterValue(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i,
                                                 bool increment_i, bool ignoreClientIPAddress_i, OXAUInt32& value_o)
{
    const OXAString address = OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_ADDR");
    // Another server on the database may make or change the counter between
    // the read and the write: the write is then refused and the counter
    // read again. Each refusal means another visit was counted.
    OXAAPI_Status status = kOXAStatusSuccess;
    bool addRefused = false;
    for (OXAUInt32 attempt = 0; attempt < kMostWriteTries; ++attempt) {
        bool found = false;
        if (const OXAAPI_Status searched = FindCounter(info_i, id_i, name_i, found))
            return searched;
        if (!found) {
            // A refused insertion repeats only once another made the counter
            // (the name's unique index refuses a second maker).
            if (addRefused)
                return status;
            value_o = increment_i ? 1 : 0;
            status = AddCounter(info_i, id_i, name_i, value_o, &address, kOXADBAddMayLoseOnUnique);
            if (!status)
                return status;
            addRefused = true;
            continue;
        }
        value_o = OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kValueField);
        const OXAString last = OXAGlueDBGetTextFieldValue(info_i, id_i, kLastVisitingIPField);
        const bool counts = ignoreClientIPAddress_i || last.CompareTo(address, kOXAIgnoreCase) != kOXAEqual;
        if (!increment_i || !counts)
            return kOXAStatusSuccess;
        ++value_o;
        status = OXAGlueDBSetIntegerFieldValue(info_i, id_i, kValueField, value_o);
        if (!status)
            status = OXAGlueDBSetTextFieldValue(info_i, id_i, kLastVisitingIPField, address);
        if (!status)
            status = OXAGlueDBUpdateRecord(info_i, id_i);
        if (status != kOXAStatusNotFound)
            return status;
    }
    return status;
}

OXAString Counter_RunProcess_GetTextCounterHTML(OXAUInt32 value_i, OXAUInt32 length_i)
{
    OXAString digits = Decimal(value_i);
    if (length_i > digits.GetLength())
        digits.Prepend(OXAString('0', length_i - digits.GetLength()));
    return digits;
}

OXAString Counter_RunProcess_GetGraphicCounterHTML(OXAModuleInfo* info_i, OXAUInt32 value_i, OXAUInt32 length_i,
                                                   OXAAPI_Status& status_o)
{
    status_o = kOXAStatusSuccess;
    OXAString folder, font;
    OXAGlueGetTagParameter(info_i, kFontFolderLocationParameter, 0, folder, OXAString());
    OXAGlueGetTagParameter(info_i, kFontParameter, 0, font, OXAString("odometer"));
    if (folder.IsEmpty()) {
        bool known = false;
        for (const char* builtIn : kBuiltInFonts)
            known = known || SameText(font, builtIn);
        if (!known) {
            OXAGlueSetErrorInformation(info_i,
                                       OXAString("The value \"") + OXAStringUtility::GetHTMLEncodedString(font)
                                           + "\" is an invalid oxaCounter font value.",
                                       "Please set the \"font\" parameter equal to a valid font value.");
            status_o = kOXAStatusInvalidParameterValue;
            return OXAString();
        }
    }
    folder.Trim('/', kOXAToEnd);
    const OXAString digits = Counter_RunProcess_GetTextCounterHTML(value_i, length_i);
    OXAString html;
    for (OXAUInt32 index = 0; index < digits.GetLength(); ++index) {
        if (folder.IsEmpty())
            html << "<img src=\"ImageServer.oxamodule?name=" << font << "Digit" << OXAString(digits[index]) << "\">";
        else
            html << "<img src=\"" << folder << "/" << OXAString(digits[index]) << ".gif\">";
    }
    return html;
}

OXAAPI_Status Counter_RunProcess(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& output_io)
{
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, kNameParameter, 0, name))
        return kOXAStatusMissingRequiredParameter;
    OXAStringID type;
    bool display = true, increment = true, ignoreClientIPAddress = true;
    unsigned int length = 0;
    OXAGlueGetTagParameter(info_i, kTypeParameter, 0, type, kTextType);
    OXAGlueGetTagParameter(info_i, kDisplayParameter, 0, display, true);
    OXAGlueGetTagParameter(info_i, kLengthParameter, 0, length, 0u);
    OXAGlueGetTagParameter(info_i, kIncrementParameter, 0, increment, true);
    OXAGlueGetTagParameter(info_i, kIgnoreClientIPAddressParameter, 0, ignoreClientIPAddress, true);

    OXAUInt32 value = 0;
    if (OXAAPI_Status status =
            Counter_RunProcess_GetCounterValue(info_i, id_i, name, increment, ignoreClientIPAddress, value))
        return status;
    if (!display)
        return kOXAStatusSuccess;
    if (type == kTextType) {
        output_io << Counter_RunProcess_GetTextCounterHTML(value, length);
        return kOXAStatusSuccess;
    }
    if (type == kGraphicType) {
        OXAAPI_Status status = kOXAStatusSuccess;
        const OXAString html = Counter_RunProcess_GetGraphicCounterHTML(info_i, value, length, status);
        if (!status)
            output_io << html;
        return status;
    }
    OXAGlueSetErrorInformation(info_i,
                               OXAString("The value \"") + OXAStringUtility::GetHTMLEncodedString(type.GetString())
                                   + "\" is an invalid oxaCounter type.",
                               "Please set the \"type\" parameter equal to a valid type value.  Valid types include "
                               "\"text\" and \"graphic\".  The default type is \"text\".");
    return kOXAStatusInvalidParameterValue;
}

OXAAPI_Status Counter_RunSetValue(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& /*output_io*/)
{
    OXAString name;
    unsigned int value = 0;
    if (!OXAGlueGetRequiredTagParameter(info_i, kNameParameter, 0, name)
        || !OXAGlueGetRequiredTagParameter(info_i, kValueParameter, 0, value))
        return kOXAStatusMissingRequiredParameter;
    bool found = false;
    if (OXAAPI_Status status = FindCounter(info_i, id_i, name, found))
        return status;
    if (!found) {
        const OXAAPI_Status added = AddCounter(info_i, id_i, name, value, nullptr, kOXADBAddMayLoseOnUnique);
        // Made by another server meanwhile: that one is set.
        if (added != kOXAStatusValueNotUnique)
            return added;
        if (OXAAPI_Status status = FindCounter(info_i, id_i, name, found))
            return status;
        if (!found)
            return added;
    }
    OXAAPI_Status status = OXAGlueDBSetIntegerFieldValue(info_i, id_i, kValueField, value);
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, id_i);
    return status;
}

namespace {

OXAString HiddenField(const char* name_i, const OXAString& value_i)
{
    return OXAString("<input type=\"hidden\" name=\"") + name_i + "\" value=\"" + value_i + "\">";
}

OXAString SubmitButton(const char* value_i)
{
    return OXAString("<input type=\"submit\" name=\"") + kAdminActionField + "\" value=\"" + value_i + "\">";
}

// One form with one page button.
OXAString PageButton(const char* label_i, OXAUInt32 page_i)
{
    return OXAString("<form method=\"post\">") + SubmitButton(label_i) + HiddenField(kListNumberField, Decimal(page_i))
           + "</form>";
}

// The list page asked for: 1 when none (or none that reads as a page) was posted.
OXAUInt32 PostedPage(OXAModuleInfo* info_i)
{
    OXAString text;
    OXAGlueGetPostArgument(info_i, kListNumberField, 0, text, OXAString());
    const double page = OXAStringUtility::GetNumericalRepresentation(text);
    return page >= 1 && page < 1e9 ? static_cast<OXAUInt32>(page) : 1;
}

} // namespace

OXAString Counter_RunAdmin_BuildTableHTML(const OXAString& name_i, OXAUInt32 value_i, OXAUInt32 page_i,
                                          const char* colour_i)
{
    const OXAString name = OXAModuleSafeText(name_i);
    const OXAString cell = OXAString("<td bgcolor=\"") + colour_i + "\"";
    return OXAString("<form method=\"post\"><tr>") + cell + ">" + name + HiddenField(kCounterNameField, name)
           + "</td>" + cell + " align=\"right\">" + Decimal(value_i) + "&nbsp;</td>" + cell
           + "><input type=\"text\" name=\"" + kCounterValueField + "\" size=\"10\" maxlength=\"10\"></td>" + cell
           + "><table border=\"0\" cellpadding=\"0\" cellspacing=\"2\" align=\"center\"><tr><td>"
           + SubmitButton("Set") + "</td><td>" + SubmitButton("Reset") + "</td><td>" + SubmitButton("Delete")
           + "</td></tr></table>" + HiddenField(kListNumberField, Decimal(page_i)) + "</td></tr></form>\r\n";
}

OXAAPI_Status Counter_RunAdmin_BuildCounterList(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& output_io)
{
    unsigned int limit = kDefaultDisplayLimit;
    OXAGlueGetTagParameter(info_i, kDisplayLimitParameter, 0, limit, kDefaultDisplayLimit);
    if (limit == 0)
        limit = kDefaultDisplayLimit;
    if (limit > kMaximumDisplayLimit)
        limit = kMaximumDisplayLimit;
    const OXAUInt32 page = PostedPage(info_i);

    OXAGlueDBClearSearchResults(info_i, id_i);
    if (OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, id_i, OXAString("ORDER BY ") + kNameField))
        return status;

    output_io = "<center>\r\n<table border=\"0\" cellpadding=\"2\" cellspacing=\"2\" width=\"528\">\r\n";
    output_io << "<tr><td bgcolor=\"#999999\"><b>Counter Name</b></td>"
                 "<td bgcolor=\"#999999\" width=\"15%\"><b>Value</b></td>"
                 "<td bgcolor=\"#999999\" width=\"15%\"><b>New Value</b></td>"
                 "<td bgcolor=\"#999999\"><b>Operation</b></td></tr>\r\n";
    output_io << "<form method=\"post\"><tr><td bgcolor=\"#ffffff\"><input type=\"text\" name=\"" << kCounterNameField
              << "\"></td><td bgcolor=\"#ffffff\" align=\"right\">0&nbsp;</td><td bgcolor=\"#ffffff\">"
                 "<input type=\"text\" name=\""
              << kCounterValueField << "\" size=\"10\" maxlength=\"10\"></td><td bgcolor=\"#ffffff\" align=\"center\">"
              << SubmitButton("Add") << HiddenField(kListNumberField, Decimal(page)) << "</td></tr></form>\r\n";

    bool more = false;
    OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i);
    if (moved == kOXAStatusSuccess && page > 1)
        moved = OXAGlueDBJump(info_i, id_i, (page - 1) * limit);
    if (moved == kOXAStatusSuccess) {
        for (OXAUInt32 row = 0; row < limit; ++row) {
            output_io << Counter_RunAdmin_BuildTableHTML(OXAGlueDBGetTextFieldValue(info_i, id_i, kNameField),
                                                         OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kValueField),
                                                         page, row % 2 ? "#aaaaaa" : "#cccccc");
            if (OXAGlueDBMoveNextRecord(info_i, id_i) != kOXAStatusSuccess)
                break;
            more = row + 1 == limit;
        }
    }

    output_io << "<tr><td colspan=\"4\" align=\"center\">";
    if (more && page == 1)
        output_io << PageButton("&gt;&gt;", page + 1);
    else if (!more && page > 1)
        output_io << PageButton("&lt;&lt;", page - 1);
    else if (more)
        output_io << "<table border=\"0\" cellpadding=\"0\" cellspacing=\"2\"><tr><td>"
                  << PageButton("&lt;&lt;", page - 1) << "</td><td>" << PageButton("&gt;&gt;", page + 1)
                  << "</td></tr></table>";
    output_io << "</td></tr></form></table>\r\n</center>\r\n";
    return kOXAStatusSuccess;
}

OXAString Counter_RunAdmin_BuildVerification(const OXAString& verb_i, const OXAString& name_i,
                                             const char* hiddenAction_i, OXAUInt32 page_i)
{
    const OXAString name = OXAModuleSafeText(name_i);
    return OXAString("<center><table border=\"0\" cellpadding=\"2\" cellspacing=\"2\" width=\"528\">\r\n"
                     "<tr><td colspan=\"2\" align=\"center\">Are you sure you want to ")
           + verb_i + " the " + name + " counter?</td></tr>\r\n<form method=\"post\"><tr>"
           + "<td width=\"50%\" align=\"center\">" + SubmitButton("Yes") + "</td>"
           + "<td width=\"50%\" align=\"center\">" + SubmitButton("No") + "</td></tr>"
           + HiddenField(kCounterNameField, name) + HiddenField(kHiddenActionField, hiddenAction_i)
           + HiddenField(kListNumberField, Decimal(page_i)) + "</form>\r\n</table></center>";
}

OXAAPI_Status Counter_RunAdmin_PerformAdd(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i,
                                          OXAUInt32 value_i)
{
    return AddCounter(info_i, id_i, name_i, value_i, nullptr);
}

OXAAPI_Status Counter_RunAdmin_PerformDelete(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i)
{
    bool found = false;
    OXAAPI_Status status = FindCounter(info_i, id_i, name_i, found);
    if (!status && found)
        status = OXAGlueDBDeleteRecord(info_i, id_i, OXAGlueDBGetIntegerFieldValue(info_i, id_i, kIDField));
    return status;
}

OXAAPI_Status Counter_RunAdmin(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& output_io)
{
    OXAString action, name, value, hidden;
    OXAGlueGetPostArgument(info_i, kAdminActionField, 0, action, OXAString());
    OXAGlueGetPostArgument(info_i, kCounterNameField, 0, name, OXAString());
    OXAGlueGetPostArgument(info_i, kCounterValueField, 0, value, OXAString());
    OXAGlueGetPostArgument(info_i, kHiddenActionField, 0, hidden, OXAString());
    const OXAUInt32 page = PostedPage(info_i);
    // A number as the value field gives it: the fraction cut off, nothing
    // below 0.
    const double number = OXAStringUtility::GetNumericalRepresentation(value);
    const OXAUInt32 newValue = number >= 1 && number < 4294967296.0 ? static_cast<OXAUInt32>(number) : 0;

    const bool changes = SameText(action, "Set") || SameText(action, "Add") || SameText(action, "Yes");
    // A change posted from another site changes nothing: the list is shown.
    if (changes && OXAModuleRefusesChangeFromAnotherSite(info_i))
        return Counter_RunAdmin_BuildCounterList(info_i, id_i, output_io);

    OXAAPI_Status status = kOXAStatusSuccess;
    if (SameText(action, "Set")) {
        if (value.IsNotEmpty())
            status = Counter_RunAdmin_PerformSet(info_i, id_i, name, newValue);
    } else if (SameText(action, "Reset") || SameText(action, "Delete")) {
        output_io = Counter_RunAdmin_BuildVerification(SameText(action, "Reset") ? "reset" : "delete", name,
                                                       SameText(action, "Reset") ? "Reset" : "Delete", page);
        return kOXAStatusSuccess;
    } else if (SameText(action, "Add")) {
        status = Counter_RunAdmin_PerformAdd(info_i, id_i, name, newValue);
    } else if (SameText(action, "Yes")) {
        if (SameText(hidden, "Delete"))
            status = Counter_RunAdmin_PerformDelete(info_i, id_i, name);
        else if (SameText(hidden, "Reset"))
            status = Counter_RunAdmin_PerformSet(info_i, id_i, name, 0);
    }
    if (status)
        return status;
    return Counter_RunAdmin_BuildCounterList(info_i, id_i, output_io);
}

OXAAPI_Status ProcessCounter(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAStringID mode;
    OXAString source, user, password;
    OXAGlueGetTagParameter(info_i, kModeParameter, 0, mode, kProcessMode);
    OXAGlueGetTagParameter(info_i, kODBCDataSourceParameter, 0, source, OXAString());
    OXAGlueGetTagParameter(info_i, kODBCUsernameParameter, 0, user, OXAString());
    OXAGlueGetTagParameter(info_i, kODBCPasswordParameter, 0, password, OXAString());

    // Held from the connection to its end: the table's making (a connection
    // made before another request made the table would not know it), and
    // each read and update of a counter, happen one request at a time.
    const OXAString folder = OXAGlueGetRegionDataFolderPath(info_i, "DB");
    OXAInterProcessLock lock(folder + (folder.EndsWith('/') ? "" : "/") + kCounterDatabaseName + ".lock");
    if (folder.IsEmpty() || !lock.IsHeld()) {
        OXAGlueSetErrorInformation(info_i, "The counters could not be locked for their update.", kContactWebmaster);
        return kOXAStatusGeneralError;
    }
    if (OXAGlueDBInitialize(info_i, source, user, password) != kOXAStatusSuccess) {
        OXAGlueDBTerminate(info_i);
        OXAGlueSetErrorInformation(info_i, "The database system could not be initialized.", kContactWebmaster);
        return kOXAStatusGeneralError;
    }
    OXAUInt32 id = 0;
    if (OXAGlueDBOpenDatabase(info_i, kCounterDatabaseName, kSharedOpenMode, id, kIDField) != kOXAStatusSuccess) {
        OXAGlueDBTerminate(info_i);
        return kOXAStatusSuccess;
    }
    OXAAPI_Status status = kOXAStatusSuccess;
    // Another server sharing the database may be building the table right
    // now: one that holds only some of the fields is built too.
    if (OXAModuleTableLacksAField(info_i, id, kFields))
        status = Counter_BuildCounterDatabase(info_i, id);
    if (status == kOXAStatusSuccess && id != 0) {
        if (mode == kProcessMode) {
            // A hit is a read-change-write; setting a value is a plain write.
            OXAGlueDBSetLocking(info_i, id, kOXADBLockingValues);
            status = Counter_RunProcess(info_i, id, output_io);
        } else if (mode == kAdminMode) {
            status = Counter_RunAdmin(info_i, id, output_io);
        } else if (mode == kSetValueMode) {
            status = Counter_RunSetValue(info_i, id, output_io);
        } else {
            output_io.Empty();
            OXAGlueSetErrorInformation(
                info_i,
                OXAString("The value \"") + OXAStringUtility::GetHTMLEncodedString(mode.GetString())
                    + "\" is an invalid oxaCounter mode value.",
                "Please set the \"mode\" parameter equal to a valid mode value.  Valid modes include \"admin\" "
                "and \"process\".  The default mode is \"process\".");
            status = kOXAStatusInvalidMode;
        }
    }
    if (id != 0)
        OXAGlueDBCloseDatabase(info_i, id);
    // Ended before the lock goes, so that the next holder reads what this
    // call wrote.
    OXAGlueDBTerminate(info_i);
    // A failing database call leaves no output of process or setValue (the
    // administration page keeps what it wrote).
    if (status != kOXAStatusSuccess && mode != kAdminMode)
        output_io.Empty();
    return status;
}
