// The result cursor of OXADatabase: moves through the open search result,
// loads rows into the field objects, counts rows, and the typed access to
// the field values by name.
#include "OXADatabase.h"
#include "OXADatabaseConnectionPool.h"

#include "OXADatabaseBufferTypes.h"
#include "OXADatabaseFieldDescriptor.h"
#include "OXADatabaseNames.h"
#include "OXADatabaseRecordKey.h"
#include "OXADatabaseRowBinding.h"
#include "OXAODBCStatementObserver.h"
#include "OXAStringUtility.h"

#include <sqlext.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

typedef OXADatabaseFieldDescriptor Descriptor;

// The functions below return zero on success. On failure they return one of these codes or
// whatever ODBCGetErrorInfo yields, so callers test the status against zero.
constexpr OXAUInt32 kStatusEndOfResult = OXA_FCC("MEOF");
constexpr OXAUInt32 kStatusBeforeResult = OXA_FCC("MBOF");
constexpr OXAUInt32 kStatusNotFound = OXA_FCC("MNtF");
constexpr OXAUInt32 kStatusWrongType = OXA_FCC("MITp");
constexpr OXAUInt32 kStatusDriverRefused = OXA_FCC("MODr");
constexpr OXAUInt32 kStatusUnknown = OXA_FCC("MUnk");

const char* const kNotSupported = "The ODBC driver does not support this operation.";
const char* const kNoTypeMapping = "ODBC data type mapping not found.";

// Character columns are read in pieces of this size (one byte for the
// NUL); a longer value takes several reads and is kept whole.
constexpr SQLLEN kColumnPieceSize = 4096;

// The callers rely on SQL_NO_DATA not counting as success: the row-counting loop in CountRows ends
// on it, and the moves test for it separately.
bool Succeeded(SQLRETURN result_i)
{
    return OXAODBCStatementObserver::Succeeded(result_i);
}

// The whole value of a character column; false when the read failed.
bool ReadTextColumn(SQLHSTMT statement_i, SQLUSMALLINT column_i, OXAString& text_o, bool& null_o,
                    SQLRETURN& result_o)
{
    // A text of 10000 characters takes three reads: two cut pieces of 4095 characters each, then
    // the remaining 1810, which the driver reports with plain SQL_SUCCESS and which ends the loop.
    char piece[kColumnPieceSize];
    text_o.Empty();
    null_o = false;
    for (;;) {
        SQLLEN indicator = 0;
        result_o = SQLGetData(statement_i, column_i, SQL_C_CHAR, piece, kColumnPieceSize, &indicator);
        // The driver answers this once the column has been handed over completely, so the text
        // gathered so far is the result. result_o stays SQL_NO_DATA although the function returns
        // true, so a caller that tests it afterwards must reset it first.
        if (result_o == SQL_NO_DATA)
            return true;
        if (!Succeeded(result_o))
            return false;
        if (indicator == SQL_NULL_DATA) {
            null_o = true;
            return true;
        }
        // A piece that did not fit fills the buffer but its terminator.
        const bool whole = result_o == SQL_SUCCESS || (indicator != SQL_NO_TOTAL && indicator < kColumnPieceSize);
        // The indicator gives the length that was left before this read, without the NUL. With
        // 4095 left the rest just fits and is whole; with 4096 left the driver delivers 4095 and
        // another round is needed.
        const SQLLEN length = whole ? indicator : kColumnPieceSize - 1;
        if (length > 0)
            text_o.Append(piece, static_cast<OXAUInt32>(length));
        if (whole)
            return true;
    }
}

// Takes either of the two text classes, which have no common setter here. A field of another class
// is left as it is, without any report.
void SetTextValue(OXADatabaseField* field_i, const OXAString& text_i)
{
    if (OXATextField* text = OXADatabaseField::CastTo<OXATextField>(field_i))
        text->SetValue(text_i);
    else if (OXALongTextField* longText = OXADatabaseField::CastTo<OXALongTextField>(field_i))
        longText->SetValue(text_i);
}

// Capability bits of the manager's probe: SQLGetData on any column and on
// a bound one.
constexpr OXAUInt32 kSupportGetDataAnyColumn = 0x0100;
constexpr OXAUInt32 kSupportGetDataBound = 0x0200;

// The typed accessors remember this many names.
constexpr size_t kRememberedFieldLookups = 16;

// The rows the stepping search moves forward by, from how far it is away.
SQLLEN GetStepSize(double difference_i)
{
    // The stride shrinks as the target gets near. For identifier 1234 in a gapless list starting
    // at 1, the search goes to 1001, then by 50 to 1151, then by 10 to 1241, which is past the
    // target; StepToRecord walks the last 7 rows back singly.
    if (difference_i < 100)
        return 10;
    if (difference_i < 1000)
        return 50;
    if (difference_i < 10000)
        return 1000;
    if (difference_i < 50000)
        return 5000;
    return 10000;
}

// Marks the field as read NULL among the literals being read (value
// locking): RememberReadValues keeps the mark.
void MarkReadNull(std::vector<OXAString>& literals_io, const OXADatabaseField* first_i,
                  const OXADatabaseField* field_i)
{
    // The literals run parallel to the field list, so the field's position in the list is its
    // index. A field that is not in the list gives an index past the end and marks nothing.
    size_t index = 0;
    for (const OXADatabaseField* field = first_i; field && field != field_i; field = field->GetNextField())
        ++index;
    if (index < literals_io.size())
        literals_io[index] = "NULL";
}

} // namespace

// ---------------------------------------------------------------------------
// Loading a row

OXAUInt32 OXADatabase::ODBCPopulateFields(void* statement_i, const unsigned int& identifier_i)
{
    // The order matters: LoadRow leaves its "NULL" marks in myReadLiterals, and RememberReadValues
    // then turns them into the final literals. It runs after a failed load too, using whatever the
    // fields hold by then.
    const OXAUInt32 status = LoadRow(statement_i, identifier_i);
    if (myLockingMode == kLockingValues)
        RememberReadValues();
    return status;
}

// Stores one literal for each field, in list order, as the value that was read. An integer field
// whose column was NULL holds 0, so with a literal of 0 its entry becomes "NULL=0", while a column
// that really held 0 gives "0".
void OXADatabase::RememberReadValues()
{
    // A column the load found NULL (marked "NULL" by LoadRow) is kept as
    // "NULL=" and the literal it read as: left so, the update fills it in
    // only while it is still NULL.
    const bool marked = myReadLiterals.size() == myFieldCount;
    // The size had to be compared before this resize, which would make it match in every case and
    // let entries of an older field list pass for marks of this row.
    myReadLiterals.resize(myFieldCount);
    myReadListVersion = myFieldListVersion;
    size_t index = 0;
    for (const OXADatabaseField* field = myFirstField.get(); field; field = field->GetNextField(), ++index) {
        const bool readNull = marked && myReadLiterals[index] == "NULL";
        OXAString literal;
        GetValueLiteral(*field, false, literal, myDialect);
        myReadLiterals[index] = readNull && literal != "NULL" ? "NULL=" + literal : literal;
    }
}

// Reads the current row of the statement into the fields. The search statement's row comes from
// the bound buffers if the binding fits the field list; otherwise each column is fetched with
// SQLGetData. A non-zero identifier means the caller already knows the first field's value and may
// have read its column, so that column is not read again.
OXAUInt32 OXADatabase::LoadRow(void* statement_i, const unsigned int& identifier_i)
{
    SQLHSTMT statement = static_cast<SQLHSTMT>(statement_i);
    if (myRowBinding && statement == myODBCStatement && identifier_i == 0) {
        if (myRowBinding->GetListVersion() == myFieldListVersion)
            return LoadBoundRow();
        // The binding was made for an earlier field list, so its columns no longer pair with the
        // fields by position. The row is read column by column instead.
        DropRowBinding();
    }
    // Fields that are skipped below, and texts or numbers read as NULL or empty, are not set
    // again. Without this they would keep the values of the previous row.
    ClearAllFields();
    const bool marksNulls = myLockingMode == kLockingValues;
    if (marksNulls)
        myReadLiterals.assign(myFieldCount, OXAString());
    // A field whose column the result lacks stays cleared.
    SQLSMALLINT resultColumns = 0;
    // When the column count cannot be read it is taken as zero, so the loop below skips each field
    // and they stay cleared.
    if (!Succeeded(SQLNumResultCols(statement, &resultColumns)))
        resultColumns = 0;
    OXADatabaseField* field = myFirstField.get();
    // Both conditions on the field matter: only the first field is filled from the identifier, and
    // only if it carries the identifier name. StepToRecord is entered under the same conditions,
    // so its identifier ends up here.
    if (identifier_i != 0 && field &&
        field->GetName().CompareTo(kOXADatabaseIDFieldName, kOXAIgnoreCase) == kOXAEqual) {
        const OXAUInt8 kind = field->GetKind();
        if (Descriptor::IsTextKind(kind))
            SetTextValue(field, OXAStringUtility::GetStringRepresentation(static_cast<OXAUInt32>(identifier_i)));
        else if (OXANumberField* number = OXADatabaseField::CastTo<OXANumberField>(field))
            number->SetValue(OXANumber(identifier_i));
        else if (OXAIntegerField* integer = OXADatabaseField::CastTo<OXAIntegerField>(field))
            integer->SetValue(static_cast<int>(identifier_i));
        else if (OXAFloatField* floating = OXADatabaseField::CastTo<OXAFloatField>(field))
            floating->SetValue(static_cast<double>(identifier_i));
        else if (OXABooleanField* truth = OXADatabaseField::CastTo<OXABooleanField>(field))
            truth->SetValue(identifier_i != 0);
        field = field->GetNextField();
    }

    for (; field; field = field->GetNextField()) {
        const SQLUSMALLINT column = field->GetColumn();
        if (column == 0 || column > static_cast<SQLUSMALLINT>(resultColumns))
            continue;
        OXAODBCDataType type;
        const OXAUInt8 kind = field->GetKind();
        // Only the existence of a mapping counts; the type found is not used further. A kind
        // without one ends the load, and the fields before it keep what was just read.
        if (!myTypeMap || !myTypeMap->Find(Descriptor::MakeKindBits(kind), type)) {
            myLastError = kNoTypeMapping;
            return kStatusDriverRefused;
        }
        SQLRETURN result = SQL_SUCCESS;
        SQLLEN indicator = 0;
        // The field's class picks the C type for SQLGetData. The driver leaves the target alone
        // for NULL, and the field then gets zero or false, so NULL can afterwards be told from a
        // stored zero only by the mark set below.
        if (OXAFloatField* floating = OXADatabaseField::CastTo<OXAFloatField>(field)) {
            double value = 0.0;
            result = SQLGetData(statement, column, SQL_C_DOUBLE, &value, 0, &indicator);
            floating->SetValue(indicator == SQL_NULL_DATA ? 0.0 : value);
        } else if (OXAIntegerField* integer = OXADatabaseField::CastTo<OXAIntegerField>(field)) {
            SQLINTEGER value = 0;
            result = SQLGetData(statement, column, SQL_C_SLONG, &value, 0, &indicator);
            integer->SetValue(indicator == SQL_NULL_DATA ? 0 : static_cast<int>(value));
        } else if (OXABooleanField* truth = OXADatabaseField::CastTo<OXABooleanField>(field)) {
            unsigned char value = 0;
            result = SQLGetData(statement, column, SQL_C_BIT, &value, 1, &indicator);
            truth->SetValue(indicator != SQL_NULL_DATA && value != 0);
        } else {
            // Numbers and texts as characters.
            OXAString text;
            bool null = false;
            if (ReadTextColumn(statement, column, text, null, result)) {
                // ReadTextColumn may succeed with SQL_NO_DATA left in result, which the check at
                // the end of the loop would take for a failed read.
                result = SQL_SUCCESS;
                if (null)
                    indicator = SQL_NULL_DATA;
                // NULL and empty text leave the field as ClearAllFields set it, and no OXANumber
                // is built from an empty string.
                if (!null && text.IsNotEmpty()) {
                    if (OXANumberField* number = OXADatabaseField::CastTo<OXANumberField>(field))
                        number->SetValue(OXANumber(text));
                    else
                        SetTextValue(field, text);
                }
            }
        }
        if (marksNulls && Succeeded(result) && indicator == SQL_NULL_DATA)
            MarkReadNull(myReadLiterals, myFirstField.get(), field);
        if (!Succeeded(result)) {
            // The status these calls return is dropped; a failed column read is reported to the
            // caller as kStatusUnknown whatever the driver said.
            ODBCGetErrorInfo(result, "PopulateFields", statement, "SQLGetData failed.", OXAString(), true, true);
            ODBCGetErrorInfo(result, "PopulateFields", statement, "An unknown error occurred.", OXAString(), true,
                             true);
            return kStatusUnknown;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Loading a row from bound columns

void OXADatabase::BindSearchColumns()
{
    // Both capabilities are needed because LoadBoundRow reads a value that was cut in its buffer
    // again with SQLGetData. That column is bound, and further bound columns may follow it; ODBC
    // drivers need not allow either.
    const OXAUInt32 needed = kSupportGetDataBound | kSupportGetDataAnyColumn;
    // Each field's kind must have a type mapping. LoadBoundRow makes no such check, so a list with
    // an unmapped kind is left to the SQLGetData path in LoadRow, which refuses it with a message.
    bool bindable = (mySupportFlags & needed) == needed && myFirstField && myTypeMap;
    for (const OXADatabaseField* field = myFirstField.get(); bindable && field; field = field->GetNextField()) {
        OXAODBCDataType type;
        bindable = myTypeMap->Find(Descriptor::MakeKindBits(field->GetKind()), type);
    }
    SQLSMALLINT columns = 0;
    if (bindable)
        bindable = Succeeded(SQLNumResultCols(myODBCStatement, &columns)) && columns > 0;
    if (!bindable) {
        DropRowBinding();
        return;
    }
    // An existing binding object is used again for the new search. If Bind fails, the object is
    // discarded and rows are read with SQLGetData, which is slower but gives the same fields.
    if (!myRowBinding)
        myRowBinding = std::make_unique<OXADatabaseRowBinding>();
    if (!myRowBinding->Bind(myODBCStatement, myFirstField.get(), columns, myFieldListVersion))
        myRowBinding.reset();
}

// The same version test as in LoadRow: a binding made before the field list changed does not
// count.
bool OXADatabase::ReadsBoundColumns() const
{
    return myRowBinding && myRowBinding->GetListVersion() == myFieldListVersion;
}

void OXADatabase::DropRowBinding()
{
    if (!myRowBinding)
        return;
    // The driver holds the addresses of the buffers, so they have to be unbound before the binding
    // object that owns them goes. Otherwise the next fetch would write into freed memory.
    myRowBinding->Unbind(myODBCStatement);
    myRowBinding.reset();
}

// The fetch has already put the row into the bound buffers; this only copies it into the fields.
// It may be called only while the binding's list version equals myFieldListVersion, because fields
// and bound columns are paired by index alone.
OXAUInt32 OXADatabase::LoadBoundRow()
{
    ClearAllFields();
    const bool marksNulls = myLockingMode == kLockingValues;
    if (marksNulls)
        myReadLiterals.assign(myFieldCount, OXAString());
    size_t index = 0;
    for (OXADatabaseField* field = myFirstField.get(); field; field = field->GetNextField(), ++index) {
        const OXADatabaseRowBinding::Column& bound = myRowBinding->GetColumn(index);
        // No column in the result: the field stays cleared.
        if (bound.number == 0)
            continue;
        // The buffer's content means nothing for a NULL column, so the indicator decides before
        // any value is used. The index is at hand here, so the mark is set directly, without the
        // list walk of MarkReadNull.
        const bool null = bound.indicator == SQL_NULL_DATA;
        if (null && marksNulls && index < myReadLiterals.size())
            myReadLiterals[index] = "NULL";
        // The casts below are used without a null check: the class recorded at binding time must
        // be that of the field at the same index. The version check in LoadRow stands for that.
        switch (bound.fieldClass) {
        case OXADatabaseField::kFloatFieldClass: {
            double value = 0.0;
            // The buffer is plain bytes; copying the value out avoids relying on its alignment.
            std::memcpy(&value, bound.buffer.data(), sizeof value);
            OXADatabaseField::CastTo<OXAFloatField>(field)->SetValue(null ? 0.0 : value);
            break;
        }
        case OXADatabaseField::kIntegerFieldClass: {
            SQLINTEGER value = 0;
            std::memcpy(&value, bound.buffer.data(), sizeof value);
            OXADatabaseField::CastTo<OXAIntegerField>(field)->SetValue(null ? 0 : static_cast<int>(value));
            break;
        }
        case OXADatabaseField::kBooleanFieldClass:
            OXADatabaseField::CastTo<OXABooleanField>(field)->SetValue(!null && bound.buffer[0] != 0);
            break;
        default: {
            if (null)
                break;
            OXAString text;
            if (OXADatabaseRowBinding::IsCut(bound)) {
                // Read again whole; the cut buffer is never used.
                SQLRETURN result = SQL_SUCCESS;
                bool readNull = false;
                if (!ReadTextColumn(myODBCStatement, bound.number, text, readNull, result)) {
                    ODBCGetErrorInfo(result, "PopulateFields", myODBCStatement, "SQLGetData failed.", OXAString(),
                                     true, true);
                    ODBCGetErrorInfo(result, "PopulateFields", myODBCStatement, "An unknown error occurred.",
                                     OXAString(), true, true);
                    return kStatusUnknown;
                }
                // The second read delivers its own NULL indicator, and a NULL found there leaves
                // the field cleared like one found in the buffer.
                if (readNull)
                    break;
            } else if (bound.indicator > 0) {
                // For a text that fits, the indicator is its length without the NUL, for example 5
                // for "Hello". A length of zero leaves the text empty and the field cleared.
                text.Assign(bound.buffer.data(), static_cast<OXAUInt32>(bound.indicator));
            }
            if (text.IsEmpty())
                break;
            if (OXANumberField* number = OXADatabaseField::CastTo<OXANumberField>(field))
                number->SetValue(OXANumber(text));
            else
                SetTextValue(field, text);
            break;
        }
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Moves

SQLRETURN OXADatabase::Fetch(SQLSMALLINT orientation_i, SQLLEN offset_i)
{
    // A move before any search asks the table's own statement, which has no
    // result, and reports what it answers.
    if (myODBCStatement == SQL_NULL_HSTMT)
        OwnStatement();
    // The moves and searches in the open result all fetch through here. With columns bound, this
    // call also fills the buffers that LoadBoundRow reads, so the fields must be loaded before the
    // next fetch overwrites them.
    const SQLRETURN result = SQLFetchScroll(myODBCStatement, orientation_i, offset_i);
    // A forward-only cursor that ran out is at its end for good.
    if (result == SQL_NO_DATA)
        myLentEnded = true;
    return result;
}

// No fetch is made, so the cursor and the fields stay on the row they were on.
OXAUInt32 OXADatabase::ReportUnsupportedMove()
{
    myLastError = kNotSupported;
    return kStatusDriverRefused;
}

// The common end of the single moves. The caller chooses what running out of rows means, past the
// end or before the start. In that case, and on an error, the fields keep the previous row's
// values; myFirstFetch is cleared only once a row was really fetched.
OXAUInt32 OXADatabase::FinishMove(SQLRETURN result_i, const char* functionName_i, OXAUInt32 noData_i)
{
    if (result_i == SQL_NO_DATA)
        return noData_i;
    if (!Succeeded(result_i))
        return ODBCGetErrorInfo(result_i, functionName_i, myODBCStatement, "SQLFetchScroll failed.", OXAString(),
                                true, true);
    myFirstFetch = false;
    return ODBCPopulateFields(myODBCStatement, 0);
}

// Goes to the first row by the best means the cursor has, without loading it. When supported_o
// comes back false, the SQL_ERROR returned did not come from the driver, so callers must test
// supported_o before they look at the result.
SQLRETURN OXADatabase::FetchFirst(bool& supported_o)
{
    supported_o = true;
    if (myCursorMode & kCursorCanFetchAbsolute)
        return Fetch(SQL_FETCH_FIRST, 1);
    if (myCursorMode & kCursorCanFetchRelative) {
        // Back until before the first row, then one forward.
        SQLRETURN result;
        // From row 4 this takes four steps back, to rows 3, 2, 1 and then before the start, and
        // the fetch after the loop lands on row 1. A real error ends the walk at once.
        while ((result = Fetch(SQL_FETCH_PRIOR, 1)) != SQL_NO_DATA)
            if (!Succeeded(result))
                return result;
        return Fetch(SQL_FETCH_NEXT, 1);
    }
    // A forward-only cursor reaches its first row just once, with its very first fetch. The flag
    // is not cleared here; FinishMove and ODBCMoveToRecord do that.
    if (myFirstFetch)
        return Fetch(SQL_FETCH_NEXT, 1);
    supported_o = false;
    return SQL_ERROR;
}

// Unlike the other moves, this one leaves myJumpMade alone, so an ODBCJump that follows can still
// find its offset already covered. An empty result gives the end-of-result status.
OXAUInt32 OXADatabase::ODBCMoveFirstRecord()
{
    bool supported = true;
    const SQLRETURN result = FetchFirst(supported);
    if (!supported)
        return ReportUnsupportedMove();
    return FinishMove(result, "MoveFirstRecord", kStatusEndOfResult);
}

OXAUInt32 OXADatabase::ODBCMoveLastRecord()
{
    myJumpMade = 0;
    SQLRETURN result;
    if (myCursorMode & kCursorCanFetchAbsolute) {
        result = Fetch(SQL_FETCH_LAST, 1);
    } else if (myCursorMode & kCursorCanFetchRelative) {
        // Without absolute moves the cursor runs forward until it is past the last row, then takes
        // one step back. In an empty result that step finds no row either, and the end-of-result
        // status is returned.
        while ((result = Fetch(SQL_FETCH_NEXT, 1)) != SQL_NO_DATA)
            if (!Succeeded(result))
                return FinishMove(result, "MoveLastRecord", kStatusEndOfResult);
        result = Fetch(SQL_FETCH_PRIOR, 1);
    } else {
        return ReportUnsupportedMove();
    }
    return FinishMove(result, "MoveLastRecord", kStatusEndOfResult);
}

OXAUInt32 OXADatabase::ODBCMoveNextRecord()
{
    myJumpMade = 0;
    return FinishMove(Fetch(SQL_FETCH_NEXT, 1), "MoveNextRecord", kStatusEndOfResult);
}

OXAUInt32 OXADatabase::ODBCMovePrevRecord()
{
    myJumpMade = 0;
    // Stepping back needs the relative capability; the absolute one alone is not accepted. Moving
    // back from the first row gives kStatusBeforeResult and keeps that row's values in the fields.
    if (!(myCursorMode & kCursorCanFetchRelative))
        return ReportUnsupportedMove();
    return FinishMove(Fetch(SQL_FETCH_PRIOR, 1), "MovePrevRecord", kStatusBeforeResult);
}

OXAUInt32 OXADatabase::ODBCJump(const unsigned int& count_i)
{
    // A window starts at its offset: the caller's jump there is made.
    const OXAUInt32 made = myJumpMade;
    // Cleared before anything else, so a jump already made is credited once. With myJumpMade at
    // 20, a first jump of 20 returns without a fetch, and a second one moves 20 rows. A different
    // count is carried out in full.
    myJumpMade = 0;
    if (count_i == 0 || (made != 0 && count_i == made))
        return 0;
    if (myCursorMode & kCursorCanFetchRelative) {
        // The unsigned count is reinterpreted as signed, so on such a cursor 4294967295 becomes -1
        // and moves one row back.
        const SQLLEN offset = static_cast<OXASInt32>(count_i);
        const SQLRETURN result = Fetch(SQL_FETCH_RELATIVE, offset);
        if (result == SQL_NO_DATA)
            return kStatusEndOfResult;
        if (!Succeeded(result))
            return ODBCGetErrorInfo(result, "Jump", myODBCStatement, "SQLFetchScroll failed.", OXAString(), true,
                                    true);
        myFirstFetch = false;
        return ODBCPopulateFields(myODBCStatement, 0);
    }
    // Row by row. iODBC refuses SQLFetch on a cursor that SQLFetchScroll
    // has moved (function sequence error), so the next fetch is scrolled too.
    myFirstFetch = false;
    // The rows passed over are fetched but not loaded. A jump of 3 from row 2 fetches rows 3, 4
    // and 5 and loads row 5. If the result ends on the way, the fields keep the values they had
    // before the jump.
    for (unsigned int i = 0; i < count_i; ++i) {
        const SQLRETURN result = Fetch(SQL_FETCH_NEXT, 1);
        if (result == SQL_NO_DATA)
            return kStatusEndOfResult;
        if (!Succeeded(result))
            return ODBCGetErrorInfo(result, "Jump", myODBCStatement, "SQLFetchScroll failed.", OXAString(), true,
                                    true);
    }
    return ODBCPopulateFields(myODBCStatement, 0);
}

// ---------------------------------------------------------------------------
// Moving to a record by its unique identifier

OXAUInt32 OXADatabase::ODBCMoveToRecord(void* buffer_i, const unsigned int& size_i, const unsigned int& bufferType_i)
{
    // Starts at the first row and tries the stepping search if the cursor and the identifier field
    // allow it; in all other cases, or if stepping misses, it compares row by row. Either way the
    // fields hold the record when zero is returned.
    myJumpMade = 0;
    const OXADatabaseField* uniqueField = FindUniqueIDField();
    if (!uniqueField) {
        myLastError = kNoUniqueIDFieldText;
        return kStatusNotFound;
    }
    // The key is decoded to suit the class of the unique field. This comes before any fetch, so a
    // refused key leaves the cursor where it was.
    OXADatabaseRecordKey key;
    const char* refusal = nullptr;
    if (const OXAUInt32 status =
            OXADatabaseRecordKey::Decode(buffer_i, size_i, bufferType_i, uniqueField->GetFieldClass(), key, refusal)) {
        myLastError = refusal;
        return status;
    }

    bool supported = true;
    const bool forwardOnly = !(myCursorMode & (kCursorCanFetchAbsolute | kCursorCanFetchRelative));
    SQLRETURN result = FetchFirst(supported);
    if (!supported)
        return ReportUnsupportedMove();
    // FetchFirst has used up the one chance of a forward-only cursor to stand on its first row.
    // Clearing the flag makes a later move to the first row be refused instead of silently going
    // to the next one.
    if (forwardOnly)
        myFirstFetch = false;
    if (result == SQL_NO_DATA)
        return kStatusEndOfResult;
    if (!Succeeded(result))
        return ODBCGetErrorInfo(result, "MoveToRecord", myODBCStatement, "SQLFetchScroll failed.", OXAString(), true,
                                true);

    // The stepping search counts on ascending identifiers in the first
    // field's column; when
    // it misses (another order, a NULL identifier) the scan below still
    // finds the row.
    const OXAUInt8 kind = uniqueField->GetKind();
    const bool numericIdentifier = Descriptor::IsFloatKind(kind) || Descriptor::IsIntegerKind(kind) ||
                                   Descriptor::IsNumberKind(kind);
    // Strides need a cursor that can go back and identifiers that can be subtracted. The field
    // must also be the first one and carry the identifier name, because LoadRow fills just that
    // field from an identifier handed to it.
    const bool stepping = (myCursorMode & kCursorCanFetchRelative) && numericIdentifier &&
                          uniqueField == myFirstField.get() &&
                          uniqueField->GetName().CompareTo(kOXADatabaseIDFieldName, kOXAIgnoreCase) == kOXAEqual;
    if (!stepping)
        return ScanForRecord(key, uniqueField, kStatusEndOfResult);

    bool missed = false;
    // The status counts only if missed stays false: then it is zero for a record found and loaded,
    // or the error that stopped the search. A miss also returns zero, so missed has to be tested
    // first.
    const OXAUInt32 status = StepToRecord(key, kind, missed);
    if (!missed)
        return status;

    // Missed: every row is compared.
    result = FetchFirst(supported);
    // The result of supported needs no second look: stepping ran only with relative moves
    // available, and with those FetchFirst can go back to the start.
    if (result == SQL_NO_DATA)
        return kStatusNotFound;
    if (!Succeeded(result))
        return ODBCGetErrorInfo(result, "MoveToRecord", myODBCStatement, "SQLFetchScroll failed.", OXAString(), true,
                                true);
    return ScanForRecord(key, uniqueField, kStatusNotFound);
}

OXAUInt32 OXADatabase::ReadSteppingIdentifier(const OXADatabaseRecordKey& key_i, OXAUInt8 kind_i,
                                              SQLUSMALLINT column_i, double& identifier_o, bool& equal_o,
                                              bool& null_o)
{
    // Reads the identifier of the current row twice over: as a double, for estimating the
    // distance, and compared in the key's own type for equality. A number of more than about 15
    // digits may be rounded as a double, so the distance never decides a match.
    identifier_o = 0.0;
    equal_o = false;
    SQLLEN indicator = 0;
    SQLRETURN result;
    if (Descriptor::IsFloatKind(kind_i)) {
        result = SQLGetData(myODBCStatement, column_i, SQL_C_DOUBLE, &identifier_o, 0, &indicator);
        equal_o = identifier_o == key_i.GetFloatValue();
    } else if (Descriptor::IsIntegerKind(kind_i)) {
        SQLINTEGER value = 0;
        result = SQLGetData(myODBCStatement, column_i, SQL_C_SLONG, &value, 0, &indicator);
        identifier_o = value;
        equal_o = value == key_i.GetIntegerValue();
    } else {
        char text[50] = {0};
        result = SQLGetData(myODBCStatement, column_i, SQL_C_CHAR, text, sizeof text, &indicator);
        // A negative indicator, as for NULL, and a text that does not fit the 50 bytes with its
        // NUL are both turned into NULL below. The stepping search then gives up, and the scan
        // compares the value as the loader reads it.
        if (Succeeded(result) && indicator >= 0 && indicator < static_cast<SQLLEN>(sizeof text)) {
            const OXANumber value(50, 25, OXAString(text, static_cast<OXAUInt32>(indicator)));
            identifier_o = std::strtod(value.GetStringRepresentation().GetCStringAccess(), nullptr);
            equal_o = value.IsNotNull() && value == key_i.GetNumberValue();
        } else if (Succeeded(result)) {
            indicator = SQL_NULL_DATA;
        }
    }
    if (!Succeeded(result))
        return ODBCGetErrorInfo(result, "MoveToRecord", myODBCStatement, "SQLGetData failed.", OXAString(), true,
                                true);
    null_o = indicator == SQL_NULL_DATA;
    return 0;
}

OXAUInt32 OXADatabase::StepToRecord(const OXADatabaseRecordKey& key_i, OXAUInt8 kind_i, bool& missed_o)
{
    // Goes forward in strides until it passes the key or the end, then back one row at a time. The
    // direction never turns again, so the search ends. With identifiers 10, 20, 30 and key 25, it
    // runs past the end, walks back over 30, 20 and 10, and reports a miss.
    missed_o = false;
    bool backward = false;
    for (;;) {
        double identifier = 0.0;
        bool equal = false;
        bool null = false;
        if (const OXAUInt32 status =
                ReadSteppingIdentifier(key_i, kind_i, myFirstField->GetColumn(), identifier, equal, null))
            return status;
        // Must come before the test for equality: for NULL the value read stays 0 and would match
        // a key of 0.
        if (null)
            break;
        if (equal) {
            // A non-zero identifier is passed to LoadRow, which puts it into the first field. This
            // matters because the column has already been read, and a second SQLGetData on it
            // would find no data left.
            const OXAUInt32 loadIdentifier = key_i.AsIdentifier();
            // Column 1 was read: without an identifier to hand over, the row
            // is fetched again so that the loader can read it.
            if (loadIdentifier == 0) {
                const SQLRETURN result = Fetch(SQL_FETCH_RELATIVE, 0);
                if (!Succeeded(result))
                    return ODBCGetErrorInfo(result, "MoveToRecord", myODBCStatement, "SQLFetchScroll failed.",
                                            OXAString(), true, true);
            }
            return ODBCPopulateFields(myODBCStatement, loadIdentifier);
        }
        const double difference = key_i.AsDouble() - identifier;
        if (difference < 0)
            backward = true;
        SQLRETURN result = backward ? Fetch(SQL_FETCH_PRIOR, 1) : Fetch(SQL_FETCH_RELATIVE, GetStepSize(difference));
        if (result == SQL_NO_DATA) {
            if (backward)
                break;
            // The stride went beyond the last row. One step back stands on the last row, and from
            // here the search goes backward only.
            backward = true;
            result = Fetch(SQL_FETCH_PRIOR, 1);
        }
        if (result == SQL_NO_DATA)
            break;
        if (!Succeeded(result))
            return ODBCGetErrorInfo(result, "MoveToRecord", myODBCStatement, "SQLFetchScroll failed.", OXAString(),
                                    true, true);
    }
    missed_o = true;
    return 0;
}

OXAUInt32 OXADatabase::ScanForRecord(const OXADatabaseRecordKey& key_i, const OXADatabaseField* uniqueField_i,
                                     OXAUInt32 noMatch_i)
{
    // The cursor must already stand on a fetched row, normally the first, which is compared before
    // any further fetch. Each row is loaded completely because Matches looks at the field object;
    // at a match the record is therefore already in the fields. Without a match they hold the last
    // row read.
    for (;;) {
        if (OXAUInt32 status = ODBCPopulateFields(myODBCStatement, 0))
            return status;
        if (key_i.Matches(uniqueField_i))
            return 0;
        const SQLRETURN result = Fetch(SQL_FETCH_NEXT, 1);
        if (result == SQL_NO_DATA)
            return noMatch_i;
        if (!Succeeded(result))
            return ODBCGetErrorInfo(result, "MoveToRecord", myODBCStatement, "SQLFetchScroll failed.", OXAString(),
                                    true, true);
    }
}

// ---------------------------------------------------------------------------
// Counts

OXAUInt32 OXADatabase::CountRows(const char* functionName_i, const OXAString& condition_i, bool reportFetch_i,
                                 bool sqliteCounts_i, OXAUInt32& count_o)
{
    // Stays zero on each failing path, so callers never see a partial count.
    count_o = 0;
    OXAUInt32 status = 0;
    // The count is made by the database if it is known to support this, or if the caller allows
    // the SQLite form and the connection answers it. Otherwise the rows are fetched and counted
    // here.
    const bool aggregate = (mySupportFlags & 0x0800) != 0 || (sqliteCounts_i && myAnswersSQLiteForms);
    OXAString sql(aggregate ? "SELECT Count(*) FROM " : "SELECT * FROM ");
    sql += GetSQLName();
    // Nothing is put between the name and the condition, so the blank that separates them has to
    // come from one of the two strings.
    sql += condition_i;
    if (aggregate && myAnswersSQLiteForms && myKnowledge && myKnowledge->KeepsShapes()) {
        // A page counts the same listing request after request: SQLite
        // keeps the statement compiled on the kept connection.
        if (CountWithKeptStatement(sql, count_o))
            return 0;
        count_o = 0;
    }
    // From here on every path must reach FreeStatement at the end, which is why failures below set
    // the status instead of returning.
    SQLHSTMT statement = AllocateStatement(functionName_i);
    if (statement == SQL_NULL_HSTMT)
        return kStatusUnknown;
    if (!aggregate) {
        // Only the number of rows matters.
        SQLSetStmtAttr(statement, SQL_ATTR_RETRIEVE_DATA, reinterpret_cast<SQLPOINTER>(SQL_RD_OFF), SQL_IS_UINTEGER);
        // These settings only save work and their results are ignored; a driver that refuses them
        // still gives the right number of rows. They have to be set before the statement is
        // executed.
        SQLSetStmtAttr(statement, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY),
                       SQL_IS_UINTEGER);
    }
    SQLRETURN result = ExecuteStatement(statement, sql);
    if (!Succeeded(result)) {
        status = ODBCGetErrorInfo(result, functionName_i, statement, "SQLExecDirect failed.", sql, true, true);
    } else if (aggregate) {
        result = SQLFetch(statement);
        SQLINTEGER count = 0;
        SQLLEN indicator = 0;
        if (Succeeded(result))
            result = SQLGetData(statement, 1, SQL_C_SLONG, &count, 0, &indicator);
        if (Succeeded(result) && indicator != SQL_NULL_DATA && count >= 0) {
            count_o = static_cast<OXAUInt32>(count);
        } else {
            // The status is a refusal in any case; reportFetch_i decides only whether the driver's
            // error is recorded as well.
            status = kStatusDriverRefused;
            if (reportFetch_i)
                ODBCGetErrorInfo(result, functionName_i, statement, "SQLFetch failed.", OXAString(), true, true);
        }
    } else {
        OXAUInt32 count = 0;
        // The result is assigned in the condition, so after the loop it still tells the normal
        // end, SQL_NO_DATA, from a fetch that failed.
        while (Succeeded(result = SQLFetch(statement)))
            ++count;
        // A count cut short by a failing fetch is no count.
        if (result == SQL_NO_DATA)
            count_o = count;
        else
            status = ODBCGetErrorInfo(result, functionName_i, statement, "SQLFetch failed.", OXAString(), true, true);
    }
    FreeStatement(statement);
    return status;
}

bool OXADatabase::CountWithKeptStatement(const OXAString& sql_i, OXAUInt32& count_o)
{
    // The statement is looked up by its SQL text, which contains the table name and the condition,
    // so each different condition has a statement of its own. The first count with a text prepares
    // it, and later ones only execute it.
    SQLHSTMT statement = myKnowledge->FindPrepared(sql_i);
    if (statement == SQL_NULL_HSTMT) {
        if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, myODBCConnection, &statement)))
            return false;
        // Its one row read as it runs (a static cursor): the SQLite driver
        // keeps the compiled statement for the next count.
        if (!Succeeded(SQLSetStmtAttr(statement, SQL_ATTR_CURSOR_TYPE,
                                      reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(SQL_CURSOR_STATIC)),
                                      SQL_IS_UINTEGER)) ||
            !Succeeded(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql_i.GetCStringAccess())),
                                  static_cast<SQLINTEGER>(sql_i.GetLength()))) ||
            !myKnowledge->KeepPrepared(sql_i, statement)) {
            // Until KeepPrepared accepts the handle it belongs to this function, so a failure in
            // any of the three steps frees it here. Once accepted it is released through
            // myKnowledge->FreePrepared.
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
            return false;
        }
    }
    SQLRETURN result = OXAODBCStatementObserver::ExecutePrepared(myStatementObserver, statement, sql_i);
    SQLINTEGER count = 0;
    SQLLEN indicator = 0;
    if (Succeeded(result))
        result = SQLFetch(statement);
    if (Succeeded(result))
        result = SQLGetData(statement, 1, SQL_C_SLONG, &count, 0, &indicator);
    // Stepped to its end, the statement waits for the next count holding no
    // lock (closing alone leaves it active, and a table it read could not
    // be dropped).
    if (Succeeded(result) && SQLFetch(statement) != SQL_NO_DATA)
        result = SQL_ERROR;
    // Closes the cursor but keeps the statement prepared; with a cursor still open the next
    // execution would be refused. The count was copied into a local variable before, so it is not
    // lost.
    SQLFreeStmt(statement, SQL_CLOSE);
    if (Succeeded(result) && indicator != SQL_NULL_DATA && count >= 0) {
        count_o = static_cast<OXAUInt32>(count);
        return true;
    }
    // Any failure is counted again the long way, which reports it; the
    // statement is prepared anew next time.
    myKnowledge->FreePrepared(sql_i);
    return false;
}

// Counts what the current search condition matches with a query of its own, so the number does not
// depend on how far the open result has been read.
OXAUInt32 OXADatabase::CountResults(OXAUInt32& count_o)
{
    // A listing's count: SQLite counts without handing over a row.
    return CountRows("GetResultCount", mySearchCondition, true, true, count_o);
}

// Counts the whole table, as the condition is empty. The SQLite form is not asked for, so without
// the support flag the rows are counted one by one, and a failed fetch of the aggregate is not
// recorded as an error.
OXAUInt32 OXADatabase::CountRecords(OXAUInt32& count_o)
{
    return CountRows("GetRecordCount", OXAString(), false, false, count_o);
}

// A failed count also gives 0 and looks like an empty result; CountResults returns the status that
// tells them apart.
OXAUInt32 OXADatabase::ODBCGetResultCount()
{
    OXAUInt32 count = 0;
    return CountResults(count) == 0 ? count : 0;
}

// Zero can mean an empty table or a failure here too; CountRecords gives the status.
OXAUInt32 OXADatabase::ODBCGetRecordCount()
{
    OXAUInt32 count = 0;
    return CountRecords(count) == 0 ? count : 0;
}

// ---------------------------------------------------------------------------
// Field values by name

OXADatabaseField* OXADatabase::LookUpField(const OXAString& name_i)
{
    // A page reads the same few names row after row: the lookup by the
    // normalized name is made once per name until the field list changes.
    for (const FieldLookup& lookup : myFieldLookups) {
        // The name is compared byte for byte as the caller wrote it, so two spellings of one field
        // take two entries. Names that matched no field are remembered with a null pointer and are
        // not searched for again.
        if (lookup.name.GetLength() == name_i.GetLength() &&
            std::memcmp(lookup.name.GetCStringAccess(), name_i.GetCStringAccess(), name_i.GetLength()) == 0)
            return lookup.field;
    }
    // What an earlier table object opened with the same kept shape found.
    OXADatabaseTableShape* shape = GetListShape();
    OXADatabaseField* field = nullptr;
    bool found = false;
    if (shape) {
        for (const OXADatabaseTableShape::Lookup& lookup : shape->lookups) {
            if (lookup.name == name_i) {
                // The shape outlives a single table object, so it stores positions instead of
                // field pointers. Position 2 means two steps from the first field, that is the
                // third one; -1 records that the name has no field.
                field = myFirstField.get();
                for (int position = 0; field && position < lookup.position; ++position)
                    field = field->GetNextField();
                if (lookup.position < 0)
                    field = nullptr;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        field = FindField(OXAStringID(OXADatabaseNames::NormalizeFieldName(name_i), kOXAIgnoreCase));
        if (shape && shape->lookups.size() < OXADatabaseTableShape::kMaximumLookups) {
            int position = -1;
            if (field) {
                // Turns the field found into its position for the shape. The walk has no end test:
                // the field must come from this object's own list.
                position = 0;
                for (const OXADatabaseField* at = myFirstField.get(); at != field; at = at->GetNextField())
                    ++position;
            }
            shape->lookups.push_back(OXADatabaseTableShape::Lookup{name_i, position});
        }
    }
    if (myFieldLookups.size() < kRememberedFieldLookups) {
        myFieldLookups.push_back(FieldLookup{name_i, field});
    } else {
        // With 16 names held, a new one overwrites the slot at myNextFieldLookup, which then moves
        // on and wraps from 15 to 0.
        myFieldLookups[myNextFieldLookup] = FieldLookup{name_i, field};
        myNextFieldLookup = (myNextFieldLookup + 1) % kRememberedFieldLookups;
    }
    return field;
}

OXADatabaseField* OXADatabase::FindValueField(const OXAString& name_i, OXADatabaseField::FieldClass class_i,
                                              bool refusalSetsError_i, OXAUInt32& status_o)
{
    // The class must match exactly; nothing is converted between classes. A null return always
    // comes with a non-zero status, either not found or wrong type.
    OXADatabaseField* field = LookUpField(name_i);
    if (!field) {
        status_o = kStatusNotFound;
        return nullptr;
    }
    if (field->GetFieldClass() != class_i) {
        // Only the wrong class can set the last error here. A missing name leaves it alone,
        // whatever refusalSetsError_i says.
        if (refusalSetsError_i)
            myLastError = OXADatabaseNames::NormalizeFieldName(name_i);
        status_o = kStatusWrongType;
        return nullptr;
    }
    status_o = 0;
    return field;
}

namespace {

// SetTypedFieldValue passes each value through PrepareValue. This template hands it on unchanged;
// for an OXANumberField the ordinary function below fits equally well and is therefore preferred
// by overload resolution.
template <class TKindField, class TValue>
TValue PrepareValue(const TKindField& /*field_i*/, const TValue& value_i)
{
    return value_i;
}

// A number keeps no more fraction digits than its field's length.
OXANumber PrepareValue(const OXANumberField& field_i, const OXANumber& value_i)
{
    // Works on a copy, so the caller's number is not changed. With a field length of 2, the value
    // 3.14159 has scale 5 and is rounded to two places, while 3.1 stays as it is. A null number is
    // passed on without rounding.
    OXANumber number(value_i);
    const int places = static_cast<int>(field_i.GetLength());
    if (number.IsNotNull() && number.GetCurrentScale() > places)
        number.Round(places);
    return number;
}

} // namespace

// TValue is deduced from the refusal value, so the accessors below must pass a literal of the
// exact return type, such as 0u or 0.0. The caller gets the refusal value for a missing name and
// for a wrong class alike, and it may equal a stored value.
template <class TKindField, class TValue>
TValue OXADatabase::GetTypedFieldValue(const OXAString& name_i, bool refusalSetsError_i, const TValue& refusal_i)
{
    OXAUInt32 status = 0;
    const TKindField* field = OXADatabaseField::CastTo<TKindField>(
        FindValueField(name_i, TKindField::kFieldClass, refusalSetsError_i, status));
    return field ? field->GetValue() : refusal_i;
}

// Changes only the field object in memory; no statement is executed here. Unlike the typed read,
// it returns a status, so a refused name can be noticed.
template <class TKindField, class TValue>
OXAUInt32 OXADatabase::SetTypedFieldValue(const OXAString& name_i, const TValue& value_i)
{
    OXAUInt32 status = 0;
    TKindField* field =
        OXADatabaseField::CastTo<TKindField>(FindValueField(name_i, TKindField::kFieldClass, true, status));
    if (!field) {
        // FindValueField sets the last error just for a wrong class, so it is set here to cover a
        // missing name as well.
        myLastError = OXADatabaseNames::NormalizeFieldName(name_i);
        return status;
    }
    field->SetValue(PrepareValue(*field, value_i));
    return 0;
}

// A Boolean read of a field of another kind leaves the last error alone.
bool OXADatabase::GetBooleanFieldValue(const OXAString& name_i)
{
    return GetTypedFieldValue<OXABooleanField>(name_i, false, false);
}

int OXADatabase::GetIntegerFieldValue(const OXAString& name_i)
{
    return GetTypedFieldValue<OXAIntegerField>(name_i, true, 0);
}

unsigned int OXADatabase::GetUIntegerFieldValue(const OXAString& name_i)
{
    return GetTypedFieldValue<OXAUIntegerField>(name_i, true, 0u);
}

double OXADatabase::GetFloatFieldValue(const OXAString& name_i)
{
    return GetTypedFieldValue<OXAFloatField>(name_i, true, 0.0);
}

OXANumber OXADatabase::GetNumberFieldValue(const OXAString& name_i)
{
    return GetTypedFieldValue<OXANumberField>(name_i, true, OXANumber(""));
}

// Text and long text are separate classes: asking for a long text field here gives an empty string
// and puts the name into the last error. GetLongTextFieldValue refuses a plain text field in the
// same way.
OXAString OXADatabase::GetTextFieldValue(const OXAString& name_i)
{
    return GetTypedFieldValue<OXATextField>(name_i, true, OXAString());
}

OXAString OXADatabase::GetLongTextFieldValue(const OXAString& name_i)
{
    return GetTypedFieldValue<OXALongTextField>(name_i, true, OXAString());
}

OXAUInt32 OXADatabase::SetBooleanFieldValue(const OXAString& name_i, const bool& value_i)
{
    return SetTypedFieldValue<OXABooleanField>(name_i, value_i);
}

OXAUInt32 OXADatabase::SetIntegerFieldValue(const OXAString& name_i, const int& value_i)
{
    return SetTypedFieldValue<OXAIntegerField>(name_i, value_i);
}

OXAUInt32 OXADatabase::SetUIntegerFieldValue(const OXAString& name_i, const unsigned int& value_i)
{
    return SetTypedFieldValue<OXAUIntegerField>(name_i, value_i);
}

OXAUInt32 OXADatabase::SetFloatFieldValue(const OXAString& name_i, const double& value_i)
{
    return SetTypedFieldValue<OXAFloatField>(name_i, value_i);
}

// The stored number can differ from the one passed in, since its fraction is rounded to the
// field's length first.
OXAUInt32 OXADatabase::SetNumberFieldValue(const OXAString& name_i, const OXANumber& value_i)
{
    return SetTypedFieldValue<OXANumberField>(name_i, value_i);
}

// Accepts a plain text field only; a long text field is refused with the wrong-type status and has
// to be set through SetLongTextFieldValue.
OXAUInt32 OXADatabase::SetTextFieldValue(const OXAString& name_i, const OXAString& value_i)
{
    return SetTypedFieldValue<OXATextField>(name_i, value_i);
}

OXAUInt32 OXADatabase::SetLongTextFieldValue(const OXAString& name_i, const OXAString& value_i)
{
    return SetTypedFieldValue<OXALongTextField>(name_i, value_i);
}
