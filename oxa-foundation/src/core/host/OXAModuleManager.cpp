/*
 * Finds shared-library modules in a folder, keeps a proxy for each, and decides which module
 * answers a tag or an action under the domain's and region's switches. Registrations put a module
 * at the front of a tag's list or claim an action name, and a tag lookup walks that list until a
 * module serves or hides the tag. Tag answers are remembered in a table of slots shared between
 * threads and count only under the stamp they were looked up with, so changes to the tag lists
 * call NoteDispatchChange. Ignoring a module removes its proxy from the module list first and
 * destroys it last.
 */
#include "OXAModuleManager.h"

#include "OXAActionProcessingInfo.h"
#include "OXACore.h"
#include "OXADebug.h"
#include "OXADomainPreferences.h"
#include "OXAFileSystemItemArray.h"
#include "OXAModuleManagerPreferences.h"
#include "OXAModuleProxy.h"
#include "OXARegionPreferences.h"
#include "OXAStringUtility.h"
#include "OXATag.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool GetContentsItemSelectionProc_IsAnOXAModule(const OXAFolderSpecification::GetContentsItemSelectionProcOSData& entry_i)
{
    // Only the end of the name is looked at, without regard to case, so "filter.so" and
    // "FILTER.SO" are both taken and the content of the file plays no part.
    return OXAString(entry_i.myName).EndsWith(".so", kOXAIgnoreCase);
}

// "|__key__|" replaced by each value in turn.
OXAString FillIn(const char* template_i, std::initializer_list<std::pair<const char*, OXAString>> values_i)
{
    // The key is given without its bars and underscores: the pair oxaModuleName and Foo turns
    // "Ignoring Module |__oxaModuleName__|" into "Ignoring Module Foo". Pairs are applied in the
    // order given, and a marker without a pair stays in the text.
    OXAString text(template_i);
    for (const auto& value : values_i)
        text.ReplaceAll(OXAString("|__") + value.first + "__|", value.second);
    return text;
}

} // namespace

// --- nested containers -------------------------------------------------------------

void OXAModuleManager::TagRegistrationList::Add(OXAModuleProxy* proxy_i, OXAUInt32 options_i, OXAUInt32 tagNumber_i)
{
    TagRegistrationInformation information;
    information.moduleProxy = proxy_i;
    information.options = options_i;
    information.tagNumber = tagNumber_i;
    // Put in front, because LookUpTagRegistration starts at position 0: the module that registered
    // last for a tag is asked first.
    Prepend(information);
    // Noted after the entry is in. The other way round, a lookup between the two steps could
    // remember the old answer under the new count.
    NoteDispatchChange();
}

bool OXAModuleManager::TagRegistrationList::Remove(const OXAModuleProxy* proxy_i)
{
    TagRegistrationInformation information;
    for (OXAUInt32 position = 0; GetElement(position, information); ++position) {
        if (information.moduleProxy == proxy_i) {
            const bool removed = TOXAProtectedArray<TagRegistrationInformation>::Remove(position, information);
            NoteDispatchChange();
            return removed;
        }
    }
    return false;
}

OXAModuleProxy* OXAModuleManager::AcknowledgedModules::operator[](OXAUInt32 index_i) const
{
    // Starts as null, so an index for which GetElement writes nothing gives null. IgnoreAllModules
    // ends its loop on that, and walkers such as WithEachModuleProxyDo skip it.
    OXAModuleProxy* proxy = nullptr;
    GetElement(index_i, proxy);
    return proxy;
}

bool OXAModuleManager::AcknowledgedModules::Find(const OXAModuleProxy* proxy_i, OXAUInt32& index_o) const
{
    // The index stays one above the element looked at because it is unsigned: three modules are
    // tried as 2, 1, 0, and an empty list is not entered. index_o is written only on a match.
    for (OXAUInt32 index = GetElementCount(); index > 0; --index) {
        if ((*this)[index - 1] == proxy_i) {
            index_o = index - 1;
            return true;
        }
    }
    return false;
}

bool OXAModuleManager::AcknowledgedModules::Find(OXAUInt32 moduleID_i, OXAModuleProxy*& proxy_o) const
{
    for (OXAUInt32 index = GetElementCount(); index > 0; --index) {
        OXAModuleProxy* proxy = (*this)[index - 1];
        // The element can be null, so it is tested before GetID. Without a match proxy_o stays as
        // it was, which is why GetModuleProxy sets its pointer to null beforehand.
        if (proxy && proxy->GetID() == moduleID_i) {
            proxy_o = proxy;
            return true;
        }
    }
    return false;
}

// Defined here, where OXAModuleProxy is a complete type, since destroying the unique_ptrs in
// myOwned needs one.
OXAModuleManager::AcknowledgedModules::~AcknowledgedModules() = default;

OXAModuleProxy* OXAModuleManager::AcknowledgedModules::Add(std::unique_ptr<OXAModuleProxy> proxy_i)
{
    OXA_ASSERT_POINTER(proxy_i.get());
    OXAModuleProxy* proxy = proxy_i.get();
    // A module lives in two containers: myOwned holds the owning pointer, the base array the plain
    // pointer that lookups walk. Add and Remove change both under this lock, so neither of them
    // meets a module that is in one container only.
    std::lock_guard<std::mutex> lock(myOwnedLock);
    myOwned.push_back(std::move(proxy_i));
    Prepend(proxy);
    return proxy;
}

std::unique_ptr<OXAModuleProxy> OXAModuleManager::AcknowledgedModules::Remove(const OXAModuleProxy* proxy_i)
{
    std::lock_guard<std::mutex> lock(myOwnedLock);
    OXAUInt32 index = 0;
    OXAModuleProxy* removed = nullptr;
    // A proxy that is not listed gives null and leaves both containers as they were.
    if (!Find(proxy_i, index) || !TOXAProtectedArray<OXAModuleProxy*>::Remove(index, removed))
        return nullptr;
    const auto owned = std::find_if(myOwned.begin(), myOwned.end(),
                                    [proxy_i](const auto& entry_i) { return entry_i.get() == proxy_i; });
    OXA_ASSERT_STATE(owned != myOwned.end());
    // Moved out before the erase, which would otherwise destroy the proxy along with its entry.
    // Ownership passes to the caller, who decides how long the proxy still lives.
    std::unique_ptr<OXAModuleProxy> proxy = std::move(*owned);
    myOwned.erase(owned);
    return proxy;
}

// --- the manager ---------------------------------------------------------------------

OXAModuleManager::OXAModuleManager(OXACore& core_i, OXAModuleManagerPreferences& preferences_i,
                                   const OXAFolderSpecification& modulesFolder_i)
    : myCore(core_i), myPreferences(preferences_i), myModulesFolder(modulesFolder_i),
      myTagRegistrations(nullptr, nullptr)
{
    // A manager made where an old one was must not meet the old one's answers.
    NoteDispatchChange();
    // Says that the stamp is the change count itself, as GetLookupStamp returns it, so a page may
    // read the count in line instead of calling GetFindTagStamp.
    myStampIsChangeCount = true;
}

OXAModuleManager::~OXAModuleManager()
{
    // Set before the modules go, since IgnoreModule shows no message on the core while this is
    // set.
    myIsClosing = true;
    // Comes before the two containers are emptied, because IgnoreModule still takes the module's
    // registrations out of them.
    IgnoreAllModules();
    myActionRegistrations.Empty();
    myTagRegistrations.Empty();
    NoteDispatchChange();
}

void OXAModuleManager::AckowledgeAllModulesOnDisk()
{
    // Can be called again: a file already known gets its existing proxy back instead of a second
    // one, but its load and enable preferences are applied anew.
    OXAFileSystemItemArray entries;
    myModulesFolder.GetContents(entries, GetContentsItemSelectionProc_IsAnOXAModule);
    for (OXAUInt32 index = 0; index < entries.GetCount(); ++index)
        AcknowledgeModule(OXAFileSpecification(entries[index]));
}

OXAModuleProxy* OXAModuleManager::AcknowledgeModule(const OXAFileSpecification& file_i)
{
    OXAModuleProxy* proxy = nullptr;
    if (!IsModuleAcknowledged(file_i, proxy)) {
        proxy = myModules.Add(std::make_unique<OXAModuleProxy>(myCore, *this, file_i));
    }
    // The file name is the key for both preferences because it is there before the module is
    // loaded, when the module's own name may still be empty.
    const OXAString fileName = proxy->GetFileSystemName();
    if (myPreferences.ModuleIsToBeLoaded(fileName) && !proxy->IsLoaded())
        LoadModule(proxy);
    // Asked separately from loading and after it, so a module can be loaded and yet left not
    // enabled.
    if (myPreferences.ModuleIsToBeEnabled(fileName))
        proxy->Enable();
    return proxy;
}

bool OXAModuleManager::IsModuleAcknowledged(const OXAFileSpecification& file_i, OXAModuleProxy*& proxy_o) const
{
    // Two files count as the same module when their names match without regard to case, so
    // "Mail.so" and "mail.so" share one proxy. proxy_o is written only on a match.
    const OXAString fileName = file_i.GetName();
    for (OXAUInt32 index = myModules.GetCount(); index > 0; --index) {
        OXAModuleProxy* proxy = myModules[index - 1];
        if (proxy && proxy->GetFileSystemName().CompareTo(fileName, kOXAIgnoreCase) == kOXAEqual) {
            proxy_o = proxy;
            return true;
        }
    }
    return false;
}

bool OXAModuleManager::IsModuleAcknowledged(const OXAModuleProxy* proxy_i) const
{
    // Compares pointers only and reads nothing through proxy_i; the index found is not needed.
    OXAUInt32 index = 0;
    return myModules.Find(proxy_i, index);
}

bool OXAModuleManager::IsModuleLoaded(const OXAModuleProxy* proxy_i) const
{
    OXA_ASSERT_POINTER(proxy_i);
    return proxy_i->IsLoaded();
}

bool OXAModuleManager::LoadModule(OXAModuleProxy* proxy_i)
{
    OXA_ASSERT_POINTER(proxy_i);
    if (!proxy_i->IsLoaded())
        proxy_i->Load();
    // Success is read from the proxy's state after the call. A module that was loaded before also
    // gets here and is announced again, which AcknowledgeModule avoids by testing IsLoaded first.
    if (!proxy_i->IsLoaded())
        return false;
    ShowAndLogNote(FillIn("Loaded Module \"|__oxaModuleName__| |__oxaModuleVersion__|\" (|__oxaModuleAuthor__|).",
                          {{"oxaModuleName", proxy_i->GetName()},
                           {"oxaModuleVersion", proxy_i->GetVersionNumber()},
                           {"oxaModuleAuthor", proxy_i->GetAuthor()}}));
    return true;
}

bool OXAModuleManager::UnloadModule(OXAModuleProxy* proxy_i)
{
    OXA_ASSERT_POINTER(proxy_i);
    // Unloading empties the name and version: the text is made first.
    const OXAString text = FillIn("Unloaded Module \"|__oxaModuleName__| |__oxaModuleVersion__|\".",
                                  {{"oxaModuleName", proxy_i->GetName()},
                                   {"oxaModuleVersion", proxy_i->GetVersionNumber()}});
    // When the proxy refuses to unload, the prepared text is dropped and nothing is shown or
    // logged.
    if (!proxy_i->Unload())
        return false;
    ShowAndLogNote(text);
    return true;
}

void OXAModuleManager::IgnoreModule(OXAModuleProxy*& proxy_io)
{
    if (!proxy_io)
        return;
    // Uses the file name, since a module can be ignored without ever having been loaded, and is
    // made while the proxy is still at hand.
    const OXAString text =
        FillIn("Ignoring Module \"|__oxaModuleName__|\".", {{"oxaModuleName", proxy_io->GetFileSystemName()}});
    // Freed last, once nothing names it any more.
    const std::unique_ptr<OXAModuleProxy> owned = myModules.Remove(proxy_io);
    // The proxy is already out of the module list but still alive here, held by the local owner
    // until the method returns.
    UnregisterModuleResponseToAllTags(proxy_io);
    UnregisterModuleResponseToAllActions(proxy_io);
    if (!myIsClosing)
        myCore.DisplayMessage(text, OXACore::kDisplayOXAPrefix);
    // The caller's own pointer is cleared through the reference, because the proxy it named is
    // destroyed on return.
    proxy_io = nullptr;
}

void OXAModuleManager::IgnoreAllModules()
{
    // Each round removes the element at index 0, so the next one moves up until operator[] gives
    // null. As Add prepends, modules go in the reverse of the order they came in.
    while (OXAModuleProxy* proxy = myModules[0])
        IgnoreModule(proxy);
}

OXAModuleProxy* OXAModuleManager::GetModuleProxy(OXAUInt32 moduleID_i) const
{
    OXAModuleProxy* proxy = nullptr;
    myModules.Find(moduleID_i, proxy);
    return proxy;
}

OXAModuleProxy* OXAModuleManager::GetModuleProxy(double moduleID_i) const
{
    // A form value may be anything: only what truncates to an identifier is one.
    const double truncated = std::trunc(moduleID_i);
    // The negated form also catches NaN, for which both comparisons are false, and a cast from
    // outside this range would be undefined. So 7.9 gives 7, -0.5 gives 0 and 4294967295.7 gives
    // 4294967295, while -1 and 4294967296 give null.
    if (!(truncated >= 0.0 && truncated <= 4294967295.0))
        return nullptr;
    return GetModuleProxy(static_cast<OXAUInt32>(truncated));
}

void OXAModuleManager::WithEachModuleProxyDo(DoProc doProc_i, void* data_i) const
{
    OXA_ASSERT_POINTER(doProc_i);
    // The modules are gathered and sorted by lowercase file name before the first call, so the
    // order does not depend on when they were acknowledged and changes to the list do not disturb
    // the walk. The pointers do not own: doProc_i must not ignore a module that is still to come.
    std::vector<std::pair<OXAString, OXAModuleProxy*>> byName;
    for (OXAUInt32 index = 0; index < myModules.GetCount(); ++index) {
        OXAModuleProxy* proxy = myModules[index];
        if (!proxy)
            continue;
        OXAString name = proxy->GetFileSystemName();
        OXA_ASSERT_STATE(name.IsNotEmpty());
        byName.emplace_back(name.ConvertToLowercase(), proxy);
    }
    std::sort(byName.begin(), byName.end(),
              [](const auto& left_i, const auto& right_i) { return left_i.first < right_i.first; });
    for (const auto& entry : byName) {
        // A false result from the callback ends the walk early.
        if (!doProc_i(entry.second, data_i))
            break;
    }
}

// --- tags ---------------------------------------------------------------------------

OXAModuleManager::TagRegistrationList& OXAModuleManager::GetTagRegistrationList(const OXATag& tag_i)
{
    TagRegistrationList* list = nullptr;
    if (myTagRegistrations.Find(tag_i.GetID(), list))
        return *list;
    // Under the lock, so that two threads never make two lists for one tag.
    std::lock_guard<std::mutex> lock(myTagRegistrationListsLock);
    // Looked up a second time because another thread may have made the list between the first
    // look, which takes no lock here, and this point.
    if (myTagRegistrations.Find(tag_i.GetID(), list))
        return *list;
    // Held through a unique_ptr so that the list keeps its address when the vector grows;
    // myTagRegistrations stores that plain address. A list stays in place even when its last entry
    // goes.
    myTagRegistrationLists.push_back(std::make_unique<TagRegistrationList>());
    list = myTagRegistrationLists.back().get();
    // Entered last, so that a thread finding the tag gets a finished list.
    myTagRegistrations.Add(tag_i.GetID(), list);
    return *list;
}

void OXAModuleManager::RegisterModuleResponseToTag(OXAModuleProxy* proxy_i, const OXATag& tag_i, OXAUInt32 options_i,
                                                   OXAUInt32 tagNumber_i)
{
    OXA_ASSERT_POINTER(proxy_i);
    GetTagRegistrationList(tag_i).Add(proxy_i, options_i, tagNumber_i);
    myCore.GetLogFile().AddNote(
        FillIn("The module \"|__oxaModuleName__| |__oxaModuleVersion__|\" has registered its response to the "
               "<|__oxaTagName__|> tag with the options |__oxaTagProcessingOptions__|.",
               {{"oxaModuleName", proxy_i->GetName()},
                {"oxaModuleVersion", proxy_i->GetVersionNumber()},
                {"oxaTagName", tag_i.GetName()},
                {"oxaTagProcessingOptions", OXAStringUtility::GetStringRepresentation(options_i, 2, 32)}}));
}

void OXAModuleManager::UnregisterModuleResponseToTag(OXAModuleProxy* proxy_i, const OXATag& tag_i)
{
    OXA_ASSERT_POINTER(proxy_i);
    TagRegistrationList* list = nullptr;
    // Find is used and not GetTagRegistrationList, so taking back a response to a tag without
    // registrations makes no list. The note below is logged either way.
    if (myTagRegistrations.Find(tag_i.GetID(), list))
        list->Remove(proxy_i);
    myCore.GetLogFile().AddNote(
        FillIn("The module \"|__oxaModuleName__| |__oxaModuleVersion__|\" has unregistered its response to the "
               "<|__oxaTagName__|> tag.",
               {{"oxaModuleName", proxy_i->GetName()},
                {"oxaModuleVersion", proxy_i->GetVersionNumber()},
                {"oxaTagName", tag_i.GetName()}}));
}

void OXAModuleManager::UnregisterModuleResponseToAllTags(const OXAModuleProxy* proxy_i)
{
    OXAUInt32 key = 0;
    TagRegistrationList* list = nullptr;
    // Only entries inside the lists go, never the lists themselves, so the positions do not shift
    // during the walk.
    for (OXAUInt32 position = 0; myTagRegistrations.GetElement(position, key, list); ++position)
        list->Remove(proxy_i);
}

bool OXAModuleManager::ModulesAreSwitchedOff() const
{
    // Governs tags and actions alike. The tag lookups also test for shutdown by themselves before
    // they read a remembered answer, as such an answer would otherwise be given without coming
    // through here.
    return myCore.ShutdownIsInProgress() || myPreferences.AreAllModulesDisabled();
}

OXAModuleManager::Availability OXAModuleManager::GetAvailability(OXAModuleProxy& proxy_i,
                                                                 OXADomainPreferences& domain_i,
                                                                 OXARegionPreferences& region_i) const
{
    // A module that is not enabled is passed over before its switches are
    // looked at (which would make them).
    if (!proxy_i.IsEnabled())
        return Availability::kPassesOver;
    const OXAModuleDomainPreferences::Key& key = proxy_i.GetPreferencesKey();
    // The domain is asked first and weighs more. Say B registered for a tag after A: with B
    // switched off in the region the search goes on to A, but with B switched off in the domain
    // the tag gets no module at all.
    if (!domain_i.GetModulePreferences(key).IsEnabled())
        return Availability::kHides;
    if (!region_i.GetModulePreferences(key).IsEnabled())
        return Availability::kPassesOver;
    return Availability::kServes;
}

// The remembered answer of the slot for that tag, domain, region and stamp:
// true with found_o when there is one. Inline: it is the way of almost every
// lookup.
inline bool OXAModuleManager::ReadRememberedTagLookup(const RememberedTagLookup& slot_i, OXAUInt32 tagID_i,
                                                      const OXADomainPreferences& domain_i,
                                                      const OXARegionPreferences& region_i, OXAUInt64 stamp_i,
                                                      TagRegistrationInformation& information_o, bool& found_o)
{
    // Read like a sequence lock: the answer counts only when the slot's
    // sequence was even and the same before and after.
    const OXAUInt32 sequence = slot_i.sequence.load(std::memory_order_acquire);
    // The whole key is compared because tags whose numbers differ by a multiple of
    // kRememberedTagLookups share a slot. A mismatch needs no check of the sequence: at worst a
    // good answer is passed over and looked up again.
    if (slot_i.tagID.load(std::memory_order_relaxed) != tagID_i ||
        slot_i.domain.load(std::memory_order_relaxed) != &domain_i ||
        slot_i.region.load(std::memory_order_relaxed) != &region_i ||
        slot_i.stamp.load(std::memory_order_relaxed) != stamp_i)
        return false;
    OXAModuleProxy* const proxy = slot_i.moduleProxy.load(std::memory_order_relaxed);
    const OXAUInt32 options = slot_i.options.load(std::memory_order_relaxed);
    const OXAUInt32 tagNumber = slot_i.tagNumber.load(std::memory_order_relaxed);
    // Keeps the relaxed reads above from being ordered after the second read of the sequence;
    // otherwise a half-written answer could pass the check below.
    std::atomic_thread_fence(std::memory_order_acquire);
    // Reading 4 both times is accepted. An odd 5 means a write was under way, and 4 followed by 6
    // means one was completed in between.
    if ((sequence & 1) != 0 || slot_i.sequence.load(std::memory_order_relaxed) != sequence)
        return false;
    // A null module is a remembered miss: the method still returns true, with found_o false and
    // information_o left alone.
    found_o = proxy != nullptr;
    if (found_o) {
        information_o.moduleProxy = proxy;
        information_o.options = options;
        information_o.tagNumber = tagNumber;
    }
    return true;
}

bool OXAModuleManager::LookUpAndRemember(const OXATag& tag_i, OXADomainPreferences& domain_i,
                                         OXARegionPreferences& region_i, OXAUInt64 stamp_i,
                                         TagRegistrationInformation& information_o) const
{
    // Done before the slot is claimed, so the slot is odd only for the few stores below and not
    // for the length of a lookup.
    const bool found = LookUpTagRegistration(tag_i, domain_i, region_i, information_o);
    const OXAUInt32 tagID = tag_i.GetID();
    RememberedTagLookup& slot = myRememberedTagLookups[tagID % kRememberedTagLookups];
    // Written by one thread at a time; a thread that finds the slot being
    // written leaves it (its answer is only not remembered).
    OXAUInt32 expected = slot.sequence.load(std::memory_order_relaxed);
    // The exchange makes the even number odd, say 4 to 5, and only the thread that wins it writes;
    // the last store makes it 6. A losing thread still returns its own answer.
    if ((expected & 1) == 0 &&
        slot.sequence.compare_exchange_strong(expected, expected + 1, std::memory_order_acquire,
                                              std::memory_order_relaxed)) {
        // Pairs with the acquire fence in ReadRememberedTagLookup: a reader that sees any of the
        // stores below also sees the odd sequence, or a later one, and rejects what it read.
        std::atomic_thread_fence(std::memory_order_release);
        slot.tagID.store(tagID, std::memory_order_relaxed);
        slot.domain.store(&domain_i, std::memory_order_relaxed);
        slot.region.store(&region_i, std::memory_order_relaxed);
        // The lookup itself may have made a module's switch container: from
        // the stamp read before it, the next lookup does it again once and
        // then finds the container there.
        slot.stamp.store(stamp_i, std::memory_order_relaxed);
        // Not found is remembered as no module.
        slot.moduleProxy.store(found ? information_o.moduleProxy : nullptr, std::memory_order_relaxed);
        // After a miss these two are leftovers, harmless because the reader tests the module
        // pointer before it hands them out.
        slot.options.store(information_o.options, std::memory_order_relaxed);
        slot.tagNumber.store(information_o.tagNumber, std::memory_order_relaxed);
        // The release makes the fields above visible to a reader whose acquire load gets this new
        // even number.
        slot.sequence.store(expected + 2, std::memory_order_release);
    }
    return found;
}

inline OXAUInt64 OXAModuleManager::GetLookupStamp()
{
    // Read before a lookup, so that a change made while it runs leaves its
    // answer behind a count that has moved on.
    return OXAPreferencesBaseObject::GetChangeCount();
}

bool OXAModuleManager::GetTagRegistrationInformation(const OXATag& tag_i, OXADomainPreferences& domain_i,
                                                     OXARegionPreferences& region_i,
                                                     TagRegistrationInformation& information_o) const
{
    // Tested before the slots, because remembered answers are matched by key and stamp and know
    // nothing of a shutdown.
    if (myCore.ShutdownIsInProgress())
        return false;
    const OXAUInt64 stamp = GetLookupStamp();
    const OXAUInt32 tagID = tag_i.GetID();
    bool found = false;
    if (ReadRememberedTagLookup(myRememberedTagLookups[tagID % kRememberedTagLookups], tagID, domain_i, region_i,
                                stamp, information_o, found))
        return found;
    return LookUpAndRemember(tag_i, domain_i, region_i, stamp, information_o);
}

bool OXAModuleManager::LookUpTagRegistration(const OXATag& tag_i, OXADomainPreferences& domain_i,
                                             OXARegionPreferences& region_i,
                                             TagRegistrationInformation& information_o) const
{
    // This miss is remembered like any other, so switching modules on again has to move the change
    // count; otherwise the old answer would still be given.
    if (ModulesAreSwitchedOff())
        return false;
    // Only registrations make lists: a page's unknown tags leave nothing behind.
    TagRegistrationList* list = nullptr;
    if (!myTagRegistrations.Find(tag_i.GetID(), list))
        return false;
    // Each round overwrites information_o, so after a false result it may hold an entry that was
    // passed over and must not be used.
    for (OXAUInt32 position = 0; list->GetElement(position, information_o); ++position) {
        switch (GetAvailability(*information_o.moduleProxy, domain_i, region_i)) {
        case Availability::kServes:
            return true;
        case Availability::kHides:
            return false;
        case Availability::kPassesOver:
            // Leaves the switch only; the loop goes on to the next older registration.
            break;
        }
    }
    return false;
}

bool OXAModuleManager::FindTag(const OXATag& tag_i, OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                               OXATagDispatcher::Registration& registration_o)
{
    // GetTagRegistrationInformation's own way, in line: it comes with every
    // engine tag of a page. A remembered answer needs no frame; the lookup
    // itself is left to a function of its own.
    if (myCore.ShutdownIsInProgress())
        return false;
    const OXAUInt64 stamp = GetLookupStamp();
    const OXAUInt32 tagID = tag_i.GetID();
    TagRegistrationInformation information;
    bool found = false;
    if (!ReadRememberedTagLookup(myRememberedTagLookups[tagID % kRememberedTagLookups], tagID, domain_i, region_i,
                                 stamp, information, found)) [[unlikely]]
        return FindTagAfresh(tag_i, domain_i, region_i, stamp, registration_o);
    // The local information is filled only when found is true, so it is not copied before this
    // test. registration_o stays untouched on a miss.
    if (!found)
        return false;
    registration_o.module = information.moduleProxy;
    registration_o.options = information.options;
    registration_o.number = information.tagNumber;
    return true;
}

OXAUInt64 OXAModuleManager::GetFindTagStamp()
{
    // What a page reads in line instead (StampIsChangeCount).
    return GetLookupStamp();
}

bool OXAModuleManager::FindTagAfresh(const OXATag& tag_i, OXADomainPreferences& domain_i,
                                     OXARegionPreferences& region_i, OXAUInt64 stamp_i,
                                     OXATagDispatcher::Registration& registration_o) const
{
    TagRegistrationInformation information;
    // Uses the stamp FindTag read before the lookup. One read afterwards could pass off an answer
    // from before a change as current.
    if (!LookUpAndRemember(tag_i, domain_i, region_i, stamp_i, information))
        return false;
    registration_o.module = information.moduleProxy;
    registration_o.options = information.options;
    registration_o.number = information.tagNumber;
    return true;
}

OXAAPI_Status OXAModuleManager::ReportMissingModule()
{
    // Reports the broken invariant and then hands back a status that stands for a call not made,
    // so the caller still has something to return.
    OXAReportInvariant(__FILE__, "NULL POINTER ASSERTION: ", "registration_i.module", true);
    return OXAModuleProxy::kNotCalledStatus;
}

// ProcessTag is defined with the proxy, whose call it makes in line.

// --- actions ---------------------------------------------------------------------------

OXAString OXAModuleManager::GetNormalizedModuleActionName(const OXAString& name_i)
{
    OXAString name;
    for (OXAUInt32 index = 0; index < name_i.GetLength(); ++index) {
        const char character = name_i[index];
        // White space is dropped, and commas and dots become underscores: "Send Mail, v1.2"
        // becomes "SendMail_v1_2" before the encoding. Names that differ only in these characters
        // can therefore meet in one action.
        if (character == '\t' || character == '\r' || character == '\n' || character == ' ')
            continue;
        name += (character == ',' || character == '.') ? '_' : character;
    }
    OXAStringUtility::URLEncode(name, false);
    // Added after the encoding, so the suffix stands in the name just as it is defined.
    name += OXACore::kOXAModuleActionSuffix;
    return name;
}

OXAStringID OXAModuleManager::RegisterModuleResponseToAction(OXAModuleProxy* proxy_i, const OXAString& name_i)
{
    OXA_ASSERT_POINTER(proxy_i);
    const OXAStringID action(GetNormalizedModuleActionName(name_i), kOXAIgnoreCase);
    // The first registration of a name keeps it.
    myActionRegistrations.Add(action, proxy_i);
    // This is the finished identifier, the form GetActionModule looks up. It is returned even when
    // another module already holds the name, so it does not tell who answers.
    return action;
}

bool OXAModuleManager::UnregisterModuleResponseToAction(OXAModuleProxy* proxy_i, const OXAString& name_i)
{
    const OXAStringID action(GetNormalizedModuleActionName(name_i), kOXAIgnoreCase);
    OXAModuleProxy* holder = nullptr;
    if (!myActionRegistrations.Remove(action, holder))
        return false;
    // Remove hands back whoever held the name. If that is another module, its registration is put
    // back and the caller gets false, so a module can take back only its own names.
    if (holder != proxy_i) {
        myActionRegistrations.Add(action, holder);
        return false;
    }
    return true;
}

void OXAModuleManager::UnregisterModuleResponseToAllActions(const OXAModuleProxy* proxy_i)
{
    OXAStringID action;
    OXAModuleProxy* holder = nullptr;
    // The position advances only past entries that stay, since a removal brings the next entry
    // into the same place. With holders X, X, Y and X leaving, position 0 is handled twice before
    // Y is reached and kept.
    for (OXAUInt32 position = 0; myActionRegistrations.GetElement(position, action, holder);) {
        if (holder == proxy_i)
            myActionRegistrations.Remove(action);
        else
            ++position;
    }
}

OXAModuleProxy* OXAModuleManager::GetActionModule(const OXAStringID& action_i) const
{
    OXAModuleProxy* proxy = nullptr;
    // Expects the finished identifier and does not normalize it again; an unknown one leaves the
    // pointer null.
    myActionRegistrations.Find(action_i, proxy);
    return proxy;
}

OXAString OXAModuleManager::ProcessModuleAction(OXAActionProcessingInfo& action_i, OXADomainPreferences& domain_i,
                                                OXARegionPreferences& region_i)
{
    // Null when nobody holds the action, and tested first below because GetAvailability takes a
    // reference. An action has a single holder, so a module that hides and one that passes over
    // come to the same: an empty result, with no older registration to try.
    OXAModuleProxy* proxy = GetActionModule(action_i.GetActionName());
    // An action answers under the switches that govern the module's tags.
    if (!proxy || ModulesAreSwitchedOff() || GetAvailability(*proxy, domain_i, region_i) != Availability::kServes)
        return OXAString();
    return proxy->ProcessAction(action_i, domain_i, region_i);
}

void OXAModuleManager::ShowAndLogNote(const OXAString& text_i) const
{
    // Load and unload notes go both to the display and to the log; IgnoreModule calls
    // DisplayMessage directly and so leaves no note in the log.
    myCore.DisplayMessage(text_i, OXACore::kDisplayOXAPrefix);
    myCore.GetLogFile().AddNote(text_i);
}
