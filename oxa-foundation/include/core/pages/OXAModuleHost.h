// OXAModuleHost: what the page engine asks of the tag modules, and all it
// knows of them: the tag lookup and tag call of a tag dispatcher, and the
// call of a module action. The module host's manager (OXAModuleManager)
// implements it; the request processors hold it by reference.
//
// Thread safety: as OXATagDispatcher; called by the request's thread.
#ifndef OXAMODULEHOST_H
#define OXAMODULEHOST_H

#include "OXAString.h"
#include "OXATagDispatcher.h"

class OXAActionProcessingInfo;
class OXADomainPreferences;
class OXARegionPreferences;

class OXAModuleHost : public OXATagDispatcher
{
public:
    // 'MAct' to the module registered for the action's name, when it may run
    // in that domain and region; its answer, or empty (also for a name no
    // module registered).
    virtual OXAString ProcessModuleAction(OXAActionProcessingInfo& action_i, OXADomainPreferences& domain_i,
                                          OXARegionPreferences& region_i) = 0;
};

#endif
