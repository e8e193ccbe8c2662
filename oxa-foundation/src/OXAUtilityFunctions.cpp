/*
 * Provides a C-string length that accepts null, raw buffer copies, and two builders of upper-case,
 * URL-encoded names. Each builder first cleans a copy of its input in its own way and then passes
 * it to UpperCaseURLName for the shared last steps.
 */
#include "OXAUtilityFunctions.h"

#include "OXAStringUtility.h"

#include <cstring>
#include <initializer_list>

OXAUInt32 OXAUtilGetCStringLength(const char* text_i)
{
    return text_i ? static_cast<OXAUInt32>(std::strlen(text_i)) : 0;
}

void OXAUtilCopyBuffer(const void* source_i, void* destination_o, OXAUInt32 byteCount_i)
{
    // The two ranges may overlap, as memmove allows for that. With a count of 0 neither pointer is
    // used.
    if (byteCount_i)
        std::memmove(destination_o, source_i, byteCount_i);
}

void OXAUtilCopyAndTerminateBuffer(const void* source_i, void* destination_o, OXAUInt32 byteCount_i)
{
    OXAUtilCopyBuffer(source_i, destination_o, byteCount_i);
    // The destination needs room for byteCount_i + 1 bytes, even when the count is 0.
    static_cast<char*>(destination_o)[byteCount_i] = 0;
}

namespace {

OXAString UpperCaseURLName(OXAString name_i)
{
    name_i.ConvertToUppercase();
    name_i.ReplaceAll(' ', OXAString());
    OXAStringUtility::URLEncode(name_i, false);
    return name_i;
}

}  // namespace

OXAString OXAUtilGetModuleActionResponseString(const OXAString& moduleName_i, const OXAString& moduleVersion_i,
                                               const OXAString& suffix_i)
{
    OXAString version(moduleVersion_i);
    OXAUInt32 blank = 0;
    // Only the part before the first blank is kept: "2.1 beta" becomes "2.1".
    if (version.Find(' ', 0, kOXAToEnd, 0, blank))
        version.RemoveSubstring(blank, kOXAToEnd);
    return UpperCaseURLName(moduleName_i + version + suffix_i);
}

OXAString OXAUtilGetNormalizedString(const OXAString& text_i)
{
    OXAString name(text_i);
    const OXAString nothing;
    const OXAString underscore("_");
    for (char removed : {'\t', '\r', '\n'})
        name.ReplaceAll(removed, nothing);
    name.ReplaceAll(',', underscore);
    name.ReplaceAll('.', underscore);
    return UpperCaseURLName(name);
}
