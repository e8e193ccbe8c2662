// Static codecs and ciphers of the foundation.
//
// OXACryptor has no instances and no state: every function touches only its
// arguments and constant tables, so all are re-entrant. Output buffers are
// replaced, not appended to. The ciphers draw their prefixes and salts from
// OXARandomNumber (the operating system's generator).
//
// Failures: the decoders and decipherers never throw or report in text; what
// each leaves in its output on bad input is stated below. Exhausted memory
// throws OXAObject::MemoryAllocationFailure.
#ifndef OXACRYPTOR_H
#define OXACRYPTOR_H

#include "OXABuffer.h"
#include "OXADataStream.h"
#include "OXAString.h"
#include "OXATypes.h"

class OXACryptor
{
public:
    OXACryptor() = delete;

    // SHA-1 ------------------------------------------------------------------

    // The digest buffer becomes 21 bytes: the 20 digest bytes and a zero byte.
    static void SHA1Compute(const OXABuffer& data_i, OXABuffer& digest_o);
    // True when the digest of the data equals the first 20 bytes of the digest
    // buffer; false when that buffer holds fewer than 20.
    static bool SHA1Verify(const OXABuffer& data_i, const OXABuffer& digest_i);

    // Base64 (RFC 2045 alphabet, "=" padding) -------------------------------
    //
    // Lines hold 76 characters. The buffer form and the counted stream form put
    // CR LF between lines only (never after the last); the line-end forms put
    // the line end after every complete line, the last one included.

    static OXAString Base64Encode(const OXABuffer& data_i);
    // Encodes at most byteCount_i bytes of the stream, in a text sized from the
    // count. A stream that ends sooner gives a shorter text and the state warning
    // "outIndex != encodedDataLength"; bytes past the count are not read.
    static OXAString Base64Encode(const OXADataStream& stream_i, OXASInt32 byteCount_i);
    static OXAString Base64Encode(const OXADataStream& stream_i, const OXAString& lineEnd_i);
    static OXAString Base64Encode(const OXADataStream& stream_i);
    // The data buffer becomes the decoded bytes. CR and LF between groups are
    // skipped (whatever lineEnd_i holds); other characters outside the alphabet
    // count as 0; a final group of fewer than four characters is dropped. Never
    // fails.
    static void Base64Decode(const OXADataStream& stream_i, const OXAString& lineEnd_i, OXABuffer& data_o);
    static void Base64Decode(const OXADataStream& stream_i, OXABuffer& data_o);

    // Quoted-printable --------------------------------------------------------

    // Escapes the bytes that mail may not carry as they are; soft line breaks
    // keep lines within 76 characters and protect a blank or TAB before a line end.
    static OXAString QuotedPrintableEncode(const OXAString& text_i);
    // Lines split at CR LF; a line ending in "=" continues on the next one; each
    // "=" and two hexadecimal digits become one byte (a character that is not a
    // digit counts as 0). An "=" with fewer than two characters left on its line
    // is kept as it is.
    static OXAString QuotedPrintableDecode(const OXAString& text_i);

    // Hexadecimal -------------------------------------------------------------

    // Two upper-case digits, after "0x" when withPrefix_i is set.
    static OXAString CharToHexString(char character_i, bool withPrefix_i);
    // Skips a leading "0x" or "0X" and reads two digits (a character that is not
    // a digit counts as 0). One digit left gives its value, none gives 0.
    static char HexStringToChar(const OXAString& text_i);

    // XOR ---------------------------------------------------------------------

    // Byte i is XORed with key byte (i mod key length); a key length of 0 uses
    // the first key byte for every byte. A null key is fatal.
    static void XOR(OXABuffer& data_io, const void* keyByteStream_i, OXAUInt16 keyLength_i);
    static void XOR(OXABuffer& data_io, OXAUInt8 keyByte_i);

    // CRC-24 of OpenPGP armour (RFC 2440, section 6.1) ------------------------

    static OXAUInt32 CRC24(const OXABuffer& data_i);

    // CAST5 on buffers --------------------------------------------------------
    //
    // The key is the first 16 key bytes, filled up with zero bytes when shorter.
    // With blankPad_i the last block is filled with blanks, else with zero bytes.

    // The buffer becomes the ciphertext: the 10-byte OpenPGP CFB prefix, then
    // the data enciphered with its fill, 10 + the size rounded up to 8 bytes.
    static void CAST5Cipher(OXABuffer& data_io, const void* key_i, OXAUInt16 keyLength_i, bool blankPad_i);
    static void CAST5Cipher(OXABuffer& data_io, const OXABuffer& key_i, bool blankPad_i);
    // Appends one zero byte, then as CAST5Cipher.
    static void CAST5CipherAddNull(OXABuffer& data_io, const void* key_i, OXAUInt16 keyLength_i, bool blankPad_i);
    // The buffer becomes the plaintext and its fill (size - 10 rounded up to 8).
    // False with the buffer unchanged when it holds 10 bytes or fewer; false with
    // the buffer all zero bytes when the prefix check fails (wrong key or
    // altered ciphertext).
    static bool CAST5Decipher(OXABuffer& data_io, const void* key_i, OXAUInt16 keyLength_i);
    static bool CAST5Decipher(OXABuffer& data_io, const OXABuffer& key_i);

    // Text cipher: the format of every stored secret --------------------------
    //
    // The text is the Base64 of CAST5Cipher's output (zero fill), with CR LF
    // after every complete line of 76 characters. Each call draws a new prefix,
    // so one secret never gives the same text twice.

    static void CREncrypt(const OXABuffer& data_i, OXAString& text_o, const void* key_i, OXAUInt16 keyLength_i);
    static OXAString CREncrypt(const OXABuffer& data_i, const void* key_i, OXAUInt16 keyLength_i);
    // True when the text deciphers with the key: the buffer then holds the
    // secret followed by the zero bytes of its last block. False when the text
    // decodes to 10 bytes or fewer (the buffer holds the decoded bytes) or the
    // prefix check fails (the buffer holds zero bytes).
    static bool CRDecrypt(const OXAString& text_i, OXABuffer& data_o, const void* key_i, OXAUInt16 keyLength_i);

    // OpenPGP passphrase messages (RFC 2440) ----------------------------------

    enum PGPArmorType { kPGPArmorMessage = 1, kPGPArmorPublicKey = 2, kPGPArmorPrivateKey = 3, kPGPArmorSignature = 4 };
    // Packet tags; 0 for any tag not listed.
    enum PGPPacketType {
        kPGPPacketUnknown = 0,
        kPGPPacketPublicKeyEncryptedSessionKey = 1,
        kPGPPacketSignature = 2,
        kPGPPacketSymmetricKeyEncryptedSessionKey = 3,
        kPGPPacketOnePassSignature = 4,
        kPGPPacketSecretKey = 5,
        kPGPPacketPublicKey = 6,
        kPGPPacketSecretSubkey = 7,
        kPGPPacketCompressedData = 8,
        kPGPPacketSymmetricallyEncryptedData = 9,
        kPGPPacketMarker = 10,
        kPGPPacketLiteralData = 11,
        kPGPPacketTrust = 12,
        kPGPPacketUserID = 13,
        kPGPPacketPublicSubkey = 14,
        kPGPPacketPrivate60 = 60,
        kPGPPacketPrivate61 = 61,
        kPGPPacketPrivate62 = 62,
        kPGPPacketPrivate63 = 63
    };
    // Algorithm numbers of RFC 2440, section 9.2; 0 for any other. Only CAST5 is
    // implemented.
    enum PGPSymmetricKeyAlgorithm {
        kPGPSymmetricUnknown = 0,
        kPGPSymmetricIDEA = 1,
        kPGPSymmetricTripleDES = 2,
        kPGPSymmetricCAST5 = 3,
        kPGPSymmetricBlowfish = 4,
        kPGPSymmetricSAFER = 5,
        kPGPSymmetricDESSK = 6,
        kPGPSymmetricAES128 = 7,
        kPGPSymmetricAES192 = 8,
        kPGPSymmetricAES256 = 9
    };
    // String-to-key specifiers (RFC 2440, section 3.6.1). Only salted is implemented.
    enum PGPStringToKeyAlgorithm { kPGPStringToKeySimple = 0, kPGPStringToKeySalted = 1, kPGPStringToKeyIteratedSalted = 3 };
    // Hash numbers of RFC 2440, section 9.4. Only SHA-1 is implemented.
    enum PGPHashAlgorithm {
        kPGPHashMD5 = 1,
        kPGPHashSHA1 = 2,
        kPGPHashRIPEMD160 = 3,
        kPGPHashDoubleSHA = 4,
        kPGPHashMD2 = 5,
        kPGPHashTIGER192 = 6,
        kPGPHashHAVAL = 7
    };

    // CAST5Cipher / CAST5Decipher for CAST5; any other algorithm does nothing.
    static void PGPSymmetricKeyEncrypt(OXABuffer& data_io, const OXABuffer& key_i, PGPSymmetricKeyAlgorithm algorithm_i,
                                       bool blankPad_i);
    static void PGPSymmetricKeyDecrypt(OXABuffer& data_io, const OXABuffer& key_i,
                                       PGPSymmetricKeyAlgorithm algorithm_i);
    // Salted string-to-key with SHA-1: the key buffer becomes the SHA-1 digest of
    // the eight salt bytes and the passphrase, and a zero byte (21 bytes). Any
    // other type or hash, or a salt of fewer than 8 bytes, leaves the key buffer
    // untouched.
    static void PGPSaltPhrase(const OXAString& passphrase_i, PGPStringToKeyAlgorithm stringToKey_i,
                              PGPHashAlgorithm hash_i, const OXABuffer& salt_i, OXABuffer& key_o);
    // An armoured message: a marker packet, a session-key packet (CAST5, salted
    // SHA-1 string-to-key, random salt) and an encrypted-data packet holding the
    // data itself with its fill (no literal-data packet inside). Lines end in CR LF.
    static OXAString PGPEncryptWithPhrase(const OXABuffer& data_i, const OXAString& passphrase_i,
                                          const OXAString& versionText_i, bool blankPad_i);
    // Deciphers a message of that form into the data buffer: the data followed by
    // its fill. An armour that is not accepted, or no encrypted-data packet,
    // leaves the buffer unchanged; a session-key packet with another
    // string-to-key type, or with an enciphered session key, stops before
    // anything is deciphered (the buffer may hold the enciphered body); a wrong
    // passphrase gives zero bytes. Nothing is reported.
    static void PGPDecryptWithPhrase(const OXAString& armoredText_i, const OXAString& passphrase_i, OXABuffer& data_o);
    // ASCII armour with CR LF line ends: head line, optional "Version: " line,
    // empty line, Base64 lines of 76 characters, "=" and the CRC-24, tail line.
    static OXAString PGPAsciiArmor(const OXABuffer& data_i, PGPArmorType armorType_i, const OXAString& versionText_i);
    // The packets of an armour whose checksum matches; otherwise the buffer is
    // unchanged. Line ends must be CR LF.
    static void PGPAsciiDearmor(const OXAString& armoredText_i, OXABuffer& data_o);

    // Packet parsers. None reads past the end of the packet buffer.

    // Reads the header at offset_io: the answer is its length and the offset
    // moves past it. 0, offset unchanged, for a header that is not a packet
    // header, uses partial body lengths or reaches past the buffer.
    static OXAUInt32 PGPParsePacketHeader(const OXABuffer& packets_i, OXAUInt32& offset_io, PGPPacketType& type_o,
                                          OXAUInt32& bodyLength_o);
    // Reads the fixed fields of a session-key packet body (not any enciphered
    // session key after them); the answer is the count read and the offset moves
    // past them. 0, offset and outputs unchanged, when the fields reach past the
    // buffer.
    static OXAUInt32 PGPParseSKESPacket(const OXABuffer& packets_i, OXAUInt32& offset_io, OXAUInt32 bodyLength_i,
                                        OXAUInt8& version_o, PGPSymmetricKeyAlgorithm& algorithm_o,
                                        PGPStringToKeyAlgorithm& stringToKey_o, PGPHashAlgorithm& hash_o,
                                        OXABuffer& salt_o);
    // Copies an encrypted-data packet body; the answer is its length and the
    // offset moves past it. 0, offset and body unchanged, when the body reaches
    // past the buffer.
    static OXAUInt32 PGPParseSEDPacket(const OXABuffer& packets_i, OXAUInt32& offset_io, OXAUInt32 bodyLength_i,
                                       OXABuffer& body_o);
};

#endif
