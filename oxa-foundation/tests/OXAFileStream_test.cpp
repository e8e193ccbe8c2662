/*
 * Reads files from a temporary folder through OXAFileStream and compares the result with what was
 * written. The buffer size given to the constructor may affect how the file is read, but not which
 * bytes come out or where they end.
 */
#include "OXAFileStream.h"
#include "OXATemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

OXAFileSpecification Specification(const std::string& path_i)
{
    return OXAFileSpecification(OXAString(path_i.c_str()));
}

std::string ReadAll(const OXADataStream& stream_i)
{
    std::string bytes;
    char byte = 0;
    while (stream_i.GetNextByte(byte))
        bytes += byte;
    EXPECT_FALSE(stream_i.GetNextByte(byte));
    return bytes;
}

}  // namespace

TEST(OXAFileStream, MissingAndEmptyFilesGiveNoBytes)
{
    OXATemporaryFolder folder;
    WriteTestFile(folder / "empty", "");
    char byte = '#';
    // A missing file behaves like an empty one: the first read fails and leaves byte alone.
    EXPECT_FALSE(OXAFileStream(Specification(folder / "missing"), 16).GetNextByte(byte));
    EXPECT_FALSE(OXAFileStream(Specification(folder / "empty"), 16).GetNextByte(byte));
    EXPECT_EQ('#', byte);
}

TEST(OXAFileStream, EveryBufferSizeGivesTheSameBytes)
{
    OXATemporaryFolder folder;
    std::string bytes;
    // 7 and 256 have no common factor, so the pattern passes through all 256 byte values, zero
    // included, before it repeats.
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    WriteTestFile(folder / "data", bytes);
    WriteTestFile(folder / "three", "abc");
    // Covers a size of zero, sizes that divide 3000 evenly, sizes that leave a remainder, the
    // exact length and more than the length.
    for (OXAUInt32 size : {0u, 1u, 2u, 3u, 7u, 1024u, 2999u, 3000u, 64000u}) {
        EXPECT_EQ(bytes, ReadAll(OXAFileStream(Specification(folder / "data"), size))) << size;
        EXPECT_EQ("abc", ReadAll(OXAFileStream(Specification(folder / "three"), size))) << size;
    }
}

TEST(OXAFileStream, BytesAppendedLaterAreNotRead)
{
    OXATemporaryFolder folder;
    WriteTestFile(folder / "data", "abcd");
    // With a buffer of two bytes, 'c' and 'd' are still to be fetched when the file grows.
    OXAFileStream stream(Specification(folder / "data"), 2);
    char byte = 0;
    ASSERT_TRUE(stream.GetNextByte(byte));
    // The temporary ofstream is closed at the end of this statement, so the new bytes are in the
    // file before reading goes on.
    std::ofstream(folder / "data", std::ios::app) << "efgh";
    EXPECT_EQ("bcd", ReadAll(stream));
}
