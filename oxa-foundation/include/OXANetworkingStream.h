// OXANetworkingStream: a blocking TCP client over IPv4 that sends texts and
// collects the peer's replies, reading the number a reply begins with as its
// reply code (SMTP "250 ok", HTTP "HTTP/1.0 404 Not Found", POP3 "+OK" = 0).
//
// Conversation: ResolveDomainName (for a host name), Open (read-greeting set
// when the server speaks first), then Write / ReadResponse pairs, then delete.
// After Open and after every Write one reply may be read; a second
// ReadResponse without a Write in between gives false at once unless the
// caller sets SetResponsePossibleFlag(true) (POP3 multi-reply reads).
//
// A reply is everything that arrives until the peer closes, a receive fails,
// or 500 ms pass in silence after data. Nothing waits without a bound: a
// connection that is not made within the connect time-out fails Open, and a
// reply that has not begun, or is still arriving, when the reply time-out
// passes is a failed read (ReadResponse gives false, reply code 0, empty
// reply text, HasTimedOut() true); the closing quiet wait may end up to
// 500 ms after the time-out. A send that cannot proceed within the reply
// time-out fails Write.
//
// Ownership: Open gives a heap object that the caller deletes; the stream owns
// its socket and closes it when destroyed. The log is not owned and must
// outlive the stream; each ReadResponse that reads adds one note to it with
// the first 250 characters of what came (also for an empty or timed-out reply).
//
// Failures: Open gives null when the socket cannot be made or connected,
// with errno telling why (ETIMEDOUT when the connect time-out passed);
// Write gives false when a send fails (what was sent stays sent); nothing
// throws except allocation failures. A closed peer never raises SIGPIPE.
//
// Thread safety: one thread at a time per stream; the statics are re-entrant.
#ifndef OXANETWORKINGSTREAM_H
#define OXANETWORKINGSTREAM_H

#include "OXAIPAddress.h"

class OXALogFile;

// Bounds in milliseconds.
constexpr OXAUInt32 kOXADefaultConnectTimeout = 10000;
constexpr OXAUInt32 kOXADefaultReplyTimeout = 30000;
// The silence after data that ends a reply.
constexpr OXAUInt32 kOXAReplyQuietTime = 500;

class OXANetworkingStream : public OXAObject
{
public:
    // Creates and connects a stream; null when that fails. unused_i is
    // accepted for the callers' sake and not consulted. With readGreeting_i
    // one reply is read at once (its code and text are then available).
    static OXANetworkingStream* Open(const OXAIPAddress& address_i, OXAUInt16 port_i, bool unused_i,
                                     bool readGreeting_i, OXALogFile* log_i,
                                     OXAUInt32 connectTimeout_i = kOXADefaultConnectTimeout,
                                     OXAUInt32 replyTimeout_i = kOXADefaultReplyTimeout);

    // Used by Open; a stream whose connection failed has no socket (Write and
    // ReadResponse then give false).
    OXANetworkingStream(const OXAIPAddress& address_i, OXAUInt16 port_i, bool unused_i, bool readGreeting_i,
                        OXALogFile* log_i, OXAUInt32 connectTimeout_i = kOXADefaultConnectTimeout,
                        OXAUInt32 replyTimeout_i = kOXADefaultReplyTimeout);
    ~OXANetworkingStream() override;

    OXANetworkingStream(const OXANetworkingStream&) = delete;
    OXANetworkingStream& operator=(const OXANetworkingStream&) = delete;

    bool IsConnected() const { return mySocket >= 0; }

    // Sends every byte (in pieces of at most 4096); true when all were sent.
    // Marks a reply as possible either way.
    bool Write(const OXAString& text_i);

    // Collects one reply; true when a non-empty reply text remains after the
    // code. Without a socket or without a possible reply: false, nothing changes.
    bool ReadResponse();
    OXAUInt32 GetResponseCode() const { return myResponseCode; }
    OXAString GetResponse() const { return myResponse; }
    void SetResponsePossibleFlag(bool possible_i) { myResponsePossible = possible_i; }
    // True when the last ReadResponse ran into the reply time-out.
    bool HasTimedOut() const { return myTimedOut; }
    // Everything the last ReadResponse received, a leading number included
    // (a piece of a longer text may begin with digits that are no code).
    OXAString GetReceivedText() const { return myReceived; }

    // The most bytes one reply may hold (0: no bound; by default the network
    // reply bound, OXA_MAX_NETWORK_REPLY_MB, 16 MB). A reply that grows past
    // it is a failed read like a timed-out one (false, code 0, empty texts,
    // HasExceededLengthLimit() true); reading stops there, so a peer that
    // never stops sending cannot exhaust memory.
    void SetReplyLengthLimit(OXAUInt32 bytes_i) { myReplyLengthLimit = bytes_i; }
    bool HasExceededLengthLimit() const { return myExceededLengthLimit; }

    // The bound on one whole reply (0 is taken as 1 ms).
    void SetReplyTimeout(OXAUInt32 milliseconds_i) { myReplyTimeout = milliseconds_i; }
    OXAUInt32 GetReplyTimeout() const { return myReplyTimeout; }

    // This machine's host or domain name; true when it was read and is not
    // empty. On a failed query the out text is unchanged. A domain name of
    // "(none)" (Linux's word for no domain) counts as empty.
    static bool GetHostName(OXAString& name_o);
    static bool GetDomainName(OXAString& name_o);

    // "host" or "host:port" (the port read like atoi, kept to 16 bits; no
    // port text gives defaultPort_i) to the host's first IPv4 address. A
    // dotted-decimal host is accepted. False when the lookup fails (address_o
    // unchanged); port_o is set either way.
    static bool ResolveDomainName(const OXAString& host_i, OXAUInt16 defaultPort_i, OXAIPAddress& address_o,
                                  OXAUInt16& port_o);
    // The host-and-port split of ResolveDomainName, without the lookup.
    static void SplitHostAndPort(const OXAString& host_i, OXAUInt16 defaultPort_i, OXAString& name_o,
                                 OXAUInt16& port_o);

    // How ReadResponse reads what arrived: the reply code (the number in the
    // first 15 bytes, see above) and the reply text (what arrived less a
    // leading code, so "HTTP/1.0 ..." stays whole).
    static OXAUInt32 ReadResponseCode(const OXAString& received_i, OXAString& response_o);

private:
    void Connect(const OXAIPAddress& address_i, OXAUInt16 port_i, OXAUInt32 connectTimeout_i);
    void CloseSocket();

    int mySocket = -1;
    OXAUInt32 myResponseCode = 0;
    OXAString myResponse;
    bool myResponsePossible = false;
    OXALogFile* myLog;
    OXAUInt32 myReplyTimeout;
    bool myTimedOut = false;
    OXAString myReceived;
    OXAUInt32 myReplyLengthLimit;
    bool myExceededLengthLimit = false;
};

#endif
