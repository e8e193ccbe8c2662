#include "OXAStringID.h"

#include "OXACRC32.h"

// The empty name's identifier: the complement of the untouched register.
OXAStringID::OXAStringID() : myID(0xFFFFFFFFu)
{
}

OXAStringID::OXAStringID(const char* name_i, OXAUInt32 options_i)
    : myName(name_i), myID(CalculateID(myName, options_i))
{
}

OXAStringID::OXAStringID(char name_i, OXAUInt32 options_i)
    : myName(name_i), myID(CalculateID(myName, options_i))
{
}

OXAStringID::OXAStringID(const OXAString& name_i, OXAUInt32 options_i)
    : myName(name_i), myID(CalculateID(myName, options_i))
{
}

OXAStringID::OXAStringID(const OXAStringID& other_i, OXAUInt32 options_i)
    : OXAObject(other_i), myName(other_i.myName), myID(CalculateID(myName, options_i))
{
}

OXAUInt32 OXAStringID::CalculateID(const OXAString& name_i, OXAUInt32 options_i)
{
    const OXAUInt8* bytes = reinterpret_cast<const OXAUInt8*>(name_i.GetCStringAccess());
    OXAUInt32 length = name_i.GetLength();
    if (!(options_i & kOXAIgnoreCase))
        return ~OXACRC32::ProcessBytes(0, bytes, length);
    // Lower-cased while hashing: the name itself is not copied.
    const OXAUInt8* lower = OXAString::ourLowercaseCharacterMap;
    const OXAUInt32* table = OXACRC32::ourCRCTable;
    OXAUInt32 crc = 0;
    for (; length >= 4; length -= 4, bytes += 4) {
        crc ^= static_cast<OXAUInt32>(lower[bytes[0]]) | static_cast<OXAUInt32>(lower[bytes[1]]) << 8 |
               static_cast<OXAUInt32>(lower[bytes[2]]) << 16 | static_cast<OXAUInt32>(lower[bytes[3]]) << 24;
        crc = (crc >> 8) ^ table[crc & 0xFF];
        crc = (crc >> 8) ^ table[crc & 0xFF];
        crc = (crc >> 8) ^ table[crc & 0xFF];
        crc = (crc >> 8) ^ table[crc & 0xFF];
    }
    for (; length; --length)
        crc = OXACRC32::Step(crc, lower[*bytes++]);
    return ~crc;
}
