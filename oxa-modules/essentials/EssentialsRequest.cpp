// The tags of the page's HTTP exchange: oxaRequest (an item of the
// request), oxaSetResponseHeader, oxaRedirect and oxaAuthenticate.
#include "EssentialsModule.h"

#include "OXAModuleAPIGlue.h"
#include "OXAModuleAdministration.h"
#include "OXAStringUtility.h"

namespace {

const OXAStringID kDataParameter("data", kOXAIgnoreCase);
const OXAStringID kNameParameter("name", kOXAIgnoreCase);
const OXAStringID kURLParameter("url", kOXAIgnoreCase);
const OXAStringID kUsernameParameter("username", kOXAIgnoreCase);
const OXAStringID kPasswordParameter("password", kOXAIgnoreCase);

// The CGI variables of the request (the front end puts the Basic
// authorization's password under AUTH_TYPE).
const char kRemoteUser[] = "REMOTE_USER";
const char kAuthType[] = "AUTH_TYPE";
const char kScriptName[] = "SCRIPT_NAME";

// oxaRequest's data words and where each value comes from: a CGI variable,
// or (null) a service of its own.
struct DataWord
{
    OXAStringID word;
    const char* variable;
};
const DataWord kDataWords[] = {
    {OXAStringID("username", kOXAIgnoreCase), kRemoteUser},
    {OXAStringID("password", kOXAIgnoreCase), kAuthType},
    // Empty unless the server looks client names up.
    {OXAStringID("clientAddress", kOXAIgnoreCase), "REMOTE_HOST"},
    {OXAStringID("serverAddress", kOXAIgnoreCase), "SERVER_NAME"},
    {OXAStringID("serverPort", kOXAIgnoreCase), "SERVER_PORT"},
    {OXAStringID("scriptName", kOXAIgnoreCase), kScriptName},
    {OXAStringID("contentType", kOXAIgnoreCase), "CONTENT_TYPE"},
    {OXAStringID("referrer", kOXAIgnoreCase), "HTTP_REFERER"},
    {OXAStringID("userAgent", kOXAIgnoreCase), "HTTP_USER_AGENT"},
    {OXAStringID("method", kOXAIgnoreCase), "REQUEST_METHOD"},
    {OXAStringID("clientIP", kOXAIgnoreCase), "REMOTE_ADDR"},
    {OXAStringID("queryString", kOXAIgnoreCase), "QUERY_STRING"},
};
const OXAStringID kVirtualHostWord("virtualHost", kOXAIgnoreCase);
const OXAStringID kPageIDWord("pageID", kOXAIgnoreCase);

const char kStopTag[] = "<oxaStop>";
const char kNotAuthorizedText[] = "Sorry, but you are not authorized to access this information.";

} // namespace

OXAAPI_Status ProcessRequest(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAStringID data;
    if (!OXAGlueGetRequiredTagParameter(info_i, kDataParameter, 0, data))
        return kOXAStatusMissingRequiredParameter;
    OXAString value;
    bool known = true;
    if (data == kVirtualHostWord) {
        value = OXAGlueGetVirtualHost(info_i);
    } else if (data == kPageIDWord) {
        value = OXAStringUtility::GetStringRepresentation(static_cast<OXAUInt32>(OXAGlueGetPageID(info_i)));
    } else {
        known = false;
        for (const DataWord& word : kDataWords) {
            if (data == word.word) {
                value = OXAGlueGetCGIEnvironmentVariable(info_i, word.variable);
                known = true;
                break;
            }
        }
    }
    if (!known) {
        output_io.Empty();
        OXAGlueSetErrorInformation(info_i, "The data request is invalid.", "Please specify a valid data request.");
        return kOXAStatusUnknownError;
    }
    // Every word is the visitor's to choose (the user name, the referrer,
    // the host): never run as tags.
    OXAStringUtility::NeutralizeEngineTags(value);
    output_io = value;
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessSetResponseHeader(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, kNameParameter, 0, name))
        return kOXAStatusMissingRequiredParameter;
    // The body as the engine processed it, untrimmed; the host keeps line
    // ends out of the header it writes.
    OXAGlueSetHTTPResponseHeader(info_i, name, OXAGlueGetTagBody(info_i));
    return kOXAStatusSuccess;
}

OXAAPI_Status EssentialsRedirect(OXAModuleInfo* info_i, const OXAString& url_i, OXAString& output_o)
{
    const char* bytes = url_i.GetCStringAccess();
    for (OXAUInt32 i = 0; i < url_i.GetLength(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x20 || byte == 0x7F) {
            OXAGlueSetErrorInformation(info_i,
                                       "The redirect URL holds a control character (a line break, a tab or another "
                                       "byte below 32, or 127), so the page was not redirected.",
                                       "Remove the control characters from the URL, or write them URL-encoded "
                                       "(%0A for a line feed).");
            return kOXAStatusInvalidParameterValue;
        }
    }
    OXAGlueSetHTTPResponseStatus(info_i, 302, OXAString());
    OXAGlueSetHTTPResponseURI(info_i, url_i);
    // The engine runs the output again: nothing after the tag is processed.
    output_o = kStopTag;
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessRedirect(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString url;
    if (!OXAGlueGetRequiredTagParameter(info_i, kURLParameter, 0, url))
        return kOXAStatusMissingRequiredParameter;
    return EssentialsRedirect(info_i, url, output_io);
}

OXAAPI_Status ProcessAuthenticate(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    OXAString username, password;
    if (!OXAGlueGetRequiredTagParameter(info_i, kUsernameParameter, 0, username)
        || !OXAGlueGetRequiredTagParameter(info_i, kPasswordParameter, 0, password))
        return kOXAStatusMissingRequiredParameter;
    // The challenge goes with every answer, also the one that lets in.
    OXAGlueSetHTTPResponseHeader(info_i, "WWW-Authenticate", OXAModuleBasicChallenge(info_i));
    if (username == OXAGlueGetCGIEnvironmentVariable(info_i, kRemoteUser)
        && password == OXAGlueGetCGIEnvironmentVariable(info_i, kAuthType))
        return kOXAStatusSuccess;
    OXAGlueSetHTTPResponseStatus(info_i, 401, kNotAuthorizedText);
    return kOXAStatusNotAuthorized;
}
