// The version tracker page ('DMVT'): for the core and every module, the
// running version, the latest one a tracker offers and its note.
#include "OXAAdministrationProcessor.h"

#include "OXACore.h"
#include "OXAEnvironment.h"
#include "OXAHTTP.h"
#include "OXAModuleManager.h"
#include "OXAModuleProxy.h"
#include "OXAStringUtility.h"

#include <cstdlib>

namespace {

const char kWhitespace[] = " \t\r\n";
const char kCoreModuleName[] = "OXA Server";
const char kNotRegisteredMessage[] = "Version tracker URL not registered.";
const char kLookupFailedMessage[] = "Version tracker lookup failed.";
const char kInvalidFormatMessage[] = "Version tracker response format invalid.";
// A reply has two parts: a first line with this prefix, and after the line break a note with the
// HTML prefix. Both prefixes are matched without regard to case.
const char kVersionPrefix[] = "Version: ";
const char kHTMLPrefix[] = "HTML: ";

// Inserts text_i as it stands, because some cells hold markup. Callers must escape text from
// outside before they pass it.
void AppendTrackerCell(OXAString& table_io, const char* width_i, const char* align_i, const OXAString& text_i)
{
    table_io << "<td width=\"" << width_i << "\" bgcolor=\"#CCCCCC\" align=\"" << align_i
             << "\" valign=\"middle\">&nbsp;" << text_i << "&nbsp;</td>";
}

// One row: name, running version, latest version, note; the texts as they
// go into the page.
void AppendTrackerRow(OXAString& table_io, const OXAString& name_i, const OXAString& version_i,
                      const OXAString& latest_i, const OXAString& note_i)
{
    table_io << "\r\n<tr>";
    AppendTrackerCell(table_io, "35%", "left", name_i);
    AppendTrackerCell(table_io, "10%", "right", version_i);
    AppendTrackerCell(table_io, "10%", "right", latest_i);
    AppendTrackerCell(table_io, "45%", "left", note_i);
    table_io << "</tr>";
}

} // namespace

// The name sent to the trackers as the "platform" argument. The two Mac OS X systems share one
// name, and a system not listed is sent as "Unknown", so the argument is never empty.
OXAString OXAAdministrationProcessor::GetPlatformName(OXAFourCharCode operatingSystem_i)
{
    switch (operatingSystem_i) {
    case kOXAOperatingSystemMacOSXServer:
    case kOXAOperatingSystemMacOSX:
        return "MacOSX";
    case kOXAOperatingSystemMacOS:
        return "MacOS";
    case kOXAOperatingSystemWindowsNT:
        return "WinNT";
    case kOXAOperatingSystemWindows2000Server:
        return "Win2000 Server";
    case kOXAOperatingSystemWindows2000Professional:
        return "Win2000 Professional";
    case kOXAOperatingSystemWindows95:
        return "Win95";
    case kOXAOperatingSystemWindows98:
        return "Win98";
    case kOXAOperatingSystemWindowsMe:
        return "WinMe";
    case kOXAOperatingSystemLinux:
        return "Linux";
    default:
        return "Unknown";
    }
}

// The environment setting goes before the built-in URL. It counts even when it is set but empty:
// CheckLatestVersion then finds no URL and reports that none is registered.
OXAString OXAAdministrationProcessor::GetCoreVersionTrackerURL()
{
    if (const char* setting = std::getenv(kVersionTrackerURLSetting))
        return setting;
    return OXACore::GetVersionTrackerURL();
}

// Asks one tracker for the latest version. There is no status result: a failure is told through
// note_o, which then holds one of the fixed messages in place of the tracker's text. Both outputs
// are raw tracker text on success and must be escaped for the page.
void OXAAdministrationProcessor::CheckLatestVersion(const OXAString& name_i, const OXAString& version_i,
                                                    const OXAString& url_i, OXAString& latest_o, OXAString& note_o,
                                                    OXAUInt32 connectTimeout_i, OXAUInt32 replyTimeout_i)
{
    if (url_i.IsEmpty()) {
        note_o = kNotRegisteredMessage;
        return;
    }
    OXAHTTP request;
    request.SetMethod(OXAHTTP::kPOSTMethod);
    request.SetURL(url_i);
    request.AddPostArgument("moduleName", name_i);
    request.AddPostArgument("moduleVersion", version_i);
    request.AddPostArgument("platform", GetPlatformName(OXAEnvironment::GetOperatingSystem()));
    request.SetConnectTimeout(connectTimeout_i);
    request.SetReplyTimeout(replyTimeout_i);
    if (!request.Process(true)) {
        note_o = kLookupFailedMessage;
        return;
    }

    // The line breaks are unified before parsing. "\r\n" has to be replaced first; replacing the
    // single '\n' first would turn each such pair into two breaks.
    OXAString reply = request.GetResponseData();
    reply.Trim(kWhitespace, kOXAToEnd);
    reply.ReplaceAll("\r\n", "\r");
    reply.ReplaceAll('\n', "\r");
    OXAUInt32 lineEnd = 0;
    // After trimming, a reply without a break has one line at most, so it cannot hold both a
    // version and a note.
    if (!reply.Find('\r', 0, kOXAToEnd, 0, lineEnd)) {
        note_o = kInvalidFormatMessage;
        return;
    }
    OXAString rest;
    // Splits at the first break. For "Version: 2.1", a break and "HTML: New release", lineEnd is
    // 12: reply keeps "Version: 2.1", and rest gets the remainder, whose leading break is trimmed
    // off below.
    reply.RemoveSubstring(lineEnd, kOXAToEnd, rest);
    rest.Trim(kWhitespace, kOXAToEnd);
    latest_o = reply;
    if (!latest_o.BeginsWith(kVersionPrefix, kOXAIgnoreCase)) {
        note_o = kInvalidFormatMessage;
        return;
    }
    // sizeof counts the closing zero too, hence the 1 taken off: the array has 10 bytes and the
    // prefix 9 characters, which leaves "2.1" in the example.
    latest_o.RemoveSubstring(0, sizeof kVersionPrefix - 1);
    note_o = rest;
    // A note without its prefix is replaced by the message, but the version read above stays in
    // latest_o and is still shown.
    if (!note_o.BeginsWith(kHTMLPrefix, kOXAIgnoreCase)) {
        note_o = kInvalidFormatMessage;
        return;
    }
    note_o.RemoveSubstring(0, sizeof kHTMLPrefix - 1);
}

// Called for the module proxies by WithEachModuleProxyDo. data_i must point to the ModuleRowData
// set up in AddModuleVersionTrackerFormToGroup; the rows are appended to its table.
bool OXAAdministrationProcessor::GetModuleVersionTrackerTableRowDoProc(OXAModuleProxy* proxy_i, void* data_i)
{
    const ModuleRowData& data = *static_cast<ModuleRowData*>(data_i);
    if (!proxy_i->IsLoaded()) {
        // Nothing to ask about a module that is not running.
        const OXAString name = OXAStringUtility::GetHTMLAttributeSafeString(proxy_i->GetFileSystemName());
        AppendTrackerRow(*data.table,
                         data.processor->GetModuleNameInAppropriateState(name, false, false, false, false, true),
                         OXAString(), OXAString(), OXAString());
        return true;
    }
    // Fresh strings for each module, so a lookup that fails early leaves the version cell blank
    // instead of showing the previous module's.
    OXAString latest;
    OXAString note;
    CheckLatestVersion(proxy_i->GetName(), proxy_i->GetVersionNumber(), proxy_i->GetVersionTrackerURL(), latest,
                       note);
    AppendTrackerRow(*data.table,
                     data.processor->GetModuleNameInAppropriateState(proxy_i->GetName(), proxy_i->IsRegistered(),
                                                                     true, proxy_i->IsEnabled(), false, true),
                     proxy_i->GetVersionNumber(), OXAStringUtility::GetHTMLAttributeSafeString(latest),
                     OXAStringUtility::GetHTMLAttributeSafeString(note));
    return true;
}

// Builds the whole page: heading, a row for the core, then the module rows. The trackers are asked
// while the table is being built, one after the other, so a slow tracker delays the page.
void OXAAdministrationProcessor::AddModuleVersionTrackerFormToGroup(OXAString& group_io)
{
    GetModuleManager().AckowledgeAllModulesOnDisk();

    OXAString table("\r\n<center>\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">");
    table << "\r\n<tr><td colspan=\"4\"><b><font size=\"+1\">Module Management"
          << "<br>&nbsp;&nbsp;:&nbsp;&nbsp;Version Tracker (<a href=\"" << GetURLForAdminFunctionCode(kModuleManagerPage)
          << "\">Current Modules</a>)"
          << "</td></tr>"
          << "\r\n<tr>"
          << "<td width=\"35%\" bgcolor=\"#999999\" align=\"center\" valign=\"middle\"><b>Module</b></td>"
          << "<td width=\"10%\" bgcolor=\"#999999\" align=\"center\" valign=\"middle\"><b>Current Version</b></td>"
          << "<td width=\"10%\" bgcolor=\"#999999\" align=\"center\" valign=\"middle\"><b>Latest Version</b></td>"
          << "<td width=\"45%\" bgcolor=\"#999999\" align=\"center\" valign=\"middle\"><b>Download Information</b></td>"
          << "</tr>";

    // The core is no module and has no proxy, so its row is made here with a fixed name and its
    // own tracker URL.
    OXAString latest;
    OXAString note;
    CheckLatestVersion(kCoreModuleName, OXACore::GetVersion(), GetCoreVersionTrackerURL(), latest, note);
    // What a tracker sends is shown as text, never run as markup or tags.
    AppendTrackerRow(table, OXAString("<b>") + kCoreModuleName + "</b>", OXACore::GetVersion(),
                     OXAStringUtility::GetHTMLAttributeSafeString(latest),
                     OXAStringUtility::GetHTMLAttributeSafeString(note));

    // data and table are locals; the callback may use the pointers only while the walk runs. The
    // table goes into group_io after it has been closed.
    ModuleRowData data{this, &table};
    GetModuleManager().WithEachModuleProxyDo(GetModuleVersionTrackerTableRowDoProc, &data);
    table << "\r\n</table>\r\n</center>";
    group_io << table;
}
