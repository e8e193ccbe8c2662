// <oxaCreditBank mode="admin">: the credit bank's administration. A list of
// groups (add, open, delete) and per group a paged list of accounts (add,
// delete, set, raise and lower credits); every page one or more forms that
// post back to the page, the pressed button's name carrying the next action
// ("1oxaCreditBankAction=" and a code in base 36).
//
// Only the domain's or the server's administrator gets in (401 otherwise,
// nothing read); a change posted from another site is refused; names are
// written made safe. A typed number of credits must be a whole number from 0
// to 2147483647, or nothing changes and the page says so.
#include "CreditBank.h"

#include "OXAModuleAPIGlue.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"


namespace {

// Runs the administration as a cycle of posted forms: a button's name brings an action code,
// hidden fields bring the group, user and page it applies to, and the answer is the next page of
// forms. CreditBank_RunAdmin checks access, reads these values, carries out a change if the code
// is one, and then draws a list or a question from the table as it now stands. Nothing is
// remembered between requests, so each form must carry what the next step needs. Changes run under
// the credit bank's lock, which is released before the page is built.
const char kActionPrefix[] = "1oxaCreditBankAction=";
// These names are written into the forms and read back through Posted, so both sides must use the
// same constants.
const char kGroupField[] = "oxaCreditBank2_Group";
const char kUsernameField[] = "oxaCreditBank2_Username";
const char kCreditsField[] = "oxaCreditBank2_Credits";
const char kListNumberField[] = "oxaCreditBank2_ListNumber";

// A code chooses both the work to do and the page that follows. A new one that changes data must
// be added to IsChange, RunChange and the page switch in CreditBank_RunAdmin.
constexpr OXAUInt32 kListGroups = OXA_FCC("LstG");
constexpr OXAUInt32 kAddGroup = OXA_FCC("AddG");
constexpr OXAUInt32 kListUsernames = OXA_FCC("LUsr");
constexpr OXAUInt32 kConfirmGroupDeletion = OXA_FCC("CoGD");
constexpr OXAUInt32 kDeleteGroup = OXA_FCC("DelG");
constexpr OXAUInt32 kAddUsername = OXA_FCC("AddU");
constexpr OXAUInt32 kConfirmUsernameDeletion = OXA_FCC("CoUD");
constexpr OXAUInt32 kDeleteUsername = OXA_FCC("DelU");
constexpr OXAUInt32 kSetCredits = OXA_FCC("SetC");
constexpr OXAUInt32 kIncrementCredits = OXA_FCC("Incr");
constexpr OXAUInt32 kDecrementCredits = OXA_FCC("Decr");

constexpr int kDefaultPageSize = 10;
constexpr int kLargestPageSize = 25;
// Far beyond any number of accounts; keeps the rows to skip in range.
constexpr long long kLastPage = 100000000;

const char kTable[] = "\r\n<table width=\"528\" border=\"0\" cellspacing=\"0\" cellpadding=\"4\" align=\"center\">";
const char kFormStart[] = "<form method=\"post\">";
const char kHeaderCell[] = "<td bgcolor=\"#999999\">";
const char kBadNumber[] = "The number of credits must be a whole number from 0 to 2147483647.";

// Hands default_i to the host as the value for a field the form did not send, so callers get a
// usable text without a check of their own.
OXAString Posted(OXAModuleInfo* info_i, const char* name_i, const char* default_i = "")
{
    OXAString value;
    OXAGlueGetPostArgument(info_i, name_i, 0, value, OXAString(default_i));
    return value;
}

OXAString Button(OXAUInt32 code_i, const char* label_i)
{
    return OXAModuleSubmitButton(kActionPrefix, code_i, label_i);
}

// The value goes into the markup as it stands, so the callers pass fixed texts ("" or "0"). Stored
// names are written through OXAModuleSafeText or OXAModuleHiddenField instead.
OXAString TextInput(const char* name_i, const char* value_i, int size_i)
{
    OXAString field("<input type=\"text\" name=\"");
    field << name_i << "\" value=\"" << value_i << "\" size=\""
          << OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(size_i)) << "\">";
    return field;
}

const char* RowColour(OXAUInt32 row_i)
{
    return row_i % 2 == 0 ? "#cccccc" : "#aaaaaa";
}

OXAString Decimal(long long value_i)
{
    // Narrows to 32 bits, which is enough for page numbers: the next page after 100000000 is
    // 100000001.
    return OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(value_i));
}

// Decides whether a request must pass the check for other sites and go through RunChange under the
// lock. A changing code left out here would do nothing but draw a page.
bool IsChange(OXAUInt32 action_i)
{
    return action_i == kAddGroup || action_i == kDeleteGroup || action_i == kAddUsername ||
           action_i == kDeleteUsername || action_i == kSetCredits || action_i == kIncrementCredits ||
           action_i == kDecrementCredits;
}

// What an operation tells the page above its list.
struct Outcome
{
    // The status goes back to the host as the tag's result. The message is for input the
    // administrator can correct, and goes with a successful status; it points to a constant text,
    // so nothing has to free it.
    OXAAPI_Status status = kOXAStatusSuccess;
    const char* message = nullptr;
};

// An empty name is passed over as a success. A group that already has its record is left as it is,
// so adding it twice gives one entry in the list.
OXAAPI_Status AddGroup(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& group_i)
{
    if (group_i.IsEmpty())
        return kOXAStatusSuccess;
    return CreditBank_AddGroupRecord(info_i, id_i, group_i);
}

OXAAPI_Status DeleteGroup(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& group_i)
{
    if (group_i.IsEmpty())
        return kOXAStatusSuccess;
    // The group's record and its accounts hold the name in the same field, so one search finds
    // them together. The IDs are gathered before the first deletion, so the deletions do not
    // depend on the search's current record.
    std::vector<OXAUInt32> records;
    OXAAPI_Status status = OXAModuleFindAllExactly(info_i, id_i, kCreditBankDatabaseField_Group, group_i,
                                                   kOXAModuleMatchBytes, records);
    for (const OXAUInt32 record : records)
        status = OXAGlueDBDeleteRecord(info_i, id_i, record);
    return status;
}

// Checks the input first, then the name, and only then inserts. An empty group or user name ends
// quietly with nothing added.
Outcome AddUsername(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& group_i)
{
    Outcome outcome;
    const OXAString username = Posted(info_i, kUsernameField);
    if (group_i.IsEmpty() || username.IsEmpty())
        return outcome;
    OXASInt32 credits = 0;
    if (!CreditBank_ReadCredits(Posted(info_i, kCreditsField, "0"), credits)) {
        outcome.message = kBadNumber;
        return outcome;
    }
    bool taken = false;
    // Asked before the group record is made, so that a taken name does not bring back a group
    // deleted in the meantime.
    outcome.status = CreditBank_IsUsernameTaken(info_i, id_i, username, taken);
    if (!outcome.status && taken)
        outcome.status = kOXAStatusValueNotUnique;
    // The group keeps its record, also when it was deleted meanwhile.
    if (!outcome.status)
        outcome.status = CreditBank_AddGroupRecord(info_i, id_i, group_i);
    if (!outcome.status)
        outcome.status = CreditBank_AddAccount(info_i, id_i, group_i, username, credits);
    // Reached by the check above and also when the insertion itself finds the name taken, as
    // another server on the same data source can cause.
    if (outcome.status == kOXAStatusValueNotUnique)
        OXAGlueSetErrorInformation(info_i, "The given username is already in use.",
                                   "Please specify a unique username for this record.");
    return outcome;
}

// Needs no group, since a user name occurs once over all groups. An account that is already gone
// counts as success, and the list drawn next simply lacks it.
OXAAPI_Status DeleteUsername(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const OXAString username = Posted(info_i, kUsernameField);
    if (username.IsEmpty())
        return kOXAStatusSuccess;
    bool found = false;
    CreditBank_FindAccount(info_i, id_i, username, found);
    if (!found)
        return kOXAStatusSuccess;
    return OXAGlueDBDeleteRecord(info_i, id_i,
                                 OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kCreditBankDatabaseField_OXAID));
}

// Set, raise or lower the posted account's credits by the typed number; a
// change below 0 or past the most is refused without a word.
Outcome ChangeCredits(OXAModuleInfo* info_i, OXAUInt32 id_i, CreditBankChange change_i)
{
    Outcome outcome;
    const OXAString username = Posted(info_i, kUsernameField);
    if (username.IsEmpty())
        return outcome;
    OXASInt32 amount = 0;
    // The number is checked before the lookup, so a bad entry brings up the message even when the
    // account no longer exists.
    if (!CreditBank_ReadCredits(Posted(info_i, kCreditsField, "0"), amount)) {
        outcome.message = kBadNumber;
        return outcome;
    }
    bool found = false;
    CreditBank_FindAccount(info_i, id_i, username, found);
    // The result is not looked at: lowering 5 credits by 8 would give -3, so it is refused and the
    // list shows 5 again. A failed write shows in outcome.status.
    if (found)
        CreditBank_ChangeCredits(info_i, id_i, change_i, amount, outcome.status);
    return outcome;
}

Outcome RunChange(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAUInt32 action_i, const OXAString& group_i)
{
    // Covers the lookup and the write of a change together. It ends with this function, so other
    // processes do not wait while the page is drawn.
    const CreditBankLock lock(info_i);
    if (!lock.IsHeld())
        return {CreditBankLock::ReportFailure(info_i), nullptr};
    switch (action_i) {
    case kAddGroup:
        return {AddGroup(info_i, id_i, group_i), nullptr};
    case kDeleteGroup:
        return {DeleteGroup(info_i, id_i, group_i), nullptr};
    case kAddUsername:
        return AddUsername(info_i, id_i, group_i);
    case kDeleteUsername:
        return {DeleteUsername(info_i, id_i), nullptr};
    case kSetCredits:
        return ChangeCredits(info_i, id_i, kCreditBankSet);
    case kIncrementCredits:
        return ChangeCredits(info_i, id_i, kCreditBankRaise);
    // Stands for kDecrementCredits, the one code of IsChange without a case above. A new changing
    // code without its own case would lower credits.
    default:
        return ChangeCredits(info_i, id_i, kCreditBankLower);
    }
}

// Builds one form for adding a group and one form per group. Each row's form holds its group in a
// hidden field, so Edit and Delete need to carry only their action code.
OXAString ListGroups(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString html(kTable);
    html << "\r\n<tr>" << kHeaderCell << "<b>Group Name</b></td>" << kHeaderCell << "<b>Operation</b></td></tr>"
         << "\r\n<tr>" << kFormStart << "<td>" << TextInput(kGroupField, "", 30) << "</td><td>"
         << Button(kAddGroup, "Add") << "</td></form></tr>";
    OXAGlueDBClearSearchResults(info_i, id_i);
    OXAString search(kCreditBankDatabaseField_GroupIdentifier);
    search << "='1' ORDER BY " << kCreditBankDatabaseField_Group;
    // If the search fails the rows are left out, but the form for adding a group and the end of
    // the table are still written.
    if (OXAGlueDBExecuteSearch(info_i, id_i, search) == kOXAStatusSuccess) {
        OXAUInt32 row = 0;
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess;
             moved = OXAGlueDBMoveNextRecord(info_i, id_i), ++row) {
            const OXAString group = OXAGlueDBGetTextFieldValue(info_i, id_i, kCreditBankDatabaseField_Group);
            const char* colour = RowColour(row);
            html << "\r\n<tr>" << kFormStart << "<td bgcolor=\"" << colour << "\">" << OXAModuleSafeText(group)
                 << OXAModuleHiddenField(kGroupField, group) << "</td><td bgcolor=\"" << colour << "\">"
                 << Button(kListUsernames, "Edit") << " " << Button(kConfirmGroupDeletion, "Delete")
                 << "</td></form></tr>";
        }
    }
    html << "\r\n</table>";
    return html;
}

// Turning a page is the same action as opening a group, with another list number posted along with
// it.
OXAString NavigationForm(const OXAString& group_i, long long page_i, const char* label_i)
{
    OXAString form(kFormStart);
    form << OXAModuleHiddenField(kListNumberField, Decimal(page_i)) << OXAModuleHiddenField(kGroupField, group_i)
         << Button(kListUsernames, label_i) << "</form>";
    return form;
}

// Shows one page of a group's accounts, counted from page 0, by walking the sorted search from its
// start and passing over the rows of earlier pages. The walk therefore grows longer with the page
// number.
OXAString ListUsernames(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& group_i, long long page_i)
{
    const int size = OXAModuleAdministrationPageSize(info_i, kDefaultPageSize, kLargestPageSize);
    // The product is formed in 64 bits because page_i is a long long: 25 rows times page 100000000
    // is 2500000000, more than a 32-bit integer holds.
    const long long skip = size * page_i;
    const OXAString page = Decimal(page_i);
    OXAString html(kTable);
    // The first row adds a user. It posts the group and the list number too, so the same page of
    // the list comes back after the addition.
    html << "\r\n<tr>" << kHeaderCell << "<b>&quot;" << OXAModuleSafeText(group_i) << "&quot; Users</b></td>"
         << kHeaderCell << "<b>Credits</b></td>" << kHeaderCell << "<b>Operation</b></td></tr>"
         << "\r\n<tr>" << kFormStart << "<td>" << TextInput(kUsernameField, "", 30) << "</td><td>"
         << TextInput(kCreditsField, "0", 5) << "</td><td>" << Button(kAddUsername, "Add") << " "
         << Button(kListGroups, "Exit") << OXAModuleHiddenField(kGroupField, group_i)
         << OXAModuleHiddenField(kListNumberField, page) << "</td></form></tr>";

    // The engine's equality is looser than the group's name: rows of other
    // groups are passed over, and only the group's own rows are counted.
    bool hasNext = false;
    OXAGlueDBClearSearchResults(info_i, id_i);
    OXAString search = OXAModuleSearchCondition(kCreditBankDatabaseField_Group, group_i);
    search << " AND " << kCreditBankDatabaseField_GroupIdentifier << "='0' ORDER BY "
           << kCreditBankDatabaseField_Username;
    if (OXAGlueDBExecuteSearch(info_i, id_i, search) == kOXAStatusSuccess) {
        long long seen = 0;
        OXAUInt32 shown = 0;
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess;
             moved = OXAGlueDBMoveNextRecord(info_i, id_i)) {
            // Must come before the counting below; a foreign row counted in seen would shift the
            // pages, and accounts would be missed or shown twice.
            if (OXAGlueDBGetTextFieldValue(info_i, id_i, kCreditBankDatabaseField_Group) != group_i)
                continue;
            // With 10 rows a page, page 2 skips 20: seen is 0 to 19 for the rows passed over, and
            // the 21st account is the first one shown.
            if (seen++ < skip)
                continue;
            // One more account of the group after a full page proves that there is a next page. It
            // is not shown here, and the walk can stop. With exactly 10 accounts and 10 rows, the
            // search ends first and hasNext stays false.
            if (shown == static_cast<OXAUInt32>(size)) {
                hasNext = true;
                break;
            }
            const OXAString username = OXAGlueDBGetTextFieldValue(info_i, id_i, kCreditBankDatabaseField_Username);
            const OXASInt32 credits = OXAGlueDBGetIntegerFieldValue(info_i, id_i, kCreditBankDatabaseField_Credits);
            const char* colour = RowColour(shown++);
            // The row is a form of its own, so the typed number and the pressed button apply to
            // this user alone. The hidden list number brings the administrator back to the same
            // page.
            html << "\r\n<tr>" << kFormStart << "<td bgcolor=\"" << colour << "\">"
                 << OXAModuleHiddenField(kListNumberField, page) << OXAModuleHiddenField(kGroupField, group_i)
                 << OXAModuleHiddenField(kUsernameField, username) << OXAModuleSafeText(username)
                 << "</td><td bgcolor=\"" << colour << "\" align=\"right\">"
                 << OXAStringUtility::GetStringRepresentation(credits) << "</td><td bgcolor=\"" << colour << "\">"
                 << TextInput(kCreditsField, "0", 5) << " " << Button(kSetCredits, "=") << " "
                 << Button(kIncrementCredits, "+") << " " << Button(kDecrementCredits, "-") << " "
                 << Button(kConfirmUsernameDeletion, "Delete") << "</td></form></tr>";
        }
    }
    // The way back depends on the page number and not on the rows shown, so a later page emptied
    // by deletions still offers "<<".
    if (page_i > 0 || hasNext) {
        html << "\r\n<tr><td colspan=\"3\" align=\"center\">";
        if (page_i > 0)
            html << NavigationForm(group_i, page_i - 1, "<<");
        if (hasNext)
            html << NavigationForm(group_i, page_i + 1, ">>");
        html << "</td></tr>";
    }
    html << "\r\n</table>";
    return html;
}

// Changes nothing itself. "Yes" posts the deletion with the group's name, and "No" leads back to
// the list of groups.
OXAString ConfirmGroupDeletion(const OXAString& group_i)
{
    OXAString html(kTable);
    html << "\r\n<tr><td align=\"center\">Are you sure you want to delete the &quot;" << OXAModuleSafeText(group_i)
         << "&quot; group and all the usernames it contains?</td></tr>"
         << "\r\n<tr><td align=\"center\">" << kFormStart << OXAModuleHiddenField(kGroupField, group_i)
         << Button(kDeleteGroup, "Yes") << " " << Button(kListGroups, "No") << "</form></td></tr>"
         << "\r\n</table>";
    return html;
}

// Carries the list number through the question, so both answers return to the page of accounts the
// administrator came from.
OXAString ConfirmUsernameDeletion(OXAModuleInfo* info_i, const OXAString& group_i, long long page_i)
{
    const OXAString username = Posted(info_i, kUsernameField);
    OXAString html(kTable);
    html << "\r\n<tr><td align=\"center\">Are you sure you want to delete " << OXAModuleSafeText(username)
         << "?</td></tr>"
         << "\r\n<tr><td align=\"center\">" << kFormStart << OXAModuleHiddenField(kGroupField, group_i)
         << OXAModuleHiddenField(kUsernameField, username) << OXAModuleHiddenField(kListNumberField, Decimal(page_i))
         << Button(kDeleteUsername, "Yes") << " " << Button(kListUsernames, "No") << "</form></td></tr>"
         << "\r\n</table>";
    return html;
}

} // namespace

// Order matters here: access first, then the posted values, the check for other sites, the table,
// the change and last the page. A refusal at any of the earlier steps returns before a record is
// touched.
OXAAPI_Status CreditBank_RunAdmin(OXAModuleInfo* info_i, OXAString& output_io)
{
    if (const OXAAPI_Status status = OXAModuleRequireAdministrator(info_i, output_io))
        return status;
    // Without a pressed button, as on the first visit, the action is the list of groups.
    OXAUInt32 action = OXAModuleGetAdministrationAction(info_i, kActionPrefix, kListGroups);
    const OXAString group = Posted(info_i, kGroupField);
    const long long page = OXAModuleAdministrationPageNumber(Posted(info_i, kListNumberField, "0"), kLastPage);
    // The other pages and the changes all work on a named group. Without one the request falls
    // back to the list, which is not a change, so nothing is written.
    if (group.IsEmpty())
        action = kListGroups;
    // A form on another site that the administrator's browser posts here
    // carries the cached credentials: nothing changes for it.
    if (IsChange(action) && OXAModuleRefusesChangeFromAnotherSite(info_i))
        return OXAModuleReportChangeFromAnotherSite(info_i);

    const CreditBankTable table(info_i);
    if (table.Status())
        return table.Status();
    Outcome outcome;
    // Done before the page is drawn, so the list below already shows the new state.
    if (IsChange(action))
        outcome = RunChange(info_i, table.ID(), action, group);
    if (outcome.message)
        output_io << "\r\n<p align=\"center\"><b>" << outcome.message << "</b></p>";
    // Actions on users return to the group's accounts. Adding or deleting a group leads to the
    // list of groups through the default, as does a code that is not known here.
    switch (action) {
    case kConfirmGroupDeletion:
        output_io << ConfirmGroupDeletion(group);
        break;
    case kListUsernames:
    case kAddUsername:
    case kDeleteUsername:
    case kSetCredits:
    case kIncrementCredits:
    case kDecrementCredits:
        output_io << ListUsernames(info_i, table.ID(), group, page);
        break;
    case kConfirmUsernameDeletion:
        output_io << ConfirmUsernameDeletion(info_i, group, page);
        break;
    default:
        output_io << ListGroups(info_i, table.ID());
        break;
    }
    // The page has been written even when the change failed; the status tells the host about the
    // failure.
    return outcome.status;
}
