// The CRC-32 variant behind string identifiers.
//
// Reflected CRC-32 (polynomial 0xEDB88320) with the register starting at 0
// and the value given inverted, computed with ourCRCTable, which differs from
// the standard table in entries 28, 40 and 177. Identifiers reach stored data
// (preferences-file attribute order, field names), so this table and rule are
// fixed: never "correct" them to the standard CRC-32.
//
// Thread safety: none for one object; the table is constant.
#ifndef OXACRC32_H
#define OXACRC32_H

#include "OXAObject.h"

class OXACRC32 : public OXAObject
{
public:
    OXACRC32() = default;

    void Reset() { myRegister = 0; }
    // Feeds the bytes (null or 0 bytes feed nothing); gives the current value.
    OXAUInt32 Process(const void* address_i, OXAUInt32 byteCount_i);
    // The complement of the register.
    operator unsigned int() const { return ~myRegister; }

    static const OXAUInt32 ourCRCTable[256];

    // One step: the register after feeding one byte.
    static OXAUInt32 Step(OXAUInt32 register_i, OXAUInt8 byte_i)
    {
        return (register_i >> 8) ^ ourCRCTable[(register_i ^ byte_i) & 0xFF];
    }
    // The register after feeding byteCount_i bytes, each first mapped through
    // map_i when it is given (a letter-case table).
    static OXAUInt32 ProcessBytes(OXAUInt32 register_i, const OXAUInt8* bytes_i, OXAUInt32 byteCount_i,
                                  const OXAUInt8* map_i = nullptr);

private:
    OXAUInt32 myRegister = 0;
};

#endif
