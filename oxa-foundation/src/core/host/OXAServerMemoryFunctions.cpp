#include "OXAServerMemoryFunctions.h"

#include "OXAObject.h"

void* OXAServerAllocateMemoryProc(unsigned long byteCount_i)
{
    // The root allocator counts in 32 bits (and keeps the top value for
    // itself); a larger request must not be cut down to a smaller block.
    if (byteCount_i >= kOXAToEnd)
        throw OXAObject::MemoryAllocationFailure();
    void* block = OXAObject::GetMemoryAllocatorProc()(static_cast<OXAUInt32>(byteCount_i));
    // An installed allocate hook may answer null; a module is promised a block or the exception.
    if (!block)
        throw OXAObject::MemoryAllocationFailure();
    return block;
}

void OXAServerDeallocateMemoryProc(void* block_i)
{
    OXAObject::GetMemoryDeallocatorProc()(block_i);
}
