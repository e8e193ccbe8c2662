"""The web mail client (<oxaEmailClient>, mode "client") through a real Apache
on 127.0.0.1: Basic sign-in (curl -u) and its 401 answers; the main page
fetching a private dovecot-pop3d mailbox into the user's index and message
files, read back record by record; the message list; the user options,
personalities, signatures and skins changed by posts with the buttons'
base-36 names; mailbox names that would leave the user's folder; the
mailboxes kept in the region's data folder, out of web space, an older
folder beside the page moved there on first use; POP passwords stored
sealed, older clear ones still read; no page holding a POP password; two
main pages of one user at once against a scripted POP3 server
that answers both together; and the documented road for a new site: the web
mail administrator adds the user and sets the region's POP server, the user
signs in and gives the login name and password."""

import os
import re
import socket
import sqlite3
import struct
import subprocess
import sys
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from dovecot_pop3 import DovecotPOP3, available  # noqa: E402
from oxa_e2e import (ADMINISTRATOR, ServerTestCase, basic_credentials, main,  # noqa: E402
                     region_preferences)

TABLE = "__OXADB__Email_Client__"
DATA = "oxaEmailClient Data"
CLIENT = "/mail/client.oxa"
PREFERENCES = region_preferences({"/": {}})
RECORD = 256

# The client's buttons: the prefix and the action code in base 36.
PREFIX = "1oxaEmailClientAction="
CODES = {"Apse": "I5NK9X", "Utah": "NPKYNC", "Bull": "IFU54C", "Caca": "IP1LCX", "Grub": "JTNY3M",
         "Inch": "KDHF1K", "Jana": "KMYT7L", "Krap": "KXM7OW", "Looz": "L7HO56", "Mynx": "LHVB08",
         "Nood": "LRGUW4", "Oboe": "M0Y6W5", "Putz": "MBOI2I", "Quik": "MLO19N", "Risa": "MV6TSX",
         "Sock": "N5ERFV", "Trap": "NFIK4W", "Eels": "J96G6R", "Fire": "JJBP0L"}

MAIN_MARK = "<b>Message Count</b>"
LIST_MARK = "<td><b>From</b></td><td><b>Subject</b></td>"

POP_PASSWORD = "p0p-s3cret"

MESSAGES = {
    "m1": (b"From: Bob <bob@example.test>\n"
           b"To: anna@example.test\n"
           b"Subject: Hello <b>Anna</b>\n"
           b"Date: Mon, 1 Jun 2026 10:00:00 +0000\n"
           b"\n"
           b"First body.\n"
           b".A line that begins with a dot.\n"),
    "m2": (b"From: " + b"Carol Longname-" * 6 + b"<carol@example.test>\n"
           b"Subject: " + b"S" * 100 + b"\n"
           b"Date: Tuesday, 2 June 2026 11:30:00 +0200 (CEST)\n"
           b"\n"
           b"Second.\n"),
    "m3": (b"From: dave@example.test\n"
           b"Subject: No date\n"
           b"\n"
           b"Third.\n"),
}


def decipher(text, key):
    """The web mail cipher's text opened under the key; None when it does not
    open."""
    run = subprocess.run([os.environ["OXA_NETWORK_CIPHER_TOOL"], key, text], stdout=subprocess.PIPE)
    return run.stdout.decode("latin-1") if run.returncode == 0 else None


def stored_form(message):
    """A message as the check stores it: the retrieval without its status
    line (CR LF lines, dots doubled, the "." line)."""
    lines = message.replace(b"\r\n", b"\n").split(b"\n")[:-1]
    return b"".join((b"." + line if line.startswith(b".") else line) + b"\r\n" for line in lines) + b".\r\n"


def header(message, name):
    for line in message.split(b"\r\n\r\n")[0].split(b"\r\n"):
        if line.lower().startswith(name.lower() + b":"):
            return line[len(name) + 1:].strip()
    return b""


def read_index(path):
    """The records of an index file, each a dict of its fields."""
    with open(path, "rb") as file:
        data = file.read()
    records = []
    for offset in range(0, len(data), RECORD):
        raw = data[offset:offset + RECORD]
        key, left, right, message_offset, length, flags, body = struct.unpack_from("<IIIIIHI", raw)
        records.append({"offset": offset, "key": key, "left": left, "right": right, "message_offset": message_offset,
                        "length": length, "flags": flags, "body_length": body, "date": raw[26:58],
                        "reserved": raw[58:122] + raw[250:256], "from": raw[122:186], "subject": raw[186:250]})
    return data, records


def fixed(text, size):
    return text[:size] + b"\0" * (size - len(text[:size]))


def _string_id_table():
    """The CRC table of the system's string identifiers: the reflected CRC-32
    table with three entries of its own."""
    table = []
    for byte in range(256):
        value = byte
        for _ in range(8):
            value = (value >> 1) ^ 0xEDB88320 if value & 1 else value >> 1
        table.append(value)
    table[28], table[40], table[177] = 0x14045C4F, 0x35B5A9FA, 0xBC66B31A
    return table


STRING_ID_TABLE = _string_id_table()


def key_of(message):
    """The index key: the identifier of Subject followed by Date, letter case
    ignored (the register starts at 0 and is given inverted)."""
    register = 0
    for byte in (header(message, b"Subject") + header(message, b"Date")).lower():
        register = (register >> 8) ^ STRING_ID_TABLE[(register ^ byte) & 0xFF]
    return register ^ 0xFFFFFFFF


class WebMailTestCase(ServerTestCase):
    server_options = {"preferences": PREFERENCES, "servers": 3}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.write_page("mail/client.oxa", "<oxaEmailClient>")
        # Older installations kept the users' data folders beside the page.
        cls.server.hand_to_children("mail")

    def add_user(self, name, password):
        page = f"mail/add-{abs(hash(name))}.oxa"
        self.server.write_page(page, f'[<oxaEmailClient mode="addUser" username="{name}" password="{password}">]')
        self.assertEqual(self.server.request("GET", "/" + page).body, b"[]")

    def client(self, user, password, query="", fields=None, headers=None):
        headers = dict(headers or {})
        headers["Authorization"] = basic_credentials(user, password)
        path = CLIENT + ("?" + query if query else "")
        if fields is None:
            answer = self.server.request("GET", path, headers=headers)
        else:
            answer = self.server.post_form(path, fields, headers=headers)
        self.pages.append(answer.body)
        return answer

    def press(self, user, password, code, fields=()):
        answer = self.client(user, password, fields=list(fields) + [(PREFIX + CODES[code], "label")])
        self.assertEqual(answer.status, 200, answer)
        return answer.text

    def account(self, user, field):
        with sqlite3.connect(self.server.region_database()) as database:
            row = database.execute(f"SELECT IFNULL({field}, '') FROM {TABLE} WHERE Username = ?", (user,)).fetchone()
        return row[0] if row else None

    def mailbox(self, user, name="Inbox"):
        return os.path.join(self.server.region_folder(), DATA, user, "Mailboxes", name)

    def pop_password(self, user):
        """The user's stored POP password, opened under the installation's
        key; None when it does not open."""
        key = "@" + os.path.join(self.server.support_folder, "OXA-Module-Key")
        return decipher(self.account(user, "POPPasswords"), key)

    def setUp(self):
        self.pages = []

    def tearDown(self):
        for body in self.pages:
            self.assertNotIn(POP_PASSWORD.encode(), body)


@unittest.skipUnless(available(), "dovecot-pop3d is not installed")
class ClientWithDovecot(WebMailTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.mail = DovecotPOP3({"anna": POP_PASSWORD}).__enter__()
        cls.addClassCleanup(cls.mail.__exit__, None, None, None)
        for name, message in MESSAGES.items():
            cls.mail.deliver("anna", name, message)

    def test_1_sign_in(self):
        self.add_user("anna", "Web-Pw")
        self.add_user("o'hara", "q'uote")
        url = f"http://127.0.0.1:{self.server.port}{CLIENT}"

        def curl(*credentials):
            command = ["curl", "-s", "-D", "-", "-o", "/dev/null", "--max-time", "60"]
            if credentials:
                command += ["-u", ":".join(credentials)]
            head = subprocess.run(command + [url], stdout=subprocess.PIPE, check=True).stdout.decode("latin-1")
            status = int(head.split()[1])
            challenge = [line.split(":", 1)[1].strip() for line in head.split("\r\n")
                         if line.lower().startswith("www-authenticate:")]
            return status, challenge

        for credentials in [(), ("anna", "web-pw"), ("anna", "WEB-PW"), ("anna", "Web-Pw "), ("Anna", "Web-Pw"),
                            ("bob", "Web-Pw"), ("anna", "")]:
            self.assertEqual(curl(*credentials), (401, [f'Basic realm="{CLIENT}"']), credentials)
        self.assertEqual(curl("anna", "Web-Pw"), (200, []))
        self.assertEqual(curl("o'hara", "q'uote"), (200, []))

    def test_2_mail_check_and_list(self):
        self.add_user("mia", "mia-pw")
        # The user's own POP account, from the user options.
        self.press("mia", "mia-pw", "Caca", [
            ("Name_oxaEmailClient", "Mia"), ("EmailAddress_oxaEmailClient", "mia@example.test"),
            ("POPUsername_oxaEmailClient", "anna"), ("POPPassword_oxaEmailClient", POP_PASSWORD),
            ("POPServer_oxaEmailClient", f"127.0.0.1:{self.mail.port}"), ("SMTPServer_oxaEmailClient", "smtp.test"),
            ("Signature_oxaEmailClient", "0")])
        # Any page of the region can list the accounts: the POP password is
        # stored sealed under the module key.
        self.assertNotIn(POP_PASSWORD, self.account("mia", "POPPasswords"))
        self.assertEqual(self.pop_password("mia"), POP_PASSWORD)
        self.assertEqual(self.account("mia", "POPServers"), f"127.0.0.1:{self.mail.port}")

        main_page = self.client("mia", "mia-pw")
        self.assertEqual(main_page.status, 200, main_page)
        data, records = read_index(self.mailbox("mia") + ".idx")
        with open(self.mailbox("mia") + ".mbx", "rb") as file:
            stored = file.read()
        expected = {header(stored_form(message), b"Subject"): stored_form(message) for message in MESSAGES.values()}
        self.assertEqual(len(records), 3)
        self.assertEqual(len(data), 3 * RECORD)
        offset = 0
        tree = {}
        for record in records:
            message = stored[record["message_offset"]:record["message_offset"] + record["length"]]
            subject = header(message, b"Subject")
            self.assertEqual(message, expected.pop(subject))
            # One message after another, in the order of the records.
            self.assertEqual(record["message_offset"], offset)
            offset += record["length"]
            self.assertEqual(record["key"], key_of(message))
            self.assertEqual(record["body_length"], len(message) - message.index(b"\r\n\r\n"))
            self.assertEqual(record["flags"], 0)
            self.assertEqual(record["date"], fixed(header(message, b"Date"), 32))
            self.assertEqual(record["from"], fixed(header(message, b"From"), 64))
            self.assertEqual(record["subject"], fixed(subject, 64))
            self.assertEqual(record["reserved"], b"\0" * 70)
            tree[record["offset"]] = record
        self.assertEqual(expected, {})
        self.assertEqual(offset, len(stored))
        # The links: each record hangs where a walk from offset 0 by its key
        # leads, and nothing points at the root.
        for record in records[1:]:
            at = 0
            while True:
                side = "left" if record["key"] < tree[at]["key"] else "right"
                self.assertNotEqual(record["key"], tree[at]["key"])
                if tree[at][side] == record["offset"]:
                    break
                self.assertNotEqual(tree[at][side], 0, record)
                at = tree[at][side]
        self.assertNotIn(0, [r["left"] for r in records if r["left"]] + [r["right"] for r in records if r["right"]])
        self.assertIn(f'<td align="right">{len(stored)}</td><td align="right">3/3</td>', main_page.text)

        # A second view (the "Check" button) adds nothing.
        self.assertIn(MAIN_MARK, self.press("mia", "mia-pw", "Apse"))
        self.assertEqual(read_index(self.mailbox("mia") + ".idx")[0], data)
        with open(self.mailbox("mia") + ".mbx", "rb") as file:
            self.assertEqual(file.read(), stored)
        self.assertEqual(self.mail.messages("anna"), ["m1", "m2", "m3"])

        # The list: one row per record not marked deleted, encoded; marks
        # set in the index here.
        listed = self.client("mia", "mia-pw", "action=" + CODES["Utah"].lower() + "&mailbox=Inbox").text
        self.assertIn(LIST_MARK, listed)
        self.assertIn("<td>Hello &lt;b&gt;Anna&lt;/b&gt;</td>", listed)
        self.assertIn("<td>" + "S" * 64 + "</td>", listed)
        self.assertNotIn("S" * 65, listed)
        self.assertIn("<td>No date</td>", listed)
        deleted = next(r for r in records if r["subject"].startswith(b"No date"))
        read = next(r for r in records if r["subject"].startswith(b"Hello"))
        with open(self.mailbox("mia") + ".idx", "r+b") as file:
            file.seek(deleted["offset"] + 20)
            file.write(struct.pack("<H", 8))
            file.seek(read["offset"] + 20)
            file.write(struct.pack("<H", 1))
        listed = self.client("mia", "mia-pw", "action=" + CODES["Utah"]).text
        self.assertNotIn("No date", listed)
        self.assertEqual(len(re.findall(r'<td align="right">\d+</td></tr>', listed)), 2)
        self.assertIn(f'<td align="right">{len(stored)}</td><td align="right">2/1</td>',
                      self.client("mia", "mia-pw").text)

        # An older installation's clear POP password still logs in, and the
        # check seals it.
        with sqlite3.connect(self.server.region_database()) as database:
            database.execute(f"UPDATE {TABLE} SET POPPasswords = ? WHERE Username = 'mia'", (POP_PASSWORD,))
        page = self.client("mia", "mia-pw").text
        self.assertIn(MAIN_MARK, page)
        self.assertNotIn("The password was invalid", page)
        self.assertNotIn(POP_PASSWORD, self.account("mia", "POPPasswords"))
        self.assertEqual(self.pop_password("mia"), POP_PASSWORD)

    def test_3_mailbox_names_stay_in_the_users_folder(self):
        self.add_user("ned", "ned-pw")
        for name in ("../x", "..", "a/b", "..%5Cx", "x%00", "."):
            answer = self.client("ned", "ned-pw", "action=" + CODES["Utah"] + "&mailbox=" +
                                 urllib.parse.quote(name, safe="%"))
            self.assertEqual(answer.status, 200, name)
            self.assertIn(LIST_MARK, answer.text)
        # Only the users' inboxes of the other tests exist.
        made = [os.path.join(folder, name) for folder, _, names in os.walk(self.server.support_folder)
                for name in names if name.endswith((".idx", ".mbx"))]
        inbox = re.compile(r"/oxaEmailClient Data/[^/]+/Mailboxes/Inbox\.(idx|mbx)$")
        self.assertEqual([path for path in made if not inbox.search(path)], [])

    def test_4_mailboxes_lie_out_of_web_space(self):
        # An older installation's mail beside the page, which the server
        # would hand to anyone but for the configuration's refusal.
        older = os.path.join(self.server.document_root, "mail", DATA, "ola", "Mailboxes")
        os.makedirs(older)
        with open(os.path.join(older, "Inbox.mbx"), "wb") as file:
            file.write(b"Subject: old\r\n\r\nkept mail\r\n.\r\n")
        for folder in (older, os.path.dirname(older), os.path.dirname(os.path.dirname(older))):
            os.chmod(folder, 0o777)
        self.add_user("ola", "ola-pw")
        self.assertIn(LIST_MARK, self.client("ola", "ola-pw", "action=" + CODES["Utah"]).text)
        # Moved whole into the region's data folder on first use.
        with open(self.mailbox("ola") + ".mbx", "rb") as file:
            self.assertEqual(file.read(), b"Subject: old\r\n\r\nkept mail\r\n.\r\n")
        self.assertTrue(os.path.exists(self.mailbox("ola") + ".idx"))
        self.assertFalse(os.path.exists(os.path.join(self.server.document_root, "mail", DATA, "ola")))
        # Nothing of any user's mail is left in web space, whatever serves it.
        self.assertEqual([os.path.join(folder, name) for folder, _, names in os.walk(self.server.document_root)
                          for name in names if name.endswith((".idx", ".mbx"))], [])
        quoted = "/mail/" + urllib.parse.quote(DATA) + "/ola/Mailboxes/Inbox"
        for path in (quoted + ".mbx", quoted + ".idx"):
            self.assertEqual(self.server.request("GET", path).status, 404, path)

    def test_5_personalities_signatures_and_skins(self):
        user = ("pia", "pia-pw")
        self.add_user(*user)
        self.press(*user, "Caca", [("Name_oxaEmailClient", "Pia"), ("EmailAddress_oxaEmailClient", "pia@x.test")])
        self.assertEqual(self.account("pia", "Names"), "Pia")

        # Personalities.
        self.assertIn("Available Personalities", self.press(*user, "Grub"))
        self.press(*user, "Inch", [("Personality_oxaEmailClient", "new"), ("NewPersonality_oxaEmailClient", "Work")])
        self.assertEqual(self.account("pia", "Names"), "Pia__,__Work")
        self.assertEqual(self.account("pia", "EmailAddresses"), "pia@x.test__,__")
        self.press(*user, "Looz", [("Personality_oxaEmailClient", "1")])
        self.assertEqual(self.account("pia", "ActivePersonality"), 1)
        self.press(*user, "Caca", [("Name_oxaEmailClient", "Work"), ("EmailAddress_oxaEmailClient", "w@x.test")])
        self.assertEqual(self.account("pia", "EmailAddresses"), "pia@x.test__,__w@x.test")
        self.assertIn("Are you sure you want to delete your &quot;Work&quot; personality?",
                      self.press(*user, "Jana", [("Personality_oxaEmailClient", "1")]))
        self.assertEqual(self.account("pia", "Names"), "Pia__,__Work")
        self.press(*user, "Krap", [("Personality_oxaEmailClient", "1")])
        self.assertEqual(self.account("pia", "Names"), "Pia")
        self.assertEqual(self.account("pia", "ActivePersonality"), 0)

        # Signatures.
        self.assertIn("Available Signatures", self.press(*user, "Mynx"))
        self.press(*user, "Nood", [("NewSignatureName_oxaEmailClient", "Formal")])
        self.assertEqual(self.account("pia", "SignatureNames"), "__,__Formal")
        self.assertIn('name="Signature_oxaEmailClient"',
                      self.press(*user, "Quik", [("SignatureName_oxaEmailClient", "1")]))
        self.press(*user, "Risa", [("SignatureName_oxaEmailClient", "1"), ("Signature_oxaEmailClient", "Regards")])
        self.assertEqual(self.account("pia", "Signatures"), "__,__Regards")
        self.assertIn("&quot; signature?", self.press(*user, "Oboe", [("SignatureName_oxaEmailClient", "1")]))
        self.press(*user, "Putz", [("SignatureName_oxaEmailClient", "1")])
        self.assertEqual(self.account("pia", "SignatureNames"), "")

        # Skins: a custom one without "Main" gets the page after its markup,
        # with it the page in its place.
        self.assertIn("Custom Skin", self.press(*user, "Sock"))
        self.press(*user, "Trap", [("SkinNumber_oxaEmailClient", "1")])
        self.assertEqual(self.account("pia", "SkinNumber"), 1)
        self.assertIn('name="CustomSkin_oxaEmailClient"', self.press(*user, "Eels"))
        self.press(*user, "Fire", [("CustomSkin_oxaEmailClient", "<h1>Mine</h1>")])
        page = self.client(*user).text
        self.assertTrue(page.startswith('<form method="post">\r\n<h1>Mine</h1>\r\n<table'), page[:200])
        self.assertIn(MAIN_MARK, page)
        self.assertTrue(page.endswith("\r\n</form>"))
        self.press(*user, "Fire", [("CustomSkin_oxaEmailClient", "<i>&oxaEmailClientName;</i><div>"
                                   "&oxaEmailClientMain;</div>&oxaEmailClientOptionsButton;")])
        page = self.client(*user).text
        self.assertIn("<i>Pia</i><div>\r\n<table", page)
        self.assertIn(f'<input type="Submit" name="{PREFIX}{CODES["Bull"]}" value="Options">', page)
        self.press(*user, "Trap", [("SkinNumber_oxaEmailClient", "0")])
        self.assertTrue(self.client(*user).text.startswith('<form method="post">\r\n<center>'))


class ScriptedPOP3:
    """A POP3 server on 127.0.0.1 holding `together` connections at UIDL and
    at each RETR until all of them have asked, so their checks run in step.
    Every wait is bounded."""

    def __init__(self, messages, together=2):
        self.messages = [stored_form(message) for message in messages]
        self.barrier = threading.Barrier(together, timeout=20)
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.stop = threading.Event()
        self.threads = []
        self.retrievals = 0

    def __enter__(self):
        thread = threading.Thread(target=self.accept, daemon=True)
        thread.start()
        self.threads.append(thread)
        return self

    def __exit__(self, *exception):
        self.stop.set()
        self.barrier.abort()
        for thread in self.threads:
            thread.join(30)
        self.listener.close()
        return False

    def accept(self):
        while not self.stop.is_set():
            try:
                connection, _ = self.listener.accept()
            except socket.timeout:
                continue
            thread = threading.Thread(target=self.serve, args=(connection,), daemon=True)
            thread.start()
            self.threads.append(thread)

    def together(self):
        try:
            self.barrier.wait()
        except threading.BrokenBarrierError:
            pass

    def serve(self, connection):
        connection.settimeout(30)
        with connection:
            connection.sendall(b"+OK ready\r\n")
            data = b""
            while not self.stop.is_set():
                while b"\r\n" not in data:
                    try:
                        chunk = connection.recv(4096)
                    except OSError:
                        return
                    if not chunk:
                        return
                    data += chunk
                line, data = data.split(b"\r\n", 1)
                command = line.split(b" ")
                verb = command[0].upper()
                if verb in (b"USER", b"PASS"):
                    connection.sendall(b"+OK\r\n")
                elif verb == b"UIDL":
                    self.together()
                    listing = b"".join(b"%d uid-%d\r\n" % (n + 1, n + 1) for n in range(len(self.messages)))
                    connection.sendall(b"+OK\r\n" + listing + b".\r\n")
                elif verb == b"LIST":
                    connection.sendall(b"+OK 1 %d\r\n" % len(self.messages[0]))
                elif verb == b"RETR":
                    self.together()
                    self.retrievals += 1
                    message = self.messages[int(command[1]) - 1]
                    connection.sendall(b"+OK %d octets\r\n" % len(message) + message)
                elif verb == b"QUIT":
                    connection.sendall(b"+OK bye\r\n")
                    return
                else:
                    connection.sendall(b"-ERR\r\n")


class ConcurrentChecks(WebMailTestCase):
    def test_two_main_pages_at_once_leave_a_sound_index(self):
        messages = [b"From: f%d@example.test\nSubject: Message %d\nDate: Wed, 3 Jun 2026 0%d:00:00 +0000\n\n" % (n, n, n)
                    + (b"line %d of a long enough body to take a while to store\n" % n) * 4000
                    for n in range(1, 6)]
        self.add_user("zoe", "zoe-pw")
        with ScriptedPOP3(messages) as pop:
            self.press("zoe", "zoe-pw", "Caca", [
                ("Name_oxaEmailClient", "Zoe"), ("POPUsername_oxaEmailClient", "zoe"),
                ("POPPassword_oxaEmailClient", POP_PASSWORD), ("POPServer_oxaEmailClient", f"127.0.0.1:{pop.port}")])
            answers = [None, None]

            def main_page(index):
                answers[index] = self.client("zoe", "zoe-pw")

            threads = [threading.Thread(target=main_page, args=(index,)) for index in range(2)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join(120)
            self.assertEqual([answer.status for answer in answers], [200, 200])
            # Both fetched every message at the same time.
            self.assertEqual(pop.retrievals, 10)
        data, records = read_index(self.mailbox("zoe") + ".idx")
        with open(self.mailbox("zoe") + ".mbx", "rb") as file:
            stored = file.read()
        expected = {stored_form(message) for message in messages}
        self.assertEqual(len(data) % RECORD, 0)
        self.assertEqual(len(records), 5)
        spans = sorted((record["message_offset"], record["length"]) for record in records)
        self.assertEqual({stored[start:start + length] for start, length in spans}, expected)
        # Every stored byte belongs to exactly one record's message.
        self.assertEqual(spans[0][0], 0)
        for (start, length), (following, _) in zip(spans, spans[1:]):
            self.assertEqual(start + length, following)
        self.assertEqual(spans[-1][0] + spans[-1][1], len(stored))
        self.assertEqual(len({record["key"] for record in records}), 5)


class ReadmeRoad(ServerTestCase):
    """The web mail section of docs/modules/network.md followed as a new site would: the web
    mail administrator (here the domain administrator's login) adds a user and
    sets the region's POP server; the user signs in with curl and gives the
    POP login name and password; the main page shows the fetched mail. One
    child, since the administration page keeps the region's options in the
    serving process."""

    server_options = {"preferences": PREFERENCES, "servers": 1,
                      "pages": {"mail/admin.oxa": '<oxaEmailClient mode="admin">',
                                "mail/index.oxa": "<oxaEmailClient>"}}

    @unittest.skipUnless(available(), "dovecot-pop3d is not installed")
    def test_from_the_administrator_to_a_signed_in_main_page(self):
        self.server.hand_to_children("mail")
        with DovecotPOP3({"lee": POP_PASSWORD}) as mail:
            mail.deliver("lee", "m1", MESSAGES["m1"])
            admin = {"Authorization": basic_credentials(*ADMINISTRATOR)}
            added = self.server.post_form("/mail/admin.oxa", [
                ("Username_oxaEmailClient", "lee"), ("Password_oxaEmailClient", "Lee-Pw"),
                (PREFIX + "IPBEY8", "Add")], headers=admin)
            self.assertIn('value="lee"', added.text)
            self.server.post_form("/mail/admin.oxa", [
                ("POPServer_oxaEmailClient", f"127.0.0.1:{mail.port}"), ("STMPServer_oxaEmailClient", ""),
                ("MaxAttachmentSize_oxaEmailClient", "2000"), (PREFIX + "K3ATM0", "Save")], headers=admin)

            url = f"http://127.0.0.1:{self.server.port}/mail/index.oxa"
            curl = ["curl", "-s", "--max-time", "60", "-u", "lee:Lee-Pw"]
            options = subprocess.run(curl + [url + "?action=" + CODES["Bull"]], stdout=subprocess.PIPE,
                                     check=True).stdout.decode("latin-1")
            self.assertIn(f"<b>127.0.0.1:{mail.port}</b>", options)
            self.assertNotIn("POPServer_oxaEmailClient", options)
            subprocess.run(curl + ["-o", "/dev/null", "-d", "Name_oxaEmailClient=Lee", "-d",
                                   "POPUsername_oxaEmailClient=lee", "-d",
                                   "POPPassword_oxaEmailClient=" + POP_PASSWORD, "-d",
                                   urllib.parse.quote(PREFIX + CODES["Caca"], safe="") + "=Save", url], check=True)
            page = subprocess.run(curl + [url], stdout=subprocess.PIPE, check=True).stdout.decode("latin-1")
            self.assertIn('<td align="right">1/1</td>', page)
            self.assertNotIn(POP_PASSWORD, page)


if __name__ == "__main__":
    main()
