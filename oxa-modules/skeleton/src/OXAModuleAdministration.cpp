#include "OXAModuleAdministration.h"

#include "OXAAdministrationRules.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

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

OXAUInt32 OXAModuleGetAdministrationAction(OXAModuleInfo* info_i, const OXAString& prefix_i, OXAUInt32 default_i)
{
    OXAString code;
    OXAString name, value;
    for (unsigned int index = 0; OXAGlueGetPostArgumentByIndex(info_i, index, name, value); ++index) {
        if (!name.BeginsWith(prefix_i))
            continue;
        OXAUInt32 first = 0, second = 0;
        if (!name.Find('=', 0, name.GetLength(), 0, first)) {
            code.Empty();
            continue;
        }
        ++first;
        if (!name.Find('=', first, name.GetLength() - first, 0, second))
            second = name.GetLength();
        code = name.GetSubstring(first, second - first);
    }
    if (code.IsEmpty())
        return default_i;
    return static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(code, 36));
}

OXAString OXAModuleAdministrationButtonName(const OXAString& prefix_i, OXAUInt32 code_i)
{
    return prefix_i + OXAStringUtility::GetStringRepresentation(code_i, 36);
}
