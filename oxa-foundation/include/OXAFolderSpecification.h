// A path that names a folder (or nothing yet): creation with missing parents,
// listing, recursive deletion and the step to a named item inside.
//
// The constructors that take a path, an item or a folder and a name throw
// OXAFileSystemItem::IsNotAFolder when the path names an existing file; the
// default and copy constructors and Redefine never throw. See
// OXAFileSystemItem for the path rules and thread safety.
#ifndef OXAFOLDERSPECIFICATION_H
#define OXAFOLDERSPECIFICATION_H

#include "OXAFileSystemItem.h"

class OXAFileSystemItemArray;

class OXAFolderSpecification : public OXAFileSystemItem
{
public:
    // Thrown by MoveTo. The message is "Folder Error: " and the text given,
    // or "ITEM NOT FOUND" when none was.
    class ItemNotFound : public OXAException
    {
    public:
        ItemNotFound() = default;
        explicit ItemNotFound(const OXAString& text_i) { SetMessage(text_i); }
        void SetMessage(const OXAString& text_i);
        const char* GetStringRepresentation() const override;

    private:
        OXAString myMessage;
    };

    // What a listing's selection function sees of one entry; the name is
    // owned by the listing and valid only during the call.
    struct GetContentsItemSelectionProcOSData
    {
        const char* myName;
    };
    typedef bool (*GetContentsItemSelectionProc)(const GetContentsItemSelectionProcOSData& entry_i);

    OXAFolderSpecification() = default;
    explicit OXAFolderSpecification(const OXAString& path_i, bool unused_i = false);
    OXAFolderSpecification(const OXAFolderSpecification& other_i) = default;
    explicit OXAFolderSpecification(const OXAFileSystemItem& other_i, bool unused_i = false);
    OXAFolderSpecification(const OXAFolderSpecification& folder_i, const OXAString& name_i, bool unused_i = false);
    // Without it a literal name would pick the (item, truth value) form.
    OXAFolderSpecification(const OXAFolderSpecification& folder_i, const char* name_i, bool unused_i = false)
        : OXAFolderSpecification(folder_i, OXAString(name_i), unused_i)
    {
    }
    ~OXAFolderSpecification() override = default;

    // A folder whose kind the caller knows (Apache's document root, the
    // folder of a file just read): made without reading its status, so it
    // never throws IsNotAFolder.
    static OXAFolderSpecification Known(const OXAString& path_i);

    OXAFolderSpecification& operator=(const OXAFileSystemItem& other_i)
    {
        Redefine(other_i);
        return *this;
    }
    OXAFolderSpecification& operator=(const OXAFolderSpecification& other_i)
    {
        Redefine(other_i);
        return *this;
    }

    // Folders the system makes are the server's and its group's alone.
    static constexpr unsigned int kFolderMode = 0750;

    // Makes the folder and every missing folder above it (mode_i, less
    // the process's file-creation mask). True only when this call made the
    // folder itself: false when it already existed or could not be made.
    // Throws IsNotAFolder when a folder on the way is an existing file.
    bool Create(unsigned int mode_i = kFolderMode) const;

    // Deletes the folder with all it holds; true when it is gone. Symbolic
    // links inside are removed, never followed; a path that is itself a link
    // loses the link only. A file that cannot be removed makes the answer
    // false and the walk goes on; a folder that cannot be removed stops it.
    bool Delete() const override;

    // Appends one plain item per entry (never "." or ".."), in the order the
    // system lists them, each named by this folder's operating-system
    // pathname and the entry's name. A selection function that answers
    // false skips the entry; null takes all. A folder that cannot be opened
    // adds nothing.
    void GetContents(OXAFileSystemItemArray& items_io, GetContentsItemSelectionProc select_i = nullptr) const;

    // The existing item name_i inside this folder. Throws ItemNotFound (no
    // text) when the name is longer than kLongestFileSystemItemName bytes or
    // nothing of that name exists.
    OXAFileSystemItem MoveTo(const OXAString& name_i) const;
    // The folder name_i inside this one, made first (without parents) when
    // create_i asks. Throws ItemNotFound (no text) for a name that is too
    // long, IsNotAFolder when it names a file, and ItemNotFound with the
    // folder's operating-system pathname when the folder then does not exist.
    OXAFolderSpecification MoveTo(const OXAString& name_i, bool create_i) const;

private:
    struct KnownKind
    {
    };
    OXAFolderSpecification(const OXAString& path_i, KnownKind) : OXAFileSystemItem(path_i) {}

    void CheckKind() const;
};

#endif
