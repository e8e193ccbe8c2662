// The "BannerAd" action behind every click-through link: it checks the
// link, counts the click of its ad (up to "Projected Clicks" unless that is
// 0) and redirects to the link's target with a 302.
//
// A link whose check is missing or wrong, or whose target holds CR, LF or
// NUL, answers 400 with a short text: nothing counted, no redirect. A
// checked link redirects whatever happens to the count: an empty "id", an
// "id" that is no number, ODBC values that do not open under the key, a
// database that cannot be reached or searched count nothing.
#include "BannerAd.h"

#include "OXAHTTPResponse.h"
#include "OXAModuleSearchValues.h"

namespace {

constexpr OXAUInt32 kLanguageEnglish = 0x01000000;
// Each refused count means another request's count landed.
constexpr OXAUInt32 kMostCountTries = 200;

OXAString PathArgument(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value;
    OXAGlueGetPathArgument(info_i, name_i, 0, value, OXAString());
    return value;
}

void Refuse(OXAString& output_io)
{
    const OXAString body("This banner ad link is not valid.\n");
    OXAHTTPResponse response(kLanguageEnglish);
    response.SetContentType("text/plain");
    response.SetStatusCode(400, nullptr);
    output_io = response.GetResponse(body.GetLength()) + body;
}

bool HoldsLineBreakOrNul(const OXAString& text_i)
{
    for (OXAUInt32 i = 0; i < text_i.GetLength(); ++i)
        if (text_i[i] == '\r' || text_i[i] == '\n' || text_i[i] == '\0')
            return true;
    return false;
}

// The link's ODBC value: empty stays empty, a sealed one opens under the
// key; false when it does not.
bool OpenValue(const OXAString& key_i, const OXAString& sealed_i, OXAString& value_o)
{
    value_o.Empty();
    return sealed_i.IsEmpty() || OXAModuleOpenWithKey(key_i, kBannerAdLinkKey.setting, sealed_i, value_o);
}

// Counts a click of the ad, under the banner lock. The status of the
// database's failure, else 0.
OXAAPI_Status CountClick(OXAModuleInfo* info_i, OXASInt64 adID_i, const OXAString& source_i,
                         const OXAString& user_i, const OXAString& password_i)
{
    const BannerAdTable table(info_i, source_i, user_i, password_i);
    if (table.Status())
        return table.Status();
    const BannerAdLock lock(info_i);
    if (!lock.IsHeld())
        return kOXAStatusGeneralError;
    // The lock holds within this server only: a click counted by another
    // server between the read and the write refuses the write ('MNtF'),
    // and the click is counted anew.
    OXAGlueDBSetLocking(info_i, table.ID(), kOXADBLockingValues);
    OXAAPI_Status status = kOXAStatusNotFound;
    for (OXAUInt32 attempt = 0; attempt < kMostCountTries && status == kOXAStatusNotFound; ++attempt) {
        OXAGlueDBClearSearchResults(info_i, table.ID());
        if (const OXAAPI_Status searched = OXAGlueDBExecuteSearch(
                info_i, table.ID(), OXAModuleSearchCondition(kBannerAdDatabaseField_OXAID, adID_i)))
            return searched;
        if (OXAGlueDBMoveFirstRecord(info_i, table.ID()) != kOXAStatusSuccess)
            return kOXAStatusSuccess;
        const OXAUInt32 clicks =
            OXAGlueDBGetUIntegerFieldValue(info_i, table.ID(), kBannerAdDatabaseField_ClickThrus);
        const OXAUInt32 projected =
            OXAGlueDBGetUIntegerFieldValue(info_i, table.ID(), kBannerAdDatabaseField_ProjectedClicks);
        if (clicks >= projected && projected != 0)
            return kOXAStatusSuccess;
        status = OXAGlueDBSetIntegerFieldValue(info_i, table.ID(), kBannerAdDatabaseField_ClickThrus, clicks + 1);
        if (!status)
            status = OXAGlueDBUpdateRecord(info_i, table.ID());
    }
    return status;
}

} // namespace

OXAAPI_Status ProcessBannerAdAction(OXAModuleInfo* info_i, OXAString& output_io)
{
    const OXAString id = PathArgument(info_i, kBannerAdPathArgument_ID);
    const OXAString url = PathArgument(info_i, kBannerAdPathArgument_URL);
    const OXAString source = PathArgument(info_i, kBannerAdParameter_ODBCDataSource);
    const OXAString user = PathArgument(info_i, kBannerAdParameter_ODBCUsername);
    const OXAString password = PathArgument(info_i, kBannerAdParameter_ODBCPassword);
    const OXAString check = PathArgument(info_i, kBannerAdPathArgument_Check);

    OXAString key;
    if (!OXAModuleGetKey(info_i, kBannerAdLinkKey, key) ||
        !OXAModuleTextCheckMatchesWithKey(key, kBannerAdLinkKey.setting,
                                          BannerAd_LinkQuery(id, url, source, user, password), check) ||
        HoldsLineBreakOrNul(url)) {
        Refuse(output_io);
        return kOXAStatusSuccess;
    }

    OXAAPI_Status result = kOXAStatusSuccess;
    OXASInt64 adID = 0;
    OXAString plainSource;
    OXAString plainUser;
    OXAString plainPassword;
    if (id.IsNotEmpty() && url.IsNotEmpty() && OXAModuleReadNumericKey(id, adID) &&
        OpenValue(key, source, plainSource) && OpenValue(key, user, plainUser) &&
        OpenValue(key, password, plainPassword))
        result = CountClick(info_i, adID, plainSource, plainUser, plainPassword);

    OXAHTTPResponse response(kLanguageEnglish);
    response.SetContentType("text/plain");
    response.SetStatusCode(302, nullptr);
    response.SetURI(url);
    output_io.Prepend(response.GetResponse(output_io.GetLength()));
    return result;
}
