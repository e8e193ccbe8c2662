// The regions of one domain: the list ('RgnL') with create, duplicate, edit
// and delete ('MRgn'), the deletion answer ('VRgD') and a region's settings
// form with its Save ('MRgP'). The module rows under the settings are in
// OXAAdministrationProcessorRegionModules.cpp.
#include "OXAAdministrationProcessor.h"

#include "OXADomainPreferences.h"
#include "OXAModuleManager.h"
#include "OXAPreferences.h"
#include "OXARegionPreferences.h"
#include "OXAStringUtility.h"

namespace
{

// Opens both a center and a table element, so a page that starts with it must end by closing the
// table and then the center.
const char kBoxTable[] = "\r\n<center>\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">";
// Opens a font element that each use has to close after its help text.
const char kGreyText[] = "<font size=\"-1\" color=\"#666666\">";

// The value is escaped because a domain name or region path with a quote in it would otherwise end
// the attribute early. Callers therefore pass the raw value; one escaped beforehand would be
// escaped twice and come back changed.
void AppendHiddenField(OXAString& group_io, const char* name_i, const OXAString& value_i)
{
    group_io << "<input type=\"hidden\" name=\"" << name_i << "\" value=\""
             << OXAStringUtility::GetHTMLAttributeSafeString(value_i) << "\">";
}

// The label doubles as the command, since only the pressed button is posted under the shared name.
// ProcessModifyRegion and ProcessRegionPreferenceChanges compare it as plain text, so renaming a
// button means changing its comparison too.
void AppendSubmitButton(OXAString& group_io, const char* label_i)
{
    group_io << "<input type=\"submit\" name=\""
             << OXAAdministrationProcessor::kRegionManagementPostArgumentName_Function << "\" value=\"" << label_i
             << "\">";
}

// A checkbox with its label and the grey help text under it.
void AppendCheckboxTable(OXAString& group_io, const char* name_i, bool checked_i, const char* label_i,
                         const char* help_i)
{
    // The input has no value attribute, and a browser posts nothing at all for an unchecked box.
    // The Save handler therefore reads a missing field as "off". The label and help text are
    // written as HTML without escaping, so they should be fixed strings like those passed here.
    group_io << "\r\n<table width=\"100%\" border=\"0\" cellpadding=\"0\" cellspacing=\"2\">"
             << "\r\n<tr><td align=\"right\" valign=\"top\"><input type=\"checkbox\" name=\"" << name_i << "\""
             << (checked_i ? " checked" : "") << "></td>"
             << "<td colspan=\"2\" align=\"left\" valign=\"top\">" << label_i << "</td>"
             << "</tr>\r\n<tr>" << OXAAdministrationProcessor::kTableCell16 << OXAAdministrationProcessor::kTableCell16
             << "<td align=\"left\" valign=\"top\">" << kGreyText << help_i << "</font></td>"
             << "</tr>\r\n</table>";
}

// An upload list as stored (entries joined by the separator), one per line.
OXAString GetListAsLines(const OXAString& stored_i)
{
    // The separators are replaced before the escaping, so that the search runs over the text
    // exactly as stored. An entry holding "<" is then escaped and cannot close the textarea it is
    // shown in.
    OXAString lines(stored_i);
    lines.ReplaceAll(OXARegionPreferences::kUploadListSeparator, "\r\n");
    return OXAStringUtility::GetHTMLAttributeSafeString(lines);
}

// Whether a folder path steps out of the folder it is relative to.
bool HasParentSegment(const OXAString& path_i)
{
    // The appended slash closes the last segment, so the loop needs no extra check after it. For
    // "a/../b" the text becomes "a/../b/": the slash at index 1 moves start to 2, and the slash at
    // index 4 ends a segment of length 2 holding two dots, so the answer is true. A name such as
    // "a..b" is one segment of length 4 and passes, as does an empty path.
    OXAString rest(path_i);
    rest.Trim(' ', kOXAToEnd);
    rest << "/";
    OXAUInt32 start = 0;
    for (OXAUInt32 i = 0; i < rest.GetLength(); ++i) {
        if (rest[i] != '/')
            continue;
        if (i - start == 2 && rest[start] == '.' && rest[start + 1] == '.')
            return true;
        // The next segment begins right after this slash. Two slashes in a row give a segment of
        // length 0, which never matches.
        start = i + 1;
    }
    return false;
}

// A new region with a copy of the source's settings, module switches and
// module preferences. The domain's own duplicate also copies over a region
// that already has the new path; here a taken path is refused untouched.
bool DuplicateRegion(OXADomainPreferences& domain_io, const OXAString& sourcePath_i, const OXAString& newPath_i)
{
    OXARegionPreferencesContainer& regions = domain_io.GetRegionPreferencesContainer();
    // When the source does not exist, AddRegion is not called, so a failed duplicate leaves no new
    // region behind. The result is then false, just as for a path that is already taken.
    const OXARegionPreferences* source = regions.GetRegionPathPreferences(sourcePath_i);
    bool added = false;
    OXARegionPreferences* target = source ? regions.AddRegion(newPath_i, added) : nullptr;
    // Copying only when added is true is what protects an existing region: AddRegion can hand back
    // a target that was there before, and its settings must not be overwritten.
    if (added)
        *target = *source;
    return added;
}

} // namespace

// Returns a reference, so it cannot say that a domain is missing. Handlers of posted forms start
// from GetPostedRegionForm instead, which can, and the page builders use this method afterwards
// with the domain value that form gave them.
OXADomainPreferences& OXAAdministrationProcessor::GetDomainOfFormValue(const OXAString& value_i) const
{
    // The domain side always works on the domain of the request's host; a
    // form's domain name counts only on the server side.
    return myServerAdministration ? GetPreferences().GetDomainPreferences(value_i) : GetDomainForRequestHost();
}

// Gathers what the region and module handlers need from a post: domain, region path, pressed
// button and module. It reports nothing itself; each handler checks hasDomain and the fields it
// depends on, and decides whether to show an error or the region list.
OXAAdministrationProcessor::RegionForm OXAAdministrationProcessor::GetPostedRegionForm() const
{
    RegionForm form;
    // On the domain side the posted domain name is not even read, so a form altered to name
    // another domain still works on the one of the request's host. The host name also becomes the
    // value shown in headings and log messages.
    if (!myServerAdministration) {
        form.domainValue = GetRequestHostName();
        form.domain = &GetDomainForRequestHost();
    } else if (GetPostedValue(kDomainManagementPostArgumentName_DomainName, form.domainValue)) {
        // A form about a domain deleted meanwhile never reaches the default domain.
        form.domain = GetPreferences().GetDomainPreferencesContainer().GetDomainPreferences(form.domainValue);
    }
    // On the server side this is false both when no domain name was posted and when the posted
    // name matches no domain. The domain pointer may be used only after this flag has been
    // checked.
    form.hasDomain = form.domain != nullptr;
    GetPostedValue(kRegionManagementPostArgumentName_RegionPath, form.path);
    GetPostedValue(kRegionManagementPostArgumentName_Function, form.function);
    OXAString moduleID;
    // The ID is the number that the module rows wrote into their hidden field. Forms that concern
    // only the region do not post one, and their handlers do not look at the module.
    if (GetPostedValue(kRegionManagementPostArgumentName_ModuleID, moduleID))
        form.module = GetModuleManager().GetModuleProxy(OXAStringUtility::GetNumericalRepresentation(moduleID));
    return form;
}

// Finds an existing region for a handler. On null the message and the region list are already in
// the output, so the caller must return without adding another page. The pointer belongs to the
// domain's container and is not the caller's to delete.
OXARegionPreferences* OXAAdministrationProcessor::GetFormRegion(OXADomainPreferences& domain_i, const OXAString& path_i,
                                                                OXAString& group_io)
{
    OXARegionPreferences* region = domain_i.GetRegionPreferencesContainer().GetRegionPathPreferences(path_i);
    if (!region) {
        group_io << "\r\n<p>The region <b>" << OXAStringUtility::GetHTMLAttributeSafeString(path_i)
                 << "</b> does not exist in this domain.</p>";
        AddRegionSelectionFormToGroup(group_io);
    }
    return region;
}

void OXAAdministrationProcessor::AddRegionSelectionFormToGroup(OXAString& group_io)
{
    OXAString value;
    // Besides returning the domain, the call fills in value, which then serves as the heading and
    // as the hidden domain field of the form.
    const OXADomainPreferences& domain = GetSecurityFormDomain(value);
    const OXAString safeValue = OXAStringUtility::GetHTMLAttributeSafeString(value);

    group_io << kBoxTable << "\r\n<tr><td><b><font size=\"+1\">" << safeValue
             << "<br>&nbsp;&nbsp;:&nbsp;&nbsp;Region Management</font></b></td></tr>"
             << "\r\n<tr><td>"
             << "\r\n<form action=\"" << GetURLForAdminFunctionCode(kRegionListChange) << "\" method=\"post\">";
    AppendHiddenField(group_io, kDomainManagementPostArgumentName_DomainName, value);
    group_io << "\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">"
             << "\r\n<tr><td valign=\"top\" rowspan=\"2\">"
             << "<select name=\"" << kRegionManagementPostArgumentName_RegionPath << "\" size=\"25\">";
    const OXATokenizedString paths = domain.GetRegionPathsList();
    for (OXAUInt32 i = 0; i < paths.GetTokenCount(); ++i) {
        // The options carry no value attribute, so a browser posts their text as the region path.
        // That is why the separator can arrive as a selection and why ProcessModifyRegion has to
        // turn it away.
        group_io << "<option>" << OXAStringUtility::GetHTMLAttributeSafeString(paths.GetToken(i)) << "</option>";
        // "/" sorts first: the separator parts it from the regions of their own.
        if (i == 0)
            group_io << "<option>" << kSelectionListSeparator << "</option>";
    }
    group_io << "</select></td>"
             << "<td valign=\"top\">Modify selected region.<p>";
    // Both groups of buttons sit in one form, so the selected path and the new path text are
    // posted whichever button is pressed. The handler picks the fields that its command needs.
    AppendSubmitButton(group_io, "Edit...");
    group_io << " ";
    AppendSubmitButton(group_io, "Delete...");
    group_io << "</td></tr>"
             << "\r\n<tr><td valign=\"top\">Create new region or duplicate selected region.<p>"
             << "<input type=\"text\" name=\"" << kRegionManagementPostArgumentName_NewRegionPath
             << "\" size=\"30\"><p>";
    AppendSubmitButton(group_io, "Create...");
    group_io << " ";
    AppendSubmitButton(group_io, "Duplicate...");
    group_io << "</td></tr>"
             << "\r\n</table>"
             << "\r\n</form>"
             << "</td></tr>"
             << "\r\n</table>\r\n</center>";
}

void OXAAdministrationProcessor::ProcessModifyRegion(OXAString& group_io)
{
    const RegionForm form = GetPostedRegionForm();
    const OXAString& value = form.domainValue;
    OXADomainPreferences* domain = form.domain;
    const OXAString& function = form.function;
    const OXAString& selection = form.path;
    // The separator line is not a region, so choosing it counts as choosing nothing and brings the
    // list back.
    if (!form.hasDomain || function.IsEmpty() || selection == kSelectionListSeparator) {
        AddRegionSelectionFormToGroup(group_io);
        return;
    }

    // GetFormRegion has to come first: the list may be out of date, and a region deleted in the
    // meantime then gives a message and a fresh list instead of a settings page.
    if (function == "Edit..." && selection.IsNotEmpty()) {
        if (GetFormRegion(*domain, selection, group_io))
            AddRegionPreferencesToGroup(value, selection, group_io);
        return;
    }
    // Nothing is deleted at this point. The question form carries the domain and the path in
    // hidden fields, so ProcessRegionDeletionVerification can act on the answer without any state
    // kept between the two requests.
    if (function == "Delete..." && selection.IsNotEmpty()) {
        OXAString question;
        AppendHiddenField(question, kDomainManagementPostArgumentName_DomainName, value);
        AppendHiddenField(question, kRegionManagementPostArgumentName_RegionPath, selection);
        question << "<FONT size=+1>Are you sure you want to delete the <B>"
                 << OXAStringUtility::GetHTMLAttributeSafeString(selection)
                 << "</B> region?<BR><BR></FONT><FONT size=+1><B>This action cannot be undone.</B></FONT><BR><BR>";
        AddQuestionFormToContainer(group_io, GetURLForAdminFunctionCode(kRegionDeletionAnswer), question, "Yes",
                                   kRegionManagementPostArgumentName_DeleteVerification, "No",
                                   kRegionManagementPostArgumentName_DeleteVerification);
        return;
    }

    OXAString newPath;
    const bool create = function == "Create...";
    // Create needs only a new path, while Duplicate also needs a selected source. Edit or Delete
    // without a selection matches none of the branches and ends at the plain list.
    if ((create || (function == "Duplicate..." && selection.IsNotEmpty())) &&
        GetPostedValue(kRegionManagementPostArgumentName_NewRegionPath, newPath)) {
        // The lock covers adding the region, saving the preferences and logging as one step. It is
        // released at the end of this block, before the list is drawn.
        OXACriticalSection::Scope lock(myAdministrationProcessorCriticalSection);
        const bool added = create ? domain->AddRegion(newPath) : DuplicateRegion(*domain, selection, newPath);
        if (added) {
            if (SavePreferences()) {
                OXAString message;
                if (create)
                    message << "Added region \"" << newPath << "\" in domain \"" << value << "\".";
                else
                    message << "Duplicated region \"" << selection << "\" naming the new region \"" << newPath
                            << "\" in domain \"" << value << "\".";
                LogChanges(message);
            }
        } else {
            group_io << "\r\n<p>The region <b>" << OXAStringUtility::GetHTMLAttributeSafeString(newPath)
                     << "</b> was not "
                     << (create ? "created" : "made")
                     << ": a region path may not hold \"//\" or \"/../\", and may not name a region that "
                        "already exists.</p>";
        }
    }
    AddRegionSelectionFormToGroup(group_io);
}

void OXAAdministrationProcessor::ProcessRegionDeletionVerification(OXAString& group_io)
{
    const RegionForm form = GetPostedRegionForm();
    const OXAString& path = form.path;
    OXADomainPreferences* domain = form.domain;
    OXAString answer;
    // Only an exact "Yes" deletes; "No" or an incomplete form falls through to the list with
    // nothing changed. The default region is refused here by its usual spelling and again below by
    // the path the found region itself reports.
    if (form.hasDomain && path.IsNotEmpty() &&
        GetPostedValue(kRegionManagementPostArgumentName_DeleteVerification, answer) && answer == "Yes" &&
        path != kAdminDefaultRegionPath) {
        OXACriticalSection::Scope lock(myAdministrationProcessorCriticalSection);
        OXARegionPreferences* region = domain->GetRegionPreferencesContainer().GetRegionPathPreferences(path);
        // The region "/" in another spelling is as protected as "/" itself.
        if (region && region->GetRegionPath() != kAdminDefaultRegionPath) {
            // The databases go first: a region deleted with its data left
            // behind would hand them to the next region of that path. The
            // delete removes links inside the folder (or the folder's own
            // link) without following them.
            bool dataDeleted = false;
            try {
                // The folder is built from the region's stored path rather than the posted one, so
                // another spelling of the same region still leads to the right data.
                const OXAFolderSpecification folder(GetDataFolderPath(domain->GetDomainName(), region->GetRegionPath(),
                                                                      kRegionDataFolder, OXAString()));
                // A folder that does not exist counts as deleted, since a region may never have
                // stored any data. In case of an exception the flag keeps its initial false, and
                // the region stays.
                dataDeleted = !folder.Exists() || folder.Delete();
            } catch (const OXAException&) {
                // A file stands where the data folder should be.
            }
            if (!dataDeleted) {
                // Keeping the region leaves it in the list, so the deletion can be tried again
                // once the folder can be removed.
                group_io << "\r\n<p>The data folder of the region <b>"
                         << OXAStringUtility::GetHTMLAttributeSafeString(path)
                         << "</b> could not be deleted; the region was kept.</p>";
            } else if (domain->RemoveRegion(path) && SavePreferences()) {
                OXAString message("Deleted region \"");
                message << path << "\" in domain \"" << form.domainValue << "\".";
                LogChanges(message);
            }
        }
    }
    AddRegionSelectionFormToGroup(group_io);
}

// Builds the region page in two parts: the settings form, posted to
// ProcessRegionPreferenceChanges, and below it the module rows with forms of their own. Callers
// check that the region exists before they come here. The page is drawn from the current
// preferences, so after a Save it shows what was really stored.
void OXAAdministrationProcessor::AddRegionPreferencesToGroup(const OXAString& domainValue_i,
                                                             const OXAString& regionPath_i, OXAString& group_io)
{
    OXARegionPreferences& region = GetDomainOfFormValue(domainValue_i).GetRegionPathPreferences(regionPath_i);

    group_io << kBoxTable << "\r\n<tr><td><b><font size=\"+1\">"
             << OXAStringUtility::GetHTMLAttributeSafeString(domainValue_i)
             << OXAStringUtility::GetHTMLAttributeSafeString(regionPath_i)
             << "<br>&nbsp;&nbsp;:&nbsp;&nbsp;Region Preferences</font></b></td>"
             << "\r\n<tr><td>"
             << "\r\n<form action=\"" << GetURLForAdminFunctionCode(kRegionPreferencesChange) << "\" method=\"post\">";
    AppendHiddenField(group_io, kDomainManagementPostArgumentName_DomainName, domainValue_i);
    AppendHiddenField(group_io, kRegionManagementPostArgumentName_RegionPath, regionPath_i);
    group_io << "\r\n<table width=\"95%\" border=\"3\" cellpadding=\"5\" cellspacing=\"0\">";

    const char kRowStart[] = "\r\n<tr><td align=\"center\">";
    const char kRowEnd[] = "</td></tr>";
    group_io << kRowStart << "Display text in <select name=\"" << kControlName_DefaultLanguage << "\">"
             << "<option" << (region.GetDefaultLanguage() == OXARegionPreferences::kLanguageEnglish ? " selected" : "")
             << ">English"
             << "</select>" << kRowEnd;

    group_io << kRowStart;
    // The control names used in this form are the ones the Save handler asks for. A new setting
    // needs its input here and its read and setter there.
    AppendCheckboxTable(group_io, kControlName_ShowUnprocessedTagsCheckBox, region.ShowUnprocessedOXATags(),
                        "Do Not Remove Unprocessed OXA Tags",
                        "Any unrecognized or unprocessed OXA tags are removed from the web page before being sent "
                        "to the browser unless this option is enabled.");
    group_io << kRowEnd << kRowStart;
    AppendCheckboxTable(group_io, kControlName_DebugEmbeddedTagsCheckBox, region.DebugEmbeddedOXATags(),
                        "Report Errors in Embedded OXA Tags",
                        "Report errors found when parsing OXA tags that are embedded using braces within HTML "
                        "tags.  Note that this may cause some scripts to be flagged as having errors when they "
                        "really do not.");
    group_io << kRowEnd;

    // Exactly one of the two radio buttons starts out checked. The page path is filled in either
    // way, so a stored path stays visible while the default error page is in use.
    const bool customErrorPage = region.UseCustomErrorPage();
    group_io << kRowStart << "\r\n<table>\r\n<tr>"
             << "<td align=\"left\" valign=\"top\"><input type=\"radio\" name=\""
             << kControlName_UseCustomErrorPageRadioButton << "\" value=\"no\"" << (customErrorPage ? "" : " checked")
             << ">Use Default OXA Error Page<br><br>"
             << "<input type=\"radio\" name=\"" << kControlName_UseCustomErrorPageRadioButton << "\" value=\"yes\""
             << (customErrorPage ? " checked" : "") << ">Use <br><input type=\"text\" name=\""
             << kControlName_CustomErrorPage << "\" size=\"30\" maxlength=\"30\" value=\""
             << OXAStringUtility::GetHTMLAttributeSafeString(region.GetCustomErrorPage()) << "\"></td>"
             << "<td align=\"left\" valign=\"middle\">" << kGreyText
             << "OXA can display a different error page when a problem occurs in this region.  To enable this "
                "feature, populate the input box with the path to the custom error page, relative to this "
                "region.<BR><BR>To use the standard OXA error pages, select the other radio button."
             << "</font></td>"
             << "</tr>\r\n</table>" << kRowEnd;

    // A limit of 0 is drawn as an empty box, in line with the help text, where no entry means any
    // size; a limit of 512 is drawn as "512". Nine characters allow at most 999999999, which fits
    // an unsigned 32-bit number.
    const OXAUInt32 maxSize = region.GetFileUploadMaxSize();
    group_io << kRowStart << "\r\n<table>\r\n<tr>"
             << "<td align=\"left\" valign=\"top\">Max file size:<br><input type=\"text\" name=\""
             << kControlName_MaxFileUploadSize << "\" size=\"9\" maxlength=\"9\" value=\""
             << (maxSize != 0 ? OXAStringUtility::GetStringRepresentation(maxSize) : OXAString())
             << "\"> kilobytes</td>"
             << "<td align=\"left\" valign=\"middle\" rowspan=\"4\">" << kGreyText
             << "OXA can store files uploaded using a form input.  To limit the maximum allowed size of an uploaded "
                "file, enter a value (in kilobytes).  The default is to allow  a file of any size."
             << "\r\n<BR><BR>Uploaded files will be stored in the base folder of this region unless a path is "
                "specified (relative to the region)."
             << "\r\n<BR><BR>The uploaded file's name will be validated against each regular expression in this "
                "list (one per line).  If a match is found, the file is allowed.  If no match is found, the file "
                "is not written."
             << "\r\n<BR><BR>Uploads will only be allowed from IP addresses that are validated against the IP "
                "filter list (one per line).  The format of this list is a:IP for an allowed IP address or d:IP "
                "for a denied IP address.  Wildcards are allowed to specify a range of addresses.  The most "
                "restrictive match applies, and deny overrides allow."
             << "\r\n<BR><BR>For example, the list might contain:<BR>"
             << "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;a:192.0.2.*<BR>"
             << "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;d:192.0.2.13<BR>"
             << "This allows all computers in that range to upload, but specifically denies 192.0.2.13."
             << "</font></td>"
             << "</tr><tr>"
             << "<td align=\"left\" valign=\"top\">Extra path information:<br><input type=\"text\" name=\""
             << kControlName_FileUploadPath << "\" size=\"30\" value=\""
             << OXAStringUtility::GetHTMLAttributeSafeString(region.GetFileUploadPath()) << "\"></td>"
             << "</tr><tr>"
             << "<td align=\"left\" valign=\"top\">Regular expression pattern list:<br>"
             << "<textarea cols=\"30\" rows=\"5\" name=\"" << kControlName_FileUploadPatterns << "\" wrap=\"off\">"
             << GetListAsLines(region.GetFileUploadPatternList()) << "</textarea></td>"
             << "</tr><tr>"
             << "<td align=\"left\" valign=\"top\">IP filter list:<br>"
             << "<textarea cols=\"30\" rows=\"5\" name=\"" << kControlName_FileUploadIPs << "\" wrap=\"off\">"
             << GetListAsLines(region.GetFileUploadIPList()) << "</textarea></td>"
             << "</tr>\r\n</table>" << kRowEnd;

    group_io << "\r\n</table>"
             << "\r\n<table width=\"95%\" border=\"0\">"
             << "\r\n<tr>"
             << "<td align=\"right\">";
    AppendSubmitButton(group_io, "Return");
    group_io << "</td>" << kTableCell16 << "<td align=\"left\">";
    AppendSubmitButton(group_io, "Save");
    group_io << "</td>"
             << "</tr>\r\n</table>"
             << "\r\n</form>"
             << "</td></tr>";

    group_io << "\r\n<tr><td><hr></td></tr>"
             << "\r\n<tr><td>"
             << "\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">";
    // The struct lives on this stack frame and points at the arguments, which is enough because
    // the walk finishes before the method returns. The initializers follow the order of its
    // fields: processor, domain value, region path, output.
    RegionModuleRowData data{this, &domainValue_i, &regionPath_i, &group_io};
    // The rows come after the settings form has been closed, because each row opens a form of its
    // own and HTML forms cannot be nested.
    GetModuleManager().WithEachModuleProxyDo(GetModuleRegionInformationTableRowDoProc, &data);
    group_io << "\r\n</table>"
             << "</td></tr>"
             << "\r\n</table>\r\n</center>";
}

// Stores the posted settings form. The values are read and checked before the lock is taken; under
// the lock the region is looked up, changed, saved and logged, and the page is drawn afterwards.
void OXAAdministrationProcessor::ProcessRegionPreferenceChanges(OXAString& group_io)
{
    const RegionForm form = GetPostedRegionForm();
    const OXAString& value = form.domainValue;
    const OXAString& path = form.path;
    const OXAString& function = form.function;
    if (!form.hasDomain || path.IsEmpty() || function.IsEmpty()) {
        AddErrorToGroup(group_io);
        return;
    }
    // Return goes back to the region list and drops whatever was typed into the form.
    if (function == "Return") {
        AddRegionSelectionFormToGroup(group_io);
        return;
    }
    if (function != "Save")
        return;

    OXAString language;
    OXAString customErrorPage;
    OXAString maxSize;
    OXAString uploadPath;
    OXAString patterns;
    OXAString addresses;
    OXAString truth;
    GetPostedValue(kControlName_DefaultLanguage, language);
    OXAStringUtility::HTMLDecode(language);
    GetPostedValue(kControlName_CustomErrorPage, customErrorPage);
    GetPostedValue(kControlName_MaxFileUploadSize, maxSize);
    GetPostedValue(kControlName_FileUploadPath, uploadPath);
    GetPostedValue(kControlName_FileUploadPatterns, patterns);
    GetPostedValue(kControlName_FileUploadIPs, addresses);
    // The string truth is reused for several fields, so the order around && matters: when a box
    // was not posted, the cast is skipped and cannot pick up a value left from the field before.
    const bool showUnprocessedTags =
        GetPostedValue(kControlName_ShowUnprocessedTagsCheckBox, truth) && static_cast<bool>(truth);
    const bool debugEmbeddedTags =
        GetPostedValue(kControlName_DebugEmbeddedTagsCheckBox, truth) && static_cast<bool>(truth);
    // A radio group with a checked button is posted for either choice, so here the value and not
    // its presence has to tell "yes" from "no".
    const bool useCustomErrorPage =
        GetPostedValue(kControlName_UseCustomErrorPageRadioButton, truth) && static_cast<bool>(truth);
    // The region's own folder is the most an upload may reach.
    const bool uploadPathRefused = HasParentSegment(uploadPath);

    // Collects the refusal message while the lock is held, so that it can be written just above
    // the redrawn page.
    OXAString notice;
    {
        OXACriticalSection::Scope lock(myAdministrationProcessorCriticalSection);
        // The region is looked up under the lock, right before it is changed. If it is gone,
        // GetFormRegion has already written the reply, so the method returns without drawing a
        // settings page.
        OXARegionPreferences* region = GetFormRegion(*form.domain, path, group_io);
        if (!region)
            return;
        // A language that is none of these three, or one that was not posted, leaves the stored
        // language as it is.
        if (language == "English")
            region->SetDefaultLanguage(OXARegionPreferences::kLanguageEnglish);
        else if (language == "French")
            region->SetDefaultLanguage(OXARegionPreferences::kLanguageFrench);
        else if (language == "Spanish")
            region->SetDefaultLanguage(OXARegionPreferences::kLanguageSpanish);
        region->ShowUnprocessedOXATags(showUnprocessedTags);
        region->DebugEmbeddedOXATags(debugEmbeddedTags);
        // The form has no fields for the default page list and its switch:
        // they are changed only when posted, so a Save never clears them.
        if (GetHTMLPostArgument(kControlName_UseDefaultWebPageRadioButton, truth))
            region->UseDefaultWebPageList(static_cast<bool>(truth));
        OXAString pageList;
        if (GetHTMLPostArgument(kControlName_DefaultWebPageList, pageList))
            region->SetDefaultWebPageList(pageList);
        region->UseCustomErrorPage(useCustomErrorPage);
        region->SetCustomErrorPage(customErrorPage);
        // A negative entry wraps around, as an unsigned number does.
        region->SetFileUploadMaxSize(static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(maxSize, 10)));
        // A refused folder does not stop the Save: the stored folder stays and the other settings
        // are still applied. With "../x" posted, the page shows the notice followed by the
        // previous folder in its box.
        if (uploadPathRefused)
            notice << "\r\n<p>The upload folder <b>" << OXAStringUtility::GetHTMLAttributeSafeString(uploadPath)
                   << "</b> was not saved: it must stay within the region, so it may not hold a \"..\" "
                      "segment.</p>";
        else
            region->SetFileUploadPath(uploadPath);
        // Both lists are passed on as the text areas posted them, one entry per line;
        // GetListAsLines does the opposite conversion when the page is drawn.
        region->SetFileUploadPatternList(patterns);
        region->SetFileUploadIPList(addresses);
        if (SavePreferences()) {
            OXAString message("Changed preferences for region \"");
            message << path << "\" in domain \"" << value << "\".";
            LogChanges(message);
        }
    }
    group_io << notice;
    AddRegionPreferencesToGroup(value, path, group_io);
}
