// OXAHTTPResponse: what a processed page says about its HTTP response
// (status, content type, redirect URI, dates, encoding, further headers),
// turned into the CGI-style header block put in front of the page body.
//
// The block is lines ending in CR LF and closed by an empty line. The status
// travels as a "Status: " line (only when it is not 200); there is no
// "Server:" or "Date:" line and the length line is always computed.
//
// Header injection: no name, value, status text, content type or URI written
// into the block holds CR, LF or NUL, nor another control byte but the tab
// (Apache answers 500 to those). Values have those bytes removed when they
// are stored; a header name that is not a token is refused (nothing changes).
//
// Also compiled into the tag modules that send files themselves, so it needs
// nothing beyond the foundation. The virtual operations keep their slot order.
//
// Ownership: the object holds copies of everything set. No locking: one
// response belongs to the page (one thread) that builds it. Failures: only an
// exhausted heap (OXAObject::MemoryAllocationFailure).
#ifndef OXAHTTPRESPONSE_H
#define OXAHTTPRESPONSE_H

#include "OXAObject.h"
#include "OXAString.h"
#include "OXATypes.h"
#include "TOXADictionary.h"

class OXAHTTPResponse : public OXAObject
{
public:
    // A numeric HTTP status code (200, 302, 401, 404, ...).
    typedef OXAUInt32 StatusCode;

    // The language number is kept for the page; nothing here reads it.
    explicit OXAHTTPResponse(OXAUInt32 languageNumber_i = 0);
    ~OXAHTTPResponse() override;

    // Back to the constructed state: 200 OK, "text/html", everything else
    // empty, including a memoized Last-Modified date.
    virtual void Reset();
    // Kept, never written into the block.
    virtual void SetServerName(const OXAString& serverName_i);
    // 200, 401 and 404 take the given text, or "OK", "Unauthorized" and
    // "Not Found" when text_i is null; an empty given text leaves the code
    // alone. Any other code is stored as its digits alone, text ignored.
    virtual void SetStatusCode(StatusCode code_i, const OXAString* text_i);
    // 200, 401 or 404 by the first three bytes of the status line; 200 for
    // anything else (a 302 answers 200).
    virtual StatusCode GetStatusCode() const;
    // One header by name (letter case ignored when the name is recognised):
    //   Content-Encoding, Content-Type, Last-Modified, Server, URI: stored in
    //     their own fields unless the value is empty;
    //   Content-Length: ignored;
    //   Content-Language, Expires, MIME-Version, Retry-After: kept by the
    //     name exactly as passed, replacing only the same spelling; written in
    //     byte order of the names, an empty value stored but not written;
    //   any other name: appended as a line (trailing blanks, tabs and line
    //     ends cut) unless the value is empty; never replaced.
    // A name that is not an HTTP token (OXAStringUtility::IsHTTPToken), which
    // would make the web server refuse the whole response, does nothing.
    virtual void SetResponseHeader(const OXAString& name_i, const OXAString& value_i);
    // The header block for a body of bodyLength_i bytes. Fills in the current
    // time (GMT) as Last-Modified when none was set and keeps it, so every
    // later block repeats it.
    virtual OXAString GetResponse(OXAUInt32 bodyLength_i);
    // The redirect target; empty for none. Written as "URI:" and, unless it
    // holds ';', also as "Location:".
    virtual void SetURI(const OXAString& uri_i);
    // Empty is allowed (the block then says "Content-Type: ").
    virtual void SetContentType(const OXAString& contentType_i);
    virtual OXAString GetContentType() const;
    // The status line becomes code_i, then one blank and text_i when text_i
    // is not empty.
    virtual void SetStatusCode(const OXAString& code_i, const OXAString& text_i);

    // GetResponse's block in pieces, for a front end that sets the response
    // itself rather than parse the block: its fixed lines in order (Status
    // when not 200, Last-Modified, Content-Encoding when set, MIME-Version,
    // Content-Type, URI and Location for a redirect, Content-Length), then
    // GetHeaderLines. Names are constant texts that last as long as the
    // program; values point into this response (and into digits_o for the
    // length) and hold while neither changes, but for a lasting value: a
    // constant text too (the MIME version, the usual content type), which
    // needs no copy. Fills in Last-Modified as GetResponse does.
    struct HeaderLine
    {
        const char* name;
        const char* value;
        bool lasting;
    };
    static constexpr OXAUInt32 kMostFixedLines = 8;
    OXAUInt32 GetFixedLines(OXAUInt32 bodyLength_i, HeaderLine (&lines_o)[kMostFixedLines], char (&digits_o)[16]);
    // The block's lines after the fixed ones (the headers set by name), each
    // ending CR LF; empty for none.
    OXAString GetHeaderLines() const;
    // The Last-Modified text as it stands (empty until set or until the first
    // block was built).
    OXAString GetLastModified() const { return myLastModified; }
    OXAString GetStatusLine() const { return myStatusLine; }

    // The content type for a file name by its extension (letter case ignored),
    // "application/octet-stream" when no extension of the table matches.
    static OXAString GetContentTypeForFileExtension(const OXAString& fileName_i);

    OXAHTTPResponse(const OXAHTTPResponse&) = delete;
    OXAHTTPResponse& operator=(const OXAHTTPResponse&) = delete;

private:
    OXAString myServerName;
    OXAString myStatusLine;
    OXAString myURI;
    OXAString myContentType;
    OXAString myContentEncoding;
    OXAString myLastModified;
    TOXADictionary<OXAString, OXAString> myHeaders;
    OXAString myExtraLines;
    // Given by the page processor; nothing here reads it yet.
    [[maybe_unused]] OXAUInt32 myLanguageNumber;
};

#endif
