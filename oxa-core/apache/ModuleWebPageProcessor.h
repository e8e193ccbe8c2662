// ModuleWebPageProcessor: the web page processor of the Apache front end. Its
// finished response goes to Apache: the header block into the request record,
// the body to the client; URLs map below the document root.
//
// Ownership and threads: as for OXAWebPageProcessor; the request record is
// Apache's and outlives the processor.
#ifndef MODULEWEBPAGEPROCESSOR_H
#define MODULEWEBPAGEPROCESSOR_H

#include "OXAWebPageProcessor.h"

struct request_rec;
class ModuleOXACore;

class ModuleWebPageProcessor : public OXAWebPageProcessor
{
public:
    // Everything but the request goes to the base, which takes over the page
    // stream (pageStream_io becomes null).
    ModuleWebPageProcessor(ModuleOXACore& core_i, request_rec* request_i, OXAPreferences& preferences_i,
                           OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                           OXAModuleManager& moduleManager_i, const OXAFolderSpecification& installationFolder_i,
                           const OXAFolderSpecification& documentRoot_i, const OXAFileSystemItem& pageFile_i,
                           const OXAString& scriptName_i, OXADataStream*& pageStream_io,
                           const OXAStringID& requestMethod_i);
    ~ModuleWebPageProcessor() override;

    // Applies the header block to the response and writes the body; true.
    bool SendStreamToDestination(const OXAString& stream_i) override;
    // The document root's path and the URL below it ("." and ".." segments
    // dropped).
    OXAString MapURLToOSSpecificPhysicalPath(const OXAString& url_i) override;

private:
    ModuleOXACore& myModuleCore;
    request_rec* myRequest;
};

#endif
