"""Members and guest books of the plus module through a real Apache on
127.0.0.1: a sign-up page adds members (read back with Python's sqlite3); a
protected page challenges, lets in by Basic credentials and then by its
cookie alone, and refuses a cookie cut short or made by another installation;
time windows around the test's clock; address tables for clients on
127.0.0.N and by host name; a password changed, and one mailed through
aiosmtpd that then logs in, while a stored address holding a double quote
sends nothing; and a guest book taking posted entries, shown page by page
with its figures read back through oxaGet, a visitor's <oxaStop> shown as
text."""

import os
import re
import sqlite3
import time

from oxa_e2e import MailSink, OXAServer, ServerTestCase, basic_credentials, main, wait_for

TABLE = "__OXADB__Authentication__"
WAIT = 30.0

SIGN_UP = ('<oxaAuthenticateDB mode="addUser" username={oxaPostArgument name="u"} '
           'password={oxaPostArgument name="p"} emailAddress={oxaPostArgument name="e"} group="staff">signed up')
PROTECTED = ('<oxaAuthenticateDB group="staff" setCookie="yes" cookieExpirationDate="12-31-2030" '
             'cookieExpirationTime="23:59">members only')
CHANGE = ('<oxaAuthenticateDB mode="changePassword" username={oxaPostArgument name="u"} '
          'password={oxaPostArgument name="p"} newPassword={oxaPostArgument name="n"}>changed')
BOOK = ('<oxaGuestbookDB name="visitors" mode="submit"><oxaPostArgument name="entry"></oxaGuestbookDB>thanks')
SHOW = ('<oxaGuestbookDB name="visitors" resultsPerPage="2" page={oxaPathArgument name="page"} '
        'resultVariableName="gb"></oxaGuestbookDB>'
        '|<oxaGet name="gb_ResultCount">,<oxaGet name="gb_FirstIndex">,<oxaGet name="gb_LastIndex">,'
        '<oxaGet name="gb_PrevPage">,<oxaGet name="gb_Page">,<oxaGet name="gb_NextPage">')


def today_and_now():
    """The day number and hour x 100 + minute of the server's clock (TZ=UTC)."""
    now = time.gmtime()
    return int(time.time() // 86400) + 2440587, now.tm_hour * 100 + now.tm_min


class Members(ServerTestCase):
    server_options = {"servers": 2, "extra_config": "HostnameLookups On\n",
                      "pages": {"signup.oxa": SIGN_UP, "members/page.oxa": PROTECTED, "change.oxa": CHANGE,
                                "book.oxa": BOOK, "show.oxa": SHOW}}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.sink = MailSink(os.path.join(cls.server.folder, "maildir"))
        cls.addClassCleanup(cls.sink.stop)

    def sign_up(self, user, password, email="", server=None):
        answer = (server or self.server).post_form("/signup.oxa", {"u": user, "p": password, "e": email})
        self.assertEqual((200, "signed up"), (answer.status, answer.text.strip()), answer)

    def members(self):
        with sqlite3.connect(self.server.region_database()) as database:
            return dict(database.execute(f"SELECT Username, Password FROM {TABLE}"))

    def visit(self, path="/members/page.oxa", credentials=None, cookie=None, server=None, source=None):
        headers = {}
        if credentials:
            headers["Authorization"] = basic_credentials(*credentials)
        if cookie is not None:
            headers["Cookie"] = cookie
        return (server or self.server).request("GET", path, headers=headers, source=source)

    def assert_challenged(self, answer, realm="/members/page.oxa"):
        self.assertEqual(401, answer.status, answer)
        self.assertEqual(f'Basic realm="{realm}"', answer.header("WWW-Authenticate"))
        self.assertNotIn(b"members only", answer.body)

    def test_1_sign_up_then_basic_credentials_then_the_cookie_alone(self):
        self.sign_up("ann", "Secret1", "ann@example.test")
        self.sign_up("o'brien", "pw1")
        self.sign_up("o", "pw2")
        stored = self.members()
        self.assertEqual({"ann", "o'brien", "o"}, set(stored))
        self.assertNotIn("Secret1", stored["ann"])

        self.assert_challenged(self.visit())
        for wrong in (("ann", "secret1"), ("nobody", "Secret1"), ("o", "pw1"), ("o'", "pw1")):
            self.assert_challenged(self.visit(credentials=wrong))
        self.assertEqual("members only", self.visit(credentials=("o'brien", "pw1")).text.strip())
        answer = self.visit(credentials=("ann", "Secret1"))
        self.assertEqual((200, "members only"), (answer.status, answer.text.strip()), answer)
        set_cookie = answer.header("Set-Cookie")
        found = re.fullmatch(r"/members/page\.oxa=([^;\s]+); path=/; expires=Tue, 31 Dec 2030 23:59:00 GMT",
                             set_cookie)
        self.assertIsNotNone(found, set_cookie)
        value = found.group(1)
        self.assertNotIn("Secret1", value)

        self.assertEqual("members only", self.visit(cookie=f"/members/page.oxa={value}").text.strip())
        changed = value[:5] + ("A" if value[5] != "A" else "B") + value[6:]
        for bad in (value[:-1], value[:20], value.split(".")[0], changed):
            self.assert_challenged(self.visit(cookie=f"/members/page.oxa={bad}"))

        # Another installation has its own key: the cookie is no cookie there.
        with OXAServer(pages={"signup.oxa": SIGN_UP, "members/page.oxa": PROTECTED}) as other:
            self.sign_up("ann", "Secret1", server=other)
            self.assertEqual(200, self.visit(credentials=("ann", "Secret1"), server=other).status)
            self.assert_challenged(self.visit(cookie=f"/members/page.oxa={value}", server=other))

    def test_2_windows_around_the_clock(self):
        today, now = today_and_now()
        self.server.write_page("windows/add.oxa", (
            f'<oxaAuthenticateDB mode="addUser" username="expired" password="pw" group="staff" endDate="{today - 1}">'
            '<oxaAuthenticateDB mode="addUser" username="current" password="pw" group="staff" '
            f'startDate="{today - 1}" endDate="{today + 1}">added'))
        self.assertEqual("added", self.server.request("GET", "/windows/add.oxa").text.strip())
        pages = {
            "open": (f'startDate="{today - 1}" endDate="{today + 1}"', None),
            "later": (f'startDate="{today + 1}"', "on the current date."),
            "over": (f'endDate="{today - 1}"', "on the current date."),
            "night": ('dailyStartTime="2200" dailyEndTime="600"', "at the current time."),
            "staff": ('group="staff"', None),
        }
        for name, (attributes, refusal) in pages.items():
            self.server.write_page(f"windows/{name}.oxa", f"<oxaAuthenticateDB {attributes}>in")
            with self.subTest(name):
                answer = self.visit(f"/windows/{name}.oxa", credentials=("current", "pw"))
                self.assertEqual(200, answer.status)
                if refusal:
                    self.assertIn(f"Sorry, but you are not authorized to access this information {refusal}",
                                  answer.text)
                else:
                    self.assertEqual("in", answer.text.strip())
        for name in ("open", "staff"):
            with self.subTest(f"expired on {name}"):
                answer = self.visit(f"/windows/{name}.oxa", credentials=("expired", "pw"))
                self.assertEqual(200, answer.status)
                self.assertIn("Your username and password have either expired or are not yet active.", answer.text)

    def test_3_address_tables(self):
        self.sign_up("ip", "pw")
        pages = {
            "only2": 'mode="authenticateIPOnly" allowedIP="127.0.0.2"',
            "not3": 'mode="authenticateIPOnly" deniedIP="127.0.0.3"',
            "wide": 'mode="authenticateIPOnly" allowedIP="127.0.*" deniedIP="127.0.0.3"',
            "nobody": 'mode="authenticateIPOnly" deniedIP="*"',
            "named": 'mode="authenticateIPOnly" allowedIP="LOCALHOST"',
            "named-wild": 'mode="authenticateIPOnly" allowedIP="*.localhost"',
            "member": 'allowedIP="10.*" deniedIP="192.168.*"',
        }
        expected = {
            "only2": {"127.0.0.2"},
            "not3": {"127.0.0.1", "127.0.0.2"},
            "wide": {"127.0.0.1", "127.0.0.2"},
            "nobody": set(),
            "named": {"127.0.0.1"},
            "named-wild": set(),
            "member": {"127.0.0.1", "127.0.0.2", "127.0.0.3"},
        }
        for name, attributes in pages.items():
            self.server.write_page(f"ip/{name}.oxa", f"<oxaAuthenticateDB {attributes}>in")
        for name in pages:
            for client in ("127.0.0.1", "127.0.0.2", "127.0.0.3"):
                with self.subTest(page=name, client=client):
                    answer = self.visit(f"/ip/{name}.oxa", credentials=("ip", "pw"), source=client)
                    self.assertEqual(200, answer.status)
                    if client in expected[name]:
                        self.assertEqual("in", answer.text.strip())
                    else:
                        self.assertIn("from your current IP address.", answer.text)

    def test_4_change_and_mail_a_password(self):
        self.sign_up("cy", "first", "cy@example.test")
        refused = self.server.post_form("/change.oxa", {"u": "cy", "p": "First", "n": "second"})
        self.assertIn("The specified password is invalid.", refused.text)
        self.assertEqual(200, self.visit(credentials=("cy", "first")).status)
        changed = self.server.post_form("/change.oxa", {"u": "cy", "p": "first", "n": "second"})
        self.assertEqual("changed", changed.text.strip())
        self.assert_challenged(self.visit(credentials=("cy", "first")))

        self.server.write_page("send.oxa", (
            '<oxaAuthenticateDB mode="sendPassword" emailAddress={oxaPostArgument name="e"} from="site@example.test" '
            f'mailServer="{self.sink.address}" subject="Your password" '
            'message="Dear &oxaAuthenticateDBUsername;, your password: [&oxaAuthenticateDBPassword;]">sent'))
        self.assertEqual("sent", self.server.post_form("/send.oxa", {"e": "cy@example.test"}).text.strip())
        self.assertTrue(wait_for(lambda: len(self.sink.messages()) >= 1, WAIT))
        message = self.sink.messages()[-1]
        self.assertEqual("Your password", message["Subject"])
        self.assertIn("cy@example.test", message["X-RcptTo"])
        text = message.get_payload(decode=True).decode("latin-1")
        mailed = re.search(r"your password: \[(.*)\]", text).group(1)
        self.assertEqual("members only", self.visit(credentials=("cy", mailed)).text.strip())
        self.assertEqual("second", mailed)

        self.sign_up("quote", "pw", 'q"x@example.test')
        count = len(self.sink.messages())
        answer = self.server.post_form("/send.oxa", {"e": 'q"x@example.test'})
        self.assertIn("The password could not be sent", answer.text)
        time.sleep(1)
        self.assertEqual(count, len(self.sink.messages()))

    def test_5_guest_book(self):
        for number in range(1, 6):
            entry = "<oxaStop>stop" if number == 3 else f"entry {number}"
            self.assertEqual("thanks", self.server.post_form("/book.oxa", {"entry": entry}).text.strip())
        pages = {
            "1": ["entry 5", "entry 4"], "2": ["&lt;oxaStop>stop", "entry 2"], "3": ["entry 1"], "4": []}
        figures = {"1": "5,1,2,0,1,2", "2": "5,3,4,1,2,3", "3": "5,5,5,2,3,0", "4": "5,7,5,3,4,0"}
        for page, entries in pages.items():
            with self.subTest(page=page):
                body = self.server.request("GET", f"/show.oxa?page={page}").text
                shown, _, numbers = body.rpartition("|")
                self.assertEqual("".join(f"{entry}\r\n" for entry in entries), shown)
                self.assertEqual(figures[page], numbers.strip())


if __name__ == "__main__":
    main()
