// ModuleOXACore: the core object of the Apache front end, and the entry of
// each request that Apache hands to mod_oxa. Its parts live in files of
// their own:
//   ModuleOXACore.cpp        the core object (write-back to the client, URL
//                            mapping) and the request entry: the
//                            cross-process reload, the dispatch between the
//                            roads, the page road's guard;
//   ModuleOXARequestData.cpp the CGI variables, Basic credentials and body
//                            of a request (and ModuleOXARequestData);
//   ModuleOXAPageRoad.cpp    the page road (ModuleOXAPageRoad), the
//                            administration pages included;
//   ModuleOXAActionRoad.cpp  the action road of module actions, with its guard;
//   ModuleOXAStartUp.cpp     the start-up steps and the support files.
//
// mod_oxa builds one core in the server's parent process when it creates its
// configuration (ModuleOXAStartUp.h) and never destroys it; every child
// inherits it. Under the prefork server a process serves one request at a
// time, so the core and its preferences are used by one request at a time.
//
// The roads' guards catch every exception: they log it to the core's main
// log and answer false; what was already written to the client stays.
#ifndef MODULEOXACORE_H
#define MODULEOXACORE_H

#include "OXACGIEnvironmentVariables.h"
#include "OXAFolderSpecification.h"
#include "OXAHostCore.h"
#include "OXAString.h"
#include "OXATypes.h"

#include <sys/types.h>

class OXAHTTPResponse;

struct apr_pool_t;
struct request_rec;
struct server_rec;
struct ModuleOXAServerConfig;

class ModuleOXACore : public OXAHostCore
{
public:
    ModuleOXACore(const OXAFileSpecification& rootFile_i, const OXAFolderSpecification& logsFolder_i);
    ModuleOXACore(const ModuleOXACore&) = delete;
    ModuleOXACore& operator=(const ModuleOXACore&) = delete;
    ~ModuleOXACore() override;

    // Writes the bytes to the client of that request (nothing for a HEAD
    // request); a client that went away ends the writing. Always true.
    bool SendDataStreamToClient(const OXAString& data_i, void* request_i) override;
    // Applies the header block of a response text to the request's response
    // and writes the body (Apache's defaults without a header block); true.
    // Only the request's first non-empty text can carry a header block:
    // every later one is written as body, as it stands.
    bool SendResponse(const OXAString& response_i, request_rec* request_i);
    // SendResponse of response_io's header block and the body, without
    // building the block's text unless it goes out as body. The body ends
    // the response: nothing is written after it.
    void SendPage(OXAHTTPResponse& response_io, const OXAString& body_i, request_rec* request_i);
    // The shared counter that a change of the preferences raises, so that
    // every process reloads them before its next request (null: none).
    void SetReloadCounter(OXAUInt32* counter_i) { myReloadCounter = counter_i; }
    // Raises the counter when this process changed the preferences since
    // the last call. Made before a response goes out as well as after the
    // request: a client that has the answer to a save may ask another
    // process at once, which must not serve the old preferences.
    void PublishChangedConfig();
    // The installation folder's path and the URL below it ("." and ".."
    // segments dropped, so the path stays below it).
    OXAString MapURLToOSSpecificPhysicalPath(const OXAString& url_i, void* request_i) override;
    // The folder's path (with a "/" added when asked and missing) and the URL
    // below it, "." and ".." segments dropped so that it stays below.
    static OXAString MapURLBelowFolder(const OXAFolderSpecification& folder_i, const OXAString& url_i,
                                       bool addDelimiter_i);
    // One line in Apache's error log at the level (APLOG_*), with the time
    // and the client as Apache writes them for a request (without one, for
    // the server). Every line the module writes there goes through here, its
    // message folded as every log's (OXALogFile::Folded).
    static void LogLine(int level_i, const OXAString& message_i, const request_rec* request_i,
                        const server_rec* server_i = nullptr);
    // Display messages have nowhere to go under Apache.
    void HandleDisplayMessage(const OXAString&, OXAUInt32) const override {}

    // A request for the handler: false at once while shutting down;
    // otherwise the action road for a URI ending in ".oxamodule" (any
    // letter case), else the page road.
    bool ProcessOXARequest(request_rec* request_i);
    // The page road (ModuleOXAPageRoad); false after a caught exception.
    bool ProcessOXAAction(request_rec* request_i);
    // The action road; false after a caught exception.
    bool ProcessOXAModuleAction(request_rec* request_i);

    // What the set's server, client and credential variables are filled
    // from when first needed: the request, and its Authorization header as
    // it came. Must stay while the set waits for them.
    struct LaterVariables
    {
        request_rec* request = nullptr;
        const char* authorization = nullptr;
    };
    // Fills the set from the request record: at once what every page reads
    // (the method, the URL's parts, the headers), the rest when first read
    // (see OXACGIEnvironmentVariables::FillLater), from later_io. A set that
    // a fill before left (the thread's, request after request) is changed
    // only where this request differs; one that a fill left half made when
    // it threw must have its ALL_HTTP emptied first.
    static void PopulateCGIEnvironmentVariables(request_rec* request_i, OXACGIEnvironmentVariables& variables_o,
                                                LaterVariables& later_io);
    // The Basic credentials of the request: true and both outputs set when
    // it carries them (a password may hold ":"); false, outputs untouched,
    // otherwise.
    static bool get_basic_auth(request_rec* request_i, OXAString& user_o, OXAString& password_o);
    // The same from the Authorization header's value (null: none).
    static bool GetBasicCredentials(apr_pool_t* pool_i, const char* authorization_i, OXAString& user_o,
                                    OXAString& password_o);
    // Appends the request body; stops at its end, on a read error or when
    // the input gives nothing. The room is reserved from Content-Length and
    // then doubled as needed, so that a large body costs linear time.
    // Throws ModuleOXARequestRefused (ModuleOXARequestData.h) with 408 when
    // the whole body has not come within timeLimit_i seconds (each read
    // waits no longer than what is left of them), with 413 when it is
    // larger than a string holds.
    static void read_content_module(request_rec* request_i, OXAString& body_io, OXAUInt32 timeLimit_i);

    // Gives the ownership of what the parent made (the support folder's
    // content, logs and preferences, but not the modules nor the keep-alive
    // program) to the server's user and group, so that the children can
    // write it. Only the superuser can; nothing is done otherwise.
    void HandOverSupportFiles(uid_t user_i, gid_t group_i);
    // The keep-alive program's path: "tickwarden" in the support folder of
    // the default installation folder (it does not follow "OXARoot").
    static OXAString GetKeepAliveProgramPath();

    // The path up to its last "/" (the parent of a root file); "/" for an
    // item at the top, empty without any "/".
    static OXAString GetParentPath(const OXAString& path_i);

private:
    OXAUInt32* myReloadCounter = nullptr;
};

// One request: the cross-process reload check, the request, and the counter
// raise when this request saved the preferences. Apache's OK, or the status
// of a refused request (ModuleOXARequestRefused), logged.
int oxa_module_handler(request_rec* request_i, ModuleOXAServerConfig* config_io);

#endif
