// The server-support dispatcher: the host's one entry for every service a
// module calls back that is not a database service. Modules receive its
// address in OXAServerSupportFunction with every message and never link
// against the host.
//
// Dispatch, in this order: a null connection identifier answers 'MIPt';
// 'MTIN' and 'MTDE' change the process-wide thread count at once and answer
// 0 without reading the connection record (a module's own thread may call
// them after its call returned); a selector missing from the service table
// answers 'MUnF'; a selector not allowed in the message being processed
// answers that message's code ('MIni', 'MTag', ...) before any pointer is
// looked at; a null pointer the service needs (tested in the order data1,
// data1Size, data2, data2Size, value) answers 'MIPt'; then the service runs.
// A selector that is in the table but has no service yet answers 'MUnF'
// after those tests. 'MTSt' is a table service (it needs the live call, whose
// proxy runs the thread): 'MIPV' for a data1 size other than that of
// _OXAAPI_ThreadStart, 'MIPt' for a null procedure, 'MOpF' when no thread
// could be made.
//
// Adding a service: write an OXAServerServiceProc (see OXAServerServiceCall
// for the input texts and the buffer and pair protocols), declare it below
// and put it into its row of the table in OXAServerSupport.cpp, with the
// pointers it needs. Every selector already has its row with the messages in
// which it is allowed.
//
// The dispatcher keeps no state and takes no lock; services rely on the
// protection of what they change. It catches nothing: an exception a
// service raises travels out through the module's call to the module proxy.
#ifndef OXASERVERSUPPORT_H
#define OXASERVERSUPPORT_H

#include "OXAModuleAPI.h"
#include "OXAModuleConnectionInfo.h"
#include "OXAString.h"

extern "C" {

OXAAPI_Status OXAServerSupportFunctionProc(void* connID, OXAAPI_ServerFunction selector, void* data1,
                                           OXAUInt32* data1Size, void* data2, OXAUInt32* data2Size, OXAUInt32* value);

} // extern "C"

// One service call as the dispatcher hands it to a service, its pointers
// already tested as the service's row asks.
class OXAServerServiceCall
{
public:
    OXAServerServiceCall(_OXAModuleConnectionInfo& connection_i, void* data1_i, OXAUInt32* data1Size_i, void* data2_i,
                         OXAUInt32* data2Size_i, OXAUInt32* value_i)
        : myData1(data1_i), myData1Size(data1Size_i), myData2(data2_i), myData2Size(data2Size_i), myValue(value_i),
          myConnection(connection_i)
    {
    }

    _OXAModuleConnectionInfo& GetConnection() const { return myConnection; }

    // The NUL-terminated input text in data1 / data2 (empty for null).
    OXAString GetText1() const;
    OXAString GetText2() const;
    // The same text in place ("" for null), for a service that only reads it.
    const char* GetTextBytes1() const { return myData1 ? static_cast<const char*>(myData1) : ""; }
    const char* GetTextBytes2() const { return myData2 ? static_cast<const char*>(myData2) : ""; }
    // The identifier OXAStringID gives the text in data1 with letter case
    // ignored, hashed in the same pass that finds its end.
    OXAUInt32 GetCaselessID1() const;

    // The buffer protocol into data1 / data2: 'MBtS' with the size needed
    // (terminator included) in the size word and the buffer untouched when
    // the text and its NUL do not fit; else the text and a NUL, its length
    // in the size word, and success_i.
    OXAAPI_Status ReturnText1(const OXAString& text_i, OXAAPI_Status success_i = kOXAStatusSuccess) const;
    OXAAPI_Status ReturnText2(const OXAString& text_i, OXAAPI_Status success_i = kOXAStatusSuccess) const;
    // The pair protocol: the name into data1 and the value into data2, both
    // or neither; 'MBtS' with both size words set to their needs.
    OXAAPI_Status ReturnPair(const OXAString& name_i, const OXAString& value_i) const;

    // The call's arguments, as the module passed them.
    void* const myData1;
    OXAUInt32* const myData1Size;
    void* const myData2;
    OXAUInt32* const myData2Size;
    OXAUInt32* const myValue;

private:
    _OXAModuleConnectionInfo& myConnection;
};

typedef OXAAPI_Status (*OXAServerServiceProc)(OXAServerServiceCall& call_i);

// The messages a selector is allowed in (bits of OXAServerService::myMessages).
constexpr OXAUInt32 kOXAInInitialize = 0x01;     // 'MIni'
constexpr OXAUInt32 kOXAInProcessTag = 0x02;     // 'MTag'
constexpr OXAUInt32 kOXAInProcessAction = 0x04;  // 'MAct'
constexpr OXAUInt32 kOXAInGetPreferences = 0x08; // 'MGPr'
constexpr OXAUInt32 kOXAInSetPreferences = 0x10; // 'MSPr'
constexpr OXAUInt32 kOXAInTerminate = 0x20;      // 'MTrm'
constexpr OXAUInt32 kOXAInAnyMessage = 0x3F;

// The pointers a service needs (bits of OXAServerService::myPointers).
constexpr OXAUInt32 kOXANeedsData1 = 0x01;
constexpr OXAUInt32 kOXANeedsData1Size = 0x02;
constexpr OXAUInt32 kOXANeedsData2 = 0x04;
constexpr OXAUInt32 kOXANeedsData2Size = 0x08;
constexpr OXAUInt32 kOXANeedsValue = 0x10;
constexpr OXAUInt32 kOXANeedsText1 = kOXANeedsData1 | kOXANeedsData1Size;
constexpr OXAUInt32 kOXANeedsText2 = kOXANeedsData2 | kOXANeedsData2Size;

// One row of the service table.
struct OXAServerService
{
    OXAAPI_ServerFunction mySelector;
    OXAUInt32 myMessages; // kOXAIn... bits
    OXAUInt32 myPointers; // kOXANeeds... bits
    OXAServerServiceProc myProc; // null: not provided yet ('MUnF')
};

// The row of a selector; null when the table has none.
const OXAServerService* OXAGetServerService(OXAAPI_ServerFunction selector_i);
// The kOXAIn... bit of a message; 0 for a code that is no message.
OXAUInt32 OXAGetServerServiceMessageBit(OXAAPI_Message message_i);
// The action name a service was given; an empty one stands for the module's
// own: its name and version.
OXAString OXAServerActionNameToRegister(const OXAServerServiceCall& call_i);
// The buffer protocol of both dispatchers: the text and a NUL when they fit
// (the size word then holds the length and the answer is success_i), else
// 'MBtS' with the size needed in the size word and the buffer untouched.
OXAAPI_Status OXAReturnServiceText(const OXAString& text_i, void* buffer_i, OXAUInt32* size_io,
                                   OXAAPI_Status success_i);

// --- Services -----------------------------------------------------------------
// Output (OXAServerSupportOutput.cpp).
OXAAPI_Status OXAServerWriteToServer(OXAServerServiceCall& call_i); // 'MWtS'

// Registration (OXAServerSupportRegistration.cpp).
OXAAPI_Status OXAServerRegisterModuleName(OXAServerServiceCall& call_i);               // 'MRMN'
OXAAPI_Status OXAServerRegisterModuleVersion(OXAServerServiceCall& call_i);            // 'MRMV'
OXAAPI_Status OXAServerRegisterModuleAuthor(OXAServerServiceCall& call_i);             // 'MRMA'
OXAAPI_Status OXAServerRegisterModuleDeveloperID(OXAServerServiceCall& call_i);        // 'MRMD'
OXAAPI_Status OXAServerRegisterModuleVersionTrackerURL(OXAServerServiceCall& call_i);  // 'MRVt'
OXAAPI_Status OXAServerRegisterForTag(OXAServerServiceCall& call_i);                   // 'MRfT'
OXAAPI_Status OXAServerRegisterForAction(OXAServerServiceCall& call_i);                // 'MRfA'

// The host's direct services (OXAServerDirectServices.cpp), handed to a
// module that announces kOXACapabilityDirectServices at 'MRMN'.
const _OXAAPI_DirectServices* OXAServerGetDirectServices();

#endif
