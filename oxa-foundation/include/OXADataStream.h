// The byte-reader interface: code that consumes bytes one at a time takes an
// OXADataStream and does not care where the bytes come from.
//
// GetNextByte is a read-only operation although it advances the reader, so a
// stream passed as a const reference can still be consumed. A stream object
// belongs to one thread at a time.
#ifndef OXADATASTREAM_H
#define OXADATASTREAM_H

#include "OXAObject.h"

class OXAString;

class OXADataStream : public OXAObject
{
public:
    ~OXADataStream() override;

    // True with the next byte in byte_o (and the reader advanced); false when
    // no byte remains, byte_o unchanged.
    virtual bool GetNextByte(char& byte_o) const = 0;

    // The bytes not read yet, all at once, and the reader moved past them:
    // true with their address and count (valid while the stream lives), and
    // in whole_o the string they are the whole value of (null when they are
    // not); false, nothing read, when the stream does not keep its bytes in
    // memory. For readers that scan a block rather than a byte at a time;
    // the default answers false.
    virtual bool TakeRemainingBytes(const char*& bytes_o, OXAUInt32& count_o, const OXAString*& whole_o) const;
};

#endif
