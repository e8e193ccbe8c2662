// <oxaCreditBank mode="...">: the credit bank's tag and its modes.
//
//   queryUser      username                          "Yes" / "No"
//   queryCredits   username                          the credits, "0" for none
//   increment      username amount                   "Yes" / "No" (any group)
//   decrement      group username amount             "Yes" / "No" / "Unknown Account"
//   decrementAndRedirect  group username amount allowedURL deniedURL
//                  unknownAccountURL                 302 to one of the three
//   addUser        group username [amount]           "Yes" / "No"
//   deleteUser     username                          "Yes" / "No"
//   admin          [displayLimit]                    the administration (CreditBankAdmin.cpp)
//
// The required parameters are all read, in that order, before anything
// else; an amount that is no number of credits answers "No" (the denied URL
// for decrementAndRedirect) and changes nothing.
#include "CommerceModule.h"
#include "CreditBank.h"

#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

#include <initializer_list>
#include <utility>

namespace {

// Serves one tag call by turning its mode text into a handler that works on the credit bank table.
// ProcessCreditBank finds the mode, reads that mode's parameters into a Request, opens the table
// and hands its ID to the matching Run function. A lookup makes one record current in the table,
// and the steps after it read, change or delete that record, so no other search may come between.
// Handlers that write take the lock before their lookup; the two queries take none.
const char kYes[] = "Yes";
const char kNo[] = "No";
const char kUnknownAccount[] = "Unknown Account";

enum Mode {
    kQueryUser,
    kQueryCredits,
    kIncrement,
    kDecrement,
    kDecrementAndRedirect,
    kAddUser,
    kDeleteUser,
    kAdmin,
    kUnknownMode,
};

const struct
{
    const char* name;
    Mode mode;
} kModes[] = {
    {"admin", kAdmin},
    {"increment", kIncrement},
    {"decrement", kDecrement},
    {"decrementAndRedirect", kDecrementAndRedirect},
    {"queryCredits", kQueryCredits},
    {"queryUser", kQueryUser},
    {"addUser", kAddUser},
    {"deleteUser", kDeleteUser},
};

// Compares the whole text without regard to case, so "QUERYUSER" finds kQueryUser, while "
// queryUser" with a blank in front ends as kUnknownMode.
Mode FindMode(const OXAString& text_i)
{
    for (const auto& row : kModes)
        if (text_i.CompareTo(row.name, kOXAIgnoreCase) == kOXAEqual)
            return row.mode;
    return kUnknownMode;
}

// What the tag gives a mode.
struct Request
{
    OXAString group, username, amountText, allowedURL, deniedURL, unknownAccountURL;
    // These defaults stand for modes that take no amount: ReadParameters leaves them untouched
    // there, so amountIsValid is false only after an amount was read and refused.
    OXASInt32 amount = 0;
    bool amountIsValid = true;
};

// Reads the parameters in order; false at the first missing one (its error
// texts set).
bool ReadRequired(OXAModuleInfo* info_i, std::initializer_list<std::pair<const char*, OXAString*>> parameters_i)
{
    // Each text goes straight into the Request field its pair points to. The loop stops at the
    // first failure, so the error texts name that parameter and the later ones stay empty.
    for (const auto& parameter : parameters_i)
        if (!OXAGlueGetRequiredTagParameter(info_i, OXAStringID(parameter.first, kOXAIgnoreCase), 0,
                                            *parameter.second))
            return false;
    return true;
}

// Picks the parameters by mode and returns whether the required ones were there. A bad amount does
// not make it false; that is noted in amountIsValid for the handler to answer in its own way.
bool ReadParameters(OXAModuleInfo* info_i, Mode mode_i, Request& request_o)
{
    bool read = false;
    switch (mode_i) {
    case kQueryUser:
    case kQueryCredits:
    case kDeleteUser:
        return ReadRequired(info_i, {{"username", &request_o.username}});
    case kIncrement:
        read = ReadRequired(info_i, {{"username", &request_o.username}, {"amount", &request_o.amountText}});
        break;
    case kDecrement:
        read = ReadRequired(info_i, {{"group", &request_o.group},
                                     {"username", &request_o.username},
                                     {"amount", &request_o.amountText}});
        break;
    case kDecrementAndRedirect:
        read = ReadRequired(info_i, {{"group", &request_o.group},
                                     {"username", &request_o.username},
                                     {"amount", &request_o.amountText},
                                     {"allowedURL", &request_o.allowedURL},
                                     {"deniedURL", &request_o.deniedURL},
                                     {"unknownAccountURL", &request_o.unknownAccountURL}});
        break;
    case kAddUser:
        read = ReadRequired(info_i, {{"group", &request_o.group}, {"username", &request_o.username}});
        // The amount is optional here, so its result is not checked; the default "0" passes the
        // number check and opens the account with no credits.
        OXAGlueGetTagParameter(info_i, OXAStringID("amount", kOXAIgnoreCase), 0, request_o.amountText,
                               OXAString("0"));
        break;
    default:
        return true;
    }
    // " 25 " gives 25, while "-5", "1.5" and "2147483648" make amountIsValid false. When a
    // required parameter is missing, the false in read decides and the amount is not looked at
    // again.
    request_o.amountIsValid = CreditBank_ReadCredits(request_o.amountText, request_o.amount);
    return read;
}

// A name that belongs to a group record answers "No" too, because CreditBank_FindAccount does not
// count such records as accounts.
OXAAPI_Status RunQueryUser(OXAModuleInfo* info_i, OXAUInt32 id_i, const Request& request_i, OXAString& output_io)
{
    bool found = false;
    CreditBank_FindAccount(info_i, id_i, request_i.username, found);
    output_io = found ? kYes : kNo;
    return kOXAStatusSuccess;
}

OXAAPI_Status RunQueryCredits(OXAModuleInfo* info_i, OXAUInt32 id_i, const Request& request_i, OXAString& output_io)
{
    bool found = false;
    CreditBank_FindAccount(info_i, id_i, request_i.username, found);
    // The credits come from the record the lookup made current, so the field is read only after a
    // hit. An unknown user and an account with 0 credits both answer "0"; queryUser tells them
    // apart.
    const OXASInt32 credits =
        found ? OXAGlueDBGetIntegerFieldValue(info_i, id_i, kCreditBankDatabaseField_Credits) : 0;
    output_io = OXAStringUtility::GetStringRepresentation(credits);
    return kOXAStatusSuccess;
}

// Starts from "No" and changes it only once the new credits are written. An account at 2147483600
// raised by 100 would pass the upper bound, so it is refused and keeps its credits.
OXAAPI_Status RunIncrement(OXAModuleInfo* info_i, OXAUInt32 id_i, const Request& request_i, OXAString& output_io)
{
    output_io = kNo;
    if (!request_i.amountIsValid)
        return kOXAStatusSuccess;
    // Taken before the lookup and held until the function returns, so another process of this
    // server cannot change the credits between the read and the write.
    const CreditBankLock lock(info_i);
    if (!lock.IsHeld())
        return CreditBankLock::ReportFailure(info_i);
    bool found = false;
    CreditBank_FindAccount(info_i, id_i, request_i.username, found);
    if (!found)
        return kOXAStatusSuccess;
    OXAAPI_Status status = kOXAStatusSuccess;
    if (CreditBank_ChangeCredits(info_i, id_i, kCreditBankRaise, request_i.amount, status) == kCreditBankChanged)
        output_io = kYes;
    return status;
}

// Keeps apart the outcomes that decrementAndRedirect must answer differently; kDeductionFailed
// means an error status rather than an answer about the account.
enum Deduction { kDeducted, kDenied, kNoSuchAccount, kDeductionFailed };

// The deduction of decrement and decrementAndRedirect: the user's account
// in the named group.
Deduction Deduct(OXAModuleInfo* info_i, OXAUInt32 id_i, const Request& request_i, OXAAPI_Status& status_o)
{
    // The amount is checked ahead of the lock and the lookup, so a bad amount is denied even when
    // the account does not exist.
    status_o = kOXAStatusSuccess;
    if (!request_i.amountIsValid)
        return kDenied;
    const CreditBankLock lock(info_i);
    if (!lock.IsHeld()) {
        status_o = CreditBankLock::ReportFailure(info_i);
        return kDeductionFailed;
    }
    bool found = false;
    CreditBank_FindAccount(info_i, id_i, request_i.username, found);
    // User names are unique over the groups, so the lookup goes by name and the group is compared
    // afterwards. With "ann" in group "A", a request for group "B" gets the same answer as an
    // unknown name.
    if (!found || OXAGlueDBGetTextFieldValue(info_i, id_i, kCreditBankDatabaseField_Group) != request_i.group)
        return kNoSuchAccount;
    // An account with 30 credits asked for 50 would fall to -20: the change is refused, the 30
    // stay and the result is kDenied. With 50 or more it is lowered and the result is kDeducted.
    switch (CreditBank_ChangeCredits(info_i, id_i, kCreditBankLower, request_i.amount, status_o)) {
    case kCreditBankChanged:
        return kDeducted;
    case kCreditBankRefused:
        return kDenied;
    default:
        return kDeductionFailed;
    }
}

OXAAPI_Status RunDecrement(OXAModuleInfo* info_i, OXAUInt32 id_i, const Request& request_i, OXAString& output_io)
{
    OXAAPI_Status status = kOXAStatusSuccess;
    switch (Deduct(info_i, id_i, request_i, status)) {
    case kDeducted:
        output_io = kYes;
        break;
    case kNoSuchAccount:
        output_io = kUnknownAccount;
        break;
    // A denial and a failed deduction both write "No"; the status returned below is what carries a
    // lock or write failure to the host.
    default:
        output_io = kNo;
        break;
    }
    return status;
}

OXAAPI_Status RunDecrementAndRedirect(OXAModuleInfo* info_i, OXAUInt32 id_i, const Request& request_i)
{
    OXAAPI_Status status = kOXAStatusSuccess;
    const Deduction deduction = Deduct(info_i, id_i, request_i, status);
    // A failure sends the visitor to none of the three addresses; the status goes back so that the
    // error is reported instead of passing for a denial.
    if (deduction == kDeductionFailed)
        return status;
    OXAGlueSetHTTPResponseURI(info_i, deduction == kDeducted        ? request_i.allowedURL
                                      : deduction == kNoSuchAccount ? request_i.unknownAccountURL
                                                                    : request_i.deniedURL);
    OXAGlueSetHTTPResponseStatus(info_i, 302, OXAString());
    return kOXAStatusSuccess;
}

// Shared by the check before the insertion and by the insertion's own refusal, so both give the
// same texts and status.
OXAAPI_Status ReportUsernameInUse(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The given username is already in use.",
                               "Please specify a unique username for this record.");
    return kOXAStatusValueNotUnique;
}

OXAAPI_Status RunAddUser(OXAModuleInfo* info_i, OXAUInt32 id_i, const Request& request_i, OXAString& output_io)
{
    output_io = kNo;
    if (!request_i.amountIsValid)
        return kOXAStatusSuccess;
    const CreditBankLock lock(info_i);
    if (!lock.IsHeld())
        return CreditBankLock::ReportFailure(info_i);
    // A taken name adds no group record either.
    bool taken = false;
    // Looks at group records as well as accounts, since both fill the unique user name column. It
    // has to come before CreditBank_AddGroupRecord, or a refused user could leave a new, empty
    // group behind.
    if (const OXAAPI_Status status = CreditBank_IsUsernameTaken(info_i, id_i, request_i.username, taken))
        return status;
    if (taken)
        return ReportUsernameInUse(info_i);
    OXAAPI_Status status = CreditBank_AddGroupRecord(info_i, id_i, request_i.group);
    if (!status)
        status = CreditBank_AddAccount(info_i, id_i, request_i.group, request_i.username, request_i.amount);
    // The lock does not reach other servers on the same data source, so the name can still be
    // taken after the check; the insertion then reports it with this status.
    if (status == kOXAStatusValueNotUnique)
        return ReportUsernameInUse(info_i);
    if (!status)
        output_io = kYes;
    return status;
}

OXAAPI_Status RunDeleteUser(OXAModuleInfo* info_i, OXAUInt32 id_i, const Request& request_i, OXAString& output_io)
{
    output_io = kNo;
    const CreditBankLock lock(info_i);
    if (!lock.IsHeld())
        return CreditBankLock::ReportFailure(info_i);
    bool found = false;
    CreditBank_FindAccount(info_i, id_i, request_i.username, found);
    if (!found)
        return kOXAStatusSuccess;
    // Deletes by the record ID of the account just found. The group's own record stays, so a group
    // that loses its last user still exists.
    const OXAAPI_Status status = OXAGlueDBDeleteRecord(
        info_i, id_i, OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kCreditBankDatabaseField_OXAID));
    if (!status)
        output_io = kYes;
    return status;
}

} // namespace

OXAAPI_Status ProcessCreditBank(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString modeText;
    if (!OXAGlueGetRequiredTagParameter(info_i, OXAStringID("mode", kOXAIgnoreCase), 0, modeText))
        return kOXAStatusMissingRequiredParameter;
    const Mode mode = FindMode(modeText);
    if (mode == kUnknownMode) {
        OXAGlueSetErrorInformation(info_i, "The given mode is invalid.", "Please specify a valid mode for the tag.");
        return kOXAStatusInvalidMode;
    }
    // The administration leaves here because it reads posted fields instead of tag parameters and
    // opens the table itself, after its own access check.
    if (mode == kAdmin)
        return CreditBank_RunAdmin(info_i, output_io);

    Request request;
    if (!ReadParameters(info_i, mode, request))
        return kOXAStatusMissingRequiredParameter;
    // Opened only once the parameters are complete, so a faulty tag does not touch the database.
    // The object must outlive the handler below, since its end closes the table that the ID refers
    // to.
    const CreditBankTable table(info_i);
    if (table.Status())
        return table.Status();
    switch (mode) {
    case kQueryUser:
        return RunQueryUser(info_i, table.ID(), request, output_io);
    case kQueryCredits:
        return RunQueryCredits(info_i, table.ID(), request, output_io);
    case kIncrement:
        return RunIncrement(info_i, table.ID(), request, output_io);
    case kDecrement:
        return RunDecrement(info_i, table.ID(), request, output_io);
    case kDecrementAndRedirect:
        return RunDecrementAndRedirect(info_i, table.ID(), request);
    case kAddUser:
        return RunAddUser(info_i, table.ID(), request, output_io);
    // Only kDeleteUser is left at this point. A mode added to the enum needs its own case here, or
    // it would run the deletion, and one in ReadParameters, or its parameters would not be read.
    default:
        return RunDeleteUser(info_i, table.ID(), request, output_io);
    }
}
