/*
 * Holds a path as text and asks the file system afresh for each question about it, so an answer
 * may be outdated by the time it is used. Status questions share one route that drops trailing
 * delimiters and follows symbolic links, while the name and the parent path are cut from the text
 * alone. File and folder specifications build on this and add a check of the kind.
 */
#include "OXAFileSystemItem.h"

#include "OXAFileSpecification.h"
#include "OXAFolderSpecification.h"

#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace {

// Since stat follows links, a link whose target is gone counts as missing.
bool ReadStatus(const OXAString& statusPath_i, struct stat& status_o)
{
    return statusPath_i.IsNotEmpty() && stat(statusPath_i.GetCStringAccess(), &status_o) == 0;
}

// Matches "." and ".." exactly; "..." is an ordinary name.
bool IsDotSegment(const char* segment_i, OXAUInt32 length_i)
{
    return (length_i == 1 && segment_i[0] == '.') || (length_i == 2 && segment_i[0] == '.' && segment_i[1] == '.');
}

}  // namespace

const char* OXAFileSystemItem::IsNotAFile::GetStringRepresentation() const
{
    return "File System Item Is Not A File";
}

const char* OXAFileSystemItem::IsNotAFolder::GetStringRepresentation() const
{
    return "File System Item Is Not A Folder";
}

OXAFileSystemItem::OXAFileSystemItem(const OXAString& path_i, bool) : myPath(path_i)
{
}

OXAFileSystemItem::OXAFileSystemItem(const OXAFileSystemItem& other_i, bool)
    : OXAObject(other_i), myPath(other_i.myPath)
{
}

OXAFileSystemItem::OXAFileSystemItem(const OXAFolderSpecification& folder_i, const OXAString& name_i, bool)
{
    Redefine(folder_i, name_i);
}

void OXAFileSystemItem::Redefine(const OXAFolderSpecification& folder_i, const OXAString& name_i)
{
    OXAString path = folder_i.GetOperatingSystemPathname();
    bool pathEnds = path.EndsWith(kPlatformPathDelimiter);
    bool nameBegins = name_i.BeginsWith(kPlatformPathDelimiter);
    // "/a/" with "/b", "/a" with "b", and "/a/" with "b" all give "/a/b".
    if (pathEnds && nameBegins)
        path.TrimRight(1);
    else if (!pathEnds && !nameBegins)
        path.Append(kPlatformPathDelimiter);
    path.Append(name_i);
    myPath = path;
}

// With its trailing delimiter, "/a/file/" would make stat fail for a regular file, and the kind
// checks would miss it. A path of delimiters alone comes back empty, which callers must test for.
OXAString OXAFileSystemItem::GetStatusPath() const
{
    OXAString path = myPath;
    path.TrimRight(kPlatformPathDelimiter, kOXAToEnd);
    return path;
}

bool OXAFileSystemItem::Exists() const
{
    struct stat status;
    return ReadStatus(GetStatusPath(), status);
}

bool OXAFileSystemItem::IsAFile() const
{
    struct stat status;
    return ReadStatus(GetStatusPath(), status) && S_ISREG(status.st_mode);
}

bool OXAFileSystemItem::IsAFolder() const
{
    struct stat status;
    return ReadStatus(GetStatusPath(), status) && S_ISDIR(status.st_mode);
}

bool OXAFileSystemItem::IsReadOnly() const
{
    struct stat status;
    // True when nobody has a write bit. This reads the mode only; it does not tell whether the
    // current user could write.
    return ReadStatus(GetStatusPath(), status) && (status.st_mode & 0222) == 0;
}

bool OXAFileSystemItem::IsInvisible() const
{
    OXAUInt32 lastDelimiter = 0;
    if (!myPath.Find(kPlatformPathDelimiter, myPath.GetLength(), kOXAToEnd, kOXASearchBackward, lastDelimiter))
        return myPath.BeginsWith('.');
    // "/a/.b" is invisible. A path ending in a delimiter has nothing after it and counts as
    // visible; the length test keeps the index in range.
    return lastDelimiter + 1 < myPath.GetLength() && myPath[lastDelimiter + 1] == '.';
}

OXAFileSpecification OXAFileSystemItem::CoerceIntoFileSpecification() const
{
    return OXAFileSpecification(myPath);
}

OXAFolderSpecification OXAFileSystemItem::CoerceIntoFolderSpecification() const
{
    return OXAFolderSpecification(myPath);
}

bool OXAFileSystemItem::Move(const OXAFileSystemItem& target_i) const
{
    // rename would silently replace an existing target, so one that exists is refused beforehand.
    if (target_i.Exists() || !Exists() || !target_i.GetParentFolder(1).Exists())
        return false;
    return rename(myPath.GetCStringAccess(), target_i.myPath.GetCStringAccess()) == 0;
}

bool OXAFileSystemItem::Rename(const OXAString& newName_i) const
{
    // The new name must be one plain segment; a delimiter or a dot segment would move the item
    // elsewhere instead of renaming it.
    if (newName_i.IsEmpty() || newName_i.Contains(kPlatformPathDelimiter) ||
        IsDotSegment(newName_i.GetCStringAccess(), newName_i.GetLength()) || !Exists())
        return false;
    // A folder given as "/a/b/" is renamed in /a, like "/a/b".
    OXAFileSystemItem item(GetStatusPath());
    OXAFolderSpecification parent = item.GetParentFolder(1);
    OXAFileSystemItem renamed(parent, newName_i);
    return rename(item.myPath.GetCStringAccess(), renamed.myPath.GetCStringAccess()) == 0;
}

bool OXAFileSystemItem::Delete() const
{
    // An item of unknown kind removes nothing; the file and folder specifications bring their own
    // Delete.
    return false;
}

OXAFolderSpecification OXAFileSystemItem::GetParentFolder(OXAUInt32 levels_i) const
{
    // Throws IsNotAFolder when the shortened path names a regular file.
    return OXAFolderSpecification(GetParentPath(levels_i));
}

OXAString OXAFileSystemItem::GetParentPath(OXAUInt32 levels_i) const
{
    // From "/a/b/c" one level gives "/a/b" and two give "/a". A trailing delimiter uses up a
    // level: "/a/b/" gives "/a/b". When the delimiters run out, the whole path comes back
    // unchanged, so two levels up from "/a" is "/a" again.
    OXAUInt32 end = myPath.GetLength();
    for (OXAUInt32 level = 0; level < levels_i; ++level) {
        OXAUInt32 delimiter = 0;
        if (end == 0 || !myPath.Find(kPlatformPathDelimiter, end - 1, end, kOXASearchBackward, delimiter))
            return myPath;
        end = delimiter;
    }
    return myPath.GetSubstring(0, end);
}

OXATimestamp OXAFileSystemItem::GetTimestamp(TimestampType type_i) const
{
    struct stat status;
    // An item that cannot be read keeps 0, the start of the Unix epoch, shown in local time.
    time_t time = 0;
    if (ReadStatus(GetStatusPath(), status)) {
        // A folder reports its status change time whichever type is asked for.
        if (S_ISDIR(status.st_mode) || type_i == kCreationTimestamp)
            time = status.st_ctime;
        else if (type_i == kLastBackupTimestamp)
            time = status.st_atime;
        else
            time = status.st_mtime;
    }
    struct tm local = {};
    localtime_r(&time, &local);
    // struct tm counts years from 1900 and months from 0.
    return OXATimestamp(static_cast<OXAUInt16>(local.tm_year + 1900), static_cast<OXAUInt8>(local.tm_mon + 1),
                        static_cast<OXAUInt8>(local.tm_mday), static_cast<OXAUInt8>(local.tm_hour),
                        static_cast<OXAUInt8>(local.tm_min), static_cast<OXAUInt8>(local.tm_sec));
}

OXAString OXAFileSystemItem::GetName() const
{
    OXAUInt32 lastDelimiter = 0;
    // A path without a delimiter has no name here: "b.txt" gives an empty string, "/a/b.txt" gives
    // "b.txt", and "/a/" is empty again.
    if (!myPath.Find(kPlatformPathDelimiter, myPath.GetLength(), kOXAToEnd, kOXASearchBackward, lastDelimiter))
        return OXAString();
    return myPath.GetSubstring(lastDelimiter + 1, kOXAToEnd);
}

OXAString OXAFileSystemItem::GetOperatingSystemPathname() const
{
    OXAString path = myPath;
    // This asks the disk, so the same path gains its delimiter only once the folder exists. Code
    // that needs the bare path has to trim it.
    if (!path.EndsWith(kPlatformPathDelimiter) && IsAFolder())
        path.Append(kPlatformPathDelimiter);
    return path;
}

OXAString OXAFileSystemItem::FileSystemPathnameFromURLPathname(const OXAString& urlPath_i)
{
    // Segment by segment: a replacement of "../" alone lets a final ".." through.
    const char* bytes = urlPath_i.GetCStringAccess();
    OXAUInt32 length = urlPath_i.GetLength();
    OXAString result;
    bool droppedLast = false;
    OXAUInt32 start = 0;
    // The bound includes length so that the empty segment after a final slash is visited too;
    // start then passes length and the loop ends.
    while (start <= length) {
        OXAUInt32 end = start;
        while (end < length && bytes[end] != '/')
            ++end;
        // A dot segment is dropped with its own slash and never undoes the segment before it:
        // "a/../b" gives "a/b", and "../x" gives "x".
        droppedLast = IsDotSegment(bytes + start, end - start);
        if (!droppedLast) {
            result.Append(bytes + start, end - start);
            if (end < length)
                result.Append(kPlatformPathDelimiter);
        }
        start = end + 1;
    }
    if (droppedLast && result.IsNotEmpty() && !result.EndsWith(kPlatformPathDelimiter))
        result.Append(kPlatformPathDelimiter);
    return result;
}
