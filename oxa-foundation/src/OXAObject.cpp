/*
 * Hands out and takes back raw memory, either through a pair of installable hooks or through
 * malloc and free. Each block has one extra byte in front that records which route made it, and
 * callers get the address just after that byte. Release steps back to the byte before it picks a
 * route, so these addresses must go to MemoryDeallocator and never straight to free.
 */
#include "OXAObject.h"

#include <atomic>
#include <cstdlib>

namespace {

// Read on every allocation and release; atomics keep a late hook change from
// being a data race, at no cost on x86.
std::atomic<OXAObject::AllocatorProc> ourAllocatorProc{nullptr};
std::atomic<OXAObject::DeallocatorProc> ourDeallocatorProc{nullptr};

void* DefaultMemoryAllocator(size_t byteCount_i)
{
    void* block = std::malloc(byteCount_i);
    if (!block)
        throw OXAObject::MemoryAllocationFailure();
    return block;
}

void DefaultMemoryDeallocator(void* blockAddress_i)
{
    if (blockAddress_i)
        std::free(blockAddress_i);
}

}  // namespace

OXAException::~OXAException() = default;

const char* OXAObject::MemoryAllocationFailure::GetStringRepresentation() const
{
    return "Memory Allocation Failure";
}

void* OXAObject::MemoryAllocator(OXAUInt32 byteCount_i)
{
    if (byteCount_i == kOXAToEnd)
        throw MemoryAllocationFailure();
    OXAUInt32 blockSize = byteCount_i + 1;
    OXAUInt8* block;
    if (AllocatorProc hook = ourAllocatorProc.load(std::memory_order_acquire)) {
        block = static_cast<OXAUInt8*>(hook(blockSize));
        // A null from the hook is passed on as null, while the malloc route throws, so callers
        // have to cope with both.
        if (!block)
            return nullptr;
        block[0] = kHookBlockMarker;
    } else {
        block = static_cast<OXAUInt8*>(DefaultMemoryAllocator(blockSize));
        block[0] = kMallocBlockMarker;
    }
    return block + 1;
}

void OXAObject::MemoryDeallocator(void* blockAddress_i)
{
    if (!blockAddress_i)
        return;
    OXAUInt8* block = static_cast<OXAUInt8*>(blockAddress_i) - 1;
    DeallocatorProc hook = ourDeallocatorProc.load(std::memory_order_acquire);
    // A block made by malloc never reaches the hook, even when a hook was installed after it was
    // allocated.
    if (block[0] == kHookBlockMarker && hook)
        hook(block);
    else
        DefaultMemoryDeallocator(block);
}

void OXAObject::SetMemoryAllocatorDeallocatorProcs(AllocatorProc allocator_i, DeallocatorProc deallocator_i)
{
    ourAllocatorProc.store(allocator_i, std::memory_order_release);
    ourDeallocatorProc.store(deallocator_i, std::memory_order_release);
}

// Gives the wrapper and not the installed hook, so blocks obtained through it carry the origin
// byte that release reads.
OXAObject::AllocatorProc OXAObject::GetMemoryAllocatorProc()
{
    return &MemoryAllocator;
}

OXAObject::DeallocatorProc OXAObject::GetMemoryDeallocatorProc()
{
    return &MemoryDeallocator;
}
