/*
 * Turns a key handed over as raw bytes with a type code into a value of the identifier column's
 * own class, and compares that value with record fields. Decode reads the buffer by its type code
 * first and converts the result by field class second, so each combination is settled in one
 * place. The class it stores in the key decides which value member the later calls read, so
 * AsDouble, AsIdentifier and Matches give meaningful answers only after Decode has returned 0.
 */
#include "OXADatabaseRecordKey.h"

#include "OXADatabase.h"
#include "OXADatabaseBufferTypes.h"
#include "OXAStringUtility.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr OXAUInt32 kStatusWrongType = OXA_FCC("MITp");

// Text and long text are separate field classes, so each cast is tried in turn; a field that is
// neither gives an empty string.
OXAString TextOfField(const OXADatabaseField* field_i)
{
    if (const OXATextField* text = OXADatabaseField::CastTo<OXATextField>(field_i))
        return text->GetValue();
    if (const OXALongTextField* longText = OXADatabaseField::CastTo<OXALongTextField>(field_i))
        return longText->GetValue();
    return OXAString();
}

// The buffer as read: a text, or a number with the form it came in.
struct BufferValue {
    OXAUInt32 type = 0;
    bool isText = false;
    OXAString text;
    // Filled for all three numeric forms; a double holds every 32-bit integer exactly, so nothing
    // is lost here.
    double number = 0.0;
    // Kept beside the double so that conversions to integer, number and text can start from the
    // integer itself.
    OXAUInt32 unsignedNumber = 0;
    OXASInt32 signedNumber = 0;
};

// Returns false for an unknown type code, a missing buffer or one too short for its type. A
// numeric buffer may be longer than needed: only its leading bytes are read.
bool ReadBuffer(const void* buffer_i, OXAUInt32 size_i, OXAUInt32 bufferType_i, BufferValue& value_o)
{
    value_o.type = bufferType_i;
    switch (bufferType_i) {
    case kOXABufferTypeCountedText:
    case kOXABufferTypeText:
        // A null buffer of size 0 is accepted as an empty text.
        if (!buffer_i && size_i != 0)
            return false;
        value_o.text.Assign(buffer_i, size_i);
        value_o.isText = true;
        return true;
    case kOXABufferTypeUnsigned:
        if (!buffer_i || size_i < sizeof value_o.unsignedNumber)
            return false;
        // Copied bytewise because the caller's buffer need not be aligned for the type.
        std::memcpy(&value_o.unsignedNumber, buffer_i, sizeof value_o.unsignedNumber);
        value_o.number = value_o.unsignedNumber;
        return true;
    case kOXABufferTypeSigned:
        if (!buffer_i || size_i < sizeof value_o.signedNumber)
            return false;
        std::memcpy(&value_o.signedNumber, buffer_i, sizeof value_o.signedNumber);
        value_o.number = value_o.signedNumber;
        return true;
    case kOXABufferTypeDouble:
        if (!buffer_i || size_i < sizeof value_o.number)
            return false;
        std::memcpy(&value_o.number, buffer_i, sizeof value_o.number);
        // NaN and the infinities are refused, so later conversions can rely on a finite number.
        return std::isfinite(value_o.number);
    default: return false;
    }
}

} // namespace

// Returns 0 with refusal_o null, or a wrong-type status with refusal_o pointing to the reason. The
// key is reset before anything can fail, so a refused call leaves no value from an earlier use in
// it.
OXAUInt32 OXADatabaseRecordKey::Decode(const void* buffer_i, OXAUInt32 size_i, OXAUInt32 bufferType_i,
                                       OXADatabaseField::FieldClass class_i, OXADatabaseRecordKey& key_o,
                                       const char*& refusal_o)
{
    refusal_o = nullptr;
    key_o = OXADatabaseRecordKey();
    key_o.myFieldClass = class_i;
    BufferValue value;
    if (!ReadBuffer(buffer_i, size_i, bufferType_i, value)) {
        refusal_o = OXADatabase::kBufferTypeRefusedText;
        return kStatusWrongType;
    }

    // Receives the checked form of a text key, without a leading plus: "+12.5" becomes "12.5" for
    // a float column, but is refused for an integer one, which allows no fraction.
    OXAString numberText;
    // A text key for a numeric identifier is taken only when it is a number.
    if (value.isText && class_i != OXADatabaseField::kTextFieldClass &&
        class_i != OXADatabaseField::kLongTextFieldClass && class_i != OXADatabaseField::kBooleanFieldClass &&
        !OXADatabase::CheckNumberText(value.text, class_i != OXADatabaseField::kIntegerFieldClass, numberText)) {
        refusal_o = OXADatabase::kBufferTypeRefusedText;
        return kStatusWrongType;
    }
    switch (class_i) {
    case OXADatabaseField::kFloatFieldClass:
        key_o.myFloatValue = value.isText ? std::strtod(numberText.GetCStringAccess(), nullptr) : value.number;
        break;
    case OXADatabaseField::kNumberFieldClass:
        // Each form goes to its own constructor; a text in particular is not passed through a
        // double, which could round long digit strings.
        if (value.isText)
            key_o.myNumberValue = OXANumber(numberText);
        else if (bufferType_i == kOXABufferTypeUnsigned)
            key_o.myNumberValue = OXANumber(static_cast<unsigned int>(value.unsignedNumber));
        else if (bufferType_i == kOXABufferTypeSigned)
            key_o.myNumberValue = OXANumber(static_cast<int>(value.signedNumber));
        else
            key_o.myNumberValue = OXANumber(value.number);
        break;
    case OXADatabaseField::kIntegerFieldClass:
        if (value.isText) {
            key_o.myIntegerValue = OXAStringUtility::GetNumericalRepresentation(numberText, 10);
        } else if (bufferType_i == kOXABufferTypeUnsigned) {
            key_o.myIntegerValue = static_cast<OXASInt32>(value.unsignedNumber);
        } else if (bufferType_i == kOXABufferTypeSigned) {
            key_o.myIntegerValue = value.signedNumber;
        } else {
            // Truncated toward zero; a double outside the column's range names no row.
            if (std::fabs(value.number) >= 2147483648.0) {
                refusal_o = OXADatabase::kBufferTypeRefusedText;
                return kStatusWrongType;
            }
            // The range check must come first, since casting a double that does not fit is
            // undefined. Here 2.7 gives 2 and -2.7 gives -2.
            key_o.myIntegerValue = static_cast<OXASInt32>(value.number);
        }
        break;
    case OXADatabaseField::kBooleanFieldClass:
        // Any nonzero number counts as true, 0.5 included; a text is judged by the string class's
        // own conversion to bool.
        key_o.myBooleanValue = value.isText ? static_cast<bool>(value.text) : value.number != 0.0;
        break;
    case OXADatabaseField::kTextFieldClass:
    case OXADatabaseField::kLongTextFieldClass:
        if (value.isText)
            key_o.myTextValue = value.text;
        else if (bufferType_i == kOXABufferTypeUnsigned)
            key_o.myTextValue = OXAStringUtility::GetStringRepresentation(value.unsignedNumber);
        else if (bufferType_i == kOXABufferTypeSigned)
            key_o.myTextValue = OXAStringUtility::GetStringRepresentation(value.signedNumber);
        else
            key_o.myTextValue = OXAStringUtility::GetStringRepresentation(value.number, 1);
        break;
    default:
        refusal_o = OXADatabase::kUniqueIDKindRefusedText;
        return kStatusWrongType;
    }
    return 0;
}

// A number value travels through its text, so one with more digits than a double holds comes back
// rounded. Text and boolean keys give 0.0, which can't be told from a real zero.
double OXADatabaseRecordKey::AsDouble() const
{
    switch (myFieldClass) {
    case OXADatabaseField::kFloatFieldClass: return myFloatValue;
    case OXADatabaseField::kIntegerFieldClass: return myIntegerValue;
    case OXADatabaseField::kNumberFieldClass:
        return std::strtod(myNumberValue.GetStringRepresentation().GetCStringAccess(), nullptr);
    default: return 0.0;
    }
}

// Gives the key as a 32-bit identifier, with 0 meaning that it has none: 7.0 gives 7, while 7.5,
// -3 and every text key give 0. The range is tested before the cast to keep the cast defined.
OXAUInt32 OXADatabaseRecordKey::AsIdentifier() const
{
    const double value = AsDouble();
    if (value >= 1.0 && value <= 4294967295.0 && std::floor(value) == value)
        return static_cast<OXAUInt32>(value);
    return 0;
}

// For the numeric and boolean classes the field must be of the key's own class; a failed cast
// means no match, not a conversion.
bool OXADatabaseRecordKey::Matches(const OXADatabaseField* field_i) const
{
    switch (myFieldClass) {
    case OXADatabaseField::kFloatFieldClass:
        if (const OXAFloatField* field = OXADatabaseField::CastTo<OXAFloatField>(field_i))
            return field->GetValue() == myFloatValue;
        return false;
    case OXADatabaseField::kNumberFieldClass:
        // A null number field is ruled out before comparing, so it matches no key.
        if (const OXANumberField* field = OXADatabaseField::CastTo<OXANumberField>(field_i))
            return field->GetValue().IsNotNull() && field->GetValue() == myNumberValue;
        return false;
    case OXADatabaseField::kIntegerFieldClass:
        if (const OXAIntegerField* field = OXADatabaseField::CastTo<OXAIntegerField>(field_i))
            return field->GetValue() == myIntegerValue;
        return false;
    case OXADatabaseField::kBooleanFieldClass:
        if (const OXABooleanField* field = OXADatabaseField::CastTo<OXABooleanField>(field_i))
            return field->GetValue() == myBooleanValue;
        return false;
    case OXADatabaseField::kTextFieldClass:
    case OXADatabaseField::kLongTextFieldClass:
        // Both text classes share this comparison, so a key decoded for one also matches a field
        // of the other. Case is ignored: "Ab1" matches "aB1".
        return TextOfField(field_i).CompareTo(myTextValue, kOXAIgnoreCase) == kOXAEqual;
    default: return false;
    }
}
