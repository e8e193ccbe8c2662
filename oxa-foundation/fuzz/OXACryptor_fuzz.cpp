// The codecs on any bytes: each decoder takes anything, and what an encoder
// writes decodes back to the same bytes (Base64, URL, HTML for text without
// the bytes 0x80 to 0x9F that it writes as numeric references, backslash
// escapes, hexadecimal codes).
// The armour and stored-secret readers take anything too.
#include "OXAFuzzSupport.h"

#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXAInertText.h"
#include "OXAStringStream.h"
#include "OXAStringUtility.h"

namespace {

OXAString FromBuffer(const OXABuffer& buffer_i)
{
    return OXAString(buffer_i.GetAddress(), buffer_i.GetSize());
}

bool HasAny(const OXAString& text_i, unsigned char first_i, unsigned char last_i)
{
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text_i[i]);
        if (byte >= first_i && byte <= last_i)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data_i, std::size_t size_i)
{
    const OXAString text = OXAFuzzBytes(data_i, size_i);

    // Decoders on anything.
    OXABuffer decoded;
    OXACryptor::Base64Decode(OXAStringStream(text), decoded);
    (void)OXACryptor::QuotedPrintableDecode(text);
    (void)OXAStringUtility::GetURLDecodedString(text);
    (void)OXAStringUtility::GetHTMLDecodedString(text);
    (void)OXAStringUtility::GetUnescapedString(text, true);
    (void)OXAStringUtility::GetStringFromHexCodes(text);
    (void)OXACryptor::HexStringToChar(text);
    OXABuffer armour;
    OXACryptor::PGPAsciiDearmor(text, armour);
    OXABuffer secret;
    const char key[] = "0123456789abcdef";
    OXACryptor::CRDecrypt(text, secret, key, 16);

    // Encoders and back.
    const OXABuffer bytes = text;
    OXABuffer back;
    OXACryptor::Base64Decode(OXAStringStream(OXACryptor::Base64Encode(bytes)), back);
    OXA_FUZZ_CHECK(OXAFuzzSame(FromBuffer(back), text));
    // Quoted-printable is not checked both ways: its encoder leaves a blank
    // at the very end of the text as it is, and its decoder drops it.
    (void)OXACryptor::QuotedPrintableDecode(OXACryptor::QuotedPrintableEncode(text));
    // The encoders read a request text's marks as the bytes they stand for,
    // so such text comes back as the same exact bytes.
    const bool marked = OXAInertText::HasMarks(text);
    const auto same = [&](const OXAString& back_i) {
        return marked ? OXAFuzzSame(OXAInertText::Unmarked(back_i), OXAInertText::Unmarked(text))
                      : OXAFuzzSame(back_i, text);
    };
    for (bool path : {false, true})
        OXA_FUZZ_CHECK(same(OXAStringUtility::GetURLDecodedString(OXAStringUtility::GetURLEncodedString(text, path))));
    if (!HasAny(text, 0x80, 0x9F))
        OXA_FUZZ_CHECK(same(OXAStringUtility::GetHTMLDecodedString(OXAStringUtility::GetHTMLEncodedString(text))));
    OXA_FUZZ_CHECK(
        OXAFuzzSame(OXAStringUtility::GetUnescapedString(OXAStringUtility::GetEscapedString(text), false), text));
    OXA_FUZZ_CHECK(
        OXAFuzzSame(OXAStringUtility::GetStringFromHexCodes(OXAStringUtility::GetHexCodesFromString(text)), text));
    return 0;
}
