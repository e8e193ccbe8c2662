// <oxaAuthenticateDB>: the member database of a region, the protection of
// pages by member (cookie or Basic credentials), client address and time
// windows, and the members' account modes.
//
// Members live in the module table "__OXADB__Authentication__" of the
// region's database (or of the ODBC data source the tag names). Passwords
// are stored sealed under the module key OXA_AUTHDB_KEY (OXAModuleKeys.h):
// reversible, because "sendPassword" mails a member's own password, and
// never logged or shown. The authentication cookie holds user name and
// password enciphered under the same key with its MAC, so no visitor can
// write one for a member.
//
// Everything runs during one tag call on its thread; nothing is kept between
// calls.
#ifndef AUTHENTICATEDB_H
#define AUTHENTICATEDB_H

#include "OXAModuleDatabase.h"
#include "OXAModuleKeys.h"

extern const char kAuthDBDatabaseName[];
extern const char kAuthDBDatabaseFieldOXAID[];
extern const char kAuthDBDatabaseFieldUsername[];
extern const char kAuthDBDatabaseFieldPassword[];
extern const char kAuthDBDatabaseFieldEmailAddress[];
extern const char kAuthDBDatabaseFieldGroups[];
extern const char kAuthDBDatabaseFieldStartDate[];
extern const char kAuthDBDatabaseFieldEndDate[];
extern const char kAuthDBDatabaseFieldStartTime[];
extern const char kAuthDBDatabaseFieldEndTime[];

// The key of stored passwords and of the authentication cookie.
extern const OXAModuleKeyName kAuthDBKey;

// The longest user name and password a member may have, in bytes.
constexpr OXAUInt32 kAuthDBMostNameLength = 31;

OXAAPI_Status ProcessAuthenticateDB(OXAModuleInfo* info_i, OXAString& output_io);

// The member table of the call, opened by the module table rule (built with
// its eight fields on first use) with the mode given; closed, and the services ended, with the
// object.
class AuthDBTable : public OXAModuleOpenedTable
{
public:
    explicit AuthDBTable(OXAModuleInfo* info_i, OXAUInt32 useMode_i = kOXAModuleTableUseMode);
};

// A password sealed for the Password field: false when the key is unusable
// (the error page's texts are then set).
bool AuthDB_Encrypt(OXAModuleInfo* info_i, const OXAString& plain_i, OXAString& cipher_o);
// The current record's password: false when it does not open under the key
// (a damaged field, another installation's key); plain_o is then empty.
bool AuthDB_Decrypt(OXAModuleInfo* info_i, const OXAString& cipher_i, OXAString& plain_o);
// Whether the password equals the current record's stored one, letter case
// counting; the comparison takes the same time wherever they differ.
bool AuthDB_PasswordMatches(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& password_i);

// Makes the member whose Username holds exactly the name (bytes) the
// current record. A failed search answers its status.
OXAAPI_Status AuthDB_FindMember(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& username_i, bool& found_o);

// The protection modes (AuthenticateDBCheck.cpp).
OXAAPI_Status AuthDB_RunAuthenticate(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status AuthDB_RunAuthenticateIPOnly(OXAModuleInfo* info_i, bool ipOnly_i);

// The account modes (AuthenticateDBAccounts.cpp).
OXAAPI_Status AuthDB_RunAdd(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status AuthDB_RunDelete(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status AuthDB_RunQuery(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& output_io);
OXAAPI_Status AuthDB_RunChangePassword(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status AuthDB_RunSendPassword(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& output_io);

#endif
