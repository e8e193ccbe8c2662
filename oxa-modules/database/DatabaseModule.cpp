#include "DatabaseModule.h"

#include "EditDB.h"
#include "ModifyDatabase.h"
#include "OXALocalizationManager.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"
#include "SearchDatabase.h"

const char kOXADatabaseModuleName[] = "Database Module";
const char kOXADatabaseModuleVersionTrackerURL[] = "http://versiontracker.oxa.example/";

const char kOXATagEditDatabase[] = "oxaEditDatabase";
const char kOXATagModifyDatabase[] = "oxaModifyDatabase";
const char kOXATagSearchDatabase[] = "oxaSearchDatabase";

const char kSearchDBPreference_MaxResults[] = "maxResults";
const char kSearchDBPreference_MaxResultsDefault[] = "100";
const char kSearchDBPreferenceControl_MaxResults[] = "oxaSearchDatabasePref_MaxResults";

OXALocalizationManager* databaseLocalization = nullptr;

namespace {

// In the order of the checkbox page.
const OXAModuleTag kDatabaseTags[] = {
    // name                 options                                                              handler
    {kOXATagEditDatabase, kOXATagOptionProhibitClosingTag, ProcessEditDatabase},
    {kOXATagModifyDatabase, kOXATagOptionProhibitClosingTag, ProcessModifyDatabase},
    {kOXATagSearchDatabase, kOXATagOptionRequireClosingTag | kOXATagOptionUnprocessedBody, ProcessSearchDatabase},
};

// The string table lives from the first load to the unload; a second load
// keeps it and registers the same texts again in place.
bool CreateStringTable(OXAModuleInfo*)
{
    EditDB_Initialize();
    if (databaseLocalization == nullptr)
        databaseLocalization = new OXALocalizationManager;
    EditDB_RegisterLocalizedStrings();
    return true;
}

void DeleteStringTable(OXAModuleInfo*)
{
    delete databaseLocalization;
    databaseLocalization = nullptr;
}

} // namespace

const OXAModuleDescription kOXADatabaseModule = {
    kOXADatabaseModuleName,
    "3.2.3",                              // version
    "The OXA Developers",                 // author
    kOXADatabaseModuleVersionTrackerURL,
    "database/DatabaseModule",            // source path of the assertion texts
    kOXAModuleUsesDatabase,
    kDatabaseTags,
    {},                                   // no actions
    kOXAModuleUnmatchedActionIsUnknown,   // 'MAct': 'MUnF'
    kOXAModuleRegionSwitch,               // a region preference "<tag>" = "no" switches the tag off
    {kOXAModuleCheckboxPage, GetSearchDBPreferencesHTMLStream, SetSearchDBPreferences},
    {CreateStringTable, DeleteStringTable},
    nullptr,                              // no developer ID
    kOXAModuleServiceCalls,
    kOXAModuleSingleSteps,
    kOXAModuleTagEntries,                 // the host calls a tag's row at once
};

OXAAPI_Status GetSearchDBPreferencesHTMLStream(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString maximum;
    OXAGlueGetPreference(info_i, kSearchDBPreference_MaxResults, maximum, kSearchDBPreference_MaxResultsDefault);
    output_io << "<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">"
              << "\r\n<tr><td colspan=\"2\" valign=\"top\" align=\"left\">Limit " << kOXATagSearchDatabase
              << " search results to a maximum of <input type=\"text\" name=\""
              << kSearchDBPreferenceControl_MaxResults << "\" value=\""
              // A hand-edited preferences file may hold anything.
              << OXAStringUtility::GetHTMLEncodedString(maximum) << "\" size=\"5\" maxlength=\"5\"> results.</td></tr>"
              << "\r\n<tr><td width=\"16\" valign=\"top\" align=\"right\"></td>"
              << "<td valign=\"top\" align=\"left\"><font size=\"-1\" color=\"#333333\">"
              << "This option defines the maximum search results that a single use of the " << kOXATagSearchDatabase
              << " is allowed to process.  Use caution when increasing this number from the default value of "
              << kSearchDBPreference_MaxResultsDefault
              << " since the resultant HTML can grow quite large and take an extended amount of time to be rendered"
                 " in the client's browser.</font></td></tr>"
              << "\r\n</table>";
    return kOXAStatusSuccess;
}

OXAAPI_Status SetSearchDBPreferences(OXAModuleInfo* info_i, OXAString&)
{
    OXAString maximum;
    OXAGlueGetPostArgument(info_i, kSearchDBPreferenceControl_MaxResults, 0, maximum,
                           kSearchDBPreference_MaxResultsDefault);
    // A negative number is stored as posted; the search tag guards its use.
    if (OXAStringUtility::GetNumericalRepresentation(maximum, 10) == 0)
        maximum = kSearchDBPreference_MaxResultsDefault;
    OXAGlueSetPreference(info_i, kSearchDBPreference_MaxResults, maximum);
    return kOXAStatusSuccess;
}
