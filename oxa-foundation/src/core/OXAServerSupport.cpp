/*
 * Serves the calls that a module makes back into the server through one function with a selector.
 * Each selector has a table row naming the messages during which it may be used, the pointers it
 * needs and the procedure that does the work. The dispatcher checks these in that order and only
 * then packs the arguments into an OXAServerServiceCall, whose helpers read text arguments and
 * copy results into the module's buffers. The two thread-count selectors are answered before any
 * of this, because they must not touch the connection.
 */
#include "OXAServerSupport.h"

#include "OXAThread.h"

#include <cstring>

namespace {

// Message sets are bit masks: a row is open to a message when the bit for that message is in its
// set.
constexpr OXAUInt32 kTagAndAction = kOXAInProcessTag | kOXAInProcessAction;
constexpr OXAUInt32 kWithRegion = kOXAInProcessTag | kOXAInProcessAction | kOXAInGetPreferences | kOXAInSetPreferences;

// Every selector with the messages it is allowed in. A row whose service is
// not provided yet answers 'MUnF' once the context and pointer tests passed.
constexpr OXAServerService kServices[] = {
    // The current tag and action, the page.
    {OXA_FCC("MTag"), kOXAInProcessTag, 0, nullptr},
    {OXA_FCC("MTBd"), kOXAInProcessTag, 0, nullptr},
    {OXA_FCC("MTPm"), kOXAInProcessTag, 0, nullptr},
    {OXA_FCC("MTPI"), kOXAInProcessTag, 0, nullptr},
    {OXA_FCC("MTPC"), kOXAInProcessTag, 0, nullptr},
    {OXA_FCC("OXAD"), kOXAInProcessTag, 0, nullptr},
    {OXA_FCC("MSEI"), kOXAInProcessTag, 0, nullptr},
    {OXA_FCC("MAct"), kOXAInProcessAction, 0, nullptr},
    // Output.
    {OXA_FCC("MWtS"), kTagAndAction | kOXAInGetPreferences, kOXANeedsText1, OXAServerWriteToServer},
    // Page variables.
    {OXA_FCC("MSPV"), kOXAInProcessTag, 0, nullptr},
    {OXA_FCC("MGPV"), kOXAInProcessTag, 0, nullptr},
    {OXA_FCC("MGPI"), kOXAInProcessTag, 0, nullptr},
    {OXA_FCC("MGPC"), kOXAInProcessTag, 0, nullptr},
    // The request.
    {OXA_FCC("MGCk"), kOXAInProcessTag, 0, nullptr},
    {OXA_FCC("MCGI"), kTagAndAction, 0, nullptr},
    {OXA_FCC("MPAr"), kTagAndAction, 0, nullptr},
    {OXA_FCC("MPAI"), kTagAndAction, 0, nullptr},
    {OXA_FCC("MPAC"), kTagAndAction, 0, nullptr},
    {OXA_FCC("MFAr"), kTagAndAction | kOXAInSetPreferences, 0, nullptr},
    {OXA_FCC("MFAI"), kTagAndAction, 0, nullptr},
    {OXA_FCC("MFAC"), kTagAndAction, 0, nullptr},
    {OXA_FCC("MVrH"), kTagAndAction, 0, nullptr},
    // The response.
    {OXA_FCC("MHRS"), kOXAInProcessTag, 0, nullptr},
    {OXA_FCC("MSRH"), kOXAInProcessTag, 0, nullptr},
    {OXA_FCC("MHRU"), kOXAInProcessTag, 0, nullptr},
    // Files and folders of the page and the request.
    {OXA_FCC("MVrP"), kTagAndAction, 0, nullptr},
    {OXA_FCC("MUPa"), kOXAInProcessTag, 0, nullptr},
    {OXA_FCC("MUPF"), kOXAInProcessTag, 0, nullptr},
    // Registration.
    {OXA_FCC("MRMN"), kOXAInInitialize, kOXANeedsText1, OXAServerRegisterModuleName},
    {OXA_FCC("MRMV"), kOXAInInitialize, kOXANeedsText1, OXAServerRegisterModuleVersion},
    {OXA_FCC("MRMA"), kOXAInInitialize, kOXANeedsText1, OXAServerRegisterModuleAuthor},
    {OXA_FCC("MRMD"), kOXAInInitialize, kOXANeedsText1, OXAServerRegisterModuleDeveloperID},
    {OXA_FCC("MRVt"), kOXAInInitialize, kOXANeedsText1, OXAServerRegisterModuleVersionTrackerURL},
    {OXA_FCC("MRfT"), kOXAInInitialize | kTagAndAction, kOXANeedsText1 | kOXANeedsValue, OXAServerRegisterForTag},
    {OXA_FCC("MUfT"), kOXAInAnyMessage, 0, nullptr},
    {OXA_FCC("MRfA"), kOXAInInitialize | kTagAndAction, kOXANeedsText1, OXAServerRegisterForAction},
    {OXA_FCC("MUfA"), kOXAInAnyMessage, 0, nullptr},
    // Private preferences of the module in the current region.
    {OXA_FCC("MSPr"), kWithRegion, 0, nullptr},
    {OXA_FCC("MGPr"), kWithRegion, 0, nullptr},
    {OXA_FCC("MRPr"), kWithRegion, 0, nullptr},
    // Domain, region and language.
    {OXA_FCC("MADN"), kWithRegion, 0, nullptr},
    {OXA_FCC("MARP"), kWithRegion, 0, nullptr},
    {OXA_FCC("MGDL"), kWithRegion, 0, nullptr},
    // Paths.
    {OXA_FCC("MMdP"), kOXAInAnyMessage, 0, nullptr},
    {OXA_FCC("MMPP"), kOXAInAnyMessage, 0, nullptr},
    {OXA_FCC("MRDF"), kTagAndAction, 0, nullptr},
    {OXA_FCC("MUPh"), kTagAndAction, 0, nullptr},
    {OXA_FCC("MRCP"), kTagAndAction, 0, nullptr},
    // Logs.
    {OXA_FCC("MWtL"), kTagAndAction, 0, nullptr},
    {OXA_FCC("MLFP"), kOXAInAnyMessage, 0, nullptr},
    // Administrator logins.
    {OXA_FCC("MVSL"), kTagAndAction, 0, nullptr},
    {OXA_FCC("MVDL"), kTagAndAction, 0, nullptr},
    // Other services.
    {OXA_FCC("MNmS"), kOXAInAnyMessage, 0, nullptr},
    {OXA_FCC("MEPI"), kOXAInAnyMessage, 0, nullptr},
    // 'MTIN' and 'MTDE' never reach the table: the dispatcher serves them first.
};

// True only when the service asks for this pointer and the caller passed null. Null in an argument
// the service does not list is accepted.
bool IsMissingPointer(OXAUInt32 needs_i, OXAUInt32 bit_i, const void* pointer_i)
{
    return (needs_i & bit_i) && !pointer_i;
}

// Copies text with its closing zero and uses the size both ways. For "abc" a size of 3 is too
// small: nothing is copied, and the size becomes 4, the room needed. With 4 the text is copied and
// the size becomes 3, the length without the zero. The size pointer is read untested, so a service
// using this must list it among its needs.
OXAAPI_Status ReturnText(const OXAString& text_i, void* buffer_i, OXAUInt32* size_io, OXAAPI_Status success_i)
{
    const OXAUInt32 length = text_i.GetLength();
    // The failure case reports length plus one so that a module can allocate exactly that much and
    // call again.
    if (*size_io < length + 1) {
        *size_io = length + 1;
        return kOXAStatusBufferTooSmall;
    }
    memcpy(buffer_i, text_i.GetCStringAccess(), length);
    static_cast<char*>(buffer_i)[length] = '\0';
    *size_io = length;
    return success_i;
}

} // namespace

// Searches the table from the top, so if a selector stood in two rows the first would win. The
// result points into the constant table and must not be freed; null means that the selector is
// unknown.
const OXAServerService* OXAGetServerService(OXAAPI_ServerFunction selector_i)
{
    for (const OXAServerService& service : kServices) {
        if (service.mySelector == selector_i)
            return &service;
    }
    return nullptr;
}

// Translates the message under way into the bit used by the table. An unknown message gives 0,
// which shares no bit with any row, so every table service is then refused.
OXAUInt32 OXAGetServerServiceMessageBit(OXAAPI_Message message_i)
{
    switch (message_i) {
    case kOXAMessageInitialize:
        return kOXAInInitialize;
    case kOXAMessageProcessTag:
        return kOXAInProcessTag;
    case kOXAMessageProcessAction:
        return kOXAInProcessAction;
    case kOXAMessageGetPreferences:
        return kOXAInGetPreferences;
    case kOXAMessageSetPreferences:
        return kOXAInSetPreferences;
    case kOXAMessageTerminate:
        return kOXAInTerminate;
    default:
        return 0;
    }
}

OXAAPI_Status OXAServerSupportFunctionProc(void* connID, OXAAPI_ServerFunction selector, void* data1,
                                           OXAUInt32* data1Size, void* data2, OXAUInt32* data2Size, OXAUInt32* value)
{
    // The only test made on the identifier before the thread-count calls, which use it for nothing
    // else.
    if (!connID)
        return kOXAStatusInvalidPointer;
    // The thread count needs no live call: a module's own thread may still
    // hold an identifier whose call has returned.
    if (selector == kOXAServerIncThreadCount) {
        OXAThread::Inc();
        return kOXAStatusSuccess;
    }
    if (selector == kOXAServerDecThreadCount) {
        OXAThread::Dec();
        return kOXAStatusSuccess;
    }

    // From here on the identifier is dereferenced, so it must belong to a call that is still
    // running. Anything that has to work after that call returned must be handled above this line.
    _OXAModuleConnectionInfo& connection = *static_cast<_OXAModuleConnectionInfo*>(connID);
    const OXAServerService* service = OXAGetServerService(selector);
    if (!service)
        return kOXAStatusUnknownFunction;
    // A known selector used at the wrong time is answered with the code of the current message as
    // the status, which lets the module tell it from an unknown selector.
    if (!(service->myMessages & OXAGetServerServiceMessageBit(connection.message)))
        return connection.message;

    const OXAUInt32 needs = service->myPointers;
    // All pointers are tested before the procedure runs, so a procedure can use those its row
    // lists without testing them again. A new procedure that reads another argument needs the
    // matching bit in its row.
    if (IsMissingPointer(needs, kOXANeedsData1, data1) || IsMissingPointer(needs, kOXANeedsData1Size, data1Size) ||
        IsMissingPointer(needs, kOXANeedsData2, data2) || IsMissingPointer(needs, kOXANeedsData2Size, data2Size) ||
        IsMissingPointer(needs, kOXANeedsValue, value))
        return kOXAStatusInvalidPointer;
    // Tested last: a service without a procedure still reports a wrong message or a missing
    // pointer first.
    if (!service->myProc)
        return kOXAStatusUnknownFunction;

    OXAServerServiceCall call(connection, data1, data1Size, data2, data2Size, value);
    return service->myProc(call);
}

// Passes on only the pointer and not data1Size, so the module must end its text with a zero.
OXAString OXAServerServiceCall::GetText1() const
{
    return OXAString(static_cast<const char*>(myData1));
}

OXAString OXAServerServiceCall::GetText2() const
{
    return OXAString(static_cast<const char*>(myData2));
}

OXAAPI_Status OXAServerServiceCall::ReturnText1(const OXAString& text_i, OXAAPI_Status success_i) const
{
    return ReturnText(text_i, myData1, myData1Size, success_i);
}

OXAAPI_Status OXAServerServiceCall::ReturnText2(const OXAString& text_i, OXAAPI_Status success_i) const
{
    return ReturnText(text_i, myData2, myData2Size, success_i);
}

// Returns a name in the first buffer and a value in the second, as a unit. With name "id" and
// value "42", sizes of 3 and 2 fail: neither buffer is written, and both sizes are set to 3.
OXAAPI_Status OXAServerServiceCall::ReturnPair(const OXAString& name_i, const OXAString& value_i) const
{
    const OXAUInt32 nameLength = name_i.GetLength();
    const OXAUInt32 valueLength = value_i.GetLength();
    // Both sizes are checked together and both are updated, so one further call with larger
    // buffers is enough.
    if (*myData1Size < nameLength + 1 || *myData2Size < valueLength + 1) {
        *myData1Size = nameLength + 1;
        *myData2Size = valueLength + 1;
        return kOXAStatusBufferTooSmall;
    }
    // Its status can be ignored because the test above has already shown that the name fits.
    ReturnText(name_i, myData1, myData1Size, kOXAStatusSuccess);
    return ReturnText(value_i, myData2, myData2Size, kOXAStatusSuccess);
}
