// Static codecs and ciphers of the foundation.
//
// OXACryptor has no instances and no state: every function touches only its
// arguments and constant tables, so all are re-entrant. Output buffers are
// replaced, not appended to.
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

};

#endif
