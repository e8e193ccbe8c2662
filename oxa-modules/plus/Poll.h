// The poll tag <oxaPoll mode="...">: vote collection and the tally, over the
// region's poll tables (or those of the ODBC data source the tag names).
//
// The definition table "__OXADB__PollDefs__" holds one record per poll,
// found by its name and owner (tag parameter "username", default "Admin"),
// both matched byte for byte. Its list fields:
//   "PostArgumentNames"  the post arguments joined by "_,_";
//   "ResponseNames"      per post argument, in the same order, its
//                        responses joined by "_=_", the lists joined by "_,_".
// Each poll votes into "__OXADB__Poll" + the definition's "OXAIDFIELD" +
// "__": its tally record ("IPAddress" = "DefinitionRecord", always the first
// record) holds "VoteCount", "MaximumFieldValue" and one integer field per
// response (Poll_GetFieldName); under IP protection each later record keeps
// one voter's address.
//
// Counting runs under the poll's lock (PollLock), which holds across the
// server's processes only; the tally is written under value locking, so a
// vote another server counted meanwhile refuses the write and the vote is
// counted anew, and parallel votes lose no increment. Everything runs
// during one tag call on its thread; nothing is kept between calls.
#ifndef POLL_H
#define POLL_H

#include "OXAModuleDatabase.h"

#include <vector>

extern const char kPollDefDatabase_Name[];
extern const char kPollDefField_OXAID[];
extern const char kPollDefField_PollName[];
extern const char kPollDefField_Username[];
extern const char kPollField_IPAddress[];
extern const char kPollField_VoteCount[];
extern const char kPollField_MaximumFieldValue[];
extern const char kPollDefinitionRecordIdentifier[];
extern const char kPollDefaultUsername[];
extern const char kPollPostArgumentListDelimiter[];
extern const char kPollResponseListDelimiter[];
extern const char kPollFieldNameDelimiter[];
// "Red", "Blue", "Green", "Yellow", "Orange", "Purple", "Black", "White".
extern const char* const kPollDefaultColors[8];

// The handler of <oxaPoll>.
OXAAPI_Status ProcessPoll(OXAModuleInfo* info_i, OXAString& output_io);

// What a poll's definition record holds.
struct PollDefinition
{
    OXASInt32 id = 0;
    bool active = false;
    std::vector<OXAString> postArguments;
    // Per post argument, its responses; shorter when the stored lists are.
    std::vector<std::vector<OXAString>> responses;
    OXASInt32 tallyMethod = 0;
    OXAUInt32 barGraphLength = 0;
    OXAUInt32 barGraphWidth = 0;
    bool ipProtection = false;
    OXAUInt32 maximumIPsRetained = 0;
    bool cookieProtection = false;
    OXASInt32 cookieExpiration = 0;
    OXAUInt32 colorCycle = 0;
    OXASInt32 colorCycleMethod = 0;
    OXAString colors[8];

    // The responses of the post argument at that position (none past the
    // stored lists).
    const std::vector<OXAString>& ResponsesAt(size_t position_i) const;
};

// The vote field of a response: the post argument, "_OXA_" and the decimal
// case-insensitive identifier of the response ("Q1" and "Yes":
// "Q1_OXA_1968771908").
OXAString Poll_GetFieldName(const OXAString& postArgument_i, const OXAString& response_i);
// A stored list split at its delimiter; an empty text is the empty list.
std::vector<OXAString> Poll_SplitList(const OXAString& list_i, const char* delimiter_i);
// "__OXADB__Poll" + id + "__".
OXAString Poll_GetVoteDatabaseName(OXASInt32 definitionID_i);

// Opens the definition table by the module table rule (built with its 22
// fields on first use); 0, or 'MGen' with the error page's texts set.
OXAAPI_Status Poll_OpenDefinitions(OXAModuleInfo* info_i, const DatabaseServices& services_i,
                                   OpenedDatabase& definitions_io);
// Finds the definition record of the poll and owner (both byte for byte)
// and reads it. The status of a failed search, else 0 with found_o.
OXAAPI_Status Poll_FindDefinition(OXAModuleInfo* info_i, OXAUInt32 definitionsID_i, const OXAString& name_i,
                                  const OXAString& owner_i, PollDefinition& definition_o, bool& found_o);
// Adds the definition record of a new, inactive poll with empty lists and
// the default options (bars 500 by 15, total votes, no protection, the
// default colours); the first failing status.
OXAAPI_Status Poll_CreateDefinition(OXAModuleInfo* info_i, OXAUInt32 definitionsID_i, const OXAString& name_i,
                                    const OXAString& owner_i);
// Write into the current definition record (found by Poll_FindDefinition)
// and update it: "Active"; the two lists (one response list per post
// argument); the display options. The first failing status (for the
// options, the update's).
OXAAPI_Status Poll_WriteActive(OXAModuleInfo* info_i, OXAUInt32 definitionsID_i, bool active_i);
OXAAPI_Status Poll_WriteLists(OXAModuleInfo* info_i, OXAUInt32 definitionsID_i, const PollDefinition& definition_i);
OXAAPI_Status Poll_WriteOptions(OXAModuleInfo* info_i, OXAUInt32 definitionsID_i, const PollDefinition& definition_i);
// "The specified poll is undefined." for the error page; 'MGen'.
OXAAPI_Status Poll_ReportUndefined(OXAModuleInfo* info_i);
// Opens the poll's vote table; a new one gets its five fixed fields (the
// vote fields are the administration's). A vote-field change cut short is
// undone first (Poll_RestoreKeptVotes). The caller holds the poll's lock.
// 0, or 'MGen' with texts set.
OXAAPI_Status Poll_OpenVotes(OXAModuleInfo* info_i, const DatabaseServices& services_i, OpenedDatabase& votes_io,
                             const PollDefinition& definition_i);
// Puts the vote table back as it was before a vote-field change that left
// its kept copy (PollVoteFields.cpp): its fields and records. 0 when there
// was none or all came back; the copy stays until then.
OXAAPI_Status Poll_RestoreKeptVotes(OXAModuleInfo* info_i, OXAUInt32 votesID_i, OXASInt32 definitionID_i);
// Adds the tally record and makes the first record of all current; the
// status of that move.
OXAAPI_Status Poll_CreateFirstResponseRecord(OXAModuleInfo* info_i, OXAUInt32 votesID_i, const OXAString& name_i,
                                             const OXAString& owner_i);
// Makes the tally record current, adding it when the table has none. False
// when the search for it failed (nothing added); otherwise status_o is 0,
// or after an addition the status of the positioning.
bool Poll_FindTallyRecord(OXAModuleInfo* info_i, OXAUInt32 votesID_i, const OXAString& name_i,
                          const OXAString& owner_i, OXAAPI_Status& status_o);

// The poll's counting lock, "__OXADB__Poll<id>__.lock" in the region's data
// folder "DB", held for the life of the object.
class PollLock : public OXAModuleRegionLock
{
public:
    PollLock(OXAModuleInfo* info_i, OXASInt32 definitionID_i);
};

// Brings the poll's vote fields in line with its responses: removes the
// fields of removed_i that exist, then adds as integer fields those of
// added_i that do not (a field in both comes back unset). A table holding
// records keeps every record and every count of the fields that stay; the
// change runs under the poll's lock. 0 when nothing needed changing;
// otherwise the first failing status (the records are put back all the same).
OXAAPI_Status Poll_ChangeVoteFields(OXAModuleInfo* info_i, const DatabaseServices& services_i,
                                    const PollDefinition& definition_i, const std::vector<OXAString>& removed_i,
                                    const std::vector<OXAString>& added_i);

// Mode "collect" (Poll.cpp) and mode "tally" (PollTally.cpp); the services
// are started.
OXAAPI_Status Poll_RunCollect(OXAModuleInfo* info_i, const DatabaseServices& services_i);
OXAAPI_Status Poll_RunTally(OXAModuleInfo* info_i, const DatabaseServices& services_i, OXAString& output_io);
// Mode "admin" (PollAdmin.cpp): the administrator's gate, then the pressed
// button's change and the page after it.
OXAAPI_Status Poll_RunAdmin(OXAModuleInfo* info_i, const DatabaseServices& services_i, OXAString& output_io);
// The display options page of the posted poll (empty without a posted poll
// name) and its save (PollAdminOptions.cpp).
OXAString Poll_RunAdmin_DisplayPollOptions(OXAModuleInfo* info_i, OXAUInt32 definitionsID_i);
OXAAPI_Status Poll_RunAdmin_SavePollOptions(OXAModuleInfo* info_i, OXAUInt32 definitionsID_i);
// The administration's shared pieces: the owner (tag parameter "username",
// default "Admin"), a posted field, and a button of the pages.
OXAString Poll_AdminOwner(OXAModuleInfo* info_i);
bool Poll_IsPosted(OXAModuleInfo* info_i, const char* name_i, OXAString& value_o);
OXAString Poll_AdminButton(OXAUInt32 code_i, const char* label_i);

#endif
