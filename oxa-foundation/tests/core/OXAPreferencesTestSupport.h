// Helpers shared by the tests of the preference classes: the file text of a
// tree, and reading such a text back through the file reader.
#ifndef OXAPREFERENCESTESTSUPPORT_H
#define OXAPREFERENCESTESTSUPPORT_H

#include "OXAPreferences.h"
#include "OXAPreferencesFileTokenizer.h"
#include "OXAStoredSecret.h"
#include "OXAStringStream.h"

#include <cstdlib>
#include <string>
#include <vector>

// The tests expect the built-in password and key, whatever the shell that
// runs them holds; cleared before anything reads them.
inline const bool ourBuiltInSecretSettings = [] {
    unsetenv(OXAStoredSecret::kAdminPasswordSetting);
    unsetenv(OXAStoredSecret::kAdminPasswordKeySetting);
    return true;
}();

inline std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// The tokens of a list, in order.
inline std::vector<std::string> Tokens(const OXATokenizedString& list_i)
{
    std::vector<std::string> tokens;
    for (OXAUInt32 i = 0; i < list_i.GetTokenCount(); ++i)
        tokens.push_back(Text(list_i[i]));
    return tokens;
}

inline OXAString Bytes(const std::string& text_i)
{
    return OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size()));
}

// What the file writer makes of the whole tree.
inline std::string Written(const OXAPreferences& preferences_i)
{
    return Text(preferences_i.GetRootContainer().GetStringRepresentation(0));
}

// Merges a file text into the tree as a load does after its reset.
inline bool Read(OXAPreferences& preferences_io, const std::string& file_i)
{
    OXAStringStream stream(Bytes(file_i));
    OXAPreferencesFileTokenizer reader(stream, &preferences_io, &preferences_io.GetModuleManagerPreferences(),
                                       &preferences_io.GetDomainPreferencesContainer());
    return reader.PopulatePreferencesContainer(&preferences_io.GetRootContainer());
}

// The file a fresh tree writes.
constexpr char kFreshFile[] = "<OXA2>\n"
                              "\t<modules>\n"
                              "\t\tdisableAllModules=\"no\"\n"
                              "\t</modules>\n"
                              "\t<domains>\n"
                              "\t\t<domain name=\"Default Domain\">\n"
                              "\t\t\tvalidDomains=\"*\"\n"
                              "\t\t\t<regions>\n"
                              "\t\t\t\t<region path=\"/\">\n"
                              "\t\t\t\t\tshowUnprocessedTags=\"no\"\n"
                              "\t\t\t\t</region>\n"
                              "\t\t\t</regions>\n"
                              "\t\t</domain>\n"
                              "\t</domains>\n"
                              "</OXA2>\n";

#endif
