// The protection modes of <oxaAuthenticateDB>.
//
// "authenticate" checks, in this order, and stops at the first that fails:
// the client address, the page's date window ("startDate", "endDate" with
// "startTime" on the first and "endTime" on the last day), its daily window
// ("dailyStartTime", "dailyEndTime"), then the member: the page's cookie,
// else the Basic credentials. A member must have the password, share a name
// with "group" when the tag gives one, and be inside the member's own date
// and time windows. A member refused by a window sees why; any other refusal
// is the Basic challenge with the page's script path as realm.
//
// Dates are day numbers (OXATimestamp), times hour x 100 + minute of local
// time; numbers are read as the text's leading number (none reads 0) and
// compared unsigned. A window whose start lies after its end lets nobody in.
//
// Client address patterns ("allowedIP", "deniedIP", each given any number of
// times) are words separated by "."; "*" stands for one or more words. A
// pattern of digits and "*" is matched with REMOTE_ADDR, any other with
// REMOTE_HOST (set only when the server looks names up), never with a mix of
// both, and only whole: "*" alone matches every client. A matching pattern
// scores 4 when it equals the address or host name, else each literal word
// scores 1 plus the number of "*" before it (at least 1 in all). The first
// matching pattern of each list gives that list's score; the client passes
// when the allowed score is higher, when there is no allow-list and nothing
// denied it, or (in "authenticate" with both lists) when nothing denied it.
//
// The cookie, named by the script path, holds the user name, "__,__" and the
// password, enciphered under the member key with its MAC appended
// (OXAModuleEncipherChecked), its Base64 without line ends; a cookie that
// fails the check is no cookie.
#include "AuthenticateDB.h"

#include "OXAInertText.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"
#include "OXATimestamp.h"
#include "OXATokenizedString.h"

#include <vector>

namespace {

const char kCookieDelimiter[] = "__,__";
constexpr OXAUInt32 kExactScore = 4;
// The cipher's Base64 lines; the cookie carries them joined.
constexpr OXAUInt32 kBase64LineLength = 76;

const char kNotAuthorized[] = "Sorry, but you are not authorized to access this information.";
const char kNotNow[] = "Sorry, but you are not authorized to access this information at the current time.";

OXAString TagText(OXAModuleInfo* info_i, const char* name_i, OXAUInt32 index_i = 0, bool* found_o = nullptr)
{
    OXAString value;
    const bool found = OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), index_i, value, OXAString());
    if (found_o)
        *found_o = found;
    return value;
}

// The text's leading number, fraction dropped, none 0; negative ones wrap.
OXAUInt32 ReadNumber(const OXAString& text_i)
{
    return static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(text_i, 10));
}

// The moment every window of the call is compared with.
struct Clock
{
    Clock()
    {
        const OXATimestamp now;
        today = now.GetJulianDayNumber();
        time = static_cast<OXAUInt32>(now.GetHour()) * 100 + now.GetMinute();
    }
    OXAUInt32 today;
    OXAUInt32 time;
};

bool InsideWindow(OXAUInt32 value_i, OXAUInt32 start_i, OXAUInt32 end_i)
{
    return value_i >= start_i && (end_i == 0 || value_i <= end_i);
}

// ---------------------------------------------------------------------------
// Client address

bool IsNumericPattern(const OXATokenizedString& words_i)
{
    for (OXAUInt32 i = 0; i < words_i.GetTokenCount(); ++i) {
        const OXAString word = words_i[i];
        if (word == "*")
            continue;
        if (word.IsEmpty())
            return false;
        for (OXAUInt32 k = 0; k < word.GetLength(); ++k)
            if (!OXAStringUtility::IsDigit(word[k]))
                return false;
    }
    return true;
}

// Whether pattern words from p on cover target words from t on, "*" taking
// one or more words. Bounded by the words' counts (a pattern is short).
bool WordsMatch(const std::vector<OXAString>& pattern_i, size_t p_i, const std::vector<OXAString>& target_i,
                size_t t_i)
{
    if (p_i == pattern_i.size())
        return t_i == target_i.size();
    if (t_i == target_i.size())
        return false;
    if (pattern_i[p_i] == "*") {
        for (size_t next = t_i + 1; next <= target_i.size(); ++next)
            if (WordsMatch(pattern_i, p_i + 1, target_i, next))
                return true;
        return false;
    }
    return pattern_i[p_i].CompareTo(target_i[t_i], kOXAIgnoreCase) == kOXAEqual &&
           WordsMatch(pattern_i, p_i + 1, target_i, t_i + 1);
}

std::vector<OXAString> Words(const OXAString& text_i)
{
    const OXATokenizedString tokens(text_i, ".");
    std::vector<OXAString> words;
    for (OXAUInt32 i = 0; i < tokens.GetTokenCount(); ++i)
        words.push_back(tokens[i]);
    return words;
}

// Whether the pattern matches the client; score_o its score then.
bool MatchIPPattern(const OXAString& pattern_i, const OXAString& address_i, const OXAString& host_i,
                    OXAUInt32& score_o)
{
    score_o = 0;
    if (pattern_i.IsEmpty())
        return true;
    if (pattern_i == "*") {
        score_o = 1;
        return true;
    }
    const OXATokenizedString tokens(pattern_i, ".");
    const OXAString& target = IsNumericPattern(tokens) ? address_i : host_i;
    if (target.IsEmpty())
        return false;
    if (pattern_i.CompareTo(target, kOXAIgnoreCase) == kOXAEqual) {
        score_o = kExactScore;
        return true;
    }
    if (!pattern_i.Contains('*'))
        return false;
    const std::vector<OXAString> pattern = Words(pattern_i);
    // No pattern has more words than the longest host name (253 bytes).
    if (pattern.size() > 256 || !WordsMatch(pattern, 0, Words(target), 0))
        return false;
    OXAUInt32 wildcards = 0;
    for (const OXAString& word : pattern) {
        if (word == "*")
            ++wildcards;
        else
            score_o += 1 + wildcards;
    }
    if (score_o == 0)
        score_o = 1;
    return true;
}

// The score of the first matching pattern of the list; count_o tells how
// many patterns were looked at (0: the tag gives no such list).
OXAUInt32 ScoreList(OXAModuleInfo* info_i, const char* parameter_i, const OXAString& address_i,
                    const OXAString& host_i, OXAUInt32& count_o)
{
    count_o = 0;
    for (OXAUInt32 index = 0;; ++index) {
        bool found = false;
        const OXAString pattern = TagText(info_i, parameter_i, index, &found);
        if (!found)
            return 0;
        ++count_o;
        OXAUInt32 score = 0;
        if (MatchIPPattern(pattern, address_i, host_i, score))
            return score;
    }
}

// ---------------------------------------------------------------------------
// Time windows

// The page's date window.
bool PageDatePasses(OXAModuleInfo* info_i, const Clock& clock_i)
{
    const OXAString startText = TagText(info_i, "startDate");
    const OXAString endText = TagText(info_i, "endDate");
    if (startText.IsEmpty() && endText.IsEmpty())
        return true;
    const OXAUInt32 startDay = ReadNumber(startText);
    const OXAUInt32 endDay = ReadNumber(endText);
    if (startDay == 0 && endDay == 0)
        return true;
    const OXAUInt32 startTime = ReadNumber(TagText(info_i, "startTime"));
    const OXAUInt32 endTime = ReadNumber(TagText(info_i, "endTime"));
    if (clock_i.today < startDay || (endDay != 0 && clock_i.today > endDay))
        return false;
    if (clock_i.today == startDay && startTime != 0 && startTime > clock_i.time)
        return false;
    if (clock_i.today == endDay && endTime != 0 && clock_i.time > endTime)
        return false;
    return true;
}

// The page's daily window.
bool PageTimePasses(OXAModuleInfo* info_i, const Clock& clock_i)
{
    const OXAString startText = TagText(info_i, "dailyStartTime");
    const OXAString endText = TagText(info_i, "dailyEndTime");
    if (startText.IsEmpty() && endText.IsEmpty())
        return true;
    return InsideWindow(clock_i.time, ReadNumber(startText), ReadNumber(endText));
}

OXAUInt32 RecordNumber(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* field_i)
{
    return static_cast<OXAUInt32>(OXAGlueDBGetIntegerFieldValue(info_i, id_i, field_i));
}

// The current member's own windows; false with the reason set.
bool MemberWindowsPass(OXAModuleInfo* info_i, OXAUInt32 id_i, const Clock& clock_i)
{
    const OXAUInt32 startDate = RecordNumber(info_i, id_i, kAuthDBDatabaseFieldStartDate);
    const OXAUInt32 endDate = RecordNumber(info_i, id_i, kAuthDBDatabaseFieldEndDate);
    if ((startDate != 0 || endDate != 0) && !InsideWindow(clock_i.today, startDate, endDate)) {
        OXAGlueSetErrorInformation(info_i, kNotAuthorized,
                                   "Your username and password have either expired or are not yet active.");
        return false;
    }
    const OXAUInt32 startTime = RecordNumber(info_i, id_i, kAuthDBDatabaseFieldStartTime);
    const OXAUInt32 endTime = RecordNumber(info_i, id_i, kAuthDBDatabaseFieldEndTime);
    if ((startTime != 0 || endTime != 0) && !InsideWindow(clock_i.time, startTime, endTime)) {
        OXAGlueSetErrorInformation(info_i, kNotNow,
                                   "You are not allow to view this information at the current time.  The only way "
                                   "to circumvent this protection is to access the page during authorized hours.");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Groups

std::vector<OXAString> GroupNames(const OXAString& text_i)
{
    const OXATokenizedString tokens(text_i, ",");
    std::vector<OXAString> names;
    for (OXAUInt32 i = 0; i < tokens.GetTokenCount(); ++i) {
        OXAString name = tokens[i];
        name.Trim(" \t\r\n", kOXAToEnd);
        names.push_back(name);
    }
    return names;
}

bool ShareAGroup(const std::vector<OXAString>& tag_i, const OXAString& memberGroups_i)
{
    for (const OXAString& member : GroupNames(memberGroups_i))
        for (const OXAString& wanted : tag_i)
            if (member == wanted)
                return true;
    return false;
}

// ---------------------------------------------------------------------------
// The cookie

// The expiry for the tag's date (M-D-YYYY) and time (H:M) texts:
// "expires=" and the date, or empty for an invalid date; an invalid time is
// 23:59.
OXAString CookieExpiry(const OXAString& date_i, const OXAString& time_i)
{
    const OXATokenizedString date(date_i, "-");
    if (date.GetTokenCount() != 3)
        return OXAString();
    const OXAUInt32 month = ReadNumber(date[0]);
    const OXAUInt32 day = ReadNumber(date[1]);
    const OXAUInt32 year = ReadNumber(date[2]);
    if (month < 1 || month > 12 || year < 1999 || year > 9999 || day < 1 ||
        day > OXATimestamp::GetDaysInMonth(static_cast<OXAUInt8>(month), static_cast<OXAUInt16>(year)))
        return OXAString();
    const OXATokenizedString time(time_i, ":");
    OXAUInt32 hour = 23;
    OXAUInt32 minute = 59;
    if (time.GetTokenCount() == 2 && ReadNumber(time[0]) <= 23 && ReadNumber(time[1]) <= 59) {
        hour = ReadNumber(time[0]);
        minute = ReadNumber(time[1]);
    }
    const OXATimestamp expiry(static_cast<OXAUInt16>(year), static_cast<OXAUInt8>(month), static_cast<OXAUInt8>(day),
                              static_cast<OXAUInt8>(hour), static_cast<OXAUInt8>(minute), 0);
    // Local time as it stands, under the label the header wants.
    OXAString format(OXATimestamp::kFormatRFC1123);
    format.ReplaceAll("\x01" "GMTo" "\x01", OXAString("GMT"));
    return "expires=" + expiry.Get(format, false, OXANumber());
}

// Bytes that would end or split a cookie's name in the header.
bool IsCookieName(const OXAString& name_i)
{
    if (name_i.IsEmpty())
        return false;
    for (OXAUInt32 i = 0; i < name_i.GetLength(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(name_i[i]);
        if (byte <= 0x20 || byte >= 0x7F || byte == ';' || byte == '=' || byte == ',' || byte == '"')
            return false;
    }
    return true;
}

OXAString CookieName(OXAModuleInfo* info_i)
{
    return OXAGlueGetCGIEnvironmentVariable(info_i, "SCRIPT_NAME");
}

void SetCookie(OXAModuleInfo* info_i, const OXAString& username_i, const OXAString& password_i)
{
    const OXAString name = CookieName(info_i);
    OXAString checked;
    if (!IsCookieName(name) ||
        !OXAModuleEncipherChecked(info_i, kAuthDBKey, username_i + kCookieDelimiter + password_i, checked))
        return;
    checked.ReplaceAll("\r\n", OXAString());
    OXAString value = name;
    value << "=" << checked << "; path=/; "
          << CookieExpiry(TagText(info_i, "cookieExpirationDate"), TagText(info_i, "cookieExpirationTime"));
    OXAGlueSetHTTPResponseHeader(info_i, "Set-Cookie", value);
}

// The cookie's user name and password; false when there is none that passes
// the check.
bool ReadCookie(OXAModuleInfo* info_i, OXAString& username_o, OXAString& password_o)
{
    OXAString value = OXAGlueGetCookie(info_i, CookieName(info_i));
    value.ReplaceAll("\r", OXAString());
    value.ReplaceAll("\n", OXAString());
    OXAUInt32 dot = 0;
    if (value.IsEmpty() || !value.Find('.', 0, kOXAToEnd, 0, dot))
        return false;
    // The cipher's own line ends go back where it put them, for the MAC.
    OXAString checked;
    for (OXAUInt32 start = 0; start < dot; start += kBase64LineLength) {
        if (start > 0)
            checked << "\r\n";
        checked << value.GetSubstring(start, start + kBase64LineLength <= dot ? kBase64LineLength : dot - start);
    }
    checked << value.GetSubstring(dot, kOXAToEnd);
    OXAString plain;
    if (OXAModuleOpenChecked(info_i, kAuthDBKey, checked, plain) != kOXAModuleTextOpened)
        return false;
    OXAUInt32 split = 0;
    if (!plain.Find(kCookieDelimiter, 0, kOXAToEnd, 0, split)) {
        username_o = plain;
        password_o.Empty();
        return true;
    }
    username_o = plain.GetSubstring(0, split);
    password_o = plain.GetSubstring(split + sizeof kCookieDelimiter - 1, kOXAToEnd);
    return true;
}

// ---------------------------------------------------------------------------
// The member

// 0 when the member passes; reported_o tells that a window refused the
// member and said why.
OXAAPI_Status CheckMember(OXAModuleInfo* info_i, OXAUInt32 id_i, const Clock& clock_i, const OXAString& username_i,
                          const OXAString& password_i, bool& reported_o)
{
    reported_o = false;
    const OXAString group = OXAInertText::Unmarked(TagText(info_i, "group"));
    bool setCookie = false;
    OXAGlueGetTagParameter(info_i, OXAStringID("setCookie", kOXAIgnoreCase), 0, setCookie, false);
    if (setCookie) {
        OXAString ignored;
        // A missing one is noted on the page's report; the cookie then has no expiry.
        if (OXAGlueGetRequiredTagParameter(info_i, OXAStringID("cookieExpirationDate", kOXAIgnoreCase), 0, ignored))
            OXAGlueGetRequiredTagParameter(info_i, OXAStringID("cookieExpirationTime", kOXAIgnoreCase), 0, ignored);
    }
    if (username_i.IsEmpty())
        return kOXAStatusNotAuthorized;
    bool found = false;
    if (const OXAAPI_Status status = AuthDB_FindMember(info_i, id_i, username_i, found))
        return status;
    if (!found || !AuthDB_PasswordMatches(info_i, id_i, password_i))
        return kOXAStatusNotAuthorized;
    if (group.IsNotEmpty()) {
        const OXAString memberGroups = OXAGlueDBGetTextFieldValue(info_i, id_i, kAuthDBDatabaseFieldGroups);
        if (memberGroups.IsEmpty() || !ShareAGroup(GroupNames(group), memberGroups))
            return kOXAStatusNotAuthorized;
    }
    if (!MemberWindowsPass(info_i, id_i, clock_i)) {
        reported_o = true;
        return kOXAStatusNotAuthorized;
    }
    if (setCookie)
        SetCookie(info_i, username_i, password_i);
    return kOXAStatusSuccess;
}

OXAAPI_Status Refuse(OXAModuleInfo* info_i, const char* message_i, const char* suggestion_i)
{
    OXAGlueSetErrorInformation(info_i, message_i, suggestion_i);
    return kOXAStatusNotAuthorized;
}

} // namespace

OXAAPI_Status AuthDB_RunAuthenticateIPOnly(OXAModuleInfo* info_i, bool ipOnly_i)
{
    const OXAString address = OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_ADDR");
    const OXAString host = OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_HOST");
    OXAUInt32 deniedCount = 0;
    OXAUInt32 allowedCount = 0;
    const OXAUInt32 denied = ScoreList(info_i, "deniedIP", address, host, deniedCount);
    const OXAUInt32 allowed = ScoreList(info_i, "allowedIP", address, host, allowedCount);
    if (allowed > denied || (allowedCount == 0 && denied == 0) ||
        (!ipOnly_i && denied == 0 && deniedCount > 0 && allowedCount > 0))
        return kOXAStatusSuccess;
    return Refuse(info_i, "Sorry, but you are not authorized to access this information from your current IP address.",
                  "Your current IP address is not allowed to view the requested page.  The only way to circumvent "
                  "this protection is to access the page from an authorizied IP address.");
}

OXAAPI_Status AuthDB_RunAuthenticate(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    if (const OXAAPI_Status status = AuthDB_RunAuthenticateIPOnly(info_i, false))
        return status;
    const Clock clock;
    if (!PageDatePasses(info_i, clock))
        return Refuse(info_i, "Sorry, but you are not authorized to access this information on the current date.",
                      "No one is allowed to view this information on the current date.  The only way to circumvent "
                      "this protection is to access the page on an authorized date.");
    if (!PageTimePasses(info_i, clock))
        return Refuse(info_i, kNotNow,
                      "No one is allowed to view this information at the current time.  The only way to circumvent "
                      "this protection is to access the page during authorized hours.");
    bool reported = false;
    OXAString username;
    OXAString password;
    if (ReadCookie(info_i, username, password) &&
        CheckMember(info_i, id_i, clock, username, password, reported) == kOXAStatusSuccess)
        return kOXAStatusSuccess;
    const OXAAPI_Status status =
        CheckMember(info_i, id_i, clock, OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_USER"),
                    OXAGlueGetCGIEnvironmentVariable(info_i, "AUTH_TYPE"), reported);
    if (status == kOXAStatusSuccess || reported)
        return status;
    OXAString ignored;
    OXAModuleAskForCredentials(info_i, ignored);
    return kOXAStatusNotAuthorized;
}
