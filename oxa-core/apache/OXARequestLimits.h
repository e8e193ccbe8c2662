// OXARequestLimits: the bounds a request must stay within before a page or an
// action gets it, and the counts they are checked against. No Apache here,
// so that the counting is tested on its own.
//
// The limits are settings read once from the environment (OXASettings):
//   OXA_REQUEST_BODY_TIMEOUT   seconds for the whole request body (60);
//   OXA_MAX_REQUEST_ARGUMENTS  URL arguments, posted arguments and multipart
//                              parts of one request together (10000).
// A setting that is not a positive whole number leaves the default.
#ifndef OXAREQUESTLIMITS_H
#define OXAREQUESTLIMITS_H

#include "OXAString.h"
#include "OXATypes.h"

class OXARequestLimits
{
public:
    OXARequestLimits() = delete;

    static constexpr OXAUInt32 kDefaultBodyTimeLimit = 60;
    static constexpr OXAUInt32 kDefaultArgumentLimit = 10000;

    static OXAUInt32 GetBodyTimeLimit();
    static OXAUInt32 GetArgumentLimit();

    // The setting's value as a positive whole number, else the default.
    static OXAUInt32 ReadLimit(const char* variable_i, OXAUInt32 default_i);

    // The arguments that an argument text ("a=1&b=2") can hold: its
    // "&"-separated pieces; 0 for an empty text.
    static OXAUInt32 CountArguments(const OXAString& text_i);

    // The parts of a multipart body: the delimiter lines of the boundary
    // that the content type names, the closing one left out; 0 when the
    // content type names no boundary.
    static OXAUInt32 CountParts(const OXAString& body_i, const OXAString& contentType_i);

    // The boundary parameter of a content type (quotes removed); empty when
    // there is none.
    static OXAString GetBoundary(const OXAString& contentType_i);
};

#endif
