// The record write path of OXADatabase: insert, update, keyed delete and
// delete-all, each one SQL statement on a statement handle of its own.
#include "OXADatabase.h"

#include "OXADatabaseBufferTypes.h"
#include "OXADatabaseFieldDescriptor.h"
#include "OXADatabaseNames.h"
#include "OXAStringUtility.h"

#include <sqlext.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

typedef OXADatabaseFieldDescriptor Descriptor;

constexpr OXAUInt32 kStatusUnknown = OXA_FCC("MUnk");
constexpr OXAUInt32 kStatusNotFound = OXA_FCC("MNtF");
constexpr OXAUInt32 kStatusWrongType = OXA_FCC("MITp");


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

} // namespace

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

bool OXADatabase::GetValueLiteral(const OXADatabaseField& field_i, bool keyForm_i, OXAString& literal_o)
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
        literal_o = truth->GetValue() ? "1" : "0";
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
    OXAUInt32 status = 0;
    result = ExecuteStatement(statement, sql_i);
    if (result == SQL_NO_DATA) {
        if (noData_i != 0) {
            ODBCGetErrorInfo(result, functionName_i, statement, "No match found.", sql_i, true, true);
            myLastError = "No match found.";
            status = noData_i;
        }
    } else if (!(result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO)) {
        status = ODBCGetErrorInfo(result, functionName_i, statement, "SQLExecDirect failed.", sql_i, true, true);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return status;
}

OXAUInt32 OXADatabase::ODBCAddNewRecord()
{
    OXAString names, values;
    for (OXADatabaseField* field = myFirstField.get(); field; field = field->GetNextField()) {
        OXAString literal;
        if ((field->GetFlags() & Descriptor::kAutoUniqueFlag) || !GetValueLiteral(*field, false, literal))
            continue;
        names += OXADatabaseNames::NormalizeFieldName(field->GetName());
        names += ',';
        values += literal;
        values += ',';
    }
    if (names.EndsWith(','))
        names.TrimRight(1);
    if (values.EndsWith(','))
        values.TrimRight(1);
    OXAString sql("INSERT INTO ");
    sql += GetSQLName();
    if (names.IsEmpty()) {
        // A table of the identifier alone: "()" would be no SQL.
        sql += " DEFAULT VALUES";
    } else {
        sql += " (";
        sql += names;
        sql += ") VALUES (";
        sql += values;
        sql += ")";
    }
    return ExecuteWrite("AddNewRecord", sql, 0);
}

OXAUInt32 OXADatabase::ODBCUpdateRecord()
{
    const OXAString uniqueIDName = OXADatabaseNames::NormalizeFieldName(myUniqueIDFieldName);
    OXAString sql("UPDATE ");
    sql += GetSQLName();
    sql += " SET ";
    OXAString keyLiteral;
    bool keyFound = false;
    for (OXADatabaseField* field = myFirstField.get(); field; field = field->GetNextField()) {
        const OXAString column = OXADatabaseNames::NormalizeFieldName(field->GetName());
        if (column.CompareTo(uniqueIDName, kOXAIgnoreCase) == kOXAEqual) {
            if (!GetValueLiteral(*field, true, keyLiteral)) {
                myLastError = kUniqueIDKindRefusedText;
                return kStatusWrongType;
            }
            keyFound = true;
            continue;
        }
        OXAString literal;
        if ((field->GetFlags() & Descriptor::kAutoUniqueFlag) || !GetValueLiteral(*field, false, literal))
            continue;
        sql += column;
        sql += '=';
        sql += literal;
        sql += ',';
    }
    if (!keyFound) {
        myLastError = kNoUniqueIDFieldText;
        return kStatusNotFound;
    }
    if (sql.EndsWith(','))
        sql.TrimRight(1);
    sql += " WHERE ";
    sql += uniqueIDName;
    sql += '=';
    sql += keyLiteral;
    return ExecuteWrite("UpdateRecord", sql, kStatusNotFound);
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
        return 0;
    }
    // A text key for a numeric column is pasted only as a number of its kind.
    if (!CheckNumberText(keyText, !integral, literal_o)) {
        myLastError = kBufferTypeRefusedText;
        return kStatusWrongType;
    }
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
    OXAString sql("DELETE FROM ");
    sql += GetSQLName();
    sql += " WHERE ";
    sql += OXADatabaseNames::NormalizeFieldName(myUniqueIDFieldName);
    sql += '=';
    sql += keyLiteral;
    return ExecuteWrite("DeleteRecordByID", sql, kStatusNotFound);
}

OXAUInt32 OXADatabase::ODBCDeleteAllRecords()
{
    OXAString sql("DELETE FROM ");
    sql += GetSQLName();
    return ExecuteWrite("DeleteAllRecords", sql, 0);
}
