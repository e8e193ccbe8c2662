// OXAModuleTagDispatcher: the tag dispatcher over the core's module manager,
// the one every web page processor uses unless told otherwise.
//
// FindTag is OXAModuleManager::GetTagRegistrationInformation. ProcessTag
// hands the tag to the registration's module proxy; a registration without
// one is an internal invariant failure ("moduleProxy").
//
// Holds a reference to the manager, which must outlive it.
#ifndef OXAMODULETAGDISPATCHER_H
#define OXAMODULETAGDISPATCHER_H

#include "OXATagDispatcher.h"

class OXAModuleTagDispatcher : public OXATagDispatcher
{
public:
    explicit OXAModuleTagDispatcher(OXAModuleManager& moduleManager_i) : myModuleManager(moduleManager_i) {}

    bool FindTag(const OXATag& tag_i, OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                 Registration& registration_o) override;
    OXAAPI_Status ProcessTag(const Registration& registration_i, OXATagProcessingInfo& info_io,
                             OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                             OXAString& output_io) override;

private:
    OXAModuleManager& myModuleManager;
};

#endif
