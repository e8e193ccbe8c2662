/*
 * Collects the parts of one outgoing mail message, checks them and hands them to a new
 * OXAEmailSendThread. Recipients gather in comma-separated lists and attachments in one growing
 * string of formatted parts, so both are plain text by the time Send runs. Send first restores the
 * exact bytes of the fields, then has FindUnsafeField look for line breaks and parse the recipient
 * lists, and only then creates the thread object. Address parsing has two stages:
 * GetEnvelopeAddresses cuts a list at its separating commas, and GetPieceAddress reduces each
 * piece to a bare address that IsSoundAddress accepts or refuses.
 */
#include "OXAEmail.h"

#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXADataStream.h"
#include "OXAEmailSendThread.h"
#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

#include <algorithm>
#include <cstring>
#include <string>

const char kRecipientListDelimiter[] = ",";
// The two labels below spell this boundary out again between their dashes, so a change here must
// be made in all three strings.
const char kAttachmentBoundaryString[] = "Kestrelvane_MIME_Multipart_Delimiter";
const char kAttachmentBoundaryLabel[] = "--Kestrelvane_MIME_Multipart_Delimiter\r\n";
const char kAttachmentEndBoundaryLabel[] = "--Kestrelvane_MIME_Multipart_Delimiter--\r\n";
// The array bound comes from the header, so a surplus name does not compile, but a missing one
// would leave a null pointer at the end.
const char* const kReportFieldNames[kReportFieldCount] = {"MessageID", "Status", "SMTPServer", "From", "ReplyTo",
                                                          "To",        "CC",     "BCC",        "Subject", "Info"};
const char kReportSealField[] = "Seal";

namespace {

const char kListTrimSet[] = " \t\r\n";
// Leaves room for "msg" and up to 22 digits.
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

// Adding " a@x\r\n" to "b@x" gives "b@x,a@x". Commas inside the item are kept as they are, so one
// call can add several recipients.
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

// The file name is what marks a resend: Send treats a message whose file name is empty as a new
// one, whichever constructor made it.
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

// The flags combine: 3 puts a line break on both sides, 0 on neither.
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
        // The file name and the length play no part here; the stream is taken to its end, without
        // boundary or part headers.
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
    // This CR LF ends whatever precedes the part, since a MIME boundary must start a line of its
    // own. The closing boundary is not added here, so further parts can follow.
    OXAString part("\r\n");
    part.Append(kAttachmentBoundaryLabel);
    part.Append("Content-Type: application/octet-stream; name=\"" + fileName + "\"\r\n");
    part.Append("Content-Transfer-Encoding: base64\r\n");
    part.Append("Content-Disposition: attachment; filename=\"" + fileName + "\"\r\n");
    // The empty line ends the part's headers; the encoded data starts after it.
    part.Append("\r\n");
    if (length_i >= 0)
        part.Append(OXACryptor::Base64Encode(data_i, length_i));
    else
        part.Append(OXACryptor::Base64Encode(OXABuffer(ReadAll(data_i))));
    myAttachments.Append(part);
}

// Since only digits may follow "msg", a name can hold neither a path separator nor "..", and so
// cannot point outside the spool folder. "msg7" passes; "msg" alone does not.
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
    // Filled only because the parser needs somewhere to put its results; here just its verdict
    // counts. An empty list yields no pieces and passes.
    std::vector<OXAString> addresses;
    for (const OXAString* list : {&myTo, &myCC, &myBCC}) {
        if (!GetEnvelopeAddresses(*list, addresses))
            return "a recipient is not a valid address";
    }
    // CR LF between the content header's lines is its layout; anything else
    // would start a header line of its own.
    OXAString headerLines = myContentHeader;
    // "A: 1\r\nB: 2" becomes "A: 1B: 2" and passes, while a lone CR or LF survives the removal and
    // is caught below.
    headerLines.ReplaceAll("\r\n", OXAString());
    if (HoldsLineBreak(headerLines))
        return "the content header holds a line break inside a line";
    return OXAString();
}

namespace {

// A byte of an unquoted address part.
bool IsAddressByte(char byte_i)
{
    // Bytes from 0x80 up fail whether char is signed (negative, so below the range) or unsigned
    // (above it). The range test also keeps out NUL, which strchr would find as the string's
    // terminator.
    return byte_i > 0x20 && byte_i < 0x7F && !std::strchr("()<>[]:;,\\\"@", byte_i);
}

bool IsSoundAddress(const std::string& address_i)
{
    std::string local = address_i;
    // The last "@" divides the address, so a quoted local part may hold one itself: "a@b"@x has
    // the domain x. Unquoted, a@b@x fails because its local part a@b contains "@".
    const std::string::size_type at = address_i.rfind('@');
    if (at != std::string::npos) {
        local = address_i.substr(0, at);
        const std::string domain = address_i.substr(at + 1);
        if (domain.empty() || !std::all_of(domain.begin(), domain.end(), IsAddressByte))
            return false;
    }
    // The size test keeps a single quote mark from counting as both the opening and the closing
    // one.
    if (local.size() >= 2 && local.front() == '"' && local.back() == '"')
        return std::all_of(local.begin() + 1, local.end() - 1, [](char byte_i) {
            return byte_i >= 0x20 && byte_i < 0x7F && byte_i != '"' && byte_i != '\\' && byte_i != ',';
        });
    return !local.empty() && std::all_of(local.begin(), local.end(), IsAddressByte);
}

// The address of one piece of a list; false when it gives none that is sound.
bool GetPieceAddress(const std::string& piece_i, std::string& address_o)
{
    std::string outside; // the piece without its comments, quotes kept
    // Both are positions in the text without comments, not in the piece. For (x) Jane <j@x> that
    // text is " Jane <j@x>", open is 6 and close 10, which gives j@x.
    std::string::size_type open = std::string::npos, close = std::string::npos;
    bool quoted = false;
    int comments = 0;
    for (std::string::size_type i = 0; i < piece_i.size(); ++i) {
        const char byte = piece_i[i];
        // An escaped byte is copied along with its backslash, so \" does not end the quoted text.
        if (quoted && byte == '\\' && i + 1 < piece_i.size()) {
            outside += byte;
            outside += piece_i[++i];
            continue;
        }
        if (quoted) {
            quoted = byte != '"';
        } else if (comments > 0) {
            // Comments nest, so this counts depth; a backslash skips the next byte, which keeps \)
            // from closing one.
            comments += byte == '(' ? 1 : byte == ')' ? -1 : 0;
            if (byte == '\\')
                ++i;
            continue;
        } else if (byte == '(') {
            ++comments;
            continue;
        } else if (byte == '"') {
            // Only the first "<" and the first ">" after it are recorded. A further "<" between
            // them stays in the address and makes it unsound.
            quoted = true;
        } else if (byte == '<' && open == std::string::npos) {
            open = outside.size();
        } else if (byte == '>' && open != std::string::npos && close == std::string::npos) {
            close = outside.size();
        }
        outside += byte;
    }
    if (quoted || comments > 0)
        return false;
    if (open != std::string::npos) {
        // Nothing but blanks may follow the angle brackets.
        if (close == std::string::npos ||
            outside.find_first_not_of(" \t", close + 1) != std::string::npos)
            return false;
        address_o = outside.substr(open + 1, close - open - 1);
    } else {
        // Without angle brackets the whole remainder must be the address, so "Jane j@x" is refused
        // for its inner blank.
        address_o = outside;
    }
    const std::string::size_type first = address_o.find_first_not_of(" \t");
    address_o = first == std::string::npos ? std::string()
                                           : address_o.substr(first, address_o.find_last_not_of(" \t") - first + 1);
    return IsSoundAddress(address_o);
}

} // namespace

// The lengths keep the division between values unambiguous: "ab","c" gives "2:ab1:c" and "a","bc"
// gives "1:a2:bc", where plain joining would give "abc" for both.
OXAString OXAEmail::GetReportText(const std::vector<OXAString>& values_i)
{
    OXAString text;
    for (const OXAString& value : values_i)
        text << OXAStringUtility::GetStringRepresentation(value.GetLength()) << ":" << value;
    return text;
}

bool OXAEmail::GetEnvelopeAddresses(const OXAString& list_i, std::vector<OXAString>& addresses_o)
{
    // Copied by length, so a NUL inside the list does not cut it short.
    const std::string list(list_i.GetCStringAccess(), list_i.GetLength());
    std::string piece;
    bool quoted = false;
    int comments = 0, angles = 0;
    // Runs one round past the last byte so that the final piece is handled by the same code as the
    // others.
    for (std::string::size_type i = 0; i <= list.size(); ++i) {
        // The end closes the last piece, whatever is still open in it.
        const bool end = i == list.size();
        const char byte = end ? ',' : list[i];
        if (end || (byte == ',' && !quoted && comments == 0 && angles == 0)) {
            // Blank pieces are skipped, so "a@x,,b@y" gives two addresses.
            if (piece.find_first_not_of(" \t\r\n") != std::string::npos) {
                std::string address;
                if (!GetPieceAddress(piece, address))
                    return false;
                // Results are appended and the vector is not cleared, which lets a caller gather
                // several lists in one.
                addresses_o.push_back(OXAString(address.data(), static_cast<OXAUInt32>(address.size())));
            }
            piece.clear();
            continue;
        }
        piece += byte;
        // Quoted text is tested first, so brackets and parentheses inside it change no depth. In
        // "Doe, Jane" <jane@x>, bob@y only the second comma separates.
        if (quoted) {
            if (byte == '\\' && i + 1 < list.size())
                piece += list[++i];
            else
                quoted = byte != '"';
        } else if (byte == '"' && comments == 0) {
            quoted = true;
        } else if (byte == '(') {
            ++comments;
        } else if (byte == ')' && comments > 0) {
            --comments;
        } else if (byte == '<' && comments == 0) {
            ++angles;
        } else if (byte == '>' && comments == 0 && angles > 0) {
            --angles;
        }
    }
    return true;
}

// Without a processing record the text is dropped, which is why Send may call this before testing
// for one.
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
    // Only a new message must have server, sender and To here; a resend must have a well-formed
    // spool name instead.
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
    // Must follow the unmarking above, so that the check sees the bytes that will be sent,
    // including any line break the unmarking brings back.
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
    // All settings go in before the start: once the thread runs, the object is no longer this
    // method's to touch.
    thread->SetReplyTimeout(myReplyTimeout);
    if (myReportAddress.IsNotEmpty())
        thread->SetReportAddress(myReportAddress, myReportPort);
    thread->SetReportSealer(myReportSealer);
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
