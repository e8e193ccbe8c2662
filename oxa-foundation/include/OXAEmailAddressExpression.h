// The system's e-mail address expression, in the syntax of OXARegExp: the
// essentials module's data validation and the network module's sender and
// reply-to checks use this one definition, each asking for a match of the
// whole text.
#ifndef OXAEMAILADDRESSEXPRESSION_H
#define OXAEMAILADDRESSEXPRESSION_H

// An e-mail address: letters, digits, ".", "_" and "-" before the "@", then
// labels of letters, digits and "-" each followed by a period, and a last
// label of 2 to 4 letters.
constexpr char kVDEmailAddressRegularExpression[] = "^[A-Za-z0-9._-]+@([A-Za-z0-9-]+[.])+[A-Za-z]{2,4}$";

#endif
