/*
 * Speaks the service manager's notification protocol: short texts sent as single datagrams to a
 * Unix socket. Rebound_Initialize stores the address that the other calls use and must succeed
 * first. Rebound_OpenTimer arms the watchdog and prepares the text with which Rebound_CloseTimer
 * later switches it off; Rebound_SetTimer rearms it in between. The address and the closing text
 * are shared by the whole process without a lock.
 */
#include "ReboundClient.h"

#include "TickWardenSettings.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tickwarden;

namespace {

constexpr char kWaitingStatus[] = "STATUS=OXA keep-alive: waiting";
constexpr std::size_t kDatagramSize = 256;

sockaddr_un ourAddress;
socklen_t ourAddressLength = 0;
bool ourHasAddress = false;
// Written at open, so that closing needs nothing of the timer's name.
char ourCloseDatagram[kDatagramSize] = "WATCHDOG_USEC=0";

std::int32_t SendDatagram(const char* bytes_i, std::size_t length_i)
{
    // A new socket for each datagram, so no connection state is kept between calls.
    const int descriptor = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return errno;
    // Bounds the wait when the receiver's queue is full; the caller's loop would otherwise hang
    // here.
    const timeval bound = {kSendTimeoutSeconds, 0};
    std::int32_t status = 0;
    if (setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound) != 0)
        status = errno;
    if (status == 0) {
        const ssize_t sent = sendto(descriptor, bytes_i, length_i, MSG_NOSIGNAL,
                                    reinterpret_cast<const sockaddr*>(&ourAddress), ourAddressLength);
        if (sent < 0)
            status = errno;
        else if (static_cast<std::size_t>(sent) != length_i)
            status = EMSGSIZE;
    }
    close(descriptor);
    return status;
}

std::int32_t Send(const char* text_i)
{
    if (!ourHasAddress)
        return kNoDaemonAddress;
    return SendDatagram(text_i, std::strlen(text_i));
}

} // namespace

std::int32_t Rebound_Initialize(const char* socketPath_i)
{
    // Cleared first, so that a failed call leaves no earlier address in use.
    ourHasAddress = false;
    const std::size_t length = socketPath_i ? std::strlen(socketPath_i) : 0;
    // The path must leave room for its terminating zero, which the address length below counts as
    // well.
    if (length == 0 || length >= sizeof ourAddress.sun_path)
        return 1;
    std::memset(&ourAddress, 0, sizeof ourAddress);
    ourAddress.sun_family = AF_UNIX;
    std::memcpy(ourAddress.sun_path, socketPath_i, length);
    ourAddressLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length + 1);
    ourHasAddress = true;
    // Doubles as a test that somebody listens on the socket.
    if (Send(kWaitingStatus) != 0) {
        ourHasAddress = false;
        return 1;
    }
    return 0;
}

std::uint32_t Rebound_OpenTimer(const char* name_i)
{
    if (!ourHasAddress)
        return 0;
    const char* name = name_i ? name_i : "";
    char open[kDatagramSize];
    const int openLength = std::snprintf(open, sizeof open, "WATCHDOG_USEC=%llu\nWATCHDOG=1\nSTATUS=%s: armed",
                                         kRearmSeconds * 1000000ULL, name);
    char close[kDatagramSize];
    const int closeLength = std::snprintf(close, sizeof close, "WATCHDOG_USEC=0\nSTATUS=%s: off", name);
    // Both texts are checked before anything is sent: a name too long for either must not leave a
    // watchdog armed that has no matching closing text.
    if (openLength < 0 || static_cast<std::size_t>(openLength) >= sizeof open || closeLength < 0
        || static_cast<std::size_t>(closeLength) >= sizeof close)
        return 0;
    if (Send(open) != 0)
        return 0;
    // Copied with its terminating zero, and only once the watchdog is armed.
    std::memcpy(ourCloseDatagram, close, static_cast<std::size_t>(closeLength) + 1);
    return kTimerIdentifier;
}

// There is one watchdog, so the identifier is ignored. Seconds become microseconds: 10 gives
// 10000000.
std::int32_t Rebound_SetTimer(std::uint32_t, std::uint32_t seconds_i)
{
    char rearm[kDatagramSize];
    std::snprintf(rearm, sizeof rearm, "WATCHDOG_USEC=%llu\nWATCHDOG=1",
                  static_cast<unsigned long long>(seconds_i) * 1000000ULL);
    return Send(rearm);
}

std::int32_t Rebound_CloseTimer(std::uint32_t)
{
    return Send(ourCloseDatagram);
}
