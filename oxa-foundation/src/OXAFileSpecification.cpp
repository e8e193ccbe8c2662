/*
 * Names a file by path and refuses a path that leads to an existing folder. The constructors build
 * the path in the base class, then check it; a path where nothing exists passes, so files yet to
 * be made can be named.
 */
#include "OXAFileSpecification.h"

#include "OXAFolderSpecification.h"

#include <cstdio>
#include <sys/stat.h>

OXAFileSpecification::OXAFileSpecification(const OXAString& path_i, bool) : OXAFileSystemItem(path_i)
{
    CheckKind();
}

OXAFileSpecification::OXAFileSpecification(const OXAFileSystemItem& other_i, bool) : OXAFileSystemItem(other_i)
{
    CheckKind();
}

OXAFileSpecification::OXAFileSpecification(const OXAFolderSpecification& folder_i, const OXAString& name_i, bool)
    : OXAFileSystemItem(folder_i, name_i)
{
    CheckKind();
}

void OXAFileSpecification::CheckKind() const
{
    if (IsAFolder())
        throw IsNotAFile();
}

bool OXAFileSpecification::Delete() const
{
    return remove(GetOperatingSystemPathname().GetCStringAccess()) == 0;
}

OXAUInt32 OXAFileSpecification::GetSize() const
{
    OXAString path = GetStatusPath();
    struct stat status;
    // A missing file gives 0, just like an empty one.
    if (path.IsEmpty() || stat(path.GetCStringAccess(), &status) != 0)
        return 0;
    return static_cast<OXAUInt32>(status.st_size);
}
