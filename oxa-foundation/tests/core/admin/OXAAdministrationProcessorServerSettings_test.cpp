/*
 * Tests the server settings page, where IYHJ78 shows the form and LGDVN8 takes the post. A save is
 * followed through the stored preferences, the two live log objects, in some tests the preferences
 * file, and the form sent back. The form of a fresh installation is built whole and compared byte
 * for byte, while tests with changed settings pick out the checked boxes and buttons by searching
 * the markup. A post describes the complete state: fields left out are reset rather than kept.
 */
#include "OXAAdministrationTestSupport.h"

#include <filesystem>

using namespace oxatest;

namespace {

class OXAAdministrationServerSettingsTest : public AdministrationTest
{
protected:
    // The form after a post to 'MSet'.
    std::string Save(const std::string& fields_i)
    {
        // The fields are appended straight behind "Save", so a non-empty argument must begin with
        // "&". An empty one posts the function alone, which is how the tests clear the settings.
        return Content(Server("page=LGDVN8", "OXAAdmin_SrvSet_Function=Save" + fields_i));
    }

    // Which of the six level boxes the form shows checked, as the words.
    static std::string CheckedLevels(const std::string& form_i)
    {
        std::string checked;
        // The words are tried in the order in which a save stores them, so the result can be
        // compared with the stored text whatever the order of the posted fields.
        for (const char* word : {"Note", "Warning", "Error", "Failure", "Admin", "TagUse"}) {
            // The search includes the closing quote and " checked>", so it depends on the exact
            // markup of the checkbox. A change there would make every box look unchecked.
            if (form_i.find(std::string("name=\"OXAAdmin_LogLevel") + word + "\" checked>") != std::string::npos)
                checked += std::string(checked.empty() ? "" : " ") + word;
        }
        // Words are joined by single spaces with none at the end, unlike the stored text, which
        // has a space after each word.
        return checked;
    }

    // The value of the checked radio button of that field; "none" when no button is.
    static std::string CheckedRotation(const std::string& form_i, const std::string& field_i)
    {
        // The first match wins, in the order 0 to 3. A stored value such as 7 has no button of its
        // own, so the loop runs out and the caller gets "none".
        for (const char* value : {"0", "1", "2", "3"}) {
            if (form_i.find("name=\"" + field_i + "\" value=\"" + value + "\" checked>") != std::string::npos)
                return value;
        }
        return "none";
    }
};

// Makes two table rows, the box with its label and the description below it. Label and description
// go in as raw HTML, without escaping.
std::string CheckboxRows(const std::string& field_i, bool checked_i, const std::string& label_i,
                         const std::string& description_i)
{
    return "\r\n<tr><td align=\"right\" valign=\"top\"><input type=\"checkbox\" name=\"" + field_i + "\"" +
           (checked_i ? " checked" : "") + "></td><td colspan=\"2\" align=\"left\" valign=\"top\">" + label_i +
           "</td></tr>\r\n<tr><td width=\"16\">&nbsp;</td><td width=\"16\">&nbsp;</td><td align=\"left\" "
           "valign=\"top\"><font size=\"-1\" color=\"#666666\">" +
           description_i + "</font></td></tr>";
}

// One row holds a button for each of the two logs, both with the same value and label, so four
// calls make two independent groups of four buttons.
std::string RotationRow(const std::string& value_i, const std::string& label_i, const std::string& description_i)
{
    // A fresh installation rotates both logs monthly, value 3, so one flag serves both buttons. A
    // form with different rotations cannot be built with this helper.
    const std::string checked = value_i == "3" ? " checked" : "";
    return "\r\n<tr><td align=\"right\" valign=\"top\"><input type=\"radio\" name=\"OXAAdmin_LogRotation\" value=\"" +
           value_i + "\"" + checked + "></td><td align=\"left\" valign=\"top\">" + label_i +
           "</td><td align=\"right\" valign=\"top\"><input type=\"radio\" name=\"OXAAdmin_TagUseLogRotation\" "
           "value=\"" +
           value_i + "\"" + checked + "></td><td align=\"left\" valign=\"top\">" + label_i +
           "</td><td align=\"left\" valign=\"top\"><font size=\"-1\" color=\"#666666\">" + description_i +
           "</font></td></tr>";
}

// The form of a fresh installation.
std::string DefaultForm()
{
    // The opening tag shared by the four sections: event logging, log rotation, example path and
    // hardware support.
    const std::string section = "\r\n<table width=\"400\" border=\"0\" cellpadding=\"0\" cellspacing=\"2\">";
    // The checked boxes, Error, Failure and Admin, mirror the default levels of the preferences,
    // and the texts must agree to the last character because the result is compared with equality.
    // Changing a default or a wording on the page means changing it here too.
    return "\r\n<center>\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">"
           "\r\n<tr><td><b><font size=\"+1\">Server Settings</font></b></td></tr>\r\n<tr><td>"
           "\r\n<form action=\"/serveradmin.oxa?page=LGDVN8\" method=\"post\">"
           "\r\n<table width=\"95%\" border=\"3\" cellpadding=\"5\" cellspacing=\"0\">"
           "\r\n<tr><td align=\"left\">" +
           section +
           "\r\n<tr><td colspan=\"3\" align=\"center\" valign=\"top\"><font size=\"+1\"><b>Event "
           "Logging</b></font></td></tr>" +
           CheckboxRows("OXAAdmin_LogLevelNote", false, "Note",
                        "Information about a particular event occuring or milestone being reached.") +
           CheckboxRows("OXAAdmin_LogLevelWarning", false, "Warning",
                        "An erroneous condition was reached, but was recovered from via some predetermined "
                        "mechanism.") +
           CheckboxRows("OXAAdmin_LogLevelError", true, "Error",
                        "An erroneous condition was reached that could not be recovered from.  Processing of the "
                        "current task has stopped and processing will continue with the next task.") +
           CheckboxRows("OXAAdmin_LogLevelFailure", true, "Failure",
                        "A failure condition was reached that prohibits the processing of the entire request.  The "
                        "system will return back to the original caller's \"steady state\" prior to invoking the "
                        "next task.") +
           CheckboxRows("OXAAdmin_LogLevelAdmin", true, "Admin",
                        "A settings change has been made to the product via the administration interface.") +
           CheckboxRows("OXAAdmin_LogLevelTagUse", false, "Tag Use", "An OXA tag has been used.") +
           "\r\n</table></td></tr>"
           "\r\n<tr><td align=\"left\">" +
           section +
           "\r\n<tr><td colspan=\"3\" align=\"center\" valign=\"top\"><font size=\"+1\"><b>Log "
           "Rotation</b></font></td></tr>"
           "\r\n<tr><td align=\"center\" valign=\"top\">\r\n<table align=\"left\">"
           "\r\n<tr><td colspan=\"2\"><b>OXA Log</b></td><td colspan=\"2\"><b>Tag Use Log</b></td><td>&nbsp;</td>"
           "</tr>" +
           RotationRow("0", "None",
                       "The log files will not be rotated.  Use this setting with caution, especially with the Tag "
                       "Use Log.  The logs can grow very large very quickly.") +
           RotationRow("1", "Daily",
                       "The log files will be rotated daily.  The filename will be of the format "
                       "filename.YYYY.MM.DD.D.log where the last .D signifies daily rotation.") +
           RotationRow("2", "Weekly",
                       "The log files will be rotated weekly.  The filename will be of the format "
                       "filename.YYYY.MM.DD.W.log where the last .W signifies weekly rotation.  The date will be "
                       "the date of the previous Sunday.") +
           RotationRow("3", "Monthly",
                       "The log files will be rotated monthly.  The filename will be of the format "
                       "filename.YYYY.MM.M.log where the last .M signifies monthly rotation.") +
           "\r\n</table></td></tr>\r\n</table></td></tr>"
           "\r\n<tr><td align=\"left\">" +
           section +
           "\r\n<tr><td colspan=\"2\" align=\"center\" valign=\"top\"><font size=\"+1\"><b>PHP.ini Example "
           "Path</b></font></td></tr>"
           "\r\n<tr><td colspan=\"2\">\r\n<table>"
           "\r\n<tr><td align=\"right\" valign=\"top\">Example Path:</td><td align=\"left\" valign=\"top\">"
           "<input type=\"text\" name=\"OXAAdmin_HPINIEXAMPLE\" size=\"60\" value=\"\" ></td></tr>"
           "\r\n<tr><td width=\"16\">&nbsp;</td><td align=\"left\" valign=\"middle\"><font size=\"-1\" "
           "color=\"#666666\">The region preferences allow definition of a local php.ini file to be used with the "
           "oxaPHP tag. This value is given as an example in the instructions for setting that value."
           "</font></td></tr>\r\n</table></td></tr></table></td></tr>"
           "\r\n<tr><td align=\"left\">" +
           section +
           "\r\n<tr><td colspan=\"2\" align=\"center\" valign=\"top\"><font size=\"+1\"><b>Hardware "
           "Support</b></font></td></tr>"
           "\r\n<tr><td colspan=\"2\">\r\n<table>" +
           CheckboxRows("OXAAdmin_pkuse", false, "PowerKey Use",
                        "PowerKey 650 USB powerstrips contain a watchdog functionality that OXA can cooperate with "
                        "to reboot your server if Apache hangs.") +
           "\r\n</table></td></tr></table></td></tr>"
           "\r\n</table>"
           "\r\n<table width=\"95%\" border=\"0\">"
           "\r\n<tr><td align=\"right\"><input type=\"submit\" name=\"OXAAdmin_SrvSet_Function\" value=\"Revert\">"
           "</td><td width=\"16\">&nbsp;</td><td align=\"left\"><input type=\"submit\" "
           "name=\"OXAAdmin_SrvSet_Function\" value=\"Save\"></td></tr>"
           "\r\n</table>\r\n</form></td></tr>\r\n</table></center>";
}

} // namespace

TEST_F(OXAAdministrationServerSettingsTest, TheFormShowsTheStoredSettings)
{
    EXPECT_EQ(Content(Server("page=IYHJ78")), DefaultForm());
    // Showing the form reads "PowerKey", which makes the item; nothing else changes.
    EXPECT_FALSE(Preferences().GetPK());
    // Looking at the form must not write the preferences file, even though reading one setting
    // adds an item in memory.
    EXPECT_FALSE(std::filesystem::exists(Primary()));
}

TEST_F(OXAAdministrationServerSettingsTest, LevelWordsAreFoundInAnyLetterCase)
{
    // The levels are searched for as words inside the text, so neither the comma nor the "and"
    // between them matters. The form shows them in its own order and spelling.
    Preferences().SetLoggingLevels("note,warning and TAGUSE");
    EXPECT_EQ(CheckedLevels(Content(Server("page=IYHJ78"))), "Note Warning TagUse");
}

TEST_F(OXAAdministrationServerSettingsTest, SaveStoresTheLevelsAndSetsBothLiveMasks)
{
    // The cases run one after another on the same core, so each save must replace the levels of
    // the one before. The last goes from all six levels down to Note alone.
    const struct
    {
        // What counts is a non-empty value, not the word "on": Admin=x switches its level on,
        // while Warning with nothing behind the equals sign leaves it off.
        const char* fields;
        // The stored text has a fixed order and a space after each word. The third case posts
        // TagUse first and still stores it last.
        const char* levels;
        // Both logs get the same bit mask. Note alone is 1, Error, Failure and Admin together are
        // 28, and all six give 63, which leaves 34 for Warning and TagUse.
        OXAUInt8 mask;
    } cases[] = {
        {"", "", 0},
        {"&OXAAdmin_LogLevelError=on&OXAAdmin_LogLevelFailure=on&OXAAdmin_LogLevelAdmin=on", "Error Failure Admin ",
         28},
        {"&OXAAdmin_LogLevelTagUse=on&OXAAdmin_LogLevelAdmin=x&OXAAdmin_LogLevelFailure=on&OXAAdmin_LogLevelError=on"
         "&OXAAdmin_LogLevelWarning=on&OXAAdmin_LogLevelNote=on",
         "Note Warning Error Failure Admin TagUse ", 63},
        {"&OXAAdmin_LogLevelNote=on&OXAAdmin_LogLevelWarning=", "Note ", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        const std::string form = Save(c.fields);
        EXPECT_EQ(Text(Preferences().GetLoggingLevels()), c.levels);
        EXPECT_EQ(Core().GetLogFile().GetEventFlags(), c.mask);
        EXPECT_EQ(Core().GetTagUseLogFile().GetEventFlags(), c.mask);
        // The stored text ends with a space that CheckedLevels does not produce, so it is removed
        // before comparing. The check for empty is needed because pop_back on an empty string is
        // undefined.
        std::string expected = c.levels;
        if (!expected.empty())
            expected.pop_back();
        EXPECT_EQ(CheckedLevels(form), expected);
    }
}

TEST_F(OXAAdministrationServerSettingsTest, NotesAppearInTheServingProcessAtOnce)
{
    // Notes are off by default, so this one must be dropped. It shows that the later note appears
    // because of the save.
    Core().GetLogFile().AddNote("before");
    Save("&OXAAdmin_LogLevelNote=on");
    Core().GetLogFile().AddNote("after");
    Core().GetTagUseLogFile().AddNote("tag use");
    // An exact match: the earlier note must not turn up later, and the save itself adds no line to
    // the log.
    EXPECT_EQ(MainLog(), LogLine("NOTE", "after"));
    // The M in the file name marks monthly rotation, which this save sets by leaving the rotation
    // fields out. The fixed name also means the log's date has to lie in January 2000.
    EXPECT_NE(ReadTestFile(Logs() + "/OXA Tag Use.2000.01.M.log").find("tag use"), std::string::npos);
}

TEST_F(OXAAdministrationServerSettingsTest, SaveStoresRotationsPathAndPowerKey)
{
    // The two rotations differ on purpose, so mixing up the logs would show. The slash in the path
    // is sent as %2F and must arrive decoded.
    std::string form = Save("&OXAAdmin_LogRotation=1&OXAAdmin_TagUseLogRotation=2&OXAAdmin_HPINIEXAMPLE=%2Fetc%2F"
                            "php.ini&OXAAdmin_pkuse=on");
    EXPECT_EQ(Preferences().GetLogRotation(), 1u);
    EXPECT_EQ(Preferences().GetTagUseLogRotation(), 2u);
    // The running log objects must follow the preferences at once, without a restart, so both are
    // checked next to the stored numbers.
    EXPECT_EQ(Core().GetLogFile().GetLogFileRotation(), 1u);
    EXPECT_EQ(Core().GetTagUseLogFile().GetLogFileRotation(), 2u);
    EXPECT_EQ(Text(Preferences().GetPHPINIExample()), "/etc/php.ini");
    EXPECT_TRUE(Preferences().GetPK());
    EXPECT_NE(ReadTestFile(Primary()).find("PowerKey=\"yes\""), std::string::npos);
    EXPECT_EQ(CheckedRotation(form, "OXAAdmin_LogRotation"), "1");
    EXPECT_EQ(CheckedRotation(form, "OXAAdmin_TagUseLogRotation"), "2");
    // The space before the closing bracket is part of the form's markup and has to be in the
    // search text.
    EXPECT_NE(form.find("value=\"/etc/php.ini\" >"), std::string::npos);
    EXPECT_NE(form.find("name=\"OXAAdmin_pkuse\" checked>"), std::string::npos);

    // Fields that are not posted: monthly rotations, no path, PowerKey off.
    form = Save("");
    // The previous save left 1 and 2, so finding 3 shows that a missing field falls back to
    // monthly instead of keeping the old value.
    EXPECT_EQ(Preferences().GetLogRotation(), 3u);
    EXPECT_EQ(Preferences().GetTagUseLogRotation(), 3u);
    EXPECT_EQ(Core().GetLogFile().GetLogFileRotation(), 3u);
    EXPECT_EQ(Text(Preferences().GetPHPINIExample()), "");
    EXPECT_FALSE(Preferences().GetPK());
    EXPECT_NE(ReadTestFile(Primary()).find("PowerKey=\"no\""), std::string::npos);
    EXPECT_EQ(CheckedRotation(form, "OXAAdmin_LogRotation"), "3");

    // A rotation outside 0 to 3 is stored as posted and checks no button;
    // text that is no number counts as 0.
    form = Save("&OXAAdmin_LogRotation=7&OXAAdmin_TagUseLogRotation=daily");
    // The number is not limited to the range of the buttons. The 7 stays stored and leaves its
    // group without a checked button, whereas "daily" becomes 0 and checks None.
    EXPECT_EQ(Preferences().GetLogRotation(), 7u);
    EXPECT_EQ(Preferences().GetTagUseLogRotation(), 0u);
    EXPECT_EQ(CheckedRotation(form, "OXAAdmin_LogRotation"), "none");
    EXPECT_EQ(CheckedRotation(form, "OXAAdmin_TagUseLogRotation"), "0");
}

TEST_F(OXAAdministrationServerSettingsTest, TheExamplePathIsShownAsText)
{
    // Decodes to /a"b<oxaStop>&c. The ampersand has to be sent as %26, or it would end the field
    // and cut the path short.
    Save("&OXAAdmin_HPINIEXAMPLE=%2Fa%22b%3CoxaStop%3E%26c");
    EXPECT_EQ(Text(Preferences().GetPHPINIExample()), "/a\"b<oxaStop>&c");
    // The preferences keep the raw characters, and escaping happens when the form is built.
    // Otherwise the quote would close the value attribute and the rest would become markup.
    EXPECT_NE(Content(Server("page=IYHJ78")).find("value=\"/a&quot;b&lt;oxaStop&gt;&amp;c\" >"), std::string::npos);
}

TEST_F(OXAAdministrationServerSettingsTest, AnythingButSaveChangesNothing)
{
    // Each field differs from a fresh installation, so had any of them been applied, the returned
    // form would no longer equal the default one.
    const std::string fields = "&OXAAdmin_LogLevelNote=on&OXAAdmin_LogRotation=0&OXAAdmin_pkuse=on";
    // The function must be exactly "Save": another word, lower case, a trailing space from %20, an
    // empty value or no function at all just shows the form. With the empty entry the body starts
    // with "&".
    for (const char* function : {"", "OXAAdmin_SrvSet_Function=Revert", "OXAAdmin_SrvSet_Function=save",
                                 "OXAAdmin_SrvSet_Function=Save%20", "OXAAdmin_SrvSet_Function="}) {
        SCOPED_TRACE(function);
        EXPECT_EQ(Content(Server("page=LGDVN8", function + fields)), DefaultForm());
    }
    // Still the default text without a space at the end, so the levels were not even rewritten
    // with the same words.
    EXPECT_EQ(Text(Preferences().GetLoggingLevels()), "Error Failure Admin");
    EXPECT_EQ(Core().GetLogFile().GetEventFlags(), OXALogFile::kDefaultEventFlags);
    EXPECT_FALSE(std::filesystem::exists(Primary()));
    EXPECT_EQ(MainLog(), "");
}
