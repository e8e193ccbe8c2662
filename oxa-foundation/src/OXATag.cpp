/*
 * Stores a name in a string built with the ignore-case option and copies it between tags.
 */
#include "OXATag.h"

OXATag::OXATag(const char* name_i) : myName(name_i, kOXAIgnoreCase) {}

OXATag::OXATag(const OXAString& name_i) : myName(name_i, kOXAIgnoreCase) {}

OXATag::OXATag(const OXATag& other_i) : OXAObject(other_i), myName(other_i.myName) {}

OXATag& OXATag::operator=(const OXATag& other_i)
{
    myName = other_i.myName;
    return *this;
}
