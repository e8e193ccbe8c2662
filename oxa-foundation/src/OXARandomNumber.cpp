/*
 * Fills buffers with random bytes and builds nonnegative 31-bit numbers from them. GetNextNumber
 * draws through GetRandomBytes, so a test source, held in one process-wide atomic, steers both;
 * without one the bytes come from getrandom.
 */
#include "OXARandomNumber.h"

#include "OXADebug.h"

#include <atomic>
#include <cerrno>
#include <sys/random.h>

namespace {

std::atomic<OXARandomNumber::ByteSource> ourTestByteSource{nullptr};

void GetSystemRandomBytes(void* bytes_o, OXAUInt32 count_i)
{
    unsigned char* next = static_cast<unsigned char*>(bytes_o);
    while (count_i > 0) {
        ssize_t got = getrandom(next, count_i, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            OXA_UNEXPECTED_STATE("getrandom failed");
        }
        // getrandom may deliver less than was asked for, so pointer and remainder move by what
        // arrived and the loop asks again.
        next += got;
        count_i -= static_cast<OXAUInt32>(got);
    }
}

} // namespace

OXARandomNumber::OXARandomNumber() {}

OXARandomNumber::~OXARandomNumber() {}

void OXARandomNumber::GetRandomBytes(void* bytes_o, OXAUInt32 count_i)
{
    OXA_ASSERT_STATE(bytes_o != nullptr || count_i == 0);
    ByteSource source = ourTestByteSource.load();
    if (source)
        source(bytes_o, count_i);
    else
        GetSystemRandomBytes(bytes_o, count_i);
}

void OXARandomNumber::SetByteSourceForTesting(ByteSource source_i)
{
    ourTestByteSource.store(source_i);
}

OXASInt64 OXARandomNumber::GetNextNumber()
{
    unsigned char bytes[4];
    GetRandomBytes(bytes, sizeof bytes);
    // The first byte is the highest on any machine; clearing the top bit below gives 0 to
    // 2147483647, so hex bytes 80 00 00 01 give 1.
    OXAUInt32 value = (static_cast<OXAUInt32>(bytes[0]) << 24) | (static_cast<OXAUInt32>(bytes[1]) << 16) |
                      (static_cast<OXAUInt32>(bytes[2]) << 8) | static_cast<OXAUInt32>(bytes[3]);
    return static_cast<OXASInt64>(value & 0x7FFFFFFFu);
}
