"""Mail from pages through a real Apache on 127.0.0.1: oxaSendMail delivering
to aiosmtpd (headers, body, attachments, BCC only in the envelope), the
mail-server preference set through the administration pages; a refusing
scripted mail server whose failures reach the "SendMail" action of the same
Apache (spool file and log record), also when the page's Host names another
port; reports posted from 127.0.0.2, or unsealed from the server's own
address, changing nothing; display names that hold "," kept out of the
envelope; and the failed-mail console behind the administrator's login
(list, edit, save, resend, delete)."""

import base64
import http.client
import os
import re
import sqlite3
import time
import urllib.parse
import unittest

from oxa_e2e import (ADMINISTRATOR, MailSink, OXAServer, ScriptedServer, ServerTestCase, basic_credentials, free_port,
                     main, wait_for)

MODULE_FILE = "oxamodule-network.so"
WAIT = 30.0


def refusing_server(connections):
    """A mail server that refuses every sender with 550."""
    def script(peer, index):
        peer.send(b"220 ready\r\n")
        if peer.read_until(b"\r\n", 1):
            peer.send(b"250 hello\r\n")
        if peer.read_until(b"\r\n", 2):
            peer.send(b"550 sender refused\r\n")
        if peer.read_until(b"\r\n", 3):
            peer.send(b"221 bye\r\n")
    return ScriptedServer(script, connections)


def bare(name):
    return re.sub(r"[^a-z0-9]", "", name.lower())


class SendMailTest(ServerTestCase):
    server_options = {"pages": {"files/a.txt": "file bytes\n",
                                "admin.oxa": '<oxaSendMail mode="admin" displayLimit="2"></oxaSendMail>',
                                "resend.oxa": '<oxaSendMail mode="sendFailedMail"></oxaSendMail>resent'}}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.sink = MailSink(os.path.join(cls.server.folder, "maildir"))
        cls.addClassCleanup(cls.sink.stop)

    def log_rows(self):
        """The failed-mail log: one {bare field name: value} per record."""
        path = self.server.region_database()
        if not os.path.exists(path):
            return []
        with sqlite3.connect(path) as database:
            try:
                cursor = database.execute('SELECT * FROM "__OXADB__SendMail_Log__"')
            except sqlite3.OperationalError:
                return []
            names = [bare(column[0]) for column in cursor.description]
            return [dict(zip(names, row)) for row in cursor.fetchall()]

    def spool_files(self):
        return sorted(os.listdir(os.path.join(self.server.region_folder(), "FM")))

    def console(self, fields=None, credentials=ADMINISTRATOR):
        headers = {} if credentials is None else {"Authorization": basic_credentials(*credentials)}
        if fields is None:
            return self.server.request("GET", "/admin.oxa", headers=headers)
        return self.server.post_form("/admin.oxa", fields, headers=headers)

    def report(self, fields, source="127.0.0.1"):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=30,
                                                source_address=(source, 0))
        connection.request("POST", "/SendMail.oxamodule", body=urllib.parse.urlencode(fields),
                           headers={"Content-Type": "application/x-www-form-urlencoded"})
        connection.getresponse().read()
        connection.close()

    def test_1_a_page_sends_at_once_and_the_preference_picks_the_server(self):
        closed = f"127.0.0.1:{free_port()}"
        self.server.write_page("send.oxa", (
            f'<oxaSendMail mailServer="{closed}" from="ada@example.test" fromname="Ada" subject="Hello" '
            'to="to@example.test" cc="cc@example.test" bcc="hidden@example.test" attachmentData="hello" '
            'attachmentFileLocation="files/a.txt" headerName="X-Kind" headerValue="test">'
            'Line one\nLine two</oxaSendMail>sent'))
        fields = [(tag, "yes") for tag in ("oxaEmailClient", "oxaIncludeHTTP", "oxaPOP", "oxaSendMail")]
        fields += [("oxaSendMailPreference_UseMailServerName", "Always"),
                   ("oxaSendMailPreference_mailServerName", self.sink.address)]
        self.server.save_module_preferences(MODULE_FILE, fields)
        started = time.monotonic()
        answer = self.server.request("GET", "/send.oxa")
        self.assertEqual(200, answer.status)
        self.assertEqual("sent", answer.text.strip())
        self.assertLess(time.monotonic() - started, 5)
        self.assertTrue(wait_for(lambda: len(self.sink.messages()) == 1, WAIT))
        message = self.sink.messages()[0]
        self.assertEqual("Hello", message["Subject"])
        self.assertIn("hidden@example.test", message["X-RcptTo"])
        self.assertIsNone(message["Bcc"])
        parts = [part for part in message.walk() if not part.is_multipart()]
        # The extra header lines head the text part, in place of its type.
        self.assertEqual("test", parts[0]["X-Kind"])
        self.assertEqual(b"Line one\r\nLine two\r\n", parts[0].get_payload(decode=True).replace(b"\n", b"\r\n")
                         .replace(b"\r\r\n", b"\r\n"))
        attachments = {part.get_filename(): part.get_payload(decode=True) for part in parts[1:]}
        self.assertEqual({"attachment1": b"hello", "a.txt": b"file bytes\n"}, attachments)
        fields[-2] = ("oxaSendMailPreference_UseMailServerName", "Never")
        self.server.save_module_preferences(MODULE_FILE, fields)

    def test_2_refusals_send_nothing(self):
        cases = [
            ('from="ada@example" to="t@example.test"', "The from address is not a valid email address."),
            # Half a megabyte checked in one pass, not once per offset.
            (f'from="{"a" * 524288}@" to="t@example.test"', "The from address is not a valid email address."),
            ('from="ada@example.test" to="t@example.test" subject="a\r\nBcc: x@example.test"', "line break"),
            ('from="ada@example.test" to="t@example.test" gmtOffset="13"', "The GMT offset is invalid."),
            ('from="ada@example.test" to="t@example.test" attachmentFileLocation="../../../../../etc/hostname"',
             "The attachment file is outside the region."),
        ]
        before = len(self.sink.messages())
        for parameters, text in cases:
            self.server.write_page("refused.oxa", f'<oxaSendMail mailServer="{self.sink.address}" {parameters}>'
                                                  "body</oxaSendMail>")
            self.assertIn(text, self.server.request("GET", "/refused.oxa").text, parameters)
        # Only the refused attachment's message goes out, without it.
        self.assertTrue(wait_for(lambda: len(self.sink.messages()) == before + 1, WAIT))
        time.sleep(1)
        self.assertEqual(before + 1, len(self.sink.messages()))
        self.assertEqual([], [part.get_filename() for part in self.sink.messages()[-1].walk()
                              if part.get_filename()])

    def test_3_failures_reach_the_action_and_the_console_handles_them(self):
        with refusing_server(4) as refusing, ScriptedServer(ScriptedServer.silent) as decoy:
            # A forged Host naming another port: the report still comes here.
            self.server.write_page("fail.oxa", (
                f'<oxaSendMail mailServer="127.0.0.1:{refusing.port}" from="ada@example.test" '
                'subject="A subject that is long enough" to="one@example.test" to="two@example.test">'
                "Spooled text</oxaSendMail>failed"))
            answer = self.server.request("GET", "/fail.oxa", host=f"127.0.0.1:{decoy.port}")
            self.assertEqual("failed", answer.text.strip())
            self.assertTrue(wait_for(lambda: len(self.log_rows()) == 1, WAIT), self.server.oxa_log())
            self.assertEqual([], decoy.finish())
            row = self.log_rows()[0]
            self.assertEqual(("F", 1), (row["status"], row["attempts"]))
            self.assertIn("550", row["info"])
            self.assertEqual("one@example.test,two@example.test", row["to"])
            message_id = "%d" % row["messageid"]
            self.assertEqual(["msg" + message_id], self.spool_files())

            # A second failure, through the resend mode, raises the attempts.
            self.assertEqual("resent", self.server.request("GET", "/resend.oxa").text.strip())
            self.assertTrue(wait_for(lambda: self.log_rows()[0]["attempts"] == 2, WAIT))
            self.assertEqual(["msg" + message_id], self.spool_files())

        # Reports from another address change nothing; nor do reports from
        # the server's own address (a proxy on this host) without the seal
        # of the sending thread.
        for source in ("127.0.0.2", "127.0.0.1"):
            self.report([("MessageID", "msg" + message_id), ("Status", "S")], source=source)
            self.report([("MessageID", "msg9"), ("Status", "F")], source=source)
            self.report([("MessageID", "msg" + message_id), ("Status", "S"), ("Seal", "bm90IGEgc2VhbA==")],
                        source=source)
        self.assertEqual(1, len(self.log_rows()))
        self.assertEqual(["msg" + message_id], self.spool_files())
        self.assertIn("(Client IP: 127.0.0.2)", self.server.oxa_log())
        self.assertIn("(Client IP: 127.0.0.1)", self.server.oxa_log())

        # The console: the administrator only.
        refused = self.console(credentials=None)
        self.assertEqual(401, refused.status)
        self.assertEqual('Basic realm="/admin.oxa"', refused.header("WWW-Authenticate"))
        listing = self.console().text
        self.assertIn("<td>A subject that is long...</td>", listing)
        self.assertIn("one@example.test<br>two@example.test", listing)
        record_id = re.search(r'name="oxaSendMailRecordID" value="(\d+)"', listing).group(1)
        chosen = [("oxaSendMailRecordID", record_id), ("oxaSendMailMessageID", message_id),
                  ("oxaSendMailPage", "1")]
        edit = self.console(chosen + [("oxaSendMailAction", "edit")]).text
        self.assertIn("Spooled text", edit)
        saved = self.console(chosen + [("oxaSendMailAction", "Save"),
                                       ("oxaSendMailSMTPServer", self.sink.address),
                                       ("oxaSendMailFrom", "ada@example.test"), ("oxaSendMailReplyTo", ""),
                                       ("oxaSendMailTo", "fixed@example.test\r\n"), ("oxaSendMailCC", ""),
                                       ("oxaSendMailBCC", ""), ("oxaSendMailSubject", "Fixed")]).text
        self.assertIn("fixed@example.test", saved)
        before = len(self.sink.messages())
        sent = self.console(chosen + [("oxaSendMailAction", "Send")]).text
        self.assertIn("The message is now being resent.", sent)
        self.assertTrue(wait_for(lambda: len(self.sink.messages()) == before + 1, WAIT))
        resent = self.sink.messages()[-1]
        self.assertEqual("Fixed", resent["Subject"])
        self.assertIn("fixed@example.test", resent["X-RcptTo"])
        self.assertTrue(wait_for(lambda: self.log_rows() == [], WAIT))
        self.assertEqual([], self.spool_files())

        # Delete: No keeps the record, Yes removes it and its spool file.
        with refusing_server(1) as refusing:
            self.server.write_page("markup.oxa", (
                f'<oxaSendMail mailServer="127.0.0.1:{refusing.port}" from="ada@example.test" '
                'subject="<script>alert(1)</script>" to="x@example.test">body</oxaSendMail>'))
            self.server.request("GET", "/markup.oxa")
            self.assertTrue(wait_for(lambda: len(self.log_rows()) == 1, WAIT), self.server.oxa_log())
        message_id = "%d" % self.log_rows()[0]["messageid"]
        listing = self.console().text
        self.assertIn("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>", listing)
        self.assertNotIn("<script>", listing)
        record_id = re.search(r'name="oxaSendMailRecordID" value="(\d+)"', listing).group(1)
        chosen = [("oxaSendMailRecordID", record_id), ("oxaSendMailMessageID", message_id),
                  ("oxaSendMailPage", "1")]
        self.assertIn("Are you sure you want to delete this message?",
                      self.console(chosen + [("oxaSendMailAction", "Delete")]).text)
        self.console(chosen + [("oxaSendMailAction", "DeleteMessage"), ("oxaSendMailConfirmation", "No")])
        self.assertEqual(1, len(self.log_rows()))
        answer = self.console(chosen + [("oxaSendMailAction", "DeleteMessage"), ("oxaSendMailConfirmation", "Yes")])
        self.assertIn("No failed mail.", answer.text)
        self.assertEqual([], self.log_rows())
        self.assertEqual([], self.spool_files())

    def test_4_display_names_stay_out_of_the_envelope(self):
        self.server.write_page("names.oxa", (
            f'<oxaSendMail mailServer="{self.sink.address}" from="ada@example.test" subject="Names" '
            'to="jane@example.test (Doe, Jane)" cc="Bob Smith <bob@example.test>">body</oxaSendMail>sent'))
        before = len(self.sink.messages())
        self.assertEqual("sent", self.server.request("GET", "/names.oxa").text.strip())
        self.assertTrue(wait_for(lambda: len(self.sink.messages()) == before + 1, WAIT), self.server.oxa_log())
        message = self.sink.messages()[-1]
        self.assertEqual("Names", message["Subject"])
        self.assertEqual(["bob@example.test", "jane@example.test"], sorted(message["X-RcptTo"].split(", ")))
        self.assertEqual("jane@example.test (Doe, Jane)", message["To"])


class SendMailBounds(ServerTestCase):
    """A mail server that sends without end: the send thread stops reading at
    the network reply bound (1 MB here) and reports the failure."""

    server_options = {"environment": {"OXA_MAX_NETWORK_REPLY_MB": "1"}}

    log_rows = SendMailTest.log_rows

    def test_an_endless_reply_is_cut_at_the_bound(self):
        def endless(peer, index):
            chunk = b"garbage " * 8192
            while not peer.stop.is_set():
                try:
                    peer.connection.sendall(chunk)
                except OSError:
                    return
        with ScriptedServer(endless) as peer:
            self.server.write_page("endless.oxa", f'<oxaSendMail mailServer="127.0.0.1:{peer.port}" '
                                   'from="ada@example.test" to="t@example.test">body</oxaSendMail>sent')
            self.assertEqual("sent", self.server.request("GET", "/endless.oxa").text.strip())
            self.assertTrue(wait_for(lambda: len(self.log_rows()) == 1, 20), self.server.oxa_log())
        self.assertIn("within the reply length bound", self.log_rows()[0]["info"])


if __name__ == "__main__":
    main()
