/*
 * Gives a module action its view of the current request. The action name is cut from the URL once,
 * at construction; most other questions go straight on to the action processor, whose answers come
 * back unchanged. Where a data folder path is asked for, the domain and region preferences
 * received at construction are added, so the module need not know them.
 */
#include "OXAActionProcessingInfo.h"

#include "OXAActionProcessor.h"
#include "OXACore.h"

OXAActionProcessingInfo::OXAActionProcessingInfo(OXACore& core_i, OXAActionProcessor& actionProcessor_i,
                                                 OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                                                 const OXAString& url_i)
    : myActionName(GetActionFromURL(url_i), kOXAIgnoreCase), myCore(core_i), myActionProcessor(actionProcessor_i),
      myDomainPreferences(domain_i), myRegionPreferences(region_i)
{
}

OXAActionProcessingInfo::~OXAActionProcessingInfo() = default;

// Takes the last path segment, not counting slashes at the end. For "/a/Cart/" end drops from 8 to
// 7, start walks back to 3, and the four bytes "Cart" remain. An empty URL, or one of slashes
// alone, gives an empty name. It works from its argument alone, as the constructor calls it while
// the members are still being set.
OXAString OXAActionProcessingInfo::GetActionFromURL(const OXAString& url_i)
{
    OXAUInt32 end = url_i.GetLength();
    // The bound is tested first: both indexes are unsigned, and at 0 the "- 1" would wrap to a
    // huge position.
    while (end > 0 && url_i[end - 1] == '/')
        --end;
    OXAUInt32 start = end;
    while (start > 0 && url_i[start - 1] != '/')
        --start;
    return url_i.GetSubstring(start, end - start);
}

// Works on a copy, so myActionName keeps its suffix. A name without the suffix comes back as it
// is.
OXAString OXAActionProcessingInfo::GetShownActionName() const
{
    OXAString name = myActionName.GetString();
    // sizeof counts the closing zero byte, hence the minus one. This needs the constant to be a
    // character array; for a pointer it would give the pointer's size.
    constexpr OXAUInt32 kSuffixLength = sizeof(OXACore::kOXAModuleActionSuffix) - 1;
    if (name.EndsWith(OXACore::kOXAModuleActionSuffix, kOXAIgnoreCase))
        name.RemoveSubstring(name.GetLength() - kSuffixLength, kOXAToEnd);
    return name;
}

OXAUInt32 OXAActionProcessingInfo::GetPageID() const
{
    return myActionProcessor.GetPageID();
}

OXAString OXAActionProcessingInfo::GetVirtualHost() const
{
    return myActionProcessor.GetHTMLRequestFieldValue(OXAProcessorBase::kVirtualHostField);
}

OXAString OXAActionProcessingInfo::GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::Variable variable_i) const
{
    return myActionProcessor.GetCGIEnvironmentVariable(variable_i);
}

// Arguments can be fetched by name and occurrence or, in the overload below, by position.
// Numbering and the outcome of a miss are the processor's; nothing is checked here.
bool OXAActionProcessingInfo::GetURLPathArgument(const OXAString& name_i, OXAUInt32 occurrence_i,
                                                 OXAString& value_o) const
{
    return myActionProcessor.GetURLPathArgument(name_i, occurrence_i, value_o);
}

bool OXAActionProcessingInfo::GetURLPathArgument(OXAUInt32 index_i, OXAString& name_o, OXAString& value_o) const
{
    return myActionProcessor.GetURLPathArgument(index_i, name_o, value_o);
}

OXAUInt32 OXAActionProcessingInfo::GetURLPathArgumentCount() const
{
    return myActionProcessor.GetURLPathArgumentCount();
}

bool OXAActionProcessingInfo::GetHTMLPostArgument(const OXAString& name_i, OXAUInt32 occurrence_i,
                                                  OXAString& value_o) const
{
    return myActionProcessor.GetHTMLPostArgument(name_i, occurrence_i, value_o);
}

bool OXAActionProcessingInfo::GetHTMLPostArgument(OXAUInt32 index_i, OXAString& name_o, OXAString& value_o) const
{
    return myActionProcessor.GetHTMLPostArgument(index_i, name_o, value_o);
}

OXAUInt32 OXAActionProcessingInfo::GetHTMLPostArgumentCount() const
{
    return myActionProcessor.GetHTMLPostArgumentCount();
}

OXAString OXAActionProcessingInfo::GetDataFolderPath(OXAProcessorBase::DataFolderType type_i)
{
    return myActionProcessor.GetDataFolderPath(myDomainPreferences, myRegionPreferences, type_i);
}

OXAString OXAActionProcessingInfo::GetDataFolderPath(const OXAString& customFolderName_i)
{
    return myActionProcessor.GetDataFolderPath(myDomainPreferences, myRegionPreferences, customFolderName_i);
}

void OXAActionProcessingInfo::GetServerAdminUserPass(OXAString& user_o, OXAString& password_o) const
{
    myActionProcessor.GetServerAdminUserPass(user_o, password_o);
}

OXADatabaseManager& OXAActionProcessingInfo::GetDatabaseManager()
{
    return myActionProcessor.GetDatabaseManager();
}

OXAFolderSpecification OXAActionProcessingInfo::GetVirtualRoot() const
{
    return myActionProcessor.GetWebServerRootFolderSpecification();
}

OXAString OXAActionProcessingInfo::MapURLToPhysicalPath(const OXAString& url_i) const
{
    return myActionProcessor.MapURLToOSSpecificPhysicalPath(url_i);
}

bool OXAActionProcessingInfo::SendStreamToServer(const OXAString& data_i)
{
    return myActionProcessor.SendStreamToDestination(data_i);
}
