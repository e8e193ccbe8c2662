// TOXAApacheProcessor: a request processor of the Apache front end, over one
// of the engine's processors (the web page processor, the action processor).
// What it sends goes to Apache: a header block at the start of a text into
// the request record, the rest to the client. URLs map below the document
// root ("." and ".." segments dropped), for pages and actions alike.
//
// Ownership and threads: as for the base; the request record is Apache's and
// outlives the processor.
#ifndef TOXAAPACHEPROCESSOR_H
#define TOXAAPACHEPROCESSOR_H

#include "ModuleOXACore.h"
#include "OXAActionProcessor.h"
#include "OXAWebPageProcessor.h"

// httpd.h first: Apache's other headers lean on it.
#include <httpd.h>
#include <http_log.h>

#include <utility>

template <class Processor>
class TOXAApacheProcessor : public Processor
{
public:
    // The core and the base's other arguments go to the base.
    template <class... Arguments>
    TOXAApacheProcessor(ModuleOXACore& core_i, request_rec* request_i, Arguments&&... arguments_i)
        : Processor(core_i, std::forward<Arguments>(arguments_i)...), myModuleCore(core_i), myRequest(request_i)
    {
    }

    // Applies a header block at the start of the text and writes the rest; true.
    bool SendStreamToDestination(const OXAString& stream_i) override
    {
        return myModuleCore.SendResponse(stream_i, myRequest);
    }

    // Into Apache's error log, where the server's administrator looks.
    void LogPageProblem(const OXAString& message_i) override
    {
        ModuleOXACore::LogLine(APLOG_WARNING, message_i, myRequest);
    }

    OXAString MapURLToOSSpecificPhysicalPath(const OXAString& url_i) override
    {
        return ModuleOXACore::MapURLBelowFolder(this->GetWebServerRootFolderSpecification(), url_i, false);
    }

private:
    ModuleOXACore& myModuleCore;
    request_rec* myRequest;
};

// Constructed as (core, request, then the base's arguments after its core).
typedef TOXAApacheProcessor<OXAWebPageProcessor> ModuleWebPageProcessor;
typedef TOXAApacheProcessor<OXAActionProcessor> ModuleActionProcessor;

#endif
