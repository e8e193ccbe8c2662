/*
 * Builds the HTML form for the send-mail preferences and writes the posted form back to the
 * module's preference store. Reading goes through Preference, which supplies a default for a key;
 * writing goes through StorePosted, which supplies the same default for a control that was not
 * posted. Both directions share the key, default and control constants, so the name written into
 * the HTML is the name read on save. Nothing is kept between calls: each one works from info_i and
 * the constants alone.
 */
#include "SendMailPreferences.h"

#include "OXAModuleAPIGlue.h"
#include "OXANumber.h"
#include "OXAStringUtility.h"

namespace {

// Keys, their defaults and the controls that edit them.
const char kUseMailServerNameKey[] = "useMailServerName";
const char kUseMailServerNameDefault[] = "never";
const char kUseMailServerNameControl[] = "oxaSendMailPreference_UseMailServerName";
const char kMailServerNameKey[] = "mailServerName";
const char kMailServerNameControl[] = "oxaSendMailPreference_mailServerName";
const char kUseGMTKey[] = "returnGMTOffsetByDefault";
const char kUseGMTDefault[] = "no";
const char kUseGMTControl[] = "oxaSendMailPreference_UseGMT";
const char kGMTOffsetKey[] = "gmtOffset";
const char kGMTOffsetDefault[] = "0";
const char kGMTOffsetControl[] = "oxaSendMailPreference_GMTOffset";

// The labels are also the stored values. GetServerRule, on the sending side, compares them without
// regard to case, so a reworded label has to be changed there too, or it falls through to the
// never rule.
const char* const kMailServerLabels[] = {"Never", "By default", "Always"};

const char kSectionTable[] =
    "\r\n<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">";

const char kMailServerExplanation[] =
    "The <i>Never</i> option will require a value to always be passed in the mailServer parameter of the "
    "&lt;oxaSendMail&gt; tag.<br><br>The <i>By default</i> option will use the above value for the mailServer "
    "parameter if it is not defined in the &lt;oxaSendMail&gt; tag.<br><br>The <i>Always</i> option will use the "
    "above value for the mailServer parameter of the &lt;oxaSendMail&gt; tag, even if it is defined in the tag's "
    "parameter list.";

const char kTimeZoneExplanation[] =
    "<font size=\"-1\" color=\"#333333\">With this option enabled, the &lt;oxaSendMail&gt; tag will date the email "
    "relative to GMT unless specifically overriden with the use of the gmtOffset parameter.<br><br>With this option "
    "disabled, the &lt;oxaSendMail&gt; tag will generate information based on the server's local time unless "
    "specifically overriden with the use of the gmtOffset parameter.</font>";

OXAString Preference(OXAModuleInfo* info_i, const char* key_i, const char* default_i)
{
    OXAString value;
    OXAGlueGetPreference(info_i, key_i, value, default_i);
    return value;
}

// The option carries no value attribute, so the browser posts the label text itself. The label is
// written without HTML encoding, which suits the fixed labels and number texts passed here; a
// label taken from stored text would have to be encoded first.
void AppendOption(OXAString& html_io, const OXAString& label_i, bool selected_i)
{
    html_io << "<option";
    if (selected_i)
        html_io << " selected";
    html_io << ">" << label_i << "</option>";
}

OXAString GetMailServerSection(OXAModuleInfo* info_i)
{
    const OXAString use = Preference(info_i, kUseMailServerNameKey, kUseMailServerNameDefault);
    const OXAString server = Preference(info_i, kMailServerNameKey, "");
    OXAString html(kSectionTable);
    html << "\r\n<tr>"
         << "\r\n<td valign=\"top\" align=\"left\" colspan=\"2\">"
         << "<select name=\"" << kUseMailServerNameControl << "\">";
    // Only an exact label is selected: the default "never" matches none, and
    // browsers then show the first.
    for (const char* label : kMailServerLabels)
        AppendOption(html, label, use == label);
    html << "</select> use "
         << "<input name=\"" << kMailServerNameControl << "\" value=\""
         << OXAStringUtility::GetHTMLEncodedString(server) << "\" size=\"30\"> as the mail server."
         << "</td>"
         << "\r\n</tr>"
         << "\r\n<tr>"
         << "\r\n<td width=\"16\"></td>"
         << "\r\n<td align=\"left\">" << kMailServerExplanation << "</td>"
         << "\r\n</tr>"
         << "\r\n</table>";
    return html;
}

OXAString GetTimeZoneSection(OXAModuleInfo* info_i)
{
    // Compared as numbers: "5.50" selects 5.5; a text that is no number
    // (null) selects nothing.
    const OXANumber stored(Preference(info_i, kGMTOffsetKey, kGMTOffsetDefault));
    const bool useGMT = static_cast<bool>(Preference(info_i, kUseGMTKey, kUseGMTDefault));
    OXAString html(kSectionTable);
    html << "\r\n<tr>"
         << "\r\n<td width=\"16\" valign=\"top\" align=\"right\">"
         << "<input type=\"checkbox\" name=\"" << kUseGMTControl << "\"";
    if (useGMT)
        html << " CHECKED";
    html << "></td>"
         << "\r\n<td valign=\"top\" align=\"left\" colspan=\"2\">"
         << "Return the date and time information "
         << "<select name=\"" << kGMTOffsetControl << "\">";
    // Both ends belong to the list: 24 hours in steps of 0.5 give 49 options. RunSendSteps refuses
    // an offset outside -12 to 12, so a wider list here needs wider bounds there.
    const OXANumber last(12);
    const OXANumber step("0.5");
    for (OXANumber offset(-12); offset <= last; offset += step)
        AppendOption(html, offset.GetStringRepresentation(), stored.IsNotNull() && offset == stored);
    html << "</select> hours relative to GMT by default."
         << "</td>"
         << "\r\n</tr>"
         << "\r\n<tr>"
         << "\r\n<td width=\"16\" valign=\"top\" align=\"right\"></td>"
         << "\r\n<td valign=\"top\" align=\"left\">" << kTimeZoneExplanation << "</td>"
         << "\r\n</tr>"
         << "\r\n</table>";
    return html;
}

// Index 0 takes the first posted field of that name. The write happens even when the field was
// absent, so no key keeps a value from an earlier save.
void StorePosted(OXAModuleInfo* info_i, const char* control_i, const char* default_i, const char* key_i)
{
    OXAString value;
    OXAGlueGetPostArgument(info_i, control_i, 0, value, default_i);
    OXAGlueSetPreference(info_i, key_i, value);
}

} // namespace

OXAString GetSendMailPreferencesHTML(OXAModuleInfo* info_i, int section_i)
{
    switch (section_i) {
    case kOXAMailServerSection:
        return GetMailServerSection(info_i);
    case kOXATimeZoneSection:
        return GetTimeZoneSection(info_i);
    default:
        return OXAString();
    }
}

void SetSendMailPreferences(OXAModuleInfo* info_i)
{
    StorePosted(info_i, kUseMailServerNameControl, kUseMailServerNameDefault, kUseMailServerNameKey);
    StorePosted(info_i, kMailServerNameControl, "", kMailServerNameKey);
    // A browser posts nothing for an unmarked checkbox, so the default "no" is what switches the
    // option off. Skipping the write for an absent field would leave the earlier "on" in place.
    StorePosted(info_i, kUseGMTControl, kUseGMTDefault, kUseGMTKey);
    StorePosted(info_i, kGMTOffsetControl, kGMTOffsetDefault, kGMTOffsetKey);
}
