/*
 * Gives each field of a linked list its own buffer and registers it with the ODBC statement, so
 * that a fetch writes the values straight into them. Bind drops an earlier binding, builds the
 * columns in list order, then hands their addresses to the driver. Unbind takes the addresses back
 * and must run while the buffers still exist.
 */
#include "OXADatabaseRowBinding.h"

#include "OXAODBCStatementObserver.h"

namespace {

// Character buffers: a number's digits, a text of its column's length within
// these bounds (longer values are read again whole, so the width only
// decides how often that happens).
constexpr SQLLEN kNumberWidth = 64;
constexpr SQLLEN kSmallestTextWidth = 32;
constexpr SQLLEN kLargestTextWidth = 1024;

SQLLEN GetTextWidth(const OXADatabaseField& field_i)
{
    if (field_i.GetFieldClass() == OXADatabaseField::kLongTextFieldClass)
        return kLargestTextWidth;
    // One byte more for the terminating NUL: length 100 gives 101, length 10 gives 11 and is
    // raised to 32, length 2000 is cut to 1024.
    const SQLLEN width = static_cast<SQLLEN>(field_i.GetLength()) + 1;
    if (field_i.GetLength() == 0 || width > kLargestTextWidth)
        return kLargestTextWidth;
    return width < kSmallestTextWidth ? kSmallestTextWidth : width;
}

} // namespace

bool OXADatabaseRowBinding::Bind(SQLHSTMT statement_i, const OXADatabaseField* first_i, SQLSMALLINT resultColumns_i,
                                 OXAUInt32 listVersion_i)
{
    // Must precede the clear: the driver still holds the addresses of the old buffers.
    Unbind(statement_i);
    myColumns.clear();
    for (const OXADatabaseField* field = first_i; field; field = field->GetNextField()) {
        Column column;
        const SQLUSMALLINT number = field->GetColumn();
        // ODBC counts result columns from 1, so 0 is free to mark a field the result has no column
        // for; it keeps its entry but is never bound.
        column.number = resultColumns_i > 0 && number <= static_cast<SQLUSMALLINT>(resultColumns_i) ? number : 0;
        column.fieldClass = field->GetFieldClass();
        column.indicator = 0;
        switch (column.fieldClass) {
        case OXADatabaseField::kFloatFieldClass:
            column.cType = SQL_C_DOUBLE;
            column.width = sizeof(double);
            break;
        case OXADatabaseField::kIntegerFieldClass:
            column.cType = SQL_C_SLONG;
            column.width = sizeof(SQLINTEGER);
            break;
        case OXADatabaseField::kBooleanFieldClass:
            column.cType = SQL_C_BIT;
            column.width = 1;
            break;
        case OXADatabaseField::kNumberFieldClass:
            column.cType = SQL_C_CHAR;
            column.width = kNumberWidth;
            break;
        default:
            column.cType = SQL_C_CHAR;
            column.width = GetTextWidth(*field);
            break;
        }
        if (column.number == 0)
            column.width = 0;
        column.buffer.assign(static_cast<size_t>(column.width), '\0');
        myColumns.push_back(std::move(column));
    }
    // The buffers stay where they are from here on: the vector is not resized
    // while bound.
    for (Column& column : myColumns) {
        if (column.number == 0)
            continue;
        if (!OXAODBCStatementObserver::Succeeded(SQLBindCol(statement_i, column.number, column.cType,
                                                            column.buffer.data(), column.width,
                                                            &column.indicator))) {
            // Columns bound earlier in this loop point into the buffers about to go, and myBound
            // is still false, so Unbind would skip them.
            SQLFreeStmt(statement_i, SQL_UNBIND);
            myColumns.clear();
            return false;
        }
    }
    myListVersion = listVersion_i;
    // An empty field list reports false.
    myBound = !myColumns.empty();
    return myBound;
}

// Expects the statement given to Bind, as only the flag is kept; the buffers stay allocated.
void OXADatabaseRowBinding::Unbind(SQLHSTMT statement_i)
{
    if (myBound)
        SQLFreeStmt(statement_i, SQL_UNBIND);
    myBound = false;
}
