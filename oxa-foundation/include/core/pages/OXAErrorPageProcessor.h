// OXAErrorPageProcessor: the two built-in error page templates and the table
// that turns a result code into the error type an error page shows.
//
// The templates are CR LF-separated HTML (no line end after the last line)
// whose only engine tags are oxaGetErrorParameter placeholders, so running
// them through the tag processor cannot fail. They hold nothing from the
// request: whoever fills the placeholders HTML-encodes request data.
//
// Everything is static and constant. The templates are made at load time;
// copies share their bytes, so they follow OXAString's rules for threads.
#ifndef OXAERRORPAGEPROCESSOR_H
#define OXAERRORPAGEPROCESSOR_H

#include "OXAObject.h"
#include "OXAString.h"
#include "OXATypes.h"

class OXAErrorPageProcessor : public OXAObject
{
public:
    OXAErrorPageProcessor() = delete;

    // The template without the block that shows the tag being processed
    // (41 lines, 865 bytes): for pages that failed before any tag ran.
    static const OXAString kDefaultOXAErrorPage;
    // The same with that block after the explanation (47 lines, 1064 bytes).
    static const OXAString kDefaultOXAErrorPageWithContext;

    // The status text of a result code; "Error" for any code not in the table
    // (0 and the modules' own codes included).
    static OXAString GetErrorString(const OXAAPI_Status& status_i);

    // The built-in template for a failure with this status: the one without
    // the code block for 'MNAu' and 'MFnF' (not authorised, missing page),
    // the one with it for every other status.
    static const OXAString& GetDefaultErrorPage(const OXAAPI_Status& status_i);
};

#endif
