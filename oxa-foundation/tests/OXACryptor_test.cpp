#include "OXACryptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

OXABuffer BufferOf(const std::string& bytes_i)
{
    OXABuffer buffer(OXAUInt32(bytes_i.size()), 0);
    if (!bytes_i.empty())
        std::memcpy(buffer.GetAddress(), bytes_i.data(), bytes_i.size());
    return buffer;
}

std::string BytesOf(const OXABuffer& buffer_i)
{
    return buffer_i.GetSize() ? std::string(static_cast<const char*>(buffer_i.GetAddress()), buffer_i.GetSize())
                              : std::string();
}

} // namespace

TEST(OXACryptorSHA1, DigestBufferHoldsDigestAndZeroByte)
{
    OXABuffer digest = BufferOf(std::string(40, 'x'));
    OXACryptor::SHA1Compute(BufferOf("abc"), digest);
    ASSERT_EQ(21u, digest.GetSize());
    EXPECT_EQ(std::string("\xA9\x99\x3E\x36\x47\x06\x81\x6A\xBA\x3E\x25\x71\x78\x50\xC2\x6C\x9C\xD0\xD8\x9D", 20) +
                  std::string(1, '\0'),
              BytesOf(digest));

    EXPECT_TRUE(OXACryptor::SHA1Verify(BufferOf("abc"), digest));
    digest[19] ^= 0x80;
    EXPECT_FALSE(OXACryptor::SHA1Verify(BufferOf("abc"), digest));
    // A digest buffer too short to hold a digest never matches.
    EXPECT_FALSE(OXACryptor::SHA1Verify(BufferOf("abc"), BufferOf(BytesOf(digest).substr(0, 19))));

    OXACryptor::SHA1Compute(OXABuffer(), digest);
    EXPECT_EQ(std::string("\xDA\x39\xA3\xEE", 4), BytesOf(digest).substr(0, 4));
}
