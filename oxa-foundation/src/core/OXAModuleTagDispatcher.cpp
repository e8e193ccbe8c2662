#include "OXAModuleTagDispatcher.h"

#include "OXADebug.h"
#include "OXAModuleAPI.h"

bool OXAModuleTagDispatcher::FindTag(const OXATag& tag_i, OXADomainPreferences& domain_i,
                                     OXARegionPreferences& region_i, Registration& registration_o)
{
    return myModuleManager.GetTagRegistrationInformation(tag_i, domain_i, region_i, registration_o);
}

OXAAPI_Status OXAModuleTagDispatcher::ProcessTag(const Registration& registration_i, OXATagProcessingInfo&,
                                                 OXADomainPreferences&, OXARegionPreferences&, OXAString&)
{
    OXA_ASSERT_POINTER(registration_i.moduleProxy);
    // The module proxy carries the tag to its module; until the host is in
    // place no registration is ever found, so no call can arrive here.
    OXA_UNEXPECTED_STATE("module tag without a module host");
    return kOXAStatusUnknownFunction;
}
