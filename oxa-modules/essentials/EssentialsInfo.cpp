// oxaInfoDumper (a table of everything a tag can see, for a site builder
// looking at a page) and the "logEntry" action (a client's line in the
// server's main log).
#include "EssentialsPageTools.h"

#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

namespace {

// "built-", the build date ("Dec  5 2026") and time.
constexpr char kBuildID[] = "built-" __DATE__ "-" __TIME__;
// A plain literal with no markup characters, so ProcessInfoDumper passes it to its row without
// encoding.
constexpr char kOXAVersion[] = "3.2.3";

// The CGI variables the dump shows, in its order.
const char* const kVariableTable[] = {
    "AUTH_TYPE",       "CONTENT_LENGTH", "CONTENT_TYPE", "GATEWAY_INTERFACE", "HTTP_ACCEPT",
    "HTTP_REFERER",    "HTTP_USER_AGENT", "PATH_INFO",  "QUERY_STRING",      "REMOTE_ADDR",
    "REMOTE_HOST",     "REMOTE_IDENT",   "REMOTE_USER", "REQUEST_METHOD",    "SCRIPT_NAME",
    "SERVER_PORT",     "SERVER_PROTOCOL", "SERVER_NAME", "SERVER_SOFTWARE",
};
// The front end keeps the Basic password there.
constexpr char kPasswordVariable[] = "AUTH_TYPE";
// Fixed at eight asterisks, so the shown text gives away neither the secret nor its length.
constexpr char kMask[] = "********";

// Shared by PairList::Add, which starts each pair with it, and BuildInfoDumperTableRow, which
// looks for it before adding its own. Changing it in one place only would double the space or lose
// it.
constexpr char kNonBreakingSpace[] = "&nbsp;";

const OXAString kLogEntryPathArgument_Type("type");
const OXAString kLogEntryPathArgument_Entry("entry");
const OXAStringID kLogEntry_TypeNote("note", kOXAIgnoreCase);
const OXAStringID kLogEntry_TypeWarning("warning", kOXAIgnoreCase);
const OXAStringID kLogEntry_TypeError("error", kOXAIgnoreCase);
const OXAStringID kLogEntry_TypeFailure("failure", kOXAIgnoreCase);
// Counted by GetLength on the entry alone. An entry of length 1200 loses its last 200 and keeps
// the first 1000.
constexpr OXAUInt32 kLargestLogEntry = 1000;

// A value whose name says it is a secret (a password field, a pass phrase)
// is shown masked.
bool NamesASecret(const OXAString& name_i)
{
    // Only tells Find where to put the position; the answer is whether either word occurs anywhere
    // in the name, in any case. "UserPassword" and "client_secret" match, and so does "compass",
    // which errs on the side of hiding.
    OXAUInt32 found = 0;
    return name_i.Find("pass", 0, kOXAToEnd, kOXAIgnoreCase, found)
           || name_i.Find("secret", 0, kOXAToEnd, kOXAIgnoreCase, found);
}

// "&nbsp;name=\"value\"<br>" per pair, both encoded, the last "<br>" cut.
class PairList
{
public:
    // Appends one pair; both name and value are encoded here, so the caller passes raw text and
    // must not encode the finished list again.
    void Add(const OXAString& name_i, const OXAString& value_i)
    {
        // A secret that is empty is shown empty, not masked, so the page still tells a blank
        // password field from a filled one. For "color" and "red" the pair reads color="red"; for
        // "password" and "x" it reads password="********".
        myText << kNonBreakingSpace << OXAStringUtility::GetHTMLEncodedString(name_i) << "=\""
               << (NamesASecret(name_i) && value_i.IsNotEmpty() ? OXAString(kMask)
                                                                 : OXAStringUtility::GetHTMLEncodedString(value_i))
               << "\"<br>";
    }
    OXAString Text() const
    {
        // Works on a copy, so asking for the text does not change the list and more pairs may be
        // added afterwards.
        OXAString text = myText;
        // An empty list has no break tag to cut, and its text stays empty. The 4 in the trim is
        // the length of that tag.
        if (text.EndsWith("<br>"))
            text.TrimRight(4);
        return text;
    }

private:
    OXAString myText;
};

// The string helper is called with an OXAUInt32, so the glue's unsigned int counts and IDs are
// cast here in one place.
OXAString Decimal(unsigned int value_i)
{
    return OXAStringUtility::GetStringRepresentation(static_cast<OXAUInt32>(value_i));
}

// The count row and the list row of one set of pairs.
void AppendPairRows(unsigned int& rowCounter_io, const char* label_i, unsigned int count_i, const PairList& list_i,
                    OXAString& output_io)
{
    // The count is the number the glue reported, not the number of pairs added. If a lookup failed
    // part way, the list is shorter than the count above it.
    output_io << BuildInfoDumperTableRow(rowCounter_io, OXAString(label_i) + " Count", Decimal(count_i));
    output_io << BuildInfoDumperTableRow(rowCounter_io, OXAString(label_i) + " List", list_i.Text());
}

} // namespace

// Builds one label and value row and moves the caller's counter on by one. Both texts go in as
// they stand, so the caller must already have encoded anything that came from a request.
OXAString BuildInfoDumperTableRow(unsigned int& rowCounter_io, const OXAString& label_i, const OXAString& value_i)
{
    // Even rows get the lighter grey and odd rows the darker one: the first row, with counter 0,
    // is #CCCCCC and the next is #AAAAAA. This is why one counter has to run through the whole
    // table.
    const char* colour = rowCounter_io % 2 == 0 ? "#CCCCCC" : "#AAAAAA";
    ++rowCounter_io;
    OXAString row("\r\n<tr>");
    row << "<td width=\"35%\" valign=\"top\" bgcolor=\"" << colour << "\">&nbsp;<b>" << label_i << "</b></td>"
        << "<td width=\"65%\" valign=\"top\" bgcolor=\"" << colour << "\">";
    // A pair list already starts with the space and gets no second one. An empty value does get
    // it, so its cell is never without content.
    if (!value_i.BeginsWith(kNonBreakingSpace, kOXAIgnoreCase))
        row += kNonBreakingSpace;
    row << value_i << "</td>" << "</tr>";
    return row;
}

OXAAPI_Status ProcessInfoDumper(OXAModuleInfo* info_i, OXAString& output_io)
{
    // Every value is encoded: request data shows as text, and nothing in it
    // can close the do-not-process block early.
    auto encoded = [](const OXAString& text_i) { return OXAStringUtility::GetHTMLEncodedString(text_i); };
    // Assigned, not appended, so whatever the caller had in the output is dropped. The block
    // opened here is closed after the table, and the rows in between must hold encoded text only.
    output_io = "\r\n<oxaDoNotProcess>\r\n";
    output_io += "<table width=\"100%\" border=\"1\" cellspacing=\"2\" cellpadding=\"2\">";
    // The one counter for the whole table; each row call takes it by reference and increments it,
    // which keeps the stripes alternating across the sections.
    unsigned int row = 0;
    output_io << BuildInfoDumperTableRow(row, "Build ID", encoded(kBuildID));
    output_io << BuildInfoDumperTableRow(row, "Page ID", Decimal(OXAGlueGetPageID(info_i)));
    output_io << BuildInfoDumperTableRow(row, "OXA Version", kOXAVersion);
    output_io << BuildInfoDumperTableRow(row, "OXA Region Path", encoded(OXAGlueGetAdminRegionPath(info_i)));
    output_io << BuildInfoDumperTableRow(row, "Virtual Host Name", encoded(OXAGlueGetVirtualHost(info_i)));

    // Each of the four sets below is read the same way: ask for the count, then fetch by index.
    // The index test comes first in the loop condition, so no fetch is made past the count, and a
    // failed fetch ends the loop.
    const unsigned int parameterCount = OXAGlueGetTagParameterCount(info_i);
    PairList parameters;
    // Tag parameter names come back as OXAStringID, unlike the names in the other three sets, so
    // GetString is needed to get text for the list.
    OXAStringID parameterName;
    OXAString value;
    for (unsigned int i = 0; i < parameterCount && OXAGlueGetTagParameterByIndex(info_i, i, parameterName, value); ++i)
        parameters.Add(parameterName.GetString(), value);
    output_io << BuildInfoDumperTableRow(row, "Parameter Count", Decimal(parameterCount));
    // The list goes in unencoded by this function because PairList has encoded each name and value
    // already; a second pass would show the entities as literal text.
    output_io << BuildInfoDumperTableRow(row, "Parameter List", parameters.Text());
    output_io << BuildInfoDumperTableRow(row, "Tag Body", encoded(OXAGlueGetTagBody(info_i)));

    // Reused with "value" as the receiving buffer of the next three loops. PairList copies what it
    // needs into its own text, so overwriting them on the next fetch is harmless.
    OXAString name;
    const unsigned int variableCount = OXAGlueGetPageVariableCount(info_i);
    PairList variables;
    for (unsigned int i = 0; i < variableCount && OXAGlueGetPageVariableByIndex(info_i, i, name, value); ++i)
        variables.Add(name, value);
    AppendPairRows(row, "Page Variable", variableCount, variables, output_io);

    const unsigned int postCount = OXAGlueGetPostArgumentCount(info_i);
    PairList posted;
    for (unsigned int i = 0; i < postCount && OXAGlueGetPostArgumentByIndex(info_i, i, name, value); ++i)
        posted.Add(name, value);
    AppendPairRows(row, "HTML POST Argument", postCount, posted, output_io);

    const unsigned int pathCount = OXAGlueGetPathArgumentCount(info_i);
    PairList path;
    for (unsigned int i = 0; i < pathCount && OXAGlueGetPathArgumentByIndex(info_i, i, name, value); ++i)
        path.Add(name, value);
    AppendPairRows(row, "URL Path Argument", pathCount, path, output_io);

    for (const char* variable : kVariableTable) {
        // The rows follow the table's order, and a variable gets its row even when its value is
        // empty.
        value = OXAGlueGetCGIEnvironmentVariable(info_i, variable);
        // The value is replaced before the row is built, so the password never reaches the output.
        // An empty value is left alone, which shows that no password was sent.
        if (OXAString(variable) == kPasswordVariable && value.IsNotEmpty())
            value = kMask;
        output_io << BuildInfoDumperTableRow(row, OXAString("CGI ") + variable, encoded(value));
    }
    output_io += "\r\n</table>";
    output_io += "\r\n</oxaDoNotProcess>\r\n";
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessLogEntryAction(OXAModuleInfo* info_i, OXAString& output_io)
{
    // The action produces no page text on any path; its whole effect is the line in the log.
    output_io.Empty();
    OXAString typeText, entry;
    // A missing "type" counts as "note". The entry itself has no default: without one the action
    // ends quietly with success.
    OXAGlueGetPathArgument(info_i, kLogEntryPathArgument_Type, 0, typeText, OXAString("note"));
    if (!OXAGlueGetPathArgument(info_i, kLogEntryPathArgument_Entry, 0, entry, OXAString()))
        return kOXAStatusSuccess;
    // An entry of a bounded size; the log keeps it on one line.
    if (entry.GetLength() > kLargestLogEntry)
        entry.TrimRight(entry.GetLength() - kLargestLogEntry);
    // The sender's address is put in front after the entry was cut, so a long entry cannot push it
    // out. The logged line may therefore be longer than the entry limit by the length of this
    // prefix.
    const OXAString text = "(From: " + OXAGlueGetCGIEnvironmentVariable(info_i, "REMOTE_ADDR") + ") " + entry;
    // Compared without regard to case, so "Warning" and "warning" reach the same log call. A type
    // that is none of the four writes nothing, and the action still reports success.
    const OXAStringID type(typeText, kOXAIgnoreCase);
    if (type == kLogEntry_TypeNote)
        OXAGlueAddNoteToServerLog(info_i, text);
    else if (type == kLogEntry_TypeWarning)
        OXAGlueAddWarningToServerLog(info_i, text);
    else if (type == kLogEntry_TypeError)
        OXAGlueAddErrorToServerLog(info_i, text);
    else if (type == kLogEntry_TypeFailure)
        OXAGlueAddFailureToServerLog(info_i, text);
    return kOXAStatusSuccess;
}
