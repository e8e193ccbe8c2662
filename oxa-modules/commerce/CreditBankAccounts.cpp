// The credit bank's table and what every mode and the administration do to
// its records: finding them by exact name, adding group and account
// records, changing credits within their bounds, and the lock around it.
#include "CreditBank.h"

#include "OXAJulianDay.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"

const char kCreditBankDatabase_Name[] = "__OXADB__Credit_Bank__";
const char kCreditBankDatabaseField_OXAID[] = "OXAIDFIELD";
const char kCreditBankDatabaseField_Group[] = "Group";
const char kCreditBankDatabaseField_Username[] = "Username";
const char kCreditBankDatabaseField_Credits[] = "Credits";
const char kCreditBankDatabaseField_GroupIdentifier[] = "Group Identifier";

namespace {

const char kWebmasterAdvice[] = "Please contact the webmaster to report this problem.";
constexpr OXAUInt32 kMostCreditDigits = 10;
// Groups made in one second get stamps "S", "S-2", "S-3" ...; a stamp is
// taken only by a group made at that moment (or an account so named).
constexpr OXAUInt32 kMostStampTries = 100;
// Writes refused because another server changed the account first.
constexpr OXAUInt32 kMostWriteTries = 200;

const OXAModuleField kFields[] = {
    {kCreditBankDatabaseField_Group, 0x02060019},           // indexed text of 25
    {kCreditBankDatabaseField_Username, 0x06060019},        // indexed, unique text of 25
    {kCreditBankDatabaseField_Credits, 0x00020000},         // integer
    {kCreditBankDatabaseField_GroupIdentifier, 0x02010000}, // indexed boolean
};
const OXAModuleTableLayout kLayout = {kFields, nullptr, true};

OXAAPI_Status AddRecord(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& group_i,
                        const OXAString& username_i, OXASInt32 credits_i, bool isGroup_i)
{
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kCreditBankDatabaseField_Group, group_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kCreditBankDatabaseField_Username, username_i);
    if (!status && !isGroup_i)
        status = OXAGlueDBSetIntegerFieldValue(info_i, id_i, kCreditBankDatabaseField_Credits,
                                               static_cast<int>(credits_i));
    if (!status)
        status = OXAGlueDBSetBooleanFieldValue(info_i, id_i, kCreditBankDatabaseField_GroupIdentifier, isGroup_i);
    // A user name another server took meanwhile answers 'MUnq', as a taken one.
    if (!status)
        status = OXAGlueDBAddRecord(info_i, id_i, kOXADBAddMayLoseOnUnique);
    return status;
}

// Whether the group has its group record.
OXAAPI_Status FindGroupRecord(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& group_i, bool& found_o)
{
    found_o = false;
    OXAGlueDBClearSearchResults(info_i, id_i);
    OXAString search = OXAModuleSearchCondition(kCreditBankDatabaseField_Group, group_i);
    search << " AND " << kCreditBankDatabaseField_GroupIdentifier << "='1'";
    if (const OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, id_i, search))
        return status;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess && !found_o;
         moved = OXAGlueDBMoveNextRecord(info_i, id_i))
        found_o = OXAGlueDBGetTextFieldValue(info_i, id_i, kCreditBankDatabaseField_Group) == group_i;
    return kOXAStatusSuccess;
}

} // namespace

CreditBankTable::CreditBankTable(OXAModuleInfo* info_i)
    : OXAModuleOpenedTable(info_i, kCreditBankDatabase_Name, kLayout)
{
    // Credits are written only while they still hold what was read.
    if (Status() == kOXAStatusSuccess)
        OXAGlueDBSetLocking(info_i, ID(), kOXADBLockingValues);
}

CreditBankLock::CreditBankLock(OXAModuleInfo* info_i)
    : OXAModuleRegionLock(info_i, "DB", OXAString(kCreditBankDatabase_Name) + ".lock")
{
}

OXAAPI_Status CreditBankLock::ReportFailure(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The credit bank could not be locked for the change.", kWebmasterAdvice);
    return kOXAStatusGeneralError;
}

bool CreditBank_ReadCredits(const OXAString& text_i, OXASInt32& credits_o)
{
    OXAString text(text_i);
    text.Trim(' ', kOXAToEnd);
    const OXAUInt32 length = text.GetLength();
    if (length == 0 || length > kMostCreditDigits)
        return false;
    OXASInt64 value = 0;
    for (OXAUInt32 i = 0; i < length; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > kCreditBankMostCredits)
        return false;
    credits_o = static_cast<OXASInt32>(value);
    return true;
}

OXAAPI_Status CreditBank_FindAccount(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& username_i,
                                     bool& found_o)
{
    bool held = false;
    const OXAAPI_Status status = OXAModuleFindExactly(info_i, id_i, kCreditBankDatabaseField_Username, username_i,
                                                      kOXAModuleMatchBytes, held);
    found_o = !status && held &&
              !OXAGlueDBGetBooleanFieldValue(info_i, id_i, kCreditBankDatabaseField_GroupIdentifier);
    return status;
}

OXAAPI_Status CreditBank_IsUsernameTaken(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& username_i,
                                         bool& taken_o)
{
    return OXAModuleFindExactly(info_i, id_i, kCreditBankDatabaseField_Username, username_i, kOXAModuleMatchBytes,
                                taken_o);
}

OXAAPI_Status CreditBank_AddGroupRecord(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& group_i)
{
    bool found = false;
    if (const OXAAPI_Status status = FindGroupRecord(info_i, id_i, group_i, found))
        return status;
    if (found)
        return kOXAStatusSuccess;
    // A stamp another record holds is passed over before the insertion, and
    // one taken meanwhile after it.
    const OXAString stamp = OXAJulianDay().GetRealValue().GetStringRepresentation();
    OXAAPI_Status status = kOXAStatusValueNotUnique;
    for (OXAUInt32 attempt = 1; attempt <= kMostStampTries && status == kOXAStatusValueNotUnique; ++attempt) {
        const OXAString username =
            attempt == 1 ? stamp : stamp + "-" + OXAStringUtility::GetStringRepresentation(attempt);
        bool taken = false;
        if (const OXAAPI_Status searched = CreditBank_IsUsernameTaken(info_i, id_i, username, taken))
            return searched;
        if (!taken)
            status = AddRecord(info_i, id_i, group_i, username, 0, true);
    }
    return status;
}

OXAAPI_Status CreditBank_AddAccount(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& group_i,
                                    const OXAString& username_i, OXASInt32 credits_i)
{
    return AddRecord(info_i, id_i, group_i, username_i, credits_i, false);
}

CreditBankChangeResult CreditBank_ChangeCredits(OXAModuleInfo* info_i, OXAUInt32 id_i, CreditBankChange change_i,
                                                OXASInt32 amount_i, OXAAPI_Status& status_o)
{
    status_o = kOXAStatusSuccess;
    const OXAString username = OXAGlueDBGetTextFieldValue(info_i, id_i, kCreditBankDatabaseField_Username);
    // Another server on the database may change the account between the
    // read and the write: the write is then refused, and the account read
    // again and changed from what it now holds.
    for (OXAUInt32 attempt = 0; attempt < kMostWriteTries; ++attempt) {
        const OXASInt64 credits = OXAGlueDBGetIntegerFieldValue(info_i, id_i, kCreditBankDatabaseField_Credits);
        const OXASInt64 changed = change_i == kCreditBankSet     ? amount_i
                                  : change_i == kCreditBankRaise ? credits + amount_i
                                                                 : credits - amount_i;
        if (changed < 0 || changed > kCreditBankMostCredits)
            return kCreditBankRefused;
        status_o = OXAGlueDBSetIntegerFieldValue(info_i, id_i, kCreditBankDatabaseField_Credits,
                                                 static_cast<int>(changed));
        if (!status_o)
            status_o = OXAGlueDBUpdateRecord(info_i, id_i);
        if (!status_o)
            return kCreditBankChanged;
        bool found = false;
        if (status_o != kOXAStatusNotFound || CreditBank_FindAccount(info_i, id_i, username, found) || !found)
            break;
    }
    OXAGlueSetErrorInformation(info_i, "The credits could not be changed.", kWebmasterAdvice);
    return kCreditBankWriteFailed;
}
