// The click-through links of the banner ads (BannerAd.h). A link is
//   BannerAd.oxamodule?id=ID&url=TARGET&odbcDataSource=S&odbcUsername=U
//   &odbcPassword=P&oxaCheck=CHECK
// with the target and the sealed ODBC values URL-encoded ("/", ":" and "~"
// too), empty ODBC values left empty, and CHECK the link key's check of the
// query before "&oxaCheck=".
#include "BannerAd.h"

#include "OXAStringUtility.h"

const char kBannerAdActionIdentifier[] = "BannerAd";
const char kBannerAdPathArgument_ID[] = "id";
const char kBannerAdPathArgument_URL[] = "url";
const char kBannerAdPathArgument_Check[] = "oxaCheck";
const char kBannerAdParameter_ODBCDataSource[] = "odbcDataSource";
const char kBannerAdParameter_ODBCUsername[] = "odbcUsername";
const char kBannerAdParameter_ODBCPassword[] = "odbcPassword";

const OXAModuleKeyName kBannerAdLinkKey = {"OXA_BANNER_LINK_KEY", nullptr};

namespace {

OXAString Encoded(const OXAString& text_i)
{
    return OXAStringUtility::GetURLEncodedString(text_i, true);
}

// The ODBC value as a link carries it: sealed under the key, or empty.
OXAString Sealed(const OXAString& key_i, const OXAString& value_i)
{
    return value_i.IsEmpty() ? OXAString() : OXAModuleSealWithKey(key_i, kBannerAdLinkKey.setting, value_i);
}

} // namespace

OXAString BannerAd_LinkQuery(const OXAString& idText_i, const OXAString& url_i, const OXAString& source_i,
                             const OXAString& user_i, const OXAString& password_i)
{
    OXAString query;
    query << kBannerAdPathArgument_ID << "=" << idText_i << "&" << kBannerAdPathArgument_URL << "="
          << Encoded(url_i) << "&" << kBannerAdParameter_ODBCDataSource << "=" << Encoded(source_i) << "&"
          << kBannerAdParameter_ODBCUsername << "=" << Encoded(user_i) << "&" << kBannerAdParameter_ODBCPassword
          << "=" << Encoded(password_i);
    return query;
}

void BannerAd_SelectBanner_MakeClickthruable(const OXAString& key_i, const OXAString& source_i,
                                             const OXAString& user_i, const OXAString& password_i,
                                             const OXAString& idText_i, OXAString& htmlCode_io)
{
    const OXAString source = Sealed(key_i, source_i);
    const OXAString user = Sealed(key_i, user_i);
    const OXAString password = Sealed(key_i, password_i);
    // Each step starts one past the last "href" found, in the rewritten
    // markup. A rewrite adds no quote (the link is URL-encoded), so an
    // "href" inside a new link reaches a later pair of quotes: the walk
    // ends when the quotes do.
    OXAUInt32 position = 0;
    OXAUInt32 href = 0;
    while (position < htmlCode_io.GetLength() &&
           htmlCode_io.Find("href", position, kOXAToEnd, kOXAIgnoreCase, href)) {
        position = href + 1;
        OXAUInt32 open = 0;
        OXAUInt32 close = 0;
        if (!htmlCode_io.Find('"', href + 1, kOXAToEnd, 0, open) ||
            !htmlCode_io.Find('"', open + 1, kOXAToEnd, 0, close))
            continue;
        const OXAString query =
            BannerAd_LinkQuery(idText_i, htmlCode_io.GetSubstring(open + 1, close - open - 1), source, user, password);
        OXAString link(kBannerAdActionIdentifier);
        link << ".oxamodule?" << query << "&" << kBannerAdPathArgument_Check << "="
             << OXAModuleTextCheckWithKey(key_i, kBannerAdLinkKey.setting, query);
        htmlCode_io.ReplaceSubstring(open + 1, close - open - 1, link);
    }
}
