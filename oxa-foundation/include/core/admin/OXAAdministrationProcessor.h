// OXAAdministrationProcessor: the web administration pages. One processor
// makes one page for one administration request, on the server side (a
// server-administration URL) or the domain side (a domain-administration
// URL): it reads the page code from the query argument "page", carries out
// the change that the code names, saves the preferences and returns the whole
// page, which the front end then processes as a page source (the frame's
// oxaImageServer tags become the navigation images).
//
// How the front end calls it, only after the administrator's Basic
// credentials passed its check (a failed check builds no processor):
//
//   OXAAdministrationProcessor processor(core, core.myPreferences, domain,
//       region, core.myModuleManager, core.myInstallationFolder,
//       documentRootFolder, requestMethod, core.myDefaultLanguageCode,
//       core.IsOXAServerAdminURL(scriptName));   // false: domain side
//   processor.SetCGIEnvironmentVariables(variables);
//   processor.AddHTMLRequestFields(variables.Get(kAllHTTP));
//   processor.AddURLPathArguments(variables.Get(kQueryString));
//   processor.AddHTMLPostArguments(body);
//   (a multipart body: ParseMultipartHTMLPostArguments, SetHTMLPostArguments)
//   OXAString pageSource = processor.GetProcessedStream();
//
// The page reads the CGI variables SCRIPT_NAME (every link and form action
// is SCRIPT_NAME?page=<code>) and REMOTE_ADDR (logged with each change), and
// the request field HOST ('VHst', else the CGI variable 'HOST'): on the
// domain side the domain pages always work on the domain that answers that
// host, so a domain administrator never reaches another domain (a posted
// domain name is ignored there). The domain side serves only its own codes
// (home, regions, region and per-region module pages, domain security);
// any other code gives the error group.
//
// Every change runs under myAdministrationProcessorCriticalSection (one per
// process, recursive): the change in memory, the save of the whole
// preferences file (backup first, through OXACore::SavePreferencesToDisk,
// which also tells the other web-server processes to reload) and the ADMIN
// log line, written only when the save succeeded. Page builders read the
// preferences without it.
//
// Texts taken from the request or from a peer (host names, domain names,
// the version tracker's reply) are HTML-escaped before they reach the page,
// so they never run as tags.
//
// Failures: nothing is reported by exception except what the module host
// raises (a module library that cannot be opened on Load passes on to the
// front end, the lock left) and allocation failures. A failed save is logged;
// the change stays in memory.
//
// Thread safety: one processor per request, used by the request's thread.
#ifndef OXAADMINISTRATIONPROCESSOR_H
#define OXAADMINISTRATIONPROCESSOR_H

#include "OXACriticalSection.h"
#include "OXAProcessorBase.h"

class OXAModuleManager;
class OXAModuleProxy;

class OXAAdministrationProcessor : public OXAProcessorBase
{
public:
    // Page codes; in a URL each is its unsigned value in base 36.
    typedef OXAFourCharCode PageCode;
    static constexpr PageCode kHomePage = OXA_FCC("Home");
    static constexpr PageCode kServerSettingsPage = OXA_FCC("DSet");
    static constexpr PageCode kServerSettingsChange = OXA_FCC("MSet");
    static constexpr PageCode kModuleManagerPage = OXA_FCC("DMdL");
    static constexpr PageCode kModuleStateChange = OXA_FCC("MMdS");
    static constexpr PageCode kModuleGlobalPreferencesChange = OXA_FCC("MGlP");
    static constexpr PageCode kModuleVersionTrackerPage = OXA_FCC("DMVT");
    static constexpr PageCode kSecurityPage = OXA_FCC("DGSP");
    static constexpr PageCode kSecurityChange = OXA_FCC("MGSP");
    static constexpr PageCode kDomainSecurityPage = OXA_FCC("DDSP");
    static constexpr PageCode kDomainSecurityChange = OXA_FCC("MDSP");
    static constexpr PageCode kDomainListPage = OXA_FCC("DmnL");
    static constexpr PageCode kDomainListChange = OXA_FCC("MDmn");
    static constexpr PageCode kDomainDeletionAnswer = OXA_FCC("VDmD");
    static constexpr PageCode kDomainPreferencesChange = OXA_FCC("MDmP");
    static constexpr PageCode kModuleDomainPreferencesChange = OXA_FCC("MMDP");
    static constexpr PageCode kRegionListPage = OXA_FCC("RgnL");
    static constexpr PageCode kRegionListChange = OXA_FCC("MRgn");
    static constexpr PageCode kRegionDeletionAnswer = OXA_FCC("VRgD");
    static constexpr PageCode kRegionPreferencesChange = OXA_FCC("MRgP");
    static constexpr PageCode kModuleRegionPreferencesChange = OXA_FCC("MMRP");
    static constexpr PageCode kModuleRegionPrivatePreferencesChange = OXA_FCC("MMPP");

    static constexpr char kAdminPathArgumentPage[] = "page";
    static constexpr char kAdminDefaultDomainName[] = "Default Domain";
    static constexpr char kAdminDefaultRegionPath[] = "/";
    static constexpr char kTableCell16[] = "<td width=\"16\">&nbsp;</td>";
    static constexpr char kSelectionListSeparator[] = "--------------------------------------------------";
    static constexpr char kNAString[] = "&nbsp;";

    // Posted form fields.
    static constexpr char kServerSettingsPostArgumentName_Function[] = "OXAAdmin_SrvSet_Function";
    static constexpr char kDomainManagementPostArgumentName_Function[] = "OXAAdmin_DmnMgmt_Function";
    static constexpr char kDomainManagementPostArgumentName_DomainName[] = "OXAAdmin_DmnMgmt_DomainName";
    static constexpr char kDomainManagementPostArgumentName_NewDomainName[] = "OXAAdmin_DmnMgmt_NewDomainName";
    static constexpr char kDomainManagementPostArgumentName_DeleteVerification[] = "OXAAdmin_DmnMgmt_Delete";
    static constexpr char kDomainManagementPostArgumentName_ModuleID[] = "OXAAdmin_DmnMgmt_ModuleID";
    static constexpr char kRegionManagementPostArgumentName_Function[] = "OXAAdmin_RgnMgmt_Function";
    static constexpr char kRegionManagementPostArgumentName_RegionPath[] = "OXAAdmin_RgnMgmt_RegionPath";
    static constexpr char kRegionManagementPostArgumentName_NewRegionPath[] = "OXAAdmin_RgnMgmt_NewRegionPath";
    static constexpr char kRegionManagementPostArgumentName_DeleteVerification[] = "OXAAdmin_RgnMgmt_Delete";
    static constexpr char kRegionManagementPostArgumentName_ModuleID[] = "OXAAdmin_RgnMgmt_ModuleID";
    static constexpr char kControlName_LogLevelNote[] = "OXAAdmin_LogLevelNote";
    static constexpr char kControlName_LogLevelWarning[] = "OXAAdmin_LogLevelWarning";
    static constexpr char kControlName_LogLevelError[] = "OXAAdmin_LogLevelError";
    static constexpr char kControlName_LogLevelFailure[] = "OXAAdmin_LogLevelFailure";
    static constexpr char kControlName_LogLevelAdmin[] = "OXAAdmin_LogLevelAdmin";
    static constexpr char kControlName_LogLevelTagUse[] = "OXAAdmin_LogLevelTagUse";
    static constexpr char kControlName_LogRotation[] = "OXAAdmin_LogRotation";
    static constexpr char kControlName_TagUseLogRotation[] = "OXAAdmin_TagUseLogRotation";
    static constexpr char kControlName_PHPINIExample[] = "OXAAdmin_HPINIEXAMPLE";
    static constexpr char kControlName_PowerKeyUse[] = "OXAAdmin_pkuse";
    static constexpr char kControlName_ValidDomainsList[] = "OXAAdmin_ValidDomainsList";
    static constexpr char kControlName_DefaultLanguage[] = "OXAAdmin_DefaultLanguage";
    static constexpr char kControlName_ShowUnprocessedTagsCheckBox[] = "OXAAdmin_ShowUnprocessedTags";
    static constexpr char kControlName_DebugEmbeddedTagsCheckBox[] = "OXAAdmin_DebugEmbeddedTags";
    static constexpr char kControlName_UseDefaultWebPageRadioButton[] = "OXAAdmin_UseDefaultWebPageRadioButton";
    static constexpr char kControlName_DefaultWebPageList[] = "OXAAdmin_DefaultWebPageList";
    static constexpr char kControlName_UseCustomErrorPageRadioButton[] = "OXAAdmin_UseCustomErrorPageRadioButton";
    static constexpr char kControlName_CustomErrorPage[] = "OXAAdmin_CustomErrorPage";
    static constexpr char kControlName_MaxFileUploadSize[] = "OXAAdmin_MaxFileUploadSize";
    static constexpr char kControlName_FileUploadPath[] = "OXAAdmin_FileUploadPath";
    static constexpr char kControlName_FileUploadPatterns[] = "OXAAdmin_FileUploadPatterns";
    static constexpr char kControlName_FileUploadIPs[] = "OXAAdmin_FileUploadIPs";
    static constexpr char kControlName_AdminUsername[] = "OXAAdmin_AdminUsername";
    static constexpr char kControlName_AdminPassword1[] = "OXAAdmin_AdminPassword1";
    static constexpr char kControlName_AdminPassword2[] = "OXAAdmin_AdminPassword2";
    static constexpr char kControlName_AddSimilarDomainSelection[] = "OXAAdmin_AddSimilarDomain";

    // The setting that replaces the core's version-tracker address (an
    // empty value turns the core's lookup off).
    static constexpr char kVersionTrackerURLSetting[] = "OXA_VERSION_TRACKER_URL";
    // Bounds of one tracker request, in milliseconds.
    static constexpr OXAUInt32 kVersionTrackerConnectTimeout = 5000;
    static constexpr OXAUInt32 kVersionTrackerReplyTimeout = 10000;

    // Held by every change: the preferences in memory, their save and the log.
    static OXACriticalSection myAdministrationProcessorCriticalSection;

    // The first nine go to the base; serverAdministration_i is true for a
    // server-administration URL, false for a domain-administration URL.
    OXAAdministrationProcessor(OXACore& core_i, OXAPreferences& preferences_i, OXADomainPreferences& domain_i,
                               OXARegionPreferences& region_i, OXAModuleManager& moduleManager_i,
                               const OXAFolderSpecification& installationFolder_i,
                               const OXAFolderSpecification& documentRoot_i, const OXAStringID& requestMethod_i,
                               OXAUInt32 languageCode_i, bool serverAdministration_i);
    ~OXAAdministrationProcessor() override;

    // Always true: every administration page needs the administrator.
    bool NeedToAuthenticateUser() const { return myNeedToAuthenticate; }
    bool IsServerAdministration() const { return myServerAdministration; }
    // The module pages work on the manager itself (the base knows it as the
    // module host).
    OXAModuleManager& GetModuleManager() const { return myModuleManager; }

    // The whole page, after the change that the page code names.
    OXAString GetProcessedStream() override;
    // Does nothing and answers false: the front end delivers the page.
    bool SendStreamToDestination(const OXAString& stream_i) override;

    // Helpers of every page ---------------------------------------------------
    // SCRIPT_NAME?page=<code in base 36>, escaped for an attribute value.
    OXAString GetURLForAdminFunctionCode(PageCode code_i) const;
    // The code a "page" value names: blanks, tabs, CR and LF around it
    // ignored, letters in either case; false when it is no base-36 number.
    static bool GetPageCodeFromURLForm(const OXAString& value_i, PageCode& code_o);
    static OXAString GetURLFormOfPageCode(PageCode code_i);
    // Appends the "bad state" message with the link to this side's home page.
    void AddErrorToGroup(OXAString& group_io) const;
    // Appends a confirmation form (the negative button first). The texts are
    // put in as they are: callers pass HTML-safe text.
    void AddQuestionFormToContainer(OXAString& container_io, const OXAString& action_i, const OXAString& question_i,
                                    const OXAString& yesLabel_i, const OXAString& yesName_i,
                                    const OXAString& noLabel_i, const OXAString& noName_i) const;
    // One ADMIN line in the main log: the message and the client address.
    void LogChanges(const OXAString& message_i) const;
    // Saves the whole preferences file; a failure is logged and answers false.
    bool SavePreferences() const;
    // Codes that change something (first letter M or V).
    static bool IsChangeCode(PageCode code_i);
    // True when the request's Origin field, or without one its Referer
    // field, names another site than its Host (OXAIsChangeFromAnotherSite):
    // such a request changes nothing and shows the error group.
    bool IsPostedFromAnotherSite() const;
    // The request's host (the field HOST, else the CGI variable), trimmed.
    OXAString GetRequestHostName() const;
    // The domain that answers the request's host (the default domain when
    // none does): on the domain side, the only domain its pages touch.
    OXADomainPreferences& GetDomainForRequestHost() const;
    // A posted field that is present and not empty.
    bool GetPostedValue(const char* name_i, OXAString& value_o) const;

    // Server settings ('DSet', 'MSet').
    void AddServerSettingsFormToGroup(OXAString& group_io);
    void ProcessServerSettingsChanges(OXAString& group_io);

    // Administrator credentials: server ('DGSP', 'MGSP') and domain ('DDSP',
    // 'MDSP').
    void AddSecurityPreferencesToGroup(OXAString& group_io);
    void ModifySecurityPreferences(OXAString& group_io);
    void AddDomainSecurityPreferencesToGroup(OXAString& group_io);
    void ModifyDomainSecurityPreferences(OXAString& group_io);

    // Modules ('DMdL', 'MMdS', 'MGlP'). The pages scan the modules folder
    // again first, so a module file dropped there shows up.
    void AddModuleManagerFormToGroup(OXAString& group_io);
    void ProcessModuleStateChange(OXAString& group_io);
    void ProcessGlobalPreferencesChange(OXAString& group_io);
    // A module's row of the modules page; data_i is the page's row data.
    static bool GetModuleManagerTableRowDoProc(OXAModuleProxy* proxy_i, void* data_i);
    // A module name marked up by its state: italic when not loaded; grey
    // while all modules are disabled; bold when enabled (with a local
    // setting: bold when locally enabled, struck through when not).
    OXAString GetModuleNameInAppropriateState(const OXAString& name_i, bool registered_i, bool loaded_i,
                                              bool enabled_i, bool hasLocalSetting_i, bool locallyEnabled_i) const;

    // Domains ('DmnL', 'MDmn', 'VDmD', 'MDmP', 'MMDP'). A form about a name
    // that names no domain (deleted meanwhile) changes nothing and shows the
    // domain list. On the domain side these methods work only on the domain
    // of the request's host (a posted name is ignored) and never create,
    // duplicate or delete a domain.
    void AddDomainSelectionFormToGroup(OXAString& group_io);
    void ProcessModifyDomain(OXAString& group_io);
    void ProcessDomainDeletionVerification(OXAString& group_io);
    void AddDomainPreferencesToGroup(const OXAString& domainName_i, OXAString& group_io);
    void ProcessDomainPreferenceChanges(OXAString& group_io);
    void ProcessModuleDomainPreferenceChanges(OXAString& group_io);
    // A loaded module's row of a domain's preferences page; data_i is the
    // page's row data. Always true, so every module is visited.
    static bool GetModuleDomainInformationTableRowDoProc(OXAModuleProxy* proxy_i, void* data_i);

    // Regions of one domain ('RgnL', 'MRgn', 'VRgD', 'MRgP'). On the server
    // side a form names its domain in the posted field
    // "OXAAdmin_DmnMgmt_DomainName"; on the domain side the pages always work
    // on the domain of the request's host. A path that names no region of
    // the domain is refused (the list again, with a message), so a form left
    // open while its region was deleted never reaches the region "/".
    void AddRegionSelectionFormToGroup(OXAString& group_io);
    void ProcessModifyRegion(OXAString& group_io);
    void ProcessRegionDeletionVerification(OXAString& group_io);
    void ProcessRegionPreferenceChanges(OXAString& group_io);
    // The settings form of one region with its module rows; the region must
    // exist.
    void AddRegionPreferencesToGroup(const OXAString& domainValue_i, const OXAString& regionPath_i,
                                     OXAString& group_io);

    // Modules of one region ('MMRP', 'MMPP'): the switch per module, and the
    // module's own preferences page ('MGPr'), whose Save hands every posted
    // field to the module ('MSPr').
    void ProcessModuleRegionPreferenceChanges(OXAString& group_io);
    void ProcessModuleRegionPrivatePreferences(OXAString& group_io);
    // A module's row of a region page; data_i is the page's RegionModuleRowData.
    static bool GetModuleRegionInformationTableRowDoProc(OXAModuleProxy* proxy_i, void* data_i);
    // The module's page as it draws it ('MGPr'), wrapped in the
    // Return/Revert/Save form.
    void AddModulePrivatePreferencesToGroup(OXAModuleProxy& proxy_i, const OXAString& domainValue_i,
                                            const OXAString& regionPath_i, OXAString& group_io);

    // Version tracker ---------------------------------------------------------
    // Asks the tracker at url_i for the latest version: latest_o gets the
    // version, note_o the tracker's note as sent (HTML), or note_o gets one of
    // the messages "Version tracker URL not registered." (empty address, no
    // request), "Version tracker lookup failed." or "Version tracker response
    // format invalid.". Each request is bounded by the two time-outs.
    static void CheckLatestVersion(const OXAString& name_i, const OXAString& version_i, const OXAString& url_i,
                                   OXAString& latest_o, OXAString& note_o,
                                   OXAUInt32 connectTimeout_i = kVersionTrackerConnectTimeout,
                                   OXAUInt32 replyTimeout_i = kVersionTrackerReplyTimeout);
    // The version tracker page ('DMVT').
    void AddModuleVersionTrackerFormToGroup(OXAString& group_io);
    static bool GetModuleVersionTrackerTableRowDoProc(OXAModuleProxy* proxy_i, void* data_i);
    // The core's tracker address: the setting when it is set (even empty),
    // else OXACore::GetVersionTrackerURL.
    static OXAString GetCoreVersionTrackerURL();
    // The word sent as "platform" for an operating-system code.
    static OXAString GetPlatformName(OXAFourCharCode operatingSystem_i);

private:
    // Which navigation entry a code lights up.
    enum Area { kNoArea, kSettingsArea, kModulesArea, kDomainsArea, kSecurityArea, kDomainsAndRegionsArea,
                kDomainSecurityArea };
    typedef void (OXAAdministrationProcessor::*PageBuilder)(OXAString& group_io);
    struct PageEntry
    {
        PageCode code;
        Area area;
        PageBuilder builder; // null: a page of another build step, not served yet
        bool domainSide;     // also served on the domain side
    };
    static const PageEntry ourPageTable[];

    // What a walk over the modules hands each row of a page's table.
    struct ModuleRowData
    {
        const OXAAdministrationProcessor* processor;
        OXAString* table;
    };

    // What a region page hands each module row.
    struct RegionModuleRowData
    {
        const OXAAdministrationProcessor* processor;
        const OXAString* domainValue;
        const OXAString* regionPath;
        OXAString* table;
    };

    // The domain that a form's domain value names: on the server side the
    // domain of that name (else the default domain), on the domain side the
    // domain of the request's host.
    OXADomainPreferences& GetDomainOfFormValue(const OXAString& value_i) const;
    // What a region form posts: the domain value (the host on the domain
    // side) with the domain it names, the region path, the button and the
    // module. An absent or empty field reads as empty (no module: null).
    struct RegionForm
    {
        bool hasDomain = false; // false: the server side's form names no domain
        OXAString domainValue;
        OXADomainPreferences* domain = nullptr;
        OXAString path;
        OXAString function;
        OXAModuleProxy* module = nullptr;
    };
    RegionForm GetPostedRegionForm() const;
    // The region of exactly that path; null, with a message and the region
    // list appended, when the domain has none.
    OXARegionPreferences* GetFormRegion(OXADomainPreferences& domain_i, const OXAString& path_i,
                                        OXAString& group_io);

    // The table entry of a code that this side serves; null for any other.
    const PageEntry* FindPageEntry(PageCode code_i) const;
    PageCode GetRequestedPageCode(bool& known_o) const;
    void AppendNavigationBar(OXAString& page_io, Area area_i, OXAString& linkLine_o) const;

    // The credentials form of the server or of one domain (domainValue_i
    // names it; null for the server), showing that user name.
    void AppendSecurityForm(OXAString& group_io, const OXAString& username_i, const OXAString* domainValue_i) const;
    // The posted user name and password; null when they may be stored,
    // else the message that follows the form again.
    const char* GetPostedCredentials(OXAString& username_o, OXAString& password_o) const;
    // What a domain credentials form is about: the value shown and posted,
    // and the domain it stands for.
    OXADomainPreferences& GetSecurityFormDomain(OXAString& value_o) const;

    // The domain a domain page's form is about: the posted name on the
    // server side (false when absent), the host's domain on the domain side.
    bool GetFormDomainName(OXAString& name_o) const;
    // Deletes the domain (never the default one) with its data folder.
    void DeleteDomain(const OXAString& name_i);

    OXAModuleManager& myModuleManager;
    OXAUInt32 myLanguageCode;
    bool myNeedToAuthenticate;
    const bool myServerAdministration;
};

#endif
