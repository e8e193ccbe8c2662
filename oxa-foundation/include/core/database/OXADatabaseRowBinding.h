// OXADatabaseRowBinding: the columns of a table's search result bound to
// buffers (SQLBindCol), so that a fetch fills every column in one driver call
// instead of one SQLGetData per column and row.
//
// Each field of the table's field list has its column (the field's own,
// OXADatabaseField::GetColumn) bound, in the C type the row loader reads that
// field's class in (double, 32-bit integer, bit, or
// characters for numbers and texts). Character buffers have a fixed width: a
// value that did not fit (its indicator at or above the width, or no total)
// is marked cut, and the loader reads it again whole with SQLGetData, which a
// driver that answers SQL_GD_BOUND allows on a bound column of the current
// row. Nothing is ever taken from a cut buffer.
//
// The binding remembers the field list it was made for (the table's list
// version); a table whose fields changed since drops it and loads rows column
// by column again.
//
// Used by OXADatabase only. Not thread-safe: it belongs to its table.
#ifndef OXADATABASEROWBINDING_H
#define OXADATABASEROWBINDING_H

#include "OXADatabaseField.h"
#include "OXATypes.h"

#include <sql.h>
#include <sqlext.h>

#include <vector>

class OXADatabaseRowBinding
{
public:
    struct Column {
        SQLUSMALLINT number; // the result column; 0: the result has none for the field
        OXADatabaseField::FieldClass fieldClass;
        SQLSMALLINT cType;
        SQLLEN width; // bytes of one value's buffer
        std::vector<char> buffer;
        SQLLEN indicator;
    };

    // Binds the columns of the fields from first_i on, those the result has
    // (resultColumns_i columns). False, with nothing left bound, when the
    // driver refuses a binding.
    bool Bind(SQLHSTMT statement_i, const OXADatabaseField* first_i, SQLSMALLINT resultColumns_i,
              OXAUInt32 listVersion_i);
    // Undoes the bindings on the statement (which may hold a result).
    void Unbind(SQLHSTMT statement_i);

    bool IsBound() const { return myBound; }
    OXAUInt32 GetListVersion() const { return myListVersion; }
    // The bound column of the field at list position index (0 the first).
    const Column& GetColumn(size_t index_i) const { return myColumns[index_i]; }
    size_t GetColumnCount() const { return myColumns.size(); }

    // True when the character value of the column was cut by its buffer.
    static bool IsCut(const Column& column_i)
    {
        return column_i.indicator == SQL_NO_TOTAL || column_i.indicator >= column_i.width;
    }

private:
    std::vector<Column> myColumns;
    OXAUInt32 myListVersion = 0;
    bool myBound = false;
};

#endif
