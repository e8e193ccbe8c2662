// The editor's operations on the records of an open database; each reads
// what it needs from the post and sets the error texts when it fails.
#ifndef EDITDBRECORDACTIONS_H
#define EDITDBRECORDACTIONS_H

#include "EditDB.h"

// The search expression the post asks for: the free expression (with
// advancedSearch="on"), else one condition per posted field in field order,
// values quoted with quotes doubled, and the posted sort fields that name a
// field of the database.
OXAString EditDB_BuildSearch(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
// Runs it; 'MBOF' and 'MEOF' come back without a message.
OXAAPI_Status EditDB_SearchRecords(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
OXAAPI_Status EditDB_ImportRecords(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
// The comma-separated export columns by their posted positions.
OXAString EditDB_ExportFieldList(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
OXAAPI_Status EditDB_ExportRecords(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
OXAAPI_Status EditDB_UpdateRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
OXAAPI_Status EditDB_DuplicateRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
OXAAPI_Status EditDB_AddRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);

#endif
