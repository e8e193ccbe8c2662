// The system's source of random numbers: session keys, CFB prefixes, salts,
// session tokens and the modules' random choices.
//
// Every number comes from the operating system's secure generator (getrandom),
// so children of a forking server never share a sequence and building an
// object restarts nothing. The objects hold no state; any number of them may
// be used from any thread without a lock.
//
// Failure: when the operating system gives no random bytes the process stops
// with an invariant report; it never falls back to a predictable sequence.
#ifndef OXARANDOMNUMBER_H
#define OXARANDOMNUMBER_H

#include "OXAObject.h"
#include "OXATypes.h"

class OXARandomNumber : public OXAObject {
public:
    OXARandomNumber();
    ~OXARandomNumber() override;

    // The next number, from 0 to 2^31 - 1.
    OXASInt64 GetNextNumber();

    // Fills count_i bytes with random bytes.
    static void GetRandomBytes(void* bytes_o, OXAUInt32 count_i);

    // Test seam: a fixture that must be byte-exact installs its own source of
    // bytes; null restores the operating system's generator. Process-wide.
    typedef void (*ByteSource)(void* bytes_o, OXAUInt32 count_i);
    static void SetByteSourceForTesting(ByteSource source_i);
};

#endif
