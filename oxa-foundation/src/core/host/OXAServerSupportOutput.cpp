// 'MWtS': a tag's or a preference form's output is collected in the call's
// record; an action's goes to the client at once.
#include "OXAActionProcessingInfo.h"
#include "OXAServerSupport.h"

OXAAPI_Status OXAServerWriteToServer(OXAServerServiceCall& call_i)
{
    _OXAModuleConnectionInfo& connection = call_i.GetConnection();
    const OXAString bytes(call_i.myData1, *call_i.myData1Size);
    if (connection.message == kOXAMessageProcessAction) {
        if (!connection.actionProcessingInfo->SendStreamToServer(bytes))
            return kOXAStatusUnknownError;
        return kOXAStatusSuccess;
    }
    connection.output += bytes;
    return kOXAStatusSuccess;
}
