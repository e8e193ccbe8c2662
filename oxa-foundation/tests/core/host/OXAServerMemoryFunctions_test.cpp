/*
 * Checks the two memory functions given to modules: blocks come from OXAObject's allocator, and a
 * failure is an exception, not a null pointer.
 */
#include "OXAServerMemoryFunctions.h"

#include "OXAModuleAPI.h"
#include "OXAObject.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Allocate hooks for the host's allocator.
void* RefusingAllocator(OXAUInt32)
{
    return nullptr;
}

class ServerMemoryTest : public testing::Test
{
protected:
    // The hooks outlive a test, so they are taken out here whatever its result.
    ~ServerMemoryTest() override { OXAObject::SetMemoryAllocatorDeallocatorProcs(nullptr, nullptr); }
};

TEST_F(ServerMemoryTest, BlocksComeFromTheHostAllocatorAndGoBack)
{
    // Assigning to the API's pointer types makes the compiler check both signatures.
    OXAAPI_AllocateMemoryProc allocate = &OXAServerAllocateMemoryProc;
    OXAAPI_DeallocateMemoryProc deallocate = &OXAServerDeallocateMemoryProc;
    for (unsigned long size : {0ul, 1ul, 4096ul}) {
        unsigned char* block = static_cast<unsigned char*>(allocate(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block[-1], OXAObject::kMallocBlockMarker); // the root allocator's own block
        memset(block, 0x5A, size);
        deallocate(block);
    }
    deallocate(nullptr);
}

TEST_F(ServerMemoryTest, FailureRaisesInsteadOfGivingNull)
{
    // One more than 32 bits can hold: cut down to OXAUInt32 it would be 0, a size that succeeds
    // above.
    EXPECT_THROW(OXAServerAllocateMemoryProc(0x100000000ul), OXAObject::MemoryAllocationFailure);
    EXPECT_THROW(OXAServerAllocateMemoryProc(0xFFFFFFFFul), OXAObject::MemoryAllocationFailure);
    OXAObject::SetMemoryAllocatorDeallocatorProcs(&RefusingAllocator, nullptr);
    EXPECT_THROW(OXAServerAllocateMemoryProc(16), OXAObject::MemoryAllocationFailure);
}

} // namespace
