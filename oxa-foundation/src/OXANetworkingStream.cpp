#include "OXANetworkingStream.h"

#include "OXALogFile.h"
#include "OXASettings.h"
#include "OXAStringUtility.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr OXAUInt32 kPieceSize = 4096;
// Only the start of a reply is examined for its code.
constexpr OXAUInt32 kCodeScanLength = 15;
constexpr OXAUInt32 kLoggedReplyLength = 250;

typedef std::chrono::steady_clock Clock;

bool IsBlankOrTab(char character_i)
{
    return character_i == ' ' || character_i == '\t';
}

OXAUInt32 ReadDigits(const OXAString& text_i, OXAUInt32& offset_io)
{
    OXAUInt32 number = 0;
    while (offset_io < text_i.GetLength() && OXAStringUtility::IsDigit(text_i[offset_io])) {
        number = number * 10 + static_cast<OXAUInt32>(text_i[offset_io] - '0');
        ++offset_io;
    }
    return number;
}

// Reads the reply code at the start of text_i and gives the number of
// characters that count as consumed: "220 ready" consumes "220";
// "HTTP/1.0 404 ..." reads 404 after the first word but consumes nothing, so
// the caller keeps the whole reply; "+OK ready" reads 0. An empty text, or a
// first word with no blank after it, reads 0.
OXAUInt32 CrackNum(const OXAString& text_i, OXAUInt32& code_o)
{
    const OXAUInt32 length = text_i.GetLength();
    OXAUInt32 offset = 0;
    while (offset < length && IsBlankOrTab(text_i[offset]))
        ++offset;
    if (offset < length && OXAStringUtility::IsDigit(text_i[offset])) {
        code_o = ReadDigits(text_i, offset);
        return offset;
    }
    while (offset < length && !IsBlankOrTab(text_i[offset]))
        ++offset;
    while (offset < length && IsBlankOrTab(text_i[offset]))
        ++offset;
    code_o = ReadDigits(text_i, offset);
    return 0;
}

// A bound of 0 is taken as 1 ms.
Clock::time_point DeadlineAfter(OXAUInt32 milliseconds_i)
{
    return Clock::now() + std::chrono::milliseconds(std::max<OXAUInt32>(milliseconds_i, 1));
}

OXASInt64 MillisecondsUntil(Clock::time_point deadline_i)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline_i - Clock::now()).count();
}

// poll() for one event, retried after signals until the deadline.
// Gives poll's result: 1 ready, 0 timed out, -1 failed.
int PollUntil(int socket_i, short events_i, Clock::time_point deadline_i, OXAUInt32 sliceLimit_i)
{
    for (;;) {
        const OXASInt64 remaining = MillisecondsUntil(deadline_i);
        if (remaining <= 0)
            return 0;
        pollfd entry{socket_i, events_i, 0};
        const int result = poll(&entry, 1, static_cast<int>(std::min<OXASInt64>(remaining, sliceLimit_i)));
        if (result < 0 && errno == EINTR)
            continue;
        return result;
    }
}

bool SetBlocking(int socket_i, bool blocking_i)
{
    const int flags = fcntl(socket_i, F_GETFL, 0);
    if (flags < 0)
        return false;
    return fcntl(socket_i, F_SETFL, blocking_i ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

// gethostname or getdomainname through a zero-filled buffer; false, with the
// name unchanged, when the query fails.
bool ReadMachineName(int (*query_i)(char*, size_t), OXAString& name_o)
{
    char buffer[256];
    std::memset(buffer, 0, sizeof buffer);
    if (query_i(buffer, sizeof buffer - 1) != 0)
        return false;
    name_o = buffer;
    return true;
}

} // namespace

OXANetworkingStream* OXANetworkingStream::Open(const OXAIPAddress& address_i, OXAUInt16 port_i, bool unused_i,
                                               bool readGreeting_i, OXALogFile* log_i,
                                               OXAUInt32 connectTimeout_i, OXAUInt32 replyTimeout_i)
{
    OXANetworkingStream* stream =
        new OXANetworkingStream(address_i, port_i, unused_i, readGreeting_i, log_i, connectTimeout_i, replyTimeout_i);
    if (!stream->IsConnected()) {
        const int error = errno;
        delete stream;
        errno = error;
        return nullptr;
    }
    return stream;
}

OXANetworkingStream::OXANetworkingStream(const OXAIPAddress& address_i, OXAUInt16 port_i, bool,
                                         bool readGreeting_i, OXALogFile* log_i, OXAUInt32 connectTimeout_i,
                                         OXAUInt32 replyTimeout_i)
    : myLog(log_i), myReplyTimeout(replyTimeout_i), myReplyLengthLimit(OXASettings::ReadByteBound(kOXANetworkReplyBound))
{
    Connect(address_i, port_i, connectTimeout_i);
    if (!IsConnected())
        return;
    myResponsePossible = true;
    if (readGreeting_i)
        ReadResponse();
}

OXANetworkingStream::~OXANetworkingStream()
{
    CloseSocket();
}

void OXANetworkingStream::CloseSocket()
{
    if (mySocket >= 0) {
        close(mySocket);
        mySocket = -1;
    }
}

// A non-blocking connect, so that a peer that never answers costs at most
// the connect time-out; the socket is blocking again afterwards.
void OXANetworkingStream::Connect(const OXAIPAddress& address_i, OXAUInt16 port_i, OXAUInt32 connectTimeout_i)
{
    // errno tells why a connection failed, whatever the closing does to it.
    const auto fail = [this](int error_i) {
        CloseSocket();
        errno = error_i;
    };
    mySocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mySocket < 0)
        return;
    if (!SetBlocking(mySocket, false)) {
        fail(errno);
        return;
    }
    sockaddr_in peer;
    std::memset(&peer, 0, sizeof peer);
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port_i);
    peer.sin_addr.s_addr = htonl(address_i.GetNumber());
    if (connect(mySocket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        if (errno != EINPROGRESS) {
            fail(errno);
            return;
        }
        const Clock::time_point deadline = DeadlineAfter(connectTimeout_i);
        int error = 0;
        socklen_t errorLength = sizeof error;
        const int ready = PollUntil(mySocket, POLLOUT, deadline, connectTimeout_i);
        if (ready != 1) {
            fail(ready == 0 ? ETIMEDOUT : errno);
            return;
        }
        if (getsockopt(mySocket, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0) {
            fail(error != 0 ? error : errno);
            return;
        }
    }
    if (!SetBlocking(mySocket, true))
        fail(errno);
}

bool OXANetworkingStream::Write(const OXAString& text_i)
{
    bool sentAll = IsConnected();
    if (sentAll) {
        // A peer that stops reading must not hold the sender for ever.
        timeval bound;
        bound.tv_sec = myReplyTimeout / 1000;
        bound.tv_usec = static_cast<suseconds_t>((myReplyTimeout % 1000) * 1000);
        if (bound.tv_sec == 0 && bound.tv_usec == 0)
            bound.tv_usec = 1000;
        setsockopt(mySocket, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    }
    const char* bytes = text_i.GetCStringAccess();
    const OXAUInt32 length = text_i.GetLength();
    OXAUInt32 sent = 0;
    while (sentAll && sent < length) {
        const ssize_t count = send(mySocket, bytes + sent, std::min(kPieceSize, length - sent), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            sentAll = false;
        else
            sent += static_cast<OXAUInt32>(count);
    }
    myResponsePossible = true;
    return sentAll;
}

bool OXANetworkingStream::ReadResponse()
{
    if (!IsConnected() || !myResponsePossible)
        return false;
    myResponse.Empty();
    myReceived.Empty();
    myTimedOut = false;
    myExceededLengthLimit = false;

    OXAString collected;
    char buffer[kPieceSize];
    const Clock::time_point deadline = DeadlineAfter(myReplyTimeout);
    for (;;) {
        int ready;
        if (collected.IsEmpty()) {
            // Silence before the first byte is waited out up to the deadline.
            if (MillisecondsUntil(deadline) <= 0) {
                myTimedOut = true;
                break;
            }
            ready = PollUntil(mySocket, POLLIN, deadline, kOXAReplyQuietTime);
            if (ready == 0)
                continue;
        } else {
            // Silence after data ends the reply; this last wait may run past
            // the deadline, so a reply that came in time is never cut by it.
            ready = PollUntil(mySocket, POLLIN, DeadlineAfter(kOXAReplyQuietTime), kOXAReplyQuietTime);
            if (ready == 0)
                break;
        }
        if (ready < 0)
            break;
        const ssize_t count = recv(mySocket, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        if (myReplyLengthLimit != 0 && static_cast<OXAUInt32>(count) > myReplyLengthLimit - collected.GetLength()) {
            myExceededLengthLimit = true;
            break;
        }
        collected.Append(buffer, static_cast<OXAUInt32>(count));
        // A peer still sending at the deadline never ends its reply in time.
        if (MillisecondsUntil(deadline) <= 0) {
            myTimedOut = true;
            break;
        }
    }

    if (myLog != nullptr)
        myLog->AddNote("up to 250 chars of server response: " + collected.GetSubstring(0, kLoggedReplyLength));
    myResponsePossible = false;
    if (myTimedOut || myExceededLengthLimit) {
        myResponseCode = 0;
        return false;
    }
    myReceived = collected;
    myResponseCode = ReadResponseCode(collected, myResponse);
    return myResponse.IsNotEmpty();
}

OXAUInt32 OXANetworkingStream::ReadResponseCode(const OXAString& received_i, OXAString& response_o)
{
    OXAUInt32 code = 0;
    const OXAUInt32 consumed = CrackNum(received_i.GetSubstring(0, kCodeScanLength), code);
    OXAString response = received_i;
    response_o = response.RemoveSubstring(0, consumed);
    return code;
}

bool OXANetworkingStream::GetHostName(OXAString& name_o)
{
    return ReadMachineName(gethostname, name_o) && name_o.IsNotEmpty();
}

bool OXANetworkingStream::GetDomainName(OXAString& name_o)
{
    // Linux answers "(none)" for a machine without a domain.
    if (!ReadMachineName(getdomainname, name_o))
        return false;
    if (name_o == "(none)")
        name_o.Empty();
    return name_o.IsNotEmpty();
}

bool OXANetworkingStream::ResolveDomainName(const OXAString& host_i, OXAUInt16 defaultPort_i,
                                            OXAIPAddress& address_o, OXAUInt16& port_o)
{
    OXAString name;
    SplitHostAndPort(host_i, defaultPort_i, name, port_o);
    // A NUL would cut the name the resolver sees.
    if (name.IsEmpty() || name.Contains('\0'))
        return false;

    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(name.GetCStringAccess(), nullptr, &hints, &results) != 0 || results == nullptr)
        return false;
    bool found = false;
    for (const addrinfo* entry = results; entry != nullptr && !found; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
            address_o.Set(static_cast<OXAUInt32>(ntohl(address->sin_addr.s_addr)));
            found = true;
        }
    }
    freeaddrinfo(results);
    return found;
}

void OXANetworkingStream::SplitHostAndPort(const OXAString& host_i, OXAUInt16 defaultPort_i, OXAString& name_o,
                                           OXAUInt16& port_o)
{
    port_o = defaultPort_i;
    name_o = host_i;
    OXAUInt32 colon;
    if (host_i.Find(':', 0, kOXAToEnd, 0, colon)) {
        const OXAString portText = host_i.GetSubstring(colon + 1, kOXAToEnd);
        port_o = static_cast<OXAUInt16>(std::strtol(portText.GetCStringAccess(), nullptr, 10));
        name_o = host_i.GetSubstring(0, colon);
    }
}
