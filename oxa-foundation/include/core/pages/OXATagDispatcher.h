// OXATagDispatcher: the tag processor's way to the tag modules. It answers
// which module serves a tag (with the option word the module registered) and
// carries out a module tag.
//
// The tag processor asks FindTag for every engine tag it meets, built-in tags
// included (a module may register a built-in name; the built-in still wins),
// or reuses an answer of this page while GetFindTagStamp says it holds,
// and calls ProcessTag only for a tag that FindTag found and that is not
// built-in. Pages go through the module host (OXAModuleHost) unless given a
// dispatcher of their own, as tests do.
//
// Thread safety: a dispatcher is called by the request's thread only, but one
// dispatcher may serve several requests of one process in turn.
#ifndef OXATAGDISPATCHER_H
#define OXATAGDISPATCHER_H

#include "OXAModuleAPI.h"
#include "OXAString.h"
#include "OXATypes.h"

class OXADomainPreferences;
class OXARegionPreferences;
class OXATag;
class OXATagProcessingInfo;

class OXATagDispatcher
{
public:
    // What FindTag found: the module, as a handle that only the dispatcher
    // that answered reads, and its option word (the kOXATagOption... bits of
    // OXAModuleAPI.h).
    struct Registration
    {
        void* module = nullptr;
        OXAUInt32 options = 0;
        // A word the dispatcher keeps with the registration for its own use.
        OXAUInt32 number = kOXANoTagNumber;
    };

    virtual ~OXATagDispatcher() = default;

    // The module that serves the tag in that domain and region; false, the
    // output untouched, when none does.
    virtual bool FindTag(const OXATag& tag_i, OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                         Registration& registration_o) = 0;

    // For a caller that keeps FindTag's answers for one domain and region:
    // an answer holds while this stamp stays as it was read before the
    // answer was found. kUnstamped, as by default: answers are not kept.
    static constexpr OXAUInt64 kUnstamped = ~OXAUInt64(0);
    virtual OXAUInt64 GetFindTagStamp() { return kUnstamped; }
    // The stamp is OXAPreferencesBaseObject::GetChangeCount() (never
    // kUnstamped), which a caller asking at every tag reads in line.
    bool StampIsChangeCount() const { return myStampIsChangeCount; }

    // Carries out the tag through the module FindTag gave: fills output_io
    // (empty on entry) and answers the module's status (0 for success; the
    // module's texts for a failure through info_io.SetErrorInformation).
    virtual OXAAPI_Status ProcessTag(const Registration& registration_i, OXATagProcessingInfo& info_io,
                                     OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                                     OXAString& output_io) = 0;

protected:
    // Set by a dispatcher whose stamp is the change count.
    bool myStampIsChangeCount = false;
};

#endif
