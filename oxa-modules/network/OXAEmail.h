// OXAEmail: one outgoing e-mail message. A page (through the send-mail tag)
// or the failed-mail console fills one, then Send hands a copy of everything
// to a new OXAEmailSendThread and returns at once: the request never waits
// for the mail server and never learns the outcome.
//
// Two kinds of message: a new one (no message file name), laid out from the
// fields; and a resend of a spooled message (a message file name in the
// failed-mail folder), whose text comes from that file.
//
// Header safety: no CR, LF or NUL may reach a header line or an SMTP
// command, so Send refuses (false, with a note to the server log) a message
// whose server, sender, from name, reply-to, subject or any recipient holds
// one, or whose content header holds one inside a line (CR LF between its
// lines is its own layout). Attachment file names lose those bytes when added.
//
// Ownership: the caller owns the message and may destroy it right after Send;
// the thread holds copies. The processing record set by AddModuleProxy is not
// owned; Send uses it to start the thread, which the host runs.
//
// Thread safety: one thread (the request's) per message.
#ifndef OXAEMAIL_H
#define OXAEMAIL_H

#include "OXAInternetObject.h"
#include "OXAModuleAPI.h"
#include "OXANetworkingStream.h"
#include "OXANumber.h"
#include "OXAString.h"

#include <functional>
#include <vector>

class OXADataStream;

// The recipient lists' delimiter and the one multipart boundary every message
// uses (it is not made per message, and texts are not searched for it).
extern const char kRecipientListDelimiter[];
extern const char kAttachmentBoundaryString[];
extern const char kAttachmentBoundaryLabel[];
extern const char kAttachmentEndBoundaryLabel[];

// The fields of a report, in the order the thread posts them; an "S" report
// has the first two only. A sealed report also carries "Seal": its sealer's
// text for OXAEmail::GetReportText of the values.
extern const char* const kReportFieldNames[10];
constexpr unsigned int kReportFieldCount = 10;
constexpr unsigned int kDeliveredReportFieldCount = 2;
extern const char kReportSealField[]; // "Seal"

// Seals a report's text for the action that takes it (run on the sending
// thread, after the request has gone).
typedef std::function<OXAString(const OXAString& text_i)> OXAEmailReportSealer;

// Trims blanks, tabs, CR and LF from both ends of the item and, when
// something is left, appends it to the list (with "," when the list is not
// empty). No test for duplicates.
void AddStringToStringList(const OXAString& item_i, OXAString& list_io);

class OXAEmail : public OXAInternetObject
{
public:
    typedef OXAFourCharCode AttachmentEncodingMechanism;
    static constexpr AttachmentEncodingMechanism kBase64Encoding = OXA_FCC("Bs64");
    static constexpr AttachmentEncodingMechanism kNoEncoding = OXA_FCC("None");

    // A resend of the spooled file messageFileName_i.
    OXAEmail(const OXAString& failedMailFolderPath_i, const OXAString& messageFileName_i,
             const OXAString& failedMailURL_i);
    // A new message. An empty folder means a failed message is not spooled;
    // an empty URL that no report is posted.
    OXAEmail(const OXAString& failedMailFolderPath_i, const OXAString& failedMailURL_i);
    ~OXAEmail() override;

    OXAEmail(const OXAEmail&) = delete;
    OXAEmail& operator=(const OXAEmail&) = delete;

    // "host" or "host:port" (25 when no port is given).
    void SetMailServer(const OXAString& text_i) { myMailServer = text_i; }
    void SetSubject(const OXAString& text_i) { mySubject = text_i; }
    void SetFrom(const OXAString& text_i) { myFrom = text_i; }
    void SetFromname(const OXAString& text_i) { myFromName = text_i; }
    void SetReplyTo(const OXAString& text_i) { myReplyTo = text_i; }

    void SetMessage(const OXAString& text_i) { myMessage = text_i; }
    // Flag bit 0 puts CR LF before the text, bit 1 after it.
    void AppendMessage(const OXAString& text_i, unsigned int flags_i);
    void ClearMessage() { myMessage.Empty(); }

    void AddTo(const OXAString& address_i) { AddStringToStringList(address_i, myTo); }
    void AddCC(const OXAString& address_i) { AddStringToStringList(address_i, myCC); }
    void AddBCC(const OXAString& address_i) { AddStringToStringList(address_i, myBCC); }
    void ClearTo() { myTo.Empty(); }
    void ClearCC() { myCC.Empty(); }
    void ClearBCC() { myBCC.Empty(); }

    // The message text's header lines, CR LF between them, none at the end.
    void SetContentHeader(const OXAString& text_i) { myContentHeader = text_i; }
    void AppendContentHeader(const OXAString& text_i) { myContentHeader.Append(text_i); }

    // Hours east of GMT for the Date header; a null number means local time.
    void SetGMTOffset(const OXANumber& offset_i) { myGMTOffset = offset_i; }
    void SetSendAsHTML(bool& html_i) { mySendAsHTML = html_i; }

    // Formats one attachment part and appends it: 'Bs64' a Base64 part under
    // its own boundary line (length_i bytes of the stream, or all of it when
    // negative); 'None' the stream's bytes as they are; any other code
    // nothing.
    void AddAttachment(const OXADataStream& data_i, AttachmentEncodingMechanism encoding_i,
                       const OXAString& fileName_i, const int& length_i);
    void ClearAttachments() { myAttachments.Empty(); }

    void AddModuleProxy(_OXAAPI_ModuleProcessingInfo* info_i) { myModuleProxy = info_i; }

    // The bound on each reply of the mail server (kOXADefaultReplyTimeout).
    void SetReplyTimeout(OXAUInt32 milliseconds_i) { myReplyTimeout = milliseconds_i; }

    // Where the report is posted: this address ("a.b.c.d") and port instead
    // of the failed-mail URL's host, which still names the virtual host. The
    // server's own pages set the local address their request arrived on, so
    // that a visitor's Host field never chooses the peer.
    void SetReportAddress(const OXAString& address_i, OXAUInt16 port_i)
    {
        myReportAddress = address_i;
        myReportPort = port_i;
    }

    // What seals the thread's reports; without one they go unsealed (and
    // the action takes none).
    void SetReportSealer(const OXAEmailReportSealer& sealer_i) { myReportSealer = sealer_i; }
    // The text a report's seal covers: each value in order, preceded by its
    // length in decimal and ":".
    static OXAString GetReportText(const std::vector<OXAString>& values_i);

    // Starts the sending thread (the argument is not used). False, starting
    // nothing, when there is no processing record, when a new message lacks
    // server, sender or To recipients, when a header field holds CR, LF or
    // NUL, when a recipient list gives no sound envelope addresses
    // (GetEnvelopeAddresses), when the message file name is not a spool
    // name, or when the thread cannot be started.
    bool Send(unsigned int unused_i);

    // The texts as held (for the tag and the tests).
    const OXAString& GetTo() const { return myTo; }
    const OXAString& GetCC() const { return myCC; }
    const OXAString& GetBCC() const { return myBCC; }
    const OXAString& GetMessage() const { return myMessage; }
    const OXAString& GetAttachments() const { return myAttachments; }

    // The envelope (RCPT TO) addresses of a recipient list, as the To and Cc
    // lines show it: the list is split at each "," outside a quoted text,
    // angle brackets and a comment ("Doe, Jane" <jane@x> is one recipient).
    // A piece gives the address between its "<" and ">" when it has them,
    // else the piece without comments and the blanks around it; an empty
    // piece gives none. The address must be "local@domain" or "local":
    // printable ASCII without blanks or any of ( ) < > [ ] : ; , \ " @ in
    // either part, the local part possibly a quoted text (without ",", "\"
    // or a quote), the domain not empty. False at the first piece that gives
    // no such address (addresses_o then holds those before it).
    static bool GetEnvelopeAddresses(const OXAString& list_i, std::vector<OXAString>& addresses_o);

    // True for "msg" followed by digits, at most 25 characters in all.
    static bool IsSpoolName(const OXAString& name_i);
    // True when the text holds CR, LF or NUL.
    static bool HoldsLineBreak(const OXAString& text_i);

private:
    void Note(const OXAString& text_i);
    // The reason the header fields cannot be sent, or empty.
    OXAString FindUnsafeField() const;

    OXAString myMailServer;
    OXAString mySubject;
    OXAString myFrom;
    OXAString myFromName;
    OXAString myReplyTo;
    OXAString myTo;
    OXAString myCC;
    OXAString myBCC;
    OXAString myContentHeader;
    OXANumber myGMTOffset;
    OXAString myMessage;
    OXAString myAttachments;
    OXAString myFailedMailFolderPath;
    OXAString myMessageFileName;
    OXAString myFailedMailURL;
    bool mySendAsHTML = false;
    _OXAAPI_ModuleProcessingInfo* myModuleProxy = nullptr;
    OXAUInt32 myReplyTimeout = kOXADefaultReplyTimeout;
    OXAString myReportAddress;
    OXAUInt16 myReportPort = 0;
    OXAEmailReportSealer myReportSealer;
};

#endif
