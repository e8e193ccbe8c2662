// The services of the tag, the page and the request: they forward to the
// processing information of the call and translate between the module's
// NUL-terminated buffers and the host's strings.
#include "OXAServerSupportServices.h"

#include "OXAActionProcessingInfo.h"
#include "OXAActionProcessor.h"
#include "OXAModuleProxy.h"
#include "OXAServerSupportContext.h"
#include "OXAStringUtility.h"
#include "OXATagProcessingInfo.h"
#include "OXAWebPageProcessor.h"

#include <cstring>

namespace {

// The twenty CGI names a module may ask for, in the order they are compared.
struct CGIName
{
    // Compared with the module's text ignoring letter case, so "remote_addr" finds REMOTE_ADDR.
    const char* name;
    OXACGIEnvironmentVariables::Variable variable;
};
// Searched from the top, and the first match ends the search. A name listed here is answered from
// the request's CGI variables before kHeaderNames is looked at.
constexpr CGIName kCGINames[] = {
    {"SERVER_SOFTWARE", OXACGIEnvironmentVariables::kServerSoftware},
    {"SERVER_NAME", OXACGIEnvironmentVariables::kServerName},
    {"GATEWAY_INTERFACE", OXACGIEnvironmentVariables::kGatewayInterface},
    {"SERVER_PROTOCOL", OXACGIEnvironmentVariables::kServerProtocol},
    {"SERVER_PORT", OXACGIEnvironmentVariables::kServerPort},
    {"SERVER_ADDR", OXACGIEnvironmentVariables::kServerAddress},
    {"SERVER_LOCAL_PORT", OXACGIEnvironmentVariables::kServerLocalPort},
    {"REQUEST_METHOD", OXACGIEnvironmentVariables::kRequestMethod},
    {"PATH_INFO", OXACGIEnvironmentVariables::kPathInfo},
    {"PATH_TRANSLATED", OXACGIEnvironmentVariables::kPathTranslated},
    {"SCRIPT_NAME", OXACGIEnvironmentVariables::kScriptName},
    {"QUERY_STRING", OXACGIEnvironmentVariables::kQueryString},
    {"REMOTE_HOST", OXACGIEnvironmentVariables::kRemoteHost},
    {"REMOTE_ADDR", OXACGIEnvironmentVariables::kRemoteAddress},
    {"AUTH_TYPE", OXACGIEnvironmentVariables::kAuthType},
    {"REMOTE_USER", OXACGIEnvironmentVariables::kRemoteUser},
    {"REMOTE_IDENT", OXACGIEnvironmentVariables::kRemoteIdent},
    {"CONTENT_TYPE", OXACGIEnvironmentVariables::kContentType},
    {"CONTENT_LENGTH", OXACGIEnvironmentVariables::kContentLength},
    {"HTTP_ACCEPT", OXACGIEnvironmentVariables::kHTTPAccept},
    {"HTTP_USER_AGENT", OXACGIEnvironmentVariables::kHTTPUserAgent},
    {"HTTP_REFERER", OXACGIEnvironmentVariables::kHTTPReferer},
};

// Request headers a module may read under a CGI-style name though the CGI set
// has no variable for them: the Origin that the cross-site test of a
// module's administration pages needs beside HTTP_REFERER, and the include
// chain by which fetched pages tell that they fetch themselves.
struct HeaderName
{
    // The name the module asks for, matched ignoring letter case.
    const char* name;
    // The name the processor is asked for instead: a module that asks for HTTP_ORIGIN gets the
    // request field ORIGIN.
    const char* field;
};
constexpr HeaderName kHeaderNames[] = {
    {"HTTP_ORIGIN", "ORIGIN"},
    // The pages that are fetching this one (the network module's includes).
    {"HTTP_X_OXA_INCLUDE_CHAIN", "X_OXA_INCLUDE_CHAIN"},
};

// The two overloads let one generic lambda reach the processor whether OXAServerWithRequest hands
// it a tag or an action. Both return the common base class, which is where the request fields are
// read.
const OXAProcessorBase& GetProcessor(const OXATagProcessingInfo& tag_i)
{
    return tag_i.GetWebPageProcessor();
}

const OXAProcessorBase& GetProcessor(const OXAActionProcessingInfo& action_i)
{
    return action_i.GetActionProcessor();
}

// The pointer is followed without a test, so a service that uses this must run only in a call that
// carries tag processing information. Services that also answer actions go through
// OXAServerWithRequest instead.
OXATagProcessingInfo& GetTag(OXAServerServiceCall& call_i)
{
    return *call_i.GetConnection().tagProcessingInfo;
}

// A lookup that found nothing leaves both buffers alone.
OXAAPI_Status ReturnFound(OXAServerServiceCall& call_i, bool found_i, const OXAString& value_i)
{
    // When the value was found, the status of ReturnText2 becomes the service's answer, so found_i
    // alone does not mean success.
    return found_i ? call_i.ReturnText2(value_i) : kOXAStatusNotFound;
}

// As ReturnFound, for the lookups by index: the module does not know the name there, so name and
// value go back together.
OXAAPI_Status ReturnFoundPair(OXAServerServiceCall& call_i, bool found_i, const OXAString& name_i,
                              const OXAString& value_i)
{
    return found_i ? call_i.ReturnPair(name_i, value_i) : kOXAStatusNotFound;
}

} // namespace

// ---------------------------------------------------------------------------
// The tag and the action

OXAAPI_Status OXAServerGetTag(OXAServerServiceCall& call_i)
{
    // The tag fills the module's buffer itself and its status is the service's answer; no host
    // string is made in between.
    return GetTag(call_i).GetTag(call_i.myData1, call_i.myData1Size);
}

OXAAPI_Status OXAServerGetTagBody(OXAServerServiceCall& call_i)
{
    return GetTag(call_i).GetTagBody(call_i.myData1, call_i.myData1Size);
}

OXAAPI_Status OXAServerGetTagParameter(OXAServerServiceCall& call_i)
{
    // The name is only hashed: no string is made of it.
    return GetTag(call_i).GetTagParameterByID(call_i.GetCaselessID1(), *call_i.myValue, call_i.myData2,
                                              call_i.myData2Size);
}

OXAAPI_Status OXAServerGetTagParameterByIndex(OXAServerServiceCall& call_i)
{
    // No name is read or hashed here: the value word alone picks the parameter, and both of the
    // module's buffers are handed on to the tag.
    return GetTag(call_i).GetTagParameter(*call_i.myValue, call_i.myData1, call_i.myData1Size, call_i.myData2,
                                          call_i.myData2Size);
}

OXAAPI_Status OXAServerGetTagParameterCount(OXAServerServiceCall& call_i)
{
    *call_i.myValue = GetTag(call_i).GetTagParameterCount();
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAServerGetPageID(OXAServerServiceCall& call_i)
{
    *call_i.myValue = GetTag(call_i).GetPageID();
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAServerSetErrorInformation(OXAServerServiceCall& call_i)
{
    // Both texts are handed over in one call, and the setter's outcome is not asked for: the
    // service answers success.
    GetTag(call_i).SetErrorInformation(call_i.GetText1(), call_i.GetText2());
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAServerGetActionName(OXAServerServiceCall& call_i)
{
    // Reads the action's information directly, so it needs a call that carries an action; a tag's
    // call has no name to give here.
    return call_i.ReturnText1(call_i.GetConnection().actionProcessingInfo->GetActionName().GetString());
}

// ---------------------------------------------------------------------------
// Page variables

OXAAPI_Status OXAServerSetPageVariable(OXAServerServiceCall& call_i)
{
    // The value's bytes go straight into the stored value.
    const char* name = call_i.GetTextBytes1();
    const char* value = call_i.GetTextBytes2();
    // The lengths come from strlen, so name and value each end at their first NUL: "abc" is passed
    // with length 3, and an empty value with length 0.
    const bool set = GetTag(call_i).SetPageVariable(name, static_cast<OXAUInt32>(std::strlen(name)), value,
                                                    static_cast<OXAUInt32>(std::strlen(value)));
    return set ? kOXAStatusSuccess : kOXAStatusOperationFailed;
}

OXAAPI_Status OXAServerGetPageVariable(OXAServerServiceCall& call_i)
{
    // The stored value goes straight into the module's buffer.
    const char* name = call_i.GetTextBytes1();
    // A null pointer means there is no such variable. A variable that is set but empty is still
    // found and returns an empty text, so a module can tell the two apart by the status.
    const OXAString* value = GetTag(call_i).FindPageVariable(name, static_cast<OXAUInt32>(std::strlen(name)));
    return value ? call_i.ReturnText2(*value) : kOXAStatusNotFound;
}

OXAAPI_Status OXAServerGetPageVariableByIndex(OXAServerServiceCall& call_i)
{
    // The page counts its variables in 16 bits.
    const unsigned short index = static_cast<unsigned short>(*call_i.myValue & 0xFFFF);
    OXAString name;
    OXAString value;
    // Only the low 16 bits of the module's index arrive here, so 65537 asks for the same variable
    // as 1. The strings are used only if the page reports a hit.
    const bool found = GetTag(call_i).GetVariable(OXATagProcessingInfo::kPageScope, index, name, value);
    return ReturnFoundPair(call_i, found, name, value);
}

OXAAPI_Status OXAServerGetPageVariableCount(OXAServerServiceCall& call_i)
{
    *call_i.myValue = GetTag(call_i).GetVariableCount(OXATagProcessingInfo::kPageScope);
    return kOXAStatusSuccess;
}

// ---------------------------------------------------------------------------
// The request

OXAAPI_Status OXAServerGetCookie(OXAServerServiceCall& call_i)
{
    // There is no not-found answer of the service's own: whatever text GetCookie gives is
    // returned.
    return call_i.ReturnText2(GetTag(call_i).GetCookie(call_i.GetText1()));
}

OXAAPI_Status OXAServerGetCGIEnvironmentVariable(OXAServerServiceCall& call_i)
{
    const OXAString name = call_i.GetText1();
    // The table's enumerator, not the module's spelling, is what the request is asked for. The
    // lambda is generic because a tag's and an action's information are different types, which
    // must both offer GetCGIEnvironmentVariable.
    for (const CGIName& candidate : kCGINames) {
        if (name.CompareTo(candidate.name, kOXAIgnoreCase) == kOXAEqual)
            return OXAServerWithRequest(call_i, [&](auto& request) {
                return call_i.ReturnText2(request.GetCGIEnvironmentVariable(candidate.variable));
            });
    }
    // Reached only when no CGI name matched. For example, "http_origin" passes the whole first
    // table, matches the first entry here and is looked up as "ORIGIN".
    for (const HeaderName& candidate : kHeaderNames) {
        if (name.CompareTo(candidate.name, kOXAIgnoreCase) == kOXAEqual)
            return OXAServerWithRequest(call_i, [&](auto& request) {
                // These fields have no CGI enumerator, so they are read from the processor behind
                // the request rather than through GetCGIEnvironmentVariable.
                return call_i.ReturnText2(GetProcessor(request).GetHTMLRequestFieldValue(OXAString(candidate.field)));
            });
    }
    // No such variable: an empty text, as for one the request lacks.
    return call_i.ReturnText2(OXAString());
}

OXAAPI_Status OXAServerGetPathArgument(OXAServerServiceCall& call_i)
{
    return OXAServerWithRequest(call_i, [&](auto& request) {
        OXAString value;
        // The name and the value word choose the argument together; the overload used by the
        // service below takes the value word alone and gives the name back.
        const bool found = request.GetURLPathArgument(call_i.GetText1(), *call_i.myValue, value);
        return ReturnFound(call_i, found, value);
    });
}

OXAAPI_Status OXAServerGetPathArgumentByIndex(OXAServerServiceCall& call_i)
{
    return OXAServerWithRequest(call_i, [&](auto& request) {
        OXAString name;
        OXAString value;
        // With the value word first, this overload selects by position, and both strings are
        // outputs.
        const bool found = request.GetURLPathArgument(*call_i.myValue, name, value);
        return ReturnFoundPair(call_i, found, name, value);
    });
}

OXAAPI_Status OXAServerGetPathArgumentCount(OXAServerServiceCall& call_i)
{
    // A count cannot be missing, yet the lambda returns a status because that is what the service
    // passes back. The module's word is written only when the lambda runs.
    return OXAServerWithRequest(call_i, [&](auto& request) {
        *call_i.myValue = request.GetURLPathArgumentCount();
        return kOXAStatusSuccess;
    });
}

OXAAPI_Status OXAServerGetPostArgument(OXAServerServiceCall& call_i)
{
    _OXAModuleConnectionInfo& connection = call_i.GetConnection();
    const OXAString name = call_i.GetText1();
    // While preferences are being set, the fields come from the list in the connection, and this
    // branch returns in either case without asking a request.
    if (connection.message == kOXAMessageSetPreferences) {
        // The administration form's fields: the first of that name, whatever
        // the occurrence asked for.
        const TOXANameValuePairList<OXAStringID, OXAString>& fields = *connection.postArgumentsList;
        // A scan from the front, so list order decides between equal names: with Color=red before
        // color=blue, asking for "COLOR" gives red, even if the second occurrence was asked for.
        for (OXAUInt32 i = 0; i < fields.GetEntryCount(); ++i) {
            OXAStringID fieldName;
            OXAString value;
            fields.Get(i, fieldName, value);
            // The names are compared as text, not by identifier, so that letter case is ignored
            // here.
            if (fieldName.GetString().CompareTo(name, kOXAIgnoreCase) == kOXAEqual)
                return call_i.ReturnText2(value);
        }
        // A field that is not in the form ends here; the request is not tried as a second source.
        return kOXAStatusNotFound;
    }
    return OXAServerWithRequest(call_i, [&](auto& request) {
        OXAString value;
        // Outside the preferences form the value word does count: it is passed on as the
        // occurrence of the name.
        const bool found = request.GetHTMLPostArgument(name, *call_i.myValue, value);
        return ReturnFound(call_i, found, value);
    });
}

OXAAPI_Status OXAServerGetPostArgumentByIndex(OXAServerServiceCall& call_i)
{
    // Unlike the lookup by name, this reads only the request's own arguments and does not look at
    // the connection's list; the count below does the same, so the two agree.
    return OXAServerWithRequest(call_i, [&](auto& request) {
        OXAString name;
        OXAString value;
        const bool found = request.GetHTMLPostArgument(*call_i.myValue, name, value);
        return ReturnFoundPair(call_i, found, name, value);
    });
}

OXAAPI_Status OXAServerGetPostArgumentCount(OXAServerServiceCall& call_i)
{
    return OXAServerWithRequest(call_i, [&](auto& request) {
        *call_i.myValue = request.GetHTMLPostArgumentCount();
        return kOXAStatusSuccess;
    });
}

OXAAPI_Status OXAServerGetVirtualHost(OXAServerServiceCall& call_i)
{
    // The module sends no name for this service, so the first buffer is free for the answer; the
    // lookups by name above answer in the second.
    return OXAServerWithRequest(call_i, [&](auto& request) { return call_i.ReturnText1(request.GetVirtualHost()); });
}

// ---------------------------------------------------------------------------
// The response

OXAAPI_Status OXAServerSetHTTPResponseStatus(OXAServerServiceCall& call_i)
{
    // Parallel to kTexts: one index serves both, and the loop below runs to 4. A new status needs
    // an entry at the same place in both arrays and a higher bound.
    static constexpr OXAHTTPResponse::StatusCode kCodes[] = {200, 302, 401, 404};
    static constexpr const char* kTexts[] = {"200", "302", "401", "404"};
    const OXAStringID codeText(call_i.GetText1(), kOXAIgnoreCase);
    for (int i = 0; i < 4; ++i) {
        // The whole text must match: "404" is found at index 3 and sets kCodes[3], while "500"
        // matches nothing and falls through to the failure below.
        if (codeText == OXAStringID(kTexts[i], kOXAIgnoreCase)) {
            // An empty reason is passed as a null pointer, so the setter can tell it from a given
            // one. The pointer refers to this local string and is valid only until the service
            // returns.
            const OXAString reason = call_i.GetText2();
            GetTag(call_i).SetHTTPResponseStatus(kCodes[i], reason.IsEmpty() ? nullptr : &reason);
            return kOXAStatusSuccess;
        }
    }
    // A status the host has no code for: nothing set.
    return kOXAStatusOperationFailed;
}

OXAAPI_Status OXAServerSetHTTPResponseHeader(OXAServerServiceCall& call_i)
{
    const OXAString name = call_i.GetText1();
    // Settled before the token test, so an empty name sets nothing, logs nothing and still counts
    // as success.
    if (name.IsEmpty())
        return kOXAStatusSuccess;
    // The web server would refuse the whole response for it: refused here,
    // and the page goes on.
    if (!OXAStringUtility::IsHTTPToken(name)) {
        // The refused name may hold any characters, so it is HTML-encoded before it enters the
        // log: a "<" arrives there as text, not as markup.
        call_i.GetConnection().moduleProxy->AddErrorToLog(
            OXAString("A header name that is no HTTP token was refused: ")
            + OXAStringUtility::GetHTMLEncodedString(name));
        // Returned before the setter is reached, so the response keeps the headers it already had.
        // A name such as "X Y" ends here, since a token holds no space.
        return kOXAStatusInvalidFormat;
    }
    GetTag(call_i).SetHTTPResponseHeader(name, call_i.GetText2());
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAServerSetHTTPResponseURI(OXAServerServiceCall& call_i)
{
    // Needs a tag's call. The text is passed on as the module sent it, and the setter's outcome is
    // not asked for.
    GetTag(call_i).SetHTTPResponseURI(call_i.GetText1());
    return kOXAStatusSuccess;
}

// ---------------------------------------------------------------------------
// Files and folders of the page and the request

OXAAPI_Status OXAServerGetVirtualRootPath(OXAServerServiceCall& call_i)
{
    // Works for a tag and for an action, as both kinds of request know their virtual root. The two
    // services below go through GetTag and so need a tag's call.
    return OXAServerWithRequest(call_i, [&](auto& request) {
        return call_i.ReturnText1(request.GetVirtualRoot().GetOperatingSystemPathname());
    });
}

OXAAPI_Status OXAServerGetURLPath(OXAServerServiceCall& call_i)
{
    // The file specification is turned into an operating system path, so the module gets a path it
    // can open rather than a URL.
    return call_i.ReturnText1(GetTag(call_i).GetURLFileSpecificationInFileSystem().GetOperatingSystemPathname());
}

OXAAPI_Status OXAServerGetURLParentFolderPath(OXAServerServiceCall& call_i)
{
    // The folder comes from the tag itself instead of being cut from the path text, so no
    // separator has to be searched for here.
    return call_i.ReturnText1(GetTag(call_i).GetURLParentFolderInFileSystem().GetOperatingSystemPathname());
}
