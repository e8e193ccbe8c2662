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

#include <charconv>
#include <cstring>
#include <string>
#include <strings.h>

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

} // namespace

struct ModuleOXARequestData::ThreadState
{
    // The variables of the thread's last request: the next one fills them in
    // place (see VariableWriter), unless a request inside a request has them.
    OXACGIEnvironmentVariables variables;
    bool variablesInUse = false;
    // A client asks with the same method again and again: its identifier is
    // worked out once per thread.
    OXAStringID method;
    // A server's requests share their document root: the thread's last
    // folder is given again while the root's text is the same.
    OXAString rootPath;
    OXAFolderSpecification rootFolder;
};

namespace {

thread_local ModuleOXARequestData::ThreadState ourThreadState;

} // namespace

ModuleOXARequestData::ModuleOXARequestData(request_rec* request_i) : myRequest(request_i), myThread(ourThreadState)
{
    if (myThread.variablesInUse) {
        myOwnVariables = std::make_unique<OXACGIEnvironmentVariables>();
        myVariables = myOwnVariables.get();
    } else {
        myThread.variablesInUse = true;
        myVariables = &myThread.variables;
    }
    try {
        myLaterVariables.request = request_i;
        ModuleOXACore::PopulateCGIEnvironmentVariables(request_i, *myVariables, myLaterVariables);
    } catch (...) {
        // Whatever the failure left half filled, the next request of the
        // thread sets again: a block no request brings is never repeated.
        myVariables->Set(OXACGIEnvironmentVariables::kAllHTTP, OXAString());
        ReleaseVariables();
        throw;
    }
}

ModuleOXARequestData::~ModuleOXARequestData()
{
    ReleaseVariables();
}

void ModuleOXARequestData::ReleaseVariables()
{
    // What waits for this request is not filled after it.
    if (myVariables)
        myVariables->DropLater();
    // A set of our own (or none) leaves the thread's alone.
    if (!myOwnVariables && myVariables)
        myThread.variablesInUse = false;
    myVariables = nullptr;
}

OXAString ModuleOXARequestData::GetHost() const
{
    OXAString host = Get(OXACGIEnvironmentVariables::kHost);
    // Nearly every Host header has nothing to trim: the trim is skipped then.
    const OXAUInt32 length = host.GetLength();
    if (length > 0
        && (std::strchr(kHostBlanks, host[0]) || std::strchr(kHostBlanks, host[length - 1])))
        host.Trim(kHostBlanks, kOXAToEnd);
    return host;
}

OXAStringID ModuleOXARequestData::GetMethod() const
{
    OXAStringID& last = myThread.method;
    const OXAString& method = myVariables->GetReference(OXACGIEnvironmentVariables::kRequestMethod);
    if (last.GetStringLength() == 0 || last.GetStringLength() != method.GetLength()
        || std::memcmp(last.GetCStringAccess(), method.GetCStringAccess(), method.GetLength()) != 0)
        last = OXAStringID(method, kOXAIgnoreCase);
    return last;
}

OXAFolderSpecification ModuleOXARequestData::GetDocumentRootFolder() const
{
    // Apache has made sure at start-up that its document root is a folder.
    const char* documentRoot = ap_document_root(myRequest);
    if (documentRoot && *documentRoot) {
        const std::size_t length = std::strlen(documentRoot);
        OXAString& path = myThread.rootPath;
        if (path.GetLength() != length || std::memcmp(path.GetCStringAccess(), documentRoot, length) != 0) {
            myThread.rootFolder = OXAFolderSpecification::Known(documentRoot);
            path = OXAString(documentRoot, static_cast<OXAUInt32>(length));
        }
        return myThread.rootFolder;
    }
    return OXAFolderSpecification(ModuleOXACore::GetParentPath(Get(OXACGIEnvironmentVariables::kPathTranslated)));
}

bool ModuleOXARequestData::IsMultipart() const
{
    return Get(OXACGIEnvironmentVariables::kContentType).BeginsWith(kMultipartFormData, kOXAIgnoreCase);
}

// ---------------------------------------------------------------------------
// The core's readers of the request record

namespace {

// Fills a set of variables in place. A value that has not changed keeps its
// string, so a set reused from the thread's last request costs no new
// strings for what comes again (server, client, most headers); a variable
// this request does not bring is set empty.
class VariableWriter
{
public:
    typedef OXACGIEnvironmentVariables::Variable Variable;

    explicit VariableWriter(OXACGIEnvironmentVariables& variables_i) : myVariables(variables_i) {}

    void Set(Variable variable_i, const char* text_i, std::size_t length_i)
    {
        const OXAString& current = myVariables.GetReference(variable_i);
        if (current.GetLength() == length_i && std::memcmp(current.GetCStringAccess(), text_i, length_i) == 0)
            return;
        myVariables.Set(variable_i, OXAString(text_i, static_cast<OXAUInt32>(length_i)));
    }
    void Set(Variable variable_i, const char* text_i) { Set(variable_i, text_i ? text_i : "", text_i ? std::strlen(text_i) : 0); }
    void Set(Variable variable_i, const OXAString& text_i) { Set(variable_i, text_i.GetCStringAccess(), text_i.GetLength()); }
    // What this request does not bring.
    void SetEmpty(Variable variable_i) { Set(variable_i, "", 0); }

private:
    OXACGIEnvironmentVariables& myVariables;
};

const char* LoopbackAsIPv4(const char* address_i)
{
    return !address_i || std::strcmp(address_i, kLoopbackIPv6) == 0 ? kLoopbackIPv4 : address_i;
}

// The variables that PopulateCGIEnvironmentVariables leaves for later: a page
// that reads none of them costs none of Apache's look-ups.
void FillLaterVariables(const void* later_i, OXACGIEnvironmentVariables& variables_o)
{
    typedef OXACGIEnvironmentVariables Variables;
    const ModuleOXACore::LaterVariables& later = *static_cast<const ModuleOXACore::LaterVariables*>(later_i);
    request_rec* const request_i = later.request;
    VariableWriter variables(variables_o);
    // Escaped only when it holds what escaping changes (a copy in the pool).
    const char* serverName = ap_get_server_name(request_i);
    if (serverName && std::strpbrk(serverName, "<>&\""))
        serverName = ap_escape_html(request_i->pool, serverName);
    variables.Set(Variables::kServerName, serverName);
    // snprintf costs more than the rest of a variable.
    char port[16];
    const char* portEnd =
        std::to_chars(port, port + sizeof port, static_cast<unsigned>(ap_get_server_port(request_i))).ptr;
    variables.Set(Variables::kServerPort, port, static_cast<std::size_t>(portEnd - port));

    const conn_rec* connection = request_i->connection;
    if (connection)
        variables.Set(Variables::kServerAddress, LoopbackAsIPv4(connection->local_ip));
    else
        variables.SetEmpty(Variables::kServerAddress);
    if (connection && connection->local_addr) {
        portEnd = std::to_chars(port, port + sizeof port, static_cast<unsigned>(connection->local_addr->port)).ptr;
        variables.Set(Variables::kServerLocalPort, port, static_cast<std::size_t>(portEnd - port));
    } else {
        variables.SetEmpty(Variables::kServerLocalPort);
    }

    variables.Set(Variables::kRemoteAddress, LoopbackAsIPv4(request_i->useragent_ip));
    // The client's name only when the server looks names up (HostnameLookups).
    variables.Set(Variables::kRemoteHost,
                  ap_get_remote_host(request_i->connection, request_i->per_dir_config, REMOTE_HOST, nullptr));

    OXAString user;
    OXAString password;
    ModuleOXACore::GetBasicCredentials(request_i->pool, later.authorization, user, password);
    variables.Set(Variables::kRemoteUser, user);
    variables.Set(Variables::kAuthType, password);
    variables.Set(Variables::kRemoteIdent, ap_get_remote_logname(request_i));
}

constexpr OXAUInt32 kLaterVariables =
    OXACGIEnvironmentVariables::SlotBit(OXACGIEnvironmentVariables::kServerName)
    | OXACGIEnvironmentVariables::SlotBit(OXACGIEnvironmentVariables::kServerPort)
    | OXACGIEnvironmentVariables::SlotBit(OXACGIEnvironmentVariables::kServerAddress)
    | OXACGIEnvironmentVariables::SlotBit(OXACGIEnvironmentVariables::kServerLocalPort)
    | OXACGIEnvironmentVariables::SlotBit(OXACGIEnvironmentVariables::kRemoteAddress)
    | OXACGIEnvironmentVariables::SlotBit(OXACGIEnvironmentVariables::kRemoteHost)
    | OXACGIEnvironmentVariables::SlotBit(OXACGIEnvironmentVariables::kRemoteUser)
    | OXACGIEnvironmentVariables::SlotBit(OXACGIEnvironmentVariables::kAuthType)
    | OXACGIEnvironmentVariables::SlotBit(OXACGIEnvironmentVariables::kRemoteIdent);

// Calls each_i(name, name length, entry) for every request header line that
// has a name, in the order the client sent them.
template <class Each>
void ForEachHeader(const request_rec* request_i, Each each_i)
{
    const apr_array_header_t* headers = apr_table_elts(request_i->headers_in);
    const apr_table_entry_t* entries = reinterpret_cast<const apr_table_entry_t*>(headers->elts);
    for (int index = 0; index < headers->nelts; ++index) {
        if (const char* name = entries[index].key)
            each_i(name, std::strlen(name), entries[index]);
    }
}

// The variables taken from single headers, each from the header's last
// line, empty when there is none.
void SetHeaderVariables(const request_rec* request_i, VariableWriter& variables_io)
{
    typedef OXACGIEnvironmentVariables Variables;
    static constexpr struct
    {
        const char* header;
        std::size_t length;
        Variables::Variable variable;
    } kHeaderVariables[] = {
        {"Content-type", 12, Variables::kContentType}, {"Content-length", 14, Variables::kContentLength},
        {"Accept", 6, Variables::kHTTPAccept},         {"User-Agent", 10, Variables::kHTTPUserAgent},
        {"Referer", 7, Variables::kHTTPReferer},       {"Host", 4, Variables::kHost},
    };
    constexpr std::size_t kCount = sizeof kHeaderVariables / sizeof kHeaderVariables[0];
    const char* values[kCount] = {};
    std::size_t lengths[kCount] = {};
    ForEachHeader(request_i, [&](const char* name, std::size_t nameLength, const apr_table_entry_t& entry) {
        for (std::size_t which = 0; which < kCount; ++which) {
            const auto& header = kHeaderVariables[which];
            if (nameLength == header.length && strncasecmp(name, header.header, nameLength) == 0) {
                values[which] = entry.val ? entry.val : "";
                lengths[which] = std::strlen(values[which]);
                break;
            }
        }
    });
    for (std::size_t which = 0; which < kCount; ++which)
        variables_io.Set(kHeaderVariables[which].variable, values[which] ? values[which] : "", lengths[which]);
}

} // namespace

void ModuleOXACore::PopulateCGIEnvironmentVariables(request_rec* request_i, OXACGIEnvironmentVariables& variables_o,
                                                    LaterVariables& later_io)
{
    typedef OXACGIEnvironmentVariables Variables;
    VariableWriter variables(variables_o);
    const char* method = request_i->method;
    variables.Set(Variables::kRequestMethod, method && *method ? method : "GET");
    variables.Set(Variables::kQueryString, request_i->args);

    const char* uri = request_i->uri ? request_i->uri : "";
    std::size_t scriptNameLength = std::strlen(uri);
    if (request_i->uri && request_i->path_info && *request_i->path_info) {
        const int length = ap_find_path_info(request_i->uri, request_i->path_info);
        if (length >= 0)
            scriptNameLength = static_cast<std::size_t>(length);
    }
    variables.Set(Variables::kScriptName, uri, scriptNameLength);
    variables.Set(Variables::kPathTranslated,
                  request_i->canonical_filename ? request_i->canonical_filename : request_i->filename);
    variables.Set(Variables::kServerSoftware, kServerSoftware);

    // A client sends the same headers request after request: while they
    // repeat the set's block, nothing is built; from the first difference
    // on, the block is built in the thread's own buffer, which keeps its room.
    const OXAString& previous = variables_o.GetReference(Variables::kAllHTTP);
    const char* const previousBytes = previous.GetCStringAccess();
    const std::size_t previousLength = previous.GetLength();
    std::size_t repeated = 0;
    bool repeating = true;
    thread_local std::string threadAllHTTP;
    std::string* allHTTP = nullptr;
    later_io.authorization = nullptr;
    bool authorizationFound = false;
    ForEachHeader(request_i, [&](const char* name, std::size_t nameLength, const apr_table_entry_t& entry) {
        const char* value = entry.val ? entry.val : "";
        // The first, as Apache's table would give it.
        if (nameLength == 13 && !authorizationFound && strcasecmp(name, "Authorization") == 0) {
            later_io.authorization = entry.val;
            authorizationFound = true;
        }
        const std::size_t valueLength = std::strlen(value);
        if (repeating) {
            const std::size_t lineLength = nameLength + 3 + valueLength + 1;
            const char* line = previousBytes + repeated;
            if (previousLength - repeated >= lineLength && std::memcmp(line, name, nameLength) == 0
                && std::memcmp(line + nameLength, " : ", 3) == 0
                && std::memcmp(line + nameLength + 3, value, valueLength) == 0 && line[lineLength - 1] == '\n') {
                repeated += lineLength;
                return;
            }
            repeating = false;
            allHTTP = &threadAllHTTP;
            allHTTP->assign(previousBytes, repeated);
        }
        allHTTP->append(name, nameLength);
        allHTTP->append(" : ", 3);
        allHTTP->append(value, valueLength);
        *allHTTP += '\n';
    });
    // While the whole block repeats, the variables taken from single headers
    // are still those the set's block was made with (see the constructor of
    // ModuleOXARequestData for a set left half filled).
    if (!repeating || repeated != previousLength || previousLength == 0) {
        SetHeaderVariables(request_i, variables);
        if (!repeating)
            variables.Set(Variables::kAllHTTP, allHTTP->data(), allHTTP->size());
        else if (repeated != previousLength)
            variables.Set(Variables::kAllHTTP, previousBytes, repeated);
    }
    variables_o.FillLater(kLaterVariables, FillLaterVariables, &later_io);
}

bool ModuleOXACore::get_basic_auth(request_rec* request_i, OXAString& user_o, OXAString& password_o)
{
    return GetBasicCredentials(request_i->pool, apr_table_get(request_i->headers_in, "Authorization"), user_o,
                               password_o);
}

bool ModuleOXACore::GetBasicCredentials(apr_pool_t* pool_i, const char* authorization_i, OXAString& user_o,
                                        OXAString& password_o)
{
    const char* authorization = authorization_i;
    if (!authorization)
        return false;
    const char* scheme = ap_getword(pool_i, &authorization, ' ');
    if (OXAString(scheme).CompareTo("Basic", kOXAIgnoreCase) != kOXAEqual)
        return false;
    while (apr_isspace(*authorization))
        ++authorization;
    char* decoded = static_cast<char*>(apr_palloc(pool_i, apr_base64_decode_len(authorization) + 1));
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
    // A request with neither header brings no body: the input would give
    // its end at once, after a clock look-up and a brigade.
    const char* const declared = apr_table_get(request_i->headers_in, "Content-Length");
    if (!declared && !apr_table_get(request_i->headers_in, "Transfer-Encoding"))
        return;
    const apr_time_t deadline = apr_time_now() + apr_time_from_sec(timeLimit_i);
    apr_socket_t* socket = ap_get_conn_socket(request_i->connection);
    apr_interval_time_t socketTimeout = 0;
    if (socket && apr_socket_timeout_get(socket, &socketTimeout) != APR_SUCCESS)
        socket = nullptr;

    // Room for what Content-Length announces (within reason: the number is
    // the client's), then doubled whenever the body outgrows it.
    OXAUInt64 room = body_io.GetLength();
    if (declared) {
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
    else if (body_i.IsNotEmpty() && IsURLEncoded())
        count += OXARequestLimits::CountArguments(body_i);
    if (count > OXARequestLimits::GetArgumentLimit())
        throw ModuleOXARequestRefused{413, "the request holds more arguments and parts than OXA_MAX_REQUEST_ARGUMENTS"};
}
