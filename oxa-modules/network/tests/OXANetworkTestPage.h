// The network module's preferences page as the tests expect it, built from
// the page's literal pieces and a few choices (the defaults: a fresh region).
#ifndef OXANETWORKTESTPAGE_H
#define OXANETWORKTESTPAGE_H

#include <array>
#include <string>

namespace oxatest {

// Assembles the expected page as one string from fixed markup and the choices held in its fields.
// A test sets the fields that differ from a fresh region and calls Text(), which writes the table
// of tag checkboxes and then wraps the web mail, mail server and time zone sections each in a row
// of the outer table. The result is compared byte for byte, so line breaks, letter case and double
// spaces in the literals all count. The methods change no field, so a page can be asked for its
// text repeatedly.
struct NetworkPage
{
    // Opens the table of each of the three sections. It begins with its own line break, so a
    // section can follow the "<td>" of its row directly.
    static constexpr char kTable95[] =
        "\r\n<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">";

    // oxaEmailClient, oxaIncludeHTTP, oxaPOP, oxaSendMail
    std::array<bool, 4> checked = {true, true, true, true};
    // Inserted as it stands, so a caller expecting a quote in the name has to write &quot; here.
    std::string adminName;          // as written in the value (encoded)
    bool passwordsDiffer = false;   // the red notice
    std::string mailServerLabel;    // the selected label; empty: none
    std::string mailServer;         // as written in the value (encoded)
    bool useGMT = false;
    // Compared as text with what OffsetText writes, so it needs that spelling: "5.5" selects an
    // option, "5.50" none.
    std::string gmtOffset = "0";    // the selected offset's text; empty: none

    std::string Text() const
    {
        // Same order as checked, since one index reads both arrays.
        static const char* const kTags[] = {"oxaEmailClient", "oxaIncludeHTTP", "oxaPOP", "oxaSendMail"};
        std::string page = "<table width=\"100%\" border=\"2\" cellspacing=\"1\" cellpadding=\"4\" align=\"center\">"
                           "\r\n<tr>\r\n<td>"
                           "\r\n<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">"
                           "\r\n<tr><td colspan=\"3\">Deselect any OXA tags that should be disabled for this region."
                           "<br><br></td></tr>";
        // Two rows of three cells hold the four tags: row 1, cell 0 gives index 3, oxaSendMail,
        // and indexes 4 and 5 become blank cells.
        for (int row = 0; row < 2; ++row) {
            page += "\r\n<tr><td width=\"33%\">";
            for (int cell = 0; cell < 3; ++cell) {
                // The row's opening text already starts the first cell and its closing text ends
                // the last, so the separator goes only between cells.
                if (cell > 0)
                    page += "</td><td width=\"33%\">";
                const int index = row * 3 + cell;
                // Has to come before the arrays are read, as both end at index 3.
                if (index >= 4) {
                    page += "&nbsp;";
                    continue;
                }
                // Starting from a std::string makes each + join texts; two plain literals cannot
                // be added.
                page += std::string("<input type=\"checkbox\" name=\"") + kTags[index] + "\" value=\"yes\"" +
                        (checked[index] ? " CHECKED" : "") + ">" + kTags[index];
            }
            page += "</td></tr>";
        }
        // Ends the inner table and the first row of the outer one; the outer table stays open for
        // the three section rows.
        page += "\r\n</table>\r\n</td>\r\n</tr>";
        page += "\r\n<tr>\r\n<td>" + WebMailBlock() + "\r\n</td>\r\n</tr>";
        page += "\r\n<tr>\r\n<td>" + MailServerSection() + "\r\n</td>\r\n</tr>";
        page += "\r\n<tr>\r\n<td>" + TimeZoneSection() + "\r\n</td>\r\n</tr>";
        page += "\r\n</table>";
        return page;
    }

    std::string WebMailBlock() const
    {
        std::string block = kTable95;
        // The notice and a blank row go above the input rows, inside the same table.
        if (passwordsDiffer)
            block += "\r\n<tr><td colspan=\"2\" align=\"center\"><font color=\"#ff0000\">"
                     "* The passwords did not match.  Please reenter the passwords. *</font></td></tr>"
                     "\r\n<tr><td colspan=\"2\">&nbsp;</td></tr>";
        // Only the user name is filled in. Both password fields are expected with an empty value,
        // whatever is stored, so the page never shows a password.
        block += "\r\n<tr><td align=\"right\">Email Client Admin Username:</td><td align=\"left\"><input type=\"text\" "
                 "name=\"AdminUsername_oxaEmailClient\" value=\"" + adminName +
                 "\" size=\"30\" maxlength=\"31\"></td></tr>"
                 "\r\n<tr><td align=\"right\">Email Client Admin Password:</td><td align=\"left\"><input "
                 "type=\"password\" name=\"AdminPassword_oxaEmailClient\" value=\"\" size=\"30\" "
                 "maxlength=\"31\"></td></tr>"
                 "\r\n<tr><td align=\"right\">Verify Admin Password:</td><td align=\"left\"><input "
                 "type=\"password\" name=\"AdminPasswordVerification_oxaEmailClient\" value=\"\" size=\"30\" "
                 "maxlength=\"31\"></td></tr>"
                 "\r\n</table>";
        return block;
    }

    std::string MailServerSection() const
    {
        std::string section = std::string(kTable95) +
                              "\r\n<tr>"
                              "\r\n<td valign=\"top\" align=\"left\" colspan=\"2\">"
                              "<select name=\"oxaSendMailPreference_UseMailServerName\">";
        // The comparison is exact, and since no label is empty, an empty mailServerLabel leaves
        // all three options unselected.
        for (const char* label : {"Never", "By default", "Always"})
            section += std::string("<option") + (mailServerLabel == label ? " selected" : "") + ">" + label +
                       "</option>";
        section += "</select> use <input name=\"oxaSendMailPreference_mailServerName\" value=\"" + mailServer +
                   "\" size=\"30\"> as the mail server.</td>"
                   "\r\n</tr>"
                   "\r\n<tr>"
                   "\r\n<td width=\"16\"></td>"
                   "\r\n<td align=\"left\">The <i>Never</i> option will require a value to always be passed in the "
                   "mailServer parameter of the &lt;oxaSendMail&gt; tag.<br><br>The <i>By default</i> option will "
                   "use the above value for the mailServer parameter if it is not defined in the &lt;oxaSendMail&gt; "
                   "tag.<br><br>The <i>Always</i> option will use the above value for the mailServer parameter of "
                   "the &lt;oxaSendMail&gt; tag, even if it is defined in the tag's parameter list.</td>"
                   "\r\n</tr>"
                   "\r\n</table>";
        return section;
    }

    // The 49 offsets from -12 to 12 by one half, as texts.
    static std::string OffsetText(int halves_i)
    {
        // The sign is handled apart from the whole part, because -1 half has the whole part 0 and
        // would lose it: -1 gives "-0.5", -7 gives "-3.5", and 0 gives "0" without a sign.
        const int whole = (halves_i < 0 ? -halves_i : halves_i) / 2;
        std::string text = (halves_i < 0 ? "-" : "") + std::to_string(whole);
        // Tests for not 0 rather than for 1, because the remainder of a negative odd number is -1
        // in C++: -7 % 2 is -1.
        if (halves_i % 2 != 0)
            text += ".5";
        return text;
    }

    std::string TimeZoneSection() const
    {
        // The checkbox tag is left open at the end of this piece so that " CHECKED" can still go
        // inside it; the next piece closes it.
        std::string section = std::string(kTable95) +
                              "\r\n<tr>"
                              "\r\n<td width=\"16\" valign=\"top\" align=\"right\">"
                              "<input type=\"checkbox\" name=\"oxaSendMailPreference_UseGMT\"";
        section += useGMT ? " CHECKED" : "";
        section += "></td>"
                   "\r\n<td valign=\"top\" align=\"left\" colspan=\"2\">"
                   "Return the date and time information <select name=\"oxaSendMailPreference_GMTOffset\">";
        // Counts in halves to stay with whole numbers: -24 gives "-12", 24 gives "12", both
        // included. The texts all differ, so at most one option is selected.
        for (int halves = -24; halves <= 24; ++halves) {
            const std::string text = OffsetText(halves);
            section += "<option" + std::string(text == gmtOffset ? " selected" : "") + ">" + text + "</option>";
        }
        section += "</select> hours relative to GMT by default.</td>"
                   "\r\n</tr>"
                   "\r\n<tr>"
                   "\r\n<td width=\"16\" valign=\"top\" align=\"right\"></td>"
                   "\r\n<td valign=\"top\" align=\"left\"><font size=\"-1\" color=\"#333333\">With this option "
                   "enabled, the &lt;oxaSendMail&gt; tag will date the email relative to GMT unless specifically "
                   "overriden with the use of the gmtOffset parameter.<br><br>With this option disabled, the "
                   "&lt;oxaSendMail&gt; tag will generate information based on the server's local time unless "
                   "specifically overriden with the use of the gmtOffset parameter.</font></td>"
                   "\r\n</tr>"
                   "\r\n</table>";
        return section;
    }
};

} // namespace oxatest

#endif
