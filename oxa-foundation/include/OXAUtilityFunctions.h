// Plain helpers for C strings and memory blocks, and the names the module
// host derives from a module's identity. Re-entrant; nothing here fails
// except an allocation of the string layer.
#ifndef OXAUTILITYFUNCTIONS_H
#define OXAUTILITYFUNCTIONS_H

#include "OXAString.h"

// Bytes before the first NUL (0 for null).
OXAUInt32 OXAUtilGetCStringLength(const char* text_i);

// Moves byteCount_i bytes; the blocks may overlap.
void OXAUtilCopyBuffer(const void* source_i, void* destination_o, OXAUInt32 byteCount_i);

// The same move, then a 0 at destination_o[byteCount_i]; the destination must
// hold byteCount_i + 1 bytes.
void OXAUtilCopyAndTerminateBuffer(const void* source_i, void* destination_o, OXAUInt32 byteCount_i);

// Action name of a module: the version cut at its first blank, name + version
// + suffix in upper case without blanks, URL-encoded without the path
// characters ("Basket", "2.1 beta", "" gives "BASKET2.1").
OXAString OXAUtilGetModuleActionResponseString(const OXAString& moduleName_i, const OXAString& moduleVersion_i,
                                               const OXAString& suffix_i);

// Normalised name: TAB, CR, LF and blanks removed, ',' and '.' turned into
// '_', upper case, URL-encoded without the path characters
// ("My Module, v.2" gives "MYMODULE_V_2").
OXAString OXAUtilGetNormalizedString(const OXAString& text_i);

#endif
