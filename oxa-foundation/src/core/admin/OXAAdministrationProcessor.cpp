/*
 * Builds the HTML pages of the administration site for either the whole server or a single domain.
 * The page code in the URL is decoded from base 36 and looked up in a table that gives the
 * navigation area, the method that fills the page body and whether the domain side may use it.
 * GetProcessedStream puts the page together: navigation first, then the body from that method or
 * an error text, then the line of links. Requests that change something are first checked for
 * coming from another site. The remaining methods are helpers for forms, logging, saving and
 * finding the domain of the request.
 */
#include "OXAAdministrationProcessor.h"

#include "OXAAdministrationRules.h"
#include "OXACore.h"
#include "OXAModuleManager.h"
#include "OXAPreferences.h"
#include "OXAStringUtility.h"

#include <iterator>

// Static, so all processors share this one lock.
OXACriticalSection OXAAdministrationProcessor::myAdministrationProcessorCriticalSection;

namespace {

const char kWhitespace[] = " \t\r\n";

// One entry of a side's navigation column and link line.
struct NavigationEntry
{
    const char* imageName;
    const char* depressedImageName;
    const char* altText;
    OXAAdministrationProcessor::PageCode code;
    const char* linkText;
};

// The codes must match the page constants in the switch of AppendNavigationBar, otherwise the
// button would not show as pressed. They also need a row in the page table, or the link would lead
// to the error text.
const NavigationEntry kServerNavigation[] = {
    {"AdminSettings", "AdminSettingsDepressed", "Server Settings", OXA_FCC("DSet"), "Settings"},
    {"AdminModules", "AdminModulesDepressed", "Module Management", OXA_FCC("DMdL"), "Modules"},
    {"AdminDomains", "AdminDomainsDepressed", "Domain Management", OXA_FCC("DmnL"), "Domains"},
    {"AdminSecurity", "AdminSecurityDepressed", "Security", OXA_FCC("DGSP"), "Security"},
};

// The shorter list for domain administrators; each code in it needs a page table row that is open
// to the domain side.
const NavigationEntry kDomainNavigation[] = {
    {"AdminRegions", "AdminRegionsDepressed", "Region Management", OXA_FCC("RgnL"), "Regions"},
    {"AdminDomainSecurity", "AdminDomainSecurityDepressed", "Security", OXA_FCC("DDSP"), "Security"},
};

} // namespace

// The pages of the domain, region and per-region module Parts plug in here
// as they are built; until then their codes keep their area and show the
// error group.
const OXAAdministrationProcessor::PageEntry OXAAdministrationProcessor::ourPageTable[] = {
    {kHomePage, kNoArea, nullptr, true},
    {kServerSettingsPage, kSettingsArea, &OXAAdministrationProcessor::AddServerSettingsFormToGroup, false},
    {kServerSettingsChange, kSettingsArea, &OXAAdministrationProcessor::ProcessServerSettingsChanges, false},
    {kModuleManagerPage, kModulesArea, &OXAAdministrationProcessor::AddModuleManagerFormToGroup, false},
    {kModuleStateChange, kModulesArea, &OXAAdministrationProcessor::ProcessModuleStateChange, false},
    {kModuleGlobalPreferencesChange, kModulesArea, &OXAAdministrationProcessor::ProcessGlobalPreferencesChange,
     false},
    {kModuleVersionTrackerPage, kModulesArea, &OXAAdministrationProcessor::AddModuleVersionTrackerFormToGroup,
     false},
    {kSecurityPage, kSecurityArea, &OXAAdministrationProcessor::AddSecurityPreferencesToGroup, false},
    {kSecurityChange, kSecurityArea, &OXAAdministrationProcessor::ModifySecurityPreferences, false},
    {kDomainSecurityPage, kDomainSecurityArea, &OXAAdministrationProcessor::AddDomainSecurityPreferencesToGroup,
     true},
    {kDomainSecurityChange, kDomainSecurityArea, &OXAAdministrationProcessor::ModifyDomainSecurityPreferences,
     true},
    {kDomainListPage, kDomainsArea, &OXAAdministrationProcessor::AddDomainSelectionFormToGroup, false},
    {kDomainListChange, kDomainsArea, &OXAAdministrationProcessor::ProcessModifyDomain, false},
    {kDomainDeletionAnswer, kDomainsArea, &OXAAdministrationProcessor::ProcessDomainDeletionVerification, false},
    {kDomainPreferencesChange, kDomainsArea, &OXAAdministrationProcessor::ProcessDomainPreferenceChanges, false},
    {kModuleDomainPreferencesChange, kDomainsArea,
     &OXAAdministrationProcessor::ProcessModuleDomainPreferenceChanges, false},
    {kRegionListPage, kDomainsAndRegionsArea, &OXAAdministrationProcessor::AddRegionSelectionFormToGroup, true},
    {kRegionListChange, kDomainsAndRegionsArea, &OXAAdministrationProcessor::ProcessModifyRegion, true},
    {kRegionDeletionAnswer, kDomainsAndRegionsArea,
     &OXAAdministrationProcessor::ProcessRegionDeletionVerification, true},
    {kRegionPreferencesChange, kDomainsAndRegionsArea,
     &OXAAdministrationProcessor::ProcessRegionPreferenceChanges, true},
    {kModuleRegionPreferencesChange, kDomainsAndRegionsArea,
     &OXAAdministrationProcessor::ProcessModuleRegionPreferenceChanges, true},
    {kModuleRegionPrivatePreferencesChange, kDomainsAndRegionsArea,
     &OXAAdministrationProcessor::ProcessModuleRegionPrivatePreferences, true},
};

OXAAdministrationProcessor::OXAAdministrationProcessor(
    OXACore& core_i, OXAPreferences& preferences_i, OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
    OXAModuleManager& moduleManager_i, const OXAFolderSpecification& installationFolder_i,
    const OXAFolderSpecification& documentRoot_i, const OXAStringID& requestMethod_i, OXAUInt32 languageCode_i,
    bool serverAdministration_i)
    : OXAProcessorBase(core_i, preferences_i, domain_i, region_i, moduleManager_i, installationFolder_i,
                       documentRoot_i, requestMethod_i, languageCode_i),
      myModuleManager(moduleManager_i), myLanguageCode(languageCode_i), myNeedToAuthenticate(true),
      myServerAdministration(serverAdministration_i)
{
}

OXAAdministrationProcessor::~OXAAdministrationProcessor() = default;

// Does nothing with the stream and reports false; the finished page is the return value of
// GetProcessedStream.
bool OXAAdministrationProcessor::SendStreamToDestination(const OXAString&)
{
    return false;
}

OXAString OXAAdministrationProcessor::GetProcessedStream()
{
    OXAString page("<html>\r\n<head>\r\n<title>OXA Administration</title>");
    bool known = false;
    const PageCode code = GetRequestedPageCode(known);
    // Null stands for an unreadable code, one without a row and one closed to this side. All three
    // show no pressed button and end in the error text.
    const PageEntry* entry = known ? FindPageEntry(code) : nullptr;
    // Set again for each page before its builder runs, so a value left from an earlier page does
    // not carry over.
    myNeedToAuthenticate = true;

    page << "\r\n</head>"
         << "\r\n<body bgcolor=\"#FFFFFF\" text=\"#000000\" marginheight=\"0\" topmargin=\"0\" marginwidth=\"0\" "
            "leftmargin=\"0\">"
         << "\r\n<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"
         << "\r\n<tr>"
         << "<td align=\"left\" valign=\"top\" rowspan=\"3\">"
         << "\r\n<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">";
    OXAString linkLine;
    // Fills the button column at once and hands back the text links, which are held until the body
    // has been written.
    AppendNavigationBar(page, entry ? entry->area : kNoArea, linkLine);
    page << "\r\n</table></td>"
         << "<td align=\"left\" valign=\"top\"><a href=\""
         << OXAStringUtility::GetHTMLAttributeSafeString(
                GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName))
         << "\"><oxaImageServer name=\"OXALogoBar\" border=\"0\" alt=\"OXA Logo\"></a></td></tr>";

    // The body is collected apart from the page, and the builder methods add to this string only.
    OXAString group;
    // Must stay ahead of the ordinary builder branch, since the builder is what carries out the
    // change. Pages whose code is not a change code skip the test and can be opened from a link
    // anywhere.
    if (entry && entry->builder && IsChangeCode(entry->code) && IsPostedFromAnotherSite()) {
        // A form on another site that the administrator's browser posts
        // here carries the cached credentials: no change for it.
        LogChanges("Refused a change posted from another site.");
        AddErrorToGroup(group);
    } else if (entry && entry->builder)
        (this->*(entry->builder))(group);
    else if (!entry || entry->code != kHomePage)
        AddErrorToGroup(group);

    page << "\r\n<tr><td align=\"center\" valign=\"top\">" << group << "</td></tr>"
         << "\r\n<tr><td align=\"center\">" << linkLine << "</td></tr>"
         << "\r\n</table>"
         << "\r\n</body>"
         << "\r\n</html>";
    return page;
}

// A missing or empty page argument means the home page and counts as known. One that holds only
// blanks is not empty here, fails to decode and so leads to the error text.
OXAAdministrationProcessor::PageCode OXAAdministrationProcessor::GetRequestedPageCode(bool& known_o) const
{
    OXAString value;
    if (!GetURLPathArgument(kAdminPathArgumentPage, value) || value.IsEmpty()) {
        known_o = true;
        return kHomePage;
    }
    PageCode code = 0;
    known_o = GetPageCodeFromURLForm(value, code);
    return code;
}

// On the domain side a server-only page is reported as not found, so hiding its button is not what
// keeps it closed. A new page open to domain administrators needs domainSide set in its row.
const OXAAdministrationProcessor::PageEntry* OXAAdministrationProcessor::FindPageEntry(PageCode code_i) const
{
    for (const PageEntry& entry : ourPageTable) {
        if (entry.code == code_i)
            return (myServerAdministration || entry.domainSide) ? &entry : nullptr;
    }
    return nullptr;
}

// Reads a base-36 number in either letter case: "1Z" and "1z" both give 1 * 36 + 35 = 71. Blanks
// around the digits are dropped, but any other character makes it fail. On failure code_o keeps
// its old value.
bool OXAAdministrationProcessor::GetPageCodeFromURLForm(const OXAString& value_i, PageCode& code_o)
{
    OXAString digits(value_i);
    digits.Trim(kWhitespace, kOXAToEnd);
    if (digits.IsEmpty())
        return false;
    // Only whole base-36 numbers that fit 32 bits: a longer one would wrap
    // onto some unrelated code.
    OXAUInt64 value = 0;
    for (OXAUInt32 i = 0; i < digits.GetLength(); ++i) {
        const char digit = digits[i];
        OXAUInt32 digitValue;
        if (digit >= '0' && digit <= '9')
            digitValue = static_cast<OXAUInt32>(digit - '0');
        else if (digit >= 'A' && digit <= 'Z')
            digitValue = static_cast<OXAUInt32>(digit - 'A' + 10);
        else if (digit >= 'a' && digit <= 'z')
            digitValue = static_cast<OXAUInt32>(digit - 'a' + 10);
        else
            return false;
        // The limit is tested after every digit, so the value before this step is at most
        // 0xFFFFFFFF, and times 36 plus 35 stays far below the 64-bit limit.
        value = value * 36 + digitValue;
        if (value > 0xFFFFFFFFu)
            return false;
    }
    code_o = static_cast<PageCode>(value);
    return true;
}

// The reverse of GetPageCodeFromURLForm: 71 gives the digits for 1 and 35. Both must keep to base
// 36 or the links made here would lead nowhere.
OXAString OXAAdministrationProcessor::GetURLFormOfPageCode(PageCode code_i)
{
    return OXAStringUtility::GetStringRepresentation(static_cast<OXAUInt32>(code_i), 36);
}

// Writes one table row per button to the page and, in the same pass, builds the matching text
// links in linkLine_o, replacing what was there. The list depends on the side, and the area
// decides which button appears pressed.
void OXAAdministrationProcessor::AppendNavigationBar(OXAString& page_io, Area area_i, OXAString& linkLine_o) const
{
    const NavigationEntry* entries = myServerAdministration ? kServerNavigation : kDomainNavigation;
    const size_t count = myServerAdministration ? std::size(kServerNavigation) : std::size(kDomainNavigation);

    // Pages without an area get no ruler above the links.
    linkLine_o = (area_i == kNoArea) ? "\r\n" : "\r\n<hr width=\"95%\">";
    for (size_t i = 0; i < count; ++i) {
        const NavigationEntry& entry = entries[i];
        bool depressed = false;
        switch (entry.code) {
        case kServerSettingsPage:
            depressed = area_i == kSettingsArea;
            break;
        case kModuleManagerPage:
            depressed = area_i == kModulesArea;
            break;
        case kDomainListPage:
            // The server side has no button of its own for regions or domain security, so its
            // Domains button is pressed for those areas too. On the domain side the same areas
            // press the Regions or Security button.
            depressed = area_i == kDomainsArea || area_i == kDomainsAndRegionsArea || area_i == kDomainSecurityArea;
            break;
        case kSecurityPage:
            depressed = area_i == kSecurityArea;
            break;
        case kRegionListPage:
            depressed = area_i == kDomainsAndRegionsArea;
            break;
        case kDomainSecurityPage:
            depressed = area_i == kDomainSecurityArea;
            break;
        default:
            break;
        }
        // Already escaped by GetURLForAdminFunctionCode, so it goes into the attributes as it is;
        // a second pass would escape it twice.
        const OXAString url = GetURLForAdminFunctionCode(entry.code);
        page_io << "\r\n<tr><td align=\"left\" valign=\"top\"><a href=\"" << url << "\"><oxaImageServer name=\""
                << (depressed ? entry.depressedImageName : entry.imageName) << "\" border=\"0\" alt=\""
                << entry.altText << "\"></a></td></tr>";
        // Separators go before each link but the first, giving "Settings | Modules | Domains" with
        // none at the end.
        if (i != 0)
            linkLine_o << " | ";
        linkLine_o << "<a href=\"" << url << "\">" << entry.linkText << "</a>";
    }
}

// Points back to the script that is serving this request, whatever its name, with the page as the
// only argument. The script name is escaped here because callers put the result straight into an
// attribute.
OXAString OXAAdministrationProcessor::GetURLForAdminFunctionCode(PageCode code_i) const
{
    const OXAString scriptName = GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName);
    OXAString url(OXAStringUtility::GetHTMLAttributeSafeString(scriptName));
    url << "?" << kAdminPathArgumentPage << "=" << GetURLFormOfPageCode(code_i);
    return url;
}

// Leads the administrator back to the start page of the side in use, so a domain administrator is
// not sent to the server pages.
void OXAAdministrationProcessor::AddErrorToGroup(OXAString& group_io) const
{
    group_io << "\r\n<h1>OOPS!!!<br><br>You've entered a bad state.  Please return to the <a href=\""
             << (myServerAdministration ? OXACore::kAdministrationURLSegmentAlternate
                                        : OXACore::kDomainAdministrationURLSegmentAlternate)
             << "\">main administration page</a>.";
}

// Asks a yes-or-no question with two submit buttons in one form. A browser sends only the name of
// the button that was pressed, so the page that receives the form tells the answer by which name
// is present. All texts are inserted unchanged, so the caller must escape them for HTML first. The
// no button is written first, and browsers take the first submit button when Enter is pressed.
void OXAAdministrationProcessor::AddQuestionFormToContainer(OXAString& container_io, const OXAString& action_i,
                                                            const OXAString& question_i, const OXAString& yesLabel_i,
                                                            const OXAString& yesName_i, const OXAString& noLabel_i,
                                                            const OXAString& noName_i) const
{
    container_io << "\r\n<table width=\"95%\" align=\"center\">"
                 << "\r\n<tr><td>"
                 << "\r\n<form action=\"" << action_i << "\" method=\"post\">"
                 << "\r\n<table width=\"100%\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">"
                 << "\r\n<tr><td valign=\"top\" align=\"center\">" << question_i << "</td></tr>"
                 << "\r\n<tr><td valign=\"top\" align=\"center\">"
                 << "<input type=\"submit\" name=\"" << noName_i << "\" value=\"" << noLabel_i << "\"> "
                 << "<spacer type=\"horizontal\" size=\"32\">"
                 << "<input type=\"submit\" name=\"" << yesName_i << "\" value=\"" << yesLabel_i << "\">"
                 << "</td></tr>"
                 << "\r\n</table>"
                 << "\r\n</form>"
                 << "</td></tr>"
                 << "\r\n</table>";
}

// Adds the client's address to every entry, so callers pass only the message itself.
void OXAAdministrationProcessor::LogChanges(const OXAString& message_i) const
{
    OXAString entry(message_i);
    entry << "  (Client IP: " << GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kRemoteAddress) << ")";
    GetCore().GetLogFile().AddAdmin(entry);
}

// Gives false both when the core reports failure and when it throws an OXAException, and logs
// either case once. Callers must look at the result, since the settings in memory stay changed
// although the disk copy was not updated. Other exception types pass through.
bool OXAAdministrationProcessor::SavePreferences() const
{
    bool saved = false;
    try {
        saved = GetCore().SavePreferencesToDisk();
    } catch (const OXAException&) {
        // The files folder is missing and cannot be made: not saved.
    }
    if (!saved)
        LogChanges("An attempt to save the current preferences to disk has failed.");
    return saved;
}

// Tells pages that change something from pages that only show something by the first letter of the
// code, held in the top byte: 0x4D000000 >> 24 is 0x4D, the letter M. The code of a new page that
// changes settings must begin with M or V, or GetProcessedStream runs it without the other-site
// test.
bool OXAAdministrationProcessor::IsChangeCode(PageCode code_i)
{
    const char first = static_cast<char>(code_i >> 24);
    return first == 'M' || first == 'V';
}

// Collects the origin, the referer and the host name of the request, and leaves the decision to
// the rule function.
bool OXAAdministrationProcessor::IsPostedFromAnotherSite() const
{
    return OXAIsChangeFromAnotherSite(GetHTMLRequestFieldValue("ORIGIN"), GetHTMLRequestFieldValue(kRefererField),
                                      GetRequestHostName());
}

// Prefers the host field of the request and falls back to the CGI variable when the field is
// missing or blank. The other-site test and the domain lookup both use this, so they work from the
// same name.
OXAString OXAAdministrationProcessor::GetRequestHostName() const
{
    OXAString host = GetHTMLRequestFieldValue(kVirtualHostField);
    host.Trim(kWhitespace, kOXAToEnd);
    if (host.IsEmpty()) {
        host = GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kHost);
        host.Trim(kWhitespace, kOXAToEnd);
    }
    return host;
}

// A host that matches no domain gets the default domain, so the result is always usable. It is a
// reference into the live preferences, and changes made through it take effect without a copy
// back.
OXADomainPreferences& OXAAdministrationProcessor::GetDomainForRequestHost() const
{
    return GetPreferences().FindMatchingDomain(GetRequestHostName());
}

// A field that was posted empty counts as not posted. A form in which clearing a field has a
// meaning cannot rely on this result and has to ask GetHTMLPostArgument itself.
bool OXAAdministrationProcessor::GetPostedValue(const char* name_i, OXAString& value_o) const
{
    return GetHTMLPostArgument(name_i, value_o) && value_o.IsNotEmpty();
}

