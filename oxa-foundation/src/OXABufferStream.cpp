#include "OXABufferStream.h"

OXABufferStream::OXABufferStream(const void* blockAddress_i, OXAUInt32 size_i)
    : myStart(static_cast<const char*>(blockAddress_i)), mySize(blockAddress_i ? size_i : 0)
{
}

bool OXABufferStream::GetNextByte(char& byte_o) const
{
    if (myCursor >= mySize)
        return false;
    byte_o = myStart[myCursor++];
    return true;
}
