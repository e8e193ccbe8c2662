// SHA-1 digests (FIPS 180-1, RFC 3174): the key derivation of the OpenPGP
// passphrase messages; and HMAC-SHA1 (RFC 2104), the check that the modules'
// enciphered texts carry.
//
// Every function is re-entrant and keeps nothing between calls. A null byte
// address is allowed only with length 0.
#ifndef OXASHA1_H
#define OXASHA1_H

#include "OXATypes.h"

constexpr OXAUInt32 kOXASHA1DigestSize = 20;

// Writes the 20-byte digest (the five result words, big-endian) of the bytes.
void OXASHA1Compute(const void* bytes_i, OXAUInt32 length_i, OXAUInt8* digest_o);

// True when the digest of the bytes equals the 20 expected bytes. Every byte is
// compared, so the answer takes the same time wherever a difference lies.
bool OXASHA1Verify(const void* bytes_i, OXAUInt32 length_i, const OXAUInt8* expectedDigest_i);

// Writes the 20-byte HMAC-SHA1 of the bytes under the key (a key longer than
// 64 bytes is hashed first).
void OXAHMACSHA1Compute(const void* key_i, OXAUInt32 keyLength_i, const void* bytes_i, OXAUInt32 length_i,
                        OXAUInt8* mac_o);

#endif
