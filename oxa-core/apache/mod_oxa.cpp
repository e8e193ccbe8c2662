// mod_oxa: the Apache 2.4 module record, its two directives and its hooks.
//
// Apache 2.4 creates the configuration twice at start-up: a dry run (state
// AP_SQ_MS_CREATE_PRE_CONFIG), after which the module may be unloaded and
// loaded again, then the real pass (AP_SQ_MS_CREATE_CONFIG). The command
// processes of "-k stop" and "-k graceful" only ever see the dry run. So the
// core, the shared reload counter and the keep-alive program are made in the
// real pass only, and the module then pins itself in memory: a graceful
// restart unloads and reloads modules in the running parent, and neither the
// record (which must be made once) nor the cleanup of our own pool may point
// into code that went away.
#include "ModuleOXACore.h"
#include "ModuleOXAStartUp.h"
#include "OXADatabaseConnectionPool.h"
#include "OXAKeepAliveProcess.h"
#include "OXAPageCache.h"

#include <apr_pools.h>
#include <apr_shm.h>
#include <apr_strings.h>
#include <ap_mpm.h>
#include <http_config.h>
#include <http_core.h>
#include <http_log.h>
#include <http_main.h>
#include <httpd.h>
#include <unixd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

extern "C" {
extern module AP_MODULE_DECLARE_DATA __attribute__((visibility("default"))) oxa_module;
}

namespace {

constexpr char kHandlerMIMEType[] = "application/oxa";
constexpr char kHandlerName[] = "oxa-script";
constexpr std::size_t kStartUpMessageSize = 4096;

ModuleOXAServerConfig* cfg = nullptr;
apr_pool_t* global_pool = nullptr;
apr_shm_t* shm = nullptr;
OXAKeepAliveProcess newproc;
// What the creator has to say: the configuration is created while no log is
// open and before LogLevel is read, so post-configuration writes it.
char ourStartUpMessage[kStartUpMessageSize] = "";
// The process that stops the keep-alive program: the server's parent once it
// has detached (the creator runs before the detach, in a process that ends).
pid_t ourKeepAliveOwner = 0;

// Keeps this module's code and statics loaded for the life of the process.
void PinModuleInMemory()
{
    Dl_info information;
    if (dladdr(reinterpret_cast<void*>(&oxa_module), &information) && information.dli_fname)
        dlopen(information.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

char* CopyText(const char* text_i)
{
    return text_i ? strdup(text_i) : nullptr;
}

apr_status_t oxa_total_shutdown(void*)
{
    if (ourKeepAliveOwner == getpid() && ap_state_query(AP_SQ_MAIN_STATE) == AP_SQ_MS_EXITING)
        newproc.Stop();
    return 0;
}

apr_status_t oxa_shutdown(void*)
{
    if (cfg && cfg->core)
        oxa_shutdown_handler(cfg);
    return 0;
}

void* oxa_init_sconfig(apr_pool_t*, server_rec*)
{
    if (cfg)
        return cfg;
    // The dry run, and the command processes of -k stop and -k graceful.
    if (ap_state_query(AP_SQ_MAIN_STATE) != AP_SQ_MS_CREATE_CONFIG)
        return nullptr;

    signal(SIGPIPE, SIG_IGN);
    cfg = static_cast<ModuleOXAServerConfig*>(calloc(1, sizeof(ModuleOXAServerConfig)));
    if (!cfg)
        return nullptr;
    cfg->rootPath = CopyText(OXACore::GetDefaultRootPath().GetCStringAccess());

    if (apr_pool_create(&global_pool, nullptr) == APR_SUCCESS
        && apr_shm_create(&shm, sizeof(OXAUInt32), nullptr, global_pool) == APR_SUCCESS) {
        cfg->reloadCounter = static_cast<OXAUInt32*>(apr_shm_baseaddr_get(shm));
        *cfg->reloadCounter = 0;
    }
    if (global_pool)
        apr_pool_cleanup_register(global_pool, nullptr, oxa_total_shutdown, apr_pool_cleanup_null);

    // argv[0] is the path itself: the program finds "OXA-Files" from it (its
    // environment is empty, and the installed program is a link elsewhere).
    const OXAString keepAlive = ModuleOXACore::GetKeepAliveProgramPath();
    newproc.Start(keepAlive, keepAlive.GetCStringAccess());

    if (cfg->reloadCounter && oxa_module_init_sconfig(cfg)) {
        PinModuleInMemory();
        snprintf(ourStartUpMessage, sizeof ourStartUpMessage, "OXA Started");
    } else {
        snprintf(ourStartUpMessage, sizeof ourStartUpMessage, "OXA Config Directory Not Found - %s",
                 cfg->rootPath);
        // Nothing of this attempt may outlive it: the next creation starts over.
        newproc.Stop();
        if (global_pool) {
            apr_pool_cleanup_kill(global_pool, nullptr, oxa_total_shutdown);
            apr_pool_destroy(global_pool);
            global_pool = nullptr;
            shm = nullptr;
        }
        free(cfg->rootPath);
        free(cfg);
        cfg = nullptr;
    }
    return cfg;
}

// The record of the server being configured; null when there is none.
ModuleOXAServerConfig* ConfigOf(server_rec* server_i)
{
    return static_cast<ModuleOXAServerConfig*>(ap_get_module_config(server_i->module_config, &oxa_module));
}

void StoreDirective(cmd_parms* command_i, const char* argument_i, char* ModuleOXAServerConfig::*field_i)
{
    ModuleOXAServerConfig* config = ConfigOf(command_i->server);
    if (!config)
        return;
    const char* word = ap_getword_conf(command_i->pool, &argument_i);
    free(config->*field_i);
    config->*field_i = CopyText(word);
}

const char* oxa_cfg_root(cmd_parms* command_i, void*, const char* argument_i)
{
    StoreDirective(command_i, argument_i, &ModuleOXAServerConfig::rootPath);
    return nullptr;
}

const char* oxa_cfg_odbc(cmd_parms* command_i, void*, const char* argument_i)
{
    StoreDirective(command_i, argument_i, &ModuleOXAServerConfig::odbcDriver);
    return nullptr;
}

int oxa_post_config(apr_pool_t*, apr_pool_t*, apr_pool_t*, server_rec* server_i)
{
    if (ourStartUpMessage[0]) {
        ModuleOXACore::LogLine(APLOG_INFO, ourStartUpMessage, nullptr, server_i);
        ourStartUpMessage[0] = '\0';
    }
    if (!cfg || !cfg->core)
        return OK;
    ourKeepAliveOwner = getpid();
    if (!cfg->rootPath)
        cfg->rootPath = CopyText(OXACore::GetDefaultRootPath().GetCStringAccess());
    oxa_module_update_config(cfg);
    if (geteuid() == 0)
        cfg->core->HandOverSupportFiles(ap_unixd_config.user_id, ap_unixd_config.group_id);
    return OK;
}

// A large page passes through a few buffers of its size. glibc's sliding
// thresholds would map and unmap them, or trim the heap, on request after
// request, so that every page of them is faulted in again: on a virtual
// machine that costs many times the page's processing (a 1 MB page took 40 ms
// instead of under 1 ms). A child keeps what its largest pages needed instead.
constexpr int kChildMapThreshold = 16 << 20;
constexpr int kChildTrimThreshold = 32 << 20;

// The child's pages go with it, and so do its database connections.
apr_status_t oxa_drop_page_cache(void*)
{
    OXAPageCache::OfProcess().Clear();
    OXADatabaseConnectionPool::OfProcess().CloseAll();
    return 0;
}

void oxa_child_init(apr_pool_t* pool_i, server_rec*)
{
    mallopt(M_MMAP_THRESHOLD, kChildMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kChildTrimThreshold);
    apr_pool_cleanup_register(pool_i, nullptr, oxa_shutdown, apr_pool_cleanup_null);
    apr_pool_cleanup_register(pool_i, nullptr, oxa_drop_page_cache, apr_pool_cleanup_null);
}

int oxa_handler(request_rec* request_i)
{
    ModuleOXAServerConfig* config = ConfigOf(request_i->server);
    if (!config || !request_i->handler)
        return DECLINED;
    if (strcmp(request_i->handler, kHandlerMIMEType) != 0 && strcmp(request_i->handler, kHandlerName) != 0)
        return DECLINED;
    return oxa_module_handler(request_i, config);
}

void oxa_register_hooks(apr_pool_t*)
{
    ap_hook_post_config(oxa_post_config, nullptr, nullptr, APR_HOOK_MIDDLE);
    ap_hook_child_init(oxa_child_init, nullptr, nullptr, APR_HOOK_MIDDLE);
    ap_hook_handler(oxa_handler, nullptr, nullptr, APR_HOOK_MIDDLE);
}

// Without designated initialisers (C++), Apache's command table takes its
// handlers as functions of no declared arguments.
cmd_func AsCommandFunction(const char* (*handler_i)(cmd_parms*, void*, const char*))
{
    return reinterpret_cast<cmd_func>(reinterpret_cast<void (*)()>(handler_i));
}

const command_rec oxa_cmds[] = {
    AP_INIT_TAKE1("OXARoot", AsCommandFunction(oxa_cfg_root), nullptr, RSRC_CONF, "Pathname"),
    AP_INIT_TAKE1("OXAODBCDriver", AsCommandFunction(oxa_cfg_odbc), nullptr, RSRC_CONF, "Driver String"),
    {nullptr, nullptr, nullptr, 0, RAW_ARGS, nullptr},
};

} // namespace

module AP_MODULE_DECLARE_DATA oxa_module = {
    STANDARD20_MODULE_STUFF,
    nullptr,          // per-directory configuration creator
    nullptr,          // per-directory configuration merger
    oxa_init_sconfig, // server configuration creator
    nullptr,          // server configuration merger
    oxa_cmds,
    oxa_register_hooks,
    0,                // flags
};
