// The network and e-mail tag module's entry: its tables on the module
// skeleton, and the frame of its preferences page.
//
//   <oxaIncludeHTTP url="...">   another page fetched over HTTP
//   <oxaEmailClient mode="..."> web mail accounts and their administration
//   <oxaPOP ...>                 new mail of a POP3 mailbox into a database
//   <oxaSendMail ...>body</oxaSendMail> and the "SendMail" action: mail sent
//   from pages, the failed-mail log and its console (SendMail.h)
#include "NetworkModule.h"

#include "EmailClientPreferences.h"
#include "EmailClientTag.h"
#include "IncludeHTTP.h"
#include "POPTag.h"
#include "SendMail.h"
#include "SendMailPreferences.h"

const char kOXANetworkModuleName[] = "Network Module";
const char kOXANetworkModuleVersion[] = "3.2.1";
const char kOXATagEmailClient[] = "oxaEmailClient";
const char kOXATagIncludeHTTP[] = "oxaIncludeHTTP";
const char kOXATagPOP[] = "oxaPOP";
const char kOXATagSendMail[] = "oxaSendMail";

OXAStringID ourSendMailAction("SendMail", kOXAIgnoreCase);

namespace {

// The order is the checkbox page's.
const OXAModuleTag kTags[] = {
    // name              options                            handler
    {kOXATagEmailClient, kOXATagOptionProhibitClosingTag, ProcessEmailClient},
    {kOXATagIncludeHTTP, kOXATagOptionProhibitClosingTag, ProcessIncludeHTTP},
    {kOXATagPOP, kOXATagOptionProhibitClosingTag, ProcessPOP},
    {kOXATagSendMail, kOXATagOptionRequireClosingTag, ProcessSendMail},
};

const OXAModuleAction kActions[] = {
    // name       handler   the name the host hands back
    {"SendMail", ProcessSendMailAction, &ourSendMailAction},
};

const OXAModuleDescription kNetworkModule = {
    kOXANetworkModuleName,
    kOXANetworkModuleVersion,
    "The OXA Developers",                    // author
    "http://versiontracker.oxa.example/",    // version-tracker address
    "network/NetworkModule",                 // source path of the assertion texts
    kOXAModuleUsesDatabase,
    kTags,
    kActions,
    kOXAModuleUnmatchedActionSucceeds,       // another action name: 0, nothing written
    kOXAModuleRegionSwitch,                  // a region preference "<tag>" = "no" switches it off
    {kOXAModuleOwnPage, GetPreferencesHTML, SetPreferencesFromPostArguments},
    {}, nullptr, kOXAModuleServiceCalls,     // no hooks, no developer ID
    kOXAModuleSingleSteps,
    kOXAModuleTagEntries,                    // the host calls a tag's row at once
};

} // namespace

OXAAPI_Status GetPreferencesHTML(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io = OXAModuleGetCheckboxPage(info_i, kNetworkModule,
                                         {EmailClient_GetPreferencesHTML(info_i),
                                          GetSendMailPreferencesHTML(info_i, kOXAMailServerSection),
                                          GetSendMailPreferencesHTML(info_i, kOXATimeZoneSection)});
    return kOXAStatusSuccess;
}

OXAAPI_Status SetPreferencesFromPostArguments(OXAModuleInfo* info_i, OXAString&)
{
    OXAModuleStoreCheckboxes(info_i, kNetworkModule);
    EmailClient_SetPreferences(info_i);
    SetSendMailPreferences(info_i);
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kNetworkModule, info_i);
}
