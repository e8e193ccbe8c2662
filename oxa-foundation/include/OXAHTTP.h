// OXAHTTP: the system's HTTP/1.0 client. It builds one request from a URL and
// a few header values, sends it over an OXANetworkingStream, follows
// redirections when asked, and splits the reply into its header block and body.
//
// Use: construct; SetMethod, SetURL and the optional setters in any order;
// Process; GetResponseHeaders / GetResponseData. The object may be processed
// again: its configuration stays (the URL as changed by a followed
// redirection), and the response headers are replaced only by a reply that
// holds a blank line (CR LF CR LF), so a reply without one leaves the headers
// of an earlier Process in place.
//
// Requests: GET, HEAD and POST send the request line, "Host:", then
// "Referer:", "User-Agent:" and "Authorization:" when set, the added header
// lines in their order, and for POST
// "Content-Type: application/x-www-form-urlencoded" and "Content-Length:"
// followed by the form arguments. PUT and TRACE send only the method word and
// a blank. CR, LF and NUL never reach a request line or header value.
//
// Redirections (301, 302 with a "Location:" line): at most
// kOXAMaximumRedirections are followed; the next one is returned like any
// other reply. A redirection to another host or port drops the authorization
// for good (it was given for the first host).
//
// Bounds: each connection has its connect time-out, each reply its reply
// time-out and the stream's length bound (OXA_MAX_NETWORK_REPLY_MB), and one
// Process, redirections included, the overall time-out
// (OXA_NETWORK_TAG_TIME_LIMIT, 60 s): every wait is cut to what is left of it.
//
// Failures: Process gives false when the host cannot be resolved, no
// connection is made within the connect time-out, the reply is not complete
// within the reply time-out, a reply passes the length bound, or the overall
// time-out passes (the response data is then empty and the headers
// unchanged); GetFailure tells which. HTTP error statuses are returned like
// 200 replies. Nothing is logged; nothing throws except allocation failures.
//
// Thread safety: one thread at a time per object; no shared state.
#ifndef OXAHTTP_H
#define OXAHTTP_H

#include "OXAInternetObject.h"
#include "OXANetworkingStream.h"

constexpr OXAUInt32 kOXAMaximumRedirections = 10;

class OXAHTTP : public OXAInternetObject
{
public:
    // Any other value is sent as GET.
    enum OXAHTTPMethod : OXAUInt32 { kGETMethod = 0, kPOSTMethod = 1, kPUTMethod = 2, kHEADMethod = 3, kTRACEMethod = 4 };
    enum OXAHTTPAuthorization : OXAUInt32 { kBasicAuthorization = 0 };
    // Why the last Process failed.
    enum Failure { kNoFailure, kNoConnection, kReplyTimedOut, kReplyTooLong, kOverallTimeOut };

    OXAHTTP();
    ~OXAHTTP() override;

    void SetMethod(OXAHTTPMethod method_i) { myMethod = method_i; }

    // "http://" (any letter case) is removed; the text up to the first "/" is
    // the host (with ":port" when given), the rest the path ("/" when none).
    // No other scheme is known: "https://x/" gives the host "https:".
    void SetURL(const OXAString& url_i);
    OXAString GetHost() const { return myHost; }
    OXAString GetPath() const { return myPath; }

    // Connects to this address ("a.b.c.d") and port instead of looking up the
    // URL's host, which still goes out in the Host header; for a request to
    // the server's own pages, whose host name comes from the visitor. It holds
    // while redirections stay on the URL's host and port, and ends at the
    // first that leaves them.
    void SetConnectAddress(const OXAString& address_i, OXAUInt16 port_i);

    // Empty leaves the header out.
    void SetReferer(const OXAString& referer_i) { myReferer = referer_i; }
    void SetUserAgent(const OXAString& userAgent_i) { myUserAgent = userAgent_i; }
    // Basic with a non-empty user gives "Basic " and the one-line Base64 of
    // "user:password"; anything else sends no authorization.
    void SetAuthorization(OXAHTTPAuthorization scheme_i, const OXAString& user_i, const OXAString& password_i);

    // One more header line, "name: value", on every request (redirections
    // too); CR, LF and NUL are dropped from both.
    void AddHeader(const OXAString& name_i, const OXAString& value_i);

    void ClearPostArguments() { myPostArguments.Empty(); }
    // Appends "name=value" ("&" between arguments), both URL-encoded with the
    // path flag ("/", ":" and "~" encoded as well).
    void AddPostArgument(const OXAString& name_i, const OXAString& value_i);

    // Bounds in milliseconds for each connection and each whole reply.
    void SetConnectTimeout(OXAUInt32 milliseconds_i) { myConnectTimeout = milliseconds_i; }
    void SetReplyTimeout(OXAUInt32 milliseconds_i) { myReplyTimeout = milliseconds_i; }
    // The bound in milliseconds on one whole Process.
    void SetOverallTimeout(OXAUInt32 milliseconds_i) { myOverallTimeout = milliseconds_i; }

    // Performs the request (see above); true unless the exchange failed.
    bool Process(bool followRedirections_i);

    // Takes one reply as the stream read it (its code and text): a 301 or 302
    // with a "Location:" line, while redirections are followed and fewer than
    // kOXAMaximumRedirections were, moves the URL on, counts it and gives true
    // (the request is to be sent again); any other reply becomes the response
    // (split into headers and data) and gives false. Process runs on it.
    bool TakeReply(OXAUInt32 code_i, const OXAString& reply_i, bool followRedirections_i,
                   OXAUInt32& redirectionCount_io);

    Failure GetFailure() const { return myFailure; }
    // Why the last Process failed, for a log line: the system's reason for a
    // connection that was not made ("Connection refused"), or which bound
    // ended the exchange; empty when it did not fail.
    OXAString GetFailureReason() const;

    // The body of the last reply.
    OXAString GetResponseData() const { return myResponseData; }
    // The header block (status line included, final blank line excluded).
    OXAString GetResponseHeaders() const { return myResponseHeaders; }

private:
    OXAString BuildRequest() const;
    // Moves the text before the first CR LF CR LF of the response data into
    // the response headers; the data keeps what follows it.
    void SplitResponseData();
    void FollowRedirection(const OXAString& location_i);

    OXAString myPath;
    OXAString myHost;
    OXAString myConnectAddress;
    OXAUInt16 myConnectPort = 0;
    OXAHTTPMethod myMethod = kGETMethod;
    OXAString myAuthorization;
    OXAString myReferer;
    OXAString myUserAgent;
    OXAString myPostArguments;
    OXAString myAddedHeaders;
    OXAString myResponseHeaders;
    OXAString myResponseData;
    OXAUInt32 myConnectTimeout = kOXADefaultConnectTimeout;
    OXAUInt32 myReplyTimeout = kOXADefaultReplyTimeout;
    OXAUInt32 myOverallTimeout;
    Failure myFailure = kNoFailure;
    int myConnectError = 0; // errno of a connection that was not made; 0: no address
};

#endif
