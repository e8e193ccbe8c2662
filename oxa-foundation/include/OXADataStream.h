// The byte-reader interface: code that consumes bytes one at a time takes an
// OXADataStream and does not care where the bytes come from.
//
// GetNextByte is a read-only operation although it advances the reader, so a
// stream passed as a const reference can still be consumed. A stream object
// belongs to one thread at a time.
#ifndef OXADATASTREAM_H
#define OXADATASTREAM_H

#include "OXAObject.h"

class OXADataStream : public OXAObject
{
public:
    ~OXADataStream() override;

    // True with the next byte in byte_o (and the reader advanced); false when
    // no byte remains, byte_o unchanged.
    virtual bool GetNextByte(char& byte_o) const = 0;
};

#endif
