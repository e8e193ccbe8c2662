// A path naming a file-system item of any kind, and the queries and changes
// that work on whatever it names.
//
// The path is kept exactly as the creator gave it: relative or absolute, with
// or without a trailing "/", repeated delimiters included. Nothing is cached:
// every query asks the file system again, so a change made by another process
// between a test and an action shows only in the action's result.
//
// Status queries (Exists, IsAFile, IsAFolder, IsReadOnly) read the status of
// the path with its trailing delimiters removed, following symbolic links; an
// empty path (and so "/" alone) names nothing. Queries never throw: an item
// that cannot be read answers false, 0 or the empty text. Changes answer a
// truth value and never change the stored path.
//
// Exceptions: OXAFileSpecification and OXAFolderSpecification throw IsNotAFile /
// IsNotAFolder from their constructors when the path names the other kind of
// item, and so do GetParentFolder and the Coerce operations, which build one.
// Catch them as `const OXAException&`.
//
// Thread safety: an item is a value used by one thread at a time.
#ifndef OXAFILESYSTEMITEM_H
#define OXAFILESYSTEMITEM_H

#include "OXAObject.h"
#include "OXAString.h"
#include "OXATimestamp.h"
#include "OXATypes.h"

class OXAFileSpecification;
class OXAFolderSpecification;

class OXAFileSystemItem : public OXAObject
{
public:
    static constexpr char kPlatformPathDelimiter = '/';
    static constexpr const char* kPlatformLineEnding = "\n";
    // The longest item name, in bytes, that OXAFolderSpecification::MoveTo takes.
    static constexpr OXAUInt32 kLongestFileSystemItemName = 255;

    // Which time of an item GetTimestamp answers.
    typedef OXAFourCharCode TimestampType;
    static constexpr TimestampType kCreationTimestamp = OXA_FCC("Crea");
    static constexpr TimestampType kLastModificationTimestamp = OXA_FCC("LMod");
    static constexpr TimestampType kLastBackupTimestamp = OXA_FCC("LBak");

    class IsNotAFile : public OXAException
    {
    public:
        const char* GetStringRepresentation() const override;
    };

    class IsNotAFolder : public OXAException
    {
    public:
        const char* GetStringRepresentation() const override;
    };

    // The truth values of the path forms exist for old callers and have no effect.
    OXAFileSystemItem() = default;
    explicit OXAFileSystemItem(const OXAString& path_i, bool unused_i = false);
    OXAFileSystemItem(const OXAFileSystemItem& other_i) = default;
    OXAFileSystemItem(const OXAFileSystemItem& other_i, bool unused_i);
    // The folder's operating-system pathname and the name joined by exactly
    // one delimiter; the name is appended unchanged (it may hold delimiters).
    OXAFileSystemItem(const OXAFolderSpecification& folder_i, const OXAString& name_i, bool unused_i = false);
    // Without it a literal name would pick the (item, truth value) form.
    OXAFileSystemItem(const OXAFolderSpecification& folder_i, const char* name_i, bool unused_i = false)
        : OXAFileSystemItem(folder_i, OXAString(name_i), unused_i)
    {
    }
    ~OXAFileSystemItem() override = default;

    void Redefine(const OXAString& path_i) { myPath = path_i; }
    void Redefine(const OXAFileSystemItem& other_i) { myPath = other_i.myPath; }
    void Redefine(const OXAFolderSpecification& folder_i, const OXAString& name_i);
    OXAFileSystemItem& operator=(const OXAFileSystemItem& other_i)
    {
        Redefine(other_i);
        return *this;
    }
    // Byte for byte; letter case counts.
    bool operator==(const OXAFileSystemItem& other_i) const { return myPath == other_i.myPath; }
    bool operator!=(const OXAFileSystemItem& other_i) const { return !(*this == other_i); }

    // The path as given.
    const OXAString& GetPath() const { return myPath; }

    bool Exists() const;
    virtual bool IsAFile() const;
    virtual bool IsAFolder() const;
    // No write-permission bit (0222) set.
    bool IsReadOnly() const;
    // The last path segment begins with "." (this platform has no hidden flag).
    bool IsInvisible() const;
    bool IsSystem() const { return false; }
    bool UsingAsynchronousIOCalls() const { return false; }

    // New file or folder objects of the same path (they throw as their constructors do).
    virtual OXAFileSpecification CoerceIntoFileSpecification() const;
    virtual OXAFolderSpecification CoerceIntoFolderSpecification() const;

    // Renames the stored path to target_i's stored path; true only when the
    // target does not exist, this item does, and the target's parent folder
    // exists. Fails across file systems.
    virtual bool Move(const OXAFileSystemItem& target_i) const;
    // Gives the item the name newName_i in the folder that holds it. False when
    // the item does not exist, when the name is empty, "." or "..", or holds
    // a delimiter, or when the system refuses.
    virtual bool Rename(const OXAString& newName_i) const;
    // An item of no known kind deletes nothing: false.
    virtual bool Delete() const;
    // The text before the levels_i-th delimiter counted from the end ("/a/b/"
    // one level up is "/a/b"; "/a" gives the empty path); the whole path when
    // levels_i is 0 or the path holds fewer delimiters. Throws IsNotAFolder
    // when that path is an existing file.
    virtual OXAFolderSpecification GetParentFolder(OXAUInt32 levels_i) const;
    // The path GetParentFolder names, without reading any status.
    OXAString GetParentPath(OXAUInt32 levels_i) const;

    // The item's time in local time: a folder always gives its status-change
    // time; anything else its last access (kLastBackupTimestamp), last
    // modification (kLastModificationTimestamp, also for any other code) or
    // status change (kCreationTimestamp). An item whose status cannot be read
    // gives the start of 1970 (time 0) in local time.
    OXATimestamp GetTimestamp(TimestampType type_i) const;

    // The text after the last delimiter; empty when the path holds none or
    // ends with one.
    OXAString GetName() const;
    // The path handed to system calls: the stored path, plus one delimiter
    // when it names an existing folder and does not end with one.
    OXAString GetOperatingSystemPathname() const;

    // The file-system form of a URL path: every "." and ".." segment is
    // dropped (a dropped last segment leaves the path ending with "/"), so the
    // result never climbs out of where it is placed. Empty segments, other
    // dots and percent escapes stay; decode escapes before calling.
    static OXAString FileSystemPathnameFromURLPathname(const OXAString& urlPath_i);

protected:
    // The path without its trailing delimiters, as the status queries use it.
    OXAString GetStatusPath() const;

private:
    OXAString myPath;
};

#endif
