/*
 * Reads a string's bytes front to back through a cursor, which the reading methods advance
 * although they are const.
 */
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
    // The end itself is refused, so an empty string accepts no offset, not even 0.
    if (offset_i >= myString.GetLength())
        return false;
    myCursor = offset_i;
    return true;
}

bool OXAStringStream::TakeRemainingBytes(const char*& bytes_o, OXAUInt32& count_o, const OXAString*& whole_o) const
{
    const OXAUInt32 length = myString.GetLength();
    const OXAUInt32 cursor = myCursor < length ? myCursor : length;
    bytes_o = myString.GetCStringAccess() + cursor;
    count_o = length - cursor;
    // Set only with the cursor at 0, where the remaining bytes are the whole string.
    whole_o = cursor == 0 ? &myString : nullptr;
    myCursor = length;
    return true;
}
