/*
 * Names a folder by path, makes it together with missing parents, removes it with all it holds,
 * lists its entries and steps down to named items. Constructors that check the kind refuse an
 * existing regular file but accept a path where nothing exists. Removal goes depth first through
 * open descriptors, emptying each folder before removing it.
 */
#include "OXAFolderSpecification.h"

#include "OXAFileSystemItemArray.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kCurrentFolderItemName = ".";
const char* const kParentFolderItemName = "..";

// Closes the stream on every way out; the deleter is not called for a null pointer, so a failed
// open needs no extra care.
typedef std::unique_ptr<DIR, int (*)(DIR*)> DirectoryStream;

bool IsFolderItselfOrParent(const char* name_i)
{
    return strcmp(name_i, kCurrentFolderItemName) == 0 || strcmp(name_i, kParentFolderItemName) == 0;
}

// The entry names of an open folder, read before anything is removed so that
// the walk does not depend on how the stream sees its own deletions.
bool ListEntryNames(int folder_i, std::vector<std::string>& names_o)
{
    // closedir also closes the descriptor the stream was made from, and the caller still needs its
    // own for the removals. Hence the duplicate.
    int listing = dup(folder_i);
    if (listing < 0)
        return false;
    DirectoryStream stream(fdopendir(listing), closedir);
    if (!stream) {
        // A failed fdopendir does not take over the descriptor, so it is closed here.
        close(listing);
        return false;
    }
    while (struct dirent* entry = readdir(stream.get()))
        if (!IsFolderItselfOrParent(entry->d_name))
            names_o.emplace_back(entry->d_name);
    return true;
}

// Every entry is looked at without following links and reached through the
// descriptor of the folder that holds it, so neither a link inside nor one
// swapped in during the walk leads out of the tree.
bool DeleteFolderContents(int folder_i)
{
    std::vector<std::string> names;
    // Collecting names can run out of memory. Catching that here lets each caller up the recursion
    // still close its descriptor.
    try {
        ListEntryNames(folder_i, names);
    } catch (const std::exception&) {
        return false;
    }
    bool result = true;
    for (const std::string& name : names) {
        struct stat status;
        if (fstatat(folder_i, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;  // gone meanwhile
        if (!S_ISDIR(status.st_mode)) {
            // A file failure does not stop the walk: the rest is still removed.
            result = unlinkat(folder_i, name.c_str(), 0) == 0;
            continue;
        }
        // O_NOFOLLOW makes this fail if the entry has become a link since it was looked at.
        int inner = openat(folder_i, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        bool innerResult = true;
        // A folder that cannot be opened may still be empty, so its removal is tried below all the
        // same.
        if (inner >= 0) {
            innerResult = DeleteFolderContents(inner);
            close(inner);
        }
        // The removal stands first so that it is tried even when emptying the folder failed.
        result = unlinkat(folder_i, name.c_str(), AT_REMOVEDIR) == 0 && innerResult;
        // With a subfolder left, the folder around it cannot be removed either, so the walk stops.
        if (!result)
            break;
    }
    return result;
}

}  // namespace

void OXAFolderSpecification::ItemNotFound::SetMessage(const OXAString& text_i)
{
    myMessage = OXAString("Folder Error: ") + text_i;
}

const char* OXAFolderSpecification::ItemNotFound::GetStringRepresentation() const
{
    return myMessage.IsEmpty() ? "ITEM NOT FOUND" : myMessage.GetCStringAccess();
}

OXAFolderSpecification::OXAFolderSpecification(const OXAString& path_i, bool) : OXAFileSystemItem(path_i)
{
    CheckKind();
}

OXAFolderSpecification::OXAFolderSpecification(const OXAFileSystemItem& other_i, bool) : OXAFileSystemItem(other_i)
{
    CheckKind();
}

OXAFolderSpecification::OXAFolderSpecification(const OXAFolderSpecification& folder_i, const OXAString& name_i, bool)
    : OXAFileSystemItem(folder_i, name_i)
{
    CheckKind();
}

OXAFolderSpecification OXAFolderSpecification::Known(const OXAString& path_i)
{
    return OXAFolderSpecification(path_i, KnownKind());
}

void OXAFolderSpecification::CheckKind() const
{
    // False for a missing path, so a folder still to be created passes.
    if (IsAFile())
        throw IsNotAFolder();
}

bool OXAFolderSpecification::Create(unsigned int mode_i) const
{
    OXAString path = GetOperatingSystemPathname();
    // With "/a/b/" left untrimmed, the loop would make "/a/b" itself and the last mkdir would then
    // fail because it exists.
    path.TrimRight(kPlatformPathDelimiter, kOXAToEnd);
    if (path.IsEmpty())
        return false;
    // Every folder above, from the top down; the root is never made.
    const char* bytes = path.GetCStringAccess();
    // Starting at 1 skips the leading delimiter. For "/a/b/c" the loop makes "/a" and "/a/b" where
    // missing, and the final mkdir makes "/a/b/c"; doubled delimiters are passed over.
    for (OXAUInt32 end = 1; end < path.GetLength(); ++end) {
        if (bytes[end] != kPlatformPathDelimiter || bytes[end - 1] == kPlatformPathDelimiter)
            continue;
        // Throws IsNotAFolder if a regular file stands where a parent should be.
        OXAFolderSpecification above(path.GetSubstring(0, end));
        if (above.Exists())
            continue;
        // Another process may make it meanwhile: what counts is that it is there.
        if (mkdir(above.GetPath().GetCStringAccess(), static_cast<mode_t>(mode_i)) != 0 && !above.IsAFolder())
            break;
    }
    // Also false when the folder already exists, so a caller that only needs it to be there checks
    // IsAFolder afterwards, as OXAFile::Create does.
    return mkdir(path.GetCStringAccess(), static_cast<mode_t>(mode_i)) == 0;
}

bool OXAFolderSpecification::Delete() const
{
    // The trailing delimiter has to go, since lstat on "/a/link/" would look through the link. An
    // empty result is refused before anything is removed.
    OXAString path = GetStatusPath();
    struct stat status;
    if (path.IsEmpty() || lstat(path.GetCStringAccess(), &status) != 0)
        return false;
    // Only the link itself goes; the folder it points to keeps its contents.
    if (S_ISLNK(status.st_mode))
        return unlink(path.GetCStringAccess()) == 0;
    bool result = true;
    int folder = open(path.GetCStringAccess(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        result = DeleteFolderContents(folder);
        close(folder);
    }
    // Tried even if the folder could not be opened or fully emptied: an empty one still goes, and
    // a failure here makes the result false.
    if (rmdir(path.GetCStringAccess()) != 0)
        result = false;
    return result;
}

void OXAFolderSpecification::GetContents(OXAFileSystemItemArray& items_io, GetContentsItemSelectionProc select_i) const
{
    OXAString path = GetOperatingSystemPathname();
    DirectoryStream stream(opendir(path.GetCStringAccess()), closedir);
    if (!stream)
        return;
    while (struct dirent* entry = readdir(stream.get())) {
        if (IsFolderItselfOrParent(entry->d_name))
            continue;
        // A null select_i accepts every entry. Entries arrive in the order readdir gives them,
        // unsorted.
        if (select_i && !select_i(GetContentsItemSelectionProcOSData{entry->d_name}))
            continue;
        // For an existing folder the path already ends in a delimiter, so the name can follow
        // directly.
        items_io.Add(OXAFileSystemItem(path + entry->d_name));
    }
}

OXAFileSystemItem OXAFolderSpecification::MoveTo(const OXAString& name_i) const
{
    // A name that is too long is reported like a missing item, before the disk is asked.
    if (name_i.GetLength() > kLongestFileSystemItemName)
        throw ItemNotFound();
    OXAFileSystemItem item(*this, name_i);
    if (!item.Exists())
        throw ItemNotFound();
    return item;
}

OXAFolderSpecification OXAFolderSpecification::MoveTo(const OXAString& name_i, bool create_i) const
{
    if (name_i.GetLength() > kLongestFileSystemItemName)
        throw ItemNotFound();
    // Throws IsNotAFolder if the name belongs to a regular file.
    OXAFolderSpecification folder(*this, name_i);
    // The result is not needed: mkdir also fails when the folder is already there, and the Exists
    // test below decides. Unlike Create, this makes one level only.
    if (create_i)
        mkdir(folder.GetOperatingSystemPathname().GetCStringAccess(), kFolderMode);
    if (!folder.Exists())
        throw ItemNotFound(folder.GetOperatingSystemPathname());
    return folder;
}
