// The record write path of OXADatabase: insert, update, keyed delete and
// delete-all, each one SQL statement on a statement handle of its own. On a
// kept SQLite connection the insert and the keyed writes run as statements
// prepared once per text with "?" for each value (the same values as
// texts, which SQLite's column affinity turns into what the literals give).
#include "OXADatabase.h"

#include "OXADatabaseBufferTypes.h"
#include "OXADatabaseConnectionPool.h"
#include "OXADatabaseFieldDescriptor.h"
#include "OXADatabaseNames.h"
#include "OXAODBCStatementObserver.h"
#include "OXAStringUtility.h"

#include <sqlext.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

typedef OXADatabaseFieldDescriptor Descriptor;

constexpr OXAUInt32 kStatusUnknown = OXA_FCC("MUnk");
constexpr OXAUInt32 kStatusNotFound = OXA_FCC("MNtF");
constexpr OXAUInt32 kStatusWrongType = OXA_FCC("MITp");
constexpr OXAUInt32 kStatusNotUnique = OXA_FCC("MUnq");


// The shortest text that reads back as the same double.
OXAString GetExactDoubleText(double value_i)
{
    char text[40];
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value_i);
        if (std::strtod(text, nullptr) == value_i)
            break;
    }
    return OXAString(text);
}

// A float as a literal: NULL when it is no number at all, the given number
// of fraction digits, or (for 0) every digit the double holds.
OXAString GetFloatLiteral(double value_i, OXAUInt32 fractionDigits_i, bool keyForm_i)
{
    if (!std::isfinite(value_i))
        return "NULL";
    if (keyForm_i) {
        // One fraction digit as keys are written, unless that would name
        // another row.
        OXAString oneDigit = OXAStringUtility::GetStringRepresentation(value_i, 1);
        if (std::strtod(oneDigit.GetCStringAccess(), nullptr) == value_i)
            return oneDigit;
        return GetExactDoubleText(value_i);
    }
    if (fractionDigits_i == 0)
        return GetExactDoubleText(value_i);
    return OXAStringUtility::GetStringRepresentation(value_i, static_cast<OXAUInt8>(fractionDigits_i));
}

// A literal as a parameter's text: a quoted text without its quotes, NULL
// as no text (null_o).
OXAString GetParameterText(const OXAString& literal_i, bool& null_o)
{
    null_o = literal_i == "NULL";
    if (literal_i.IsEmpty() || literal_i[0] != '\'')
        return null_o ? OXAString() : literal_i;
    OXAString text = literal_i.GetSubstring(1, literal_i.GetLength() - 2);
    text.ReplaceAll("''", OXAString("'"));
    return text;
}

// The literal of an empty text, 0 or false: what a NULL column reads as.
bool IsEmptyLiteral(const OXAString& literal_i)
{
    return literal_i == "''" || literal_i == "'0'"
           || (literal_i.IsNotEmpty() && literal_i[0] != '\''
               && OXAStringUtility::GetNumericalRepresentation(literal_i) == 0);
}

} // namespace

// A write in two forms: the SQL with its literals (for a plain connection
// and the log) and the SQL with "?" in their place, the literals beside it.
struct OXADatabase::WriteStatement {
    OXAString sql;
    OXAString form;
    std::vector<OXAString> literals;

    void Add(const OXAString& text_i)
    {
        sql += text_i;
        form += text_i;
    }
    void AddValue(const OXAString& literal_i)
    {
        sql += literal_i;
        form += '?';
        literals.push_back(literal_i);
    }
};

bool OXADatabase::CheckNumberText(const OXAString& text_i, bool fractionAllowed_i, OXAString& number_o)
{
    OXAString text(text_i);
    text.Trim(" \t\r\n", kOXAToEnd);
    OXAUInt32 i = 0;
    const OXAUInt32 length = text.GetLength();
    number_o.Empty();
    if (i < length && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-')
            number_o += '-';
        ++i;
    }
    OXAUInt32 integerDigits = 0;
    while (i < length && OXAStringUtility::IsDigit(text[i])) {
        number_o += text[i++];
        ++integerDigits;
    }
    if (integerDigits == 0)
        return false;
    if (i < length && text[i] == '.' && fractionAllowed_i) {
        number_o += text[i++];
        OXAUInt32 fractionDigits = 0;
        while (i < length && OXAStringUtility::IsDigit(text[i])) {
            number_o += text[i++];
            ++fractionDigits;
        }
        if (fractionDigits == 0)
            return false;
    }
    return i == length;
}

OXAString OXADatabase::QuoteText(const OXAString& text_i)
{
    OXAString quoted(text_i);
    quoted.ReplaceAll('\'', OXAString("''"));
    quoted.Prepend('\'');
    quoted.Append('\'');
    return quoted;
}

bool OXADatabase::GetValueLiteral(const OXADatabaseField& field_i, bool keyForm_i, OXAString& literal_o,
                                  OXADatabaseDialect dialect_i)
{
    const OXAUInt8 kind = field_i.GetKind();
    if (Descriptor::IsTextKind(kind)) {
        if (const OXATextField* text = OXADatabaseField::CastTo<OXATextField>(&field_i)) {
            literal_o = QuoteText(text->GetValue());
            return true;
        }
        if (const OXALongTextField* text = OXADatabaseField::CastTo<OXALongTextField>(&field_i)) {
            literal_o = QuoteText(text->GetValue());
            return true;
        }
        return false;
    }
    if (Descriptor::IsNumberKind(kind)) {
        const OXANumberField* number = OXADatabaseField::CastTo<OXANumberField>(&field_i);
        if (!number)
            return false;
        const OXANumber value = number->GetValue();
        literal_o = value.IsNull() ? OXAString("NULL") : value.GetStringRepresentation();
        return true;
    }
    if (Descriptor::IsIntegerKind(kind)) {
        const OXAIntegerField* integer = OXADatabaseField::CastTo<OXAIntegerField>(&field_i);
        if (!integer)
            return false;
        literal_o = OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(integer->GetValue()));
        return true;
    }
    if (Descriptor::IsFloatKind(kind)) {
        const OXAFloatField* number = OXADatabaseField::CastTo<OXAFloatField>(&field_i);
        if (!number)
            return false;
        literal_o = GetFloatLiteral(number->GetValue(), field_i.GetLength() & 0xFF, keyForm_i);
        return true;
    }
    if (kind == Descriptor::kBitKind) {
        const OXABooleanField* truth = OXADatabaseField::CastTo<OXABooleanField>(&field_i);
        if (!truth)
            return false;
        literal_o = OXADatabaseDialects::BitLiteral(dialect_i, truth->GetValue());
        return true;
    }
    return false;
}

void OXADatabase::ClearAllFields()
{
    for (OXADatabaseField* field = myFirstField.get(); field; field = field->GetNextField())
        field->ClearValue();
}

OXAUInt32 OXADatabase::CreateBlankRecord()
{
    ClearAllFields();
    myReadLiterals.clear();
    return 0;
}

OXAUInt32 OXADatabase::ExecuteWrite(const char* functionName_i, const OXAString& sql_i, OXAUInt32 noData_i)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLRETURN result = SQLAllocHandle(SQL_HANDLE_STMT, myODBCConnection, &statement);
    if (result != SQL_SUCCESS) {
        if (statement != SQL_NULL_HSTMT && result == SQL_SUCCESS_WITH_INFO)
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
        ODBCGetErrorInfo(result, functionName_i, SQL_NULL_HSTMT, "SQLAllocHandle failed.", OXAString(), true, true);
        return kStatusUnknown;
    }
    const OXAUInt32 status = FinishWrite(functionName_i, statement, ExecuteStatement(statement, sql_i), sql_i, noData_i);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return status;
}

OXAUInt32 OXADatabase::FinishWrite(const char* functionName_i, SQLHSTMT statement_i, SQLRETURN result_i,
                                   const OXAString& sql_i, OXAUInt32 noData_i)
{
    if (result_i == SQL_NO_DATA) {
        if (noData_i == 0)
            return 0;
        // A value-locked update of a record another connection changed
        // meanwhile is what the caller expects and repeats: a warning.
        ODBCGetErrorInfo(result_i, functionName_i, statement_i, "No match found.", sql_i, true,
                         !myValueLossExpected);
        myLastError = "No match found.";
        return noData_i;
    }
    if (result_i == SQL_SUCCESS || result_i == SQL_SUCCESS_WITH_INFO)
        return 0;
    if (myUniqueLossExpected && IsUniqueLoss(statement_i)) {
        ODBCGetErrorInfo(result_i, functionName_i, statement_i,
                         "SQLExecDirect failed: the unique value was written meanwhile.", sql_i, true, false);
        return kStatusNotUnique;
    }
    return ODBCGetErrorInfo(result_i, functionName_i, statement_i, "SQLExecDirect failed.", sql_i, true, true);
}

bool OXADatabase::IsUniqueLoss(SQLHSTMT statement_i) const
{
    SQLCHAR state[6] = {0};
    SQLINTEGER nativeError = 0;
    SQLCHAR message[1024] = {0};
    SQLSMALLINT length = 0;
    if (!OXAODBCStatementObserver::Succeeded(
            SQLGetDiagRec(SQL_HANDLE_STMT, statement_i, 1, state, &nativeError, message, sizeof message, &length)))
        return false;
    return OXADatabaseDialects::IsUniqueViolation(myDialect, reinterpret_cast<const char*>(state), nativeError,
                                                  reinterpret_cast<const char*>(message));
}

OXAUInt32 OXADatabase::AddNewRecord(OXAUInt32 options_i)
{
    StartCall();
    myUniqueLossExpected = (options_i & kAddMayLoseOnUnique) != 0;
    const OXAUInt32 status = ODBCAddNewRecord();
    myUniqueLossExpected = false;
    return status;
}

OXAUInt32 OXADatabase::UpdateRecord(OXAUInt32 options_i)
{
    StartCall();
    myUniqueLossExpected = (options_i & kUpdateMayLoseOnUnique) != 0;
    const OXAUInt32 status = ODBCUpdateRecord();
    myUniqueLossExpected = false;
    return status;
}

OXAUInt32 OXADatabase::ExecuteWrite(const char* functionName_i, const WriteStatement& write_i, OXAUInt32 noData_i)
{
    if (!myAnswersSQLiteForms || !myKnowledge || !myKnowledge->KeepsShapes())
        return ExecuteWrite(functionName_i, write_i.sql, noData_i);
    SQLHSTMT statement = myKnowledge->FindPrepared(write_i.form);
    if (statement == SQL_NULL_HSTMT) {
        if (!OXAODBCStatementObserver::Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, myODBCConnection, &statement)))
            return ExecuteWrite(functionName_i, write_i.sql, noData_i);
        // A text the driver will not prepare runs as before, and is
        // refused (and reported) as before.
        if (!OXAODBCStatementObserver::Succeeded(
                SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(write_i.form.GetCStringAccess())),
                           static_cast<SQLINTEGER>(write_i.form.GetLength())))) {
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
            return ExecuteWrite(functionName_i, write_i.sql, noData_i);
        }
        if (!myKnowledge->KeepPrepared(write_i.form, statement)) {
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
            return ExecuteWrite(functionName_i, write_i.sql, noData_i);
        }
    }
    std::vector<OXAString> values(write_i.literals.size());
    std::vector<SQLLEN> lengths(write_i.literals.size());
    bool bound = true;
    for (size_t i = 0; i < values.size() && bound; ++i) {
        bool null = false;
        values[i] = GetParameterText(write_i.literals[i], null);
        lengths[i] = null ? SQL_NULL_DATA : static_cast<SQLLEN>(values[i].GetLength());
        bound = OXAODBCStatementObserver::Succeeded(SQLBindParameter(
            statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
            values[i].GetLength() > 0 ? values[i].GetLength() : 1, 0,
            const_cast<char*>(values[i].GetCStringAccess()), lengths[i], &lengths[i]));
    }
    if (!bound) {
        myKnowledge->FreePrepared(write_i.form);
        return ExecuteWrite(functionName_i, write_i.sql, noData_i);
    }
    const SQLRETURN result = OXAODBCStatementObserver::ExecutePrepared(myStatementObserver, statement, write_i.form);
    const OXAUInt32 status = FinishWrite(functionName_i, statement, result, write_i.sql, noData_i);
    // The statement waits for the next write holding no values and no lock.
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
    // One the driver refused is prepared anew the next time.
    if (!OXAODBCStatementObserver::Succeeded(result) && result != SQL_NO_DATA)
        myKnowledge->FreePrepared(write_i.form);
    return status;
}

OXAUInt32 OXADatabase::ODBCAddNewRecord()
{
    WriteStatement write;
    write.Add("INSERT INTO " + GetSQLName());
    std::vector<OXAString> literals;
    for (OXADatabaseField* field = myFirstField.get(); field; field = field->GetNextField()) {
        OXAString literal;
        if ((field->GetFlags() & Descriptor::kAutoUniqueFlag) || !GetValueLiteral(*field, false, literal, myDialect))
            continue;
        write.Add(literals.empty() ? " (" : ",");
        write.Add(field->GetSQLString());
        literals.push_back(literal);
    }
    if (literals.empty()) {
        // A table of the identifier alone: "()" would be no SQL.
        write.Add(" DEFAULT VALUES");
    } else {
        write.Add(") VALUES (");
        for (size_t i = 0; i < literals.size(); ++i) {
            if (i > 0)
                write.Add(",");
            write.AddValue(literals[i]);
        }
        write.Add(")");
    }
    return ExecuteWrite("AddNewRecord", write, 0);
}

OXAUInt32 OXADatabase::ODBCUpdateRecord()
{
    const OXAString uniqueIDName = OXADatabaseNames::NormalizeFieldName(myUniqueIDFieldName);
    // Under kLockingValues the write sets only the fields changed since the
    // read, each while it still holds the value read: a field left as read
    // may meanwhile hold another connection's change, which writing it back
    // would undo.
    const bool locked = myLockingMode == kLockingValues;
    if (locked && (myReadListVersion != myFieldListVersion || myReadLiterals.size() != myFieldCount)) {
        // Without the values read nothing can be checked: the caller reads
        // the record again, as after another connection's change.
        myLastError = kNotReadUnderLockingText;
        ODBCGetErrorInfo(SQL_NO_DATA, "UpdateRecord", SQL_NULL_HSTMT, myLastError, OXAString(), false, true);
        return kStatusNotFound;
    }
    WriteStatement write;
    write.Add("UPDATE " + GetSQLName() + " SET ");
    OXAString keyLiteral;
    bool keyFound = false;
    bool first = true;
    std::vector<std::pair<OXAString, OXAString>> readValues;
    size_t index = 0;
    for (OXADatabaseField* field = myFirstField.get(); field; field = field->GetNextField(), ++index) {
        const OXAString column = field->GetSQLString();
        if (column.CompareTo(uniqueIDName, kOXAIgnoreCase) == kOXAEqual) {
            if (!GetValueLiteral(*field, true, keyLiteral, myDialect)) {
                myLastError = kUniqueIDKindRefusedText;
                return kStatusWrongType;
            }
            keyFound = true;
            continue;
        }
        OXAString literal;
        if ((field->GetFlags() & Descriptor::kAutoUniqueFlag) || !GetValueLiteral(*field, false, literal, myDialect))
            continue;
        // A field read NULL and left empty is filled in only while no other
        // connection gave it a value (so its stored form is as a write of
        // every field made it), and holds no other write back.
        bool fills = false;
        if (locked) {
            // "NULL=" and the literal the NULL read as (RememberReadValues).
            OXAString read = myReadLiterals[index];
            const bool readNull = read.BeginsWith("NULL=");
            if (readNull)
                read.TrimLeft(5);
            fills = readNull && read == literal;
            if (read == literal && !fills)
                continue;
            if (!fills)
                readValues.emplace_back(column, read);
        }
        if (!first)
            write.Add(",");
        first = false;
        write.Add(column + (fills ? "=COALESCE(" + column + "," : "="));
        write.AddValue(literal);
        if (fills)
            write.Add(")");
    }
    if (!keyFound) {
        myLastError = kNoUniqueIDFieldText;
        return kStatusNotFound;
    }
    // Nothing changed since the read: nothing to write, nothing to lose.
    if (locked && first)
        return 0;
    write.Add(" WHERE " + uniqueIDName + "=");
    write.AddValue(keyLiteral);
    for (const auto& read : readValues) {
        if (read.second == "NULL") {
            write.Add(" AND " + read.first + " IS NULL");
            continue;
        }
        // A NULL column reads as an empty text, 0 or false.
        const bool mayBeNull = IsEmptyLiteral(read.second);
        write.Add(mayBeNull ? " AND (" + read.first + "=" : " AND " + read.first + "=");
        write.AddValue(read.second);
        if (mayBeNull)
            write.Add(" OR " + read.first + " IS NULL)");
    }
    myValueLossExpected = !readValues.empty();
    const OXAUInt32 status = ExecuteWrite("UpdateRecord", write, kStatusNotFound);
    myValueLossExpected = false;
    // Every field read NULL was written: none is NULL now.
    if (status == 0 && locked) {
        myReadLiterals.clear();
        RememberReadValues();
    }
    return status;
}

OXAUInt32 OXADatabase::GetKeyLiteral(const OXADatabaseField& field_i, const void* key_i, OXAUInt32 size_i,
                                     OXAUInt32 bufferType_i, OXAString& literal_o)
{
    OXAString keyText;
    bool keyIsText = false;
    switch (bufferType_i) {
    case kOXABufferTypeCountedText:
    case kOXABufferTypeText:
        if (!key_i && size_i != 0)
            break;
        keyText.Assign(key_i, size_i);
        keyIsText = true;
        break;
    case kOXABufferTypeUnsigned:
        if (key_i && size_i >= sizeof(OXAUInt32)) {
            OXAUInt32 value;
            std::memcpy(&value, key_i, sizeof value);
            keyText = OXAStringUtility::GetStringRepresentation(value);
        }
        break;
    case kOXABufferTypeSigned:
        if (key_i && size_i >= sizeof(OXASInt32)) {
            OXASInt32 value;
            std::memcpy(&value, key_i, sizeof value);
            keyText = OXAStringUtility::GetStringRepresentation(value);
        }
        break;
    case kOXABufferTypeDouble:
        if (key_i && size_i >= sizeof(double)) {
            double value;
            std::memcpy(&value, key_i, sizeof value);
            if (std::isfinite(value))
                keyText = GetFloatLiteral(value, 1, true);
        }
        break;
    default:
        break;
    }
    if (keyText.IsEmpty() && !keyIsText) {
        myLastError = kBufferTypeRefusedText;
        return kStatusWrongType;
    }

    const OXAUInt8 kind = field_i.GetKind();
    if (Descriptor::IsTextKind(kind)) {
        literal_o = QuoteText(keyText);
        return 0;
    }
    const bool integral = Descriptor::IsIntegerKind(kind) || kind == Descriptor::kBitKind;
    if (!(integral || Descriptor::IsNumberKind(kind) || Descriptor::IsFloatKind(kind))) {
        myLastError = kUniqueIDKindRefusedText;
        return kStatusWrongType;
    }
    if (!keyIsText) {
        literal_o = keyText;
    } else if (!CheckNumberText(keyText, !integral, literal_o)) {
        // A text key for a numeric column is pasted only as a number of its kind.
        myLastError = kBufferTypeRefusedText;
        return kStatusWrongType;
    }
    if (kind == Descriptor::kBitKind && (literal_o == "1" || literal_o == "0"))
        literal_o = OXADatabaseDialects::BitLiteral(myDialect, literal_o == "1");
    return 0;
}

OXAUInt32 OXADatabase::ODBCDeleteRecordByID(void* key_i, const OXAUInt32& size_i, const OXAUInt32& bufferType_i)
{
    const OXADatabaseField* field = FindUniqueIDField();
    if (!field) {
        myLastError = kNoUniqueIDFieldText;
        return kStatusNotFound;
    }
    OXAString keyLiteral;
    if (OXAUInt32 status = GetKeyLiteral(*field, key_i, size_i, bufferType_i, keyLiteral))
        return status;
    WriteStatement write;
    write.Add("DELETE FROM " + GetSQLName() + " WHERE " + OXADatabaseNames::NormalizeFieldName(myUniqueIDFieldName) +
              "=");
    write.AddValue(keyLiteral);
    return ExecuteWrite("DeleteRecordByID", write, kStatusNotFound);
}

OXAUInt32 OXADatabase::ODBCDeleteAllRecords()
{
    OXAString sql("DELETE FROM ");
    sql += GetSQLName();
    return ExecuteWrite("DeleteAllRecords", sql, 0);
}
