/*
 * Serves the administration pages for web mail accounts and region options as one step per
 * request. EmailClient_RunAdmin checks the administrator, reads the pressed button's code, refuses
 * changes posted from another site, makes the change and then writes the page that follows.
 * Nothing is kept between requests: the account name and the list's page number travel in hidden
 * form fields, and the next step in the button's name. Text from requests, preferences or the
 * database is encoded before it reaches the markup helpers, which insert their arguments as they
 * are.
 */
#include "EmailClientAdministration.h"

#include "EmailClientAccounts.h"
#include "EmailClientCipher.h"
#include "EmailClientClientPages.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleAdministration.h"
#include "OXAStringUtility.h"

#include <cmath>
#include <cstdint>

const char kEmailClientActionPrefix[] = "1oxaEmailClientAction=";

namespace {

// These codes are written into the button names and matched again in EmailClient_RunAdmin. A new
// code needs a case there, and if its step changes anything, an entry in IsChange.
constexpr OXAUInt32 kMainPage = OXA_FCC("ABBA");
constexpr OXAUInt32 kUsersPage = OXA_FCC("Bomb");
constexpr OXAUInt32 kAddUser = OXA_FCC("Chap");
constexpr OXAUInt32 kUpdateUser = OXA_FCC("Dude");
constexpr OXAUInt32 kConfirmDeletion = OXA_FCC("Fume");
constexpr OXAUInt32 kDeleteUser = OXA_FCC("Eeek");
constexpr OXAUInt32 kOptionsPage = OXA_FCC("Golf");
constexpr OXAUInt32 kSaveOptions = OXA_FCC("High");

const char kAdminUsernameKey[] = "EmailClient_AdminUsername";
const char kAdminPasswordKey[] = "EmailClient_AdminPassword";
const char kPOPServerKey[] = "EmailClient_POPServer";
const char kSMTPServerKey[] = "EmailClient_STMPServer";
const char kMaxAttachmentSizeKey[] = "EmailClient_MaxAttachmentSize";
// Used twice: shown while no size is stored, and saved when the size field is posted empty.
const char kMaxAttachmentSizeDefault[] = "2000";

// Each name is shared by the form that writes the field and the handler that reads it, so both
// sides change together.
const char kUsernameField[] = "Username_oxaEmailClient";
const char kPasswordField[] = "Password_oxaEmailClient";
const char kPageNumberField[] = "PageNumber_oxaEmailClient";
const char kPOPServerField[] = "POPServer_oxaEmailClient";
const char kSMTPServerField[] = "STMPServer_oxaEmailClient";
const char kMaxAttachmentSizeField[] = "MaxAttachmentSize_oxaEmailClient";

constexpr int kDefaultRows = 10;
constexpr int kMostRows = 50;
// Far beyond any number of users; keeps page arithmetic in 32 bits.
constexpr double kLastPage = 30000000;

const char kTable[] = "\r\n<table width=\"528\" border=\"0\" cellspacing=\"0\" cellpadding=\"4\" align=\"center\" "
                      "bgcolor=\"#ffffff\">";
const char kFormStart[] = "\r\n<form method=\"post\">";

OXAString Preference(OXAModuleInfo* info_i, const char* key_i, const char* default_i = "")
{
    OXAString value;
    OXAGlueGetPreference(info_i, key_i, value, OXAString(default_i));
    return value;
}

// A posted argument; an empty one counts as not posted.
bool GetPosted(OXAModuleInfo* info_i, const char* name_i, OXAString& value_o)
{
    // Because empty counts as absent, adding or updating a user with a blank password does nothing
    // instead of storing an empty one.
    return OXAGlueGetPostArgument(info_i, name_i, 0, value_o, OXAString()) && value_o.IsNotEmpty();
}

OXAString Posted(OXAModuleInfo* info_i, const char* name_i, const char* default_i = "")
{
    OXAString value;
    // GetPosted may have written to value before returning false, so the default replaces whatever
    // is there.
    if (!GetPosted(info_i, name_i, value))
        value = default_i;
    return value;
}

// The label goes into the markup unencoded, so it has to be markup already, as in "&lt;&lt;" for
// the back arrow.
OXAString Button(OXAUInt32 code_i, const char* label_i)
{
    OXAString button("<input type=\"submit\" name=\"");
    button << OXAModuleAdministrationButtonName(kEmailClientActionPrefix, code_i) << "\" value=\"" << label_i
           << "\">";
    return button;
}

// markup_i is placed inside a quoted attribute as it is. Callers pass request and database text
// through OXAModuleSafeText first; otherwise a quote in a name would end the attribute.
OXAString Hidden(const char* name_i, const OXAString& markup_i)
{
    OXAString field("<input type=\"hidden\" name=\"");
    field << name_i << "\" value=\"" << markup_i << "\">";
    return field;
}

OXAString TextInput(const char* name_i, const OXAString& markup_i, int size_i, int maxLength_i)
{
    OXAString field("<input type=\"text\" name=\"");
    field << name_i << "\" value=\"" << markup_i << "\" size=\"" << OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(size_i)) << "\"";
    // A maxLength_i of 0 leaves the attribute out, so the browser sets no limit.
    if (maxLength_i > 0)
        field << " maxlength=\"" << OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(maxLength_i)) << "\"";
    field << ">";
    return field;
}

// The users page's number: the posted text read like atof, cut toward zero;
// negative (or beyond any count of users) as 0.
long long PageNumber(const OXAString& text_i)
{
    const double value = std::trunc(OXAStringUtility::GetNumericalRepresentation(text_i));
    // Written as a negated comparison so that a value that is not a number also gives 0. The upper
    // bound keeps the conversion below within range. Thus "2.9" gives 2, while "-1" and "40000000"
    // give 0.
    if (!(value > 0) || value > kLastPage)
        return 0;
    return static_cast<long long>(value);
}

// Users a page: the tag's "displayLimit", at most 50; 0 or less (or none)
// gives the default 10.
int RowsPerPage(OXAModuleInfo* info_i)
{
    int rows = kDefaultRows;
    OXAGlueGetTagParameter(info_i, OXAStringID("displayLimit", kOXAIgnoreCase), 0, rows, kDefaultRows);
    // A displayLimit of 25 is used as it is, 75 becomes 50, and 0 or -5 becomes 10.
    if (rows <= 0)
        return kDefaultRows;
    return rows > kMostRows ? kMostRows : rows;
}

OXAString NavigationForm(long long page_i, const char* label_i)
{
    // Each arrow needs a form of its own: the button can carry only the action, so the page number
    // sits in a hidden field beside it. Page numbers stay near 30000000 at most, which fits the
    // 32-bit conversion.
    OXAString form(kFormStart);
    form << Hidden(kPageNumberField, OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(page_i))) << Button(kUsersPage, label_i) << "</form>";
    return form;
}

bool AdministratorPasses(OXAModuleInfo* info_i)
{
    const OXAString name = Preference(info_i, kAdminUsernameKey);
    const OXAString stored = Preference(info_i, kAdminPasswordKey);
    const OXAString password = EmailClient_Decrypt(info_i, stored);
    // A stored password that does not open (another key, an unusable one)
    // lets nobody in, least of all without a password.
    if (stored.IsNotEmpty() && password.IsEmpty())
        return false;
    // This test has to follow the one above. With no name stored and a password that does not
    // open, both values are empty here, and the request would fall through to the domain
    // administrator's login as if nothing had been set.
    if (name.IsEmpty() && password.IsEmpty())
        return OXAModuleAdministratorLoginPasses(info_i, kOXAModuleDomainAdministrator);
    // A name saved without a password is no login: an empty password would
    // open the pages to anyone who knows the name.
    if (password.IsEmpty())
        return false;
    // The front end keeps the Basic password in AUTH_TYPE.
    return OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_USER") == name &&
           OXAGlueGetCGIEnvironmentVariable(info_i, "AUTH_TYPE") == password;
}

bool IsChange(OXAUInt32 action_i)
{
    // Steps that write to the database or the preferences. A step missing from this list would
    // skip the other-site check in EmailClient_RunAdmin. Asking for confirmation is absent because
    // it only writes a page.
    return action_i == kAddUser || action_i == kUpdateUser || action_i == kDeleteUser || action_i == kSaveOptions;
}

} // namespace

OXAUInt32 EmailClient_RunAdmin_GetAction(OXAModuleInfo* info_i)
{
    return OXAModuleGetAdministrationAction(info_i, kEmailClientActionPrefix, kMainPage);
}

OXAAPI_Status EmailClient_RunAdmin(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& output_io)
{
    // Checked before the action is even read, so no step can run or show a page without the login.
    if (!AdministratorPasses(info_i)) {
        OXAModuleAskForCredentials(info_i, output_io);
        return kOXAStatusNotAuthorized;
    }
    const OXAUInt32 action = EmailClient_RunAdmin_GetAction(info_i);
    // A form on another site that the administrator's browser posts here
    // carries the cached credentials: nothing changes for it.
    if (IsChange(action) && OXAModuleRefusesChangeFromAnotherSite(info_i))
        return OXAModuleReportChangeFromAnotherSite(info_i);
    // Stays success for steps that only show a page; the four changes replace it with their own
    // status.
    OXAAPI_Status status = kOXAStatusSuccess;
    switch (action) {
    case kUsersPage:
        output_io << EmailClient_RunAdmin_ListUsernames(info_i, id_i);
        break;
    case kAddUser:
        // The change runs before the list is built, so the list already shows its effect. The same
        // order holds for updating and deleting.
        status = EmailClient_RunAdmin_AddUsername(info_i, id_i);
        output_io << EmailClient_RunAdmin_ListUsernames(info_i, id_i);
        break;
    case kUpdateUser:
        status = EmailClient_RunAdmin_UpdateUsername(info_i, id_i);
        output_io << EmailClient_RunAdmin_ListUsernames(info_i, id_i);
        break;
    case kConfirmDeletion:
        output_io << EmailClient_RunAdmin_ConfirmUsernameDeletion(info_i);
        break;
    case kDeleteUser:
        status = EmailClient_RunAdmin_DeleteUsername(info_i, id_i);
        output_io << EmailClient_RunAdmin_ListUsernames(info_i, id_i);
        break;
    case kOptionsPage:
        output_io << EmailClient_RunAdmin_DisplayOptions(info_i);
        break;
    case kSaveOptions:
        status = EmailClient_RunAdmin_SaveOptions(info_i);
        output_io << EmailClient_RunAdmin_DisplayMain();
        break;
    // Takes the main page's own code as well as any code without a case.
    default:
        output_io << EmailClient_RunAdmin_DisplayMain();
        break;
    }
    return status;
}

OXAString EmailClient_RunAdmin_DisplayMain()
{
    OXAString page("\r\n<center>");
    // One form serves both buttons, since a browser submits only the name of the button that was
    // pressed.
    page << kFormStart << kTable
         << "\r\n<tr><td colspan=\"2\" bgcolor=\"#999999\" align=\"center\"><b>Email Client Administration</b>"
            "</td></tr>"
         << "\r\n<tr><td width=\"25%\" align=\"center\">" << Button(kUsersPage, "Edit Users")
         << "</td><td>Select this action to add, edit, and delete users.</td></tr>"
         << "\r\n<tr><td colspan=\"2\"><hr></td></tr>"
         << "\r\n<tr><td width=\"25%\" align=\"center\">" << Button(kOptionsPage, "Edit Options")
         << "</td><td>Select this action to edit email client options that are global to the region.</td></tr>"
         << "\r\n<tr><td colspan=\"2\">&nbsp;</td></tr>"
         << "\r\n<tr><td colspan=\"2\" bgcolor=\"#cccccc\">&nbsp;</td></tr>"
         << "\r\n</table>\r\n</form>\r\n</center>";
    return page;
}

OXAString EmailClient_RunAdmin_ListUsernames(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString pageText;
    const bool pagePosted = GetPosted(info_i, kPageNumberField, pageText);
    long long page = pagePosted ? PageNumber(pageText) : 0;
    // The posted text itself, encoded, goes back into the forms, so that adding, updating or
    // deleting returns to the same page of the list. It is not adjusted when the page is stepped
    // back below; the next request applies that rule again.
    const OXAString pageMarkup = pagePosted ? OXAModuleSafeText(pageText) : OXAString("0");
    const int rows = RowsPerPage(info_i);

    OXAString html(kTable);
    html << "\r\n<tr><td width=\"33%\" bgcolor=\"#999999\"><b>Username</b></td>"
            "<td width=\"33%\" bgcolor=\"#999999\"><b>Password</b></td>"
            "<td width=\"33%\" bgcolor=\"#999999\"><b>Operation</b></td></tr>";
    html << "\r\n<tr>" << kFormStart << "<td>" << TextInput(kUsernameField, OXAString(), 20, 31) << "</td><td>"
         << TextInput(kPasswordField, OXAString(), 20, 31) << "</td><td>" << Button(kAddUser, "Add") << " "
         << Button(kMainPage, "Back") << Hidden(kPageNumberField, pageMarkup) << "</td></form></tr>";

    bool hasNext = false;
    OXAGlueDBClearSearchResults(info_i, id_i);
    // With no condition, the search covers all accounts. Sorting by username gives the pages a
    // fixed order, so that consecutive pages neither repeat nor skip users while the accounts stay
    // the same. If the search fails, only the heading and the row for adding are shown.
    if (OXAGlueDBExecuteSearch(info_i, id_i, OXAString("ORDER BY ") + kEmailClientUsernameField) ==
        kOXAStatusSuccess) {
        const long long count = OXAGlueDBGetResultCount(info_i, id_i);
        // Steps back one page when this one has become empty, as after deleting its last user.
        // With 10 rows, page 2 and 20 users left, 20 <= 20 holds, and page 1 shows users 11 to 20.
        // It is one step only, so a page number far too high still shows no users.
        if (page > 0 && count <= rows * page)
            --page;
        // page is 64 bits wide, so the product is too. At 50 rows and page 30000000 it is
        // 1500000000, which still passes the 32-bit test before the jump.
        const long long skip = rows * page;
        // Fails when there are no accounts, and the loop below is then never entered.
        bool onUser = OXAGlueDBMoveFirstRecord(info_i, id_i) == kOXAStatusSuccess;
        // A page past the last user shows none.
        if (onUser && skip > 0)
            onUser = skip <= UINT32_MAX &&
                     OXAGlueDBJump(info_i, id_i, static_cast<unsigned int>(skip)) == kOXAStatusSuccess;
        for (int written = 0; onUser;) {
            const OXAString name = OXAModuleSafeText(OXAGlueDBGetTextFieldValue(info_i, id_i, kEmailClientUsernameField));
            const char* colour = written % 2 == 0 ? "#cccccc" : "#aaaaaa";
            // Every user has a separate form, whose hidden username tells the update and delete
            // steps which account is meant. The password box starts empty, and left so it changes
            // nothing.
            html << "\r\n<tr>" << kFormStart << "<td bgcolor=\"" << colour << "\">" << Hidden(kUsernameField, name)
                 << name << Hidden(kPageNumberField, pageMarkup) << "</td><td bgcolor=\"" << colour << "\">"
                 << TextInput(kPasswordField, OXAString(), 20, 31) << "</td><td bgcolor=\"" << colour << "\">"
                 << Button(kUpdateUser, "Update") << " " << Button(kConfirmDeletion, "Delete") << "</td></form></tr>";
            // Moves on before the row is counted, so after a full page onUser tells whether
            // another user follows. With 20 users and 10 rows, the move after the tenth row
            // reaches user 11 and the forward arrow appears; after the twentieth it fails and
            // there is none.
            onUser = OXAGlueDBMoveNextRecord(info_i, id_i) == kOXAStatusSuccess;
            if (++written == rows) {
                hasNext = onUser;
                break;
            }
        }
    }

    // Uses the page number after any step back, so the arrows match the rows actually shown.
    const bool hasPrevious = page > 0;
    if (hasPrevious || hasNext) {
        html << "\r\n<tr><td colspan=\"3\" align=\"center\">";
        // Forms are block elements and would stack, so the inner table sets the two arrows side by
        // side.
        if (hasPrevious && hasNext)
            html << "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr><td>"
                 << NavigationForm(page - 1, "&lt;&lt;") << "</td><td>" << NavigationForm(page + 1, "&gt;&gt;")
                 << "</td></tr></table>";
        else if (hasPrevious)
            html << NavigationForm(page - 1, "&lt;&lt;");
        else
            html << NavigationForm(page + 1, "&gt;&gt;");
        html << "</td></tr>";
    }
    html << "\r\n</table>";
    return html;
}

OXAString EmailClient_RunAdmin_ConfirmUsernameDeletion(OXAModuleInfo* info_i)
{
    // Nothing is deleted here; the name only travels on to the next form. If none was posted, the
    // question shows an empty name, and "Yes" then does nothing, because
    // EmailClient_RunAdmin_DeleteUsername treats an empty name as absent.
    const OXAString name = OXAModuleSafeText(Posted(info_i, kUsernameField));
    const OXAString page = OXAModuleSafeText(Posted(info_i, kPageNumberField, "0"));
    OXAString html(kTable);
    html << "\r\n<tr><td align=\"center\">Are you sure you want to delete the &quot;" << name
         << "&quot; username?</td></tr>"
         << "\r\n<tr><td align=\"center\">" << kFormStart << Hidden(kUsernameField, name)
         << Hidden(kPageNumberField, page) << Button(kDeleteUser, "Yes") << " " << Button(kUsersPage, "No")
         << "</form></td></tr>"
         << "\r\n</table>";
    return html;
}

OXAString EmailClient_RunAdmin_DisplayOptions(OXAModuleInfo* info_i)
{
    // The server fields have no length limit. The size field takes 9 characters, so the largest
    // whole number that can be typed, 999999999, fits the 32 bits in which
    // EmailClient_RunAdmin_SaveOptions stores it.
    OXAString html(kFormStart);
    html << kTable
         << "\r\n<tr><td colspan=\"2\" bgcolor=\"#999999\" align=\"center\"><b>Email Client Region Options</b>"
            "</td></tr>"
         << "\r\n<tr><td align=\"right\">POP Server</td><td>"
         << TextInput(kPOPServerField, OXAModuleSafeText(Preference(info_i, kPOPServerKey)), 30, 0) << "</td></tr>"
         << "\r\n<tr><td align=\"right\">SMTP Server</td><td>"
         << TextInput(kSMTPServerField, OXAModuleSafeText(Preference(info_i, kSMTPServerKey)), 30, 0) << "</td></tr>"
         << "\r\n<tr><td align=\"right\">Maximum Allowed Attachment Size</td><td>"
         << TextInput(kMaxAttachmentSizeField,
                      OXAModuleSafeText(Preference(info_i, kMaxAttachmentSizeKey, kMaxAttachmentSizeDefault)), 6, 9)
         << " <b>K</b></td></tr>"
         << "\r\n<tr><td colspan=\"2\" bgcolor=\"#cccccc\" align=\"center\">" << Button(kSaveOptions, "Save") << " "
         << Button(kMainPage, "Cancel") << "</td></tr>"
         << "\r\n</table>\r\n</form>";
    return html;
}

OXAAPI_Status EmailClient_RunAdmin_AddUsername(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString name, password;
    // An incomplete form is not an error: nothing is added and the list is shown again.
    if (!GetPosted(info_i, kUsernameField, name) || !GetPosted(info_i, kPasswordField, password))
        return kOXAStatusSuccess;
    bool found = false;
    if (const OXAAPI_Status status = EmailClient_FindAccount(info_i, id_i, name, found))
        return status;
    // An existing account keeps its password; only the update step replaces one.
    if (found)
        return kOXAStatusSuccess;
    // Added through another server meanwhile: there, as when found.
    const OXAAPI_Status status = EmailClient_AddAccount(info_i, id_i, name, password);
    return status == kOXAStatusValueNotUnique ? kOXAStatusSuccess : status;
}

// Sets a new password without asking for the old one, unlike EmailClient_RunChangePassword: the
// administrator check in EmailClient_RunAdmin stands in its place.
OXAAPI_Status EmailClient_RunAdmin_UpdateUsername(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString name, password;
    if (!GetPosted(info_i, kUsernameField, name) || !GetPosted(info_i, kPasswordField, password))
        return kOXAStatusSuccess;
    bool found = false;
    if (const OXAAPI_Status status = EmailClient_FindAccount(info_i, id_i, name, found))
        return status;
    // The account may have been deleted since the list was shown; it is not created anew.
    if (!found)
        return kOXAStatusSuccess;
    // As with the tag's password change, the cipher is made before the current record is altered,
    // so a failure leaves the stored password as it was.
    OXAString cipher;
    if (!EmailClient_Encrypt(info_i, password, cipher))
        return EmailClient_ReportUnusableKey(info_i);
    OXAAPI_Status status = OXAGlueDBSetLongTextFieldValue(info_i, id_i, kEmailClientPasswordField, cipher);
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, id_i);
    return status;
}

OXAAPI_Status EmailClient_RunAdmin_DeleteUsername(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString name;
    if (!GetPosted(info_i, kUsernameField, name))
        return kOXAStatusSuccess;
    bool found = false;
    if (const OXAAPI_Status status = EmailClient_DeleteAccountRecords(info_i, id_i, name, found))
        return status;
    // The folder goes only when a record matched, so a posted name without an account cannot
    // remove any files.
    if (found)
        EmailClient_DeleteAccountFolder(info_i, name);
    return kOXAStatusSuccess;
}

OXAAPI_Status EmailClient_RunAdmin_SaveOptions(OXAModuleInfo* info_i)
{
    // An emptied server field is saved as empty text, which is how the administrator clears the
    // option.
    OXAGlueSetPreference(info_i, kPOPServerKey, Posted(info_i, kPOPServerField));
    OXAGlueSetPreference(info_i, kSMTPServerKey, Posted(info_i, kSMTPServerField));
    // Cut toward zero to 64 bits, of which the low 32 are kept; a value that
    // 64 bits cannot hold keeps none.
    const double size =
        std::trunc(OXAStringUtility::GetNumericalRepresentation(
            Posted(info_i, kMaxAttachmentSizeField, kMaxAttachmentSizeDefault)));
    // The limits lie just inside the 64-bit range of about 9.22e18, because converting a double
    // beyond it is undefined. A value that is not a number fails both comparisons and gives 0. So
    // "2000.7" is saved as 2000, "4294967296" as 0 since its low 32 bits are zero, and "1e30" as 0
    // since it is out of range.
    const std::int64_t whole = size > -9.2e18 && size < 9.2e18 ? static_cast<std::int64_t>(size) : 0;
    OXAGlueSetPreference(info_i, kMaxAttachmentSizeKey,
                         OXAStringUtility::GetStringRepresentation(static_cast<OXAUInt32>(whole)));
    return kOXAStatusSuccess;
}
