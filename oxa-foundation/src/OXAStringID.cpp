/*
 * Keeps a name together with a 32-bit identifier, the complement of a CRC over the name's bytes.
 * Each constructor that takes a name stores it first and hashes the stored copy, so myName must be
 * declared before myID. With kOXAIgnoreCase the bytes are hashed through a lower-case map.
 */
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

// The identifier is calculated anew from options_i, not taken over from other_i.
OXAStringID::OXAStringID(const OXAStringID& other_i, OXAUInt32 options_i)
    : OXAObject(other_i), myName(other_i.myName), myID(CalculateID(myName, options_i))
{
}

OXAUInt32 OXAStringID::CalculateID(const OXAString& name_i, OXAUInt32 options_i)
{
    return CalculateID(name_i.GetCStringAccess(), name_i.GetLength(), options_i);
}

OXAUInt32 OXAStringID::CalculateID(const char* bytes_i, OXAUInt32 length_i, OXAUInt32 options_i)
{
    // Lower-cased while hashing: the name itself is not copied.
    return ~OXACRC32::ProcessBytes(0, reinterpret_cast<const OXAUInt8*>(bytes_i), length_i,
                                   (options_i & kOXAIgnoreCase) ? OXAString::ourLowercaseCharacterMap : nullptr);
}
