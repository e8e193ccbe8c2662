/*
 * Opens a database table over ODBC, keeps its columns as a linked list of fields, and logs driver
 * errors. Opening takes the field list from a shape remembered by the shared knowledge object or,
 * failing that, reads columns and indexes from the driver's catalog and stores the shape for the
 * next open. Changes to the list go through FieldListChanged, whose version number shows whether
 * the list still matches the stored shape. The table's own statement is made on first use, with
 * the cursor type picked in the constructor, while catalog queries use short-lived statements.
 */
#include "OXADatabase.h"

#include "OXADatabaseConnectionPool.h"
#include "OXADatabaseFieldDescriptor.h"
#include "OXADatabaseNames.h"
#include "OXADebug.h"
#include "OXALogFile.h"
#include "OXADatabaseRowBinding.h"
#include "OXAODBCStatementObserver.h"
#include "OXAStringUtility.h"

#include <sqlext.h>

#include <cstdint>

namespace {

typedef OXADatabaseFieldDescriptor Descriptor;

constexpr OXAUInt32 kStatusTableOpen = OXA_FCC("MDbO");
constexpr OXAUInt32 kStatusUnknown = OXA_FCC("MUnk");
constexpr OXAUInt32 kStatusDriverRefused = OXA_FCC("MODr");
constexpr OXAUInt32 kStatusNotFound = OXA_FCC("MNtF");

constexpr const char* kTrimSet = " \t\r\n";

// Capability bits (the manager's probe).
constexpr OXAUInt32 kSupportAnswersAlterTable = 0x0010;
// In each group of four bits the lowest says that the cursor type exists and the next ones which
// fetches it allows: next, absolute, relative. kChoices in the constructor spells this out.
// Forward-only has just the bit for next.
constexpr OXAUInt32 kCursorStatic = 0x0001;
constexpr OXAUInt32 kCursorKeyset = 0x0010;
constexpr OXAUInt32 kCursorDynamic = 0x0100;
constexpr OXAUInt32 kCursorForwardOnly = 0x1000;
constexpr OXAUInt32 kCursorForwardOnlyNext = 0x2000;

OXAString WithoutBackquotes(const OXAString& name_i)
{
    OXAString stripped(name_i);
    stripped.Trim('`', kOXAToEnd);
    return stripped;
}

// The text of a character column buffer as the indicator gives it; false when
// the value is NULL or did not fit.
bool TakeColumnText(const char* buffer_i, SQLLEN indicator_i, SQLLEN bufferSize_i, OXAString& text_o)
{
    text_o.Empty();
    // The indicator is the full length of the value, without the closing zero. A length equal to
    // the buffer size is already a cut value: a 64-byte buffer holds 63 characters at most. The
    // test for negative values also covers a driver that cannot tell the length.
    if (indicator_i == SQL_NULL_DATA || indicator_i < 0 || indicator_i >= bufferSize_i)
        return false;
    text_o.Assign(buffer_i, static_cast<OXAUInt32>(indicator_i));
    return true;
}

} // namespace

const char* const OXADatabase::kNoUniqueIDFieldText = "No unique ID field was found.";
const char* const OXADatabase::kUniqueIDKindRefusedText = "This field type is not supported as a unique ID.";
const char* const OXADatabase::kNotReadUnderLockingText =
    "The record was not read under value locking with these fields: it must be read again before it is updated.";
const char* const OXADatabase::kBufferTypeRefusedText =
    "The specified buffer type cannot be converted to the required field type.";

// Sends nothing to the driver: the statement is allocated later by OwnStatement, and the fields
// are read by OpenDatabase. What is settled here is the cursor mode, worked out from the
// capability bits in cursorFlags_i.
OXADatabase::OXADatabase(const OXAStringID& name_i, const OXAString& databaseFolder_i,
                         OXADatabaseContext* context_i, OXALogFile* log_i, const OXAUInt32& supportFlags_i, const OXAUInt32& cursorFlags_i,
                         SQLHDBC connection_i, OXAODBCDataTypeMap* typeMap_i)
    : myContext(context_i),
      myLogFile(log_i),
      myRequestLabel(nullptr),
      mySupportFlags(supportFlags_i),
      myCursorFlags(cursorFlags_i),
      myTypeMap(typeMap_i),
      myCursorMode(0),
      myChosenCursorMode(0),
      myUniqueIDFieldName(kOXADatabaseIDFieldName),
      myFirstFetch(true),
      myODBCConnection(connection_i),
      myODBCStatement(SQL_NULL_HSTMT),
      myName(WithoutBackquotes(name_i.GetString()), kOXAIgnoreCase),
      myGivenName(name_i.GetString()),
      myDatabaseFolder(databaseFolder_i),
      myFieldCount(0),
      myColumnCount(0),
      myFieldListVersion(0),
      myNextFieldLookup(0),
      myPreviousDatabase(nullptr),
      myStatementObserver(nullptr),
      myKnowledge(nullptr),
      myAnswersSQLiteForms(false),
      myHasSecondaryIndex(false),
      myHoldsWindow(false),
      myJumpMade(0)
{
    // The most capable cursor the driver offers, with the fetches it allows.
    struct CursorChoice {
        // Bits to look for in myCursorFlags, except type, which is the ODBC cursor type itself.
        OXAUInt32 offered, type, next, absolute, relative;
    };
    // Ordered from the most to the least capable; the loop below stops at the first type offered,
    // so the order is the preference.
    static const CursorChoice kChoices[] = {
        {kCursorDynamic, SQL_CURSOR_DYNAMIC, 0x0200, 0x0400, 0x0800},
        {kCursorKeyset, SQL_CURSOR_KEYSET_DRIVEN, 0x0020, 0x0040, 0x0080},
        {kCursorStatic, SQL_CURSOR_STATIC, 0x0002, 0x0004, 0x0008},
        {kCursorForwardOnly, SQL_CURSOR_FORWARD_ONLY, kCursorForwardOnlyNext, 0, 0},
    };
    // Stands when the driver offers none of the types: a forward-only cursor without any fetch
    // bits.
    myCursorMode = SQL_CURSOR_FORWARD_ONLY;
    // Flags of 0x0033 offer a keyset and a static cursor, each with next. Dynamic is skipped,
    // keyset is taken, and the mode becomes the keyset type with kCursorCanFetchNext alone; the
    // static cursor is not looked at any more.
    for (const CursorChoice& choice : kChoices) {
        if ((myCursorFlags & choice.offered) == 0)
            continue;
        myCursorMode = choice.type;
        if (myCursorFlags & choice.next)
            myCursorMode |= kCursorCanFetchNext;
        if (choice.absolute && (myCursorFlags & choice.absolute))
            myCursorMode |= kCursorCanFetchAbsolute;
        if (choice.relative && (myCursorFlags & choice.relative))
            myCursorMode |= kCursorCanFetchRelative;
        break;
    }
    // Kept apart so that OpenDatabase can come back to this mode after an open that read forward
    // only.
    myChosenCursorMode = myCursorMode;
}

// Makes the table's own statement on the first call and returns the same one afterwards. While a
// lent statement is in use, myODBCStatement keeps pointing to it and only myOwnStatement is set.
SQLHSTMT OXADatabase::OwnStatement()
{
    if (myOwnStatement != SQL_NULL_HSTMT)
        return myOwnStatement;
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!OXAODBCStatementObserver::Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, myODBCConnection, &statement)))
        statement = SQL_NULL_HSTMT;
    OXA_ASSERT_POINTER(statement);
    myOwnStatement = statement;
    if (!myLent)
        myODBCStatement = statement;
    // The mode holds the cursor type together with the fetch bits, and the driver may see just the
    // type. It is set here because ODBC wants it before the statement is executed. A refusal is
    // logged, and the statement is returned all the same.
    const uintptr_t cursorType = myCursorMode & kCursorTypeMask;
    SQLRETURN result =
        SQLSetStmtAttr(statement, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursorType), SQL_IS_UINTEGER);
    if (!OXAODBCStatementObserver::Succeeded(result))
        ODBCGetErrorInfo(result, "Constructor", statement, "SQLSetStmtAttr failed.", OXAString(), true, true);
    return statement;
}

void OXADatabase::CloseCursor()
{
    // SQL_CLOSE drops the pending result but keeps the statement with its bindings. Unlike
    // SQLCloseCursor it gives no error when no cursor is open.
    if (myODBCStatement != SQL_NULL_HSTMT)
        SQLFreeStmt(myODBCStatement, SQL_CLOSE);
}

// Changes the cursor type for the searches to come. When the mode is already the wanted one,
// nothing is touched, not even an open result.
void OXADatabase::SetCursorMode(OXAUInt32 mode_i)
{
    if (mode_i == myCursorMode)
        return;
    // Only on a statement without a result: a new cursor type applies to the
    // next search.
    ReturnLentStatement();
    if (myOwnStatement == SQL_NULL_HSTMT) {
        // Set when the statement is made.
        myCursorMode = mode_i;
        return;
    }
    // ODBC refuses a new cursor type while a cursor is open, so the result is closed first. The
    // mode is recorded only after the driver has accepted it, so that myCursorMode keeps
    // describing the statement.
    SQLFreeStmt(myODBCStatement, SQL_CLOSE);
    const SQLRETURN result =
        SQLSetStmtAttr(myODBCStatement, SQL_ATTR_CURSOR_TYPE,
                       reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(mode_i & kCursorTypeMask)),
                       SQL_IS_UINTEGER);
    if (OXAODBCStatementObserver::Succeeded(result))
        myCursorMode = mode_i;
}

OXADatabase::~OXADatabase()
{
    // The lent statement goes back first; what is freed below is the table's own statement and
    // never a lent one.
    ReturnLentStatement();
    RemoveAllFields();
    if (myOwnStatement != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, myOwnStatement);
    // The rest of the manager's list goes one table at a time.
    std::unique_ptr<OXADatabase> next = std::move(myNextDatabase);
    // Each step takes the rest of the list off a table before that table is freed. Left to the
    // unique_ptr members, the destructors would call each other, one level deeper for each table
    // in the list.
    while (next)
        next = std::move(next->myNextDatabase);
}

// ---------------------------------------------------------------------------
// Opening and closing

OXAUInt32 OXADatabase::OpenDatabase(const OXAUInt32& mode_i)
{
    StartCall();
    const OXAUInt32 status = ODBCOpenDatabase();
    if (status == 0) {
        // Forward-only reading needs both the caller's wish in mode_i and a driver that can fetch
        // the next row with such a cursor. Otherwise the mode chosen in the constructor is
        // restored, which matters when the previous open was forward only.
        const bool forwardOnly = (mode_i & kOpenReadsForwardOnly) && (myCursorFlags & kCursorForwardOnlyNext);
        SetCursorMode(forwardOnly ? (SQL_CURSOR_FORWARD_ONLY | kCursorCanFetchNext) : myChosenCursorMode);
        // A forward-only read starts again at its first row on every open:
        // a second listing of the table on one page must not be refused.
        if (forwardOnly)
            myFirstFetch = true;
    }
    return status;
}

// Returns 0 when the table is open, otherwise a status code. A known shape saves the catalog
// queries; without one the columns are read, then the indexes, and the result is kept for later
// opens.
OXAUInt32 OXADatabase::ODBCOpenDatabase()
{
    if (IsOpen())
        return kStatusTableOpen;
    myOpenedFromKnownShape = OpenFromKnownShape();
    if (myOpenedFromKnownShape)
        return 0;
    // Unknown until the indexes are read: a driver that lists none is not
    // taken to have none.
    myHasSecondaryIndex = true;
    SQLHSTMT statement = AllocateStatement("OpenDatabase");
    if (statement == SQL_NULL_HSTMT)
        return kStatusUnknown;
    // The indexes are read only after the columns, since ReadIndexes marks fields that must
    // already be in the list. If the driver lacks the capability bit, myHasSecondaryIndex keeps
    // the true set above.
    OXAUInt32 status = ReadColumns(statement);
    if (status == 0 && (mySupportFlags & kSupportAnswersAlterTable))
        status = ReadIndexes(statement);
    FreeStatement(statement);
    // A table is open only when it was read completely.
    if (status != 0)
        RemoveAllFields();
    else
        KeepShape();
    return status;
}

// Rebuilds the field list from the stored shape without asking the driver. Returns false when
// there is no knowledge object or no shape for this table and unique ID field, and the caller then
// reads the catalog.
bool OXADatabase::OpenFromKnownShape()
{
    const OXADatabaseTableShape* shape = myKnowledge ? myKnowledge->FindShape(GetID(), myUniqueIDFieldName) : nullptr;
    if (!shape)
        return false;
    // AddFieldToList numbers the columns one after the other, so the stored number has to be set
    // afterwards. The two differ when the table has a column for which no field was made.
    for (const OXADatabaseTableShape::Field& known : shape->fields) {
        if (AddFieldToList(known.name, known.flags)) {
            GetLastField()->SetColumn(known.column);
            GetLastField()->SetSQLString(known.sqlName);
        }
    }
    // Set after the loop, because AddFieldToList has been counting in the same member.
    myColumnCount = shape->columnCount;
    myHasSecondaryIndex = shape->hasSecondaryIndex;
    // The SQL name is derived from the name as it was given, so the stored one is taken only if
    // the shape was kept under that same name.
    if (!myHasSQLName && shape->tableName == myGivenName) {
        mySQLName = OXAStringID(shape->tableSQLName, kOXAIgnoreCase);
        myHasSQLName = true;
    }
    // Serial and list version are noted together once the list is complete. GetListShape compares
    // both to tell whether the list is still the one from the shape.
    myShapeSerial = shape->serial;
    myShapeListVersion = myFieldListVersion;
    return IsOpen();
}

// Returns the stored shape only while it still describes the field list. It is null when no shape
// was noted (serial 0), when a field was added or removed since, and when the shape has been
// forgotten or replaced by one with another serial.
OXADatabaseTableShape* OXADatabase::GetListShape()
{
    if (myShapeSerial == 0 || myShapeListVersion != myFieldListVersion || !myKnowledge)
        return nullptr;
    OXADatabaseTableShape* shape = myKnowledge->FindShape(GetID(), myUniqueIDFieldName);
    return shape && shape->serial == myShapeSerial ? shape : nullptr;
}

OXAString OXADatabase::GetSQLName() const
{
    // Worked out on the first call and kept. Opening from a known shape may already have filled it
    // in.
    if (!myHasSQLName) {
        mySQLName = OXAStringID(OXADatabaseNames::NormalizeDatabaseName(myGivenName), kOXAIgnoreCase);
        myHasSQLName = true;
    }
    return mySQLName.GetString();
}

// Copies the finished field list into a shape and hands it to the knowledge object. The serial
// that comes back and the current list version tie this list to the stored shape. Without a
// knowledge object that keeps shapes nothing happens, and the next open reads the catalog again.
void OXADatabase::KeepShape()
{
    if (!myKnowledge || !myKnowledge->KeepsShapes())
        return;
    OXADatabaseTableShape shape;
    shape.uniqueIDFieldName = myUniqueIDFieldName;
    shape.tableName = myGivenName;
    shape.tableSQLName = GetSQLName();
    for (const OXADatabaseField* field = myFirstField.get(); field; field = field->GetNextField())
        shape.fields.push_back(OXADatabaseTableShape::Field{field->GetName(), field->GetSQLString(), field->GetFlags(),
                                                            field->GetColumn()});
    shape.columnCount = myColumnCount;
    shape.hasSecondaryIndex = myHasSecondaryIndex;
    myShapeSerial = myKnowledge->StoreShape(GetID(), std::move(shape));
    myShapeListVersion = myFieldListVersion;
}

// To be called for a change to table definitions. It forgets everything that is remembered, not
// just this table's shape.
void OXADatabase::SchemaChanging()
{
    if (myKnowledge)
        myKnowledge->ForgetAll();
}

// The table name as the catalog functions want it, without backquotes. SQLColumns takes a search
// pattern, so ReadColumns asks for the escaped form; SQLStatistics takes a plain name, and escape
// characters in it would keep the table from being found.
OXAString OXADatabase::GetCatalogName(bool pattern_i) const
{
    OXAString name = WithoutBackquotes(GetSQLName());
    if (!pattern_i)
        return name;
    // In a search pattern "_" and "%" match any character: "my_table" would
    // take in the columns of "myXtable" too.
    char escape[8] = {0};
    SQLSMALLINT length = 0;
    // If the driver names no escape character of exactly one byte, the name goes out unescaped.
    if (!OXAODBCStatementObserver::Succeeded(SQLGetInfo(myODBCConnection, SQL_SEARCH_PATTERN_ESCAPE, escape,
                                                        sizeof escape, &length)) ||
        length != 1)
        return name;
    OXAString escaped;
    for (OXAUInt32 i = 0; i < name.GetLength(); ++i) {
        const char byte = name[i];
        // The escape character itself is escaped too, so that one in the name is not taken for the
        // start of an escape. With a backslash as escape, "my_table" becomes "my\_table".
        if (byte == '_' || byte == '%' || byte == escape[0])
            escaped += escape[0];
        escaped += byte;
    }
    return escaped;
}

// Fills the field list from SQLColumns, one row for each column. Fields already added stay in the
// list on failure; ODBCOpenDatabase clears them.
OXAUInt32 OXADatabase::ReadColumns(SQLHSTMT statement_i)
{
    OXAString catalogName = GetCatalogName(true);
    SQLRETURN result = SQLColumns(statement_i, nullptr, 0, nullptr, 0,
                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>(catalogName.GetCStringAccess())),
                                  SQL_NTS, nullptr, 0);
    if (!OXAODBCStatementObserver::Succeeded(result)) {
        ODBCGetErrorInfo(result, "OpenDatabase", statement_i, "SQLColumns failed.", OXAString(), true, true);
        return kStatusUnknown;
    }

    char columnName[255] = {0};
    char typeName[64] = {0};
    SQLSMALLINT dataType = 0, decimalDigits = 0, radix = 0, sqlDataType = 0;
    SQLINTEGER columnSize = 0, ordinal = 0;
    // The places in this array follow the order of the bind calls and not the column numbers:
    // column 4 of the result reports to place 0, column 17 to place 7. The buffers are locals, so
    // they must be unbound before the statement fetches again elsewhere; ReadIndexes does that
    // first.
    SQLLEN indicators[8] = {0};
    const bool bound =
        OXAODBCStatementObserver::Succeeded(
            SQLBindCol(statement_i, 4, SQL_C_CHAR, columnName, sizeof columnName, &indicators[0])) &&
        OXAODBCStatementObserver::Succeeded(SQLBindCol(statement_i, 5, SQL_C_SSHORT, &dataType, 0, &indicators[1])) &&
        OXAODBCStatementObserver::Succeeded(
            SQLBindCol(statement_i, 6, SQL_C_CHAR, typeName, sizeof typeName, &indicators[2])) &&
        OXAODBCStatementObserver::Succeeded(SQLBindCol(statement_i, 7, SQL_C_SLONG, &columnSize, 0, &indicators[3])) &&
        OXAODBCStatementObserver::Succeeded(
            SQLBindCol(statement_i, 9, SQL_C_SSHORT, &decimalDigits, 0, &indicators[4])) &&
        OXAODBCStatementObserver::Succeeded(SQLBindCol(statement_i, 10, SQL_C_SSHORT, &radix, 0, &indicators[5])) &&
        OXAODBCStatementObserver::Succeeded(
            SQLBindCol(statement_i, 14, SQL_C_SSHORT, &sqlDataType, 0, &indicators[6])) &&
        OXAODBCStatementObserver::Succeeded(SQLBindCol(statement_i, 17, SQL_C_SLONG, &ordinal, 0, &indicators[7]));
    if (!bound) {
        ODBCGetErrorInfo(SQL_ERROR, "OpenDatabase", statement_i, "SQLBindCol failed.", OXAString(), true, true);
        return kStatusUnknown;
    }

    // Two counts: columnCount counts the rows fetched, while myColumnCount is the highest position
    // seen. For positions 1, 2 and 4 the first ends at 3 and the second at 4.
    OXAUInt32 columnCount = 0;
    myColumnCount = 0;
    while (OXAODBCStatementObserver::Succeeded(SQLFetch(statement_i))) {
        ++columnCount;
        // The column's place in the table's rows: its ordinal position, or
        // the catalog's order (which is that of the positions).
        const OXAUInt32 position =
            indicators[7] != SQL_NULL_DATA && ordinal > 0 ? static_cast<OXAUInt32>(ordinal) : columnCount;
        // Every column counts, with a field or not.
        if (position > myColumnCount)
            myColumnCount = position;
        OXAString name;
        const bool nameFits = TakeColumnText(columnName, indicators[0], sizeof columnName, name);
        // A name cut at the buffer would stand for another column: left out.
        if (!nameFits || name.IsEmpty())
            continue;
        // Both the configured name and the standard ID name mark a field as the unique identifier,
        // in any case of letters.
        OXAUInt32 flags = 0;
        if (name.CompareTo(myUniqueIDFieldName, kOXAIgnoreCase) == kOXAEqual ||
            name.CompareTo(kOXADatabaseIDFieldName, kOXAIgnoreCase) == kOXAEqual)
            flags = Descriptor::kUniqueIdentifierFlags;

        // A size or digit count that the driver gives as NULL becomes 0, so a value left in the
        // buffer is not used.
        const OXAUInt32 sizeBits = indicators[3] == SQL_NULL_DATA ? 0 : static_cast<OXAUInt32>(columnSize) & 0xFFFF;
        const OXAUInt32 digitBits =
            indicators[4] == SQL_NULL_DATA ? 0 : static_cast<OXAUInt32>(static_cast<OXAUInt16>(decimalDigits));
        OXAUInt8 kind = Descriptor::kNoKind;
        OXAUInt32 length = 0;
        // A NULL type turns into 0, which matches no case, and the column keeps kNoKind.
        switch (indicators[6] == SQL_NULL_DATA ? 0 : sqlDataType) {
        case SQL_CHAR: kind = Descriptor::kCharKind; length = sizeBits; break;
        case SQL_NUMERIC: case SQL_DECIMAL: case SQL_FLOAT: case SQL_REAL: case SQL_DOUBLE:
            kind = Descriptor::kDoubleKind;
            // These kinds take their length from a query of its own. It runs on another statement,
            // because this one still has the catalog result open.
            length = GetColSize(myODBCConnection, name.GetCStringAccess(), GetSQLName().GetCStringAccess()) & 0xFFFF;
            break;
        case SQL_INTEGER: kind = Descriptor::kSQLIntegerKind; break;
        case SQL_SMALLINT: kind = Descriptor::kSmallIntKind; break;
        case SQL_TIME: kind = Descriptor::kTimeKind; length = digitBits; break;
        case SQL_TIMESTAMP: kind = Descriptor::kTimestampKind; length = digitBits; break;
        case SQL_VARCHAR: kind = Descriptor::kVarCharKind; length = sizeBits; break;
        case SQL_LONGVARCHAR: kind = Descriptor::kLongVarCharKind; length = sizeBits; break;
        case SQL_BINARY: kind = Descriptor::kBinaryKind; length = sizeBits; break;
        case SQL_VARBINARY: kind = Descriptor::kVarBinaryKind; length = sizeBits; break;
        case SQL_LONGVARBINARY: kind = Descriptor::kLongVarBinaryKind; length = sizeBits; break;
        case SQL_BIGINT: kind = Descriptor::kBigIntKind; break;
        case SQL_TINYINT: kind = Descriptor::kTinyIntKind; break;
        case SQL_BIT: kind = Descriptor::kBitKind; break;
        case SQL_WCHAR: kind = Descriptor::kWCharKind; length = sizeBits; break;
        case SQL_WVARCHAR: kind = Descriptor::kWVarCharKind; length = sizeBits; break;
        case SQL_WLONGVARCHAR: kind = Descriptor::kWLongVarCharKind; length = sizeBits; break;
        default: break;
        }
        // The mask keeps the length out of the bits that hold the kind and the other flags.
        flags |= Descriptor::MakeKindBits(kind) | (length & Descriptor::kLengthMask);

        // A column of the driver's auto-unique variant of its type gets its
        // values from the database.
        OXAODBCDataType autoUniqueType;
        OXAString columnTypeName;
        if (myTypeMap && TakeColumnText(typeName, indicators[2], sizeof typeName, columnTypeName) &&
            myTypeMap->Find(Descriptor::MakeKindBits(kind) | Descriptor::kAutoUniqueFlag, autoUniqueType)) {
            // Type names are compared without surrounding blanks and without regard to case.
            columnTypeName.Trim(kTrimSet, kOXAToEnd);
            if (autoUniqueType.GetFieldTypeName().CompareTo(columnTypeName, kOXAIgnoreCase) == kOXAEqual)
                flags |= Descriptor::kAutoUniqueFlag;
        }
        // AddFieldToList adds one to myColumnCount, but this column was already counted above. The
        // count is therefore put back and the field gets its real position.
        const OXAUInt32 columns = myColumnCount;
        if (AddFieldToList(name, flags)) {
            GetLastField()->SetColumn(static_cast<OXAUInt16>(position));
            myColumnCount = columns;
        }

        // Cleared for the next row, since a driver may leave a buffer untouched when a value is
        // NULL.
        columnName[0] = typeName[0] = '\0';
        dataType = decimalDigits = radix = sqlDataType = 0;
        columnSize = ordinal = 0;
    }
    // For a table that does not exist SQLColumns succeeds with an empty result, so the missing
    // table shows here and not as a driver error.
    if (columnCount == 0)
        return kStatusNotFound;
    return 0;
}

// Marks the indexed fields and finds out whether the table has an index besides the one on its ID.
// It needs the field list from ReadColumns, whose statement it takes over.
OXAUInt32 OXADatabase::ReadIndexes(SQLHSTMT statement_i)
{
    SQLFreeStmt(statement_i, SQL_CLOSE);
    // The bindings still point to the local buffers of ReadColumns, which no longer exist; a fetch
    // would write into them.
    SQLFreeStmt(statement_i, SQL_UNBIND);
    OXAString catalogName = GetCatalogName(false);
    SQLRETURN result = SQLStatistics(statement_i, nullptr, 0, nullptr, 0,
                                     reinterpret_cast<SQLCHAR*>(const_cast<char*>(catalogName.GetCStringAccess())),
                                     SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
    if (!OXAODBCStatementObserver::Succeeded(result)) {
        ODBCGetErrorInfo(result, "OpenDatabase", statement_i, "SQLStatistics failed.", OXAString(), true, true);
        return kStatusUnknown;
    }

    char tableName[64] = {0}, indexQualifier[64] = {0}, indexName[64] = {0}, columnName[64] = {0};
    SQLSMALLINT nonUnique = 0, indexType = 0;
    SQLLEN indicators[6] = {0};
    const bool bound =
        OXAODBCStatementObserver::Succeeded(
            SQLBindCol(statement_i, 3, SQL_C_CHAR, tableName, sizeof tableName, &indicators[0])) &&
        OXAODBCStatementObserver::Succeeded(
            SQLBindCol(statement_i, 5, SQL_C_CHAR, indexQualifier, sizeof indexQualifier, &indicators[1])) &&
        OXAODBCStatementObserver::Succeeded(
            SQLBindCol(statement_i, 6, SQL_C_CHAR, indexName, sizeof indexName, &indicators[2])) &&
        OXAODBCStatementObserver::Succeeded(
            SQLBindCol(statement_i, 9, SQL_C_CHAR, columnName, sizeof columnName, &indicators[3])) &&
        OXAODBCStatementObserver::Succeeded(SQLBindCol(statement_i, 4, SQL_C_SSHORT, &nonUnique, 0, &indicators[4])) &&
        OXAODBCStatementObserver::Succeeded(SQLBindCol(statement_i, 7, SQL_C_SSHORT, &indexType, 0, &indicators[5]));
    if (!bound) {
        ODBCGetErrorInfo(SQL_ERROR, "OpenDatabase", statement_i, "SQLBindCol failed.", OXAString(), true, true);
        return kStatusUnknown;
    }
    // Changed to false only now that the query and the bindings have worked, so an earlier failure
    // leaves the cautious true in place.
    myHasSecondaryIndex = false;
    while (OXAODBCStatementObserver::Succeeded(SQLFetch(statement_i))) {
        OXAString index, column;
        // SQLStatistics can also return a row about the table itself, which has no index name.
        // Such a row neither counts as an index nor marks a field.
        const bool hasIndex = TakeColumnText(indexName, indicators[2], sizeof indexName, index) && index.IsNotEmpty();
        const bool hasColumn =
            TakeColumnText(columnName, indicators[3], sizeof columnName, column) && column.IsNotEmpty();
        // An index of unknown columns (an expression) counts as secondary.
        if (hasIndex && (!hasColumn || (column.CompareTo(myUniqueIDFieldName, kOXAIgnoreCase) != kOXAEqual &&
                                        column.CompareTo(kOXADatabaseIDFieldName, kOXAIgnoreCase) != kOXAEqual)))
            myHasSecondaryIndex = true;
        if (!hasIndex || !hasColumn)
            continue;
        if (OXADatabaseField* field = FindField(OXAStringID(column, kOXAIgnoreCase))) {
            // Uniqueness has to be stated by the driver: a NULL here counts as not unique.
            const bool unique = indicators[4] != SQL_NULL_DATA && nonUnique == 0;
            field->SetFlags(field->GetFlags() | Descriptor::kIndexedFlag | (unique ? Descriptor::kUniqueFlag : 0));
        }
        indexName[0] = columnName[0] = '\0';
        // Preset to NULL, so that a name from this row cannot pass for one of the next.
        indicators[2] = indicators[3] = SQL_NULL_DATA;
    }
    return 0;
}

OXAUInt32 OXADatabase::ODBCCloseDatabase()
{
    // A window is told to one search of the caller that opened the table.
    myPendingWindow.reset();
    // Dropping the fields is what closes the table. The statement and the cursor mode stay for the
    // next open, and the stored shape is not affected.
    RemoveAllFields();
    return 0;
}

OXAUInt32 OXADatabase::SetLocking(const OXAUInt16& mode_i)
{
    // Setting the same mode again keeps the literals already read. A real change drops them,
    // because they were read under the old mode.
    if (mode_i == myLockingMode)
        return 0;
    myLockingMode = mode_i;
    myReadLiterals.clear();
    return 0;
}

// Gives the length of a numeric column in one of two ways: the fraction digits noted in the
// column's comment, if the dialect has a query for them, or else the column size the driver
// describes. The result is 0 when neither can be found out. The table name must already be in its
// SQL form; the column name is normalized here.
OXAUInt32 OXADatabase::GetColSize(SQLHDBC connection_i, const char* columnName_i, const char* tableName_i)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!OXAODBCStatementObserver::Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection_i, &statement)))
        return 0;
    const OXAString commentQuery = OXADatabaseDialects::FractionDigitsQuery(myDialect, tableName_i, columnName_i);
    if (commentQuery.IsNotEmpty()) {
        // Floats without a size keep their fraction digits in a comment.
        char comment[64] = {0};
        SQLLEN indicator = 0;
        OXAUInt32 digits = 0;
        if (OXAODBCStatementObserver::Succeeded(ExecuteStatement(statement, commentQuery)) &&
            OXAODBCStatementObserver::Succeeded(SQLFetch(statement)) &&
            OXAODBCStatementObserver::Succeeded(
                SQLGetData(statement, 1, SQL_C_CHAR, comment, sizeof comment, &indicator)) &&
            indicator > 0 && indicator < static_cast<SQLLEN>(sizeof comment))
            digits = OXADatabaseDialects::FractionDigitsFromComment(OXAString(comment));
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return digits;
    }
    OXAString sql("select ");
    sql += OXADatabaseNames::NormalizeFieldName(columnName_i);
    sql += " from ";
    sql += tableName_i;
    // The select is run only so that its column can be described; no row is fetched. A warning
    // from the driver is logged like an error here, but the description is tried in either case.
    SQLRETURN result = ExecuteStatement(statement, sql);
    if (result != SQL_SUCCESS)
        ODBCGetErrorInfo(result, "GetColSize", statement, "Execprep", OXAString(), true, true);
    SQLCHAR name[64];
    SQLSMALLINT nameLength = 0, dataType = 0, decimalDigits = 0, nullable = 0;
    SQLULEN columnSize = 0;
    if (!OXAODBCStatementObserver::Succeeded(SQLDescribeCol(statement, 1, name, sizeof name, &nameLength, &dataType,
                                                            &columnSize, &decimalDigits, &nullable)))
        columnSize = 0;
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return static_cast<OXAUInt32>(columnSize);
}

// ---------------------------------------------------------------------------
// Fields

OXAUInt32 OXADatabase::GetFieldCount() const
{
    // The first field of the list is not counted: with four fields the result is 3, and an empty
    // list gives 0 like a list of one. The test also keeps the unsigned subtraction from wrapping
    // around.
    return myFieldCount < 2 ? 0 : myFieldCount - 1;
}

// index_i runs from 0 to GetFieldCount() - 1 and skips the first field in the same way, so index 0
// is the second field of the list.
OXAString OXADatabase::GetFieldName(const OXAUInt32& index_i) const
{
    OXA_ASSERT_STATE_TEXT((index_i + 1) < myFieldCount, "(index_i + 1) < myFieldCount");
    OXADatabaseField* field = myFirstField.get();
    for (OXAUInt32 i = 0; i < index_i + 1 && field; ++i)
        field = field->GetNextField();
    OXA_ASSERT_POINTER(field);
    return field->GetName();
}

OXAUInt32 OXADatabase::GetFieldInfo(const OXAString& name_i)
{
    const OXADatabaseField* field = LookUpField(name_i);
    return field ? field->GetFlags() : 0;
}

// Tries the name as given, then in its normalized form, then without backquotes. Each form is
// compared with the whole list before the next is tried, so a field that matches as given wins
// over an earlier one that would match only after a change. Null when none fits.
OXADatabaseField* OXADatabase::FindField(const OXAStringID& fieldID_i) const
{
    for (OXADatabaseField* field = myFirstField.get(); field; field = field->GetNextField())
        if (field->GetNameID() == fieldID_i)
            return field;
    const OXAStringID normalized(OXADatabaseNames::NormalizeFieldName(fieldID_i.GetString()), kOXAIgnoreCase);
    for (OXADatabaseField* field = myFirstField.get(); field; field = field->GetNextField())
        if (field->GetNameID() == normalized)
            return field;
    const OXAStringID stripped(WithoutBackquotes(fieldID_i.GetString()), kOXAIgnoreCase);
    for (OXADatabaseField* field = myFirstField.get(); field; field = field->GetNextField())
        if (field->GetNameID() == stripped)
            return field;
    return nullptr;
}

// Appends a field and gives it the next column number, which callers may overwrite. Returns false,
// with list and counts unchanged, when no field can be made from the name and flags.
bool OXADatabase::AddFieldToList(const OXAString& name_i, const OXAUInt32& flags_i)
{
    std::unique_ptr<OXADatabaseField> field = OXADatabaseField::MakeField(name_i, flags_i);
    if (!field)
        return false;
    OXADatabaseField* last = GetLastField();
    field->SetColumn(static_cast<OXAUInt16>(++myColumnCount));
    if (last) {
        // Each field owns the one after it, and the link back is a plain pointer. It has to be set
        // before the field is moved into its predecessor, which leaves the local pointer empty.
        field->SetPreviousField(last);
        last->SetNextField(std::move(field));
    } else {
        myFirstField = std::move(field);
    }
    ++myFieldCount;
    FieldListChanged();
    return true;
}

OXADatabaseField* OXADatabase::GetLastField() const
{
    OXADatabaseField* last = myFirstField.get();
    while (last && last->GetNextField())
        last = last->GetNextField();
    return last;
}

// Takes one field out of the list and frees it. The list is searched for the pointer first, so
// null or a field that is not in this list gives false and changes nothing. myColumnCount stays as
// it is, and the other fields keep their column numbers.
bool OXADatabase::RemoveField(OXADatabaseField* field_i)
{
    if (!field_i)
        return false;
    OXADatabaseField* field = myFirstField.get();
    while (field && field != field_i)
        field = field->GetNextField();
    if (!field)
        return false;
    OXADatabaseField* previous = field->GetPreviousField();
    // The rest of the list is detached before the field goes; being owned by the field, it would
    // otherwise be freed along with it.
    std::unique_ptr<OXADatabaseField> next = field->TakeNextField();
    if (next)
        next->SetPreviousField(previous);
    // The removed field is freed here, alone: the rest of the list was taken off it.
    const std::unique_ptr<OXADatabaseField> removed = previous ? previous->TakeNextField() : std::move(myFirstField);
    if (previous)
        previous->SetNextField(std::move(next));
    else
        myFirstField = std::move(next);
    --myFieldCount;
    FieldListChanged();
    return true;
}

bool OXADatabase::RemoveField(const OXAString& name_i)
{
    // An unknown name gives a null field, for which the other overload returns false.
    return RemoveField(FindField(OXAStringID(name_i, kOXAIgnoreCase)));
}

bool OXADatabase::RemoveAllFields()
{
    myFirstField.reset();
    myFieldCount = 0;
    myColumnCount = 0;
    FieldListChanged();
    return true;
}

// Has to follow any change to the list. The new version number makes GetListShape stop matching
// the stored shape, and the remembered lookups go because they were made on the old list.
void OXADatabase::FieldListChanged()
{
    ++myFieldListVersion;
    myFieldLookups.clear();
    myNextFieldLookup = 0;
}

OXADatabaseField* OXADatabase::FindUniqueIDField() const
{
    return FindField(OXAStringID(myUniqueIDFieldName, kOXAIgnoreCase));
}

// ---------------------------------------------------------------------------
// Statements, errors and the log

SQLRETURN OXADatabase::ExecuteStatement(SQLHSTMT statement_i, const OXAString& sql_i)
{
    // The text passes through the dialect first, so the driver may get a different wording from
    // the one the caller built.
    return OXAODBCStatementObserver::Execute(myStatementObserver, statement_i,
                                             OXADatabaseDialects::Statement(myDialect, sql_i));
}

// Returns a new statement that the caller must give to FreeStatement, or the null handle after
// logging the failure.
SQLHSTMT OXADatabase::AllocateStatement(const char* functionName_i)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLRETURN result = SQLAllocHandle(SQL_HANDLE_STMT, myODBCConnection, &statement);
    if (result == SQL_SUCCESS || (result == SQL_SUCCESS_WITH_INFO && statement != SQL_NULL_HSTMT))
        return statement;
    // With no statement there is nothing to read diagnostics from; the null handle makes
    // ODBCGetErrorInfo write just its first line.
    ODBCGetErrorInfo(result, functionName_i, SQL_NULL_HSTMT, "SQLAllocHandle failed.", OXAString(), true, true);
    return SQL_NULL_HSTMT;
}

void OXADatabase::FreeStatement(SQLHSTMT statement_i)
{
    if (statement_i != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, statement_i);
}

// Logs a failed call and keeps the driver's text in myLastError. Call it right after the failure,
// before the statement is used again or freed, because the next ODBC call on a handle discards its
// diagnostics. The result is the same status code in each case, so a caller can return it
// directly.
OXAUInt32 OXADatabase::ODBCGetErrorInfo(const SQLRETURN& result_i, const OXAString& functionName_i,
                                        SQLHSTMT statement_i, const OXAString& message_i, const OXAString& sqlText_i,
                                        const bool& readDiagnostics_i, const bool& isError_i)
{
    const OXAUInt8 level = isError_i ? OXALogFile::kErrorEvent : OXALogFile::kWarningEvent;
    OXAString line("ODBC: (");
    line += OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(result_i));
    line += ") ";
    line += message_i;
    if (functionName_i.IsNotEmpty()) {
        line += "  Function: ";
        line += functionName_i;
    }
    if (sqlText_i.IsNotEmpty()) {
        line += "  SQL: ";
        // The statement is logged without its values, which could be data from the table's
        // records.
        line += MaskLiteralValues(sqlText_i);
    }
    WriteToLog(line, level);

    if (readDiagnostics_i && statement_i != SQL_NULL_HSTMT) {
        SQLCHAR state[6] = {0};
        SQLINTEGER nativeError = 0;
        SQLCHAR message[1024] = {0};
        SQLSMALLINT length = 0;
        // Emptied first, so that a failure without diagnostics does not keep the text of an
        // earlier one.
        myLastError.Empty();
        const bool diagnosed = OXAODBCStatementObserver::Succeeded(
            SQLGetDiagRec(SQL_HANDLE_STMT, statement_i, 1, state, &nativeError, message, sizeof message, &length));
        // Class 08: the connection itself failed; it is not used again.
        if (diagnosed && myKnowledge && state[0] == '0' && state[1] == '8')
            myKnowledge->MarkBroken();
        // The driver reports the full length of the message even when it had to cut it. With a
        // buffer of 1024 bytes a message of 1500 is taken as 1023 characters, leaving out the
        // closing zero.
        if (diagnosed && length > 0)
            myLastError.Assign(message, length < static_cast<SQLSMALLINT>(sizeof message)
                                            ? static_cast<OXAUInt32>(length)
                                            : static_cast<OXAUInt32>(sizeof message - 1));
        myLastError = OXADatabaseDialects::DriverMessage(myDialect, myLastError);
        if (myLastError.IsNotEmpty()) {
            OXAString diagnostic("ODBC: (");
            diagnostic += functionName_i;
            diagnostic += ") ";
            diagnostic += myLastError;
            // A log entry is one line; PostgreSQL's messages have several.
            diagnostic.ReplaceAll('\r', OXAString());
            // Together with the line above, a "\r\n" becomes one space and not two.
            diagnostic.ReplaceAll('\n', OXAString(" "));
            WriteToLog(diagnostic, level);
        }
    }
    return kStatusDriverRefused;
}

void OXADatabase::WriteToLog(const OXAString& message_i, OXAUInt8 level_i)
{
    OXA_ASSERT_POINTER(myLogFile);
    myLogFile->Add(level_i, message_i);
}

// Replaces the values in a statement by question marks for the log. "update t1 set a='it''s', b=42
// where id=7" becomes "update t1 set a=?, b=? where id=?"; the 1 of t1 stays because it follows a
// letter.
OXAString OXADatabase::MaskLiteralValues(const OXAString& sql_i)
{
    OXAString firstWord(sql_i);
    firstWord.TrimLeft(kTrimSet, kOXAToEnd);
    // In definitions the numbers are kept, since there they are sizes such as varchar(255). Quoted
    // text is masked in definitions too.
    const bool definition = firstWord.BeginsWith("CREATE ", kOXAIgnoreCase) ||
                            firstWord.BeginsWith("ALTER ", kOXAIgnoreCase) ||
                            firstWord.BeginsWith("DROP ", kOXAIgnoreCase);
    OXAString masked;
    const OXAUInt32 length = sql_i.GetLength();
    OXAUInt32 i = 0;
    while (i < length) {
        const char byte = sql_i[i];
        if (byte == '\'') {
            // A literal runs to the apostrophe that is not doubled.
            ++i;
            // If the closing apostrophe is missing, the literal runs to the end of the text, and
            // all of it is masked.
            while (i < length) {
                if (sql_i[i] == '\'') {
                    if (i + 1 < length && sql_i[i + 1] == '\'') {
                        // Steps over both apostrophes of a doubled one, which stands for an
                        // apostrophe inside the value.
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            masked += '?';
            continue;
        }
        // A digit starts a number only if the last character written is neither a letter nor a
        // digit; otherwise it belongs to a name.
        const bool startsNumber = !definition && OXAStringUtility::IsDigit(byte) &&
                                  (masked.IsEmpty() || !OXAStringUtility::IsAlphaDigit(masked[masked.GetLength() - 1]));
        if (startsNumber) {
            // Takes in the fraction and an exponent as well, so 1.5e-3 gives a single question
            // mark and leaves no digits behind.
            while (i < length && (OXAStringUtility::IsDigit(sql_i[i]) || sql_i[i] == '.'))
                ++i;
            if (i < length && (sql_i[i] == 'e' || sql_i[i] == 'E')) {
                ++i;
                if (i < length && (sql_i[i] == '+' || sql_i[i] == '-'))
                    ++i;
                while (i < length && OXAStringUtility::IsDigit(sql_i[i]))
                    ++i;
            }
            masked += '?';
            continue;
        }
        masked += byte;
        ++i;
    }
    return masked;
}
