/*
 * Reads a block it neither owns nor copies, so the memory must outlive the stream; a null address
 * counts as empty.
 */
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

bool OXABufferStream::TakeRemainingBytes(const char*& bytes_o, OXAUInt32& count_o, const OXAString*& whole_o) const
{
    // Bytes already taken by GetNextByte are skipped; at the end count_o becomes 0.
    const OXAUInt32 cursor = myCursor < mySize ? myCursor : mySize;
    bytes_o = myStart ? myStart + cursor : "";
    count_o = mySize - cursor;
    whole_o = nullptr;
    myCursor = mySize;
    return true;
}
