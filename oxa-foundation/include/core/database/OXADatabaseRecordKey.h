// The key that OXADatabase::MoveToRecord looks for: a caller's buffer (one of
// the kOXABufferType... forms) decoded into the form of the table's
// unique-identifier field, then compared with loaded rows.
//
// Decoding rules: a text key for a numeric field is taken only when it is a
// number (with a fraction unless the field is Integer); a double must be
// finite, and for an Integer field below 2^31 in size (it is truncated toward
// zero); a Boolean field takes a text as true when it is a truth word of
// OXAString ("true", "yes", "on", "1"...) and a number when it is not zero; a
// text field takes numbers as their text ("12", "-3").
//
// A plain value: no ownership, no locking.
#ifndef OXADATABASERECORDKEY_H
#define OXADATABASERECORDKEY_H

#include "OXADatabaseField.h"

class OXADatabaseRecordKey
{
public:
    // The key of the buffer for a field of class_i: 0, or 'MITp' with
    // refusal_o naming why (the buffer form, or a field class that cannot be
    // an identifier); key_o is then unspecified.
    static OXAUInt32 Decode(const void* buffer_i, OXAUInt32 size_i, OXAUInt32 bufferType_i,
                            OXADatabaseField::FieldClass class_i, OXADatabaseRecordKey& key_o, const char*& refusal_o);

    OXADatabaseField::FieldClass GetFieldClass() const { return myFieldClass; }
    double GetFloatValue() const { return myFloatValue; }
    const OXANumber& GetNumberValue() const { return myNumberValue; }
    OXASInt32 GetIntegerValue() const { return myIntegerValue; }
    bool GetBooleanValue() const { return myBooleanValue; }
    const OXAString& GetTextValue() const { return myTextValue; }

    // The key as a double (0 for texts and Booleans): how far a stepping
    // search is from it.
    double AsDouble() const;
    // The identifier a row loader may take instead of reading column 1: the
    // key when it is a whole number from 1 to 2^32 - 1, else 0.
    OXAUInt32 AsIdentifier() const;
    // True when the field is of the key's class and holds it (texts compared
    // with letter case ignored; a null number matches nothing).
    bool Matches(const OXADatabaseField* field_i) const;

private:
    OXADatabaseField::FieldClass myFieldClass = OXADatabaseField::kNoFieldClass;
    double myFloatValue = 0.0;
    OXANumber myNumberValue;
    OXASInt32 myIntegerValue = 0;
    bool myBooleanValue = false;
    OXAString myTextValue;
};

#endif
