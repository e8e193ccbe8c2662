// OXAODBCDataType: one row of the driver's type table (SQL type code, the
// driver's type name, its maximum length and a flags word), and the type map
// that a connection keeps of them.
//
// Flags word: bits 0-15 the low 16 bits of the maximum length, bit 24
// auto-unique, bit 27 case-sensitive, bit 28 nullable; every other bit 0.
// The maximum length itself is kept whole (GetFieldMaxLength).
//
// The type map is keyed by the kind code shifted left by 16, plus bit 24 for
// the driver's auto-unique variant of a type; the first row giving a key wins.
//
// A value type; no locking.
#ifndef OXAODBCDATATYPE_H
#define OXAODBCDATATYPE_H

#include "OXAObject.h"
#include "OXAString.h"
#include "OXATypes.h"
#include "TOXADictionary.h"

class OXAODBCDataType : public OXAObject
{
public:
    static constexpr OXAUInt32 kLengthBits = 0x0000FFFFu;
    static constexpr OXAUInt32 kAutoUniqueBit = 0x01000000u;
    static constexpr OXAUInt32 kCaseSensitiveBit = 0x08000000u;
    static constexpr OXAUInt32 kNullableBit = 0x10000000u;

    OXAODBCDataType();
    OXAODBCDataType(const OXAODBCDataType& other_i);
    OXAODBCDataType& operator=(const OXAODBCDataType& other_i);
    ~OXAODBCDataType() override;

    // Back to SQL type 0, no name, length 0, flags 0.
    void Empty();

    OXASInt32 GetSQLType() const { return mySQLType; }
    void SetSQLType(OXASInt32 sqlType_i) { mySQLType = sqlType_i; }
    OXAString GetFieldTypeName() const { return myFieldTypeName; }
    void SetFieldTypeName(const OXAString& name_i) { myFieldTypeName = name_i; }
    OXAUInt32 GetFieldMaxLength() const { return myFieldMaxLength; }
    // Keeps the whole length; the flags word gets its low 16 bits.
    void SetFieldMaxLength(OXAUInt32 length_i);
    OXAUInt32 GetFieldTypeFlags() const { return myFlags; }

    bool IsNullable() const { return (myFlags & kNullableBit) != 0; }
    void SetNullable(bool set_i) { SetBit(kNullableBit, set_i); }
    bool IsCaseSensitive() const { return (myFlags & kCaseSensitiveBit) != 0; }
    void SetCaseSensitive(bool set_i) { SetBit(kCaseSensitiveBit, set_i); }
    bool IsAutoUnique() const { return (myFlags & kAutoUniqueBit) != 0; }
    void SetAutoUnique(bool set_i) { SetBit(kAutoUniqueBit, set_i); }

private:
    void SetBit(OXAUInt32 bit_i, bool set_i) { myFlags = set_i ? (myFlags | bit_i) : (myFlags & ~bit_i); }

    OXASInt32 mySQLType;
    OXAString myFieldTypeName;
    OXAUInt32 myFieldMaxLength;
    OXAUInt32 myFlags;
};

typedef TOXADictionary<OXAUInt32, OXAODBCDataType> OXAODBCDataTypeMap;

// Enters one row of the driver's type table (SQLGetTypeInfo) into a type map:
// rows whose SQL type has no kind are left out; the length is taken for the
// kinds that have one, the case-sensitivity for the text kinds, the
// auto-unique answer for all. False when the row was left out or its key was
// already present (the earlier row stays).
bool OXAAddODBCDataTypeRow(OXAODBCDataTypeMap& map_io, const OXAString& typeName_i, OXASInt32 sqlType_i,
                           OXAUInt32 columnSize_i, bool caseSensitive_i, bool autoUnique_i);

#endif
