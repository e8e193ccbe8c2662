// The file I/O module: pages read and change the files of their own region.
//
//   <oxaIncludeFile fileLocation="...">              the file's bytes, run as page text
//   <oxaModifyFile mode="write|append" fileLocation="...">body</oxaModifyFile>
//   <oxaGetFileInfo info="size|creationDate|..." [fileLocation="..."]>
//   <oxaModifyFileSystem mode="createFolder|createFile|delete|rename|move|copy"
//                        itemLocation="..." [targetLocation="..."]>
//   <oxaListFolder [folderLocation="..."] [filter="..."]...>
//
// Every location passes the host's region check (and the module's own check
// that no symbolic link leads out of the region) before it is used. Each
// region can switch every tag off on the module's checkbox page. No actions:
// 'MAct' answers 'MUnF'.
#include "FileIOTags.h"
#include "OXAModuleAPIGlue.h"

namespace {

// In registration order, which is also the order of the checkbox page.
const OXAModuleTag kTags[] = {
    // name                  options                            handler
    {"oxaGetFileInfo",      kOXATagOptionProhibitClosingTag,   FileIOGuarded<ProcessGetFileInfo>},
    {"oxaIncludeFile",      kOXATagOptionProhibitClosingTag | kOXATagOptionIncludesText, FileIOGuarded<ProcessIncludeFile>},
    {"oxaModifyFile",       kOXATagOptionRequireClosingTag,    FileIOGuarded<ProcessModifyFile>},
    {"oxaModifyFileSystem", kOXATagOptionProhibitClosingTag,   FileIOGuarded<ProcessFileSystem>},
    {"oxaListFolder",       kOXATagOptionProhibitClosingTag,   FileIOGuarded<ProcessListFolder>},
};

const OXAModuleDescription kFileIOModule = {
    "File IO Module",                        // name
    "3.2.3",                                 // version
    "The OXA Developers",                    // author
    "http://versiontracker.oxa.example/",    // version-tracker address
    "file-io/FileIOModule",                  // source path of the assertion texts
    kOXAModuleWithoutDatabase,
    kTags,
    {},                                      // no actions
    kOXAModuleUnmatchedActionIsUnknown,      // 'MAct': 'MUnF'
    kOXAModuleRegionSwitch,                  // a region preference "<tag>" = "no" switches the tag off
    {kOXAModuleCheckboxPage},                // one checkbox per tag, no extra block
    {}, nullptr, kOXAModuleServiceCalls,     // no hooks, no developer ID
    kOXAModuleSingleSteps,
    kOXAModuleTagEntries,                    // the host calls a tag's row at once
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kFileIOModule, info_i);
}
