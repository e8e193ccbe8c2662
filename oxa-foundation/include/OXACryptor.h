// Static codecs and ciphers of the foundation.
//
// OXACryptor has no instances and no state: every function touches only its
// arguments and constant tables, so all are re-entrant. Output buffers are
// replaced, not appended to.
#ifndef OXACRYPTOR_H
#define OXACRYPTOR_H

#include "OXABuffer.h"
#include "OXATypes.h"

class OXACryptor
{
public:
    OXACryptor() = delete;

    // SHA-1 ------------------------------------------------------------------

    // The digest buffer becomes 21 bytes: the 20 digest bytes and a zero byte.
    static void SHA1Compute(const OXABuffer& data_i, OXABuffer& digest_o);
    // True when the digest of the data equals the first 20 bytes of the digest
    // buffer; false when that buffer holds fewer than 20.
    static bool SHA1Verify(const OXABuffer& data_i, const OXABuffer& digest_i);
};

#endif
