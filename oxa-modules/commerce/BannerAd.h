// The banner ads behind <oxaBannerAd> and the "BannerAd" action: counted
// advertisements kept in the module table "__OXADB__Banner_Ads__" of the
// region's database (or of the ODBC data source the tag names).
//
// A display chooses one active ad, at random by weight or in sequence,
// counts its impression and writes its markup with every link turned into a
// link to the action, which counts the click and redirects to the ad's own
// target. The links carry the key's check of their query (the setting
// OXA_BANNER_LINK_KEY), so the action redirects only to targets that an ad
// holds and counts clicks only for the ad the link was made for; the ODBC
// values travel sealed under the same key.
//
// Every choice and every click counts under the banner lock
// (BannerAdLock), which holds across the server's processes, so counts stay
// exact when children show and click at once; it does not hold across
// servers that share one data source. There the counts are written under
// value locking: a count another server wrote meanwhile refuses the write,
// and the choice or click is counted anew.
//
// Everything here runs during one tag or action call on its thread; nothing
// is kept between calls but the draw's generator (OXABannerAdList.h).
#ifndef BANNERAD_H
#define BANNERAD_H

#include "OXAModuleDatabase.h"
#include "OXAModuleKeys.h"


extern const char kBannerAdDatabase_Name[];
extern const char kBannerAdDatabaseField_OXAID[];
extern const char kBannerAdDatabaseField_Group[];
extern const char kBannerAdDatabaseField_Client[];
extern const char kBannerAdDatabaseField_AdName[];
extern const char kBannerAdDatabaseField_Active[];
extern const char kBannerAdDatabaseField_SalesMethod[];
extern const char kBannerAdDatabaseField_ProjectedHits[];
extern const char kBannerAdDatabaseField_ProjectedClicks[];
extern const char kBannerAdDatabaseField_StartDate[];
extern const char kBannerAdDatabaseField_EndDate[];
extern const char kBannerAdDatabaseField_HTMLCode[];
extern const char kBannerAdDatabaseField_Impressions[];
extern const char kBannerAdDatabaseField_ClickThrus[];
extern const char kBannerAdDatabaseField_Next[];
extern const char kBannerAdDatabaseField_NextAll[];

extern const char kBannerAdSalesMethod_Impressions[];
extern const char kBannerAdSalesMethod_ClickThrus[];

extern const char kBannerAdActionIdentifier[];
extern const char kBannerAdPathArgument_ID[];
extern const char kBannerAdPathArgument_URL[];
extern const char kBannerAdPathArgument_Check[];
extern const char kBannerAdParameter_ODBCDataSource[];
extern const char kBannerAdParameter_ODBCUsername[];
extern const char kBannerAdParameter_ODBCPassword[];

// The key of the click-through links.
extern const OXAModuleKeyName kBannerAdLinkKey;

// The banner ad table, opened by the module table rule (built with its
// fourteen fields on first use) with the given ODBC values (the tag's own
// when none are given); closed, and the services ended, with the object.
class BannerAdTable : public OXAModuleOpenedTable
{
public:
    explicit BannerAdTable(OXAModuleInfo* info_i);
    BannerAdTable(OXAModuleInfo* info_i, const OXAString& source_i, const OXAString& user_i,
                  const OXAString& password_i);
};

// The region's banner lock, "__OXADB__Banner_Ads__.lock" in its data folder
// "DB", held for the life of the object.
class BannerAdLock : public OXAModuleRegionLock
{
public:
    explicit BannerAdLock(OXAModuleInfo* info_i);

    // For a lock that is not held, in a tag: the error page's texts, 'MGen'.
    static OXAAPI_Status ReportFailure(OXAModuleInfo* info_i);
};

// The choices: one active ad of the tag's "group" (all groups without one),
// its impression counted; its "OXAIDFIELD" in decimal and its "HTML Code"
// through the outputs, both left empty when no ad is shown. The failing
// status of a search, move or write (with the error page's texts), else 0;
// 'MNtF' without texts when another server changed the ad meanwhile (the
// count is refused under value locking; the caller chooses anew). Run under
// the banner lock.
OXAAPI_Status BannerAd_SelectBanner_Random(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, OXAString& idText_o,
                                           OXAString& htmlCode_o);
OXAAPI_Status BannerAd_SelectBanner_Sequential(OXAModuleInfo* info_i, OXAUInt32 databaseID_i,
                                               OXAString& idText_o, OXAString& htmlCode_o);

// Turns every link target of the markup into a click-through link of the
// ad (see BannerAd.cpp), the ODBC values sealed under the key.
void BannerAd_SelectBanner_MakeClickthruable(const OXAString& key_i, const OXAString& source_i,
                                             const OXAString& user_i, const OXAString& password_i,
                                             const OXAString& idText_i, OXAString& htmlCode_io);
// The query of a click-through link without its check, from its values as
// they stand (the ODBC values already sealed).
OXAString BannerAd_LinkQuery(const OXAString& idText_i, const OXAString& url_i, const OXAString& source_i,
                             const OXAString& user_i, const OXAString& password_i);

// Mode "admin": the administrator's pages of the banner ads (401 and 'MNAu'
// for anyone else, nothing read).
OXAAPI_Status BannerAd_RunAdmin(OXAModuleInfo* info_i, OXAString& output_io);

OXAAPI_Status ProcessBannerAd(OXAModuleInfo* info_i, OXAString& output_io);
OXAAPI_Status ProcessBannerAdAction(OXAModuleInfo* info_i, OXAString& output_io);

#endif
