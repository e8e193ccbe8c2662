/*
 * Collects the new messages of a POP3 mailbox into database records and their attachments into a
 * folder of the region. ProcessPOP reads the tag parameters, checks the attachment folder, opens
 * the table and passes it to POP_CollectMail, which logs in, walks the UIDL list and, for an
 * unknown ID, adds a record that StoreMessage fills from the RETR reply. These steps share the
 * table's current record: MoveToMessageRecord must have placed it on the new record before
 * StoreMessage writes or RemoveCurrentRecord deletes. DELE follows a successful write, and the
 * closing QUIT makes the deletions final.
 */
#include "POPTag.h"

#include "OXAFileSpecification.h"
#include "OXAFolderSpecification.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleDatabase.h"
#include "OXAModuleSearchValues.h"
#include "OXAPOP3.h"
#include "OXAStringUtility.h"
#include "TOXANameValuePairList.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Parameter names match in any letter case. ProcessPOP reads all of them except
// deleteMessagesOnServer and maximumAttachmentSize, which POP_CollectMail reads itself.
const OXAStringID kUsernameParameter("username", kOXAIgnoreCase);
const OXAStringID kPasswordParameter("password", kOXAIgnoreCase);
const OXAStringID kMailServerParameter("mailServer", kOXAIgnoreCase);
const OXAStringID kDatabaseNameParameter("databaseName", kOXAIgnoreCase);
const OXAStringID kResultVariableParameter("resultVariableName", kOXAIgnoreCase);
const OXAStringID kAttachmentFolderParameter("attachmentFolderLocation", kOXAIgnoreCase);
const OXAStringID kDeleteParameter("deleteMessagesOnServer", kOXAIgnoreCase);
const OXAStringID kMaximumAttachmentSizeParameter("maximumAttachmentSize", kOXAIgnoreCase);
const OXAStringID kODBCDataSourceParameter("odbcDataSource", kOXAIgnoreCase);
const OXAStringID kODBCUsernameParameter("odbcUsername", kOXAIgnoreCase);
const OXAStringID kODBCPasswordParameter("odbcPassword", kOXAIgnoreCase);

const char kResultCountSuffix[] = "_ResultCount";
const char kWebmasterAdvice[] = "Please contact the webmaster to report this problem.";

// Used when the tag gives no maximumAttachmentSize; 3072 kilobytes are 3 megabytes.
constexpr OXAUInt32 kDefaultMaximumAttachmentKilobytes = 3072;
// Applied in StoreMessage after attachments have been taken out, so they do not use up this
// length.
constexpr OXAUInt32 kMaximumBodyLength = 51200;

// The engine's own record key, by which a record is removed again.
const char kRecordKeyField[] = "OXAIDFIELD";
// Shared by the table layout, the search for known messages and the creation of records, which
// must all name the same field. The unique index on it lets one of two simultaneous adds of a
// message fail.
const char kUniqueIDField[] = "Unique ID";
// Unique IDs are 1 to 70 characters from 0x21 to 0x7E; message numbers are
// decimal. Anything else in a UIDL line is not pasted into a command.
constexpr OXAUInt32 kMaximumUniqueIDLength = 70;
constexpr OXAUInt32 kMaximumMessageNumberLength = 10;

constexpr OXAUInt32 kLongText = 0x70000;
constexpr OXAUInt32 kBoolean = 0x10000;
constexpr OXAUInt32 kUniqueIndexedText50 = 0x06060032;

// The names must agree with the strings StoreMessage writes, including those in kStoredHeaders: a
// header added there needs a field here as well.
const OXAModuleField kPOPFields[] = {
    {"Header", kLongText},       {"Message", kLongText},     {"Read", kBoolean},
    {kUniqueIDField, kUniqueIndexedText50},                    {"To", kLongText},
    {"From", kLongText},         {"From Name", kLongText},   {"From Email", kLongText},
    {"Date", kLongText},         {"Subject", kLongText},     {"Size", kLongText},
    {"Return-Path", kLongText},  {"Received", kLongText},    {"X-Sender", kLongText},
    {"Message-ID", kLongText},   {"Mime-Version", kLongText}, {"Content-Type", kLongText},
    {"Status", kLongText},       {"AttachmentFileNames", kLongText},
};
const OXAModuleTableLayout kPOPLayout = {kPOPFields, nullptr, true};

// Header values stored under the header's own name.
const char* const kStoredHeaders[] = {"To",         "Date",         "Return-Path",  "Received", "X-Sender",
                                      "Message-ID", "Mime-Version", "Content-Type", "Status",   "Subject"};

const char kBlanksAndLineEnds[] = " \t\r\n";

// Attachments land in web space, served from the site's own origin: only
// extensions under which a server hands out inert content (no markup, no
// script, no handler) are kept; any other name gets kNeutralExtension.
const char* const kPassiveExtensions[] = {
    "txt", "csv", "bin", "pdf", "png", "jpg", "jpeg", "gif", "bmp", "webp", "tif", "tiff",
    "zip", "gz", "tgz", "bz2", "xz", "7z", "rar", "tar", "mp3", "wav", "ogg", "oga", "m4a",
    "mp4", "mov", "avi", "mpg", "mpeg", "webm", "doc", "docx", "xls", "xlsx", "ppt", "pptx",
    "odt", "ods", "odp", "rtf",
};
// Carries its own dot because it is appended as it stands, while the entries of kPassiveExtensions
// are compared without one.
const char kNeutralExtension[] = ".bin";

void TrimBoth(OXAString& text_io)
{
    text_io.TrimRight(kBlanksAndLineEnds, kOXAToEnd);
    text_io.TrimLeft(kBlanksAndLineEnds, kOXAToEnd);
}

// Copies by length, not up to the first zero byte, so binary content keeps its full size. Text
// does the same in the other direction.
std::string Bytes(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

OXAString Text(const std::string& bytes_i)
{
    return OXAString(bytes_i.data(), static_cast<OXAUInt32>(bytes_i.size()));
}

// Guards the message number that is pasted into RETR and DELE: with digits alone, no blank or line
// end can add to the command. Ten digits pass and eleven fail; the empty text fails too.
bool IsDecimal(const OXAString& text_i)
{
    if (text_i.IsEmpty() || text_i.GetLength() > kMaximumMessageNumberLength)
        return false;
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        if (text_i[i] < '0' || text_i[i] > '9')
            return false;
    }
    return true;
}

// The range leaves out blanks, control characters and bytes above ASCII. The search wildcard "*"
// (0x2A) lies inside it and passes, so a lookup by this ID has to compare exactly, as
// MoveToMessageRecord does.
bool IsUniqueID(const OXAString& text_i)
{
    if (text_i.IsEmpty() || text_i.GetLength() > kMaximumUniqueIDLength)
        return false;
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        // Bytes from 0x80 up compare as 128 to 255 here, whether or not char is signed on the
        // platform.
        const unsigned char character = static_cast<unsigned char>(text_i[i]);
        if (character < 0x21 || character > 0x7E)
            return false;
    }
    return true;
}

// The page author gets the text through the error information, and the server log gets the same
// text with a prefix naming the tag.
void ReportDatabaseFailure(OXAModuleInfo* info_i, const OXAString& error_i)
{
    OXAGlueSetErrorInformation(info_i, error_i, kWebmasterAdvice);
    OXAGlueAddErrorToServerLog(info_i, "oxaPOP: " + error_i);
}

// The boundary named in the header block, empty when there is none.
OXAString GetBoundary(const OXAString& header_i)
{
    OXAUInt32 found = 0;
    if (!header_i.Find("boundary=", 0, header_i.GetLength(), 0, found))
        return OXAString();
    // Skips the 9 characters of "boundary=". With the match at 50 and the value "ab1" in quotes,
    // start is 59, moves to 60 past the quote, the closing quote is found at 63, and three
    // characters are returned.
    OXAUInt32 start = found + 9;
    // Stays the end when no closing quote or line end follows. The last header line is such a
    // case, since the header was cut off before its line end.
    OXAUInt32 end = header_i.GetLength();
    if (start < header_i.GetLength() && header_i[start] == '"') {
        ++start;
        if (header_i.Find('"', start, header_i.GetLength() - start, 0, found))
            end = found;
    } else if (header_i.Find("\r\n", start, header_i.GetLength() - start, 0, found)) {
        end = found;
    }
    return header_i.GetSubstring(start, end - start);
}

// A private folder for one message's attachments, in the region's data
// folder, so that nothing the parser writes is ever in web space.
class PrivateFolder
{
public:
    // Failure is not reported by an exception: GetPath is then empty, and the caller must test for
    // that before building paths from it.
    explicit PrivateFolder(OXAModuleInfo* info_i)
    {
        std::string base = Bytes(OXAGlueGetRegionDataFolderPath(info_i, "POP"));
        if (base.empty())
            return;
        if (base.back() != '/')
            base += '/';
        std::string pattern = base + "message-XXXXXX";
        // mkdtemp replaces the six X characters in place, hence the writable buffer, and creates
        // the folder under a name not yet in use, open to the owner alone. Two requests at the
        // same time therefore get different folders.
        if (mkdtemp(&pattern[0]))
            myPath = pattern;
    }
    ~PrivateFolder()
    {
        if (!myPath.empty()) {
            // The overload with an error code is used so that a failed removal does not throw out
            // of the destructor.
            std::error_code ignored;
            std::filesystem::remove_all(myPath, ignored);
        }
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& GetPath() const { return myPath; }

private:
    std::string myPath;
};

// Moves a saved attachment into the attachment folder under a free, safe
// name; that name, or empty when it could not be moved.
OXAString MoveAttachment(const std::string& source_i, const OXAString& name_i, const OXAString& folder_i)
{
    OXAFileSpecification target;
    // Any exception from building or creating the folder, or from forming the target name, counts
    // as "could not be moved", so one bad attachment does not end the collection.
    try {
        const OXAFolderSpecification folder(folder_i);
        folder.Create();
        target = OXAFileSpecification(folder, POP_GetSafeAttachmentName(name_i));
    } catch (...) {
        return OXAString();
    }
    // The free name is taken by an empty file, which the move replaces.
    if (!OXAStringUtility::CreateAvailableFile(target))
        return OXAString();
    const std::string path = Bytes(target.GetOperatingSystemPathname());
    std::error_code error;
    // Replaces the empty placeholder in one step when both folders are on the same file system.
    std::filesystem::rename(source_i, path, error);
    if (error) {
        // Another file system: copy, then drop the private copy.
        error.clear();
        // Overwriting must be allowed because the placeholder already exists. The source stays
        // where it is and goes when the PrivateFolder is destroyed.
        std::filesystem::copy_file(source_i, path, std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            // Takes away the placeholder or a half-written copy, so that no broken file stays
            // under the reserved name.
            std::remove(path.c_str());
            return OXAString();
        }
    }
    // Taken from the target, not from name_i: the name was made inert and may have changed again
    // while a free one was sought. This is the name the record must list.
    return target.GetName();
}

// Parses a multipart body: the attachments go through a private folder into
// the attachment folder (their names joined by "," into names_o); gives the
// message text part, empty when there is none or the closing boundary is
// missing.
OXAString ParseMultipartBody(OXAModuleInfo* info_i, const OXAString& body_i, const OXAString& boundary_i,
                             const OXAString& attachmentFolder_i, OXAUInt32 maximumKilobytes_i, OXAString& names_o)
{
    OXAString text;
    // Lives until the return, and its destructor deletes whatever was not moved out, so
    // attachments have to be moved within this function.
    PrivateFolder privateFolder(info_i);
    OXAStringUtility::MultipartEntryList entries;
    const OXATokenizedString everyName(".*", "\n");
    OXAStringUtility::ParseMultipartMessage_ReturnBody(body_i, boundary_i, 0, body_i.GetLength(),
                                                       Text(privateFolder.GetPath()), everyName,
                                                       maximumKilobytes_i, text, &entries);
    if (privateFolder.GetPath().empty())
        return text;
    // The entries name the saved files in the order of the parts; other
    // entries (texts of named parts) name no file in the private folder.
    for (OXAUInt32 i = 0; i < entries.GetEntryCount(); ++i) {
        // The value becomes part of a path, so a name with "/" and the names "." and ".." are
        // passed over; they could point outside the private folder.
        OXAStringID name;
        OXAString value;
        if (!entries.Get(i, name, value) || value.IsEmpty() || value.Contains('/') || value == "." || value == "..")
            continue;
        const std::string source = privateFolder.GetPath() + "/" + Bytes(value);
        // lstat does not follow a symbolic link, so a link fails the regular-file test just as a
        // folder or a missing file does.
        struct stat status;
        if (lstat(source.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        const OXAString saved = MoveAttachment(source, value, attachmentFolder_i);
        if (saved.IsNotEmpty()) {
            if (names_o.IsNotEmpty())
                names_o += ",";
            names_o += saved;
        }
    }
    return text;
}

// The current record becomes the one whose "Unique ID" is exactly the ID
// (the search's "*" wildcard may bring others).
bool MoveToMessageRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& uniqueID_i)
{
    // Both are needed: the search may succeed as a call and still find no record.
    bool found = false;
    return OXAModuleFindExactly(info_i, databaseID_i, kUniqueIDField, uniqueID_i, kOXAModuleMatchBytes, found) ==
               kOXAStatusSuccess &&
           found;
}

// Removes the current record, so that the next run tries the message again.
void RemoveCurrentRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    // A key of 0 is taken as having no record to delete. It is logged like a failed deletion,
    // because a record left behind makes the next run treat the message as known.
    const OXAUInt32 key = OXAGlueDBGetUIntegerFieldValue(info_i, databaseID_i, kRecordKeyField);
    if (key == 0 || OXAGlueDBDeleteRecord(info_i, databaseID_i, key) != kOXAStatusSuccess)
        OXAGlueAddErrorToServerLog(info_i, "oxaPOP: a message record could not be removed after a failure.");
}

// Tag settings read once per run and handed to each StoreMessage call.
struct CollectOptions
{
    OXAString attachmentFolder;
    OXAUInt32 maximumAttachmentKilobytes;
    bool deleteOnServer;
};

// Retrieves one message into the current record; true when it was stored
// completely (and so may leave the server).
bool StoreMessage(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, OXAPOP3& client_i, const OXAString& number_i,
                  const CollectOptions& options_i, bool& split_o)
{
    // The number must have passed IsDecimal. A refused or incomplete reply returns before any
    // field is set, and the caller then removes the record.
    const OXAString reply = client_i.SendPOPCommand("RETR " + number_i + "\r\n");
    if (!OXAPOP3::IsCompleteRetrieval(reply))
        return false;

    OXAString header;
    OXAString body;
    OXAUInt32 split = 0;
    // The first blank line ends the header. The result goes back to the caller, which sends DELE
    // only for a message that had this split.
    split_o = reply.Find("\r\n\r\n", 0, reply.GetLength(), 0, split);
    if (split_o) {
        // Starts at 0, so the server's status line is kept as the first line of the stored header.
        header = reply.GetSubstring(0, split);
        // Adding 2, not 4, keeps the second line end at the front of the body: with split at 40,
        // the header is 0 to 39 and the body starts at 42, so a boundary on its first line still
        // has a line end before it.
        body = reply.GetSubstring(split + 2, kOXAToEnd);
        // The order matters for the terminating line: "Bye...\r\n.\r\n" first loses its last line
        // end, then the lone dot, giving "Bye...\r\n". The dots after "Bye" stay because the line
        // end before them stops the trimming.
        body.TrimRight(kBlanksAndLineEnds, kOXAToEnd);
        body.TrimRight('.', kOXAToEnd);
    } else {
        // No blank line: all of it is header (less the terminating line).
        header = reply.GetSubstring(0, reply.GetLength() - 5);
    }
    // The status line is among these lines, but it begins with "+OK" and so matches none of the
    // header names looked up below.
    const OXATokenizedString lines(header, "\r\n");

    OXAString attachmentNames;
    // For a multipart message the text part takes the place of the raw body, so the stored message
    // is empty when no text part is found.
    const OXAString boundary = GetBoundary(header);
    if (boundary.IsNotEmpty())
        body = ParseMultipartBody(info_i, body, boundary, options_i.attachmentFolder,
                                  options_i.maximumAttachmentKilobytes, attachmentNames);
    // Cut after the multipart parsing; cutting earlier would lose attachments and the closing
    // boundary beyond this length.
    if (body.GetLength() > kMaximumBodyLength)
        body = body.GetSubstring(0, kMaximumBodyLength);

    // The setters fill the current record, and nothing counts as stored until
    // OXAGlueDBUpdateRecord at the end succeeds; its result is the result of the function.
    OXAGlueDBSetLongTextFieldValue(info_i, databaseID_i, "Header", header);
    OXAGlueDBSetBooleanFieldValue(info_i, databaseID_i, "Read", false);
    // A header the message lacks is stored as the empty text.
    for (const char* name : kStoredHeaders)
        OXAGlueDBSetLongTextFieldValue(info_i, databaseID_i, name, POP_CollectMail_GetHeader(lines, name));
    // The length of the body as stored, after extraction of the text part and the cut, so at most
    // 51200.
    OXAGlueDBSetLongTextFieldValue(info_i, databaseID_i, "Size", OXAStringUtility::GetStringRepresentation(body.GetLength()));
    OXAGlueDBSetLongTextFieldValue(info_i, databaseID_i, "Message", body);

    const OXAString from = POP_CollectMail_GetHeader(lines, "From");
    OXAString fromName;
    // Without a "<" the whole value serves as the address and the name stays empty.
    OXAString fromEmail = from;
    OXAUInt32 open = 0;
    if (from.Find('<', 0, from.GetLength(), 0, open)) {
        fromName = from.GetSubstring(0, open);
        TrimBoth(fromName);
        OXAUInt32 next = from.GetLength();
        from.Find('<', open + 1, from.GetLength() - open - 1, 0, next);
        fromEmail = from.GetSubstring(open + 1, next - open - 1);
        // Blanks go first so that a ">" in front of them becomes the last character and can be
        // trimmed; the second call removes blanks that stood before the ">".
        TrimBoth(fromEmail);
        fromEmail.TrimRight('>', kOXAToEnd);
        TrimBoth(fromEmail);
    }
    OXAGlueDBSetLongTextFieldValue(info_i, databaseID_i, "From Name", fromName);
    OXAGlueDBSetLongTextFieldValue(info_i, databaseID_i, "From Email", fromEmail);
    OXAGlueDBSetLongTextFieldValue(info_i, databaseID_i, "From", from);
    OXAGlueDBSetLongTextFieldValue(info_i, databaseID_i, "AttachmentFileNames", attachmentNames);
    return OXAGlueDBUpdateRecord(info_i, databaseID_i) == kOXAStatusSuccess;
}

} // namespace

// Does not deal with "/": ParseMultipartBody drops names containing one before they get here.
OXAString POP_GetSafeAttachmentName(const OXAString& name_i)
{
    std::string name = Bytes(name_i);
    const std::string::size_type last = name.rfind('.');
    std::string extension = last == std::string::npos ? std::string() : name.substr(last + 1);
    // Only this copy is lowered for the comparison, so "a.b.PDF" becomes "a_b.PDF" with its
    // letters unchanged. The cast is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& character : extension)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    // A dot in first place does not count as starting an extension: ".txt" becomes "_txt.bin", not
    // a hidden file. A name ending in a dot has an empty extension, which is not in the list, so
    // "x." becomes "x_.bin".
    const bool passive = last != std::string::npos && last > 0 &&
                         std::find(std::begin(kPassiveExtensions), std::end(kPassiveExtensions), extension) !=
                             std::end(kPassiveExtensions);
    // Servers match inner extensions too ("x.php.jpg"): no "." stays but
    // the one before a passive extension.
    for (std::string::size_type i = 0; i < name.size(); ++i) {
        if (name[i] == '.' && !(passive && i == last))
            name[i] = '_';
    }
    if (!passive)
        name += kNeutralExtension;
    return Text(name);
}

OXAString POP_CollectMail_GetHeader(const OXATokenizedString& headerLines_i, const OXAString& name_i)
{
    // The first matching line decides, so of several "Received" lines the topmost is the one
    // stored.
    for (OXAUInt32 i = 0; i < headerLines_i.GetTokenCount(); ++i) {
        const OXAString line = headerLines_i.GetToken(i);
        if (!line.BeginsWith(name_i, kOXAIgnoreCase))
            continue;
        OXAUInt32 colon = 0;
        if (!line.Find(':', 0, line.GetLength(), 0, colon))
            return OXAString();
        // Cuts at the first colon, so later ones stay in the value: "Subject: Re: lunch" has it at
        // 7 and gives "Re: lunch".
        OXAString value = line.GetSubstring(colon + 1, kOXAToEnd);
        value.TrimLeft(kBlanksAndLineEnds, kOXAToEnd);
        return value;
    }
    return OXAString();
}

OXAAPI_Status POP_CollectMail(OXAModuleInfo* info_i, OXAUInt32& count_o, OXAUInt32 databaseID_i,
                              const OXAString& username_i, const OXAString& password_i,
                              const OXAString& server_i, const OXAString& attachmentFolder_i)
{
    // Set before anything can fail, so the caller has a valid count on every return.
    count_o = 0;
    CollectOptions options;
    options.attachmentFolder = attachmentFolder_i;
    OXAGlueGetTagParameter(info_i, kDeleteParameter, 0, options.deleteOnServer, false);
    OXAGlueGetTagParameter(info_i, kMaximumAttachmentSizeParameter, 0, options.maximumAttachmentKilobytes,
                           kDefaultMaximumAttachmentKilobytes);

    OXAPOP3 client(server_i, username_i, password_i);
    // The failing cases return without Disconnect; the destructor of the client then closes the
    // connection and no QUIT is sent.
    switch (client.Connect()) {
    case kPOP3Succeeded:
        break;
    case kPOP3AlreadyConnected:
        OXAGlueSetErrorInformation(info_i, "The client is already connected.", "Please logout and try again.");
        return kOXAStatusGeneralError;
    case kPOP3InvalidPassword:
        OXAGlueSetErrorInformation(info_i, "The password was invalid.",
                                   "Please provide the proper password for the given username.");
        return kOXAStatusGeneralError;
    case kPOP3UnknownUser:
        OXAGlueSetErrorInformation(info_i, "The username was invalid.", "Please provide a valid username.");
        return kOXAStatusGeneralError;
    // Takes in kPOP3UnableToConnect: no address, no connection or no proper greeting.
    default:
        OXAGlueSetErrorInformation(info_i, "The client was unable to connect to the POP server.",
                                   "Please try again in a few minutes.");
        return kOXAStatusGeneralError;
    }

    // Asked once per session. Message numbers stay fixed until QUIT, even after DELE, so the
    // numbers of this list remain valid through the whole loop.
    const OXAString list = client.SendPOPCommand("UIDL\r\n");
    if (OXAPOP3::IsPositive(list)) {
        const OXATokenizedString lines(list, "\r\n");
        for (OXAUInt32 i = 0; i < lines.GetTokenCount(); ++i) {
            const OXAString line = lines.GetToken(i);
            // Leaves the status line and the terminating "." line out; what remains has the form
            // "3 abc123", number then unique ID.
            if (line.IsEmpty() || line.BeginsWith("+OK", kOXAIgnoreCase) || line.BeginsWith('.'))
                continue;
            const OXATokenizedString pieces(line, " ");
            const OXAString number = pieces.GetToken(0);
            const OXAString uniqueID = pieces.GetToken(1);
            if (!IsDecimal(number) || !IsUniqueID(uniqueID))
                continue;

            // A known message is passed over; the record then claims the
            // unique ID first, so a request storing it at the same moment
            // fails the add.
            if (MoveToMessageRecord(info_i, databaseID_i, uniqueID))
                continue;
            // If one of these steps fails, no record of this run exists for the message, so there
            // is nothing to remove before going on.
            if (OXAGlueDBCreateRecord(info_i, databaseID_i) != kOXAStatusSuccess ||
                OXAGlueDBSetTextFieldValue(info_i, databaseID_i, kUniqueIDField, uniqueID) != kOXAStatusSuccess ||
                OXAGlueDBAddRecord(info_i, databaseID_i, kOXADBAddMayLoseOnUnique) != kOXAStatusSuccess)
                continue;
            // Makes the record just added the current one, which StoreMessage and
            // RemoveCurrentRecord both rely on.
            if (!MoveToMessageRecord(info_i, databaseID_i, uniqueID)) {
                OXAGlueAddErrorToServerLog(info_i, "oxaPOP: a new message record could not be found again.");
                continue;
            }
            bool split = false;
            if (!StoreMessage(info_i, databaseID_i, client, number, options, split)) {
                // Without this the ID would stay in the table, and later runs would pass the
                // message over as known although its content was never stored.
                RemoveCurrentRecord(info_i, databaseID_i);
                continue;
            }
            // A message without a header/body split is counted too, but stays on the server. DELE
            // is sent just for messages stored in this run; known ones were passed over above.
            ++count_o;
            if (options.deleteOnServer && split)
                client.SendPOPCommand("DELE " + number + "\r\n");
        }
    }
    // Sends the QUIT on which the server carries out the deletions; without it, messages marked by
    // DELE would remain.
    client.Disconnect();
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessPOP(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    OXAString username, password, server, databaseName;
    // A missing parameter returns before setCount exists, so the result variable is not set in
    // that case.
    if (!OXAGlueGetRequiredTagParameter(info_i, kUsernameParameter, 0, username) ||
        !OXAGlueGetRequiredTagParameter(info_i, kPasswordParameter, 0, password) ||
        !OXAGlueGetRequiredTagParameter(info_i, kMailServerParameter, 0, server) ||
        !OXAGlueGetRequiredTagParameter(info_i, kDatabaseNameParameter, 0, databaseName))
        return kOXAStatusMissingRequiredParameter;

    OXAString resultName;
    OXAGlueGetTagParameter(info_i, kResultVariableParameter, 0, resultName, OXAString("oxaPOP"));
    // An empty resultVariableName sets no page variable. With the default name the variable is
    // "oxaPOP_ResultCount".
    const auto setCount = [&](OXAUInt32 count_i) {
        if (resultName.IsNotEmpty())
            OXAGlueSetPageVariable(info_i, resultName + kResultCountSuffix,
                                   OXAStringUtility::GetStringRepresentation(count_i));
    };

    OXAString attachmentFolder;
    OXAGlueGetTagParameter(info_i, kAttachmentFolderParameter, 0, attachmentFolder, OXAString("Attachments"));
    // Comes before the database is opened and the mail server is contacted, so a folder outside
    // the region leaves both untouched and the count at 0.
    if (!OXAGlueVerifyRegionContainsFile(info_i, attachmentFolder)) {
        setCount(0);
        return kOXAStatusNotAuthorized;
    }

    OXAString source, odbcUser, odbcPassword;
    OXAGlueGetTagParameter(info_i, kODBCDataSourceParameter, 0, source, OXAString());
    OXAGlueGetTagParameter(info_i, kODBCUsernameParameter, 0, odbcUser, OXAString());
    OXAGlueGetTagParameter(info_i, kODBCPasswordParameter, 0, odbcPassword, OXAString());
    OXAUInt32 count = 0;
    OXAAPI_Status status = kOXAStatusSuccess;
    {
        // Declared before the table and so destroyed after it. The block ends both before the
        // count is set.
        const DatabaseServices services(info_i, source, odbcUser, odbcPassword);
        OpenedDatabase table(info_i);
        OXAModuleDatabaseFailure failure = kOXAModuleDatabaseNotOpened;
        // A true result means failure here. The failure value tells a database that did not open
        // from a table that could not be built.
        if (OXAModuleOpenTable(info_i, services, table, databaseName, kPOPLayout, kOXAModuleTableUseMode,
                               &failure)) {
            ReportDatabaseFailure(info_i, OXAModuleDatabaseFailureText(failure));
            // A table that could not be built leaves the count unset.
            if (failure != kOXAModuleDatabaseNotOpened)
                return kOXAStatusGeneralError;
            // No return here: the page still gets a count of 0 along with the error status.
            status = kOXAStatusGeneralError;
        } else {
            status = POP_CollectMail(info_i, count, table.ID(), username, password, server, attachmentFolder);
        }
    }
    setCount(count);
    return status;
}
