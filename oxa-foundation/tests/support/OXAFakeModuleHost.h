// OXAFakeModuleHost: a host for unit tests of what runs inside a tag module
// (the module glue, the module skeleton, a module's own handlers), without
// the core. It hands out one processing record whose server-support function
// comes back here, keeps every call as it arrived, and answers it:
//   - with `handler` set, the handler answers every call (scripted answers,
//     as the glue's own tests use them);
//   - otherwise from the fake's state below, by the host's buffer protocol
//     ('MBtS' with the size needed when a buffer is too small), with the
//     message's own code for a selector the message does not allow (as the
//     real dispatcher does for the services listed here), and with the status
//     that Refuse gave for a refused call.
// The database-support function answers every call 'MUnF'.
//
// Plain test code: one thread, one record at a time; the record lives as
// long as the fake.
#ifndef OXAFAKEMODULEHOST_H
#define OXAFAKEMODULEHOST_H

#include "OXAModuleAPI.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One host call as the fake saw it on entry.
struct OXAFakeHostCall
{
    OXAAPI_Message message = 0; // the record's message at the time
    OXAUInt32 selector = 0;
    bool hasData1 = false, hasSize1 = false, hasData2 = false, hasSize2 = false;
    OXAUInt32 size1 = 0, size2 = 0;
    std::string text1, text2; // the NUL-terminated texts found in the blocks
    OXAUInt32* value = nullptr;
    OXAUInt32 valueIn = 0;
};

// Letter case ignored, as the host matches preference keys and CGI names.
struct OXAFakeHostCaseless
{
    bool operator()(const std::string& left_i, const std::string& right_i) const;
};

class OXAFakeModuleHost
{
public:
    typedef std::function<OXAAPI_Status(const OXAFakeHostCall&, void*, OXAUInt32*, void*, OXAUInt32*, OXAUInt32*)>
        Handler;
    typedef std::map<std::string, std::string, OXAFakeHostCaseless> CaselessMap;

    explicit OXAFakeModuleHost(OXAAPI_Message message_i = kOXAMessageProcessTag);
    OXAFakeModuleHost(const OXAFakeModuleHost&) = delete;
    OXAFakeModuleHost& operator=(const OXAFakeModuleHost&) = delete;

    _OXAAPI_ModuleProcessingInfo* Info() { return &myInfo; }
    // The same record as a module that announced the tag block gets it with
    // 'MTag': its calls come here as well.
    _OXAAPI_ModuleProcessingInfo* InfoWithBlock(const _OXAAPI_TagBlock& block_i);
    void SetMessage(OXAAPI_Message message_i) { myInfo.message_i = message_i; }

    // Scripted answers: every call answered with the text into the first
    // output block (data2 when given, else data1), or with the status.
    void AnswerText(const std::string& text_i);
    void AnswerStatus(OXAAPI_Status status_i);

    // Calls with that selector (and, when given, that first text) answer the
    // status and change nothing.
    void Refuse(OXAAPI_ServerFunction selector_i, OXAAPI_Status status_i = kOXAStatusUnknownFunction,
                const std::string& text1_i = std::string());

    // The calls of one selector, in order.
    std::vector<OXAFakeHostCall> CallsOf(OXAAPI_ServerFunction selector_i) const;
    // The selectors called, as their four characters, separated by blanks.
    std::string Selectors() const;

    Handler handler;
    std::vector<OXAFakeHostCall> calls;

    // The state the fake serves without a handler.
    std::string tag;                 // 'MTag'
    std::string actionName;          // 'MAct'
    CaselessMap tagParameters;       // 'MTPm', first occurrence only
    CaselessMap cgi;                 // 'MCGI'
    CaselessMap preferences;         // 'MGPr', 'MSPr', 'MRPr'
    std::vector<std::pair<std::string, std::string>> postArguments; // 'MFAr' ('MFAI', 'MFAC')
    std::vector<std::pair<std::string, std::string>> pathArguments; // 'MPAr'
    std::string virtualHost;         // 'MVrH'
    std::string written;             // what 'MWtS' received, all writes joined
    std::vector<std::string> writes; // each write
    std::string errorText, errorSuggestion; // 'MSEI'
    std::vector<std::string> log;    // 'MWtL': "LEVEL text", LEVEL the level code
    std::string modulePath = "/modules/fake.so"; // 'MMdP'; 'MMPP' its folder
    bool validLogin = false;         // 'MVSL', 'MVDL'

private:
    static OXAAPI_Status Dispatch(void* connID, OXAAPI_ServerFunction selector, void* data1, OXAUInt32* data1Size,
                                  void* data2, OXAUInt32* data2Size, OXAUInt32* value);
    static OXAAPI_Status DispatchDatabase(void* connID, OXAAPI_DatabaseFunction selector, OXAUInt32* dbRef,
                                          void* data1, OXAUInt32* data1Size, void* data2, OXAUInt32* data2Size,
                                          OXAUInt32* value);
    OXAAPI_Status Serve(const OXAFakeHostCall& call_i, void* data1_i, OXAUInt32* data1Size_i, void* data2_i,
                        OXAUInt32* data2Size_i, OXAUInt32* value_i);

    struct Refusal
    {
        OXAAPI_ServerFunction selector;
        OXAAPI_Status status;
        std::string text1;
    };
    std::vector<Refusal> myRefusals;
    _OXAAPI_ModuleProcessingInfo myInfo;
    _OXAAPI_ModuleTagProcessingInfo myTagInfo;
};

// A tag block for tests: the tag text in a heap block of exactly its size
// (no NUL after it, so that the sanitizer build catches a read past a
// range), the ranges given by offset and length, each parameter's
// identifier made from its name as the host makes it.
class OXAFakeTagBlock
{
public:
    explicit OXAFakeTagBlock(const std::string& text_i);
    OXAFakeTagBlock(const OXAFakeTagBlock&) = delete;
    OXAFakeTagBlock& operator=(const OXAFakeTagBlock&) = delete;

    OXAFakeTagBlock& Name(OXAUInt32 offset_i, OXAUInt32 length_i);
    OXAFakeTagBlock& Body(OXAUInt32 offset_i, OXAUInt32 length_i);
    OXAFakeTagBlock& Parameter(OXAUInt32 nameOffset_i, OXAUInt32 nameLength_i, OXAUInt32 valueOffset_i,
                               OXAUInt32 valueLength_i);
    // The region switch's text (kept with its NUL, as the host hands it).
    OXAFakeTagBlock& Switch(const std::string& text_i);
    // The tag number (kOXANoTagNumber unless given).
    OXAFakeTagBlock& Number(OXAUInt32 number_i);
    const _OXAAPI_TagBlock& Get();

private:
    std::vector<char> myText;
    std::vector<_OXAAPI_TagParameter> myParameters;
    std::string mySwitch;
    bool myHasSwitch = false;
    _OXAAPI_TagBlock myBlock;
};

// The host's buffer protocol: 'MBtS' with the size needed (NUL included)
// in the size word, or the text and its NUL with the length in the size word.
OXAAPI_Status OXAFakeHostAnswer(void* data_i, OXAUInt32* size_io, const std::string& text_i);
// Both texts at once: 'MBtS' with both sizes when either does not fit.
OXAAPI_Status OXAFakeHostAnswerPair(void* nameData_i, OXAUInt32* nameSize_io, void* valueData_i,
                                    OXAUInt32* valueSize_io, const std::string& name_i, const std::string& value_i);
// The NUL-terminated text in a block, at most as long as its size word.
std::string OXAFakeHostReadText(const void* data_i, const OXAUInt32* size_i);
// A code as its four characters ("0" for success).
std::string OXAFakeHostCode(OXAUInt32 code_i);

#endif
