// The editor's record pages: blank record, record display, record search,
// search results, the import and export file pages and the record
// confirmations.
#include "EditDBRecordForms.h"

#include "OXAModuleFieldValues.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

// Writes the HTML of the editor's record pages into the caller's output string. A page takes its
// encoded database name and its counts in one snapshot, then lays out heading, body, form and
// buttons, with the counts deciding which buttons appear. Field descriptors choose both the words
// in the type column and the input control, and values come from whichever record the database
// currently stands on. Nothing is stored between requests, so state such as the database name,
// record ID, page number and search criteria travels in the forms' posted fields. A status other
// than success can come back after part of a page has been appended.
typedef OXADatabaseFieldDescriptor Descriptor;

namespace {

// Keeps the auto-unique flag beside the kind bits, so that the type name looked up for a record
// form can differ between an auto-unique column and an ordinary one of the same kind.
constexpr OXAUInt32 kTypeKeyMask = Descriptor::kKindMask | Descriptor::kAutoUniqueFlag;
// Upper bound on how many times one repeated post argument is copied into the results page, which
// keeps that loop finite whatever the post holds.
constexpr OXAUInt32 kMaximumRepeats = 512;
constexpr OXAUInt32 kMaximumRowsPerPage = 100;
const char kNoSortField[] = "nooxasearchfieldselected";

// A snapshot taken once per page, so the heading, the messages and the button conditions all
// agree. The records member counts the whole database, not the results of a search.
struct Counts
{
    OXAString name; // encoded
    OXAUInt32 fields;
    OXAUInt32 records;
};

// The braces fill the members in declaration order, so reordering Counts without changing this
// line would mix up the two counts silently, both being the same type.
Counts GetCounts(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    return {EditDB_SafeDatabaseName(info_i, databaseID_i), OXAGlueDBGetFieldCount(info_i, databaseID_i),
            OXAGlueDBGetRecordCount(info_i, databaseID_i)};
}

// Falls back to a light grey when the parameter is not set. The result is encoded because callers
// place it inside a quoted bgcolor attribute.
OXAString HeaderColour(OXAModuleInfo* info_i)
{
    return EditDB_Safe(EditDB_GetParameter(info_i, kEditDBParameter_HeaderColor, "#cccccc"));
}

bool AdvancedSearch(OXAModuleInfo* info_i)
{
    return EditDB_ParameterIs(info_i, kEditDBParameter_AdvancedSearch, "off", "on");
}

// Carries the database name into the next post. The name in Counts is already encoded, so encoding
// it again here would show entities in place of characters such as an ampersand.
void AppendHiddenName(OXAString& output_io, const Counts& counts_i)
{
    output_io << "\r\n<input type=\"hidden\" name=\"oxaEditDatabase_Name\" value=\"" << counts_i.name << "\">";
}

// Opens a parenthesis that end_i has to close: callers pass "):" or ")" according to whether the
// title ends in a colon.
OXAString RecordsTitle(const Counts& counts_i, const char* end_i)
{
    return "Records (" + counts_i.name + end_i;
}

// Accepts two separate inclusive ranges, so 0x4c and 0x81 pass while 0x4d to 0x80 do not. The
// kinds accepted here get their words from EditDB_GetODBCTypeName instead of the native lists.
bool IsODBCKind(OXAUInt8 kind_i)
{
    return (kind_i >= 0x41 && kind_i <= 0x4c) || (kind_i >= 0x81 && kind_i <= 0x8a);
}

// Each word ends in its own line break, so the result can be empty, one or both without the caller
// adding separators. With unique_i false the unique mark is left out even if the descriptor has
// the flag; boolean and long text cells ask for that.
OXAString Flags(OXAUInt32 descriptor_i, bool unique_i)
{
    OXAString flags;
    if (descriptor_i & Descriptor::kIndexedFlag)
        flags << "indexed<BR>";
    if (unique_i && (descriptor_i & Descriptor::kUniqueFlag))
        flags << "<FONT color=\"Red\">unique</FONT><BR>";
    return flags;
}

// The blank record and record display forms' words for a kind.
OXAString RecordTypeCell(OXAModuleInfo* info_i, OXAUInt32 descriptor_i)
{
    // Worked out for every kind but shown only for number and text.
    const OXAString length = EditDB_Decimal(Descriptor::GetLength(descriptor_i));
    const OXAUInt8 kind = Descriptor::GetKind(descriptor_i);
    switch (kind) {
    case 0x01: return "<CENTER>boolean<BR>" + Flags(descriptor_i, false) + "</CENTER>";
    case 0x02: return "<CENTER>integer<BR>" + Flags(descriptor_i, true) + "</CENTER>";
    case 0x03: return "<CENTER>uinteger<BR>" + Flags(descriptor_i, true) + "</CENTER>";
    // Float is the one native kind written without centring or flags, so an indexed float field
    // looks the same here as an unindexed one.
    case 0x04: return "float";
    case 0x05: return "<CENTER>number, " + length + "<BR>" + Flags(descriptor_i, true) + "</CENTER>";
    case 0x06:
        return "<CENTER>text<BR>" + length + "<BR>" + Flags(descriptor_i, true) +
               ((descriptor_i & Descriptor::kAutoUniqueFlag) ? "auto-unique<BR>" : "") + "</CENTER>";
    case 0x07: return "<CENTER>long text<BR>" + Flags(descriptor_i, false) + "</CENTER>";
    default:
        // The key includes the auto-unique flag, unlike the lookup in SearchTypeCell. A kind that
        // is neither native nor in the driver ranges gives an empty cell.
        if (IsODBCKind(kind))
            return EditDB_Safe(EditDB_GetODBCTypeName(info_i, descriptor_i & kTypeKeyMask));
        return OXAString();
    }
}

// The search and export forms' words for a kind.
OXAString SearchTypeCell(OXAModuleInfo* info_i, OXAUInt32 descriptor_i)
{
    // The order must follow the kind numbers from 1 to 7, because the kind less one is the index:
    // kind 6 reads entry 5, "text". A new native kind needs a word here, a wider range test below
    // and a case in RecordTypeCell.
    static const char* const kWords[] = {"boolean", "integer", "uinteger", "float", "number", "text", "long text"};
    const OXAUInt8 kind = Descriptor::GetKind(descriptor_i);
    if (kind >= 1 && kind <= 7)
        return kWords[kind - 1];
    // Only the kind bits are passed, so an auto-unique column gets the same name as its plain kind
    // on the search and export pages.
    if (IsODBCKind(kind))
        return EditDB_Safe(EditDB_GetODBCTypeName(info_i, descriptor_i & Descriptor::kKindMask));
    return OXAString();
}

// The input shapes a field can take. Going through this small set keeps AppendControl independent
// of the individual native and driver kinds.
enum class Control { kTextField, kBoolean, kShortArea, kLongArea, kNone };

// Works from the value class rather than the kind, so driver types share controls with native ones
// of the same class. Classes not listed, numeric ones for instance, fall to the one-line text box.
Control GetControl(OXAUInt32 descriptor_i)
{
    switch (OXAModuleGetValueClass(descriptor_i)) {
    case OXAModuleValueClass::kBoolean: return Control::kBoolean;
    case OXAModuleValueClass::kText: return Control::kShortArea;
    case OXAModuleValueClass::kLongText: return Control::kLongArea;
    case OXAModuleValueClass::kUnsupported: return Control::kNone;
    default: return Control::kTextField;
    }
}

// A control, empty (value_i null) or filled with the current record's value.
void AppendControl(OXAString& output_io, const OXAModuleFieldInfo& field_i, const OXAString* value_i, bool ignore_i)
{
    // The control is named after the field itself, which is how a posted value finds its field
    // again; SearchResultsForm reads the posts back by the same names.
    const OXAString name = EditDB_Safe(field_i.name);
    switch (GetControl(field_i.descriptor)) {
    case Control::kTextField:
        output_io << "<input type=\"text\" size=\"30\" name=\"" << name;
        // The closing quote of the name attribute is left open on purpose. With a value, the first
        // quote written here ends the name and the value then opens; without one, the final quote
        // below ends the name.
        if (value_i)
            output_io << "\" value=\"" << EditDB_Safe(*value_i);
        output_io << "\">";
        break;
    case Control::kBoolean: {
        // Only the text "1" counts as true; any other stored text, an empty one included, ticks
        // False. With no value neither is true, so neither of the two buttons is ticked.
        const bool isTrue = value_i && *value_i == "1";
        const bool isFalse = value_i && !isTrue;
        output_io << "<input type=\"radio\" name=\"" << name << "\" value=\"true\"" << (isTrue ? " checked" : "")
                  << ">True" << "&nbsp;&nbsp;" << "<input type=\"radio\" name=\"" << name << "\" value=\"false\""
                  << (isFalse ? " checked" : "") << ">False";
        // The Ignore choice has an empty value and starts ticked, so a search form need not
        // constrain a boolean field. It suits only empty controls: with a value given, a second
        // button of the same group would be marked as checked.
        if (ignore_i)
            output_io << "&nbsp;&nbsp;" << "<input type=\"radio\" name=\"" << name << "\" value=\"\" checked>Ignore";
        break;
    }
    case Control::kShortArea:
    case Control::kLongArea:
        // The two area shapes differ only in height: two rows for text and three for long text.
        output_io << "<textarea rows=\"" << (GetControl(field_i.descriptor) == Control::kShortArea ? "2" : "3")
                  << "\" cols=\"30\" name=\"" << name << "\" wrap=\"soft\">";
        if (value_i)
            output_io << EditDB_Safe(*value_i);
        output_io << "</textarea>";
        break;
    // No input is written, so the form posts nothing under this field's name.
    case Control::kNone:
        output_io << "(Unsupported field type)";
        break;
    }
}

void AppendFieldHeader(OXAString& output_io, const OXAString& colour_i)
{
    output_io << "\r\n<tr bgcolor=\"" << colour_i << "\" align=\"center\">" << "<th>Field</th>" << "<th>Type</th>"
              << "<th>Value</th></tr>";
}

// Meant for when at least one count is zero. Missing fields are tested first, so a database with
// neither fields nor records is reported as having no fields.
void AppendNoFieldsOrRecords(OXAString& output_io, const Counts& counts_i)
{
    output_io << "\r\n<table border=\"0\">"
              << (counts_i.fields == 0 ? "\r\n<dl><dd><em>There are no fields in the &quot;"
                                       : "\r\n<dl><dd><em>There are no records in the &quot;")
              << counts_i.name << "&quot; database.</em></dl>";
}

// Lets each page list its buttons in display order with the condition beside each one; a button
// whose condition is false leaves nothing in the row.
void Button(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 action_i, bool shown_i = true)
{
    if (shown_i)
        EditDB_AppendButton(info_i, output_io, action_i);
}

// The current record's unique-ID value; 'MNtF' (reported) when the
// database has no such field.
OXAAPI_Status GetRecordID(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& uniqueIDFieldName_i,
                          const Counts& counts_i, OXAString& id_o)
{
    unsigned int descriptor = 0;
    // The lookup both proves that the field exists and yields the descriptor needed to read it. On
    // failure id_o is left as it was, so callers must check the status before using it.
    if (OXAGlueDBGetFieldInfo(info_i, databaseID_i, uniqueIDFieldName_i, descriptor) != kOXAStatusSuccess)
        return EditDB_Report(info_i, kOXAStatusNotFound,
                             "No unique ID field could be found in the &quot;" + counts_i.name + "&quot; database.",
                             "Make sure the database has a unique ID field.", true);
    // Puts together by hand the same field description that OXAModuleGetFields gives, so the ID is
    // turned into text by the same routine as other values. The value belongs to the current
    // record, so the caller must have positioned the database first.
    OXAModuleFieldInfo field;
    field.name = uniqueIDFieldName_i;
    field.descriptor = descriptor;
    id_o = OXAModuleGetValueText(info_i, databaseID_i, field);
    return kOXAStatusSuccess;
}

// Builds a yes or no page that performs nothing itself. The pending action, and optionally one
// more value such as the record ID, wait in hidden fields and come back with the answer.
void AppendConfirmation(OXAModuleInfo* info_i, OXAString& output_io, const OXAString& title_i,
                        const OXAString& countLine_i, const OXAString& question_i, const Counts& counts_i,
                        const char* hiddenName_i, const OXAString& hiddenValue_i, OXAUInt32 action_i)
{
    EditDB_AppendHeading(output_io, title_i, countLine_i);
    EditDB_AppendBody(output_io);
    EditDB_AppendFormStart(info_i, output_io);
    output_io << question_i;
    AppendHiddenName(output_io, counts_i);
    // A null name means the action needs no further value, as when deleting all records;
    // hiddenValue_i is then not used.
    if (hiddenName_i)
        EditDB_AppendHiddenField(output_io, hiddenName_i, hiddenValue_i);
    EditDB_AppendHiddenField(output_io, kEditDBPostArgument_Action, EditDB_GetText(info_i, action_i));
    // Both submit buttons share one name, and a browser posts only the one pressed, so the answer
    // arrives as a single Yes or No. The action itself therefore has to travel in the hidden field
    // above.
    output_io << "\r\n<p><input type=\"submit\" name=\"oxaEditDatabase_Confirmation\" value=\"Yes\">"
              << "\r\n<input type=\"submit\" name=\"oxaEditDatabase_Confirmation\" value=\"No\">";
    output_io << "\r\n</form>";
    EditDB_AppendBodyEnd(output_io);
}

// The button row of the import and export forms, and the form's end: the
// form's own action, then the moves to the search, the ends and a new record.
void AppendFileFormButtons(OXAModuleInfo* info_i, OXAString& output_io, const Counts& counts_i, OXAUInt32 action_i,
                           bool actionEnabled_i)
{
    // Searching and moving need a record to land on, whereas adding one needs only fields to fill
    // in; hence the looser condition on the last button.
    const bool both = counts_i.fields > 0 && counts_i.records > 0;
    output_io << "\r\n<p><table border=\"0\" cellspacing=\"3\" cellpadding=\"3\" align=\"center\"><tr>";
    Button(info_i, output_io, action_i, actionEnabled_i);
    Button(info_i, output_io, kEditDB_ID_Action_ShowRecordSearch, both);
    Button(info_i, output_io, kEditDB_ID_Action_MoveFirstRecord, both);
    Button(info_i, output_io, kEditDB_ID_Action_MoveLastRecord, both);
    Button(info_i, output_io, kEditDB_ID_Action_AddRecord, counts_i.fields > 0);
    output_io << "\r\n</tr></table>" << "\r\n</form>";
}

} // namespace

// The current record is not read, so the database's position does not matter here. With
// justAdded_i the same empty form doubles as the success message, ready for the next entry.
OXAAPI_Status EditDB_BlankRecordForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i,
                                     bool justAdded_i)
{
    const Counts counts = GetCounts(info_i, databaseID_i);
    const OXAString colour = HeaderColour(info_i);
    EditDB_AppendHeading(output_io, RecordsTitle(counts, "):"), EditDB_CountLine(counts.records, "Record"));
    EditDB_AppendBody(output_io);
    // Without fields there is nothing to enter, so the page ends before the form opens and offers
    // no buttons at all. Everything after this point may count on at least one field.
    if (counts.fields == 0) {
        output_io << "\r\n<dl><dd><em>There are no fields in the &quot;" << counts.name << "&quot; database.</em></dl>";
        EditDB_AppendBodyEnd(output_io);
        return kOXAStatusSuccess;
    }
    EditDB_AppendFormStart(info_i, output_io);
    output_io << "\r\n\r\n<p><strong>" << (justAdded_i ? "Record successfully added.\r\n<br>" : "")
              << "Enter the new record information and select the &quot;Submit Record&quot; button:</strong>"
              << "\r\n<dl><dd><table border>";
    AppendFieldHeader(output_io, colour);
    for (const OXAModuleFieldInfo& field : OXAModuleGetFields(info_i, databaseID_i)) {
        // Auto-unique fields get no row and no control, so the form posts no value for them.
        if (field.descriptor & Descriptor::kAutoUniqueFlag)
            continue;
        output_io << "<tr><td bgcolor=\"" << colour << "\" align=\"right\"> " << EditDB_Safe(field.name)
                  << ": </td><td><em> " << RecordTypeCell(info_i, field.descriptor) << " </em></td><td>";
        // The null value asks for an empty control. Without the Ignore choice, a boolean field
        // starts with neither button ticked and posts nothing until the user picks one.
        AppendControl(output_io, field, nullptr, false);
        output_io << "</td></tr>";
    }
    output_io << "\r\n</table></dl>";
    AppendHiddenName(output_io, counts);
    // Testing the records alone is enough here, since a database without fields has already
    // returned. The same holds for the export button, which is shown without a condition.
    const bool records = counts.records > 0;
    EditDB_AppendButtonRowStart(output_io);
    Button(info_i, output_io, kEditDB_ID_Action_SubmitRecord);
    Button(info_i, output_io, kEditDB_ID_Action_ShowRecordSearch, records);
    Button(info_i, output_io, kEditDB_ID_Action_MoveFirstRecord, records);
    Button(info_i, output_io, kEditDB_ID_Action_MoveLastRecord, records);
    EditDB_AppendButtonRowEnd(output_io);
    EditDB_AppendButtonRowStart(output_io);
    Button(info_i, output_io, kEditDB_ID_Action_VerifyDeleteAllRecords, records);
    Button(info_i, output_io, kEditDB_ID_Action_GetImportFilename);
    Button(info_i, output_io, kEditDB_ID_Action_GetExportFilename);
    EditDB_AppendButtonRowEnd(output_io);
    output_io << "\r\n</form>";
    EditDB_AppendBodyEnd(output_io);
    return kOXAStatusSuccess;
}

// Shows the record the database currently stands on; nothing here moves it, so the position must
// be set before the call.
OXAAPI_Status EditDB_RecordDisplayForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i,
                                       const OXAString& uniqueIDFieldName_i)
{
    const Counts counts = GetCounts(info_i, databaseID_i);
    const OXAString colour = HeaderColour(info_i);
    const std::vector<OXAModuleFieldInfo> fields = OXAModuleGetFields(info_i, databaseID_i);
    const bool both = counts.fields > 0 && counts.records > 0;
    // Looks through all fields for the unique flag. One such field is enough to withhold the
    // duplicate button below, since an exact copy would repeat its value.
    bool anyUnique = false;
    for (const OXAModuleFieldInfo& field : fields)
        anyUnique = anyUnique || (field.descriptor & Descriptor::kUniqueFlag) != 0;

    EditDB_AppendHeading(output_io, RecordsTitle(counts, "):"), EditDB_CountLine(counts.records, "Record"));
    // The rows are collected in a string of their own because they may be written twice, above and
    // below the table, and must be the same in both places.
    OXAString buttons;
    EditDB_AppendButtonRowStart(buttons);
    Button(info_i, buttons, kEditDB_ID_Action_ShowRecordSearch, both);
    Button(info_i, buttons, kEditDB_ID_Action_MoveFirstRecord, both);
    // Moving to a neighbour needs at least two records, while the first and last buttons need only
    // one.
    Button(info_i, buttons, kEditDB_ID_Action_MovePrevRecord, counts.fields > 0 && counts.records > 1);
    Button(info_i, buttons, kEditDB_ID_Action_MoveNextRecord, counts.fields > 0 && counts.records > 1);
    Button(info_i, buttons, kEditDB_ID_Action_MoveLastRecord, both);
    Button(info_i, buttons, kEditDB_ID_Action_ModifyRecord, both);
    Button(info_i, buttons, kEditDB_ID_Action_ModifyMoveNextRecord, both);
    Button(info_i, buttons, kEditDB_ID_Action_AddRecord, counts.fields > 0);
    Button(info_i, buttons, kEditDB_ID_Action_DuplicateRecord, both && !anyUnique);
    EditDB_AppendButtonRowEnd(buttons);
    EditDB_AppendButtonRowStart(buttons);
    Button(info_i, buttons, kEditDB_ID_Action_VerifyDeleteRecord, both);
    Button(info_i, buttons, kEditDB_ID_Action_VerifyDeleteAllRecords, both);
    Button(info_i, buttons, kEditDB_ID_Action_GetImportFilename);
    Button(info_i, buttons, kEditDB_ID_Action_GetExportFilename, counts.fields > 0);
    EditDB_AppendButtonRowEnd(buttons);

    EditDB_AppendBody(output_io);
    EditDB_AppendFormStart(info_i, output_io);
    if (both) {
        // The upper copy of the buttons is written only when there is a record to show; the lower
        // copy is written in either case.
        if (EditDB_ParameterIs(info_i, kEditDBParameter_MirrorButtons, "no", "yes"))
            output_io << buttons;
        output_io << "\r\n\r\n<p><strong>Make any changes and select the &quot;Save&quot; button:</strong>"
                  << "\r\n<dl><dd><table border>";
        AppendFieldHeader(output_io, colour);
        for (const OXAModuleFieldInfo& field : fields) {
            if (field.descriptor & Descriptor::kAutoUniqueFlag)
                continue;
            output_io << "\r\n<tr><td bgcolor=\"" << colour << "\" align=\"right\"> " << EditDB_Safe(field.name)
                      << ": </td><td><em> " << RecordTypeCell(info_i, field.descriptor) << " </em></td><td>";
            // Read from the current record for each field in turn, so nothing inside this loop may
            // move the database.
            const OXAString value = OXAModuleGetValueText(info_i, databaseID_i, field);
            AppendControl(output_io, field, &value, false);
            output_io << "</td></tr>";
        }
        output_io << "\r\n</table></dl>";
    } else {
        AppendNoFieldsOrRecords(output_io, counts);
    }
    OXAString id;
    // Runs even when no record is shown, so a database without the unique ID field fails here in
    // that case too. By now output_io already holds the heading and the table, so the returned
    // status decides whether the page is complete.
    const OXAAPI_Status status = GetRecordID(info_i, databaseID_i, uniqueIDFieldName_i, counts, id);
    if (status != kOXAStatusSuccess)
        return status;
    AppendHiddenName(output_io, counts);
    // Ties a later post to the record shown here; the delete confirmation, for one, refuses to go
    // on without a posted record ID.
    EditDB_AppendHiddenField(output_io, kEditDBPostArgument_RecordID, id);
    output_io << buttons << "\r\n</form>";
    EditDB_AppendBodyEnd(output_io);
    return kOXAStatusSuccess;
}

OXAAPI_Status EditDB_RecordSearchForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i)
{
    const Counts counts = GetCounts(info_i, databaseID_i);
    const OXAString colour = HeaderColour(info_i);
    const bool both = counts.fields > 0 && counts.records > 0;
    EditDB_AppendHeading(output_io, "Record Search (" + counts.name + "):", EditDB_CountLine(counts.records, "Record"));
    EditDB_AppendBody(output_io);
    EditDB_AppendFormStart(info_i, output_io);
    if (both) {
        output_io << "\r\n\r\n<p><strong>Enter the criteria to search for:</strong>" << "\r\n<dl><dd><table border>"
                  << "\r\n<tr bgcolor=\"" << colour << "\" align=\"center\"><th>Order</th>" << "<th>Rev</th>"
                  << "<th>Field</th>" << "<th>Type</th>" << "<th>Not</th>" << "<th>Value</th></tr>";
        for (const OXAModuleFieldInfo& field : OXAModuleGetFields(info_i, databaseID_i)) {
            // Only indexed fields are offered as criteria. If none is indexed, the table keeps
            // just its header and the closing row, and the search button still appears.
            if (!(field.descriptor & Descriptor::kIndexedFlag))
                continue;
            const OXAString name = EditDB_Safe(field.name);
            // Long texts, native or the driver's, cannot order results.
            // Long texts, native or the driver's, cannot order the export.
        if (OXAModuleGetValueClass(field.descriptor) == OXAModuleValueClass::kLongText) {
                output_io << "\r\n<tr><td align=\"center\">&nbsp;</td><td>&nbsp;</td>";
            } else {
                // All the order buttons share one name, so at most one field is chosen. The Rev
                // and Not boxes also share a name across fields but may be ticked together:
                // ticking Not for two fields posts that argument twice, with a field name each
                // time.
                output_io << "\r\n<tr><td align=\"center\"><input type=\"radio\" name=\"oxaEditDatabase_OrderField1\" "
                             "value=\""
                          << name << "\"></td>"
                          << "<td align=\"center\"><input type=\"checkbox\" name=\"oxaEditDatabase_Desc\" value=\""
                          << name << "\"></td>";
            }
            output_io << "<td bgcolor=\"" << colour << "\" align=\"right\"> " << name << ": </td><td><em> "
                      << SearchTypeCell(info_i, field.descriptor) << " </em></td>"
                      << "<td align=\"center\"><input type=\"checkbox\" name=\"oxaEditDatabase_Not\" value=\"" << name
                      << "\"></td>" << "<td>";
            // Asks for the Ignore choice, because a boolean left out of the search must be
            // distinguishable from one searched as false.
            AppendControl(output_io, field, nullptr, true);
            output_io << "</td></tr>";
        }
        // This button starts ticked so that the group has a choice meaning no order. Its value is
        // a marker in place of a field name, and the search takes only sort fields that name a
        // field of the database.
        output_io << "\r\n<tr><td align=\"center\"><input type=\"radio\" name=\"oxaEditDatabase_OrderField1\" "
                     "value=\"nooxasearchfieldselected\" checked></td>"
                  << (AdvancedSearch(info_i)
                          ? "<td colspan=\"5\"><input type=\"text\" size=\"50\" name=\"oxaEditDatabase_SearchString\">"
                            "</td></tr>"
                          : "<td colspan=\"5\">&nbsp;</td></tr>");
        output_io << "\r\n</table></dl>" << "\r\n<table align=\"center\"><tr>"
                  << "\r\n<td align=\"right\"> Results per page: </td><td align=\"left\"><input type=\"text\" "
                     "size=\"7\" name=\"oxaEditDatabase_ResultsPerPage\" value=\"25\"></td>\r\n</tr></table>\r\n<p>";
    } else {
        AppendNoFieldsOrRecords(output_io, counts);
    }
    AppendHiddenName(output_io, counts);
    EditDB_AppendButtonRowStart(output_io);
    Button(info_i, output_io, kEditDB_ID_Action_SearchRecords, both);
    Button(info_i, output_io, kEditDB_ID_Action_MoveFirstRecord, both);
    Button(info_i, output_io, kEditDB_ID_Action_MoveLastRecord, both);
    Button(info_i, output_io, kEditDB_ID_Action_AddRecord, counts.fields > 0);
    EditDB_AppendButtonRowEnd(output_io);
    EditDB_AppendButtonRowStart(output_io);
    Button(info_i, output_io, kEditDB_ID_Action_VerifyDeleteAllRecords, both);
    Button(info_i, output_io, kEditDB_ID_Action_GetImportFilename);
    Button(info_i, output_io, kEditDB_ID_Action_GetExportFilename, counts.fields > 0);
    EditDB_AppendButtonRowEnd(output_io);
    output_io << "\r\n</form>";
    EditDB_AppendBodyEnd(output_io);
    return kOXAStatusSuccess;
}

// Lists one page of the results as a table with a radio button per row. The search criteria are
// written back into the form, so a post from this page carries them again together with the page
// number.
OXAAPI_Status EditDB_SearchResultsForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i,
                                       const OXAString& uniqueIDFieldName_i)
{
    const Counts counts = GetCounts(info_i, databaseID_i);
    const OXAString colour = HeaderColour(info_i);
    const bool both = counts.fields > 0 && counts.records > 0;
    EditDB_AppendHeading(output_io, RecordsTitle(counts, "):"), EditDB_CountLine(counts.records, "Record"));
    EditDB_AppendBody(output_io);

    OXAString text;
    EditDB_GetPost(info_i, kEditDBPostArgument_ResultsPage, text, "1");
    // Sixteen million pages at 100 rows stay below the signed 32-bit limit: even after one more
    // step, 16777217 times 100 is 1677721700. Raising either limit calls for doing this sum again.
    OXASInt32 page = OXAStringUtility::GetNumericalRepresentation(text, 10);
    // A page far past the end would overflow the row arithmetic.
    if (page > 0x1000000)
        page = 0x1000000;
    // The posted number is the page the user was on, and the action says which way to go: page 3
    // with "Next" gives 4, with "Prev" gives 2. Any other action keeps the number.
    EditDB_GetPost(info_i, kEditDBPostArgument_Action, text, "ShowDatabaseList");
    if (text == "Next")
        ++page;
    else if (text == "Prev")
        --page;
    // Catches "Prev" on the first page as well as zero or negative numbers, so the unsigned
    // arithmetic below starts from at least 1.
    if (page <= 0)
        page = 1;

    EditDB_AppendFormStart(info_i, output_io);
    // Both stay zero when there are no fields or records; the button conditions further down read
    // them, so they are declared outside the branch.
    OXAUInt32 rowsWritten = 0;
    OXASInt32 rowsPerPage = 0;
    const OXAUInt32 resultCount = OXAGlueDBGetResultCount(info_i, databaseID_i);
    if (both) {
        const std::vector<OXAModuleFieldInfo> fields = OXAModuleGetFields(info_i, databaseID_i);
        if (AdvancedSearch(info_i) && EditDB_GetPost(info_i, kEditDBPostArgument_SearchString, text, OXAString()))
            EditDB_AppendHiddenField(output_io, kEditDBPostArgument_SearchString, text);
        for (const OXAModuleFieldInfo& field : fields) {
            // A field's criterion was posted under the field's own name. Fields that were not
            // posted get no hidden field, so they do not turn into conditions on the next page.
            if (EditDB_GetPost(info_i, field.name.GetCStringAccess(), text, OXAString()))
                EditDB_AppendHiddenField(output_io, field.name, text);
        }
        for (const char* argument :
             {kEditDBPostArgument_OrderField1, kEditDBPostArgument_OrderField2, kEditDBPostArgument_OrderField3}) {
            if (EditDB_GetPost(info_i, argument, text, OXAString()))
                EditDB_AppendHiddenField(output_io, argument, text);
        }
        for (const char* argument : {kEditDBPostArgument_DescOrder, kEditDBPostArgument_Not}) {
            // These arguments occur once per ticked field, so each occurrence is copied as a
            // hidden field of its own. The first occurrence not found ends the loop, or the repeat
            // limit does.
            for (OXAUInt32 occurrence = 0;
                 occurrence < kMaximumRepeats && EditDB_GetPost(info_i, argument, text, OXAString(), occurrence);
                 ++occurrence)
                EditDB_AppendHiddenField(output_io, argument, text);
        }

        OXAString perPage;
        EditDB_GetPost(info_i, kEditDBPostArgument_ResultsPerPage, perPage, "25");
        rowsPerPage = OXAStringUtility::GetNumericalRepresentation(perPage, 10);
        // The number and its text are replaced together. If only the number changed, the hidden
        // field would post the old size on and the next page would clamp it afresh: a post of 500
        // shows 100 rows and also carries "100" onwards.
        if (rowsPerPage > static_cast<OXASInt32>(kMaximumRowsPerPage) || rowsPerPage < 0) {
            rowsPerPage = kMaximumRowsPerPage;
            perPage = "100";
        }
        EditDB_AppendHiddenField(output_io, kEditDBPostArgument_ResultsPage, EditDB_Decimal(page));
        EditDB_AppendHiddenField(output_io, kEditDBPostArgument_ResultsPerPage, perPage);

        // Doubles as the test for an empty result. When it fails no row is written, and
        // rowsWritten staying zero also withholds the view button.
        if (OXAGlueDBMoveFirstRecord(info_i, databaseID_i) != kOXAStatusSuccess) {
            output_io << "\r\n\r\n<p><strong>No records found.</strong>";
        } else {
            // For page 3 with 25 rows and 60 results, pageEnd is 75, first is 75 - 25 + 1 = 51,
            // and last is cut to 60, giving "51 - 60 of 60".
            const OXAUInt32 pageEnd = static_cast<OXAUInt32>(page) * static_cast<OXAUInt32>(rowsPerPage);
            const OXAUInt32 first = pageEnd - static_cast<OXAUInt32>(rowsPerPage) + 1;
            const OXAUInt32 last = pageEnd < resultCount ? pageEnd : resultCount;
            output_io << "\r\n\r\n<p><strong>";
            // The summary line is left out when the count is zero even though a first record was
            // found; the rows are still listed.
            if (resultCount > 0)
                output_io << "Showing " << EditDB_Decimal(first) << " - " << EditDB_Decimal(last) << " of "
                          << EditDB_Decimal(resultCount) << " results matching your search.\r\n<br>";
            output_io << "Select the record you wish to view:</strong>" << "\r\n<dl><dd><table border>"
                      << "\r\n<tr bgcolor=\"" << colour << "\" align=\"center\"><th>&nbsp;</th>";
            for (const OXAModuleFieldInfo& field : fields)
                output_io << "<th>" << EditDB_Safe(field.name) << "</th>";
            output_io << "</tr>";
            if (page > 1) {
                // The distance is the number of rows on the earlier pages: page 3 of 25 gives 50.
                // The first page needs no jump, since the move to the first record above already
                // stands there.
                const OXAAPI_Status status =
                    OXAGlueDBJump(info_i, databaseID_i, static_cast<OXAUInt32>((page - 1) * rowsPerPage));
                if (status != kOXAStatusSuccess)
                    return status;
            }
            // Writes a full page or stops when there is no next record, so the last page may be
            // short. The record is shown before the move, which is why the first one is not
            // skipped.
            while (rowsWritten < static_cast<OXAUInt32>(rowsPerPage)) {
                OXAString id;
                // The ID must be read before the move below, because it is taken from the current
                // record just like the cells beside it.
                const OXAAPI_Status status = GetRecordID(info_i, databaseID_i, uniqueIDFieldName_i, counts, id);
                if (status != kOXAStatusSuccess)
                    return status;
                output_io << "\r\n<tr><td align=\"center\"><input type=\"radio\" name=\"oxaEditDatabase_RecordID\" "
                             "value=\""
                          << EditDB_Safe(id) << "\"></td>";
                for (const OXAModuleFieldInfo& field : fields)
                    output_io << OXAModuleResultCell(info_i, databaseID_i, field);
                output_io << "</tr>";
                ++rowsWritten;
                if (OXAGlueDBMoveNextRecord(info_i, databaseID_i) != kOXAStatusSuccess)
                    break;
            }
            output_io << "\r\n</table></dl>";
        }
    }
    AppendHiddenName(output_io, counts);
    EditDB_AppendButtonRowStart(output_io);
    // Viewing needs a row to select, so having records in the database is not enough; the search
    // must have put at least one on this page.
    Button(info_i, output_io, kEditDB_ID_Action_ViewRecord, both && rowsWritten > 0);
    Button(info_i, output_io, kEditDB_ID_Action_MovePrevPage, both && page > 1);
    // Shown only while results remain beyond this page: with 60 results at 25 a page, page 2 ends
    // at 50 and gets the button, while page 3 ends at 75 and does not.
    Button(info_i, output_io, kEditDB_ID_Action_MoveNextPage,
           both && static_cast<OXAUInt32>(page) * static_cast<OXAUInt32>(rowsPerPage) < resultCount);
    Button(info_i, output_io, kEditDB_ID_Action_ShowRecordSearch, both);
    Button(info_i, output_io, kEditDB_ID_Action_AddRecord, counts.fields > 0);
    EditDB_AppendButtonRowEnd(output_io);
    EditDB_AppendButtonRowStart(output_io);
    Button(info_i, output_io, kEditDB_ID_Action_VerifyDeleteAllRecords, both);
    Button(info_i, output_io, kEditDB_ID_Action_GetImportFilename);
    Button(info_i, output_io, kEditDB_ID_Action_GetExportFilename, counts.fields > 0);
    EditDB_AppendButtonRowEnd(output_io);
    output_io << "\r\n</form>";
    EditDB_AppendBodyEnd(output_io);
    return kOXAStatusSuccess;
}

OXAAPI_Status EditDB_ImportFilenameForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i)
{
    const Counts counts = GetCounts(info_i, databaseID_i);
    EditDB_AppendHeading(output_io, RecordsTitle(counts, ")"), EditDB_CountLine(counts.records, "Record"));
    EditDB_AppendBody(output_io);
    EditDB_AppendFormStart(info_i, output_io);
    // The button's name comes from the same text lookup as the action, so the instruction follows
    // any change to that text.
    output_io << "\r\n<p>Enter the name of the import file and press the &quot;"
              << EditDB_GetText(info_i, kEditDB_ID_Action_ImportRecords) << "&quot; button:";
    AppendHiddenName(output_io, counts);
    output_io << "\r\n<p><input type=\"text\" name=\"oxaEditDatabase_ImportFilename\">";
    // The import button is always enabled, even for a database without fields or records, while
    // the other buttons in the row still depend on the counts.
    AppendFileFormButtons(info_i, output_io, counts, kEditDB_ID_Action_ImportRecords, true);
    EditDB_AppendBodyEnd(output_io);
    return kOXAStatusSuccess;
}

// Unlike the search page, this lists the fields whether indexed or not, since any of them can be a
// column of the export. With no fields the table is still drawn, but the export button is left
// out.
OXAAPI_Status EditDB_ExportFilenameForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i)
{
    const Counts counts = GetCounts(info_i, databaseID_i);
    const OXAString colour = HeaderColour(info_i);
    EditDB_AppendHeading(output_io, RecordsTitle(counts, ")"), EditDB_CountLine(counts.records, "Record"));
    EditDB_AppendBody(output_io);
    output_io << "\r\n<p><strong>Enter the name of the export destination file and press the &quot;"
              << EditDB_GetText(info_i, kEditDB_ID_Action_ExportRecords) << "&quot; button:</strong>";
    EditDB_AppendFormStart(info_i, output_io);
    output_io << "\r\n<p><table><tr><td align=\"right\"> Filename: </td><td align=\"left\"><input type=\"text\" "
                 "name=\"oxaEditDatabase_ExportFilename\"></td></tr></table>"
              << "\r\n<p><strong>To change the position of the fields, specify a new numerical position for each "
                 "field.  Any fields without a specified position will be added to the end, maintaining the current "
                 "order.  To remove a field from the export, place an &quot;X&quot; for its position.</strong>"
              << "\r\n<p><table border=\"1\" align=\"center\">" << "\r\n<tr bgcolor=\"" << colour
              << "\" align=\"center\">" << "<th>Order</th>" << "<th>Rev</th>" << "<th>Position</th>"
              << "<th>Field</th>" << "<th>Type</th>" << "<th>Options</th></tr>";
    for (const OXAModuleFieldInfo& field : OXAModuleGetFields(info_i, databaseID_i)) {
        const OXAString name = EditDB_Safe(field.name);
        // Long texts, native or the driver's, cannot order the export.
        if (OXAModuleGetValueClass(field.descriptor) == OXAModuleValueClass::kLongText) {
            output_io << "\r\n<tr><td align=\"center\">&nbsp;</td><td align=\"center\">&nbsp;</td>";
        } else {
            output_io << "\r\n<tr><td align=\"center\"><input type=\"radio\" name=\"oxaEditDatabase_OrderField1\" "
                         "value=\""
                      << name << "\"></td>"
                      << "<td align=\"center\"><input type=\"checkbox\" name=\"oxaEditDatabase_Desc\" value=\"" << name
                      << "\"></td>";
        }
        const bool indexed = (field.descriptor & Descriptor::kIndexedFlag) != 0;
        const bool unique = (field.descriptor & Descriptor::kUniqueFlag) != 0;
        // The position box is named after the field with "Pos" added, so a field City posts
        // CityPos and its position cannot be confused with a value posted under the field's own
        // name.
        output_io << "<td align=\"center\"><input type=\"text\" size=\"3\" maxlength=\"3\" name=\"" << name << "Pos"
                  << "\"></td>" << "<td bgcolor=\"" << colour << "\" align=\"right\"> " << name << " </td><td><em> "
                  << SearchTypeCell(info_i, field.descriptor) << "</em></td>" << "<td><em>" << "<CENTER>"
                  << (indexed ? "indexed" : "&nbsp;");
        // The line break is written only between two words; a field that is unique but not indexed
        // needs none.
        if (unique)
            output_io << (indexed ? "<BR>" : "") << "<FONT color=\"Red\">unique</FONT>";
        else
            output_io << "&nbsp;";
        output_io << "</CENTER>" << "</em></td></tr>";
    }
    // As on the search page, the ticked marker stands for no chosen order, so an export is not
    // sorted unless the user picks a field.
    output_io << "\r\n<tr><td align=\"center\"><input type=\"radio\" name=\"oxaEditDatabase_OrderField1\" "
                 "value=\"nooxasearchfieldselected\" checked></td>"
              << (AdvancedSearch(info_i)
                      ? "<td colspan=\"4\"><input type=\"text\" size=\"30\" name=\"oxaEditDatabase_SearchString\"></td>"
                        "</tr>"
                      : "<td colspan=\"4\">&nbsp;</td></tr>")
              << "\r\n</table>";
    AppendHiddenName(output_io, counts);
    AppendFileFormButtons(info_i, output_io, counts, kEditDB_ID_Action_ExportRecords, counts.fields > 0);
    EditDB_AppendBodyEnd(output_io);
    return kOXAStatusSuccess;
}

// Only asks the question; the record count in the heading lets the user see how many records are
// at stake before answering.
OXAAPI_Status EditDB_VerifyDeleteAllRecordsForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i)
{
    const Counts counts = GetCounts(info_i, databaseID_i);
    AppendConfirmation(info_i, output_io, RecordsTitle(counts, ")"), EditDB_CountLine(counts.records, "Record"),
                       "\r\n<p><dd>Are you sure you want to delete all records?</dl>", counts, nullptr, OXAString(),
                       kEditDB_ID_Action_DeleteAllRecords);
    return kOXAStatusSuccess;
}

OXAAPI_Status EditDB_VerifyDeleteRecordForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i)
{
    OXAString recordID;
    // Checked before anything is appended, so a missing ID leaves output_io untouched and the
    // caller gets only the reported error.
    if (!EditDB_GetPost(info_i, kEditDBPostArgument_RecordID, recordID, OXAString()))
        return EditDB_Report(info_i, kOXAStatusNotFound, "A record ID was not provided.",
                             "Please select a record for deletion.", false);
    const Counts counts = GetCounts(info_i, databaseID_i);
    // The posted ID goes back out in the hidden field, so the delete that follows a Yes concerns
    // the record chosen on the earlier page and not whichever one the database happens to stand
    // on.
    AppendConfirmation(info_i, output_io, RecordsTitle(counts, ")"), EditDB_CountLine(counts.records, "Record"),
                       "\r\n<p><dd>Are you sure you want to delete this record?</dl>", counts,
                       kEditDBPostArgument_RecordID, recordID, kEditDB_ID_Action_DeleteRecord);
    return kOXAStatusSuccess;
}
