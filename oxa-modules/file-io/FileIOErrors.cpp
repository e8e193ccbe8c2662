// Confinement of the locations pages name, and the exception texts.
#include "FileIOTags.h"
#include "OXAModuleAPIGlue.h"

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
        existing.erase(slash == 0 ? 1 : slash);
        if (existing == "/")
            break;
    }
    char buffer[PATH_MAX];
    if (existing.empty() || !realpath(existing.c_str(), buffer))
        return false;
    resolved_o = buffer;
    if (resolved_o == "/" && !rest.empty())
        resolved_o.clear();
    resolved_o += rest;
    return true;
}

} // namespace

bool StaysInRegionOnDisk(OXAModuleInfo* info_i, const OXAString& path_i)
{
    const OXAString regionFolder = OXAGlueMapURLToPhysicalPath(info_i, OXAGlueGetAdminRegionPath(info_i));
    std::string root;
    std::string target;
    if (regionFolder.IsEmpty() || !Resolve(regionFolder.GetCStringAccess(), root) ||
        !Resolve(path_i.GetCStringAccess(), target))
        return false;
    if (root == "/" || target == root)
        return true;
    return target.compare(0, root.size() + 1, root + "/") == 0;
}

bool ConfineLocation(OXAModuleInfo* info_i, OXAString& path_io)
{
    OXAString path = path_io;
    if (!OXAGlueVerifyRegionContainsFile(info_i, path) || !StaysInRegionOnDisk(info_i, path))
        return false;
    path_io = path;
    return true;
}

OXAAPI_Status FileIOThrownException(OXAModuleInfo* info_i)
{
    try {
        OXAGlueSetErrorInformation(info_i, "An unexpected error occurred due to a thrown exception.",
                                   "Contact the system administrator and report the problem.");
    } catch (...) {
        // Out of memory even for the texts: the status alone says it.
    }
    return kOXAStatusUnknownError;
}
