/*
 * Keeps a module's file work inside the region folder and swaps a file's content in one step. The
 * region folder and the path in question are both resolved through their links before they are
 * compared, so a link in the region that leads elsewhere is judged by where it ends. A path that
 * cannot be resolved is answered on the refusing side: it does not stay in the region, and it
 * counts as the region folder, which must not be deleted. Name checks are separate from place
 * checks, so a caller that writes needs both.
 */
#include "OXAModuleFiles.h"

#include "OXAFileReplacement.h"
#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"
#include "OXATextFile.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// The real path of path_i: the longest leading part that exists (a link
// counts, even one that leads nowhere) resolved with every link followed,
// then the rest as written. False when that part cannot be resolved (a link
// to nothing, a loop, no permission): such a path is never used.
bool Resolve(const std::string& path_i, std::string& resolved_o)
{
    // For "/a/b/c/d.txt" where only "/a/b" exists, the loop moves "/d.txt" and then "/c" to the
    // front of rest, realpath resolves "/a/b", and "/c/d.txt" is put back behind the result.
    std::string existing = path_i;
    while (existing.size() > 1 && existing.back() == '/')
        existing.pop_back();
    std::string rest;
    struct stat status;
    while (!existing.empty() && lstat(existing.c_str(), &status) != 0) {
        const std::string::size_type slash = existing.rfind('/');
        if (slash == std::string::npos)
            return false;
        rest.insert(0, existing.substr(slash));
        // A slash at position 0 is the root itself and is kept, so "/x" becomes "/" and not an
        // empty path.
        existing.erase(slash == 0 ? 1 : slash);
        if (existing == "/")
            break;
    }
    char buffer[PATH_MAX];
    if (existing.empty() || !realpath(existing.c_str(), buffer))
        return false;
    resolved_o = buffer;
    // The rest begins with a slash, so a resolved "/" is dropped first; otherwise "/" and "/x"
    // would give "//x".
    if (resolved_o == "/" && !rest.empty())
        resolved_o.clear();
    resolved_o += rest;
    return true;
}

bool ResolveRegion(OXAModuleInfo* info_i, std::string& root_o)
{
    const OXAString folder = OXAModuleRegionFolder(info_i);
    return folder.IsNotEmpty() && Resolve(folder.GetCStringAccess(), root_o);
}

} // namespace

OXAString OXAModuleRegionFolder(OXAModuleInfo* info_i)
{
    OXAString folder = OXAGlueMapURLToPhysicalPath(info_i, OXAGlueGetAdminRegionPath(info_i));
    while (folder.GetLength() > 1 && folder.EndsWith('/'))
        folder.TrimRight(1);
    return folder;
}

bool OXAModuleStaysInRegionOnDisk(OXAModuleInfo* info_i, const OXAString& path_i)
{
    std::string root;
    std::string target;
    if (!ResolveRegion(info_i, root) || !Resolve(path_i.GetCStringAccess(), target))
        return false;
    if (root == "/" || target == root)
        return true;
    // The slash belongs to the comparison: with root "/data/site", "/data/site/a" passes and
    // "/data/site2/a" does not.
    return target.compare(0, root.size() + 1, root + "/") == 0;
}

bool OXAModuleConfineLocation(OXAModuleInfo* info_i, OXAString& path_io)
{
    // The checks run on a copy, so a refused path leaves path_io as the caller gave it.
    OXAString path = path_io;
    if (!OXAGlueVerifyRegionContainsFile(info_i, path) || !OXAModuleStaysInRegionOnDisk(info_i, path))
        return false;
    path_io = path;
    return true;
}

bool OXAModuleIsRegionFolder(OXAModuleInfo* info_i, const OXAString& path_i)
{
    std::string root;
    std::string target;
    if (!ResolveRegion(info_i, root) || !Resolve(path_i.GetCStringAccess(), target))
        return true;  // unknown: never delete it
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    return target == root;
}

bool OXAModuleRefusesFileName(OXAModuleInfo* info_i, const OXAString& path_i)
{
    const OXAString folder = OXAModuleRegionFolder(info_i);
    OXAString below = path_i;
    // Only the part below the region folder is judged, so a hidden name higher up does not refuse
    // each file in the region.
    if (folder.IsNotEmpty() && folder != "/" && path_i.BeginsWith(folder + "/"))
        below = path_i.GetSubstring(folder.GetLength(), kOXAToEnd);
    if (!OXAStringUtility::IsRunnableOrHiddenPath(below))
        return false;
    OXAGlueSetErrorInformation(info_i,
                               "The file name is refused: a page never writes or imports a file whose name begins "
                               "with &quot;.&quot; or is one the server runs (.oxa, .php and the like).",
                               "Choose a plain name, such as one ending in .txt.");
    return true;
}

// Text and marks go to the new file first and Commit comes last; the chain stops at the first
// failure, so Commit is reached only when both are stored.
OXAModuleFileReplacement OXAModuleReplaceFile(const OXAFileSpecification& file_i, const OXAString& marked_i,
                                              unsigned int mode_i, unsigned int folderMode_i)
{
    OXAString text;
    OXAString marks;
    OXAInertText::SplitMarks(marked_i, text, marks);
    OXAFileReplacement replacement(file_i, mode_i, folderMode_i);
    OXATextFile* file = replacement.GetFile();
    if (!file)
        return kOXAModuleFileNotMade;
    // A short write (a full disk) fails the commit: the old file stays.
    if (file->Write(text) != text.GetLength() || !file->Flush() ||
        !OXAInertText::StoreFileMarks(file->GetFileSpecification().GetOperatingSystemPathname(), marks) ||
        !replacement.Commit())
        return kOXAModuleFileNotWritten;
    return kOXAModuleFileReplaced;
}
