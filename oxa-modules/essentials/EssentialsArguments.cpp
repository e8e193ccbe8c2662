// oxaPostArgument / oxaFieldContent and oxaPathArgument: one design over the
// host's two argument sets (posted form fields, query arguments of the URL),
// and AddPathArguments, the query text of the token tags' links.
#include "EssentialsLists.h"
#include "EssentialsModule.h"

#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"
#include "TOXADictionary.h"

namespace {

const OXAStringID kPathArgumentNameParameter("pathArgumentName", kOXAIgnoreCase);
const OXAStringID kPathArgumentValueParameter("pathArgumentValue", kOXAIgnoreCase);
// The session token's own argument, which a link carries only when asked.
const OXAString kTokenArgument("oxaToken");

// One of the host's two argument sets.
struct ArgumentSet
{
    bool (*getByName)(OXAModuleInfo*, const OXAString&, const unsigned int&, OXAString&, const OXAString&);
    bool (*getByIndex)(OXAModuleInfo*, const unsigned int&, OXAString&, OXAString&);
};
const ArgumentSet kPostArguments = {OXAGlueGetPostArgument, OXAGlueGetPostArgumentByIndex};
const ArgumentSet kPathArguments = {OXAGlueGetPathArgument, OXAGlueGetPathArgumentByIndex};

// The arguments come from the request: what goes back into the page must
// not run as tags. The joined text is made safe as a whole, so that no tag
// forms across two arguments.
OXAString PerformGetName(OXAModuleInfo* info_i, const ArgumentSet& set_i, const OXAString& name_i,
                         const OXAString& defaultValue_i, const OXAString& delimiter_i)
{
    OXAString result;
    OXAString value;
    for (unsigned int occurrence = 0; set_i.getByName(info_i, name_i, occurrence, value, defaultValue_i);
         ++occurrence)
        EssentialsAppendListItem(result, delimiter_i, kEssentialsListValues, OXAString(), value);
    OXAStringUtility::NeutralizeEngineTags(result);
    return result.IsEmpty() ? defaultValue_i : result;
}

OXAString PerformGetAll(OXAModuleInfo* info_i, const ArgumentSet& set_i, const OXAString& delimiter_i,
                        OXAUInt32 kind_i)
{
    OXAString result;
    OXAString name, value;
    for (unsigned int index = 0; set_i.getByIndex(info_i, index, name, value); ++index)
        EssentialsAppendListItem(result, delimiter_i, static_cast<EssentialsListKind>(kind_i), name, value);
    OXAStringUtility::NeutralizeEngineTags(result);
    return result;
}

OXAAPI_Status ProcessArgument(OXAModuleInfo* info_i, OXAString& output_io, const ArgumentSet& set_i)
{
    OXAString name, defaultValue;
    const bool hasName = OXAGlueGetTagParameter(info_i, kEssentialsNameParameter, 0, name, OXAString());
    OXAGlueGetTagParameter(info_i, kEssentialsDefaultValueParameter, 0, defaultValue, OXAString());
    OXAStringID mode;
    OXAGlueGetTagParameter(info_i, kEssentialsModeParameter, 0, mode, OXAStringID());
    // Nothing to read: the host reports the status in its own words.
    if (mode.GetString().IsEmpty() && !hasName)
        return kOXAStatusMissingRequiredParameter;
    const OXAString delimiter = EssentialsGetListDelimiter(info_i, mode);
    const EssentialsListKind kind = EssentialsGetListKind(mode);
    if (kind == kEssentialsListNone)
        output_io = PerformGetName(info_i, set_i, name, defaultValue, delimiter);
    else
        output_io = PerformGetAll(info_i, set_i, delimiter, kind);
    return kOXAStatusSuccess;
}

OXAString QueryText(const OXAString& text_i)
{
    return OXAStringUtility::GetURLEncodedString(text_i, false);
}

} // namespace

OXAAPI_Status ProcessPostArgument(OXAModuleInfo* info_i, OXAString& output_io)
{
    return ProcessArgument(info_i, output_io, kPostArguments);
}

OXAAPI_Status ProcessPathArgument(OXAModuleInfo* info_i, OXAString& output_io)
{
    return ProcessArgument(info_i, output_io, kPathArguments);
}

OXAString ProcessPostArgument_PerformGetName(OXAModuleInfo* info_i, OXAString name_i, OXAString defaultValue_i,
                                             OXAString delimiter_i)
{
    return PerformGetName(info_i, kPostArguments, name_i, defaultValue_i, delimiter_i);
}

OXAString ProcessPathArgument_PerformGetName(OXAModuleInfo* info_i, OXAString name_i, OXAString defaultValue_i,
                                             OXAString delimiter_i)
{
    return PerformGetName(info_i, kPathArguments, name_i, defaultValue_i, delimiter_i);
}

OXAString ProcessPostArgument_PerformGetAll(OXAModuleInfo* info_i, OXAString delimiter_i, OXAUInt32 kind_i)
{
    return PerformGetAll(info_i, kPostArguments, delimiter_i, kind_i);
}

OXAString ProcessPathArgument_PerformGetAll(OXAModuleInfo* info_i, OXAString delimiter_i, OXAUInt32 kind_i)
{
    return PerformGetAll(info_i, kPathArguments, delimiter_i, kind_i);
}

void AddPathArguments(OXAModuleInfo* info_i, const bool& keepToken_i, const bool& tagPairsOnly_i,
                      OXAString& query_io)
{
    // Sorted by name, case-sensitively; a name added again keeps its first
    // value.
    TOXADictionary<OXAString, OXAString> pairs;

    // The tag's pairs: a pathArgumentName and the pathArgumentValue right
    // after it. A name followed by another name is dropped; followed by any
    // other parameter, that parameter goes with it.
    const unsigned int count = OXAGlueGetTagParameterCount(info_i);
    OXAStringID parameter, next;
    OXAString name, value;
    for (unsigned int index = 0; index < count;) {
        if (!OXAGlueGetTagParameterByIndex(info_i, index, parameter, name) || parameter != kPathArgumentNameParameter) {
            ++index;
            continue;
        }
        if (index + 1 >= count || !OXAGlueGetTagParameterByIndex(info_i, index + 1, next, value))
            break;
        if (next == kPathArgumentNameParameter) {
            ++index;
            continue;
        }
        if (next == kPathArgumentValueParameter)
            pairs.Add(name, value);
        index += 2;
    }

    if (!tagPairsOnly_i) {
        for (unsigned int index = 0; OXAGlueGetPathArgumentByIndex(info_i, index, name, value); ++index) {
            if (keepToken_i || name.CompareTo(kTokenArgument, kOXAIgnoreCase) != kOXAEqual)
                pairs.Add(name, value);
        }
    }

    // The host hands the request's arguments decoded; each goes back
    // encoded, so that a value holding "&", "=" or a quote stays one value
    // of the link.
    for (OXAUInt32 position = 0; position < pairs.GetElementCount(); ++position) {
        pairs.GetElement(position, name, value);
        if (query_io.IsNotEmpty())
            query_io << "&";
        query_io << QueryText(name) << "=" << QueryText(value);
    }
}
