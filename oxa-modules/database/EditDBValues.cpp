/*
 * Moves field values between a database's current record and the text of a web form, with the
 * field's descriptor deciding how. EditDB_GetFields supplies the name and descriptor pairs;
 * reading, writing and quoting each take one pair. EditDB_GetValueClass reduces the descriptor's
 * kind to a value class, so that reading and writing pick matching typed database calls. Nothing
 * is kept here between calls.
 */
#include "EditDBValues.h"

#include "OXAModuleAPIGlue.h"
#include "OXANumber.h"
#include "OXAStringUtility.h"

typedef OXADatabaseFieldDescriptor Descriptor;

namespace {

// Precision and scale of the OXANumber built from posted text. Only writing uses them; reading
// prints the number as the database call returns it.
constexpr int kNumberPrecision = 75;
constexpr int kNumberScale = 25;

} // namespace

// Fields of one class share a typed database call, so a new kind has to join a class whose call
// can hold its values. A kind not listed is kUnsupported, which reads as a fixed text and is
// skipped on writing.
EditDBValueClass EditDB_GetValueClass(OXAUInt32 descriptor_i)
{
    switch (Descriptor::GetKind(descriptor_i)) {
    case Descriptor::kBooleanKind:
    case Descriptor::kBitKind:
        return EditDBValueClass::kBoolean;
    case Descriptor::kIntegerKind:
    case Descriptor::kSQLIntegerKind:
    case Descriptor::kSmallIntKind:
    case Descriptor::kTinyIntKind:
        return EditDBValueClass::kInteger;
    case Descriptor::kUIntegerKind:
        return EditDBValueClass::kUInteger;
    case Descriptor::kFloatKind:
    case Descriptor::kDecimalKind:
    case Descriptor::kSQLFloatKind:
    case Descriptor::kRealKind:
    case Descriptor::kDoubleKind:
        return EditDBValueClass::kFloat;
    // kBigIntKind goes with the numbers, not the integers: the integer class casts to OXASInt32 on
    // reading and to int on writing, which would cut off large values.
    case Descriptor::kNumberKind:
    case Descriptor::kNumericKind:
    case Descriptor::kBigIntKind:
        return EditDBValueClass::kNumber;
    case Descriptor::kTextKind:
    case Descriptor::kCharKind:
    case Descriptor::kVarCharKind:
        return EditDBValueClass::kText;
    case Descriptor::kLongTextKind:
    case Descriptor::kLongVarCharKind:
        return EditDBValueClass::kLongText;
    default:
        return EditDBValueClass::kUnsupported;
    }
}

std::vector<EditDBField> EditDB_GetFields(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    std::vector<EditDBField> fields;
    const OXAUInt32 count = OXAGlueDBGetFieldCount(info_i, databaseID_i);
    for (OXAUInt32 index = 0; index < count; ++index) {
        EditDBField field;
        unsigned int descriptor = 0;
        // A field that can't be read is left out, so positions in the result may differ from the
        // database's own indexes: if index 1 of three fields fails, index 2 lands at position 1.
        if (OXAGlueDBGetFieldInfo(info_i, databaseID_i, index, field.name, descriptor) != kOXAStatusSuccess)
            continue;
        field.descriptor = descriptor;
        fields.push_back(field);
    }
    return fields;
}

OXAString EditDB_GetValueText(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const EditDBField& field_i)
{
    switch (EditDB_GetValueClass(field_i.descriptor)) {
    case EditDBValueClass::kBoolean:
        return OXAGlueDBGetBooleanFieldValue(info_i, databaseID_i, field_i.name) ? "1" : "0";
    case EditDBValueClass::kInteger:
        return OXAStringUtility::GetStringRepresentation(
            static_cast<OXASInt32>(OXAGlueDBGetIntegerFieldValue(info_i, databaseID_i, field_i.name)));
    case EditDBValueClass::kUInteger:
        return OXAStringUtility::GetStringRepresentation(
            static_cast<OXAUInt32>(OXAGlueDBGetUIntegerFieldValue(info_i, databaseID_i, field_i.name)));
    case EditDBValueClass::kFloat:
        // The low byte of the descriptor is passed as the number of decimals: a descriptor ending
        // in 0x02 asks for two.
        return OXAStringUtility::GetStringRepresentation(OXAGlueDBGetFloatFieldValue(info_i, databaseID_i, field_i.name),
                                                         static_cast<OXAUInt8>(field_i.descriptor & 0xFF));
    case EditDBValueClass::kNumber:
        return OXAGlueDBGetNumberFieldValue(info_i, databaseID_i, field_i.name).GetStringRepresentation();
    case EditDBValueClass::kText:
        return OXAGlueDBGetTextFieldValue(info_i, databaseID_i, field_i.name);
    case EditDBValueClass::kLongText:
        return OXAGlueDBGetLongTextFieldValue(info_i, databaseID_i, field_i.name);
    case EditDBValueClass::kUnsupported:
        break;
    }
    return "(Unsupported field type)";
}

OXAAPI_Status EditDB_SetValue(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const EditDBField& field_i,
                              const OXAString& text_i)
{
    switch (EditDB_GetValueClass(field_i.descriptor)) {
    case EditDBValueClass::kBoolean:
        // Only a text equal to "true" stores true. The "1" that EditDB_GetValueText gives for a
        // true value would store false, so a form has to post the word.
        return OXAGlueDBSetBooleanFieldValue(info_i, databaseID_i, field_i.name, text_i == "true");
    case EditDBValueClass::kInteger:
        return OXAGlueDBSetIntegerFieldValue(info_i, databaseID_i, field_i.name,
                                             static_cast<int>(OXAStringUtility::GetNumericalRepresentation(text_i, 10)));
    case EditDBValueClass::kUInteger:
        return OXAGlueDBSetUIntegerFieldValue(
            info_i, databaseID_i, field_i.name,
            static_cast<unsigned int>(OXAStringUtility::GetNumericalRepresentation(text_i, 10)));
    case EditDBValueClass::kFloat:
        return OXAGlueDBSetFloatFieldValue(info_i, databaseID_i, field_i.name,
                                           OXAStringUtility::GetNumericalRepresentation(text_i));
    case EditDBValueClass::kNumber:
        return OXAGlueDBSetNumberFieldValue(info_i, databaseID_i, field_i.name,
                                            OXANumber(kNumberPrecision, kNumberScale, text_i));
    case EditDBValueClass::kText:
        return OXAGlueDBSetTextFieldValue(info_i, databaseID_i, field_i.name, text_i);
    case EditDBValueClass::kLongText:
        return OXAGlueDBSetLongTextFieldValue(info_i, databaseID_i, field_i.name, text_i);
    case EditDBValueClass::kUnsupported:
        break;
    }
    return kOXAStatusSuccess;
}

OXAString EditDB_QuoteSearchValue(const EditDBField& field_i, const OXAString& posted_i)
{
    // A boolean is compared as 1 or 0, so the posted text itself does not enter the condition.
    if (EditDB_GetValueClass(field_i.descriptor) == EditDBValueClass::kBoolean)
        return posted_i == "true" ? "1" : "0";
    const OXAUInt8 kind = Descriptor::GetKind(field_i.descriptor);
    // Accepted are 0x01 to 0x07, 0x41 to 0x48, 0x4c, 0x81, 0x85 and 0x86. The list stands apart
    // from EditDB_GetValueClass: a kind added there but not here gets an empty search text.
    const bool known = (kind >= 0x01 && kind <= 0x07) || (kind >= 0x41 && kind <= 0x4c && kind != 0x49 &&
                                                           kind != 0x4a && kind != 0x4b) ||
                       kind == 0x81 || kind == 0x85 || kind == 0x86;
    if (!known)
        return OXAString();
    // Quotes are doubled for every kind, numbers included, so that a posted
    // value can never end its condition.
    OXAString quoted = posted_i;
    // O'Brien becomes O''Brien, which SQL reads as one quote inside the text.
    quoted.ReplaceAll("'", "''");
    return quoted;
}
