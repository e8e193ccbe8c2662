/*
 * Runs one module action for a request: it passes itself and its preferences on in an
 * OXAActionProcessingInfo, and returns the text that the module host makes of it.
 */
#include "OXAActionProcessor.h"

#include "OXAActionProcessingInfo.h"
#include "OXACore.h"
#include "OXAModuleHost.h"

// Each processor draws a fresh page id from the core. The database folder path can be worked out
// in the initializer list because the base class is complete by then.
OXAActionProcessor::OXAActionProcessor(OXACore& core_i, OXAPreferences& preferences_i, OXADomainPreferences& domain_i,
                                       OXARegionPreferences& region_i, OXAModuleHost& moduleHost_i,
                                       const OXAFolderSpecification& engineFolder_i,
                                       const OXAFolderSpecification& webServerRoot_i,
                                       const OXAStringID& requestMethod_i, const OXAString& url_i,
                                       OXAUInt32 languageCode_i)
    : OXAProcessorBase(core_i, preferences_i, domain_i, region_i, moduleHost_i, engineFolder_i, webServerRoot_i,
                       requestMethod_i, languageCode_i),
      myURL(url_i), myPageID(core_i.GetNextPageID()),
      myDatabaseFolderPath(GetDataFolderPath(domain_i, region_i, kDatabaseDataFolder))
{
}

OXAActionProcessor::~OXAActionProcessor() = default;

OXAString OXAActionProcessor::GetProcessedStream()
{
    try {
        // Lives only for this call, so a module must not keep its address.
        OXAActionProcessingInfo action(GetCore(), *this, GetDomainPreferences(), GetRegionPreferences(), myURL);
        return GetModuleHost().ProcessModuleAction(action, GetDomainPreferences(), GetRegionPreferences());
    } catch (const OXAException&) {
        // Only an OXAException turns into this text; an exception of another type goes on to the
        // caller.
        return kExceptionText;
    }
}
