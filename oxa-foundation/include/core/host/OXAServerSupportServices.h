// The server services a module uses while it processes a tag or an action,
// or works with its settings: the tag and its parameters, the page's
// variables, the request, the response, the page's files; private
// preferences, domain, region and language, data folders, URL mapping and the
// region test; the log, administrator logins, the module's own file,
// normalised names and the PHP example. The dispatcher (OXAServerSupport)
// has tested the message and the pointers each row of its table names before
// one of these runs; each answers by the buffer or pair protocol of
// OXAServerServiceCall.
//
// Request services forward to the processing information of the call: the
// tag's during 'MTag', the action's during 'MAct'.
//
// Paths that come from a module stay inside their root: 'MRDF' refuses a
// folder name that is not one plain name ('MNAu'); 'MRCP' refuses a path
// that climbs above the site, holds "..", or lies outside the current region,
// whose path must match whole segments ("/a" does not hold "/ab/c.html").
//
// No state, no locks of their own; they run on the module's calling thread.
#ifndef OXASERVERSUPPORTSERVICES_H
#define OXASERVERSUPPORTSERVICES_H

#include "OXAServerSupport.h"

// The tag and action ('MTag', 'MTBd', 'MTPm', 'MTPI', 'MTPC', 'OXAD', 'MSEI', 'MAct').
OXAAPI_Status OXAServerGetTag(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetTagBody(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetTagParameter(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetTagParameterByIndex(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetTagParameterCount(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetPageID(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerSetErrorInformation(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetActionName(OXAServerServiceCall& call_i);
// Page variables ('MSPV' answers 'MOpF' for a protected one; 'MGPV', 'MGPI', 'MGPC').
OXAAPI_Status OXAServerSetPageVariable(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetPageVariable(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetPageVariableByIndex(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetPageVariableCount(OXAServerServiceCall& call_i);
// The request ('MGCk', 'MCGI', 'MPAr', 'MPAI', 'MPAC', 'MFAr', 'MFAI', 'MFAC', 'MVrH').
OXAAPI_Status OXAServerGetCookie(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetCGIEnvironmentVariable(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetPathArgument(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetPathArgumentByIndex(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetPathArgumentCount(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetPostArgument(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetPostArgumentByIndex(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetPostArgumentCount(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetVirtualHost(OXAServerServiceCall& call_i);
// The response ('MHRS', 'MSRH', 'MHRU').
OXAAPI_Status OXAServerSetHTTPResponseStatus(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerSetHTTPResponseHeader(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerSetHTTPResponseURI(OXAServerServiceCall& call_i);
// Files and folders of the page and the request ('MVrP', 'MUPa', 'MUPF').
OXAAPI_Status OXAServerGetVirtualRootPath(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetURLPath(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetURLParentFolderPath(OXAServerServiceCall& call_i);

// Private preferences of the module in the current region ('MSPr', 'MGPr', 'MRPr').
OXAAPI_Status OXAServerSetPreference(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetPreference(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerRemovePreference(OXAServerServiceCall& call_i);
// What 'MGPr' answers for the name of the connection's tag: the region's
// switch of the tag whose caseless name identifier is tagID_i (the one the
// tag already has, so the name is not hashed again). False when there is none.
bool OXAServerFindTagSwitch(_OXAModuleConnectionInfo& connection_i, OXAUInt32 tagID_i, OXAString& value_o);
// The connection's module has no private item in the current region, so no
// tag of it has a switch there.
bool OXAServerHasNoPrivatePreferences(_OXAModuleConnectionInfo& connection_i);
// Domain, region and language ('MADN', 'MARP', 'MGDL').
OXAAPI_Status OXAServerGetAdminDomainName(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetAdminRegionPath(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetDefaultLanguage(OXAServerServiceCall& call_i);
// Paths ('MMdP', 'MMPP', 'MRDF', 'MUPh', 'MRCP').
OXAAPI_Status OXAServerGetModulePath(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetModuleParentFolderPath(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetRegionDataFolderPath(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerMapURLToPhysicalPath(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerVerifyRegionContainsFile(OXAServerServiceCall& call_i);
// Logs ('MWtL', 'MLFP').
OXAAPI_Status OXAServerWriteToLog(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetLogFilePath(OXAServerServiceCall& call_i);
// Administrator logins ('MVSL', 'MVDL'), by the rule of the front end
// (OXAAdministratorLoginPasses): 'MNAu' for a failed test.
OXAAPI_Status OXAServerValidateServerLogin(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerValidateDomainLogin(OXAServerServiceCall& call_i);
// Other services ('MNmS', 'MEPI', 'MUfT', 'MUfA').
OXAAPI_Status OXAServerNormalizeString(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerGetPHPExample(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerUnregisterForTag(OXAServerServiceCall& call_i);
OXAAPI_Status OXAServerUnregisterForAction(OXAServerServiceCall& call_i);

// The region test of 'MRCP' without the mapping: the site path (absolute,
// from "/") that path_i names, taken relative to the page at scriptName_i
// unless it begins with "/". False for a path that climbs above the site,
// holds "..", or does not lie inside regionPath_i (letter case ignored, whole
// segments). "." segments are dropped.
bool OXAServerGetRegionSitePath(const OXAString& path_i, const OXAString& scriptName_i,
                                const OXAString& regionPath_i, OXAString& sitePath_o);

#endif
