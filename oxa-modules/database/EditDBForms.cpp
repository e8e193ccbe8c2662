/*
 * Writes the HTML pages for viewing, adding and deleting a database's fields, and the pages that
 * ask for confirmation before a field or a database is deleted. Each page is appended to the
 * caller's output string in a fixed order: heading, body table, form, controls, form end, body
 * end. Nothing here changes a database; the forms post an action and the names it needs back to
 * the same script, and a later request does the work. The field page shapes itself by the record
 * count, because fields are added and deleted only while the database is empty. Values that come
 * from the database, the driver or the request are escaped before they reach the markup.
 */
#include "EditDB.h"

#include "core/database/OXADatabaseFieldDescriptor.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

typedef OXADatabaseFieldDescriptor Descriptor;

namespace {

// The key under which a field's type is looked up at the driver. Length, index and uniqueness bits
// are masked out, so two fields of one type that differ only in those still find the same type
// name.
constexpr OXAUInt32 kTypeKeyMask = Descriptor::kKindMask | Descriptor::kAutoUniqueFlag;

// Escaped because the value comes from the page's tag and lands inside a bgcolor attribute. A tag
// without the parameter gets the grey default.
OXAString HeaderColour(OXAModuleInfo* info_i)
{
    return EditDB_Safe(EditDB_GetParameter(info_i, kEditDBParameter_HeaderColor, "#cccccc"));
}

// The field list's words for a field's kind.
OXAString FieldListTypeCell(OXAModuleInfo* info_i, OXAUInt32 descriptor_i)
{
    // Computed before the switch since many kinds print it. For kind 0x06 and length 50 the cell
    // reads "text, 50".
    const OXAString length = EditDB_Decimal(Descriptor::GetLength(descriptor_i));
    const OXAUInt8 kind = Descriptor::GetKind(descriptor_i);
    switch (kind) {
    case 0x01: return "boolean";
    case 0x02: return "integer";
    case 0x03: return "uinteger";
    case 0x04: return "float";
    case 0x05: return "number, " + length;
    case 0x06: return "text, " + length;
    case 0x07: return "long text";
    // Kinds from an ODBC driver whose size varies by column, so the driver's own type name is
    // followed by the length. The name is escaped because it is the driver's text.
    case 0x41: case 0x42: case 0x43: case 0x46: case 0x47: case 0x48: case 0x4c:
        return EditDB_Safe(EditDB_GetODBCTypeName(info_i, descriptor_i & kTypeKeyMask)) + ", " + length;
    // Integer and date or time kinds have a size implied by the type, so no length is shown.
    case 0x44: case 0x45: case 0x49: case 0x4a: case 0x4b:
        return EditDB_Safe(EditDB_GetODBCTypeName(info_i, descriptor_i & kTypeKeyMask));
    default:
        if (kind >= 0x81 && kind <= 0x8a)
            return EditDB_Safe(EditDB_GetODBCTypeName(info_i, descriptor_i & kTypeKeyMask));
        return OXAString();
    }
}

// Takes the name by value, so the trimming works on a copy and the caller's string keeps its
// backquotes. The bare name is used both as the label and as the value posted for deletion.
OXAString WithoutBackquotes(OXAString name_i)
{
    name_i.Trim('`', kOXAToEnd);
    return name_i;
}

// One choice of the type list: value is what the form posts, text is what the user reads.
struct FixedType
{
    const char* value;
    const char* text;
};

// The types offered when the database is not an ODBC one. AppendTypeOptions finds its preselected
// entry by the value "text", so renaming that entry would leave the list without an explicit
// default.
const FixedType kFixedTypes[] = {
    {"boolean", "True/False (Boolean)"},
    {"integer", "Whole Number (Integer)"},
    {"uinteger", "Positive Number (Unsigned Integer)"},
    {"number", "Decimal Number (Multi-Precision Float)"},
    {"text", "Text (Max Size: 250)"},
    {"longtext", "Long Text (NO Order, NO Unique)"},
};

// Fills the open select element of the add form, either from the fixed table or from what the
// driver reports. The caller writes the select tags; the option end tags are left out, as HTML
// allows.
void AppendTypeOptions(OXAModuleInfo* info_i, OXAString& output_io, bool odbc_i)
{
    if (!odbc_i) {
        for (const FixedType& type : kFixedTypes) {
            // The value is wrapped in an OXAString so that == compares characters; between two
            // char pointers it would compare addresses.
            output_io << "\r\n<option value=\"" << type.value
                      << (OXAString(type.value) == "text" ? "\" selected>" : "\">") << type.text;
        }
        return;
    }
    const OXAUInt32 count = OXAGlueDBGetODBCFieldTypeCount(info_i);
    for (OXAUInt32 index = 0; index < count; ++index) {
        OXAString name;
        unsigned int descriptor = 0;
        // A type that cannot be read is left out and the loop goes on, so one bad entry does not
        // cost the user the rest of the list.
        if (OXAGlueDBGetODBCFieldTypeInfoByIndex(info_i, index, name, descriptor) != kOXAStatusSuccess)
            continue;
        // The driver's type name serves as both the posted value and the label.
        const OXAString safe = EditDB_Safe(name);
        output_io << "\r\n<option value=\"" << safe << "\">" << safe;
        // A length of zero stands for a type with a standard implied size, so no maximum is
        // printed.
        if (Descriptor::GetLength(descriptor) != 0)
            output_io << " (Max Size: " << EditDB_Decimal(Descriptor::GetLength(descriptor)) << ")";
        // Chooses the separator before each flag. A type with both flags ends in " -
        // Case-sensitive, Auto-unique", one with just the second in " - Auto-unique".
        bool first = true;
        if (descriptor & Descriptor::kCaseSensitiveFlag) {
            output_io << " - " << "Case-sensitive";
            first = false;
        }
        if (descriptor & Descriptor::kAutoUniqueFlag)
            output_io << (first ? " - " : ", ") << "Auto-unique";
    }
}

// Both buttons share one argument name, so the posted value tells which was pressed. The labels
// are written as given, so callers must pass text that is ready for HTML.
void AppendConfirmationButtons(OXAString& output_io, const OXAString& yes_i, const OXAString& no_i)
{
    output_io << "\r\n<p><input type=\"submit\" name=\"oxaEditDatabase_Confirmation\" value=\"" << yes_i << "\">"
              << "\r\n<input type=\"submit\" name=\"oxaEditDatabase_Confirmation\" value=\"" << no_i << "\">";
}

} // namespace

// With records present the page shows a notice and a plain list of fields. Without records it
// shows the add form and, if there are fields, a second form with a radio button for each one and
// a delete button.
OXAAPI_Status EditDB_FieldListForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i, bool odbc_i)
{
    const OXAString colour = HeaderColour(info_i);
    const OXAString name = EditDB_SafeDatabaseName(info_i, databaseID_i);
    const OXAUInt32 fieldCount = OXAGlueDBGetFieldCount(info_i, databaseID_i);
    // Read once, so the notice, the radio buttons and the delete button all follow the same
    // answer.
    const OXAUInt32 recordCount = OXAGlueDBGetRecordCount(info_i, databaseID_i);

    EditDB_AppendHeading(output_io, "Fields (" + name + "):", EditDB_CountLine(fieldCount, "Field"));
    EditDB_AppendBody(output_io);
    if (recordCount > 0) {
        output_io << "<hr>"
                  << "\r\n\r\nOXA has detected records in the current database.  Fields cannot be added to a database "
                     "\r\nafter records have already been inserted.  If you wish to add a new field or fields, "
                     "\r\nexport your database to a text file.  Next, you must delete all of the records \r\nin the "
                     "database.  Once that is done, return to this interface and add your new field or fields \r\nto "
                     "the database.  After you have added all of your new fields, import the text file that \r\nyou "
                     "exported earlier.<p><hr>";
    } else {
        // Adding and deleting use separate forms because both post oxaEditDatabase_FieldName: here
        // it is a typed name, below it is the selected radio button. In a single form the two
        // would be sent together.
        EditDB_AppendFormStart(info_i, output_io);
        output_io << "\r\n\r\n<p><strong>Enter the name of the field to add:</strong>" << "\r\n\r\n<p><dl><dd>"
                  << "\r\n<table border>\r\n<tr><td bgcolor=\"" << colour << "\" align=\"right\">Name:</td>"
                  << "\r\n<td><input type=\"text\" size=\"30\" name=\"oxaEditDatabase_FieldName\"></td></tr>"
                  << "\r\n<tr><td bgcolor=\"" << colour << "\" align=\"right\">Type:</td>"
                  << "\r\n<td><select name=\"oxaEditDatabase_FieldType\">";
        AppendTypeOptions(info_i, output_io, odbc_i);
        output_io << "\r\n</select>" << "\r\n</td></tr>" << "\r\n<tr><td bgcolor=\"" << colour
                  << "\" align=\"right\">Indexed:</td>"
                  << "\r\n<td><input type=\"radio\" name=\"oxaEditDatabase_FieldIndexed\" value=\"indexed\">Yes"
                  << "&nbsp;&nbsp;"
                  << "<input type=\"radio\" name=\"oxaEditDatabase_FieldIndexed\" value=\"notindexed\" checked>No"
                  << "\r\n</td></tr>" << "\r\n<tr><td bgcolor=\"" << colour << "\" align=\"right\">Unique:</td>"
                  << "\r\n<td><input type=\"radio\" name=\"oxaEditDatabase_FieldUnique\" value=\"unique\">Yes"
                  << "&nbsp;&nbsp;"
                  << "<input type=\"radio\" name=\"oxaEditDatabase_FieldUnique\" value=\"notunique\" checked>No"
                  << "\r\n</td></tr>" << "\r\n<tr><td bgcolor=\"" << colour << "\" align=\"right\">Length/Prec:</td>"
                  << "\r\n<td><input type=\"text\" size=\"3\" maxlength=\"3\" name=\"oxaEditDatabase_FieldLength\">"
                     "<font color=\"999999\"> (for text and mp number only)</font></td></tr>"
                  << "\r\n</table>\r\n</dl>" << "\r\n";
        // The name was escaped by EditDB_SafeDatabaseName, so it is written directly.
        // EditDB_AppendHiddenField would put it through EditDB_Safe a second time.
        output_io << "\r\n<input type=\"hidden\" name=\"oxaEditDatabase_Name\" value=\"" << name << "\">";
        output_io << "\r\n<p><table border=\"0\" cellspacing=\"3\" cellpadding=\"3\"><tr>";
        EditDB_AppendButton(info_i, output_io, kEditDB_ID_Action_AddField);
        output_io << "\r\n</tr></table>" << "\r\n</form>";
    }
    if (fieldCount > 0) {
        EditDB_AppendFormStart(info_i, output_io);
        output_io << (recordCount > 0 ? "\r\n\r\n<p><strong>Current fields:</strong>"
                                      : "\r\n\r\n<p><strong>Or, select a field to delete:</strong>")
                  << "\r\n<dl><dd>";
        for (OXAUInt32 index = 0; index < fieldCount; ++index) {
            OXAString fieldName;
            unsigned int descriptor = 0;
            if (OXAGlueDBGetFieldInfo(info_i, databaseID_i, index, fieldName, descriptor) != kOXAStatusSuccess)
                continue;
            const OXAString safe = EditDB_Safe(WithoutBackquotes(fieldName));
            if (recordCount > 0) {
                output_io << (index == 0 ? "\r\n" : "\r\n<br>");
            } else {
                // The radio button carries the field's name rather than its index, which is what
                // EditDB_VerifyDeleteFieldForm reads back.
                output_io << (index == 0 ? "\r\n<input type=\"radio\" name=\"" : "\r\n<br><input type=\"radio\" name=\"")
                          << "oxaEditDatabase_FieldName\" value=\"" << safe << "\">";
            }
            // An indexed, unique text field of length 50 called title is shown as "title (text,
            // 50, indexed, unique )", with the part in brackets emphasised.
            output_io << safe << " (<em>" << FieldListTypeCell(info_i, descriptor)
                      << ((descriptor & Descriptor::kIndexedFlag) ? ", indexed" : "")
                      << ((descriptor & Descriptor::kUniqueFlag) ? ", unique" : "")
                      << ((descriptor & Descriptor::kAutoUniqueFlag) ? ", auto-unique" : "") << " </em>)";
        }
        output_io << "\r\n</dl>";
        output_io << "\r\n<input type=\"hidden\" name=\"oxaEditDatabase_Name\" value=\"" << name << "\">";
        output_io << "\r\n<p><table border=\"0\" cellspacing=\"3\" cellpadding=\"3\"><tr>";
        // Leads to the confirmation page, not straight to the deletion.
        if (recordCount == 0)
            EditDB_AppendButton(info_i, output_io, kEditDB_ID_Action_VerifyDeleteField);
        output_io << "\r\n</tr></table>" << "\r\n</form>";
    }
    EditDB_AppendBodyEnd(output_io);
    return kOXAStatusSuccess;
}

OXAAPI_Status EditDB_VerifyDeleteFieldForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i)
{
    OXAString fieldName;
    // Checked before anything is written, so on failure the output string is untouched. A name
    // posted empty counts as missing too. The last argument keeps this out of the server log.
    if (!EditDB_GetPost(info_i, kEditDBPostArgument_FieldName, fieldName, OXAString()))
        return EditDB_Report(info_i, kOXAStatusNotFound,
                             "The database system was unable to find the name of the field to be deleted.",
                             "Make sure that the post argument carrying the field's name is being posted.", false);
    const OXAString name = EditDB_SafeDatabaseName(info_i, databaseID_i);
    EditDB_AppendHeading(output_io, "Fields (" + name + ")",
                         EditDB_CountLine(OXAGlueDBGetFieldCount(info_i, databaseID_i), "Field"));
    EditDB_AppendBody(output_io);
    EditDB_AppendFormStart(info_i, output_io);
    output_io << "\r\n<p><dd>Are you sure you want to delete the " << EditDB_Safe(fieldName) << " field?</dl>";
    output_io << "\r\n<input type=\"hidden\" name=\"oxaEditDatabase_Name\" value=\"" << name << "\">";
    // Repeats the field's name for the next request. The raw name is passed because
    // EditDB_AppendHiddenField does its own escaping.
    EditDB_AppendHiddenField(output_io, kEditDBPostArgument_FieldName, fieldName);
    // The Yes and No buttons post only the confirmation, so the action has to travel in a hidden
    // field. Its value is the action's text, the same form in which EditDB_AppendButton posts
    // actions.
    EditDB_AppendHiddenField(output_io, kEditDBPostArgument_Action, EditDB_GetText(info_i, kEditDB_ID_Action_DeleteField));
    AppendConfirmationButtons(output_io, "Yes", "No");
    output_io << "\r\n</form>";
    EditDB_AppendBodyEnd(output_io);
    return kOXAStatusSuccess;
}

// Works from the database's name instead of an ID, unlike the field pages. The name is escaped
// once at the top and then used in both the question and the hidden field.
OXAAPI_Status EditDB_VerifyDeleteDatabaseForm(OXAModuleInfo* info_i, OXAString& output_io,
                                              const OXAString& databaseName_i)
{
    const OXAString name = EditDB_Safe(databaseName_i);
    EditDB_AppendHeading(output_io, "Verification:", EditDB_CountLine(OXAGlueDBGetDatabaseCount(info_i), "Database"),
                         EditDBFrameVariant::kSpaced);
    EditDB_AppendBody(output_io);
    EditDB_AppendFormStart(info_i, output_io, EditDBFrameVariant::kSpaced);
    output_io << "\r\n<p><dd>Are you sure you want to delete the " << name << " database?</dl>";
    output_io << "\r\n<input type=\"hidden\" name=\"oxaEditDatabase_Name\" value=\"" << name << "\">";
    EditDB_AppendHiddenField(output_io, kEditDBPostArgument_Action,
                             EditDB_GetText(info_i, kEditDB_ID_Action_DeleteDatabase));
    // The labels come from the module's texts, and a button posts its label, so the confirmation
    // value that arrives is whatever these two IDs give.
    AppendConfirmationButtons(output_io, EditDB_GetText(info_i, kEditDB_ID_Word_Yes),
                              EditDB_GetText(info_i, kEditDB_ID_Word_No));
    output_io << "\r\n</form>";
    EditDB_AppendBodyEnd(output_io);
    return kOXAStatusSuccess;
}
