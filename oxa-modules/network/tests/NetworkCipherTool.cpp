// oxatest-network-cipher KEY TEXT: the web mail password cipher's text
// deciphered under the key (its first 16 bytes), for the end-to-end test to
// read what the module stored. Prints the plain text; exit status 1 when the
// text does not decipher under the key.
#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXAString.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s KEY TEXT\n", argv[0]);
        return 2;
    }
    const size_t keyLength = std::strlen(argv[1]) < 16 ? std::strlen(argv[1]) : 16;
    OXABuffer data;
    if (!OXACryptor::CRDecrypt(OXAString(argv[2]), data, argv[1], static_cast<OXAUInt16>(keyLength)))
        return 1;
    OXAUInt32 length = data.GetSize();
    const char* bytes = static_cast<const char*>(data.GetAddress());
    while (length > 0 && bytes[length - 1] == '\0')
        --length;
    std::fwrite(bytes, 1, length, stdout);
    return 0;
}
