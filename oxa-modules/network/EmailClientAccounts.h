// The web mail accounts database "__OXADB__Email_Client__" of a region: one
// record per account, its fields, the search for an account by name, the
// account operations of the page author's modes ("addUser", "deleteUser",
// "queryUser", "changePassword") and the account's data folder
// ("oxaEmailClient Data/<name>" in the region's data folder, outside web
// space).
//
// Account names are compared byte for byte: the database's text equality
// ignores letter case and reads "*" at either end as a wildcard, so every
// search by name is narrowed to the records whose "Username" is exactly the
// name. Passwords are stored through the web mail cipher
// (EmailClientCipher.h) and never written into a page or a log.
//
// All functions run during 'MTag' with the database services initialised and
// the accounts database open under the ID given; they keep no state.
#ifndef EMAILCLIENTACCOUNTS_H
#define EMAILCLIENTACCOUNTS_H

#include "OXAModuleDatabase.h"

extern const char kEmailClientDatabaseName[];   // "__OXADB__Email_Client__"
extern const char kEmailClientDataFolderName[]; // "oxaEmailClient Data"
extern const char kEmailClientUsernameField[];  // "Username"
extern const char kEmailClientPasswordField[];  // "Password"

// Whether the name can stand as one segment of a path: not empty, not "."
// or "..", no "/", "\" or NUL.
bool EmailClient_IsOnePathSegment(const OXAString& name_i);

// The accounts database's 14 fields in their order, for the opening rule
// (OXAModuleOpenTable).
extern const OXAModuleTableLayout kEmailClientAccountsLayout;

// A new account record with the name and the enciphered password; 0 or the
// failing status ('MUnq' when another server added the name meanwhile).
OXAAPI_Status EmailClient_AddAccount(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i,
                                     const OXAString& password_i);

// Searches for the account (OXAModuleFindExactly). The status of a failed
// search, else 0 with found_o telling whether a record holds exactly that
// name; when it does, that record is the current one.
OXAAPI_Status EmailClient_FindAccount(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i,
                                      bool& found_o);

// Deletes every record of the account (the statuses of the deletions are not
// looked at). The status of a failed search, else 0 with found_o telling
// whether there was one.
OXAAPI_Status EmailClient_DeleteAccountRecords(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i,
                                               bool& found_o);

// The account's data folder: "oxaEmailClient Data/<name>" in the region's
// data folder (no trailing "/"; the folder itself is not made). Older
// installations kept it beside the page, where the server would hand it to
// anyone: such a folder is moved here on first use, unless this one exists
// already. 'MNAu' when the name is not one path segment (empty, ".", "..",
// holding "/", "\" or NUL) or the region has no data folder; 'MUnk' with the
// error texts when an older folder could not be moved (it stays where it
// was, and nothing is made here).
OXAAPI_Status EmailClient_GetAccountFolder(OXAModuleInfo* info_i, const OXAString& name_i, OXAString& path_o);

// Removes the account's data folder with everything in it, and an older one
// beside the page that was never moved. A name that is not one path
// segment names no folder and nothing is touched. A file where the folder
// should be throws OXAFileSystemItem::IsNotAFolder.
void EmailClient_DeleteAccountFolder(OXAModuleInfo* info_i, const OXAString& name_i);

// The page author's modes; each gives the tag's status and reports its
// failures with OXAGlueSetErrorInformation.
OXAAPI_Status EmailClient_RunAddUser(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status EmailClient_RunDeleteUser(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status EmailClient_RunQueryUser(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& output_io);
OXAAPI_Status EmailClient_RunChangePassword(OXAModuleInfo* info_i, OXAUInt32 id_i);

#endif
