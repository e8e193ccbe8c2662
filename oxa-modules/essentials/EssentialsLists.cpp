/*
 * Turns a listing tag's mode into an EssentialsListKind and its delimiter, then builds the list
 * one item at a time in a string the caller owns. The caller resolves kind and delimiter once and
 * passes both to each append; no state is kept here between calls.
 */
#include "EssentialsLists.h"

#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

// The header's extern declarations give these constants external linkage; a namespace-scope const
// would otherwise be private to this file.
const OXAModuleParameterName kEssentialsNameParameter("name");
const OXAModuleParameterName kEssentialsDefaultValueParameter("defaultValue");
const OXAModuleParameterName kEssentialsModeParameter("mode");
const OXAModuleParameterName kEssentialsDelimiterParameter("delimiter");

namespace {

const OXAStringID kReturnAllNames("returnAllNames", kOXAIgnoreCase);
const OXAStringID kReturnAllValues("returnAllValues", kOXAIgnoreCase);
const OXAStringID kReturnAll("returnAll", kOXAIgnoreCase);

} // namespace

EssentialsListKind EssentialsGetListKind(const OXAStringID& mode_i)
{
    if (mode_i == kReturnAllNames)
        return kEssentialsListNames;
    if (mode_i == kReturnAllValues)
        return kEssentialsListValues;
    if (mode_i == kReturnAll)
        return kEssentialsListPairs;
    return kEssentialsListNone;
}

OXAString EssentialsGetListDelimiter(OXAModuleInfo* info_i, const OXAStringID& mode_i)
{
    OXAString delimiter;
    OXAGlueGetTagParameter(info_i, kEssentialsDelimiterParameter, 0, delimiter,
                           OXAString(mode_i == kReturnAll ? "\r\n" : ","));
    // A tag author's typed \n becomes a real line feed here. The built-in defaults hold no
    // backslash, so they pass through unchanged.
    OXAStringUtility::UnescapeString(delimiter, true);
    return delimiter;
}

void EssentialsAppendListItem(OXAString& list_io, const OXAString& delimiter_i, EssentialsListKind kind_i,
                              const OXAString& name_i, const OXAString& value_i)
{
    // Emptiness is judged by the text, not by an item count: "" then "b" gives "b", while "a" then
    // "b" gives "a,b".
    if (list_io.IsNotEmpty())
        list_io << delimiter_i;
    switch (kind_i) {
    case kEssentialsListNames:
        list_io << name_i;
        break;
    case kEssentialsListValues:
        list_io << value_i;
        break;
    case kEssentialsListPairs:
        list_io << name_i << ": " << value_i;
        break;
    case kEssentialsListNone:
        break;
    }
}
