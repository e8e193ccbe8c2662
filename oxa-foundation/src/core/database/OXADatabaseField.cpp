/*
 * Builds typed fields for a table's columns and holds what they share: a name that ignores case,
 * packed flags and an owned link to the next field. MakeField picks the class from the kind inside
 * the flags, and each value class supplies its own cleared value. Length and kind are not stored
 * apart but read out of the flags on each call.
 */
#include "OXADatabaseField.h"

#include "OXADatabase.h"
#include "OXADatabaseFieldDescriptor.h"
#include "OXADatabaseNames.h"

const char* const kOXADatabaseIDFieldName = "OXAIDFIELD";

OXADatabaseField::OXADatabaseField(const OXAString& name_i, const OXAUInt32& flags_i, FieldClass class_i)
    : myName(name_i, kOXAIgnoreCase), myFlags(flags_i), myFieldClass(class_i)
{
}

OXADatabaseField::~OXADatabaseField()
{
    // The rest of the list goes one field at a time: a long list must not
    // nest one destructor per field.
    std::unique_ptr<OXADatabaseField> next = std::move(myNextField);
    // With A, B and C linked, destroying A takes B off it; B gives up C before it is deleted, so
    // each field dies with an empty link.
    while (next)
        next = std::move(next->myNextField);
}

OXAUInt32 OXADatabaseField::GetLength() const
{
    return OXADatabaseFieldDescriptor::GetLength(myFlags);
}

OXAUInt8 OXADatabaseField::GetKind() const
{
    return OXADatabaseFieldDescriptor::GetKind(myFlags);
}

// Normalizes the name on the first call and remembers it. The separate flag lets an empty result
// be remembered too. Although const, the first call writes to the field.
const OXAString& OXADatabaseField::GetSQLString() const
{
    if (!myHasSQLName) {
        mySQLName = OXADatabaseNames::NormalizeFieldName(GetName());
        myHasSQLName = true;
    }
    return mySQLName;
}

// The cast holds as long as the descriptor's value classes and FieldClass use the same numbers; a
// change to one needs the same change to the other.
OXADatabaseField::FieldClass OXADatabaseField::GetFieldClassForKind(OXAUInt8 kind_i)
{
    return static_cast<FieldClass>(OXADatabaseFieldDescriptor::GetValueClass(kind_i));
}

// The new field keeps the whole flags, not just the kind, and starts with a zero, false or empty
// value. A kind without a field class gives nullptr, so callers have to test the result.
std::unique_ptr<OXADatabaseField> OXADatabaseField::MakeField(const OXAString& name_i, const OXAUInt32& flags_i)
{
    switch (GetFieldClassForKind(OXADatabaseFieldDescriptor::GetKind(flags_i))) {
    case kBooleanFieldClass:
        return std::unique_ptr<OXADatabaseField>(new OXABooleanField(name_i, flags_i, false));
    case kIntegerFieldClass:
        return std::unique_ptr<OXADatabaseField>(new OXAIntegerField(name_i, flags_i, 0));
    case kUIntegerFieldClass:
        return std::unique_ptr<OXADatabaseField>(new OXAUIntegerField(name_i, flags_i, 0u));
    case kFloatFieldClass:
        return std::unique_ptr<OXADatabaseField>(new OXAFloatField(name_i, flags_i, 0.0));
    case kNumberFieldClass:
        return std::unique_ptr<OXADatabaseField>(new OXANumberField(name_i, flags_i, OXANumber("0")));
    case kTextFieldClass:
        return std::unique_ptr<OXADatabaseField>(new OXATextField(name_i, flags_i, OXAString()));
    case kLongTextFieldClass:
        return std::unique_ptr<OXADatabaseField>(new OXALongTextField(name_i, flags_i, OXAString()));
    case kNoFieldClass:
        break;
    }
    return nullptr;
}

OXABooleanField::OXABooleanField(const OXAString& name_i, const OXAUInt32& flags_i, const bool& value_i)
    : ValueField(name_i, flags_i, value_i)
{
}

void OXABooleanField::ClearValue()
{
    myValue = false;
}

OXAIntegerField::OXAIntegerField(const OXAString& name_i, const OXAUInt32& flags_i, const int& value_i)
    : ValueField(name_i, flags_i, value_i)
{
}

void OXAIntegerField::ClearValue()
{
    myValue = 0;
}

OXAUIntegerField::OXAUIntegerField(const OXAString& name_i, const OXAUInt32& flags_i, const unsigned int& value_i)
    : ValueField(name_i, flags_i, value_i)
{
}

void OXAUIntegerField::ClearValue()
{
    myValue = 0;
}

OXAFloatField::OXAFloatField(const OXAString& name_i, const OXAUInt32& flags_i, const double& value_i)
    : ValueField(name_i, flags_i, value_i)
{
}

void OXAFloatField::ClearValue()
{
    myValue = 0.0;
}

OXANumberField::OXANumberField(const OXAString& name_i, const OXAUInt32& flags_i, const OXANumber& value_i)
    : ValueField(name_i, flags_i, value_i)
{
}

void OXANumberField::ClearValue()
{
    myValue = OXAString();
}

OXATextField::OXATextField(const OXAString& name_i, const OXAUInt32& flags_i, const OXAString& value_i)
    : ValueField(name_i, flags_i, value_i)
{
}

void OXATextField::ClearValue()
{
    myValue.Empty();
}

OXALongTextField::OXALongTextField(const OXAString& name_i, const OXAUInt32& flags_i, const OXAString& value_i)
    : ValueField(name_i, flags_i, value_i)
{
}

void OXALongTextField::ClearValue()
{
    myValue.Empty();
}
