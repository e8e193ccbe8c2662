// Saves a file that holds data without ever leaving it half written.
//
// The new contents go to a temporary file beside the target (same folder, so
// the same file system; named "." + the target's name + a random suffix, so
// folder listings that skip invisible items skip it), made with the
// replacement's mode so that nobody else can read it while it is written.
// Commit pushes it to the disk, gives it the target's permissions (never
// writable by others, and for a private replacement never open to group or
// others; the replacement's mode for a new target) and, for root, the
// target's owner, and renames it over the target in one step; readers see either the old file or
// the new one. When any write failed, or the rename did, Commit answers false,
// the temporary file is removed and the old file stays as it was. A
// replacement destroyed without a successful Commit removes its temporary
// file.
//
//   OXAFileReplacement replacement(targetFile);
//   OXATextFile* file = replacement.GetFile();
//   if (!file) ...;
//   file->WriteLine(...);
//   if (!replacement.Commit()) ...;
//
// A lock taken on the old file does not carry over to the new one: writers
// that must take turns lock something that is not replaced (a lock file).
// One thread at a time.
#ifndef OXAFILEREPLACEMENT_H
#define OXAFILEREPLACEMENT_H

#include "OXAFileSpecification.h"
#include "OXAObject.h"
#include "OXATextFile.h"

#include <memory>

class OXAFileReplacement : public OXAObject
{
public:
    // What an existing target's mode becomes at Commit: its own without
    // others' write, or, for a file that holds a secret, its own closed to
    // group and others.
    enum TargetAccess { kKeepTargetAccess, kPrivateAccess };

    // Makes the temporary file (and the target's missing parent folders).
    // mode_i: the mode of the temporary file and of a new target. Missing
    // folders get folderMode_i less the file-creation mask.
    explicit OXAFileReplacement(const OXAFileSpecification& target_i,
                                unsigned int mode_i = OXAFile::kDefaultFileMode,
                                unsigned int folderMode_i = OXAFile::kDefaultFolderMode,
                                TargetAccess access_i = kKeepTargetAccess);
    OXAFileReplacement(const OXAFileReplacement&) = delete;
    OXAFileReplacement& operator=(const OXAFileReplacement&) = delete;
    ~OXAFileReplacement() override;

    // The temporary file, open for reading and writing at position 0; null
    // when it could not be made, or after Commit. Owned by the replacement.
    OXATextFile* GetFile() const { return myFile.get(); }

    // Puts the written contents in place of the target; see above.
    bool Commit();

    // Writes contents_i as the whole new contents of target_i.
    static bool Save(const OXAFileSpecification& target_i, const OXAString& contents_i,
                     unsigned int mode_i = OXAFile::kDefaultFileMode, TargetAccess access_i = kKeepTargetAccess);

private:
    void Discard();

    OXAFileSpecification myTarget;
    unsigned int myMode;
    TargetAccess myAccess;
    OXAFileSpecification myTemporary;
    std::unique_ptr<OXATextFile> myFile;
};

#endif
