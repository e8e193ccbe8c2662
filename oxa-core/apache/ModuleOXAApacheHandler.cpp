#include "ModuleOXAApacheHandler.h"

#include <apr_strings.h>
#include <apr_tables.h>
#include <http_protocol.h>
#include <httpd.h>

#include <cstring>

ModuleOXAApacheHandler::ModuleOXAApacheHandler(request_rec* request_i, OXAString* response_io)
    : myRequest(request_i)
{
    OXAHeaderBlock::Apply(*response_io, *this);
}

ModuleOXAApacheHandler::ModuleOXAApacheHandler(request_rec* request_i, const OXAString& response_i,
                                               OXAUInt32& bodyStart_o)
    : myRequest(request_i)
{
    OXAHeaderBlock::Apply(response_i, *this, bodyStart_o);
}

ModuleOXAApacheHandler::ModuleOXAApacheHandler(request_rec* request_i, OXAHTTPResponse& response_io,
                                               OXAUInt32 bodyLength_i)
    : myRequest(request_i)
{
    OXAHTTPResponse::HeaderLine lines[OXAHTTPResponse::kMostFixedLines];
    char digits[16];
    const OXAUInt32 count = response_io.GetFixedLines(bodyLength_i, lines, digits);
    // The headers set by name apply first (in order), then the fixed lines
    // last first, so that the fixed lines' type and status win as they do at
    // the head of the block.
    const OXAString headerLines = response_io.GetHeaderLines();
    if (headerLines.IsNotEmpty()) {
        OXAUInt32 bodyStart = 0;
        OXAHeaderBlock::Apply(headerLines + "\r\n", *this, bodyStart);
    }
    for (OXAUInt32 i = count; i > 0; --i)
        ApplyFixedLine(lines[i - 1]);
}

ModuleOXAApacheHandler::~ModuleOXAApacheHandler() = default;

namespace {

bool IsLineBlank(char byte_i)
{
    return byte_i == ' ' || byte_i == '\t' || byte_i == '\r' || byte_i == '\n';
}

// The value as a header block line hands it on (OXAHeaderBlock): every ": "
// written ":" and the blanks at its end dropped; a copy in the pool.
const char* BlockValue(apr_pool_t* pool_i, const char* value_i)
{
    const std::size_t length = std::strlen(value_i);
    const char* const end = value_i + length;
    // Colon by colon: most values hold none, a date two.
    bool colonBlank = false;
    for (const char* at = value_i; !colonBlank;) {
        const char* colon = static_cast<const char*>(std::memchr(at, ':', static_cast<std::size_t>(end - at)));
        if (!colon)
            break;
        colonBlank = colon[1] == ' ';
        at = colon + 1;
    }
    if (!colonBlank && (length == 0 || !IsLineBlank(value_i[length - 1])))
        return apr_pstrmemdup(pool_i, value_i, length);
    char* copy = static_cast<char*>(apr_palloc(pool_i, length + 1));
    std::size_t kept = 0;
    for (std::size_t i = 0; i < length; ++i) {
        copy[kept++] = value_i[i];
        if (value_i[i] == ':' && value_i[i + 1] == ' ')
            ++i;
    }
    while (kept > 0 && IsLineBlank(copy[kept - 1]))
        --kept;
    copy[kept] = '\0';
    return copy;
}

} // namespace

void ModuleOXAApacheHandler::ApplyFixedLine(const OXAHTTPResponse::HeaderLine& line_i)
{
    // A lasting value is a constant with nothing to change: no copy.
    const char* value = line_i.lasting ? line_i.value : BlockValue(myRequest->pool, line_i.value);
    // The first letter, and the ninth of the three "Content-" names, tell
    // most lines from the two read here.
    const char first = line_i.name[0];
    if (first == 'C' && line_i.name[8] == 'T' && std::strcmp(line_i.name, "Content-Type") == 0)
        ap_set_content_type(myRequest, value);
    else if (first == 'S' && std::strcmp(line_i.name, "Status") == 0)
        SetStatus(OXAHeaderBlock::GetStatusCode(OXAString(value)));
    else
        // The names are the response's constants: only the value is copied.
        apr_table_addn(myRequest->headers_out, line_i.name, value);
}

void ModuleOXAApacheHandler::SetContentType(const OXAString& contentType_i)
{
    ap_set_content_type(myRequest, apr_pstrdup(myRequest->pool, contentType_i.GetCStringAccess()));
}

void ModuleOXAApacheHandler::SetHeader(const OXAString& name_i, const OXAString& value_i)
{
    // apr_table_add copies name and value into the table's pool.
    apr_table_add(myRequest->headers_out, name_i.GetCStringAccess(), value_i.GetCStringAccess());
}

void ModuleOXAApacheHandler::SetStatus(int status_i)
{
    myRequest->status = status_i;
}
