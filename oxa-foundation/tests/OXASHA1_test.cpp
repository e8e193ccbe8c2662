/*
 * Checks SHA-1 hashing, digest verification and HMAC-SHA1 against known results. Messages go
 * through DigestOf, which computes the raw digest and hands it to Hex, so the tables can hold
 * readable text and a failure prints both digests. The expected strings must be in upper case,
 * because Hex writes upper case and the comparison is exact.
 */
#include "OXASHA1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::string Hex(const OXAUInt8* digest_i)
{
    std::string text;
    // Two hex digits and the NUL that snprintf writes after them.
    char pair[3];
    for (OXAUInt32 i = 0; i < kOXASHA1DigestSize; ++i) {
        // The zero padding keeps two digits for small bytes: 0x09 becomes "09", not "9", so a
        // 20-byte digest gives 40 characters.
        std::snprintf(pair, sizeof pair, "%02X", digest_i[i]);
        text += pair;
    }
    return text;
}

std::string DigestOf(const std::string& message_i)
{
    OXAUInt8 digest[kOXASHA1DigestSize];
    // The length is passed as 32 bits, so a message must stay below 4 GiB.
    OXASHA1Compute(message_i.data(), static_cast<OXAUInt32>(message_i.size()), digest);
    return Hex(digest);
}

} // namespace

TEST(OXASHA1, FIPSVectors)
{
    // The third message is 56 bytes long and so spills its padding into a second block. The
    // million bytes are exactly 15625 blocks of 64, which leaves the padding a block of its own.
    struct { std::string message; const char* digest; } cases[] = {
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.digest, DigestOf(c.message)) << c.message.size() << " bytes";
}

// Lengths around the padding boundaries: 55 bytes still take the length field
// in the same block, 56 need a second one, 64 are a whole block.
TEST(OXASHA1, PaddingBoundaries)
{
    // 119 and 120 are 64 + 55 and 64 + 56, the same boundary one block later.
    struct { size_t length; const char* digest; } cases[] = {
        {55, "C1C8BBDC22796E28C0E15163D20899B65621D65A"},
        {56, "C2DB330F6083854C99D4B5BFB6E8F29F201BE699"},
        {63, "03F09F5B158A7A8CDAD920BDDC29B81C18A551F5"},
        {64, "0098BA824B5C16427BD7A1122A5A442A25EC644D"},
        {65, "11655326C708D70319BE2610E8A57D9A5B959D3B"},
        {119, "EE971065AAA017E0632A8CA6C77BB3BF8B1DFC56"},
        {120, "F34C1488385346A55709BA056DDD08280DD4C6D6"},
        {128, "AD5B3FDBCB526778C2839D2F151EA753995E26A0"},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.digest, DigestOf(std::string(c.length, 'a'))) << c.length << " bytes";
}

TEST(OXASHA1, VerifyComparesEveryByte)
{
    const char message[] = "abc";
    OXAUInt8 digest[kOXASHA1DigestSize];
    OXASHA1Compute(message, 3, digest);
    EXPECT_TRUE(OXASHA1Verify(message, 3, digest));
    // The digest of "abc" must not pass for "ab".
    EXPECT_FALSE(OXASHA1Verify(message, 2, digest));
    // First, middle and last byte of the 20: a comparison that stopped early would miss the change
    // in byte 19.
    for (OXAUInt32 i : {0u, 9u, 19u}) {
        OXAUInt8 changed[kOXASHA1DigestSize];
        std::copy(digest, digest + kOXASHA1DigestSize, changed);
        // One flipped bit in a fresh copy, so exactly one byte differs in each round.
        changed[i] ^= 0x01;
        EXPECT_FALSE(OXASHA1Verify(message, 3, changed)) << "byte " << i;
    }
}

// RFC 2202's test cases: short and long keys and data, a key of 80 bytes
// that is hashed first.
TEST(OXASHA1, HMACVectors)
{
    struct
    {
        std::string key;
        std::string data;
        const char* mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "B617318655057264E28BC0B6FB378C8EF146BE00"},
        {"Jefe", "what do ya want for nothing?", "EFFCDF6AE5EB2FA2D27416D5F184DF9C259A7C79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125D7342B9AC11CD91A39AF48AA17B4F63F175D3"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "AA4AE5E15272D00E95705637CE8A3B55ED402112"},
        {"", "", "FBDB1D1B18AA6C08324B7D64B71FB76370690E1D"},
    };
    for (const auto& c : cases) {
        OXAUInt8 mac[kOXASHA1DigestSize];
        OXAHMACSHA1Compute(c.key.data(), static_cast<OXAUInt32>(c.key.size()), c.data.data(),
                           static_cast<OXAUInt32>(c.data.size()), mac);
        EXPECT_EQ(c.mac, Hex(mac)) << c.data;
    }
}
