/*
 * Keeps the web mail accounts of a region: finding, adding and deleting records, checking and
 * changing passwords, and locating, moving or removing each account's mail folder. The Run
 * functions read the tag's parameters, search for the name and then work on the record the search
 * left current, so the search has to come first. Passwords pass through the cipher before a record
 * is touched. Every function that builds a folder path for an account first checks the name with
 * EmailClient_IsOnePathSegment. Folders from older installations are moved on first use and
 * removed along with the account.
 */
#include "EmailClientAccounts.h"

#include "EmailClientCipher.h"
#include "OXAFolderSpecification.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// A const at namespace scope is private to its source file by default; the extern declarations in
// the included header give these names external linkage.
const char kEmailClientDatabaseName[] = "__OXADB__Email_Client__";
const char kEmailClientDataFolderName[] = "oxaEmailClient Data";
const char kEmailClientUsernameField[] = "Username";
const char kEmailClientPasswordField[] = "Password";

namespace {

const OXAStringID kUsernameParameter("username", kOXAIgnoreCase);
const OXAStringID kPasswordParameter("password", kOXAIgnoreCase);
const OXAStringID kNewPasswordParameter("newPassword", kOXAIgnoreCase);

// EmailClient_AddAccount fills just the first two fields, so the other twelve are left unset in a
// new record. The unique flag on the username is what lets the database refuse a second record for
// one name.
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

// The length is passed along, so a NUL inside the text does not cut the string short.
std::string Bytes(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

OXAString Text(const std::string& bytes_i)
{
    return OXAString(bytes_i.data(), static_cast<OXAUInt32>(bytes_i.size()));
}

bool Exists(const std::string& path_i)
{
    struct stat status;
    return lstat(path_i.c_str(), &status) == 0;
}

// Where older installations kept the account's folder: beside the page,
// when the region holds that path.
bool OlderFolderPath(OXAModuleInfo* info_i, const OXAString& name_i, OXAString& path_o)
{
    // path_o is overwritten even when the result is false, so a caller may use it only after true.
    path_o = kEmailClientDataFolderName;
    path_o << "/" << name_i;
    return OXAGlueVerifyRegionContainsFile(info_i, path_o);
}

// The older folder when one is there: a real folder, never a link.
bool FindOlderFolder(OXAModuleInfo* info_i, const OXAString& name_i, std::string& path_o)
{
    OXAString path;
    if (!OlderFolderPath(info_i, name_i, path))
        return false;
    path_o = Bytes(path);
    // The word struct is needed, because the function stat hides the type of the same name.
    struct stat status;
    return lstat(path_o.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Moves the folder to the target, which must not exist. On another file
// system it is copied under a temporary name beside the target's folder and
// renamed into place, so the target never appears half made; the source
// goes only once the copy stands. True when the target holds the folder
// (also when another request moved it at the same moment).
bool MoveFolder(const std::string& source_i, const std::string& target_i)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::rename(source_i, target_i, error);
    if (error == std::errc::cross_device_link) {
        // For the target "/data/oxaEmailClient Data/anna" this gives
        // "/data/oxaEmailClient-move-XXXXXX". Inside "oxaEmailClient Data" the half-made copy
        // would stand among the account folders. mkdtemp writes its choice over the six X, hence
        // the writable buffer.
        std::string temporary = fs::path(target_i).parent_path().parent_path().string() + "/oxaEmailClient-move-XXXXXX";
        if (!mkdtemp(&temporary[0]))
            return false;
        error.clear();
        // The temporary folder exists already, so the source's contents land directly in it.
        // Symbolic links are copied as links; following them would pull in files from outside the
        // folder.
        fs::copy(source_i, temporary, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        if (!error)
            fs::rename(temporary, target_i, error);
        if (error) {
            // A separate code, so that the clean-up cannot overwrite the error of the copy or
            // rename.
            std::error_code ignored;
            fs::remove_all(temporary, ignored);
        } else {
            // A source that cannot be fully removed does not fail the move: the result below
            // depends on the target alone.
            fs::remove_all(source_i, error);
        }
    }
    // The target is tested instead of the error code: if another request has moved the folder
    // first, the rename fails for want of a source although the folder is in place.
    if (!Exists(target_i))
        return false;
    // The older "oxaEmailClient Data" goes with its last user.
    rmdir(fs::path(source_i).parent_path().c_str());
    // rmdir removes only an empty folder, so while other accounts still have theirs beside this
    // one it fails and changes nothing; its result does not matter.
    return true;
}

} // namespace

bool EmailClient_IsOnePathSegment(const OXAString& name_i)
{
    // Only the whole name is compared with the dots, so "a..b" passes while ".." does not. NUL is
    // refused because paths go to system calls as C strings: a name of "anna", NUL and "x" would
    // end up at anna's folder.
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
    // The IDs are gathered before the first deletion, so no result list is walked while its
    // records disappear. found_o reports matches, not successful deletions.
    std::vector<OXAUInt32> ids;
    const OXAAPI_Status status =
        OXAModuleFindAllExactly(info_i, id_i, kEmailClientUsernameField, name_i, kOXAModuleMatchBytes, ids);
    for (const OXAUInt32 id : ids)
        OXAGlueDBDeleteRecord(info_i, id_i, id);
    found_o = !ids.empty();
    return status;
}

OXAAPI_Status EmailClient_GetAccountFolder(OXAModuleInfo* info_i, const OXAString& name_i, OXAString& path_o)
{
    // Emptied first, so every failing return leaves the caller without a path.
    path_o.Empty();
    // ".." would name the data folder's parent, "" the data folder of everyone.
    if (!EmailClient_IsOnePathSegment(name_i))
        return kOXAStatusNotAuthorized;
    const std::string regionFolder = Bytes(OXAGlueGetRegionDataFolderPath(info_i, kEmailClientDataFolderName));
    if (regionFolder.empty())
        return kOXAStatusNotAuthorized;
    // back() needs a non-empty string, which the test above ensures. The slash is added only where
    // it is lacking, so both "/data/x" and "/data/x/" lead to "/data/x/anna".
    std::string folder = regionFolder;
    if (folder.back() != '/')
        folder += '/';
    folder += Bytes(name_i);

    std::string older;
    // The move is tried only when the older folder exists and the new one does not. When both
    // exist, the new one is used and the older stays untouched; the two are never merged.
    if (FindOlderFolder(info_i, name_i, older) && !Exists(folder) && !MoveFolder(older, folder)) {
        OXAGlueSetErrorInformation(info_i, "The user's mail could not be moved to the server's data folder.",
                                   "Report this error to your System Administrator.");
        // Only the log names the two paths; the error text for the page leaves them out.
        OXAGlueAddErrorToServerLog(info_i, "oxaEmailClient: the folder " + Text(older) +
                                               " could not be moved to " + Text(folder) + ".");
        return kOXAStatusUnknownError;
    }
    path_o = Text(folder);
    return kOXAStatusSuccess;
}

void EmailClient_DeleteAccountFolder(OXAModuleInfo* info_i, const OXAString& name_i)
{
    if (!EmailClient_IsOnePathSegment(name_i))
        return;
    OXAString older;
    const auto remove = [](const OXAString& path_i) {
        // An account that never had a folder in this place is passed over.
        if (OXAFileSystemItem(path_i).Exists())
            OXAFolderSpecification(path_i).Delete();
    };
    // Both places are cleared, since the older folder can remain beside a newer one. Left behind,
    // it would be moved in by EmailClient_GetAccountFolder for the next account of that name,
    // which would then get the former user's mail.
    if (OlderFolderPath(info_i, name_i, older))
        remove(older);
    const OXAString regionFolder = OXAGlueGetRegionDataFolderPath(info_i, kEmailClientDataFolderName);
    if (regionFolder.IsNotEmpty())
        remove(regionFolder + (regionFolder.EndsWith('/') ? "" : "/") + name_i);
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
    // A name found by the search and one refused by the database on adding end in the same status,
    // so both get the error text below. Other results, success included, are returned unchanged.
    const OXAAPI_Status status = found ? kOXAStatusValueNotUnique : EmailClient_AddAccount(info_i, id_i, name, password);
    if (status != kOXAStatusValueNotUnique)
        return status;
    OXAGlueSetErrorInformation(info_i, "The specified username is already taken.",
                               "Please specify a different username.");
    return kOXAStatusNotAuthorized;
}

OXAAPI_Status EmailClient_RunDeleteUser(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, kUsernameParameter, 0, name))
        return kOXAStatusMissingRequiredParameter;
    bool found = false;
    // Records go before the folder: if the search fails, the mail is still there and the deletion
    // can be repeated.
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
    // An unknown name is an answer here, not an error, so the status is still success.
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
    // The field is read from the current record, which is the one EmailClient_FindAccount stopped
    // at. No other search may come between the two.
    const OXAString stored =
        EmailClient_Decrypt(info_i, OXAGlueDBGetLongTextFieldValue(info_i, id_i, kEmailClientPasswordField));
    if (stored != password) {
        OXAGlueSetErrorInformation(
            info_i, "You are not authorized to edit this information.  The specified password is invalid.",
            "Please enter a valid password for the specified username.");
        return kOXAStatusNotAuthorized;
    }
    // Enciphered before the record is changed, so an unusable key leaves the old password in
    // force.
    OXAString cipher;
    if (!EmailClient_Encrypt(info_i, newPassword, cipher))
        return EmailClient_ReportUnusableKey(info_i);
    // Setting the field changes the current record's value; the update that follows stores it, and
    // is skipped if the setting failed.
    OXAAPI_Status status = OXAGlueDBSetLongTextFieldValue(info_i, id_i, kEmailClientPasswordField, cipher);
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, id_i);
    return status;
}

OXAAPI_Status EmailClient_AddAccount(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i,
                                     const OXAString& password_i)
{
    // The cipher comes first, so with an unusable key no record is begun. After that each step
    // runs only if the one before gave 0, and the record is added last, with both fields set.
    OXAString cipher;
    if (!EmailClient_Encrypt(info_i, password_i, cipher))
        return EmailClient_ReportUnusableKey(info_i);
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kEmailClientUsernameField, name_i);
    if (!status)
        status = OXAGlueDBSetLongTextFieldValue(info_i, id_i, kEmailClientPasswordField, cipher);
    if (!status)
        status = OXAGlueDBAddRecord(info_i, id_i, kOXADBAddMayLoseOnUnique);
    return status;
}
