// The services of a module's settings and surroundings: private preferences,
// domain and region, paths with the region test, the log, administrator
// logins, normalised names, the PHP example and the removal of registrations.
#include "OXAServerSupportServices.h"

#include "OXAAdministrationRules.h"
#include "OXACore.h"
#include "OXADomainPreferences.h"
#include "OXAFolderSpecification.h"
#include "OXALogFile.h"
#include "OXAModuleProxy.h"
#include "OXAModuleRegionPreferences.h"
#include "OXAPreferences.h"
#include "OXAPreferencesContainer.h"
#include "OXAPreferencesItem.h"
#include "OXAProcessorBase.h"
#include "OXARegionPreferences.h"
#include "OXAStoredSecret.h"
#include "OXAServerSupportContext.h"
#include "OXATag.h"
#include "TOXAArray.h"
#include "OXAUtilityFunctions.h"

#include <cstring>

namespace {

OXAModuleProxy& GetProxy(OXAServerServiceCall& call_i)
{
    return *call_i.GetConnection().moduleProxy;
}

// The module's container of private items in the current region, made on
// first use.
OXAPreferencesContainer& GetPrivatePreferences(_OXAModuleConnectionInfo& connection_i)
{
    OXARegionPreferences& region = *connection_i.regionPreferences;
    return *region.GetModulePreferences(connection_i.moduleProxy->GetPreferencesKey()).GetPrivatePreferencesContainer();
}

OXAPreferencesContainer& GetPrivatePreferences(OXAServerServiceCall& call_i)
{
    return GetPrivatePreferences(call_i.GetConnection());
}

// What a thread last found for a (region, module, name): every module tag
// reads one, and the walk takes a lock per node it looks at. Reused only
// while no node of any tree has changed since (a removed or destroyed item
// moves the count on, so a remembered item is still alive); the value itself
// is always read from the item.
struct RememberedPreferenceLookup {
    const OXARegionPreferences* region;
    OXAUInt64 changeCount;
    OXAPreferencesItem* item;
    OXAUInt32 moduleID;
    OXAUInt32 nameID;
    bool valid;
};

// Direct-mapped by name identifier (a CRC, so its low bits spread well).
constexpr OXAUInt32 kRememberedPreferenceLookups = 64;
thread_local RememberedPreferenceLookup ourRememberedPreferenceLookups[kRememberedPreferenceLookups];

// The private item whose name has the case-insensitive identifier nameID_i.
OXAPreferencesItem* FindPrivatePreference(_OXAModuleConnectionInfo& connection_i, OXAUInt32 nameID_i)
{
    // Read before the lookup: a change made while it runs leaves its answer
    // behind a count that has moved on.
    const OXAUInt64 changeCount = OXAPreferencesBaseObject::GetChangeCount();
    const OXARegionPreferences* region = connection_i.regionPreferences;
    const OXAUInt32 moduleID = connection_i.moduleProxy->GetPreferencesKey().GetAttributesList().GetID();
    RememberedPreferenceLookup& slot = ourRememberedPreferenceLookups[nameID_i % kRememberedPreferenceLookups];
    if (slot.valid && slot.changeCount == changeCount && slot.region == region && slot.moduleID == moduleID &&
        slot.nameID == nameID_i)
        return slot.item;
    // Items are found by identifier: the name is only hashed.
    OXAPreferencesItem* item = GetPrivatePreferences(connection_i).FindItem(OXAStringID::ForID(nameID_i));
    slot = RememberedPreferenceLookup{region, changeCount, item, moduleID, nameID_i, true};
    return item;
}

OXAPreferencesItem* FindPrivatePreference(OXAServerServiceCall& call_i)
{
    return FindPrivatePreference(call_i.GetConnection(), call_i.GetCaselessID1());
}

// The segments of a path, split at every "/" (empty ones kept).
void SplitPath(const OXAString& path_i, TOXAArray<OXAString>& tokens_o)
{
    OXAUInt32 start = 0;
    OXAUInt32 slash = 0;
    while (path_i.Find('/', start, kOXAToEnd, 0, slash)) {
        tokens_o.Append(path_i.GetSubstring(start, slash - start));
        start = slash + 1;
    }
    tokens_o.Append(path_i.GetSubstring(start, kOXAToEnd));
}

// Whether the site path lies in the region: the region path (without a
// trailing "/") is a prefix in any letter case that ends at a segment
// boundary, so "/a" holds "/a" and "/a/c.html" but not "/ab/c.html".
bool IsInRegion(const OXAString& sitePath_i, const OXAString& regionPath_i)
{
    OXAString region = regionPath_i;
    region.TrimRight('/', kOXAToEnd);
    if (region.IsEmpty())
        return regionPath_i.IsNotEmpty() && sitePath_i.BeginsWith('/');
    const OXAUInt32 length = region.GetLength();
    if (!sitePath_i.BeginsWith(region, kOXAIgnoreCase))
        return false;
    return sitePath_i.GetLength() == length || sitePath_i[length] == '/';
}

} // namespace

// ---------------------------------------------------------------------------
// Private preferences

OXAAPI_Status OXAServerSetPreference(OXAServerServiceCall& call_i)
{
    OXAPreferencesItem* item = FindPrivatePreference(call_i);
    if (!item)
        item = GetPrivatePreferences(call_i).AddItem(call_i.GetText1(), OXAString());
    item->SetValue(call_i.GetText2());
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAServerGetPreference(OXAServerServiceCall& call_i)
{
    const OXAPreferencesItem* item = FindPrivatePreference(call_i);
    if (!item)
        return kOXAStatusNotFound;
    OXAString value;
    item->GetValue(value);
    return call_i.ReturnText2(value);
}

bool OXAServerFindTagSwitch(_OXAModuleConnectionInfo& connection_i, OXAUInt32 tagID_i, OXAString& value_o)
{
    const OXAPreferencesItem* item = FindPrivatePreference(connection_i, tagID_i);
    if (!item)
        return false;
    item->GetValue(value_o);
    return true;
}

bool OXAServerHasNoPrivatePreferences(_OXAModuleConnectionInfo& connection_i)
{
    return GetPrivatePreferences(connection_i).GetItemCount() == 0;
}

OXAAPI_Status OXAServerRemovePreference(OXAServerServiceCall& call_i)
{
    OXAPreferencesItem* item = FindPrivatePreference(call_i);
    if (!item)
        return kOXAStatusNotFound;
    return GetPrivatePreferences(call_i).RemoveItem(item) ? kOXAStatusSuccess : kOXAStatusUnknownError;
}

// ---------------------------------------------------------------------------
// Domain, region and language

OXAAPI_Status OXAServerGetAdminDomainName(OXAServerServiceCall& call_i)
{
    return call_i.ReturnText1(call_i.GetConnection().domainPreferences->GetDomainName());
}

OXAAPI_Status OXAServerGetAdminRegionPath(OXAServerServiceCall& call_i)
{
    return call_i.ReturnText1(call_i.GetConnection().regionPreferences->GetRegionPath());
}

OXAAPI_Status OXAServerGetDefaultLanguage(OXAServerServiceCall& call_i)
{
    *call_i.myValue = call_i.GetConnection().regionPreferences->GetDefaultLanguage();
    return kOXAStatusSuccess;
}

// ---------------------------------------------------------------------------
// Paths

OXAAPI_Status OXAServerGetModulePath(OXAServerServiceCall& call_i)
{
    return call_i.ReturnText1(GetProxy(call_i).GetFileSpecification().GetOperatingSystemPathname());
}

OXAAPI_Status OXAServerGetModuleParentFolderPath(OXAServerServiceCall& call_i)
{
    OXAString path = GetProxy(call_i).GetFileSpecification().GetParentFolder(1).GetOperatingSystemPathname();
    if (!path.EndsWith('/'))
        path += '/';
    return call_i.ReturnText1(path);
}

OXAAPI_Status OXAServerGetRegionDataFolderPath(OXAServerServiceCall& call_i)
{
    const OXAString name = call_i.GetText1();
    // One plain folder inside the region's: never a way out of it.
    if (!OXAProcessorBase::IsDataFolderName(name))
        return kOXAStatusNotAuthorized;
    return OXAServerWithRequest(call_i,
                                [&](auto& request) { return call_i.ReturnText1(request.GetDataFolderPath(name)); });
}

OXAAPI_Status OXAServerMapURLToPhysicalPath(OXAServerServiceCall& call_i)
{
    return OXAServerWithRequest(call_i, [&](auto& request) {
        return call_i.ReturnText1(request.MapURLToPhysicalPath(call_i.GetText1()));
    });
}

bool OXAServerGetRegionSitePath(const OXAString& path_i, const OXAString& scriptName_i,
                                const OXAString& regionPath_i, OXAString& sitePath_o)
{
    TOXAArray<OXAString> pathTokens;
    SplitPath(path_i, pathTokens);
    OXAString sitePath;
    if (path_i.BeginsWith('/')) {
        sitePath = path_i;
    } else {
        TOXAArray<OXAString> scriptTokens;
        OXASInt32 level = -1;
        if (scriptName_i.IsNotEmpty()) {
            SplitPath(scriptName_i, scriptTokens);
            level = static_cast<OXASInt32>(scriptTokens.GetElementCount()) - 1;
        }
        OXAUInt32 first = 0;
        while (first < pathTokens.GetElementCount() && pathTokens[first] == "..") {
            --level;
            ++first;
        }
        // Climbing above the top of the site.
        if (level <= 0)
            return false;
        for (OXASInt32 i = 1; i < level; ++i)
            sitePath << "/" << scriptTokens[i];
        for (OXAUInt32 i = first; i < pathTokens.GetElementCount(); ++i)
            sitePath << "/" << pathTokens[i];
        if (sitePath.IsEmpty())
            sitePath = "/";
    }
    if (sitePath.Contains(".."))
        return false;
    // "." segments name the folder they stand in.
    while (sitePath.ReplaceAll("/./", OXAString("/")) != 0) {
    }
    if (sitePath.EndsWith("/."))
        sitePath.RemoveSubstring(sitePath.GetLength() - 1, 1);
    if (!IsInRegion(sitePath, regionPath_i))
        return false;
    sitePath_o = sitePath;
    return true;
}

OXAAPI_Status OXAServerVerifyRegionContainsFile(OXAServerServiceCall& call_i)
{
    return OXAServerWithRequest(call_i, [&](auto& request) {
        const OXAString scriptName = request.GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName);
        const OXAString regionPath = call_i.GetConnection().regionPreferences->GetRegionPath();
        OXAString sitePath;
        if (!OXAServerGetRegionSitePath(call_i.GetText1(), scriptName, regionPath, sitePath))
            return kOXAStatusNotAuthorized;
        OXAString path = request.MapURLToPhysicalPath(sitePath);
        path.TrimRight('/', kOXAToEnd);
        return call_i.ReturnText1(path);
    });
}

// ---------------------------------------------------------------------------
// Logs

OXAAPI_Status OXAServerWriteToLog(OXAServerServiceCall& call_i)
{
    _OXAModuleConnectionInfo& connection = call_i.GetConnection();
    OXAString text = call_i.GetText1();
    if (connection.message == kOXAMessageProcessTag) {
        text << " (" << connection.tagProcessingInfo->GetURLFileSpecificationInFileSystem().GetOperatingSystemPathname()
             << ")";
    }
    const OXAModuleProxy& proxy = GetProxy(call_i);
    switch (*call_i.myValue) {
    case kOXALogLevelFailure:
        proxy.AddFailureToLog(text);
        break;
    case kOXALogLevelError:
        proxy.AddErrorToLog(text);
        break;
    case kOXALogLevelWarning:
        proxy.AddWarningToLog(text);
        break;
    default:
        proxy.AddNoteToLog(text);
        break;
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAServerGetLogFilePath(OXAServerServiceCall& call_i)
{
    const OXALogFile& log = GetProxy(call_i).GetCore().GetLogFile();
    if (call_i.myValue)
        *call_i.myValue = log.GetEventFlags();
    static constexpr const char* kRotationLetters[] = {"N", "D", "W", "M"};
    const OXAUInt32 rotation = log.GetLogFileRotation();
    OXAString text(rotation < 4 ? kRotationLetters[rotation] : "");
    text << log.GetBase();
    return call_i.ReturnText2(text);
}

// ---------------------------------------------------------------------------
// Administrator logins

namespace {

// The front end's rule for its own administration pages: the built-in
// default password opens nothing for a client off the loopback interface.
// A call without a request to ask counts as coming from afar.
bool LoginPasses(OXAServerServiceCall& call_i, const OXAString& user_i, const OXAString& password_i)
{
    if (password_i == OXAStoredSecret::kAdminPasswordDefault) {
        const _OXAModuleConnectionInfo& connection = call_i.GetConnection();
        OXAString address;
        if (connection.tagProcessingInfo)
            address = connection.tagProcessingInfo->GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kRemoteAddress);
        else if (connection.actionProcessingInfo)
            address =
                connection.actionProcessingInfo->GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kRemoteAddress);
        if (!OXAIsLoopbackClient(address))
            return false;
    }
    return OXAAdministratorLoginPasses(call_i.GetText1(), call_i.GetText2(), user_i, password_i);
}

} // namespace

OXAAPI_Status OXAServerValidateServerLogin(OXAServerServiceCall& call_i)
{
    return OXAServerWithRequest(call_i, [&](auto& request) {
        OXAString user;
        OXAString password;
        request.GetServerAdminUserPass(user, password);
        return LoginPasses(call_i, user, password) ? kOXAStatusSuccess : kOXAStatusNotAuthorized;
    });
}

OXAAPI_Status OXAServerValidateDomainLogin(OXAServerServiceCall& call_i)
{
    const OXADomainPreferences& domain = *call_i.GetConnection().domainPreferences;
    const bool passes = LoginPasses(call_i, domain.GetDomainAdminUsername(), domain.GetDomainAdminPassword());
    return passes ? kOXAStatusSuccess : kOXAStatusNotAuthorized;
}

// ---------------------------------------------------------------------------
// Other services

OXAAPI_Status OXAServerNormalizeString(OXAServerServiceCall& call_i)
{
    return call_i.ReturnText1(OXAUtilGetNormalizedString(call_i.GetText1()));
}

OXAAPI_Status OXAServerGetPHPExample(OXAServerServiceCall& call_i)
{
    // Only the messages with a domain reach the global preferences.
    const OXADomainPreferences* domain = call_i.GetConnection().domainPreferences;
    if (!domain)
        return kOXAStatusInvalidPointer;
    return call_i.ReturnText2(domain->GetGlobalPref().GetPHPINIExample());
}

OXAAPI_Status OXAServerUnregisterForTag(OXAServerServiceCall& call_i)
{
    GetProxy(call_i).UnregisterResponseToTag(OXATag(call_i.GetText1()));
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAServerUnregisterForAction(OXAServerServiceCall& call_i)
{
    // The manager removes the name only where it belongs to this module.
    GetProxy(call_i).UnregisterResponseToAction(OXAServerActionNameToRegister(call_i));
    return kOXAStatusSuccess;
}
