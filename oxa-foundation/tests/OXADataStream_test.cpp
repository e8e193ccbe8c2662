/*
 * Checks the in-memory streams by draining them: ReadAll calls GetNextByte until it returns false,
 * so each comparison covers all bytes left after the cursor.
 */
#include "OXABufferStream.h"
#include "OXAStringStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Everything a stream gives until it reports its end; a reader passed as a
// const reference is consumed too.
std::string ReadAll(const OXADataStream& stream_i)
{
    std::string bytes;
    char byte = '#';
    while (stream_i.GetNextByte(byte))
        bytes += byte;
    // The end must be stable: another read fails again and leaves its argument alone, which the
    // '#' would show.
    char untouched = '#';
    EXPECT_FALSE(stream_i.GetNextByte(untouched));
    EXPECT_EQ('#', untouched);
    return bytes;
}

}  // namespace

TEST(OXABufferStream, ReadsTheBlockThenStops)
{
    const char bytes[] = {1, 2, 3};
    OXABufferStream stream(bytes, 3);
    EXPECT_EQ(std::string("\1\2\3"), ReadAll(stream));
    // A null block reads as empty even though a length of 10 is claimed for it.
    EXPECT_EQ("", ReadAll(OXABufferStream(nullptr, 10)));
    EXPECT_EQ("", ReadAll(OXABufferStream(bytes, 0)));
}

TEST(OXAStringStream, ReadsTheFullLength)
{
    EXPECT_EQ("", ReadAll(OXAStringStream(OXAString())));
    // The explicit length 3 carries the zero byte and the 'b' after it through the string and the
    // stream.
    EXPECT_EQ(std::string("a\0b", 3), ReadAll(OXAStringStream(OXAString("a\0b", 3))));
}

TEST(OXAStringStream, SetByteOffset)
{
    OXAStringStream stream(OXAString("abc"));
    char byte = 0;
    ASSERT_TRUE(stream.GetNextByte(byte));
    EXPECT_EQ('a', byte);
    // Offset 3 equals the length of "abc" and is refused; 2 is the last one accepted.
    EXPECT_FALSE(stream.SetByteOffset(3));  // cursor stays after 'a'
    ASSERT_TRUE(stream.GetNextByte(byte));
    EXPECT_EQ('b', byte);
    EXPECT_TRUE(stream.SetByteOffset(2));
    EXPECT_EQ("c", ReadAll(stream));
    EXPECT_TRUE(stream.SetByteOffset(0));
    EXPECT_EQ("abc", ReadAll(stream));
}

TEST(OXAStringStream, CallersLaterChangesDoNotReachTheStream)
{
    OXAString source("abc");
    OXAStringStream stream(source);
    source.SetAt(0, 'X');
    source.Append("def");
    EXPECT_EQ("abc", ReadAll(stream));
}
