// <oxaPoll mode="admin">: the poll administration. Every page is a set of
// small forms posting back to their own page; the pressed button's name,
// the prefix "1oxaPollAction=" and a four-character code in base 36, names
// the change and the page after it, and hidden fields carry the poll, post
// argument and response the page showed.
//
// The administrator's gate comes first; a change posted from another site
// is refused before anything is opened. Every page and change deals only
// with the polls of the owner (tag parameter "username"), matched byte for
// byte. The vote table a change touches is always the poll's own, named by
// its definition record: the posted "oxaPoll_DatabaseName" is never opened.
// Only an inactive poll is edited or deleted. A response's vote field comes
// and goes with the response, before the definition is written, so that a
// failed change leaves the two in step; what is stored or posted reaches
// the page as text only.
#include "Poll.h"

#include "OXAInertText.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"

namespace {

// Poll_AdminButton puts this prefix in front of an action's code and Poll_RunAdmin looks for the
// pressed button by it, so both sides have to keep using this one constant.
const char kPollAdminPostArgumentPrefix_Action[] = "1oxaPollAction=";
// The pages write these names into text and hidden fields, and the next call reads them back. A
// page that omits a field its next action asks for ends in a fallback page or an unchanged poll.
const char kPollName[] = "oxaPoll_PollName";
const char kPostArgumentName[] = "oxaPoll_PostArgumentName";
const char kResponseName[] = "oxaPoll_ResponseName";
// Must be posted for the response list and for a response's add or delete, yet only its presence
// counts there: a vote table's name is built again from the definition's id.
const char kDatabaseName[] = "oxaPoll_DatabaseName";
// A field of the definition table, not a posted name; set means the poll takes votes and its
// editing is closed.
const char kActiveField[] = "Active";

// Each code needs its own row in kActions and must differ from the others, since FindAction takes
// the first match. A code without a row shows the poll list and changes nothing.
constexpr OXAUInt32 kListPolls = OXA_FCC("Afro");
constexpr OXAUInt32 kCreatePoll = OXA_FCC("Blue");
constexpr OXAUInt32 kConfirmPollDeletion = OXA_FCC("Call");
constexpr OXAUInt32 kDeletePoll = OXA_FCC("Duck");
constexpr OXAUInt32 kDisplayOptions = OXA_FCC("Else");
constexpr OXAUInt32 kListPostArguments = OXA_FCC("Fake");
constexpr OXAUInt32 kAddPostArgument = OXA_FCC("Golf");
constexpr OXAUInt32 kDeletePostArgument = OXA_FCC("Horn");
constexpr OXAUInt32 kConfirmPostArgumentDeletion = OXA_FCC("Inch");
constexpr OXAUInt32 kListResponses = OXA_FCC("Jump");
constexpr OXAUInt32 kAddResponse = OXA_FCC("Koos");
constexpr OXAUInt32 kDeleteResponse = OXA_FCC("Lore");
constexpr OXAUInt32 kConfirmResponseDeletion = OXA_FCC("Mini");
constexpr OXAUInt32 kSaveOptions = OXA_FCC("Nuke");
constexpr OXAUInt32 kActivatePoll = OXA_FCC("Oboe");
constexpr OXAUInt32 kDeactivatePoll = OXA_FCC("Punk");

// The stored length of a poll name: a longer one would not be found again.
constexpr OXAUInt32 kPollNameLength = 25;

// What one call of the administration works with.
struct AdminCall
{
    // The members are filled by position in Poll_RunAdmin, so their order matters there.
    OXAModuleInfo* info;
    // A reference to the caller's object: an AdminCall must not outlive the Poll_RunAdmin call
    // that built it.
    const DatabaseServices& services;
    // The ID of the definition table. Actions whose row has opensDefinitions false get it from an
    // unopened object and must not use it.
    OXAUInt32 definitions;
    // Already unmarked, so it can be compared byte for byte with the stored owner.
    OXAString owner;
};

// Returns 0 also when there was nothing to do, such as a missing post or a poll that may not be
// edited; other statuses become the result of the tag call.
typedef OXAAPI_Status (*Change)(const AdminCall&);
// Returns the whole HTML of a page and has no way to report a failure; a page that cannot read
// what it needs falls back to a simpler one.
typedef OXAString (*Page)(const AdminCall&);

// For callers that need no distinction between a field not posted and an empty one: both give the
// empty text. Where absence must stop the work, Poll_IsPosted is asked directly.
OXAString Posted(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value;
    Poll_IsPosted(info_i, name_i, value);
    return value;
}

// Post arguments and responses compare without letter case because a response's vote field does
// too: "Yes" and "YES" of "Q1" both give "Q1_OXA_1968771908", so as two entries they would share
// one count. Poll names and owners are compared exactly instead.
bool SameName(const OXAString& one_i, const OXAString& other_i)
{
    return one_i.CompareTo(other_i, kOXAIgnoreCase) == kOXAEqual;
}

// The position of the first entry equal to the name ignoring letter case.
bool FindEntry(const std::vector<OXAString>& entries_i, const OXAString& name_i, size_t& position_o)
{
    for (size_t i = 0; i < entries_i.size(); ++i)
        if (SameName(entries_i[i], name_i)) {
            // Written on a match only; after a false result the caller's position means nothing.
            position_o = i;
            return true;
        }
    return false;
}

// A name the stored lists can hold: not empty, and no list delimiter in it.
bool IsListableName(const OXAString& name_i)
{
    // The lists are stored as joined text, so a delimiter inside a name would split it on reading:
    // a response "a_=_b" would come back as the two responses "a" and "b".
    return name_i.IsNotEmpty() && !name_i.Contains(kPollPostArgumentListDelimiter) &&
           !name_i.Contains(kPollResponseListDelimiter);
}

// Sets the error page's texts and hands the status back unchanged, so a caller can report and
// return in one statement.
OXAAPI_Status ReportVoteFieldFailure(OXAModuleInfo* info_i, OXAAPI_Status status_i)
{
    OXAGlueSetErrorInformation(info_i, "The poll's vote fields could not be brought in line with its responses.",
                               "The poll's responses were left as they were.  Please contact the webmaster to "
                               "report this problem.");
    return status_i;
}

// --- page pieces ----------------------------------------------------------

const char* RowColour(size_t row_i)
{
    // Rows 0, 2, 4 get the lighter grey and rows 1, 3, 5 the darker. The number has to count
    // listed rows, not records read, or skipped records would break the alternation.
    return row_i % 2 == 0 ? "#cccccc" : "#aaaaaa";
}

// Opens the centred table that PageEnd closes; what a page adds between the two must be table
// rows, or forms holding rows.
OXAString PageStart()
{
    return OXAString("<center>\r\n<table border=\"0\" cellpadding=\"2\" cellspacing=\"2\" width=\"528\">");
}

OXAString PageEnd()
{
    return OXAString("\r\n</table>\r\n</center>");
}

// Both cells are inserted as HTML, so the caller encodes stored or posted text before passing it,
// as ListPostArguments does with the poll's name.
OXAString Heading(const OXAString& left_i, const OXAString& right_i)
{
    OXAString row("\r\n<tr><td bgcolor=\"#999999\">");
    row << left_i << "</td><td bgcolor=\"#999999\">" << right_i << "</td></tr>";
    return row;
}

OXAString White(const OXAString& html_i)
{
    OXAString text("<font color=\"#ffffff\">");
    text << html_i << "</font>";
    return text;
}

// A length of 0 leaves the attribute out, as for response names; 25 writes maxlength="25". The
// browser alone applies this limit, which is why CreatePoll measures the posted name again.
OXAString TextInput(const char* name_i, int maxLength_i)
{
    OXAString field("<input type=\"text\" name=\"");
    field << name_i << "\" size=\"30\"";
    if (maxLength_i > 0)
        field << " maxlength=\"" << OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(maxLength_i))
              << "\"";
    field << ">";
    return field;
}

// The entry form: a text field and its buttons, separated by a space.
OXAString EntryRow(const OXAString& input_i, const OXAString& hidden_i, const OXAString& buttons_i)
{
    // The form has no action address, so the browser posts it back to the page it stands on. All
    // three arguments are inserted as HTML.
    OXAString row("\r\n<form method=\"post\">\r\n<tr><td bgcolor=\"#cccccc\">");
    row << input_i << hidden_i << "</td><td bgcolor=\"#cccccc\">" << buttons_i << "</td></tr>\r\n</form>";
    return row;
}

// A listed row: its name (shown as text), the hidden context and its
// buttons in a nested one-row table.
OXAString ListRow(size_t row_i, const OXAString& name_i, const OXAString& hidden_i,
                  const std::vector<OXAString>& buttons_i)
{
    const char* colour = RowColour(row_i);
    // Each row is a form of its own, so a pressed button sends the hidden fields of its row and
    // not those of its neighbours. That is how the next call learns which entry was meant.
    OXAString row("\r\n<form method=\"post\">\r\n<tr><td bgcolor=\"");
    row << colour << "\">" << OXAModuleSafeText(name_i) << hidden_i << "</td><td bgcolor=\"" << colour
        << "\"><table border=\"0\" cellpadding=\"0\" cellspacing=\"2\"><tr>";
    for (const OXAString& button : buttons_i)
        row << "<td>" << button << "</td>";
    row << "</tr></table></td></tr>\r\n</form>";
    return row;
}

// Encodes the name before putting it between quotation marks, so the result can go into a
// question's HTML as it is.
OXAString Quoted(const OXAString& name_i)
{
    OXAString text("\"");
    text << OXAModuleSafeText(name_i) << "\"";
    return text;
}

// "Yes" and "No" stand in one form and both send hidden_i. It must therefore hold what the refused
// path needs as well: "No" to deleting a post argument returns to ListPostArguments, which needs
// the poll's name. question_i is HTML.
OXAString Question(const OXAString& question_i, OXAUInt32 yes_i, OXAUInt32 no_i, const OXAString& hidden_i)
{
    OXAString page = PageStart();
    page << "\r\n<tr><td colspan=\"2\" bgcolor=\"#999999\">" << question_i << "</td></tr>"
         << "\r\n<form method=\"post\">\r\n<tr><td width=\"50%\" align=\"center\" bgcolor=\"#cccccc\">"
         << Poll_AdminButton(yes_i, "Yes") << "</td><td width=\"50%\" align=\"center\" bgcolor=\"#cccccc\">"
         << Poll_AdminButton(no_i, "No") << "</td></tr>" << hidden_i << "\r\n</form>" << PageEnd();
    return page;
}

// --- pages ----------------------------------------------------------------

OXAString ListPolls(const AdminCall& call_i)
{
    OXAModuleInfo* info = call_i.info;
    OXAString page = PageStart();
    page << Heading("Poll Name", "Operation")
         << EntryRow(TextInput(kPollName, 25), OXAString(), Poll_AdminButton(kCreatePoll, "Create"));
    // Drops the results of an earlier search, such as the one a change just made on this table,
    // before the owner's polls are searched.
    OXAGlueDBClearSearchResults(info, call_i.definitions);
    // If the search fails, the page still comes out, with the entry form and no polls.
    if (OXAGlueDBExecuteSearch(info, call_i.definitions,
                               OXAModuleSearchCondition(kPollDefField_Username, call_i.owner)) == kOXAStatusSuccess) {
        size_t row = 0;
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info, call_i.definitions); moved == kOXAStatusSuccess;
             moved = OXAGlueDBMoveNextRecord(info, call_i.definitions)) {
            // The engine's equality ignores letter case: another owner's
            // polls are left out here.
            if (OXAGlueDBGetTextFieldValue(info, call_i.definitions, kPollDefField_Username) != call_i.owner)
                continue;
            const OXAString name = OXAGlueDBGetTextFieldValue(info, call_i.definitions, kPollDefField_PollName);
            // The row's buttons identify the poll by its name alone, so a record without one could
            // not be addressed.
            if (name.IsEmpty())
                continue;
            // The buttons follow the rule the changes enforce: an active poll has to be
            // deactivated before it can be edited or deleted. FindEditablePoll and DeletePoll
            // check this again, as the poll may have been activated since the page was shown.
            std::vector<OXAString> buttons;
            if (OXAGlueDBGetBooleanFieldValue(info, call_i.definitions, kActiveField))
                buttons = {Poll_AdminButton(kDeactivatePoll, "Deactivate")};
            else
                buttons = {Poll_AdminButton(kListPostArguments, "Edit"), Poll_AdminButton(kDisplayOptions, "Options"),
                           Poll_AdminButton(kConfirmPollDeletion, "Delete"),
                           Poll_AdminButton(kActivatePoll, "Activate")};
            // The row number rises here, after the skipped records, which keeps the colours
            // alternating.
            page << ListRow(row++, name, OXAModuleHiddenField(kPollName, name), buttons);
        }
    }
    OXAGlueDBClearSearchResults(info, call_i.definitions);
    page << PageEnd();
    return page;
}

OXAString ListPostArguments(const AdminCall& call_i)
{
    // Without a poll there is nothing to list, so the page steps back one level to the polls.
    OXAString poll;
    if (!Poll_IsPosted(call_i.info, kPollName, poll))
        return ListPolls(call_i);
    OXAString page = PageStart();
    page << Heading("Post Argument Name", White(OXAModuleSafeText(poll)))
         << EntryRow(TextInput(kPostArgumentName, 35), OXAModuleHiddenField(kPollName, poll),
                     Poll_AdminButton(kAddPostArgument, "Add") + "&nbsp;" + Poll_AdminButton(kListPolls, "Back"));
    // An unknown poll or a failed search leaves the page with its heading and entry form and no
    // rows.
    PollDefinition definition;
    bool found = false;
    if (Poll_FindDefinition(call_i.info, call_i.definitions, poll, call_i.owner, definition, found) ==
            kOXAStatusSuccess &&
        found) {
        // "Edit Responses" has to send this name along, because ListResponses turns back to this
        // page when the field is missing.
        const OXAString votes = Poll_GetVoteDatabaseName(definition.id);
        for (size_t i = 0; i < definition.postArguments.size(); ++i) {
            const OXAString& argument = definition.postArguments[i];
            OXAString hidden = OXAModuleHiddenField(kPollName, poll);
            hidden << OXAModuleHiddenField(kDatabaseName, votes) << OXAModuleHiddenField(kPostArgumentName, argument);
            page << ListRow(i, argument, hidden,
                            {Poll_AdminButton(kListResponses, "Edit Responses"),
                             Poll_AdminButton(kConfirmPostArgumentDeletion, "Delete")});
        }
    }
    page << PageEnd();
    return page;
}

OXAString ListResponses(const AdminCall& call_i)
{
    // A missing field steps back one level to the post arguments, and from there to the polls if
    // the poll's name is missing too.
    OXAString poll, argument, database;
    if (!Poll_IsPosted(call_i.info, kPollName, poll) || !Poll_IsPosted(call_i.info, kPostArgumentName, argument) ||
        !Poll_IsPosted(call_i.info, kDatabaseName, database))
        return ListPostArguments(call_i);
    PollDefinition definition;
    bool found = false;
    if (Poll_FindDefinition(call_i.info, call_i.definitions, poll, call_i.owner, definition, found) !=
        kOXAStatusSuccess)
        return ListPostArguments(call_i);
    // The page carries the poll's own vote table on, whatever was posted.
    if (found)
        database = Poll_GetVoteDatabaseName(definition.id);
    // The poll, post argument and table name go into the entry form and into each row alike, since
    // "Add", "Back" and "Delete" all need to know where they are.
    OXAString context = OXAModuleHiddenField(kPollName, poll);
    context << OXAModuleHiddenField(kPostArgumentName, argument) << OXAModuleHiddenField(kDatabaseName, database);
    OXAString page = PageStart();
    page << Heading("Response Name", White(OXAModuleSafeText(poll) + "&nbsp;-&gt;&nbsp;" + OXAModuleSafeText(argument)))
         << EntryRow(TextInput(kResponseName, 0), context,
                     Poll_AdminButton(kAddResponse, "Add") + "&nbsp;" + Poll_AdminButton(kListPostArguments, "Back"));
    size_t position = 0;
    // The found check comes first because the definition is empty without it. An argument no
    // longer in the poll gives a page without rows.
    if (found && FindEntry(definition.postArguments, argument, position)) {
        const std::vector<OXAString>& responses = definition.ResponsesAt(position);
        for (size_t i = 0; i < responses.size(); ++i)
            page << ListRow(i, responses[i], context + OXAModuleHiddenField(kResponseName, responses[i]),
                            {Poll_AdminButton(kConfirmResponseDeletion, "Delete")});
    }
    page << PageEnd();
    return page;
}

OXAString ConfirmPollDeletion(const AdminCall& call_i)
{
    // Works from the posted name without reading a table, so its row in kActions leaves the
    // definitions closed. Whether the poll exists and is inactive is checked by DeletePoll after
    // "Yes".
    const OXAString poll = Posted(call_i.info, kPollName);
    OXAString question("Are you sure you want to delete the ");
    question << Quoted(poll) << " poll?";
    return Question(question, kDeletePoll, kListPolls, OXAModuleHiddenField(kPollName, poll));
}

OXAString ConfirmPostArgumentDeletion(const AdminCall& call_i)
{
    const OXAString poll = Posted(call_i.info, kPollName);
    const OXAString argument = Posted(call_i.info, kPostArgumentName);
    OXAString question("Are you sure you want to delete the ");
    question << Quoted(argument) << " post argument of the " << Quoted(poll) << " poll?";
    return Question(question, kDeletePostArgument, kListPostArguments,
                    OXAModuleHiddenField(kPollName, poll) + OXAModuleHiddenField(kPostArgumentName, argument));
}

OXAString ConfirmResponseDeletion(const AdminCall& call_i)
{
    const OXAString poll = Posted(call_i.info, kPollName);
    const OXAString argument = Posted(call_i.info, kPostArgumentName);
    const OXAString response = Posted(call_i.info, kResponseName);
    OXAString question("Are you sure you want to delete the ");
    question << Quoted(response) << " response of the " << Quoted(argument) << " post argument of the "
             << Quoted(poll) << " poll?";
    // The table name is passed on because DeleteResponse does nothing without it, and
    // ListResponses, the target of "No", would fall back a level.
    OXAString hidden = OXAModuleHiddenField(kPollName, poll);
    hidden << OXAModuleHiddenField(kPostArgumentName, argument) << OXAModuleHiddenField(kResponseName, response)
           << OXAModuleHiddenField(kDatabaseName, Posted(call_i.info, kDatabaseName));
    return Question(question, kDeleteResponse, kListResponses, hidden);
}

OXAString DisplayOptions(const AdminCall& call_i)
{
    // The options page is empty when no poll name was posted; the poll list then takes its place.
    const OXAString page = Poll_RunAdmin_DisplayPollOptions(call_i.info, call_i.definitions);
    return page.IsEmpty() ? ListPolls(call_i) : page;
}

// --- changes --------------------------------------------------------------

OXAAPI_Status CreatePoll(const AdminCall& call_i)
{
    OXAString poll;
    // A name over the stored length is ignored without an error: 25 characters pass, 26 do not.
    // Cut to fit, it would no longer match the exact comparison by which polls are found.
    if (!Poll_IsPosted(call_i.info, kPollName, poll) || poll.GetLength() > kPollNameLength)
        return kOXAStatusSuccess;
    PollDefinition definition;
    bool found = false;
    if (const OXAAPI_Status status =
            Poll_FindDefinition(call_i.info, call_i.definitions, poll, call_i.owner, definition, found))
        return status;
    // An existing poll of this name and owner stays as it is, so sending the form twice does not
    // add a second record.
    if (found)
        return kOXAStatusSuccess;
    return Poll_CreateDefinition(call_i.info, call_i.definitions, poll, call_i.owner);
}

OXAAPI_Status SetActive(const AdminCall& call_i, bool active_i)
{
    OXAString poll;
    if (!Poll_IsPosted(call_i.info, kPollName, poll))
        return kOXAStatusSuccess;
    PollDefinition definition;
    bool found = false;
    if (Poll_FindDefinition(call_i.info, call_i.definitions, poll, call_i.owner, definition, found) !=
            kOXAStatusSuccess ||
        !found)
        return kOXAStatusSuccess;
    // Writes into the record that Poll_FindDefinition made current, so nothing may move the
    // definition table's cursor between the two calls.
    return Poll_WriteActive(call_i.info, call_i.definitions, active_i);
}

// Gives SetActive the signature a kActions row needs; DeactivatePoll does the same for the
// opposite value.
OXAAPI_Status ActivatePoll(const AdminCall& call_i)
{
    return SetActive(call_i, true);
}

OXAAPI_Status DeactivatePoll(const AdminCall& call_i)
{
    return SetActive(call_i, false);
}

OXAAPI_Status DeletePoll(const AdminCall& call_i)
{
    OXAModuleInfo* info = call_i.info;
    OXAString poll;
    if (!Poll_IsPosted(info, kPollName, poll))
        return kOXAStatusSuccess;
    OXAString search = OXAModuleSearchCondition(kPollDefField_PollName, poll);
    search << " AND " << OXAModuleSearchCondition(kPollDefField_Username, call_i.owner);
    OXAGlueDBClearSearchResults(info, call_i.definitions);
    if (const OXAAPI_Status status = OXAGlueDBExecuteSearch(info, call_i.definitions, search))
        return status;
    // The engine's equality ignores letter case: only this exact poll goes,
    // and only while it is inactive.
    std::vector<OXASInt32> polls;
    // The ids are gathered first and the records deleted after the walk, so that no deletion
    // happens under the cursor that is moving through the results.
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info, call_i.definitions); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info, call_i.definitions))
        if (OXAGlueDBGetTextFieldValue(info, call_i.definitions, kPollDefField_PollName) == poll &&
            OXAGlueDBGetTextFieldValue(info, call_i.definitions, kPollDefField_Username) == call_i.owner &&
            !OXAGlueDBGetBooleanFieldValue(info, call_i.definitions, kActiveField))
            polls.push_back(OXAGlueDBGetIntegerFieldValue(info, call_i.definitions, kPollDefField_OXAID));
    OXAGlueDBClearSearchResults(info, call_i.definitions);
    // The vote table goes before the record whose id names it. Were the work cut off between the
    // two, the poll would still be listed and could be deleted again.
    for (const OXASInt32 id : polls) {
        OXAGlueDBDeleteDatabase(info, Poll_GetVoteDatabaseName(id));
        OXAGlueDBDeleteRecord(info, call_i.definitions, id);
    }
    return kOXAStatusSuccess;
}

// The poll named by the post, when it is found and may be edited (inactive).
bool FindEditablePoll(const AdminCall& call_i, PollDefinition& definition_o, OXAAPI_Status& status_o)
{
    bool found = false;
    // status_o carries the search's failure alone. A missing or active poll gives false with
    // status 0, which the changes return as it is, so the page appears again without an error.
    status_o = Poll_FindDefinition(call_i.info, call_i.definitions, Posted(call_i.info, kPollName), call_i.owner,
                                   definition_o, found);
    return status_o == kOXAStatusSuccess && found && !definition_o.active;
}

OXAAPI_Status AddPostArgument(const AdminCall& call_i)
{
    OXAString poll, argument;
    if (!Poll_IsPosted(call_i.info, kPollName, poll) || !Poll_IsPosted(call_i.info, kPostArgumentName, argument))
        return kOXAStatusSuccess;
    PollDefinition definition;
    OXAAPI_Status status = kOXAStatusSuccess;
    size_t position = 0;
    if (!FindEditablePoll(call_i, definition, status) || !IsListableName(argument) ||
        FindEntry(definition.postArguments, argument, position))
        return status;
    // The stored response lists may be fewer than the post arguments. With 3 arguments and 1 list,
    // this fills up to 3, and the two additions below make 4 and 4; without it the new empty list
    // would stand second and pair with the wrong argument.
    definition.responses.resize(definition.postArguments.size());
    definition.postArguments.push_back(argument);
    definition.responses.emplace_back();
    return Poll_WriteLists(call_i.info, call_i.definitions, definition);
}

OXAAPI_Status DeletePostArgument(const AdminCall& call_i)
{
    OXAString poll, argument;
    if (!Poll_IsPosted(call_i.info, kPollName, poll) || !Poll_IsPosted(call_i.info, kPostArgumentName, argument))
        return kOXAStatusSuccess;
    PollDefinition definition;
    OXAAPI_Status status = kOXAStatusSuccess;
    if (!FindEditablePoll(call_i, definition, status))
        return status;
    // The copy receives the shortened lists, while the original stays complete to walk through and
    // to derive the vanishing vote fields from.
    PollDefinition changed = definition;
    changed.postArguments.clear();
    changed.responses.clear();
    std::vector<OXAString> goneFields;
    for (size_t i = 0; i < definition.postArguments.size(); ++i) {
        // Deleting "q2" from "Q1", "Q2", "Q3" leaves "Q1" and "Q3" with their own response lists.
        // The vote fields of "Q2" are named from its stored spelling, not from the posted one.
        if (SameName(definition.postArguments[i], argument)) {
            for (const OXAString& response : definition.ResponsesAt(i))
                goneFields.push_back(Poll_GetFieldName(definition.postArguments[i], response));
            continue;
        }
        changed.postArguments.push_back(definition.postArguments[i]);
        // ResponsesAt gives an empty list past the stored ones, so both vectors grow together and
        // stay matched by position.
        changed.responses.push_back(definition.ResponsesAt(i));
    }
    // Equal sizes mean no entry matched, so nothing is written.
    if (changed.postArguments.size() == definition.postArguments.size())
        return kOXAStatusSuccess;
    if ((status = Poll_WriteLists(call_i.info, call_i.definitions, changed)))
        return status;
    // The removed question's counts go with it; a field left behind is
    // never counted, since no response names it.
    if ((status = Poll_ChangeVoteFields(call_i.info, call_i.services, definition, goneFields, {})))
        return ReportVoteFieldFailure(call_i.info, status);
    return kOXAStatusSuccess;
}

// What a response's add or delete posts, and where it stands in the poll.
struct ResponseChange
{
    OXAString argument, response;
    PollDefinition definition;
    bool hasPosition = false;
    // Valid only while hasPosition is true; it then indexes both the post arguments and the
    // response lists of the definition.
    size_t position = 0;
};

// False means the caller stops and returns status_o, which is 0 when a field is missing or the
// poll may not be edited. An unknown post argument still gives true, so callers have to look at
// hasPosition before they use position.
bool ReadResponseChange(const AdminCall& call_i, ResponseChange& change_o, OXAAPI_Status& status_o)
{
    status_o = kOXAStatusSuccess;
    OXAString poll, database;
    if (!Poll_IsPosted(call_i.info, kPollName, poll) ||
        !Poll_IsPosted(call_i.info, kPostArgumentName, change_o.argument) ||
        !Poll_IsPosted(call_i.info, kDatabaseName, database) ||
        !Poll_IsPosted(call_i.info, kResponseName, change_o.response))
        return false;
    if (!FindEditablePoll(call_i, change_o.definition, status_o))
        return false;
    change_o.hasPosition = FindEntry(change_o.definition.postArguments, change_o.argument, change_o.position);
    // The stored spelling replaces the posted one, so the vote field's name is built from the name
    // the poll itself uses.
    if (change_o.hasPosition)
        change_o.argument = change_o.definition.postArguments[change_o.position];
    // Makes responses[position] exist even when fewer lists than post arguments are stored; both
    // response changes index it directly.
    change_o.definition.responses.resize(change_o.definition.postArguments.size());
    return true;
}

OXAAPI_Status AddResponse(const AdminCall& call_i)
{
    ResponseChange change;
    OXAAPI_Status status = kOXAStatusSuccess;
    if (!ReadResponseChange(call_i, change, status) || !change.hasPosition || !IsListableName(change.response))
        return status;
    const OXAString field = Poll_GetFieldName(change.argument, change.response);
    // A reference into the definition: the response appended to it below is what Poll_WriteLists
    // then stores.
    std::vector<OXAString>& responses = change.definition.responses[change.position];
    size_t existing = 0;
    // The vote field is added if it is missing and left with its counts if it exists, because it
    // is not named among the removed ones.
    if (FindEntry(responses, change.response, existing)) {
        // Already there: only its field is brought in line.
        if ((status = Poll_ChangeVoteFields(call_i.info, call_i.services, change.definition, {}, {field})))
            return ReportVoteFieldFailure(call_i.info, status);
        return kOXAStatusSuccess;
    }
    // A field left from earlier counts starts afresh with the response.
    if ((status = Poll_ChangeVoteFields(call_i.info, call_i.services, change.definition, {field}, {field})))
        return ReportVoteFieldFailure(call_i.info, status);
    responses.push_back(change.response);
    if ((status = Poll_WriteLists(call_i.info, call_i.definitions, change.definition))) {
        // The lists still lack the response, so its new field is taken away again. The status of
        // the failed write is returned, not that of this step.
        Poll_ChangeVoteFields(call_i.info, call_i.services, change.definition, {field}, {});
        return status;
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status DeleteResponse(const AdminCall& call_i)
{
    ResponseChange change;
    OXAAPI_Status status = kOXAStatusSuccess;
    if (!ReadResponseChange(call_i, change, status))
        return status;
    const OXAString field = Poll_GetFieldName(change.argument, change.response);
    std::vector<OXAString> kept;
    // Builds the list without the response, in its old order. With an unknown post argument it
    // stays empty and is not used.
    if (change.hasPosition)
        for (const OXAString& response : change.definition.responses[change.position])
            if (!SameName(response, change.response))
                kept.push_back(response);
    // Runs even when the response is not in the list, so a field left without its response can
    // still be removed by naming it.
    if ((status = Poll_ChangeVoteFields(call_i.info, call_i.services, change.definition, {field}, {})))
        return ReportVoteFieldFailure(call_i.info, status);
    // Nothing was taken out of the list, so the definition needs no write. hasPosition is tested
    // first because position has no meaning without it.
    if (!change.hasPosition || kept.size() == change.definition.responses[change.position].size())
        return kOXAStatusSuccess;
    change.definition.responses[change.position] = kept;
    if ((status = Poll_WriteLists(call_i.info, call_i.definitions, change.definition))) {
        // The stored lists still name the response, so its field is added again, as a new one
        // without the former counts.
        Poll_ChangeVoteFields(call_i.info, call_i.services, change.definition, {}, {field});
        return status;
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status SaveOptions(const AdminCall& call_i)
{
    return Poll_RunAdmin_SavePollOptions(call_i.info, call_i.definitions);
}

// Poll_RunAdmin reads a row in this order: the origin check if changes is set, the definition
// table if opensDefinitions is set, then change, then page. A new action that writes anything must
// set changes, or a post from another site would carry it out.
struct Action
{
    OXAUInt32 code;
    // May be false only where neither change nor page uses AdminCall::definitions, as with the
    // three confirmation pages.
    bool opensDefinitions;
    bool changes; // refused when posted from another site
    // Null for an action that merely shows a page.
    Change change;
    Page page;
};

// clang-format off
const Action kActions[] = {
    // code                         opens  changes  change               page
    {kListPolls,                    true,  false,   nullptr,             ListPolls},
    {kCreatePoll,                   true,  true,    CreatePoll,          ListPolls},
    {kConfirmPollDeletion,          false, false,   nullptr,             ConfirmPollDeletion},
    {kDeletePoll,                   true,  true,    DeletePoll,          ListPolls},
    {kDisplayOptions,               true,  false,   nullptr,             DisplayOptions},
    {kListPostArguments,            true,  false,   nullptr,             ListPostArguments},
    {kAddPostArgument,              true,  true,    AddPostArgument,     ListPostArguments},
    {kDeletePostArgument,           true,  true,    DeletePostArgument,  ListPostArguments},
    {kConfirmPostArgumentDeletion,  false, false,   nullptr,             ConfirmPostArgumentDeletion},
    {kListResponses,                true,  false,   nullptr,             ListResponses},
    {kAddResponse,                  true,  true,    AddResponse,         ListResponses},
    {kDeleteResponse,               true,  true,    DeleteResponse,      ListResponses},
    {kConfirmResponseDeletion,      false, false,   nullptr,             ConfirmResponseDeletion},
    {kSaveOptions,                  true,  true,    SaveOptions,         ListPolls},
    {kActivatePoll,                 true,  true,    ActivatePoll,        ListPolls},
    {kDeactivatePoll,               true,  true,    DeactivatePoll,      ListPolls},
};
// clang-format on

const Action& FindAction(OXAUInt32 code_i)
{
    for (const Action& action : kActions)
        if (action.code == code_i)
            return action;
    // The first row answers unknown codes, so it has to stay one that changes nothing.
    return kActions[0];
}

} // namespace

OXAString Poll_AdminOwner(OXAModuleInfo* info_i)
{
    OXAString owner;
    OXAGlueGetTagParameter(info_i, OXAStringID("username", kOXAIgnoreCase), 0, owner, OXAString(kPollDefaultUsername));
    // Poll_RunCollect unmarks its "username" in the same way. Without this step the two could hold
    // different bytes for one owner, and a poll created here would not be found when votes arrive.
    OXAInertText::Unmark(owner);
    return owner;
}

bool Poll_IsPosted(OXAModuleInfo* info_i, const char* name_i, OXAString& value_o)
{
    return OXAGlueGetPostArgument(info_i, name_i, 0, value_o, OXAString());
}

OXAString Poll_AdminButton(OXAUInt32 code_i, const char* label_i)
{
    return OXAModuleSubmitButton(kPollAdminPostArgumentPrefix_Action, code_i, label_i);
}

OXAAPI_Status Poll_RunAdmin(OXAModuleInfo* info_i, const DatabaseServices& services_i, OXAString& output_io)
{
    if (const OXAAPI_Status status = OXAModuleRequireAdministrator(info_i, output_io))
        return status;
    const Action& action =
        FindAction(OXAModuleGetAdministrationAction(info_i, kPollAdminPostArgumentPrefix_Action, kListPolls));
    // A form on another site that the administrator's browser posts here
    // carries the cached credentials: nothing changes for it.
    if (action.changes && OXAModuleRefusesChangeFromAnotherSite(info_i))
        return OXAModuleReportChangeFromAnotherSite(info_i);

    // Declared outside the condition so that the opened table lasts through the change and the
    // page.
    OpenedDatabase definitions(info_i);
    if (action.opensDefinitions)
        if (const OXAAPI_Status status = Poll_OpenDefinitions(info_i, services_i, definitions))
            return status;
    const AdminCall call = {info_i, services_i, definitions.ID(), Poll_AdminOwner(info_i)};
    // The change runs before the page, which thus shows the new state. The page is built after a
    // failed change too, and the failure is still returned.
    const OXAAPI_Status status = action.change ? action.change(call) : kOXAStatusSuccess;
    output_io = action.page(call);
    return status;
}
