// 'MWtS': a tag's or a preference form's output is collected in the call's
// record; an action's goes to the client at once.
#include "OXAActionProcessingInfo.h"
#include "OXAServerSupport.h"

OXAAPI_Status OXAServerWriteToServer(OXAServerServiceCall& call_i)
{
    _OXAModuleConnectionInfo& connection = call_i.GetConnection();
    if (connection.message == kOXAMessageProcessAction) {
        if (!connection.actionProcessingInfo->SendStreamToServer(OXAString(call_i.myData1, *call_i.myData1Size)))
            return kOXAStatusUnknownError;
        return kOXAStatusSuccess;
    }
    // Straight from the module's block into the output: the module's block
    // never lies in the output's own storage.
    connection.outputTo->Insert(call_i.myData1, *call_i.myData1Size, kOXAToEnd);
    return kOXAStatusSuccess;
}
