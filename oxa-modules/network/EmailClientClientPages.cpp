// The "client" mode of the web mail tag: the signed-in user's pages. Not
// built yet: the mode reports that it is not available, as a tag row without
// a handler does.
#include "EmailClientTag.h"

#include "OXAModuleAPIGlue.h"

OXAAPI_Status EmailClient_RunClient(OXAModuleInfo* info_i, OXAUInt32, OXAString&)
{
    OXAGlueSetErrorInformation(info_i, "The &quot;client&quot; mode of the &lt;oxaEmailClient&gt; tag is not "
                                       "available yet.",
                               "Use the &quot;admin&quot;, &quot;addUser&quot;, &quot;deleteUser&quot;, "
                               "&quot;queryUser&quot; or &quot;changePassword&quot; mode.");
    return kOXAStatusUnknownFunction;
}
