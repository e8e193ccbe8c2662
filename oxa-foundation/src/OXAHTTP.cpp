/*
 * Builds an HTTP/1.0 request from stored settings, sends it over a new stream and splits the reply
 * into headers and body. The setters have to run before Process, which loops through building,
 * resolving, opening, writing and reading until TakeReply says that no redirection is to be
 * followed. A redirection rewrites myHost and myPath, and for another host clears the credentials
 * and the connect address, so the request is built anew in each round. The cause of a failure
 * stays in myFailure and myConnectError, from which GetFailureReason makes its text.
 */
#include "OXAHTTP.h"

#include "OXACryptor.h"
#include "OXASettings.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

constexpr OXAUInt16 kHTTPPort = 80;
const char kHeaderEnd[] = "\r\n\r\n";
const char kLocationField[] = "Location:";

// Request lines and header values never carry line ends or NULs: a value
// taken from a page must not add headers of its own.
OXAString HeaderSafe(const OXAString& text_i)
{
    // The characters are dropped, not replaced by a blank: "a\r\nX: b" becomes "aX: b" and stays a
    // single header line.
    OXAString text = text_i;
    text.ReplaceAll('\r', OXAString());
    text.ReplaceAll('\n', OXAString());
    text.ReplaceAll('\0', OXAString());
    return text;
}

// An empty value leaves the whole line out. The name is written as it stands, so it has to bring
// its own ": ".
void AppendHeader(OXAString& request_io, const char* name_i, const OXAString& value_i)
{
    if (value_i.IsNotEmpty())
        request_io << name_i << HeaderSafe(value_i) << "\r\n";
}

// The value of the first line of the reply that begins with "Location:".
bool FindLocation(const OXAString& reply_i, OXAString& location_o)
{
    const OXATokenizedString lines(reply_i, "\r\n");
    for (OXAUInt32 i = 0; i < lines.GetTokenCount(); ++i) {
        OXAString line = lines[i];
        if (line.BeginsWith(kLocationField, kOXAIgnoreCase)) {
            // sizeof counts the closing NUL, so 9 characters go, the length of "Location:".
            line.RemoveSubstring(0, sizeof kLocationField - 1);
            // The blank after the colon has to go as well: FollowRedirection looks for "/" as the
            // very first character.
            line.Trim(" \t\r\n", kOXAToEnd);
            location_o = line;
            return true;
        }
    }
    return false;
}

// Host names are compared without regard to case and the ports must match too, so another port on
// the same machine counts as another host. Both sides get the same default port.
bool IsSameHostAndPort(const OXAString& first_i, const OXAString& second_i)
{
    OXAString firstName, secondName;
    OXAUInt16 firstPort, secondPort;
    OXANetworkingStream::SplitHostAndPort(first_i, kHTTPPort, firstName, firstPort);
    OXANetworkingStream::SplitHostAndPort(second_i, kHTTPPort, secondName, secondPort);
    return firstPort == secondPort && firstName.CompareTo(secondName, kOXAIgnoreCase) == kOXAEqual;
}

} // namespace

// The setting is multiplied by 1000 because Process counts this bound in milliseconds.
OXAHTTP::OXAHTTP() : myOverallTimeout(OXASettings::ReadBound(kOXANetworkTagTimeBound) * 1000) {}

OXAHTTP::~OXAHTTP() = default;

void OXAHTTP::SetURL(const OXAString& url_i)
{
    OXAString url = url_i;
    if (url.BeginsWith("http://", kOXAIgnoreCase))
        url.RemoveSubstring(0, 7);
    OXAUInt32 slash;
    if (url.Find('/', 0, kOXAToEnd, 0, slash)) {
        myHost = url.GetSubstring(0, slash);
        myPath = url.GetSubstring(slash, kOXAToEnd);
    } else {
        // Without a slash all of the text is the host. The request line still needs a path, hence
        // "/".
        myHost = url;
        myPath = "/";
    }
}

void OXAHTTP::SetAuthorization(OXAHTTPAuthorization scheme_i, const OXAString& user_i, const OXAString& password_i)
{
    // Cleared before the checks, so that a call with an empty user or another scheme takes earlier
    // credentials away.
    myAuthorization.Empty();
    if (user_i.IsEmpty() || scheme_i != kBasicAuthorization)
        return;
    // User "u" and password "p" are joined to "u:p", which makes the header value "Basic dTpw".
    const OXAString credentials = user_i + ":" + password_i;
    OXAString encoded = OXACryptor::Base64Encode(static_cast<OXABuffer>(credentials));
    // One header line, however long the credentials.
    encoded.ReplaceAll("\r\n", OXAString());
    myAuthorization = "Basic ";
    myAuthorization << encoded;
}

void OXAHTTP::AddHeader(const OXAString& name_i, const OXAString& value_i)
{
    // Both parts are cleaned here because BuildRequest copies myAddedHeaders unchanged. The same
    // name given twice makes two lines.
    myAddedHeaders << HeaderSafe(name_i) << ": " << HeaderSafe(value_i) << "\r\n";
}

void OXAHTTP::AddPostArgument(const OXAString& name_i, const OXAString& value_i)
{
    // The separator goes before each pair but the first: a=1, then b=2, makes "a=1&b=2". Names and
    // values are encoded one by one, so the "&" and "=" written here remain the separators.
    if (myPostArguments.IsNotEmpty())
        myPostArguments << "&";
    myPostArguments << OXAStringUtility::GetURLEncodedString(name_i, true) << "="
                    << OXAStringUtility::GetURLEncodedString(value_i, true);
}

OXAString OXAHTTP::BuildRequest() const
{
    OXAString request;
    switch (myMethod) {
    case kPUTMethod:
        return "PUT ";
    case kTRACEMethod:
        return "TRACE ";
    case kPOSTMethod:
        request = "POST ";
        break;
    case kHEADMethod:
        request = "HEAD ";
        break;
    case kGETMethod:
    default:
        request = "GET ";
        break;
    }
    // Under HTTP/1.0 a reply is not sent in chunks, and nothing here would decode them.
    request << HeaderSafe(myPath) << " HTTP/1.0\r\n";
    request << "Host: " << HeaderSafe(myHost) << "\r\n";
    AppendHeader(request, "Referer: ", myReferer);
    AppendHeader(request, "User-Agent: ", myUserAgent);
    AppendHeader(request, "Authorization: ", myAuthorization);
    // Each added line already ends in "\r\n", so nothing is put between them.
    request << myAddedHeaders;
    if (myMethod == kPOSTMethod) {
        request << "Content-Type: application/x-www-form-urlencoded\r\n";
        // The length is that of the encoded arguments, exactly the text appended after the blank
        // line: 7 for "a=1&b=2".
        request << "Content-Length: " << OXAStringUtility::GetStringRepresentation(myPostArguments.GetLength())
                << "\r\n";
    }
    // The empty line ends the headers. A header appended after it would be read as part of the
    // body.
    request << "\r\n";
    if (myMethod == kPOSTMethod)
        request << myPostArguments;
    return request;
}

// Cuts at the first empty line. If there is none, both members stay as they are and the text is
// all body.
void OXAHTTP::SplitResponseData()
{
    OXAUInt32 headerEnd;
    if (!myResponseData.Find(kHeaderEnd, 0, kOXAToEnd, 0, headerEnd))
        return;
    myResponseHeaders = myResponseData.GetSubstring(0, headerEnd);
    // The 4 bytes of the empty line go with the headers: with headerEnd at 100, 104 characters are
    // removed.
    myResponseData.RemoveSubstring(0, headerEnd + sizeof kHeaderEnd - 1);
}

void OXAHTTP::FollowRedirection(const OXAString& location_i)
{
    OXAString target = location_i;
    if (target.BeginsWith('/'))
        target = "http://" + myHost + target;
    // Copied before SetURL overwrites myHost, for the comparison below.
    const OXAString previousHost = myHost;
    SetURL(target);
    // The credentials and the connect address were given for the first host
    // only.
    if (!IsSameHostAndPort(previousHost, myHost)) {
        myAuthorization.Empty();
        myConnectAddress.Empty();
    }
}

// Sets where to connect in place of a lookup of myHost. The Host header still names myHost, and
// the port comes from here and not from the URL.
void OXAHTTP::SetConnectAddress(const OXAString& address_i, OXAUInt16 port_i)
{
    myConnectAddress = address_i;
    myConnectPort = port_i;
}

// True means that a reply was taken, whatever its status code, so a 404 is true as well. On false,
// myFailure holds the cause.
bool OXAHTTP::Process(bool followRedirections_i)
{
    typedef std::chrono::steady_clock Clock;
    // Set once, ahead of the loop, so redirections share the time: if the first exchange takes 4 s
    // of 10, the next has 6 s left.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(myOverallTimeout);
    OXAUInt32 redirectionCount = 0;
    myFailure = kNoFailure;
    myConnectError = 0;
    for (;;) {
        const OXAString request = BuildRequest();
        myResponseData.Empty();

        OXAIPAddress address;
        OXAUInt16 port = myConnectPort;
        if (!myConnectAddress.IsEmpty()) {
            // A refused address leaves myConnectError at 0, so GetFailureReason gives the address
            // text and not a system error.
            if (!address.Set(myConnectAddress)) {
                myFailure = kNoConnection;
                return false;
            }
        } else if (!OXANetworkingStream::ResolveDomainName(myHost, kHTTPPort, address, port)) {
            myFailure = kNoConnection;
            return false;
        }
        // Every wait of this exchange ends by the overall deadline.
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            myFailure = kOverallTimeOut;
            return false;
        }
        // Bounded before the cast, since a larger count would wrap around in 32 bits. The check
        // above has ruled out zero and negative values.
        const OXAUInt32 remaining = static_cast<OXAUInt32>(std::min<long long>(left, 0xFFFFFFFFll));
        // Remembers which bound is the shorter: with 5000 ms remaining and a reply timeout of
        // 30000, a timeout is blamed on the overall bound.
        const bool cutShort = remaining < myReplyTimeout;
        std::unique_ptr<OXANetworkingStream> stream(
            OXANetworkingStream::Open(address, port, true, false, nullptr, std::min(myConnectTimeout, remaining),
                                      std::min(myReplyTimeout, remaining)));
        if (!stream) {
            // Read straight after Open, before another call can change errno.
            myConnectError = errno;
            myFailure = Clock::now() >= deadline ? kOverallTimeOut : kNoConnection;
            return false;
        }
        stream->Write(request);
        stream->ReadResponse();
        if (stream->HasTimedOut()) {
            myFailure = cutShort ? kOverallTimeOut : kReplyTimedOut;
            return false;
        }
        if (stream->HasExceededLengthLimit()) {
            myFailure = kReplyTooLong;
            return false;
        }
        const OXAUInt32 code = stream->GetResponseCode();
        const OXAString reply = stream->GetResponse();
        // The code and the reply are copied out first. The stream is then gone before the next
        // round opens another.
        stream.reset();
        if (!TakeReply(code, reply, followRedirections_i, redirectionCount))
            return true;
    }
}

// Returns true only when a redirection was followed, with the URL already replaced, so that
// Process goes round again. Once the count reaches kOXAMaximumRedirections, a 301 or 302 is handed
// over like any other reply.
bool OXAHTTP::TakeReply(OXAUInt32 code_i, const OXAString& reply_i, bool followRedirections_i,
                        OXAUInt32& redirectionCount_io)
{
    myResponseData.Empty();
    if (code_i == 100 || code_i == 101) {
        // The interim reply's header block is set aside; the final split
        // below takes the real one.
        myResponseData << reply_i;
        SplitResponseData();
    } else if ((code_i == 301 || code_i == 302) && followRedirections_i &&
               redirectionCount_io < kOXAMaximumRedirections) {
        // Without a Location line the reply is dropped.
        OXAString location;
        if (FindLocation(reply_i, location)) {
            FollowRedirection(location);
            ++redirectionCount_io;
            return true;
        }
    } else {
        myResponseData << reply_i;
    }
    SplitResponseData();
    return false;
}

// The bounds are kept in milliseconds and shown in whole seconds, rounded down: 2500 reads as 2 s.
// An error number of 0 means that no connection was attempted, as the address was missing.
OXAString OXAHTTP::GetFailureReason() const
{
    switch (myFailure) {
    case kNoFailure:
        return OXAString();
    case kNoConnection:
        return myConnectError != 0 ? OXAString(std::strerror(myConnectError))
                                   : OXAString("the host's address could not be found");
    case kReplyTimedOut:
        return "no complete reply within " + OXAStringUtility::GetStringRepresentation(myReplyTimeout / 1000) + " s";
    case kReplyTooLong:
        return "the reply passed the length bound";
    case kOverallTimeOut:
        return "no complete reply within " + OXAStringUtility::GetStringRepresentation(myOverallTimeout / 1000) +
               " s in all";
    }
    return OXAString();
}
