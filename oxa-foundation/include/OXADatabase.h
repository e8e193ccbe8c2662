// OXADatabase: one SQL table of a database manager's ODBC connection (the
// module interface calls it a database).
//
// While open, the table knows its columns as a list of field objects
// (OXADatabaseField) read from the ODBC catalog; their values are the current
// record, which the record writes send as one SQL statement each. The class
// also owns the rules that turn table and field names into SQL identifiers
// (NormalizeDatabaseName, NormalizeFieldName), logs its ODBC failures and
// keeps the text of the last error.
//
// SQL: every statement is composed text sent through
// OXAODBCStatementObserver::Execute (ExecuteStatement). Values are written as
// literals: text between apostrophes with each apostrophe doubled, numbers
// from typed values only; a record key given as text for a numeric column is
// checked to be a number of the column's kind or refused ('MITp'). Names go
// through the name rules, which map every byte that could end an identifier
// or a quote (backquote, brackets, blanks, quotes, bytes 0x80 and up) to '_'.
// Log lines of failed statements carry the SQL with its literal values masked.
//
// Results: four-character status codes, 0 for success: 'MDbO' already open,
// 'MNtF' not found (no columns in the catalog, no unique-identifier field, no
// row matched an update or a keyed delete), 'MUnk' no statement handle or the
// catalog refused, 'MODr' the driver refused a statement, 'MITp' a key that
// cannot be written for the unique-identifier column.
//
// Ownership: the table owns its field list, its statement handle and the
// table objects after it in the manager's list (next link); the core, log,
// contexts, connection, type map and statement observer are borrowed and
// must outlive it.
//
// Thread safety: none. A table belongs to its manager's request thread.
#ifndef OXADATABASE_H
#define OXADATABASE_H

#include "OXADatabaseField.h"
#include "OXAODBCDataType.h"
#include "OXAObject.h"
#include "OXAString.h"
#include "OXAStringID.h"
#include "OXATypes.h"

#include <sql.h>

class OXAActionProcessingInfo;
class OXACore;
class OXALogFile;
class OXAODBCStatementObserver;
class OXATagProcessingInfo;

class OXADatabase : public OXAObject
{
public:
    // Cursor mode word: bits 0-27 the ODBC cursor type, then what it can fetch.
    static constexpr OXAUInt32 kCursorTypeMask = 0x0FFFFFFFu;
    static constexpr OXAUInt32 kCursorCanFetchNext = 0x10000000u;
    static constexpr OXAUInt32 kCursorCanFetchAbsolute = 0x20000000u;
    static constexpr OXAUInt32 kCursorCanFetchRelative = 0x40000000u;

    // Allocates the statement and sets its cursor type from the cursor flags
    // (a refused cursor type is logged; the table is made all the same). A
    // connection that gives no statement stops the process (invariant report).
    OXADatabase(const OXAStringID& name_i, const OXAString& databaseFolder_i, OXACore* core_i, OXALogFile* log_i,
                const OXAUInt32& supportFlags_i, const OXAUInt32& cursorFlags_i, SQLHDBC connection_i,
                OXAODBCDataTypeMap* typeMap_i);
    // Destroys the fields, frees the statement and destroys the tables after
    // this one in the manager's list.
    ~OXADatabase() override;
    OXADatabase(const OXADatabase&) = delete;
    OXADatabase& operator=(const OXADatabase&) = delete;

    // --- opening and closing -------------------------------------------------
    bool IsOpen() const { return myFieldCount != 0; }
    // The mode is not looked at.
    OXAUInt32 OpenDatabase(const OXAUInt32& mode_i);
    // Reads the columns (and, when the driver answers ALTER TABLE questions,
    // the indexes) from the catalog. 'MDbO' when open; 'MNtF' when the
    // catalog knows no column of the table; 'MUnk' when a catalog call fails,
    // the table then left closed.
    OXAUInt32 ODBCOpenDatabase();
    OXAUInt32 CloseDatabase() { return ODBCCloseDatabase(); }
    // Destroys the field list; the statement and any search result stay. 0.
    OXAUInt32 ODBCCloseDatabase();
    OXAUInt32 SetLocking(const OXAUInt16& mode_i);

    // --- names ---------------------------------------------------------------
    OXAUInt32 GetID() const { return myName.GetID(); }
    // The name with leading and trailing backquotes removed.
    OXAString GetName() const { return myName.GetString(); }
    // The name every SQL statement uses (NormalizeDatabaseName).
    OXAString GetSQLName() const { return mySQLName.GetString(); }
    OXAString GetODBCUniqueIDFieldName() const { return myUniqueIDFieldName; }
    void SetODBCUniqueIDFieldName(const OXAString& name_i) { myUniqueIDFieldName = name_i; }

    static OXAString NormalizeDatabaseName(const OXAString& name_i);
    static OXAString NormalizeFieldName(const OXAString& name_i);
    // True when it enclosed the name in backquotes.
    static bool TickReservedName(OXAString& name_io);
    static bool LegalIDChar(const char& character_i);

    // --- fields --------------------------------------------------------------
    // The field count less the unique-identifier column (0 below 2 fields).
    OXAUInt32 GetFieldCount() const;
    // The field at list position index + 1 (the first is the unique-identifier
    // column); index + 1 must be below the field count.
    OXAString GetFieldName(const OXAUInt32& index_i) const;
    // The flags word of the field of that name; 0 when there is none.
    OXAUInt32 GetFieldInfo(const OXAString& name_i);
    // By identifier, then by the identifier of the normalized name, then of
    // the name without surrounding backquotes; null when none.
    OXADatabaseField* FindField(const OXAStringID& fieldID_i) const;
    OXADatabaseField* GetFirstField() const { return myFirstField; }
    // Appends a field of the kind's class; false for a kind without one.
    bool AddFieldToList(const OXAString& name_i, const OXAUInt32& flags_i);
    // Unlinks and destroys a field of this table; false for null or a field
    // that is not in the list.
    bool RemoveField(OXADatabaseField* field_i);
    bool RemoveField(const OXAString& name_i);
    bool RemoveAllFields();

    // --- record writes ---------------------------------------------------------
    // ClearValue on every field in list order.
    void ClearAllFields();
    OXAUInt32 CreateBlankRecord();
    OXAUInt32 AddNewRecord() { return ODBCAddNewRecord(); }
    OXAUInt32 UpdateRecord() { return ODBCUpdateRecord(); }
    OXAUInt32 DeleteRecordByID(void* key_i, const OXAUInt32& size_i, const OXAUInt32& bufferType_i)
    {
        return ODBCDeleteRecordByID(key_i, size_i, bufferType_i);
    }
    OXAUInt32 DeleteAllRecords() { return ODBCDeleteAllRecords(); }
    // INSERT of every writable field; the database gives the identifier.
    OXAUInt32 ODBCAddNewRecord();
    // UPDATE of every writable field, WHERE the unique identifier equals the
    // unique-identifier field's value; 'MNtF' when no row has it.
    OXAUInt32 ODBCUpdateRecord();
    // DELETE of the row whose unique identifier equals the key (a buffer of a
    // kOXABufferType... form); 'MNtF' when no row has it.
    OXAUInt32 ODBCDeleteRecordByID(void* key_i, const OXAUInt32& size_i, const OXAUInt32& bufferType_i);
    // DELETE of every row; an empty table is no failure.
    OXAUInt32 ODBCDeleteAllRecords();

    // The SQL literal of a field's value by its kind: quoted text, a number,
    // 1/0 for a bit, NULL for a null number or a double that is not finite.
    // With keyForm_i a float is written with one fraction digit when that is
    // exact (12.0), else in full. False for a kind that is not written.
    static bool GetValueLiteral(const OXADatabaseField& field_i, bool keyForm_i, OXAString& literal_o);
    // Text between apostrophes, each apostrophe doubled.
    static OXAString QuoteText(const OXAString& text_i);

    // --- errors and log -------------------------------------------------------
    OXAString GetExtendedErrorInformation() const { return myLastError; }
    // Logs "ODBC: (R) M  Function: F  SQL: S" (the SQL with its literal values
    // masked) and, when asked and the handle has one, the driver's diagnostic,
    // which becomes the last error; returns 'MODr'.
    OXAUInt32 ODBCGetErrorInfo(const SQLRETURN& result_i, const OXAString& functionName_i, SQLHSTMT statement_i,
                               const OXAString& message_i, const OXAString& sqlText_i, const bool& readDiagnostics_i,
                               const bool& isError_i);
    void WriteToLog(const OXAString& message_i, OXAUInt8 level_i);
    // The SQL text with every quoted literal and, outside data-definition
    // statements, every number replaced by "?".
    static OXAString MaskLiteralValues(const OXAString& sql_i);

    // The column size the driver describes for "select column from table";
    // 0 when it cannot tell.
    OXAUInt32 GetColSize(SQLHDBC connection_i, const char* columnName_i, const char* tableName_i);

    // --- context and links ----------------------------------------------------
    void SetTagProcessingInfo(OXATagProcessingInfo* info_i) { myTagProcessingInfo = info_i; }
    void SetActionProcessingInfo(OXAActionProcessingInfo* info_i) { myActionProcessingInfo = info_i; }
    void SetStatementObserver(OXAODBCStatementObserver* observer_i) { myStatementObserver = observer_i; }
    OXAODBCStatementObserver* GetStatementObserver() const { return myStatementObserver; }
    // Runs an SQL text on a statement, telling the statement observer.
    SQLRETURN ExecuteStatement(SQLHSTMT statement_i, const OXAString& sql_i);

    OXAUInt32 GetODBCSupportFlags() const { return mySupportFlags; }
    OXAUInt32 GetODBCCursorFlags() const { return myCursorFlags; }
    OXAUInt32 GetCursorMode() const { return myCursorMode; }

    OXADatabase* GetNextDatabase() const { return myNextDatabase; }
    OXADatabase* GetPreviousDatabase() const { return myPreviousDatabase; }
    void SetNextDatabase(OXADatabase* next_i) { myNextDatabase = next_i; }
    void SetPreviousDatabase(OXADatabase* previous_i) { myPreviousDatabase = previous_i; }

private:
    // A new statement on the connection, or null after reporting the failure
    // under the function's name.
    SQLHSTMT AllocateStatement(const char* functionName_i);
    void FreeStatement(SQLHSTMT statement_i);
    // The unique-identifier field (by the unique-identifier name), or null.
    OXADatabaseField* FindUniqueIDField() const;
    // Runs one write statement on a statement of its own: 0, 'MUnk' or 'MODr';
    // SQL_NO_DATA gives noData_i (0 where touching no row is no failure).
    OXAUInt32 ExecuteWrite(const char* functionName_i, const OXAString& sql_i, OXAUInt32 noData_i);
    // The key of a buffer, as an SQL literal for the unique-identifier field.
    OXAUInt32 GetKeyLiteral(const OXADatabaseField& field_i, const void* key_i, OXAUInt32 size_i,
                            OXAUInt32 bufferType_i, OXAString& literal_o);
    // The table name as a catalog argument: without backquotes and, for a
    // search pattern, with the pattern characters escaped.
    OXAString GetCatalogName(bool pattern_i) const;
    OXAUInt32 ReadColumns(SQLHSTMT statement_i);
    OXAUInt32 ReadIndexes(SQLHSTMT statement_i);

    OXACore* myCore;
    OXALogFile* myLogFile;
    OXATagProcessingInfo* myTagProcessingInfo;
    OXAActionProcessingInfo* myActionProcessingInfo;
    OXAUInt32 mySupportFlags;
    OXAUInt32 myCursorFlags;
    OXAODBCDataTypeMap* myTypeMap;
    // The search (and its cursor on myODBCStatement): the SELECT of the last
    // search that ran, and its WHERE part.
    OXAString mySearchStatement;
    OXAString mySearchCondition;
    OXAUInt32 myCursorMode;
    OXAString myUniqueIDFieldName;
    bool myFirstFetch;
    SQLHDBC myODBCConnection;
    SQLHSTMT myODBCStatement;
    OXAStringID myName;
    OXAStringID mySQLName;
    OXAString myDatabaseFolder;
    OXADatabaseField* myFirstField;
    OXAUInt32 myFieldCount;
    OXAString myLastError;
    OXADatabase* myNextDatabase;
    OXADatabase* myPreviousDatabase;
    OXAODBCStatementObserver* myStatementObserver;
};

#endif
