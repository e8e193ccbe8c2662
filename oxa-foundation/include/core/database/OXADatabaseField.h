// OXADatabaseField: one column of an open table (OXADatabase), with its name,
// its descriptor word (OXADatabaseFieldDescriptor) and, in the kind classes
// below, the column's value in the table's current record.
//
// Fields form the table's doubly linked field list. A field owns the field
// after it (the table owns the first): destroying a field destroys the rest
// of the list (iteratively), so a field to be destroyed alone is first
// unlinked (TakeNextField). The link back is not owning.
//
// The kind classes reuse the base without offering its interface (private
// inheritance). Code that holds a field of the list reaches its value
// through CastTo, which answers null unless the field is of that class:
//     if (OXATextField* text = OXADatabaseField::CastTo<OXATextField>(field))
//         text->SetValue("x");
// MakeField builds the class that a descriptor's kind stands for.
//
// Not thread-safe: a field belongs to its table, used by one thread.
#ifndef OXADATABASEFIELD_H
#define OXADATABASEFIELD_H

#include "OXADatabaseFieldDescriptor.h"
#include "OXANumber.h"
#include "OXAObject.h"
#include "OXAString.h"
#include "OXAStringID.h"
#include "OXATypes.h"

#include <memory>

// The default name of every table's unique-identifier column.
extern const char* const kOXADatabaseIDFieldName; // "OXAIDFIELD"

class OXADatabaseField : public OXAObject
{
public:
    // Which kind class stands for a field.
    enum FieldClass {
        kNoFieldClass = OXADatabaseFieldDescriptor::kNoValueClass,
        kBooleanFieldClass = OXADatabaseFieldDescriptor::kBooleanValueClass,
        kIntegerFieldClass = OXADatabaseFieldDescriptor::kIntegerValueClass,
        kUIntegerFieldClass = OXADatabaseFieldDescriptor::kUIntegerValueClass,
        kFloatFieldClass = OXADatabaseFieldDescriptor::kFloatValueClass,
        kNumberFieldClass = OXADatabaseFieldDescriptor::kNumberValueClass,
        kTextFieldClass = OXADatabaseFieldDescriptor::kTextValueClass,
        kLongTextFieldClass = OXADatabaseFieldDescriptor::kLongTextValueClass
    };

    // The class for a kind (native or SQL); kNoFieldClass for kinds that get
    // no field object (times, binaries, wide texts, GUIDs, unknown codes).
    static FieldClass GetFieldClassForKind(OXAUInt8 kind_i);

    // A field of the class for the descriptor's kind, holding the value a
    // table gives a new field (false, 0, 0.0, the number zero, empty text);
    // null for a kind without a class.
    static std::unique_ptr<OXADatabaseField> MakeField(const OXAString& name_i, const OXAUInt32& flags_i);

    ~OXADatabaseField() override;

    // The name exactly as given; its identifier ignores letter case.
    OXAString GetName() const { return myName.GetString(); }
    const OXAStringID& GetNameID() const { return myName; }
    OXAUInt32 GetFlags() const { return myFlags; }
    void SetFlags(const OXAUInt32& flags_i) { myFlags = flags_i; }
    OXAUInt32 GetLength() const;
    OXAUInt8 GetKind() const;
    FieldClass GetFieldClass() const { return myFieldClass; }
    // The name in SQL form (OXADatabaseNames::NormalizeFieldName), made on
    // first use and kept: every write names the field again.
    const OXAString& GetSQLString() const;
    // The SQL form already known (a kept table shape's).
    void SetSQLString(const OXAString& name_i)
    {
        mySQLName = name_i;
        myHasSQLName = true;
    }
    // The field's column in the table's rows as "SELECT *" gives them (1 the
    // first); a table's columns without a field (binary, time) are counted
    // too, so a field never reads another's column. 0 until the table sets it.
    OXAUInt16 GetColumn() const { return myColumn; }
    void SetColumn(OXAUInt16 column_i) { myColumn = column_i; }

    // Back to the cleared value: false, 0, 0.0, a null number, empty text.
    virtual void ClearValue() = 0;

    // List links, kept by the table. SetNextField destroys the list it
    // replaces; TakeNextField hands the rest of the list over and leaves this
    // field the last.
    OXADatabaseField* GetNextField() const { return myNextField.get(); }
    OXADatabaseField* GetPreviousField() const { return myPreviousField; }
    void SetNextField(std::unique_ptr<OXADatabaseField> next_i) { myNextField = std::move(next_i); }
    std::unique_ptr<OXADatabaseField> TakeNextField() { return std::move(myNextField); }
    void SetPreviousField(OXADatabaseField* previous_i) { myPreviousField = previous_i; }

    // The field as its kind class, or null when it is of another class.
    template <class TKindField>
    static TKindField* CastTo(OXADatabaseField* field_i)
    {
        return field_i && field_i->myFieldClass == TKindField::kFieldClass ? static_cast<TKindField*>(field_i)
                                                                           : nullptr;
    }
    template <class TKindField>
    static const TKindField* CastTo(const OXADatabaseField* field_i)
    {
        return field_i && field_i->myFieldClass == TKindField::kFieldClass
                   ? static_cast<const TKindField*>(field_i)
                   : nullptr;
    }

protected:
    OXADatabaseField(const OXAString& name_i, const OXAUInt32& flags_i, FieldClass class_i);
    OXADatabaseField(const OXADatabaseField&) = delete;
    OXADatabaseField& operator=(const OXADatabaseField&) = delete;

private:
    OXAStringID myName;
    mutable OXAString mySQLName;
    mutable bool myHasSQLName = false;
    OXAUInt32 myFlags;
    std::unique_ptr<OXADatabaseField> myNextField;
    OXADatabaseField* myPreviousField = nullptr;
    OXAUInt16 myColumn = 0;
    const FieldClass myFieldClass;
};

// The value member and its access, shared by the kind classes.
template <class TValue, OXADatabaseField::FieldClass TClass>
class TOXADatabaseValueField : public OXADatabaseField
{
public:
    static constexpr FieldClass kFieldClass = TClass;

    TOXADatabaseValueField(const OXAString& name_i, const OXAUInt32& flags_i, const TValue& value_i)
        : OXADatabaseField(name_i, flags_i, TClass), myValue(value_i)
    {
    }

    TValue GetValue() const { return myValue; }
    void SetValue(const TValue& value_i) { myValue = value_i; }
    void ClearValue() override { myValue = TValue(); }

protected:
    TValue myValue;
};

#define OXA_DATABASE_KIND_FIELD_ACCESS(TValue, TClass)                                             \
    typedef TOXADatabaseValueField<TValue, OXADatabaseField::TClass> ValueField;                   \
    friend class OXADatabaseField;                                                                 \
                                                                                                   \
public:                                                                                            \
    static constexpr OXADatabaseField::FieldClass kFieldClass = OXADatabaseField::TClass;          \
    using ValueField::GetFlags;                                                                    \
    using ValueField::GetLength;                                                                   \
    using ValueField::GetName;                                                                     \
    using ValueField::GetValue;                                                                    \
    using ValueField::SetValue

class OXABooleanField : private TOXADatabaseValueField<bool, OXADatabaseField::kBooleanFieldClass>
{
    OXA_DATABASE_KIND_FIELD_ACCESS(bool, kBooleanFieldClass);
    OXABooleanField(const OXAString& name_i, const OXAUInt32& flags_i, const bool& value_i);
    void ClearValue() override;
};

class OXAIntegerField : private TOXADatabaseValueField<int, OXADatabaseField::kIntegerFieldClass>
{
    OXA_DATABASE_KIND_FIELD_ACCESS(int, kIntegerFieldClass);
    OXAIntegerField(const OXAString& name_i, const OXAUInt32& flags_i, const int& value_i);
    void ClearValue() override;
};

class OXAUIntegerField : private TOXADatabaseValueField<unsigned int, OXADatabaseField::kUIntegerFieldClass>
{
    OXA_DATABASE_KIND_FIELD_ACCESS(unsigned int, kUIntegerFieldClass);
    OXAUIntegerField(const OXAString& name_i, const OXAUInt32& flags_i, const unsigned int& value_i);
    void ClearValue() override;
};

class OXAFloatField : private TOXADatabaseValueField<double, OXADatabaseField::kFloatFieldClass>
{
    OXA_DATABASE_KIND_FIELD_ACCESS(double, kFloatFieldClass);
    OXAFloatField(const OXAString& name_i, const OXAUInt32& flags_i, const double& value_i);
    void ClearValue() override;
};

// Cleared, it holds a null number (empty decimal text); new, the number zero.
class OXANumberField : private TOXADatabaseValueField<OXANumber, OXADatabaseField::kNumberFieldClass>
{
    OXA_DATABASE_KIND_FIELD_ACCESS(OXANumber, kNumberFieldClass);
    OXANumberField(const OXAString& name_i, const OXAUInt32& flags_i, const OXANumber& value_i);
    void ClearValue() override;
};

class OXATextField : private TOXADatabaseValueField<OXAString, OXADatabaseField::kTextFieldClass>
{
    OXA_DATABASE_KIND_FIELD_ACCESS(OXAString, kTextFieldClass);
    OXATextField(const OXAString& name_i, const OXAUInt32& flags_i, const OXAString& value_i);
    void ClearValue() override;
};

class OXALongTextField : private TOXADatabaseValueField<OXAString, OXADatabaseField::kLongTextFieldClass>
{
    OXA_DATABASE_KIND_FIELD_ACCESS(OXAString, kLongTextFieldClass);
    OXALongTextField(const OXAString& name_i, const OXAUInt32& flags_i, const OXAString& value_i);
    void ClearValue() override;
};

#undef OXA_DATABASE_KIND_FIELD_ACCESS

#endif
