// OXAPOP3: the network module's POP3 client. One object holds one
// connection to one mail server for one mailbox: it logs in with USER and
// PASS, sends single commands and hands back the raw reply, and logs out
// with QUIT. It keeps no state about messages; its callers (the POP tag, the
// web mail check) drive UIDL, LIST, RETR and DELE and parse the replies.
//
// Calling order: construct with server ("host" or "host:port", port 110 by
// default), user name and password; Connect; on kPOP3Succeeded any number of
// SendPOPCommand calls; Disconnect (QUIT, which makes the server carry out
// its deletions); destroy. On any other result the caller destroys the
// object without Disconnect (no QUIT is sent then).
//
// Replies. Each command allows one read of the stream (see
// OXANetworkingStream): a reply ends at 500 ms of silence after data. So a
// multi-line reply of UIDL or LIST is returned as far as its first read
// delivers it, while a retrieval (a command beginning with "RETR", any
// letter case) reads on until the text ends with "\r\n.\r\n". Replies are
// returned raw: status line, lines as sent (byte-stuffed dots kept) and, for
// a complete retrieval, the terminating "." line.
//
// Bounds (a hostile or broken server cannot hold a request or exhaust
// memory): the connect and reply time-outs of the stream (10 s and 30 s by
// default); a read that delivers nothing (silence past the reply time-out, a
// closed connection) ends a retrieval; a retrieval may hold at most
// kPOP3RetrievalLengthLimit bytes and last at most kPOP3RetrievalTimeLimit;
// any other reply at most kPOP3ReplyLengthLimit bytes; and the whole session,
// from Connect on, the network time bound of one tag
// (OXA_NETWORK_TAG_TIME_LIMIT, 60 s): every wait is cut to what is left of
// it, and past it every read delivers nothing, so each further retrieval
// fails at once (a server that drips its messages holds a page no longer). A reply over its
// bound comes back empty (a retrieval: as far as it got, without the
// terminating line), which callers treat as a failure.
//
// A retrieval is complete only when IsCompleteRetrieval holds for its reply;
// anything else (refused, cut short, over a bound) must not lead to DELE.
//
// The password is sent in the clear (USER/PASS over plain TCP, as the
// servers it talks to expect); it is never logged by this class (the stream
// is opened without a reply log).
//
// Thread safety: one thread at a time per object; nothing is shared.
#ifndef OXAPOP3_H
#define OXAPOP3_H

#include "OXAInternetObject.h"
#include "OXAString.h"

#include <chrono>

class OXANetworkingStream;

// Results of OXAPOP3::Connect.
constexpr OXAUInt32 kPOP3Succeeded = OXA_FCC("Succ");        // connected and logged in
constexpr OXAUInt32 kPOP3AlreadyConnected = OXA_FCC("AlCo"); // the object holds a stream; nothing sent
constexpr OXAUInt32 kPOP3UnableToConnect = OXA_FCC("UTCo");  // no address, no connection, or a greeting
                                                             // that is missing or not "+OK"
constexpr OXAUInt32 kPOP3UnknownUser = OXA_FCC("UkUs");      // the reply to USER missing or not "+OK"
constexpr OXAUInt32 kPOP3InvalidPassword = OXA_FCC("IvPs");  // the reply to PASS missing or not "+OK"

constexpr OXAUInt16 kPOP3DefaultPort = 110;
// Largest retrieval held in memory (a message with its attachments).
constexpr OXAUInt32 kPOP3RetrievalLengthLimit = 16u * 1024u * 1024u;
// Largest reply to any other command (UIDL of a large mailbox included).
constexpr OXAUInt32 kPOP3ReplyLengthLimit = 4u * 1024u * 1024u;
// Longest a retrieval may take in all, in milliseconds (a server that
// trickles bytes never goes quiet long enough to end a read).
constexpr OXAUInt32 kPOP3RetrievalTimeLimit = 300000;

class OXAPOP3 : public OXAInternetObject
{
public:
    OXAPOP3();
    OXAPOP3(const OXAString& server_i, const OXAString& username_i, const OXAString& password_i);
    // Closes the connection without QUIT when there is one.
    ~OXAPOP3() override;

    OXAPOP3(const OXAPOP3&) = delete;
    OXAPOP3& operator=(const OXAPOP3&) = delete;

    // Take effect at the next Connect.
    void SetPOPServer(const OXAString& server_i) { myPOPServer = server_i; }
    void SetUsername(const OXAString& username_i) { myUsername = username_i; }
    void SetPassword(const OXAString& password_i) { myPassword = password_i; }

    // The stream's bounds in milliseconds for the next Connect (defaults:
    // kOXADefaultConnectTimeout, kOXADefaultReplyTimeout) and the bound on
    // a whole retrieval.
    void SetTimeouts(OXAUInt32 connectTimeout_i, OXAUInt32 replyTimeout_i);
    void SetRetrievalTimeLimit(OXAUInt32 milliseconds_i) { myRetrievalTimeLimit = milliseconds_i; }
    // The bound on the whole session, from the next Connect on.
    void SetSessionTimeLimit(OXAUInt32 milliseconds_i) { mySessionTimeLimit = milliseconds_i; }

    // Opens the connection and logs in; one of the kPOP3... results. After a
    // failed greeting or login the connection stays open until Disconnect
    // or the destructor, and a further Connect gives kPOP3AlreadyConnected.
    OXAUInt32 Connect();
    bool IsConnected() const { return myStream != nullptr; }

    // Sends the command ("\r\n" appended unless it ends so) and gives the
    // raw reply; the empty text without a connection or when nothing came.
    OXAString SendPOPCommand(const OXAString& command_i);

    // QUIT (its reply read and dropped), then closes; nothing without a
    // connection. Connect may be called again afterwards.
    void Disconnect();

    // Whether a reply begins with "+OK" (any letter case).
    static bool IsPositive(const OXAString& reply_i);
    // Whether a retrieval's reply is positive and ends with the terminating
    // "." line.
    static bool IsCompleteRetrieval(const OXAString& reply_i);

private:
    // Milliseconds left of the session; 0 once it has passed.
    OXAUInt32 GetRemainingTime() const;
    // One read of the stream: what it received, empty when nothing came.
    OXAString ReadOnce();
    // Writes the text and reads its reply.
    OXAString Exchange(const OXAString& text_i);

    OXANetworkingStream* myStream = nullptr;
    OXAString myPOPServer;
    OXAString myUsername;
    OXAString myPassword;
    OXAUInt32 myConnectTimeout;
    OXAUInt32 myReplyTimeout;
    OXAUInt32 myRetrievalTimeLimit = kPOP3RetrievalTimeLimit;
    OXAUInt32 mySessionTimeLimit;
    std::chrono::steady_clock::time_point myDeadline;
};

#endif
