// The two rules that every administration page follows, whether the core or
// a tag module serves it: who may log in, and which posted changes are
// refused because they come from another site. The front end's check of
// administration URLs, the host's login services ('MVSL', 'MVDL'), the
// core's administration pages and the module skeleton all call these, so a
// module's administration pages behave exactly as the core's.
//
// Pure functions of their arguments: no state, no failures, any thread.
#ifndef OXAADMINISTRATIONRULES_H
#define OXAADMINISTRATIONRULES_H

#include "OXAString.h"

// The stored password as the preferences give it when the stored text cannot
// be deciphered (it was enciphered under another key). It holds a NUL byte,
// which no password typed or saved can, and no login passes it.
const OXAString& OXAUnreadablePassword();

// Whether the request's Basic credentials open the administration guarded by
// the stored pair: always when the stored password is empty (that side then
// asks for no credentials); never when it is OXAUnreadablePassword();
// otherwise when the user name and the password equal the stored ones,
// letter case included.
bool OXAAdministratorLoginPasses(const OXAString& user_i, const OXAString& password_i,
                                 const OXAString& storedUser_i, const OXAString& storedPassword_i);

// Whether a client address (REMOTE_ADDR) is on the loopback interface:
// 127.0.0.0/8, ::1 and IPv4-mapped 127 addresses. While the administrator
// password is the built-in default, only such clients may log in.
bool OXAIsLoopbackClient(const OXAString& address_i);

// Whether a change request was posted from another site than host_i (the
// request's Host header, "name[:port]"): its Origin header, when it has one,
// must name that host ("scheme://host[:port]"); without an Origin its Referer,
// when it has one, must ("scheme://host[:port]/..."). Host names compare
// ignoring letter case; blanks, tabs and line ends around the values do not
// count. An Origin or Referer that hides its site ("null", no "://") is
// another site. A request with neither header is not refused: browsers that
// send no Origin on a form post send a Referer unless told not to.
bool OXAIsChangeFromAnotherSite(const OXAString& origin_i, const OXAString& referer_i, const OXAString& host_i);

#endif
