// The common skeleton of every tag module: the module describes itself in
// const tables (an OXAModuleDescription with its tag and action rows), and
// OXAModuleProcessRequest does everything else the host asks of a module.
// A module's whole entry point is
//
//     OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
//     {
//         return OXAModuleProcessRequest(kSampleModule, info_i);
//     }
//
// What OXAModuleProcessRequest does with one call:
//   1. Checks the record once: the record, its connection and its
//      server-support pointer (and its database-support pointer when the
//      module uses databases) must be set; a null one is reported in the
//      assertion format with the module's source path ("NULL POINTER
//      ASSERTION: processingInfo->connID_i") and aborts the process.
//   2. Starts with an empty output text and answers the message:
//      'MIni'  registers the name (announcing the tag block and the tag
//              number, with the region switch when the module has one,
//              the direct services when it takes them and the tag entry
//              when it asks for it), version, author
//              (developer ID), version tracker address, every tag and
//              every action, in that order,
//              each call made even after one failed; the host's normalised
//              action names go into the action rows' held names; then the
//              initialize hook. 0 when every call succeeded, else 'MUnk'.
//      'MTag'  the per-region switch (a region preference named like the
//              tag, read with the default "yes", equal to "no" exactly:
//              nothing runs, 0; from the tag block when the host handed
//              one, like the name), then the first tag row whose name equals
//              the tag ignoring letter case: its handler's status. No row:
//              the otherTag hook's status, or 0. Where the host answered
//              that it serves tag numbers, each tag is registered with the
//              number of the first row of its name, and the row a block's
//              number names runs when its name is the tag's. Where the
//              module asks for tag entries and the host takes them, each
//              numbered tag also names an entry that runs its row's
//              handler without the steps above, answering as they would.
//      'MAct'  the first action row whose held name equals the action's
//              name; another name does what the description's unmatched
//              action says (0, 'MUnF', or the first row's handler).
//      'MGPr'  the preferences page: the checkbox page (with the extra
//              block), the module's own page, or 'MUnF' without one.
//      'MSPr'  stores the posted page the same way.
//      'MTrm'  frees the module keys it read (OXAModuleKeys.h) and forgets
//              the direct services, then the terminate hook; 0.
//      other   'MUnF'.
//      A row without a handler answers 'MUnF' and records the error text
//      "The &lt;NAME&gt; tag is not available yet." (or "The &quot;NAME&quot;
//      action ...") with a suggestion naming the module.
//   3. After 'MTag', 'MAct', 'MGPr' and 'MSPr' writes the output with
//      OXAGlueWriteToServer (or the direct services' writeToServer),
//      whatever the result (an empty output sends nothing); then answers
//      the result.
//
// The checkbox page lists every tag row, three to a row of a table; a box is
// marked " CHECKED" when the tag's region preference (default "yes") is
// exactly "yes". Storing it, an absent, empty or "no" box stores "no" for
// the tag; any other value removes the preference (a failed removal is
// ignored), so the tag is on again.
//
// Ownership and threads: the description and its tables are the module's
// constants; between calls the skeleton keeps only the lookup of the tag rows
// by name, built on the first tag call from the rows as they are then (a
// description given other rows afterwards is searched row by row), and the
// names' lengths of the rows registered with numbers at 'MIni', both freed
// at 'MTrm'. The held action names
// are written during 'MIni' only, which the host sends before any other
// message, and are read afterwards. Handlers run on the caller's thread with
// no lock taken. Whatever a handler throws passes through to the host.
#ifndef OXAMODULESKELETON_H
#define OXAMODULESKELETON_H

#include "OXAModuleAPI.h"
#include "OXAModuleAPIGlue.h"
#include "OXAString.h"
#include "OXAStringID.h"

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <memory>

typedef _OXAAPI_ModuleProcessingInfo OXAModuleInfo;

// A tag or action handler, and the preferences hooks: the handler appends to
// (or assigns) the call's output, which the skeleton writes afterwards; it may
// also write through the glue itself. Its status is the call's result.
typedef OXAAPI_Status (*OXAModuleHandler)(OXAModuleInfo* info_i, OXAString& output_io);

// One registered tag: its name (as registered and as listed on the checkbox
// page), its option word (kOXATagOption... bits) and its handler (null: not
// available yet).
struct OXAModuleTag
{
    const char* name;
    OXAUInt32 options;
    OXAModuleHandler handler;
};

// One registered action: the plain name it registers, its handler (null: not
// available yet) and the module's identifier that holds the name an action
// call is compared with: made by the module from the plain name ignoring
// letter case, replaced at 'MIni' by the normalised name the host hands back
// ("SendMail.oxamodule"). Handlers read it to build their own URLs.
struct OXAModuleAction
{
    const char* name;
    OXAModuleHandler handler;
    OXAStringID* heldName;
};

// The rows of one table: a module's array, or none.
template <class Row>
struct OXAModuleTable
{
    constexpr OXAModuleTable() = default;
    template <std::size_t N>
    constexpr OXAModuleTable(const Row (&rows_i)[N]) : rows(rows_i), count(N)
    {
    }
    const Row* begin() const { return rows; }
    const Row* end() const { return rows + count; }

    const Row* rows = nullptr;
    std::size_t count = 0;
};

// Whether the record's database-support pointer is checked.
enum OXAModuleDatabaseUse { kOXAModuleWithoutDatabase, kOXAModuleUsesDatabase };

// Whether each tag can be switched off per region by a region preference
// named like it.
enum OXAModuleRegionSwitch { kOXAModuleNoRegionSwitch, kOXAModuleRegionSwitch };

// What 'MAct' does for an action name that matches no row (in a module
// without actions: for every name).
enum OXAModuleUnmatchedAction {
    kOXAModuleUnmatchedActionSucceeds,       // 0, nothing written
    kOXAModuleUnmatchedActionIsUnknown,      // 'MUnF', nothing written (and, without rows, the name is not read)
    kOXAModuleUnmatchedActionRunsFirstRow,   // the first row's handler serves every name
};

// The module's preferences page ('MGPr') and its store ('MSPr').
enum OXAModulePreferencesKind {
    kOXAModuleNoPreferences, // 'MGPr' and 'MSPr' answer 'MUnF'
    kOXAModuleCheckboxPage,  // the checkbox page; get/set: the optional extra pair
    kOXAModuleOwnPage,       // the module's own page; get/set: the whole page and its store
};
struct OXAModulePreferences
{
    OXAModulePreferencesKind kind = kOXAModuleNoPreferences;
    // kOXAModuleCheckboxPage: appends the extra block, shown in a row of its
    // own after the checkboxes (null: none); its status is the result of
    // 'MGPr'. kOXAModuleOwnPage: the whole page.
    OXAModuleHandler get = nullptr;
    // kOXAModuleCheckboxPage: stores the extra block after the checkboxes
    // (null: none); kOXAModuleOwnPage: stores the whole page. Its status is
    // the result of 'MSPr'.
    OXAModuleHandler set = nullptr;
};

// Whether the module takes the host's direct services (OXAModuleAPI.h):
// announced at 'MIni', the output is then written through them, and a
// handler finds them with OXAModuleGetDirectServices.
enum OXAModuleServices { kOXAModuleServiceCalls, kOXAModuleDirectServices };

// Whether a tag that writes a copy of itself for its next step may be handed
// the block's step fields (OXAModuleAPI.h): announced at 'MIni'; a handler
// then finds a call that may join steps with OXAGlueGetJoinableTagBlock.
enum OXAModuleSteps { kOXAModuleSingleSteps, kOXAModuleJoinedSteps };

// Whether the host may call a numbered tag's row through a tag entry
// (OXAModuleAPI.h) in place of ProcessOXARequest: announced at 'MIni'. Only
// for a module whose ProcessOXARequest is OXAModuleProcessRequest alone, as
// the entry answers as that call would.
enum OXAModuleEntries { kOXAModuleEntryPointOnly, kOXAModuleTagEntries };

// Hooks for what a module does beyond the skeleton at load and unload.
struct OXAModuleHooks
{
    // 'MIni', after every registration call: load-time set-up (caches, data
    // files). False makes 'MIni' answer 'MUnk' (report only failed glue calls
    // here, as the registrations do).
    bool (*initialize)(OXAModuleInfo* info_i) = nullptr;
    // 'MTrm': frees what the module caches. 'MTrm' answers 0 regardless.
    void (*terminate)(OXAModuleInfo* info_i) = nullptr;
    // 'MTag' for a tag that no row names (one the module registered while
    // running, with OXAGlueRegisterForTag); null: 0, nothing written.
    OXAModuleHandler otherTag = nullptr;
};

// The tag rows' lookup by name, letter case ignored, kept with a description:
// built on the first tag call without a lock (threads that race each build
// one; the first one stored stays) and freed with the description. A copied
// description builds its own.
class OXAModuleTagIndex
{
public:
    struct Prepared;

    constexpr OXAModuleTagIndex() = default;
    OXAModuleTagIndex(const OXAModuleTagIndex&) {}
    // Keeps its own lookup, which answers only for the rows it was built from.
    OXAModuleTagIndex& operator=(const OXAModuleTagIndex&) { return *this; }
    ~OXAModuleTagIndex();

    // The lookup of these rows; null when it was built from other rows.
    const Prepared* Get(const OXAModuleTable<OXAModuleTag>& tags_i) const;
    // Frees the lookup at 'MTrm', when no call runs; a later tag call builds
    // it again.
    void Release() const;
    bool IsBuilt() const { return myPrepared.load(std::memory_order_acquire) != nullptr; }

private:
    // Builds the lookup and stores it unless another thread stored one
    // first; the one stored.
    const Prepared* Build(const OXAModuleTable<OXAModuleTag>& tags_i) const;

    mutable std::atomic<const Prepared*> myPrepared{nullptr};
};

struct OXAModuleDescription
{
    // Registered at 'MIni' (a null version, author, version-tracker address
    // or developer ID is not registered).
    const char* name;
    const char* version;
    const char* author;
    const char* versionTrackerURL;
    // The source path named in the module's assertion texts
    // ("essentials/EssentialsModule").
    const char* sourcePath;
    OXAModuleDatabaseUse database;
    OXAModuleTable<OXAModuleTag> tags;
    OXAModuleTable<OXAModuleAction> actions;
    OXAModuleUnmatchedAction unmatchedAction;
    OXAModuleRegionSwitch regionSwitch;
    OXAModulePreferences preferences = {};
    OXAModuleHooks hooks = {};
    const char* developerID = nullptr;
    OXAModuleServices services = kOXAModuleServiceCalls;
    OXAModuleSteps steps = kOXAModuleSingleSteps;
    OXAModuleEntries entries = kOXAModuleEntryPointOnly;
    // The skeleton's own: never set by a module.
    OXAModuleTagIndex tagIndex = {};
};

// The module's entry: answers one message of the host as the description
// says (see the top of this file).
OXAAPI_Status OXAModuleProcessRequest(const OXAModuleDescription& module_i, OXAModuleInfo* info_i);

// The skeleton's own: the table behind OXAModuleGetDirectServices.
inline std::atomic<const _OXAAPI_DirectServices*> ourModuleDirectServices{nullptr};

// The host's direct services, when the module asked for them at its last
// 'MIni' and the host handed them (until 'MTrm'); null otherwise: the
// handler then calls the services as before. Inline: a handler asks at
// every call.
inline const _OXAAPI_DirectServices* OXAModuleGetDirectServices()
{
    return ourModuleDirectServices.load(std::memory_order_acquire);
}

// The text a host service answers for a name (a tag parameter, a page
// variable), read as the glue reads it (the same host calls, the same answer:
// OXAGlueGetTagParameter, OXAGlueGetPageVariable) but into the object itself
// when it is short: for a text a handler compares or passes on, where a
// string would only be made and dropped. A tag parameter is read from the
// tag block when the call brought one, without calling the host.
class OXAModuleNamedText
{
public:
    // The service's answer for the name's bytes (its NUL sent too), with the
    // value word when value_i is not null.
    OXAModuleNamedText(OXAModuleInfo* info_i, OXAAPI_ServerFunction selector_i, const char* name_i,
                       OXAUInt32 nameLength_i, const OXAUInt32* value_i);
    OXAModuleNamedText(const OXAModuleNamedText&) = delete;
    OXAModuleNamedText& operator=(const OXAModuleNamedText&) = delete;

    // The host answered 0; otherwise the text is empty.
    bool IsFound() const { return myFound; }
    // NUL-terminated (the text itself may hold NUL bytes: GetLength counts).
    // A text read from the tag block is copied to be terminated here.
    const char* GetText() const
    {
        if (myInPlace)
            Take(myText, myLength);
        return myText;
    }
    // The same GetLength bytes, not always terminated: a text from the tag
    // block is read in place, for a caller that takes texts by length.
    const char* GetBytes() const { return myText; }
    OXAUInt32 GetLength() const { return myLength; }
    OXAString GetString() const { return OXAString(myText, myLength); }

protected:
    // A tag parameter by the identifier the tag block carries for its name
    // (blockID_i), which then needs no hashing. Inline: handlers read a few
    // parameters at every call, and most from the block.
    OXAModuleNamedText(OXAModuleInfo* info_i, const char* name_i, OXAUInt32 nameLength_i, OXAUInt32 blockID_i,
                       OXAUInt32 index_i)
    {
        myBytes[0] = '\0';
        if (const _OXAAPI_TagBlock* block = OXAGlueGetTagBlock(info_i)) {
            // Copied only when a caller asks for a terminated text.
            if (const _OXAAPI_TagParameter* parameter = OXAGlueFindBlockParameter(*block, blockID_i, index_i)) {
                myText = block->text + parameter->valueOffset;
                myLength = parameter->valueLength;
                myFound = true;
                myInPlace = true;
            }
            return;
        }
        Ask(info_i, kOXAServerGetTagParameter, name_i, nameLength_i, &index_i);
    }

private:
    // The host's answer to the service call.
    void Ask(OXAModuleInfo* info_i, OXAAPI_ServerFunction selector_i, const char* name_i, OXAUInt32 nameLength_i,
             const OXAUInt32* value_i);
    // The found text, copied and terminated.
    void Take(const char* text_i, OXAUInt32 length_i) const;

    static constexpr OXAUInt32 kFirstSize = 32;
    mutable char myBytes[kFirstSize + 1];
    mutable std::unique_ptr<char[]> myLonger;
    mutable const char* myText = myBytes;
    OXAUInt32 myLength = 0;
    bool myFound = false;
    // myText lies in the tag block, unterminated.
    mutable bool myInPlace = false;
};

// A tag parameter's name as a module's constant: letter case ignored, so
// that its identifier is the one the tag block gives each parameter and
// reading it from the block hashes nothing. It passes wherever the glue
// takes a name.
class OXAModuleParameterName : public OXAStringID
{
public:
    explicit OXAModuleParameterName(const char* name_i) : OXAStringID(name_i, kOXAIgnoreCase) {}
};

// Occurrence index_i of a tag parameter (OXAGlueGetTagParameter's reading).
class OXAModuleParameterText : public OXAModuleNamedText
{
public:
    OXAModuleParameterText(OXAModuleInfo* info_i, const OXAStringID& name_i, OXAUInt32 index_i = 0)
        : OXAModuleNamedText(info_i, kOXAServerGetTagParameter, name_i.GetCStringAccess(), name_i.GetStringLength(),
                             &index_i)
    {
    }
    OXAModuleParameterText(OXAModuleInfo* info_i, const OXAModuleParameterName& name_i, OXAUInt32 index_i = 0)
        : OXAModuleNamedText(info_i, name_i.GetCStringAccess(), name_i.GetStringLength(), name_i.GetID(), index_i)
    {
    }
};

// The installation's support folder "OXA-Files" (preferences, logs, region
// data, the Modules folder), without a trailing "/": the parent of the
// module's folder. Empty when the host does not give the module's folder.
OXAString OXAModuleSupportFolderPath(OXAModuleInfo* info_i);

// The pieces of the preferences page, for a module whose own page
// (kOXAModuleOwnPage) keeps the common frame: the checkbox page with each of
// extraBlocks in a row of its own after the checkboxes, and the store of the
// checkboxes (the module then stores its blocks itself).
OXAString OXAModuleGetCheckboxPage(OXAModuleInfo* info_i, const OXAModuleDescription& module_i,
                                   std::initializer_list<OXAString> extraBlocks_i = {});
void OXAModuleStoreCheckboxes(OXAModuleInfo* info_i, const OXAModuleDescription& module_i);

#endif
