// OXAModuleProxy: one module file the module manager acknowledged. It owns
// the file's shared library, knows the module's entry point while the module
// is loaded, keeps what the module told about itself during 'MIni' (name,
// version, author, developer ID, version-tracker address) and carries the
// module's identifier and its registered and enabled states.
//
// Every message to the module goes through here: the proxy builds the
// connection record and the processing record on its stack (a tag call made
// while no other call of the module is in progress uses records the proxy
// keeps instead), calls ProcessOXARequest, catches whatever the module
// throws (logged with the texts below, never passed on), and drops both
// records when the call returns. 'MIni', 'MGPr', 'MSPr' and 'MTrm' get a private database manager
// made for the call; 'MTag' and 'MAct' use the request's.
//
// States: acknowledged (built) -> registered (Load: 'MIni' answered 0) ->
// enabled (Enable). Unload ('MTrm') goes back to acknowledged and disables;
// a refused 'MIni' unloads at once, so a loaded module is always registered.
// Tags reach enabled modules only; actions and preference forms reach every
// loaded module.
//
// Identifiers: the first proxy of a process gets 1, each further one the
// next number; a proxy keeps its identifier while it lives.
//
// Module threads: a module asks for one with 'MTSt' (StartThread); the proxy
// runs the module's procedure on a thread of its own and counts it until the
// procedure has returned to host code. The library is never closed while one
// is counted: closing it (Unload, a refused 'MIni', the destructor) waits for
// them after 'MTrm', so a module may tell its threads to end in 'MTrm'.
//
// Thread safety: the in-use count is atomic (every tag call changes it
// twice, so it takes no lock), the module-thread count changes under a lock
// of its own. Load and Unload refuse while a call is in
// progress but take no lock themselves: a process serves one request at a
// time, so the only concurrent calls come from threads a module started. No
// lock is held while a module runs.
#ifndef OXAMODULEPROXY_H
#define OXAMODULEPROXY_H

#include "OXAFileSpecification.h"
#include "OXAFolderSpecification.h"
#include "OXAModuleAPI.h"
#include "OXAModuleConnectionInfo.h"
#include "OXAModuleDomainPreferences.h"
#include "OXAObject.h"
#include "OXASharedLibrary.h"
#include "OXAString.h"
#include "OXAStringID.h"

#include <atomic>
#include <memory>
#include <optional>

class OXAActionProcessingInfo;
class OXACore;
class OXADomainPreferences;
class OXAModuleManager;
class OXARegionPreferences;
class OXATag;
class OXATagProcessingInfo;
template <class N, class V>
class TOXANameValuePairList;

class OXAModuleProxy : public OXAObject
{
public:
    // What ProcessTag answers when it did not call the module (not enabled)
    // and when the module threw: either way the tag failed.
    static constexpr OXAAPI_Status kNotCalledStatus = kOXAStatusOperationFailed;
    static constexpr OXAAPI_Status kExceptionStatus = kOXAStatusUnknownError;

    // Copies the file; nothing is opened yet.
    OXAModuleProxy(OXACore& core_i, OXAModuleManager& manager_i, const OXAFileSpecification& file_i);
    OXAModuleProxy(const OXAModuleProxy&) = delete;
    OXAModuleProxy& operator=(const OXAModuleProxy&) = delete;
    // Unload (a loaded, idle module gets 'MTrm'); the library closes with it,
    // once the module's threads have ended.
    ~OXAModuleProxy() override;

    OXAUInt32 GetID() const { return myID; }
    OXACore& GetCore() const { return myCore; }
    OXAModuleManager& GetModuleManager() const { return myManager; }
    OXAFileSpecification GetFileSpecification() const { return myFile; }
    // The file's name without its folder.
    OXAString GetFileSystemName() const;
    // What finds the module's switch and private preferences in a domain or
    // region (by its file name), made once with the proxy.
    const OXAModuleDomainPreferences::Key& GetPreferencesKey() const { return myPreferencesKey; }
    // The core's Modules folder.
    OXAFolderSpecification GetModuleParentFolderSpecification() const;

    bool IsLoaded() const { return myEntryPoint != nullptr; }
    bool IsRegistered() const { return IsLoaded() && myRegistered; }
    bool IsEnabled() const { return IsRegistered() && myEnabled; }
    bool IsBusy() const;

    // Only a registered module can be enabled: false, nothing changed, else.
    bool Enable();
    bool Disable();
    void IncrementInUseCount();
    void DecrementInUseCount();

    // What the module registered during 'MIni'.
    void SetName(const OXAString& name_i) { myName = name_i; }
    void SetVersionNumber(const OXAString& version_i) { myVersionNumber = version_i; }
    void SetDeveloperID(const OXAString& developerID_i) { myDeveloperID = developerID_i; }
    void SetAuthor(const OXAString& author_i) { myAuthor = author_i; }
    void SetVersionTrackerURL(const OXAString& url_i) { myVersionTrackerURL = url_i; }
    // The capabilities (kOXACapability...) the module announced with its
    // name; none until it does, none again after each load.
    void SetCapabilities(OXAUInt32 capabilities_i)
    {
        myCapabilities = capabilities_i;
        // Entries are registered with the tags, after the capabilities.
        myTagEntries.reset();
        myTagEntryCount = 0;
        // The kept tag records were made for the capabilities before.
        if (myTagCallState == TagCallState::kReady)
            myTagCallState = TagCallState::kStale;
    }
    OXAUInt32 GetCapabilities() const { return myCapabilities; }
    OXAString GetName() const { return myName; }
    OXAString GetVersionNumber() const { return myVersionNumber; }
    OXAString GetDeveloperID() const { return myDeveloperID; }
    // The developer ID read as a decimal number (0 when it is none).
    OXAUInt32 GetDeveloperIDNumber() const;
    OXAString GetAuthor() const { return myAuthor; }
    OXAString GetVersionTrackerURL() const { return myVersionTrackerURL; }

    // Registrations, passed to the manager with this proxy.
    // The tag number (kOXACapabilityTagNumber) is handed back in the tag's block.
    void RegisterResponseToTag(const OXATag& tag_i, OXAUInt32 options_i, OXAUInt32 tagNumber_i = kOXANoTagNumber);
    void UnregisterResponseToTag(const OXATag& tag_i);
    // The tag entry (kOXACapabilityTagEntry) for the calls of a tag
    // registered with that number; a null entry_i: none, the module's entry
    // point serves them. Kept until the capabilities change or the library
    // closes.
    void SetTagEntry(OXAUInt32 tagNumber_i, OXAAPI_TagEntryProc entry_i, const void* context_i);
    // The identifier (and normalised name) of the action.
    OXAStringID RegisterResponseToAction(const OXAString& name_i);
    bool UnregisterResponseToAction(const OXAString& name_i);

    // The core's main log, at that level.
    void AddFailureToLog(const OXAString& text_i) const;
    void AddErrorToLog(const OXAString& text_i) const;
    void AddWarningToLog(const OXAString& text_i) const;
    void AddNoteToLog(const OXAString& text_i) const;

    // Opens the library and sends 'MIni'. True when the module is loaded and
    // registered. False, nothing sent, while busy or already loaded; false
    // when the library does not open or has no entry point ("Library cannot
    // be loaded\n" on standard error, nothing logged); false, the library
    // unloaded and an error logged, when 'MIni' answers non-zero or throws.
    bool Load();
    // Sends 'MTrm' (its answer ignored), disables, empties the name, version
    // and author, closes the library. False, nothing sent, while busy or not
    // loaded; false, an error logged, when the module or the close throws.
    bool Unload();

    // Runs proc_i(data_i) on a new detached thread, counted (here and in the
    // process-wide OXAThread count) until proc_i has returned. False, nothing
    // run, when no thread could be made.
    bool StartThread(OXAAPI_ThreadProc proc_i, void* data_i);
    // The module's threads that have not yet returned from the module.
    OXAUInt32 GetThreadCount() const;
    // Blocks until that count is 0.
    void WaitForThreads() const;

    // 'MTag' to an enabled module: its status, output_o set on 0 only.
    // kNotCalledStatus (output untouched) when the module is not enabled,
    // kExceptionStatus when it threw (logged).
    // tagNumber_i: what the module gave when it registered the tag.
    OXAAPI_Status ProcessTag(OXATagProcessingInfo& tag_i, OXADomainPreferences& domain_i,
                             OXARegionPreferences& region_i, OXAString& output_o,
                             OXAUInt32 tagNumber_i = kOXANoTagNumber);
    // 'MAct' to a loaded module, enabled or not: what the call left as
    // output (empty: the module streams with 'MWtS'); empty on a non-zero
    // status (a warning logged) or an exception (an error logged).
    OXAString ProcessAction(OXAActionProcessingInfo& action_i, OXADomainPreferences& domain_i,
                            OXARegionPreferences& region_i);
    // 'MGPr' to a loaded module: its preference form; empty on a non-zero
    // status (warning) or an exception (error).
    OXAString GetPreferencesHTMLStream(OXADomainPreferences& domain_i, OXARegionPreferences& region_i);
    // 'MSPr' to a loaded module with the posted fields.
    void SetPreferencesFromPostArgumentsList(TOXANameValuePairList<OXAStringID, OXAString>& postArguments_i,
                                             OXADomainPreferences& domain_i, OXARegionPreferences& region_i);

private:
    // Its tag call reaches ProcessTagInLine at once.
    friend class OXAModuleManager;

    class InUse;
    // The records of one 'MTag' call: the connection, the processing record
    // that points at it and the block the record points at, with what is
    // the same for every tag call of the proxy filled in when it is made,
    // and what is the same for every call with the capabilities they were
    // made for (the version, the step fields of a module without joined
    // steps, the switch left null) filled in by Prepare.
    struct TagCall
    {
        TagCall(OXAModuleProxy& proxy_i, OXAUInt32 capabilities_i);
        TagCall(const TagCall&) = delete;
        TagCall& operator=(const TagCall&) = delete;

        void Prepare(OXAUInt32 capabilities_i);
        // The fields of one call (the step fields with tracing_i on: joined
        // steps not allowed).
        void Fill(OXATagProcessingInfo& tag_i, OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                  OXAString& output_o, OXAUInt32 tagNumber_i, bool tracing_i);

        _OXAModuleConnectionInfo connection;
        _OXAAPI_ModuleTagProcessingInfo record;
        _OXAAPI_TagBlock block;
        OXAUInt32 capabilities = 0;
    };
    // A tag entry and what it is handed.
    struct TagEntry
    {
        OXAAPI_TagEntryProc entry = nullptr;
        const void* context = nullptr;
    };
    // Whether tags reach the module and whether the proxy's own records are
    // made for its capabilities: the one test of every tag call.
    enum class TagCallState : OXAUInt8 { kNotServed, kStale, kReady };
    // Shared by the proxy and its running threads, so that a thread's last
    // step never needs the proxy.
    struct Threads;

    // The body of a module thread: the module's procedure, then the count.
    static void RunThread(std::shared_ptr<Threads> threads_i, OXAAPI_ThreadProc proc_i, void* data_i);

    // Fills the processing record for the connection and calls the module
    // (a tag call with its block makes its own record, in ProcessTag).
    OXAAPI_Status CallModule(_OXAModuleConnectionInfo& connection_io);
    // The same with a database manager made for this call only.
    OXAAPI_Status CallModuleWithPrivateDatabase(_OXAModuleConnectionInfo& connection_io);
    // Closes the library and forgets the entry point; the tag registrations
    // go with it (a reload makes them again).
    void CloseLibrary();
    // After a change of the loaded, registered or enabled state: tells the
    // module manager, and keeps what tag calls test.
    void NoteStateChange();
    // "The module \"<name>" + text_i
    OXAString GetMessageAboutModule(const char* before_i, const char* after_i) const;
    void WriteTrace(const char* what_i, const OXAString& name_i, OXAUInt32 pageID_i, const OXAString& host_i,
                    const OXAString& scriptName_i) const;
    void WarnIfNotLoaded() const;
    // 'MTag' with the debug window's trace around it.
    OXAAPI_Status ProcessTracedTag(OXATagProcessingInfo& tag_i, OXADomainPreferences& domain_i,
                                   OXARegionPreferences& region_i, OXAString& output_o, OXAUInt32 tagNumber_i);
    // 'MTag' to the enabled module with those records, the module writing
    // into output_o, which must be empty; whatever it throws passes on
    // (output_o then holds what the module wrote: ReportTagCallException
    // drops it).
    OXAAPI_Status CallTag(TagCall& call_io, OXATagProcessingInfo& tag_i, OXADomainPreferences& domain_i,
                          OXARegionPreferences& region_i, OXAString& output_o, OXAUInt32 tagNumber_i,
                          bool tracing_i);
    // The same with the records filled for the call already.
    OXAAPI_Status CallFilledTag(TagCall& call_io);
    // The same with records of its own, for a call made while another call
    // of the module is in progress. Out of line: most calls are alone.
    __attribute__((noinline)) OXAAPI_Status CallTagAlongside(OXATagProcessingInfo& tag_i,
                                                             OXADomainPreferences& domain_i,
                                                             OXARegionPreferences& region_i, OXAString& output_o,
                                                             OXAUInt32 tagNumber_i);
    // 'MTag' with the block, for a region that may hold the tag's switch:
    // the switch into the block first. Out of line: most regions hold none.
    __attribute__((noinline)) OXAAPI_Status CallTagWithSwitch(TagCall& call_io, const OXATagProcessingInfo& tag_i,
                                                              OXARegionPreferences& region_i);
    // A tag call that found the state not kReady: false when the module
    // serves no tags; otherwise true, the proxy's own records made ready
    // first when the call is alone.
    __attribute__((noinline)) bool PrepareTagCall(bool alone_i);
    // Logs a module's exception during 'MTag'; kExceptionStatus.
    OXAAPI_Status ReportTagException() const;
    // The same for a call with those records: what the module wrote into
    // the output (empty before the call) is dropped too.
    __attribute__((noinline)) OXAAPI_Status ReportTagCallException(TagCall& call_io, OXAString& output_io);
    // ProcessTag's body, in line where a page's tags are called;
    // outputEmpty_i: the caller hands an empty output, not looked at again.
    OXAAPI_Status ProcessTagInLine(OXATagProcessingInfo& tag_i, OXADomainPreferences& domain_i,
                                   OXARegionPreferences& region_i, OXAString& output_o, OXAUInt32 tagNumber_i,
                                   bool outputEmpty_i);
    // ProcessTag for a call that is not the common one: an output that holds
    // text, records not ready (or a module that serves no tags). Out of
    // line, so that the common call's frame stays small.
    __attribute__((noinline)) OXAAPI_Status ProcessTagGenerally(OXATagProcessingInfo& tag_i,
                                                                OXADomainPreferences& domain_i,
                                                                OXARegionPreferences& region_i,
                                                                OXAString& output_o, OXAUInt32 tagNumber_i);
    // ProcessTag into an output that holds text already: the module writes
    // into an empty one, handed over on success. Out of line: a page's
    // tags come with an empty output.
    __attribute__((noinline)) OXAAPI_Status ProcessTagHandingOver(OXATagProcessingInfo& tag_i,
                                                                  OXADomainPreferences& domain_i,
                                                                  OXARegionPreferences& region_i,
                                                                  OXAString& output_o, OXAUInt32 tagNumber_i);
    // The region was found without private items of the module and no
    // preference has changed since: no tag of the module has a switch there.
    bool IsKnownWithoutSwitches(const OXARegionPreferences& region_i) const;
    // The region switch of the tag ('MGPr' for its name) into the block; the
    // text it points at is made in switchText_o.
    void FindTagSwitch(_OXAModuleConnectionInfo& connection_i, const OXATagProcessingInfo& tag_i,
                       OXARegionPreferences& region_i, _OXAAPI_TagBlock& block_io,
                       std::optional<OXAString>& switchText_o);

    OXACore& myCore;
    OXAModuleManager& myManager;
    OXAFileSpecification myFile;
    OXAModuleDomainPreferences::Key myPreferencesKey;
    std::atomic<OXAUInt32> myInUseCount{0};
    OXASharedLibrary myLibrary;
    OXAAPI_ProcessOXARequestProc myEntryPoint = nullptr;
    OXAString myName;
    OXAString myVersionNumber;
    OXAString myDeveloperID;
    OXAString myAuthor;
    OXAString myVersionTrackerURL;
    OXAUInt32 myID;
    OXAUInt32 myCapabilities = 0;
    bool myRegistered = false;
    bool myEnabled = false;
    // IsEnabled() as of the last state change, and whether myTagCall is
    // made for myCapabilities.
    TagCallState myTagCallState = TagCallState::kNotServed;
    std::shared_ptr<Threads> myThreads;
    // The region where the module was last found without private items, and
    // the preferences' change count read before: while it stays, no tag of
    // the module has a switch there. Read by tag calls only, on the
    // request's thread.
    const OXARegionPreferences* myRegionWithoutSwitches = nullptr;
    OXAUInt64 myRegionWithoutSwitchesCount = 0;
    // The records of the tag call made while no other call of the module is
    // in progress (nearly every one): only a call's own fields are written.
    // Its output is empty between calls.
    TagCall myTagCall{*this, 0};
    // The tag entries by tag number, myTagEntryCount of them.
    std::unique_ptr<TagEntry[]> myTagEntries;
    OXAUInt32 myTagEntryCount = 0;
};

#endif
