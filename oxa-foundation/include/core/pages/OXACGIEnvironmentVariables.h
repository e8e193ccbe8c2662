// OXACGIEnvironmentVariables: the CGI-style variables of one request, keyed by
// four-character codes. The front end fills a set for every page or action
// request; the request state keeps a copy; tags and actions read single
// variables. A variable that was never set reads as the empty text.
//
// A set owns copies of its values. No locking: one set belongs to one thread
// at a time (copy it to hand it on; a read may fill in what FillLater left).
// Nothing here fails except an exhausted heap
// (OXAObject::MemoryAllocationFailure).
#ifndef OXACGIENVIRONMENTVARIABLES_H
#define OXACGIENVIRONMENTVARIABLES_H

#include "OXAObject.h"
#include "OXAString.h"
#include "OXATypes.h"

#include <memory>
#include <utility>
#include <vector>

class OXACGIEnvironmentVariables : public OXAObject
{
public:
    typedef OXAUInt32 Variable;

    // The codes, with the CGI names modules ask for them by.
    static constexpr Variable kServerSoftware = OXA_FCC("SSft");   // SERVER_SOFTWARE
    static constexpr Variable kServerName = OXA_FCC("SNam");       // SERVER_NAME
    static constexpr Variable kGatewayInterface = OXA_FCC("Gtwy"); // GATEWAY_INTERFACE
    static constexpr Variable kServerProtocol = OXA_FCC("SPro");   // SERVER_PROTOCOL
    static constexpr Variable kServerPort = OXA_FCC("SPrt");       // SERVER_PORT
    static constexpr Variable kRequestMethod = OXA_FCC("ReqM");    // REQUEST_METHOD
    static constexpr Variable kPathInfo = OXA_FCC("PInf");         // PATH_INFO
    static constexpr Variable kPathTranslated = OXA_FCC("PTrn");   // PATH_TRANSLATED
    static constexpr Variable kScriptName = OXA_FCC("ScrN");       // SCRIPT_NAME
    static constexpr Variable kQueryString = OXA_FCC("QryS");      // QUERY_STRING
    static constexpr Variable kRemoteHost = OXA_FCC("RmtH");       // REMOTE_HOST
    static constexpr Variable kRemoteAddress = OXA_FCC("RmtA");    // REMOTE_ADDR
    static constexpr Variable kAuthType = OXA_FCC("Auth");         // AUTH_TYPE (Basic password)
    static constexpr Variable kRemoteUser = OXA_FCC("RmtU");       // REMOTE_USER
    static constexpr Variable kRemoteIdent = OXA_FCC("RmtI");      // REMOTE_IDENT
    static constexpr Variable kContentType = OXA_FCC("ConT");      // CONTENT_TYPE
    static constexpr Variable kContentLength = OXA_FCC("ConL");    // CONTENT_LENGTH
    static constexpr Variable kHTTPAccept = OXA_FCC("HAcc");       // HTTP_ACCEPT
    static constexpr Variable kHTTPUserAgent = OXA_FCC("HUsA");    // HTTP_USER_AGENT
    static constexpr Variable kHTTPReferer = OXA_FCC("HRfr");      // HTTP_REFERER
    // Where the request's connection arrived, from the connection itself (not
    // from the Host header, as SERVER_NAME and SERVER_PORT may be): what a
    // module connects to when it asks the server for one of its own pages.
    static constexpr Variable kServerAddress = OXA_FCC("SAdr");    // SERVER_ADDR
    static constexpr Variable kServerLocalPort = OXA_FCC("SLPt");  // SERVER_LOCAL_PORT
    static constexpr Variable kHost = OXA_FCC("HOST");             // the Host header; no CGI name
    static constexpr Variable kAllHTTP = OXA_FCC("ALLh");          // every request header; no CGI name

    // An empty set, then GATEWAY_INTERFACE = "CGI/1.1".
    OXACGIEnvironmentVariables();
    OXACGIEnvironmentVariables(const OXACGIEnvironmentVariables& other_i);
    ~OXACGIEnvironmentVariables() override;

    // Replaces every variable by a copy of the other set's.
    OXACGIEnvironmentVariables& operator=(const OXACGIEnvironmentVariables& other_i);

    // Adds the variable or replaces its value; always true.
    bool Set(Variable variable_i, const OXAString& value_i);
    // The value; the empty text (nothing added) when the variable is absent.
    OXAString Get(Variable variable_i) const { return GetReference(variable_i); }
    // The same without a copy: valid until the set next changes.
    const OXAString& GetReference(Variable variable_i) const
    {
        const OXAUInt32 slot = SlotOf(variable_i);
        if (slot == kNoSlot)
            return GetOther(variable_i);
        if (myLaterSlots & (1u << slot)) [[unlikely]]
            FillNow();
        return mySlots[slot];
    }
    // Removes every variable, GATEWAY_INTERFACE included.
    void Clear();

    // What a request brings that few pages read is set only when needed:
    // filler_i(context_i, set) sets the variables of slotBits_i (SlotBit of
    // each) as it would have at once, before the first read of one of them,
    // before a copy or a count, before one of them is set. The context must
    // stay until then, or until DropLater.
    typedef void (*Filler)(const void* context_i, OXACGIEnvironmentVariables& variables_io);
    static constexpr OXAUInt32 SlotBit(Variable variable_i) { return 1u << SlotOf(variable_i); }
    void FillLater(OXAUInt32 slotBits_i, Filler filler_i, const void* context_i);
    // Forgets a fill not yet made: its variables keep the values they had.
    void DropLater() { myLaterSlots = 0; }

    OXAUInt32 GetVariableCount() const;

    // Sets HTTP_ACCEPT, HTTP_USER_AGENT and HTTP_REFERER from a block of
    // CGI-style header lines ("HTTP_NAME:value", line end kept with the value).
    // A line counts when it starts the block or follows a CR or LF and begins
    // with "HTTP_" (any letter case); it runs to the next such line. The name
    // and its colon are matched in any letter case; blanks, tabs and line ends
    // after the colon are cut. Each line sets at most one variable; lines with
    // other names, and text before the first line, are ignored.
    void ParseAndSetAllHTTP(const OXAString& allHTTP_i);

private:
    // The codes above each have a slot of their own, found without a search:
    // a request's set is filled, copied and read many times over.
    static constexpr OXAUInt32 kSlotCount = 24;
    static constexpr OXAUInt32 kNoSlot = kSlotCount;
    static constexpr OXAUInt32 SlotOf(Variable variable_i);
    const OXAString& GetOther(Variable variable_i) const;
    // Runs the filler of FillLater, once.
    [[gnu::noinline]] void FillNow() const;

    typedef std::vector<std::pair<Variable, OXAString>> OtherVariables;

    OXAString mySlots[kSlotCount];
    // Bit n: slot n has been set (to the empty text, maybe).
    OXAUInt32 mySlotsSet = 0;
    // Codes of no slot, in the order set; rare.
    std::unique_ptr<OtherVariables> myOthers;
    // Bit n: slot n waits for myFiller.
    OXAUInt32 myLaterSlots = 0;
    Filler myFiller = nullptr;
    const void* myFillerContext = nullptr;
};

constexpr OXAUInt32 OXACGIEnvironmentVariables::SlotOf(Variable variable_i)
{
    switch (variable_i) {
    case kServerSoftware: return 0;
    case kServerName: return 1;
    case kGatewayInterface: return 2;
    case kServerProtocol: return 3;
    case kServerPort: return 4;
    case kRequestMethod: return 5;
    case kPathInfo: return 6;
    case kPathTranslated: return 7;
    case kScriptName: return 8;
    case kQueryString: return 9;
    case kRemoteHost: return 10;
    case kRemoteAddress: return 11;
    case kAuthType: return 12;
    case kRemoteUser: return 13;
    case kRemoteIdent: return 14;
    case kContentType: return 15;
    case kContentLength: return 16;
    case kHTTPAccept: return 17;
    case kHTTPUserAgent: return 18;
    case kHTTPReferer: return 19;
    case kServerAddress: return 20;
    case kServerLocalPort: return 21;
    case kHost: return 22;
    case kAllHTTP: return 23;
    default: return kNoSlot;
    }
}

#endif
