/*
 * Holds the differences between database servers, as functions that take the dialect and answer
 * with SQL text or a yes or no. FromDBMSName settles the dialect from the driver's answer; the
 * others branch on it, mostly between PostgreSQL and the rest. SQL is written with backticked
 * names, and Statement turns the finished text into the server's form before it runs. An empty
 * answer in place of SQL means there is nothing to run.
 */
#include "OXADatabaseDialect.h"

#include "OXADatabaseField.h"

#include <string>

namespace {

// SQLite's result code of a refused constraint.
constexpr long kSQLiteConstraint = 19;

OXAString WithoutQuotesAndHyphens(const OXAString& text_i)
{
    OXAString text(text_i);
    text.ReplaceAll('`', OXAString());
    text.ReplaceAll('"', OXAString());
    text.ReplaceAll('-', OXAString());
    return text;
}

} // namespace

namespace OXADatabaseDialects {

OXADatabaseDialect FromDBMSName(const OXAString& name_i)
{
    if (name_i.CompareTo("SQLite", kOXAIgnoreCase) == kOXAEqual)
        return OXADatabaseDialect::kSQLite;
    if (name_i.CompareTo("PostgreSQL", kOXAIgnoreCase) == kOXAEqual)
        return OXADatabaseDialect::kPostgreSQL;
    return OXADatabaseDialect::kOther;
}

// On PostgreSQL, SELECT `Mail` FROM t WHERE a = '`X`' becomes SELECT "mail" FROM t WHERE a =
// '`X`'. Each change swaps one byte for one, so the text is edited in place. Names are lowered
// because the server folds unquoted names to lower case but takes quoted ones as written.
OXAString Statement(OXADatabaseDialect dialect_i, const OXAString& sql_i)
{
    if (dialect_i != OXADatabaseDialect::kPostgreSQL || !sql_i.Contains('`'))
        return sql_i;
    std::string text(sql_i.GetCStringAccess(), sql_i.GetLength());
    bool inLiteral = false, inName = false;
    for (char& byte : text) {
        // An apostrophe inside a name must not open a literal, or the closing backtick would be
        // left as it is.
        if (byte == '\'' && !inName) {
            // A doubled quote inside a literal toggles twice.
            inLiteral = !inLiteral;
        } else if (byte == '`' && !inLiteral) {
            byte = '"';
            inName = !inName;
        } else if (inName && byte >= 'A' && byte <= 'Z') {
            byte = static_cast<char>(byte - 'A' + 'a');
        }
    }
    return OXAString(text.data(), static_cast<OXAUInt32>(text.size()));
}

OXAString IDColumnDefinition(OXADatabaseDialect dialect_i, const OXAString& type_i, const OXAString& table_i)
{
    OXAString definition(kOXADatabaseIDFieldName);
    definition += " ";
    if (dialect_i == OXADatabaseDialect::kPostgreSQL) {
        // The key's index is named by the server after the table.
        definition += "SERIAL PRIMARY KEY";
        return definition;
    }
    definition += type_i;
    definition += " NOT NULL CONSTRAINT ";
    definition += table_i;
    definition += " PRIMARY KEY";
    return definition;
}

// Table Users and column Mail give "Users_MailUNQ" on PostgreSQL, where a constraint's index
// shares one name space with the schema's tables and other indexes, and "MailUNQ" elsewhere.
OXAString UniqueConstraintName(OXADatabaseDialect dialect_i, const OXAString& table_i, const OXAString& column_i)
{
    if (dialect_i == OXADatabaseDialect::kPostgreSQL)
        return WithoutQuotesAndHyphens(table_i + "_" + column_i + "UNQ");
    return WithoutQuotesAndHyphens(column_i + "UNQ");
}

bool SizesFloats(OXADatabaseDialect dialect_i)
{
    return dialect_i != OXADatabaseDialect::kPostgreSQL;
}

// PostgreSQL keeps the digits in a column comment: 2 digits become 'OXA(2)', which
// FractionDigitsFromComment reads back.
OXAString FractionDigitsComment(OXADatabaseDialect dialect_i, const OXAString& table_i, const OXAString& column_i,
                                OXAUInt32 digits_i)
{
    if (SizesFloats(dialect_i) || digits_i == 0)
        return OXAString();
    OXAString sql("COMMENT ON COLUMN ");
    sql += table_i;
    sql += ".";
    sql += column_i;
    sql += " IS 'OXA(";
    sql += OXAString(std::to_string(digits_i).c_str());
    sql += ")'";
    return sql;
}

OXAString FractionDigitsQuery(OXADatabaseDialect dialect_i, const OXAString& table_i, const OXAString& column_i)
{
    if (SizesFloats(dialect_i))
        return OXAString();
    // Names keep to the name rules: no quote of either kind can be in them.
    OXAString sql("SELECT col_description(attrelid, attnum) FROM pg_attribute WHERE attrelid = '");
    sql += Statement(dialect_i, table_i);
    sql += "'::regclass AND attname = '";
    sql += column_i;
    sql += "'";
    return sql;
}

bool OrdersByIdentifier(OXADatabaseDialect dialect_i)
{
    return dialect_i == OXADatabaseDialect::kPostgreSQL;
}

bool TakesWindows(OXADatabaseDialect dialect_i)
{
    return dialect_i == OXADatabaseDialect::kPostgreSQL;
}

// md5 gives 32 hexadecimal digits; the first 16 make 64 bits and so fit the signed 64-bit number
// ReadSchemaStamp fetches. The empty text for other servers tells it that there is no stamp.
const char* SchemaStampQuery(OXADatabaseDialect dialect_i)
{
    switch (dialect_i) {
    case OXADatabaseDialect::kSQLite: return "PRAGMA schema_version";
    case OXADatabaseDialect::kPostgreSQL:
        // Every change of a table, column, index or column comment writes
        // catalog rows, and a row written carries its transaction's number
        // (xmin), later than that of every row written before: the tables'
        // rows and, per table, the count and sum of its columns' and
        // comments' numbers change with each change. Indexed reads, one round
        // trip, which also shows that the kept session still answers.
        return "SELECT ('x' || substr(md5(coalesce(string_agg(c.oid || ':' || c.xmin || CASE WHEN c.relkind IN "
               "('r', 'p') THEN (SELECT ':' || count(*) || ':' || coalesce(sum(a.xmin::text::bigint), 0) FROM "
               "pg_catalog.pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0) || (SELECT ':' || count(*) || "
               "':' || coalesce(sum(d.xmin::text::bigint), 0) FROM pg_catalog.pg_description d WHERE d.objoid = "
               "c.oid) ELSE '' END, ',' ORDER BY c.oid), '')), 1, 16))::bit(64)::bigint FROM pg_catalog.pg_class c "
               "WHERE c.relnamespace IN (SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = ANY "
               "(current_schemas(false)))";
    default: return "";
    }
}

bool FoldsNames(OXADatabaseDialect dialect_i)
{
    return dialect_i == OXADatabaseDialect::kPostgreSQL;
}

OXAUInt32 FractionDigitsFromComment(const OXAString& comment_i)
{
    const std::string text(comment_i.GetCStringAccess(), comment_i.GetLength());
    if (text.size() < 6 || text.compare(0, 4, "OXA(") != 0 || text.back() != ')')
        return 0;
    OXAUInt32 digits = 0;
    for (size_t i = 4; i + 1 < text.size(); ++i) {
        // The limit is tested before the next digit is added, so digits stays at 10009 or below
        // and cannot overflow.
        if (text[i] < '0' || text[i] > '9' || digits > 1000)
            return 0;
        digits = digits * 10 + static_cast<OXAUInt32>(text[i] - '0');
    }
    return digits;
}

// A quoted literal takes the type PostgreSQL needs at that place; a bare 1 is an integer there and
// is refused for a bit column.
OXAString BitLiteral(OXADatabaseDialect dialect_i, bool value_i)
{
    if (dialect_i == OXADatabaseDialect::kPostgreSQL)
        return value_i ? "'1'" : "'0'";
    return value_i ? "1" : "0";
}

// PostgreSQL's LIKE tells letter cases apart while SQLite's ignores case for ASCII letters; ILIKE
// keeps searches alike. The word brings a leading space but no trailing one.
const char* LikeOperator(OXADatabaseDialect dialect_i)
{
    return dialect_i == OXADatabaseDialect::kPostgreSQL ? " ILIKE" : " LIKE";
}

bool AlwaysNamesEscape(OXADatabaseDialect dialect_i)
{
    return dialect_i == OXADatabaseDialect::kPostgreSQL;
}

// Cuts the server's DETAIL part and keeps what the driver adds: "ERROR: x\nDETAIL: Key (a)=(1)
// exists.;\nError while executing" becomes "ERROR: x;\nError while executing". Without a driver
// part, everything from DETAIL on goes.
OXAString DriverMessage(OXADatabaseDialect dialect_i, const OXAString& message_i)
{
    if (dialect_i != OXADatabaseDialect::kPostgreSQL)
        return message_i;
    std::string text(message_i.GetCStringAccess(), message_i.GetLength());
    const size_t detail = text.find("\nDETAIL:");
    if (detail == std::string::npos)
        return message_i;
    // The values may hold ";\n" themselves: only the last one is the driver's.
    const size_t driverPart = text.rfind(";\n");
    text.erase(detail, driverPart != std::string::npos && driverPart > detail ? driverPart - detail : std::string::npos);
    return OXAString(text.data(), static_cast<OXAUInt32>(text.size()));
}

// 23505 is the SQLSTATE of a unique violation. SQLite's code 19 covers other refused constraints
// too, such as NOT NULL, so there the message text decides. state_i and message_i must not be
// null.
bool IsUniqueViolation(OXADatabaseDialect dialect_i, const char* state_i, long nativeError_i, const char* message_i)
{
    if (std::string(state_i) == "23505")
        return true;
    if (dialect_i != OXADatabaseDialect::kSQLite || nativeError_i != kSQLiteConstraint)
        return false;
    const std::string message(message_i);
    return message.find("UNIQUE constraint failed") != std::string::npos || message.find("not unique") != std::string::npos;
}

} // namespace OXADatabaseDialects
