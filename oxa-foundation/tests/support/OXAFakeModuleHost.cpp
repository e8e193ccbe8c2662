/*
 * Stands in for the host that a module calls, and builds the records and tag blocks handed to that
 * module. A module's call enters through the static Dispatch, which finds the fake from the
 * connection pointer, records the call, and then lets either the scripted handler or Serve answer
 * it. Serve checks the service table, then the message, then the refusals, and only then reads or
 * changes the public state. Texts go back through OXAFakeHostAnswer, so the size rules are the
 * same for the services that return text. OXAFakeTagBlock collects ranges and parameters, and its
 * Get ties them together last.
 */
#include "OXAFakeModuleHost.h"

#include "OXAStringID.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <strings.h>

namespace {

constexpr OXAAPI_Message kIni = kOXAMessageInitialize, kTag = kOXAMessageProcessTag,
                         kAct = kOXAMessageProcessAction, kGPr = kOXAMessageGetPreferences,
                         kSPr = kOXAMessageSetPreferences;

// The services the fake serves, with the messages the real host allows them
// in (none listed: any message).
struct Service
{
    OXAAPI_ServerFunction selector;
    std::initializer_list<OXAAPI_Message> messages;
};
// Serve answers a selector without a row here as an unknown function, even if its switch has a
// case for it. A new service therefore needs a row, and a case too if it must do more than
// succeed.
const Service kServices[] = {
    {kOXAServerGetTag, {kTag}},
    {kOXAServerGetTagParameter, {kTag}},
    {kOXAServerSetErrorInformation, {kTag}},
    {kOXAServerGetActionName, {kAct}},
    {kOXAServerWriteToServer, {kTag, kAct, kGPr}},
    {kOXAServerGetCGIEnvironmentVariable, {kTag, kAct}},
    {kOXAServerGetPathArgument, {kTag, kAct}},
    {kOXAServerGetPostArgument, {kTag, kAct, kSPr}},
    {kOXAServerGetPostArgumentByIndex, {kTag, kAct}},
    {kOXAServerGetPostArgumentCount, {kTag, kAct}},
    {kOXAServerGetVirtualHost, {kTag, kAct}},
    {kOXAServerRegisterModuleName, {kIni}},
    {kOXAServerRegisterModuleVersion, {kIni}},
    {kOXAServerRegisterModuleAuthor, {kIni}},
    {kOXAServerRegisterModuleDeveloperID, {kIni}},
    {kOXAServerRegisterModuleVersionTrackerURL, {kIni}},
    {kOXAServerRegisterForTag, {kIni, kTag, kAct}},
    {kOXAServerRegisterForAction, {kIni, kTag, kAct}},
    {kOXAServerSetPreference, {kTag, kAct, kGPr, kSPr}},
    {kOXAServerGetPreference, {kTag, kAct, kGPr, kSPr}},
    {kOXAServerRemovePreference, {kTag, kAct, kGPr, kSPr}},
    {kOXAServerWriteToLog, {kTag, kAct}},
    {kOXAServerValidateServerLogin, {kTag, kAct}},
    {kOXAServerValidateDomainLogin, {kTag, kAct}},
    {kOXAServerGetModulePath, {}},
    {kOXAServerGetModuleParentFolderPath, {}},
};

bool IsAllowed(const Service& service_i, OXAAPI_Message message_i)
{
    return service_i.messages.size() == 0
           || std::find(service_i.messages.begin(), service_i.messages.end(), message_i) != service_i.messages.end();
}

// The host's action names: blanks and line ends dropped, ',' and '.' made '_'.
std::string NormalisedActionName(const std::string& name_i)
{
    // "My Action, v1.2" becomes "MyAction_v1_2.oxamodule": the blanks go, the comma and the dot
    // turn into '_', and the ending is added last so that its own dot stays.
    std::string name;
    for (const char c : name_i) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        name += c == ',' || c == '.' ? '_' : c;
    }
    return name + ".oxamodule";
}

} // namespace

// The maps treat two keys as equal when neither sorts before the other, so "Color" and "color"
// name one entry.
bool OXAFakeHostCaseless::operator()(const std::string& left_i, const std::string& right_i) const
{
    return strcasecmp(left_i.c_str(), right_i.c_str()) < 0;
}

// The size word counts the NUL on the way in but not on success. For "abc" a size of 3 is too
// small and becomes 4; with 4, four bytes are copied and the size becomes 3. A null buffer is an
// invalid pointer whatever the size, so the needed size must be asked for with a real buffer.
OXAAPI_Status OXAFakeHostAnswer(void* data_i, OXAUInt32* size_io, const std::string& text_i)
{
    if (!data_i || !size_io)
        return kOXAStatusInvalidPointer;
    if (*size_io < text_i.size() + 1) {
        *size_io = static_cast<OXAUInt32>(text_i.size() + 1);
        return kOXAStatusBufferTooSmall;
    }
    std::memcpy(data_i, text_i.c_str(), text_i.size() + 1);
    *size_io = static_cast<OXAUInt32>(text_i.size());
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAFakeHostAnswerPair(void* nameData_i, OXAUInt32* nameSize_io, void* valueData_i,
                                    OXAUInt32* valueSize_io, const std::string& name_i, const std::string& value_i)
{
    if (!nameSize_io || !valueSize_io)
        return kOXAStatusInvalidPointer;
    // Both sizes are checked before either text is copied, so a short buffer never leaves one half
    // delivered. Both size words are then set, also the one that was large enough, and the caller
    // can repeat the call once with both corrected.
    if (*nameSize_io < name_i.size() + 1 || *valueSize_io < value_i.size() + 1) {
        *nameSize_io = static_cast<OXAUInt32>(name_i.size() + 1);
        *valueSize_io = static_cast<OXAUInt32>(value_i.size() + 1);
        return kOXAStatusBufferTooSmall;
    }
    OXAFakeHostAnswer(nameData_i, nameSize_io, name_i);
    OXAFakeHostAnswer(valueData_i, valueSize_io, value_i);
    return kOXAStatusSuccess;
}

std::string OXAFakeHostReadText(const void* data_i, const OXAUInt32* size_i)
{
    if (!data_i || !size_i)
        return std::string();
    const char* bytes = static_cast<const char*>(data_i);
    // The size word bounds the search for the NUL, so a block without one is read to its size and
    // no further.
    return std::string(bytes, strnlen(bytes, *size_i));
}

std::string OXAFakeHostCode(OXAUInt32 code_i)
{
    if (code_i == 0)
        return "0";
    const char text[5] = {static_cast<char>(code_i >> 24), static_cast<char>(code_i >> 16),
                          static_cast<char>(code_i >> 8), static_cast<char>(code_i), 0};
    return text;
}

OXAFakeModuleHost::OXAFakeModuleHost(OXAAPI_Message message_i)
{
    std::memset(&myInfo, 0, sizeof myInfo);
    myInfo.version_i = kOXAModuleInterfaceVersion;
    // Dispatch is static and gets only this pointer back, which is how a call finds its fake.
    myInfo.connID_i = this;
    myInfo.message_i = message_i;
    myInfo.OXAServerSupportFunction = &Dispatch;
    myInfo.OXADatabaseSupportFunction = &DispatchDatabase;
}

// Takes a fresh copy of the plain record, so a later SetMessage does not reach it, and a second
// call overwrites the first result. The message is set in the copy only: Dispatch looks at the
// plain record's message, so that one must be 'MTag' too for the tag services to be allowed. The
// block is kept by address and must outlive the use of the record.
_OXAAPI_ModuleProcessingInfo* OXAFakeModuleHost::InfoWithBlock(const _OXAAPI_TagBlock& block_i)
{
    myTagInfo.info = myInfo;
    myTagInfo.info.version_i = kOXAModuleInterfaceVersionTagBlock;
    myTagInfo.info.message_i = kOXAMessageProcessTag;
    myTagInfo.tagBlock_i = &block_i;
    return &myTagInfo.info;
}

OXAFakeTagBlock::OXAFakeTagBlock(const std::string& text_i) : myText(text_i.begin(), text_i.end())
{
    std::memset(&myBlock, 0, sizeof myBlock);
    myBlock.tagNumber = kOXANoTagNumber;
}

// Offsets count from the start of the text, and the range is stored without a check against its
// length.
OXAFakeTagBlock& OXAFakeTagBlock::Name(OXAUInt32 offset_i, OXAUInt32 length_i)
{
    myBlock.nameOffset = offset_i;
    myBlock.nameLength = length_i;
    return *this;
}

OXAFakeTagBlock& OXAFakeTagBlock::Body(OXAUInt32 offset_i, OXAUInt32 length_i)
{
    myBlock.bodyOffset = offset_i;
    myBlock.bodyLength = length_i;
    return *this;
}

OXAFakeTagBlock& OXAFakeTagBlock::Parameter(OXAUInt32 nameOffset_i, OXAUInt32 nameLength_i, OXAUInt32 valueOffset_i,
                                            OXAUInt32 valueLength_i)
{
    // The identifier is computed from the text itself, so the name range must lie inside it. For
    // the text mode="admin" the name is 0, 4 and the value, without its quotes, is 6, 5.
    const OXAUInt32 id = OXAStringID::CalculateID(myText.data() + nameOffset_i, nameLength_i, kOXAIgnoreCase);
    myParameters.push_back(_OXAAPI_TagParameter{id, nameOffset_i, nameLength_i, valueOffset_i, valueLength_i});
    return *this;
}

OXAFakeTagBlock& OXAFakeTagBlock::Switch(const std::string& text_i)
{
    mySwitch = text_i;
    // Keeps an empty switch apart from none: Get hands out an empty text for the first and a null
    // pointer for the second.
    myHasSwitch = true;
    return *this;
}

OXAFakeTagBlock& OXAFakeTagBlock::Number(OXAUInt32 number_i)
{
    myBlock.tagNumber = number_i;
    return *this;
}

// The pointers are set here and not in the setters, because adding a parameter can move the
// vector's storage. Call Get again after a further Parameter or Switch; the block returned refers
// into this object and is valid only as long as it.
const _OXAAPI_TagBlock& OXAFakeTagBlock::Get()
{
    myBlock.text = myText.data();
    myBlock.textLength = static_cast<OXAUInt32>(myText.size());
    myBlock.parameterCount = static_cast<OXAUInt32>(myParameters.size());
    myBlock.parameters = myParameters.data();
    myBlock.switchText = myHasSwitch ? mySwitch.c_str() : nullptr;
    myBlock.switchLength = static_cast<OXAUInt32>(mySwitch.size());
    return myBlock;
}

// Replaces the handler, so the service table, the message check and the refusals no longer apply
// until the handler is emptied. The text is captured by value and may go out of scope in the test.
void OXAFakeModuleHost::AnswerText(const std::string& text_i)
{
    handler = [text_i](const OXAFakeHostCall&, void* d1, OXAUInt32* s1, void* d2, OXAUInt32* s2, OXAUInt32*) {
        return d2 && s2 ? OXAFakeHostAnswer(d2, s2, text_i) : OXAFakeHostAnswer(d1, s1, text_i);
    };
}

void OXAFakeModuleHost::AnswerStatus(OXAAPI_Status status_i)
{
    // Buffers and size words stay as the caller left them.
    handler = [status_i](const OXAFakeHostCall&, void*, OXAUInt32*, void*, OXAUInt32*, OXAUInt32*) {
        return status_i;
    };
}

// Refusals are searched in the order they were added and the first that fits wins, so a refusal
// for one text must come before a general one for the same selector. The text is compared with
// letter case.
void OXAFakeModuleHost::Refuse(OXAAPI_ServerFunction selector_i, OXAAPI_Status status_i, const std::string& text1_i)
{
    myRefusals.push_back(Refusal{selector_i, status_i, text1_i});
}

std::vector<OXAFakeHostCall> OXAFakeModuleHost::CallsOf(OXAAPI_ServerFunction selector_i) const
{
    std::vector<OXAFakeHostCall> found;
    for (const OXAFakeHostCall& call : calls) {
        if (call.selector == selector_i)
            found.push_back(call);
    }
    return found;
}

std::string OXAFakeModuleHost::Selectors() const
{
    std::string text;
    for (const OXAFakeHostCall& call : calls)
        text += (text.empty() ? "" : " ") + OXAFakeHostCode(call.selector);
    return text;
}

OXAAPI_Status OXAFakeModuleHost::Dispatch(void* connID, OXAAPI_ServerFunction selector, void* data1,
                                          OXAUInt32* data1Size, void* data2, OXAUInt32* data2Size, OXAUInt32* value)
{
    OXAFakeModuleHost* host = static_cast<OXAFakeModuleHost*>(connID);
    OXAFakeHostCall call;
    call.message = host->myInfo.message_i;
    call.selector = selector;
    call.hasData1 = data1 != nullptr;
    call.hasSize1 = data1Size != nullptr;
    call.hasData2 = data2 != nullptr;
    call.hasSize2 = data2Size != nullptr;
    // Sizes, texts and the value are taken before the answer, which may overwrite the same blocks
    // and words. For an output buffer the text is whatever it held on entry.
    call.size1 = data1Size ? *data1Size : 0;
    call.size2 = data2Size ? *data2Size : 0;
    call.text1 = OXAFakeHostReadText(data1, data1Size);
    call.text2 = OXAFakeHostReadText(data2, data2Size);
    // The address is the caller's own variable, good only while that lives; valueIn keeps the
    // number it held.
    call.value = value;
    call.valueIn = value ? *value : 0;
    // Recorded before the answer is chosen, so refused and unknown calls appear in the list as
    // well.
    host->calls.push_back(call);
    if (host->handler)
        return host->handler(call, data1, data1Size, data2, data2Size, value);
    return host->Serve(call, data1, data1Size, data2, data2Size, value);
}

OXAAPI_Status OXAFakeModuleHost::DispatchDatabase(void*, OXAAPI_DatabaseFunction, OXAUInt32*, void*, OXAUInt32*,
                                                  void*, OXAUInt32*, OXAUInt32*)
{
    return kOXAStatusUnknownFunction;
}

OXAAPI_Status OXAFakeModuleHost::Serve(const OXAFakeHostCall& call_i, void* data1_i, OXAUInt32* data1Size_i,
                                       void* data2_i, OXAUInt32* data2Size_i, OXAUInt32* value_i)
{
    const Service* service = nullptr;
    for (const Service& candidate : kServices) {
        if (candidate.selector == call_i.selector)
            service = &candidate;
    }
    if (!service)
        return kOXAStatusUnknownFunction;
    // Comes before the refusals: a refused service called in the wrong message still answers with
    // the message's code.
    if (!IsAllowed(*service, call_i.message))
        return call_i.message;
    for (const Refusal& refusal : myRefusals) {
        if (refusal.selector == call_i.selector && (refusal.text1.empty() || refusal.text1 == call_i.text1))
            return refusal.status;
    }
    const std::string& text1 = call_i.text1;
    const std::string& text2 = call_i.text2;
    switch (call_i.selector) {
    case kOXAServerGetTag:
        return OXAFakeHostAnswer(data1_i, data1Size_i, tag);
    case kOXAServerGetActionName:
        return OXAFakeHostAnswer(data1_i, data1Size_i, actionName);
    case kOXAServerGetTagParameter: {
        const auto found = tagParameters.find(text1);
        // A value other than 0 asks for a later occurrence, and the map holds just one for each
        // name.
        if (found == tagParameters.end() || (value_i && *value_i != 0))
            return kOXAStatusNotFound;
        return OXAFakeHostAnswer(data2_i, data2Size_i, found->second);
    }
    case kOXAServerSetErrorInformation:
        errorText = text1;
        errorSuggestion = text2;
        return kOXAStatusSuccess;
    case kOXAServerWriteToServer: {
        if (!data1_i || !data1Size_i)
            return kOXAStatusInvalidPointer;
        // The bytes as sent, NUL bytes included.
        const std::string bytes(static_cast<const char*>(data1_i), *data1Size_i);
        written += bytes;
        writes.push_back(bytes);
        return kOXAStatusSuccess;
    }
    case kOXAServerGetCGIEnvironmentVariable: {
        const auto found = cgi.find(text1);
        // A variable that is not set answers with an empty text and success, unlike a missing tag
        // parameter or preference.
        return OXAFakeHostAnswer(data2_i, data2Size_i, found == cgi.end() ? std::string() : found->second);
    }
    case kOXAServerGetPathArgument:
    case kOXAServerGetPostArgument: {
        const auto& arguments = call_i.selector == kOXAServerGetPostArgument ? postArguments : pathArguments;
        // The occurrence counts from 0. While preferences are being set the value is ignored and
        // the first match is served.
        OXAUInt32 occurrence = value_i && call_i.message != kOXAMessageSetPreferences ? *value_i : 0;
        for (const auto& argument : arguments) {
            // The count goes down only when the name matches. With a=1, b=2, A=3 and occurrence 1
            // for "a", the first entry lowers it to 0, b is passed over, and A answers "3".
            if (strcasecmp(argument.first.c_str(), text1.c_str()) == 0 && occurrence-- == 0)
                return OXAFakeHostAnswer(data2_i, data2Size_i, argument.second);
        }
        return kOXAStatusNotFound;
    }
    case kOXAServerGetPostArgumentByIndex:
        if (!value_i || *value_i >= postArguments.size())
            return kOXAStatusNotFound;
        return OXAFakeHostAnswerPair(data1_i, data1Size_i, data2_i, data2Size_i, postArguments[*value_i].first,
                                     postArguments[*value_i].second);
    case kOXAServerGetPostArgumentCount:
        *value_i = static_cast<OXAUInt32>(postArguments.size());
        return kOXAStatusSuccess;
    case kOXAServerGetVirtualHost:
        return OXAFakeHostAnswer(data1_i, data1Size_i, virtualHost);
    case kOXAServerRegisterForAction:
        // The answer goes back into the block that brought the name and is longer than a plain
        // name: "Lunch" needs 16 bytes for "Lunch.oxamodule" and its NUL.
        return OXAFakeHostAnswer(data1_i, data1Size_i, NormalisedActionName(text1));
    case kOXAServerSetPreference:
        preferences[text1] = text2;
        return kOXAStatusSuccess;
    case kOXAServerGetPreference: {
        const auto found = preferences.find(text1);
        if (found == preferences.end())
            return kOXAStatusNotFound;
        return OXAFakeHostAnswer(data2_i, data2Size_i, found->second);
    }
    case kOXAServerRemovePreference:
        // Erase returns the number of entries removed, so removing a key twice gives success and
        // then not found.
        return preferences.erase(text1) ? kOXAStatusSuccess : kOXAStatusNotFound;
    case kOXAServerWriteToLog:
        log.push_back(OXAFakeHostCode(*value_i) + " " + text1);
        return kOXAStatusSuccess;
    case kOXAServerValidateServerLogin:
    case kOXAServerValidateDomainLogin:
        return validLogin ? kOXAStatusSuccess : kOXAStatusNotAuthorized;
    case kOXAServerGetModulePath:
        return OXAFakeHostAnswer(data1_i, data1Size_i, modulePath);
    case kOXAServerGetModuleParentFolderPath:
        // The slash is kept: "/modules/fake.so" gives "/modules/". Without a slash rfind returns
        // npos, adding 1 wraps to 0, and the folder is empty.
        return OXAFakeHostAnswer(data1_i, data1Size_i, modulePath.substr(0, modulePath.rfind('/') + 1));
    default:
        // Registrations of names and tags: taken.
        return kOXAStatusSuccess;
    }
}
