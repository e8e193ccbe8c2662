// The request a server service works on: the tag's processing information
// during 'MTag', the action's during 'MAct'. Both offer the request's
// arguments, CGI variables, virtual host and root, path mapping, data
// folders and the server administrator's login under the same names, so a
// service written once as a generic lambda serves both.
#ifndef OXASERVERSUPPORTCONTEXT_H
#define OXASERVERSUPPORTCONTEXT_H

#include "OXAActionProcessingInfo.h"
#include "OXADebug.h"
#include "OXAServerSupport.h"
#include "OXATagProcessingInfo.h"

// Calls function_i with the call's tag or action processing information and
// gives its status. The dispatcher lets request services through during
// 'MTag' and 'MAct' only, which always carry one of the two.
template <class Function>
OXAAPI_Status OXAServerWithRequest(OXAServerServiceCall& call_i, Function function_i)
{
    _OXAModuleConnectionInfo& connection = call_i.GetConnection();
    if (connection.tagProcessingInfo)
        return function_i(*connection.tagProcessingInfo);
    OXA_ASSERT_POINTER(connection.actionProcessingInfo);
    return function_i(*connection.actionProcessingInfo);
}

#endif
