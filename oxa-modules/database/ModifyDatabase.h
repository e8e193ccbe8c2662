// <oxaModifyDatabase>: lists, creates and deletes the databases (tables) of
// the region's database or of an ODBC data source, their fields and their
// records, and exports and imports a database's table transfer file.
//
//   mode                  required, any letter case: listDatabases,
//                         createDatabase, deleteDatabase, listFields,
//                         addField, deleteField, addRecord, updateRecord,
//                         deleteRecord, export, import; another word on an
//                         existing database opens and closes it, nothing more
//   databaseName          required but for listDatabases
//   odbcDataSource, odbcUsername, odbcPassword   the connection (empty: the
//                         region's own database)
//   uniqueIDFieldName     the field that keys records (blank: "OXAIDFIELD")
//   resultVariableName    V: the page variables V_ResultCount,
//                         V_DatabaseName, V_FieldName (absent or empty: none)
//   fieldName, fieldType, fieldLength, fieldFlags   addField / deleteField;
//                         fieldName with fieldValue, pageVariableName,
//                         pathArgumentName, postArgumentName gives record
//                         values (ModifyDatabaseRecords.cpp)
//   searchString | keyFieldName with fieldValue, pageVariableName,
//                         pathArgumentName, postArgumentName; orderByField,
//                         reverseOrder                the records a change or
//                         an export acts on
//   fileLocation          export / import: the transfer file, inside the region
//
// A record change acts on every record only when the tag names no criteria
// at all (neither "searchString" nor "keyFieldName"); criteria that yield
// no condition (a missing argument, a blank search string) change nothing.
//
// Every call initializes the database services and ends them, and closes
// the database it opened, on every path. A failure records the page's error
// texts (names in them HTML-encoded) and, for failures of the database
// itself, writes the message to the core's main log as an error.
//
// Free functions on the call's processing record; no state between calls.
#ifndef MODIFYDATABASE_H
#define MODIFYDATABASE_H

#include "OXAModuleSkeleton.h"

// The tag's handler (the module's tag row).
OXAAPI_Status ProcessModifyDatabase(OXAModuleInfo* info_i, OXAString& output_io);

// The modes on an open database (the dispatcher opened it and closes it).
OXAAPI_Status ModifyDB_ListDatabases(OXAModuleInfo* info_i, OXAString& list_o);
OXAAPI_Status ModifyDB_ListFields(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i);
OXAAPI_Status ModifyDB_AddField(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
OXAAPI_Status ModifyDB_DeleteField(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
OXAAPI_Status ModifyDB_AddRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
OXAAPI_Status ModifyDB_UpdateRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
OXAAPI_Status ModifyDB_DeleteRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i,
                                    const OXAString& uniqueIDFieldName_i);
OXAAPI_Status ModifyDB_Export(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
OXAAPI_Status ModifyDB_Import(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);

// Converts the text by the kind of the named field and stores it in the
// current record; the store's status ('MUnk' for a kind that takes no
// value, a field that cannot be described answers its status and records
// the error).
OXAAPI_Status ModifyDB_SetFieldValue(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& fieldName_i,
                                     const OXAString& value_i);

// The search of the record modes: "searchString" as it stands, or the
// conditions "field = 'value'" (quotes in the value doubled, joined by
// " AND ") of the "keyFieldName" criteria; then " ORDER BY " with
// "orderByField" and " DESC" for "reverseOrder" "yes"; trimmed.
struct ModifyDBSearch
{
    OXAString text;
    // The tag holds "searchString" or "keyFieldName".
    bool namesCriteria = false;
    // A blank search string, or criteria that appended no condition.
    bool holdsCondition = false;

    // Criteria were named but none applies: a change must touch nothing.
    bool SelectsNothing() const { return namesCriteria && !holdsCondition; }
};
ModifyDBSearch ModifyDB_GetSearch(OXAModuleInfo* info_i);
OXAString ModifyDB_BuildSearchString(OXAModuleInfo* info_i);

// Shared by the modes ---------------------------------------------------------

// Parameter names, ignoring letter case.
extern const OXAStringID kModifyDBFieldNameParameter;
extern const OXAStringID kModifyDBFieldValueParameter;
extern const OXAStringID kModifyDBPageVariableNameParameter;
extern const OXAStringID kModifyDBPathArgumentNameParameter;
extern const OXAStringID kModifyDBPostArgumentNameParameter;

// Sets V + suffix_i when the tag names a result variable V.
void ModifyDB_SetResult(OXAModuleInfo* info_i, const char* suffix_i, const OXAString& value_i);
// The page's error texts; with logged_i also the message in the main log.
void ModifyDB_ReportError(OXAModuleInfo* info_i, const OXAString& message_i, const OXAString& advice_i,
                          bool logged_i);
// "&quot;NAME&quot;", the name HTML-encoded.
OXAString ModifyDB_Quoted(const OXAString& name_i);
// "&quot;DB&quot;" for the open database's name as the services hold it.
OXAString ModifyDB_QuotedDatabaseName(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);

extern const char kModifyDBReportAdvice[]; // "Contact the system administrator and report this problem."

#endif
