#include "OXACryptor.h"

#include "OXABufferStream.h"
#include "OXADebug.h"
#include "OXASHA1.h"
#include "OXAStringStream.h"

#include <cstring>

void OXACryptor::SHA1Compute(const OXABuffer& data_i, OXABuffer& digest_o)
{
    OXAUInt8* digest = static_cast<OXAUInt8*>(digest_o.SetSize(kOXASHA1DigestSize + 1, OXABuffer::kZeroFill));
    OXASHA1Compute(data_i.GetAddress(), data_i.GetSize(), digest);
    digest[kOXASHA1DigestSize] = 0;
}

bool OXACryptor::SHA1Verify(const OXABuffer& data_i, const OXABuffer& digest_i)
{
    if (digest_i.GetSize() < kOXASHA1DigestSize)
        return false;
    return OXASHA1Verify(data_i.GetAddress(), data_i.GetSize(), static_cast<const OXAUInt8*>(digest_i.GetAddress()));
}

namespace {

const char kRadix64EncTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kHexEncTable[] = "0123456789ABCDEF";

struct DecodeTables {
    OXAUInt8 radix64[256];
    OXAUInt8 hex[256];
    bool quotedPrintableEscape[256];

    DecodeTables() : radix64(), hex(), quotedPrintableEscape()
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

const DecodeTables kTables;

const char kCRLF[] = "\r\n";
constexpr OXAUInt32 kBase64LineGroups = 19;                  // 76 characters
constexpr OXAUInt32 kBase64LineBytes = kBase64LineGroups * 3; // 57 input bytes

// Strings grow by 32 bytes at a time; texts built piece by piece reserve room
// in doubling steps so that long attachments stay linear.
void AppendGrowing(OXAString& text_io, const void* bytes_i, OXAUInt32 count_i)
{
    OXAUInt32 needed = text_io.GetLength() + count_i;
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
    while (count < 3 && count < maximum_i && NextByte(stream_i, group_o[count]))
        ++count;
    return count;
}

// Writes the four characters of a group of 1 to 3 bytes.
void EncodeGroup(const OXAUInt8* group_i, OXAUInt32 count_i, char* out_o)
{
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

void OXACryptor::Base64Decode(const OXADataStream& stream_i, const OXAString& /*lineEnd_i*/, OXABuffer& data_o)
{
    data_o.SetSize(0, 0);
    OXAUInt32 produced = 0;
    OXAUInt32 capacity = 0;
    OXAUInt8 first;
    while (NextByte(stream_i, first)) {
        if (first == '\r' || first == '\n')
            continue;
        OXAUInt8 characters[4] = {first, 0, 0, 0};
        bool complete = NextByte(stream_i, characters[1]) && NextByte(stream_i, characters[2]) &&
                        NextByte(stream_i, characters[3]);
        if (!complete)
            break;
        OXAUInt32 value = 0;
        for (OXAUInt8 character : characters)
            value = (value << 6) | kTables.radix64[character];
        OXAUInt32 count = characters[2] == '=' ? 1 : characters[3] == '=' ? 2 : 3;
        if (produced + 3 > capacity) {
            // Doubling keeps large attachments linear; the size is cut at the end.
            capacity = capacity < 128 ? 128 : capacity * 2;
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
        if (column > 72) {
            AppendGrowing(encoded, "=\r\n", 3);
            column = 0;
        }
        if (kTables.quotedPrintableEscape[byte]) {
            char escape[3] = {'=', kHexEncTable[byte >> 4], kHexEncTable[byte & 15]};
            AppendGrowing(encoded, escape, 3);
            column += 3;
        } else if (byte == '\r' || byte == '\n') {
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
        line.TrimRight(" \t\r\n", kOXAToEnd);
        bool softBreak = line.EndsWith('=');
        if (softBreak)
            line.RemoveSubstring(line.GetLength() - 1, 1);

        const OXAUInt32 lineLength = line.GetLength();
        for (OXAUInt32 i = 0; i < lineLength; ++i) {
            char character = line[i];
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
            if (crc & 0x1000000u)
                crc ^= 0x864CFBu;
        }
    }
    return crc & 0xFFFFFFu;
}

