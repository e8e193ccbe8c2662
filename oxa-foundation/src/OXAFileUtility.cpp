/*
 * Copies a file block by block into a replacement, so the destination changes only when the
 * complete copy is committed. Each early return leaves the removal of the partial copy to the
 * replacement's destructor.
 */
#include "OXAFileUtility.h"

#include "OXAFile.h"
#include "OXAFileReplacement.h"

bool OXAFileUtility::CopyFile(const OXAFileSpecification& source_i, OXAFileSpecification& destination_i,
                              bool overwrite_i, OXAUInt32 mode_i, OXAUInt32 folderMode_i)
{
    if (!source_i.IsAFile() || source_i.GetPath() == destination_i.GetPath())
        return false;
    // An existing destination is replaced only if overwriting is allowed and it is a regular file.
    if (destination_i.Exists() && (!overwrite_i || !destination_i.IsAFile()))
        return false;
    std::unique_ptr<OXAFile> source = OXAFile::Open(source_i, OXAFile::kReadOnlyPermission, true);
    if (!source)
        return false;
    OXAFileReplacement replacement(destination_i, mode_i, folderMode_i);
    OXATextFile* destination = replacement.GetFile();
    if (!destination)
        return false;
    const OXAUInt32 size = source->GetSize();
    char block[kCopyBlockSize];
    OXAUInt32 copied = 0;
    while (copied < size) {
        const OXAUInt32 read = source->Read(copied, kCopyBlockSize, block);
        if (read == 0)
            return false;
        // A write may take only part of the block, so it goes on from there; one that takes
        // nothing ends the copy instead of looping forever.
        for (OXAUInt32 written = 0; written < read;) {
            const OXAUInt32 done = destination->Write(read - written, block + written);
            if (done == 0)
                return false;
            written += done;
        }
        // After Read the position is the old offset plus the bytes delivered, which is where the
        // next block starts.
        copied = source->GetFilePosition();
    }
    // A source that grew or shrank meanwhile gives no copy of either state.
    if (source->GetSize() != copied || destination->GetSize() != copied)
        return false;
    return replacement.Commit();
}
