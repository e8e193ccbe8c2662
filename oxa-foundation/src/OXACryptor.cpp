/*
 * Provides SHA-1 digests, Base64, quoted-printable and hex codecs, byte-wise XOR, CAST5 encryption
 * and OpenPGP messages locked with a passphrase. Buffers passed as data_io hold the result
 * afterwards. The CR functions chain CAST5 with Base64. For a passphrase message,
 * PGPEncryptWithPhrase derives a key from salt and phrase, enciphers the data, wraps it in packets
 * and armors them; PGPDecryptWithPhrase walks the path back, parsing the packets before it
 * deciphers. The decoders share the constant lookup tables in kTables.
 */
#include "OXACryptor.h"

#include "OXABufferStream.h"
#include "OXACAST5.h"
#include "OXADebug.h"
#include "OXARandomNumber.h"
#include "OXASHA1.h"
#include "OXAStringStream.h"

#include <cstring>

void OXACryptor::SHA1Compute(const OXABuffer& data_i, OXABuffer& digest_o)
{
    // The buffer gets one byte more than the digest, for a closing zero. digest_o must be a
    // different buffer from data_i, because its size changes before data_i is read.
    OXAUInt8* digest = static_cast<OXAUInt8*>(digest_o.SetSize(kOXASHA1DigestSize + 1, OXABuffer::kZeroFill));
    OXASHA1Compute(data_i.GetAddress(), data_i.GetSize(), digest);
    // kZeroFill clears new bytes only when the buffer grows, so a reused digest_o needs this
    // explicit zero.
    digest[kOXASHA1DigestSize] = 0;
}

bool OXACryptor::SHA1Verify(const OXABuffer& data_i, const OXABuffer& digest_i)
{
    // A longer digest is accepted, such as SHA1Compute's with its closing zero; a shorter one
    // would be read past its end.
    if (digest_i.GetSize() < kOXASHA1DigestSize)
        return false;
    return OXASHA1Verify(data_i.GetAddress(), data_i.GetSize(), static_cast<const OXAUInt8*>(digest_i.GetAddress()));
}

namespace {

constexpr char kRadix64EncTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexEncTable[] = "0123456789ABCDEF";

// Built at compile time, so that codecs called from other units' static
// initialisers find them ready.
struct DecodeTables {
    // Bytes outside the alphabet, '=' among them, keep the value 0, which is also that of 'A', so
    // padding has to be recognised by character and not by value.
    OXAUInt8 radix64[256];
    OXAUInt8 hex[256];
    // True where the encoder has to write =XX. '=' itself stays true, or the decoder would take it
    // for an escape.
    bool quotedPrintableEscape[256];

    constexpr DecodeTables() : radix64(), hex(), quotedPrintableEscape()
    {
        for (int i = 0; i < 64; ++i)
            radix64[static_cast<unsigned char>(kRadix64EncTable[i])] = static_cast<OXAUInt8>(i);
        for (int i = 0; i < 10; ++i)
            hex['0' + i] = static_cast<OXAUInt8>(i);
        for (int i = 0; i < 6; ++i) {
            hex['A' + i] = static_cast<OXAUInt8>(10 + i);
            hex['a' + i] = static_cast<OXAUInt8>(10 + i);
        }
        // Bytes written unchanged by the quoted-printable encoder; every other
        // byte is escaped.
        const char plain[] = "\t\n\r %&'()*+,-./:;<>?";
        for (int i = 0; i < 256; ++i)
            quotedPrintableEscape[i] = true;
        for (const char* p = plain; *p; ++p)
            quotedPrintableEscape[static_cast<unsigned char>(*p)] = false;
        for (int c = '0'; c <= '9'; ++c)
            quotedPrintableEscape[c] = false;
        for (int c = 'A'; c <= 'Z'; ++c)
            quotedPrintableEscape[c] = false;
        for (int c = 'a'; c <= 'z'; ++c)
            quotedPrintableEscape[c] = false;
    }
};

constexpr DecodeTables kTables;

const char kCRLF[] = "\r\n";
constexpr OXAUInt32 kBase64LineGroups = 19;                  // 76 characters
constexpr OXAUInt32 kBase64LineBytes = kBase64LineGroups * 3; // 57 input bytes

// Strings grow by 32 bytes at a time; texts built piece by piece reserve room
// in doubling steps so that long attachments stay linear.
void AppendGrowing(OXAString& text_io, const void* bytes_i, OXAUInt32 count_i)
{
    OXAUInt32 needed = text_io.GetLength() + count_i;
    // When room runs out, a need of 10 reserves 256 and one of 300 reserves 600. From half of
    // kOXAToEnd upward the exact need is taken, since doubling could pass the range.
    if (needed >= text_io.GetCapacity())
        text_io.Reserve(needed < 128 ? 256 : needed < kOXAToEnd / 2 ? needed * 2 : needed);
    text_io.Append(bytes_i, count_i);
}

void AppendGrowing(OXAString& text_io, char character_i)
{
    AppendGrowing(text_io, &character_i, 1);
}

bool NextByte(const OXADataStream& stream_i, OXAUInt8& byte_o)
{
    char byte;
    if (!stream_i.GetNextByte(byte))
        return false;
    byte_o = static_cast<OXAUInt8>(byte);
    return true;
}

// Reads up to three bytes, at most maximum_i; fewer only at the stream's end.
OXAUInt32 ReadGroup(const OXADataStream& stream_i, OXAUInt8* group_o, OXAUInt32 maximum_i)
{
    OXAUInt32 count = 0;
    // The limit is tested before the read, so a byte beyond it stays in the stream.
    while (count < 3 && count < maximum_i && NextByte(stream_i, group_o[count]))
        ++count;
    return count;
}

// Writes the four characters of a group of 1 to 3 bytes.
void EncodeGroup(const OXAUInt8* group_i, OXAUInt32 count_i, char* out_o)
{
    // The bytes fill 24 bits from the top and missing ones stay zero. The single byte 0x41 gives
    // 0x410000, whose first two 6-bit parts are both 16, so the text is "QQ==".
    OXAUInt32 value = static_cast<OXAUInt32>(group_i[0]) << 16;
    if (count_i > 1)
        value |= static_cast<OXAUInt32>(group_i[1]) << 8;
    if (count_i > 2)
        value |= group_i[2];
    out_o[0] = kRadix64EncTable[(value >> 18) & 63];
    out_o[1] = kRadix64EncTable[(value >> 12) & 63];
    out_o[2] = count_i > 1 ? kRadix64EncTable[(value >> 6) & 63] : '=';
    out_o[3] = count_i > 2 ? kRadix64EncTable[value & 63] : '=';
}

OXAUInt32 Base64TextLength(OXAUInt32 byteCount_i)
{
    if (byteCount_i == 0)
        return 0;
    // The sums run in 64 bits because the text can outgrow 32. For 58 bytes, 20 groups and 57 / 57
    // = 1 line end make 82 characters; for 57 bytes, 56 / 57 = 0, so a full last line gets no line
    // end.
    OXAUInt64 groups = (static_cast<OXAUInt64>(byteCount_i) + 2) / 3;
    OXAUInt64 lineEnds = (byteCount_i - 1) / kBase64LineBytes;
    OXAUInt64 length = groups * 4 + lineEnds * 2;
    // The text of more than about 3 GB cannot be held; such data never reaches here.
    OXA_ASSERT_STATE(length < kOXAToEnd);
    return static_cast<OXAUInt32>(length);
}

// The buffer form and the counted stream form: CR LF between lines, in one
// block sized from the count.
OXAString EncodeCounted(const OXADataStream& stream_i, OXAUInt32 byteCount_i)
{
    OXAUInt32 encodedDataLength = Base64TextLength(byteCount_i);
    OXAString text;
    char* out = text.ReserveLength(encodedDataLength);
    OXAUInt32 outIndex = 0;
    OXAUInt32 limit = byteCount_i;
    OXAUInt8 group[3];
    for (OXAUInt32 groupIndex = 0;; ++groupIndex) {
        OXAUInt32 count = ReadGroup(stream_i, group, limit);
        limit -= count;
        if (count == 0)
            break;
        // The break goes in front of the next line's first group, not after a full line, which
        // matches the count of line ends in Base64TextLength.
        if (groupIndex > 0 && groupIndex % kBase64LineGroups == 0) {
            out[outIndex++] = '\r';
            out[outIndex++] = '\n';
        }
        EncodeGroup(group, count, out + outIndex);
        outIndex += 4;
        if (count < 3)
            break;
    }
    if (outIndex != encodedDataLength) {
        OXA_STATE_WARNING("outIndex != encodedDataLength");
        text.ReserveLength(outIndex);
    }
    return text;
}

} // namespace

OXAString OXACryptor::Base64Encode(const OXABuffer& data_i)
{
    OXABufferStream stream(data_i.GetAddress(), data_i.GetSize());
    return EncodeCounted(stream, data_i.GetSize());
}

OXAString OXACryptor::Base64Encode(const OXADataStream& stream_i, OXASInt32 byteCount_i)
{
    return EncodeCounted(stream_i, byteCount_i > 0 ? static_cast<OXAUInt32>(byteCount_i) : 0);
}

// Reads to the end of the stream, so no length is needed beforehand. Unlike the counted form, it
// writes lineEnd_i after each full line, even the last: 57 bytes give 76 characters plus a line
// end.
OXAString OXACryptor::Base64Encode(const OXADataStream& stream_i, const OXAString& lineEnd_i)
{
    OXAString text;
    char line[kBase64LineGroups * 4];
    OXAUInt32 lineLength = 0;
    OXAUInt8 group[3];
    for (;;) {
        OXAUInt32 count = ReadGroup(stream_i, group, 3);
        if (count == 0)
            break;
        EncodeGroup(group, count, line + lineLength);
        lineLength += 4;
        if (lineLength == sizeof line) {
            AppendGrowing(text, line, lineLength);
            AppendGrowing(text, lineEnd_i.GetCStringAccess(), lineEnd_i.GetLength());
            lineLength = 0;
        }
        if (count < 3)
            break;
    }
    if (lineLength)
        text.Append(line, lineLength);
    return text;
}

OXAString OXACryptor::Base64Encode(const OXADataStream& stream_i)
{
    return Base64Encode(stream_i, OXAString(kCRLF));
}

// Turns groups of four characters into up to three bytes until the stream ends; an incomplete last
// group is dropped. The stream must not read from data_o, whose size is reset first and whose
// block is replaced as it grows.
void OXACryptor::Base64Decode(const OXADataStream& stream_i, const OXAString& /*lineEnd_i*/, OXABuffer& data_o)
{
    data_o.SetSize(0, 0);
    OXAUInt32 produced = 0;
    OXAUInt32 capacity = 0;
    OXAUInt8 first;
    while (NextByte(stream_i, first)) {
        // Line ends are skipped only in front of a group, so lines have to consist of whole groups
        // of four.
        if (first == '\r' || first == '\n')
            continue;
        OXAUInt8 characters[4] = {first, 0, 0, 0};
        bool complete = NextByte(stream_i, characters[1]) && NextByte(stream_i, characters[2]) &&
                        NextByte(stream_i, characters[3]);
        if (!complete)
            break;
        // "QUI=" gives 16, 20, 8 and 0, so value is 0x414200; the '=' in last place sets count to
        // 2, leaving 0x41 and 0x42.
        OXAUInt32 value = 0;
        for (OXAUInt8 character : characters)
            value = (value << 6) | kTables.radix64[character];
        OXAUInt32 count = characters[2] == '=' ? 1 : characters[3] == '=' ? 2 : 3;
        if (produced + 3 > capacity) {
            // Doubling keeps large attachments linear; the size is cut at the end.
            capacity = capacity < 128 ? 128 : capacity < kOXAToEnd / 2 ? capacity * 2 : kOXAToEnd;
            data_o.SetSize(capacity, OXABuffer::kPreserve);
        }
        OXAUInt8* out = static_cast<OXAUInt8*>(data_o.GetAddress()) + produced;
        out[0] = static_cast<OXAUInt8>(value >> 16);
        if (count > 1)
            out[1] = static_cast<OXAUInt8>(value >> 8);
        if (count > 2)
            out[2] = static_cast<OXAUInt8>(value);
        produced += count;
    }
    // This lowers the count to the bytes produced; the larger block stays allocated.
    data_o.SetSize(produced, OXABuffer::kPreserve);
}

void OXACryptor::Base64Decode(const OXADataStream& stream_i, OXABuffer& data_o)
{
    Base64Decode(stream_i, OXAString(kCRLF), data_o);
}

OXAString OXACryptor::QuotedPrintableEncode(const OXAString& text_i)
{
    OXAString encoded;
    OXAUInt32 column = 0;
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        OXAUInt8 byte = static_cast<OXAUInt8>(text_i[i]);
        // An escape begun at column 72 ends at 75, and the '=' of the soft break makes 76
        // characters, the longest line written.
        if (column > 72) {
            AppendGrowing(encoded, "=\r\n", 3);
            column = 0;
        }
        if (kTables.quotedPrintableEscape[byte]) {
            char escape[3] = {'=', kHexEncTable[byte >> 4], kHexEncTable[byte & 15]};
            AppendGrowing(encoded, escape, 3);
            column += 3;
        } else if (byte == '\r' || byte == '\n') {
            // QuotedPrintableDecode trims blanks at line ends, so a soft break shields them: "a "
            // and CR LF become "a =", CR LF, CR LF. When the LF is reached the text ends in CR, so
            // no second break is added.
            if (encoded.EndsWith(' ') || encoded.EndsWith('\t'))
                AppendGrowing(encoded, "=\r\n", 3);
            column = 0;
            AppendGrowing(encoded, static_cast<char>(byte));
        } else {
            AppendGrowing(encoded, static_cast<char>(byte));
            ++column;
        }
    }
    return encoded;
}

OXAString OXACryptor::QuotedPrintableDecode(const OXAString& text_i)
{
    OXAString decoded;
    OXAUInt32 lineStart = 0;
    const OXAUInt32 length = text_i.GetLength();
    for (;;) {
        OXAUInt32 lineEnd = length;
        bool isLastLine = !text_i.Find(kCRLF, lineStart, kOXAToEnd, 0, lineEnd);
        OXAString line = text_i.GetSubstring(lineStart, lineEnd - lineStart);
        // Blanks are trimmed before the '=' test so that a soft break with stray blanks behind it
        // is still recognised.
        line.TrimRight(" \t\r\n", kOXAToEnd);
        bool softBreak = line.EndsWith('=');
        if (softBreak)
            line.RemoveSubstring(line.GetLength() - 1, 1);

        const OXAUInt32 lineLength = line.GetLength();
        for (OXAUInt32 i = 0; i < lineLength; ++i) {
            char character = line[i];
            // An escape needs two more characters on the line: "=41" gives 4 << 4 | 1 = 0x41,
            // while a '=' too close to the end is copied as it is.
            if (character == '=' && i + 2 < lineLength) {
                OXAUInt8 high = kTables.hex[static_cast<OXAUInt8>(line[i + 1])];
                OXAUInt8 low = kTables.hex[static_cast<OXAUInt8>(line[i + 2])];
                AppendGrowing(decoded, static_cast<char>((high << 4) | low));
                i += 2;
            } else {
                AppendGrowing(decoded, character);
            }
        }
        if (isLastLine)
            break;
        if (!softBreak)
            AppendGrowing(decoded, kCRLF, 2);
        lineStart = lineEnd + 2;
    }
    return decoded;
}

OXAString OXACryptor::CharToHexString(char character_i, bool withPrefix_i)
{
    OXAUInt8 byte = static_cast<OXAUInt8>(character_i);
    OXAString text(withPrefix_i ? "0x" : "");
    text.Append(kHexEncTable[byte >> 4]);
    text.Append(kHexEncTable[byte & 15]);
    return text;
}

// The prefix is optional, and no digits give 0. One digit is the low half, so "5" gives 5; digits
// after the second are ignored, so "0x1234" gives 0x12.
char OXACryptor::HexStringToChar(const OXAString& text_i)
{
    OXAUInt32 start = 0;
    if (text_i.BeginsWith("0x", kOXAIgnoreCase))
        start = 2;
    OXAUInt32 digits = text_i.GetLength() - start;
    if (digits == 0)
        return 0;
    OXAUInt8 first = kTables.hex[static_cast<OXAUInt8>(text_i[start])];
    if (digits == 1)
        return static_cast<char>(first);
    return static_cast<char>((first << 4) | kTables.hex[static_cast<OXAUInt8>(text_i[start + 1])]);
}

// The key repeats over the data, so a second call with the same key restores it. With keyLength_i
// 0 the first key byte is used, so the pointer must lead to at least one byte.
void OXACryptor::XOR(OXABuffer& data_io, const void* keyByteStream_i, OXAUInt16 keyLength_i)
{
    OXA_ASSERT_POINTER(keyByteStream_i);
    const OXAUInt8* key = static_cast<const OXAUInt8*>(keyByteStream_i);
    OXAUInt8* data = static_cast<OXAUInt8*>(data_io.GetAddress());
    OXAUInt32 size = data_io.GetSize();
    for (OXAUInt32 i = 0; i < size; ++i)
        data[i] ^= keyLength_i ? key[i % keyLength_i] : key[0];
}

void OXACryptor::XOR(OXABuffer& data_io, OXAUInt8 keyByte_i)
{
    XOR(data_io, &keyByte_i, 1);
}

OXAUInt32 OXACryptor::CRC24(const OXABuffer& data_i)
{
    OXAUInt32 crc = 0xB704CEu;
    const OXAUInt8* data = static_cast<const OXAUInt8*>(data_i.GetAddress());
    for (OXAUInt32 i = 0; i < data_i.GetSize(); ++i) {
        crc ^= static_cast<OXAUInt32>(data[i]) << 16;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            // Bit 24 is the bit just shifted out of the register. It is not cleared, but later
            // tests look at bit 24 alone and the final mask removes what has moved above the
            // register.
            if (crc & 0x1000000u)
                crc ^= 0x864CFBu;
        }
    }
    return crc & 0xFFFFFFu;
}

// ---------------------------------------------------------------------------
// CAST5 on buffers, the text cipher and OpenPGP passphrase messages

namespace {

constexpr OXAUInt32 kCAST5KeySize = 16;
constexpr OXAUInt32 kCFBPrefixSize = 10;
constexpr OXAUInt32 kSaltSize = 8;

// Every buffer call builds its own cipher: the key is the first 16 bytes of the
// caller's key, filled up with zero bytes.
void PrepareCipher(OXACAST5& cipher_o, const void* key_i, OXAUInt32 keyLength_i, bool blankPad_i)
{
    OXAUInt8 key[kCAST5KeySize] = {0};
    OXAUInt32 used = keyLength_i < kCAST5KeySize ? keyLength_i : kCAST5KeySize;
    if (used) {
        OXA_ASSERT_POINTER(key_i);
        std::memcpy(key, key_i, used);
    }
    cipher_o.SetSessionKey(key, 128);
    if (blankPad_i)
        cipher_o.SetPadByte(' ');
}

OXAUInt16 KeyLengthOf(const OXABuffer& key_i)
{
    // A plain cast would turn 0x10000 into 0. The cap costs nothing, as PrepareCipher uses at most
    // 16 bytes.
    return key_i.GetSize() > 0xFFFF ? 0xFFFF : static_cast<OXAUInt16>(key_i.GetSize());
}

void AppendBytes(OXABuffer& buffer_io, const void* bytes_i, OXAUInt32 count_i)
{
    // The old size is taken before SetSize changes it. bytes_i must not point into buffer_io,
    // because growing frees the block it would refer to.
    OXAUInt32 oldSize = buffer_io.GetSize();
    OXAUInt8* base = static_cast<OXAUInt8*>(buffer_io.SetSize(oldSize + count_i, OXABuffer::kPreserve));
    if (count_i)
        std::memcpy(base + oldSize, bytes_i, count_i);
}

const char* ArmorLabel(OXACryptor::PGPArmorType armorType_i)
{
    switch (armorType_i) {
    case OXACryptor::kPGPArmorPublicKey:
        return "PUBLIC KEY BLOCK";
    case OXACryptor::kPGPArmorPrivateKey:
        return "PRIVATE KEY BLOCK";
    case OXACryptor::kPGPArmorSignature:
        return "SIGNATURE";
    default:
        return "MESSAGE";
    }
}

// The four Base64 characters of a CRC-24, most significant byte first.
OXAString ArmorChecksum(const OXABuffer& data_i)
{
    // Three bytes give exactly four characters without padding or line end, the fixed width
    // PGPAsciiDearmor counts on. For empty data the CRC is 0xB704CE and the text "twTO".
    OXAUInt32 crc = OXACryptor::CRC24(data_i);
    OXAUInt8 bytes[3] = {static_cast<OXAUInt8>(crc >> 16), static_cast<OXAUInt8>(crc >> 8), static_cast<OXAUInt8>(crc)};
    OXABuffer crcBytes;
    AppendBytes(crcBytes, bytes, 3);
    return OXACryptor::Base64Encode(crcBytes);
}

OXACryptor::PGPHashAlgorithm HashOf(OXAUInt8 value_i)
{
    switch (value_i) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        return static_cast<OXACryptor::PGPHashAlgorithm>(value_i);
    default:
        return OXACryptor::kPGPHashSHA1;
    }
}

} // namespace

// Enciphers into a separate block, since the result is longer than the input, and hands it back
// through data_io. No plain length is recorded here, so the caller has to know where the data
// ends.
void OXACryptor::CAST5Cipher(OXABuffer& data_io, const void* key_i, OXAUInt16 keyLength_i, bool blankPad_i)
{
    OXAUInt32 size = data_io.GetSize();
    OXA_ASSERT_STATE(size <= kOXAToEnd - kCFBPrefixSize - 7);
    OXABuffer block(OXACAST5::CalcEncryptedSize(size), OXABuffer::kZeroFill);
    OXACAST5 cipher;
    PrepareCipher(cipher, key_i, keyLength_i, blankPad_i);
    cipher.Encrypt(data_io.GetAddress(), size, block.GetAddress(), block.GetSize());
    data_io = block;
}

void OXACryptor::CAST5Cipher(OXABuffer& data_io, const OXABuffer& key_i, bool blankPad_i)
{
    CAST5Cipher(data_io, key_i.GetAddress(), KeyLengthOf(key_i), blankPad_i);
}

void OXACryptor::CAST5CipherAddNull(OXABuffer& data_io, const void* key_i, OXAUInt16 keyLength_i, bool blankPad_i)
{
    // The zero is enciphered with the data, so deciphered text ends there as a C string, whatever
    // padding follows.
    const OXAUInt8 zero = 0;
    AppendBytes(data_io, &zero, 1);
    CAST5Cipher(data_io, key_i, keyLength_i, blankPad_i);
}

bool OXACryptor::CAST5Decipher(OXABuffer& data_io, const void* key_i, OXAUInt16 keyLength_i)
{
    OXAUInt32 size = data_io.GetSize();
    if (size <= kCFBPrefixSize)
        return false;
    OXAUInt32 plainSize = size - kCFBPrefixSize;
    // Rounds up to whole blocks of 8: a size of 25 leaves 15 and gets a block of 16. The outer % 8
    // keeps a multiple of 8 from growing by another 8.
    OXABuffer block(plainSize + (8 - plainSize % 8) % 8, OXABuffer::kZeroFill);
    OXACAST5 cipher;
    PrepareCipher(cipher, key_i, keyLength_i, false);
    bool deciphered = cipher.Decrypt(data_io.GetAddress(), size, block.GetAddress(), block.GetSize());
    // data_io is replaced whatever Decrypt reports; the return value tells the outcome.
    data_io = block;
    return deciphered;
}

bool OXACryptor::CAST5Decipher(OXABuffer& data_io, const OXABuffer& key_i)
{
    return CAST5Decipher(data_io, key_i.GetAddress(), KeyLengthOf(key_i));
}

void OXACryptor::CREncrypt(const OXABuffer& data_i, OXAString& text_o, const void* key_i, OXAUInt16 keyLength_i)
{
    OXABuffer cipherText(data_i);
    CAST5Cipher(cipherText, key_i, keyLength_i, false);
    OXABufferStream stream(cipherText.GetAddress(), cipherText.GetSize());
    text_o = Base64Encode(stream);
}

OXAString OXACryptor::CREncrypt(const OXABuffer& data_i, const void* key_i, OXAUInt16 keyLength_i)
{
    OXAString text;
    CREncrypt(data_i, text, key_i, keyLength_i);
    return text;
}

bool OXACryptor::CRDecrypt(const OXAString& text_i, OXABuffer& data_o, const void* key_i, OXAUInt16 keyLength_i)
{
    OXAStringStream stream(text_i);
    Base64Decode(stream, data_o);
    return CAST5Decipher(data_o, key_i, keyLength_i);
}

void OXACryptor::PGPSymmetricKeyEncrypt(OXABuffer& data_io, const OXABuffer& key_i,
                                        PGPSymmetricKeyAlgorithm algorithm_i, bool blankPad_i)
{
    if (algorithm_i == kPGPSymmetricCAST5)
        CAST5Cipher(data_io, key_i, blankPad_i);
}

void OXACryptor::PGPSymmetricKeyDecrypt(OXABuffer& data_io, const OXABuffer& key_i,
                                        PGPSymmetricKeyAlgorithm algorithm_i)
{
    if (algorithm_i == kPGPSymmetricCAST5)
        CAST5Decipher(data_io, key_i);
}

// The key is the SHA-1 of eight salt bytes followed by the passphrase. SHA1Compute delivers 21
// bytes, of which PrepareCipher uses the first 16. For other methods, other hashes or a shorter
// salt, key_o is left untouched.
void OXACryptor::PGPSaltPhrase(const OXAString& passphrase_i, PGPStringToKeyAlgorithm stringToKey_i,
                               PGPHashAlgorithm hash_i, const OXABuffer& salt_i, OXABuffer& key_o)
{
    if (stringToKey_i != kPGPStringToKeySalted || hash_i != kPGPHashSHA1 || salt_i.GetSize() < kSaltSize)
        return;
    OXABuffer saltedPhrase;
    AppendBytes(saltedPhrase, salt_i.GetAddress(), kSaltSize);
    AppendBytes(saltedPhrase, passphrase_i.GetCStringAccess(), passphrase_i.GetLength());
    SHA1Compute(saltedPhrase, key_o);
}

OXAString OXACryptor::PGPEncryptWithPhrase(const OXABuffer& data_i, const OXAString& passphrase_i,
                                           const OXAString& versionText_i, bool blankPad_i)
{
    OXABuffer salt(kSaltSize, 0);
    // Fresh salt gives the same passphrase a different key for the next message; it travels
    // unenciphered in the session key packet so that decryption can repeat the derivation.
    OXARandomNumber::GetRandomBytes(salt.GetAddress(), kSaltSize);
    OXABuffer key;
    PGPSaltPhrase(passphrase_i, kPGPStringToKeySalted, kPGPHashSHA1, salt, key);

    OXABuffer cipherText(data_i);
    PGPSymmetricKeyEncrypt(cipherText, key, kPGPSymmetricCAST5, blankPad_i);

    OXABuffer packets;
    // 0xA8 is an old-format header, tag 10 with a one-byte length, here 3. PGPDecryptWithPhrase
    // steps over this packet as a type it does not use.
    const OXAUInt8 marker[] = {0xA8, 0x03, 'P', 'G', 'P'};
    AppendBytes(packets, marker, sizeof marker);
    // 0xC3 is a new-format header with tag 3, and 0x0C = 12 counts the four fields after it plus
    // the eight salt bytes, so a change to either must change this length.
    const OXAUInt8 sessionKey[] = {0xC3, 0x0C, 0x04, kPGPSymmetricCAST5, kPGPStringToKeySalted, kPGPHashSHA1};
    AppendBytes(packets, sessionKey, sizeof sessionKey);
    AppendBytes(packets, salt.GetAddress(), kSaltSize);
    OXAUInt32 length = cipherText.GetSize();
    if (length <= 0xFFFF) {
        // 0xA5 means tag 9 with a two-byte length: 26 bytes of cipher text give 0xA5 0x00 0x1A.
        const OXAUInt8 header[] = {0xA5, static_cast<OXAUInt8>(length >> 8), static_cast<OXAUInt8>(length)};
        AppendBytes(packets, header, sizeof header);
    } else {
        // Data beyond 65,520 bytes does not fit the two-byte length: the
        // four-byte form of the same old-format header.
        const OXAUInt8 header[] = {0xA6, static_cast<OXAUInt8>(length >> 24), static_cast<OXAUInt8>(length >> 16),
                                   static_cast<OXAUInt8>(length >> 8), static_cast<OXAUInt8>(length)};
        AppendBytes(packets, header, sizeof header);
    }
    AppendBytes(packets, cipherText.GetAddress(), length);
    return PGPAsciiArmor(packets, kPGPArmorMessage, versionText_i);
}

// Walks the packets, collecting a key and the enciphered data, and deciphers at the end. Text that
// does not pass PGPAsciiDearmor leaves packets empty, so the loop does not run and data_o is
// untouched.
void OXACryptor::PGPDecryptWithPhrase(const OXAString& armoredText_i, const OXAString& passphrase_i,
                                      OXABuffer& data_o)
{
    OXABuffer packets;
    PGPAsciiDearmor(armoredText_i, packets);

    OXABuffer key;
    bool haveSessionKey = false;
    PGPSymmetricKeyAlgorithm algorithm = kPGPSymmetricUnknown;
    PGPHashAlgorithm hash = kPGPHashSHA1;
    OXAUInt32 offset = 0;
    // The header parser moves offset to the body, and the branches that stay in the loop move it
    // past the body.
    while (offset < packets.GetSize()) {
        PGPPacketType type;
        OXAUInt32 bodyLength;
        if (PGPParsePacketHeader(packets, offset, type, bodyLength) == 0)
            break;
        // The parser does not compare the stated length with the bytes left, so it is done here
        // before a body is read.
        if (bodyLength > packets.GetSize() - offset)
            break;
        if (type == kPGPPacketSymmetricKeyEncryptedSessionKey) {
            OXAUInt8 version = 0;
            PGPStringToKeyAlgorithm stringToKey = kPGPStringToKeySimple;
            OXABuffer salt;
            OXAUInt32 read = PGPParseSKESPacket(packets, offset, bodyLength, version, algorithm, stringToKey, hash, salt);
            if (read == 0)
                break;
            // A packet that carries an enciphered session key after these
            // fields has a message key the passphrase alone does not give.
            if (stringToKey != kPGPStringToKeySalted || read != bodyLength)
                return;
            PGPSaltPhrase(passphrase_i, stringToKey, hash, salt, key);
            haveSessionKey = true;
        } else if (type == kPGPPacketSymmetricallyEncryptedData) {
            PGPParseSEDPacket(packets, offset, bodyLength, data_o);
        } else {
            offset += bodyLength;
        }
    }
    // Deciphering waits until the walk is over because it needs both the key and the data, and
    // either packet could come first.
    if (haveSessionKey)
        PGPSymmetricKeyDecrypt(data_o, key, algorithm);
}

OXAString OXACryptor::PGPAsciiArmor(const OXABuffer& data_i, PGPArmorType armorType_i,
                                    const OXAString& versionText_i)
{
    const char* label = ArmorLabel(armorType_i);
    OXAString text("-----BEGIN PGP ");
    text.Append(label);
    text.Append("-----\r\n");
    if (versionText_i.IsNotEmpty()) {
        text.Append("Version: ");
        text.Append(versionText_i);
        text.Append(kCRLF);
    }
    // This empty line is written even without a version line, because PGPAsciiDearmor finds the
    // body by it.
    text.Append(kCRLF);
    text.Append(Base64Encode(data_i));
    // The buffer form of Base64Encode ends without a line break, so exactly one stands before the
    // checksum line.
    text.Append(kCRLF);
    text.Append('=');
    text.Append(ArmorChecksum(data_i));
    text.Append(kCRLF);
    text.Append("-----END PGP ");
    text.Append(label);
    text.Append("-----\r\n");
    return text;
}

// data_o is written only once the checksum matches; the other exits leave it as it was.
void OXACryptor::PGPAsciiDearmor(const OXAString& armoredText_i, OXABuffer& data_o)
{
    OXAString text(armoredText_i);
    text.Trim(" \t\r\n", kOXAToEnd);

    OXAUInt32 headStart, headEnd, tailStart, bodyStart;
    if (!text.Find("-----BEGIN PGP", 0, kOXAToEnd, kOXAIgnoreCase, headStart))
        return;
    if (!text.Find(kCRLF, headStart, kOXAToEnd, 0, headEnd))
        return;
    if (!text.Find("-----END PGP", headEnd + 2, kOXAToEnd, 0, tailStart))
        return;
    // The checksum line ("=", four characters, CR LF) stands right before the tail.
    if (tailStart < headEnd + 2 + 7 || text[tailStart - 7] != '=')
        return;
    OXAUInt32 checksumStart = tailStart - 7;
    // The search starts at headEnd, the line end of the BEGIN line itself, so an armor without
    // header lines is found too. bodyStart points at those line ends, which Base64Decode skips.
    if (!text.Find("\r\n\r\n", headEnd, kOXAToEnd, 0, bodyStart) || bodyStart > checksumStart)
        return;

    OXAStringStream stream(text.GetSubstring(bodyStart, checksumStart - bodyStart));
    OXABuffer decoded;
    Base64Decode(stream, decoded);
    if (ArmorChecksum(decoded) == text.GetSubstring(checksumStart + 1, 4))
        data_o = decoded;
}

// Reads one packet header in either format. On success offset_io moves to the body and the header
// length is returned; on failure the result is 0 and offset_io stays. Comparing the body length
// with the buffer is left to the caller.
OXAUInt32 OXACryptor::PGPParsePacketHeader(const OXABuffer& packets_i, OXAUInt32& offset_io, PGPPacketType& type_o,
                                           OXAUInt32& bodyLength_o)
{
    type_o = kPGPPacketUnknown;
    bodyLength_o = 0;
    const OXAUInt32 size = packets_i.GetSize();
    const OXAUInt32 offset = offset_io;
    if (offset >= size)
        return 0;
    const OXAUInt8* bytes = static_cast<const OXAUInt8*>(packets_i.GetAddress()) + offset;
    const OXAUInt32 available = size - offset;
    const OXAUInt8 first = bytes[0];
    if (!(first & 0x80))
        return 0;

    OXAUInt32 headerLength, bodyLength = 0;
    OXAUInt32 tag;
    // Bit 6 tells the new format, with six tag bits, from the old, with four tag bits and a length
    // type in the low two bits.
    if (first & 0x40) {
        tag = first & 0x3F;
        if (available < 2)
            return 0;
        OXAUInt8 lengthByte = bytes[1];
        if (lengthByte < 192) {
            headerLength = 2;
            bodyLength = lengthByte;
        } else if (lengthByte < 224) {
            headerLength = 3;
            if (available < headerLength)
                return 0;
            // 0xC1 0x10 gives (1 << 8) + 16 + 192 = 464; adding 192 continues where the one-byte
            // form stops at 191.
            bodyLength = ((lengthByte - 192u) << 8) + bytes[2] + 192;
        } else if (lengthByte == 255) {
            headerLength = 6;
            if (available < headerLength)
                return 0;
            bodyLength = (OXAUInt32(bytes[2]) << 24) | (OXAUInt32(bytes[3]) << 16) | (OXAUInt32(bytes[4]) << 8) | bytes[5];
        } else {
            return 0; // partial body lengths
        }
        // A tag outside these ranges becomes 0, but the length still counts, so the caller can
        // step over the packet.
        if (!((tag >= 1 && tag <= 14) || (tag >= 60 && tag <= 63)))
            tag = 0;
    } else {
        tag = (first >> 2) & 0x0F;
        switch (first & 3) {
        case 0:
            headerLength = 2;
            break;
        case 1:
            headerLength = 3;
            break;
        case 2:
            headerLength = 5;
            break;
        default:
            headerLength = 1;
            break;
        }
        if (available < headerLength)
            return 0;
        for (OXAUInt32 i = 1; i < headerLength; ++i)
            bodyLength = (bodyLength << 8) | bytes[i];
        if (tag > 14)
            tag = 0;
    }
    type_o = static_cast<PGPPacketType>(tag);
    bodyLength_o = bodyLength;
    offset_io = offset + headerLength;
    return headerLength;
}

// Version, algorithm, string-to-key method and hash take one byte each, followed by the salt.
// Bounds are checked against the whole buffer, not the body length, so the caller compares the
// result with that.
OXAUInt32 OXACryptor::PGPParseSKESPacket(const OXABuffer& packets_i, OXAUInt32& offset_io, OXAUInt32 /*bodyLength_i*/,
                                         OXAUInt8& version_o, PGPSymmetricKeyAlgorithm& algorithm_o,
                                         PGPStringToKeyAlgorithm& stringToKey_o, PGPHashAlgorithm& hash_o,
                                         OXABuffer& salt_o)
{
    const OXAUInt32 size = packets_i.GetSize();
    if (offset_io >= size || size - offset_io < 3)
        return 0;
    const OXAUInt8* bytes = static_cast<const OXAUInt8*>(packets_i.GetAddress()) + offset_io;
    const OXAUInt32 available = size - offset_io;
    const OXAUInt8 stringToKey = bytes[2];
    // Methods 1 and 3 bring hash and salt, 4 + 8 = 12 bytes; method 0 brings the hash, 4 bytes;
    // for the others reading stops after 3.
    const OXAUInt32 read = stringToKey == 1 || stringToKey == 3 ? 12 : stringToKey == 0 ? 4 : 3;
    if (available < read)
        return 0;

    // Outputs are set from here on, when the fields are known to be present, so a return of 0
    // leaves them as they were.
    version_o = bytes[0];
    algorithm_o = bytes[1] >= 1 && bytes[1] <= 9 ? static_cast<PGPSymmetricKeyAlgorithm>(bytes[1]) : kPGPSymmetricUnknown;
    stringToKey_o = read == 3 ? kPGPStringToKeySimple : static_cast<PGPStringToKeyAlgorithm>(stringToKey);
    if (read >= 4)
        hash_o = HashOf(bytes[3]);
    if (read == 12) {
        salt_o.SetSize(kSaltSize, 0);
        std::memcpy(salt_o.GetAddress(), bytes + 4, kSaltSize);
    }
    offset_io += read;
    return read;
}

// Copies the body and moves offset_io past it. The result 0 has two meanings: a body reaching past
// the buffer, which leaves body_o alone, or an empty body, which empties body_o.
OXAUInt32 OXACryptor::PGPParseSEDPacket(const OXABuffer& packets_i, OXAUInt32& offset_io, OXAUInt32 bodyLength_i,
                                        OXABuffer& body_o)
{
    const OXAUInt32 size = packets_i.GetSize();
    if (offset_io > size || bodyLength_i > size - offset_io)
        return 0;
    body_o.SetSize(bodyLength_i, 0);
    if (bodyLength_i)
        std::memcpy(body_o.GetAddress(), static_cast<const OXAUInt8*>(packets_i.GetAddress()) + offset_io, bodyLength_i);
    offset_io += bodyLength_i;
    return bodyLength_i;
}
