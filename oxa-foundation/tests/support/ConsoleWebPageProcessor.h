// ConsoleWebPageProcessor: the web page processor for programs without a web
// server (tests, benchmarks). URLs map below the web-server root
// folder with "." and ".." segments dropped, so a path never leaves it; the
// finished stream goes to the core's client stream (for ConsoleOXACore, the
// stream it was given).
//
// Load does what the front end does for a page: it reads the file that the
// URL names below the web-server root and, when there is no such file, takes
// the text "File not found" and sets status 404.
//
// Ownership and threads: as for OXAWebPageProcessor.
#ifndef CONSOLEWEBPAGEPROCESSOR_H
#define CONSOLEWEBPAGEPROCESSOR_H

#include "OXAWebPageProcessor.h"

#include <memory>

class OXAHostCore;

class ConsoleWebPageProcessor : public OXAWebPageProcessor
{
public:
    static constexpr char kFileNotFoundText[] = "File not found";
    // Page files are read in blocks of this size.
    static constexpr OXAUInt32 kPageBufferSize = 1024;

    ConsoleWebPageProcessor(OXACore& core_i, OXAPreferences& preferences_i, OXADomainPreferences& domain_i,
                            OXARegionPreferences& region_i, OXAModuleHost& moduleHost_i,
                            const OXAFolderSpecification& engineFolder_i,
                            const OXAFolderSpecification& webServerRoot_i, const OXAFileSystemItem& pageFile_i,
                            const OXAString& url_i, std::unique_ptr<OXADataStream> pageStream_i,
                            const OXAStringID& requestMethod_i);
    ~ConsoleWebPageProcessor() override;

    // A processor for the page that url_i names below webServerRoot_i, in the
    // domain and region of the core's preferences that serve host_i and the
    // URL; a GET request.
    static std::unique_ptr<ConsoleWebPageProcessor> Load(OXAHostCore& core_i,
                                                         const OXAFolderSpecification& webServerRoot_i,
                                                         const OXAString& host_i, const OXAString& url_i);

    // The core's SendDataStreamToClient.
    bool SendStreamToDestination(const OXAString& stream_i) override;
    OXAString MapURLToOSSpecificPhysicalPath(const OXAString& url_i) override;

    // The path of url_i below root_i ("." and ".." segments dropped).
    static OXAString MapBelow(const OXAFolderSpecification& root_i, const OXAString& url_i);
};

#endif
