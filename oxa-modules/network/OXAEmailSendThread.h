// OXAEmailSendThread: delivers one message in the background. OXAEmail::Send
// makes one per message and starts it; the thread lays the message out (or
// reads it back from its spool file), runs one SMTP dialogue, and then
//   - delivered new message: nothing more;
//   - delivered resend: posts "MessageID" and "Status" = "S" to the
//     failed-mail URL (with "Seal" when a sealer is set: the report's
//     fields sealed, so that the action can tell the thread's reports from
//     forged ones);
//   - failed: spools the message into the failed-mail folder and posts the
//     "F" report (when both the folder and the URL are set).
//
// SMTP: plain HELO, no extensions, no authentication. Every wait on a peer is
// bounded: the connection and each reply by the stream's bounds, the report
// by the HTTP client's. A failure is never taken for a delivery: until the
// server has accepted the final line, a reply code of 400 or more, a reply
// without a code, a missing reply, a dropped connection or a failed write
// ends the dialogue with a non-empty result text; what QUIT brings after an
// accepted message changes nothing.
//
// Spool files: "msg" and digits (at most 25 characters), one line per
// message line with CR LF (the "." line and an empty line end it), mode 0600.
// A file is written under a temporary name and then linked to its final name,
// so it appears whole and never replaces another message's file: a taken
// name makes the thread try the next one.
//
// Host services: only the log-path service, in the constructor (on the
// request's thread, while its processing record is valid). OXAEmail::Send has
// the host run the thread (OXAThread::RunHosted), so the module stays loaded
// until the thread, destructor included, has returned.
#ifndef OXAEMAILSENDTHREAD_H
#define OXAEMAILSENDTHREAD_H

#include "OXAModuleAPI.h"
#include "OXANetworkingStream.h"
#include "OXANumber.h"
#include "OXAString.h"
#include "OXAThread.h"
#include "OXATokenizedString.h"

#include <functional>
#include <memory>

class OXALogFile;

class OXAEmailSendThread : public OXAThread
{
public:
    OXAEmailSendThread(const OXAString& mailServer_i, const OXAString& subject_i, const OXAString& from_i,
                       const OXAString& fromName_i, const OXAString& replyTo_i, const OXAString& to_i,
                       const OXAString& cc_i, const OXAString& bcc_i, const OXANumber& gmtOffset_i,
                       const OXAString& contentHeader_i, const OXAString& message_i,
                       const OXAString& attachments_i, const OXAString& failedMailFolderPath_i,
                       const OXAString& messageFileName_i, const OXAString& failedMailURL_i,
                       const bool& sendAsHTML_i, _OXAAPI_ModuleProcessingInfo* info_i);
    // Writes out the trace log.
    ~OXAEmailSendThread() override;

    // The bound on the connection's replies (kOXADefaultReplyTimeout).
    void SetReplyTimeout(OXAUInt32 milliseconds_i) { myReplyTimeout = milliseconds_i; }
    // What seals the reports (OXAEmail::SetReportSealer); none: unsealed.
    void SetReportSealer(const std::function<OXAString(const OXAString&)>& sealer_i) { myReportSealer = sealer_i; }
    // The peer of the report (OXAEmail::SetReportAddress); none connects to
    // the failed-mail URL's host.
    void SetReportAddress(const OXAString& address_i, OXAUInt16 port_i)
    {
        myReportAddress = address_i;
        myReportPort = port_i;
    }

    // Doubles a leading "." and the "." after every CR LF.
    static void PrepareMessageForOutput(OXAString& text_io);
    // The prepared text with ".\r\n" appended, split at CR LF (the piece after
    // the last CR LF is an empty last line).
    static OXATokenizedString SplitIntoLines(const OXAString& prepared_i);
    // "msg" and the value's digits (every "." removed), at most 25 characters.
    static OXAString GetSpoolName(const OXANumber& julianDay_i);

    // Runs one dialogue with the mail server; the result text is empty when
    // the server accepted the message.
    OXAString SendFormattedMessage(const OXATokenizedString& recipients_i, const OXATokenizedString& lines_i);

    // The message as it goes out, before dot-stuffing: the header block and,
    // for a new message, the layout of the fields; for a resend, the spooled
    // text (the file is deleted once read). False when a resend's file does
    // not exist (text empty).
    bool ComposeMessage(OXAString& text_o);

    void Trace(const OXAString& text_i);

    // Writes the lines, each ended by CR LF, into the folder (made when
    // missing) under name_i (replacing a file of that name), or, when name_i
    // is empty, under the spool name of startValue_i, the value advanced by
    // 0.0000007 while that name is taken. The name used, or empty when
    // nothing was written. Safe from any number of threads at once.
    static OXAString WriteSpoolFile(const OXAString& folderPath_i, const OXAString& name_i,
                                    const OXANumber& startValue_i, const OXATokenizedString& lines_i);

protected:
    void Run() override;

private:
    OXAString BuildHeaderBlock() const;
    // Reads the spool file back; see ComposeMessage.
    bool ReadSpoolFile(OXAString& text_io);
    void PostReport(bool failed_i, const OXAString& messageID_i, const OXAString& info_i);

    OXAString myMailServer;
    OXAString mySubject;
    OXAString myFrom;
    OXAString myFromName;
    OXAString myReplyTo;
    OXAString myTo;
    OXAString myCC;
    OXAString myBCC;
    OXANumber myGMTOffset;
    OXAString myContentHeader;
    OXAString myMessage;
    OXAString myAttachments;
    OXAString myFailedMailFolderPath;
    OXAString myMessageFileName;
    OXAString myFailedMailURL;
    bool mySendAsHTML;
    std::unique_ptr<OXALogFile> myLogFile;
    OXAUInt32 myReplyTimeout = kOXADefaultReplyTimeout;
    OXAString myReportAddress;
    OXAUInt16 myReportPort = 0;
    std::function<OXAString(const OXAString&)> myReportSealer;
    // Set when a resend's spool file exists but cannot be read: it is then
    // neither rewritten nor removed.
    bool mySpoolUnreadable = false;
};

#endif
