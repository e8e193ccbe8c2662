/*
 * Checks the field objects that hold one column's value, without any database. A field is made
 * from a name and a descriptor word whose kind byte selects the concrete class; kinds without a
 * class give no object. The tests then reach the typed value through CastTo, while ClearValue is
 * called on the base pointer, so both act on the same object. Fields also form a list in which
 * each owns the next one, and destroying the first has to release them all.
 */
#include "OXADatabaseField.h"

#include "OXADatabaseFieldDescriptor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

typedef OXADatabaseFieldDescriptor D;

std::string Text(const OXAString& text_i)
{
    // The length is passed along, so the comparison covers the whole string and does not stop at
    // an embedded zero character.
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// The caller owns the result, which is null for a kind that has no field class. Tests that
// dereference it therefore use kinds known to have one.
std::unique_ptr<OXADatabaseField> Make(const char* name_i, OXAUInt32 flags_i)
{
    return OXADatabaseField::MakeField(name_i, flags_i);
}

TEST(OXADatabaseField, DescriptorWordReadsFlagByteKindByteAndLength)
{
    // The word splits into 0x02 for the flags, 0x06 for the kind and 0x0019, which is 25, for the
    // length.
    std::unique_ptr<OXADatabaseField> field = Make("title", 0x02060019u);
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(25u, field->GetLength());
    EXPECT_EQ(6, field->GetKind());
    EXPECT_EQ(0x02u, field->GetFlags() >> 24);
    EXPECT_EQ(OXADatabaseField::kTextFieldClass, field->GetFieldClass());
    // The identifier compares without regard to letter case, while GetName keeps the spelling that
    // was given.
    EXPECT_EQ(OXAStringID("TITLE", kOXAIgnoreCase), field->GetNameID());
    EXPECT_EQ("title", Text(field->GetName()));
}

TEST(OXADatabaseField, EachKindGetsItsClassAndKindsWithoutOneGetNoField)
{
    struct Case {
        OXAUInt8 kind;
        OXADatabaseField::FieldClass fieldClass;
    };
    const Case cases[] = {
        {D::kBooleanKind, OXADatabaseField::kBooleanFieldClass},
        {D::kBitKind, OXADatabaseField::kBooleanFieldClass},
        {D::kIntegerKind, OXADatabaseField::kIntegerFieldClass},
        {D::kSQLIntegerKind, OXADatabaseField::kIntegerFieldClass},
        {D::kSmallIntKind, OXADatabaseField::kIntegerFieldClass},
        {D::kTinyIntKind, OXADatabaseField::kIntegerFieldClass},
        {D::kUIntegerKind, OXADatabaseField::kUIntegerFieldClass},
        {D::kFloatKind, OXADatabaseField::kFloatFieldClass},
        {D::kDecimalKind, OXADatabaseField::kFloatFieldClass},
        {D::kSQLFloatKind, OXADatabaseField::kFloatFieldClass},
        {D::kRealKind, OXADatabaseField::kFloatFieldClass},
        {D::kDoubleKind, OXADatabaseField::kFloatFieldClass},
        {D::kNumberKind, OXADatabaseField::kNumberFieldClass},
        {D::kNumericKind, OXADatabaseField::kNumberFieldClass},
        {D::kBigIntKind, OXADatabaseField::kNumberFieldClass},
        {D::kTextKind, OXADatabaseField::kTextFieldClass},
        {D::kCharKind, OXADatabaseField::kTextFieldClass},
        {D::kVarCharKind, OXADatabaseField::kTextFieldClass},
        {D::kLongTextKind, OXADatabaseField::kLongTextFieldClass},
        {D::kLongVarCharKind, OXADatabaseField::kLongTextFieldClass},
    };
    for (const Case& c : cases) {
        // The 12 stands in the length part, so the GetFlags check shows that the word is kept
        // whole and that the length does not disturb the choice of class.
        std::unique_ptr<OXADatabaseField> field = Make("f", D::MakeKindBits(c.kind) | 12);
        ASSERT_NE(nullptr, field) << int(c.kind);
        EXPECT_EQ(c.fieldClass, field->GetFieldClass()) << int(c.kind);
        EXPECT_EQ(D::MakeKindBits(c.kind) | 12, field->GetFlags());
    }
    // Null is expected here instead of some fallback class, so code that builds a field list has
    // to cope with columns that get no field. The two plain numbers at the end test values given
    // without a named kind.
    for (OXAUInt8 kind : {D::kNoKind, D::kDateTimeKind, D::kTimeKind, D::kTimestampKind, D::kBinaryKind,
                          D::kVarBinaryKind, D::kLongVarBinaryKind, D::kWCharKind, D::kWVarCharKind,
                          D::kWLongVarCharKind, D::kGUIDKind, OXAUInt8(8), OXAUInt8(0x40)})
        EXPECT_EQ(nullptr, Make("f", D::MakeKindBits(kind))) << int(kind);
}

TEST(OXADatabaseField, NewFieldsHoldTheTablesValuesAndClearingResetsThem)
{
    std::unique_ptr<OXADatabaseField> number = Make("n", D::MakeKindBits(D::kNumericKind));
    OXANumberField* numberField = OXADatabaseField::CastTo<OXANumberField>(number.get());
    ASSERT_NE(nullptr, numberField);
    // A new number field is zero, but a cleared one is null with an empty text form. Code that
    // tests IsNull must not treat the two as the same.
    EXPECT_FALSE(numberField->GetValue().IsNull());
    EXPECT_EQ("0", Text(numberField->GetValue().GetStringRepresentation()));
    numberField->SetValue(OXANumber("2.5"));
    number->ClearValue();
    EXPECT_TRUE(numberField->GetValue().IsNull());
    EXPECT_EQ("", Text(numberField->GetValue().GetStringRepresentation()));

    std::unique_ptr<OXADatabaseField> text = Make("t", D::MakeKindBits(D::kVarCharKind));
    OXATextField* textField = OXADatabaseField::CastTo<OXATextField>(text.get());
    ASSERT_NE(nullptr, textField);
    textField->SetValue("hello");
    EXPECT_EQ("hello", Text(textField->GetValue()));
    text->ClearValue();
    EXPECT_TRUE(textField->GetValue().IsEmpty());

    std::unique_ptr<OXADatabaseField> truth = Make("b", D::MakeKindBits(D::kBitKind));
    OXABooleanField* truthField = OXADatabaseField::CastTo<OXABooleanField>(truth.get());
    // Each kind is first given a value different from its cleared state; otherwise a ClearValue
    // that did nothing would pass.
    truthField->SetValue(true);
    truth->ClearValue();
    EXPECT_FALSE(truthField->GetValue());

    std::unique_ptr<OXADatabaseField> integer = Make("i", D::MakeKindBits(D::kSQLIntegerKind));
    OXADatabaseField::CastTo<OXAIntegerField>(integer.get())->SetValue(-4);
    integer->ClearValue();
    EXPECT_EQ(0, OXADatabaseField::CastTo<OXAIntegerField>(integer.get())->GetValue());

    std::unique_ptr<OXADatabaseField> real = Make("r", D::MakeKindBits(D::kDoubleKind));
    OXADatabaseField::CastTo<OXAFloatField>(real.get())->SetValue(2.5);
    real->ClearValue();
    EXPECT_EQ(0.0, OXADatabaseField::CastTo<OXAFloatField>(real.get())->GetValue());

    std::unique_ptr<OXADatabaseField> count = Make("u", D::MakeKindBits(D::kUIntegerKind));
    OXADatabaseField::CastTo<OXAUIntegerField>(count.get())->SetValue(7u);
    count->ClearValue();
    EXPECT_EQ(0u, OXADatabaseField::CastTo<OXAUIntegerField>(count.get())->GetValue());

    std::unique_ptr<OXADatabaseField> memo = Make("m", D::MakeKindBits(D::kLongVarCharKind));
    OXADatabaseField::CastTo<OXALongTextField>(memo.get())->SetValue("long");
    memo->ClearValue();
    EXPECT_TRUE(OXADatabaseField::CastTo<OXALongTextField>(memo.get())->GetValue().IsEmpty());
}

TEST(OXADatabaseField, CastToAnotherClassGivesNull)
{
    std::unique_ptr<OXADatabaseField> text = Make("t", D::MakeKindBits(D::kVarCharKind));
    // Text and long text are separate classes, and neither cast accepts the other even though both
    // hold strings. A null field also casts to null, so the result of a failed lookup can be
    // passed straight in.
    EXPECT_EQ(nullptr, OXADatabaseField::CastTo<OXALongTextField>(text.get()));
    EXPECT_EQ(nullptr, OXADatabaseField::CastTo<OXAIntegerField>(text.get()));
    EXPECT_EQ(nullptr, OXADatabaseField::CastTo<OXATextField>(static_cast<OXADatabaseField*>(nullptr)));
}

TEST(OXADatabaseField, DestroyingTheFirstFieldDestroysTheWholeList)
{
    // Long enough that a destructor nesting per field would exhaust the stack.
    std::unique_ptr<OXADatabaseField> first = OXADatabaseField::MakeField("f0", D::MakeKindBits(D::kVarCharKind));
    OXADatabaseField* last = first.get();
    for (int i = 1; i < 200000; ++i) {
        std::unique_ptr<OXADatabaseField> next = OXADatabaseField::MakeField("f", D::MakeKindBits(D::kSQLIntegerKind));
        // The previous link is a plain pointer, while the next link takes ownership. The raw
        // pointer to the new field has to be saved before the move, because the unique_ptr is
        // empty afterwards.
        next->SetPreviousField(last);
        OXADatabaseField* added = next.get();
        last->SetNextField(std::move(next));
        last = added;
    }
    // Releasing the head must free all 200000 fields with bounded stack use, so the links have to
    // be taken apart in a loop instead of by nested destructors.
    first.reset(); // the sanitizer build reports any field left behind
    SUCCEED();
}

TEST(OXADatabaseField, SQLStringIsTheNormalizedName)
{
    // Order is a reserved word in SQL, so it comes back capitalized and in backquotes. A space
    // becomes an underscore, and a name that is already usable stays as it is.
    EXPECT_EQ("`Order`", Text(Make("order", D::MakeKindBits(D::kVarCharKind))->GetSQLString()));
    EXPECT_EQ("my_field", Text(Make("my field", D::MakeKindBits(D::kVarCharKind))->GetSQLString()));
    EXPECT_EQ("already_sql", Text(Make("already_sql", D::MakeKindBits(D::kVarCharKind))->GetSQLString()));
}

} // namespace
