// A path that names a file (or nothing yet).
//
// The constructors that take a path, an item or a folder and a name throw
// OXAFileSystemItem::IsNotAFile when the path names an existing folder; the
// default and copy constructors and Redefine never throw. See
// OXAFileSystemItem for the path rules and thread safety.
#ifndef OXAFILESPECIFICATION_H
#define OXAFILESPECIFICATION_H

#include "OXAFileSystemItem.h"

class OXAFileSpecification : public OXAFileSystemItem
{
public:
    OXAFileSpecification() = default;
    explicit OXAFileSpecification(const OXAString& path_i, bool unused_i = false);
    OXAFileSpecification(const OXAFileSpecification& other_i) = default;
    explicit OXAFileSpecification(const OXAFileSystemItem& other_i, bool unused_i = false);
    OXAFileSpecification(const OXAFolderSpecification& folder_i, const OXAString& name_i, bool unused_i = false);
    // Without it a literal name would pick the (item, truth value) form.
    OXAFileSpecification(const OXAFolderSpecification& folder_i, const char* name_i, bool unused_i = false)
        : OXAFileSpecification(folder_i, OXAString(name_i), unused_i)
    {
    }
    ~OXAFileSpecification() override = default;

    OXAFileSpecification& operator=(const OXAFileSystemItem& other_i)
    {
        Redefine(other_i);
        return *this;
    }
    OXAFileSpecification& operator=(const OXAFileSpecification& other_i)
    {
        Redefine(other_i);
        return *this;
    }

    // Removes the file; true when the system did.
    bool Delete() const override;
    // Bytes, from the file's status; 0 when it cannot be read.
    virtual OXAUInt32 GetSize() const;

private:
    void CheckKind() const;
};

#endif
