#include "IncludeHTTP.h"

#include "NetworkModule.h"
#include "OXAEnvironment.h"
#include "OXAHTTP.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"

#include <string>

namespace {

const OXAStringID kURLParameter("url", kOXAIgnoreCase);
const OXAStringID kMethodParameter("method", kOXAIgnoreCase);
const OXAStringID kPostArgumentNameParameter("postArgumentName", kOXAIgnoreCase);
const OXAStringID kPostArgumentValueParameter("postArgumentValue", kOXAIgnoreCase);
const OXAStringID kUsernameParameter("username", kOXAIgnoreCase);
const OXAStringID kPasswordParameter("password", kOXAIgnoreCase);
const OXAStringID kDataParameter("data", kOXAIgnoreCase);

const char kHTTPScheme[] = "http://";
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
    if (NamesThePage(resolved, pageURL)) {
        OXAGlueSetErrorInformation(info_i, "The specified URL cannot refer to the current page.",
                                   "Change the URL parameter to refer to a different page.");
        return kOXAStatusInvalidParameterValue;
    }

    OXAHTTP http;
    http.SetURL(resolved);
    // A relative or root URL names one of this server's pages, under a host
    // name the visitor chose: the request goes to the address and port the
    // page's own request arrived on, never to wherever that name leads.
    if (!url.BeginsWith(kHTTPScheme, kOXAIgnoreCase))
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
    // anything. The client's time-outs bound the wait.
    http.Process(true);

    output_io = SelectData(GetParameter(info_i, kDataParameter, "content"), http);
    // Fetched text is data: it is never run as the page's tags.
    OXAStringUtility::NeutralizeEngineTags(output_io);
    return kOXAStatusSuccess;
}
