// OXADatabase: one SQL table of a database manager's ODBC connection (the
// module interface calls it a database).
//
// While open, the table knows its columns as a list of field objects
// (OXADatabaseField) read from the ODBC catalog; their values are the current
// record, which the record writes send as one SQL statement each. Table and
// field names become SQL identifiers through the foundation's name rules
// (OXADatabaseNames). The table logs its ODBC failures and keeps the text of
// the last error.
//
// SQL: every statement is composed text sent through
// OXAODBCStatementObserver::Execute (ExecuteStatement). Values are written as
// literals: text between apostrophes with each apostrophe doubled, numbers
// from typed values only; a record key given as text for a numeric column is
// checked to be a number of the column's kind or refused ('MITp'). Names go
// through the name rules, which map every byte that could end an identifier
// or a quote (backquote, brackets, blanks, quotes, bytes 0x80 and up) to '_'.
// Log lines of failed statements carry the SQL with its literal values masked.
// On a kept SQLite connection (SetSchemaKnowledge, SetAnswersSQLiteForms)
// inserts and the keyed update and delete run instead as statements the
// connection prepared once for the text with "?" in place of each literal,
// the same values bound as texts: the rows written, the statuses and the
// log lines are those of the literal form.
//
// Results: four-character status codes, 0 for success: 'MDbO' already open,
// 'MNtF' not found (no columns in the catalog, no unique-identifier field, no
// row matched an update or a keyed delete), 'MUnk' no statement handle or the
// catalog refused, 'MODr' the driver refused a statement, 'MITp' a key that
// cannot be written for the unique-identifier column.
//
// Ownership: the table owns its field list, its statement handle and the
// table objects after it in the manager's list (next link); the context,
// log, request label, connection, type map and statement observer are
// borrowed and must outlive it (the label: while it is set).
//
// Thread safety: none. A table belongs to its manager's request thread.
#ifndef OXADATABASE_H
#define OXADATABASE_H

#include "OXADatabaseDialect.h"
#include "OXADatabaseField.h"
#include "OXAODBCDataType.h"
#include "OXAObject.h"
#include "OXAString.h"
#include "OXAStringID.h"
#include "OXATypes.h"

#include <memory>
#include <sql.h>
#include <vector>

// The search language's words become these markers before a search is split
// (bytes that typed text does not hold); "NOT " is the negation prefix.
extern const OXAString kOXADatabaseOr;      // " _\x01_OXA_DB_OR_\x01_ "
extern const OXAString kOXADatabaseAnd;     // " _\x01_OXA_DB_AND_\x01_ "
extern const OXAString kOXADatabaseOrderBy; // " _\x01_OXA_DB_ORDER_BY_\x01_ "
extern const OXAString kOXADatabaseNot;     // "NOT "

class OXADatabaseContext;
class OXADatabaseRecordKey;
class OXADatabaseSchemaKnowledge;
struct OXADatabaseTableShape;
class OXADatabaseRowBinding;
class OXALogFile;
class OXAODBCStatementObserver;
struct OXADatabaseRequestLabel;

class OXADatabase : public OXAObject
{
public:
    // Cursor mode word: bits 0-27 the ODBC cursor type, then what it can fetch.
    static constexpr OXAUInt32 kCursorTypeMask = 0x0FFFFFFFu;
    static constexpr OXAUInt32 kCursorCanFetchNext = 0x10000000u;
    static constexpr OXAUInt32 kCursorCanFetchAbsolute = 0x20000000u;
    static constexpr OXAUInt32 kCursorCanFetchRelative = 0x40000000u;

    // Chooses the cursor type from the cursor flags. The table's statement
    // is allocated when first needed (a listed table may never be read),
    // with that cursor type (a refused type is logged; the table works all
    // the same); a connection that gives no statement then stops the
    // process (invariant report).
    OXADatabase(const OXAStringID& name_i, const OXAString& databaseFolder_i, OXADatabaseContext* context_i,
                OXALogFile* log_i,
                const OXAUInt32& supportFlags_i, const OXAUInt32& cursorFlags_i, SQLHDBC connection_i,
                OXAODBCDataTypeMap* typeMap_i);
    // Destroys the fields, frees the statement and destroys the tables after
    // this one in the manager's list.
    ~OXADatabase() override;
    OXADatabase(const OXADatabase&) = delete;
    OXADatabase& operator=(const OXADatabase&) = delete;

    // --- opening and closing -------------------------------------------------
    bool IsOpen() const { return myFieldCount != 0; }
    // Of the mode only kOpenReadsForwardOnly is looked at: with it the
    // table's searches use a forward-only cursor until the next open, which
    // lets a driver that loads whole results for scrollable cursors step
    // through the rows instead.
    static constexpr OXAUInt32 kOpenReadsForwardOnly = 0x00010000u;
    OXAUInt32 OpenDatabase(const OXAUInt32& mode_i);
    // Reads the columns (and, when the driver answers ALTER TABLE questions,
    // the indexes) from the catalog. 'MDbO' when open; 'MNtF' when the
    // catalog knows no column of the table; 'MUnk' when a catalog call fails,
    // the table then left closed.
    OXAUInt32 ODBCOpenDatabase();
    OXAUInt32 CloseDatabase() { return ODBCCloseDatabase(); }
    // Destroys the field list; the statement and any search result stay. 0.
    OXAUInt32 ODBCCloseDatabase();
    // kLockingValues: UpdateRecord writes only the fields changed since the
    // record was read, and only while each still holds the value this table
    // read, so that of two servers' read-change-writes of one record only
    // one lands; the other answers 'MNtF' and its caller reads the record
    // again. A field read NULL and left as read is filled with its empty
    // value only while it is still NULL. An update with no values read to check (no record read since
    // the mode was set, a blank record, fields added or removed since the
    // read) answers 'MNtF' too, logged as an error. Every other mode writes
    // as before. Setting the mode in force keeps the values read. 0.
    static constexpr OXAUInt16 kLockingValues = 4; // kOXADBLockingValues of the module interface
    OXAUInt32 SetLocking(const OXAUInt16& mode_i);

    // --- names ---------------------------------------------------------------
    OXAUInt32 GetID() const { return myName.GetID(); }
    // The name with leading and trailing backquotes removed.
    OXAString GetName() const { return myName.GetString(); }
    // The name every SQL statement uses (OXADatabaseNames).
    OXAString GetSQLName() const;
    OXAString GetODBCUniqueIDFieldName() const { return myUniqueIDFieldName; }
    void SetODBCUniqueIDFieldName(const OXAString& name_i) { myUniqueIDFieldName = name_i; }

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
    OXADatabaseField* GetFirstField() const { return myFirstField.get(); }
    // Appends a field of the kind's class; false for a kind without one.
    // The field reads the column after the table's last one (as ALTER TABLE
    // ... ADD makes it).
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
    // kAddMayLoseOnUnique: the caller expects that another connection may
    // have written the same value of a unique field first (two servers
    // making one record): such a refusal answers 'MUnq' and is logged as a
    // warning. Any other refusal is an error as before.
    static constexpr OXAUInt32 kAddMayLoseOnUnique = 1; // kOXADBAddMayLoseOnUnique of the module interface
    OXAUInt32 AddNewRecord(OXAUInt32 options_i = 0);
    // kUpdateMayLoseOnUnique: as kAddMayLoseOnUnique, for a change of a
    // unique field's value (a rename to a name another server takes at once).
    static constexpr OXAUInt32 kUpdateMayLoseOnUnique = 1; // kOXADBUpdateMayLoseOnUnique of the module interface
    OXAUInt32 UpdateRecord(OXAUInt32 options_i = 0);
    OXAUInt32 DeleteRecordByID(void* key_i, const OXAUInt32& size_i, const OXAUInt32& bufferType_i)
    {
        StartCall();
        return ODBCDeleteRecordByID(key_i, size_i, bufferType_i);
    }
    OXAUInt32 DeleteAllRecords() { StartCall(); return ODBCDeleteAllRecords(); }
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
    static bool GetValueLiteral(const OXADatabaseField& field_i, bool keyForm_i, OXAString& literal_o,
                                OXADatabaseDialect dialect_i = OXADatabaseDialect::kOther);
    // Text between apostrophes, each apostrophe doubled.
    static OXAString QuoteText(const OXAString& text_i);

    // --- search ----------------------------------------------------------------
    // The search language: conditions  [NOT ]field op 'value'  (op one of
    // <= >= = < >; '' stands for one quote; a "*" at either end of a value is
    // a wildcard) joined by " AND " (binding tighter) and " OR ", then an
    // optional " ORDER BY " list of fields, each optionally " asc"/" desc".
    // The words are recognised in any letter case, outside quoted values.
    //
    // Values reach SQL only as a quoted text or as a checked number: a value
    // for a number or bit field that is not a number (after the bit rule: 0
    // or 1) is refused with 'MIFt', and an equality on a text field escapes
    // "%" and "_" so that only "*" is a wildcard.

    // Condition flags of ParseFieldInfo.
    static constexpr OXAUInt32 kConditionEqual = 0x01;
    static constexpr OXAUInt32 kConditionLess = 0x02;
    static constexpr OXAUInt32 kConditionGreater = 0x04;
    static constexpr OXAUInt32 kConditionNegated = 0x08;
    static constexpr OXAUInt32 kConditionWildcardBefore = 0x10;
    static constexpr OXAUInt32 kConditionWildcardAfter = 0x20;

    OXAUInt32 ExecuteSearch(const OXAString& search_i) { StartCall(); return ODBCExecuteSearch(search_i); }
    // Builds one SELECT over the table, runs it on the table's statement and
    // leaves its result open, the cursor before the first row. 0; 'MIFt' a
    // condition that cannot be read or a value that is not a number of its
    // field (last error: the condition), or a search holding a NUL byte (last
    // error: the search); 'MNtF' an unknown field (last error:
    // its name); 'MODr' the driver refused (logged). A failed search leaves
    // the cursor closed and the previous search's texts in place; no
    // statement runs when the search cannot be built.
    OXAUInt32 ODBCExecuteSearch(const OXAString& search_i);
    // The search with its words replaced by the markers outside quoted
    // values; a quoted value without its closing quote and all after it are
    // dropped. Always true.
    static bool ParseSearchString(const OXAString& search_i, OXAString& marked_o);
    // Reads one condition into its field name, its unquoted value and its
    // condition flags; false when it has no quote or no operator before its
    // first quote. With negation_i false a leading "NOT " is not read as a
    // negation and stays in the name.
    static bool ParseFieldInfo(const OXAString& condition_i, OXAString& name_o, OXAString& value_o,
                               unsigned int& flags_o, const bool& negation_i);
    // Tells the next search (whatever its outcome) that its caller reads only
    // the rows from offset_i on, at most limit_i of them, and only the fields
    // named (as a template names them; unknown names are ignored): it moves
    // to the first row, jumps forward by offset_i (when not 0), then moves
    // to next rows. Where the database gives exactly those rows of the whole
    // result (SQLite, with a total order or a table without secondary
    // indexes; PostgreSQL, whose orders end with the identifier), the result
    // then holds only them (LIMIT/OFFSET) and the other
    // fields read as NULL (cleared): the first row is the one at the offset
    // and that jump moves nowhere. Otherwise the search runs whole. Counts
    // and the stored search texts are the whole search's either way (an
    // export runs it whole).
    void SetSearchWindow(OXAUInt32 offset_i, OXAUInt32 limit_i, const std::vector<OXAString>& fieldNames_i);
    // True while the current result holds only a window.
    bool HoldsWindow() const { return myHoldsWindow; }
    OXAUInt32 ClearSearchResults() { return ODBCClearSearchResults(); }
    // Empties both search texts and closes the cursor. 0.
    OXAUInt32 ODBCClearSearchResults();
    // The SELECT of the last successful search, and its condition part
    // (beginning " WHERE"); empty when there is none.
    OXAString GetSearchStatement() const { return mySearchStatement; }
    OXAString GetSearchCondition() const { return mySearchCondition; }

    // --- result cursor ----------------------------------------------------------
    // Every successful move loads the row into the field objects (the field
    // list in column order). Status: 0; 'MEOF' no row in the direction of the
    // move (the fields keep the last row); 'MBOF' before the first row (only
    // MovePrevRecord); 'MODr' a fetch failed (logged) or the cursor type
    // cannot make the move ("The ODBC driver does not support this
    // operation."); 'MUnk' a column read failed; 'MNtF' and 'MITp' from
    // MoveToRecord. The moves use absolute fetches when the cursor has them,
    // else relative ones; a forward-only cursor reaches its first row only
    // until a move has loaded a row since the table object was made.
    OXAUInt32 MoveFirstRecord() { StartCall(); return ODBCMoveFirstRecord(); }
    OXAUInt32 MoveLastRecord() { StartCall(); return ODBCMoveLastRecord(); }
    OXAUInt32 MoveNextRecord() { StartCall(); return ODBCMoveNextRecord(); }
    OXAUInt32 MovePrevRecord() { StartCall(); return ODBCMovePrevRecord(); }
    // Forward by a number of rows (0 does nothing); with relative fetches a
    // count of 2^31 or more is a backward offset.
    OXAUInt32 Jump(const unsigned int& count_i) { StartCall(); return ODBCJump(count_i); }
    // Makes current the row whose unique identifier equals the key in the
    // buffer (a kOXABufferType... form). Never misses a row of the result:
    // when the stepping search (ascending identifiers) does not find it, the
    // result is scanned. 'MNtF' no unique-identifier field or no such row
    // after a stepping search, 'MEOF' none after a scan or an empty result,
    // 'MITp' a buffer or field kind that cannot be compared.
    OXAUInt32 MoveToRecord(void* buffer_i, const unsigned int& size_i, const unsigned int& bufferType_i)
    {
        StartCall();
        return ODBCMoveToRecord(buffer_i, size_i, bufferType_i);
    }
    OXAUInt32 ODBCMoveFirstRecord();
    OXAUInt32 ODBCMoveLastRecord();
    OXAUInt32 ODBCMoveNextRecord();
    OXAUInt32 ODBCMovePrevRecord();
    OXAUInt32 ODBCJump(const unsigned int& count_i);
    OXAUInt32 ODBCMoveToRecord(void* buffer_i, const unsigned int& size_i, const unsigned int& bufferType_i);
    // Loads the current row of a statement (an SQLHSTMT: the table's or an
    // export's own, holding the table's columns in their order) into the
    // field objects, each field from its own column (GetColumn); a field
    // whose column the result does not have is left cleared. A nonzero
    // identifier is the value of the "OXAIDFIELD" unique identifier (first
    // in the list) already read by the caller. Status as the moves; a load
    // that stops leaves the later fields cleared.
    OXAUInt32 ODBCPopulateFields(void* statement_i, const unsigned int& identifier_i);

    // Row counts on a statement of their own (the search cursor stays): the
    // rows the last successful search's condition selects now, and all rows.
    // A failure gives 0 (logged); check GetExtendedErrorInformation.
    OXAUInt32 GetResultCount() { StartCall(); return ODBCGetResultCount(); }
    OXAUInt32 GetRecordCount() { StartCall(); return ODBCGetRecordCount(); }
    OXAUInt32 ODBCGetResultCount();
    OXAUInt32 ODBCGetRecordCount();
    // The same counts with their status, for callers that must tell an
    // empty table from a failed count: 0, 'MUnk' (no statement) or 'MODr'.
    OXAUInt32 CountResults(OXAUInt32& count_o);
    OXAUInt32 CountRecords(OXAUInt32& count_o);

    // --- field values by name ----------------------------------------------------
    // The field is found by its normalized name, ignoring letter case; only
    // the field objects are read or written (the current row, or a record
    // being built). A getter answers its refusal value (false, 0, 0.0, a null
    // number, empty text) for a missing field or a kind it does not serve,
    // the name then the last error for a refused kind (not for the boolean
    // getter). A setter answers 'MNtF' for a missing field and 'MITp' for a
    // refused kind, with the name as the last error, and changes nothing.
    // Kinds: boolean Boolean/BIT; integer Integer/INTEGER/SMALLINT/TINYINT;
    // unsigned UInteger; float Float/DECIMAL/FLOAT/REAL/DOUBLE; number
    // Number/NUMERIC/BIGINT (rounded to the field's length in fraction
    // digits when it has more); text Text/CHAR/VARCHAR; long text
    // LongText/LONGVARCHAR.
    bool GetBooleanFieldValue(const OXAString& name_i);
    int GetIntegerFieldValue(const OXAString& name_i);
    unsigned int GetUIntegerFieldValue(const OXAString& name_i);
    double GetFloatFieldValue(const OXAString& name_i);
    OXANumber GetNumberFieldValue(const OXAString& name_i);
    OXAString GetTextFieldValue(const OXAString& name_i);
    OXAString GetLongTextFieldValue(const OXAString& name_i);
    OXAUInt32 SetBooleanFieldValue(const OXAString& name_i, const bool& value_i);
    OXAUInt32 SetIntegerFieldValue(const OXAString& name_i, const int& value_i);
    OXAUInt32 SetUIntegerFieldValue(const OXAString& name_i, const unsigned int& value_i);
    OXAUInt32 SetFloatFieldValue(const OXAString& name_i, const double& value_i);
    OXAUInt32 SetNumberFieldValue(const OXAString& name_i, const OXANumber& value_i);
    OXAUInt32 SetTextFieldValue(const OXAString& name_i, const OXAString& value_i);
    OXAUInt32 SetLongTextFieldValue(const OXAString& name_i, const OXAString& value_i);

    // --- schema changes ----------------------------------------------------------
    // Only on an open table without records. The table is counted first: a
    // table that holds records answers 'MIRq', a count that fails 'MODr';
    // both change nothing. 'MUnq' a field of that name exists, 'MNtF' no such
    // field (or the table is not open), 'MODr' a statement or a column type
    // refused, 'MUnk' no type map.
    // A plain column is added by ALTER TABLE ... ADD. A unique column (and
    // every deletion on a driver without drop-column) rebuilds the table:
    // the new table is made under a temporary name and the rows copied
    // before the old one is dropped and the new one renamed, then the
    // indexes are made again. A rebuild that fails before the old table is
    // dropped leaves it as it was. A table with columns that have no field
    // (binary, time) is not rebuilt, since they would be lost: 'MODr' with
    // "Type not supported by ODBC driver." as the last error.
    // On success the last error holds the normalized name (AddField).
    OXAUInt32 AddField(const OXAString& name_i, const OXAUInt32& flags_i);
    OXAUInt32 DeleteField(const OXAString& name_i);
    // Appends the column definition of a field to definition_io and turns a
    // native kind in flags_io into the SQL kind the column gets (the length
    // and, for a unique field on a driver that answers ALTER TABLE
    // questions, the indexed bit too).
    OXAUInt32 FieldInfo(const OXAString& name_i, OXAUInt32& flags_io, OXAString& definition_io);
    OXAUInt32 ODBCAddField(const OXAString& normalizedName_i, const OXAUInt32& flags_i);
    OXAUInt32 ODBCDeleteField(const OXAString& normalizedName_i);

    // --- transfer file -------------------------------------------------------------
    // A text file of lines ending in LF: "!Generated by OXA!", a layout line
    // of TAB-separated entries "(" code options ")" name, then one line per
    // record with the values in layout order (texts escaped).
    // Export writes the listed fields (a "," list of exact names; empty: all
    // but the unique identifier) of the current search's records, or of all
    // records. The file is written beside the target and put in its place
    // only when complete: a failed export leaves what was there. 0; 'MNtF' a
    // listed name is no field (last error: the name; count unchanged); 'MUnF'
    // a field kind without a code; 'MOpF' the file cannot be made or
    // written; 'MUnk', 'MODr' the statement; a row load's status.
    OXAUInt32 Export(const OXAString& path_i, const OXAString& fieldList_i, OXAUInt32& recordCount_o);
    // Reads a transfer file (with or without the marker line; a typed or an
    // untyped layout) into the table, one AddNewRecord per line up to the
    // first empty line. A typed layout makes the fields of a table that has
    // none; on a table that has fields, a layout kind its field cannot take
    // stops the import before any record. The count includes a record that
    // failed (the last error is then its number). Progress goes to the
    // context's display after every 500th and the last record, naming the
    // request label's request. 0; 'MOpF' no
    // file; 'MIFt' a layout that cannot be read or does not fit; the status
    // of AddField or AddNewRecord.
    OXAUInt32 Import(const OXAString& path_i, OXAUInt32& recordCount_o);

    // --- errors and log -------------------------------------------------------
    // Fixed texts that become the last error of the record operations.
    static const char* const kNoUniqueIDFieldText;     // "No unique ID field was found."
    // A value-locked update of a record not read since the locking was set,
    // a blank record or the field list changed.
    static const char* const kNotReadUnderLockingText;
    static const char* const kUniqueIDKindRefusedText; // "This field type is not supported as a unique ID."
    // "The specified buffer type cannot be converted to the required field type."
    static const char* const kBufferTypeRefusedText;
    // The error text of the last operation that failed, as long as no later
    // one (open, write, search, move, count, field change, transfer) ran:
    // each of those starts with none, so that a text seen after it is its
    // own. After AddField, the name it added. The field accessors leave it.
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
    // The request an import runs for (null: none).
    void SetRequestLabel(const OXADatabaseRequestLabel* label_i) { myRequestLabel = label_i; }
    void SetStatementObserver(OXAODBCStatementObserver* observer_i) { myStatementObserver = observer_i; }
    // What the kept connection knows of the schema (null: nothing kept):
    // opening takes the table's fields from there when they are known and
    // leaves them there when read; the schema changes tell it; a driver
    // diagnostic of class 08 (connection failure) marks the connection
    // broken.
    void SetSchemaKnowledge(OXADatabaseSchemaKnowledge* knowledge_i) { myKnowledge = knowledge_i; }
    // SQLite answers "SELECT Count(*)" whatever the driver reports about
    // aggregates: the result count then uses it (the record count stays
    // with the driver's report), and it takes LIMIT and OFFSET
    // (ExecuteSearchWindow).
    void SetAnswersSQLiteForms(bool answers_i) { myAnswersSQLiteForms = answers_i; }
    // The SQL of the database behind the driver (see OXADatabaseDialect).
    void SetDialect(OXADatabaseDialect dialect_i) { myDialect = dialect_i; }
    OXADatabaseDialect GetDialect() const { return myDialect; }
    OXAODBCStatementObserver* GetStatementObserver() const { return myStatementObserver; }
    // Runs an SQL text on a statement, telling the statement observer.
    SQLRETURN ExecuteStatement(SQLHSTMT statement_i, const OXAString& sql_i);

    OXAUInt32 GetODBCSupportFlags() const { return mySupportFlags; }
    OXAUInt32 GetODBCCursorFlags() const { return myCursorFlags; }
    OXAUInt32 GetCursorMode() const { return myCursorMode; }
    // True while the current search's rows load from bound columns (see
    // BindSearchColumns); false when they are read column by column.
    bool ReadsBoundColumns() const;

    // The manager's table list: a table owns the table after it (the
    // manager the first), and destroying one destroys the rest (iteratively);
    // SetNextDatabase destroys the list it replaces, TakeNextDatabase hands
    // the rest over. The link back is not owning.
    OXADatabase* GetNextDatabase() const { return myNextDatabase.get(); }
    OXADatabase* GetPreviousDatabase() const { return myPreviousDatabase; }
    void SetNextDatabase(std::unique_ptr<OXADatabase> next_i) { myNextDatabase = std::move(next_i); }
    std::unique_ptr<OXADatabase> TakeNextDatabase() { return std::move(myNextDatabase); }
    void SetPreviousDatabase(OXADatabase* previous_i) { myPreviousDatabase = previous_i; }

private:
    // Sets the statement's cursor type (and with it the moves) to the mode
    // word's; a refused type leaves the mode as it was.
    void SetCursorMode(OXAUInt32 mode_i);
    // The table's own statement, allocated on first use with the cursor
    // type of the mode.
    SQLHSTMT OwnStatement();
    // Closes the cursor of the current statement, if there is one.
    void CloseCursor();
    // A new statement on the connection, or null after reporting the failure
    // under the function's name.
    SQLHSTMT AllocateStatement(const char* functionName_i);
    void FreeStatement(SQLHSTMT statement_i);
    // The unique-identifier field (by the unique-identifier name), or null.
    OXADatabaseField* FindUniqueIDField() const;
    OXADatabaseField* GetLastField() const;
    // After a rebuild: the fields' columns are the list positions.
    void NumberColumnsByList();
    // Runs one write statement on a statement of its own: 0, 'MUnk' or 'MODr';
    // SQL_NO_DATA gives noData_i (0 where touching no row is no failure).
    OXAUInt32 ExecuteWrite(const char* functionName_i, const OXAString& sql_i, OXAUInt32 noData_i);
    // The same for a write with its values apart: on a kept SQLite
    // connection through the statement prepared for its form, reported as
    // the text with its literals; elsewhere as that text.
    struct WriteStatement;
    OXAUInt32 ExecuteWrite(const char* functionName_i, const WriteStatement& write_i, OXAUInt32 noData_i);
    // The status of a write's answer, reported under the function's name.
    // An insert refused on a unique value while myUniqueLossExpected gives
    // 'MUnq', logged as a warning; so is an update that finds no record
    // while myValueLossExpected.
    OXAUInt32 FinishWrite(const char* functionName_i, SQLHSTMT statement_i, SQLRETURN result_i,
                          const OXAString& sql_i, OXAUInt32 noData_i);
    // An operation that may set the error text begins without one.
    void StartCall() { myLastError.Empty(); }
    // Whether the statement's diagnostic says a unique value is taken.
    bool IsUniqueLoss(SQLHSTMT statement_i) const;
    // The key of a buffer, as an SQL literal for the unique-identifier field.
    OXAUInt32 GetKeyLiteral(const OXADatabaseField& field_i, const void* key_i, OXAUInt32 size_i,
                            OXAUInt32 bufferType_i, OXAString& literal_o);
    // The table name as a catalog argument: without backquotes and, for a
    // search pattern, with the pattern characters escaped.
    OXAString GetCatalogName(bool pattern_i) const;
    OXAUInt32 ReadColumns(SQLHSTMT statement_i);
    OXAUInt32 ReadIndexes(SQLHSTMT statement_i);
    // True when the text (blanks trimmed) is an optional sign and digits,
    // with a fraction when allowed; the number as it will be written goes out.
    // (The record key decodes text keys by the same rule.)
    friend class OXADatabaseRecordKey;
    static bool CheckNumberText(const OXAString& text_i, bool fractionAllowed_i, OXAString& number_o);
    // The SQL of one search condition on a field; 'MIFt' for a value that is
    // not a number of a numeric or bit field, or a field of a native kind.
    // Cursor helpers: one fetch on the table's statement; the fetch that
    // puts the cursor on the first row (supported_o false when the cursor
    // cannot); the end of a move (load the row, or report).
    SQLRETURN Fetch(SQLSMALLINT orientation_i, SQLLEN offset_i);
    SQLRETURN FetchFirst(bool& supported_o);
    OXAUInt32 ReportUnsupportedMove();
    OXAUInt32 FinishMove(SQLRETURN result_i, const char* functionName_i, OXAUInt32 noData_i);
    // MoveToRecord's two searches, from the first row of the result. The
    // stepping search reads the column of the first field (the numeric
    // unique identifier of the given kind) and jumps ahead by steps that shrink as it nears the key,
    // then back row by row; missed_o when it ends without the row (a NULL
    // identifier, either end passed), its status then 0. The scan loads row
    // after row from the current one until the unique-identifier field holds
    // the key, noMatch_i at the end.
    OXAUInt32 StepToRecord(const OXADatabaseRecordKey& key_i, OXAUInt8 kind_i, bool& missed_o);
    OXAUInt32 ReadSteppingIdentifier(const OXADatabaseRecordKey& key_i, OXAUInt8 kind_i, SQLUSMALLINT column_i,
                                     double& identifier_o, bool& equal_o, bool& null_o);
    OXAUInt32 ScanForRecord(const OXADatabaseRecordKey& key_i, const OXADatabaseField* uniqueField_i,
                            OXAUInt32 noMatch_i);
    // sqliteCounts_i: "SELECT Count(*)" also where the driver reports no
    // COUNT but the database is SQLite.
    // The count through the statement kept prepared for the text on the
    // kept connection; false when it could not be had that way.
    bool CountWithKeptStatement(const OXAString& sql_i, OXAUInt32& count_o);
    OXAUInt32 CountRows(const char* functionName_i, const OXAString& condition_i, bool reportFetch_i,
                        bool sqliteCounts_i, OXAUInt32& count_o);
    // Row loading through bound columns (OXADatabaseRowBinding): after a
    // search the result's columns are bound when the driver lets a bound
    // column be read again (SQL_GD_BOUND and SQL_GD_ANY_COLUMN), every field
    // has a type mapping and the result has every field's column; the
    // loader then takes the values from the buffers and reads only cut texts
    // again. Otherwise, and once the field list has changed, rows load
    // column by column (ODBCPopulateFields).
    void BindSearchColumns();
    void DropRowBinding();
    OXAUInt32 LoadBoundRow();
    OXAUInt32 LoadRow(void* statement_i, const unsigned int& identifier_i);
    // The literals of the fields as read, for kLockingValues.
    void RememberReadValues();
    // The field list changed: bindings and remembered lookups no longer hold.
    void FieldListChanged();
    // The table's shape is about to change: what the kept connection knows
    // of the schema no longer holds.
    void SchemaChanging();
    // On a kept connection a forward-only search runs through the statement
    // the connection keeps prepared for its text, lent to the table while
    // its result is read (myODBCStatement then is that statement, the
    // table's own waits in myOwnStatement). False when the statement could
    // not be had or run that way: the search then runs on the table's own.
    // A window's result is read whole as it runs (window_i).
    bool RunKeptSearch(const OXAString& sql_i, bool window_i);
    // Gives the lent statement back: kept again when its result was read to
    // the end or whole at once (it then holds no lock), else freed.
    void ReturnLentStatement();
    // The select list of a window: each column in its place, NULL where no
    // named field (or the unique identifier) reads it.
    OXAString GetWindowColumnList(const std::vector<OXAString>& fieldNames_i);
    // Opening from and into the kept connection's knowledge.
    bool OpenFromKnownShape();
    void KeepShape();
    // The kept shape the field list was made from and still is (null when
    // none): name lookups found for one table object serve the next.
    OXADatabaseTableShape* GetListShape();
    // The field of a name as asked for (normalized and found once per name
    // until the field list changes), or null.
    OXADatabaseField* LookUpField(const OXAString& name_i);
    // The field of that name for a typed accessor, or null with 'MNtF' or
    // 'MITp' (then the name is the last error when refusalSetsError_i).
    OXADatabaseField* FindValueField(const OXAString& name_i, OXADatabaseField::FieldClass class_i,
                                     bool refusalSetsError_i, OXAUInt32& status_o);
    // The typed accessors: the value of the field of that name and class, or
    // refusal_i; the setter stores the value (a number rounded to the field's
    // places) or answers 'MNtF'/'MITp' with the name as the last error.
    template <class TKindField, class TValue>
    TValue GetTypedFieldValue(const OXAString& name_i, bool refusalSetsError_i, const TValue& refusal_i);
    template <class TKindField, class TValue>
    OXAUInt32 SetTypedFieldValue(const OXAString& name_i, const TValue& value_i);
    OXAUInt32 AppendConditionSQL(const OXADatabaseField& field_i, const OXAString& value_i, OXAUInt32 flags_i,
                                 OXAString& sql_io) const;

    // 0 when the table is open and holds no row; 'MNtF' when it is not open,
    // 'MIRq' when it holds rows, 'MODr' when they cannot be counted.
    OXAUInt32 CheckSchemaChangeAllowed();
    // Runs a data-definition statement on a statement of its own; a failure
    // is reported under the function's name unless that is null. "No data"
    // counts as success. addedColumn_i names the column the statement adds,
    // if any: a failure that leaves it in the table is another connection's
    // adding it first, a race lost rather than an error, and is reported as
    // a warning.
    SQLRETURN ExecuteDefinition(const OXAString& sql_i, const char* functionName_i,
                                const OXAString& addedColumn_i = OXAString());
    // Whether the table has the column, as the database answers now.
    bool HasColumn(const OXAString& normalizedName_i);
    // Stores one value of an import record by the table field's kind.
    void SetImportedValue(const OXAString& name_i, const OXAString& value_i, bool generated_i);
    void AnnounceImportProgress(OXAUInt32 count_i, bool last_i);
    // Remakes the table without the field dropped_i (may be null) and with
    // the column newName_i (may be empty) at the end; see AddField. swapped_o
    // tells whether the new table took the old one's place (a later failure
    // is then one of the indexes). Failures are reported under the
    // function's name.
    OXAUInt32 RebuildTable(const OXADatabaseField* dropped_i, const OXAString& newName_i, OXAUInt32& newFlags_io,
                           const char* functionName_i, bool& swapped_o);
    // 0 when the table still holds the columns known here and not newName_i.
    OXAUInt32 CheckRebuildStillFits(const OXAString& newName_i);

    OXADatabaseContext* myContext;
    OXALogFile* myLogFile;
    const OXADatabaseRequestLabel* myRequestLabel;
    OXAUInt32 mySupportFlags;
    OXAUInt32 myCursorFlags;
    OXAODBCDataTypeMap* myTypeMap;
    // The search (and its cursor on myODBCStatement): the SELECT of the last
    // search that ran, and its WHERE part.
    OXAString mySearchStatement;
    OXAString mySearchCondition;
    OXAUInt32 myCursorMode;
    OXAUInt32 myChosenCursorMode;  // the most capable cursor, chosen at construction
    OXAString myUniqueIDFieldName;
    bool myFirstFetch;
    SQLHDBC myODBCConnection;
    SQLHSTMT myODBCStatement;
    SQLHSTMT myOwnStatement = SQL_NULL_HSTMT;
    // The kept statement lent to the current search, if any.
    bool myLent = false;
    // The lent statement holds no lock: its result was read to the end, or
    // whole as it ran.
    bool myLentEnded = false;
    OXAUInt32 myLentGeneration = 0;
    OXAString myLentSQL;
    OXAStringID myName;
    OXAString myGivenName; // backquotes and all
    // The SQL name: made on first use (a listed table may never need it),
    // or taken from the kept shape.
    mutable OXAStringID mySQLName;
    mutable bool myHasSQLName = false;
    // The serial of the kept shape the field list was made from, and the
    // list's version then.
    OXAUInt32 myShapeSerial = 0;
    // Opened from a shape read earlier, not from the catalog at this open.
    bool myOpenedFromKnownShape = false;
    OXAUInt32 myShapeListVersion = 0;
    OXAString myDatabaseFolder;
    std::unique_ptr<OXADatabaseField> myFirstField;
    OXAUInt32 myFieldCount;
    // The table's columns, those without a field included (the last field
    // column given out).
    OXAUInt32 myColumnCount;
    // Counts changes of the field list.
    OXAUInt32 myFieldListVersion;
    // Fields the typed accessors found, by the name exactly as asked for
    // (a null field: none of that name); emptied when the field list changes.
    struct FieldLookup {
        OXAString name;
        OXADatabaseField* field;
    };
    std::vector<FieldLookup> myFieldLookups;
    size_t myNextFieldLookup;
    std::unique_ptr<OXADatabaseRowBinding> myRowBinding;
    OXAUInt16 myLockingMode = 0;
    // Set by AddNewRecord(kAddMayLoseOnUnique) for its insert.
    bool myUniqueLossExpected = false;
    // Set by UpdateRecord while its write holds values read (kLockingValues).
    bool myValueLossExpected = false;
    // The current record's literals as read (kLockingValues alone), field by
    // field; empty after CreateBlankRecord.
    std::vector<OXAString> myReadLiterals;
    OXAUInt32 myReadListVersion = 0;
    OXAString myLastError;
    std::unique_ptr<OXADatabase> myNextDatabase;
    OXADatabase* myPreviousDatabase;
    OXAODBCStatementObserver* myStatementObserver;
    OXADatabaseSchemaKnowledge* myKnowledge;
    bool myAnswersSQLiteForms;
    OXADatabaseDialect myDialect = OXADatabaseDialect::kOther;
    // An index on a column other than the unique identifier (as opened).
    bool myHasSecondaryIndex;
    struct SearchWindow {
        OXAUInt32 offset;
        OXAUInt32 limit;
        std::vector<OXAString> fieldNames;
    };
    std::unique_ptr<SearchWindow> myPendingWindow;
    bool myHoldsWindow;
    // The jump by the window's offset that the first move made already.
    OXAUInt32 myJumpMade;
};

#endif
