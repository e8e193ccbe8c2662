// The modules page ('DMdL'): every module the host knows with its state, one
// small form per module to load, unload, enable or disable it ('MMdS'), and
// the switch for all modules ('MGlP').
#include "OXAAdministrationProcessor.h"

#include "OXAModuleManager.h"
#include "OXAModuleManagerPreferences.h"
#include "OXAModuleProxy.h"
#include "OXAPreferences.h"
#include "OXAStringUtility.h"

namespace {

// Closes the cell before it and opens the next, so it may only follow an open cell. Used twice per
// row, it gives widths of 70, 15 and 15 percent, the three columns that the heading spans.
const char kModuleCell[] = "</td><td width=\"15%\" bgcolor=\"#CCCCCC\" align=\"center\" valign=\"middle\">";

} // namespace

// Turns a module's state into markup, for both the modules page and a domain's page. Italics mean
// not loaded, bold means enabled, struck through means switched off in this domain, and plain
// means disabled in general. A local setting outweighs the general one: enabled_i true with
// locallyEnabled_i false gives a struck name.
OXAString OXAAdministrationProcessor::GetModuleNameInAppropriateState(const OXAString& name_i, bool registered_i,
                                                                      bool loaded_i, bool enabled_i,
                                                                      bool hasLocalSetting_i,
                                                                      bool locallyEnabled_i) const
{
    (void)registered_i; // a loaded module is always registered
    if (!loaded_i)
        return OXAString("<i>") + name_i + "</i>";
    OXAString name(name_i);
    // The grey colour is put inside the bold or struck tags added below, so a module's own setting
    // stays visible while all modules are disabled.
    if (GetPreferences().GetModuleManagerPreferences().AreAllModulesDisabled())
        name = OXAString("<font color=\"#666666\">") + name + "</font>";
    if (hasLocalSetting_i ? locallyEnabled_i : enabled_i)
        return OXAString("<b>") + name + "</b>";
    // Without a local setting a disabled module keeps its plain name; striking through is kept for
    // the domain's page.
    if (hasLocalSetting_i)
        return OXAString("<s>") + name + "</s>";
    return name;
}

// Writes one module's row as a form of its own, so a button posts just that module's ID to
// ProcessModuleStateChange. It returns true for every module, loaded or not.
bool OXAAdministrationProcessor::GetModuleManagerTableRowDoProc(OXAModuleProxy* proxy_i, void* data_i)
{
    const ModuleRowData& data = *static_cast<ModuleRowData*>(data_i);
    const OXAAdministrationProcessor& processor = *data.processor;
    OXAString& table = *data.table;
    const bool loaded = proxy_i->IsLoaded();

    table << "\r\n<form action=\"" << processor.GetURLForAdminFunctionCode(kModuleStateChange)
          << "\" method=\"post\">"
          << "<input type=\"hidden\" name=\"" << kRegionManagementPostArgumentName_ModuleID << "\" value=\""
          << OXAStringUtility::GetStringRepresentation(proxy_i->GetID()) << "\">"
          << "\r\n<tr><td width=\"70%\" bgcolor=\"#CCCCCC\" align=\"left\" valign=\"middle\"><spacer "
             "type=\"horizontal\" size=\"4\"> ";
    // Name, version and author are asked only of a loaded module. For the others the row falls
    // back on the file system name.
    if (loaded) {
        table << "\r\n<table width=\"95%\">\r\n<tr>"
              << "<td width=\"50%\">"
              << processor.GetModuleNameInAppropriateState(proxy_i->GetName(), proxy_i->IsRegistered(), true,
                                                           proxy_i->IsEnabled(), false, true)
              << "</td>"
              << "<td width=\"10%\">" << proxy_i->GetVersionNumber() << "</td>"
              << "<td width=\"40%\">" << proxy_i->GetAuthor() << "</td>"
              << "\r\n</tr>\r\n</table>";
    } else {
        const OXAString name = OXAStringUtility::GetHTMLAttributeSafeString(proxy_i->GetFileSystemName());
        // With loaded_i false the name is returned in italics before the later flags are read, so
        // their values do not matter here.
        table << processor.GetModuleNameInAppropriateState(name, false, false, false, false, true);
    }
    table << kModuleCell;
    // Enabling and disabling are offered only for a loaded module. The other rows get a blank in
    // this cell, which keeps the columns aligned.
    if (loaded)
        table << "<input type=\"submit\" name=\"" << kRegionManagementPostArgumentName_Function << "\" value=\""
              << (proxy_i->IsEnabled() ? "Disable" : "Enable") << "\">";
    else
        table << "&nbsp;";
    // The button names the action, not the state. These labels must match the strings in the
    // kButtons table of ProcessModuleStateChange, or the press is ignored.
    table << kModuleCell << "<input type=\"submit\" name=\"" << kRegionManagementPostArgumentName_Function
          << "\" value=\"" << (loaded ? "Unload" : "Load") << "\"></td></tr>"
          << "\r\n</form>";
    return true;
}

void OXAAdministrationProcessor::AddModuleManagerFormToGroup(OXAString& group_io)
{
    OXAModuleManager& manager = GetModuleManager();
    // Has to come before the walk, because the rows can show only the modules the manager knows by
    // then.
    manager.AckowledgeAllModulesOnDisk();

    // The table is collected in a string of its own and appended after the walk, so an exception
    // from a row leaves no half table in the group.
    OXAString table("\r\n<center>\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">");
    table << "\r\n<tr><td colspan=\"3\"><b><font size=\"+1\">Module Management"
          << "<br>&nbsp;&nbsp;:&nbsp;&nbsp;Current Modules (<a href=\""
          << GetURLForAdminFunctionCode(kModuleVersionTrackerPage) << "\">Version Tracker</a>)"
          << "</td></tr>";
    ModuleRowData data{this, &table};
    manager.WithEachModuleProxyDo(GetModuleManagerTableRowDoProc, &data);
    table << "\r\n</table>\r\n</center>";
    group_io << table;

    // The single button offers the opposite of the current setting: "Enable All" while everything
    // is disabled, otherwise "Disable All".
    const bool allDisabled = GetPreferences().GetModuleManagerPreferences().AreAllModulesDisabled();
    group_io << "\r\n<br>\r\n<center>"
             << "\r\n<form action=\"" << GetURLForAdminFunctionCode(kModuleGlobalPreferencesChange)
             << "\" method=\"post\">"
             << "\r\n<table>\r\n<tr>"
             << "<td width=\"33%\" align=\"center\" valign=\"middle\">&nbsp;</td>"
             << "<td width=\"33%\" align=\"center\" valign=\"middle\"><input type=\"submit\" name=\""
             << kRegionManagementPostArgumentName_Function << "\" "
             << "value=\"" << (allDisabled ? "Enable All" : "Disable All") << "\"></td>"
             << "<td width=\"33%\" align=\"center\" valign=\"middle\">&nbsp;</td>"
             << "</tr>\r\n</table>"
             << "\r\n</form>\r\n</center>";
}

// Records the wanted state in the preferences and then applies it to the module at once. The lock
// covers the lookup, the save and the operation, and ends with the inner block before the page is
// written.
void OXAAdministrationProcessor::ProcessModuleStateChange(OXAString& group_io)
{
    {
        OXACriticalSection::Scope lock(myAdministrationProcessorCriticalSection);
        OXAString value;
        OXAString function;
        OXAModuleProxy* proxy = nullptr;
        // A missing or unknown ID leaves the proxy null, and the request then only shows the page
        // again.
        if (GetPostedValue(kRegionManagementPostArgumentName_ModuleID, value))
            proxy = GetModuleManager().GetModuleProxy(OXAStringUtility::GetNumericalRepresentation(value));
        if (proxy && GetPostedValue(kRegionManagementPostArgumentName_Function, function)) {
            const OXAString fileName = proxy->GetFileSystemName();
            OXAModuleManagerPreferences& preferences = GetPreferences().GetModuleManagerPreferences();
            // Each row ties a button's label to the preference it sets, the value, the proxy's
            // method and the log text. "Disable" for example has loadItem false and value false,
            // so it calls ModuleIsToBeEnabled(fileName, false) and then Disable on the proxy. A
            // new button needs a row here and its label in GetModuleManagerTableRowDoProc.
            const struct
            {
                const char* button;
                bool loadItem; // else the "enable" item
                bool value;
                bool (OXAModuleProxy::*operation)();
                const char* logged;
            } kButtons[] = {
                {"Unload", true, false, &OXAModuleProxy::Unload, "Unloaded module \""},
                {"Load", true, true, &OXAModuleProxy::Load, "Loaded module \""},
                {"Disable", false, false, &OXAModuleProxy::Disable, "Disabled module \""},
                {"Enable", false, true, &OXAModuleProxy::Enable, "Enabled module \""},
            };
            for (const auto& button : kButtons) {
                if (function != button.button)
                    continue;
                if (button.loadItem)
                    preferences.ModuleIsToBeLoaded(fileName, button.value);
                else
                    preferences.ModuleIsToBeEnabled(fileName, button.value);
                // The wish is saved before the operation runs, so it stays recorded even when the
                // operation fails. The log entry, in contrast, is written only when the operation
                // reports success.
                SavePreferences();
                if ((proxy->*(button.operation))())
                    LogChanges(OXAString(button.logged) + fileName + "\".");
                break;
            }
        }
    }
    AddModuleManagerFormToGroup(group_io);
}

// Flips the one switch for all modules. It changes only that preference: no proxy is loaded,
// unloaded, enabled or disabled here, and the page shows the effect by greying the names.
void OXAAdministrationProcessor::ProcessGlobalPreferencesChange(OXAString& group_io)
{
    {
        OXACriticalSection::Scope lock(myAdministrationProcessorCriticalSection);
        OXAString function;
        if (GetPostedValue(kRegionManagementPostArgumentName_Function, function) &&
            (function == "Disable All" || function == "Enable All")) {
            // The preference is phrased as disabling, so "Enable All" passes false. Other button
            // values were turned away above and change nothing.
            const bool disable = function == "Disable All";
            GetPreferences().GetModuleManagerPreferences().DisableAllModules(disable);
            if (SavePreferences())
                LogChanges(disable ? "Disabled all modules." : "Enabled all modules.");
        }
    }
    AddModuleManagerFormToGroup(group_io);
}
