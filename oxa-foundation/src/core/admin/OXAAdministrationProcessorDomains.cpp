// The domain pages: the list of domains ('DmnL') with create, duplicate,
// edit and delete ('MDmn'), the deletion question and its answer ('VDmD'),
// one domain's host list ('MDmP') and its per-domain module switches
// ('MMDP').
#include "OXAAdministrationProcessor.h"

#include "OXADomainPreferences.h"
#include "OXAModuleDomainPreferences.h"
#include "OXAModuleManager.h"
#include "OXAModuleProxy.h"
#include "OXAPreferences.h"
#include "OXAStringUtility.h"

namespace {

// The labels double as protocol: a browser posts the value of the pressed submit button, and
// ProcessModifyDomain compares that value with these same constants to choose the action. Page and
// handler therefore stay in step when a label is changed here.
const char kEditButton[] = "Edit...";
const char kDeleteButton[] = "Delete...";
const char kCreateButton[] = "Create...";
const char kDuplicateButton[] = "Duplicate...";

// Opening and closing belong together: a page part that starts with kTableOpening has to end with
// kTableClosing, or the markup after it lands inside the table.
const char kTableOpening[] = "\r\n<center>\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">";
const char kTableClosing[] = "\r\n</table>\r\n</center>";

// What the walk over the modules hands each row of a domain's page.
struct DomainModuleRowData
{
    // The pointers are borrowed. AddDomainPreferencesToGroup points them at itself, at its local
    // name and at the group it is writing, so they must not be kept beyond the walk.
    const OXAAdministrationProcessor* processor;
    const OXAString* domainName;
    OXAString* html;
};

// Both arguments go into the markup unescaped, so pass only constants without quotes or angle
// brackets. Several buttons of one form share a name, and the posted value tells which was
// pressed.
OXAString SubmitButton(const char* name_i, const char* label_i)
{
    OXAString button("<input type=\"submit\" name=\"");
    button << name_i << "\" value=\"" << label_i << "\">";
    return button;
}

OXAString HiddenField(const char* name_i, const OXAString& value_i)
{
    // Only the value is escaped, because it may hold a domain name with quotes or angle brackets;
    // the field name must be a plain constant.
    OXAString field("<input type=\"hidden\" name=\"");
    field << name_i << "\" value=\"" << OXAStringUtility::GetHTMLAttributeSafeString(value_i) << "\">";
    return field;
}

// The domain of exactly that name (letter case ignored); null when none is,
// where the preferences would answer the default domain instead.
OXADomainPreferences* FindDomain(OXAPreferences& preferences_i, const OXAString& name_i)
{
    // The pointer is borrowed and must not be deleted by the caller. Callers that change or remove
    // the domain look it up while they hold the critical section.
    return preferences_i.GetDomainPreferencesContainer().GetDomainPreferences(name_i);
}

// A control byte in a name would split the domain list (byte 1) or the
// preferences file's line.
bool IsAcceptableDomainName(const OXAString& name_i)
{
    // The trim works on a copy, so the caller's string is unchanged, and characters that the trim
    // takes off are not held against the name. A tab in the middle, as in "sh\top", still refuses
    // it.
    OXAString name(name_i);
    name.Trim(" \t\r\n", kOXAToEnd);
    for (OXAUInt32 i = 0; i < name.GetLength(); ++i) {
        // The cast matters where plain char is signed: the UTF-8 byte 0xC3 would compare as -61,
        // fall below 0x20 and refuse every accented name. As unsigned it is 195 and passes.
        const unsigned char byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

} // namespace

// Tells a form handler which domain it may work on. For a domain administrator the answer comes
// from the request's host and a posted name is ignored, so changing the form cannot reach another
// domain. For a server administrator it is the posted field, and false means that none was posted.
bool OXAAdministrationProcessor::GetFormDomainName(OXAString& name_o) const
{
    if (!myServerAdministration) {
        name_o = GetDomainForRequestHost().GetDomainName();
        return true;
    }
    return GetPostedValue(kDomainManagementPostArgumentName_DomainName, name_o);
}

// This is also the page the other domain handlers fall back to after an action, a refusal or an
// unknown name. List, text field and all four buttons sit in one form, so ProcessModifyDomain
// receives the selection and the new name together, whichever button was pressed.
void OXAAdministrationProcessor::AddDomainSelectionFormToGroup(OXAString& group_io)
{
    // A domain administrator never sees the other domains.
    if (!myServerAdministration) {
        AddErrorToGroup(group_io);
        return;
    }
    // The default domain is written from its constant, ahead of the separator. The separator is an
    // ordinary option that a user can select and post, which is why ProcessModifyDomain tests for
    // it.
    group_io << kTableOpening << "\r\n<tr><td><b><font size=\"+1\">Domain Management</font></b></td></tr>"
             << "\r\n<tr><td>"
             << "\r\n<form action=\"" << GetURLForAdminFunctionCode(kDomainListChange) << "\" method=\"post\">"
             << "\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">"
             << "\r\n<tr><td valign=\"top\" rowspan=\"2\">"
             << "<select name=\"" << kDomainManagementPostArgumentName_DomainName << "\" size=\"25\">"
             << "<option>" << kAdminDefaultDomainName << "</option>"
             << "<option>" << kSelectionListSeparator << "</option>";
    const OXATokenizedString names = GetPreferences().GetDomainList();
    for (OXAUInt32 i = 0; i < names.GetTokenCount(); ++i) {
        // The options carry no value attribute, so the browser posts the visible text. What stands
        // here is what comes back as the selection.
        const OXAString name = names[i];
        // The default domain already stands above the separator; without this test it would be
        // listed twice.
        if (name != kAdminDefaultDomainName)
            group_io << "<option>" << OXAStringUtility::GetHTMLAttributeSafeString(name) << "</option>";
    }
    group_io << "</select></td>"
             << "<td valign=\"top\">Modify selected domain.<p>"
             << SubmitButton(kDomainManagementPostArgumentName_Function, kEditButton) << " "
             << SubmitButton(kDomainManagementPostArgumentName_Function, kDeleteButton) << "</td></tr>"
             << "\r\n<tr><td valign=\"top\">Create new domain or duplicate selected domain.<p>"
             << "<input type=\"text\" name=\"" << kDomainManagementPostArgumentName_NewDomainName
             << "\" size=\"30\"><p>"
             << SubmitButton(kDomainManagementPostArgumentName_Function, kCreateButton) << " "
             << SubmitButton(kDomainManagementPostArgumentName_Function, kDuplicateButton) << "</td></tr>"
             << "\r\n</table>"
             << "\r\n</form>"
             << "</td></tr>" << kTableClosing;
}

// Edit and Delete answer with a page of their own, while Create and Duplicate change the
// preferences and then show the list again. A button that lacks the selection or name it needs
// matches no branch and ends at the unchanged list.
void OXAAdministrationProcessor::ProcessModifyDomain(OXAString& group_io)
{
    OXAString function;
    OXAString selection;
    // The condition also fills function and selection for the code below. A missing selection is
    // no reason to stop, since Create works without one, but a selected separator leads back to
    // the list for every button.
    if (!myServerAdministration || !GetPostedValue(kDomainManagementPostArgumentName_Function, function) ||
        (GetPostedValue(kDomainManagementPostArgumentName_DomainName, selection) &&
         selection == kSelectionListSeparator)) {
        AddDomainSelectionFormToGroup(group_io);
        return;
    }

    if (function == kEditButton && selection.IsNotEmpty()) {
        AddDomainPreferencesToGroup(selection, group_io);
        return;
    }
    if (function == kDeleteButton && selection.IsNotEmpty()) {
        const OXAString safeSelection = OXAStringUtility::GetHTMLAttributeSafeString(selection);
        // Nothing is deleted yet. The name travels in this hidden field, so that the answer
        // arrives together with the domain it is about.
        OXAString question(HiddenField(kDomainManagementPostArgumentName_DomainName, selection));
        question << "<FONT size=+1>Are you sure you want to delete the <B>" << safeSelection
                 << "</B> domain?<BR><BR></FONT><FONT size=+1><B>This action cannot be undone.</B></FONT><BR><BR>";
        // Both buttons post under the same argument name, so ProcessDomainDeletionVerification has
        // to look at the value, "Yes" or "No", and not merely at the presence of the field.
        AddQuestionFormToContainer(group_io, GetURLForAdminFunctionCode(kDomainDeletionAnswer), question, "Yes",
                                   kDomainManagementPostArgumentName_DeleteVerification, "No",
                                   kDomainManagementPostArgumentName_DeleteVerification);
        return;
    }

    OXAString newName;
    // Create takes only the new name, while Duplicate also needs a selection as its source.
    const bool creating = function == kCreateButton;
    const bool duplicating = function == kDuplicateButton && selection.IsNotEmpty();
    if ((creating || duplicating) && GetPostedValue(kDomainManagementPostArgumentName_NewDomainName, newName) &&
        IsAcceptableDomainName(newName)) {
        // Held over both the change and the save, so that another request taking this lock cannot
        // alter the preferences between them. It is released before the list is written.
        OXACriticalSection::Scope lock(myAdministrationProcessorCriticalSection);
        OXAPreferences& preferences = GetPreferences();
        // A name that AddDomain or DuplicateDomain refuses is neither saved nor logged, and a log
        // entry is written only once the save has succeeded.
        if (creating && preferences.AddDomain(newName, OXAString(), OXAString())) {
            if (SavePreferences())
                LogChanges(OXAString("Added domain \"") + newName + "\".");
        } else if (duplicating && preferences.DuplicateDomain(selection, newName)) {
            if (SavePreferences())
                LogChanges(OXAString("Duplicated domain \"") + selection + "\" naming the new domain \"" + newName +
                           "\".");
        }
    }
    AddDomainSelectionFormToGroup(group_io);
}

// Handles the answer to the question from ProcessModifyDomain. This is a request of its own, so
// the administrator's rank is tested again. Anything but an exact "Yes", including a missing
// field, just shows the list.
void OXAAdministrationProcessor::ProcessDomainDeletionVerification(OXAString& group_io)
{
    OXAString name;
    OXAString answer;
    if (myServerAdministration && GetPostedValue(kDomainManagementPostArgumentName_DomainName, name) &&
        GetPostedValue(kDomainManagementPostArgumentName_DeleteVerification, answer) && answer == "Yes")
        DeleteDomain(name);
    AddDomainSelectionFormToGroup(group_io);
}

// Takes the lock itself and holds it until the end, so lookup, folder removal, preference change
// and save form one step for other holders of the lock. An unknown name or the default domain ends
// the method before anything is touched.
void OXAAdministrationProcessor::DeleteDomain(const OXAString& name_i)
{
    OXACriticalSection::Scope lock(myAdministrationProcessorCriticalSection);
    OXAPreferences& preferences = GetPreferences();
    // The lookup ignores letter case, so a posted "SHOP" finds a domain stored as "Shop". A null
    // result has to stop here, before a folder path is built from the name.
    const OXADomainPreferences* domain = FindDomain(preferences, name_i);
    if (!domain)
        return;
    // The stored name, not the posted one: the folder's name keeps the
    // letter case of the domain's own name.
    const OXAString storedName = domain->GetDomainName();
    // The list offers the default domain like the others, so this is where its deletion is
    // refused. The comparison ignores letter case, as the lookup does.
    if (storedName.CompareTo(kAdminDefaultDomainName, kOXAIgnoreCase) == kOXAEqual)
        return;
    // An OXAException does not end the deletion: the domain is still taken out of the preferences
    // below. Otherwise a domain that never had a data folder could not be deleted.
    try {
        // The folder goes first, so no region of the domain outlives it. A
        // link in it (or the folder itself, when it is a link) is removed,
        // never followed.
        OXAFolderSpecification(GetDataFolderPath(storedName, OXAString(), kDomainDataFolder, OXAString())).Delete();
    } catch (const OXAException&) {
        // No support folder, or a file where the folder should be: no data.
    }
    // Works with the copied name, because the domain pointer must not be used once the domain has
    // been removed. The save runs only after a successful removal.
    if (preferences.RemoveDomain(storedName) && SavePreferences())
        LogChanges(OXAString("Deleted domain \"") + name_i + "\".");
}

// Writes one domain's page: its links, the form with the host list and, below that, a row for each
// loaded module. Both change handlers end here, so the page shows the settings as they stand after
// the change.
void OXAAdministrationProcessor::AddDomainPreferencesToGroup(const OXAString& domainName_i, OXAString& group_io)
{
    // For a domain administrator the argument is ignored and the request host's domain is used,
    // whatever name the caller passes.
    const OXAString name = myServerAdministration ? domainName_i : GetDomainForRequestHost().GetDomainName();
    OXADomainPreferences* domain = FindDomain(GetPreferences(), name);
    if (!domain) {
        AddDomainSelectionFormToGroup(group_io);
        return;
    }
    // The region and security pages decode the "domain" argument once more
    // than the query is decoded: encoded twice, every name arrives whole.
    const OXAString linkedName =
        OXAStringUtility::GetURLEncodedString(OXAStringUtility::GetURLEncodedString(name, false), false);
    // The stored list is split at its spaces for display, so "one two" fills two lines of the text
    // area. Escaping comes first, as the text goes straight into the markup.
    OXAString hosts = OXAStringUtility::GetHTMLAttributeSafeString(domain->GetValidDomainsList());
    hosts.ReplaceAll(' ', OXAString("\r\n"));

    // Traced through the links, the name "a&b" is encoded to "a%26b" and then "a%2526b". Decoding
    // the query gives "a%26b", and the page's own decoding gives "a&b" again.
    group_io << kTableOpening << "\r\n<tr><td><b><font size=\"+1\">"
             << OXAStringUtility::GetHTMLAttributeSafeString(name)
             << "<br>&nbsp;&nbsp;:&nbsp;&nbsp;Domain Preferences ("
             << "<a href=\"" << GetURLForAdminFunctionCode(kRegionListPage) << "&domain=" << linkedName
             << "\">Regions</a>, "
             << "<a href=\"" << GetURLForAdminFunctionCode(kDomainSecurityPage) << "&domain=" << linkedName
             << "\">Security</a>)"
             << "</font></b></td></tr>"
             << "\r\n<tr><td>"
             << "\r\n<form action=\"" << GetURLForAdminFunctionCode(kDomainPreferencesChange) << "\" method=\"post\">"
             << HiddenField(kDomainManagementPostArgumentName_DomainName, name)
             << "\r\n<table width=\"95%\" border=\"3\" cellpadding=\"5\" cellspacing=\"0\">"
             << "\r\n<tr><td align=\"center\">"
             << "\r\n<table>\r\n<tr><td><textarea cols=\"30\" rows=\"10\" name=\"" << kControlName_ValidDomainsList
             << "\" wrap=\"off\">" << hosts << "</textarea></td>"
             << "<td align=\"left\" valign=\"middle\"><font size=\"-1\" color=\"#666666\">"
             << "This domain can be configured to answer to multiple virtual hosts.  Multiple hosts should be "
                "separated by spaces and/or returns."
             << "</td></tr>\r\n</table>"
             << "</td></tr>\r\n</table>"
             << "\r\n<table width=\"95%\" border=\"0\">"
             << "\r\n<tr>"
             << "<td align=\"right\">" << SubmitButton(kDomainManagementPostArgumentName_Function, "Return") << "</td>"
             << kTableCell16
             << "<td align=\"left\">" << SubmitButton(kDomainManagementPostArgumentName_Function, "Save") << "</td>"
             << "</tr>\r\n</table>"
             << "\r\n</form>"
             << "</td></tr>"
             << "\r\n<tr><td><hr></td></tr>"
             << "\r\n<tr><td>"
             << "\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">";
    // The rows are appended straight to group_io, so the walk has to run here, between the opening
    // and closing tags of the inner table. Both data and name live on this stack frame.
    DomainModuleRowData data{this, &name, &group_io};
    GetModuleManager().WithEachModuleProxyDo(GetModuleDomainInformationTableRowDoProc, &data);
    group_io << "\r\n</table>"
             << "</td></tr>" << kTableClosing;
}

// "Return" leaves without saving, "Save" stores the host list and shows the domain's page again,
// and any other button value adds nothing to the group.
void OXAAdministrationProcessor::ProcessDomainPreferenceChanges(OXAString& group_io)
{
    OXAString name;
    OXAString function;
    if (!GetFormDomainName(name) || !GetPostedValue(kDomainManagementPostArgumentName_Function, function)) {
        AddErrorToGroup(group_io);
        return;
    }
    if (function == "Return") {
        AddDomainSelectionFormToGroup(group_io);
        return;
    }
    if (function != "Save")
        return;
    {
        // The inner block ends the lock before the page is written below; only the change, the
        // rebuilt map and the save need it.
        OXACriticalSection::Scope lock(myAdministrationProcessorCriticalSection);
        OXAPreferences& preferences = GetPreferences();
        if (OXADomainPreferences* domain = FindDomain(preferences, name)) {
            OXAString hosts;
            // The field replaces the whole list rather than adding to it, so saving an empty text
            // area hands over an empty list.
            GetPostedValue(kControlName_ValidDomainsList, hosts);
            domain->SetValidDomainsList(hosts);
            // Routed by the new list from this process's next request on.
            preferences.ResynchDomainMap();
            // The map has been rebuilt by now, so routing follows the new list even when this save
            // fails; only the log entry depends on the save.
            if (SavePreferences())
                LogChanges(OXAString("Changed preferences for domain \"") + name + "\".");
        }
    }
    AddDomainPreferencesToGroup(name, group_io);
}

// Called once per module by the walk that AddDomainPreferencesToGroup starts. Each row is a form
// of its own, so pressing its button posts only that module's ID. It returns true on every path,
// also for a module it skips.
bool OXAAdministrationProcessor::GetModuleDomainInformationTableRowDoProc(OXAModuleProxy* proxy_i, void* data_i)
{
    OXA_ASSERT_POINTER(proxy_i);
    OXA_ASSERT_POINTER(data_i);
    // The void pointer carries no type, so this cast must match what AddDomainPreferencesToGroup
    // passes in.
    const DomainModuleRowData& data = *static_cast<DomainModuleRowData*>(data_i);
    OXA_ASSERT_POINTER(data.processor);
    OXA_ASSERT_POINTER(data.domainName);
    OXA_ASSERT_POINTER(data.html);
    if (!proxy_i->IsLoaded())
        return true;

    const OXAAdministrationProcessor& processor = *data.processor;
    // This lookup would answer the default domain for an unknown name. The caller has already
    // found the domain by this name, so the row shows the intended one.
    OXADomainPreferences& domain = processor.GetPreferences().GetDomainPreferences(*data.domainName);
    const OXAString fileName = proxy_i->GetFileSystemName();
    // The setting is kept under the module's file system name, the same key
    // ProcessModuleDomainPreferenceChanges writes. The ID in the form serves only to find the
    // proxy again.
    const bool enabledHere = domain.GetModulePreferences(fileName).IsEnabled();

    *data.html << "\r\n<form action=\"" << processor.GetURLForAdminFunctionCode(kModuleDomainPreferencesChange)
               << "\" method=\"post\">"
               << HiddenField(kDomainManagementPostArgumentName_DomainName, domain.GetDomainName())
               << HiddenField(kDomainManagementPostArgumentName_ModuleID,
                              OXAStringUtility::GetStringRepresentation(proxy_i->GetID()))
               << "\r\n<tr>"
               << "<td bgcolor=\"#CCCCCC\" valign=\"middle\" width=\"85%\" align=\"left\"><spacer "
                  "type=\"horizontal\" size=\"4\">"
               << processor.GetModuleNameInAppropriateState(OXAStringUtility::GetHTMLAttributeSafeString(fileName),
                                                            proxy_i->IsRegistered(), true, proxy_i->IsEnabled(), true,
                                                            enabledHere)
               << "</td><td bgcolor=\"CCCCCC\" valign=\"middle\" width=\"15%\" align=\"center\">"
               << SubmitButton(kDomainManagementPostArgumentName_Function, enabledHere ? "Disable" : "Enable")
               << "</td></tr>"
               << "\r\n</form>";
    return true;
}

// Switches one module for one domain and shows the domain's page again. A missing or unknown
// button or module ID leaves the proxy null, and then the page is shown without a change.
void OXAAdministrationProcessor::ProcessModuleDomainPreferenceChanges(OXAString& group_io)
{
    OXAString name;
    if (!GetFormDomainName(name)) {
        AddErrorToGroup(group_io);
        return;
    }
    OXAString function;
    OXAString moduleID;
    OXAModuleProxy* proxy = nullptr;
    if (GetPostedValue(kDomainManagementPostArgumentName_Function, function) &&
        (function == "Enable" || function == "Disable") &&
        GetPostedValue(kDomainManagementPostArgumentName_ModuleID, moduleID))
        proxy = GetModuleManager().GetModuleProxy(OXAStringUtility::GetNumericalRepresentation(moduleID));
    if (proxy) {
        OXACriticalSection::Scope lock(myAdministrationProcessorCriticalSection);
        // The exact lookup matters here: with a name that no longer exists nothing happens, where
        // the lookup with a fallback would switch the module in the default domain.
        if (OXADomainPreferences* domain = FindDomain(GetPreferences(), name)) {
            const bool enable = function == "Enable";
            const OXAString fileName = proxy->GetFileSystemName();
            // Only the domain's own flag changes. The proxy is not told, so the module's general
            // state and the other domains' settings are left alone.
            domain->GetModulePreferences(fileName).Enable(enable);
            if (SavePreferences())
                LogChanges(OXAString(enable ? "Enabled module \"" : "Disabled module \"") + fileName +
                           "\" in domain \"" + name + "\".");
        }
    }
    AddDomainPreferencesToGroup(name, group_io);
}
