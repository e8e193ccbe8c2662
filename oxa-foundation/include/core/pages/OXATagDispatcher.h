// OXATagDispatcher: the tag processor's way to the tag modules. It answers
// which module serves a tag (with the option word the module registered) and
// carries out a module tag.
//
// The tag processor asks FindTag for every engine tag it meets, built-in tags
// included (a module may register a built-in name; the built-in still wins),
// and calls ProcessTag only for a tag that FindTag found and that is not
// built-in. The core's dispatcher is OXAModuleTagDispatcher over the module
// manager; tests give the processor one of their own.
//
// Thread safety: a dispatcher is called by the request's thread only, but one
// dispatcher may serve several requests of one process in turn.
#ifndef OXATAGDISPATCHER_H
#define OXATAGDISPATCHER_H

#include "OXAModuleManager.h"
#include "OXAString.h"
#include "OXATypes.h"

class OXADomainPreferences;
class OXARegionPreferences;
class OXATag;
class OXATagProcessingInfo;

class OXATagDispatcher
{
public:
    typedef OXAModuleManager::TagRegistrationInformation Registration;

    // Registration option bits the tag processor reads.
    static constexpr OXAUInt32 kOXATagOptionUnprocessedBody = 0x02;
    static constexpr OXAUInt32 kOXATagOptionRequireClosingTag = 0x10;
    static constexpr OXAUInt32 kOXATagOptionProhibitClosingTag = 0x20;

    virtual ~OXATagDispatcher() = default;

    // The module that serves the tag in that domain and region; false, the
    // output untouched, when none does.
    virtual bool FindTag(const OXATag& tag_i, OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                         Registration& registration_o) = 0;

    // Carries out the tag through the module FindTag gave: fills output_io
    // (empty on entry) and answers the module's status (0 for success; the
    // module's texts for a failure through info_io.SetErrorInformation).
    virtual OXAAPI_Status ProcessTag(const Registration& registration_i, OXATagProcessingInfo& info_io,
                                     OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                                     OXAString& output_io) = 0;
};

#endif
