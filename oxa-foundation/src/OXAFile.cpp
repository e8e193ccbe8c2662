/*
 * Wraps a C stream for reads and writes at given offsets, adds two kinds of lock, and creates new
 * files exclusively. An instance must be opened first: without a stream its operations return 0 or
 * false, except Close, which then counts as done. Reading and writing both seek first, so neither
 * depends on where an earlier call left the stream.
 */
#include "OXAFile.h"

#include "OXAFolderSpecification.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// "e": a program started later (PHP) must not inherit the descriptor.
const char* OpenModeForPermission(OXAFile::AccessPermission permission_i)
{
    switch (permission_i) {
    case OXAFile::kReadOnlyPermission:
        return "re";
    case OXAFile::kAppendPermission:
        // Creates a missing file, and each write lands at the end whatever offset was sought
        // before it.
        return "a+e";
    default:
        // The file must already exist, and its contents are kept.
        return "r+e";
    }
}

bool LockWholeFile(FILE* stream_i, short type_i, int command_i)
{
    // These locks belong to the process, not the stream: they do not keep two streams of one
    // process apart, and closing any descriptor of the file drops them.
    struct flock lock = {};
    lock.l_type = type_i;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end and beyond
    int result;
    // A signal can interrupt a waiting lock call; that is no refusal, so it is tried again.
    do
        result = fcntl(fileno(stream_i), command_i, &lock);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

OXAFile::OXAFile(const OXAFileSpecification& specification_i) : mySpecification(specification_i)
{
}

OXAFile::~OXAFile()
{
    Close();
}

bool OXAFile::Open(AccessPermission permission_i, bool)
{
    // Reopening would otherwise leak the earlier stream.
    Close();
    myWriteFailed = false;
    myStream = fopen(mySpecification.GetOperatingSystemPathname().GetCStringAccess(),
                     OpenModeForPermission(permission_i));
    return IsOpen();
}

std::unique_ptr<OXAFile> OXAFile::Open(const OXAFileSpecification& specification_i, AccessPermission permission_i,
                                       bool binary_i)
{
    return OpenNew<OXAFile>(specification_i, permission_i, binary_i);
}

bool OXAFile::Close()
{
    if (!IsOpen())
        return true;
    bool closed = fclose(myStream) == 0;
    // Cleared even when fclose reports an error, because the stream may not be used or closed
    // again after either outcome.
    myStream = kOSFileReferenceInvalid;
    return closed;
}

bool OXAFile::Create(const OXAFileSpecification& specification_i, unsigned int mode_i, unsigned int folderMode_i)
{
    if (specification_i.Exists())
        return false;
    OXAFolderSpecification parent = specification_i.GetParentFolder(1);
    // A folder made by someone else meanwhile serves as well.
    if (!parent.Exists() && !parent.Create(folderMode_i) && !parent.IsAFolder())
        return false;
    // Exclusive, so that two callers never both believe they made the file.
    int descriptor = open(specification_i.GetOperatingSystemPathname().GetCStringAccess(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_i & 0777);
    if (descriptor < 0)
        return false;
    // open lets the umask remove bits: 0664 under umask 022 would give 0644. Setting the mode
    // again yields exactly what was asked for.
    const bool moded = fchmod(descriptor, mode_i & 0777) == 0;
    close(descriptor);
    // A file with the wrong mode is not left behind.
    if (!moded)
        unlink(specification_i.GetOperatingSystemPathname().GetCStringAccess());
    return moded;
}

OXAUInt32 OXAFile::Read(OXAUInt32 offset_i, OXAUInt32 count_i, void* destination_o)
{
    myPosition = offset_i;
    if (!IsOpen() || fseeko(myStream, offset_i, SEEK_SET) != 0)
        return 0;
    OXAUInt32 done = static_cast<OXAUInt32>(fread(destination_o, 1, count_i, myStream));
    // Read(100, 50) that delivers only 20 bytes leaves the position at 120; a failed seek leaves
    // it at 100.
    myPosition += done;
    return done;
}

OXAUInt32 OXAFile::Write(OXAUInt32 offset_i, OXAUInt32 count_i, const void* source_i)
{
    myPosition = offset_i;
    if (!IsOpen() || fseeko(myStream, offset_i, SEEK_SET) != 0) {
        myWriteFailed = true;
        return 0;
    }
    OXAUInt32 done = static_cast<OXAUInt32>(fwrite(source_i, 1, count_i, myStream));
    // A later good write does not clear this mark, so one check after a series of writes is
    // enough; Open resets it.
    if (done < count_i)
        myWriteFailed = true;
    myPosition += done;
    return done;
}

OXAUInt32 OXAFile::GetSize()
{
    if (!IsOpen() || fseeko(myStream, 0, SEEK_END) != 0)
        return 0;
    // The seek to the end also pushes out buffered output, so bytes just written are counted.
    off_t end = ftello(myStream);
    return end < 0 ? 0 : static_cast<OXAUInt32>(end);
}

bool OXAFile::SetSize(OXAUInt32 size_i)
{
    // Flushed first, or bytes still in the buffer could be written after the cut and lengthen the
    // file again.
    return IsOpen() && fflush(myStream) == 0 && ftruncate(fileno(myStream), size_i) == 0;
}

bool OXAFile::Flush()
{
    // fflush only hands the bytes to the system; fsync waits until they reach the device.
    return IsOpen() && fflush(myStream) == 0 && fsync(fileno(myStream)) == 0;
}

bool OXAFile::Lock()
{
    return IsOpen() && LockWholeFile(myStream, F_WRLCK, F_SETLKW);
}

bool OXAFile::UnLock()
{
    return IsOpen() && LockWholeFile(myStream, F_UNLCK, F_SETLK);
}

bool OXAFile::LockOpenFile(OpenFileLockKind kind_i)
{
    // Unlike Lock, flock ties the lock to this opening of the file, so two streams in one process
    // exclude each other too. The call waits until the lock is granted.
    if (!IsOpen())
        return false;
    int result;
    do
        result = flock(fileno(myStream), kind_i == kExclusiveLock ? LOCK_EX : LOCK_SH);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool OXAFile::UnLockOpenFile()
{
    // What a writer leaves in the stream must be in the file before another
    // holder reads it.
    return IsOpen() && fflush(myStream) == 0 && flock(fileno(myStream), LOCK_UN) == 0;
}
