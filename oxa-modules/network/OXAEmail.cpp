#include "OXAEmail.h"

#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXADataStream.h"
#include "OXAEmailSendThread.h"
#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

const char kRecipientListDelimiter[] = ",";
const char kAttachmentBoundaryString[] = "Kestrelvane_MIME_Multipart_Delimiter";
const char kAttachmentBoundaryLabel[] = "--Kestrelvane_MIME_Multipart_Delimiter\r\n";
const char kAttachmentEndBoundaryLabel[] = "--Kestrelvane_MIME_Multipart_Delimiter--\r\n";

namespace {

const char kListTrimSet[] = " \t\r\n";
constexpr OXAUInt32 kMaximumSpoolNameLength = 25;

// The bytes of the stream, to its end.
OXAString ReadAll(const OXADataStream& data_i)
{
    OXAString bytes;
    char byte;
    while (data_i.GetNextByte(byte))
        bytes.Append(byte);
    return bytes;
}

} // namespace

void AddStringToStringList(const OXAString& item_i, OXAString& list_io)
{
    OXAString item = item_i;
    item.Trim(kListTrimSet, kOXAToEnd);
    if (item.IsEmpty())
        return;
    if (list_io.IsNotEmpty())
        list_io.Append(kRecipientListDelimiter);
    list_io.Append(item);
}

OXAEmail::OXAEmail(const OXAString& failedMailFolderPath_i, const OXAString& messageFileName_i,
                   const OXAString& failedMailURL_i)
    : myFailedMailFolderPath(failedMailFolderPath_i), myMessageFileName(messageFileName_i),
      myFailedMailURL(failedMailURL_i)
{
}

OXAEmail::OXAEmail(const OXAString& failedMailFolderPath_i, const OXAString& failedMailURL_i)
    : myFailedMailFolderPath(failedMailFolderPath_i), myFailedMailURL(failedMailURL_i)
{
}

OXAEmail::~OXAEmail() = default;

void OXAEmail::AppendMessage(const OXAString& text_i, unsigned int flags_i)
{
    if (flags_i & 1)
        myMessage.Append("\r\n");
    myMessage.Append(text_i);
    if (flags_i & 2)
        myMessage.Append("\r\n");
}

void OXAEmail::AddAttachment(const OXADataStream& data_i, AttachmentEncodingMechanism encoding_i,
                             const OXAString& fileName_i, const int& length_i)
{
    if (encoding_i == kNoEncoding) {
        myAttachments.Append(ReadAll(data_i));
        return;
    }
    if (encoding_i != kBase64Encoding)
        return;
    // The name goes into two header lines.
    OXAString fileName = fileName_i;
    fileName.ReplaceAll('\r', OXAString());
    fileName.ReplaceAll('\n', OXAString());
    fileName.ReplaceAll(OXAString('\0'), OXAString());
    OXAString part("\r\n");
    part.Append(kAttachmentBoundaryLabel);
    part.Append("Content-Type: application/octet-stream; name=\"" + fileName + "\"\r\n");
    part.Append("Content-Transfer-Encoding: base64\r\n");
    part.Append("Content-Disposition: attachment; filename=\"" + fileName + "\"\r\n");
    part.Append("\r\n");
    if (length_i >= 0)
        part.Append(OXACryptor::Base64Encode(data_i, length_i));
    else
        part.Append(OXACryptor::Base64Encode(OXABuffer(ReadAll(data_i))));
    myAttachments.Append(part);
}

bool OXAEmail::IsSpoolName(const OXAString& name_i)
{
    if (!name_i.BeginsWith("msg") || name_i.GetLength() <= 3 || name_i.GetLength() > kMaximumSpoolNameLength)
        return false;
    for (OXAUInt32 index = 3; index < name_i.GetLength(); ++index) {
        if (!OXAStringUtility::IsDigit(name_i[index]))
            return false;
    }
    return true;
}

bool OXAEmail::HoldsLineBreak(const OXAString& text_i)
{
    return text_i.Contains('\r') || text_i.Contains('\n') || text_i.Contains('\0');
}

OXAString OXAEmail::FindUnsafeField() const
{
    const struct
    {
        const char* name;
        const OXAString& value;
    } fields[] = {
        {"server", myMailServer}, {"from", myFrom}, {"from name", myFromName}, {"reply-to", myReplyTo},
        {"subject", mySubject},   {"to", myTo},     {"cc", myCC},             {"bcc", myBCC},
    };
    for (const auto& field : fields) {
        if (HoldsLineBreak(field.value))
            return OXAString("the ") + field.name + " holds a line break";
    }
    // CR LF between the content header's lines is its layout; anything else
    // would start a header line of its own.
    OXAString headerLines = myContentHeader;
    headerLines.ReplaceAll("\r\n", OXAString());
    if (HoldsLineBreak(headerLines))
        return "the content header holds a line break inside a line";
    return OXAString();
}

void OXAEmail::Note(const OXAString& text_i)
{
    if (myModuleProxy != nullptr)
        OXAGlueAddNoteToServerLog(myModuleProxy, text_i);
}

bool OXAEmail::Send(unsigned int)
{
    Note("Email Transmission Code Started");
    // Starting the thread needs the record.
    if (myModuleProxy == nullptr)
        return false;
    if (myMessageFileName.IsEmpty()) {
        if (myMailServer.IsEmpty() || myFrom.IsEmpty() || myTo.IsEmpty()) {
            Note("serverhost, from, or to is unexpectedly empty");
            return false;
        }
    } else if (!IsSpoolName(myMessageFileName)) {
        Note("the message file name is not a spool file name");
        return false;
    }
    // Request text that a page put into the mail leaves as its exact bytes.
    for (OXAString* field : {&myMailServer, &mySubject, &myFrom, &myFromName, &myReplyTo, &myTo, &myCC, &myBCC,
                             &myContentHeader, &myMessage})
        OXAInertText::Unmark(*field);
    const OXAString unsafe = FindUnsafeField();
    if (unsafe.IsNotEmpty()) {
        Note("message not sent: " + unsafe);
        return false;
    }
    Note(myMessageFileName.IsEmpty() ? "creating new thread for empty messagefilename"
                                     : "creating new thread for non empty messagefilename");

    OXAEmailSendThread* thread = new OXAEmailSendThread(
        myMailServer, mySubject, myFrom, myFromName, myReplyTo, myTo, myCC, myBCC, myGMTOffset, myContentHeader,
        myMessage, myAttachments, myFailedMailFolderPath, myMessageFileName, myFailedMailURL, mySendAsHTML,
        myModuleProxy);
    thread->SetReplyTimeout(myReplyTimeout);
    if (myReportAddress.IsNotEmpty())
        thread->SetReportAddress(myReportAddress, myReportPort);
    // The host runs it, so that the module stays loaded until the thread has
    // left the module's code, its destructor included.
    if (OXAGlueStartThread(myModuleProxy, OXAThread::RunHosted, thread) != kOXAStatusSuccess) {
        // Not started: the object is still ours.
        delete thread;
        Note("the mail sending thread could not be started");
        return false;
    }
    return true;
}
