// The request data of the front end: the CGI variables read from Apache's
// request record, the Basic credentials, the request body, and what a road
// takes from them (ModuleOXARequestData).
#include "ModuleOXARequestData.h"

#include "ModuleOXACore.h"

#include <apr_base64.h>
#include <apr_buckets.h>
#include <apr_lib.h>
#include <apr_strings.h>
#include <apr_tables.h>
#include <http_core.h>
#include <http_protocol.h>
#include <httpd.h>
#include <util_filter.h>
#include <util_script.h>

#include <cstdio>

namespace {

constexpr char kServerSoftware[] = "OXA Apache";
constexpr char kLoopbackIPv6[] = "::1";
constexpr char kLoopbackIPv4[] = "127.0.0.1";
constexpr char kHostBlanks[] = " \t\r\n";
constexpr char kMultipartFormData[] = "multipart/form-data";
constexpr char kURLEncodedFormData[] = "application/x-www-form-urlencoded";
constexpr apr_off_t kBodyReadSize = 8192;
// What a body's Content-Length may reserve before any of it has come.
constexpr apr_int64_t kLargestReservation = 64 * 1024 * 1024;
// A string holds a little less than 4 GiB.
constexpr OXAUInt64 kLargestBody = 0xFFFFFF00u;

OXAString TextOrEmpty(const char* text_i)
{
    return text_i ? OXAString(text_i) : OXAString();
}

} // namespace

ModuleOXARequestData::ModuleOXARequestData(request_rec* request_i) : myRequest(request_i)
{
    ModuleOXACore::PopulateCGIEnvironmentVariables(request_i, myVariables);
}

OXAString ModuleOXARequestData::GetHost() const
{
    OXAString host = Get(OXACGIEnvironmentVariables::kHost);
    host.Trim(kHostBlanks, kOXAToEnd);
    return host;
}

OXAStringID ModuleOXARequestData::GetMethod() const
{
    return OXAStringID(Get(OXACGIEnvironmentVariables::kRequestMethod), kOXAIgnoreCase);
}

OXAFolderSpecification ModuleOXARequestData::GetDocumentRootFolder() const
{
    // Apache has made sure at start-up that its document root is a folder.
    const char* documentRoot = ap_document_root(myRequest);
    if (documentRoot && *documentRoot)
        return OXAFolderSpecification::Known(documentRoot);
    return OXAFolderSpecification(ModuleOXACore::GetParentPath(Get(OXACGIEnvironmentVariables::kPathTranslated)));
}

bool ModuleOXARequestData::IsMultipart() const
{
    return Get(OXACGIEnvironmentVariables::kContentType).BeginsWith(kMultipartFormData, kOXAIgnoreCase);
}

// ---------------------------------------------------------------------------
// The core's readers of the request record

void ModuleOXACore::PopulateCGIEnvironmentVariables(request_rec* request_i, OXACGIEnvironmentVariables& variables_o)
{
    typedef OXACGIEnvironmentVariables Variables;
    const char* method = request_i->method;
    variables_o.Set(Variables::kRequestMethod, method && *method ? method : "GET");
    variables_o.Set(Variables::kQueryString, TextOrEmpty(request_i->args));

    OXAString scriptName = TextOrEmpty(request_i->uri);
    if (request_i->uri && request_i->path_info && *request_i->path_info) {
        const int length = ap_find_path_info(request_i->uri, request_i->path_info);
        if (length >= 0)
            scriptName = OXAString(request_i->uri, static_cast<OXAUInt32>(length));
    }
    variables_o.Set(Variables::kScriptName, scriptName);
    variables_o.Set(Variables::kPathTranslated,
                    TextOrEmpty(request_i->canonical_filename ? request_i->canonical_filename : request_i->filename));
    variables_o.Set(Variables::kServerSoftware, kServerSoftware);
    variables_o.Set(Variables::kServerName, TextOrEmpty(ap_escape_html(request_i->pool, ap_get_server_name(request_i))));
    char port[16];
    std::snprintf(port, sizeof port, "%u", static_cast<unsigned>(ap_get_server_port(request_i)));
    variables_o.Set(Variables::kServerPort, port);

    if (const conn_rec* connection = request_i->connection) {
        const char* local = connection->local_ip;
        variables_o.Set(Variables::kServerAddress, !local || OXAString(local) == kLoopbackIPv6 ? kLoopbackIPv4 : local);
        if (connection->local_addr) {
            std::snprintf(port, sizeof port, "%u", static_cast<unsigned>(connection->local_addr->port));
            variables_o.Set(Variables::kServerLocalPort, port);
        }
    }

    const char* address = request_i->useragent_ip;
    variables_o.Set(Variables::kRemoteAddress,
                    !address || OXAString(address) == kLoopbackIPv6 ? kLoopbackIPv4 : address);
    // The client's name only when the server looks names up (HostnameLookups).
    if (const char* host = ap_get_remote_host(request_i->connection, request_i->per_dir_config, REMOTE_HOST, nullptr))
        variables_o.Set(Variables::kRemoteHost, host);

    OXAString user;
    OXAString password;
    if (get_basic_auth(request_i, user, password)) {
        variables_o.Set(Variables::kRemoteUser, user);
        variables_o.Set(Variables::kAuthType, password);
    }
    if (const char* logName = ap_get_remote_logname(request_i))
        variables_o.Set(Variables::kRemoteIdent, logName);

    static const struct
    {
        const char* header;
        Variables::Variable variable;
    } kHeaderVariables[] = {
        {"Content-type", Variables::kContentType},  {"Content-length", Variables::kContentLength},
        {"Accept", Variables::kHTTPAccept},         {"User-Agent", Variables::kHTTPUserAgent},
        {"Referer", Variables::kHTTPReferer},       {"Host", Variables::kHost},
    };
    OXAString allHTTP;
    const apr_array_header_t* headers = apr_table_elts(request_i->headers_in);
    const apr_table_entry_t* entries = reinterpret_cast<const apr_table_entry_t*>(headers->elts);
    for (int index = 0; index < headers->nelts; ++index) {
        if (!entries[index].key)
            continue;
        const OXAString name(entries[index].key);
        const OXAString value = TextOrEmpty(entries[index].val);
        allHTTP += name;
        allHTTP += " : ";
        allHTTP += value;
        allHTTP += "\n";
        for (const auto& header : kHeaderVariables) {
            if (name.CompareTo(header.header, kOXAIgnoreCase) == kOXAEqual) {
                variables_o.Set(header.variable, value);
                break;
            }
        }
    }
    variables_o.Set(Variables::kAllHTTP, allHTTP);
}

bool ModuleOXACore::get_basic_auth(request_rec* request_i, OXAString& user_o, OXAString& password_o)
{
    const char* authorization = apr_table_get(request_i->headers_in, "Authorization");
    if (!authorization)
        return false;
    const char* scheme = ap_getword(request_i->pool, &authorization, ' ');
    if (OXAString(scheme).CompareTo("Basic", kOXAIgnoreCase) != kOXAEqual)
        return false;
    while (apr_isspace(*authorization))
        ++authorization;
    char* decoded = static_cast<char*>(apr_palloc(request_i->pool, apr_base64_decode_len(authorization) + 1));
    const int length = apr_base64_decode(decoded, authorization);
    decoded[length > 0 ? length : 0] = '\0';
    const OXAString credentials(decoded);
    OXAUInt32 colon = 0;
    if (credentials.Find(':', 0, kOXAToEnd, 0, colon)) {
        user_o = credentials.GetSubstring(0, colon);
        password_o = credentials.GetSubstring(colon + 1, kOXAToEnd);
    } else {
        user_o = credentials;
        password_o.Empty();
    }
    return true;
}

void ModuleOXACore::read_content_module(request_rec* request_i, OXAString& body_io, OXAUInt32 timeLimit_i)
{
    const apr_time_t deadline = apr_time_now() + apr_time_from_sec(timeLimit_i);
    apr_socket_t* socket = ap_get_conn_socket(request_i->connection);
    apr_interval_time_t socketTimeout = 0;
    if (socket && apr_socket_timeout_get(socket, &socketTimeout) != APR_SUCCESS)
        socket = nullptr;

    // Room for what Content-Length announces (within reason: the number is
    // the client's), then doubled whenever the body outgrows it.
    OXAUInt64 room = body_io.GetLength();
    if (const char* declared = apr_table_get(request_i->headers_in, "Content-Length")) {
        const apr_int64_t length = apr_strtoi64(declared, nullptr, 10);
        if (length > 0)
            room += static_cast<OXAUInt64>(length < kLargestReservation ? length : kLargestReservation);
    }
    if (room > body_io.GetLength())
        body_io.Reserve(static_cast<OXAUInt32>(room));

    apr_bucket_brigade* brigade = apr_brigade_create(request_i->pool, request_i->connection->bucket_alloc);
    bool ended = false;
    bool inTime = true;
    // A body cut short is never taken for the whole of it.
    apr_status_t failed = APR_SUCCESS;
    while (!ended) {
        const apr_interval_time_t left = deadline - apr_time_now();
        if (left <= 0) {
            inTime = false;
            break;
        }
        // No single read may outlast the whole body's time.
        if (socket)
            apr_socket_timeout_set(socket, socketTimeout >= 0 && socketTimeout < left ? socketTimeout : left);
        const apr_status_t status =
            ap_get_brigade(request_i->input_filters, brigade, AP_MODE_READBYTES, APR_BLOCK_READ, kBodyReadSize);
        if (status != APR_SUCCESS || APR_BRIGADE_EMPTY(brigade)) {
            if (apr_time_now() >= deadline || APR_STATUS_IS_TIMEUP(status))
                inTime = false;
            else if (status != APR_SUCCESS)
                failed = status;
            break;
        }
        for (apr_bucket* bucket = APR_BRIGADE_FIRST(brigade); bucket != APR_BRIGADE_SENTINEL(brigade);
             bucket = APR_BUCKET_NEXT(bucket)) {
            if (APR_BUCKET_IS_EOS(bucket)) {
                ended = true;
                break;
            }
            if (APR_BUCKET_IS_FLUSH(bucket))
                continue;
            const char* data = nullptr;
            apr_size_t length = 0;
            if (apr_bucket_read(bucket, &data, &length, APR_BLOCK_READ) != APR_SUCCESS) {
                ended = true;
                break;
            }
            const OXAUInt64 needed = static_cast<OXAUInt64>(body_io.GetLength()) + length;
            if (needed > kLargestBody)
                throw ModuleOXARequestRefused{413, "the request body is larger than a string can hold"};
            if (needed > room) {
                room = needed > 2 * room ? needed : 2 * room;
                if (room > kLargestBody)
                    room = kLargestBody;
                body_io.Reserve(static_cast<OXAUInt32>(room));
            }
            body_io.Append(data, static_cast<OXAUInt32>(length));
        }
        apr_brigade_cleanup(brigade);
    }
    apr_brigade_cleanup(brigade);
    if (socket)
        apr_socket_timeout_set(socket, socketTimeout);
    if (!inTime)
        throw ModuleOXARequestRefused{408, "the request body was not received within OXA_REQUEST_BODY_TIMEOUT"};
    if (failed != APR_SUCCESS)
        throw ModuleOXARequestRefused{400, "the request body could not be read"};
}

// ---------------------------------------------------------------------------
// The limits on arguments

bool ModuleOXARequestData::IsURLEncoded() const
{
    OXAString type = Get(OXACGIEnvironmentVariables::kContentType);
    type.TrimLeft(kHostBlanks, kOXAToEnd);
    return type.BeginsWith(kURLEncodedFormData, kOXAIgnoreCase);
}

void ModuleOXARequestData::CheckArgumentCount(const OXAString& body_i, bool multipart_i) const
{
    OXAUInt64 count = OXARequestLimits::CountArguments(Get(OXACGIEnvironmentVariables::kQueryString));
    if (multipart_i)
        count += OXARequestLimits::CountParts(body_i, Get(OXACGIEnvironmentVariables::kContentType));
    else if (IsURLEncoded())
        count += OXARequestLimits::CountArguments(body_i);
    if (count > OXARequestLimits::GetArgumentLimit())
        throw ModuleOXARequestRefused{413, "the request holds more arguments and parts than OXA_MAX_REQUEST_ARGUMENTS"};
}
