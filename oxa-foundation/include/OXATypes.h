// Fixed-width number types and four-character codes shared by the whole system.
#ifndef OXATYPES_H
#define OXATYPES_H

#include <cstddef>
#include <cstdint>

typedef int8_t OXASInt8;
typedef uint8_t OXAUInt8;
typedef int16_t OXASInt16;
typedef uint16_t OXAUInt16;
typedef int32_t OXASInt32;
typedef uint32_t OXAUInt32;
typedef int64_t OXASInt64;
typedef uint64_t OXAUInt64;
typedef bool OXABoolean;

// A four-character code ('MTag', 'Equ ') as the 32-bit big-endian number the
// classic multi-character literal gave, without the compiler warning.
typedef OXAUInt32 OXAFourCharCode;

// Result of every core service and module call: 0 for success, otherwise a
// four-character code ('MBtS', 'MNtF', ...).
typedef OXAUInt32 OXAAPI_Status;

constexpr OXAFourCharCode OXA_FCC(const char (&code_i)[5])
{
    return (static_cast<OXAUInt32>(static_cast<unsigned char>(code_i[0])) << 24) |
           (static_cast<OXAUInt32>(static_cast<unsigned char>(code_i[1])) << 16) |
           (static_cast<OXAUInt32>(static_cast<unsigned char>(code_i[2])) << 8) |
           static_cast<OXAUInt32>(static_cast<unsigned char>(code_i[3]));
}

// "Everything up to the end" as a length, count or maximum; "the end" as an offset.
constexpr OXAUInt32 kOXAToEnd = 0xFFFFFFFFu;

#endif
