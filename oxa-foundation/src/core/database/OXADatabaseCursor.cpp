// The result cursor of OXADatabase: moves through the open search result,
// loads rows into the field objects, counts rows, and the typed access to
// the field values by name.
#include "OXADatabase.h"

#include "OXADatabaseBufferTypes.h"
#include "OXADatabaseFieldDescriptor.h"
#include "OXADatabaseNames.h"
#include "OXAODBCStatementObserver.h"
#include "OXAStringUtility.h"

#include <sqlext.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

typedef OXADatabaseFieldDescriptor Descriptor;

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

bool Succeeded(SQLRETURN result_i)
{
    return OXAODBCStatementObserver::Succeeded(result_i);
}

// The whole value of a character column; false when the read failed.
bool ReadTextColumn(SQLHSTMT statement_i, SQLUSMALLINT column_i, OXAString& text_o, bool& null_o,
                    SQLRETURN& result_o)
{
    char piece[kColumnPieceSize];
    text_o.Empty();
    null_o = false;
    for (;;) {
        SQLLEN indicator = 0;
        result_o = SQLGetData(statement_i, column_i, SQL_C_CHAR, piece, kColumnPieceSize, &indicator);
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
        const SQLLEN length = whole ? indicator : kColumnPieceSize - 1;
        if (length > 0)
            text_o.Append(piece, static_cast<OXAUInt32>(length));
        if (whole)
            return true;
    }
}

void SetTextValue(OXADatabaseField* field_i, const OXAString& text_i)
{
    if (OXATextField* text = OXADatabaseField::CastTo<OXATextField>(field_i))
        text->SetValue(text_i);
    else if (OXALongTextField* longText = OXADatabaseField::CastTo<OXALongTextField>(field_i))
        longText->SetValue(text_i);
}

OXAString GetTextValue(const OXADatabaseField* field_i)
{
    if (const OXATextField* text = OXADatabaseField::CastTo<OXATextField>(field_i))
        return text->GetValue();
    if (const OXALongTextField* longText = OXADatabaseField::CastTo<OXALongTextField>(field_i))
        return longText->GetValue();
    return OXAString();
}

// The value MoveToRecord looks for, in the form of the unique-identifier
// field's kind.
struct RecordTarget {
    OXADatabaseField::FieldClass fieldClass = OXADatabaseField::kNoFieldClass;
    double floatValue = 0.0;
    OXANumber numberValue;
    OXASInt32 integerValue = 0;
    bool booleanValue = false;
    OXAString textValue;

    // The value as a double, for the step sizes of the stepping search.
    double AsDouble() const
    {
        switch (fieldClass) {
        case OXADatabaseField::kFloatFieldClass: return floatValue;
        case OXADatabaseField::kIntegerFieldClass: return integerValue;
        case OXADatabaseField::kNumberFieldClass:
            return std::strtod(numberValue.GetStringRepresentation().GetCStringAccess(), nullptr);
        default: return 0.0;
        }
    }

    // The identifier a row loader may take instead of reading column 1: the
    // target when it is a whole number that fits, else 0.
    OXAUInt32 AsIdentifier() const
    {
        const double value = AsDouble();
        if (value >= 1.0 && value <= 4294967295.0 && std::floor(value) == value)
            return static_cast<OXAUInt32>(value);
        return 0;
    }

    bool Matches(const OXADatabaseField* field_i) const
    {
        switch (fieldClass) {
        case OXADatabaseField::kFloatFieldClass:
            if (const OXAFloatField* field = OXADatabaseField::CastTo<OXAFloatField>(field_i))
                return field->GetValue() == floatValue;
            return false;
        case OXADatabaseField::kNumberFieldClass:
            if (const OXANumberField* field = OXADatabaseField::CastTo<OXANumberField>(field_i))
                return field->GetValue().IsNotNull() && field->GetValue() == numberValue;
            return false;
        case OXADatabaseField::kIntegerFieldClass:
            if (const OXAIntegerField* field = OXADatabaseField::CastTo<OXAIntegerField>(field_i))
                return field->GetValue() == integerValue;
            return false;
        case OXADatabaseField::kBooleanFieldClass:
            if (const OXABooleanField* field = OXADatabaseField::CastTo<OXABooleanField>(field_i))
                return field->GetValue() == booleanValue;
            return false;
        case OXADatabaseField::kTextFieldClass:
        case OXADatabaseField::kLongTextFieldClass:
            return GetTextValue(field_i).CompareTo(textValue, kOXAIgnoreCase) == kOXAEqual;
        default: return false;
        }
    }
};

// The rows the stepping search moves forward by, from how far it is away.
SQLLEN GetStepSize(double difference_i)
{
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

} // namespace

// ---------------------------------------------------------------------------
// Loading a row

OXAUInt32 OXADatabase::ODBCPopulateFields(void* statement_i, const unsigned int& identifier_i)
{
    SQLHSTMT statement = static_cast<SQLHSTMT>(statement_i);
    ClearAllFields();
    OXADatabaseField* field = myFirstField;
    SQLUSMALLINT column = 1;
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
        ++column;
    }

    for (; field; field = field->GetNextField(), ++column) {
        OXAODBCDataType type;
        const OXAUInt8 kind = field->GetKind();
        if (!myTypeMap || !myTypeMap->Find(Descriptor::MakeKindBits(kind), type)) {
            myLastError = kNoTypeMapping;
            return kStatusDriverRefused;
        }
        SQLRETURN result = SQL_SUCCESS;
        SQLLEN indicator = 0;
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
                result = SQL_SUCCESS;
                if (!null && text.IsNotEmpty()) {
                    if (OXANumberField* number = OXADatabaseField::CastTo<OXANumberField>(field))
                        number->SetValue(OXANumber(text));
                    else
                        SetTextValue(field, text);
                }
            }
        }
        if (!Succeeded(result)) {
            ODBCGetErrorInfo(result, "PopulateFields", statement, "SQLGetData failed.", OXAString(), true, true);
            ODBCGetErrorInfo(result, "PopulateFields", statement, "An unknown error occurred.", OXAString(), true,
                             true);
            return kStatusUnknown;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Moves

SQLRETURN OXADatabase::Fetch(SQLSMALLINT orientation_i, SQLLEN offset_i)
{
    return SQLFetchScroll(myODBCStatement, orientation_i, offset_i);
}

OXAUInt32 OXADatabase::ReportUnsupportedMove()
{
    myLastError = kNotSupported;
    return kStatusDriverRefused;
}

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

SQLRETURN OXADatabase::FetchFirst(bool& supported_o)
{
    supported_o = true;
    if (myCursorMode & kCursorCanFetchAbsolute)
        return Fetch(SQL_FETCH_FIRST, 1);
    if (myCursorMode & kCursorCanFetchRelative) {
        // Back until before the first row, then one forward.
        SQLRETURN result;
        while ((result = Fetch(SQL_FETCH_PRIOR, 1)) != SQL_NO_DATA)
            if (!Succeeded(result))
                return result;
        return Fetch(SQL_FETCH_NEXT, 1);
    }
    if (myFirstFetch)
        return Fetch(SQL_FETCH_NEXT, 1);
    supported_o = false;
    return SQL_ERROR;
}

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
    SQLRETURN result;
    if (myCursorMode & kCursorCanFetchAbsolute) {
        result = Fetch(SQL_FETCH_LAST, 1);
    } else if (myCursorMode & kCursorCanFetchRelative) {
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
    return FinishMove(Fetch(SQL_FETCH_NEXT, 1), "MoveNextRecord", kStatusEndOfResult);
}

OXAUInt32 OXADatabase::ODBCMovePrevRecord()
{
    if (!(myCursorMode & kCursorCanFetchRelative))
        return ReportUnsupportedMove();
    return FinishMove(Fetch(SQL_FETCH_PRIOR, 1), "MovePrevRecord", kStatusBeforeResult);
}

OXAUInt32 OXADatabase::ODBCJump(const unsigned int& count_i)
{
    if (count_i == 0)
        return 0;
    if (myCursorMode & kCursorCanFetchRelative) {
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
    const OXADatabaseField* uniqueField = FindUniqueIDField();
    if (!uniqueField) {
        myLastError = kNoUniqueIDFieldText;
        return kStatusNotFound;
    }

    // The key in the form of the field's kind.
    RecordTarget target;
    target.fieldClass = uniqueField->GetFieldClass();
    const OXAUInt8 kind = uniqueField->GetKind();
    OXAString keyText;
    double keyNumber = 0.0;
    OXAUInt32 keyUnsigned = 0;
    OXASInt32 keySigned = 0;
    bool keyIsText = false;
    switch (bufferType_i) {
    case kOXABufferTypeCountedText:
    case kOXABufferTypeText:
        if (!buffer_i && size_i != 0) {
            myLastError = kBufferTypeRefusedText;
            return kStatusWrongType;
        }
        keyText.Assign(buffer_i, size_i);
        keyIsText = true;
        break;
    case kOXABufferTypeUnsigned:
    case kOXABufferTypeSigned:
    case kOXABufferTypeDouble: {
        const OXAUInt32 needed = bufferType_i == kOXABufferTypeDouble ? sizeof(double) : sizeof(OXAUInt32);
        if (!buffer_i || size_i < needed) {
            myLastError = kBufferTypeRefusedText;
            return kStatusWrongType;
        }
        if (bufferType_i == kOXABufferTypeUnsigned) {
            std::memcpy(&keyUnsigned, buffer_i, sizeof keyUnsigned);
            keyNumber = keyUnsigned;
        } else if (bufferType_i == kOXABufferTypeSigned) {
            std::memcpy(&keySigned, buffer_i, sizeof keySigned);
            keyNumber = keySigned;
        } else {
            std::memcpy(&keyNumber, buffer_i, sizeof keyNumber);
            if (!std::isfinite(keyNumber)) {
                myLastError = kBufferTypeRefusedText;
                return kStatusWrongType;
            }
        }
        break;
    }
    default:
        myLastError = kBufferTypeRefusedText;
        return kStatusWrongType;
    }

    OXAString numberText;
    // A text key for a numeric identifier is taken only when it is a number.
    if (keyIsText && target.fieldClass != OXADatabaseField::kTextFieldClass &&
        target.fieldClass != OXADatabaseField::kLongTextFieldClass &&
        target.fieldClass != OXADatabaseField::kBooleanFieldClass &&
        !CheckNumberText(keyText, target.fieldClass != OXADatabaseField::kIntegerFieldClass, numberText)) {
        myLastError = kBufferTypeRefusedText;
        return kStatusWrongType;
    }
    switch (target.fieldClass) {
    case OXADatabaseField::kFloatFieldClass:
        target.floatValue = keyIsText ? std::strtod(numberText.GetCStringAccess(), nullptr) : keyNumber;
        break;
    case OXADatabaseField::kNumberFieldClass:
        if (keyIsText)
            target.numberValue = OXANumber(numberText);
        else if (bufferType_i == kOXABufferTypeUnsigned)
            target.numberValue = OXANumber(static_cast<unsigned int>(keyUnsigned));
        else if (bufferType_i == kOXABufferTypeSigned)
            target.numberValue = OXANumber(static_cast<int>(keySigned));
        else
            target.numberValue = OXANumber(keyNumber);
        break;
    case OXADatabaseField::kIntegerFieldClass:
        if (keyIsText) {
            target.integerValue = OXAStringUtility::GetNumericalRepresentation(numberText, 10);
        } else if (bufferType_i == kOXABufferTypeUnsigned) {
            target.integerValue = static_cast<OXASInt32>(keyUnsigned);
        } else if (bufferType_i == kOXABufferTypeSigned) {
            target.integerValue = keySigned;
        } else {
            // Truncated toward zero; a double outside the column's range names no row.
            if (std::fabs(keyNumber) >= 2147483648.0) {
                myLastError = kBufferTypeRefusedText;
                return kStatusWrongType;
            }
            target.integerValue = static_cast<OXASInt32>(keyNumber);
        }
        break;
    case OXADatabaseField::kBooleanFieldClass:
        target.booleanValue = keyIsText ? static_cast<bool>(keyText) : keyNumber != 0.0;
        break;
    case OXADatabaseField::kTextFieldClass:
    case OXADatabaseField::kLongTextFieldClass:
        if (keyIsText)
            target.textValue = keyText;
        else if (bufferType_i == kOXABufferTypeUnsigned)
            target.textValue = OXAStringUtility::GetStringRepresentation(keyUnsigned);
        else if (bufferType_i == kOXABufferTypeSigned)
            target.textValue = OXAStringUtility::GetStringRepresentation(keySigned);
        else
            target.textValue = OXAStringUtility::GetStringRepresentation(keyNumber, 1);
        break;
    default:
        myLastError = kUniqueIDKindRefusedText;
        return kStatusWrongType;
    }

    bool supported = true;
    const bool forwardOnly = !(myCursorMode & (kCursorCanFetchAbsolute | kCursorCanFetchRelative));
    SQLRETURN result = FetchFirst(supported);
    if (!supported)
        return ReportUnsupportedMove();
    if (forwardOnly)
        myFirstFetch = false;
    if (result == SQL_NO_DATA)
        return kStatusEndOfResult;
    if (!Succeeded(result))
        return ODBCGetErrorInfo(result, "MoveToRecord", myODBCStatement, "SQLFetchScroll failed.", OXAString(), true,
                                true);

    // The stepping search counts on ascending identifiers in column 1; when
    // it misses (another order, a NULL identifier) the scan below still
    // finds the row.
    const bool numericIdentifier = Descriptor::IsFloatKind(kind) || Descriptor::IsIntegerKind(kind) ||
                                   Descriptor::IsNumberKind(kind);
    const bool stepping = (myCursorMode & kCursorCanFetchRelative) && numericIdentifier &&
                          uniqueField == myFirstField &&
                          uniqueField->GetName().CompareTo(kOXADatabaseIDFieldName, kOXAIgnoreCase) == kOXAEqual;
    if (!stepping)
        return ScanForRecord(&target, uniqueField, kStatusEndOfResult);

    bool backward = false;
    for (;;) {
        double identifier = 0.0;
        bool equal = false;
        SQLLEN indicator = 0;
        if (Descriptor::IsFloatKind(kind)) {
            result = SQLGetData(myODBCStatement, 1, SQL_C_DOUBLE, &identifier, 0, &indicator);
            equal = identifier == target.floatValue;
        } else if (Descriptor::IsIntegerKind(kind)) {
            SQLINTEGER value = 0;
            result = SQLGetData(myODBCStatement, 1, SQL_C_SLONG, &value, 0, &indicator);
            identifier = value;
            equal = value == target.integerValue;
        } else {
            char text[50] = {0};
            result = SQLGetData(myODBCStatement, 1, SQL_C_CHAR, text, sizeof text, &indicator);
            if (Succeeded(result) && indicator >= 0 && indicator < static_cast<SQLLEN>(sizeof text)) {
                const OXANumber value(50, 25, OXAString(text, static_cast<OXAUInt32>(indicator)));
                identifier = std::strtod(value.GetStringRepresentation().GetCStringAccess(), nullptr);
                equal = value.IsNotNull() && value == target.numberValue;
            } else if (Succeeded(result)) {
                indicator = SQL_NULL_DATA;
            }
        }
        if (!Succeeded(result))
            return ODBCGetErrorInfo(result, "MoveToRecord", myODBCStatement, "SQLGetData failed.", OXAString(), true,
                                    true);
        if (indicator == SQL_NULL_DATA)
            break;
        if (equal) {
            const OXAUInt32 loadIdentifier = target.AsIdentifier();
            // Column 1 was read: without an identifier to hand over, the row
            // is fetched again so that the loader can read it.
            if (loadIdentifier == 0) {
                result = Fetch(SQL_FETCH_RELATIVE, 0);
                if (!Succeeded(result))
                    return ODBCGetErrorInfo(result, "MoveToRecord", myODBCStatement, "SQLFetchScroll failed.",
                                            OXAString(), true, true);
            }
            return ODBCPopulateFields(myODBCStatement, loadIdentifier);
        }
        const double difference = target.AsDouble() - identifier;
        if (difference < 0)
            backward = true;
        result = backward ? Fetch(SQL_FETCH_PRIOR, 1) : Fetch(SQL_FETCH_RELATIVE, GetStepSize(difference));
        if (result == SQL_NO_DATA) {
            if (backward)
                break;
            backward = true;
            result = Fetch(SQL_FETCH_PRIOR, 1);
        }
        if (result == SQL_NO_DATA)
            break;
        if (!Succeeded(result))
            return ODBCGetErrorInfo(result, "MoveToRecord", myODBCStatement, "SQLFetchScroll failed.", OXAString(),
                                    true, true);
    }

    // Missed: every row is compared.
    result = FetchFirst(supported);
    if (result == SQL_NO_DATA)
        return kStatusNotFound;
    if (!Succeeded(result))
        return ODBCGetErrorInfo(result, "MoveToRecord", myODBCStatement, "SQLFetchScroll failed.", OXAString(), true,
                                true);
    return ScanForRecord(&target, uniqueField, kStatusNotFound);
}

OXAUInt32 OXADatabase::ScanForRecord(const void* target_i, const OXADatabaseField* uniqueField_i, OXAUInt32 noMatch_i)
{
    const RecordTarget& target = *static_cast<const RecordTarget*>(target_i);
    for (;;) {
        if (OXAUInt32 status = ODBCPopulateFields(myODBCStatement, 0))
            return status;
        if (target.Matches(uniqueField_i))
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
                                 OXAUInt32& count_o)
{
    count_o = 0;
    SQLHSTMT statement = AllocateStatement(functionName_i);
    if (statement == SQL_NULL_HSTMT)
        return kStatusUnknown;
    OXAUInt32 status = 0;
    const bool aggregate = (mySupportFlags & 0x0800) != 0;
    OXAString sql(aggregate ? "SELECT Count(*) FROM " : "SELECT * FROM ");
    sql += GetSQLName();
    sql += condition_i;
    if (!aggregate) {
        // Only the number of rows matters.
        SQLSetStmtAttr(statement, SQL_ATTR_RETRIEVE_DATA, reinterpret_cast<SQLPOINTER>(SQL_RD_OFF), SQL_IS_UINTEGER);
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
            status = kStatusDriverRefused;
            if (reportFetch_i)
                ODBCGetErrorInfo(result, functionName_i, statement, "SQLFetch failed.", OXAString(), true, true);
        }
    } else {
        OXAUInt32 count = 0;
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

OXAUInt32 OXADatabase::CountResults(OXAUInt32& count_o)
{
    return CountRows("GetResultCount", mySearchCondition, true, count_o);
}

OXAUInt32 OXADatabase::CountRecords(OXAUInt32& count_o)
{
    return CountRows("GetRecordCount", OXAString(), false, count_o);
}

OXAUInt32 OXADatabase::ODBCGetResultCount()
{
    OXAUInt32 count = 0;
    return CountResults(count) == 0 ? count : 0;
}

OXAUInt32 OXADatabase::ODBCGetRecordCount()
{
    OXAUInt32 count = 0;
    return CountRecords(count) == 0 ? count : 0;
}

// ---------------------------------------------------------------------------
// Field values by name

OXADatabaseField* OXADatabase::FindValueField(const OXAString& name_i, OXADatabaseField::FieldClass class_i,
                                              bool refusalSetsError_i, OXAUInt32& status_o)
{
    const OXAString normalized = OXADatabaseNames::NormalizeFieldName(name_i);
    OXADatabaseField* field = FindField(OXAStringID(normalized, kOXAIgnoreCase));
    if (!field) {
        status_o = kStatusNotFound;
        return nullptr;
    }
    if (field->GetFieldClass() != class_i) {
        if (refusalSetsError_i)
            myLastError = normalized;
        status_o = kStatusWrongType;
        return nullptr;
    }
    status_o = 0;
    return field;
}

namespace {

template <class TKindField, class TValue>
TValue PrepareValue(const TKindField& /*field_i*/, const TValue& value_i)
{
    return value_i;
}

// A number keeps no more fraction digits than its field's length.
OXANumber PrepareValue(const OXANumberField& field_i, const OXANumber& value_i)
{
    OXANumber number(value_i);
    const int places = static_cast<int>(field_i.GetLength());
    if (number.IsNotNull() && number.GetCurrentScale() > places)
        number.Round(places);
    return number;
}

} // namespace

#define OXA_DATABASE_VALUE_ACCESS(TName, TKindField, TValue, TClass, TRefusal, TGetterSetsError)                   \
    TValue OXADatabase::Get##TName##FieldValue(const OXAString& name_i)                                           \
    {                                                                                                              \
        OXAUInt32 status = 0;                                                                                      \
        const TKindField* field = OXADatabaseField::CastTo<TKindField>(                                            \
            FindValueField(name_i, OXADatabaseField::TClass, TGetterSetsError, status));                           \
        return field ? field->GetValue() : TRefusal;                                                               \
    }                                                                                                              \
    OXAUInt32 OXADatabase::Set##TName##FieldValue(const OXAString& name_i, const TValue& value_i)                 \
    {                                                                                                              \
        OXAUInt32 status = 0;                                                                                      \
        TKindField* field = OXADatabaseField::CastTo<TKindField>(                                                  \
            FindValueField(name_i, OXADatabaseField::TClass, true, status));                                       \
        if (!field) {                                                                                              \
            myLastError = OXADatabaseNames::NormalizeFieldName(name_i);                                            \
            return status;                                                                                         \
        }                                                                                                          \
        field->SetValue(PrepareValue(*field, value_i));                                                            \
        return 0;                                                                                                  \
    }


OXA_DATABASE_VALUE_ACCESS(Boolean, OXABooleanField, bool, kBooleanFieldClass, false, false)
OXA_DATABASE_VALUE_ACCESS(Integer, OXAIntegerField, int, kIntegerFieldClass, 0, true)
OXA_DATABASE_VALUE_ACCESS(UInteger, OXAUIntegerField, unsigned int, kUIntegerFieldClass, 0u, true)
OXA_DATABASE_VALUE_ACCESS(Float, OXAFloatField, double, kFloatFieldClass, 0.0, true)
OXA_DATABASE_VALUE_ACCESS(Number, OXANumberField, OXANumber, kNumberFieldClass, OXANumber(""), true)
OXA_DATABASE_VALUE_ACCESS(Text, OXATextField, OXAString, kTextFieldClass, OXAString(), true)
OXA_DATABASE_VALUE_ACCESS(LongText, OXALongTextField, OXAString, kLongTextFieldClass, OXAString(), true)

#undef OXA_DATABASE_VALUE_ACCESS
