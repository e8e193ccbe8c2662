/*
 * Runs one step of a web database editor for each request and writes the resulting form into the
 * page. RunEditor settles the action first, from the posted button label or the tag's parameters,
 * then the database name, and only then opens a database. Actions on whole databases are finished
 * before that opening; field and record actions work on the opened database. Two local objects
 * hold the services and the open database, so every return path releases them in the right order.
 */
#include "EditDB.h"

#include "OXAModuleAdministration.h"
#include "OXAModuleDatabase.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

namespace {

const char kDefaultUniqueIDFieldName[] = "OXAIDFIELD";
const char kBlanks[] = " \t\r\n";

constexpr OXAUInt32 kSharedOpenMode = 2;
constexpr OXAUInt32 kExclusiveOpenMode = 3;

// A parameter made only of blanks comes out empty, so the caller's default applies to it as well.
OXAString TrimmedParameter(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value = EditDB_GetParameter(info_i, name_i, "");
    value.Trim(kBlanks, kOXAToEnd);
    return value;
}

bool IsOneOf(OXAUInt32 action_i, std::initializer_list<OXAUInt32> actions_i)
{
    for (OXAUInt32 action : actions_i) {
        if (action == action_i)
            return true;
    }
    return false;
}

// The actions that work on an open database.
bool IsActionOnADatabase(OXAUInt32 action_i)
{
    // The four field actions are the ones NeedsExclusiveAccess lists, and the two lists must stay
    // equal. An action added only there would be turned away by RunEditor as unexpected; one added
    // only here would be opened shared and run as a record action.
    return IsOneOf(action_i, {kEditDB_ID_Action_ManageFields, kEditDB_ID_Action_AddField,
                              kEditDB_ID_Action_VerifyDeleteField, kEditDB_ID_Action_DeleteField}) ||
           EditDB_IsRecordAction(action_i);
}

bool NeedsExclusiveAccess(OXAUInt32 action_i)
{
    return IsOneOf(action_i, {kEditDB_ID_Action_ManageFields, kEditDB_ID_Action_AddField,
                              kEditDB_ID_Action_VerifyDeleteField, kEditDB_ID_Action_DeleteField});
}

// The database the request names: the tag's, else the one picked in the
// list, else the one typed. A module database posted or typed counts as not
// given unless the tag shows them.
OXAString ChosenDatabase(OXAModuleInfo* info_i, const OXAString& tagName_i)
{
    if (tagName_i.IsNotEmpty())
        return tagName_i;
    const bool showModuleDatabases = EditDB_ParameterIs(info_i, kEditDBParameter_ShowOXADatabases, "no", "yes");
    // The order of the two arguments is their precedence. A refused module database does not end
    // the search: if the list's pick is refused, the typed name is still tried.
    for (const char* argument : {kEditDBPostArgument_SelectedDatabase, kEditDBPostArgument_DatabaseName}) {
        OXAString name;
        if (EditDB_GetPost(info_i, argument, name, OXAString()) &&
            (showModuleDatabases || !EditDB_IsModuleDatabaseName(name)))
            return name;
    }
    return OXAString();
}

// Deletes only when the posted answer equals the Yes word from EditDB_GetText. A declined or
// absent answer changes nothing and shows the list, just as a successful deletion does; a failed
// deletion shows the report instead.
OXAAPI_Status DeleteDatabase(OXAModuleInfo* info_i, OXAString& output_io, const OXAString& name_i, bool odbc_i)
{
    OXAString answer;
    if (EditDB_GetPost(info_i, kEditDBPostArgument_Confirmation, answer, "No") &&
        answer == EditDB_GetText(info_i, kEditDB_ID_Word_Yes)) {
        const OXAAPI_Status status = OXAGlueDBDeleteDatabase(info_i, name_i);
        if (status != kOXAStatusSuccess)
            return EditDB_Report(info_i, status,
                                 "The database system was unable to delete the &quot;" + EditDB_Safe(name_i) +
                                     "&quot; database.",
                                 kEditDBReportAdvice, true);
    }
    return EditDB_DatabaseListForm(info_i, output_io, odbc_i);
}

// Adding and deleting a field fall through to the field list, so the visitor sees the result; a
// declined deletion and plain field management end there too. A failed change returns its status
// without the list.
OXAAPI_Status RunFieldAction(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 action_i,
                             OXAUInt32 databaseID_i, bool odbc_i)
{
    if (action_i == kEditDB_ID_Action_AddField) {
        const OXAAPI_Status status = EditDB_AddField(info_i, databaseID_i);
        if (status != kOXAStatusSuccess)
            return status;
    } else if (action_i == kEditDB_ID_Action_VerifyDeleteField) {
        return EditDB_VerifyDeleteFieldForm(info_i, output_io, databaseID_i);
    } else if (action_i == kEditDB_ID_Action_DeleteField) {
        OXAString answer;
        if (EditDB_GetPost(info_i, kEditDBPostArgument_Confirmation, answer, "No") && answer == "Yes") {
            const OXAAPI_Status status = EditDB_DeleteField(info_i, databaseID_i);
            if (status != kOXAStatusSuccess)
                return status;
        }
    }
    return EditDB_FieldListForm(info_i, output_io, databaseID_i, odbc_i);
}

OXAAPI_Status RunEditor(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString uniqueIDFieldName = TrimmedParameter(info_i, "uniqueIDFieldName");
    if (uniqueIDFieldName.IsEmpty())
        uniqueIDFieldName = kDefaultUniqueIDFieldName;
    const bool odbc = EditDB_GetParameter(info_i, "odbcDataSource", "").IsNotEmpty() &&
                      EditDB_GetParameter(info_i, "odbcUsername", "").IsNotEmpty();

    OXAString label;
    // A first visit posts no action, so the label for the database list is handed over as the
    // fallback.
    const bool posted = EditDB_GetPost(info_i, kEditDBPostArgument_Action, label,
                                       EditDB_GetText(info_i, kEditDB_ID_Action_ShowDatabaseList));
    // Every step of the editor is a form posted back to its page: one posted
    // from another site (a forged form riding on the visitor's login) does
    // nothing at all.
    if (posted && OXAModuleRefusesChangeFromAnotherSite(info_i))
        return OXAModuleReportChangeFromAnotherSite(info_i);

    // Created after the check above, so a refused post does not even start the services. It is
    // declared before the opened database, and C++ destroys locals in reverse order, so the
    // database closes while the services still run.
    DatabaseServices services(info_i);
    if (services.Status() != kOXAStatusSuccess)
        return EditDB_Report(info_i, services.Status(), "The database system failed to initialize.",
                             kEditDBReportAdvice, true);
    // The action is found by turning the prefixed label into an ID, so the labels on the forms and
    // the action IDs must keep matching. An unknown label matches no action and ends at a database
    // list.
    OXAUInt32 action = OXAStringID::CalculateID(kEditDB_ActionPrefix + label, 0);

    OXAString tagName;
    const bool named = OXAGlueGetTagParameter(info_i, OXAStringID("databaseName", kOXAIgnoreCase), 0, tagName,
                                              OXAString());
    // A tag that names a database skips the list and goes straight to its fields or records. Any
    // mode other than "manageFields", an absent one included, means records.
    if (named && action == kEditDB_ID_Action_ShowDatabaseList) {
        OXAStringID mode;
        OXAGlueGetTagParameter(info_i, OXAStringID("mode", kOXAIgnoreCase), 0, mode, OXAStringID());
        action = mode == OXAStringID("manageFields", kOXAIgnoreCase) ? kEditDB_ID_Action_ManageFields
                                                                     : kEditDB_ID_Action_ManageRecords;
    }
    const OXAString databaseName = ChosenDatabase(info_i, named ? tagName : OXAString());

    if (action == kEditDB_ID_Action_CheckODBC)
        return EditDB_ODBCSupportForm(info_i, output_io);
    // Past this test databaseName is not empty, which the steps below rely on.
    if (action == kEditDB_ID_Action_ShowDatabaseList || databaseName.IsEmpty())
        return EditDB_DatabaseListForm(info_i, output_io, odbc);
    if (action == kEditDB_ID_Action_VerifyDeleteDatabase)
        return EditDB_VerifyDeleteDatabaseForm(info_i, output_io, databaseName);
    // Runs before any OpenedDatabase exists here, so this request does not hold the database open
    // while deleting it.
    if (action == kEditDB_ID_Action_DeleteDatabase)
        return DeleteDatabase(info_i, output_io, databaseName, odbc);
    // An action no form offers opens nothing (so creates nothing).
    if (!IsActionOnADatabase(action)) {
        output_io << "Unexpected state!";
        return EditDB_DatabaseListForm(info_i, output_io, odbc);
    }

    OpenedDatabase database(info_i);
    const OXAAPI_Status status = database.Open(
        databaseName, NeedsExclusiveAccess(action) ? kExclusiveOpenMode : kSharedOpenMode, uniqueIDFieldName);
    if (status != kOXAStatusSuccess) {
        // Built while the database object still lives, because the error tail is looked up through
        // its ID even after a failed opening.
        OXAString message = "The database system was unable to open the &quot;" + EditDB_Safe(databaseName) +
                            "&quot; database." + EditDB_ErrorTail(info_i, database.ID());
        return EditDB_Report(info_i, status, message,
                             "The database may be locked for exclusive use.  Try again in a few moments.", true);
    }
    // The test that chose the exclusive mode also picks the field actions, so these find the
    // database opened the way they need it.
    if (action == kEditDB_ID_Action_ManageFields || NeedsExclusiveAccess(action))
        return RunFieldAction(info_i, output_io, action, database.ID(), odbc);
    return EditDB_RunRecordAction(info_i, output_io, action, database, uniqueIDFieldName);
}

} // namespace

// The closing tag is written here, after RunEditor, because RunEditor returns from many places.
// Even when a database can't be opened, the page gets both halves of the wrapper and the caller
// still gets the failing status.
OXAAPI_Status ProcessEditDatabase(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io << "\r\n<oxaDoNotProcess>\r\n";
    // The services end and the database closes inside, before the wrapper closes.
    const OXAAPI_Status status = RunEditor(info_i, output_io);
    output_io << "\r\n</oxaDoNotProcess>\r\n";
    return status;
}
