// A byte reader over a caller's memory block.
//
// The block is neither copied nor owned: the caller keeps it alive and
// unchanged while the stream is read. A null block or a size of 0 gives no
// byte.
#ifndef OXABUFFERSTREAM_H
#define OXABUFFERSTREAM_H

#include "OXADataStream.h"

class OXABufferStream : public OXADataStream
{
public:
    OXABufferStream(const void* blockAddress_i, OXAUInt32 size_i);

    bool GetNextByte(char& byte_o) const override;
    bool TakeRemainingBytes(const char*& bytes_o, OXAUInt32& count_o, const OXAString*& whole_o) const override;

private:
    const char* myStart;
    OXAUInt32 mySize;
    mutable OXAUInt32 myCursor = 0;
};

#endif
