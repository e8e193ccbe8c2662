// OXAIPAddress: an IPv4 address as a number and as its dotted-decimal text.
//
// The number is in host order with the first octet of the dotted form in the
// most significant byte (127.0.0.1 is 0x7F000001). Every successful Set keeps
// the text in step with the number; a failed Set changes nothing.
//
// Parsing the text follows the C library's text-to-double rules for each of
// the four parts: leading blanks are skipped and reading stops at the first
// byte that does not fit, so "010" is 10 and an empty or non-numeric part is 0.
//
// Thread safety: a value belongs to one thread at a time (it holds a string).
#ifndef OXAIPADDRESS_H
#define OXAIPADDRESS_H

#include "OXAObject.h"
#include "OXAString.h"
#include "OXATypes.h"

class OXAIPAddress : public OXAObject
{
public:
    explicit OXAIPAddress(OXAUInt32 number_i = 0);
    // An invalid text leaves the number 0 and the text empty.
    explicit OXAIPAddress(const OXAString& text_i);
    OXAIPAddress(const OXAIPAddress& other_i);
    OXAIPAddress& operator=(const OXAIPAddress& other_i);
    ~OXAIPAddress() override;

    // Always true.
    bool Set(OXAUInt32 number_i);
    // False, and nothing changes, unless the text has exactly four parts
    // separated by "." and each part reads (truncated toward zero) as 0..255.
    bool Set(const OXAString& text_i);

    OXAUInt32 GetNumber() const { return myNumber; }
    OXAString GetStringRepresentation() const { return myText; }

private:
    OXAUInt32 myNumber = 0;
    OXAString myText;
};

#endif
