// The web mail administrator block of the network module's preferences page:
// the name and password with which the web mail administration pages open in
// the region. Three private keys of the module:
//
//   EmailClient_AdminUsername              the name, as typed
//   EmailClient_AdminPassword              the password, enciphered (EmailClientCipher.h)
//   EmailClient_AdminPasswordVerification  the password typed again, enciphered
//
// The page never shows the passwords. A save with both password fields empty
// keeps the stored password and verification while a name is posted; with
// the name empty as well, all three are cleared, and the administration pages
// fall back to the domain administrator's login. Otherwise the name and both
// typed passwords are stored (not compared: the block shows a red notice
// while the two stored passwords differ).
//
// Both functions run during the preference messages ('MGPr', 'MSPr') and
// report nothing.
#ifndef EMAILCLIENTPREFERENCES_H
#define EMAILCLIENTPREFERENCES_H

#include "OXAModuleSkeleton.h"

OXAString EmailClient_GetPreferencesHTML(OXAModuleInfo* info_i);
void EmailClient_SetPreferences(OXAModuleInfo* info_i);

#endif
