/*
 * Passes an action's output to the core and turns URLs into file paths below the web-server root.
 * The constructor hands everything but the request handle to the base class and keeps that handle,
 * which goes back to the core with each stream sent. Path mapping is shared with
 * ConsoleWebPageProcessor, so actions and pages resolve a URL by the same rules.
 */
#include "ConsoleActionProcessor.h"

#include "ConsoleWebPageProcessor.h"
#include "OXACore.h"

ConsoleActionProcessor::ConsoleActionProcessor(OXACore& core_i, OXAPreferences& preferences_i,
                                               OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                                               OXAModuleHost& moduleHost_i,
                                               const OXAFolderSpecification& engineFolder_i,
                                               const OXAFolderSpecification& webServerRoot_i,
                                               const OXAStringID& requestMethod_i, const OXAString& url_i,
                                               OXAUInt32 languageCode_i, void* request_i)
    : OXAActionProcessor(core_i, preferences_i, domain_i, region_i, moduleHost_i, engineFolder_i, webServerRoot_i,
                         requestMethod_i, url_i, languageCode_i),
      myRequest(request_i)
{
}

ConsoleActionProcessor::~ConsoleActionProcessor() = default;

bool ConsoleActionProcessor::SendStreamToDestination(const OXAString& stream_i)
{
    // The core's result is returned unchanged, so a failed write reaches the caller. The handle is
    // null unless the creator gave one.
    return GetCore().SendDataStreamToClient(stream_i, myRequest);
}

OXAString ConsoleActionProcessor::MapURLToOSSpecificPhysicalPath(const OXAString& url_i)
{
    // Below the document root, as for pages.
    return ConsoleWebPageProcessor::MapBelow(GetWebServerRootFolderSpecification(), url_i);
}
