// The forms of a typed value buffer that modules hand to the database engine
// (record keys, field values): the value word next to the buffer.
#ifndef OXADATABASEBUFFERTYPES_H
#define OXADATABASEBUFFERTYPES_H

#include "OXATypes.h"

constexpr OXAUInt32 kOXABufferTypeCountedText = 0x10000000u; // size bytes of text
constexpr OXAUInt32 kOXABufferTypeText = 0x20000000u;        // size bytes of text (NUL not counted)
constexpr OXAUInt32 kOXABufferTypeUnsigned = 0x30000000u;    // unsigned 32-bit
constexpr OXAUInt32 kOXABufferTypeSigned = 0x40000000u;      // signed 32-bit
constexpr OXAUInt32 kOXABufferTypeDouble = 0x50000000u;      // 8-byte IEEE double

#endif
