// The database-support dispatcher: the host's entry for the database
// services a module calls back. Modules receive its address in
// OXADatabaseSupportFunction with every message; they reach it through the
// database glue.
//
// It works on the database manager of the current call (the connection
// record's db): the request's own during 'MTag' and 'MAct', a private one
// that the module proxy makes for 'MIni', 'MGPr', 'MSPr' and 'MTrm' and
// destroys when the message returns. Only 'MIni' and 'MTrm' are allowed
// outside 'MTag' and 'MAct' (and neither during 'MGPr' or 'MSPr'), so no
// table service ever runs on a private manager.
//
// Dispatch, in this order: a null connection identifier answers 'MIPt'; a
// selector it does not know 'MUnF'; a selector not allowed in the message
// being processed the message's own code, before any pointer is looked at;
// a null pointer the service needs (tested in the order dbRef, data1,
// data1Size, data2, data2Size, value) 'MIPt'; a reference word that names
// no open table of the manager 'MDID'; then the service, whose answer is the
// engine's status unless the service says otherwise. A text result goes out
// by the buffer protocol: 'MBtS' with the size needed (NUL included) in the
// size word and the buffer untouched when it does not fit.
//
// 'MIni' takes an optional "source,user,password" text (exactly three parts,
// else 'MOIn'). The database folder is the region's database path, or the
// region's "DB" data folder, which then becomes the region's database path
// (held in memory); during 'MIni' and 'MTrm' there is none. A manager that
// is connected already answers 'MOpF' when asked for another data source.
//
// 'MImp' and 'MExp' take absolute paths inside the region's data folder or
// its document tree, judged after "." and ".." segments and symbolic links
// are resolved; any other path answers 'MNAu', and a folder 'MOpF'. During
// an import the table knows the request's tag or action, which its progress
// messages name.
//
// It keeps no state and takes no lock; it catches nothing, so an exception
// the engine raises travels out through the module's call to the proxy.
#ifndef OXADATABASESUPPORT_H
#define OXADATABASESUPPORT_H

#include "OXAModuleAPI.h"

extern "C" {

OXAAPI_Status OXADatabaseSupportFunctionProc(void* connID, OXAAPI_DatabaseFunction selector, OXAUInt32* dbRef,
                                             void* data1, OXAUInt32* data1Size, void* data2, OXAUInt32* data2Size,
                                             OXAUInt32* value);

} // extern "C"

#endif
