// The database-support dispatcher: the host's entry for the database
// services a module calls back. Modules receive its address in
// OXADatabaseSupportFunction with every message.
//
// In this build the database services are not provided: a null connection
// identifier answers 'MIPt' and every other call 'MDNI' (no database), so a
// module sees an engine that is never connected. Nothing is changed.
//
// It keeps no state and takes no lock.
#ifndef OXADATABASESUPPORT_H
#define OXADATABASESUPPORT_H

#include "OXAModuleAPI.h"

extern "C" {

OXAAPI_Status OXADatabaseSupportFunctionProc(void* connID, OXAAPI_DatabaseFunction selector, OXAUInt32* dbRef,
                                             void* data1, OXAUInt32* data1Size, void* data2, OXAUInt32* data2Size,
                                             OXAUInt32* value);

} // extern "C"

#endif
