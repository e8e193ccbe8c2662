#include "OXAStringID.h"

#include "OXACRC32.h"

OXAStringID::OXAStringID() : myID(CalculateID(OXAString(), 0))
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
    OXACRC32 crc;
    const OXAUInt8* bytes = reinterpret_cast<const OXAUInt8*>(name_i.GetCStringAccess());
    const OXAUInt32 length = name_i.GetLength();
    if (!(options_i & kOXAIgnoreCase))
        return crc.Process(bytes, length);
    // Lower-case in chunks on the stack: the name itself is not copied.
    OXAUInt8 chunk[256];
    for (OXAUInt32 done = 0; done < length;) {
        OXAUInt32 count = length - done < sizeof chunk ? length - done : static_cast<OXAUInt32>(sizeof chunk);
        for (OXAUInt32 i = 0; i < count; ++i)
            chunk[i] = OXAString::ourLowercaseCharacterMap[bytes[done + i]];
        crc.Process(chunk, count);
        done += count;
    }
    return crc;
}
