#include "OXACryptor.h"

#include "OXASHA1.h"

void OXACryptor::SHA1Compute(const OXABuffer& data_i, OXABuffer& digest_o)
{
    OXAUInt8* digest = static_cast<OXAUInt8*>(digest_o.SetSize(kOXASHA1DigestSize + 1, OXABuffer::kZeroFill));
    OXASHA1Compute(data_i.GetAddress(), data_i.GetSize(), digest);
    digest[kOXASHA1DigestSize] = 0;
}

bool OXACryptor::SHA1Verify(const OXABuffer& data_i, const OXABuffer& digest_i)
{
    if (digest_i.GetSize() < kOXASHA1DigestSize)
        return false;
    return OXASHA1Verify(data_i.GetAddress(), data_i.GetSize(), static_cast<const OXAUInt8*>(digest_i.GetAddress()));
}
