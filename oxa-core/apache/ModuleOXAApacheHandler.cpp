#include "ModuleOXAApacheHandler.h"

#include <apr_strings.h>
#include <apr_tables.h>
#include <http_protocol.h>
#include <httpd.h>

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

ModuleOXAApacheHandler::~ModuleOXAApacheHandler() = default;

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
