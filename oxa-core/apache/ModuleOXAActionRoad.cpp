// The action road: a URL ending in ".oxamodule" goes to the module that
// registered the action, through the action processor; the module's pieces
// stream to the client as it writes them.
#include "ModuleOXACore.h"

#include "ModuleOXARequestData.h"
#include "OXADomainPreferences.h"
#include "OXAPreferences.h"
#include "OXARegionPreferences.h"
#include "TOXAApacheProcessor.h"

bool ModuleOXACore::ProcessOXAModuleAction(request_rec* request_i)
{
    try {
        const ModuleOXARequestData request(request_i);
        const OXAString scriptName = request.GetScriptName();
        OXADomainPreferences& domain = myPreferences.FindMatchingDomain(request.GetHost());
        OXARegionPreferences& region = domain.GetRegionalPreferencesForScriptName(scriptName);

        // Actions map URLs below the document root, as pages do.
        ModuleActionProcessor processor(*this, request_i, myPreferences, domain, region, myModuleManager,
                                        myInstallationFolder, request.GetDocumentRootFolder(), request.GetMethod(),
                                        scriptName, myDefaultLanguageCode);
        // An action never reads a multipart body.
        request.GiveTo(processor, false);
        processor.SendStreamToDestination(processor.GetProcessedStream());
    } catch (const ModuleOXARequestRefused&) {
        throw;
    } catch (const OXAException& exception) {
        GetLogFile().AddFailure(OXAString("Action processing failed because of a general error: ")
                                + exception.GetStringRepresentation());
        return false;
    } catch (...) {
        GetLogFile().AddFailure("Action processing failed because of an unknown error.");
        return false;
    }
    return true;
}
