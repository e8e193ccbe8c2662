/*
 * Composes one mail message, takes it through an SMTP dialogue and, when that fails, stores it on
 * disk and posts a report over HTTP. Run drives the steps: ComposeMessage lays out the text or
 * reads it back from a stored file, PrepareMessageForOutput doubles the dots, SplitIntoLines adds
 * the final "." and SendFormattedMessage talks to the server. The dots must be doubled before the
 * final "." is added, or that end mark would be doubled too. One result text links the steps:
 * empty leads to the success path, anything else is the reason handed to PostReport. The same
 * prepared lines go to the server and to WriteSpoolFile, so ReadSpoolFile has to undo the
 * doubling.
 */
#include "OXAEmailSendThread.h"

#include "OXAEmail.h"
#include "OXAFileSpecification.h"
#include "OXAFolderSpecification.h"
#include "OXAHTTP.h"
#include "OXAIPAddress.h"
#include "OXAJulianDay.h"
#include "OXALogFile.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"
#include "OXATextFile.h"
#include "OXATimestamp.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr OXAUInt32 kRequestedStackSize = 24576;

// Why a reply was not read: the peer's silence, a reply past the network
// reply bound (a peer sending without end), or a closed connection.
const char* WhyNoReply(const OXANetworkingStream& stream_i)
{
    // Each text starts with a space because callers append it straight after "No reply to" and the
    // step's name.
    if (stream_i.HasTimedOut())
        return " within the time limit";
    if (stream_i.HasExceededLengthLimit())
        return " within the reply length bound (OXA_MAX_NETWORK_REPLY_MB)";
    return " (connection closed)";
}
constexpr OXAUInt16 kSMTPPort = 25;
// "msg" takes 3 of these characters, which leaves room for 22 digits.
constexpr OXAUInt32 kMaximumSpoolNameLength = 25;
// Enough for every thread that could fail in the same instant.
constexpr OXAUInt32 kSpoolNameAttempts = 1000;
// Kept as text so that OXANumber is built from the decimal digits. As part of a day it is about
// 0.06 seconds, so 1000 attempts reach about one minute past the starting value.
const char kSpoolNameStep[] = "0.0000007";
const char kCRLF[] = "\r\n";

const char kHelloCommand[] = "HELO |%param%|\r\n";
const char kMailCommand[] = "MAIL FROM: <|%param%|>\r\n";
const char kRecipientCommand[] = "RCPT TO: <|%param%|>\r\n";
const char kDataCommand[] = "DATA\r\n";
const char kQuitCommand[] = "QUIT\r\n";

OXAString FillCommand(const char* template_i, const OXAString& value_i)
{
    // Works on a copy, so the shared template keeps its marker for the next call.
    OXAString command(template_i);
    command.ReplaceAll("|%param%|", value_i);
    return command;
}

// Replies whose code means the server refused.
const struct
{
    OXAUInt32 code;
    const char* text;
} kReplyCodeTable[] = {
    {421, "421- Service Not Available"},
    {450, "450- Mailbox Unavailable"},
    {451, "451- Local Processing Error"},
    {452, "452- Insufficient System Storage"},
    {500, "500- Unrecognized Command"},
    {501, "501- Syntax Error In Arguments"},
    {502, "502- Command Not Implemented"},
    {503, "503- Bad Command Sequence"},
    {504, "504- Command Parameter Not Implemented"},
    {550, "550- Mailbox Unavailable"},
    {551, "551- User Not Local"},
    {552, "552- Insufficient System Storage"},
    {553, "553- Mailbox Name Syntax Error"},
    {554, "554- Transaction Failed"},
};

// A null result means just that the code has no row here, not that the server agreed. Code 530,
// for example, has no row, and the reply check refuses it because it is 400 or more.
const char* FindReplyCodeText(OXAUInt32 code_i)
{
    for (const auto& row : kReplyCodeTable) {
        if (row.code == code_i)
            return row.text;
    }
    return nullptr;
}

// The header lines a resend makes afresh.
const char* const kRenewedHeaders[] = {"Subject: ", "Date: ", "From: ", "Reply-To: ", "To: ", "CC: "};

// The prefixes include the colon and the space, so "to: a" matches "To: " when case is ignored,
// while "Topic: a" does not.
bool IsRenewedHeader(const OXAString& line_i)
{
    for (const char* prefix : kRenewedHeaders) {
        if (line_i.BeginsWith(prefix, kOXAIgnoreCase))
            return true;
    }
    return false;
}

// Every CR and LF that is not part of a CR LF pair becomes one, so that the
// text splits into lines exactly where a server will see line ends, and no
// lone LF can carry a "." line past the dot-stuffing.
OXAString NormalizeLineEnds(const OXAString& text_i)
{
    OXAString normalized;
    // A lone CR or LF grows by one byte when it becomes a pair; the extra 16 leave room for a few
    // of them.
    normalized.Reserve(text_i.GetLength() + 16);
    const OXAUInt32 length = text_i.GetLength();
    for (OXAUInt32 index = 0; index < length; ++index) {
        const char byte = text_i[index];
        if (byte == '\r') {
            normalized.Append(kCRLF);
            // The LF of a pair is skipped here so that it does not yield a second line end.
            // "a\r\nb\nc" becomes "a\r\nb\r\nc", while "\n\r" is no pair and becomes two line
            // ends.
            if (index + 1 < length && text_i[index + 1] == '\n')
                ++index;
        } else if (byte == '\n') {
            normalized.Append(kCRLF);
        } else {
            normalized.Append(byte);
        }
    }
    return normalized;
}

// The letter is the first character of the text from the log path service. Any letter other than
// M, D or W gives a log without rotation.
OXAUInt32 RotationForLetter(char letter_i)
{
    switch (letter_i) {
    case 'M':
        return OXALogFile::kMonthlyRotation;
    case 'D':
        return OXALogFile::kDailyRotation;
    case 'W':
        return OXALogFile::kWeeklyRotation;
    default:
        return OXALogFile::kNoRotation;
    }
}

// Writes all of the text to the descriptor; false on a short write.
bool WriteAll(int descriptor_i, const OXAString& text_i)
{
    const char* bytes = text_i.GetCStringAccess();
    OXAUInt32 left = text_i.GetLength();
    // A partial write moves on to the bytes still left: with 10 bytes and a count of 4, the next
    // call starts at offset 4 with 6 to go. An interrupted call is repeated, and a count of zero
    // fails so that the loop cannot spin. Empty text succeeds without a write.
    while (left > 0) {
        const ssize_t count = write(descriptor_i, bytes, left);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        bytes += count;
        left -= static_cast<OXAUInt32>(count);
    }
    return true;
}

OXAString Decimal(OXAUInt32 value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i);
}

} // namespace

// info_i is used in this constructor and not stored, since the thread may run on after the
// request's record is gone.
OXAEmailSendThread::OXAEmailSendThread(
    const OXAString& mailServer_i, const OXAString& subject_i, const OXAString& from_i, const OXAString& fromName_i,
    const OXAString& replyTo_i, const OXAString& to_i, const OXAString& cc_i, const OXAString& bcc_i,
    const OXANumber& gmtOffset_i, const OXAString& contentHeader_i, const OXAString& message_i,
    const OXAString& attachments_i, const OXAString& failedMailFolderPath_i, const OXAString& messageFileName_i,
    const OXAString& failedMailURL_i, const bool& sendAsHTML_i, _OXAAPI_ModuleProcessingInfo* info_i)
    : OXAThread(kRequestedStackSize), myMailServer(mailServer_i), mySubject(subject_i), myFrom(from_i),
      myFromName(fromName_i), myReplyTo(replyTo_i), myTo(to_i), myCC(cc_i), myBCC(bcc_i), myGMTOffset(gmtOffset_i),
      myContentHeader(contentHeader_i), myMessage(message_i), myAttachments(attachments_i),
      myFailedMailFolderPath(failedMailFolderPath_i), myMessageFileName(messageFileName_i),
      myFailedMailURL(failedMailURL_i), mySendAsHTML(sendAsHTML_i)
{
    // The main log's path service, while the request that made us still runs.
    OXAString path;
    unsigned int eventFlags = 0;
    OXAGlueGetLogFilePath(info_i, path, &eventFlags, OXAString());
    // The service's text is a rotation letter followed by the path, so "D/logs/a.log" means daily
    // rotation of "/logs/a.log". With one character or none there is no path, myLogFile stays null
    // and Trace does nothing.
    if (path.GetLength() > 1) {
        myLogFile.reset(new OXALogFile(path.GetSubstring(1, kOXAToEnd)));
        myLogFile->SetEventFlags(static_cast<OXAUInt8>(eventFlags & 0xFF));
        myLogFile->SetLogFileRotation(RotationForLetter(path[0]));
    }
}

// Defined here and not in the header because destroying the unique_ptr needs the complete
// OXALogFile type, which the header only declares.
OXAEmailSendThread::~OXAEmailSendThread() = default;

void OXAEmailSendThread::Trace(const OXAString& text_i)
{
    if (myLogFile)
        myLogFile->AddNote(text_i);
}

// SMTP takes a line holding a single "." as the end of the message, so a text line that starts
// with a dot gets a second one. The first line needs its own test, as no CR LF stands before it:
// ".a\r\n.b" becomes "..a\r\n..b". The text must already use CR LF line ends.
void OXAEmailSendThread::PrepareMessageForOutput(OXAString& text_io)
{
    if (text_io.BeginsWith('.'))
        text_io.Prepend('.');
    text_io.ReplaceAll("\r\n.", OXAString("\r\n.."));
}

// The text has to end with CR LF for the added "." to stand on its own line: "a\r\n" gives the
// lines "a", "." and an empty one. Sending stops at the ".", so the empty line does not go to the
// server.
OXATokenizedString OXAEmailSendThread::SplitIntoLines(const OXAString& prepared_i)
{
    return OXATokenizedString(prepared_i + ".\r\n", kCRLF);
}

// The value 2460000.75 gives "msg246000075". With a seven-digit day, the step used for a taken
// name changes the seventh decimal, the fourteenth digit, which the cut at 25 characters leaves in
// place.
OXAString OXAEmailSendThread::GetSpoolName(const OXANumber& julianDay_i)
{
    OXAString digits = julianDay_i.GetStringRepresentation();
    digits.ReplaceAll('.', OXAString());
    digits.Trim(' ', kOXAToEnd);
    return ("msg" + digits).GetSubstring(0, kMaximumSpoolNameLength);
}

// The block ends without an empty line, so that more header lines can follow it. BCC addresses are
// left out here on purpose of the header: they reach the server through the envelope that Run
// builds, and the other recipients do not see them.
OXAString OXAEmailSendThread::BuildHeaderBlock() const
{
    OXAString block;
    if (mySubject.IsNotEmpty())
        block.Append("Subject: " + mySubject + kCRLF);
    const bool shifted = myGMTOffset.IsNotNull();
    // The time is taken at each call, so a resend carries the date of the new attempt. A null
    // offset asks for the time without a shift.
    block.Append("Date: " + OXATimestamp().Get(OXATimestamp::kFormatRFC1123, shifted, myGMTOffset) + kCRLF);
    if (myFromName.IsNotEmpty())
        block.Append("From: " + myFromName + " <" + myFrom + ">" + kCRLF);
    else
        block.Append("From: " + myFrom + kCRLF);
    if (myReplyTo.IsNotEmpty())
        block.Append("Reply-To: " + myReplyTo + kCRLF);
    block.Append("To: " + myTo + kCRLF);
    if (myCC.IsNotEmpty())
        block.Append("CC: " + myCC + kCRLF);
    return block;
}

// For a new message the result is true in every case; false comes from the resend path alone, and
// Run then has nothing to send.
bool OXAEmailSendThread::ComposeMessage(OXAString& text_o)
{
    text_o = BuildHeaderBlock();
    if (myMessageFileName.IsNotEmpty())
        return ReadSpoolFile(text_o);

    const bool hasAttachments = myAttachments.IsNotEmpty();
    // With attachments, the empty line after Content-Type ends the message header and the content
    // header below belongs to the first part. Without them, the content header continues the
    // message header, and the empty line after it starts the body.
    if (hasAttachments) {
        text_o.Append("MIME-Version: 1.0\r\n");
        text_o.Append(OXAString("Content-Type: multipart/mixed; boundary=\"") + kAttachmentBoundaryString +
                      "\"\r\n\r\n");
        text_o.Append(kAttachmentBoundaryLabel);
    }
    text_o.Append(myContentHeader + "\r\n\r\n" + myMessage + kCRLF);
    if (hasAttachments)
        text_o.Append(myAttachments + kCRLF + kAttachmentEndBoundaryLabel);
    // Done last, so that line ends within header fields, body and attachments are all covered
    // before the text is dot-stuffed and split.
    text_o = NormalizeLineEnds(text_o);
    return true;
}

// Three outcomes: false when there is no such file, true with mySpoolUnreadable set when it exists
// but does not open, and true with the stored lines appended after the fresh header block already
// in text_io.
bool OXAEmailSendThread::ReadSpoolFile(OXAString& text_io)
{
    try {
        const OXAFileSpecification file(OXAFolderSpecification(myFailedMailFolderPath), myMessageFileName);
        if (!file.Exists())
            return false;
        std::unique_ptr<OXATextFile> spool = OXATextFile::Open(file, OXAFile::kReadOnlyPermission);
        if (!spool) {
            mySpoolUnreadable = true;
            return true;
        }
        bool inHeaderPart = true;
        while (spool->GetFilePosition() < spool->GetSize()) {
            OXAString line = spool->ReadLine();
            // Tested before the doubled dot is removed: a text line "." is stored as "..", so a
            // bare "." can be nothing but the end mark.
            if (line == ".")
                break;
            if (inHeaderPart) {
                // The first empty line ends the header part and is itself kept. After it, a body
                // line such as "To: the team" stays, while in the header part the old "To: " line
                // gives way to the fresh one.
                if (line.IsEmpty())
                    inHeaderPart = false;
                else if (IsRenewedHeader(line))
                    continue;
            }
            // Stored lines are stuffed already; they are stuffed again on
            // the way out.
            if (line.BeginsWith(".."))
                line.RemoveSubstring(0, 1);
            text_io.Append(line + kCRLF);
        }
        // The file is closed before it is deleted. From here on the message is held in memory, and
        // Run stores it again under the same name if the send fails and the folder and URL are
        // set.
        spool.reset();
        file.Delete();
        return true;
    } catch (const OXAFileSystemItem::IsNotAFile&) {
    } catch (const OXAFileSystemItem::IsNotAFolder&) {
    }
    // A path that names another kind of item holds no message of ours.
    return false;
}

OXAString OXAEmailSendThread::WriteSpoolFile(const OXAString& folderPath_i, const OXAString& name_i,
                                             const OXANumber& startValue_i, const OXATokenizedString& lines_i)
{
    OXAString content;
    for (OXAUInt32 index = 0; index < lines_i.GetTokenCount(); ++index)
        content.Append(lines_i.GetToken(index) + kCRLF);

    OXAString folderPath;
    try {
        const OXAFolderSpecification folder(folderPath_i);
        // Create can fail because another thread made the folder a moment earlier, so the last
        // test accepts a folder that exists by now.
        if (!folder.Exists() && !folder.Create() && !folder.IsAFolder())
            return OXAString();
        folderPath = folder.GetOperatingSystemPathname();
    } catch (const OXAFileSystemItem::IsNotAFolder&) {
        return OXAString();
    }
    if (!folderPath.EndsWith('/'))
        folderPath.Append('/');

    // Written whole under a private temporary name first (mkstemp: mode
    // 0600), then linked to its name, which fails instead of replacing.
    std::string pattern = std::string(folderPath.GetCStringAccess()) + ".spool-XXXXXX";
    // mkostemp writes the chosen name into pattern, so temporaryPath must be built after this
    // call. The temporary file lies in the target folder because link cannot cross file systems.
    // O_CLOEXEC keeps the descriptor out of programs the process starts.
    const int descriptor = mkostemp(&pattern[0], O_CLOEXEC);
    const OXAString temporaryPath(pattern.c_str());
    if (descriptor < 0)
        return OXAString();
    // The data is flushed to disk before the file gets its final name, so a name that appears
    // stands for complete content.
    const bool written = WriteAll(descriptor, content) && fsync(descriptor) == 0;
    // close comes first in the condition so that it runs even when the write failed; a failing
    // close counts as a failed write.
    if (close(descriptor) != 0 || !written) {
        unlink(temporaryPath.GetCStringAccess());
        return OXAString();
    }

    OXAString name;
    if (name_i.IsNotEmpty()) {
        name = name_i;
        // link refuses an existing name, so an old file of this name has to go first. Often it is
        // gone already, as ReadSpoolFile deletes what it has read, and the result is therefore
        // ignored.
        unlink((folderPath + name).GetCStringAccess());
        if (link(temporaryPath.GetCStringAccess(), (folderPath + name).GetCStringAccess()) != 0)
            name.Empty();
    } else {
        OXANumber value = startValue_i;
        const OXANumber step(kSpoolNameStep);
        for (OXAUInt32 attempt = 0; attempt < kSpoolNameAttempts; ++attempt) {
            name = GetSpoolName(value);
            // link tests and takes the name in one step. Of two threads starting from the same
            // value, one gets the name and the other sees EEXIST and moves on by one step.
            if (link(temporaryPath.GetCStringAccess(), (folderPath + name).GetCStringAccess()) == 0)
                break;
            // errno is saved before another call can change it. An error other than a taken name
            // would hit the next name as well, so the loop ends with an empty name.
            const bool taken = errno == EEXIST;
            name.Empty();
            if (!taken)
                break;
            value += step;
        }
    }
    // This removes just the temporary name; a file that was linked lives on under its final one.
    // It runs after success and failure alike.
    unlink(temporaryPath.GetCStringAccess());
    return name;
}

void OXAEmailSendThread::PostReport(bool failed_i, const OXAString& messageID_i, const OXAString& info_i)
{
    OXAHTTP http;
    http.SetMethod(OXAHTTP::kPOSTMethod);
    http.SetURL(myFailedMailURL);
    if (myReportAddress.IsNotEmpty())
        http.SetConnectAddress(myReportAddress, myReportPort);
    // Position matters: value i is posted under kReportFieldNames[i]. A success sends the first
    // two values, a failure adds eight more for ten in all, so a new field must be added at the
    // same place in both lists.
    std::vector<OXAString> values = {messageID_i, failed_i ? "F" : "S"};
    if (failed_i)
        values.insert(values.end(), {myMailServer, myFrom, myReplyTo, myTo, myCC, myBCC, mySubject, info_i});
    for (size_t i = 0; i < values.size(); ++i)
        http.AddPostArgument(kReportFieldNames[i], values[i]);
    // The seal covers the same values in the same order as the posted fields, so it has to be made
    // after the list is complete.
    if (myReportSealer)
        http.AddPostArgument(kReportSealField, myReportSealer(OXAEmail::GetReportText(values)));
    // The action's answer does not matter; the client's bounds end the wait.
    http.Process(true);
}

void OXAEmailSendThread::Run()
{
    Trace("executing mail on new thread");
    // The envelope gets the addresses alone: a display name holding ","
    // must not become recipients of its own.
    std::vector<OXAString> addresses;
    // All three lists feed one vector, and the first unsound list stops the parsing. The addresses
    // may then be incomplete, but they go unused because the branch below skips the dialogue.
    const bool addressesSound = OXAEmail::GetEnvelopeAddresses(myTo, addresses) &&
                                OXAEmail::GetEnvelopeAddresses(myCC, addresses) &&
                                OXAEmail::GetEnvelopeAddresses(myBCC, addresses);
    OXAString joined;
    for (const OXAString& address : addresses)
        joined << (joined.IsEmpty() ? "" : kRecipientListDelimiter) << address;
    const OXATokenizedString recipients(joined, kRecipientListDelimiter);
    const bool resend = myMessageFileName.IsNotEmpty();
    OXAString text;
    OXATokenizedString lines;
    OXAString result;
    if (ComposeMessage(text)) {
        if (mySpoolUnreadable) {
            result = "The spool file " + myMessageFileName + " cannot be read";
        } else if (!addressesSound) {
            // Nothing is sent here, yet the lines are prepared all the same, because
            // WriteSpoolFile needs them to store the message.
            PrepareMessageForOutput(text);
            lines = SplitIntoLines(text);
            result = "A recipient is not a valid address";
        } else {
            PrepareMessageForOutput(text);
            lines = SplitIntoLines(text);
            result = SendFormattedMessage(recipients, lines);
        }
    }
    // A resend whose file is gone has nothing left to send: "S" clears it.

    if (result.IsEmpty()) {
        if (resend && myFailedMailURL.IsNotEmpty())
            PostReport(false, myMessageFileName, OXAString());
        return;
    }
    if (myFailedMailFolderPath.IsEmpty() || myFailedMailURL.IsEmpty()) {
        Trace("message not delivered and not spooled: " + result);
        return;
    }
    // No lines were built in this case, so going on to WriteSpoolFile would replace the unreadable
    // file with an empty one. The report still names the file.
    if (mySpoolUnreadable) {
        PostReport(true, myMessageFileName, result);
        return;
    }
    // A new message has an empty file name and gets one made from the current Julian day. A resend
    // keeps its name, so its report carries the same MessageID as before.
    const OXAString name =
        WriteSpoolFile(myFailedMailFolderPath, myMessageFileName, OXAJulianDay().GetRealValue(), lines);
    if (name.IsEmpty()) {
        Trace("message not delivered and its spool file could not be written: " + result);
        return;
    }
    PostReport(true, name, result);
}

// One line goes out per pass of the loop, so the reply check at the top of a
// pass sees the reply of the last command read (during the text, the reply
// to DATA; after the final line, the reply to the whole message).
OXAString OXAEmailSendThread::SendFormattedMessage(const OXATokenizedString& recipients_i,
                                                   const OXATokenizedString& lines_i)
{
    // The normal path runs through the states in this order, staying in kRecipient and kText for
    // several passes. Failures jump to kQuit or straight to kClosed.
    enum State { kGreeting, kHello, kMail, kRecipient, kData, kText, kQuit, kClosed };

    Trace("send formatted message begin");
    Trace("DNS lookup start " + myMailServer);
    OXAIPAddress address;
    OXAUInt16 port = kSMTPPort;
    OXAString result;
    if (!OXANetworkingStream::ResolveDomainName(myMailServer, kSMTPPort, address, port)) {
        result = "DNS lookup failed (" + myMailServer + ")";
        Trace(result);
        return result;
    }
    Trace("DNS lookup ok " + myMailServer + " " + address.GetStringRepresentation());
    // The stream gets a plain pointer to the log, which the thread still owns. The stream is
    // destroyed before this method returns, so the log outlives it.
    std::unique_ptr<OXANetworkingStream> stream(OXANetworkingStream::Open(
        address, port, false, true, myLogFile.get(), kOXADefaultConnectTimeout, myReplyTimeout));
    if (!stream) {
        result = "Unable to connect to server (" + myMailServer + ":" + Decimal(port) + ")";
        Trace(result);
        return result;
    }
    Trace("server connection ok");

    // The command whose reply was read last, and whether that read worked.
    OXAString step = "greeting";
    // Text without a code also counts as a greeting that was read; the reply check then refuses it
    // because its code is 0.
    bool replyRead = stream->GetResponseCode() != 0 || stream->GetResponse().IsNotEmpty();
    if (!replyRead)
        result = OXAString("No greeting from the server") + (stream->HasTimedOut() ? " within the time limit" : "") +
                 (stream->HasExceededLengthLimit() ? " within the reply length bound" : "");
    OXAUInt32 recipientIndex = 0;
    OXAUInt32 lineIndex = 0;
    bool finalLineSent = false;
    bool accepted = false;
    bool quitAttempted = false;
    State state = replyRead ? kGreeting : kClosed;

    // Sends the command and reads its reply; on failure the result names it.
    auto exchange = [&](const OXAString& command_i, const char* name_i) {
        // replyRead is cleared before the write, so that after a failure the reply check does not
        // judge the previous command's reply again.
        step = name_i;
        replyRead = false;
        if (!stream->Write(command_i)) {
            result.Append(OXAString("Unable to send ") + name_i);
            return false;
        }
        if (!stream->ReadResponse()) {
            result.Append(OXAString("No reply to ") + name_i + WhyNoReply(*stream));
            return false;
        }
        replyRead = true;
        return true;
    };

    for (;;) {
        // Reply check.
        if (!quitAttempted && replyRead && !accepted) {
            const OXAUInt32 code = stream->GetResponseCode();
            const char* text = FindReplyCodeText(code);
            OXAString refusal = text != nullptr ? OXAString(text) : OXAString();
            // Codes without a row are judged by value. A greeting must be exactly 220, so 250
            // gives "Unexpected reply 250 to greeting", while 250 to HELO and 354 to DATA pass.
            if (text == nullptr && (code == 0 || code >= 400 || (state == kGreeting && code != 220)))
                refusal = "Unexpected reply " + Decimal(code) + " to " + step;
            if (refusal.IsNotEmpty()) {
                result.Append(refusal);
                // Cleared so that the same refusal is not added to the result a second time.
                replyRead = false;
                // A refusing greeting gets no QUIT; any other one does.
                state = state == kGreeting && text != nullptr ? kClosed : kQuit;
            }
        }

        bool stop = false;
        switch (state) {
        case kGreeting:
            state = kHello;
            break;
        case kHello: {
            Trace("sending helo");
            OXAString name;
            // The domain name is preferred, and the host name is asked for when there is none.
            if (!OXANetworkingStream::GetDomainName(name) && !OXANetworkingStream::GetHostName(name)) {
                result.Append("No machine name for HELO");
                state = kQuit;
                break;
            }
            const bool ok = exchange(FillCommand(kHelloCommand, name), "HELO");
            Trace("status code " + Decimal(stream->GetResponseCode()));
            // True from exchange means that a reply arrived, not that it was favourable. If HELO
            // is answered with 502, the state is already kMail, but the check at the top of the
            // next pass turns it into kQuit before MAIL FROM is sent.
            state = ok ? kMail : kClosed;
            break;
        }
        case kMail: {
            Trace("sending mail cmd");
            const bool ok = exchange(FillCommand(kMailCommand, myFrom), "MAIL FROM");
            Trace("status code to mail " + Decimal(stream->GetResponseCode()));
            state = ok ? kRecipient : kClosed;
            break;
        }
        case kRecipient: {
            // One recipient is handled per pass. A refused one ends the whole dialogue at the next
            // check, before DATA, so no recipient gets the message from this attempt.
            if (recipientIndex >= recipients_i.GetTokenCount()) {
                state = kData;
                break;
            }
            OXAString piece = recipients_i.GetToken(recipientIndex++);
            piece.Trim(" \t\r\n", kOXAToEnd);
            // This leaves the switch, not the loop; the index has already moved on, so the next
            // pass takes the following recipient.
            if (piece.IsEmpty())
                break;
            if (OXAEmail::HoldsLineBreak(piece)) {
                result.Append("A recipient holds a line break");
                state = kQuit;
                break;
            }
            Trace("sending rcpt cmd");
            const bool ok = exchange(FillCommand(kRecipientCommand, piece), "RCPT TO");
            Trace("status code to rcpt " + Decimal(stream->GetResponseCode()));
            if (!ok)
                state = kClosed;
            break;
        }
        case kData: {
            // Checked before DATA, because once the server agrees to DATA it waits for text and a
            // final line.
            if (lines_i.GetTokenCount() == 0) {
                result.Append("No message text to send");
                state = kQuit;
                break;
            }
            Trace("sending data cmd");
            const bool ok = exchange(kDataCommand, "DATA");
            Trace("status code to data " + Decimal(stream->GetResponseCode()));
            state = ok ? kText : kQuit;
            break;
        }
        case kText:
            Trace("sending mail data (maybe partial)");
            if (!finalLineSent && lineIndex < lines_i.GetTokenCount()) {
                const OXAString line = lines_i.GetToken(lineIndex++);
                // Text lines that start with a dot were doubled, so an exact "." is the end mark.
                // Setting the flag also keeps the empty line after it from being sent.
                finalLineSent = line == ".";
                if (!stream->Write(line + kCRLF)) {
                    result.Append("Unable to send the message text");
                    state = kClosed;
                }
            } else if (!finalLineSent) {
                result.Append("The message text has no final line");
                state = kQuit;
            } else {
                // No command goes out here: the reply awaited is the one to
                // the final line.
                step = "the message text";
                replyRead = stream->ReadResponse();
                if (replyRead) {
                    Trace("status code to data body dotcrlf " + Decimal(stream->GetResponseCode()));
                    const OXAUInt32 code = stream->GetResponseCode();
                    // Mirrors the reply check's conditions for a refusal. When the code fails
                    // them, accepted stays false and the check in the next pass puts the reason
                    // into the result.
                    accepted = code != 0 && code < 400 && FindReplyCodeText(code) == nullptr;
                } else {
                    result.Append(OXAString("No reply to the message text") + WhyNoReply(*stream));
                }
                state = kQuit;
            }
            break;
        case kQuit:
            Trace("sending mail quit");
            // Set before the write so that the reply to QUIT is not judged: a 421 at this point
            // cannot turn an accepted message into a failure.
            quitAttempted = true;
            if (stream->Write(kQuitCommand)) {
                stream->ReadResponse();
                Trace("status code to quit " + Decimal(stream->GetResponseCode()));
            }
            state = kClosed;
            break;
        case kClosed:
            Trace("sending mail state closed");
            // A break inside the switch would leave just the switch, so this flag ends the loop.
            stop = true;
            break;
        }
        if (stop)
            break;
    }
    stream.reset();

    // Whatever ended the dialogue, a message the server did not accept is
    // never reported as delivered.
    if (!accepted && result.IsEmpty())
        result = "The server did not accept the message";
    return result;
}
