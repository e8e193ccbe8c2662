// What a tag module's own administration pages (pages its tags or actions
// build, with forms that change the module's data) share with the core's:
// one login rule and the refusal of changes posted from another site. Both
// read the request through the glue, so they work during 'MTag' and 'MAct'
// only (elsewhere the host refuses the reads: the login fails and the
// request counts as having neither Origin nor Referer).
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

#endif
