#include "OXAStringStream.h"

OXAStringStream::OXAStringStream(const OXAString& string_i) : myString(string_i)
{
}

bool OXAStringStream::GetNextByte(char& byte_o) const
{
    if (myCursor >= myString.GetLength())
        return false;
    byte_o = myString.GetCStringAccess()[myCursor++];
    return true;
}

bool OXAStringStream::SetByteOffset(OXAUInt32 offset_i)
{
    if (offset_i >= myString.GetLength())
        return false;
    myCursor = offset_i;
    return true;
}
