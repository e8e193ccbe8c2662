// Root of the class tree, the process-wide byte-block allocator and the root of
// the exception types.
//
// Only raw byte blocks (the storage of OXABuffer, and so of every string) go
// through OXAObject::MemoryAllocator. Each block carries one marker byte ahead
// of the caller's bytes: 0x55 when it came from the installed allocate hook,
// 0xAA when it came from malloc. A block is always released by the allocator
// that made it: 0x55 through the free hook installed at release time (free()
// when there is none), everything else through free().
//
// Failures: when malloc fails, MemoryAllocator throws
// OXAObject::MemoryAllocationFailure (by value: catch `const OXAException&`);
// an installed allocate hook that gives null makes MemoryAllocator give null.
//
// Thread safety: the allocator is safe from any thread as long as malloc/free
// and the installed hooks are. The hooks are meant to be set once, before the
// first block is allocated.
#ifndef OXAOBJECT_H
#define OXAOBJECT_H

#include "OXATypes.h"

// Root of the few exception types the system throws.
class OXAException
{
public:
    OXAException() = default;
    OXAException(const OXAException&) = default;
    OXAException& operator=(const OXAException&) = default;
    virtual ~OXAException();

    // The message; owned by the exception object or static storage.
    virtual const char* GetStringRepresentation() const = 0;
};

class OXAObject
{
public:
    typedef void* (*AllocatorProc)(OXAUInt32 byteCount_i);
    typedef void (*DeallocatorProc)(void* blockAddress_i);

    // Thrown by the default allocator when malloc gives nothing.
    class MemoryAllocationFailure : public OXAException
    {
    public:
        const char* GetStringRepresentation() const override;
    };

    OXAObject() = default;
    OXAObject(const OXAObject&) {}
    OXAObject& operator=(const OXAObject&) { return *this; }
    // In line: every string's release would otherwise call it.
    virtual ~OXAObject() = default;

    // Gives byteCount_i usable bytes (0 gives a valid block), or null when an
    // installed allocate hook gives null; throws MemoryAllocationFailure when
    // malloc fails. A count of 0xFFFFFFFF cannot carry the marker and is
    // refused the same way as an exhausted heap.
    static void* MemoryAllocator(OXAUInt32 byteCount_i);
    // Releases a block from MemoryAllocator; null does nothing.
    static void MemoryDeallocator(void* blockAddress_i);

    // Replaces both hooks at once; either may be null.
    static void SetMemoryAllocatorDeallocatorProcs(AllocatorProc allocator_i, DeallocatorProc deallocator_i);
    // The addresses of MemoryAllocator and MemoryDeallocator themselves (not of
    // the hooks): the callbacks handed to tag modules.
    static AllocatorProc GetMemoryAllocatorProc();
    static DeallocatorProc GetMemoryDeallocatorProc();

    static constexpr OXAUInt8 kHookBlockMarker = 0x55;
    static constexpr OXAUInt8 kMallocBlockMarker = 0xAA;
};

#endif
