/*
 * Admits administrators to administration pages and handles the form pieces those pages share. A
 * login is tried as domain administrator, then as server administrator, and a 401 challenge goes
 * out when both fail. Changes posted from another site are refused and logged separately from the
 * login check. The action code travels inside a submit button's name: one function writes it in
 * base 36 and another reads it back from the post arguments, so the two must keep the same format.
 */
#include "OXAModuleAdministration.h"

#include "OXAAdministrationRules.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

#include <cmath>

bool OXAModuleAdministratorLoginPasses(OXAModuleInfo* info_i, OXAModuleAdministrator administrator_i)
{
    const OXAString user = OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_USER");
    // The front end keeps the Basic password there.
    const OXAString password = OXAGlueGetCGIEnvironmentVariable(info_i, "AUTH_TYPE");
    // A value other than kOXAModuleServerAdministrator is checked as a domain login.
    return administrator_i == kOXAModuleServerAdministrator ? OXAGlueValidateServerLogin(info_i, user, password)
                                                            : OXAGlueValidateDomainLogin(info_i, user, password);
}

OXAAPI_Status OXAModuleReportChangeFromAnotherSite(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The change was posted from another site and was not made.",
                               "Make the change on the administration page itself.");
    return kOXAStatusNotAuthorized;
}

OXAString OXAModuleBasicChallenge(OXAModuleInfo* info_i)
{
    const OXAString name = OXAGlueGetCGIEnvironmentVariable(info_i, "SCRIPT_NAME");
    OXAString challenge("Basic realm=\"");
    // The script name becomes a quoted string in a header line. CR, LF and NUL are dropped because
    // a line break would end the header, and quotes and backslashes are escaped so the realm does
    // not end early: /a"b gives Basic realm="/a\"b".
    for (OXAUInt32 i = 0; i < name.GetLength(); ++i) {
        const char byte = name[i];
        if (byte == '\r' || byte == '\n' || byte == '\0')
            continue;
        if (byte == '"' || byte == '\\')
            challenge += '\\';
        challenge += byte;
    }
    challenge += '"';
    return challenge;
}

void OXAModuleAskForCredentials(OXAModuleInfo* info_i, OXAString& output_io)
{
    const OXAString challenge = OXAModuleBasicChallenge(info_i);
    // An action writes its own response, status line and headers included, into the output; the
    // blank line closes the headers and the body stays empty. For other messages the server is
    // told through the glue calls and output_io is untouched.
    if (info_i->message_i == kOXAMessageProcessAction) {
        output_io << "Status: 401 Unauthorized\r\nWWW-Authenticate: " << challenge
                  << "\r\nContent-Type: text/plain\r\n\r\n";
        return;
    }
    OXAGlueSetHTTPResponseHeader(info_i, "WWW-Authenticate", challenge);
    OXAGlueSetHTTPResponseStatus(info_i, 401, "Unauthorized");
}

// On kOXAStatusNotAuthorized the challenge has already been issued, so a caller should add nothing
// more to output_io.
OXAAPI_Status OXAModuleRequireAdministrator(OXAModuleInfo* info_i, OXAString& output_io)
{
    if (OXAModuleAdministratorLoginPasses(info_i, kOXAModuleDomainAdministrator) ||
        OXAModuleAdministratorLoginPasses(info_i, kOXAModuleServerAdministrator))
        return kOXAStatusSuccess;
    OXAModuleAskForCredentials(info_i, output_io);
    return kOXAStatusNotAuthorized;
}

OXAString OXAModuleSafeText(const OXAString& text_i)
{
    // Also for an action's response, which the engine never reads: the
    // entity form, not the engine's marks.
    OXAString safe = OXAStringUtility::GetHTMLEncodedString(text_i);
    // Runs after the HTML encoding; the other way round, the ampersands of its entities would be
    // encoded a second time.
    OXAStringUtility::EscapeEngineTags(safe);
    return safe;
}

OXAString OXAModuleHiddenField(const OXAString& name_i, const OXAString& value_i)
{
    OXAString field("<input type=\"hidden\" name=\"");
    field << OXAModuleSafeText(name_i) << "\" value=\"" << OXAModuleSafeText(value_i) << "\">";
    return field;
}

OXAString OXAModuleSubmitButton(const OXAString& prefix_i, OXAUInt32 code_i, const OXAString& label_i)
{
    OXAString button("<input type=\"submit\" name=\"");
    // A browser posts the name of the pressed button only, so the name carries the code and the
    // label can change freely.
    button << OXAModuleSafeText(OXAModuleAdministrationButtonName(prefix_i, code_i)) << "\" value=\""
           << OXAModuleSafeText(label_i) << "\">";
    return button;
}

// True means the change must not be carried out. This only logs the refusal;
// OXAModuleReportChangeFromAnotherSite sets the error text for the visitor.
bool OXAModuleRefusesChangeFromAnotherSite(OXAModuleInfo* info_i)
{
    if (!OXAIsChangeFromAnotherSite(OXAGlueGetCGIEnvironmentVariable(info_i, "HTTP_ORIGIN"),
                                    OXAGlueGetCGIEnvironmentVariable(info_i, "HTTP_REFERER"),
                                    OXAGlueGetVirtualHost(info_i)))
        return false;
    OXAString entry("Refused a change posted from another site.");
    entry << "  (Client IP: " << OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_ADDR") << ")";
    OXAGlueAddWarningToServerLog(info_i, entry);
    return true;
}

// Takes the text between the first and second '=' of an argument's name, so prefix_i has to bring
// the first '=' itself. With prefix "act=", the name "act=1a" gives 1 * 36 + 10 = 46. The last
// matching argument wins.
OXAUInt32 OXAModuleGetAdministrationAction(OXAModuleInfo* info_i, const OXAString& prefix_i, OXAUInt32 default_i)
{
    OXAString code;
    OXAString name, value;
    for (unsigned int index = 0; OXAGlueGetPostArgumentByIndex(info_i, index, name, value); ++index) {
        if (!name.BeginsWith(prefix_i))
            continue;
        OXAUInt32 first = 0, second = 0;
        if (!name.Find('=', 0, name.GetLength(), 0, first)) {
            // A matching name without '=' also discards a code found earlier, so default_i is
            // returned unless a later argument supplies one.
            code.Empty();
            continue;
        }
        ++first;
        if (!name.Find('=', first, name.GetLength() - first, 0, second))
            second = name.GetLength();
        code = name.GetSubstring(first, second - first);
    }
    if (code.IsEmpty())
        return default_i;
    return static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(code, 36));
}

OXAString OXAModuleAdministrationButtonName(const OXAString& prefix_i, OXAUInt32 code_i)
{
    return prefix_i + OXAStringUtility::GetStringRepresentation(code_i, 36);
}

long long OXAModuleAdministrationPageNumber(const OXAString& text_i, long long last_i)
{
    const double value = std::trunc(OXAStringUtility::GetNumericalRepresentation(text_i));
    // Written as a negation so that NaN, which fails every comparison, also ends up as 0.
    if (!(value > 0))
        return 0;
    // The limit is compared as a double before the cast, since converting a double beyond the
    // range of long long is undefined. With last_i 5, a value of 3.9 gives 3 and 1e30 gives 5.
    return value > static_cast<double>(last_i) ? last_i : static_cast<long long>(value);
}

int OXAModuleAdministrationPageSize(OXAModuleInfo* info_i, int default_i, int largest_i)
{
    int size = default_i;
    OXAGlueGetTagParameter(info_i, OXAStringID("displayLimit", kOXAIgnoreCase), 0, size, default_i);
    // With default 20 and largest 100, a displayLimit of 0 gives 20 and 500 gives 100. The default
    // returned here skips the cap, so callers keep it within largest_i.
    if (size < 1)
        return default_i;
    return size > largest_i ? largest_i : size;
}
