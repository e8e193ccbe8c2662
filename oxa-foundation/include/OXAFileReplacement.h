// Saves a file that holds data without ever leaving it half written.
//
// The new contents go to a temporary file beside the target (same folder, so
// the same file system; named "." + the target's name + a random suffix, so
// folder listings that skip invisible items skip it). Commit pushes it to the
// disk, gives it the target's permissions (and, for root, its owner) and
// renames it over the target in one step; readers see either the old file or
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
    // Makes the temporary file (and the target's missing parent folders),
    // with mode_i and folderMode_i less the file-creation mask. A target
    // that exists gives its own mode at Commit; a new one keeps mode_i.
    explicit OXAFileReplacement(const OXAFileSpecification& target_i, OXAUInt32 mode_i = 0666,
                                OXAUInt32 folderMode_i = 0777);
    OXAFileReplacement(const OXAFileReplacement&) = delete;
    OXAFileReplacement& operator=(const OXAFileReplacement&) = delete;
    ~OXAFileReplacement() override;

    // The temporary file, open for reading and writing at position 0; null
    // when it could not be made, or after Commit. Owned by the replacement.
    OXATextFile* GetFile() const { return myFile.get(); }

    // Puts the written contents in place of the target; see above.
    bool Commit();

    // Writes contents_i as the whole new contents of target_i.
    static bool Save(const OXAFileSpecification& target_i, const OXAString& contents_i);

private:
    void Discard();

    OXAFileSpecification myTarget;
    OXAFileSpecification myTemporary;
    std::unique_ptr<OXATextFile> myFile;
};

#endif
