// The skins of the web mail client: the default skin, the skin options and
// custom skin pages and steps, and the placeholders that put the page into
// the skin.
#include "EmailClientPersonalities.h"

#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

namespace {

const char kSkinNumberField[] = "SkinNumber";
const char kCustomSkinField[] = "CustomSkin";
const char kSkinNumberPosted[] = "SkinNumber_oxaEmailClient";
const char kCustomSkinPosted[] = "CustomSkin_oxaEmailClient";
// The one stored number that selects the user's own markup; GetSkin gives the default skin for
// every other value.
constexpr OXAUInt32 kCustomSkin = 1;

// Puts the name between prefix and suffix, so "Main" becomes "&oxaEmailClientMain;", the form that
// ReplacePlaceholders looks for.
OXAString Placeholder(const char* name_i)
{
    OXAString placeholder(kEmailClientSkinPlaceholder_Prefix);
    placeholder << name_i << kEmailClientSkinPlaceholder_Suffix;
    return placeholder;
}

// The single form encloses the button row and the "Main" cell, so the skin's buttons and the
// page's own fields post together. Placeholders stay in the text here and are filled in for each
// request.
OXAString BuildDefaultSkin()
{
    // Opens a font and a bold element; each line that uses it has to close both.
    const OXAString white("<font face=\"Arial,Helv\" size=\"3\" color=\"white\"><b>");
    const OXAString lines[] = {
        "<form method=\"post\">",
        "<center>",
        "\t<table width=\"620\" border=\"4\" cellspacing=\"2\" cellpadding=\"2\" bgcolor=\"#000066\" "
        "bordercolorlight=\"Silver\" bordercolordark=\"Black\">",
        "\t\t<tr>",
        "\t\t\t<td>",
        "\t\t\t\t<table width=\"100%\" border=\"0\" cellspacing=\"2\" cellpadding=\"2\" bgcolor=\"#000066\">",
        "\t\t\t\t\t<tr>",
        "\t\t\t\t\t\t<td colspan=\"2\" bgcolor=\"#660000\">",
        "\t\t\t\t\t\t\t<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\" "
        "bordercolorlight=\"#000066\" bordercolordark=\"Black\">",
        "\t\t\t\t\t\t\t\t<tr>",
        "\t\t\t\t\t\t\t\t\t<td>",
        "\t\t\t\t\t\t\t\t\t\t<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">",
        "\t\t\t\t\t\t\t\t\t\t\t<tr>",
        OXAString("\t\t\t\t\t\t\t\t\t\t\t\t<td>") + white + Placeholder("Name") + "</b></font></td>",
        OXAString("\t\t\t\t\t\t\t\t\t\t\t\t<td align=\"right\">") + white + "&nbsp;</b></font></td>",
        "\t\t\t\t\t\t\t\t\t\t\t</tr>",
        "\t\t\t\t\t\t\t\t\t\t</table>",
        "\t\t\t\t\t\t\t\t\t</td>",
        "\t\t\t\t\t\t\t\t</tr>",
        "\t\t\t\t\t\t\t</table>",
        "\t\t\t\t\t\t</td>",
        "\t\t\t\t\t</tr>",
        "\t\t\t\t\t<tr>",
        OXAString("\t\t\t\t\t\t<td width=\"60%\" align=\"left\">") + Placeholder("MenuButton") +
            Placeholder("CheckButton") + Placeholder("OptionsButton") + "</td>",
        "\t\t\t\t\t\t<td width=\"40%\">&nbsp;</td>",
        "\t\t\t\t\t</tr>",
        "\t\t\t\t\t<tr>",
        "\t\t\t\t\t\t<td colspan=\"2\">",
        "\t\t\t\t\t\t\t<table width=\"100%\" border=\"1\" bgcolor=\"#ffffff\" bordercolorlight=\"#000066\" "
        "bordercolordark=\"Black\">",
        "\t\t\t\t\t\t\t\t<tr>",
        OXAString("\t\t\t\t\t\t\t\t\t<td>") + Placeholder("Main") + "</td>",
        "\t\t\t\t\t\t\t\t</tr>",
        "\t\t\t\t\t\t\t</table>",
        "\t\t\t\t\t\t</td>",
        "\t\t\t\t\t</tr>",
        "\t\t\t\t</table>",
        "\t\t\t</td>",
        "\t\t</tr>",
        "\t</table>",
        "</center>",
        "</form>",
    };
    OXAString skin;
    for (const OXAString& line : lines)
        skin << "\r\n" << line;
    return skin;
}

// The replacement of one placeholder name; false for a name of no placeholder.
bool Replacement(const OXAString& name_i, const OXAString& page_i, const OXAString& personName_i,
                 OXAString& replacement_o)
{
    // Compares the bare name, without prefix and suffix, so "main" and "MAIN" both select the
    // page.
    const auto is = [&name_i](const char* word_i) { return name_i.CompareTo(word_i, kOXAIgnoreCase) == kOXAEqual; };
    if (is("Main"))
        replacement_o = page_i;
    else if (is("MenuButton"))
        replacement_o = EmailClient_SubmitButton(OXA_FCC("Apse"), "Menu");
    else if (is("CheckButton"))
        replacement_o = EmailClient_SubmitButton(OXA_FCC("Apse"), "Check");
    else if (is("OptionsButton"))
        replacement_o = EmailClient_SubmitButton(OXA_FCC("Bull"), "Options");
    else if (is("Name"))
        replacement_o = personName_i;
    else
        return false;
    return true;
}

} // namespace

// The local static is built on the first call and lives until the process ends, so the returned
// reference stays valid. The text is shared by all callers and must hold nothing that belongs to
// one user.
const OXAString& EmailClient_DefaultSkin()
{
    static const OXAString skin = BuildDefaultSkin();
    return skin;
}

OXAString EmailClient_RunClient_GetSkin(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    // The cast turns a negative number into a large one, which also falls to the default skin.
    if (static_cast<OXAUInt32>(OXAGlueDBGetIntegerFieldValue(info_i, id_i, kSkinNumberField)) != kCustomSkin)
        return EmailClient_DefaultSkin();
    // The skin is the user's markup, shown as markup; it must not run as
    // tags or close the tag's oxaDoNotProcess wrapper.
    OXAString custom = OXAGlueDBGetLongTextFieldValue(info_i, id_i, kCustomSkinField);
    OXAStringUtility::NeutralizeEngineTags(custom);
    // The user's markup gets its form from here, because the submit buttons put in for the
    // placeholders need one around them to post.
    OXAString skin("\r\n<form method=\"post\">\r\n");
    skin << custom;
    // Making the markup inert can change how its placeholders are spelled, so both the plain and
    // the marked form are looked for. With the plain test alone, a skin that already places "Main"
    // in marked form would get a second one and show the page twice.
    if (!custom.Contains(Placeholder("Main"), kOXAIgnoreCase) &&
        !custom.Contains(OXAInertText::Marked(Placeholder("Main")), kOXAIgnoreCase))
        skin << Placeholder("Main");
    skin << "\r\n</form>";
    return skin;
}

// Works through output_io from left to right and edits it in place. At each turn it takes the
// nearest prefix, reads the name up to the next suffix, and either puts in the replacement or
// steps over the unknown name.
void EmailClient_ReplacePlaceholders(const OXAString& page_i, const OXAString& name_i, OXAString& output_io)
{
    OXAString personName(name_i);
    // Done once, before the loop, on a copy. The page text gets no such treatment here and goes in
    // exactly as the caller built it.
    OXAStringUtility::NeutralizeEngineTags(personName);
    // This one length is used for the plain and the marked prefix alike, so the arithmetic below
    // depends on marking keeping the number of bytes.
    const OXAUInt32 prefixLength = OXAString(kEmailClientSkinPlaceholder_Prefix).GetLength();
    // The user's own skin is marked as visitor text: its placeholders too.
    const OXAString markedPrefix = OXAInertText::Marked(kEmailClientSkinPlaceholder_Prefix);
    OXAUInt32 position = 0;
    // Each turn moves the position past a placeholder or what replaced it.
    while (position < output_io.GetLength()) {
        OXAUInt32 start = 0;
        OXAUInt32 markedStart = 0;
        const bool plain = output_io.Find(kEmailClientSkinPlaceholder_Prefix, position, kOXAToEnd, kOXAIgnoreCase, start);
        const bool marked = output_io.Find(markedPrefix, position, kOXAToEnd, kOXAIgnoreCase, markedStart);
        if (!plain && !marked)
            return;
        // Takes whichever spelling comes first: with a plain prefix at 40 and a marked one at 12,
        // start becomes 12. Taking the later one would move the position past the earlier
        // placeholder and leave it unreplaced.
        if (!plain || (marked && markedStart < start))
            start = markedStart;
        OXAUInt32 end = 0;
        if (!output_io.Find(kEmailClientSkinPlaceholder_Suffix, start + prefixLength, kOXAToEnd, 0, end))
            return;
        OXAString replacement;
        // With the 15-byte prefix at 10, "&oxaEmailClientMain;" has its name at 25 and its suffix
        // at 29, so the name is 29 - 10 - 15 = 4 bytes and the whole placeholder 20.
        const OXAString name = output_io.GetSubstring(start + prefixLength, end - start - prefixLength);
        if (!Replacement(name, page_i, personName, replacement)) {
            position = end + 1;
            continue;
        }
        output_io.ReplaceSubstring(start, end + 1 - start, replacement);
        // Continuing after the inserted text keeps a page that itself contains the "Main"
        // placeholder from being expanded again without end. An empty replacement leaves the
        // position at start, but the text has become shorter, so the loop still ends.
        position = start + replacement.GetLength();
    }
}

// Scans the whole of output_io, so the skin must already have been appended to it.
OXAAPI_Status EmailClient_RunClient_ReplaceSkinPlaceholders(OXAModuleInfo* info_i, OXAUInt32 id_i,
                                                            const OXAString& page_i, OXAString& output_io)
{
    // The active personality is an item number in the "Names" list. If that item cannot be read,
    // the name is empty and its placeholder simply disappears.
    const OXAUInt32 active = static_cast<OXAUInt32>(OXAGlueDBGetIntegerFieldValue(info_i, id_i, "ActivePersonality"));
    EmailClient_ReplacePlaceholders(page_i, EmailClient_GetRecordListItem(info_i, id_i, "Names", active), output_io);
    return kOXAStatusSuccess;
}

OXAString EmailClient_RunClient_DisplaySkinOptions(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    // A stored number other than 0 or 1 marks neither option. A browser then shows the first,
    // "Default Skin", which is also what GetSkin gives for such a number.
    const OXAUInt32 skin = static_cast<OXAUInt32>(OXAGlueDBGetIntegerFieldValue(info_i, id_i, kSkinNumberField));
    OXAString page("\r\n<table width=\"100%\" border=\"0\" cellspacing=\"2\" cellpadding=\"2\" bgcolor=\"#ffffff\">");
    page << "\r\n<tr><td width=\"50%\"><b>Skin:</b></td><td width=\"50%\"><select name=\"" << kSkinNumberPosted
         << "\"><option value=\"0\"" << (skin == 0 ? " selected" : "") << ">Default Skin</option>"
         << "<option value=\"1\"" << (skin == kCustomSkin ? " selected" : "") << ">Custom Skin</option></select>"
         << "&nbsp;" << EmailClient_SubmitButton(OXA_FCC("Eels"), "Edit Custom Skin") << "</td></tr>"
         << "\r\n<tr><td colspan=\"2\">&nbsp;</td></tr>"
         << "\r\n<tr><td colspan=\"2\" align=\"center\">" << EmailClient_SubmitButton(OXA_FCC("Trap"), "Save")
         << "&nbsp;" << EmailClient_SubmitButton(OXA_FCC("Apse"), "Exit") << "</td></tr>"
         << "\r\n<tr><td colspan=\"2\">&nbsp;</td></tr>"
         << "\r\n</table>";
    return page;
}

OXAAPI_Status EmailClient_RunClient_SaveSkinOptions(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    // A missing field reads as 0 and so selects the default skin. The number is stored without a
    // range check, since GetSkin tests only for 1.
    OXAGlueDBSetIntegerFieldValue(info_i, id_i, kSkinNumberField, EmailClient_GetPostedNumber(info_i, kSkinNumberPosted));
    return OXAGlueDBUpdateRecord(info_i, id_i);
}

OXAString EmailClient_RunClient_EditCustomSkin(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString skin = OXAGlueDBGetLongTextFieldValue(info_i, id_i, kCustomSkinField);
    skin << "\r\n\t\t\t";
    // Encoded, the text area shows the markup and posts it back unchanged.
    OXAString page("\r\n<table width=\"100%\" border=\"0\" bgcolor=\"#ffffff\">");
    page << "\r\n<tr><td>&nbsp;</td></tr>"
         << "\r\n<tr><td align=\"center\"><textarea name=\"" << kCustomSkinPosted
         << "\" rows=\"30\" cols=\"60\" wrap=\"soft\">" << OXAStringUtility::GetHTMLAttributeSafeString(skin)
         << "</textarea></td></tr>"
         << "\r\n<tr><td>&nbsp;</td></tr>"
         << "\r\n<tr><td align=\"center\">" << EmailClient_SubmitButton(OXA_FCC("Fire"), "Save") << "&nbsp;"
         << EmailClient_SubmitButton(OXA_FCC("Sock"), "Exit") << "</td></tr>"
         << "\r\n<tr><td>&nbsp;</td></tr>"
         << "\r\n</table>";
    return page;
}

// Stores the markup exactly as posted. It is made inert when GetSkin reads it and encoded when the
// edit page shows it, so the user gets back the text as typed. With no text posted the field
// becomes empty, and GetSkin then gives a form holding just the "Main" placeholder.
OXAAPI_Status EmailClient_RunClient_SaveCustomSkin(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAString skin;
    OXAGlueGetPostArgument(info_i, kCustomSkinPosted, 0, skin, OXAString());
    OXAGlueDBSetLongTextFieldValue(info_i, id_i, kCustomSkinField, skin);
    return OXAGlueDBUpdateRecord(info_i, id_i);
}
