#include "EmailClientAccounts.h"

#include "EmailClientCipher.h"
#include "OXAFolderSpecification.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"

#include <vector>

const char kEmailClientDatabaseName[] = "__OXADB__Email_Client__";
const char kEmailClientDataFolderName[] = "oxaEmailClient Data";
const char kEmailClientUsernameField[] = "Username";
const char kEmailClientPasswordField[] = "Password";

namespace {

const OXAStringID kUsernameParameter("username", kOXAIgnoreCase);
const OXAStringID kPasswordParameter("password", kOXAIgnoreCase);
const OXAStringID kNewPasswordParameter("newPassword", kOXAIgnoreCase);

const OXAModuleField kFields[] = {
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

} // namespace

bool EmailClient_IsOnePathSegment(const OXAString& name_i)
{
    return name_i.IsNotEmpty() && name_i != "." && name_i != ".." && !name_i.Contains('/') &&
           !name_i.Contains('\\') && !name_i.Contains('\0');
}

const OXAModuleTableLayout kEmailClientAccountsLayout = {kFields};

OXAAPI_Status EmailClient_FindAccount(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i,
                                      bool& found_o)
{
    return OXAModuleFindExactly(info_i, id_i, kEmailClientUsernameField, name_i, kOXAModuleMatchBytes, found_o);
}

OXAAPI_Status EmailClient_DeleteAccountRecords(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i,
                                               bool& found_o)
{
    std::vector<OXAUInt32> ids;
    const OXAAPI_Status status =
        OXAModuleFindAllExactly(info_i, id_i, kEmailClientUsernameField, name_i, kOXAModuleMatchBytes, ids);
    for (const OXAUInt32 id : ids)
        OXAGlueDBDeleteRecord(info_i, id_i, id);
    found_o = !ids.empty();
    return status;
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
        EmailClient_Decrypt(info_i, OXAGlueDBGetLongTextFieldValue(info_i, id_i, kEmailClientPasswordField));
    if (stored != password) {
        OXAGlueSetErrorInformation(
            info_i, "You are not authorized to edit this information.  The specified password is invalid.",
            "Please enter a valid password for the specified username.");
        return kOXAStatusNotAuthorized;
    }
    OXAString cipher;
    if (!EmailClient_Encrypt(info_i, newPassword, cipher))
        return EmailClient_ReportUnusableKey(info_i);
    OXAAPI_Status status = OXAGlueDBSetLongTextFieldValue(info_i, id_i, kEmailClientPasswordField, cipher);
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, id_i);
    return status;
}

OXAAPI_Status EmailClient_AddAccount(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i,
                                     const OXAString& password_i)
{
    OXAString cipher;
    if (!EmailClient_Encrypt(info_i, password_i, cipher))
        return EmailClient_ReportUnusableKey(info_i);
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kEmailClientUsernameField, name_i);
    if (!status)
        status = OXAGlueDBSetLongTextFieldValue(info_i, id_i, kEmailClientPasswordField, cipher);
    if (!status)
        status = OXAGlueDBAddRecord(info_i, id_i);
    return status;
}
