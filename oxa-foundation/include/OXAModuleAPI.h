// The module binary interface: everything that crosses the boundary between
// the host (mod_oxa) and a tag module.
//
// A module exports exactly one function, ProcessOXARequest, and the host calls
// it once per message with an _OXAAPI_ModuleProcessingInfo record. The module
// imports nothing from the host: the four function pointers in that record
// are its only way back. Every code here (messages, selectors, results, log
// levels) is a 32-bit four-character code, 'MTag' = 0x4D546167, held in the
// machine's byte order.
//
// Ownership: the record belongs to the host and is valid only during the call
// it was handed to (and the service calls the module makes from within it);
// the module never frees or keeps it. connID_i is opaque to the module. Texts
// and buffers a module passes to a service stay the module's. A block from
// OXAServerAllocateMemory goes back through OXAServerDeallocateMemory only:
// every file carrying the foundation has an allocator of its own.
//
// The records are plain data (standard layout, trivially copyable) with C
// linkage for the entry point and the function-pointer types, so that both
// sides agree on them whatever each was compiled with.
#ifndef OXAMODULEAPI_H
#define OXAMODULEAPI_H

#include "OXATypes.h"

// Result of the entry point and of every service: 0 for success, otherwise a
// four-character code below.
typedef OXAUInt32 OXAAPI_Status;
// The code of a message to a module.
typedef OXAUInt32 OXAAPI_Message;
// The code that names a server service / a database service.
typedef OXAUInt32 OXAAPI_ServerFunction;
typedef OXAUInt32 OXAAPI_DatabaseFunction;

// The only value of _OXAAPI_ModuleProcessingInfo::version_i.
constexpr OXAUInt64 kOXAModuleInterfaceVersion = 0x01000000u;

// version_i of the 'MTag' record handed to a module that announced
// kOXACapabilityTagBlock: the record is an _OXAAPI_ModuleTagProcessingInfo.
// Every other record, and every record to a module that did not announce it,
// carries kOXAModuleInterfaceVersion.
constexpr OXAUInt64 kOXAModuleInterfaceVersionTagBlock = 0x01010000u;
// version_i of the 'MTag' record handed to a module that announced
// kOXACapabilityJoinedSteps too: the same record, its block carrying the
// step fields at its end.
constexpr OXAUInt64 kOXAModuleInterfaceVersionTagBlockSteps = 0x01020000u;

// Capabilities a module announces at 'MIni' in the value word of
// kOXAServerRegisterModuleName (a module that passes no value word announces
// none and sees the protocol without them). A host that does not know a bit
// ignores it, so a module checks version_i before it reads a tag block.
constexpr OXAUInt32 kOXACapabilityTagBlock = 0x01;     // 'MTag' brings the tag block
constexpr OXAUInt32 kOXACapabilityRegionSwitch = 0x02; // the block holds the region switch
constexpr OXAUInt32 kOXACapabilityDirectServices = 0x04; // 'MRMN' hands back the direct services
// The block carries the step fields (see _OXAAPI_TagBlock), for a tag that
// writes a copy of itself to carry out its next step: it may carry out
// several steps in one call when the host says that nothing would show
// the difference. Announced with kOXACapabilityTagBlock only.
constexpr OXAUInt32 kOXACapabilityJoinedSteps = 0x08;
// 'MRfT' takes the module's own number for the tag (data2: an OXAUInt32,
// data2Size 4) and the tag block hands it back (_OXAAPI_TagBlock::tagNumber),
// so that the module finds its row without reading the name. Announced with
// kOXACapabilityTagBlock only; read only where the host's answer serves it.
constexpr OXAUInt32 kOXACapabilityTagNumber = 0x10;
// The host's answer: a host that knows kOXACapabilityTagNumber writes back
// into the value word of kOXAServerRegisterModuleName the announced bits it
// serves, with this bit. A word without it is as the module sent it (a host
// before that rule), which serves no bit that needs an answer.
constexpr OXAUInt32 kOXACapabilitiesAnswered = 0x80000000u;
// _OXAAPI_TagBlock::tagNumber of a tag registered without a number.
constexpr OXAUInt32 kOXANoTagNumber = 0xFFFFFFFFu;
// 'MRfT' takes, in place of the bare number, an _OXAAPI_TagRegistration
// (data2Size: its size) that names a tag entry for the tag, which the host
// may call in place of ProcessOXARequest (see OXAAPI_TagEntryProc). Announced
// with kOXACapabilityTagNumber, and used only where the host's answer serves
// both.
constexpr OXAUInt32 kOXACapabilityTagEntry = 0x20;

// The name under which every module exports its entry point.
constexpr const char* kOXAModuleEntryPointName = "ProcessOXARequest";

extern "C" {

// The server-support dispatcher. Every size, number and reference word is
// passed by address so that the host can write it back; a pointer a service
// does not use may be null.
typedef OXAAPI_Status (*OXAAPI_ServerSupportFunctionProc)(void* connID, OXAAPI_ServerFunction selector,
                                                            void* data1, OXAUInt32* data1Size, void* data2,
                                                            OXAUInt32* data2Size, OXAUInt32* value);
// The database-support dispatcher; dbRef carries a database identifier (or,
// for a few selectors, an index or a field kind) in and out.
typedef OXAAPI_Status (*OXAAPI_DatabaseSupportFunctionProc)(void* connID, OXAAPI_DatabaseFunction selector,
                                                              OXAUInt32* dbRef, void* data1, OXAUInt32* data1Size,
                                                              void* data2, OXAUInt32* data2Size, OXAUInt32* value);
// The host's allocator: raises OXAObject::MemoryAllocationFailure (out through
// the module's call) when it cannot give the block.
typedef void* (*OXAAPI_AllocateMemoryProc)(unsigned long byteCount);
typedef void (*OXAAPI_DeallocateMemoryProc)(void* block);
// A module thread's procedure, run by the host ('MTSt'). It must not throw.
typedef void (*OXAAPI_ThreadProc)(void* data);

// data1 of 'MTSt' (data1Size: its size): the procedure and what it is handed.
struct _OXAAPI_ThreadStart
{
    OXAAPI_ThreadProc proc;
    void* data;
};

// The record handed to ProcessOXARequest, fields in this order.
struct _OXAAPI_ModuleProcessingInfo
{
    OXAUInt64 version_i;    // kOXAModuleInterfaceVersion
    void* connID_i;         // first argument of both dispatchers; never used after the call returns
                            // (except for the thread-count services 'MTIN' and 'MTDE')
    OXAAPI_Message message_i;
    OXAAPI_ServerSupportFunctionProc OXAServerSupportFunction;
    OXAAPI_DatabaseSupportFunctionProc OXADatabaseSupportFunction;
    OXAAPI_AllocateMemoryProc OXAServerAllocateMemory;
    OXAAPI_DeallocateMemoryProc OXAServerDeallocateMemory;
};

typedef OXAAPI_Status (*OXAAPI_ProcessOXARequestProc)(_OXAAPI_ModuleProcessingInfo* info_i);

// A tag entry (kOXACapabilityTagEntry): called with the 'MTag' record a
// registration serves, whose block holds no region switch (switchText
// null), and the context the module registered the entry with; it answers
// exactly as ProcessOXARequest would answer that record. The host calls
// ProcessOXARequest for every other call.
typedef OXAAPI_Status (*OXAAPI_TagEntryProc)(_OXAAPI_ModuleProcessingInfo* info_i, const void* context_i);

// data2 of 'MRfT' from a module the host answered kOXACapabilityTagEntry:
// the tag number as with kOXACapabilityTagNumber, and the tag entry (null:
// none) with its context, which stay valid while the module is loaded.
struct _OXAAPI_TagRegistration
{
    OXAUInt32 number;
    OXAAPI_TagEntryProc entry;
    const void* context;
};

// The tag block: what a module that announced kOXACapabilityTagBlock receives
// with 'MTag' (see kOXAModuleInterfaceVersionTagBlock), so that it reads the
// tag without calling back. Every text is a range of one buffer, text: the
// tag as written (its start tag, and for a paired tag the body and the
// closing tag). No range ends with a NUL: a reader takes exactly its length.
// The block and its buffer belong to the host and live until 'MTag' returns.
struct _OXAAPI_TagParameter
{
    // OXAStringID::CalculateID of the name with kOXAIgnoreCase: the identifier
    // 'MTPm' finds a name by, so that a name read here answers as there.
    OXAUInt32 id;
    OXAUInt32 nameOffset;
    OXAUInt32 nameLength;
    OXAUInt32 valueOffset;
    OXAUInt32 valueLength;
};

struct _OXAAPI_TagBlock
{
    const char* text;
    OXAUInt32 textLength;
    // The tag's name as written ('MTag').
    OXAUInt32 nameOffset;
    OXAUInt32 nameLength;
    // The body ('MTBd'); empty for a tag without a closing tag.
    OXAUInt32 bodyOffset;
    OXAUInt32 bodyLength;
    // The parameters in written order ('MTPI'; 'MTPC' is the count).
    OXAUInt32 parameterCount;
    const _OXAAPI_TagParameter* parameters;
    // The region switch: the module's private preference of the region
    // named after the tag ('MGPr' for the tag's name), when the module
    // announced kOXACapabilityRegionSwitch too. switchText is null when the
    // region has no such preference (or the switch was not asked for);
    // otherwise it points at switchLength bytes followed by a NUL.
    const char* switchText;
    OXAUInt32 switchLength;

    // The tag number: to a module the host answered kOXACapabilityTagNumber,
    // the number it gave when it registered the tag that this call serves
    // (kOXANoTagNumber when it gave none). Not read otherwise.
    OXAUInt32 tagNumber;

    // The step fields, with kOXAModuleInterfaceVersionTagBlockSteps only.
    // A tag that writes a copy of itself (its next step) into its output may
    // write several steps at once when stepsMayJoin is not 0: the host then
    // traces and logs nothing per call and the body reads alone (every tag
    // that begins in it ends in it, no "<" at its end). The output of one call
    // must be exactly the joined outputs of its steps. outputRoom is what the
    // page's output may still grow by: the host adds each call's output to a
    // total and stops the page past the bound. A call that joins steps writes
    // through outputCounted the bytes its steps would have written one by one
    // (each step's output with its copy), which the host counts instead, and
    // joins a step only while that sum stays within outputRoom, so that a step
    // that passes the bound runs alone. Not written: the output's length.
    OXAUInt32 stepsMayJoin;
    OXAUInt64 outputRoom;
    OXAUInt64* outputCounted;
};

// The record of 'MTag' to a module that announced kOXACapabilityTagBlock:
// the usual record, its version_i kOXAModuleInterfaceVersionTagBlock, and
// the tag block after it. Every service of 'MTag' still answers as before.
struct _OXAAPI_ModuleTagProcessingInfo
{
    _OXAAPI_ModuleProcessingInfo info;
    const _OXAAPI_TagBlock* tagBlock_i;
};

// The direct services: a few services of 'MTag' that a tag calls at every
// use, as plain functions of the host that skip the dispatcher and pass
// texts by length. A module that announces kOXACapabilityDirectServices
// passes with its name registration, in data2 (data2Size: the size of a
// pointer), a null pointer that the host replaces by its table's address;
// the table stays valid while the module is loaded. A host without the
// table leaves the pointer null and the module calls the services as
// before. Each function answers as its service, with the same checks of the
// message (outside 'MTag' a page variable function answers the message's
// code), and reads a page variable's name or value up to its first NUL, as
// the service reads its text; the output takes every byte, as 'MWtS'.
struct _OXAAPI_DirectServices
{
    // The bytes of the table the host filled in: a module calls no function
    // that lies past them (a later host may add functions at the end).
    OXAUInt32 size;
    // 'MWtS': appends length bytes to the output.
    OXAAPI_Status (*writeToServer)(void* connID, const char* bytes, OXAUInt32 length);
    // 'MSPV': sets the page variable to the value.
    OXAAPI_Status (*setPageVariable)(void* connID, const char* name, OXAUInt32 nameLength, const char* value,
                                     OXAUInt32 valueLength);
    // 'MGPV' without a copy: *value_o points at the value's bytes (the
    // host's, read only), valid until the module sets a page variable or the
    // call returns; 'MNtF' when the page has no such variable.
    OXAAPI_Status (*findPageVariable)(void* connID, const char* name, OXAUInt32 nameLength, const char** value_o,
                                      OXAUInt32* valueLength_o);
    // 'MGPV' then 'MWtS' of the value, without passing it through the module:
    // *length_o receives the value's length (nothing written for 'MNtF').
    OXAAPI_Status (*writePageVariable)(void* connID, const char* name, OXAUInt32 nameLength, OXAUInt32* length_o);
};

// Defined by each module, undecorated. Everything else a module holds is built
// with hidden visibility; this declaration alone makes the definition visible.
__attribute__((visibility("default"))) OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i);

} // extern "C"

// ---------------------------------------------------------------------------
// Messages. A module answers a message it does not handle with
// kOXAStatusUnknownFunction. A service refused during a message answers the
// message's own code.

constexpr OXAAPI_Message kOXAMessageInitialize = OXA_FCC("MIni");     // register name, tags, actions
constexpr OXAAPI_Message kOXAMessageProcessTag = OXA_FCC("MTag");     // carry out one tag
constexpr OXAAPI_Message kOXAMessageProcessAction = OXA_FCC("MAct");  // carry out one action
constexpr OXAAPI_Message kOXAMessageGetPreferences = OXA_FCC("MGPr"); // write the preference form
constexpr OXAAPI_Message kOXAMessageSetPreferences = OXA_FCC("MSPr"); // store posted preferences
constexpr OXAAPI_Message kOXAMessageTerminate = OXA_FCC("MTrm");      // release everything; unloaded next

// ---------------------------------------------------------------------------
// Results. 0 is success; the six message codes above are results too.

constexpr OXAAPI_Status kOXAStatusSuccess = 0;
constexpr OXAAPI_Status kOXAStatusBufferTooSmall = OXA_FCC("MBtS"); // size word now holds the size needed, NUL included
constexpr OXAAPI_Status kOXAStatusInvalidPointer = OXA_FCC("MIPt");
constexpr OXAAPI_Status kOXAStatusNotFound = OXA_FCC("MNtF");
constexpr OXAAPI_Status kOXAStatusNotAuthorized = OXA_FCC("MNAu");
constexpr OXAAPI_Status kOXAStatusOperationFailed = OXA_FCC("MOpF");
constexpr OXAAPI_Status kOXAStatusUnknownFunction = OXA_FCC("MUnF");
constexpr OXAAPI_Status kOXAStatusUnknownError = OXA_FCC("MUnk");
constexpr OXAAPI_Status kOXAStatusInfiniteLoop = OXA_FCC("MInf");
constexpr OXAAPI_Status kOXAStatusMissingRequiredParameter = OXA_FCC("MMRP");
constexpr OXAAPI_Status kOXAStatusInvalidFormat = OXA_FCC("MIFt");
constexpr OXAAPI_Status kOXAStatusFileNotFound = OXA_FCC("MFnF");
constexpr OXAAPI_Status kOXAStatusInvalidMode = OXA_FCC("MIMd");
constexpr OXAAPI_Status kOXAStatusInvalidParameterValue = OXA_FCC("MIPV");
constexpr OXAAPI_Status kOXAStatusInappropriateRequest = OXA_FCC("MIRq");
constexpr OXAAPI_Status kOXAStatusOutOfSequence = OXA_FCC("MSeq");
// Database dispatcher and engine.
constexpr OXAAPI_Status kOXAStatusDatabaseIDInvalid = OXA_FCC("MDID");
constexpr OXAAPI_Status kOXAStatusInvalidValue = OXA_FCC("MInv");
constexpr OXAAPI_Status kOXAStatusODBCInformationInvalid = OXA_FCC("MOIn");
constexpr OXAAPI_Status kOXAStatusInvalidBufferType = OXA_FCC("MITp");
constexpr OXAAPI_Status kOXAStatusDatabaseNotInitialized = OXA_FCC("MDNI");
constexpr OXAAPI_Status kOXAStatusDatabaseAlreadyOpen = OXA_FCC("MDbO");
constexpr OXAAPI_Status kOXAStatusDatabaseLocked = OXA_FCC("MDbL");
constexpr OXAAPI_Status kOXAStatusDatabaseCorrupt = OXA_FCC("MDCr");
constexpr OXAAPI_Status kOXAStatusNotSupportedByODBCDriver = OXA_FCC("MODr");
constexpr OXAAPI_Status kOXAStatusValueNotUnique = OXA_FCC("MUnq");
constexpr OXAAPI_Status kOXAStatusNotIndexed = OXA_FCC("MIdx");
constexpr OXAAPI_Status kOXAStatusEndOfFile = OXA_FCC("MEOF");
constexpr OXAAPI_Status kOXAStatusBeginningOfFile = OXA_FCC("MBOF");
constexpr OXAAPI_Status kOXAStatusGeneralError = OXA_FCC("MGen");
constexpr OXAAPI_Status kOXAStatusODBCConnectionFailed = OXA_FCC("MOCF");
constexpr OXAAPI_Status kOXAStatusODBCConnectionRejected = OXA_FCC("MOCR");
constexpr OXAAPI_Status kOXAStatusODBCConnectionTimedOut = OXA_FCC("MOCT");
constexpr OXAAPI_Status kOXAStatusODBCLoginFailed = OXA_FCC("MOLF");
constexpr OXAAPI_Status kOXAStatusODBCServerNotFound = OXA_FCC("MOSN");

// ---------------------------------------------------------------------------
// Server services (OXAServerSupportFunction). 'MTIN' and 'MTDE' need no live
// connection record; every other selector only during its call.

// The current tag and action.
constexpr OXAAPI_ServerFunction kOXAServerGetTag = OXA_FCC("MTag");
constexpr OXAAPI_ServerFunction kOXAServerGetTagBody = OXA_FCC("MTBd");
constexpr OXAAPI_ServerFunction kOXAServerGetTagParameter = OXA_FCC("MTPm");
constexpr OXAAPI_ServerFunction kOXAServerGetTagParameterByIndex = OXA_FCC("MTPI");
constexpr OXAAPI_ServerFunction kOXAServerGetTagParameterCount = OXA_FCC("MTPC");
constexpr OXAAPI_ServerFunction kOXAServerGetPageID = OXA_FCC("OXAD");
constexpr OXAAPI_ServerFunction kOXAServerSetErrorInformation = OXA_FCC("MSEI");
constexpr OXAAPI_ServerFunction kOXAServerGetActionName = OXA_FCC("MAct");
// Output.
constexpr OXAAPI_ServerFunction kOXAServerWriteToServer = OXA_FCC("MWtS");
// Page variables.
constexpr OXAAPI_ServerFunction kOXAServerSetPageVariable = OXA_FCC("MSPV");
constexpr OXAAPI_ServerFunction kOXAServerGetPageVariable = OXA_FCC("MGPV");
constexpr OXAAPI_ServerFunction kOXAServerGetPageVariableByIndex = OXA_FCC("MGPI");
constexpr OXAAPI_ServerFunction kOXAServerGetPageVariableCount = OXA_FCC("MGPC");
// The request.
constexpr OXAAPI_ServerFunction kOXAServerGetCookie = OXA_FCC("MGCk");
constexpr OXAAPI_ServerFunction kOXAServerGetCGIEnvironmentVariable = OXA_FCC("MCGI");
constexpr OXAAPI_ServerFunction kOXAServerGetPathArgument = OXA_FCC("MPAr");
constexpr OXAAPI_ServerFunction kOXAServerGetPathArgumentByIndex = OXA_FCC("MPAI");
constexpr OXAAPI_ServerFunction kOXAServerGetPathArgumentCount = OXA_FCC("MPAC");
constexpr OXAAPI_ServerFunction kOXAServerGetPostArgument = OXA_FCC("MFAr");
constexpr OXAAPI_ServerFunction kOXAServerGetPostArgumentByIndex = OXA_FCC("MFAI");
constexpr OXAAPI_ServerFunction kOXAServerGetPostArgumentCount = OXA_FCC("MFAC");
constexpr OXAAPI_ServerFunction kOXAServerGetVirtualHost = OXA_FCC("MVrH");
// The response.
constexpr OXAAPI_ServerFunction kOXAServerSetHTTPResponseStatus = OXA_FCC("MHRS");
constexpr OXAAPI_ServerFunction kOXAServerSetHTTPResponseHeader = OXA_FCC("MSRH");
constexpr OXAAPI_ServerFunction kOXAServerSetHTTPResponseURI = OXA_FCC("MHRU");
// Files and folders of the page and the request.
constexpr OXAAPI_ServerFunction kOXAServerGetVirtualRootPath = OXA_FCC("MVrP");
constexpr OXAAPI_ServerFunction kOXAServerGetURLPath = OXA_FCC("MUPa");
constexpr OXAAPI_ServerFunction kOXAServerGetURLParentFolderPath = OXA_FCC("MUPF");
// Registration.
constexpr OXAAPI_ServerFunction kOXAServerRegisterModuleName = OXA_FCC("MRMN");
constexpr OXAAPI_ServerFunction kOXAServerRegisterModuleVersion = OXA_FCC("MRMV");
constexpr OXAAPI_ServerFunction kOXAServerRegisterModuleAuthor = OXA_FCC("MRMA");
constexpr OXAAPI_ServerFunction kOXAServerRegisterModuleDeveloperID = OXA_FCC("MRMD");
constexpr OXAAPI_ServerFunction kOXAServerRegisterModuleVersionTrackerURL = OXA_FCC("MRVt");
constexpr OXAAPI_ServerFunction kOXAServerRegisterForTag = OXA_FCC("MRfT");
constexpr OXAAPI_ServerFunction kOXAServerUnregisterForTag = OXA_FCC("MUfT");
constexpr OXAAPI_ServerFunction kOXAServerRegisterForAction = OXA_FCC("MRfA");
constexpr OXAAPI_ServerFunction kOXAServerUnregisterForAction = OXA_FCC("MUfA");
// Private preferences of the module in the current region.
constexpr OXAAPI_ServerFunction kOXAServerSetPreference = OXA_FCC("MSPr");
constexpr OXAAPI_ServerFunction kOXAServerGetPreference = OXA_FCC("MGPr");
constexpr OXAAPI_ServerFunction kOXAServerRemovePreference = OXA_FCC("MRPr");
// Domain, region and language.
constexpr OXAAPI_ServerFunction kOXAServerGetAdminDomainName = OXA_FCC("MADN");
constexpr OXAAPI_ServerFunction kOXAServerGetAdminRegionPath = OXA_FCC("MARP");
constexpr OXAAPI_ServerFunction kOXAServerGetDefaultLanguage = OXA_FCC("MGDL");
// Paths.
constexpr OXAAPI_ServerFunction kOXAServerGetModulePath = OXA_FCC("MMdP");
constexpr OXAAPI_ServerFunction kOXAServerGetModuleParentFolderPath = OXA_FCC("MMPP");
constexpr OXAAPI_ServerFunction kOXAServerGetRegionDataFolderPath = OXA_FCC("MRDF");
constexpr OXAAPI_ServerFunction kOXAServerMapURLToPhysicalPath = OXA_FCC("MUPh");
constexpr OXAAPI_ServerFunction kOXAServerVerifyRegionContainsFile = OXA_FCC("MRCP");
// Logs.
constexpr OXAAPI_ServerFunction kOXAServerWriteToLog = OXA_FCC("MWtL");
constexpr OXAAPI_ServerFunction kOXAServerGetLogFilePath = OXA_FCC("MLFP");
// Threads. 'MTSt' runs a module's procedure on a thread of the host, which
// keeps the module loaded until the procedure has returned. 'MTIN' and 'MTDE'
// (kept for modules that start threads of their own) only count: the host
// cannot know when such a thread has left the module's code.
constexpr OXAAPI_ServerFunction kOXAServerStartThread = OXA_FCC("MTSt");
constexpr OXAAPI_ServerFunction kOXAServerIncThreadCount = OXA_FCC("MTIN");
constexpr OXAAPI_ServerFunction kOXAServerDecThreadCount = OXA_FCC("MTDE");
// Administrator logins.
constexpr OXAAPI_ServerFunction kOXAServerValidateServerLogin = OXA_FCC("MVSL");
constexpr OXAAPI_ServerFunction kOXAServerValidateDomainLogin = OXA_FCC("MVDL");
// Other services.
constexpr OXAAPI_ServerFunction kOXAServerNormalizeString = OXA_FCC("MNmS");
constexpr OXAAPI_ServerFunction kOXAServerGetPHPExample = OXA_FCC("MEPI");

// The value word of kOXAServerWriteToLog: the kind of entry. Any other value
// writes a note.
constexpr OXAUInt32 kOXALogLevelFailure = OXA_FCC("MLgF");
constexpr OXAUInt32 kOXALogLevelError = OXA_FCC("MLgE");
constexpr OXAUInt32 kOXALogLevelWarning = OXA_FCC("MLgW");
constexpr OXAUInt32 kOXALogLevelNote = OXA_FCC("MLgN");

// The option word of kOXAServerRegisterForTag (the tag processor reads the
// same bits from a registration).
constexpr OXAUInt32 kOXATagOptionUnprocessedBody = 0x02;   // the body is handed over unprocessed
constexpr OXAUInt32 kOXATagOptionRequireClosingTag = 0x10;
constexpr OXAUInt32 kOXATagOptionProhibitClosingTag = 0x20;
// The output is the text of another file or page (an include): its tags run
// one include level deeper, and a tag of this kind past the include nesting
// bound stops the page instead of running.
constexpr OXAUInt32 kOXATagOptionIncludesText = 0x100;

// ---------------------------------------------------------------------------
// Database services (OXADatabaseSupportFunction). Every selector but
// 'MIni' and 'MTrm' is allowed only during 'MTag' and 'MAct'.

// The connection and the driver.
constexpr OXAAPI_DatabaseFunction kOXADBInitialize = OXA_FCC("MIni");
constexpr OXAAPI_DatabaseFunction kOXADBTerminate = OXA_FCC("MTrm");
constexpr OXAAPI_DatabaseFunction kOXADBGetODBCSupportFlags = OXA_FCC("MOSF");
constexpr OXAAPI_DatabaseFunction kOXADBGetODBCCursorFlags = OXA_FCC("MOCF");
constexpr OXAAPI_DatabaseFunction kOXADBGetODBCFieldTypeCount = OXA_FCC("MOFC");
constexpr OXAAPI_DatabaseFunction kOXADBGetODBCFieldTypeInfoByIndex = OXA_FCC("MOFI");
constexpr OXAAPI_DatabaseFunction kOXADBGetODBCFieldTypeInfo = OXA_FCC("MOFT");
constexpr OXAAPI_DatabaseFunction kOXADBGetODBCFieldTypeInfoByName = OXA_FCC("MDFN");
// Tables.
constexpr OXAAPI_DatabaseFunction kOXADBGetDatabaseCount = OXA_FCC("MDCt");
constexpr OXAAPI_DatabaseFunction kOXADBGetDatabaseNameByIndex = OXA_FCC("MDNI");
constexpr OXAAPI_DatabaseFunction kOXADBGetDatabaseName = OXA_FCC("MDNm");
constexpr OXAAPI_DatabaseFunction kOXADBCreateDatabase = OXA_FCC("MDCr");
constexpr OXAAPI_DatabaseFunction kOXADBDeleteDatabase = OXA_FCC("MDDl");
constexpr OXAAPI_DatabaseFunction kOXADBOpenDatabase = OXA_FCC("MDOp");
// A bit of the open mode: the caller reads each search front to back only
// (first row, jumps forward, next rows), so the driver may hand rows over as
// they are read instead of loading the whole result first.
constexpr OXAUInt32 kOXADBOpenReadsForwardOnly = 0x00010000u;
constexpr OXAAPI_DatabaseFunction kOXADBCloseDatabase = OXA_FCC("MDCl");
constexpr OXAAPI_DatabaseFunction kOXADBGetErrorInfo = OXA_FCC("MDEI");
constexpr OXAAPI_DatabaseFunction kOXADBSetLocking = OXA_FCC("MLck");
// A locking mode: an update of a record read with it set writes only while
// the fields it changes still hold what was read, and answers 'MNtF' when
// another connection changed them in between (read again and repeat).
constexpr OXAUInt32 kOXADBLockingValues = 4;
// Fields.
constexpr OXAAPI_DatabaseFunction kOXADBGetFieldCount = OXA_FCC("MFCt");
constexpr OXAAPI_DatabaseFunction kOXADBGetFieldInfoByIndex = OXA_FCC("MFII");
constexpr OXAAPI_DatabaseFunction kOXADBGetFieldInfo = OXA_FCC("MFFI");
constexpr OXAAPI_DatabaseFunction kOXADBAddField = OXA_FCC("MFAd");
constexpr OXAAPI_DatabaseFunction kOXADBDeleteField = OXA_FCC("MFDl");
constexpr OXAAPI_DatabaseFunction kOXADBGetFieldValue = OXA_FCC("MFGV");
constexpr OXAAPI_DatabaseFunction kOXADBSetFieldValue = OXA_FCC("MFSV");
// Several fields of the current record in one call, as 'MFGV' reads each.
// data1 (data1Size bytes) holds, for each field, its buffer type as a 32-bit
// word and its name ended by a NUL; the value word is the number of fields.
// data2 receives, for each field in order, two 32-bit words, the status
// 'MFGV' answers for it and the size of its value, then the value's bytes:
// 4 or 8 for a number, a text without its NUL, none after a failure. The
// size word in is data2's size, out the size written; 'MBtS' with the size
// needed when it is too small (data2 then holds no answer); 'MIFt' for a
// request that does not end where data1Size says.
constexpr OXAAPI_DatabaseFunction kOXADBGetFieldValues = OXA_FCC("MFGA");
// Records.
constexpr OXAAPI_DatabaseFunction kOXADBCreateRecord = OXA_FCC("MRCr");
constexpr OXAAPI_DatabaseFunction kOXADBAddRecord = OXA_FCC("MRAd");
// An option of 'MRAd' in the value word (none without one): the caller
// expects that another server may have written the same value of a unique
// field first. That refusal answers 'MUnq' and is no error of the log.
constexpr OXAUInt32 kOXADBAddMayLoseOnUnique = 1;
constexpr OXAAPI_DatabaseFunction kOXADBUpdateRecord = OXA_FCC("MRUp");
// An option of 'MRUp' in the value word (none without one): the caller
// expects that another server may have written the same value of a unique
// field first. That refusal answers 'MUnq' and is no error of the log.
constexpr OXAUInt32 kOXADBUpdateMayLoseOnUnique = 1;
constexpr OXAAPI_DatabaseFunction kOXADBDeleteRecord = OXA_FCC("MRDl");
constexpr OXAAPI_DatabaseFunction kOXADBDeleteAllRecords = OXA_FCC("MRDA");
constexpr OXAAPI_DatabaseFunction kOXADBGetRecordCount = OXA_FCC("MRCt");
// Search and cursor.
constexpr OXAAPI_DatabaseFunction kOXADBExecuteSearch = OXA_FCC("MSEc");
constexpr OXAAPI_DatabaseFunction kOXADBClearSearchResults = OXA_FCC("MSCl");
constexpr OXAAPI_DatabaseFunction kOXADBGetResultCount = OXA_FCC("MSRC");
constexpr OXAAPI_DatabaseFunction kOXADBMoveFirstRecord = OXA_FCC("MMFR");
constexpr OXAAPI_DatabaseFunction kOXADBMoveLastRecord = OXA_FCC("MMLR");
constexpr OXAAPI_DatabaseFunction kOXADBMovePrevRecord = OXA_FCC("MMPR");
constexpr OXAAPI_DatabaseFunction kOXADBMoveNextRecord = OXA_FCC("MMNR");
constexpr OXAAPI_DatabaseFunction kOXADBMoveToRecord = OXA_FCC("MMTR");
constexpr OXAAPI_DatabaseFunction kOXADBJump = OXA_FCC("MMJp");
// The next search's caller reads one window of its result: data1 (data1Size
// bytes) holds the decimal offset, the decimal limit and the names of the
// fields read, each ended by a NUL byte. The caller then moves to the first
// record, jumps by the offset and moves to next records only; the database
// may hand over just those records.
constexpr OXAAPI_DatabaseFunction kOXADBSetSearchWindow = OXA_FCC("MSWn");
// Transfer files.
constexpr OXAAPI_DatabaseFunction kOXADBImport = OXA_FCC("MImp");
constexpr OXAAPI_DatabaseFunction kOXADBExport = OXA_FCC("MExp");

#endif
