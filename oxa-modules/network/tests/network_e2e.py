"""The network module through a real Apache on 127.0.0.1: its registrations
in the main log and its action; its preferences page through the
administration pages, saved and read back from the preferences file, with
the web mail password enciphered under the installation's module key or under
OXA_EMAIL_CLIENT_ENCRYPTION_KEY from Apache's environment; and oxaIncludeHTTP
fetching pages of the same Apache (which print what they received with the
test module's tags) and talking to scripted HTTP peers byte for byte."""

import hashlib
import html
import http.client
import os
import re
import subprocess
import time
import unittest

from oxa_e2e import (OXAServer, PageCase, ScriptedServer, ServerTestCase, main, region_preferences,
                     run_page_cases, wait_for)

MODULE_FILE = "oxamodule-network.so"
USER_AGENT = "oxaIncludeHTTP/3.2.1 (OXA 3.2; Linux)"
BUILT_IN_KEY = "Hv5wQz2nRb8xTe6m"
# The HTTP client's bounds: 10 s to connect, 30 s for a reply.
CLIENT_BOUND = 40.0

PREFERENCES = region_preferences({"/": {}}, ['loggingLevels="Note Warning Error Failure Admin"'])

TAGS = ("oxaEmailClient", "oxaIncludeHTTP", "oxaPOP", "oxaSendMail")
ALL_BOXES = [(tag, "yes") for tag in TAGS]
TABLE_95 = '\r\n<table width="95%" border="0" cellspacing="0" cellpadding="1" align="center">'


def offset_text(halves):
    text = ("-" if halves < 0 else "") + str(abs(halves) // 2)
    return text + (".5" if halves % 2 else "")


def expected_page(checked=(True,) * 4, admin_name="", differ=False, label="", server="", use_gmt=False,
                  offset="0"):
    """The module's preferences page, from its literal pieces."""
    page = ('<table width="100%" border="2" cellspacing="1" cellpadding="4" align="center">\r\n<tr>\r\n<td>'
            + TABLE_95 +
            '\r\n<tr><td colspan="3">Deselect any OXA tags that should be disabled for this region.<br><br></td></tr>')
    cells = [f'<input type="checkbox" name="{tag}" value="yes"{" CHECKED" if on else ""}>{tag}'
             for tag, on in zip(TAGS, checked)] + ["&nbsp;", "&nbsp;"]
    for row in (cells[0:3], cells[3:6]):
        page += '\r\n<tr><td width="33%">' + '</td><td width="33%">'.join(row) + "</td></tr>"
    page += "\r\n</table>\r\n</td>\r\n</tr>"

    block = TABLE_95
    if differ:
        block += ('\r\n<tr><td colspan="2" align="center"><font color="#ff0000">'
                  "* The passwords did not match.  Please reenter the passwords. *</font></td></tr>"
                  '\r\n<tr><td colspan="2">&nbsp;</td></tr>')
    for label_text, kind, name, value in (
            ("Email Client Admin Username:", "text", "AdminUsername_oxaEmailClient", admin_name),
            ("Email Client Admin Password:", "password", "AdminPassword_oxaEmailClient", ""),
            ("Verify Admin Password:", "password", "AdminPasswordVerification_oxaEmailClient", "")):
        block += (f'\r\n<tr><td align="right">{label_text}</td><td align="left"><input type="{kind}" '
                  f'name="{name}" value="{value}" size="30" maxlength="31"></td></tr>')
    block += "\r\n</table>"

    options = "".join(f'<option{" selected" if choice == label else ""}>{choice}</option>'
                      for choice in ("Never", "By default", "Always"))
    servers = (TABLE_95 + '\r\n<tr>\r\n<td valign="top" align="left" colspan="2">'
               '<select name="oxaSendMailPreference_UseMailServerName">' + options + "</select> use "
               f'<input name="oxaSendMailPreference_mailServerName" value="{server}" size="30"> as the mail server.'
               '</td>\r\n</tr>\r\n<tr>\r\n<td width="16"></td>\r\n<td align="left">'
               "The <i>Never</i> option will require a value to always be passed in the mailServer parameter of "
               "the &lt;oxaSendMail&gt; tag.<br><br>The <i>By default</i> option will use the above value for the "
               "mailServer parameter if it is not defined in the &lt;oxaSendMail&gt; tag.<br><br>The <i>Always</i> "
               "option will use the above value for the mailServer parameter of the &lt;oxaSendMail&gt; tag, even "
               "if it is defined in the tag's parameter list.</td>\r\n</tr>\r\n</table>")

    offsets = "".join(f'<option{" selected" if offset_text(h) == offset else ""}>{offset_text(h)}</option>'
                      for h in range(-24, 25))
    zones = (TABLE_95 + '\r\n<tr>\r\n<td width="16" valign="top" align="right">'
             f'<input type="checkbox" name="oxaSendMailPreference_UseGMT"{" CHECKED" if use_gmt else ""}></td>'
             '\r\n<td valign="top" align="left" colspan="2">Return the date and time information '
             '<select name="oxaSendMailPreference_GMTOffset">' + offsets +
             "</select> hours relative to GMT by default.</td>\r\n</tr>\r\n<tr>"
             '\r\n<td width="16" valign="top" align="right"></td>\r\n<td valign="top" align="left">'
             '<font size="-1" color="#333333">With this option enabled, the &lt;oxaSendMail&gt; tag will date the '
             "email relative to GMT unless specifically overriden with the use of the gmtOffset parameter.<br><br>"
             "With this option disabled, the &lt;oxaSendMail&gt; tag will generate information based on the "
             "server's local time unless specifically overriden with the use of the gmtOffset parameter.</font>"
             "</td>\r\n</tr>\r\n</table>")

    for section in (block, servers, zones):
        page += "\r\n<tr>\r\n<td>" + section + "\r\n</td>\r\n</tr>"
    return page + "\r\n</table>"


def module_part(admin_page):
    """The module's own HTML inside a region's module preferences page."""
    start = '<tr><td bgcolor="#CCCCCC" colspan="5" align="center">\r\n'
    end = '\r\n</td></tr>\r\n<tr><td align="right">'
    return admin_page[admin_page.index(start) + len(start):admin_page.index(end)]


def private_preferences(text):
    """{key: value} of the module's private preferences in the preferences
    file."""
    block = re.search(r'<module name="' + re.escape(MODULE_FILE) + r'">.*?<privatePreferences>(.*?)'
                      r"</privatePreferences>", text, re.S)
    if not block:
        return {}
    return {key: html.unescape(value) for key, value in re.findall(r'(\w+)="([^"]*)"', block.group(1))}


def decipher(text, key):
    """The web mail cipher's text opened under the key ("@" and a path: the
    key file's bytes); None when it does not open."""
    run = subprocess.run([os.environ["OXA_NETWORK_CIPHER_TOOL"], key, text], stdout=subprocess.PIPE)
    return run.stdout.decode("latin-1") if run.returncode == 0 else None


class Module(ServerTestCase):
    """The module's registrations and its action."""

    server_options = {"preferences": PREFERENCES, "servers": 1}

    def test_the_four_tags_are_registered(self):
        log = self.server.oxa_log()
        for tag, options in (("oxaEmailClient", 0x20), ("oxaIncludeHTTP", 0x20), ("oxaPOP", 0x20),
                             ("oxaSendMail", 0x10)):
            self.assertIn(f'The module "Network Module 3.2.1" has registered its response to the <{tag}> tag '
                          f"with the options {options:032b}.", log)

    def test_the_send_mail_action_reaches_the_module(self):
        refused = "Refused a send-mail report that no sending thread of this server made."
        before = self.server.oxa_log().count(refused)
        # A report from the server's address without a sending thread's
        # seal: the module answers, refuses it and writes nothing.
        answer = self.server.post_form("/SendMail.oxamodule", [("a", "1")])
        self.assertEqual(answer.body, b"", answer)
        self.assertEqual(self.server.oxa_log().count(refused), before + 1)
        # A name it did not register never reaches it.
        self.server.post_form("/SendMailX.oxamodule", [("a", "1")])
        self.assertEqual(self.server.oxa_log().count(refused), before + 1)

    def test_the_web_mail_client_asks_for_a_sign_in(self):
        run_page_cases(self, self.server, [
            PageCase("oxaEmailClient", "<oxaEmailClient>", path="/client.oxa", status=401,
                     headers={"WWW-Authenticate": 'Basic realm="/client.oxa"'})])


class Preferences(ServerTestCase):
    """The module's preferences page of region "/" through the
    administration pages: one sequence of saves, each read back."""

    server_options = {"servers": 1}

    def installation_key(self):
        """The tool's argument for the installation's own module key."""
        return "@" + os.path.join(self.server.support_folder, "OXA-Module-Key")

    def test_the_page_and_its_saves(self):
        fresh = module_part(self.server.region_module(MODULE_FILE, "Edit..."))
        self.assertEqual(fresh, expected_page())

        # Every choice made; the administrator's password typed twice.
        chosen = ALL_BOXES + [("oxaSendMailPreference_UseMailServerName", "By default"),
                              ("oxaSendMailPreference_mailServerName", "smtp.example.test"),
                              ("oxaSendMailPreference_UseGMT", "on"),
                              ("oxaSendMailPreference_GMTOffset", "5.5"),
                              ("AdminUsername_oxaEmailClient", "boss"),
                              ("AdminPassword_oxaEmailClient", "s3cret"),
                              ("AdminPasswordVerification_oxaEmailClient", "s3cret")]
        page = module_part(self.server.save_module_preferences(MODULE_FILE, chosen))
        self.assertEqual(page, expected_page(admin_name="boss", label="By default", server="smtp.example.test",
                                             use_gmt=True, offset="5.5"))
        stored = private_preferences(self.server.preferences_text())
        password, verification = stored.pop("EmailClient_AdminPassword"), \
            stored.pop("EmailClient_AdminPasswordVerification")
        self.assertEqual(stored, {"useMailServerName": "By default", "mailServerName": "smtp.example.test",
                                  "returnGMTOffsetByDefault": "on", "gmtOffset": "5.5",
                                  "EmailClient_AdminUsername": "boss"})
        self.assertNotIn("s3cret", password)
        self.assertNotEqual(password, verification)
        self.assertEqual(decipher(password, self.installation_key()), "s3cret")
        self.assertEqual(decipher(verification, self.installation_key()), "s3cret")
        # Never under the published value.
        self.assertIsNone(decipher(password, BUILT_IN_KEY))

        # Only oxaPOP cleared, the passwords not typed again: kept.
        form = [box for box in ALL_BOXES if box[0] != "oxaPOP"] + [("AdminUsername_oxaEmailClient", "boss")]
        page = module_part(self.server.save_module_preferences(MODULE_FILE, form))
        self.assertEqual(page, expected_page(checked=(True, True, False, True), admin_name="boss"))
        self.assertEqual(private_preferences(self.server.preferences_text()), {
            "oxaPOP": "no", "useMailServerName": "never", "mailServerName": "", "returnGMTOffsetByDefault": "no",
            "gmtOffset": "0", "EmailClient_AdminUsername": "boss", "EmailClient_AdminPassword": password,
            "EmailClient_AdminPasswordVerification": verification})

        # Two different passwords: both stored, the red notice shows.
        form = ALL_BOXES + [("AdminUsername_oxaEmailClient", "boss"), ("AdminPassword_oxaEmailClient", "one"),
                            ("AdminPasswordVerification_oxaEmailClient", "two")]
        page = module_part(self.server.save_module_preferences(MODULE_FILE, form))
        self.assertEqual(page, expected_page(admin_name="boss", differ=True))
        stored = private_preferences(self.server.preferences_text())
        self.assertEqual(decipher(stored["EmailClient_AdminPassword"], self.installation_key()), "one")
        self.assertEqual(decipher(stored["EmailClient_AdminPasswordVerification"], self.installation_key()), "two")
        # The notice stays on the page while they differ.
        self.assertEqual(module_part(self.server.region_module(MODULE_FILE, "Edit...")),
                         expected_page(admin_name="boss", differ=True))

        # Nothing posted: every tag off, the defaults, the administrator gone.
        page = module_part(self.server.save_module_preferences(MODULE_FILE, []))
        self.assertEqual(page, expected_page(checked=(False,) * 4))
        self.assertEqual(private_preferences(self.server.preferences_text()), {
            "oxaEmailClient": "no", "oxaIncludeHTTP": "no", "oxaPOP": "no", "oxaSendMail": "no",
            "useMailServerName": "never", "mailServerName": "", "returnGMTOffsetByDefault": "no", "gmtOffset": "0",
            "EmailClient_AdminUsername": "", "EmailClient_AdminPassword": "",
            "EmailClient_AdminPasswordVerification": ""})
        # Switched off in the region: the tag gives nothing.
        self.server.write_page("off.oxa", '[<oxaIncludeHTTP url="/x">]')
        self.assertEqual(self.server.request("GET", "/off.oxa").text, "[]")
        self.server.save_module_preferences(MODULE_FILE, ALL_BOXES)


class KeySetting(unittest.TestCase):
    """OXA_EMAIL_CLIENT_ENCRYPTION_KEY in Apache's environment."""

    def test_the_password_is_enciphered_under_the_setting_only(self):
        key = "e2eKey0123456789"
        with OXAServer(servers=1, environment={"OXA_EMAIL_CLIENT_ENCRYPTION_KEY": key}) as server:
            form = [("AdminUsername_oxaEmailClient", "boss"), ("AdminPassword_oxaEmailClient", "s3cret"),
                    ("AdminPasswordVerification_oxaEmailClient", "s3cret")]
            page = module_part(server.save_module_preferences(MODULE_FILE, form))
            self.assertEqual(page, expected_page(checked=(False,) * 4, admin_name="boss"))
            stored = private_preferences(server.preferences_text())
            self.assertEqual(decipher(stored["EmailClient_AdminPassword"], key), "s3cret")
            self.assertIsNone(decipher(stored["EmailClient_AdminPassword"], BUILT_IN_KEY))
            # The setting alone: no installation key was made.
            self.assertFalse(os.path.exists(os.path.join(server.support_folder, "OXA-Module-Key")))


class IncludeHTTP(ServerTestCase):
    """oxaIncludeHTTP against pages of the same Apache and scripted peers."""

    server_options = {"servers": 2, "pages": {
        "t/target.txt": "TARGET",
        "t/tagged.txt": '<oxaGet name="x">{oxaGet name="y"}',
        # Prints what a fetch sent it, with the test module's tags.
        "t/echo.oxa": ('method=<oxaE2EEcho cgi="REQUEST_METHOD">\n'
                       'referer=<oxaE2EEcho cgi="HTTP_REFERER">\n'
                       'agent=<oxaE2EEcho cgi="HTTP_USER_AGENT">\n'
                       'user=<oxaE2EEcho cgi="REMOTE_USER">\n'
                       'password=<oxaE2EEcho cgi="AUTH_TYPE">\n'
                       '<oxaE2EList of="post">'),
    }}

    def host(self):
        return f"127.0.0.1:{self.server.port}"

    def test_pages_of_the_same_server_by_relative_root_and_absolute_urls(self):
        absolute = f"http://{self.host()}/t/target.txt"
        cases = []
        for depth, folder in enumerate(("", "a/", "a/b/", "a/b/c/")):
            up = "../" * depth
            source = (f'[<oxaIncludeHTTP url="{up}t/target.txt">|<oxaIncludeHTTP url="{up}../../t/target.txt">|'
                      f'<oxaIncludeHTTP url="/t/target.txt">|<oxaIncludeHTTP url="{absolute}">]')
            cases.append(PageCase(f"depth {depth}", source, path=f"/{folder}fetch.oxa",
                                  body="[TARGET|TARGET|TARGET|TARGET]"))
        cases += [
            PageCase("a folder of the page's own", '<oxaIncludeHTTP url="target.txt">', path="/t/fetch.oxa",
                     body="TARGET"),
            PageCase("the page itself", '<oxaIncludeHTTP url="SELF.oxa?again=1">after', path="/self.oxa",
                     body_contains=["The specified URL cannot refer to the current page.",
                                    "Change the URL parameter to refer to a different page."]),
            PageCase("engine tags fetched are text", '<oxaIncludeHTTP url="/t/tagged.txt">',
                     body='&lt;oxaGet name="x">&#123;oxaGet name="y"}'),
            PageCase("headers", '<oxaIncludeHTTP url="/t/target.txt" data="HEADERS">',
                     body_contains=["HTTP/1.1 200 OK\r\n", "Content-Length: 6"]),
        ]
        run_page_cases(self, self.server, cases)
        self.server.write_page("fetch-both.oxa", '<oxaIncludeHTTP url="/t/target.txt" data="headersAndContent">')
        both = self.server.request("GET", "/fetch-both.oxa").text
        self.assertTrue(both.startswith("HTTP/1.1 200 OK\r\n"), both)
        self.assertTrue(both.endswith("\r\n\r\nTARGET"), both)
        self.assertNotIn("after", self.server.request("GET", "/self.oxa").text)

    def mark(self, page):
        """A page's mark in the include chain: its file's real path, hashed."""
        path = os.path.realpath(os.path.join(self.server.document_root, page))
        return hashlib.sha1(path.encode()).hexdigest()[:16].encode()

    def test_pages_that_fetch_one_another_stop_at_once(self):
        # Two workers: a fetch that went out once more would wait for a third.
        same = "The specified URL cannot refer to the current page."
        loop = "The page is already being fetched by the pages that include it"
        self.server.write_page("loop/b.oxa", '[B<oxaIncludeHTTP url="a.oxa">]')
        chain = [f"{n:016x}" for n in range(16)]
        run_page_cases(self, self.server, [
            PageCase("a dot segment", '<oxaIncludeHTTP url="/loop/./self.oxa">after', path="/loop/self.oxa",
                     body_contains=[same]),
            PageCase("doubled slashes", '<oxaIncludeHTTP url="//loop//self2.oxa">', path="/loop/self2.oxa",
                     body_contains=[same]),
            PageCase("an escaped letter", '<oxaIncludeHTTP url="%73elf3.oxa">', path="/loop/self3.oxa",
                     body_contains=[same]),
            PageCase("A to B to A", '[A<oxaIncludeHTTP url="b.oxa">]', path="/loop/a.oxa",
                     body_contains=["[A", loop]),
            PageCase("asked by as many pages as includes nest", '<oxaIncludeHTTP url="/t/target.txt">',
                     path="/loop/deep.oxa", request_headers={"X-OXA-Include-Chain": ",".join(chain)},
                     body_contains=[loop]),
            PageCase("asked by one page less", '<oxaIncludeHTTP url="/t/target.txt">', path="/loop/deep2.oxa",
                     request_headers={"X-OXA-Include-Chain": ",".join(chain[1:])}, body="TARGET"),
        ])

    def test_a_relative_url_goes_to_this_server_whatever_the_host_header_names(self):
        # The Host header names another listener (a scripted peer): the
        # fetch still goes to the address and port the page's request came on.
        with ScriptedServer(ScriptedServer.answer(b"HTTP/1.0 200 OK\r\n\r\nPEER")) as peer:
            self.server.write_page("pinned.oxa", '[<oxaIncludeHTTP url="/t/target.txt">|'
                                   '<oxaIncludeHTTP url="t/target.txt">]')
            answer = self.server.request("GET", "/pinned.oxa", headers={"Host": f"127.0.0.1:{peer.port}"})
        self.assertEqual(answer.text, "[TARGET|TARGET]")
        self.assertEqual(peer.received, [])

    def test_post_arguments_authorization_referer_and_user_agent_arrive(self):
        self.server.write_page("post.oxa", '<oxaIncludeHTTP url="t/echo.oxa" method="post" '
                               'postArgumentName="a" postArgumentValue="1" postArgumentName="b c" '
                               'postArgumentValue="x=y/z" postArgumentName="lonely" '
                               'username="ada" password="l:ove">')
        self.assertEqual(self.server.request("GET", "/post.oxa").text,
                         f"method=POST\nreferer=http://{self.host()}/post.oxa\nagent={USER_AGENT}\n"
                         "user=ada\npassword=l:ove\na=1\nb c=x=y/z\n")
        self.server.write_page("get.oxa", '<oxaIncludeHTTP url="t/echo.oxa" method="PUT" '
                               'postArgumentName="a" postArgumentValue="1">')
        self.assertEqual(self.server.request("GET", "/get.oxa").text,
                         f"method=GET\nreferer=http://{self.host()}/get.oxa\nagent={USER_AGENT}\n"
                         "user=\npassword=\n")

    def test_the_requests_byte_for_byte(self):
        reply = b"HTTP/1.0 200 OK\r\nX-Peer: scripted\r\n\r\n<p>from the peer</p>"
        with ScriptedServer(ScriptedServer.answer(reply), connections=2) as peer:
            self.server.write_page("peer.oxa", f'[<oxaIncludeHTTP url="{peer.url("/p?q=1")}" method="Post" '
                                   'postArgumentName="a b" postArgumentValue="1/2" username="ada" password="pw">]')
            self.assertEqual(self.server.request("GET", "/peer.oxa").text, "[<p>from the peer</p>]")
            self.server.write_page("peer-get.oxa", f'[<oxaIncludeHTTP url="{peer.url("/g")}">]')
            self.assertEqual(self.server.request("GET", "/peer-get.oxa").text, "[<p>from the peer</p>]")
        body = b"a%20b=1%2F2"
        self.assertEqual(peer.received, [
            b"POST /p?q=1 HTTP/1.0\r\nHost: 127.0.0.1:%d\r\nReferer: http://%s/peer.oxa\r\n"
            b"User-Agent: %s\r\nAuthorization: Basic YWRhOnB3\r\nX-OXA-Include-Chain: %s\r\n"
            b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n%s"
            % (peer.port, self.host().encode(), USER_AGENT.encode(), self.mark("peer.oxa"), len(body), body),
            b"GET /g HTTP/1.0\r\nHost: 127.0.0.1:%d\r\nReferer: http://%s/peer-get.oxa\r\n"
            b"User-Agent: %s\r\nX-OXA-Include-Chain: %s\r\n\r\n"
            % (peer.port, self.host().encode(), USER_AGENT.encode(), self.mark("peer-get.oxa")),
        ])

    def test_the_three_data_modes(self):
        reply = b"HTTP/1.0 200 OK\r\nX-Peer: scripted\r\n\r\nthe body"
        for data, shown in (("content", "the body"), ("headers", "HTTP/1.0 200 OK\r\nX-Peer: scripted"),
                            ("headersAndContent", "HTTP/1.0 200 OK\r\nX-Peer: scripted\r\n\r\nthe body")):
            with self.subTest(data), ScriptedServer(ScriptedServer.answer(reply)) as peer:
                self.server.write_page("mode.oxa", f'[<oxaIncludeHTTP url="{peer.url("/")}" data="{data}">]')
                self.assertEqual(self.server.request("GET", "/mode.oxa").text, f"[{shown}]")

    def test_a_silent_peer_gives_an_empty_result_within_the_clients_bound(self):
        with ScriptedServer(ScriptedServer.silent) as peer:
            self.server.write_page("silent.oxa", f'[<oxaIncludeHTTP url="{peer.url("/")}">]')
            connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=CLIENT_BOUND + 30)
            started = time.monotonic()
            answer = self.server.request("GET", "/silent.oxa", connection=connection)
            elapsed = time.monotonic() - started
            connection.close()
        self.assertEqual(answer.text, "[]")
        self.assertLess(elapsed, CLIENT_BOUND)
        self.assertTrue(peer.received[0].startswith(b"GET / HTTP/1.0\r\n"), peer.received)


def drip(peer, data, pause):
    """Sends data a few bytes at a time, never quiet long enough to end a
    reply; False once the client has gone."""
    for start in range(0, len(data), 4):
        if peer.stop.is_set():
            return False
        try:
            peer.connection.sendall(data[start:start + 4])
        except OSError:
            return False
        time.sleep(pause)
    return True


class NetworkBounds(ServerTestCase):
    """The network bounds, set low in Apache's environment: one reply at most
    1 MB, one tag's fetches and redirections at most 4 s."""

    server_options = {"servers": 2, "preferences": PREFERENCES,
                      "environment": {"OXA_MAX_NETWORK_REPLY_MB": "1", "OXA_NETWORK_TAG_TIME_LIMIT": "4"}}

    def timed_request(self, path):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=CLIENT_BOUND + 30)
        started = time.monotonic()
        answer = self.server.request("GET", path, connection=connection)
        elapsed = time.monotonic() - started
        connection.close()
        return answer, elapsed

    def test_an_endless_reply_is_cut_at_the_bound(self):
        def endless(peer, index):
            peer.read_http_request()
            peer.send(b"HTTP/1.0 200 OK\r\n\r\n")
            chunk = b"x" * 65536
            while not peer.stop.is_set():
                try:
                    peer.connection.sendall(chunk)
                except OSError:
                    return
        with ScriptedServer(endless) as peer:
            self.server.write_page("endless.oxa", f'[<oxaIncludeHTTP url="{peer.url("/")}">]')
            answer, elapsed = self.timed_request("/endless.oxa")
        self.assertEqual(answer.text, "[]")
        self.assertLess(elapsed, CLIENT_BOUND)
        self.assertTrue(wait_for(lambda: "a reply passed OXA_MAX_NETWORK_REPLY_MB" in self.server.oxa_log(), 10),
                        self.server.oxa_log())

    def test_redirections_share_one_deadline(self):
        # Eleven slow redirections: 3 s each, far past the 4 s of the tag.
        def slow_redirection(peer, index):
            peer.read_http_request()
            drip(peer, b"HTTP/1.0 302 Found\r\nLocation: /again\r\nX-Pad: " + b"p" * 24 + b"\r\n\r\n", 0.2)
        with ScriptedServer(slow_redirection, connections=11) as peer:
            self.server.write_page("redirected.oxa", f'[<oxaIncludeHTTP url="{peer.url("/")}">]')
            answer, elapsed = self.timed_request("/redirected.oxa")
        self.assertEqual(answer.text, "[]")
        self.assertLess(elapsed, 12)
        self.assertLessEqual(len(peer.received), 3)
        self.assertTrue(wait_for(lambda: "passed OXA_NETWORK_TAG_TIME_LIMIT" in self.server.oxa_log(), 10),
                        self.server.oxa_log())


if __name__ == "__main__":
    main()
