// The send-mail tag's region preferences: which mail server to use, and how
// to date messages when the tag gives no time-zone offset. Four private keys
// of the module, each edited by a form control of another name:
//
//   key                        default   control
//   useMailServerName          "never"   select oxaSendMailPreference_UseMailServerName
//                                        ("Never", "By default", "Always": the label is stored)
//   mailServerName             ""        text oxaSendMailPreference_mailServerName
//   returnGMTOffsetByDefault   "no"      checkbox oxaSendMailPreference_UseGMT
//                                        (what the browser posts, "on"; "no" when unmarked)
//   gmtOffset                  "0"       select oxaSendMailPreference_GMTOffset (-12 to 12 by 0.5)
//
// Both functions run during the preference messages ('MGPr', 'MSPr') and
// report nothing: a failed read gives its default, a failed write is ignored.
#ifndef SENDMAILPREFERENCES_H
#define SENDMAILPREFERENCES_H

#include "OXAModuleSkeleton.h"

enum OXASendMailPreferencesSection { kOXAMailServerSection = 1, kOXATimeZoneSection = 2 };

// The HTML of one section of the module's preferences page; empty for any
// other section number. Stored texts are written into the form's values
// HTML-encoded, so that any stored text comes back unchanged on the next save.
OXAString GetSendMailPreferencesHTML(OXAModuleInfo* info_i, int section_i);

// Stores the four keys from the posted form, every one on every save, as
// posted (first occurrence; the defaults above for a field not posted).
void SetSendMailPreferences(OXAModuleInfo* info_i);

#endif
