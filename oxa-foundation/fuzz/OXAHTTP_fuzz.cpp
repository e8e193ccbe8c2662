// The HTTP client's reading of replies on any bytes: each reply as the
// networking stream reads it (its code, then the text), taken by the client
// as Process takes it, redirections followed. The input holds up to a dozen
// replies separated by NUL bytes; the URL moves with every redirection.
#include "OXAFuzzSupport.h"

#include "OXAHTTP.h"
#include "OXANetworkingStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data_i, std::size_t size_i)
{
    OXAFuzzInput input(data_i, size_i);
    const OXAUInt8 choice = input.TakeByte();
    OXAHTTP http;
    http.SetMethod(static_cast<OXAHTTP::OXAHTTPMethod>(choice % 5));
    http.SetURL("http://127.0.0.1:8080/start?x=1");
    http.SetAuthorization(OXAHTTP::kBasicAuthorization, "user", "secret");
    const bool follow = (choice & 0x80) == 0;

    OXAUInt32 redirections = 0;
    for (int reply = 0; reply <= static_cast<int>(kOXAMaximumRedirections) + 1 && !input.IsAtEnd(); ++reply) {
        OXAString text;
        const OXAUInt32 code = OXANetworkingStream::ReadResponseCode(input.TakePiece(), text);
        const bool redirected = http.TakeReply(code, text, follow, redirections);
        OXA_FUZZ_CHECK(redirections <= kOXAMaximumRedirections);
        if (!redirected) {
            OXA_FUZZ_CHECK(http.GetResponseData().GetLength() <= text.GetLength());
            break;
        }
    }
    return 0;
}
