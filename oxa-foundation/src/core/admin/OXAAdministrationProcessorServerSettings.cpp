// The server settings page ('DSet') and its Save ('MSet'): log levels and
// rotations, the PHP ini example path and the PowerKey switch.
#include "OXAAdministrationProcessor.h"

#include "OXACore.h"
#include "OXALogFile.h"
#include "OXAPreferences.h"
#include "OXAStringUtility.h"

namespace {

// Each of the four sections of the page starts with this tag and adds its own closing tag.
const char kSectionTable[] = "\r\n<table width=\"400\" border=\"0\" cellpadding=\"0\" cellspacing=\"2\">";
const char kGreyCell[] = "<td align=\"left\" valign=\"top\"><font size=\"-1\" color=\"#666666\">";

// One log level as the form, the preferences and the log files know it. The form and the save both
// walk kLogLevels, so a level added there appears in both without further code.
struct LogLevel
{
    // The name of the checkbox; its presence in the POST means that the level is on.
    const char* fieldName;
    const char* label;
    // The word stored in the logging levels preference. Words are joined with spaces there, so a
    // word has none itself: the label "Tag Use" is stored as "TagUse".
    const char* word;
    // The level's bit in the mask given to the log files when the settings are saved.
    OXAUInt8 eventFlag;
    const char* description;
};

// The form looks for a level's word anywhere in the stored string, ignoring case. No word here is
// part of another one; a new word such as "Tag" would show as checked whenever "TagUse" is stored.
const LogLevel kLogLevels[] = {
    {OXAAdministrationProcessor::kControlName_LogLevelNote, "Note", "Note", OXALogFile::kNoteEvent,
     "Information about a particular event occuring or milestone being reached."},
    {OXAAdministrationProcessor::kControlName_LogLevelWarning, "Warning", "Warning", OXALogFile::kWarningEvent,
     "An erroneous condition was reached, but was recovered from via some predetermined mechanism."},
    {OXAAdministrationProcessor::kControlName_LogLevelError, "Error", "Error", OXALogFile::kErrorEvent,
     "An erroneous condition was reached that could not be recovered from.  Processing of the current task has "
     "stopped and processing will continue with the next task."},
    {OXAAdministrationProcessor::kControlName_LogLevelFailure, "Failure", "Failure", OXALogFile::kFailureEvent,
     "A failure condition was reached that prohibits the processing of the entire request.  The system will "
     "return back to the original caller's \"steady state\" prior to invoking the next task."},
    {OXAAdministrationProcessor::kControlName_LogLevelAdmin, "Admin", "Admin", OXALogFile::kAdminEvent,
     "A settings change has been made to the product via the administration interface."},
    {OXAAdministrationProcessor::kControlName_LogLevelTagUse, "Tag Use", "TagUse", OXALogFile::kTagUseEvent,
     "An OXA tag has been used."},
};

// One choice of log rotation, offered for the OXA log and the tag use log alike.
struct Rotation
{
    // Written as a decimal number into the radio button and turned back into a number when the
    // form is posted.
    OXAUInt32 value;
    const char* label;
    const char* description;
};

// The order here is the order of the rows on the page.
const Rotation kRotations[] = {
    {OXALogFile::kNoRotation, "None",
     "The log files will not be rotated.  Use this setting with caution, especially with the Tag Use Log.  The logs "
     "can grow very large very quickly."},
    {OXALogFile::kDailyRotation, "Daily",
     "The log files will be rotated daily.  The filename will be of the format filename.YYYY.MM.DD.D.log where the "
     "last .D signifies daily rotation."},
    {OXALogFile::kWeeklyRotation, "Weekly",
     "The log files will be rotated weekly.  The filename will be of the format filename.YYYY.MM.DD.W.log where the "
     "last .W signifies weekly rotation.  The date will be the date of the previous Sunday."},
    {OXALogFile::kMonthlyRotation, "Monthly",
     "The log files will be rotated monthly.  The filename will be of the format filename.YYYY.MM.M.log where the "
     "last .M signifies monthly rotation."},
};

// A checkbox with its label, and the grey description under it.
void AppendCheckboxRows(OXAString& table_io, const char* fieldName_i, bool checked_i, const char* label_i,
                        const char* description_i)
{
    // The table has three columns. This row fills them with the box and a label spanning two; the
    // next row uses two spacer cells and the description, which puts the description under the
    // label.
    table_io << "\r\n<tr>"
             << "<td align=\"right\" valign=\"top\">"
             << "<input type=\"checkbox\" name=\"" << fieldName_i << "\"" << (checked_i ? " checked" : "") << "></td>"
             << "<td colspan=\"2\" align=\"left\" valign=\"top\">" << label_i << "</td>"
             << "</tr>";
    table_io << "\r\n<tr>" << OXAAdministrationProcessor::kTableCell16 << OXAAdministrationProcessor::kTableCell16
             << kGreyCell << description_i << "</font></td>"
             << "</tr>";
}

// Adds a radio button and its label for one log. Buttons with the same fieldName_i form a group in
// the browser, so the two logs are chosen independently although they share the rows. If stored_i
// equals none of the values in kRotations, no button of the group is checked.
void AppendRotationCells(OXAString& row_io, const char* fieldName_i, const Rotation& rotation_i,
                         OXAUInt32 stored_i)
{
    row_io << "<td align=\"right\" valign=\"top\"><input type=\"radio\" name=\"" << fieldName_i << "\" "
           << "value=\"" << OXAStringUtility::GetStringRepresentation(rotation_i.value) << "\""
           << (rotation_i.value == stored_i ? " checked" : "") << "></td>"
           << "<td align=\"left\" valign=\"top\">" << rotation_i.label << "</td>";
}

} // namespace

// Builds the four sections as separate strings and then puts them into one form. The values come
// from the preferences and not from the request, so after a save the page shows what was stored,
// and after "Revert" the typed values are gone.
void OXAAdministrationProcessor::AddServerSettingsFormToGroup(OXAString& group_io)
{
    OXAPreferences& preferences = GetPreferences();
    const OXAString levels = preferences.GetLoggingLevels();

    OXAString logging(kSectionTable);
    logging << "\r\n<tr><td colspan=\"3\" align=\"center\" valign=\"top\"><font size=\"+1\"><b>Event "
               "Logging</b></font></td></tr>";
    // The stored string is a list of words such as "Note Error ", for which the Note and Error
    // boxes are checked and the other four are not.
    for (const LogLevel& level : kLogLevels)
        AppendCheckboxRows(logging, level.fieldName, levels.Contains(level.word, kOXAIgnoreCase), level.label,
                           level.description);
    logging << "\r\n</table>";

    const OXAUInt32 logRotation = preferences.GetLogRotation();
    const OXAUInt32 tagUseLogRotation = preferences.GetTagUseLogRotation();
    OXAString rotation(kSectionTable);
    rotation << "\r\n<tr><td colspan=\"3\" align=\"center\" valign=\"top\"><font size=\"+1\"><b>Log "
                "Rotation</b></font></td></tr>"
             << "\r\n<tr>"
             << "<td align=\"center\" valign=\"top\">"
             << "\r\n<table align=\"left\">"
             << "\r\n<tr><td colspan=\"2\"><b>OXA Log</b></td><td colspan=\"2\"><b>Tag Use Log</b></td>"
                "<td>&nbsp;</td></tr>";
    // A row has five cells: button and label for the OXA log, button and label for the tag use
    // log, and the shared description. The heading row above spans the same five columns.
    for (const Rotation& each : kRotations) {
        rotation << "\r\n<tr>";
        AppendRotationCells(rotation, kControlName_LogRotation, each, logRotation);
        AppendRotationCells(rotation, kControlName_TagUseLogRotation, each, tagUseLogRotation);
        rotation << kGreyCell << each.description << "</font></td>"
                 << "</tr>";
    }
    rotation << "\r\n</table>"
             << "</td></tr>"
             << "\r\n</table>";

    // The path is free text inside a quoted attribute, so it is escaped; a quotation mark in it
    // would otherwise end the value early.
    OXAString php(kSectionTable);
    php << "\r\n<tr><td colspan=\"2\" align=\"center\" valign=\"top\"><font size=\"+1\"><b>PHP.ini Example "
           "Path</b></font></td></tr>"
        << "\r\n<tr><td colspan=\"2\">"
        << "\r\n<table>"
        << "\r\n<tr><td align=\"right\" valign=\"top\">Example Path:</td>"
        << "<td align=\"left\" valign=\"top\"><input type=\"text\" name=\"" << kControlName_PHPINIExample
        << "\" size=\"60\" value=\"" << OXAStringUtility::GetHTMLAttributeSafeString(preferences.GetPHPINIExample())
        << "\" "
        << "></td></tr>"
        << "\r\n<tr>" << kTableCell16
        << "<td align=\"left\" valign=\"middle\"><font size=\"-1\" color=\"#666666\">"
        << "The region preferences allow definition of a local php.ini file to be used with the oxaPHP tag. This "
           "value is given as an example in the instructions for setting that value."
        << "</font></td></tr>"
        << "\r\n</table>"
        << "</td></tr>"
        << "</table>";

    OXAString hardware(kSectionTable);
    hardware << "\r\n<tr><td colspan=\"2\" align=\"center\" valign=\"top\"><font size=\"+1\"><b>Hardware "
                "Support</b></font></td></tr>"
             << "\r\n<tr><td colspan=\"2\">"
             << "\r\n<table>";
    // A stored value other than zero checks the box; the save writes 1 or 0.
    AppendCheckboxRows(hardware, kControlName_PowerKeyUse, preferences.GetPK(), "PowerKey Use",
                       "PowerKey 650 USB powerstrips contain a watchdog functionality that OXA can cooperate with "
                       "to reboot your server if Apache hangs.");
    hardware << "\r\n</table>"
             << "</td></tr>"
             << "</table>";

    // The form element opens outside the table of sections and closes after the buttons, so one
    // POST carries the fields of all four sections.
    group_io << "\r\n<center>"
             << "\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">"
             << "\r\n<tr><td><b><font size=\"+1\">Server Settings</font></b></td></tr>"
             << "\r\n<tr><td>"
             << "\r\n<form action=\"" << GetURLForAdminFunctionCode(kServerSettingsChange) << "\" method=\"post\">"
             << "\r\n<table width=\"95%\" border=\"3\" cellpadding=\"5\" cellspacing=\"0\">";
    // This list sets the order of the sections on the page; pointers avoid copying the strings.
    for (const OXAString* section : {&logging, &rotation, &php, &hardware})
        group_io << "\r\n<tr><td align=\"left\">" << *section << "</td></tr>";
    // Both buttons have the same name, and a browser sends the value of the one pressed. "Revert"
    // needs no code of its own: it is not "Save", so ProcessServerSettingsChanges skips the change
    // and shows the stored settings.
    group_io << "\r\n</table>"
             << "\r\n<table width=\"95%\" border=\"0\">"
             << "\r\n<tr>"
             << "<td align=\"right\"><input type=\"submit\" name=\"" << kServerSettingsPostArgumentName_Function
             << "\" value=\"Revert\"></td>" << kTableCell16
             << "<td align=\"left\"><input type=\"submit\" name=\"" << kServerSettingsPostArgumentName_Function
             << "\" value=\"Save\"></td>"
             << "</tr>"
             << "\r\n</table>"
             << "\r\n</form>"
             << "</td></tr>"
             << "\r\n</table></center>";
}

// Stores the posted settings when the function is "Save" and then shows the form in any case. The
// settings go to two places: the preferences, which are saved, and the open log files, which
// follow the new flags and rotations at once.
void OXAAdministrationProcessor::ProcessServerSettingsChanges(OXAString& group_io)
{
    OXAString function;
    if (GetPostedValue(kServerSettingsPostArgumentName_Function, function) && function == "Save") {
        OXAString value;
        OXAString levels;
        OXAUInt8 eventFlags = 0;
        for (const LogLevel& level : kLogLevels) {
            // A browser sends a checkbox field only when it is checked, so being present is what
            // counts and the value itself is ignored. With Note and Error checked, levels becomes
            // "Note Error " and eventFlags holds the two bits; with no box checked, levels stays
            // empty and eventFlags is 0.
            if (GetPostedValue(level.fieldName, value)) {
                levels << level.word << " ";
                eventFlags |= level.eventFlag;
            }
        }
        // Monthly applies when no button of the group was checked, since the browser then sends no
        // field for it. The tag use log below follows the same rule.
        OXAUInt32 logRotation = OXALogFile::kMonthlyRotation;
        if (GetPostedValue(kControlName_LogRotation, value))
            logRotation = static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(value, 10));
        OXAUInt32 tagUseLogRotation = OXALogFile::kMonthlyRotation;
        if (GetPostedValue(kControlName_TagUseLogRotation, value))
            tagUseLogRotation = static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(value, 10));
        OXAString phpExample;
        GetPostedValue(kControlName_PHPINIExample, phpExample);
        // Only the result matters here; value just receives the text.
        const bool powerKey = GetPostedValue(kControlName_PowerKeyUse, value);

        // Taken after the request has been read, so the lock covers just the changes and the save.
        // It is released at the end of this block, before the form is built below.
        OXACriticalSection::Scope lock(myAdministrationProcessorCriticalSection);
        OXAPreferences& preferences = GetPreferences();
        OXACore& core = GetCore();
        preferences.SetLoggingLevels(levels);
        // Both log files get the same mask; there is one set of level boxes for the two logs.
        core.GetLogFile().SetEventFlags(eventFlags);
        core.GetTagUseLogFile().SetEventFlags(eventFlags);
        // The two rotations stay separate in the preferences and in the log files, unlike the
        // event flags.
        preferences.SetLogRotation(logRotation);
        preferences.SetTagUseLogRotation(tagUseLogRotation);
        core.GetLogFile().SetLogFileRotation(logRotation);
        core.GetTagUseLogFile().SetLogFileRotation(tagUseLogRotation);
        preferences.SetPHPINIExample(phpExample);
        preferences.SetPK(powerKey ? 1 : 0);
        // The change is logged only when the preferences were really saved.
        if (SavePreferences())
            LogChanges("Changed server settings.");
    }
    AddServerSettingsFormToGroup(group_io);
}
