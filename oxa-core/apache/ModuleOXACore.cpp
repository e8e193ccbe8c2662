#include "ModuleOXACore.h"

#include "ModuleOXAApacheHandler.h"
#include "TOXAApacheProcessor.h"
#include "OXAAdministrationProcessor.h"
#include "OXADebug.h"
#include "OXADomainPreferences.h"
#include "OXAFile.h"
#include "OXAFileSpecification.h"
#include "OXAFolderSpecification.h"
#include "OXAPreferences.h"
#include "OXARegionPreferences.h"
#include "OXAStringID.h"
#include "OXAStringStream.h"
#include "OXAStringUtility.h"

#include <apr_base64.h>
#include <apr_buckets.h>
#include <apr_lib.h>
#include <apr_strings.h>
#include <apr_tables.h>
#include <http_core.h>
#include <http_log.h>
#include <http_protocol.h>
#include <httpd.h>
#include <util_filter.h>
#include <util_script.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
extern module AP_MODULE_DECLARE_DATA __attribute__((visibility("default"))) oxa_module;
}
APLOG_USE_MODULE(oxa);

namespace {

constexpr char kSupportFolderName[] = "OXA-Files";
constexpr char kLogsFolderName[] = "oxa-logs";
constexpr char kModulesFolderName[] = "Modules";
constexpr char kKeepAliveProgramName[] = "tickwarden";
constexpr char kServerSoftware[] = "OXA Apache";
constexpr char kLoopbackIPv6[] = "::1";
constexpr char kLoopbackIPv4[] = "127.0.0.1";
constexpr char kHostBlanks[] = " \t\r\n";
constexpr char kMultipartFormData[] = "multipart/form-data";
constexpr char kNotFoundPageSource[] = "File not found";
constexpr apr_off_t kBodyReadSize = 8192;
constexpr int kStatusNotFound = 404;
constexpr int kStatusUnauthorized = 401;

// The per-process copy of the shared reload counter last acted on.
OXAUInt32 LastConfigSerial = 0;

// The folder that the path names: made (with its parents) when missing.
bool MakeFolder(const OXAString& path_i)
{
    const OXAFileSystemItem item(path_i);
    if (!item.Exists()) {
        try {
            OXAFolderSpecification(path_i).Create();
        } catch (const OXAException&) {
            return false;
        }
    }
    return item.IsAFolder();
}

// The path up to its last "/" (the parent of a root file); "/" for an item
// at the top, empty without any "/".
OXAString GetParentPath(const OXAString& path_i)
{
    const char* text = path_i.GetCStringAccess();
    const char* slash = strrchr(text, '/');
    if (!slash)
        return OXAString();
    return OXAString(text, slash == text ? 1 : static_cast<OXAUInt32>(slash - text));
}

OXAString TextOrEmpty(const char* text_i)
{
    return text_i ? OXAString(text_i) : OXAString();
}

OXAString GetTrimmedHost(const OXACGIEnvironmentVariables& variables_i)
{
    OXAString host = variables_i.Get(OXACGIEnvironmentVariables::kHost);
    host.Trim(kHostBlanks, kOXAToEnd);
    return host;
}

bool IsMultipart(const OXACGIEnvironmentVariables& variables_i)
{
    return variables_i.Get(OXACGIEnvironmentVariables::kContentType).BeginsWith(kMultipartFormData, kOXAIgnoreCase);
}

// Hands one item (not following links) and, for a folder, everything below
// it to the user and group. What stays root's is left out by the caller
// (HandOverSupportFolder).
void HandOver(const OXAString& path_i, uid_t user_i, gid_t group_i)
{
    struct stat status;
    if (lstat(path_i.GetCStringAccess(), &status) != 0)
        return;
    if (lchown(path_i.GetCStringAccess(), user_i, group_i) != 0)
        return;
    if (!S_ISDIR(status.st_mode))
        return;
    DIR* folder = opendir(path_i.GetCStringAccess());
    if (!folder)
        return;
    while (const dirent* entry = readdir(folder)) {
        const OXAString name(entry->d_name);
        if (name != "." && name != "..")
            HandOver(path_i + "/" + name, user_i, group_i);
    }
    closedir(folder);
}

// The support folder stays root's, but the server's group may add to it;
// what is already there other than the modules and the keep-alive program
// becomes the server's. The sticky bit keeps the group from renaming or
// removing what root owns (the modules, the keep-alive program).
void HandOverSupportFolder(const OXAString& supportPath_i, uid_t user_i, gid_t group_i)
{
    struct stat status;
    if (lstat(supportPath_i.GetCStringAccess(), &status) != 0 || !S_ISDIR(status.st_mode))
        return;
    if (lchown(supportPath_i.GetCStringAccess(), status.st_uid, group_i) != 0)
        return;
    chmod(supportPath_i.GetCStringAccess(), (status.st_mode & 07777) | S_ISVTX | S_IRWXG);
    DIR* folder = opendir(supportPath_i.GetCStringAccess());
    if (!folder)
        return;
    while (const dirent* entry = readdir(folder)) {
        const OXAString name(entry->d_name);
        if (name != "." && name != ".." && name != kModulesFolderName && name != kKeepAliveProgramName)
            HandOver(supportPath_i + "/" + name, user_i, group_i);
    }
    closedir(folder);
}

// The whole page file; false when it cannot be opened.
bool ReadPageFile(const OXAFileSpecification& file_i, OXAString& source_o)
{
    const OXAUInt32 size = file_i.GetSize();
    std::unique_ptr<OXAFile> file = OXAFile::Open(file_i, OXAFile::kReadOnlyPermission, true);
    if (!file)
        return false;
    char* bytes = source_o.GetBuffer(size);
    OXAUInt32 filled = 0;
    while (filled < size) {
        const OXAUInt32 got = file->Read(filled, size - filled, bytes + filled);
        if (got == 0)
            break;
        filled += got;
    }
    source_o.ReleaseBuffer(static_cast<OXASInt32>(filled));
    file->Close();
    return true;
}

// Hands the request data to a processor in the order it expects; the body
// is read here. A multipart page post is parsed into uploads and fields.
template <class Processor>
void GiveRequestData(Processor& processor_i, request_rec* request_i, const OXACGIEnvironmentVariables& variables_i,
                     bool parseMultipart_i)
{
    processor_i.SetCGIEnvironmentVariables(variables_i);
    processor_i.AddHTMLRequestFields(variables_i.Get(OXACGIEnvironmentVariables::kAllHTTP));
    processor_i.AddURLPathArguments(variables_i.Get(OXACGIEnvironmentVariables::kQueryString));
    const bool multipart = IsMultipart(variables_i);
    if (multipart && !parseMultipart_i)
        return;
    OXAString body;
    ModuleOXACore::read_content_module(request_i, body);
    processor_i.AddHTMLPostArguments(body);
    if (multipart) {
        typename Processor::ArgumentList arguments;
        Processor::ParseMultipartHTMLPostArguments(body, variables_i, processor_i.GetRegionPreferences(),
                                                   processor_i.GetRegionUploadFolderPath(), arguments);
        processor_i.SetHTMLPostArguments(arguments);
    }
}

// The request's document root; without one from the server, the folder of
// the file that the URI maps to.
OXAFolderSpecification GetDocumentRootFolder(request_rec* request_i, const OXACGIEnvironmentVariables& variables_i)
{
    OXAString documentRoot = TextOrEmpty(ap_document_root(request_i));
    if (documentRoot.IsEmpty())
        documentRoot = GetParentPath(variables_i.Get(OXACGIEnvironmentVariables::kPathTranslated));
    return OXAFolderSpecification(documentRoot);
}

#ifdef OXA_E2E_TRIGGERS
// Test build only: "/oxa-e2e-preferences.oxa" answers with the process
// identifier and the global "PHPINIExample" preference. With "?set=V" it
// first stores V, with "?admin=USER:PASSWORD" the server administrator's
// pair, and saves the preferences, as an administration page would.
constexpr char kTestTriggerPage[] = "/oxa-e2e-preferences.oxa";

bool ProcessTestTrigger(ModuleOXACore& core_i, request_rec* request_i)
{
    const OXAString uri = TextOrEmpty(request_i->uri);
    if (!uri.EndsWith(kTestTriggerPage))
        return false;
    const OXAString query = TextOrEmpty(request_i->args);
    const OXAString value = OXAStringUtility::GetURLDecodedString(query.GetSubstring(query.BeginsWith("set=") ? 4 : 6,
                                                                                     kOXAToEnd));
    OXAUInt32 colon = 0;
    if (query.BeginsWith("set=")) {
        core_i.myPreferences.SetPHPINIExample(value);
        core_i.SavePreferencesToDisk();
    } else if (query.BeginsWith("admin=") && value.Find(':', 0, kOXAToEnd, 0, colon)) {
        core_i.myPreferences.SetAdminUsername(value.GetSubstring(0, colon));
        core_i.myPreferences.SetAdminPassword(value.GetSubstring(colon + 1, kOXAToEnd));
        core_i.SavePreferencesToDisk();
    }
    ap_set_content_type(request_i, "text/plain");
    const OXAString answer = OXAString("pid=")
                             + OXAStringUtility::GetStringRepresentation(static_cast<OXAUInt32>(getpid()))
                             + " value=" + core_i.myPreferences.GetPHPINIExample() + "\n";
    core_i.SendDataStreamToClient(answer, request_i);
    return true;
}
#endif

} // namespace

// ---------------------------------------------------------------------------
// Start-up

ModuleOXACore::ModuleOXACore(const OXAFileSpecification& rootFile_i, const OXAFolderSpecification& logsFolder_i)
    : OXAHostCore(rootFile_i, logsFolder_i)
{
}

ModuleOXACore::~ModuleOXACore() = default;

OXAString ModuleOXACore::GetKeepAliveProgramPath()
{
    return GetParentPath(GetDefaultRootPath()) + "/" + kSupportFolderName + "/" + kKeepAliveProgramName;
}

void ModuleOXACore::HandOverSupportFiles(uid_t user_i, gid_t group_i)
{
    if (geteuid() != 0)
        return;
    const OXAString defaultSupport = GetParentPath(GetDefaultRootPath()) + "/" + kSupportFolderName;
    HandOverSupportFolder(defaultSupport, user_i, group_i);
    OXAString installation = myInstallationFolder.GetPath();
    installation.TrimRight('/', kOXAToEnd);
    const OXAString support = installation + "/" + kSupportFolderName;
    if (support != defaultSupport)
        HandOverSupportFolder(support, user_i, group_i);
}

namespace {

// Runs a configuration step; an exception becomes a state warning on
// standard error (nothing is logged yet) and a null answer.
template <class Step>
ModuleOXAServerConfig* RunConfigurationStep(Step step_i)
{
    try {
        return step_i();
    } catch (const OXAException&) {
        OXA_STATE_WARNING("\"unhandled OXAException\"");
    } catch (...) {
        OXA_STATE_WARNING("\"unhandled exception\"");
    }
    return nullptr;
}

} // namespace

ModuleOXAServerConfig* oxa_module_init_sconfig(ModuleOXAServerConfig* config_io)
{
    return RunConfigurationStep([config_io]() -> ModuleOXAServerConfig* {
        const OXAString rootPath(config_io->rootPath);
        const OXAString installationPath = GetParentPath(rootPath);
        const OXAString supportPath = installationPath + "/" + kSupportFolderName;
        const OXAString logsPath = supportPath + "/" + kLogsFolderName;
        if (installationPath.IsEmpty() || !MakeFolder(installationPath) || !MakeFolder(supportPath)
            || !MakeFolder(logsPath))
            return nullptr;

        config_io->core = new ModuleOXACore(OXAFileSpecification(rootPath), OXAFolderSpecification(logsPath));
        if (config_io->odbcDriver)
            config_io->core->SetODBCDriverString(config_io->odbcDriver);
        config_io->core->Startup();
        return config_io;
    });
}

ModuleOXAServerConfig* oxa_module_update_config(ModuleOXAServerConfig* config_io)
{
    return RunConfigurationStep([config_io]() {
        config_io->core->UpdateCoreFile(OXAFileSpecification(OXAString(config_io->rootPath)));
        if (config_io->odbcDriver)
            config_io->core->SetODBCDriverString(config_io->odbcDriver);
        config_io->core->LoadPreferencesFromDisk();
        return config_io;
    });
}

void oxa_shutdown_handler(ModuleOXAServerConfig* config_io)
{
    config_io->core->Shutdown();
}

// ---------------------------------------------------------------------------
// Requests

void oxa_module_handler(request_rec* request_i, ModuleOXAServerConfig* config_io)
{
    ModuleOXACore& core = *config_io->core;
    const OXAUInt32 serial = __atomic_load_n(config_io->reloadCounter, __ATOMIC_ACQUIRE);
    if (serial != LastConfigSerial) {
        LastConfigSerial = serial;
        try {
            core.LoadPreferencesFromDisk();
        } catch (const OXAException& exception) {
            core.GetLogFile().AddFailure(OXAString("Reloading the preferences failed: ")
                                         + exception.GetStringRepresentation());
        }
        ap_log_rerror(APLOG_MARK, APLOG_ERR, 0, request_i, "PID %d reload cfg %d", static_cast<int>(getpid()),
                      static_cast<int>(LastConfigSerial));
    }

    core.ProcessOXARequest(request_i);

    // Every process, this one included, reloads before its next request.
    if (core.GetAndResetChangedConfig())
        __atomic_fetch_add(config_io->reloadCounter, 1, __ATOMIC_ACQ_REL);
}

bool ModuleOXACore::ProcessOXARequest(request_rec* request_i)
{
    if (ShutdownIsInProgress())
        return false;
    // Files and folders made while serving keep the modes that are asked for.
    umask(0);
#ifdef OXA_E2E_TRIGGERS
    if (ProcessTestTrigger(*this, request_i))
        return true;
#endif
    if (TextOrEmpty(request_i->uri).EndsWith(kOXAModuleActionSuffix, kOXAIgnoreCase))
        return ProcessOXAModuleAction(request_i);
    return ProcessOXAAction(request_i);
}

bool ModuleOXACore::ProcessOXAAction(request_rec* request_i)
{
    OXADataStream* pageSource = nullptr;
    try {
        OXACGIEnvironmentVariables variables;
        PopulateCGIEnvironmentVariables(request_i, variables);
        const OXAString scriptName = variables.Get(OXACGIEnvironmentVariables::kScriptName);
        const OXAString host = GetTrimmedHost(variables);
        OXADomainPreferences& domain = myPreferences.FindMatchingDomain(host);
        OXARegionPreferences& region = domain.GetRegionalPreferencesForScriptName(scriptName);
        const OXAString allHTTP = variables.Get(OXACGIEnvironmentVariables::kAllHTTP);
        OXAFileSystemItem pageItem(variables.Get(OXACGIEnvironmentVariables::kPathTranslated));
        const OXAStringID method(variables.Get(OXACGIEnvironmentVariables::kRequestMethod), kOXAIgnoreCase);

        const OXAFolderSpecification documentRootFolder = GetDocumentRootFolder(request_i, variables);

        const bool serverAdministration = IsOXAServerAdminURL(scriptName);
        const bool administration = serverAdministration || IsOXADomainAdminURL(scriptName);
        int status = 0;
        OXAString source;
        if (administration) {
            OXAString configuredUser;
            OXAString configuredPassword;
            if (serverAdministration) {
                configuredUser = myPreferences.GetAdminUsername();
                configuredPassword = myPreferences.GetAdminPassword();
            } else {
                OXADomainPreferences& hostDomain = myPreferences.FindMatchingDomain(GetVirtualHostFromAllHTTP(allHTTP));
                configuredUser = hostDomain.GetDomainAdminUsername();
                configuredPassword = hostDomain.GetDomainAdminPassword();
            }
            const bool passed = configuredPassword.IsEmpty()
                                || (variables.Get(OXACGIEnvironmentVariables::kRemoteUser) == configuredUser
                                    && variables.Get(OXACGIEnvironmentVariables::kAuthType) == configuredPassword);
            if (passed) {
                OXAAdministrationProcessor administration(*this, myPreferences, domain, region, myModuleManager,
                                                          myInstallationFolder, documentRootFolder, method,
                                                          myDefaultLanguageCode, serverAdministration);
                GiveRequestData(administration, request_i, variables, true);
                source = administration.GetProcessedStream();
            } else {
                status = kStatusUnauthorized;
            }
        } else {
            if (pageItem.IsAFolder()) {
                OXAFileSpecification defaultFile;
                if (GetDefaultFileForURL(host, scriptName, OXAFolderSpecification(pageItem), defaultFile))
                    pageItem = defaultFile;
            }
            if (!pageItem.IsAFile()) {
                source = kNotFoundPageSource;
                status = kStatusNotFound;
            } else if (!ReadPageFile(OXAFileSpecification(pageItem), source)) {
                GetLogFile().AddError(OXAString("The page file could not be read: ") + pageItem.GetPath());
                source = kNotFoundPageSource;
                status = kStatusNotFound;
            }
        }

        pageSource = new OXAStringStream(source);
        ModuleWebPageProcessor processor(*this, request_i, myPreferences, domain, region, myModuleManager,
                                         myInstallationFolder, documentRootFolder, pageItem, scriptName, pageSource,
                                         method);
        GiveRequestData(processor, request_i, variables, true);
        if (status != 0)
            processor.SetHTTPResponseStatus(status, nullptr);
        if (administration)
            processor.SetHTTPResponseHeader("WWW-Authenticate", OXAString("Basic realm=\"") + scriptName + "\"");
        processor.SendStreamToDestination(processor.GetProcessedStream());
    } catch (const OXAObject::MemoryAllocationFailure&) {
        GetLogFile().AddFailure("Web page processing failed because of a memory allocation failure.");
        delete pageSource;
        return false;
    } catch (const OXAException& exception) {
        GetLogFile().AddFailure(OXAString("Web page processing failed because of a general error: ")
                                + exception.GetStringRepresentation());
        delete pageSource;
        return false;
    } catch (...) {
        GetLogFile().AddFailure("Web page processing failed because of an unknown error.");
        delete pageSource;
        return false;
    }
    delete pageSource;
    return true;
}

bool ModuleOXACore::ProcessOXAModuleAction(request_rec* request_i)
{
    try {
        OXACGIEnvironmentVariables variables;
        PopulateCGIEnvironmentVariables(request_i, variables);
        const OXAString scriptName = variables.Get(OXACGIEnvironmentVariables::kScriptName);
        OXADomainPreferences& domain = myPreferences.FindMatchingDomain(GetTrimmedHost(variables));
        OXARegionPreferences& region = domain.GetRegionalPreferencesForScriptName(scriptName);
        const OXAStringID method(variables.Get(OXACGIEnvironmentVariables::kRequestMethod), kOXAIgnoreCase);

        // Actions map URLs below the document root, as pages do.
        ModuleActionProcessor processor(*this, request_i, myPreferences, domain, region, myModuleManager,
                                        myInstallationFolder, GetDocumentRootFolder(request_i, variables), method,
                                        scriptName, myDefaultLanguageCode);
        // An action never reads a multipart body.
        GiveRequestData(processor, request_i, variables, false);
        processor.SendStreamToDestination(processor.GetProcessedStream());
    } catch (const OXAException& exception) {
        GetLogFile().AddFailure(OXAString("Action processing failed because of a general error: ")
                                + exception.GetStringRepresentation());
        return false;
    } catch (...) {
        GetLogFile().AddFailure("Action processing failed because of an unknown error.");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Request data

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

    const char* address = request_i->useragent_ip;
    variables_o.Set(Variables::kRemoteAddress,
                    !address || OXAString(address) == kLoopbackIPv6 ? kLoopbackIPv4 : address);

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

void ModuleOXACore::read_content_module(request_rec* request_i, OXAString& body_io)
{
    apr_bucket_brigade* brigade = apr_brigade_create(request_i->pool, request_i->connection->bucket_alloc);
    bool ended = false;
    while (!ended) {
        if (ap_get_brigade(request_i->input_filters, brigade, AP_MODE_READBYTES, APR_BLOCK_READ, kBodyReadSize)
                != APR_SUCCESS
            || APR_BRIGADE_EMPTY(brigade))
            break;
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
            body_io.Append(data, static_cast<OXAUInt32>(length));
        }
        apr_brigade_cleanup(brigade);
    }
    apr_brigade_cleanup(brigade);
}

// ---------------------------------------------------------------------------
// Write-back

bool ModuleOXACore::SendDataStreamToClient(const OXAString& data_i, void* request_i)
{
    request_rec* request = static_cast<request_rec*>(request_i);
    if (request->header_only)
        return true;
    const char* next = data_i.GetCStringAccess();
    OXAUInt32 remaining = data_i.GetLength();
    while (remaining > 0) {
        const int written = ap_rwrite(next, static_cast<int>(remaining), request);
        if (written < 1)
            break;
        next += written;
        remaining -= static_cast<OXAUInt32>(written);
    }
    return true;
}

bool ModuleOXACore::SendResponse(const OXAString& response_i, request_rec* request_i)
{
    OXAString body(response_i);
    const ModuleOXAApacheHandler headers(request_i, &body);
    return SendDataStreamToClient(body, request_i);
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
