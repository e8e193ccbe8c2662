// <oxaPoll mode="...">: the mode dispatch and vote collection.
//
//   collect  name [username]   counts the posted votes; writes nothing
//   tally    name [username] [postArgumentName] [responseName] [color]
//            [responseNameCellWidth]   the results as bar graphs (PollTally.cpp)
//   admin    [username]   the administration of the owner's polls (PollAdmin.cpp)
//
// A submission counts each response at most once per post argument, however
// often it names it; "VoteCount" rises by one when it counted anything.
#include "Poll.h"

#include "OXADatabaseNames.h"
#include "OXAInertText.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"
#include "OXATimestamp.h"
#include "OXATokenizedString.h"

#include <ctime>
#include <set>
#include <string>

namespace {

const char kWebmasterAdvice[] = "Please contact the webmaster to report this problem.";
// Each refused tally write means another vote was counted.
constexpr OXAUInt32 kMostTallyWrites = 200;
const char kPollCookieNameDelimiter[] = "_OXA_";
const char kPollCookieValue[] = "I Voted";
const char kPieceTrimSet[] = " \t\r\n";
// The date of an RFC 1123 stamp without its zone.
const char kCookieDateFormat[] = "\x01" "ADW" "\x01" ", " "\x01" "0D" "\x01" " " "\x01" "AMN" "\x01" " " "\x01" "YYYY"
                                 "\x01" " " "\x01" "hh" "\x01" ":" "\x01" "0m" "\x01" ":" "\x01" "0s" "\x01";

OXAString GetParameter(OXAModuleInfo* info_i, const char* name_i, const char* default_i)
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, OXAString(default_i));
    return value;
}

OXAString CookieName(const OXAString& name_i, const OXAString& owner_i)
{
    return name_i + kPollCookieNameDelimiter + owner_i;
}

bool Poll_RunCollect_CheckCookie(OXAModuleInfo* info_i, const OXAString& name_i, const OXAString& owner_i)
{
    return OXAGlueGetCookie(info_i, CookieName(name_i, owner_i)).IsNotEmpty();
}

OXAAPI_Status Poll_RunCollect_SetCookie(OXAModuleInfo* info_i, const OXAString& name_i, const OXAString& owner_i,
                                        OXASInt32 days_i)
{
    OXAString header = CookieName(name_i, owner_i);
    header << "=" << kPollCookieValue << "; path=/; ";
    // A lifetime below 0 makes no expiry either, so the cookie still holds
    // for the browser's session.
    if (days_i > 0) {
        // The moment itself, written in GMT: a browser reads the date so.
        const time_t when = time(nullptr) + static_cast<time_t>(days_i) * 86400;
        struct tm parts;
        gmtime_r(&when, &parts);
        const OXATimestamp expiry(static_cast<OXAUInt16>(parts.tm_year + 1900),
                                  static_cast<OXAUInt8>(parts.tm_mon + 1), static_cast<OXAUInt8>(parts.tm_mday),
                                  static_cast<OXAUInt8>(parts.tm_hour), static_cast<OXAUInt8>(parts.tm_min),
                                  static_cast<OXAUInt8>(parts.tm_sec));
        // The fields are GMT already: written as they stand, then labelled.
        const OXAString date = expiry.Get(kCookieDateFormat, false, OXANumber(0)) + " GMT";
        header << " expires=" << date;
    }
    OXAGlueSetHTTPResponseHeader(info_i, "Set-Cookie", header);
    return kOXAStatusSuccess;
}

// True when the client's address has voted; otherwise keeps it, after
// dropping the oldest addresses beyond the poll's maximum.
bool Poll_RunCollect_CheckIP(OXAModuleInfo* info_i, OXAUInt32 votesID_i, OXAUInt32 maximum_i)
{
    const OXAString address = OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_ADDR");
    bool found = false;
    if (OXAModuleFindExactly(info_i, votesID_i, kPollField_IPAddress, address, kOXAModuleMatchIgnoringCase, found))
        return false;
    if (found)
        return true;
    if (maximum_i != 0) {
        // The kept addresses in the order they came, the tally record left out.
        std::vector<OXAUInt32> kept;
        OXAGlueDBClearSearchResults(info_i, votesID_i);
        if (OXAGlueDBExecuteSearch(info_i, votesID_i, OXAString()) == kOXAStatusSuccess) {
            for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, votesID_i); moved == kOXAStatusSuccess;
                 moved = OXAGlueDBMoveNextRecord(info_i, votesID_i))
                if (OXAGlueDBGetTextFieldValue(info_i, votesID_i, kPollField_IPAddress) !=
                    kPollDefinitionRecordIdentifier)
                    kept.push_back(OXAGlueDBGetUIntegerFieldValue(info_i, votesID_i, kPollDefField_OXAID));
        }
        OXAGlueDBClearSearchResults(info_i, votesID_i);
        for (size_t i = 0; i + maximum_i <= kept.size(); ++i)
            OXAGlueDBDeleteRecord(info_i, votesID_i, kept[i]);
    }
    OXAGlueDBCreateRecord(info_i, votesID_i);
    OXAGlueDBSetTextFieldValue(info_i, votesID_i, kPollField_IPAddress, address);
    // Kept by another server meanwhile: the address has voted there.
    return OXAGlueDBAddRecord(info_i, votesID_i, kOXADBAddMayLoseOnUnique) == kOXAStatusValueNotUnique;
}

// The vote fields a submission counts: each posted value that names a
// response of its post argument, or, when it names none, each of its
// comma-separated pieces that does; every field once.
std::vector<OXAString> FieldsToCount(OXAModuleInfo* info_i, OXAUInt32 votesID_i)
{
    std::vector<OXAString> fields;
    std::set<std::string> seen;
    const auto take = [&](const OXAString& field_i) {
        OXAUInt32 descriptor = 0;
        if (OXAGlueDBGetFieldInfo(info_i, votesID_i, field_i, descriptor) != kOXAStatusSuccess)
            return false;
        // Names the engine takes for one field are one field.
        OXAString key = OXADatabaseNames::NormalizeFieldName(field_i);
        key.ConvertToLowercase();
        if (seen.insert(std::string(key.GetCStringAccess(), key.GetLength())).second)
            fields.push_back(field_i);
        return true;
    };
    OXAString name, value;
    for (OXAUInt32 index = 0; OXAGlueGetPostArgumentByIndex(info_i, index, name, value); ++index) {
        if (take(Poll_GetFieldName(name, value)))
            continue;
        const OXATokenizedString pieces(value, ",");
        if (pieces.GetTokenCount() < 2)
            continue;
        for (OXAUInt32 i = 0; i < pieces.GetTokenCount(); ++i) {
            OXAString piece = pieces[i];
            piece.Trim(kPieceTrimSet, kOXAToEnd);
            take(Poll_GetFieldName(name, piece));
        }
    }
    return fields;
}

OXAAPI_Status Poll_RunCollect_CollectData(OXAModuleInfo* info_i, const DatabaseServices& services_i,
                                          const PollDefinition& definition_i, const OXAString& name_i,
                                          const OXAString& owner_i)
{
    OpenedDatabase votes(info_i);
    if (Poll_OpenVotes(info_i, services_i, votes, definition_i) != kOXAStatusSuccess)
        return kOXAStatusSuccess;
    const OXAUInt32 id = votes.ID();
    // The poll's lock holds within this server only: another server sharing
    // the database may count a vote between the read and the write. The
    // write then finds the tally changed ('MNtF') and the vote is counted anew.
    OXAGlueDBSetLocking(info_i, id, kOXADBLockingValues);
    // The tally record comes before any address record.
    OXAAPI_Status result = kOXAStatusSuccess;
    if (!Poll_FindTallyRecord(info_i, id, name_i, owner_i, result))
        return kOXAStatusSuccess;

    if (definition_i.ipProtection) {
        if (Poll_RunCollect_CheckIP(info_i, id, definition_i.maximumIPsRetained))
            return kOXAStatusSuccess;
        // The address check moved the cursor.
        OXAAPI_Status found = kOXAStatusSuccess;
        if (!Poll_FindTallyRecord(info_i, id, name_i, owner_i, found))
            return kOXAStatusSuccess;
    }

    const std::vector<OXAString> fields = FieldsToCount(info_i, id);
    if (fields.empty())
        return result;
    for (OXAUInt32 attempt = 0; attempt < kMostTallyWrites; ++attempt) {
        if (attempt > 0 && (!Poll_FindTallyRecord(info_i, id, name_i, owner_i, result) || result))
            return result;
        OXAUInt32 highest = 0;
        for (const OXAString& field : fields) {
            const OXAUInt32 count = static_cast<OXAUInt32>(OXAGlueDBGetIntegerFieldValue(info_i, id, field)) + 1;
            result = OXAGlueDBSetIntegerFieldValue(info_i, id, field, count);
            if (count > highest)
                highest = count;
        }
        if (OXAGlueDBGetUIntegerFieldValue(info_i, id, kPollField_MaximumFieldValue) < highest)
            result = OXAGlueDBSetIntegerFieldValue(info_i, id, kPollField_MaximumFieldValue, highest);
        result = OXAGlueDBSetIntegerFieldValue(info_i, id, kPollField_VoteCount,
                                               OXAGlueDBGetIntegerFieldValue(info_i, id, kPollField_VoteCount) + 1);
        result = OXAGlueDBUpdateRecord(info_i, id);
        if (result != kOXAStatusNotFound)
            return result;
    }
    return result;
}

} // namespace

OXAAPI_Status Poll_RunCollect(OXAModuleInfo* info_i, const DatabaseServices& services_i)
{
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, OXAStringID("name", kOXAIgnoreCase), 0, name))
        return kOXAStatusMissingRequiredParameter;
    // Names compare, and go into the cookie's name, as their exact bytes.
    OXAInertText::Unmark(name);
    const OXAString owner = OXAInertText::Unmarked(GetParameter(info_i, "username", kPollDefaultUsername));

    OpenedDatabase definitions(info_i);
    if (const OXAAPI_Status status = Poll_OpenDefinitions(info_i, services_i, definitions))
        return status;
    PollDefinition definition;
    bool found = false;
    if (Poll_FindDefinition(info_i, definitions.ID(), name, owner, definition, found) == kOXAStatusSuccess &&
        !found)
        return Poll_ReportUndefined(info_i);
    if (!definition.active) {
        OXAGlueSetErrorInformation(info_i, "This poll has not been activated.",
                                   "Please wait for poll activation before submitting your responses.");
        return kOXAStatusGeneralError;
    }

    // The protections' checks and the counting see each other's writes.
    const PollLock lock(info_i, definition.id);
    if (!lock.IsHeld()) {
        OXAGlueSetErrorInformation(info_i, "The poll could not be locked to count the votes.", kWebmasterAdvice);
        return kOXAStatusGeneralError;
    }
    if (definition.cookieProtection && Poll_RunCollect_CheckCookie(info_i, name, owner))
        return kOXAStatusSuccess;
    OXAAPI_Status result = Poll_RunCollect_CollectData(info_i, services_i, definition, name, owner);
    if (result == kOXAStatusSuccess && definition.cookieProtection)
        result = Poll_RunCollect_SetCookie(info_i, name, owner, definition.cookieExpiration);
    return result;
}

OXAAPI_Status ProcessPoll(OXAModuleInfo* info_i, OXAString& output_io)
{
    const OXAString mode = GetParameter(info_i, "mode", "collect");
    const DatabaseServices services(info_i);
    if (services.Status() != kOXAStatusSuccess)
        return OXAModuleReportDatabaseFailure(info_i, kOXAModuleDatabaseNotInitialized);

    if (mode.CompareTo("admin", kOXAIgnoreCase) == kOXAEqual)
        return Poll_RunAdmin(info_i, services, output_io);
    if (mode.CompareTo("collect", kOXAIgnoreCase) == kOXAEqual) {
        const OXAAPI_Status status = Poll_RunCollect(info_i, services);
        output_io.Empty();
        return status;
    }
    if (mode.CompareTo("tally", kOXAIgnoreCase) == kOXAEqual)
        return Poll_RunTally(info_i, services, output_io);

    OXAString message("The value \"");
    message << OXAStringUtility::GetHTMLEncodedString(mode) << "\" is an invalid mode value.";
    OXAGlueSetErrorInformation(info_i, message,
                               "Please set the \"mode\" parameter equal to a valid mode value.  Valid modes include "
                               "\"admin\", \"collect\", and \"tally\".  The default mode is \"collect\".");
    return kOXAStatusInvalidMode;
}
