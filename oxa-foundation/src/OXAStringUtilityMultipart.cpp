// The MIME multipart parsers of OXAStringUtility: whole messages in memory and
// bodies pulled through a read function. Uploaded files are hostile input:
// their names are checked before anything reaches the file system.
#include "OXAStringUtility.h"

#include "OXACryptor.h"
#include "OXAFile.h"
#include "OXAFileSpecification.h"
#include "OXAFolderSpecification.h"
#include "OXAInertText.h"
#include "OXARegExp.h"
#include "OXAStringID.h"
#include "OXAStringStream.h"
#include "OXATokenizedString.h"
#include "TOXANameValuePairList.h"

#include <exception>
#include <memory>

namespace {

// Splits a MIME multipart body into its parts, stores field values as list entries and writes
// uploads into a folder. Both routes, one over a message in memory and one over a body that
// arrives through a read function, share the header reading, the name checks and the upload file
// class. In each route a level function finds the delimiters and hands every part to a part
// function, which calls the level function again with a greater depth for a nested multipart. The
// streamed route keeps its unread bytes in one pending string shared by all levels, and each
// function returns how many bytes it removed from the front, or -1 to end the whole parse.
typedef OXAStringUtility::MultipartEntryList EntryList;

const char kTrimSet[] = " \t\r\n";
// Used in the streamed route only, for a part that is neither form data nor an attachment and has
// no name. The part number is appended, so the third such part of a level is listed as
// OXA_MultipartMessage_Part3.
const char kUnnamedPartPrefix[] = "OXA_MultipartMessage_Part";
constexpr OXAUInt32 kWritePieceSize = 131072;
// Nested multiparts are parsed recursively; a hostile body could otherwise
// nest deep enough to exhaust the stack.
constexpr OXAUInt32 kMaximumNestingDepth = 16;

// The header values of one part that the parsers act on. A field left empty means the header was
// absent or had no value, and the callers test for emptiness to choose what to do with the part.
struct PartHeaders
{
    OXAString myDisposition;
    OXAString myName;
    OXAString myFileName;
    OXAString myBoundary;
    OXAString myContentType;
    OXAString myTransferEncoding;

    // The disposition holds only the text before the first ";", since the parameters are split off
    // as items of their own. A whole comparison therefore works, and only the case has to be
    // ignored.
    bool IsFormData() const { return myDisposition.CompareTo("form-data", kOXAIgnoreCase) == kOXAEqual; }
    bool IsAttachment() const { return myDisposition.CompareTo("attachment", kOXAIgnoreCase) == kOXAEqual; }
    // Compares the beginning only, so that multipart/mixed, multipart/alternative and other
    // subtypes all lead to the nested parse.
    bool IsMultipart() const { return myContentType.BeginsWith("multipart/", kOXAIgnoreCase); }
};

// One row ties the text an item starts with, and the separator that must follow, to the
// PartHeaders field that takes the value. A new header or parameter needs a field and a row, and
// no change to the reading code.
struct HeaderItem
{
    const char* myBeginning;
    char mySeparator;
    OXAString PartHeaders::*myField;
};

// Tried in this order; the first beginning that fits an item decides, even
// when its separator then does not follow.
const HeaderItem kHeaderItems[] = {
    {"Content-Disposition", ':', &PartHeaders::myDisposition},
    {"name", '=', &PartHeaders::myName},
    {"filename", '=', &PartHeaders::myFileName},
    {"boundary", '=', &PartHeaders::myBoundary},
    {"Content-Type", ':', &PartHeaders::myContentType},
    {"Content-Transfer-Encoding", ':', &PartHeaders::myTransferEncoding},
};

void Trim(OXAString& text_io)
{
    text_io.Trim(kTrimSet, kOXAToEnd);
}

// Stores the value of one trimmed item in the matching field, or leaves the headers alone. For
// filename="a.jpg" the beginning takes 8 characters, leaving ="a.jpg", then the "=" and the two
// quotes go and a.jpg is stored. A field met twice keeps the later value.
void ReadHeaderItem(const OXAString& item_i, PartHeaders& headers_io)
{
    for (const HeaderItem& row : kHeaderItems) {
        if (!item_i.BeginsWith(row.myBeginning, kOXAIgnoreCase))
            continue;
        OXAString value(item_i);
        value.RemoveSubstring(0, OXAString(row.myBeginning).GetLength());
        // Allows blanks between the beginning and its separator, as in "name = x". The trim after
        // the separator does the same for the value, so that a quote is then its first character.
        Trim(value);
        // An item such as "names=x" fits the beginning "name" but goes on with "s", so it ends
        // here and sets nothing.
        if (!value.BeginsWith(row.mySeparator))
            return;
        value.RemoveSubstring(0, 1);
        Trim(value);
        if (value.BeginsWith('"'))
            value.RemoveSubstring(0, 1);
        if (value.EndsWith('"'))
            value.RemoveSubstring(value.GetLength() - 1, 1);
        headers_io.*row.myField = value;
        return;
    }
}

// Folded continuation lines are read as lines of their own.
PartHeaders ReadPartHeaders(const OXAString& headerText_i)
{
    // One set of fields serves all header lines of the part. A name parameter on the Content-Type
    // line therefore lands in the same field as one on the Content-Disposition line, and the later
    // of the two remains.
    PartHeaders headers;
    const OXATokenizedString lines(headerText_i, "\r\n");
    for (OXAUInt32 l = 0; l < lines.GetTokenCount(); ++l) {
        OXAString line = lines[l];
        Trim(line);
        const OXATokenizedString items(line, ";");
        for (OXAUInt32 i = 0; i < items.GetTokenCount(); ++i) {
            OXAString item = items[i];
            Trim(item);
            ReadHeaderItem(item, headers);
        }
    }
    // Browsers may send the client's whole path ("C:\temp\photo.jpg").
    OXAString& fileName = headers.myFileName;
    // Runs from the end so that the last separator decides. The index is tested before it is
    // lowered, which lets an unsigned counter stop at zero and makes an empty name skip the loop.
    // In the path above the last backslash is at index 7, so 8 characters go and photo.jpg
    // remains. A name that ends in a separator becomes empty, and the part then counts as one
    // without a file name.
    for (OXAUInt32 i = fileName.GetLength(); i-- > 0;) {
        const char c = fileName[i];
        if (c == '\\' || c == '/' || c == ':') {
            fileName.RemoveSubstring(0, i + 1);
            break;
        }
    }
    return headers;
}

// A name that could leave the upload folder, or that the C library would cut
// at a NUL ("a.php\0.jpg" passing "jpg$" and created as "a.php"), is refused;
// so is a hidden name (".htaccess" configures Apache) and one that would run.
bool IsAcceptableUploadName(const OXAString& fileName_i)
{
    if (fileName_i.IsEmpty() || fileName_i.BeginsWith('.'))
        return false;
    // An upload under a name the server runs would run when fetched.
    OXAUInt32 dot = 0;
    // The backward search finds the last dot, and the text from that dot on, dot included, is what
    // gets tested. A name without a dot skips the test.
    if (fileName_i.Find('.', kOXAToEnd, kOXAToEnd, kOXASearchBackward, dot) &&
        OXAStringUtility::IsRunnableExtension(fileName_i.GetSubstring(dot, kOXAToEnd)))
        return false;
    for (OXAUInt32 i = 0; i < fileName_i.GetLength(); ++i) {
        // The cast keeps bytes from 0x80 up, as in UTF-8 names, from turning negative where char
        // is signed. They would otherwise be less than 0x20 and be refused as control characters.
        const OXAUInt8 byte = static_cast<OXAUInt8>(fileName_i[i]);
        if (byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\')
            return false;
    }
    return true;
}

// A mail attachment's name made harmless: a leading "." and the "." before
// any runnable ending among its extensions become "_" ("x.oxa" is kept as
// "x_oxa", "y.php.txt" as "y_php.txt", ".htaccess" as "_htaccess").
OXAString MailAttachmentName(const OXAString& fileName_i)
{
    OXAString name = fileName_i;
    // Each dot is replaced in place, so the length and the later positions stay valid while the
    // loop runs. In "y.php.txt" the dot at 1 is tested with ".php" and replaced, then the dot at 5
    // is tested with ".txt" and stays.
    for (OXAUInt32 dot = 0; dot < name.GetLength(); ++dot) {
        if (name[dot] != '.')
            continue;
        if (dot == 0) {
            name.SetAt(dot, '_');
            continue;
        }
        OXAUInt32 end = dot + 1;
        while (end < name.GetLength() && name[end] != '.')
            ++end;
        if (OXAStringUtility::IsRunnableExtension(name.GetSubstring(dot, end - dot)))
            name.SetAt(dot, '_');
    }
    return name;
}

// True as soon as one pattern fits. An empty pattern list fits nothing, so without patterns no
// upload is saved.
bool MatchesAPattern(const OXAString& fileName_i, const OXATokenizedString& patterns_i)
{
    for (OXAUInt32 i = 0; i < patterns_i.GetTokenCount(); ++i) {
        OXARegExp expression;
        // A nonzero result means the pattern did not compile. It is passed over, so one bad
        // pattern can neither admit a file nor stop the others from being tried.
        if (expression.Compile(patterns_i[i]) != 0)
            continue;
        if (expression.Execute(fileName_i, 0))
            return true;
    }
    return false;
}

// Both routes ask this before they touch the file system. The patterns can only narrow what the
// name check lets through: a pattern that fits everything still does not admit a name refused
// there.
bool MayBeSaved(const OXAString& fileName_i, const OXATokenizedString& patterns_i)
{
    return IsAcceptableUploadName(fileName_i) && MatchesAPattern(fileName_i, patterns_i);
}

OXAUInt64 LimitInBytes(OXAUInt32 sizeLimitKilobytes_i)
{
    // Widened before the multiplication, because 4194304 kilobytes are exactly 2^32 bytes and
    // would wrap to 0 in 32 bits. Zero stays zero, which the callers take to mean no limit.
    return static_cast<OXAUInt64>(sizeLimitKilobytes_i) * 1024;
}

// An upload file being written. The file is created new in the folder under
// the first free variant of the client's name; unless Keep is called, the
// destructor removes it again, so a failed or abandoned upload (a full disk,
// a broken body, an exception) leaves nothing behind.
class UploadFile
{
public:
    UploadFile() = default;
    // An object owns its file on disk until Keep is called. A copy would remove the same file a
    // second time, or remove one that the other object had kept.
    UploadFile(const UploadFile&) = delete;
    UploadFile& operator=(const UploadFile&) = delete;
    ~UploadFile()
    {
        // The file is closed before it is deleted, since some systems refuse to delete an open
        // file.
        myFile.reset();
        if (myCreated && !myKept)
            mySpecification.Delete();
    }

    // False when the folder cannot be made, no free name is found or the
    // file cannot be created and opened. Throws what the file layer throws.
    bool Create(const OXAString& folderPath_i, const OXAString& fileName_i)
    {
        const OXAFolderSpecification folder(folderPath_i);
        // Creates the folder on the first upload. The test is made again afterwards, so what
        // counts is that the folder exists now, whoever made it.
        if (!folder.IsAFolder())
            folder.Create();
        if (!folder.IsAFolder())
            return false;
        // Redefine, unlike the constructor, does not throw when a folder of
        // that name exists: the free-name search then passes it over.
        mySpecification.Redefine(folder, fileName_i);
        // Exclusive creation at the first free name: an upload never
        // overwrites anything, not even a file made in the meantime.
        if (!OXAStringUtility::CreateAvailableFile(mySpecification, OXAFile::kPublicFileMode))
            return false;
        // Set before the open, so that a failing open or a failing mark still lets the destructor
        // remove the file just created. Setting it any earlier would let the destructor delete a
        // file that this object never made.
        myCreated = true;
        myFile = OXAFile::Open(mySpecification, OXAFile::kWritePermission, true);
        // A visitor's file: included by a page, it stays text.
        return myFile != nullptr &&
               OXAInertText::StoreFileMarks(mySpecification.GetOperatingSystemPathname(), OXAInertText::kAllMarked);
    }

    // Writes at the file's position in pieces; a write that makes no
    // progress marks the upload failed and stops.
    void Write(const char* data_i, OXAUInt32 count_i)
    {
        OXAUInt32 done = 0;
        while (!myFailed && done < count_i) {
            // With pieces of 131072 bytes, 300000 bytes go out as 131072, 131072 and 37856. A
            // piece may be written only in part, and the next round goes on from the bytes really
            // written.
            const OXAUInt32 piece = count_i - done < kWritePieceSize ? count_i - done : kWritePieceSize;
            const OXAUInt32 written = myFile->Write(piece, data_i + done);
            if (written == 0)
                myFailed = true;
            done += written;
        }
    }

    // Closes the file; true when everything reached it (the close flushes,
    // which is where a full disk often shows).
    bool Finish()
    {
        const bool complete = !myFailed && !myFile->HasWriteFailed();
        // Closed even when a write has failed. The write state is read first, because the file
        // object is gone after the reset, and both results must be good.
        const bool closed = myFile->Close();
        myFile.reset();
        return complete && closed;
    }

    // To be called only after Finish has returned true; from then on the destructor leaves the
    // file in place.
    void Keep() { myKept = true; }
    // The name under which the file was really created, which can differ from the client's name.
    // It is meaningful once Create has succeeded.
    OXAString GetStoredName() const { return mySpecification.GetName(); }

private:
    OXAFileSpecification mySpecification;
    std::unique_ptr<OXAFile> myFile;
    bool myCreated = false;
    bool myKept = false;
    bool myFailed = false;
};

// List keys ignore case, so a field sent as "Photo" is found as "photo".
void AddEntry(EntryList& list_o, const OXAString& name_i, const OXAString& value_i)
{
    list_o.Add(OXAStringID(name_i, kOXAIgnoreCase), value_i);
}

// The part's name leads to the stored file name. A second entry with "_Original" appended is added
// only when the file had to take another name: for the field photo, "photo" gives the stored name
// and "photo_Original" the one asked for. A null list is allowed and adds nothing.
void AddUploadEntries(EntryList* list_o, const PartHeaders& headers_i, const OXAString& storedName_i)
{
    if (!list_o)
        return;
    AddEntry(*list_o, headers_i.myName, storedName_i);
    if (storedName_i != headers_i.myFileName)
        AddEntry(*list_o, headers_i.myName + "_Original", headers_i.myFileName);
}

// ---------------------------------------------------------------------------
// Whole messages

void SaveUploadAs(const OXAString& message_i, OXAUInt32 bodyStart_i, OXAUInt32 bodyLength_i,
                  const PartHeaders& headers_i, const OXAString& uploadFolder_i, const OXATokenizedString& patterns_i,
                  OXAUInt32 sizeLimitKilobytes_i, EntryList* list_o);

void SaveUpload(const OXAString& message_i, OXAUInt32 bodyStart_i, OXAUInt32 bodyLength_i,
                const PartHeaders& headers_i, const OXAString& uploadFolder_i, const OXATokenizedString& patterns_i,
                OXAUInt32 sizeLimitKilobytes_i, EntryList* list_o, bool mail_i)
{
    // A mail attachment lands in a private folder and is kept under a name
    // that cannot run; a web upload under such a name is refused instead.
    PartHeaders mailHeaders;
    // The name is changed in a copy before SaveUploadAs runs, so the name check, the patterns and
    // the list entries all see the changed name and not the one in the mail.
    if (mail_i) {
        mailHeaders = headers_i;
        mailHeaders.myFileName = MailAttachmentName(headers_i.myFileName);
    }
    const PartHeaders& headers = mail_i ? mailHeaders : headers_i;
    SaveUploadAs(message_i, bodyStart_i, bodyLength_i, headers, uploadFolder_i, patterns_i, sizeLimitKilobytes_i,
                 list_o);
}

void SaveUploadAs(const OXAString& message_i, OXAUInt32 bodyStart_i, OXAUInt32 bodyLength_i,
                  const PartHeaders& headers_i, const OXAString& uploadFolder_i, const OXATokenizedString& patterns_i,
                  OXAUInt32 sizeLimitKilobytes_i, EntryList* list_o)
{
    // A refused or failed upload is dropped without a result, and the caller goes on with the next
    // part. The absence of an entry is the only sign of it.
    if (!MayBeSaved(headers_i.myFileName, patterns_i))
        return;
    // Measured on the body as it stands in the message, before any decoding. A body of exactly the
    // limit is accepted: with a limit of 1 kilobyte, 1024 bytes pass and 1025 do not.
    if (sizeLimitKilobytes_i != 0 && bodyLength_i > LimitInBytes(sizeLimitKilobytes_i))
        return;
    try {
        UploadFile file;
        if (!file.Create(uploadFolder_i, headers_i.myFileName))
            return;
        if (headers_i.IsAttachment() && headers_i.myTransferEncoding.CompareTo("base64", kOXAIgnoreCase) == kOXAEqual) {
            OXABuffer decoded;
            OXACryptor::Base64Decode(OXAStringStream(message_i.GetSubstring(bodyStart_i, bodyLength_i)), decoded);
            file.Write(static_cast<const char*>(decoded.GetAddress()), decoded.GetSize());
        } else {
            file.Write(message_i.GetCStringAccess() + bodyStart_i, bodyLength_i);
        }
        if (!file.Finish())
            return;
        // Once an entry names the file, the file stays.
        file.Keep();
        AddUploadEntries(list_o, headers_i, file.GetStoredName());
    } catch (const OXAException&) {
    } catch (const std::exception&) {
    }
}

bool ParseMessagePartAtDepth(const OXAString& message_i, const OXAString& headerText_i, OXAUInt32 bodyStart_i,
                             OXAUInt32 bodyLength_i, const OXAString& uploadFolder_i,
                             const OXATokenizedString& patterns_i, OXAUInt32 sizeLimitKilobytes_i,
                             OXAString* body_o, EntryList* list_o, OXAUInt32 depth_i, bool mail_i);

bool ParseMultipartMessageAtDepth(const OXAString& message_i, const OXAString& boundary_i, OXAUInt32 start_i,
                                  OXAUInt32 length_i, const OXAString& uploadFolder_i,
                                  const OXATokenizedString& patterns_i, OXAUInt32 sizeLimitKilobytes_i,
                                  OXAString* body_o, EntryList* list_o, OXAUInt32 depth_i, bool mail_i)
{
    // The outermost level has depth 0 and depth 16 is still parsed, so at most 16 levels can nest
    // inside the outermost one. An empty boundary would make every "--" in the text a delimiter.
    if (depth_i > kMaximumNestingDepth || boundary_i.IsEmpty())
        return false;
    const OXAUInt32 messageLength = message_i.GetLength();
    if (start_i >= messageLength)
        return false;
    // Compares with the space that is left instead of adding start and length, which could
    // overflow. For a message of 100 bytes, a start of 10 and a huge length, the length becomes 90
    // and the end 100.
    const OXAUInt32 length = length_i < messageLength - start_i ? length_i : messageLength - start_i;
    const OXAUInt32 end = start_i + length;
    const OXAString delimiter = OXAString("--") + boundary_i;
    const OXAString closingDelimiter = delimiter + "--";
    const OXAUInt32 delimiterLength = delimiter.GetLength();

    OXAUInt32 closing = 0;
    // The zero test comes first because end - 1 would wrap for an empty range at the start. The
    // search runs backward, so the last closing delimiter in the range ends the message, and a
    // message without one is refused before any part is handled.
    if (length == 0 || !message_i.Find(closingDelimiter, end - 1, length, kOXASearchBackward, closing))
        return false;
    OXAUInt32 current = 0;
    if (!message_i.Find(delimiter, start_i, length, 0, current))
        return false;

    bool result = true;
    // Each round handles the part between two neighbouring delimiters. The closing delimiter
    // begins with the plain one, so the last part finds it as its next delimiter; current then
    // equals closing and the loop ends. As current lies before closing, which fits wholly into the
    // range, end - afterCurrent cannot go below zero.
    while (current < closing) {
        const OXAUInt32 afterCurrent = current + delimiterLength;
        OXAUInt32 next = 0;
        if (!message_i.Find(delimiter, afterCurrent, end - afterCurrent, 0, next))
            break;
        // The header block starts past the delimiter's line end.
        const OXAUInt32 headerStart = afterCurrent + 2;
        OXAUInt32 blankLine = 0;
        // A part without a complete header block ends the loop. The parts before it have already
        // been handled, and their result is what the function returns.
        if (headerStart >= next || !message_i.Find("\r\n\r\n", headerStart, next - headerStart, 0, blankLine))
            break;
        const OXAUInt32 bodyStart = blankLine + 4;
        // A body that ends before its own line end would come out negative:
        // it is empty.
        const OXAUInt32 bodyLength = next - bodyStart >= 2 ? next - bodyStart - 2 : 0;
        result = ParseMessagePartAtDepth(message_i, message_i.GetSubstring(headerStart, blankLine - headerStart),
                                         bodyStart, bodyLength, uploadFolder_i, patterns_i, sizeLimitKilobytes_i,
                                         body_o, list_o, depth_i, mail_i);
        current = next;
    }
    return result;
}

// Handles one part whose header block is already cut out. The result is false only when a nested
// multipart fails; an upload that is refused or cannot be written still gives true.
bool ParseMessagePartAtDepth(const OXAString& message_i, const OXAString& headerText_i, OXAUInt32 bodyStart_i,
                             OXAUInt32 bodyLength_i, const OXAString& uploadFolder_i,
                             const OXATokenizedString& patterns_i, OXAUInt32 sizeLimitKilobytes_i,
                             OXAString* body_o, EntryList* list_o, OXAUInt32 depth_i, bool mail_i)
{
    const PartHeaders headers = ReadPartHeaders(headerText_i);
    const bool formData = headers.IsFormData();
    const bool attachment = headers.IsAttachment();
    // Each part that is neither form data nor an attachment overwrites the body, so the last such
    // part of this level is the one returned. A multipart part counts too and gives its whole raw
    // text.
    if (body_o && !formData && !attachment)
        *body_o = message_i.GetSubstring(bodyStart_i, bodyLength_i);

    if (headers.IsMultipart()) {
        // Nested parts never return a body.
        return ParseMultipartMessageAtDepth(message_i, headers.myBoundary, bodyStart_i, bodyLength_i,
                                            uploadFolder_i, patterns_i, sizeLimitKilobytes_i, nullptr, list_o,
                                            depth_i + 1, mail_i);
    }
    // Form data is used only through the list, so without a list not even its files are saved. The
    // attachment branch below differs: there the file is written without a list, and just the
    // entries are left out.
    if (formData) {
        if (!list_o)
            return true;
        if (headers.myFileName.IsNotEmpty()) {
            if (uploadFolder_i.IsNotEmpty())
                SaveUpload(message_i, bodyStart_i, bodyLength_i, headers, uploadFolder_i, patterns_i,
                           sizeLimitKilobytes_i, list_o, mail_i);
        } else if (headers.myName.IsNotEmpty()) {
            AddEntry(*list_o, headers.myName, message_i.GetSubstring(bodyStart_i, bodyLength_i));
        }
    } else if (attachment) {
        if (headers.myFileName.IsNotEmpty() && uploadFolder_i.IsNotEmpty())
            SaveUpload(message_i, bodyStart_i, bodyLength_i, headers, uploadFolder_i, patterns_i,
                       sizeLimitKilobytes_i, list_o, mail_i);
    } else if (list_o && headers.myName.IsNotEmpty()) {
        AddEntry(*list_o, headers.myName, message_i.GetSubstring(bodyStart_i, bodyLength_i));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Streamed bodies

// The read function and the pending bytes of one streamed parse.
class BodySource
{
public:
    BodySource(OXAStringUtility::MultipartReadProc readProc_i, void* context_i, OXAString& pending_io)
        : myReadProc(readProc_i), myContext(context_i), myPending(pending_io)
    {
    }

    OXAString& Pending() { return myPending; }
    OXAUInt32 PendingLength() const { return myPending.GetLength(); }

    // True when the bytes pending and those already consumed make up the
    // whole of what may come.
    bool IsExhausted(OXASInt64 consumed_i, OXASInt64 available_i) const
    {
        return static_cast<OXASInt64>(myPending.GetLength()) + consumed_i >= available_i;
    }

    // Appends the next delivery. A read that brings nothing would leave every
    // search loop waiting for ever: it fails like a refused read.
    bool ReadMore()
    {
        char buffer[OXAStringUtility::kMultipartReadBufferSize];
        unsigned int count = OXAStringUtility::kMultipartReadCount;
        // The count goes in as the number of bytes wanted and comes back as the number delivered.
        // It is checked against the buffer before anything is copied out of it.
        if (!myReadProc || !myReadProc(buffer, count, myContext))
            return false;
        if (count == 0 || count > sizeof buffer)
            return false;
        myPending.Append(buffer, count);
        return true;
    }

    // Finds pattern_i in the pending bytes at or after from_i, reading as
    // long as more may come; a repeated search starts where a match cut by
    // the end of the bytes could begin, never before from_i.
    bool Search(const OXAString& pattern_i, OXAUInt32 from_i, OXASInt64 consumed_i, OXASInt64 available_i,
                OXAUInt32& found_o)
    {
        OXAUInt32 start = from_i;
        for (;;) {
            if (start < myPending.GetLength() && myPending.Find(pattern_i, start, kOXAToEnd, 0, found_o))
                return true;
            if (IsExhausted(consumed_i, available_i))
                return false;
            const OXAUInt32 length = myPending.GetLength();
            // For the 4 bytes of a blank line and 100 bytes pending, the next search starts at 96
            // and not at from_i. Long headers are thus not scanned again from the start after each
            // read.
            if (length > pattern_i.GetLength() && length - pattern_i.GetLength() > from_i)
                start = length - pattern_i.GetLength();
            if (!ReadMore())
                return false;
        }
    }

private:
    OXAStringUtility::MultipartReadProc myReadProc;
    void* myContext;
    OXAString& myPending;
};

OXASInt32 ParseMessagePartStreamAtDepth(BodySource& source_io, OXASInt64 remaining_i,
                                        const OXAString& delimiter_i, const OXAString& headerText_i,
                                        OXAUInt32 partNumber_i, const OXAString& uploadFolder_i,
                                        const OXATokenizedString& patterns_i, OXAUInt32 sizeLimitKilobytes_i,
                                        EntryList* list_o, OXAUInt32 depth_i);

// Returns the bytes consumed from the front of pending, or -1 for a broken body or a failed read.
// Throughout, consumed counts what has been removed, so pending[0] is the byte at offset consumed
// of this level, and the content length includes bytes that were already pending at the call.
OXASInt32 ParseMultipartMessageStreamAtDepth(BodySource& source_io, OXASInt64 contentLength_i,
                                             const OXAString& boundary_i, const OXAString& uploadFolder_i,
                                             const OXATokenizedString& patterns_i, OXAUInt32 sizeLimitKilobytes_i,
                                             EntryList* list_o, OXAUInt32 depth_i)
{
    // The count must fit the signed 32-bit result.
    if (depth_i > kMaximumNestingDepth || boundary_i.IsEmpty() || contentLength_i > 0x7FFFFFFF)
        return -1;
    OXAString& pending = source_io.Pending();
    const OXAString delimiter = OXAString("--") + boundary_i;
    const OXAUInt32 delimiterLength = delimiter.GetLength();
    OXASInt64 consumed = 0;
    OXAUInt32 partNumber = 1;

    while (consumed < contentLength_i) {
        OXAUInt32 found = 0;
        while (!pending.Find(delimiter, 0, kOXAToEnd, 0, found)) {
            if (source_io.IsExhausted(consumed, contentLength_i))
                return -1;
            // Bytes passed over (a preamble, a dropped upload) are counted
            // now rather than kept until the delimiter comes, so that a large
            // one costs no memory. Only a delimiter's worth is kept.
            if (pending.GetLength() > delimiterLength) {
                // With a delimiter of 10 bytes and 8192 pending, 8182 are dropped and 10 kept. A
                // delimiter cut off by the end of the bytes has at most 9 of its own there, so it
                // survives whole once the rest is appended.
                const OXAUInt32 passedOver = pending.GetLength() - delimiterLength;
                pending.RemoveSubstring(0, passedOver);
                consumed += passedOver;
            }
            if (!source_io.ReadMore())
                return -1;
        }
        const OXAUInt32 afterDelimiter = found + delimiterLength;
        // The two bytes after the delimiter tell a closing "--" from a line end, and they may
        // still be on their way.
        while (source_io.PendingLength() < afterDelimiter + 2) {
            if (source_io.IsExhausted(consumed, contentLength_i) || !source_io.ReadMore())
                return -1;
        }
        if (pending[afterDelimiter] == '-' && pending[afterDelimiter + 1] == '-') {
            // Whatever follows the closing delimiter stays pending. For a nested multipart, the
            // outer level passes over it while it looks for its own delimiter.
            pending.RemoveSubstring(0, afterDelimiter + 2);
            return static_cast<OXASInt32>(consumed + afterDelimiter + 2);
        }
        OXAUInt32 lineEnd = 0;
        // The search accepts padding between the delimiter and its line end, and the headers start
        // only after that line end.
        if (!source_io.Search("\r\n", afterDelimiter, consumed, contentLength_i, lineEnd))
            return -1;
        OXAUInt32 blankLine = 0;
        if (!source_io.Search("\r\n\r\n", lineEnd + 2, consumed, contentLength_i, blankLine))
            return -1;
        // The header text is copied out before the removal, because the removal shifts the pending
        // bytes and makes lineEnd and blankLine useless. From here on the part's body starts at
        // position 0.
        const OXAString headerText = pending.GetSubstring(lineEnd + 2, blankLine - (lineEnd + 2));
        pending.RemoveSubstring(0, blankLine + 4);
        consumed += blankLine + 4;

        const OXASInt32 partConsumed =
            ParseMessagePartStreamAtDepth(source_io, contentLength_i - consumed, delimiter, headerText, partNumber,
                                          uploadFolder_i, patterns_i, sizeLimitKilobytes_i, list_o, depth_i);
        // A part that was refused or could not be stored returns zero or more, and its remaining
        // bytes are passed over by the delimiter search of the next round. Only a negative result
        // ends the parse.
        if (partConsumed < 0)
            return -1;
        consumed += partConsumed;
        ++partNumber;
    }
    return static_cast<OXASInt32>(consumed);
}

// A field's value: held in pending until its delimiter has arrived.
OXASInt32 StreamValue(BodySource& source_io, OXASInt64 remaining_i, const OXAString& delimiter_i,
                      const OXAString& name_i, EntryList& list_o)
{
    OXAString value;
    if (remaining_i > 0) {
        OXAString& pending = source_io.Pending();
        const OXAUInt32 delimiterLength = delimiter_i.GetLength();
        OXAUInt32 from = 0;
        OXAUInt32 found = 0;
        while (!(pending.GetLength() >= delimiterLength && pending.Find(delimiter_i, from, kOXAToEnd, 0, found))) {
            // Nothing is removed before the delimiter is found, so the consumed count is zero
            // here.
            if (source_io.IsExhausted(0, remaining_i))
                return -1;
            // Steps back by one delimiter's length so that a delimiter split between two reads is
            // still found, without scanning a long value again from its start.
            from = pending.GetLength() > delimiterLength ? pending.GetLength() - delimiterLength : 0;
            if (!source_io.ReadMore())
                return -1;
        }
        // Less the line end before the delimiter, which the level consumes.
        pending.RemoveSubstring(0, found >= 2 ? found - 2 : 0, value);
    }
    AddEntry(list_o, name_i, value);
    return static_cast<OXASInt32>(value.GetLength());
}

// Writes the body to disk as it arrives, so memory use stays near one delivery. It returns -1 only
// when the body ends without a delimiter or a read fails. A refused name or a trouble with the
// file returns the bytes consumed so far, and the parse goes on with the next part.
OXASInt32 StreamUpload(BodySource& source_io, OXASInt64 remaining_i, const OXAString& delimiter_i,
                       const PartHeaders& headers_i, const OXAString& uploadFolder_i,
                       const OXATokenizedString& patterns_i, OXAUInt32 sizeLimitKilobytes_i, EntryList* list_o)
{
    if (!MayBeSaved(headers_i.myFileName, patterns_i))
        return 0;
    const OXAUInt64 limit = LimitInBytes(sizeLimitKilobytes_i);
    OXAString& pending = source_io.Pending();
    const OXAUInt32 delimiterLength = delimiter_i.GetLength();
    OXASInt64 consumed = 0;
    try {
        UploadFile file;
        if (!file.Create(uploadFolder_i, headers_i.myFileName))
            return 0;
        if (remaining_i > 0) {
            for (;;) {
                OXAUInt32 found = 0;
                const bool delimiterFound =
                    pending.GetLength() >= delimiterLength && pending.Find(delimiter_i, 0, kOXAToEnd, 0, found);
                OXAUInt32 dataLength = 0;
                if (delimiterFound) {
                    dataLength = found >= 2 ? found - 2 : 0;
                } else {
                    if (source_io.IsExhausted(consumed, remaining_i))
                        return -1;
                    // Hold back what may be the line end and the start of a
                    // delimiter still arriving.
                    if (pending.GetLength() > delimiterLength + 2)
                        dataLength = pending.GetLength() - (delimiterLength + 2);
                }
                // Past the limit the data is still consumed but no longer written, so an oversized
                // upload cannot fill the disk. The test looks at the bytes before this piece, so
                // the piece that crosses the limit is still written whole. The file is then
                // dropped after the loop, because consumed is greater than the limit.
                if (limit == 0 || static_cast<OXAUInt64>(consumed) < limit)
                    file.Write(pending.GetCStringAccess(), dataLength);
                pending.RemoveSubstring(0, dataLength);
                // Raised only after the write and the removal, so if the write throws, the count
                // returned from the end still agrees with what has left pending.
                consumed += dataLength;
                if (delimiterFound)
                    break;
                if (!source_io.ReadMore())
                    return -1;
            }
        }
        if (!file.Finish())
            return static_cast<OXASInt32>(consumed);
        // A body of exactly the limit is kept. Any skipped write means that consumed has passed
        // the limit, or that the piece was empty, so a file with missing data does not get through
        // here.
        if (limit != 0 && static_cast<OXAUInt64>(consumed) > limit)
            return static_cast<OXASInt32>(consumed);
        file.Keep();
        AddUploadEntries(list_o, headers_i, file.GetStoredName());
    } catch (const OXAException&) {
    } catch (const std::exception&) {
    }
    return static_cast<OXASInt32>(consumed);
}

// Chooses what happens to a part whose headers are already removed from pending. Returning 0
// leaves its body untouched, and the calling level then drops it while looking for the next
// delimiter. Unlike the route in memory, an attachment is saved here only when there is a list.
OXASInt32 ParseMessagePartStreamAtDepth(BodySource& source_io, OXASInt64 remaining_i,
                                        const OXAString& delimiter_i, const OXAString& headerText_i,
                                        OXAUInt32 partNumber_i, const OXAString& uploadFolder_i,
                                        const OXATokenizedString& patterns_i, OXAUInt32 sizeLimitKilobytes_i,
                                        EntryList* list_o, OXAUInt32 depth_i)
{
    const PartHeaders headers = ReadPartHeaders(headerText_i);
    if (headers.IsMultipart()) {
        // A negative rest is raised to zero; the nested level then does not enter its loop and
        // returns 0.
        return ParseMultipartMessageStreamAtDepth(source_io, remaining_i > 0 ? remaining_i : 0, headers.myBoundary,
                                                  uploadFolder_i, patterns_i, sizeLimitKilobytes_i, list_o,
                                                  depth_i + 1);
    }
    if (headers.IsFormData()) {
        if (!list_o)
            return 0;
        if (headers.myFileName.IsNotEmpty()) {
            if (uploadFolder_i.IsEmpty())
                return 0;
            return StreamUpload(source_io, remaining_i, delimiter_i, headers, uploadFolder_i, patterns_i,
                                sizeLimitKilobytes_i, list_o);
        }
        if (headers.myName.IsEmpty())
            return 0;
        return StreamValue(source_io, remaining_i, delimiter_i, headers.myName, *list_o);
    }
    if (headers.IsAttachment()) {
        if (!list_o || headers.myFileName.IsEmpty() || uploadFolder_i.IsEmpty())
            return 0;
        return StreamUpload(source_io, remaining_i, delimiter_i, headers, uploadFolder_i, patterns_i,
                            sizeLimitKilobytes_i, list_o);
    }
    if (!list_o)
        return 0;
    const OXAString name =
        headers.myName.IsNotEmpty() ? headers.myName
                                    : OXAString(kUnnamedPartPrefix) + OXAStringUtility::GetStringRepresentation(partNumber_i);
    return StreamValue(source_io, remaining_i, delimiter_i, name, *list_o);
}

}  // namespace

// Form of the call for web uploads: no body is returned, and a file whose name would run is
// refused and not renamed.
bool OXAStringUtility::ParseMultipartMessage(const OXAString& message_i, const OXAString& boundary_i,
                                             const OXAUInt32& start_i, const OXAUInt32& length_i,
                                             const OXAString& uploadFolder_i, const OXATokenizedString& patterns_i,
                                             const OXAUInt32& sizeLimitKilobytes_i, MultipartEntryList* list_o)
{
    return ParseMultipartMessageAtDepth(message_i, boundary_i, start_i, length_i, uploadFolder_i, patterns_i,
                                        sizeLimitKilobytes_i, nullptr, list_o, 0, false);
}

// Entry for a caller that has already found a part and its header block. A multipart content type
// makes the nested parse start at depth 1, as it would from a whole message.
bool OXAStringUtility::ParseMessagePart(const OXAString& message_i, const OXAString& headerText_i,
                                        const OXAUInt32& bodyStart_i, const OXAUInt32& bodyLength_i,
                                        const OXAString& uploadFolder_i, const OXATokenizedString& patterns_i,
                                        const OXAUInt32& sizeLimitKilobytes_i, MultipartEntryList* list_o)
{
    return ParseMessagePartAtDepth(message_i, headerText_i, bodyStart_i, bodyLength_i, uploadFolder_i, patterns_i,
                                   sizeLimitKilobytes_i, nullptr, list_o, 0, false);
}

// Form of the call for mail: attachments get a harmless name before they are checked, and body_o
// takes the text of a part that is neither form data nor an attachment. It is left unchanged when
// there is no such part.
bool OXAStringUtility::ParseMultipartMessage_ReturnBody(const OXAString& message_i, const OXAString& boundary_i,
                                                        const OXAUInt32& start_i, const OXAUInt32& length_i,
                                                        const OXAString& uploadFolder_i,
                                                        const OXATokenizedString& patterns_i,
                                                        const OXAUInt32& sizeLimitKilobytes_i, OXAString& body_o,
                                                        MultipartEntryList* list_o)
{
    return ParseMultipartMessageAtDepth(message_i, boundary_i, start_i, length_i, uploadFolder_i, patterns_i,
                                        sizeLimitKilobytes_i, &body_o, list_o, 0, true);
}

// The mail form for a single part, with the same renaming of attachments. body_o is set even when
// the part is itself a multipart, and then holds its raw text.
bool OXAStringUtility::ParseMessagePart_ReturnBody(const OXAString& message_i, const OXAString& headerText_i,
                                                   const OXAUInt32& bodyStart_i, const OXAUInt32& bodyLength_i,
                                                   const OXAString& uploadFolder_i,
                                                   const OXATokenizedString& patterns_i,
                                                   const OXAUInt32& sizeLimitKilobytes_i, OXAString& body_o,
                                                   MultipartEntryList* list_o)
{
    return ParseMessagePartAtDepth(message_i, headerText_i, bodyStart_i, bodyLength_i, uploadFolder_i, patterns_i,
                                   sizeLimitKilobytes_i, &body_o, list_o, 0, true);
}

// pending_io may already hold the beginning of the body, and contentLength_i must count those
// bytes too. On success the result is the number of bytes consumed, and bytes read beyond the
// closing delimiter are left in pending_io. A length above 0x7FFFFFFF gives -1.
OXASInt32 OXAStringUtility::ParseMultipartMessageStream(MultipartReadProc readProc_i, void* context_i,
                                                        const OXAUInt32& contentLength_i, OXAString& pending_io,
                                                        const OXAString& boundary_i, const OXAString& uploadFolder_i,
                                                        const OXATokenizedString& patterns_i,
                                                        const OXAUInt32& sizeLimitKilobytes_i,
                                                        MultipartEntryList* list_o)
{
    BodySource source(readProc_i, context_i, pending_io);
    return ParseMultipartMessageStreamAtDepth(source, contentLength_i, boundary_i, uploadFolder_i, patterns_i,
                                              sizeLimitKilobytes_i, list_o, 0);
}

// Expects the header block to be removed from pending_io already; remaining_i counts what comes
// after it, pending bytes included. delimiter_i is the full delimiter with its leading "--",
// unlike the bare boundary the message functions take. The delimiter that ends the part is left in
// pending_io.
OXASInt32 OXAStringUtility::ParseMessagePartStream(MultipartReadProc readProc_i, void* context_i,
                                                   const OXASInt32& remaining_i, OXAString& pending_io,
                                                   const OXAString& delimiter_i, const OXAString& headerText_i,
                                                   const OXAUInt32& partNumber_i, const OXAString& uploadFolder_i,
                                                   const OXATokenizedString& patterns_i,
                                                   const OXAUInt32& sizeLimitKilobytes_i, MultipartEntryList* list_o)
{
    BodySource source(readProc_i, context_i, pending_io);
    return ParseMessagePartStreamAtDepth(source, remaining_i, delimiter_i, headerText_i, partNumber_i,
                                         uploadFolder_i, patterns_i, sizeLimitKilobytes_i, list_o, 0);
}
