// The poll tables: their layouts, the definition record's lists and values,
// vote field names, the tally record and the counting lock.
#include "Poll.h"

#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"

// Stores poll definitions in one shared table and each poll's votes in a table of its own, named
// from the definition's ID. Work starts with Poll_OpenDefinitions and Poll_FindDefinition, which
// fills a PollDefinition and leaves its record current; the Poll_Write functions then change that
// current record. Its ID leads on to the PollLock, to Poll_OpenVotes and to Poll_FindTallyRecord,
// in that order, because opening the votes may rewrite the table. Lists of names are kept as
// delimited text, split on reading and joined on writing.
const char kPollDefDatabase_Name[] = "__OXADB__PollDefs__";
const char kPollDefField_OXAID[] = "OXAIDFIELD";
const char kPollDefField_PollName[] = "PollName";
const char kPollDefField_Username[] = "Username";
const char kPollField_IPAddress[] = "IPAddress";
const char kPollField_VoteCount[] = "VoteCount";
const char kPollField_MaximumFieldValue[] = "MaximumFieldValue";
// Stored in the IPAddress field of the vote table to mark the tally record, which shares the table
// with the kept voter addresses. That field is unique, so the table holds at most one record with
// this mark.
const char kPollDefinitionRecordIdentifier[] = "DefinitionRecord";
const char kPollDefaultUsername[] = "Admin";
// Separates the post argument names, and also the groups of responses that belong to them. Stored
// records depend on this text and the next, so changing either makes existing lists unreadable,
// and a name must contain neither.
const char kPollPostArgumentListDelimiter[] = "_,_";
const char kPollResponseListDelimiter[] = "_=_";
// Stands between post argument and response number in a vote field name. The tally also finds all
// the vote fields of a post argument by the prefix that ends with it.
const char kPollFieldNameDelimiter[] = "_OXA_";

namespace {

const char kPollDBNamePrefix[] = "__OXADB__Poll";
const char kPollDBNameSuffix[] = "__";
const char kActive[] = "Active";
const char kPostArgumentNames[] = "PostArgumentNames";
const char kResponseNames[] = "ResponseNames";
const char kTallyMethod[] = "TallyMethod";
const char kBarGraphLength[] = "BarGraphLength";
const char kBarGraphWidth[] = "BarGraphWidth";
const char kIPProtection[] = "IPProtection";
const char kMaximumIPsRetained[] = "MaximumIPsRetained";
const char kCookieProtection[] = "CookieProtection";
const char kCookieExpiration[] = "CookieExpiration";
const char kColorCycle[] = "ColorCycle";
const char kColorCycleMethod[] = "ColorCycleMethod";
// Entry i goes with colors[i] of a definition and with kPollDefaultColors[i]. The names must stay
// equal to the colour fields listed in kDefinitionFields.
const char* const kColors[] = {"Color1", "Color2", "Color3", "Color4", "Color5", "Color6", "Color7", "Color8"};

constexpr OXAUInt32 kIndexedText25 = 0x02060019;
constexpr OXAUInt32 kBoolean = 0x00010000;
constexpr OXAUInt32 kInteger = 0x00020000;
constexpr OXAUInt32 kText = 0x00060000;
constexpr OXAUInt32 kUniqueIndexedText50 = 0x06060032;
constexpr OXAUInt32 kLongText = 0x00070000;

const OXAModuleField kDefinitionFields[] = {
    {kPollDefField_PollName, kIndexedText25},
    {kPollDefField_Username, kIndexedText25},
    {kActive, kBoolean},
    {kPostArgumentNames, kLongText},
    {kResponseNames, kLongText},
    {kTallyMethod, kInteger},
    {kBarGraphLength, kInteger},
    {kBarGraphWidth, kInteger},
    {kIPProtection, kBoolean},
    {kMaximumIPsRetained, kInteger},
    {kCookieProtection, kBoolean},
    {kCookieExpiration, kInteger},
    {kColorCycle, kInteger},
    {kColorCycleMethod, kInteger},
    {"Color1", kLongText},
    {"Color2", kLongText},
    {"Color3", kLongText},
    {"Color4", kLongText},
    {"Color5", kLongText},
    {"Color6", kLongText},
    {"Color7", kLongText},
    {"Color8", kLongText},
};
const OXAModuleTableLayout kDefinitionLayout = {kDefinitionFields, nullptr, true};

// The vote fields proper come with the poll's responses.
const OXAModuleField kVoteFields[] = {
    {kPollDefField_PollName, kText},
    {kPollDefField_Username, kText},
    {kPollField_IPAddress, kUniqueIndexedText50},
    {kPollField_VoteCount, kInteger},
    {kPollField_MaximumFieldValue, kInteger},
};
const OXAModuleTableLayout kVoteLayout = {kVoteFields, nullptr, true};

// Lives as long as the program, so ResponsesAt can return a reference to it.
const std::vector<OXAString> kNoResponses;

// Reads from the current record of the open table, so the caller must have moved to the wanted
// record first.
void ReadDefinition(OXAModuleInfo* info_i, OXAUInt32 id_i, PollDefinition& definition_o)
{
    // The response groups are appended below; without this reset a reused object would keep those
    // of an earlier poll.
    definition_o = PollDefinition();
    definition_o.id = OXAGlueDBGetIntegerFieldValue(info_i, id_i, kPollDefField_OXAID);
    definition_o.active = OXAGlueDBGetBooleanFieldValue(info_i, id_i, kActive);
    definition_o.postArguments =
        Poll_SplitList(OXAGlueDBGetLongTextFieldValue(info_i, id_i, kPostArgumentNames), kPollPostArgumentListDelimiter);
    // Split twice: first into one group per post argument, then each group into its responses.
    // "Red_=_Blue_,_S_=_M" gives responses[0] = Red, Blue and responses[1] = S, M, matched by
    // position with postArguments[0] and [1].
    for (const OXAString& list : Poll_SplitList(OXAGlueDBGetLongTextFieldValue(info_i, id_i, kResponseNames),
                                                kPollPostArgumentListDelimiter))
        definition_o.responses.push_back(Poll_SplitList(list, kPollResponseListDelimiter));
    definition_o.tallyMethod = OXAGlueDBGetIntegerFieldValue(info_i, id_i, kTallyMethod);
    definition_o.barGraphLength = OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kBarGraphLength);
    definition_o.barGraphWidth = OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kBarGraphWidth);
    definition_o.ipProtection = OXAGlueDBGetBooleanFieldValue(info_i, id_i, kIPProtection);
    definition_o.maximumIPsRetained = OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kMaximumIPsRetained);
    definition_o.cookieProtection = OXAGlueDBGetBooleanFieldValue(info_i, id_i, kCookieProtection);
    definition_o.cookieExpiration = OXAGlueDBGetIntegerFieldValue(info_i, id_i, kCookieExpiration);
    definition_o.colorCycle = OXAGlueDBGetUIntegerFieldValue(info_i, id_i, kColorCycle);
    definition_o.colorCycleMethod = OXAGlueDBGetIntegerFieldValue(info_i, id_i, kColorCycleMethod);
    for (size_t i = 0; i < 8; ++i)
        definition_o.colors[i] = OXAGlueDBGetLongTextFieldValue(info_i, id_i, kColors[i]);
}

// Puts the delimiter between entries only, so one entry is written as it stands and no entries
// give an empty text. An empty entry still gets its delimiters, which keeps the later ones in
// their places in the text.
OXAString JoinList(const std::vector<OXAString>& entries_i, const char* delimiter_i)
{
    OXAString list;
    for (size_t i = 0; i < entries_i.size(); ++i) {
        if (i != 0)
            list << delimiter_i;
        list << entries_i[i];
    }
    return list;
}

} // namespace

const char* const kPollDefaultColors[8] = {"Red", "Blue", "Green", "Yellow", "Orange", "Purple", "Black", "White"};

// The two lists are read from separate fields, so there may be fewer response groups than post
// arguments. With three post arguments and two groups, position 2 gives an empty list instead of
// reading past the end.
const std::vector<OXAString>& PollDefinition::ResponsesAt(size_t position_i) const
{
    return position_i < responses.size() ? responses[position_i] : kNoResponses;
}

// The response enters the name as the number of its string ID, made without regard to letter case,
// while the post argument enters as its own text. Writer and reader of a count must both build the
// name here, or they will miss each other's field.
OXAString Poll_GetFieldName(const OXAString& postArgument_i, const OXAString& response_i)
{
    return postArgument_i + kPollFieldNameDelimiter +
           OXAStringUtility::GetStringRepresentation(OXAStringID(response_i, kOXAIgnoreCase).GetID());
}

// Undoes JoinList for the same delimiter; how empty entries come out is up to OXATokenizedString.
std::vector<OXAString> Poll_SplitList(const OXAString& list_i, const char* delimiter_i)
{
    std::vector<OXAString> entries;
    const OXATokenizedString tokens(list_i, delimiter_i);
    for (OXAUInt32 i = 0; i < tokens.GetTokenCount(); ++i)
        entries.push_back(tokens[i]);
    return entries;
}

// Definition 12 gives "__OXADB__Poll12__". The lock and the kept copy build their names on this
// one, so all three belong to the same poll.
OXAString Poll_GetVoteDatabaseName(OXASInt32 definitionID_i)
{
    return kPollDBNamePrefix + OXAStringUtility::GetStringRepresentation(definitionID_i) + kPollDBNameSuffix;
}

OXAAPI_Status Poll_OpenDefinitions(OXAModuleInfo* info_i, const DatabaseServices& services_i,
                                   OpenedDatabase& definitions_io)
{
    return OXAModuleOpenTable(info_i, services_i, definitions_io, kPollDefDatabase_Name, kDefinitionLayout);
}

// A poll that does not exist is no error: the status is success, found_o is false and definition_o
// is left untouched. Only a failed search gives a failing status.
OXAAPI_Status Poll_FindDefinition(OXAModuleInfo* info_i, OXAUInt32 definitionsID_i, const OXAString& name_i,
                                  const OXAString& owner_i, PollDefinition& definition_o, bool& found_o)
{
    found_o = false;
    OXAGlueDBClearSearchResults(info_i, definitionsID_i);
    OXAString search = OXAModuleSearchCondition(kPollDefField_PollName, name_i);
    search << " AND " << OXAModuleSearchCondition(kPollDefField_Username, owner_i);
    if (const OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, definitionsID_i, search))
        return status;
    // The engine's equality ignores letter case and reads "*" as a wildcard.
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, definitionsID_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, definitionsID_i)) {
        // A search for "Best*" may also bring up "BestFilm"; this comparison passes over it and
        // goes on to the next record.
        if (OXAGlueDBGetTextFieldValue(info_i, definitionsID_i, kPollDefField_PollName) == name_i &&
            OXAGlueDBGetTextFieldValue(info_i, definitionsID_i, kPollDefField_Username) == owner_i) {
            ReadDefinition(info_i, definitionsID_i, definition_o);
            found_o = true;
            // Stopping here keeps the match as the current record, which the Poll_Write functions
            // rely on.
            break;
        }
    }
    return kOXAStatusSuccess;
}

// The new poll starts inactive and without post arguments or responses; Poll_WriteLists fills
// those in later.
OXAAPI_Status Poll_CreateDefinition(OXAModuleInfo* info_i, OXAUInt32 definitionsID_i, const OXAString& name_i,
                                    const OXAString& owner_i)
{
    const OXAUInt32 id = definitionsID_i;
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id);
    // Keeps the first failure. The argument is evaluated before the call, so the remaining fields
    // are still set after one, but the record is then not added.
    const auto step = [&](OXAAPI_Status next_i) {
        if (status == kOXAStatusSuccess)
            status = next_i;
    };
    step(OXAGlueDBSetTextFieldValue(info_i, id, kPollDefField_PollName, name_i));
    step(OXAGlueDBSetTextFieldValue(info_i, id, kPollDefField_Username, owner_i));
    step(OXAGlueDBSetBooleanFieldValue(info_i, id, kActive, false));
    step(OXAGlueDBSetIntegerFieldValue(info_i, id, kTallyMethod, 0));
    // With length 500 and width 15 the tally draws horizontal bars, as the width is not above the
    // length. A count of 3 against a base of 4 becomes 0.75 * 500 = 375 wide and 15 high.
    step(OXAGlueDBSetIntegerFieldValue(info_i, id, kBarGraphLength, 500));
    step(OXAGlueDBSetIntegerFieldValue(info_i, id, kBarGraphWidth, 15));
    step(OXAGlueDBSetBooleanFieldValue(info_i, id, kIPProtection, false));
    step(OXAGlueDBSetIntegerFieldValue(info_i, id, kMaximumIPsRetained, 0));
    step(OXAGlueDBSetBooleanFieldValue(info_i, id, kCookieProtection, false));
    step(OXAGlueDBSetIntegerFieldValue(info_i, id, kCookieExpiration, 0));
    // The tally reads a cycle of 0 as colour 1 at all eight positions.
    step(OXAGlueDBSetIntegerFieldValue(info_i, id, kColorCycle, 0));
    // With method 0 the tally gives all bars of one post argument the same colour and moves on
    // with the next post argument.
    step(OXAGlueDBSetIntegerFieldValue(info_i, id, kColorCycleMethod, 0));
    if (status != kOXAStatusSuccess)
        return status;
    // A colour that fails to be set does not stop the poll from being created; only the status of
    // the add below is returned.
    for (size_t i = 0; i < 8; ++i)
        OXAGlueDBSetLongTextFieldValue(info_i, id, kColors[i], kPollDefaultColors[i]);
    return OXAGlueDBAddRecord(info_i, id);
}

// Changes the current record, so Poll_FindDefinition must have found the poll on this table just
// before.
OXAAPI_Status Poll_WriteActive(OXAModuleInfo* info_i, OXAUInt32 definitionsID_i, bool active_i)
{
    if (const OXAAPI_Status status = OXAGlueDBSetBooleanFieldValue(info_i, definitionsID_i, kActive, active_i))
        return status;
    return OXAGlueDBUpdateRecord(info_i, definitionsID_i);
}

// Walks the post arguments, not the response groups, so exactly one group is written for each. Two
// post arguments with the single group A, B give "A_=_B_,_"; groups beyond the last post argument
// are dropped.
OXAAPI_Status Poll_WriteLists(OXAModuleInfo* info_i, OXAUInt32 definitionsID_i, const PollDefinition& definition_i)
{
    std::vector<OXAString> lists;
    for (size_t i = 0; i < definition_i.postArguments.size(); ++i)
        lists.push_back(JoinList(definition_i.ResponsesAt(i), kPollResponseListDelimiter));
    // Both lists are set before the one update, and a failure returns ahead of it, so names and
    // responses are not updated one without the other.
    if (const OXAAPI_Status status =
            OXAGlueDBSetLongTextFieldValue(info_i, definitionsID_i, kPostArgumentNames,
                                           JoinList(definition_i.postArguments, kPollPostArgumentListDelimiter)))
        return status;
    if (const OXAAPI_Status status = OXAGlueDBSetLongTextFieldValue(info_i, definitionsID_i, kResponseNames,
                                                                    JoinList(lists, kPollPostArgumentListDelimiter)))
        return status;
    return OXAGlueDBUpdateRecord(info_i, definitionsID_i);
}

// Leaves name, owner, active state and the two lists as they are in the current record.
OXAAPI_Status Poll_WriteOptions(OXAModuleInfo* info_i, OXAUInt32 definitionsID_i, const PollDefinition& definition_i)
{
    const OXAUInt32 id = definitionsID_i;
    // The single writes' statuses are not looked at: the update's counts.
    OXAGlueDBSetIntegerFieldValue(info_i, id, kTallyMethod, definition_i.tallyMethod);
    OXAGlueDBSetIntegerFieldValue(info_i, id, kBarGraphLength, static_cast<int>(definition_i.barGraphLength));
    OXAGlueDBSetIntegerFieldValue(info_i, id, kBarGraphWidth, static_cast<int>(definition_i.barGraphWidth));
    // A cycle with its top bit set, such as 0x81111111, becomes a negative int here;
    // ReadDefinition takes it back through the unsigned getter.
    OXAGlueDBSetIntegerFieldValue(info_i, id, kColorCycle, static_cast<int>(definition_i.colorCycle));
    OXAGlueDBSetIntegerFieldValue(info_i, id, kColorCycleMethod, definition_i.colorCycleMethod);
    OXAGlueDBSetBooleanFieldValue(info_i, id, kIPProtection, definition_i.ipProtection);
    OXAGlueDBSetIntegerFieldValue(info_i, id, kMaximumIPsRetained, static_cast<int>(definition_i.maximumIPsRetained));
    OXAGlueDBSetBooleanFieldValue(info_i, id, kCookieProtection, definition_i.cookieProtection);
    OXAGlueDBSetIntegerFieldValue(info_i, id, kCookieExpiration, definition_i.cookieExpiration);
    for (size_t i = 0; i < 8; ++i)
        OXAGlueDBSetLongTextFieldValue(info_i, id, kColors[i], definition_i.colors[i]);
    return OXAGlueDBUpdateRecord(info_i, id);
}

// Returns the error status itself, so a caller can report the problem and leave in one statement.
OXAAPI_Status Poll_ReportUndefined(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The specified poll is undefined.",
                               "Please verify the poll name is spelled properly.");
    return kOXAStatusGeneralError;
}

// The caller must hold the poll's PollLock: if a kept copy is found, the table is emptied and
// filled again from it, and a vote counted meanwhile could be lost.
OXAAPI_Status Poll_OpenVotes(OXAModuleInfo* info_i, const DatabaseServices& services_i, OpenedDatabase& votes_io,
                             const PollDefinition& definition_i)
{
    if (const OXAAPI_Status status = OXAModuleOpenTable(info_i, services_i, votes_io,
                                                        Poll_GetVoteDatabaseName(definition_i.id), kVoteLayout))
        return status;
    // Having no kept copy counts as success, so this fails only when a restore was begun and did
    // not finish. The table may then be incomplete and must not be used.
    if (Poll_RestoreKeptVotes(info_i, votes_io.ID(), definition_i.id) != kOXAStatusSuccess) {
        OXAGlueSetErrorInformation(info_i, "The poll's votes could not be restored after an interrupted change.",
                                   "Please contact the webmaster to report this problem.");
        return kOXAStatusGeneralError;
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status Poll_CreateFirstResponseRecord(OXAModuleInfo* info_i, OXAUInt32 votesID_i, const OXAString& name_i,
                                             const OXAString& owner_i)
{
    OXAGlueDBCreateRecord(info_i, votesID_i);
    OXAGlueDBSetTextFieldValue(info_i, votesID_i, kPollDefField_PollName, name_i);
    OXAGlueDBSetTextFieldValue(info_i, votesID_i, kPollDefField_Username, owner_i);
    OXAGlueDBSetTextFieldValue(info_i, votesID_i, kPollField_IPAddress, kPollDefinitionRecordIdentifier);
    // Another server may add the tally record at the same time; either one serves.
    OXAGlueDBAddRecord(info_i, votesID_i, kOXADBAddMayLoseOnUnique);
    // The add's status is not looked at; the records are searched anew, and the final move tells
    // whether there is one to work on.
    OXAGlueDBClearSearchResults(info_i, votesID_i);
    OXAGlueDBExecuteSearch(info_i, votesID_i, OXAString());
    return OXAGlueDBMoveFirstRecord(info_i, votesID_i);
}

// Returns false only when the search itself fails, and status_o is still success then. When it
// returns true, status_o must be checked too, as it carries the outcome of creating a missing
// tally record.
bool Poll_FindTallyRecord(OXAModuleInfo* info_i, OXAUInt32 votesID_i, const OXAString& name_i,
                          const OXAString& owner_i, OXAAPI_Status& status_o)
{
    status_o = kOXAStatusSuccess;
    OXAGlueDBClearSearchResults(info_i, votesID_i);
    if (OXAGlueDBExecuteSearch(info_i, votesID_i, OXAModuleSearchCondition(kPollField_IPAddress,
                                                                           kPollDefinitionRecordIdentifier)) !=
        kOXAStatusSuccess)
        return false;
    if (OXAGlueDBMoveFirstRecord(info_i, votesID_i) != kOXAStatusSuccess)
        status_o = Poll_CreateFirstResponseRecord(info_i, votesID_i, name_i, owner_i);
    return true;
}

// The lock is named after the vote table, for example "__OXADB__Poll12__.lock", so changes to
// different polls do not wait for each other. Callers must check IsHeld before touching the votes,
// and declare the lock before the opened table so that it is released last.
PollLock::PollLock(OXAModuleInfo* info_i, OXASInt32 definitionID_i)
    : OXAModuleRegionLock(info_i, "DB", Poll_GetVoteDatabaseName(definitionID_i) + ".lock")
{
}
