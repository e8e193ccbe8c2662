// What a tag module's own administration pages (pages its tags or actions
// build, with forms that change the module's data) share with the core's:
// one login rule, the administrator gate and its Basic challenge, the
// refusal of changes posted from another site, and the writers of what such
// pages show. The request is read through the glue, so these work during
// 'MTag' and 'MAct' only (elsewhere the host refuses the reads: the login
// fails and the request counts as having neither Origin nor Referer).
//
// An administration page checks the login before it reads the post, and the
// cross-site refusal before it changes anything: a refused request leaves no
// trace but the 401 answer or the log line.
//
//     if (const OXAAPI_Status status = OXAModuleRequireAdministrator(info_i, output_io))
//         return status;                      // the 401 answer is set up
//     const OXAUInt32 action = OXAModuleGetAdministrationAction(info_i, kPrefix, kList);
//     if (IsChange(action) && OXAModuleRefusesChangeFromAnotherSite(info_i))
//         return OXAModuleReportChangeFromAnotherSite(info_i);
//
// No state; any thread that holds a live processing record.
#ifndef OXAMODULEADMINISTRATION_H
#define OXAMODULEADMINISTRATION_H

#include "OXAModuleSkeleton.h"

// Which administrator a page is for.
enum OXAModuleAdministrator { kOXAModuleServerAdministrator, kOXAModuleDomainAdministrator };

// Whether the request's Basic credentials (the CGI variables REMOTE_USER and
// AUTH_TYPE) log in as that administrator: the host's 'MVSL' or 'MVDL', which
// apply the front end's rule for administration URLs (an empty stored
// password asks for no credentials; otherwise user name and password must
// match exactly).
bool OXAModuleAdministratorLoginPasses(OXAModuleInfo* info_i, OXAModuleAdministrator administrator_i);

// True when the request that asks for a change was posted from another site:
// its Origin (or, without one, its Referer) names another host than its Host
// (OXAIsChangeFromAnotherSite). Such a request must change nothing; the
// refusal is logged as a warning, "Refused a change posted from another
// site.  (Client IP: ADDRESS)".
bool OXAModuleRefusesChangeFromAnotherSite(OXAModuleInfo* info_i);
// The refusal for the page: in a tag the error text "The change was posted
// from another site and was not made." with the suggestion "Make the change
// on the administration page itself."; answers 'MNAu'.
OXAAPI_Status OXAModuleReportChangeFromAnotherSite(OXAModuleInfo* info_i);

// The value of the Basic challenge for the page or action requested:
// Basic realm="SCRIPT_NAME", a quote or a backslash in the name escaped
// with a backslash and CR, LF and NUL dropped, so the realm stays one quoted
// string of the header.
OXAString OXAModuleBasicChallenge(OXAModuleInfo* info_i);
// Asks for credentials with a 401 answer and the Basic challenge: in a tag
// through the response services (status 401 "Unauthorized", the header
// "WWW-Authenticate"); in an action as a header block ("Status: 401
// Unauthorized", "WWW-Authenticate", "Content-Type: text/plain" and the
// empty line) appended to output_io, after which the action writes nothing
// else.
void OXAModuleAskForCredentials(OXAModuleInfo* info_i, OXAString& output_io);

// The gate of a tag in mode "admin" and of an action that needs the
// administrator: 0 when the request's credentials log in as the domain's or
// the server's administrator (OXAModuleAdministratorLoginPasses). Otherwise
// it asks for credentials (OXAModuleAskForCredentials) and answers 'MNAu'
// (a tag's page then is the engine's own 401 page); nothing of the request
// is read beyond the credentials.
OXAAPI_Status OXAModuleRequireAdministrator(OXAModuleInfo* info_i, OXAString& output_io);

// Stored or posted text made safe for a page: HTML-encoded
// (OXAStringUtility::GetHTMLEncodedString), then with the engine's tags made
// inert (OXAStringUtility::EscapeEngineTags), so it adds no markup, runs
// no tag and posts back as it was.
OXAString OXAModuleSafeText(const OXAString& text_i);
// <input type="hidden" name="N" value="V">, both made safe.
OXAString OXAModuleHiddenField(const OXAString& name_i, const OXAString& value_i);
// <input type="submit" name="N" value="V">: the button that sends the code
// (N from OXAModuleAdministrationButtonName), labelled V (made safe).
OXAString OXAModuleSubmitButton(const OXAString& prefix_i, OXAUInt32 code_i, const OXAString& label_i);

// Buttons of a module's administration page carry their action in their
// name: the module's prefix (ending in "=", "1oxaEmailClientAction=") and a
// four-character code written in base 36. OXAModuleGetAdministrationAction
// reads every posted argument; of those whose name begins with the prefix
// (letter case significant), the last one counts: the text between the
// first and the second "=" of its name, read in base 36 (either letter case,
// up to the first other byte). No such argument, or an empty text: the
// default code.
OXAUInt32 OXAModuleGetAdministrationAction(OXAModuleInfo* info_i, const OXAString& prefix_i, OXAUInt32 default_i);
// The name of the button that sends the code: the prefix and the code in
// base 36, digits "0" to "9" and "A" to "Z".
OXAString OXAModuleAdministrationButtonName(const OXAString& prefix_i, OXAUInt32 code_i);

// List pages. The posted page number read like atof and cut to a whole
// number: below 0 (or no number) 0, above last_i last_i (which keeps the
// rows to skip in range). The tag's "displayLimit": below 1 (or none)
// default_i, above largest_i largest_i.
long long OXAModuleAdministrationPageNumber(const OXAString& text_i, long long last_i);
int OXAModuleAdministrationPageSize(OXAModuleInfo* info_i, int default_i, int largest_i);

#endif
