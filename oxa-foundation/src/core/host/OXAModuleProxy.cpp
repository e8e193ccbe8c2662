#include "OXAModuleProxy.h"

#include "OXAActionProcessingInfo.h"
#include "OXACore.h"
#include "OXADatabaseManager.h"
#include "OXADatabaseSupport.h"
#include "OXADebug.h"
#include "OXAModuleConnectionInfo.h"
#include "OXAModuleManager.h"
#include "OXAPreferencesBaseObject.h"
#include "OXAServerMemoryFunctions.h"
#include "OXAServerSupport.h"
#include "OXAServerSupportServices.h"
#include "OXAStringUtility.h"
#include "OXATag.h"
#include "OXATagProcessingInfo.h"
#include "OXAThread.h"
#include "OXAWebPageProcessor.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

std::atomic<OXAUInt32> ourNextModuleID{0};

constexpr OXAUInt32 kTraceFlags = 36; // time before, message only

} // namespace

// Counts one call into the module for as long as it lives.
class OXAModuleProxy::InUse
{
public:
    explicit InUse(OXAModuleProxy& proxy_i)
        : myProxy(proxy_i), myAlone(myProxy.myInUseCount.fetch_add(1, std::memory_order_acq_rel) == 0)
    {
    }
    // The count holds this call's own: it cannot go below 0 here.
    ~InUse() { myProxy.myInUseCount.fetch_sub(1, std::memory_order_acq_rel); }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

    // No other call of the module was in progress when this one began: the
    // proxy's own tag records are free until it ends.
    bool IsAlone() const { return myAlone; }

private:
    OXAModuleProxy& myProxy;
    const bool myAlone;
};

struct OXAModuleProxy::Threads
{
    std::mutex myLock;
    std::condition_variable myEnded;
    OXAUInt32 myRunning = 0;
};

OXAModuleProxy::OXAModuleProxy(OXACore& core_i, OXAModuleManager& manager_i, const OXAFileSpecification& file_i)
    : myCore(core_i), myManager(manager_i), myFile(file_i), myPreferencesKey(myFile.GetName()), myLibrary(file_i),
      myID(++ourNextModuleID), myThreads(std::make_shared<Threads>())
{
}

OXAModuleProxy::~OXAModuleProxy()
{
    Unload();
    // A busy or refusing module kept its library open: the library member
    // closes it next.
    WaitForThreads();
}

OXAString OXAModuleProxy::GetFileSystemName() const
{
    return myPreferencesKey.GetModuleName();
}

OXAFolderSpecification OXAModuleProxy::GetModuleParentFolderSpecification() const
{
    return myCore.GetSupportFolderSpecification(OXACore::kModulesSupportFolder, true);
}

OXAUInt32 OXAModuleProxy::GetDeveloperIDNumber() const
{
    return static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(myDeveloperID, 10));
}

bool OXAModuleProxy::IsBusy() const
{
    return myInUseCount.load(std::memory_order_acquire) != 0;
}

bool OXAModuleProxy::Enable()
{
    if (!IsRegistered())
        return false;
    myEnabled = true;
    NoteStateChange();
    return true;
}

bool OXAModuleProxy::Disable()
{
    myEnabled = false;
    NoteStateChange();
    return true;
}

void OXAModuleProxy::NoteStateChange()
{
    // The next tag call makes the proxy's own records ready.
    myTagCallState = IsEnabled() ? TagCallState::kStale : TagCallState::kNotServed;
    OXAModuleManager::NoteDispatchChange();
}

void OXAModuleProxy::IncrementInUseCount()
{
    myInUseCount.fetch_add(1, std::memory_order_acq_rel);
}

void OXAModuleProxy::DecrementInUseCount()
{
    // Never below 0: the count is tested before it is lowered.
    OXAUInt32 count = myInUseCount.load(std::memory_order_acquire);
    do {
        OXA_ASSERT_STATE(count > 0);
    } while (!myInUseCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
}

void OXAModuleProxy::RegisterResponseToTag(const OXATag& tag_i, OXAUInt32 options_i, OXAUInt32 tagNumber_i)
{
    myManager.RegisterModuleResponseToTag(this, tag_i, options_i, tagNumber_i);
}

void OXAModuleProxy::UnregisterResponseToTag(const OXATag& tag_i)
{
    myManager.UnregisterModuleResponseToTag(this, tag_i);
}

void OXAModuleProxy::SetTagEntry(OXAUInt32 tagNumber_i, OXAAPI_TagEntryProc entry_i, const void* context_i)
{
    if (tagNumber_i >= myTagEntryCount) {
        // A number past the kept ones without an entry changes nothing.
        if (!entry_i || tagNumber_i == kOXANoTagNumber)
            return;
        const OXAUInt32 count = tagNumber_i + 1;
        std::unique_ptr<TagEntry[]> entries(new TagEntry[count]);
        for (OXAUInt32 number = 0; number < myTagEntryCount; ++number)
            entries[number] = myTagEntries[number];
        myTagEntries = std::move(entries);
        myTagEntryCount = count;
    }
    myTagEntries[tagNumber_i] = TagEntry{entry_i, context_i};
}

OXAStringID OXAModuleProxy::RegisterResponseToAction(const OXAString& name_i)
{
    return myManager.RegisterModuleResponseToAction(this, name_i);
}

bool OXAModuleProxy::UnregisterResponseToAction(const OXAString& name_i)
{
    return myManager.UnregisterModuleResponseToAction(this, name_i);
}

void OXAModuleProxy::AddFailureToLog(const OXAString& text_i) const
{
    myCore.GetLogFile().AddFailure(text_i);
}

void OXAModuleProxy::AddErrorToLog(const OXAString& text_i) const
{
    myCore.GetLogFile().AddError(text_i);
}

void OXAModuleProxy::AddWarningToLog(const OXAString& text_i) const
{
    myCore.GetLogFile().AddWarning(text_i);
}

void OXAModuleProxy::AddNoteToLog(const OXAString& text_i) const
{
    myCore.GetLogFile().AddNote(text_i);
}

OXAString OXAModuleProxy::GetMessageAboutModule(const char* before_i, const char* after_i) const
{
    return OXAString(before_i) + myName + after_i;
}

namespace {

// What a failed tag call wrote goes. Out of line: a call mostly succeeds,
// and its frame then keeps nothing for this.
__attribute__((noinline, cold)) void EmptyFailedOutput(OXAString& output_io)
{
    if (output_io.IsNotEmpty())
        output_io.Empty();
}

// The processing record of a call on that connection.
void FillRecord(_OXAAPI_ModuleProcessingInfo& info_o, _OXAModuleConnectionInfo& connection_i, OXAUInt64 version_i)
{
    info_o.version_i = version_i;
    info_o.connID_i = &connection_i;
    info_o.message_i = connection_i.message;
    info_o.OXAServerSupportFunction = OXAServerSupportFunctionProc;
    info_o.OXADatabaseSupportFunction = OXADatabaseSupportFunctionProc;
    info_o.OXAServerAllocateMemory = OXAServerAllocateMemoryProc;
    info_o.OXAServerDeallocateMemory = OXAServerDeallocateMemoryProc;
}

} // namespace

OXAModuleProxy::TagCall::TagCall(OXAModuleProxy& proxy_i, OXAUInt32 capabilities_i) : record{}, block{}
{
    connection.message = kOXAMessageProcessTag;
    connection.moduleProxy = &proxy_i;
    FillRecord(record.info, connection, kOXAModuleInterfaceVersionTagBlock);
    record.tagBlock_i = &block;
    Prepare(capabilities_i);
}

void OXAModuleProxy::TagCall::Prepare(OXAUInt32 capabilities_i)
{
    capabilities = capabilities_i;
    const bool steps = (capabilities_i & kOXACapabilityJoinedSteps) != 0;
    record.info.version_i = steps ? kOXAModuleInterfaceVersionTagBlockSteps : kOXAModuleInterfaceVersionTagBlock;
    block.switchText = nullptr;
    block.switchLength = 0;
    block.stepsMayJoin = 0;
    block.outputRoom = 0;
    block.outputCounted = nullptr;
}

OXAAPI_Status OXAModuleProxy::CallModule(_OXAModuleConnectionInfo& connection_io)
{
    OXA_ASSERT_POINTER(myEntryPoint);
    connection_io.moduleProxy = this;
    // No tag block: the record's block stays null.
    _OXAAPI_ModuleTagProcessingInfo record{};
    FillRecord(record.info, connection_io, kOXAModuleInterfaceVersion);
    return myEntryPoint(&record.info);
}

OXAAPI_Status OXAModuleProxy::CallModuleWithPrivateDatabase(_OXAModuleConnectionInfo& connection_io)
{
    // Whatever the module opens in it goes when the call returns.
    OXADatabaseManager database{OXAString(), OXAString(), OXAString()};
    database.SetLogFile(myCore.GetLogFile());
    database.SetContext(myCore);
    connection_io.db = &database;
    return CallModule(connection_io);
}

void OXAModuleProxy::CloseLibrary()
{
    // The entry point goes first: should the close throw, the library is
    // forgotten by its wrapper all the same and must not be called again.
    myEntryPoint = nullptr;
    NoteStateChange();
    myManager.UnregisterModuleResponseToAllTags(this);
    myTagEntries.reset();
    myTagEntryCount = 0;
    WaitForThreads();
    myLibrary.Unload();
}

bool OXAModuleProxy::StartThread(OXAAPI_ThreadProc proc_i, void* data_i)
{
    {
        std::lock_guard<std::mutex> locked(myThreads->myLock);
        ++myThreads->myRunning;
    }
    OXAThread::Inc();
    try {
        std::thread(RunThread, myThreads, proc_i, data_i).detach();
        return true;
    } catch (...) {
        // No thread (std::system_error, or no memory for its start).
    }
    OXAThread::Dec();
    std::lock_guard<std::mutex> locked(myThreads->myLock);
    --myThreads->myRunning;
    myThreads->myEnded.notify_all();
    return false;
}

void OXAModuleProxy::RunThread(std::shared_ptr<Threads> threads_i, OXAAPI_ThreadProc proc_i, void* data_i)
{
    try {
        proc_i(data_i);
    } catch (...) {
        // Not to be thrown; caught here, while the module is still there.
    }
    // From here on only host code runs on this thread: the module may go.
    OXAThread::Dec();
    std::lock_guard<std::mutex> locked(threads_i->myLock);
    --threads_i->myRunning;
    threads_i->myEnded.notify_all();
}

OXAUInt32 OXAModuleProxy::GetThreadCount() const
{
    std::lock_guard<std::mutex> locked(myThreads->myLock);
    return myThreads->myRunning;
}

void OXAModuleProxy::WaitForThreads() const
{
    std::unique_lock<std::mutex> locked(myThreads->myLock);
    myThreads->myEnded.wait(locked, [this] { return myThreads->myRunning == 0; });
}

bool OXAModuleProxy::Load()
{
    if (IsBusy() || IsLoaded())
        return false;
    myRegistered = false;
    bool entryPointFound = false;
    try {
        OXAAPI_ProcessOXARequestProc entryPoint = myLibrary.Load();
        if (!entryPoint) {
            fputs("Library cannot be loaded\n", stderr);
            throw OXASharedLibrary::LoadFailure();
        }
        myEntryPoint = entryPoint;
        NoteStateChange();
        entryPointFound = true;
        // A reloaded library announces afresh.
        SetCapabilities(0);

        _OXAModuleConnectionInfo connection;
        connection.message = kOXAMessageInitialize;
        if (CallModuleWithPrivateDatabase(connection) == kOXAStatusSuccess) {
            myRegistered = true;
            NoteStateChange();
            return true;
        }
        CloseLibrary();
        AddErrorToLog(GetMessageAboutModule("The module \"", "\" failed initialization and was therefore unloaded."));
        return false;
    } catch (...) {
        // A library that did not open, or opened without the entry point,
        // is no module: nothing to log.
        if (!entryPointFound)
            return false;
    }
    // Closed only here: the exception object of a module that threw lives in
    // the module's code until its handler has ended.
    if (myEntryPoint) {
        try {
            CloseLibrary();
        } catch (...) {
            // The wrapper has let go of the library; the error below says enough.
        }
    }
    AddErrorToLog(GetMessageAboutModule("Due to an exception while loading the module \"", "\", it was unloaded."));
    return false;
}

bool OXAModuleProxy::Unload()
{
    if (IsBusy() || !IsLoaded())
        return false;
    try {
        _OXAModuleConnectionInfo connection;
        connection.message = kOXAMessageTerminate;
        CallModuleWithPrivateDatabase(connection);
        Disable();
        myName.Empty();
        myVersionNumber.Empty();
        myAuthor.Empty();
        CloseLibrary();
        return true;
    } catch (...) {
        AddErrorToLog(
            GetMessageAboutModule("Due to an exception while unloading the module \"", "\", it was not unloaded."));
        return false;
    }
}

void OXAModuleProxy::WriteTrace(const char* what_i, const OXAString& name_i, OXAUInt32 pageID_i,
                                const OXAString& host_i, const OXAString& scriptName_i) const
{
    OXAString line = OXAStringUtility::GetStringRepresentation(pageID_i, 10, 1);
    line += what_i;
    line += name_i;
    line += "  ";
    line += host_i;
    line += "  ";
    line += scriptName_i;
    myCore.DisplayMessage(line, kTraceFlags);
}

void OXAModuleProxy::WarnIfNotLoaded() const
{
    if (!IsLoaded())
        OXA_STATE_WARNING("!IsLoaded()");
}

bool OXAModuleProxy::IsKnownWithoutSwitches(const OXARegionPreferences& region_i) const
{
    return &region_i == myRegionWithoutSwitches &&
           OXAPreferencesBaseObject::GetChangeCount() == myRegionWithoutSwitchesCount;
}

void OXAModuleProxy::FindTagSwitch(_OXAModuleConnectionInfo& connection_i, const OXATagProcessingInfo& tag_i,
                                   OXARegionPreferences& region_i, _OXAAPI_TagBlock& block_io,
                                   std::optional<OXAString>& switchText_o)
{
    // Most regions hold no private item of a module: one look at them
    // serves every tag until a preference changes (IsKnownWithoutSwitches,
    // asked before this is called).
    if (OXAServerHasNoPrivatePreferences(connection_i)) {
        myRegionWithoutSwitches = &region_i;
        myRegionWithoutSwitchesCount = OXAPreferencesBaseObject::GetChangeCount();
        return;
    }
    OXAString& switchText = switchText_o.emplace();
    if (OXAServerFindTagSwitch(connection_i, tag_i.GetTag().GetID(), switchText)) {
        block_io.switchText = switchText.GetCStringAccess();
        block_io.switchLength = switchText.GetLength();
    }
}

OXAAPI_Status OXAModuleProxy::CallTagWithSwitch(TagCall& call_io, const OXATagProcessingInfo& tag_i,
                                                OXARegionPreferences& region_i)
{
    // Kept here until the call returns.
    std::optional<OXAString> switchText;
    // The records' switch is null again for the next call, however this one ends.
    struct SwitchReset
    {
        _OXAAPI_TagBlock& block;
        ~SwitchReset()
        {
            block.switchText = nullptr;
            block.switchLength = 0;
        }
    } reset{call_io.block};
    FindTagSwitch(call_io.connection, tag_i, region_i, call_io.block, switchText);
    return myEntryPoint(&call_io.record.info);
}

// Inline into its callers: one frame for the call of every tag.
__attribute__((always_inline)) inline void OXAModuleProxy::TagCall::Fill(OXATagProcessingInfo& tag_i,
                                                                         OXADomainPreferences& domain_i,
                                                                         OXARegionPreferences& region_i,
                                                                         OXAString& output_o, OXAUInt32 tagNumber_i,
                                                                         bool tracing_i)
{
    // The message and the module are the records' own.
    connection.domainPreferences = &domain_i;
    connection.regionPreferences = &region_i;
    connection.tagProcessingInfo = &tag_i;
    // GetDatabaseManager's way, in line.
    connection.db = &tag_i.GetWebPageProcessor().GetDatabaseManager();
    // The module writes into the output in place: nothing is handed over
    // after the call.
    connection.outputTo = &output_o;
    // Kept with a module without the block too, for a caller that reads
    // the call back from the records.
    block.tagNumber = tagNumber_i;
    if (capabilities & kOXACapabilityTagBlock) {
        tag_i.FillTagBlock(block);
        if (capabilities & kOXACapabilityJoinedSteps)
            tag_i.FillStepFields(block, tracing_i);
    }
}

// Inline into its callers: one frame for the call of every tag. Reads the
// call from the records alone.
__attribute__((always_inline)) inline OXAAPI_Status OXAModuleProxy::CallFilledTag(TagCall& call_io)
{
    _OXAModuleConnectionInfo& connection = call_io.connection;
    // What the records were made for; the same as the module's, but for a
    // module that registered again during a call of its own.
    const OXAUInt32 capabilities = call_io.capabilities;
    OXAAPI_Status status;
    if (capabilities & kOXACapabilityTagBlock) {
        const OXAUInt32 tagNumber = call_io.block.tagNumber;
        // The record is the call's own rather than CallModule's: a tag call
        // is the one that comes at every use. An enabled module is loaded:
        // the entry point is there.
        if (__builtin_expect((capabilities & kOXACapabilityRegionSwitch) &&
                                 !IsKnownWithoutSwitches(*connection.regionPreferences),
                             0))
            status = CallTagWithSwitch(call_io, *connection.tagProcessingInfo, *connection.regionPreferences);
        else if (tagNumber < myTagEntryCount && myTagEntries[tagNumber].entry)
            // The block holds no switch: the tag's own entry answers as
            // the entry point would.
            status = myTagEntries[tagNumber].entry(&call_io.record.info, myTagEntries[tagNumber].context);
        else
            status = myEntryPoint(&call_io.record.info);
    } else {
        status = CallModule(connection);
    }
    // Read back rather than kept across the call: the records are this
    // call's until it ends.
    OXAString& output = *connection.outputTo;
    connection.outputTo = &connection.output;
    // A failed call leaves the output as it found it: empty.
    if (__builtin_expect(status != kOXAStatusSuccess, 0))
        EmptyFailedOutput(output);
    return status;
}

__attribute__((always_inline)) inline OXAAPI_Status
OXAModuleProxy::CallTag(TagCall& call_io, OXATagProcessingInfo& tag_i, OXADomainPreferences& domain_i,
                        OXARegionPreferences& region_i, OXAString& output_o, OXAUInt32 tagNumber_i, bool tracing_i)
{
    call_io.Fill(tag_i, domain_i, region_i, output_o, tagNumber_i, tracing_i);
    return CallFilledTag(call_io);
}

// Inline into ProcessTag and the manager's call: every module tag of a
// page comes this way. Whatever is not the common call (text in the
// output, records not ready, another call in progress) goes out of line.
// The records are filled before the debug window is asked, so that past
// that call (made only where the core has a window of its own) the call
// is read from them: the frame holds only what the module's call needs
// kept.
__attribute__((always_inline)) inline OXAAPI_Status
OXAModuleProxy::ProcessTagInLine(OXATagProcessingInfo& tag_i, OXADomainPreferences& domain_i,
                                 OXARegionPreferences& region_i, OXAString& output_o, OXAUInt32 tagNumber_i,
                                 bool outputEmpty_i)
{
    if (__builtin_expect((!outputEmpty_i && output_o.IsNotEmpty()) || myTagCallState != TagCallState::kReady, 0))
        return ProcessTagGenerally(tag_i, domain_i, region_i, output_o, tagNumber_i);
    {
        InUse inUse(*this);
        if (__builtin_expect(!inUse.IsAlone(), 0))
            return CallTagAlongside(tag_i, domain_i, region_i, output_o, tagNumber_i);
        myTagCall.Fill(tag_i, domain_i, region_i, output_o, tagNumber_i, false);
        // The trace around the call is the debug window's only.
        if (__builtin_expect(!myCore.DebugWindowIsOpen(), 1)) {
            try {
                return CallFilledTag(myTagCall);
            } catch (...) {
                return ReportTagCallException(myTagCall, *myTagCall.connection.outputTo);
            }
        }
    }
    const _OXAModuleConnectionInfo& connection = myTagCall.connection;
    return ProcessTracedTag(*connection.tagProcessingInfo, *connection.domainPreferences,
                            *connection.regionPreferences, *connection.outputTo, myTagCall.block.tagNumber);
}

OXAAPI_Status OXAModuleProxy::ProcessTag(OXATagProcessingInfo& tag_i, OXADomainPreferences& domain_i,
                                         OXARegionPreferences& region_i, OXAString& output_o,
                                         OXAUInt32 tagNumber_i)
{
    return ProcessTagInLine(tag_i, domain_i, region_i, output_o, tagNumber_i, false);
}

// The manager's tag call, here so that the proxy's call is made in line:
// it comes with every module tag of a page.
OXAAPI_Status OXAModuleManager::ProcessTag(const OXATagDispatcher::Registration& registration_i,
                                           OXATagProcessingInfo& info_io, OXADomainPreferences& domain_i,
                                           OXARegionPreferences& region_i, OXAString& output_io)
{
    OXAModuleProxy* const proxy = static_cast<OXAModuleProxy*>(registration_i.module);
    if (__builtin_expect(proxy == nullptr, 0))
        return ReportMissingModule();
    // A dispatcher's output comes empty.
    return proxy->ProcessTagInLine(info_io, domain_i, region_i, output_io, registration_i.number, true);
}

OXAAPI_Status OXAModuleProxy::ProcessTagGenerally(OXATagProcessingInfo& tag_i, OXADomainPreferences& domain_i,
                                                  OXARegionPreferences& region_i, OXAString& output_o,
                                                  OXAUInt32 tagNumber_i)
{
    // The module writes into an empty output only.
    if (output_o.IsNotEmpty())
        return ProcessTagHandingOver(tag_i, domain_i, region_i, output_o, tagNumber_i);
    if (__builtin_expect(myCore.DebugWindowIsOpen(), 0))
        return ProcessTracedTag(tag_i, domain_i, region_i, output_o, tagNumber_i);
    InUse inUse(*this);
    if (myTagCallState != TagCallState::kReady && !PrepareTagCall(inUse.IsAlone()))
        return kNotCalledStatus;
    if (!inUse.IsAlone())
        return CallTagAlongside(tag_i, domain_i, region_i, output_o, tagNumber_i);
    try {
        return CallTag(myTagCall, tag_i, domain_i, region_i, output_o, tagNumber_i, false);
    } catch (...) {
        return ReportTagCallException(myTagCall, output_o);
    }
}

OXAAPI_Status OXAModuleProxy::ProcessTagHandingOver(OXATagProcessingInfo& tag_i, OXADomainPreferences& domain_i,
                                                    OXARegionPreferences& region_i, OXAString& output_o,
                                                    OXAUInt32 tagNumber_i)
{
    OXAString written;
    const OXAAPI_Status status = ProcessTag(tag_i, domain_i, region_i, written, tagNumber_i);
    if (status == kOXAStatusSuccess)
        output_o = std::move(written);
    return status;
}

bool OXAModuleProxy::PrepareTagCall(bool alone_i)
{
    if (myTagCallState == TagCallState::kNotServed)
        return false;
    // Records in use by a call in progress are left to it.
    if (alone_i) {
        myTagCall.Prepare(myCapabilities);
        myTagCallState = TagCallState::kReady;
    }
    return true;
}

OXAAPI_Status OXAModuleProxy::CallTagAlongside(OXATagProcessingInfo& tag_i, OXADomainPreferences& domain_i,
                                               OXARegionPreferences& region_i, OXAString& output_o,
                                               OXAUInt32 tagNumber_i)
{
    TagCall call(*this, myCapabilities);
    try {
        return CallTag(call, tag_i, domain_i, region_i, output_o, tagNumber_i, false);
    } catch (...) {
        return ReportTagCallException(call, output_o);
    }
}

OXAAPI_Status OXAModuleProxy::ProcessTracedTag(OXATagProcessingInfo& tag_i, OXADomainPreferences& domain_i,
                                               OXARegionPreferences& region_i, OXAString& output_o,
                                               OXAUInt32 tagNumber_i)
{
    WriteTrace("  BGN-TAG  ", tag_i.GetTag().GetName(), tag_i.GetPageID(), tag_i.GetVirtualHost(),
               tag_i.GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName));
    OXAAPI_Status status = kNotCalledStatus;
    {
        InUse inUse(*this);
        if (IsEnabled()) {
            TagCall call(*this, myCapabilities);
            try {
                status = CallTag(call, tag_i, domain_i, region_i, output_o, tagNumber_i, true);
            } catch (...) {
                status = ReportTagCallException(call, output_o);
            }
        }
    }
    WriteTrace("  END-TAG  ", tag_i.GetTag().GetName(), tag_i.GetPageID(), tag_i.GetVirtualHost(),
               tag_i.GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName));
    return status;
}

OXAAPI_Status OXAModuleProxy::ReportTagException() const
{
    AddErrorToLog(GetMessageAboutModule("An exception occurred during ProcessTag for the module \"", "\"."));
    return kExceptionStatus;
}

OXAAPI_Status OXAModuleProxy::ReportTagCallException(TagCall& call_io, OXAString& output_io)
{
    // What the module wrote in place goes: the output was empty.
    call_io.connection.outputTo = &call_io.connection.output;
    output_io.Empty();
    return ReportTagException();
}

OXAString OXAModuleProxy::ProcessAction(OXAActionProcessingInfo& action_i, OXADomainPreferences& domain_i,
                                        OXARegionPreferences& region_i)
{
    const bool tracing = myCore.DebugWindowIsOpen();
    const OXAString shownName = action_i.GetShownActionName();
    if (tracing)
        WriteTrace("  BGN-ACT  ", shownName, action_i.GetPageID(), action_i.GetVirtualHost(),
                   action_i.GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName));
    OXAString result;
    {
        InUse inUse(*this);
        WarnIfNotLoaded();
        try {
            if (IsLoaded()) {
                _OXAModuleConnectionInfo connection;
                connection.message = kOXAMessageProcessAction;
                connection.domainPreferences = &domain_i;
                connection.regionPreferences = &region_i;
                connection.actionProcessingInfo = &action_i;
                connection.db = &action_i.GetDatabaseManager();
                if (CallModule(connection) == kOXAStatusSuccess)
                    result = std::move(connection.output);
                else
                    AddWarningToLog(GetMessageAboutModule("The module \"", "\" failed to process its action."));
            }
        } catch (...) {
            result.Empty();
            AddErrorToLog(
                GetMessageAboutModule("An exception occurred during ProcessAction for the module \"", "\"."));
        }
    }
    if (tracing)
        WriteTrace("  END-ACT  ", shownName, action_i.GetPageID(), action_i.GetVirtualHost(),
                   action_i.GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName));
    return result;
}

OXAString OXAModuleProxy::GetPreferencesHTMLStream(OXADomainPreferences& domain_i, OXARegionPreferences& region_i)
{
    InUse inUse(*this);
    WarnIfNotLoaded();
    try {
        if (!IsLoaded())
            return OXAString();
        _OXAModuleConnectionInfo connection;
        connection.message = kOXAMessageGetPreferences;
        connection.domainPreferences = &domain_i;
        connection.regionPreferences = &region_i;
        if (CallModuleWithPrivateDatabase(connection) == kOXAStatusSuccess)
            return connection.output;
        AddWarningToLog(GetMessageAboutModule("The module \"", "\" failed to return its preferences HTML."));
    } catch (...) {
        AddErrorToLog(
            GetMessageAboutModule("An exception occurred during GetPreferencesHTML for the module \"", "\"."));
    }
    return OXAString();
}

void OXAModuleProxy::SetPreferencesFromPostArgumentsList(TOXANameValuePairList<OXAStringID, OXAString>& postArguments_i,
                                                         OXADomainPreferences& domain_i,
                                                         OXARegionPreferences& region_i)
{
    InUse inUse(*this);
    WarnIfNotLoaded();
    try {
        if (!IsLoaded())
            return;
        _OXAModuleConnectionInfo connection;
        connection.message = kOXAMessageSetPreferences;
        connection.domainPreferences = &domain_i;
        connection.regionPreferences = &region_i;
        connection.postArgumentsList = &postArguments_i;
        if (CallModuleWithPrivateDatabase(connection) != kOXAStatusSuccess)
            AddWarningToLog(GetMessageAboutModule("The module \"", "\" failed to set its preferences."));
    } catch (...) {
        AddErrorToLog(GetMessageAboutModule("An exception occurred during SetPreferences for the module \"", "\"."));
    }
}
