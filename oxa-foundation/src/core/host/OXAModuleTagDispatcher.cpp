/*
 * Looks a tag up in the module manager for a domain and region, then has the proxy named in the
 * resulting registration process it and returns that proxy's status.
 */
#include "OXAModuleTagDispatcher.h"

#include "OXADebug.h"
#include "OXAModuleAPI.h"
#include "OXAModuleProxy.h"

bool OXAModuleTagDispatcher::FindTag(const OXATag& tag_i, OXADomainPreferences& domain_i,
                                     OXARegionPreferences& region_i, Registration& registration_o)
{
    return myModuleManager.GetTagRegistrationInformation(tag_i, domain_i, region_i, registration_o);
}

OXAAPI_Status OXAModuleTagDispatcher::ProcessTag(const Registration& registration_i, OXATagProcessingInfo& info_io,
                                                 OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                                                 OXAString& output_io)
{
    // The next line dereferences the proxy, so callers must pass a filled registration.
    OXA_ASSERT_POINTER(registration_i.moduleProxy);
    return registration_i.moduleProxy->ProcessTag(info_io, domain_i, region_i, output_io);
}
