// The vote fields of a poll kept in step with its responses. The database
// engine changes the fields of a table only while it holds no records, and
// a vote table holds its tally record (and the kept voter addresses) from
// the first vote on. So a change to a table with records takes its records
// out, changes the fields and puts the records back, under the poll's
// counting lock, so that no vote comes in between and every count of the
// fields that stay is kept. The records are first written to a kept copy,
// removed once they are back: a server stopped in between leaves it, and
// the next open of the table under the lock puts the table back as it was
// before the change (the definition is written only after it).
#include "Poll.h"

#include "OXAFileReplacement.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

#include <cstdio>
#include <fstream>
#include <string>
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

// The table's fields other than the unique ID, and its records' values as
// text, in the same order.
struct SavedTable
{
    std::vector<OXAString> fields;
    std::vector<std::vector<OXAString>> records;
};

// Every record of the table with all its fields, in the order found: a
// field that fails to go keeps its counts. The status of a failed search,
// else 0.
OXAAPI_Status SaveRecords(OXAModuleInfo* info_i, OXAUInt32 votesID_i, SavedTable& table_o)
{
    OXAString name;
    OXAUInt32 descriptor = 0;
    for (OXAUInt32 index = 0; OXAGlueDBGetFieldInfo(info_i, votesID_i, index, name, descriptor) == kOXAStatusSuccess;
         ++index) {
        if (name.CompareTo(kPollDefField_OXAID, kOXAIgnoreCase) != kOXAEqual)
            table_o.fields.push_back(name);
    }
    OXAGlueDBClearSearchResults(info_i, votesID_i);
    if (const OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, votesID_i, OXAString()))
        return status;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, votesID_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, votesID_i)) {
        std::vector<OXAString> record;
        for (const OXAString& field : table_o.fields) {
            if (IsTextField(field))
                record.push_back(OXAGlueDBGetTextFieldValue(info_i, votesID_i, field));
            else
                record.push_back(OXAStringUtility::GetStringRepresentation(
                    static_cast<OXASInt32>(OXAGlueDBGetIntegerFieldValue(info_i, votesID_i, field))));
        }
        table_o.records.push_back(record);
    }
    OXAGlueDBClearSearchResults(info_i, votesID_i);
    return kOXAStatusSuccess;
}

// The first failing status, or 0. Values of fields that went are dropped.
OXAAPI_Status RestoreRecords(OXAModuleInfo* info_i, OXAUInt32 votesID_i, const SavedTable& table_i)
{
    OXAAPI_Status result = kOXAStatusSuccess;
    for (const std::vector<OXAString>& record : table_i.records) {
        OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, votesID_i);
        for (size_t i = 0; i < table_i.fields.size() && i < record.size(); ++i) {
            const OXAString& field = table_i.fields[i];
            if (IsTextField(field))
                OXAGlueDBSetTextFieldValue(info_i, votesID_i, field, record[i]);
            else
                OXAGlueDBSetIntegerFieldValue(
                    info_i, votesID_i, field,
                    static_cast<int>(OXAStringUtility::GetNumericalRepresentation(record[i], 10)));
        }
        if (status == kOXAStatusSuccess)
            status = OXAGlueDBAddRecord(info_i, votesID_i);
        if (result == kOXAStatusSuccess)
            result = status;
    }
    return result;
}

// The kept copy: the records of a vote table under change, written before
// the table is emptied and removed once they are back. Found at an open, it
// tells of a change cut short (a server stopped in between).
OXAString KeptCopyPath(OXAModuleInfo* info_i, OXASInt32 definitionID_i)
{
    const OXAString folder = OXAGlueGetRegionDataFolderPath(info_i, "DB");
    if (folder.IsEmpty())
        return folder;
    return folder + (folder.EndsWith('/') ? "" : "/") + Poll_GetVoteDatabaseName(definitionID_i) + ".kept";
}

// One line: the values URL-encoded, joined by "&".
OXAString KeptLine(const std::vector<OXAString>& values_i)
{
    OXAString line;
    for (size_t i = 0; i < values_i.size(); ++i)
        line << (i ? "&" : "") << OXAStringUtility::GetURLEncodedString(values_i[i], false);
    return line << "\n";
}

std::vector<OXAString> KeptValues(const std::string& line_i)
{
    std::vector<OXAString> values;
    size_t start = 0;
    for (;;) {
        const size_t end = line_i.find('&', start);
        const std::string piece = line_i.substr(start, end == std::string::npos ? std::string::npos : end - start);
        values.push_back(
            OXAStringUtility::GetURLDecodedString(OXAString(piece.data(), static_cast<OXAUInt32>(piece.size()))));
        if (end == std::string::npos)
            return values;
        start = end + 1;
    }
}

// First the field names, then one line per record. Written whole or not at
// all: never a copy cut short.
bool WriteKeptCopy(const OXAString& path_i, const SavedTable& table_i)
{
    OXAString contents = KeptLine(table_i.fields);
    for (const std::vector<OXAString>& record : table_i.records)
        contents << KeptLine(record);
    return path_i.IsNotEmpty() && OXAFileReplacement::Save(OXAFileSpecification(path_i), contents);
}

bool ReadKeptCopy(const OXAString& path_i, SavedTable& table_o)
{
    std::ifstream file(path_i.GetCStringAccess(), std::ios::binary);
    std::string line;
    if (!file || !std::getline(file, line))
        return false;
    table_o.fields = KeptValues(line);
    while (std::getline(file, line))
        table_o.records.push_back(KeptValues(line));
    return true;
}

} // namespace

OXAAPI_Status Poll_RestoreKeptVotes(OXAModuleInfo* info_i, OXAUInt32 votesID_i, OXASInt32 definitionID_i)
{
    const OXAString path = KeptCopyPath(info_i, definitionID_i);
    SavedTable kept;
    if (path.IsEmpty() || !ReadKeptCopy(path, kept))
        return kOXAStatusSuccess;
    // The table as it was before the change: its fields, then its records.
    OXAAPI_Status status = kOXAStatusSuccess;
    if (OXAGlueDBGetRecordCount(info_i, votesID_i) != 0)
        status = OXAGlueDBDeleteAllRecords(info_i, votesID_i);
    std::vector<OXAString> present;
    OXAString name;
    OXAUInt32 descriptor = 0;
    for (OXAUInt32 index = 0; OXAGlueDBGetFieldInfo(info_i, votesID_i, index, name, descriptor) == kOXAStatusSuccess;
         ++index)
        present.push_back(name);
    const auto listed = [](const std::vector<OXAString>& list_i, const OXAString& name_i) {
        for (const OXAString& entry : list_i)
            if (entry.CompareTo(name_i, kOXAIgnoreCase) == kOXAEqual)
                return true;
        return false;
    };
    for (const OXAString& field : present)
        if (status == kOXAStatusSuccess && field.CompareTo(kPollDefField_OXAID, kOXAIgnoreCase) != kOXAEqual &&
            !listed(kept.fields, field))
            status = OXAGlueDBDeleteField(info_i, votesID_i, field);
    for (const OXAString& field : kept.fields)
        if (status == kOXAStatusSuccess && !listed(present, field))
            status = OXAGlueDBAddIntegerField(info_i, votesID_i, field);
    if (status == kOXAStatusSuccess)
        status = RestoreRecords(info_i, votesID_i, kept);
    // Kept until the table is whole again.
    if (status == kOXAStatusSuccess)
        std::remove(path.GetCStringAccess());
    return status;
}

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

    SavedTable saved;
    if (const OXAAPI_Status status = SaveRecords(info_i, id, saved))
        return status;
    const bool holdsRecords = !saved.records.empty();
    const OXAString kept = KeptCopyPath(info_i, definition_i.id);
    if (holdsRecords && !WriteKeptCopy(kept, saved))
        return kOXAStatusGeneralError;
    if (holdsRecords)
        if (const OXAAPI_Status status = OXAGlueDBDeleteAllRecords(info_i, id)) {
            std::remove(kept.GetCStringAccess());
            return status;
        }
    OXAAPI_Status result = kOXAStatusSuccess;
    for (const OXAString& field : removing)
        if (result == kOXAStatusSuccess)
            result = OXAGlueDBDeleteField(info_i, id, field);
    for (const OXAString& field : adding)
        if (result == kOXAStatusSuccess)
            result = OXAGlueDBAddIntegerField(info_i, id, field);
    // The records go back whether or not the fields changed.
    const OXAAPI_Status restored = RestoreRecords(info_i, id, saved);
    if (holdsRecords && restored == kOXAStatusSuccess)
        std::remove(kept.GetCStringAccess());
    return result != kOXAStatusSuccess ? result : restored;
}
