// The member administration's record changes (add, update, delete, delete
// all) and the tag's mode "admin" with its gate.
//
// Until the administration's pages are built on the skeleton's record
// browser, mode "admin" carries out the changes and the transfer file
// alone: the record form's dates and times are posted as their stored
// numbers under the field names ("Start Date" ...), and a change writes no
// page. Every other action answers that the pages are not available yet.
#include "AuthenticateDBAdmin.h"

#include "OXAInertText.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"

const char kAuthDBPostArgument_Action[] = "oxaAuthenticateDB_Action";
const char kAuthDBPostArgument_OldUsername[] = "oxaAuthenticateDB_OldUsername";
const char kAuthDBPostArgument_RecordID[] = "oxaAuthenticateDB_RecordID";
const char kAuthDBPostArgument_Confirmation[] = "oxaAuthenticateDB_Confirmation";

const char kAuthDBAction_SubmitRecord[] = "Submit Record";
const char kAuthDBAction_ModifyRecord[] = "Save";
const char kAuthDBAction_DeleteRecord[] = "DeleteRecord";
const char kAuthDBAction_DeleteAllRecords[] = "DeleteAllRecords";
const char kAuthDBAction_ImportRecords[] = "Import Now";
const char kAuthDBAction_ExportRecords[] = "Export Now";

namespace {

const char kDefaultAction[] = "Search";

OXAAPI_Status Report(OXAModuleInfo* info_i, OXAAPI_Status status_i, const char* message_i, const char* suggestion_i)
{
    OXAGlueSetErrorInformation(info_i, message_i, suggestion_i);
    return status_i;
}

// The checks that adding and updating share; suggestions name "this new
// user" or "this user".
OXAAPI_Status CheckMember(OXAModuleInfo* info_i, const AuthDBMemberValues& member_i, bool adding_i)
{
    if (member_i.username.IsEmpty())
        return Report(info_i, kOXAStatusGeneralError, "Sorry, but a username is required.",
                      adding_i ? "Please specify a username for this new user."
                               : "Please specify a username for this user.");
    // An update without a password keeps the stored one.
    if (adding_i && member_i.password.IsEmpty())
        return Report(info_i, kOXAStatusGeneralError, "Sorry, but a password is required.",
                      "Please specify a password for this new user.");
    if (member_i.password.GetLength() > kAuthDBMostNameLength)
        return Report(info_i, kOXAStatusGeneralError, "The specified password is too long.",
                      "Please input a password of 31 characters or less.");
    return kOXAStatusSuccess;
}

// The name may not be another member's in any letter case.
OXAAPI_Status CheckNameIsFree(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& username_i)
{
    bool taken = false;
    if (const OXAAPI_Status status = OXAModuleFindExactly(info_i, databaseID_i, kAuthDBDatabaseFieldUsername,
                                                          username_i, kOXAModuleMatchIgnoringCase, taken))
        return status;
    if (taken)
        return Report(info_i, kOXAStatusGeneralError,
                      "Sorry, but that username already exists in the specified group.",
                      "Please select another username.");
    return kOXAStatusSuccess;
}

// Sets the current record's fields; the password only when one is given.
OXAAPI_Status SetFields(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const AuthDBMemberValues& member_i)
{
    OXAAPI_Status status = OXAGlueDBSetTextFieldValue(info_i, databaseID_i, kAuthDBDatabaseFieldUsername,
                                                      member_i.username);
    if (!status && member_i.password.IsNotEmpty()) {
        OXAString cipher;
        if (!AuthDB_Encrypt(info_i, member_i.password, cipher))
            return kOXAStatusGeneralError;
        status = OXAGlueDBSetTextFieldValue(info_i, databaseID_i, kAuthDBDatabaseFieldPassword, cipher);
    }
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, databaseID_i, kAuthDBDatabaseFieldEmailAddress,
                                            member_i.emailAddress);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, databaseID_i, kAuthDBDatabaseFieldGroups, member_i.groups);
    const struct
    {
        const char* field;
        OXASInt32 value;
    } numbers[] = {
        {kAuthDBDatabaseFieldStartDate, member_i.startDate},
        {kAuthDBDatabaseFieldEndDate, member_i.endDate},
        {kAuthDBDatabaseFieldStartTime, member_i.startTime},
        {kAuthDBDatabaseFieldEndTime, member_i.endTime},
    };
    for (const auto& number : numbers) {
        if (!status)
            status = OXAGlueDBSetIntegerFieldValue(info_i, databaseID_i, number.field, number.value);
    }
    return status;
}

bool IsAction(const OXAString& action_i, const char* word_i)
{
    return action_i.CompareTo(word_i, kOXAIgnoreCase) == kOXAEqual;
}

// The record form's numbers as posted under the field names, until the
// pages convert them; an absent one is 0.
OXAAPI_Status GetPostedNumbers(OXAModuleInfo* info_i, AuthDBMemberValues& member_io)
{
    const struct
    {
        const char* field;
        OXASInt32* value;
    } numbers[] = {
        {kAuthDBDatabaseFieldStartDate, &member_io.startDate},
        {kAuthDBDatabaseFieldEndDate, &member_io.endDate},
        {kAuthDBDatabaseFieldStartTime, &member_io.startTime},
        {kAuthDBDatabaseFieldEndTime, &member_io.endTime},
    };
    for (const auto& number : numbers) {
        OXAString text;
        if (!AuthDB_GetPosted(info_i, number.field, text))
            continue;
        OXASInt64 value = 0;
        if (!OXAModuleReadNumericKey(text, value) || value < INT32_MIN || value > INT32_MAX)
            return Report(info_i, kOXAStatusInvalidValue, "A date or time of the record is not a number.",
                          "Please enter the dates and times again.");
        *number.value = static_cast<OXASInt32>(value);
    }
    return kOXAStatusSuccess;
}

// The posted record ID: 'MNtF' when absent, 'MInv' when it is no record ID.
OXAAPI_Status GetPostedRecordID(OXAModuleInfo* info_i, const char* suggestion_i, OXAUInt32& recordID_o)
{
    OXAString text;
    if (!AuthDB_GetPosted(info_i, kAuthDBPostArgument_RecordID, text))
        return Report(info_i, kOXAStatusNotFound, "A record ID was not provided.", suggestion_i);
    OXASInt64 value = 0;
    if (!OXAModuleReadNumericKey(text, value) || value < 0 || value > UINT32_MAX)
        return Report(info_i, kOXAStatusInvalidValue, "The record ID is not valid.", suggestion_i);
    recordID_o = static_cast<OXAUInt32>(value);
    return kOXAStatusSuccess;
}

bool IsConfirmed(OXAModuleInfo* info_i)
{
    OXAString answer;
    return AuthDB_GetPosted(info_i, kAuthDBPostArgument_Confirmation, answer) &&
           answer.CompareTo("Yes", kOXAIgnoreCase) == kOXAEqual;
}

OXAAPI_Status ReportNoPages(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The pages of the member administration are not available in this version.",
                               "Manage members with the modes addUser, deleteUser, queryUser and changePassword.");
    return kOXAStatusNotAuthorized;
}

} // namespace

bool AuthDB_GetPosted(OXAModuleInfo* info_i, const char* name_i, OXAString& value_o)
{
    // An empty value counts as absent, as the server drops it.
    const bool posted = OXAGlueGetPostArgument(info_i, name_i, 0, value_o, OXAString());
    OXAInertText::Unmark(value_o);
    return posted && value_o.IsNotEmpty();
}

void AuthDB_GetPostedMemberTexts(OXAModuleInfo* info_i, AuthDBMemberValues& member_io)
{
    AuthDB_GetPosted(info_i, kAuthDBDatabaseFieldUsername, member_io.username);
    AuthDB_GetPosted(info_i, kAuthDBDatabaseFieldPassword, member_io.password);
    AuthDB_GetPosted(info_i, kAuthDBDatabaseFieldEmailAddress, member_io.emailAddress);
    AuthDB_GetPosted(info_i, kAuthDBDatabaseFieldGroups, member_io.groups);
}

OXAAPI_Status AuthDB_RunAdmin_AddRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i,
                                        const AuthDBMemberValues& member_i)
{
    if (const OXAAPI_Status status = CheckMember(info_i, member_i, true))
        return status;
    if (const OXAAPI_Status status = CheckNameIsFree(info_i, databaseID_i, member_i.username))
        return status;
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, databaseID_i);
    if (!status)
        status = SetFields(info_i, databaseID_i, member_i);
    if (!status)
        status = OXAGlueDBAddRecord(info_i, databaseID_i);
    return status;
}

OXAAPI_Status AuthDB_RunAdmin_UpdateRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, OXAUInt32 recordID_i,
                                           const OXAString& oldUsername_i, const AuthDBMemberValues& member_i)
{
    if (const OXAAPI_Status status = CheckMember(info_i, member_i, false))
        return status;
    if (member_i.username.CompareTo(oldUsername_i, kOXAIgnoreCase) != kOXAEqual) {
        if (const OXAAPI_Status status = CheckNameIsFree(info_i, databaseID_i, member_i.username))
            return status;
    }
    OXAGlueDBClearSearchResults(info_i, databaseID_i);
    OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, databaseID_i, OXAString());
    if (status == kOXAStatusEndOfFile || status == kOXAStatusBeginningOfFile)
        status = kOXAStatusSuccess;
    if (!status)
        status = OXAGlueDBMoveToRecord(info_i, databaseID_i, recordID_i);
    if (!status)
        status = SetFields(info_i, databaseID_i, member_i);
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, databaseID_i);
    return status;
}

OXAAPI_Status AuthDB_RunAdmin_DeleteRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, OXAUInt32 recordID_i)
{
    const OXAAPI_Status status = OXAGlueDBDeleteRecord(info_i, databaseID_i, recordID_i);
    if (!status)
        return status;
    const OXAString message = OXAString("The database system was unable to delete a record from the &quot;") +
                              kAuthDBDatabaseName + "&quot; database.";
    OXAGlueAddErrorToServerLog(info_i, message);
    OXAGlueSetErrorInformation(info_i, message, "Contact the system administrator and report this problem.");
    return status;
}

OXAAPI_Status AuthDB_RunAdmin_DeleteAllRecords(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    return OXAGlueDBDeleteAllRecords(info_i, databaseID_i);
}

OXAAPI_Status AuthDB_RunAdmin(OXAModuleInfo* info_i, OXAString& output_io)
{
    if (const OXAAPI_Status status = OXAModuleRequireAdministrator(info_i, output_io))
        return status;
    OXAString action;
    if (!AuthDB_GetPosted(info_i, kAuthDBPostArgument_Action, action))
        action = kDefaultAction;
    const bool adding = IsAction(action, kAuthDBAction_SubmitRecord);
    const bool updating = IsAction(action, kAuthDBAction_ModifyRecord);
    const bool deleting = IsAction(action, kAuthDBAction_DeleteRecord);
    const bool deletingAll = IsAction(action, kAuthDBAction_DeleteAllRecords);
    const bool importing = IsAction(action, kAuthDBAction_ImportRecords);
    const bool exporting = IsAction(action, kAuthDBAction_ExportRecords);
    if (!(adding || updating || deleting || deletingAll || importing || exporting))
        return ReportNoPages(info_i);
    // A form on another site that the administrator's browser posts here
    // carries the cached credentials: nothing changes for it.
    if (OXAModuleRefusesChangeFromAnotherSite(info_i))
        return OXAModuleReportChangeFromAnotherSite(info_i);

    const AuthDBTable table(info_i, importing ? kOXAModuleTableBuildMode : kOXAModuleTableUseMode);
    if (table.Status())
        return table.Status();
    if (importing)
        return AuthDB_RunAdmin_ImportRecords(info_i, table.ID());
    if (exporting)
        return AuthDB_RunAdmin_ExportRecords(info_i, table.ID());
    // A question answered other than "Yes" deletes nothing.
    if ((deleting || deletingAll) && !IsConfirmed(info_i))
        return kOXAStatusSuccess;
    if (deletingAll)
        return AuthDB_RunAdmin_DeleteAllRecords(info_i, table.ID());

    OXAUInt32 recordID = 0;
    if (deleting || updating) {
        if (const OXAAPI_Status status = GetPostedRecordID(
                info_i, deleting ? "Please select a record for deletion." : "Please select a record.", recordID))
            return status;
    }
    if (deleting)
        return AuthDB_RunAdmin_DeleteRecord(info_i, table.ID(), recordID);
    AuthDBMemberValues member;
    AuthDB_GetPostedMemberTexts(info_i, member);
    if (const OXAAPI_Status status = GetPostedNumbers(info_i, member))
        return status;
    if (adding)
        return AuthDB_RunAdmin_AddRecord(info_i, table.ID(), member);
    OXAString oldUsername;
    AuthDB_GetPosted(info_i, kAuthDBPostArgument_OldUsername, oldUsername);
    return AuthDB_RunAdmin_UpdateRecord(info_i, table.ID(), recordID, oldUsername, member);
}
