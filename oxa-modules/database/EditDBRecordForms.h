// The editor's record pages; each appends its HTML and answers 0 unless
// its own failure says otherwise.
#ifndef EDITDBRECORDFORMS_H
#define EDITDBRECORDFORMS_H

#include "EditDB.h"

OXAAPI_Status EditDB_BlankRecordForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i,
                                     bool justAdded_i);
// 'MNtF' (reported) when the unique-ID field is not a field of the database.
OXAAPI_Status EditDB_RecordDisplayForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i,
                                       const OXAString& uniqueIDFieldName_i);
OXAAPI_Status EditDB_RecordSearchForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i);
// One page of the search just run; a failed jump answers its status.
OXAAPI_Status EditDB_SearchResultsForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i,
                                       const OXAString& uniqueIDFieldName_i);
OXAAPI_Status EditDB_ImportFilenameForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i);
OXAAPI_Status EditDB_ExportFilenameForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i);
OXAAPI_Status EditDB_VerifyDeleteAllRecordsForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i);
// 'MNtF' when no record ID was posted.
OXAAPI_Status EditDB_VerifyDeleteRecordForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i);

#endif
