// OXAHeaderBlock: the header block that the page engine and the tag modules
// put in front of a response ("Name: value" lines, CR LF each, ended by an
// empty line), taken off the response and handed line by line to a sink that
// applies it to the web server's response.
//
// Only the first CR LF CR LF divides header block from body; a text without
// one is all body. Lines are handed over in order, the first "Content-Type"
// and the first "Status" line only (the ones that stay), so repeated headers
// (several "Set-Cookie" lines) reach the server in the order the page wrote
// them. Lines without a colon, with
// a name that is no HTTP token, or with a CR or NUL left inside are
// dropped: nothing that could split a header, or make the server refuse
// the response, reaches the server.
//
// Stateless; any thread. Allocation failures throw
// OXAObject::MemoryAllocationFailure.
#ifndef OXAHEADERBLOCK_H
#define OXAHEADERBLOCK_H

#include "OXAString.h"

class OXAHeaderBlock
{
public:
    // Receives the lines of a block.
    class Sink
    {
    public:
        virtual ~Sink();
        virtual void SetContentType(const OXAString& contentType_i) = 0;
        virtual void SetHeader(const OXAString& name_i, const OXAString& value_i) = 0;
        virtual void SetStatus(int status_i) = 0;
    };

    // What a "Status" value that is no HTTP status (not a number, or outside
    // 100..599) becomes.
    static constexpr int kInvalidStatusReplacement = 500;

    // Cuts the header block off response_io (which keeps the body) and hands
    // its lines to the sink: "Content-Type" and "Status" (any letter case) to
    // their own calls, every other line to SetHeader. ": " inside a line
    // becomes ":" first, so a value loses the blank after any colon. False,
    // with nothing changed, when the text has no header block.
    static bool Apply(OXAString& response_io, Sink& sink_io);
    // The same without cutting: the text stays whole and bodyStart_o is
    // where its body begins (0 when there is no header block, and false).
    static bool Apply(const OXAString& response_i, Sink& sink_io, OXAUInt32& bodyStart_o);

    // The leading decimal number of a "Status" value (as strtol reads it),
    // or kInvalidStatusReplacement.
    static int GetStatusCode(const OXAString& value_i);
};

#endif
