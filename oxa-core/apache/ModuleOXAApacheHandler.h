// ModuleOXAApacheHandler: moves the header block of a response text into
// Apache's request record (content type, status, response headers) and
// leaves only the body in the text. Built on the stack for each text to send;
// it does its work in the constructor.
//
// Values are copied into the request's pool; a header whose name is already
// there is added beside it. A "Status" that is no HTTP status answers 500.
// Does not own the request. One request, one thread.
#ifndef MODULEOXAAPACHEHANDLER_H
#define MODULEOXAAPACHEHANDLER_H

#include "OXAHTTPResponse.h"
#include "OXAHeaderBlock.h"
#include "OXAString.h"

struct request_rec;

class ModuleOXAApacheHandler : public OXAHeaderBlock::Sink
{
public:
    // Applies the header block of response_io to the request and cuts it off,
    // so that response_io holds the body; a text without a header block is
    // left whole and the response keeps Apache's defaults.
    ModuleOXAApacheHandler(request_rec* request_i, OXAString* response_io);
    // Applies the header block of response_i to the request and leaves the
    // text alone: its body begins at bodyStart_o.
    ModuleOXAApacheHandler(request_rec* request_i, const OXAString& response_i, OXAUInt32& bodyStart_o);
    // Applies the header block that response_io.GetResponse(bodyLength_i)
    // would make, as the constructors above would apply it, without building
    // and parsing the text: the page road's way.
    ModuleOXAApacheHandler(request_rec* request_i, OXAHTTPResponse& response_io, OXAUInt32 bodyLength_i);
    ModuleOXAApacheHandler(const ModuleOXAApacheHandler&) = delete;
    ModuleOXAApacheHandler& operator=(const ModuleOXAApacheHandler&) = delete;
    ~ModuleOXAApacheHandler() override;

    void SetContentType(const OXAString& contentType_i) override;
    void SetHeader(const OXAString& name_i, const OXAString& value_i) override;
    void SetStatus(int status_i) override;

private:
    // One fixed line of the block, as OXAHeaderBlock applies it.
    void ApplyFixedLine(const OXAHTTPResponse::HeaderLine& line_i);

    request_rec* myRequest;
};

#endif
