// A tag module written against the module glue and the module skeleton only,
// for the tests that drive every server service through real pages.
//
// 'MIni': registers the name "OXA Glue Probe", the version "1.5 beta", an
// author, a developer identifier and a tracker address, the tags
// <oxaProbe> and <oxaProbeBody> (body unprocessed, closing tag required),
// the action "Probe Action" and one with the empty name.
// 'MTag' <oxaProbe do="OPERATION" ...> (and any tag registered with
// do="regtag"): carries out one glue call chosen by "do" and writes its
// result as text (see Carry); <oxaProbeBody> writes its tag name, "|" and its
// body.
// 'MAct', whatever the action's name: with the path argument "do", carries
// out that operation as for the tag, its arguments taken from the path
// arguments; otherwise writes the action's name, the path argument "q" and
// the post argument "p", separated by "|".
// 'MGPr': writes "<form>" + the preference "colour" (default "none") + "|"
// + what three refused calls gave (page variable count, log entry, tag
// name) + "</form>": "<form>none|0|false|[]</form>".
// 'MSPr': stores the posted field "colour" as the preference "colour".
// 'MTrm': 0.
#include "OXAModuleAPIGlue.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleSkeleton.h"
#include "OXAStringUtility.h"

#include <cstring>

namespace {

typedef _OXAAPI_ModuleProcessingInfo Info;

OXAString Text(OXAUInt32 number_i)
{
    return OXAStringUtility::GetStringRepresentation(number_i, 10, 1);
}

OXAString Truth(bool value_i)
{
    return value_i ? OXAString("true") : OXAString("false");
}

// A parameter of the probe tag itself, or during an action the URL path
// argument of that name; empty when absent.
OXAString Argument(Info* info_i, const char* name_i, unsigned int index_i = 0)
{
    OXAString value;
    if (info_i->message_i == kOXAMessageProcessAction)
        OXAGlueGetPathArgument(info_i, name_i, index_i, value, OXAString());
    else
        OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), index_i, value, OXAString());
    return value;
}

unsigned int Number(Info* info_i, const char* name_i)
{
    return static_cast<unsigned int>(OXAStringUtility::GetNumericalRepresentation(Argument(info_i, name_i), 10));
}

// "found|value" for a typed read of the parameter named by "name" at
// "index", with the default "default" read the same way.
template <class T>
OXAString TypedParameter(Info* info_i, const OXAString& (*show_i)(const T&, OXAString&), const T& default_i)
{
    T value = default_i;
    const bool found = OXAGlueGetTagParameter(info_i, OXAStringID(Argument(info_i, "name"), kOXAIgnoreCase),
                                              Number(info_i, "index"), value, default_i);
    OXAString shown;
    return Truth(found) + "|" + show_i(value, shown);
}

const OXAString& ShowText(const OXAString& value_i, OXAString& shown_o) { return shown_o = value_i; }
const OXAString& ShowID(const OXAStringID& value_i, OXAString& shown_o) { return shown_o = value_i.GetString(); }
const OXAString& ShowBool(const bool& value_i, OXAString& shown_o) { return shown_o = Truth(value_i); }
const OXAString& ShowNumber(const OXANumber& value_i, OXAString& shown_o)
{
    return shown_o = value_i.IsNull() ? OXAString("null") : OXAString(value_i);
}
const OXAString& ShowDouble(const double& value_i, OXAString& shown_o)
{
    return shown_o = OXAStringUtility::GetStringRepresentation(value_i, 2);
}
const OXAString& ShowInt(const int& value_i, OXAString& shown_o)
{
    return shown_o = OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(value_i), 10, 1);
}
const OXAString& ShowUnsigned(const unsigned int& value_i, OXAString& shown_o) { return shown_o = Text(value_i); }

OXAString ReadParameter(Info* info_i)
{
    const OXAString type = Argument(info_i, "type");
    if (type == "int")
        return TypedParameter<int>(info_i, ShowInt, static_cast<int>(Number(info_i, "default")));
    if (type == "unsigned")
        return TypedParameter<unsigned int>(info_i, ShowUnsigned, Number(info_i, "default"));
    if (type == "bool")
        return TypedParameter<bool>(info_i, ShowBool, static_cast<bool>(Argument(info_i, "default")));
    if (type == "double")
        return TypedParameter<double>(info_i, ShowDouble, 9.5);
    if (type == "number")
        return TypedParameter<OXANumber>(info_i, ShowNumber, OXANumber("7"));
    if (type == "id")
        return TypedParameter<OXAStringID>(info_i, ShowID, OXAStringID(Argument(info_i, "default"), kOXAIgnoreCase));
    return TypedParameter<OXAString>(info_i, ShowText, Argument(info_i, "default"));
}

// Answers 'MMRP' when the parameter named by "name" is missing.
OXAAPI_Status RequireParameter(Info* info_i, OXAString& output_io)
{
    const OXAStringID name(Argument(info_i, "name"), kOXAIgnoreCase);
    const OXAString type = Argument(info_i, "type");
    bool found;
    OXAString shown;
    if (type == "int") {
        int value = -1;
        found = OXAGlueGetRequiredTagParameter(info_i, name, 0, value);
        ShowInt(value, shown);
    } else if (type == "bool") {
        bool value = true;
        found = OXAGlueGetRequiredTagParameter(info_i, name, 0, value);
        ShowBool(value, shown);
    } else {
        OXAString value("unset");
        found = OXAGlueGetRequiredTagParameter(info_i, name, 0, value);
        shown = value;
    }
    if (!found)
        return kOXAStatusMissingRequiredParameter;
    output_io = shown;
    return kOXAStatusSuccess;
}

OXAString Pair(bool found_i, const OXAString& name_i, const OXAString& value_i)
{
    return found_i ? name_i + "=" + value_i : OXAString("none");
}

OXAString Found(bool found_i, const OXAString& value_i)
{
    return Truth(found_i) + "|" + value_i;
}

// The result of one operation as text.
OXAString Carry(Info* info_i, const OXAString& operation_i)
{
    const OXAString& op = operation_i;
    OXAString name = Argument(info_i, "name");
    OXAString value = Argument(info_i, "value");
    OXAString text;
    OXAString second;
    if (op == "tag")
        return OXAGlueGetTag(info_i).GetName();
    if (op == "count")
        return Text(OXAGlueGetTagParameterCount(info_i));
    if (op == "byindex") {
        OXAStringID parameterName;
        bool found = OXAGlueGetTagParameterByIndex(info_i, Number(info_i, "at"), parameterName, text);
        return Pair(found, parameterName.GetString(), text);
    }
    if (op == "param")
        return ReadParameter(info_i);
    if (op == "pageid")
        return Text(OXAGlueGetPageID(info_i));
    if (op == "error")
        return Truth(OXAGlueSetErrorInformation(info_i, name, value));
    if (op == "setvar")
        return Truth(OXAGlueSetPageVariable(info_i, name, value));
    if (op == "getvar")
        return Found(OXAGlueGetPageVariable(info_i, name, text, "default"), text);
    if (op == "varcount")
        return Text(OXAGlueGetPageVariableCount(info_i));
    if (op == "varindex")
        return Pair(OXAGlueGetPageVariableByIndex(info_i, Number(info_i, "at"), text, second), text, second);
    if (op == "cookie")
        return OXAGlueGetCookie(info_i, name);
    if (op == "cgi")
        return OXAGlueGetCGIEnvironmentVariable(info_i, name);
    if (op == "patharg")
        return Found(OXAGlueGetPathArgument(info_i, name, Number(info_i, "index"), text, "default"), text);
    if (op == "pathcount")
        return Text(OXAGlueGetPathArgumentCount(info_i));
    if (op == "pathindex")
        return Pair(OXAGlueGetPathArgumentByIndex(info_i, Number(info_i, "at"), text, second), text, second);
    if (op == "postarg")
        return Found(OXAGlueGetPostArgument(info_i, name, Number(info_i, "index"), text, "default"), text);
    if (op == "postcount")
        return Text(OXAGlueGetPostArgumentCount(info_i));
    if (op == "postindex")
        return Pair(OXAGlueGetPostArgumentByIndex(info_i, Number(info_i, "at"), text, second), text, second);
    if (op == "host")
        return OXAGlueGetVirtualHost(info_i);
    if (op == "action")
        return "[" + OXAGlueGetActionName(info_i).GetString() + "]";
    if (op == "status")
        return Truth(OXAGlueSetHTTPResponseStatus(info_i, Number(info_i, "code"), value));
    if (op == "header")
        return Truth(OXAGlueSetHTTPResponseHeader(info_i, name, value));
    if (op == "uri")
        return Truth(OXAGlueSetHTTPResponseURI(info_i, value));
    if (op == "urlpath")
        return OXAGlueGetURLPath(info_i);
    if (op == "urlfolder")
        return OXAGlueGetURLParentFolderPath(info_i);
    if (op == "root")
        return OXAGlueGetVirtualRootPath(info_i);
    if (op == "map")
        return OXAGlueMapURLToPhysicalPath(info_i, value);
    if (op == "region") {
        text = value;
        return Found(OXAGlueVerifyRegionContainsFile(info_i, text), text);
    }
    if (op == "datafolder")
        return "[" + OXAGlueGetRegionDataFolderPath(info_i, value) + "]";
    if (op == "setpref")
        return Truth(OXAGlueSetPreference(info_i, name, value));
    if (op == "getpref")
        return Found(OXAGlueGetPreference(info_i, name, text, "default"), text);
    if (op == "removepref")
        return Truth(OXAGlueRemovePreference(info_i, name));
    if (op == "domain")
        return OXAGlueGetAdminDomainName(info_i);
    if (op == "regionpath")
        return OXAGlueGetAdminRegionPath(info_i);
    if (op == "language")
        return Text(OXAGlueGetDefaultLanguage(info_i));
    if (op == "log") {
        const OXAString level = Argument(info_i, "level");
        if (level == "failure")
            return Truth(OXAGlueAddFailureToServerLog(info_i, value));
        if (level == "error")
            return Truth(OXAGlueAddErrorToServerLog(info_i, value));
        if (level == "warning")
            return Truth(OXAGlueAddWarningToServerLog(info_i, value));
        return Truth(OXAGlueAddNoteToServerLog(info_i, value));
    }
    if (op == "logpath") {
        unsigned int flags = 0xFFFF;
        bool found = OXAGlueGetLogFilePath(info_i, text, &flags, "default");
        return Found(found, text) + "|" + Text(flags);
    }
    if (op == "modpath")
        return Found(OXAGlueGetModulePath(info_i, text), text);
    if (op == "modfolder")
        return Found(OXAGlueGetModuleParentFolderPath(info_i, text), text);
    if (op == "serverlogin")
        return Truth(OXAGlueValidateServerLogin(info_i, name, value));
    if (op == "domainlogin")
        return Truth(OXAGlueValidateDomainLogin(info_i, name, value));
    if (op == "adminlogin")
        return Truth(OXAModuleAdministratorLoginPasses(info_i, value == "domain" ? kOXAModuleDomainAdministrator
                                                                                 : kOXAModuleServerAdministrator));
    if (op == "crosssite")
        return Truth(OXAModuleRefusesChangeFromAnotherSite(info_i));
    if (op == "normalize") {
        text = value;
        return Found(OXAGlueNormalizeString(info_i, text), text);
    }
    if (op == "php")
        return Found(OXAGlueGetPHPExample(info_i, text, "default"), text);
    if (op == "regtag")
        return Truth(OXAGlueRegisterForTag(info_i, OXATag(name), 0));
    if (op == "untag")
        return Truth(OXAGlueUnregisterForTag(info_i, OXATag(name)));
    if (op == "regaction") {
        OXAStringID registered;
        const bool done = OXAGlueRegisterForAction(info_i, name, registered);
        return Found(done, registered.GetString());
    }
    if (op == "unaction")
        return Truth(OXAGlueUnregisterForAction(info_i, name));
    if (op == "regname")
        return Truth(OXAGlueRegisterModuleName(info_i, name));
    if (op == "threads") {
        const OXAAPI_Status up = OXAGlueIncThreadCount(info_i);
        const OXAAPI_Status down = OXAGlueDecThreadCount(info_i);
        return Text(up) + "|" + Text(down);
    }
    if (op == "write")
        return Truth(OXAGlueWriteToServer(info_i, OXAString()));
    return "unknown operation";
}

// <oxaProbe do="...">, and every tag registered while running.
OXAAPI_Status ProcessProbe(Info* info_i, OXAString& output_io)
{
    const OXAString operation = Argument(info_i, "do");
    if (operation == "require")
        return RequireParameter(info_i, output_io);
    output_io = Carry(info_i, operation);
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessProbeBody(Info* info_i, OXAString& output_io)
{
    output_io = OXAGlueGetTag(info_i).GetName() + "|" + OXAGlueGetTagBody(info_i);
    return kOXAStatusSuccess;
}

// Every action, whatever its name.
OXAAPI_Status ProcessAction(Info* info_i, OXAString& output_io)
{
    const OXAString operation = Argument(info_i, "do");
    if (operation.IsNotEmpty()) {
        output_io = Carry(info_i, operation);
        return kOXAStatusSuccess;
    }
    OXAString pathArgument;
    OXAString postArgument;
    OXAGlueGetPathArgument(info_i, "q", 0, pathArgument, "-");
    OXAGlueGetPostArgument(info_i, "p", 0, postArgument, "-");
    output_io = OXAGlueGetActionName(info_i).GetString() + "|" + pathArgument + "|" + postArgument;
    return kOXAStatusSuccess;
}

OXAAPI_Status GetPreferences(Info* info_i, OXAString& output_io)
{
    OXAString colour;
    OXAGlueGetPreference(info_i, "colour", colour, "none");
    // Page and log services are refused here.
    const OXAString refused = Text(OXAGlueGetPageVariableCount(info_i)) + "|" +
                              Truth(OXAGlueAddNoteToServerLog(info_i, "from the form")) + "|[" +
                              OXAGlueGetTag(info_i).GetName() + "]";
    output_io = "<form>" + colour + "|" + refused + "</form>";
    return kOXAStatusSuccess;
}

OXAAPI_Status SetPreferences(Info* info_i, OXAString&)
{
    OXAString colour;
    if (!OXAGlueGetPostArgument(info_i, "colour", 0, colour, OXAString()))
        return kOXAStatusNotFound;
    return OXAGlueSetPreference(info_i, "colour", colour) ? kOXAStatusSuccess : kOXAStatusOperationFailed;
}

OXAStringID ourProbeAction("Probe Action", kOXAIgnoreCase);
OXAStringID ourUnnamedAction("", kOXAIgnoreCase);

const OXAModuleTag kTags[] = {
    {"oxaProbe", 0, ProcessProbe},
    {"oxaProbeBody", kOXATagOptionUnprocessedBody | kOXATagOptionRequireClosingTag, ProcessProbeBody},
};

// The named action, and one with the empty name (made from the module's name
// and version).
const OXAModuleAction kActions[] = {
    {"Probe Action", ProcessAction, &ourProbeAction},
    {"", ProcessAction, &ourUnnamedAction},
};

const OXAModuleDescription kGlueProbe = {
    "OXA Glue Probe",
    "1.5 beta",
    "The OXA Developers",
    "http://127.0.0.1/tracker",
    "glueprobe/OXATestGlueProbeModule",
    kOXAModuleUsesDatabase,
    kTags,
    kActions,
    kOXAModuleUnmatchedActionRunsFirstRow,
    kOXAModuleNoRegionSwitch,
    {kOXAModuleOwnPage, GetPreferences, SetPreferences},
    {nullptr, nullptr, ProcessProbe},
    "42",
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kGlueProbe, info_i);
}
