// The preferences reader on any file, into a fresh tree as the core's load
// makes it: whatever it makes must write out, read back into another fresh
// tree and write out again as the same bytes.
#include "OXAFuzzSupport.h"

#include "OXAPreferences.h"
#include "OXAPreferencesFileTokenizer.h"
#include "OXAStringStream.h"

namespace {

OXAString ReadAndWrite(const OXAString& file_i)
{
    OXAPreferences preferences;
    OXADomainPreferencesContainer& domains = preferences.GetDomainPreferencesContainer();
    domains.Reset();
    {
        OXAStringStream stream(file_i);
        OXAPreferencesFileTokenizer reader(stream, &preferences, &preferences.GetModuleManagerPreferences(), &domains);
        reader.PopulatePreferencesContainer(&preferences.GetRootContainer());
    }
    return preferences.GetRootContainer().GetStringRepresentation(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data_i, std::size_t size_i)
{
    const OXAString once = ReadAndWrite(OXAFuzzBytes(data_i, size_i));
    const OXAString twice = ReadAndWrite(once);
    if (!OXAFuzzSame(once, twice)) {
        std::fputs("written once:\n", stderr);
        std::fwrite(once.GetCStringAccess(), 1, once.GetLength(), stderr);
        std::fputs("written again:\n", stderr);
        std::fwrite(twice.GetCStringAccess(), 1, twice.GetLength(), stderr);
        OXA_FUZZ_CHECK(OXAFuzzSame(once, twice));
    }
    return 0;
}
