// The host's record behind a module call's connID_i: what the two dispatchers
// may reach while that one message is processed. Never seen by a module,
// which only hands its address back.
//
// The module proxy builds one on its stack right before calling
// ProcessOXARequest and drops it when the call returns (a tag call made
// alone uses the one the proxy keeps, its output emptied after the call);
// it sets every field but output before the call (which fields a message carries is fixed per
// message: 'MIni' and 'MTrm' only moduleProxy and db; 'MTag' adds the two
// preferences and tagProcessingInfo; 'MAct' the preferences and
// actionProcessingInfo; 'MGPr' the preferences; 'MSPr' the preferences and
// postArgumentsList). The record owns output only: the pointed-to objects
// belong to the request or administration processor that caused the call,
// db to that processor during 'MTag' and 'MAct' and to the proxy otherwise.
//
// One thread: the thread that sent the message (and the service calls the
// module makes from it).
#ifndef OXAMODULECONNECTIONINFO_H
#define OXAMODULECONNECTIONINFO_H

#include "OXAModuleAPI.h"
#include "OXAString.h"

class OXAActionProcessingInfo;
class OXADatabaseManager;
class OXADomainPreferences;
class OXAModuleProxy;
class OXARegionPreferences;
class OXAStringID;
class OXATagProcessingInfo;
template <class N, class V>
class TOXANameValuePairList;

struct _OXAModuleConnectionInfo
{
    _OXAModuleConnectionInfo() = default;
    // Its address is the module's connection identifier: never copied.
    _OXAModuleConnectionInfo(const _OXAModuleConnectionInfo&) = delete;
    _OXAModuleConnectionInfo& operator=(const _OXAModuleConnectionInfo&) = delete;

    OXAAPI_Message message = 0;  // equal to the processing record's message_i
    OXAModuleProxy* moduleProxy = nullptr; // the module being called; never null during a call
    OXADomainPreferences* domainPreferences = nullptr;
    OXARegionPreferences* regionPreferences = nullptr;
    OXATagProcessingInfo* tagProcessingInfo = nullptr;
    OXAActionProcessingInfo* actionProcessingInfo = nullptr;
    TOXANameValuePairList<OXAStringID, OXAString>* postArgumentsList = nullptr;
    OXAString output; // what the module writes with 'MWtS' during 'MTag' and 'MGPr'
    // Where 'MWtS' writes: output, or during a tag call the caller's output
    // itself, so that nothing is handed over after the call.
    OXAString* outputTo = &output;
    OXADatabaseManager* db = nullptr;
};

#endif
