// <oxaEditDatabase>: a one-page editor for the databases of the region (or of
// an ODBC data source). Every form posts back to the page; all state travels
// in posted "oxaEditDatabase_..." fields; the markup is wrapped in
// "oxaDoNotProcess" so the page engine passes it through untouched.
//
//   EditDatabase.cpp      the handler: parameters, posted state, dispatch
//   EditDBStrings.cpp     the localized words and the action labels
//   EditDBFrame.cpp       what every form shares, database list, ODBC report
//   EditDBForms.cpp       field list and the field and database confirmations
//   EditDBActions.cpp     the operations on fields
//   EditDBRecords.cpp     the record actions' dispatch
//   EditDBRecordForms.cpp record pages, record confirmations, file pages
//   EditDBRecordActions.cpp  search, import, export, update, duplicate, add
//   (field values by kind: the skeleton's OXAModuleFieldValues.h)
//
// The editor has no login: a page holding it must be protected by other
// means (Apache's own authorization, for instance).
//
// Module databases ("__OXADB__...__", any letter case) stay out of reach
// unless the tag says showOXADatabases="yes": a posted or typed name of one
// counts as not given. A "databaseName" written in the tag is honoured.
//
// Names and values taken from the database or the post are written into the
// forms HTML-encoded (& < > " {) with the engine's tags made inert; the
// browser decodes them, so they post back unchanged.
#ifndef EDITDB_H
#define EDITDB_H

#include "OXAModuleSkeleton.h"

// --- strings (EditDBStrings.cpp) -------------------------------------------

// Identifiers of the localized texts: the string-ID number of their
// registered names, letter case significant. Computed by EditDB_Initialize.
extern OXAUInt32 kEditDB_ID_Word_Databases;
extern OXAUInt32 kEditDB_ID_Word_No;
extern OXAUInt32 kEditDB_ID_Word_Yes;
extern OXAUInt32 kEditDB_ID_String_DatabaseAvailable;
extern OXAUInt32 kEditDB_ID_String_DatabasesAvailable;
extern OXAUInt32 kEditDB_ID_String_NoDatabasesFound;
extern OXAUInt32 kEditDB_ID_String_EnterNewDB;
extern OXAUInt32 kEditDB_ID_String_OrEnterNewDB;
extern OXAUInt32 kEditDB_ID_String_SelectDatabase;

extern OXAUInt32 kEditDB_ID_Action_ShowDatabaseList;
extern OXAUInt32 kEditDB_ID_Action_VerifyDeleteDatabase;
extern OXAUInt32 kEditDB_ID_Action_DeleteDatabase;
extern OXAUInt32 kEditDB_ID_Action_CheckODBC;
extern OXAUInt32 kEditDB_ID_Action_ManageFields;
extern OXAUInt32 kEditDB_ID_Action_AddField;
extern OXAUInt32 kEditDB_ID_Action_ModifyField;
extern OXAUInt32 kEditDB_ID_Action_VerifyDeleteField;
extern OXAUInt32 kEditDB_ID_Action_DeleteField;
extern OXAUInt32 kEditDB_ID_Action_ManageRecords;
extern OXAUInt32 kEditDB_ID_Action_ShowRecordSearch;
extern OXAUInt32 kEditDB_ID_Action_SearchRecords;
extern OXAUInt32 kEditDB_ID_Action_AddRecord;
extern OXAUInt32 kEditDB_ID_Action_SubmitRecord;
extern OXAUInt32 kEditDB_ID_Action_ModifyRecord;
extern OXAUInt32 kEditDB_ID_Action_ModifyMoveNextRecord;
extern OXAUInt32 kEditDB_ID_Action_ModifyMoveNextRecordAlt;
extern OXAUInt32 kEditDB_ID_Action_VerifyDeleteRecord;
extern OXAUInt32 kEditDB_ID_Action_DeleteRecord;
extern OXAUInt32 kEditDB_ID_Action_VerifyDeleteAllRecords;
extern OXAUInt32 kEditDB_ID_Action_DeleteAllRecords;
extern OXAUInt32 kEditDB_ID_Action_ViewRecord;
extern OXAUInt32 kEditDB_ID_Action_GetImportFilename;
extern OXAUInt32 kEditDB_ID_Action_ImportRecords;
extern OXAUInt32 kEditDB_ID_Action_GetExportFilename;
extern OXAUInt32 kEditDB_ID_Action_ExportRecords;
extern OXAUInt32 kEditDB_ID_Action_MoveFirstRecord;
extern OXAUInt32 kEditDB_ID_Action_MoveLastRecord;
extern OXAUInt32 kEditDB_ID_Action_MoveNextRecord;
extern OXAUInt32 kEditDB_ID_Action_MoveNextRecordAlt;
extern OXAUInt32 kEditDB_ID_Action_MovePrevRecord;
extern OXAUInt32 kEditDB_ID_Action_MovePrevRecordAlt;
extern OXAUInt32 kEditDB_ID_Action_MoveNextPage;
extern OXAUInt32 kEditDB_ID_Action_MovePrevPage;
extern OXAUInt32 kEditDB_ID_Action_DuplicateRecord;

extern const char kEditDB_ActionPrefix[]; // "EditDB_Action_"

// Computes the identifiers (pure; any time).
void EditDB_Initialize();
// Registers every text into the module's string table (which must exist).
void EditDB_RegisterLocalizedStrings();
// The number of identifiers and the registered name of each (for tests).
OXAUInt32 EditDB_GetIdentifierCount();
const char* EditDB_GetIdentifierName(OXAUInt32 index_i);
// The text of an identifier in the request's language, English fallback.
OXAString EditDB_GetText(OXAModuleInfo* info_i, OXAUInt32 stringID_i);

// --- posted arguments and parameters ----------------------------------------

extern const char kEditDBPostArgument_Action[];
extern const char kEditDBPostArgument_SelectedDatabase[];
extern const char kEditDBPostArgument_DatabaseName[];
extern const char kEditDBPostArgument_FieldName[];
extern const char kEditDBPostArgument_FieldType[];
extern const char kEditDBPostArgument_FieldIndexed[];
extern const char kEditDBPostArgument_FieldUnique[];
extern const char kEditDBPostArgument_FieldLength[];
extern const char kEditDBPostArgument_Confirmation[];
extern const char kEditDBPostArgument_OrderField1[];
extern const char kEditDBPostArgument_OrderField2[];
extern const char kEditDBPostArgument_OrderField3[];
extern const char kEditDBPostArgument_DescOrder[];
extern const char kEditDBPostArgument_Not[];
extern const char kEditDBPostArgument_SearchString[];
extern const char kEditDBPostArgument_RecordID[];
extern const char kEditDBPostArgument_ResultsPage[];
extern const char kEditDBPostArgument_ResultsPerPage[];
extern const char kEditDBPostArgument_ExportFilename[];
extern const char kEditDBPostArgument_ImportFilename[];

extern const char kEditDBParameter_HeaderColor[];
extern const char kEditDBParameter_MirrorButtons[];
extern const char kEditDBParameter_ShowOXADatabases[];
extern const char kEditDBParameter_AdvancedSearch[];

extern const char kEditDBReportAdvice[]; // "Contact the system administrator and report this problem."

// --- the frame (EditDBFrame.cpp) -------------------------------------------

// A posted argument (first occurrence unless given), default when not posted
// or posted empty; whether it was posted.
bool EditDB_GetPost(OXAModuleInfo* info_i, const char* name_i, OXAString& value_o, const OXAString& default_i,
                    OXAUInt32 occurrence_i = 0);
OXAString EditDB_GetParameter(OXAModuleInfo* info_i, const char* name_i, const char* default_i);
// Whether the tag parameter equals word_i in any letter case.
bool EditDB_ParameterIs(OXAModuleInfo* info_i, const char* name_i, const char* default_i, const char* word_i);

// Stored or posted text made safe for an attribute or an element: & < > " {
// encoded, engine tags inert.
OXAString EditDB_Safe(const OXAString& text_i);
// "__OXADB__...__" in any letter case.
bool EditDB_IsModuleDatabaseName(const OXAString& name_i);
OXAString EditDB_Decimal(OXAUInt32 value_i);

enum class EditDBFrameVariant { kPlain, kSpaced };

// "N Field(s) Available" and friends.
OXAString EditDB_CountLine(OXAUInt32 count_i, const char* noun_i);
void EditDB_AppendHeading(OXAString& output_io, const OXAString& title_i, const OXAString& countLine_i,
                          EditDBFrameVariant variant_i = EditDBFrameVariant::kPlain);
void EditDB_AppendBody(OXAString& output_io);
void EditDB_AppendBodyEnd(OXAString& output_io);
void EditDB_AppendFormStart(OXAModuleInfo* info_i, OXAString& output_io,
                            EditDBFrameVariant variant_i = EditDBFrameVariant::kPlain);
void EditDB_AppendButtonRowStart(OXAString& output_io);
void EditDB_AppendButtonRowEnd(OXAString& output_io);
// One submit cell; its label is the action's text, its colour fixed per action.
void EditDB_AppendButton(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 actionID_i);
void EditDB_AppendHiddenField(OXAString& output_io, const OXAString& name_i, const OXAString& value_i);
// The SQL name of a kind code ("(unknown type)" for others).
const char* EditDB_GetSQLKindName(OXAUInt8 kind_i);
// The driver's type name for a type key (kind bits and auto-unique bit).
OXAString EditDB_GetODBCTypeName(OXAModuleInfo* info_i, OXAUInt32 typeKey_i);

// A failure: the error texts set and, when asked, the message logged.
OXAAPI_Status EditDB_Report(OXAModuleInfo* info_i, OXAAPI_Status status_i, const OXAString& message_i,
                            const OXAString& advice_i, bool log_i);
// "\r\n<p>" and the database's error text when it is not empty.
OXAString EditDB_ErrorTail(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
// The database's name, encoded for a message or a page.
OXAString EditDB_SafeDatabaseName(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);

// --- the forms --------------------------------------------------------------

OXAAPI_Status EditDB_DatabaseListForm(OXAModuleInfo* info_i, OXAString& output_io, bool odbc_i);
OXAAPI_Status EditDB_ODBCSupportForm(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status EditDB_FieldListForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i, bool odbc_i);
OXAAPI_Status EditDB_VerifyDeleteFieldForm(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i);
OXAAPI_Status EditDB_VerifyDeleteDatabaseForm(OXAModuleInfo* info_i, OXAString& output_io,
                                              const OXAString& databaseName_i);

// --- the operations (EditDBActions.cpp) -------------------------------------

OXAAPI_Status EditDB_AddField(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);
OXAAPI_Status EditDB_DeleteField(OXAModuleInfo* info_i, OXAUInt32 databaseID_i);

// --- the record actions (EditDBRecords.cpp) ---------------------------------

class OpenedDatabase;
// Whether the action works on the records of an open database.
bool EditDB_IsRecordAction(OXAUInt32 action_i);
// Carries out a record action on the open database and shows the next form.
OXAAPI_Status EditDB_RunRecordAction(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 action_i,
                                     OpenedDatabase& database_io, const OXAString& uniqueIDFieldName_i);

// --- the handler (EditDatabase.cpp) -----------------------------------------

OXAAPI_Status ProcessEditDatabase(OXAModuleInfo* info_i, OXAString& output_io);

#endif
