// The failed-mail console: the admin mode of the send-mail tag. Every screen
// is a form posting back to the page; "oxaSendMailAction" names the step.
//
// Only the domain's or the server's administrator gets in (the module
// administrator gate); anyone else gets the 401 challenge and nothing is read
// or changed. Steps
// that change something (Save, Send, DeleteMessage) are refused when posted
// from another site. Stored values are HTML-encoded wherever they are
// written, and spool files are named from the record's own "Message ID",
// never from a posted one.
#include "SendMail.h"

#include "OXAEmail.h"
#include "OXAFileSpecification.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"
#include "OXATextFile.h"
#include "OXATokenizedString.h"

#include <memory>

namespace {

// Runs the failed-mail console as a chain of posted forms over the log database its caller has
// opened. SendMail_Admin checks the login, reads the posted step and calls the function for it,
// which writes the next form or changes a record and shows the list again. Between requests the
// record ID, message ID and page number travel in hidden fields. Functions that read or change a
// record first make it current by a search and a move, because the field calls work on the current
// record. Each form is gathered in a local string and appended at the end, so a failing step adds
// no form to the output.
const char kStandardAdvice[] = "Contact the system administrator and report this problem.";
const char kIDFieldName[] = "OXAIDFIELD";
const OXAStringID kDisplayLimitParameter("displayLimit", kOXAIgnoreCase);
constexpr unsigned int kDefaultDisplayLimit = 10;
// A tag value above this is not cut down to it but replaced by the default: 50 gives 50 rows, 51
// gives 10.
constexpr unsigned int kMaximumDisplayLimit = 50;
constexpr unsigned int kShownToEntries = 3;
// A subject of up to 25 characters is shown whole. A longer one is cut to 22 characters and gets
// three dots, so it again takes 25.
constexpr OXAUInt32 kSubjectLimit = 25;
constexpr OXAUInt32 kSubjectCut = 22;

// The step comes either from the button that was pressed or, on the two confirmation pages, from a
// hidden field of this name.
const char kActionArgument[] = "oxaSendMailAction";
const char kRecordIDArgument[] = "oxaSendMailRecordID";
const char kMessageIDArgument[] = "oxaSendMailMessageID";
const char kPageArgument[] = "oxaSendMailPage";
const char kPrevPageArgument[] = "oxaSendMailPrevPage";
const char kNextPageArgument[] = "oxaSendMailNextPage";
const char kConfirmationArgument[] = "oxaSendMailConfirmation";

// The edit page's text areas: argument, label, field.
const struct
{
    // The edit page and Save both walk this table, so a row added here is shown and stored without
    // further code. The argument is the name of the text area, and the field is where its text is
    // kept.
    const char* argument;
    const char* label;
    const char* field;
    // Decides what FoldLineBreaks puts in place of a line break: a comma for address lists, a
    // space for the others.
    bool addressList;
} kEditFields[] = {
    {"oxaSendMailSMTPServer", " SMTP Server:", kSendMailField_SMTPServer, false},
    {"oxaSendMailFrom", " From:", kSendMailField_From, false},
    {"oxaSendMailReplyTo", " Reply-To:", kSendMailField_ReplyTo, false},
    {"oxaSendMailTo", " To:", kSendMailField_To, true},
    {"oxaSendMailCC", " CC:", kSendMailField_CC, true},
    {"oxaSendMailBCC", " BCC:", kSendMailField_BCC, true},
    {"oxaSendMailSubject", " Subject:", kSendMailField_Subject, false},
};

OXAString Posted(OXAModuleInfo* info_i, const char* name_i, const OXAString& default_i)
{
    OXAString value;
    // The default is what callers get when the argument was not posted, so the result alone does
    // not tell a missing argument from one posted with that value; IsPosted does.
    OXAGlueGetPostArgument(info_i, name_i, 0, value, default_i);
    return value;
}

bool IsPosted(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value;
    return OXAGlueGetPostArgument(info_i, name_i, 0, value, OXAString());
}

// A page number from its argument: no number or one below 1 gives 1.
unsigned int PostedPage(OXAModuleInfo* info_i, const char* name_i)
{
    // The number is read as signed and tested before the cast, so "-3" gives page 1 instead of a
    // huge unsigned value. A page beyond the end is not caught here; MessageListForm brings it
    // down to the last one.
    const OXASInt32 page = OXAStringUtility::GetNumericalRepresentation(Posted(info_i, name_i, "1"), 10);
    return page < 1 ? 1u : static_cast<unsigned int>(page);
}

unsigned int PostedRecordID(OXAModuleInfo* info_i)
{
    // A missing or negative ID becomes 0.
    const OXASInt32 id = OXAStringUtility::GetNumericalRepresentation(Posted(info_i, kRecordIDArgument, "0"), 10);
    return id < 0 ? 0u : static_cast<unsigned int>(id);
}

OXAString FormStart(OXAModuleInfo* info_i)
{
    // The form posts back to the page that holds the tag, whose path comes from the request and is
    // therefore encoded for the attribute.
    return "<form method=\"post\" action=\"" +
           OXAStringUtility::GetHTMLAttributeSafeString(OXAGlueGetCGIEnvironmentVariable(info_i, "SCRIPT_NAME")) +
           "\">";
}

OXAString Hidden(const char* name_i, const OXAString& value_i)
{
    return OXAString("<input type=\"hidden\" name=\"") + name_i + "\" value=\"" +
           OXAStringUtility::GetHTMLAttributeSafeString(value_i) + "\">";
}

OXAString Submit(const char* name_i, const char* value_i)
{
    // Unlike Hidden, this writes the value as it stands, so callers must pass text that is already
    // HTML, such as "&lt;&lt;".
    return OXAString("<input type=\"submit\" name=\"") + name_i + "\" value=\"" + value_i + "\">";
}

OXAString Number(unsigned int value_i)
{
    return OXAStringUtility::GetStringRepresentation(static_cast<OXAUInt32>(value_i));
}

OXAAPI_Status DatabaseFailure(OXAModuleInfo* info_i, const char* what_i, OXAAPI_Status status_i)
{
    SendMail_DatabaseError(info_i,
                           OXAString("The database system was unable to ") + what_i + " the &quot;" +
                               kSendMailDatabaseName + "&quot; database.",
                           kStandardAdvice);
    // Handing the status back lets callers report the failure and return it in one statement.
    return status_i;
}

// Search every record and make the posted one current.
OXAAPI_Status MoveToPostedRecord(OXAModuleInfo* info_i, unsigned int id_i)
{
    OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, id_i, OXAString());
    if (status != kOXAStatusSuccess)
        return DatabaseFailure(info_i, "search", status);
    status = OXAGlueDBMoveToRecord(info_i, id_i, PostedRecordID(info_i));
    if (status != kOXAStatusSuccess)
        return DatabaseFailure(info_i, "move to the requested record in", status);
    return kOXAStatusSuccess;
}

// The current record's message ID as text (digits), empty when it has none.
OXAString CurrentMessageID(OXAModuleInfo* info_i, unsigned int id_i)
{
    return OXAGlueDBGetNumberFieldValue(info_i, id_i, kSendMailField_MessageID).GetStringRepresentation();
}

// The spool file's path for a message ID, empty when it names none.
OXAString SpoolPath(OXAModuleInfo* info_i, const OXAString& messageID_i)
{
    // The record holds the bare number and the file name carries the prefix: ID 1234 belongs to
    // the file "msg1234". The name has to pass OXAEmail's own test before it becomes part of a
    // path.
    const OXAString name = "msg" + messageID_i;
    if (messageID_i.IsEmpty() || !OXAEmail::IsSpoolName(name))
        return OXAString();
    return OXAGlueGetRegionDataFolderPath(info_i, kSendMailFailedMailFolder) + name;
}

OXAString ShownTo(const OXAString& to_i)
{
    const OXATokenizedString entries(to_i, kRecipientListDelimiter);
    OXAString shown;
    // Only the first three recipients are listed. The list is split before encoding, so the
    // delimiter is looked for in the stored text and not in HTML entities.
    for (OXAUInt32 index = 0; index < entries.GetTokenCount() && index < kShownToEntries; ++index) {
        if (index > 0)
            shown.Append("<br>");
        shown.Append(OXAModuleSafeText(entries.GetToken(index)));
    }
    return shown;
}

OXAString ShownSubject(const OXAString& subject_i)
{
    if (subject_i.GetLength() <= kSubjectLimit)
        return OXAModuleSafeText(subject_i);
    // The cut is made on the stored text and the encoding follows, so an entity such as "&amp;"
    // cannot be split in the middle.
    return OXAModuleSafeText(subject_i.GetSubstring(0, kSubjectCut)) + "...";
}

OXAAPI_Status MessageListForm(OXAModuleInfo* info_i, OXAString& output_io, unsigned int id_i, unsigned int page_i)
{
    OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, id_i, OXAString());
    if (status != kOXAStatusSuccess)
        return DatabaseFailure(info_i, "search", status);
    const unsigned int count = OXAGlueDBGetResultCount(info_i, id_i);
    if (count == 0) {
        output_io.Append("No failed mail.");
        return kOXAStatusSuccess;
    }
    // Makes the first record current; the jump to a later page counts from here.
    if (OXAGlueDBMoveFirstRecord(info_i, id_i) != kOXAStatusSuccess)
        return kOXAStatusSuccess;
    unsigned int rows = kDefaultDisplayLimit;
    OXAGlueGetTagParameter(info_i, kDisplayLimitParameter, 0, rows, kDefaultDisplayLimit);
    // Keeps the row count between 1 and 50. Zero must not get through, as the page calculation
    // divides by it.
    if (rows == 0 || rows > kMaximumDisplayLimit)
        rows = kDefaultDisplayLimit;
    // Rounds up, so a partly filled page counts: 23 records at 10 rows give (23 + 9) / 10 = 3
    // pages.
    const unsigned int pages = (count + rows - 1) / rows;
    // The posted page may lie beyond the end by now, for instance after the only record on the
    // last page was deleted; it then becomes the last page there is.
    const unsigned int page = page_i > pages ? pages : (page_i < 1 ? 1 : page_i);
    if (page > 1) {
        // Skips the records of the earlier pages: page 3 at 10 rows jumps 20 records ahead, to the
        // 21st.
        status = OXAGlueDBJump(info_i, id_i, rows * (page - 1));
        if (status != kOXAStatusSuccess)
            return status;
    }

    OXAString html("<table border=\"0\" cellspacing=\"0\" cellpadding=\"3\" align=\"center\">\r\n");
    html.Append("<tr bgcolor=\"#999999\"><th>From</th><th>To</th><th>Subject</th><th>Tries</th>"
                "<th>Operation</th></tr>\r\n");
    const OXAString pageText = Number(page);
    for (unsigned int row = 0;;) {
        // Each row is a form of its own, so its three buttons send the IDs of that row along with
        // the page to come back to.
        html.Append(FormStart(info_i) + "\r\n");
        html.Append(Hidden(kRecordIDArgument, Number(OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kIDFieldName))));
        html.Append(Hidden(kMessageIDArgument, CurrentMessageID(info_i, id_i)));
        html.Append(Hidden(kPageArgument, pageText) + "\r\n");
        html.Append(OXAString("<tr bgcolor=\"") + (row % 2 == 0 ? "#cccccc" : "#aaaaaa") + "\">");
        html.Append("<td>" + OXAModuleSafeText(OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_From)) + "</td>");
        html.Append("<td>" + ShownTo(OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_To)) + "</td>");
        html.Append("<td>" + ShownSubject(OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_Subject)) +
                    "</td>");
        html.Append("<td align=\"right\">" +
                    OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(
                        OXAGlueDBGetIntegerFieldValue(info_i, id_i, kSendMailField_Attempts))) +
                    "</td>");
        html.Append("<td>" + Submit(kActionArgument, "Edit") + Submit(kActionArgument, "Send") +
                    Submit(kActionArgument, "Delete") + "</td></tr>\r\n</form>\r\n");
        // The row count is tested first, so after a full page no move is made and the last record
        // shown stays current. The move after the loop depends on this.
        if (++row >= rows || OXAGlueDBMoveNextRecord(info_i, id_i) != kOXAStatusSuccess)
            break;
    }
    html.Append(FormStart(info_i) + "\r\n<tr><td colspan=\"5\" align=\"center\">");
    // The target page travels in a hidden field next to its button, since the button's own value
    // only names the step.
    if (page > 1)
        html.Append(Hidden(kPrevPageArgument, Number(page - 1)) + Submit(kActionArgument, "&lt;&lt;"));
    // Moving on tells whether anything follows this page. With 20 records at 10 rows, page 1 can
    // move to the 11th record and gets the button; on page 2 the move past the 20th fails and
    // there is none.
    if (OXAGlueDBMoveNextRecord(info_i, id_i) == kOXAStatusSuccess)
        html.Append(Hidden(kNextPageArgument, Number(page + 1)) + Submit(kActionArgument, "&gt;&gt;"));
    html.Append("</td></tr>\r\n</form>\r\n</table>\r\n");
    output_io.Append(html);
    return kOXAStatusSuccess;
}

// The message text of a spool file: the lines after the header, up to the
// "." line or the end of the file.
OXAString SpoolText(const OXAString& path_i)
{
    OXAString text;
    if (path_i.IsEmpty())
        return text;
    try {
        const OXAFileSpecification file(path_i);
        if (!file.IsAFile())
            return text;
        std::unique_ptr<OXATextFile> spool = OXATextFile::Open(file, OXAFile::kReadOnlyPermission);
        if (!spool)
            return text;
        const OXAUInt32 size = spool->GetSize();
        bool inHeader = true;
        while (spool->GetFilePosition() < size) {
            const OXAString line = spool->ReadLine();
            // The first empty line ends the header. It is skipped along with the header lines, so
            // the text starts with the line after it.
            if (inHeader) {
                inHeader = line.IsNotEmpty();
                continue;
            }
            if (line == ".")
                break;
            // The line break goes before each line, so the text begins on a new line below the
            // opening tag.
            text.Append("\r\n" + OXAModuleSafeText(line));
        }
    } catch (...) {
        // A folder where the file should be: no text.
    }
    return text;
}

OXAAPI_Status MessageDisplayForm(OXAModuleInfo* info_i, OXAString& output_io, unsigned int id_i)
{
    const OXAAPI_Status status = MoveToPostedRecord(info_i, id_i);
    if (status != kOXAStatusSuccess)
        return status;
    OXAString html("<table border=\"0\" align=\"center\"><tr><td>\r\n");
    html.Append(FormStart(info_i) + "\r\n");
    html.Append("<b>Make any changes and select the &quot;Save&quot; button:</b>\r\n");
    html.Append("<table border=\"1\">\r\n<tr><th>Header</th><th>Value</th></tr>\r\n");
    for (const auto& field : kEditFields) {
        html.Append(OXAString("<tr><td>") + field.label + "</td><td><textarea name=\"" + field.argument +
                    "\" rows=\"2\" cols=\"30\" wrap=\"soft\">" +
                    OXAModuleSafeText(OXAGlueDBGetLongTextFieldValue(info_i, id_i, field.field)) + "</textarea></td></tr>\r\n");
    }
    html.Append("</table>\r\n");
    // The ID comes from the record just made current, and it names the spool file below.
    const OXAString messageID = CurrentMessageID(info_i, id_i);
    html.Append(Hidden(kRecordIDArgument, Number(OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kIDFieldName))));
    html.Append(Hidden(kMessageIDArgument, messageID));
    // Carried through so that Save and Cancel can return to the page of the list the user came
    // from.
    html.Append(Hidden(kPageArgument, Posted(info_i, kPageArgument, "1")) + "\r\n");
    html.Append(Submit(kActionArgument, "Save") + Submit(kActionArgument, "Cancel") + "\r\n</form>\r\n");
    html.Append("<b>Message text:</b>\r\n<pre>");
    // The posted message ID is only tested for being there; its value is not used for the path.
    if (Posted(info_i, kMessageIDArgument, OXAString()).IsNotEmpty()) {
        const OXAString path = SpoolPath(info_i, messageID);
        bool readable = false;
        try {
            // An empty path is ruled out first. The file test may throw, in which case readable
            // stays false and no text is shown.
            readable = path.IsNotEmpty() && OXAFileSpecification(path).IsAFile();
        } catch (...) {
        }
        if (readable)
            html.Append(SpoolText(path) + "\r\n</pre>\r\n</td></tr></table>");
    }
    output_io.Append(html);
    return kOXAStatusSuccess;
}

// Text areas post line ends; a stored value stays on one line (addresses
// become list entries).
OXAString FoldLineBreaks(const OXAString& value_i, bool addressList_i)
{
    OXAString value = value_i;
    value.ReplaceAll(OXAString('\0'), OXAString());
    // Trimming has to come before the replacements; otherwise a line break at the end of the area
    // would turn into a separator with nothing after it.
    value.Trim(" \t\r\n", kOXAToEnd);
    // The pair is replaced before the single characters. The other way round, one CR LF would give
    // two separators.
    value.ReplaceAll("\r\n", OXAString('\n'));
    value.ReplaceAll('\r', OXAString('\n'));
    value.ReplaceAll('\n', OXAString(addressList_i ? "," : " "));
    return value;
}

OXAAPI_Status Save(OXAModuleInfo* info_i, OXAString& output_io, unsigned int id_i)
{
    OXAAPI_Status status = MoveToPostedRecord(info_i, id_i);
    if (status != kOXAStatusSuccess)
        return status;
    OXAAPI_Status last = kOXAStatusSuccess;
    bool failed = false;
    for (const auto& field : kEditFields) {
        // An area that was not posted is stored as an empty text.
        last = OXAGlueDBSetLongTextFieldValue(
            info_i, id_i, field.field, FoldLineBreaks(Posted(info_i, field.argument, OXAString()), field.addressList));
        // All fields are tried even after a failure. The flag remembers it, because a later
        // success overwrites the last status.
        failed = failed || last != kOXAStatusSuccess;
    }
    // When an early field failed but the final one was set, the last status reads success; the
    // general failure status is returned then, so the caller does not take the save for done. The
    // record is not updated in either case.
    if (failed)
        return DatabaseFailure(info_i, "set the field values in", last != kOXAStatusSuccess ? last : kOXAStatusOperationFailed);
    status = OXAGlueDBUpdateRecord(info_i, id_i);
    if (status != kOXAStatusSuccess)
        return DatabaseFailure(info_i, "update a record to", status);
    return MessageListForm(info_i, output_io, id_i, PostedPage(info_i, kPageArgument));
}

OXAAPI_Status MailSentForm(OXAModuleInfo* info_i, OXAString& output_io)
{
    // The "Continue" button has to lead back to a page of the list, so the page number is required
    // before the form is written.
    if (!IsPosted(info_i, kPageArgument)) {
        OXAGlueSetErrorInformation(info_i, "The page ID could not be found.", "Please select an existing message.");
        return kOXAStatusNotFound;
    }
    OXAString html("<table border=\"0\" align=\"center\"><tr><td align=\"center\">\r\n");
    html.Append(FormStart(info_i) + "\r\n");
    html.Append("<b>The message is now being resent.  If successful, the message will be removed from the "
                "list.</b>\r\n");
    html.Append(Hidden(kPageArgument, Posted(info_i, kPageArgument, OXAString())));
    // The button here is named "Continue" and carries no step, so the step goes in a hidden field.
    html.Append(Hidden(kActionArgument, "PostSend"));
    html.Append("\r\n" + Submit("Continue", "Continue") + "\r\n</form>\r\n</td></tr></table>");
    output_io.Append(html);
    return kOXAStatusSuccess;
}

OXAAPI_Status Send(OXAModuleInfo* info_i, OXAString& output_io, unsigned int id_i)
{
    if (Posted(info_i, kMessageIDArgument, OXAString()).IsEmpty())
        return kOXAStatusSuccess;
    const OXAAPI_Status status = MoveToPostedRecord(info_i, id_i);
    if (status != kOXAStatusSuccess)
        return status;
    // The record stays in the log for now. The sending thread's later report settles it: "S"
    // deletes the record, another failure updates it and adds one to its attempts.
    SendMail_Resend(info_i, CurrentMessageID(info_i, id_i),
                    OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_SMTPServer),
                    OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_From),
                    OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_ReplyTo),
                    OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_Subject),
                    OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_To),
                    OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_CC),
                    OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_BCC));
    return MailSentForm(info_i, output_io);
}

OXAAPI_Status VerifyDeleteForm(OXAModuleInfo* info_i, OXAString& output_io)
{
    // One table serves twice: it names the arguments that must be present, each with its own error
    // text, and the values passed on to the "DeleteMessage" step.
    const struct
    {
        const char* argument;
        const char* missing;
    } kRequired[] = {
        {kRecordIDArgument, "The record ID could not be found."},
        {kMessageIDArgument, "The message ID could not be found."},
        {kPageArgument, "The page ID could not be found."},
    };
    for (const auto& required : kRequired) {
        if (!IsPosted(info_i, required.argument)) {
            OXAGlueSetErrorInformation(info_i, required.missing, "Please select an existing message for deletion.");
            return kOXAStatusNotFound;
        }
    }
    OXAString html("<table border=\"0\" align=\"center\"><tr><td align=\"center\">\r\n");
    html.Append(FormStart(info_i) + "\r\n");
    html.Append("Are you sure you want to delete this message?\r\n");
    for (const auto& required : kRequired)
        html.Append(Hidden(required.argument, Posted(info_i, required.argument, OXAString())));
    html.Append(Hidden(kActionArgument, "DeleteMessage") + "\r\n");
    // Both buttons post the same step; only the confirmation value tells them apart.
    html.Append(Submit(kConfirmationArgument, "Yes") + Submit(kConfirmationArgument, "No"));
    html.Append("\r\n</form>\r\n</td></tr></table>");
    output_io.Append(html);
    return kOXAStatusSuccess;
}

OXAAPI_Status DeleteMessage(OXAModuleInfo* info_i, OXAString& output_io, unsigned int id_i)
{
    const unsigned int page = PostedPage(info_i, kPageArgument);
    // Nothing is deleted without an exact "Yes". A missing confirmation counts as "No" and leads
    // back to the list.
    if (Posted(info_i, kConfirmationArgument, "No") != "Yes")
        return MessageListForm(info_i, output_io, id_i, page);
    const unsigned int recordID = PostedRecordID(info_i);
    // The spool file is named by the record, read before it goes.
    OXAString messageID;
    // If the record cannot be reached, the message ID stays empty, SpoolPath then gives an empty
    // path, and no file is touched.
    if (OXAGlueDBExecuteSearch(info_i, id_i, OXAString()) == kOXAStatusSuccess &&
        OXAGlueDBMoveToRecord(info_i, id_i, recordID) == kOXAStatusSuccess)
        messageID = CurrentMessageID(info_i, id_i);
    // The record goes before its file, so when the database refuses, the spooled message is still
    // there for a later resend.
    const OXAAPI_Status status = OXAGlueDBDeleteRecord(info_i, id_i, recordID);
    if (status != kOXAStatusSuccess)
        return DatabaseFailure(info_i, "delete a record from", status);
    if (Posted(info_i, kMessageIDArgument, OXAString()).IsEmpty())
        return kOXAStatusSuccess;
    const OXAString path = SpoolPath(info_i, messageID);
    if (path.IsNotEmpty()) {
        try {
            const OXAFileSpecification file(path);
            if (file.Exists())
                file.Delete();
        } catch (...) {
            // A folder where the spool file should be: the record alone goes.
        }
    }
    // The list is searched anew and may have become shorter: with 11 records at 10 rows, deleting
    // the one on page 2 shows page 1.
    return MessageListForm(info_i, output_io, id_i, page);
}

} // namespace

OXAAPI_Status SendMail_Admin(OXAModuleInfo* info_i, OXAString& output_io, unsigned int id_i)
{
    // Any status other than 0 ends the call here, before the step is read, with whatever the gate
    // has written to the output.
    if (const OXAAPI_Status login = OXAModuleRequireAdministrator(info_i, output_io))
        return login;

    // Without a posted step, as on the first visit, the list is shown.
    const OXAStringID step(Posted(info_i, kActionArgument, "DisplayList"), kOXAIgnoreCase);
    auto is = [&step](const char* word_i) { return step == OXAStringID(word_i, kOXAIgnoreCase); };
    // A new step that changes records or sends mail must be added here, or it would skip the check
    // for posts from another site. "Delete" is not among them because it only shows the
    // confirmation form.
    const bool changes = is("Send") || is("DeleteMessage") || is("Save");
    if (changes && OXAModuleRefusesChangeFromAnotherSite(info_i))
        return OXAModuleReportChangeFromAnotherSite(info_i);

    if (is("DisplayList"))
        return MessageListForm(info_i, output_io, id_i, 1);
    // The button's value is written with entities and a browser posts it back decoded as "<<";
    // both spellings are taken, here and for the next page.
    if (is("&lt;&lt;") || is("<<"))
        return MessageListForm(info_i, output_io, id_i, PostedPage(info_i, kPrevPageArgument));
    if (is("&gt;&gt;") || is(">>"))
        return MessageListForm(info_i, output_io, id_i, PostedPage(info_i, kNextPageArgument));
    if (is("Edit"))
        return MessageDisplayForm(info_i, output_io, id_i);
    if (is("Send"))
        return Send(info_i, output_io, id_i);
    // The message was already handed over in the "Send" step. This only returns to the list, so
    // reloading that list does not send again.
    if (is("PostSend"))
        return MessageListForm(info_i, output_io, id_i, PostedPage(info_i, kPageArgument));
    if (is("Delete"))
        return VerifyDeleteForm(info_i, output_io);
    if (is("DeleteMessage"))
        return DeleteMessage(info_i, output_io, id_i);
    if (is("Save"))
        return Save(info_i, output_io, id_i);
    if (is("Cancel"))
        return MessageListForm(info_i, output_io, id_i, PostedPage(info_i, kPageArgument));
    // An unknown step changes nothing, writes nothing and counts as success.
    return kOXAStatusSuccess;
}
