#include "OXAModuleAdministration.h"

#include "OXAAdministrationRules.h"
#include "OXAModuleAPIGlue.h"

bool OXAModuleAdministratorLoginPasses(OXAModuleInfo* info_i, OXAModuleAdministrator administrator_i)
{
    const OXAString user = OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_USER");
    // The front end keeps the Basic password there.
    const OXAString password = OXAGlueGetCGIEnvironmentVariable(info_i, "AUTH_TYPE");
    return administrator_i == kOXAModuleServerAdministrator ? OXAGlueValidateServerLogin(info_i, user, password)
                                                            : OXAGlueValidateDomainLogin(info_i, user, password);
}

bool OXAModuleRefusesChangeFromAnotherSite(OXAModuleInfo* info_i)
{
    if (!OXAIsChangeFromAnotherSite(OXAGlueGetCGIEnvironmentVariable(info_i, "HTTP_ORIGIN"),
                                    OXAGlueGetCGIEnvironmentVariable(info_i, "HTTP_REFERER"),
                                    OXAGlueGetVirtualHost(info_i)))
        return false;
    OXAString entry("Refused a change posted from another site.");
    entry << "  (Client IP: " << OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_ADDR") << ")";
    OXAGlueAddWarningToServerLog(info_i, entry);
    return true;
}
