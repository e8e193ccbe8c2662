/*
 * Tests the static allocator pair of OXAObject, which keeps a one-byte marker just before each
 * block it hands out: 0xAA for a malloc block, 0x55 for one from an installed hook. Release
 * depends on that marker and on the hooks set at that moment, so the tests change hooks between
 * allocating and releasing. The counting hooks record their calls in file-level variables, which
 * the fixture prepares before a test. Failure has two forms: a null from a hook is passed on,
 * while a failed malloc or an impossible count throws.
 */
#include "OXAObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

int ourHookAllocations = 0;
int ourHookReleases = 0;
OXAUInt32 ourLastHookRequest = 0;
void* ourLastHookBlock = nullptr;

void* CountingAllocate(OXAUInt32 byteCount_i)
{
    ++ourHookAllocations;
    ourLastHookRequest = byteCount_i;
    ourLastHookBlock = std::malloc(byteCount_i);
    return ourLastHookBlock;
}

void CountingFree(void* block_i)
{
    ++ourHookReleases;
    std::free(block_i);
}

void* FailingAllocate(OXAUInt32)
{
    return nullptr;
}

class OXAObjectAllocator : public testing::Test
{
protected:
    void SetUp() override
    {
        ourHookAllocations = ourHookReleases = 0;
        ourLastHookBlock = nullptr;
    }
    // The hooks are static state of OXAObject, so hooks left installed would also serve the tests
    // that run afterwards.
    void TearDown() override { OXAObject::SetMemoryAllocatorDeallocatorProcs(nullptr, nullptr); }
};

OXAUInt8 MarkerOf(void* block_i)
{
    // Reads one byte before the address, so the block must be a non-null one from MemoryAllocator
    // that is not yet released.
    return static_cast<OXAUInt8*>(block_i)[-1];
}

}  // namespace

TEST_F(OXAObjectAllocator, WithoutHooksBlocksComeFromMalloc)
{
    OXAObject::MemoryDeallocator(nullptr);  // nothing to do
    void* block = OXAObject::MemoryAllocator(16);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0xAA, MarkerOf(block));
    std::memset(block, 'x', 16);
    OXAObject::MemoryDeallocator(block);
}

TEST_F(OXAObjectAllocator, HookBlocksCarryTheirMarkerAndGoBackToTheHook)
{
    OXAObject::SetMemoryAllocatorDeallocatorProcs(CountingAllocate, CountingFree);
    void* block = OXAObject::MemoryAllocator(0);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(1u, ourLastHookRequest);  // the marker alone
    // The caller's address is one past the start of the hook's block, so release has to step back
    // by one before calling the hook.
    EXPECT_EQ(static_cast<OXAUInt8*>(ourLastHookBlock) + 1, block);
    EXPECT_EQ(0x55, MarkerOf(block));
    OXAObject::MemoryDeallocator(block);
    EXPECT_EQ(1, ourHookReleases);
}

TEST_F(OXAObjectAllocator, BlockOutlivingItsFreeHookIsReleasedWithFree)
{
    OXAObject::SetMemoryAllocatorDeallocatorProcs(CountingAllocate, CountingFree);
    void* block = OXAObject::MemoryAllocator(8);
    OXAObject::SetMemoryAllocatorDeallocatorProcs(nullptr, nullptr);
    // The marker still says 0x55, but no hook is left to call. Falling back to free works here
    // because CountingAllocate takes its blocks from malloc.
    OXAObject::MemoryDeallocator(block);  // a leak or double free shows under the sanitizers
    EXPECT_EQ(0, ourHookReleases);
}

TEST_F(OXAObjectAllocator, MallocBlockNeverReachesAnInstalledFreeHook)
{
    void* block = OXAObject::MemoryAllocator(8);
    // Installed only after the allocation: the 0xAA marker, not the current hook, decides where
    // the block goes.
    OXAObject::SetMemoryAllocatorDeallocatorProcs(CountingAllocate, CountingFree);
    OXAObject::MemoryDeallocator(block);
    EXPECT_EQ(0, ourHookReleases);
}

TEST_F(OXAObjectAllocator, HookGivingNothingGivesNullWithoutException)
{
    OXAObject::SetMemoryAllocatorDeallocatorProcs(FailingAllocate, nullptr);
    // Starts non-null so that the final check proves a null was really returned.
    void* block = reinterpret_cast<void*>(1);
    EXPECT_NO_THROW(block = OXAObject::MemoryAllocator(10));
    EXPECT_EQ(nullptr, block);
}

TEST_F(OXAObjectAllocator, GettersGiveTheAllocatorItselfNotTheHooks)
{
    OXAObject::SetMemoryAllocatorDeallocatorProcs(CountingAllocate, CountingFree);
    EXPECT_EQ(&OXAObject::MemoryAllocator, OXAObject::GetMemoryAllocatorProc());
    EXPECT_EQ(&OXAObject::MemoryDeallocator, OXAObject::GetMemoryDeallocatorProc());
}

TEST_F(OXAObjectAllocator, UnrepresentableCountThrows)
{
    try {
        // With the marker byte added, the size would be 2^32, which wraps to 0 in 32 bits.
        OXAObject::MemoryAllocator(0xFFFFFFFFu);
        FAIL() << "no exception";
    } catch (const OXAException& exception) {
        EXPECT_STREQ("Memory Allocation Failure", exception.GetStringRepresentation());
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// malloc fails for real under a small address-space limit (in a child
// process); the sanitizers reserve far more address space than that.
// Exit code 7 when malloc's failure arrives as MemoryAllocationFailure.
[[noreturn]] void AllocateUnderSmallAddressSpace()
{
    struct rlimit limit;
    // 512u << 20 is 512 MiB, far below the 0xF0000000 bytes (3.75 GiB) requested. That request
    // still fits 32 bits with its marker, so the failure comes from malloc and not from the count.
    limit.rlim_cur = limit.rlim_max = 512u << 20;
    setrlimit(RLIMIT_AS, &limit);
    try {
        OXAObject::MemoryAllocator(0xF0000000u);
    } catch (const OXAObject::MemoryAllocationFailure& failure) {
        // Exit code 1 means the right type with the wrong text; 2, below, means that nothing was
        // thrown.
        std::exit(std::strcmp(failure.GetStringRepresentation(), "Memory Allocation Failure") == 0 ? 7 : 1);
    }
    std::exit(2);
}

TEST(OXAObjectAllocatorDeathTest, ExhaustedHeapThrowsMemoryAllocationFailure)
{
    EXPECT_EXIT(AllocateUnderSmallAddressSpace(), testing::ExitedWithCode(7), "");
}
#endif
