/*
 * Provides the shared building blocks of the editor's pages and two pages made from them: the list
 * of databases and the report on the ODBC driver. The blocks append to one output string and come
 * in opening and closing pairs that the caller must keep in order: heading, body, form, buttons,
 * then the ends in reverse. Request values are read through EditDB_GetPost and
 * EditDB_GetParameter, and foreign text passes through EditDB_Safe on its way to the page.
 * Failures go through EditDB_Report, which stores the texts and hands the status back. Constant
 * tables hold the button colours, SQL type names and driver capabilities, so the drawing code just
 * loops over them.
 */
#include "EditDB.h"

#include "core/database/OXADatabaseFieldDescriptor.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

typedef OXADatabaseFieldDescriptor Descriptor;

// Names of the arguments the forms post. Much of the form markup spells these names out as
// literals, so a change here must be made there as well or the posted value will not be found.
const char kEditDBPostArgument_Action[] = "oxaEditDatabase_Action";
const char kEditDBPostArgument_SelectedDatabase[] = "oxaEditDatabase_SelectedDatabase";
const char kEditDBPostArgument_DatabaseName[] = "oxaEditDatabase_Name";
const char kEditDBPostArgument_FieldName[] = "oxaEditDatabase_FieldName";
const char kEditDBPostArgument_FieldType[] = "oxaEditDatabase_FieldType";
const char kEditDBPostArgument_FieldIndexed[] = "oxaEditDatabase_FieldIndexed";
const char kEditDBPostArgument_FieldUnique[] = "oxaEditDatabase_FieldUnique";
const char kEditDBPostArgument_FieldLength[] = "oxaEditDatabase_FieldLength";
const char kEditDBPostArgument_Confirmation[] = "oxaEditDatabase_Confirmation";
const char kEditDBPostArgument_OrderField1[] = "oxaEditDatabase_OrderField1";
const char kEditDBPostArgument_OrderField2[] = "oxaEditDatabase_OrderField2";
const char kEditDBPostArgument_OrderField3[] = "oxaEditDatabase_OrderField3";
const char kEditDBPostArgument_DescOrder[] = "oxaEditDatabase_Desc";
const char kEditDBPostArgument_Not[] = "oxaEditDatabase_Not";
const char kEditDBPostArgument_SearchString[] = "oxaEditDatabase_SearchString";
const char kEditDBPostArgument_RecordID[] = "oxaEditDatabase_RecordID";
const char kEditDBPostArgument_ResultsPage[] = "oxaEditDatabase_ResultsPage";
const char kEditDBPostArgument_ResultsPerPage[] = "oxaEditDatabase_ResultsPerPage";
const char kEditDBPostArgument_ExportFilename[] = "oxaEditDatabase_ExportFilename";
const char kEditDBPostArgument_ImportFilename[] = "oxaEditDatabase_ImportFilename";

// Names of the parameters a page can set on the module's tag. EditDB_GetParameter looks them up
// without regard to case.
const char kEditDBParameter_HeaderColor[] = "headerColor";
const char kEditDBParameter_MirrorButtons[] = "mirrorButtons";
const char kEditDBParameter_ShowOXADatabases[] = "showOXADatabases";
const char kEditDBParameter_AdvancedSearch[] = "advancedSearch";

// Standard advice for failures that the user cannot mend by changing the input.
const char kEditDBReportAdvice[] = "Contact the system administrator and report this problem.";

namespace {

// Pairs an action with the background of its button cell.
struct ButtonColour
{
    // A pointer to the ID variable, not a copy of its value. EditDB_AppendButton reads it when a
    // button is drawn, so the table stays right even if the IDs get their values after this table
    // is initialised.
    OXAUInt32* action;
    const char* colour;
};

// Red marks the steps towards a deletion, yellow those that add or change something, orange import
// and export, green searching, viewing and checking, and blue moving about and the two manage
// pages. An action that is not listed gets a grey button.
const ButtonColour kButtonColours[] = {
    {&kEditDB_ID_Action_ManageFields, "#0000ff"},
    {&kEditDB_ID_Action_ManageRecords, "#0000ff"},
    {&kEditDB_ID_Action_VerifyDeleteDatabase, "#ff0000"},
    {&kEditDB_ID_Action_CheckODBC, "#009900"},
    {&kEditDB_ID_Action_AddField, "#ffcc33"},
    {&kEditDB_ID_Action_VerifyDeleteField, "#ff0000"},
    {&kEditDB_ID_Action_ShowRecordSearch, "#009900"},
    {&kEditDB_ID_Action_SearchRecords, "#009900"},
    {&kEditDB_ID_Action_ViewRecord, "#009900"},
    {&kEditDB_ID_Action_MoveFirstRecord, "#0000ff"},
    {&kEditDB_ID_Action_MoveLastRecord, "#0000ff"},
    {&kEditDB_ID_Action_MovePrevRecord, "#0000ff"},
    {&kEditDB_ID_Action_MoveNextRecord, "#0000ff"},
    {&kEditDB_ID_Action_MovePrevPage, "#0000ff"},
    {&kEditDB_ID_Action_MoveNextPage, "#0000ff"},
    {&kEditDB_ID_Action_SubmitRecord, "#ffcc33"},
    {&kEditDB_ID_Action_ModifyRecord, "#ffcc33"},
    {&kEditDB_ID_Action_ModifyMoveNextRecord, "#ffcc33"},
    {&kEditDB_ID_Action_AddRecord, "#ffcc33"},
    {&kEditDB_ID_Action_DuplicateRecord, "#ffcc33"},
    {&kEditDB_ID_Action_VerifyDeleteRecord, "#ff0000"},
    {&kEditDB_ID_Action_VerifyDeleteAllRecords, "#ff0000"},
    {&kEditDB_ID_Action_GetImportFilename, "#ff9900"},
    {&kEditDB_ID_Action_GetExportFilename, "#ff9900"},
    {&kEditDB_ID_Action_ImportRecords, "#ff9900"},
    {&kEditDB_ID_Action_ExportRecords, "#ff9900"},
};

// Links a descriptor's kind byte to the name of the SQL type it stands for.
struct KindName
{
    OXAUInt8 kind;
    const char* name;
};

// The kinds follow ODBC's own type codes: a positive code n is stored as 0x40 + n and a negative
// code -n as 0x80 + n. SQL_VARCHAR is 12 in ODBC and so 0x4c here; SQL_BIGINT is -5 and so 0x85. A
// new entry should keep to this pattern.
const KindName kSQLKindNames[] = {
    {0x41, "SQL_CHAR"},          {0x42, "SQL_NUMERIC"},     {0x43, "SQL_DECIMAL"},       {0x44, "SQL_INTEGER"},
    {0x45, "SQL_SMALLINT"},      {0x46, "SQL_FLOAT"},       {0x47, "SQL_REAL"},          {0x48, "SQL_DOUBLE"},
    {0x49, "SQL_DATETIME"},      {0x4a, "SQL_TIME"},        {0x4b, "SQL_TIMESTAMP"},     {0x4c, "SQL_VARCHAR"},
    {0x81, "SQL_LONGVARCHAR"},   {0x82, "SQL_BINARY"},      {0x83, "SQL_VARBINARY"},     {0x84, "SQL_LONGVARBINARY"},
    {0x85, "SQL_BIGINT"},        {0x86, "SQL_TINYINT"},     {0x87, "SQL_BIT"},           {0x88, "SQL_WCHAR"},
    {0x89, "SQL_WVARCHAR"},      {0x8a, "SQL_WLONGVARCHAR"}, {0x8b, "SQL_GUID"},
};

// Databases named with this prefix and suffix are left out of the list unless the page asks for
// them; see EditDB_IsModuleDatabaseName.
const char kModuleDatabasePrefix[] = "__OXADB__";
const char kModuleDatabaseSuffix[] = "__";

// Counts of databases: the list's and the ODBC report's heading line.
OXAString DatabaseCountLine(OXAModuleInfo* info_i, OXAUInt32 count_i)
{
    // Only a count of exactly one takes the singular text, so zero uses the plural.
    return EditDB_Decimal(count_i) + " " +
           EditDB_GetText(info_i, count_i == 1 ? kEditDB_ID_String_DatabaseAvailable
                                               : kEditDB_ID_String_DatabasesAvailable);
}

OXAString DatabaseListTitle(OXAModuleInfo* info_i)
{
    return EditDB_GetText(info_i, kEditDB_ID_Word_Databases) + ":";
}

// One line of the capability table: the feature, the SQL or ODBC call behind it, and where to find
// the driver's answer.
struct CapabilityRow
{
    const char* feature;
    const char* sql;
    bool cursor; // the bit is one of the cursor flags, else of the support flags
    // Tested against the word that the cursor member selects. The same bit means different things
    // in the two words: 0x0100 is "Get Any Field" in the support flags and "Dynamic" in the cursor
    // flags.
    OXAUInt32 bit;
};

// A titled group of rows. The count travels with the pointer because the row arrays differ in
// length and lose their size once held as a pointer.
struct CapabilitySection
{
    const char* name;
    const CapabilityRow* rows;
    OXAUInt32 count;
};

// Sets the move rows in beneath their cursor. Non-breaking spaces are needed because a browser
// drops ordinary blanks at the start of a cell. As a macro it joins with the string literal that
// follows it; it is undefined again after the tables.
#define OXA_INDENT "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"

// "Add Unique Field" reports the bit the services set when they could read
// the driver's ALTER TABLE capabilities (0x10): the nearest thing the
// support word has to a unique-column capability.
const CapabilityRow kManagementRows[] = {
    {"List Databases", "SQLTables", false, 0x20},
    {"List Fields", "SQLColumns", false, 0x40},
    {"Create Database", "CREATE TABLE ...", false, 0x01},
    {"Delete Database", "DROP TABLE ...", false, 0x02},
    {"Add Field", "ALTER TABLE ... ADD COLUMN ...", false, 0x04},
    {"Add Unique Field", "ALTER TABLE ... ADD COLUMN ... CONSTRAINT ...", false, 0x10},
    {"Delete Field", "ALTER TABLE ... DROP COLUMN ...", false, 0x08},
};

// Each scrollable cursor owns four bits in a row: available, move next, move absolute, move
// relative. They start at 0x0001 for static, 0x0010 for keyset driven and 0x0100 for dynamic. The
// forward-only cursor has just 0x1000 and 0x2000. The rows stand in display order, not bit order.
const CapabilityRow kIterationRows[] = {
    {"Forward Only Cursor", "SQLFetch/SQLFetchScroll", true, 0x1000},
    {OXA_INDENT "Move Next", "SQLFetch/SQLFetchScroll", true, 0x2000},
    {"Static Cursor", "SQLFetchScroll", true, 0x0001},
    {OXA_INDENT "Move Next", "SQLFetchScroll", true, 0x0002},
    {OXA_INDENT "Move Absolute", "SQLFetchScroll", true, 0x0004},
    {OXA_INDENT "Move Relative", "SQLFetchScroll", true, 0x0008},
    {"Keyset Driven Cursor", "SQLFetchScroll", true, 0x0010},
    {OXA_INDENT "Move Next", "SQLFetchScroll", true, 0x0020},
    {OXA_INDENT "Move Absolute", "SQLFetchScroll", true, 0x0040},
    {OXA_INDENT "Move Relative", "SQLFetchScroll", true, 0x0080},
    {"Dynamic", "SQLFetchScroll", true, 0x0100},
    {OXA_INDENT "Move Next", "SQLFetchScroll", true, 0x0200},
    {OXA_INDENT "Move Absolute", "SQLFetchScroll", true, 0x0400},
    {OXA_INDENT "Move Relative", "SQLFetchScroll", true, 0x0800},
};

// These bits belong to the support flags although their values also occur in the cursor table, so
// the false in the third column matters.
const CapabilityRow kOtherRows[] = {
    {"Get Any Field", "SQLGetData", false, 0x0100},
    {"Get Any Field Order", "SQLGetData", false, 0x0400},
    {"Get Bound Field", "SQLGetData", false, 0x0200},
    {"Count Records", "SELECT Count(*) FROM ...", false, 0x0800},
};

#undef OXA_INDENT

// The sections in the order they appear on the page. The counts come from the arrays themselves,
// so a row added above shows up without further changes.
const CapabilitySection kCapabilitySections[] = {
    {"Database/Field Management", kManagementRows, sizeof(kManagementRows) / sizeof(kManagementRows[0])},
    {"Record Iteration", kIterationRows, sizeof(kIterationRows) / sizeof(kIterationRows[0])},
    {"Other Information", kOtherRows, sizeof(kOtherRows) / sizeof(kOtherRows[0])},
};

} // namespace

// Reads one posted argument. An argument that is missing and one that is posted empty are treated
// alike: the result is false and value_o holds the default. The occurrence picks one of several
// values posted under the same name.
bool EditDB_GetPost(OXAModuleInfo* info_i, const char* name_i, OXAString& value_o, const OXAString& default_i,
                    OXAUInt32 occurrence_i)
{
    // Set first, so the early return below leaves the default in place.
    value_o = default_i;
    OXAString value;
    if (!OXAGlueGetPostArgument(info_i, name_i, occurrence_i, value, OXAString()) || value.IsEmpty())
        return false;
    value_o = value;
    return true;
}

// The status of the lookup is not looked at; the default is handed to the call, and callers get
// whatever value comes back.
OXAString EditDB_GetParameter(OXAModuleInfo* info_i, const char* name_i, const char* default_i)
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, OXAString(default_i));
    return value;
}

// Both sides are compared without regard to case, so "YES" matches "yes". Any other word, such as
// "true", does not, and the answer is then false.
bool EditDB_ParameterIs(OXAModuleInfo* info_i, const char* name_i, const char* default_i, const char* word_i)
{
    return EditDB_GetParameter(info_i, name_i, default_i).CompareTo(word_i, kOXAIgnoreCase) == kOXAEqual;
}

// Guards two readers of the page: the browser, through attribute escaping, and the OXA engine,
// which would otherwise take tags inside the text for its own. Use it once per value, at the point
// where raw text enters the markup.
OXAString EditDB_Safe(const OXAString& text_i)
{
    OXAString safe = OXAStringUtility::GetHTMLAttributeSafeString(text_i);
    // Works in place on the string that has already been escaped, so it must come second.
    OXAStringUtility::NeutralizeEngineTags(safe);
    return safe;
}

bool EditDB_IsModuleDatabaseName(const OXAString& name_i)
{
    // sizeof counts the closing null, so one is taken off, which leaves 9 characters for the
    // prefix. A name such as "__oxadb__users__" matches, since case is ignored at both ends.
    return name_i.GetLength() >= sizeof(kModuleDatabasePrefix) - 1 &&
           name_i.BeginsWith(kModuleDatabasePrefix, kOXAIgnoreCase) &&
           name_i.EndsWith(kModuleDatabaseSuffix, kOXAIgnoreCase);
}

OXAString EditDB_Decimal(OXAUInt32 value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i);
}

// Builds an English line: 1 and "Field" give "1 Field Available", 0 gives "0 Fields Available". It
// suits only nouns whose plural is formed with an s.
OXAString EditDB_CountLine(OXAUInt32 count_i, const char* noun_i)
{
    return EditDB_Decimal(count_i) + " " + noun_i + (count_i == 1 ? "" : "s") + " Available";
}

// The title and the count line are written as they are, so any name inside them must be escaped by
// the caller.
void EditDB_AppendHeading(OXAString& output_io, const OXAString& title_i, const OXAString& countLine_i,
                          EditDBFrameVariant variant_i)
{
    output_io << "\r\n<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">";
    // The variant adds only a line break to the source here; the visible difference is made in
    // EditDB_AppendFormStart.
    if (variant_i == EditDBFrameVariant::kSpaced)
        output_io << "\r\n";
    output_io << "\r\n<tr><td>" << "\r\n<font size=\"+2\">" << title_i << "</font>"
              << "\r\n</td><td align=\"right\">\r\n" << countLine_i << "\r\n</td></tr>\r\n</table>";
}

// Opens a one-cell table that centres the page while its contents stay left-aligned. Each call
// needs a matching EditDB_AppendBodyEnd.
void EditDB_AppendBody(OXAString& output_io)
{
    output_io << "\r\n<table border=\"0\" align=\"center\"><tr><td align=\"left\">";
}

void EditDB_AppendBodyEnd(OXAString& output_io)
{
    output_io << "\r\n</td></tr></table>";
}

// The form posts back to the script that produced the page. Only the opening tag is written, so
// the caller must add the closing form tag before ending the body.
void EditDB_AppendFormStart(OXAModuleInfo* info_i, OXAString& output_io, EditDBFrameVariant variant_i)
{
    output_io << (variant_i == EditDBFrameVariant::kSpaced ? "\r\n<p><form method=\"post\" action=\""
                                                           : "\r\n\r\n<form method=\"post\" action=\"")
              // The script name comes from the request.
              << EditDB_Safe(OXAGlueGetCGIEnvironmentVariable(info_i, "SCRIPT_NAME")) << "\">";
}

// Opens the table row that EditDB_AppendButton fills with cells; EditDB_AppendButtonRowEnd closes
// it. The field page writes its own row tags because its buttons are not centred.
void EditDB_AppendButtonRowStart(OXAString& output_io)
{
    output_io << "\r\n<table border=\"0\" cellspacing=\"3\" cellpadding=\"3\" align=\"center\"><tr>";
}

void EditDB_AppendButtonRowEnd(OXAString& output_io)
{
    output_io << "\r\n</tr></table>";
}

// Writes a table cell, so a row must be open. The button's label is also the value posted as the
// action, so changing an action's text changes what the next request receives.
void EditDB_AppendButton(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 actionID_i)
{
    // Stays in force when no row of the table matches the action.
    const char* colour = "#cccccc";
    for (const ButtonColour& row : kButtonColours) {
        if (*row.action == actionID_i)
            colour = row.colour;
    }
    output_io << "\r\n<td align=\"center\" bgcolor=\"" << colour
              << "\"><input type=\"submit\" name=\"oxaEditDatabase_Action\" value=\""
              << EditDB_GetText(info_i, actionID_i) << "\"></td>";
}

// Escapes both the name and the value itself, so pass raw text. A value that has already been
// escaped should be written directly, as the pages do with the database's name.
void EditDB_AppendHiddenField(OXAString& output_io, const OXAString& name_i, const OXAString& value_i)
{
    output_io << "\r\n<input type=\"hidden\" name=\"" << EditDB_Safe(name_i) << "\" value=\"" << EditDB_Safe(value_i)
              << "\">";
}

// Returns a string literal in every case, so the caller never gets a null pointer and has nothing
// to free.
const char* EditDB_GetSQLKindName(OXAUInt8 kind_i)
{
    for (const KindName& row : kSQLKindNames) {
        if (row.kind == kind_i)
            return row.name;
    }
    return "(unknown type)";
}

// Gives the driver's own name for a type, or an empty string if the lookup fails. The name is not
// escaped here; callers do that before printing it. The descriptor is filled in only because the
// call requires it.
OXAString EditDB_GetODBCTypeName(OXAModuleInfo* info_i, OXAUInt32 typeKey_i)
{
    OXAString name;
    unsigned int descriptor = 0;
    if (OXAGlueDBGetODBCFieldTypeInfo(info_i, typeKey_i, name, descriptor) != kOXAStatusSuccess)
        return OXAString();
    return name;
}

// Returns the status it was given, so a caller can report and leave in one statement. Messages may
// hold markup such as &quot; and are stored as they come, so foreign text must be escaped before
// it is put into one. The log flag is false for missing or unusable input and true for failures of
// the database.
OXAAPI_Status EditDB_Report(OXAModuleInfo* info_i, OXAAPI_Status status_i, const OXAString& message_i,
                            const OXAString& advice_i, bool log_i)
{
    OXAGlueSetErrorInformation(info_i, message_i, advice_i);
    if (log_i)
        OXAGlueAddErrorToServerLog(info_i, message_i);
    return status_i;
}

// Meant to be added to the end of a message: the database's error as a new paragraph, or nothing
// at all, which avoids an empty paragraph when there is no error text.
OXAString EditDB_ErrorTail(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    const OXAString error = OXAGlueDBGetErrorInfo(info_i, databaseID_i);
    if (error.IsEmpty())
        return OXAString();
    return "\r\n<p>" + EditDB_Safe(error);
}

// The result is ready for HTML and must not be escaped again.
OXAString EditDB_SafeDatabaseName(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    return EditDB_Safe(OXAGlueDBGetDatabaseName(info_i, databaseID_i));
}

// Offers the existing databases as radio buttons, a text field for a new name, and the buttons for
// what to do with the choice. The lines are gathered before any output, because the heading comes
// first and needs a count that is known only after the loop.
OXAAPI_Status EditDB_DatabaseListForm(OXAModuleInfo* info_i, OXAString& output_io, bool odbc_i)
{
    // The module's own databases are hidden unless the tag sets showOXADatabases to "yes".
    const bool hiding = !EditDB_ParameterIs(info_i, kEditDBParameter_ShowOXADatabases, "no", "yes");
    const OXAUInt32 total = OXAGlueDBGetDatabaseCount(info_i);
    OXAUInt32 hidden = 0;
    OXAUInt32 listed = 0;
    OXAString lines;
    for (OXAUInt32 index = 0; index < total; ++index) {
        OXAString name;
        if (OXAGlueDBGetDatabaseNameByIndex(info_i, index, name) != kOXAStatusSuccess)
            continue;
        if (hiding && EditDB_IsModuleDatabaseName(name)) {
            ++hidden;
            continue;
        }
        // Counts the lines really written, not the index, so the first visible database gets no
        // leading break even if hidden ones come before it.
        lines << (listed++ == 0 ? "\r\n" : "\r\n<br>");
        const OXAString safe = EditDB_Safe(name);
        lines << "<input type=\"radio\" name=\"oxaEditDatabase_SelectedDatabase\" value=\"" << safe << "\">" << safe;
    }
    // With 5 databases of which 2 are hidden, the heading speaks of 3. If all are hidden, the page
    // behaves as if there were none.
    const OXAUInt32 count = hiding ? total - hidden : total;

    EditDB_AppendHeading(output_io, DatabaseListTitle(info_i), DatabaseCountLine(info_i, count),
                         EditDBFrameVariant::kSpaced);
    EditDB_AppendBody(output_io);
    EditDB_AppendFormStart(info_i, output_io, EditDBFrameVariant::kSpaced);
    if (count > 0) {
        output_io << "\r\n\r\n<p>" << "<strong>" << EditDB_GetText(info_i, kEditDB_ID_String_SelectDatabase)
                  << "</strong>" << "\r\n\r\n<dl><dd>" << lines << "\r\n</dl>";
    } else {
        output_io << "\r\n\r\n<dl><dd>" << EditDB_GetText(info_i, kEditDB_ID_String_NoDatabasesFound) << "</dl>";
    }
    output_io << "\r\n\r\n<p>"
              << EditDB_GetText(info_i, count > 0 ? kEditDB_ID_String_OrEnterNewDB : kEditDB_ID_String_EnterNewDB)
              << "\r\n<p><dl><dd>";
    // This button stands for the typed name. Its empty value makes EditDB_GetPost report that no
    // database was selected, which sets it apart from the buttons above. Without a list there is
    // nothing to choose between, so it is left out.
    if (count > 0)
        output_io << "\r\n<input type=\"radio\" name=\"oxaEditDatabase_SelectedDatabase\" value=\"\">";
    output_io << "\r\n<input type=\"text\" size=\"30\" maxlength=\"27\" name=\"oxaEditDatabase_Name\">\r\n</dl>";
    EditDB_AppendButtonRowStart(output_io);
    EditDB_AppendButton(info_i, output_io, kEditDB_ID_Action_ManageFields);
    EditDB_AppendButton(info_i, output_io, kEditDB_ID_Action_ManageRecords);
    EditDB_AppendButton(info_i, output_io, kEditDB_ID_Action_GetImportFilename);
    EditDB_AppendButton(info_i, output_io, kEditDB_ID_Action_VerifyDeleteDatabase);
    // The driver report makes sense only when the databases are reached through ODBC.
    if (odbc_i)
        EditDB_AppendButton(info_i, output_io, kEditDB_ID_Action_CheckODBC);
    EditDB_AppendButtonRowEnd(output_io);
    output_io << "\r\n\r\n</form>";
    EditDB_AppendBodyEnd(output_io);
    return kOXAStatusSuccess;
}

// Shows what the driver claims to support, then the column types it offers, then a button back. It
// only reads the driver's answers and changes nothing.
OXAAPI_Status EditDB_ODBCSupportForm(OXAModuleInfo* info_i, OXAString& output_io)
{
    const OXAString colour = EditDB_Safe(EditDB_GetParameter(info_i, kEditDBParameter_HeaderColor, "#cccccc"));
    EditDB_AppendHeading(output_io, DatabaseListTitle(info_i),
                         DatabaseCountLine(info_i, OXAGlueDBGetDatabaseCount(info_i)), EditDBFrameVariant::kSpaced);
    EditDB_AppendBody(output_io);
    output_io << "\r\n\r\n<p>" << "<strong>" << "ODBC Driver Reported Capabilites"
              << "</strong><br>(Note: Not all capabilities are always properly reported)<p>";

    // Both words are fetched once before the loop; each table row then tests a single bit in one
    // of them.
    const OXAUInt32 support = OXAGlueDBGetODBCSupportFlags(info_i);
    const OXAUInt32 cursor = OXAGlueDBGetODBCCursorFlags(info_i);
    output_io << "\r\n<table border=\"1\" align=\"center\">" << "\r\n<tr bgcolor=\"" << colour
              << "\"><th>OXA Feature</th><th>SQL</th><th>Supported</th></tr>";
    for (const CapabilitySection& section : kCapabilitySections) {
        // Besides the section's title row this opens the row for the first feature, because the
        // loop below writes only cells and the end of each row. Every section therefore needs at
        // least one row.
        output_io << "\r\n<tr><td align=\"left\" colspan=\"3\">&nbsp;<b>" << section.name << "&nbsp;</td></tr>"
                  << "\r\n<tr>";
        for (OXAUInt32 index = 0; index < section.count; ++index) {
            const CapabilityRow& row = section.rows[index];
            // For "Static Cursor" the cursor word is tested with 0x0001; for "List Databases" the
            // support word is tested with 0x20.
            const bool supported = ((row.cursor ? cursor : support) & row.bit) != 0;
            output_io << "<td align=\"left\">&nbsp;" << row.feature << "&nbsp;</td>" << "<td align=\"left\">&nbsp;"
                      << row.sql << "&nbsp;</td>" << "<td align=\"left\">&nbsp;" << (supported ? "Yes" : "No")
                      << "&nbsp;</td></tr>";
            // Opens the next row unless this was the last. With the four rows of the last section
            // it happens after indexes 0, 1 and 2.
            if (index + 1 < section.count)
                output_io << "\r\n<tr>";
        }
    }
    output_io << "\r\n</table>";

    output_io << "\r\n\r\n<p>" << "<strong>" << "SQL Field Types"
              << "</strong><br>(Note: Max size is zero for types with standard implied sizes.  OXA will truncate any "
                 "lengths above 64kb)<p>"
              << "\r\n<table border=\"1\" align=\"center\">" << "\r\n<tr bgcolor=\"" << colour
              << "\"><th>Field Type</th><th>SQL Type</th><th>Max Size</th><th>Flags</th></tr>";
    // The number of types the driver reported. An entry that cannot be read is skipped in the
    // loop, so the table may have fewer rows than this.
    const OXAUInt32 typeCount = OXAGlueDBGetODBCFieldTypeCount(info_i);
    for (OXAUInt32 index = 0; index < typeCount; ++index) {
        OXAString name;
        unsigned int descriptor = 0;
        if (OXAGlueDBGetODBCFieldTypeInfoByIndex(info_i, index, name, descriptor) != kOXAStatusSuccess)
            continue;
        // The first column is the driver's name for the type, the second the standard SQL name
        // derived from the descriptor's kind. The length is printed even when it is zero, which
        // the note above the table explains.
        output_io << "\r\n<tr>" << "<td align=\"left\">&nbsp;" << EditDB_Safe(name)
                  << "&nbsp;</td><td align=\"left\">&nbsp;" << EditDB_GetSQLKindName(Descriptor::GetKind(descriptor))
                  << "&nbsp;</td><td align=\"right\">&nbsp;" << EditDB_Decimal(Descriptor::GetLength(descriptor))
                  << "&nbsp;</td><td align=\"right\">&nbsp;"
                  << ((descriptor & Descriptor::kCaseSensitiveFlag) ? "Case-sensitive " : "")
                  << ((descriptor & Descriptor::kAutoUniqueFlag) ? "Auto-unique " : "") << "&nbsp;</td></tr>";
    }
    output_io << "\r\n</table>";

    EditDB_AppendFormStart(info_i, output_io, EditDBFrameVariant::kSpaced);
    // The button posts only its own name and no oxaEditDatabase_Action, so the next request
    // arrives without an action.
    output_io << "\r\n<center><input type=\"submit\" name=\"Return\" value=\"Return\"></center>" << "\r\n\r\n</form>";
    EditDB_AppendBodyEnd(output_io);
    return kOXAStatusSuccess;
}
