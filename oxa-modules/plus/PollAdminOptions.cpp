// The display options page of one poll and its save: tally method, bar
// graph length and width, IP and cookie protection, the colour cycle method,
// the colour cycle (a colour number 0 to 8 per position, packed four bits a
// position, position 1 lowest) and the eight colours. Numbers are read in
// radix 10 as typed (commas skipped, up to the first other byte), without a
// range check; a cycle position outside 0 to 8 counts as 0, so that it never
// reaches into the next position. Only an inactive poll's options change.
#include "Poll.h"

#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

namespace {

// These field names tie the page to the save. Poll_RunAdmin_DisplayPollOptions writes them into
// the form and Poll_RunAdmin_SavePollOptions reads the same names back, so both must keep using
// these constants. The poll name travels as a hidden field and tells the save which definition to
// look up.
const char kPollName[] = "oxaPoll_PollName";
const char kTallyMethod[] = "oxaPoll_TallyMethod";
const char kMaxBarGraphLength[] = "oxaPoll_MaxBarGraphLength";
const char kBarGraphWidth[] = "oxaPoll_BarGraphWidth";
const char kIPProtection[] = "oxaPoll_IPProtection";
const char kMaximumIPsRetained[] = "oxaPoll_MaximumIPsRetained";
const char kCookieProtection[] = "oxaPoll_CookieProtection";
const char kCookieExpiration[] = "oxaPoll_CookieExpiration";
const char kColorCycleMethod[] = "oxaPoll_ColorCycleMethod";
// Numbered completes this prefix with a position 1 to 8 and kColorPrefix with a colour 1 to 8, as
// in "oxaPoll_ColorCycle3".
const char kPollColorCyclePostArgumentPrefix[] = "oxaPoll_ColorCycle";
const char kColorPrefix[] = "oxaPoll_Color";

constexpr OXAUInt32 kSaveOptions = OXA_FCC("Nuke");
constexpr OXAUInt32 kListPolls = OXA_FCC("Afro");
// Eight positions of four bits fill the 32 bit cycle exactly, so a ninth would not fit.
constexpr OXAUInt32 kCyclePositions = 8;
constexpr OXASInt32 kLargestColorNumber = 8;

const char kSpacer[] = "\r\n<tr><td colspan=\"2\" bgcolor=\"#ffffff\">&nbsp;</td></tr>";
const char kCell[] = "\r\n<td bgcolor=\"#ffffff\" width=\"50%\">";

OXAString Decimal(OXAUInt32 value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i);
}

OXAString Numbered(const char* prefix_i, OXAUInt32 number_i)
{
    return prefix_i + Decimal(number_i);
}

// Name and value go into the markup as given. The callers here pass only field name constants,
// decimal numbers and the fixed word "yes".
OXAString Choice(const char* type_i, const OXAString& name_i, const OXAString& value_i, bool selected_i)
{
    OXAString input("<input type=\"");
    input << type_i << "\" name=\"" << name_i << "\" value=\"" << value_i << "\"";
    if (selected_i)
        input << " checked";
    input << ">";
    return input;
}

// A stored value that equals neither offered choice leaves the whole radio group unchecked. The
// form then posts nothing for that name, and the save passes "0" as its default.
OXAString Labelled(const OXAString& name_i, OXASInt32 value_i, OXASInt32 stored_i, const char* label_i)
{
    OXAString input = Choice("radio", name_i, Decimal(static_cast<OXAUInt32>(value_i)), value_i == stored_i);
    input << "&nbsp;" << label_i;
    return input;
}

// The maxlength attribute limits only typing in the browser. The save does not check the length
// again.
OXAString NumberInput(const char* name_i, OXAUInt32 value_i, int maxLength_i)
{
    OXAString input("<input type=\"text\" name=\"");
    input << name_i << "\" value=\"" << Decimal(value_i) << "\" size=\"3\" maxlength=\""
          << Decimal(static_cast<OXAUInt32>(maxLength_i)) << "\">";
    return input;
}

OXAString OptionRow(const char* caption_i, const OXAString& inputs_i)
{
    OXAString row(kSpacer);
    row << "\r\n<tr>" << kCell << caption_i << "</td>" << kCell << inputs_i << "</td>\r\n</tr>";
    return row;
}

// Only the table and row tags are added here, so each argument must bring its own complete td
// cells.
OXAString TwoRows(const OXAString& first_i, const OXAString& second_i)
{
    OXAString table("<table border=\"0\"><tr>");
    table << first_i << "</tr><tr>" << second_i << "</tr></table>";
    return table;
}

// Columns are cycle positions and rows are colours. The buttons of one column share a field name,
// so the browser allows one colour per position, while the same colour may be picked in several
// columns.
OXAString CycleGrid(const PollDefinition& definition_i)
{
    OXAString grid("<table border=\"0\">");
    for (OXAUInt32 row = 1; row <= kCyclePositions + 1; ++row) {
        // Rows 1 to 8 stand for colours 1 to 8, and the ninth row becomes colour 0, which puts it
        // at the bottom of the grid.
        const OXAUInt32 colour = row <= kCyclePositions ? row : 0;
        grid << "<tr>";
        for (OXAUInt32 position = 1; position <= kCyclePositions; ++position) {
            // With colorCycle 0x21, position 1 shifts by 0 and holds 1, position 2 shifts by 4 and
            // holds 2, and positions 3 to 8 hold 0, so their bottom button is checked.
            const OXAUInt32 held = (definition_i.colorCycle >> (4 * (position - 1))) & 0xF;
            grid << "<td>"
                 << Choice("radio", Numbered(kPollColorCyclePostArgumentPrefix, position), Decimal(colour),
                           held == colour)
                 << "</td>";
        }
        // Colour numbers start at 1 but the colors array at 0, hence the minus one. Colour 0 has
        // no array entry, so its row gets a blank cell instead of a text field.
        if (colour != 0) {
            grid << "<td><input type=\"text\" name=\"" << Numbered(kColorPrefix, colour) << "\" value=\""
                 << OXAModuleSafeText(definition_i.colors[colour - 1]) << "\" size=\"8\" maxlength=\"7\"></td>";
        } else {
            grid << "<td>&nbsp;</td>";
        }
        grid << "</tr>";
    }
    grid << "</table>";
    return grid;
}

// The default is text because it goes through the same conversion as a posted value.
OXASInt32 PostedNumber(OXAModuleInfo* info_i, const OXAString& name_i, const char* default_i)
{
    OXAString value;
    OXAGlueGetPostArgument(info_i, name_i, 0, value, OXAString(default_i));
    return OXAStringUtility::GetNumericalRepresentation(value, 10);
}

// Browsers post a checkbox only when it is checked, so a missing field reads as empty and means
// off. Any text that is not empty counts as on, not just "yes".
bool PostedFlag(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value;
    OXAGlueGetPostArgument(info_i, name_i, 0, value, OXAString());
    return value.IsNotEmpty();
}

} // namespace

OXAString Poll_RunAdmin_DisplayPollOptions(OXAModuleInfo* info_i, OXAUInt32 definitionsID_i)
{
    OXAString poll;
    // Without a posted poll name there is nothing to show, and the caller gets an empty string.
    if (!Poll_IsPosted(info_i, kPollName, poll))
        return OXAString();
    PollDefinition definition;
    bool found = false;
    // If the lookup fails or finds no such poll, the definition is reset, so nothing a partial
    // lookup left behind is shown. The page then appears with the default values under the posted
    // name.
    if (Poll_FindDefinition(info_i, definitionsID_i, poll, Poll_AdminOwner(info_i), definition, found) !=
            kOXAStatusSuccess ||
        !found)
        definition = PollDefinition();

    OXAString page("<center>\r\n<table border=\"0\" cellpadding=\"2\" cellspacing=\"2\" width=\"528\">");
    // The name comes from the request, so it is escaped for the heading. The form has no action
    // attribute, so the browser posts it back to the page's own address.
    page << "\r\n<tr>\r\n<th colspan=\"2\" bgcolor=\"#999999\">&quot;" << OXAModuleSafeText(poll)
         << "&quot; Poll</th>\r\n</tr>\r\n<form method=\"post\">" << OXAModuleHiddenField(kPollName, poll);
    page << OptionRow("Tally Method",
                      TwoRows("<td>" + Labelled(kTallyMethod, 0, definition.tallyMethod, "Total Votes") + "</td>",
                              "<td>" + Labelled(kTallyMethod, 1, definition.tallyMethod, "Percentage Of Total Votes") +
                                  "</td>"));
    page << OptionRow("Bar Graph Dimensions", NumberInput(kMaxBarGraphLength, definition.barGraphLength, 4) +
                                                  "&nbsp;X&nbsp;" +
                                                  NumberInput(kBarGraphWidth, definition.barGraphWidth, 4));
    page << OptionRow(
        "Poll Protection",
        TwoRows("<td>" + Choice("checkbox", kIPProtection, "yes", definition.ipProtection) +
                    "</td><td>IP Retention Count</td><td>" +
                    NumberInput(kMaximumIPsRetained, definition.maximumIPsRetained, 4) + "</td>",
                "<td>" + Choice("checkbox", kCookieProtection, "yes", definition.cookieProtection) +
                    "</td><td>Cookie Protection In Days</td><td>" +
                    NumberInput(kCookieExpiration, static_cast<OXAUInt32>(definition.cookieExpiration), 5) + "</td>"));
    page << OptionRow("Color Cycle Method",
                      TwoRows("<td>" + Labelled(kColorCycleMethod, 0, definition.colorCycleMethod, "Per Post Argument") +
                                  "</td>",
                              "<td>" + Labelled(kColorCycleMethod, 1, definition.colorCycleMethod, "Per Response") +
                                  "</td>"));
    page << OptionRow("Color Cycle", CycleGrid(definition));
    page << kSpacer << "\r\n<tr><td align=\"center\" bgcolor=\"#cccccc\" colspan=\"2\"><table border=\"0\"><tr><td>"
         << Poll_AdminButton(kSaveOptions, "Save") << "</td><td>" << Poll_AdminButton(kListPolls, "Cancel")
         << "</td></tr></table></td></tr>"
         << "\r\n</form>\r\n</table>\r\n</center>";
    return page;
}

// Success does not prove that anything was written: a missing poll name, a failed lookup, an
// unknown poll and an active poll all return it too. Only the status of Poll_WriteOptions is
// passed on.
OXAAPI_Status Poll_RunAdmin_SavePollOptions(OXAModuleInfo* info_i, OXAUInt32 definitionsID_i)
{
    OXAString poll;
    if (!Poll_IsPosted(info_i, kPollName, poll))
        return kOXAStatusSuccess;
    OXAUInt32 cycle = 0;
    // Working down from position 8 leaves position 1 in the lowest bits. If position 2 is 3,
    // position 1 is 5 and the rest are 0, cycle becomes 3, then 0x30, then 0x35.
    for (OXAUInt32 position = kCyclePositions; position >= 1; --position) {
        OXASInt32 colour = PostedNumber(info_i, Numbered(kPollColorCyclePostArgumentPrefix, position), "0");
        // At position 1 an unchecked 17, which is 0x11, would also set a bit of position 2.
        if (colour < 0 || colour > kLargestColorNumber)
            colour = 0;
        cycle |= static_cast<OXAUInt32>(colour);
        // A shift after position 1 would push position 8 out of the top and leave position 1
        // empty.
        if (position != 1)
            cycle <<= 4;
    }
    PollDefinition definition;
    bool found = false;
    // The stored definition is loaded before the posted values are laid over it, so members this
    // form does not carry keep their stored values in what Poll_WriteOptions receives.
    if (Poll_FindDefinition(info_i, definitionsID_i, poll, Poll_AdminOwner(info_i), definition, found) !=
            kOXAStatusSuccess ||
        !found || definition.active)
        return kOXAStatusSuccess;
    definition.tallyMethod = PostedNumber(info_i, kTallyMethod, "0");
    definition.barGraphLength = static_cast<OXAUInt32>(PostedNumber(info_i, kMaxBarGraphLength, "500"));
    definition.barGraphWidth = static_cast<OXAUInt32>(PostedNumber(info_i, kBarGraphWidth, "15"));
    definition.ipProtection = PostedFlag(info_i, kIPProtection);
    definition.maximumIPsRetained = static_cast<OXAUInt32>(PostedNumber(info_i, kMaximumIPsRetained, "0"));
    definition.cookieProtection = PostedFlag(info_i, kCookieProtection);
    definition.cookieExpiration = PostedNumber(info_i, kCookieExpiration, "");
    definition.colorCycleMethod = PostedNumber(info_i, kColorCycleMethod, "0");
    definition.colorCycle = cycle;
    // A colour field that was not posted takes the default of its own slot, so colour 1 pairs with
    // kPollDefaultColors[0] and colors[0].
    for (OXAUInt32 colour = 1; colour <= 8; ++colour) {
        OXAString value;
        OXAGlueGetPostArgument(info_i, Numbered(kColorPrefix, colour), 0, value,
                               OXAString(kPollDefaultColors[colour - 1]));
        definition.colors[colour - 1] = value;
    }
    return Poll_WriteOptions(info_i, definitionsID_i, definition);
}
