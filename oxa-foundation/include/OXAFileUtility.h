// File operations built on the file objects: copying a file's bytes.
//
// No state; any thread (each call works on its own files).
#ifndef OXAFILEUTILITY_H
#define OXAFILEUTILITY_H

#include "OXAFileSpecification.h"
#include "OXATypes.h"

class OXAFileUtility
{
public:
    // Copies the bytes of source_i to destination_i. False when the source
    // is not an existing file, when both paths are the same text, when the
    // destination exists and overwrite_i is false (or it is not a file),
    // when a read or write fails, or when the bytes copied do not come to the
    // source's size (it changed meanwhile). The copy is written beside the
    // destination and renamed over it at the end, so a failed copy leaves no
    // destination behind, or the old one unchanged. A new destination gets
    // mode_i, its missing folders folderMode_i (less the file-creation mask);
    // a replaced one keeps its mode.
    static bool CopyFile(const OXAFileSpecification& source_i, OXAFileSpecification& destination_i,
                         bool overwrite_i, OXAUInt32 mode_i = 0666, OXAUInt32 folderMode_i = 0777);

    // Bytes moved per read and write.
    static constexpr OXAUInt32 kCopyBlockSize = 4096;
};

#endif
