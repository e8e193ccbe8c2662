/*
 * Answers the calls modules make to the server, each named by a selector. A constant table pairs a
 * selector with the messages it is allowed in, the pointers it needs and the function that serves
 * it, and a hash index built from that table at compile time finds the row. The dispatcher tests
 * message and pointers against the row, packs the arguments into an OXAServerServiceCall and runs
 * the function. Services read their texts through that object and return texts through it, under
 * one shared convention for buffer sizes.
 */
#include "OXAServerSupport.h"
#include "OXAServerSupportServices.h"

#include "OXACRC32.h"
#include "OXAModuleProxy.h"
#include "OXAThread.h"

#include <cstring>

namespace {

// 'MTSt': the record in data1 must be exactly one _OXAAPI_ThreadStart.
OXAAPI_Status OXAServerStartThread(OXAServerServiceCall& call_i)
{
    // The size can be dereferenced untested because the 'MTSt' row asks for both data1 and its
    // size, and the dispatcher refuses the call when either is null.
    if (*call_i.myData1Size != sizeof(_OXAAPI_ThreadStart))
        return kOXAStatusInvalidParameterValue;
    _OXAAPI_ThreadStart start;
    // The record is copied out because data1 is an untyped pointer that need not be aligned for
    // the structure.
    memcpy(&start, call_i.myData1, sizeof start);
    if (!start.proc)
        return kOXAStatusInvalidPointer;
    OXAModuleProxy* proxy = call_i.GetConnection().moduleProxy;
    // A connection without a proxy and a proxy that fails to start the thread give the same
    // answer, kOXAStatusOperationFailed.
    return proxy && proxy->StartThread(start.proc, start.data) ? kOXAStatusSuccess : kOXAStatusOperationFailed;
}

// Message masks for the table. The dispatcher ANDs a row's mask with the single bit of the current
// message, so a service is allowed when its mask holds that bit.
constexpr OXAUInt32 kTagAndAction = kOXAInProcessTag | kOXAInProcessAction;
constexpr OXAUInt32 kWithRegion = kOXAInProcessTag | kOXAInProcessAction | kOXAInGetPreferences | kOXAInSetPreferences;

// Every selector with the messages it is allowed in. A row whose service is
// not provided yet answers 'MUnF' once the context and pointer tests passed.
constexpr OXAServerService kServices[] = {
    // The current tag and action, the page.
    {OXA_FCC("MTag"), kOXAInProcessTag, kOXANeedsText1, OXAServerGetTag},
    {OXA_FCC("MTBd"), kOXAInProcessTag, kOXANeedsText1, OXAServerGetTagBody},
    {OXA_FCC("MTPm"), kOXAInProcessTag, kOXANeedsText1 | kOXANeedsText2 | kOXANeedsValue, OXAServerGetTagParameter},
    {OXA_FCC("MTPI"), kOXAInProcessTag, kOXANeedsText1 | kOXANeedsText2 | kOXANeedsValue, OXAServerGetTagParameterByIndex},
    {OXA_FCC("MTPC"), kOXAInProcessTag, kOXANeedsValue, OXAServerGetTagParameterCount},
    {OXA_FCC("OXAD"), kOXAInProcessTag, kOXANeedsValue, OXAServerGetPageID},
    {OXA_FCC("MSEI"), kOXAInProcessTag, kOXANeedsText1 | kOXANeedsText2, OXAServerSetErrorInformation},
    {OXA_FCC("MAct"), kOXAInProcessAction, kOXANeedsText1, OXAServerGetActionName},
    // Output.
    {OXA_FCC("MWtS"), kTagAndAction | kOXAInGetPreferences, kOXANeedsText1, OXAServerWriteToServer},
    // Page variables.
    {OXA_FCC("MSPV"), kOXAInProcessTag, kOXANeedsText1 | kOXANeedsText2, OXAServerSetPageVariable},
    {OXA_FCC("MGPV"), kOXAInProcessTag, kOXANeedsText1 | kOXANeedsText2, OXAServerGetPageVariable},
    {OXA_FCC("MGPI"), kOXAInProcessTag, kOXANeedsText1 | kOXANeedsText2 | kOXANeedsValue, OXAServerGetPageVariableByIndex},
    {OXA_FCC("MGPC"), kOXAInProcessTag, kOXANeedsValue, OXAServerGetPageVariableCount},
    // The request.
    {OXA_FCC("MGCk"), kOXAInProcessTag, kOXANeedsText1 | kOXANeedsText2, OXAServerGetCookie},
    {OXA_FCC("MCGI"), kTagAndAction, kOXANeedsText1 | kOXANeedsText2, OXAServerGetCGIEnvironmentVariable},
    {OXA_FCC("MPAr"), kTagAndAction, kOXANeedsText1 | kOXANeedsText2 | kOXANeedsValue, OXAServerGetPathArgument},
    {OXA_FCC("MPAI"), kTagAndAction, kOXANeedsText1 | kOXANeedsText2 | kOXANeedsValue, OXAServerGetPathArgumentByIndex},
    {OXA_FCC("MPAC"), kTagAndAction, kOXANeedsValue, OXAServerGetPathArgumentCount},
    {OXA_FCC("MFAr"), kTagAndAction | kOXAInSetPreferences, kOXANeedsText1 | kOXANeedsText2 | kOXANeedsValue, OXAServerGetPostArgument},
    {OXA_FCC("MFAI"), kTagAndAction, kOXANeedsText1 | kOXANeedsText2 | kOXANeedsValue, OXAServerGetPostArgumentByIndex},
    {OXA_FCC("MFAC"), kTagAndAction, kOXANeedsValue, OXAServerGetPostArgumentCount},
    {OXA_FCC("MVrH"), kTagAndAction, kOXANeedsText1, OXAServerGetVirtualHost},
    // The response.
    {OXA_FCC("MHRS"), kOXAInProcessTag, kOXANeedsText1 | kOXANeedsText2, OXAServerSetHTTPResponseStatus},
    {OXA_FCC("MSRH"), kOXAInProcessTag, kOXANeedsText1 | kOXANeedsText2, OXAServerSetHTTPResponseHeader},
    {OXA_FCC("MHRU"), kOXAInProcessTag, kOXANeedsText1, OXAServerSetHTTPResponseURI},
    // Files and folders of the page and the request.
    {OXA_FCC("MVrP"), kTagAndAction, kOXANeedsText1, OXAServerGetVirtualRootPath},
    {OXA_FCC("MUPa"), kOXAInProcessTag, kOXANeedsText1, OXAServerGetURLPath},
    {OXA_FCC("MUPF"), kOXAInProcessTag, kOXANeedsText1, OXAServerGetURLParentFolderPath},
    // Registration.
    {OXA_FCC("MRMN"), kOXAInInitialize, kOXANeedsText1, OXAServerRegisterModuleName},
    {OXA_FCC("MRMV"), kOXAInInitialize, kOXANeedsText1, OXAServerRegisterModuleVersion},
    {OXA_FCC("MRMA"), kOXAInInitialize, kOXANeedsText1, OXAServerRegisterModuleAuthor},
    {OXA_FCC("MRMD"), kOXAInInitialize, kOXANeedsText1, OXAServerRegisterModuleDeveloperID},
    {OXA_FCC("MRVt"), kOXAInInitialize, kOXANeedsText1, OXAServerRegisterModuleVersionTrackerURL},
    {OXA_FCC("MRfT"), kOXAInInitialize | kTagAndAction, kOXANeedsText1 | kOXANeedsValue, OXAServerRegisterForTag},
    {OXA_FCC("MUfT"), kOXAInAnyMessage, kOXANeedsText1, OXAServerUnregisterForTag},
    {OXA_FCC("MRfA"), kOXAInInitialize | kTagAndAction, kOXANeedsText1, OXAServerRegisterForAction},
    {OXA_FCC("MUfA"), kOXAInAnyMessage, kOXANeedsText1, OXAServerUnregisterForAction},
    // Private preferences of the module in the current region.
    {OXA_FCC("MSPr"), kWithRegion, kOXANeedsText1 | kOXANeedsText2, OXAServerSetPreference},
    {OXA_FCC("MGPr"), kWithRegion, kOXANeedsText1 | kOXANeedsText2, OXAServerGetPreference},
    {OXA_FCC("MRPr"), kWithRegion, kOXANeedsText1, OXAServerRemovePreference},
    // Domain, region and language.
    {OXA_FCC("MADN"), kWithRegion, kOXANeedsText1, OXAServerGetAdminDomainName},
    {OXA_FCC("MARP"), kWithRegion, kOXANeedsText1, OXAServerGetAdminRegionPath},
    {OXA_FCC("MGDL"), kWithRegion, kOXANeedsValue, OXAServerGetDefaultLanguage},
    // Paths.
    {OXA_FCC("MMdP"), kOXAInAnyMessage, kOXANeedsText1, OXAServerGetModulePath},
    {OXA_FCC("MMPP"), kOXAInAnyMessage, kOXANeedsText1, OXAServerGetModuleParentFolderPath},
    {OXA_FCC("MRDF"), kTagAndAction, kOXANeedsText1, OXAServerGetRegionDataFolderPath},
    {OXA_FCC("MUPh"), kTagAndAction, kOXANeedsText1, OXAServerMapURLToPhysicalPath},
    {OXA_FCC("MRCP"), kTagAndAction, kOXANeedsText1, OXAServerVerifyRegionContainsFile},
    // Logs.
    {OXA_FCC("MWtL"), kTagAndAction, kOXANeedsText1 | kOXANeedsValue, OXAServerWriteToLog},
    {OXA_FCC("MLFP"), kOXAInAnyMessage, kOXANeedsText2, OXAServerGetLogFilePath},
    // Administrator logins.
    {OXA_FCC("MVSL"), kTagAndAction, kOXANeedsText1 | kOXANeedsText2, OXAServerValidateServerLogin},
    {OXA_FCC("MVDL"), kTagAndAction, kOXANeedsText1 | kOXANeedsText2, OXAServerValidateDomainLogin},
    // Other services.
    {OXA_FCC("MNmS"), kOXAInAnyMessage, kOXANeedsText1, OXAServerNormalizeString},
    {OXA_FCC("MEPI"), kOXAInAnyMessage, kOXANeedsText2, OXAServerGetPHPExample},
    // Module threads.
    {OXA_FCC("MTSt"), kOXAInAnyMessage, kOXANeedsData1 | kOXANeedsData1Size, OXAServerStartThread},
    // 'MTIN' and 'MTDE' never reach the table: the dispatcher serves them first.
};

// Every service call of every module looks its row up: an open-addressed
// index over the table, built at compile time, finds it in one or two probes.
// The first row of a selector wins, as in the table.
constexpr OXAUInt32 kServiceCount = sizeof kServices / sizeof kServices[0];
// Tied to HomeSlot, whose shift by 24 leaves 8 bits, that is 0 to 255. Changing the slot count
// means changing the shift too.
constexpr OXAUInt32 kIndexSlots = 256;
// Marks an empty slot. Row numbers are stored in one byte, so the table must stay short enough
// that no row gets this number.
constexpr OXAUInt8 kNoRow = 0xFF;
// Allows at most 85 rows, as 85 * 3 = 255. The index thus stays under a third full, which keeps
// probe runs short and guarantees the empty slot that ends a search for an unknown selector.
static_assert(kServiceCount < kNoRow && kServiceCount * 3 < kIndexSlots, "the service index is too small");

constexpr OXAUInt32 HomeSlot(OXAAPI_ServerFunction selector_i)
{
    // Unsigned multiplication wraps at 32 bits and the top byte of the product is the slot.
    // Selector 2, for example, gives 0x3C6EF362 after wrapping, hence slot 0x3C, or 60.
    return (selector_i * 0x9E3779B1u) >> 24;
}

struct ServiceIndex
{
    // Each slot holds a row number in kServices, or kNoRow.
    OXAUInt8 row[kIndexSlots];
};

constexpr ServiceIndex MakeServiceIndex()
{
    // The braces give every element a value, which constant evaluation needs, but zero is a real
    // row number, so the loop below must still mark each slot empty.
    ServiceIndex index{};
    for (OXAUInt8& row : index.row)
        row = kNoRow;
    for (OXAUInt32 i = 0; i < kServiceCount; ++i) {
        OXAUInt32 slot = HomeSlot(kServices[i].mySelector);
        // Steps past slots taken by other selectors, going from slot 255 back to 0. It stops at an
        // empty slot or at one already holding this selector; in the second case the test below
        // leaves the earlier row in place, which is how the first of two duplicates wins.
        while (index.row[slot] != kNoRow && kServices[index.row[slot]].mySelector != kServices[i].mySelector)
            slot = (slot + 1) % kIndexSlots;
        if (index.row[slot] == kNoRow)
            index.row[slot] = static_cast<OXAUInt8>(i);
    }
    return index;
}

constexpr ServiceIndex kServiceIndex = MakeServiceIndex();

inline const OXAServerService* FindService(OXAAPI_ServerFunction selector_i)
{
    // Must probe in the same order as MakeServiceIndex: same home slot, same step, same wrap. The
    // loop has no bound of its own and relies on the index having empty slots.
    for (OXAUInt32 slot = HomeSlot(selector_i);; slot = (slot + 1) % kIndexSlots) {
        const OXAUInt8 row = kServiceIndex.row[slot];
        // An empty slot proves the selector absent, because building the index would have put it
        // here at the latest.
        if (row == kNoRow)
            return nullptr;
        if (kServices[row].mySelector == selector_i)
            return &kServices[row];
    }
}

bool IsMissingPointer(OXAUInt32 needs_i, OXAUInt32 bit_i, const void* pointer_i)
{
    // A null pointer the row does not ask for passes, so a service may use without a test only the
    // pointers its row lists.
    return (needs_i & bit_i) && !pointer_i;
}

} // namespace

// On entry size_io holds the buffer's capacity; on success it becomes the text's length without
// the NUL, and when the buffer is too small, the capacity needed with the NUL. For "abc", a
// capacity of 3 fails and returns 4, while 4 succeeds and returns 3. A caller that reuses the size
// variable must therefore set it to the capacity again. Neither pointer is tested here.
OXAAPI_Status OXAReturnServiceText(const OXAString& text_i, void* buffer_i, OXAUInt32* size_io,
                                   OXAAPI_Status success_i)
{
    const OXAUInt32 length = text_i.GetLength();
    if (*size_io < length + 1) {
        *size_io = length + 1;
        return kOXAStatusBufferTooSmall;
    }
    memcpy(buffer_i, text_i.GetCStringAccess(), length);
    static_cast<char*>(buffer_i)[length] = '\0';
    *size_io = length;
    // The caller chooses the status for a text that fits; a buffer that is too small overrides it.
    return success_i;
}

const OXAServerService* OXAGetServerService(OXAAPI_ServerFunction selector_i)
{
    return FindService(selector_i);
}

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
        // No bit at all, so the dispatcher's mask test fails for every row under a message not
        // listed here.
        return 0;
    }
}

OXAAPI_Status OXAServerSupportFunctionProc(void* connID, OXAAPI_ServerFunction selector, void* data1,
                                           OXAUInt32* data1Size, void* data2, OXAUInt32* data2Size, OXAUInt32* value)
{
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

    _OXAModuleConnectionInfo& connection = *static_cast<_OXAModuleConnectionInfo*>(connID);
    const OXAServerService* service = FindService(selector);
    // An unknown selector is reported before the message is looked at, so it gets this answer in
    // any context.
    if (!service)
        return kOXAStatusUnknownFunction;
    // A call made in the wrong context is answered with the current message's own code, as
    // CheckPageCall does for the direct services.
    if (!(service->myMessages & OXAGetServerServiceMessageBit(connection.message)))
        return connection.message;

    // Only the pointers are tested here. Whether a size is large enough is left to the service,
    // usually through OXAReturnServiceText.
    const OXAUInt32 needs = service->myPointers;
    if (IsMissingPointer(needs, kOXANeedsData1, data1) || IsMissingPointer(needs, kOXANeedsData1Size, data1Size) ||
        IsMissingPointer(needs, kOXANeedsData2, data2) || IsMissingPointer(needs, kOXANeedsData2Size, data2Size) ||
        IsMissingPointer(needs, kOXANeedsValue, value))
        return kOXAStatusInvalidPointer;
    if (!service->myProc)
        return kOXAStatusUnknownFunction;

    // The call object carries the caller's own pointers, so what a service writes to a size or
    // value reaches the module directly.
    OXAServerServiceCall call(connection, data1, data1Size, data2, data2Size, value);
    return service->myProc(call);
}

// Each byte is lowercased before it enters the checksum, so "Foo" and "foo" get the same
// identifier. The bytes are read as unsigned because they index the lowercase map, where a value
// above 127 must not turn negative.
OXAUInt32 OXAServerServiceCall::GetCaselessID1() const
{
    // Names are a few bytes long: one pass byte by byte beats finding the
    // end first and hashing a word at a time.
    OXAUInt32 crc = 0;
    for (const OXAUInt8* byte = reinterpret_cast<const OXAUInt8*>(GetTextBytes1()); *byte; ++byte)
        crc = OXACRC32::Step(crc, OXAString::ourLowercaseCharacterMap[*byte]);
    return ~crc;
}

// Only the pointer is handed on, not data1Size, so the text must be NUL-terminated.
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
    return OXAReturnServiceText(text_i, myData1, myData1Size, success_i);
}

OXAAPI_Status OXAServerServiceCall::ReturnText2(const OXAString& text_i, OXAAPI_Status success_i) const
{
    return OXAReturnServiceText(text_i, myData2, myData2Size, success_i);
}

// Returns both texts or neither: the two capacities are tested before anything is copied. If one
// is short, both sizes are set to what is needed. With "id" and "hello" and capacities 10 and 4,
// the call fails and leaves 3 and 6, so the first size shrinks although its buffer was large
// enough.
OXAAPI_Status OXAServerServiceCall::ReturnPair(const OXAString& name_i, const OXAString& value_i) const
{
    const OXAUInt32 nameLength = name_i.GetLength();
    const OXAUInt32 valueLength = value_i.GetLength();
    if (*myData1Size < nameLength + 1 || *myData2Size < valueLength + 1) {
        *myData1Size = nameLength + 1;
        *myData2Size = valueLength + 1;
        return kOXAStatusBufferTooSmall;
    }
    // The status can be ignored because the test above has already shown that the name fits.
    OXAReturnServiceText(name_i, myData1, myData1Size, kOXAStatusSuccess);
    return OXAReturnServiceText(value_i, myData2, myData2Size, kOXAStatusSuccess);
}
