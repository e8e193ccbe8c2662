// The vote fields of a poll kept in step with its responses. The database
// engine changes the fields of a table only while it holds no records, and
// a vote table holds its tally record (and the kept voter addresses) from
// the first vote on. So a change to a table with records takes its records
// out, changes the fields and puts the records back, under the poll's
// counting lock, so that no vote comes in between and every count of the
// fields that stay is kept.
#include "Poll.h"

#include "OXAModuleAPIGlue.h"

#include <utility>

namespace {

constexpr OXAAPI_Status kFieldMissing = OXA_FCC("MNtF");

bool HasField(OXAModuleInfo* info_i, OXAUInt32 votesID_i, const OXAString& name_i)
{
    OXAUInt32 descriptor = 0;
    return OXAGlueDBGetFieldInfo(info_i, votesID_i, name_i, descriptor) == kOXAStatusSuccess;
}

bool IsTextField(const OXAString& name_i)
{
    for (const char* text : {kPollDefField_PollName, kPollDefField_Username, kPollField_IPAddress})
        if (name_i.CompareTo(text, kOXAIgnoreCase) == kOXAEqual)
            return true;
    return false;
}

// One record's values by field: the vote table's texts, and its integers.
struct SavedRecord
{
    std::vector<std::pair<OXAString, OXAString>> texts;
    std::vector<std::pair<OXAString, int>> numbers;
};

// Every record of the table with all its fields, in the order found: a
// field that fails to go keeps its counts. The status of a failed search,
// else 0.
OXAAPI_Status SaveRecords(OXAModuleInfo* info_i, OXAUInt32 votesID_i, std::vector<SavedRecord>& records_o)
{
    std::vector<OXAString> fields;
    OXAString name;
    OXAUInt32 descriptor = 0;
    for (OXAUInt32 index = 0; OXAGlueDBGetFieldInfo(info_i, votesID_i, index, name, descriptor) == kOXAStatusSuccess;
         ++index) {
        if (name.CompareTo(kPollDefField_OXAID, kOXAIgnoreCase) != kOXAEqual)
            fields.push_back(name);
    }
    OXAGlueDBClearSearchResults(info_i, votesID_i);
    if (const OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, votesID_i, OXAString()))
        return status;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, votesID_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, votesID_i)) {
        SavedRecord record;
        for (const OXAString& field : fields) {
            if (IsTextField(field))
                record.texts.emplace_back(field, OXAGlueDBGetTextFieldValue(info_i, votesID_i, field));
            else
                record.numbers.emplace_back(field, OXAGlueDBGetIntegerFieldValue(info_i, votesID_i, field));
        }
        records_o.push_back(record);
    }
    OXAGlueDBClearSearchResults(info_i, votesID_i);
    return kOXAStatusSuccess;
}

// The first failing status, or 0. Values of fields that went are dropped.
OXAAPI_Status RestoreRecords(OXAModuleInfo* info_i, OXAUInt32 votesID_i, const std::vector<SavedRecord>& records_i)
{
    OXAAPI_Status result = kOXAStatusSuccess;
    for (const SavedRecord& record : records_i) {
        OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, votesID_i);
        for (const auto& text : record.texts)
            OXAGlueDBSetTextFieldValue(info_i, votesID_i, text.first, text.second);
        for (const auto& number : record.numbers)
            OXAGlueDBSetIntegerFieldValue(info_i, votesID_i, number.first, number.second);
        if (status == kOXAStatusSuccess)
            status = OXAGlueDBAddRecord(info_i, votesID_i);
        if (result == kOXAStatusSuccess)
            result = status;
    }
    return result;
}

} // namespace

OXAAPI_Status Poll_ChangeVoteFields(OXAModuleInfo* info_i, const DatabaseServices& services_i,
                                    const PollDefinition& definition_i, const std::vector<OXAString>& removed_i,
                                    const std::vector<OXAString>& added_i)
{
    const PollLock lock(info_i, definition_i.id);
    if (!lock.IsHeld())
        return kOXAStatusGeneralError;
    OpenedDatabase votes(info_i);
    if (const OXAAPI_Status status = Poll_OpenVotes(info_i, services_i, votes, definition_i))
        return status;
    const OXAUInt32 id = votes.ID();

    std::vector<OXAString> removing, adding;
    for (const OXAString& field : removed_i)
        if (HasField(info_i, id, field))
            removing.push_back(field);
    for (const OXAString& field : added_i) {
        bool goes = false;
        for (const OXAString& gone : removing)
            goes = goes || gone.CompareTo(field, kOXAIgnoreCase) == kOXAEqual;
        OXAUInt32 descriptor = 0;
        const OXAAPI_Status lookup = OXAGlueDBGetFieldInfo(info_i, id, field, descriptor);
        if (goes || lookup == kFieldMissing)
            adding.push_back(field);
        else if (lookup != kOXAStatusSuccess)
            return lookup;
    }
    if (removing.empty() && adding.empty())
        return kOXAStatusSuccess;

    std::vector<SavedRecord> records;
    if (const OXAAPI_Status status = SaveRecords(info_i, id, records))
        return status;
    if (!records.empty())
        if (const OXAAPI_Status status = OXAGlueDBDeleteAllRecords(info_i, id))
            return status;
    OXAAPI_Status result = kOXAStatusSuccess;
    for (const OXAString& field : removing)
        if (result == kOXAStatusSuccess)
            result = OXAGlueDBDeleteField(info_i, id, field);
    for (const OXAString& field : adding)
        if (result == kOXAStatusSuccess)
            result = OXAGlueDBAddIntegerField(info_i, id, field);
    // The records go back whether or not the fields changed.
    const OXAAPI_Status restored = RestoreRecords(info_i, id, records);
    return result != kOXAStatusSuccess ? result : restored;
}
