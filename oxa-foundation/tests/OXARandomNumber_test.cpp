/*
 * Tests the random number class through its range, its byte order and the independence of its
 * sequences, across objects and across a fork. For exact results, a guard object replaces the
 * class-wide byte source with a fixed array and restores the default when it goes out of scope.
 * The other tests draw from the default source and can only compare sequences.
 */
#include "OXARandomNumber.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const unsigned char* ourFixedBytes = nullptr;

void FixedByteSource(void* bytes_o, OXAUInt32 count_i)
{
    // Copies without a length check, so the array must hold at least count_i bytes.
    std::memcpy(bytes_o, ourFixedBytes, count_i);
}

struct FixedBytes {
    explicit FixedBytes(const unsigned char* bytes_i)
    {
        // Keeps the pointer only; the array must outlive this object.
        ourFixedBytes = bytes_i;
        OXARandomNumber::SetByteSourceForTesting(FixedByteSource);
    }
    ~FixedBytes() { OXARandomNumber::SetByteSourceForTesting(nullptr); }
};

std::vector<OXASInt64> Draw(int count_i)
{
    OXARandomNumber random;
    std::vector<OXASInt64> numbers;
    for (int i = 0; i < count_i; ++i)
        numbers.push_back(random.GetNextNumber());
    return numbers;
}

} // namespace

TEST(OXARandomNumber, NumbersStayBelowTwoToThe31)
{
    OXARandomNumber random;
    for (int i = 0; i < 10000; ++i) {
        OXASInt64 number = random.GetNextNumber();
        ASSERT_GE(number, 0);
        ASSERT_LT(number, OXASInt64(1) << 31);
    }
    const unsigned char allOnes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    FixedBytes fixed(allOnes);
    // The top bit is dropped: 0xFFFFFFFF becomes 0x7FFFFFFF. The object was built before the
    // source was replaced, so the source is looked up at each draw.
    EXPECT_EQ(0x7FFFFFFF, random.GetNextNumber());
}

TEST(OXARandomNumber, SeamFeedsBytesBigEndian)
{
    const unsigned char bytes[4] = {0x12, 0x34, 0x56, 0x78};
    FixedBytes fixed(bytes);
    // The top bit of 0x12 is clear, so nothing is masked away; little-endian reading would give
    // 0x78563412.
    EXPECT_EQ(0x12345678, OXARandomNumber().GetNextNumber());
    unsigned char copy[3] = {0};
    OXARandomNumber::GetRandomBytes(copy, 3);
    EXPECT_EQ(0, std::memcmp(copy, bytes, 3));
}

// Objects built in the same second used to restart one sequence.
TEST(OXARandomNumber, NewObjectsDoNotRepeatASequence)
{
    std::set<std::vector<OXASInt64>> sequences;
    for (int i = 0; i < 20; ++i)
        sequences.insert(Draw(4));
    // Four 31-bit numbers make 124 bits, so two equal sequences by chance are practically
    // impossible.
    EXPECT_EQ(20u, sequences.size());
}

// An object built before a fork: parent and child draw different numbers.
TEST(OXARandomNumber, ForkedChildDrawsItsOwnNumbers)
{
    OXARandomNumber random;
    int pipeEnds[2];
    ASSERT_EQ(0, pipe(pipeEnds));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OXASInt64 numbers[4];
        for (auto& number : numbers)
            number = random.GetNextNumber();
        ssize_t written = write(pipeEnds[1], numbers, sizeof numbers);
        // _exit skips the exit handlers and stdio buffers inherited from the test process.
        _exit(written == sizeof numbers ? 0 : 1);
    }
    // With the parent's write end closed, read returns 0 if the child dies before writing, instead
    // of blocking forever.
    close(pipeEnds[1]);
    OXASInt64 childNumbers[4] = {0};
    ssize_t got = read(pipeEnds[0], childNumbers, sizeof childNumbers);
    close(pipeEnds[0]);
    int status = 0;
    // Reaps the child before the assertions, which may leave the test early.
    waitpid(child, &status, 0);
    ASSERT_EQ(static_cast<ssize_t>(sizeof childNumbers), got);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    OXASInt64 parentNumbers[4];
    for (auto& number : parentNumbers)
        number = random.GetNextNumber();
    EXPECT_NE(0, std::memcmp(parentNumbers, childNumbers, sizeof parentNumbers));
}
