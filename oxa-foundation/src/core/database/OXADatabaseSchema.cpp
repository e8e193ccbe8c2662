// Schema changes of OXADatabase: column definitions for the driver at hand,
// adding and dropping columns of a table that holds no records.
#include "OXADatabase.h"

#include "OXADatabaseConnectionPool.h"
#include "OXADatabaseFieldDescriptor.h"
#include "OXADatabaseNames.h"
#include "OXALogFile.h"
#include "OXAODBCStatementObserver.h"
#include "OXAStringUtility.h"

#include <sqlext.h>

namespace {

typedef OXADatabaseFieldDescriptor Descriptor;

constexpr OXAUInt32 kStatusHasRecords = OXA_FCC("MIRq");
constexpr OXAUInt32 kStatusFieldExists = OXA_FCC("MUnq");
constexpr OXAUInt32 kStatusNotFound = OXA_FCC("MNtF");
constexpr OXAUInt32 kStatusDriverRefused = OXA_FCC("MODr");
constexpr OXAUInt32 kStatusUnknown = OXA_FCC("MUnk");

constexpr OXAUInt32 kSupportDropColumn = 0x0008;
constexpr OXAUInt32 kSupportAnswersAlterTable = 0x0010;

const char* const kNoTypeMapping = "ODBC data type mapping not found.";
const char* const kTypeNotSupported = "Type not supported by ODBC driver.";
const char* const kTableChangedMeanwhileText = "The table was changed by another process meanwhile.";
const char* const kTableNotOpen = "The database is not open.";

// Longer than any table name the name rules make, so a table of the data
// source can never be taken for it.
const char* const kRebuildSuffix = "__oxa_rebuild_in_progress";

bool Succeeded(SQLRETURN result_i)
{
    return OXAODBCStatementObserver::Succeeded(result_i);
}

OXAString WithoutBackquotesAndHyphens(const OXAString& text_i)
{
    OXAString text(text_i);
    text.ReplaceAll('`', OXAString());
    text.ReplaceAll('-', OXAString());
    return text;
}

bool IsUniqueIDColumn(const OXADatabaseField& field_i)
{
    return field_i.GetName().CompareTo(kOXADatabaseIDFieldName, kOXAIgnoreCase) == kOXAEqual;
}

// The column as statements name it.
OXAString GetColumnName(const OXAString& name_i)
{
    OXAString column(name_i);
    OXADatabaseNames::TickReservedName(column);
    return column;
}

bool HasPlainType(const OXAODBCDataTypeMap& map_i, OXAUInt8 kind_i, OXAODBCDataType& type_o)
{
    return map_i.Find(Descriptor::MakeKindBits(kind_i), type_o);
}

// The definition's kind and length of a native kind; SQL kinds pass.
void MapNativeKind(const OXAODBCDataTypeMap& map_i, OXAUInt32& flags_io)
{
    OXAUInt8 kind = Descriptor::GetKind(flags_io);
    OXAUInt32 length = Descriptor::GetLength(flags_io);
    OXAODBCDataType type;
    switch (kind) {
    case Descriptor::kBooleanKind: kind = Descriptor::kBitKind; break;
    case Descriptor::kIntegerKind:
    case Descriptor::kUIntegerKind: kind = Descriptor::kSQLIntegerKind; break;
    case Descriptor::kFloatKind:
    case Descriptor::kNumberKind: kind = Descriptor::kDoubleKind; break;
    case Descriptor::kTextKind:
        for (OXAUInt8 candidate : {Descriptor::kVarCharKind, Descriptor::kCharKind, Descriptor::kLongVarCharKind}) {
            if (!HasPlainType(map_i, candidate, type))
                continue;
            kind = candidate;
            if (candidate == Descriptor::kLongVarCharKind)
                length = 0;
            break;
        }
        break;
    case Descriptor::kLongTextKind:
        for (OXAUInt8 candidate : {Descriptor::kLongVarCharKind, Descriptor::kVarCharKind, Descriptor::kCharKind}) {
            if (!HasPlainType(map_i, candidate, type))
                continue;
            kind = candidate;
            if (candidate != Descriptor::kLongVarCharKind)
                length |= type.GetFieldMaxLength() & Descriptor::kLengthMask;
            break;
        }
        break;
    default: break;
    }
    flags_io = (flags_io & ~(Descriptor::kKindMask | Descriptor::kLengthMask)) | Descriptor::MakeKindBits(kind) |
               (length & Descriptor::kLengthMask);
}

} // namespace

// ---------------------------------------------------------------------------
// Column definitions

OXAUInt32 OXADatabase::FieldInfo(const OXAString& name_i, OXAUInt32& flags_io, OXAString& definition_io)
{
    const OXAString column = GetColumnName(name_i);
    if (!myTypeMap) {
        myLastError = kNoTypeMapping;
        return kStatusUnknown;
    }
    MapNativeKind(*myTypeMap, flags_io);

    OXAODBCDataType type;
    if (!myTypeMap->Find(flags_io & (Descriptor::kKindMask | Descriptor::kAutoUniqueFlag), type)) {
        myLastError = kNoTypeMapping;
        return kStatusDriverRefused;
    }
    const OXAString typeName = type.GetFieldTypeName();

    bool sized = false;
    OXAUInt32 length = Descriptor::GetLength(flags_io);
    switch (Descriptor::GetKind(flags_io)) {
    case Descriptor::kNumericKind: case Descriptor::kDecimalKind:
        sized = true;
        break;
    case Descriptor::kSQLFloatKind: case Descriptor::kRealKind: case Descriptor::kDoubleKind:
        sized = OXADatabaseDialects::SizesFloats(myDialect);
        break;
    case Descriptor::kCharKind: case Descriptor::kTimeKind: case Descriptor::kTimestampKind:
    case Descriptor::kVarCharKind: case Descriptor::kBinaryKind: case Descriptor::kVarBinaryKind:
    case Descriptor::kWCharKind: case Descriptor::kWVarCharKind: {
        sized = true;
        if (length == 0)
            length = 250;
        // A type narrower than the default gets its own maximum as well.
        const OXAUInt32 maximum = type.GetFieldMaxLength();
        if (maximum != 0 && length > maximum)
            length = maximum;
        flags_io = (flags_io & ~Descriptor::kLengthMask) | (length & Descriptor::kLengthMask);
        break;
    }
    case Descriptor::kSQLIntegerKind: case Descriptor::kSmallIntKind: case Descriptor::kDateTimeKind:
    case Descriptor::kLongVarCharKind: case Descriptor::kLongVarBinaryKind: case Descriptor::kBigIntKind:
    case Descriptor::kTinyIntKind: case Descriptor::kBitKind: case Descriptor::kWLongVarCharKind:
        break;
    default:
        myLastError = kTypeNotSupported;
        return kStatusDriverRefused;
    }

    OXAString definition(column);
    definition += " ";
    if (sized) {
        OXAString sizedType(typeName);
        const OXAString size = "(" + OXAStringUtility::GetStringRepresentation(length) + ")";
        if (sizedType.Contains("()", kOXAIgnoreCase))
            sizedType.ReplaceAll("()", size, kOXAIgnoreCase);
        else
            sizedType += size;
        definition += sizedType;
    } else {
        definition += typeName;
    }
    if (flags_io & Descriptor::kAutoUniqueFlag)
        definition += " NOT NULL";
    else if (mySupportFlags & kSupportAnswersAlterTable)
        definition += " NULL";
    if ((mySupportFlags & kSupportAnswersAlterTable) && (flags_io & Descriptor::kUniqueFlag)) {
        flags_io |= Descriptor::kIndexedFlag;
        definition += " CONSTRAINT " + OXADatabaseDialects::UniqueConstraintName(myDialect, GetSQLName(), column) +
                      " UNIQUE";
    }
    definition_io += definition;
    return 0;
}

// ---------------------------------------------------------------------------
// Statements

SQLRETURN OXADatabase::ExecuteDefinition(const OXAString& sql_i, const char* functionName_i,
                                         const OXAString& addedColumn_i)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLRETURN result = SQLAllocHandle(SQL_HANDLE_STMT, myODBCConnection, &statement);
    if (result != SQL_SUCCESS) {
        if (statement != SQL_NULL_HSTMT && result == SQL_SUCCESS_WITH_INFO)
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
        if (functionName_i)
            ODBCGetErrorInfo(result, functionName_i, SQL_NULL_HSTMT, "SQLAllocHandle failed.", OXAString(), true,
                             true);
        return SQL_ERROR;
    }
    result = ExecuteStatement(statement, sql_i);
    // A copy of no rows may answer "no data"; it did what was asked.
    if (result == SQL_NO_DATA)
        result = SQL_SUCCESS;
    if (!Succeeded(result) && functionName_i) {
        const bool lostRace = addedColumn_i.IsNotEmpty() && HasColumn(addedColumn_i);
        ODBCGetErrorInfo(result, functionName_i, statement,
                         lostRace ? "SQLExecDirect failed: the column was added meanwhile." : "SQLExecDirect failed.",
                         sql_i, true, !lostRace);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return result;
}

bool OXADatabase::HasColumn(const OXAString& normalizedName_i)
{
    return Succeeded(ExecuteDefinition("SELECT " + GetColumnName(normalizedName_i) + " FROM " + GetSQLName() +
                                           " WHERE 1 = 0",
                                       nullptr));
}

OXAUInt32 OXADatabase::CheckSchemaChangeAllowed()
{
    if (!IsOpen()) {
        myLastError = kTableNotOpen;
        return kStatusNotFound;
    }
    // A count that failed is no zero: nothing may be dropped on it.
    OXAUInt32 count = 0;
    if (CountRecords(count) != 0)
        return kStatusDriverRefused;
    return count == 0 ? 0 : kStatusHasRecords;
}

// ---------------------------------------------------------------------------
// Adding and dropping columns

OXAUInt32 OXADatabase::AddField(const OXAString& name_i, const OXAUInt32& flags_i)
{
    StartCall();
    const OXAString name = OXADatabaseNames::NormalizeFieldName(name_i);
    if (OXAUInt32 status = CheckSchemaChangeAllowed()) {
        // A shape read before this open may be older than the table:
        // another server may have added the field and records since. Its
        // field is the one asked for, and the next open reads the table.
        if (status == kStatusHasRecords && myOpenedFromKnownShape && !FindField(OXAStringID(name, kOXAIgnoreCase)) &&
            HasColumn(name)) {
            if (myKnowledge)
                myKnowledge->HoldShapesBack();
            return kStatusFieldExists;
        }
        return status;
    }
    if (FindField(OXAStringID(name, kOXAIgnoreCase)))
        return kStatusFieldExists;
    const OXAUInt32 status = ODBCAddField(name, flags_i);
    if (status == 0)
        myLastError = name;
    return status;
}

OXAUInt32 OXADatabase::ODBCAddField(const OXAString& normalizedName_i, const OXAUInt32& flags_i)
{
    SchemaChanging();
    OXAUInt32 flags = flags_i;
    OXAUInt32 status = 0;
    // A driver that adds a unique column as asked needs no new table.
    const bool rebuilds = myDialect != OXADatabaseDialect::kPostgreSQL;
    if ((flags & Descriptor::kUniqueFlag) && rebuilds) {
        bool swapped = false;
        status = RebuildTable(nullptr, normalizedName_i, flags, "AddField", swapped);
        if (!swapped)
            return status;
    } else {
        OXAString sql = "ALTER TABLE " + GetSQLName() + " ADD ";
        if (OXAUInt32 refused = FieldInfo(normalizedName_i, flags, sql))
            return refused;
        WriteToLog(sql, OXALogFile::kNoteEvent);
        // Another server on the same database may add the same field at the
        // same moment: the caller reads the table again and finds it there.
        if (!Succeeded(ExecuteDefinition(sql, "AddField", normalizedName_i))) {
            if (!HasColumn(normalizedName_i))
                return kStatusDriverRefused;
            if (myKnowledge)
                myKnowledge->HoldShapesBack();
            return kStatusFieldExists;
        }
        const OXAString comment = OXADatabaseDialects::FractionDigitsComment(
            myDialect, GetSQLName(), GetColumnName(normalizedName_i),
            Descriptor::IsFloatKind(Descriptor::GetKind(flags)) ? Descriptor::GetLength(flags) : 0);
        if (comment.IsNotEmpty() && !Succeeded(ExecuteDefinition(comment, "AddField")))
            return kStatusDriverRefused;
    }
    AddFieldToList(normalizedName_i, flags);
    // A rebuilt table holds the fields' columns only, in list order.
    if ((flags_i & Descriptor::kUniqueFlag) && rebuilds)
        NumberColumnsByList();
    if (flags & Descriptor::kIndexedFlag) {
        const OXAString indexName = WithoutBackquotesAndHyphens("index" + GetSQLName() + "_" + normalizedName_i);
        const OXAString sql = "CREATE INDEX " + indexName + " ON " + GetSQLName() + "(" + normalizedName_i + ")";
        if (!Succeeded(ExecuteDefinition(sql, "AddField")))
            status = kStatusDriverRefused;
    }
    return status;
}

OXAUInt32 OXADatabase::DeleteField(const OXAString& name_i)
{
    StartCall();
    const OXAString name = OXADatabaseNames::NormalizeFieldName(name_i);
    if (OXAUInt32 status = CheckSchemaChangeAllowed())
        return status;
    return ODBCDeleteField(name);
}

OXAUInt32 OXADatabase::ODBCDeleteField(const OXAString& normalizedName_i)
{
    SchemaChanging();
    OXADatabaseField* field = FindField(OXAStringID(normalizedName_i, kOXAIgnoreCase));
    if (!field) {
        myLastError = normalizedName_i;
        return kStatusNotFound;
    }
    OXAUInt32 status = 0;
    if (mySupportFlags & kSupportDropColumn) {
        if (field->GetFlags() & Descriptor::kUniqueFlag) {
            const OXAString sql = "ALTER TABLE " + GetSQLName() + " DROP CONSTRAINT " +
                                  OXADatabaseDialects::UniqueConstraintName(myDialect, GetSQLName(), normalizedName_i);
            if (!Succeeded(ExecuteDefinition(sql, "DeleteField")))
                return kStatusDriverRefused;
        }
        if (!Succeeded(ExecuteDefinition("ALTER TABLE " + GetSQLName() + " DROP COLUMN " + normalizedName_i,
                                         "DeleteField")))
            return kStatusDriverRefused;
        // The columns after the dropped one move up.
        const OXAUInt16 dropped = field->GetColumn();
        for (OXADatabaseField* later = myFirstField.get(); later; later = later->GetNextField())
            if (later->GetColumn() > dropped)
                later->SetColumn(static_cast<OXAUInt16>(later->GetColumn() - 1));
        if (myColumnCount > 0)
            --myColumnCount;
        RemoveField(field);
        return status;
    } else {
        OXAUInt32 noFlags = 0;
        bool swapped = false;
        status = RebuildTable(field, OXAString(), noFlags, "DeleteField", swapped);
        // A swapped table lacks the column even when an index could not be
        // made again: the field goes with it.
        if (!swapped)
            return status;
    }
    RemoveField(field);
    NumberColumnsByList();
    return status;
}

void OXADatabase::NumberColumnsByList()
{
    myColumnCount = 0;
    for (OXADatabaseField* field = myFirstField.get(); field; field = field->GetNextField())
        field->SetColumn(static_cast<OXAUInt16>(++myColumnCount));
}

// Under the rebuild's write lock: the table must still hold exactly the
// columns this table knows, or the rebuild would drop another process's.
OXAUInt32 OXADatabase::CheckRebuildStillFits(const OXAString& newName_i)
{
    if (newName_i.IsNotEmpty() && HasColumn(newName_i)) {
        // Another process added the field first, as an ALTER that lost would say.
        if (myKnowledge)
            myKnowledge->HoldShapesBack();
        return kStatusFieldExists;
    }
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, myODBCConnection, &statement)))
        return kStatusDriverRefused;
    SQLSMALLINT columns = 0;
    const bool counted = Succeeded(ExecuteStatement(statement, "SELECT * FROM " + GetSQLName() + " WHERE 1 = 0")) &&
                         Succeeded(SQLNumResultCols(statement, &columns));
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    if (!counted)
        return kStatusDriverRefused;
    if (static_cast<OXAUInt32>(columns) != myColumnCount) {
        if (myKnowledge)
            myKnowledge->HoldShapesBack();
        myLastError = kTableChangedMeanwhileText;
        WriteToLog("ODBC: " + GetSQLName() + " was changed by another process; it is not rebuilt.",
                   OXALogFile::kWarningEvent);
        return kStatusDriverRefused;
    }
    return 0;
}

OXAUInt32 OXADatabase::RebuildTable(const OXADatabaseField* dropped_i, const OXAString& newName_i,
                                    OXAUInt32& newFlags_io, const char* functionName_i, bool& swapped_o)
{
    swapped_o = false;
    // The new table is made of the fields: a column without one (binary,
    // time) would be lost.
    if (myColumnCount != myFieldCount) {
        myLastError = kTypeNotSupported;
        return kStatusDriverRefused;
    }
    const OXAString table = GetSQLName();
    OXAString columns, columnsCopied;
    for (OXADatabaseField* field = myFirstField.get(); field; field = field->GetNextField()) {
        if (field == dropped_i)
            continue;
        OXAString definition;
        if (IsUniqueIDColumn(*field)) {
            definition = " " + OXADatabaseDialects::IDColumnDefinition(myDialect, "INTEGER", table);
        } else {
            // A column without a definition would be lost: no rebuild.
            OXAUInt32 flags = field->GetFlags();
            if (OXAUInt32 status = FieldInfo(field->GetName(), flags, definition))
                return status;
        }
        if (columns.IsNotEmpty()) {
            columns += ", ";
            columnsCopied += ", ";
        }
        columns += definition;
        columnsCopied += GetColumnName(field->GetName());
    }
    if (newName_i.IsNotEmpty()) {
        OXAString definition;
        if (OXAUInt32 status = FieldInfo(newName_i, newFlags_io, definition))
            return status;
        if (columns.IsNotEmpty())
            columns += ", ";
        columns += definition;
    }

    OXAString stripped(table);
    stripped.Trim('`', kOXAToEnd);
    const OXAString temporary = GetColumnName(stripped + kRebuildSuffix);

    // No statement may still read the table when it is dropped.
    CloseCursor();
    // On SQLite the swap is one transaction under the write lock: another
    // process never finds the table missing between the drop and the rename
    // (it would make an empty one), and one that rebuilt it meanwhile is seen.
    const bool inTransaction = myDialect == OXADatabaseDialect::kSQLite;
    if (inTransaction) {
        if (!Succeeded(ExecuteDefinition("BEGIN IMMEDIATE", functionName_i)))
            return kStatusDriverRefused;
        if (OXAUInt32 status = CheckRebuildStillFits(newName_i)) {
            ExecuteDefinition("ROLLBACK", nullptr);
            return status;
        }
    }
    const auto giveUp = [&]() {
        if (inTransaction)
            ExecuteDefinition("ROLLBACK", nullptr);
        else
            ExecuteDefinition("DROP TABLE " + temporary, nullptr);
        return kStatusDriverRefused;
    };
    // What an interrupted rebuild left behind.
    ExecuteDefinition("DROP TABLE " + temporary, nullptr);
    if (!Succeeded(ExecuteDefinition("CREATE TABLE " + temporary + "(" + columns + ")", functionName_i)))
        return giveUp();
    // The old table goes only once its rows are safe in the new one.
    const bool copied = columnsCopied.IsEmpty() ||
                        Succeeded(ExecuteDefinition("INSERT INTO " + temporary + " (" + columnsCopied + ") SELECT " +
                                                        columnsCopied + " FROM " + table,
                                                    functionName_i));
    if (!copied || !Succeeded(ExecuteDefinition("DROP TABLE " + table, functionName_i)))
        return giveUp();
    if (!Succeeded(ExecuteDefinition("ALTER TABLE " + temporary + " RENAME TO " + table, functionName_i))) {
        if (inTransaction)
            return giveUp();
        WriteToLog("ODBC: The rows of " + table + " are kept in " + temporary + ".", OXALogFile::kErrorEvent);
        return kStatusDriverRefused;
    }
    if (inTransaction && !Succeeded(ExecuteDefinition("COMMIT", functionName_i)))
        return giveUp();
    swapped_o = true;

    // The old table's indexes went with it.
    OXAUInt32 status = 0;
    for (OXADatabaseField* field = myFirstField.get(); field; field = field->GetNextField()) {
        const OXAUInt32 flags = field->GetFlags();
        if (field == dropped_i || IsUniqueIDColumn(*field) || !(flags & Descriptor::kIndexedFlag) ||
            (flags & Descriptor::kAutoUniqueFlag))
            continue;
        const OXAString indexName = WithoutBackquotesAndHyphens("index_" + table + "_" + field->GetName());
        const OXAString sql = "CREATE INDEX " + indexName + " ON " + table + "(" + field->GetSQLString() + ")";
        if (!Succeeded(ExecuteDefinition(sql, functionName_i))) {
            status = kStatusDriverRefused;
            break;
        }
    }
    return status;
}
