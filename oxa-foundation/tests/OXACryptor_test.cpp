#include "OXACryptor.h"

#include "OXABufferStream.h"
#include "OXAStringStream.h"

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

std::string TextOf(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

OXAString StringOf(const std::string& bytes_i)
{
    return OXAString(bytes_i.data(), OXAUInt32(bytes_i.size()));
}

// Bytes 0, 1, 2, ... (mod 251, so that no pattern lines up with the groups).
std::string Counting(size_t length_i)
{
    std::string bytes(length_i, '\0');
    for (size_t i = 0; i < length_i; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

// The four encoder forms of the same bytes.
struct Encodings {
    std::string buffer, counted, lineEnd, crlf;
};

Encodings EncodeAllForms(const std::string& bytes_i)
{
    Encodings result;
    result.buffer = TextOf(OXACryptor::Base64Encode(BufferOf(bytes_i)));
    OXABufferStream counted(bytes_i.data(), OXAUInt32(bytes_i.size()));
    result.counted = TextOf(OXACryptor::Base64Encode(counted, OXASInt32(bytes_i.size())));
    OXABufferStream lineEnd(bytes_i.data(), OXAUInt32(bytes_i.size()));
    result.lineEnd = TextOf(OXACryptor::Base64Encode(lineEnd, OXAString("\n")));
    OXABufferStream crlf(bytes_i.data(), OXAUInt32(bytes_i.size()));
    result.crlf = TextOf(OXACryptor::Base64Encode(crlf));
    return result;
}

std::string Decode(const std::string& text_i)
{
    OXAStringStream stream(StringOf(text_i));
    OXABuffer data = BufferOf("old contents");
    OXACryptor::Base64Decode(stream, data);
    return BytesOf(data);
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

TEST(OXACryptorBase64, ShortGroupsInEveryForm)
{
    struct { const char* bytes; const char* text; } cases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}};
    for (auto& c : cases) {
        Encodings e = EncodeAllForms(c.bytes);
        EXPECT_EQ(c.text, e.buffer);
        EXPECT_EQ(c.text, e.counted);
        EXPECT_EQ(c.text, e.lineEnd);
        EXPECT_EQ(c.text, e.crlf);
    }
}

// The buffer and counted forms put CR LF only between lines; the line-end
// forms end every complete line of 76 characters, the last one included.
TEST(OXACryptorBase64, LineBreaksOfTheFourForms)
{
    testing::internal::CaptureStderr();
    Encodings one = EncodeAllForms(Counting(57));
    Encodings oneAndABit = EncodeAllForms(Counting(58));
    Encodings two = EncodeAllForms(Counting(114));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());

    ASSERT_EQ(76u, one.buffer.size());
    EXPECT_EQ(one.buffer, one.counted);
    EXPECT_EQ(one.buffer + "\n", one.lineEnd);
    EXPECT_EQ(one.buffer + "\r\n", one.crlf);

    for (const std::string& text : {oneAndABit.buffer, oneAndABit.counted, oneAndABit.crlf}) {
        ASSERT_EQ(82u, text.size());
        EXPECT_EQ(one.buffer + "\r\n", text.substr(0, 78));
        EXPECT_EQ("==", text.substr(80));
    }
    EXPECT_EQ(one.buffer + "\n" + oneAndABit.buffer.substr(78), oneAndABit.lineEnd);

    ASSERT_EQ(154u, two.buffer.size());
    EXPECT_EQ(two.buffer.substr(0, 76) + "\r\n" + two.buffer.substr(78), two.buffer);
    EXPECT_EQ(std::string::npos, two.buffer.find("\r\n", 77));
    EXPECT_EQ(two.buffer + "\r\n", two.crlf);
    EXPECT_EQ(two.buffer, two.counted);
}

TEST(OXACryptorBase64, CountedFormReadsOnlyTheCount)
{
    std::string bytes = Counting(100);

    // A stream shorter than the count: a shorter text and the length warning.
    OXABufferStream shortStream(bytes.data(), 10);
    testing::internal::CaptureStderr();
    std::string text = TextOf(OXACryptor::Base64Encode(shortStream, 60));
    std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(TextOf(OXACryptor::Base64Encode(BufferOf(bytes.substr(0, 10)))), text);
    EXPECT_EQ("\tFILE: \"src/OXACryptor\"\nSTATE WARNING: outIndex != encodedDataLength\n", warning);

    // A longer one is read only up to the count; the rest stays in the stream.
    OXABufferStream longStream(bytes.data(), 100);
    EXPECT_EQ(TextOf(OXACryptor::Base64Encode(BufferOf(bytes.substr(0, 58)))),
              TextOf(OXACryptor::Base64Encode(longStream, 58)));
    char next = 0;
    ASSERT_TRUE(longStream.GetNextByte(next));
    EXPECT_EQ(bytes[58], next);

    OXABufferStream anyStream(bytes.data(), 100);
    EXPECT_EQ("", TextOf(OXACryptor::Base64Encode(anyStream, -5)));
}

TEST(OXACryptorBase64, Decoding)
{
    struct { std::string text, bytes; } cases[] = {
        {"YW", ""},                       // incomplete group dropped
        {"YWI=", "ab"},
        {"YQ==", "a"},
        {"YWJj\r\nYWJj", "abcabc"},
        {"\n\rYWJj\r\n", "abc"},          // line ends between groups skipped
        {"YW*j", "a`#"},                  // outside the alphabet counts as 0
        {"YWJjYW", "abc"},
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.bytes, Decode(c.text)) << c.text;

    OXABufferStream stream("YWJj", 4);
    OXABuffer data;
    OXACryptor::Base64Decode(stream, OXAString("ignored"), data);
    EXPECT_EQ("abc", BytesOf(data));
}

TEST(OXACryptorBase64, LargeDataRoundTripsThroughEveryForm)
{
    std::string bytes = Counting(200001);
    Encodings e = EncodeAllForms(bytes);
    EXPECT_EQ(bytes, Decode(e.buffer));
    EXPECT_EQ(bytes, Decode(e.counted));
    EXPECT_EQ(bytes, Decode(e.crlf));
    EXPECT_EQ(bytes, Decode(e.lineEnd));
}

TEST(OXACryptorQuotedPrintable, Encoding)
{
    struct { std::string text, encoded; } cases[] = {
        {"a=b", "a=3Db"},
        {"x \r\n", "x =\r\n\r\n"},
        {"x\t\n", "x\t=\r\n\n"},
        {"%&'()*+,-./:;<>? AZaz09", "%&'()*+,-./:;<>? AZaz09"},
        {"!\"#$@[\\]^_`{|}~", "=21=22=23=24=40=5B=5C=5D=5E=5F=60=7B=7C=7D=7E"},
        {std::string("\x00\x7F\x80\xFF", 4), "=00=7F=80=FF"},
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.encoded, TextOf(OXACryptor::QuotedPrintableEncode(StringOf(c.text)))) << c.text;

    std::string letters(80, 'q');
    EXPECT_EQ(letters.substr(0, 73) + "=\r\n" + letters.substr(73),
              TextOf(OXACryptor::QuotedPrintableEncode(StringOf(letters))));
    // Escapes count three columns: 25 of them fill 75, and the line ends with
    // its soft break at 76.
    std::string escaped;
    for (int i = 0; i < 30; ++i)
        escaped += "=3D";
    EXPECT_EQ(escaped.substr(0, 75) + "=\r\n" + escaped.substr(75),
              TextOf(OXACryptor::QuotedPrintableEncode(StringOf(std::string(30, '=')))));
}

TEST(OXACryptorQuotedPrintable, Decoding)
{
    struct { std::string encoded, text; } cases[] = {
        {"a=3Db", "a=b"},
        {"ab=\r\ncd", "abcd"},
        {"x=ZZy", std::string("x\0y", 3)},
        {"x=3d", "x="},
        {"ab  \t\r\ncd", "ab\r\ncd"},    // blanks before a line end are dropped
        {"ab\r\n", "ab\r\n"},
        {"ab=4", "ab=4"},                // a cut escape is kept, nothing read past the end
        {"a=4\r\nb", "a=4\r\nb"},        // ... also at the end of a line
        {"a=", "a"},
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.text, TextOf(OXACryptor::QuotedPrintableDecode(StringOf(c.encoded)))) << c.encoded;

    std::string text = "Price: 100 \xA3\r\nline with trailing blank \r\n" + std::string(200, 'z') + "=end";
    EXPECT_EQ(text, TextOf(OXACryptor::QuotedPrintableDecode(OXACryptor::QuotedPrintableEncode(StringOf(text)))));
}

TEST(OXACryptorHex, BothDirections)
{
    EXPECT_EQ("0xFE", TextOf(OXACryptor::CharToHexString(char(0xFE), true)));
    EXPECT_EQ("0A", TextOf(OXACryptor::CharToHexString('\n', false)));
    struct { const char* text; char value; } cases[] = {
        {"0X41", 'A'}, {"0x41", 'A'}, {"41", 'A'}, {"fe", char(0xFE)}, {"4", 4}, {"0x", 0}, {"", 0}, {"zz", 0}, {"4142", 'A'},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.value, OXACryptor::HexStringToChar(c.text)) << c.text;
}

TEST(OXACryptorXOR, RepeatingKey)
{
    OXABuffer data = BufferOf("abcdefg");
    OXACryptor::XOR(data, "\x01\x02\x03", 3);
    EXPECT_EQ(std::string("\x60\x60\x60\x65\x67\x65\x66", 7), BytesOf(data));
    OXACryptor::XOR(data, "\x01\x02\x03", 3);
    EXPECT_EQ("abcdefg", BytesOf(data));

    OXACryptor::XOR(data, "\x20\x01", 0); // length 0: the first key byte throughout
    EXPECT_EQ("ABCDEFG", BytesOf(data));
    OXACryptor::XOR(data, OXAUInt8(0x20));
    EXPECT_EQ("abcdefg", BytesOf(data));

    OXABuffer empty;
    OXACryptor::XOR(empty, "k", 1);
    EXPECT_EQ(0u, empty.GetSize());
}

TEST(OXACryptorXORDeathTest, NullKeyIsFatal)
{
    OXABuffer data = BufferOf("abc");
    EXPECT_DEATH(OXACryptor::XOR(data, nullptr, 3),
                 "\tFILE: \"src/OXACryptor\"\nNULL POINTER ASSERTION: keyByteStream_i\n");
}

TEST(OXACryptorCRC24, OpenPGPChecksum)
{
    EXPECT_EQ(0xBA1C7Bu, OXACryptor::CRC24(BufferOf("abc")));
    EXPECT_EQ(0xB704CEu, OXACryptor::CRC24(OXABuffer()));
    EXPECT_EQ(0x21CF02u, OXACryptor::CRC24(BufferOf("123456789")));
}
