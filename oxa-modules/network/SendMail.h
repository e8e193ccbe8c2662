// The send-mail tag, the failed-mail log it keeps through the "SendMail"
// action, and the failed-mail console of its admin mode.
//
//   <oxaSendMail from="..." to="..." [mode="sendMail|sendFailedMail|admin"] ...>body</oxaSendMail>
//
// The tag fills an OXAEmail and returns at once; the sending thread spools a
// message it cannot deliver into the region's data folder "FM" and posts the
// outcome to the "SendMail" action of the page's folder, which keeps one
// record per spooled message in the region's database
// "__OXADB__SendMail_Log__". The console lists those records, edits, resends
// and deletes them.
//
// Reports: every report (the thread's, after a page's send, a console resend
// or a "sendFailedMail" resend) is posted to the server itself, to the local
// address and port on which the page's request arrived (SERVER_ADDR,
// SERVER_LOCAL_PORT), with the page's virtual host as its Host. Each report
// carries its fields sealed under the module key OXA_SENDMAIL_REPORT_KEY
// (kSendMailReportKey); the action takes a report only when that seal opens
// to exactly the fields posted, and only from a client whose address is the
// local address.
//
// Header safety: values that become header lines or SMTP commands (server,
// from name, reply-to, subject, recipients, extra header lines) holding CR,
// LF or NUL are refused by the tag ('MInv', nothing sent); the console folds
// line breaks of its text areas before storing them.
#ifndef SENDMAIL_H
#define SENDMAIL_H

#include "OXAModuleKeys.h"
#include "OXAModuleSkeleton.h"

class OXAEmail;

extern const char kSendMailDatabaseName[];     // "__OXADB__SendMail_Log__"
// The key that seals the sending threads' reports (no published value).
extern const OXAModuleKeyName kSendMailReportKey;
extern const char kSendMailFailedMailFolder[]; // "FM"

// The log database's fields, in creation order.
extern const char kSendMailField_MessageID[];
extern const char kSendMailField_Status[];
extern const char kSendMailField_Attempts[];
extern const char kSendMailField_SMTPServer[];
extern const char kSendMailField_From[];
extern const char kSendMailField_ReplyTo[];
extern const char kSendMailField_To[];
extern const char kSendMailField_CC[];
extern const char kSendMailField_BCC[];
extern const char kSendMailField_Subject[];
extern const char kSendMailField_Info[];
// A database with fewer fields (the unique-ID field not counted) is not built.
constexpr unsigned int kSendMailFieldCount = 11;

// How many spooled messages one "sendFailedMail" call resends at most,
// oldest first; the rest wait for the next call.
constexpr unsigned int kSendMailResendLimit = 10;

// The tag ('MTag').
OXAAPI_Status ProcessSendMail(OXAModuleInfo* info_i, OXAString& output_io);

// The "SendMail" action ('MAct'): one report of a sending thread.
OXAAPI_Status ProcessSendMailAction(OXAModuleInfo* info_i, OXAString& output_io);

// Gives the open log database its eleven fields: closes it, adds them under
// exclusive access, and leaves it open in shared mode with its new ID in
// id_io (0 while closed). 0 or the failing status.
OXAAPI_Status SendMail_BuildDatabase(OXAModuleInfo* info_i, unsigned int& id_io);

// Starts the database services and opens the log database in shared mode,
// giving it its fields when it has fewer: 0 with the services started and
// id_o open; otherwise the failing status (error texts set), the services
// ended.
OXAAPI_Status SendMail_OpenLogDatabase(OXAModuleInfo* info_i, unsigned int& id_o);

// The console: carries out the posted step on the open log database.
OXAAPI_Status SendMail_Admin(OXAModuleInfo* info_i, OXAString& output_io, unsigned int id_i);

// The URL of the "SendMail" action in the page's folder on the page's virtual
// host.
OXAString SendMail_GetStatusURL(OXAModuleInfo* info_i);
// Points the message's report at the local address and port of the request;
// false (nothing set) when the request has none.
bool SendMail_DirectReport(OXAModuleInfo* info_i, OXAEmail& email_io);
// A resend of the spooled message "msg" + messageID_i with the record's
// server, addresses and subject; true when its thread started.
bool SendMail_Resend(OXAModuleInfo* info_i, const OXAString& messageID_i, const OXAString& server_i,
                     const OXAString& from_i, const OXAString& replyTo_i, const OXAString& subject_i,
                     const OXAString& to_i, const OXAString& cc_i, const OXAString& bcc_i);

// Sets the error texts and writes the message to the main log as an error.
void SendMail_DatabaseError(OXAModuleInfo* info_i, const OXAString& message_i, const OXAString& advice_i);

#endif
