/*
 * Replaces a file in one step: new contents go into a hidden, randomly named file beside the
 * target, which is then renamed over it. The constructor makes that file, the caller writes to it
 * and then commits. Without a successful commit the destructor removes it and the target keeps its
 * old contents. Saving a string runs this whole sequence.
 */
#include "OXAFileReplacement.h"

#include "OXAFolderSpecification.h"
#include "OXARandomNumber.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough tries that only a folder we cannot write to (or a rigged random
// source) makes them all fail.
const int kTemporaryNameTries = 100;

// Six random bytes give twelve hex digits; a byte 0xA7 becomes "a7".
OXAString RandomSuffix()
{
    static const char kHexDigits[] = "0123456789abcdef";
    OXAUInt8 bytes[6];
    OXARandomNumber::GetRandomBytes(bytes, sizeof bytes);
    OXAString suffix;
    for (OXAUInt8 byte : bytes) {
        suffix.Append(kHexDigits[byte >> 4]);
        suffix.Append(kHexDigits[byte & 15]);
    }
    return suffix;
}

// Best effort: makes the rename itself survive a crash.
void SyncFolder(const OXAFolderSpecification& folder_i)
{
    int descriptor = open(folder_i.GetOperatingSystemPathname().GetCStringAccess(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

}  // namespace

OXAFileReplacement::OXAFileReplacement(const OXAFileSpecification& target_i, unsigned int mode_i,
                                       unsigned int folderMode_i, TargetAccess access_i)
    : myTarget(target_i), myMode(mode_i & 0777), myAccess(access_i)
{
    OXAString name = myTarget.GetName();
    // Without a name there is no file to write, and Commit returns false.
    if (name.IsEmpty())
        return;
    try {
        // The temporary must share the target's folder, because rename cannot cross file systems.
        OXAFolderSpecification folder = myTarget.GetParentFolder(1);
        for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
            OXAFileSpecification candidate(folder, "." + name + "." + RandomSuffix());
            if (OXAFile::Create(candidate, myMode, folderMode_i)) {
                myTemporary = candidate;
                myFile = OXATextFile::Open(myTemporary, OXAFile::kReadWritePermission);
                if (!myFile)
                    Discard();
                return;
            }
            if (!candidate.Exists())
                return;  // not a name clash: the folder cannot take the file
        }
    } catch (const OXAException&) {
        // A file where a folder should be: no replacement can be made.
    }
}

OXAFileReplacement::~OXAFileReplacement()
{
    Discard();
}

void OXAFileReplacement::Discard()
{
    // Closed before the unlink. Clearing the path afterwards makes a second call harmless, such as
    // the one from the destructor.
    myFile.reset();
    if (myTemporary.GetPath().IsNotEmpty())
        unlink(myTemporary.GetPath().GetCStringAccess());
    myTemporary.Redefine(OXAString());
}

bool OXAFileReplacement::Commit()
{
    if (!myFile)
        return false;
    // The contents must be on disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    bool written = !myFile->HasWriteFailed() && myFile->Flush();
    struct stat target;
    // An existing target passes on its owner and mode; a new one keeps the mode given to the
    // constructor.
    if (written && stat(myTarget.GetPath().GetCStringAccess(), &target) == 0) {
        int descriptor = fileno(myFile->GetOperatingSystemFileReference());
        // Only root can hand the file on; anyone else becomes its owner.
        const mode_t closed = myAccess == kPrivateAccess ? 077 : S_IWOTH;
        // Owner first, since changing it can clear the set-user-ID and set-group-ID bits. A target
        // of 0664 becomes 0600 with kPrivateAccess and stays 0664 otherwise, where only write
        // access for others is taken away.
        written = (geteuid() != 0 || fchown(descriptor, target.st_uid, target.st_gid) == 0) &&
                  fchmod(descriptor, target.st_mode & 07777 & ~closed) == 0;
    }
    // Close stands first so that it runs even after an earlier failure.
    written = myFile->Close() && written;
    myFile.reset();
    const char* temporary = myTemporary.GetPath().GetCStringAccess();
    if (!written || rename(temporary, myTarget.GetOperatingSystemPathname().GetCStringAccess()) != 0) {
        Discard();
        return false;
    }
    // The temporary name is gone after the rename, so the destructor must find nothing to unlink.
    myTemporary.Redefine(OXAString());
    SyncFolder(myTarget.GetParentFolder(1));
    return true;
}

bool OXAFileReplacement::Save(const OXAFileSpecification& target_i, const OXAString& contents_i,
                              unsigned int mode_i, TargetAccess access_i)
{
    OXAFileReplacement replacement(target_i, mode_i, OXAFile::kDefaultFolderMode, access_i);
    OXATextFile* file = replacement.GetFile();
    // A short write skips Commit, and the destructor then drops the temporary.
    return file && file->Write(contents_i) == contents_i.GetLength() && replacement.Commit();
}
