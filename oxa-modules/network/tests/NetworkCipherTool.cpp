// oxatest-network-cipher KEY TEXT: the web mail password cipher's text opened
// under the key, for the end-to-end tests to read what the module stored.
// KEY is the key's text, or "@" and the path of a key file (the
// installation's "OXA-Files/OXA-Module-Key"). Prints the plain text; exit
// status 1 when the text does not open under the key.
#include "EmailClientCipher.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s KEY|@KEYFILE TEXT\n", argv[0]);
        return 2;
    }
    std::string key = argv[1];
    if (!key.empty() && key[0] == '@') {
        std::ifstream file(key.substr(1), std::ios::binary);
        key.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    OXAString plain;
    if (!OXAModuleOpenWithKey(OXAString(key.data(), static_cast<OXAUInt32>(key.size())), kEmailClientKey.setting,
                              OXAString(argv[2]), plain))
        return 1;
    std::fwrite(plain.GetCStringAccess(), 1, plain.GetLength(), stdout);
    return 0;
}
