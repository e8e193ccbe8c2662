// OXADatabaseDialect: the SQL of the database behind the driver, told by the
// driver's DBMS name. The engine writes its statements in one form (names
// that need it in backquotes, "<column>UNQ" constraints, sized floats, 1/0
// for bits); what differs per database is made here, so that SQLite
// receives exactly what it always did.
//
// PostgreSQL: names go in double quotes and in lower case (unquoted names
// fold to lower case there, so every name of a table reads back the same
// way); the identifier column is SERIAL; floats take no size; bits are
// written '1'/'0' (a boolean column refuses bare numbers); a LIKE ignores
// letter case (ILIKE, as SQLite's LIKE) and always names its escape (the
// server's own is the backslash); constraint names carry the table's name
// (they share one namespace per schema).
#ifndef OXADATABASEDIALECT_H
#define OXADATABASEDIALECT_H

#include "OXAString.h"

enum class OXADatabaseDialect { kOther, kSQLite, kPostgreSQL };

namespace OXADatabaseDialects {

// From SQLGetInfo(SQL_DBMS_NAME); unknown names are kOther, which is written
// as SQLite is.
OXADatabaseDialect FromDBMSName(const OXAString& name_i);

// The statement as the database takes it. Outside of '...' literals each
// backquote becomes the dialect's quote; SQLite and others get the text as
// it is.
OXAString Statement(OXADatabaseDialect dialect_i, const OXAString& sql_i);

// The definition of the identifier column "OXAIDFIELD" of a new table.
OXAString IDColumnDefinition(OXADatabaseDialect dialect_i, const OXAString& type_i, const OXAString& table_i);

// The name of a column's unique constraint (no quotes, no hyphens).
OXAString UniqueConstraintName(OXADatabaseDialect dialect_i, const OXAString& table_i, const OXAString& column_i);

// Whether float columns take a size ("DOUBLE(2)").
bool SizesFloats(OXADatabaseDialect dialect_i);

// Where floats take no size, a field's fraction digits are kept as the
// column's comment "OXA(<digits>)": the statement that writes it (empty
// where floats are sized or for none), and the digits read back from the
// comment (0 without such a comment), and the query that reads the comment
// (empty where floats are sized).
OXAString FractionDigitsComment(OXADatabaseDialect dialect_i, const OXAString& table_i, const OXAString& column_i,
                                OXAUInt32 digits_i);
OXAUInt32 FractionDigitsFromComment(const OXAString& comment_i);
OXAString FractionDigitsQuery(OXADatabaseDialect dialect_i, const OXAString& table_i, const OXAString& column_i);

// Whether the database gives names back in its own letter case (names the
// page wrote are then compared ignoring case).
bool FoldsNames(OXADatabaseDialect dialect_i);

// Whether searches are ordered by the identifier: wholly without an order,
// and after the order's own keys (records of equal keys in the order they
// were added, as SQLite reads them), so that every order is total.
bool OrdersByIdentifier(OXADatabaseDialect dialect_i);

// Whether a search of a total order reads a window of its result with LIMIT
// and OFFSET (SQLite's own rules are the engine's).
bool TakesWindows(OXADatabaseDialect dialect_i);

// The query of one BIGINT that changes whenever a table, column, index or
// column comment of the database changes, by this connection or any other;
// empty where there is none.
const char* SchemaStampQuery(OXADatabaseDialect dialect_i);

// The literal of a bit value.
OXAString BitLiteral(OXADatabaseDialect dialect_i, bool value_i);

// " LIKE" or " ILIKE"; and whether the escape is named on every LIKE.
const char* LikeOperator(OXADatabaseDialect dialect_i);
bool AlwaysNamesEscape(OXADatabaseDialect dialect_i);

// The driver's message as the engine keeps and logs it. PostgreSQL's
// "DETAIL:" part quotes the row's values (a duplicate key, a failing row):
// it is left out, up to the driver's own part after the last ";\n".
OXAString DriverMessage(OXADatabaseDialect dialect_i, const OXAString& message_i);

// Whether a statement's diagnostic (its SQLSTATE, native code and message)
// says that a unique value is taken already: SQLSTATE 23505 where the driver
// gives it (PostgreSQL); SQLite's driver gives HY000 with SQLite's code 19
// and names the constraint in its message.
bool IsUniqueViolation(OXADatabaseDialect dialect_i, const char* state_i, long nativeError_i, const char* message_i);

} // namespace OXADatabaseDialects

#endif
