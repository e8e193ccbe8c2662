// The database tag module: what its entry (DatabaseModuleEntry.cpp) and its
// test builds share. The module keeps a region's tables in the region's own
// database through the database glue only.
//
//   <oxaModifyDatabase mode="..." databaseName="..." ...>   (ModifyDatabase.h)
//   <oxaSearchDatabase ...>body</oxaSearchDatabase>         (SearchDatabase.h)
//   <oxaEditDatabase ...>                                   (EditDB.h)
//
// Each tag can be switched off per region; the region's preferences page
// holds one checkbox per tag and the search tag's maximum number of results.
#ifndef DATABASEMODULE_H
#define DATABASEMODULE_H

#include "OXAModuleSkeleton.h"

extern const char kOXADatabaseModuleName[];          // "Database Module"
extern const char kOXADatabaseModuleVersionTrackerURL[];

extern const char kOXATagEditDatabase[];   // "oxaEditDatabase"
extern const char kOXATagModifyDatabase[]; // "oxaModifyDatabase"
extern const char kOXATagSearchDatabase[]; // "oxaSearchDatabase"

// The search tag's limit: the region preference, its default and the field
// of the preferences page that sets it.
extern const char kSearchDBPreference_MaxResults[];        // "maxResults"
extern const char kSearchDBPreference_MaxResultsDefault[]; // "100"
extern const char kSearchDBPreferenceControl_MaxResults[]; // "oxaSearchDatabasePref_MaxResults"

// The module's localized texts: null before the first 'MIni' and after
// 'MTrm'; only read while tags run.
class OXALocalizationManager;
extern OXALocalizationManager* databaseLocalization;

// The module as the skeleton serves it: its three tags (edit, modify,
// search), no actions ('MAct' answers
// 'MUnF'), the per-region switch, the checkbox page with the
// maximum-results block, and the string table made at 'MIni' and freed at
// 'MTrm'.
extern const OXAModuleDescription kOXADatabaseModule;

// The maximum-results block of the preferences page, and its store: a
// posted value that reads as the number 0 (empty, "0", "abc") stores "100",
// any other is stored as posted.
OXAAPI_Status GetSearchDBPreferencesHTMLStream(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status SetSearchDBPreferences(OXAModuleInfo* info_i, OXAString& output_io);

#endif
