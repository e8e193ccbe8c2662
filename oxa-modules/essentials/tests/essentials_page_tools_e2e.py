"""The essentials module's page tools through a real Apache on 127.0.0.1:
oxaPGP reading a message GnuPG made and round trips through the tag (pass
phrase and phrase file), oxaCloak for clients on several loopback
addresses, twenty visitors signing one guest book at once, the information
dump under Basic credentials, a log entry with a line break in it, and the
small tags as a table of pages."""

import os
import re
import shutil
import subprocess
import tempfile
import threading
import unittest
import urllib.parse

from oxa_e2e import PageCase, ServerTestCase, basic_credentials, main, run_page_cases

MARKER = "<!-- Guestbook Insertion Marker -->"
PHRASE = "correct horse"


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def literal_data(packet):
    """The data of the OpenPGP literal-data packet at the start of the bytes
    (old or new header, one-byte or two-byte length)."""
    header = packet[0]
    if header & 0xC0 == 0xC0 and header & 0x3F == 11 and packet[1] < 192:
        offset, length = 2, packet[1]
    elif header & 0xC0 == 0x80 and (header >> 2) & 15 == 11 and header & 3 <= 1:
        offset = 2 if header & 3 == 0 else 3
        length = packet[1] if offset == 2 else (packet[1] << 8) | packet[2]
    else:
        raise AssertionError(f"no literal-data packet: {packet[:8]!r}")
    body = packet[offset:offset + length]
    if len(body) != length:
        raise AssertionError(f"literal-data packet cut short: {packet!r}")
    name_length = body[1]
    return body[2 + name_length + 4:]


class PageTools(ServerTestCase):
    server_options = {"servers": 4,
                      "environment": {"OXA_GUESTBOOK_MAX_ENTRY": "1000", "OXA_GUESTBOOK_MAX_SIZE": "3000"}}

    def body(self, path, **options):
        answer = self.server.request("GET", path, **options)
        self.assertEqual(answer.status, 200, answer)
        return answer.body

    def page(self, path, source, **options):
        self.server.write_page(path.lstrip("/"), source)
        return self.body(path, **options)

    # PGP -----------------------------------------------------------------
    @unittest.skipUnless(shutil.which("gpg"), "gpg is not installed")
    def test_pgp_reads_a_message_gnupg_made(self):
        text = "Order 7: three blue cups, to be sent on Monday."
        home = tempfile.mkdtemp(prefix="oxa-gnupg-")
        try:
            plain = os.path.join(home, "order.txt")
            with open(plain, "w") as file:
                file.write(text)
            # A date without 0x00 or 0x01 bytes in the packet.
            os.utime(plain, (0x5F5F5F5F, 0x5F5F5F5F))
            environment = dict(os.environ, GNUPGHOME=home)
            subprocess.run(["gpg", "--batch", "--rfc2440", "--passphrase", PHRASE, "--symmetric",
                            "--cipher-algo", "CAST5", "--s2k-mode", "1", "--s2k-digest-algo", "SHA1",
                            "--compress-algo", "none", "--faked-system-time", "20200914T121735",
                            "--armor", "--yes", "-o", plain + ".asc", plain],
                           env=environment, check=True, capture_output=True, timeout=60)
            with open(plain + ".asc") as file:
                armour = crlf(file.read())
        finally:
            subprocess.run(["gpgconf", "--kill", "gpg-agent"], env=dict(os.environ, GNUPGHOME=home),
                           capture_output=True, timeout=60)
            shutil.rmtree(home, ignore_errors=True)
        body = self.page("/pgp/gnupg.oxa",
                         f'<oxaPGP mode="decryptWithPhrase" passPhrase="{PHRASE}">{armour}</oxaPGP>')
        self.assertEqual(literal_data(body), text.encode())

    def test_pgp_round_trips_with_a_phrase_and_a_phrase_file(self):
        self.server.write_page("pgp/keys/phrase.txt", "correct\r\nhorse \r\n")
        for name, phrase in [("phrase", f'passPhrase="{PHRASE}"'), ("file", 'fileLocation="keys/phrase.txt"'),
                             ("file from the root", 'fileLocation="/pgp/keys/phrase.txt"')]:
            with self.subTest(name):
                message = self.page("/pgp/encipher.oxa", f"<oxaPGP {phrase}>\r\n  Order 8: one red cup \r\n</oxaPGP>")
                self.assertTrue(message.startswith(b"-----BEGIN PGP MESSAGE-----\r\n"), message)
                self.assertNotIn(b"Order 8", message)
                back = self.page("/pgp/decipher.oxa",
                                 f'[<oxaPGP mode="decryptWithPhrase" {phrase}>{message.decode()}</oxaPGP>]')
                self.assertEqual(back, b"[Order 8: one red cup]")
        # A suppressed failure shows nothing, never the plain body.
        for suppress in ("yes", "no"):
            with self.subTest(suppress=suppress):
                body = self.page("/pgp/failure.oxa", f'[<oxaPGP fileLocation="keys/none.txt" '
                                 f'suppressErrorMessages="{suppress}"><oxaSet name="x">plain order</oxaSet>'
                                 f'<oxaGet name="x"></oxaPGP>]')
                if suppress == "yes":
                    self.assertEqual(body, b"[]")
                else:
                    self.assertIn(b"The specified file location is not accessible.", body)

    def test_a_failing_pgp_tag_shows_and_logs_no_pass_phrase(self):
        for name, source in [("error page", '<oxaPGP mode="sign" passPhrase="s3cret-phrase">order</oxaPGP>'),
                             ("unreadable", "<oxaPGP passPhrase=s3cret-phrase>order</oxaPGP>")]:
            with self.subTest(name):
                body = self.page("/pgp/secret.oxa", source)
                self.assertIn(b"passPhrase=&quot;****&quot;", body)
                self.assertNotIn(b"s3cret", body)
        for log in (self.server.oxa_log(), self.server.tag_use_log(), self.server.error_log()):
            self.assertNotIn("s3cret", log)

    # Cloak ---------------------------------------------------------------
    def test_cloak_by_client_address(self):
        # 127.0.0.12 is listed: an extension of 127.0.0.1, which is not.
        self.server.write_page("cloak/clients.txt", "# staff\n127.0.0.12\n127.0.0.3\n")
        self.server.write_page("cloak/page.oxa", '[<oxaCloak allowedIP="127.0.0.2, 10.*" '
                               'clientListLocation="clients.txt">staff only</oxaCloak>]')
        self.server.write_page("cloak/pattern.oxa", '[<oxaCloak allowedIP="127.0.*.4">staff only</oxaCloak>]')
        for source, page, shown in [("127.0.0.1", "page", False), ("127.0.0.2", "page", True),
                                    ("127.0.0.3", "page", True), ("127.0.0.12", "page", True),
                                    ("127.0.0.4", "page", False), ("127.0.0.4", "pattern", True),
                                    ("127.0.0.5", "pattern", False)]:
            with self.subTest(source=source, page=page):
                body = self.body(f"/cloak/{page}.oxa", source=source)
                self.assertEqual(body, b"[staff only]" if shown else b"[]")

    # Guest book ----------------------------------------------------------
    def test_twenty_visitors_sign_at_once(self):
        book = self.server.write_page("guests/book.html", f"<html><body>\r\n{MARKER}\r\n</body></html>")
        # The book is replaced by a new file beside it: the children write there.
        self.server.hand_to_children("guests")
        self.server.write_page("guests/sign.oxa", '<oxaGuestbook fileLocation="book.html"><p>'
                               '<oxaPostArgument name="name"></p></oxaGuestbook>Thank you')
        answers = []

        def sign(number):
            answers.append(self.server.post_form("/guests/sign.oxa", {"name": f"visitor {number}"}))

        threads = [threading.Thread(target=sign, args=(number,)) for number in range(20)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(60)
        self.assertEqual([answer.status for answer in answers], [200] * 20)
        with open(book, encoding="latin-1") as file:
            signed = file.read()
        entries = re.findall(r"<p>visitor (\d+)</p>", signed)
        self.assertEqual(sorted(map(int, entries)), list(range(20)), signed)
        # A visitor's tags are kept as text.
        self.server.post_form("/guests/sign.oxa", {"name": '<oxaRedirect url="http://elsewhere.test/">'})
        with open(book, encoding="latin-1") as file:
            self.assertIn('<p>&lt;oxaRedirect url="http://elsewhere.test/"></p>', file.read())

    def test_entries_and_the_book_are_bounded(self):
        empty = f"<html><body>\r\n{MARKER}\r\n</body></html>"
        book = self.server.write_page("bounded/book.html", empty)
        self.server.hand_to_children("bounded")
        self.server.write_page("bounded/sign.oxa", '<oxaGuestbook fileLocation="book.html"><p>'
                               '<oxaPostArgument name="text"></p></oxaGuestbook>Thank you')

        def sign(text):
            answer = self.server.post_form("/bounded/sign.oxa", {"text": text})
            self.assertEqual(answer.status, 200, answer)
            with open(book, encoding="latin-1", newline="") as file:
                return answer.text, file.read()

        # "<p>" and "</p>" count: 993 bytes of text make the largest entry.
        page, signed = sign("x" * 994)
        self.assertIn("The guestbook entry is too large: an entry may hold at most 1000 bytes.", page)
        self.assertNotIn("Thank you", page)
        self.assertEqual(signed, empty)
        for number in range(2):
            page, signed = sign(str(number) * 993)
            self.assertIn("Thank you", page)
        self.assertEqual(len(signed), len(empty) + 2000)
        # A third such entry would make the book pass 3000 bytes; a short one fits.
        page, full = sign("2" * 993)
        self.assertIn("The guestbook is full: it may grow to at most 3000 bytes.", page)
        self.assertEqual(full, signed)
        page, signed = sign("y")
        self.assertIn("<p>y</p>", signed)

    # Information dump and log entries -------------------------------------
    def test_the_information_dump_shows_no_password(self):
        body = self.page("/info/dump.oxa", "<oxaInfoDumper>",
                         headers={"Authorization": basic_credentials("ada", "s3cret-Pass")})
        self.assertNotIn(b"s3cret-Pass", body)
        self.assertIn(b"<b>CGI AUTH_TYPE</b></td><td width=\"65%\" valign=\"top\" bgcolor=\"#CCCCCC\">"
                      b"&nbsp;********</td>", body)
        self.assertIn(b"&nbsp;ada</td>", body)
        self.assertIn(b"&nbsp;127.0.0.1</td>", body)

    def test_a_log_entry_is_one_line(self):
        entry = urllib.parse.quote("disk full\r\n(From: 10.0.0.1) forged")
        answer = self.server.request("GET", f"/logEntry.oxamodule?type=ERROR&entry={entry}")
        self.assertEqual(answer.status, 200, answer)
        self.assertEqual(answer.body, b"")
        lines = [line for line in self.server.oxa_log().splitlines() if "disk full" in line]
        self.assertEqual(len(lines), 1, self.server.oxa_log())
        self.assertIn("(From: 127.0.0.1) disk full  (From: 10.0.0.1) forged", lines[0])
        self.assertNotIn("(From: 10.0.0.1)", self.server.oxa_log().replace(lines[0], ""))

    # The small tags --------------------------------------------------------
    def test_links_buttons_rollovers_and_random_numbers(self):
        run_page_cases(self, self.server, [
            PageCase("link back", "<oxaLink>", body='<a href="http://127.0.0.1/list.oxa">Back</a>',
                     request_headers={"Referer": "http://127.0.0.1/list.oxa"}),
            PageCase("link home", "<oxaLink>", body=f'<a href="http://127.0.0.1:{self.server.port}/">Back</a>'),
            PageCase("link go", '<oxaLink url="/next.oxa" target="_top">',
                     body='<a href="/next.oxa" target="_top">Go</a>'),
            PageCase("button", "<oxaButton>", body='<input type="submit" name="Submit" value="Submit">'),
            PageCase("image button", '<oxaButton name="go" imageLocation="go.gif">',
                     body='<input type="image" name="go" value="Submit" src="go.gif" border="0">'),
            PageCase("rollover head", '<oxaRollOver mode="head" rollovernames="home, about" '
                     'rolloverimages="h.gif,a.gif">',
                     body_contains=["var rollovers = [['home','h.gif',''],['about','a.gif','']]\r\r",
                                    "loadImages();\r//--></script>"]),
            PageCase("rollover image", '<oxaRollOver mode="image" name="home" image="h.gif" height="20" '
                     'width="40">',
                     body="<a href=\"#\" onMouseOver=\"swapOver('home');\" onMouseOut=\"swapOut('home');"
                          "window.status='';return true;\"><img name=\"home\" src=\"h.gif\" border=\"0\" "
                          "height=\"20\" width=\"40\"></a>"),
            PageCase("equal bounds", '<oxaRandomNumber lowerBound="5" upperBound="5">', body="5"),
            PageCase("no number above 2147483647", '[<oxaRandomNumber lowerBound="3000000000">]',
                     body_contains=["The specified lower bound is invalid."]),
        ])
        numbers = {int(self.page("/random.oxa", '<oxaRandomNumber lowerBound="9" upperBound="3">'))
                   for _ in range(60)}
        self.assertTrue(numbers <= set(range(3, 10)), numbers)
        self.assertGreater(len(numbers), 3, numbers)


if __name__ == "__main__":
    main()
