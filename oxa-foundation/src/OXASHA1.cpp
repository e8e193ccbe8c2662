/*
 * Computes SHA-1 digests, compares them with an expected digest and builds HMAC-SHA1 codes on top.
 * The digest function feeds 64-byte blocks to a routine that folds each one into five running
 * state words, then pads the tail and writes the state out as 20 bytes. Verification and the HMAC
 * both go through that function, the HMAC calling it twice. No state survives a call, so separate
 * calls do not affect each other.
 */
#include "OXASHA1.h"

#include "OXADebug.h"

#include <cstring>
#include <vector>

namespace {

// bits_i must lie between 1 and 31: a count of 0 would shift right by 32, which C++ leaves
// undefined.
inline OXAUInt32 RotateLeft(OXAUInt32 value_i, unsigned int bits_i)
{
    return (value_i << bits_i) | (value_i >> (32 - bits_i));
}

void ProcessBlock(OXAUInt32* state_io, const OXAUInt8* block_i)
{
    OXAUInt32 w[80];
    // The words are assembled big-endian byte by byte, so the result does not depend on the host's
    // byte order or on the block's alignment.
    for (int t = 0; t < 16; ++t)
        w[t] = (static_cast<OXAUInt32>(block_i[4 * t]) << 24) | (static_cast<OXAUInt32>(block_i[4 * t + 1]) << 16) |
               (static_cast<OXAUInt32>(block_i[4 * t + 2]) << 8) | static_cast<OXAUInt32>(block_i[4 * t + 3]);
    for (int t = 16; t < 80; ++t)
        w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    OXAUInt32 a = state_io[0], b = state_io[1], c = state_io[2], d = state_io[3], e = state_io[4];
    for (int t = 0; t < 80; ++t) {
        OXAUInt32 f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        OXAUInt32 temp = RotateLeft(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    // The block's result is added to the earlier state, which chains the blocks; their order
    // therefore matters.
    state_io[0] += a;
    state_io[1] += b;
    state_io[2] += c;
    state_io[3] += d;
    state_io[4] += e;
}

} // namespace

void OXASHA1Compute(const void* bytes_i, OXAUInt32 length_i, OXAUInt8* digest_o)
{
    OXA_ASSERT_POINTER(digest_o);
    OXA_ASSERT_STATE(bytes_i != nullptr || length_i == 0);

    OXAUInt32 state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    const OXAUInt8* message = static_cast<const OXAUInt8*>(bytes_i);

    // Whole blocks straight from the message; only the tail is copied, so no
    // padded copy of the message is needed.
    OXAUInt32 wholeBlockBytes = length_i & ~static_cast<OXAUInt32>(63);
    for (OXAUInt32 offset = 0; offset < wholeBlockBytes; offset += 64)
        ProcessBlock(state, message + offset);

    OXAUInt8 tail[128] = {0};
    OXAUInt32 tailLength = length_i - wholeBlockBytes;
    if (tailLength)
        std::memcpy(tail, message + wholeBlockBytes, tailLength);
    tail[tailLength] = 0x80;
    // The 0x80 byte and the 8-byte length need 9 bytes. A tail of 55 gives 55 + 9 = 64 and fits
    // one block; a tail of 56 needs a second.
    OXAUInt32 tailBlocks = tailLength < 56 ? 1 : 2;
    // Widened before multiplying, since the bit count of a message of 512 MB or more exceeds 32
    // bits.
    OXAUInt64 bitLength = static_cast<OXAUInt64>(length_i) * 8;
    OXAUInt8* lengthField = tail + tailBlocks * 64 - 8;
    for (int i = 0; i < 8; ++i)
        lengthField[i] = static_cast<OXAUInt8>(bitLength >> (56 - 8 * i));
    for (OXAUInt32 block = 0; block < tailBlocks; ++block)
        ProcessBlock(state, tail + block * 64);

    for (int i = 0; i < 5; ++i) {
        digest_o[4 * i] = static_cast<OXAUInt8>(state[i] >> 24);
        digest_o[4 * i + 1] = static_cast<OXAUInt8>(state[i] >> 16);
        digest_o[4 * i + 2] = static_cast<OXAUInt8>(state[i] >> 8);
        digest_o[4 * i + 3] = static_cast<OXAUInt8>(state[i]);
    }
}

bool OXASHA1Verify(const void* bytes_i, OXAUInt32 length_i, const OXAUInt8* expectedDigest_i)
{
    OXA_ASSERT_POINTER(expectedDigest_i);
    OXAUInt8 digest[kOXASHA1DigestSize];
    OXASHA1Compute(bytes_i, length_i, digest);
    OXAUInt8 difference = 0;
    // Differences are gathered over the whole digest with no early exit, so the loop's length does
    // not reveal where the first mismatch is.
    for (OXAUInt32 i = 0; i < kOXASHA1DigestSize; ++i)
        difference |= static_cast<OXAUInt8>(digest[i] ^ expectedDigest_i[i]);
    return difference == 0;
}

void OXAHMACSHA1Compute(const void* key_i, OXAUInt32 keyLength_i, const void* bytes_i, OXAUInt32 length_i,
                        OXAUInt8* mac_o)
{
    OXA_ASSERT_POINTER(mac_o);
    OXA_ASSERT_STATE(key_i != nullptr || keyLength_i == 0);
    OXA_ASSERT_STATE(bytes_i != nullptr || length_i == 0);
    constexpr OXAUInt32 kBlockSize = 64;
    OXAUInt8 key[kBlockSize] = {0};
    // A key longer than a block is replaced by its 20-byte digest; the zeros already in the array
    // pad any shorter key.
    if (keyLength_i > kBlockSize)
        OXASHA1Compute(key_i, keyLength_i, key);
    else if (keyLength_i > 0)
        std::memcpy(key, key_i, keyLength_i);

    std::vector<OXAUInt8> inner(kBlockSize + length_i);
    for (OXAUInt32 i = 0; i < kBlockSize; ++i)
        inner[i] = static_cast<OXAUInt8>(key[i] ^ 0x36);
    if (length_i > 0)
        std::memcpy(inner.data() + kBlockSize, bytes_i, length_i);
    OXAUInt8 outer[kBlockSize + kOXASHA1DigestSize];
    for (OXAUInt32 i = 0; i < kBlockSize; ++i)
        outer[i] = static_cast<OXAUInt8>(key[i] ^ 0x5c);
    // The inner digest lands directly behind the outer pad, so the second call hashes 64 + 20 = 84
    // bytes.
    OXASHA1Compute(inner.data(), static_cast<OXAUInt32>(inner.size()), outer + kBlockSize);
    OXASHA1Compute(outer, sizeof outer, mac_o);
}
