#include "OXAPreferencesFile.h"

#include "OXAFile.h"
#include "OXAFileReplacement.h"
#include "OXAFileStream.h"
#include "OXAPreferencesFileTokenizer.h"
#include "OXAStringStream.h"

#include <exception>
#include <memory>
#include <sys/stat.h>

namespace {

// Each pass that finds the target replaced means another process finished a
// save meanwhile; this many in a row means something keeps replacing it.
const int kLockAttempts = 100;

// The whole-file write lock on the target as it stands at the path. A save
// replaces the file, so a lock granted on a file that is no longer the one
// at the path is worthless: it is dropped and taken again on the new one.
std::unique_ptr<OXAFile> LockTarget(const OXAFileSpecification& file_i)
{
    const OXAString path = file_i.GetOperatingSystemPathname();
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (!file_i.Exists())
            OXAFile::Create(file_i, OXAFile::kPrivateFileMode);
        std::unique_ptr<OXAFile> file = OXAFile::Open(file_i, OXAFile::kWritePermission, false);
        if (!file || !file->Lock())
            return nullptr;
        struct stat locked = {};
        struct stat current = {};
        if (fstat(fileno(file->GetOperatingSystemFileReference()), &locked) != 0)
            return nullptr;
        if (stat(path.GetCStringAccess(), &current) == 0 && current.st_dev == locked.st_dev &&
            current.st_ino == locked.st_ino)
            return file;
    }
    return nullptr;
}

OXAString ReadWholeFile(const OXAFileSpecification& file_i)
{
    OXAFileStream stream(file_i, OXAPreferencesFile::kReadBufferSize);
    OXAString contents;
    char buffer[4096];
    OXAUInt32 count = 0;
    char byte = 0;
    while (stream.GetNextByte(byte)) {
        buffer[count++] = byte;
        if (count == sizeof buffer) {
            contents.Append(buffer, count);
            count = 0;
        }
    }
    contents.Append(buffer, count);
    return contents;
}

} // namespace

bool OXAPreferencesFile::Save(const OXAPreferences& preferences_i, const OXAFileSpecification& file_i)
{
    return Save(preferences_i.GetRootContainer(), file_i);
}

bool OXAPreferencesFile::Save(const OXAPreferencesContainer& root_i, const OXAFileSpecification& file_i)
{
    const OXAString text = root_i.GetStringRepresentation(0);
    std::unique_ptr<OXAFile> lock = LockTarget(file_i);
    if (!lock)
        return false;
    // The lock goes when the old file is closed, after the rename.
    // It holds the enciphered passwords: the server's alone.
    return OXAFileReplacement::Save(file_i, text, OXAFile::kPrivateFileMode, OXAFileReplacement::kPrivateAccess);
}

OXAUInt64 OXAPreferencesFile::GetChecksum(const OXAString& contents_i)
{
    OXAUInt64 sum = 0;
    const char* bytes = contents_i.GetCStringAccess();
    for (OXAUInt32 i = 0; i < contents_i.GetLength(); ++i) {
        const OXAUInt64 byte = static_cast<OXAUInt8>(bytes[i]);
        sum += byte;
        sum ^= byte & 6;
    }
    return sum & ~static_cast<OXAUInt64>(0x10000);
}

OXAUInt64 OXAPreferencesFile::GetChecksum(const OXAFileSpecification& file_i)
{
    return GetChecksum(ReadWholeFile(file_i));
}

bool OXAPreferencesFile::Load(OXAPreferences& preferences_io, const OXAFileSpecification& file_i)
{
    try {
        // One read serves the checksum and the parse, so the checksum stored
        // is always that of the bytes the tree was read from.
        const OXAString contents = ReadWholeFile(file_i);
        const OXAUInt64 previous = preferences_io.GetFileChecksum();
        const OXAUInt64 checksum = GetChecksum(contents);
        preferences_io.SetFileChecksum(checksum);
        if (checksum == previous)
            return true;
        OXADomainPreferencesContainer& domains = preferences_io.GetDomainPreferencesContainer();
        domains.Reset();
        OXAStringStream stream(contents);
        OXAPreferencesFileTokenizer reader(stream, &preferences_io, &preferences_io.GetModuleManagerPreferences(),
                                           &domains);
        const bool populated = reader.PopulatePreferencesContainer(&preferences_io.GetRootContainer());
        OXAPreferencesBaseObject::NoteChange();
        return populated;
    } catch (const OXAException&) {
        OXAPreferencesBaseObject::NoteChange();
        return false;
    } catch (const std::exception&) {
        OXAPreferencesBaseObject::NoteChange();
        return false;
    }
}
