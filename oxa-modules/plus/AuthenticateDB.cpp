// <oxaAuthenticateDB mode="...">: the member table, the password cipher and
// the mode dispatch.
//
//   authenticate        (default) the page's protection: AuthenticateDBCheck.cpp
//   authenticateIPOnly  the client address alone
//   addUser, deleteUser, queryUser, changePassword, sendPassword
//                       the account modes: AuthenticateDBAccounts.cpp
//   admin               the member administration: AuthenticateDBAdmin.cpp
#include "AuthenticateDB.h"

#include "AuthenticateDBAdmin.h"

#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"
#include "OXASHA1.h"

// Maps a tag call to one handler and gives the handlers their shared table, cipher and lookup
// helpers. The mode text becomes a Mode; the administration leaves first and opens its own table,
// while the other modes run on one table opened here and closed when the call returns. Lookup and
// password check share the table's current record: a find must have succeeded before a stored
// password is read or compared.
const char kAuthDBDatabaseName[] = "__OXADB__Authentication__";
// Not among kFields: the delete mode reads the found record's ID through it.
const char kAuthDBDatabaseFieldOXAID[] = "OXAIDFIELD";
const char kAuthDBDatabaseFieldUsername[] = "Username";
const char kAuthDBDatabaseFieldPassword[] = "Password";
const char kAuthDBDatabaseFieldEmailAddress[] = "Email Address";
const char kAuthDBDatabaseFieldGroups[] = "Groups";
// Dates are stored as day numbers, times as hour x 100 + minute: 1:30 PM is 13 x 100 + 30 = 1330.
// The addUser mode writes the tag's integers unconverted, 0 for an absent one.
const char kAuthDBDatabaseFieldStartDate[] = "Start Date";
const char kAuthDBDatabaseFieldEndDate[] = "End Date";
const char kAuthDBDatabaseFieldStartTime[] = "Start Time";
const char kAuthDBDatabaseFieldEndTime[] = "End Time";

// No published value: no installation ever stored members under one.
const OXAModuleKeyName kAuthDBKey = {"OXA_AUTHDB_KEY", nullptr};

namespace {

// The low 16 bits of a text field's number are its length: 0x0032 is 50, 0x005A is 90.
const OXAModuleField kFields[] = {
    {kAuthDBDatabaseFieldUsername, 0x06060032},     // indexed, unique text of 50
    {kAuthDBDatabaseFieldPassword, 0x0206005A},     // indexed text of 90
    {kAuthDBDatabaseFieldEmailAddress, 0x02060082}, // indexed text of 130
    {kAuthDBDatabaseFieldGroups, 0x020600FA},       // indexed text of 250
    {kAuthDBDatabaseFieldStartDate, 0x00020000},    // integers
    {kAuthDBDatabaseFieldEndDate, 0x00020000},
    {kAuthDBDatabaseFieldStartTime, 0x00020000},
    {kAuthDBDatabaseFieldEndTime, 0x00020000},
};
const OXAModuleTableLayout kLayout = {kFields, nullptr, true};

enum Mode {
    kAuthenticate,
    kAuthenticateIPOnly,
    kAdmin,
    kAddUser,
    kDeleteUser,
    kQueryUser,
    kChangePassword,
    kSendPassword,
    kUnknownMode,
};

// A new mode needs an enumerator, a row here, a case in ProcessAuthenticateDB and a mention in
// ReportInvalidMode's text.
const struct
{
    const char* name;
    Mode mode;
} kModes[] = {
    {"authenticate", kAuthenticate}, {"authenticateIPOnly", kAuthenticateIPOnly},
    {"admin", kAdmin},               {"addUser", kAddUser},
    {"deleteUser", kDeleteUser},     {"queryUser", kQueryUser},
    {"changePassword", kChangePassword}, {"sendPassword", kSendPassword},
};

// Scans the rows ignoring letter case, so "ADDUSER" gives kAddUser; text that equals no row gives
// kUnknownMode.
Mode FindMode(const OXAString& text_i)
{
    for (const auto& row : kModes)
        if (text_i.CompareTo(row.name, kOXAIgnoreCase) == kOXAEqual)
            return row.mode;
    return kUnknownMode;
}

OXAAPI_Status ReportInvalidMode(OXAModuleInfo* info_i, const OXAString& mode_i)
{
    OXAString message("The value &quot;");
    // The message is HTML, so the tag's own text is escaped before it joins it.
    message << OXAModuleSafeText(mode_i) << "&quot; is an invalid oxaAuthenticateDB mode value.";
    OXAGlueSetErrorInformation(
        info_i, message,
        "Please set the <b>mode</b> parameter equal to a valid mode value.  Valid modes include "
        "&quot;authenticate&quot;, &quot;authenticateIPOnly&quot;, &quot;admin&quot;, &quot;addUser&quot;, "
        "&quot;deleteUser&quot;, &quot;queryUser&quot;, &quot;changePassword&quot;,  and &quot;sendPassword&quot;.  "
        "The default mode is &quot;authenticate&quot;.");
    return kOXAStatusInvalidMode;
}

} // namespace

// A constructor returns nothing, so a failed opening shows only in Status(); check it before using
// ID().
AuthDBTable::AuthDBTable(OXAModuleInfo* info_i, OXAUInt32 useMode_i)
    : OXAModuleOpenedTable(info_i, kAuthDBDatabaseName, kLayout, useMode_i)
{
}

// Sealing the same text twice gives different results, so sealed passwords can't be searched or
// compared directly. The length limit is left to the callers.
bool AuthDB_Encrypt(OXAModuleInfo* info_i, const OXAString& plain_i, OXAString& cipher_o)
{
    if (OXAModuleSeal(info_i, kAuthDBKey, plain_i, cipher_o))
        return true;
    OXAGlueSetErrorInformation(info_i, "The member database's key is not usable, so no password can be stored.",
                               "Set OXA_AUTHDB_KEY to 1 to 16 printable ASCII characters, or leave it unset.");
    return false;
}

// Sets no error texts; a caller that reports the failure supplies its own.
bool AuthDB_Decrypt(OXAModuleInfo* info_i, const OXAString& cipher_i, OXAString& plain_o)
{
    return OXAModuleOpenStoredText(info_i, kAuthDBKey, cipher_i, plain_o) == kOXAModuleTextOpened;
}

bool AuthDB_PasswordMatches(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& password_i)
{
    OXAString stored;
    // Without this return, a field that does not open would leave stored empty, and an empty typed
    // password would match it.
    if (!AuthDB_Decrypt(info_i, OXAGlueDBGetTextFieldValue(info_i, id_i, kAuthDBDatabaseFieldPassword), stored))
        return false;
    // Digests of both compared byte for byte: the time tells nothing of
    // where, or whether, they differ.
    OXAUInt8 digest[kOXASHA1DigestSize];
    OXASHA1Compute(password_i.GetCStringAccess(), password_i.GetLength(), digest);
    return OXASHA1Verify(stored.GetCStringAccess(), stored.GetLength(), digest);
}

// Letter case counts here, unlike in the account modes' search: "anna" does not find "Anna".
OXAAPI_Status AuthDB_FindMember(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& username_i, bool& found_o)
{
    return OXAModuleFindExactly(info_i, id_i, kAuthDBDatabaseFieldUsername, username_i, kOXAModuleMatchBytes,
                                found_o);
}

OXAAPI_Status ProcessAuthenticateDB(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString modeText;
    OXAGlueGetTagParameter(info_i, OXAStringID("mode", kOXAIgnoreCase), 0, modeText, OXAString("authenticate"));
    const Mode mode = FindMode(modeText);
    // The administration checks its login before it opens anything.
    if (mode == kAdmin)
        return AuthDB_RunAdmin(info_i, output_io);

    // A failed opening ends even authenticateIPOnly, which is handed no table ID, and comes before
    // an invalid mode is reported.
    const AuthDBTable table(info_i);
    if (table.Status())
        return table.Status();
    switch (mode) {
    case kAuthenticate:
        return AuthDB_RunAuthenticate(info_i, table.ID());
    case kAuthenticateIPOnly:
        return AuthDB_RunAuthenticateIPOnly(info_i, true);
    case kAddUser:
        return AuthDB_RunAdd(info_i, table.ID());
    case kDeleteUser:
        return AuthDB_RunDelete(info_i, table.ID());
    case kQueryUser:
        return AuthDB_RunQuery(info_i, table.ID(), output_io);
    case kChangePassword:
        return AuthDB_RunChangePassword(info_i, table.ID());
    case kSendPassword:
        return AuthDB_RunSendPassword(info_i, table.ID(), output_io);
    // Already handled above; listed because the switch has no default, which lets a compiler warn
    // about an enumerator without a case.
    case kAdmin:
    case kUnknownMode:
        break;
    }
    return ReportInvalidMode(info_i, modeText);
}
