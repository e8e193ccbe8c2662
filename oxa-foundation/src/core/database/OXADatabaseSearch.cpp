// The search language of OXADatabase: a search string becomes one SELECT over
// the table, run on the table's statement, whose open result the cursor then
// walks.
#include "OXADatabase.h"
#include "OXADatabaseConnectionPool.h"

#include "OXADatabaseFieldDescriptor.h"
#include "OXADatabaseNames.h"
#include "OXAInertText.h"
#include "OXAStringUtility.h"
#include "OXAODBCStatementObserver.h"

#include <sqlext.h>

#include <cstdint>
#include <string>
#include <vector>

const OXAString kOXADatabaseOr(" _\x01_OXA_DB_OR_\x01_ ");
const OXAString kOXADatabaseAnd(" _\x01_OXA_DB_AND_\x01_ ");
const OXAString kOXADatabaseOrderBy(" _\x01_OXA_DB_ORDER_BY_\x01_ ");
const OXAString kOXADatabaseNot("NOT ");

namespace {

typedef OXADatabaseFieldDescriptor Descriptor;

constexpr OXAUInt32 kStatusBadFormat = OXA_FCC("MIFt");
constexpr OXAUInt32 kStatusNotFound = OXA_FCC("MNtF");

constexpr const char* kTrimSet = " \t\r\n";

// Replaces every occurrence of the word (ignoring letter case) by the
// marker, resuming after each marker.
void ReplaceWord(OXAString& text_io, const char* word_i, const OXAString& marker_i)
{
    const OXAUInt32 wordLength = static_cast<OXAUInt32>(std::char_traits<char>::length(word_i));
    OXAUInt32 start = 0;
    OXAUInt32 found = 0;
    while (start < text_io.GetLength() &&
           text_io.Find(word_i, start, text_io.GetLength() - start, kOXAIgnoreCase, found)) {
        text_io.ReplaceSubstring(found, wordLength, marker_i);
        start = found + marker_i.GetLength();
    }
}

// The pieces of a text between the separators (one empty piece for an empty
// text).
std::vector<OXAString> Split(const OXAString& text_i, const OXAString& separator_i)
{
    std::vector<OXAString> pieces;
    OXAUInt32 start = 0;
    OXAUInt32 found = 0;
    while (start <= text_i.GetLength() &&
           text_i.Find(separator_i, start, text_i.GetLength() - start, 0, found)) {
        pieces.push_back(text_i.GetSubstring(start, found - start));
        start = found + separator_i.GetLength();
    }
    pieces.push_back(text_i.GetSubstring(start, kOXAToEnd));
    return pieces;
}

// The comparison as SQL: "<", ">" or nothing, then "=" for equality.
OXAString GetOperatorText(OXAUInt32 flags_i)
{
    OXAString text;
    if (flags_i & OXADatabase::kConditionLess)
        text += '<';
    else if (flags_i & OXADatabase::kConditionGreater)
        text += '>';
    if (flags_i & OXADatabase::kConditionEqual)
        text += '=';
    return text;
}

// The bit rule: the first test that holds, all ignoring letter case.
OXAString GetBitValue(const OXAString& value_i)
{
    if (value_i.CompareTo("TRUE", kOXAIgnoreCase) == kOXAEqual)
        return "1";
    if (value_i.CompareTo("FALSE", kOXAIgnoreCase) == kOXAEqual)
        return "0";
    static const struct {
        const char* part;
        const char* bit;
    } kTests[] = {{"true", "1"}, {"false", "0"}, {"t", "1"}, {"f", "0"}, {"y", "1"}, {"n", "0"}};
    for (const auto& test : kTests)
        if (value_i.Contains(test.part, kOXAIgnoreCase))
            return test.bit;
    return value_i;
}

// The LIKE pattern of a text value: "%" and "_" (and the escape byte "!")
// escaped so that only the language's "*" is a wildcard; true when an
// ESCAPE clause is needed.
bool EscapeLikePattern(const OXAString& value_i, OXAString& pattern_o)
{
    bool escaped = false;
    pattern_o.Empty();
    for (OXAUInt32 i = 0; i < value_i.GetLength(); ++i) {
        const char byte = value_i[i];
        if (byte == '%' || byte == '_' || byte == '!') {
            pattern_o += '!';
            escaped = true;
        }
        pattern_o += byte;
    }
    return escaped;
}

bool IsStar(char byte_i)
{
    return byte_i == '*' || byte_i == OXAInertText::kMarkedStar;
}

// A "*" at either end of a value is a wildcard, a marked one too (a
// visitor's "Smi*" searches by prefix); an escaped one is the character.
void ReadWildcards(OXAString& value_io, unsigned int& flags_io)
{
    const OXAUInt32 length = value_io.GetLength();
    if (length == 0)
        return;
    // Whether the last byte stands alone or is the byte of an escape.
    OXAUInt32 last = 0;
    for (OXAUInt32 i = 0; i < length; i += value_io[i] == OXAInertText::kEscape ? 2 : 1)
        last = i;
    const bool lastIsStar = last + 1 == length && IsStar(value_io[last]);
    if (length == 1 && lastIsStar) {
        flags_io |= OXADatabase::kConditionWildcardBefore | OXADatabase::kConditionWildcardAfter;
        value_io.Empty();
        return;
    }
    if (lastIsStar) {
        flags_io |= OXADatabase::kConditionWildcardAfter;
        value_io.TrimRight(1);
    }
    if (value_io.IsNotEmpty() && IsStar(value_io[0])) {
        flags_io |= OXADatabase::kConditionWildcardBefore;
        value_io.TrimLeft(1);
    }
}

} // namespace

bool OXADatabase::ParseSearchString(const OXAString& text_i, OXAString& marked_o)
{
    marked_o.Empty();
    // The language's own markers are the only 0x01 bytes of the marked text:
    // one in a value stands for itself, as a marked one does.
    OXAString search_i(text_i);
    search_i.ReplaceAll('\x01', OXAString(OXAInertText::kMarkedDelimiter));
    const OXAUInt32 length = search_i.GetLength();
    // A search that begins with a quote has no condition the language can read.
    if (length > 0 && search_i[0] == '\'')
        return true;
    OXAUInt32 i = 0;
    while (i < length) {
        if (search_i[i] != '\'') {
            OXAUInt32 end = i;
            while (end < length && search_i[end] != '\'')
                ++end;
            OXAString piece(" ");
            piece += search_i.GetSubstring(i, end - i);
            ReplaceWord(piece, " OR ", kOXADatabaseOr);
            ReplaceWord(piece, " AND ", kOXADatabaseAnd);
            ReplaceWord(piece, " ORDER BY ", kOXADatabaseOrderBy);
            marked_o += piece;
            i = end;
            continue;
        }
        // A quoted value: two quotes inside stand for one.
        OXAUInt32 end = i + 1;
        bool closed = false;
        while (end < length) {
            if (search_i[end] == '\'') {
                if (end + 1 < length && search_i[end + 1] == '\'') {
                    end += 2;
                    continue;
                }
                closed = true;
                break;
            }
            ++end;
        }
        if (!closed)
            break;
        marked_o += search_i.GetSubstring(i, end + 1 - i);
        i = end + 1;
    }
    return true;
}

bool OXADatabase::ParseFieldInfo(const OXAString& condition_i, OXAString& name_o, OXAString& value_o,
                                 unsigned int& flags_o, const bool& negation_i)
{
    flags_o = 0;
    OXAString condition(condition_i);
    condition.Trim(kTrimSet, kOXAToEnd);
    if (negation_i && condition.BeginsWith(kOXADatabaseNot, kOXAIgnoreCase)) {
        flags_o |= kConditionNegated;
        condition.TrimLeft(3);
    }
    OXAUInt32 quote = 0;
    if (!condition.Find('\'', 0, condition.GetLength(), 0, quote))
        return false;
    static const struct {
        const char* text;
        OXAUInt32 flags;
    } kOperators[] = {{"<=", kConditionLess | kConditionEqual},
                      {">=", kConditionGreater | kConditionEqual},
                      {"=", kConditionEqual},
                      {"<", kConditionLess},
                      {">", kConditionGreater}};
    for (const auto& op : kOperators) {
        OXAUInt32 position = 0;
        if (!condition.Find(op.text, 0, quote, 0, position))
            continue;
        flags_o |= op.flags;
        const OXAUInt32 operatorLength = static_cast<OXAUInt32>(std::char_traits<char>::length(op.text));
        name_o = condition.GetSubstring(0, position);
        value_o = condition.GetSubstring(position + operatorLength, kOXAToEnd);
        name_o.Trim(kTrimSet, kOXAToEnd);
        value_o.Trim(kTrimSet, kOXAToEnd);
        value_o.TrimLeft('\'', 1);
        value_o.TrimRight('\'', 1);
        value_o.ReplaceAll("''", OXAString("'"));
        ReadWildcards(value_o, flags_o);
        // Marked request text is a value like any other from here on.
        OXAInertText::Unmark(value_o);
        return true;
    }
    return false;
}

OXAUInt32 OXADatabase::AppendConditionSQL(const OXADatabaseField& field_i, const OXAString& value_i,
                                          OXAUInt32 flags_i, OXAString& sql_io) const
{
    const OXAString& name = field_i.GetSQLString();
    const OXAUInt8 kind = field_i.GetKind();
    const bool negated = (flags_i & kConditionNegated) != 0;
    OXAString number;
    if (Descriptor::IsFloatKind(kind) || Descriptor::IsIntegerKind(kind)) {
        if (negated)
            sql_io += " NOT";
        sql_io += ' ';
        sql_io += name;
        if (value_i.IsEmpty()) {
            sql_io += " is NULL";
            return 0;
        }
        if (!CheckNumberText(value_i, true, number))
            return kStatusBadFormat;
        sql_io += ' ';
        sql_io += GetOperatorText(flags_i);
        sql_io += ' ';
        sql_io += value_i;
        return 0;
    }
    if (Descriptor::IsNumberKind(kind)) {
        // An empty value would leave the operator without an operand.
        if (!CheckNumberText(value_i, true, number))
            return kStatusBadFormat;
        const OXANumber converted(75, 25, number);
        if (converted.IsNull())
            return kStatusBadFormat;
        if (negated)
            sql_io += " NOT";
        sql_io += ' ';
        sql_io += name;
        sql_io += ' ';
        sql_io += GetOperatorText(flags_i);
        sql_io += ' ';
        sql_io += converted.GetStringRepresentation();
        return 0;
    }
    if (Descriptor::IsTextKind(kind)) {
        const bool like = (flags_i & (kConditionLess | kConditionGreater)) == 0;
        // "F NOT LIKE 'a'" is SQL, "F NOT < 'a'" is not: a negated
        // comparison is negated as a whole.
        if (negated && !like)
            sql_io += " NOT";
        sql_io += ' ';
        sql_io += name;
        if (negated && like)
            sql_io += " NOT";
        OXAString value(value_i);
        bool escaped = false;
        if (like) {
            sql_io += OXADatabaseDialects::LikeOperator(myDialect);
            escaped = EscapeLikePattern(value_i, value) || OXADatabaseDialects::AlwaysNamesEscape(myDialect);
        } else {
            sql_io += ' ';
            sql_io += GetOperatorText(flags_i);
        }
        sql_io += " '";
        if (flags_i & kConditionWildcardBefore)
            sql_io += '%';
        value.ReplaceAll('\'', OXAString("''"));
        sql_io += value;
        if (flags_i & kConditionWildcardAfter)
            sql_io += '%';
        sql_io += '\'';
        if (escaped)
            sql_io += " ESCAPE '!'";
        return 0;
    }
    if (kind == Descriptor::kBitKind) {
        const OXAString bit = GetBitValue(value_i);
        if (bit != "1" && bit != "0")
            return kStatusBadFormat;
        if (negated)
            sql_io += " NOT";
        sql_io += ' ';
        sql_io += name;
        sql_io += " = ";
        sql_io += OXADatabaseDialects::BitLiteral(myDialect, bit == "1");
        return 0;
    }
    // A field of a native kind has no column type to compare with.
    return kStatusBadFormat;
}

OXAUInt32 OXADatabase::ODBCExecuteSearch(const OXAString& search_i)
{
    ReturnLentStatement();
    CloseCursor();
    const std::unique_ptr<SearchWindow> window = std::move(myPendingWindow);
    myHoldsWindow = false;
    myJumpMade = 0;
    // A statement text cannot carry a NUL byte: the driver would end it there,
    // inside a quoted value.
    if (search_i.Contains('\0')) {
        myLastError = search_i;
        return kStatusBadFormat;
    }

    OXAString sql("SELECT * FROM ");
    sql += GetSQLName();
    OXAString marked;
    ParseSearchString(search_i, marked);

    OXAString orderClause;
    bool orderIsTotal = false;
    OXAUInt32 orderAt = 0;
    if (marked.Find(kOXADatabaseOrderBy, 0, marked.GetLength(), kOXAIgnoreCase, orderAt)) {
        OXAString orderText = marked.GetSubstring(orderAt, kOXAToEnd);
        marked.RemoveSubstring(orderAt, kOXAToEnd);
        orderText.TrimLeft(kOXADatabaseOrderBy.GetLength() - 1);
        orderText.Trim(kTrimSet, kOXAToEnd);
        for (OXAString key : Split(orderText, ",")) {
            key.Trim(kTrimSet, kOXAToEnd);
            const char* direction = "";
            if (key.EndsWith(" asc", kOXAIgnoreCase)) {
                direction = " ASC";
                key.TrimRight(4);
            } else if (key.EndsWith(" desc", kOXAIgnoreCase)) {
                direction = " DESC";
                key.TrimRight(5);
            }
            key.Trim(kTrimSet, kOXAToEnd);
            const OXADatabaseField* field = FindField(OXAStringID(key, kOXAIgnoreCase));
            if (!field) {
                myLastError = key;
                return kStatusNotFound;
            }
            if (field->GetName().CompareTo(kOXADatabaseIDFieldName, kOXAIgnoreCase) == kOXAEqual)
                orderIsTotal = true;
            orderClause += ' ';
            orderClause += field->GetSQLString();
            orderClause += direction;
            orderClause += ',';
        }
        orderClause.TrimRight(1);
        orderClause.Prepend(" ORDER BY ");
        marked.Trim(kTrimSet, kOXAToEnd);
        // Records of equal keys come in the order they were added, as on
        // SQLite, in every read and every window of one.
        const OXADatabaseField* identifier =
            OXADatabaseDialects::OrdersByIdentifier(myDialect) && !orderIsTotal ? FindUniqueIDField() : nullptr;
        if (identifier) {
            orderClause += ", ";
            orderClause += identifier->GetSQLString();
            orderIsTotal = true;
        }
    } else if (OXADatabaseDialects::OrdersByIdentifier(myDialect)) {
        // Without an order the server's own may change between two reads:
        // records come in the order they were added, as on SQLite.
        if (const OXADatabaseField* identifier = FindUniqueIDField()) {
            orderClause = " ORDER BY ";
            orderClause += identifier->GetSQLString();
            orderIsTotal = true;
        }
    }

    OXAString condition;
    if (marked.IsNotEmpty()) {
        const std::vector<OXAString> groups = Split(marked, kOXADatabaseOr);
        for (size_t g = 0; g < groups.size(); ++g) {
            const std::vector<OXAString> conditions = Split(groups[g], kOXADatabaseAnd);
            for (size_t c = 0; c < conditions.size(); ++c) {
                OXAString name, value;
                unsigned int flags = 0;
                if (!ParseFieldInfo(conditions[c], name, value, flags, true)) {
                    myLastError = conditions[c];
                    return kStatusBadFormat;
                }
                const OXADatabaseField* field = FindField(OXAStringID(name, kOXAIgnoreCase));
                if (!field) {
                    myLastError = name;
                    return kStatusNotFound;
                }
                if (OXAUInt32 status = AppendConditionSQL(*field, value, flags, condition)) {
                    myLastError = conditions[c];
                    return status;
                }
                if (c + 1 < conditions.size())
                    condition += " AND";
            }
            if (g + 1 < groups.size())
                condition += " OR";
        }
    }
    if (condition.IsNotEmpty())
        condition.Prepend(" WHERE");
    sql += condition;
    sql += orderClause;

    // A window gives the same rows as the whole result read from its
    // offset when the order is the same: a total order (one that sorts by
    // the unique identifier), or a table without secondary indexes, whose
    // rows SQLite reads in identifier order with or without a limit and
    // sorts stably either way. With an index the plan (and so the order of
    // ties) may change with the limit: the whole result is read then.
    // Databases ordering by the identifier give a window of every total
    // order.
    OXAString run = sql;
    const bool windowed =
        window && ((myAnswersSQLiteForms && (orderIsTotal || !myHasSecondaryIndex)) ||
                   (OXADatabaseDialects::TakesWindows(myDialect) && orderIsTotal));
    if (windowed)
        run = "SELECT " + GetWindowColumnList(window->fieldNames) + " FROM " + GetSQLName() + condition +
              orderClause + " LIMIT " + OXAStringUtility::GetStringRepresentation(window->limit) + " OFFSET " +
              OXAStringUtility::GetStringRepresentation(window->offset);
    if (!RunKeptSearch(run, windowed)) {
        SQLRETURN result = ExecuteStatement(OwnStatement(), run);
        if (!OXAODBCStatementObserver::Succeeded(result))
            return ODBCGetErrorInfo(result, "ExecuteSearch", myODBCStatement, "SQLExecDirect failed.", run, true,
                                    true);
    }
    mySearchCondition = condition;
    mySearchStatement = sql;
    myHoldsWindow = windowed;
    myJumpMade = windowed ? window->offset : 0;
    BindSearchColumns();
    return 0;
}

void OXADatabase::SetSearchWindow(OXAUInt32 offset_i, OXAUInt32 limit_i, const std::vector<OXAString>& fieldNames_i)
{
    myPendingWindow.reset(new SearchWindow{offset_i, limit_i, fieldNames_i});
}

OXAString OXADatabase::GetWindowColumnList(const std::vector<OXAString>& fieldNames_i)
{
    // Every column keeps its place, so that each field reads its own column;
    // the columns no one reads are NULL.
    std::vector<const OXADatabaseField*> columns(myColumnCount + 1, nullptr);
    const OXADatabaseField* unique = FindUniqueIDField();
    if (unique && unique->GetColumn() <= myColumnCount)
        columns[unique->GetColumn()] = unique;
    for (const OXAString& name : fieldNames_i) {
        const OXADatabaseField* field = LookUpField(name);
        if (field && field->GetColumn() <= myColumnCount)
            columns[field->GetColumn()] = field;
    }
    OXAString list;
    for (OXAUInt32 column = 1; column <= myColumnCount; ++column) {
        if (column > 1)
            list += ',';
        list += columns[column] ? columns[column]->GetSQLString() : OXAString("NULL");
    }
    return list.IsEmpty() ? OXAString("*") : list;
}

bool OXADatabase::RunKeptSearch(const OXAString& sql_i, bool window_i)
{
    // Only a forward-only cursor tells when its result was read to the end;
    // a statement left in the middle of its result would hold the file's
    // read lock.
    if (!myKnowledge || !myKnowledge->KeepsShapes() ||
        (myCursorMode & kCursorTypeMask) != SQL_CURSOR_FORWARD_ONLY)
        return false;
    OXAUInt32 generation = 0;
    SQLHSTMT statement = myKnowledge->LendPrepared(sql_i, generation);
    if (statement == SQL_NULL_HSTMT) {
        if (!OXAODBCStatementObserver::Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, myODBCConnection, &statement)))
            return false;
        // A window is read whole as the search runs (a static cursor): the
        // SQLite driver then keeps its compiled statement and holds no lock
        // however far the rows are read, where stepping through a result
        // drops the compiled statement at its end.
        const uintptr_t cursor = window_i ? SQL_CURSOR_STATIC : SQL_CURSOR_FORWARD_ONLY;
        if (!OXAODBCStatementObserver::Succeeded(SQLSetStmtAttr(statement, SQL_ATTR_CURSOR_TYPE,
                                                                reinterpret_cast<SQLPOINTER>(cursor), SQL_IS_UINTEGER)) ||
            !OXAODBCStatementObserver::Succeeded(
                SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql_i.GetCStringAccess())),
                           static_cast<SQLINTEGER>(sql_i.GetLength())))) {
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
            return false;
        }
    }
    const SQLRETURN result = SQLExecute(statement);
    if (!OXAODBCStatementObserver::Succeeded(result)) {
        // Run again the plain way, which reports the failure as ever.
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return false;
    }
    if (myStatementObserver)
        myStatementObserver->StatementExecuted(sql_i, result);
    myODBCStatement = statement;
    myLent = true;
    myLentEnded = window_i;
    myLentGeneration = generation;
    myLentSQL = sql_i;
    return true;
}

void OXADatabase::ReturnLentStatement()
{
    if (!myLent)
        return;
    DropRowBinding();
    SQLFreeStmt(myODBCStatement, SQL_CLOSE);
    myKnowledge->ReturnPrepared(myLentSQL, myODBCStatement, myLentGeneration, myLentEnded);
    myODBCStatement = myOwnStatement;
    myLent = false;
}

OXAUInt32 OXADatabase::ODBCClearSearchResults()
{
    ReturnLentStatement();
    myHoldsWindow = false;
    myJumpMade = 0;
    mySearchCondition.Empty();
    mySearchStatement.Empty();
    CloseCursor();
    return 0;
}
