"""oxaPOP through a real Apache on 127.0.0.1 against Debian's dovecot-pop3d
(a private instance on a free port) with a Maildir of three messages: the
page creates the 19-field database, stores every message, saves the
attachments with their decoded bytes under names no configuration runs as
pages or serves as markup ("x.oxa" is kept as "x_oxa.bin", "xss.html" as
"xss_html.bin"), and prints the count with oxaGet; a second run stores
nothing; with
deleteMessagesOnServer a new message leaves the Maildir. An attachment
folder outside the region is refused before any connection. A server that
drips its messages holds the page no longer than one tag's network bound."""

import os
import sqlite3
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from dovecot_pop3 import DovecotPOP3, available  # noqa: E402
from oxa_e2e import ScriptedServer, ServerTestCase, main  # noqa: E402

NOTE = b"Hello, attachment!\n\x00\xff binary tail\n"

MULTIPART = (b"From: Bob <bob@example.test>\n"
             b"To: anna@example.test\n"
             b"Subject: Files\n"
             b"Mime-Version: 1.0\n"
             b"Content-Type: multipart/mixed; boundary=\"XYZ\"\n"
             b"\n"
             b"--XYZ\n"
             b"Content-Type: text/plain\n"
             b"\n"
             b"See the files.\n"
             b"--XYZ\n"
             b"Content-Type: application/octet-stream\n"
             b"Content-Disposition: attachment; filename=\"note.bin\"\n"
             b"Content-Transfer-Encoding: base64\n"
             b"\n"
             b"SGVsbG8sIGF0dGFjaG1lbnQhCgD/IGJpbmFyeSB0YWlsCg==\n"
             b"--XYZ\n"
             b"Content-Disposition: attachment; filename=\"x.oxa\"\n"
             b"\n"
             b"[<oxaGet name=\"oxaPOP_ResultCount\">]\n"
             b"--XYZ\n"
             b"Content-Disposition: attachment; filename=\"y.oxa.txt\"\n"
             b"\n"
             b"[<oxaGet name=\"oxaPOP_ResultCount\">]\n"
             b"--XYZ\n"
             b"Content-Type: text/html\n"
             b"Content-Disposition: attachment; filename=\"xss.html\"\n"
             b"\n"
             b"<script>alert(document.cookie)</script>\n"
             b"--XYZ--\n")

QUOTED_NAME = (b"From: \"Doe, Jane\" <jane@example.test>\n"
               b"To: anna@example.test\n"
               b"Subject: Quoted\n"
               b"\n"
               b"Hello Anna.\n"
               b".A line that begins with a dot.\n")

FOLDED_SUBJECT = (b"From: carol@example.test\n"
                  b"Subject: A subject folded\n"
                  b" over two lines\n"
                  b"\n"
                  b"Folded.\n")

LATE = b"From: dave@example.test\nSubject: Late\n\nLate.\n"


def collect_page(port, more=""):
    return (f'<oxaPOP username="anna" password="s3cret" mailServer="127.0.0.1:{port}" databaseName="Mail" '
            f'attachmentFolderLocation="files"{more}>[<oxaGet name="oxaPOP_ResultCount">]')


@unittest.skipUnless(available(), "dovecot-pop3d is not installed")
class POPWithDovecot(ServerTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.mail = DovecotPOP3({"anna": "s3cret"}).__enter__()
        cls.addClassCleanup(cls.mail.__exit__, None, None, None)
        for name, message in (("m1-multipart", MULTIPART), ("m2-quoted", QUOTED_NAME),
                              ("m3-folded", FOLDED_SUBJECT)):
            cls.mail.deliver("anna", name, message)
        # The pages' folder is the children's, so they can save attachments.
        cls.server.write_page("mail/collect.oxa", collect_page(cls.mail.port))
        cls.server.write_page("mail/collect-delete.oxa",
                              collect_page(cls.mail.port, ' deleteMessagesOnServer="yes"'))
        cls.server.hand_to_children("mail")

    def records(self):
        with sqlite3.connect(self.server.region_database()) as database:
            database.row_factory = sqlite3.Row
            rows = database.execute("SELECT * FROM Mail").fetchall()
        return {row["Unique_ID"]: dict(row) for row in rows}

    def test_collection(self):
        answer = self.server.request("GET", "/mail/collect.oxa")
        self.assertEqual(answer.status, 200, answer)
        self.assertEqual(answer.body, b"[3]")

        records = self.records()
        self.assertEqual(len(records), 3)
        columns = set(next(iter(records.values())))
        self.assertEqual(columns, {"OXAIDFIELD", "Header", "Message", "Read", "Unique_ID", "To", "From", "From_Name",
                                   "From_Email", "Date", "Subject", "Size", "Return-Path", "Received", "X-Sender",
                                   "Message-ID", "Mime-Version", "Content-Type", "Status", "AttachmentFileNames"})
        by_subject = {record["Subject"]: record for record in records.values()}
        self.assertEqual(set(by_subject), {"Files", "Quoted", "A subject folded"})

        quoted = by_subject["Quoted"]
        self.assertEqual(quoted["From_Name"], '"Doe, Jane"')
        self.assertEqual(quoted["From_Email"], "jane@example.test")
        self.assertEqual(quoted["Message"], "\r\nHello Anna.\r\n..A line that begins with a dot.\r\n")
        self.assertEqual(quoted["Size"], str(len(quoted["Message"])))
        self.assertTrue(quoted["Header"].startswith("+OK"), quoted["Header"])

        files = by_subject["Files"]
        self.assertEqual(files["Message"], "See the files.")
        self.assertEqual(files["From_Name"], "Bob")
        # "x.oxa" and "y.oxa.txt" would be pages, "xss.html" markup of the
        # site's own origin: they are saved under names without an "oxa"
        # extension, and only inert extensions stay.
        self.assertEqual(files["AttachmentFileNames"], "note.bin,x_oxa.bin,y_oxa.txt,xss_html.bin")
        folder = os.path.join(self.server.document_root, "mail", "files")
        self.assertEqual(sorted(os.listdir(folder)), ["note.bin", "x_oxa.bin", "xss_html.bin", "y_oxa.txt"])
        with open(os.path.join(folder, "note.bin"), "rb") as saved:
            self.assertEqual(saved.read(), NOTE)
        for path, body, kind in (
                ("/mail/files/y_oxa.txt", b'[<oxaGet name="oxaPOP_ResultCount">]', "text/plain"),
                ("/mail/files/x_oxa.bin", b'[<oxaGet name="oxaPOP_ResultCount">]', "application/octet-stream"),
                ("/mail/files/xss_html.bin", b"<script>alert(document.cookie)</script>", "application/octet-stream")):
            answer = self.server.request("GET", path)
            self.assertEqual((answer.status, answer.body), (200, body), path)
            self.assertEqual(answer.header("Content-Type").split(";")[0], kind, path)
        for name in ("x.oxa", "y.oxa.txt", "xss.html"):
            self.assertEqual(self.server.request("GET", f"/mail/files/{name}").status, 404, name)

        # Known messages: nothing stored, nothing removed.
        self.assertEqual(self.server.request("GET", "/mail/collect.oxa").body, b"[0]")
        self.assertEqual(len(self.records()), 3)
        self.assertEqual(self.mail.messages("anna"), ["m1-multipart", "m2-quoted", "m3-folded"])

        # A new message is stored and, with deleteMessagesOnServer, leaves
        # the server; the known ones stay there.
        self.mail.deliver("anna", "m4-late", LATE)
        self.assertEqual(self.server.request("GET", "/mail/collect-delete.oxa").body, b"[1]")
        self.assertEqual(len(self.records()), 4)
        self.assertEqual(self.mail.messages("anna"), ["m1-multipart", "m2-quoted", "m3-folded"])

    def test_folder_outside_the_region_makes_no_connection(self):
        with ScriptedServer(ScriptedServer.silent) as peer:
            self.server.write_page("outside.oxa", collect_page(peer.port).replace(
                'attachmentFolderLocation="files"', 'attachmentFolderLocation="../../elsewhere"'))
            answer = self.server.request("GET", "/outside.oxa")
            received = peer.finish()
        self.assertEqual(received, [])
        self.assertNotIn(b"s3cret", answer.body)
        self.assertFalse(os.path.exists(os.path.join(os.path.dirname(self.server.document_root), "elsewhere")))


def dripping_pop3(peer, index):
    """Logs in, lists two messages, then sends the first one a line at a
    time with pauses shorter than the quiet that ends a reply, without end."""
    peer.send(b"+OK ready\r\n")
    replies = (b"+OK\r\n", b"+OK\r\n", b"+OK\r\n1 first\r\n2 second\r\n.\r\n", b"+OK message follows\r\n")
    for count, reply in enumerate(replies, 1):
        if not peer.read_until(b"\r\n", count):
            return
        peer.send(reply)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and not peer.stop.is_set():
        try:
            peer.connection.sendall(b"X-Drip: still coming\r\n")
        except OSError:
            return
        time.sleep(0.3)


class POPBounds(ServerTestCase):
    server_options = {"servers": 2, "environment": {"OXA_NETWORK_TAG_TIME_LIMIT": "4"}}

    def test_a_dripping_server_holds_the_page_no_longer_than_the_bound(self):
        with ScriptedServer(dripping_pop3) as peer:
            self.server.write_page("drip.oxa", f'<oxaPOP username="anna" password="pw" '
                                   f'mailServer="127.0.0.1:{peer.port}" databaseName="Drip">'
                                   '[<oxaGet name="oxaPOP_ResultCount">]')
            started = time.monotonic()
            answer = self.server.request("GET", "/drip.oxa")
            elapsed = time.monotonic() - started
            received = peer.finish()
        self.assertEqual(answer.status, 200, answer)
        self.assertEqual(answer.body, b"[0]")
        self.assertLess(elapsed, 12)
        # Nothing was deleted: the message comes again at the next run.
        self.assertNotIn(b"DELE", received[0])


if __name__ == "__main__":
    main()
