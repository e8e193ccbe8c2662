// The module rows of a region page: each module's switch for the region
// ('MMRP') and, for a module that draws a preferences page of its own, that
// page inside the Return/Revert/Save form ('MMPP'), whose Save hands every
// posted field to the module to store as its private preferences.
#include "OXAAdministrationProcessor.h"

#include "OXADomainPreferences.h"
#include "OXAModuleManager.h"
#include "OXAModuleManagerPreferences.h"
#include "OXAModuleProxy.h"
#include "OXAPreferences.h"
#include "OXARegionPreferences.h"
#include "OXAStringUtility.h"

namespace
{

// A module row is a 70% name cell followed by two of these 15% cells, one for the switch and one
// for Edit, so the widths add up to 100%. The tag is only opened here; each use appends its own
// closing td.
const char kModuleCell[] = "<td bgcolor=\"CCCCCC\" valign=\"middle\" width=\"15%\" align=\"center\">";

// The three hidden fields that name a module of a region.
void AppendModuleFields(OXAString& group_io, const OXAString& domainValue_i, const OXAString& regionPath_i,
                        const OXAModuleProxy& proxy_i)
{
    // GetPostedRegionForm reads these same field names back, so a field added here needs a
    // matching read there. The module travels as the text of its numeric ID, which that method
    // turns back into a number to find the proxy.
    const struct {
        const char* name;
        OXAString value;
    } kFields[] = {
        {OXAAdministrationProcessor::kDomainManagementPostArgumentName_DomainName, domainValue_i},
        {OXAAdministrationProcessor::kRegionManagementPostArgumentName_RegionPath, regionPath_i},
        {OXAAdministrationProcessor::kRegionManagementPostArgumentName_ModuleID,
         OXAStringUtility::GetStringRepresentation(proxy_i.GetID())},
    };
    for (const auto& field : kFields)
        group_io << "<input type=\"hidden\" name=\"" << field.name << "\" value=\""
                 << OXAStringUtility::GetHTMLAttributeSafeString(field.value) << "\">";
}

// The buttons share one field name and a browser posts only the one pressed, so the label is the
// command itself. The handlers compare it exactly, down to the dots in "Edit...", so a label and
// its comparison must change together.
void AppendSubmitButton(OXAString& group_io, const char* label_i)
{
    group_io << "<input type=\"submit\" name=\""
             << OXAAdministrationProcessor::kRegionManagementPostArgumentName_Function << "\" value=\"" << label_i
             << "\">";
}

} // namespace

// Callback that AddRegionPreferencesToGroup runs over the module proxies, appending one row to the
// page for each module that passes the checks. It returns true on every path, for a skipped module
// as for a drawn one.
bool OXAAdministrationProcessor::GetModuleRegionInformationTableRowDoProc(OXAModuleProxy* proxy_i, void* data_i)
{
    OXA_ASSERT_POINTER(proxy_i);
    OXA_ASSERT_POINTER(data_i);
    // The cast is unchecked, so data_i must point to a RegionModuleRowData. The struct only
    // borrows the caller's strings and output, so nothing in it may be kept after the walk.
    const RegionModuleRowData& data = *static_cast<RegionModuleRowData*>(data_i);
    OXA_ASSERT_POINTER(data.processor);
    OXA_ASSERT_POINTER(data.domainValue);
    OXA_ASSERT_POINTER(data.regionPath);
    OXA_ASSERT_POINTER(data.table);
    const OXAAdministrationProcessor& processor = *data.processor;
    OXAString& table = *data.table;

    // The file name, not the ID, is the key under which the manager, domain and region preferences
    // are asked about the module.
    const OXAString fileName = proxy_i->GetFileSystemName();
    OXAModuleManagerPreferences& managerPreferences = processor.GetPreferences().GetModuleManagerPreferences();
    // A module that is not loaded, or is switched off in the module manager or the domain, gets no
    // row. The region's own switch is different: it only picks the button label, because a module
    // disabled here needs its row to be enabled again.
    if (!proxy_i->IsLoaded() || managerPreferences.AreAllModulesDisabled() ||
        !managerPreferences.ModuleIsToBeEnabled(fileName))
        return true;
    OXADomainPreferences& domain = processor.GetDomainOfFormValue(*data.domainValue);
    if (!domain.GetModulePreferences(fileName).IsEnabled())
        return true;
    OXARegionPreferences& region = domain.GetRegionPathPreferences(*data.regionPath);
    const bool enabledInRegion = region.GetModulePreferences(fileName).IsEnabled();
    // Only whether the module draws a page counts here.
    const bool hasPage = proxy_i->GetPreferencesHTMLStream(domain, region).IsNotEmpty();

    // Each row is a separate form, so pressing a button posts the hidden fields of that one module
    // and no other.
    table << "\r\n<form action=\"" << processor.GetURLForAdminFunctionCode(kModuleRegionPreferencesChange)
          << "\" method=\"post\">";
    AppendModuleFields(table, *data.domainValue, *data.regionPath, *proxy_i);
    table << "\r\n<tr>"
          << "<td bgcolor=\"#CCCCCC\" valign=\"middle\" width=\"70%\" align=\"left\"><spacer type=\"horizontal\" "
             "size=\"4\">"
          << processor.GetModuleNameInAppropriateState(OXAStringUtility::GetHTMLAttributeSafeString(fileName),
                                                       proxy_i->IsRegistered(), true, proxy_i->IsEnabled(), true,
                                                       enabledInRegion)
          << "</td>" << kModuleCell;
    // The button offers the opposite of the current state: a module enabled in the region shows
    // "Disable", which the handler turns into Enable(false).
    AppendSubmitButton(table, enabledInRegion ? "Disable" : "Enable");
    table << "</td>" << kModuleCell;
    if (hasPage)
        AppendSubmitButton(table, "Edit...");
    else
        table << "&nbsp;";
    table << "</td></tr>\r\n</form>";
    return true;
}

void OXAAdministrationProcessor::ProcessModuleRegionPreferenceChanges(OXAString& group_io)
{
    const RegionForm form = GetPostedRegionForm();
    const OXAString& value = form.domainValue;
    const OXAString& path = form.path;
    const OXAString& function = form.function;
    OXAModuleProxy* proxy = form.module;
    if (!form.hasDomain || path.IsEmpty()) {
        AddErrorToGroup(group_io);
        return;
    }
    OXARegionPreferences* region = GetFormRegion(*form.domain, path, group_io);
    if (!region)
        return;

    // Without a module or a function nothing changes and the region page is simply drawn again.
    // "Edit..." leaves early with the module's own page, so it neither saves nor logs.
    if (proxy && function.IsNotEmpty()) {
        OXACriticalSection::Scope lock(myAdministrationProcessorCriticalSection);
        const OXAString fileName = proxy->GetFileSystemName();
        if (function == "Edit...") {
            AddModulePrivatePreferencesToGroup(*proxy, value, path, group_io);
            return;
        }
        if (function == "Enable" || function == "Disable") {
            const bool enable = function == "Enable";
            // The switch is set in the live preferences first and then saved; the change is logged
            // only when the save reports success.
            region->GetModulePreferences(fileName).Enable(enable);
            if (SavePreferences()) {
                OXAString message(enable ? "Enabled module \"" : "Disabled module \"");
                message << fileName << "\" in region \"" << path << "\" in domain \"" << value << "\".";
                LogChanges(message);
            }
        }
    }
    AddRegionPreferencesToGroup(value, path, group_io);
}

// Draws the page whose form posts to ProcessModuleRegionPrivatePreferences. Callers first make
// sure through GetFormRegion that the region exists, since the lookup by reference below has no
// way to report a missing one.
void OXAAdministrationProcessor::AddModulePrivatePreferencesToGroup(OXAModuleProxy& proxy_i,
                                                                    const OXAString& domainValue_i,
                                                                    const OXAString& regionPath_i, OXAString& group_io)
{
    OXADomainPreferences& domain = GetDomainOfFormValue(domainValue_i);
    OXARegionPreferences& region = domain.GetRegionPathPreferences(regionPath_i);
    // A loaded module has registered its name; its file name stands in for
    // one that did not.
    OXAString name = proxy_i.GetName();
    if (name.IsEmpty())
        name = proxy_i.GetFileSystemName();

    group_io << "\r\n<center>"
             << "\r\n<form action=\"" << GetURLForAdminFunctionCode(kModuleRegionPrivatePreferencesChange)
             << "\" method=\"post\">";
    // The module's HTML lands inside this form, so its inputs are posted together with these
    // hidden fields. It should therefore bring inputs but no form of its own, as HTML does not
    // allow nested forms, and its field names should differ from the administration's.
    AppendModuleFields(group_io, domainValue_i, regionPath_i, proxy_i);
    group_io << "\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellpadding=\"1\">"
             << "\r\n<tr><td colspan=\"5\"><b><font size=\"+1\">"
             << OXAStringUtility::GetHTMLAttributeSafeString(domainValue_i)
             << OXAStringUtility::GetHTMLAttributeSafeString(regionPath_i) << "<br>&nbsp;&nbsp;:&nbsp;&nbsp;"
             << OXAStringUtility::GetHTMLAttributeSafeString(name)
             << " Preferences</font></b></td></tr>"
             // The module's own HTML, as it wrote it.
             << "\r\n<tr><td bgcolor=\"#CCCCCC\" colspan=\"5\" align=\"center\">\r\n"
             << proxy_i.GetPreferencesHTMLStream(domain, region) << "\r\n</td></tr>"
             << "\r\n<tr>"
             << "<td align=\"right\">";
    AppendSubmitButton(group_io, "Return");
    group_io << "</td>" << kTableCell16 << "<td align=\"center\">";
    AppendSubmitButton(group_io, "Revert");
    group_io << "</td>" << kTableCell16 << "<td align=\"left\">";
    AppendSubmitButton(group_io, "Save");
    group_io << "</td>"
             << "</tr>"
             << "\r\n</table>\r\n</form>\r\n</center>";
}

void OXAAdministrationProcessor::ProcessModuleRegionPrivatePreferences(OXAString& group_io)
{
    const RegionForm form = GetPostedRegionForm();
    const OXAString& value = form.domainValue;
    OXADomainPreferences* domain = form.domain;
    const OXAString& path = form.path;
    const OXAString& function = form.function;
    OXAModuleProxy* proxy = form.module;
    // Unlike the enable switch, this handler needs a module and one of its three known buttons;
    // anything else gets the error output before any preference is touched.
    if (!form.hasDomain || !proxy || path.IsEmpty() ||
        (function != "Return" && function != "Revert" && function != "Save")) {
        AddErrorToGroup(group_io);
        return;
    }
    OXARegionPreferences* region = GetFormRegion(*domain, path, group_io);
    if (!region)
        return;

    if (function == "Return") {
        AddRegionPreferencesToGroup(value, path, group_io);
        return;
    }
    if (function == "Save") {
        OXACriticalSection::Scope lock(myAdministrationProcessorCriticalSection);
        // Every posted field, the administration's own among them.
        ArgumentList fields;
        OXAString name;
        OXAString field;
        // The index runs until GetHTMLPostArgument reports no more fields. Empty values are left
        // out: with "a" posted as "1" and "b" posted empty, the module receives only "a", so a
        // cleared text box looks to it like a field that was not posted.
        for (OXAUInt32 i = 0; GetHTMLPostArgument(i, name, field); ++i) {
            if (field.IsNotEmpty())
                fields.Add(OXAStringID(name, kOXAIgnoreCase), field);
        }
        proxy->SetPreferencesFromPostArgumentsList(fields, *domain, *region);
        // Saved and logged even when the module refused (the host logged that).
        if (SavePreferences()) {
            OXAString message("Changed preferences for module \"");
            message << proxy->GetFileSystemName() << "\" in region \"" << path << "\" in domain \"" << value << "\".";
            LogChanges(message);
        }
    }
    // Revert has no branch of its own: it arrives here with nothing stored, so the page is redrawn
    // from the current preferences and the typed values are dropped. Save arrives here too, after
    // its lock is released, and shows what the module now holds.
    AddModulePrivatePreferencesToGroup(*proxy, value, path, group_io);
}
