#include "IncludeHTTP.h"

#include "NetworkModule.h"
#include "OXAEnvironment.h"
#include "OXAHTTP.h"
#include "OXAModuleAPIGlue.h"
#include "OXASHA1.h"
#include "OXASettings.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const OXAStringID kURLParameter("url", kOXAIgnoreCase);
const OXAStringID kMethodParameter("method", kOXAIgnoreCase);
const OXAStringID kPostArgumentNameParameter("postArgumentName", kOXAIgnoreCase);
const OXAStringID kPostArgumentValueParameter("postArgumentValue", kOXAIgnoreCase);
const OXAStringID kUsernameParameter("username", kOXAIgnoreCase);
const OXAStringID kPasswordParameter("password", kOXAIgnoreCase);
const OXAStringID kDataParameter("data", kOXAIgnoreCase);

const char kHTTPScheme[] = "http://";
// The marks of the pages that are fetching this one, outermost first.
const char kChainHeader[] = "X-OXA-Include-Chain";
const char kChainVariable[] = "HTTP_X_OXA_INCLUDE_CHAIN";
const char kChainDelimiter[] = ",";
// Bytes of the SHA-1 of a page's path that make its mark.
constexpr OXAUInt32 kMarkBytes = 8;
const char kSegmentDelimiter[] = "/";
const char kParentFolder[] = "..";

// The word of the User-Agent for each operating-system code.
const struct
{
    OXAFourCharCode code;
    const char* word;
} kOperatingSystemWords[] = {
    {kOXAOperatingSystemMacOSXServer, "MacOSX"},
    {kOXAOperatingSystemMacOSX, "MacOSX"},
    {kOXAOperatingSystemMacOS, "MacOS"},
    {kOXAOperatingSystemLinux, "Linux"},
    {kOXAOperatingSystemWindowsNT, "Windows NT"},
    {kOXAOperatingSystemWindows2000Professional, "Windows NT"},
    {kOXAOperatingSystemWindows2000Server, "Windows NT"},
    {kOXAOperatingSystemWindows95, "Windows 95"},
    {kOXAOperatingSystemWindows98, "Windows 98"},
    {kOXAOperatingSystemWindowsMe, "Windows Me"},
};

OXAString GetUserAgent()
{
    const char* word = "Unknown";
    const OXAFourCharCode system = OXAEnvironment::GetOperatingSystem();
    for (const auto& entry : kOperatingSystemWords) {
        if (entry.code == system) {
            word = entry.word;
            break;
        }
    }
    OXAString agent(kOXATagIncludeHTTP);
    agent << "/" << kOXANetworkModuleVersion << " (OXA 3.2; " << word << ")";
    return agent;
}

// The URL of the tag resolved against the virtual host and the page's script
// name.
OXAString ResolveURL(const OXAString& url_i, const OXAString& virtualHost_i, const OXAString& scriptName_i)
{
    if (url_i.BeginsWith(kHTTPScheme, kOXAIgnoreCase))
        return url_i;
    OXAString resolved(kHTTPScheme);
    resolved << virtualHost_i;
    if (url_i.BeginsWith('/')) {
        resolved << url_i;
        return resolved;
    }
    // The script name's segments begin with the empty one before its first
    // "/"; the page's folder is all of them but the page's own name.
    const OXATokenizedString script(scriptName_i, kSegmentDelimiter);
    const OXATokenizedString segments(url_i, kSegmentDelimiter);
    OXAUInt32 folderCount = script.GetTokenCount() > 0 ? script.GetTokenCount() - 1 : 0;
    OXAUInt32 first = 0;
    for (; first < segments.GetTokenCount() && segments[first] == kParentFolder; ++first) {
        // The root stays: ".." there is dropped.
        if (folderCount > 1)
            --folderCount;
    }
    for (OXAUInt32 index = 1; index < folderCount; ++index)
        resolved << kSegmentDelimiter << script[index];
    for (OXAUInt32 index = first; index < segments.GetTokenCount(); ++index)
        resolved << kSegmentDelimiter << segments[index];
    return resolved;
}

// Connects the request to the local end of the page's own connection, when
// the host gives it.
void PinToThisServer(OXAModuleInfo* info_i, OXAHTTP& http_io)
{
    const OXAString address = OXAGlueGetCGIEnvironmentVariable(info_i, "SERVER_ADDR");
    const OXAString port = OXAGlueGetCGIEnvironmentVariable(info_i, "SERVER_LOCAL_PORT");
    const std::string digits(port.GetCStringAccess(), port.GetLength());
    if (address.IsEmpty() || digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return;
    const unsigned long number = std::stoul(digits);
    if (number == 0 || number > 65535)
        return;
    http_io.SetConnectAddress(address, static_cast<OXAUInt16>(number));
}

// True when the URL, its query cut, names the page itself.
bool NamesThePage(const OXAString& url_i, const OXAString& pageURL_i)
{
    OXAString withoutQuery = url_i;
    OXAUInt32 query = 0;
    if (withoutQuery.Find('?', 0, kOXAToEnd, 0, query))
        withoutQuery = withoutQuery.GetSubstring(0, query);
    return withoutQuery.CompareTo(pageURL_i, kOXAIgnoreCase) == kOXAEqual;
}

// The page's mark: its file, whatever URL reached it (another spelling, a
// link), and not its path itself, which the request carries to other hosts.
OXAString PageMark(OXAModuleInfo* info_i, const OXAString& scriptName_i)
{
    OXAString path = OXAGlueMapURLToPhysicalPath(info_i, scriptName_i);
    char resolved[PATH_MAX];
    if (realpath(path.GetCStringAccess(), resolved) != nullptr)
        path = resolved;
    OXAUInt8 digest[kOXASHA1DigestSize];
    OXASHA1Compute(path.GetCStringAccess(), path.GetLength(), digest);
    static const char kHexDigits[] = "0123456789abcdef";
    char mark[2 * kMarkBytes];
    for (OXAUInt32 index = 0; index < kMarkBytes; ++index) {
        mark[2 * index] = kHexDigits[digest[index] >> 4];
        mark[2 * index + 1] = kHexDigits[digest[index] & 15];
    }
    return OXAString(mark, sizeof mark);
}

// The path a URL path names on this server, as Apache maps it: query cut,
// "%" escapes decoded, empty and "." segments dropped, ".." climbing.
OXAString NormalizedPath(const OXAString& path_i)
{
    OXAString path = path_i;
    OXAUInt32 query = 0;
    if (path.Find('?', 0, kOXAToEnd, 0, query))
        path = path.GetSubstring(0, query);
    OXAStringUtility::URLDecode(path);
    const OXATokenizedString segments(path, kSegmentDelimiter);
    std::vector<OXAString> kept;
    for (OXAUInt32 index = 0; index < segments.GetTokenCount(); ++index) {
        const OXAString segment = segments[index];
        if (segment == kParentFolder) {
            if (!kept.empty())
                kept.pop_back();
        } else if (segment.IsNotEmpty() && segment != ".") {
            kept.push_back(segment);
        }
    }
    OXAString normalized;
    for (const OXAString& segment : kept)
        normalized << kSegmentDelimiter << segment;
    return normalized.IsEmpty() ? OXAString(kSegmentDelimiter) : normalized;
}

// The pages fetching this one, from the request's chain header.
class IncludeChain
{
public:
    explicit IncludeChain(OXAModuleInfo* info_i)
    {
        const OXAString incoming = OXAGlueGetCGIEnvironmentVariable(info_i, kChainVariable);
        const OXATokenizedString marks(incoming, kChainDelimiter);
        for (OXAUInt32 index = 0; index < marks.GetTokenCount(); ++index) {
            OXAString mark = marks[index];
            mark.Trim(" \t", kOXAToEnd);
            if (mark.IsNotEmpty())
                myMarks.push_back(mark);
        }
    }

    // As many as includes may nest: this page may fetch no further.
    bool IsFull() const { return myMarks.size() >= OXASettings::ReadBound(kOXAIncludeNestingBound); }
    bool Holds(const OXAString& mark_i) const
    {
        for (const OXAString& mark : myMarks)
            if (mark == mark_i)
                return true;
        return false;
    }
    // The chain a fetch of this page carries on.
    OXAString Extended(const OXAString& mark_i) const
    {
        OXAString chain;
        for (const OXAString& mark : myMarks)
            chain << mark << kChainDelimiter;
        return chain << mark_i;
    }

private:
    std::vector<OXAString> myMarks;
};

OXAAPI_Status RefuseLoop(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i,
                               "The page is already being fetched by the pages that include it, or they nest "
                               "deeper than allowed.",
                               "Make sure that the pages fetched with oxaIncludeHTTP do not fetch the page that "
                               "includes them.");
    return kOXAStatusInfiniteLoop;
}

OXAAPI_Status RefuseThePage(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The specified URL cannot refer to the current page.",
                               "Change the URL parameter to refer to a different page.");
    return kOXAStatusInvalidParameterValue;
}

OXAString GetParameter(OXAModuleInfo* info_i, const OXAStringID& name_i, const char* default_i)
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, name_i, 0, value, default_i);
    return value;
}

// Each pair of postArgumentName and postArgumentValue of the same
// occurrence, up to the first occurrence missing either.
void AddPostArguments(OXAModuleInfo* info_i, OXAHTTP& http_io)
{
    for (unsigned int occurrence = 0;; ++occurrence) {
        OXAString name;
        OXAString value;
        if (!OXAGlueGetTagParameter(info_i, kPostArgumentNameParameter, occurrence, name, OXAString()) ||
            !OXAGlueGetTagParameter(info_i, kPostArgumentValueParameter, occurrence, value, OXAString()))
            return;
        http_io.AddPostArgument(name, value);
    }
}

// What the data parameter asks for of the reply.
OXAString SelectData(const OXAString& data_i, const OXAHTTP& http_i)
{
    if (data_i.CompareTo("headers", kOXAIgnoreCase) == kOXAEqual)
        return http_i.GetResponseHeaders();
    if (data_i.CompareTo("headersAndContent", kOXAIgnoreCase) == kOXAEqual)
        return http_i.GetResponseHeaders() + "\r\n\r\n" + http_i.GetResponseData();
    return http_i.GetResponseData();
}

} // namespace

OXAAPI_Status ProcessIncludeHTTP(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString url;
    if (!OXAGlueGetRequiredTagParameter(info_i, kURLParameter, 0, url))
        return kOXAStatusMissingRequiredParameter;

    const OXAString virtualHost = OXAGlueGetVirtualHost(info_i);
    const OXAString scriptName = OXAGlueGetCGIEnvironmentVariable(info_i, "SCRIPT_NAME");
    const OXAString resolved = ResolveURL(url, virtualHost, scriptName);
    OXAString pageURL(kHTTPScheme);
    pageURL << virtualHost << scriptName;
    // A page that fetched itself would fetch itself again, without end.
    if (NamesThePage(resolved, pageURL))
        return RefuseThePage(info_i);

    OXAHTTP http;
    http.SetURL(resolved);
    // Pages fetching one another under any URL (another spelling, A to B to
    // A), or a chain as deep as includes nest: one more would never end, and
    // would hold a worker of the server at each step while it waits. A page
    // of this server is known by its file before it is asked for; another
    // server's (and one reached by a link) is known by the chain it gets.
    const IncludeChain chain(info_i);
    const OXAString mark = PageMark(info_i, scriptName);
    const bool thisServer = !url.BeginsWith(kHTTPScheme, kOXAIgnoreCase);
    const OXAString target = thisServer ? PageMark(info_i, NormalizedPath(http.GetPath())) : OXAString();
    if (thisServer && target == mark)
        return RefuseThePage(info_i);
    if (chain.IsFull() || chain.Holds(mark) || (thisServer && chain.Holds(target)))
        return RefuseLoop(info_i);
    http.AddHeader(kChainHeader, chain.Extended(mark));
    // A relative or root URL names one of this server's pages, under a host
    // name the visitor chose: the request goes to the address and port the
    // page's own request arrived on, never to wherever that name leads.
    if (thisServer)
        PinToThisServer(info_i, http);
    http.SetReferer(pageURL);
    http.SetUserAgent(GetUserAgent());
    http.SetAuthorization(OXAHTTP::kBasicAuthorization, GetParameter(info_i, kUsernameParameter, ""),
                          GetParameter(info_i, kPasswordParameter, ""));
    if (GetParameter(info_i, kMethodParameter, "GET").CompareTo("POST", kOXAIgnoreCase) == kOXAEqual) {
        http.SetMethod(OXAHTTP::kPOSTMethod);
        AddPostArguments(info_i, http);
    } else {
        http.SetMethod(OXAHTTP::kGETMethod);
    }
    // A failed exchange is not reported: the page gets what came, if
    // anything. The client's time-outs bound the wait; a reply cut off by a
    // bound is noted in the main log, so the empty result is explained.
    if (!http.Process(true)) {
        if (http.GetFailure() == OXAHTTP::kReplyTooLong)
            OXAGlueAddWarningToServerLog(info_i, "oxaIncludeHTTP: a reply passed OXA_MAX_NETWORK_REPLY_MB; "
                                                 "nothing was included.");
        else if (http.GetFailure() == OXAHTTP::kOverallTimeOut)
            OXAGlueAddWarningToServerLog(info_i, "oxaIncludeHTTP: the fetch and its redirections passed "
                                                 "OXA_NETWORK_TAG_TIME_LIMIT; nothing was included.");
    }

    output_io = SelectData(GetParameter(info_i, kDataParameter, "content"), http);
    // Fetched text is data: it is never run as the page's tags.
    OXAStringUtility::NeutralizeEngineTags(output_io);
    return kOXAStatusSuccess;
}
