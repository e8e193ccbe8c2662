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

#endif
