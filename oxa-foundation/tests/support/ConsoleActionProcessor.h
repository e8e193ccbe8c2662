// ConsoleActionProcessor: the action processor of programs without a web
// server (tests, benchmarks). URLs map below the web-server root folder with
// "." and ".." segments dropped; streams go to the core's client
// (OXACore::SendDataStreamToClient with the request handle given).
//
// Ownership and threads: as OXAActionProcessor; the request handle is the
// caller's and is only passed on.
#ifndef CONSOLEACTIONPROCESSOR_H
#define CONSOLEACTIONPROCESSOR_H

#include "OXAActionProcessor.h"

class ConsoleActionProcessor : public OXAActionProcessor
{
public:
    ConsoleActionProcessor(OXACore& core_i, OXAPreferences& preferences_i, OXADomainPreferences& domain_i,
                           OXARegionPreferences& region_i, OXAModuleHost& moduleHost_i,
                           const OXAFolderSpecification& engineFolder_i,
                           const OXAFolderSpecification& webServerRoot_i, const OXAStringID& requestMethod_i,
                           const OXAString& url_i, OXAUInt32 languageCode_i, void* request_i = nullptr);
    ~ConsoleActionProcessor() override;

    bool SendStreamToDestination(const OXAString& stream_i) override;
    OXAString MapURLToOSSpecificPhysicalPath(const OXAString& url_i) override;

private:
    void* myRequest;
};

#endif
