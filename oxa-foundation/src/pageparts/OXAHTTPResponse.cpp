/*
 * Collects what a page says about its HTTP response and turns it into the header block sent ahead
 * of the body. The setters strip control bytes from each text and keep it in a field, in the
 * dictionary myHeaders or as a finished line in myExtraLines. GetFixedLines then lists the fields
 * as name and value pointers, GetHeaderLines writes out the dictionary and the extra lines, and
 * GetResponse joins both and closes the block. Texts that repeat from page to page are kept per
 * thread, so Reset, SetServerName and the time stamp mostly reuse a string.
 */
#include "OXAHTTPResponse.h"

#include "OXAInertText.h"
#include "OXANumber.h"
#include "OXAStringUtility.h"
#include "OXATimestamp.h"

#include <charconv>
#include <cstring>
#include <ctime>

namespace {

// Plain texts rather than shared OXAString constants: a module may build
// responses on several threads.
const char kStatusName[] = "Status";
const char kLocationName[] = "Location";
const char kMIMEVersionName[] = "MIME-Version";
const char kMIMEVersion10[] = "1.0";
const char kHeaderSeparator[] = ": ";
const char kLineEnd[] = "\r\n";

const char kHTTPResponse200[] = "200";
const char kHTTPResponseOK[] = "OK";
const char kHTTPResponse401[] = "401";
const char kHTTPResponseUnauthorized[] = "Unauthorized";
const char kHTTPResponse404[] = "404";
const char kHTTPResponseNotFound[] = "Not Found";

const char kContentType_GIF[] = "image/gif";
const char kContentType_JPEG[] = "image/jpeg";
const char kContentType_Pict[] = "image/pict";
const char kContentType_HTML[] = "text/html";
const char kContentType_Text[] = "text/plain";
const char kContentType_SIT[] = "application/x-stuffit";
const char kContentType_MacBinary[] = "application/x-macbinary";
const char kContentType_BinHex[] = "application/mac-binhex40";
const char kContentType_Executable[] = "application/octet-stream";
const char kContentType_Postscript[] = "application/postscript";
const char kContentType_TAR[] = "application/x-tar";
const char kContentType_GZIP[] = "application/x-gzip";
const char kContentType_ZIP[] = "application/zip";
const char kContentType_MSWord[] = "application/msword";
const char kContentType_Excel[] = "application/excel";
const char kContentType_PDF[] = "application/pdf";
const char kContentType_MPEG[] = "video/mpeg";
const char kContentType_AVI[] = "video/x-msvideo";
const char kContentType_QuickTime[] = "video/quicktime";
const char kContentType_RealPlayer[] = "audio/x-pn-realaudio";
const char kContentType_RealAudio[] = "audio/vnd.pn-realaudio";
const char kContentType_MP3[] = "audio/x-mpeg";
const char kContentType_WAV[] = "audio/x-wav";
const char kContentType_AudioBasic[] = "audio/basic";
const char kContentType_AIFF[] = "audio/x-aiff";
const char kContentType_MIDI[] = "audio/x-midi";
const char kContentType_OctetStream[] = "application/octet-stream";

struct ExtensionAndContentType
{
    const char* extension;
    const char* contentType;
};

// Tested in this order; a later match wins.
const ExtensionAndContentType kContentTypes[] = {
    {".gif", kContentType_GIF},         {".jpeg", kContentType_JPEG},       {".jpg", kContentType_JPEG},
    {".pict", kContentType_Pict},       {".html", kContentType_HTML},       {".htm", kContentType_HTML},
    {".shtml", kContentType_HTML},      {".oxa", kContentType_HTML},        {".text", kContentType_Text},
    {".txt", kContentType_Text},        {".sit", kContentType_SIT},         {".bin", kContentType_MacBinary},
    {".hqx", kContentType_BinHex},      {".exe", kContentType_Executable},  {".ps", kContentType_Postscript},
    {".tar", kContentType_TAR},         {".gz", kContentType_GZIP},         {".zip", kContentType_ZIP},
    {".word", kContentType_MSWord},     {".xl", kContentType_Excel},        {".xlw", kContentType_Excel},
    {".xls", kContentType_Excel},       {".pdf", kContentType_PDF},         {".mpeg", kContentType_MPEG},
    {".mpg", kContentType_MPEG},        {".avi", kContentType_AVI},         {".mov", kContentType_QuickTime},
    {".qt", kContentType_QuickTime},    {".qtvr", kContentType_QuickTime},  {".ram", kContentType_RealPlayer},
    {".rmm", kContentType_RealPlayer},  {".ra", kContentType_RealAudio},    {".mp3", kContentType_MP3},
    {".wav", kContentType_WAV},         {".au", kContentType_AudioBasic},   {".aiff", kContentType_AIFF},
    {".midi", kContentType_MIDI},
};

// Names recognised by SetResponseHeader, compared ignoring letter case.
const char kContentEncodingName[] = "Content-Encoding";
const char kContentTypeName[] = "Content-Type";
const char kContentLengthName[] = "Content-Length";
const char* const kDictionaryHeaderNames[] = {"Content-Language", "Expires", "MIME-Version", "Retry-After"};
const char kLastModifiedName[] = "Last-Modified";
const char kServerName[] = "Server";
const char kURIName[] = "URI";

// CR, LF and NUL would end a header line early; Apache refuses every other
// control byte but the tab in a header it sends, answering 500 instead.
bool IsLineBreakByte(char byte_i)
{
    // Plain char may be signed: byte 0xE9 would then be -23, count as less than 0x20 and be
    // dropped from accented or UTF-8 text.
    const unsigned char byte = static_cast<unsigned char>(byte_i);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

bool HoldsLineBreakByte(const OXAString& text_i)
{
    const char* bytes = text_i.GetCStringAccess();
    // Runs by length rather than to a terminator, so a NUL inside the text is found too.
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        if (IsLineBreakByte(bytes[i]))
            return true;
    }
    return false;
}

// The text without those bytes. Request text that a page put there leaves
// the engine as its exact bytes.
OXAString HeaderSafe(const OXAString& marked_i)
{
    // Unmarking comes first so that the test sees the bytes that are sent, not their marked form.
    const OXAString text_i = OXAInertText::Unmarked(marked_i);
    if (!HoldsLineBreakByte(text_i))
        return text_i;
    // Offending bytes are dropped, not replaced: "a", CR, LF, "b" becomes "ab", which stays on one
    // header line.
    OXAString safe;
    const char* bytes = text_i.GetCStringAccess();
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        if (!IsLineBreakByte(bytes[i]))
            safe.Append(bytes[i]);
    }
    return safe;
}

// Whether the status line begins with the three digits: asked of every
// page, so without the general comparison.
bool StatusBeginsWith(const OXAString& statusLine_i, const char (&digits_i)[4])
{
    // The length is tested before the bytes are compared. Whatever follows the digits is ignored,
    // so "404 Gone fishing" still counts as 404.
    const char* line = statusLine_i.GetCStringAccess();
    return statusLine_i.GetLength() >= 3 && line[0] == digits_i[0] && line[1] == digits_i[1]
           && line[2] == digits_i[2];
}

bool IsName(const OXAString& name_i, const char* known_i)
{
    return name_i.CompareTo(known_i, kOXAIgnoreCase) == kOXAEqual;
}

// What every response of a thread shares, in one thread variable: each reach
// of one costs a call in a shared library.
struct ThreadTexts
{
    // The texts of a reset response.
    OXAString statusOK = OXAString(kHTTPResponse200) + " " + kHTTPResponseOK;
    OXAString html = OXAString(kContentType_HTML);
    // Every page of a server gives the same name: made safe once.
    OXAString givenServerName;
    // HeaderSafe's result for givenServerName; the two must change together.
    OXAString safeServerName;
    bool serverNameKnown = false;
    // The last Last-Modified value made (see CurrentTimeText).
    time_t clock = 0;
    OXAUInt32 day = 0;
    OXAUInt32 seconds = 0;
    // Part of the key because a local time repeats when clocks go back: 02:30 comes once at offset
    // 2 and again an hour later at offset 1, and the text must not be reused between them. Held in
    // whole hours, so 7200 seconds gives 2.
    OXASInt32 offset = 0;
    OXAString timeText;
};

ThreadTexts& GetThreadTexts()
{
    // Made at a thread's first call and destroyed when that thread ends. No other thread gets at
    // it through this function, so it needs no lock, but the reference must not be handed to
    // another thread.
    thread_local ThreadTexts texts;
    return texts;
}

// The current time as a Last-Modified value. Every page sends one, and
// formatting it costs many small allocations, while it changes only once a
// second: each thread keeps the last one it made, for the same local time and
// offset from UTC.
OXAString CurrentTimeText()
{
    ThreadTexts& last = GetThreadTexts();
    // Within one second of the clock the text cannot change: no look-up of
    // the local time either.
    const time_t clock = time(nullptr);
    // The text is tested as well because a thread starts with no text to return.
    if (clock == last.clock && last.timeText.IsNotEmpty())
        return last.timeText;
    const OXATimestamp now;
    struct tm local = {};
    localtime_r(&clock, &local);
    const OXASInt32 offset = static_cast<OXASInt32>(local.tm_gmtoff / 3600);
    if (last.timeText.IsEmpty() || now.GetJulianDayNumber() != last.day || now.GetSeconds() != last.seconds
        || offset != last.offset) {
        last.timeText = now.Get(OXATimestamp::kFormatRFC1123, true, OXANumber(0));
        last.day = now.GetJulianDayNumber();
        last.seconds = now.GetSeconds();
        last.offset = offset;
    }
    // Set even when the old text was kept, so that later calls in this second return early. If the
    // second turned after the clock was read, the older value stays here and the next call
    // compares again.
    last.clock = clock;
    return last.timeText;
}

}  // namespace

OXAHTTPResponse::OXAHTTPResponse(OXAUInt32 languageNumber_i) : myLanguageNumber(languageNumber_i)
{
    Reset();
}

OXAHTTPResponse::~OXAHTTPResponse() = default;

// Puts the response back to "200 OK" and text/html with no other headers, so one object can serve
// several responses in turn. The language number is kept.
void OXAHTTPResponse::Reset()
{
    myServerName.Empty();
    myURI.Empty();
    myContentEncoding.Empty();
    // GetFixedLines stores the time it sends in this field; left in place, it would go out again
    // with the next response.
    myLastModified.Empty();
    // Most pages set no header by name: nothing to empty then.
    if (myHeaders.GetElementCount() != 0)
        myHeaders.Empty();
    myExtraLines.Empty();
    // Every page makes a response: each thread shares the texts of this state.
    const ThreadTexts& texts = GetThreadTexts();
    myStatusLine = texts.statusOK;
    myContentType = texts.html;
}

void OXAHTTPResponse::SetServerName(const OXAString& serverName_i)
{
    ThreadTexts& last = GetThreadTexts();
    const OXAUInt32 length = serverName_i.GetLength();
    // Compares with the name as given, not as cleaned, so a name that needs cleaning is also
    // recognised next time. Equal lengths are established first, so memcmp stays within both
    // texts.
    if (!last.serverNameKnown || last.givenServerName.GetLength() != length
        || std::memcmp(last.givenServerName.GetCStringAccess(), serverName_i.GetCStringAccess(), length) != 0) {
        last.safeServerName = HeaderSafe(serverName_i);
        last.givenServerName = serverName_i;
        last.serverNameKnown = true;
    }
    myServerName = last.safeServerName;
}

// For 200, 401 and 404 a null text_i selects the usual wording. An empty text is not the same as
// null: it leaves the code alone, as in "404".
void OXAHTTPResponse::SetStatusCode(StatusCode code_i, const OXAString* text_i)
{
    switch (code_i) {
    case 200:
        SetStatusCode(kHTTPResponse200, text_i ? *text_i : OXAString(kHTTPResponseOK));
        break;
    case 401:
        SetStatusCode(kHTTPResponse401, text_i ? *text_i : OXAString(kHTTPResponseUnauthorized));
        break;
    case 404:
        SetStatusCode(kHTTPResponse404, text_i ? *text_i : OXAString(kHTTPResponseNotFound));
        break;
    default:
        SetStatusCode(OXAStringUtility::GetStringRepresentation(code_i), OXAString());
        break;
    }
}

OXAHTTPResponse::StatusCode OXAHTTPResponse::GetStatusCode() const
{
    if (StatusBeginsWith(myStatusLine, kHTTPResponse401))
        return 401;
    if (StatusBeginsWith(myStatusLine, kHTTPResponse404))
        return 404;
    return 200;
}

// Sends a header to one of three places: a field of its own, the dictionary, or a line appended to
// myExtraLines. The first name that matches decides.
void OXAHTTPResponse::SetResponseHeader(const OXAString& markedName_i, const OXAString& value_i)
{
    const OXAString name_i = OXAInertText::Unmarked(markedName_i);
    // The name is written out as it stands, so one that fails this test drops the whole header,
    // with no report to the caller.
    if (!OXAStringUtility::IsHTTPToken(name_i))
        return;
    const OXAString value = HeaderSafe(value_i);

    // Headers with a field of their own; an empty value leaves the field alone.
    const struct
    {
        const char* name;
        // A pointer to member, so one loop can assign whichever field the matching name selects.
        OXAString OXAHTTPResponse::*field;
    } fieldHeaders[] = {
        {kContentEncodingName, &OXAHTTPResponse::myContentEncoding},
        {kContentTypeName, &OXAHTTPResponse::myContentType},
        {kLastModifiedName, &OXAHTTPResponse::myLastModified},
        {kServerName, &OXAHTTPResponse::myServerName},
        {kURIName, &OXAHTTPResponse::myURI},
    };
    for (const auto& header : fieldHeaders) {
        if (IsName(name_i, header.name)) {
            if (value.IsNotEmpty())
                this->*header.field = value;
            // Returns for an empty value too; otherwise the name would go on to the tests meant
            // for headers without a field.
            return;
        }
    }
    // A page cannot set the length: GetFixedLines writes it from the body length it is given.
    if (IsName(name_i, kContentLengthName))
        return;
    for (const char* dictionaryName : kDictionaryHeaderNames) {
        if (IsName(name_i, dictionaryName)) {
            // An empty value is stored as well; GetHeaderLines leaves out elements whose value is
            // empty.
            myHeaders.AddOrReplace(name_i, value);
            return;
        }
    }
    if (value.IsEmpty())
        return;
    // Lines are appended without looking for an earlier one of the same name, so two Set-Cookie
    // calls give two lines.
    myExtraLines.Append(name_i);
    myExtraLines.Append(kHeaderSeparator);
    myExtraLines.Append(value);
    // Trims blanks that end the value, so it has to run before the line end is added. The name and
    // colon just appended keep it from reaching back into earlier lines.
    myExtraLines.TrimRight(" \t\r\n", kOXAToEnd);
    myExtraLines.Append(kLineEnd);
}

OXAString OXAHTTPResponse::GetResponse(OXAUInt32 bodyLength_i)
{
    // The lines only point at their texts, in this object, in constants or in digits, so they are
    // copied into the block before anything changes.
    HeaderLine lines[kMostFixedLines];
    char digits[16];
    const OXAUInt32 count = GetFixedLines(bodyLength_i, lines, digits);
    OXAString block;
    for (OXAUInt32 i = 0; i < count; ++i) {
        block.Append(lines[i].name);
        block.Append(kHeaderSeparator);
        block.Append(lines[i].value);
        block.Append(kLineEnd);
    }
    block.Append(GetHeaderLines());
    // Each line has already brought its own line end, so this one makes the empty line that
    // separates headers from body.
    block.Append(kLineEnd);
    return block;
}

// Fills lines_o with pointers and returns how many lines are set. They hold until a field they
// point into changes or digits_o goes away. The lasting flag marks values that are constants and
// so outlive the response.
OXAUInt32 OXAHTTPResponse::GetFixedLines(OXAUInt32 bodyLength_i, HeaderLine (&lines_o)[kMostFixedLines],
                                         char (&digits_o)[16])
{
    OXAUInt32 count = 0;
    // The bound is not checked here. Status, Last-Modified, Content-Encoding, MIME-Version,
    // Content-Type, URI, Location and Content-Length can make eight lines, so kMostFixedLines must
    // be raised along with any line added.
    auto add = [&lines_o, &count](const char* name_i, const char* value_i, bool lasting_i = false) {
        lines_o[count++] = {name_i, value_i, lasting_i};
    };
    // A status of 200 is not written, even with a text of its own.
    if (!StatusBeginsWith(myStatusLine, kHTTPResponse200))
        add(kStatusName, myStatusLine.GetCStringAccess());

    // Kept in the field rather than in a local, because the line points into it; a second call
    // also sends the same time.
    if (myLastModified.IsEmpty())
        myLastModified = CurrentTimeText();
    add(kLastModifiedName, myLastModified.GetCStringAccess());

    if (myContentEncoding.IsNotEmpty())
        add(kContentEncodingName, myContentEncoding.GetCStringAccess());
    add(kMIMEVersionName, kMIMEVersion10, true);
    // Nearly every page keeps the type it was given.
    constexpr OXAUInt32 htmlLength = sizeof kContentType_HTML - 1;
    // An exact match can point at the constant and be marked lasting. Any other spelling, such as
    // "text/HTML", is sent from the field as it was set.
    if (myContentType.GetLength() == htmlLength
        && std::memcmp(myContentType.GetCStringAccess(), kContentType_HTML, htmlLength) == 0)
        add(kContentTypeName, kContentType_HTML, true);
    else
        add(kContentTypeName, myContentType.GetCStringAccess());

    if (myURI.IsNotEmpty()) {
        add(kURIName, myURI.GetCStringAccess());
        // "/a" gives both a URI and a Location line, "/a;b" only the URI line.
        if (!myURI.Contains(';'))
            add(kLocationName, myURI.GetCStringAccess());
    }
    // snprintf would cost more than all the other lines.
    *std::to_chars(digits_o, digits_o + sizeof digits_o - 1, bodyLength_i).ptr = '\0';
    // The caller's buffer must live as long as the lines. The largest length, 4294967295, takes
    // ten digits, so it fits the 16 bytes with its terminator.
    add(kContentLengthName, digits_o);
    return count;
}

OXAString OXAHTTPResponse::GetHeaderLines() const
{
    OXAString lines;
    OXAString name;
    OXAString value;
    for (OXAUInt32 i = 0; myHeaders.GetElement(i, name, value); ++i) {
        if (value.IsEmpty())
            continue;
        lines.Append(name);
        lines.Append(kHeaderSeparator);
        lines.Append(value);
        lines.Append(kLineEnd);
    }
    // Without dictionary headers the extra lines are the whole answer, returned without being
    // appended to another string.
    if (lines.IsEmpty())
        return myExtraLines;
    lines.Append(myExtraLines);
    return lines;
}

void OXAHTTPResponse::SetURI(const OXAString& uri_i)
{
    myURI = HeaderSafe(uri_i);
}

// Unlike SetResponseHeader, this stores an empty text too, replacing the type that was there.
void OXAHTTPResponse::SetContentType(const OXAString& contentType_i)
{
    myContentType = HeaderSafe(contentType_i);
}

OXAString OXAHTTPResponse::GetContentType() const
{
    return myContentType;
}

void OXAHTTPResponse::SetStatusCode(const OXAString& code_i, const OXAString& text_i)
{
    // The code has to come first: GetStatusCode and GetFixedLines tell the status by the first
    // three bytes.
    myStatusLine = HeaderSafe(code_i);
    const OXAString text = HeaderSafe(text_i);
    // The space is added only with a text, so a bare code ends without a trailing blank.
    if (text.IsNotEmpty()) {
        myStatusLine.Append(' ');
        myStatusLine.Append(text);
    }
}

OXAString OXAHTTPResponse::GetContentTypeForFileExtension(const OXAString& fileName_i)
{
    // Stays the answer for a name that matches no entry, including one without an extension.
    const char* contentType = kContentType_OctetStream;
    for (const ExtensionAndContentType& entry : kContentTypes) {
        // Each extension in the table begins with its only dot, so a name matches at most one:
        // "a.shtml" does not end with ".html", and "b.tar.gz" is taken as ".gz" alone.
        if (fileName_i.EndsWith(entry.extension, kOXAIgnoreCase))
            contentType = entry.contentType;
    }
    return OXAString(contentType);
}
