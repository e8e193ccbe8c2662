// A byte reader (OXADataStream) over a file, read in blocks of a size the
// creator chooses (1024 bytes for page files, 64000 for the preferences file).
//
// The file is opened read-only at construction; one that does not open gives
// a stream without bytes (the constructor does not report it). The number of
// bytes to read is fixed then: what another writer appends later is not read.
// A read error ends the stream. The stream owns its file object and buffer.
// One thread at a time.
#ifndef OXAFILESTREAM_H
#define OXAFILESTREAM_H

#include "OXABuffer.h"
#include "OXADataStream.h"
#include "OXAFile.h"
#include "OXAFileSpecification.h"

#include <memory>

class OXAFileStream : public OXADataStream
{
public:
    // A buffer size of 0 is taken as 1.
    OXAFileStream(const OXAFileSpecification& specification_i, OXAUInt32 bufferSize_i);
    OXAFileStream(const OXAFileStream&) = delete;
    OXAFileStream& operator=(const OXAFileStream&) = delete;
    ~OXAFileStream() override;

    bool GetNextByte(char& byte_o) const override;

private:
    OXAFileSpecification mySpecification;
    std::unique_ptr<OXAFile> myFile;
    mutable OXAUInt32 myRefillOffset = 0;
    mutable OXAUInt32 myUnreadFileByteCount = 0;
    mutable OXAUInt32 myBufferedByteCount = 0;
    OXAUInt32 myBufferSize;
    OXABuffer myBuffer;
    mutable OXAUInt32 myCursor = 0;
};

#endif
