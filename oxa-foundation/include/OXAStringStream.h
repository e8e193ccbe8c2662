// A byte reader over a string.
//
// The stream shares the given string's value, so later changes to the
// caller's string do not reach it. Bytes are read to the full length, 0 bytes
// included.
#ifndef OXASTRINGSTREAM_H
#define OXASTRINGSTREAM_H

#include "OXADataStream.h"
#include "OXAString.h"

class OXAStringStream : public OXADataStream
{
public:
    explicit OXAStringStream(const OXAString& string_i);

    bool GetNextByte(char& byte_o) const override;
    bool TakeRemainingBytes(const char*& bytes_o, OXAUInt32& count_o, const OXAString*& whole_o) const override;
    // Moves the reader to offset_i; false (reader unchanged) when the offset
    // is at or past the length.
    bool SetByteOffset(OXAUInt32 offset_i);

private:
    const OXAString myString;
    mutable OXAUInt32 myCursor = 0;
};

#endif
