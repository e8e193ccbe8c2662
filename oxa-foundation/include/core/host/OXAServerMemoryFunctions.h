// The allocate and free callbacks the host hands to every module call
// (OXAServerAllocateMemory, OXAServerDeallocateMemory of
// _OXAAPI_ModuleProcessingInfo): blocks from the host's own root allocator.
//
// A block from OXAServerAllocateMemoryProc goes back through
// OXAServerDeallocateMemoryProc only; a module's own foundation allocator
// cannot release it. Safe from any thread, as the root allocator is.
#ifndef OXASERVERMEMORYFUNCTIONS_H
#define OXASERVERMEMORYFUNCTIONS_H

extern "C" {

// byteCount_i usable bytes. Throws OXAObject::MemoryAllocationFailure (it
// travels out through the module's call) when the block cannot be given,
// a count the allocator cannot hold included; never returns null.
void* OXAServerAllocateMemoryProc(unsigned long byteCount_i);

// Gives back a block of OXAServerAllocateMemoryProc; null does nothing.
void OXAServerDeallocateMemoryProc(void* block_i);

} // extern "C"

#endif
