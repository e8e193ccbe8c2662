// An open file of one OXAFileSpecification, read and written in blocks at byte
// offsets, with its size, truncation and a whole-file lock.
//
// The object remembers a position (where Read and Write without an offset
// begin) and owns the C stream it opens; destroying the object closes it.
// Offsets, sizes and counts are unsigned 32-bit.
//
// Failures: opening answers false (or null from the static Open); a read or
// write answers the count actually done (0 when its seek failed, the position
// then already set to the requested offset). A write that did less than it
// was asked is remembered (HasWriteFailed), so a caller that writes many lines
// without checking each one can still tell at the end.
//
// Thread safety: a file object belongs to one thread at a time. Lock is a
// POSIX advisory record lock: it holds back other processes that ask for it,
// not other threads of this process; the system releases it when this process
// closes the file. LockOpenFile is the other kind, a shared or exclusive lock
// of this open file (flock): it also holds back another thread of this
// process that opened the file itself.
#ifndef OXAFILE_H
#define OXAFILE_H

#include "OXAFileSpecification.h"
#include "OXAObject.h"
#include "OXATypes.h"

#include <cstdio>
#include <memory>

class OXAFile : public OXAObject
{
public:
    typedef FILE* OSFileReference;
    static constexpr OSFileReference kOSFileReferenceInvalid = nullptr;

    // Access modes of Open.
    typedef OXAFourCharCode AccessPermission;
    // Read only; the file must exist.
    static constexpr AccessPermission kReadOnlyPermission = OXA_FCC("RdOn");
    // Read and append; made when missing; every write goes to the end.
    static constexpr AccessPermission kAppendPermission = OXA_FCC("Appe");
    // Read and write without truncation; the file must exist (so does any
    // other code).
    static constexpr AccessPermission kWritePermission = OXA_FCC("WrOn");
    static constexpr AccessPermission kReadWritePermission = OXA_FCC("XR/W");

    explicit OXAFile(const OXAFileSpecification& specification_i);
    OXAFile(const OXAFile&) = delete;
    OXAFile& operator=(const OXAFile&) = delete;
    ~OXAFile() override;

    // Opens the file at its operating-system pathname (closing what was open);
    // binary_i makes no difference on this platform.
    bool Open(AccessPermission permission_i, bool binary_i);
    // A new open file object, or null when it did not open.
    static std::unique_ptr<OXAFile> Open(const OXAFileSpecification& specification_i, AccessPermission permission_i,
                                         bool binary_i);
    // Closes the stream; false when writing out what it still held failed.
    // Also done by the destructor, which cannot report.
    bool Close();
    bool IsOpen() const { return myStream != kOSFileReferenceInvalid; }

    // Modes of the files the system makes: its data (logs, databases,
    // saved files) is the server's and its group's alone; what holds a
    // secret is the server's alone; an upload is readable by all, so that
    // the web server can send it.
    static constexpr unsigned int kDefaultFileMode = 0640;
    static constexpr unsigned int kPrivateFileMode = 0600;
    static constexpr unsigned int kPublicFileMode = 0644;
    // As OXAFolderSpecification::kFolderMode.
    static constexpr unsigned int kDefaultFolderMode = 0750;

    // Makes a new, empty file with exactly that mode (the process's
    // file-creation mask does not widen or narrow it), and first its missing
    // parent folders. False when anything exists at the path (it is left
    // untouched; the check and the creation are one step, so of two callers
    // only one succeeds), when the folder cannot be made or the file cannot
    // be created. Throws IsNotAFolder when a folder above is an existing file.
    // Missing folders get folderMode_i less the file-creation mask.
    static bool Create(const OXAFileSpecification& specification_i, unsigned int mode_i = kDefaultFileMode,
                       unsigned int folderMode_i = kDefaultFolderMode);

    // Up to count_i bytes at offset_i (which becomes the position); the
    // position moves past what was done; answers that count.
    OXAUInt32 Read(OXAUInt32 offset_i, OXAUInt32 count_i, void* destination_o);
    OXAUInt32 Read(OXAUInt32 count_i, void* destination_o) { return Read(myPosition, count_i, destination_o); }
    OXAUInt32 Write(OXAUInt32 offset_i, OXAUInt32 count_i, const void* source_i);
    OXAUInt32 Write(OXAUInt32 count_i, const void* source_i) { return Write(myPosition, count_i, source_i); }

    // The size in bytes (cut to 32 bits); 0 when not open. The position stays.
    OXAUInt32 GetSize();
    // Sets the file's length; false when not open or the system refuses.
    bool SetSize(OXAUInt32 size_i);
    // Pushes what the stream holds to the system and to the disk.
    bool Flush();
    // True once a write did less than it was asked (or could not seek).
    bool HasWriteFailed() const { return myWriteFailed; }

    // Write lock on the whole file, waiting until it is granted (the file
    // must be open for writing); UnLock releases it without waiting. Both
    // answer false when the file is not open or the call fails.
    bool Lock();
    bool UnLock();

    // Whole-file lock held by this open file (any access mode), shared or
    // exclusive, waiting until granted: readers share it, a writer has it
    // alone. Released by UnLockOpenFile without waiting, and by Close after
    // what the stream held is written out. Both answer false when the file
    // is not open or the call fails. Independent of Lock.
    enum OpenFileLockKind { kSharedLock, kExclusiveLock };
    bool LockOpenFile(OpenFileLockKind kind_i);
    bool UnLockOpenFile();

    OXAUInt32 GetFilePosition() const { return myPosition; }
    void SetFilePosition(OXAUInt32 position_i) { myPosition = position_i; }
    OSFileReference GetOperatingSystemFileReference() const { return myStream; }
    const OXAFileSpecification& GetFileSpecification() const { return mySpecification; }

protected:
    // A new object of FileType for the given path, opened; null when it did
    // not open.
    template <class FileType>
    static std::unique_ptr<FileType> OpenNew(const OXAFileSpecification& specification_i,
                                             AccessPermission permission_i, bool binary_i)
    {
        std::unique_ptr<FileType> file(new FileType(specification_i));
        if (!file->Open(permission_i, binary_i))
            file.reset();
        return file;
    }

private:
    OXAFileSpecification mySpecification;
    OXAUInt32 myPosition = 0;
    OSFileReference myStream = kOSFileReferenceInvalid;
    bool myWriteFailed = false;
};

#endif
