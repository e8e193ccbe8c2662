// Helpers shared by the fuzz targets (libFuzzer, built with -DOXA_FUZZ=ON):
// the input as bytes, split into the pieces a target needs, and the check
// that turns a broken property into a finding.
//
// A fuzz target is a program of its own; everything here is for one thread.
#ifndef OXAFUZZSUPPORT_H
#define OXAFUZZSUPPORT_H

#include "OXAString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

// A property that must hold for every input: a failure aborts, which
// libFuzzer reports with the input that caused it.
#define OXA_FUZZ_CHECK(condition_i)                                                              \
    do {                                                                                         \
        if (!(condition_i)) {                                                                    \
            std::fprintf(stderr, "FUZZ CHECK FAILED at %s:%d: %s\n", __FILE__, __LINE__, #condition_i); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (false)

// Reads an input front to back: single bytes for choices, pieces up to a
// separator byte, and the rest. Past the end it gives zeros and empty texts.
class OXAFuzzInput
{
public:
    OXAFuzzInput(const std::uint8_t* data_i, std::size_t size_i)
        : myData(reinterpret_cast<const char*>(data_i)), mySize(size_i)
    {
    }

    std::uint8_t TakeByte()
    {
        return myOffset < mySize ? static_cast<std::uint8_t>(myData[myOffset++]) : 0;
    }

    // The bytes up to the next separator (which is skipped), or to the end.
    OXAString TakePiece(char separator_i = '\0')
    {
        const std::size_t start = myOffset;
        while (myOffset < mySize && myData[myOffset] != separator_i)
            ++myOffset;
        const OXAString piece(myData + start, static_cast<OXAUInt32>(myOffset - start));
        if (myOffset < mySize)
            ++myOffset;
        return piece;
    }

    OXAString TakeRest()
    {
        const OXAString rest(myData + myOffset, static_cast<OXAUInt32>(mySize - myOffset));
        myOffset = mySize;
        return rest;
    }

    bool IsAtEnd() const { return myOffset >= mySize; }

private:
    const char* myData;
    std::size_t mySize;
    std::size_t myOffset = 0;
};

inline OXAString OXAFuzzBytes(const std::uint8_t* data_i, std::size_t size_i)
{
    return OXAString(reinterpret_cast<const char*>(data_i), static_cast<OXAUInt32>(size_i));
}

inline bool OXAFuzzSame(const OXAString& first_i, const OXAString& second_i)
{
    return first_i.GetLength() == second_i.GetLength() &&
           std::string(first_i.GetCStringAccess(), first_i.GetLength()) ==
               std::string(second_i.GetCStringAccess(), second_i.GetLength());
}

// A folder of its own below the system's temporary folder, made once per
// process and removed when the process ends normally.
inline const std::string& OXAFuzzTemporaryFolder()
{
    // The path is kept in storage without a destructor: the removal runs at
    // exit, after the static strings are gone.
    static char path[] = "/tmp/oxa-fuzz-XXXXXX";
    static const std::string folder = [] {
        if (!mkdtemp(path)) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        });
        return std::string(path);
    }();
    return folder;
}

#endif
