// OXAActionProcessingInfo: what one module action may see while its module
// answers 'MAct': the action's name and, through the action processor that
// built it, the request's arguments, CGI variables, data folders, database
// manager and the channel that streams output straight to the client.
//
// The action name is the last non-empty segment of the URL, suffix kept
// ("/shop/ImageServer.oxamodule" names "ImageServer.oxamodule"), as a
// case-insensitive identifier; a URL without a non-empty segment gives the
// empty name, which no module registers.
//
// Lifetime: made by OXAActionProcessor::GetProcessedStream for the one call
// and dropped after it; the references must outlive it. One thread: the
// request's.
#ifndef OXAACTIONPROCESSINGINFO_H
#define OXAACTIONPROCESSINGINFO_H

#include "OXACGIEnvironmentVariables.h"
#include "OXAFolderSpecification.h"
#include "OXAObject.h"
#include "OXAProcessorBase.h"
#include "OXAString.h"
#include "OXAStringID.h"

class OXAActionProcessor;
class OXACore;
class OXADatabaseManager;
class OXADomainPreferences;
class OXARegionPreferences;

class OXAActionProcessingInfo : public OXAObject
{
public:
    OXAActionProcessingInfo(OXACore& core_i, OXAActionProcessor& actionProcessor_i, OXADomainPreferences& domain_i,
                            OXARegionPreferences& region_i, const OXAString& url_i);
    OXAActionProcessingInfo(const OXAActionProcessingInfo&) = delete;
    OXAActionProcessingInfo& operator=(const OXAActionProcessingInfo&) = delete;
    ~OXAActionProcessingInfo() override;

    // The last non-empty "/"-separated piece of the URL; empty when none.
    static OXAString GetActionFromURL(const OXAString& url_i);

    OXAStringID GetActionName() const { return myActionName; }
    // The name without its ".oxamodule" (any letter case), as traces and
    // progress lines show it.
    OXAString GetShownActionName() const;
    OXACore& GetCore() const { return myCore; }
    OXAActionProcessor& GetActionProcessor() const { return myActionProcessor; }
    OXADomainPreferences& GetDomainPreferences() const { return myDomainPreferences; }
    OXARegionPreferences& GetRegionPreferences() const { return myRegionPreferences; }

    // Answered by the action processor.
    OXAUInt32 GetPageID() const;
    // The request field HOST.
    OXAString GetVirtualHost() const;
    OXAString GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::Variable variable_i) const;
    bool GetURLPathArgument(const OXAString& name_i, OXAUInt32 occurrence_i, OXAString& value_o) const;
    bool GetURLPathArgument(OXAUInt32 index_i, OXAString& name_o, OXAString& value_o) const;
    OXAUInt32 GetURLPathArgumentCount() const;
    bool GetHTMLPostArgument(const OXAString& name_i, OXAUInt32 occurrence_i, OXAString& value_o) const;
    bool GetHTMLPostArgument(OXAUInt32 index_i, OXAString& name_o, OXAString& value_o) const;
    OXAUInt32 GetHTMLPostArgumentCount() const;
    // The region's data folders (made when missing), as the processor's.
    OXAString GetDataFolderPath(OXAProcessorBase::DataFolderType type_i);
    OXAString GetDataFolderPath(const OXAString& customFolderName_i);
    void GetServerAdminUserPass(OXAString& user_o, OXAString& password_o) const;
    // The request's manager: the module's database services use it.
    OXADatabaseManager& GetDatabaseManager();
    OXAFolderSpecification GetVirtualRoot() const;
    OXAString MapURLToPhysicalPath(const OXAString& url_i) const;
    // Straight to the client; false when the write failed.
    bool SendStreamToServer(const OXAString& data_i);

private:
    OXAStringID myActionName;
    OXACore& myCore;
    OXAActionProcessor& myActionProcessor;
    OXADomainPreferences& myDomainPreferences;
    OXARegionPreferences& myRegionPreferences;
};

#endif
