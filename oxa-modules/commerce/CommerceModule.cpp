// The commerce tag module's tables on the module skeleton.
#include "BannerAd.h"
#include "CommerceModule.h"

const char kOXACommerceModuleName[] = "Commerce Module";
const char kOXATagBannerAd[] = "oxaBannerAd";
const char kOXATagCreditBank[] = "oxaCreditBank";
const char kOXATagCreditCard[] = "oxaCreditCard";

OXAStringID ourBannerAdAction("BannerAd", kOXAIgnoreCase);

namespace {

// The order is the registrations' and the checkbox page's.
const OXAModuleTag kTags[] = {
    // name             options                            handler
    {kOXATagBannerAd, kOXATagOptionProhibitClosingTag, ProcessBannerAd},
    {kOXATagCreditBank, kOXATagOptionProhibitClosingTag, ProcessCreditBank},
    {kOXATagCreditCard, kOXATagOptionProhibitClosingTag, ProcessCreditCard},
};

const OXAModuleAction kActions[] = {
    // name       handler   the name the host hands back
    {"BannerAd", ProcessBannerAdAction, &ourBannerAdAction},
};

} // namespace

const OXAModuleDescription kCommerceModule = {
    kOXACommerceModuleName,
    "3.2.3",
    "The OXA Developers",                    // author
    "http://versiontracker.oxa.example/",    // version-tracker address
    "commerce/CommerceModule",               // source path of the assertion texts
    kOXAModuleWithoutDatabase,               // the record's database pointer is not checked
    kTags,
    kActions,
    kOXAModuleUnmatchedActionSucceeds,       // another action name: 0, nothing written
    kOXAModuleRegionSwitch,                  // a region preference "<tag>" = "no" switches it off
    {kOXAModuleCheckboxPage},                // one checkbox per tag
    {}, nullptr, kOXAModuleServiceCalls,     // no hooks, no developer ID
    kOXAModuleSingleSteps,
    kOXAModuleTagEntries,                    // the host calls a tag's row at once
};
