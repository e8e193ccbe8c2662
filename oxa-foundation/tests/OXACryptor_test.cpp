/*
 * Checks the encodings and ciphers of OXACryptor: SHA-1, Base64, quoted-printable, hex, XOR,
 * CRC-24, CAST5 buffers and text, and OpenPGP passphrase messages. The higher forms build on the
 * lower: the text cipher is Base64 over CAST5, and a PGP message is packets over a salted SHA-1
 * key, wrapped in Base64 with a CRC-24. Small helpers turn buffers and strings into std::string so
 * that zero bytes compare correctly. Byte-exact tests replace the random source for a limited
 * scope. The last part exchanges messages with GnuPG when it is installed.
 */
#include "OXACryptor.h"

#include "OXABufferStream.h"
#include "OXARandomNumber.h"
#include "OXAStringStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A buffer of size 0 has a null address, which memcpy must not be given even for a count of 0.
OXABuffer BufferOf(const std::string& bytes_i)
{
    OXABuffer buffer(OXAUInt32(bytes_i.size()), 0);
    if (!bytes_i.empty())
        std::memcpy(buffer.GetAddress(), bytes_i.data(), bytes_i.size());
    return buffer;
}

// The count comes from the buffer, so zero bytes inside or at the end are kept. An empty buffer is
// handled apart because its address is null.
std::string BytesOf(const OXABuffer& buffer_i)
{
    return buffer_i.GetSize() ? std::string(static_cast<const char*>(buffer_i.GetAddress()), buffer_i.GetSize())
                              : std::string();
}

// Uses the stored length rather than the first zero byte, so text holding zero bytes compares in
// full.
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

// Reading uses a stream up, so each stream form gets a new one over the same bytes. The last call
// names no line end and so shows the default, CR LF.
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
    // Starts with other contents, so a decoder that added to the buffer or left it alone would
    // show, also for empty text.
    OXABuffer data = BufferOf("old contents");
    OXACryptor::Base64Decode(stream, data);
    return BytesOf(data);
}

} // namespace

TEST(OXACryptorSHA1, DigestBufferHoldsDigestAndZeroByte)
{
    // Starts larger than a digest, so the call must also set the size: 20 digest bytes and one
    // zero byte make 21.
    OXABuffer digest = BufferOf(std::string(40, 'x'));
    OXACryptor::SHA1Compute(BufferOf("abc"), digest);
    ASSERT_EQ(21u, digest.GetSize());
    EXPECT_EQ(std::string("\xA9\x99\x3E\x36\x47\x06\x81\x6A\xBA\x3E\x25\x71\x78\x50\xC2\x6C\x9C\xD0\xD8\x9D", 20) +
                  std::string(1, '\0'),
              BytesOf(digest));

    EXPECT_TRUE(OXACryptor::SHA1Verify(BufferOf("abc"), digest));
    // Changes one bit in the last digest byte, so a comparison that stopped early would be caught.
    digest[19] ^= 0x80;
    EXPECT_FALSE(OXACryptor::SHA1Verify(BufferOf("abc"), digest));
    // A digest buffer too short to hold a digest never matches.
    EXPECT_FALSE(OXACryptor::SHA1Verify(BufferOf("abc"), BufferOf(BytesOf(digest).substr(0, 19))));

    // Data without a block is valid input and gives the known digest of the empty message, which
    // begins DA 39 A3 EE.
    OXACryptor::SHA1Compute(OXABuffer(), digest);
    EXPECT_EQ(std::string("\xDA\x39\xA3\xEE", 4), BytesOf(digest).substr(0, 4));
}

TEST(OXACryptorBase64, ShortGroupsInEveryForm)
{
    // Three bytes make four characters. A group of two ends in one "=" and a group of one in two.
    // Lines this short get no line end in any of the four forms.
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
    // The encoder warns on stderr when its text has another length than it worked out beforehand,
    // so silence shows that the two agree for these sizes.
    testing::internal::CaptureStderr();
    // 57 bytes are 19 groups and fill one line of 76 characters exactly. 58 bytes add a line end
    // and a group of four, giving 76 + 2 + 4 = 82. 114 bytes fill two lines: 76 + 2 + 76 = 154.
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
    // The one line end starts at 76, so a search from 77 must find nothing more.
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
    // The count promises 60 bytes but the stream holds 10. The result is the correct text of those
    // 10 bytes, not one filled up to the promised length.
    std::string text = TextOf(OXACryptor::Base64Encode(shortStream, 60));
    std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(TextOf(OXACryptor::Base64Encode(BufferOf(bytes.substr(0, 10)))), text);
    EXPECT_EQ("\tFILE: \"src/OXACryptor\"\nSTATE WARNING: outIndex != encodedDataLength\n", warning);

    // A longer one is read only up to the count; the rest stays in the stream.
    OXABufferStream longStream(bytes.data(), 100);
    EXPECT_EQ(TextOf(OXACryptor::Base64Encode(BufferOf(bytes.substr(0, 58)))),
              TextOf(OXACryptor::Base64Encode(longStream, 58)));
    // Reading ahead would lose data for whoever uses the stream next: after 58 bytes the next one
    // must be number 58, counted from 0.
    char next = 0;
    ASSERT_TRUE(longStream.GetNextByte(next));
    EXPECT_EQ(bytes[58], next);

    OXABufferStream anyStream(bytes.data(), 100);
    // A negative count gives empty text instead of turning into a huge unsigned length.
    EXPECT_EQ("", TextOf(OXACryptor::Base64Encode(anyStream, -5)));
}

TEST(OXACryptorBase64, Decoding)
{
    // In "YW*j" the values are 24, 22, 0 and 35. They pack to 0x61, 0x60 and 0x23, which is "a`#":
    // a character outside the alphabet spoils its own bits but does not stop the decoding.
    struct { std::string text, bytes; } cases[] = {
        {"YW", ""},               // incomplete group dropped
        {"YWI=", "ab"},
        {"YQ==", "a"},
        {"YWJj\r\nYWJj", "abcabc"},
        {"\n\rYWJj\r\n", "abc"},  // line ends between groups skipped
        {"YW*j", "a`#"},          // outside the alphabet counts as 0
        {"YWJjYW", "abc"},
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.bytes, Decode(c.text)) << c.text;

    OXABufferStream stream("YWJj", 4);
    OXABuffer data;
    // This form takes a line end as well, but the result does not depend on it.
    OXACryptor::Base64Decode(stream, OXAString("ignored"), data);
    EXPECT_EQ("abc", BytesOf(data));
}

// 200001 bytes are 66667 full groups over thousands of lines, so an error in counting lines would
// add up. The form with bare LF must decode as well as the CR LF ones.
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
    // A blank or tab before a line end gets a soft break after it, since blanks at the end of a
    // line may be lost on the way. The real line end follows unchanged, so "x" and a blank give "x
    // =", then an empty line. Some punctuation that could stand as it is gets escaped too.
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

    // Both line lengths fit one rule, a break once 73 or more columns are filled. Single
    // characters stop at 73, while an escape that starts at column 72 runs on to 75. An escape is
    // never split over two lines.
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
    // A "=" before a line end or at the end of the text is a soft break and vanishes. Two
    // characters after "=" that are not hex digits give a zero byte, and small hex digits are
    // accepted.
    struct { std::string encoded, text; } cases[] = {
        {"a=3Db", "a=b"},
        {"ab=\r\ncd", "abcd"},
        {"x=ZZy", std::string("x\0y", 3)},
        {"x=3d", "x="},
        {"ab  \t\r\ncd", "ab\r\ncd"},  // blanks before a line end are dropped
        {"ab\r\n", "ab\r\n"},
        {"ab=4", "ab=4"},              // a cut escape is kept, nothing read past the end
        {"a=4\r\nb", "a=4\r\nb"},      // ... also at the end of a line
        {"a=", "a"},
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.text, TextOf(OXACryptor::QuotedPrintableDecode(StringOf(c.encoded)))) << c.encoded;

    // Holds what is easily lost: a byte above 127, a blank before a line end, a line long enough
    // to be broken, and a "=" that must not be read as an escape. The blank survives because the
    // encoder puts a soft break after it; the decoder would drop it otherwise.
    std::string text = "Price: 100 \xA3\r\nline with trailing blank \r\n" + std::string(200, 'z') + "=end";
    EXPECT_EQ(text, TextOf(OXACryptor::QuotedPrintableDecode(OXACryptor::QuotedPrintableEncode(StringOf(text)))));
}

TEST(OXACryptorHex, BothDirections)
{
    EXPECT_EQ("0xFE", TextOf(OXACryptor::CharToHexString(char(0xFE), true)));
    EXPECT_EQ("0A", TextOf(OXACryptor::CharToHexString('\n', false)));
    // The prefix is optional and at most two digits count, so "4142" gives 'A'. One digit is a
    // value by itself, and text without hex digits gives 0, which cannot be told from a real zero.
    struct { const char* text; char value; } cases[] = {
        {"0X41", 'A'}, {"0x41", 'A'}, {"41", 'A'}, {"fe", char(0xFE)}, {"4", 4}, {"0x", 0}, {"", 0}, {"zz", 0}, {"4142", 'A'},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.value, OXACryptor::HexStringToChar(c.text)) << c.text;
}

TEST(OXACryptorXOR, RepeatingKey)
{
    OXABuffer data = BufferOf("abcdefg");
    // The key starts over after three bytes: 'a', 'b' and 'c' with 1, 2 and 3 all give 0x60, and
    // 'd' meets 1 again and gives 0x65. Applying the same key twice restores the data.
    OXACryptor::XOR(data, "\x01\x02\x03", 3);
    EXPECT_EQ(std::string("\x60\x60\x60\x65\x67\x65\x66", 7), BytesOf(data));
    OXACryptor::XOR(data, "\x01\x02\x03", 3);
    EXPECT_EQ("abcdefg", BytesOf(data));

    // 0x20 switches the case of a letter. Had the second key byte been used, "b" would not have
    // become "B".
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
    // No data leaves the start value of the OpenPGP checksum, 0xB704CE.
    EXPECT_EQ(0xB704CEu, OXACryptor::CRC24(OXABuffer()));
    EXPECT_EQ(0x21CF02u, OXACryptor::CRC24(BufferOf("123456789")));
}

// ---------------------------------------------------------------------------
// CAST5 buffers and the text cipher

namespace {

// 16 characters, the full CAST5 key. The array also holds the closing zero byte, so the length
// comes from a string or is given as 16, not taken with sizeof.
const char kKey[] = "0123456789abcdef";

std::string Encipher(const std::string& data_i, const std::string& key_i = kKey)
{
    return TextOf(OXACryptor::CREncrypt(BufferOf(data_i), key_i.data(), OXAUInt16(key_i.size())));
}

// Hands back the buffer after a refusal too, since the tests check what is left in it. It starts
// as "previous", so an untouched buffer can be recognised.
bool Decipher(const std::string& text_i, std::string& data_o, const std::string& key_i = kKey)
{
    OXABuffer data = BufferOf("previous");
    bool deciphered = OXACryptor::CRDecrypt(StringOf(text_i), data, key_i.data(), OXAUInt16(key_i.size()));
    data_o = BytesOf(data);
    return deciphered;
}

const unsigned char* ourFixedRandomBytes = nullptr;
size_t ourFixedRandomOffset = 0;

// Deals out the 16 bytes round and round, and the position carries over from call to call. A fixed
// result therefore depends on the order and number of the random bytes drawn, not just on their
// values.
void FixedRandomBytes(void* bytes_o, OXAUInt32 count_i)
{
    for (OXAUInt32 i = 0; i < count_i; ++i)
        static_cast<unsigned char*>(bytes_o)[i] = ourFixedRandomBytes[(ourFixedRandomOffset++) % 16];
}

// Random bytes 0x10, 0x21, ... 0xF0, 0x01 for a byte-exact fixture.
const char kStoredSecretText[] = "rD1QIIJupLKZoTBg7EBT9l8/XSDzBHAL0TK=";

// Replaces the random source for as long as the object lives. Each one starts again at the first
// byte, so earlier use does not shift the results. The destructor withdraws the source even when
// an assertion leaves the scope early; otherwise later tests would get repeating prefixes.
struct FixedRandom {
    FixedRandom()
    {
        // Static, because the source function keeps using these bytes through a pointer after the
        // constructor returns.
        static const unsigned char bytes[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                                0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};
        ourFixedRandomBytes = bytes;
        ourFixedRandomOffset = 0;
        OXARandomNumber::SetByteSourceForTesting(FixedRandomBytes);
    }
    ~FixedRandom() { OXARandomNumber::SetByteSourceForTesting(nullptr); }
};

} // namespace

// Follows the sizes of the CAST5 class: 9 bytes become 26, and come back as 16 with 26 - 10 - 9 =
// 7 fill bytes, zeros or blanks as asked. Empty data enciphers to the bare prefix of 10 bytes,
// which Decipher reports as a failure although nothing was damaged.
TEST(OXACryptorCAST5, BufferCipherSizesAndFill)
{
    struct { size_t length; size_t cipherSize; } cases[] = {{0, 10}, {1, 18}, {8, 18}, {9, 26}, {16, 26}};
    for (auto& c : cases) {
        for (bool blankPad : {false, true}) {
            OXABuffer data = BufferOf(std::string(c.length, 'd'));
            OXACryptor::CAST5Cipher(data, kKey, 16, blankPad);
            ASSERT_EQ(c.cipherSize, data.GetSize()) << c.length;
            bool deciphered = OXACryptor::CAST5Decipher(data, kKey, 16);
            EXPECT_EQ(c.length > 0, deciphered) << c.length;
            if (c.length > 0)
                EXPECT_EQ(std::string(c.length, 'd') + std::string(c.cipherSize - 10 - c.length, blankPad ? ' ' : '\0'),
                          BytesOf(data));
            else
                EXPECT_EQ(10u, data.GetSize()) << "10 bytes or fewer are left as they are";
        }
    }

    OXABuffer data = BufferOf("abc");
    // The temporary key buffer lives until the end of the whole statement, so its address holds
    // during the call. "abc" and its zero byte are filled to 8 with more zeros, so the result
    // cannot show where the text ended.
    OXACryptor::CAST5CipherAddNull(data, BufferOf(kKey).GetAddress(), 16, false);
    ASSERT_TRUE(OXACryptor::CAST5Decipher(data, BufferOf(kKey)));
    EXPECT_EQ(std::string("abc\0\0\0\0\0", 8), BytesOf(data));
}

TEST(OXACryptorTextCipher, RoundTripAndFreshPrefix)
{
    std::string first = Encipher("secret");
    std::string second = Encipher("secret");
    // 6 bytes are filled to 8, the prefix makes them 18, and Base64 turns those into 24
    // characters.
    EXPECT_EQ(24u, first.size());
    EXPECT_NE(first, second);
    for (const std::string& text : {first, second}) {
        std::string data;
        EXPECT_TRUE(Decipher(text, data));
        EXPECT_EQ(std::string("secret\0\0", 8), data);
    }
    std::string data;
    EXPECT_FALSE(Decipher(first, data, "another key"));
    // A wrong key still sets the size of the data but leaves it all zeros, so no half-deciphered
    // bytes get out. The return value is what tells failure from real data.
    EXPECT_EQ(std::string(8, '\0'), data);
}

TEST(OXACryptorTextCipher, TextLengthsAndLineEnds)
{
    // A shape lists the line lengths, with "+" for each CR LF. 40 bytes give 50 enciphered and 68
    // characters. 41 give 58 and spill over into a second line. 104 give 114, exactly two full
    // lines, and there the text ends with a line end.
    struct { size_t length; std::string shape; } cases[] = {
        {0, "16"}, {1, "24"}, {8, "24"}, {9, "36"}, {16, "36"}, {40, "68"},
        {41, "76+4"}, {48, "76+4"}, {104, "76+76+"},
    };
    for (auto& c : cases) {
        std::string text = Encipher(std::string(c.length, 's'));
        std::string shape;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            shape += std::to_string(end - start) + "+";
        // Counts a last line that has no line end, which therefore gets no "+".
        if (start < text.size())
            shape += std::to_string(text.size() - start);
        EXPECT_EQ(c.shape, shape) << c.length << " bytes";
    }
}

TEST(OXACryptorTextCipher, Refusals)
{
    std::string data;
    std::string empty = Encipher("");
    ASSERT_EQ(16u, empty.size());
    // The bare prefix is refused as too short, so an empty secret does not come back as a success.
    // The 10 bytes seen below are still enciphered.
    EXPECT_FALSE(Decipher(empty, data));
    EXPECT_EQ(10u, data.size()) << "the decoded bytes are left";

    // Byte 8 of the ciphertext sits in Base64 character 11; byte 9 in 12.
    std::string text = Encipher("secret data");
    for (size_t index : {11, 12}) {
        std::string altered = text;
        // Picks another character of the alphabet in each case, so the text still decodes and the
        // prefix check has to find the change.
        altered[index] = altered[index] == 'A' ? 'B' : 'A';
        EXPECT_FALSE(Decipher(altered, data)) << index;
    }
    EXPECT_FALSE(Decipher("", data));
    EXPECT_FALSE(Decipher("YWJj", data));
    // Three decoded bytes are too few for a prefix and stay in the buffer, so a caller must not
    // take its contents for a result without looking at the return value.
    EXPECT_EQ("abc", data);
}

// Characters past the 16th play no part, and a short key is filled with zero bytes. Two long keys
// with the same first 16 characters are therefore the same key, and an empty key works as 16
// zeros. Texts already stored depend on this filling.
TEST(OXACryptorTextCipher, KeyIsCutOrFilledTo16Bytes)
{
    std::string data;
    std::string longKey = "0123456789abcdefEXTRA";
    EXPECT_TRUE(Decipher(Encipher("x", longKey), data, "0123456789abcdef"));
    EXPECT_TRUE(Decipher(Encipher("x", "short"), data, std::string("short\0\0\0\0\0\0\0\0\0\0\0", 16)));
    EXPECT_TRUE(Decipher(Encipher("x", ""), data, std::string(16, '\0')));
}

// A stored secret must stay readable: this text was made with fixed random
// bytes (CFB prefix 10 21 32 43 54 65 76 87) and checked with a separate
// CAST5 implementation.
TEST(OXACryptorTextCipher, StoredTextStaysReadable)
{
    std::string text;
    {
        // The fixed source ends with this block. Deciphering below runs without it, since the
        // prefix is read from the text and not drawn again.
        FixedRandom fixed;
        text = Encipher("stored secret");
    }
    EXPECT_EQ(kStoredSecretText, text);
    std::string data;
    EXPECT_TRUE(Decipher(kStoredSecretText, data));
    // 13 characters are filled to 16, so three zero bytes come back with the secret.
    EXPECT_EQ(std::string("stored secret\0\0\0", 16), data);
}

// ---------------------------------------------------------------------------
// OpenPGP passphrase messages

namespace {

// A byte string from a literal that may hold zero bytes.
template <size_t N>
std::string Raw(const char (&bytes_i)[N])
{
    // The array length counts the closing zero byte of the literal, so one is taken off. A plain C
    // string would end at the first zero byte within the packet data.
    return std::string(bytes_i, N - 1);
}

std::string Dearmor(const std::string& text_i)
{
    OXABuffer packets;
    // The buffer starts empty, so rejected armour shows as an empty result.
    OXACryptor::PGPAsciiDearmor(StringOf(text_i), packets);
    return BytesOf(packets);
}

std::string Armor(const std::string& packets_i)
{
    return TextOf(OXACryptor::PGPAsciiArmor(BufferOf(packets_i), OXACryptor::kPGPArmorMessage, OXAString()));
}

// The cipher call's own result is not looked at: the tests judge by the data. before_i is what the
// buffer holds beforehand, which tells a rejected message, where it stays, from one that was read.
std::string DecryptMessage(const std::string& text_i, const char* passphrase_i, const std::string& before_i = "before")
{
    OXABuffer data = BufferOf(before_i);
    OXACryptor::PGPDecryptWithPhrase(StringOf(text_i), passphrase_i, data);
    return BytesOf(data);
}

std::vector<std::string> Lines(const std::string& text_i)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text_i.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text_i.substr(start, end - start));
    // Marks a last line without CR LF, so a test comparing it fails when the closing line end is
    // missing.
    if (start < text_i.size())
        lines.push_back(text_i.substr(start) + "<no line end>");
    return lines;
}

} // namespace

TEST(OXACryptorPGP, MessageLayout)
{
    std::string text;
    {
        FixedRandom fixed;
        text = TextOf(OXACryptor::PGPEncryptWithPhrase(BufferOf("hello"), "pass", OXAString(), false));
    }
    std::vector<std::string> lines = Lines(text);
    // The five lines are the head, an empty line, one line of Base64, the checksum and the tail.
    // Without a version text, no header line stands before the empty one.
    ASSERT_EQ(5u, lines.size()) << text;
    EXPECT_EQ("-----BEGIN PGP MESSAGE-----", lines[0]);
    EXPECT_EQ("", lines[1]);
    // The 40 packet bytes make 14 groups, 56 characters. The checksum line is "=" and the four
    // characters for a 24-bit sum.
    EXPECT_EQ(56u, lines[2].size());
    EXPECT_EQ('=', lines[3][0]);
    EXPECT_EQ(5u, lines[3].size());
    EXPECT_EQ("-----END PGP MESSAGE-----", lines[4]);

    std::string packets = Dearmor(text);
    ASSERT_EQ(40u, packets.size());
    // First a marker packet with the 3 bytes "PGP", then a session-key packet of 12 bytes: version
    // 4, cipher 3 (CAST5), string-to-key 1 (salted), hash 2 (SHA-1). The salt fills its last 8
    // bytes. The salt is drawn before the prefix of the data, so it shows the first bytes of the
    // fixed source.
    EXPECT_EQ(Raw("\xA8\x03PGP\xC3\x0C\x04\x03\x01\x02"), packets.substr(0, 11));
    EXPECT_EQ("\x10\x21\x32\x43\x54\x65\x76\x87", packets.substr(11, 8)) << "the salt";
    // The header of the enciphered data: a two-byte length of 0x0012, the 10-byte prefix and
    // "hello" filled to 8. Together that is 5 + 14 + 3 + 18 = 40 bytes.
    EXPECT_EQ(Raw("\xA5\x00\x12"), packets.substr(19, 3));

    std::string withVersion = TextOf(OXACryptor::PGPEncryptWithPhrase(BufferOf("hello"), "pass", "OXA 1.0", false));
    EXPECT_EQ("Version: OXA 1.0", Lines(withVersion)[1]);
    EXPECT_EQ("", Lines(withVersion)[2]);
}

TEST(OXACryptorPGP, RoundTrip)
{
    std::string text = TextOf(OXACryptor::PGPEncryptWithPhrase(BufferOf("hello"), "pass", "OXA", false));
    EXPECT_EQ(std::string("hello\0\0\0", 8), DecryptMessage(text, "pass"));
    // A wrong passphrase replaces the earlier contents with zeros of the data's size, unlike
    // rejected armour, which leaves them.
    EXPECT_EQ(std::string(8, '\0'), DecryptMessage(text, "wrong")) << "the prefix check fails";

    std::string blanks = TextOf(OXACryptor::PGPEncryptWithPhrase(BufferOf("hello"), "pass", OXAString(), true));
    EXPECT_EQ("hello   ", DecryptMessage(blanks, "pass"));

    // Beyond 65,520 bytes the encrypted-data packet takes a four-byte length.
    std::string large = Counting(70001);
    std::string largeText = TextOf(OXACryptor::PGPEncryptWithPhrase(BufferOf(large), "pass", OXAString(), false));
    // The data packet starts after 5 bytes of marker and 14 of session key. 0xA6 stands for the
    // same packet type as 0xA5 but with a length of four bytes.
    EXPECT_EQ('\xA6', Dearmor(largeText).at(19));
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 70,000 bytes.
    // 70001 bytes are filled to 70008, hence the seven zeros.
    EXPECT_TRUE(large + std::string(7, '\0') == DecryptMessage(largeText, "pass"));
}

TEST(OXACryptorPGP, RejectedArmourLeavesTheOutput)
{
    std::string text = TextOf(OXACryptor::PGPEncryptWithPhrase(BufferOf("hello"), "pass", OXAString(), false));
    // Steps over CR LF and "=" to the first character of the checksum, so the data itself stays
    // intact and the sum alone is wrong.
    size_t checksum = text.find("\r\n=") + 3;
    std::string badChecksum = text;
    badChecksum[checksum] = badChecksum[checksum] == 'A' ? 'B' : 'A';
    std::string bareLF = text;
    // Takes out each CR and leaves its LF. Armour must have CR LF line ends, so text from a system
    // with bare LF needs converting first, as WithCRLF does further down.
    for (size_t at; (at = bareLF.find("\r\n")) != std::string::npos;)
        bareLF.erase(at, 1);
    // The tail must match in case, whereas the head may be in any case, as the next test shows.
    std::string lowerTail = text;
    lowerTail.replace(lowerTail.find("END PGP"), 7, "end pgp");
    for (const std::string& rejected : {badChecksum, bareLF, lowerTail, text.substr(0, text.size() / 2),
                                         std::string("no armour at all"), std::string()})
        EXPECT_EQ("before", DecryptMessage(rejected, "pass")) << rejected;
}

TEST(OXACryptorPGP, DearmorAcceptsHeadersAndAnyCaseHead)
{
    std::string packets = "\xA8\x03PGP";
    std::string text = Armor(packets);
    EXPECT_EQ(packets, Dearmor(text));
    std::string withHeaders = text;
    withHeaders.replace(withHeaders.find("\r\n") + 2, 0, "Version: GnuPG\r\nComment: two headers\r\n");
    // Header lines up to the empty line are skipped, and blanks or line ends around the armour do
    // no harm.
    EXPECT_EQ(packets, Dearmor("  \r\n" + withHeaders + "\r\n\t "));
    std::string lowerHead = text;
    // Replaces the first 19 characters and leaves "AGE-----" in capitals, so the head is in mixed
    // case.
    lowerHead.replace(0, 19, "-----begin pgp mess");
    EXPECT_EQ(packets, Dearmor(lowerHead));

    EXPECT_EQ("-----BEGIN PGP SIGNATURE-----",
              Lines(TextOf(OXACryptor::PGPAsciiArmor(BufferOf(packets), OXACryptor::kPGPArmorSignature, "")))[0]);
    EXPECT_EQ("-----END PGP PUBLIC KEY BLOCK-----",
              Lines(TextOf(OXACryptor::PGPAsciiArmor(BufferOf(packets), OXACryptor::kPGPArmorPublicKey, ""))).back());
}

TEST(OXACryptorPGP, PacketHeaders)
{
    // In the new format a first length byte from 192 to 223 takes a second: 0xDF 0xFF is (223 -
    // 192) * 256 + 255 + 192 = 8383. In the old format the two lowest bits choose the length
    // field: 0xA5 is tag 9 with two bytes, so 01 02 is 258. 0xA7 has no length and gives 0. Tags
    // without a listed type give type 0 but still their length, so they can be skipped.
    struct { std::string bytes; OXAUInt32 headerLength; int type; OXAUInt32 bodyLength; } cases[] = {
        {Raw("\xC3\x0C"), 2, 3, 12},                      // new format, one-byte length
        {Raw("\xC9\xC0\x00"), 3, 9, 192},                 // two-byte length
        {Raw("\xC9\xDF\xFF"), 3, 9, 8383},
        {Raw("\xCB\xFF\x00\x01\x00\x00"), 6, 11, 65536},  // four-byte length
        {Raw("\xFC\x05"), 2, 60, 5},                      // private tag 60
        {Raw("\xD4\x05"), 2, 0, 5},                       // tag 20 is not listed
        {Raw("\xA8\x03"), 2, 10, 3},                      // old format, one byte
        {Raw("\xA5\x01\x02"), 3, 9, 258},                 // two bytes
        {Raw("\xA6\x00\x01\x00\x00"), 5, 9, 65536},       // four bytes
        {Raw("\xA7"), 1, 9, 0},                           // no length field
        {Raw("\xBC\x01"), 2, 0, 1},                       // old tag 15
    };
    for (auto& c : cases) {
        // Two bytes in front make sure that reading starts at the offset and not at the beginning
        // of the buffer.
        OXABuffer packets = BufferOf(std::string("xx") + c.bytes);
        OXAUInt32 offset = 2, bodyLength = 99;
        OXACryptor::PGPPacketType type;
        EXPECT_EQ(c.headerLength, OXACryptor::PGPParsePacketHeader(packets, offset, type, bodyLength)) << c.bytes;
        EXPECT_EQ(2 + c.headerLength, offset);
        EXPECT_EQ(c.type, int(type));
        EXPECT_EQ(c.bodyLength, bodyLength);
    }

    // A refused header returns 0 and leaves the offset, so a loop over packets must stop at 0 or
    // it would read the same place again.
    std::string refused[] = {
        Raw("\x03\x0C"),  // top bit clear
        Raw("\xC9\xE0"),  // partial body length
        Raw("\xC9"),      // cut headers
        Raw("\xC9\xC0"),
        Raw("\xCB\xFF\x00\x01\x00"),
        Raw("\xA5\x01"),
        "",
    };
    for (const std::string& bytes : refused) {
        OXABuffer packets = BufferOf(bytes);
        OXAUInt32 offset = 0, bodyLength = 99;
        OXACryptor::PGPPacketType type;
        EXPECT_EQ(0u, OXACryptor::PGPParsePacketHeader(packets, offset, type, bodyLength)) << bytes;
        EXPECT_EQ(0u, offset);
    }
}

TEST(OXACryptorPGP, SessionKeyAndDataBodies)
{
    // The body is version, cipher, string-to-key, hash and an 8-byte salt. Cipher 0x0A comes out
    // as 0, and an unlisted string-to-key ends the reading after three bytes. The count returned
    // can be less than the body: the second case has 13 bytes and 12 are read.
    struct { std::string body; OXAUInt32 read; int algorithm, stringToKey, hash; } cases[] = {
        {Raw("\x04\x03\x01\x02SALTSALT"), 12, 3, 1, 2},
        {Raw("\x04\x03\x03\x08SALTSALT\x60"), 12, 3, 3, 2},  // hash 8 read as SHA-1; count not read
        {Raw("\x04\x0A\x00\x03"), 4, 0, 0, 3},
        {Raw("\x04\x07\x65"), 3, 7, 0, 0},                     // no hash read
    };
    for (auto& c : cases) {
        OXABuffer packets = BufferOf(c.body);
        OXAUInt32 offset = 0;
        OXAUInt8 version = 0;
        OXACryptor::PGPSymmetricKeyAlgorithm algorithm;
        OXACryptor::PGPStringToKeyAlgorithm stringToKey;
        OXACryptor::PGPHashAlgorithm hash = OXACryptor::PGPHashAlgorithm(0); // not a hash: shows it was left alone
        OXABuffer salt;
        EXPECT_EQ(c.read, OXACryptor::PGPParseSKESPacket(packets, offset, OXAUInt32(c.body.size()), version, algorithm,
                                                          stringToKey, hash, salt));
        EXPECT_EQ(c.read, offset);
        EXPECT_EQ(4, version);
        EXPECT_EQ(c.algorithm, int(algorithm));
        EXPECT_EQ(c.stringToKey, int(stringToKey));
        EXPECT_EQ(c.hash, int(hash));
        EXPECT_EQ(c.read == 12 ? "SALTSALT" : "", BytesOf(salt));
    }

    OXABuffer cut = BufferOf(Raw("\x04\x03\x01\x02SALT"));
    OXAUInt32 offset = 0;
    OXAUInt8 version = 0;
    OXACryptor::PGPSymmetricKeyAlgorithm algorithm;
    OXACryptor::PGPStringToKeyAlgorithm stringToKey;
    OXACryptor::PGPHashAlgorithm hash;
    OXABuffer salt;
    // The header promised 12 bytes but 8 are there, so nothing is read and the offset stays.
    EXPECT_EQ(0u, OXACryptor::PGPParseSKESPacket(cut, offset, 12, version, algorithm, stringToKey, hash, salt));
    EXPECT_EQ(0u, offset);

    OXABuffer packets = BufferOf("headerBODY");
    OXABuffer body = BufferOf("unchanged");
    offset = 6;
    // From offset 6, five bytes would reach one past the ten in the buffer. The call changes
    // neither offset nor body, while four bytes end exactly at the last one.
    EXPECT_EQ(0u, OXACryptor::PGPParseSEDPacket(packets, offset, 5, body));
    EXPECT_EQ(6u, offset);
    EXPECT_EQ("unchanged", BytesOf(body));
    EXPECT_EQ(4u, OXACryptor::PGPParseSEDPacket(packets, offset, 4, body));
    EXPECT_EQ(10u, offset);
    EXPECT_EQ("BODY", BytesOf(body));
}

TEST(OXACryptorPGP, SaltedStringToKey)
{
    OXABuffer key = BufferOf("untouched");
    OXABuffer salt = BufferOf("SALTSALT");
    // Three requests that are not supported: an iterated string-to-key, a hash other than SHA-1,
    // and a salt that is not 8 bytes long. Each leaves the key as it was, so a caller must not use
    // the buffer without knowing that it was filled.
    OXACryptor::PGPSaltPhrase("pass", OXACryptor::kPGPStringToKeyIteratedSalted, OXACryptor::kPGPHashSHA1, salt, key);
    OXACryptor::PGPSaltPhrase("pass", OXACryptor::kPGPStringToKeySalted, OXACryptor::kPGPHashMD5, salt, key);
    OXACryptor::PGPSaltPhrase("pass", OXACryptor::kPGPStringToKeySalted, OXACryptor::kPGPHashSHA1, BufferOf("SALT"), key);
    EXPECT_EQ("untouched", BytesOf(key));

    OXACryptor::PGPSaltPhrase("pass", OXACryptor::kPGPStringToKeySalted, OXACryptor::kPGPHashSHA1, salt, key);
    OXABuffer expected;
    // The key is the SHA-1 of the salt followed by the passphrase. The buffer keeps the zero byte
    // of SHA1Compute, so it has 21 bytes, of which CAST5 can use 16.
    OXACryptor::SHA1Compute(BufferOf("SALTSALTpass"), expected);
    EXPECT_EQ(BytesOf(expected), BytesOf(key));
    EXPECT_EQ(21u, key.GetSize());
}

// Messages this code cannot read give no decipherment: an iterated
// string-to-key, an enciphered session key in the session-key packet, a body
// that reaches past the packets.
TEST(OXACryptorPGP, UnsupportedOrDamagedMessages)
{
    // Cuts a good message at its packet borders, 5 bytes of marker and 14 of session key, so each
    // case below can damage one part and keep the others.
    std::string message = Dearmor(TextOf(OXACryptor::PGPEncryptWithPhrase(BufferOf("hello"), "pass", "", false)));
    std::string marker = message.substr(0, 5);
    std::string sessionKey = message.substr(5, 14);
    std::string data = message.substr(19);

    std::string iterated = sessionKey;
    // Bytes 0 and 1 are the packet header, so byte 4 is the string-to-key. It becomes 3, iterated,
    // which carries one more byte for the count; the length therefore goes from 12 to 13.
    iterated[1] = 0x0D;
    iterated[4] = 0x03;
    iterated += '\x60';
    EXPECT_EQ("before", DecryptMessage(Armor(marker + iterated + data), "pass"));

    std::string withEncipheredKey = sessionKey;
    // 17 more bytes in the body, with the length raised to 29 to match. The packet stays well
    // formed, so it must be refused for what it holds.
    withEncipheredKey[1] = 0x0C + 17;
    withEncipheredKey += std::string(17, 'k');
    EXPECT_EQ("before", DecryptMessage(Armor(marker + withEncipheredKey + data), "pass"));

    std::string tooLong = data;
    // The length now says 64 where 18 bytes follow. The buffer starts empty here, so any byte read
    // from beyond the packets would show.
    tooLong[2] = '\x40';
    EXPECT_EQ(std::string(), DecryptMessage(Armor(marker + sessionKey + tooLong), "pass", "")) << "nothing read past the end";

    // With no session-key packet the body stays enciphered.
    EXPECT_EQ(data.substr(3), DecryptMessage(Armor(marker + data), "pass"));
    // The packets may come in any order around unknown ones.
    std::string unknown = "\xBC\x02zz";
    // The unknown packet is passed over by its length. The session-key packet still stands before
    // the data it is needed for.
    EXPECT_EQ(std::string("hello\0\0\0", 8), DecryptMessage(Armor(unknown + sessionKey + marker + data), "pass"));
}

// ---------------------------------------------------------------------------
// OpenPGP passphrase messages against GnuPG, in both directions. Skipped when
// gpg is not installed; GnuPG runs with a private home in a temporary folder.

namespace {

const char kPassphrase[] = "correct horse";

// Walks the folders of PATH and gives the first match as a path, because execv in Run does no
// searching. An empty entry means the current folder, as it does for a shell.
bool FindProgram(const char* name_i, std::string& path_o)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name_i;
        if (access(candidate.c_str(), X_OK) == 0) {
            path_o = candidate;
            return true;
        }
    }
    return false;
}

// A file that is missing or cannot be opened gives an empty string, which DecryptWithGnuPG relies
// on when gpg wrote nothing.
std::string ReadFile(const std::string& path_i)
{
    std::ifstream file(path_i, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path_i, const std::string& bytes_i)
{
    std::ofstream file(path_i, std::ios::binary | std::ios::trunc);
    file << bytes_i;
}

void RemoveTree(const std::string& path_i)
{
    if (DIR* folder = opendir(path_i.c_str())) {
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            std::string child = path_i + "/" + name;
            struct stat status;
            // lstat looks at the link and not at its target, so a symbolic link to a folder is
            // removed as a link and nothing outside the tree is touched.
            if (lstat(child.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
                RemoveTree(child);
            else
                unlink(child.c_str());
        }
        closedir(folder);
    }
    // Comes last, since rmdir needs an empty folder. Failures are ignored because this is cleaning
    // up.
    rmdir(path_i.c_str());
}

// Puts a CR before each LF that has none, so text already in CR LF form comes out unchanged.
// GnuPG's armour needs it here because PGPDecryptWithPhrase rejects bare LF.
std::string WithCRLF(const std::string& text_i)
{
    std::string result;
    for (char c : text_i) {
        if (c == '\n' && (result.empty() || result.back() != '\r'))
            result += '\r';
        result += c;
    }
    return result;
}

// An OpenPGP literal-data packet (binary, no file name, date 0) whose length
// runs to the end of the enciphered data, so the pad bytes become part of it.
std::string LiteralPacketToTheEnd(const std::string& data_i)
{
    // The literal is split after 0xAF because "b" is a hex digit and would be taken into the
    // escape. Then come the format "b", a name length of 0 and four date bytes, which makes 7 with
    // the header. The low bits of 0xAF say that no length is given.
    return std::string("\xAF" "b\0\0\0\0\0", 7) + data_i;
}

// The data of the literal-data packet at the start of bytes_i; false when
// there is none.
bool LiteralData(const std::string& bytes_i, std::string& data_o)
{
    if (bytes_i.size() < 2)
        return false;
    unsigned char header = static_cast<unsigned char>(bytes_i[0]);
    size_t offset, length;
    // Reads the forms with short lengths: the new format with one length byte, and the old one
    // with one or two. Other length forms count as no literal packet.
    if ((header & 0xC0) == 0xC0 && (header & 0x3F) == 11 && static_cast<unsigned char>(bytes_i[1]) < 192) {
        length = static_cast<unsigned char>(bytes_i[1]);
        offset = 2;
    } else if ((header & 0xC0) == 0x80 && ((header >> 2) & 15) == 11 && (header & 3) <= 1) {
        offset = (header & 3) == 0 ? 2 : 3;
        length = static_cast<unsigned char>(bytes_i[1]);
        if (offset == 3)
            length = (length << 8) | static_cast<unsigned char>(bytes_i[2]);
    } else {
        return false;
    }
    // The body holds at least 6 bytes: the format, the name length and four for the date. The name
    // length is tested separately below, as it comes from the packet and could point past its end.
    if (offset + length > bytes_i.size() || length < 6)
        return false;
    size_t nameLength = static_cast<unsigned char>(bytes_i[offset + 1]);
    size_t dataStart = offset + 2 + nameLength + 4;
    if (dataStart > offset + length)
        return false;
    data_o = bytes_i.substr(dataStart, offset + length - dataStart);
    return true;
}

// Runs GnuPG in a private home folder that SetUp makes and TearDown removes, so the user's own
// keys and settings are not used. The helpers exchange data with gpg through files in that folder,
// and its output gathers in one log that failing assertions print. Each test gets a new fixture
// object, and with it a new home.
class OXACryptorGnuPG : public testing::Test {
protected:
    void SetUp() override
    {
        if (!FindProgram("gpg", myGPG))
            GTEST_SKIP() << "gpg is not installed";
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X's.
        char folder[] = "/tmp/oxa-gnupg-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        myHome = folder;
    }

    void TearDown() override
    {
        // TearDown also runs after a skip or a failed SetUp. An empty home means that no folder
        // was made, and without this test RemoveTree would get an empty path.
        if (myHome.empty())
            return;
        // A gpg-agent started for this home ends with it.
        std::string gpgconf;
        // The agent has its socket in the home folder, so it is stopped before the folder goes.
        // Without a socket there is nothing to stop.
        if (access((myHome + "/S.gpg-agent").c_str(), F_OK) == 0 && FindProgram("gpgconf", gpgconf))
            Run({gpgconf, "--kill", "gpg-agent"});
        RemoveTree(myHome);
    }

    // Runs a program with GNUPGHOME set to the private home, output to a log;
    // gives its exit status (-1 when it did not end within a minute).
    int Run(const std::vector<std::string>& arguments_i)
    {
        // Starts the program directly and not through a shell, so passphrases with blanks need no
        // quoting. The first argument must be a full path, as execv does not search.
        pid_t child = fork();
        if (child < 0)
            return -1;
        if (child == 0) {
            setenv("GNUPGHOME", myHome.c_str(), 1);
            int input = open("/dev/null", O_RDONLY);
            int log = open((myHome + "/gpg.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (input < 0 || log < 0)
                _exit(126);
            dup2(input, 0);
            dup2(log, 1);
            dup2(log, 2);
            std::vector<char*> argv;
            for (const std::string& argument : arguments_i)
                argv.push_back(const_cast<char*>(argument.c_str()));
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // Looks 600 times with a tenth of a second between, one minute in all, so a gpg that waits
        // for input cannot hang the tests.
        for (int waited = 0; waited < 600; ++waited) {
            int status = 0;
            pid_t ended = waitpid(child, &status, WNOHANG);
            if (ended == child)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (ended < 0 && errno != EINTR)
                return -1;
            usleep(100000);
        }
        kill(child, SIGKILL);
        // Collects the killed child, which would stay behind as a zombie.
        waitpid(child, nullptr, 0);
        return -1;
    }

    std::string Log() { return ReadFile(myHome + "/gpg.log"); }

    // The armoured message GnuPG makes of data_i: CAST5, salted SHA-1
    // string-to-key, no compression, no integrity packet.
    std::string EncryptWithGnuPG(const std::string& data_i)
    {
        WriteFile(myHome + "/plain", data_i);
        EXPECT_EQ(0, Run({myGPG, "--batch", "--rfc2440", "--passphrase", kPassphrase, "--symmetric", "--cipher-algo",
                          "CAST5", "--s2k-mode", "1", "--s2k-digest-algo", "SHA1", "--compress-algo", "none",
                          "--armor", "--yes", "-o", myHome + "/message.asc", myHome + "/plain"}))
            << Log();
        return ReadFile(myHome + "/message.asc");
    }

    // GnuPG's reading of an armoured message; false when it fails.
    bool DecryptWithGnuPG(const std::string& message_i, const char* passphrase_i, std::string& data_o)
    {
        WriteFile(myHome + "/message.asc", message_i);
        // Removes the output of an earlier call; if gpg then fails without writing, the test does
        // not read old data as new.
        unlink((myHome + "/decrypted").c_str());
        // The messages carry no integrity packet, which GnuPG would otherwise treat as an error
        // even when the data deciphers well.
        int status = Run({myGPG, "--batch", "--passphrase", passphrase_i, "--ignore-mdc-error", "--yes", "-o",
                          myHome + "/decrypted", "--decrypt", myHome + "/message.asc"});
        data_o = ReadFile(myHome + "/decrypted");
        return status == 0;
    }

    std::string myGPG;
    std::string myHome;
};

} // namespace

TEST_F(OXACryptorGnuPG, ReadsMessagesMadeByGnuPG)
{
    // The sizes reach both length forms that LiteralData reads: 300 and 5000 bytes do not fit a
    // one-byte length.
    for (size_t length : {1, 22, 300, 5000}) {
        std::string data;
        for (size_t i = 0; i < length; ++i)
            data += char('A' + i % 26);
        std::string message = EncryptWithGnuPG(data);
        ASSERT_NE(std::string::npos, message.find("BEGIN PGP MESSAGE")) << Log();

        OXABuffer deciphered;
        OXACryptor::PGPDecryptWithPhrase(WithCRLF(message).c_str(), kPassphrase, deciphered);
        std::string packet = BytesOf(deciphered);
        std::string literal;
        ASSERT_TRUE(LiteralData(packet, literal)) << length << " bytes";
        EXPECT_EQ(data, literal);

        OXABuffer wrong;
        OXACryptor::PGPDecryptWithPhrase(WithCRLF(message).c_str(), "wrong", wrong);
        // The size is not fixed here. Whatever comes back must be zeros, so an empty buffer passes
        // too.
        EXPECT_EQ(std::string(wrong.GetSize(), '\0'), BytesOf(wrong));
    }
}

TEST_F(OXACryptorGnuPG, GnuPGReadsOurMessages)
{
    struct { std::string data; bool blankPad; } cases[] = {
        {"Hello from OXA", false}, {"eight by", false}, {"blank filled", true}, {std::string(1000, 'x'), false},
    };
    for (auto& c : cases) {
        std::string packet = LiteralPacketToTheEnd(c.data);
        OXAString message = OXACryptor::PGPEncryptWithPhrase(BufferOf(packet), kPassphrase, "OXA 1.0", c.blankPad);
        // The fill up to a multiple of 8: "Hello from OXA" has 14 bytes and the packet 21, so 8 -
        // 5 = 3. The outer remainder turns 8 into 0 when nothing is missing.
        size_t fill = (8 - packet.size() % 8) % 8;

        std::string decrypted;
        ASSERT_TRUE(DecryptWithGnuPG(std::string(message.GetCStringAccess(), message.GetLength()), kPassphrase,
                                     decrypted))
            << Log();
        // The literal packet has no length and runs to the end, so GnuPG returns the fill as part
        // of the data.
        EXPECT_EQ(c.data + std::string(fill, c.blankPad ? ' ' : '\0'), decrypted);

        EXPECT_FALSE(DecryptWithGnuPG(std::string(message.GetCStringAccess(), message.GetLength()), "wrong", decrypted));
    }
}
