// OXAActionProcessor: processes one module action, a request whose URL ends
// in ".oxamodule" (any letter case). The front end builds it through a
// subclass that maps URLs and delivers the stream, fills the request state
// (a multipart body is not read), calls GetProcessedStream once and hands
// the result to SendStreamToDestination.
//
// GetProcessedStream asks the module host for the module registered for the
// action's name and sends it 'MAct' (under the switches that govern the
// module's tags: see OXAModuleManager). What the module writes goes to the
// client at once; the result is what the call left over, empty for a
// module that streams everything and for a name nobody registered. An engine
// exception (OXAException) makes the result "exception!"; others pass.
//
// Construction draws the page identifier from the core's counter (shared
// with pages) and makes the region's database folder when it is missing.
//
// URLs map below the web-server root folder, which for actions is the
// document root, as for pages: never below the file-system root.
//
// Ownership: as OXAProcessorBase. One thread: the request's.
#ifndef OXAACTIONPROCESSOR_H
#define OXAACTIONPROCESSOR_H

#include "OXAProcessorBase.h"
#include "OXAString.h"

class OXAActionProcessor : public OXAProcessorBase
{
public:
    static constexpr char kExceptionText[] = "exception!";

    OXAActionProcessor(OXACore& core_i, OXAPreferences& preferences_i, OXADomainPreferences& domain_i,
                       OXARegionPreferences& region_i, OXAModuleHost& moduleHost_i,
                       const OXAFolderSpecification& engineFolder_i, const OXAFolderSpecification& webServerRoot_i,
                       const OXAStringID& requestMethod_i, const OXAString& url_i, OXAUInt32 languageCode_i);
    ~OXAActionProcessor() override;

    OXAString GetProcessedStream() override;
    // The file-system path of a URL below the web-server root.
    virtual OXAString MapURLToOSSpecificPhysicalPath(const OXAString& url_i) = 0;

    OXAUInt32 GetPageID() const { return myPageID; }
    const OXAString& GetURL() const { return myURL; }
    const OXAString& GetDatabaseFolderPath() const { return myDatabaseFolderPath; }

private:
    OXAString myURL;
    OXAUInt32 myPageID;
    OXAString myDatabaseFolderPath;
};

#endif
