"""The administration pages through a real Apache on 127.0.0.1, browsing as
an administrator would: the frame and its page codes, the server settings
and their effect on the live logs, the credentials, the modules page and
its effect on the pages' tags, the version tracker with a tracker on
127.0.0.1, and the pages in headless Chromium."""

import http.server
import os
import re
import shutil
import threading
import unittest
import urllib.parse

from oxa_browser import Browser, chromium_or_skip, output_folder
from oxa_e2e import ADMINISTRATOR, OXAServer, ServerTestCase, basic_credentials, main, page_code

FORM = "application/x-www-form-urlencoded"
MODULE_FILE = "oxatest-e2e.so"
MODULE_NAME = "OXA E2E Test Module"

# A region that shows unprocessed tags keeps the frame's oxaImageServer tags
# in the page (no image-server module is installed), so the navigation
# images can be read.
SHOW_TAGS_PREFERENCES = ('<OXA2>\n\t<domains>\n\t\t<domain name="Default Domain">\n\t\t\tvalidDomains="*"\n'
                         '\t\t\t<regions>\n\t\t\t\t<region path="/">\n\t\t\t\t\tshowUnprocessedTags="yes"\n'
                         '\t\t\t\t</region>\n\t\t\t</regions>\n\t\t</domain>\n\t</domains>\n</OXA2>\n')


SERVER_NAVIGATION = [("AdminSettings", "Server Settings", "DSet", "Settings"),
                     ("AdminModules", "Module Management", "DMdL", "Modules"),
                     ("AdminDomains", "Domain Management", "DmnL", "Domains"),
                     ("AdminSecurity", "Security", "DGSP", "Security")]
DOMAIN_NAVIGATION = [("AdminRegions", "Region Management", "RgnL", "Regions"),
                     ("AdminDomainSecurity", "Security", "DDSP", "Security")]


def frame(script, content, depressed=None, rule=True):
    """The whole administration page around a content group, written from
    the texts it must have; depressed names the navigation image shown
    pressed."""
    navigation = SERVER_NAVIGATION if "server" in script else DOMAIN_NAVIGATION
    page = ('<html>\r\n<head>\r\n<title>OXA Administration</title>\r\n</head>'
            '\r\n<body bgcolor="#FFFFFF" text="#000000" marginheight="0" topmargin="0" marginwidth="0" '
            'leftmargin="0">'
            '\r\n<table border="0" cellspacing="0" cellpadding="0">'
            '\r\n<tr><td align="left" valign="top" rowspan="3">'
            '\r\n<table border="0" cellspacing="0" cellpadding="0">')
    for image, alt, entry, _ in navigation:
        name = image + "Depressed" if image == depressed else image
        page += (f'\r\n<tr><td align="left" valign="top"><a href="{script}?page={page_code(entry)}">'
                 f'<oxaImageServer name="{name}" border="0" alt="{alt}"></a></td></tr>')
    page += (f'\r\n</table></td><td align="left" valign="top"><a href="{script}">'
             '<oxaImageServer name="OXALogoBar" border="0" alt="OXA Logo"></a></td></tr>'
             f'\r\n<tr><td align="center" valign="top">{content}</td></tr>'
             '\r\n<tr><td align="center">' + ('\r\n<hr width="95%">' if rule else "\r\n")
             + " | ".join(f'<a href="{script}?page={page_code(entry)}">{text}</a>' for _, _, entry, text in navigation)
             + "</td></tr>\r\n</table>\r\n</body>\r\n</html>")
    return page


def error_group(side):
    return ("\r\n<h1>OOPS!!!<br><br>You've entered a bad state.  Please return to the "
            f'<a href="/oxa{side}admin.">main administration page</a>.')


def content(page):
    """The content cell of an administration page."""
    start = page.index('\r\n<tr><td align="center" valign="top">') + len('\r\n<tr><td align="center" valign="top">')
    return page[start:page.rindex('</td></tr>\r\n<tr><td align="center">')]


def security_form(script, username, domain=None):
    heading = f"{domain}<br>&nbsp;&nbsp;:&nbsp;&nbsp;Security" if domain is not None else "Server Security"
    hidden = ('<input type="hidden" name="OXAAdmin_DmnMgmt_DomainName" value="' + domain + '">'
              if domain is not None else "")
    label = '<td align="right" valign="top" width="40%">'
    return ('\r\n<center>\r\n<table width="95%" border="0" cellpadding="2" cellspacing="1">'
            f'\r\n<tr><td><b><font size="+1">{heading}</font></b></td></tr>'
            f'\r\n<tr><td>\r\n<form action="{script}?page={page_code("MDSP" if domain is not None else "MGSP")}" '
            f'method="post">{hidden}'
            '\r\n<table border="0">\r\n<tr>'
            f'{label}<b>Administrator Username:</b></td><td align="left" valign="top"><input type="text" '
            f'name="OXAAdmin_AdminUsername" value="{username}" size="30"></td></tr>\r\n<tr>'
            f'{label}<b>Administrator Password:</b></td><td align="left" valign="top"><input type="password" '
            'name="OXAAdmin_AdminPassword1" size="30"></td></tr>\r\n<tr>'
            f'{label}<b>Confirm Password:</b></td><td align="left" valign="top"><input type="password" '
            'name="OXAAdmin_AdminPassword2" size="30"></td></tr>\r\n<tr>'
            '<td>&nbsp;</td><td align="left"><input type="submit" name="OXAAdmin_DmnMgmt_Function" value="Save">'
            '</td></tr>\r\n</table>\r\n</form></td></tr>\r\n</table>\r\n</center>')


def logged(text):
    """An administration change's log entry for a request from 127.0.0.1."""
    return f"{text}  (Client IP: 127.0.0.1)"


class Tracker:
    """A version tracker on 127.0.0.1 that answers every POST with reply and
    keeps the request bodies."""

    def __init__(self, reply):
        tracker = self
        self.bodies = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                tracker.bodies.append(self.rfile.read(length).decode("latin-1"))
                self.send_response(200)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *arguments):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/track"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exception):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()
        return False


class Pages(ServerTestCase):
    """The frame, the page codes and what every page shows."""

    @classmethod
    def setUpClass(cls):
        cls.tracker = Tracker(b"Version: 3.3\r\nHTML: <b>new</b> & more\r\n").__enter__()
        cls.addClassCleanup(cls.tracker.__exit__, None, None, None)
        cls.server_options = {"servers": 1, "preferences": SHOW_TAGS_PREFERENCES,
                              "environment": {"OXA_VERSION_TRACKER_URL": cls.tracker.url}}
        super().setUpClass()

    def page(self, value=None, script="/serveradmin.oxa", query=""):
        answer = self.server.admin(page=value, script=script, query=query)
        self.assertEqual(answer.status, 200, answer)
        self.assertEqual(answer.header("Content-Type"), "text/html")
        self.assertEqual(answer.header("WWW-Authenticate"), f'Basic realm="{script}"')
        return answer.text

    def test_home_page_is_the_bare_frame_on_both_sides(self):
        for script in ("/serveradmin.oxa", "/domainadmin.oxa", "/oxaserveradmin.oxa", "/oxadomainadmin.oxa"):
            for query in ("", "?page=", "?PAGE="):
                with self.subTest(script=script, query=query):
                    self.assertEqual(self.page(script=script, query=query), frame(script, "", rule=False))

    def test_page_codes_are_read_ignoring_case_and_blanks(self):
        settings = frame("/serveradmin.oxa", None, depressed="AdminSettings")
        for value in ("IYHJ78", "iyhj78", "IyHj78", "%20IYHJ78%20", "%09iyhj78%0D%0A", "+IYHJ78+"):
            with self.subTest(value):
                page = self.page(value)
                self.assertEqual(page.replace(content(page), "None"), settings)
                self.assertIn('<b><font size="+1">Server Settings</font></b>', page)

    def test_unknown_codes_show_the_error_group_with_its_link(self):
        cases = [
            ("/serveradmin.oxa", "ZZZ", "server"),
            ("/serveradmin.oxa", "12", "server"),
            ("/serveradmin.oxa", "I-YHJ78", "server"),
            # Wider than a code: not wrapped onto one.
            ("/serveradmin.oxa", "1" + page_code("DSet"), "server"),
            ("/oxaserveradmin.oxa", "ZZZ", "server"),
            ("/domainadmin.oxa", "ZZZ", "domain"),
            # The domain side serves none of the server's codes.
            ("/domainadmin.oxa", page_code("DSet"), "domain"),
            ("/domainadmin.oxa", page_code("MGSP"), "domain"),
            ("/domainadmin.oxa", page_code("DMdL"), "domain"),
        ]
        for script, value, side in cases:
            with self.subTest(script=script, value=value):
                page = self.page(value, script=script)
                self.assertEqual(page, frame(script, error_group(side), rule=False))
        # The link leads to the side's home page.
        for side in ("server", "domain"):
            with self.subTest(link=side):
                script = f"/oxa{side}admin."
                self.assertEqual(self.page(script=script), frame(script, "", rule=False))

    def test_navigation_shows_the_page_area_pressed(self):
        cases = [
            ("/serveradmin.oxa", "DSet", "AdminSettings"),
            ("/serveradmin.oxa", "DMdL", "AdminModules"),
            ("/serveradmin.oxa", "DMVT", "AdminModules"),
            ("/serveradmin.oxa", "DGSP", "AdminSecurity"),
            ("/serveradmin.oxa", "DDSP", "AdminDomains"),
            ("/domainadmin.oxa", "DDSP", "AdminDomainSecurity"),
        ]
        for script, name, depressed in cases:
            with self.subTest(script=script, code=name):
                page = self.page(page_code(name), script=script)
                self.assertEqual(page.replace(content(page), "None"), frame(script, None, depressed=depressed))

    def test_server_settings_page_texts(self):
        page = self.page(page_code("DSet"))
        texts = [
            '\r\n<center>\r\n<table width="95%" border="0" cellpadding="2" cellspacing="1">'
            '\r\n<tr><td><b><font size="+1">Server Settings</font></b></td></tr>'
            f'\r\n<tr><td>\r\n<form action="/serveradmin.oxa?page={page_code("MSet")}" method="post">'
            '\r\n<table width="95%" border="3" cellpadding="5" cellspacing="0">',
            '<font size="+1"><b>Event Logging</b></font>',
            '<font size="+1"><b>Log Rotation</b></font>',
            '<font size="+1"><b>PHP.ini Example Path</b></font>',
            '<font size="+1"><b>Hardware Support</b></font>',
            # The defaults: Error Failure Admin, monthly rotations, no PowerKey.
            '<input type="checkbox" name="OXAAdmin_LogLevelNote"></td>'
            '<td colspan="2" align="left" valign="top">Note</td>',
            '<input type="checkbox" name="OXAAdmin_LogLevelWarning"></td>'
            '<td colspan="2" align="left" valign="top">Warning</td>',
            '<input type="checkbox" name="OXAAdmin_LogLevelError" checked></td>'
            '<td colspan="2" align="left" valign="top">Error</td>',
            '<input type="checkbox" name="OXAAdmin_LogLevelFailure" checked></td>'
            '<td colspan="2" align="left" valign="top">Failure</td>',
            '<input type="checkbox" name="OXAAdmin_LogLevelAdmin" checked></td>'
            '<td colspan="2" align="left" valign="top">Admin</td>',
            '<input type="checkbox" name="OXAAdmin_LogLevelTagUse"></td>'
            '<td colspan="2" align="left" valign="top">Tag Use</td>',
            '<input type="checkbox" name="OXAAdmin_pkuse"></td>'
            '<td colspan="2" align="left" valign="top">PowerKey Use</td>',
            "Information about a particular event occuring or milestone being reached.",
            "An erroneous condition was reached, but was recovered from via some predetermined mechanism.",
            "An erroneous condition was reached that could not be recovered from.  Processing of the current task "
            "has stopped and processing will continue with the next task.",
            "A failure condition was reached that prohibits the processing of the entire request.  The system will "
            "return back to the original caller's \"steady state\" prior to invoking the next task.",
            "A settings change has been made to the product via the administration interface.",
            "An OXA tag has been used.",
            '<td colspan="2"><b>OXA Log</b></td><td colspan="2"><b>Tag Use Log</b></td><td>&nbsp;</td>',
            '<input type="radio" name="OXAAdmin_LogRotation" value="3" checked></td>'
            '<td align="left" valign="top">Monthly</td>'
            '<td align="right" valign="top"><input type="radio" name="OXAAdmin_TagUseLogRotation" value="3" checked>'
            '</td><td align="left" valign="top">Monthly</td>',
            '<input type="radio" name="OXAAdmin_LogRotation" value="0"></td><td align="left" valign="top">None</td>',
            "The log files will not be rotated.  Use this setting with caution, especially with the Tag Use Log.  "
            "The logs can grow very large very quickly.",
            "The log files will be rotated daily.  The filename will be of the format filename.YYYY.MM.DD.D.log "
            "where the last .D signifies daily rotation.",
            "The log files will be rotated weekly.  The filename will be of the format filename.YYYY.MM.DD.W.log "
            "where the last .W signifies weekly rotation.  The date will be the date of the previous Sunday.",
            "The log files will be rotated monthly.  The filename will be of the format filename.YYYY.MM.M.log "
            "where the last .M signifies monthly rotation.",
            '\r\n<tr><td align="right" valign="top">Example Path:</td><td align="left" valign="top">'
            '<input type="text" name="OXAAdmin_HPINIEXAMPLE" size="60" value="" ></td></tr>',
            "The region preferences allow definition of a local php.ini file to be used with the oxaPHP tag. This "
            "value is given as an example in the instructions for setting that value.",
            "PowerKey 650 USB powerstrips contain a watchdog functionality that OXA can cooperate with to reboot "
            "your server if Apache hangs.",
            '\r\n<table width="95%" border="0">\r\n<tr><td align="right"><input type="submit" '
            'name="OXAAdmin_SrvSet_Function" value="Revert"></td><td width="16">&nbsp;</td><td align="left">'
            '<input type="submit" name="OXAAdmin_SrvSet_Function" value="Save"></td></tr>\r\n</table>'
            '\r\n</form></td></tr>\r\n</table></center>',
        ]
        for text in texts:
            self.assertIn(text, page)

    def test_security_pages(self):
        port = self.server.port
        cases = [
            ("/serveradmin.oxa", page_code("DGSP"), "", security_form("/serveradmin.oxa", "admin")),
            # A domain page's link carries the name encoded once more; the
            # default domain has no user name of its own: the server's shows.
            ("/serveradmin.oxa", page_code("DDSP"), "&domain=Default%2520Domain",
             security_form("/serveradmin.oxa", "admin", "Default Domain")),
            ("/serveradmin.oxa", page_code("DDSP"), "&domain=%253Cb%253E",
             security_form("/serveradmin.oxa", "admin", "&lt;b&gt;")),
            # The domain side: the domain of the request's host.
            ("/domainadmin.oxa", page_code("DDSP"), "", security_form("/domainadmin.oxa", "admin", f"127.0.0.1:{port}")),
        ]
        for script, value, query, expected in cases:
            with self.subTest(script=script, query=query):
                self.assertEqual(content(self.page(value, script=script, query=query)), expected)

    def test_modules_page(self):
        page = content(self.page(page_code("DMdL")))
        self.assertEqual(page, (
            '\r\n<center>\r\n<table width="95%" border="0" cellpadding="2" cellspacing="1">'
            '\r\n<tr><td colspan="3"><b><font size="+1">Module Management<br>&nbsp;&nbsp;:&nbsp;&nbsp;Current Modules '
            f'(<a href="/serveradmin.oxa?page={page_code("DMVT")}">Version Tracker</a>)</td></tr>'
            + module_row(1, loaded=True, enabled=True)
            + '\r\n</table>\r\n</center>'
            + all_modules_form(disabled=False)))

    def test_version_tracker_page(self):
        before = len(self.tracker.bodies)
        page = content(self.page(page_code("DMVT")))
        cell = '<td width="{}" bgcolor="#CCCCCC" align="{}" valign="middle">&nbsp;{}&nbsp;</td>'
        self.assertIn(
            '\r\n<center>\r\n<table width="95%" border="0" cellpadding="2" cellspacing="1">'
            '\r\n<tr><td colspan="4"><b><font size="+1">Module Management<br>&nbsp;&nbsp;:&nbsp;&nbsp;Version Tracker '
            f'(<a href="/serveradmin.oxa?page={page_code("DMdL")}">Current Modules</a>)</td></tr>'
            '\r\n<tr><td width="35%" bgcolor="#999999" align="center" valign="middle"><b>Module</b></td>'
            '<td width="10%" bgcolor="#999999" align="center" valign="middle"><b>Current Version</b></td>'
            '<td width="10%" bgcolor="#999999" align="center" valign="middle"><b>Latest Version</b></td>'
            '<td width="45%" bgcolor="#999999" align="center" valign="middle"><b>Download Information</b></td></tr>'
            '\r\n<tr>' + cell.format("35%", "left", "<b>OXA Server</b>"), page)
        # The tracker's note is downloaded text: shown, never run.
        self.assertIn(cell.format("10%", "right", "3.3") + cell.format("45%", "left", "&lt;b&gt;new&lt;/b&gt; &amp; more")
                      + "</tr>", page)
        # The test module registered no tracker: no request for it.
        self.assertIn('\r\n<tr>' + cell.format("35%", "left", f"<b>{MODULE_NAME}</b>") + cell.format("10%", "right", "")
                      + cell.format("10%", "right", "") + cell.format("45%", "left", "Version tracker URL not registered.")
                      + "</tr>\r\n</table>\r\n</center>", page)
        self.assertEqual(len(self.tracker.bodies), before + 1)
        fields = urllib.parse.parse_qs(self.tracker.bodies[-1])
        self.assertEqual((fields["moduleName"], fields["platform"]), (["OXA Server"], ["Linux"]))
        self.assertTrue(fields["moduleVersion"][0])
        self.assertTrue(self.tracker.bodies[-1].startswith("moduleName="), self.tracker.bodies[-1])


def module_row(module_id, loaded, enabled, name=MODULE_NAME, file=MODULE_FILE, version="", author="",
               all_disabled=False):
    """A module's row of the modules page, as it must read."""
    cell = '</td><td width="15%" bgcolor="#CCCCCC" align="center" valign="middle">'
    row = (f'\r\n<form action="/serveradmin.oxa?page={page_code("MMdS")}" method="post">'
           f'<input type="hidden" name="OXAAdmin_RgnMgmt_ModuleID" value="{module_id}">'
           '\r\n<tr><td width="70%" bgcolor="#CCCCCC" align="left" valign="middle"><spacer type="horizontal" size="4"> ')
    if loaded:
        marked = f'<font color="#666666">{name}</font>' if all_disabled else name
        marked = f"<b>{marked}</b>" if enabled else marked
        row += (f'\r\n<table width="95%">\r\n<tr><td width="50%">{marked}</td><td width="10%">{version}</td>'
                f'<td width="40%">{author}</td>\r\n</tr>\r\n</table>')
        row += cell + ('<input type="submit" name="OXAAdmin_RgnMgmt_Function" value="%s">'
                       % ("Disable" if enabled else "Enable"))
    else:
        row += f"<i>{file}</i>" + cell + "&nbsp;"
    row += (cell + '<input type="submit" name="OXAAdmin_RgnMgmt_Function" value="%s"></td></tr>\r\n</form>'
            % ("Unload" if loaded else "Load"))
    return row


def all_modules_form(disabled):
    empty = '<td width="33%" align="center" valign="middle">&nbsp;</td>'
    return ('\r\n<br>\r\n<center>'
            f'\r\n<form action="/serveradmin.oxa?page={page_code("MGlP")}" method="post">\r\n<table>\r\n<tr>{empty}'
            '<td width="33%" align="center" valign="middle"><input type="submit" name="OXAAdmin_RgnMgmt_Function" '
            f'value="{"Enable All" if disabled else "Disable All"}"></td>{empty}</tr>\r\n</table>'
            '\r\n</form>\r\n</center>')


class ServerSettings(ServerTestCase):
    """Saving settings: the serving child's logs change at once, the other
    child reloads the levels but keeps its log masks. One server."""

    server_options = {"servers": 2}

    def save(self, connection, **fields):
        form = {"OXAAdmin_SrvSet_Function": "Save", **fields}
        answer = self.server.admin("MSet", form, connection=connection)
        self.assertEqual(answer.status, 200, answer)
        return answer.text

    def note(self, connection, marker):
        self.server.write_page(f"{marker}.oxa", f'[<oxaE2EEcho note="{marker}">]')
        self.assertEqual(self.server.request("GET", f"/{marker}.oxa", connection=connection).text, "[noted]")

    def test_save_changes_both_logs_of_the_serving_child_only(self):
        serving, other = self.server.connection(), self.server.connection()
        try:
            self.assertNotEqual(self.server.child_pid(serving), self.server.child_pid(other))
            self.note(serving, "before-save")

            page = self.save(serving, OXAAdmin_LogLevelNote="on", OXAAdmin_LogLevelError="on",
                             OXAAdmin_LogLevelFailure="on", OXAAdmin_LogLevelAdmin="on",
                             OXAAdmin_LogLevelTagUse="on", OXAAdmin_LogRotation="1",
                             OXAAdmin_TagUseLogRotation="2", OXAAdmin_HPINIEXAMPLE="/etc/php/php.ini",
                             OXAAdmin_pkuse="on")
            for name in ("Note", "Error", "Failure", "Admin", "TagUse", "pkuse"):
                prefix = "" if name == "pkuse" else "LogLevel"
                self.assertIn(f'name="OXAAdmin_{prefix}{name}" checked>', page)
            self.assertIn('<input type="checkbox" name="OXAAdmin_LogLevelWarning"></td>', page)
            self.assertIn('name="OXAAdmin_LogRotation" value="1" checked>', page)
            self.assertIn('name="OXAAdmin_TagUseLogRotation" value="2" checked>', page)
            self.assertIn('value="/etc/php/php.ini" >', page)
            stored = self.server.preferences_text()
            for item in ('loggingLevels="Note Error Failure Admin TagUse "', 'logRotation="1"',
                         'tagUseLogRotation="2"', 'PHPINIExample="/etc/php/php.ini"', 'PowerKey="yes"'):
                self.assertIn(item, stored)
            self.assertIn(logged("Changed server settings."), self.server.oxa_log())

            # The serving child: notes in the main log, tag use in its own.
            self.note(serving, "serving-noted")
            self.note(other, "other-noted")
            log = self.server.oxa_log()
            self.assertNotIn("before-save", log)
            self.assertIn("serving-noted", log)
            self.assertNotIn("other-noted", log)
            self.assertIn("serving-noted.oxa", self.server.tag_use_log())
            self.assertNotIn("other-noted.oxa", self.server.tag_use_log())
            # The other child reloaded the saved levels all the same.
            other_page = self.server.admin("DSet", connection=other).text
            self.assertIn('name="OXAAdmin_LogLevelNote" checked>', other_page)
            self.assertIn('name="OXAAdmin_LogRotation" value="1" checked>', other_page)

            # A new start gives every child the saved masks.
            serving.close()
            other.close()
            self.server.stop()
            self.server.start()
            serving, other = self.server.connection(), self.server.connection()
            self.assertNotEqual(self.server.child_pid(serving), self.server.child_pid(other))
            self.note(serving, "restarted-serving")
            self.note(other, "restarted-other")
            self.assertIn("restarted-serving", self.server.oxa_log())
            self.assertIn("restarted-other", self.server.oxa_log())

            # Note off again: the serving child's notes vanish.
            page = self.save(serving, OXAAdmin_LogLevelError="on", OXAAdmin_LogLevelAdmin="on")
            self.assertIn('<input type="checkbox" name="OXAAdmin_LogLevelNote"></td>', page)
            self.note(serving, "after-second-save")
            self.assertNotIn("after-second-save", self.server.oxa_log())
            stored = self.server.preferences_text()
            for item in ('loggingLevels="Error Admin "', 'logRotation="3"', 'tagUseLogRotation="3"',
                         'PHPINIExample=""', 'PowerKey="no"'):
                self.assertIn(item, stored)
        finally:
            serving.close()
            other.close()

    def test_revert_and_other_posts_change_nothing(self):
        before = self.server.preferences_text()
        changes = self.server.oxa_log().count("Changed server settings.")
        for fields in ({"OXAAdmin_SrvSet_Function": "Revert", "OXAAdmin_LogLevelNote": "on"},
                       {"OXAAdmin_SrvSet_Function": "save", "OXAAdmin_LogLevelNote": "on"},
                       {"OXAAdmin_LogLevelNote": "on"}):
            with self.subTest(fields):
                page = self.server.admin("MSet", fields).text
                self.assertIn('<input type="checkbox" name="OXAAdmin_LogLevelNote"></td>', page)
                self.assertIn('name="OXAAdmin_LogLevelError" checked>', page)
        self.assertEqual(self.server.preferences_text(), before)
        self.assertEqual(self.server.oxa_log().count("Changed server settings."), changes)


class Security(ServerTestCase):
    """The administrator credentials of both sides. One server: a test that
    changes the server's pair puts the built-in one back."""

    server_options = {"servers": 2}

    def test_credentials_messages_and_the_next_request(self):
        server = self.server
        first, second = server.connection(), server.connection()
        try:
            self.assertNotEqual(server.child_pid(first), server.child_pid(second))
            form = security_form("/serveradmin.oxa", "admin")
            refused = [
                ({"OXAAdmin_AdminUsername": "", "OXAAdmin_AdminPassword1": "x", "OXAAdmin_AdminPassword2": "x"},
                 form + "<BR><BR>invalid username!"),
                ({"OXAAdmin_AdminPassword1": "x", "OXAAdmin_AdminPassword2": "x"},
                 form + "<BR><BR>invalid username!"),
                ({"OXAAdmin_AdminUsername": "boss", "OXAAdmin_AdminPassword1": "s3cret",
                  "OXAAdmin_AdminPassword2": "s3creT"}, form + "<BR><BR>passwords don't match!"),
                ({"OXAAdmin_AdminUsername": "boss", "OXAAdmin_AdminPassword1": "s3cret"},
                 form + "<BR><BR>passwords don't match!"),
            ]
            for fields, expected in refused:
                with self.subTest(fields):
                    answer = server.admin("MGSP", {"OXAAdmin_DmnMgmt_Function": "Save", **fields},
                                          connection=first)
                    self.assertEqual(content(answer.text), expected)
            # No function: the error group.
            answer = server.admin("MGSP", {"OXAAdmin_AdminUsername": "boss"}, connection=first)
            self.assertEqual(content(answer.text), error_group("server"))
            # A form on another site, posted with the administrator's credentials.
            answer = server.request("POST", f"/serveradmin.oxa?page={page_code('MGSP')}",
                                    body=urllib.parse.urlencode({"OXAAdmin_DmnMgmt_Function": "Save",
                                                                 "OXAAdmin_AdminUsername": "intruder",
                                                                 "OXAAdmin_AdminPassword1": "",
                                                                 "OXAAdmin_AdminPassword2": ""}),
                                    headers={"Authorization": basic_credentials(*ADMINISTRATOR), "Content-Type": FORM,
                                             "Origin": "http://evil.example"}, connection=first)
            self.assertEqual(content(answer.text), error_group("server"))
            self.assertIn(logged("Refused a change posted from another site."), server.oxa_log())
            self.assertNotIn("Changed administration security preferences.", server.oxa_log())
            self.assertEqual(server.admin(connection=first).status, 200)

            # A user name with a blank, a password longer than 40 bytes with a colon in it.
            password = "s3cret:" + "x" * 50
            answer = server.admin("MGSP", {"OXAAdmin_DmnMgmt_Function": "Save",
                                           "OXAAdmin_AdminUsername": "the boss",
                                           "OXAAdmin_AdminPassword1": password,
                                           "OXAAdmin_AdminPassword2": password}, connection=first)
            self.assertEqual(content(answer.text), "The security preferences have been saved.")
            boss = ("the boss", password)
            self.addCleanup(server.set_administrator, *ADMINISTRATOR, credentials=boss)
            self.assertIn(logged("Changed administration security preferences."), server.oxa_log())
            self.assertNotIn("s3cret", server.preferences_text())
            self.assertNotIn("s3cret", server.oxa_log())
            self.assertIn('adminUsername="the boss"', server.preferences_text())

            # Both children: the next request without the new pair is refused.
            for connection in (first, second):
                for credentials, status in ((None, 401), (ADMINISTRATOR, 401), (("the boss", "s3cret"), 401),
                                            (boss, 200)):
                    with self.subTest(pid=server.child_pid(connection), credentials=credentials):
                        self.assertEqual(server.admin("DGSP", credentials=credentials,
                                                      connection=connection).status, status)
        finally:
            first.close()
            second.close()

    def test_domain_credentials_guard_the_domain_side_only(self):
        server = self.server
        host = f"127.0.0.1:{server.port}"
        domain_form = security_form("/domainadmin.oxa", "admin", host)
        mismatch = server.admin("MDSP", {"OXAAdmin_DmnMgmt_Function": "Save",
                                         "OXAAdmin_AdminUsername": "keeper",
                                         "OXAAdmin_AdminPassword1": "a", "OXAAdmin_AdminPassword2": "b"},
                                script="/domainadmin.oxa")
        self.assertEqual(content(mismatch.text), domain_form + "<BR><BR>passwords don't match!")

        # A posted domain name counts for nothing on the domain side.
        saved = server.admin("MDSP", {"OXAAdmin_DmnMgmt_Function": "Save",
                                      "OXAAdmin_DmnMgmt_DomainName": "elsewhere.example",
                                      "OXAAdmin_AdminUsername": "keeper",
                                      "OXAAdmin_AdminPassword1": "k33p", "OXAAdmin_AdminPassword2": "k33p"},
                             script="/domainadmin.oxa")
        self.assertEqual(content(saved.text), "The security preferences have been saved.")
        self.assertIn(logged('Changed security preferences for domain "Default Domain".'), server.oxa_log())
        keeper = ("keeper", "k33p")
        cases = [("/domainadmin.oxa", None, 401), ("/domainadmin.oxa", ADMINISTRATOR, 401),
                 ("/domainadmin.oxa", keeper, 200), ("/serveradmin.oxa", keeper, 401),
                 ("/serveradmin.oxa", ADMINISTRATOR, 200)]
        for script, credentials, status in cases:
            with self.subTest(script=script, credentials=credentials):
                self.assertEqual(server.admin(script=script, credentials=credentials).status, status)
        self.assertEqual(content(server.admin("DDSP", script="/domainadmin.oxa", credentials=keeper).text),
                         security_form("/domainadmin.oxa", "keeper", host))


class Modules(unittest.TestCase):
    """The modules page acts on the module host of the child that serves it:
    one child here, so the next page sees the change."""

    def module_id(self, page):
        ids = re.findall(r'name="OXAAdmin_RgnMgmt_ModuleID" value="(\d+)">', page)
        self.assertEqual(len(ids), 1, page)
        return int(ids[0])

    def modules_page(self):
        answer = self.server.admin("DMdL")
        self.assertEqual(answer.status, 200, answer)
        return content(answer.text)

    def tag(self):
        return self.server.request("GET", "/tag.oxa?q=on").text

    def test_buttons_change_what_the_tag_does_and_are_logged(self):
        with OXAServer(servers=1, pages={"tag.oxa": '[<oxaE2EEcho query="q">]'}) as self.server:
            self.assertEqual(self.tag(), "[on]")
            module_id = self.module_id(self.modules_page())
            table_start = self.modules_page()[:self.modules_page().index("\r\n<form")]
            steps = [
                # button, tag output, loaded, enabled, stored item, logged
                ("Disable", "[]", True, False, 'enable="no"', 'Disabled module "oxatest-e2e.so".'),
                ("Enable", "[on]", True, True, 'enable="yes"', 'Enabled module "oxatest-e2e.so".'),
                ("Unload", "[]", False, False, 'load="no"', 'Unloaded module "oxatest-e2e.so".'),
                # The page's scan enables a loaded module whose "enable" is yes.
                ("Load", "[on]", True, True, 'load="yes"', 'Loaded module "oxatest-e2e.so".'),
            ]
            for button, output, loaded, enabled, item, message in steps:
                with self.subTest(button):
                    answer = self.server.admin("MMdS", {"OXAAdmin_RgnMgmt_ModuleID": str(module_id),
                                                        "OXAAdmin_RgnMgmt_Function": button})
                    self.assertEqual(content(answer.text), table_start + module_row(module_id, loaded, enabled)
                                     + "\r\n</table>\r\n</center>" + all_modules_form(False))
                    self.assertEqual(self.tag(), output)
                    self.assertIn(item, self.server.preferences_text())
                    self.assertIn(logged(message), self.server.oxa_log())

            # Nothing happens for an unknown module, button or no button.
            log = self.server.oxa_log()
            for fields in ({"OXAAdmin_RgnMgmt_ModuleID": "99", "OXAAdmin_RgnMgmt_Function": "Disable"},
                           {"OXAAdmin_RgnMgmt_ModuleID": str(module_id), "OXAAdmin_RgnMgmt_Function": "disable"},
                           {"OXAAdmin_RgnMgmt_ModuleID": str(module_id)}):
                with self.subTest(fields):
                    answer = self.server.admin("MMdS", fields)
                    self.assertIn(module_row(module_id, True, True), answer.text)
                    self.assertEqual(self.tag(), "[on]")
            self.assertEqual(self.server.oxa_log(), log)

            # The switch for all modules.
            for button, output, disabled, message in (("Disable All", "[]", True, "Disabled all modules."),
                                                      ("Enable All", "[on]", False, "Enabled all modules.")):
                with self.subTest(button):
                    answer = self.server.admin("MGlP", {"OXAAdmin_RgnMgmt_Function": button})
                    self.assertEqual(content(answer.text),
                                     table_start + module_row(module_id, True, True, all_disabled=disabled)
                                     + "\r\n</table>\r\n</center>" + all_modules_form(disabled))
                    self.assertEqual(self.tag(), output)
                    self.assertIn(f'disableAllModules="{"yes" if disabled else "no"}"', self.server.preferences_text())
                    self.assertIn(logged(message), self.server.oxa_log())

            # Unloaded and saved: a new start leaves the module unloaded.
            self.server.admin("MMdS", {"OXAAdmin_RgnMgmt_ModuleID": str(module_id),
                                       "OXAAdmin_RgnMgmt_Function": "Unload"})
            self.server.stop()
            self.server.start()
            self.assertEqual(self.tag(), "[]")
            page = self.modules_page()
            self.assertIn(module_row(self.module_id(page), False, False), page)

    def test_a_module_dropped_into_the_folder_shows_on_the_next_view(self):
        spare = [m for m in os.environ.get("OXA_E2E_SPARE_MODULES", "").split(":") if m]
        self.assertTrue(spare, "the spare test module is not named")
        with OXAServer(servers=1, pages={"alpha.oxa": "[<oxaAlpha>]"}) as self.server:
            self.assertEqual(self.server.request("GET", "/alpha.oxa").text, "[]")
            before = self.modules_page()
            self.assertNotIn("Alpha Module", before)
            shutil.copy(spare[0], os.path.join(self.server.modules_folder, "oxatest-alpha.so"))
            after = self.modules_page()
            ids = re.findall(r'name="OXAAdmin_RgnMgmt_ModuleID" value="(\d+)">', after)
            self.assertEqual(len(ids), 2, after)
            # Rows go by lower-cased file name: oxatest-alpha.so first.
            self.assertIn(module_row(int(ids[0]), True, True, name="Alpha Module", version="1.0 beta",
                                     author="Alpha Author")
                          + module_row(int(ids[1]), True, True), after)
            self.assertTrue(self.server.request("GET", "/alpha.oxa").text.startswith("[Alpha;"))


class Browsing(unittest.TestCase):
    """The pages in headless Chromium, with a screenshot of each kind."""

    def test_settings_box_ticked_in_the_browser_is_saved(self):
        program = chromium_or_skip(self)
        folder = output_folder()
        # An empty tracker address: the version tracker page asks no one. One
        # child, so that module changes show on the next page; no kept-alive
        # connections, or one the browser leaves open would hold that child.
        with OXAServer(servers=1, extra_config="KeepAlive Off\n",
                       environment={"OXA_VERSION_TRACKER_URL": ""}) as server, \
                Browser(headers={"Authorization": basic_credentials(*ADMINISTRATOR)}, program=program) as browser:
            settings = server.url(f"/serveradmin.oxa?page={page_code('DSet')}")
            browser.open(settings)
            self.assertEqual(browser.evaluate("document.title"), "OXA Administration")
            note = 'input[name="OXAAdmin_LogLevelNote"]'
            self.assertFalse(browser.evaluate(f"document.querySelector('{note}').checked"))
            browser.click(note)
            self.assertTrue(browser.evaluate(f"document.querySelector('{note}').checked"))
            browser.click('input[name="OXAAdmin_SrvSet_Function"][value="Save"]', then_loads=True)
            self.assertTrue(browser.evaluate("location.href").endswith(f"?page={page_code('MSet')}"))
            self.assertTrue(browser.evaluate(f"document.querySelector('{note}').checked"))

            # Read back on a fresh visit, and from the saved file.
            browser.open(settings)
            self.assertTrue(browser.evaluate(f"document.querySelector('{note}').checked"))
            self.assertIn('loggingLevels="Note Error Failure Admin "', server.preferences_text())
            self.assertIn(logged("Changed server settings."), server.oxa_log())
            browser.screenshot(os.path.join(folder, "server-settings.png"))

            # A module row's own form, inside the table: its button acts on that module.
            server.write_page("tag.oxa", "[<oxaE2EEcho query=\"q\">]")

            def tag():
                browser.open(server.url("/tag.oxa?q=on"))
                return browser.evaluate("document.body.innerText")

            browser.open(server.url(f"/serveradmin.oxa?page={page_code('DMdL')}"))
            browser.click('input[name="OXAAdmin_RgnMgmt_Function"][value="Disable"]', then_loads=True)
            self.assertTrue(browser.evaluate("location.href").endswith(f"?page={page_code('MMdS')}"))
            self.assertEqual(browser.evaluate(
                "Array.from(document.querySelectorAll('input[type=submit]')).map(e => e.value).join(',')"),
                "Enable,Unload,Disable All")
            self.assertEqual(tag(), "[]")
            browser.open(server.url(f"/serveradmin.oxa?page={page_code('DMdL')}"))
            browser.click('input[name="OXAAdmin_RgnMgmt_Function"][value="Enable"]', then_loads=True)
            self.assertEqual(tag(), "[on]")

            # A domain made through the server side's forms, then opened.
            browser.open(server.url(f"/serveradmin.oxa?page={page_code('DmnL')}"))
            browser.type('input[name="OXAAdmin_DmnMgmt_NewDomainName"]', "shop.example")
            browser.click('input[name="OXAAdmin_DmnMgmt_Function"][value="Create..."]', then_loads=True)
            self.assertIn("shop.example", browser.evaluate(
                "Array.from(document.querySelectorAll('option')).map(e => e.text)"))
            self.assertIn('<domain name="shop.example">', server.preferences_text())
            self.assertIn(logged('Added domain "shop.example".'), server.oxa_log())
            browser.screenshot(os.path.join(folder, "domains.png"))
            browser.click("option:nth-child(3)")
            self.assertEqual(browser.evaluate("document.querySelector('select').value"), "shop.example")
            browser.click('input[name="OXAAdmin_DmnMgmt_Function"][value="Edit..."]', then_loads=True)
            self.assertIn("shop.example", browser.evaluate("document.body.innerText"))
            browser.screenshot(os.path.join(folder, "domain-settings.png"))
            # A second host typed into its list and saved; its Regions link opens its region list.
            hosts = 'textarea[name="OXAAdmin_ValidDomainsList"]'
            self.assertEqual(browser.evaluate(f"document.querySelector('{hosts}').value"), "shop.example")
            browser.type(hosts, "\nwww.shop.example")
            browser.click('input[name="OXAAdmin_DmnMgmt_Function"][value="Save"]', then_loads=True)
            self.assertEqual(browser.evaluate(f"document.querySelector('{hosts}').value"),
                             "shop.example\nwww.shop.example")
            self.assertIn('validDomains="shop.example www.shop.example"', server.preferences_text())
            browser.click(f'a[href*="page={page_code("RgnL")}&"]', then_loads=True)
            self.assertIn("Region Management", browser.evaluate("document.body.innerText"))
            self.assertEqual(browser.evaluate(
                "document.querySelector('input[name=\"OXAAdmin_DmnMgmt_DomainName\"]').value"), "shop.example")

            # A region made through the domain side's forms, then opened.
            browser.open(server.url(f"/domainadmin.oxa?page={page_code('RgnL')}"))
            browser.screenshot(os.path.join(folder, "regions.png"))
            browser.type('input[name="OXAAdmin_RgnMgmt_NewRegionPath"]', "shop")
            browser.click('input[name="OXAAdmin_RgnMgmt_Function"][value="Create..."]', then_loads=True)
            self.assertIn("/shop/", browser.evaluate(
                "Array.from(document.querySelectorAll('option')).map(e => e.text)"))
            self.assertIn('<region path="/shop/">', server.preferences_text())
            self.assertIn(logged(f'Added region "shop" in domain "127.0.0.1:{server.port}".'), server.oxa_log())
            browser.click("option:nth-child(3)")
            self.assertEqual(browser.evaluate("document.querySelector('select').value"), "/shop/")
            browser.click('input[name="OXAAdmin_RgnMgmt_Function"][value="Edit..."]', then_loads=True)
            self.assertIn("/shop/", browser.evaluate("document.body.innerText"))
            browser.screenshot(os.path.join(folder, "region-settings.png"))

            pages = [
                ("home.png", "/serveradmin.oxa", None),
                ("modules.png", "/serveradmin.oxa", "DMdL"),
                ("version-tracker.png", "/serveradmin.oxa", "DMVT"),
                ("server-security.png", "/serveradmin.oxa", "DGSP"),
                ("domain-home.png", "/domainadmin.oxa", None),
                ("domain-security.png", "/domainadmin.oxa", "DDSP"),
                ("error.png", "/serveradmin.oxa", "ZZZ"),
            ]
            for name, script, page in pages:
                with self.subTest(name):
                    browser.open(server.url(script + (f"?page={page_code(page) if page != 'ZZZ' else page}"
                                                      if page else "")))
                    self.assertEqual(browser.evaluate("document.title"), "OXA Administration")
                    path = browser.screenshot(os.path.join(folder, name))
                    with open(path, "rb") as picture:
                        self.assertEqual(picture.read(8), b"\x89PNG\r\n\x1a\n")


if __name__ == "__main__":
    main()
