// OXAModuleManager: the core's registry of tag modules, and the page engine's
// module host (OXAModuleHost: FindTag, ProcessTag, ProcessModuleAction). The
// core (OXAHostCore) owns one for the life of the process, made with the
// core, the module-manager preferences and the modules folder (the support
// folder 'Modu').
//
// The scan (AckowledgeAllModulesOnDisk) gives every entry of the folder whose
// name ends in ".so", in any letter case, a module proxy (one per file name,
// compared ignoring letter case), loads those the preferences mark "load"
// (the default) and enables those marked "enable" (the default). Running it
// again loads and enables as the preferences now say and adds proxies for
// new files; it never removes a proxy or unloads a module.
//
// Tags: each tag has a list of registrations, newest first. The lookup
// (GetTagRegistrationInformation) answers nothing while shutting down or
// with "disableAllModules" set; otherwise it walks the list passing over
// modules that are not enabled, stops at a module disabled for the request's
// domain (it hides the tag from every older registration), passes over one
// disabled for the region, and answers the first other. Looking up a tag no
// module registered adds nothing. As a tag dispatcher, FindTag is that lookup
// and ProcessTag hands the tag to the registration's module proxy.
//
// Actions: one module per action identifier, the normalised name plus
// ".oxamodule" ignoring letter case; the first registration wins. An action
// runs only where the module's tags could (not shutting down, modules not
// all disabled, the module enabled and not disabled for the domain or the
// region); otherwise, and for a name nobody registered, the answer is empty.
//
// Ownership: the manager owns its proxies (deleted by IgnoreModule and the
// destructor, which unloads them newest first with 'MTrm') and its
// registries; it keeps references to the core and the preferences, which
// outlive it.
//
// Thread safety: the three registries are protected containers, each change
// under the container's own lock; walks take the lock element by element.
// Registrations change only during module messages and administration
// requests, which a process serves one at a time.
//
// Tag lookups are asked for every tag of every page: the manager keeps the
// answers it worked out (by tag, domain and region) and uses one again while
// neither the preference tree nor the dispatch state (registrations, a module
// loaded, unloaded, enabled or disabled: NoteDispatchChange) has changed
// since: both raise OXAPreferencesBaseObject's change count, the stamp that
// pages keep their own answers by too. Threads share those
// answers without a lock: each remembered answer is written by one thread at
// a time and read only when no write overlapped the read. Shutting down is
// checked on every lookup.
#ifndef OXAMODULEMANAGER_H
#define OXAMODULEMANAGER_H

#include "OXAFileSpecification.h"
#include "OXAFolderSpecification.h"
#include "OXAModuleHost.h"
#include "OXAObject.h"
#include "OXAPreferencesBaseObject.h"
#include "OXAString.h"
#include "OXAStringID.h"
#include "OXATypes.h"
#include "TOXAProtectedArray.h"
#include "TOXAProtectedDictionary.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class OXAActionProcessingInfo;
class OXACore;
class OXADomainPreferences;
class OXAModuleManagerPreferences;
class OXAModuleProxy;
class OXARegionPreferences;
class OXATag;

// The host comes first, so that the page engine's calls through it need no
// adjustment of the object's address.
class OXAModuleManager final : public OXAModuleHost, public OXAObject
{
public:
    // One module's registration for a tag: the module and the option word it
    // registered with (kOXATagOption... bits).
    struct TagRegistrationInformation
    {
        OXAModuleProxy* moduleProxy = nullptr;
        OXAUInt32 options = 0;
        // The module's own number for the tag (kOXACapabilityTagNumber).
        OXAUInt32 tagNumber = kOXANoTagNumber;
    };

    // The registrations of one tag, newest first.
    class TagRegistrationList : private TOXAProtectedArray<TagRegistrationInformation>
    {
    public:
        // At the front; a second registration of one module is a second entry.
        void Add(OXAModuleProxy* proxy_i, OXAUInt32 options_i, OXAUInt32 tagNumber_i = kOXANoTagNumber);
        // The first (newest) entry of the module; false when it has none.
        bool Remove(const OXAModuleProxy* proxy_i);
        bool GetElement(OXAUInt32 position_i, TagRegistrationInformation& information_o) const
        {
            return TOXAProtectedArray<TagRegistrationInformation>::GetElement(position_i, information_o);
        }
        using TOXAProtectedArray<TagRegistrationInformation>::GetElementCount;
    };

    // The acknowledged proxies, newest first. The list owns them: a proxy
    // lives from Add until Remove hands it back.
    class AcknowledgedModules : private TOXAProtectedArray<OXAModuleProxy*>
    {
    public:
        ~AcknowledgedModules() override;
        OXAUInt32 GetCount() const { return GetElementCount(); }
        // Null at or past the count.
        OXAModuleProxy* operator[](OXAUInt32 index_i) const;
        // Both search from the last element toward the first.
        bool Find(const OXAModuleProxy* proxy_i, OXAUInt32& index_o) const;
        bool Find(OXAUInt32 moduleID_i, OXAModuleProxy*& proxy_o) const;
        // At the front; the proxy, now the list's.
        OXAModuleProxy* Add(std::unique_ptr<OXAModuleProxy> proxy_i);
        // The proxy, no longer listed; null when it is not in the list.
        std::unique_ptr<OXAModuleProxy> Remove(const OXAModuleProxy* proxy_i);

    private:
        std::mutex myOwnedLock;
        std::vector<std::unique_ptr<OXAModuleProxy>> myOwned;
    };

    // Called with each module; false stops the walk.
    typedef bool (*DoProc)(OXAModuleProxy* proxy_i, void* data_i);

    OXAModuleManager(OXACore& core_i, OXAModuleManagerPreferences& preferences_i,
                     const OXAFolderSpecification& modulesFolder_i);
    OXAModuleManager(const OXAModuleManager&) = delete;
    OXAModuleManager& operator=(const OXAModuleManager&) = delete;
    // Forgets every module, newest first (a loaded, idle one gets 'MTrm'),
    // without displaying anything.
    ~OXAModuleManager() override;

    // --- module files and proxies ---------------------------------------------
    // The start-up scan (the administration pages run it again).
    void AckowledgeAllModulesOnDisk();
    // The file's proxy, made and added when new; loaded and enabled as the
    // preferences say.
    OXAModuleProxy* AcknowledgeModule(const OXAFileSpecification& file_i);
    // The proxy of a file of that name (letter case ignored).
    bool IsModuleAcknowledged(const OXAFileSpecification& file_i, OXAModuleProxy*& proxy_o) const;
    bool IsModuleAcknowledged(const OXAModuleProxy* proxy_i) const;
    bool IsModuleLoaded(const OXAModuleProxy* proxy_i) const;
    // Loads through the proxy; the note "Loaded Module ..." (displayed and
    // logged) when loaded. Whether the module is loaded.
    bool LoadModule(OXAModuleProxy* proxy_i);
    // Unloads through the proxy; the note "Unloaded Module ..." when it was.
    bool UnloadModule(OXAModuleProxy* proxy_i);
    // Removes the module from the list and every registry, displays
    // "Ignoring Module ...", deletes the proxy and nulls the pointer. Null
    // does nothing.
    void IgnoreModule(OXAModuleProxy*& proxy_io);
    void IgnoreAllModules();
    // The acknowledged proxy with that identifier; null when none has it.
    OXAModuleProxy* GetModuleProxy(OXAUInt32 moduleID_i) const;
    // The same with the number truncated toward zero; null for a number that
    // is no identifier (negative, too large, not a number).
    OXAModuleProxy* GetModuleProxy(double moduleID_i) const;
    // Each module in ascending order of its lower-cased file name.
    void WithEachModuleProxyDo(DoProc doProc_i, void* data_i) const;
    OXAUInt32 GetModuleCount() const { return myModules.GetCount(); }

    // --- tags ---------------------------------------------------------------------
    void RegisterModuleResponseToTag(OXAModuleProxy* proxy_i, const OXATag& tag_i, OXAUInt32 options_i,
                                     OXAUInt32 tagNumber_i = kOXANoTagNumber);
    void UnregisterModuleResponseToTag(OXAModuleProxy* proxy_i, const OXATag& tag_i);
    void UnregisterModuleResponseToAllTags(const OXAModuleProxy* proxy_i);
    // The module that serves the tag in that domain and region; false when
    // none does (information_o then means nothing).
    bool GetTagRegistrationInformation(const OXATag& tag_i, OXADomainPreferences& domain_i,
                                       OXARegionPreferences& region_i, TagRegistrationInformation& information_o) const;
    // The same lookup for the page engine; the registration's module is the
    // proxy.
    bool FindTag(const OXATag& tag_i, OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                 OXATagDispatcher::Registration& registration_o) override;
    // The change count that remembered lookups are kept by (the start of
    // the shutdown moves it too, and no module serves after it).
    OXAUInt64 GetFindTagStamp() override;
    // The tag through the registration's proxy (an internal invariant failure
    // without one).
    OXAAPI_Status ProcessTag(const OXATagDispatcher::Registration& registration_i, OXATagProcessingInfo& info_io,
                             OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                             OXAString& output_io) override;
    // Drops every thread's remembered tag lookups; called after any change
    // to registrations or to a module's loaded or enabled state.
    static void NoteDispatchChange() { OXAPreferencesBaseObject::NoteChange(); }
    // How many registration lists exist (one per tag ever registered).
    OXAUInt32 GetTagRegistrationListCount() const { return myTagRegistrations.GetElementCount(); }

    // --- actions ------------------------------------------------------------------
    // The identifier of the normalised name; registered for the module
    // unless another registration holds it.
    OXAStringID RegisterModuleResponseToAction(OXAModuleProxy* proxy_i, const OXAString& name_i);
    // True when the module's registration was removed; another module's
    // stays.
    bool UnregisterModuleResponseToAction(OXAModuleProxy* proxy_i, const OXAString& name_i);
    void UnregisterModuleResponseToAllActions(const OXAModuleProxy* proxy_i);
    // The module registered for the action, or null.
    OXAModuleProxy* GetActionModule(const OXAStringID& action_i) const;
    // 'MAct' to the module registered for the action's name, when it may run
    // (see the class comment); its answer, or empty.
    OXAString ProcessModuleAction(OXAActionProcessingInfo& action_i, OXADomainPreferences& domain_i,
                                  OXARegionPreferences& region_i) override;
    // Spaces, TAB, CR and LF dropped, ',' and '.' made '_', URL-encoded,
    // ".oxamodule" appended ("Send Mail" gives "SendMail.oxamodule").
    static OXAString GetNormalizedModuleActionName(const OXAString& name_i);

    const OXAFolderSpecification& GetModulesFolder() const { return myModulesFolder; }

private:
    typedef TOXAProtectedDictionary<OXAUInt32, TagRegistrationList*> TagRegistrationDictionary;
    typedef TOXAProtectedDictionary<OXAStringID, OXAModuleProxy*> ActionRegistrationDictionary;

    // What a module may do for a request of that domain and region: serve
    // it, let an older registration try (not enabled, or disabled for the
    // region), or hide the tag altogether (disabled for the domain).
    enum class Availability { kServes, kPassesOver, kHides };
    Availability GetAvailability(OXAModuleProxy& proxy_i, OXADomainPreferences& domain_i,
                                 OXARegionPreferences& region_i) const;
    // Shutting down, or "disableAllModules".
    bool ModulesAreSwitchedOff() const;
    // The lookup itself, without the remembered answers.
    bool LookUpTagRegistration(const OXATag& tag_i, OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                               TagRegistrationInformation& information_o) const;
    // The tag's list, made when missing (registrations only).
    TagRegistrationList& GetTagRegistrationList(const OXATag& tag_i);
    void ShowAndLogNote(const OXAString& text_i) const;

    OXACore& myCore;
    OXAModuleManagerPreferences& myPreferences;
    OXAFolderSpecification myModulesFolder;
    AcknowledgedModules myModules;
    mutable TagRegistrationDictionary myTagRegistrations;
    // The lists the dictionary points to, made under the lock.
    std::mutex myTagRegistrationListsLock;
    std::vector<std::unique_ptr<TagRegistrationList>> myTagRegistrationLists;
    mutable ActionRegistrationDictionary myActionRegistrations;
    // One remembered tag lookup. A module of null: the tag is served by none.
    struct RememberedTagLookup
    {
        // Odd while a thread writes the slot.
        std::atomic<OXAUInt32> sequence{0};
        std::atomic<OXAUInt32> tagID{0};
        std::atomic<const OXADomainPreferences*> domain{nullptr};
        std::atomic<const OXARegionPreferences*> region{nullptr};
        // The change count read before the lookup.
        std::atomic<OXAUInt64> stamp{0};
        std::atomic<OXAModuleProxy*> moduleProxy{nullptr};
        std::atomic<OXAUInt32> options{0};
        std::atomic<OXAUInt32> tagNumber{0};
    };
    // Direct-mapped by tag identifier (a CRC, so its low bits spread well); a
    // page uses a few dozen tags.
    static constexpr OXAUInt32 kRememberedTagLookups = 128;
    mutable RememberedTagLookup myRememberedTagLookups[kRememberedTagLookups];
    static OXAUInt64 GetLookupStamp();
    static bool ReadRememberedTagLookup(const RememberedTagLookup& slot_i, OXAUInt32 tagID_i,
                                        const OXADomainPreferences& domain_i, const OXARegionPreferences& region_i,
                                        OXAUInt64 stamp_i, TagRegistrationInformation& information_o, bool& found_o);
    // FindTag without a remembered answer: the lookup, remembered.
    [[gnu::noinline]] bool FindTagAfresh(const OXATag& tag_i, OXADomainPreferences& domain_i,
                                         OXARegionPreferences& region_i, OXAUInt64 stamp_i,
                                         OXATagDispatcher::Registration& registration_o) const;
    // ProcessTag's answer to a registration without a module: the invariant
    // failure, reported under this unit.
    [[gnu::noinline, gnu::cold]] static OXAAPI_Status ReportMissingModule();
    // The lookup, its answer remembered under the stamp read before it.
    bool LookUpAndRemember(const OXATag& tag_i, OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                           OXAUInt64 stamp_i, TagRegistrationInformation& information_o) const;
    // Set by the destructor: the core is being destroyed too, and its display
    // hook belongs to a part of it that is gone already.
    bool myIsClosing = false;
};

#endif
