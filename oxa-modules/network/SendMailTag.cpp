// The send-mail tag: its send mode, the resend of spooled mail, and the
// database steps that open the log for the console.
#include "SendMail.h"

#include "NetworkModule.h"
#include "OXAEmail.h"
#include "OXABufferStream.h"
#include "OXAEmailAddressExpression.h"
#include "OXAFileSpecification.h"
#include "OXAFileStream.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleKeys.h"
#include "OXARegExp.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"

#include <algorithm>
#include <vector>

const char kSendMailDatabaseName[] = "__OXADB__SendMail_Log__";
// Folder below the region's data folder that holds the spooled messages. ProcessSendMail and
// SendMail_Resend both build their path from it, so that a resend looks where the first send
// spooled.
const char kSendMailFailedMailFolder[] = "FM";

namespace {

// Parameter names and modes are compared without regard to case, so a page may write mailserver or
// MAILSERVER.
const OXAStringID kModeParameter("mode", kOXAIgnoreCase);
const OXAStringID kMailServerParameter("mailServer", kOXAIgnoreCase);
const OXAStringID kGMTOffsetParameter("gmtOffset", kOXAIgnoreCase);
const OXAStringID kFromParameter("from", kOXAIgnoreCase);
const OXAStringID kFromNameParameter("fromname", kOXAIgnoreCase);
const OXAStringID kReplyToParameter("replyTo", kOXAIgnoreCase);
const OXAStringID kSubjectParameter("subject", kOXAIgnoreCase);
const OXAStringID kHeaderNameParameter("headerName", kOXAIgnoreCase);
const OXAStringID kHeaderValueParameter("headerValue", kOXAIgnoreCase);
const OXAStringID kSendAsHTMLParameter("sendAsHTML", kOXAIgnoreCase);
const OXAStringID kToParameter("to", kOXAIgnoreCase);
const OXAStringID kCCParameter("cc", kOXAIgnoreCase);
const OXAStringID kBCCParameter("bcc", kOXAIgnoreCase);
const OXAStringID kAttachmentDataParameter("attachmentData", kOXAIgnoreCase);
const OXAStringID kAttachmentFileParameter("attachmentFileLocation", kOXAIgnoreCase);

const OXAStringID kModeSendMail("sendMail", kOXAIgnoreCase);
const OXAStringID kModeSendFailedMail("sendFailedMail", kOXAIgnoreCase);
const OXAStringID kModeAdmin("admin", kOXAIgnoreCase);

// These keys are spelled out a second time in the code that edits the preferences. A key renamed
// on one side only would make the tag read its default and ignore what the administrator saved.
const char kPreferenceUseMailServerName[] = "useMailServerName";
const char kPreferenceMailServerName[] = "mailServerName";
const char kPreferenceReturnGMTOffset[] = "returnGMTOffsetByDefault";
const char kPreferenceGMTOffset[] = "gmtOffset";

const char kSendMailHeaderTextPlain[] = "Content-Type: text/plain; charset=\"us-ascii\"";
const char kSendMailHeaderTextHTML[] = "Content-Type: text/html; charset=\"us-ascii\"";
// Both bounds are themselves accepted, and they match the ends of the list offered on the
// preferences page.
constexpr int kSendMailGMTOffsetLowerBound = -12;
constexpr int kSendMailGMTOffsetUpperBound = 12;
constexpr OXAUInt32 kAttachmentBufferSize = 2048;

const char kStandardAdvice[] = "Contact the system administrator and report this problem.";

// Who names the mail server: the preference alone, the tag with the preference as fallback, or the
// tag alone.
enum ServerRule { kRuleAlways, kRuleByDefault, kRuleNever };

// The offset of the last "/", or kOXAToEnd when there is none.
OXAUInt32 FindLastSlash(const OXAString& text_i)
{
    // The index is unsigned, so it runs from the length down to 1 and the text is read at index -
    // 1; counting down to 0 with a >= test would never end. An empty text skips the loop.
    for (OXAUInt32 index = text_i.GetLength(); index > 0; --index) {
        if (text_i[index - 1] == '/')
            return index - 1;
    }
    return kOXAToEnd;
}

void Note(OXAModuleInfo* info_i, const OXAString& text_i)
{
    OXAGlueAddNoteToServerLog(info_i, text_i);
}

// The form stores "Always", "By default" or "Never"; "byDefault" is accepted as a second spelling.
// A preference never saved, an empty one and an unknown text all give the never rule, under which
// the tag must name its server.
ServerRule GetServerRule(OXAModuleInfo* info_i)
{
    OXAString rule;
    OXAGlueGetPreference(info_i, kPreferenceUseMailServerName, rule, OXAString());
    if (rule.CompareTo("always", kOXAIgnoreCase) == kOXAEqual)
        return kRuleAlways;
    if (rule.CompareTo("byDefault", kOXAIgnoreCase) == kOXAEqual ||
        rule.CompareTo("By default", kOXAIgnoreCase) == kOXAEqual)
        return kRuleByDefault;
    return kRuleNever;
}

// Decimal text as the number reader takes it: blanks, one sign, digits with
// at most one point, blanks. Checked first so that a word never reaches the
// reader (whose complaint goes to standard error).
bool IsDecimalText(const OXAString& text_i)
{
    OXAString text = text_i;
    text.Trim(' ', kOXAToEnd);
    if (text.BeginsWith('-') || text.BeginsWith('+'))
        text.RemoveSubstring(0, 1);
    // At least one digit is required, so "-", "." and an empty text fail while "5." and ".5" pass.
    // For "-5.5" the sign is removed first and the rest is checked; "1.2.3" fails at its second
    // point and "+-5" at its second sign.
    bool digit = false;
    bool point = false;
    for (OXAUInt32 index = 0; index < text.GetLength(); ++index) {
        const char c = text[index];
        if (OXAStringUtility::IsDigit(c))
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// A null number stands for "not a number". RunSendSteps relies on this to treat an unreadable
// offset like one that was not given.
OXANumber ReadNumber(const OXAString& text_i)
{
    return IsDecimalText(text_i) ? OXANumber(text_i) : OXANumber();
}

// The refusal of a value that would break a header line or an SMTP command.
OXAAPI_Status RefuseLineBreak(OXAModuleInfo* info_i, const char* parameter_i)
{
    OXAGlueSetErrorInformation(info_i,
                               OXAString("The &quot;") + parameter_i +
                                   "&quot; parameter holds a line break or a NUL character.",
                               "Remove line breaks from addresses, subjects, names and header lines.");
    return kOXAStatusInvalidValue;
}

OXAAPI_Status RefuseRecipient(OXAModuleInfo* info_i, const char* parameter_i)
{
    OXAGlueSetErrorInformation(info_i,
                               OXAString("The &quot;") + parameter_i +
                                   "&quot; parameter holds a recipient that is not a valid address.",
                               "Give each recipient as name@domain or Name &lt;name@domain&gt;, separated by commas.");
    return kOXAStatusInvalidValue;
}

// A refused address is the page's error and a pattern that does not compile is an internal one;
// the callers turn them into different statuses.
enum AddressCheck { kAddressAccepted, kAddressRefused, kAddressNoCompile };

// Accepts an address only when the pattern matches the whole text. The notes are parameters so
// that the log tells a from check from a replyTo check. Error information is set here only for a
// failed compilation; on kAddressRefused the caller has to set it, since only the caller knows
// which parameter was wrong.
AddressCheck CheckAddress(const OXAString& address_i, const char* compileFailedNote_i,
                          const char* noMatchNote_i, const char* shortMatchNote_i, OXAModuleInfo* info_i)
{
    OXARegExp expression;
    if (expression.Compile(kVDEmailAddressRegularExpression) != 0) {
        Note(info_i, compileFailedNote_i);
        OXAGlueSetErrorInformation(info_i, "The compilation of the regular expression failed.",
                                   "Carefully check the syntax of the regular expression for misplaced symbols.");
        return kAddressNoCompile;
    }
    if (!expression.Execute(address_i, 0)) {
        Note(info_i, noMatchNote_i);
        return kAddressRefused;
    }
    OXAUInt32 start = 0;
    OXAUInt32 length = 0;
    expression.GetMatch(start, length);
    // Execute also succeeds on a match inside a longer text, so the match must start at 0 and span
    // the full length. An address with other text before or after it is refused here.
    if (start != 0 || length != address_i.GetLength()) {
        Note(info_i, shortMatchNote_i);
        return kAddressRefused;
    }
    return kAddressAccepted;
}

// Every occurrence of the parameter, in page order.
std::vector<OXAString> GetAll(OXAModuleInfo* info_i, const OXAStringID& name_i)
{
    std::vector<OXAString> values;
    OXAString value;
    for (unsigned int index = 0; OXAGlueGetTagParameter(info_i, name_i, index, value, OXAString()); ++index)
        values.push_back(value);
    return values;
}

// Each line end of the body becomes CR LF.
OXAString GetMessageText(const OXAString& body_i)
{
    OXAString text = body_i;
    // The order matters. CR LF is first reduced to a single CR, then a lone LF becomes CR, and
    // only then does each CR grow into CR LF. For "a\r\nb\nc" the steps give "a\rb\nc", "a\rb\rc"
    // and "a\r\nb\r\nc". Without the first step a CR LF would end as two line ends.
    text.ReplaceAll("\r\n", OXAString('\r'));
    text.ReplaceAll('\n', OXAString('\r'));
    text.ReplaceAll('\r', OXAString("\r\n"));
    return text;
}

// The file attachments; 0, or the status of the first refused one (which
// ends the list).
OXAAPI_Status AddFileAttachments(OXAModuleInfo* info_i, OXAEmail& email_io)
{
    for (const OXAString& location : GetAll(info_i, kAttachmentFileParameter)) {
        // Relative to the page's folder and confined to the region.
        OXAString path = location;
        if (!OXAGlueVerifyRegionContainsFile(info_i, path)) {
            Note(info_i, "added an attachment from file FAILED " + location);
            OXAGlueSetErrorInformation(info_i, "The attachment file is outside the region.",
                                       "Attach only files of the page's own region.");
            return kOXAStatusNotAuthorized;
        }
        // From here on the file is reached through path, as the region check left it, while
        // location, the page's own text, serves for the log and the attachment's name.
        try {
            const OXAFileSpecification file(path);
            if (!file.Exists() || !file.IsAFile()) {
                Note(info_i, "added an attachment from file FAILED " + location);
                OXAGlueSetErrorInformation(info_i, "File not found!", "Check to see if the file actually exists.");
                return kOXAStatusFileNotFound;
            }
            // The recipient sees only the last part of the location: for "docs/price.pdf" the
            // slash is at 4, five characters go and "price.pdf" remains. A location without a
            // slash is used whole.
            OXAString name = location;
            const OXAUInt32 slash = FindLastSlash(name);
            if (slash != kOXAToEnd)
                name.RemoveSubstring(0, slash + 1);
            const OXAFileStream stream(file, kAttachmentBufferSize);
            email_io.AddAttachment(stream, OXAEmail::kBase64Encoding, name, static_cast<int>(file.GetSize()));
            Note(info_i, "added an attachment from file " + location);
        } catch (const OXAFileSystemItem::IsNotAFile&) {
            Note(info_i, "added an attachment from file FAILED " + location);
            OXAGlueSetErrorInformation(info_i, "File not found!", "Check to see if the file actually exists.");
            return kOXAStatusFileNotFound;
        } catch (...) {
            Note(info_i, "added an attachment from file FAILED " + location);
            OXAGlueSetErrorInformation(info_i, "Internal File System Error",
                                       "Report this error to your System Administrator");
            return kOXAStatusOperationFailed;
        }
    }
    return kOXAStatusSuccess;
}

// Sets up one message from the tag's parameters and hands it to Send. The steps run in a fixed
// order and the first bad value returns its status, so nothing is sent when the server, offset,
// sender, a header line or a recipient is refused. Attachments differ: a refused file ends the
// attachment list, but the message still goes out and the refusal is returned afterwards.
OXAAPI_Status RunSendSteps(OXAModuleInfo* info_i, OXAString& output_io, const OXAString& folder_i,
                           const OXAString& statusURL_i)
{
    OXAEmail email(folder_i, statusURL_i);
    email.AddModuleProxy(info_i);
    SendMail_DirectReport(info_i, email);

    // The mail server.
    OXAString server;
    OXAString parameterServer;
    // Under the always rule a mailServer parameter in the tag is not even read. Under the
    // by-default rule the preference is read only if the tag has no such parameter.
    switch (GetServerRule(info_i)) {
    case kRuleAlways:
        Note(info_i, "mail server name preference always");
        OXAGlueGetPreference(info_i, kPreferenceMailServerName, server, OXAString());
        break;
    case kRuleByDefault:
        Note(info_i, "mail server name preference by default");
        if (!OXAGlueGetTagParameter(info_i, kMailServerParameter, 0, server, OXAString()))
            OXAGlueGetPreference(info_i, kPreferenceMailServerName, server, OXAString());
        break;
    case kRuleNever:
        Note(info_i, "mail server name preference as required parameter");
        if (!OXAGlueGetRequiredTagParameter(info_i, kMailServerParameter, 0, server)) {
            Note(info_i, "mail server name preference as required parameter - missing");
            return kOXAStatusMissingRequiredParameter;
        }
        Note(info_i, "mail server name preference as required parameter - found");
        break;
    }
    // This check follows all three rules, so it also catches a preference that was never filled
    // in.
    if (server.IsEmpty()) {
        Note(info_i, "mail server param empty");
        return kOXAStatusMissingRequiredParameter;
    }
    // The test also covers a server name from the preferences, though the message then still names
    // the mailServer parameter.
    if (OXAEmail::HoldsLineBreak(server))
        return RefuseLineBreak(info_i, "mailServer");
    Note(info_i, "mail server to use " + server);
    email.SetMailServer(server);

    // The time zone: the tag's offset, else the preferences'.
    OXAString offsetText;
    OXANumber offset;
    if (OXAGlueGetTagParameter(info_i, kGMTOffsetParameter, 0, offsetText, OXAString()))
        offset = ReadNumber(offsetText);
    // Null here means that the tag gave no offset or gave one that is no number, such as "abc";
    // both fall back to the preferences. If the preference is off as well, the offset stays null
    // and is passed on as null.
    if (offset.IsNull()) {
        OXAString byDefault;
        OXAGlueGetPreference(info_i, kPreferenceReturnGMTOffset, byDefault, "no");
        if (static_cast<bool>(byDefault)) {
            OXAGlueGetPreference(info_i, kPreferenceGMTOffset, offsetText, "0");
            offset = ReadNumber(offsetText);
        }
    }
    // Checks the tag's offset and the preference's alike. A readable number out of range is
    // refused, not replaced by the preference: "13" ends the send, "-12" and "12" pass.
    if (offset.IsNotNull() && (offset < kSendMailGMTOffsetLowerBound || offset > kSendMailGMTOffsetUpperBound)) {
        OXAGlueSetErrorInformation(info_i, "The GMT offset is invalid.", "Please provide a valid GMT offset.");
        return kOXAStatusInvalidParameterValue;
    }
    email.SetGMTOffset(offset);

    // The sender.
    OXAString from;
    if (!OXAGlueGetRequiredTagParameter(info_i, kFromParameter, 0, from)) {
        Note(info_i, "mail from not found");
        return kOXAStatusMissingRequiredParameter;
    }
    Note(info_i, "mail from submitted as " + from);
    switch (CheckAddress(from, "mail regex compile failed", "mail from regex validation failed to execute",
                         "mail from regex validation failed", info_i)) {
    case kAddressNoCompile:
        return kOXAStatusOperationFailed;
    case kAddressRefused:
        OXAGlueSetErrorInformation(info_i, "The from address is not a valid email address.",
                                   "Validate the email address before submitting to the sendmail tag.");
        return kOXAStatusInvalidValue;
    case kAddressAccepted:
        break;
    }
    Note(info_i, "mail from to be used as " + from);
    email.SetFrom(from);

    OXAString fromName;
    if (OXAGlueGetTagParameter(info_i, kFromNameParameter, 0, fromName, OXAString())) {
        if (OXAEmail::HoldsLineBreak(fromName))
            return RefuseLineBreak(info_i, "fromname");
        email.SetFromname(fromName);
    }

    OXAString replyTo;
    if (OXAGlueGetTagParameter(info_i, kReplyToParameter, 0, replyTo, OXAString())) {
        // An empty replyTo skips the address check but is still passed to SetReplyTo, so a page
        // may fill the parameter from a field the visitor left blank.
        if (replyTo.IsNotEmpty()) {
            if (OXAEmail::HoldsLineBreak(replyTo))
                return RefuseLineBreak(info_i, "replyTo");
            switch (CheckAddress(replyTo, "reply to validator compilation failed",
                                 "reply to validator execution failed", "reply to validator failed", info_i)) {
            case kAddressNoCompile:
                return kOXAStatusOperationFailed;
            case kAddressRefused:
                OXAGlueSetErrorInformation(info_i, "The replyTo address is not a valid email address.",
                                           "Validate the email address before submitting to the sendmail tag.");
                return kOXAStatusInvalidValue;
            case kAddressAccepted:
                break;
            }
            Note(info_i, "reply to to be used " + replyTo);
        }
        email.SetReplyTo(replyTo);
    }

    OXAString subject;
    if (OXAGlueGetTagParameter(info_i, kSubjectParameter, 0, subject, OXAString())) {
        if (OXAEmail::HoldsLineBreak(subject))
            return RefuseLineBreak(info_i, "subject");
        Note(info_i, "subject to be used " + subject);
        email.SetSubject(subject);
    } else {
        Note(info_i, "subject not to be used ");
    }

    // Extra header lines: a headerValue counts only right after its
    // headerName.
    OXAString headerLines;
    OXAString pendingName;
    bool namePending = false;
    OXAStringID name;
    OXAString value;
    // Walks all parameters by position, because a name and its value are paired only by standing
    // next to each other. With headerName X-A, headerValue 1, headerValue 2 the line "X-A: 1"
    // results and the 2 is dropped, since the first value cleared namePending. Another parameter
    // in between breaks the pair, and a second headerName replaces the first.
    for (unsigned int index = 0; OXAGlueGetTagParameterByIndex(info_i, index, name, value); ++index) {
        if (name == kHeaderNameParameter) {
            if (OXAEmail::HoldsLineBreak(value))
                return RefuseLineBreak(info_i, "headerName");
            pendingName = value;
            namePending = true;
        } else if (name == kHeaderValueParameter) {
            if (OXAEmail::HoldsLineBreak(value))
                return RefuseLineBreak(info_i, "headerValue");
            if (namePending) {
                // The separator goes between lines only, so the finished text has no CR LF at its
                // end.
                if (headerLines.IsNotEmpty())
                    headerLines.Append("\r\n");
                headerLines.Append(pendingName + ": " + value);
            }
            namePending = false;
            pendingName.Empty();
        } else {
            namePending = false;
            pendingName.Empty();
        }
    }
    // Header lines from the page replace the standard content header altogether: sendAsHTML is
    // then not read and no Content-Type is added. A page that adds just one header of its own has
    // to supply the Content-Type as well.
    if (headerLines.IsNotEmpty()) {
        email.SetContentHeader(headerLines);
    } else {
        bool html = false;
        OXAGlueGetTagParameter(info_i, kSendAsHTMLParameter, 0, html, false);
        email.SetSendAsHTML(html);
        email.SetContentHeader(html ? kSendMailHeaderTextHTML : kSendMailHeaderTextPlain);
    }

    email.SetMessage(GetMessageText(OXAGlueGetTagBody(info_i)));

    // Recipients, kept on one line each.
    OXAString firstTo;
    // This call only makes sure that a "to" exists and lets the glue report a missing one. The
    // value itself is read again with all its repetitions in the loop below.
    if (!OXAGlueGetRequiredTagParameter(info_i, kToParameter, 0, firstTo))
        return kOXAStatusMissingRequiredParameter;
    // One row for each kind of recipient, so that to, cc and bcc pass the same checks. The member
    // pointer picks the OXAEmail method that takes the address.
    const struct
    {
        const OXAStringID& parameter;
        const char* name;
        const char* note;
        void (OXAEmail::*add)(const OXAString&);
    } kRecipientKinds[] = {
        {kToParameter, "to", "send to ", &OXAEmail::AddTo},
        {kCCParameter, "cc", "cc to ", &OXAEmail::AddCC},
        {kBCCParameter, "bcc", "bcc to ", &OXAEmail::AddBCC},
    };
    for (const auto& kind : kRecipientKinds) {
        for (const OXAString& address : GetAll(info_i, kind.parameter)) {
            if (OXAEmail::HoldsLineBreak(address))
                return RefuseLineBreak(info_i, kind.name);
            // Split at "," into envelope recipients, a value must give
            // addresses only ("Doe, Jane" <jane@x> gives one).
            std::vector<OXAString> addresses;
            if (!OXAEmail::GetEnvelopeAddresses(address, addresses))
                return RefuseRecipient(info_i, kind.name);
            Note(info_i, kind.note + address);
            (email.*kind.add)(address);
        }
    }

    // Attachments, all Base64. A data attachment is named by its place,
    // never after its data.
    unsigned int dataCount = 0;
    for (const OXAString& data : GetAll(info_i, kAttachmentDataParameter)) {
        // Counted before use, so the first data attachment is "attachment1". The stream below
        // lasts for this pass of the loop only, so AddAttachment must be finished with it when it
        // returns.
        ++dataCount;
        const OXABufferStream stream(data.GetCStringAccess(), data.GetLength());
        email.AddAttachment(stream, OXAEmail::kBase64Encoding,
                            "attachment" + OXAStringUtility::GetStringRepresentation(dataCount), -1);
        Note(info_i, "added an attachment from data");
    }
    const OXAAPI_Status attachmentStatus = AddFileAttachments(info_i, email);

    Note(info_i, "email thread started asynchronously");
    // Everything set on the email has to be set before this call.
    email.Send(0);
    output_io.Empty();
    return attachmentStatus;
}

// What the log keeps of a message and a resend needs. The to, cc and bcc texts are whole lists,
// split again in SendMail_Resend.
struct SpooledMessage
{
    OXANumber messageID;
    OXAString server, from, replyTo, subject, to, cc, bcc;
};

// Resends the oldest records with status "F" whose spool file exists, at
// most kSendMailResendLimit of them.
OXAAPI_Status ResendFailedMail(OXAModuleInfo* info_i, unsigned int id_i, const OXAString& folder_i)
{
    OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, id_i, OXAString());
    if (status != kOXAStatusSuccess) {
        SendMail_DatabaseError(info_i,
                               OXAString("The database system was unable to search the &quot;") +
                                   kSendMailDatabaseName + "&quot; database.",
                               kStandardAdvice);
        return status;
    }
    std::vector<SpooledMessage> messages;
    // An empty result is no error: the list stays empty and the function ends with success.
    if (OXAGlueDBGetResultCount(info_i, id_i) > 0 && OXAGlueDBMoveFirstRecord(info_i, id_i) == kOXAStatusSuccess) {
        do {
            // The status is tested here, not in the search. In a do loop, continue jumps to the
            // condition, so the skipped record is still followed by the move to the next one.
            if (OXAGlueDBGetTextFieldValue(info_i, id_i, kSendMailField_Status) != "F")
                continue;
            SpooledMessage message;
            message.messageID = OXAGlueDBGetNumberFieldValue(info_i, id_i, kSendMailField_MessageID);
            message.server = OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_SMTPServer);
            message.from = OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_From);
            message.replyTo = OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_ReplyTo);
            message.subject = OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_Subject);
            message.to = OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_To);
            message.cc = OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_CC);
            message.bcc = OXAGlueDBGetLongTextFieldValue(info_i, id_i, kSendMailField_BCC);
            messages.push_back(message);
        } while (OXAGlueDBMoveNextRecord(info_i, id_i) == kOXAStatusSuccess);
    }
    // Spool names grow with time: the smallest is the oldest.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const SpooledMessage& a, const SpooledMessage& b) { return a.messageID < b.messageID; });
    unsigned int sent = 0;
    // Sending starts only after all records are read, because the oldest can be chosen only from
    // the complete list.
    for (const SpooledMessage& message : messages) {
        // The limit counts messages that SendMail_Resend reported as sent. A record without a
        // spool file, or one whose resend failed, does not use up a place, so the loop goes on to
        // newer ones.
        if (sent == kSendMailResendLimit)
            break;
        const OXAString messageID = message.messageID.GetStringRepresentation();
        const OXAString name = "msg" + messageID;
        // The name is checked before it becomes part of a path. The folder and the name are joined
        // directly, as with "msg1234", so folder_i must already end in its separator.
        if (!OXAEmail::IsSpoolName(name) || !OXAFileSpecification(folder_i + name).Exists())
            continue;
        if (SendMail_Resend(info_i, messageID, message.server, message.from, message.replyTo, message.subject,
                            message.to, message.cc, message.bcc))
            ++sent;
    }
    return kOXAStatusSuccess;
}

// Opens the log, runs the step for the mode and closes the log again. Once the log is open there
// must be no early return: the step's status is kept and returned after the close. A mode that is
// neither sendFailedMail nor admin opens and closes the log and leaves the output as it was.
OXAAPI_Status RunDatabaseSteps(OXAModuleInfo* info_i, OXAString& output_io, const OXAStringID& mode_i,
                               const OXAString& folder_i)
{
    unsigned int id = 0;
    OXAAPI_Status status = SendMail_OpenLogDatabase(info_i, id);
    if (status != kOXAStatusSuccess)
        return status;
    if (mode_i == kModeSendFailedMail) {
        status = ResendFailedMail(info_i, id, folder_i);
        output_io.Empty();
    } else if (mode_i == kModeAdmin) {
        status = SendMail_Admin(info_i, output_io, id);
    }
    OXAGlueDBCloseDatabase(info_i, id);
    OXAGlueDBTerminate(info_i);
    return status;
}

} // namespace

// The same message goes to two places: the error information for the page and the server log. The
// advice goes to the page only.
void SendMail_DatabaseError(OXAModuleInfo* info_i, const OXAString& message_i, const OXAString& advice_i)
{
    OXAGlueSetErrorInformation(info_i, message_i, advice_i);
    OXAGlueAddErrorToServerLog(info_i, message_i);
}

// The address of the send-mail action in the folder of the running page. For the script
// "/shop/mail" the last slash is at 5, the text from 6 on is removed and "/shop/" remains,
// followed by the action's name. Without a slash the root folder is used.
OXAString SendMail_GetStatusURL(OXAModuleInfo* info_i)
{
    OXAString folder = OXAGlueGetCGIEnvironmentVariable(info_i, "SCRIPT_NAME");
    const OXAUInt32 slash = FindLastSlash(folder);
    if (slash != kOXAToEnd)
        folder.RemoveSubstring(slash + 1, kOXAToEnd);
    else
        folder = "/";
    return "http://" + OXAGlueGetVirtualHost(info_i) + folder + ourSendMailAction.GetString();
}

// Tells the email where to post its report and how to seal it; call it before Send. The result
// says only whether a usable address was found. Both callers here ignore it, so a message is sent
// even when its outcome cannot be reported.
bool SendMail_DirectReport(OXAModuleInfo* info_i, OXAEmail& email_io)
{
    const OXAString address = OXAGlueGetCGIEnvironmentVariable(info_i, "SERVER_ADDR");
    const OXAString portText = OXAGlueGetCGIEnvironmentVariable(info_i, "SERVER_LOCAL_PORT");
    const OXASInt32 port = OXAStringUtility::GetNumericalRepresentation(portText, 10);
    // Only ports 1 to 65535 get past this test, so the cast to 16 bits below loses nothing.
    if (address.IsEmpty() || port <= 0 || port > 65535) {
        // Never the host the visitor named: a peer that is no address
        // posts nothing.
        email_io.SetReportAddress("none", 0);
        OXAGlueAddWarningToServerLog(info_i, "The request has no local address: send-mail reports are not posted.");
        return false;
    }
    email_io.SetReportAddress(address, static_cast<OXAUInt16>(port));
    // The action takes only sealed reports: anyone may reach it, also from
    // the server's own address (a proxy on the same host).
    OXAString key;
    if (!OXAModuleGetKey(info_i, kSendMailReportKey, key)) {
        OXAGlueAddWarningToServerLog(info_i, "The send-mail report key is not usable: reports are not taken.");
        // True although no sealer was set, because the address is in place. The message still goes
        // out, but its report will not be accepted.
        return true;
    }
    // The key is captured by value: the email keeps the sealer and calls it after this function
    // has returned, when the local key no longer exists.
    email_io.SetReportSealer([key](const OXAString& text_i) {
        return OXAModuleSealWithKey(key, kSendMailReportKey.setting, text_i);
    });
    return true;
}

// Sends a spooled message again under its old name, "msg" followed by the ID. Only the server,
// sender, reply address, subject and recipients are set, from the log record; unlike a first send,
// no text, content header or attachment is given here. The result is that of Send, which
// ResendFailedMail counts.
bool SendMail_Resend(OXAModuleInfo* info_i, const OXAString& messageID_i, const OXAString& server_i,
                     const OXAString& from_i, const OXAString& replyTo_i, const OXAString& subject_i,
                     const OXAString& to_i, const OXAString& cc_i, const OXAString& bcc_i)
{
    const OXAString folder = OXAGlueGetRegionDataFolderPath(info_i, kSendMailFailedMailFolder);
    OXAEmail email(folder, "msg" + messageID_i, SendMail_GetStatusURL(info_i));
    email.AddModuleProxy(info_i);
    SendMail_DirectReport(info_i, email);
    email.SetMailServer(server_i);
    email.SetFrom(from_i);
    email.SetReplyTo(replyTo_i);
    email.SetSubject(subject_i);
    const struct
    {
        const OXAString& list;
        void (OXAEmail::*add)(const OXAString&);
    } kLists[] = {{to_i, &OXAEmail::AddTo}, {cc_i, &OXAEmail::AddCC}, {bcc_i, &OXAEmail::AddBCC}};
    for (const auto& list : kLists) {
        // Each logged list is one text, split at the delimiter so that every recipient is added by
        // its own call.
        const OXATokenizedString pieces(list.list, kRecipientListDelimiter);
        for (OXAUInt32 index = 0; index < pieces.GetTokenCount(); ++index)
            (email.*list.add)(pieces.GetToken(index));
    }
    return email.Send(0);
}

OXAAPI_Status ProcessSendMail(OXAModuleInfo* info_i, OXAString& output_io)
{
    Note(info_i, "begin process send mail");
    OXAStringID mode;
    // A tag without a mode sends mail. The mode decides which path runs: sending never opens the
    // log database here, while the other modes go through RunDatabaseSteps.
    OXAGlueGetTagParameter(info_i, kModeParameter, 0, mode, kModeSendMail);

    const OXAString statusURL = SendMail_GetStatusURL(info_i);
    Note(info_i, "failed mail URL = " + statusURL);
    const OXAString folder = OXAGlueGetRegionDataFolderPath(info_i, kSendMailFailedMailFolder);
    Note(info_i, "failed mail folder path = " + folder);

    if (mode == kModeSendMail)
        return RunSendSteps(info_i, output_io, folder, statusURL);
    // The console reads nothing before the administrator has logged in.
    if (mode == kModeAdmin) {
        // Any status other than 0 ends the call before the database is opened, and output_io is
        // left as the login step wrote it.
        if (const OXAAPI_Status login = OXAModuleRequireAdministrator(info_i, output_io))
            return login;
    }
    return RunDatabaseSteps(info_i, output_io, mode, folder);
}
