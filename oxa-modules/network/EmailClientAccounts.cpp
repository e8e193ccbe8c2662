#include "EmailClientAccounts.h"

#include "EmailClientCipher.h"
#include "OXAFolderSpecification.h"
#include "OXAModuleAPIGlue.h"

#include <vector>

const char kEmailClientDatabaseName[] = "__OXADB__Email_Client__";
const char kEmailClientDataFolderName[] = "oxaEmailClient Data";
const char kEmailClientUsernameField[] = "Username";
const char kEmailClientPasswordField[] = "Password";

namespace {

const char kIDField[] = "OXAIDFIELD";
const OXAStringID kUsernameParameter("username", kOXAIgnoreCase);
const OXAStringID kPasswordParameter("password", kOXAIgnoreCase);
const OXAStringID kNewPasswordParameter("newPassword", kOXAIgnoreCase);

const struct
{
    const char* name;
    OXAUInt32 descriptor;
} kFields[] = {
    {kEmailClientUsernameField, 0x06060032}, // text of 50, indexed, unique
    {kEmailClientPasswordField, 0x70000},
    {"Names", 0x70000},
    {"EmailAddresses", 0x70000},
    {"POPUsernames", 0x70000},
    {"POPPasswords", 0x70000},
    {"POPServers", 0x70000},
    {"SMTPServers", 0x70000},
    {"AssignedSignatures", 0x70000},
    {"ActivePersonality", 0x20000},
    {"SignatureNames", 0x70000},
    {"Signatures", 0x70000},
    {"SkinNumber", 0x20000},
    {"CustomSkin", 0x70000},
};

const char kUnknownUsername[] = "The specified username is unknown.";

bool HoldsExactly(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i)
{
    return OXAGlueDBGetTextFieldValue(info_i, id_i, kEmailClientUsernameField) == name_i;
}

// Clears the results and searches for the account's records (and, where the
// search language cannot read the name, for every record: the callers keep
// the exact matches only).
OXAAPI_Status SearchAccount(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i)
{
    OXAGlueDBClearSearchResults(info_i, id_i);
    if (OXAGlueDBExecuteSearch(info_i, id_i, EmailClient_GetAccountSearch(name_i)) == kOXAStatusSuccess)
        return kOXAStatusSuccess;
    // " AND ", " OR " or " ORDER BY " inside a name split the search into
    // pieces the language cannot read. A database that fails fails again.
    return OXAGlueDBExecuteSearch(info_i, id_i, OXAString());
}

} // namespace

bool EmailClient_IsOnePathSegment(const OXAString& name_i)
{
    return name_i.IsNotEmpty() && name_i != "." && name_i != ".." && !name_i.Contains('/') &&
           !name_i.Contains('\\') && !name_i.Contains('\0');
}

bool EmailClient_BuildEmailClientDatabase(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    for (const auto& field : kFields)
        if (OXAGlueDBAddField(info_i, id_i, field.name, field.descriptor) != kOXAStatusSuccess)
            return false;
    return true;
}

OXAString EmailClient_GetAccountSearch(const OXAString& name_i)
{
    OXAString quoted(name_i);
    quoted.ReplaceAll('\'', OXAString("''"));
    OXAString search(kEmailClientUsernameField);
    search << "='" << quoted << "'";
    return search;
}

OXAAPI_Status EmailClient_FindAccount(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i,
                                      bool& found_o)
{
    found_o = false;
    if (const OXAAPI_Status status = SearchAccount(info_i, id_i, name_i))
        return status;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, id_i))
        if (HoldsExactly(info_i, id_i, name_i)) {
            found_o = true;
            break;
        }
    return kOXAStatusSuccess;
}

OXAAPI_Status EmailClient_DeleteAccountRecords(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i,
                                               bool& found_o)
{
    found_o = false;
    if (const OXAAPI_Status status = SearchAccount(info_i, id_i, name_i))
        return status;
    // The walk ends before the deletions: they must not move the cursor
    // under it.
    std::vector<int> ids;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, id_i))
        if (HoldsExactly(info_i, id_i, name_i))
            ids.push_back(OXAGlueDBGetIntegerFieldValue(info_i, id_i, kIDField));
    OXAGlueDBClearSearchResults(info_i, id_i);
    for (const int id : ids)
        OXAGlueDBDeleteRecord(info_i, id_i, id);
    found_o = !ids.empty();
    return kOXAStatusSuccess;
}

void EmailClient_DeleteAccountFolder(OXAModuleInfo* info_i, const OXAString& name_i)
{
    // ".." would name the page's own folder, "" the data folder of everyone.
    if (!EmailClient_IsOnePathSegment(name_i))
        return;
    OXAString path(kEmailClientDataFolderName);
    path << "/" << name_i;
    if (!OXAGlueVerifyRegionContainsFile(info_i, path))
        return;
    if (!OXAFileSystemItem(path).Exists())
        return;
    OXAFolderSpecification(path).Delete();
}

OXAAPI_Status EmailClient_RunAddUser(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString name, password;
    if (!OXAGlueGetRequiredTagParameter(info_i, kUsernameParameter, 0, name) ||
        !OXAGlueGetRequiredTagParameter(info_i, kPasswordParameter, 0, password))
        return kOXAStatusMissingRequiredParameter;
    bool found = false;
    if (const OXAAPI_Status status = EmailClient_FindAccount(info_i, id_i, name, found))
        return status;
    if (found) {
        OXAGlueSetErrorInformation(info_i, "The specified username is already taken.",
                                   "Please specify a different username.");
        return kOXAStatusNotAuthorized;
    }
    return EmailClient_AddAccount(info_i, id_i, name, password);
}

OXAAPI_Status EmailClient_RunDeleteUser(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, kUsernameParameter, 0, name))
        return kOXAStatusMissingRequiredParameter;
    bool found = false;
    if (const OXAAPI_Status status = EmailClient_DeleteAccountRecords(info_i, id_i, name, found))
        return status;
    if (!found) {
        OXAGlueSetErrorInformation(info_i, kUnknownUsername, "Please specify an existing username for deletion.");
        return kOXAStatusGeneralError;
    }
    EmailClient_DeleteAccountFolder(info_i, name);
    return kOXAStatusSuccess;
}

OXAAPI_Status EmailClient_RunQueryUser(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& output_io)
{
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, kUsernameParameter, 0, name))
        return kOXAStatusMissingRequiredParameter;
    bool found = false;
    if (const OXAAPI_Status status = EmailClient_FindAccount(info_i, id_i, name, found))
        return status;
    output_io << (found ? "Yes" : "No");
    return kOXAStatusSuccess;
}

OXAAPI_Status EmailClient_RunChangePassword(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString name, password, newPassword;
    if (!OXAGlueGetRequiredTagParameter(info_i, kUsernameParameter, 0, name) ||
        !OXAGlueGetRequiredTagParameter(info_i, kPasswordParameter, 0, password) ||
        !OXAGlueGetRequiredTagParameter(info_i, kNewPasswordParameter, 0, newPassword))
        return kOXAStatusMissingRequiredParameter;
    bool found = false;
    if (const OXAAPI_Status status = EmailClient_FindAccount(info_i, id_i, name, found))
        return status;
    if (!found) {
        OXAGlueSetErrorInformation(info_i, kUnknownUsername, "Please specify an existing username.");
        return kOXAStatusNotAuthorized;
    }
    const OXAString stored =
        EmailClient_Decrypt(OXAGlueDBGetLongTextFieldValue(info_i, id_i, kEmailClientPasswordField));
    if (stored != password) {
        OXAGlueSetErrorInformation(
            info_i, "You are not authorized to edit this information.  The specified password is invalid.",
            "Please enter a valid password for the specified username.");
        return kOXAStatusNotAuthorized;
    }
    OXAAPI_Status status = OXAGlueDBSetLongTextFieldValue(info_i, id_i, kEmailClientPasswordField,
                                                          EmailClient_Encrypt(newPassword));
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, id_i);
    return status;
}

OXAAPI_Status EmailClient_AddAccount(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i,
                                     const OXAString& password_i)
{
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kEmailClientUsernameField, name_i);
    if (!status)
        status = OXAGlueDBSetLongTextFieldValue(info_i, id_i, kEmailClientPasswordField,
                                                EmailClient_Encrypt(password_i));
    if (!status)
        status = OXAGlueDBAddRecord(info_i, id_i);
    return status;
}
