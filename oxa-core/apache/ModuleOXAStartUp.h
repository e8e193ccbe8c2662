// The front end's start-up, called from mod_oxa's hooks: the one server
// configuration record of the process, the core built and started with the
// folders it needs, the record updated after the directives, the core's
// shutdown in a child that ends.
//
// The record lives for the process (mod_oxa makes it once, with the system
// allocator, and never frees it once the core stands); so does the core,
// which is never destroyed: every child inherits it.
#ifndef MODULEOXASTARTUP_H
#define MODULEOXASTARTUP_H

#include "OXATypes.h"

class ModuleOXACore;

// The one configuration record of the process (the main server and every
// virtual host share it). Allocated with the system allocator; the strings
// are the record's own (malloc'd). A C record: Apache holds it.
struct ModuleOXAServerConfig
{
    ModuleOXACore* core;       // null until the core has been built; never freed
    char* rootPath;            // the root file; its parent is the installation folder
    char* odbcDriver;          // null until "OXAODBCDriver" gives one
    OXAUInt32* reloadCounter;  // in shared memory: raised when a process saved the preferences
};

// Creates the installation, support and logs folders when missing, builds the
// core, starts it. The record, or null (with a state warning on standard
// error for an exception).
ModuleOXAServerConfig* oxa_module_init_sconfig(ModuleOXAServerConfig* config_io);
// After the directives: the installation folder follows "OXARoot", the ODBC
// driver string is set, the preferences are read again. The record, or null.
ModuleOXAServerConfig* oxa_module_update_config(ModuleOXAServerConfig* config_io);
// The core's shutdown, in a child that ends.
void oxa_shutdown_handler(ModuleOXAServerConfig* config_io);

#endif
