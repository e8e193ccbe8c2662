// The files of a page's region as tags and actions reach them: where a
// location may lead, and what a tag may write there. One rule for every
// module that touches files (file I/O, the database editor's transfer
// files, the file server), so that none keeps a weaker copy.
//
// A location is first checked by the host (OXAGlueVerifyRegionContainsFile:
// "." and ".." resolved, inside the page's region by whole segments); these
// add what the host cannot see, the disk. No state; any thread that holds a
// live processing record during 'MTag' or 'MAct'.
#ifndef OXAMODULEFILES_H
#define OXAMODULEFILES_H

#include "OXAFileSpecification.h"
#include "OXAModuleSkeleton.h"

// The file-system path of the current region's folder (links not followed),
// without a trailing "/" except for "/" itself; empty when the host maps none.
OXAString OXAModuleRegionFolder(OXAModuleInfo* info_i);

// True when the file-system path lies in the region's folder once every
// symbolic link of its existing part is followed (the part that does not
// exist yet taken as written). False for a path that leads out, through a
// link that leads nowhere or loops, or that cannot be resolved.
bool OXAModuleStaysInRegionOnDisk(OXAModuleInfo* info_i, const OXAString& path_i);

// The host's region check, then the disk's: true when path_io (from the top
// of the site when it begins with "/", else relative to the page) lies in
// the region, path_io then holding its file-system path; unchanged when
// refused.
bool OXAModuleConfineLocation(OXAModuleInfo* info_i, OXAString& path_io);

// True when the file-system path is the region's folder itself (links
// followed), which no tag may delete.
bool OXAModuleIsRegionFolder(OXAModuleInfo* info_i, const OXAString& path_i);

// True when a tag must not write, create or import the file-system path
// for a page: below the region's folder, one of its segments is hidden or
// has a runnable extension (OXAStringUtility::IsRunnableOrHiddenPath; a
// path outside the folder is checked whole). Pages cannot tell a name the
// author wrote from one a visitor chose, so the rule holds for every name.
// The error texts are recorded ("The file name is refused: ...").
bool OXAModuleRefusesFileName(OXAModuleInfo* info_i, const OXAString& path_i);

// How OXAModuleReplaceFile ended.
enum OXAModuleFileReplacement
{
    kOXAModuleFileReplaced,
    kOXAModuleFileNotMade,    // no temporary file could be made beside it
    kOXAModuleFileNotWritten, // writing, the marks or the rename failed
};

// Puts text as a tag's body or output holds it in place of the file's
// contents: the exact bytes, through a temporary file (mode_i; missing
// folders folderMode_i) renamed over it, with the marks of what came from
// a request kept beside it for the tags that read the file back. Any
// failure leaves the old file as it was.
OXAModuleFileReplacement OXAModuleReplaceFile(const OXAFileSpecification& file_i, const OXAString& marked_i,
                                              unsigned int mode_i, unsigned int folderMode_i);

#endif
