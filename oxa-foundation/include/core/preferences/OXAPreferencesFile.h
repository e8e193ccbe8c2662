// Saving the preference tree to its file and loading it back.
//
// Save writes the root's block (GetStringRepresentation at level 0) as the
// file's whole contents, atomically: under a whole-file
// write lock on the target, a temporary file beside it gets the text, every
// write is checked, it is pushed to the disk and renamed over the target.
// Any failure answers false and leaves the old file as it was, so a caller
// that saves the "-Backup" twin first can keep the primary when that fails.
//
// Load compares the file's checksum with the one the global preferences hold
// from the previous load and stores the new one there whatever happens next; an unchanged file answers
// true without being parsed. Otherwise every domain but the default one is
// removed, the default one is emptied back to a new domain's contents, and the
// file is merged into the tree (OXAPreferencesFileTokenizer), so the domains
// read again are those a fresh tree would read; the answer is false when the
// file is missing, unreadable or has no root pair, and the domains are then
// those of a fresh tree.
//
// Thread safety: the lock holds back other processes only; in one process,
// saves and loads are serialised by the callers (see OXAPreferencesContainer).
#ifndef OXAPREFERENCESFILE_H
#define OXAPREFERENCESFILE_H

#include "OXAFileSpecification.h"
#include "OXAPreferences.h"

class OXAPreferencesFile
{
public:
    OXAPreferencesFile() = delete;

    // Bytes read at a time.
    static constexpr OXAUInt32 kReadBufferSize = 64000;

    static bool Save(const OXAPreferences& preferences_i, const OXAFileSpecification& file_i);
    // Any tree: the file holds exactly the container's block.
    static bool Save(const OXAPreferencesContainer& root_i, const OXAFileSpecification& file_i);

    static bool Load(OXAPreferences& preferences_io, const OXAFileSpecification& file_i);

    // Sum of the bytes, each also XORed in ANDed with 6, bit 16 cleared; a
    // missing or unreadable file sums as empty (0).
    static OXAUInt64 GetChecksum(const OXAString& contents_i);
    static OXAUInt64 GetChecksum(const OXAFileSpecification& file_i);
};

#endif
