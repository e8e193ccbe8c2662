/*
 * Checks how a byte buffer handles its memory block: when it has one, what a size change keeps or
 * clears, and how copies stay separate. The flags given to SetSize decide which bytes are defined
 * afterwards, so the tests read just those bytes. The last test checks the reports written when an
 * invariant is broken.
 */
#include "OXABuffer.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(OXABuffer, SizeZeroHasNoBlock)
{
    OXABuffer empty(0, OXABuffer::kZeroFill);
    EXPECT_EQ(nullptr, empty.GetAddress());
    EXPECT_EQ(0u, empty.GetSize());
    OXABuffer defaulted;
    EXPECT_EQ(nullptr, defaulted.GetAddress());
}

TEST(OXABuffer, ZeroFilledConstruction)
{
    OXABuffer buffer(64, OXABuffer::kZeroFill);
    ASSERT_EQ(64u, buffer.GetSize());
    for (OXAUInt32 i = 0; i < 64; ++i)
        EXPECT_EQ(0, buffer[i]) << i;
}

TEST(OXABuffer, GrowthPreservesAndZeroFills)
{
    OXABuffer buffer(5, 0);
    std::memcpy(buffer.GetAddress(), "hello", 5);
    buffer.SetSize(8, OXABuffer::kZeroFill | OXABuffer::kPreserve);
    EXPECT_EQ(0, std::memcmp(buffer.GetAddress(), "hello\0\0\0", 8));

    // Zero fill alone: only the added bytes are defined.
    buffer.SetSize(12, OXABuffer::kZeroFill);
    for (OXAUInt32 i = 8; i < 12; ++i)
        EXPECT_EQ(0, buffer[i]) << i;
}

// Shrinking changes the size but not the block, so pointers into it stay good. The bytes cut off
// are given up: growing from 10 back to 50 brings zeros at 10 to 49, not the old 'x'.
TEST(OXABuffer, ShrinkKeepsBlockAndOnlyKeptBytesArePreserved)
{
    OXABuffer buffer(50, 0);
    std::memset(buffer.GetAddress(), 'x', 50);
    void* address = buffer.GetAddress();
    EXPECT_EQ(address, buffer.SetSize(10, 0));
    EXPECT_EQ(10u, buffer.GetSize());
    EXPECT_EQ('x', buffer[9]);

    // Growing back copies only the 10 bytes within the size.
    buffer.SetSize(50, OXABuffer::kZeroFill | OXABuffer::kPreserve);
    EXPECT_EQ('x', buffer[9]);
    for (OXAUInt32 i = 10; i < 50; ++i)
        EXPECT_EQ(0, buffer[i]) << i;
}

TEST(OXABuffer, CopyAndAssignment)
{
    OXABuffer original(3, 0);
    std::memcpy(original.GetAddress(), "abc", 3);
    OXABuffer copy(original);
    EXPECT_NE(original.GetAddress(), copy.GetAddress());
    EXPECT_EQ(0, std::memcmp(copy.GetAddress(), "abc", 3));

    OXABuffer larger(100, OXABuffer::kZeroFill);
    // Assignment takes the size of the source too, so 100 bytes become 3.
    larger = original;
    EXPECT_EQ(3u, larger.GetSize());
    EXPECT_EQ(0, std::memcmp(larger.GetAddress(), "abc", 3));

    void* address = original.GetAddress();
    OXABuffer& self = original;
    // The block has to stay where it is: releasing it before copying would lose the source.
    original = self;
    EXPECT_EQ(address, original.GetAddress());
    EXPECT_EQ(0, std::memcmp(original.GetAddress(), "abc", 3));
}

namespace {
// An allocator that fails each request, to reach the null pointer report.
void* GiveNothing(OXAUInt32)
{
    return nullptr;
}
}  // namespace

TEST(OXABufferDeathTest, InvariantReports)
{
    OXABuffer buffer(4, OXABuffer::kZeroFill);
    EXPECT_DEATH(buffer[4], "^\tFILE: \"src/OXABuffer\"\nSTATE ASSERTION FAILURE: offset_i < myBufferByteCount\n");
    const OXABuffer& readOnly = buffer;
    EXPECT_DEATH(readOnly[7], "STATE ASSERTION FAILURE: offset_i < myBufferByteCount\n");
    // EXPECT_DEATH runs the statement in a child process, so the failing allocator never reaches
    // the other tests. Asking for 100 bytes when 4 are held forces a new block.
    EXPECT_DEATH(
        {
            OXAObject::SetMemoryAllocatorDeallocatorProcs(GiveNothing, nullptr);
            buffer.SetSize(100, 0);
        },
        "^\tFILE: \"src/OXABuffer\"\nNULL POINTER ASSERTION: newBufferData\n");
}
