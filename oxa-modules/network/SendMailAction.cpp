// The failed-mail log: its database's fields and the "SendMail" action that
// turns each report of a sending thread into a record change.
#include "SendMail.h"

#include "OXAEmail.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

#include <vector>

// Turns each report of a sending thread into at most one change of the failed-mail log: a record
// is added, updated or deleted. ProcessSendMailAction checks the report's origin and seal, opens
// the log, hands the record work to ApplyReport, then closes the log and ends the database
// services. Opening also gives a log with too few fields its full set, for which ReopenLog
// switches to exclusive access and back. The functions share one open database ID and the
// database's current record, so an existing record must be found and moved to before its fields
// are read or changed.
const OXAModuleKeyName kSendMailReportKey = {"OXA_SENDMAIL_REPORT_KEY", nullptr};

// These texts are the field names inside the stored database and also go into the search
// expression. Opening the log compares only the number of fields, so after a rename a log already
// built would keep its old names without being rebuilt.
const char kSendMailField_MessageID[] = "Message ID";
const char kSendMailField_Status[] = "Status";
const char kSendMailField_Attempts[] = "Attempts";
const char kSendMailField_SMTPServer[] = "SMTP Server";
const char kSendMailField_From[] = "From";
const char kSendMailField_ReplyTo[] = "ReplyTo";
const char kSendMailField_To[] = "To";
const char kSendMailField_CC[] = "CC";
const char kSendMailField_BCC[] = "BCC";
const char kSendMailField_Subject[] = "Subject";
const char kSendMailField_Info[] = "Info";

namespace {

const char kStandardAdvice[] = "Contact the system administrator and report this problem.";
const char kIDFieldName[] = "OXAIDFIELD";
// The longest message ID accepted, in digits, and also the precision of the number made from it,
// so an ID that passes the length check fits the number.
constexpr int kMessageIDPrecision = 25;

// Descriptor words: flags, kind and length.
constexpr unsigned int kIndexed = 0x02u << 24;
constexpr unsigned int kUnique = 0x04u << 24;
constexpr unsigned int kInteger = 2u << 16;
constexpr unsigned int kNumber = 5u << 16;
constexpr unsigned int kText = 6u << 16;
constexpr unsigned int kLongText = 7u << 16;

// Each descriptor is one word put together with OR: flags in the top byte, kind in the next,
// length in the low 16 bits. Status is 0x02000000 | 0x00060000 | 1 = 0x02060001, an indexed text
// of length 1, enough for "F" or "S". The table must hold kSendMailFieldCount entries: with fewer,
// a freshly built log would count as unbuilt at the next opening.
const struct
{
    const char* name;
    unsigned int descriptor;
} kFields[] = {
    {kSendMailField_MessageID, kUnique | kNumber},
    {kSendMailField_Status, kIndexed | kText | 1},
    {kSendMailField_Attempts, kIndexed | kInteger},
    {kSendMailField_SMTPServer, kLongText},
    {kSendMailField_From, kLongText},
    {kSendMailField_ReplyTo, kLongText},
    {kSendMailField_To, kLongText},
    {kSendMailField_CC, kLongText},
    {kSendMailField_BCC, kLongText},
    {kSendMailField_Subject, kLongText},
    {kSendMailField_Info, kLongText},
};

OXAString DatabaseMessage(const char* what_i)
{
    // The argument has to end in the word that leads up to the database name, as "create a record
    // in" does.
    return OXAString("The database system was unable to ") + what_i + " the &quot;" + kSendMailDatabaseName +
           "&quot; database.";
}

// The posted arguments of a report besides "MessageID" and "Status".
struct Report
{
    // An argument that was not posted leaves its member empty, and UpdateRecord then writes that
    // empty text over the stored value.
    OXAString status, server, from, replyTo, to, cc, bcc, subject, info;
};

OXAString PostArgument(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value;
    OXAGlueGetPostArgument(info_i, name_i, 0, value, OXAString());
    return value;
}

// The fields of a new record, in order, stopping at the first failure.
OXAAPI_Status StoreNewRecord(OXAModuleInfo* info_i, unsigned int id_i, const OXANumber& messageID_i,
                             const Report& report_i)
{
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id_i);
    if (status != kOXAStatusSuccess) {
        SendMail_DatabaseError(info_i, DatabaseMessage("create a record in"), kStandardAdvice);
        return status;
    }
    // Each step runs only while the status is still success, so the first failure is the one
    // returned and the record is not added.
    status = OXAGlueDBSetNumberFieldValue(info_i, id_i, kSendMailField_MessageID, messageID_i);
    if (status == kOXAStatusSuccess)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kSendMailField_Status, report_i.status);
    if (status == kOXAStatusSuccess)
        status = OXAGlueDBSetIntegerFieldValue(info_i, id_i, kSendMailField_Attempts, 1);
    // The table holds references into the caller's report, not copies, so it must not outlive this
    // call.
    const struct
    {
        const char* field;
        const OXAString& value;
    } kTexts[] = {
        {kSendMailField_SMTPServer, report_i.server}, {kSendMailField_From, report_i.from},
        {kSendMailField_ReplyTo, report_i.replyTo},   {kSendMailField_To, report_i.to},
        {kSendMailField_CC, report_i.cc},             {kSendMailField_BCC, report_i.bcc},
        {kSendMailField_Subject, report_i.subject},   {kSendMailField_Info, report_i.info},
    };
    for (const auto& text : kTexts) {
        if (status != kOXAStatusSuccess)
            break;
        status = OXAGlueDBSetLongTextFieldValue(info_i, id_i, text.field, text.value);
    }
    if (status != kOXAStatusSuccess) {
        SendMail_DatabaseError(info_i, DatabaseMessage("set the field values in"), kStandardAdvice);
        return status;
    }
    status = OXAGlueDBAddRecord(info_i, id_i);
    if (status != kOXAStatusSuccess)
        SendMail_DatabaseError(info_i, DatabaseMessage("add a record to"), kStandardAdvice);
    return status;
}

// Every field is written even after a failure; the record is then not
// updated.
OXAAPI_Status UpdateRecord(OXAModuleInfo* info_i, unsigned int id_i, const Report& report_i)
{
    // The count comes from the record itself, since a report carries none: a record stored with 1
    // attempt has 2 after its next failed resend.
    const int attempts = OXAGlueDBGetIntegerFieldValue(info_i, id_i, kSendMailField_Attempts) + 1;
    OXAAPI_Status failed = kOXAStatusSuccess;
    // Remembers the latest failure; a later success does not clear it, so one field that could not
    // be set is enough to stop the update below.
    auto keep = [&failed](OXAAPI_Status status_i) {
        if (status_i != kOXAStatusSuccess)
            failed = status_i;
    };
    keep(OXAGlueDBSetTextFieldValue(info_i, id_i, kSendMailField_Status, report_i.status));
    keep(OXAGlueDBSetIntegerFieldValue(info_i, id_i, kSendMailField_Attempts, attempts));
    keep(OXAGlueDBSetLongTextFieldValue(info_i, id_i, kSendMailField_Info, report_i.info));
    keep(OXAGlueDBSetLongTextFieldValue(info_i, id_i, kSendMailField_SMTPServer, report_i.server));
    keep(OXAGlueDBSetLongTextFieldValue(info_i, id_i, kSendMailField_From, report_i.from));
    keep(OXAGlueDBSetLongTextFieldValue(info_i, id_i, kSendMailField_ReplyTo, report_i.replyTo));
    keep(OXAGlueDBSetLongTextFieldValue(info_i, id_i, kSendMailField_To, report_i.to));
    keep(OXAGlueDBSetLongTextFieldValue(info_i, id_i, kSendMailField_CC, report_i.cc));
    keep(OXAGlueDBSetLongTextFieldValue(info_i, id_i, kSendMailField_BCC, report_i.bcc));
    keep(OXAGlueDBSetLongTextFieldValue(info_i, id_i, kSendMailField_Subject, report_i.subject));
    if (failed != kOXAStatusSuccess) {
        SendMail_DatabaseError(info_i, DatabaseMessage("set the field values in"), kStandardAdvice);
        return failed;
    }
    const OXAAPI_Status status = OXAGlueDBUpdateRecord(info_i, id_i);
    if (status != kOXAStatusSuccess)
        SendMail_DatabaseError(info_i, DatabaseMessage("update a record to"), kStandardAdvice);
    return status;
}

// The record work of one report on the open database.
OXAAPI_Status ApplyReport(OXAModuleInfo* info_i, unsigned int id_i)
{
    OXAString messageText;
    // A report without a message ID or, further down, without a status changes nothing and still
    // counts as success.
    if (!OXAGlueGetPostArgument(info_i, "MessageID", 0, messageText, OXAString()))
        return kOXAStatusSuccess;
    // Reports may name the message as its spool file does: "msg1234" and "1234" both lead to the
    // record 1234.
    if (messageText.BeginsWith("msg", kOXAIgnoreCase))
        messageText.RemoveSubstring(0, 3);
    // Only digits reach the search (and name a spool file).
    bool digits = messageText.IsNotEmpty() && messageText.GetLength() <= kMessageIDPrecision;
    // An empty or overlong ID fails before the loop, and the loop ends at the first character that
    // is no digit: "12a4" stops at index 2.
    for (OXAUInt32 index = 0; digits && index < messageText.GetLength(); ++index)
        digits = OXAStringUtility::IsDigit(messageText[index]);
    if (!digits) {
        OXAGlueAddErrorToServerLog(info_i, "A send-mail report named no message: its message ID is not a number.");
        return kOXAStatusInvalidFormat;
    }
    // The search below uses this number's own text form rather than the posted characters, so the
    // value is written as the number class writes it.
    const OXANumber messageID(kMessageIDPrecision, 0, messageText);

    Report report;
    if (!OXAGlueGetPostArgument(info_i, "Status", 0, report.status, OXAString()))
        return kOXAStatusSuccess;
    report.server = PostArgument(info_i, "SMTPServer");
    report.from = PostArgument(info_i, "From");
    report.replyTo = PostArgument(info_i, "ReplyTo");
    report.to = PostArgument(info_i, "To");
    report.cc = PostArgument(info_i, "CC");
    report.bcc = PostArgument(info_i, "BCC");
    report.subject = PostArgument(info_i, "Subject");
    report.info = PostArgument(info_i, "Info");

    OXAAPI_Status status = OXAGlueDBExecuteSearch(
        info_i, id_i, OXAString(kSendMailField_MessageID) + " = '" + messageID.GetStringRepresentation() + "'");
    if (status != kOXAStatusSuccess) {
        SendMail_DatabaseError(info_i, DatabaseMessage("search"), kStandardAdvice);
        return status;
    }
    // With no record there is something to log only when the message failed. A message delivered
    // at the first try reports "S", finds no record and leaves the log as it was.
    if (OXAGlueDBGetResultCount(info_i, id_i) == 0) {
        if (report.status == "F")
            return StoreNewRecord(info_i, id_i, messageID, report);
        return kOXAStatusSuccess;
    }
    // The message ID field is unique, so the first record found is the only one for this message.
    // It must be current before the delete or update below.
    status = OXAGlueDBMoveFirstRecord(info_i, id_i);
    if (status != kOXAStatusSuccess) {
        SendMail_DatabaseError(info_i, DatabaseMessage("move to the requested record in"), kStandardAdvice);
        return status;
    }
    if (report.status == "S") {
        // The delete call takes the database's own record ID, not the message ID.
        const unsigned int key = OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kIDFieldName);
        status = OXAGlueDBDeleteRecord(info_i, id_i, key);
        if (status != kOXAStatusSuccess)
            SendMail_DatabaseError(info_i, DatabaseMessage("delete the requested record from"), kStandardAdvice);
        return status;
    }
    // Any status other than "S" ends here when the record exists, and is stored as posted.
    return UpdateRecord(info_i, id_i, report);
}

// A report is taken only from the server itself: a client whose address is
// the local address the request arrived on (posting nothing else there) ...
bool ComesFromThisServer(OXAModuleInfo* info_i)
{
    const OXAString client = OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_ADDR");
    const OXAString local = OXAGlueGetCGIEnvironmentVariable(info_i, "SERVER_ADDR");
    // The test for an empty client matters when neither variable is set: two empty strings would
    // otherwise compare equal and pass.
    return client.IsNotEmpty() && client == local;
}

// ... and with the seal a sending thread made for exactly these fields:
// every visitor behind a proxy on this host has the server's address too.
bool IsSealedReport(OXAModuleInfo* info_i)
{
    OXAString status;
    OXAGlueGetPostArgument(info_i, kReportFieldNames[1], 0, status, OXAString());
    // The status decides how many fields the seal covers, so it is read first. A delivered report
    // is sealed over the shorter list; ApplyReport stores none of the other fields for "S", as it
    // only deletes the record or does nothing.
    const unsigned int count = status == "S" ? kDeliveredReportFieldCount : kReportFieldCount;
    std::vector<OXAString> values;
    // The values are gathered in the order of kReportFieldNames. GetReportText must build the same
    // text the sending thread sealed, so order and number of fields matter.
    for (unsigned int i = 0; i < count; ++i)
        values.push_back(PostArgument(info_i, kReportFieldNames[i]));
    OXAString sealed;
    return OXAModuleOpenVisitorText(info_i, kSendMailReportKey, PostArgument(info_i, kReportSealField), sealed) ==
               kOXAModuleTextOpened &&
           sealed == OXAEmail::GetReportText(values);
}

// Closes the log and opens it again in another mode; a failed open is
// reported with the access it asked for.
OXAAPI_Status ReopenLog(OXAModuleInfo* info_i, unsigned int& id_io, OXAUInt32 mode_i, const char* access_i)
{
    // When closing fails, id_io keeps its value, which tells the caller that the database still
    // has to be closed.
    OXAAPI_Status status = OXAGlueDBCloseDatabase(info_i, id_io);
    if (status != kOXAStatusSuccess)
        return status;
    // From here the old ID is no longer valid. Zero keeps the caller from closing it a second
    // time, and is set again after a failed open in case that call wrote to it.
    id_io = 0;
    status = OXAGlueDBOpenDatabase(info_i, kSendMailDatabaseName, mode_i, id_io);
    if (status != kOXAStatusSuccess) {
        id_io = 0;
        SendMail_DatabaseError(info_i,
                               OXAString("The database system was unable to open the &quot;") +
                                   kSendMailDatabaseName + "&quot; database for " + access_i + " access.",
                               kStandardAdvice);
    }
    return status;
}

} // namespace

OXAAPI_Status SendMail_BuildDatabase(OXAModuleInfo* info_i, unsigned int& id_io)
{
    // Adding fields needs mode 3, exclusive access; the log goes back to mode 2, shared, once all
    // of them are there.
    OXAAPI_Status status = ReopenLog(info_i, id_io, 3, "exclusive");
    if (status != kOXAStatusSuccess)
        return status;
    for (const auto& field : kFields) {
        status = OXAGlueDBAddField(info_i, id_io, field.name, field.descriptor);
        if (status != kOXAStatusSuccess) {
            // The caller closes what is open.
            return status;
        }
    }
    return ReopenLog(info_i, id_io, 2, "shared");
}

OXAAPI_Status ProcessSendMailAction(OXAModuleInfo* info_i, OXAString&)
{
    // Both checks come before the database is touched, so a refused report costs a log line and
    // changes no record.
    if (!ComesFromThisServer(info_i) || !IsSealedReport(info_i)) {
        OXAGlueAddErrorToServerLog(info_i, "Refused a send-mail report that no sending thread of this server made.  (Client IP: " +
                                               OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_ADDR") + ")");
        return kOXAStatusNotAuthorized;
    }
    unsigned int id = 0;
    OXAAPI_Status status = SendMail_OpenLogDatabase(info_i, id);
    if (status != kOXAStatusSuccess)
        return status;
    // The status of the record work is what the caller gets; closing and ending the services
    // follow whether it succeeded or not.
    status = ApplyReport(info_i, id);
    OXAGlueDBCloseDatabase(info_i, id);
    OXAGlueDBTerminate(info_i);
    return status;
}

OXAAPI_Status SendMail_OpenLogDatabase(OXAModuleInfo* info_i, unsigned int& id_o)
{
    OXAAPI_Status status = OXAGlueDBInitialize(info_i, OXAString(), OXAString(), OXAString());
    if (status != kOXAStatusSuccess) {
        SendMail_DatabaseError(info_i, "The database system failed to initialize.", kStandardAdvice);
        // The services are ended on every failing path of this function, so a caller ends them
        // only after success.
        OXAGlueDBTerminate(info_i);
        return status;
    }
    id_o = 0;
    status = OXAGlueDBOpenDatabase(info_i, kSendMailDatabaseName, 2, id_o);
    if (status != kOXAStatusSuccess) {
        SendMail_DatabaseError(info_i,
                               OXAString("The database system was unable to open the &quot;") +
                                   kSendMailDatabaseName + "&quot; database.",
                               "The database may be locked for exclusive use.  Try again in a few moments.");
        OXAGlueDBTerminate(info_i);
        return status;
    }
    if (OXAGlueDBGetFieldCount(info_i, id_o) < kSendMailFieldCount)
        status = SendMail_BuildDatabase(info_i, id_o);
    if (status != kOXAStatusSuccess) {
        // The ID is 0 when the build failed between closing and reopening; when adding a field
        // failed, the database is still open and is closed here.
        if (id_o != 0)
            OXAGlueDBCloseDatabase(info_i, id_o);
        OXAGlueDBTerminate(info_i);
    }
    return status;
}
