// The member administration (<oxaAuthenticateDB mode="admin">): its pages on
// the skeleton's record browser (AuthenticateDBAdminPages.cpp), the record
// changes behind them and the member transfer file. The changes set the
// error texts when they fail and write no HTML.
//
// Passwords are write-only here: a form's password input is empty, and an
// update that leaves it empty keeps the stored one. The transfer file holds
// the passwords in plain text (its format), so it may only lie in the
// page's own folder, under a name that the server neither serves as a page
// nor hides.
//
// Everything runs during one tag call on its thread; nothing is kept.
#ifndef AUTHENTICATEDBADMIN_H
#define AUTHENTICATEDBADMIN_H

#include "AuthenticateDB.h"

extern const char kAuthDBPostArgument_Action[];
extern const char kAuthDBPostArgument_OldUsername[];
extern const char kAuthDBPostArgument_RecordID[];
extern const char kAuthDBPostArgument_Confirmation[];
extern const char kAuthDBPostArgument_ExportFilename[];
extern const char kAuthDBPostArgument_ImportFilename[];

extern const char kAuthDBAction_SubmitRecord[];
extern const char kAuthDBAction_ModifyRecord[];
extern const char kAuthDBAction_DeleteRecord[];
extern const char kAuthDBAction_DeleteAllRecords[];
extern const char kAuthDBAction_ImportRecords[];
extern const char kAuthDBAction_ExportRecords[];

// A member as the record form gives it: the texts as posted (exact bytes),
// the dates as day numbers and the times as hour x 100 + minute, already
// converted by the form.
struct AuthDBMemberValues
{
    OXAString username;
    OXAString password; // plain; empty in an update keeps the stored one
    OXAString emailAddress;
    OXAString groups;
    OXASInt32 startDate = 0;
    OXASInt32 endDate = 0;
    OXASInt32 startTime = 0;
    OXASInt32 endTime = 0;
};

// A posted argument as its exact bytes; false when absent or empty.
bool AuthDB_GetPosted(OXAModuleInfo* info_i, const char* name_i, OXAString& value_o);
// The four texts of the record form ("Username", "Password", "Email
// Address", "Groups"); absent ones empty. The dates and times are left.
void AuthDB_GetPostedMemberTexts(OXAModuleInfo* info_i, AuthDBMemberValues& member_io);

// The checks adding (adding_i) and updating share: user name required, a
// password for an added member, at most 31 bytes.
OXAAPI_Status AuthDB_RunAdmin_CheckMember(OXAModuleInfo* info_i, const AuthDBMemberValues& member_i, bool adding_i);
// The posted "oxaAuthenticateDB_RecordID": 'MNtF' when absent, 'MInv' when
// it is no record ID (error texts with the suggestion).
OXAAPI_Status AuthDB_GetPostedRecordID(OXAModuleInfo* info_i, const char* suggestion_i, OXAUInt32& recordID_o);

// Adds the member: user name and password required, the password at most
// 31 bytes, a name already there in any letter case refused.
OXAAPI_Status AuthDB_RunAdmin_AddRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i,
                                        const AuthDBMemberValues& member_i);
// Writes the member over the record: the duplicate check is left out when
// the name equals oldUsername_i ignoring letter case; an empty password
// keeps the stored one.
OXAAPI_Status AuthDB_RunAdmin_UpdateRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, OXAUInt32 recordID_i,
                                           const OXAString& oldUsername_i, const AuthDBMemberValues& member_i);

// The transfer file named by "oxaAuthenticateDB_ExportFilename" /
// "oxaAuthenticateDB_ImportFilename" in the page's folder
// (AuthenticateDBTransfer.cpp). The export replaces the file whole, or
// leaves the old one; the import adds the members of the file that are not
// there yet and never changes a stored one.
OXAAPI_Status AuthDB_RunAdmin_ExportRecords(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
OXAAPI_Status AuthDB_RunAdmin_ImportRecords(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);

// The tag in mode "admin": the administrator's gate, then the posted action
// and its page.
OXAAPI_Status AuthDB_RunAdmin(OXAModuleInfo* info_i, OXAString& output_io);

#endif
