#include "OXAHTTPResponse.h"

#include "OXANumber.h"
#include "OXAStringUtility.h"
#include "OXATimestamp.h"

#include <cstring>
#include <ctime>

namespace {

// Plain texts rather than shared OXAString constants: a module may build
// responses on several threads.
const char kStatusLabel[] = "Status: ";
const char kLastModifiedLabel[] = "Last-Modified: ";
const char kContentEncodingLabel[] = "Content-Encoding: ";
const char kContentTypeLabel[] = "Content-Type: ";
const char kURILabel[] = "URI: ";
const char kLocationLabel[] = "Location: ";
const char kContentLengthLabel[] = "Content-Length: ";
const char kMIMEVersion10[] = "MIME-Version: 1.0\r\n";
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

bool IsLineBreakByte(char byte_i)
{
    return byte_i == '\r' || byte_i == '\n' || byte_i == '\0';
}

bool HoldsLineBreakByte(const OXAString& text_i)
{
    const char* bytes = text_i.GetCStringAccess();
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        if (IsLineBreakByte(bytes[i]))
            return true;
    }
    return false;
}

// The text without CR, LF and NUL, so it cannot end a header line early.
OXAString HeaderSafe(const OXAString& text_i)
{
    if (!HoldsLineBreakByte(text_i))
        return text_i;
    OXAString safe;
    const char* bytes = text_i.GetCStringAccess();
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        if (!IsLineBreakByte(bytes[i]))
            safe.Append(bytes[i]);
    }
    return safe;
}

bool IsName(const OXAString& name_i, const char* known_i)
{
    return name_i.CompareTo(known_i, kOXAIgnoreCase) == kOXAEqual;
}

void AppendLine(OXAString& block_io, const char* label_i, const OXAString& value_i)
{
    block_io.Append(label_i);
    block_io.Append(value_i);
    block_io.Append(kLineEnd);
}

}  // namespace

OXAHTTPResponse::OXAHTTPResponse(OXAUInt32 languageNumber_i) : myLanguageNumber(languageNumber_i)
{
    Reset();
}

OXAHTTPResponse::~OXAHTTPResponse() = default;

void OXAHTTPResponse::Reset()
{
    myServerName.Empty();
    myURI.Empty();
    myContentEncoding.Empty();
    myLastModified.Empty();
    myHeaders.Empty();
    myExtraLines.Empty();
    SetStatusCode(200, nullptr);
    myContentType = kContentType_HTML;
}

void OXAHTTPResponse::SetServerName(const OXAString& serverName_i)
{
    myServerName = HeaderSafe(serverName_i);
}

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
    if (myStatusLine.BeginsWith(kHTTPResponse401))
        return 401;
    if (myStatusLine.BeginsWith(kHTTPResponse404))
        return 404;
    return 200;
}

void OXAHTTPResponse::SetResponseHeader(const OXAString& name_i, const OXAString& value_i)
{
    if (!OXAStringUtility::IsHTTPToken(name_i))
        return;
    const OXAString value = HeaderSafe(value_i);

    // Headers with a field of their own; an empty value leaves the field alone.
    const struct
    {
        const char* name;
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
            return;
        }
    }
    if (IsName(name_i, kContentLengthName))
        return;
    for (const char* dictionaryName : kDictionaryHeaderNames) {
        if (IsName(name_i, dictionaryName)) {
            myHeaders.AddOrReplace(name_i, value);
            return;
        }
    }
    if (value.IsEmpty())
        return;
    myExtraLines.Append(name_i);
    myExtraLines.Append(kHeaderSeparator);
    myExtraLines.Append(value);
    myExtraLines.TrimRight(" \t\r\n", kOXAToEnd);
    myExtraLines.Append(kLineEnd);
}

namespace {

// Now, in the form of the Last-Modified field. Formatting it costs more than
// the rest of the header block and it changes once a second, so each thread
// keeps the last one (in plain storage: nothing to destroy at thread exit).
OXAString CurrentModificationTime()
{
    thread_local std::time_t keptSecond = -1;
    thread_local char keptText[64];
    thread_local OXAUInt32 keptLength = 0;
    const std::time_t now = std::time(nullptr);
    if (now == keptSecond)
        return OXAString(keptText, keptLength);
    const OXAString text = OXATimestamp().Get(OXATimestamp::kFormatRFC1123, true, OXANumber(0));
    // Kept only when the second did not change while it was formatted.
    if (std::time(nullptr) == now && text.GetLength() < sizeof keptText) {
        std::memcpy(keptText, text.GetCStringAccess(), text.GetLength());
        keptLength = text.GetLength();
        keptSecond = now;
    }
    return text;
}

} // namespace

OXAString OXAHTTPResponse::GetResponse(OXAUInt32 bodyLength_i)
{
    OXAString block;
    if (!myStatusLine.BeginsWith(kHTTPResponse200))
        AppendLine(block, kStatusLabel, myStatusLine);

    if (myLastModified.IsEmpty())
        myLastModified = CurrentModificationTime();
    AppendLine(block, kLastModifiedLabel, myLastModified);

    if (myContentEncoding.IsNotEmpty())
        AppendLine(block, kContentEncodingLabel, myContentEncoding);
    block.Append(kMIMEVersion10);
    AppendLine(block, kContentTypeLabel, myContentType);

    if (myURI.IsNotEmpty()) {
        AppendLine(block, kURILabel, myURI);
        if (!myURI.Contains(';'))
            AppendLine(block, kLocationLabel, myURI);
    }
    AppendLine(block, kContentLengthLabel, OXAStringUtility::GetStringRepresentation(bodyLength_i));

    OXAString name;
    OXAString value;
    for (OXAUInt32 i = 0; myHeaders.GetElement(i, name, value); ++i) {
        if (value.IsEmpty())
            continue;
        block.Append(name);
        block.Append(kHeaderSeparator);
        block.Append(value);
        block.Append(kLineEnd);
    }
    block.Append(myExtraLines);
    block.Append(kLineEnd);
    return block;
}

void OXAHTTPResponse::SetURI(const OXAString& uri_i)
{
    myURI = HeaderSafe(uri_i);
}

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
    myStatusLine = HeaderSafe(code_i);
    const OXAString text = HeaderSafe(text_i);
    if (text.IsNotEmpty()) {
        myStatusLine.Append(' ');
        myStatusLine.Append(text);
    }
}

OXAString OXAHTTPResponse::GetContentTypeForFileExtension(const OXAString& fileName_i)
{
    const char* contentType = kContentType_OctetStream;
    for (const ExtensionAndContentType& entry : kContentTypes) {
        if (fileName_i.EndsWith(entry.extension, kOXAIgnoreCase))
            contentType = entry.contentType;
    }
    return OXAString(contentType);
}
