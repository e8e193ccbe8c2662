// <oxaBannerAd>: one ad written into the page with its links turned into
// click-through links, or a client's statistics table.
//
//   mode="display" (default)  group rotation="random"|"sequential"
//                             odbcDataSource odbcUsername odbcPassword
//   mode="clientStats"        client (required)
//   mode="admin"              headerColor advancedSearch: the administration
//                             (BannerAdAdmin.cpp)
#include "BannerAd.h"
#include "CommerceModule.h"

#include "OXAJulianDay.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"

namespace {

const char kWebmasterAdvice[] = "Please contact the webmaster to report this problem.";
// Each refused count means another request's count landed.
constexpr OXAUInt32 kMostCountTries = 200;

// The name is matched without regard to case, and default_i goes along as the value for a tag that
// lacks the parameter, so callers need no separate test for presence.
OXAString TagParameter(OXAModuleInfo* info_i, const char* name_i, const char* default_i = "")
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, OXAString(default_i));
    return value;
}

bool Is(const OXAString& text_i, const char* word_i)
{
    return text_i.CompareTo(word_i, kOXAIgnoreCase) == kOXAEqual;
}

// Runs in three stages: get the link key, choose and count one ad under the banner lock, then
// build the markup from the copies in idText and htmlCode. output_io is touched only at the very
// end, so every failure leaves it as it was.
OXAAPI_Status SelectBanner(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, OXAString& output_io)
{
    const OXAString rotation = TagParameter(info_i, "rotation", "random");
    // The links cannot be made without the key: nothing is chosen or counted.
    OXAString key;
    if (!OXAModuleGetKey(info_i, kBannerAdLinkKey, key)) {
        OXAGlueSetErrorInformation(info_i, "The banner ad links could not be made.", kWebmasterAdvice);
        return kOXAStatusGeneralError;
    }
    OXAString idText;
    OXAString htmlCode;
    {
        // The inner block bounds the lock: it is released at the closing brace, or on an early
        // return, so other requests do not wait while the links are made.
        const BannerAdLock lock(info_i);
        if (!lock.IsHeld())
            return BannerAdLock::ReportFailure(info_i);
        // The lock holds within this server only: another server sharing the
        // database may count an ad between the read and the write, which is
        // then refused ('MNtF') and the choice made anew.
        OXAGlueDBSetLocking(info_i, databaseID_i, kOXADBLockingValues);
        // Starting at "not found" lets the loop run its first pass. After that, only a refused
        // count repeats it; success or any other failure ends it at once.
        OXAAPI_Status status = kOXAStatusNotFound;
        // Any rotation other than "sequential", a misspelled one included, gets the random choice.
        for (OXAUInt32 attempt = 0; attempt < kMostCountTries && status == kOXAStatusNotFound; ++attempt)
            status = Is(rotation, "sequential")
                         ? BannerAd_SelectBanner_Sequential(info_i, databaseID_i, idText, htmlCode)
                         : BannerAd_SelectBanner_Random(info_i, databaseID_i, idText, htmlCode);
        // Still "not found" here means all 200 tries were refused. The choosers set no error texts
        // for that status, so they are set here; other failures arrive with their own.
        if (status == kOXAStatusNotFound)
            OXAGlueSetErrorInformation(info_i, "The banner ad could not be counted.", kWebmasterAdvice);
        if (status)
            return status;
    }
    // No ad to show is not an error: the tag succeeds and adds nothing.
    if (htmlCode.IsEmpty())
        return kOXAStatusSuccess;
    // The links are rewritten before the engine tags are neutralized, so that step also covers the
    // text inserted into the markup here.
    BannerAd_SelectBanner_MakeClickthruable(key, TagParameter(info_i, kBannerAdParameter_ODBCDataSource),
                                            TagParameter(info_i, kBannerAdParameter_ODBCUsername),
                                            TagParameter(info_i, kBannerAdParameter_ODBCPassword), idText,
                                            htmlCode);
    // Stored markup runs no engine tag.
    OXAStringUtility::NeutralizeEngineTags(htmlCode);
    output_io << htmlCode;
    return kOXAStatusSuccess;
}

// "Jan 5, 2004" for a day number.
OXAString Date(OXASInt64 dayNumber_i)
{
    OXAJulianDay day(static_cast<OXAUInt32>(dayNumber_i));
    OXAString text = day.GetDateTimeValue(OXAJulianDay::kShortMonth);
    text << " " << day.GetDateTimeValue(OXAJulianDay::kDay) << ", " << day.GetDateTimeValue(OXAJulianDay::kYear);
    return text;
}

// A missing client parameter fails the tag, while one that is present but empty puts no client
// condition on the search.
OXAAPI_Status RunClientStats(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, OXAString& output_io)
{
    OXAString client;
    if (!OXAGlueGetRequiredTagParameter(info_i, OXAStringID("client", kOXAIgnoreCase), 0, client))
        return kOXAStatusMissingRequiredParameter;
    const OXAString search =
        client.IsEmpty() ? OXAString() : OXAModuleSearchCondition(kBannerAdDatabaseField_Client, client);
    OXAGlueDBClearSearchResults(info_i, databaseID_i);
    if (const OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, databaseID_i, search))
        return status;
    OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, databaseID_i);
    // Without a first record there is no table at all, rather than headings with no rows.
    if (moved != kOXAStatusSuccess)
        return kOXAStatusSuccess;

    OXAString table("<table>");
    // The client comes from the tag and the ad names from the database, so both pass through
    // OXAModuleSafeText before entering the HTML.
    table << "\r\n<tr><th>Banner Ad Statistics for " << OXAModuleSafeText(client) << "</th></tr>"
          << "\r\n<tr>\r\n<td>\r\n<table border=\"1\" cellpadding=\"3\" cellspacing=\"3\">\r\n<tr>"
          << "\r\n<th>Ad Name</th>\r\n<th>Start Date</th>\r\n<th>End Date</th>\r\n<th>Impressions</th>"
          << "\r\n<th>Click Thrus</th>\r\n</tr>";
    for (; moved == kOXAStatusSuccess; moved = OXAGlueDBMoveNextRecord(info_i, databaseID_i)) {
        // Reads from the current record, so all of a row's values must be fetched before the loop
        // moves on.
        const auto integer = [&](const char* field_i) {
            return OXAGlueDBGetIntegerFieldValue(info_i, databaseID_i, field_i);
        };
        table << "\r\n<tr>\r\n<td>"
              << OXAModuleSafeText(OXAGlueDBGetTextFieldValue(info_i, databaseID_i, kBannerAdDatabaseField_AdName))
              << "\r\n</td>\r\n<td>" << Date(integer(kBannerAdDatabaseField_StartDate)) << "\r\n</td>\r\n<td>"
              << Date(integer(kBannerAdDatabaseField_EndDate)) << "\r\n</td>\r\n<td align=\"right\">"
              << OXAStringUtility::GetStringRepresentation(integer(kBannerAdDatabaseField_Impressions))
              << "\r\n</td>\r\n<td align=\"right\">"
              << OXAStringUtility::GetStringRepresentation(integer(kBannerAdDatabaseField_ClickThrus))
              << "\r\n</td>\r\n</tr>";
    }
    table << "\r\n</table>\r\n</td></tr>\r\n</table>";
    output_io = table;
    return kOXAStatusSuccess;
}

} // namespace

// Mode "admin" branches off before the table is opened here, leaving BannerAd_RunAdmin to check
// the caller before anything is read. Any mode other than "admin" and "clientStats" displays an
// ad.
OXAAPI_Status ProcessBannerAd(OXAModuleInfo* info_i, OXAString& output_io)
{
    const OXAString mode = TagParameter(info_i, "mode", "display");
    if (Is(mode, "admin"))
        return BannerAd_RunAdmin(info_i, output_io);
    // Lives until the function returns, so the table ID stays valid throughout the call below, and
    // the table closes after the banner lock is released.
    const BannerAdTable table(info_i);
    if (table.Status())
        return table.Status();
    return Is(mode, "clientStats") ? RunClientStats(info_i, table.ID(), output_io)
                                   : SelectBanner(info_i, table.ID(), output_io);
}
