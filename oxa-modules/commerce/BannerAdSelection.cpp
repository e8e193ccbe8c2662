// The banner ad table and the two choices of the ad to show: at random by
// weight, or in sequence through the "Next" (within a group) and "Next All"
// (over all groups) flags kept in the records; the run-out test that
// deactivates ads, and the impression count.
#include "BannerAd.h"
#include "OXABannerAdList.h"

#include "OXAJulianDay.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"

#include <vector>

// The field names below are also the labels and input names of the administration form, so
// changing one affects the stored table and the posted form together.
const char kBannerAdDatabase_Name[] = "__OXADB__Banner_Ads__";
// Not listed in kFields, yet read from the records like a field. It is the number that both
// choices return as text, that the click links carry as "id" and that CountClick searches for.
const char kBannerAdDatabaseField_OXAID[] = "OXAIDFIELD";
const char kBannerAdDatabaseField_Group[] = "Group";
const char kBannerAdDatabaseField_Client[] = "Client";
const char kBannerAdDatabaseField_AdName[] = "Ad Name";
const char kBannerAdDatabaseField_Active[] = "Active";
const char kBannerAdDatabaseField_SalesMethod[] = "Sales Method";
const char kBannerAdDatabaseField_ProjectedHits[] = "Projected Hits";
const char kBannerAdDatabaseField_ProjectedClicks[] = "Projected Clicks";
const char kBannerAdDatabaseField_StartDate[] = "Start Date";
const char kBannerAdDatabaseField_EndDate[] = "End Date";
const char kBannerAdDatabaseField_HTMLCode[] = "HTML Code";
const char kBannerAdDatabaseField_Impressions[] = "Impressions";
const char kBannerAdDatabaseField_ClickThrus[] = "Click Thrus";
const char kBannerAdDatabaseField_Next[] = "Next";
const char kBannerAdDatabaseField_NextAll[] = "Next All";

// The values of "Sales Method" as stored and as posted by the form's radio buttons. They are
// compared without regard to case.
const char kBannerAdSalesMethod_Impressions[] = "IMP";
const char kBannerAdSalesMethod_ClickThrus[] = "CT";

namespace {

const char kWebmasterAdvice[] = "Please contact the webmaster to report this problem.";

// In a text field's code the low byte is the length: 0x19 is 25 and 0xFA is 250. The leading 0x02
// marks an index. The indexed fields are the three the administrator can search and "Active",
// which each choice of an ad searches.
const OXAModuleField kFields[] = {
    {kBannerAdDatabaseField_Group, 0x02060019},           // indexed text of 25
    {kBannerAdDatabaseField_Client, 0x02060019},          // indexed text of 25
    {kBannerAdDatabaseField_AdName, 0x02060019},          // indexed text of 25
    {kBannerAdDatabaseField_Active, 0x02010000},          // indexed boolean
    {kBannerAdDatabaseField_SalesMethod, 0x000600FA},     // text of 250
    {kBannerAdDatabaseField_ProjectedHits, 0x00020000},   // integer
    {kBannerAdDatabaseField_ProjectedClicks, 0x00020000}, // integer
    {kBannerAdDatabaseField_StartDate, 0x00020000},       // integer day number
    {kBannerAdDatabaseField_EndDate, 0x00020000},         // integer day number
    {kBannerAdDatabaseField_HTMLCode, 0x00070000},        // long text
    {kBannerAdDatabaseField_Impressions, 0x00020000},     // integer
    {kBannerAdDatabaseField_ClickThrus, 0x00020000},      // integer
    {kBannerAdDatabaseField_Next, 0x00010000},            // boolean
    {kBannerAdDatabaseField_NextAll, 0x00010000},         // boolean
};
const OXAModuleTableLayout kLayout = {kFields, nullptr, true};

// Widened to 64 bits, so that arithmetic on counts and day numbers has room beyond the range of an
// int.
OXASInt64 Integer(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* field_i)
{
    return OXAGlueDBGetIntegerFieldValue(info_i, id_i, field_i);
}

// Only "CT" selects the click counts. An empty or unknown method is measured by impressions.
bool SoldByClicks(const OXAString& salesMethod_i)
{
    return salesMethod_i.CompareTo(kBannerAdSalesMethod_ClickThrus, kOXAIgnoreCase) == kOXAEqual;
}

// The current record's dates and the counts its sales method measures.
BannerAdCourseData ReadCourse(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& salesMethod_o)
{
    BannerAdCourseData ad;
    ad.startDate = Integer(info_i, id_i, kBannerAdDatabaseField_StartDate);
    ad.endDate = Integer(info_i, id_i, kBannerAdDatabaseField_EndDate);
    salesMethod_o = OXAGlueDBGetTextFieldValue(info_i, id_i, kBannerAdDatabaseField_SalesMethod);
    // Both counts must come from the same pair. For "CT", 40 of 100 clicks gives achieved 40 and
    // projected 100, however often the ad was shown; otherwise "Impressions" is set against
    // "Projected Hits". The method itself is handed back because the sequential choice tests it
    // again.
    const bool clicks = SoldByClicks(salesMethod_o);
    ad.projected = Integer(info_i, id_i, clicks ? kBannerAdDatabaseField_ProjectedClicks
                                                : kBannerAdDatabaseField_ProjectedHits);
    ad.achieved = Integer(info_i, id_i, clicks ? kBannerAdDatabaseField_ClickThrus
                                               : kBannerAdDatabaseField_Impressions);
    return ad;
}

// The current day on the same scale as the stored start and end dates, so they can be compared
// directly.
OXASInt64 Today()
{
    return OXAJulianDay().GetValue();
}

// Hands the status back unchanged, so a caller can report and return in one statement. Callers
// deal with kOXAStatusNotFound before coming here, since that means a lost race and not a failure.
OXAAPI_Status ReportWriteFailure(OXAModuleInfo* info_i, OXAAPI_Status status_i)
{
    OXAGlueSetErrorInformation(info_i, "The banner ad could not be counted.", kWebmasterAdvice);
    return status_i;
}

// The active ads of the tag's group (of all groups without one); true with
// the first one current. A failed search answers its status.
OXAAPI_Status SearchCandidates(OXAModuleInfo* info_i, OXAUInt32 id_i, bool& found_o)
{
    found_o = false;
    OXAString group;
    OXAGlueGetTagParameter(info_i, OXAStringID("group", kOXAIgnoreCase), 0, group, OXAString());
    OXAString search;
    // With a group the search joins two conditions, and without one only the "Active" condition
    // remains. Ads that were deactivated are thus left out before their dates or counts are looked
    // at.
    if (group.IsNotEmpty())
        search << OXAModuleSearchCondition(kBannerAdDatabaseField_Group, group) << " AND ";
    search << kBannerAdDatabaseField_Active << "='1'";
    // The choice changes the records it finds: a group from the request
    // names itself, never a pattern.
    OXAModuleMakeRequestStarsLiteral(search);
    // The same open table can be searched more than once, for instance when a choice is made anew,
    // so earlier results are dropped first.
    OXAGlueDBClearSearchResults(info_i, id_i);
    if (const OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, id_i, search))
        return status;
    // Finding no record is not an error. The caller gets success with found_o false and ends with
    // an empty ID and empty markup.
    found_o = OXAGlueDBMoveFirstRecord(info_i, id_i) == kOXAStatusSuccess;
    return kOXAStatusSuccess;
}

// Works on the current record and does not move, so a walk over the results can go on from it.
OXAAPI_Status Deactivate(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAAPI_Status status = OXAGlueDBSetBooleanFieldValue(info_i, id_i, kBannerAdDatabaseField_Active, false);
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, id_i);
    // Changed by another server meanwhile: it is for the next choice to see.
    return status == kOXAStatusNotFound ? kOXAStatusSuccess : status;
}

// One record of a sequential walk.
struct SequenceEntry
{
    // Lets the choice return to this record with OXAGlueDBMoveToRecord once the walk has moved
    // past it.
    OXAUInt32 id;
    // The value of "Next All" or "Next", whichever flag this choice rotates by.
    bool flagged;
    // True from the start date itself onward. The end date and the counts are not considered here.
    bool started;
};

} // namespace

BannerAdTable::BannerAdTable(OXAModuleInfo* info_i) : OXAModuleOpenedTable(info_i, kBannerAdDatabase_Name, kLayout)
{
}

// The ODBC values are expected in plain form; the click action opens the sealed ones of a link
// before passing them. Table name and layout are the same as above, so the same field names work
// for either source.
BannerAdTable::BannerAdTable(OXAModuleInfo* info_i, const OXAString& source_i, const OXAString& user_i,
                             const OXAString& password_i)
    : OXAModuleOpenedTable(info_i, source_i, user_i, password_i, kBannerAdDatabase_Name, kLayout)
{
}

// The lock is named after the table alone, so choices and clicks share one lock even when they use
// different ODBC sources.
BannerAdLock::BannerAdLock(OXAModuleInfo* info_i)
    : OXAModuleRegionLock(info_i, "DB", OXAString(kBannerAdDatabase_Name) + ".lock")
{
}

OXAAPI_Status BannerAdLock::ReportFailure(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The banner ads could not be locked for counting.", kWebmasterAdvice);
    return kOXAStatusGeneralError;
}

// One walk over the candidates deactivates those that have run out and collects the running ones
// by weight; then one is drawn and its impression counted. Success with empty outputs means there
// is no ad to show, while kOXAStatusNotFound means the count was refused and the choice should be
// repeated.
OXAAPI_Status BannerAd_SelectBanner_Random(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, OXAString& idText_o,
                                           OXAString& htmlCode_o)
{
    idText_o.Empty();
    htmlCode_o.Empty();
    bool found = false;
    if (const OXAAPI_Status status = SearchCandidates(info_i, databaseID_i, found))
        return status;
    // Read once, so that all ads of this choice are judged by the same day even when midnight
    // passes during the walk.
    const OXASInt64 today = Today();
    OXABannerAdList list;
    // SearchCandidates has already made the first record current, so the loop moves only after
    // handling a record. With nothing found it starts at the end and the body does not run.
    for (OXAAPI_Status moved = found ? kOXAStatusSuccess : kOXAStatusEndOfFile; moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, databaseID_i)) {
        OXAString salesMethod;
        const BannerAdCourseData ad = ReadCourse(info_i, databaseID_i, salesMethod);
        switch (BannerAd_Course(ad, today)) {
        // Left active and out of the draw, so it can take part once its start date comes.
        case kBannerAdNotStarted:
            break;
        // Deactivated at once, so later searches no longer find it. A failed write ends the whole
        // choice.
        case kBannerAdRunOut:
            if (const OXAAPI_Status status = Deactivate(info_i, databaseID_i))
                return ReportWriteFailure(info_i, status);
            break;
        case kBannerAdRunning:
            // The markup goes into the list with the ID because the walk moves on, and it need not
            // be read again after the draw.
            list.Add(OXAGlueDBGetUIntegerFieldValue(info_i, databaseID_i, kBannerAdDatabaseField_OXAID),
                     OXAGlueDBGetLongTextFieldValue(info_i, databaseID_i, kBannerAdDatabaseField_HTMLCode),
                     BannerAd_Weight(ad, today));
            break;
        }
    }

    OXAUInt32 drawnID = 0;
    bool drawn = false;
    // Whether an ad was drawn is told by the separate flag, not by the ID or the markup. An ad may
    // well have empty markup.
    const OXAString htmlCode = list.SelectBanner(drawnID, drawn);
    if (!drawn)
        return kOXAStatusSuccess;
    // After the walk another position is current, so the drawn record must be made current before
    // its count is read and raised. A stored 41 is written back as 42.
    OXAAPI_Status status = OXAGlueDBMoveToRecord(info_i, databaseID_i, drawnID);
    if (!status)
        status = OXAGlueDBSetIntegerFieldValue(
            info_i, databaseID_i, kBannerAdDatabaseField_Impressions,
            static_cast<int>(Integer(info_i, databaseID_i, kBannerAdDatabaseField_Impressions) + 1));
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, databaseID_i);
    // Counted or changed by another server meanwhile: the caller chooses anew.
    if (status == kOXAStatusNotFound)
        return status;
    if (status)
        return ReportWriteFailure(info_i, status);
    // The outputs are filled only once the impression is stored, so each earlier return leaves
    // them empty.
    idText_o = OXAStringUtility::GetStringRepresentation(drawnID);
    htmlCode_o = htmlCode;
    return kOXAStatusSuccess;
}

// The walk first lists all candidates, then the first started ad from the flagged one onward is
// shown, counted, and the flag passed to its successor. Unlike the random choice, it still shows
// an ad that turns out to have run out, and deactivates it in the same update. Results are
// reported as in the random choice.
OXAAPI_Status BannerAd_SelectBanner_Sequential(OXAModuleInfo* info_i, OXAUInt32 databaseID_i,
                                               OXAString& idText_o, OXAString& htmlCode_o)
{
    idText_o.Empty();
    htmlCode_o.Empty();
    OXAString group;
    OXAGlueGetTagParameter(info_i, OXAStringID("group", kOXAIgnoreCase), 0, group, OXAString());
    // Each kind of rotation has its own flag, so tags that name a group do not move the rotation
    // over all groups.
    const char* const flag = group.IsEmpty() ? kBannerAdDatabaseField_NextAll : kBannerAdDatabaseField_Next;
    bool found = false;
    if (const OXAAPI_Status status = SearchCandidates(info_i, databaseID_i, found))
        return status;
    const OXASInt64 today = Today();

    // The result in order, with the first flagged record.
    std::vector<SequenceEntry> entries;
    // Stays 0 when no record is flagged, which makes the rotation begin with the first record.
    std::size_t flagged = 0;
    bool anyFlagged = false;
    for (OXAAPI_Status moved = found ? kOXAStatusSuccess : kOXAStatusEndOfFile; moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, databaseID_i)) {
        const SequenceEntry entry = {
            OXAGlueDBGetUIntegerFieldValue(info_i, databaseID_i, kBannerAdDatabaseField_OXAID),
            OXAGlueDBGetBooleanFieldValue(info_i, databaseID_i, flag),
            Integer(info_i, databaseID_i, kBannerAdDatabaseField_StartDate) <= today};
        // Only the first flag in result order counts. Further flags, such as those of newly added
        // ads, stay set until the rotation reaches them.
        if (entry.flagged && !anyFlagged) {
            anyFlagged = true;
            flagged = entries.size();
        }
        entries.push_back(entry);
    }
    // An ad whose campaign has not begun is passed over, flag and all.
    std::size_t shown = entries.size();
    // entries.size() stands for "none found yet" and also ends the loop on the first match. With
    // four entries, the flag at 2 and entries 2 and 3 not started, the steps test 2, 3 and 0, so 0
    // is shown and 1 is next.
    for (std::size_t step = 0; step < entries.size() && shown == entries.size(); ++step)
        if (entries[(flagged + step) % entries.size()].started)
            shown = (flagged + step) % entries.size();
    // Reached with an empty result as well, where both sides are 0, so the modulo below never
    // divides by zero.
    if (shown == entries.size())
        return kOXAStatusSuccess;
    // The successor's start date is not checked, because the next choice passes over it if needed.
    // With a single entry next equals shown.
    const std::size_t next = (shown + 1) % entries.size();

    OXAAPI_Status status = OXAGlueDBMoveToRecord(info_i, databaseID_i, entries[shown].id);
    if (status == kOXAStatusNotFound)
        return status;
    if (status)
        return ReportWriteFailure(info_i, status);
    OXAString salesMethod;
    const BannerAdCourseData ad = ReadCourse(info_i, databaseID_i, salesMethod);
    // Includes the showing now under way, while ad.achieved still holds the stored count.
    const OXASInt64 impressions = Integer(info_i, databaseID_i, kBannerAdDatabaseField_Impressions) + 1;
    // Narrower than ReadCourse: a method that is neither empty nor "IMP" does not get the extra
    // test below, even though its course is measured by hits.
    const bool soldByImpressions =
        salesMethod.IsEmpty() ||
        salesMethod.CompareTo(kBannerAdSalesMethod_Impressions, kOXAIgnoreCase) == kOXAEqual;
    // The second test ends the ad with the showing that fills its order. With 100 projected and 99
    // stored, impressions is 100, so the ad is shown once more and deactivated now.
    const bool runOut =
        BannerAd_Course(ad, today) == kBannerAdRunOut ||
        (soldByImpressions && impressions >= Integer(info_i, databaseID_i, kBannerAdDatabaseField_ProjectedHits));
    // Read while the shown record is current, since setFlag moves to other records later.
    const OXAString htmlCode = OXAGlueDBGetLongTextFieldValue(info_i, databaseID_i, kBannerAdDatabaseField_HTMLCode);
    // The count, the deactivation and the flag are set on one record and stored by a single
    // update, so a refused update leaves all three as they were.
    status = OXAGlueDBSetIntegerFieldValue(info_i, databaseID_i, kBannerAdDatabaseField_Impressions,
                                           static_cast<int>(impressions));
    if (!status && runOut)
        status = OXAGlueDBSetBooleanFieldValue(info_i, databaseID_i, kBannerAdDatabaseField_Active, false);
    // The only record of the rotation keeps its flag.
    if (!status)
        status = OXAGlueDBSetBooleanFieldValue(info_i, databaseID_i, flag, next == shown);
    if (!status)
        status = OXAGlueDBUpdateRecord(info_i, databaseID_i);
    // Counted or changed by another server meanwhile: the caller chooses anew.
    if (status == kOXAStatusNotFound)
        return status;

    // The flagged record passed over loses its flag; the one after the
    // shown record, wrapping to the first, gets it.
    const auto setFlag = [&](std::size_t entry_i, bool value_i) {
        OXAAPI_Status set = OXAGlueDBMoveToRecord(info_i, databaseID_i, entries[entry_i].id);
        if (!set)
            set = OXAGlueDBSetBooleanFieldValue(info_i, databaseID_i, flag, value_i);
        if (!set)
            set = OXAGlueDBUpdateRecord(info_i, databaseID_i);
        // Another server moved the rotation meanwhile: its flags stand.
        return set == kOXAStatusNotFound ? kOXAStatusSuccess : set;
    };
    // With two entries, the flag on 0 and 0 not started, 1 is shown and next is 0 again. The flag
    // then belongs where it is, so it is not cleared first. Without any flagged record, flagged is
    // only a starting point and there is nothing to clear.
    if (!status && anyFlagged && flagged != shown && flagged != next)
        status = setFlag(flagged, false);
    if (!status && next != shown)
        status = setFlag(next, true);
    if (status)
        return ReportWriteFailure(info_i, status);
    // The ID comes from the list, because the current record may by now be the successor.
    idText_o = OXAStringUtility::GetStringRepresentation(entries[shown].id);
    htmlCode_o = htmlCode;
    return kOXAStatusSuccess;
}
