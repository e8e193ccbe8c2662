"""The web mail tag through a real Apache on 127.0.0.1: the accounts
database it builds in the region's SQLite file, the page author's account
modes (a name holding a quote, names that are no path segment), the
passwords enciphered under OXA_EMAIL_CLIENT_ENCRYPTION_KEY from Apache's
environment, and the administration pages with Basic credentials: the
administrator check, paging, add, update, delete with its confirmation and
the options."""

import os
import re
import sqlite3
import stat
import subprocess
import unittest

from oxa_e2e import (ADMINISTRATOR, OXAServer, PageCase, ServerTestCase, basic_credentials, form_values, main,
                     region_preferences, run_page_cases)

MODULE_FILE = "oxamodule-network.so"
BUILT_IN_KEY = "Hv5wQz2nRb8xTe6m"
TABLE = "__OXADB__Email_Client__"
DATA = "oxaEmailClient Data"
ADMIN_PAGE = "/mail/admin.oxa"

PREFERENCES = region_preferences({"/": {}}, ['loggingLevels="Note Warning Error Failure Admin"'])
# The same with no domain administrator password stored: the domain's
# administration asks for no login.
OPEN_DOMAIN = PREFERENCES.replace('validDomains="*"', 'validDomains="*"\n\t\t\tdomainPassword=""')

# The buttons: the prefix and the code in base 36.
EDIT_USERS = "1oxaEmailClientAction=IFLPWI"
ADD = "1oxaEmailClientAction=IPBEY8"
UPDATE = "1oxaEmailClientAction=IZTAAT"
DELETE = "1oxaEmailClientAction=JJSIUD"
YES = "1oxaEmailClientAction=J96ESR"
EDIT_OPTIONS = "1oxaEmailClientAction=JTJOME"
SAVE = "1oxaEmailClientAction=K3ATM0"


def decipher(text, key):
    """The web mail cipher's text opened under the key; None when it does not
    open."""
    run = subprocess.run([os.environ["OXA_NETWORK_CIPHER_TOOL"], key, text], stdout=subprocess.PIPE)
    return run.stdout.decode("latin-1") if run.returncode == 0 else None


def installation_key(server):
    """The tool's argument for the installation's own module key file."""
    return "@" + os.path.join(server.support_folder, "OXA-Module-Key")


def tag(mode, **attributes):
    return f'<oxaEmailClient mode="{mode}"' + "".join(f' {k}="{v}"' for k, v in attributes.items()) + ">"


def accounts(server):
    """{name: stored password} of the region's accounts database."""
    with sqlite3.connect(server.region_database()) as database:
        return dict(database.execute(f"SELECT Username, Password FROM {TABLE}").fetchall())


def listed(page):
    """The user names of a users page, in order (entities as written)."""
    return re.findall(r'<input type="hidden" name="Username_oxaEmailClient" value="([^"]*)">', page)


def open_folder(root, *names):
    """The folders root/names[0]/names[1]/..., each one the server's
    children may change."""
    path = root
    for name in names:
        path = os.path.join(path, name)
        os.makedirs(path, exist_ok=True)
        os.chmod(path, stat.S_IRWXU | stat.S_IRWXG | stat.S_IRWXO)


def write(path, text="sentinel"):
    with open(path, "w") as file:
        file.write(text)
    os.chmod(path, 0o666)


class Accounts(ServerTestCase):
    """The page author's modes, one sequence on one server."""

    server_options = {"preferences": PREFERENCES, "servers": 1}

    def test_the_account_modes(self):
        root = self.server.document_root
        open_folder(root, DATA, "O'Brien", "INBOX")
        write(os.path.join(root, DATA, "O'Brien", "INBOX", "1"))
        write(os.path.join(root, "sentinel"))
        write(os.path.join(root, DATA, "sentinel"))
        unknown = "The specified username is unknown."
        run_page_cases(self, self.server, [
            PageCase("first tag", "[" + tag("queryUser", username="ada") + "]", body="[No]"),
            PageCase("add", "[" + tag("addUser", username="ada", password="Secret") + "]", body="[]"),
            PageCase("add again", tag("ADDUSER", username="ada", password="x"),
                     body_contains=["The specified username is already taken.",
                                    "Please specify a different username."]),
            PageCase("query", "[" + tag("queryUser", username="ada") + "]", body="[Yes]"),
            PageCase("wrong password", tag("changePassword", username="ada", password="secret", newPassword="n"),
                     body_contains=["You are not authorized to edit this information.  The specified password "
                                    "is invalid."]),
            PageCase("change", "[" + tag("changePassword", username="ada", password="Secret", newPassword="N3w")
                     + "]", body="[]"),
            PageCase("unknown", tag("changePassword", username="bob", password="a", newPassword="b"),
                     body_contains=[unknown, "Please specify an existing username."]),
            PageCase("quote", "[" + tag("addUser", username="O'Brien", password="pw") + "]", body="[]"),
            PageCase("quote found", "[" + tag("queryUser", username="O'Brien") + "]", body="[Yes]"),
            PageCase("dot dot", "[" + tag("addUser", username="..", password="pw") + "]", body="[]"),
            PageCase("slash", "[" + tag("addUser", username="a/b", password="pw") + "]", body="[]"),
            PageCase("bad mode", tag("remove"),
                     body_contains=["The value &quot;remove&quot; is an invalid oxaEmailClient mode value."]),
        ])
        with sqlite3.connect(self.server.region_database()) as database:
            columns = [row[1] for row in database.execute(f"PRAGMA table_info({TABLE})")]
        self.assertEqual(columns, ["OXAIDFIELD", "Username", "Password", "Names", "EmailAddresses", "POPUsernames",
                                   "POPPasswords", "POPServers", "SMTPServers", "AssignedSignatures",
                                   "ActivePersonality", "SignatureNames", "Signatures", "SkinNumber", "CustomSkin"])
        stored = accounts(self.server)
        self.assertEqual(sorted(stored), ["..", "O'Brien", "a/b", "ada"])
        self.assertEqual(decipher(stored["ada"], installation_key(self.server)), "N3w")
        self.assertIsNone(decipher(stored["ada"], BUILT_IN_KEY))

        run_page_cases(self, self.server, [
            PageCase("delete quote", "[" + tag("deleteUser", username="O'Brien") + "]", body="[]"),
            PageCase("delete dot dot", "[" + tag("deleteUser", username="..") + "]", body="[]"),
            PageCase("delete slash", "[" + tag("deleteUser", username="a/b") + "]", body="[]"),
            PageCase("delete unknown", tag("deleteUser", username="O'Brien"),
                     body_contains=[unknown, "Please specify an existing username for deletion."]),
        ])
        self.assertEqual(sorted(accounts(self.server)), ["ada"])
        self.assertFalse(os.path.exists(os.path.join(root, DATA, "O'Brien")))
        self.assertTrue(os.path.exists(os.path.join(root, "sentinel")))
        self.assertTrue(os.path.exists(os.path.join(root, DATA, "sentinel")))
        self.assertNotIn("Secret", self.server.oxa_log())


class KeySetting(unittest.TestCase):
    """OXA_EMAIL_CLIENT_ENCRYPTION_KEY in Apache's environment."""

    def test_account_passwords_are_enciphered_under_the_setting_only(self):
        key = "0123456789abcdef"
        with OXAServer(servers=1, preferences=PREFERENCES,
                       environment={"OXA_EMAIL_CLIENT_ENCRYPTION_KEY": key}) as server:
            for name in ("ada", "bob"):
                server.write_page("add.oxa", "[" + tag("addUser", username=name, password="same") + "]")
                self.assertEqual(server.request("GET", "/add.oxa").body, b"[]")
            stored = accounts(server)
            self.assertNotEqual(stored["ada"], stored["bob"])
            for name in ("ada", "bob"):
                self.assertEqual(decipher(stored[name], key), "same")
                self.assertIsNone(decipher(stored[name], BUILT_IN_KEY))


class Administration(ServerTestCase):
    """The administration pages of region "/" with Basic credentials."""

    server_options = {"preferences": PREFERENCES, "servers": 1,
                      "pages": {ADMIN_PAGE.lstrip("/"): tag("admin", displayLimit="10")}}

    def press(self, button=None, fields=(), credentials=ADMINISTRATOR):
        fields = list(fields) + ([(button, "label")] if button else [])
        headers = {"Authorization": basic_credentials(*credentials)} if credentials else {}
        return self.server.post_form(ADMIN_PAGE, fields, headers=headers)

    def page(self, button=None, fields=(), credentials=ADMINISTRATOR):
        answer = self.press(button, fields, credentials)
        self.assertEqual(answer.status, 200, answer)
        return answer.text

    def test_1_the_administrator_check(self):
        # Nothing stored: the domain administrator (here the server's) opens.
        self.assertIn("Email Client Administration", self.page())
        for credentials in (("admin", "kvq"), ("Admin", "KVQ"), None):
            answer = self.press(credentials=credentials)
            self.assertEqual(answer.status, 401, credentials)
            self.assertEqual(answer.header("WWW-Authenticate"), f'Basic realm="{ADMIN_PAGE}"')
            self.assertNotIn("Email Client Administration", answer.text)
        # A stored pair: only that pair.
        self.server.save_module_preferences(MODULE_FILE, [
            ("AdminUsername_oxaEmailClient", "mailboss"), ("AdminPassword_oxaEmailClient", "m@il"),
            ("AdminPasswordVerification_oxaEmailClient", "m@il")] +
            [(name, "yes") for name in ("oxaEmailClient", "oxaIncludeHTTP", "oxaPOP", "oxaSendMail")])
        self.assertIn("Email Client Administration", self.page(credentials=("mailboss", "m@il")))
        for credentials in (ADMINISTRATOR, ("MailBoss", "m@il"), ("mailboss", "M@IL")):
            self.assertEqual(self.press(credentials=credentials).status, 401, credentials)
        # Both cleared again: back to the domain administrator.
        switches = [(name, "yes") for name in ("oxaEmailClient", "oxaIncludeHTTP", "oxaPOP", "oxaSendMail")]
        self.server.save_module_preferences(MODULE_FILE, switches)
        self.assertEqual(self.press(credentials=("mailboss", "m@il")).status, 401)
        self.assertIn("Email Client Administration", self.page())
        # A name saved without a password lets nobody in.
        self.server.save_module_preferences(MODULE_FILE, [("AdminUsername_oxaEmailClient", "mailboss")] + switches)
        for credentials in (("mailboss", ""), ADMINISTRATOR, None):
            self.assertEqual(self.press(credentials=credentials).status, 401, credentials)
        self.server.save_module_preferences(MODULE_FILE, switches)
        self.assertIn("Email Client Administration", self.page())

    def test_2_users_and_options(self):
        # The data folders lie beside the page.
        root = os.path.join(self.server.document_root, "mail")
        open_folder(root, DATA, "u07", "INBOX")
        write(os.path.join(root, DATA, "sentinel"))
        names = [f"u{number:02d}" for number in range(1, 14)]
        for name in reversed(names):
            self.page(ADD, [("Username_oxaEmailClient", name), ("Password_oxaEmailClient", "pw-" + name)])
        first = self.page(EDIT_USERS)
        self.assertEqual(listed(first), names[:10])
        self.assertIn('value="&gt;&gt;"', first)
        self.assertNotIn('value="&lt;&lt;"', first)
        second = self.page(EDIT_USERS, [("PageNumber_oxaEmailClient", "1")])
        self.assertEqual(listed(second), names[10:])
        self.assertIn('value="&lt;&lt;"', second)
        self.assertNotIn('value="&gt;&gt;"', second)

        # An existing name changes nothing; an update sets the password.
        before = accounts(self.server)["u01"]
        self.page(ADD, [("Username_oxaEmailClient", "u01"), ("Password_oxaEmailClient", "other")])
        self.assertEqual(accounts(self.server)["u01"], before)
        self.page(UPDATE, [("Username_oxaEmailClient", "u01"), ("Password_oxaEmailClient", "new-pw"),
                           ("PageNumber_oxaEmailClient", "0")])
        self.assertEqual(decipher(accounts(self.server)["u01"], installation_key(self.server)), "new-pw")

        # Delete: a confirmation, then the record and the mail folder go.
        confirm = self.page(DELETE, [("Username_oxaEmailClient", "u07"), ("PageNumber_oxaEmailClient", "0")])
        self.assertIn("Are you sure you want to delete the &quot;u07&quot; username?", confirm)
        self.assertIn("u07", accounts(self.server))
        after = self.page(YES, [("Username_oxaEmailClient", "u07"), ("PageNumber_oxaEmailClient", "0")])
        self.assertNotIn("u07", listed(after))
        self.assertNotIn("u07", accounts(self.server))
        self.assertFalse(os.path.exists(os.path.join(root, DATA, "u07")))
        self.assertTrue(os.path.exists(os.path.join(root, DATA, "sentinel")))

        # The options.
        options = self.page(EDIT_OPTIONS)
        self.assertEqual(form_values(options)["MaxAttachmentSize_oxaEmailClient"], "2000")
        self.assertIn("Email Client Administration",
                      self.page(SAVE, [("POPServer_oxaEmailClient", "pop.example.test"),
                                       ("STMPServer_oxaEmailClient", "smtp.example.test"),
                                       ("MaxAttachmentSize_oxaEmailClient", "-1")]))
        # The region preferences as the serving child holds them (the host
        # keeps what a tag stores in memory; the file is the administration
        # pages' to write).
        stored = form_values(self.page(EDIT_OPTIONS))
        self.assertEqual(stored["POPServer_oxaEmailClient"], "pop.example.test")
        self.assertEqual(stored["STMPServer_oxaEmailClient"], "smtp.example.test")
        self.assertEqual(stored["MaxAttachmentSize_oxaEmailClient"], "4294967295")

        # No page ever holds a stored password.
        for page in (first, second, confirm, after):
            self.assertNotIn("pw-u", page)
            self.assertNotIn("new-pw", page)


class UnopenedPassword(ServerTestCase):
    """A stored administrator password that does not open under the key
    (another key's, or no cipher text at all)."""

    server_options = {"preferences": region_preferences({"/": {MODULE_FILE: {
        "EmailClient_AdminUsername": "mailboss", "EmailClient_AdminPassword": "bm90IGEgY2lwaGVy"}}}),
        "servers": 1, "pages": {ADMIN_PAGE.lstrip("/"): tag("admin")}}

    def test_nobody_gets_in(self):
        for credentials in (("mailboss", ""), ("mailboss", "bm90IGEgY2lwaGVy"), ADMINISTRATOR, None):
            headers = {"Authorization": basic_credentials(*credentials)} if credentials else {}
            answer = self.server.request("GET", ADMIN_PAGE, headers=headers)
            self.assertEqual(answer.status, 401, credentials)
            self.assertNotIn("Email Client Administration", answer.text)


class OpenDomain(ServerTestCase):
    """No domain administrator password stored."""

    server_options = {"preferences": OPEN_DOMAIN, "servers": 1,
                      "pages": {ADMIN_PAGE.lstrip("/"): tag("admin")}}

    def test_the_pages_open_without_credentials(self):
        answer = self.server.request("GET", ADMIN_PAGE)
        self.assertEqual(answer.status, 200, answer)
        self.assertIn("Email Client Administration", answer.text)


if __name__ == "__main__":
    main()
