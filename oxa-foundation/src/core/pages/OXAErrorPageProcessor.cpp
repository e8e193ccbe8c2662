/*
 * Turns a module's status code into readable text and chooses the default page on which an error
 * is shown. The texts sit in a constant table that is searched from the top; the pages are two
 * constant strings put together from shared literals. Their oxaGetErrorParameter tags mark the
 * places for the error's type, its explanation and the corrective action, so the strings are
 * templates and not finished HTML.
 */
#include "OXAErrorPageProcessor.h"

namespace {

struct StatusText
{
    OXAAPI_Status status;
    const char* text;
};

// The search does not rely on the order of the rows, which are sorted by code for the reader. If a
// code stood here twice, the upper row would win.
const StatusText kStatusTexts[] = {
    {OXA_FCC("MAct"), "Not Supported During Action"},
    {OXA_FCC("MBtS"), "Buffer Too Small"},
    {OXA_FCC("MDCr"), "Database is corrupt"},
    {OXA_FCC("MDID"), "Database ID Invalid"},
    {OXA_FCC("MDNI"), "Database Not Initialized"},
    {OXA_FCC("MDbL"), "Database Locked"},
    {OXA_FCC("MGPr"), "Not Supported During Get Preferences"},
    {OXA_FCC("MGen"), "Error"},
    {OXA_FCC("MIFt"), "Invalid Format"},
    {OXA_FCC("MIMd"), "Invalid Mode"},
    {OXA_FCC("MIPV"), "Invalid Parameter Value"},
    {OXA_FCC("MIPt"), "Invalid Pointer"},
    {OXA_FCC("MIRq"), "Inappropriate Request"},
    {OXA_FCC("MIdx"), "Not Indexed"},
    {OXA_FCC("MInf"), "Infinite Loop Detected"},
    {OXA_FCC("MIni"), "Not Supported During Initialization"},
    {OXA_FCC("MInv"), "Invalid Value"},
    {OXA_FCC("MMRP"), "Missing Required Parameter"},
    {OXA_FCC("MNAu"), "Not Authorized"},
    {OXA_FCC("MNtF"), "Not Found"},
    {OXA_FCC("MOCF"), "ODBC Connection Failed"},
    {OXA_FCC("MOCR"), "ODBC Connection Rejected"},
    {OXA_FCC("MOCT"), "ODBC Connection Timed Out"},
    {OXA_FCC("MODr"), "Not Supported By ODBC Driver"},
    {OXA_FCC("MOLF"), "ODBC Login Failed"},
    {OXA_FCC("MOSN"), "ODBC Server Not Found"},
    {OXA_FCC("MOpF"), "Operation Failed"},
    {OXA_FCC("MSPr"), "Not Supported During Set Preferences"},
    {OXA_FCC("MSeq"), "Out of Sequence"},
    {OXA_FCC("MTag"), "Not Supported During Tag"},
    {OXA_FCC("MTrm"), "Not Supported During Termination"},
    {OXA_FCC("MUnF"), "Unsupported Function"},
    {OXA_FCC("MUnk"), "Unknown Error"},
    {OXA_FCC("MUnq"), "Value Not Unique"},
};

// The two templates differ only by the code block after the explanation.
#define OXA_ERROR_PAGE_HEAD                                                  \
    "<html>\r\n"                                                             \
    "<head>\r\n"                                                             \
    "<title>Wow!  I bet you didn't expect to see this...</title>\r\n"        \
    "</head>\r\n"                                                            \
    "\r\n"                                                                   \
    "<body bgcolor=\"#FFFFFF\">\r\n"                                         \
    "\r\n"                                                                   \
    "<center>\r\n"                                                           \
    "\t<br><h3><img src=\"ImageServer.oxamodule?name=errorCautionIcon\">\r\n" \
    "\t\tWow!  I bet you didn't expect to see this...\r\n"                   \
    "\t<img src=\"ImageServer.oxamodule?name=errorCautionIcon\"></h3>\r\n"   \
    "</center>\r\n"                                                          \
    "\r\n"                                                                   \
    "<table width=\"100%\"><tr><td>\r\n"                                     \
    "\r\n"                                                                   \
    "\t<table width=\"100%\">\r\n"                                           \
    "\t<tr><td bgcolor=\"cccccc\">\r\n"                                      \
    "\t\t<h2>&nbsp;<img src=\"ImageServer.oxamodule?name=errorBugIcon\">\r\n" \
    "\t\t<oxaGetErrorParameter name=\"type\">\r\n"                           \
    "\t</td></tr>\r\n"                                                       \
    "\t</table>\r\n"                                                         \
    "\t\r\n"                                                                 \
    "\t<dl><dd>\r\n"                                                         \
    "\t\t<oxaGetErrorParameter name=\"explanation\">\r\n"

// Goes between head and tail, inside the dl that the head opens, and adds a place for the tag
// being processed. Only the template with context includes it. In all three macros a comment
// starting with two slashes cannot stand between the lines: the backslash would join the following
// lines to it and they would be lost.
#define OXA_ERROR_PAGE_CODE_BLOCK                                   \
    "\t\t\r\n"                                                      \
    "\t\t<p>This is the HTML code that was being processed:\r\n"    \
    "\t\t\r\n"                                                      \
    "\t\t<p><table border><tr>\r\n"                                 \
    "\t\t\t<td><font color=\"#ff0000\"><pre><oxaGetErrorParameter " \
    "name=\"completeTag\"></pre></font></td>\r\n"                   \
    "\t\t</tr></table>\r\n"

// Closes what the head leaves open: first the dl, then, after the block with the corrective
// action, the outer table and the body. Head and tail therefore have to be changed together, while
// the code block between them must close whatever it opens itself.
#define OXA_ERROR_PAGE_TAIL                                                   \
    "\t</dl>\r\n"                                                             \
    "\t\r\n"                                                                  \
    "\t<table width=\"100%\">\r\n"                                            \
    "\t<tr><td bgcolor=\"cccccc\">\r\n"                                       \
    "\t\t<h2>&nbsp;<img src=\"ImageServer.oxamodule?name=errorNoteIcon\">\r\n" \
    "\t\tTry this...\r\n"                                                     \
    "\t</td></tr>\r\n"                                                        \
    "\t</table>\r\n"                                                          \
    "\t\r\n"                                                                  \
    "\t<dl><dd>\r\n"                                                          \
    "\t\t<oxaGetErrorParameter name=\"correctiveAction\">\r\n"                \
    "\t</dl>\r\n"                                                             \
    "\t\r\n"                                                                  \
    "</td></tr></table>\r\n"                                                  \
    "\r\n"                                                                    \
    "</body>\r\n"                                                             \
    "</html>"

}  // namespace

// Neighbouring literals are joined at compile time, so each page is one string without any
// assembly at run time. The objects themselves are static: a static object in another source file
// should not count on them being ready while it is being constructed.
const OXAString OXAErrorPageProcessor::kDefaultOXAErrorPage(OXA_ERROR_PAGE_HEAD OXA_ERROR_PAGE_TAIL);
const OXAString OXAErrorPageProcessor::kDefaultOXAErrorPageWithContext(OXA_ERROR_PAGE_HEAD OXA_ERROR_PAGE_CODE_BLOCK
                                                                           OXA_ERROR_PAGE_TAIL);

// Compares the whole code with one row after another: "MNtF" gives "Not Found". A code without a
// row gives "Error", the same text as "MGen", so the caller cannot tell an unknown code from the
// general one by the text.
OXAString OXAErrorPageProcessor::GetErrorString(const OXAAPI_Status& status_i)
{
    for (const StatusText& entry : kStatusTexts) {
        if (entry.status == status_i)
            return OXAString(entry.text);
    }
    return OXAString("Error");
}

// The result refers to one of the two static strings, so nothing is copied here and the reference
// outlives the call.
const OXAString& OXAErrorPageProcessor::GetDefaultErrorPage(const OXAAPI_Status& status_i)
{
    // These two codes get the page that leaves out the code being processed. Every other status,
    // including one that the table does not know, gets the page with the code block, so a new code
    // whose page must not show any source has to be added to this test.
    if (status_i == OXA_FCC("MNAu") || status_i == OXA_FCC("MFnF"))
        return kDefaultOXAErrorPage;
    return kDefaultOXAErrorPageWithContext;
}
