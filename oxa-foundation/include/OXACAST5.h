// CAST-128 (RFC 2144) in the CFB mode of OpenPGP (RFC 2440, section 12.8):
// the system's only block cipher, behind the text cipher and the OpenPGP
// passphrase messages of OXACryptor.
//
// Every key length runs the full 16 rounds; shorter keys are zero-padded to
// 128 bits. Encrypt writes a 10-byte prefix (8 random bytes, the last two
// repeated as a check) and the data, whose last block is filled up to 8 bytes
// with the pad byte; Decrypt checks the prefix, which catches a wrong key except
// for one key in 65,536.
//
// An object always holds a key (a random one until SetSessionKey replaces it).
// Encrypt and Decrypt change neither the key nor the subkeys: each call starts
// a new CFB stream. One object is used by one thread at a time. The input and
// output areas of Encrypt and Decrypt must not overlap.
#ifndef OXACAST5_H
#define OXACAST5_H

#include "OXAObject.h"
#include "OXATypes.h"

class OXACAST5 : public OXAObject {
public:
    // Pad byte 0 and a random 128-bit key.
    OXACAST5();
    ~OXACAST5() override;

    // 10 + the byte count rounded up to a multiple of 8.
    static OXAUInt32 CalcEncryptedSize(OXAUInt32 byteCount_i);
    // The byte count less 10; 0 below 10.
    static OXAUInt32 CalcDecryptedSize(OXAUInt32 byteCount_i);

    // Reads 16 key bytes (word i from bytes 4i..4i+3, big-endian); the bit count
    // is recorded only. Always true.
    bool SetSessionKey(const OXAUInt8* keyBytes_i, OXASInt32 keyBitCount_i);
    // The 16 key bytes; false when capacity_i is below 16.
    bool GetSessionKey(OXAUInt8* keyBytes_o, OXAUInt32 capacity_i) const;
    // A random key of 40, 80 or 128 bits; any other length answers false and
    // keeps the key (the bit count is recorded all the same).
    bool CreateSessionKey(OXASInt32 keyBitCount_i);

    void SetPadByte(OXAUInt8 padByte_i);

    // Writes CalcEncryptedSize(inputLength_i) bytes: the prefix, the CFB
    // ciphertext of the input and the enciphered pad bytes. False, nothing
    // written, when the output capacity is smaller.
    bool Encrypt(const void* input_i, OXAUInt32 inputLength_i, void* output_o, OXAUInt32 outputCapacity_i);
    // Writes CalcDecryptedSize(inputLength_i) bytes of plaintext (pad bytes
    // included). False, nothing written, when the capacity is smaller, when the
    // input is shorter than the 10-byte prefix or when the prefix check fails.
    // An input whose length is not 10 plus a multiple of 8 deciphers as OpenPGP
    // CFB does: the last partial block gives as many bytes as it holds.
    bool Decrypt(const void* input_i, OXAUInt32 inputLength_i, void* output_o, OXAUInt32 outputCapacity_i);

    // One CAST-128 block (left word from bytes 0..3, right from 4..7, big-endian).
    void EncryptDataBlock(OXAUInt32& left_io, OXAUInt32& right_io) const;
    void DecryptDataBlock(OXAUInt32& left_io, OXAUInt32& right_io) const;
    // Round function of round 0..15; 0 for any other round number.
    OXAUInt32 RoundFunction(OXAUInt32 data_i, OXASInt32 round_i) const;
    // The masking and rotation subkeys from the key words.
    void CreateSessionSubKeyPairs();

private:
    void EncryptBytes(const OXAUInt8* input_i, OXAUInt8* output_o) const;

    OXAUInt32 mySessionKey[4];
    OXASInt32 mySessionKeyBitCount;
    OXAUInt32 myMaskingSubkeys[16];
    OXAUInt32 myRotationSubkeys[16];
    OXAUInt8 myPadByte;
};

#endif
