// A growable block of raw bytes.
//
// The buffer owns its block, obtained from and released through
// OXAObject::MemoryAllocator / MemoryDeallocator. There is no separate
// capacity: growing moves the bytes into a new block of exactly the new size;
// shrinking only lowers the size and keeps the block.
//
// Failures: an exhausted heap throws OXAObject::MemoryAllocationFailure out of
// SetSize, the sizing constructor and assignment, leaving the buffer unchanged;
// an allocate hook that gives null, and operator[] at or past the size, are
// fatal invariant reports.
//
// Thread safety: none; a buffer belongs to one thread at a time.
#ifndef OXABUFFER_H
#define OXABUFFER_H

#include "OXAObject.h"

class OXABuffer : public OXAObject
{
public:
    // SetSize flags: what a growth does with the bytes.
    static constexpr OXAUInt32 kZeroFill = 1;  // bytes from the old size on are 0
    static constexpr OXAUInt32 kPreserve = 2;  // the old bytes are kept

    OXABuffer() = default;
    OXABuffer(OXAUInt32 size_i, OXAUInt32 flags_i);
    OXABuffer(const OXABuffer& other_i);
    OXABuffer& operator=(const OXABuffer& other_i);
    ~OXABuffer() override;

    // Null while the buffer has no block.
    void* GetAddress() const { return myBufferAddress; }
    OXAUInt32 GetSize() const { return myBufferByteCount; }

    // Grows (one allocation, exact size) or shrinks (size only); gives the
    // address of the first byte.
    void* SetSize(OXAUInt32 size_i, OXAUInt32 flags_i);

    OXAUInt8& operator[](OXAUInt32 offset_i);
    const OXAUInt8& operator[](OXAUInt32 offset_i) const;

protected:
    // Over a block in static storage that the buffer does not own: only for an
    // object that is never destroyed, grown or shrunk (the shared empty string).
    template <OXAUInt32 size>
    constexpr explicit OXABuffer(char (&staticBlock_i)[size]) : myBufferAddress(staticBlock_i), myBufferByteCount(size)
    {
    }

private:
    void* myBufferAddress = nullptr;
    OXAUInt32 myBufferByteCount = 0;
};

#endif
