// The network and e-mail tag module: what its parts share.
//
// The module registers four tags (oxaEmailClient, oxaIncludeHTTP, oxaPOP,
// oxaSendMail) and the action "SendMail"; each region can switch each tag
// off on the module's preferences page, which also holds the web mail
// administrator and the send-mail sections.
#ifndef NETWORKMODULE_H
#define NETWORKMODULE_H

#include "OXAModuleSkeleton.h"
#include "OXAStringID.h"

// The module's name and version as registered; the include-HTTP tag puts the
// version in its User-Agent.
extern const char kOXANetworkModuleName[];
extern const char kOXANetworkModuleVersion[];

// The four tags, as registered and listed on the checkbox page.
extern const char kOXATagEmailClient[];
extern const char kOXATagIncludeHTTP[];
extern const char kOXATagPOP[];
extern const char kOXATagSendMail[];

// The name the "SendMail" action is registered under: "SendMail" until
// 'MIni', then the name the host handed back ("SendMail.oxamodule"). Written
// during 'MIni' only; the send-mail tag builds its status URL from it.
extern OXAStringID ourSendMailAction;

// The module's preferences page ('MGPr') and its store ('MSPr'): the
// checkbox rows of the four tags, then the web mail administrator block, the
// mail-server section and the time-zone section, each in a row of its own.
OXAAPI_Status GetPreferencesHTML(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status SetPreferencesFromPostArguments(OXAModuleInfo* info_i, OXAString& output_io);

#endif
