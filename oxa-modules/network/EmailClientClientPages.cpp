/*
 * Answers one request of the web mail client: it signs the user in, looks the action code up in a
 * table, runs the action's step if it has one, then builds a page and lays it into the user's
 * skin. Steps write to the record before the page is built, so the page reads back what was just
 * stored. Sign-in must come first, because it makes the user's record the current one that steps
 * and pages work on. The active personality's number is the position read or written in the
 * record's parallel list fields.
 */
#include "EmailClientClientPages.h"

#include "EmailClientAccounts.h"
#include "EmailClientAdministration.h"
#include "EmailClientCipher.h"
#include "EmailClientMailbox.h"
#include "EmailClientPersonalities.h"
#include "EmailClientTag.h"
#include "OXAFile.h"
#include "OXAFileSpecification.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleAdministration.h"
#include "OXAStringUtility.h"

#include <memory>

namespace {

// Codes that get a name are used outside the action table too. The codes of the personality,
// signature and skin pages are literals both in the table and in the main page's links, so the two
// places have to change together.
constexpr OXAUInt32 kMainPage = OXA_FCC("Apse");
constexpr OXAUInt32 kMessageList = OXA_FCC("Utah");
constexpr OXAUInt32 kUserOptions = OXA_FCC("Bull");
constexpr OXAUInt32 kSaveUserOptions = OXA_FCC("Caca");

const char kActionArgument[] = "action";
const char kMailboxArgument[] = "mailbox";

// The options form writes its fields under these names and SaveUserOptions reads them back by the
// same constants.
const char kNameField[] = "Name_oxaEmailClient";
const char kEmailAddressField[] = "EmailAddress_oxaEmailClient";
const char kPOPUsernameField[] = "POPUsername_oxaEmailClient";
const char kPOPPasswordField[] = "POPPassword_oxaEmailClient";
const char kPOPServerField[] = "POPServer_oxaEmailClient";
const char kSMTPServerField[] = "SMTPServer_oxaEmailClient";
const char kSignatureField[] = "Signature_oxaEmailClient";

// The mail check in EmailClientMailbox.cpp reads the same preference under its own constant; if
// the two differed, the form could show one server while the check used another.
const char kPOPServerKey[] = "EmailClient_POPServer";
const char kSMTPServerKey[] = "EmailClient_STMPServer";

const char kPageTable[] = "\r\n<table width=\"100%\" border=\"0\" bgcolor=\"#ffffff\">";
const char kPageTablePadded[] =
    "\r\n<table width=\"100%\" border=\"0\" cellspacing=\"2\" cellpadding=\"2\" bgcolor=\"#ffffff\">";
const char kSpacerRow[] = "\r\n<tr><td colspan=\"2\">&nbsp;</td></tr>";

// A step answers a status, and any value other than zero ends the request before a page is built.
// A page function has no status: it returns its markup, without the skin around it.
typedef OXAAPI_Status (*Step)(OXAModuleInfo*, OXAUInt32);
typedef OXAString (*Page)(OXAModuleInfo*, OXAUInt32);

// What each action does first (null: nothing) and the page it shows next.
const struct
{
    OXAUInt32 code;
    Step step;
    Page page;
} kActions[] = {
    {kMainPage, nullptr, EmailClient_RunClient_DisplayMain},
    {kMessageList, nullptr, EmailClient_RunClient_ListMessages},
    {kUserOptions, nullptr, EmailClient_RunClient_DisplayUserOptions},
    {kSaveUserOptions, EmailClient_RunClient_SaveUserOptions, EmailClient_RunClient_DisplayUserOptions},
    {OXA_FCC("Grub"), nullptr, EmailClient_RunClient_ListPersonalities},
    {OXA_FCC("Inch"), EmailClient_RunClient_AddPersonality, EmailClient_RunClient_ListPersonalities},
    {OXA_FCC("Jana"), nullptr, EmailClient_RunClient_ConfirmPersonalityDeletion},
    {OXA_FCC("Krap"), EmailClient_RunClient_DeletePersonality, EmailClient_RunClient_ListPersonalities},
    {OXA_FCC("Looz"), EmailClient_RunClient_SwitchPersonality, EmailClient_RunClient_ListPersonalities},
    {OXA_FCC("Mynx"), nullptr, EmailClient_RunClient_ListSignatures},
    {OXA_FCC("Nood"), EmailClient_RunClient_AddSignature, EmailClient_RunClient_ListSignatures},
    {OXA_FCC("Oboe"), nullptr, EmailClient_RunClient_ConfirmSignatureDeletion},
    {OXA_FCC("Putz"), EmailClient_RunClient_DeleteSignature, EmailClient_RunClient_ListSignatures},
    {OXA_FCC("Quik"), nullptr, EmailClient_RunClient_EditSignature},
    {OXA_FCC("Risa"), EmailClient_RunClient_SaveSignature, EmailClient_RunClient_EditSignature},
    {OXA_FCC("Sock"), nullptr, EmailClient_RunClient_DisplaySkinOptions},
    {OXA_FCC("Trap"), EmailClient_RunClient_SaveSkinOptions, EmailClient_RunClient_DisplaySkinOptions},
    {OXA_FCC("Eels"), nullptr, EmailClient_RunClient_EditCustomSkin},
    {OXA_FCC("Fire"), EmailClient_RunClient_SaveCustomSkin, EmailClient_RunClient_EditCustomSkin},
};

// A stored or requested text inside the markup: HTML-encoded (so it posts
// back unchanged and cannot close the tag's oxaDoNotProcess wrapper) and
// never run as an engine tag.
OXAString Inert(const OXAString& text_i)
{
    OXAString text = OXAStringUtility::GetHTMLAttributeSafeString(text_i);
    OXAStringUtility::NeutralizeEngineTags(text);
    return text;
}

// A preference that is not set reads as the empty text, which the callers here take as "no server
// for the whole region".
OXAString Preference(OXAModuleInfo* info_i, const char* key_i)
{
    OXAString value;
    OXAGlueGetPreference(info_i, key_i, value, OXAString());
    return value;
}

// A field missing from the post and a field left empty both read as the empty text.
// SaveUserOptions therefore has to work out from other facts whether the form offered a field.
OXAString Posted(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value;
    OXAGlueGetPostArgument(info_i, name_i, 0, value, OXAString());
    return value;
}

OXAString Decimal(OXAUInt32 value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i);
}

// The number is a position, used alike in Names, EmailAddresses, POPUsernames and the other list
// fields, so item n of each list belongs to the same personality.
OXAUInt32 ActivePersonality(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    return static_cast<OXAUInt32>(OXAGlueDBGetIntegerFieldValue(info_i, id_i, "ActivePersonality"));
}

// The script's own URL with an action, for the links of the pages.
OXAString ActionLink(OXAModuleInfo* info_i, OXAUInt32 code_i)
{
    // The script name is part of the request and lands inside an href attribute, so it is encoded
    // like any other outside text.
    OXAString link(Inert(OXAGlueGetCGIEnvironmentVariable(info_i, "SCRIPT_NAME")));
    // The code is written as text that GetAction reads back in base 36; the two conversions have
    // to stay in step.
    link << "?" << kActionArgument << "=" << EmailClient_ActionCodeText(code_i);
    return link;
}

// markup_i goes into the value attribute as it stands, so the caller must pass text that has been
// through Inert, or the empty text.
OXAString TextField(const char* name_i, const OXAString& markup_i, const char* type_i = "text")
{
    OXAString field("<input type=\"");
    field << type_i << "\" name=\"" << name_i << "\" value=\"" << markup_i << "\" size=\"30\">";
    return field;
}

// fieldMarkup_i is finished markup and is not encoded here; plain text has to go through Inert
// before it is passed in. A spacer row follows, so callers add none of their own.
OXAString OptionRow(const char* label_i, const OXAString& fieldMarkup_i)
{
    OXAString row("\r\n<tr><td width=\"50%\"><b>");
    row << label_i << "</b></td><td width=\"50%\">" << fieldMarkup_i << "</td></tr>" << kSpacerRow;
    return row;
}

// The server row: the region's server for everyone, or the personality's own
// in a field.
OXAString ServerRow(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAUInt32 n_i, const char* label_i, const char* key_i,
                    const char* field_i, const char* list_i)
{
    // SaveUserOptions tests the same preference. Both must decide alike: if the save wrote a
    // server that was shown as plain text, the missing field would read as empty and wipe the
    // stored item.
    const OXAString regionServer = Preference(info_i, key_i);
    if (regionServer.IsNotEmpty()) {
        // Shown as bold text without an input, so the form posts nothing for this server.
        OXAString shown("<font size=\"+1\"><b>");
        shown << Inert(regionServer) << "</b></font>";
        return OptionRow(label_i, shown);
    }
    return OptionRow(label_i, TextField(field_i, Inert(EmailClient_GetRecordListItem(info_i, id_i, list_i, n_i))));
}

// Item n of a list field set to the value (the set rule), written back; a
// failed write shows in the record update that follows.
void SetListItem(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* list_i, OXAUInt32 n_i, const OXAString& value_i)
{
    // Reads the whole list, replaces one item and writes the whole list back. The other
    // personalities' items pass through unchanged, and the caller must finish with
    // OXAGlueDBUpdateRecord once its items are set.
    const OXAString list = OXAGlueDBGetLongTextFieldValue(info_i, id_i, list_i);
    OXAGlueDBSetLongTextFieldValue(info_i, id_i, list_i,
                                   EmailClient_Personalities_SetPersonalityValue(list, value_i, n_i));
}

// Little-endian fields of an index record.
OXAUInt32 ReadUInt32(const unsigned char* bytes_i)
{
    // The lowest byte comes first: 34 12 00 00 in hexadecimal gives 0x1234, which is 4660. Each
    // byte is widened to unsigned before its shift, because a top byte of 0x80 or more shifted by
    // 24 as a signed int would run into the sign bit.
    return static_cast<OXAUInt32>(bytes_i[0]) | static_cast<OXAUInt32>(bytes_i[1]) << 8 |
           static_cast<OXAUInt32>(bytes_i[2]) << 16 | static_cast<OXAUInt32>(bytes_i[3]) << 24;
}

// A zero-filled text field of a record: up to its first zero byte.
OXAString RecordText(const unsigned char* bytes_i, OXAUInt32 size_i)
{
    // The size bounds the scan because a text that fills its field has no zero byte after it. In a
    // field of 64 bytes, "Ann" followed by zeros gives length 3, and 64 bytes without a zero give
    // length 64.
    OXAUInt32 length = 0;
    while (length < size_i && bytes_i[length] != 0)
        ++length;
    return OXAString(reinterpret_cast<const char*>(bytes_i), length);
}

bool IsStep(OXAUInt32 action_i)
{
    // The first row with the code decides, as in RunClient's own loop. A code that is not in the
    // table answers false: RunClient then runs no step and shows the main page, so there is no
    // change to refuse.
    for (const auto& action : kActions)
        if (action.code == action_i)
            return action.step != nullptr;
    return false;
}

// Whether the request's Basic credentials are those of an account; when
// they are, its record is the current one.
bool SignsIn(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const OXAString user = OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_USER");
    // The front end keeps the Basic password there.
    const OXAString password = OXAGlueGetCGIEnvironmentVariable(info_i, "AUTH_TYPE");
    // A password that does not decipher (another key) reads as empty: an
    // empty one must never open an account.
    if (user.IsEmpty() || password.IsEmpty())
        return false;
    // A failed lookup and an unknown user are refused in the same way, so the answer does not tell
    // which user names exist.
    bool found = false;
    if (EmailClient_FindAccount(info_i, id_i, user, found) != kOXAStatusSuccess || !found)
        return false;
    // The password field is read from the record that FindAccount has just made current, so this
    // must stay after the lookup. The stored text is deciphered and the plain texts compared,
    // since sealing the posted password again would give a different text.
    return EmailClient_Decrypt(info_i, OXAGlueDBGetLongTextFieldValue(info_i, id_i, kEmailClientPasswordField)) ==
           password;
}

} // namespace

OXAAPI_Status EmailClient_RunClient(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& output_io)
{
    // Nothing may come before this test: the action code is not even read for a request that does
    // not sign in, and the steps and pages below rely on the current record it leaves.
    if (!SignsIn(info_i, id_i)) {
        OXAModuleAskForCredentials(info_i, output_io);
        return kOXAStatusNotAuthorized;
    }
    const OXAUInt32 code = EmailClient_RunClient_GetAction(info_i);
    // A form on another site that the user's browser posts here carries the
    // cached credentials: it changes nothing (it could, say, point the POP
    // server elsewhere and collect the password at the next check).
    if (IsStep(code) && OXAModuleRefusesChangeFromAnotherSite(info_i))
        return OXAModuleReportChangeFromAnotherSite(info_i);
    // The fallback for a code that matches no row, such as a mistyped action argument in the URL.
    Page page = EmailClient_RunClient_DisplayMain;
    for (const auto& action : kActions)
        if (action.code == code) {
            // A status other than zero returns from here before the skin or the page is added, so
            // output_io still holds just what the caller passed in.
            if (action.step)
                if (const OXAAPI_Status status = action.step(info_i, id_i))
                    return status;
            page = action.page;
            break;
        }
    // The page is built apart from the output, because the skin is appended first and the page
    // text is then handed over to be put into its placeholders.
    const OXAString pageText = page(info_i, id_i);
    output_io << EmailClient_RunClient_GetSkin(info_i, id_i);
    return EmailClient_RunClient_ReplaceSkinPlaceholders(info_i, id_i, pageText, output_io);
}

OXAUInt32 EmailClient_RunClient_GetAction(OXAModuleInfo* info_i)
{
    // No button (or an empty code text) reads as 0: then the link's argument.
    const OXAUInt32 pressed = OXAModuleGetAdministrationAction(info_i, kEmailClientActionPrefix, 0);
    // A pressed button wins over the URL, so a form posted to an address that still carries an
    // action argument does what its button says.
    if (pressed != 0)
        return pressed;
    OXAString code;
    OXAGlueGetPathArgument(info_i, kActionArgument, 0, code, OXAString());
    if (code.IsEmpty())
        return kMainPage;
    // The result is not checked here. A number that belongs to no row of the table leads to the
    // main page in RunClient.
    return static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(code, 36));
}

OXAString EmailClient_RunClient_DisplayMain(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    // The check runs before the count so that mail just fetched is included. Its status is dropped
    // on purpose of showing the page: when the POP server cannot be reached, the main page still
    // appears with the messages already stored.
    EmailClient_Action_CheckMail(info_i, id_i);
    // The zeros matter: CountMessages leaves the three values untouched when the mailbox files
    // cannot be had, and the page then shows 0 and 0/0.
    OXAUInt32 messages = 0, unread = 0, size = 0;
    EmailClient_Action_CountMessages(info_i, id_i, kEmailClient_InboxName, messages, unread, size);

    OXAString listLink(ActionLink(info_i, kMessageList));
    // ListMessages reads this argument back as the mailbox name; without it, that page falls back
    // to the same Inbox.
    listLink << "&" << kMailboxArgument << "=" << kEmailClient_InboxName;
    OXAString page(kPageTable);
    page << "\r\n<tr><td>&nbsp;</td></tr>"
         << "\r\n<tr><td><table width=\"100%\" border=\"0\">"
         << "\r\n<tr><td><b>Mailbox</b></td><td align=\"right\"><b>Size</b></td>"
            "<td align=\"right\"><b>Message Count</b></td></tr>"
         << "\r\n<tr><td><a href=\"" << listLink << "\">" << kEmailClient_InboxName << "</a></td><td align=\"right\">"
         << Decimal(size) << "</td><td align=\"right\">" << Decimal(messages) << "/" << Decimal(unread)
         << "</td></tr>"
         << "\r\n</table></td></tr>"
         << "\r\n<tr><td>&nbsp;</td></tr>"
         << "\r\n<tr><td><table width=\"100%\" border=\"0\"><tr><td width=\"33%\"><table border=\"0\">";
    // Each code here needs a row in kActions, or its link would lead back to the main page.
    const struct
    {
        OXAUInt32 code;
        const char* label;
    } links[] = {{kUserOptions, "User Options"},
                 {OXA_FCC("Grub"), "Personality Options"},
                 {OXA_FCC("Mynx"), "Signature Options"},
                 {OXA_FCC("Sock"), "Skin Options"}};
    for (const auto& link : links)
        page << "\r\n<tr><td><a href=\"" << ActionLink(info_i, link.code) << "\">" << link.label << "</a></td></tr>";
    page << "\r\n</table></td><td width=\"33%\">&nbsp;</td><td width=\"33%\">&nbsp;</td></tr></table></td></tr>"
         << "\r\n<tr><td>&nbsp;</td></tr>"
         << "\r\n</table>";
    return page;
}

OXAString EmailClient_RunClient_ListMessages(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString mailbox;
    // The name comes straight from the URL and is not checked here; the call for the files below
    // refuses one that is not a single path segment.
    OXAGlueGetPathArgument(info_i, kMailboxArgument, 0, mailbox, OXAString(kEmailClient_InboxName));

    OXAString page(kPageTable);
    page << "\r\n<tr><td>&nbsp;</td></tr>"
         << "\r\n<tr><td><table width=\"100%\" border=\"0\">"
         << "\r\n<tr><td><b>From</b></td><td><b>Subject</b></td><td><b>Date</b></td>"
            "<td align=\"right\"><b>Size</b></td></tr>";

    OXAFileSpecification* indexSpecification = nullptr;
    OXAFileSpecification* mailboxSpecification = nullptr;
    // A name that would leave the user's folder is refused there: no files.
    EmailClient_Mail_GetMailboxFileSpecPtrs(info_i, OXAGlueDBGetTextFieldValue(info_i, id_i, kEmailClientUsernameField),
                                            mailbox, indexSpecification, mailboxSpecification);
    // The call hands over plain pointers that the caller must free. They are taken over at once,
    // so both go whichever way the function is left. The list reads the index alone; the mailbox
    // file's specification is held just to be freed.
    const std::unique_ptr<OXAFileSpecification> indexOwner(indexSpecification);
    const std::unique_ptr<OXAFileSpecification> mailboxOwner(mailboxSpecification);
    // Without an index, or when it does not open, the page is still complete: the heading row with
    // no messages under it.
    if (indexSpecification) {
        OXAFile index(*indexSpecification);
        if (index.Open(OXAFile::kReadOnlyPermission, true)) {
            // A shared lock: an add of another request of this user holds an
            // exclusive one while it writes a record and its link.
            const bool locked = index.LockOpenFile(OXAFile::kSharedLock);
            unsigned char record[kEmailClientIndexRecordSize];
            // The size is taken after the lock, so that a writer holding the exclusive lock has
            // finished its record before the end of the file is measured.
            const OXAUInt32 size = index.GetSize();
            // Reads whole records and leaves out a shorter tail: a file of two records and 10
            // bytes gives two reads. Testing offset < size first keeps the unsigned subtraction
            // from wrapping, and subtracting avoids an offset + record size that could overflow
            // near the top of 32 bits.
            for (OXAUInt32 offset = 0; offset < size && size - offset >= kEmailClientIndexRecordSize;
                 offset += kEmailClientIndexRecordSize) {
                // A short read ends the list and keeps the rows made so far. The break leaves just
                // the loop, so the unlock and the close below still run.
                if (index.Read(offset, kEmailClientIndexRecordSize, record) != kEmailClientIndexRecordSize)
                    break;
                const unsigned char* flags = record + kEmailClientIndexFlags;
                // The two flag bytes form a little-endian number: 01 02 reads as 0x0201, or 513. A
                // deleted message keeps its record in the index, so it has to be skipped here.
                if ((flags[0] | flags[1] << 8) & kEmailClientFlagDeleted)
                    continue;
                // The widths 64, 64 and 32 bound the scan for the closing zero and must match the
                // record's layout, or a text would run into the next field. These texts stem from
                // received mail, so they are encoded before they enter the page.
                page << "\r\n<tr><td>" << Inert(RecordText(record + kEmailClientIndexFrom, 64)) << "</td><td>"
                     << Inert(RecordText(record + kEmailClientIndexSubject, 64)) << "</td><td>"
                     << Inert(RecordText(record + kEmailClientIndexDate, 32)) << "</td><td align=\"right\">"
                     << Decimal(ReadUInt32(record + kEmailClientIndexBodyLength)) << "</td></tr>";
            }
            // Unlocked just when the lock was obtained, and before the file is closed.
            if (locked)
                index.UnLockOpenFile();
            index.Close();
        }
    }
    page << "\r\n</table></td></tr>"
         << "\r\n<tr><td>&nbsp;</td></tr>"
         << "\r\n</table>";
    return page;
}

OXAString EmailClient_RunClient_DisplayUserOptions(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const OXAUInt32 n = ActivePersonality(info_i, id_i);
    // Reads item n of a list and encodes it in one go, so the results can go straight into
    // TextField, which does no encoding.
    const auto item = [&](const char* list_i) { return Inert(EmailClient_GetRecordListItem(info_i, id_i, list_i, n)); };

    OXAString page(kPageTablePadded);
    page << OptionRow("Full Name:", TextField(kNameField, item("Names")))
         << OptionRow("Email Address:", TextField(kEmailAddressField, item("EmailAddresses")))
         << OptionRow("Login Name:", TextField(kPOPUsernameField, item("POPUsernames")))
         // The stored password is never sent back; left empty, it stays.
         << OptionRow("Password:", TextField(kPOPPasswordField, OXAString(), "password"))
         << ServerRow(info_i, id_i, n, "Incoming Server (POP):", kPOPServerKey, kPOPServerField, "POPServers")
         << ServerRow(info_i, id_i, n, "Outgoing Server (SMTP):", kSMTPServerKey, kSMTPServerField, "SMTPServers");

    const std::vector<OXAString> names =
        EmailClient_SplitList(OXAGlueDBGetLongTextFieldValue(info_i, id_i, "SignatureNames"));
    // The stored item is the decimal position of a signature in SignatureNames, not its name. It
    // is the option value posted by this form and saved as it came.
    const OXAUInt32 assigned = static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(
        EmailClient_GetRecordListItem(info_i, id_i, "AssignedSignatures", n), 10));
    OXAString selection("<select name=\"");
    selection << kSignatureField << "\">";
    // The test m == 0 gives the "Default" entry even when the list is empty. With three names the
    // options are 0, 1 and 2, and with none just 0. names[0] is not read, so an empty vector is
    // not indexed.
    for (OXAUInt32 m = 0; m == 0 || m < names.size(); ++m) {
        selection << "<option value=\"" << Decimal(m) << "\"" << (m == assigned ? " selected" : "") << ">"
                  << (m == 0 ? OXAString("Default") : Inert(names[m])) << "</option>";
    }
    selection << "</select>";
    page << OptionRow("Default Signature:", selection)
         << "\r\n<tr><td colspan=\"2\" align=\"center\">" << EmailClient_SubmitButton(kSaveUserOptions, "Save")
         << "&nbsp;" << EmailClient_SubmitButton(kMainPage, "Exit") << "</td></tr>"
         << "\r\n</table>";
    return page;
}

OXAAPI_Status EmailClient_RunClient_SaveUserOptions(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const OXAString name = Posted(info_i, kNameField);
    // A request that names this action without the form, such as a plain link, also has no name.
    // Stopping here keeps it from overwriting the stored items with empty texts; success lets the
    // options page follow.
    if (name.IsEmpty())
        return kOXAStatusSuccess;
    // The POP password is stored sealed, since any page of the region can
    // list the accounts database; the login needs it back.
    OXAString sealedPassword;
    // Sealed before the first item is set, so an unusable key leaves the record as it was. An
    // empty password needs no key and gives true with an empty seal, so the other options can
    // still be saved then.
    if (!EmailClient_SealPOPPassword(info_i, Posted(info_i, kPOPPasswordField), sealedPassword))
        return EmailClient_ReportUnusableKey(info_i);
    const OXAUInt32 n = ActivePersonality(info_i, id_i);
    SetListItem(info_i, id_i, "Names", n, name);
    SetListItem(info_i, id_i, "EmailAddresses", n, Posted(info_i, kEmailAddressField));
    SetListItem(info_i, id_i, "POPUsernames", n, Posted(info_i, kPOPUsernameField));
    // The page never shows the stored password: an empty field keeps it.
    if (sealedPassword.IsNotEmpty())
        SetListItem(info_i, id_i, "POPPasswords", n, sealedPassword);
    // A server the page did not offer (the region's) keeps the stored item.
    if (Preference(info_i, kPOPServerKey).IsEmpty())
        SetListItem(info_i, id_i, "POPServers", n, Posted(info_i, kPOPServerField));
    // The two servers are tested apart, since the region may set one and leave the other to each
    // personality.
    if (Preference(info_i, kSMTPServerKey).IsEmpty())
        SetListItem(info_i, id_i, "SMTPServers", n, Posted(info_i, kSMTPServerField));
    // Stores the option value as posted, the decimal position that DisplayUserOptions reads back
    // to mark the selected entry.
    SetListItem(info_i, id_i, "AssignedSignatures", n, Posted(info_i, kSignatureField));
    // One update covers the items set above. Its status is the step's result, so a failure ends
    // the request in RunClient instead of showing the options as if they were saved.
    return OXAGlueDBUpdateRecord(info_i, id_i);
}

bool EmailClient_Action_FindMessage(const OXAString&)
{
    return false;
}
