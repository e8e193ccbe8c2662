// The entry of a test module: a tag module's handlers (all of them, or the
// few a test needs) in a module of their own, whose entry injects something
// into every message before the handlers see it: database faults and a
// trace (OXADatabaseFaultEntry), random draws the test chooses, ...
//
//     namespace {
//     const OXAModuleTag kTags[] = {{"oxaPoll", kOXATagOptionProhibitClosingTag, ProcessPoll}};
//     const OXAModuleDescription kModule =
//         OXATestModuleDescription("Plus Poll Faults", "plus/PollFaultEntry", kTags);
//     }
//     OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
//     {
//         return OXATestModuleEntry(kModule, info_i, OXADatabaseFaultEntry);
//     }
//
// Header only, for test modules (target oxa_test_module_entry); one module
// description per test module.
#ifndef OXATESTMODULEENTRY_H
#define OXATESTMODULEENTRY_H

#include "OXAModuleAPI.h"
#include "OXAModuleSkeleton.h"

// The module's own entry, as an injection hands each message on to it.
typedef OXAAPI_Status (*OXATestEntry)(_OXAAPI_ModuleProcessingInfo* info_i);
// What a test module injects: it gets each message first and hands it (or a
// record of its own) on to the entry.
typedef OXAAPI_Status (*OXATestInjection)(_OXAAPI_ModuleProcessingInfo* info_i, OXATestEntry entry_i);

// A test module made of some of a module's tags, registered under a name and
// source path of its own, with the module's database use; it has no actions
// and no per-region switch.
template <std::size_t N>
OXAModuleDescription OXATestModuleDescription(const char* name_i, const char* sourcePath_i,
                                              const OXAModuleTag (&tags_i)[N])
{
    return {name_i, "1.0", "The OXA Developers", nullptr, sourcePath_i, kOXAModuleUsesDatabase, tags_i, {},
            kOXAModuleUnmatchedActionSucceeds, kOXAModuleNoRegionSwitch};
}

// A whole module's description, asking for no tag entries: the host would
// call a tag entry past the test module's entry and its injection.
template <const OXAModuleDescription& Module>
const OXAModuleDescription& OXAEntryPointOnly()
{
    static const OXAModuleDescription module = [] {
        OXAModuleDescription copy = Module;
        copy.entries = kOXAModuleEntryPointOnly;
        return copy;
    }();
    return module;
}

// The description the entry answers with; set by the first message.
inline const OXAModuleDescription* ourOXATestModule = nullptr;

// The test module's whole entry: the message goes through the injection
// (none: straight) to the module the description makes.
inline OXAAPI_Status OXATestModuleEntry(const OXAModuleDescription& module_i, _OXAAPI_ModuleProcessingInfo* info_i,
                                        OXATestInjection inject_i)
{
    ourOXATestModule = &module_i;
    const OXATestEntry entry = [](_OXAAPI_ModuleProcessingInfo* wrapped_i) {
        return OXAModuleProcessRequest(*ourOXATestModule, wrapped_i);
    };
    return inject_i ? inject_i(info_i, entry) : entry(info_i);
}

#endif
