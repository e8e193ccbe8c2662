/*
 * Moves database field values between their stored types and text, for forms, searches and result
 * lists. A field's descriptor is first reduced to a value class, and reading, writing and cell
 * output each switch on that class to pick the matching glue call. Result cells build on the text
 * reader except for booleans, which they show as words. Search quoting uses the class for booleans
 * only and tests the other kinds by number.
 */
#include "OXAModuleFieldValues.h"

#include "OXAModuleAPIGlue.h"
#include "OXANumber.h"
#include "OXAStringUtility.h"

typedef OXADatabaseFieldDescriptor Descriptor;

namespace {

// Precision and scale given to OXANumber for each number field written, whatever the field's own
// descriptor says.
constexpr int kNumberPrecision = 75;
constexpr int kNumberScale = 25;

} // namespace

// Only the kind within the descriptor counts here. The integer class is narrowed to OXASInt32 when
// read, so kBigIntKind belongs with the numbers, which are not. A kind not listed becomes
// kUnsupported, which the functions below handle without touching the database.
OXAModuleValueClass OXAModuleGetValueClass(OXAUInt32 descriptor_i)
{
    switch (Descriptor::GetKind(descriptor_i)) {
    case Descriptor::kBooleanKind:
    case Descriptor::kBitKind:
        return OXAModuleValueClass::kBoolean;
    case Descriptor::kIntegerKind:
    case Descriptor::kSQLIntegerKind:
    case Descriptor::kSmallIntKind:
    case Descriptor::kTinyIntKind:
        return OXAModuleValueClass::kInteger;
    case Descriptor::kUIntegerKind:
        return OXAModuleValueClass::kUInteger;
    case Descriptor::kFloatKind:
    case Descriptor::kDecimalKind:
    case Descriptor::kSQLFloatKind:
    case Descriptor::kRealKind:
    case Descriptor::kDoubleKind:
        return OXAModuleValueClass::kFloat;
    case Descriptor::kNumberKind:
    case Descriptor::kNumericKind:
    case Descriptor::kBigIntKind:
        return OXAModuleValueClass::kNumber;
    case Descriptor::kTextKind:
    case Descriptor::kCharKind:
    case Descriptor::kVarCharKind:
        return OXAModuleValueClass::kText;
    case Descriptor::kLongTextKind:
    case Descriptor::kLongVarCharKind:
        return OXAModuleValueClass::kLongText;
    default:
        return OXAModuleValueClass::kUnsupported;
    }
}

std::vector<OXAModuleFieldInfo> OXAModuleGetFields(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    std::vector<OXAModuleFieldInfo> fields;
    const OXAUInt32 count = OXAGlueDBGetFieldCount(info_i, databaseID_i);
    for (OXAUInt32 index = 0; index < count; ++index) {
        OXAModuleFieldInfo field;
        unsigned int descriptor = 0;
        // A field whose information can't be read is left out, so a position in the result need
        // not equal the field's index in the table. Use the name to address a field.
        if (OXAGlueDBGetFieldInfo(info_i, databaseID_i, index, field.name, descriptor) != kOXAStatusSuccess)
            continue;
        field.descriptor = descriptor;
        fields.push_back(field);
    }
    return fields;
}

// Booleans come out as "1" or "0", while OXAModuleSetValue takes "true" for true, so the text of a
// boolean is not in the form that function expects.
OXAString OXAModuleGetValueText(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAModuleFieldInfo& field_i)
{
    switch (OXAModuleGetValueClass(field_i.descriptor)) {
    case OXAModuleValueClass::kBoolean:
        return OXAGlueDBGetBooleanFieldValue(info_i, databaseID_i, field_i.name) ? "1" : "0";
    case OXAModuleValueClass::kInteger:
        return OXAStringUtility::GetStringRepresentation(
            static_cast<OXASInt32>(OXAGlueDBGetIntegerFieldValue(info_i, databaseID_i, field_i.name)));
    case OXAModuleValueClass::kUInteger:
        return OXAStringUtility::GetStringRepresentation(
            static_cast<OXAUInt32>(OXAGlueDBGetUIntegerFieldValue(info_i, databaseID_i, field_i.name)));
    case OXAModuleValueClass::kFloat:
        // The low byte of the descriptor goes along as the second argument: a descriptor ending in
        // 0x02 passes 2.
        return OXAStringUtility::GetStringRepresentation(OXAGlueDBGetFloatFieldValue(info_i, databaseID_i, field_i.name),
                                                         static_cast<OXAUInt8>(field_i.descriptor & 0xFF));
    case OXAModuleValueClass::kNumber:
        return OXAGlueDBGetNumberFieldValue(info_i, databaseID_i, field_i.name).GetStringRepresentation();
    case OXAModuleValueClass::kText:
        return OXAGlueDBGetTextFieldValue(info_i, databaseID_i, field_i.name);
    case OXAModuleValueClass::kLongText:
        return OXAGlueDBGetLongTextFieldValue(info_i, databaseID_i, field_i.name);
    case OXAModuleValueClass::kUnsupported:
        break;
    }
    // Comes back like an ordinary value; a caller that must tell the difference has to check the
    // value class.
    return "(Unsupported field type)";
}

OXAAPI_Status OXAModuleSetValue(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAModuleFieldInfo& field_i,
                              const OXAString& text_i)
{
    switch (OXAModuleGetValueClass(field_i.descriptor)) {
    case OXAModuleValueClass::kBoolean:
        // Just the exact text "true" stores true; "1", "True" and an empty text store false.
        return OXAGlueDBSetBooleanFieldValue(info_i, databaseID_i, field_i.name, text_i == "true");
    case OXAModuleValueClass::kInteger:
        return OXAGlueDBSetIntegerFieldValue(info_i, databaseID_i, field_i.name,
                                             static_cast<int>(OXAStringUtility::GetNumericalRepresentation(text_i, 10)));
    case OXAModuleValueClass::kUInteger:
        return OXAGlueDBSetUIntegerFieldValue(
            info_i, databaseID_i, field_i.name,
            static_cast<unsigned int>(OXAStringUtility::GetNumericalRepresentation(text_i, 10)));
    case OXAModuleValueClass::kFloat:
        return OXAGlueDBSetFloatFieldValue(info_i, databaseID_i, field_i.name,
                                           OXAStringUtility::GetNumericalRepresentation(text_i));
    case OXAModuleValueClass::kNumber:
        return OXAGlueDBSetNumberFieldValue(info_i, databaseID_i, field_i.name,
                                            OXANumber(kNumberPrecision, kNumberScale, text_i));
    case OXAModuleValueClass::kText:
        return OXAGlueDBSetTextFieldValue(info_i, databaseID_i, field_i.name, text_i);
    case OXAModuleValueClass::kLongText:
        return OXAGlueDBSetLongTextFieldValue(info_i, databaseID_i, field_i.name, text_i);
    case OXAModuleValueClass::kUnsupported:
        break;
    }
    // An unsupported field is left unwritten and still counts as success, so one such field does
    // not stop a caller that saves a whole record.
    return kOXAStatusSuccess;
}

// Doubles the quotes inside the value but adds none around it; that is left to the caller. O'Brien
// gives O''Brien, and a boolean gives 1 for "true" and 0 for anything else.
OXAString OXAModuleQuoteSearchValue(const OXAModuleFieldInfo& field_i, const OXAString& posted_i)
{
    if (OXAModuleGetValueClass(field_i.descriptor) == OXAModuleValueClass::kBoolean)
        return posted_i == "true" ? "1" : "0";
    const OXAUInt8 kind = Descriptor::GetKind(field_i.descriptor);
    // This list of kinds stands apart from the switch in OXAModuleGetValueClass, so a kind added
    // there has to be considered here as well. Booleans have already returned above.
    const bool known = (kind >= 0x01 && kind <= 0x07) || (kind >= 0x41 && kind <= 0x4c && kind != 0x49 &&
                                                           kind != 0x4a && kind != 0x4b) ||
                       kind == 0x81 || kind == 0x85 || kind == 0x86;
    // An empty result also comes from an empty posted value, so it does not by itself show that
    // the kind was refused.
    if (!known)
        return OXAString();
    // Quotes are doubled for every kind, numbers included, so that a posted
    // value can never end its condition.
    OXAString quoted = posted_i;
    quoted.ReplaceAll("'", "''");
    return quoted;
}

namespace {

constexpr OXAUInt32 kCellLength = 25;
constexpr OXAUInt32 kCutLength = 22;

// Long texts keep a list row short; cut after encoding, so no entity is split
// into a visible "&am...".
OXAString Cut(const OXAString& text_i)
{
    // 25 characters stay whole; 26 become the first 22 plus three dots, 25 again. kCutLength must
    // therefore stay three below kCellLength. The text is counted in its encoded form, where an
    // ampersand written as &amp; takes five characters.
    if (text_i.GetLength() <= kCellLength)
        return text_i;
    return text_i.GetSubstring(0, kCutLength) + "...";
}

} // namespace

OXAString OXAModuleResultCell(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAModuleFieldInfo& field_i)
{
    switch (OXAModuleGetValueClass(field_i.descriptor)) {
    case OXAModuleValueClass::kText:
    case OXAModuleValueClass::kLongText: {
        OXAString cell =
            Cut(OXAStringUtility::GetHTMLEncodedString(OXAModuleGetValueText(info_i, databaseID_i, field_i)));
        // Works on the text already cut, so whatever it puts in is neither counted against the
        // cell length nor cut through.
        OXAStringUtility::NeutralizeEngineTags(cell);
        return "<td align=\"left\">&nbsp;" + cell + "</td>";
    }
    case OXAModuleValueClass::kNumber:
        // Numbers can run to many digits, so they are cut like texts: one of 30 characters shows
        // its first 22 and the dots. The integer and float cells below are shown whole.
        return "<td align=\"center\">&nbsp;" + Cut(OXAModuleGetValueText(info_i, databaseID_i, field_i)) + "</td>";
    case OXAModuleValueClass::kInteger:
    case OXAModuleValueClass::kUInteger:
    case OXAModuleValueClass::kFloat:
        return "<td align=\"center\">" + OXAModuleGetValueText(info_i, databaseID_i, field_i) + "</td>";
    case OXAModuleValueClass::kBoolean:
        // Reads the field directly because OXAModuleGetValueText would give "1" or "0". Starting
        // from an OXAString makes each + append to a string; two plain character pointers cannot
        // be added.
        return OXAString("<td align=\"center\">") +
               (OXAGlueDBGetBooleanFieldValue(info_i, databaseID_i, field_i.name) ? "True" : "False") + "</td>";
    case OXAModuleValueClass::kUnsupported:
        break;
    }
    // An unsupported field yields no cell at all, not an empty one, so a heading row has to leave
    // out the same fields to keep its columns in line.
    return OXAString();
}
