// The member administration's record changes: add and update with their
// checks. The pages that call them are AuthenticateDBAdminPages.cpp.
#include "AuthenticateDBAdmin.h"

#include "OXAInertText.h"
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

// Hands back the status it was given, so a check can set the message and leave in a single return
// statement.
OXAAPI_Status Report(OXAModuleInfo* info_i, OXAAPI_Status status_i, const char* message_i, const char* suggestion_i)
{
    OXAGlueSetErrorInformation(info_i, message_i, suggestion_i);
    return status_i;
}

// Shared by the search made before a write and by the write's own uniqueness failure, so the user
// reads the same message whichever of them finds the clash.
OXAAPI_Status NameTaken(OXAModuleInfo* info_i)
{
    return Report(info_i, kOXAStatusGeneralError, "Sorry, but that username already exists in the specified group.",
                  "Please select another username.");
}

// The name may not be another member's in any letter case.
OXAAPI_Status CheckNameIsFree(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& username_i)
{
    bool taken = false;
    // A nonzero status is a failed search, not a taken name. It goes back before "taken" is looked
    // at.
    if (const OXAAPI_Status status = OXAModuleFindExactly(info_i, databaseID_i, kAuthDBDatabaseFieldUsername,
                                                          username_i, kOXAModuleMatchIgnoringCase, taken))
        return status;
    return taken ? NameTaken(info_i) : kOXAStatusSuccess;
}

// Sets the current record's fields; the password only when one is given.
OXAAPI_Status SetFields(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const AuthDBMemberValues& member_i)
{
    // The fields go into the current record, so the caller must have created or moved to one first
    // and must add or update it afterwards. The first status that is not zero skips the remaining
    // setters and is returned.
    OXAAPI_Status status = OXAGlueDBSetTextFieldValue(info_i, databaseID_i, kAuthDBDatabaseFieldUsername,
                                                      member_i.username);
    if (!status && member_i.password.IsNotEmpty()) {
        OXAString cipher;
        // A failed encryption leaves at once, so neither the plain password nor an empty cipher
        // reaches the field.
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
    // After a failure the loop still runs to its end but sets nothing, which keeps the first error
    // as the result.
    for (const auto& number : numbers) {
        if (!status)
            status = OXAGlueDBSetIntegerFieldValue(info_i, databaseID_i, number.field, number.value);
    }
    return status;
}

} // namespace

// Suggestions name "this new user" or "this user".
OXAAPI_Status AuthDB_RunAdmin_CheckMember(OXAModuleInfo* info_i, const AuthDBMemberValues& member_i, bool adding_i)
{
    // The username is checked first, so a new member with neither name nor password is told about
    // the name.
    if (member_i.username.IsEmpty())
        return Report(info_i, kOXAStatusGeneralError, "Sorry, but a username is required.",
                      adding_i ? "Please specify a username for this new user."
                               : "Please specify a username for this user.");
    // An update without a password keeps the stored one.
    if (adding_i && member_i.password.IsEmpty())
        return Report(info_i, kOXAStatusGeneralError, "Sorry, but a password is required.",
                      "Please specify a password for this new user.");
    // Applies to updates too, where an empty password has length 0 and passes. The message spells
    // the limit out as 31, so a change to the constant needs a change to the text.
    if (member_i.password.GetLength() > kAuthDBMostNameLength)
        return Report(info_i, kOXAStatusGeneralError, "The specified password is too long.",
                      "Please input a password of 31 characters or less.");
    return kOXAStatusSuccess;
}

// An absent or empty argument gives kOXAStatusNotFound, an unreadable or out-of-range one
// kOXAStatusInvalidValue. recordID_o is written only on success.
OXAAPI_Status AuthDB_GetPostedRecordID(OXAModuleInfo* info_i, const char* suggestion_i, OXAUInt32& recordID_o)
{
    OXAString text;
    if (!AuthDB_GetPosted(info_i, kAuthDBPostArgument_RecordID, text))
        return Report(info_i, kOXAStatusNotFound, "A record ID was not provided.", suggestion_i);
    OXASInt64 value = 0;
    // The range is tested on the 64-bit value, before the cast. Narrowed first, 4294967296 would
    // turn into record 0 and -1 into 4294967295; here both are refused, while 0 and 4294967295
    // pass.
    if (!OXAModuleReadNumericKey(text, value) || value < 0 || value > UINT32_MAX)
        return Report(info_i, kOXAStatusInvalidValue, "The record ID is not valid.", suggestion_i);
    recordID_o = static_cast<OXAUInt32>(value);
    return kOXAStatusSuccess;
}

bool AuthDB_GetPosted(OXAModuleInfo* info_i, const char* name_i, OXAString& value_o)
{
    // An empty value counts as absent, as the server drops it.
    const bool posted = OXAGlueGetPostArgument(info_i, name_i, 0, value_o, OXAString());
    // Unmarking comes before the emptiness test, so the result is judged on the text the caller
    // will get.
    OXAInertText::Unmark(value_o);
    return posted && value_o.IsNotEmpty();
}

// The results are ignored because a missing text is no error at this point;
// AuthDB_RunAdmin_CheckMember later decides what is required. The dates and times in member_io are
// not touched.
void AuthDB_GetPostedMemberTexts(OXAModuleInfo* info_i, AuthDBMemberValues& member_io)
{
    // The database field names double as the form's argument names, so renaming a field constant's
    // text also changes what the form has to post.
    AuthDB_GetPosted(info_i, kAuthDBDatabaseFieldUsername, member_io.username);
    AuthDB_GetPosted(info_i, kAuthDBDatabaseFieldPassword, member_io.password);
    AuthDB_GetPosted(info_i, kAuthDBDatabaseFieldEmailAddress, member_io.emailAddress);
    AuthDB_GetPosted(info_i, kAuthDBDatabaseFieldGroups, member_io.groups);
}

OXAAPI_Status AuthDB_RunAdmin_AddRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i,
                                        const AuthDBMemberValues& member_i)
{
    if (const OXAAPI_Status status = AuthDB_RunAdmin_CheckMember(info_i, member_i, true))
        return status;
    // The search is done before the new record is created, so a taken name ends the call with
    // nothing begun.
    if (const OXAAPI_Status status = CheckNameIsFree(info_i, databaseID_i, member_i.username))
        return status;
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, databaseID_i);
    if (!status)
        status = SetFields(info_i, databaseID_i, member_i);
    // A name another server added since the search is taken as well.
    if (!status)
        status = OXAGlueDBAddRecord(info_i, databaseID_i, kOXADBAddMayLoseOnUnique);
    return status == kOXAStatusValueNotUnique ? NameTaken(info_i) : status;
}

// recordID_i alone picks the record to change; oldUsername_i only decides whether the name search
// is needed.
OXAAPI_Status AuthDB_RunAdmin_UpdateRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, OXAUInt32 recordID_i,
                                           const OXAString& oldUsername_i, const AuthDBMemberValues& member_i)
{
    if (const OXAAPI_Status status = AuthDB_RunAdmin_CheckMember(info_i, member_i, false))
        return status;
    // Changing "anna" to "Anna" skips the search, which ignores case and would find the member's
    // own record and call the name taken. Changing "anna" to "bob" is searched.
    if (member_i.username.CompareTo(oldUsername_i, kOXAIgnoreCase) != kOXAEqual) {
        if (const OXAAPI_Status status = CheckNameIsFree(info_i, databaseID_i, member_i.username))
            return status;
    }
    // Drops the results left by an earlier search, such as the one in CheckNameIsFree, before the
    // next one runs.
    OXAGlueDBClearSearchResults(info_i, databaseID_i);
    OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, databaseID_i, OXAString());
    // These two statuses are not treated as failures here, which leaves it to the move below to
    // tell whether the record can be reached.
    if (status == kOXAStatusEndOfFile || status == kOXAStatusBeginningOfFile)
        status = kOXAStatusSuccess;
    // Has to succeed before SetFields, which writes to whichever record is current.
    if (!status)
        status = OXAGlueDBMoveToRecord(info_i, databaseID_i, recordID_i);
    if (!status)
        status = SetFields(info_i, databaseID_i, member_i);
    // A name another server gave a member since the search is taken as well.
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, databaseID_i, kOXADBUpdateMayLoseOnUnique);
    // Only the uniqueness status is turned into the name message; every other status, success
    // included, is returned as it is.
    return status == kOXAStatusValueNotUnique ? NameTaken(info_i) : status;
}
