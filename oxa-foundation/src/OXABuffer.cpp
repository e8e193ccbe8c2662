/*
 * Holds a block of bytes that it owns, with constructors and assignment both going through
 * SetSize. The count doubles as the known capacity, so shrinking keeps the block, but growing
 * again allocates a new one. Growth frees the old block, which ends earlier pointers into it.
 */
#include "OXABuffer.h"

#include "OXADebug.h"

#include <cstring>

OXABuffer::OXABuffer(OXAUInt32 size_i, OXAUInt32 flags_i)
{
    SetSize(size_i, flags_i);
}

OXABuffer::OXABuffer(const OXABuffer& other_i) : OXAObject(other_i)
{
    *this = other_i;
}

OXABuffer& OXABuffer::operator=(const OXABuffer& other_i)
{
    // With one block as source and target, memcpy would be undefined.
    if (&other_i == this)
        return *this;
    SetSize(other_i.myBufferByteCount, 0);
    if (myBufferByteCount)
        std::memcpy(myBufferAddress, other_i.myBufferAddress, myBufferByteCount);
    return *this;
}

OXABuffer::~OXABuffer()
{
    OXAObject::MemoryDeallocator(myBufferAddress);
}

void* OXABuffer::SetSize(OXAUInt32 size_i, OXAUInt32 flags_i)
{
    // Growing from 8 to 20 with both flags zeroes bytes 8 to 19 and copies 0 to 7.
    if (size_i > myBufferByteCount) {
        void* newBufferData = OXAObject::MemoryAllocator(size_i);
        OXA_ASSERT_POINTER(newBufferData);
        OXAUInt8* newBytes = static_cast<OXAUInt8*>(newBufferData);
        if (flags_i & kZeroFill)
            std::memset(newBytes + myBufferByteCount, 0, size_i - myBufferByteCount);
        if ((flags_i & kPreserve) && myBufferAddress && myBufferByteCount)
            std::memcpy(newBytes, myBufferAddress, myBufferByteCount);
        OXAObject::MemoryDeallocator(myBufferAddress);
        myBufferAddress = newBufferData;
    }
    myBufferByteCount = size_i;
    return myBufferAddress;
}

OXAUInt8& OXABuffer::operator[](OXAUInt32 offset_i)
{
    OXA_ASSERT_STATE(offset_i < myBufferByteCount);
    return static_cast<OXAUInt8*>(myBufferAddress)[offset_i];
}

const OXAUInt8& OXABuffer::operator[](OXAUInt32 offset_i) const
{
    OXA_ASSERT_STATE(offset_i < myBufferByteCount);
    return static_cast<const OXAUInt8*>(myBufferAddress)[offset_i];
}
