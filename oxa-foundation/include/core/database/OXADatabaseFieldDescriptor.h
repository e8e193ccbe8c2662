// OXADatabaseFieldDescriptor: the 32-bit word that describes a column, and
// the kind codes it carries.
//
//   bits 0-15   length (text kinds: the column length; float kinds: the
//               fraction digits written for a value; 0: none given)
//   bits 16-23  kind: a native kind (1-7, what modules ask for) or an SQL
//               kind (0x40 + the ODBC type code for codes 1 to 12, 0x80 minus
//               the code for codes -1 to -11)
//   bit 24      auto-unique: the database gives the value, writes never name it
//   bit 25      indexed
//   bit 26      unique
//   bit 31      the table's unique-identifier column
//
// The same word (kind and auto-unique bit only) keys the driver's type map,
// whose entries also use bit 27 for case-sensitive. Constants only.
#ifndef OXADATABASEFIELDDESCRIPTOR_H
#define OXADATABASEFIELDDESCRIPTOR_H

#include "OXATypes.h"

class OXADatabaseFieldDescriptor
{
public:
    static constexpr OXAUInt32 kLengthMask = 0x0000FFFFu;
    static constexpr OXAUInt32 kKindMask = 0x00FF0000u;
    static constexpr OXAUInt32 kKindShift = 16;
    static constexpr OXAUInt32 kAutoUniqueFlag = 0x01000000u;
    static constexpr OXAUInt32 kIndexedFlag = 0x02000000u;
    static constexpr OXAUInt32 kUniqueFlag = 0x04000000u;
    static constexpr OXAUInt32 kCaseSensitiveFlag = 0x08000000u;
    static constexpr OXAUInt32 kUniqueIdentifierFlag = 0x80000000u;
    // What a table's unique-identifier column carries once opened.
    static constexpr OXAUInt32 kUniqueIdentifierFlags =
        kUniqueIdentifierFlag | kUniqueFlag | kIndexedFlag | kAutoUniqueFlag;

    // Native kinds.
    static constexpr OXAUInt8 kNoKind = 0;
    static constexpr OXAUInt8 kBooleanKind = 1;
    static constexpr OXAUInt8 kIntegerKind = 2;
    static constexpr OXAUInt8 kUIntegerKind = 3;
    static constexpr OXAUInt8 kFloatKind = 4;
    static constexpr OXAUInt8 kNumberKind = 5;
    static constexpr OXAUInt8 kTextKind = 6;
    static constexpr OXAUInt8 kLongTextKind = 7;

    // SQL kinds.
    static constexpr OXAUInt8 kCharKind = 0x41;
    static constexpr OXAUInt8 kNumericKind = 0x42;
    static constexpr OXAUInt8 kDecimalKind = 0x43;
    static constexpr OXAUInt8 kSQLIntegerKind = 0x44;
    static constexpr OXAUInt8 kSmallIntKind = 0x45;
    static constexpr OXAUInt8 kSQLFloatKind = 0x46;
    static constexpr OXAUInt8 kRealKind = 0x47;
    static constexpr OXAUInt8 kDoubleKind = 0x48;
    static constexpr OXAUInt8 kDateTimeKind = 0x49;
    static constexpr OXAUInt8 kTimeKind = 0x4A;
    static constexpr OXAUInt8 kTimestampKind = 0x4B;
    static constexpr OXAUInt8 kVarCharKind = 0x4C;
    static constexpr OXAUInt8 kLongVarCharKind = 0x81;
    static constexpr OXAUInt8 kBinaryKind = 0x82;
    static constexpr OXAUInt8 kVarBinaryKind = 0x83;
    static constexpr OXAUInt8 kLongVarBinaryKind = 0x84;
    static constexpr OXAUInt8 kBigIntKind = 0x85;
    static constexpr OXAUInt8 kTinyIntKind = 0x86;
    static constexpr OXAUInt8 kBitKind = 0x87;
    static constexpr OXAUInt8 kWCharKind = 0x88;
    static constexpr OXAUInt8 kWVarCharKind = 0x89;
    static constexpr OXAUInt8 kWLongVarCharKind = 0x8A;
    static constexpr OXAUInt8 kGUIDKind = 0x8B;

    static constexpr OXAUInt8 GetKind(OXAUInt32 descriptor_i)
    {
        return static_cast<OXAUInt8>((descriptor_i & kKindMask) >> kKindShift);
    }
    static constexpr OXAUInt32 GetLength(OXAUInt32 descriptor_i) { return descriptor_i & kLengthMask; }
    static constexpr OXAUInt32 MakeKindBits(OXAUInt8 kind_i) { return static_cast<OXAUInt32>(kind_i) << kKindShift; }

    // The SQL kind of an ODBC SQL type code (1 to 12, -1 to -11); 0 for any
    // other code.
    static constexpr OXAUInt8 GetKindForSQLType(OXASInt32 sqlType_i)
    {
        if (sqlType_i >= 1 && sqlType_i <= 12)
            return static_cast<OXAUInt8>(0x40 + sqlType_i);
        if (sqlType_i >= -11 && sqlType_i <= -1)
            return static_cast<OXAUInt8>(0x80 - sqlType_i);
        return kNoKind;
    }

    static constexpr bool IsTextKind(OXAUInt8 kind_i)
    {
        return kind_i == kCharKind || kind_i == kVarCharKind || kind_i == kLongVarCharKind;
    }
    static constexpr bool IsIntegerKind(OXAUInt8 kind_i)
    {
        return kind_i == kSQLIntegerKind || kind_i == kSmallIntKind || kind_i == kTinyIntKind;
    }
    static constexpr bool IsFloatKind(OXAUInt8 kind_i)
    {
        return kind_i == kDecimalKind || kind_i == kSQLFloatKind || kind_i == kRealKind || kind_i == kDoubleKind;
    }
    static constexpr bool IsNumberKind(OXAUInt8 kind_i) { return kind_i == kNumericKind || kind_i == kBigIntKind; }

    // How a kind's value is held and read, for the engine's fields and the
    // modules alike; kNoValueClass for kinds without a value of their own
    // (times, binaries, wide texts, GUIDs, unknown codes).
    enum ValueClass {
        kNoValueClass,
        kBooleanValueClass,
        kIntegerValueClass,
        kUIntegerValueClass,
        kFloatValueClass,
        kNumberValueClass,
        kTextValueClass,
        kLongTextValueClass
    };
    static constexpr ValueClass GetValueClass(OXAUInt8 kind_i)
    {
        switch (kind_i) {
        case kBooleanKind:
        case kBitKind:
            return kBooleanValueClass;
        case kIntegerKind:
        case kSQLIntegerKind:
        case kSmallIntKind:
        case kTinyIntKind:
            return kIntegerValueClass;
        case kUIntegerKind:
            return kUIntegerValueClass;
        case kFloatKind:
        case kDecimalKind:
        case kSQLFloatKind:
        case kRealKind:
        case kDoubleKind:
            return kFloatValueClass;
        case kNumberKind:
        case kNumericKind:
        case kBigIntKind:
            return kNumberValueClass;
        case kTextKind:
        case kCharKind:
        case kVarCharKind:
            return kTextValueClass;
        case kLongTextKind:
        case kLongVarCharKind:
            return kLongTextValueClass;
        default:
            return kNoValueClass;
        }
    }
};

#endif
