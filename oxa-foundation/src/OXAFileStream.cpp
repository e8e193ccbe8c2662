/*
 * Hands out a file byte by byte from a buffer that is refilled at rising offsets. The size is
 * taken once on opening, so bytes appended later are not delivered.
 */
#include "OXAFileStream.h"

#include "OXADebug.h"

// A buffer size of 0 becomes 1, as an empty buffer could never be filled. myBuffer is sized from
// myBufferSize, which must therefore be declared before it.
OXAFileStream::OXAFileStream(const OXAFileSpecification& specification_i, OXAUInt32 bufferSize_i)
    : mySpecification(specification_i),
      myBufferSize(bufferSize_i == 0 ? 1 : bufferSize_i),
      myBuffer(myBufferSize, 0)
{
    myFile = OXAFile::Open(mySpecification, OXAFile::kReadOnlyPermission, true);
    if (myFile)
        myUnreadFileByteCount = myFile->GetSize();
}

OXAFileStream::~OXAFileStream() = default;

bool OXAFileStream::GetNextByte(char& byte_o) const
{
    if (myBufferedByteCount == 0) {
        if (myUnreadFileByteCount == 0)
            return false;
        OXA_ASSERT_POINTER(myFile);
        myCursor = 0;
        // Ten bytes through a buffer of four are read as 4, 4 and 2.
        OXAUInt32 wanted = myUnreadFileByteCount < myBufferSize ? myUnreadFileByteCount : myBufferSize;
        OXAUInt32 count = myFile->Read(myRefillOffset, wanted, myBuffer.GetAddress());
        // A read that yields nothing ends the stream for good, so later calls do not try again.
        if (count == 0) {
            myUnreadFileByteCount = 0;
            return false;
        }
        myRefillOffset += count;
        myUnreadFileByteCount -= count;
        myBufferedByteCount = count;
    }
    byte_o = static_cast<const char*>(myBuffer.GetAddress())[myCursor++];
    --myBufferedByteCount;
    return true;
}
