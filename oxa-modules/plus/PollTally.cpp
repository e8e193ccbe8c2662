// <oxaPoll mode="tally">: a poll's counts as HTML bar graphs.
//
// Bars are horizontal when "BarGraphWidth" (W) is at most "BarGraphLength"
// (L), vertical otherwise. A bar's extent is count / base, rounded to 8
// fraction digits, times L (horizontal) or W (vertical), in decimal
// arithmetic; the base is "VoteCount" for percentages ("TallyMethod" 1) and
// "MaximumFieldValue" for totals. A positive count over a base of 0 has no
// value: its extent (and percentage) is written as an empty text.
//
// Colours come from the poll's cycle of eight 4-bit colour numbers (a stored
// 0 is colour 1 everywhere); its cursor skips positions holding 0. Numbers
// above 8 name no colour field and give an empty colour.
//
// Labels and colours are written as stored (the administration's HTML), but
// nothing in the graph runs as an engine tag.
#include "Poll.h"

#include "OXADatabaseNames.h"
#include "OXAInertText.h"
#include "OXAStringUtility.h"

namespace {

const char kNoResponse[] = "No Response";
constexpr OXAUInt32 kDefaultColorCycle = 0x11111111;

OXAString GetParameter(OXAModuleInfo* info_i, const char* name_i, const char* default_i)
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, OXAString(default_i));
    return value;
}

// A stored text (a response name, a colour) as the graph writes it: its HTML
// as stored, no engine tag in it.
OXAString Shown(const OXAString& stored_i)
{
    OXAString shown(stored_i);
    OXAStringUtility::NeutralizeEngineTags(shown);
    return shown;
}

OXAString Decimal(OXAUInt32 value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i);
}

// The walk through the colour cycle, or the one colour the tag gives.
class ColorCursor
{
public:
    ColorCursor(const PollDefinition& definition_i, const OXAString& color_i)
        : myDefinition(definition_i), myColor(color_i),
          myCycle(definition_i.colorCycle ? definition_i.colorCycle : kDefaultColorCycle)
    {
    }

    // The next position's colour; a cycle of zeros has none.
    OXAString Advance()
    {
        if (myColor.IsNotEmpty())
            return myColor;
        for (int step = 0; step < 8; ++step) {
            myPosition = myPosition % 8 + 1;
            const OXAUInt32 number = (myCycle >> (4 * (myPosition - 1))) & 0xF;
            if (number != 0)
                return number <= 8 ? Shown(myDefinition.colors[number - 1]) : OXAString();
        }
        return OXAString();
    }

private:
    const PollDefinition& myDefinition;
    OXAString myColor;
    OXAUInt32 myCycle;
    OXAUInt32 myPosition = 0; // before position 1
};

class Graph
{
public:
    Graph(const PollDefinition& definition_i, OXASInt32 voteCount_i, OXASInt32 maximum_i,
          const OXAString& cellWidth_i)
        : myDefinition(definition_i), myVoteCount(voteCount_i),
          myPercentage(definition_i.tallyMethod == 1), myBase(myPercentage ? voteCount_i : maximum_i),
          myVertical(definition_i.barGraphWidth > definition_i.barGraphLength), myCellWidth(cellWidth_i)
    {
    }

    bool IsVertical() const { return myVertical; }
    OXASInt32 VoteCount() const { return myVoteCount; }

    // A bar of a graph of several bars: a row, or a cell of the one row.
    OXAString Bar(const OXAString& label_i, OXASInt32 count_i, const OXAString& color_i) const
    {
        OXAString bar;
        if (!myVertical) {
            bar << "\r\n<tr>" << "\r\n<td width=\"" << myCellWidth << "\">" << label_i << "\r\n</td>" << "\r\n<td>"
                << "\r\n<table><tr><td>" << "\r\n<table><tr><td width=\"" << Extent(count_i) << "\" height=\""
                << Decimal(myDefinition.barGraphWidth) << "\" bgcolor=\"" << color_i
                << "\"><table><tr><td></td></tr></table></td></tr></table>" << "\r\n</td><td>" << Text(count_i)
                << "\r\n</td></tr></table>" << "\r\n</td>" << "\r\n</tr>";
        } else {
            bar << "\r\n<td valign=\"bottom\">" << "\r\n<table width=\"" << myCellWidth << "\">" << "\r\n<tr>"
                << "\r\n<td align=\"center\">" << VerticalColumn(count_i, color_i) << "\r\n</td>" << "\r\n</tr>"
                << "\r\n<tr>" << "\r\n<td align=\"center\">" << label_i << "\r\n</td>" << "\r\n</tr>"
                << "\r\n</table>" << "\r\n</td>";
        }
        return bar;
    }

    // The one bar of a response or of the non-responses, without a label.
    OXAString SingleBar(OXASInt32 count_i, const OXAString& color_i) const
    {
        OXAString bar;
        if (!myVertical) {
            bar << "\r\n<table>\r\n\t<tr>\r\n\t\t<td>" << "\r\n\t\t\t<table>\r\n\t\t\t\t<tr>\r\n\t\t\t\t\t<td width=\""
                << Extent(count_i) << "\" height=\"" << Decimal(myDefinition.barGraphWidth) << "\" bgcolor=\""
                << color_i << "\"><table><tr><td></td></tr></table>\r\n\t\t\t\t\t</td>\r\n\t\t\t\t</tr>\r\n\t\t\t</table>"
                << "\r\n\t\t</td>\r\n\t\t<td>\r\n\t\t\t" << Text(count_i) << "\r\n\t\t</td>\r\n\t</tr>\r\n</table>";
        } else {
            bar << "\r\n<table>" << "\r\n<tr>" << "\r\n<td align=\"center\">" << VerticalColumn(count_i, color_i)
                << "\r\n</td>" << "\r\n</tr>" << "\r\n</table>";
        }
        return bar;
    }

private:
    // The text above the bar and the bar, in a table of their own.
    OXAString VerticalColumn(OXASInt32 count_i, const OXAString& color_i) const
    {
        OXAString column;
        column << "\r\n<table><tr><td align=\"center\">" << Text(count_i) << "\r\n</td></tr>"
               << "\r\n<tr><td align=\"center\">" << "\r\n<table><tr><td width=\""
               << Decimal(myDefinition.barGraphLength) << "\" height=\"" << Extent(count_i) << "\" bgcolor=\""
               << color_i << "\"><table><tr><td></td></tr></table></td></tr></table>" << "\r\n</td></tr></table>";
        return column;
    }

    // count / base rounded to 8 fraction digits; no value for a positive
    // count over nothing (the division is not made, so nothing is logged).
    OXANumber Quotient(OXASInt32 count_i) const
    {
        if (count_i == 0)
            return OXANumber(0);
        if (myBase == 0)
            return OXANumber();
        OXANumber quotient(static_cast<int>(count_i));
        quotient /= OXANumber(static_cast<int>(myBase));
        return quotient;
    }

    OXAString Extent(OXASInt32 count_i) const
    {
        OXANumber extent = Quotient(count_i);
        extent *= OXANumber(myVertical ? myDefinition.barGraphWidth : myDefinition.barGraphLength);
        return extent.GetStringRepresentation();
    }

    OXAString Text(OXASInt32 count_i) const
    {
        if (!myPercentage)
            return OXAStringUtility::GetStringRepresentation(count_i);
        OXANumber percentage = Quotient(count_i);
        percentage *= OXANumber(100);
        return percentage.GetStringRepresentation(1, true) + "%";
    }

    const PollDefinition& myDefinition;
    OXASInt32 myVoteCount;
    bool myPercentage;
    OXASInt32 myBase;
    bool myVertical;
    OXAString myCellWidth;
};

// The count of the response's vote field; false when the table has none.
bool ReadCount(OXAModuleInfo* info_i, OXAUInt32 votesID_i, const OXAString& field_i, OXASInt32& count_o)
{
    OXAUInt32 descriptor = 0;
    if (OXAGlueDBGetFieldInfo(info_i, votesID_i, field_i, descriptor) != kOXAStatusSuccess)
        return false;
    count_o = OXAGlueDBGetIntegerFieldValue(info_i, votesID_i, field_i);
    return true;
}

// The bars of the post argument at that position: one per response with a
// vote field, and "No Response" for the votes that named none of them.
void AppendPostArgument(OXAModuleInfo* info_i, OXAUInt32 votesID_i, const Graph& graph_i,
                        const PollDefinition& definition_i, size_t position_i, const OXAString& postArgument_i,
                        ColorCursor& cursor_io, OXAString& graph_io)
{
    const bool perPostArgument = definition_i.colorCycleMethod == 0;
    bool advanced = false;
    OXAString color;
    const auto next = [&]() {
        if (!perPostArgument || !advanced)
            color = cursor_io.Advance();
        advanced = true;
        return color;
    };
    OXASInt32 sum = 0;
    for (const OXAString& response : definition_i.ResponsesAt(position_i)) {
        OXASInt32 count = 0;
        if (!ReadCount(info_i, votesID_i, Poll_GetFieldName(postArgument_i, response), count))
            continue;
        sum += count;
        graph_io << graph_i.Bar(Shown(response), count, next());
    }
    const OXASInt32 unanswered = graph_i.VoteCount() - sum;
    if (unanswered >= 1)
        graph_io << graph_i.Bar(kNoResponse, unanswered, next());
}

OXAString Open(const Graph& graph_i)
{
    return graph_i.IsVertical() ? "<table><tr>" : "<table>";
}

OXAString Close(const Graph& graph_i)
{
    return graph_i.IsVertical() ? "</tr>\r\n</table>" : "\r\n</table>";
}

OXAString Poll_RunTally_TallyAll(OXAModuleInfo* info_i, OXAUInt32 votesID_i, const Graph& graph_i,
                                 const PollDefinition& definition_i, ColorCursor& cursor_io)
{
    OXAString graph = Open(graph_i);
    for (size_t position = 0; position < definition_i.postArguments.size(); ++position) {
        if (position > 0)
            graph << (graph_i.IsVertical() ? "<td width=\"35\">&nbsp;</td>" : "<tr><td colspan=\"2\">&nbsp;</td></tr>");
        AppendPostArgument(info_i, votesID_i, graph_i, definition_i, position, definition_i.postArguments[position],
                           cursor_io, graph);
    }
    return graph + Close(graph_i);
}

OXAString Poll_RunTally_TallyPostArgument(OXAModuleInfo* info_i, OXAUInt32 votesID_i, const Graph& graph_i,
                                          const PollDefinition& definition_i, const OXAString& postArgument_i,
                                          ColorCursor& cursor_io)
{
    OXAString graph = Open(graph_i);
    for (size_t position = 0; position < definition_i.postArguments.size(); ++position) {
        if (definition_i.postArguments[position].CompareTo(postArgument_i, kOXAIgnoreCase) == kOXAEqual) {
            AppendPostArgument(info_i, votesID_i, graph_i, definition_i, position, postArgument_i, cursor_io, graph);
            break;
        }
    }
    return graph + Close(graph_i);
}

OXAAPI_Status Poll_RunTally_TallyResponse(OXAModuleInfo* info_i, OXAUInt32 votesID_i, const Graph& graph_i,
                                          const OXAString& postArgument_i, const OXAString& response_i,
                                          ColorCursor& cursor_io, OXAString& output_io)
{
    OXASInt32 count = 0;
    if (!ReadCount(info_i, votesID_i, Poll_GetFieldName(postArgument_i, response_i), count)) {
        OXAString message("The &quot;");
        message << OXAStringUtility::GetHTMLEncodedString(response_i) << "&quot; response of the &quot;"
                << OXAStringUtility::GetHTMLEncodedString(postArgument_i) << "&quot; post argument could not be found.";
        OXAGlueSetErrorInformation(info_i, message, "Please verify that both values are spelled properly.");
        return kOXAStatusGeneralError;
    }
    output_io = graph_i.SingleBar(count, cursor_io.Advance());
    return kOXAStatusSuccess;
}

// A field name as the engine keeps it, without its quoting.
OXAString StoredFieldName(const OXAString& name_i)
{
    OXAString stored = OXADatabaseNames::NormalizeFieldName(name_i);
    stored.ReplaceAll('`', OXAString());
    return stored;
}

OXAString Poll_RunTally_TallyNoResponse(OXAModuleInfo* info_i, OXAUInt32 votesID_i, const Graph& graph_i,
                                        const OXAString& postArgument_i, ColorCursor& cursor_io)
{
    // Every vote field of the post argument, listed responses or not.
    const OXAString prefix = StoredFieldName(postArgument_i + kPollFieldNameDelimiter);
    OXASInt32 sum = 0;
    OXAString name;
    OXAUInt32 descriptor = 0;
    for (OXAUInt32 index = 0;
         OXAGlueDBGetFieldInfo(info_i, votesID_i, index, name, descriptor) == kOXAStatusSuccess; ++index) {
        if (StoredFieldName(name).BeginsWith(prefix, kOXAIgnoreCase))
            sum += OXAGlueDBGetIntegerFieldValue(info_i, votesID_i, name);
    }
    const OXASInt32 unanswered = graph_i.VoteCount() - sum;
    return graph_i.SingleBar(unanswered > 0 ? unanswered : 0, cursor_io.Advance());
}

} // namespace

OXAAPI_Status Poll_RunTally(OXAModuleInfo* info_i, const DatabaseServices& services_i, OXAString& output_io)
{
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, OXAStringID("name", kOXAIgnoreCase), 0, name))
        return kOXAStatusMissingRequiredParameter;
    // Names compare, and make field names, as their exact bytes.
    OXAInertText::Unmark(name);
    const OXAString owner = OXAInertText::Unmarked(GetParameter(info_i, "username", kPollDefaultUsername));
    const OXAString postArgument = OXAInertText::Unmarked(GetParameter(info_i, "postArgumentName", ""));
    const OXAString response = OXAInertText::Unmarked(GetParameter(info_i, "responseName", ""));
    const OXAString color = GetParameter(info_i, "color", "");
    const OXAString cellWidth = GetParameter(info_i, "responseNameCellWidth", "125");

    OpenedDatabase definitions(info_i);
    if (const OXAAPI_Status status = Poll_OpenDefinitions(info_i, services_i, definitions))
        return status;
    PollDefinition definition;
    bool found = false;
    if (Poll_FindDefinition(info_i, definitions.ID(), name, owner, definition, found) != kOXAStatusSuccess)
        return kOXAStatusSuccess;
    if (!found)
        return Poll_ReportUndefined(info_i);
    // Opening the votes may undo a change cut short.
    const PollLock lock(info_i, definition.id);
    if (!lock.IsHeld())
        return kOXAStatusSuccess;
    OpenedDatabase votes(info_i);
    if (Poll_OpenVotes(info_i, services_i, votes, definition) != kOXAStatusSuccess)
        return kOXAStatusSuccess;
    const OXAUInt32 id = votes.ID();
    OXAAPI_Status result = kOXAStatusSuccess;
    if (!Poll_FindTallyRecord(info_i, id, name, owner, result))
        return kOXAStatusSuccess;

    const Graph graph(definition, OXAGlueDBGetIntegerFieldValue(info_i, id, kPollField_VoteCount),
                      OXAGlueDBGetIntegerFieldValue(info_i, id, kPollField_MaximumFieldValue), cellWidth);
    ColorCursor cursor(definition, color);
    OXAString text;
    if (postArgument.IsEmpty())
        text = Poll_RunTally_TallyAll(info_i, id, graph, definition, cursor);
    else if (response.IsEmpty())
        text = Poll_RunTally_TallyPostArgument(info_i, id, graph, definition, postArgument, cursor);
    else if (response.CompareTo(kNoResponse, kOXAIgnoreCase) == kOXAEqual)
        text = Poll_RunTally_TallyNoResponse(info_i, id, graph, postArgument, cursor);
    else
        result = Poll_RunTally_TallyResponse(info_i, id, graph, postArgument, response, cursor, text);
    output_io = text;
    return result;
}
