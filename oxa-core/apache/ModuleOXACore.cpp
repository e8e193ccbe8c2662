#include "ModuleOXACore.h"

#include "ModuleOXAApacheHandler.h"
#include "ModuleOXAPageRoad.h"
#include "ModuleOXARequestData.h"
#include "ModuleOXAStartUp.h"
#include "OXAFileSystemItem.h"
#include "OXALogFile.h"
#include "OXAPageCache.h"
#include "OXAStringUtility.h"

// httpd.h first: Apache's other headers lean on it.
#include <httpd.h>
#include <apr_buckets.h>
#include <apr_tables.h>
#include <http_config.h>
#include <http_log.h>
#include <http_protocol.h>

#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
extern module AP_MODULE_DECLARE_DATA __attribute__((visibility("default"))) oxa_module;
}
APLOG_USE_MODULE(oxa);

namespace {

// The per-process copy of the shared reload counter last acted on.
OXAUInt32 LastConfigSerial = 0;

// Whether the URI ends in ".oxamodule", letter case ignored.
bool EndsWithActionSuffix(const char* uri_i)
{
    constexpr std::size_t suffixLength = sizeof OXACore::kOXAModuleActionSuffix - 1;
    const std::size_t length = uri_i ? std::strlen(uri_i) : 0;
    return length >= suffixLength && strcasecmp(uri_i + length - suffixLength, OXACore::kOXAModuleActionSuffix) == 0;
}

} // namespace

ModuleOXACore::ModuleOXACore(const OXAFileSpecification& rootFile_i, const OXAFolderSpecification& logsFolder_i)
    : OXAHostCore(rootFile_i, logsFolder_i)
{
    // Apache's environment stays as it started: no page reads it again.
    KeepPageBounds();
}

ModuleOXACore::~ModuleOXACore() = default;

OXAString ModuleOXACore::GetParentPath(const OXAString& path_i)
{
    const char* text = path_i.GetCStringAccess();
    const char* slash = strrchr(text, '/');
    if (!slash)
        return OXAString();
    return OXAString(text, slash == text ? 1 : static_cast<OXAUInt32>(slash - text));
}

// ---------------------------------------------------------------------------
// The request entry

int oxa_module_handler(request_rec* request_i, ModuleOXAServerConfig* config_io)
{
    ModuleOXACore& core = *config_io->core;
    core.SetReloadCounter(config_io->reloadCounter);
    const OXAUInt32 serial = __atomic_load_n(config_io->reloadCounter, __ATOMIC_ACQUIRE);
    if (serial != LastConfigSerial) {
        LastConfigSerial = serial;
        // Kept pages were tokenized under the old preferences.
        OXAPageCache::OfProcess().Clear();
        try {
            core.LoadPreferencesFromDisk();
        } catch (const OXAException& exception) {
            core.GetLogFile().AddFailure(OXAString("Reloading the preferences failed: ")
                                         + exception.GetStringRepresentation());
        }
        OXAString message("PID ");
        message << OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(getpid())) << " reload cfg "
                << OXAStringUtility::GetStringRepresentation(LastConfigSerial);
        ModuleOXACore::LogLine(APLOG_NOTICE, message, request_i);
    }

    try {
        core.ProcessOXARequest(request_i);
    } catch (const ModuleOXARequestRefused& refusal) {
        // Nothing was written yet: Apache answers with its own page.
        OXAString message("request refused (");
        message << OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(refusal.status)) << "): "
                << refusal.reason;
        ModuleOXACore::LogLine(APLOG_ERR, message, request_i);
        return refusal.status;
    }

    // Every process, this one included, reloads before its next request.
    core.PublishChangedConfig();
    return OK;
}

void ModuleOXACore::PublishChangedConfig()
{
    if (GetAndResetChangedConfig() && myReloadCounter != nullptr)
        __atomic_fetch_add(myReloadCounter, 1, __ATOMIC_ACQ_REL);
}

bool ModuleOXACore::ProcessOXARequest(request_rec* request_i)
{
    if (ShutdownIsInProgress())
        return false;
    if (EndsWithActionSuffix(request_i->uri))
        return ProcessOXAModuleAction(request_i);
    return ProcessOXAAction(request_i);
}

bool ModuleOXACore::ProcessOXAAction(request_rec* request_i)
{
    try {
        const ModuleOXARequestData request(request_i);
        ModuleOXAPageRoad(*this, request).Run();
    } catch (const ModuleOXARequestRefused&) {
        throw;
    } catch (const OXAObject::MemoryAllocationFailure&) {
        GetLogFile().AddFailure("Web page processing failed because of a memory allocation failure.");
        return false;
    } catch (const OXAException& exception) {
        GetLogFile().AddFailure(OXAString("Web page processing failed because of a general error: ")
                                + exception.GetStringRepresentation());
        return false;
    } catch (...) {
        GetLogFile().AddFailure("Web page processing failed because of an unknown error.");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Write-back

namespace {

void WriteToClient(const char* bytes_i, OXAUInt32 count_i, request_rec* request_i)
{
    if (request_i->header_only)
        return;
    const char* next = bytes_i;
    OXAUInt32 remaining = count_i;
    while (remaining > 0) {
        const int written = ap_rwrite(next, static_cast<int>(remaining), request_i);
        if (written < 1)
            break;
        next += written;
        remaining -= static_cast<OXAUInt32>(written);
    }
}

// The page's body and the response's end in one pass down the output
// filters: no buffered copy as ap_rwrite makes, and no second pass when the
// request ends. A filter that keeps the bytes past this call copies them.
void WriteLastToClient(const OXAString& body_i, request_rec* request_i)
{
    if (request_i->header_only)
        return;
    apr_bucket_alloc_t* const allocator = request_i->connection->bucket_alloc;
    apr_bucket_brigade* const brigade = apr_brigade_create(request_i->pool, allocator);
    if (body_i.IsNotEmpty())
        APR_BRIGADE_INSERT_TAIL(brigade,
                                apr_bucket_transient_create(body_i.GetCStringAccess(), body_i.GetLength(), allocator));
    APR_BRIGADE_INSERT_TAIL(brigade, apr_bucket_eos_create(allocator));
    ap_pass_brigade(request_i->output_filters, brigade);
    apr_brigade_cleanup(brigade);
}

} // namespace

void ModuleOXACore::LogLine(int level_i, const OXAString& message_i, const request_rec* request_i,
                            const server_rec* server_i)
{
    const OXAString line = OXALogFile::Folded(message_i);
    if (request_i)
        ap_log_rerror(APLOG_MARK, level_i, 0, request_i, "%s", line.GetCStringAccess());
    else
        ap_log_error(APLOG_MARK, level_i, 0, server_i, "%s", line.GetCStringAccess());
}

bool ModuleOXACore::SendDataStreamToClient(const OXAString& data_i, void* request_i)
{
    PublishChangedConfig();
    WriteToClient(data_i.GetCStringAccess(), data_i.GetLength(), static_cast<request_rec*>(request_i));
    return true;
}

namespace {

// Set once the request's first text has been taken: the module's slot of
// the request's configuration, which Apache makes empty for each request.
char ourBodyBegun;

bool BodyHasBegun(const request_rec* request_i)
{
    return ap_get_module_config(request_i->request_config, &oxa_module) != nullptr;
}

void SetBodyBegun(request_rec* request_i)
{
    ap_set_module_config(request_i->request_config, &oxa_module, &ourBodyBegun);
}

} // namespace

bool ModuleOXACore::SendResponse(const OXAString& response_i, request_rec* request_i)
{
    // As with CGI, only what comes first can be a header block: once a
    // write has been taken, every later one is body, whatever it holds
    // (visitor data streamed by a module must not become headers).
    if (response_i.IsEmpty())
        return true;
    PublishChangedConfig();
    // The body is written from where it begins: no copy of the page.
    OXAUInt32 bodyStart = 0;
    if (!BodyHasBegun(request_i)) {
        SetBodyBegun(request_i);
        const ModuleOXAApacheHandler headers(request_i, response_i, bodyStart);
    }
    WriteToClient(response_i.GetCStringAccess() + bodyStart, response_i.GetLength() - bodyStart, request_i);
    return true;
}

void ModuleOXACore::SendPage(OXAHTTPResponse& response_io, const OXAString& body_i, request_rec* request_i)
{
    PublishChangedConfig();
    if (BodyHasBegun(request_i)) {
        const OXAString block = response_io.GetResponse(body_i.GetLength());
        WriteToClient(block.GetCStringAccess(), block.GetLength(), request_i);
    } else {
        SetBodyBegun(request_i);
        const ModuleOXAApacheHandler headers(request_i, response_io, body_i.GetLength());
    }
    WriteLastToClient(body_i, request_i);
}

OXAString ModuleOXACore::MapURLToOSSpecificPhysicalPath(const OXAString& url_i, void*)
{
    return MapURLBelowFolder(myInstallationFolder, url_i, true);
}

OXAString ModuleOXACore::MapURLBelowFolder(const OXAFolderSpecification& folder_i, const OXAString& url_i,
                                           bool addDelimiter_i)
{
    OXAString path = folder_i.GetOperatingSystemPathname();
    if (addDelimiter_i && !path.EndsWith('/'))
        path += '/';
    OXAString below = OXAFileSystemItem::FileSystemPathnameFromURLPathname(url_i);
    below.TrimLeft('/', kOXAToEnd);
    return path + below;
}
