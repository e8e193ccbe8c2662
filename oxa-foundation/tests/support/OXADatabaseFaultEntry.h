// OXADatabaseFaultEntry: a tag module's entry for fault tests. A test module
// built from a module's sources with an entry of its own,
//
//     OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
//     {
//         return OXADatabaseFaultEntry(info_i, [](_OXAAPI_ModuleProcessingInfo* wrapped_i) {
//             return OXAModuleProcessRequest(kModule, wrapped_i);
//         });
//     }
//
// (library oxa_database_fault_entry), reaches the real host for every
// message, but through a database-support function of its own that
//   - answers chosen services with a chosen code, without asking the host:
//     OXA_TEST_DATABASE_FAULTS="MDOp=MDbL;MDOp#2=MUnk" makes every open
//     answer 'MDbL', or (with "#N") only the N-th call of that service
//     during one message;
//   - appends one line per message to the file OXA_TEST_DATABASE_TRACE: each
//     database call as its selector, "=", and its answer ("0" for success),
//     separated by blanks ('MBtS' answers, which the glue repeats, left out);
//     a field addition shows the descriptor it sent ("MFAd:0x02060019=0"),
//     an open its mode and unique-ID field name ("MDOp:2:OXAIDFIELD=0").
// Both are read at every message, so a test sets them around a page; failure
// paths and what a module asks of the engine are tested against the real
// engine. A record without a database-support function goes to the entry
// unchanged.
//
// One thread: the module's calls are counted and traced in statics of the
// module that links this.
#ifndef OXADATABASEFAULTENTRY_H
#define OXADATABASEFAULTENTRY_H

#include "OXAModuleAPI.h"

OXAAPI_Status OXADatabaseFaultEntry(_OXAAPI_ModuleProcessingInfo* info_i,
                                    OXAAPI_Status (*entry_i)(_OXAAPI_ModuleProcessingInfo* info_i));

#endif
