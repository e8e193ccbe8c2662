// Regular expressions that several tag modules check texts against, kept in
// the library every module links so that they agree. Written in the syntax
// of the foundation's engine (OXARegExp); a text passes only when the match
// covers the whole text.
#ifndef OXAMODULEEXPRESSIONS_H
#define OXAMODULEEXPRESSIONS_H

// An e-mail address: letters, digits, ".", "_" and "-" before the "@", then
// labels of letters, digits and "-" each followed by a period, and a last
// label of 2 to 4 letters.
constexpr char kVDEmailAddressRegularExpression[] = "^[A-Za-z0-9._-]+@([A-Za-z0-9-]+[.])+[A-Za-z]{2,4}$";

#endif
