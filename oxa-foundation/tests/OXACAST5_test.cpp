/*
 * Checks the CAST5 cipher at two levels: single 64-bit blocks against the vectors of RFC 2144, and
 * whole byte strings in the OpenPGP form of cipher feedback. An enciphered string is a 10-byte
 * prefix followed by the data filled up to whole blocks of 8. Deciphering checks that prefix first
 * and writes output just when it agrees. Output buffers start as 0xCC, which shows whether a
 * refused call wrote anything.
 */
#include "OXACAST5.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef std::vector<OXAUInt8> Bytes;

const OXAUInt8 kRFCKey[16] = {0x01, 0x23, 0x45, 0x67, 0x12, 0x34, 0x56, 0x78,
                              0x23, 0x45, 0x67, 0x89, 0x34, 0x56, 0x78, 0x9A};

// Reads four bytes with the highest first, so 01 23 45 67 gives 0x01234567 on any machine. Each
// byte is widened before its shift, because a byte promotes to int and 0xEE shifted by 24 would
// not fit there.
OXAUInt32 Word(const OXAUInt8* bytes_i)
{
    return (OXAUInt32(bytes_i[0]) << 24) | (OXAUInt32(bytes_i[1]) << 16) | (OXAUInt32(bytes_i[2]) << 8) | bytes_i[3];
}

// The reverse of Word: the shifts run 24, 16, 8, 0, so the highest byte is stored first.
void PutWord(OXAUInt8* bytes_o, OXAUInt32 word_i)
{
    for (int i = 0; i < 4; ++i)
        bytes_o[i] = OXAUInt8(word_i >> (24 - 8 * i));
}

// Enciphers 8 bytes in place with the bare block cipher, without prefix or chaining, which is what
// the RFC vectors expect.
void EncipherBlock(const OXACAST5& cipher_i, OXAUInt8* block_io)
{
    OXAUInt32 left = Word(block_io), right = Word(block_io + 4);
    cipher_i.EncryptDataBlock(left, right);
    PutWord(block_io, left);
    PutWord(block_io + 4, right);
}

// Sizes the output with CalcEncryptedSize, so a wrong size shows up as a refusal. A failure is
// recorded but does not stop the test, and the bytes are returned all the same.
Bytes Encrypt(OXACAST5& cipher_i, const Bytes& plain_i)
{
    Bytes out(OXACAST5::CalcEncryptedSize(OXAUInt32(plain_i.size())), 0xCC);
    EXPECT_TRUE(cipher_i.Encrypt(plain_i.data(), OXAUInt32(plain_i.size()), out.data(), OXAUInt32(out.size())));
    return out;
}

} // namespace

TEST(OXACAST5, RFC2144BlockVectorBothWays)
{
    OXACAST5 cipher;
    EXPECT_TRUE(cipher.SetSessionKey(kRFCKey, 128));
    OXAUInt32 left = 0x01234567, right = 0x89ABCDEF;
    cipher.EncryptDataBlock(left, right);
    EXPECT_EQ(0x238B4FE5u, left);
    EXPECT_EQ(0x847E44B2u, right);
    // The block calls work in place, so this takes the two words just enciphered and must bring
    // back the starting ones.
    cipher.DecryptDataBlock(left, right);
    EXPECT_EQ(0x01234567u, left);
    EXPECT_EQ(0x89ABCDEFu, right);

    OXAUInt8 key[16];
    // A buffer one byte smaller than the 16-byte key is refused.
    EXPECT_FALSE(cipher.GetSessionKey(key, 15));
    ASSERT_TRUE(cipher.GetSessionKey(key, 16));
    EXPECT_EQ(Bytes(kRFCKey, kRFCKey + 16), Bytes(key, key + 16));
}

// RFC 2144, Appendix B.2: a million rounds of enciphering each key with the
// other run every S-box entry and the key schedule through many values.
TEST(OXACAST5, RFC2144MaintenanceTest)
{
    OXAUInt8 a[16], b[16];
    std::copy(kRFCKey, kRFCKey + 16, a);
    std::copy(kRFCKey, kRFCKey + 16, b);
    OXACAST5 withA, withB;
    // The order matters: a is enciphered with the old b, and then the new a becomes the key for b.
    // Each 16-byte value is handled as two separate blocks. Swapping the two halves of the loop
    // would end in other values than the RFC gives.
    for (int i = 0; i < 1000000; ++i) {
        withB.SetSessionKey(b, 128);
        EncipherBlock(withB, a);
        EncipherBlock(withB, a + 8);
        withA.SetSessionKey(a, 128);
        EncipherBlock(withA, b);
        EncipherBlock(withA, b + 8);
    }
    const OXAUInt8 expectedA[16] = {0xEE, 0xA9, 0xD0, 0xA2, 0x49, 0xFD, 0x3B, 0xA6,
                                    0xB3, 0x43, 0x6F, 0xB8, 0x9D, 0x6D, 0xCA, 0x92};
    const OXAUInt8 expectedB[16] = {0xB2, 0xC9, 0x5E, 0xB0, 0x0C, 0x31, 0xAD, 0x71,
                                    0x80, 0xAC, 0x05, 0xB8, 0xE8, 0x3D, 0x69, 0x6E};
    EXPECT_EQ(Bytes(expectedA, expectedA + 16), Bytes(a, a + 16));
    EXPECT_EQ(Bytes(expectedB, expectedB + 16), Bytes(b, b + 16));
}

// Enciphering rounds up to blocks of 8 and adds 10: 9 bytes become 16 + 10 = 26. Deciphering takes
// 10 off and gives 0 for 10 bytes or fewer, so the unsigned subtraction cannot wrap round.
TEST(OXACAST5, Sizes)
{
    struct { OXAUInt32 count, encrypted, decrypted; } cases[] = {
        {0, 10, 0}, {1, 18, 0}, {8, 18, 0}, {9, 26, 0}, {10, 26, 0}, {11, 26, 1}, {18, 34, 8},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.encrypted, OXACAST5::CalcEncryptedSize(c.count)) << c.count;
        EXPECT_EQ(c.decrypted, OXACAST5::CalcDecryptedSize(c.count)) << c.count;
    }
}

// The length of the data is not stored, so deciphering returns the pad bytes along with it. A
// caller who needs the exact length must keep it elsewhere.
TEST(OXACAST5, RoundTripFillsLastBlockWithPadByte)
{
    struct { OXAUInt8 pad; size_t length; } cases[] = {{0x00, 0}, {0x00, 3}, {0x20, 3}, {0x00, 8}, {0x20, 13}, {0x00, 64}};
    for (auto& c : cases) {
        OXACAST5 cipher;
        cipher.SetSessionKey(kRFCKey, 128);
        cipher.SetPadByte(c.pad);
        Bytes plain(c.length);
        for (size_t i = 0; i < plain.size(); ++i)
            plain[i] = OXAUInt8(0x41 + i);
        Bytes cipherText = Encrypt(cipher, plain);
        Bytes decrypted(OXACAST5::CalcDecryptedSize(OXAUInt32(cipherText.size())), 0xCC);
        ASSERT_TRUE(cipher.Decrypt(cipherText.data(), OXAUInt32(cipherText.size()), decrypted.data(),
                                   OXAUInt32(decrypted.size())));
        Bytes expected = plain;
        // Rounds up to whole blocks: 13 gives 20 / 8 * 8 = 16, so three pad bytes follow. Length 0
        // stays 0.
        expected.resize((c.length + 7) / 8 * 8, c.pad);
        EXPECT_EQ(expected, decrypted) << c.length << " bytes, pad " << int(c.pad);
    }
}

// The prefix starts with random bytes and the chaining carries them on, so equal data under one
// key gives different ciphertext.
TEST(OXACAST5, SameDataNeverEnciphersAlike)
{
    OXACAST5 cipher;
    cipher.SetSessionKey(kRFCKey, 128);
    Bytes plain(5, 'x');
    EXPECT_NE(Encrypt(cipher, plain), Encrypt(cipher, plain));
}

// A wrong key, or a changed check byte, fails the prefix check and writes nothing.
TEST(OXACAST5, PrefixCheckRefuses)
{
    OXACAST5 cipher;
    cipher.SetSessionKey(kRFCKey, 128);
    Bytes cipherText = Encrypt(cipher, Bytes(16, 'a'));
    const Bytes untouched(16, 0xCC);

    OXAUInt8 otherKey[16] = {1};
    OXACAST5 other;
    other.SetSessionKey(otherKey, 128);
    Bytes out = untouched;
    EXPECT_FALSE(other.Decrypt(cipherText.data(), OXAUInt32(cipherText.size()), out.data(), 16));
    EXPECT_EQ(untouched, out);

    // In OpenPGP's form, bytes 8 and 9 encipher a repeat of bytes 6 and 7. Flipping a bit here
    // flips the same bit of the deciphered repeat, which then no longer agrees.
    for (size_t index : {8, 9}) {
        Bytes altered = cipherText;
        altered[index] ^= 0x01;
        out = untouched;
        EXPECT_FALSE(cipher.Decrypt(altered.data(), OXAUInt32(altered.size()), out.data(), 16)) << index;
        EXPECT_EQ(untouched, out);
    }
}

TEST(OXACAST5, OutputOneByteShortIsRefused)
{
    // No key is set: a new cipher makes its own, so one object has to do both directions.
    OXACAST5 cipher;
    Bytes plain(9, 'p');
    Bytes out(26, 0xCC);
    EXPECT_FALSE(cipher.Encrypt(plain.data(), 9, out.data(), 25));
    EXPECT_EQ(Bytes(26, 0xCC), out);

    Bytes cipherText = Encrypt(cipher, plain);
    Bytes plainOut(16, 0xCC);
    EXPECT_FALSE(cipher.Decrypt(cipherText.data(), 26, plainOut.data(), 15));
    EXPECT_EQ(Bytes(16, 0xCC), plainOut);
    EXPECT_TRUE(cipher.Decrypt(cipherText.data(), 26, plainOut.data(), 16));
}

// The first n + 10 bytes are plain OpenPGP CFB: a cut ciphertext (as other
// OpenPGP programs write it) deciphers to the data, and nothing past the input
// is read.
TEST(OXACAST5, UnpaddedCiphertextDeciphersLikeOpenPGP)
{
    OXACAST5 cipher;
    Bytes plain = {'O', 'p', 'e', 'n', 'P', 'G', 'P', ' ', 'C', 'F', 'B', '!', '?'};
    Bytes cipherText = Encrypt(cipher, plain);
    // Keeps 10 + 13 = 23 of the 26 bytes, dropping the enciphered padding. The last block is then
    // partial, with 5 bytes.
    Bytes cut(cipherText.begin(), cipherText.begin() + 10 + plain.size());
    Bytes out(plain.size(), 0xCC);
    ASSERT_TRUE(cipher.Decrypt(cut.data(), OXAUInt32(cut.size()), out.data(), OXAUInt32(out.size())));
    EXPECT_EQ(plain, out);

    Bytes prefixOnly(cipherText.begin(), cipherText.begin() + 10);
    // The prefix alone is a valid message with no data, while 9 bytes cannot hold the prefix.
    EXPECT_TRUE(cipher.Decrypt(prefixOnly.data(), 10, out.data(), 0));
    EXPECT_FALSE(cipher.Decrypt(prefixOnly.data(), 9, out.data(), 0));
}

TEST(OXACAST5, SessionKeys)
{
    OXACAST5 first, second;
    OXAUInt8 firstKey[16], secondKey[16];
    first.GetSessionKey(firstKey, 16);
    second.GetSessionKey(secondKey, 16);
    EXPECT_NE(Bytes(firstKey, firstKey + 16), Bytes(secondKey, secondKey + 16));

    // An unsupported length is refused and the key in use stays, as the comparison below shows.
    EXPECT_FALSE(first.CreateSessionKey(64));
    OXAUInt8 key[16];
    first.GetSessionKey(key, 16);
    EXPECT_EQ(Bytes(firstKey, firstKey + 16), Bytes(key, key + 16));

    // A shorter key fills the first bits / 8 bytes and leaves the rest zero: 40 bits give 5 random
    // bytes and 11 zeros.
    struct { OXASInt32 bits; size_t randomBytes; } cases[] = {{40, 5}, {80, 10}, {128, 16}};
    for (auto& c : cases) {
        ASSERT_TRUE(first.CreateSessionKey(c.bits));
        first.GetSessionKey(key, 16);
        EXPECT_EQ(Bytes(16 - c.randomBytes, 0), Bytes(key + c.randomBytes, key + 16)) << c.bits;
        EXPECT_EQ(0, key[0] & 0x80) << "words are below 2^31";
    }
    // CAST5 has 16 rounds, numbered 0 to 15 here; a number just outside gives 0.
    EXPECT_EQ(0u, first.RoundFunction(0x12345678, 16));
    EXPECT_EQ(0u, first.RoundFunction(0x12345678, -1));
}
