/*
 * Ties the page processor to one Apache request: the constructor passes everything but the request
 * to the base, and the overrides give the finished response and the URL mapping to ModuleOXACore.
 */
#include "ModuleWebPageProcessor.h"

#include "ModuleOXACore.h"

// The core is used twice: the base gets it as an argument, and myModuleCore keeps it as a
// ModuleOXACore for SendResponse. Both members only refer to their objects, so core and request
// must outlive the processor.
ModuleWebPageProcessor::ModuleWebPageProcessor(ModuleOXACore& core_i, request_rec* request_i,
                                               OXAPreferences& preferences_i, OXADomainPreferences& domain_i,
                                               OXARegionPreferences& region_i, OXAModuleManager& moduleManager_i,
                                               const OXAFolderSpecification& installationFolder_i,
                                               const OXAFolderSpecification& documentRoot_i,
                                               const OXAFileSystemItem& pageFile_i, const OXAString& scriptName_i,
                                               OXADataStream*& pageStream_io, const OXAStringID& requestMethod_i)
    : OXAWebPageProcessor(core_i, preferences_i, domain_i, region_i, moduleManager_i, installationFolder_i,
                          documentRoot_i, pageFile_i, scriptName_i, pageStream_io, requestMethod_i),
      myModuleCore(core_i), myRequest(request_i)
{
}

ModuleWebPageProcessor::~ModuleWebPageProcessor() = default;

bool ModuleWebPageProcessor::SendStreamToDestination(const OXAString& stream_i)
{
    // The answer is SendResponse's own, passed on unchanged.
    return myModuleCore.SendResponse(stream_i, myRequest);
}

OXAString ModuleWebPageProcessor::MapURLToOSSpecificPhysicalPath(const OXAString& url_i)
{
    return ModuleOXACore::MapURLBelowFolder(GetWebServerRootFolderSpecification(), url_i, false);
}
