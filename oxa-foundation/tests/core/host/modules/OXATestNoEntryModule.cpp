// A library built like a tag module that lacks the entry point.
#include "OXAString.h"

namespace {

// Something of the foundation, so the library is more than empty.
OXAUInt32 GetGreetingLength()
{
    return OXAString("no entry point here").GetLength();
}

[[maybe_unused]] const OXAUInt32 ourGreetingLength = GetGreetingLength();

} // namespace
